// GRDSUB, GRDSUBS, GRDLOAD and GRDMODIFY: windows copied byte for byte as
// gdal_translate -srcwin cuts them, windows found from the valid nodes, both
// storage senses, statistics rewritten after the rows, and the calls that must
// write nothing.
#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <string>
#include <vector>

#include "numlib/tests/GridSubsetTesting.h"

namespace {

using namespace geosoft_test;
using namespace gridproc_test;

// The four sides are references because GRDSUB writes back a side it had to find from the valid
// nodes. The status starts at 77, so a call that does not store one can be taken neither for
// success nor for a refusal.
int32_t subset(const std::string& in, const Headers& h, const std::string& out, double& x1, double& x2, double& y1,
               double& y2) {
    int32_t ierr = 77;
    GRDSUB(in.c_str(), static_cast<int32_t>(in.size()), h.ihdr, h.rhdr, out.c_str(), static_cast<int32_t>(out.size()),
           &x1, &x2, &y1, &y2, &ierr);
    return ierr;
}

std::vector<float> random_map(int32_t nx, int32_t ny, unsigned seed, double dummy_share) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> value(-500.0f, 1500.0f);
    std::uniform_real_distribution<double> pick(0.0, 1.0);
    std::vector<float> map(static_cast<std::size_t>(nx) * ny);
    // One draw decides whether the node is a dummy, and a value is drawn only if it is not. A
    // share of 0 gives no dummies at all, since no draw lies below 0.
    for (auto& v : map) v = pick(rng) < dummy_share ? -1e32f : value(rng);
    return map;
}

TEST(GridSubset, WindowIsCutByteForByteAsGdalTranslateCutsIt) {
    ASSERT_TRUE(have("gdal_translate"));
    testsupport::TempDir dir;
    const int32_t nx = 37, ny = 29;
    const double x0 = 1000.0, y0 = 5000.0, dx = 25.0, dy = 20.0;
    const auto map = random_map(nx, ny, 5, 0.1);
    const std::string in = write_map_grid(dir, "in.grd", nx, ny, -2, map, x0, y0, dx, dy);
    const Headers h = read_headers(in);
    ASSERT_EQ(h.status, 0);
    struct Case {
        double x1, x2, y1, y2;
    };
    // Inside, touching the southern edge, reaching beyond the north-east corner.
    for (const Case& c : {Case{1110.0, 1530.0, 5130.0, 5395.0}, Case{1000.0, 1200.0, 5000.0, 5100.0},
                          Case{1700.0, 9000.0, 5300.0, 9000.0}}) {
        // The call gets copies, so that the sides of the case stay available for the window rule
        // and for the check that given sides come back unchanged.
        double x1 = c.x1, x2 = c.x2, y1 = c.y1, y2 = c.y2;
        const std::string out = dir.file("out.grd");
        ASSERT_EQ(subset(in, h, out, x1, x2, y1, y2), 0);
        // The window rule by hand: truncated cell offsets, clipped to the grid.
        const int c1 = std::max(static_cast<int>((c.x1 - x0) / dx), 0) + 1;
        // In the first case x runs from 1110 to 1530: 110 / 25 = 4.4 truncates to 4 and gives
        // column 5, and 530 / 25 = 21.2 gives column 22. In the same way y from 5130 to 5395 gives
        // rows 7 to 20, so the window has 18 columns and 14 rows. In the third case 8000 / 25 + 1
        // = 321 is cut back to the last column, 37.
        const int c2 = std::min(static_cast<int>((c.x2 - x0) / dx) + 1, nx);
        const int r1 = std::max(static_cast<int>((c.y1 - y0) / dy), 0) + 1;
        const int r2 = std::min(static_cast<int>((c.y2 - y0) / dy) + 1, ny);
        const std::string bil = gdal_view(dir, in, "view", nx, ny, x0, y0, dx, dy);
        const std::string cut = dir.file("cut.bil");
        // gdal_translate counts its offsets from 0 and its rows from the north, while r1 and r2
        // count from the south. The window therefore starts ny - r2 rows down, which is 29 - 20 =
        // 9 in the first case.
        ASSERT_TRUE(oracle::run("gdal_translate -q -of EHdr -srcwin " + std::to_string(c1 - 1) + " " +
                                std::to_string(ny - r2) + " " + std::to_string(c2 - c1 + 1) + " " +
                                std::to_string(r2 - r1 + 1) + " '" + bil + "' '" + cut + "'"));
        const std::string ours = testsupport::TempDir::read(out);
        ASSERT_GE(ours.size(), 512u);
        // The cut made by GDAL is raw values with no header, so it is compared with what follows
        // the 512 header bytes. Comparing bytes also covers the row order and the dummies.
        EXPECT_EQ(ours.substr(512), testsupport::TempDir::read(cut));
        EXPECT_EQ(field<int32_t>(out, 8), c2 - c1 + 1);
        EXPECT_EQ(field<int32_t>(out, 12), r2 - r1 + 1);
        EXPECT_EQ(field<int32_t>(out, 16), -2);
        EXPECT_EQ(field<double>(out, 36), x0 + (c1 - 1) * dx);
        EXPECT_EQ(field<double>(out, 44), y0 + (r1 - 1) * dy);
        EXPECT_EQ(field<double>(out, 20), dx);
        EXPECT_EQ(field<double>(out, 28), dy);
        // Statistics of the copied values that are not the dummy.
        const auto values = stored_elements<float>(cut, 0);
        int32_t count = 0;
        float lo = 1e30f, hi = -1e30f;
        for (float v : values)
            if (v != -1e32f) ++count, lo = std::min(lo, v), hi = std::max(hi, v);
        EXPECT_EQ(field<int32_t>(out, 156), count);
        EXPECT_EQ(field<float>(out, 160), lo);
        EXPECT_EQ(field<float>(out, 164), hi);
        EXPECT_EQ(field<float>(out, 168), -1e32f);
        EXPECT_EQ(field<double>(out, 68), 1.0);
        // Given sides are not rewritten.
        EXPECT_EQ(x1, c.x1);
        EXPECT_EQ(y2, c.y2);
    }
}

