// GEOVAL and GRDVAL_CELL_VALUE: exact on quadratic surfaces (all nine nodes)
// and on planes (every fallback form is linear), the node and served-area
// rules, chosen fallback forms on hand-made blocks, the logarithmic mode, and
// grids too small for a 3 x 3 block.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "numlib/gridfile/GridHeaders.h"
#include "numlib/interp/GEOVAL.h"
#include "numlib/interp/GridCellValue.h"
#include "quantrel.h"

namespace {

constexpr float kEmpty = -1e32f;
constexpr float kBlank = -1e31f; // any value below -1e30 is missing

struct Grid {
    int32_t nx, ny;
    double x0 = 1000.0, y0 = -50.0, dx = 2.0, dy = 5.0;
    std::vector<float> v; // south row first
    gridfile::GridHeaderRecords h;

    Grid(int32_t columns, int32_t rows, const std::function<double(double, double)>& f) : nx(columns), ny(rows) {
        for (int32_t r = 0; r < ny; ++r)
            for (int32_t c = 0; c < nx; ++c) v.push_back(static_cast<float>(f(x(c), y(r))));
        auto view = h.view();
        view[gridfile::column_count] = nx;
        view[gridfile::row_count] = ny;
        view[gridfile::x_min] = x0;
        view[gridfile::x_max] = x(nx - 1);
        view[gridfile::y_min] = y0;
        view[gridfile::y_max] = y(ny - 1);
        view[gridfile::x_spacing] = dx;
        view[gridfile::y_spacing] = dy;
    }
    double x(double c) const { return x0 + c * dx; }
    double y(double r) const { return y0 + r * dy; }
    float& at(int32_t c, int32_t r) { return v[static_cast<std::size_t>(r * nx + c)]; }

