// Basic runtime conventions. There is no Basic runtime on this system: each
// expected value below is worked out by hand from the runtime's documented
// rules (stated in base/BasicNumbers.h); the reasoning of the less obvious
// ones is written beside them. The mask cases marked "oleaut32" are results
// that Wine's oleaut32 conformance tests check against the native Windows
// number formatter, which the runtime's Format uses.
#include "base/BasicNumbers.h"

#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(BasicNumbersTest, CIntAndCLngRoundHalfToEvenAndCheckRange)
{
    struct Case {
        double value;
        std::optional<std::int32_t> cint;  // nothing: overflow
        std::optional<std::int32_t> clng;
    };
    const std::vector<Case> cases = {
        {2.5, 2, 2},
        {3.5, 4, 4},
        {-2.5, -2, -2},
        {-3.5, -4, -4},
        {0.5, 0, 0},
        {1.5, 2, 2},
        {-0.5, 0, 0},
        {2.4999999, 2, 2},
        {2.5000001, 3, 3},
        {-1.5, -2, -2},
        {0.0, 0, 0},
        {-0.0, 0, 0},
        {32767.4, 32767, 32767},
        {32767.5, std::nullopt, 32768},      // ties to 32768 (even): beyond Integer
        {32766.5, 32766, 32766},
        {-32768.5, -32768, -32768},          // ties to -32768 (even): still inside
        {-32768.6, std::nullopt, -32769},
        {32768.0, std::nullopt, 32768},
        {2147483647.4, std::nullopt, 2147483647},
        {2147483647.5, std::nullopt, std::nullopt},  // ties to 2147483648
        {2147483646.5, std::nullopt, 2147483646},
        {-2147483648.5, std::nullopt, std::numeric_limits<std::int32_t>::min()},
        {1e10, std::nullopt, std::nullopt},
        {inf, std::nullopt, std::nullopt},
        {-inf, std::nullopt, std::nullopt},
        {nan_value, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        if (c.cint) {
            EXPECT_EQ(base::CInt(c.value), *c.cint);
        } else {
            EXPECT_THROW(base::CInt(c.value), base::BasicOverflow);
        }
        if (c.clng) {
            EXPECT_EQ(base::CLng(c.value), *c.clng);
        } else {
            EXPECT_THROW(base::CLng(c.value), base::BasicOverflow);
        }
    }
}

TEST(BasicNumbersTest, FixIntSgnAndRound)
{
    struct Case {
        double value;
        double fix;
        double floor;
        int sign;
    };
    const std::vector<Case> cases = {
        {2.7, 2, 2, 1},
        {-2.5, -2, -3, -1},
        {-0.1, 0, -1, -1},
        {0.0, 0, 0, 0},
        {-0.0, 0, 0, 0},
        {1e-300, 0, 0, 1},
        {-1e20, -1e20, -1e20, -1},
        {7.0, 7, 7, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(base::Fix(c.value), c.fix);
        EXPECT_EQ(base::Int(c.value), c.floor);
        EXPECT_EQ(base::Sgn(c.value), c.sign);
    }

    struct RoundCase {
        double value;
        int decimals;
        double expected;
    };
    const std::vector<RoundCase> rounds = {
        {2.5, 0, 2},
        {3.5, 0, 4},
        {-2.5, 0, -2},
        {-1.5, 0, -2},
        {0.125, 2, 0.12},        // 12.5 exactly: to even
        {0.375, 2, 0.38},        // 37.5 exactly: to even
        {2.675, 2, 2.68},        // 2.675 * 100 is exactly 267.5 in double: to even
        {0.285, 2, 0.28},        // 0.285 * 100 = 28.499999999999996
        {1.005, 2, 1.0},         // 100.49999999999999
        {30.437499995, 8, 30.4375},  // 3043749999.5 exactly: to even
        {1234.5678, 2, 1234.57},
        {-1234.5678, 1, -1234.6},
        {1e300, 2, 1e300},       // too large to have decimals
        {0.0, 3, 0.0},
    };
    for (const RoundCase& c : rounds) {
        SCOPED_TRACE(std::to_string(c.value) + " to " + std::to_string(c.decimals));
        EXPECT_EQ(base::Round(c.value, c.decimals), c.expected);
    }
    EXPECT_TRUE(std::isnan(base::Round(nan_value, 2)));
    EXPECT_EQ(base::Round(inf, 2), inf);
    EXPECT_THROW(base::Round(1.5, -1), std::invalid_argument);
    EXPECT_THROW(base::Round(1.5, 23), std::invalid_argument);
}

TEST(BasicNumbersTest, FormatMasks)
{
    struct Case {
        double value;
        const char* mask;
        const char* expected;
    };
    const std::vector<Case> cases = {
        // Rounding: half away from zero on the 15-digit decimal form.
        {2.675, "0.00", "2.68"},       // double 2.67499999999999982..., 15 digits 2.67500000000000
        {1.005, "0.00", "1.01"},       // double 1.00499999999999989..., 15 digits 1.00500000000000
        {0.125, "0.00", "0.13"},
        {2.5, "0", "3"},
        {3.5, "0", "4"},
        {-2.5, "0", "-3"},
        {0.5, "0", "1"},
        {0.4, "0", "0"},
        {0.05, "0.0", "0.1"},
        {1234.56, "0.0", "1234.6"},
        {1234.5, "0.0", "1234.5"},
        {12.3456789, "0.0000", "12.3457"},
        {-12.3456789, "0.00000", "-12.34568"},
        {1.0 / 3.0, "0.0000000", "0.3333333"},
        {2.0 / 3.0, "0.000000000000000000", "0.666666666666667000"},  // only 15 digits exist
        // Zero and negative zero.
        {0.0, "0.00", "0.00"},
        {-0.0, "0.00", "0.00"},
        {-0.001, "0.00", "-0.00"},     // the sign stays although the digits round to zero
        {-0.4, "0", "-0"},
        // Zero padding.
        {5, "00", "05"},
        {-5, "00", "-05"},
        {123, "00", "123"},
        {7, "000", "007"},
        {12.5, "#0.000", "12.500"},
        // Thousands grouping.
        {1234567.891, "#,##0", "1,234,568"},
        {0, "#,##0", "0"},
        {999, "#,##0", "999"},
        {-1234.5, "#,##0.00", "-1,234.50"},
        {999.995, "#,##0.00", "1,000.00"},  // 15 digits 999.995000000000: carries into a new group
        {1e20, "#,##0", "100,000,000,000,000,000,000"},
        {100000, "#,###,###,###", "100,000"},            // oleaut32
        {1, "0,000,000,000", "0,000,000,001"},            // oleaut32
        {123456789, "###, ###, ###", "123, 456, 789"},   // oleaut32
        // Optional digits.
        {0.5, "#.##", ".5"},
        {0, "#.##", "."},
        {1, "#.##", "1."},
        {12.345, "#.##", "12.35"},     // double 12.3449999999999997..., 15 digits 12.3450000000000
        {-1.57, "#.##", "-1.57"},      // oleaut32
        {-0.1, ".#", "-.1"},           // oleaut32
        {0.0049, "#.##", "."},         // oleaut32
        {0.0995, "#.##", ".1"},        // oleaut32
        {0, "#", ""},                  // oleaut32
        {1.2, "0#.0#0#0#0#0", "01.200000000"},           // oleaut32
        {9.87654321, "#0.#0#0#0#0#", "9.87654321"},      // oleaut32
        {0.00000008, "#0.#0#0#0#0#0", "0.0000000800"},   // oleaut32
        {9.9999999, "#0.000000", "10.000000"},           // oleaut32
        // Exponent forms.
        {1234.5, "0.00E+00", "1.23E+03"},
        {0.000123456, "0.00E+00", "1.23E-04"},
        {0, "0.00E+00", "0.00E+00"},
        {-9.999, "0.00E+00", "-1.00E+01"},   // the carry moves the exponent
        {1e100, "0.00E+00", "1.00E+100"},
        {1.5, "0.000E+00", "1.500E+00"},
        {123456, "0.00000E+00", "1.23456E+05"},
        {-1e-300, "0.00000E+00", "-1.00000E-300"},
        {1.7, "0.0000E-000", "1.7000E000"},              // oleaut32
        {1.73245, "0.0000E+000", "1.7325E+000"},         // oleaut32
        {47.11, ".0000E+0", ".4711E+2"},                 // oleaut32
        {100.0001e25, "0.0000e+0", "1.0000e+27"},        // oleaut32
        {0.0317e-11, "0000.0000e-0", "3170.0000e-16"},   // oleaut32
        {3.0401e-13, "#####.####e-0%", "30401.e-15%"},   // oleaut32
        // Literals, percent and sections.
        {1, "00\\c\\o\\p\\y", "01copy"},                 // oleaut32
        {17, "#3", "173"},                               // oleaut32
        {1, "#00##00#0", "00000001"},                    // oleaut32
        {1, "1#####0000", "10001"},                      // oleaut32
        {2.5, "0.00 \"m\"", "2.50 m"},
        {-5, "\"x\"0", "x-5"},          // the sign goes just before the first digit
        {0.5, "0%", "50%"},
        {0.256, "0.0%", "25.6%"},
        {-5, "0;(0)", "(5)"},
        {5, "0;(0)", "5"},
        {0, "0;(0);\"zero\"", "zero"},
        {0.001, "0;(0);\"zero\"", "0"},  // the zero section is for an exact zero only
        {-5, "0;;\"zero\"", "-5"},       // an empty negative section: the first, with its sign
        // Named formats.
        {1234.567, "Fixed", "1234.57"},
        {-0.5, "Fixed", "-0.50"},
        {1234567.891, "Standard", "1,234,567.89"},
        {1234.5, "standard", "1,234.50"},
        {1234.5, "General Number", "1234.5"},
        {0.5, "General Number", "0.5"},
        {0.256, "Percent", "25.60%"},
        {12345, "Scientific", "1.23E+04"},
        {1234.5, "Currency", "$1,234.50"},
        {-1234.5, "Currency", "($1,234.50)"},
        {5, "True/False", "True"},
        {0, "True/False", "False"},
        {-0.001, "Yes/No", "Yes"},
        {0, "On/Off", "Off"},
        {0.5, "", "0.5"},
        // Large values keep their 15 significant digits.
        {1e20, "0", "100000000000000000000"},
        {123456789012345678.0, "0", "123456789012346000"},
        {0.1, "0.0000000000000000000", "0.1000000000000000000"},
        // Infinities and NaN: their text form.
        {inf, "0.00", "1.#INF"},
        {-inf, "0.00", "-1.#INF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("Format(") + std::to_string(c.value) + ", \"" + c.mask + "\")");
        EXPECT_EQ(base::Format(c.value, c.mask), c.expected);
    }

    // Single precision: 7 digits before rounding, so 0.1f stays 0.1 ...
    EXPECT_EQ(base::Format(0.1f, "0.0000000000"), "0.1000000000");
    // ... while the same number widened to double shows its binary error.
    EXPECT_EQ(base::Format(static_cast<double>(0.1f), "0.0000000000"), "0.1000000015");
    EXPECT_EQ(base::Format(2.675f, "0.00"), "2.68");
    EXPECT_EQ(base::Format(16777217.0f, "0"), "16777220");  // 16777216 to 7 digits

    // Integers are exact.
    EXPECT_EQ(base::Format(42, "000"), "042");
    EXPECT_EQ(base::Format(std::int16_t{-32768}, "#,##0"), "-32,768");
    EXPECT_EQ(base::Format(std::int64_t{1234567890123456789}, "0"), "1234567890123456789");
    EXPECT_EQ(base::Format(7, "General Number"), "7");
}

// With a decimal-comma C locale active (as a Qt program sets it from the
// environment), the stored-number forms still use "." and ",".
TEST(BasicNumbersTest, FormatIgnoresTheCLocale)
{
    testsupport::TempDir dir;
    const std::string build = "localedef -i de_DE -f UTF-8 " + dir.file("de_DE.UTF-8") + " >/dev/null 2>&1";
    if (std::system(build.c_str()) != 0)
        FAIL() << "cannot build a de_DE locale with localedef";
    testsupport::ScopedEnv locpath("LOCPATH", dir.path().string());
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        FAIL() << "the de_DE locale cannot be selected";
    std::array<char, 16> check{};
    std::snprintf(check.data(), check.size(), "%.1f", 1.5);
    const std::string format = base::Format(1234.5, "#,##0.00");
    const std::string str = base::Str(0.25);
    const double val = base::Val("1.5");
    const bool numeric = base::IsNumeric("2.5");
    std::setlocale(LC_NUMERIC, saved.c_str());
    ASSERT_EQ(std::string(check.data()), "1,5");  // the locale really was active
    EXPECT_EQ(format, "1,234.50");
    EXPECT_EQ(str, " .25");
    EXPECT_EQ(val, 1.5);
    EXPECT_TRUE(numeric);
}

TEST(BasicNumbersTest, StrAndCStr)
{
    struct Case {
        double value;
        const char* str;
        const char* cstr;
    };
    const std::vector<Case> cases = {
        {0.5, " .5", "0.5"},
        {-0.5, "-.5", "-0.5"},
        {-0.25, "-.25", "-0.25"},
        {0.0, " 0", "0"},
        {-0.0, " 0", "0"},
        {1, " 1", "1"},
        {-1, "-1", "-1"},
        {123.456, " 123.456", "123.456"},
        {1.0 / 3.0, " .333333333333333", "0.333333333333333"},
        {2.0 / 3.0, " .666666666666667", "0.666666666666667"},
        {0.1 + 0.2, " .3", "0.3"},                          // 0.30000000000000004 to 15 digits
        {999999999999999.0, " 999999999999999", "999999999999999"},
        {999999999999999.9, " 1E+15", "1E+15"},             // rounds to 1E15: exponent form
        {1e15, " 1E+15", "1E+15"},
        {123456789012345678.0, " 1.23456789012346E+17", "1.23456789012346E+17"},
        {-1.5e300, "-1.5E+300", "-1.5E+300"},
        {1.7976931348623157e308, " 1.79769313486232E+308", "1.79769313486232E+308"},
        {0.0001, " .0001", "0.0001"},
        {0.00015, " .00015", "0.00015"},
        {0.00001, " 1E-05", "1E-05"},
        {1.5e-5, " 1.5E-05", "1.5E-05"},
        {-1.5e-5, "-1.5E-05", "-1.5E-05"},
        {1e-100, " 1E-100", "1E-100"},
        {5e-324, " 4.94065645841247E-324", "4.94065645841247E-324"},
        {inf, " 1.#INF", "1.#INF"},
        {-inf, "-1.#INF", "-1.#INF"},
        {nan_value, " 1.#QNAN", "1.#QNAN"},
        {-nan_value, "-1.#IND", "-1.#IND"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.str);
        EXPECT_EQ(base::Str(c.value), c.str);
        EXPECT_EQ(base::CStr(c.value), c.cstr);
    }

    struct SingleCase {
        float value;
        const char* str;
    };
    const std::vector<SingleCase> singles = {
        {0.1f, " .1"},
        {1.0f / 3.0f, " .3333333"},
        {-2.5f, "-2.5"},
        {1234567.0f, " 1234567"},
        {1e7f, " 1E+07"},
        {16777216.0f, " 1.677722E+07"},
        {1.5e-5f, " 1.5E-05"},
        {-1e32f, "-1E+32"},
        {0.0f, " 0"},
    };
    for (const SingleCase& c : singles) {
        SCOPED_TRACE(c.str);
        EXPECT_EQ(base::Str(c.value), c.str);
    }
    EXPECT_EQ(base::CStr(0.1f), "0.1");

    EXPECT_EQ(base::Str(5), " 5");
    EXPECT_EQ(base::Str(-5), "-5");
    EXPECT_EQ(base::Str(std::int16_t{-32768}), "-32768");
    EXPECT_EQ(base::Str(0), " 0");
    EXPECT_EQ(base::CStr(42), "42");
    EXPECT_EQ(base::CStr(std::int64_t{-9223372036854775807 - 1}), "-9223372036854775808");
    EXPECT_EQ(base::print_form(0.5), " .5 ");
    EXPECT_EQ(base::print_form(-3.0f), "-3 ");
}

// Stored doubles written with the round-trip form come back to the same bits
// through Val; values Str shows exactly keep Str's text.
TEST(BasicNumbersTest, StrRoundTripGivesBackTheSameDouble)
{
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0.0, " 0"},
        {0.5, " .5"},
        {-0.25, "-.25"},
        {100.0, " 100"},
        {0.1, " .1"},
        {1.0 / 3.0, " .3333333333333333"},          // 16 digits: 15 would read back 1 ulp off
        {2.0 / 3.0, " .6666666666666666"},
        {-123456.789012345678, "-123456.78901234567"},  // 17 significant digits (Python repr agrees)
        {1e15, " 1E+15"},                           // Str's exponent switch
        {1.2345678901234567e-5, " 1.2345678901234568E-05"},
        {5e-324, " 5E-324"},                        // the smallest subnormal
        {1.7976931348623157e308, " 1.7976931348623157E+308"},
        {0.30000000000000004, " .30000000000000004"},
    };
    for (const Case& c : cases) {
        const std::string text = base::Str_round_trip(c.value);
        EXPECT_EQ(text, c.text) << c.value;
        const double back = base::Val(text);
        EXPECT_EQ(std::memcmp(&back, &c.value, sizeof back), 0) << text;
        EXPECT_EQ(base::print_form_round_trip(c.value), text + " ");
    }
    // Doubles of every magnitude read back exactly.
    std::uint64_t bits = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 20000; ++i) {
        bits = bits * 6364136223846793005ull + 1442695040888963407ull;
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value)) continue;
        const double back = base::Val(base::Str_round_trip(value));
        ASSERT_EQ(std::memcmp(&back, &value, sizeof back), 0) << base::Str_round_trip(value);
    }
    EXPECT_EQ(base::Str_round_trip(std::numeric_limits<double>::infinity()), " 1.#INF");
}

