// Tests of GEO_CELL_INTERPOLATION and TRANSFORM_VALUE: the value transform
// table, the node and served-area rules, the filling of missing block nodes,
// the in-memory and file sources in both storage senses, and the cubic
// convolution against an independent evaluation in the weight form.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "GeosoftGridTesting.h"
#include "numlib/gridfile/GRDRDH.h"
#include "numlib/gridfile/GridHeaders.h"
#include "numlib/interp/CellInterpolation.h"
#include "quantrel.h"
#include "testsupport/TempDir.h"

namespace {

using gridfile::GridHeaderRecords;

constexpr float kEmpty = -1e32f;

// A grid of nx x ny nodes held south row first, with its headers.
struct TestGrid {
    int32_t nx = 0, ny = 0;
    double x0 = 100.0, y0 = 200.0, dx = 10.0, dy = 20.0;
    std::vector<float> south_first; // row r (0 = south) at r * nx
    GridHeaderRecords records;

    TestGrid(int32_t columns, int32_t rows, float (*f)(double x, double y)) : nx(columns), ny(rows) {
        for (int32_t r = 0; r < ny; ++r)
            for (int32_t c = 0; c < nx; ++c) south_first.push_back(f(x0 + c * dx, y0 + r * dy));
        describe(1);
    }
    void describe(int32_t storage_sense) {
        auto h = records.view();
        h[gridfile::header_size] = 512;
        h[gridfile::element_size] = 4;
        h[gridfile::storage_sense] = storage_sense;
        h[gridfile::column_count] = nx;
        h[gridfile::row_count] = ny;
        h[gridfile::x_min] = x0;
        h[gridfile::x_max] = x0 + (nx - 1) * dx;
        h[gridfile::y_min] = y0;
        h[gridfile::y_max] = y0 + (ny - 1) * dy;
        h[gridfile::x_spacing] = dx;
        h[gridfile::y_spacing] = dy;
    }
    float& at(int32_t c, int32_t r) { return south_first[static_cast<std::size_t>(r * nx + c)]; }
    std::vector<float> north_first() const {
        std::vector<float> out;
        for (int32_t r = ny - 1; r >= 0; --r)
            out.insert(out.end(), south_first.begin() + r * nx, south_first.begin() + (r + 1) * nx);
        return out;
    }

