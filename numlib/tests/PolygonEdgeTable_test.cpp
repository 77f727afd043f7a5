// Tests of the polygon edge table and its readers: the table's rows, the
// inside test's winding and vertex rules, the sign flag, outline and distance
// tests, segment clipping, and random outlines against shapely.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/OracleCommand.h"
#include "numlib/interp/PolygonEdgeTable.h"
#include "quantrel.h"
#include "testsupport/TempDir.h"

namespace {

struct Table {
    int32_t n = 0;
    std::vector<double> rows;
};

Table build8(std::vector<double> x, std::vector<double> y, float tol = 1e-5f, int32_t sign = 1) {
    Table t;
    t.n = sign * static_cast<int32_t>(x.size());
    t.rows.assign(5 * (x.size() + 1), -7.0);
    CNVPOL8(&t.n, t.rows.data(), x.data(), y.data(), &tol);
    return t;
}

bool inside(const Table& t, double x, double y, float tol = 1e-5f) {
    return INPOLY8(&x, &y, &t.n, t.rows.data(), &tol) == -1;
}

const std::vector<double> kSquareX{0, 10, 10, 0};
const std::vector<double> kSquareY{0, 0, 10, 10};

TEST(PolygonEdgeTable, RowsHoldUnitNormalLineRangeAndBox) {
    // Anticlockwise triangle with one flat edge.
    const Table t = build8({0, 4, 0}, {0, 0, 3});
    ASSERT_EQ(t.n, 3);
    // Edge 1: (0,0) -> (4,0), flat: A = 0, B = 1, C = C/B, x range.
    EXPECT_DOUBLE_EQ(t.rows[0], 0.0);
    EXPECT_DOUBLE_EQ(t.rows[1], 1.0);
    EXPECT_DOUBLE_EQ(t.rows[2], 0.0);
    EXPECT_DOUBLE_EQ(t.rows[3], 0.0);
    EXPECT_DOUBLE_EQ(t.rows[4], 4.0);
    // Edge 2: (4,0) -> (0,3), length 5: A = 3/5, B = 4/5, C = (0*0 - 4*3)/5.
    EXPECT_DOUBLE_EQ(t.rows[5], 0.6);
    EXPECT_DOUBLE_EQ(t.rows[6], 0.8);
    EXPECT_DOUBLE_EQ(t.rows[7], -2.4);
    EXPECT_DOUBLE_EQ(t.rows[8], 0.0);
    EXPECT_DOUBLE_EQ(t.rows[9], 3.0);
    // Right-hand normal: the outside point (4, 3) has a positive s for edge 2.
    EXPECT_GT(0.6 * 4 + 0.8 * 3 - 2.4, 0.0);
    // Bounding-box row.
    EXPECT_DOUBLE_EQ(t.rows[15], 0.0);
    EXPECT_DOUBLE_EQ(t.rows[16], 4.0);
    EXPECT_DOUBLE_EQ(t.rows[17], 0.0);
    EXPECT_DOUBLE_EQ(t.rows[18], 3.0);
}

TEST(PolygonEdgeTable, FlatEdgeOffOriginStoresItsLineThroughXZero) {
    // The edge (2,5) -> (8,5.001) is flat for a tolerance of 0.01: y = -C/B with C, B as first computed.
    const std::vector<double> x{2, 8, 5}, y{5, 5.001, 9};
    Table t = build8(x, y, 0.01f);
    ASSERT_EQ(t.n, 3);
    const double length = std::hypot(6.0, 0.001);
    const double b = (2.0 - 8.0) / length, c = (5.0 * 8.0 - 2.0 * 5.001) / length;
    EXPECT_EQ(t.rows[0], 0.0);
    EXPECT_EQ(t.rows[1], 1.0);
    EXPECT_DOUBLE_EQ(t.rows[2], c / b);
    EXPECT_EQ(t.rows[3], 2.0);
    EXPECT_EQ(t.rows[4], 8.0);
}

TEST(PolygonEdgeTable, ClosedAndOpenListsGiveTheSameTable) {
    Table open = build8(kSquareX, kSquareY);
    Table closed = build8({0, 10, 10, 0, 0}, {0, 0, 10, 10, 0});
    ASSERT_EQ(open.n, 4);
    ASSERT_EQ(closed.n, 4);
    for (int i = 0; i < 24; ++i) EXPECT_EQ(open.rows[i], closed.rows[i]) << i;
    // A repeated vertex is dropped as well.
    Table repeated = build8({0, 10, 10, 10, 0}, {0, 0, 10, 10, 10});
    ASSERT_EQ(repeated.n, 4);
    for (int i = 0; i < 24; ++i) EXPECT_EQ(open.rows[i], repeated.rows[i]) << i;
}

TEST(PolygonEdgeTable, DegenerateCountsGiveZero) {
    struct Case {
        std::vector<double> x, y;
        int32_t expected;
    };
    const std::vector<Case> cases{
        {{0, 1, 0}, {0, 0, 1}, 3},
        {{0, 1, 1}, {0, 0, 0}, 0},   // two vertices coincide: 2 edges
        {{}, {}, 0},                 // count 0
        {{5}, {5}, 0},               // one vertex
        {{0, 3}, {0, 4}, 0},         // a line: 2 edges
    };
    for (const Case& c : cases) {
        Table t = build8(c.x, c.y);
        EXPECT_EQ(t.n, c.expected) << c.x.size();
    }
    // The single-precision builder and the double-tolerance builder agree.
    std::vector<float> xf{0, 10, 10, 0}, yf{0, 0, 10, 10};
    std::vector<double> t1(25), t2(25);
    int32_t n1 = -4, n2 = -4;
    const float tol = 1e-5f;
    const double tol8 = 1e-5f;
    CNVPOL(&n1, t1.data(), xf.data(), yf.data(), &tol);
    CNVPOLD(&n2, t2.data(), kSquareX.data(), kSquareY.data(), &tol8);
    EXPECT_EQ(n1, -4);
    EXPECT_EQ(n2, -4);
    EXPECT_EQ(t1, t2);
}

TEST(PolygonEdgeTable, NegativeCountInvertsInsideButNotOnOutline) {
    const Table t = build8(kSquareX, kSquareY, 1e-5f, -1);
    ASSERT_EQ(t.n, -4);
    const float tol = 1e-3f;
    struct Case {
        double x, y;
        bool inside, on;
    };
    const std::vector<Case> cases{{5, 5, false, false}, {10, 5, false, true}, {5, 0, false, true},
                                  {0, 5, false, true},   {5, 10, false, true}, {20, 5, true, false},
                                  {-1, -1, true, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(INPOLY8(&c.x, &c.y, &t.n, t.rows.data(), &tol) == -1, c.inside) << c.x << "," << c.y;
        EXPECT_EQ(ONPOLY8(&c.x, &c.y, &t.n, t.rows.data(), &tol) == -1, c.on) << c.x << "," << c.y;
        const float xf = static_cast<float>(c.x), yf = static_cast<float>(c.y);
        EXPECT_EQ(INPOLY(&xf, &yf, &t.n, t.rows.data(), &tol) == -1, c.inside);
        EXPECT_EQ(ONPOLY(&xf, &yf, &t.n, t.rows.data(), &tol) == -1, c.on);
    }
    // Logical values are all bits set or none.
    const double x = 20, y = 5;
    EXPECT_EQ(INPOLY8(&x, &y, &t.n, t.rows.data(), &tol), -1);
}

// A point on a flat edge is on the outline. Within the tolerance beyond the exact
// box, on any of its four sides, a point is never on the outline (the box has no
// tolerance there); the inside test counts crossings for it, which takes a point
// within the tolerance of a side edge and leaves one beyond the top or bottom.
TEST(PolygonEdgeTable, PointOnFlatEdgeIsOnTheOutline) {
    const Table t = build8(kSquareX, kSquareY);
    const float tol = 1e-4f;
    struct Case {
        const char* what;
        double x, y;
        bool inside, on;
    };
    const Case cases[] = {
        {"on the top edge", 3.5, 10.0, true, true},
        {"just above the top", 3.5, 10.00005, false, false},
        {"just below the bottom", 3.5, -0.00005, false, false},
        {"just west of the west side", -0.00005, 3.5, true, false},
        {"just east of the east side", 10.00005, 3.5, true, false},
        {"beyond the widened box in the east", 10.0002, 3.5, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(INPOLY8(&c.x, &c.y, &t.n, t.rows.data(), &tol) == -1, c.inside) << c.what;
        EXPECT_EQ(ONPOLY8(&c.x, &c.y, &t.n, t.rows.data(), &tol) == -1, c.on) << c.what;
    }
    // Exactly the tolerance beyond each side (a tolerance a float holds exactly):
    // the widened box still holds the point, and the count decides as above.
    const float half = 0.5f;
    const Case at_tolerance[] = {
        {"the tolerance west", -0.5, 3.5, true, false},
        {"the tolerance east", 10.5, 3.5, true, false},
        {"the tolerance south", 3.5, -0.5, false, false},
        {"the tolerance north", 3.5, 10.5, false, false},
    };
    for (const Case& c : at_tolerance) {
        EXPECT_EQ(INPOLY8(&c.x, &c.y, &t.n, t.rows.data(), &half) == -1, c.inside) << c.what;
        EXPECT_EQ(ONPOLY8(&c.x, &c.y, &t.n, t.rows.data(), &half) == -1, c.on) << c.what;
    }
}

TEST(PolygonEdgeTable, PointsLevelWithVerticesFollowTheHalfOpenRule) {
    // The area between a zigzag floor and y = 10; the floor's vertices (2, 4) and
    // (6, 6) stand above both neighbours, (4, 2) below both; (0, 0) and (8, 0)
    // are corners. Points level with vertices, away from the outline.
    const Table t = build8({0, 2, 4, 6, 8, 8, 0}, {0, 4, 2, 6, 0, 10, 10});
    ASSERT_EQ(t.n, 7);
    struct Case {
        double x, y;
        bool inside;
    };
    const std::vector<Case> cases{
        {1.0, 4.0, true},  {3.0, 4.0, true},  {5.5, 4.0, false}, {7.0, 4.0, true},  {9.0, 4.0, false},
        {-1.0, 4.0, false}, {1.0, 6.0, true}, {5.0, 6.0, true},  {7.0, 6.0, true},  {9.0, 6.0, false},
        {-1.0, 6.0, false}, {0.5, 2.0, true}, {3.0, 2.0, false}, {5.0, 2.0, false}, {7.5, 2.0, true},
        {9.0, 2.0, false},  {4.0, 0.0, false}, {4.0, 10.5, false}, {4.0, 9.99, true},
    };
    for (const Case& c : cases) EXPECT_EQ(inside(t, c.x, c.y), c.inside) << c.x << "," << c.y;
}

TEST(PolygonEdgeTable, PentagramCentreIsInsideByNonZeroWinding) {
    std::vector<double> x, y;
    for (int k = 0; k < 5; ++k) {
        const double angle = M_PI / 2 + k * 4 * M_PI / 5; // one stroke: every second point of a pentagon
        x.push_back(10 * std::cos(angle));
        y.push_back(10 * std::sin(angle));
    }
    const Table t = build8(x, y);
    ASSERT_EQ(t.n, 5);
    EXPECT_TRUE(inside(t, 0.1, 0.2));
    // A point inside one of the star's arms (winding 1) is inside too; one outside the star is not.
    EXPECT_TRUE(inside(t, 0.0, 7.0));
    EXPECT_FALSE(inside(t, 5.0, 8.0));
    // Even-odd (shapely's view of this self-crossing ring) would call the centre outside.
}

TEST(PolygonEdgeTable, DistanceToVerticesEdgesAndBeyondEdgeEnds) {
    const Table t = build8({0, 10, 4}, {0, 0, 8});
    ASSERT_EQ(t.n, 3);
    struct Case {
        double x, y, expected;
    };
    const std::vector<Case> cases{
        {0, 0, 0.0},
        {10, 0, 0.0},
        {4, 8, 0.0},
        {5, -3, 3.0},                        // below the flat edge
        {-3, -4, 5.0},                       // beyond the end (0, 0) of two edges
        {13, -4, 5.0},                       // beyond (10, 0)
        {4, 11, 3.0},                        // above the apex: distance to the apex, not to an edge's line
        {5, 2, 2.0},                         // inside: nearest is the flat edge
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(DSTPOLY8(&t.n, t.rows.data(), &c.x, &c.y), c.expected, 1e-12) << c.x << "," << c.y;
        const float xf = static_cast<float>(c.x), yf = static_cast<float>(c.y);
        EXPECT_NEAR(DSTPOLY(&t.n, t.rows.data(), &xf, &yf), c.expected, 1e-5) << c.x << "," << c.y;
    }
    // Shapes away from the origin, where a sign slip in an offset no longer hides:
    // beyond the west end (2, 0) of a flat edge east of x = 0, beyond the east end
    // (-2, 0) of one west of it, and beyond the north-east corner of a triangle
    // below y = 0 (nearest its long side x + y = 0, not its box's corners).
    struct Away {
        std::vector<double> x, y;
        double px, py, expected;
    };
    const Away away[] = {
        {{2, 10, 6}, {0, 0, 8}, -3, -4, std::hypot(5.0, 4.0)},
        {{-10, -2, -6}, {0, 0, 8}, 3, -4, std::hypot(5.0, 4.0)},
        {{0, 10, 0}, {-10, -10, 0}, 12, 10, 22 / std::sqrt(2.0)},
    };
    for (const Away& a : away) {
        const Table t = build8(a.x, a.y);
        EXPECT_NEAR(DSTPOLY8(&t.n, t.rows.data(), &a.px, &a.py), a.expected, 1e-12) << a.px << "," << a.py;
    }
    // Far from a slanted triangle, beyond its corner (5, -2): the distance to that
    // corner, hypot(15, 18), more than the distance to the box corner (-4, -2).
    const Table slanted = build8({-4, -4, 5}, {7, 9, -2});
    ASSERT_EQ(slanted.n, 3);
    const double fx = -10, fy = -20;
    EXPECT_NEAR(DSTPOLY8(&slanted.n, slanted.rows.data(), &fx, &fy), std::hypot(15.0, 18.0), 1e-12);
}

struct Clip {
    int32_t n = 0;
    std::vector<double> x, y;
};

Clip clip8(const Table& t, double x1, double y1, double x2, double y2, float tol = 1e-5f) {
    Clip c;
    c.x.assign(std::abs(t.n) + 2, 0.0);
    c.y.assign(std::abs(t.n) + 2, 0.0);
    POLLIN8(&t.n, t.rows.data(), &tol, &x1, &y1, &x2, &y2, &c.n, c.x.data(), c.y.data());
    c.x.resize(c.n);
    c.y.resize(c.n);
    return c;
}

// Every clipped point in both coordinates, from both precisions.
TEST(PolygonEdgeTable, SegmentClippingOrdersPiecesFromTheFirstPoint) {
    const Table square = build8(kSquareX, kSquareY);
    const Table diamond = build8({0, 5, 10, 5}, {5, 0, 5, 10});
    const Table lifted = build8({0, 5, 10, 5}, {105, 100, 105, 110});
    const Table shifted = build8({100, 105, 110, 105}, {5, 0, 5, 10});
    const Table u = build8({0, 10, 10, 7, 7, 3, 3, 0}, {0, 0, 10, 10, 2, 2, 10, 10});
    const Table bowtie = build8({0, 10, 10, 0}, {0, 10, 0, 10});
    const Table empty = build8({0, 10}, {0, 0});  // two edges: nothing stored
    const Table strip = build8({0, 0.2, 0.2, 0}, {0, 0, 200, 200});
    struct Case {
        const char* what;
        const Table& table;
        double x1, y1, x2, y2;
        std::vector<std::pair<double, double>> points;
        float tol = 1e-5f;
    };
    const Case cases[] = {
        {"across the square from the east: entry at x = 10 first", square, 15, 5, -5, 5, {{10, 5}, {0, 5}}},
        {"starting inside: P1 first", square, 5, 5, 5, 20, {{5, 5}, {5, 10}}},
        {"wholly inside: P1 and P2", square, 2, 2, 8, 3, {{2, 2}, {8, 3}}},
        {"missing the box", square, 20, 20, 30, 30, {}},
        {"an empty table", empty, -5, 5, 15, 5, {}},
        // Steeply across a narrow strip far from the origin: the crossing nearer P1
        // first, though the strip's east side is stored before its west side.
        {"steeply across a strip far from the origin", strip, -0.1, 100, 0.5, 160, {{0, 110}, {0.2, 130}}},
        {"shorter than the tolerance", square, 5, 5, 5, 5.000001, {}, 1e-3f},
        // Through a vertex into the polygon: the two coincident crossings merge into one piece.
        {"through the west vertex", diamond, -5, 5, 15, 5, {{0, 5}, {10, 5}}},
        // The same far from the origin: the midpoint that decides the merging is taken in both coordinates.
        {"through a vertex far from the origin", lifted, -5, 105, 15, 105, {{0, 105}, {10, 105}}},
        {"through a vertex far east of the origin", shifted, 95, 5, 115, 5, {{100, 5}, {110, 5}}},
        // Through a vertex and ending inside: the pair merges and the end point moves down, in y too.
        {"through the south vertex to a point inside", diamond, 5, -5, 5, 5, {{5, 0}, {5, 5}}},
        {"through the west vertex to a point inside", diamond, -5, 5, 5, 5, {{0, 5}, {5, 5}}},
        // Touching a vertex from outside on each side of the box: the touching point as a coincident pair.
        {"touching the bottom", diamond, 0, 0, 10, 0, {{5, 0}, {5, 0}}},
        {"touching the top", diamond, 10, 10, 0, 10, {{5, 10}, {5, 10}}},
        {"touching the west side", diamond, 0, 0, 0, 10, {{0, 5}, {0, 5}}},
        {"touching the east side", diamond, 10, 10, 10, 0, {{10, 5}, {10, 5}}},
        {"a concave outline gives two pieces", u, -1, 6, 11, 6, {{0, 6}, {3, 6}, {7, 6}, {10, 6}}},
        // Through the crossing of a bowtie: two pieces that meet there (the pieces' ends
        // lie level, but only a pair close in both x and y is joined).
        {"through the crossing of a bowtie", bowtie, -1, 5, 11, 5, {{0, 5}, {5, 5}, {5, 5}, {10, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Clip d = clip8(c.table, c.x1, c.y1, c.x2, c.y2, c.tol);
        ASSERT_EQ(d.n, static_cast<int32_t>(c.points.size()));
        // The single-precision twin.
        const float x1 = static_cast<float>(c.x1), y1 = static_cast<float>(c.y1);
        const float x2 = static_cast<float>(c.x2), y2 = static_cast<float>(c.y2);
        int32_t nout = -1;
        std::vector<float> xo(std::abs(c.table.n) + 2), yo(std::abs(c.table.n) + 2);
        POLLIN(&c.table.n, c.table.rows.data(), &c.tol, &x1, &y1, &x2, &y2, &nout, xo.data(), yo.data());
        ASSERT_EQ(nout, d.n);
        for (size_t k = 0; k < c.points.size(); ++k) {
            EXPECT_NEAR(d.x[k], c.points[k].first, 1e-12) << k;
            EXPECT_NEAR(d.y[k], c.points[k].second, 1e-12) << k;
            EXPECT_NEAR(xo[k], c.points[k].first, 1e-4) << k;
            EXPECT_NEAR(yo[k], c.points[k].second, 1e-4) << k;
        }
    }
}

// A missing argument stores no table and clips nothing, in every form; an
// empty table holds nothing inside.
TEST(PolygonEdgeTable, MissingArgumentsAndAnEmptyTable) {
    std::vector<float> xf{0, 10, 10, 0}, yf{0, 0, 10, 10};
    std::vector<double> rows(25, 7.0);
    const float tol = 1e-5f;
    const double tol8 = 1e-5;
    for (int skip = 0; skip < 4; ++skip) {
        int32_t n1 = 4, n2 = 4, n3 = 4;
        double* table = skip == 0 ? nullptr : rows.data();
        CNVPOL(&n1, table, skip == 1 ? nullptr : xf.data(), skip == 2 ? nullptr : yf.data(), skip == 3 ? nullptr : &tol);
        CNVPOL8(&n2, table, skip == 1 ? nullptr : kSquareX.data(), skip == 2 ? nullptr : kSquareY.data(),
                skip == 3 ? nullptr : &tol);
        CNVPOLD(&n3, table, skip == 1 ? nullptr : kSquareX.data(), skip == 2 ? nullptr : kSquareY.data(),
                skip == 3 ? nullptr : &tol8);
        EXPECT_EQ(n1, 0) << skip;
        EXPECT_EQ(n2, 0) << skip;
        EXPECT_EQ(n3, 0) << skip;
        EXPECT_EQ(rows[0], 7.0) << skip;
    }
    const Table square = build8(kSquareX, kSquareY);
    for (int skip = -1; skip < 9; ++skip) {
        const float x1 = -5, y1 = 5, x2 = 15, y2 = 5;
        const double d1 = -5, e1 = 5, d2 = 15, e2 = 5;
        std::vector<float> xo(6), yo(6);
        std::vector<double> xd(6), yd(6);
        int32_t nout = -1, nout8 = -1;
        const auto p = [skip](int k, auto* q) -> decltype(q) { return k == skip ? nullptr : q; };
        POLLIN(p(0, &square.n), p(1, square.rows.data()), p(2, &tol), p(3, &x1), p(4, &y1), p(5, &x2), p(6, &y2),
               &nout, p(7, xo.data()), p(8, yo.data()));
        POLLIN8(p(0, &square.n), p(1, square.rows.data()), p(2, &tol), p(3, &d1), p(4, &e1), p(5, &d2), p(6, &e2),
                &nout8, p(7, xd.data()), p(8, yd.data()));
        EXPECT_EQ(nout, skip < 0 ? 2 : 0) << skip;
        EXPECT_EQ(nout8, skip < 0 ? 2 : 0) << skip;
    }
    // No edges: no point is inside.
    const int32_t none = 0;
    const float px = 5, py = 5;
    const double qx = 5, qy = 5;
    EXPECT_EQ(INPOLY(&px, &py, &none, nullptr, &tol), 0);
    EXPECT_EQ(INPOLY8(&qx, &qy, &none, nullptr, &tol), 0);
}

TEST(PolygonEdgeTable, LogicalSignTest) {
    for (const auto& [value, expected] : std::vector<std::pair<int32_t, int32_t>>{{0, -1}, {5, -1}, {-1, 0}, {-99, 0}})
        EXPECT_EQ(LOGTST(&value), expected) << value;
}

// Star-shaped random outlines (simple polygons) and random points: inside and
// distance against shapely, with points kept away from the outline.
TEST(PolygonEdgeTable, RandomOutlinesAgreeWithShapely) {
    ASSERT_TRUE(oracle::python_has_module("shapely")) << "python3-shapely is an oracle of these tests";
    testsupport::TempDir dir;
    std::mt19937 random(1234);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::ostringstream data;
    data.precision(17);
    struct Polygon {
        std::vector<double> x, y;
        std::vector<std::pair<double, double>> points;
    };
    std::vector<Polygon> polygons;
    for (int p = 0; p < 20; ++p) {
        Polygon poly;
        const int vertices = 3 + static_cast<int>(unit(random) * 30);
        std::vector<double> angles;
        for (int k = 0; k < vertices; ++k) angles.push_back(unit(random) * 2 * M_PI);
        std::sort(angles.begin(), angles.end());
        const bool clockwise = p % 2 == 1;
        for (int k = 0; k < vertices; ++k) {
            const double angle = clockwise ? -angles[k] : angles[k];
            const double radius = 20 + 80 * unit(random);
            poly.x.push_back(500 + radius * std::cos(angle));
            poly.y.push_back(-300 + radius * std::sin(angle));
        }
        for (int k = 0; k < 200; ++k) poly.points.emplace_back(380 + 240 * unit(random), -420 + 240 * unit(random));
        data << poly.x.size();
        for (size_t k = 0; k < poly.x.size(); ++k) data << ' ' << poly.x[k] << ' ' << poly.y[k];
        data << '\n' << poly.points.size();
        for (const auto& [px, py] : poly.points) data << ' ' << px << ' ' << py;
        data << '\n';
        polygons.push_back(std::move(poly));
    }
    const std::string path = dir.write("polygons.txt", data.str());
    const auto out = oracle::run_python(dir, R"(
import sys
from shapely.geometry import Polygon, Point
lines = open(sys.argv[1]).read().split('\n')
for i in range(0, len(lines) - 1, 2):
    v = [float(t) for t in lines[i].split()[1:]]
    ring = Polygon(list(zip(v[0::2], v[1::2])))
    p = [float(t) for t in lines[i + 1].split()[1:]]
    for x, y in zip(p[0::2], p[1::2]):
        pt = Point(x, y)
        print(1 if ring.contains(pt) else 0, repr(ring.exterior.distance(pt)))
)",
                                              "'" + path + "'");
    ASSERT_TRUE(out.has_value());
    std::istringstream answers(*out);
    int compared = 0;
    for (const Polygon& poly : polygons) {
        const Table t = build8(poly.x, poly.y);
        ASSERT_EQ(t.n, static_cast<int32_t>(poly.x.size()));
        for (const auto& [px, py] : poly.points) {
            int contains = 0;
            double distance = 0;
            ASSERT_TRUE(answers >> contains >> distance);
            const double ours = DSTPOLY8(&t.n, t.rows.data(), &px, &py);
            // The unchanged routine: 2e-9 of 1 + the distance at the worst point.
            EXPECT_NEAR(ours, distance, 1e-8 * (1 + distance)) << px << "," << py;
            if (distance < 1e-3) continue; // on the outline: the tolerance rule decides
            EXPECT_EQ(inside(t, px, py), contains == 1) << px << "," << py;
            ++compared;
        }
    }
    EXPECT_GT(compared, 3000);
}

} // namespace
