// Tests of GEOROT, GEOROTS and GEOROTD: rotated, scaled and shifted lattices
// against bilinear sampling computed here, angle 0 against GMT's grdsample
// (bilinear) on the same grid read through GDAL, missing corners, storage
// senses, 2-byte grids, the file fallback, the cubic form with its value
// transform, and refused requests.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "GeosoftGridTesting.h"
#include "numlib/gridfile/GeoRot.h"
#include "quantrel.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

using gridfile::GeoRotRequest;
using geosoft_test::stored_elements;

// Marker of a missing node in 4-byte real grids. The tests compare it with EXPECT_EQ, so the
// library has to write exactly this float and not merely a very large negative value.
constexpr float kEmpty = -1e32f;

// An input grid: values south row first, written with storage sense kx.
struct Input {
    int32_t nx, ny;
    // South-west node and node spacing. dx and dy differ so that a mix-up of the two axes changes
    // the results.
    double x0 = 1000.0, y0 = 2000.0, dx = 10.0, dy = 5.0;
    std::vector<float> south_first;

    // Fills row by row from the south, so node (c, r) lands at index r * nx + c, which the
    // accessors below rely on.
    Input(int32_t columns, int32_t rows, float (*f)(int32_t c, int32_t r)) : nx(columns), ny(rows) {
        for (int32_t r = 0; r < ny; ++r)
            for (int32_t c = 0; c < nx; ++c) south_first.push_back(f(c, r));
    }
    // No bounds check: callers keep 0 <= c < nx and 0 <= r < ny.
    float& at(int32_t c, int32_t r) { return south_first[static_cast<std::size_t>(r * nx + c)]; }
    float at(int32_t c, int32_t r) const { return south_first[static_cast<std::size_t>(r * nx + c)]; }
    // Sense 1 is the order held here. Any other sense gives the rows from the north, each still
    // running west to east: a 4 by 3 grid starts with elements 8 to 11.
    std::vector<float> stored(int32_t kx) const {
        if (kx == 1) return south_first;
        std::vector<float> out;
        for (int32_t r = ny - 1; r >= 0; --r)
            out.insert(out.end(), south_first.begin() + r * nx, south_first.begin() + (r + 1) * nx);
        return out;
    }
    // Returns the path of the written grid, which the tests pass on as the request's infile. The
    // origin stays the south-west node whatever kx is; only the order of the rows changes.
    std::string write(const testsupport::TempDir& dir, const std::string& name, int32_t kx = 1) const {
        return geosoft_test::write_real_grid(dir, name, nx, ny, kx, stored(kx), x0, y0, dx, dy);
    }
    // Positional initialisation: spacing first, then origin, then size. A change in the field
    // order of GeoRotInput would silently swap values of the same type here.
    gridfile::GeoRotInput lattice() const { return {dx, dy, x0, y0, nx, ny}; }
};

// A plane: 3 more per column, 2 less per row. Linear interpolation and linear extrapolation both
// reproduce it, so expected values can be written down by hand.
float ramp(int32_t c, int32_t r) { return static_cast<float>(3.0 * c - 2.0 * r + 7.0); }
// A curved surface whose magnitude stays within 40 + 25 = 65, the figure the tolerance of the
// rotation test is scaled by.
float wavy(int32_t c, int32_t r) { return static_cast<float>(std::sin(c * 0.7) * 40.0 + std::cos(r * 0.45) * 25.0); }

// The request of an unrotated copy of `in` onto its own lattice.
GeoRotRequest identity(const Input& in, const std::string& infile, const std::string& outfile) {
    // The mapping, zmin and zmax keep the defaults of GeoRotRequest. Tests that expect the input
    // back unchanged depend on those defaults neither turning, scaling nor shifting.
    GeoRotRequest r;
    r.infile = infile;
    r.in = in.lattice();
    r.out.name = outfile;
    r.out.dx = in.dx;
    r.out.dy = in.dy;
    r.out.x0 = in.x0;
    r.out.y0 = in.y0;
    r.out.nx = in.nx;
    r.out.ny = in.ny;
    r.out.kx = 1;
    return r;
}

// GEOROT through the export.
int32_t call_georot(const GeoRotRequest& r) {
    const auto& m = r.mapping;
    // 99 is none of the statuses the tests expect, so an export that returns without setting ierr
    // makes the caller's check fail.
    int32_t ierr = 99;
    // Names travel as pointer and length, and everything else by address. The request's
    // allow_memory_copy has no argument here, so the fallback test has to call the library
    // function directly.
    GEOROT(r.infile.c_str(), static_cast<int32_t>(r.infile.size()), r.out.name.c_str(),
           static_cast<int32_t>(r.out.name.size()), &r.in.dx, &r.in.dy, &r.in.x0, &r.in.y0, &r.in.nx, &r.in.ny,
           &r.out.dx, &r.out.dy, &r.out.x0, &r.out.y0, &r.out.nx, &r.out.ny, &m.angle, &m.xc, &m.yc, &m.xoff,
           &m.yoff, &m.xscale, &m.yscale, &r.out.kx, nullptr, &r.out.zmin, &r.out.zmax, &ierr);
    return ierr;
}

