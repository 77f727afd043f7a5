#pragma once
// Shared pieces of the minimum-curvature tests: point files written record by
// record, and a run of MINC8 through its export in a temporary current folder.
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "numlib/tests/PointFileTesting.h"
#include "numlib/triangulation/MincRunState.h"
#include "quantrel.h"
#include "testsupport/TempDir.h"

namespace minc_test {

struct Point {
    double x;
    double y;
    float z;
};

// Writes a point file: X, Y (8-byte when `eight_byte`, else 4-byte), then the
// value as channel `zchan` of `nchan` (the other channels hold 0).
inline std::string write_points(const testsupport::TempDir& dir, const std::string& name,
                                const std::vector<Point>& points, bool eight_byte = true, int nchan = 1,
                                int zchan = 1) {
    std::vector<point_file_test::PointRecord> records;
    records.reserve(points.size());
    for (const Point& p : points) {
        std::vector<float> channels;
        for (int c = 1; c <= nchan; ++c) channels.push_back(c == zchan ? p.z : 0.0f);
        records.push_back({p.x, p.y, std::move(channels)});
    }
    return dir.write(name, point_file_test::point_file_bytes(records, eight_byte));
}

// The arguments of one MINC8 call.
struct MincCall {
    std::string outfile = "out.grd";
    double x0 = 0.0, y0 = 0.0, dx = 1.0, dy = 1.0;
    int32_t nx = 21, ny = 21;
    float search = 0.0f;
    std::string infile = "points.bin";
    int32_t zchan = 1;
    float dummy = -1e32f;
    int32_t nchan = 1;
    int32_t xyprec = 1;
    int32_t vmode = 0;
    int32_t kx = 1;
    float zmin = 0.0f, zmax = 0.0f;
    float rotation = 0.0f;
    int32_t status = 0;

    // Runs MINC8 (the engine's state reset first unless `reset_state` is
    // false); returns the status.
    int32_t run(bool reset_state = true) {
        if (reset_state) RESET_MINC_STATE();
        MINC8(outfile.c_str(), static_cast<int32_t>(outfile.size()), &x0, &y0, &dx, &dy, &nx, &ny, &search,
              infile.c_str(), static_cast<int32_t>(infile.size()), &zchan, &dummy, &nchan, &xyprec, &vmode, &kx,
              &zmin, &zmax, &rotation, &status);
        return status;
    }
};

} // namespace minc_test
