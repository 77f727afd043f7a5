// The fixed-decimals fast path gives exactly Format's text for the same pattern:
// a table of hand-picked cases (halves on the decimal digits, values whose binary
// image lies just below a half, carries into a new digit, signs, the limits of
// the fast path) and a sweep of random values over every magnitude.
#include "base/FixedDecimals.h"

#include "base/BasicNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// Checks three ways of writing numbers against base::Format: base::fixed_text with a count of
// decimals, base::append_exponent5, and the kept texts of base::Exponent5Texts. In nearly every
// check the expected text is computed by Format during the run, so the tests pin agreement between
// the two and only a few literals pin the text itself. pattern_of links them by turning a count of
// decimals into Format's pattern. It indexes ten entries with no range check, so callers must stay
// within 0 to 9, and a larger base::kMaxFixedDecimals needs a longer table.
const char* pattern_of(int decimals)
{
    static const char* const patterns[] = {"0",      "0.0",     "0.00",     "0.000",     "0.0000",
                                           "0.00000", "0.000000", "0.0000000", "0.00000000", "0.000000000"};
    return patterns[decimals];
}

TEST(FixedDecimalsTest, HandPickedCasesGiveFormatsText)
{
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    // Fifteen significant digits survive and the rest are filled with zeros: 123456789012345678
    // keeps 123456789012345, rounds it up because 678 follows, and shows 123456789012346000.00.
    const std::vector<Case> cases = {
        {2.675, 2, "2.68"},        // the double lies below 2.675, Format's 15 digits do not
        {-2.675, 2, "-2.68"},
        {0.125, 2, "0.13"},        // half away from zero, not to even
        {2.5, 0, "3"},
        {-2.5, 0, "-3"},
        {1.5, 0, "2"},
        {0.5, 0, "1"},
        {-1.5, 4, "-1.5000"},
        {0.0, 4, "0.0000"},
        {-0.0, 4, "0.0000"},
        {0.0, 0, "0"},             // zero with no decimals has no point
        {-0.0, 0, "0"},
        {12.25, 4, "12.2500"},
        {9.99995, 4, "10.0000"},   // carry into a new digit
        {-9.99995, 4, "-10.0000"},
        {99999.99995, 4, "100000.0000"},
        {0.00005, 4, "0.0001"},
        {0.00004999, 4, "0.0000"},
        {-0.00004, 4, "-0.0000"},  // a negative that rounds to zero keeps its sign
        {1e-7, 4, "0.0000"},
        {123456789.12345, 4, "123456789.1235"},
        {1234567890.12345, 4, "1234567890.1235"},  // the 15th digit is the last shown
        {1e15, 2, "1000000000000000.00"},
        {123456789012345678.0, 2, "123456789012346000.00"},
        {0.1 + 0.2, 4, "0.3000"},
        {1.0 / 3.0, 6, "0.333333"},
        {2.0 / 3.0, 6, "0.666667"},
        {-999.5, 0, "-1000"},
        {0.045, 2, "0.05"},
        {1.005, 2, "1.01"},
        {1.0000000000000002, 9, "1.000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " with " << c.decimals << " decimals");
        const std::string format = base::Format(c.value, pattern_of(c.decimals));
        EXPECT_EQ(base::fixed_text(c.value, c.decimals), format);
        // The literal is compared with Format and not with fixed_text, so a wrong table entry or a
        // change in Format is reported apart from a fault of the fast path.
        if (std::string(c.text) != format)
            ADD_FAILURE() << "the case's own text " << c.text << " differs from Format's " << format;
    }
}

TEST(FixedDecimalsTest, NonFiniteValuesAndBadCountsFollowFormat)
{
    // The last two values are finite: the smallest denormal and the largest double mark the ends
    // of the range. Comparing texts also lets NaN take part, which would never compare equal as a
    // number.
    for (const double v : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::max()})
        EXPECT_EQ(base::fixed_text(v, 4), base::Format(v, "0.0000")) << v;
    // Both ends of the range are tried for double and for float arguments, since a count outside 0
    // to 9 must throw for either type.
    EXPECT_THROW(base::fixed_text(1.0, -1), std::invalid_argument);
    EXPECT_THROW(base::fixed_text(1.0, 10), std::invalid_argument);
    EXPECT_THROW(base::fixed_text(1.0f, -1), std::invalid_argument);
    EXPECT_THROW(base::fixed_text(1.0f, 10), std::invalid_argument);
    EXPECT_EQ(base::fixed_text(1.0f, 9), "1.000000000") << "9 decimals is the top count";
}

