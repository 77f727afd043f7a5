#pragma once
// Least-squares plane of a working grid (all valid nodes, or the two ends of
// every row and column of the valid area), the mean of its valid values, and,
// when an output name is given, the detrended grid and the grid of the plane.
#include <cstdint>
#include <string>

namespace gridproc {

// Fit options.
constexpr int32_t kFitEdgeNodes = 0;
constexpr int32_t kFitAllNodes = 1;

struct PlaneFit {
    float mean = 0.0f; // mean of the valid values
    float a = 0.0f;    // z = a + b x + c y, x = (column - 1) dx, y by the storage sense
    float b = 0.0f;
    float c = 0.0f;
};

// The plane's y of ground row r (1 = south) of NY rows: (r - 1) dy for storage
// sense 1, (NY - r + 1) dy for any other.
inline double plane_y(int32_t kx, int32_t r, int32_t ny, double dy) {
    return kx == 1 ? (r - 1) * dy : (ny - r + 1) * dy;
}

// The trend grid's name for the output name `out`: the file name up to its
// first ".", less a trailing "_QRtmp", then `suffix`, in the output's folder.
std::string trend_name(const std::string& out, const char* suffix);

// GRID_DETREND_PLANE. `fit` is updated as the status allows (GridProcStatus.h).
int32_t grid_detrend_plane(int32_t option, const std::string& name, const std::string& outname, PlaneFit& fit);

// GRID_DETREND_OLD: the edge-node fit of the earlier form, its own file
// handling (header copied, a top-first grid written bottom-first), the plane at
// the valid nodes into "<output up to its first '.'>_detrend.grd". Statuses as
// grid_detrend_plane's.
int32_t grid_detrend_old(const std::string& name, const std::string& outname, PlaneFit& fit);

} // namespace gridproc
