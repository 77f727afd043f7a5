// The lattice triangulation TRMSHR8 / TRMSHR: the exact lists of small
// lattices, the diagonal choices, the boundary completion, the statuses, and
// qhull's Delaunay triangulation of jittered lattices.
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "numlib/include/quantrel.h"
#include "numlib/tests/TriangulationTesting.h"
#include "numlib/triangulation/TriangulationLists.h"

namespace {

using namespace triangulation_testing;

// The nodes of NX x NY lattice rows running downwards: node K = (J-1) NX + I at
// (I-1 + SHEAR (J-1), 1-J).
template <typename T>
void lattice(int32_t nx, int32_t ny, std::vector<T>& x, std::vector<T>& y, double shear = 0.0) {
    x.clear();
    y.clear();
    for (int32_t j = 1; j <= ny; ++j)
        for (int32_t i = 1; i <= nx; ++i) {
            x.push_back(static_cast<T>(i - 1 + shear * (j - 1)));
            y.push_back(static_cast<T>(1 - j));
        }
}

template <typename T>
struct LatticeRun {
    Lists t;
    int32_t nit;
    int32_t ier = 99;
    int32_t n;

    LatticeRun(int32_t nx, int32_t ny, const std::vector<T>& x, const std::vector<T>& y, int32_t passes)
        : t(std::max(3, nx * ny)), nit(passes), n(nx * ny) {
        std::vector<T> w(x.size(), T(0));
        if constexpr (std::is_same_v<T, double>)
            TRMSHR8(&nx, &ny, x.data(), y.data(), w.data(), &nit, t.list.data(), t.lptr.data(), t.lend.data(),
                    &t.lnew, &ier);
        else
            TRMSHR(&nx, &ny, x.data(), y.data(), w.data(), &nit, t.list.data(), t.lptr.data(), t.lend.data(),
                   &t.lnew, &ier);
    }
};

// The lists of the 3 x 3 unit lattice with every diagonal from K to K+4:
//   1 2 3
//   4 5 6
//   7 8 9
const std::vector<std::vector<int32_t>> kUnitLatticeLists = {
    {4, 5, -2}, {1, 5, 6, -3}, {2, -6}, {7, 8, 5, -1}, {2, 1, 4, 8, 9, 6},
    {3, 2, 5, -9}, {8, -4}, {9, 5, 4, -7}, {6, 5, -8},
};

class TrmshrTest : public ::testing::Test {
protected:
    void SetUp() override { RESET_TRIANGULATION_STATE(); }
};

TEST_F(TrmshrTest, UnitLatticeListsForEachPassLimit) {
    std::vector<double> x, y;
    lattice(3, 3, x, y);
    struct Case {
        int32_t passes;
        int32_t nit_out;
    };
    for (const Case c : {Case{5, 2}, Case{1, 1}}) {
        LatticeRun<double> r(3, 3, x, y, c.passes);
        EXPECT_EQ(r.ier, 0);
        EXPECT_EQ(r.nit, c.nit_out);
        EXPECT_EQ(r.t.lnew, 33);
        for (int32_t k = 1; k <= 9; ++k)
            EXPECT_EQ(neighbours_of(r.t, k), kUnitLatticeLists[static_cast<size_t>(k - 1)]) << "node " << k;
        EXPECT_EQ(check_structure(r.t, 9, x, y), std::vector<std::string>{});
    }
}

TEST_F(TrmshrTest, WithoutPassesEveryCellIsSplitFromKPlusOneToKPlusNx) {
    std::vector<double> x, y;
    lattice(3, 3, x, y);
    LatticeRun<double> r(3, 3, x, y, 0);
    EXPECT_EQ(r.ier, 0);
    EXPECT_EQ(r.nit, 0);
    EXPECT_EQ(neighbours_of(r.t, 5), (std::vector<int32_t>{2, 4, 7, 8, 6, 3}));
    EXPECT_EQ(check_structure(r.t, 9, x, y), std::vector<std::string>{});

    std::vector<double> x2, y2;
    lattice(2, 2, x2, y2);
    LatticeRun<double> square(2, 2, x2, y2, 0);
    EXPECT_EQ(square.ier, 0);
    EXPECT_EQ(triangles_of(square.t, 4), (std::set<Triangle>{{1, 3, 2}, {2, 3, 4}}));
}

TEST_F(TrmshrTest, ShearedRowsTakeTheShortDiagonals) {
    std::vector<double> x, y;
    lattice(4, 3, x, y, 0.4);
    LatticeRun<double> r(4, 3, x, y, 5);
    ASSERT_EQ(r.ier, 0);
    EXPECT_EQ(check_structure(r.t, 12, x, y), std::vector<std::string>{});
    for (int32_t k = 1; k <= 12; ++k) {
        if (k % 4 == 0 || k > 8) continue; // not a cell's upper-left corner
        bool short_diagonal = false;
        for (const int32_t v : neighbours_of(r.t, k + 1)) short_diagonal |= std::abs(v) == k + 4;
        EXPECT_TRUE(short_diagonal) << "cell " << k;
    }
}

TEST_F(TrmshrTest, AReflexBoundaryNodeIsClosedOffByANewArc) {
    // The middle node of the top row lies below the line of its neighbours.
    const std::vector<double> x{0, 1, 2, 0, 1, 2}, y{0, -0.5, 0, -1, -1.5, -1};
    LatticeRun<double> r(3, 2, x, y, 2);
    EXPECT_EQ(r.ier, 0);
    EXPECT_EQ(r.nit, 2);
    EXPECT_EQ(r.t.lnew, 21);
    const std::vector<int32_t> two = neighbours_of(r.t, 2);
    EXPECT_GT(two.back(), 0) << "node 2 is interior";
    EXPECT_TRUE(triangles_of(r.t, 6).count({1, 2, 3})) << "arc 1-3 closes the triangle (1, 2, 3)";
    EXPECT_EQ(check_structure(r.t, 6, x, y), std::vector<std::string>{});
}

TEST_F(TrmshrTest, StatusesForBadArgumentsAndCells) {
    std::vector<double> x, y;
    lattice(3, 3, x, y);
    struct Case {
        const char* what;
        int32_t nx, ny, passes;
        std::vector<double> x, y;
        int32_t ier;
    };
    std::vector<double> upwards_y(y.size());
    for (size_t i = 0; i < y.size(); ++i) upwards_y[i] = -y[i];
    std::vector<double> folded_x = x, folded_y = y;
    folded_x[8] = 1.2; // node 9 pushed into its cell: cell 5 is no longer convex
    folded_y[8] = -1.2;
    const Case cases[] = {
        {"one column", 1, 3, 1, x, y, -1},
        {"one row", 3, 1, 1, x, y, -1},
        {"negative NIT", 3, 3, -1, x, y, -1},
        {"rows numbered upwards", 3, 3, 1, x, upwards_y, 1},
        {"a non-convex cell", 3, 3, 1, folded_x, folded_y, 5},
    };
    for (const Case& c : cases) {
        LatticeRun<double> r(c.nx, c.ny, c.x, c.y, c.passes);
        EXPECT_EQ(r.ier, c.ier) << c.what;
        EXPECT_EQ(r.nit, 0) << c.what;
    }
    // Without passes nothing is tested: the upward lattice is split anyway.
    LatticeRun<double> untested(3, 3, x, upwards_y, 0);
    EXPECT_EQ(untested.ier, 0);
}

TEST_F(TrmshrTest, AStrongShearNeedsSeveralPassesAndEndsDelaunay) {
    // Rows shifted by three columns each: most lattice arcs are swapped, more
    // than one pass is needed, and the final triangulation is qhull's.
    std::vector<double> x, y;
    lattice(12, 9, x, y, 3.0);
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> jitter(-0.05, 0.05);
    for (size_t i = 0; i < x.size(); ++i) {
        x[i] += jitter(rng);
        y[i] += jitter(rng);
    }
    LatticeRun<double> limited(12, 9, x, y, 2);
    EXPECT_EQ(limited.ier, -2);
    EXPECT_EQ(limited.nit, 2);
    EXPECT_EQ(check_structure(limited.t, 108, x, y), std::vector<std::string>{}) << "valid even when cut short";

    LatticeRun<double> r(12, 9, x, y, 100);
    ASSERT_EQ(r.ier, 0);
    EXPECT_GT(r.nit, 2);
    EXPECT_EQ(check_structure(r.t, 108, x, y), std::vector<std::string>{});
    EXPECT_LE(worst_incircle(r.t, 108, x, y), 1e-12L);
    const auto qhull = qhull_triangles(x, y);
    if (!qhull) FAIL() << "qdelaunay absent or failed";
    EXPECT_EQ(triangles_of(r.t, 108), *qhull);
}

TEST_F(TrmshrTest, JitteredLatticeGivesQhullsTriangles) {
    // A 30 x 20 lattice with every node moved at random by up to a fifth of a
    // cell (the cells stay convex): boundary nodes turn reflex and need closing off.
    const int32_t nx = 30, ny = 20;
    std::vector<double> x, y;
    lattice(nx, ny, x, y);
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> jitter(-0.2, 0.2);
    for (size_t i = 0; i < x.size(); ++i) {
        x[i] = 250.0 * (x[i] + jitter(rng)) + 4.5e5;
        y[i] = 250.0 * (y[i] + jitter(rng)) + 6.2e6;
    }
    LatticeRun<double> r(nx, ny, x, y, 200);
    ASSERT_EQ(r.ier, 0);
    EXPECT_EQ(check_structure(r.t, nx * ny, x, y), std::vector<std::string>{});
    int32_t hull_nodes = 0;
    for (int32_t k = 1; k <= nx * ny; ++k) hull_nodes += neighbours_of(r.t, k).back() < 0;
    EXPECT_LT(hull_nodes, 2 * (nx + ny) - 4) << "some lattice boundary nodes were closed off";
    const auto qhull = qhull_triangles(x, y);
    if (!qhull) FAIL() << "qdelaunay absent or failed";
    EXPECT_EQ(triangles_of(r.t, nx * ny), *qhull);
}

TEST_F(TrmshrTest, SinglePrecisionTwinGivesTheSameListsAndSetsItsOwnTolerance) {
    std::vector<float> x, y;
    lattice(3, 3, x, y);
    LatticeRun<float> r(3, 3, x, y, 5);
    EXPECT_EQ(r.ier, 0);
    EXPECT_EQ(r.nit, 2);
    for (int32_t k = 1; k <= 9; ++k)
        EXPECT_EQ(neighbours_of(r.t, k), kUnitLatticeLists[static_cast<size_t>(k - 1)]) << "node " << k;
    EXPECT_EQ(triangulation::family_state<float>().swap_tolerance, 20.0f * std::ldexp(1.0f, -24));
    EXPECT_EQ(triangulation::family_state<double>().swap_tolerance, 0.0) << "the double family untouched";

    std::vector<double> xd, yd;
    lattice(3, 3, xd, yd);
    LatticeRun<double> rd(3, 3, xd, yd, 5);
    EXPECT_EQ(triangulation::family_state<double>().swap_tolerance, 20.0 * std::ldexp(1.0, -53));
}

} // namespace
