// Tests of the numeric, angle and byte-order routines of UTIL: the documented
// worked values, edge values (zero, not-a-number, infinities, degenerate
// segments), and tables checked against Python's struct and math modules.
#include "common/foundation/UTIL_numeric.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kPiUsed = 3.14159265358979;
constexpr double kHalfPiUsed = 1.570796326794895;

std::string hex_bytes(const uint8_t* bytes, size_t n) {
    std::string out;
    char buf[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, "%02x", bytes[i]);
        out += buf;
    }
    return out;
}

std::string hex_of_text(const std::string& text) {
    return hex_bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// Bits of a double, most significant first, as 16 hex digits (exact transport of
// any value, not-a-number included, to the Python oracle).
std::string bits_hex(double v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx",
                  static_cast<unsigned long long>(std::bit_cast<uint64_t>(v)));
    return buf;
}

std::string bits_hex(float v) {
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08x", std::bit_cast<uint32_t>(v));
    return buf;
}

double double_of_bits_hex(const std::string& hex) {
    return std::bit_cast<double>(static_cast<uint64_t>(std::stoull(hex, nullptr, 16)));
}

// Runs a Python script (struct and math imported; helpers d(hex) -> double and
// f(hex) -> float value of single bits) and returns its output lines, one per case.
std::optional<std::vector<std::string>> run_python(const std::string& body) {
    if (!oracle::program_exists(oracle::kPython)) {
        return std::nullopt;
    }
    testsupport::TempDir dir;
    const std::string script = dir.write("oracle.py",
        "import struct, math\n"
        "def d(h): return struct.unpack('>d', bytes.fromhex(h))[0]\n"
        "def f(h): return struct.unpack('>f', bytes.fromhex(h))[0]\n"
        "def hx(v): return struct.pack('>d', v).hex()\n" + body);
    auto out = oracle::run(std::string(oracle::kPython) + " " + script);
    if (!out) {
        ADD_FAILURE() << "the Python oracle failed on:\n" << body;
        return std::vector<std::string>{};
    }
    return oracle::lines_of(*out);
}

// Difference of two angles in radians, brought into -pi..pi.
double angle_difference(double a, double b) {
    return std::remainder(a - b, 2 * M_PI);
}

// ---- byte order ------------------------------------------------------------------

const std::vector<double> kByteOrderValues = {
    1.0, -2.0, 0.1, -123456.789, M_PI, 1e308, -1e-308,
    std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
    std::numeric_limits<double>::denorm_min(), 2.5e-310, -kInf, kInf, kNaN,
    1.0000000000000002, 3.0e-5, 65536.0, -0.75};

TEST(UTILNumericBytes, ReverseByteArrayHandlesEveryLength) {
    struct Case {
        std::vector<uint8_t> in, out;
    };
    const std::vector<Case> cases = {
        {{}, {}}, {{7}, {7}}, {{1, 2}, {2, 1}}, {{1, 2, 3}, {3, 2, 1}},
        {{1, 2, 3, 4, 5, 6, 7, 8}, {8, 7, 6, 5, 4, 3, 2, 1}}};
    for (auto c : cases) {
        UTIL::reverse_byte_array(c.in);
        EXPECT_EQ(c.in, c.out);
    }
}

