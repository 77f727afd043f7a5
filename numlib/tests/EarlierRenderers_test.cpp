// GRD2BMP, GRD2BMPCOLTAB and their single-precision twins: the width request's enlargement and decimation, the
// ramp over colours 3 to NCOL, pictures compared pixel by pixel with a
// reference coloured node by node in the test, refusals, and the written file
// as ImageMagick reads it.
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RenderTesting.h"
#include "numlib/imaging/EarlierRenderers.h"
#include "numlib/imaging/GridRendering.h"
#include "quantrel.h"

namespace {

using render_test::ColourTable;
using render_test::Grid;
using render_test::Picture;
using render_test::Pixel;

using render_test::kDummy;

// The caller's headers for a grid: only the elements GRD2BMP reads are set.
struct Headers {
    // Both vectors start at zero, so an element the constructor leaves alone reads as 0 in the
    // routines. Tests change single elements afterwards, as with `ihdr[0]` for the refused raster
    // formats.
    std::vector<int32_t> ihdr = std::vector<int32_t>(17, 0);
    std::vector<double> rhdr = std::vector<double>(22, 0.0);
    // `width` is the requested picture width and lands in `ihdr[12]`, which GRD2BMP also writes:
    // the tests read it back to see whether the request was cleared. The default 0 asks for no
    // scaling. `low` and `high` are the display range, used when the call's own range is empty.
    Headers(int32_t nx, int32_t ny, double low, double high, int32_t width = 0) {
        ihdr[0] = 1;
        ihdr[7] = nx;
        ihdr[8] = ny;
        ihdr[12] = width;
        rhdr[6] = -1e32;
        rhdr[13] = low;
        rhdr[14] = high;
    }
};

// The defaults are a valid 24-bit call, so a test sets just what it is about. `zmin` and `zmax`
// are both input and output: given an empty range, GRD2BMP replaces them with the range it took
// from the headers.
struct Call {
    int32_t mode = 1;
    float zmin = 0.0f;
    float zmax = 100.0f;
    int32_t ncol = 256;
    int32_t bits = 24;
};

// `h` and `c` are taken by non-const reference because the routine writes to them: the width
// request in `ihdr[12]` and, for an empty range, `zmin` and `zmax`. A test that calls twice with
// the same objects would therefore not repeat the same request.
int32_t grd2bmp(const std::string& grid, const std::string& out, Headers& h, Call& c, const std::vector<int32_t>& eq,
                const ColourTable& t, bool single = false) {
    // 99 is none of the results the tests expect, so a routine that returned without setting its
    // error code would fail the comparison instead of passing as success.
    int32_t ierr = 99;
    // The twin takes the same arguments with single-precision headers.
    const auto call = [&](auto routine, const auto* rhdr) {
        // Name lengths are passed next to the pointers. An empty `eq` becomes a null pointer,
        // which stands for an absent table of levels; the scales of mode 1 and -1 are called that
        // way.
        routine(grid.data(), static_cast<int32_t>(grid.size()), out.data(), static_cast<int32_t>(out.size()),
                h.ihdr.data(), rhdr, &c.mode, &c.zmin, &c.zmax, eq.empty() ? nullptr : eq.data(), &c.ncol,
                t.data.data(), &c.bits, &ierr);
    };
    // The lambda is generic because GRD2BMP and GRD2BMPS differ in the type of the real header;
    // `single` selects which of the two it is run with.
    render_test::call_routine_or_twin(single, h.rhdr, GRD2BMP, GRD2BMPS, call);
    return ierr;
}

// The pixel of value `v` by the node rules, written out here independently.
Pixel reference_pixel(float v, const Call& c, const std::vector<int32_t>& eq, const ColourTable& t) {
    // A node without a value is white at 24 bits, but palette index 0 at 8 bits, whatever colour
    // the table holds there. This is tested first because such a node has no level on the scale.
    if (std::isnan(v) || v <= -1e30f) return c.bits == 24 ? Pixel{-1, 255, 255, 255, 255} : Pixel{0, 0, 0, 0, 255};
    int k = render_test::reference_level(v, c.zmin, c.zmax, c.mode, eq);
    // A negative mode runs the scale backwards: level 1 becomes 4096 and level 4096 becomes 1.
    if (c.mode < 0) k = 4097 - k;
    // The entry counts from 0 and the ramp starts at 2. With 200 colours, level 1 gives 0 + 2 = 2,
    // level 2048 gives 98 (98.48 cut off) + 2 = 100, and level 4096 gives 197 + 2 = 199, the last
    // colour.
    const int entry = std::min(
        std::max(static_cast<int>(static_cast<float>(c.ncol - 3) * static_cast<float>(k - 1) / 4095.0f) + 2, 0), 255);
    // At 8 bits the file stores a palette index, so the index is what identifies the pixel; the
    // colour channels are left at 0 here.
    if (c.bits != 24) return Pixel{entry, 0, 0, 0, 255};
    // The table's accessors count colours from 1 while `entry` counts from 0, hence the + 1.
    Pixel p{-1, t.red(entry + 1), t.green(entry + 1), t.blue(entry + 1), 255};
    // At 24 bits pure black is lifted to 1, 1, 1 and, below, pure white is lowered to 254. White
    // at 255 thus remains the mark of a node without a value, even if the table itself contains
    // white.
    if (p.red == 0 && p.green == 0 && p.blue == 0) p.red = p.green = p.blue = 1;
    if (p.red == 255 && p.green == 255 && p.blue == 255) p.red = p.green = p.blue = 254;
    return p;
}

// Values from -20 to 130, about one node in ten without a value.
Grid random_grid(int32_t nx, int32_t ny, std::mt19937& rng) {
    return render_test::random_grid(nx, ny, -20.0f, 130.0f, 10, rng);
}

TEST(EarlierRenderers, WidthRequestGivesEnlargementOrDecimation) {
    struct Case {
        int32_t width, nx, enlarge, step;
    };
    // The ratio is rounded to the nearest whole number, halves upwards: 250 / 100 = 2.5 enlarges
    // by 3, 14 / 10 stays at 1 and 15 / 10 becomes 2. A request below the grid's width turns the
    // ratio round: 100 / 40 = 2.5 takes one node in 3, and 7 / 3 one in 2. Zero and negative
    // requests leave the scale at 1.
    const std::vector<Case> cases{{250, 100, 3, 1}, {40, 100, 1, 3}, {90, 100, 1, 1}, {0, 100, 1, 1},
                                  {-5, 100, 1, 1},  {100, 100, 1, 1}, {14, 10, 1, 1}, {15, 10, 2, 1},
                                  {1, 100, 1, 100}, {20, 7, 3, 1},    {3, 7, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE("width " + std::to_string(c.width) + " nx " + std::to_string(c.nx));
        const imaging::PictureScale s = imaging::earlier_picture_scale(c.width, c.nx);
        EXPECT_EQ(s.enlarge, c.enlarge);
        EXPECT_EQ(s.step, c.step);
    }
}

// Entries count from 0, so the last of NCOL colours is NCOL - 1: level 4096 with 10 colours gives
// 7 + 2 = 9. With 3 colours the ramp has no length left and both ends fall on entry 2.
TEST(EarlierRenderers, RampRunsFromEntryTwoToTheLastColour) {
    EXPECT_EQ(imaging::earlier_palette_entry(1, 256), 2);
    EXPECT_EQ(imaging::earlier_palette_entry(4096, 256), 255);
    EXPECT_EQ(imaging::earlier_palette_entry(4096, 10), 9);
    EXPECT_EQ(imaging::earlier_palette_entry(1, 10), 2);
    EXPECT_EQ(imaging::earlier_palette_entry(4096, 3), 2);
}

TEST(EarlierRenderers, PixelsMatchTheNodeRulesForEveryScaleModeAndDepth) {
    testsupport::TempDir dir;
    std::mt19937 rng(77);
    const ColourTable colours = render_test::numbered_colours();
    const std::vector<int32_t> eq = render_test::uneven_equalisation();
    int case_number = 0;
    // On the 7-column grid these widths cover the three scales: 0 leaves it alone, 20 enlarges by
    // 3 (20 / 7 = 2.86) and 3 takes one node in 2 (7 / 3 = 2.33).
    for (const int32_t width : {0, 20, 3})
        for (const int32_t bits : {8, 24})
            for (const int32_t mode : {1, -1, 2, -3}) {
                SCOPED_TRACE("width " + std::to_string(width) + " bits " + std::to_string(bits) + " mode " +
                             std::to_string(mode));
                const Grid g = random_grid(7, 5, rng);
                const std::string grid = render_test::write_working_grid(dir, "g.grd", g, case_number % 2 ? 1 : -2);
                // The counter is advanced here, after the grid above was written with its parity.
                // The grid file is overwritten on each pass, while the picture gets a new name, so
                // a picture from an earlier pass cannot be read by mistake.
                const std::string out = dir.file("p" + std::to_string(case_number++) + ".bmp");
                // The headers' range of 0 to 1 is deliberately unlike the call's range below: a
                // routine that took the headers' range here would colour the nodes differently
                // from the reference.
                Headers h(g.nx, g.ny, 0.0, 1.0, width);
                Call c;
                c.bits = bits;
                c.mode = mode;
                c.ncol = 200;
                // Ranges that start away from 0, so that the level step is the range's width.
                c.zmin = bits == 8 ? -15.0f : 20.0f;
                // Node values run from -20 to 130, so both ranges leave room for values below ZMIN
                // and above ZMAX, and the ends of the scale are tested too.
                c.zmax = bits == 8 ? 110.0f : 95.0f;
                ASSERT_EQ(grd2bmp(grid, out, h, c, eq, colours), 0);
                // A successful call clears the width request in the caller's header.
                EXPECT_EQ(h.ihdr[12], 0);
                const int enlarge = width == 20 ? 3 : 1;
                const int step = width == 3 ? 2 : 1;
                const Picture p = render_test::read_bmp(out);
                // Enlarged, the picture is 21 by 15. Decimated by 2 it keeps columns 0, 2, 4 and
                // 6, (7 - 1) / 2 + 1 = 4, and rows 0, 2 and 4, so the first and last nodes both
                // survive.
                ASSERT_EQ(p.width, enlarge > 1 ? 7 * enlarge : (7 - 1) / step + 1);
                ASSERT_EQ(p.height, enlarge > 1 ? 5 * enlarge : (5 - 1) / step + 1);
                ASSERT_EQ(p.bits, bits == 24 ? 24 : 8);
                render_test::expect_pixels(p, [&](int r, int col) {
                    // This maps a pixel back to its node. Enlarged by 3, pixel columns 3 to 5 all
                    // show node column 1; decimated by 2, pixel column 3 shows node column 6. Rows
                    // need no flipping because row 0 is the southern one in both the grid and the
                    // picture read back.
                    const float v = enlarge > 1 ? g.at(r / enlarge, col / enlarge) : g.at(r * step, col * step);
                    return reference_pixel(v, c, eq, colours);
                });
            }
}

TEST(EarlierRenderers, PaletteHoldsTheTableColoursWithColourOneFirst) {
    testsupport::TempDir dir;
    // The values are in row order: row 0 holds 0, 50 and 100, which puts both ends of the display
    // range into the first row, and row 1 begins with the node without a value.
    const Grid g{3, 2, {0.0f, 50.0f, 100.0f, kDummy, 25.0f, 75.0f}};
    const std::string grid = render_test::write_working_grid(dir, "pal.grd", g);
    const ColourTable colours = render_test::numbered_colours();
    const std::string out = dir.file("pal.bmp");
    Headers h(3, 2, 0.0, 100.0);
    Call c;
    c.bits = 8;
    c.ncol = 12;
    ASSERT_EQ(grd2bmp(grid, out, h, c, {}, colours), 0);
    const std::string bytes = testsupport::TempDir::read(out);
    // An assertion rather than an expectation, because the reads below index into the header and
    // the palette and would run past the end of a shorter file.
    ASSERT_GE(bytes.size(), 54u + 4 * 12);
    // In a BMP file the pixel data offset is at byte 10 and the number of colours used at byte 46.
    // The headers take 54 bytes and a palette entry 4, so 12 colours put the pixels at 54 + 48 =
    // 102: the palette is cut to NCOL instead of filled to 256.
    EXPECT_EQ(render_test::read_le<uint32_t>(bytes, 10), 54u + 4 * 12);
    EXPECT_EQ(render_test::read_le<uint32_t>(bytes, 46), 12u);
    for (int i = 1; i <= 12; ++i) {
        // Colour 1 is palette entry 0. Within an entry BMP stores blue first, then green, then
        // red, followed by a reserved byte that is not checked here.
        const size_t at = 54 + 4 * (i - 1);
        EXPECT_EQ(static_cast<uint8_t>(bytes[at]), colours.blue(i)) << i;
        EXPECT_EQ(static_cast<uint8_t>(bytes[at + 1]), colours.green(i)) << i;
        EXPECT_EQ(static_cast<uint8_t>(bytes[at + 2]), colours.red(i)) << i;
    }
    const Picture p = render_test::read_bmp(out);
    EXPECT_EQ(p.at(0, 0).index, 2);   // at ZMIN: colour 3
    EXPECT_EQ(p.at(0, 2).index, 11);  // at ZMAX: colour NCOL
    EXPECT_EQ(p.at(1, 0).index, 0);   // no value: the background
}

TEST(EarlierRenderers, EmptyArgumentRangeTakesTheHeadersRange) {
    testsupport::TempDir dir;
    const Grid g{2, 2, {1.0f, 2.0f, 3.0f, 4.0f}};
    const std::string grid = render_test::write_working_grid(dir, "r.grd", g);
    const ColourTable colours = render_test::numbered_colours();
    Headers h(2, 2, 1.5, 3.5);
    Call c;
    // Equal ends count as an empty range, so the values 1.5 and 3.5 must come back from the
    // headers. Both are exact in single precision, which allows the plain equality checks.
    c.zmin = 5.0f;
    c.zmax = 5.0f;
    ASSERT_EQ(grd2bmp(grid, dir.file("r.bmp"), h, c, {}, colours), 0);
    EXPECT_EQ(c.zmin, 1.5f);
    EXPECT_EQ(c.zmax, 3.5f);
    // The same display range in the headers is accepted when the arguments give one.
    Headers same(2, 2, 2.0, 2.0);
    // This call brings its own range of 1 to 4, so the headers' equal ends are not needed, and the
    // range must come back unchanged.
    Call given;
    given.zmin = 1.0f;
    given.zmax = 4.0f;
    EXPECT_EQ(grd2bmp(grid, dir.file("s.bmp"), same, given, {}, colours), 0);
    EXPECT_EQ(given.zmin, 1.0f);
}

TEST(EarlierRenderers, RefusalsAndUnreadableGridsLeaveNoPicture) {
    testsupport::TempDir dir;
    const std::string grid = render_test::write_working_grid(dir, "f.grd", Grid{2, 2, {1, 2, 3, 4}});
    const ColourTable colours = render_test::numbered_colours();
    struct Case {
        const char* what;
        std::string grid;
        int32_t format;
        double low, high;
        int32_t ncol;
        int32_t nx;
        int32_t expected;
        bool width_reset;
    };
    // Refused arguments give -1 and leave the width request as it was. An unreadable grid, or one
    // whose size disagrees with the headers, is found later: by then the request has been cleared,
    // although no picture is made.
    const std::vector<Case> cases{
        {"blank name", "   ", 1, 0, 1, 256, 2, -1, false},
        {"NUL-led name", std::string(1, '\0') + "x", 1, 0, 1, 256, 2, -1, false},
        {"raster format 4", grid, 4, 0, 1, 256, 2, -1, false},
        {"raster format 6", grid, 6, 0, 1, 256, 2, -1, false},
        {"reversed range", grid, 1, 2, 1, 256, 2, -1, false},
        {"two colours", grid, 1, 0, 1, 2, 2, -1, false},
        {"257 colours", grid, 1, 0, 1, 257, 2, -1, false},
        {"missing grid", dir.file("none.grd"), 1, 0, 1, 256, 2, imaging::kRenderGridUnreadable, true},
        {"headers of another grid", grid, 1, 0, 1, 256, 3, imaging::kRenderGridUnreadable, true},
    };
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const std::string out = dir.file("x" + std::to_string(n++) + ".bmp");
        // The request starts at 5, not 0, so that a cleared header element can be told from an
        // untouched one.
        Headers h(k.nx, 2, k.low, k.high, 5);
        h.ihdr[0] = k.format;
        // The call keeps its default range of 0 to 100, so the reversed range in the headers is
        // refused even though the arguments supply a usable one.
        Call c;
        c.ncol = k.ncol;
        EXPECT_EQ(grd2bmp(k.grid, out, h, c, {}, colours), k.expected);
        EXPECT_EQ(h.ihdr[12], k.width_reset ? 0 : 5);
        EXPECT_FALSE(geosoft_test::file_exists(out));
    }
    // An enlargement past the largest picture width, though the height fits.
    const std::string row = render_test::write_working_grid(dir, "row.grd", Grid{2, 1, {1, 2}});
    const std::string wide = dir.file("wide.bmp");
    // With 2 columns the ratio is 1073741823.5, rounded up to 1073741824. Twice that is
    // 2147483648, one more than a 32-bit integer holds, while the single row stays within it.
    Headers h(2, 1, 0.0, 1.0, 2147483647);
    Call c;
    EXPECT_EQ(grd2bmp(row, wide, h, c, {}, colours), -1);
    EXPECT_FALSE(geosoft_test::file_exists(wide));
}

TEST(EarlierRenderers, MissingArgumentsAreRefusedWithoutAPicture) {
    testsupport::TempDir dir;
    const std::string grid = render_test::write_working_grid(dir, "n.grd", Grid{2, 2, {1, 2, 3, 4}});
    const ColourTable colours = render_test::numbered_colours();
    const std::string out = dir.file("n.bmp");
    // Every argument passed by reference in turn left out: IHDR, RHDR, MODE, ZMIN,
    // ZMAX, NCOL, COLOURS, BITS and the picture's name.
    for (int k = 0; k < 9; ++k) {
        SCOPED_TRACE("argument " + std::to_string(k));
        Headers h(2, 2, 0.0, 1.0);
        Call c;
        // Returns null for the argument whose number is `k` and the real pointer for the others,
        // so each pass leaves out exactly one.
        const auto p = [k](auto* pointer, int i) { return i == k ? nullptr : pointer; };
        int32_t ierr = 99;
        // GRD2BMP is called directly because the helper above has no way to pass these pointers as
        // null. The table of levels is null throughout: mode 1 does without it, so it cannot be
        // the cause of the refusal.
        GRD2BMP(grid.data(), static_cast<int32_t>(grid.size()), p(out.data(), 8), static_cast<int32_t>(out.size()),
                p(h.ihdr.data(), 0), p(h.rhdr.data(), 1), p(&c.mode, 2), p(&c.zmin, 3), p(&c.zmax, 4), nullptr,
                p(&c.ncol, 5), p(colours.data.data(), 6), p(&c.bits, 7), &ierr);
        EXPECT_EQ(ierr, -1);
        EXPECT_FALSE(geosoft_test::file_exists(out));
    }
}

TEST(EarlierRenderers, SinglePrecisionTwinWritesTheSamePicture) {
    testsupport::TempDir dir;
    std::mt19937 rng(5);
    const Grid g = random_grid(9, 4, rng);
    const std::string grid = render_test::write_working_grid(dir, "t.grd", g);
    const ColourTable colours = render_test::numbered_colours();
    Headers h(9, 4, -20.0, 130.0, 18);
    Call c;
    // A reversed range in the arguments counts as empty too: ZMIN 1 and ZMAX 0 are replaced by the
    // headers' -20 and 130.
    c.zmin = 1.0f;
    c.zmax = 0.0f;
    ASSERT_EQ(grd2bmp(grid, dir.file("d.bmp"), h, c, {}, colours), 0);
    // Fresh headers and a fresh call are needed: the first run cleared the width request and
    // filled in the range, so reusing them would ask for an unenlarged picture and skip the
    // empty-range path. The width of 18 over 9 columns enlarges by 2.
    Headers hs(9, 4, -20.0, 130.0, 18);
    Call cs;
    cs.zmin = 1.0f;
    cs.zmax = 0.0f;
    const std::string out = dir.file("s.bmp");
    ASSERT_EQ(grd2bmp(grid, out, hs, cs, {}, colours, true), 0);
    EXPECT_EQ(hs.ihdr[12], 0);
    EXPECT_EQ(cs.zmin, -20.0f);
    EXPECT_EQ(testsupport::TempDir::read(out), testsupport::TempDir::read(dir.file("d.bmp")));
}

TEST(EarlierRenderers, ImageMagickReadsTheEnlargedPicture) {
    // Without the program the test fails rather than being skipped, so a machine lacking it cannot
    // report a pass.
    if (!oracle::program_exists("/usr/bin/identify")) FAIL() << "ImageMagick not installed";
    testsupport::TempDir dir;
    std::mt19937 rng(9);
    const Grid g = random_grid(7, 5, rng);
    const std::string grid = render_test::write_working_grid(dir, "o.grd", g);
    const ColourTable colours = render_test::numbered_colours();
    for (const int32_t bits : {8, 24}) {
        SCOPED_TRACE(bits);
        const std::string out = dir.file("o" + std::to_string(bits) + ".bmp");
        Headers h(7, 5, 0.0, 1.0, 20);
        Call c;
        c.bits = bits;
        ASSERT_EQ(grd2bmp(grid, out, h, c, {}, colours), 0);
        // The top-left pixel: the north-western node.
        const Pixel e = reference_pixel(g.at(4, 0), c, {}, colours);
        int r = e.red, gg = e.green, b = e.blue;
        // For 8 bits the reference carries just an index, while ImageMagick reports the colour, so
        // it is looked up in the table. Index 0, a node without a value, becomes colour 1.
        if (bits == 8) {
            r = colours.red(e.index + 1);
            gg = colours.green(e.index + 1);
            b = colours.blue(e.index + 1);
        }
        // 20 / 7 rounds to 3, which makes the 7 by 5 grid a picture of 21 by 15.
        render_test::expect_magick_reads(out, "21 15", 0, 0, r, gg, b);
    }
}

// The arguments of one GRD2BMPCOLTAB call.
struct RampCall {
    int32_t mode = 1;
    int32_t ncol = 256;
    // The number of ramp entries in use. 0 means no ramp, and the nodes then take their colours
    // from the colour table.
    int32_t ntab = 0;
    // Three blocks of 4096 fractions from 0 to 1, red, then green, then blue. Entry i has its
    // parts at i - 1, 4096 + i - 1 and 2 * 4096 + i - 1, however few entries are in use.
    std::vector<float> table = std::vector<float>(3 * 4096, 0.0f);
};

// There is no range, width request or depth among these arguments: the range comes from the
// headers. They are taken as const, so one set can serve both the double and the single-precision
// call.
int32_t grd2bmpcoltab(const std::string& grid, const std::string& out, const Headers& h, RampCall& c,
                      const std::vector<int32_t>& eq, const ColourTable& t, bool single = false) {
    int32_t ierr = 99;
    // The twin takes the same arguments with single-precision headers.
    const auto call = [&](auto routine, const auto* rhdr) {
        routine(grid.data(), static_cast<int32_t>(grid.size()), out.data(), static_cast<int32_t>(out.size()),
                h.ihdr.data(), rhdr, &c.mode, eq.empty() ? nullptr : eq.data(), &c.ncol, t.data.data(), &c.ntab,
                c.table.data(), &ierr);
    };
    render_test::call_routine_or_twin(single, h.rhdr, GRD2BMPCOLTAB, GRD2BMPCOLTABS, call);
    return ierr;
}

// The table colour of value `v` without a ramp, by the node rules written out here.
Pixel reference_ramp_pixel(float v, float zmin, float zmax, const RampCall& c, const std::vector<int32_t>& eq,
                           const ColourTable& t) {
    if (std::isnan(v) || v <= -1e30f) return Pixel{-1, 255, 255, 255, 255};
    int k = render_test::reference_ramp_level(v, zmin, zmax, c.mode, eq);
    if (c.mode < 0) k = 4097 - k;
    // `colour` counts from 1 here, unlike `entry` in `reference_pixel`, and the divisor is 4096,
    // not 4095. With 10 colours, level 2049 gives 4 + 3 = 7 and level 4096 gives 7 (7.998 cut off)
    // + 3 = 10. With 256 the top would be 253 + 3 = 256, which the cap brings down to 255.
    const int colour =
        std::min(static_cast<int>(static_cast<float>(c.ncol - 2) * (1.0f / 4096.0f) * static_cast<float>(k - 1)) + 3,
                 255);
    // The table's colour is used as it stands: black and white are not shifted as they are in
    // `reference_pixel`.
    return Pixel{-1, t.red(colour), t.green(colour), t.blue(colour), 255};
}

TEST(EarlierRenderers, ColourTableRampPicksColoursThreeToNcol) {
    struct Case {
        int32_t k, ncol, colour;
    };
    // The second case shows the cap: of 256 colours the last one reached is 255, whereas 10
    // colours are used up to the tenth.
    for (const Case& c : std::vector<Case>{{1, 256, 3}, {4096, 256, 255}, {4096, 10, 10}, {1, 10, 3}, {2049, 10, 7}}) {
        SCOPED_TRACE("k " + std::to_string(c.k) + " ncol " + std::to_string(c.ncol));
        EXPECT_EQ(imaging::earlier_table_colour(c.k, c.ncol), c.colour);
    }
}

TEST(EarlierRenderers, ColourTablePicturesMatchTheNodeRules) {
    testsupport::TempDir dir;
    std::mt19937 rng(31);
    const ColourTable colours = render_test::numbered_colours();
    const std::vector<int32_t> eq = render_test::uneven_equalisation();
    int n = 0;
    for (const int32_t mode : {1, -1, 2, 3, -3})
        for (const int32_t ncol : {256, 40}) {
            SCOPED_TRACE("mode " + std::to_string(mode) + " ncol " + std::to_string(ncol));
            const Grid g = random_grid(11, 6, rng);
            const std::string grid = render_test::write_working_grid(dir, "c.grd", g, n % 2 ? 1 : -2);
            const std::string out = dir.file("c" + std::to_string(n++) + ".bmp");
            // No width is requested, so the picture has one pixel per node, 11 by 6. The range of
            // -5 to 110 lies inside the node values' -20 to 130, so values beyond both ends occur.
            const Headers h(11, 6, -5.0, 110.0);
            RampCall c;
            c.mode = mode;
            c.ncol = ncol;
            ASSERT_EQ(grd2bmpcoltab(grid, out, h, c, eq, colours), 0);
            const Picture p = render_test::read_bmp(out);
            ASSERT_EQ(p.width, 11);
            ASSERT_EQ(p.height, 6);
            ASSERT_EQ(p.bits, 24);
            render_test::expect_pixels(
                p, [&](int r, int col) { return reference_ramp_pixel(g.at(r, col), -5.0f, 110.0f, c, eq, colours); });
            // The single-precision twin writes the same file.
            const std::string twin = dir.file("c" + std::to_string(n++) + ".bmp");
            ASSERT_EQ(grd2bmpcoltab(grid, twin, h, c, eq, colours, true), 0);
            EXPECT_EQ(testsupport::TempDir::read(twin), testsupport::TempDir::read(out));
        }
}

TEST(EarlierRenderers, RampEndsAreTheTablesFirstAndLastEntries) {
    testsupport::TempDir dir;
    // -100 and 100 lie far outside the headers' 0 to 1, so the two nodes take the two ends of the
    // ramp whatever the rounding between them. The middle node has no value.
    const Grid g{3, 1, {-100.0f, kDummy, 100.0f}};
    const std::string grid = render_test::write_working_grid(dir, "e.grd", g);
    const ColourTable colours = render_test::numbered_colours();
    RampCall c;
    c.ntab = 2;
    c.table[0] = 1.0f;          // entry 1 red
    c.table[2 * 4096 + 1] = 1.0f;  // entry 2 blue
    // Mode -1 runs the ramp backwards, so red and blue change places. The node without a value
    // stays white in both directions.
    for (const int32_t mode : {1, -1}) {
        SCOPED_TRACE(mode);
        c.mode = mode;
        const std::string out = dir.file("e" + std::to_string(mode + 1) + ".bmp");
        ASSERT_EQ(grd2bmpcoltab(grid, out, Headers(3, 1, 0.0, 1.0), c, {}, colours), 0);
        const Picture p = render_test::read_bmp(out);
        const Pixel red{-1, 255, 0, 0, 255};
        const Pixel blue{-1, 0, 0, 255, 255};
        EXPECT_EQ(p.at(0, 0), mode > 0 ? red : blue);
        EXPECT_EQ(p.at(0, 1), (Pixel{-1, 255, 255, 255, 255}));
        EXPECT_EQ(p.at(0, 2), mode > 0 ? blue : red);
    }
}

TEST(EarlierRenderers, ColourTableRendererRefusals) {
    testsupport::TempDir dir;
    const std::string grid = render_test::write_working_grid(dir, "f.grd", Grid{2, 2, {1, 2, 3, 4}});
    const ColourTable colours = render_test::numbered_colours();
    struct Case {
        const char* what;
        int32_t format;
        double low, high;
        int32_t ntab, ncol, nx, expected;
    };
    // Equal ends are refused here, though GRD2BMP accepts them when its arguments give a range:
    // this routine has no other range to turn to.
    const std::vector<Case> cases{
        {"same display range", 1, 2, 2, 0, 256, 2, -1},
        {"reversed range", 1, 3, 2, 0, 256, 2, -1},
        {"raster format 5", 5, 0, 1, 0, 256, 2, -1},
        {"ramp beyond its 4096 entries", 1, 0, 1, 4097, 256, 2, -1},
        {"no colours", 1, 0, 1, 0, 0, 2, -1},
        {"257 colours", 1, 0, 1, 0, 257, 2, -1},
        {"headers of another grid", 1, 0, 1, 0, 256, 5, imaging::kRenderGridUnreadable},
        // A ramp of one entry colours every node itself: the colour table is not needed.
        {"one ramp entry and no colours", 1, 0, 1, 1, 0, 2, 0},
    };
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const std::string out = dir.file("x" + std::to_string(n++) + ".bmp");
        Headers h(k.nx, 2, k.low, k.high);
        h.ihdr[0] = k.format;
        RampCall c;
        c.ntab = k.ntab;
        c.ncol = k.ncol;
        c.table[0] = 0.25f;  // the one entry, as red, green and blue fractions
        c.table[4096] = 0.5f;
        c.table[2 * 4096] = 1.0f;
        EXPECT_EQ(grd2bmpcoltab(grid, out, h, c, {}, colours), k.expected);
        // The picture must exist exactly when the call succeeds, so one check serves the refusals
        // and the accepted case.
        EXPECT_EQ(geosoft_test::file_exists(out), k.expected == 0);
        if (k.expected != 0) continue;
        // Every node has a value: all take the one entry's colour.
        const Picture p = render_test::read_bmp(out);
        ASSERT_EQ(p.width, 2);
        ASSERT_EQ(p.height, 2);
        // White would mean the nodes had been taken for ones without a value. The loop below then
        // compares the other pixels with this one.
        EXPECT_NE(p.at(0, 0), (Pixel{-1, 255, 255, 255, 255}));
        for (int r = 0; r < 2; ++r)
            for (int col = 0; col < 2; ++col) EXPECT_EQ(p.at(r, col), p.at(0, 0));
    }
    // A ramp without its table, a colour table that is not there, an equalised
    // scale without its table of levels: refused, no picture. A picture that
    // cannot be made: the write failure.
    const Headers h(2, 2, 0.0, 1.0);
    // Takes raw pointers so that the tables can be left out one at a time, which `grd2bmpcoltab`
    // does not allow for the ramp and the colour table.
    const auto call = [&](const std::string& out, int32_t mode, int32_t ntab, const float* table,
                          const int32_t* palette, const int32_t* eqtab) {
        int32_t ierr = 99, ncol = 256;
        GRD2BMPCOLTAB(grid.data(), static_cast<int32_t>(grid.size()), out.data(), static_cast<int32_t>(out.size()),
                      h.ihdr.data(), h.rhdr.data(), &mode, eqtab, &ncol, palette, &ntab, table, &ierr);
        return ierr;
    };
    const std::vector<float> table(3 * 4096, 0.5f);
    const std::vector<int32_t> levels(4096, 1);
    const std::string out = dir.file("refused.bmp");
    EXPECT_EQ(call(out, 1, 2, nullptr, colours.data.data(), nullptr), -1);
    EXPECT_EQ(call(out, 1, 0, table.data(), nullptr, nullptr), -1);
    EXPECT_EQ(call(out, 2, 0, table.data(), colours.data.data(), nullptr), -1);
    EXPECT_EQ(call(out, -2, 0, table.data(), colours.data.data(), nullptr), -1);
    // One check covers the four refusals above, since they share a file name. It has to come
    // before the next call, which succeeds and writes a picture under that name.
    EXPECT_FALSE(geosoft_test::file_exists(out));
    EXPECT_EQ(call(out, 2, 0, table.data(), colours.data.data(), levels.data()), 0);
    // The arguments are valid and the grid is readable, so the absent folder is what fails, and
    // the result is the write error instead of -1.
    EXPECT_EQ(call(dir.file("no/such/folder.bmp"), 1, 0, table.data(), colours.data.data(), nullptr),
              imaging::kRenderWriteFailed);
}

