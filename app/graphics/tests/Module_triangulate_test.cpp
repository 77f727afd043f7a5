// Point-set triangulation and polygon checks: the faces are qhull's Delaunay
// triangles of the points (the hull fully covered, hull faces included), clockwise
// and 1-based; corner points land at n + 1 .. n + 4; coinciding points join no face;
// the circumcircle test's cache and tolerances; the polygon checks' table of
// outlines, and polygon orientation against shapely's ring orientation.
#include "app/graphics/Module_triangulate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <sstream>

#include "testsupport/OracleCommand.h"
#include "numlib/tests/TriangulationTesting.h"
#include "platform/ScriptedUiServices.h"
#include "quantrel.h"

namespace {

using namespace Module_triangulate;
using triangulation_testing::Triangle;

class TriangulatePointsTest : public ::testing::Test {
protected:
    platform::ScopedScriptedUi ui;
    // The triangulation keeps state between calls, so it is reset before each test to make results
    // independent of what ran earlier.
    void SetUp() override { RESET_TRIANGULATION_STATE(); }

    struct Result {
        // A value no triangulation can give, so a count that was never written cannot pass for a
        // result of no faces.
        int32_t face_count = -99;
        int32_t status = 0;
        std::vector<int32_t> faces;
    };

    // The coordinates come in by reference because the call enlarges them to n + 4 entries and
    // writes the corner points there. A test that needs the bare points afterwards must copy them
    // first.
    Result run(std::vector<double>& x, std::vector<double>& y, int32_t n, int16_t keep = 0) {
        Result r;
        // Room for 3n + 10 faces of three numbers each. Triangulating n + 4 points gives at most
        // 2n + 3 faces, so the table is large enough with the corners kept; for n = 3 that is 19
        // against 9.
        r.faces.assign(static_cast<size_t>(3 * 3 * std::max(n, 1) + 30), 0);
        triangulate_points(n, x, y, keep, r.face_count, r.faces, r.status);
        return r;
    }

