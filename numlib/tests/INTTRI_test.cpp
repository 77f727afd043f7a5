// Interpolation on the adjacency-list triangulations: COORDS / COORDS8 against
// barycentric coordinates solved here in long double, INTRC0 / INTRC08 /
// INTTRI / INTTRI8 on the edge cases (nodes, arcs, outside the hull, bad
// starts, degenerate and corrupt lists), reproduction of a plane, and SciPy's
// LinearNDInterpolator on the same nodes.
#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "numlib/include/quantrel.h"
#include "numlib/tests/LinearInterpolationOracle.h"
#include "testsupport/OracleCommand.h"
#include "numlib/tests/TriangulationTesting.h"

namespace {

using namespace triangulation_testing;

// Node numbers start at 1 in the triangulation routines, so node k has its coordinates and value
// at index k - 1.
template <typename T>
struct Mesh {
    std::vector<T> x, y, z;
    Lists t;
    // Both t and n take their size from the member x, because the parameter xs has been moved from
    // by then. Members are initialised in the order of declaration, so x must stay declared before
    // them.
    int32_t n;

    Mesh(std::vector<T> xs, std::vector<T> ys, std::vector<T> zs)
        : x(std::move(xs)), y(std::move(ys)), z(std::move(zs)), t(static_cast<int32_t>(x.size())),
          n(static_cast<int32_t>(x.size())) {}
};

// The double-precision triangulation of the points, values Z.
Mesh<double> triangulated(std::vector<double> x, std::vector<double> y, std::vector<double> z) {
    Mesh<double> m(std::move(x), std::move(y), std::move(z));
    // 99 is a status no test expects, so a routine that forgets to set IER cannot pass for
    // success. The check does not stop the test: after a failure the mesh is still returned.
    int32_t ier = 99;
    TRMESH8(&m.n, m.x.data(), m.y.data(), m.z.data(), m.t.list.data(), m.t.lptr.data(), m.t.lend.data(), &m.t.lnew,
            &ier);
    EXPECT_EQ(ier, 0);
    return m;
}

// The single-precision one, from TRMESH (which may reorder the nodes).
Mesh<float> triangulated(std::vector<float> x, std::vector<float> y, std::vector<float> z) {
    // Because of the possible reordering, a caller that needs the coordinates of a node must take
    // them from the returned mesh, not from the vectors it passed in.
    Mesh<float> m(std::move(x), std::move(y), std::move(z));
    int32_t ier = 99;
    TRMESH(&m.n, m.x.data(), m.y.data(), m.z.data(), m.t.list.data(), m.t.lptr.data(), m.t.lend.data(), &m.t.lnew,
           &ier);
    EXPECT_EQ(ier, 0);
    return m;
}

// The outputs of one interpolation call. They start at values no correct call returns, so a test
// can tell an argument left alone (-7) from one set to 0.
template <typename T>
struct Value {
    T pz;
    int32_t ier;
    int32_t ist;
    int32_t i1 = -7, i2 = -7, i3 = -7;
};

// Calls the routine of the mesh's precision. N is the mesh's own node count unless a test passes
// another, such as 2 to present too few nodes. IST goes in through the result, so the caller's
// start node is unchanged and v.ist can be handed to the next call.
template <typename T>
Value<T> inttri(const Mesh<T>& m, T px, T py, int32_t ist, int32_t n = 0) {
    Value<T> v{T(-99), 99, ist};
    if (n == 0) n = m.n;
    if constexpr (std::is_same_v<T, double>)
        INTTRI8(&n, &px, &py, m.x.data(), m.y.data(), m.z.data(), m.t.list.data(), m.t.lptr.data(), m.t.lend.data(),
                &v.ist, &v.i1, &v.i2, &v.i3, &v.pz, &v.ier);
    else
        INTTRI(&n, &px, &py, m.x.data(), m.y.data(), m.z.data(), m.t.list.data(), m.t.lptr.data(), m.t.lend.data(),
               &v.ist, &v.i1, &v.i2, &v.i3, &v.pz, &v.ier);
    return v;
}

// The same for the routines that do not report the triangle: i1, i2 and i3 therefore stay at -7
// here.
template <typename T>
Value<T> intrc0(const Mesh<T>& m, T px, T py, int32_t ist) {
    Value<T> v{T(-99), 99, ist};
    int32_t n = m.n;
    if constexpr (std::is_same_v<T, double>)
        INTRC08(&n, &px, &py, m.x.data(), m.y.data(), m.z.data(), m.t.list.data(), m.t.lptr.data(), m.t.lend.data(),
                &v.ist, &v.pz, &v.ier);
    else
        INTRC0(&n, &px, &py, m.x.data(), m.y.data(), m.z.data(), m.t.list.data(), m.t.lptr.data(), m.t.lend.data(),
               &v.ist, &v.pz, &v.ier);
    return v;
}

class InterpolationTest : public ::testing::Test {
protected:
    // Runs before each test body, hence before its first triangulation, so that tests do not
    // depend on the order they run in.
    void SetUp() override { RESET_TRIANGULATION_STATE(); }
};

// ---- COORDS ----

TEST_F(InterpolationTest, CoordsAtAVertexAndForCollinearVertices) {
    double b[3] = {-7, -7, -7};
    int32_t ier = 99;
    // P equals vertex 2, (3, 1), so the weights must be exactly 0, 1, 0. The arguments after P are
    // the three x values and then the three y values, not pairs.
    const double xp = 3, yp = 1, x1 = 0, x2 = 3, x3 = 1, y1 = 0, y2 = 1, y3 = 4;
    COORDS8(&xp, &yp, &x1, &x2, &x3, &y1, &y2, &y3, b, &ier);
    EXPECT_EQ(ier, 0);
    EXPECT_EQ(b[0], 0.0);
    EXPECT_EQ(b[1], 1.0);
    EXPECT_EQ(b[2], 0.0);

    float bf[3] = {-7, -7, -7};
    // The vertices (0, 0), (1, 1) and (2, 2) enclose no area. P lies on their line, yet the status
    // is 1 and the weights keep their old values.
    const float fx = 0.5f, fy = 0.5f, fx1 = 0, fx2 = 1, fx3 = 2, fy1 = 0, fy2 = 1, fy3 = 2;
    COORDS(&fx, &fy, &fx1, &fx2, &fx3, &fy1, &fy2, &fy3, bf, &ier);
    EXPECT_EQ(ier, 1);
    EXPECT_EQ(bf[0], -7.0f);
    EXPECT_EQ(bf[1], -7.0f);
    EXPECT_EQ(bf[2], -7.0f);
}

TEST_F(InterpolationTest, CoordsAgreeWithBarycentricCoordinatesSolvedInLongDouble) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(-1000, 1000);
    for (int k = 0; k < 500; ++k) {
        const double x1 = u(rng), y1 = u(rng), x2 = u(rng), y2 = u(rng), x3 = u(rng), y3 = u(rng);
        // P is drawn from the whole square, not from the triangle, so negative weights and weights
        // above 1 are compared too.
        const double xp = u(rng), yp = u(rng);
        // P - P3 = l1 (P1 - P3) + l2 (P2 - P3), by Cramer's rule.
        const long double a = static_cast<long double>(x1) - x3, bb = static_cast<long double>(x2) - x3;
        const long double c = static_cast<long double>(y1) - y3, d = static_cast<long double>(y2) - y3;
        const long double ex = static_cast<long double>(xp) - x3, ey = static_cast<long double>(yp) - y3;
        // Twice the signed area of the triangle. It divides both weights, so rounding errors grow
        // as the triangle gets thinner.
        const long double det = a * d - bb * c;
        const long double l1 = (ex * d - bb * ey) / det, l2 = (a * ey - ex * c) / det;
        const long double expected[3] = {l1, l2, 1 - l1 - l2};
        double b[3];
        int32_t ier = 99;
        COORDS8(&xp, &yp, &x1, &x2, &x3, &y1, &y2, &y3, b, &ier);
        ASSERT_EQ(ier, 0);
        // The tolerance grows with the weights, which are large when P lies far outside a small
        // triangle. Where the determinant is 1000 or less, only a rough agreement of 1e-3 is
        // asked.
        const long double scale = std::fabs(det) > 1e3L ? 1e-9L * (1 + std::fabs(l1) + std::fabs(l2)) : 1e-3L;
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(b[i], static_cast<double>(expected[i]), static_cast<double>(scale));

        const float f[8] = {static_cast<float>(xp), static_cast<float>(yp), static_cast<float>(x1),
                            static_cast<float>(x2), static_cast<float>(x3), static_cast<float>(y1),
                            static_cast<float>(y2), static_cast<float>(y3)};
        float bf[3];
        COORDS(&f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &f[7], bf, &ier);
        ASSERT_EQ(ier, 0);
        // The expected weights belong to the unrounded coordinates. In a thin triangle the
        // rounding to float alone can move the weights beyond the tolerance, so there just the
        // status is checked.
        if (std::fabs(det) < 1e4L) continue;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(bf[i], static_cast<double>(expected[i]), 1e-3 * (1 + std::fabs(static_cast<double>(l1))));
    }
}

