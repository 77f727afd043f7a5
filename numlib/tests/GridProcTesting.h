#pragma once
// Shared pieces of the grid-processing tests: working grids made from a
// function of the node position, their headers as the header reader fills
// them, and the values of a working grid read back in ground order.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "numlib/gridfile/GRDRDH.h"
#include "numlib/gridfile/GridHeaders.h"
#include "numlib/tests/GeosoftGridTesting.h"
#include "testsupport/TempDir.h"

namespace gridproc_test {

constexpr float kDummy = -1e32f;

// A lattice: NX columns, NY rows, origin and spacings, storage sense.
struct Lattice {
    int32_t nx = 1, ny = 1;
    double x0 = 0.0, y0 = 0.0, dx = 1.0, dy = 1.0;
    int32_t kx = 1;
};

// Values in ground order (row 1 = south first), one per node, from f(x, y).
inline std::vector<float> ground_values(const Lattice& l, const std::function<float(double, double)>& f) {
    std::vector<float> v;
    for (int32_t r = 0; r < l.ny; ++r)
        for (int32_t c = 0; c < l.nx; ++c) v.push_back(f(l.x0 + c * l.dx, l.y0 + r * l.dy));
    return v;
}

// Ground order to stored order for the storage sense.
inline std::vector<float> stored_order(const Lattice& l, const std::vector<float>& ground) {
    if (l.kx == 1) return ground;
    std::vector<float> out;
    for (int32_t r = l.ny - 1; r >= 0; --r)
        out.insert(out.end(), ground.begin() + std::ptrdiff_t(r) * l.nx, ground.begin() + std::ptrdiff_t(r + 1) * l.nx);
    return out;
}

// Writes a working grid holding `ground` (ground order).
inline std::string write_grid(const testsupport::TempDir& dir, const std::string& name, const Lattice& l,
                              const std::vector<float>& ground) {
    return geosoft_test::write_real_grid(dir, name, l.nx, l.ny, l.kx, stored_order(l, ground), l.x0, l.y0, l.dx,
                                         l.dy);
}

// The stored values of a working grid file back in ground order.
inline std::vector<float> read_ground(const std::string& path, const Lattice& l) {
    std::vector<float> stored = geosoft_test::stored_elements<float>(path);
    stored.resize(std::size_t(l.nx) * l.ny, -9.9e33f);
    return stored_order(l, stored); // the reordering is its own inverse
}

// The headers the header reader fills for `path`.
struct Headers {
    gridfile::GridHeaderRecords records;
    int32_t status = 0;
    explicit Headers(const std::string& path) { status = gridfile::read_grid_header(path, records.view()); }
    int32_t* ih() { return records.iheader; }
    double* rh() { return records.rheader; }
};

} // namespace gridproc_test