    // The faces as canonical counter-clockwise triangles; fails on a face that is
    // not strictly clockwise.
    static std::set<Triangle> counter_clockwise_set(const Result& r, const std::vector<double>& x,
                                                    const std::vector<double>& y) {
        // A set makes the comparison independent of the order of faces. It also swallows repeated
        // faces, so a test that cares has to compare the count as well.
        std::set<Triangle> out;
        for (int32_t f = 0; f < r.face_count; ++f) {
            Triangle t{r.faces[3 * f], r.faces[3 * f + 1], r.faces[3 * f + 2]};
            // Vertex numbers start at 1, hence the shift. The wider type helps the sign of the
            // turn survive large map coordinates.
            const auto X = [&](int32_t v) { return static_cast<long double>(x[v - 1]); };
            const auto Y = [&](int32_t v) { return static_cast<long double>(y[v - 1]); };
            EXPECT_LT(triangulation_testing::orient(X(t[0]), Y(t[0]), X(t[1]), Y(t[1]), X(t[2]), Y(t[2])), 0)
                << "face " << f + 1 << " is not clockwise";
            // Exchanging the last two corners reverses the turn, which matches the direction of
            // the reference triangles.
            std::swap(t[1], t[2]);
            out.insert(triangulation_testing::canonical(t));
        }
        return out;
    }
};

TEST_F(TriangulatePointsTest, CornerPointsAreWrittenBeyondThePoints) {
    std::vector<double> x{0, 8, 4}, y{0, 2, 6};  // shorter than n + 4: enlarged
    const Result r = run(x, y, 3);
    ASSERT_EQ(x.size(), 7u);
    // m = max(8, 6) / 4 = 2
    const std::vector<double> cx{0, 8, 4, -2, -2, 10, 10}, cy{0, 2, 6, -2, 8, -2, 8};
    // The margin of 2 widens the ranges 0 to 8 and 0 to 6 to -2 to 10 and -2 to 8. The corners
    // follow with x low first, and y low before y high within each.
    EXPECT_EQ(x, cx);
    EXPECT_EQ(y, cy);
    ASSERT_EQ(r.face_count, 1);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(counter_clockwise_set(r, x, y), (std::set<Triangle>{{1, 2, 3}}));
}

TEST_F(TriangulatePointsTest, DegenerateSetsGiveNoFaces) {
    struct Case {
        const char* what;
        std::vector<double> x, y;
        // With 1, faces that touch the corner points stay in the result; with 0 they are removed.
        int16_t keep;
        int32_t faces;
    };
    // The last row can be counted by hand: three points inside four hull corners give 2 * 7 - 2 -
    // 4 = 8 triangles. For a single point the extent is 0, so the corners fall on the point itself
    // and the two faces have no area.
    const std::vector<Case> cases = {
        {"no points", {}, {}, 0, 0},
        {"one point", {5}, {5}, 0, 0},
        {"two points", {0, 1}, {0, 1}, 0, 0},
        {"points on one line", {0, 1, 2, 3}, {0, 2, 4, 6}, 0, 0},
        {"all at one place", {3, 3, 3}, {4, 4, 4}, 0, 0},
        {"one point keeping the corners: the two flat starting faces", {5}, {5}, 1, 2},
        {"a line keeping the corners: the strip between the line and the corners", {0, 1, 2}, {0, 1, 2}, 1, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Works on copies, since the call writes the corner points into the arrays. Only the count
        // is checked, because flat faces would fail the strict clockwise test of
        // counter_clockwise_set.
        std::vector<double> x = c.x, y = c.y;
        const Result r = run(x, y, static_cast<int32_t>(c.x.size()), c.keep);
        EXPECT_EQ(r.face_count, c.faces);
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(ui->messages().empty());
    }
}

// The faults of the incremental method the triangulation replaces: hull faces
// whose circumcircle reached a corner point were lost, and a long flat triangle
// gave no face at all.
TEST_F(TriangulatePointsTest, HullFacesAndLongFlatTrianglesAreKept) {
    // The circle through these points has its centre at (50, -1249.5) and a radius of 1250.5. With
    // a margin of 25 the corner at (-25, -25) is about 1226.8 from that centre and so lies inside
    // the circle, yet the face must be kept.
    std::vector<double> x{0, 100, 50}, y{0, 0, 1};
    const Result r = run(x, y, 3);
    EXPECT_EQ(r.face_count, 1);

    // Points on a convex arc: every Delaunay triangle touches the hull.
    std::vector<double> ax, ay;
    // Twelve points on one circle, from angle 0 to 2.2. Their Delaunay triangles are not unique,
    // so the check counts faces instead of comparing them: any division of this outline has 12 - 2
    // = 10.
    for (int i = 0; i < 12; ++i) {
        ax.push_back(100 * std::cos(i * 0.2));
        ay.push_back(100 * std::sin(i * 0.2));
    }
    const int32_t n = static_cast<int32_t>(ax.size());
    const Result arc = run(ax, ay, n);
    EXPECT_EQ(arc.face_count, n - 2);  // a convex polygon of n vertices
}

TEST_F(TriangulatePointsTest, FacesAreQhullsDelaunayTriangles) {
    for (const uint32_t seed : {1u, 7u, 31u}) {
        SCOPED_TRACE(seed);
        std::vector<double> x, y;
        triangulation_testing::random_points(300, seed, x, y, 5.0e5, 7.0e6, 2000, 1500);
        // Copied before the run, as the reference must triangulate the 300 points without the four
        // corners appended to x and y.
        const std::vector<double> points_x = x, points_y = y;
        const Result r = run(x, y, 300);
        ASSERT_EQ(r.status, 0);
        const auto oracle = triangulation_testing::qhull_triangles(points_x, points_y);
        ASSERT_TRUE(oracle.has_value()) << "qdelaunay (qhull-bin) is needed";
        EXPECT_EQ(counter_clockwise_set(r, x, y), *oracle);
        // Equal sets could still hide a face listed twice; the count would then be larger than the
        // reference's.
        EXPECT_EQ(static_cast<size_t>(r.face_count), oracle->size());
    }
}

TEST_F(TriangulatePointsTest, KeptCornersAreTriangulatedWithThePoints) {
    std::vector<double> x, y;
    triangulation_testing::random_points(60, 3, x, y);
    const Result r = run(x, y, 60, 1);
    ASSERT_EQ(r.status, 0);
    // Here the arrays are read after the run on purpose: entries 61 to 64 are the corner points,
    // and the reference has to include them.
    const auto oracle = triangulation_testing::qhull_triangles(std::vector<double>(x.begin(), x.begin() + 64),
                                                               std::vector<double>(y.begin(), y.begin() + 64));
    ASSERT_TRUE(oracle.has_value());
    EXPECT_EQ(counter_clockwise_set(r, x, y), *oracle);
    int corner_faces = 0;
    // Runs over the whole table, including its unused end. That part still holds the zeros it was
    // filled with and adds nothing.
    for (int32_t v : r.faces) corner_faces += v > 60 ? 1 : 0;
    EXPECT_GT(corner_faces, 0);
}

TEST_F(TriangulatePointsTest, CoincidingPointsJoinNoFace) {
    std::vector<double> x, y;
    triangulation_testing::random_points(40, 11, x, y);
    // Saved before the repeated points are added, so the reference sees each place once.
    std::vector<double> ux = x, uy = y;
    // Points 41 and 42 repeat points 5 and 17.
    x.push_back(x[4]);
    y.push_back(y[4]);
    x.push_back(x[16]);
    y.push_back(y[16]);
    const Result r = run(x, y, 42);
    ASSERT_EQ(r.status, 0);
    // Of two coinciding points the one with the lower number carries the faces. Numbers 41 and 42,
    // and the corners above them, must not occur.
    for (int32_t f = 0; f < 3 * r.face_count; ++f) EXPECT_LE(r.faces[f], 40);
    const auto oracle = triangulation_testing::qhull_triangles(ux, uy);
    ASSERT_TRUE(oracle.has_value());
    // The numbers of the first 40 points are the same in both lists, so the faces can be compared
    // directly.
    EXPECT_EQ(counter_clockwise_set(r, x, y), *oracle);
}

TEST_F(TriangulatePointsTest, AFaceTableTooSmallIsAFailure) {
    std::vector<double> x, y;
    triangulation_testing::random_points(50, 5, x, y);
    // Room for 10 faces, while 50 points in general position give at least 48.
    std::vector<int32_t> faces(3 * 10);
    int32_t count = 0, status = 0;
    triangulate_points(50, x, y, 0, count, faces, status);
    EXPECT_EQ(status, -1);
    // The count stops at the faces that fitted, so after a failure it is not the size of the full
    // triangulation.
    EXPECT_EQ(count, 10);
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0], "An error occurred while creating the triangulation: Subscript out of range");

