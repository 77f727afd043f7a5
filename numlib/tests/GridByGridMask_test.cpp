// GRDMSK2 and GRDMSKOP: grids masked in place by a second grid, with masks made
// so that each node's answer is plain (blocks of dummies wide enough that no
// interpolation reaches across them), every mode and operation code, the
// column and row preparation of the mask, and the calls that change nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "numlib/tests/GridSubsetTesting.h"

namespace {

using namespace geosoft_test;
using namespace gridproc_test;

int32_t mask2(int32_t mode, const std::string& name, const Headers& h, const std::string& maskname, const Headers& m) {
    int32_t ierr = 77;
    GRDMSK2(&mode, name.c_str(), static_cast<int32_t>(name.size()), h.ihdr, h.rhdr, maskname.c_str(),
            static_cast<int32_t>(maskname.size()), m.ihdr, m.rhdr, &ierr);
    return ierr;
}

int32_t maskop(int32_t op, const std::string& name, const Headers& h, const std::string& maskname, const Headers& m) {
    int32_t ierr = 77;
    GRDMSKOP(&op, name.c_str(), static_cast<int32_t>(name.size()), h.ihdr, h.rhdr, maskname.c_str(),
             static_cast<int32_t>(maskname.size()), m.ihdr, m.rhdr, &ierr);
    return ierr;
}

std::vector<float> ramp(int nx, int ny) {
    std::vector<float> map(static_cast<std::size_t>(nx) * ny);
    for (int i = 0; i < nx * ny; ++i) map[i] = static_cast<float>(i) + 1.0f;
    return map;
}

// A 40 x 30 mask on the grid's own lattice whose columns 15..26, rows 0..21
// (0-based) are blank: a gap reaching the mask's southern edge, which the
// column pass (filling north of each column's southernmost valid node) keeps.
std::vector<float> holed_mask(int nx, int ny) {
    std::vector<float> m(static_cast<std::size_t>(nx) * ny, 5.0f);
    for (int r = 0; r <= 21; ++r)
        for (int c = 15; c <= 26; ++c) m[r * nx + c] = -1e32f;
    return m;
}

TEST(GridByGridMask, ModeZeroBlanksWhereTheMaskHasNoValue) {
    testsupport::TempDir dir;
    const int nx = 40, ny = 30;
    const auto map = ramp(nx, ny);
    for (int32_t kx : {1, -2}) {
        for (int32_t mkx : {1, -2}) {
            const std::string g = write_map_grid(dir, "g.grd", nx, ny, kx, map, 0, 0, 1, 1);
            const std::string m = write_map_grid(dir, "m.grd", nx, ny, mkx, holed_mask(nx, ny), 0, 0, 1, 1);
            const Headers h = read_headers(g), mh = read_headers(m);
            ASSERT_EQ(mask2(0, g, h, m, mh), 0);
            const auto got = read_map(g);
            for (int r = 0; r < ny; ++r)
                for (int c = 0; c < nx; ++c) {
                    const float v = got[r * nx + c];
                    // Well inside the hole: blank; two nodes or more from it: kept.
                    if (r <= 20 && c >= 16 && c <= 25) {
                        EXPECT_EQ(v, -1e32f) << r << "," << c;
                    } else if (r > 23 || c < 13 || c > 28) {
                        EXPECT_EQ(v, map[r * nx + c]) << r << "," << c;
                    }
                }
        }
    }
}

TEST(GridByGridMask, ColumnPassFillsNorthOfTheSouthernmostValidNode) {
    testsupport::TempDir dir;
    const int nx = 20, ny = 20;
    // The mask's southern half blank, its northern half valid: after the column
    // pass it is valid from row 10 northward. Modes other than 0 sample at the
    // node's depth below its column's top: with the grid's top at y = 19 the
    // nodes deeper than 9 (y < 10) sample at y - 19 <= -10, south of the mask,
    // and are blanked. In mode 0 the same nodes meet the blank southern half.
    std::vector<float> m(static_cast<std::size_t>(nx) * ny, -1e32f);
    for (int r = 10; r < ny; ++r)
        for (int c = 0; c < nx; ++c) m[r * nx + c] = 1.0f;
    const auto map = ramp(nx, ny);
    const std::string g = write_map_grid(dir, "g.grd", nx, ny, 1, map, 0, 0, 1, 1);
    // The mask lies 20 further south: y from -20 to -1.
    const std::string mk = write_map_grid(dir, "m.grd", nx, ny, -2, m, 0, -20, 1, 1);
    const Headers h = read_headers(g), mh = read_headers(mk);
    // Mode 0: y ranges do not overlap: refused, untouched.
    const std::string before = testsupport::TempDir::read(g);
    EXPECT_EQ(mask2(0, g, h, mk, mh), -1);
    EXPECT_EQ(testsupport::TempDir::read(g), before);
    // Mode 1 proceeds: depth 0..9 below the top samples at -0..-9 → rows y in
    // [-9, -1] → mask rows valid (the northern half, y -10..-1); deeper nodes
    // sample further south, where the mask is blank.
    ASSERT_EQ(mask2(1, g, h, mk, mh), 0);
    const auto got = read_map(g);
    for (int r = 0; r < ny; ++r)
        for (int c = 0; c < nx; ++c) {
            const float v = got[r * nx + c];
            if (r >= 11) EXPECT_EQ(v, map[r * nx + c]) << r << "," << c;
            if (r <= 7) EXPECT_EQ(v, -1e32f) << r << "," << c;
        }
}

TEST(GridByGridMask, ModeTwoMarksRowSpans) {
    testsupport::TempDir dir;
    const int nx = 30, ny = 30;
    // Every mask row valid only on columns 10..19; rows 0..29. Mode 2 marks the
    // columns outside each row's span, which become dummies: grid nodes in
    // columns far outside 10..19 are blanked, those well inside kept.
    std::vector<float> m(static_cast<std::size_t>(nx) * ny, -1e32f);
    for (int r = 0; r < ny; ++r)
        for (int c = 10; c <= 19; ++c) m[r * nx + c] = 3.0f;
    const auto map = ramp(nx, ny);
    const std::string mk = write_map_grid(dir, "m.grd", nx, ny, 1, m, 0, -29, 1, 1);
    const Headers mh = read_headers(mk);
    const std::string g = write_map_grid(dir, "g.grd", nx, ny, 1, map, 0, 0, 1, 1);
    const Headers h = read_headers(g);
    ASSERT_EQ(mask2(2, g, h, mk, mh), 0);
    const auto got = read_map(g);
    for (int r = 0; r < ny; ++r)
        for (int c = 0; c < nx; ++c) {
            if (c <= 7 || c >= 22) EXPECT_EQ(got[r * nx + c], -1e32f) << r << "," << c;
            if (c >= 12 && c <= 17) EXPECT_EQ(got[r * nx + c], map[r * nx + c]) << r << "," << c;
        }

    // A span that starts at the mask's first column: nothing west of it to mark.
    std::vector<float> west(static_cast<std::size_t>(nx) * ny, -1e32f);
    for (int r = 0; r < ny; ++r)
        for (int c = 0; c <= 19; ++c) west[r * nx + c] = 3.0f;
    const std::string wk = write_map_grid(dir, "w.grd", nx, ny, 1, west, 0, -29, 1, 1);
    const std::string gw = write_map_grid(dir, "gw.grd", nx, ny, 1, map, 0, 0, 1, 1);
    ASSERT_EQ(mask2(2, gw, read_headers(gw), wk, read_headers(wk)), 0);
    const auto got_west = read_map(gw);
    for (int r = 0; r < ny; ++r)
        for (int c = 0; c < nx; ++c) {
            if (c <= 17) EXPECT_EQ(got_west[r * nx + c], map[r * nx + c]) << r << "," << c;
            if (c >= 22) EXPECT_EQ(got_west[r * nx + c], -1e32f) << r << "," << c;
        }

    // A row with a single valid value gets no marks, so the fill from the rows
    // south of it passes through: rows 0..14 valid on columns 5..25, row 15 on
    // column 15 alone, the rows north of it dummy. Every row's mask ends up
    // valid on columns 5..25 (marks in row 15 would stop the fill there).
    std::vector<float> lone(static_cast<std::size_t>(nx) * ny, -1e32f);
    for (int r = 0; r <= 14; ++r)
        for (int c = 5; c <= 25; ++c) lone[r * nx + c] = 3.0f;
    lone[15 * nx + 15] = 3.0f;
    const std::string lk = write_map_grid(dir, "l.grd", nx, ny, 1, lone, 0, -29, 1, 1);
    const std::string gl = write_map_grid(dir, "gl.grd", nx, ny, 1, map, 0, 0, 1, 1);
    ASSERT_EQ(mask2(2, gl, read_headers(gl), lk, read_headers(lk)), 0);
    const auto got_lone = read_map(gl);
    for (int r = 0; r < ny; ++r)
        for (int c = 0; c < nx; ++c) {
            if ((c >= 7 && c <= 12) || (c >= 18 && c <= 23))
                EXPECT_EQ(got_lone[r * nx + c], map[r * nx + c]) << r << "," << c;
            if (c <= 2 || c >= 28) EXPECT_EQ(got_lone[r * nx + c], -1e32f) << r << "," << c;
        }

    // GRDMSK2S on the same headers in single precision gives the same grid.
    const std::string g2 = write_map_grid(dir, "g2.grd", nx, ny, 1, map, 0, 0, 1, 1);
    float rs[22], ms[22];
    for (int i = 0; i < 22; ++i) rs[i] = static_cast<float>(h.rhdr[i]), ms[i] = static_cast<float>(mh.rhdr[i]);
    int32_t ierr = 9, mode = 2;
    GRDMSK2S(&mode, g2.c_str(), static_cast<int32_t>(g2.size()), h.ihdr, rs, mk.c_str(), static_cast<int32_t>(mk.size()),
             mh.ihdr, ms, &ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(testsupport::TempDir::read(g2), testsupport::TempDir::read(g));
}

TEST(GridByGridMask, RefusalsLeaveBothFilesAsTheyWere) {
    testsupport::TempDir dir;
    const int nx = 20, ny = 20;
    const std::string g = write_map_grid(dir, "g.grd", nx, ny, 1, ramp(nx, ny), 0, 0, 1, 1);
    const std::string touching = write_map_grid(dir, "t.grd", nx, ny, 1, std::vector<float>(400, 5.0f), 19, 0, 1, 1);
    const std::string m = write_map_grid(dir, "m.grd", nx, ny, 1, std::vector<float>(400, -1e32f), 0, 0, 1, 1);
    const Headers h = read_headers(g), th = read_headers(touching), mh = read_headers(m);
    const std::string before = testsupport::TempDir::read(g);
    for (int32_t code : {0, 1, 2, 3}) {
        EXPECT_EQ(mask2(code, "  ", h, m, mh), -1);
        EXPECT_EQ(mask2(code, g, h, " ", mh), -1);
        EXPECT_EQ(mask2(code, g, h, touching, th), -1);
        EXPECT_EQ(maskop(code, g, h, touching, th), -1);
        EXPECT_EQ(maskop(code, "", h, m, mh), -1);
    }
    // A mask the sampler refuses (a raster format code): nothing changes.
    Headers raster = mh;
    raster.ihdr[0] = 4;
    EXPECT_EQ(mask2(0, g, h, m, raster), -1);
    EXPECT_EQ(maskop(0, g, h, m, raster), -1);
    // A missing mask, a grid shorter than its header: -2.
    EXPECT_EQ(mask2(0, g, h, dir.file("missing.grd"), mh), -2);
    EXPECT_EQ(maskop(0, g, h, dir.file("missing.grd"), mh), -2);
    EXPECT_FALSE(file_exists(dir.file("missing.grd")));
    EXPECT_EQ(testsupport::TempDir::read(g), before);
    const std::string shorter = dir.write("short.grd", before.substr(0, before.size() - 4));
    EXPECT_EQ(mask2(0, shorter, h, m, mh), -2);
    EXPECT_EQ(maskop(0, shorter, h, m, mh), -2);
    EXPECT_EQ(testsupport::TempDir::read(shorter), before.substr(0, before.size() - 4));
    // A grid stored by columns is not masked in place.
    const std::string by_columns = write_map_grid(dir, "c.grd", nx, ny, -1, ramp(nx, ny), 0, 0, 1, 1);
    const std::string columns_before = testsupport::TempDir::read(by_columns);
    EXPECT_EQ(mask2(0, by_columns, read_headers(by_columns), m, mh), -2);
    EXPECT_EQ(maskop(0, by_columns, read_headers(by_columns), m, mh), -2);
    EXPECT_EQ(testsupport::TempDir::read(by_columns), columns_before);
    // All grid nodes already dummy where the mask has none: no change at all.
    const std::string blank = write_map_grid(dir, "b.grd", nx, ny, 1, std::vector<float>(400, -1e32f), 0, 0, 1, 1);
    const std::string blank_before = testsupport::TempDir::read(blank);
    EXPECT_EQ(mask2(0, blank, read_headers(blank), m, mh), 0);
    EXPECT_EQ(testsupport::TempDir::read(blank), blank_before);
}

// A grid of more rows than one read block holds (4096 columns, 520 rows: 8 MB
// a block is 512 rows): the rows of the second, short block are read, masked
// and written like the first. The mask, on a coarse lattice over the grid,
// holds values in its southern two rows only.
TEST(GridByGridMask, OperationsReachTheRowsOfALastShortBlock) {
    testsupport::TempDir dir;
    const int nx = 4096, ny = 520;
    const std::vector<float> map(static_cast<std::size_t>(nx) * ny, 7.0f);
    std::vector<float> m(25, -1e32f);
    for (int c = 0; c < 10; ++c) m[static_cast<std::size_t>(c)] = 5.0f;
    const std::string mk = write_map_grid(dir, "m.grd", 5, 5, 1, m, 0, 0, 4095.0 / 4, 519.0 / 4);
    for (int32_t kx : {1, -2}) {
        SCOPED_TRACE(kx);
        const std::string g = write_map_grid(dir, "g.grd", nx, ny, kx, map, 0, 0, 1, 1);
        ASSERT_EQ(maskop(0, g, read_headers(g), mk, read_headers(mk)), 0);
        const auto got = read_map(g);
        for (int r : {0, 100, 300, 511, 512, 519})
            for (int c : {0, 2048, 4095}) {
                const float v = got[static_cast<std::size_t>(r) * nx + static_cast<std::size_t>(c)];
                EXPECT_EQ(v, r <= 100 ? 7.0f : -1e32f) << r << "," << c;
            }
    }
}

TEST(GridByGridMask, OperationCodes) {
    testsupport::TempDir dir;
    const int nx = 40, ny = 30;
    const auto map = ramp(nx, ny);
    // Mask: rows 5..24 of the grid's lattice only (y 5..24), values = column
    // index, blank hole as holed_mask (restricted to those rows).
    const int mny = 20;
    std::vector<float> m(static_cast<std::size_t>(nx) * mny);
    for (int r = 0; r < mny; ++r)
        for (int c = 0; c < nx; ++c)
            m[r * nx + c] = (r + 5 >= 10 && r + 5 <= 21 && c >= 15 && c <= 26) ? -1e32f : static_cast<float>(c);
    const std::string mk = write_map_grid(dir, "m.grd", nx, mny, -2, m, 0, 5, 1, 1);
    Headers mh = read_headers(mk);
    mh.rhdr[13] = 8.0;
    mh.rhdr[14] = 30.0;
    const auto run = [&](int32_t op, int32_t kx) {
        const std::string g = write_map_grid(dir, "g.grd", nx, ny, kx, map, 0, 0, 1, 1);
        EXPECT_EQ(maskop(op, g, read_headers(g), mk, mh), 0) << op;
        return read_map(g);
    };
    for (int32_t kx : {1, -2}) {
        const auto op0 = run(0, kx), op1 = run(1, kx), op2 = run(2, kx), op3 = run(3, kx);
        EXPECT_EQ(run(4, kx), op0);
        EXPECT_EQ(run(-1, kx), op0);
        for (int r = 0; r < ny; ++r)
            for (int c = 0; c < nx; ++c) {
                const float keep = map[r * nx + c];
                const bool outside_rows = r < 5 || r > 24;
                const bool deep_in_hole = r >= 11 && r <= 20 && c >= 16 && c <= 25;
                const bool clear_of_hole = r < 8 || r > 23 || c < 13 || c > 28;
                if (outside_rows) {
                    EXPECT_EQ(op0[r * nx + c], -1e32f);
                    EXPECT_EQ(op1[r * nx + c], keep);
                    EXPECT_EQ(op2[r * nx + c], -1e32f);
                    EXPECT_EQ(op3[r * nx + c], -1e32f);
                } else if (deep_in_hole) {
                    EXPECT_EQ(op0[r * nx + c], -1e32f);
                    EXPECT_EQ(op1[r * nx + c], keep);
                } else if (clear_of_hole) {
                    EXPECT_EQ(op0[r * nx + c], keep);
                    EXPECT_EQ(op1[r * nx + c], -1e32f);
                    // The mask's value is the column: below 8 and above 30 blanked.
                    if (c <= 6) EXPECT_EQ(op2[r * nx + c], -1e32f) << r << "," << c;
                    if (c >= 9) EXPECT_EQ(op2[r * nx + c], keep) << r << "," << c;
                    if (c >= 32) EXPECT_EQ(op3[r * nx + c], -1e32f) << r << "," << c;
                    if (c <= 29) EXPECT_EQ(op3[r * nx + c], keep) << r << "," << c;
                }
            }
    }
    // Limits at -1e32: code 3 blanks every node, code 2 only where there is no value.
    mh.rhdr[13] = -1e32;
    mh.rhdr[14] = -1e32;
    const auto all3 = run(3, 1);
    for (float v : all3) EXPECT_EQ(v, -1e32f);
    EXPECT_EQ(run(2, 1), run(0, 1));

    // GRDMSKOPS gives the same grid.
    const std::string a = write_map_grid(dir, "a.grd", nx, ny, 1, map, 0, 0, 1, 1);
    const Headers h = read_headers(a);
    float rs[22], ms[22];
    for (int i = 0; i < 22; ++i) rs[i] = static_cast<float>(h.rhdr[i]), ms[i] = static_cast<float>(mh.rhdr[i]);
    int32_t ierr = 9, op = 2;
    GRDMSKOPS(&op, a.c_str(), static_cast<int32_t>(a.size()), h.ihdr, rs, mk.c_str(), static_cast<int32_t>(mk.size()),
              mh.ihdr, ms, &ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(read_map(a), run(2, 1));
}

} // namespace
