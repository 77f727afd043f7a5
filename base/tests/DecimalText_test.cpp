// Decimal text to double gives the correctly rounded value for texts of every
// shape (signs, leading zeros, few and many digits, exponents near the limits of
// exact powers of ten): each case is checked against std::from_chars, and a run
// of random texts of each shape against it too.
#include "base/DecimalText.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

namespace {

// The correctly rounded value of a checked plain decimal text, by the library.
double library_value(const std::string& text)
{
    std::string_view digits(text);
    const bool negative = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+'))
        digits.remove_prefix(1);
    double value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::general);
    return negative ? -value : value;
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(DecimalTextTest, ShortAndLongTextsGiveTheCorrectlyRoundedValue)
{
    const char* cases[] = {
        "0", "-0", "+0", "0.0", "-0.000", "0e400", "1", "-1", "+7", "1.", ".5", "-.25", "0.1", "0.2", "0.3",
        "1000.25", "2000.50", "-311.00", "2.670", "0.010", "100.000",
        "123456789012345",          // 15 digits
        "1234567890123456",         // 16 digits
        "12345678901234567890123",  // more than a 64-bit integer holds
        "0.000000000000000000001",  // 1e-21, leading zeros are not digits
        "123456789012345e-22", "123456789012345e22", "1e22", "1e23", "1e-22", "1e-23", "9007199254740993",
        "4.35", "0.1e1", "10E-1", "1.5e+3", "1.5E-3", "000123.4500", "1e308", "2.2250738585072014e-308",
        "4.9e-324", "179769313486231570000e288",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        double value = -99;
        EXPECT_EQ(base::decimal_to_double(text, value), base::DecimalRange::in_range);
        EXPECT_TRUE(same_bits(value, library_value(text))) << value << " " << library_value(text);
    }
}

TEST(DecimalTextTest, RandomTextsOfEveryShapeAgreeWithTheLibrary)
{
    std::mt19937_64 random(20240521);
    std::uniform_int_distribution<int> digit(0, 9), length(1, 18), exponent(-30, 30), shape(0, 4);
    for (int n = 0; n < 200000; ++n) {
        std::string text = (n % 3 == 0) ? "-" : "";
        const int whole = length(random) % 10, fraction = length(random);
        for (int i = 0; i < whole; ++i) text += static_cast<char>('0' + digit(random));
        switch (shape(random)) {
        case 0: break;
        case 1: text += '.'; break;
        default:
            text += '.';
            for (int i = 0; i < fraction; ++i) text += static_cast<char>('0' + digit(random));
        }
        if (text.empty() || text == "-" || text == "." || text == "-.") text += '7';
        if (n % 2 == 0) text += (n % 4 == 0 ? "e" : "E") + std::to_string(exponent(random));
        double value = 0;
        ASSERT_EQ(base::decimal_to_double(text, value), base::DecimalRange::in_range) << text;
        ASSERT_TRUE(same_bits(value, library_value(text))) << text << " " << value << " " << library_value(text);
    }
}

TEST(DecimalTextTest, OutOfRangeTextsStillOverflowAndUnderflow)
{
    double value = 0;
    EXPECT_EQ(base::decimal_to_double("1e400", value), base::DecimalRange::overflow);
    EXPECT_TRUE(std::isinf(value) && value > 0);
    EXPECT_EQ(base::decimal_to_double("-1e400", value), base::DecimalRange::overflow);
    EXPECT_TRUE(std::isinf(value) && value < 0);
    EXPECT_EQ(base::decimal_to_double("-1e-400", value), base::DecimalRange::underflow);
    EXPECT_TRUE(value == 0 && std::signbit(value));
    // Every digit of the exponent counts, 9 too; the side comes from the whole
    // number's size, not from the mantissa alone.
    struct Case {
        const char* text;
        base::DecimalRange range;
    };
    const Case cases[] = {
        {"1e-900", base::DecimalRange::underflow},   {"1e999", base::DecimalRange::overflow},
        {"12345e-999", base::DecimalRange::underflow}, {"0.00001e309", base::DecimalRange::in_range},
        {"0.0001e-399", base::DecimalRange::underflow}, {"99e307", base::DecimalRange::overflow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(base::decimal_to_double(c.text, value), c.range);
        if (c.range == base::DecimalRange::underflow) {
            EXPECT_EQ(value, 0.0);
        }
        if (c.range == base::DecimalRange::overflow) {
            EXPECT_TRUE(std::isinf(value));
        }
    }
    float single = 0;
    EXPECT_EQ(base::decimal_to_float("1e-99", single), base::DecimalRange::underflow);
    EXPECT_EQ(base::decimal_to_float("9e39", single), base::DecimalRange::overflow);
}

// A text is read to the end of its view, not to a NUL beyond it.
TEST(DecimalTextTest, ATextEndsWhereItsViewEnds)
{
    const std::string line = "2.5e3 7 1.2500009";
    double value = 0;
    EXPECT_EQ(base::decimal_to_double(std::string_view(line).substr(0, 5), value), base::DecimalRange::in_range);
    EXPECT_EQ(value, 2500.0);
    EXPECT_EQ(base::decimal_to_double(std::string_view(line).substr(8, 4), value), base::DecimalRange::in_range);
    EXPECT_EQ(value, 1.25);
    float single = 0;
    EXPECT_EQ(base::decimal_to_float(std::string_view(line).substr(8, 3), single), base::DecimalRange::in_range);
    EXPECT_EQ(single, 1.2f);
}

} // namespace