// Same argument list as GEOROT with the value transform added after kx. The tests use 1 for values
// left as stored and 2 for values passed through exp.
int32_t call_georotd(const GeoRotRequest& r, int32_t transform) {
    const auto& m = r.mapping;
    int32_t ierr = 99;
    GEOROTD(r.infile.c_str(), static_cast<int32_t>(r.infile.size()), r.out.name.c_str(),
            static_cast<int32_t>(r.out.name.size()), &r.in.dx, &r.in.dy, &r.in.x0, &r.in.y0, &r.in.nx, &r.in.ny,
            &r.out.dx, &r.out.dy, &r.out.x0, &r.out.y0, &r.out.nx, &r.out.ny, &m.angle, &m.xc, &m.yc, &m.xoff,
            &m.yoff, &m.xscale, &m.yscale, &r.out.kx, &transform, nullptr, &r.out.zmin, &r.out.zmax, &ierr);
    return ierr;
}

// The output's values, row 1 (south) first, whatever its storage sense.
std::vector<float> output_south_first(const std::string& path, int32_t nx, int32_t ny) {
    const auto stored = stored_elements<float>(path);
    // The int32 at byte 16 of the header is the storage sense. nx and ny must be the size of the
    // file, because the row iterators below are not checked against the number of elements.
    if (geosoft_test::field<int32_t>(path, 16) == 1) return stored;
    std::vector<float> out;
    for (int32_t r = ny - 1; r >= 0; --r) out.insert(out.end(), stored.begin() + r * nx, stored.begin() + (r + 1) * nx);
    return out;
}

// Bilinear sampling written independently: cell by floor, weights in double.
double bilinear(const Input& in, double xp, double yp) {
    const double fx = (xp - in.x0) / in.dx, fy = (yp - in.y0) / in.dy;
    // A point on the last column or row belongs to the last cell: with nx = 23 and fx = 22, c
    // becomes 21 and tx 1, so c + 1 stays in the grid. There is no lower limit, so points must not
    // lie west or south of the first node.
    const int c = std::min(static_cast<int>(std::floor(fx)), in.nx - 2);
    const int r = std::min(static_cast<int>(std::floor(fy)), in.ny - 2);
    const double tx = fx - c, ty = fy - r;
    return (1 - tx) * (1 - ty) * in.at(c, r) + tx * (1 - ty) * in.at(c + 1, r) + (1 - tx) * ty * in.at(c, r + 1) +
           tx * ty * in.at(c + 1, r + 1);
}

TEST(GeoRot, IdentityReproducesTheInput) {
    testsupport::TempDir dir;
    const Input in(7, 5, wavy);
    // Input rows stored from the south and from the north must give the same output, as the
    // request does not mention the input's sense.
    for (int32_t kx : {1, -2}) {
        const std::string out = dir.file("same.grd");
        EXPECT_EQ(call_georot(identity(in, in.write(dir, "in.grd", kx), out)), 0);
        // Compared exactly: each new node falls on an old one, so no interpolation error is
        // allowed for.
        EXPECT_EQ(output_south_first(out, in.nx, in.ny), in.south_first) << "input storage sense " << kx;
    }
}

// One mapping to try. xoff and yoff are shifts relative to the rotation centre; the test adds the
// centre before it fills the request, whose offsets are absolute coordinates.
struct MappingCase {
    float angle;
    double xscale, yscale, xoff, yoff;
};

