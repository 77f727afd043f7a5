// Comb sort (Dobosiewicz 1980; Lacey and Box 1991): exchange passes with a gap
// that shrinks by 1.3 each pass, 9 and 10 becoming 11, down to 1, ending after
// a gap-1 pass without an exchange. And the range of the values whose selector
// is positive.
#include <algorithm>
#include <utility>

#include "numlib/mt/RhoPlusLeaves.h"

namespace mt {

void SORT_ASCENDING(int32_t n, double* x) {
    int32_t gap = n;
    for (;;) {
        gap = static_cast<int32_t>(static_cast<float>(gap) / 1.3f);
        if (gap < 1) gap = 1;
        if (gap == 9 || gap == 10) gap = 11;
        bool exchanged = false;
        for (int32_t i = 0; i + gap < n; ++i)
            if (x[i + gap] < x[i]) {
                std::swap(x[i], x[i + gap]);
                exchanged = true;
            }
        if (!exchanged && gap <= 1) break;
    }
}

void POSITIVE_RANGE(int32_t n, const double* values, const double* selector, double& lo, double& hi) {
    double smallest = 1e39, largest = -1e39;
    int32_t count = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (!(selector[i] > 0.0)) continue;
        ++count;
        smallest = std::min(smallest, values[i]);
        largest = std::max(largest, values[i]);
    }
    if (count > 0) {
        lo = smallest;
        hi = largest;
    } else {
        lo = hi = n >= 1 ? values[0] : 0.0;
    }
}

} // namespace mt
