#pragma once
// The output grids of the gridding engines (triangulation, minimum curvature,
// multigrid splines): GEOOUT with the range it wrote handed back to the
// caller's variables, and the range of the values of a grid the engines read
// back after resampling it.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "numlib/gridfile/GeoOut.h"

namespace triangulation {

// Writes the grid of REQUEST with GEOOUT. When it is written, ZMIN and ZMAX
// receive the range of the values written; otherwise they keep their values.
// Returns GEOOUT's status.
inline int32_t write_grid_with_range(const gridfile::GeoOutRequest& request, float& zmin, float& zmax) {
    gridfile::GeoOutRange range;
    const int32_t status = gridfile::geoout(request, range);
    if (status == gridfile::kGeoOutWritten) {
        zmin = range.zmin;
        zmax = range.zmax;
    }
    return status;
}

// Grid values not above this are blanks (a grid's null is -1e32).
constexpr float kGridBlankLevel = -1e30f;

// Widens RANGE to take in the COUNT values at VALUES that are not blanks.
inline void widen_range(gridfile::GeoOutRange& range, const float* values, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
        const float v = values[k];
        if (!(v > kGridBlankLevel)) continue;
        range.zmin = std::min(range.zmin, v);
        range.zmax = std::max(range.zmax, v);
    }
}

} // namespace triangulation
