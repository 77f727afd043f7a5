// Values at points: quadratic reproduction by file and by array in both
// storage senses, the rule cascade where the block holds dummies, the
// logarithmic mode, the refusals, and GMT's grdtrack on smooth data.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "numlib/gridproc/GRDVALD.h"
#include "numlib/tests/GridProcTesting.h"
#include "quantrel.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

using gridproc_test::Headers;
using gridproc_test::kDummy;
using gridproc_test::Lattice;

// A full second-degree polynomial, cross term included, centred on (100, 50), the origin that the
// lattices sampling it use. At that node it gives 3.0. The sum is formed in double and rounded
// once to float, the precision the grid stores.
float quadratic(double x, double y) {
    const double u = x - 100.0, v = y - 50.0;
    return static_cast<float>(3.0 + 0.5 * u - 0.25 * v + 0.02 * u * u - 0.015 * u * v + 0.01 * v * v);
}

// Samples `points` through the export in the given mode.
std::vector<float> sample(int32_t mode, const std::string& path, Headers& h, const std::vector<float>& stored,
                          const std::vector<double>& x, const std::vector<double>& y, int32_t* status,
                          int32_t n_sign = 1) {
    // The prefill of 123 lets a caller tell an output the export left alone from one it set to the
    // dummy or to a value.
    std::vector<float> z(x.size(), 123.0f);
    // The sign of the count carries the interpolation mode: n_sign of -1 turns three points into n
    // = -3, which selects the logarithmic mode.
    const int32_t n = n_sign * static_cast<int32_t>(x.size());
    GRDVALD(&mode, path.data(), static_cast<int32_t>(path.size()), h.ih(), h.rh(), stored.data(), &n, x.data(),
            y.data(), z.data(), status);
    return z;
}

TEST(GRDVALD, ReproducesAQuadraticByFileAndByArrayInBothStorageSenses) {
    testsupport::TempDir dir;
    for (int32_t kx : {1, -2}) {
        // Columns, rows, origin, spacings and storage sense: nodes span x 100 to 116 and y 50 to
        // 68.
        Lattice l{9, 7, 100.0, 50.0, 2.0, 3.0, kx};
        const auto ground = gridproc_test::ground_values(l, quadratic);
        const std::string path = gridproc_test::write_grid(dir, "q.grd", l, ground);
        Headers h(path);
        ASSERT_EQ(h.status, 0);
        // Reseeding inside the loop gives both storage senses the same 200 points, so a mismatch
        // in one of them comes from the storage order and not from the sample.
        std::mt19937 rng(7);
        // The ranges reach half a spacing past the outer nodes, x 99 to 117 and y 48.5 to 69.5, so
        // the quadratic must also be reproduced when extrapolating.
        std::uniform_real_distribution<double> ux(99.0, 100.0 + 8 * 2.0 + 1.0), uy(48.5, 50.0 + 6 * 3.0 + 1.5);
        std::vector<double> x, y;
        for (int k = 0; k < 200; ++k) {
            x.push_back(ux(rng));
            y.push_back(uy(rng));
        }
        // Ground order runs by rows from the south-west node. Array mode reads the nodes in the
        // order kx describes, so they are rearranged first.
        const auto stored = gridproc_test::stored_order(l, ground);
        // Starting at 9 makes a call that never writes its status fail the checks below.
        int32_t s_file = 9, s_mem = 9;
        const auto by_file = sample(0, path, h, {}, x, y, &s_file);
        const auto by_array = sample(1, "", h, stored, x, y, &s_mem);
        EXPECT_EQ(s_file, 0);
        EXPECT_EQ(s_mem, 0);
        for (std::size_t k = 0; k < x.size(); ++k) {
            // The tolerance is relative for values above 1 in size and absolute below that: 2e-3
            // at a value of 10, 2e-4 at a value of 0.1.
            EXPECT_NEAR(by_file[k], quadratic(x[k], y[k]), 2e-4 * std::max(1.0f, std::fabs(by_file[k])))
                << "kx " << kx << " point " << x[k] << "," << y[k];
            // Both modes must give the identical float, without tolerance, so the arithmetic may
            // not depend on where the nodes came from.
            EXPECT_EQ(by_file[k], by_array[k]);
        }
    }
}

