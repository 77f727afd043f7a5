// Fortran edit descriptors: a table of hand-checked fields (each one as
// GNU Fortran 12 writes it), the invalid descriptors, and an oracle test
// that compiles a small Fortran program with gfortran and compares every
// field it writes with ours.
#include "base/FortranFormat.h"

#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();

TEST(FortranFormatTest, RealDescriptors)
{
    struct Case {
        const char* descriptor;
        double value;
        const char* expected;
    };
    const std::vector<Case> cases = {
        // F: correct rounding of the binary value, ties to even.
        {"F4.1", 0.25, " 0.2"},
        {"F4.1", 0.35, " 0.3"},          // 0.35 is 0.34999999999999997... in binary
        {"F5.2", 0.125, " 0.12"},
        {"F3.0", 2.5, " 2."},
        {"F3.0", 3.5, " 4."},
        {"F10.3", 1234.5, "  1234.500"},
        {"F10.3", -1234.5678, " -1234.568"},
        {"F5.2", 0.005, " 0.01"},         // 0.005 is just above 0.005 in binary
        {"F6.1", 99999.5, "******"},
        {"F5.2", 1234.5, "*****"},
        // The optional zero before the point.
        {"F4.2", 0.5, "0.50"},
        {"F3.2", 0.5, ".50"},
        {"F3.2", 2.5, "***"},
        {"F4.2", -0.5, "-.50"},
        {"F5.2", -0.5, "-0.50"},
        {"F2.1", 0.25, ".2"},
        {"F2.0", 0.25, "0."},             // with no decimals the zero is required
        {"F1.0", 0.25, "*"},
        // Negative zero and negatives rounding to zero keep the sign.
        {"F5.2", -0.001, "-0.00"},
        {"F5.2", -0.0, "-0.00"},
        {"F4.1", -0.0, "-0.0"},
        {"F3.2", -0.001, "***"},
        {"F5.2", 0.0, " 0.00"},
        // Minimal width.
        {"F0.3", 0.25, ".250"},
        {"F0.3", -0.001, "-.001"},
        {"F0.3", 1234.5, "1234.500"},
        {"F0.0", 0.25, "0."},
        {"F0.0", -0.25, "-0."},
        // Scale factor: kPF multiplies by 10^k.
        {"1PF10.3", 0.25, "     2.500"},
        {"1PF10.3", 1234.5, " 12345.000"},
        {"-1PF10.3", 0.125, "     0.012"},  // 0.0125: tie to even
        {"-1PF10.3", 0.006, "     0.001"},
        {"-3PF10.1", 1234.5, "       1.2"},
        // E: mantissa 0.d...d, two exponent digits, none for the letter beyond 99.
        {"E12.4", 1234.5, "  0.1234E+04"},  // 0.12345: tie to even
        {"E12.4", 1234.56, "  0.1235E+04"},
        {"E12.4", 0.0, "  0.0000E+00"},
        {"E12.4", -0.0, " -0.0000E+00"},
        {"E12.4", -0.001, " -0.1000E-02"},
        {"E12.4", 1e100, "  0.1000+101"},
        {"E10.3", 1e-100, " 0.100E-99"},
        {"E7.1", 0.25, "0.2E+00"},
        {"E6.1", 0.25, ".2E+00"},
        {"E6.1", -0.25, "******"},
        {"E5.1", 0.25, "*****"},
        {"E12.4", 9.99996, "  0.1000E+02"},
        // Ee: exponent digits as given, asterisks when they do not suffice.
        {"E12.4E3", 0.25, " 0.2500E+000"},
        {"E12.4E1", 1e-5, "   0.1000E-4"},
        {"E12.4E1", 1e10, "************"},
        {"E12.4E3", 1e100, " 0.1000E+101"},
        // Scale factor with E moves the point.
        {"1PE12.4", 1234.5, "  1.2345E+03"},
        {"1PE12.4", 1e-100, "  1.0000-100"},
        {"2PE12.4", 0.25, "  25.000E-02"},
        {"-1PE12.4", 1234.5, "  0.0123E+05"},
        {"-2PE12.4", 0.25, "  0.0025E+02"},
        {"1PE12.4", 0.0, "  0.0000E+00"},
        {"D12.4", 1234.5, "  0.1234D+04"},
        // ES: scientific.
        {"ES12.4", 1234.5, "  1.2345E+03"},
        {"ES12.4", 1e100, "  1.0000+100"},
        {"ES10.3", 0.0, " 0.000E+00"},
        {"ES10.3", -1.5e-7, "-1.500E-07"},
        // G: F form with 4 blanks inside its range, E form outside.
        {"G12.4", 0.25, "  0.2500    "},
        {"G12.4", 1234.5, "   1234.    "},
        {"G12.4", 9.9996, "   10.00    "},
        {"G12.4", 9999.6, "  0.1000E+05"},
        {"G12.4", 0.006, "  0.6000E-02"},
        {"G12.4", 0.0, "   0.000    "},
        {"G12.4", -0.0, "  -0.000    "},
        {"G7.2", 0.25, ".25    "},
        {"G6.2", 0.25, "******"},
        {"G5.1", 0.0, "*****"},
        {"G10.3E3", 0.25, "0.250     "},
        {"G10.3E3", 1e-5, "0.100E-004"},
        {"1PG12.4", 0.25, "  0.2500    "},  // the scale factor only applies to the E form
        {"1PG12.4", 0.001, "  1.0000E-03"},
        {"G9.1", 0.95, "   1.    "},       // on the runtime's boundary: F form
        {"G7.2", 0.995, "1.0    "},
        // Infinity and NaN.
        {"F4.1", inf, " Inf"},
        {"F8.2", inf, "Infinity"},
        {"F8.2", -inf, "    -Inf"},
        {"F3.0", -inf, "***"},
        {"E10.3", -inf, " -Infinity"},
        {"G12.4", inf, "    Infinity"},
        {"F0.3", -inf, "-Inf"},
        {"F2.0", nan_value, "**"},
        {"F3.0", nan_value, "NaN"},
        {"E12.4", nan_value, "         NaN"},
        // Descriptor text: letter case and blanks.
        {" f 8 . 2", 1.0, "    1.00"},
        {"1p,e12.4", 1234.5, "  1.2345E+03"},
        // A whole real number through I.
        {"I5", 42.0, "   42"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.descriptor) + " of " + std::to_string(c.value));
        EXPECT_EQ(base::format_value(c.descriptor, c.value), c.expected);
    }
}