// ---- INTRC0 / INTTRI ----

// The unit square 0..10 with a centre node; values Z = node number * 10.
Mesh<double> square() {
    return triangulated(std::vector<double>{0, 10, 10, 0, 5}, std::vector<double>{0, 0, 10, 10, 5},
                        std::vector<double>{10, 20, 30, 40, 50});
}

TEST_F(InterpolationTest, NodesArcsAndPointsOutsideTheHull) {
    const Mesh<double> m = square();
    struct Case {
        const char* what;
        double px, py;
        int32_t ier;
        double pz;
    };
    // Inside, the value is linear along an arc: (2.5, 2.5) is halfway from node 1 to node 5, (10 +
    // 50) / 2 = 30, and (7.5, 0) gives 10 + 0.75 * 10 = 17.5. Outside, it is the value at the
    // nearest hull point: (14, 2.5) goes to (10, 2.5), a quarter of the way from 20 to 30, hence
    // 22.5, and (-1, 12) goes to corner 4.
    const Case cases[] = {
        {"at node 3", 10, 10, 0, 30},
        {"at the centre node", 5, 5, 0, 50},
        {"on the arc 1-5", 2.5, 2.5, 0, 30},
        {"on the hull arc 1-2", 7.5, 0, 0, 17.5},
        {"below the middle of the bottom edge", 5, -3, 1, 15},
        {"beside the right edge", 14, 2.5, 1, 22.5},
        {"beyond corner 4", -1, 12, 1, 40},
        {"far beyond corner 2", 1000, -1000, 1, 20},
    };
    for (const Case& c : cases) {
        // The search may begin at any node; the start can change the path but not the value.
        for (const int32_t start : {1, 2, 3, 4, 5}) {
            const Value<double> v = intrc0(m, c.px, c.py, start);
            EXPECT_EQ(v.ier, c.ier) << c.what << " from " << start;
            EXPECT_NEAR(v.pz, c.pz, 1e-12) << c.what << " from " << start;
            const Value<double> w = inttri(m, c.px, c.py, start);
            EXPECT_EQ(w.ier, c.ier) << c.what;
            // Compared exactly, since both routines must reach the same value from the same start,
            // not merely a close one.
            EXPECT_EQ(w.pz, v.pz) << c.what;
            EXPECT_EQ(w.ist, w.i1) << "IST becomes I1: " << c.what;
            EXPECT_EQ(v.ist, w.i1) << c.what;
            if (c.ier == 0) {
                EXPECT_NE(w.i3, 0) << c.what;
                const auto X = [&](int32_t k) { return m.x[static_cast<size_t>(k - 1)]; };
                const auto Y = [&](int32_t k) { return m.y[static_cast<size_t>(k - 1)]; };
                // The three nodes must come counterclockwise, which the test of P against each
                // side below relies on.
                EXPECT_GT(orient(X(w.i1), Y(w.i1), X(w.i2), Y(w.i2), X(w.i3), Y(w.i3)), 0) << c.what;
                for (const auto& [a, b] : {std::pair{w.i1, w.i2}, {w.i2, w.i3}, {w.i3, w.i1}})
                    EXPECT_GE(orient(X(a), Y(a), X(b), Y(b), c.px, c.py), 0) << c.what << ": P inside";
            } else {
                // I3 = 0 is the sign of a point outside. I1 and I2 are then hull nodes, which
                // excludes the centre node 5.
                EXPECT_EQ(w.i3, 0) << c.what;
                EXPECT_GE(w.i1, 1);
                EXPECT_LE(w.i1, 4) << "a hull node";
                EXPECT_GE(w.i2, 1);
                EXPECT_LE(w.i2, 4) << "a hull node";
            }
        }
    }
}

