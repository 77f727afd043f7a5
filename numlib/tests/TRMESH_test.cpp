// The single-precision triangulation: TRMESH with its bucket step (near-duplicate
// dropping, collinear start), ADDNOD, the point location and the swap test,
// checked against hand-worked cases, the structure's invariants, the
// empty-circle property in long double and qhull.
#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "numlib/include/quantrel.h"
#include "numlib/tests/TriangulationTesting.h"
#include "numlib/triangulation/DelaunayInsertion.h"

namespace {

using namespace triangulation_testing;
using triangulation::ConstIndexView;
using triangulation::OneBased;

// Runs TRMESH on the nodes (W defaults to 1, 2, 3 ...); the lists have room
// for EXTRA further nodes.
struct Mesh {
    std::vector<float> x, y, w;
    // Declared after x because the constructor sizes the lists from x.size(), and members are
    // initialised in declaration order.
    Lists t;
    int32_t n = 0;
    // 99 is not a status these tests expect, so a routine that fails to set IER shows up as a
    // mismatch.
    int32_t ier = 99;

    Mesh(std::vector<float> xs, std::vector<float> ys, std::vector<float> ws = {}, int32_t extra = 0)
        : x(std::move(xs)), y(std::move(ys)), w(std::move(ws)), t(static_cast<int32_t>(x.size()), extra) {
        n = static_cast<int32_t>(x.size());
        // Default W values are the 1-based input numbers, so after TRMESH drops or rotates nodes W
        // still tells which input node sits in each place.
        if (w.empty())
            for (int32_t i = 1; i <= n; ++i) w.push_back(static_cast<float>(i));
        // The spare slots are added after N is taken and W is filled, so TRMESH sees just the real
        // nodes and the zeros behind them are room for ADDNOD to grow into.
        x.resize(x.size() + static_cast<size_t>(extra));
        y.resize(y.size() + static_cast<size_t>(extra));
        w.resize(w.size() + static_cast<size_t>(extra));
        // N is passed by address and may come back smaller when near-duplicates are dropped; the
        // vectors keep their length, so their tails are then no longer nodes.
        TRMESH(&n, x.data(), y.data(), w.data(), t.list.data(), t.lptr.data(), t.lend.data(), &t.lnew, &ier);
    }
    // Inserts a node as number K through ADDNOD, starting the search at node IST, and returns the
    // status. NCC is 0, so no constraint curves are involved; a test that needs them has to call
    // ADDNOD itself. A successful call raises N, so the mesh must have been built with enough
    // EXTRA room.
    int32_t add(int32_t k, float xk, float yk, float wk, int32_t ist) {
        int32_t status = 99, ncc = 0, lcc = 0;
        ADDNOD(&k, &xk, &yk, &wk, &ist, &ncc, &lcc, &n, x.data(), y.data(), w.data(), t.list.data(), t.lptr.data(),
               t.lend.data(), &t.lnew, &status);
        return status;
    }
    // Cuts the vector to the current N, leaving out spare slots and whatever remains behind the
    // nodes after a drop. Compare these copies, not the raw vectors, when N may have changed.
    std::vector<float> xs() const { return {x.begin(), x.begin() + n}; }
    std::vector<float> ys() const { return {y.begin(), y.begin() + n}; }
    std::vector<float> ws() const { return {w.begin(), w.begin() + n}; }
};

class TrmeshTest : public ::testing::Test {
protected:
    // The swap tolerance and the random seeds live in state shared between calls, so without this
    // reset a test's outcome could depend on the tests run before it.
    void SetUp() override { RESET_TRIANGULATION_STATE(); }
};

// The corners of a 32767 x 32767 box: with them the bucket cells are 1 x 1.
const std::vector<float> kCornerX{0, 32767, 0, 32767};
// Corners 1, 2 and 3 are (0,0), (32767,0) and (0,32767), which are not collinear, so a mesh that
// begins with them is not rotated and keeps its input order.
const std::vector<float> kCornerY{0, 0, 32767, 32767};

TEST_F(TrmeshTest, TwoNodesAreRefusedAndNothingIsTouched) {
    std::vector<float> x{0, 1}, y{0, 1}, w{5, 6};
    // Filled with -7, which is no node number or index, so any write to the lists becomes visible.
    std::vector<int32_t> list(6, -7), lptr(6, -7), lend(2, -7);
    int32_t n = 2, lnew = -7, ier = 99;
    TRMESH(&n, x.data(), y.data(), w.data(), list.data(), lptr.data(), lend.data(), &lnew, &ier);
    EXPECT_EQ(ier, -1);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(x, (std::vector<float>{0, 1}));
    EXPECT_EQ(w, (std::vector<float>{5, 6}));
    EXPECT_EQ(list, std::vector<int32_t>(6, -7));
    EXPECT_EQ(lend, std::vector<int32_t>(2, -7));
    EXPECT_EQ(lnew, -7);
    EXPECT_EQ(triangulation::single_precision_state().swap_tolerance, 20.0f * std::ldexp(1.0f, -24))
        << "the tolerance is set before N is checked";
}

TEST_F(TrmeshTest, ThreeNodesGiveTheFirstTriangleInEitherOrientation) {
    struct Case {
        std::vector<float> x, y;
        std::vector<int32_t> list;
    };
    // The first triangle is counterclockwise and the second is its mirror image. A node's
    // neighbours run counterclockwise and the last one is negated on the hull: node 1 has 2, -3 in
    // the first case and 3, -2 in the second.
    const Case cases[] = {
        {{0, 1, 0}, {0, 0, 1}, {2, -3, 3, -1, 1, -2}},
        {{0, 0, 1}, {0, 1, 0}, {3, -2, 1, -3, 2, -1}},
    };
    for (const Case& c : cases) {
        Mesh m(c.x, c.y);
        EXPECT_EQ(m.ier, 0);
        EXPECT_EQ(m.n, 3);
        // A clockwise start is handled in the lists alone; the nodes themselves are not reordered.
        EXPECT_EQ(m.x, c.x);
        EXPECT_EQ(std::vector<int32_t>(m.t.list.begin(), m.t.list.begin() + 6), c.list);
        // Each node owns two entries that point at each other, so the neighbour lists are
        // circular. LEND picks the second of each pair, the negated one, and LNEW 7 is the first
        // free entry after these six.
        EXPECT_EQ(std::vector<int32_t>(m.t.lptr.begin(), m.t.lptr.begin() + 6),
                  (std::vector<int32_t>{2, 1, 4, 3, 6, 5}));
        EXPECT_EQ(m.t.lend, (std::vector<int32_t>{2, 4, 6}));
        EXPECT_EQ(m.t.lnew, 7);
    }
}

TEST_F(TrmeshTest, NodesOnOneLineGiveMinusTwo) {
    struct Case {
        const char* what;
        std::vector<float> x, y;
        // The arrays are compared even though the call fails, because TRMESH may already have
        // compacted and rotated them when it finds that there is no triangle.
        std::vector<float> x_after, y_after, w_after; // nodes left in the arrays
    };
    const Case cases[] = {
        {"vertical", {3, 3, 3, 3}, {0, 1, 5, 2}, {3, 3, 3, 3}, {0, 1, 5, 2}, {1, 2, 3, 4}},
        {"horizontal", {0, 9, 4}, {7, 7, 7}, {0, 9, 4}, {7, 7, 7}, {1, 2, 3}},
        // A diagonal line: the bucket step drops the exact duplicate (node 3),
        // then N rotations bring the compacted order back.
        {"diagonal", {0, 1, 1, 2, 5}, {0, 2, 2, 4, 10}, {0, 1, 2, 5}, {0, 2, 4, 10}, {1, 2, 4, 5}},
    };
    for (const Case& c : cases) {
        Mesh m(c.x, c.y);
        EXPECT_EQ(m.ier, -2) << c.what;
        EXPECT_EQ(m.xs(), c.x_after) << c.what;
        EXPECT_EQ(m.ys(), c.y_after) << c.what;
        EXPECT_EQ(m.ws(), c.w_after) << c.what;
    }
}

TEST_F(TrmeshTest, ACollinearStartIsRotatedAwayWithItsCompanionValues) {
    struct Case {
        std::vector<float> x, y;
        std::vector<float> x_after, y_after, w_after;
    };
    // In the first case (0,0), (1,1), (2,2) lie on one line, so (0,0) moves to the end and W
    // becomes 2, 3, 4, 5, 1. In the second, two such moves make (2,2), (3,3), (3,0) the first
    // three nodes.
    const Case cases[] = {
        // Nodes 1, 2, 3 collinear, 2, 3, 4 not: one rotation.
        {{0, 1, 2, 0, 3}, {0, 1, 2, 2, 0}, {1, 2, 0, 3, 0}, {1, 2, 2, 0, 0}, {2, 3, 4, 5, 1}},
        // Nodes 1..4 collinear: two rotations.
        {{0, 1, 2, 3, 3, 0}, {0, 1, 2, 3, 0, 3}, {2, 3, 3, 0, 0, 1}, {2, 3, 0, 3, 0, 1}, {3, 4, 5, 6, 1, 2}},
    };
    for (const Case& c : cases) {
        Mesh m(c.x, c.y);
        ASSERT_EQ(m.ier, 0);
        EXPECT_EQ(m.xs(), c.x_after);
        EXPECT_EQ(m.ys(), c.y_after);
        EXPECT_EQ(m.ws(), c.w_after);
        // check_structure returns a list of complaints; comparing it with an empty one makes a
        // failing test print what is wrong.
        EXPECT_EQ(check_structure(m.t, m.n, m.xs(), m.ys()), std::vector<std::string>{});
    }
}

TEST_F(TrmeshTest, NearDuplicatesAreDroppedOnlyInsideOneBucket) {
    struct Case {
        const char* what;
        float xa, ya, xb, yb;
        bool b_dropped;
    };
    // The limit is 1/32 = 0.03125 and must be undercut in both directions: a gap of exactly
    // 0.03125 keeps both nodes. With 1 x 1 cells, 100.99 and 101.0 are just 0.01 apart but fall
    // into cells 100 and 101, so they are never compared.
    const Case cases[] = {
        {"same bucket, within 1/32 in x and y", 100.5f, 200.5f, 100.51f, 200.52f, true},
        {"exact duplicates", 100.5f, 200.5f, 100.5f, 200.5f, true},
        {"same bucket, within 1/32 in x only", 100.5f, 200.1f, 100.51f, 200.9f, false},
        {"same bucket, exactly 1/32 apart in x", 100.5f, 200.5f, 100.53125f, 200.5f, false},
        {"straddling a bucket border", 100.99f, 200.5f, 101.0f, 200.5f, false},
    };
    for (const Case& c : cases) {
        std::vector<float> x = kCornerX, y = kCornerY;
        // The far node (5000, 7000) comes after the pair, so a drop must also move a later node
        // down, together with its Y and W.
        x.insert(x.end(), {c.xa, c.xb, 5000});
        y.insert(y.end(), {c.ya, c.yb, 7000});
        Mesh m(x, y, {1, 2, 3, 4, 50, 60, 70});
        EXPECT_EQ(m.ier, 0) << c.what << ": exact duplicates are dropped, not reported";
        if (c.b_dropped) {
            EXPECT_EQ(m.n, 6) << c.what;
            // The missing 60 shows that the second node of the pair went, and 70 has moved up into
            // its place.
            EXPECT_EQ(m.ws(), (std::vector<float>{1, 2, 3, 4, 50, 70})) << c.what;
            EXPECT_EQ(m.xs(), (std::vector<float>{0, 32767, 0, 32767, c.xa, 5000})) << c.what;
        } else {
            EXPECT_EQ(m.n, 7) << c.what;
            EXPECT_EQ(m.ws(), (std::vector<float>{1, 2, 3, 4, 50, 60, 70})) << c.what;
        }
        EXPECT_EQ(check_structure(m.t, m.n, m.xs(), m.ys()), std::vector<std::string>{}) << c.what;
    }
}

TEST_F(TrmeshTest, WhichNearDuplicateIsDroppedFollowsTheSortedOrder) {
    // Node 1 at (0,0), node 12 at (32767,32767); nodes 2..11 share the bucket
    // (100, 200) and have equal keys. Nodes 2..10 lie 0.05 apart along a row,
    // node 11 is within 1/32 of node 2 only. Sorting the twelve keys gives
    // 1, 11, 10, ..., 3, 2, 12 (the hand-worked equal-key case of the index
    // sort), so node 11 comes first in the run and node 2, the later one, is
    // dropped, though it is earlier in the input.
    std::vector<float> x{0}, y{0}, w{10};
    // X runs from 100.01 to 100.41, which stays inside cell 100. The 0.05 spacing exceeds 1/32, so
    // these nodes do not drop one another.
    for (int32_t m = 2; m <= 10; ++m) {
        x.push_back(static_cast<float>(100.01 + 0.05 * (m - 2)));
        y.push_back(200.5f);
        w.push_back(static_cast<float>(10 * m));
    }
    // 100.02 is 0.01 from node 2 but about 0.04 from node 3 at 100.06, so node 2 is its single
    // near-duplicate. The corner node behind it stretches the box so that the cells are 1 x 1.
    x.insert(x.end(), {100.02f, 32767});
    y.insert(y.end(), {200.51f, 32767});
    w.insert(w.end(), {110, 120});
    Mesh m(x, y, w);
    ASSERT_EQ(m.ier, 0);
    ASSERT_EQ(m.n, 11);
    EXPECT_EQ(m.ws(), (std::vector<float>{10, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120}));
    // Node 11 survives and has moved from index 10 to index 9, because node 2 was removed in front
    // of it.
    EXPECT_EQ(m.xs()[9], 100.02f);
    EXPECT_EQ(check_structure(m.t, m.n, m.xs(), m.ys()), std::vector<std::string>{});
}

TEST_F(TrmeshTest, DuplicatesWithTheLowestBucketKeyAreDropped) {
    // Nodes 1 and 5 coincide at the minimum corner: theirs is the first run
    // of the sorted keys, which is walked like every other run.
    Mesh m({0, 5, 0, 5, 0}, {0, 0, 5, 5, 0});
    ASSERT_EQ(m.ier, 0);
    ASSERT_EQ(m.n, 4);
    // Counts the nodes left at the origin instead of naming one, so the test does not depend on
    // which of the two is kept or where it ends up.
    int32_t at_origin = 0;
    for (int32_t k = 0; k < m.n; ++k) at_origin += m.xs()[static_cast<size_t>(k)] == 0.0f && m.ys()[static_cast<size_t>(k)] == 0.0f;
    EXPECT_EQ(at_origin, 1);
    EXPECT_EQ(check_structure(m.t, m.n, m.xs(), m.ys()), std::vector<std::string>{});
}

TEST_F(TrmeshTest, RandomPointsGiveQhullsTriangles) {
    std::vector<float> x, y;
    random_points(3000, 41, x, y, 2000, -3000, 500, 800);
    Mesh m(x, y);
    ASSERT_EQ(m.ier, 0);
    // No two of these points are close enough to be dropped, so the full set is what qhull gets
    // below.
    EXPECT_EQ(m.n, 3000);
    EXPECT_EQ(check_structure(m.t, m.n, m.xs(), m.ys()), std::vector<std::string>{});
    EXPECT_LE(worst_incircle(m.t, m.n, m.xs(), m.ys()), 1e-5L);
    const auto qhull = qhull_triangles(m.xs(), m.ys());
    // A missing qdelaunay fails the test instead of skipping it, so the comparison cannot drop out
    // unnoticed.
    if (!qhull) FAIL() << "qdelaunay absent or failed";
    // Both sides are sets of triangles, so the order in which either program produces them does
    // not matter.
    EXPECT_EQ(triangles_of(m.t, m.n), *qhull);
}

TEST_F(TrmeshTest, GridNodesInRowOrderGiveAValidTriangulation) {
    // The first row is collinear, so it is rotated to the end; its nodes then
    // fall on the hull edge between its two ends and must join the hull.
    std::vector<float> x, y;
    // Node 20 j + i + 1 lies at (25 i, 40 j). Nodes 1 to 20 are collinear, and the first three
    // consecutive nodes that are not are 19, 20, 21; hence 18 rotations and a first X of 18 * 25 =
    // 450.
    for (int j = 0; j < 15; ++j)
        for (int i = 0; i < 20; ++i) {
            x.push_back(25.0f * static_cast<float>(i));
            y.push_back(40.0f * static_cast<float>(j));
        }
    Mesh m(x, y);
    ASSERT_EQ(m.ier, 0);
    EXPECT_EQ(m.n, 300);
    EXPECT_EQ(m.xs()[0], 450.0f) << "rotated by 18 places";
    EXPECT_EQ(check_structure(m.t, m.n, m.xs(), m.ys()), std::vector<std::string>{});
    int32_t boundary = 0;
    // A negated last neighbour marks a hull node. The 20 x 15 grid has 2 * (20 + 15) - 4 = 66
    // border nodes, and those in the middle of a straight side must count as hull nodes too.
    for (int32_t k = 1; k <= m.n; ++k) boundary += m.t.L(m.t.E(k)) < 0 ? 1 : 0;
    EXPECT_EQ(boundary, 2 * (20 + 15) - 4);
    // The four corners of a grid cell lie on one circle, so either diagonal is valid and the
    // triangulation is not unique. The empty-circle measure accepts both, where a comparison with
    // qhull's triangles might not.
    EXPECT_LE(worst_incircle(m.t, m.n, m.xs(), m.ys()), 1e-5L);
}

TEST_F(TrmeshTest, GivesTheListsOfNodeByNodeInsertionFromTheNearestNodes) {
    // As for TRMESH8, on the nodes in TRMESH's final order.
    std::vector<float> x, y;
    random_points(1500, 73, x, y);
    Mesh whole(x, y);
    ASSERT_EQ(whole.ier, 0);
    // The second run must use TRMESH's final order, since a rotation or a drop would otherwise
    // give the nodes different numbers in the two sets of lists.
    const std::vector<float> xs = whole.xs(), ys = whole.ys();
    RESET_TRIANGULATION_STATE();
    // Three nodes give the starting triangle; the extra room of N - 3 makes the lists as long as
    // those of the whole mesh, which the vector comparisons below need.
    Mesh one_by_one({xs[0], xs[1], xs[2]}, {ys[0], ys[1], ys[2]}, {}, whole.n - 3);
    ASSERT_EQ(one_by_one.ier, 0);
    ASSERT_TRUE(insert_from_nearest_nodes(whole.n, xs, ys, one_by_one.t, [&](int32_t k, int32_t start) {
        return one_by_one.add(k, xs[static_cast<size_t>(k - 1)], ys[static_cast<size_t>(k - 1)], 0, start);
    }));
    EXPECT_EQ(one_by_one.t.lnew, whole.t.lnew);
    EXPECT_EQ(one_by_one.t.lend, whole.t.lend);
    // Compared entry by entry, which is stricter than comparing triangles: the arcs must also have
    // been stored and swapped in the same sequence.
    EXPECT_EQ(one_by_one.t.list, whole.t.list);
    EXPECT_EQ(one_by_one.t.lptr, whole.t.lptr);
}

TEST_F(TrmeshTest, FourCocircularNodesKeepTheFirstDiagonal) {
    // Node 4 joins the triangle (1,2,3) across the arc 3->1; the square's two
    // diagonals are equally good, so 1-3 stays.
    Mesh m({0, 1, 1, 0}, {0, 0, 1, 1});
    ASSERT_EQ(m.ier, 0);
    // The other diagonal would give (1,2,4) and (2,3,4). The tie leaves the swap sum at zero,
    // which is not below the negative tolerance, so no swap takes place.
    EXPECT_EQ(triangles_of(m.t, 4), (std::set<Triangle>{{1, 2, 3}, {1, 3, 4}}));
}

TEST_F(TrmeshTest, SwapTestHonoursTheFamilyTolerance) {
    // Diagonal OLD1 (1,0) - OLD2 (-1,0), NEW1 (0,-1), NEW2 (0,h): the angle at
    // NEW1 is 90 degrees, and SIN1 COS2 + COS1 SIN2 = 2 (h^2 - 1), a swap exactly
    // when that is below -SWAP_TOLERANCE.
    struct Case {
        double h;
        bool with_tolerance_swaps, without_tolerance_swaps;
    };
    // Runs the cases in the precision of ZERO, whose type alone matters. Each case is tested right
    // after the reset and again once the family's tolerance is set, so a difference between the
    // two results comes from the tolerance.
    const auto run = [](auto zero, const Case* cases, size_t count) {
        using T = decltype(zero);
        for (size_t i = 0; i < count; ++i) {
            const Case& c = cases[i];
            const std::vector<T> x{1, -1, 0, 0}, y{0, 0, -1, static_cast<T>(c.h)};
            const OneBased<const T> xv(x.data(), 4), yv(y.data(), 4);
            RESET_TRIANGULATION_STATE();
            EXPECT_EQ(triangulation::SWAP_TEST<T>(3, 4, 1, 2, xv, yv), c.without_tolerance_swaps) << c.h;
            triangulation::set_swap_tolerance<T>();
            EXPECT_EQ(triangulation::SWAP_TEST<T>(3, 4, 1, 2, xv, yv), c.with_tolerance_swaps) << c.h;
        }
    };
    // The single tolerance is 20 * 2^-24, about 1.2e-6. It lies between 2^-21, about 4.8e-7, which
    // is ignored, and 2^-18, about 3.8e-6, which causes a swap.
    const Case single_cases[] = {
        {1.0, false, false},                      // cocircular
        {1.5, false, false},                      // both angles acute
        {1.0 - std::ldexp(1.0, -23), false, true}, // 2 (h^2 - 1) = -2^-21, within the tolerance
        {1.0 - std::ldexp(1.0, -20), true, true},  // -2^-18, beyond it
        {0.5, true, true},
    };
    run(0.0f, single_cases, std::size(single_cases));
    // The same bracket in double: the tolerance is 20 * 2^-53, about 2.2e-15. The sums are about
    // -2^-50 = -8.9e-16, within it, and -2^-46 = -1.4e-14, beyond it.
    const Case double_cases[] = {
        {1.0, false, false},
        {1.0 - std::ldexp(1.0, -52), false, true},
        {1.0 - std::ldexp(1.0, -48), true, true},
    };
    run(0.0, double_cases, std::size(double_cases));
}

TEST_F(TrmeshTest, AddnodOnAnExistingVertexChangesNothing) {
    std::vector<float> x, y;
    random_points(40, 43, x, y);
    // One spare slot, so that a node added by mistake would still fit and show up in the
    // comparisons rather than overrun the arrays.
    Mesh m(x, y, {}, 1);
    ASSERT_EQ(m.ier, 0);
    const Lists before = m.t;
    const std::vector<float> x_before = m.x, w_before = m.w;
    for (int32_t node : {1, 17, 40}) {
        // A point that coincides with a vertex is reported by a positive status, that vertex's
        // number. The W value 9 offered here must not replace the stored one.
        EXPECT_EQ(m.add(m.n + 1, m.x[static_cast<size_t>(node - 1)], m.y[static_cast<size_t>(node - 1)], 9, 5), node);
        EXPECT_EQ(m.n, 40);
        EXPECT_EQ(m.t.list, before.list);
        EXPECT_EQ(m.t.lptr, before.lptr);
        EXPECT_EQ(m.t.lend, before.lend);
        EXPECT_EQ(m.t.lnew, before.lnew);
        // The raw vector is compared, so the spare slot behind the last node is covered as well.
        EXPECT_EQ(m.x, x_before);
        EXPECT_EQ(m.w, w_before);
    }
}

TEST_F(TrmeshTest, AddnodOutsideTheHullKeepsItConvex) {
    std::vector<float> x, y;
    random_points(300, 47, x, y, 0, 0, 100, 100);
    Mesh m(x, y, {}, 40);
    ASSERT_EQ(m.ier, 0);
    for (int32_t i = 0; i < 40; ++i) {
        // 40 steps of 0.157 make about one full turn around (50, 50), while the radius cycles
        // through 75, 90, ..., 165, so the hull grows unevenly on each side.
        const double angle = 0.157 * i;
        const float r = 75.0f + static_cast<float>(i % 7) * 15.0f;
        // The start node 1 + (37 i) mod N stays within 1..N but jumps about, so the searches begin
        // in different parts of the mesh.
        ASSERT_EQ(m.add(m.n + 1, static_cast<float>(50 + r * std::cos(angle)), static_cast<float>(50 + r * std::sin(angle)),
                        -1, 1 + (i * 37) % m.n),
                  0)
            << i;
        // Checked after each insertion, so a failure names the step that broke the lists.
        ASSERT_EQ(check_structure(m.t, m.n, m.xs(), m.ys()), std::vector<std::string>{}) << i;
    }
    EXPECT_LE(worst_incircle(m.t, m.n, m.xs(), m.ys()), 1e-5L);
    const auto qhull = qhull_triangles(m.xs(), m.ys());
    if (!qhull) FAIL() << "qdelaunay absent or failed";
    EXPECT_EQ(triangles_of(m.t, m.n), *qhull);
}

TEST_F(TrmeshTest, AddnodShiftsNodesAndConstraintStarts) {
    std::vector<float> x, y;
    random_points(12, 53, x, y);
    Mesh m(x, y, {}, 1);
    ASSERT_EQ(m.ier, 0);
    const std::vector<float> x_before = m.xs(), w_before = m.ws();
    // One constraint curve that starts at node 9. Inserting at K = 3 moves nodes 3 to 12 up by
    // one, so its start must become 10.
    int32_t k = 3, ist = 1, ncc = 1, lcc = 9, status = 99;
    float xk = 500, yk = 501, wk = -8;
    // Called directly, because add() passes no constraints and hides LCC.
    ADDNOD(&k, &xk, &yk, &wk, &ist, &ncc, &lcc, &m.n, m.x.data(), m.y.data(), m.w.data(), m.t.list.data(),
           m.t.lptr.data(), m.t.lend.data(), &m.t.lnew, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(m.n, 13);
    EXPECT_EQ(lcc, 10);
    EXPECT_EQ(m.x[2], 500.0f);
    EXPECT_EQ(m.w[2], -8.0f);
    for (size_t i = 2; i < 12; ++i) {
        EXPECT_EQ(m.x[i + 1], x_before[i]);
        EXPECT_EQ(m.w[i + 1], w_before[i]);
    }
    // Passes only if the neighbour numbers in the lists were raised along with the nodes, since
    // the coordinates have already moved.
    EXPECT_EQ(check_structure(m.t, m.n, m.xs(), m.ys()), std::vector<std::string>{});
    // K must stay below the constraint nodes 10..13.
    const Lists before = m.t;
    // The coordinates are still those of node 3, so a status of -1 rather than 3 shows that K is
    // checked before the point is located.
    k = 11;
    ADDNOD(&k, &xk, &yk, &wk, &ist, &ncc, &lcc, &m.n, m.x.data(), m.y.data(), m.w.data(), m.t.list.data(),
           m.t.lptr.data(), m.t.lend.data(), &m.t.lnew, &status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(m.n, 13);
    EXPECT_EQ(lcc, 10);
    EXPECT_EQ(m.t.list, before.list);
}

TEST_F(TrmeshTest, AddnodRefusesANodeCountNoTriangulationHas) {
    // Fewer than 3 nodes, or so many that one more overflows the lists: -1,
    // with LNEW 7 (the first triangle's) so that only N is wrong.
    std::vector<float> x, y;
    random_points(20, 9, x, y);
    Mesh m(x, y, {}, 1);
    ASSERT_EQ(m.ier, 0);
    const Lists before = m.t;
    const std::vector<float> x_before = m.x;
    for (const int32_t bad_n : {0, 2, triangulation::kMaxNodes}) {
        // LNEW is set again for each count, and K below is N + 1, the ordinary place for
        // appending, so neither is the reason for the refusal.
        m.n = bad_n;
        m.t.lnew = 7;
        EXPECT_EQ(m.add(bad_n + 1, 0.5f, 0.5f, 1, 1), -1) << bad_n;
        EXPECT_EQ(m.n, bad_n);
        EXPECT_EQ(m.t.lnew, 7);
        EXPECT_EQ(m.t.list, before.list) << bad_n;
        EXPECT_EQ(m.t.lend, before.lend) << bad_n;
        // N no longer describes the vectors here, so the whole of X is compared; xs() would cut it
        // at the false count.
        EXPECT_EQ(m.x, x_before) << bad_n;
    }
}

TEST_F(TrmeshTest, RandomStartsFindTheSameTriangle) {
    std::vector<float> x, y;
    random_points(300, 59, x, y);
    Mesh m(x, y);
    ASSERT_EQ(m.ier, 0);
    const OneBased<const float> xv(m.x.data(), m.n), yv(m.y.data(), m.n);
    const ConstIndexView list(m.t.list.data(), static_cast<std::ptrdiff_t>(m.t.list.size())),
        lptr(m.t.lptr.data(), static_cast<std::ptrdiff_t>(m.t.lptr.size())), lend(m.t.lend.data(), m.n);
    std::vector<float> px, py;
    random_points(40, 61, px, py, 50, 50, 900, 900);
    for (size_t p = 0; p < px.size(); ++p) {
        int32_t a1, a2, a3, b1, b2, b3;
        // The search from node 7, an ordinary start, gives the reference triangle for this point.
        ASSERT_EQ(triangulation::FIND_TRIANGLE<float>(7, px[p], py[p], m.n, xv, yv, list, lptr, lend, a1, a2, a3), 0);
        ASSERT_NE(a3, 0);
        // Neither 0 nor N + 1 is a node number, so the search has to pick its own start at random.
        for (const int32_t start : {0, m.n + 1}) {
            ASSERT_EQ(
                triangulation::FIND_TRIANGLE<float>(start, px[p], py[p], m.n, xv, yv, list, lptr, lend, b1, b2, b3),
                0);
            // The same triangle may be reported from a different first vertex, so both are brought
            // to one form before they are compared.
            EXPECT_EQ(canonical({a1, a2, a3}), canonical({b1, b2, b3}));
        }
    }
    // The seeds are 1 after the reset. The single family's must have moved on, while the double
    // family's, checked next, must not.
    EXPECT_NE(triangulation::single_precision_state().seed1, 1) << "random starts drew on the single family's seeds";
    EXPECT_EQ(triangulation::double_precision_state().seed1, 1);
}

TEST_F(TrmeshTest, CoordinatesThatAreNotNumbersAreRefused) {
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        std::vector<float> x{0, 1, 0, 2, 3}, y{0, 0, 1, 2, 1};
        // The bad value is in node 4, so the first three nodes alone would make a good triangle;
        // the coordinates must be checked before any node is moved.
        x[3] = bad;
        Mesh m(x, y);
        EXPECT_EQ(m.ier, -5);
        EXPECT_EQ(m.n, 5);
        EXPECT_EQ(m.ws(), (std::vector<float>{1, 2, 3, 4, 5})) << "arrays unchanged";
    }
    // ADDNOD makes the same check for a single new node: a valid mesh of four refuses the NaN with
    // -5 and keeps its count, although there is room for a fifth.
    Mesh m({0, 1, 0, 2}, {0, 0, 1, 2}, {}, 1);
    ASSERT_EQ(m.ier, 0);
    EXPECT_EQ(m.add(5, std::numeric_limits<float>::quiet_NaN(), 0.5f, 0, 1), -5);
    EXPECT_EQ(m.n, 4);
}

} // namespace
