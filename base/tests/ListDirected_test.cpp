// Fortran list-directed input: a table of reads with their expected results
// and faults, and an oracle test that reads the same data with a gfortran
// program and compares every value (bit for bit) and every end or error.
#include "base/ListDirected.h"

#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The value is a whole number that a double holds exactly, and no input text in these tables
// contains it, so finding it after a read means that the item was not written.
constexpr double unset = -777.0;  // value of items a read must leave alone

// Texts are compared instead of vectors so that a failure prints both lists in full. It also tells
// -0 from 0, which == on doubles would not.
std::string show(const std::vector<double>& v)
{
    std::ostringstream out;
    // Seventeen significant digits are enough to give two different doubles different texts, so
    // equal texts mean equal values.
    out.precision(17);
    for (double x : v)
        out << x << ' ';
    return out.str();
}

// A text and the doubles read from it by successive READ statements, each
// starting from items set to `unset`.
TEST(ListDirectedTest, ReadsValuesSeparatorsNullsRepeatsAndSlash)
{
    struct Case {
        const char* name;
        const char* text;
        // The length of each inner list is also the number of items that READ asks for: {1, 2,
        // unset, unset} asks for four and expects the last two to be left alone.
        std::vector<std::vector<double>> reads;  // per READ: the expected items
    };
    const double inf = std::numeric_limits<double>::infinity();
    // In the first case the first READ takes 1 and 2, goes on to the next line for 3 and drops the
    // 99. The second starts on the third line, takes 4 and drops 5 and 6, and the third gets 7.
    const std::vector<Case> cases = {
        {"a read spans lines, the next starts on a new line", "1 2\n3 99\n4 5 6\n7",
         {{1, 2, 3}, {4}, {7}}},
        {"blanks, tabs and commas", "1,2 , 3\t4,,6", {{1, 2, 3, 4, unset, 6}}},
        {"blanks around a null", "1 , , 2", {{1, unset, 2}}},
        {"leading comma is a null", ",5", {{unset, 5}}},
        {"a line end then a comma is one separator", "1\n,2", {{1, 2}}},
        {"a line end, a separating comma, then a null", "1\n,,2", {{1, unset, 2}}},
        {"a comma then a line end then a comma", "1,\n,2", {{1, unset, 2}}},
        {"slash ends the read", "1 2 / 3\n8", {{1, 2, unset, unset}, {8}}},
        {"slash first", "/\n5", {{unset, unset}, {5}}},
        {"repeat counts and repeated nulls", "3*2.5 2* 7", {{2.5, 2.5, 2.5, unset, unset, 7}}},
        {"repeated null before a comma", "2*,3", {{unset, unset, 3}}},
        {"repeat left over is dropped", "4*1\n9", {{1, 1}, {9}}},
        {"more nulls than items", "5*\n1", {{unset, unset, unset}, {1}}},
        {"blank lines are skipped", "\n\n  \n5", {{5}}},
        {"carriage returns of Windows lines", "1 2\r\n3\r\n", {{1, 2, 3}}},
        {"real forms", "1. .5 1e5 1d5 1q5 1.0+3 1-3 -1.5E-2 +7 1.5d+2 -.5e1",
         {{1, 0.5, 1e5, 1e5, 1e5, 1e3, 1e-3, -0.015, 7, 150, -5}}},
        {"infinities and overflow", "Inf -Infinity 1e400 -1e400 1e-400", {{inf, -inf, inf, -inf, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One reader serves all the READs of a case, because where one READ stops decides the line
        // on which the next one starts.
        base::ListDirectedReader reader(c.text);
        for (const std::vector<double>& expected : c.reads) {
            // Items are filled anew for each READ, so a null shows up as `unset` and not as a
            // value left from the READ before.
            std::vector<double> items(expected.size(), unset);
            reader.read(items);
            EXPECT_EQ(show(items), show(expected));
        }
    }

    // NaN is kept out of the table because its printed text may carry a sign, and because it
    // compares unequal even to itself. Both variables start at 0, so an item left alone would fail
    // the check.
    base::ListDirectedReader nan_reader("NaN -nan");
    double a = 0;
    double b = 0;
    nan_reader.read(a, b);
    EXPECT_TRUE(std::isnan(a));
    EXPECT_TRUE(std::isnan(b));
}

// Skipped values are read as a scratch array of that size would be (repeats,
// nulls, a slash and the lines they span), with no room made for them: a count
// of 2^31 values skipped ends at the file's end at once, as an error.
TEST(ListDirectedTest, SkippedValuesAreReadButNotKept)
{
    // The first read takes 1, skips 2 and the end of that line, then 4, 4, 4 and 5 from the second
    // line, and so reaches 9. The repeat count 3*4 uses up three of the five skipped values.
    base::ListDirectedReader reader("1 2\n3*4 5 9\n6 7 /\n8\n10");
    int32_t first = 0, after = 0;
    base::ListDirectedReader::Skip five{5};
    reader.read(first, five, after);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(after, 9);  // 2, the three 4s and 5 skipped
    double x = 0, y = 0;
    // Far more values are asked for than the line holds. Only 7 is passed over before the slash
    // ends the whole read, which is why the next read starts at 8 and not at 10.
    base::ListDirectedReader::Skip many{100};
    reader.read(x, many);  // a slash ends the skip
    reader.read(y);
    EXPECT_EQ(x, 6);
    EXPECT_EQ(y, 8);
    // Only the 10 is left by now, so the count cannot be met. The cast comes before the shift
    // because 1 << 31 does not fit a 32-bit int.
    base::ListDirectedReader::Skip huge{std::size_t(1) << 31};
    EXPECT_THROW(reader.read(huge), base::ListReadError);
}

TEST(ListDirectedTest, ReadsTypedItemsTextsAndLines)
{
    base::ListDirectedReader reader(
        "  -12 +7 0 9223372036854775807 65535\n"
        "'it''s' \"a, b\" plain 'two\nlines' x\n"
        "T .FALSE. t .true. F\n"
        "0.1 1e39 1e-46\n"
        "3 1 2 3 4 5\n"
        "header line, kept as it is  \n"
        "skipped\n"
        "8");
    std::int32_t i = 0;
    std::int16_t j = 0;
    std::int8_t k = 0;
    std::int64_t big = 0;
    std::uint16_t u = 0;
    // One call mixes five integer types, and each item is held to the range of its own type: 65535
    // is the largest value for the unsigned 16-bit item and would be too large for the signed one.
    reader.read(i, j, k, big, u);
    EXPECT_EQ(i, -12);
    EXPECT_EQ(j, 7);
    EXPECT_EQ(k, 0);
    EXPECT_EQ(big, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(u, 65535);

    std::array<std::string, 4> texts;
    // An array counts as one item per element, here four. The x after them is dropped with the
    // rest of its line.
    reader.read(texts);
    // A doubled quote inside a text quoted with the same mark stands for one quote.
    EXPECT_EQ(texts[0], "it's");
    EXPECT_EQ(texts[1], "a, b");
    EXPECT_EQ(texts[2], "plain");
    EXPECT_EQ(texts[3], "twolines");  // a quoted text goes on over the line end
    EXPECT_EQ(reader.line_number(), 3);

    bool flags[5] = {};
    // Upper or lower case and the points around the word make no difference to a logical value.
    reader.read(flags);
    EXPECT_TRUE(flags[0]);
    EXPECT_FALSE(flags[1]);
    EXPECT_TRUE(flags[2]);
    EXPECT_TRUE(flags[3]);
    EXPECT_FALSE(flags[4]);

    float f[3] = {};
    reader.read(f);
    EXPECT_EQ(f[0], 0.1f);  // converted to single precision directly
    // 1e39 is above the largest float, about 3.4e38, and becomes infinity without a fault. 1e-46
    // is below half of the smallest float, about 1.4e-45, and becomes 0.
    EXPECT_EQ(f[1], std::numeric_limits<float>::infinity());
    EXPECT_EQ(f[2], 0.0f);

    int n = 0;
    reader.read(n);  // the rest of its line is skipped
    EXPECT_EQ(n, 3);
    EXPECT_EQ(reader.line_number(), 6);

    // The line comes back raw: its comma does not separate anything and its two trailing blanks
    // are kept.
    EXPECT_EQ(reader.read_line(), "header line, kept as it is  ");
    // A read without items still uses up a line, as an empty READ does in Fortran.
    reader.read();  // skips one line
    std::vector<double> rest(2, unset);
    // Only the first element is handed over, so the second must keep `unset`; a reader that wrote
    // beyond the span would change it.
    reader.read(std::span(rest).subspan(0, 1));
    EXPECT_EQ(rest[0], 8);
    EXPECT_EQ(rest[1], unset);
    // The last line has no line end after it, and the reader still knows that nothing follows.
    EXPECT_TRUE(reader.at_end());
    EXPECT_EQ(reader.line_number(), 9);
}

TEST(ListDirectedTest, ReadsFromAStreamLineByLine)
{
    std::istringstream in("10 20\n30\n");
    base::ListDirectedReader reader(in);
    std::vector<int> v(3);
    reader.read(v);
    EXPECT_EQ(v, (std::vector<int>{10, 20, 30}));
    // The line end after 30 closes that line and does not begin another, empty one.
    EXPECT_TRUE(reader.at_end());
    EXPECT_TRUE(base::ListDirectedReader("").at_end());
}

TEST(ListDirectedTest, FaultsNameTheItemAndLine)
{
    struct Case {
        const char* name;
        const char* text;
        // Runs all the reads of the case; the last of them must throw. The lambdas take `auto&`,
        // which becomes the reader type when they are stored here.
        std::function<void(base::ListDirectedReader&)> reads;
        // The line last reached when the fault was found. It is 0 if the data had no line at all,
        // and stays at the last line when a read starts after the end.
        int line;
        bool end_of_file;
        // Any part of the message will do, so some cases give the whole text and others just its
        // opening words.
        const char* message_part;
    };
    const std::vector<Case> cases = {
        {"real for an integer", "1 2.5", [](auto& r) { int a, b; r.read(a, b); }, 1, false,
         "Bad integer for item 2 of list input at line 1: \"2.5\""},
        {"malformed real on a later line", "1\n1.2.3", [](auto& r) { double a; r.read(a); r.read(a); }, 2,
         false, "Bad real number in item 1 of list input at line 2: \"1.2.3\""},
        {"letters in a number", "12abc", [](auto& r) { double a; r.read(a); }, 1, false, "Bad real number"},
        {"exponent without digits", "1e", [](auto& r) { double a; r.read(a); }, 1, false, "Bad real number"},
        {"a lone point", ".", [](auto& r) { double a; r.read(a); }, 1, false, "Bad real number"},
        {"quoted text for a number", "'5'", [](auto& r) { double a; r.read(a); }, 1, false, "Bad real number"},
        {"quoted text for an integer", "1 '5'", [](auto& r) { int a, b; r.read(a, b); }, 1, false,
         "Bad integer for item 2 of list input at line 1: \"5\""},
        {"integer beyond 32 bits", "99999999999", [](auto& r) { std::int32_t a; r.read(a); }, 1, false,
         "Integer overflow"},
        {"integer beyond 16 bits", "1\n40000", [](auto& r) { std::int16_t a, b; r.read(a, b); }, 2, false,
         "Integer overflow while reading item 2"},
        {"integer beyond 64 bits", "9223372036854775808", [](auto& r) { std::int64_t a; r.read(a); }, 1,
         false, "Integer overflow"},
        {"negative for unsigned", "-1", [](auto& r) { std::uint8_t a; r.read(a); }, 1, false,
         "Integer overflow"},
        {"bad logical", "yes", [](auto& r) { bool a; r.read(a); }, 1, false, "Bad logical value"},
        {"zero repeat count", "0*5", [](auto& r) { double a; r.read(a); }, 1, false, "Zero repeat count"},
        {"data ends inside a read", "1 2\n3", [](auto& r) { double a[4]; r.read(a); }, 2, true,
         "End of file reading item 4"},
        {"read after the end", "1", [](auto& r) { double a; r.read(a); r.read(a); }, 1, true, "End of file"},
        {"empty data", "", [](auto& r) { double a; r.read(a); }, 0, true, "End of file"},
        {"unterminated quote", "'abc\ndef", [](auto& r) { std::string a; r.read(a); }, 2, true,
         "End of file"},
        {"trailing comma before the end", "1,,", [](auto& r) { double a[3]; r.read(a); }, 1, true,
         "End of file"},
        {"line after the end", "x", [](auto& r) { r.read_line(); r.read_line(); }, 1, true, "End of file"},
        {"skipping after the end", "", [](auto& r) { r.read(); }, 0, true, "End of file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        base::ListDirectedReader reader(c.text);
        try {
            c.reads(reader);
            // Reached only when no read threw. The failure is not fatal, so the remaining cases
            // still run.
            ADD_FAILURE() << "no ListReadError";
        } catch (const base::ListReadError& e) {
            EXPECT_EQ(e.line(), c.line);
            EXPECT_EQ(e.end_of_file(), c.end_of_file);
            EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
        }
    }
}

// ---- gfortran as the oracle ---------------------------------------------

const char* const oracle_program = R"(program ldoracle
  implicit none
  character(len=1) :: kind
  character(len=400) :: fname
  integer :: n, i, ios
  real(8) :: r(100)
  real(4) :: s(100)
  integer(4) :: k(100)
  call get_command_argument(1, fname)
  open(10, file=trim(fname), status='old', action='read')
  do
    read(*,*,iostat=ios) kind, n
    if (ios /= 0) exit
    do i = 1, n
      r(i) = -777.0d0 - i
      s(i) = -777.0 - i
      k(i) = -777 - i
    end do
    if (kind == 'R') then
      read(10,*,iostat=ios) r(1:n)
    else if (kind == 'S') then
      read(10,*,iostat=ios) s(1:n)
    else
      read(10,*,iostat=ios) k(1:n)
    end if
    if (ios < 0) then
      write(*,'(A)') 'EOF'
      exit
    else if (ios > 0) then
      write(*,'(A)') 'ERR'
      exit
    end if
    do i = 1, n
      if (kind == 'R') then
        write(*,'(Z16.16)') transfer(r(i), 0_8)
      else if (kind == 'S') then
        write(*,'(Z8.8)') transfer(s(i), 0_4)
      else
        write(*,'(I0)') k(i)
      end if
    end do
  end do
end program
)";

// One step of a plan. The Fortran program gets the steps as lines such as "R 3" on its standard
// input, while our_output walks the same list directly.
struct Read {
    char kind;  // 'R' real(8), 'S' real(4), 'I' integer(4)
    // At most 100, the size of the arrays in the Fortran program.
    int count;
};

// Our reader run on the same plan, printing what the Fortran program prints.
std::string our_output(const std::string& data, const std::vector<Read>& plan)
{
    std::ostringstream out;
    // The reader lives through the whole plan, as unit 10 stays open in the Fortran program, so
    // both carry their position from one read to the next.
    base::ListDirectedReader reader(data);
    char hex[32];
    for (const Read& read : plan) {
        std::vector<double> r(static_cast<std::size_t>(read.count));
        std::vector<float> s(r.size());
        std::vector<std::int32_t> k(r.size());
        // The fill must equal the Fortran program's, whose index starts at 1: the first item gets
        // -778, the second -779. For ",5" both sides thus print -778 and then 5, and a null that
        // landed on the wrong item would show.
        for (std::size_t i = 0; i < r.size(); ++i) {
            r[i] = -777.0 - static_cast<double>(i + 1);
            s[i] = -777.0f - static_cast<float>(i + 1);
            k[i] = -777 - static_cast<std::int32_t>(i + 1);
        }
        try {
            if (read.kind == 'R')
                reader.read(r);
            else if (read.kind == 'S')
                reader.read(s);
            else
                reader.read(k);
        } catch (const base::ListReadError& e) {
            // Stands for the sign of iostat: negative at the end of the file, positive for an
            // error.
            out << (e.end_of_file() ? "EOF" : "ERR") << '\n';
            // The plan stops here without printing the items of the failed read, as the Fortran
            // program leaves its loop before writing them. For "1\n1.2.3" the output is the bits
            // of 1 and then ERR.
            break;
        }
        for (std::size_t i = 0; i < r.size(); ++i) {
            if (read.kind == 'R') {
                std::uint64_t bits = 0;
                // Copying the bytes gives the bit pattern without any conversion, so even -0.0 and
                // 0.0 differ in the output.
                std::memcpy(&bits, &r[i], sizeof bits);
                // Sixteen upper-case digits with leading zeros match the Z16.16 edit descriptor.
                // The cast makes the argument fit %llX whatever type std::uint64_t is.
                std::snprintf(hex, sizeof hex, "%016llX", static_cast<unsigned long long>(bits));
                out << hex << '\n';
            } else if (read.kind == 'S') {
                std::uint32_t bits = 0;
                std::memcpy(&bits, &s[i], sizeof bits);
                // Eight digits with leading zeros, as Z8.8 writes them.
                std::snprintf(hex, sizeof hex, "%08X", bits);
                out << hex << '\n';
            } else {
                out << k[i] << '\n';
            }
        }
    }
    return out.str();
}

TEST(ListDirectedTest, MatchesGfortranOnTheSameData)
{
    // Without gfortran the test fails instead of being skipped, and FAIL also leaves the function
    // before anything is compiled.
    if (std::system("gfortran --version >/dev/null 2>&1") != 0)
        FAIL() << "gfortran is not installed";
    testsupport::TempDir dir;
    const std::string program = dir.file("ldoracle");
    const std::string source = dir.write("ldoracle.f90", oracle_program);
    // A failed compilation ends the test, since no scenario could run without the program.
    ASSERT_EQ(std::system(("gfortran -o " + program + " " + source + " >/dev/null 2>&1").c_str()), 0);

    struct Scenario {
        std::string data;
        std::vector<Read> plan;
    };
    const std::string reals =
        "1. .5 1e5 1d5 1q5 1.0+3 1-3 -1.5E-2 +7 1.5d+2 -.5e1 Inf -Infinity 1e400 -1e400 1e-400 0.1 "
        "0.3 2.675 1e-45 1.17549435e-38 3.4028235e38 3.4028236e38 1e39 4.9e-324 2.4703282292062328e-324 "
        "1.7976931348623157e308 1.7976931348623158e308 123456789012345678901234567890 "
        "0.1000000000000000055511151231257827 9007199254740993 -0.0\n";
    // In the integer scenario 3*4 fills items 6 to 8, the second of the two commas makes item 9 a
    // null, and 5 is item 10. Item 9 therefore prints its fill, -786.
    const std::vector<Scenario> scenarios = {
        {"1 2\n3 99\n4 5 6\n7\n", {{'R', 3}, {'R', 1}, {'R', 1}, {'R', 1}}},
        {"1,2 , 3\t4,,6\n", {{'R', 6}}},
        {"1 , , 2\n", {{'R', 3}}},
        {",5\n", {{'R', 2}}},
        {"1\n,2\n", {{'R', 2}}},
        {"1,\n,2\n", {{'R', 3}}},
        {"1,,\n", {{'R', 3}}},
        {"1 2 / 3\n8\n", {{'R', 4}, {'R', 1}}},
        {"/\n5\n", {{'R', 2}, {'R', 1}}},
        {"3*2.5 2* 7\n", {{'R', 6}}},
        {"2*,3\n", {{'R', 3}}},
        {"4*1\n9\n", {{'R', 2}, {'R', 1}}},
        {"5*\n1\n", {{'R', 3}, {'R', 1}}},
        {"\n\n  \n5\n", {{'R', 1}}},
        {"1 2\r\n3\r\n", {{'R', 3}}},
        {"  1\t2\t\t3  \n", {{'R', 3}}},
        {"1 2 3 4 5 6 7 8 9 10 11 12\n", {{'R', 5}, {'R', 5}}},
        {reals, {{'R', 33}}},
        {reals, {{'S', 33}}},
        {"  -12 +7 0 2147483647 -2147483648 3*4 ,, 5\n", {{'I', 10}}},
        {"1 2.5\n", {{'I', 2}}},
        {"1\n1.2.3\n", {{'R', 1}, {'R', 1}}},
        {"1 2\n", {{'R', 3}}},
        {"0*5\n", {{'R', 1}}},
        {"2147483648\n", {{'I', 1}}},
        {"'5'\n", {{'R', 1}}},
        {"12abc\n", {{'R', 1}}},
        {"1e\n", {{'R', 1}}},
        {"1.0E+\n", {{'R', 1}}},
        {"e5\n", {{'R', 1}}},
        {"-\n", {{'R', 1}}},
    };
    // Numbers the files, so that each scenario has its own data, plan and output.
    int index = 0;
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.data);
        const std::string data_path = dir.write("data" + std::to_string(index) + ".txt", s.data);
        std::string plan_text;
        // The kind is made a string first, because adding a char to a literal would move a pointer
        // instead of joining texts.
        for (const Read& r : s.plan)
            plan_text += std::string(1, r.kind) + " " + std::to_string(r.count) + "\n";
        const std::string plan_path = dir.write("plan" + std::to_string(index) + ".txt", plan_text);
        const std::string out_path = dir.file("out" + std::to_string(index) + ".txt");
        ++index;
        // The data file is the program's argument and the plan its standard input, which ends its
        // loop when it runs out. EOF and ERR also end the program normally, so a nonzero status
        // means that the program itself could not run properly.
        ASSERT_EQ(std::system((program + " " + data_path + " < " + plan_path + " > " + out_path).c_str()), 0);
        std::ifstream in(out_path);
        std::stringstream expected;
        expected << in.rdbuf();
        // The outputs are compared whole, so the number of values printed before an EOF or ERR has
        // to agree as well.
        EXPECT_EQ(our_output(s.data, s.plan), expected.str());
    }
}

} // namespace