TEST(FortranFormatTest, IntegerTextAndLogicalDescriptors)
{
    struct Case {
        const char* descriptor;
        std::int64_t value;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"I6", -12345, "-12345"},
        {"I5", -12345, "*****"},
        {"I5", 12345, "12345"},
        {"I5.3", 7, "  007"},
        {"I5.3", -7, " -007"},
        {"I3.0", 0, "   "},
        {"I3.0", 5, "  5"},
        {"I0", -42, "-42"},
        {"I0.0", 0, " "},
        {"I2", 123, "**"},
        {"I20", std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
        {"F6.1", 3, "   3.0"},   // an integer through a real descriptor
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.descriptor) + " of " + std::to_string(c.value));
        EXPECT_EQ(base::format_value(c.descriptor, c.value), c.expected);
    }
    EXPECT_EQ(base::format_value("I4", 7), "   7");
    EXPECT_EQ(base::format_value("I4", std::int16_t{-7}), "  -7");

    EXPECT_EQ(base::format_A("abc", 5), "  abc");
    EXPECT_EQ(base::format_A("abcdef", 3), "abc");
    EXPECT_EQ(base::format_A("abc"), "abc");
    EXPECT_EQ(base::format_L(true, 3), "  T");
    EXPECT_EQ(base::format_L(false, 1), "F");
}