TEST(GridSubset, BothStorageSensesGiveTheSameMapAndKeepTheirSense) {
    testsupport::TempDir dir;
    const int32_t nx = 20, ny = 16;
    const auto map = random_map(nx, ny, 9, 0.05);
    for (int32_t kx : {1, -2}) {
        const std::string in = write_map_grid(dir, "in" + std::to_string(kx) + ".grd", nx, ny, kx, map, 0, 0, 1, 1);
        const Headers h = read_headers(in);
        // With origin 0 and spacing 1, x from 3 to 12.5 covers columns 4 to 13 and y from 2 to 9
        // covers rows 3 to 10. That makes 10 x 8 nodes, shifted by 3 columns and 2 rows against
        // the input map.
        double x1 = 3, x2 = 12.5, y1 = 2, y2 = 9;
        const std::string out = dir.file("out" + std::to_string(kx) + ".grd");
        ASSERT_EQ(subset(in, h, out, x1, x2, y1, y2), 0);
        EXPECT_EQ(field<int32_t>(out, 16), kx);
        const auto got = read_map(out);
        ASSERT_EQ(got.size(), 10u * 8u);
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 10; ++c) EXPECT_EQ(got[r * 10 + c], map[(r + 2) * nx + c + 3]);
    }
}

TEST(GridSubset, SidesGivenEmptyComeFromTheValidNodes) {
    testsupport::TempDir dir;
    const int32_t nx = 30, ny = 25;
    std::vector<float> map(static_cast<std::size_t>(nx) * ny, -1e32f);
    // Valid block: columns 6..19, rows 4..17 (1-based), plus one node far east in row 20.
    for (int r = 3; r < 17; ++r)
        for (int c = 5; c < 19; ++c) map[r * nx + c] = static_cast<float>(r * 100 + c);
    // This node is in column 28 and row 20, counted from 1. It widens a search over the whole
    // grid, but a search limited to the x side of the second case must not see it.
    map[19 * nx + 27] = 7.0f;
    const double x0 = 100, y0 = 200, dx = 2, dy = 3;
    const std::string in = write_map_grid(dir, "in.grd", nx, ny, 1, map, x0, y0, dx, dy);
    const Headers h = read_headers(in);
    const std::string out = dir.file("out.grd");

    // Both sides empty: the bounding window of every valid node.
    double x1 = 0, x2 = 0, y1 = 5, y2 = 5;
    // A side counts as empty when both of its ends are equal, whatever their value. The valid
    // nodes span columns 6 to 28 and rows 4 to 20, so x becomes 110 to 154 and y 209 to 257, in a
    // window of 23 x 17 nodes.
    ASSERT_EQ(subset(in, h, out, x1, x2, y1, y2), 0);
    EXPECT_EQ(x1, x0 + 5 * dx);
    EXPECT_EQ(x2, x0 + 27 * dx);
    EXPECT_EQ(y1, y0 + 3 * dy);
    EXPECT_EQ(y2, y0 + 19 * dy);
    EXPECT_EQ(field<int32_t>(out, 8), 23);
    EXPECT_EQ(field<int32_t>(out, 12), 17);

    // The x side given, the y side empty (Y2 < Y1): rows searched inside the x side only,
    // so the lone eastern node does not widen them.
    x1 = x0 + 4 * dx;
    x2 = x0 + 20 * dx;
    y1 = 10;
    y2 = 1;
    // The given x side, 108 to 140, covers columns 5 to 21 and leaves out the eastern node in
    // column 28. Only the block is found, in rows 4 to 17, so y becomes 209 to 248 and the window
    // has 17 x 14 nodes.
    ASSERT_EQ(subset(in, h, out, x1, x2, y1, y2), 0);
    EXPECT_EQ(x1, x0 + 4 * dx);
    EXPECT_EQ(y1, y0 + 3 * dy);
    EXPECT_EQ(y2, y0 + 16 * dy);
    const auto got = read_map(out);
    EXPECT_EQ(field<int32_t>(out, 8), 17);
    ASSERT_EQ(got.size(), 17u * 14u);
    EXPECT_EQ(got[0], -1e32f);           // column 5, row 4
    EXPECT_EQ(got[1], 3.0f * 100 + 5);   // column 6, row 4

    // GRDSUBS returns the replaced sides in single precision.
    float hs[22];
    for (int i = 0; i < 22; ++i) hs[i] = static_cast<float>(h.rhdr[i]);
    float fx1 = 0, fx2 = 0, fy1 = 0, fy2 = 0;
    int32_t ierr = 5;
    GRDSUBS(in.c_str(), static_cast<int32_t>(in.size()), h.ihdr, hs, out.c_str(), static_cast<int32_t>(out.size()),
            &fx1, &fx2, &fy1, &fy2, &ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(fx1, static_cast<float>(x0 + 5 * dx));
    EXPECT_EQ(fy2, static_cast<float>(y0 + 19 * dy));
}

TEST(GridSubset, AllDummyWindowKeepsEmptyStatistics) {
    testsupport::TempDir dir;
    const int32_t nx = 12, ny = 12;
    std::vector<float> map(static_cast<std::size_t>(nx) * ny, -1e32f);
    // The one valid node lies in the south-west corner, outside the window of columns and rows 5
    // to 11. The input as a whole therefore has statistics, but the copied window has none.
    map[0] = 1.0f;
    const std::string in = write_map_grid(dir, "in.grd", nx, ny, 1, map, 0, 0, 1, 1);
    const Headers h = read_headers(in);
    double x1 = 4, x2 = 10, y1 = 4, y2 = 10;
    const std::string out = dir.file("out.grd");
    ASSERT_EQ(subset(in, h, out, x1, x2, y1, y2), 0);
    EXPECT_EQ(field<int32_t>(out, 156), 0);
    EXPECT_EQ(field<float>(out, 160), -1e32f);
    EXPECT_EQ(field<float>(out, 164), -1e32f);
}

TEST(GridSubset, RefusalsWriteNothing) {
    testsupport::TempDir dir;
    const int32_t nx = 12, ny = 12;
    const auto map = random_map(nx, ny, 3, 0.0);
    const std::string in = write_map_grid(dir, "in.grd", nx, ny, 1, map, 0, 0, 1, 1);
    const Headers h = read_headers(in);
    const std::string out = dir.file("out.grd");
    double x1 = 1, x2 = 9, y1 = 1, y2 = 9;
    EXPECT_EQ(subset("   ", h, out, x1, x2, y1, y2), -1);
    EXPECT_EQ(subset(in, h, "  ", x1, x2, y1, y2), -1);
    // Four columns only; one row (Y1 = Y2 with the x side given); entirely outside.
    double a1 = 1, a2 = 4.5, b1 = 1, b2 = 9;
    EXPECT_EQ(subset(in, h, out, a1, a2, b1, b2), -1);
    a1 = 1, a2 = 9, b1 = 4, b2 = 4;
    EXPECT_EQ(subset(in, h, out, a1, a2, b1, b2), -1);
    a1 = 50, a2 = 90, b1 = 50, b2 = 90;
    EXPECT_EQ(subset(in, h, out, a1, a2, b1, b2), -1);
    // The file is looked for only after all the calls above, so none of them may have created it.
    EXPECT_FALSE(file_exists(out));

    // A missing input, and one shorter than its header arrays say: -2, and an
    // existing output keeps its bytes.
    dir.write("out.grd", "keep me");
    EXPECT_EQ(subset(dir.file("missing.grd"), h, out, x1, x2, y1, y2), -2);
    const std::string full = testsupport::TempDir::read(in);
    // Four bytes less is one missing value: the header arrays ask for more data than the file
    // holds.
    const std::string shorter = dir.write("short.grd", full.substr(0, full.size() - 4));
    EXPECT_EQ(subset(shorter, h, out, x1, x2, y1, y2), -2);
    EXPECT_EQ(testsupport::TempDir::read(out), "keep me");
    // The output must be neither replaced nor accompanied by a half-written temporary file after a
    // failed call.
    EXPECT_EQ(temporary_files_in(dir.path()), 0);

    // Five columns (X 1 .. 5.5: columns 2 .. 6) are enough.
    a1 = 1, a2 = 5.5, b1 = 1, b2 = 9;
    EXPECT_EQ(subset(in, h, dir.file("five.grd"), a1, a2, b1, b2), 0);
    EXPECT_TRUE(file_exists(dir.file("five.grd")));
}

TEST(GridLoad, ReadsTheDataBlockInFileOrder) {
    testsupport::TempDir dir;
    const int32_t nx = 7, ny = 5;
    std::vector<float> stored(35);
    for (int i = 0; i < 35; ++i) stored[i] = static_cast<float>(i) * 1.5f - 3.0f;
    stored[4] = -1e32f;
    const std::string in = write_real_grid(dir, "in.grd", nx, ny, -2, stored);
    const Headers h = read_headers(in);
    std::vector<float> values(35, 9.0f);
    int32_t ierr = 3;
    // Although the grid is stored north first, the values must arrive exactly as they lie in the
    // file. GRDLOAD does not turn the rows into map order.
    GRDLOAD(in.c_str(), static_cast<int32_t>(in.size()), h.ihdr, h.rhdr, values.data(), &ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(values, stored);

    float hs[22] = {};
    std::vector<float> untouched(35, 9.0f);
    const std::string full = testsupport::TempDir::read(in);
    // A single missing byte is enough for status -2, and the caller's array must then keep its 9s,
    // so no part of the data may be delivered.
    const std::string shorter = dir.write("short.grd", full.substr(0, full.size() - 1));
    GRDLOADS(shorter.c_str(), static_cast<int32_t>(shorter.size()), h.ihdr, hs, untouched.data(), &ierr);
    EXPECT_EQ(ierr, -2);
    EXPECT_EQ(untouched, std::vector<float>(35, 9.0f));
    GRDLOAD(" ", 1, h.ihdr, h.rhdr, values.data(), &ierr);
    EXPECT_EQ(ierr, -1);

    // A grid one column wide, and one row high, loads as well.
    for (const auto& [cols, rows] : {std::pair{1, 4}, std::pair{4, 1}}) {
        const std::vector<float> line = {1.0f, -2.0f, 3.5f, 7.0f};
        const std::string thin = write_real_grid(dir, "thin.grd", cols, rows, 1, line);
        const Headers th = read_headers(thin);
        std::vector<float> got(4, 9.0f);
        GRDLOAD(thin.c_str(), static_cast<int32_t>(thin.size()), th.ihdr, th.rhdr, got.data(), &ierr);
        EXPECT_EQ(ierr, 0) << cols;
        EXPECT_EQ(got, line) << cols;
    }
}

TEST(GridHeaderEdit, RewritesOnlyTheSpacingsAndOrigin) {
    testsupport::TempDir dir;
    std::vector<float> stored(6 * 4, 2.5f);
    const std::string grid = write_real_grid(dir, "g.grd", 6, 4, -2, stored, 10, 20, 1, 1);
    const std::string before = testsupport::TempDir::read(grid);
    const double x0 = 350000.5, dx = 12.5, y0 = 6100000.25, dy = 7.5;
    int32_t ierr = 4;
    // The arguments come as origin and spacing for x and then for y, while the file holds both
    // spacings before both origins, at bytes 20, 28, 36 and 44. The checks below read each field
    // at its own offset, so an exchange of two arguments would show.
    GRDMODIFY(grid.c_str(), static_cast<int32_t>(grid.size()), &x0, &dx, &y0, &dy, &ierr);
    EXPECT_EQ(ierr, 0);
    const std::string after = testsupport::TempDir::read(grid);
    ASSERT_EQ(after.size(), before.size());
    // The four doubles fill bytes 20 to 51. Everything before and after them, the data included,
    // must be the same bytes as before the call.
    EXPECT_EQ(after.substr(0, 20), before.substr(0, 20));
    EXPECT_EQ(after.substr(52), before.substr(52));
    EXPECT_EQ(field<double>(grid, 20), dx);
    EXPECT_EQ(field<double>(grid, 28), dy);
    EXPECT_EQ(field<double>(grid, 36), x0);
    EXPECT_EQ(field<double>(grid, 44), y0);
    // The header reader sees the new lattice.
    const Headers h = read_headers(grid);
    ASSERT_EQ(h.status, 0);
    EXPECT_EQ(h.rhdr[0], x0);
    EXPECT_EQ(h.rhdr[4], dx);
    // The reader derives the northern edge from the edited fields: with four rows it lies three
    // spacings above the origin, at 6100000.25 + 22.5.
    EXPECT_EQ(h.rhdr[3], y0 + 3 * dy);

    // Single precision: the widening of 0.1f, not the double 0.1.
    const float fx0 = 1.0f, fdx = 0.1f, fy0 = 2.0f, fdy = 0.1f;
    GRDMODIFYS(grid.c_str(), static_cast<int32_t>(grid.size()), &fx0, &fdx, &fy0, &fdy, &ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(field<double>(grid, 20), static_cast<double>(0.1f));
    EXPECT_NE(field<double>(grid, 20), 0.1);
}

TEST(GridHeaderEdit, BlankMissingAndShortFilesAreRefusedAndNotCreated) {
    testsupport::TempDir dir;
    const double v = 1.0;
    int32_t ierr = 0;
    GRDMODIFY("    ", 4, &v, &v, &v, &v, &ierr);
    EXPECT_EQ(ierr, -1);
    const std::string missing = dir.file("missing.grd");
    // Editing must open an existing file and never create one, so the missing name has to be still
    // missing after the call.
    GRDMODIFY(missing.c_str(), static_cast<int32_t>(missing.size()), &v, &v, &v, &v, &ierr);
    EXPECT_EQ(ierr, -2);
    EXPECT_FALSE(file_exists(missing));
    const std::string tiny = dir.write("tiny.grd", "0123456789");
    GRDMODIFY(tiny.c_str(), static_cast<int32_t>(tiny.size()), &v, &v, &v, &v, &ierr);
    EXPECT_EQ(ierr, -2);
    EXPECT_EQ(testsupport::TempDir::read(tiny), "0123456789");
    // One byte short of a header is refused; a header alone is edited.
    const std::string short_header = dir.write("short.grd", std::string(511, '\0'));
    GRDMODIFY(short_header.c_str(), static_cast<int32_t>(short_header.size()), &v, &v, &v, &v, &ierr);
    EXPECT_EQ(ierr, -2);
    EXPECT_EQ(testsupport::TempDir::read(short_header), std::string(511, '\0'));
    const std::string header_only = dir.write("header.grd", std::string(512, '\0'));
    const double x0 = 1000.0, dx = 2.5, y0 = -40.0, dy = 5.0;
    GRDMODIFY(header_only.c_str(), static_cast<int32_t>(header_only.size()), &x0, &dx, &y0, &dy, &ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(testsupport::TempDir::read(header_only).size(), 512u);
    EXPECT_EQ(field<double>(header_only, 20), 2.5);
    EXPECT_EQ(field<double>(header_only, 36), 1000.0);
}

} // namespace