TEST_F(InterpolationTest, BadStartsAndTooFewNodesGiveMinusOneAndLeaveTheArguments) {
    const Mesh<double> m = square();
    // Valid starts here are 1 to 5, so these are just below, just above and negative. PZ is set to
    // 0, not left at -99, while the node numbers are not touched.
    for (const int32_t start : {0, 6, -3}) {
        const Value<double> v = inttri(m, 5.0, 5.0, start);
        EXPECT_EQ(v.ier, -1) << start;
        EXPECT_EQ(v.pz, 0.0);
        EXPECT_EQ(v.ist, start) << "IST unchanged";
        EXPECT_EQ(v.i1, -7) << "I1..I3 not written";
        EXPECT_EQ(v.i3, -7);
        const Value<double> w = intrc0(m, 5.0, 5.0, start);
        EXPECT_EQ(w.ier, -1);
        EXPECT_EQ(w.pz, 0.0);
    }
    // The lists still describe five nodes; the count of 2 alone must cause the refusal, as a
    // triangle needs three.
    const Value<double> two = inttri(m, 5.0, 5.0, 1, 2);
    EXPECT_EQ(two.ier, -1);
    EXPECT_EQ(two.pz, 0.0);
}

TEST_F(InterpolationTest, DegenerateAndCorruptListsGiveAStatusNotAHang) {
    // The lists of one "triangle" whose vertices lie on a line.
    Mesh<double> flat({0, 1, 2}, {0, 0, 0}, {1, 2, 3});
    // One row for each node, its neighbours in order. The minus sign on the last one marks a node
    // on the hull, as all three are here.
    flat.t = lists_from_neighbours({{2, -3}, {3, -1}, {1, -2}});
    const Value<double> on_line = inttri(flat, 0.5, 0.0, 1);
    EXPECT_EQ(on_line.ier, -2);
    EXPECT_EQ(on_line.pz, 0.0);

    Mesh<double> m = square();
    // A NaN makes each ordered comparison false, so no side test can settle where the point lies.
    // The call has to end with -5 and leave IST alone.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Value<double> not_a_point = inttri(m, nan, 5.0, 1);
    EXPECT_EQ(not_a_point.ier, -5);
    EXPECT_EQ(not_a_point.pz, 0.0);
    EXPECT_EQ(not_a_point.ist, 1);

    // A cycle of pointers that never returns to the start node's last entry.
    m.t.P(m.t.E(5)) = m.t.E(5) - 1;
    m.t.P(m.t.E(5) - 1) = m.t.E(5) - 1;
    // Either outcome is right: the triangle may be found before the search meets the cycle. What
    // matters is that the call returns.
    for (const int32_t start : {1, 5}) {
        const Value<double> v = inttri(m, 4.0, 6.0, start);
        EXPECT_TRUE(v.ier == -5 || v.ier == 0) << v.ier;
    }
    // LEND out of the entries.
    m = square();
    // The mesh is built afresh before each further kind of damage, so that each status has one
    // cause.
    m.t.E(5) = 100000;
    const Value<double> lost = inttri(m, 4.0, 6.0, 5);
    EXPECT_EQ(lost.ier, -5);
    EXPECT_EQ(lost.pz, 0.0);
    // A start node without a list (after a partial triangulation).
    m = square();
    m.t.E(5) = 0;
    EXPECT_EQ(inttri(m, 4.0, 6.0, 5).ier, -5);
    // A hull node whose boundary neighbour lies beyond N: the point above the
    // top edge is located, then the walk along the hull stops with nothing found.
    m = square();
    m.t.L(m.t.E(4)) = 9;
    const Value<double> off_hull = inttri(m, 4.0, 16.0, 5);
    EXPECT_EQ(off_hull.ier, -5);
    EXPECT_EQ(off_hull.pz, 0.0);
    // Here the node numbers are set to 0, unlike the refusal of a bad start, which leaves them at
    // -7.
    EXPECT_EQ(off_hull.i1, 0);
    EXPECT_EQ(off_hull.i2, 0);
    EXPECT_EQ(off_hull.i3, 0);
}