TEST(UTILNumericBytes, DoubleToIeeeBytesWorkedValues) {
    struct Case {
        double value;
        UTIL::IeeeImage bytes;
    };
    const std::vector<Case> cases = {
        {1.0, {63, 240, 0, 0, 0, 0, 0, 0}},
        {-2.0, {192, 0, 0, 0, 0, 0, 0, 0}},
        {0.0, {0, 0, 0, 0, 0, 0, 0, 0}},
        {-0.0, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        UTIL::IeeeImage out{};
        out.fill(0xAA);
        UTIL::double_to_ieee_bytes(c.value, out, 1);
        EXPECT_EQ(out, c.bytes) << c.value;
    }
}

TEST(UTILNumericBytes, NegativeFlagReversesTheImage) {
    UTIL::IeeeImage out{};
    UTIL::double_to_ieee_bytes(1.0, out, -1);
    EXPECT_EQ(out, (UTIL::IeeeImage{0, 0, 0, 0, 0, 0, 240, 63}));
}

TEST(UTILNumericBytes, PutDoublesOrdersEachColumn) {
    const UTIL::IeeeValues values = {1.0, -2.0, 0.0};
    UTIL::IeeeColumns big{}, little{}, other{};
    UTIL::put_doubles_as_ieee_bytes(1, values, big, 1);
    UTIL::put_doubles_as_ieee_bytes(2, values, little, 1);
    UTIL::put_doubles_as_ieee_bytes(0, values, other, 1);
    EXPECT_EQ(big[0], (UTIL::IeeeImage{63, 240, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(big[1], (UTIL::IeeeImage{192, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(big[2], (UTIL::IeeeImage{}));
    EXPECT_EQ(little[0], (UTIL::IeeeImage{0, 0, 0, 0, 0, 0, 240, 63}));
    EXPECT_EQ(little[1], (UTIL::IeeeImage{0, 0, 0, 0, 0, 0, 0, 192}));
    EXPECT_EQ(other, little);
}

TEST(UTILNumericBytes, NumberToFourBytesWorkedValues) {
    EXPECT_EQ(UTIL::number_to_four_bytes_text(1.0f, 0.0f), std::string("\x3f\x80\x00\x00", 4));
    // 2.5 x 1 rounds to the even 2; -3.5 x 1 to -4.
    EXPECT_EQ(UTIL::number_to_four_bytes_text(2.5f, 1.0f), std::string("\x00\x00\x00\x02", 4));
    EXPECT_EQ(UTIL::number_to_four_bytes_text(-3.5f, 1.0f), std::string("\xff\xff\xff\xfc", 4));
    EXPECT_EQ(UTIL::number_to_four_bytes_text(1.5f, 1000.0f), std::string("\x00\x00\x05\xdc", 4));
    // A negative scale means the bit image.
    EXPECT_EQ(UTIL::number_to_four_bytes_text(-2.0f, -1.0f), std::string("\xc0\x00\x00\x00", 4));
}

TEST(UTILNumericBytes, NumberToFourBytesOverflowsOutsideTheLongRange) {
    EXPECT_THROW(UTIL::number_to_four_bytes_text(3e9f, 1.0f), std::overflow_error);
    EXPECT_THROW(UTIL::number_to_four_bytes_text(-3e9f, 1.0f), std::overflow_error);
    EXPECT_THROW(UTIL::number_to_four_bytes_text(std::numeric_limits<float>::quiet_NaN(), 1.0f),
                 std::overflow_error);
    EXPECT_THROW(UTIL::number_to_four_bytes_text(std::numeric_limits<float>::infinity(), 2.0f),
                 std::overflow_error);
    // -2^31 itself fits.
    EXPECT_EQ(UTIL::number_to_four_bytes_text(-2147483648.0f, 1.0f),
              std::string("\x80\x00\x00\x00", 4));
}

TEST(UTILNumericBytes, AgreeWithPythonStruct) {
    std::ostringstream body;
    for (double v : kByteOrderValues) {
        const std::string h = bits_hex(v);
        // double image, swapped double, its swapped image
        body << "print(hx(d('" << h << "')), struct.pack('<d', d('" << h << "')).hex())\n";
    }
    auto lines = run_python(body.str());
    if (!lines) FAIL() << "no " << oracle::kPython;
    ASSERT_EQ(lines->size(), kByteOrderValues.size());
    for (size_t i = 0; i < kByteOrderValues.size(); ++i) {
        const double v = kByteOrderValues[i];
        std::istringstream in((*lines)[i]);
        std::string big, little;
        in >> big >> little;
        UTIL::IeeeImage image{};
        UTIL::double_to_ieee_bytes(v, image, 1);
        if (v == 0) {
            EXPECT_EQ(hex_bytes(image.data(), 8), "0000000000000000");
        } else {
            EXPECT_EQ(hex_bytes(image.data(), 8), big) << v;
        }
        // Swapping reads the value's memory in the other order: its little-endian
        // image read as big-endian.
        EXPECT_EQ(bits_hex(UTIL::swap_bytes_double(v)), little) << v;
        EXPECT_EQ(bits_hex(UTIL::swap_bytes_double(UTIL::swap_bytes_double(v))), bits_hex(v));
    }
}

TEST(UTILNumericBytes, SwapLongAgreesWithPythonStruct) {
    const std::vector<int32_t> values = {0, 1, -1, 0x12345678, -2147483647 - 1, 2147483647,
                                         256, -256, 0x00FF00FF};
    std::ostringstream body;
    for (int32_t v : values) {
        body << "print(struct.unpack('<i', struct.pack('>i', " << v << "))[0])\n";
    }
    auto lines = run_python(body.str());
    if (!lines) FAIL() << "no " << oracle::kPython;
    ASSERT_EQ(lines->size(), values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(UTIL::swap_bytes_long(values[i]), std::stol((*lines)[i])) << values[i];
    }
}

TEST(UTILNumericBytes, FourBytesTextAgreesWithPythonStruct) {
    struct Case {
        float value, scale;
    };
    const std::vector<Case> cases = {
        {1.0f, 0.0f},     {-2.5f, 0.0f},   {3.14159f, -1.0f}, {1e-40f, 0.0f},
        {0.1f, 1000.0f},  {2.5f, 1.0f},    {3.5f, 1.0f},      {-0.5f, 1.0f},
        {12345.678f, 100.0f}, {-7.25f, 4.0f}, {1e9f, 2.0f},   {1e9f, 3.0f},
        {2147483520.0f, 1.0f}, {1e30f, 1e10f}, {0.3333333f, 3.0f}};
    std::ostringstream body;
    body << "def four(v, s):\n"
            "    if s > 0:\n"
            "        try:\n"
            "            p = struct.unpack('f', struct.pack('f', v * s))[0]\n"
            "        except OverflowError:\n"
            "            return 'OVERFLOW'\n"
            "        if math.isinf(p) or math.isnan(p): return 'OVERFLOW'\n"
            "        n = round(p)\n"
            "        if n < -2**31 or n > 2**31 - 1: return 'OVERFLOW'\n"
            "        return struct.pack('>i', n).hex()\n"
            "    return struct.pack('>f', v).hex()\n";
    for (const auto& c : cases) {
        body << "print(four(f('" << bits_hex(c.value) << "'), f('" << bits_hex(c.scale) << "')))\n";
    }
    auto lines = run_python(body.str());
    if (!lines) FAIL() << "no " << oracle::kPython;
    ASSERT_EQ(lines->size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        const std::string& expected = (*lines)[i];
        if (expected == "OVERFLOW") {
            EXPECT_THROW(UTIL::number_to_four_bytes_text(c.value, c.scale), std::overflow_error)
                << c.value << " x " << c.scale;
        } else {
            const std::string text = UTIL::number_to_four_bytes_text(c.value, c.scale);
            ASSERT_EQ(text.size(), 4u);
            EXPECT_EQ(hex_of_text(text), expected) << c.value << " x " << c.scale;
        }
    }
}

// ---- angles and geometry -------------------------------------------------------------

TEST(UTILNumericAngles, VectorAngleWorkedValues) {
    const double up = UTIL::vector_angle(1, 0.0);
    EXPECT_LT(up, M_PI / 2);
    EXPECT_GT(up, M_PI / 2 - 1e-8);
    EXPECT_EQ(UTIL::vector_angle(0, 0.0), 0.0);
    EXPECT_EQ(UTIL::vector_angle(0, -1.0), kPiUsed);
    EXPECT_NEAR(UTIL::vector_angle(-1, -1.0), -3 * M_PI / 4, 1e-14);
    EXPECT_NEAR(UTIL::vector_angle(1, -1.0), 3 * M_PI / 4, 1e-14);
    EXPECT_NEAR(UTIL::vector_angle(-1, 1.0), -M_PI / 4, 1e-14);
    EXPECT_TRUE(std::isnan(UTIL::vector_angle(kNaN, 1.0)));
}

TEST(UTILNumericAngles, VectorAngleWritesTheSubstituteBack) {
    double dx = 0;
    UTIL::vector_angle(2, dx);
    EXPECT_EQ(dx, 1e-9);
    double other = -3;
    UTIL::vector_angle(2, other);
    EXPECT_EQ(other, -3);
}

TEST(UTILNumericAngles, VectorAngleAgreesWithPythonAtan2) {
    struct Case {
        double dy, dx;
    };
    const std::vector<Case> cases = {
        {0.5, 2}, {3, -4}, {-3, -4}, {-1e-12, 5}, {1e6, 1e-6}, {-7, 0}, {7, 0},
        {0.1, -0.1}, {-1e-300, -1}, {12345.6, 0.001}, {-2, 1e-12}, {1, 1}, {0, 3}};
    std::ostringstream body;
    for (const auto& c : cases) {
        const double dx = c.dx == 0 ? 1e-9 : c.dx;
        body << "print(hx(math.atan2(d('" << bits_hex(c.dy) << "'), d('" << bits_hex(dx) << "'))))\n";
    }
    auto lines = run_python(body.str());
    if (!lines) FAIL() << "no " << oracle::kPython;
    ASSERT_EQ(lines->size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        double dx = cases[i].dx;
        const double ours = UTIL::vector_angle(cases[i].dy, dx);
        EXPECT_GT(ours, -kPiUsed);
        EXPECT_LE(ours, kPiUsed);
        EXPECT_NEAR(angle_difference(ours, double_of_bits_hex((*lines)[i])), 0, 1e-13)
            << cases[i].dy << ", " << cases[i].dx;
    }
}

TEST(UTILNumericAngles, SegmentDirectionWorkedValues) {
    struct Case {
        double x2, y2, expected, tolerance;
    };
    const std::vector<Case> cases = {
        {10, 0, 90, 0},                 // east-west rule: exact
        {-10, 0.05, -90, 0},            // within half a degree of west: exact
        {10, 10, 44.9999992, 5e-8},
        {-10, -10, -134.9999977, 5e-8},
        {0, 10, -0.0000015, 5e-8},
        {0, -10, -179.9999985, 5e-8},   // 180.0000015 wraps
    };
    for (const auto& c : cases) {
        double direction = 12345;
        UTIL::segment_direction(0, 0, c.x2, c.y2, direction);
        if (c.tolerance == 0) {
            EXPECT_EQ(direction, c.expected) << c.x2 << ", " << c.y2;
        } else {
            EXPECT_NEAR(direction, c.expected, c.tolerance) << c.x2 << ", " << c.y2;
        }
    }
}

TEST(UTILNumericAngles, SegmentDirectionOfCoincidentPointsIsZero) {
    double direction = 12345;
    UTIL::segment_direction(3.5, -2, 3.5, -2, direction);
    EXPECT_EQ(direction, 0);
}

TEST(UTILNumericAngles, SegmentDirectionAgreesWithPythonBearing) {
    struct Case {
        double x1, y1, x2, y2;
    };
    const std::vector<Case> cases = {
        {0, 0, 3, 4}, {0, 0, -3, 4}, {0, 0, -3, -4}, {0, 0, 3, -4}, {100, 200, 100.5, 250},
        {5, 5, 5, -20}, {1e6, 2e6, 1e6 + 1, 2e6 + 2}, {0, 0, 1, 0.02}, {0, 0, -1, -0.02},
        {-7, 3, 2, 3.2}, {0, 0, 0.001, 1000}};
    std::ostringstream body;
    for (const auto& c : cases) {
        body << "print(hx(math.degrees(math.atan2(d('" << bits_hex(c.x2 - c.x1) << "'), d('"
             << bits_hex(c.y2 - c.y1) << "')))))\n";
    }
    auto lines = run_python(body.str());
    if (!lines) FAIL() << "no " << oracle::kPython;
    ASSERT_EQ(lines->size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        double direction = 0;
        UTIL::segment_direction(c.x1, c.y1, c.x2, c.y2, direction);
        EXPECT_GT(direction, -180);
        EXPECT_LE(direction, 180);
        const double bearing = double_of_bits_hex((*lines)[i]);
        // The shortened pi shifts results by up to 180 x 2e-8 degrees.
        EXPECT_NEAR(std::remainder(direction - bearing, 360.0), 0, 1e-5) << i;
    }
}

TEST(UTILNumericAngles, SegmentDirectionEastWestBand) {
    // Unit north components below 0.01 read exactly 90 or -90, though the true
    // bearing is up to about 0.57 degrees away.
    double direction = 0;
    UTIL::segment_direction(0, 0, 1, 0.0099, direction);
    EXPECT_EQ(direction, 90);
    UTIL::segment_direction(0, 0, -1, -0.0099, direction);
    EXPECT_EQ(direction, -90);
    UTIL::segment_direction(0, 0, 1, 0.0101, direction);
    EXPECT_NEAR(direction, 90 - std::atan2(0.0101, 1) * 180 / M_PI, 1e-5);
}

TEST(UTILNumericAngles, MeanAngleWorkedValues) {
    struct Case {
        float a, b;
        double expected;
    };
    const std::vector<Case> cases = {
        {170, -170, 180}, {100, -100, 180}, {10, -10, 0}, {-170, 170, -180},
        {90, -90, 0}, {135, -100, -162.5}, {-100, 135, -162.5}, {100, -135, 162.5}, {0, 0, 0}, {179, 179, 179}};
    for (const auto& c : cases) {
        EXPECT_EQ(UTIL::mean_angle_degrees(c.a, c.b), c.expected) << c.a << ", " << c.b;
    }
}

TEST(UTILNumericAngles, MeanAngleAgreesWithPythonCircularMean) {
    struct Case {
        float a, b;
    };
    const std::vector<Case> cases = {{10.5f, 40.25f}, {-170.3f, 150.1f}, {95, -95.5f},
                                     {-45, 30}, {179.9f, -179.9f}, {120, 175}, {-120, -175},
                                     {0.1f, -0.2f}, {-91, 91.5f}};
    std::ostringstream body;
    for (const auto& c : cases) {
        body << "a, b = math.radians(f('" << bits_hex(c.a) << "')), math.radians(f('" << bits_hex(c.b)
             << "'))\nprint(hx(math.degrees(math.atan2(math.sin(a) + math.sin(b), "
                "math.cos(a) + math.cos(b)))))\n";
    }
    auto lines = run_python(body.str());
    if (!lines) FAIL() << "no " << oracle::kPython;
    ASSERT_EQ(lines->size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const double ours = UTIL::mean_angle_degrees(cases[i].a, cases[i].b);
        EXPECT_GE(ours, -180);
        EXPECT_LE(ours, 180);
        EXPECT_NEAR(std::remainder(ours - double_of_bits_hex((*lines)[i]), 360.0), 0, 1e-4)
            << cases[i].a << ", " << cases[i].b;
    }
}

TEST(UTILNumericAngles, ArcSineAndCosineEndValues) {
    EXPECT_EQ(UTIL::arc_cosine(1.5), 0);
    EXPECT_EQ(UTIL::arc_cosine(1), 0);
    EXPECT_EQ(UTIL::arc_cosine(-1.5), kPiUsed);
    EXPECT_EQ(UTIL::arc_cosine(-1), kPiUsed);
    EXPECT_EQ(UTIL::arc_sine(-2), -kHalfPiUsed);
    EXPECT_EQ(UTIL::arc_sine(1), kHalfPiUsed);
    EXPECT_EQ(UTIL::arc_sine(kInf), kHalfPiUsed);
    EXPECT_EQ(UTIL::arc_cosine(-kInf), kPiUsed);
    EXPECT_TRUE(std::isnan(UTIL::arc_sine(kNaN)));
    EXPECT_TRUE(std::isnan(UTIL::arc_cosine(kNaN)));
}

TEST(UTILNumericAngles, ArcSineAndCosineAgreeWithPython) {
    struct Case {
        double x, tolerance;
    };
    // The decimal pi/2 used lies 1.6e-15 below pi/2. Near +-1 the quotient
    // x / sqrt(1 - x^2) loses digits to cancellation.
    const std::vector<Case> cases = {{0, 4e-15},   {0.5, 4e-15},  {-0.5, 4e-15}, {0.25, 4e-15},
                                     {-0.9, 1e-14}, {0.99, 1e-14}, {1e-10, 4e-15},
                                     {-0.999999, 1e-10}, {0.9999999999, 1e-6}};
    std::ostringstream body;
    for (const auto& c : cases) {
        const std::string h = bits_hex(c.x);
        body << "print(hx(math.asin(d('" << h << "'))), hx(math.acos(d('" << h << "'))))\n";
    }
    auto lines = run_python(body.str());
    if (!lines) FAIL() << "no " << oracle::kPython;
    ASSERT_EQ(lines->size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        std::istringstream in((*lines)[i]);
        std::string s, c;
        in >> s >> c;
        EXPECT_NEAR(UTIL::arc_sine(cases[i].x), double_of_bits_hex(s), cases[i].tolerance)
            << cases[i].x;
        EXPECT_NEAR(UTIL::arc_cosine(cases[i].x), double_of_bits_hex(c), cases[i].tolerance)
            << cases[i].x;
    }
}

TEST(UTILNumericAngles, PointLineDistanceWorkedValues) {
    EXPECT_EQ(UTIL::point_line_distance(0, 0, 1, 0, 0, 1), 1);
    EXPECT_EQ(UTIL::point_line_distance(0, 0, 1, 0, 0, -1), -1);
    // Reversing the line reverses the sign.
    EXPECT_EQ(UTIL::point_line_distance(1, 0, 0, 0, 0, 1), -1);
    // Coincident line points: the plain distance to them, never negative.
    EXPECT_EQ(UTIL::point_line_distance(2, 2, 2, 2, 5, 6), 5);
    EXPECT_EQ(UTIL::point_line_distance(2, 2, 2, 2, -1, -2), 5);
    EXPECT_EQ(UTIL::point_line_distance(2, 2, 2, 2, 2, 2), 0);
}

TEST(UTILNumericAngles, PointLineDistanceAgreesWithPythonCrossProduct) {
    struct Case {
        double x1, y1, x2, y2, x0, y0;
    };
    const std::vector<Case> cases = {
        {0, 0, 3, 4, 4, -3}, {1, 1, -2, 5, 0, 0}, {10, 20, 30, 25, 15, 40},
        {-5, -5, -5, 5, 2, 0}, {0.1, 0.2, 0.3, 0.7, 0.25, 0.1}, {1000, 2000, 1003, 2004, 1000, 2010}};
    std::ostringstream body;
    for (const auto& c : cases) {
        body << "v = [d(h) for h in ('" << bits_hex(c.x1) << "', '" << bits_hex(c.y1) << "', '"
             << bits_hex(c.x2) << "', '" << bits_hex(c.y2) << "', '" << bits_hex(c.x0) << "', '"
             << bits_hex(c.y0) << "')]\n"
             << "print(hx(((v[2]-v[0])*(v[5]-v[1]) - (v[3]-v[1])*(v[4]-v[0])) / "
                "math.hypot(v[2]-v[0], v[3]-v[1])))\n";
    }
    auto lines = run_python(body.str());
    if (!lines) FAIL() << "no " << oracle::kPython;
    ASSERT_EQ(lines->size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        const double expected = double_of_bits_hex((*lines)[i]);
        EXPECT_NEAR(UTIL::point_line_distance(c.x1, c.y1, c.x2, c.y2, c.x0, c.y0), expected,
                    1e-9 * std::max(1.0, std::fabs(expected)))
            << i;
    }
}

// ---- numbers and values ----------------------------------------------------------------

TEST(UTILNumericValues, LogarithmsOfZeroAndSpecialValues) {
    EXPECT_EQ(UTIL::log10_abs(0), 0.0f);
    EXPECT_EQ(UTIL::log10_abs(-0.0), 0.0f);
    EXPECT_EQ(UTIL::log10_abs(-1000), 3.0f);
    EXPECT_TRUE(std::isnan(UTIL::log10_abs(kNaN)));
    EXPECT_EQ(UTIL::log10_abs(kInf), std::numeric_limits<float>::infinity());
    EXPECT_EQ(UTIL::log2_abs(0), -kInf);
    EXPECT_EQ(UTIL::log2_abs(-8), 3);
    EXPECT_EQ(UTIL::log2_abs(0.5f), -1);
}

TEST(UTILNumericValues, LogarithmsAgreeWithPython) {
    const std::vector<double> values = {1, 2, 10, -10, 0.001, 12345.678, -1e-30, 1e30, 7, 0.3};
    std::ostringstream body;
    for (double v : values) {
        const float single = static_cast<float>(v);
        body << "print(struct.pack('>f', math.log10(abs(d('" << bits_hex(v) << "')))).hex(), "
             << "hx(math.log2(abs(f('" << bits_hex(single) << "')))))\n";
    }
    auto lines = run_python(body.str());
    if (!lines) FAIL() << "no " << oracle::kPython;
    ASSERT_EQ(lines->size(), values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        std::istringstream in((*lines)[i]);
        std::string l10, l2;
        in >> l10 >> l2;
        EXPECT_EQ(bits_hex(UTIL::log10_abs(values[i])), l10) << values[i];
        const double expected = double_of_bits_hex(l2);
        EXPECT_NEAR(UTIL::log2_abs(static_cast<float>(values[i])), expected,
                    4e-16 * std::max(1.0, std::fabs(expected)))
            << values[i];
    }
}

TEST(UTILNumericValues, MaxAndMinTakeTheSecondUnlessStrictlyBeyond) {
    struct Case {
        double a, b, max, min;
    };
    const std::vector<Case> cases = {
        {1, 2, 2, 1}, {2, 1, 2, 1}, {-5, -5, -5, -5}, {-kInf, 3, 3, -kInf}, {kInf, -kInf, kInf, -kInf}};
    for (const auto& c : cases) {
        EXPECT_EQ(UTIL::max_of(c.a, c.b), c.max);
        EXPECT_EQ(UTIL::min_of(c.a, c.b), c.min);
    }
    // Equal values give b: visible with signed zeros.
    EXPECT_TRUE(std::signbit(UTIL::max_of(0.0, -0.0)));
    EXPECT_FALSE(std::signbit(UTIL::min_of(-0.0, 0.0)));
    // Not a number never compares larger: b is returned.
    EXPECT_EQ(UTIL::max_of(kNaN, 4), 4);
    EXPECT_TRUE(std::isnan(UTIL::min_of(4, kNaN)));
}

TEST(UTILNumericValues, RgbFromUnitFloats) {
    struct Case {
        float r, g, b;
        int32_t colour;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    auto bits = [](uint32_t b) { return std::bit_cast<float>(b); };
    const std::vector<Case> cases = {
        {1.0f, 0.5f, 0.0f, 255 + 256 * 128},         // 127.5 rounds to the even 128
        {2.0f, -1.0f, 200.0f, 255},                  // 51000 is outside 16 bits: 0
        {0.0f, 0.0f, 1.0f, 255 * 65536},
        // Components whose single-precision product is exactly 0.5, 1.5, 2.5, 3.5
        // and 100.5: halves go to the even neighbour.
        {bits(0x3b008081), bits(0x3bc0c0c1), bits(0x3c20a0a1), 0 + 256 * 2 + 65536 * 2},
        {bits(0x3c60e0e1), bits(0x3ec9c9ca), 0.0f, 4 + 256 * 100},
        {128.0f, -128.0f, 0.2f, 255 + 65536 * 51},   // 32640 still fits: clamped to 255
        {nan, inf, -inf, 0},
        {129.0f, 1.0f, 1.0f, 0 + 256 * 255 + 65536 * 255},  // 32895 overflows: 0
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UTIL::rgb_from_unit_floats(c.r, c.g, c.b), c.colour) << c.r << " " << c.g << " " << c.b;
    }
}

TEST(UTILNumericValues, IifVariantReturnsACopyOfTheChosenValue) {
    EXPECT_EQ(UTIL::iif_variant<std::string>(1, "a", "b"), "a");
    EXPECT_EQ(UTIL::iif_variant<std::string>(0, "a", "b"), "b");
    EXPECT_EQ(UTIL::iif_variant<double>(-1, 2.5, 3.5), 2.5);
    std::string a = "x";
    std::string copy = UTIL::iif_variant<std::string>(1, a, "y");
    copy += "!";
    EXPECT_EQ(a, "x");
}

TEST(UTILNumericValues, YesNoAndTruthValues) {
    EXPECT_EQ(UTIL::yes_no_of_long(0), "No");
    EXPECT_EQ(UTIL::yes_no_of_long(-7), "Yes");
    EXPECT_EQ(UTIL::yes_no_of_integer(0), "No");
    EXPECT_EQ(UTIL::yes_no_of_integer(1), "Yes");
    EXPECT_EQ(UTIL::is_true_long(5), -1);
    EXPECT_EQ(UTIL::is_true_long(0), 0);
    EXPECT_EQ(UTIL::is_true_integer(-1), 1);
    EXPECT_EQ(UTIL::is_true_integer(0), 0);
}

TEST(UTILNumericValues, IsTrueText) {
    struct Case {
        const char* text;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"0", false}, {"No", false}, {"NO", false}, {"nO", false}, {"false", false}, {"FaLsE", false},
        {"", true}, {"1", true}, {" 0", true}, {"0 ", true}, {"00", true}, {"N", true},
        {"no ", true}, {"yes", true}, {"-1", true}, {"falsehood", true}};
    for (const auto& c : cases) {
        EXPECT_EQ(UTIL::is_true_text(c.text), c.expected) << "\"" << c.text << "\"";
    }
}

} // namespace
