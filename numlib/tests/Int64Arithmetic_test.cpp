// The 64-bit integer family: tables of carries, borrows, wrap-around, truncating
// division and signed comparison in split and whole form, results in the
// operands' own variables, and the decimal and size texts (Python's formatting
// as the oracle for the size numbers).
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/OracleCommand.h"
#include "quantrel.h"
#include "testsupport/TempDir.h"

namespace {

constexpr int32_t kAllBits = -1;                                 // LO with all 32 bits set
constexpr int32_t kTopBit = std::numeric_limits<int32_t>::min(); // LO with only its top bit set
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// One 64-bit value as two words: hi carries the sign and counts units of 2^32, while lo is stored
// signed but means its unsigned bit pattern. So {-1, -7} is -2^32 + (2^32 - 7) = -7.
struct Split {
    int32_t hi;
    int32_t lo;
    bool operator==(const Split&) const = default;
};

// googletest prints a failed comparison through this operator. LO is shown unsigned, so {0,
// kAllBits} reads (0, 4294967295).
std::ostream& operator<<(std::ostream& os, const Split& s) {
    return os << "(" << s.hi << ", " << static_cast<uint32_t>(s.lo) << ")";
}

using SplitRoutine = void (*)(const int32_t*, const int32_t*, const int32_t*, const int32_t*, int32_t*, int32_t*);
using WholeRoutine = void (*)(const int64_t*, const int64_t*, int64_t*);

// The result starts at -99 in both words, a pair that no table row expects, so a routine that
// leaves an output word unwritten fails its comparison.
Split run(SplitRoutine routine, Split a, Split b) {
    Split c{-99, -99};
    routine(&a.hi, &a.lo, &b.hi, &b.lo, &c.hi, &c.lo);
    return c;
}

// LO must become uint32_t before it is widened. Widened as a signed number, {0, -1} would spread
// its sign over the high word and give -1 instead of 4294967295.
int64_t whole(Split s) {
    return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(s.hi)) << 32) |
                                static_cast<uint32_t>(s.lo));
}
// Inverse of whole(): split(-7) gives {-1, -7}, and whole() turns that back into -7.
Split split(int64_t v) {
    return {static_cast<int32_t>(static_cast<uint64_t>(v) >> 32), static_cast<int32_t>(static_cast<uint32_t>(v))};
}

// One row drives both forms of an operation: a and b are the operands, c the expected result. The
// rows are filled by position, so the order of the fields matters.
struct ArithmeticCase {
    const char* what;
    SplitRoutine split_routine;
    WholeRoutine whole_routine;
    Split a, b, c;
};

TEST(Int64Arithmetic, SplitAndWholeFormsGiveTheTabledResults) {
    const std::vector<ArithmeticCase> cases = {
        {"add carries into HI", ADDI8, ADDI8A, {0, kAllBits}, {0, 1}, {1, 0}},
        {"add of negatives", ADDI8, ADDI8A, {-1, kAllBits}, {-1, kAllBits}, {-1, -2}},
        {"add wraps past the largest", ADDI8, ADDI8A, split(kMax), {0, 1}, split(kMin)},
        {"add without carry", ADDI8, ADDI8A, {2, 5}, {3, 7}, {5, 12}},
        {"subtract borrows from HI", SUBTRACTI8, SUBTRACTI8A, {1, 0}, {0, 1}, {0, kAllBits}},
        {"subtract below zero", SUBTRACTI8, SUBTRACTI8A, {0, 0}, {0, 1}, {-1, kAllBits}},
        {"subtract wraps past the smallest", SUBTRACTI8, SUBTRACTI8A, split(kMin), {0, 1}, split(kMax)},
        {"multiply across the words", MULTIPLYI8, MULTIPLYI8A, {0, 65536}, {0, 65536}, {1, 0}},
        {"multiply keeps the low 64 bits", MULTIPLYI8, MULTIPLYI8A, {1, 0}, {1, 0}, {0, 0}},
        {"multiply by -1", MULTIPLYI8, MULTIPLYI8A, {0, 7}, {-1, kAllBits}, {-1, -7}},
        {"multiply of unsigned low words", MULTIPLYI8, MULTIPLYI8A, {0, kAllBits}, {0, 2}, {1, -2}},
        {"divide truncates toward zero", DIVIDEI8, DIVIDEI8A, split(-7), split(2), split(-3)},
        {"divide of positive by negative", DIVIDEI8, DIVIDEI8A, split(7), split(-2), split(-3)},
        {"divide by zero gives zero", DIVIDEI8, DIVIDEI8A, split(-7), split(0), split(0)},
        {"divide of a large value", DIVIDEI8, DIVIDEI8A, split(int64_t{3} << 40), split(1024), split(int64_t{3} << 30)},
        {"divide of the smallest by -1 wraps", DIVIDEI8, DIVIDEI8A, split(kMin), split(-1), split(kMin)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.split_routine, c.a, c.b), c.c) << c.what;
        // The whole form gets the same operands joined into one integer, and its expected value is
        // derived from the same c, so the two forms cannot drift apart unnoticed.
        const int64_t a = whole(c.a), b = whole(c.b);
        int64_t result = -99;
        c.whole_routine(&a, &b, &result);
        EXPECT_EQ(result, whole(c.c)) << c.what;
    }
}

