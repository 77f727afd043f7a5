// CLCRGB, COLORMAP and GRIDVAL_TO_COLOUR: the schemes' hand-checked colours,
// palettes and level rules, through the exported routines.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "numlib/imaging/ColourSchemes.h"
#include "quantrel.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

constexpr int32_t kRamp = 4096;
constexpr int32_t kBitmap = 256;
constexpr float kTolerance = 1e-5f;

struct Rgb {
    float r, g, b;
};

// A COLOUR_RAMP_TABLE of 4096 x 3 reals, entries set one by one.
struct RampTable {
    std::vector<float> values = std::vector<float>(3 * kRamp, 0.0f);
    void set(int32_t entry, Rgb c) {
        values[entry - 1] = c.r;
        values[kRamp + entry - 1] = c.g;
        values[2 * kRamp + entry - 1] = c.b;
    }
    const float* data() const { return values.data(); }
};

Rgb clcrgb(float v, int32_t code, int32_t ntab = 0, const float* table = nullptr, float shade = 0.0f,
           float contrast = 1.0f) {
    static const std::vector<float> empty(3 * kRamp, 0.0f);
    Rgb c{-9, -9, -9};
    CLCRGB(&v, &shade, &contrast, &code, &ntab, table ? table : empty.data(), &c.r, &c.g, &c.b);
    return c;
}

void expect_colour(const Rgb& actual, const Rgb& expected, float tolerance = kTolerance) {
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
}

void expect_same(const Rgb& a, const Rgb& b) {
    EXPECT_EQ(a.r, b.r);
    EXPECT_EQ(a.g, b.g);
    EXPECT_EQ(a.b, b.b);
}

// An eight-entry table of distinct colours: entry n is (n/8, 1 - n/8, n/16).
RampTable eight_step_table() {
    RampTable t;
    for (int32_t n = 1; n <= 8; ++n) t.set(n, {n / 8.0f, 1.0f - n / 8.0f, n / 16.0f});
    return t;
}

TEST(ColourSchemes, NegativeValuesAreWhiteOrBlackForEveryCode) {
    const RampTable table = eight_step_table();
    for (int32_t code : {0, 1, 2, -2, 3, -3, 4, 5, -5, 6, 7, 8, 9, -9, 12, -12}) {
        for (int32_t ntab : {0, 8}) {
            SCOPED_TRACE(::testing::Message() << "code " << code << " ntab " << ntab);
            expect_same(clcrgb(-1.0f, code, ntab, table.data()), {1, 1, 1});
            expect_same(clcrgb(-0.001f, code, ntab, table.data()), {1, 1, 1});
            expect_same(clcrgb(-1.5f, code, ntab, table.data()), {0, 0, 0});
        }
    }
}

struct SchemeCase {
    int32_t code;
    float v;
    Rgb expected;
};

TEST(ColourSchemes, BuiltInSchemesGiveTheirColours) {
    const std::vector<SchemeCase> cases = {
        // the 216-colour cube: k = NINT(215 v), 108 for 0.5 (the half away from zero)
        {7, 1.0f, {1, 1, 1}},
        {7, 0.5f, {0.6f, 0, 0}},
        {-8, 0.5f, {0.6f, 0, 0}},
        {7, 0.0f, {0, 0, 0}},
        {8, 0.25f, {0.2f, 0.6f, 0}},  // k = 54 = 36 + 3 x 6 + 0
        // grey: square root of v, codes 1, 4 by magnitude and every code from 10
        {1, 0.25f, {0.5f, 0.5f, 0.5f}},
        {-4, 0.25f, {0.5f, 0.5f, 0.5f}},
        {12, 0.64f, {0.8f, 0.8f, 0.8f}},
        {-10, 1.0f, {1, 1, 1}},
        {1, 2.0f, {1, 1, 1}},
        // blue-white-red
        {9, 0.5f, {1, 1, 1}},
        {9, 0.25f, {0.5f, 0.5f, 1}},
        {9, 0.75f, {1, 0.5f, 0.5f}},
        {9, 0.0f, {0, 0, 1}},
        // four-segment rainbow: primaries untouched by the saturation correction
        {2, 0.0f, {0, 0, 1}},
        {2, 0.5f, {0, 1, 0}},
        {2, 1.0f, {1, 0, 0}},
        {0, 0.25f, {0, 1, 1}},
        {2, 0.75f, {1, 1, 0}},
        // ... and between them saturation falls twice as fast (geometry of the rotated cube)
        {2, 0.125f, {0.0700103f, 0.6901194f, 0.9469770f}},
        {2, 0.375f, {0.0638169f, 0.9544165f, 0.7317666f}},
        {2, 0.625f, {0.6901194f, 0.9469770f, 0.0700103f}},
        {2, 0.875f, {0.9544165f, 0.7317666f, 0.0638169f}},
        // six-segment rainbow, one value inside each segment
        {-2, 0.0f, {0.36f, 0, 1}},
        {-2, 0.175f, {0, 0.3875f, 1}},
        {-2, 0.425f, {0, 0.875f, 0.5f}},
        {-2, 0.625f, {0.5f, 1, 0}},
        {-2, 0.775f, {1, 0.5f, 0}},
        {-2, 0.95f, {1, 0.5625f, 0.5625f}},
        {-2, 1.0f, {1, 1, 1}},
    };
    for (const SchemeCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "code " << c.code << " v " << c.v);
        expect_colour(clcrgb(c.v, c.code), c.expected);
    }
}