TEST(BasicNumbersTest, ValReadsTheLeadingNumber)
{
    struct Case {
        const char* text;
        double expected;
    };
    const std::vector<Case> cases = {
        {"12", 12},
        {" 1 2 3", 123},                 // blanks inside are skipped
        {"\t-1.5e3xyz", -1500},
        {"1\n2", 12},                    // line feeds are skipped
        {"12\r\n", 12},                  // a carriage return ends the number
        {"\r12", 0},                     // ... even before it
        {"1.5D2", 150},
        {"1 e 3", 1000},
        {"- 5", -5},
        {"+7", 7},
        {".5", 0.5},
        {"-.5", -0.5},
        {"1.2.3", 1.2},
        {"1e", 1},                       // a letter without digits is not an exponent
        {"1e+", 1},
        {"1E5.5", 100000},
        {"1,000", 1},                    // commas are not part of a number
        {"$5", 0},
        {"--5", 0},
        {"abc", 0},
        {"", 0},
        {"   ", 0},
        {".", 0},
        {"1e-400", 0},
        {"0.1", 0.1},
        {"123456789012345678901234567890", 1.2345678901234568e29},
        {"&HFF", 255},
        {"&hff", 255},
        {"&H FF", 255},
        {"&HFG", 15},
        {"&H", 0},
        {"&HFFFF", -1},                  // fits 16 bits: an Integer
        {"&H7FFF", 32767},
        {"&H8000", -32768},
        {"&H10000", 65536},              // a Long
        {"&HFFFFFFFF", -1},
        {"&H80000000", -2147483648.0},
        {"&O17", 15},
        {"&o777", 511},
        {"&O8", 0},
        {"&X1", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("Val(\"") + c.text + "\")");
        EXPECT_EQ(base::Val(c.text), c.expected);
        // The same text in a buffer of its own length, with no terminator after
        // it: nothing past the view is read (the sanitizers see such a read).
        const std::size_t n = std::strlen(c.text);
        const std::unique_ptr<char[]> exact(new char[n]);
        std::memcpy(exact.get(), c.text, n);
        EXPECT_EQ(base::Val(std::string_view(exact.get(), n)), c.expected);
    }
    EXPECT_THROW(base::Val("1e400"), base::BasicOverflow);
    EXPECT_THROW(base::Val("-1e400"), base::BasicOverflow);
    EXPECT_THROW(base::Val("&H100000000"), base::BasicOverflow);
}