// One point of a 5 x 5 grid of value 10 + column + 10 row whose listed nodes are dummies.
struct CascadeCase {
    const char* what;
    std::vector<std::pair<int, int>> dummies; // 0-based (column, row)
    double u, v;                              // point offsets from node (2, 2)
    // The node (2, 2) holds 10 + 2 + 20 = 32, and the expected values are that plus u plus 10 v,
    // or the dummy where no rule applies.
    float expected;
};

TEST(GRDVALD, RuleCascadeWhenTheBlockHoldsDummies) {
    // With origin 0, spacing 1 and kx 1, coordinates equal node indices and ground order serves
    // directly as the stored array.
    const Lattice l{5, 5, 0.0, 0.0, 1.0, 1.0, 1};
    auto f = [](double x, double y) { return static_cast<float>(10.0 + x + 10.0 * y); };
    // The surface is a plane, so any linear or bilinear rule that applies gives the same number:
    // (0.25, 0.25) gives 32 + 0.25 + 2.5 = 34.75 and (0.2, 0.2) gives 34.2. This table therefore
    // settles whether a value exists; the test on the non-planar surface tells the rules apart.
    const std::vector<CascadeCase> cases = {
        {"on a valid node with every neighbour dummy",
         {{1, 1}, {2, 1}, {3, 1}, {1, 2}, {3, 2}, {1, 3}, {2, 3}, {3, 3}}, 0.0, 0.0, 32.0f},
        {"nearest node a dummy though the block is valid", {{2, 2}}, 0.3, 0.2, kDummy},
        {"centre row, west node dummy: linear between centre and east", {{1, 2}}, 0.4, 0.0, 32.4f},
        {"centre column, south node dummy: linear between centre and north", {{2, 1}}, 0.0, 0.3, 35.0f},
        {"quadrant cell when a far corner is dummy", {{1, 1}}, 0.25, 0.25, 34.75f},
        {"triangle when the quadrant's corner is dummy", {{3, 3}, {1, 3}, {1, 2}}, 0.2, 0.2, 34.2f},
        {"no rule: only the centre valid", {{1, 1}, {2, 1}, {3, 1}, {1, 2}, {3, 2}, {1, 3}, {2, 3}, {3, 3}},
         0.3, 0.3, kDummy},
    };
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        auto ground = gridproc_test::ground_values(l, f);
        // Rows count from the south, five nodes each, so column 3 of row 1 is element 8.
        for (auto [col, row] : c.dummies) ground[row * 5 + col] = kDummy;
        // The headers are all that array mode needs of the file.
        Headers h(gridproc_test::write_grid(dir, "g.grd", l, ground));
        int32_t status = 9;
        const auto z = sample(1, "", h, ground, {2.0 + c.u}, {2.0 + c.v}, &status);
        EXPECT_EQ(status, 0) << c.what;
        EXPECT_NEAR(z[0], c.expected, 1e-4) << c.what;
    }
}