TEST(ColourSchemes, EightStepTableReadsEntriesOneToEight) {
    const RampTable table = eight_step_table();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::pair<float, int32_t>> cases = {
        {0.0f, 1}, {0.5f, 5}, {1.0f, 8}, {0.2f, 2}, {0.93f, 8},
        // beyond the eight entries the rule stays on them
        {2.0f, 8}, {nan, 1},
    };
    for (const auto& [v, entry] : cases) {
        SCOPED_TRACE(::testing::Message() << "v " << v);
        // whatever NTAB is
        for (int32_t ntab : {0, 2, 100}) expect_colour(clcrgb(v, 3, ntab, table.data()), {entry / 8.0f, 1.0f - entry / 8.0f, entry / 16.0f});
    }
}

TEST(ColourSchemes, TableInterpolationIsLinearBetweenEntries) {
    RampTable table;
    table.set(1, {1, 0, 0});
    table.set(2, {0, 1, 0});
    table.set(3, {0, 0, 1});
    const std::vector<std::pair<float, Rgb>> cases = {
        {0.0f, {1, 0, 0}}, {0.25f, {0.5f, 0.5f, 0}}, {0.5f, {0, 1, 0}}, {0.875f, {0, 0.25f, 0.75f}}, {1.0f, {0, 0, 1}},
    };
    // Codes 0, 2, -2, -3 and -9 all interpolate when a table is given: -3 and
    // -9 are not the eight-step table or blue-white-red.
    for (int32_t code : {0, 2, -2, -3, -9}) {
        for (const auto& [v, expected] : cases) {
            SCOPED_TRACE(::testing::Message() << "code " << code << " v " << v);
            expect_colour(clcrgb(v, code, 3, table.data()), expected);
        }
    }
    // One entry: every value gives it.
    for (float v : {0.0f, 0.3f, 1.0f}) expect_same(clcrgb(v, 2, 1, table.data()), {1, 0, 0});
}

TEST(ColourSchemes, NegativeCodesThreeAndNineFallToTheRainbow) {
    for (float v : {0.0f, 0.1f, 0.4f, 0.6f, 0.9f, 1.0f}) {
        SCOPED_TRACE(::testing::Message() << "v " << v);
        expect_same(clcrgb(v, -3), clcrgb(v, 0));
        expect_same(clcrgb(v, -9), clcrgb(v, 0));
    }
}

TEST(ColourSchemes, TableCountsOutsideTheTableAreKeptWithinIt) {
    RampTable table;
    for (int32_t n = 1; n <= kRamp; ++n) table.set(n, {n / 4096.0f, 0.5f, 0.25f});
    // A count above 4096 is the whole table, so v = 1 gives its last entry.
    expect_same(clcrgb(1.0f, 2, 5000, table.data()), clcrgb(1.0f, 2, kRamp, table.data()));
    expect_colour(clcrgb(1.0f, 2, 5000, table.data()), {1, 0.5f, 0.25f});
    // A negative count is no table at all.
    for (float v : {0.0f, 0.3f, 1.0f}) expect_same(clcrgb(v, 2, -4, table.data()), clcrgb(v, 2, 0, table.data()));
}

