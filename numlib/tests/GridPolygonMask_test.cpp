// GRDMSK, GRDMSKS and GRID_MASK: masks compared node by node with shapely's
// reading of the same polygon, the row-by-row inside test compared with
// INPOLY8 itself on polygons full of ties, both storage senses, the modes that
// change nothing, and the grids that cannot be masked.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "numlib/gridproc/GridPolygonMask.h"
#include "numlib/tests/GridSubsetTesting.h"
#include "testsupport/OracleCommand.h"

namespace {

using namespace geosoft_test;
using namespace gridproc_test;

// Keeps the vertices beside the table built from them, so one object serves both the routines
// under test, which take the count and table, and the shapely script, which takes the raw
// coordinates.
struct Polygon {
    std::vector<double> x, y;
    // Signed vertex count: a negative value marks an excluded area, so a four-vertex square is 4
    // or -4. The size of the polygon comes from x.size(), not from here.
    int32_t n = 0;
    std::vector<double> table;
};

// Builds the table with CNVPOL8, which has to run before the count and table go to a mask or
// inside test. A caller that tests with another tolerance than the default passes it here too, so
// that table and test agree.
Polygon make_polygon(const std::vector<double>& x, const std::vector<double>& y, bool excluded = false,
                     float tol = 1e-6f) {
    Polygon p;
    p.x = x;
    p.y = y;
    p.n = static_cast<int32_t>(x.size()) * (excluded ? -1 : 1);
    // Five doubles per vertex plus five more: a triangle gets 20, a square 25. The space is
    // reserved before the call because CNVPOL8 receives only a bare pointer.
    p.table.assign(5 * (x.size() + 1), 0.0);
    CNVPOL8(&p.n, p.table.data(), p.x.data(), p.y.data(), &tol);
    return p;
}

int32_t mask(const std::string& name, const Headers& h, int32_t mode, const Polygon& p, float tol = 1e-6f) {
    // 55 is none of the codes the tests expect (0, -1, -2), so a call that returned without
    // setting ierr would fail the check instead of passing as success.
    int32_t ierr = 55;
    GRDMSK(name.c_str(), static_cast<int32_t>(name.size()), h.ihdr, h.rhdr, &mode, &p.n, p.table.data(), &tol, &ierr);
    return ierr;
}

// Same contract as mask(), with a signed buffer distance d in ground units: positive grows the
// polygon, negative shrinks it.
int32_t buffered_mask(const std::string& name, const Headers& h, int32_t mode, float d, const Polygon& p,
                      float tol = 1e-6f) {
    int32_t ierr = 55;
    GRID_MASK(name.c_str(), static_cast<int32_t>(name.size()), h.ihdr, h.rhdr, &mode, &d, &p.n, p.table.data(), &tol,
              &ierr);
    return ierr;
}

// An irregular star-shaped polygon of `count` vertices about (cx, cy).
Polygon star(int count, double cx, double cy, double r0, double r1, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> radius(r0, r1);
    std::vector<double> x, y;
    for (int k = 0; k < count; ++k) {
        // The angle rises in equal steps and only the radius is random, so with positive radii the
        // outline runs once round the centre and does not cross itself. That keeps the polygon
        // valid for shapely.
        const double a = 2.0 * M_PI * k / count;
        const double r = radius(rng);
        // The small offsets move vertices off round node coordinates, where shapely and the mask
        // treat outline points differently. With cy = 90 and rows 5 apart, vertex 0 (sine 0) would
        // sit exactly on row 18; the shift puts it at 90.0291.
        x.push_back(cx + r * std::cos(a) + 0.0137);
        y.push_back(cy + r * std::sin(a) + 0.0291);
    }
    return make_polygon(x, y);
}

// shapely's answer for every node of the map (row 0 south): "inside distance"
// per node, the distance from the polygon's outline.
std::vector<std::pair<bool, double>> shapely_nodes(const testsupport::TempDir& dir, const Polygon& p, int nx, int ny,
                                                   double x0, double y0, double dx, double dy) {
    std::ostringstream s;
    // 17 significant digits let a double survive the trip through text, so shapely works on the
    // same vertices as the table.
    s.precision(17);
    s << "from shapely.geometry import Polygon, Point\nimport sys\n";
    s << "poly = Polygon([";
    for (std::size_t k = 0; k < p.x.size(); ++k) s << "(" << p.x[k] << "," << p.y[k] << "),";
    s << "])\nout = []\n";
    // Rows are the outer loop and columns the inner one, so node (r, c) comes back at index r * nx
    // + c, the order the map vectors use.
    s << "for r in range(" << ny << "):\n  for c in range(" << nx << "):\n";
    s << "    pt = Point(" << x0 << " + c * " << dx << ", " << y0 << " + r * " << dy << ")\n";
    // contains() is false for a point exactly on the outline. The distance is measured to the
    // exterior ring, so it is positive on both sides and the flag is needed to tell inside from
    // outside.
    s << "    out.append('%d %.17g' % (poly.contains(pt), poly.exterior.distance(pt)))\n";
    s << "print('\\n'.join(out))\n";
    const auto text = oracle::run_python(dir, s.str());
    std::vector<std::pair<bool, double>> nodes;
    // A failed script gives an empty list. Callers assert the size before indexing, so this stops
    // the test there.
    if (!text) return nodes;
    std::istringstream in(*text);
    int inside;
    double distance;
    while (in >> inside >> distance) nodes.emplace_back(inside != 0, distance);
    return nodes;
}

// Values run from 0.5 to 976.5 and then repeat, all exact in a float. Ending in .5, none can equal
// the fill value 42 or the dummy -1e32, so a changed node can't be mistaken for a kept one.
std::vector<float> ramp(int nx, int ny) {
    std::vector<float> map(static_cast<std::size_t>(nx) * ny);
    for (int i = 0; i < nx * ny; ++i) map[i] = static_cast<float>(i % 977) + 0.5f;
    return map;
}

TEST(GridPolygonMask, EveryModeAgreesWithShapelyInBothStorageSenses) {
    ASSERT_TRUE(oracle::python_has_module("shapely"));
    testsupport::TempDir dir;
    const int nx = 61, ny = 47;
    const double x0 = 500.0, y0 = 800.0, dx = 10.0, dy = 12.0;
    // The radius stays within 270 of (800, 1080), so the star lies wholly inside the grid's 500 to
    // 1100 by 800 to 1352 and there are nodes to change both inside and outside it.
    const Polygon p = star(23, 800.0, 1080.0, 120.0, 270.0, 17);
    ASSERT_EQ(p.n, 23);
    const auto nodes = shapely_nodes(dir, p, nx, ny, x0, y0, dx, dy);
    ASSERT_EQ(nodes.size(), static_cast<std::size_t>(nx * ny));
    auto map = ramp(nx, ny);
    map[5] = -1e32f; // a dummy node is never changed
    for (int32_t kx : {1, -2}) {
        for (int32_t mode : {0, 1, 2, 3}) {
            // Written afresh on each pass, because mask() changes the file in place and the next
            // mode must start from the unmasked map.
            const std::string name = write_map_grid(dir, "g.grd", nx, ny, kx, map, x0, y0, dx, dy);
            Headers h = read_headers(name);
            ASSERT_EQ(h.status, 0);
            h.rhdr[7] = 42.0; // fill value of modes 2 and 3
            ASSERT_EQ(mask(name, h, mode, p), 0);
            const auto got = read_map(name);
            ASSERT_EQ(got.size(), map.size());
            int mismatches = 0;
            for (int i = 0; i < nx * ny; ++i) {
                // Node 5 is in the southernmost row, outside the star, so modes 1 and 3 would
                // select it. Mode 3 would show 42 here if dummies were not passed over.
                if (map[i] == -1e32f) {
                    EXPECT_EQ(got[i], -1e32f);
                    continue;
                }
                const bool in = nodes[i].first;
                // Modes 0 and 2 change the inside, 1 and 3 the outside; modes below 2 write the
                // dummy, the others the fill value. An outside node under mode 3 therefore becomes
                // 42, and under mode 2 keeps its ramp value.
                const bool change = (mode == 0 || mode == 2) ? in : !in;
                const float want = change ? (mode < 2 ? -1e32f : 42.0f) : map[i];
                if (got[i] != want) ++mismatches;
            }
            EXPECT_EQ(mismatches, 0) << "kx " << kx << " mode " << mode;
        }
    }
}

// INPOLY8 is the reference here, not geometry, so the random polygons may cross themselves or
// repeat vertices: only agreement between the two answers matters.
TEST(GridPolygonMask, RowTestGivesInpoly8sAnswerOnPolygonsFullOfTies) {
    // Vertices on lattice nodes and horizontal edges: nodes on the outline, at
    // vertex levels, in the tolerance margin of the box.
    std::mt19937 rng(4);
    std::uniform_int_distribution<int> coord(0, 12);
    for (int trial = 0; trial < 60; ++trial) {
        std::vector<double> x, y;
        const int count = 3 + trial % 9;
        for (int k = 0; k < count; ++k) {
            x.push_back(coord(rng));
            // Vertices 3, 6 and 9 reuse the y of the one before, which forces horizontal edges
            // that chance alone would give less often.
            y.push_back(k % 3 == 0 && k > 0 ? y.back() : coord(rng));
        }
        // Tolerance cycles with period 3 and the excluded flag below with period 4, so the 60
        // trials meet each of the 12 pairings five times.
        const float tol = trial % 3 == 0 ? 0.0f : (trial % 3 == 1 ? 1e-6f : 0.5f);
        const Polygon p = make_polygon(x, y, trial % 4 == 0, tol);
        gridproc::RowPolygonTest test(p.n, p.table.data(), tol);
        // Half steps from -2 to 14 overshoot the 0 to 12 coordinate range, so points such as -0.5
        // and 12.5 land right at the edge of the 0.5 tolerance margin.
        for (int r = -4; r <= 28; ++r) {
            const double yy = r * 0.5;
            // The test object holds the current row, so set_row() must come before the inside()
            // calls for that y. One object is reused for all rows, which also checks that nothing
            // carries over from the row before.
            test.set_row(yy);
            for (int c = -4; c <= 28; ++c) {
                const double xx = c * 0.5;
                // Only the lowest bit of INPOLY8's result is taken as the inside answer; the other
                // bits are left out of the comparison.
                const bool want = (INPOLY8(&xx, &yy, &p.n, p.table.data(), &tol) & 1) != 0;
                ASSERT_EQ(test.inside(xx), want) << "trial " << trial << " at " << xx << "," << yy;
            }
        }
    }
}

// Unlike the row test, this object is const and takes both coordinates per call, so points can
// come in any order. Counts reach 42 vertices, against 11 in the row test.
TEST(GridPolygonMask, BandIndexGivesInpoly8sAnswerAtAnyPoint) {
    std::mt19937 rng(8);
    std::uniform_int_distribution<int> coord(0, 12);
    std::uniform_real_distribution<double> anywhere(-2.0, 14.0);
    for (int trial = 0; trial < 60; ++trial) {
        std::vector<double> x, y;
        const int count = 3 + trial % 40;
        for (int k = 0; k < count; ++k) {
            x.push_back(coord(rng));
            y.push_back(k % 3 == 0 && k > 0 ? y.back() : coord(rng));
        }
        const float tol = trial % 3 == 0 ? 0.0f : (trial % 3 == 1 ? 1e-6f : 0.5f);
        const Polygon p = make_polygon(x, y, trial % 4 == 0, tol);
        const gridproc::PointPolygonTest test(p.n, p.table.data(), tol);
        for (int k = 0; k < 2000; ++k) {
            // Half the points on the half-lattice (ties), half anywhere.
            const double xx = k % 2 ? anywhere(rng) : std::round(anywhere(rng) * 2) / 2;
            // Doubling, rounding and halving snaps to the half-lattice: 3.3 becomes 6.6, then 7,
            // then 3.5. x and y are drawn separately, but both follow the parity of k, so a point
            // is snapped in both or in neither.
            const double yy = k % 2 ? anywhere(rng) : std::round(anywhere(rng) * 2) / 2;
            const bool want = (INPOLY8(&xx, &yy, &p.n, p.table.data(), &tol) & 1) != 0;
            ASSERT_EQ(test.inside(xx, yy), want) << "trial " << trial << " at " << xx << "," << yy;
        }
    }
}

TEST(GridPolygonMask, ModesThatChangeNothingLeaveTheFileAsItWas) {
    testsupport::TempDir dir;
    const int nx = 20, ny = 15;
    const std::string name = write_map_grid(dir, "g.grd", nx, ny, 1, ramp(nx, ny), 0, 0, 1, 1);
    const std::string before = testsupport::TempDir::read(name);
    const Headers h = read_headers(name);
    // A polygon covering the whole grid with mode 1; mode 4 and -1 with any polygon.
    const Polygon cover = make_polygon({-5, 30, 30, -5}, {-5, -5, 30, 30});
    // The nodes span 0 to 19 by 0 to 14, all within the cover, so mode 1 finds no outside node to
    // blank. Success is still expected.
    EXPECT_EQ(mask(name, h, 1, cover), 0);
    const Polygon small = make_polygon({2.5, 8.5, 5.5}, {2.5, 2.5, 9.5});
    EXPECT_EQ(mask(name, h, 4, small), 0);
    EXPECT_EQ(mask(name, h, -1, small), 0);
    // One byte comparison after the three calls covers them all, headers included.
    EXPECT_EQ(testsupport::TempDir::read(name), before);
}

TEST(GridPolygonMask, NegativeCountAndOutlineNodes) {
    testsupport::TempDir dir;
    const int nx = 12, ny = 12;
    const auto map = ramp(nx, ny);
    // Square with nodes on its outline: inside within TOL for mode 0.
    const Polygon square = make_polygon({3, 8, 8, 3}, {3, 3, 8, 8});
    std::string name = write_map_grid(dir, "a.grd", nx, ny, 1, map, 0, 0, 1, 1);
    Headers h = read_headers(name);
    ASSERT_EQ(mask(name, h, 0, square), 0);
    auto got = read_map(name);
    for (int r = 0; r < ny; ++r)
        for (int c = 0; c < nx; ++c) {
            const bool in = r >= 3 && r <= 8 && c >= 3 && c <= 8;
            EXPECT_EQ(got[r * nx + c], in ? -1e32f : map[r * nx + c]) << r << "," << c;
        }
    // The same square as an excluded area: mode 0 blanks the nodes outside it.
    const Polygon excluded = make_polygon({3, 8, 8, 3}, {3, 3, 8, 8}, true);
    // CNVPOL8 gets the count through a pointer; this confirms the negative sign is still there for
    // the mask call.
    ASSERT_EQ(excluded.n, -4);
    name = write_map_grid(dir, "b.grd", nx, ny, -2, map, 0, 0, 1, 1);
    h = read_headers(name);
    ASSERT_EQ(mask(name, h, 0, excluded), 0);
    got = read_map(name);
    for (int r = 0; r < ny; ++r)
        for (int c = 0; c < nx; ++c) {
            // The outline belongs to the excluded area too: its nodes are kept.
            const bool in = r >= 3 && r <= 8 && c >= 3 && c <= 8;
            EXPECT_EQ(got[r * nx + c], in ? map[r * nx + c] : -1e32f) << r << "," << c;
        }
}

TEST(GridPolygonMask, BufferGrowsAndShrinksAsShapelyMeasures) {
    ASSERT_TRUE(oracle::python_has_module("shapely"));
    testsupport::TempDir dir;
    const int nx = 40, ny = 36;
    const double dx = 5.0, dy = 5.0;
    const Polygon p = star(9, 100.0, 90.0, 35.0, 60.0, 3);
    const auto nodes = shapely_nodes(dir, p, nx, ny, 0, 0, dx, dy);
    ASSERT_EQ(nodes.size(), static_cast<std::size_t>(nx * ny));
    const auto map = ramp(nx, ny);

    // A buffer of half a hundredth of the spacing is no buffer: the same as GRDMSK.
    std::string a = write_map_grid(dir, "a.grd", nx, ny, 1, map, 0, 0, dx, dy);
    std::string b = write_map_grid(dir, "b.grd", nx, ny, 1, map, 0, 0, dx, dy);
    Headers h = read_headers(a);
    // The buffer is 0.005 * 5 = 0.025 ground units.
    ASSERT_EQ(buffered_mask(a, h, 1, static_cast<float>(0.005 * dx), p), 0);
    // The headers read from a.grd also serve b.grd, and c.grd below, because all are written with
    // the same size, origin, spacing and storage sense.
    ASSERT_EQ(mask(b, h, 1, p), 0);
    EXPECT_EQ(testsupport::TempDir::read(a), testsupport::TempDir::read(b));

    // Grown by two spacings, mode 1 keeps the nodes within two spacings outside;
    // shrunk by two spacings, mode 1 blanks the inside nodes that near the outline.
    for (const float d : {static_cast<float>(2 * dx), static_cast<float>(-2 * dx)}) {
        const std::string name = write_map_grid(dir, "c.grd", nx, ny, 1, map, 0, 0, dx, dy);
        ASSERT_EQ(buffered_mask(name, h, 1, d, p), 0);
        const auto got = read_map(name);
        int mismatches = 0;
        for (int i = 0; i < nx * ny; ++i) {
            const double dist = nodes[i].second;
            // At exactly the buffer distance rounding decides the side, so those nodes are not
            // compared.
            if (std::fabs(dist - std::fabs(d)) < 1e-6) continue; // on the buffer's edge
            // With d = 10 an outside node 7 away is kept and one 12 away is blanked. With d = -10
            // an inside node 7 from the outline is blanked and one 12 from it is kept.
            const bool keep = d > 0 ? (nodes[i].first || dist <= d) : (nodes[i].first && dist > -d);
            if (got[i] != (keep ? map[i] : -1e32f)) ++mismatches;
        }
        EXPECT_EQ(mismatches, 0) << "buffer " << d;
    }
}

TEST(GridPolygonMask, RowsLongerThanAnyFixedBufferAndRefusals) {
    testsupport::TempDir dir;
    const int nx = 20500, ny = 6;
    std::vector<float> map(static_cast<std::size_t>(nx) * ny, 1.0f);
    const std::string name = write_map_grid(dir, "wide.grd", nx, ny, 1, map, 0, 0, 1, 1);
    Headers h = read_headers(name);
    // The left edge falls between columns 20000 and 20001 and the other sides lie beyond the grid,
    // so the change shows only in the far end of each row, up to the last node of the last row.
    const Polygon p = make_polygon({20000.5, 20600, 20600, 20000.5}, {-1, -1, 10, 10});
    ASSERT_EQ(mask(name, h, 0, p), 0);
    const auto got = read_map(name);
    EXPECT_EQ(got[20000], 1.0f);
    EXPECT_EQ(got[20001], -1e32f);
    EXPECT_EQ(got[5 * nx + 20499], -1e32f);

    // A blank name is told apart from a file that can't be used: -1 here, -2 in the cases below.
    EXPECT_EQ(mask("  ", h, 0, p), -1);
    const std::string missing = dir.file("missing.grd");
    EXPECT_EQ(mask(missing, h, 0, p), -2);
    // The failed call must not create the file as a side effect of trying to open it.
    EXPECT_FALSE(file_exists(missing));
    // A grid shorter than its header arrays say, or of another size: untouched.
    const std::string full = testsupport::TempDir::read(name);
    // Eight bytes short is two float nodes, so the headers still describe a grid that the file no
    // longer holds in full.
    const std::string shorter = dir.write("short.grd", full.substr(0, full.size() - 8));
    EXPECT_EQ(mask(shorter, h, 0, p), -2);
    EXPECT_EQ(testsupport::TempDir::read(shorter), full.substr(0, full.size() - 8));
    // Changed in a copy, so that h goes on describing the wide grid.
    Headers other = h;
    other.ihdr[7] = 100;
    EXPECT_EQ(mask(name, other, 0, p), -2);

    // GRDMSKS: single-precision headers, the same map.
    const std::string s = write_map_grid(dir, "s.grd", 30, 30, 1, ramp(30, 30), 0, 0, 1, 1);
    const std::string d = write_map_grid(dir, "d.grd", 30, 30, 1, ramp(30, 30), 0, 0, 1, 1);
    Headers hs = read_headers(s);
    float rs[22];
    for (int i = 0; i < 22; ++i) rs[i] = static_cast<float>(hs.rhdr[i]);
    const Polygon tri = make_polygon({2.2, 25.7, 12.1}, {3.3, 5.9, 27.4});
    int32_t ierr = 9, mode = 0;
    const float tol = 1e-6f;
    GRDMSKS(s.c_str(), static_cast<int32_t>(s.size()), hs.ihdr, rs, &mode, &tri.n, tri.table.data(), &tol, &ierr);
    EXPECT_EQ(ierr, 0);
    // The double-precision call takes the same header values before narrowing, so the byte
    // comparison below sets the two entry points against each other on identical grids.
    ASSERT_EQ(mask(d, hs, 0, tri), 0);
    EXPECT_EQ(testsupport::TempDir::read(s), testsupport::TempDir::read(d));
}

} // namespace
