#pragma once
// GRDSUB, GRDLOAD and their single-precision twins: a window of a working grid
// copied into a new working grid (a side of the window given empty is taken
// from the extent of the valid nodes), and the whole data block of a grid file
// read into a caller's array. The window copy is shared with the resampling.
#include <cstdint>
#include <functional>
#include <string>

#include "numlib/gridfile/WorkingGridFile.h"
#include "numlib/gridproc/SubsetMaskSupport.h"

namespace gridproc {

// What the window rule needs of the working grid `path` described by the
// GRID_IHEADER / GRID_RHEADER arrays `ihdr` and `rhdr`.
WindowInput window_input(const std::string& path, const int32_t* ihdr, const double* rhdr);

// Copies rows r1..r2, columns c1..c2 of the working grid `in` into `out`
// (which the caller has created and given its header) as a grid of the window's
// size in storage sense `out_kx`; `counts` decides which written values enter
// the statistics, which are returned.
WrittenStatistics copy_window(const WindowInput& in, const GridWindow& window, int32_t out_kx,
                              gridfile::GridFileWriter& out, const std::function<bool(float)>& counts);

// GRDSUB on decoded arguments; the window sides are in and out.
int32_t grid_subset(const std::string& inname, const int32_t* ihdr, const double* rhdr, const std::string& outname,
                    double& x1, double& x2, double& y1, double& y2);

// GRDLOAD on decoded arguments.
int32_t grid_load(const std::string& name, const int32_t* ihdr, float* values);

} // namespace gridproc