TEST(ColourSchemes, SunShadedCodesWithoutShadeGiveTheUnshadedColour) {
    RampTable table;
    table.set(1, {0.2f, 0.4f, 0.9f});
    table.set(2, {0.9f, 0.3f, 0.1f});
    for (float v : {0.0f, 0.05f, 0.2f, 0.3f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f}) {
        SCOPED_TRACE(::testing::Message() << "v " << v);
        for (int32_t code : {5, -5, 6, -6}) {
            expect_same(clcrgb(v, code, 2, table.data()), clcrgb(v, 0, 2, table.data()));
            expect_same(clcrgb(v, code), clcrgb(v, -2));
        }
    }
}

TEST(ColourSchemes, ShadedTableColourKeepsHueAndSaturationAndTakesTheShadeLightness) {
    RampTable table;
    table.set(1, {1, 0, 0});
    // SHADE 1: c = 2.6 (1 - sqrt(1/2)) = 0.7615224, lightness (1 + c) / 2.
    expect_colour(clcrgb(0.5f, 5, 1, table.data(), 1.0f), {1, 0.7615224f, 0.7615224f});
    // SHADE -1: c = -1.25 sqrt(1/2) = -0.8838835.
    expect_colour(clcrgb(0.5f, -6, 1, table.data(), -1.0f), {0.1161165f, 0, 0});
    // Small shades leave the colour alone.
    expect_same(clcrgb(0.5f, 5, 1, table.data(), 0.0005f), {1, 0, 0});
}

TEST(ColourSchemes, ShadedRainbowDarkensAndLightensEachSegmentItsOwnWay) {
    const float bright = 0.7615224f;
    const float dark = -0.8838835f;
    const std::vector<std::tuple<float, float, Rgb>> cases = {
        // segment A (t 0.8): lightened x + c (1 - x), darkened x (1 + c)
        {0.0f, 1.0f, {0.36f + bright * 0.64f, bright, 1}},
        {0.0f, -1.0f, {0.36f * (1 + dark), 0, 1 + dark}},
        // segment C (t 0.5): R = c, G unchanged, B = 1 - t (1 - c); dark: G + c
        {0.425f, 1.0f, {bright, 0.875f, 1 - 0.5f * (1 - bright)}},
        {0.425f, -1.0f, {0, 0, (1 + dark) * 0.5f}},
        // segment F (t 0.6, q 0.5625)
        {0.95f, 1.0f, {1, 0.5625f + bright * 0.4375f, 0.5625f + bright * 0.4375f}},
        {0.95f, -1.0f, {1 + dark / 2, 0.5625f * (1 + dark / 2), 0.5625f * (1 + dark / 2)}},
        // segment D (t 0.5)
        {0.625f, -1.0f, {0.5f * (1 + dark), 1 + dark, 0}},
    };
    for (const auto& [v, shade, expected] : cases) {
        SCOPED_TRACE(::testing::Message() << "v " << v << " shade " << shade);
        expect_colour(clcrgb(v, 5, 0, nullptr, shade), expected);
    }
}

TEST(ColourSchemes, ContrastIsAnExponentOnTheShadeFactor) {
    // CONTRAST 2: c = sqrt(0.7615224); segment A lightened by it.
    const float c = std::sqrt(0.7615224f);
    expect_colour(clcrgb(0.0f, 5, 0, nullptr, 1.0f, 2.0f), {0.36f + c * 0.64f, c, 1});
    // Contrasts within 0.01 of 1, and zero or negative ones, change nothing.
    for (float contrast : {1.005f, 0.0f, -2.0f})
        expect_same(clcrgb(0.0f, 5, 0, nullptr, 1.0f, contrast), clcrgb(0.0f, 5, 0, nullptr, 1.0f, 1.0f));
}

TEST(ColourSchemes, NotANumberGivesAColourWithinRange) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int32_t code : {0, 1, 2, -2, 5, 7, 9}) {
        SCOPED_TRACE(::testing::Message() << "code " << code);
        const Rgb c = clcrgb(nan, code, 0, nullptr, nan, nan);
        for (float x : {c.r, c.g, c.b}) {
            EXPECT_FALSE(std::isnan(x));
            EXPECT_GE(x, 0.0f);
            EXPECT_LE(x, 1.0f);
        }
    }
    expect_same(clcrgb(nan, 1), {0, 0, 0});
}

