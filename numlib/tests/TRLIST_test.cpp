// TRLIST: the exact triangle list of a small lattice with 3, 6 and 9 rows, the
// consistency of neighbours and arcs on larger triangulations, the grouping of
// triangles by constraint region, and the statuses for bad arguments and
// invalid lists.
#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "numlib/include/quantrel.h"
#include "numlib/tests/TriangulationTesting.h"

namespace {

using namespace triangulation_testing;

// The lists of the 3 x 3 unit lattice (rows downwards) with every diagonal
// from K to K+4:
//   1 2 3
//   4 5 6
//   7 8 9
const std::vector<std::vector<int32_t>> kUnitLatticeLists = {
    {4, 5, -2}, {1, 5, 6, -3}, {2, -6}, {7, 8, 5, -1}, {2, 1, 4, 8, 9, 6},
    {3, 2, 5, -9}, {8, -4}, {9, 5, 4, -7}, {6, 5, -8},
};

// Its triangle list with 9 rows, worked out by hand from the lists: vertices,
// the triangles across the sides opposite vertices 1, 2, 3, and those sides' arcs.
const std::vector<std::array<int32_t, 9>> kUnitLatticeTriangles = {
    {1, 4, 5, 6, 2, 0, 10, 3, 1},   {1, 5, 2, 3, 0, 1, 4, 2, 3},    {2, 5, 6, 8, 4, 2, 15, 7, 4},
    {2, 6, 3, 0, 0, 3, 5, 6, 7},    {4, 7, 8, 0, 6, 0, 8, 11, 9},   {4, 8, 5, 7, 1, 5, 13, 10, 11},
    {5, 8, 9, 0, 8, 6, 12, 16, 13}, {5, 9, 6, 0, 3, 7, 14, 15, 16},
};

struct TriangleList {
    int32_t ier = 99;
    int32_t nt = -1;
    int32_t nrow;
    std::vector<int32_t> ltri;
    std::vector<int32_t> lct;

