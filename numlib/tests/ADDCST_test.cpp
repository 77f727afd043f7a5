// ADDCST and ADDCST8: constraint curves on the triangulations of TRMESH and
// TRMESH8, one suite for both families. Checked independently: every curve arc
// present, the lists' invariants, the empty-circle property of every other arc
// in long double, the constraint regions' triangles, and CGAL's constrained
// Delaunay triangulation of the same points and segments.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "numlib/include/quantrel.h"
#include "numlib/tests/ConstrainedDelaunayOracle.h"
#include "numlib/tests/ConstraintTesting.h"
#include "numlib/tests/TriangulationTesting.h"

namespace {

using namespace triangulation_testing;

// The family's triangulation and constraint routines.
template <typename T>
struct Family;
template <>
struct Family<float> {
    static constexpr long double kDelaunaySlack = 1e-5L;
    static void triangulate(int32_t& n, std::vector<float>& x, std::vector<float>& y, std::vector<float>& w, Lists& t,
                            int32_t& ier) {
        TRMESH(&n, x.data(), y.data(), w.data(), t.list.data(), t.lptr.data(), t.lend.data(), &t.lnew, &ier);
    }
    static void constrain(int32_t ncc, const int32_t* lcc, int32_t n, const std::vector<float>& x,
                          const std::vector<float>& y, Lists& t, int32_t& ier) {
        ADDCST(&ncc, lcc, &n, x.data(), y.data(), t.list.data(), t.lptr.data(), t.lend.data(), &ier);
    }
};
template <>
struct Family<double> {
    static constexpr long double kDelaunaySlack = 1e-12L;
    static void triangulate(int32_t& n, std::vector<double>& x, std::vector<double>& y, std::vector<double>& w,
                            Lists& t, int32_t& ier) {
        TRMESH8(&n, x.data(), y.data(), w.data(), t.list.data(), t.lptr.data(), t.lend.data(), &t.lnew, &ier);
    }
    static void constrain(int32_t ncc, const int32_t* lcc, int32_t n, const std::vector<double>& x,
                          const std::vector<double>& y, Lists& t, int32_t& ier) {
        ADDCST8(&ncc, lcc, &n, x.data(), y.data(), t.list.data(), t.lptr.data(), t.lend.data(), &ier);
    }
};

// A triangulation of the scene's nodes (in their order: the scenes keep clear
// of the single family's node dropping and rotation) and its constraint call.
template <typename T>
struct Constrained {
    Scene<T> s;
    Lists t;
    int32_t n;
    int32_t mesh_ier = 99;
    std::string output; // what the constraint call wrote to standard output

    explicit Constrained(Scene<T> scene) : s(std::move(scene)), t(scene_size()), n(s.n()) {
        std::vector<T> w(s.x.size(), 0);
        Family<T>::triangulate(n, s.x, s.y, w, t, mesh_ier);
    }
    int32_t scene_size() const { return s.n(); }