// COLORMAP's palette and count.
struct Palette {
    std::vector<int32_t> colours = std::vector<int32_t>(3 * kBitmap, -7);
    int32_t ncol = 0;
    int32_t red(int32_t i) const { return colours[i - 1]; }
    int32_t green(int32_t i) const { return colours[kBitmap + i - 1]; }
    int32_t blue(int32_t i) const { return colours[2 * kBitmap + i - 1]; }
};

Palette colormap(int32_t code, int32_t ncol, float azimuth = 0.0f, float inclination = 45.0f,
                 const std::vector<int32_t>& packed = std::vector<int32_t>(16, 0), int32_t ntab = 0,
                 const float* table = nullptr) {
    static const std::vector<float> empty(3 * kRamp, 0.0f);
    Palette p;
    p.ncol = ncol;
    COLORMAP(&code, &azimuth, &inclination, packed.data(), &ntab, table ? table : empty.data(), &p.ncol,
             p.colours.data());
    return p;
}

int32_t byte_of(float x) { return static_cast<int32_t>(std::lround(255.0f * x)); }

TEST(ColourSchemes, ColormapCountsByScheme) {
    const std::vector<std::tuple<int32_t, int32_t, int32_t>> cases = {
        {-5, 0, 227}, {4, 0, 227}, {5, 0, 227}, {6, 0, 227}, {-2, 0, 238}, {1, 0, 238}, {2, 0, 238},
        {9, 0, 238},  {3, 0, 18},  {7, 0, 218}, {8, 0, 218}, {0, 10, 12},  {-7, 5, 7},  {12, 30, 32},
        // a given count beyond the 256 entries stops at 254 colours; a negative one is none
        {0, 300, 256}, {0, -3, 2},
    };
    for (const auto& [code, ncol, expected] : cases) {
        SCOPED_TRACE(::testing::Message() << "code " << code << " ncol " << ncol);
        const Palette p = colormap(code, ncol);
        EXPECT_EQ(p.ncol, expected);
        EXPECT_EQ(p.red(1), 255);
        EXPECT_EQ(p.green(1), 255);
        EXPECT_EQ(p.blue(1), 255);
        EXPECT_EQ(p.red(2), 0);
        EXPECT_EQ(p.green(2), 0);
        EXPECT_EQ(p.blue(2), 0);
        // nothing after the last entry is written
        if (expected < kBitmap) {
            EXPECT_EQ(p.red(expected + 1), -7);
        }
    }
}

TEST(ColourSchemes, ColormapOfTheRainbowStopsShortOfBothEnds) {
    const Palette p = colormap(2, 0);
    ASSERT_EQ(p.ncol, 238);
    for (int32_t e : {1, 100, 236}) {
        const Rgb c = clcrgb(static_cast<float>(e) / 237.0f, 2);
        EXPECT_EQ(p.red(e + 2), byte_of(c.r)) << e;
        EXPECT_EQ(p.green(e + 2), byte_of(c.g)) << e;
        EXPECT_EQ(p.blue(e + 2), byte_of(c.b)) << e;
    }
}

TEST(ColourSchemes, ColormapShadedSchemesRunTheValueFastestAndTheShadeSlowest) {
    for (int32_t code : {5, 6}) {
        const Palette p = colormap(code, 0);
        for (const auto& [s, i] : std::vector<std::pair<int, int>>{{0, 0}, {0, 14}, {7, 7}, {14, 3}, {10, 12}}) {
            const Rgb c = clcrgb(static_cast<float>(i) / 14.0f, code, 0, nullptr, static_cast<float>(s - 7) / 7.7777f);
            const int32_t entry = 3 + 15 * s + i;
            SCOPED_TRACE(::testing::Message() << "code " << code << " s " << s << " i " << i);
            EXPECT_EQ(p.red(entry), byte_of(c.r));
            EXPECT_EQ(p.green(entry), byte_of(c.g));
            EXPECT_EQ(p.blue(entry), byte_of(c.b));
        }
    }
    // -5 runs the values from 0 to 1 inclusive.
    const Palette p = colormap(-5, 0);
    EXPECT_EQ(p.red(3), byte_of(0.36f));
    EXPECT_EQ(p.blue(3), 255);
    EXPECT_EQ(p.red(227), 255);
    EXPECT_EQ(p.green(227), 255);
}

