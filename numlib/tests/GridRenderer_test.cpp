// GRID_TO_BMP and GRIDCOLTAB_TO_BMP: pictures compared pixel by pixel with a
// reference coloured node by node in the test, the level scale's edge cases,
// nodes without value, refusals, and the written files as ImageMagick, tiffinfo
// and GDAL read them.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RenderTesting.h"
#include "numlib/imaging/ColourRampRenderer.h"
#include "numlib/imaging/GridRenderer.h"
#include "numlib/imaging/GridRendering.h"
#include "quantrel.h"

namespace {

using render_test::ColourTable;
using render_test::Grid;
using render_test::Picture;
using render_test::Pixel;

using render_test::kDummy;

// The arguments of one GRID_TO_BMP call.
struct Call {
    // 1 draws nodes without a value on black, 0 on white.
    int32_t background = 0;
    // 2 reverses the colour order; a negative mode does so too, and both together still reverse
    // only once.
    int32_t rev = 1;
    // The sign asks for reversal and the magnitude picks the rule from value to level: 2 goes
    // through the equalisation table, 3 is logarithmic.
    int32_t mode = 1;
    // Equal limits ask for the grid's own range, which the routine writes back into these two
    // fields.
    float zmin = 0.0f;
    float zmax = 100.0f;
    // The number of table colours in use, 1 to 256 where a colour table is read.
    int32_t ncol = 200;
    // At 8 the pixels are colour numbers with 0 kept for nodes without a value; at 24 they are the
    // colours themselves.
    int32_t bits = 24;
    int32_t epsg = 0;
};

// The call is taken by non-const reference because the routine may replace the limits. Names
// travel as pointer and length, so blanks and NUL bytes reach the routine as they are.
int32_t grid_to_bmp(const std::string& grid, const std::string& bmp, Call& c, const std::vector<int32_t>& eq,
                    const ColourTable& colours) {
    // The status starts at 99, which no test expects, so a routine that returned without setting
    // it would be noticed.
    int32_t spare = 0, ierr = 99;
    GRID_TO_BMP(grid.data(), static_cast<int32_t>(grid.size()), bmp.data(), static_cast<int32_t>(bmp.size()),
                &c.background, &c.rev, &c.mode, &c.zmin, &c.zmax, eq.data(), &c.ncol, colours.data.data(), &c.bits,
                &c.epsg, &spare, &ierr);
    return ierr;
}

// The ramp variant has no depth argument, so the bits field of the call is ignored here. NTAB
// above 0 selects the ramp in place of the colour table.
int32_t gridcoltab_to_bmp(const std::string& grid, const std::string& bmp, Call& c, const std::vector<int32_t>& eq,
                          const ColourTable& colours, int32_t ntab, const std::vector<float>& table) {
    int32_t spare = 0, ierr = 99;
    GRIDCOLTAB_TO_BMP(grid.data(), static_cast<int32_t>(grid.size()), bmp.data(), static_cast<int32_t>(bmp.size()),
                      &c.background, &c.rev, &c.mode, &c.zmin, &c.zmax, eq.data(), &c.ncol, colours.data.data(), &ntab,
                      table.data(), &c.epsg, &spare, &ierr);
    return ierr;
}

// GRID_TO_BMP's rules node by node, written out from their description.
Pixel reference_pixel(float v, const Call& c, const std::vector<int32_t>& eq, const ColourTable& t, bool tiff) {
    Pixel p;
    const int g = c.background == 1 ? 0 : 255;
    // NaN fails every comparison, so it needs its own test; the threshold of -1e30 takes in the
    // dummy value -1e32.
    const bool dummy = std::isnan(v) || v <= -1e30f;
    if (dummy) {
        // Index 0 stands for no value whatever the background, which is why colour numbers start
        // at 1.
        if (c.bits == 8) return Pixel{0, 0, 0, 0, 255};
        // In a 24-bit TIFF such a node is transparent as well as grey, while in a BMP it is
        // opaque.
        return Pixel{-1, g, g, g, tiff ? 0 : 255};
    }
    int k = render_test::reference_level(v, c.zmin, c.zmax, c.mode, eq);
    // Mirrors the scale, 1 to 4096 and 4096 to 1. The single condition makes a negative mode
    // together with rev 2 reverse once instead of cancelling out.
    if (c.mode < 0 || c.rev == 2) k = 4097 - k;
    // Spreads 4096 levels over the colours and truncates. With 256 colours level 4095 gives
    // 254.94, hence colour 255, and only level 4096 reaches 256; with one colour the product is 0
    // and every level gives colour 1. The float arithmetic matters, since it decides on which side
    // of a step a level falls.
    const int col = std::min(std::max(static_cast<int>(static_cast<float>(k - 1) / 4095.0f * static_cast<float>(c.ncol - 1)), 0) + 1, c.ncol);
    if (c.bits == 8) return Pixel{col, 0, 0, 0, 255};
    p.red = t.red(col);
    p.green = t.green(col);
    p.blue = t.blue(col);
    // Pure black and pure white are moved by one step, so that a node with a value never looks
    // like the background grey of 0 or 255.
    if (p.red == 0 && p.green == 0 && p.blue == 0) p.red = p.green = p.blue = 1;
    if (p.red == 255 && p.green == 255 && p.blue == 255) p.red = p.green = p.blue = 254;
    return p;
}

// About one node in twenty without a value.
Grid random_grid(int32_t nx, int32_t ny, float low, float high, std::mt19937& rng) {
    return render_test::random_grid(nx, ny, low, high, 20, rng);
}

Picture read_picture(const std::string& path, int w, int h, int bits) {
    // The TIFF reader is told the size and depth to expect, while the BMP reader takes them from
    // the file.
    if (path.ends_with(".tif")) return render_test::read_tiff(path, w, h, bits);
    return render_test::read_bmp(path);
}

// A wrong size ends this helper before pixels are compared. Rows count from the south, in the
// order of the grid's own values.
void expect_picture(const Picture& p, const Grid& g, const std::function<Pixel(float)>& reference) {
    ASSERT_EQ(p.width, g.nx);
    ASSERT_EQ(p.height, g.ny);
    render_test::expect_pixels(p, [&](int r, int col) { return reference(g.at(r, col)); });
}

TEST(GridToBmp, PixelsMatchTheNodeByNodeRulesForEveryModeDepthAndFileKind) {
    testsupport::TempDir dir;
    std::mt19937 rng(1234);
    const ColourTable colours = render_test::numbered_colours();
    const std::vector<int32_t> eq = render_test::uneven_equalisation();
    int case_number = 0;
    for (const char* ext : {".bmp", ".tif"})
        for (const int32_t bits : {8, 24})
            for (const int32_t mode : {0, 1, -1, 2, -2, 3, -3})
                for (const int32_t rev : {1, 2}) {
                    SCOPED_TRACE(std::string(ext) + " bits " + std::to_string(bits) + " mode " + std::to_string(mode) +
                                 " rev " + std::to_string(rev));
                    // Values run from -20 to 130 against limits of 0 and 100, so both ends of the
                    // scale are passed as well as its middle.
                    const Grid g = random_grid(37, 11, -20.0f, 130.0f, rng);
                    // Alternates between two storage senses; the picture must not depend on the
                    // order in which the file holds its rows.
                    const std::string grid = render_test::write_working_grid(dir, "g.grd", g, case_number % 2 ? 1 : -2);
                    // The counter moves on here, so every picture gets its own name and the
                    // background choice below sees the next number.
                    const std::string out = dir.file("p" + std::to_string(case_number++) + ext);
                    Call c;
                    c.bits = bits;
                    c.mode = mode;
                    c.rev = rev;
                    c.background = case_number % 3 == 0 ? 1 : 0;
                    c.ncol = bits == 8 ? 200 : 256;
                    ASSERT_EQ(grid_to_bmp(grid, out, c, eq, colours), 0);
                    const bool tiff = std::string(ext) == ".tif";
                    expect_picture(read_picture(out, g.nx, g.ny, bits), g,
                                   [&](float v) { return reference_pixel(v, c, eq, colours, tiff); });
                }
}

TEST(GridToBmp, LevelScaleEdgesPickTheFirstAndLastColours) {
    // ZMIN 0, ZMAX 4095: 0.5 is level 1, 4094.99 level 4095, 4095 level 4096.
    struct Case {
        float v;
        int colour;
    };
    const std::vector<Case> cases = {{-5.0f, 1}, {0.5f, 1}, {4094.99f, 255}, {4095.0f, 256}, {9999.0f, 256}};
    testsupport::TempDir dir;
    Grid g{static_cast<int32_t>(cases.size()), 1, {}};
    // All values sit in one row, so pixel i of the picture belongs to case i.
    for (const Case& c : cases) g.south_first.push_back(c.v);
    const std::string grid = render_test::write_working_grid(dir, "edge.grd", g);
    ColourTable colours = render_test::numbered_colours();
    Call c;
    c.zmin = 0.0f;
    c.zmax = 4095.0f;
    c.ncol = 256;
    ASSERT_EQ(grid_to_bmp(grid, dir.file("edge.bmp"), c, {}, colours), 0);
    const Picture p = render_test::read_bmp(dir.file("edge.bmp"));
    for (size_t i = 0; i < cases.size(); ++i) {
        int red = p.at(0, static_cast<int>(i)).red;
        if (cases[i].colour == 1) red = 0;  // colour 1 is (0, 255, 7): red 0 stays 0
        // In the numbered table colour k has red k - 1, so red plus 1 gives the colour number
        // back.
        EXPECT_EQ(red + 1, cases[i].colour) << "value " << cases[i].v;
    }
}

TEST(GridToBmp, OneColourAndBlackAndWhiteTableColours) {
    testsupport::TempDir dir;
    // The dummy lies between two valued nodes, so one picture shows both kinds of pixel.
    const Grid g{3, 1, {1.0f, kDummy, 3.0f}};
    const std::string grid = render_test::write_working_grid(dir, "bw.grd", g);
    struct Case {
        int32_t background;
        int32_t bits;
        int r, gr, b;       // table colour 1
        Pixel value, dummy;  // pixels written
    };
    // At 24 bits black becomes 1, 1, 1 and white 254, 254, 254, while the dummy keeps the plain
    // background. At 8 bits the pixel is an index, so a white table colour needs no shift: value
    // 1, dummy 0.
    const std::vector<Case> cases = {
        {1, 24, 0, 0, 0, Pixel{-1, 1, 1, 1, 255}, Pixel{-1, 0, 0, 0, 255}},
        {0, 24, 255, 255, 255, Pixel{-1, 254, 254, 254, 255}, Pixel{-1, 255, 255, 255, 255}},
        {0, 8, 255, 255, 255, Pixel{1, 0, 0, 0, 255}, Pixel{0, 0, 0, 0, 255}},
    };
    for (const Case& k : cases) {
        ColourTable t;
        t.set(1, k.r, k.gr, k.b);
        Call c;
        c.ncol = 1;
        c.background = k.background;
        c.bits = k.bits;
        const std::string out = dir.file("bw.bmp");
        ASSERT_EQ(grid_to_bmp(grid, out, c, {}, t), 0);
        const Picture p = render_test::read_bmp(out);
        EXPECT_EQ(p.at(0, 0), k.value);
        EXPECT_EQ(p.at(0, 2), k.value);
        EXPECT_EQ(p.at(0, 1), k.dummy);
    }
}

TEST(GridToBmp, ReversalsByModeAndRevCountOnce) {
    testsupport::TempDir dir;
    std::mt19937 rng(7);
    const Grid g = random_grid(20, 5, 0.0f, 100.0f, rng);
    const std::string grid = render_test::write_working_grid(dir, "rev.grd", g);
    const ColourTable colours = render_test::numbered_colours();
    // Returns the whole file as bytes, so the comparisons below cover the header along with the
    // pixels.
    auto render = [&](int32_t mode, int32_t rev, const std::string& name) {
        Call c;
        c.mode = mode;
        c.rev = rev;
        EXPECT_EQ(grid_to_bmp(grid, dir.file(name), c, {}, colours), 0);
        return testsupport::TempDir::read(dir.file(name));
    };
    const std::string reversed_by_mode = render(-1, 1, "a.bmp");
    EXPECT_EQ(reversed_by_mode, render(1, 2, "b.bmp"));
    // Asking for reversal twice gives the same file as asking once.
    EXPECT_EQ(reversed_by_mode, render(-1, 2, "c.bmp"));
    // Without this check the equalities above would also hold if reversal did nothing at all.
    EXPECT_NE(reversed_by_mode, render(1, 1, "d.bmp"));
}

TEST(GridToBmp, EmptyRangeTakesTheGridsOwnRange) {
    testsupport::TempDir dir;
    const Grid g{4, 2, {3.0f, kDummy, 9.5f, 4.0f, -2.25f, 7.0f, std::nanf(""), 1.0f}};
    const std::string grid = render_test::write_working_grid(dir, "range.grd", g);
    Call c;
    c.zmin = 5.0f;
    c.zmax = 5.0f;
    ASSERT_EQ(grid_to_bmp(grid, dir.file("range.bmp"), c, {}, render_test::numbered_colours()), 0);
    // The range comes from the valued nodes alone: neither the dummy, which would be the smallest
    // number, nor the NaN may enter it.
    EXPECT_EQ(c.zmin, -2.25f);
    EXPECT_EQ(c.zmax, 9.5f);
    // A NaN node is drawn as a node without value, never as a colour.
    const Picture p = render_test::read_bmp(dir.file("range.bmp"));
    // Row 1, column 2 is element 1 * 4 + 2 = 6 of the list, the NaN.
    EXPECT_EQ(p.at(1, 2), (Pixel{-1, 255, 255, 255, 255}));
}

TEST(GridToBmp, RefusalsLeaveNoOutput) {
    testsupport::TempDir dir;
    const std::string grid = render_test::write_working_grid(dir, "r.grd", Grid{2, 2, {1, 2, 3, 4}});
    const std::string all_dummy =
        render_test::write_working_grid(dir, "d.grd", Grid{2, 2, {kDummy, kDummy, kDummy, kDummy}});
    // Every node is 5, so the grid's own range is empty too and cannot replace the missing limits.
    const std::string flat = render_test::write_working_grid(dir, "f.grd", Grid{2, 2, {5, 5, 5, 5}});
    const ColourTable colours = render_test::numbered_colours();
    struct Case {
        const char* what;
        std::string grid;
        std::string out;
        float zmin, zmax;
        int32_t ncol;
        int32_t expected;
    };
    // The NUL-led name is built with an explicit length, since a plain literal would end at its
    // first byte. Equal limits in the last two rows send the routine to the grid for a range that
    // it cannot supply.
    const std::vector<Case> cases = {
        {"blank grid name", "   ", dir.file("o1.bmp"), 0, 1, 10, -1},
        {"NUL-led grid name", std::string("\0abc", 4), dir.file("o2.bmp"), 0, 1, 10, -1},
        {"missing grid", dir.file("none.grd"), dir.file("o3.bmp"), 0, 1, 10, -1},
        {"output name of four characters", grid, "a.bm", 0, 1, 10, -1},
        {"no colours", grid, dir.file("o4.bmp"), 0, 1, 0, -1},
        {"more colours than the table", grid, dir.file("o5.bmp"), 0, 1, 257, -1},
        {"every node a dummy", all_dummy, dir.file("o6.bmp"), 1, 1, 10, -1},
        {"flat grid without a range", flat, dir.file("o7.bmp"), 1, 1, 10, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Call c;
        c.zmin = k.zmin;
        c.zmax = k.zmax;
        c.ncol = k.ncol;
        EXPECT_EQ(grid_to_bmp(k.grid, k.out, c, {}, colours), k.expected);
        EXPECT_FALSE(geosoft_test::file_exists(k.out));
    }
    Call c;
    c.zmin = 1.0f;
    c.zmax = 1.0f;
    EXPECT_EQ(grid_to_bmp(all_dummy, dir.file("o8.bmp"), c, {}, colours), -1);
    // The call fails, yet the limits are still written back, both as the dummy value.
    EXPECT_EQ(c.zmin, kDummy);
    EXPECT_EQ(c.zmax, kDummy);
}

TEST(GridToBmp, ShortGridFilesFailAndKeepThePreviousPicture) {
    testsupport::TempDir dir;
    const std::string whole = render_test::write_working_grid(dir, "s.grd", Grid{4, 3, std::vector<float>(12, 1.0f)});
    const std::string bytes = testsupport::TempDir::read(whole);
    // Four bytes fewer means that the last float node is missing while the header still promises
    // it.
    const std::string grid = dir.write("short.grd", bytes.substr(0, bytes.size() - 4));
    const std::string out = dir.write("old.bmp", "previous picture");
    Call c;
    // The header reader finds the file short; the renderer's own check reads
    // the header's element size and row count against the file.
    EXPECT_LT(grid_to_bmp(grid, out, c, {}, render_test::numbered_colours()), 0);
    // A failed call must leave an existing file at the output name as it was.
    EXPECT_EQ(testsupport::TempDir::read(out), "previous picture");
    imaging::RenderGrid source;
    // The uncut file opens, which shows that the refusal above came from the missing bytes.
    EXPECT_EQ(source.open(whole), imaging::kRenderOk);
    // No temporary file may be left behind by the failed call.
    EXPECT_EQ(geosoft_test::temporary_files_in(dir.path()), 0);
}

TEST(GridToBmp, TablesMatchTheNodeRulesOnRandomValues) {
    // The per-call colour tables must give what the rules give node by node.
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> value(-50.0f, 150.0f);
    const std::vector<int32_t> eq = render_test::uneven_equalisation();
    for (const int32_t mode : {1, 2, 3, -3}) {
        Call c;
        c.mode = mode;
        c.zmin = -7.5f;
        c.zmax = 123.25f;
        const float step = (c.zmax - c.zmin) / 4095.0f;
        for (int i = 0; i < 20000; ++i) {
            const float v = value(rng);
            // The production path goes in three steps, from value to scale place, from place to
            // level, from level to colour, and each is exposed as its own function. The reference
            // goes straight from the value.
            const int place = imaging::scale_place(v, c.zmin, c.zmax, step);
            const int colour = imaging::grid_picture_colour(imaging::grid_picture_level(place, 1, mode, eq.data()), 256);
            c.ncol = 256;
            c.bits = 8;
            // At 8 bits the reference returns the colour number without looking at the colours, so
            // an empty table is enough.
            ASSERT_EQ(colour, reference_pixel(v, c, eq, ColourTable{}, false).index) << v;
        }
    }
}

TEST(GridColtabToBmp, RampAndTableColoursAtTheScaleEnds) {
    // The ramp holds three blocks of 4096 floats, first the reds, then the greens, then the blues.
    // Entry 2's blue is therefore at 2 * 4096 + 1.
    std::vector<float> ramp(3 * 4096, 0.0f);
    ramp[0] = 1.0f;              // entry 1 red
    ramp[2 * 4096 + 1] = 1.0f;   // entry 2 blue
    imaging::RampPictureRequest r;
    // With two entries, level 1 must give the first and level 4096 the second.
    r.ntab = 2;
    r.table = ramp.data();
    uint8_t rgb[3];
    imaging::ramp_picture_colour(1, r, rgb);
    EXPECT_EQ((std::vector<int>{rgb[0], rgb[1], rgb[2]}), (std::vector<int>{255, 0, 0}));
    imaging::ramp_picture_colour(4096, r, rgb);
    EXPECT_EQ((std::vector<int>{rgb[0], rgb[1], rgb[2]}), (std::vector<int>{0, 0, 255}));

    const ColourTable colours = render_test::numbered_colours();
    imaging::RampPictureRequest t;
    t.ncol = 256;
    t.colours = colours.data.data();
    // This routine scales by 255 / 4096: level 17 gives 16 * 255 / 4096 = 0.996, still colour 1,
    // and level 18 gives 1.058, hence colour 2. The top level gives 254.94 and so colour 255,
    // where GRID_TO_BMP would reach 256.
    for (const auto& [level, colour] : std::vector<std::pair<int, int>>{{1, 1}, {17, 1}, {18, 2}, {4096, 255}}) {
        imaging::ramp_picture_colour(level, t, rgb);
        EXPECT_EQ(rgb[0] + 1, colour) << "level " << level;
    }
}

// The level of each scale place at both ends of the scale in every mode: at
// or below the low limit level 1, above the high limit 4096 whatever the mode,
// the top place itself the mode's own level (an equalisation table may end
// below 4096; the logarithmic rule reaches 4096 already at 4094).
TEST(GridColtabToBmp, LevelsAtBothEndsOfTheScale) {
    std::vector<int32_t> eq(4096);
    for (int k = 1; k <= 4096; ++k) eq[k - 1] = 5 + (k - 1) * 3990 / 4095;  // 5 .. 3995
    struct Case {
        int32_t place, rev, mode, level;
    };
    // Reversal comes last and also applies beyond the limits: place 0 is level 1 and turns into
    // 4096, and place 4097 in mode -1 turns into 1. The equalised top place gives 4097 - 3995 =
    // 102 with rev 2.
    const Case cases[] = {
        {0, 1, 1, 1},       {-3, 1, 2, 1},      {1, 1, 2, 5},        {4096, 1, 2, 3995},  {4097, 1, 2, 4096},
        {4097, 1, 1, 4096}, {4094, 1, 3, 4096}, {4096, 1, 3, 4096},  {4096, 1, -3, 1},    {1, 1, 3, 1},
        {0, 2, 1, 4096},    {4097, 1, -1, 1},   {4096, 2, 2, 102},
    };
    for (const Case& c : cases)
        EXPECT_EQ(imaging::ramp_picture_level(c.place, c.rev, c.mode, eq.data()), c.level)
            << "place " << c.place << ", rev " << c.rev << ", mode " << c.mode;
}

TEST(GridColtabToBmp, PixelsMatchTheNodeRulesAndNoValueNodesAreOpaque) {
    testsupport::TempDir dir;
    std::mt19937 rng(5);
    Grid g = random_grid(23, 9, -10.0f, 60.0f, rng);
    // One step is 55 / 4095, about 0.0134, and this value lies 0.005 above the limit of -5. It
    // thus uses the first equalisation entry, which random values would seldom hit.
    g.south_first[1] = -4.995f; // within the first step above the low limit
    const std::string grid = render_test::write_working_grid(dir, "c.grd", g);
    std::vector<float> ramp(3 * 4096, 0.0f);
    // Five entries in which red rises, green falls and blue alternates, so that exchanged channels
    // or neighbouring entries give different colours.
    for (int i = 0; i < 5; ++i) {
        ramp[i] = static_cast<float>(i) / 4.0f;
        ramp[4096 + i] = 1.0f - static_cast<float>(i) / 4.0f;
        ramp[2 * 4096 + i] = (i % 2) ? 1.0f : 0.25f;
    }
    // An equalisation table that does not start at level 1, as GRDCUMHST
    // gives when the lowest bin holds values.
    std::vector<int32_t> eq = render_test::uneven_equalisation();
    // Raises every level by 40 and caps it at 4096, the top of the scale.
    for (int32_t& level : eq) level = std::min(4096, level + 40);
    const ColourTable colours = render_test::numbered_colours();
    for (const char* ext : {".bmp", ".tif"})
        for (const int32_t ntab : {0, 5})
            for (const auto& [mode, rev] : std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {1, 1}, {-2, 1}, {2, 1}, {3, 2}}) {
                SCOPED_TRACE(std::string(ext) + " ntab " + std::to_string(ntab) + " mode " + std::to_string(mode) +
                             " rev " + std::to_string(rev));
                Call c;
                c.mode = mode;
                c.rev = rev;
                c.zmin = -5.0f;
                c.zmax = 50.0f;
                c.ncol = 256;
                const std::string out = dir.file(std::string("c") + ext);
                ASSERT_EQ(gridcoltab_to_bmp(grid, out, c, eq, colours, ntab, ramp), 0);
                expect_picture(read_picture(out, g.nx, g.ny, 24), g, [&](float v) {
                    // Here a node without a value is opaque in TIFF as well, unlike the 24-bit
                    // TIFF of GRID_TO_BMP.
                    if (v <= -1e30f) return Pixel{-1, 255, 255, 255, 255};
                    int k = render_test::reference_ramp_level(v, c.zmin, c.zmax, c.mode, eq);
                    if (c.mode < 0 || c.rev == 2) k = 4097 - k;
                    Pixel p;
                    if (ntab > 0) {
                        // CLCRGB takes everything by address, so the level is first turned into a
                        // position from 0 to 1 and the limits 0 and 1 are passed as variables.
                        float rr = 0, gg = 0, bb = 0, v01 = static_cast<float>(k - 1) / 4095.0f, zero = 0, one = 1;
                        int32_t code = 2;
                        CLCRGB(&v01, &zero, &one, &code, &ntab, ramp.data(), &rr, &gg, &bb);
                        // The bytes are truncated, not rounded: a blue of 0.25 gives 63.75 and is
                        // written as 63.
                        p = Pixel{-1, static_cast<int>(255.0f * rr), static_cast<int>(255.0f * gg), static_cast<int>(255.0f * bb), 255};
                    } else {
                        // The divisor is 4096 here and 4095 in GRID_TO_BMP, so the two routines
                        // can give neighbouring colours for the same level and their references
                        // must stay separate.
                        const int col = std::min(std::max(static_cast<int>(static_cast<float>(k - 1) * (1.0f / 4096.0f) * 255.0f), 0) + 1, 256);
                        // Table colours pass unchanged, without the one-step shift of black and
                        // white that GRID_TO_BMP makes.
                        p = Pixel{-1, colours.red(col), colours.green(col), colours.blue(col), 255};
                    }
                    return p;
                });
            }
}

// The smallest tables: one table colour (NCOL 1) colours every node with a
// value, and so does a ramp of one entry (NTAB 1, NCOL not read); a colour
// equal to the background's grey is written as it is, on either background.
TEST(GridColtabToBmp, OneColourTablesAndOneEntryRampsColourEveryNode) {
    testsupport::TempDir dir;
    // With limits 0 and 40 the values -5, 49 and 50 lie outside the scale, and they must take the
    // single colour as well.
    const Grid g{4, 2, {-5.0f, kDummy, 20.0f, 50.0f, 33.0f, 1.0f, kDummy, 49.0f}};
    const std::string grid = render_test::write_working_grid(dir, "one.grd", g);
    const std::vector<int32_t> eq = render_test::uneven_equalisation();
    struct Case {
        const char* what;
        int32_t background, ncol, ntab;
        std::array<int, 3> colour;  // table colour 1, or the ramp's entry in bytes
        std::array<int, 3> ground;  // the nodes without a value
    };
    const Case cases[] = {
        {"one black table colour on white", 0, 1, 0, {0, 0, 0}, {255, 255, 255}},
        {"one white table colour on black", 1, 1, 0, {255, 255, 255}, {0, 0, 0}},
        {"a ramp of one black entry on black, NCOL 0", 1, 0, 1, {0, 0, 0}, {0, 0, 0}},
        {"a ramp of one entry, NCOL 0", 0, 0, 1, {51, 102, 255}, {255, 255, 255}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ColourTable colours;
        // The other 255 colours are set to 1, 2, 3, so reading any entry but the first would show
        // in the picture.
        for (int i = 1; i <= 256; ++i) colours.set(i, 1, 2, 3);
        if (k.ntab == 0) colours.set(1, k.colour[0], k.colour[1], k.colour[2]);
        std::vector<float> ramp(3 * 4096, 0.5f);
        // The first entry of each channel's block gets the wanted byte divided by 255, for
        // instance 51 / 255 = 0.2. The rest of the ramp stays at 0.5, so a read past the single
        // entry would show.
        for (int c = 0; c < 3; ++c) ramp[c * 4096] = static_cast<float>(k.colour[c]) / 255.0f;
        Call c;
        c.background = k.background;
        c.ncol = k.ncol;
        c.zmin = 0.0f;
        c.zmax = 40.0f;
        const std::string out = dir.file("one.bmp");
        ASSERT_EQ(gridcoltab_to_bmp(grid, out, c, eq, colours, k.ntab, ramp), 0);
        const Picture p = render_test::read_bmp(out);
        render_test::expect_pixels(p, [&](int r, int col) {
            const float v = g.at(r, col);
            if (v <= -1e30f) return Pixel{-1, k.ground[0], k.ground[1], k.ground[2], 255};
            return Pixel{-1, k.colour[0], k.colour[1], k.colour[2], 255};
        });
    }
}

// A colour table the routine cannot index, or an equalised mode without its
// table, is refused before any file is made; NCOL is not read when a ramp is given.
TEST(GridColtabToBmp, RefusalsLeaveNoOutput) {
    testsupport::TempDir dir;
    const std::string grid = render_test::write_working_grid(dir, "r.grd", Grid{2, 2, {1, 2, 3, 4}});
    const ColourTable colours = render_test::numbered_colours();
    const std::vector<float> ramp(3 * 4096, 0.5f);
    const std::vector<int32_t> eq = render_test::uneven_equalisation();
    struct Case {
        const char* what;
        int32_t ncol, ntab, mode;
        bool with_colours, with_eq, with_ramp;
        int32_t expected;
    };
    // NCOL counts only while NTAB is 0. The row with NCOL 0 and no colour table succeeds because
    // its ramp is given, and the last row succeeds without a ramp because NTAB is 0.
    const std::vector<Case> cases = {
        {"no colours", 0, 0, 1, true, true, true, -1},
        {"more colours than the table", 257, 0, 1, true, true, true, -1},
        {"no colour table", 10, 0, 1, false, true, true, -1},
        {"equalised without its table", 10, 0, -2, true, false, true, -1},
        {"a ramp: NCOL not read", 0, 5, 1, false, true, true, 0},
        {"a ramp without its table", 10, 5, 1, true, true, false, -1},
        {"a ramp of one entry without its table", 10, 1, 1, true, true, false, -1},
        {"the colour table alone: no ramp needed", 10, 0, 1, true, true, false, 0},
    };
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A new name for each case, so that a picture from an earlier one cannot answer the check
        // for a file.
        const std::string out = dir.file("o" + std::to_string(++n) + ".bmp");
        Call c;
        c.ncol = k.ncol;
        c.mode = k.mode;
        int32_t spare = 0, ierr = 99, ntab = k.ntab;
        // Calls the routine directly because the helper takes vectors by reference and cannot hand
        // over a null pointer in their place.
        GRIDCOLTAB_TO_BMP(grid.data(), static_cast<int32_t>(grid.size()), out.data(), static_cast<int32_t>(out.size()),
                          &c.background, &c.rev, &c.mode, &c.zmin, &c.zmax, k.with_eq ? eq.data() : nullptr, &c.ncol,
                          k.with_colours ? colours.data.data() : nullptr, &ntab, k.with_ramp ? ramp.data() : nullptr,
                          &c.epsg, &spare, &ierr);
        EXPECT_EQ(ierr, k.expected);
        // The file must exist exactly when the call succeeds.
        EXPECT_EQ(geosoft_test::file_exists(out), k.expected == 0);
    }
}

// What an outside reader makes of the pictures: ImageMagick's size and pixels,
// tiffinfo's directory and GDAL's georeferencing.
TEST(GridToBmp, OutsideReadersAgreeWithTheWrittenPictures) {
    // ImageMagick is required and its absence fails the test, while the tiffinfo and gdalinfo
    // checks further down run only where those programs exist.
    if (!oracle::program_exists("/usr/bin/identify")) FAIL() << "ImageMagick not installed";
    testsupport::TempDir dir;
    std::mt19937 rng(3);
    const Grid g = random_grid(13, 7, 0.0f, 10.0f, rng);
    // The node spacing of 25 with an origin of 500 puts the outer edge of the first column at 500
    // - 12.5 = 487.5, the value looked for in GDAL's report.
    const std::string grid = render_test::write_working_grid(dir, "o.grd", g, -2, 500.0, 800.0, 25.0, 50.0);
    const ColourTable colours = render_test::numbered_colours();
    for (const int32_t bits : {8, 24})
        for (const char* ext : {".bmp", ".tif"}) {
            SCOPED_TRACE(std::string(ext) + " bits " + std::to_string(bits));
            const std::string out = dir.file(std::string("o") + std::to_string(bits) + ext);
            Call c;
            c.bits = bits;
            c.ncol = 100;
            c.zmax = 10.0f;
            // Only the TIFF pictures ask for a coordinate system; the BMP ones pass 0.
            c.epsg = std::string(ext) == ".tif" ? 32633 : 0;
            ASSERT_EQ(grid_to_bmp(grid, out, c, {}, colours), 0);
            // The top-left pixel as ImageMagick reads it.
            const Pixel expected = reference_pixel(g.at(g.ny - 1, 0), c, {}, colours, std::string(ext) == ".tif");
            // The expected pixel comes from the grid's last row, because grid rows count from the
            // south and the picture's top row is the northern one.
            int r = expected.red, gg = expected.green, b = expected.blue;
            if (bits == 8) {
                // ImageMagick resolves 8-bit indices through the palette, so the expected index is
                // turned into a colour first: 0 into the white background, any other into its
                // table colour without the black and white shift.
                const int i = expected.index;
                r = i == 0 ? 255 : colours.red(i);
                gg = i == 0 ? 255 : colours.green(i);
                b = i == 0 ? 255 : colours.blue(i);
            }
            render_test::expect_magick_reads(out, "13 7", 0, 0, r, gg, b);
        }
    if (oracle::program_exists("/usr/bin/tiffinfo")) {
        // Joins the error stream to the output, so that messages from tiffinfo show up in the text
        // printed when the check fails.
        const auto info = oracle::run("tiffinfo '" + dir.file("o24.tif") + "' 2>&1");
        ASSERT_TRUE(info);
        EXPECT_NE(info->find("Image Width: 13 Image Length: 7"), std::string::npos) << *info;
    }
    if (oracle::program_exists("/usr/bin/gdalinfo")) {
        const auto info = oracle::run("gdalinfo -json '" + dir.file("o8.tif") + "' 2>/dev/null");
        ASSERT_TRUE(info);
        // The top-left corner lies half a cell west and north of the north-western node.
        EXPECT_NE(info->find("487.5"), std::string::npos) << *info;
        EXPECT_NE(info->find("32633"), std::string::npos);
    }
}

} // namespace