TEST(GeoRot, RotatedScaledShiftedLatticesMatchBilinearSampling) {
    testsupport::TempDir dir;
    const Input in(23, 19, wavy);
    const std::string infile = in.write(dir, "in.grd");
    const std::vector<MappingCase> cases = {
        {30.0f, 1.0, 1.0, 0.0, 0.0}, {-45.0f, 2.0, 0.5, 30.0, -12.0}, {90.0f, 1.0, 1.0, 5.0, 5.0},
        {12.5f, 0.8, 1.3, -20.0, 9.0}, {180.0f, 1.0, 1.0, 0.0, 0.0},
    };
    for (const auto& mc : cases) {
        GeoRotRequest r = identity(in, infile, dir.file("rot.grd"));
        // The new lattice spans x 960 to 1185 and y 1985 to 2089, the input 1000 to 1220 and 2000
        // to 2090. It sticks out to the west and south, which supplies nodes that must come out
        // missing.
        r.out.nx = 31;
        r.out.ny = 27;
        r.out.x0 = 960.0;
        r.out.dx = 7.5;
        r.out.y0 = 1985.0;
        r.out.dy = 4.0;
        // The centre (1110, 2045) is the middle of the input: 1000 + 22 * 10 / 2 and 2000 + 18 * 5
        // / 2.
        r.mapping = {mc.angle, 1110.0, 2045.0, 1110.0 + mc.xoff, 2045.0 + mc.yoff, mc.xscale, mc.yscale};
        ASSERT_EQ(call_georot(r), 0);
        const auto z = output_south_first(r.out.name, r.out.nx, r.out.ny);
        // The mapping as its definition gives it, sine and cosine in single precision.
        const float theta = mc.angle * 3.1415925f / 180.0f;
        // theta is a float, so the float overloads of sin and cos are chosen and only their
        // results are widened. Declaring theta as double would alter the reference values.
        const double s = std::sin(theta), c = std::cos(theta);
        int inside = 0, beyond = 0;
        for (int32_t i = 0; i < r.out.ny; ++i)
            for (int32_t j = 0; j < r.out.nx; ++j) {
                const double x = r.out.x0 + j * r.out.dx, y = r.out.y0 + i * r.out.dy;
                // Takes a new node back into the input: turn about the centre, divide by the
                // scale, then add the offset. For the 90 degree case, node (1120, 2045) gives xp =
                // 0 + 1115 and yp = -10 + 2050 = 2040.
                const double xp = (c * (x - 1110.0) + s * (y - 2045.0)) / mc.xscale + r.mapping.xoff;
                const double yp = (c * (y - 2045.0) - s * (x - 1110.0)) / mc.yscale + r.mapping.yoff;
                const double fx = (xp - in.x0) / in.dx, fy = (yp - in.y0) / in.dy;
                const float got = z[static_cast<std::size_t>(i * r.out.nx + j)];
                // Nodes on the input are compared with the reference, and nodes a full cell or
                // more outside must be missing. The strip in between, where values are
                // extrapolated, is left out here and tested separately below.
                if (fx >= 0 && fx <= in.nx - 1 && fy >= 0 && fy <= in.ny - 1) {
                    // The tolerance is 0.013: 2e-4 of the largest magnitude wavy can reach.
                    EXPECT_NEAR(got, bilinear(in, xp, yp), 2e-4 * 65.0) << "angle " << mc.angle << " node " << j << "," << i;
                    ++inside;
                } else if (fx <= -1 || fx >= in.nx || fy <= -1 || fy >= in.ny) {
                    EXPECT_EQ(got, kEmpty) << "angle " << mc.angle << " node " << j << "," << i;
                    ++beyond;
                }
            }
        // Both counts guard against a mapping that throws all nodes to one side, in which case one
        // of the comparisons above would never run.
        EXPECT_GT(inside, 50) << mc.angle;
        EXPECT_GT(beyond, 0) << mc.angle;
    }
}

TEST(GeoRot, ExtrapolatesOneCellBeyondTheEdges) {
    testsupport::TempDir dir;
    const Input in(5, 4, ramp);
    GeoRotRequest r = identity(in, in.write(dir, "in.grd"), dir.file("out.grd"));
    // New nodes at fractions -0.5, 4.5 and 5.5 cells along x on row 1.
    r.out.x0 = in.x0 - 0.5 * in.dx;
    // Spacing 50 from x = 995 puts the nodes at 995, 1045 and 1095, while the input columns span
    // 1000 to 1040. The single row lies on the input's first row, so only x is extrapolated.
    r.out.dx = 5.0 * in.dx;
    r.out.nx = 3;
    r.out.ny = 1;
    ASSERT_EQ(call_georot(r), 0);
    const auto z = stored_elements<float>(r.out.name);
    ASSERT_EQ(z.size(), 3u);
    // ramp rises by 3 per column, so half a cell is worth 1.5: 7 - 1.5 = 5.5 here and 19 + 1.5 =
    // 20.5 on the east side.
    EXPECT_FLOAT_EQ(z[0], ramp(0, 0) - 1.5f); // half a cell west of the first column
    EXPECT_FLOAT_EQ(z[1], ramp(4, 0) + 1.5f); // half a cell east of the last column
    EXPECT_EQ(z[2], kEmpty);                  // a cell and a half beyond
}

TEST(GeoRot, MissingCorners) {
    testsupport::TempDir dir;
    Input in(5, 5, ramp);
    // Node (2, 2) is shared by four cells and is a different corner in each, so this one gap
    // exercises all four positions.
    in.at(2, 2) = kEmpty;                      // one missing corner of the cells around it
    in.at(0, 4) = kEmpty;
    in.at(1, 4) = kEmpty;                      // two missing corners of cell (0, 3)
    GeoRotRequest r = identity(in, in.write(dir, "in.grd"), dir.file("out.grd"));
    // fx and fy count cells from the south-west node. An expected value of kEmpty switches the
    // check below from a tolerance to exact equality.
    struct Case {
        double fx, fy;
        float expected;
        const char* what;
    };
    // The input is a plane, so a corner rebuilt linearly from the other three gets its true value
    // back. At (1.5, 1.5) the result must be 4.5 - 3 + 7 = 8.5, as if nothing were missing.
    const std::vector<Case> cases = {
        {1.5, 1.5, 3.0f * 1.5f - 2.0f * 1.5f + 7.0f, "one missing corner: rebuilt from its edges"},
        {2.5, 1.5, 3.0f * 2.5f - 2.0f * 1.5f + 7.0f, "the missing node as upper-left corner"},
        {1.5, 2.5, 3.0f * 1.5f - 2.0f * 2.5f + 7.0f, "the missing node as lower-right corner"},
        {2.5, 2.5, kEmpty, "a point whose truncated node is missing"},
        {2.0, 2.0, kEmpty, "on the missing node"},
        {0.5, 3.5, kEmpty, "two missing corners"},
    };
    for (const auto& c : cases) {
        r.out.x0 = in.x0 + c.fx * in.dx;
        r.out.y0 = in.y0 + c.fy * in.dy;
        // A grid of one node sits exactly at its origin, so x0 and y0 alone choose the point to
        // sample.
        r.out.nx = r.out.ny = 1;
        ASSERT_EQ(call_georot(r), 0);
        const auto z = stored_elements<float>(r.out.name);
        ASSERT_EQ(z.size(), 1u);
        if (c.expected == kEmpty)
            EXPECT_EQ(z[0], kEmpty) << c.what;
        else
            EXPECT_NEAR(z[0], c.expected, 1e-5) << c.what;
    }
}

