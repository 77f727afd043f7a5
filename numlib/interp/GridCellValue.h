#pragma once
// The weighted 3 x 3 sum of grid nodes that the grid-processing point-value
// routines (GRDVAL, GRDVALD) compute their values with: the caller places the
// block in its row buffer and chooses the weights (quadratic, linear or a
// single node), this routine only adds up.
#include <cstdint>

namespace interp {

// The sum over r = 0, 1, 2 of WY(r+1) times the sum over c = 0, 1, 2 of
// WX(c+1) V(K - 1 + c + r NX): columns K-1, K, K+1 (1-based) of three
// consecutive rows of length NX that start at V(1). Accumulated in double
// precision and rounded to single precision. The caller keeps K-1..K+1 inside
// the row and the three rows inside V.
float GRDVAL_CELL_VALUE(const float* v, int32_t nx, int32_t k, const double* wx, const double* wy);

} // namespace interp