TEST(FortranFormatTest, InvalidDescriptorsAreRejected)
{
    const std::vector<const char*> descriptors = {
        "",       "X5",     "F10",     "E10",    "F10.",   "E10.0",   "G10.0",   "G0",
        "E0.3",   "4PE10.2", "-2PE10.2", "1PG10.0", "F-1.2", "I5.6",   "2F10.3",  "F10.3X",
        "E12.4E0", "EN12.4",  "P",       "1P",      "F10.3E2", "I5E2",    "E12.4E",  "2XPF10.3",
        "1.5PF10.3", "F10.3}",
    };
    for (const char* d : descriptors) {
        SCOPED_TRACE(d);
        EXPECT_THROW(base::format_value(d, 1.5), std::invalid_argument);
    }
    EXPECT_THROW(base::format_value("I5", 1.5), std::invalid_argument);
    EXPECT_THROW(base::format_value("I5", 1e300), std::invalid_argument);
    // 2^63 is one past the largest whole number an I field takes; -2^63 is the smallest.
    EXPECT_THROW(base::format_value("I20", 9223372036854775808.0), std::invalid_argument);
    EXPECT_THROW(base::format_value("I20", -1e19), std::invalid_argument);
    EXPECT_EQ(base::format_value("I20", -9223372036854775808.0), "-9223372036854775808");
    EXPECT_NO_THROW(base::format_value("3PE10.2", 1.5));  // k < d + 2
    EXPECT_NO_THROW(base::format_value("-1PE10.2", 1.5)); // -d < k
    EXPECT_EQ(base::format_value("+1PE12.4", 1234.5), base::format_value("1PE12.4", 1234.5));

    // The functions refuse the same widths, decimals and exponent digits.
    const std::vector<std::pair<const char*, std::function<std::string()>>> calls = {
        {"I-1", [] { return base::format_I(5, -1); }},
        {"I3.4", [] { return base::format_I(5, 3, 4); }},
        {"F-1.2", [] { return base::format_F(1.5, -1, 2); }},
        {"F5.-1", [] { return base::format_F(1.5, 5, -1); }},
        {"E10.-1", [] { return base::format_E(1.5, 10, -1); }},
        {"E10.2E-1", [] { return base::format_E(1.5, 10, 2, -1); }},
        {"D0.2", [] { return base::format_D(1.5, 0, 2); }},
        {"D10.-1", [] { return base::format_D(1.5, 10, -1); }},
        {"ES0.2", [] { return base::format_ES(1.5, 0, 2); }},
        {"ES10.-1", [] { return base::format_ES(1.5, 10, -1); }},
        {"ES10.2E-1", [] { return base::format_ES(1.5, 10, 2, -1); }},
        {"G0.2", [] { return base::format_G(1.5, 0, 2); }},
        {"G10.2E-1", [] { return base::format_G(1.5, 10, 2, -1); }},
        {"A-1", [] { return base::format_A("abc", -1); }},
        {"L0", [] { return base::format_L(true, 0); }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        EXPECT_THROW(call(), std::invalid_argument);
    }
}

// The same fields written by gfortran, for many values and descriptors.
class GfortranOracle : public ::testing::Test {
protected:
    static bool have_gfortran() { return std::system("gfortran --version >/dev/null 2>&1") == 0; }
};

const char* const oracle_program = R"(program oracle
  implicit none
  character(len=1) :: kind
  character(len=63) :: desc
  character(len=200) :: fmt
  character(len=2000) :: out
  integer(8) :: bits
  real(8) :: x
  integer :: ios, n
  do
    read(*,'(A1,A63,Z16)',iostat=ios) kind, desc, bits
    if (ios /= 0) exit
    fmt = '(' // trim(desc) // ',A1)'
    if (kind == 'R') then
      x = transfer(bits, x)
      write(out,fmt,iostat=ios) x, '|'
    else
      write(out,fmt,iostat=ios) bits, '|'
    end if
    if (ios /= 0) then
      write(*,'(A)') 'ERR'
    else
      n = index(out, '|', back=.true.)
      write(*,'(3A)') '[', out(1:n-1), ']'
    end if
  end do
end program
)";

std::vector<double> oracle_values()
{
    std::vector<double> values = {
        0.0, -0.0, 0.25, -0.25, 0.125, 0.35, 2.5, 0.5, -0.001, 1234.5, 9.9996, 1e100, 1e-100, 0.006, 0.005,
        0.0999, 0.09999, 0.099995, 0.0999995, 9999.6, 99999.5, 1e-5, 123456789.0, -123456789.0, 1e15, 1e16,
        3.14159265358979, -2.718281828, 1.5e-310, 5e-324, 1.7976931348623157e308, 0.1, 0.95, 0.995, 9.995,
        99.95, 1e-4, 1e-3, 1e-2, 1e-1, 1, 10, 100, 1000, 1e4, 1e5, 1e6, 1e7, 0.9999, 0.99999, 1e10, 4.5,
        5.5, 0.45, -0.45, 1e99, 1e-99, 9.99e99, 9.999e-100, -1e32, inf, -inf, nan_value,
    };
    std::mt19937_64 random(20240611);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> exponent(-12, 12);
    for (int i = 0; i < 150; ++i)
        values.push_back((random() % 2 ? -1 : 1) * unit(random) * std::pow(10.0, exponent(random)));
    // Exact binary ties at various decimal positions.
    for (int i = 0; i < 40; ++i)
        values.push_back((static_cast<double>(random() % 100000) + 0.5) / std::ldexp(1.0, static_cast<int>(random() % 5)));
    // Exact ties at tens, hundreds and thousands, where negative scale factors round.
    for (double v : {250.0, 350.0, 500.0, 550.0, 1250.0, 1350.0, -2500.0, 12500.0, 125000.0, 135000.0})
        values.push_back(v);
    // The boundaries of the G form's F range, and their neighbours.
    for (int d = 1; d <= 8; ++d) {
        const double r_sc = 1 - 0.5 / std::pow(10.0, d);
        for (int s = -1; s <= d + 1; ++s) {
            const double b = std::pow(10.0, s) * r_sc;
            values.push_back(b);
            values.push_back(std::nextafter(b, 0.0));
            values.push_back(std::nextafter(b, 100.0));
        }
    }
    return values;
}

