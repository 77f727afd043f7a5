#pragma once
// Front-growth fill of a grid held in memory: every dummy of the lattice is
// grown from the given values, ring by ring, as a weighted mean with the
// kernel K(a, b) = 1 / (1 + a^2 + b^2) over a 5 x 5 window (3 x 3 later),
// each node weighted by its confidence.
#include <cstdint>

namespace gridproc {

// Node states of the fill.
constexpr int8_t kFrontFixed = -1;    // a given value, or a filled one promoted late
constexpr int8_t kFrontFilled = 0;
constexpr int8_t kFrontFrontier = 1;  // a dummy next to a fixed or filled node
constexpr int8_t kFrontUnreached = 2;

// GRID_WEIGHTED_FRONT_FILL on `grid` (nx columns by ny rows, row 1 first),
// changed in place. A node of -1e30 or more is given; every other node starts
// at `fill`. Passes p = 1 .. 3n + 1 widen the box of the data by one node
// (kept within columns 3 .. nx - 2 and rows 3 .. ny - 2), turn the unreached
// neighbours of fixed and filled nodes into frontier nodes, and recompute
// every filled and frontier node from the values before the pass: the mean of
// the window's nodes of state at most the level, weighted by K x confidence.
// A filled node's confidence is 1 on level 0 and 1 / (p - n + 1)^2 later. At
// pass n the level becomes 1 and the window 3 x 3; at pass 2n the filled nodes
// of confidence 1 become fixed, every confidence 1 and the level 2. A pass that
// recomputes nothing ends it. The outer two columns and rows, and any node
// never reached, keep `fill`. Returns 0, or kNoMemory (the grid untouched)
// when the work storage does not fit the memory budget.
int32_t grid_weighted_front_fill(int32_t nx, int32_t ny, float* grid, int32_t n, float fill);

} // namespace gridproc