TEST(ColourSchemes, ColormapCode3SplitsGreenAndBlueOfWindowsColourValues) {
    std::vector<int32_t> packed(16);
    for (int32_t e = 0; e < 16; ++e) packed[e] = (e * 16) | ((255 - e) << 8) | ((e * 7 + 3) << 16);
    packed[5] = 0x00336699;
    const Palette p = colormap(3, 0, 0, 0, packed);
    ASSERT_EQ(p.ncol, 18);
    for (int32_t e = 1; e <= 16; ++e) {
        if (e == 6) continue;
        EXPECT_EQ(p.red(e + 2), (e - 1) * 16) << e;
        EXPECT_EQ(p.green(e + 2), 255 - (e - 1)) << e;
        EXPECT_EQ(p.blue(e + 2), (e - 1) * 7 + 3) << e;
    }
    EXPECT_EQ(p.red(8), 0x99);
    EXPECT_EQ(p.green(8), 0x66);
    EXPECT_EQ(p.blue(8), 0x33);
}

TEST(ColourSchemes, ColormapShadedGreyFacingTheLightIsBrightest) {
    // Light from straight above: the flat centre (a = b = 7) reflects fully,
    // (1 + 0.15) / 1.2 of 255.
    const Palette above = colormap(4, 0, 0.0f, 90.0f);
    EXPECT_EQ(above.red(3 + 15 * 7 + 7), 244);
    // Light 45 degrees up: a flat surface gets (sin 45 + cos 45) / (1 + cos 45).
    const Palette low = colormap(4, 0, 315.0f, 45.0f);
    EXPECT_EQ(low.red(3 + 15 * 7 + 7), 208);
    // Grey everywhere.
    for (int32_t e = 3; e <= 227; ++e) {
        EXPECT_EQ(low.red(e), low.green(e));
        EXPECT_EQ(low.red(e), low.blue(e));
    }
}

TEST(ColourSchemes, ColormapShadedGreyAgreesWithASurfaceNormalModelInPython) {
    if (!oracle::program_exists(oracle::kPython)) FAIL() << "python3 not available";
    testsupport::TempDir dir;
    // The facet whose slope angles have the sines t and u has the normal
    // (tan a, tan b, 1) normalised; its brightness under the light is the
    // cosine of the angle between them, rescaled from [cos(180 - inc), 1] to [0, 1].
    const std::string script = R"(import math
az, inc = math.radians(315.0), math.radians(45.0)
light = (math.sin(az) * math.cos(inc), math.cos(az) * math.cos(inc), math.sin(inc))
c0 = math.cos(math.pi - inc)
for a in range(15):
    for b in range(15):
        t = math.sin(math.radians((a - 7) * 12)); u = math.sin(math.radians((b - 7) * 12))
        p = t / math.sqrt(1 - t * t); q = u / math.sqrt(1 - u * u)
        n = math.sqrt(1 + p * p + q * q)
        normal = (p / n, q / n, 1 / n)
        e = (sum(x * y for x, y in zip(normal, light)) - c0) / (1 - c0)
        f = (min(max(e, 0.0), 1.0) + 0.15) / 1.2
        print(int(math.floor(255 * f + 0.5)))
)";
    const auto output = oracle::run_python(dir, script);
    ASSERT_TRUE(output);
    const auto lines = oracle::lines_of(*output);
    ASSERT_EQ(lines.size(), 225u);
    const Palette p = colormap(4, 0, 315.0f, 45.0f);
    for (int32_t e = 1; e <= 225; ++e) {
        // Single against double precision: a grey may round the other way.
        EXPECT_NEAR(p.red(e + 2), std::stoi(lines[e - 1]), 1) << "entry " << e;
    }
}

// GRIDVAL_TO_COLOUR.
struct GridColour {
    int32_t ierr = 99;
    int32_t r = -1, g = -1, b = -1;
};