TEST_F(InterpolationTest, BothFamiliesReproduceAPlane) {
    // Linear interpolation gives back a plane whatever the triangles are, so what remains is
    // rounding. At (100, 40) the value is 250 - 75 + 50 = 225.
    const auto plane = [](double x, double y) { return 250.0 - 0.75 * x + 1.25 * y; };
    std::vector<double> x, y;
    random_points(2000, 21, x, y, 0, 0, 1000, 1000);
    std::vector<double> z(x.size());
    for (size_t i = 0; i < x.size(); ++i) z[i] = plane(x[i], y[i]);
    const Mesh<double> m = triangulated(x, y, z);

    std::vector<float> xf(x.begin(), x.end()), yf(y.begin(), y.end()), zf(x.size());
    // Computed from the rounded coordinates, so that the float nodes lie on the plane as closely
    // as float allows.
    for (size_t i = 0; i < x.size(); ++i) zf[i] = static_cast<float>(plane(xf[i], yf[i]));
    const Mesh<float> mf = triangulated(xf, yf, zf);

    std::mt19937 rng(4);
    std::uniform_real_distribution<double> u(0, 1000);
    // Each search starts where the last one ended. The two meshes need separate starts, because
    // TRMESH may have numbered the nodes differently.
    int32_t ist = 1, istf = 1;
    int inside = 0;
    for (int k = 0; k < 5000; ++k) {
        const double px = u(rng), py = u(rng);
        const Value<double> v = intrc0(m, px, py, ist);
        ist = v.ist;
        // Status 1 is allowed: a query near the edge of the square can fall outside the hull of
        // the random nodes. The count at the end keeps such points few, under 200 of 5000.
        ASSERT_GE(v.ier, 0);
        if (v.ier == 0) {
            ++inside;
            EXPECT_NEAR(v.pz, plane(px, py), 1e-10) << px << " " << py;
        }
        const Value<float> vf = intrc0(mf, static_cast<float>(px), static_cast<float>(py), istf);
        istf = vf.ist;
        ASSERT_GE(vf.ier, 0);
        if (vf.ier != 0) continue;
        EXPECT_NEAR(vf.pz, plane(static_cast<float>(px), static_cast<float>(py)), 0.05);
    }
    EXPECT_GT(inside, 4800);
}

