// Fortran list-directed output: hand-checked records (each as GNU Fortran 12
// writes it) and an oracle test that has gfortran write the same reals, read
// from a stream file bit for bit, and compares every record.
#include "base/ListDirectedWriter.h"

#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using base::list_directed_record;
using base::ListDirectedWriter;

// Checks the text of list-directed records, built either by one call of list_directed_record or
// item by item through ListDirectedWriter. The first two tests compare with literal records. The
// last one writes floats and doubles to a binary file, lets a compiled Fortran program print them,
// and compares the lines by position: one for each single, one for each double, then one mixed
// record. The order of the values in the file, in the program's loops and in the comparing loops
// must therefore stay the same.
TEST(ListDirectedWriterTest, HandCheckedRecords)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        std::string got;
        const char* expected;
    };
    // The tie cases in numbers: 2^-13 is 1.220703125E-04, and nine digits leave a lone 5 after
    // 1.22070312, so the even 2 stays; 2^-25 does the same at seventeen digits. Integers fill 5,
    // 7, 12 or 21 columns for 1, 2, 4 or 8 bytes, the leading blank included.
    const std::vector<Case> cases = {
        {list_directed_record(1.0f), "   1.00000000    "},
        {list_directed_record(-1.0f), "  -1.00000000    "},
        {list_directed_record(0.1f), "  0.100000001    "},
        {list_directed_record(1.0e-5f), "   9.99999975E-06"},
        {list_directed_record(1.0e8f), "   100000000.    "},
        {list_directed_record(1.0e9f), "   1.00000000E+09"},
        {list_directed_record(-0.0f, -inf, inf), "  -0.00000000            -Infinity         Infinity"},
        {list_directed_record(std::nanf("")), "              NaN"},
        // Ties at the last digit go to even, as on the exact binary value.
        {list_directed_record(std::ldexp(1.0f, -13), std::ldexp(1.0, -25)),
         "   1.22070312E-04   2.9802322387695312E-008"},
        {list_directed_record(1.0), "   1.0000000000000000     "},
        {list_directed_record(0.1), "  0.10000000000000001     "},
        {list_directed_record(1.0e16), "   10000000000000000.     "},
        {list_directed_record(-3.5e-300), "  -3.5000000000000002E-300"},
        // Integers by size, texts without separators between them, logicals.
        {list_directed_record(5, -7, std::int32_t{2147483647}), "           5          -7  2147483647"},
        {list_directed_record(std::int64_t{1}, std::int16_t{1}, std::int8_t{7}),
         "                    1      1    7"},
        {list_directed_record(1.0f, 2.0f, 3, "abc", 4.0),
         "   1.00000000       2.00000000               3 abc   4.0000000000000000     "},
        {list_directed_record("a", "b", 1, "c"), " ab           1 c"},
        {list_directed_record("abc", "de", false, "f", 2.0f), " abcde F f   2.00000000    "},
        {list_directed_record(), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected);
}

TEST(ListDirectedWriterTest, ClearStartsANewRecord)
{
    ListDirectedWriter writer;
    writer << "x" << 2.5f;
    EXPECT_EQ(writer.record(), " x   2.50000000    ");
    // The new record must begin with its own leading blank and hold nothing of the old one, whose
    // last item was a real and not a text.
    writer.clear();
    writer << "y";
    EXPECT_EQ(writer.record(), " y");
}

// ---- gfortran as the oracle ---------------------------------------------

const char* const oracle_program = R"(program ldwriter
  implicit none
  character(len=400) :: fname
  integer :: ns, nd, i
  real(4), allocatable :: s(:)
  real(8), allocatable :: d(:)
  call get_command_argument(1, fname)
  open(10, file=trim(fname), access='stream', form='unformatted', status='old', action='read')
  read(10) ns, nd
  allocate(s(ns), d(nd))
  read(10) s, d
  do i = 1, ns
    print *, s(i)
  end do
  do i = 1, nd
    print *, d(i)
  end do
  print *, s(1:5), 'text', d(1:3), 42, 'a', 'b', .true., -3
end program
)";

