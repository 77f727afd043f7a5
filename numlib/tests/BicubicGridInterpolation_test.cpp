// BICUBIC_GRID_INTERPOLATION(S, D) and BICUBIC_GEO_INTERPOLATION(S): linear
// grids reproduced, an independent evaluation in the Catmull-Rom weight form,
// the node and served-area rules, the repair of missing neighbours, storage
// senses, the file source against the array, and the refusals.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "GeosoftGridTesting.h"
#include "numlib/gridfile/GridHeaders.h"
#include "quantrel.h"
#include "testsupport/TempDir.h"

namespace {

constexpr float kEmpty = -1e32f;

struct Grid {
    int32_t nx, ny;
    double x0 = 50.0, y0 = 80.0, dx = 4.0, dy = 2.5;
    std::vector<float> v; // south row first
    gridfile::GridHeaderRecords h;

    Grid(int32_t columns, int32_t rows, double (*f)(double, double)) : nx(columns), ny(rows) {
        for (int32_t r = 0; r < ny; ++r)
            for (int32_t c = 0; c < nx; ++c) v.push_back(static_cast<float>(f(x0 + c * dx, y0 + r * dy)));
        auto view = h.view();
        view[gridfile::column_count] = nx;
        view[gridfile::row_count] = ny;
        view[gridfile::work_column_count] = nx;
        view[gridfile::work_row_count] = ny;
        view[gridfile::storage_sense] = 1;
        const double e[6] = {x0, x0 + (nx - 1) * dx, y0, y0 + (ny - 1) * dy, dx, dy};
        for (int k = 0; k < 6; ++k) {
            h.rheader[k] = e[k];
            h.rheader[16 + k] = e[k];
        }
    }
    float& at(int32_t c, int32_t r) { return v[static_cast<std::size_t>(r * nx + c)]; }
    std::vector<float> north_first() const {
        std::vector<float> out;
        for (int32_t r = ny - 1; r >= 0; --r) out.insert(out.end(), v.begin() + r * nx, v.begin() + (r + 1) * nx);
        return out;
    }
    std::vector<float> grid(const std::vector<double>& xs, const std::vector<double>& ys, const float* data = nullptr,
                            int32_t* status_out = nullptr) const {
        std::vector<float> z(xs.size(), 5.0f);
        const int32_t n = static_cast<int32_t>(xs.size());
        int32_t status = 33;
        BICUBIC_GRID_INTERPOLATION(data ? data : v.data(), h.iheader, h.rheader, &nx, &ny, &n, xs.data(), ys.data(),
                                   z.data(), &status);
        if (status_out) *status_out = status;
        return z;
    }
    std::vector<float> grid_d(const std::vector<double>& xs, const std::vector<double>& ys) const {
        std::vector<float> z(xs.size());
        const int32_t n = static_cast<int32_t>(xs.size());
        int32_t status = 0;
        BICUBIC_GRID_INTERPOLATIOND(v.data(), h.iheader, h.rheader, &n, xs.data(), ys.data(), z.data(), &status);
        return z;
    }
    std::vector<float> geo(int32_t source, const std::string& name, const std::vector<double>& xs,
                           const std::vector<double>& ys, int32_t* status_out = nullptr,
                           const float* data = nullptr) const {
        std::vector<float> z(xs.size(), 5.0f);
        const int32_t n = static_cast<int32_t>(xs.size());
        int32_t status = 33;
        BICUBIC_GEO_INTERPOLATION(&source, name.data(), static_cast<int32_t>(name.size()), h.iheader, h.rheader, &nx,
                                  &ny, data ? data : v.data(), &n, xs.data(), ys.data(), z.data(), &status);
        if (status_out) *status_out = status;
        return z;
    }
};

double plane(double x, double y) { return 2.0 + 0.3 * x - 0.7 * y; }
double wavy(double x, double y) { return std::sin(x / 9.0) + std::cos(y / 6.0) * 2.0; }

std::array<double, 4> weights(double t) {
    return {-0.5 * t * t * t + t * t - 0.5 * t, 1.5 * t * t * t - 2.5 * t * t + 1,
            -1.5 * t * t * t + 2 * t * t + 0.5 * t, 0.5 * t * t * t - 0.5 * t * t};
}

TEST(BicubicGridInterpolation, LinearGridAndWeightForm) {
    const Grid lin(8, 7, plane);
    const Grid g(8, 7, wavy);
    std::mt19937 random(2);
    std::uniform_real_distribution<double> cx(1.0, 5.99), cy(1.0, 4.99);
    std::vector<double> xs, ys;
    for (int k = 0; k < 200; ++k) {
        xs.push_back(g.x0 + cx(random) * g.dx);
        ys.push_back(g.y0 + cy(random) * g.dy);
    }
    const auto zl = lin.grid(xs, ys), zg = g.grid(xs, ys), zd = g.grid_d(xs, ys);
    const auto zf = g.geo(1, "in memory", xs, ys);
    for (std::size_t k = 0; k < xs.size(); ++k) {
        EXPECT_NEAR(zl[k], plane(xs[k], ys[k]), 2e-4);
        const double qx = (xs[k] - g.x0) / g.dx, qy = (ys[k] - g.y0) / g.dy;
        const int i = static_cast<int>(qx), j = static_cast<int>(qy);
        const auto wx = weights(qx - i), wy = weights(qy - j);
        double expected = 0.0;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                expected += wy[r] * wx[c] * Grid(g).at(i - 1 + c, j - 1 + r);
        EXPECT_NEAR(zg[k], expected, 2e-5);
        EXPECT_NEAR(zd[k], expected, 2e-6);
        EXPECT_NEAR(zf[k], expected, 2e-6);
    }
}

// A grid of one column or one row is a grid: along it the values follow the
// line (a neighbour missing beside the line takes the cell's own node).
TEST(BicubicGridInterpolation, OneColumnOrOneRowIsServed) {
    const Grid column(1, 5, plane), row(5, 1, plane);
    int32_t status = 0;
    const auto down = column.grid({column.x0, column.x0 + 0.3 * column.dx},
                                  {column.y0 + 1.5 * column.dy, column.y0 + 2.25 * column.dy}, nullptr, &status);
    EXPECT_EQ(status, 33);
    EXPECT_NEAR(down[0], plane(column.x0, column.y0 + 1.5 * column.dy), 1e-4);
    EXPECT_NEAR(down[1], plane(column.x0, column.y0 + 2.25 * column.dy), 1e-4);
    const auto across = row.grid({row.x0 + 2.5 * row.dx}, {row.y0}, nullptr, &status);
    EXPECT_EQ(status, 33);
    EXPECT_NEAR(across[0], plane(row.x0 + 2.5 * row.dx, row.y0), 1e-4);
}

TEST(BicubicGridInterpolation, NodesServedAreaAndMissingNeighbours) {
    Grid g(6, 5, wavy);
    g.at(2, 2) = -1e31f;
    const double on_x = g.x0 + 3 * g.dx, on_y = g.y0 + 1 * g.dy;
    const auto z = g.grid({on_x + 0.0001, g.x0 - 0.51 * g.dx, g.x0 - 0.49 * g.dx, g.x0 + 2.5 * g.dx,
                           g.x0 + 2.0 * g.dx},
                          {on_y, g.y0, g.y0, g.y0 + 2.5 * g.dy, g.y0 + 2.0 * g.dy});
    EXPECT_EQ(z[0], g.at(3, 1));
    EXPECT_EQ(z[1], kEmpty);
    EXPECT_NE(z[2], kEmpty);
    EXPECT_EQ(z[3], kEmpty);    // its node (2, 2) is missing
    EXPECT_EQ(z[4], -1e31f);    // on the missing node: its stored value
    // The same rules in single precision and from a file.
    {
        const std::vector<double> xs{on_x + 0.0001, g.x0 + 2.5 * g.dx, g.x0 + 2.0 * g.dx},
            ys{on_y, g.y0 + 2.5 * g.dy, g.y0 + 2.0 * g.dy};
        std::vector<float> fx(xs.begin(), xs.end()), fy(ys.begin(), ys.end()), single(3, 5.0f);
        float rh[gridfile::kRHeaderSize];
        for (int k = 0; k < gridfile::kRHeaderSize; ++k) rh[k] = static_cast<float>(g.h.rheader[k]);
        const int32_t n = 3;
        int32_t status = 0;
        BICUBIC_GRID_INTERPOLATIONS(g.v.data(), g.h.iheader, rh, &g.nx, &g.ny, &n, fx.data(), fy.data(),
                                    single.data(), &status);
        testsupport::TempDir dir;
        const std::string path =
            geosoft_test::write_real_grid(dir, "holed.grd", g.nx, g.ny, 1, g.v, g.x0, g.y0, g.dx, g.dy);
        for (const auto& got : {single, g.geo(0, path, xs, ys)}) {
            EXPECT_EQ(got[0], g.at(3, 1));
            EXPECT_EQ(got[1], kEmpty);
            EXPECT_EQ(got[2], -1e31f);
        }
    }
    // The served area's limits at the top as at the bottom: half a spacing past
    // the last column or row is served, a little further is not.
    const double xmax = g.x0 + 5 * g.dx, ymax = g.y0 + 4 * g.dy;
    const auto top = g.grid({xmax + 0.49 * g.dx, xmax + 0.51 * g.dx, g.x0 + 1.5 * g.dx, g.x0 + 1.5 * g.dx},
                            {g.y0 + 3.5 * g.dy, g.y0 + 3.5 * g.dy, ymax + 0.49 * g.dy, ymax + 0.51 * g.dy});
    EXPECT_NE(top[0], kEmpty);
    EXPECT_EQ(top[1], kEmpty);
    EXPECT_NE(top[2], kEmpty);
    EXPECT_EQ(top[3], kEmpty);
    // A missing neighbour (column i+2 of row j) takes column i+1's value.
    Grid h(6, 5, wavy), repaired(6, 5, wavy);
    h.at(4, 2) = -1e31f;
    repaired.at(4, 2) = repaired.at(3, 2);
    const std::vector<double> px{h.x0 + 2.4 * h.dx}, py{h.y0 + 2.3 * h.dy};
    EXPECT_EQ(h.grid(px, py), repaired.grid(px, py));
    EXPECT_EQ(h.geo(1, "x", px, py), repaired.geo(1, "x", px, py));
}

TEST(BicubicGridInterpolation, StorageSenseAndFileSourceAgree) {
    testsupport::TempDir dir;
    Grid g(9, 6, wavy);
    std::vector<double> xs, ys;
    for (int k = 0; k < 60; ++k) {
        xs.push_back(g.x0 - 1.5 + k * 0.61);
        ys.push_back(g.y0 - 1.0 + k * 0.23);
    }
    const auto reference = g.geo(1, "array", xs, ys);
    const std::string south = geosoft_test::write_real_grid(dir, "south.grd", g.nx, g.ny, 1, g.v, g.x0, g.y0, g.dx, g.dy);
    EXPECT_EQ(g.geo(0, south, xs, ys), reference);
    const auto north = g.north_first();
    Grid n = g;
    n.h.iheader[gridfile::storage_sense - 1] = -2;
    EXPECT_EQ(n.geo(1, "array", xs, ys, nullptr, north.data()), reference);
    const std::string north_path =
        geosoft_test::write_real_grid(dir, "north.grd", g.nx, g.ny, -2, north, g.x0, g.y0, g.dx, g.dy);
    EXPECT_EQ(n.geo(0, north_path, xs, ys), reference);
    EXPECT_EQ(n.grid(xs, ys, north.data()), g.grid(xs, ys));
}

TEST(BicubicGridInterpolation, RefusalsAndFileFaults) {
    testsupport::TempDir dir;
    Grid g(4, 4, plane);
    const std::vector<double> xs{g.x0 + 1.5 * g.dx}, ys{g.y0 + 1.5 * g.dy};
    int32_t status = 0;
    // Blank names, whatever the source.
    g.geo(1, "   ", xs, ys, &status);
    EXPECT_EQ(status, -1);
    g.geo(0, std::string("\0abc", 4), xs, ys, &status);
    EXPECT_EQ(status, -1);
    // A missing file is reported, never created.
    const std::string missing = dir.file("absent.grd");
    auto z = g.geo(0, missing, xs, ys, &status);
    EXPECT_EQ(status, -2);
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_EQ(z[0], kEmpty);
    // A file shorter than its lattice.
    std::vector<float> few(5, 1.0f);
    const std::string short_path = geosoft_test::write_real_grid(dir, "short.grd", 4, 4, 1, few);
    z = g.geo(0, short_path, xs, ys, &status);
    EXPECT_EQ(status, -3);
    EXPECT_EQ(z[0], kEmpty);
    // A lattice without a spacing or an origin serves no point; the status stays.
    for (const auto& [field, value] : {std::pair{4, 0.0}, std::pair{5, HUGE_VAL}, std::pair{0, double(NAN)}, std::pair{2, double(NAN)}}) {
        Grid broken(4, 4, plane);
        broken.h.rheader[field] = value;
        z = broken.grid(xs, ys, nullptr, &status);
        EXPECT_EQ(status, 33) << field;
        EXPECT_EQ(z[0], kEmpty) << field;
    }
    // No points: nothing is written.
    z = g.grid({}, {}, nullptr, &status);
    EXPECT_EQ(status, 33);
    // No columns, or no rows.
    Grid no_rows(4, 4, plane);
    no_rows.h.iheader[gridfile::row_count - 1] = 0;
    no_rows.grid(xs, ys, nullptr, &status);
    EXPECT_EQ(status, -1);
    g.h.iheader[gridfile::column_count - 1] = 0;
    g.grid(xs, ys, nullptr, &status);
    EXPECT_EQ(status, -1);
    // Success leaves the caller's status.
    Grid ok(4, 4, plane);
    ok.grid(xs, ys, nullptr, &status);
    EXPECT_EQ(status, 33);
}

TEST(BicubicGridInterpolation, SinglePrecisionTwins) {
    const Grid g(7, 6, wavy);
    std::vector<double> xs{g.x0 + 2.25 * g.dx, g.x0 + 4.75 * g.dx}, ys{g.y0 + 1.5 * g.dy, g.y0 + 3.125 * g.dy};
    std::vector<float> fx(xs.begin(), xs.end()), fy(ys.begin(), ys.end());
    float rh[gridfile::kRHeaderSize];
    for (int k = 0; k < gridfile::kRHeaderSize; ++k) rh[k] = static_cast<float>(g.h.rheader[k]);
    std::vector<float> z(2), zg(2);
    const int32_t n = 2, one = 1;
    int32_t status = 0;
    BICUBIC_GRID_INTERPOLATIONS(g.v.data(), g.h.iheader, rh, &g.nx, &g.ny, &n, fx.data(), fy.data(), z.data(), &status);
    const std::string name = "x";
    BICUBIC_GEO_INTERPOLATIONS(&one, name.data(), 1, g.h.iheader, rh, &g.nx, &g.ny, g.v.data(), &n, fx.data(),
                               fy.data(), zg.data(), &status);
    const auto wide = g.grid(xs, ys);
    for (int k = 0; k < 2; ++k) {
        EXPECT_NEAR(z[k], wide[k], 1e-5);
        EXPECT_NEAR(zg[k], wide[k], 1e-5);
    }
}

// The array routines read the grid's lattice, the file routine the working
// lattice (header records 17 to 22 and the working counts): a header whose
// other lattice is nonsense changes nothing, the served area's east and north
// limits included.
TEST(BicubicGridInterpolation, EachRoutineReadsItsOwnLattice) {
    const Grid g(6, 5, wavy);
    const double xmax = g.x0 + 5 * g.dx, ymax = g.y0 + 4 * g.dy;
    const std::vector<double> xs{g.x0 + 2.3 * g.dx, xmax + 0.49 * g.dx, xmax + 0.51 * g.dx, g.x0 + 1.5 * g.dx,
                                 g.x0 + 1.5 * g.dx, g.x0 - 0.49 * g.dx, g.x0 - 0.51 * g.dx},
        ys{g.y0 + 1.7 * g.dy, g.y0 + 2.5 * g.dy, g.y0 + 2.5 * g.dy, ymax + 0.49 * g.dy, ymax + 0.51 * g.dy,
           g.y0 - 0.49 * g.dy, g.y0 - 0.49 * g.dy};
    const auto reference = g.grid(xs, ys);
    ASSERT_NE(reference[1], kEmpty);
    ASSERT_EQ(reference[2], kEmpty);
    ASSERT_NE(reference[3], kEmpty);
    ASSERT_EQ(reference[4], kEmpty);
    ASSERT_NE(reference[5], kEmpty);
    ASSERT_EQ(reference[6], kEmpty);
    Grid working = g, array = g;
    for (int k = 0; k < 6; ++k) {
        working.h.rheader[k] = 1e3 * (k + 7);
        array.h.rheader[16 + k] = -3e3 * (k + 2);
    }
    working.h.iheader[gridfile::column_count - 1] = 2;
    working.h.iheader[gridfile::row_count - 1] = 1;
    array.h.iheader[gridfile::work_column_count - 1] = 3;
    array.h.iheader[gridfile::work_row_count - 1] = 2;
    EXPECT_EQ(array.grid(xs, ys), reference);
    EXPECT_EQ(array.grid_d(xs, ys), g.grid_d(xs, ys));
    const auto from_array = working.geo(1, "array", xs, ys);
    for (std::size_t k = 0; k < xs.size(); ++k) EXPECT_NEAR(from_array[k], reference[k], 2e-5) << "point " << k;
    testsupport::TempDir dir;
    const std::string path = geosoft_test::write_real_grid(dir, "g.grd", g.nx, g.ny, 1, g.v, g.x0, g.y0, g.dx, g.dy);
    EXPECT_EQ(working.geo(0, path, xs, ys), from_array);
}

// A missing node of the 4 x 4 neighbourhood is replaced along its row: the
// second value by the cell's own node, the third by the second, the first by
// the second and the fourth by the third; the result is that of the grid so
// repaired, in every row and column of the neighbourhood.
TEST(BicubicGridInterpolation, MissingNeighboursRepairedAlongTheirRow) {
    struct Case {
        std::vector<std::array<int, 2>> missing; // (column, row) offsets from the cell's node
        std::vector<std::array<int, 4>> repair;  // node (c, r) takes node (c2, r2)
    };
    // The repairs in the order the rule applies them.
    const std::vector<Case> cases{
        {{{-1, 0}}, {{-1, 0, 0, 0}}},
        {{{2, 0}}, {{2, 0, 1, 0}}},
        {{{0, 1}}, {{0, 1, 0, 0}}},
        {{{1, 1}}, {{1, 1, 0, 1}}},
        {{{-1, -1}}, {{-1, -1, 0, -1}}},
        {{{2, 2}}, {{2, 2, 1, 2}}},
        {{{0, 2}, {1, 2}}, {{0, 2, 0, 0}, {1, 2, 0, 0}}},
        {{{1, -1}, {2, -1}}, {{1, -1, 0, -1}, {2, -1, 0, -1}}},
    };
    const int i = 2, j = 2;
    for (std::size_t k = 0; k < cases.size(); ++k) {
        Grid h(6, 6, wavy), repaired(6, 6, wavy);
        for (const auto& m : cases[k].missing) h.at(i + m[0], j + m[1]) = -1e31f;
        for (const auto& m : cases[k].missing) repaired.at(i + m[0], j + m[1]) = -1e31f;
        for (const auto& r : cases[k].repair) repaired.at(i + r[0], j + r[1]) = repaired.at(i + r[2], j + r[3]);
        const std::vector<double> px{h.x0 + 2.4 * h.dx}, py{h.y0 + 2.3 * h.dy};
        const auto z = h.grid(px, py);
        EXPECT_NE(z[0], kEmpty) << "case " << k;
        EXPECT_EQ(z, repaired.grid(px, py)) << "case " << k;
        EXPECT_EQ(h.grid_d(px, py), repaired.grid_d(px, py)) << "case " << k;
        EXPECT_EQ(h.geo(1, "x", px, py), repaired.geo(1, "x", px, py)) << "case " << k;
    }
}

// With points to do, a missing grid, x, y or z leaves everything untouched,
// the status included, in every routine.
TEST(BicubicGridInterpolation, MissingArraysLeaveTheStatus) {
    const Grid g(4, 4, plane);
    std::vector<double> x{g.x0 + 1.5 * g.dx}, y{g.y0 + 1.5 * g.dy};
    std::vector<float> fx(x.begin(), x.end()), fy(y.begin(), y.end()), z{5.0f};
    float rh[gridfile::kRHeaderSize];
    for (int k = 0; k < gridfile::kRHeaderSize; ++k) rh[k] = static_cast<float>(g.h.rheader[k]);
    const int32_t n = 1, one = 1;
    for (int skip = 0; skip < 4; ++skip) {
        const float* grid = skip == 0 ? nullptr : g.v.data();
        const double* xs = skip == 1 ? nullptr : x.data();
        const double* ys = skip == 2 ? nullptr : y.data();
        const float* xf = skip == 1 ? nullptr : fx.data();
        const float* yf = skip == 2 ? nullptr : fy.data();
        float* zs = skip == 3 ? nullptr : z.data();
        int32_t status = 33;
        BICUBIC_GRID_INTERPOLATION(grid, g.h.iheader, g.h.rheader, &g.nx, &g.ny, &n, xs, ys, zs, &status);
        BICUBIC_GRID_INTERPOLATIONS(grid, g.h.iheader, rh, &g.nx, &g.ny, &n, xf, yf, zs, &status);
        BICUBIC_GRID_INTERPOLATIOND(grid, g.h.iheader, g.h.rheader, &n, xs, ys, zs, &status);
        EXPECT_EQ(status, 33) << "argument " << skip;
        EXPECT_EQ(z[0], 5.0f) << "argument " << skip;
        if (skip == 0) continue; // the array source refuses a missing grid itself
        BICUBIC_GEO_INTERPOLATION(&one, "x", 1, g.h.iheader, g.h.rheader, &g.nx, &g.ny, grid, &n, xs, ys, zs, &status);
        BICUBIC_GEO_INTERPOLATIONS(&one, "x", 1, g.h.iheader, rh, &g.nx, &g.ny, grid, &n, xf, yf, zs, &status);
        EXPECT_EQ(status, 33) << "argument " << skip;
        EXPECT_EQ(z[0], 5.0f) << "argument " << skip;
    }
}

} // namespace