// The fallback rules on a surface no plane or bilinear cell reproduces, so that
// each rule's value differs from the value its neighbour rule would give. The
// expected values are worked here from the rules: nodes Bk at column offset
// (k-1)%3-1 and row offset (k-1)/3-1 from the centre node (2, 2).
double nonplanar(double x, double y) { return 10.0 + x + 10.0 * y + 0.7 * x * x + 1.3 * x * y - 0.9 * y * y; }
// Block nodes are numbered 1 to 9 by rows from the south-west, so B5 is the centre, B6 its east
// and B8 its north neighbour. B5 is 36.4 and B9, at node (3, 3), is 52.9. The cast gives the
// rounding the stored float grid has.
double node_b(int k) { return static_cast<float>(nonplanar(2 + (k - 1) % 3 - 1, 2 + (k - 1) / 3 - 1)); }
// Bilinear value at (u, v) on the rectangle whose corners are the four nodes.
double cell_of(std::array<int, 4> ks, double u, double v) {
    // The start values lie outside the offsets -1 to 1, so the first node replaces all four
    // bounds.
    int xa = 9, xb = -9, ya = 9, yb = -9;
    for (int k : ks) {
        // The corners may come in any order, since only the extremes of their offsets are kept.
        // They must span two different columns and two different rows, or the divisions below have
        // a zero divisor.
        xa = std::min(xa, (k - 1) % 3 - 1), xb = std::max(xb, (k - 1) % 3 - 1);
        ya = std::min(ya, (k - 1) / 3 - 1), yb = std::max(yb, (k - 1) / 3 - 1);
    }
    // Inverse of the numbering: offsets (0, 0) give 5 and (1, 1) give 9.
    auto at = [&](int c, int r) { return node_b(3 * (r + 1) + c + 2); };
    // Fractions across the cell, not clamped, so a point outside it is extrapolated. Nodes {2, 3,
    // 5, 6} at (0.2, 0.2) give s = 0.2 and t = 1.2; the wide cell {4, 6, 7, 9} gives s = 1.2 / 2 =
    // 0.6.
    const double s = (u - xa) / (xb - xa), t = (v - ya) / (yb - ya);
    return (1 - t) * ((1 - s) * at(xa, ya) + s * at(xb, ya)) + t * ((1 - s) * at(xa, yb) + s * at(xb, yb));
}
// Value at (u, v) of the plane through three nodes.
double plane_of(std::array<int, 3> ks, double u, double v) {
    // Each row states a du + b dv + c = value for one node, with the value in the fourth column.
    // The three nodes must not lie on one line, or the system has no unique solution.
    double m[3][4];
    for (int i = 0; i < 3; ++i) {
        m[i][0] = (ks[i] - 1) % 3 - 1;
        m[i][1] = (ks[i] - 1) / 3 - 1;
        m[i][2] = 1.0;
        m[i][3] = node_b(ks[i]);
    }
    for (int i = 0; i < 3; ++i) { // Gauss-Jordan with pivoting
        // The row exchange is needed because the centre node gives the row 0, 0, 1: with nodes {5,
        // 6, 8} the first diagonal element is zero until the row of node 6 is swapped in.
        int p = i;
        for (int j = i + 1; j < 3; ++j)
            if (std::fabs(m[j][i]) > std::fabs(m[p][i])) p = j;
        std::swap(m[i], m[p]);
        for (int j = 0; j < 3; ++j)
            if (j != i) {
                // Clearing the column both above and below the pivot leaves a diagonal matrix, so
                // no back substitution is needed. Rows are not scaled, which is why the result
                // divides by each diagonal element.
                const double f = m[j][i] / m[i][i];
                for (int c = 0; c < 4; ++c) m[j][c] -= f * m[i][c];
            }
    }
    return m[0][3] / m[0][0] * u + m[1][3] / m[1][1] * v + m[2][3] / m[2][2];
}

