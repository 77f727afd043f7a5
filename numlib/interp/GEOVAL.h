#pragma once
// Values of an in-memory grid at a list of points by quadratic interpolation
// through the 3 x 3 nodes around each point, falling back to linear forms over
// whatever part of the block holds values near blanked areas (GEOVAL, GEOVALS).
//
// The grid: NX = IHDR(8) values per row, NY = IHDR(9) rows from the south;
// node (i, j), 0-based, at x0 + i dx, y0 + j dy (RHDR 1, 3, 5, 6; the served
// area reaches half a spacing beyond RHDR 2 and 4). A node below -1e30 is
// missing; a point without a value gets -1e32.
#include <cstdint>

namespace interp {

// Statuses of GEOVAL.
constexpr int32_t kGeovalDone = 0;
constexpr int32_t kGeovalNoGrid = -1; // NX or NY below 1: nothing else done

// GEOVAL: Z(1..|N|) = the grid's values at (X(k), Y(k)); a negative N works on
// base-10 logarithms of the values (0 or less entering as -8) and takes the
// results back by a power of ten. Returns the status.
int32_t geoval(const float* grid, const int32_t* iheader, const double* rheader, int32_t n, const double* x,
               const double* y, float* z);

} // namespace interp
