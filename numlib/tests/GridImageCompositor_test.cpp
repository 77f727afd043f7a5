// IMAGE_TO_BMP: every composition mode in 8-bit and 24-bit BMP and TIFF
// output compared pixel by pixel with a reference composed in the test, the
// name lists, the edge cases of the rules, the refusals and failures (which
// leave no picture), and the written files as ImageMagick, tiffinfo, listgeo
// and GDAL read them.
#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CompositorTesting.h"
#include "RenderTesting.h"
#include "numlib/imaging/GridImageCompositor.h"
#include "numlib/imaging/GridRendering.h"
#include "quantrel.h"

namespace {

using compositor_test::Args;
using compositor_test::Flavour;
using render_test::ColourTable;
using render_test::Picture;
using render_test::Pixel;

// Arguments of IMAGE_TO_BMP that every call needs, in their order; a case
// can pass one of them as a null pointer.
enum class Needed { none = -1, files, bmp, nx, ny, colstep, rowstep, kind, coloff, rowoff, background, rev, ncol, ntab,
                    mode, showall, blend, fmin, fmax, stretch, zmin, zmax, zstep, zadd, lx, ly, lz, dmin, dmax, bits,
                    epsg, count };

// IMAGE_TO_BMP with the equalisation tables `eqtab` (null: none), the
// argument `missing` passed as a null pointer, and no colour table when
// `colour_table` is false.
int32_t image_to_bmp(Args& a, const std::string& files, const std::string& suns, const std::string& out,
                     const ColourTable& colours, const int32_t* eqtab, Needed missing = Needed::none,
                     bool colour_table = true) {
    const auto p = [missing](Needed which, auto* given) { return which == missing ? nullptr : given; };
    int32_t spare = 0, ierr = 99;
    IMAGE_TO_BMP(p(Needed::files, files.data()), static_cast<int32_t>(files.size()), suns.data(),
                 static_cast<int32_t>(suns.size()), p(Needed::bmp, out.data()), static_cast<int32_t>(out.size()),
                 p(Needed::nx, &a.nx), p(Needed::ny, &a.ny), p(Needed::colstep, &a.colstep),
                 p(Needed::rowstep, &a.rowstep), p(Needed::kind, a.kind.data()), p(Needed::coloff, a.coloff.data()),
                 p(Needed::rowoff, a.rowoff.data()), &spare, p(Needed::background, &a.background),
                 p(Needed::rev, a.rev.data()), p(Needed::ncol, &a.ncol), colour_table ? colours.data.data() : nullptr,
                 p(Needed::ntab, &a.ntab), a.table.data(), p(Needed::mode, &a.mode), p(Needed::showall, &a.showall),
                 p(Needed::blend, &a.blend), p(Needed::fmin, &a.fmin), p(Needed::fmax, &a.fmax),
                 p(Needed::stretch, a.stretch.data()), p(Needed::zmin, a.zmin.data()), p(Needed::zmax, a.zmax.data()),
                 eqtab, p(Needed::zstep, a.zstep.data()), p(Needed::zadd, a.zadd.data()), p(Needed::lx, &a.lx),
                 p(Needed::ly, &a.ly), p(Needed::lz, &a.lz), p(Needed::dmin, &a.dmin), p(Needed::dmax, &a.dmax),
                 a.slopes.data(), p(Needed::bits, &a.bits), p(Needed::epsg, &a.epsg), &spare, &ierr);
    return ierr;
}

int32_t image_to_bmp(Args& a, const std::string& files, const std::string& suns, const std::string& out,
                     const ColourTable& colours) {
    return image_to_bmp(a, files, suns, out, colours, a.eqtab.data());
}

// Four grids of different sizes and their gradient files.
struct Scene : compositor_test::Scene {
    Scene() : compositor_test::Scene(2024, {{{9, 7}, {14, 9}, {8, 13}, {10, 8}}}, 7) {}
};

Flavour image_flavour(const Args& a, bool tiff) {
    Flavour f;
    f.tiff = tiff;
    f.palette_output = a.mode == 1 || a.mode == 3 || a.mode == 4 || a.bits == 8;
    f.step_indexes = a.bits == 8;
    return f;
}

Picture read_picture(const std::string& path, const Args& a, const Flavour& f) {
    return f.tiff ? render_test::read_tiff(path, a.nx, a.ny, f.palette_output ? 8 : 32) : render_test::read_bmp(path);
}

struct Case {
    const char* what;
    int32_t mode, bits;
    bool tiff;
    std::array<int32_t, 4> stretch{1, 1, 1, 1};
    std::array<int32_t, 4> rev{1, 1, 1, 1};
    int32_t blend = 0, showall = 0, ntab = 0, kind4 = 0, background = 0, colstep = 1, rowstep = 1;
};

TEST(GridImageCompositor, EveryModeMatchesThePixelByPixelReference) {
    Scene s;
    const ColourTable colours = render_test::numbered_colours();
    const std::vector<Case> cases{
        {"rainbow overlay", 2, 24, false},
        {"rainbow overlay equalised, reversed, black", 2, 24, true, {2, 1, 1, 1}, {2, 1, 1, 1}, 0, 0, 0, 0, 1},
        {"8-bit overlay logarithmic", 2, 8, false, {3, 1, 1, 1}},
        {"blue-white-red overlay", 9, 24, true},
        {"six-segment rainbow on every second node", -2, 24, false, {1, 1, 1, 1}, {1, 1, 1, 1}, 0, 0, 0, 0, 0, 2, 2},
        {"grey overlay", 10, 24, false},
        {"colour-cube overlay", 8, 24, false},
        {"ramp overlay", 11, 24, true, {1, 1, 1, 1}, {1, 1, 1, 1}, 0, 0, 3},
        {"palette overlay", 1, 24, false, {2, 1, 1, 1}},
        {"palette overlay, BITS 8", 1, 8, true},
        {"level lookup, low byte", 3, 24, false},
        {"level lookup, BITS 8", 3, 8, true},
        {"shaded relief", 4, 24, false},
        {"shaded relief in a TIFF", 4, 8, true},
        {"sun-shaded rainbow", 5, 24, false},
        {"sun-shaded ramp", 5, 24, true, {1, 1, 1, 1}, {1, 1, 1, 1}, 0, 0, 3},
        {"sun-shaded palette, equalised and reversed", 5, 8, false, {2, 1, 1, 1}, {2, 1, 1, 1}},
        {"sun-shaded grey", 12, 24, false, {3, 1, 1, 1}},
        {"intensity", 6, 24, false, {1, 1, 1, 1}, {1, 1, 1, 1}, 0, 0, 0, 2},
        {"intensity, everything shown", 6, 24, true, {2, 1, 1, 3}, {2, 1, 1, 1}, 0, 1, 3, 2},
        {"intensity palette", 6, 8, false, {3, 1, 1, 2}, {1, 1, 1, 1}, 0, 0, 0, 2},
        {"composite, brightness set", 7, 24, false},
        {"composite, brightness multiplied", 7, 24, true, {1, 2, 3, 2}, {2, 1, 1, 2}, 1},
        {"composite, logarithmic modulation", 7, 24, false, {1, 1, 1, 3}, {1, 1, 1, 1}, 0},
        {"composite, complemented", 7, 24, false, {3, 1, 2, 1}, {1, 2, 1, 1}, 10},
        {"composite cube, black", 7, 8, false, {1, 1, 1, 1}, {1, 1, 1, 1}, 11, 0, 0, 0, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Args a = compositor_test::case_args(c);
        a.colstep = c.colstep;
        a.rowstep = c.rowstep;
        // Level lookup: a table whose low bytes stay within the palette.
        for (int k = 0; k < 4096; ++k) a.table5()[k] = (k * 7) % 4096 % 256 < 250 ? (k * 7) % 4096 : k / 20;
        const std::string out = s.dir.file("c" + std::to_string(n++) + (c.tiff ? ".tif" : ".bmp"));
        ASSERT_EQ(image_to_bmp(a, s.files, s.suns, out, colours), 0);
        const Flavour f = image_flavour(a, c.tiff);
        const Picture picture = read_picture(out, a, f);
        const int data = compositor_test::compare_with_reference(picture, a, f, s.inputs());
        EXPECT_TRUE(picture.zero_padding) << "a row's padding bytes are not zero";
        // The lattice reaches every grid: a good share of the picture has data
        // (mode 7 only where all three grids overlap, 8 x 7 of 13 x 10 nodes).
        EXPECT_GT(data, a.nx * a.ny / 5);
    }
}

TEST(GridImageCompositor, SplitsNamesAtCarriageReturns) {
    struct Split {
        std::string text;
        std::vector<std::string> pieces;
    };
    const std::vector<Split> cases{
        {"a.grd", {}},
        {"a.grd\rb.grd\rtrailing", {"a.grd", "b.grd"}},
        {"x\r\rc.grd   \r", {"x", "", "c.grd"}},
        {"1\r2\r3\r4\r5\r", {"1", "2", "3", "4"}},
        {std::string("n.grd\0\0\r", 8), {"n.grd"}},
    };
    for (const Split& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(imaging::split_composite_names(c.text), c.pieces);
    }
}

// A one-row scene where each rule's edge shows in a single pixel.
TEST(GridImageCompositor, EdgesOfTheRules) {
    testsupport::TempDir dir;
    const ColourTable colours = render_test::numbered_colours();
    const std::string one = render_test::write_working_grid(dir, "e1.grd", {4, 1, {95.0f, compositor_test::kDummy, compositor_test::kDummy, 50.0f}});
    const std::string two = render_test::write_working_grid(dir, "e2.grd", {4, 1, {20.0f, 30.0f, compositor_test::kDummy, 70.0f}});
    const std::string files = compositor_test::name_list({one, two});
    Args a;
    a.nx = 4;
    a.ny = 1;
    a.kind = {2, 2, 0, 0};
    a.coloff = {0, 0, 0, 0};
    a.rowoff = {0, 0, 0, 0};
    a.zadd = {0, 0, 0, 0};
    a.mode = 10;  // grey: the square root of the level's place
    const std::string out = dir.file("edge.bmp");
    ASSERT_EQ(image_to_bmp(a, files, "", out, colours), 0);
    Picture p = render_test::read_bmp(out);
    ASSERT_EQ(p.width, 4);
    // Above ZMAX: grey 1.0 is pure white, written as 254; input 2 fills the
    // dummy of input 1; where neither has data the background is white.
    EXPECT_EQ(p.at(0, 0), (Pixel{-1, 254, 254, 254, 255}));
    float v = static_cast<float>(static_cast<int>((30.0f - 10.0f) / a.zstep[0])) / 4095.0f, zero = 0, unit = 1;
    float r = 0, g = 0, b = 0;
    int32_t code = 10, ntab = 0;
    CLCRGB(&v, &zero, &unit, &code, &ntab, a.table.data(), &r, &g, &b);
    const int grey = static_cast<int>(255.0f * r);
    EXPECT_GT(grey, 0);
    EXPECT_LT(grey, 254);
    EXPECT_EQ(p.at(0, 1), (Pixel{-1, grey, grey, grey, 255}));
    EXPECT_EQ(p.at(0, 2), (Pixel{-1, 255, 255, 255, 255}));
    // With a step of 0 no node gets a level: every pixel is background.
    a.zstep[0] = 0.0f;
    a.background = 1;
    ASSERT_EQ(image_to_bmp(a, files, "", out, colours), 0);
    p = render_test::read_bmp(out);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(p.at(0, i), (Pixel{-1, 0, 0, 0, 255})) << i;
}

TEST(GridImageCompositor, ComplementWithoutFourthGridTurnsEachByte) {
    Scene s;
    const ColourTable colours = render_test::numbered_colours();
    Args a;
    a.mode = 7;
    a.coloff = a.rowoff = {0, 0, 0, 0};
    const std::string files = compositor_test::name_list({s.in[0].grid, s.in[1].grid, s.in[2].grid});
    ASSERT_EQ(image_to_bmp(a, files, "", s.dir.file("plain.bmp"), colours), 0);
    a.blend = 10;
    ASSERT_EQ(image_to_bmp(a, files, "", s.dir.file("turned.bmp"), colours), 0);
    const Picture plain = render_test::read_bmp(s.dir.file("plain.bmp"));
    const Picture turned = render_test::read_bmp(s.dir.file("turned.bmp"));
    ASSERT_EQ(plain.south_first.size(), turned.south_first.size());
    int data = 0;
    for (size_t k = 0; k < plain.south_first.size(); ++k) {
        const Pixel& p = plain.south_first[k];
        const Pixel& q = turned.south_first[k];
        if (p == Pixel{-1, 255, 255, 255, 255}) {
            EXPECT_EQ(q, p) << k;  // no data in either
            continue;
        }
        ++data;
        Pixel want{-1, 255 - p.red, 255 - p.green, 255 - p.blue, 255};
        // Black turns into pure white, which is written as 254.
        if (want.red == 255 && want.green == 255 && want.blue == 255) want = {-1, 254, 254, 254, 255};
        // A plain 254 grey may have been a pure white (then turned into black).
        if (p == Pixel{-1, 254, 254, 254, 255} && q == Pixel{-1, 0, 0, 0, 255}) continue;
        EXPECT_EQ(q, want) << k;
    }
    EXPECT_GT(data, 20);
}

TEST(GridImageCompositor, RefusalsAndFailuresLeaveNoPicture) {
    Scene s;
    const ColourTable colours = render_test::numbered_colours();
    const std::string two_byte = geosoft_test::write_grid(s.dir, "short.grd", [] {
        geosoft_test::RawHeader h;
        h.es = 2;
        h.sf = 1;
        h.ne = 3;
        h.nv = 2;
        return h;
    }(), geosoft_test::short_bytes({1, 2, 3, 4, 5, 6}));
    const std::string cut_grid = s.dir.write("cut.grd", testsupport::TempDir::read(s.in[1].grid).substr(0, 600));
    const std::string cut_sun = s.dir.write("cut.sun", testsupport::TempDir::read(s.in[1].sun).substr(0, 600));
    const std::string g1 = s.in[0].grid, g2 = s.in[1].grid, g3 = s.in[2].grid, g4 = s.in[3].grid;
    using compositor_test::name_list;
    struct Refusal {
        const char* what;
        std::string files, suns;
        int32_t mode, bits, ncol, ny, expected;
        std::string name = "x.bmp";
        bool no_eqtab = false;
        int stretched = 0;  // the input whose stretch is equalised when there is no table
    };
    const std::vector<Refusal> cases{
        {"no carriage return: no input named", g1 + "\r" + g2 + "\r" + g3, "", 2, 24, 255, 10, -1},
        {"a one-character piece for an input that takes part", name_list({g1, "q", g3}), "", 2, 24, 255, 10, -1},
        {"a missing file", name_list({g1, s.dir.file("none.grd"), g3}), "", 2, 24, 255, 10, -1},
        {"a named file that is not a grid", name_list({g1, g2, g3, s.dir.write("notes.txt", "no grid")}), "", 2, 24,
         255, 10, -1},
        {"a sun file missing in mode 5", s.files, name_list({s.in[0].sun, s.in[1].sun}), 5, 24, 255, 10, -1},
        {"a grid of two-byte integers", name_list({g1, two_byte, g3}), "", 2, 24, 255, 10, -1},
        {"a grid shorter than its header", name_list({g1, cut_grid, g3}), "", 2, 24, 255, 10, -1},
        {"the sun file of another grid", s.files, name_list({s.in[0].sun, s.in[2].sun, s.in[2].sun}), 5, 24, 255,
         10, imaging::kRenderSunUnreadable},
        {"a sun file cut short", s.files, name_list({s.in[0].sun, cut_sun, s.in[2].sun}), 12, 24, 255, 10,
         imaging::kRenderSunUnreadable},
        {"an output name of four characters", s.files, "", 2, 24, 255, 10, -1, "a.bm"},
        {"no rows", s.files, "", 2, 24, 255, 0, -1},
        {"a palette too small for the 15 x 15 indexes", s.files, s.suns, 5, 8, 200, 10, -1},
        {"a palette too small for the colour cube", s.files, "", 7, 8, 215, 10, -1},
        {"no equalisation table for an equalised stretch", s.files, "", 2, 24, 255, 10, -1, "x.bmp", true},
        {"intensity: no table for the colour grid's equalised stretch", s.files, "", 6, 24, 255, 10, -1, "x.bmp",
         true, 0},
        {"intensity: no table for the intensity grid's equalised stretch", s.files, "", 6, 24, 255, 10, -1, "x.bmp",
         true, 3},
        {"a folder that does not exist", s.files, "", 2, 24, 255, 10, imaging::kRenderWriteFailed,
         "nowhere/x.tif"},
    };
    // A good picture already in place stays as it was.
    const std::string keep = s.dir.write("x.bmp", "the picture before");
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        Args a;
        a.mode = c.mode;
        a.bits = c.bits;
        a.ncol = c.ncol;
        a.ny = c.ny;
        if (c.no_eqtab) a.stretch[static_cast<std::size_t>(c.stretched)] = 2;
        // The short name is given as it stands; the others inside the test's folder.
        const std::string out = c.name.size() < 5 ? c.name : s.dir.file(c.name);
        EXPECT_EQ(image_to_bmp(a, c.files, c.suns, out, colours, c.no_eqtab ? nullptr : a.eqtab.data()), c.expected);
        EXPECT_EQ(testsupport::TempDir::read(keep), "the picture before");
    }
    EXPECT_FALSE(geosoft_test::file_exists("a.bm"));
    EXPECT_FALSE(geosoft_test::file_exists(s.dir.file("nowhere")));

    // A call without one of the arguments it needs, or an 8-bit picture
    // without its colour table, is refused before anything is written.
    const std::string out = s.dir.file("null.bmp");
    for (int k = 0; k < static_cast<int>(Needed::count); ++k) {
        SCOPED_TRACE("null argument " + std::to_string(k));
        Args a;
        EXPECT_EQ(image_to_bmp(a, s.files, s.suns, out, colours, a.eqtab.data(), static_cast<Needed>(k)), -1);
        EXPECT_FALSE(geosoft_test::file_exists(out));
    }
    Args a;
    a.bits = 8;
    EXPECT_EQ(image_to_bmp(a, s.files, s.suns, out, colours, a.eqtab.data(), Needed::none, false), -1);
    EXPECT_FALSE(geosoft_test::file_exists(out));
    // The same call with its table makes the picture.
    EXPECT_EQ(image_to_bmp(a, s.files, s.suns, out, colours, a.eqtab.data()), 0);
    EXPECT_TRUE(geosoft_test::file_exists(out));
}

// What outside readers make of the pictures: sizes and pixels (ImageMagick),
// the TIFF directory (tiffinfo), and the georeferencing of the output lattice
// (listgeo, GDAL).
TEST(GridImageCompositor, OutsideReadersAgreeWithTheComposites) {
    if (!oracle::program_exists("/usr/bin/identify")) FAIL() << "ImageMagick not installed";
    Scene s;
    const ColourTable colours = render_test::numbered_colours();
    for (const int32_t bits : {8, 24})
        for (const char* ext : {".bmp", ".tif"}) {
            SCOPED_TRACE(std::string(ext) + " bits " + std::to_string(bits));
            Args a;
            a.nx = 13;  // rows whose length is not a multiple of 4
            a.mode = 5;
            a.bits = bits;
            a.coloff[0] = 2;
            a.rowoff[0] = 1;
            a.colstep = 2;
            a.epsg = 32633;
            const std::string out = s.dir.file("o" + std::to_string(bits) + ext);
            ASSERT_EQ(image_to_bmp(a, s.files, s.suns, out, colours), 0);
            // The top-left pixel.
            const Flavour f = image_flavour(a, std::string(ext) == ".tif");
            const Pixel want = compositor_test::reference_pixel(a, f, s.inputs(), 1, 1);
            int r = want.red, g = want.green, b = want.blue;
            if (bits == 8) {
                r = want.index == 0 ? 255 : colours.red(want.index);
                g = want.index == 0 ? 255 : colours.green(want.index);
                b = want.index == 0 ? 255 : colours.blue(want.index);
            }
            render_test::expect_magick_reads(out, "13 10", 0, 0, r, g, b);
        }
    const std::string tif = s.dir.file("o24.tif");
    if (oracle::program_exists("/usr/bin/tiffinfo")) {
        const auto info = oracle::run("tiffinfo '" + tif + "' 2>&1");
        ASSERT_TRUE(info);
        EXPECT_NE(info->find("Image Width: 13 Image Length: 10"), std::string::npos) << *info;
        EXPECT_EQ(info->find("Error"), std::string::npos) << *info;
    }
    if (oracle::program_exists("/usr/bin/listgeo")) {
        const auto info = oracle::run("listgeo '" + s.dir.file("o8.tif") + "' 2>&1");
        ASSERT_TRUE(info);
        EXPECT_NE(info->find("32633"), std::string::npos) << *info;
    }
    if (oracle::program_exists("/usr/bin/gdalinfo") && oracle::program_exists(oracle::kPython)) {
        // Input 1 (x from 1000 by 10, northern row at y 2000 + 6 x 20) seen
        // from column 3 and row 2 on, every second column: pixels 20 wide and
        // 20 high, the top-left pixel centred on node (1020, 2100).
        const auto geo = oracle::run("gdalinfo -json '" + tif + "' | " + std::string(oracle::kPython) +
                                     " -c 'import json,sys; print(*json.load(sys.stdin)[\"geoTransform\"])'");
        ASSERT_TRUE(geo);
        EXPECT_EQ(*geo, "1010.0 20.0 0.0 2110.0 0.0 -20.0\n");
    }
}

} // namespace
