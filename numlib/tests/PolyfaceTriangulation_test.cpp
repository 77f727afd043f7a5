// The path the program's polyface items take: TRMESH8 on the free points and a
// clockwise outline, ADDCST8 forcing the outline in, TRLIST with one curve and
// six rows, and the first LCT(1) - 1 triangles kept. Those must tile exactly the
// polygon the outline bounds (areas summed in long double, each centroid inside
// by an independent point-in-polygon test), and the triangles after them must
// lie outside it.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "numlib/tests/TriangulationTesting.h"
#include "quantrel.h"

namespace {

struct Point {
    double x, y;
};

// Even-odd rule, for points not on the boundary.
bool inside(const std::vector<Point>& polygon, double x, double y) {
    bool in = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Point& a = polygon[i];
        const Point& b = polygon[j];
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

long double polygon_area(const std::vector<Point>& polygon) {
    long double twice = 0;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++)
        twice += static_cast<long double>(polygon[j].x) * polygon[i].y - static_cast<long double>(polygon[i].x) * polygon[j].y;
    return std::fabs(twice) / 2;
}

TEST(PolyfaceTriangulation, KeptTrianglesTileTheOutlinedPolygon) {
    // An L-shaped outline, clockwise (its constraint region, on its left, is
    // the outside), with nodes along its edges and a notch that makes it
    // concave; free points scattered over a box larger than the outline.
    const std::vector<Point> outline = {{0, 0},   {0, 4},  {0, 8},   {3, 8},  {3, 5},   {6, 5},
                                        {10, 5},  {10, 2}, {10, 0},  {7, 0},  {4, 0.5}, {2, 0}};
    RESET_TRIANGULATION_STATE();
    std::mt19937 random(7);
    std::uniform_real_distribution<double> u(-2.0, 12.0), v(-2.0, 10.0);
    std::vector<double> x, y, w;
    while (x.size() < 150) {
        const double px = u(random), py = v(random);
        // Free points never inside the outline: a constraint region (here the
        // outside) may hold no node, so keep only those inside the polygon.
        if (!inside(outline, px, py)) continue;
        x.push_back(px);
        y.push_back(py);
    }
    const int32_t lcc = static_cast<int32_t>(x.size()) + 1;
    for (const Point& p : outline) {
        x.push_back(p.x);
        y.push_back(p.y);
    }
    w.assign(x.size(), 0.0);
    const int32_t n = static_cast<int32_t>(x.size());
    triangulation_testing::Lists t(n);
    int32_t ier = 99;
    TRMESH8(&n, x.data(), y.data(), w.data(), t.list.data(), t.lptr.data(), t.lend.data(), &t.lnew, &ier);
    ASSERT_EQ(ier, 0);
    const int32_t ncc = 1;
    ADDCST8(&ncc, &lcc, &n, x.data(), y.data(), t.list.data(), t.lptr.data(), t.lend.data(), &ier);
    ASSERT_EQ(ier, 0);
    EXPECT_TRUE(triangulation_testing::check_structure(t, n, x, y).empty());

    const int32_t nrow = 6;
    int32_t nt = 0, lct = 0;
    std::vector<int32_t> ltri(static_cast<size_t>(nrow) * (2 * n - 5), 0);
    TRLIST(&ncc, &lcc, &n, t.list.data(), t.lptr.data(), t.lend.data(), &nrow, &nt, ltri.data(), &lct, &ier);
    ASSERT_EQ(ier, 0);
    ASSERT_GT(lct, 1);
    ASSERT_LE(lct, nt) << "the concave outline leaves triangles of the hull outside it";

    long double kept_area = 0;
    for (int32_t k = 1; k <= nt; ++k) {
        const int32_t* v3 = &ltri[static_cast<size_t>(nrow) * (k - 1)];
        const double ax = x[v3[0] - 1], ay = y[v3[0] - 1];
        const double bx = x[v3[1] - 1], by = y[v3[1] - 1];
        const double cx = x[v3[2] - 1], cy = y[v3[2] - 1];
        const long double area = triangulation_testing::orient(ax, ay, bx, by, cx, cy) / 2;
        ASSERT_GT(area, 0) << "triangle " << k << " is not counterclockwise";
        const bool centroid_inside = inside(outline, (ax + bx + cx) / 3, (ay + by + cy) / 3);
        if (k < lct) {
            EXPECT_TRUE(centroid_inside) << "kept triangle " << k << " lies outside the outline";
            kept_area += area;
        } else {
            EXPECT_FALSE(centroid_inside) << "dropped triangle " << k << " lies inside the outline";
        }
    }
    EXPECT_NEAR(static_cast<double>(kept_area), static_cast<double>(polygon_area(outline)), 1e-9);
}

} // namespace
