// GRDSUN2BMP and GRDSUN2BMPS: pictures compared with a reference shaded node
// by node in the test over the headers' display range, the palette of colours
// 1 to NCOL, white nodes without value, refusals and unreadable files (which
// leave no picture), and the files as ImageMagick reads them.
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RenderTesting.h"
#include "numlib/imaging/GridRendering.h"
#include "quantrel.h"

namespace {

using render_test::ColourTable;
using render_test::Grid;
using render_test::Picture;
using render_test::Pixel;
using render_test::SunFiles;

using render_test::kDummy;

// The caller's headers (only what GRDSUN2BMP reads) and the shading arguments,
// lit from azimuth 60, inclination 40, contrast 1.2.
struct Call : render_test::Light {
    // The vectors are zero-filled, so an entry the constructor doesn't set reaches the routine as
    // 0.
    std::vector<int32_t> ihdr = std::vector<int32_t>(17, 0);
    std::vector<double> rhdr = std::vector<double>(22, 0.0);
    int32_t bits = 24, rev = 1, mode = 1, ncol = 256, ntab = 0;
    // Three planes of 4096 floats laid end to end: entry i of the second plane is at 4096 + i, of
    // the third at 2 * 4096 + i, however few entries ntab announces.
    std::vector<float> table = std::vector<float>(3 * 4096, 0.0f);
    // low and high land in rhdr[13] and rhdr[14], the same two entries reference() reads back, so
    // the picture and its reference share one display range.
    Call(int32_t nx, int32_t ny, double low, double high) : Light(60.0, 40.0, 1.2) {
        ihdr[0] = 2;
        ihdr[7] = nx;
        ihdr[8] = ny;
        rhdr[6] = -1e32;
        rhdr[13] = low;
        rhdr[14] = high;
    }
};

// Returns the routine's status. ierr starts at 99, a value no test expects, so a routine that
// returned without setting it could not pass for success (0) or a refusal (-1).
int32_t grdsun2bmp(const std::string& grid, const std::string& sun, const std::string& out, Call& c,
                   const std::vector<int32_t>& eq, const ColourTable& colours, bool single = false) {
    int32_t ierr = 99;
    // The twin takes the same arguments with single-precision headers.
    const auto call = [&](auto routine, const auto* rhdr) {
        // Names travel as pointer and length. An empty eq becomes a null pointer, which is how the
        // tests ask for a picture without equalisation levels.
        routine(grid.data(), static_cast<int32_t>(grid.size()), sun.data(), static_cast<int32_t>(sun.size()),
                out.data(), static_cast<int32_t>(out.size()), c.ihdr.data(), rhdr, &c.bits, &c.rev, &c.mode,
                eq.empty() ? nullptr : eq.data(), &c.ncol, colours.data.data(), &c.lx, &c.ly, &c.lz, &c.dmin, &c.dmax,
                c.slopes.data(), &c.ntab, c.table.data(), &ierr);
    };
    // The lambda is generic in the routine and the header pointer, so one argument list serves
    // both precisions and the two calls can't drift apart.
    render_test::call_routine_or_twin(single, c.rhdr, GRDSUN2BMP, GRDSUN2BMPS, call);
    return ierr;
}

// Builds a grid that repeats for a given seed, with nodes 4, 13, 22 and so on lacking a value. The
// values run from -10 to 110, wider than the ranges the pixel tests display, so nodes can fall
// beyond either end of the scale.
SunFiles make_files(const testsupport::TempDir& dir, const std::string& stem, int nx, int ny, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> v(-10.0f, 110.0f);
    Grid g{nx, ny, {}};
    for (int i = 0; i < nx * ny; ++i) g.south_first.push_back(i % 9 == 4 ? kDummy : v(rng));
    return render_test::write_sun_files(dir, stem, g);
}

// The node's pixel by the rules written out in the test, over the headers'
// display range; nodes without a value or a gradient are white or index 0.
Pixel reference(float v, int a, int b, const Call& c, const std::vector<int32_t>& eq) {
    // A gradient a of 0 or less counts as missing, even where the node has a value. The 8-bit
    // pixel is then index 0, the first palette entry; the 24-bit pixel has no index (-1) and is
    // plain white.
    if (v <= -1e30f || a <= 0) return c.bits == 8 ? Pixel{0, 0, 0, 0, 255} : Pixel{-1, 255, 255, 255, 255};
    // The limits are narrowed to float before the level is worked out, so the reference scales in
    // single precision whichever header type the routine was given.
    const float zmin = static_cast<float>(c.rhdr[13]), zmax = static_cast<float>(c.rhdr[14]);
    return render_test::sun_reference_pixel(render_test::sun_reference_level(v, zmin, zmax, c.mode, c.rev, eq),
                                            render_test::sun_reference_shade(a, b, c.rev, c), c.bits, c.ntab, c.table);
}

// Walks 24 combinations, 8 in 8-bit and 16 in 24-bit, and writes each twice, once per precision.
TEST(EarlierSunRenderer, PixelsMatchTheNodeByNodeShadingOverTheDisplayRange) {
    testsupport::TempDir dir;
    const SunFiles f = make_files(dir, "s", 23, 11, 5);
    const ColourTable colours = render_test::numbered_colours();
    const std::vector<int32_t> eq = render_test::uneven_equalisation();
    int n = 0;
    for (const int32_t bits : {8, 24})
        for (const int32_t mode : {1, 2, 3, -2})
            for (const int32_t rev : {1, 2})
                for (const int32_t ntab : {0, 3}) {
                    // The colour table is tried with 24-bit pictures only.
                    if (bits == 8 && ntab == 3) continue;
                    SCOPED_TRACE("bits " + std::to_string(bits) + " mode " + std::to_string(mode) + " rev " +
                                 std::to_string(rev) + " ntab " + std::to_string(ntab));
                    Call c(f.g.nx, f.g.ny, 5.0, 95.5);
                    c.bits = bits;
                    c.mode = mode;
                    c.rev = rev;
                    c.ntab = ntab;
                    // Fewer than 256 colours, so the palette length and the pixel offset must
                    // follow NCOL, yet more than the 225 that the refusal test expects to be
                    // turned down.
                    c.ncol = 230;
                    // The first and third planes rise 0, 0.5, 1 while the second falls 1, 0.5, 0,
                    // so reading the second plane in place of another changes the colour.
                    for (int i = 0; i < 3; ++i) c.table[i] = c.table[4096 + 2 - i] = c.table[2 * 4096 + i] = 0.5f * i;
                    const std::string out = dir.file("p" + std::to_string(n++) + ".tif");  // always a BMP
                    // The levels are handed over in every mode, including those that are not
                    // equalised; the reference receives the same ones.
                    ASSERT_EQ(grdsun2bmp(f.grid, f.sun, out, c, eq, colours), 0);
                    const std::string bytes = testsupport::TempDir::read(out);
                    ASSERT_EQ(bytes.substr(0, 2), "BM");
                    const Picture p = render_test::read_bmp(out);
                    ASSERT_EQ(p.width, f.g.nx);
                    ASSERT_EQ(p.height, f.g.ny);
                    ASSERT_EQ(p.bits, bits);
                    // With 230 colours the pixels start at 14 + 40 + 4 * 230 = 974: file header,
                    // info header, then four bytes for each palette entry.
                    if (bits == 8) {
                        // The palette is colours 1 to NCOL, colour 1 first.
                        EXPECT_EQ(render_test::read_le<uint32_t>(bytes, 10), 54u + 4 * 230);
                        // Offset 46 of a BMP holds the number of palette colours in use.
                        EXPECT_EQ(render_test::read_le<uint32_t>(bytes, 46), 230u);
                        for (const int i : {1, 2, 226, 230}) {
                            // Palette entries are stored blue, green, red, spare, so red is two
                            // bytes after blue. Colour 226 starts at 54 + 4 * 225 = 954. The cast
                            // is needed because a plain char may be negative.
                            EXPECT_EQ(static_cast<uint8_t>(bytes[54 + 4 * (i - 1)]), colours.blue(i));
                            EXPECT_EQ(static_cast<uint8_t>(bytes[54 + 4 * (i - 1) + 2]), colours.red(i));
                        }
                    }
                    render_test::expect_pixels(
                        p, [&](int r, int k) { return reference(f.g.at(r, k), f.first(r, k), f.second(r, k), c, eq); });
                    // The single-precision twin writes the same file.
                    const std::string twin = dir.file("t" + std::to_string(n) + ".bmp");
                    // The limits 5 and 95.5 are exact in float as well as double, so narrowing the
                    // headers doesn't move the colour scale and the files can be compared byte for
                    // byte.
                    ASSERT_EQ(grdsun2bmp(f.grid, f.sun, twin, c, eq, colours, true), 0);
                    EXPECT_EQ(testsupport::TempDir::read(twin), bytes);
                }
}

TEST(EarlierSunRenderer, RefusalsAndUnreadableFilesLeaveNoPicture) {
    testsupport::TempDir dir;
    const SunFiles f = make_files(dir, "a", 8, 6, 1);
    // One column narrower than the first grid, so its gradient file is sound in itself but doesn't
    // belong to that grid.
    const SunFiles other = make_files(dir, "b", 7, 6, 2);
    const ColourTable colours = render_test::numbered_colours();
    const std::string cut_sun = dir.write("cut.sun", testsupport::TempDir::read(f.sun).substr(0, 700));
    struct Case {
        const char* what;
        std::string grid, sun;
        // The defaults describe a call with nothing wrong in it, so each row below spells out
        // members only as far as the one it spoils.
        int32_t format = 2, bits = 24, ncol = 256, nx = 8;
        double low = 0.0, high = 1.0;
        int32_t expected = -1;
    };
    const std::vector<Case> cases{
        {"blank grid name", "  ", f.sun},
        {"raster format 5", f.grid, f.sun, 5},
        {"the same display range", f.grid, f.sun, 2, 24, 256, 8, 2.0, 2.0},
        {"a reversed display range", f.grid, f.sun, 2, 24, 256, 8, 3.0, 2.0},
        {"a palette without colour 226", f.grid, f.sun, 2, 8, 225},
        {"a missing grid", dir.file("none.grd"), f.sun, 2, 24, 256, 8, 0, 1, imaging::kRenderGridUnreadable},
        {"headers of another grid", f.grid, f.sun, 2, 24, 256, 9, 0, 1, imaging::kRenderGridUnreadable},
        {"a missing gradient file", f.grid, dir.file("none.sun"), 2, 24, 256, 8, 0, 1, imaging::kRenderSunUnreadable},
        {"the gradient file of another grid", f.grid, other.sun, 2, 24, 256, 8, 0, 1, imaging::kRenderSunUnreadable},
        {"a gradient file cut short", f.grid, cut_sun, 2, 24, 256, 8, 0, 1, imaging::kRenderSunUnreadable},
    };
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The row count stays 6, as in the file, so the case with nx 9 disagrees with the grid in
        // its columns alone.
        Call c(k.nx, 6, k.low, k.high);
        c.ihdr[0] = k.format;
        c.bits = k.bits;
        c.ncol = k.ncol;
        // A new name for each case, so a picture left by one can't be blamed on another.
        const std::string out = dir.file("x" + std::to_string(n++) + ".bmp");
        EXPECT_EQ(grdsun2bmp(k.grid, k.sun, out, c, {}, colours), k.expected);
        EXPECT_FALSE(geosoft_test::file_exists(out));
    }
}