    int32_t at(int32_t row, int32_t column) const {
        return ltri[static_cast<size_t>((column - 1) * nrow + row - 1)];
    }
};

TriangleList run_trlist(const Lists& t, int32_t n, int32_t nrow, std::vector<int32_t> lcc = {}) {
    TriangleList r;
    r.nrow = nrow;
    r.ltri.assign(static_cast<size_t>(std::max(9 * (2 * n - 5), 9)), -7);
    r.lct.assign(std::max<size_t>(lcc.size(), 1), -7);
    int32_t ncc = static_cast<int32_t>(lcc.size());
    if (lcc.empty()) lcc.push_back(0);
    TRLIST(&ncc, lcc.data(), &n, t.list.data(), t.lptr.data(), t.lend.data(), &nrow, &r.nt, r.ltri.data(),
           r.lct.data(), &r.ier);
    return r;
}

// Independent checks of a list with 9 rows for the valid lists T of nodes
// 1..N: the vertex rows hold triangles_of(T), counterclockwise as stored, the
// smallest first; every side's neighbour shares that side and points back
// across it; boundary sides are hull arcs; each arc's number is shared by the
// two sides of the arc and the numbers run 1..NT+N-1.
void expect_consistent(const TriangleList& r, const Lists& t, int32_t n) {
    ASSERT_EQ(r.ier, 0);
    std::set<Triangle> listed;
    for (int32_t c = 1; c <= r.nt; ++c) {
        const Triangle tri{r.at(1, c), r.at(2, c), r.at(3, c)};
        EXPECT_EQ(canonical(tri), tri) << "column " << c << " starts with its smallest vertex";
        listed.insert(tri);
    }
    EXPECT_EQ(listed, triangles_of(t, n));
    EXPECT_EQ(static_cast<size_t>(r.nt), listed.size()) << "each triangle once";

    std::set<std::pair<int32_t, int32_t>> hull_arcs;
    for (int32_t k = 1; k <= n; ++k) {
        const std::vector<int32_t> nb = neighbours_of(t, k);
        if (nb.back() < 0) hull_arcs.insert({k, nb.front()});
    }
    std::map<int32_t, int32_t> arc_uses;
    for (int32_t c = 1; c <= r.nt; ++c) {
        for (int32_t i = 1; i <= 3; ++i) {
            // The side opposite vertex I runs from vertex I+1 to vertex I+2.
            const int32_t a = r.at(i % 3 + 1, c);
            const int32_t b = r.at((i + 1) % 3 + 1, c);
            const int32_t across = r.at(i + 3, c);
            const int32_t arc = r.at(i + 6, c);
            ++arc_uses[arc];
            if (across == 0) {
                EXPECT_TRUE(hull_arcs.count({a, b})) << "column " << c << " side " << i << " is not a hull arc";
                continue;
            }
            ASSERT_GE(across, 1);
            ASSERT_LE(across, r.nt);
            bool found = false;
            for (int32_t l = 1; l <= 3; ++l) {
                const int32_t p = r.at(l % 3 + 1, across);
                const int32_t q = r.at((l + 1) % 3 + 1, across);
                if (p == b && q == a) {
                    found = true;
                    EXPECT_EQ(r.at(l + 3, across), c) << "neighbour of column " << c << " does not point back";
                    EXPECT_EQ(r.at(l + 6, across), arc) << "arc number differs across column " << c;
                }
            }
            EXPECT_TRUE(found) << "column " << across << " does not share side " << i << " of column " << c;
        }
    }
    EXPECT_EQ(static_cast<int32_t>(arc_uses.size()), r.nt + n - 1);
    EXPECT_EQ(arc_uses.begin()->first, 1);
    EXPECT_EQ(arc_uses.rbegin()->first, r.nt + n - 1);
}

TEST(Trlist, UnitLatticeTableWithThreeSixAndNineRows) {
    const Lists t = lists_from_neighbours(kUnitLatticeLists);
    for (const int32_t nrow : {3, 6, 9}) {
        const TriangleList r = run_trlist(t, 9, nrow);
        ASSERT_EQ(r.ier, 0) << nrow;
        ASSERT_EQ(r.nt, 8) << nrow;
        for (int32_t c = 1; c <= 8; ++c)
            for (int32_t row = 1; row <= nrow; ++row)
                EXPECT_EQ(r.at(row, c), kUnitLatticeTriangles[static_cast<size_t>(c - 1)][static_cast<size_t>(row - 1)])
                    << "NROW " << nrow << " row " << row << " column " << c;
        EXPECT_EQ(r.ltri[static_cast<size_t>(8 * nrow)], -7) << "nothing written after the last column";
    }
}

TEST(Trlist, RandomTriangulationsAreListedConsistently) {
    for (const int32_t n : {3, 4, 50, 5000}) {
        std::vector<double> x, y;
        random_points(static_cast<size_t>(n), 100 + static_cast<uint32_t>(n), x, y, 3e5, 6e6, 500, 800);
        Lists t(n);
        std::vector<double> w(static_cast<size_t>(n), 0.0);
        int32_t ier = 99;
        RESET_TRIANGULATION_STATE();
        TRMESH8(&n, x.data(), y.data(), w.data(), t.list.data(), t.lptr.data(), t.lend.data(), &t.lnew, &ier);
        ASSERT_EQ(ier, 0);
        const TriangleList r = run_trlist(t, n, 9);
        SCOPED_TRACE(n);
        expect_consistent(r, t, n);
        int32_t boundary = 0;
        for (int32_t k = 1; k <= n; ++k) boundary += neighbours_of(t, k).back() < 0;
        EXPECT_EQ(r.nt, 2 * n - boundary - 2);
        for (int32_t c = 2; c <= r.nt; ++c) EXPECT_LE(r.at(1, c - 1), r.at(1, c)) << "ordered by first vertex";
    }
}

// Whether (PX, PY) lies inside the polygon of nodes FIRST..LAST.
bool inside_polygon(const std::vector<double>& x, const std::vector<double>& y, int32_t first, int32_t last, double px,
                    double py) {
    bool inside = false;
    for (int32_t i = first, j = last; i <= last; j = i++) {
        const double xi = x[static_cast<size_t>(i - 1)], yi = y[static_cast<size_t>(i - 1)];
        const double xj = x[static_cast<size_t>(j - 1)], yj = y[static_cast<size_t>(j - 1)];
        if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
}

TEST(Trlist, ConstraintRegionTrianglesComeLastGroupedByCurve) {
    // A square with two free nodes and two counterclockwise curves: a
    // quadrilateral (nodes 7-10) and a triangle (nodes 11-13), placed so that
    // their arcs are Delaunay arcs (the lists are as constraint insertion leaves them).
    const std::vector<double> x{0, 10, 10, 0, 5, 1, 2, 4, 4.1, 2.1, 6, 8, 7};
    const std::vector<double> y{0, 0, 10, 10, 1, 6, 2, 2.2, 4, 3.9, 6, 6.5, 8};
    int32_t n = 13;
    Lists t(n);
    std::vector<double> w(13, 0.0);
    int32_t ier = 99;
    TRMESH8(&n, x.data(), y.data(), w.data(), t.list.data(), t.lptr.data(), t.lend.data(), &t.lnew, &ier);
    ASSERT_EQ(ier, 0);
    const std::vector<std::pair<int32_t, int32_t>> curves{{7, 10}, {11, 13}};
    for (const auto& [first, last] : curves)
        for (int32_t k = first; k <= last; ++k) {
            const int32_t next = k == last ? first : k + 1;
            bool present = false;
            for (const int32_t v : neighbours_of(t, k)) present |= std::abs(v) == next;
            ASSERT_TRUE(present) << "fixture: curve arc " << k << "-" << next;
        }

    for (const int32_t nrow : {6, 9}) {
        const TriangleList r = run_trlist(t, n, nrow, {7, 11});
        ASSERT_EQ(r.ier, 0);
        ASSERT_EQ(r.nt, static_cast<int32_t>(triangles_of(t, n).size()));
        // Two triangles inside the quadrilateral, one inside the triangle.
        EXPECT_EQ(r.lct[0], r.nt - 2);
        EXPECT_EQ(r.lct[1], r.nt);
        for (int32_t c = 1; c <= r.nt; ++c) {
            double cx = 0, cy = 0;
            for (int32_t row = 1; row <= 3; ++row) {
                cx += x[static_cast<size_t>(r.at(row, c) - 1)] / 3;
                cy += y[static_cast<size_t>(r.at(row, c) - 1)] / 3;
            }
            const int32_t region = inside_polygon(x, y, 7, 10, cx, cy) ? 1 : inside_polygon(x, y, 11, 13, cx, cy) ? 2 : 0;
            const int32_t expected = c < r.lct[0] ? 0 : c < r.lct[1] ? 1 : 2;
            EXPECT_EQ(region, expected) << "column " << c;
        }
        if (nrow == 9) {
            expect_consistent(r, t, n);
        } else {
            // Across a curve arc, outside and inside triangles point at each other.
            for (int32_t c = r.lct[0]; c <= r.nt; ++c)
                for (int32_t i = 4; i <= 6; ++i) {
                    const int32_t across = r.at(i, c);
                    ASSERT_GT(across, 0);
                    bool back = false;
                    for (int32_t l = 4; l <= 6; ++l) back |= r.at(l, across) == c;
                    EXPECT_TRUE(back) << c << " -> " << across;
                }
        }
        // Unconstrained triangles in order of their first vertex, and the same for each region.
        for (int32_t c = 2; c <= r.nt; ++c) {
            if (c == r.lct[0] || c == r.lct[1]) continue;
            EXPECT_LE(r.at(1, c - 1), r.at(1, c)) << c;
        }
    }
}

TEST(Trlist, BadArgumentsGiveOneAndNoTriangles) {
    const Lists t = lists_from_neighbours(kUnitLatticeLists);
    struct Case {
        const char* what;
        int32_t ncc, n, nrow;
        std::vector<int32_t> lcc;
    };
    const Case cases[] = {
        {"NROW 4", 0, 9, 4, {}},
        {"NROW 7", 0, 9, 7, {}},
        {"NROW 0", 0, 9, 0, {}},
        {"negative NCC", -1, 9, 6, {}},
        {"two nodes", 0, 2, 6, {}},
        {"last curve of two nodes", 1, 9, 6, {8}},
        {"curves of two nodes", 2, 9, 6, {5, 7}},
        {"first curve at node 0", 2, 9, 6, {0, 6}},
        {"curves out of order", 2, 9, 6, {6, 3}},
    };
    for (const Case& c : cases) {
        TriangleList r;
        r.nrow = 9;
        r.ltri.assign(9 * 13, -7);
        r.lct.assign(3, -7);
        std::vector<int32_t> lcc = c.lcc;
        lcc.resize(3, 0);
        int32_t ncc = c.ncc, n = c.n, nrow = c.nrow;
        r.nt = 5;
        TRLIST(&ncc, lcc.data(), &n, t.list.data(), t.lptr.data(), t.lend.data(), &nrow, &r.nt, r.ltri.data(),
               r.lct.data(), &r.ier);
        EXPECT_EQ(r.ier, 1) << c.what;
        EXPECT_EQ(r.nt, 0) << c.what;
    }
}

TEST(Trlist, InvalidListsGiveTwoAndNoTriangles) {
    struct Case {
        const char* what;
        void (*spoil)(Lists&);
        bool seen_without_neighbours; // found by the walk of each node's list alone (NROW 3)
    };
    const Case cases[] = {
        // Node 5 drops 8 from its list (8 is listed as 9): 8 still names 5.
        {"one-way neighbour", [](Lists& t) { t.L(t.E(5) - 2) = 9; }, false},
        {"neighbour beyond N", [](Lists& t) { t.L(t.E(5) - 1) = 40; }, true},
        {"pointer out of the entries", [](Lists& t) { t.P(t.E(4)) = 1000; }, true},
        {"list that never closes", [](Lists& t) { t.P(t.E(5)) = t.E(5) - 1; }, false},
        {"LEND out of range", [](Lists& t) { t.E(2) = -3; }, true},
        {"node its own neighbour", [](Lists& t) { t.L(t.E(5) - 5) = 5; }, true},
    };
    for (const Case& c : cases) {
        Lists t = lists_from_neighbours(kUnitLatticeLists);
        c.spoil(t);
        for (const int32_t nrow : {3, 6, 9}) {
            if (nrow == 3 && !c.seen_without_neighbours) continue;
            const TriangleList r = run_trlist(t, 9, nrow);
            EXPECT_EQ(r.ier, 2) << c.what << " NROW " << nrow;
            EXPECT_EQ(r.nt, 0) << c.what;
        }
    }
    // The lists of a tetrahedron's surface: four triangles, one more than a
    // plane triangulation of 4 nodes has room for in LTRI.
    const Lists closed = lists_from_neighbours({{2, 3, 4}, {3, 1, 4}, {1, 2, 4}, {1, 3, 2}});
    for (const int32_t nrow : {3, 6, 9}) {
        const TriangleList r = run_trlist(closed, 4, nrow);
        EXPECT_EQ(r.ier, 2) << "closed surface, NROW " << nrow;
        EXPECT_EQ(r.nt, 0);
        EXPECT_TRUE(std::all_of(r.ltri.begin() + 3 * nrow, r.ltri.end(), [](int32_t v) { return v == -7; }))
            << "written past the room of 2N-5 triangles, NROW " << nrow;
    }
}

} // namespace