TEST(GRDVALD, EachFallbackRuleGivesItsOwnValueOnANonPlanarSurface) {
    struct Case {
        const char* what;
        // Each case lists at least one dummy, because a fully valid block would be answered by the
        // full quadratic and never reach the fallback rules.
        std::vector<int> dummies; // block nodes Bk
        double u, v;
        double expected;   // the rule's value
        double neighbour;  // what the rule next to it in the order would give
    };
    // The offset shared by the cell cases of rule 4; changing its signs moves the point into the
    // other quadrants.
    const double u = 0.3, v = 0.25;
    // The number before each colon is the rule's place in the order, and the dummies knock out the
    // rules ahead of it. With B9 missing, the north-east cell fails and the triangle B5, B6, B8
    // answers. In the three-node row case, the weights at u = 0.4 are -0.12, 0.84 and 0.28, which
    // sum to 1; its v of 0.005 counts as lying on the row.
    const std::vector<Case> cases = {
        {"1: next to the centre", {1}, 0.005, 0.004, node_b(5), cell_of({5, 6, 8, 9}, 0.005, 0.004)},
        {"2: centre row, three nodes", {1}, 0.4, 0.005,
         0.4 * -0.6 / 2 * node_b(4) + 0.84 * node_b(5) + 0.4 * 1.4 / 2 * node_b(6), node_b(5) + 0.4 * (node_b(6) - node_b(5))},
        {"2: centre row east of the centre", {4}, 0.4, 0.0, node_b(5) + 0.4 * (node_b(6) - node_b(5)),
         node_b(5) + 0.4 * (node_b(5) - node_b(4))},
        {"2: centre row west of the centre", {6}, -0.4, 0.0, node_b(5) - 0.4 * (node_b(5) - node_b(4)),
         node_b(5) - 0.4 * (node_b(6) - node_b(5))},
        {"3: centre column north of the centre", {2}, 0.0, 0.3, node_b(5) + 0.3 * (node_b(8) - node_b(5)),
         node_b(5) + 0.3 * (node_b(5) - node_b(2))},
        {"4: quadrant cell north-east", {1}, u, v, cell_of({5, 6, 8, 9}, u, v), plane_of({5, 6, 8}, u, v)},
        {"4: quadrant cell south-east", {9}, u, -v, cell_of({2, 3, 5, 6}, u, -v), cell_of({5, 6, 8, 9}, u, -v)},
        {"4: quadrant cell north-west", {3}, -u, v, cell_of({4, 5, 7, 8}, -u, v), cell_of({5, 6, 8, 9}, -u, v)},
        {"4: quadrant cell south-west", {9}, -u, -v, cell_of({1, 2, 4, 5}, -u, -v), cell_of({4, 5, 7, 8}, -u, -v)},
        {"4: tall cell east", {6}, u, v, cell_of({2, 3, 8, 9}, u, v), cell_of({1, 3, 7, 9}, u, v)},
        {"5: triangle north-east", {9}, 0.2, 0.2, plane_of({5, 6, 8}, 0.2, 0.2), cell_of({2, 3, 5, 6}, 0.2, 0.2)},
        {"5: triangle south-east", {3}, 0.2, -0.3, plane_of({2, 5, 6}, 0.2, -0.3), cell_of({5, 6, 8, 9}, 0.2, -0.3)},
        {"6: wide cell north", {8, 3}, 0.2, 0.2, cell_of({4, 6, 7, 9}, 0.2, 0.2), cell_of({1, 2, 4, 5}, 0.2, 0.2)},
        {"7: any quadrant cell, extrapolated", {8, 9}, 0.2, 0.2, cell_of({2, 3, 5, 6}, 0.2, 0.2),
         cell_of({4, 5, 7, 8}, 0.2, 0.2)},
        {"5: triangle north-east, north of the diagonal", {6, 3}, 0.2, 0.3, plane_of({5, 8, 9}, 0.2, 0.3),
         cell_of({4, 5, 7, 8}, 0.2, 0.3)},
        {"7: the tall east cell, reached from the west", {4, 6, 7}, -0.2, 0.3, cell_of({2, 3, 8, 9}, -0.2, 0.3),
         kDummy},
        {"7: on the centre column north of the centre, the north-east rules and not the south-east triangle",
         {8, 7}, 0.0, 0.3, cell_of({2, 3, 5, 6}, 0.0, 0.3), plane_of({3, 5, 6}, 0.0, 0.3)},
        // Every quadrant's triangles: the first, the second across s = u + v,
        // then the diagonal ones.
        {"5: triangle north-east, east of the diagonal", {8}, 0.3, 0.2, plane_of({5, 6, 9}, 0.3, 0.2),
         cell_of({5, 6, 8, 9}, 0.3, 0.2)},
        {"5: triangle north-west, s <= 0", {8}, -0.3, 0.2, plane_of({4, 5, 7}, -0.3, 0.2),
         cell_of({4, 5, 7, 8}, -0.3, 0.2)},
        {"5: triangle north-west, s > 0", {4, 1}, -0.2, 0.3, plane_of({5, 7, 8}, -0.2, 0.3),
         cell_of({4, 5, 7, 8}, -0.2, 0.3)},
        {"5: triangle north-west, diagonal", {7}, -0.2, 0.3, plane_of({4, 5, 8}, -0.2, 0.3),
         cell_of({4, 5, 7, 8}, -0.2, 0.3)},
        {"5: triangle south-west, s > -1", {1}, -0.3, -0.2, plane_of({2, 4, 5}, -0.3, -0.2),
         cell_of({1, 2, 4, 5}, -0.3, -0.2)},
        {"5: triangle south-west, north of the diagonal", {2}, -0.3, -0.2, plane_of({1, 4, 5}, -0.3, -0.2),
         cell_of({1, 2, 4, 5}, -0.3, -0.2)},
        {"5: triangle south-west, south of the diagonal", {4, 7}, -0.2, -0.3, plane_of({1, 2, 5}, -0.2, -0.3),
         cell_of({1, 2, 4, 5}, -0.2, -0.3)},
        {"5: triangle south-east, s <= 0", {6, 9}, 0.2, -0.3, plane_of({2, 3, 5}, 0.2, -0.3),
         cell_of({2, 3, 5, 6}, 0.2, -0.3)},
        {"5: triangle south-east, s > 0", {2}, 0.3, -0.2, plane_of({3, 5, 6}, 0.3, -0.2),
         cell_of({2, 3, 5, 6}, 0.3, -0.2)},
    };
    const Lattice l{5, 5, 0.0, 0.0, 1.0, 1.0, 1};
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The table discriminates: the rule and its neighbour differ.
        EXPECT_GT(std::fabs(c.expected - c.neighbour), 1e-3);
        auto ground = gridproc_test::ground_values(l, [](double x, double y) { return float(nonplanar(x, y)); });
        // Turns a block number into an element of the 5 x 5 grid around node (2, 2): B6 gives row
        // 2, column 3, element 13.
        for (int k : c.dummies) ground[(2 + (k - 1) / 3 - 1) * 5 + 2 + (k - 1) % 3 - 1] = kDummy;
        Headers h(gridproc_test::write_grid(dir, "n.grd", l, ground));
        int32_t status = 9;
        const auto z = sample(1, "", h, ground, {2.0 + c.u}, {2.0 + c.v}, &status);
        EXPECT_EQ(status, 0);
        // The tolerance is a fifth of the least gap demanded above, so a result from the
        // neighbouring rule cannot pass.
        EXPECT_NEAR(z[0], c.expected, 2e-4);
    }
}