GridColour gridval(float z, int32_t rev, int32_t mode, float zmin, float zmax, const std::vector<int32_t>& colours,
                   int32_t ncol, const std::vector<int32_t>* eqtab = nullptr, int32_t ntab = 0,
                   const float* table = nullptr) {
    static const std::vector<int32_t> identity = [] {
        std::vector<int32_t> t(4096);
        for (int32_t k = 0; k < 4096; ++k) t[k] = k + 1;
        return t;
    }();
    static const std::vector<float> empty(3 * kRamp, 0.0f);
    GridColour out;
    GRIDVAL_TO_COLOUR(&z, &rev, &mode, &zmin, &zmax, eqtab ? eqtab->data() : identity.data(), &ncol, colours.data(),
                      &ntab, table ? table : empty.data(), &out.r, &out.g, &out.b, &out.ierr);
    return out;
}

// A 256-entry bitmap table whose entry i is (i, 256 - i, i / 2).
std::vector<int32_t> numbered_colours() {
    std::vector<int32_t> c(3 * kBitmap);
    for (int32_t i = 1; i <= kBitmap; ++i) {
        c[i - 1] = i;
        c[kBitmap + i - 1] = 256 - i;
        c[2 * kBitmap + i - 1] = i / 2;
    }
    return c;
}

TEST(ColourSchemes, GridValueColourPicksTheTableEntryOfItsLevel) {
    const std::vector<int32_t> colours = numbered_colours();
    struct Case {
        float z;
        int32_t rev, mode, ncol;
        int32_t entry;
    };
    const std::vector<Case> cases = {
        {0.0f, 1, 1, 256, 1},       {-5.0f, 1, 1, 256, 1},
        // level 4096 is (4095 / 4096) x 255 = 254.9 of the way: entry 255
        {4095.0f, 1, 1, 256, 255},  {9999.0f, 1, 1, 256, 255},
        {2047.5f, 1, 1, 256, 128},  // level 2048
        {4095.0f, 2, 1, 256, 1},    // ZMAX reversed is level 1
        {4095.0f, 1, -1, 256, 1},
        {4095.0f, 2, -1, 256, 1},   // reversed once, not twice
        {0.0f, 2, 1, 256, 255},
        {100.0f, 1, 1, 1, 1},       // one colour: every value
        {3000.0f, 1, 1, 11, 8},     // level 3001: 3000/4096 x 10 = 7.3
        // logarithmic: level 10 becomes trunc(log10(10) / 3.61236 x 4096 + 1) = 1134
        {9.5f, 1, 3, 256, 71},
        {9.5f, 1, -3, 256, 185},  // level 2963
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "z " << c.z << " rev " << c.rev << " mode " << c.mode);
        const GridColour out = gridval(c.z, c.rev, c.mode, 0.0f, 4095.0f, colours, c.ncol);
        ASSERT_EQ(out.ierr, 0);
        EXPECT_EQ(out.r, c.entry);
        EXPECT_EQ(out.g, 256 - c.entry);
        EXPECT_EQ(out.b, c.entry / 2);
    }
}

TEST(ColourSchemes, GridValueLevelsFollowTheModeRules) {
    std::vector<int32_t> reversed(4096);
    for (int32_t k = 0; k < 4096; ++k) reversed[k] = 4096 - k;
    std::vector<int32_t> broken(4096, 99999);  // out-of-range table entries stay on the scale
    broken[0] = -5;
    struct Case {
        float z;
        int32_t rev, mode;
        const std::vector<int32_t>* eqtab;
        int32_t level;
    };
    const std::vector<Case> cases = {
        {0.5f, 1, 1, nullptr, 1},       {4094.99f, 1, 1, nullptr, 4095}, {4095.0f, 1, 1, nullptr, 4096},
        {10.0f, 1, 2, &reversed, 4086}, // level 11 through the table
        {10.0f, 1, -2, &reversed, 11},  // equalised and reversed
        {0.0f, 1, 2, &reversed, 1},     // the limits skip the table
        {4095.0f, 1, 2, &reversed, 4096},
        {0.5f, 1, 2, &broken, 1},       {10.0f, 1, 2, &broken, 4096},
        {9.5f, 1, 3, nullptr, 1134},    {0.5f, 1, 3, nullptr, 1},
        // the last level below ZMAX is 4095, log10(4095) / 3.61236 x 4096 + 1 = 4096.9
        {4094.5f, 1, 3, nullptr, 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "z " << c.z << " mode " << c.mode);
        EXPECT_EQ(imaging::grid_value_level(c.z, c.rev, c.mode, 0.0f, 4095.0f, c.eqtab ? c.eqtab->data() : nullptr),
                  c.level);
    }
}