TEST(EarlierRenderers, ColourTableRendererMissingArgumentsAreRefused) {
    testsupport::TempDir dir;
    const std::string grid = render_test::write_working_grid(dir, "n.grd", Grid{2, 2, {1, 2, 3, 4}});
    const ColourTable colours = render_test::numbered_colours();
    const std::string out = dir.file("n.bmp");
    // IHDR, RHDR, MODE, NCOL, NTAB and the picture's name left out in turn.
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE("argument " + std::to_string(k));
        Headers h(2, 2, 0.0, 1.0);
        RampCall c;
        // The numbering follows the list above, with 5 for the picture's name. The colour table
        // and the ramp are passed whole, and the table of levels stays null because mode 1 does
        // without it.
        const auto p = [k](auto* pointer, int i) { return i == k ? nullptr : pointer; };
        int32_t ierr = 99;
        GRD2BMPCOLTAB(grid.data(), static_cast<int32_t>(grid.size()), p(out.data(), 5),
                      static_cast<int32_t>(out.size()), p(h.ihdr.data(), 0), p(h.rhdr.data(), 1), p(&c.mode, 2),
                      nullptr, p(&c.ncol, 3), colours.data.data(), p(&c.ntab, 4), c.table.data(), &ierr);
        EXPECT_EQ(ierr, -1);
        EXPECT_FALSE(geosoft_test::file_exists(out));
    }
}

} // namespace