TEST(GRDVALD, EdgesHalfASpacingOutAndBeyond) {
    testsupport::TempDir dir;
    const Lattice l{6, 5, 100.0, 50.0, 2.0, 3.0, 1};
    const auto ground = gridproc_test::ground_values(l, quadratic);
    const std::string path = gridproc_test::write_grid(dir, "e.grd", l, ground);
    Headers h(path);
    int32_t status = 9;
    // Nodes span x 100 to 110 and y 50 to 62, so the limits half a spacing out are 99 and 111,
    // 48.5 and 63.5. Points exactly on a limit still get a value, while 98.9 and 63.6, each 0.1
    // beyond, get the dummy.
    const std::vector<double> x = {99.0, 100.0 + 10.0 + 1.0, 98.9, 105.0, 105.0};
    const std::vector<double> y = {56.0, 56.0, 56.0, 48.5, 62.0 + 1.6};
    const auto z = sample(0, path, h, {}, x, y, &status);
    // Points outside the grid are marked in the values and do not turn the status into a failure.
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(z[0], quadratic(99.0, 56.0), 1e-3);
    EXPECT_NEAR(z[1], quadratic(111.0, 56.0), 1e-3);
    EXPECT_EQ(z[2], kDummy);
    EXPECT_NEAR(z[3], quadratic(105.0, 48.5), 1e-3);
    EXPECT_EQ(z[4], kDummy);
}

TEST(GRDVALD, LogarithmicModeReturnsNodeValuesAndRefusesNonPositiveNodes) {
    const Lattice l{4, 4, 0.0, 0.0, 1.0, 1.0, 1};
    auto ground = gridproc_test::ground_values(l, [](double x, double y) { return float(1.0 + x * 7 + y * 3); });
    // Zero has no logarithm, so the node counts as having no value in this mode, though it is not
    // a dummy in the grid.
    ground[5] = 0.0f; // node (1, 1)
    testsupport::TempDir dir;
    Headers h(gridproc_test::write_grid(dir, "log.grd", l, ground));
    int32_t status = 9;
    const auto z = sample(1, "", h, ground, {2.0, 3.0, 1.0}, {2.0, 0.0, 1.0}, &status, -1);
    EXPECT_EQ(status, 0);
    // The result is converted back from the logarithm: node (2, 2) returns about 1 + 14 + 6 = 21.
    // The small tolerance allows for that round trip.
    EXPECT_NEAR(z[0], ground[10], 1e-5 * ground[10]);
    EXPECT_NEAR(z[1], ground[3], 1e-5 * ground[3]);
    EXPECT_EQ(z[2], kDummy);
    // Between nodes the value interpolates log10: a geometric-like mean stays between the nodes.
    const auto mid = sample(1, "", h, ground, {2.5}, {2.0}, &status, -1);
    // The bounds are the nodes west and east of the point, 21 and 28.
    EXPECT_GT(mid[0], ground[10]);
    EXPECT_LT(mid[0], ground[11]);
}