TEST(GeoRot, StorageSenseOfTheNewGrid) {
    testsupport::TempDir dir;
    const Input in(4, 3, ramp);
    const std::string infile = in.write(dir, "in.grd");
    // 7 stands for an arbitrary sense: whatever is not 1 must be written from the north and
    // recorded as -2.
    for (int32_t kx : {1, -2, 7}) {
        GeoRotRequest r = identity(in, infile, dir.file("out.grd"));
        r.out.kx = kx;
        // The ramp runs from 3 to 16 here, so this range cannot have been computed from the data.
        // Finding it in the header shows that the caller's values are stored as given.
        r.out.zmin = -3.5f;
        r.out.zmax = 42.0f;
        ASSERT_EQ(call_georot(r), 0);
        const auto stored = stored_elements<float>(r.out.name);
        ASSERT_EQ(stored.size(), 12u);
        // With 3 rows of 4 stored from the north, row 1 begins at element (3 - 1) * 4 = 8.
        const std::size_t first_row_at = kx == 1 ? 0 : 8; // row 1 at byte 513, or at the end
        EXPECT_EQ(stored[first_row_at], ramp(0, 0)) << kx;
        EXPECT_EQ(geosoft_test::field<int32_t>(r.out.name, 16), kx == 1 ? 1 : -2);
        EXPECT_EQ(geosoft_test::field<float>(r.out.name, 160), -3.5f);
        EXPECT_EQ(geosoft_test::field<float>(r.out.name, 164), 42.0f);
        EXPECT_EQ(geosoft_test::field<double>(r.out.name, 68), 1.0); // ZMULT
    }
}

TEST(GeoRot, TwoByteGrids) {
    testsupport::TempDir dir;
    geosoft_test::RawHeader h;
    h.es = 2;
    h.sf = 1;
    h.ne = 3;
    h.nv = 2;
    h.de = h.dv = 1.0;
    // Row 1 is 32000, 32766, 100 and row 2 starts with the missing marker -32767. That gap is a
    // corner of the first cell, yet points on row 1 must keep their values, since the upper
    // corners carry no weight there.
    const std::vector<int16_t> values = {32000, 32766, 100, -32767, 5, 7};
    const std::string infile = geosoft_test::write_grid(dir, "in.grd", h, geosoft_test::short_bytes(values));
    GeoRotRequest r;
    r.infile = infile;
    r.in = {1.0, 1.0, 0.0, 0.0, 3, 2};
    r.out.name = dir.file("out.grd");
    r.out.nx = 4;
    r.out.ny = 1;
    r.out.x0 = 0.0;
    r.out.dx = 0.5;
    r.out.y0 = 0.0;
    // Row 1 at x 0, 0.5, 1, 1.5: the stored 32000, then 32383, 32766 and 16433 truncated.
    r.mapping.xscale = 1.0;
    r.mapping.yscale = 1.0;
    ASSERT_EQ(call_georot(r), 0);
    // The new grid keeps the input's element type: the header's first two integers are the element
    // size and the sign flag.
    EXPECT_EQ(geosoft_test::field<int32_t>(r.out.name, 0), 2);
    EXPECT_EQ(geosoft_test::field<int32_t>(r.out.name, 4), 1);
    EXPECT_EQ(stored_elements<int16_t>(r.out.name), (std::vector<int16_t>{32000, 32383, 32766, 16433}));

    // Half a cell west: 32000 - 766 / 2. A missing node stays -32767.
    r.out.x0 = -0.5;
    r.out.dx = 1.0;
    r.out.nx = 1;
    ASSERT_EQ(call_georot(r), 0);
    EXPECT_EQ(stored_elements<int16_t>(r.out.name), (std::vector<int16_t>{31617}));
    // Moves the single node onto (0, 1), where the marker is stored.
    r.out.x0 = 0.0;
    r.out.y0 = 1.0;
    ASSERT_EQ(call_georot(r), 0);
    EXPECT_EQ(stored_elements<int16_t>(r.out.name), (std::vector<int16_t>{-32767}));
    // Extrapolated beyond 32766 (30000 + 1.9 x 2700): clamped.
    r.out.y0 = -0.9;
    // The rows of the steep grid are equal, so only x matters: 30000 + 1.9 * 2700 = 35130. That
    // exceeds what an int16 can hold, so the clamp has to come before the conversion.
    h.ne = 2;
    const std::string steep =
        geosoft_test::write_grid(dir, "steep.grd", h, geosoft_test::short_bytes({30000, 32700, 30000, 32700}));
    r.infile = steep;
    // The request carries the input size too, so it must follow the narrower header set just
    // above.
    r.in.nx = 2;
    r.out.x0 = 1.9;
    ASSERT_EQ(call_georot(r), 0);
    EXPECT_EQ(stored_elements<int16_t>(r.out.name), (std::vector<int16_t>{32766}));
}

