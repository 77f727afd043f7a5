// DELTRI, the bin-sorted Delaunay triangulation: the worked examples, the bin
// grid and the order PLIST comes back in, the restored coordinates, qhull's
// triangulation of the same points as an outside oracle (with the hull
// triangles DELTRI leaves out predicted from their circumcircles), the empty
// circumcircle checked point by point, degenerate and refused inputs, and the
// full swap stack.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "numlib/include/quantrel.h"
#include "numlib/tests/DeltriTesting.h"
#include "numlib/triangulation/DELTRI.h"

namespace {

using namespace deltri_testing;
using triangulation::deltri_bin_divisions;

// The corners sit just past the NPTS points, so with three points they are numbers 4, 5 and 6.
// They stay in normalised coordinates and are not scaled back with the points, which is why the
// same six constants hold for any input and can be compared exactly.
void expect_enclosing_corners(const DeltriRun& r) {
    const size_t n = static_cast<size_t>(r.npts);
    EXPECT_EQ(r.x[n], -10.0);
    EXPECT_EQ(r.y[n], -10.0);
    EXPECT_EQ(r.x[n + 1], 10.0);
    EXPECT_EQ(r.y[n + 1], -10.0);
    EXPECT_EQ(r.x[n + 2], 0.0);
    EXPECT_EQ(r.y[n + 2], 10.0);
}

// The bitwise image of a coordinate array, so that NaN entries compare too.
std::vector<uint64_t> bits(const std::vector<double>& values, size_t count) {
    std::vector<uint64_t> out;
    // Comparing as doubles would fail on NaN, which is unequal to itself, and would let -0.0 pass
    // for 0.0. The integer image avoids both.
    for (size_t k = 0; k < count; ++k) out.push_back(std::bit_cast<uint64_t>(values[k]));
    return out;
}

struct ExampleCase {
    std::string name;
    Points points;
    std::vector<int32_t> plist;
    std::optional<int32_t> count; // N when it is not the length of PLIST
    int32_t ier;
    std::vector<int32_t> plist_after;
    // The length of this list is also the expected NTRI, so an empty list demands that no triangle
    // is returned.
    std::vector<Triple> corners;    // V(1..3, T) for T = 1..NTRI
    // Entry i faces the edge from corner i to the next corner, and 0 means nothing lies beyond it.
    // In the unit square, triangle 1 is (1, 4, 3) with neighbours (2, 0, 0): its first edge 1-4
    // borders triangle 2. Triangle 2 is (2, 4, 1) with (0, 1, 0): its second edge 4-1 borders
    // triangle 1. This list must be as long as the corners, because one index reads both.
    std::vector<Triple> neighbours; // E(1..3, T)
};

TEST(DELTRI, WorkedExamplesGiveTheirTables) {
    const Points triangle{{0, 1, 0}, {0, 0, 1}};
    // The nearly collinear case is empty because its circumcircle is huge: through (0, 0), (1, 0)
    // and (0.5, 0.001) it is centred near (0.5, -125) with radius about 125. The corner (-10, -10)
    // is about 115.5 from that centre, hence inside, so the triangle cannot survive beside the
    // enclosing corners.
    const std::vector<ExampleCase> cases = {
        {"no listed point", triangle, {}, {}, 0, {}, {}, {}},
        {"negative count keeps the enclosing triangle", triangle, {1, 2, 3}, -1, -1000, {1, 2, 3}, {{4, 5, 6}},
         {{0, 0, 0}}},
        {"right triangle", triangle, {1, 2, 3}, {}, 0, {3, 2, 1}, {{1, 2, 3}}, {{0, 0, 0}}},
        {"nearly collinear points reach an enclosing corner", {{0, 1, 0.5}, {0, 0, 0.001}}, {1, 2, 3}, {}, 0,
         {3, 2, 1}, {}, {}},
        {"unit square keeps the first diagonal on a tie", {{0, 1, 0, 1}, {0, 0, 1, 1}}, {1, 2, 3, 4}, {}, 0,
         {3, 4, 1, 2}, {{1, 4, 3}, {2, 4, 1}}, {{2, 0, 0}, {0, 1, 0}}},
    };
    for (const ExampleCase& c : cases) {
        SCOPED_TRACE(c.name);
        const DeltriRun r = run_deltri(c.points, c.plist, c.count);
        EXPECT_EQ(r.ier, c.ier);
        // This has to stop the test on a mismatch, since the loop below uses NTRI to index the
        // expected tables.
        ASSERT_EQ(r.ntri, static_cast<int32_t>(c.corners.size()));
        EXPECT_EQ(r.plist, c.plist_after);
        for (int32_t t = 1; t <= r.ntri; ++t) {
            const size_t k = static_cast<size_t>(t - 1);
            EXPECT_EQ((Triple{r.corner(1, t), r.corner(2, t), r.corner(3, t)}), c.corners[k]) << "triangle " << t;
            EXPECT_EQ((Triple{r.neighbour(1, t), r.neighbour(2, t), r.neighbour(3, t)}), c.neighbours[k])
                << "triangle " << t;
        }
        // Corners of whole numbers come back exactly.
        for (size_t k = 0; k < c.points.x.size(); ++k) {
            // Equality can be exact since in these cases the minimum is 0 and the larger extent is
            // 1, so normalising and restoring subtract 0, multiply by 1 and add 0.
            EXPECT_EQ(r.x[k], c.points.x[k]);
            EXPECT_EQ(r.y[k], c.points.y[k]);
        }
        expect_enclosing_corners(r);
    }
}

TEST(DELTRI, BinDivisionsAreTheNearestFourthRoot) {
    // The ranges of N for each bin count, as the algorithm's description lists them.
    const std::vector<std::pair<int32_t, int32_t>> ranges = {{1, 5}, {6, 39}, {40, 150}, {151, 410}, {411, 915},
                                                             {916, 1785}};
    // The bin count changes where N passes (d + 0.5) to the fourth power: 1.5^4 is 5.06, so 5
    // gives one division and 6 gives two; 2.5^4 is 39.06, so 39 gives two and 40 gives three.
    // Walking the whole of each range covers both sides of these steps.
    for (size_t d = 0; d < ranges.size(); ++d)
        for (int32_t n = ranges[d].first; n <= ranges[d].second; ++n)
            ASSERT_EQ(deltri_bin_divisions(n), static_cast<int32_t>(d + 1)) << "N = " << n;
    // The fourth root of 1000000 is 31.62, so a result of 31 would show truncation in place of
    // rounding.
    EXPECT_EQ(deltri_bin_divisions(1000000), 32);
    EXPECT_EQ(deltri_bin_divisions(10000), 10);
}

// Serpentine bin number of a normalised point, from the description of the bins.
int32_t serpentine_bin(double xn, double yn, double xspan, double yspan, int32_t ndiv) {
    // The divisor is a little larger than the span, so a point at the maximum still falls in the
    // last bin: with four divisions its index is 4 / 1.01 = 3.96, cut to 3. The constant is the
    // single-precision 1.01 widened to double, which differs slightly from the double 1.01 and
    // could move a point lying on a bin edge. Both spans must be above zero.
    const double factx = ndiv / (xspan * static_cast<double>(1.01f));
    const double facty = ndiv / (yspan * static_cast<double>(1.01f));
    const int32_t i = static_cast<int32_t>(yn * facty);
    const int32_t j = static_cast<int32_t>(xn * factx);
    // Even rows count left to right and odd rows right to left, so consecutive bins touch. With
    // four divisions, row 0 holds 1 to 4, row 1 holds 8 down to 5, and row 3 holds 16 down to 13,
    // which puts bin 16 at the upper left.
    return i % 2 == 0 ? i * ndiv + j + 1 : (i + 1) * ndiv - j;
}

TEST(DELTRI, ListedSubsetComesBackInBinOrderAndUnlistedPointsAreNotTouched) {
    // 900 points; every third is listed, in reverse order; the others hold NaN,
    // which a routine that read them would spread into the extent.
    Points p = uniform_points(900, 7, 300.0, -40.0, 50.0, 35.0);
    std::vector<int32_t> plist;
    // This lists 900, 897, ... 3, which is 300 numbers.
    for (int32_t k = 900; k >= 1; k -= 3) plist.push_back(k);
    std::set<int32_t> listed(plist.begin(), plist.end());
    for (int32_t k = 1; k <= 900; ++k)
        if (!listed.count(k)) {
            p.x[static_cast<size_t>(k - 1)] = std::numeric_limits<double>::quiet_NaN();
            // The sign differs from the NaN stored in X, so the bitwise check below would also
            // notice the two arrays being mixed up.
            p.y[static_cast<size_t>(k - 1)] = -std::numeric_limits<double>::quiet_NaN();
        }
    const DeltriRun r = run_deltri(p, plist);
    ASSERT_EQ(r.ier, 0);
    // 300 points give 598 triangles less the number of boundary edges, so 500 leaves ample room
    // for the boundary.
    EXPECT_GT(r.ntri, 500);

    // PLIST: the same numbers, in non-decreasing serpentine bin order.
    EXPECT_EQ(std::set<int32_t>(r.plist.begin(), r.plist.end()), listed);
    // The extent must come from the listed points alone, since the others are NaN.
    double xmin = 1e300, xmax = -1e300, ymin = 1e300, ymax = -1e300;
    for (int32_t k : plist) {
        xmin = std::min(xmin, p.x[static_cast<size_t>(k - 1)]);
        xmax = std::max(xmax, p.x[static_cast<size_t>(k - 1)]);
        ymin = std::min(ymin, p.y[static_cast<size_t>(k - 1)]);
        ymax = std::max(ymax, p.y[static_cast<size_t>(k - 1)]);
    }
    // Both axes share one scale, which keeps circles round. The shorter side therefore spans less
    // than 1 after normalising, and the bin function needs each span separately.
    const double dmax = std::max(xmax - xmin, ymax - ymin);
    const int32_t ndiv = deltri_bin_divisions(static_cast<int32_t>(plist.size()));
    // The serpentine check is worth little with a single bin; 300 lies in the range 151 to 410,
    // giving a 4 by 4 grid.
    ASSERT_EQ(ndiv, 4);
    int32_t previous = 0;
    for (int32_t k : r.plist) {
        const size_t i = static_cast<size_t>(k - 1);
        // The offset is multiplied by the reciprocal, the same arithmetic the restored coordinates
        // are held to below. Dividing instead could differ in the last place and shift a point
        // across a bin edge.
        const int32_t bin = serpentine_bin((p.x[i] - xmin) * (1.0 / dmax), (p.y[i] - ymin) * (1.0 / dmax),
                                           (xmax - xmin) / dmax, (ymax - ymin) / dmax, ndiv);
        // Equal bins are allowed, since 300 points share 16 bins and their order inside a bin is
        // left open.
        EXPECT_GE(bin, previous) << "point " << k;
        previous = bin;
    }
    // The last point must lie in bin 16, so the order has run through the whole grid.
    EXPECT_EQ(previous, ndiv * ndiv);

    // Listed points come back as (x - XMIN)(1/DMAX) DMAX + XMIN; unlisted ones bit for bit.
    for (int32_t k = 1; k <= 900; ++k) {
        const size_t i = static_cast<size_t>(k - 1);
        if (listed.count(k)) {
            // Multiplying by 1/DMAX and then by DMAX need not give back the same double, so the
            // expected value repeats the operations in this exact order rather than using the
            // input coordinate.
            EXPECT_EQ(r.x[i], (p.x[i] - xmin) * (1.0 / dmax) * dmax + xmin) << "point " << k;
            EXPECT_EQ(r.y[i], (p.y[i] - ymin) * (1.0 / dmax) * dmax + ymin) << "point " << k;
        } else {
            EXPECT_EQ(std::bit_cast<uint64_t>(r.x[i]), std::bit_cast<uint64_t>(p.x[i])) << "point " << k;
            EXPECT_EQ(std::bit_cast<uint64_t>(r.y[i]), std::bit_cast<uint64_t>(p.y[i])) << "point " << k;
        }
    }
    for (const Triple& t : triangles_of(r))
        for (int32_t k : t) EXPECT_TRUE(listed.count(k)) << "unlisted point " << k << " in a triangle";
}

// How a Delaunay triangle's circumcircle, in the normalised coordinates of
// the triangulation, lies to the enclosing corners.
enum class CornerReach { None, Some, TooClose };

// Takes the circumcentre relative to the first corner, then compares each enclosing corner's
// squared distance from it with the squared radius. For (0, 0), (1, 0), (0, 1) the offset is (0.5,
// 0.5) and r2 is 0.5; the corner (0, 10) has squared distance 90.5, far outside. The extent passed
// in must be the one DELTRI normalised with, or the corners would be measured on another scale.
CornerReach corner_reach(const Points& p, const Triple& t, double xmin, double ymin, double dmax) {
    double nx[3], ny[3];
    for (int i = 0; i < 3; ++i) {
        nx[i] = (p.x[static_cast<size_t>(t[i] - 1)] - xmin) / dmax;
        ny[i] = (p.y[static_cast<size_t>(t[i] - 1)] - ymin) / dmax;
    }
    const double bx = nx[1] - nx[0], by = ny[1] - ny[0], cx = nx[2] - nx[0], cy = ny[2] - ny[0];
    // The sign of d follows the triangle's orientation and cancels in the quotients, so the
    // corners may come in either order. The triangle must have area, because d is zero for three
    // points on a line.
    const double d = 2.0 * (bx * cy - by * cx);
    const double ux = (cy * (bx * bx + by * by) - by * (cx * cx + cy * cy)) / d;
    const double uy = (bx * (cx * cx + cy * cy) - cx * (bx * bx + by * by)) / d;
    const double r2 = ux * ux + uy * uy;
    CornerReach reach = CornerReach::None;
    for (int k = 0; k < 3; ++k) {
        const double dx = triangulation::kEnclosingX[k] - (nx[0] + ux);
        const double dy = triangulation::kEnclosingY[k] - (ny[0] + uy);
        const double d2 = dx * dx + dy * dy;
        // A near tie with one corner makes the whole answer undecided, even if an earlier corner
        // was inside. The tolerance is relative to r2 because the radii range from tiny to very
        // large.
        if (std::fabs(d2 - r2) <= 1e-6 * r2) return CornerReach::TooClose;
        if (d2 < r2) reach = CornerReach::Some;
    }
    return reach;
}

// Compares DELTRI's triangles with qhull's: DELTRI keeps exactly the Delaunay
// triangles whose circumcircle encloses no enclosing corner (triangles too
// close to call either way may go either way). Returns how many it left out.
size_t expect_qhull_triangles_less_reaching_ones(const DeltriRun& r, const Points& p, const TriangleSet& qhull) {
    // The extent is taken over all of the points, so the run compared here must have listed all of
    // them.
    double xmin = 1e300, xmax = -1e300, ymin = 1e300, ymax = -1e300;
    for (int32_t k = 0; k < p.size(); ++k) {
        xmin = std::min(xmin, p.x[static_cast<size_t>(k)]);
        xmax = std::max(xmax, p.x[static_cast<size_t>(k)]);
        ymin = std::min(ymin, p.y[static_cast<size_t>(k)]);
        ymax = std::max(ymax, p.y[static_cast<size_t>(k)]);
    }
    const double dmax = std::max(xmax - xmin, ymax - ymin);
    const TriangleSet ours = triangles_of(r);
    // The set drops repeats, so a size below NTRI shows a triangle returned twice.
    EXPECT_EQ(ours.size(), static_cast<size_t>(r.ntri)) << "a triangle listed twice";
    for (const Triple& t : ours) EXPECT_TRUE(qhull.count(t)) << t[0] << " " << t[1] << " " << t[2] << " not Delaunay";
    size_t left_out = 0;
    for (const Triple& t : qhull) {
        const CornerReach reach = corner_reach(p, t, xmin, ymin, dmax);
        if (reach == CornerReach::None) {
            EXPECT_TRUE(ours.count(t)) << t[0] << " " << t[1] << " " << t[2] << " missing";
        } else if (reach == CornerReach::Some) {
            EXPECT_FALSE(ours.count(t)) << t[0] << " " << t[1] << " " << t[2] << " kept";
        }
        // Undecided triangles are counted here too when they are absent, so the count is of
        // everything qhull has and DELTRI lacks.
        if (!ours.count(t)) ++left_out;
    }
    return left_out;
}

// No point lies inside the circumcircle of any triangle (checked against every point).
void expect_empty_circumcircles(const DeltriRun& r, const Points& p) {
    int failures = 0;
    // The limit is tested between triangles, so a single bad triangle can still report more than
    // five points. It keeps a broken triangulation from flooding the log.
    for (int32_t t = 1; t <= r.ntri && failures < 5; ++t)
        for (int32_t k = 1; k <= p.size(); ++k)
            if (clearly_inside_circumcircle(p, r.corner(1, t), r.corner(2, t), r.corner(3, t), k)) {
                ADD_FAILURE() << "point " << k << " inside the circumcircle of triangle " << t;
                ++failures;
            }
}

struct PointSetCase {
    std::string name;
    Points points;
};

TEST(DELTRI, GeneralPositionMatchesQhullAndIsDelaunay) {
    const std::vector<PointSetCase> cases = {
        {"uniform in the unit square", uniform_points(3000, 11)},
        {"uniform in a 3 by 1 rectangle", uniform_points(2500, 12, -1500.0, 200.0, 3000.0, 1000.0)},
        {"survey lines in UTM coordinates", survey_line_points(12, 200, 13)},
    };
    for (const PointSetCase& c : cases) {
        SCOPED_TRACE(c.name);
        const DeltriRun r = run_deltri_all(c.points);
        ASSERT_EQ(r.ier, 0);
        expect_consistent_table(r, c.points);
        // Euler's formula for a triangulated disc: NT = 2 NV - NB - 2.
        const auto [boundary, used] = boundary_edges_and_used_points(r);
        // The unit square shows the formula: 4 points and 4 boundary edges give 8 - 4 - 2 = 2
        // triangles. The points counted are those used by some triangle, because a point whose
        // triangles were all left out belongs to none.
        EXPECT_EQ(r.ntri, 2 * used - boundary - 2);
        expect_empty_circumcircles(r, c.points);
        // Restored to within a few units in the last place of the extent's size.
        double scale = 0.0;
        // The error of restoring grows with the size of the coordinates, not of the extent alone,
        // since the minimum is added back. For a largest coordinate of 1500 the allowance is about
        // 2.7e-12.
        for (size_t k = 0; k < c.points.x.size(); ++k)
            scale = std::max({scale, std::fabs(c.points.x[k]), std::fabs(c.points.y[k])});
        for (size_t k = 0; k < c.points.x.size(); ++k) {
            EXPECT_NEAR(r.x[k], c.points.x[k], 8 * std::numeric_limits<double>::epsilon() * scale);
            EXPECT_NEAR(r.y[k], c.points.y[k], 8 * std::numeric_limits<double>::epsilon() * scale);
        }
        const auto qhull = qhull_triangles(c.points);
        // Without qhull there is nothing to compare with, so the test fails rather than passing
        // quietly. FAIL also returns from the test, so the empty optional is not dereferenced
        // below.
        if (!qhull) FAIL() << "qdelaunay absent or failed";
        // If DELTRI's triangles are distinct and all belong to qhull's set, the number left out is
        // the difference of the two sizes.
        EXPECT_EQ(expect_qhull_triangles_less_reaching_ones(r, c.points, *qhull),
                  qhull->size() - static_cast<size_t>(r.ntri));
    }
}

TEST(DELTRI, LongThinRegionLosesOnlyHullTriangles) {
    // 1000 units by 1 unit: the circumcircles of hull slivers reach the
    // enclosing corners, so the result covers less than the convex hull.
    const Points p = uniform_points(400, 21, 0.0, 0.0, 1000.0, 1.0);
    const DeltriRun r = run_deltri_all(p);
    ASSERT_EQ(r.ier, 0);
    expect_consistent_table(r, p);
    expect_empty_circumcircles(r, p);
    const auto qhull = qhull_triangles(p);
    if (!qhull) FAIL() << "qdelaunay absent or failed";
    const size_t left_out = expect_qhull_triangles_less_reaching_ones(r, p, *qhull);
    // Without this the test could pass on points that never exercise the omission.
    EXPECT_GT(left_out, 0u);
    double ours = 0.0, hull = 0.0;
    // Absolute values make the sum independent of corner order, and both sums are doubled alike,
    // so they can be compared without halving.
    for (const Triple& t : triangles_of(r)) ours += std::fabs(doubled_area(p, t[0], t[1], t[2]));
    for (const Triple& t : *qhull) hull += std::fabs(doubled_area(p, t[0], t[1], t[2]));
    EXPECT_LT(ours, hull);
}

struct DegenerateCase {
    std::string name;
    Points points;
    bool coordinates_untouched; // no extent: nothing is normalised
};

TEST(DELTRI, DegenerateInputsGiveNoTriangle) {
    Points slanted, vertical, horizontal, coincident;
    for (int k = 0; k < 60; ++k) {
        slanted.x.push_back(1000.0 + 0.7 * k);
        slanted.y.push_back(2000.0 - 1.3 * k);
        vertical.x.push_back(5.0);
        // 37 has no common factor with 60, so the products modulo 60 visit each of 0 to 59 once,
        // out of order. The points are distinct but unsorted along the line; 11 does the same for
        // the horizontal one.
        vertical.y.push_back(0.25 * ((k * 37) % 60));
        horizontal.x.push_back(-3.0 * ((k * 11) % 60));
        horizontal.y.push_back(-8.0);
    }
    for (int k = 0; k < 5; ++k) {
        coincident.x.push_back(4.5);
        coincident.y.push_back(-2.25);
    }
    const std::vector<DegenerateCase> cases = {
        {"points on a slanted line", slanted, false},
        {"points on a vertical line", vertical, false},
        {"points on a horizontal line", horizontal, false},
        {"two points", {{0.0, 3.0}, {1.0, 2.0}}, false},
        {"one point", {{7.25}, {-1.5}}, true},
        {"five points at one place", coincident, true},
    };
    for (const DegenerateCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int32_t> plist(c.points.x.size());
        std::iota(plist.begin(), plist.end(), 1);
        const DeltriRun r = run_deltri(c.points, plist);
        EXPECT_EQ(r.ier, 0);
        EXPECT_EQ(r.ntri, 0);
        expect_enclosing_corners(r);
        // Binning may reorder the list, so the numbers are compared as a set.
        EXPECT_EQ(std::set<int32_t>(r.plist.begin(), r.plist.end()), std::set<int32_t>(plist.begin(), plist.end()));
        for (size_t k = 0; k < c.points.x.size(); ++k) {
            if (c.coordinates_untouched) {
                EXPECT_EQ(r.x[k], c.points.x[k]);
                EXPECT_EQ(r.y[k], c.points.y[k]);
            } else {
                // The added 1.0 keeps the tolerance above zero for a coordinate that is 0.
                EXPECT_NEAR(r.x[k], c.points.x[k], 1e-12 * (std::fabs(c.points.x[k]) + 1.0));
                EXPECT_NEAR(r.y[k], c.points.y[k], 1e-12 * (std::fabs(c.points.y[k]) + 1.0));
            }
        }
        if (c.coordinates_untouched) {
            // With no extent there are no bins to sort by, so the list must keep its input order.
            EXPECT_EQ(r.plist, plist);
        }
    }
}

TEST(DELTRI, DuplicatePointIsInsertedLikeAnyOther) {
    // Not detected: the copy becomes a corner, with zero-area triangles between
    // it and the point it repeats, and the table stays consistent.
    for (uint32_t seed = 30; seed < 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Points p = uniform_points(200, seed);
        // This is a 0-based index, from 30 to 39 over the seeds, while triangles name points from
        // 1; hence the + 1 further down.
        const size_t original = seed % 200;
        p.x.push_back(p.x[original]);
        p.y.push_back(p.y[original]);
        // Taken after the two appends, so it is the number of the appended point, 201.
        const int32_t copy = p.size();
        const DeltriRun r = run_deltri_all(p);
        ASSERT_EQ(r.ier, 0);
        expect_consistent_table(r, p, true);
        bool copy_used = false;
        for (int32_t t = 1; t <= r.ntri; ++t) {
            const Triple c{r.corner(1, t), r.corner(2, t), r.corner(3, t)};
            const bool has_copy = c[0] == copy || c[1] == copy || c[2] == copy;
            copy_used = copy_used || has_copy;
            if (doubled_area(p, c[0], c[1], c[2]) == 0.0) {
                const int32_t o = static_cast<int32_t>(original) + 1;
                // A zero-area triangle is accepted if it joins the copy to its original; one made
                // of other points would be a real defect in the table.
                EXPECT_TRUE(has_copy && (c[0] == o || c[1] == o || c[2] == o)) << "zero-area triangle " << t;
            }
        }
        EXPECT_TRUE(copy_used);
    }
}

struct RefusedCase {
    std::string name;
    Points points;
    std::vector<int32_t> plist;
};

TEST(DELTRI, RefusesBadArgumentsWithoutChangingAnything) {
    const Points square{{0, 1, 0, 1}, {0, 0, 1, 1}};
    Points not_a_number = square, infinite = square, beyond = square;
    not_a_number.x[2] = std::numeric_limits<double>::quiet_NaN();
    infinite.y[1] = -std::numeric_limits<double>::infinity();
    // Each coordinate is finite, but the difference, 3e308, exceeds the largest double, about
    // 1.8e308, and overflows to infinity.
    beyond.x[0] = -1.5e308;
    beyond.x[3] = 1.5e308;
    const std::vector<RefusedCase> cases = {
        {"listed number 0", square, {1, 0, 3}},
        {"listed number above NPTS", square, {1, 2, 5}},
        {"number listed twice", square, {1, 2, 3, 2}},
        {"more numbers than points", square, {1, 2, 3, 4, 1}},
        {"coordinate not a number", not_a_number, {1, 2, 3, 4}},
        {"infinite coordinate", infinite, {1, 2, 3, 4}},
        {"extent beyond the largest real", beyond, {1, 2, 3, 4}},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const DeltriRun r = run_deltri(c.points, c.plist);
        EXPECT_EQ(r.ier, triangulation::kDeltriBadArguments);
        EXPECT_EQ(r.ntri, 0);
        EXPECT_EQ(r.plist, c.plist);
        // The expected image is the input followed by three slots still holding their filler,
        // which shows that a refusal does not write even the enclosing corners.
        std::vector<double> x = c.points.x, y = c.points.y;
        x.resize(x.size() + 3, -777.0);
        y.resize(y.size() + 3, -777.0);
        EXPECT_EQ(bits(r.x, r.x.size()), bits(x, x.size()));
        EXPECT_EQ(bits(r.y, r.y.size()), bits(y, y.size()));
        for (int32_t value : r.v) ASSERT_EQ(value, -9);
        for (int32_t value : r.e) ASSERT_EQ(value, -9);
    }

    // A negative NPTS leaves no room to name even the enclosing corners.
    const int32_t npts = -1, n = 0;
    double x[4] = {1, 2, 3, 4}, y[4] = {1, 2, 3, 4};
    int32_t plist[1] = {1}, iwork[1] = {0}, v[3] = {-9, -9, -9}, e[3] = {-9, -9, -9};
    // Both outputs start at values the call must change, so a routine that returned without
    // setting them would be caught.
    int32_t ntri = 99, ier = 0;
    DELTRI(&npts, &n, x, y, plist, iwork, &ntri, v, e, &ier);
    EXPECT_EQ(ier, triangulation::kDeltriBadArguments);
    EXPECT_EQ(ntri, 0);
    EXPECT_EQ(x[0], 1.0);
    EXPECT_EQ(v[0], -9);

    // A table or list missing, or more points than 32-bit triangle numbers can
    // count: refused before anything is written.
    struct Missing {
        // A false flag passes a null pointer for that argument; the others point at real arrays.
        const char* what;
        int32_t npts, n;
        bool x, y, plist, iwork, v, e;
    };
    // NPTS points can give 2 NPTS + 1 triangles. For 1073741823 points that is 2147483647, the
    // largest 32-bit integer, so the last row uses one point more. Its N is 0, leaving the size of
    // NPTS as the reason for refusal. The real arrays are far smaller, so the check must come
    // before any access based on NPTS.
    const Missing missing[] = {
        {"no X", 4, 4, false, true, true, true, true, true},
        {"no Y", 4, 4, true, false, true, true, true, true},
        {"no V", 4, 4, true, true, true, true, false, true},
        {"no E", 4, 4, true, true, true, true, true, false},
        {"no IWORK for points", 4, 4, true, true, true, false, true, true},
        {"no PLIST for a listed point", 4, 1, true, true, false, true, true, true},
        {"more points than triangle numbers", (std::numeric_limits<int32_t>::max() - 1) / 2 + 1, 0, true, true, true,
         true, true, true},
    };
    for (const Missing& m : missing) {
        SCOPED_TRACE(m.what);
        // Room for four points and three enclosing corners; the triangle tables hold 3 x (2 x 4 +
        // 1) = 27 entries.
        double xs[7] = {0, 1, 0, 1, -7, -7, -7}, ys[7] = {0, 0, 1, 1, -7, -7, -7};
        int32_t list[4] = {1, 2, 3, 4}, work[4] = {0, 0, 0, 0}, vs[27], es[27];
        std::fill(std::begin(vs), std::end(vs), -9);
        std::fill(std::begin(es), std::end(es), -9);
        int32_t count = 99, status = 0;
        DELTRI(&m.npts, &m.n, m.x ? xs : nullptr, m.y ? ys : nullptr, m.plist ? list : nullptr, m.iwork ? work : nullptr,
               &count, m.v ? vs : nullptr, m.e ? es : nullptr, &status);
        EXPECT_EQ(status, triangulation::kDeltriBadArguments);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(xs[4], -7.0) << "the enclosing corners are not set";
        EXPECT_EQ(vs[0], -9);
    }
    // Nothing listed needs neither PLIST nor IWORK's points: the enclosing corners only.
    {
        const int32_t none = 0, zero = 0;
        double xs[3] = {-7, -7, -7}, ys[3] = {-7, -7, -7};
        int32_t vs[3] = {-9, -9, -9}, es[3] = {-9, -9, -9};
        int32_t count = 99, status = 99;
        DELTRI(&none, &zero, xs, ys, nullptr, nullptr, &count, vs, es, &status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(count, 0);
        EXPECT_NE(xs[0], -7.0) << "the enclosing corners are set";
    }
    // The counts or the status missing.
    {
        const int32_t four = 4;
        double xs[7] = {}, ys[7] = {};
        int32_t list[4] = {1, 2, 3, 4}, work[4] = {}, vs[27] = {}, es[27] = {};
        int32_t count = 99, status = 99;
        DELTRI(nullptr, &four, xs, ys, list, work, &count, vs, es, &status);
        EXPECT_EQ(status, triangulation::kDeltriBadArguments);
        // Reset before each call, or the status of the previous refusal would satisfy the next
        // check.
        status = 99;
        DELTRI(&four, nullptr, xs, ys, list, work, &count, vs, es, &status);
        EXPECT_EQ(status, triangulation::kDeltriBadArguments);
        status = 99;
        DELTRI(&four, &four, xs, ys, list, work, nullptr, vs, es, &status);
        EXPECT_EQ(status, triangulation::kDeltriBadArguments);
        DELTRI(&four, &four, xs, ys, list, work, &count, vs, es, nullptr);
        // The count is not reset in this block, so 99 also shows that the calls lacking NPTS or N
        // left it alone, unlike the refusals above, which set it to 0.
        EXPECT_EQ(count, 99) << "without a status nothing is done";
    }
}

TEST(DELTRI, SwapStackHoldsNoMoreThanNptsTriangles) {
    // Four points whose last insertion stacks five triangles: with NPTS = 4 the
    // stack is full; one more (unlisted) entry in the arrays gives it room.
    Points p{{0.92476819472307703, 0.75248562076132208, 0.20782235227858151, 0.18616181502525658},
             {0.8877465513252476, 0.74631623165073613, 0.23385590179649196, 0.22780863684786612}};
    const DeltriRun full = run_deltri(p, {1, 2, 3, 4});
    EXPECT_EQ(full.ier, triangulation::kDeltriStackFull);
    // Each insertion adds two triangles to the first one: 1 + 2 x 4 = 9.
    EXPECT_EQ(full.ntri, 9); // the enclosing triangle split four times, corners not removed
    EXPECT_EQ(std::set<int32_t>(full.plist.begin(), full.plist.end()), (std::set<int32_t>{1, 2, 3, 4}));
    for (size_t k = 0; k < 4; ++k) {
        // The coordinates must be scaled back on this failure too, or the caller would be left
        // with normalised points.
        EXPECT_NEAR(full.x[k], p.x[k], 1e-15);
        EXPECT_NEAR(full.y[k], p.y[k], 1e-15);
    }
    expect_enclosing_corners(full);

    // The fifth point raises NPTS and with it the stack's limit. Being unlisted it is not read, so
    // NaN does no harm.
    p.x.push_back(std::numeric_limits<double>::quiet_NaN());
    p.y.push_back(std::numeric_limits<double>::quiet_NaN());
    const DeltriRun roomy = run_deltri(p, {1, 2, 3, 4});
    ASSERT_EQ(roomy.ier, 0);
    // The four points lie close to a line, so a single triangle remains and one listed point
    // belongs to none.
    ASSERT_EQ(roomy.ntri, 1);
    expect_consistent_table(roomy, p);
}

} // namespace
