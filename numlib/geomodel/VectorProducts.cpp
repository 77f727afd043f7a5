// VECCROSS: the cross product of two 3-vectors and its length.
#include <cmath>

#include "quantrel.h"

extern "C" QUANTREL_API void VECCROSS(const double* a1, const double* a2, const double* a3, const double* b1,
                                      const double* b2, const double* b3, double* c1, double* c2, double* c3,
                                      double* len) {
    if (!a1 || !a2 || !a3 || !b1 || !b2 || !b3 || !c1 || !c2 || !c3 || !len) return;
    const double x = *a2 * *b3 - *a3 * *b2;
    const double y = *a3 * *b1 - *a1 * *b3;
    const double z = *a1 * *b2 - *a2 * *b1;
    *c1 = x;
    *c2 = y;
    *c3 = z;
    *len = std::sqrt(x * x + y * y + z * z);
}