TEST(ColourSchemes, GridValueColourInterpolatesARampTable) {
    RampTable table;
    table.set(1, {0, 0, 0});
    table.set(2, {1, 1, 1});
    const std::vector<int32_t> colours = numbered_colours();
    const std::vector<std::pair<float, int32_t>> cases = {{0.0f, 0}, {4095.0f, 255}, {2047.5f, 127}};
    for (const auto& [z, grey] : cases) {
        const GridColour out = gridval(z, 1, 1, 0.0f, 4095.0f, colours, 256, nullptr, 2, table.data());
        ASSERT_EQ(out.ierr, 0);
        EXPECT_EQ(out.r, grey) << z;
        EXPECT_EQ(out.g, grey) << z;
        EXPECT_EQ(out.b, grey) << z;
    }
}

TEST(ColourSchemes, GridValueColourRefusesWithoutWritingTheColour) {
    const std::vector<int32_t> colours = numbered_colours();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float z, zmin, zmax;
        int32_t ncol;
        int32_t ierr;
    };
    const std::vector<Case> cases = {
        {1.0f, 5.0f, 5.0f, 256, -1},
        {1.0f, 6.0f, 5.0f, 256, -1},
        {1.0f, nan, 5.0f, 256, -1},
        // a dummy node is never coloured as data
        {-1e32f, 0.0f, 10.0f, 256, -2},
        {-1e30f, 0.0f, 10.0f, 256, -2},
        {nan, 0.0f, 10.0f, 256, -2},
        {1.0f, 0.0f, 10.0f, 0, -3},
        {1.0f, 0.0f, 10.0f, 257, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "z " << c.z << " zmin " << c.zmin << " zmax " << c.zmax);
        const GridColour out = gridval(c.z, 1, 1, c.zmin, c.zmax, colours, c.ncol);
        EXPECT_EQ(out.ierr, c.ierr);
        EXPECT_EQ(out.r, -1);
        EXPECT_EQ(out.g, -1);
        EXPECT_EQ(out.b, -1);
    }
    // -1e30 is a dummy, anything above it a value below the range.
    EXPECT_EQ(gridval(-0.99e30f, 1, 1, 0.0f, 10.0f, colours, 256).ierr, 0);
}

// Any argument left null, one at a time: COLORMAP leaves the count and the
// colours as they were, GRIDVAL_TO_COLOUR reports no colours and leaves the
// colour alone.
TEST(ColourSchemes, NullArgumentsChangeNothing) {
    for (int k = 0; k < 6; ++k) {
        const auto p = [k](auto* pointer, int i) { return i == k ? nullptr : pointer; };
        int32_t code = 1, ntab = 0, ncol = 77;
        float azimuth = 0.0f, inclination = 45.0f;
        const std::vector<int32_t> packed(16, 0);
        const std::vector<float> table(3 * kRamp, 0.0f);
        std::vector<int32_t> colours(3 * kBitmap, -7);
        COLORMAP(p(&code, 0), p(&azimuth, 1), p(&inclination, 2), packed.data(), p(&ntab, 3), table.data(),
                 p(&ncol, 4), p(colours.data(), 5));
        EXPECT_EQ(ncol, 77) << "argument " << k;
        EXPECT_EQ(colours[0], -7) << "argument " << k;
    }
    const std::vector<int32_t> colours = numbered_colours();
    for (int k = 0; k < 10; ++k) {
        const auto p = [k](auto* pointer, int i) { return i == k ? nullptr : pointer; };
        float z = 5.0f, zmin = 0.0f, zmax = 10.0f;
        int32_t rev = 0, mode = 0, ncol = kBitmap, ntab = 0, r = -1, g = -1, b = -1, ierr = 99;
        std::vector<int32_t> eqtab(4096, 1);
        const std::vector<float> table(3 * kRamp, 0.0f);
        GRIDVAL_TO_COLOUR(p(&z, 0), p(&rev, 1), p(&mode, 2), p(&zmin, 3), p(&zmax, 4), eqtab.data(), p(&ncol, 5),
                          colours.data(), p(&ntab, 6), table.data(), p(&r, 7), p(&g, 8), p(&b, 9), &ierr);
        EXPECT_EQ(ierr, imaging::kGridColourNoColours) << "argument " << k;
        EXPECT_EQ(r, -1) << "argument " << k;
    }
}

} // namespace