TEST(Int64Arithmetic, ResultsMayBeTheOperandsOwnVariables) {
    // An offset accumulated in place: A = A + B, over a carry.
    int32_t hi = 0, lo = kAllBits;
    const int32_t bhi = 0, blo = 2;
    // 4294967295 + 2 = 2^32 + 1, hence {1, 1}. The carry depends on the old LO, so a routine that
    // stored LO first and then reread it as an operand would go wrong here.
    ADDI8(&hi, &lo, &bhi, &blo, &hi, &lo);
    EXPECT_EQ((Split{hi, lo}), (Split{1, 1}));
    // B = A - B with the result in B's variables.
    int32_t ahi = 5, alo = 0, shi = 0, slo = 1;
    // 5 * 2^32 - 1 borrows from HI and leaves {4, kAllBits}. Here the outputs overlay the second
    // operand rather than the first.
    SUBTRACTI8(&ahi, &alo, &shi, &slo, &shi, &slo);
    EXPECT_EQ((Split{shi, slo}), (Split{4, kAllBits}));
    // A = A * A.
    int64_t a = 3000000000;
    // All three arguments are one variable. The square, 9 * 10^18, still fits below kMax (about
    // 9.22 * 10^18), so no wrap-around is involved.
    MULTIPLYI8A(&a, &a, &a);
    EXPECT_EQ(a, 9000000000000000000);
    int64_t d = -9;
    DIVIDEI8A(&d, &d, &d);
    EXPECT_EQ(d, 1);
}

TEST(Int64Arithmetic, ComparisonIsSignedWithAnUnsignedLowWord) {
    struct Case {
        Split a, b;
        int32_t expected;
    };
    const std::vector<Case> cases = {
        {{0, kTopBit}, {0, 1}, 1},    // the low word is unsigned
        {{-1, kAllBits}, {0, 0}, -1}, // -1 < 0
        {{0, 0}, {-1, kAllBits}, 1},    {{3, 4}, {3, 4}, 0},           {{1, 0}, {0, kAllBits}, 1},
        {split(kMin), split(kMax), -1}, {split(kMax), split(kMin), 1},
    };
    for (const auto& c : cases) {
        // The result is compared with exactly -1, 0 or 1, so a routine returning some other number
        // of the right sign would fail.
        EXPECT_EQ(COMPAREI8(&c.a.hi, &c.a.lo, &c.b.hi, &c.b.lo), c.expected) << c.a << " vs " << c.b;
        const int64_t a = whole(c.a), b = whole(c.b);
        EXPECT_EQ(COMPAREI8A(&a, &b), c.expected);
    }
}

// The rooms are the lengths of the two output texts. Rows that leave them out get 20 characters
// each.
struct EncodeCase {
    int64_t value;
    std::string dec;  // DEC afterwards, trailing blanks removed
    std::string size; // SIZE afterwards, in full
    int32_t dec_room = 20;
    int32_t size_room = 20;
};

std::string rtrim(const std::string& s) {
    const auto last = s.find_last_not_of(' ');
    return last == std::string::npos ? std::string() : s.substr(0, last + 1);
}

