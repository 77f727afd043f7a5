// GRDVAL_CELL_VALUE (see GridCellValue.h).
#include "numlib/interp/GridCellValue.h"

#include <cstddef>

namespace interp {

float GRDVAL_CELL_VALUE(const float* v, int32_t nx, int32_t k, const double* wx, const double* wy) {
    double sum = 0.0;
    for (int r = 0; r < 3; ++r) {
        // V(K - 1 + r NX) is the 0-based element K - 2 + r NX.
        const float* row = v + (static_cast<std::ptrdiff_t>(k) - 2 + static_cast<std::ptrdiff_t>(r) * nx);
        double across = 0.0;
        for (int c = 0; c < 3; ++c) across += wx[c] * static_cast<double>(row[c]);
        sum += wy[r] * across;
    }
    return static_cast<float>(sum);
}

} // namespace interp