    // A coordinate that is not a number fails in the same way, with one more message. The status
    // is cleared before the call so that the -1 must come from this one.
    std::vector<double> bad{0, NAN, 1}, by{0, 1, 1};
    status = 0;
    triangulate_points(3, bad, by, 0, count, faces, status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(ui->messages().size(), 2u);
}

TEST(InCircumcircle, CircleIsComputedOnceAndKept) {
    // A squared radius of 0 marks the circle as not yet computed. The first call fills the three
    // variables and the later ones reuse them.
    double cx = 0, cy = 0, r2 = 0;
    // Right triangle: centre at the hypotenuse's middle (1, 1), r^2 = 2.
    EXPECT_TRUE(in_circumcircle(1, 1, 0, 0, 2, 0, 0, 2, cx, cy, r2));
    EXPECT_DOUBLE_EQ(cx, 1);
    EXPECT_DOUBLE_EQ(cy, 1);
    EXPECT_DOUBLE_EQ(r2, 2);
    // A point exactly on the circle counts as inside.
    EXPECT_TRUE(in_circumcircle(2, 2, 0, 0, 2, 0, 0, 2, cx, cy, r2));
    // The squared distance from (1, 1) is 1.5 * 1.5 * 2 = 4.5, well above 2.
    EXPECT_FALSE(in_circumcircle(2.5, 2.5, 0, 0, 2, 0, 0, 2, cx, cy, r2));
    // The cache is used as it stands, whatever triangle is passed.
    cx = 10, cy = 10, r2 = 1;
    // The squared distance to the stored centre is 0.25, below 1, although the point is far from
    // the triangle passed. A caller that moves on to another triangle must therefore set r2 back
    // to 0.
    EXPECT_TRUE(in_circumcircle(10.5, 10, 0, 0, 2, 0, 0, 2, cx, cy, r2));
}

TEST(InCircumcircle, BisectorCases) {
    struct Case {
        const char* what;
        double x1, y1, x2, y2, x3, y3;
        double cx, cy, r2;
        // False for a triangle that has no circle: r2 then stays 0, so the next call does not find
        // a stored result.
        bool stored;
    };
    // In the general row symmetry puts the centre at (a, a), and 2a^2 = (4 - a)^2 + (1 - a)^2
    // gives a = 1.7 and r^2 = 5.78. In the nearly collinear row vertex 2 is 1/3 * 1e-7 from the
    // centroid, which squared is 1.11e-15.
    const std::vector<Case> cases = {
        {"flat: three y values equal", 0, 0, 1, 0, 5, 0, 0, 0, 0, false},
        {"edge 1-2 horizontal", 0, 0, 2, 0, 2, 2, 1, 1, 2, true},
        {"edge 2-3 horizontal", 0, 2, 0, 0, 2, 0, 1, 1, 2, true},
        {"general", 0, 0, 4, 1, 1, 4, 1.7, 1.7, 5.78, true},
        {"nearly collinear: the centroid and the distance to vertex 2", 0, 0, 1, 1, 2, 2.0000001, 1, 1.0000000333333333,
         1.1111111111111112e-15, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double cx = 0, cy = 0, r2 = 0;
        // The point asked about does not matter here and the answer is ignored; the call serves to
        // fill the stored circle.
        in_circumcircle(0, 0, c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, cx, cy, r2);
        EXPECT_EQ(r2 > 0, c.stored);
        if (!c.stored) continue;
        EXPECT_NEAR(cx, c.cx, 1e-9);
        EXPECT_NEAR(cy, c.cy, 1e-9);
        EXPECT_NEAR(r2, c.r2, 1e-9 * std::max(1.0, c.r2));
    }
}

// ---- polygon checks --------------------------------------------------------------

struct Outline {
    // Parallel arrays: entry i of x, y and z is one vertex, so dropping or reversing vertices has
    // to treat the three alike.
    std::vector<double> x, y;
    std::vector<float> z;
};

Outline outline(std::initializer_list<std::pair<double, double>> points) {
    Outline o;
    float h = 1;
    for (const auto& [px, py] : points) {
        o.x.push_back(px);
        o.y.push_back(py);
        o.z.push_back(h++);  // vertex k carries height k, to follow it through reorders
    }
    return o;
}

TEST(PolygonChecks, OutlinesArePreparedAsTheTableSays) {
    struct Case {
        const char* what;
        Outline in;
        int32_t status;
        std::vector<std::pair<double, double>> out;
        std::vector<float> heights;
    };
    // The first row closes with a vertex 0.000001 away from the start, so closing is judged with a
    // tolerance. In the figure of eight the cross terms are 0, -4, 6 and 0; their positive sum
    // means counter-clockwise overall, so the order is reversed.
    const std::vector<Case> cases = {
        {"closing vertex dropped, clockwise kept", outline({{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0.000001}}), 0,
         {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, {1, 2, 3, 4}},
        {"only one repeated vertex is dropped", outline({{0, 0}, {0, 1}, {1, 0}, {0, 0}, {0, 0}}), 0,
         {{0, 0}, {0, 1}, {1, 0}, {0, 0}}, {1, 2, 3, 4}},
        {"four vertices closing leave a triangle", outline({{0, 0}, {0, 1}, {1, 0}, {0, 0}}), 0,
         {{0, 0}, {0, 1}, {1, 0}}, {1, 2, 3}},
        {"two vertices refused", outline({{0, 0}, {1, 1}}), -1, {}, {}},
        {"three with the last the first refused", outline({{0, 0}, {1, 1}, {0, 0}}), -1, {}, {}},
        {"all on one line refused", outline({{0, 0}, {1, 1}, {2, 2}, {3, 3}}), -1, {}, {}},
        {"counter-clockwise square reversed", outline({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), 0,
         {{0, 1}, {1, 1}, {1, 0}, {0, 0}}, {4, 3, 2, 1}},
        {"straight first corner removed", outline({{0, 0}, {0, 1}, {0, 2}, {1, 0}}), 0,
         {{0, 0}, {0, 2}, {1, 0}}, {1, 3, 4}},
        {"straight corners elsewhere stay", outline({{0, 0}, {0, 2}, {1, 2}, {2, 2}, {2, 0}}), 0,
         {{0, 0}, {0, 2}, {1, 2}, {2, 2}, {2, 0}}, {1, 2, 3, 4, 5}},
        {"figure of eight accepted, ordered by its net area", outline({{0, 0}, {2, 2}, {2, 0}, {0, 3}}), 0,
         {{0, 3}, {2, 0}, {2, 2}, {0, 0}}, {4, 3, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Outline o = c.in;
        int32_t n = static_cast<int32_t>(o.x.size());
        // Starts at a value that is neither result, so the check must write the status on success
        // as well as on refusal.
        int32_t status = 7;
        check_polygon_validity(n, o.x, o.y, o.z, status);
        EXPECT_EQ(status, c.status);
        // For a refused outline only the status is checked, not what is left in the arrays.
        if (c.status != 0) continue;
        ASSERT_EQ(n, static_cast<int32_t>(c.out.size()));
        for (int32_t i = 0; i < n; ++i) {
            // Exact equality holds because vertices are moved or dropped, never recalculated.
            EXPECT_EQ(o.x[i], c.out[i].first) << "vertex " << i + 1;
            EXPECT_EQ(o.y[i], c.out[i].second) << "vertex " << i + 1;
            EXPECT_EQ(o.z[i], c.heights[i]) << "vertex " << i + 1;
        }
        // An accepted outline comes out clockwise whichever way it was given.
        EXPECT_EQ(polygon_orientation(n, o.x, o.y), kClockwise);
    }
}

TEST(PolygonChecks, NearlyStraightOutlineLosesCornersUntilRefused) {
    // Signed area not exactly 0, every corner inside the dead band.
    Outline o = outline({{0, 0}, {1, 1e-7}, {2, 0}, {3, 1e-7}, {4, 0}});
    int32_t n = 5, status = 0;
    check_polygon_validity(n, o.x, o.y, o.z, status);
    EXPECT_EQ(status, -1);
    // The first corner's cross product is -2e-7, which counts as straight, so vertices go one by
    // one until three are left and the outline is refused. The count is lowered even though the
    // call fails.
    EXPECT_EQ(n, 3);
}

TEST(PolygonChecks, TurnHasAnAbsoluteDeadBand) {
    EXPECT_EQ(orientation(0, 0, 1, 0, 1, 1), kCounterClockwise);
    EXPECT_EQ(orientation(0, 0, 1, 0, 1, -1), kClockwise);
    // The turn is the cross product of the two sides, here 9e-7, and it is not scaled by their
    // lengths. The same angle between longer sides can therefore count as a turn.
    EXPECT_EQ(orientation(0, 0, 1, 0, 2, 9e-7), kStraight);
    EXPECT_EQ(orientation(0, 0, 1, 0, 2, 2e-6), kCounterClockwise);
}

TEST(PolygonChecks, ArraysShorterThanTheCountAreTrapped) {
    platform::ScopedScriptedUi ui;
    Outline o = outline({{0, 0}, {0, 1}, {1, 1}});
    // Claims five vertices where the arrays hold three. The resulting range error is caught inside
    // the check and shown as a message instead of reaching the caller.
    int32_t n = 5, status = 0;
    check_polygon_validity(n, o.x, o.y, o.z, status);
    ASSERT_FALSE(ui->messages().empty());
    EXPECT_EQ(ui->messages()[0], "An error occurred while checking the validity of the polygon: Subscript out of range");
}

TEST(PolygonChecks, OrientationAgreesWithShapely) {
    ASSERT_TRUE(oracle::python_has_module("shapely")) << "python3-shapely is needed";
    // A fixed seed gives the same rings on every run, so a disagreement can be reproduced.
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> angle_step(0.1, 1.2), radius(10, 100);
    std::ostringstream script;
    // Seventeen significant digits carry a double through text unchanged, so both sides judge the
    // same coordinates.
    script.precision(17);
    script << "from shapely.geometry import LinearRing\n";
    std::vector<int32_t> ours;
    for (int k = 0; k < 40; ++k) {
        // Star-shaped rings about a map-coordinate centre, half of them turning clockwise.
        std::vector<double> x, y;
        double a = 0;
        // Angles stay below 6.0, short of the full turn of about 6.283, so a ring does not run
        // past its starting direction.
        while (a < 6.0) {
            x.push_back(4.0e5 + radius(rng) * std::cos(a));
            // Odd rings have y mirrored about the centre, which turns them the other way while the
            // angles still increase.
            y.push_back(6.5e6 + (k % 2 ? -1 : 1) * radius(rng) * std::sin(a));
            a += angle_step(rng);
        }
        if (x.size() < 3) continue;
        ours.push_back(polygon_orientation(static_cast<int32_t>(x.size()), x, y));
        // Prints the codes polygon_orientation uses, -1 for counter-clockwise and 1 for clockwise,
        // one line for each ring kept in ours. LinearRing closes the ring by itself.
        script << "print(-1 if LinearRing([";
        for (size_t i = 0; i < x.size(); ++i) script << (i ? "," : "") << "(" << x[i] << "," << y[i] << ")";
        script << "]).is_ccw else 1)\n";
    }
    testsupport::TempDir dir;
    // The rings are gathered into one script, so Python starts once for the lot.
    const auto out = oracle::run_python(dir, script.str());
    ASSERT_TRUE(out.has_value());
    std::istringstream in(*out);
    for (size_t i = 0; i < ours.size(); ++i) {
        // Zero is neither code, so output that ends too early shows up as a mismatch.
        int32_t theirs = 0;
        in >> theirs;
        EXPECT_EQ(ours[i], theirs) << "ring " << i;
    }
}

} // namespace