// Every argument passed by reference left out in turn, an equalised scale
// without its levels and an 8-bit picture without its colours: refused, no picture.
TEST(EarlierSunRenderer, MissingArgumentsAreRefusedWithoutAPicture) {
    testsupport::TempDir dir;
    const SunFiles f = make_files(dir, "m", 4, 3, 3);
    const ColourTable colours = render_test::numbered_colours();
    const std::string out = dir.file("m.bmp");
    const auto run = [&](int skip, Call& c, const int32_t* eqtab, const int32_t* palette) {
        // Swaps the pointer in slot i for null when i is the one to skip; -1 matches no slot and
        // leaves them all in place. Slots 0 to 13 must agree with the loop bound below.
        const auto p = [skip](auto* pointer, int i) { return i == skip ? nullptr : pointer; };
        int32_t ierr = 99;
        GRDSUN2BMP(f.grid.data(), static_cast<int32_t>(f.grid.size()), f.sun.data(), static_cast<int32_t>(f.sun.size()),
                   p(out.data(), 13), static_cast<int32_t>(out.size()), p(c.ihdr.data(), 0), p(c.rhdr.data(), 1),
                   p(&c.bits, 2), p(&c.rev, 3), p(&c.mode, 4), eqtab, p(&c.ncol, 5), palette, p(&c.lx, 6),
                   p(&c.ly, 7), p(&c.lz, 8), p(&c.dmin, 9), p(&c.dmax, 10), p(c.slopes.data(), 11), p(&c.ntab, 12),
                   c.table.data(), &ierr);
        return ierr;
    };
    for (int skip = 0; skip < 14; ++skip) {
        SCOPED_TRACE("argument " + std::to_string(skip));
        Call c(4, 3, 0.0, 1.0);
        EXPECT_EQ(run(skip, c, nullptr, colours.data.data()), -1);
        EXPECT_FALSE(geosoft_test::file_exists(out));
    }
    // Mode 2 with null levels. The same null is accepted in mode 1 by the last call of this test.
    Call equalised(4, 3, 0.0, 1.0);
    equalised.mode = 2;
    EXPECT_EQ(run(-1, equalised, nullptr, colours.data.data()), -1);
    Call palette(4, 3, 0.0, 1.0);
    palette.bits = 8;
    EXPECT_EQ(run(-1, palette, nullptr, nullptr), -1);
    EXPECT_FALSE(geosoft_test::file_exists(out));
    // The control: a complete call through the same lambda succeeds, so the refusals above come
    // from what was left out. It must stay last, because it creates the file whose absence the
    // earlier checks rely on.
    Call fine(4, 3, 0.0, 1.0);
    EXPECT_EQ(run(-1, fine, nullptr, colours.data.data()), 0);
    EXPECT_TRUE(geosoft_test::file_exists(out));
}

