// GRDRESAMP and GRDRESAMPS: the same-spacing copy against GRDSUB, quadratics
// reproduced at half spacing, smooth data near gmt grdsample, the storage
// sense kept, and a grid the point sampler refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "numlib/tests/GridSubsetTesting.h"

namespace {

using namespace geosoft_test;
using namespace gridproc_test;

// Wraps GRDRESAMP for the tests. The window ends come in by reference, so a caller sees whatever
// the call writes back to them, while the spacings are by value and a caller's own stay as they
// were.
int32_t resample(const std::string& in, const Headers& h, const std::string& out, double& x1, double& x2, double& y1,
                 double& y2, double dxn, double dyn) {
    // 77 is none of the codes the tests expect (0, -1, -2), so a call that never sets IERR fails
    // the comparison.
    int32_t ierr = 77;
    GRDRESAMP(in.c_str(), static_cast<int32_t>(in.size()), h.ihdr, h.rhdr, out.c_str(),
              static_cast<int32_t>(out.size()), &x1, &x2, &y1, &y2, &dxn, &dyn, &ierr);
    return ierr;
}

// A full second-degree surface with a cross term, so the result depends on both axes together and
// not just on each alone.
double quadratic(double x, double y) { return 3.0 + 0.02 * x - 0.05 * y + 0.001 * x * x - 0.002 * x * y + 0.0015 * y * y; }

TEST(GridResample, SameSpacingCopiesAsTheSubsetDoes) {
    testsupport::TempDir dir;
    const int nx = 25, ny = 21;
    std::vector<float> map(static_cast<std::size_t>(nx) * ny);
    // Every seventh node is a dummy, so the copy has to carry -1e32 through as well. The other
    // values are multiples of 0.25, which a float holds exactly.
    for (int i = 0; i < nx * ny; ++i) map[i] = i % 7 == 0 ? -1e32f : static_cast<float>(i) * 0.25f;
    for (int32_t kx : {1, -2}) {
        const std::string in = write_map_grid(dir, "in.grd", nx, ny, kx, map, 100, 200, 5, 4);
        const Headers h = read_headers(in);
        // Columns lie at 100, 105 to 220 and rows at 200, 204 to 280. The lower ends, 112 and 209,
        // fall between nodes and the upper ends, 190 and 260, on them, so both routines must
        // settle the edges alike.
        double a1 = 112, a2 = 190, b1 = 209, b2 = 260;
        // Both routines take the window by pointer, so each gets its own copy and GRDSUB starts
        // from the same ends as the resampling did.
        double s1 = a1, s2 = a2, t1 = b1, t2 = b2;
        ASSERT_EQ(resample(in, h, dir.file("r.grd"), a1, a2, b1, b2, 5, 4), 0);
        int32_t ierr = 0;
        const std::string sub = dir.file("s.grd");
        GRDSUB(in.c_str(), static_cast<int32_t>(in.size()), h.ihdr, h.rhdr, sub.c_str(), static_cast<int32_t>(sub.size()),
               &s1, &s2, &t1, &t2, &ierr);
        ASSERT_EQ(ierr, 0);
        const std::string r = testsupport::TempDir::read(dir.file("r.grd"));
        const std::string s = testsupport::TempDir::read(sub);
        // The data from byte 512 on must match to the byte, and so must the first 156 bytes of the
        // header. Bytes 156 to 511, which begin with the statistics words, are not compared.
        EXPECT_EQ(r.substr(512), s.substr(512));
        EXPECT_EQ(r.substr(0, 156), s.substr(0, 156));
        EXPECT_EQ(field<int32_t>(dir.file("r.grd"), 16), kx);
    }
}

TEST(GridResample, HalfSpacingReproducesAQuadratic) {
    testsupport::TempDir dir;
    const int nx = 30, ny = 24;
    const double x0 = 10, y0 = 20, dx = 2, dy = 3;
    std::vector<float> map(static_cast<std::size_t>(nx) * ny);
    // The map runs row by row from the lowest y, with x changing fastest, whichever storage sense
    // the file gets.
    for (int r = 0; r < ny; ++r)
        for (int c = 0; c < nx; ++c) map[r * nx + c] = static_cast<float>(quadratic(x0 + c * dx, y0 + r * dy));
    for (int32_t kx : {1, -2}) {
        const std::string in = write_map_grid(dir, "in.grd", nx, ny, kx, map, x0, y0, dx, dy);
        const Headers h = read_headers(in);
        double a1 = 0, a2 = 0, b1 = 0, b2 = 0; // the whole grid, from its valid nodes
        const std::string out = dir.file("out.grd");
        ASSERT_EQ(resample(in, h, out, a1, a2, b1, b2, dx / 2, dy / 2), 0);
        // The call hands back the window it found: the last column is at 10 + 29 * 2 = 68.
        EXPECT_EQ(a2, x0 + (nx - 1) * dx);
        // Twice the 30 columns, not 59: the last output column is at 10 + 59 * 1 = 69, half an
        // input step past the last node. Rows do the same, ending at 90.5 against 89, so the loop
        // below also checks values beyond the outer nodes.
        EXPECT_EQ(field<int32_t>(out, 8), 2 * nx);
        EXPECT_EQ(field<int32_t>(out, 12), 2 * ny);
        EXPECT_EQ(field<int32_t>(out, 16), kx);
        EXPECT_EQ(field<double>(out, 20), dx / 2);
        const auto got = read_map(out);
        ASSERT_EQ(got.size(), static_cast<std::size_t>(4 * nx * ny));
        float lo = 1e30f, hi = -1e30f;
        for (int m = 0; m < 2 * ny; ++m)
            for (int k = 0; k < 2 * nx; ++k) {
                const float v = got[m * 2 * nx + k];
                const double want = quadratic(x0 + k * dx / 2, y0 + m * dy / 2);
                // The tolerance is relative with a floor: a value of 200 may be off by 0.04, while
                // values under 1 in size may be off by 2e-4.
                EXPECT_NEAR(v, want, 2e-4 * std::max(1.0, std::fabs(want))) << k << "," << m;
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        // No input node is a dummy, so all 60 * 48 = 2880 output nodes count as valid.
        EXPECT_EQ(field<int32_t>(out, 156), 4 * nx * ny);
        EXPECT_EQ(field<float>(out, 160), lo);
        EXPECT_EQ(field<float>(out, 164), hi);
    }
}

TEST(GridResample, SmoothDataComesCloseToGmtGrdsample) {
    ASSERT_TRUE(have("gmt"));
    testsupport::TempDir dir;
    const std::string nc = dir.file("in.nc");
    // The surface is 100 * sin(0.05 x) * cos(0.07 y), on 101 by 81 nodes at spacing 1.
    ASSERT_TRUE(oracle::run("cd '" + dir.path().string() + "' && gmt grdmath -R0/100/0/80 -I1 X 0.05 MUL SIN Y 0.07 MUL COS MUL 100 MUL = '" +
                            nc + "' 2>/dev/null"));
    // Its nodes as raw 4-byte reals, northern row first: our input grid.
    const std::string raw = dir.file("in.bin");
    ASSERT_TRUE(oracle::run("gmt grd2xyz '" + nc + "' -ZTLf > '" + raw + "'"));
    const std::string in = write_grid(dir, "in.grd", [] {
        RawHeader h;
        h.ne = 101;
        h.nv = 81;
        // The storage sense has to agree with the raw rows, which run from north to south; with
        // the other sense the surface would be read upside down.
        h.kx = -2;
        return h;
    }(), testsupport::TempDir::read(raw));
    const Headers h = read_headers(in);
    ASSERT_EQ(h.status, 0);
    double a1 = 0, a2 = 100, b1 = 0, b2 = 80;
    const std::string out = dir.file("out.grd");
    ASSERT_EQ(resample(in, h, out, a1, a2, b1, b2, 0.5, 0.5), 0);
    // Two output columns for each of the 101 input ones. GMT stops at the last node and gives 100
    // / 0.5 + 1 = 201, so the comparison leaves out our last column and last row.
    ASSERT_EQ(field<int32_t>(out, 8), 202);
    ASSERT_EQ(field<int32_t>(out, 12), 162);
    const std::string gnc = dir.file("gmt.nc");
    const std::string graw = dir.file("gmt.bin");
    ASSERT_TRUE(oracle::run("gmt grdsample '" + nc + "' -I0.5 -G'" + gnc + "' && gmt grd2xyz '" + gnc + "' -ZTLf > '" +
                            graw + "'"));
    const auto theirs = stored_elements<float>(graw, 0); // 201 x 161, northern row first
    ASSERT_EQ(theirs.size(), 201u * 161u);
    const auto ours = read_map(out);
    // Our map starts at the southern row and GMT's at the northern one, so our row m pairs with
    // their row 160 - m. The row lengths differ too, 202 against 201.
    double worst = 0;
    for (int m = 0; m < 161; ++m)
        for (int k = 0; k < 201; ++k)
            worst = std::max(worst, std::fabs(static_cast<double>(ours[m * 202 + k]) - theirs[(160 - m) * 201 + k]));
    EXPECT_LT(worst, 0.2); // amplitude 100: quadratic against GMT's bicubic
}

TEST(GridResample, OneAxisResampledAndOneOutputRow) {
    testsupport::TempDir dir;
    const int nx = 12, ny = 10;
    const double x0 = 10, y0 = 20, dx = 2, dy = 3;
    std::vector<float> map(static_cast<std::size_t>(nx) * ny);
    for (int r = 0; r < ny; ++r)
        for (int c = 0; c < nx; ++c) map[r * nx + c] = static_cast<float>(quadratic(x0 + c * dx, y0 + r * dy));
    const std::string in = write_map_grid(dir, "in.grd", nx, ny, 1, map, x0, y0, dx, dy);
    const Headers h = read_headers(in);
    // The columns' own spacing with rows at half theirs: every output row is sampled.
    double a1 = 0, a2 = 0, b1 = 0, b2 = 0;
    const std::string out = dir.file("rows.grd");
    // Only the row spacing changes, so the call cannot take the plain copy even though the columns
    // fall on input nodes.
    ASSERT_EQ(resample(in, h, out, a1, a2, b1, b2, dx, dy / 2), 0);
    EXPECT_EQ(field<int32_t>(out, 8), nx);
    EXPECT_EQ(field<int32_t>(out, 12), 2 * ny);
    const auto got = read_map(out);
    ASSERT_EQ(got.size(), static_cast<std::size_t>(2 * nx * ny));
    for (int m = 0; m < 2 * ny; ++m)
        for (int k = 0; k < nx; ++k) {
            const double want = quadratic(x0 + k * dx, y0 + m * dy / 2);
            EXPECT_NEAR(got[m * nx + k], want, 2e-4 * std::max(1.0, std::fabs(want))) << k << "," << m;
        }
    // A row spacing as long as the window: one output row.
    a1 = a2 = b1 = b2 = 0;
    // Ten rows of 3 cover 30, which is exactly one row of the new spacing. The ends are zeroed
    // again beforehand because the previous call filled them in.
    ASSERT_EQ(resample(in, h, dir.file("one.grd"), a1, a2, b1, b2, dx, 10 * dy), 0);
    EXPECT_EQ(field<int32_t>(dir.file("one.grd"), 12), 1);
    // An input one byte short is unreadable at any spacing, and nothing is written.
    const std::string full = testsupport::TempDir::read(in);
    const std::string shorter = dir.write("short.grd", full.substr(0, full.size() - 1));
    // The first pass keeps the column spacing and the second halves it; the rows are at half
    // spacing in both.
    for (const double dxn : {dx, dx / 2}) {
        a1 = x0, a2 = x0 + (nx - 1) * dx, b1 = y0, b2 = y0 + (ny - 1) * dy;  // a window given, not found from the data
        const std::string none = dir.file("none.grd");
        EXPECT_EQ(resample(shorter, h, none, a1, a2, b1, b2, dxn, dy / 2), -2) << dxn;
        EXPECT_FALSE(file_exists(none)) << dxn;
    }
}

TEST(GridResample, RowsFillingWholeBlocksEndWithTheSamplersStatus) {
    // Output rows of 4 MiB: the two rows make exactly one block of the writer,
    // and the call ends after it with the point sampler's status.
    testsupport::TempDir dir;
    std::vector<float> plane;
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) plane.push_back(static_cast<float>(c + 10 * r));
    const std::string in = write_map_grid(dir, "plane.grd", 5, 5, 1, plane, 0, 0, 1, 1);
    const Headers h = read_headers(in);
    // The five columns cover 5 units, so this spacing gives 5 / (5 / 1048576) = 1048576 columns,
    // at 4 bytes each 4 MiB a row. The rows cover 5 units as well, and 2.5 makes two of them.
    const double dxn = 5.0 / 1048576.0, dyn = 2.5;
    double a1 = 0, a2 = 0, b1 = 0, b2 = 0;
    const std::string out = dir.file("wide.grd");
    ASSERT_EQ(resample(in, h, out, a1, a2, b1, b2, dxn, dyn), 0);
    EXPECT_EQ(field<int32_t>(out, 8), 1048576);
    EXPECT_EQ(field<int32_t>(out, 12), 2);
    const auto wide = read_map(out);
    ASSERT_EQ(wide.size(), 2u * 1048576u);
    EXPECT_NEAR(wide[0], 0.0f, 1e-5);
    // Column 524288 is at x = 524288 * 5 / 1048576 = 2.5, and the plane is x + 10 y with y = 0
    // here. The next check is the start of the second row, at y = 2.5, hence 25.
    EXPECT_NEAR(wide[524288], 2.5f, 1e-5);
    EXPECT_NEAR(wide[1048576], 25.0f, 1e-5);
}

// The statistics words after the rows (valid count, smallest, largest) against
// the nodes the output holds.
void expect_statistics_of_valid_nodes(const std::string& path) {
    const auto map = read_map(path);
    int32_t count = 0;
    float lo = 1e30f, hi = -1e30f;
    // Dummies are stored as exactly this float, so plain inequality separates them from data.
    for (const float v : map)
        if (v != -1e32f) {
            ++count;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    // Without a valid node lo and hi would keep their starting values and the checks below would
    // mean nothing. A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_GT(count, 0);
    ASSERT_LT(count, static_cast<int32_t>(map.size())); // the fixture leaves dummies in the output
    EXPECT_EQ(field<int32_t>(path, 156), count);
    EXPECT_EQ(field<float>(path, 160), lo);
    EXPECT_EQ(field<float>(path, 164), hi);
}

TEST(GridResample, StatisticsCountOnlyTheValidNodes) {
    // A dummy block in the middle of a ramp: copied at the same spacing and
    // sampled at half spacing, the output keeps dummies that the statistics skip.
    testsupport::TempDir dir;
    const int nx = 14, ny = 12;
    std::vector<float> map(static_cast<std::size_t>(nx) * ny);
    // The ramp runs from -22 to 13 and the dummies fill 4 by 4 nodes. One dummy taken for data
    // would pull the smallest value down to -1e32.
    for (int r = 0; r < ny; ++r)
        for (int c = 0; c < nx; ++c)
            map[r * nx + c] = (c >= 5 && c <= 8 && r >= 4 && r <= 7) ? -1e32f : static_cast<float>(c - 2 * r);
    for (int32_t kx : {1, -2}) {
        const std::string in = write_map_grid(dir, "in.grd", nx, ny, kx, map, 0, 0, 1, 1);
        const Headers h = read_headers(in);
        for (const double spacing : {1.0, 0.5}) {
            // Zeroed on each pass, since the call replaces the ends with the window it found.
            double a1 = 0, a2 = 0, b1 = 0, b2 = 0;
            const std::string out = dir.file("stats.grd");
            ASSERT_EQ(resample(in, h, out, a1, a2, b1, b2, spacing, spacing), 0) << kx << " " << spacing;
            // Failures inside the helper are reported at its own lines; the trace adds which
            // storage sense and spacing was running.
            SCOPED_TRACE(std::to_string(kx) + " at " + std::to_string(spacing));
            expect_statistics_of_valid_nodes(out);
        }
    }
}

TEST(GridResample, RefusedGridsAndSinglePrecision) {
    testsupport::TempDir dir;
    const int nx = 12, ny = 10;
    std::vector<float> map(static_cast<std::size_t>(nx) * ny, 1.0f);
    const std::string in = write_map_grid(dir, "in.grd", nx, ny, 1, map, 0, 0, 1, 1);
    Headers h = read_headers(in);
    const std::string out = dir.file("out.grd");
    double a1 = 1, a2 = 9, b1 = 1, b2 = 8;
    // A blank file name gives -1, whereas a name with no file behind it gives -2 further down.
    EXPECT_EQ(resample("  ", h, out, a1, a2, b1, b2, 0.5, 0.5), -1);
    // This window takes in only the columns at x = 1, 2 and 3, and is refused before an output
    // file appears.
    double c1 = 1, c2 = 3, d1 = 1, d2 = 8;
    EXPECT_EQ(resample(in, h, out, c1, c2, d1, d2, 0.5, 0.5), -1);
    EXPECT_FALSE(file_exists(out));
    EXPECT_EQ(resample(dir.file("missing.grd"), h, out, a1, a2, b1, b2, 0.5, 0.5), -2);
    EXPECT_FALSE(file_exists(out));

    // Each spacing, of the grid and of the output, not above 0 in turn; and a
    // grid without a column or a row.
    struct Bad { int which; double value; };
    // NaN is in the list because it compares false with everything, so a test for "not above 0"
    // catches it where "at or below 0" would not. Cases 4 and 5 zero a count in the header and
    // ignore the value.
    for (const Bad bad : {Bad{0, 0.0}, Bad{1, -1.0}, Bad{2, 0.0}, Bad{3, -0.5}, Bad{2, std::nan("")}, Bad{4, 0}, Bad{5, 0}}) {
        // A fresh copy each time, so just one thing is wrong per case.
        Headers g = h;
        double dxn = 0.5, dyn = 0.5;
        if (bad.which == 0) g.rhdr[4] = bad.value;
        if (bad.which == 1) g.rhdr[5] = bad.value;
        if (bad.which == 2) dxn = bad.value;
        if (bad.which == 3) dyn = bad.value;
        if (bad.which == 4) g.ihdr[13] = 0;
        if (bad.which == 5) g.ihdr[14] = 0;
        double e1 = 1, e2 = 9, f1 = 1, f2 = 8;
        EXPECT_EQ(resample(in, g, out, e1, e2, f1, f2, dxn, dyn), -1) << bad.which << " " << bad.value;
        EXPECT_FALSE(file_exists(out)) << bad.which;
    }

    // A raster format code: the output holds only -1e32 and IERR is -1.
    Headers raster = h;
    // Only the header in memory changes; the file is still the good one. Unlike the refusals
    // above, this one leaves a complete output file behind.
    raster.ihdr[0] = 5;
    EXPECT_EQ(resample(in, raster, out, a1, a2, b1, b2, 0.5, 0.5), -1);
    const auto got = read_map(out);
    ASSERT_EQ(got.size(), 18u * 16u); // columns 2..10 and rows 2..9 at half spacing
    for (float v : got) EXPECT_EQ(v, -1e32f);

    // GRDRESAMPS does not return a replaced side.
    float rs[22];
    // GRDRESAMPS takes the real header, the window and the spacings in single precision, so the
    // doubles are narrowed first.
    for (int i = 0; i < 22; ++i) rs[i] = static_cast<float>(h.rhdr[i]);
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0, dxn = 2, dyn = 2;
    int32_t ierr = 9;
    GRDRESAMPS(in.c_str(), static_cast<int32_t>(in.size()), h.ihdr, rs, out.c_str(), static_cast<int32_t>(out.size()),
               &x1, &x2, &y1, &y2, &dxn, &dyn, &ierr);
    EXPECT_EQ(ierr, 0);
    // The zero ends ask for the whole grid, yet x2 stays 0, where GRDRESAMP would have put the
    // last column's position there.
    EXPECT_EQ(x2, 0.0f);
    // Twelve columns at twice the spacing make 6. The raster case left 18 in the same file, so
    // this also shows that the file was written anew.
    EXPECT_EQ(field<int32_t>(out, 8), 6);
}

} // namespace
