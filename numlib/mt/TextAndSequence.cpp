// Trimmed length of a fixed-length text, and where an array stops being
// strictly monotonic.
#include "numlib/mt/RhoPlusLeaves.h"

namespace mt {

int32_t TRIMMED_LENGTH(const char* text, int32_t length) {
    for (int32_t i = length; i >= 1; --i)
        if (text[i - 1] != ' ' && text[i - 1] != '\0') return i;
    return 0;
}

int32_t FIRST_NON_MONOTONIC(const double* v, int32_t n) {
    if (n < 2) return 0;
    bool increasing = true, decreasing = true;
    for (int32_t i = 1; i <= n - 1; ++i) {
        increasing = increasing && v[i - 1] < v[i];
        decreasing = decreasing && v[i] < v[i - 1];
        if (!increasing && !decreasing) return i + 1;
    }
    return 0;
}

} // namespace mt