TEST(EarlierSunRenderer, ImageMagickReadsThePictures) {
    if (!oracle::program_exists("/usr/bin/identify")) FAIL() << "ImageMagick not installed";
    testsupport::TempDir dir;
    // A width of 13 makes both depths pad their rows to a multiple of four bytes: 13 to 16 in
    // 8-bit, 39 to 40 in 24-bit.
    const SunFiles f = make_files(dir, "m", 13, 5, 8);
    const ColourTable colours = render_test::numbered_colours();
    for (const int32_t bits : {8, 24}) {
        SCOPED_TRACE(bits);
        Call c(13, 5, 0.0, 100.0);
        c.bits = bits;
        const std::string out = dir.file("m" + std::to_string(bits) + ".bmp");
        ASSERT_EQ(grdsun2bmp(f.grid, f.sun, out, c, {}, colours), 0);
        // The top-left pixel: the north-western node, in the 8-bit picture through colour index + 1.
        const Pixel e = reference(f.g.at(4, 0), f.first(4, 0), f.second(4, 0), c, {});
        // Rows count from the south, so row 4 of 5 is the top one. Its first node is number 4 * 13
        // = 52, and 52 % 9 is 7, so it has a value and the check isn't made on a blank node.
        int r = e.red, g = e.green, b = e.blue;
        if (bits == 8) {
            r = colours.red(e.index + 1);
            g = colours.green(e.index + 1);
            b = colours.blue(e.index + 1);
        }
        render_test::expect_magick_reads(out, "13 5", 0, 0, r, g, b);
    }
}

} // namespace
