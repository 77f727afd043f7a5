// GRIDSUN_TO_BMP: the shade of a flat node under the grid viewer's light, the
// 8-bit palette corners, pictures compared with a reference shaded node by node
// in the test, and the gradient file checked against the grid.
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RenderTesting.h"
#include "numlib/imaging/GridRendering.h"
#include "numlib/imaging/SunShadedRenderer.h"
#include "quantrel.h"

namespace {

using render_test::ColourTable;
using render_test::Grid;
using render_test::Light;
using render_test::Picture;
using render_test::Pixel;
using render_test::SunFiles;

using render_test::kDummy;

TEST(SunShadedRenderer, ShadeOfAFlatNodeUnderTheViewersDefaults) {
    const Light light(90.0, 45.0, 1.0);
    // A flat node (codes 129) has shade 53. Ground rising towards the east
    // (low east code) faces away from a light in the east and is darker;
    // ground falling towards it is brighter; a north-south slope changes little.
    constexpr int kFlatShade = 53;
    struct Case {
        int code_a, code_b;
        int against_flat;  // -1 darker than a flat node, 0 the same, 1 brighter
    };
    const std::vector<Case> cases = {{129, 129, 0}, {9, 129, -1}, {246, 129, 1}, {60, 129, -1}, {200, 129, 1}};
    for (const Case& c : cases) {
        const int h = imaging::sun_shade_index(light.slopes[c.code_a / 4], light.slopes[c.code_b / 4], light.lx,
                                               light.ly, light.lz, light.dmin, light.dmax);
        EXPECT_EQ((h > kFlatShade) - (h < kFlatShade), c.against_flat) << "codes " << c.code_a << ", " << c.code_b;
    }
    // A vertical slope (both sines 1) or DMIN = DMAX has no number: the darkest shade.
    EXPECT_EQ(imaging::sun_shade_index(1.0f, 1.0f, 0.5f, 0.5f, 0.7f, -0.7f, 1.0f), 0);
    EXPECT_EQ(imaging::sun_shade_index(0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f), 0);
}

TEST(SunShadedRenderer, PaletteCornersAndLevels) {
    EXPECT_EQ(imaging::sun_palette_index(0, 0), 1);
    EXPECT_EQ(imaging::sun_palette_index(4095, 63), 225);
    // Only MODE 2 equalises; a negative MODE does not reverse; the logarithmic maximum is 4095.
    std::vector<int32_t> eq(4096, 1);
    EXPECT_EQ(imaging::sun_colour_level(100, 1, -2, eq.data()), 100);
    EXPECT_EQ(imaging::sun_colour_level(100, 1, 2, eq.data()), 0);
    EXPECT_EQ(imaging::sun_colour_level(100, 2, 1, nullptr), 3995);
    EXPECT_EQ(imaging::sun_colour_level(4095, 1, 3, nullptr), 4095);
    EXPECT_EQ(imaging::sun_colour_level(4096, 1, 3, nullptr), 4095);
    EXPECT_EQ(imaging::sun_colour_level(0, 1, 3, nullptr), 0);
}

SunFiles make_files(const testsupport::TempDir& dir, int nx, int ny, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> v(0.0f, 100.0f);
    Grid g{nx, ny, {}};
    for (int i = 0; i < nx * ny; ++i) g.south_first.push_back(i % 11 == 0 ? kDummy : v(rng));
    return render_test::write_sun_files(dir, "s", g);
}

struct SunCall {
    int32_t background = 0, rev = 1, mode = 1, ncol = 225, ntab = 0, bits = 24, epsg = 0;
    float zmin = 10.0f, zmax = 90.0f;
};

int32_t gridsun(const SunFiles& f, const std::string& out, SunCall& c, const Light& l, const std::vector<int32_t>& eq,
                const ColourTable& colours, const std::vector<float>& table) {
    int32_t spare = 0, ierr = 99;
    GRIDSUN_TO_BMP(f.grid.data(), static_cast<int32_t>(f.grid.size()), f.sun.data(), static_cast<int32_t>(f.sun.size()),
                   out.data(), static_cast<int32_t>(out.size()), &c.background, &c.rev, &c.mode, &c.zmin, &c.zmax,
                   eq.data(), &c.ncol, colours.data.data(), &c.ntab, table.data(), &l.lx, &l.ly, &l.lz, &l.dmin,
                   &l.dmax, l.slopes.data(), &c.bits, &c.epsg, &spare, &ierr);
    return ierr;
}

// The renderer's rules node by node; nodes without a value or a gradient take the background.
Pixel reference(float v, int a, int b, const SunCall& c, const Light& l, const std::vector<int32_t>& eq,
                const std::vector<float>& table, bool tiff) {
    const int g = c.background == 1 ? 0 : 255;
    if (v <= -1e30f || a <= 0) return c.bits == 8 ? Pixel{0, 0, 0, 0, 255} : Pixel{-1, g, g, g, tiff ? 0 : 255};
    return render_test::sun_reference_pixel(render_test::sun_reference_level(v, c.zmin, c.zmax, c.mode, c.rev, eq),
                                            render_test::sun_reference_shade(a, b, c.rev, l), c.bits, c.ntab, table);
}

TEST(SunShadedRenderer, PixelsMatchTheNodeByNodeShading) {
    testsupport::TempDir dir;
    const SunFiles f = make_files(dir, 29, 13, 17);
    const Light light(135.0, 30.0, 1.5);
    const std::vector<int32_t> eq = render_test::uneven_equalisation();
    const ColourTable colours = render_test::numbered_colours();
    std::vector<float> table(3 * 4096, 0.0f);
    for (int i = 0; i < 3; ++i) table[i] = table[4096 + 2 - i] = table[2 * 4096 + i] = 0.5f * i;
    int n = 0;
    for (const char* ext : {".bmp", ".tif"})
        for (const int32_t bits : {8, 24})
            for (const int32_t mode : {1, 2, -2, 3})
                for (const int32_t rev : {1, 2})
                    for (const int32_t ntab : {0, 3}) {
                        if (bits == 8 && ntab == 3) continue;
                        SCOPED_TRACE(std::string(ext) + " bits " + std::to_string(bits) + " mode " +
                                     std::to_string(mode) + " rev " + std::to_string(rev) + " ntab " + std::to_string(ntab));
                        SunCall c;
                        c.bits = bits;
                        c.mode = mode;
                        c.rev = rev;
                        c.ntab = ntab;
                        c.background = (n % 2) ? 1 : 0;
                        const std::string out = dir.file("p" + std::to_string(n++) + ext);
                        ASSERT_EQ(gridsun(f, out, c, light, eq, colours, table), 0);
                        const bool tiff = std::string(ext) == ".tif";
                        const Picture p = tiff ? render_test::read_tiff(out, f.g.nx, f.g.ny, bits) : render_test::read_bmp(out);
                        ASSERT_EQ(p.width, f.g.nx);
                        ASSERT_EQ(p.height, f.g.ny);
                        render_test::expect_pixels(p, [&](int r, int k) {
                            return reference(f.g.at(r, k), f.first(r, k), f.second(r, k), c, light, eq, table, tiff);
                        });
                    }
}

// Gradient codes at the ends of the slope table (0 to 3 and 252 to 255) shade
// like any other; a first code of 0 or less, and codes beyond the table (a
// second code below 0, a code above 255), take the background.
TEST(SunShadedRenderer, CodesAtAndBeyondTheEndsOfTheSlopeTable) {
    testsupport::TempDir dir;
    SunFiles f = make_files(dir, 10, 2, 23);
    const std::vector<std::pair<int, int>> pairs = {{255, 0},  {252, 3},   {1, 255}, {3, 252},  {129, 0},
                                                    {0, 129},  {-4, 129},  {129, -1}, {256, 129}, {129, 256}};
    // Stored rows run from the north: row 0 of the file is ground row 1.
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        f.g.south_first[static_cast<std::size_t>(f.g.nx) + k] = 20.0f + 5.0f * static_cast<float>(k);
        f.codes[k] = static_cast<int16_t>(pairs[k].first);
        f.codes[static_cast<std::size_t>(f.g.nx) + k] = static_cast<int16_t>(pairs[k].second);
    }
    f.grid = render_test::write_working_grid(dir, "s.grd", f.g);
    const std::string bytes = testsupport::TempDir::read(f.sun);
    std::string rewritten = bytes.substr(0, bytes.size() - 2 * f.codes.size());
    for (const int16_t code : f.codes) {
        rewritten.push_back(static_cast<char>(code & 0xFF));
        rewritten.push_back(static_cast<char>((code >> 8) & 0xFF));
    }
    f.sun = dir.write("s.sun", rewritten);
    const Light light(90.0, 45.0, 1.0);
    const ColourTable colours = render_test::numbered_colours();
    const std::vector<float> table(3 * 4096, 0.0f);
    for (const int32_t rev : {1, 2}) {
        SCOPED_TRACE(rev);
        SunCall c;
        c.rev = rev;
        const std::string out = dir.file("e" + std::to_string(rev) + ".bmp");
        ASSERT_EQ(gridsun(f, out, c, light, {}, colours, table), 0);
        const Picture p = render_test::read_bmp(out);
        render_test::expect_pixels(p, [&](int r, int k) {
            const int a = f.first(r, k), b = f.second(r, k);
            if (b < 0 || a / 4 > 63 || b / 4 > 63) return Pixel{-1, 255, 255, 255, 255};
            return reference(f.g.at(r, k), a, b, c, light, {}, table, false);
        });
    }
}

