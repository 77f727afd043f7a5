#pragma once
// Shared by the tests of DELTRI and TRIVAL: one DELTRI call on copies of the
// caller's arrays, the triangles as sets of sorted corner triples, qhull's
// Delaunay triangles of the same points, and checks of a triangle table that
// do not depend on how it was made.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "numlib/include/quantrel.h"
#include "numlib/tests/TriangulationTesting.h"

namespace deltri_testing {

using Triple = std::array<int32_t, 3>;
using TriangleSet = std::set<Triple>;

struct Points {
    std::vector<double> x, y; // points 1..n at index 0..n-1
    int32_t size() const { return static_cast<int32_t>(x.size()); }
};

// One DELTRI call and everything it hands back.
struct DeltriRun {
    int32_t npts = 0;
    int32_t ier = 12345;
    int32_t ntri = -12345;
    std::vector<double> x, y;      // NPTS + 3 entries after the call
    std::vector<int32_t> plist;    // after the call
    std::vector<int32_t> v, e;     // 3 x (2 NPTS + 1)

    int32_t corner(int32_t i, int32_t t) const { return v[static_cast<size_t>(3 * (t - 1) + i - 1)]; }
    int32_t neighbour(int32_t i, int32_t t) const { return e[static_cast<size_t>(3 * (t - 1) + i - 1)]; }
};

// DELTRI over the points (NPTS = their count) for the listed numbers, N the
// length of PLIST unless given.
inline DeltriRun run_deltri(const Points& p, std::vector<int32_t> plist, std::optional<int32_t> count = {}) {
    DeltriRun r;
    r.npts = p.size();
    r.x = p.x;
    r.y = p.y;
    r.x.resize(static_cast<size_t>(r.npts) + 3, -777.0);
    r.y.resize(static_cast<size_t>(r.npts) + 3, -777.0);
    r.plist = plist;
    const int32_t n = count ? *count : static_cast<int32_t>(plist.size());
    std::vector<int32_t> iwork(static_cast<size_t>(std::max(r.npts, 1)), -5);
    r.v.assign(static_cast<size_t>(3 * (2 * r.npts + 1)), -9);
    r.e.assign(r.v.size(), -9);
    DELTRI(&r.npts, &n, r.x.data(), r.y.data(), r.plist.empty() ? nullptr : r.plist.data(), iwork.data(), &r.ntri,
           r.v.data(), r.e.data(), &r.ier);
    return r;
}

// DELTRI with every point listed, in order.
inline DeltriRun run_deltri_all(const Points& p) {
    std::vector<int32_t> plist;
    for (int32_t k = 1; k <= p.size(); ++k) plist.push_back(k);
    return run_deltri(p, plist);
}

inline Triple sorted(Triple t) {
    std::sort(t.begin(), t.end());
    return t;
}

inline TriangleSet triangles_of(const DeltriRun& r) {
    TriangleSet s;
    for (int32_t t = 1; t <= r.ntri; ++t) s.insert(sorted({r.corner(1, t), r.corner(2, t), r.corner(3, t)}));
    return s;
}

// Twice the signed area of the triangle of points a, b, c (1-based numbers).
inline double doubled_area(const Points& p, int32_t a, int32_t b, int32_t c) {
    const auto X = [&](int32_t k) { return p.x[static_cast<size_t>(k - 1)]; };
    const auto Y = [&](int32_t k) { return p.y[static_cast<size_t>(k - 1)]; };
    return (X(b) - X(a)) * (Y(c) - Y(a)) - (X(c) - X(a)) * (Y(b) - Y(a));
}

// True when point d lies inside the circle through a, b, c (counter-clockwise)
// by more than the rounding of the double-precision determinant.
inline bool clearly_inside_circumcircle(const Points& p, int32_t a, int32_t b, int32_t c, int32_t d) {
    const auto X = [&](int32_t k) { return p.x[static_cast<size_t>(k - 1)]; };
    const auto Y = [&](int32_t k) { return p.y[static_cast<size_t>(k - 1)]; };
    const double adx = X(a) - X(d), ady = Y(a) - Y(d);
    const double bdx = X(b) - X(d), bdy = Y(b) - Y(d);
    const double cdx = X(c) - X(d), cdy = Y(c) - Y(d);
    const double alift = adx * adx + ady * ady, blift = bdx * bdx + bdy * bdy, clift = cdx * cdx + cdy * cdy;
    const double det = alift * (bdx * cdy - cdx * bdy) + blift * (cdx * ady - adx * cdy) + clift * (adx * bdy - bdx * ady);
    const double bound = alift * (std::fabs(bdx * cdy) + std::fabs(cdx * bdy)) +
                         blift * (std::fabs(cdx * ady) + std::fabs(adx * cdy)) +
                         clift * (std::fabs(adx * bdy) + std::fabs(bdx * ady));
    return det > 1e-10 * bound;
}

// Uniform random points in [x0, x0 + w] x [y0, y0 + h].
inline Points uniform_points(int32_t n, uint32_t seed, double x0 = 0.0, double y0 = 0.0, double w = 1.0,
                             double h = 1.0) {
    std::mt19937_64 gen(seed);
    std::uniform_real_distribution<double> ux(x0, x0 + w), uy(y0, y0 + h);
    Points p;
    for (int32_t k = 0; k < n; ++k) {
        p.x.push_back(ux(gen));
        p.y.push_back(uy(gen));
    }
    return p;
}

// Survey-like points: readings along parallel lines in UTM-sized coordinates,
// dense along each line and far apart across them.
inline Points survey_line_points(int32_t lines, int32_t per_line, uint32_t seed) {
    std::mt19937_64 gen(seed);
    std::normal_distribution<double> jitter(0.0, 3.0);
    std::uniform_real_distribution<double> along(0.0, 20000.0);
    Points p;
    for (int32_t l = 0; l < lines; ++l)
        for (int32_t k = 0; k < per_line; ++k) {
            p.x.push_back(512000.0 + along(gen));
            p.y.push_back(7105000.0 + 400.0 * l + jitter(gen));
        }
    return p;
}

// qhull's Delaunay triangles of the points (qdelaunay Qt i), numbered from 1;
// nullopt when qhull is absent or fails.
inline std::optional<TriangleSet> qhull_triangles(const Points& p) {
    const auto qhull = triangulation_testing::qhull_triangles(p.x, p.y);
    if (!qhull) return std::nullopt;
    TriangleSet s;
    for (const Triple& t : *qhull) s.insert(sorted(t));
    return s;
}

// Checks what every triangle table must satisfy: corner numbers within the
// points, every triangle counter-clockwise, neighbour numbers within the table
// and mutual, each pair sharing its edge in opposite directions.
inline void expect_consistent_table(const DeltriRun& r, const Points& p, bool allow_zero_area = false) {
    for (int32_t t = 1; t <= r.ntri; ++t) {
        for (int32_t i = 1; i <= 3; ++i) {
            ASSERT_GE(r.corner(i, t), 1);
            ASSERT_LE(r.corner(i, t), p.size());
        }
        const double area = doubled_area(p, r.corner(1, t), r.corner(2, t), r.corner(3, t));
        if (allow_zero_area) {
            EXPECT_GE(area, 0.0) << "triangle " << t;
        } else {
            EXPECT_GT(area, 0.0) << "triangle " << t;
        }
        for (int32_t i = 1; i <= 3; ++i) {
            const int32_t u = r.neighbour(i, t);
            if (u == 0) continue;
            ASSERT_GE(u, 1);
            ASSERT_LE(u, r.ntri);
            int matches = 0;
            for (int32_t j = 1; j <= 3; ++j) {
                if (r.neighbour(j, u) != t) continue;
                ++matches;
                EXPECT_EQ(r.corner(j, u), r.corner(i % 3 + 1, t)) << "triangles " << t << " and " << u;
                EXPECT_EQ(r.corner(j % 3 + 1, u), r.corner(i, t)) << "triangles " << t << " and " << u;
            }
            EXPECT_EQ(matches, 1) << "triangles " << t << " and " << u;
        }
    }
}

// Number of entries of E that are 0 (boundary edges) and of points that are a
// corner of some triangle.
inline std::pair<int32_t, int32_t> boundary_edges_and_used_points(const DeltriRun& r) {
    int32_t boundary = 0;
    std::set<int32_t> used;
    for (int32_t t = 1; t <= r.ntri; ++t)
        for (int32_t i = 1; i <= 3; ++i) {
            if (r.neighbour(i, t) == 0) ++boundary;
            used.insert(r.corner(i, t));
        }
    return {boundary, static_cast<int32_t>(used.size())};
}

} // namespace deltri_testing