TEST(Int64Arithmetic, EncodeGivesTheDecimalAndSizeTexts) {
    // The unit is the largest one the value reaches, and rounding comes afterwards: 12345 / 1024 =
    // 12.0557 gives "12.06 KB". DEC holds at most 16 characters, so kMin and kMax become 16
    // asterisks even with room for 20, while kMax / 1000, with exactly 16 digits, is still written
    // out.
    const std::vector<EncodeCase> cases = {
        {1536, "1536", "1.50 KB             "},
        {512, "512", "512 bytes           "},
        {0, "0", "0 bytes             "},
        {1023, "1023", "1023 bytes          "},
        {1024, "1024", "1.00 KB             "},
        {int64_t{3} << 30, "3221225472", "3.00 GB             "},
        {(int64_t{1} << 20) - 1, "1048575", "1024.00 KB          "}, // rounded in its own unit
        {int64_t{5} << 20, "5242880", "5.00 MB             "},
        {int64_t{1} << 40, "1099511627776", "1.00 TB             "},
        {kMax / 1000, "9223372036854775", "8388.61 TB          "},
        {-1, "-1", "*                   "},
        {kMin, "****************", "*                   "},
        {kMax, "****************", "8388608.00 TB       "},
        {12345, "*", "12.06 KB", 4, 8},     // DEC too short: "*"
        {12345, "12345", "12.06 KB", 5, 8}, // exactly enough
        {12345, "12345", "12.06 K", 5, 7},  // room for the number, part of the unit
        {12345, "12345", "12.06", 5, 5},
        {12345, "12345", "*   ", 5, 4}, // SIZE shorter than the number
        {1234567890123, "1234567890123", "1.12 TB  ", 13, 9},
    };
    for (const auto& c : cases) {
        // The '#' filler exposes positions the routine leaves unwritten. SIZE is compared with its
        // trailing blanks, and rtrim() does not remove a leftover '#' from DEC.
        std::string dec(static_cast<size_t>(c.dec_room), '#');
        std::string size(static_cast<size_t>(c.size_room), '#');
        ENCODEI8A(&c.value, dec.data(), c.dec_room, size.data(), c.size_room);
        EXPECT_EQ(rtrim(dec), c.dec) << c.value;
        EXPECT_EQ(size, c.size) << c.value;
        // The split form gives the same texts.
        const Split s = split(c.value);
        std::string dec2(static_cast<size_t>(c.dec_room), '#');
        std::string size2(static_cast<size_t>(c.size_room), '#');
        ENCODEI8(&s.hi, &s.lo, dec2.data(), c.dec_room, size2.data(), c.size_room);
        EXPECT_EQ(dec2, dec) << c.value;
        EXPECT_EQ(size2, size) << c.value;
    }
}

TEST(Int64ArithmeticOracle, SizeNumbersAgreeWithPythonOnRandomCounts) {
    testsupport::TempDir dir;
    // The fixed seed gives the same counts on every run, so a failure can be repeated.
    std::mt19937_64 random(4);
    std::vector<int64_t> values;
    // A shift of 1 to 63 clears the sign bit, so every count is zero or more, and it varies the
    // magnitude: a shift of 63 leaves 0 or 1, a shift of 1 can reach kMax. Without it nearly all
    // values would land in TB.
    for (int i = 0; i < 2000; ++i) values.push_back(static_cast<int64_t>(random() >> (1 + random() % 63)));
    std::ostringstream list;
    for (const int64_t v : values) list << v << '\n';
    const std::string data = dir.write("values.txt", list.str());
    // The script prints one "dec|size" line per value, in input order. It tries the units from TB
    // down, and the else of the for loop runs only when none was reached, which gives the bytes
    // form.
    const auto out = oracle::run_python(dir, R"(
import sys
for line in open(sys.argv[1]):
    v = int(line)
    dec = str(v) if len(str(v)) <= 16 else '*' * 16
    for shift, unit in ((40, 'TB'), (30, 'GB'), (20, 'MB'), (10, 'KB')):
        if v >= 1 << shift:
            print('%s|%.2f %s' % (dec, v / (1 << shift), unit))
            break
    else:
        print('%s|%d bytes' % (dec, v))
)",
                                              "'" + data + "'");
    // A missing interpreter fails the test instead of skipping it, and FAIL() returns before out
    // is dereferenced.
    if (!out) FAIL() << "no Python";
    std::istringstream lines(*out);
    size_t i = 0;
    for (std::string line; std::getline(lines, line); ++i) {
        // Surplus output lines must stop the test here, before values[i] is read past its end.
        ASSERT_LT(i, values.size());
        const auto bar = line.find('|');
        // 24 characters hold the longest size text, "8388608.00 TB", so nothing is cut. The texts
        // are prefilled with blanks and trimmed, so padding is not checked here.
        std::string dec(24, ' '), size(24, ' ');
        ENCODEI8A(&values[i], dec.data(), 24, size.data(), 24);
        EXPECT_EQ(rtrim(dec), line.substr(0, bar));
        EXPECT_EQ(rtrim(size), line.substr(bar + 1));
    }
    // Catches output that ends early. Without this, an empty output would skip the loop and pass.
    EXPECT_EQ(i, values.size());
}

} // namespace