TEST_F(InterpolationTest, AgreesWithScipyInsideTheHull) {
    ASSERT_TRUE(oracle::python_has_module("scipy.interpolate")) << "SciPy absent";
    std::vector<double> x, y;
    // Large coordinates with a small extent, as in map grids, leave fewer digits for the
    // differences that the geometry depends on.
    random_points(1500, 33, x, y, 4.6e5, 7.1e6, 3000, 2000);
    std::vector<double> z(x.size());
    // The surface is curved, so an agreement of 1e-9 requires the same triangles on both sides;
    // another diagonal would give another value.
    for (size_t i = 0; i < x.size(); ++i) z[i] = std::sin(x[i] / 300.0) * std::cos(y[i] / 200.0) * 50.0 + 1000.0;
    const Mesh<double> m = triangulated(x, y, z);

    std::mt19937 rng(8);
    // The queries reach 100 beyond the nodes on each side, so that both statuses occur.
    std::uniform_real_distribution<double> ux(4.6e5 - 100, 4.6e5 + 3100), uy(7.1e6 - 100, 7.1e6 + 2100);
    std::vector<double> qx, qy;
    for (int k = 0; k < 4000; ++k) {
        qx.push_back(ux(rng));
        qy.push_back(uy(rng));
    }
    testsupport::TempDir dir;
    const auto expected = numlib_tests::scipy_linear_interpolation(dir, x, y, z, qx, qy);
    ASSERT_TRUE(expected.has_value()) << "the SciPy script failed or gave too few values";
    int32_t ist = 1;
    int compared = 0;
    for (size_t k = 0; k < qx.size(); ++k) {
        const Value<double> v = inttri(m, qx[k], qy[k], ist);
        ist = v.ist;
        // SciPy gives NaN outside the hull, where INTTRI8 extrapolates; the statuses are compared
        // there, not the values.
        if (std::isnan((*expected)[k])) {
            EXPECT_EQ(v.ier, 1) << "outside SciPy's hull: " << qx[k] << " " << qy[k];
            continue;
        }
        ASSERT_EQ(v.ier, 0) << qx[k] << " " << qy[k];
        EXPECT_NEAR(v.pz, (*expected)[k], 1e-9) << qx[k] << " " << qy[k];
        ++compared;
    }
    // Guards against a run that compares next to nothing. The nodes' rectangle covers 6.0 / 7.04
    // of the query area, so about 3400 of 4000 points should count.
    EXPECT_GT(compared, 3000);
}