TEST(BasicNumbersTest, IsNumericAndCDbl)
{
    struct Case {
        const char* text;
        std::optional<double> value;  // nothing: not numeric
    };
    const std::vector<Case> cases = {
        {"1", 1},
        {" 12 ", 12},
        {"\t7\r\n", 7},
        {"-1.5", -1.5},
        {"+.5", 0.5},
        {"5.", 5},
        {"1e5", 1e5},
        {"1E+05", 1e5},
        {"2.5e-3", 0.0025},
        {"1D3", 1000},
        {"&H1F", 31},
        {"&hFFFF", -1},
        {"&o17", 15},
        {"1,000", 1000},
        {"1,234,567.5", 1234567.5},
        {"0", 0},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"1.2.3", std::nullopt},
        {"12abc", std::nullopt},
        {"1e", std::nullopt},
        {"1e+", std::nullopt},
        {".", std::nullopt},
        {"-", std::nullopt},
        {"abc", std::nullopt},
        {"&H", std::nullopt},
        {"&HG", std::nullopt},
        {"1,", std::nullopt},
        {",1", std::nullopt},
        {"1.5,0", std::nullopt},
        {"1 2", std::nullopt},
        {"$5", std::nullopt},
        {"(5)", std::nullopt},
        {"5-", std::nullopt},
        {"1e400", std::nullopt},
        {"&H100000000", std::nullopt},
        {"inf", std::nullopt},
        {"NaN", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        EXPECT_EQ(base::IsNumeric(c.text), c.value.has_value());
        EXPECT_EQ(base::try_CDbl(c.text), c.value);
        if (c.value) {
            EXPECT_EQ(base::CDbl(c.text), *c.value);
        }
    }
    EXPECT_THROW(base::CDbl("abc"), base::BasicTypeMismatch);
    EXPECT_THROW(base::CDbl(""), base::BasicTypeMismatch);
    EXPECT_THROW(base::CDbl("1e400"), base::BasicOverflow);
}