TEST(GeoRot, FileFallbackGivesTheSameGrid) {
    testsupport::TempDir dir;
    Input in(17, 13, wavy);
    // One missing node sends both paths through the handling of missing corners as well.
    in.at(5, 6) = kEmpty;
    for (int32_t kx : {1, -2}) {
        GeoRotRequest r = identity(in, in.write(dir, "in.grd", kx), dir.file("memory.grd"));
        // Columns now run from 990 to 1180 against an input of 1000 to 1160, so the two paths are
        // also compared beyond the edges.
        r.out.nx = 20;
        r.out.x0 = 990.0;
        r.mapping = {25.0f, 1060.0, 2030.0, 1060.0, 2030.0, 1.1, 0.9};
        ASSERT_EQ(gridfile::georot(r), 0);
        // A copy of the request that differs in only two things: where it writes, and that the
        // input may not be held in memory.
        GeoRotRequest f = r;
        f.out.name = dir.file("file.grd");
        f.allow_memory_copy = false;
        ASSERT_EQ(gridfile::georot(f), 0);
        // Whole files are compared, header included, so the two paths must agree to the last bit
        // and not just within a tolerance.
        EXPECT_EQ(testsupport::TempDir::read(r.out.name), testsupport::TempDir::read(f.out.name)) << kx;

        ASSERT_EQ(gridfile::georotd(r, 1), 0);
        ASSERT_EQ(gridfile::georotd(f, 1), 0);
        EXPECT_EQ(testsupport::TempDir::read(r.out.name), testsupport::TempDir::read(f.out.name)) << "cubic " << kx;
    }
}

