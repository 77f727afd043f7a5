// The double-precision triangulation: TRMESH8, ADDNOD8 and the point location,
// checked against the structure's invariants, the empty-circle property in long
// double and qhull's Delaunay triangulation of the same points.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "numlib/include/quantrel.h"
#include "numlib/tests/TriangulationTesting.h"
#include "numlib/triangulation/DelaunayInsertion.h"

namespace {

using namespace triangulation_testing;
using triangulation::ConstIndexView;
using triangulation::OneBased;

// Runs TRMESH8 on the points; the lists have room for EXTRA further nodes.
struct Mesh8 {
    std::vector<double> x, y, w;
    Lists t;
    int32_t ier = 99;

    Mesh8(std::vector<double> xs, std::vector<double> ys, int32_t extra = 0)
        : x(std::move(xs)), y(std::move(ys)), t(static_cast<int32_t>(x.size()), extra) {
        w.resize(x.size());
        for (size_t i = 0; i < w.size(); ++i) w[i] = 100.0 + static_cast<double>(i);
        x.resize(x.size() + static_cast<size_t>(extra));
        y.resize(y.size() + static_cast<size_t>(extra));
        w.resize(w.size() + static_cast<size_t>(extra));
        n = static_cast<int32_t>(x.size()) - extra;
        TRMESH8(&n, x.data(), y.data(), w.data(), t.list.data(), t.lptr.data(), t.lend.data(), &t.lnew, &ier);
    }
    int32_t n = 0;