    int32_t constrain() { return constrain(static_cast<int32_t>(s.lcc.size()), s.lcc); }
    int32_t constrain(int32_t ncc, const std::vector<int32_t>& lcc, int32_t nodes = -1) {
        int32_t ier = 99;
        const int32_t dummy = 0;
        testing::internal::CaptureStdout();
        Family<T>::constrain(ncc, lcc.empty() ? &dummy : lcc.data(), nodes < 0 ? n : nodes, s.x, s.y, t, ier);
        output = testing::internal::GetCapturedStdout();
        return ier;
    }
};

template <typename T>
Scene<T> scene(std::vector<T> x, std::vector<T> y, std::vector<int32_t> lcc) {
    Scene<T> s;
    s.x = std::move(x);
    s.y = std::move(y);
    s.lcc = std::move(lcc);
    return s;
}

// Every check of a successful constraint call: the arcs, the structure, the
// empty circles of the free arcs, each region's triangles made of its curve's
// nodes only and covering its polygon, and CGAL's constrained Delaunay
// triangulation.
// GENERAL_POSITION: no four nodes cocircular, so that the triangulation is
// unique and CGAL's can be compared triangle for triangle.
template <typename T>
void expect_constrained_delaunay(const Constrained<T>& c, const std::string& what, bool general_position = true) {
    const std::vector<Arc> arcs = curve_arcs(c.s.lcc, c.n);
    EXPECT_EQ(missing_arcs(c.t, c.s.lcc, c.n), std::vector<Arc>{}) << what;
    EXPECT_EQ(check_structure(c.t, c.n, c.s.x, c.s.y), std::vector<std::string>{}) << what;
    EXPECT_LE(worst_incircle(c.t, c.n, c.s.x, c.s.y, undirected(arcs)), Family<T>::kDelaunaySlack) << what;

    const std::set<Triangle> triangles = triangles_of(c.t, c.n);
    for (const std::vector<int32_t>& nodes : curve_nodes(c.s.lcc, c.n)) {
        long double area = 0;
        for (const Triangle& tri : region_triangles(triangles, nodes, c.s.x, c.s.y)) {
            for (const int32_t v : tri)
                EXPECT_TRUE(v >= nodes.front() && v <= nodes.back())
                    << what << ": node " << v << " in the region of the curve from " << nodes.front();
            area += area_of(tri, c.s.x, c.s.y);
        }
        // A counterclockwise curve's region is its polygon: its triangles cover it.
        long double polygon2 = 0;
        for (size_t i = 0; i < nodes.size(); ++i) {
            const size_t a = static_cast<size_t>(nodes[i] - 1);
            const size_t b = static_cast<size_t>(nodes[(i + 1) % nodes.size()] - 1);
            polygon2 += static_cast<long double>(c.s.x[a]) * c.s.y[b] - static_cast<long double>(c.s.x[b]) * c.s.y[a];
        }
        if (polygon2 > 0) {
            EXPECT_NEAR(static_cast<double>(area), static_cast<double>(polygon2 / 2), 1e-6 * static_cast<double>(polygon2))
                << what;
        }
    }

    if (!general_position) return;
    ASSERT_TRUE(cgal_available()) << "CGAL (libcgal-dev) is not installed";
    std::vector<double> xd(c.s.x.begin(), c.s.x.end());
    std::vector<double> yd(c.s.y.begin(), c.s.y.end());
    const auto cdt = cgal_constrained_delaunay(xd, yd, arcs);
    ASSERT_TRUE(cdt.has_value()) << what << ": CGAL refused the scene";
    EXPECT_EQ(triangles, *cdt) << what;
}

template <typename T>
class AddcstTest : public ::testing::Test {
protected:
    void SetUp() override { RESET_TRIANGULATION_STATE(); }
};
using Families = ::testing::Types<float, double>;
TYPED_TEST_SUITE(AddcstTest, Families);

// Free nodes 1..3 inside the square (0,0)-(10,10), then the square as the curve 4..7,
// counterclockwise or clockwise.
template <typename T>
Scene<T> nodes_in_square(bool clockwise_curve) {
    Scene<T> s = scene<T>({5, 3, 7}, {5, 6, 2}, {4});
    const std::vector<T> cx{0, 10, 10, 0}, cy{0, 0, 10, 10};
    for (int i = 0; i < 4; ++i) {
        const int k = clockwise_curve ? (4 - i) % 4 : i;
        s.x.push_back(cx[static_cast<size_t>(k)]);
        s.y.push_back(cy[static_cast<size_t>(k)]);
    }
    return s;
}

TYPED_TEST(AddcstTest, InvalidArgumentsGiveOneAndChangeNothing) {
    using T = TypeParam;
    struct Case {
        const char* what;
        int32_t ncc;
        std::vector<int32_t> lcc;
        int32_t n; // -1: the scene's 7 nodes
    };
    const Case cases[] = {
        {"negative NCC", -1, {4}, -1},
        {"LCC(1) below 1", 1, {0}, -1},
        {"a curve of two nodes (LCC(NCC) = N-1)", 1, {6}, -1},
        {"two curve starts closer than 3", 2, {2, 4}, -1},
        {"curve starts out of order", 2, {5, 1}, -1},
        {"2N overflows", 1, {4}, 1 << 30},
    };
    for (const Case& c : cases) {
        Constrained<T> m(nodes_in_square<T>(false));
        ASSERT_EQ(m.mesh_ier, 0);
        const Lists before = m.t;
        EXPECT_EQ(m.constrain(c.ncc, c.lcc, c.n), 1) << c.what;
        EXPECT_EQ(m.t.list, before.list) << c.what;
        EXPECT_EQ(m.t.lptr, before.lptr) << c.what;
        EXPECT_EQ(m.t.lend, before.lend) << c.what;
        EXPECT_EQ(m.output, "") << c.what;
    }
}

TYPED_TEST(AddcstTest, NoCurvesNeedFourNodes) {
    using T = TypeParam;
    Constrained<T> three(scene<T>({0, 1, 0}, {0, 0, 1}, {}));
    ASSERT_EQ(three.mesh_ier, 0);
    EXPECT_EQ(three.constrain(0, {}), 1) << "three nodes without constraints";

    Constrained<T> four(scene<T>({0, 1, 0, 1}, {0, 0, 1, 1}, {}));
    ASSERT_EQ(four.mesh_ier, 0);
    const Lists before = four.t;
    EXPECT_EQ(four.constrain(0, {}), 0);
    EXPECT_EQ(four.t.list, before.list);
    EXPECT_EQ(four.t.lptr, before.lptr);
    EXPECT_EQ(four.t.lend, before.lend);
}

TYPED_TEST(AddcstTest, ACurveOfExistingArcsIsJudgedByItsRegionAlone) {
    using T = TypeParam;
    // The square's sides are hull arcs already: no swap, whichever way round.
    // Counterclockwise, its region (inside) holds the free nodes: 5. Clockwise,
    // the region is the outside, which is empty: 0.
    const struct {
        bool clockwise;
        int32_t ier;
    } cases[] = {{false, 5}, {true, 0}};
    for (const auto& c : cases) {
        Constrained<T> m(nodes_in_square<T>(c.clockwise));
        ASSERT_EQ(m.mesh_ier, 0);
        const Lists before = m.t;
        EXPECT_EQ(m.constrain(), c.ier) << "clockwise " << c.clockwise;
        EXPECT_EQ(m.t.list, before.list) << "clockwise " << c.clockwise;
        EXPECT_EQ(m.t.lptr, before.lptr);
        EXPECT_EQ(m.t.lend, before.lend);
        EXPECT_EQ(m.output, "");
    }
}

TYPED_TEST(AddcstTest, AnInteriorPolygonAroundANodeGivesFiveAndItsArcs) {
    using T = TypeParam;
    // A diamond around the free node (50, 50) inside a ring of free nodes: its
    // arcs cross the Delaunay arcs to the centre node and are forced, then the
    // node inside its region gives 5. Listed clockwise, the region is outside,
    // where the ring lies: 5 too. Without the centre node, counterclockwise: 0.
    const std::vector<T> ring_x{0, 100, 100, 0, 50, 50, 0, 100};
    const std::vector<T> ring_y{0, 0, 100, 100, -10, 110, 50, 50};
    const std::vector<T> dx{50, 60, 50, 40}, dy{40, 50, 60, 50};
    for (const bool centre : {true, false}) {
        for (const bool clockwise : {false, true}) {
            Scene<T> s = scene<T>(ring_x, ring_y, {});
            if (centre) {
                s.x.push_back(50);
                s.y.push_back(50);
            }
            s.lcc = {s.n() + 1};
            for (int i = 0; i < 4; ++i) {
                const size_t k = static_cast<size_t>(clockwise ? 3 - i : i);
                s.x.push_back(dx[k]);
                s.y.push_back(dy[k]);
            }
            Constrained<T> m(s);
            ASSERT_EQ(m.mesh_ier, 0);
            const int32_t expected = centre || clockwise ? 5 : 0;
            EXPECT_EQ(m.constrain(), expected) << "centre " << centre << " clockwise " << clockwise;
            EXPECT_EQ(missing_arcs(m.t, m.s.lcc, m.n), std::vector<Arc>{});
            EXPECT_EQ(check_structure(m.t, m.n, m.s.x, m.s.y), std::vector<std::string>{});
            if (expected == 0) expect_constrained_delaunay(m, "empty diamond");
        }
    }
}

TYPED_TEST(AddcstTest, ASquareHoleInAPointCloud) {
    using T = TypeParam;
    // The hole's sides are long against the spacing of the points, so many
    // arcs cross each of them. A square's corners are cocircular, so either
    // diagonal is Delaunay inside it: CGAL's triangles are compared for the
    // slightly skewed square only.
    const struct {
        const char* what;
        Polygon square;
    } cases[] = {
        {"square", {{400, 600, 600, 400}, {400, 400, 600, 600}}},
        {"skewed square", {{400, 600, 603, 398}, {400, 404, 600, 597}}},
    };
    for (const auto& c : cases) {
        Constrained<T> m(scene_with_curves<T>(7, 400, {c.square}));
        ASSERT_EQ(m.mesh_ier, 0);
        ASSERT_EQ(m.n, m.s.n());
        ASSERT_EQ(missing_arcs(m.t, m.s.lcc, m.n).size(), 4u) << c.what << ": the scene should need forcing";
        EXPECT_EQ(m.constrain(), 0) << c.what;
        EXPECT_EQ(m.output, "") << c.what;
        expect_constrained_delaunay(m, c.what, c.square.x[2] != 600);
        // The hole is two triangles of its corners.
        const std::set<Triangle> inside =
            region_triangles(triangles_of(m.t, m.n), curve_nodes(m.s.lcc, m.n)[0], m.s.x, m.s.y);
        EXPECT_EQ(inside.size(), 2u) << c.what;
    }
}

TYPED_TEST(AddcstTest, RandomHolesAndOutlinesGiveTheConstrainedDelaunayTriangulation) {
    using T = TypeParam;
    // Star-shaped holes (counterclockwise: the region is the hole) of 3 to 11
    // nodes in a cloud, one or two of them, and star-shaped outlines of 5 to 34
    // nodes (clockwise: the region is outside, as the polyface faces are given)
    // around a cloud; free points down to 0.001 from the curves. The scenes
    // make the arc forcing take every one of its swap cases.
    for (uint32_t seed = 1; seed <= 120; ++seed) {
        std::mt19937 rng(seed);
        std::vector<Polygon> polygons;
        const bool outline = seed % 3 == 0;
        if (outline) {
            polygons.push_back(star_polygon(rng, 500, 500, 480, 5 + static_cast<int>(seed % 30), true));
        } else {
            polygons.push_back(star_polygon(rng, 300, 300, 250, 3 + static_cast<int>(seed % 9), false));
            if (seed % 2 == 0) polygons.push_back(star_polygon(rng, 720, 700, 250, 3 + static_cast<int>(seed % 20), false));
        }
        Constrained<T> m(scene_with_curves<T>(1000 + seed, 100 + 3 * seed, polygons, 1e-3));
        ASSERT_EQ(m.mesh_ier, 0) << seed;
        ASSERT_EQ(m.n, m.s.n()) << seed;
        EXPECT_EQ(m.constrain(), 0) << "seed " << seed << ": " << m.output;
        expect_constrained_delaunay(m, "seed " + std::to_string(seed));
    }
}

TYPED_TEST(AddcstTest, CrossingCurvesGiveFour) {
    using T = TypeParam;
    // Curve 1 is a thin triangle along y = 5 from x = 0 to 10, curve 2 a thin
    // triangle along x = 5 from y = 0 to 10: their long arcs cross, and no node
    // lies in either region. Curve 2 is forced first; forcing curve 1 swaps its
    // long arc away, which the check finds first.
    Scene<T> s = scene<T>({-2, 12, 12, -2}, {-2, -2, 12, 12}, {5, 8});
    s.x.insert(s.x.end(), {0, 10, 5.5f, 5, 5, 4});
    s.y.insert(s.y.end(), {5, 5, 6, 0, 10, 3});
    Constrained<T> m(s);
    ASSERT_EQ(m.mesh_ier, 0);
    EXPECT_EQ(m.constrain(), 4);
    EXPECT_EQ(m.output, "");
    EXPECT_TRUE(adjacent(m.t, 5, 6)) << "the arc forced last is present";
    EXPECT_FALSE(adjacent(m.t, 8, 9)) << "the arc it crosses is not";
    EXPECT_EQ(check_structure(m.t, m.n, m.s.x, m.s.y), std::vector<std::string>{});
}

TYPED_TEST(AddcstTest, CollinearHullNodesDefeatTheArcWithTheEdgeMessage) {
    using T = TypeParam;
    // Node 2 lies on the hull between nodes 3 and 4, on the curve's arc 3-4: no
    // triangulation has that arc without a triangle of no area beside it.
    Constrained<T> m(scene<T>({1, 1, 0, 2, 1}, {3, 0, 0, 0, 1}, {3}));
    ASSERT_EQ(m.mesh_ier, 0);
    ASSERT_FALSE(adjacent(m.t, 3, 4));
    EXPECT_EQ(m.constrain(), 3);
    EXPECT_EQ(m.output, "\n\n     *** Error in EDGE:  Invalid triangulation or null triangles on boundary\n"
                        "         IN1 =   3, IN2=   4\n\n");
    EXPECT_EQ(check_structure(m.t, m.n, m.s.x, m.s.y), std::vector<std::string>{})
        << "no triangle of no area is made";
}

TYPED_TEST(AddcstTest, ANodeOnAnInteriorConstraintArcGivesThree) {
    using T = TypeParam;
    // Node 9 lies on the arc from node 10 to node 11 of the curve.
    Scene<T> s = scene<T>({0, 100, 100, 0, 50, 20, 80, 50, 50}, {0, 0, 100, 100, 5, 50, 50, 95, 50}, {10});
    s.x.insert(s.x.end(), {50, 50, 30});
    s.y.insert(s.y.end(), {30, 70, 50});
    Constrained<T> m(s);
    ASSERT_EQ(m.mesh_ier, 0);
    EXPECT_EQ(m.constrain(), 3);
    EXPECT_NE(m.output.find("*** Error in EDGE:"), std::string::npos);
    EXPECT_EQ(check_structure(m.t, m.n, m.s.x, m.s.y), std::vector<std::string>{});
}

// On coordinates whose every product is exact in single precision, the two
// families take the same decisions: the same lists and the same status.
TEST(AddcstFamilies, SingleAndDoublePrecisionGiveTheSameLists) {
    const std::vector<std::vector<double>> polygons_x{{15, 25, 15, 5}, {3, 12, 27, 21, 6}};
    const std::vector<std::vector<double>> polygons_y{{5, 15, 25, 15}, {4, 2, 9, 27, 20}};
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> coordinate(0, 30);
        const size_t p = seed % 2;
        const bool clockwise = seed % 3 == 0;
        Polygon polygon{polygons_x[p], polygons_y[p]};
        if (clockwise) {
            std::reverse(polygon.x.begin(), polygon.x.end());
            std::reverse(polygon.y.begin(), polygon.y.end());
        }
        // Distinct lattice points off the polygon and out of its region.
        std::set<std::pair<int, int>> taken;
        for (size_t i = 0; i < polygon.x.size(); ++i)
            taken.insert({static_cast<int>(polygon.x[i]), static_cast<int>(polygon.y[i])});
        std::vector<int32_t> curve;
        for (size_t i = 0; i < polygon.x.size(); ++i) curve.push_back(static_cast<int32_t>(i + 1));
        Scene<double> s;
        while (s.x.size() < 80) {
            const int px = coordinate(rng), py = coordinate(rng);
            if (!taken.insert({px, py}).second) continue;
            if (in_region<double>(px, py, curve, polygon.x, polygon.y)) continue;
            bool on_side = false;
            for (size_t k = 0; k < polygon.x.size(); ++k) {
                const size_t k2 = (k + 1) % polygon.x.size();
                if (orient(polygon.x[k], polygon.y[k], polygon.x[k2], polygon.y[k2], px, py) == 0 &&
                    std::min(polygon.x[k], polygon.x[k2]) <= px && px <= std::max(polygon.x[k], polygon.x[k2]) &&
                    std::min(polygon.y[k], polygon.y[k2]) <= py && py <= std::max(polygon.y[k], polygon.y[k2]))
                    on_side = true;
            }
            if (on_side) continue;
            // The first three nodes must not be collinear (the single family would rotate them).
            if (s.x.size() == 2 && orient(s.x[0], s.y[0], s.x[1], s.y[1], px, py) == 0) continue;
            s.x.push_back(px);
            s.y.push_back(py);
        }
        s.lcc = {s.n() + 1};
        s.x.insert(s.x.end(), polygon.x.begin(), polygon.x.end());
        s.y.insert(s.y.end(), polygon.y.begin(), polygon.y.end());

        RESET_TRIANGULATION_STATE();
        Constrained<double> d(s);
        Scene<float> sf;
        sf.x.assign(s.x.begin(), s.x.end());
        sf.y.assign(s.y.begin(), s.y.end());
        sf.lcc = s.lcc;
        Constrained<float> f(sf);
        ASSERT_EQ(d.mesh_ier, 0) << seed;
        ASSERT_EQ(f.mesh_ier, 0) << seed;
        ASSERT_EQ(f.n, d.n) << seed;
        ASSERT_EQ(f.t.list, d.t.list) << seed << ": the triangulations already differ";
        const int32_t ier_d = d.constrain();
        const int32_t ier_f = f.constrain();
        EXPECT_EQ(ier_f, ier_d) << seed;
        EXPECT_EQ(f.output, d.output) << seed;
        EXPECT_EQ(f.t.list, d.t.list) << seed;
        EXPECT_EQ(f.t.lptr, d.t.lptr) << seed;
        EXPECT_EQ(f.t.lend, d.t.lend) << seed;
        // No node lies on a curve or in its region: the lattice's collinear and
        // cocircular nodes must not defeat the forcing.
        EXPECT_EQ(ier_d, 0) << seed << ": " << d.output;
        expect_constrained_delaunay(d, "lattice seed " + std::to_string(seed), false);
    }
}

} // namespace