TEST(ListDirectedWriterTest, SameRecordsAsGfortran)
{
    // A machine without gfortran fails this test and does not skip it. FAIL also returns, so
    // nothing below runs without the compiler.
    if (std::system("gfortran --version >/dev/null 2>&1") != 0)
        FAIL() << "gfortran is not installed";
    testsupport::TempDir dir;
    const std::string program = dir.file("ldwriter");
    const std::string source = dir.write("ldwriter.f90", oracle_program);
    ASSERT_EQ(std::system(("gfortran -o " + program + " " + source + " >/dev/null 2>&1").c_str()), 0);

    // Edge values, every decade boundary and random bit patterns.
    std::vector<float> singles = {0.0f, -0.0f, 1.0f, 0.1f, 0.099999994f, 0.09999999f, 9.9999999e8f,
                                  999999940.0f, 1.0e9f, 123456.7f, std::numeric_limits<float>::min(),
                                  std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max(),
                                  std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                  std::ldexp(3.0f, -13), 0.5f, 2.5f, -1e-30f, 7.0f};
    // The list holds neighbours around 0.1 and 1e17 and the ends of the double range. The first
    // three entries also appear in the mixed record, as do the first five singles.
    std::vector<double> doubles = {0.0, -0.0, 1.0, 0.1, 0.09999999999999999, 1.0e17, 9.999999999999999e16,
                                   99999999999999990.0, std::numeric_limits<double>::min(),
                                   std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max(),
                                   std::ldexp(3.0, -25), 999999999.5, -2.5, 1e-300, 1e300};
    // From 1e-40, a denormal, to 1e38, just inside the float range. Each power comes with the next
    // float towards zero, because the count of digits before the point changes between the two.
    for (int e = -40; e <= 38; ++e) {
        singles.push_back(std::pow(10.0f, static_cast<float>(e)));
        singles.push_back(std::nextafter(std::pow(10.0f, static_cast<float>(e)), 0.0f));
    }
    // Steps of 7 sample the decades of double up to 1e295, again with the neighbour below each
    // power.
    for (int e = -300; e <= 300; e += 7) {
        doubles.push_back(std::pow(10.0, e));
        doubles.push_back(std::nextafter(std::pow(10.0, e), 0.0));
    }
    std::mt19937_64 random(20261214);
    while (singles.size() < 3000) {
        // The low 32 bits of each draw are taken as a float, so all binary exponents are equally
        // likely. NaN patterns are dropped and infinities stay.
        const std::uint32_t bits = static_cast<std::uint32_t>(random());
        float value;
        std::memcpy(&value, &bits, 4);
        if (!std::isnan(value))
            singles.push_back(value);
    }
    // The exponent is drawn evenly, which spreads the values over the decades; drawing the values
    // themselves evenly would put nearly all of them near the top. Below about -308 the results
    // are denormal.
    std::uniform_real_distribution<double> exponent(-310.0, 308.0);
    while (doubles.size() < 3000) {
        const double value = std::pow(10.0, exponent(random)) * (random() % 2 ? 1.0 : -1.0);
        if (std::isfinite(value))
            doubles.push_back(value);
    }

    std::ofstream data(dir.file("values.bin"), std::ios::binary);
    // The program reads two default integers of 4 bytes, then all singles, then all doubles.
    // Stream access expects no record markers, so the bytes follow each other directly, in the
    // machine's own byte order.
    const std::int32_t counts[2] = {static_cast<std::int32_t>(singles.size()),
                                    static_cast<std::int32_t>(doubles.size())};
    data.write(reinterpret_cast<const char*>(counts), sizeof counts);
    data.write(reinterpret_cast<const char*>(singles.data()), static_cast<std::streamsize>(singles.size() * 4));
    data.write(reinterpret_cast<const char*>(doubles.data()), static_cast<std::streamsize>(doubles.size() * 8));
    // Closing flushes the stream's buffer. Without it the program started below could find the end
    // of the file missing.
    data.close();

    const std::string output = dir.file("out.txt");
    ASSERT_EQ(std::system((program + " " + dir.file("values.bin") + " > " + output).c_str()), 0);
    std::ifstream in(output);
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line))
        lines.push_back(line);
    // The extra line is the mixed record. As an ASSERT it stops the test before the loops below
    // index lines with a wrong count.
    ASSERT_EQ(lines.size(), singles.size() + doubles.size() + 1);

    std::size_t row = 0;
    int mismatches = 0;
    for (float s : singles) {
        const std::string ours = list_directed_record(s);
        // The count rises only when the texts differ, and both loops share it: at most ten
        // failures are printed in all, while the full number is still checked at the end.
        if (ours != lines[row] && ++mismatches <= 10)
            ADD_FAILURE() << "single " << s << ": ours [" << ours << "] gfortran [" << lines[row] << "]";
        ++row;
    }
    for (double d : doubles) {
        const std::string ours = list_directed_record(d);
        if (ours != lines[row] && ++mismatches <= 10)
            ADD_FAILURE() << "double " << d << ": ours [" << ours << "] gfortran [" << lines[row] << "]";
        ++row;
    }
    // Repeats the program's last print statement item by item; Fortran's s(1:5) and d(1:3) are the
    // indexes 0 to 4 and 0 to 2 here.
    ListDirectedWriter mixed;
    for (int i = 0; i < 5; ++i)
        mixed << singles[static_cast<std::size_t>(i)];
    mixed << "text";
    for (int i = 0; i < 3; ++i)
        mixed << doubles[static_cast<std::size_t>(i)];
    mixed << 42 << "a" << "b" << true << -3;
    // After both loops row has passed every single and double, so it points at the last line.
    EXPECT_EQ(mixed.record(), lines[row]);
    EXPECT_EQ(mismatches, 0);
}

} // namespace
