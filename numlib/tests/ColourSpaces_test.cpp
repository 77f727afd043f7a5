// RGBHSL, HSLRGB, RGBHSV and HSVRGB: the hand-checked values, round trips, and
// Python's colorsys (hue, lightness, saturation) as an independent oracle.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "quantrel.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

// About eight float steps just below 1, so the hand-checked values allow for little more than
// rounding. The round trips and the Python comparisons mostly use the looser 1e-5.
constexpr float kTolerance = 1e-6f;
// Distance of a pure primary from the grey axis: (1,0,0) less its grey part (1/3,1/3,1/3) leaves
// (2/3,-1/3,-1/3), whose length is sqrt(6/9). The next constant is the length of that grey part.
constexpr float kSqrtTwoThirds = 0.81649655f;
constexpr float kInverseSqrtThree = 0.57735026f;
constexpr float kPi = 3.1415927f;

struct Rgb {
    float r, g, b;
};

// The hue is counted in sextants, with red at 0, green at 2 and blue at 4. It runs from -1 up to
// 5, so the colours between magenta and red are negative.
struct HslCase {
    Rgb rgb;
    float h, s, l;
};

TEST(ColourSpaces, RgbhslGivesSextantHuesWithRedTestedFirst) {
    // For (0.2, 0.4, 0.6) blue is the maximum, so h = 4 + (0.2 - 0.4) / 0.4 = 3.5, l = (0.6 + 0.2)
    // / 2 = 0.4 and s = 0.4 / 0.8 = 0.5. Above l = 0.5 the divisor of s becomes 2 - max - min:
    // (0.9, 0.6, 0.7) gives 0.3 / 0.5 = 0.6.
    const std::vector<HslCase> cases = {
        {{0.5f, 0.5f, 0.5f}, 0.0f, 0.0f, 0.5f},
        {{1.0f, 0.0f, 0.0f}, 0.0f, 1.0f, 0.5f},
        {{0.0f, 1.0f, 0.0f}, 2.0f, 1.0f, 0.5f},
        {{0.0f, 0.0f, 1.0f}, 4.0f, 1.0f, 0.5f},
        {{1.0f, 0.0f, 1.0f}, -1.0f, 1.0f, 0.5f},  // magenta: red is the first maximum
        {{1.0f, 1.0f, 0.0f}, 1.0f, 1.0f, 0.5f},
        {{0.0f, 1.0f, 1.0f}, 3.0f, 1.0f, 0.5f},
        {{1.0f, 1.0f, 1.0f}, 0.0f, 0.0f, 1.0f},
        {{0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f},
        {{0.2f, 0.4f, 0.6f}, 3.5f, 0.5f, 0.4f},
        {{0.9f, 0.6f, 0.7f}, -1.0f / 3.0f, 0.6f, 0.75f},
    };
    for (const HslCase& c : cases) {
        // No case expects 9, so an output that RGBHSL leaves unwritten fails the checks.
        float h = 9, s = 9, l = 9;
        RGBHSL(&c.rgb.r, &c.rgb.g, &c.rgb.b, &h, &s, &l);
        SCOPED_TRACE(::testing::Message() << c.rgb.r << "," << c.rgb.g << "," << c.rgb.b);
        EXPECT_NEAR(h, c.h, kTolerance);
        EXPECT_NEAR(s, c.s, kTolerance);
        EXPECT_NEAR(l, c.l, kTolerance);
    }
}

TEST(ColourSpaces, RgbhslReadsItsArgumentsClampedWithoutChangingThem) {
    // One channel above the range, one below and one inside; the results must equal those of the
    // clamped colour (1, 0, 0.5).
    float r = 1.2f, g = -0.1f, b = 0.5f;
    float h = 0, s = 0, l = 0;
    RGBHSL(&r, &g, &b, &h, &s, &l);
    EXPECT_EQ(r, 1.2f);
    EXPECT_EQ(g, -0.1f);
    EXPECT_EQ(b, 0.5f);
    float r1 = 1.0f, g1 = 0.0f, b1 = 0.5f, h1 = 0, s1 = 0, l1 = 0;
    RGBHSL(&r1, &g1, &b1, &h1, &s1, &l1);
    // Exact equality is meant: after clamping, both calls work on the same three numbers.
    EXPECT_EQ(h, h1);
    EXPECT_EQ(s, s1);
    EXPECT_EQ(l, l1);
}

TEST(ColourSpaces, HslrgbOfGreyAndPureRedAndItsExtrapolation) {
    struct Case {
        float h, s, l;
        Rgb rgb;
    };
    // With s = 1 and l = 0.25 the channels span 0 to 0.5, so hue 2 gives green 0.5. With s = 0 the
    // hue has no effect. At hue 6 red follows the rising line of the last sextant, (6 - 4) * 1 =
    // 2.
    const std::vector<Case> cases = {
        {3.0f, 0.0f, 0.3f, {0.3f, 0.3f, 0.3f}},
        {0.0f, 1.0f, 0.5f, {1.0f, 0.0f, 0.0f}},
        {2.0f, 1.0f, 0.25f, {0.0f, 0.5f, 0.0f}},
        {-0.5f, 1.0f, 0.5f, {1.0f, 0.0f, 0.5f}},
        // Not clamped: a hue beyond 5 extrapolates the last sextant.
        {6.0f, 1.0f, 0.5f, {2.0f, 0.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        float r = 9, g = 9, b = 9;
        HSLRGB(&c.h, &c.s, &c.l, &r, &g, &b);
        SCOPED_TRACE(::testing::Message() << c.h << "," << c.s << "," << c.l);
        EXPECT_NEAR(r, c.rgb.r, kTolerance);
        EXPECT_NEAR(g, c.rgb.g, kTolerance);
        EXPECT_NEAR(b, c.rgb.b, kTolerance);
    }
}

// Here h is an angle in radians, s a distance from the grey axis and v a length along it, so v
// reaches sqrt(3) for white rather than 1.
struct HsvCase {
    Rgb rgb;
    float h, s, v;
};

TEST(ColourSpaces, RgbhsvGivesTheRotatedCubeCoordinates) {
    // Hue 0 points at blue, which puts red at 4 pi / 3. A grey has no direction and is expected at
    // pi / 2. For (1, 0, 0.5) the offset from grey is (0.5, -0.5, 0): s = sqrt(0.5) and the hue is
    // 3 pi / 2.
    const std::vector<HsvCase> cases = {
        {{0.0f, 0.0f, 1.0f}, 0.0f, kSqrtTwoThirds, kInverseSqrtThree},
        {{1.0f, 1.0f, 1.0f}, kPi / 2.0f, 0.0f, 1.7320508f},
        {{1.0f, 0.0f, 0.0f}, kPi + std::atan(std::sqrt(3.0f)), kSqrtTwoThirds, kInverseSqrtThree},
        {{1.0f, 0.0f, 0.5f}, 4.712389f, 0.70710677f, 0.8660254f},  // x exactly 0, y below 0
        {{0.0f, 0.0f, 0.0f}, kPi / 2.0f, 0.0f, 0.0f},
    };
    for (const HsvCase& c : cases) {
        // RGBHSV writes the clamped channels back through its pointers, so it needs a copy of the
        // const case.
        Rgb in = c.rgb;
        float h = 9, s = 9, v = 9;
        RGBHSV(&in.r, &in.g, &in.b, &h, &s, &v);
        SCOPED_TRACE(::testing::Message() << c.rgb.r << "," << c.rgb.g << "," << c.rgb.b);
        // Floats near 4.7 are about 5e-7 apart, so kTolerance would leave the hue only two steps
        // of rounding.
        EXPECT_NEAR(h, c.h, 1e-5f);
        EXPECT_NEAR(s, c.s, kTolerance);
        EXPECT_NEAR(v, c.v, kTolerance);
    }
    EXPECT_NEAR(kPi + std::atan(std::sqrt(3.0f)), 4.18879f, 1e-5f);
}

// Unlike RGBHSL, this conversion changes the caller's variables; callers that still need the raw
// colour must keep a copy.
TEST(ColourSpaces, RgbhsvClampsItsArgumentsInPlace) {
    float r = 2.0f, g = 0.5f, b = -1.0f, h = 0, s = 0, v = 0;
    RGBHSV(&r, &g, &b, &h, &s, &v);
    EXPECT_EQ(r, 1.0f);
    EXPECT_EQ(g, 0.5f);
    EXPECT_EQ(b, 0.0f);
}

TEST(ColourSpaces, HsvrgbWithoutSaturationGivesGreyAndClampsItsResults) {
    const float h = 1.0f, s = 0.0f, v = 0.8f;
    float r = 0, g = 0, b = 0;
    HSVRGB(&h, &s, &v, &r, &g, &b);
    EXPECT_NEAR(r, 0.8f / 1.7320508f, kTolerance);
    EXPECT_NEAR(g, 0.8f / 1.7320508f, kTolerance);
    EXPECT_NEAR(b, 0.8f / 1.7320508f, kTolerance);
    // No colour of the cube lies this far from the grey axis. Unclamped, h = 1, s = 3 and v = 2
    // would give about (-1.29, 2.28, 2.48), so both limits are exercised.
    const float far = 3.0f, big = 2.0f;
    HSVRGB(&h, &far, &big, &r, &g, &b);
    for (float c : {r, g, b}) {
        EXPECT_GE(c, 0.0f);
        EXPECT_LE(c, 1.0f);
    }
}

// Colours over the cube (its corners, edges and inside), plus some outside it.
std::vector<Rgb> sample_colours() {
    std::vector<Rgb> colours;
    // Seven levels give 343 colours, among them greys, which have no hue, and ties for the largest
    // channel. The order must stay the same from call to call, because the Python tests pair
    // output line i with colour i.
    const float levels[] = {0.0f, 0.1f, 0.25f, 0.5f, 0.6f, 0.9f, 1.0f};
    for (float r : levels)
        for (float g : levels)
            for (float b : levels) colours.push_back({r, g, b});
    colours.push_back({1.5f, -0.2f, 0.3f});
    colours.push_back({-1.0f, 0.4f, 2.0f});
    return colours;
}

float clamp_unit(float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }

TEST(ColourSpaces, BothPairsGiveTheClampedColourBack) {
    for (const Rgb& c : sample_colours()) {
        SCOPED_TRACE(::testing::Message() << c.r << "," << c.g << "," << c.b);
        float h = 0, s = 0, l = 0, r = 0, g = 0, b = 0;
        RGBHSL(&c.r, &c.g, &c.b, &h, &s, &l);
        HSLRGB(&h, &s, &l, &r, &g, &b);
        // Both forward conversions clamp, so an outside colour such as (1.5, -0.2, 0.3) comes back
        // as (1, 0, 0.3).
        EXPECT_NEAR(r, clamp_unit(c.r), 1e-5f);
        EXPECT_NEAR(g, clamp_unit(c.g), 1e-5f);
        EXPECT_NEAR(b, clamp_unit(c.b), 1e-5f);

        Rgb in = c;
        float v = 0;
        RGBHSV(&in.r, &in.g, &in.b, &h, &s, &v);
        // The accepted hues span one full turn, open at -pi / 2 and closed at 3 pi / 2; the small
        // addition on the upper limit covers rounding.
        EXPECT_GT(h, -kPi / 2.0f);
        EXPECT_LE(h, 1.5f * kPi + 1e-6f);
        HSVRGB(&h, &s, &v, &r, &g, &b);
        EXPECT_NEAR(r, clamp_unit(c.r), 1e-5f);
        EXPECT_NEAR(g, clamp_unit(c.g), 1e-5f);
        EXPECT_NEAR(b, clamp_unit(c.b), 1e-5f);
    }
}

TEST(ColourSpaces, NotANumberGivesAResultWithoutFailing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    float h = 9, s = 9, l = 9;
    RGBHSL(&nan, &nan, &nan, &h, &s, &l);
    EXPECT_EQ(h, 0.0f);  // no channel equals the maximum
    // One NaN channel is enough to spoil the sum behind v, provided the clamping lets it through
    // instead of replacing it with 0 or 1.
    float r = nan, g = 0.5f, b = 0.5f, v = 0;
    RGBHSV(&r, &g, &b, &h, &s, &v);
    EXPECT_TRUE(std::isnan(v));
}

// Runs a Python script over the sample colours (one "r g b" per line in a
// file) and returns its lines, or nothing when the interpreter is absent.
std::optional<std::vector<std::string>> python_over_colours(const testsupport::TempDir& dir, const std::string& script) {
    std::ostringstream input;
    // Nine significant digits identify a float uniquely, so Python starts from the same colours.
    input.precision(9);
    for (const Rgb& c : sample_colours()) input << c.r << ' ' << c.g << ' ' << c.b << '\n';
    const std::string data = dir.write("colours.txt", input.str());
    const auto output = oracle::run_python(dir, script, data);
    if (!output) return std::nullopt;
    return oracle::lines_of(*output);
}

TEST(ColourSpaces, RgbhslAgreesWithPythonColorsys) {
    testsupport::TempDir dir;
    // colorsys gives the hue as a fraction of a turn from 0 to 1; in sextants
    // from -1 up to 5 it is 6 h, less 6 from 5 on.
    const auto lines = python_over_colours(dir, R"(import colorsys, sys
for line in open(sys.argv[1]):
    r, g, b = (min(max(float(x), 0.0), 1.0) for x in line.split())
    h, l, s = colorsys.rgb_to_hls(r, g, b)
    h6 = 6.0 * h
    if h6 >= 5.0:
        h6 -= 6.0
    print('%.9f %.9f %.9f' % (h6, s, l))
)");
    // FAIL leaves the test, so lines holds a value from here on. A missing interpreter counts as a
    // failure, not as a skip.
    if (!lines) FAIL() << "python3 not available";
    const std::vector<Rgb> colours = sample_colours();
    // ASSERT stops the test on a short output, before the loop could index past its end.
    ASSERT_EQ(lines->size(), colours.size());
    for (size_t i = 0; i < colours.size(); ++i) {
        const Rgb& c = colours[i];
        std::istringstream fields((*lines)[i]);
        // The script prints hue, saturation, lightness, although colorsys itself returns lightness
        // before saturation.
        double eh = 0, es = 0, el = 0;
        fields >> eh >> es >> el;
        float h = 0, s = 0, l = 0;
        RGBHSL(&c.r, &c.g, &c.b, &h, &s, &l);
        SCOPED_TRACE(::testing::Message() << c.r << "," << c.g << "," << c.b);
        EXPECT_NEAR(h, eh, 1e-5);
        EXPECT_NEAR(s, es, 1e-5);
        EXPECT_NEAR(l, el, 1e-6);
    }
}

TEST(ColourSpaces, HslrgbAgreesWithPythonColorsys) {
    testsupport::TempDir dir;
    // The sample colours are read as (hue fraction, lightness, saturation).
    const auto lines = python_over_colours(dir, R"(import colorsys, sys
for line in open(sys.argv[1]):
    h, l, s = (min(max(float(x), 0.0), 1.0) for x in line.split())
    print('%.9f %.9f %.9f' % colorsys.hls_to_rgb(h, l, s))
)");
    if (!lines) FAIL() << "python3 not available";
    const std::vector<Rgb> colours = sample_colours();
    ASSERT_EQ(lines->size(), colours.size());
    for (size_t i = 0; i < colours.size(); ++i) {
        float turn = clamp_unit(colours[i].r), l = clamp_unit(colours[i].g), s = clamp_unit(colours[i].b);
        // colorsys takes the hue modulo one turn; the sextant hue runs from -1.
        float h = 6.0f * turn;
        // A turn of 0.9 gives 5.4 and becomes -0.6; a full turn gives 6 and becomes 0. Without
        // this step HSLRGB would extrapolate beyond 5 and disagree with Python.
        if (h >= 5.0f) h -= 6.0f;
        std::istringstream fields((*lines)[i]);
        double er = 0, eg = 0, eb = 0;
        fields >> er >> eg >> eb;
        float r = 0, g = 0, b = 0;
        HSLRGB(&h, &s, &l, &r, &g, &b);
        SCOPED_TRACE(::testing::Message() << "h " << h << " s " << s << " l " << l);
        EXPECT_NEAR(r, er, 1e-5);
        EXPECT_NEAR(g, eg, 1e-5);
        EXPECT_NEAR(b, eb, 1e-5);
    }
}

TEST(ColourSpaces, RgbhsvAgreesWithTheGeometryOfTheGreyAxis) {
    testsupport::TempDir dir;
    // V is the projection on the unit grey axis, S the distance from that
    // axis, and the hue the angle from the direction of pure blue's offset,
    // counter-clockwise towards the green-minus-red direction.
    const auto lines = python_over_colours(dir, R"(import math, sys
for line in open(sys.argv[1]):
    c = [min(max(float(x), 0.0), 1.0) for x in line.split()]
    v = sum(c) / math.sqrt(3.0)
    off = [x - v / math.sqrt(3.0) for x in c]
    s = math.sqrt(sum(x * x for x in off))
    ex = [-1 / math.sqrt(6.0), -1 / math.sqrt(6.0), 2 / math.sqrt(6.0)]
    ey = [-1 / math.sqrt(2.0), 1 / math.sqrt(2.0), 0.0]
    px = sum(a * b for a, b in zip(off, ex))
    py = sum(a * b for a, b in zip(off, ey))
    print('%.9f %.9f %.9f %.9f' % (v, s, math.cos(math.atan2(py, px)), math.sin(math.atan2(py, px))))
)");
    if (!lines) FAIL() << "python3 not available";
    const std::vector<Rgb> colours = sample_colours();
    ASSERT_EQ(lines->size(), colours.size());
    for (size_t i = 0; i < colours.size(); ++i) {
        // A copy again, since RGBHSV clamps it; the trace below prints the untouched colour from
        // the list.
        Rgb c = colours[i];
        std::istringstream fields((*lines)[i]);
        double ev = 0, es = 0, ecos = 0, esin = 0;
        fields >> ev >> es >> ecos >> esin;
        float h = 0, s = 0, v = 0;
        RGBHSV(&c.r, &c.g, &c.b, &h, &s, &v);
        SCOPED_TRACE(::testing::Message() << colours[i].r << "," << colours[i].g << "," << colours[i].b);
        EXPECT_NEAR(v, ev, 1e-5);
        EXPECT_NEAR(s, es, 1e-5);
        // Close to the grey axis the direction is only rounding noise, so the hue is left
        // unchecked. Elsewhere cosine and sine are compared because atan2 may differ by a turn:
        // red is about -2.094 there and 4.189 here.
        if (es > 1e-4) {
            EXPECT_NEAR(std::cos(h), ecos, 1e-4);
            EXPECT_NEAR(std::sin(h), esin, 1e-4);
        }
    }
}

} // namespace