TEST(FixedDecimalsTest, RandomValuesOfEveryMagnitudeGiveFormatsText)
{
    std::mt19937_64 random(20261214);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    // With a mantissa below 10 in size the values reach almost 1e18, well past the fifteen digits
    // that Format keeps.
    std::uniform_int_distribution<int> exponent(-9, 17);
    std::uniform_int_distribution<int> decimals(0, 9);
    int mismatches = 0;
    // Ten mismatches end the loop, so a broken fast path prints a handful of failures and not
    // thousands.
    for (int i = 0; i < 200000 && mismatches < 10; ++i) {
        double value = mantissa(random) * std::pow(10.0, exponent(random));
        // Every fourth value sits on a decimal half of its last shown digit.
        const int d = decimals(random);
        // With d = 2, 3.14159 becomes floor(314.159) + 0.5 = 314.5 and then 3.145. Most such
        // halves have no exact binary form, so the double lies slightly to one side, which is
        // where two ways of rounding would differ.
        if (i % 4 == 0)
            value = (std::floor(value * std::pow(10.0, d)) + 0.5) / std::pow(10.0, d);
        const std::string expected = base::Format(value, pattern_of(d));
        const std::string got = base::fixed_text(value, d);
        if (got != expected) {
            ++mismatches;
            // The hexadecimal form gives the exact double, so a failing value can be copied into
            // the table of hand-picked cases; the default form rounds it to six digits.
            ADD_FAILURE() << std::hexfloat << value << std::defaultfloat << " (" << value << ") with " << d
                          << " decimals: " << got << " but Format gives " << expected;
        }
    }
}

TEST(FixedDecimalsTest, SinglePrecisionValuesGiveFormatsText)
{
    std::mt19937 random(15);
    std::uniform_real_distribution<float> mantissa(-10.0f, 10.0f);
    std::uniform_int_distribution<int> exponent(-7, 9);
    std::uniform_int_distribution<int> decimals(0, 6);
    // Every count of decimals, the ones past the fast path's reach included.
    for (const float v : {12.5f, 0.3f, -0.25f, 1234567.5f, 0.00005f, 15.0f, 99999.99f, 0.0f, -0.0f, 2.5f, -0.5f}) {
        // This loop runs to the top count, while the random part below draws no more than 6
        // decimals.
        for (int d = 0; d <= base::kMaxFixedDecimals; ++d)
            EXPECT_EQ(base::fixed_text(v, d), base::Format(v, pattern_of(d))) << v << " with " << d << " decimals";
    }
    // These literals hold without Format, so they still pin zero and the rounding of halves if
    // Format itself changes.
    EXPECT_EQ(base::fixed_text(0.0f, 0), "0");
    EXPECT_EQ(base::fixed_text(2.5f, 0), "3") << "half away from zero";
    EXPECT_EQ(base::fixed_text(-0.5f, 0), "-1");
    int mismatches = 0;
    for (int i = 0; i < 100000 && mismatches < 10; ++i) {
        // The cast keeps std::pow in float. With an int exponent it would return double, and the
        // product would be rounded to float from a double.
        const float value = mantissa(random) * std::pow(10.0f, static_cast<float>(exponent(random)));
        const int d = decimals(random);
        const std::string expected = base::Format(value, pattern_of(d));
        const std::string got = base::fixed_text(value, d);
        if (got != expected) {
            ++mismatches;
            ADD_FAILURE() << value << " with " << d << " decimals: " << got << " but Format gives " << expected;
        }
    }
}

} // namespace

// ---- the exponent form "0.00000E+00" of block-model files ----------------------------

