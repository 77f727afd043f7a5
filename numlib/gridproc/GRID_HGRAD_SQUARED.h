#pragma once
// Square of the horizontal gradient, (dz/dx)^2 + (dz/dy)^2, of a grid lying on
// an open library file handle, from the 3 x 3 nodes around each node; the
// result replaces the grid in place. Nodes whose window holds a dummy get
// -1e32, as do no other nodes; the border rows and columns get 0.
#include <cstdint>

namespace gridproc {

// Statuses of grid_hgrad_squared (the export has none).
constexpr int32_t kGradientDone = 0;
constexpr int32_t kGradientUnitUnusable = -1; // the handle is not open, or a row cannot be read or written

// NX columns and NY rows of 4-byte reals from byte 513 of the file on `unit`.
int32_t grid_hgrad_squared(int32_t nx, int32_t ny, double dx, double dy, int32_t unit);

} // namespace gridproc
