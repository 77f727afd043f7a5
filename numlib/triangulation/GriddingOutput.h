#pragma once
// The output grids of the gridding engines (triangulation, minimum curvature,
// multigrid splines): GEOOUT with the range it wrote handed back to the
// caller's variables.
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

} // namespace triangulation