    std::vector<float> sample(const std::vector<double>& xs, const std::vector<double>& ys, bool log = false,
                              int32_t* status_out = nullptr) const {
        std::vector<float> z(xs.size(), 123.0f);
        const int32_t n = static_cast<int32_t>(xs.size()) * (log ? -1 : 1);
        int32_t status = 77;
        GEOVAL(v.data(), h.iheader, h.rheader, &n, xs.data(), ys.data(), z.data(), &status);
        if (status_out) *status_out = status;
        EXPECT_EQ(status, 0);
        return z;
    }
    float at_point(double px, double py, bool log = false) const { return sample({px}, {py}, log)[0]; }
};

double quadratic(double x, double y) {
    const double u = (x - 1000.0) / 7.0, w = (y + 50.0) / 11.0;
    return 3.0 + 0.5 * u - 1.25 * w + 0.3 * u * u - 0.2 * w * w + 0.45 * u * w;
}
double plane(double x, double y) { return 10.0 + 0.25 * (x - 1000.0) - 0.4 * (y + 50.0); }

TEST(GEOVAL, QuadraticSurfaceExactOverTheServedArea) {
    const Grid g(7, 6, quadratic);
    std::mt19937 random(3);
    std::uniform_real_distribution<double> cx(-0.5, 6.5), cy(-0.5, 5.5);
    std::vector<double> xs, ys;
    for (int k = 0; k < 400; ++k) {
        xs.push_back(g.x(cx(random)));
        ys.push_back(g.y(cy(random)));
    }
    // The served area's corners and edges.
    for (double c : {-0.5, 0.0, 3.0, 6.0, 6.5})
        for (double r : {-0.5, 0.0, 2.5, 5.0, 5.5}) {
            xs.push_back(g.x(c));
            ys.push_back(g.y(r));
        }
    const auto z = g.sample(xs, ys);
    for (std::size_t k = 0; k < xs.size(); ++k) {
        const double expected = quadratic(xs[k], ys[k]);
        EXPECT_NEAR(z[k], expected, 2e-6 * (1 + std::fabs(expected))) << xs[k] << " " << ys[k];
    }
}

TEST(GEOVAL, OutsideTheServedAreaAndMissingNodeGiveNoValue) {
    Grid g(5, 5, quadratic);
    g.at(2, 2) = kBlank;
    const auto z = g.sample({g.x(-0.51), g.x(4.51), g.x(2), g.x(2.3), g.x(1.5)},
                            {g.y(1), g.y(1), g.y(5.6), g.y(2.4), g.y(1.5)});
    EXPECT_EQ(z[0], kEmpty);
    EXPECT_EQ(z[1], kEmpty);
    EXPECT_EQ(z[2], kEmpty);
    EXPECT_EQ(z[3], kEmpty); // its node at or below-left is missing
    EXPECT_NE(z[4], kEmpty);
}

TEST(GEOVAL, PointOnNodeTakesItsValue) {
    Grid g(5, 4, quadratic);
    g.at(3, 1) = 0.0f;
    g.at(1, 2) = 17.25f;
    EXPECT_EQ(g.at_point(g.x(1), g.y(2)), 17.25f);
    EXPECT_EQ(g.at_point(g.x(1) + 0.0004 * g.dx, g.y(2) + 0.0004 * g.dy), 17.25f);
    EXPECT_EQ(g.at_point(g.x(1), g.y(2), true), 17.25f);
    EXPECT_EQ(g.at_point(g.x(3), g.y(1)), 0.0f);
    EXPECT_EQ(g.at_point(g.x(3), g.y(1), true), kEmpty); // no logarithm of 0 at a node
    // Nodes of the eastern and northern edges whose inner neighbour is missing.
    g.at(3, 2) = kBlank;
    g.at(4, 2) = -6.5f;
    g.at(0, 2) = kBlank;
    g.at(0, 3) = 9.75f;
    EXPECT_EQ(g.at_point(g.x(4), g.y(2)), -6.5f);
    EXPECT_EQ(g.at_point(g.x(0), g.y(3)), 9.75f);
}

// Every fallback form is linear, so a plane comes back exactly whatever nodes
// are missing, wherever a value is given at all.
TEST(GEOVAL, PlaneReproducedAroundAnyMissingNodes) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> cx(-0.5, 5.5), cy(-0.5, 5.5);
    int served = 0, partial_blocks = 0;
    for (int trial = 0; trial < 60; ++trial) {
        Grid g(6, 6, plane);
        for (int m = 0; m < 1 + trial % 9; ++m) g.at(static_cast<int32_t>(random() % 6), static_cast<int32_t>(random() % 6)) = kBlank;
        std::vector<double> xs, ys;
        for (int k = 0; k < 50; ++k) {
            xs.push_back(g.x(cx(random)));
            ys.push_back(g.y(cy(random)));
        }
        const auto z = g.sample(xs, ys);
        for (std::size_t k = 0; k < xs.size(); ++k) {
            if (z[k] == kEmpty) continue;
            ++served;
            const double expected = plane(xs[k], ys[k]);
            // Within 0.01 spacing of a node line the forms on the middle row or
            // column (and the centre node itself) take the line's values: off by
            // at most 0.01 spacing times the slope across it.
            const double qx = (xs[k] - g.x0) / g.dx, qy = (ys[k] - g.y0) / g.dy;
            const bool near_line = std::fabs(qx - std::round(qx)) <= 0.0101 || std::fabs(qy - std::round(qy)) <= 0.0101;
            const double tolerance = near_line ? 0.0101 * (0.25 * g.dx + 0.4 * g.dy) : 1e-5 * (1 + std::fabs(expected));
            EXPECT_NEAR(z[k], expected, tolerance)
                << "trial " << trial << " at column " << (xs[k] - g.x0) / g.dx << ", row " << (ys[k] - g.y0) / g.dy;
        }
        partial_blocks += static_cast<int>(xs.size());
    }
    EXPECT_GT(served, partial_blocks / 3);
}