TEST_F(InterpolationTest, ExtrapolationIsTheValueAtTheNearestBoundaryPoint) {
    // Outside the hull the value is that of the nearest point of the boundary,
    // found here by brute force over the hull arcs.
    std::vector<double> x, y;
    random_points(300, 44, x, y, 0, 0, 100, 100);
    std::vector<double> z(x.size());
    for (size_t i = 0; i < x.size(); ++i) z[i] = x[i] * x[i] / 50.0 - y[i];
    const Mesh<double> m = triangulated(x, y, z);
    std::vector<std::pair<int32_t, int32_t>> hull;
    for (int32_t k = 1; k <= m.n; ++k) {
        const std::vector<int32_t> nb = neighbours_of(m.t, k);
        // A negative last neighbour marks a hull node, and its first neighbour is the next node
        // along the hull. One arc for each hull node therefore closes the boundary.
        if (nb.back() < 0) hull.emplace_back(k, nb.front());
    }
    std::mt19937 rng(9);
    // The nodes fill about 15 percent of this square, so most queries fall outside the hull.
    std::uniform_real_distribution<double> u(-80, 180);
    int32_t ist = 1;
    int outside = 0;
    for (int k = 0; k < 3000; ++k) {
        const double px = u(rng), py = u(rng);
        const Value<double> v = intrc0(m, px, py, ist);
        ist = v.ist;
        if (v.ier != 1) continue;
        ++outside;
        double best = std::numeric_limits<double>::infinity(), value = 0;
        for (const auto& [a, b] : hull) {
            const double ax = m.x[static_cast<size_t>(a - 1)], ay = m.y[static_cast<size_t>(a - 1)];
            const double bx = m.x[static_cast<size_t>(b - 1)], by = m.y[static_cast<size_t>(b - 1)];
            // The position of P's projection along the arc, held to its ends. For an arc from (0,
            // 0) to (10, 0), P = (5, -3) gives 0.5, while P = (14, 3) gives 1.4, which becomes 1,
            // the end node.
            const double t = std::clamp(((px - ax) * (bx - ax) + (py - ay) * (by - ay)) /
                                            ((bx - ax) * (bx - ax) + (by - ay) * (by - ay)),
                                        0.0, 1.0);
            const double d = std::hypot(ax + t * (bx - ax) - px, ay + t * (by - ay) - py);
            // On a tie the first arc stays. That happens at a corner shared by two arcs, and both
            // give that node's value.
            if (d < best) {
                best = d;
                value = (1 - t) * m.z[static_cast<size_t>(a - 1)] + t * m.z[static_cast<size_t>(b - 1)];
            }
        }
        EXPECT_NEAR(v.pz, value, 1e-9 * (1 + std::fabs(value))) << px << " " << py;
    }
    EXPECT_GT(outside, 1000);
}

} // namespace