TEST(GRDVALD, RefusalsAndEmptyCalls) {
    testsupport::TempDir dir;
    const Lattice l{4, 4};
    const auto ground = gridproc_test::ground_values(l, [](double x, double y) { return float(x + y); });
    const std::string path = gridproc_test::write_grid(dir, "r.grd", l, ground);
    Headers h(path);
    int32_t status = 9;
    // A blank name in file mode: -1, values untouched.
    auto z = sample(0, "   ", h, {}, {1.0}, {1.0}, &status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(z[0], 123.0f);
    // The explicit length keeps the zero byte and the letters after it; built from the literal
    // alone, the string would be empty. A name that begins with a zero byte is refused like a
    // blank one.
    z = sample(0, std::string("\0abc", 4), h, {}, {1.0}, {1.0}, &status);
    EXPECT_EQ(status, -1);
    // GRDVAL tests the name in array mode too.
    {
        // GRDVAL takes the real header in single precision, so its 22 values are narrowed first.
        float rs[22];
        for (int k = 0; k < 22; ++k) rs[k] = static_cast<float>(h.rh()[k]);
        const float xf = 1.0f, yf = 1.0f;
        float zf = 123.0f;
        // Array mode needs no file, yet the blank name is still refused here, whereas the
        // array-mode calls of GRDVALD in these tests pass an empty name and succeed.
        int32_t mode = 1, n = 1;
        status = 9;
        GRDVAL(&mode, "   ", 3, h.ih(), rs, ground.data(), &n, &xf, &yf, &zf, &status);
        EXPECT_EQ(status, -1);
        EXPECT_EQ(zf, 123.0f);
    }
    // Raster formats: -1, values -1e32.
    for (int32_t code : {4, 5, 6}) {
        // A fresh header set for each code keeps the altered format out of h, which the later
        // calls still use.
        Headers raster(path);
        raster.ih()[0] = code;
        z = sample(1, "", raster, ground, {1.0}, {1.0}, &status);
        EXPECT_EQ(status, -1);
        EXPECT_EQ(z[0], kDummy);
    }
    // A file that cannot be opened: a failure status of its own, values -1e32.
    z = sample(0, dir.file("missing.grd"), h, {}, {1.0}, {1.0}, &status);
    EXPECT_EQ(status, gridproc::kValuesFileUnreadable);
    EXPECT_EQ(z[0], kDummy);
    // No points: status 0.
    std::vector<float> none;
    int32_t mode = 0, n = 0;
    // Reset so that the zero below must come from this call.
    status = 9;
    // With a count of zero, the null grid and coordinate pointers must be accepted.
    GRDVALD(&mode, path.data(), int32_t(path.size()), h.ih(), h.rh(), nullptr, &n, nullptr, nullptr, none.data(),
            &status);
    EXPECT_EQ(status, 0);
}

TEST(GRDVALD, ShortFileKeepsPointsWithoutValue) {
    testsupport::TempDir dir;
    const Lattice l{5, 5};
    const auto ground = gridproc_test::ground_values(l, [](double x, double y) { return float(x + 2 * y); });
    const std::string path = gridproc_test::write_grid(dir, "s.grd", l, ground);
    Headers h(path);
    // Cut the file inside row 3 (ground rows 4 and 5 gone).
    std::filesystem::resize_file(path, 512 + 4 * 17);
    int32_t status = 9;
    // The 17 values left fill rows 0 to 2 and two nodes of row 3. The first point, in row 1, has
    // its whole block in rows 0 to 2; the second, nearest row 4, has lost its nodes.
    const auto z = sample(0, path, h, {}, {1.2, 1.2}, {1.0, 3.8}, &status);
    // A file that ends early is not an error for the call as a whole.
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(z[0], 1.2f + 2.0f, 1e-5);
    EXPECT_EQ(z[1], kDummy);
}

TEST(GRDVALD, SinglePrecisionMembersAgreeWithTheDoubleOne) {
    testsupport::TempDir dir;
    const Lattice l{9, 7, 100.0, 50.0, 2.0, 3.0, -2};
    const auto ground = gridproc_test::ground_values(l, quadratic);
    const std::string path = gridproc_test::write_grid(dir, "q.grd", l, ground);
    Headers h(path);
    float rs[22];
    for (int k = 0; k < 22; ++k) rs[k] = static_cast<float>(h.rh()[k]);
    const std::vector<double> x = {101.3, 107.9, 112.2};
    const std::vector<double> y = {51.0, 60.7, 66.1};
    // Building from the double iterators narrows each coordinate, so 101.3 becomes the nearest
    // float, a slightly different point.
    const std::vector<float> xf(x.begin(), x.end()), yf(y.begin(), y.end());
    std::vector<float> zd(3), zs(3), zf(3);
    int32_t mode = 0, n = 3, sd = 9, ss = 9, sf = 9;
    // The three members differ in precision: this one takes header and points in double, GRDVALDS
    // a single header with double points, and GRDVAL takes both in single.
    GRDVALD(&mode, path.data(), int32_t(path.size()), h.ih(), h.rh(), nullptr, &n, x.data(), y.data(), zd.data(), &sd);
    GRDVALDS(&mode, path.data(), int32_t(path.size()), h.ih(), rs, nullptr, &n, x.data(), y.data(), zs.data(), &ss);
    GRDVAL(&mode, path.data(), int32_t(path.size()), h.ih(), rs, nullptr, &n, xf.data(), yf.data(), zf.data(), &sf);
    EXPECT_EQ(sd + ss + sf, 0);
    for (int k = 0; k < 3; ++k) {
        // Exact equality can be asked because the origin 100, 50 and the spacings 2, 3 survive
        // narrowing unchanged and the points are the same doubles.
        EXPECT_EQ(zd[k], zs[k]);
        // Here the points themselves were rounded, so the values agree only to a relative
        // tolerance.
        EXPECT_NEAR(zf[k], zd[k], 1e-3 * std::fabs(zd[k]));
    }
}

TEST(GRDVALD, TwoByteMemberClampsAndMarksPointsWithoutValue) {
    const Lattice l{4, 4};
    // Four rows of four from the south. In 2-byte grids -32767 marks the dummy, here at node (0,
    // 0), and the second row sits near the top of the type so that interpolation can overshoot it.
    std::vector<int16_t> grid = {-32767, 100, 200, 300, 30000, 32000, 32767, 32767,
                                 5, 6, 7, 8, 9, 10, 11, 12};
    testsupport::TempDir dir;
    // The file supplies headers alone; its nodes of 1.0 play no part, since mode 1 reads the
    // 2-byte array.
    Headers h(gridproc_test::write_grid(dir, "h.grd", l, std::vector<float>(16, 1.0f)));
    // The float array pointer stays null and the 2-byte one is set, which tells the reader which
    // kind of nodes it has.
    gridproc::PointGrid g{1, "", h.ih(), h.rh(), nullptr, grid.data()};
    std::vector<double> x = {0.0, 2.6, 1.0, 9.0}, y = {0.0, 1.0, 0.3, 9.0};
    std::vector<int16_t> z(4, 0);
    EXPECT_EQ(gridproc::grdval_v2(g, 4, x.data(), y.data(), z.data()), 0);
    EXPECT_EQ(z[0], -32767); // a dummy node
    // The block stays inside the grid, centred on column 2 although column 3 is nearer, so u =
    // 0.6: -0.12 * 32000 + 0.64 * 32767 + 0.48 * 32767 = 32859.04.
    EXPECT_EQ(z[1], 32767);  // 32859.04 from the full block, held at the top
    // The centre is (1, 1) with v = -0.7, giving 0.595 * 100 + 0.51 * 32000 - 0.105 * 6 =
    // 16378.87, whose fraction is dropped.
    EXPECT_EQ(z[2], 16378);  // the centre column's three nodes past the dummy corner: 16378.87
    EXPECT_EQ(z[3], -32767); // outside
    // The type's lowest value, -32768, must not appear in the output.
    for (int16_t v : z) EXPECT_GE(v, -32767);
}

// GRDVAL_V2 by array and from a 2-byte working grid: exact values, truncation
// toward zero of negative results, and the logarithmic mode.
TEST(GRDVALD, TwoByteMemberTruncatesTowardZeroByArrayAndByFileAndTakesLogarithms) {
    std::vector<int16_t> planar, powers;
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) {
            // A plane, so interpolation between nodes is exact: (1.5, 1) gives -1000 + 10.5 + 300
            // = -689.5. Rounding down would give -690 instead of -689.
            planar.push_back(static_cast<int16_t>(-1000 + 7 * c + 300 * r));
            // Powers of ten by column, the same in each row, so the logarithm equals the column
            // number and x = 2.5 must give 10^2.5 = 316.2, stored as 316.
            powers.push_back(static_cast<int16_t>(c == 0 ? 1 : c == 1 ? 10 : c == 2 ? 100 : c == 3 ? 1000 : 10000));
        }
    testsupport::TempDir dir;
    geosoft_test::RawHeader raw;
    raw.es = 2;
    raw.ne = 5;
    raw.nv = 5;
    struct Case {
        const char* what;
        // Points at one of the two grids above, which must outlive the cases.
        const std::vector<int16_t>* grid;
        int32_t n_sign;
        std::vector<double> x, y;
        std::vector<int16_t> expected;
    };
    const std::vector<Case> cases = {
        {"planar: a node, -689.5 and -232.5 truncated toward zero", &planar, 1, {1.0, 1.5, 2.5}, {1.0, 1.0, 2.5},
         {-693, -689, -232}},
        {"logarithmic: 10^2.5, 10^3.25 and a node", &powers, -1, {2.5, 3.25, 4.0}, {2.0, 1.0, 2.0},
         {316, 1778, 10000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = geosoft_test::write_grid(dir, "s2.grd", raw, geosoft_test::short_bytes(*c.grid));
        Headers h(path);
        ASSERT_EQ(h.status, 0);
        // Confirms the header describes 2-byte elements before the file pass relies on it.
        ASSERT_EQ(h.ih()[4], 2);
        const int32_t n = c.n_sign * static_cast<int32_t>(c.x.size());
        for (int32_t mode : {1, 0}) {
            // The array is handed over in both modes, and the name in file mode alone.
            gridproc::PointGrid g{mode, mode == 0 ? path : "", h.ih(), h.rh(), nullptr, c.grid->data()};
            std::vector<int16_t> z(c.x.size(), 0);
            EXPECT_EQ(gridproc::grdval_v2(g, n, c.x.data(), c.y.data(), z.data()), 0);
            EXPECT_EQ(z, c.expected) << "mode " << mode;
        }
    }
}

// GMT's grdtrack (bicubic) on a smooth surface sampled finely: the two
// interpolations agree to a small part of the surface's range.
TEST(GRDVALD, AgreesWithGmtGrdtrackOnSmoothData) {
    // A missing program fails the test instead of skipping it.
    ASSERT_TRUE(oracle::program_exists("/usr/bin/gmt"));
    testsupport::TempDir dir;
    const Lattice l{61, 41, 1000.0, 2000.0, 10.0, 10.0, -2};
    // One period is about 565 in x and 440 in y, more than 40 nodes each at a spacing of 10, so
    // different interpolation schemes should nearly coincide.
    auto f = [](double x, double y) {
        return static_cast<float>(100.0 * std::sin((x - 1000.0) / 90.0) * std::cos((y - 2000.0) / 70.0));
    };
    const auto ground = gridproc_test::ground_values(l, f);
    const std::string path = gridproc_test::write_grid(dir, "s.grd", l, ground);
    std::ostringstream xyz;
    // The default of six significant digits would round the coordinates and node values handed to
    // GMT.
    xyz.precision(10);
    for (int r = 0; r < l.ny; ++r)
        for (int c = 0; c < l.nx; ++c) xyz << l.x0 + c * l.dx << ' ' << l.y0 + r * l.dy << ' ' << ground[r * l.nx + c] << '\n';
    dir.write("s.xyz", xyz.str());
    std::mt19937 rng(3);
    // Points stay two spacings inside the edges, so the 4 x 4 nodes a bicubic needs all exist.
    std::uniform_real_distribution<double> ux(1020.0, 1580.0), uy(2020.0, 2380.0);
    std::vector<double> x, y;
    std::ostringstream pts;
    pts.precision(12);
    for (int k = 0; k < 100; ++k) {
        x.push_back(ux(rng));
        y.push_back(uy(rng));
        pts << x.back() << ' ' << y.back() << '\n';
    }
    dir.write("p.txt", pts.str());
    const std::string d = dir.path().string();
    // The region and increment must match the lattice: 1000 + 60 * 10 = 1600 and 2000 + 40 * 10 =
    // 2400.
    ASSERT_TRUE(oracle::run("cd '" + d + "' && gmt xyz2grd s.xyz -R1000/1600/2000/2400 -I10 -Gs.nc 2>/dev/null"));
    const auto out = oracle::run("cd '" + d + "' && gmt grdtrack p.txt -Gs.nc 2>/dev/null");
    ASSERT_TRUE(out);
    const auto lines = oracle::lines_of(*out);
    // Lines and points are paired by position below, so a dropped point must stop the test here.
    ASSERT_EQ(lines.size(), x.size());
    Headers h(path);
    int32_t status = 9;
    const auto z = sample(0, path, h, {}, x, y, &status);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        std::istringstream in(lines[k]);
        // grdtrack repeats the input coordinates and appends the sampled value, so the third
        // column is the one compared.
        double px, py, pz;
        in >> px >> py >> pz;
        EXPECT_NEAR(z[k], pz, 0.5) << lines[k]; // 0.25 % of the range
    }
}

} // namespace