// Hand-made blocks on a curved surface, where the forms differ.
TEST(GEOVAL, FallbackFormsInTheirOrder) {
    auto curved = [](double x, double y) { return std::pow((x - 1000.0) / 2.0, 2) + 3.0 * std::pow((y + 50.0) / 5.0, 2); };
    // Interior block centred on node (2, 2); the point at (u, v) = (0.4, 0.3) in its upper-right quadrant.
    const double px = 1000.0 + 2.4 * 2.0, py = -50.0 + 2.3 * 5.0;
    auto f = [&](double c, double r) { return curved(1000.0 + c * 2.0, -50.0 + r * 5.0); };
    {
        // A missing far corner: the quadrant cell is whole, bilinear in it.
        Grid g(5, 5, curved);
        g.at(1, 1) = kBlank;
        const double s = 0.4, t = 0.3;
        const double expected = (1 - t) * ((1 - s) * f(2, 2) + s * f(3, 2)) + t * ((1 - s) * f(2, 3) + s * f(3, 3));
        EXPECT_NEAR(g.at_point(px, py), expected, 1e-4);
    }
    {
        // The quadrant cell's upper-right node missing: rule of the half fails too
        // (it needs that node), the lower-left triangle gives the plane through three nodes.
        Grid g(5, 5, curved);
        g.at(3, 3) = kBlank;
        const double s = 0.4, t = 0.3;
        const double expected = f(2, 2) + s * (f(3, 2) - f(2, 2)) + t * (f(2, 3) - f(2, 2));
        EXPECT_NEAR(g.at_point(px, py), expected, 1e-4);
    }
    {
        // On the middle row with its centre's neighbour missing: linear towards the valid side.
        Grid g(5, 5, curved);
        g.at(3, 2) = kBlank;
        const double on_row_x = 1000.0 + 1.6 * 2.0, on_row_y = -50.0 + 2.0 * 5.0; // node (1, 2), u = 0.6
        // Node (1, 2) is the block centre's west neighbour: block centred on (1, 2), all nine valid.
        EXPECT_NEAR(g.at_point(on_row_x, on_row_y), f(1.6, 2.0), 1e-4);
        // Centre (2, 2), u = 0.6 on the middle row, its east neighbour missing:
        // no form along the row applies, the quadrant cell lacks that node, and
        // the point's half on the outer rows (columns 2, 3 on rows 1 and 3) gives
        // the value, linear in u and halfway between the two rows.
        const double x2 = 1000.0 + 2.6 * 2.0;
        const double s = 0.6, t = 0.5;
        const double half = (1 - t) * ((1 - s) * f(2, 1) + s * f(3, 1)) + t * ((1 - s) * f(2, 3) + s * f(3, 3));
        EXPECT_NEAR(g.at_point(x2, on_row_y), half, 1e-4);
    }
    {
        // Only the centre and one corner of another quadrant: no value.
        Grid g(5, 5, curved);
        for (int c = 1; c <= 3; ++c)
            for (int r = 1; r <= 3; ++r)
                if (!(c == 2 && r == 2) && !(c == 1 && r == 1)) g.at(c, r) = kBlank;
        EXPECT_EQ(g.at_point(px, py), kEmpty);
    }
    {
        // A node of the block missing, the point 0.005 spacing off the centre
        // node across and exactly 0.01 along: still the centre node's value.
        Grid g(5, 5, curved);
        g.at(1, 1) = kBlank;
        const double on_limit_y = -50.0 + 5.0 * (2.0 + static_cast<double>(0.01f));
        EXPECT_EQ(g.at_point(1000.0 + 2.005 * 2.0, on_limit_y), g.at(2, 2));
    }
    {
        // Beyond the last column (0.3 spacing east of node (4, 2)): the quadrant
        // cell's lower-left node (3, 2) and the half's node (3, 1) are missing;
        // the upper-right triangle of the cell gives the plane through its nodes.
        Grid g(5, 5, curved);
        g.at(3, 2) = kBlank;
        g.at(3, 1) = kBlank;
        const double s = 1.3, t = 0.4;
        const double expected = f(4, 3) + (1 - s) * (f(3, 3) - f(4, 3)) + (1 - t) * (f(4, 2) - f(4, 3));
        EXPECT_NEAR(g.at_point(1000.0 + 4.3 * 2.0, -50.0 + 2.4 * 5.0), expected, 1e-4);
    }
    {
        // South-western corner block, the point at (0.6, 0.7) from node (0, 0),
        // i.e. (u, v) = (-0.4, -0.3) from the block's centre node (1, 1). Its
        // quadrant cell, half, triangles and wide rectangles all lack a node;
        // the first whole cell of the last rule, the block's upper-right one
        // (nodes 1..2), is carried to the point.
        Grid g(5, 5, curved);
        for (const auto& [c, r] : {std::pair{1, 0}, std::pair{2, 0}, std::pair{0, 1}, std::pair{0, 2}}) g.at(c, r) = kBlank;
        const double s = -0.4, t = -0.3;
        const double carried = (1 - t) * ((1 - s) * f(1, 1) + s * f(2, 1)) + t * ((1 - s) * f(1, 2) + s * f(2, 2));
        EXPECT_NEAR(g.at_point(1000.0 + 0.6 * 2.0, -50.0 + 0.7 * 5.0), carried, 1e-4);
    }
}

TEST(GEOVAL, EdgeBlockOnTheMiddleRowWithCentreMissing) {
    // Node (0, 2) of the western edge: the block starts at column 0 and its centre
    // (column 1) is missing; on the row, the outer pair gives the linear value.
    Grid g(5, 5, plane);
    g.at(1, 2) = kBlank;
    g.at(0, 2) = 4.0f;
    g.at(2, 2) = 8.0f;
    EXPECT_NEAR(g.at_point(g.x(0.5), g.y(2)), 0.75 * 4.0 + 0.25 * 8.0, 1e-6);
}