TEST(BasicNumbersTest, TrimAndCase)
{
    struct Case {
        std::string text;
        std::string ltrim;
        std::string rtrim;
        std::string trim;
    };
    const std::vector<Case> cases = {
        {"  a b  ", "a b  ", "  a b", "a b"},
        {"\ta ", "\ta ", "\ta", "\ta"},           // tabs are not blanks
        {" x\t", "x\t", " x\t", "x\t"},
        {"\t x \t", "\t x \t", "\t x \t", "\t x \t"},
        {"     ", "", "", ""},
        {"", "", "", ""},
        {"abc", "abc", "abc", "abc"},
        {" \n ", "\n ", " \n", "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("[" + c.text + "]");
        EXPECT_EQ(base::LTrim(c.text), c.ltrim);
        EXPECT_EQ(base::RTrim(c.text), c.rtrim);
        EXPECT_EQ(base::Trim(c.text), c.trim);
    }

    EXPECT_EQ(base::UCase("abc xyz 1_\xE9\xFF"), "ABC XYZ 1_\xE9\xFF");  // 1252 letters unchanged
    EXPECT_EQ(base::LCase("ABC Xyz 1_\xC9"), "abc xyz 1_\xC9");

    struct CompareCase {
        const char* a;
        const char* b;
        bool equal;
    };
    const std::vector<CompareCase> compares = {
        {"Fixed", "FIXED", true},
        {"general number", "General Number", true},
        {"a", "b", false},
        {"ab", "abc", false},
        {"", "", true},
        {"\xE9", "\xC9", false},
        {"[a]", "[A]", true},
        {"@", "`", false},
    };
    for (const CompareCase& c : compares) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(base::text_equal_nocase(c.a, c.b), c.equal);
    }
}

} // namespace