const std::vector<const char*> oracle_real_descriptors = {
    "F4.1",    "F5.2",    "F3.0",     "F3.2",     "F8.3",    "F10.3",   "F12.5",    "F0.3",     "F0.0",
    "F1.0",    "F2.0",    "F2.1",     "F6.1",     "F20.10",  "F25.15",  "1PF10.3",  "2PF12.4",  "-1PF10.3",
    "-2PF10.3", "-3PF10.1", "-5PF12.2", "3PF14.2", "E12.4",   "E10.3",   "E7.1",     "E6.1",     "E9.2",
    "E15.8",   "E12.4E1", "E12.4E3",  "E14.6E4",  "1PE12.4", "2PE12.4", "-1PE12.4", "-2PE12.4", "1PE14.6E3",
    "5PE14.6", "D12.4",   "D20.12",   "1PD14.6",  "ES12.4",  "ES10.3",  "ES8.1",    "ES14.6E3", "ES7.0",
    "ES12.0",  "G12.4",   "G10.3",    "G7.2",     "G6.2",    "G5.1",    "G14.6",    "G15.7E3",  "G12.4E2",
    "1PG12.4", "2PG12.4", "-1PG12.4", "G20.12",   "G11.3",   "G9.1",    "G10.3E1",  "G13.7",    "G16.8",
    // Fields narrower than the G form's trailing blanks; a lone tie rounded to thousands.
    "G3.1",    "G4.1E2",  "G1.1",     "-3PF8.0",
    // No decimals but a scale factor of 1, and the narrowest exponent fields.
    "1PE10.0", "1PD10.0", "1PE1.0",   "ES1.0",    "E1.1",    "D1.1",
    // Wider than any double's exact decimal expansion.
    "E900.850", "1PE900.850", "F1500.1100", "G900.850",
    // A scale factor that pushes the exponent past three digits.
    "-990PE1100.1000",
};

const std::vector<const char*> oracle_integer_descriptors = {
    "I5", "I5.3", "I3.0", "I0", "I1", "I10.10", "I6.6", "I2", "I0.0", "I0.3", "I20", "I1.0", "I7.0",
};

std::string hex_bits(std::uint64_t bits)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(bits));
    return text;
}

std::string padded(const char* descriptor)
{
    std::string d = descriptor;
    d.resize(63, ' ');
    return d;
}

std::string ours(const std::string& kind, const char* descriptor, std::uint64_t bits)
{
    try {
        if (kind == "R") {
            double x = 0;
            std::memcpy(&x, &bits, sizeof x);
            return "[" + base::format_value(descriptor, x) + "]";
        }
        return "[" + base::format_value(descriptor, static_cast<std::int64_t>(bits)) + "]";
    } catch (const std::invalid_argument&) {
        return "ERR";
    }
}

TEST_F(GfortranOracle, EveryFieldMatchesGfortran)
{
    if (!have_gfortran())
        FAIL() << "gfortran is not installed";
    testsupport::TempDir dir;
    const std::string source = dir.write("oracle.f90", oracle_program);
    const std::string program = dir.file("oracle");
    ASSERT_EQ(std::system(("gfortran -o " + program + " " + source + " >/dev/null 2>&1").c_str()), 0);

    struct Line {
        std::string kind;
        const char* descriptor;
        std::uint64_t bits;
    };
    std::vector<Line> lines;
    for (double v : oracle_values()) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        for (const char* d : oracle_real_descriptors)
            lines.push_back({"R", d, bits});
    }
    const std::vector<std::int64_t> integers = {
        0, 5, -5, 7, -7, 12345, -12345, 123456, std::numeric_limits<std::int64_t>::min(),
        std::numeric_limits<std::int64_t>::max(),
    };
    for (std::int64_t v : integers)
        for (const char* d : oracle_integer_descriptors)
            lines.push_back({"I", d, static_cast<std::uint64_t>(v)});

    std::ostringstream input;
    for (const Line& l : lines)
        input << l.kind << padded(l.descriptor) << hex_bits(l.bits) << '\n';
    const std::string in_path = dir.write("in.txt", input.str());
    const std::string out_path = dir.file("out.txt");
    ASSERT_EQ(std::system((program + " < " + in_path + " > " + out_path).c_str()), 0);

    std::ifstream out(out_path);
    std::string expected;
    std::size_t compared = 0;
    for (const Line& l : lines) {
        ASSERT_TRUE(std::getline(out, expected)) << "gfortran wrote fewer lines";
        EXPECT_EQ(ours(l.kind, l.descriptor, l.bits), expected)
            << l.kind << " " << l.descriptor << " bits " << hex_bits(l.bits);
        ++compared;
    }
    EXPECT_EQ(compared, lines.size());
}

} // namespace