TEST(GEOVAL, LogarithmicMode) {
    Grid g(5, 5, [](double, double) { return 100.0; });
    EXPECT_NEAR(g.at_point(g.x(1.3), g.y(2.7), true), 100.0f, 1e-3);
    // Values 10^(a + b x) are exact in the logarithmic mode.
    Grid e(6, 6, [](double x, double y) { return std::pow(10.0, 0.1 * (x - 1000.0) - 0.05 * (y + 50.0)); });
    const double px = e.x(2.35), py = e.y(3.8);
    const double expected = std::pow(10.0, 0.1 * (px - 1000.0) - 0.05 * (py + 50.0));
    EXPECT_NEAR(e.at_point(px, py, true), expected, 1e-5 * expected);
    // A node of 0 enters as 1e-8.
    Grid z(5, 5, [](double, double) { return 1.0; });
    z.at(2, 2) = 0.0f;
    const float near_zero = z.at_point(z.x(2.2), z.y(2.0), true);
    EXPECT_GT(near_zero, 0.0f);
    EXPECT_LT(near_zero, 1.0f);
}

TEST(GEOVAL, SmallGridsAreServedLinearly) {
    // Two columns: linear across; one row: every point takes the row's value along y.
    Grid two(2, 4, plane);
    for (double c : {-0.5, 0.2, 0.5, 0.9, 1.3, 1.5})
        for (double r : {0.0, 1.4, 3.2}) EXPECT_NEAR(two.at_point(two.x(c), two.y(r)), plane(two.x(c), two.y(r)), 1e-4);
    Grid row(4, 1, [](double x, double) { return 2.0 * (x - 1000.0); });
    EXPECT_NEAR(row.at_point(row.x(1.5), row.y(0.3)), 2.0 * 1.5 * 2.0, 1e-5);
    Grid one(1, 1, [](double, double) { return 6.5; });
    EXPECT_EQ(one.at_point(one.x(0.3), one.y(-0.4)), 6.5f);
}

TEST(GEOVAL, NoColumnsGiveStatusAndNothingWritten) {
    Grid g(3, 3, plane);
    g.h.iheader[gridfile::column_count - 1] = 0;
    std::vector<double> xs{g.x(1)}, ys{g.y(1)};
    std::vector<float> z{5.0f};
    const int32_t n = 1;
    int32_t status = 0;
    GEOVAL(g.v.data(), g.h.iheader, g.h.rheader, &n, xs.data(), ys.data(), z.data(), &status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(z[0], 5.0f);
}

TEST(GEOVAL, SinglePrecisionHeaderTwin) {
    const Grid g(6, 5, quadratic);
    float narrow[gridfile::kRHeaderSize];
    for (int k = 0; k < gridfile::kRHeaderSize; ++k) narrow[k] = static_cast<float>(g.h.rheader[k]);
    std::vector<double> xs{g.x(1.3), g.x(4.9)}, ys{g.y(0.2), g.y(3.7)};
    std::vector<float> z(2);
    const int32_t n = 2;
    int32_t status = 9;
    GEOVALS(g.v.data(), g.h.iheader, narrow, &n, xs.data(), ys.data(), z.data(), &status);
    EXPECT_EQ(status, 0);
    const auto wide = g.sample(xs, ys);
    EXPECT_EQ(z, wide);
}

TEST(GridCellValue, WeightedBlockSum) {
    std::vector<float> v(5 * 4);
    for (std::size_t k = 0; k < v.size(); ++k) v[k] = static_cast<float>(k * k % 13) + 0.5f;
    const double centre[3] = {0, 1, 0};
    // K = 3, NX = 5: the centre is V(K + NX) = V(8), element 7.
    EXPECT_EQ(interp::GRDVAL_CELL_VALUE(v.data(), 5, 3, centre, centre), v[7]);
    const double wx[3] = {0.25, -0.5, 1.25}, wy[3] = {2.0, 0.125, -1.0};
    double expected = 0.0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) expected += wy[r] * wx[c] * v[static_cast<std::size_t>(1 + c + r * 5)];
    EXPECT_FLOAT_EQ(interp::GRDVAL_CELL_VALUE(v.data(), 5, 3, wx, wy), static_cast<float>(expected));
    // Only three weights and three rows count: a fourth weight lying next to
    // them in memory, and the grid's fourth row, leave the sum alone.
    const double wx4[4] = {0.25, -0.5, 1.25, 8.0}, wy4[4] = {2.0, 0.125, -1.0, 8.0};
    EXPECT_FLOAT_EQ(interp::GRDVAL_CELL_VALUE(v.data(), 5, 3, wx4, wy4), static_cast<float>(expected));
}

} // namespace
