#pragma once
// Shared pieces of the tests of grid subsets, resampling and masks: headers read
// with GRDRDH, working-grid fixtures from map-ordered values, and the GDAL
// reading of a north-first working grid through an EHdr sidecar.
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "numlib/tests/GeosoftGridTesting.h"
#include "quantrel.h"

namespace gridproc_test {

struct Headers {
    int32_t ihdr[17] = {};
    double rhdr[22] = {};
    int32_t status = 99;
};

inline Headers read_headers(const std::string& path) {
    Headers h;
    static std::string cheader(16 * 512, ' ');
    GRDRDH(path.c_str(), static_cast<int32_t>(path.size()), h.ihdr, h.rhdr, cheader.data(), 512, &h.status);
    return h;
}

// A working grid from values in map order (row 0 the southern row, west to
// east), stored in storage sense `kx` (1 south first, -2 north first).
inline std::string write_map_grid(const testsupport::TempDir& dir, const std::string& name, int32_t nx, int32_t ny,
                                  int32_t kx, const std::vector<float>& map, double x0, double y0, double dx,
                                  double dy) {
    std::vector<float> stored(map.size());
    for (int32_t r = 0; r < ny; ++r) {
        const int32_t s = kx == 1 ? r : ny - 1 - r;
        for (int32_t c = 0; c < nx; ++c) stored[static_cast<std::size_t>(s) * nx + c] = map[static_cast<std::size_t>(r) * nx + c];
    }
    return geosoft_test::write_real_grid(dir, name, nx, ny, kx, stored, x0, y0, dx, dy);
}

// The stored values of a working grid in map order (row 0 south), by its own header.
inline std::vector<float> read_map(const std::string& path) {
    const auto ne = geosoft_test::field<int32_t>(path, 8);
    const auto nv = geosoft_test::field<int32_t>(path, 12);
    const auto kx = geosoft_test::field<int32_t>(path, 16);
    const auto stored = geosoft_test::stored_elements<float>(path);
    std::vector<float> map(static_cast<std::size_t>(ne) * nv);
    if (stored.size() < map.size()) return {};
    for (int32_t s = 0; s < nv; ++s) {
        const int32_t r = kx == 1 ? s : nv - 1 - s;
        for (int32_t c = 0; c < ne; ++c) map[static_cast<std::size_t>(r) * ne + c] = stored[static_cast<std::size_t>(s) * ne + c];
    }
    return map;
}

// Writes the ESRI .hdr that lets GDAL read the north-first working grid `grid`
// (copied beside it as <stem>.bil) as a raw raster skipping the 512-byte header.
// Returns the .bil path.
inline std::string gdal_view(const testsupport::TempDir& dir, const std::string& grid, const std::string& stem,
                             int32_t nx, int32_t ny, double x0, double y0, double dx, double dy) {
    const std::string bil = dir.file(stem + ".bil");
    std::filesystem::copy_file(grid, bil, std::filesystem::copy_options::overwrite_existing);
    char text[512];
    std::snprintf(text, sizeof text,
                  "BYTEORDER I\nLAYOUT BIL\nNROWS %d\nNCOLS %d\nNBANDS 1\nNBITS 32\nPIXELTYPE FLOAT\nSKIPBYTES 512\n"
                  "ULXMAP %.17g\nULYMAP %.17g\nXDIM %.17g\nYDIM %.17g\nNODATA -1e32\n",
                  ny, nx, x0, y0 + (ny - 1) * dy, dx, dy);
    dir.write(stem + ".hdr", text);
    return bil;
}

inline bool have(const char* program) { return oracle::run(std::string("command -v ") + program + " >/dev/null").has_value(); }

} // namespace gridproc_test