    int32_t add(int32_t k, double xk, double yk, double wk, int32_t ist, int32_t ncc = 0, int32_t* lcc = nullptr) {
        int32_t status = 99;
        int32_t dummy = 0;
        ADDNOD8(&k, &xk, &yk, &wk, &ist, &ncc, lcc ? lcc : &dummy, &n, x.data(), y.data(), w.data(), t.list.data(),
                t.lptr.data(), t.lend.data(), &t.lnew, &status);
        return status;
    }
    std::vector<double> xs() const { return {x.begin(), x.begin() + n}; }
    std::vector<double> ys() const { return {y.begin(), y.begin() + n}; }
};

class Trmesh8Test : public ::testing::Test {
protected:
    void SetUp() override { RESET_TRIANGULATION_STATE(); }
};

TEST_F(Trmesh8Test, TwoNodesAreRefusedAndNothingIsTouched) {
    std::vector<double> x{0, 1}, y{0, 1}, w{5, 6};
    std::vector<int32_t> list(6, -7), lptr(6, -7), lend(2, -7);
    int32_t n = 2, lnew = -7, ier = 99;
    TRMESH8(&n, x.data(), y.data(), w.data(), list.data(), lptr.data(), lend.data(), &lnew, &ier);
    EXPECT_EQ(ier, -1);
    EXPECT_EQ(list, std::vector<int32_t>(6, -7));
    EXPECT_EQ(lptr, std::vector<int32_t>(6, -7));
    EXPECT_EQ(lend, std::vector<int32_t>(2, -7));
    EXPECT_EQ(lnew, -7);
}

TEST_F(Trmesh8Test, ThreeNodesGiveTheFirstTriangleInEitherOrientation) {
    struct Case {
        std::vector<double> x, y;
        std::vector<int32_t> list;
    };
    const Case cases[] = {
        {{0, 1, 0}, {0, 0, 1}, {2, -3, 3, -1, 1, -2}}, // counterclockwise: (1,2,3)
        {{0, 0, 1}, {0, 1, 0}, {3, -2, 1, -3, 2, -1}}, // clockwise: stored as (3,2,1)
    };
    for (const Case& c : cases) {
        Mesh8 m(c.x, c.y);
        EXPECT_EQ(m.ier, 0);
        EXPECT_EQ(std::vector<int32_t>(m.t.list.begin(), m.t.list.begin() + 6), c.list);
        EXPECT_EQ(std::vector<int32_t>(m.t.lptr.begin(), m.t.lptr.begin() + 6),
                  (std::vector<int32_t>{2, 1, 4, 3, 6, 5}));
        EXPECT_EQ(m.t.lend, (std::vector<int32_t>{2, 4, 6}));
        EXPECT_EQ(m.t.lnew, 7);
    }
}

TEST_F(Trmesh8Test, ThreeCollinearNodesGiveMinusTwoWithLendZeroed) {
    std::vector<double> x{0, 1, 2}, y{0, 1, 2}, w{0, 0, 0};
    std::vector<int32_t> list(6, -7), lptr(6, -7), lend(3, -7);
    int32_t n = 3, lnew = -7, ier = 99;
    TRMESH8(&n, x.data(), y.data(), w.data(), list.data(), lptr.data(), lend.data(), &lnew, &ier);
    EXPECT_EQ(ier, -2);
    EXPECT_EQ(lend, (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(list, std::vector<int32_t>(6, -7)) << "LIST untouched";
    EXPECT_EQ(lnew, -7) << "LNEW untouched";
}

TEST_F(Trmesh8Test, ACoincidentNodeStopsWithItsTwinAndTheEarlierNodesTriangulated) {
    // The Part's case: the fourth node repeats the second.
    Mesh8 small({0, 1, 0, 1}, {0, 0, 1, 0});
    EXPECT_EQ(small.ier, 2);
    EXPECT_EQ(small.t.lend[3], 0);
    EXPECT_EQ(std::vector<int32_t>(small.t.list.begin(), small.t.list.begin() + 6),
              (std::vector<int32_t>{2, -3, 3, -1, 1, -2}));
    EXPECT_EQ(small.t.lnew, 7);

    // Node 60 of 100 repeats node 17: the lists describe nodes 1..59.
    std::vector<double> x, y;
    random_points(100, 11, x, y);
    x[59] = x[16];
    y[59] = y[16];
    Mesh8 m(x, y);
    EXPECT_EQ(m.ier, 17);
    for (int32_t k = 60; k <= 100; ++k) EXPECT_EQ(m.t.E(k), 0) << k;
    EXPECT_EQ(check_structure(m.t, 59, x, y), std::vector<std::string>{});
}

TEST_F(Trmesh8Test, RandomPointsGiveQhullsTrianglesInTheCallersNumbering) {
    std::vector<double> x, y;
    random_points(3000, 5, x, y, -5e5, 7e6, 2e4, 1e4);
    const std::vector<double> x_in = x, y_in = y;
    Mesh8 m(x, y);
    ASSERT_EQ(m.ier, 0);
    EXPECT_EQ(m.x, x_in);
    EXPECT_EQ(m.y, y_in);
    for (size_t i = 0; i < m.w.size(); ++i) EXPECT_EQ(m.w[i], 100.0 + static_cast<double>(i));
    EXPECT_EQ(check_structure(m.t, m.n, x, y), std::vector<std::string>{});
    EXPECT_LE(worst_incircle(m.t, m.n, x, y), 1e-12L);
    const auto qhull = qhull_triangles(x, y);
    if (!qhull) FAIL() << "qdelaunay absent or failed";
    EXPECT_EQ(triangles_of(m.t, m.n), *qhull);
}

TEST_F(Trmesh8Test, GivesTheListsOfNodeByNodeInsertionFromTheNearestNodes) {
    // TRMESH8 must leave exactly the entries that ADDNOD8 leaves when it adds
    // the nodes one by one to the first triangle, each located from the start
    // node that the nearest-node rule gives (worked out plainly here).
    struct Case {
        uint32_t seed;
        bool lattice;
    };
    for (const Case c : {Case{71, false}, Case{72, false}, Case{74, true}}) {
        std::vector<double> x, y;
        random_points(2000, c.seed, x, y);
        if (c.lattice) {
            // A 40 x 50 lattice in random order: cocircular cells, nodes on hull edges.
            std::vector<size_t> order(2000);
            std::iota(order.begin(), order.end(), 0);
            std::mt19937 rng(c.seed);
            std::shuffle(order.begin(), order.end(), rng);
            for (size_t i = 0; i < 2000; ++i) {
                x[i] = 3.0 * static_cast<double>(order[i] % 40);
                y[i] = 2.0 * static_cast<double>(order[i] / 40);
            }
            ASSERT_NE(orient(x[0], y[0], x[1], y[1], x[2], y[2]), 0.0L);
        }
        RESET_TRIANGULATION_STATE();
        Mesh8 whole(x, y);
        ASSERT_EQ(whole.ier, 0);
        RESET_TRIANGULATION_STATE();
        Mesh8 one_by_one({x[0], x[1], x[2]}, {y[0], y[1], y[2]}, 1997);
        ASSERT_EQ(one_by_one.ier, 0);
        ASSERT_TRUE(insert_from_nearest_nodes(2000, x, y, one_by_one.t, [&](int32_t k, int32_t start) {
            return one_by_one.add(k, x[static_cast<size_t>(k - 1)], y[static_cast<size_t>(k - 1)], 0.0, start);
        }));
        EXPECT_EQ(one_by_one.t.lnew, whole.t.lnew);
        EXPECT_EQ(one_by_one.t.lend, whole.t.lend);
        EXPECT_EQ(one_by_one.t.list, whole.t.list);
        EXPECT_EQ(one_by_one.t.lptr, whole.t.lptr);
    }
}

// Degenerate sets, where the triangulation depends on the order of the swaps
// and on where each location starts: TRMESH8 still leaves exactly the lists of
// node-by-node insertion from the nearest-node starts, and on a repeated node
// stops at the same node with the same status and the same lists.
TEST_F(Trmesh8Test, KeepsTheListsOfNodeByNodeInsertionOnDegenerateSets) {
    struct Case {
        const char* name;
        std::vector<double> x, y;
    };
    std::vector<Case> cases;
    std::mt19937 rng(5);
    const auto shuffled = [&](std::vector<std::pair<double, double>> nodes, const char* name) {
        std::shuffle(nodes.begin(), nodes.end(), rng);
        Case c{name, {}, {}};
        for (const auto& [xi, yi] : nodes) {
            c.x.push_back(xi);
            c.y.push_back(yi);
        }
        cases.push_back(std::move(c));
    };
    // The 36 lattice points on the circle of radius 65, exactly cocircular,
    // with the centre and 60 points inside.
    std::vector<std::pair<double, double>> circle;
    for (int i = -65; i <= 65; ++i)
        for (int j = -65; j <= 65; ++j)
            if (i * i + j * j == 65 * 65) circle.emplace_back(i, j);
    circle.emplace_back(0.0, 0.0);
    for (int k = 0; k < 60; ++k) circle.emplace_back(std::uniform_int_distribution<int>(-40, 40)(rng),
                                                     std::uniform_int_distribution<int>(-40, 40)(rng) + 0.5);
    shuffled(circle, "cocircular");
    // Five lines of 80 collinear nodes each.
    std::vector<std::pair<double, double>> lines;
    for (int line = 0; line < 5; ++line)
        for (int k = 0; k < 80; ++k) lines.emplace_back(k * 1.25, line * 7.0 + k * 0.5 * line);
    shuffled(lines, "collinear runs");
    // A 25 x 25 lattice whose nodes come twice: the first repeat stops the run.
    std::vector<std::pair<double, double>> twice;
    for (int i = 0; i < 25; ++i)
        for (int j = 0; j < 25; ++j) twice.emplace_back(2.0 * i, 3.0 * j);
    for (int k = 0; k < 40; ++k) twice.push_back(twice[static_cast<size_t>(k * 13 % 625)]);
    shuffled(twice, "repeated lattice nodes");
    // Clusters of nearly coincident nodes far apart (1e-6 within, 1e3 between).
    std::vector<std::pair<double, double>> clusters;
    std::uniform_real_distribution<double> jitter(0.0, 1e-6);
    for (int c = 0; c < 12; ++c)
        for (int k = 0; k < 30; ++k) clusters.emplace_back(1e3 * (c % 4) + jitter(rng), 1e3 * (c / 4) + jitter(rng));
    shuffled(clusters, "clusters");
    // A lattice after three nodes of it, whose columns and rows halfway between
    // them are equally far from two of the three: which set such a node starts
    // in decides where its location starts, and on a lattice where it ends.
    for (const int offset : {0, 1}) {
        const std::pair<double, double> first[3] = {{12, 12}, {14.0 + offset, 12}, {12, 14.0 + offset}};
        std::vector<std::pair<double, double>> lattice;
        for (int i = 0; i <= 24; ++i)
            for (int j = 0; j <= 24; ++j)
                if (std::find(first, first + 3, std::pair<double, double>(i, j)) == first + 3) lattice.emplace_back(i, j);
        std::shuffle(lattice.begin(), lattice.end(), rng);
        lattice.insert(lattice.begin(), first, first + 3);
        Case c{offset == 0 ? "ties to the first three nodes" : "ties to the first three nodes, wider", {}, {}};
        for (const auto& [xi, yi] : lattice) {
            c.x.push_back(xi);
            c.y.push_back(yi);
        }
        cases.push_back(std::move(c));
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t n = static_cast<int32_t>(c.x.size());
        ASSERT_NE(orient(c.x[0], c.y[0], c.x[1], c.y[1], c.x[2], c.y[2]), 0.0L);
        RESET_TRIANGULATION_STATE();
        Mesh8 whole(c.x, c.y);
        RESET_TRIANGULATION_STATE();
        Mesh8 one_by_one({c.x[0], c.x[1], c.x[2]}, {c.y[0], c.y[1], c.y[2]}, n - 3);
        ASSERT_EQ(one_by_one.ier, 0);
        int32_t status = 0;
        insert_from_nearest_nodes(n, c.x, c.y, one_by_one.t, [&](int32_t k, int32_t start) {
            status = one_by_one.add(k, c.x[static_cast<size_t>(k - 1)], c.y[static_cast<size_t>(k - 1)], 0.0, start);
            return status;
        });
        EXPECT_EQ(whole.ier, status);
        if (std::string(c.name) == "repeated lattice nodes") {
            EXPECT_GT(whole.ier, 0);
        } else {
            EXPECT_EQ(whole.ier, 0);
        }
        EXPECT_EQ(one_by_one.t.lnew, whole.t.lnew);
        EXPECT_EQ(one_by_one.t.lend, whole.t.lend);
        EXPECT_EQ(one_by_one.t.list, whole.t.list);
        EXPECT_EQ(one_by_one.t.lptr, whole.t.lptr);
    }
}

TEST_F(Trmesh8Test, ARegularLatticeWithCocircularQuadsStaysValid) {
    // Every cell of a lattice is four cocircular nodes: either diagonal is
    // Delaunay, so only the structure and the empty-circle property are checked.
    std::vector<std::pair<double, double>> nodes;
    for (int i = 0; i < 30; ++i)
        for (int j = 0; j < 20; ++j) nodes.emplace_back(10.0 * i, 5.0 * j);
    std::mt19937 rng(31);
    std::shuffle(nodes.begin(), nodes.end(), rng);
    std::vector<double> x, y;
    for (const auto& [xi, yi] : nodes) {
        x.push_back(xi);
        y.push_back(yi);
    }
    ASSERT_NE(triangulation_testing::orient(x[0], y[0], x[1], y[1], x[2], y[2]), 0.0L);
    Mesh8 m(x, y);
    ASSERT_EQ(m.ier, 0);
    EXPECT_EQ(check_structure(m.t, m.n, x, y), std::vector<std::string>{});
    EXPECT_LE(worst_incircle(m.t, m.n, x, y), 1e-12L);
}

TEST_F(Trmesh8Test, ANodeOnAHullEdgeJoinsTheHull) {
    // Node 4 lies on the hull edge 1-2 of the triangle (1,2,3): it becomes a hull
    // node between 1 and 2 and is linked to 3, with no triangle of zero area.
    Mesh8 m({0, 2, 0, 1}, {0, 0, 2, 0});
    ASSERT_EQ(m.ier, 0);
    EXPECT_EQ(triangles_of(m.t, 4), (std::set<Triangle>{{1, 4, 3}, {2, 3, 4}}));
    EXPECT_LT(m.t.L(m.t.E(4)), 0) << "node 4 is a boundary node";
    EXPECT_EQ(check_structure(m.t, 4, m.x, m.y), std::vector<std::string>{});
}

TEST_F(Trmesh8Test, NodesOnACircleGiveAValidFan) {
    // 500 nodes on a circle in random order (every quadrilateral cocircular up
    // to rounding), then its centre: every location ends, and the result is a
    // valid triangulation of the convex polygon.
    std::vector<double> angle, unused;
    random_points(500, 79, angle, unused, 0, 0, 6.283185307179586, 1);
    std::vector<double> x, y;
    for (const double a : angle) {
        x.push_back(1000.0 * std::cos(a));
        y.push_back(1000.0 * std::sin(a));
    }
    x.push_back(0.0);
    y.push_back(0.0);
    Mesh8 m(x, y);
    ASSERT_EQ(m.ier, 0);
    EXPECT_EQ(check_structure(m.t, m.n, x, y), std::vector<std::string>{});
    EXPECT_LE(worst_incircle(m.t, m.n, x, y), 1e-9L);
}

TEST_F(Trmesh8Test, AddnodAppendsInsideAndOutsideTheHullLikeQhull) {
    std::vector<double> x, y;
    random_points(700, 21, x, y);
    std::vector<double> first_x(x.begin(), x.begin() + 500), first_y(y.begin(), y.begin() + 500);
    Mesh8 m(first_x, first_y, 260);
    ASSERT_EQ(m.ier, 0);
    // 200 more inside the square, then 60 outside it on every side.
    for (int32_t i = 500; i < 700; ++i)
        ASSERT_EQ(m.add(m.n + 1, x[static_cast<size_t>(i)], y[static_cast<size_t>(i)], 1.0, 1 + i % m.n), 0) << i;
    for (int32_t i = 0; i < 60; ++i) {
        const double angle = 0.1047 * i;
        ASSERT_EQ(m.add(m.n + 1, 500 + 800 * std::cos(angle), 500 + 700 * std::sin(angle), 2.0, m.n), 0) << i;
    }
    EXPECT_EQ(m.n, 760);
    EXPECT_EQ(check_structure(m.t, m.n, m.xs(), m.ys()), std::vector<std::string>{});
    EXPECT_LE(worst_incircle(m.t, m.n, m.xs(), m.ys()), 1e-12L);
    const auto qhull = qhull_triangles(m.xs(), m.ys());
    if (!qhull) FAIL() << "qdelaunay absent or failed";
    EXPECT_EQ(triangles_of(m.t, m.n), *qhull);
}

TEST_F(Trmesh8Test, AddnodAtSlotOneRenumbersEverything) {
    std::vector<double> x, y;
    random_points(50, 8, x, y);
    Mesh8 appended(x, y, 1);
    Mesh8 first(x, y, 1);
    ASSERT_EQ(appended.ier, 0);
    int32_t lcc_appended[1] = {48};
    EXPECT_EQ(appended.add(48, 333.0, 444.0, 7.0, 5, 1, lcc_appended), 0);
    // Guard values after the room of the 51 nodes: the opened slot moves
    // nodes 1..50 up by one and nothing beyond node 51.
    for (std::vector<double>* v : {&first.x, &first.y, &first.w}) v->insert(v->end(), {-777.0, -778.0});
    first.t.lend.insert(first.t.lend.end(), {-777, -778});
    int32_t lcc[1] = {48};
    ASSERT_EQ(first.add(1, 333.0, 444.0, 7.0, 5, 1, lcc), 0);
    EXPECT_EQ(lcc[0], 49);
    for (const std::vector<double>* v : {&first.x, &first.y, &first.w})
        EXPECT_EQ(std::vector<double>(v->begin() + 51, v->end()), (std::vector<double>{-777.0, -778.0}));
    EXPECT_EQ(std::vector<int32_t>(first.t.lend.begin() + 51, first.t.lend.end()), (std::vector<int32_t>{-777, -778}));
    EXPECT_EQ(first.x[0], 333.0);
    EXPECT_EQ(first.w[0], 7.0);
    for (size_t i = 0; i < 50; ++i) {
        EXPECT_EQ(first.x[i + 1], x[i]);
        EXPECT_EQ(first.w[i + 1], 100.0 + static_cast<double>(i));
    }
    EXPECT_EQ(check_structure(first.t, 51, first.xs(), first.ys()), std::vector<std::string>{});
    // Same triangles as inserting the node at slot 48, with the numbers mapped.
    const auto old_number = [](int32_t v, int32_t slot) { return v == slot ? 0 : (v > slot ? v - 1 : v); };
    std::set<Triangle> a, b;
    for (const Triangle& t : triangles_of(first.t, 51))
        a.insert(canonical({old_number(t[0], 1), old_number(t[1], 1), old_number(t[2], 1)}));
    for (const Triangle& t : triangles_of(appended.t, 51))
        b.insert(canonical({old_number(t[0], 48), old_number(t[1], 48), old_number(t[2], 48)}));
    EXPECT_EQ(a, b);
}

TEST_F(Trmesh8Test, AddnodRefusesBadArgumentsAndDuplicatesWithoutChanges) {
    std::vector<double> x, y;
    random_points(20, 9, x, y);
    Mesh8 m(x, y, 1);
    ASSERT_EQ(m.ier, 0);
    const Lists before = m.t;
    const std::vector<double> x_before = m.x;
    struct Case {
        int32_t k, ist, ncc, lcc;
        double xk, yk;
        int32_t ier;
    };
    const Case cases[] = {
        {21, 0, 0, 0, 1, 1, -1},      // IST 0 (the random start is not for callers)
        {21, 21, 0, 0, 1, 1, -1},     // IST N+1
        {0, 1, 0, 0, 1, 1, -1},       // K 0
        {22, 1, 0, 0, 1, 1, -1},      // K beyond N+1
        {21, 1, -1, 0, 1, 1, -1},     // NCC negative
        {19, 1, 1, 18, 1, 1, -1},     // K inside the constraint nodes 18..20
        {5, 1, 1, 19, 1, 1, -1},      // a curve of two nodes
        {21, 1, 0, 0, x[6], y[6], 7}, // a duplicate of node 7
        {21, 1, 0, 0, std::numeric_limits<double>::quiet_NaN(), 1, -5},
        {21, 1, 0, 0, 1, std::numeric_limits<double>::infinity(), -5},
    };
    for (const Case& c : cases) {
        int32_t lcc = c.lcc;
        EXPECT_EQ(m.add(c.k, c.xk, c.yk, 1.0, c.ist, c.ncc, &lcc), c.ier) << c.k << " " << c.ist;
        EXPECT_EQ(m.n, 20);
        EXPECT_EQ(lcc, c.lcc);
        EXPECT_EQ(m.t.list, before.list);
        EXPECT_EQ(m.t.lptr, before.lptr);
        EXPECT_EQ(m.t.lend, before.lend);
        EXPECT_EQ(m.t.lnew, before.lnew);
        EXPECT_EQ(m.x, x_before);
    }
    // An LNEW no triangulation of N nodes can have: the lists are not trusted.
    for (const int32_t lnew : {6, 6 * 20 - 12 + 2}) {
        m.t.lnew = lnew;
        int32_t lcc = 0;
        EXPECT_EQ(m.add(21, 0.5, 0.5, 1.0, 1, 0, &lcc), -1) << lnew;
        EXPECT_EQ(m.n, 20);
        EXPECT_EQ(m.t.list, before.list);
        EXPECT_EQ(m.t.lnew, lnew);
    }
    // Collinear nodes cannot be given to ADDNOD8 (TRMESH8 refuses them), so -2
    // is checked on the location itself below.
}

TEST_F(Trmesh8Test, LocationOutsideASquareGivesTheVisibleCorners) {
    Mesh8 m({0, 1, 1, 0}, {0, 0, 1, 1});
    ASSERT_EQ(m.ier, 0);
    const OneBased<const double> x(m.x.data(), 4), y(m.y.data(), 4);
    const ConstIndexView list(m.t.list.data(), 12), lptr(m.t.lptr.data(), 12), lend(m.t.lend.data(), 4);
    for (int32_t start = 1; start <= 4; ++start) {
        int32_t i1 = -1, i2 = -1, i3 = -1;
        ASSERT_EQ(triangulation::FIND_TRIANGLE8(start, 0.5, -100.0, 4, x, y, list, lptr, lend, i1, i2, i3), 0);
        EXPECT_EQ(i3, 0);
        EXPECT_EQ(i1, 2) << "bottom right";
        EXPECT_EQ(i2, 1) << "bottom left";
    }
}

TEST_F(Trmesh8Test, RandomStartsFindTheSameTriangle) {
    std::vector<double> x, y;
    random_points(400, 13, x, y);
    Mesh8 m(x, y);
    ASSERT_EQ(m.ier, 0);
    const OneBased<const double> xv(m.x.data(), m.n), yv(m.y.data(), m.n);
    const ConstIndexView list(m.t.list.data(), static_cast<std::ptrdiff_t>(m.t.list.size())),
        lptr(m.t.lptr.data(), static_cast<std::ptrdiff_t>(m.t.lptr.size())), lend(m.t.lend.data(), m.n);
    std::vector<double> px, py;
    random_points(50, 17, px, py, 100, 100, 800, 800);
    for (size_t p = 0; p < px.size(); ++p) {
        int32_t a1, a2, a3;
        ASSERT_EQ(triangulation::FIND_TRIANGLE8(1, px[p], py[p], m.n, xv, yv, list, lptr, lend, a1, a2, a3), 0);
        ASSERT_NE(a3, 0);
        for (const int32_t start : {0, m.n + 1, -5}) {
            const int32_t seed_before = triangulation::double_precision_state().seed1;
            int32_t b1, b2, b3;
            ASSERT_EQ(triangulation::FIND_TRIANGLE8(start, px[p], py[p], m.n, xv, yv, list, lptr, lend, b1, b2, b3),
                      0);
            EXPECT_EQ(canonical({a1, a2, a3}), canonical({b1, b2, b3}));
            EXPECT_NE(triangulation::double_precision_state().seed1, seed_before) << "a random start was drawn";
        }
    }
    EXPECT_EQ(triangulation::single_precision_state().seed1, 1) << "the single family's seeds are its own";
}

TEST_F(Trmesh8Test, CollinearNodesAreReportedByTheLocation) {
    // Lists of the three collinear nodes (0,0), (1,0), (2,0) as a degenerate
    // "triangle": the location of a point on their line finds them collinear.
    const std::vector<double> x{0, 1, 2}, y{0, 0, 0};
    Lists t = lists_from_neighbours({{2, -3}, {3, -1}, {1, -2}});
    int32_t i1 = -1, i2 = -1, i3 = -1;
    const int32_t status = triangulation::FIND_TRIANGLE8(
        1, 3.0, 0.0, 3, OneBased<const double>(x.data(), 3), OneBased<const double>(y.data(), 3),
        ConstIndexView(t.list.data(), 6), ConstIndexView(t.lptr.data(), 6), ConstIndexView(t.lend.data(), 3), i1, i2,
        i3);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(i1, 0);
    EXPECT_EQ(i2, 0);
    EXPECT_EQ(i3, 0);
}

TEST_F(Trmesh8Test, WalksOnCorruptListsEndWithAStatus) {
    std::vector<double> x, y;
    random_points(200, 23, x, y);
    struct Corruption {
        const char* what;
        void (*apply)(Lists&, int32_t start);
    };
    const Corruption corruptions[] = {
        {"a list that cycles without reaching its last entry",
         [](Lists& t, int32_t s) {
             const int32_t first = t.P(t.E(s));
             t.P(first) = first;
         }},
        {"a neighbour beyond N", [](Lists& t, int32_t s) { t.L(t.P(t.E(s))) = 100000; }},
        {"an entry pointer beyond the lists", [](Lists& t, int32_t s) { t.P(t.E(s)) = 1 << 30; }},
        {"a start node without a list", [](Lists& t, int32_t s) { t.E(s) = 0; }},
    };
    for (const Corruption& c : corruptions) {
        Mesh8 m(x, y, 1);
        ASSERT_EQ(m.ier, 0);
        // An interior start node, so that the walk leaves it.
        int32_t start = 1;
        while (m.t.L(m.t.E(start)) < 0) ++start;
        c.apply(m.t, start);
        EXPECT_EQ(m.add(m.n + 1, 500.5, 499.5, 0.0, start), -5) << c.what;
    }
}

// Every walk of a triangulation of points in general position ends in its
// triangle without a restart, so no random start is drawn: the family's seeds
// are still those at load.
TEST_F(Trmesh8Test, RandomPointsDrawNoRandomStart) {
    std::vector<double> x, y;
    random_points(3000, 41, x, y);
    Mesh8 m(x, y);
    ASSERT_EQ(m.ier, 0);
    const auto& state = triangulation::double_precision_state();
    EXPECT_EQ(state.seed1, 1);
    EXPECT_EQ(state.seed2, 2);
    EXPECT_EQ(state.seed3, 3);
}

// A point on an arc of the start node lies on the side N0-N1 of the first
// triangle the walk reaches: that is a point of the triangle, taken at once,
// not a rounding fault that sends the walk to a random node.
TEST_F(Trmesh8Test, APointOnAnArcOfTheStartNodeIsInTheFirstTriangleReached) {
    // The square 1 (0,0), 2 (4,0), 3 (4,4), 4 (0,4) with node 5 at its centre.
    Mesh8 m({0, 4, 4, 0, 2}, {0, 0, 4, 4, 2});
    ASSERT_EQ(m.ier, 0);
    ASSERT_EQ(triangles_of(m.t, 5), (std::set<Triangle>{{1, 2, 5}, {2, 3, 5}, {3, 4, 5}, {1, 5, 4}}));
    const OneBased<const double> x(m.x.data(), 5), y(m.y.data(), 5);
    const ConstIndexView list(m.t.list.data(), static_cast<std::ptrdiff_t>(m.t.list.size())),
        lptr(m.t.lptr.data(), static_cast<std::ptrdiff_t>(m.t.lptr.size())), lend(m.t.lend.data(), 5);
    struct Case {
        double px, py;
        int32_t start;
        Triangle found; // I1, I2, I3 as the walk returns them
    };
    const Case cases[] = {
        {1, 1, 5, {1, 2, 5}}, // on 5-1: the triangle left of 5->1
        {3, 1, 5, {2, 3, 5}}, // on 5-2
        {3, 3, 5, {3, 4, 5}}, // on 5-3
        {1, 3, 5, {4, 1, 5}}, // on 5-4
        {0.5, 0.5, 5, {1, 2, 5}},
    };
    for (const Case& c : cases) {
        RESET_TRIANGULATION_STATE();
        int32_t i1 = -1, i2 = -1, i3 = -1;
        ASSERT_EQ(triangulation::FIND_TRIANGLE8(c.start, c.px, c.py, 5, x, y, list, lptr, lend, i1, i2, i3), 0);
        EXPECT_EQ((Triangle{i1, i2, i3}), c.found) << c.px << " " << c.py;
        const auto& state = triangulation::double_precision_state();
        EXPECT_EQ(state.seed1, 1) << "no random restart for " << c.px << " " << c.py;
        EXPECT_EQ(state.seed2, 2);
        EXPECT_EQ(state.seed3, 3);
    }
}

// Nodes within rounding of the line y = 0.3 x, where the rounded orientation
// tests can lead the walk into a triangle that does not hold the point: from
// the start given, the walk ends in a triangle for which one of the rounded
// barycentric values (the first in one case, the second in the other) is
// negative, and it must restart from a random node. The triangle that holds
// P was worked out in exact rational arithmetic; every start ends there.
// The location of (PX, PY) on the lists of M from every start node in turn,
// each from the seeds as loaded: its status, I1, I2, I3 as returned, and
// whether it drew a random start.
struct Located {
    int32_t status;
    Triangle found;
    bool drew_random;
};
std::vector<Located> locate_from_every_start(const Mesh8& m, double px, double py) {
    const OneBased<const double> xv(m.x.data(), m.n), yv(m.y.data(), m.n);
    const ConstIndexView list(m.t.list.data(), static_cast<std::ptrdiff_t>(m.t.list.size())),
        lptr(m.t.lptr.data(), static_cast<std::ptrdiff_t>(m.t.lptr.size())), lend(m.t.lend.data(), m.n);
    std::vector<Located> all;
    for (int32_t start = 1; start <= m.n; ++start) {
        RESET_TRIANGULATION_STATE();
        int32_t i1 = -1, i2 = -1, i3 = -1;
        const int32_t status = triangulation::FIND_TRIANGLE8(start, px, py, m.n, xv, yv, list, lptr, lend, i1, i2, i3);
        all.push_back(Located{status, Triangle{i1, i2, i3}, triangulation::double_precision_state().seed1 != 1});
    }
    return all;
}

TEST_F(Trmesh8Test, AWalkThatRoundingMisleadsIsRestarted) {
    struct Case {
        std::vector<double> x, y;
        double px, py;
        int32_t misled_start; // the start from which the walk is misled
        Triangle holds;       // canonical
    };
    const Case cases[] = {
        {{52016.252010957673, 38170.713758960192, 55402.836483121355, 80660.65639411172, 3149.2932853102611,
          216.26025955855181, 52192.257166647425, 83746.976788877771, 13058.573019371148},
         {15604.87563901091, 11451.214173654702, 16620.850965777605, 24198.196918233531, 944.78798559305153,
          64.878077867518755, 15657.677149994261, 25124.093036663282, 3917.5719058113805},
         80179.464181937932, 24053.839254581395, 5, {3, 7, 4}},
        {{52213.03346916697, 26704.164069052356, 13426.721990224822, 9897.9041440654983, 39572.152960005966,
          10682.858034425875, 57624.984392347236, 28676.550773399777, 87423.609595297778},
         {15663.910029245393, 8011.2492404763943, 4028.0166315012748, 2969.3712432196153, 11871.645888001773,
          3204.8574103277792, 17287.495317704164, 8602.9652320199093, 26227.082878589375},
         65253.112878173888, 19575.933863452163, 4, {1, 9, 7}},
    };
    for (const Case& c : cases) {
        RESET_TRIANGULATION_STATE();
        Mesh8 m(c.x, c.y);
        ASSERT_EQ(m.ier, 0);
        int32_t start = 0;
        for (const Located& l : locate_from_every_start(m, c.px, c.py)) {
            ++start;
            ASSERT_EQ(l.status, 0) << "from " << start;
            EXPECT_EQ(canonical(l.found), c.holds) << "from " << start;
            if (start == c.misled_start) EXPECT_TRUE(l.drew_random) << "the walk was restarted";
        }
    }
}

// The side of C with respect to the directed line A->B, exactly: 1 left, -1
// right, 0 on it. For coordinates that are whole multiples of 2^-60 below 4 in
// magnitude (decimals such as 0.04 or 3.3 as doubles are): scaled by 2^60 they
// are integers whose differences fit 64 bits and whose products fit 128.
int exact_side(double ax, double ay, double bx, double by, double cx, double cy) {
    const auto fixed = [](double v) {
        const double scaled = std::ldexp(v, 60);
        EXPECT_TRUE(std::abs(v) < 4 && scaled == std::trunc(scaled)) << v << " is outside the exact range";
        return static_cast<int64_t>(scaled);
    };
    const __int128 d = static_cast<__int128>(fixed(bx) - fixed(ax)) * (fixed(cy) - fixed(ay)) -
                       static_cast<__int128>(fixed(by) - fixed(ay)) * (fixed(cx) - fixed(ax));
    return (d > 0) - (d < 0);
}

// Checks, with exact_side, that every triangle of the lists turns strictly
// counterclockwise and that every node lies left of or on every hull arc: the
// triangles then cover the convex hull without overlapping, so a point strictly
// inside one of them is in no other, and the hull arcs a point outside sees
// form one chain.
void expect_exactly_valid(const Lists& t, int32_t n, const std::vector<double>& x, const std::vector<double>& y) {
    const auto side = [&](int32_t a, int32_t b, int32_t c) {
        const auto i = [](int32_t k) { return static_cast<size_t>(k - 1); };
        return exact_side(x[i(a)], y[i(a)], x[i(b)], y[i(b)], x[i(c)], y[i(c)]);
    };
    for (const Triangle& tri : triangles_of(t, n))
        EXPECT_EQ(side(tri[0], tri[1], tri[2]), 1) << tri[0] << "," << tri[1] << "," << tri[2];
    for (int32_t a = 1; a <= n; ++a) {
        const std::vector<int32_t> nb = neighbours_of(t, a);
        if (nb.empty() || nb.back() > 0) continue;
        for (int32_t k = 1; k <= n; ++k) EXPECT_GE(side(a, nb.front(), k), 0) << "hull arc " << a << "->" << nb.front();
    }
}

// Nodes on the line y = 0.4 x as decimals: as doubles they lie off it by less
// than a unit in the last place, node 1 just inside the triangle (2, 3, 4).
// P = (0.65, 0.26), halfway between nodes 1 and 2, lies in the triangle
// (1, 4, 2) of the lists (exact tests). From node 3 the rounded orientation
// tests put node 1 on one side of the line to P and nodes 2 and 4 on the other
// (exactly, P is on the line through 3 and 1 and right of 3->2), so the walk
// crosses 4-1 and 2-1, turning round node 1, and comes back to node 3 itself.
// That is rounding: the walk starts again from a random node and finds the
// triangle; it must not end there as if it had left the hull.
TEST_F(Trmesh8Test, AWalkThatComesBackToItsStartNodeIsRestarted) {
    Mesh8 m({1.2, 0.1, 2.6, 3.3}, {0.48, 0.04, 1.04, 1.32});
    ASSERT_EQ(m.ier, 0);
    ASSERT_EQ(check_structure(m.t, m.n, m.x, m.y), std::vector<std::string>{});
    expect_exactly_valid(m.t, m.n, m.x, m.y);
    const double px = 0.65, py = 0.26;
    const auto X = [&](int32_t k) { return m.x[static_cast<size_t>(k - 1)]; };
    const auto Y = [&](int32_t k) { return m.y[static_cast<size_t>(k - 1)]; };
    const auto side = [&](int32_t a, int32_t b) { return exact_side(X(a), Y(a), X(b), Y(b), px, py); };
    const auto left_rounded = [&](int32_t a, int32_t b) {
        return triangulation::LEFT_OF_LINE8(X(a), Y(a), X(b), Y(b), px, py);
    };
    std::vector<Triangle> holding;
    for (const Triangle& tri : triangles_of(m.t, m.n))
        if (side(tri[0], tri[1]) > 0 && side(tri[1], tri[2]) > 0 && side(tri[2], tri[0]) > 0) holding.push_back(tri);
    ASSERT_EQ(holding.size(), 1u);
    // What leads the walk from node 3 round node 1, rounded against exact.
    ASSERT_TRUE(left_rounded(3, 4));
    ASSERT_FALSE(left_rounded(3, 1));
    ASSERT_EQ(side(3, 1), 0);
    ASSERT_TRUE(left_rounded(3, 2));
    ASSERT_EQ(side(3, 2), -1);

    int32_t start = 0;
    for (const Located& l : locate_from_every_start(m, px, py)) {
        ++start;
        ASSERT_EQ(l.status, 0) << "from " << start;
        EXPECT_EQ(canonical(l.found), holding.front()) << "from " << start;
        if (start == 3) EXPECT_TRUE(l.drew_random) << "a random start was drawn";
    }
}

// A neighbour list that leads the walk round a node back to an arc it has
// already crossed makes it start again from a random node, instead of going
// round the same arcs until its step budget is spent. Here node 3's list names
// node 2 where node 4 belongs: the walk from node 1 towards P = (6.5, 1), along
// y = 1, turns round node 5 across 5-2 and 5-3, and the entry sends it from 5-3
// back to 5-2. Walks that do not read that entry, the restarted one among them,
// end in the triangle (4, 5, 6) that holds P.
TEST_F(Trmesh8Test, AWalkLedBackToAnArcItCrossedIsRestarted) {
    Mesh8 m({0, 2, 4, 6, 4, 8, 4}, {1, 2, 2, 2, 0, 1, 4});
    ASSERT_EQ(m.ier, 0);
    ASSERT_EQ(check_structure(m.t, m.n, m.x, m.y), std::vector<std::string>{});
    const double px = 6.5, py = 1.0;
    const auto X = [&](int32_t k) { return m.x[static_cast<size_t>(k - 1)]; };
    const auto Y = [&](int32_t k) { return m.y[static_cast<size_t>(k - 1)]; };
    const auto side = [&](int32_t a, int32_t b) { return orient(X(a), Y(a), X(b), Y(b), px, py); }; // exact here
    std::vector<Triangle> holding;
    for (const Triangle& tri : triangles_of(m.t, m.n))
        if (side(tri[0], tri[1]) > 0 && side(tri[1], tri[2]) > 0 && side(tri[2], tri[0]) > 0) holding.push_back(tri);
    ASSERT_EQ(holding, (std::vector<Triangle>{{4, 5, 6}}));
    // In node 3's list node 4 follows node 5 (going round node 5 from 3 leads
    // to 4): that entry is made to name node 2.
    int32_t entry = m.t.E(3);
    for (size_t steps = 0; m.t.L(entry) != 5 && steps < m.t.list.size(); ++steps) entry = m.t.P(entry);
    ASSERT_EQ(m.t.L(entry), 5);
    entry = m.t.P(entry);
    ASSERT_EQ(m.t.L(entry), 4);
    m.t.L(entry) = 2;

    int32_t start = 0;
    for (const Located& l : locate_from_every_start(m, px, py)) {
        ++start;
        ASSERT_EQ(l.status, 0) << "from " << start;
        EXPECT_EQ(canonical(l.found), holding.front()) << "from " << start;
        if (start == 1) EXPECT_TRUE(l.drew_random) << "a random start was drawn";
    }
}

// Nodes on the line y = 0.4 x as decimals (off it by rounding) with the hull
// 1, 2, 3, 4 in counterclockwise order, and P one unit in the last place above
// node 4. P sees the arcs 2->3, 3->4 and 4->1 (exact tests; 3->4 and 4->1 meet
// at node 4, with node 3 to its right and node 1 to its left), so I1 = 1 and
// I2 = 2. The rounded test calls the arc 3->4 not visible. A hull walk that
// comes to node 3 from node 2 finds P and node 4 both behind node 3 (the
// forward tests fail), so it goes on to node 4, and there it must test the next
// arc, 4->1, in its turn: P sees it, and the walk ends at node 1, not at node 4.
TEST_F(Trmesh8Test, AHullWalkGoesOnPastAnArcThatRoundingHides) {
    Mesh8 m({0.2, 3.7, 3.2, 1.4}, {0.08, 1.48, 1.28, 0.56});
    ASSERT_EQ(m.ier, 0);
    ASSERT_EQ(check_structure(m.t, m.n, m.x, m.y), std::vector<std::string>{});
    expect_exactly_valid(m.t, m.n, m.x, m.y);
    const double px = 1.4, py = std::nextafter(0.56, 1.0);
    const auto X = [&](int32_t k) { return m.x[static_cast<size_t>(k - 1)]; };
    const auto Y = [&](int32_t k) { return m.y[static_cast<size_t>(k - 1)]; };
    const auto side = [&](int32_t a, int32_t b) { return exact_side(X(a), Y(a), X(b), Y(b), px, py); };
    // The hull from node 1, counterclockwise through the first neighbours, and
    // the nodes at the two ends of the chain of arcs P sees.
    std::vector<int32_t> hull{1};
    for (int32_t k = m.t.L(m.t.P(m.t.E(1))); k != 1 && hull.size() <= 4; k = m.t.L(m.t.P(m.t.E(k)))) hull.push_back(k);
    ASSERT_EQ(hull, (std::vector<int32_t>{1, 2, 3, 4}));
    const size_t h = hull.size();
    const auto sees = [&](size_t i) { return side(hull[i % h], hull[(i + 1) % h]) < 0; };
    int32_t rightmost = 0, leftmost = 0;
    for (size_t i = 0; i < h; ++i) {
        if (sees(i) && !sees(i + h - 1)) leftmost = hull[i];
        if (sees(i) && !sees(i + 1)) rightmost = hull[(i + 1) % h];
    }
    ASSERT_EQ(rightmost, 1);
    ASSERT_EQ(leftmost, 2);
    ASSERT_EQ(side(3, 4), -1);
    ASSERT_TRUE(triangulation::LEFT_OF_LINE8(X(3), Y(3), X(4), Y(4), px, py)) << "rounding hides 3->4";

    int32_t start = 0;
    for (const Located& l : locate_from_every_start(m, px, py)) {
        ++start;
        ASSERT_EQ(l.status, 0) << "from " << start;
        EXPECT_EQ(l.found, (Triangle{rightmost, leftmost, 0})) << "from " << start;
    }
}

// Nodes a nanometre apart: every barycentric value the walk checks is far
// below the rounding of 1 + value, which must then count as in the triangle
// (the check guards against values pushed below zero by rounding, not against
// small ones). The nodes are all inserted and every point inside is located,
// with no restart.
TEST_F(Trmesh8Test, NodesOfATinyExtentAreLocatedWithoutARestart) {
    std::vector<double> x, y;
    random_points(300, 47, x, y, 0, 0, 1e-9, 1e-9);
    Mesh8 m(x, y);
    ASSERT_EQ(m.ier, 0);
    EXPECT_EQ(check_structure(m.t, m.n, x, y), std::vector<std::string>{});
    const OneBased<const double> xv(m.x.data(), m.n), yv(m.y.data(), m.n);
    const ConstIndexView list(m.t.list.data(), static_cast<std::ptrdiff_t>(m.t.list.size())),
        lptr(m.t.lptr.data(), static_cast<std::ptrdiff_t>(m.t.lptr.size())), lend(m.t.lend.data(), m.n);
    std::vector<double> px, py;
    random_points(40, 53, px, py, 0.2e-9, 0.2e-9, 0.6e-9, 0.6e-9);
    for (size_t p = 0; p < px.size(); ++p) {
        int32_t i1 = 0, i2 = 0, i3 = 0;
        ASSERT_EQ(triangulation::FIND_TRIANGLE8(1, px[p], py[p], m.n, xv, yv, list, lptr, lend, i1, i2, i3), 0);
        ASSERT_NE(i3, 0);
        const auto at = [&](int32_t k) { return std::pair(x[static_cast<size_t>(k - 1)], y[static_cast<size_t>(k - 1)]); };
        for (const auto& [a, b] : {std::pair(i1, i2), std::pair(i2, i3), std::pair(i3, i1)})
            EXPECT_GE(orient(at(a).first, at(a).second, at(b).first, at(b).second, px[p], py[p]), 0.0L) << p;
    }
    const auto& state = triangulation::double_precision_state();
    EXPECT_EQ(state.seed1, 1);
    EXPECT_EQ(state.seed2, 2);
    EXPECT_EQ(state.seed3, 3);
}

// A point that is not a number (either coordinate, NaN or infinite) is refused
// before the walk: -5, no triangle, and no random start drawn, not even for a
// start outside 1..N.
TEST_F(Trmesh8Test, ALocationOfAPointThatIsNotANumberIsRefusedAtOnce) {
    std::vector<double> x, y;
    random_points(50, 3, x, y);
    Mesh8 m(x, y);
    ASSERT_EQ(m.ier, 0);
    const OneBased<const double> xv(m.x.data(), m.n), yv(m.y.data(), m.n);
    const ConstIndexView list(m.t.list.data(), static_cast<std::ptrdiff_t>(m.t.list.size())),
        lptr(m.t.lptr.data(), static_cast<std::ptrdiff_t>(m.t.lptr.size())), lend(m.t.lend.data(), m.n);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<double, double> points[] = {{nan, 500}, {500, nan}, {inf, 500}, {500, -inf}, {nan, nan}};
    for (const auto& [px, py] : points) {
        for (const int32_t start : {0, 1, m.n}) {
            RESET_TRIANGULATION_STATE();
            int32_t i1 = 7, i2 = 7, i3 = 7;
            EXPECT_EQ(triangulation::FIND_TRIANGLE8(start, px, py, m.n, xv, yv, list, lptr, lend, i1, i2, i3), -5)
                << px << " " << py << " from " << start;
            EXPECT_EQ((Triangle{i1, i2, i3}), (Triangle{0, 0, 0}));
            const auto& state = triangulation::double_precision_state();
            EXPECT_EQ(state.seed1, 1) << px << " " << py << " from " << start;
            EXPECT_EQ(state.seed2, 2);
            EXPECT_EQ(state.seed3, 3);
        }
    }
}

// A location towards a point outside the hull, on lists whose hull nodes name a
// previous hull node beyond N, ends with the location's failure and no
// triangle: I1 = I2 = I3 = 0.
TEST_F(Trmesh8Test, AHullWalkOnACorruptListGivesNoTriangle) {
    std::vector<double> x, y;
    random_points(200, 29, x, y);
    Mesh8 m(x, y);
    ASSERT_EQ(m.ier, 0);
    int32_t interior = 1;
    while (m.t.L(m.t.E(interior)) < 0) ++interior;
    for (int32_t k = 1; k <= m.n; ++k)
        if (m.t.L(m.t.E(k)) < 0) m.t.L(m.t.E(k)) = -100000;
    const OneBased<const double> xv(m.x.data(), m.n), yv(m.y.data(), m.n);
    const ConstIndexView list(m.t.list.data(), static_cast<std::ptrdiff_t>(m.t.list.size())),
        lptr(m.t.lptr.data(), static_cast<std::ptrdiff_t>(m.t.lptr.size())), lend(m.t.lend.data(), m.n);
    int32_t i1 = 7, i2 = 7, i3 = 7;
    EXPECT_EQ(triangulation::FIND_TRIANGLE8(interior, 500.0, -2000.0, m.n, xv, yv, list, lptr, lend, i1, i2, i3), -5);
    EXPECT_EQ(i1, 0);
    EXPECT_EQ(i2, 0);
    EXPECT_EQ(i3, 0);
}

TEST_F(Trmesh8Test, ANodeThatIsNotANumberStopsTheTriangulation) {
    std::vector<double> x, y;
    random_points(30, 29, x, y);
    x[9] = std::numeric_limits<double>::quiet_NaN();
    Mesh8 m(x, y);
    EXPECT_EQ(m.ier, -5);
    for (int32_t k = 10; k <= 30; ++k) EXPECT_EQ(m.t.E(k), 0);
    EXPECT_EQ(check_structure(m.t, 9, x, y), std::vector<std::string>{});
}

TEST_F(Trmesh8Test, SetsTheDoubleToleranceOnly) {
    Mesh8 m({0, 1, 0}, {0, 0, 1});
    EXPECT_EQ(triangulation::double_precision_state().swap_tolerance, 20.0 * std::ldexp(1.0, -53));
    EXPECT_EQ(triangulation::single_precision_state().swap_tolerance, 0.0f);
}

} // namespace