TEST(GeoRot, SinglePrecisionTwinWidensItsArguments) {
    testsupport::TempDir dir;
    const Input in(6, 6, wavy);
    GeoRotRequest r = identity(in, in.write(dir, "in.grd"), dir.file("double.grd"));
    r.mapping = {30.0f, 1025.0, 2012.5, 1025.0, 2012.5, 1.0, 1.0};
    ASSERT_EQ(call_georot(r), 0);
    const std::string single = dir.file("single.grd");
    // Each of these values is exact in single precision, including 2012.5, so widening gives the
    // same doubles as the first call. A value such as 0.1 would widen to a different double and
    // the files could differ.
    const float dx = 10, dy = 5, x0 = 1000, y0 = 2000, xc = 1025, yc = 2012.5f, one = 1;
    int32_t n = 6, kx = 1, ierr = 99;
    // zmin and zmax end up in the header, so these zeros have to equal the range held in r.out for
    // the files to match.
    float zmin = 0, zmax = 0, angle = 30.0f;
    GEOROTS(r.infile.c_str(), static_cast<int32_t>(r.infile.size()), single.c_str(),
            static_cast<int32_t>(single.size()), &dx, &dy, &x0, &y0, &n, &n, &dx, &dy, &x0, &y0, &n, &n, &angle, &xc,
            &yc, &xc, &yc, &one, &one, &kx, nullptr, &zmin, &zmax, &ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(testsupport::TempDir::read(single), testsupport::TempDir::read(r.out.name));
}

TEST(GeoRot, EmptyOutputsAndDefaultName) {
    testsupport::TempDir dir;
    const Input in(3, 3, ramp);
    GeoRotRequest r = identity(in, in.write(dir, "in.grd"), dir.file("empty.grd"));
    // No rows is a valid request: the result is the 512-byte header with no data behind it.
    r.out.ny = 0;
    ASSERT_EQ(call_georot(r), 0);
    EXPECT_EQ(std::filesystem::file_size(r.out.name), 512u);

    // The default output name is relative, so the current folder has to be the temporary one
    // before the call. Declared after dir, this object is destroyed before it.
    testsupport::ScopedCurrentFolder here(dir.path());
    // A one-character output name is replaced by outfile.grd. Building the request afresh also
    // brings back the full number of rows.
    r = identity(in, r.infile, "x");
    ASSERT_EQ(call_georot(r), 0);
    EXPECT_EQ(stored_elements<float>(dir.file("outfile.grd")), in.south_first);
}

TEST(GeoRot, RefusedRequestsWriteNothing) {
    testsupport::TempDir dir;
    const Input in(4, 4, ramp);
    const std::string good = in.write(dir, "in.grd");
    geosoft_test::RawHeader bytes1;
    bytes1.es = 1;
    bytes1.ne = bytes1.nv = 4;
    // 16 elements of one byte each: the data length fits the header, so the element size is the
    // only ground for refusal.
    const std::string one_byte = geosoft_test::write_grid(dir, "bytes.grd", bytes1, std::string(16, '\1'));
    geosoft_test::RawHeader ints;
    ints.sf = 1;
    ints.ne = ints.nv = 4;
    const std::string four_byte_ints = geosoft_test::write_grid(dir, "ints.grd", ints, std::string(64, '\0'));
    const std::string by_columns = geosoft_test::write_real_grid(dir, "cols.grd", 4, 4, -1, in.south_first);
    // Keeps 60 of the 64 data bytes, so just the last element is cut off.
    const std::string shorter = dir.write("short.grd", testsupport::TempDir::read(good).substr(0, 512 + 60));

    // spoil is a plain function pointer, which only a lambda without captures converts to. The
    // paths the lambdas need are therefore held in static strings, which can be used without being
    // captured.
    struct Case {
        const char* what;
        void (*spoil)(GeoRotRequest&);
        int32_t status;
    };
    static std::string s_one_byte, s_ints, s_cols, s_short, s_header, s_missing, s_no_folder;
    s_header = dir.write("header.grd", testsupport::TempDir::read(good).substr(0, 512));
    s_one_byte = one_byte;
    s_ints = four_byte_ints;
    s_cols = by_columns;
    s_short = shorter;
    s_missing = dir.file("nothing.grd");
    s_no_folder = dir.file("no/such/folder/out.grd");
    const std::vector<Case> cases = {
        {"one input column", [](GeoRotRequest& r) { r.in.nx = 1; }, gridfile::kGeoRotDegenerate},
        {"input spacing 0", [](GeoRotRequest& r) { r.in.dx = 0.0; }, gridfile::kGeoRotDegenerate},
        {"output spacing negative", [](GeoRotRequest& r) { r.out.dy = -1.0; }, gridfile::kGeoRotDegenerate},
        {"negative size", [](GeoRotRequest& r) { r.out.nx = -1; }, gridfile::kGeoRotDegenerate},
        {"scale 0", [](GeoRotRequest& r) { r.mapping.yscale = 0.0; }, gridfile::kGeoRotDegenerate},
        {"angle not finite", [](GeoRotRequest& r) { r.mapping.angle = INFINITY; }, gridfile::kGeoRotDegenerate},
        {"missing input", [](GeoRotRequest& r) { r.infile = s_missing; }, gridfile::kGeoRotInputUnreadable},
        {"short input", [](GeoRotRequest& r) { r.infile = s_short; }, gridfile::kGeoRotInputUnreadable},
        {"header alone", [](GeoRotRequest& r) { r.infile = s_header; }, gridfile::kGeoRotInputUnreadable},
        {"1-byte elements", [](GeoRotRequest& r) { r.infile = s_one_byte; }, gridfile::kGeoRotInputUnsupported},
        {"4-byte integers", [](GeoRotRequest& r) { r.infile = s_ints; }, gridfile::kGeoRotInputUnsupported},
        {"stored by columns", [](GeoRotRequest& r) { r.infile = s_cols; }, gridfile::kGeoRotInputUnsupported},
        {"unwritable output", [](GeoRotRequest& r) { r.out.name = s_no_folder; }, gridfile::kGeoRotCannotWrite},
    };
    // An existing file as output shows that a refused request neither truncates nor replaces what
    // was there.
    const std::string target = dir.write("target.grd", "keep me");
    for (const auto& c : cases) {
        // Each case starts from a valid request and changes one thing, so the status can be traced
        // to that change.
        GeoRotRequest r = identity(in, good, target);
        c.spoil(r);
        EXPECT_EQ(call_georot(r), c.status) << c.what;
        EXPECT_EQ(testsupport::TempDir::read(target), "keep me") << c.what;
        // No temporary file may be left behind either, including in the cases that fail only after
        // the request itself was accepted.
        EXPECT_EQ(geosoft_test::temporary_files_in(dir.path()), 0) << c.what;
    }
    // GEOROTD hands on GRDRDH's failure and refuses what is not a Geosoft grid.
    GeoRotRequest r = identity(in, s_missing, target);
    EXPECT_LT(call_georotd(r, 1), 0);
    // A well-formed 2 by 2 text grid, so it is refused for its format and not because it is
    // damaged.
    r.infile = dir.write("text.asc", "ncols 2\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\n1 2\n3 4\n");
    EXPECT_LT(call_georotd(r, 1), 0);
    EXPECT_EQ(testsupport::TempDir::read(target), "keep me");
    // Its cubic form writes the new grid itself: an output it cannot make.
    r = identity(in, good, s_no_folder);
    EXPECT_EQ(call_georotd(r, 2), gridfile::kGeoRotCannotWrite);
    EXPECT_EQ(geosoft_test::temporary_files_in(dir.path()), 0);
}

// Any argument left null, one at a time, is refused before anything is read
// or written, in both exported forms.
TEST(GeoRot, NullArgumentsAreRefused) {
    testsupport::TempDir dir;
    const Input in(4, 4, ramp);
    const std::string good = in.write(dir, "in.grd");
    const std::string target = dir.write("target.grd", "keep me");
    GeoRotRequest r = identity(in, good, target);
    const auto& m = r.mapping;
    const int32_t transform = 1;
    for (int k = 0; k < 23; ++k) {
        // Gives null for the argument whose index equals k. The indices 0 to 21 each appear once
        // in the GEOROT call, so round 22 leaves them all in place.
        const auto p = [k](const auto* pointer, int i) { return i == k ? nullptr : pointer; };
        int32_t ierr = 99;
        GEOROT(r.infile.c_str(), static_cast<int32_t>(r.infile.size()), target.c_str(),
               static_cast<int32_t>(target.size()), p(&r.in.dx, 0), p(&r.in.dy, 1), p(&r.in.x0, 2), p(&r.in.y0, 3),
               p(&r.in.nx, 4), p(&r.in.ny, 5), p(&r.out.dx, 6), p(&r.out.dy, 7), p(&r.out.x0, 8), p(&r.out.y0, 9),
               p(&r.out.nx, 10), p(&r.out.ny, 11), p(&m.angle, 12), p(&m.xc, 13), p(&m.yc, 14), p(&m.xoff, 15),
               p(&m.yoff, 16), p(&m.xscale, 17), p(&m.yscale, 18), p(&r.out.kx, 19), nullptr, p(&r.out.zmin, 20),
               p(&r.out.zmax, 21), &ierr);
        // The last round passes every argument: the call goes through.
        EXPECT_EQ(ierr, k < 22 ? gridfile::kGeoRotDegenerate : 0) << "argument " << k;
        // Round 22 succeeds and overwrites the target, so the checks that it is untouched apply
        // only to the rounds before.
        if (k < 22) {
            EXPECT_EQ(testsupport::TempDir::read(target), "keep me") << "argument " << k;
            // ierr already holds the status GEOROTD should return. Without the reset, a call that
            // never set it would pass.
            ierr = 99;
            GEOROTD(r.infile.c_str(), static_cast<int32_t>(r.infile.size()), target.c_str(),
                    static_cast<int32_t>(target.size()), p(&r.in.dx, 0), p(&r.in.dy, 1), p(&r.in.x0, 2),
                    p(&r.in.y0, 3), nullptr, nullptr, p(&r.out.dx, 6), p(&r.out.dy, 7), p(&r.out.x0, 8),
                    p(&r.out.y0, 9), p(&r.out.nx, 10), p(&r.out.ny, 11), p(&m.angle, 12), p(&m.xc, 13),
                    p(&m.yc, 14), p(&m.xoff, 15), p(&m.yoff, 16), p(&m.xscale, 17), p(&m.yscale, 18),
                    p(&r.out.kx, 19), k == 4 || k == 5 ? nullptr : &transform, nullptr, p(&r.out.zmin, 20),
                    p(&r.out.zmax, 21), &ierr);
            EXPECT_EQ(ierr, gridfile::kGeoRotDegenerate) << "GEOROTD argument " << k;
            EXPECT_EQ(testsupport::TempDir::read(target), "keep me") << "GEOROTD argument " << k;
        }
    }
}

TEST(GeoRot, CubicFormUndoesTheGriddingTransform) {
    testsupport::TempDir dir;
    Input logs(6, 5, wavy);
    // Brings the values within about 1.6 of zero, so exp gives results from roughly 0.2 to 5. This
    // has to come before the gap is set: dividing the marker too would leave a number that no
    // longer means missing.
    for (float& v : logs.south_first) v = v / 40.0f;
    logs.at(2, 3) = kEmpty;
    const std::string infile = logs.write(dir, "logs.grd");
    GeoRotRequest r = identity(logs, infile, dir.file("out.grd"));
    // The gridding engines' own geometry arguments: ignored for 4-byte reals.
    r.in = {1.0, 1.0, 0.0, 0.0, 0, 0};
    // The input size in the request is 0 by 0, so correct output here means the lattice was taken
    // from the grid's own header.
    ASSERT_EQ(call_georotd(r, 2), 0);
    const auto z = stored_elements<float>(r.out.name);
    ASSERT_EQ(z.size(), logs.south_first.size());
    for (std::size_t k = 0; k < z.size(); ++k) {
        // Missing nodes have to bypass the transform: exp of -1e32 is 0, which would look like
        // real data.
        if (logs.south_first[k] == kEmpty)
            EXPECT_EQ(z[k], kEmpty);
        else
            EXPECT_FLOAT_EQ(z[k], std::exp(logs.south_first[k])) << k;
    }
    // Without a transform the nodes come back as stored.
    ASSERT_EQ(call_georotd(r, 1), 0);
    EXPECT_EQ(stored_elements<float>(r.out.name), logs.south_first);
}

TEST(GeoRot, CubicFormHandsTwoByteGridsToTheBilinearForm) {
    testsupport::TempDir dir;
    geosoft_test::RawHeader h;
    h.es = 2;
    h.sf = 1;
    h.ne = 4;
    h.nv = 3;
    const std::string infile =
        geosoft_test::write_grid(dir, "in.grd", h, geosoft_test::short_bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    GeoRotRequest r;
    r.infile = infile;
    // Unlike in the test above, the true geometry is given, because the bilinear form that takes
    // over works from these arguments.
    r.in = {1.0, 1.0, 0.0, 0.0, 4, 3};
    r.out.name = dir.file("d.grd");
    r.out.nx = 5;
    r.out.ny = 4;
    r.out.dx = r.out.dy = 0.7;
    r.mapping.angle = 10.0f;
    // Asks for transform 2, yet the file must equal plain GEOROT output byte for byte: on 2-byte
    // grids the transform has no effect.
    ASSERT_EQ(call_georotd(r, 2), 0);
    GeoRotRequest plain = r;
    plain.out.name = dir.file("plain.grd");
    ASSERT_EQ(call_georot(plain), 0);
    EXPECT_EQ(testsupport::TempDir::read(r.out.name), testsupport::TempDir::read(plain.out.name));
}

// Runs a command of the oracle tools; false when it fails.
bool run(const std::string& command) { return oracle::run(command + " 2>/dev/null").has_value(); }

TEST(GeoRot, AngleZeroAgreesWithGmtGrdsample) {
    // A missing tool fails the test instead of skipping it, so the comparison cannot drop out
    // unnoticed.
    if (!oracle::program_exists("/usr/bin/gmt") || !oracle::program_exists("/usr/bin/gdal_translate"))
        FAIL() << "gmt or gdal_translate is absent";
    testsupport::TempDir dir;
    const Input in(15, 11, wavy);
    // Stored from the north, as an EHdr raster lies, so a sidecar header can describe the same file.
    const std::string infile = in.write(dir, "in.grd", -2);
    // Shares the grid's base name, which is how GDAL finds it. SKIPBYTES jumps the 512-byte grid
    // header, and ULYMAP is the centre of the northernmost row, 2000 + 10 * 5 = 2050. The stream
    // is a temporary, so the file is flushed and closed at the end of this statement, before
    // gdal_translate runs.
    std::ofstream(dir.file("in.hdr")) << "BYTEORDER I\nLAYOUT BIL\nNROWS " << in.ny << "\nNCOLS " << in.nx
                                      << "\nNBANDS 1\nNBITS 32\nPIXELTYPE FLOAT\nSKIPBYTES 512\nULXMAP " << in.x0
                                      << "\nULYMAP " << in.y0 + (in.ny - 1) * in.dy << "\nXDIM " << in.dx
                                      << "\nYDIM " << in.dy << "\nNODATA -1e32\n";
    const std::string nc = dir.file("in.nc"), sampled = dir.file("sampled.nc");
    ASSERT_TRUE(run("gdal_translate -q -of netCDF '" + infile + "' '" + nc + "'"));

    // A lattice shifted by a fraction of a cell, inside the input.
    GeoRotRequest r = identity(in, infile, dir.file("out.grd"));
    // The nodes run from 1003 to 1120 in x and from 2003 to 2043 in y, inside the input's 1000 to
    // 1140 and 2000 to 2050. No extrapolation enters the comparison.
    r.out.x0 = in.x0 + 0.3 * in.dx;
    r.out.y0 = in.y0 + 0.6 * in.dy;
    r.out.dx = 0.9 * in.dx;
    r.out.dy = 0.8 * in.dy;
    r.out.nx = 14;
    r.out.ny = 11;
    ASSERT_EQ(call_georot(r), 0);
    const auto z = output_south_first(r.out.name, r.out.nx, r.out.ny);

    std::ostringstream region;
    // 17 significant digits carry a double through text unchanged, so GMT is asked for the same
    // lattice as GEOROT.
    region.precision(17);
    region << r.out.x0 << "/" << r.out.x0 + (r.out.nx - 1) * r.out.dx << "/" << r.out.y0 << "/"
           << r.out.y0 + (r.out.ny - 1) * r.out.dy << " -I" << r.out.dx << "/" << r.out.dy;
    ASSERT_TRUE(run("gmt grdsample '" + nc + "' -G'" + sampled + "' -R" + region.str() + " -nl"));
    const auto xyz = oracle::run("gmt grd2xyz '" + sampled + "'");
    ASSERT_TRUE(xyz.has_value());
    int compared = 0;
    for (const auto& line : oracle::lines_of(*xyz)) {
        double x = 0, y = 0, v = 0;
        // Lines that do not hold three numbers are passed over; the count at the end notices if
        // any node is lost this way.
        if (std::sscanf(line.c_str(), "%lf %lf %lf", &x, &y, &v) != 3) continue;
        // Nodes are matched by coordinate and not by the order of the lines, since grd2xyz lists
        // the north row first while z starts in the south. Rounding absorbs the digits lost in
        // printing.
        const long j = std::lround((x - r.out.x0) / r.out.dx), i = std::lround((y - r.out.y0) / r.out.dy);
        ASSERT_TRUE(j >= 0 && j < r.out.nx && i >= 0 && i < r.out.ny) << line;
        EXPECT_NEAR(z[static_cast<std::size_t>(i * r.out.nx + j)], v, 1e-3) << line;
        ++compared;
    }
    // All 14 * 11 = 154 nodes must have been compared; empty or partial output from GMT would
    // otherwise pass.
    EXPECT_EQ(compared, r.out.nx * r.out.ny);
}

} // namespace