TEST(Exponent5, TableAgainstFormatOfTheWidenedValue)
{
    // Pairs sit on both sides of a change in the text: 9.999995f is stored as about 9.9999952,
    // just above the half that carries into the exponent, and 9.999994f as about 9.9999943, just
    // below it.
    const float cases[] = {0.0f,        -0.0f,      1.0f,       -1.0f,       0.0125f,     -100.0f,
                           2.67f,       1e-8f,      1e-7f,      9.999995f,   9.999994f,   999999.5f,
                           1.5e-45f,    3.4e38f,    -3.4e38f,   16777215.0f, 1e-25f,      1e-26f,
                           0.1f,        0.3f,       123456.7f,  5e-5f,       0.5f,        1e7f,
                           2.5e-10f,    -7.77777e12f, 1.234565f, 1.234575f,  99999.95f,   1e38f};
    for (float v : cases) {
        std::string fast;
        base::append_exponent5(fast, v);
        // Widening a float to double is exact, so Format is given the very same number.
        EXPECT_EQ(fast, base::Format(static_cast<double>(v), "0.00000E+00")) << v;
    }
    std::string text;
    // One literal fixes the layout: 0.0125 is 1.25 times ten to the -2, with five decimals, a
    // signed exponent and two exponent digits.
    base::append_exponent5(text, 0.0125f);
    EXPECT_EQ(text, "1.25000E-02");
    std::string inf;
    base::append_exponent5(inf, std::numeric_limits<float>::infinity());
    EXPECT_EQ(inf, base::Format(std::numeric_limits<double>::infinity(), "0.00000E+00"));
}

TEST(Exponent5, RandomFloatsAgainstFormat)
{
    std::mt19937 random(11);
    // Drawing bit patterns and not values spreads the floats evenly over the binary exponents, so
    // tiny and huge ones come up as often as those near 1.
    std::uniform_int_distribution<std::uint32_t> bits(0, 0xFFFFFFFFu);
    int checked = 0;
    for (int i = 0; i < 200000; ++i) {
        const std::uint32_t b = bits(random);
        float v = 0.0f;
        // Copying the bytes is the defined way to read an integer's bits as a float; a pointer
        // cast would break the aliasing rules.
        std::memcpy(&v, &b, sizeof v);
        if (!std::isfinite(v))
            continue;
        std::string fast;
        base::append_exponent5(fast, v);
        ASSERT_EQ(fast, base::Format(static_cast<double>(v), "0.00000E+00")) << std::hexfloat << v;
        ++checked;
    }
    // Values with few significant bits (exact decimals and ties) too.
    for (int i = -2000; i <= 2000; ++i) {
        // The result is exactly i * 125 / 8, which fits a float's 24 bits. For i = 65 it is
        // 1015.625, whose mantissa 1.015625 is a true tie at the fifth decimal.
        const float v = static_cast<float>(i) / 64.0f * 1e3f;
        std::string fast;
        base::append_exponent5(fast, v);
        ASSERT_EQ(fast, base::Format(static_cast<double>(v), "0.00000E+00")) << v;
    }
    // About one pattern in 256 is infinite or NaN, some 780 of the 200000, so the bound holds with
    // room to spare and fails if the loop skips far more than that.
    EXPECT_GT(checked, 190000);
}

TEST(Exponent5, KeptTextsAreTheConvertedTextsWhateverComesBack)
{
    // More distinct values than the table keeps, each met three times in three
    // orders, with zeros of both signs, infinities, NaN and denormals among them.
    std::mt19937 random(17);
    std::uniform_int_distribution<std::uint32_t> bits(0, 0xFFFFFFFFu);
    // Float equality and equal bits part here: 0.0f equals -0.0f although their bits differ, and
    // NaN does not equal itself. A table that looks values up has to cope with both.
    std::vector<float> values = {0.0f, -0.0f, std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                                 1.5e-45f, -3.4e38f};
    while (values.size() < 10000) {
        const std::uint32_t b = bits(random);
        float v = 0.0f;
        std::memcpy(&v, &b, sizeof v);
        values.push_back(v);
    }
    // One object serves all passes, so later passes meet whatever the earlier ones left in it. A
    // new object for each pass would not test texts that come back.
    base::Exponent5Texts texts;
    char room[base::Exponent5Texts::kRoom];
    for (int pass = 0; pass < 3; ++pass)
        for (std::size_t i = 0; i < values.size(); ++i) {
            // 7919 shares no factor with 10000, so the stepped order 0, 7919, 5838, 3757 and so on
            // visits each index once. Pass 1 walks backwards. Another size for values must stay
            // free of the factor 7919.
            const float v = values[pass == 1 ? values.size() - 1 - i : (i * 7919) % values.size()];
            std::string expected;
            base::append_exponent5(expected, v);
            const char* end = texts.put(room, v);
            // The text runs from room up to the returned end, so the check needs no terminating
            // zero.
            ASSERT_EQ(std::string(static_cast<const char*>(room), end), expected) << std::hexfloat << v << " in pass " << pass;
        }
}