TEST(SunShadedRenderer, RefusesMissingOrMismatchedGradientFiles) {
    testsupport::TempDir dir;
    SunFiles f = make_files(dir, 8, 6, 2);
    const Light light(90.0, 45.0, 1.0);
    const ColourTable colours = render_test::numbered_colours();
    const std::vector<float> table(3 * 4096, 0.0f);
    SunCall c;
    SunFiles missing = f;
    missing.sun = dir.file("none.sun");
    EXPECT_EQ(gridsun(missing, dir.file("a.bmp"), c, light, {}, colours, table), -1);
    // The gradient file of another grid's size.
    SunFiles mismatched = f;
    mismatched.sun = render_test::write_sun_files(dir, "o", Grid{7, 6, std::vector<float>(42, 1.0f)}).sun;
    EXPECT_EQ(gridsun(mismatched, dir.file("b.bmp"), c, light, {}, colours, table), imaging::kRenderSunUnreadable);
    // A gradient file cut short.
    const std::string bytes = testsupport::TempDir::read(f.sun);
    SunFiles cut = f;
    cut.sun = dir.write("cut.sun", bytes.substr(0, bytes.size() - 2));
    EXPECT_EQ(gridsun(cut, dir.file("c.bmp"), c, light, {}, colours, table), imaging::kRenderSunUnreadable);
    // An 8-bit picture needs the 225 palette entries its indices address.
    c.bits = 8;
    c.ncol = 200;
    EXPECT_EQ(gridsun(f, dir.file("d.bmp"), c, light, {}, colours, table), -1);
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp", "d.bmp"}) EXPECT_FALSE(geosoft_test::file_exists(dir.file(name)));
}

} // namespace