    // GEO_CELL_INTERPOLATION through the export, from memory (`array`) or from `file`.
    std::vector<float> sample(const std::vector<double>& x, const std::vector<double>& y, int32_t mode = 1,
                              const std::vector<float>* array = nullptr, const std::string& file = {},
                              int32_t* status_out = nullptr) {
        const int32_t source = file.empty() ? 1 : 0;
        int32_t n = static_cast<int32_t>(x.size());
        int32_t status = 0;
        std::vector<float> z(x.size(), 12345.0f);
        GEO_CELL_INTERPOLATION(&source, file.c_str(), static_cast<int32_t>(file.size()), records.iheader,
                               records.rheader, array ? array->data() : south_first.data(), &mode, &n, x.data(),
                               y.data(), z.data(), &status);
        if (status_out) *status_out = status;
        return z;
    }
    float sample1(double x, double y, int32_t mode = 1) { return sample({x}, {y}, mode)[0]; }
};

float linear(double x, double y) { return static_cast<float>(2.0 + 0.5 * x - 0.25 * y); }
float smooth(double x, double y) { return static_cast<float>(std::sin(x / 37.0) * 50.0 + std::cos(y / 53.0) * 20.0); }
float positive(double x, double y) { return static_cast<float>(1.0 + 0.01 * x + 0.02 * y); }
float by_row(double, double y) { return static_cast<float>(y * 0.1); }

// Keys cubic convolution (a = -0.5) in its weight form, in double precision.
double keys(double p0, double p1, double p2, double p3, double t) {
    const double w0 = -0.5 * t * t * t + t * t - 0.5 * t;
    const double w1 = 1.5 * t * t * t - 2.5 * t * t + 1.0;
    const double w2 = -1.5 * t * t * t + 2.0 * t * t + 0.5 * t;
    const double w3 = 0.5 * t * t * t - 0.5 * t * t;
    return w0 * p0 + w1 * p1 + w2 * p2 + w3 * p3;
}

struct TransformCase {
    int32_t mode;
    float v;
    int32_t direction;
    double expected;
};

TEST(CellInterpolation, TransformValueTable) {
    const double e = std::exp(1.0);
    const std::vector<TransformCase> cases = {
        {1, 5.0f, 0, 5.0},          {0, 5.0f, 0, 5.0},         {4, 5.0f, 0, 5.0},       {-3, 5.0f, -1, 5.0},
        {2, 1.0f, 0, 0.0},          {2, static_cast<float>(e * e), 0, 2.0},             {2, 0.0f, 0, -18.0},
        {2, -3.0f, 0, -18.0},       {2, -1e32f, 0, -1e32},     {2, -1e30f, 0, -1e30},   {2, 0.0f, -1, 1.0},
        {2, -18.0f, -1, std::exp(-18.0)},                      {3, 0.5f, 0, 0.5},       {3, -1.0f, 0, -1.0},
        {3, static_cast<float>(e), 0, 2.0},                    {3, static_cast<float>(-e), 0, -2.0},
        {3, 2.0f, -1, e},           {3, -2.0f, -1, -e},        {3, 0.3f, -1, 0.3},      {3, -1e32f, -1, -1e32},
        {2, 3.0f, 5, 3.0 > 0 ? std::log(3.0) : 0.0},
    };
    for (const auto& c : cases) {
        float v = c.v;
        interp::TRANSFORM_VALUE(c.mode, v, c.direction);
        EXPECT_NEAR(v, c.expected, std::fabs(c.expected) * 1e-6 + 1e-6)
            << "mode " << c.mode << " value " << c.v << " direction " << c.direction;
    }
}

TEST(CellInterpolation, LinearGridReproducedWhereTheBlockIsInside) {
    TestGrid g(8, 7, linear);
    std::vector<double> x, y;
    for (double px : {115.0, 123.7, 131.0, 149.9, 158.2})
        for (double py : {225.0, 241.3, 259.0, 287.5, 300.1}) {
            x.push_back(px);
            y.push_back(py);
        }
    const auto z = g.sample(x, y);
    for (std::size_t k = 0; k < x.size(); ++k) EXPECT_NEAR(z[k], linear(x[k], y[k]), 1e-4) << x[k] << "," << y[k];
}

TEST(CellInterpolation, CubicConvolutionMatchesTheWeightForm) {
    TestGrid g(9, 8, smooth);
    for (double px : {121.3, 134.9, 147.5, 152.2})
        for (double py : {243.1, 262.2, 275.0, 318.9}) {
            const double fx = (px - g.x0) / g.dx, fy = (py - g.y0) / g.dy;
            const int c = static_cast<int>(fx), r = static_cast<int>(fy);
            double rows[4];
            for (int dr = -1; dr <= 2; ++dr)
                rows[dr + 1] = keys(g.at(c - 1, r + dr), g.at(c, r + dr), g.at(c + 1, r + dr), g.at(c + 2, r + dr),
                                    fx - c);
            const double expected = keys(rows[0], rows[1], rows[2], rows[3], fy - r);
            EXPECT_NEAR(g.sample1(px, py), expected, 1e-4) << px << "," << py;
        }
}

TEST(CellInterpolation, NodesAndTheServedArea) {
    TestGrid g(5, 4, linear);
    g.at(2, 2) = -5e31f; // a missing node with its own stored value
    struct Case {
        double x, y;
        float expected;
        const char* what;
    };
    const double east = g.x0 + 4 * g.dx, north = g.y0 + 3 * g.dy;
    const float v1 = linear(g.x0, g.y0), v2 = linear(g.x0 + g.dx, g.y0);
    const std::vector<Case> cases = {
        {120.0, 240.0, -5e31f, "on a missing node: its stored value"},
        {120.0004, 240.0005, -5e31f, "within 0.01 cell of a missing node"},
        {122.0, 243.0, kEmpty, "interpolated next to a missing nearest node"},
        {110.0, 220.0, linear(110.0, 220.0), "on a node"},
        // West of the grid the missing columns repeat the first one: Keys' cubic of
        // (v1, v1, v1, v2) at t = 1/2 is v1 - (v2 - v1) / 16.
        {g.x0 - 5.0, g.y0, v1 - (v2 - v1) / 16.0f, "half a spacing west"},
        {g.x0 - 5.001, g.y0, kEmpty, "just beyond half a spacing west"},
        {east, north + 10.001, kEmpty, "just beyond half a spacing north"},
        {std::nan(""), 240.0, kEmpty, "not a number"},
    };
    EXPECT_GT(g.sample1(east + 5.0, north + 10.0), -1e30f) << "half a spacing beyond the north-east node";
    for (const auto& c : cases) {
        const float z = g.sample1(c.x, c.y);
        if (c.expected < -1e30f)
            EXPECT_EQ(z, c.expected) << c.what;
        else
            EXPECT_NEAR(z, c.expected, 1e-3) << c.what;
    }
}

TEST(CellInterpolation, MissingBlockNodesTakeTheirNeighboursTowardsTheCell) {
    // Values that change only from row to row: a node replaced by another of its
    // row leaves the result as it was.
    TestGrid complete(6, 6, by_row);
    TestGrid holes(6, 6, by_row);
    holes.at(1, 1) = kEmpty; // b(-1,-1) of the cell (2..3, 2..3)
    holes.at(4, 2) = kEmpty; // b(0,2)
    holes.at(4, 4) = kEmpty; // b(2,2)
    holes.at(0, 3) = kEmpty; // outside the block
    const std::vector<double> x = {125.0, 128.0, 121.0}, y = {245.0, 251.0, 258.0};
    const auto expected = complete.sample(x, y);
    const auto got = holes.sample(x, y);
    for (std::size_t k = 0; k < x.size(); ++k) EXPECT_FLOAT_EQ(got[k], expected[k]);

    // A missing lower-left node takes the value of the point's nearest node.
    TestGrid corner(6, 6, by_row);
    corner.at(2, 2) = kEmpty;
    const float near_upper = corner.sample1(128.0, 258.0); // nearest node (3, 3)
    EXPECT_GT(near_upper, -1e30f);
    EXPECT_EQ(corner.sample1(122.0, 242.0), kEmpty); // nearest node is the missing one
    // On the row through that node, nearer its eastern neighbour: the cell above
    // the row, whose missing corner takes the nearest node's value of that row.
    EXPECT_FLOAT_EQ(corner.sample1(127.0, 240.0), complete.sample1(127.0, 240.0));
}

TEST(CellInterpolation, PointsOfOneCellGiveWhatEachGivesAlone) {
    TestGrid g(7, 6, smooth);
    g.at(3, 3) = kEmpty; // the lower-left node of the cell below, so the nearest value matters
    const std::vector<double> x = {138.0, 131.0, 132.0, 138.5, 175.0}, y = {278.0, 262.0, 279.0, 261.0, 222.0};
    const auto together = g.sample(x, y);
    for (std::size_t k = 0; k < x.size(); ++k) EXPECT_EQ(together[k], g.sample1(x[k], y[k])) << k;
}

// Long lists are shared among threads and the file is mapped: the values are
// still those of each point asked for alone, from memory and from the file.
TEST(CellInterpolation, LongPointListsGiveWhatEachPointGivesAlone) {
    testsupport::TempDir dir;
    TestGrid g(40, 30, smooth);
    g.at(12, 9) = kEmpty;
    g.at(30, 20) = kEmpty;
    std::vector<double> x, y;
    for (int k = 0; k < 30000; ++k) {
        x.push_back(g.x0 - 6.0 + std::fmod(k * 7.31, 40.0 * g.dx));
        y.push_back(g.y0 - 11.0 + std::fmod(k * 3.77, 30.0 * g.dy));
    }
    const auto together = g.sample(x, y);
    const std::string path =
        geosoft_test::write_real_grid(dir, "long.grd", g.nx, g.ny, 1, g.south_first, g.x0, g.y0, g.dx, g.dy);
    GridHeaderRecords read;
    ASSERT_EQ(gridfile::read_grid_header(path, read.view()), 0);
    TestGrid from_file = g;
    from_file.records = read;
    const auto from_disk = from_file.sample(x, y, 1, nullptr, path);
    for (std::size_t k = 0; k < x.size(); k += 97) {
        EXPECT_EQ(together[k], g.sample1(x[k], y[k])) << k;
        EXPECT_EQ(from_disk[k], together[k]) << k;
    }
    EXPECT_EQ(from_disk, together);
    // The same nodes in a file with no header: the first node is the file's first byte.
    const std::string raw = dir.file("long.raw");
    {
        std::ofstream out(raw, std::ios::binary);
        out.write(reinterpret_cast<const char*>(g.south_first.data()),
                  static_cast<std::streamsize>(g.south_first.size() * sizeof(float)));
    }
    TestGrid headerless = from_file;
    headerless.records.view()[gridfile::header_size] = 0;
    EXPECT_EQ(headerless.sample(x, y, 1, nullptr, raw), together);
}

TEST(CellInterpolation, StorageSensesAndFileSourceAgree) {
    testsupport::TempDir dir;
    TestGrid g(9, 7, smooth);
    g.at(4, 3) = kEmpty;
    std::vector<double> x, y;
    for (int k = 0; k < 40; ++k) {
        x.push_back(g.x0 - 4.0 + k * 2.17);
        y.push_back(g.y0 - 9.0 + k * 3.31);
    }
    const auto reference = g.sample(x, y);

    const auto north = g.north_first();
    g.describe(-2);
    EXPECT_EQ(g.sample(x, y, 1, &north), reference);

    for (int32_t kx : {1, -2}) {
        const std::string path = geosoft_test::write_real_grid(dir, "g" + std::to_string(kx + 2) + ".grd", g.nx, g.ny,
                                                               kx, kx == 1 ? g.south_first : north, g.x0, g.y0, g.dx,
                                                               g.dy);
        GridHeaderRecords read;
        ASSERT_EQ(gridfile::read_grid_header(path, read.view()), 0);
        g.records = read;
        EXPECT_EQ(g.sample(x, y, 1, nullptr, path), reference) << "storage sense " << kx;
    }
}

TEST(CellInterpolation, LogarithmicModes) {
    TestGrid g(6, 6, positive);
    g.at(1, 1) = 0.0f;
    // MODE 2: node values back, positive values between, a node of 0 as e^-18.
    EXPECT_NEAR(g.sample1(130.0, 240.0, 2), positive(130.0, 240.0), 1e-5);
    EXPECT_NEAR(g.sample1(110.0, 220.0, 2), std::exp(-18.0), 1e-12);
    EXPECT_GT(g.sample1(125.0, 250.0, 2), 0.0f);

    // A negative count: |N| points in MODE 2, and MODE 2 handed back.
    const std::vector<double> x = {125.0, 133.0, 141.0}, y = {250.0, 247.0, 259.0};
    std::vector<float> z(3), z2(3);
    int32_t source = 1, mode = 1, n = -3, status = 0, mode2 = 2, n2 = 3;
    GEO_CELL_INTERPOLATION(&source, "", 0, g.records.iheader, g.records.rheader, g.south_first.data(), &mode, &n,
                           x.data(), y.data(), z.data(), &status);
    GEO_CELL_INTERPOLATION(&source, "", 0, g.records.iheader, g.records.rheader, g.south_first.data(), &mode2, &n2,
                           x.data(), y.data(), z2.data(), &status);
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(z, z2);

    // MODE 3 between nodes interpolates the signed logarithms.
    TestGrid s(6, 6, smooth);
    const float between = s.sample1(127.0, 253.0, 3);
    EXPECT_GT(between, -1e30f);
    EXPECT_NEAR(s.sample1(130.0, 260.0, 3), smooth(130.0, 260.0), 1e-4);
}

TEST(CellInterpolation, StatusesAndDegenerateInput) {
    testsupport::TempDir dir;
    TestGrid g(4, 4, linear);
    int32_t status = 0;

    // SOURCE 0 with a blank name: -1, values untouched.
    const std::vector<double> x = {110.0}, y = {220.0};
    {
        const int32_t source = 0;
        int32_t mode = 1, n = 1;
        float z = 7.0f;
        GEO_CELL_INTERPOLATION(&source, "   ", 3, g.records.iheader, g.records.rheader, nullptr, &mode, &n,
                               x.data(), y.data(), &z, &status);
        EXPECT_EQ(status, interp::kCellNothingToDo);
        EXPECT_EQ(z, 7.0f);
    }
    // N of 0: -1.
    {
        const int32_t source = 1;
        int32_t mode = 1, n = 0;
        status = 0;
        GEO_CELL_INTERPOLATION(&source, "", 0, g.records.iheader, g.records.rheader, g.south_first.data(), &mode, &n,
                               x.data(), y.data(), nullptr, &status);
        EXPECT_EQ(status, interp::kCellNothingToDo);
    }
    // No list of x, of y or of values: refused, nothing written.
    for (int missing = 0; missing < 3; ++missing) {
        const int32_t source = 1;
        int32_t mode = 1, n = 1;
        float z = 7.0f;
        status = 0;
        GEO_CELL_INTERPOLATION(&source, "", 0, g.records.iheader, g.records.rheader, g.south_first.data(), &mode, &n,
                               missing == 0 ? nullptr : x.data(), missing == 1 ? nullptr : y.data(),
                               missing == 2 ? nullptr : &z, &status);
        EXPECT_EQ(status, interp::kCellGridUnusable) << missing;
        EXPECT_EQ(z, 7.0f) << missing;
    }
    // A file that does not exist: -2, values -1e32.
    EXPECT_EQ(g.sample(x, y, 1, nullptr, dir.file("missing.grd"), &status)[0], kEmpty);
    EXPECT_EQ(status, interp::kCellFileUnreadable);
    // A file shorter than its header says: the nodes it lacks count as missing.
    const std::string shorter = dir.write("short.grd", geosoft_test::header_bytes({}) + "abcd");
    EXPECT_EQ(g.sample(x, {300.0}, 1, nullptr, shorter, &status)[0], kEmpty);
    EXPECT_EQ(status, 0);

    // Lattices that describe nothing: -3, values -1e32.
    for (auto spoil : {+[](gridfile::GridHeaders h) { h[gridfile::column_count] = 0; },
                       +[](gridfile::GridHeaders h) { h[gridfile::x_spacing] = 0.0; },
                       +[](gridfile::GridHeaders h) { h[gridfile::y_spacing] = -20.0; },
                       +[](gridfile::GridHeaders h) { h[gridfile::x_min] = std::nan(""); }}) {
        TestGrid bad(4, 4, linear);
        spoil(bad.records.view());
        EXPECT_EQ(bad.sample(x, y, 1, nullptr, {}, &status)[0], kEmpty);
        EXPECT_EQ(status, interp::kCellGridUnusable);
    }
    // Success leaves the caller's status as it was.
    {
        const int32_t source = 1;
        int32_t mode = 1, n = 1;
        float z = 0.0f;
        status = 7;
        GEO_CELL_INTERPOLATION(&source, "", 0, g.records.iheader, g.records.rheader, g.south_first.data(), &mode, &n,
                               x.data(), y.data(), &z, &status);
        EXPECT_EQ(status, 7);
        EXPECT_FLOAT_EQ(z, linear(110.0, 220.0));
    }
}

TEST(CellInterpolation, SingleNodeGrid) {
    TestGrid g(1, 1, linear);
    EXPECT_EQ(g.sample1(g.x0, g.y0), linear(g.x0, g.y0));
    EXPECT_NEAR(g.sample1(g.x0 + 3.0, g.y0 - 4.0), linear(g.x0, g.y0), 1e-5); // every block node the one node
}

} // namespace
