#pragma once
// Stitching of two working grids along a seam polyline onto a lattice the
// caller gives: grid 1 on the right of the seam, grid 2 on the left, blended
// over a feather zone on grid 2's side by a weight that is 1 on the seam and 0
// at the feather distance; one grid levelled to the other by the mean offset of
// the two gap-filled grids along the seam. Beside the output: the list of
// differences along the seam (stem + "_mismatch.dat").
#include <cstdint>
#include <string>
#include <vector>

namespace gridproc {

struct StitchRequest {
    std::string basename;  // its file name up to the last "." is the stem of the side files
    std::string grid1, grid2;
    const int32_t* ihdr1 = nullptr;
    const double* rhdr1 = nullptr;
    const int32_t* ihdr2 = nullptr;
    const double* rhdr2 = nullptr;
    float smooth = 0.0f;   // > 0: a correction surface smoothed by upward continuation over this distance
    int32_t adjust = 0;    // 0: grid 1 brought to grid 2; 1: grid 2 brought to grid 1
    float feather = 0.0f;  // width of the feather zone (> 0)
    float margin = 0.0f;   // further width of the band in which the seam decides
    std::vector<double> xseam, yseam; // the seam; one point longer on return when it was closed
    std::string grdout;
    double xmin = 0, xmax = 0, dx = 0;
    int32_t nx = 0;
    double ymin = 0, ymax = 0, dy = 0;
    int32_t ny = 0;
};

// The window state the preparation leaves for the output stage (replaced by
// every call; kept after it for inspection).
struct StitchWindow {
    int32_t j1 = 0, j2 = 0, i1 = 0, i2 = 0;
    std::vector<float> zone, filled1, filled2; // nxw x nyw, southern row first
    std::vector<float> correction;             // the smoothed correction (SMOOTH > 0), same lattice
    float offset = 0.0f;
};
StitchWindow& stitch_window();

// The stem of the side files: the file name up to its last ".", in its folder.
std::string stitch_stem(const std::string& basename);

// GRIDSTITCH: 0, or kArgumentsRefused (-1) for every failure (nothing written
// but, from the seam comparison on, the mismatch list).
int32_t gridstitch(StitchRequest& req);

} // namespace gridproc
