#pragma once
// Fills the dummy nodes of a grid in memory by relaxation: dummies start at a
// fill value; a front that starts at the valid nodes grows one ring per sweep,
// and every reached dummy moves halfway toward the weighted mean of its eight
// neighbours (sides weight 1, diagonals 1/2) each sweep, until the largest
// change of a sweep is at most the tolerance or the sweep limit is reached.
// Valid nodes and the outer rows and columns never change.
#include <cstdint>

namespace gridproc {

// Sweeps allowed: 4 x factor + 1, never more than 4 x max(NX, NY) + 1 (a
// negative factor, which sets no limit of its own, gets that bound), so the
// fill always ends.
int32_t relax_sweep_limit(int32_t nx, int32_t ny, int32_t factor);

// GRID_RELAX_FILL: `grid` holds NY rows of NX values. 0, or kNoMemory,
// or kArgumentsRefused for sizes below 1.
int32_t grid_relax_fill(int32_t nx, int32_t ny, float* grid, int32_t factor, float fill, float tolerance);

} // namespace gridproc
