// IBMTOSINGLE, SINGLETOIBM and SINGLETOIBM_OLD: hand-worked words, the two
// encoders against each other, round trips, the special values, and Python (the
// exact value of each word) and segyio (its own IBM conversions) as oracles.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "numlib/gridfile/IbmFloat.h"
#include "testsupport/OracleCommand.h"
#include "quantrel.h"
#include "testsupport/TempDir.h"

namespace {

using gridfile::IbmWord;

// The int32_t that holds the four bytes of a word in file order.
int32_t stored(const IbmWord& word) {
    // The bytes are copied, not shifted together, so memory holds them in file order whatever the
    // machine's own byte order. On a little-endian machine the word 41 10 00 00 therefore becomes
    // the integer 0x00001041, which only makes sense as storage.
    int32_t value = 0;
    std::memcpy(&value, word.data(), 4);
    return value;
}

// Puts the most significant byte first, so 0x41100000 becomes 41 10 00 00, with the sign and
// exponent in the first byte.
IbmWord word_of_hex(uint32_t hex) {
    return {static_cast<uint8_t>(hex >> 24), static_cast<uint8_t>(hex >> 16), static_cast<uint8_t>(hex >> 8),
            static_cast<uint8_t>(hex)};
}

// Undoes stored(word_of_hex(hex)), so the tests can write words as plain hex numbers on any
// machine.
uint32_t hex_of(int32_t stored_word) {
    uint8_t b[4];
    std::memcpy(b, &stored_word, 4);
    // Each byte is widened to uint32_t before its shift; a bare uint8_t would be promoted to a
    // signed int, and a top byte of 0x80 or more would reach the sign bit.
    return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
}

float ibm_to_single(uint32_t hex) {
    const int32_t n = 1;
    const int32_t word = stored(word_of_hex(hex));
    // A marker that is not among the hand-worked values, so a routine that stores nothing cannot
    // pass that test by luck.
    float value = -7.0f;
    IBMTOSINGLE(&n, &word, &value);
    return value;
}

uint32_t single_to_ibm(float value) {
    const int32_t n = 1;
    int32_t word = 0;
    SINGLETOIBM(&n, &value, &word);
    return hex_of(word);
}

uint32_t single_to_ibm_old(float value) {
    const int32_t n = 1;
    int32_t word = 0;
    SINGLETOIBM_OLD(&n, &value, &word);
    return hex_of(word);
}

// Words are compared as text so that a failure prints them in hex. The nine characters are eight
// digits and the closing zero.
std::string hex_text(uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

// The seed is fixed and the standard defines the output of mt19937, so a failing word turns up
// again on each run.
std::vector<uint32_t> random_words(size_t count, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint32_t> words(count);
    for (auto& w : words) w = random();
    return words;
}

// Random finite singles of every binade, subnormals included.
std::vector<float> random_singles(size_t count, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<float> values;
    while (values.size() < count) {
        // Drawing the bits, not the value, makes each exponent equally likely. Patterns with the
        // top exponent, one in 256, are infinities or NaN and are drawn again; zeros may stay in.
        const float v = std::bit_cast<float>(static_cast<uint32_t>(random()));
        if (std::isfinite(v)) values.push_back(v);
    }
    return values;
}

// How much a round trip took off a value's magnitude, in double (no underflow).
double loss(float value, float back) { return std::fabs(double{value}) - std::fabs(double{back}); }

struct WordCase {
    uint32_t word;
    float value;
};

// Outside exponents 0 and 127 a word is worth F * 16^(E - 70), F being its low 24 bits. For
// 0xC2640000, E is 66 and F is 0x640000 = 6553600; divided by 16^4 = 65536 that is 100, and the
// top bit makes it -100. With exponent 127 and the sign bit, 0xFFFFFFFB is 0xFFFFFB - 2^24 = -5.
TEST(IbmFloat, IbmToSingleOfHandWorkedWords) {
    const std::vector<WordCase> cases = {
        {0x41100000, 1.0f},
        {0xC2640000, -100.0f},
        {0x00000005, 5.0f},
        {0xFFFFFFFB, -5.0f},
        {0x41000000, 0.0f},
        {0x42640000, 100.0f},
        {0x40800000, 0.5f},
        {0x41200000, 2.0f},
        {0xC1100000, -1.0f},
        {0x7F000005, 5.0f},               // exponent 127: an integer too
        {0x80000005, 5.0f - 16777216.0f}, // exponent 0 with the sign bit: F - 2^24
        {0x00FFFFFF, 16777215.0f},
        {0x44100000, 4096.0f},
        {0x3F100000, 1.0f / 256.0f},
        {0x4110000F, 1.0f + 15.0f / 1048576.0f}, // the last hex digit of the fraction
    };
    for (const auto& c : cases) EXPECT_EQ(ibm_to_single(c.word), c.value) << hex_text(c.word);
}

// 0.1f shows the truncation: times 2^24 it is 1677721.625, stored as 1677721 = 0x199999, where
// rounding would give 0x19999A. 1/24 has exponent 63 and needs no shift, so its significand
// 0xAAAAAB is kept whole. Negative zero loses its sign and gives the all-zero word.
TEST(IbmFloat, SingleToIbmOfHandWorkedValuesTruncatesTheFraction) {
    const std::vector<WordCase> cases = {
        {0x40199999, 0.1f},    {0x41100000, 1.0f},  {0xC1100000, -1.0f},       {0x42640000, 100.0f},
        {0x41200000, 2.0f},    {0x40800000, 0.5f},  {0x40400000, 0.25f},       {0x40200000, 0.125f},
        {0x40100000, 0.0625f}, {0x41400000, 4.0f},  {0x42100000, 16.0f},       {0xC2640000, -100.0f},
        {0x00000000, 0.0f},    {0x00000000, -0.0f}, {0x46FFFFFF, 16777215.0f}, {0x3FAAAAAB, 1.0f / 24.0f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hex_text(single_to_ibm(c.value)), hex_text(c.word)) << c.value;
        EXPECT_EQ(hex_text(single_to_ibm_old(c.value)), hex_text(c.word)) << c.value;
    }
}

// A significand just below 2 shifted right by one bit leaves the fraction
// 0xFFFFFF, which fits the word: dividing it by 16 would lose four bits.
TEST(IbmFloat, SingleToIbmKeepsAFractionOfAllOnesInsteadOfDroppingFourBits) {
    // Each magnitude is the last single below a power of 16 (1, 16, 256 and 16^6), so its 24 one
    // bits fill the fraction exactly and the way back is exact too.
    for (const float value :
         {std::nextafter(1.0f, 0.0f), std::nextafter(16.0f, 0.0f), -std::nextafter(256.0f, 0.0f), 16777215.0f}) {
        const uint32_t word = single_to_ibm(value);
        EXPECT_EQ(word & 0xFFFFFF, 0xFFFFFFu) << value;
        EXPECT_EQ(word, single_to_ibm_old(value)) << value;
        EXPECT_EQ(ibm_to_single(word), value);
    }
}

// ASSERT stops at the first difference; EXPECT could print up to 200000 failures.
TEST(IbmFloat, IntegerAndFloatingEncodersGiveTheSameWords) {
    for (const float v : random_singles(200000, 11)) ASSERT_EQ(single_to_ibm(v), single_to_ibm_old(v)) << v;
}

// The first hex digit of a normalised fraction may be 1, which spends three of the 24 bits on
// leading zeros. So 21 significant bits are sure to survive: the implicit one and 20 of the 23
// stored bits.
TEST(IbmFloat, RoundTripGivesTheValueBackWhenTheSignificandFitsIn21Bits) {
    std::mt19937 random(5);
    for (int i = 0; i < 100000; ++i) {
        // A random normal single with the low 3 bits of its 23-bit fraction clear.
        const uint32_t bits = (static_cast<uint32_t>(random()) & 0xFFFFFFF8);
        const float v = std::bit_cast<float>(bits);
        // Leaves out zeros, subnormals, infinities and NaN, which the random bits can also produce
        // and for which the 21-bit argument is not made.
        if (!std::isnormal(v)) continue;
        ASSERT_EQ(ibm_to_single(single_to_ibm(v)), v) << hex_text(bits);
    }
}

TEST(IbmFloat, RoundTripTruncatesTowardZeroByLessThanOneUnitOf21Bits) {
    for (const float v : random_singles(100000, 23)) {
        // Zero has no loss to measure: the strict bound below would ask for 0 < 0, and -0.0f comes
        // back without its sign.
        if (v == 0.0f) continue;
        const float back = ibm_to_single(single_to_ibm(v));
        ASSERT_EQ(std::signbit(back), std::signbit(v)) << v;
        ASSERT_LE(std::fabs(back), std::fabs(v)) << v;
        // In the worst case 21 bits are kept, so the part cut off is below 2^-20 of the value. For
        // 0.1f the loss is 0.625 * 2^-24, about 3.7e-8, against a bound of about 9.5e-8.
        ASSERT_LT(loss(v, back), std::ldexp(std::fabs(double{v}), -20)) << v;
    }
}

TEST(IbmFloat, SubnormalsAreConvertedAndReadBack) {
    const float smallest = std::numeric_limits<float>::denorm_min();
    const float largest_subnormal = std::nextafter(std::numeric_limits<float>::min(), 0.0f);
    for (const float v : {smallest, -smallest, 3 * smallest, 1000 * smallest, largest_subnormal}) {
        // The smallest subnormal, 2^-149, is 0.5 * 16^-37, so its exponent is 64 - 37 = 27 and its
        // word 0x1B800000. The IBM range reaches far below that of singles, so nothing here has to
        // become zero.
        const uint32_t word = single_to_ibm(v);
        EXPECT_EQ(word, single_to_ibm_old(v)) << v;
        const int exponent = static_cast<int>((word >> 24) & 0x7F);
        EXPECT_GT(exponent, 0) << v;                // never the integer exponents
        EXPECT_GE(word & 0xFFFFFF, 0x100000u) << v; // normalised
        const float back = ibm_to_single(word);
        EXPECT_LE(std::fabs(back), std::fabs(v));
        EXPECT_LT(loss(v, back), std::ldexp(std::fabs(double{v}), -20)) << v;
    }
    // A single significant bit cannot be truncated, so this one value must come back exactly.
    EXPECT_EQ(ibm_to_single(single_to_ibm(smallest)), smallest);
}

TEST(IbmFloat, InfinitiesAndNanGiveWordsThatReadBackAsInfinity) {
    const float inf = std::numeric_limits<float>::infinity();
    // 0x61100000 is 2^20 * 16^27 = 2^128, the first power of two beyond the largest single, which
    // is why it reads back as infinity. An infinity keeps its sign, while NaN gives the positive
    // word whatever its sign.
    EXPECT_EQ(hex_text(single_to_ibm(inf)), "61100000");
    EXPECT_EQ(hex_text(single_to_ibm(-inf)), "E1100000");
    EXPECT_EQ(hex_text(single_to_ibm(std::numeric_limits<float>::quiet_NaN())), "61100000");
    EXPECT_EQ(hex_text(single_to_ibm(-std::numeric_limits<float>::quiet_NaN())), "61100000");
    EXPECT_EQ(ibm_to_single(0x61100000), inf);
    EXPECT_EQ(ibm_to_single(0xE1100000), -inf);
    EXPECT_EQ(single_to_ibm_old(inf), single_to_ibm(inf));
    EXPECT_EQ(single_to_ibm_old(-inf), single_to_ibm(-inf));
    // The largest single stays finite.
    const float largest = std::numeric_limits<float>::max();
    // The largest single is 0xFFFFFF * 2^104, which is the word 0x60FFFFFF with no bits lost.
    EXPECT_EQ(ibm_to_single(single_to_ibm(largest)), largest);
    // IBM words beyond the single range read as infinities, below it as 0.
    EXPECT_EQ(ibm_to_single(0x7E100000), inf);
    EXPECT_EQ(ibm_to_single(0x01100000), 0.0f);
}

TEST(IbmFloat, ArraysAreConvertedElementByElementAndNothingForACountBelowOne) {
    const std::vector<float> values = {1.0f, -100.0f, 0.1f, 2.0f};
    // One element more than the count, filled with a pattern, shows whether the routine writes
    // past the end.
    std::vector<int32_t> words(values.size() + 1, 0x55555555);
    const int32_t n = static_cast<int32_t>(values.size());
    SINGLETOIBM(&n, values.data(), words.data());
    EXPECT_EQ(hex_of(words[1]), 0xC2640000u);
    EXPECT_EQ(words[4], 0x55555555); // one past the end: untouched
    std::vector<float> back(values.size() + 1, -9.0f);
    IBMTOSINGLE(&n, words.data(), back.data());
    EXPECT_EQ(back[0], 1.0f);
    EXPECT_EQ(back[1], -100.0f);
    // back[2] is not compared with 0.1f, because the truncated word reads back slightly smaller.
    EXPECT_EQ(back[3], 2.0f);
    EXPECT_EQ(back[4], -9.0f);

    // The count is signed, so a negative one must also mean no elements and not a huge unsigned
    // number.
    for (const int32_t count : {0, -3}) {
        std::vector<int32_t> untouched(2, 0x12345678);
        std::vector<float> singles(2, 42.0f);
        SINGLETOIBM(&count, values.data(), untouched.data());
        SINGLETOIBM_OLD(&count, values.data(), untouched.data());
        IBMTOSINGLE(&count, untouched.data(), singles.data());
        EXPECT_EQ(untouched[0], 0x12345678);
        EXPECT_EQ(singles[0], 42.0f);
    }
}

// Python computes each word's exact value from the published layout and packs it
// as a single (struct rounds to nearest, ties to even).
TEST(IbmFloatOracle, IbmToSingleAgreesWithTheExactValueOfRandomWords) {
    testsupport::TempDir dir;
    const auto words = random_words(20000, 3);
    std::ostringstream list;
    for (const uint32_t w : words) list << hex_text(w) << '\n';
    const std::string data = dir.write("words.txt", list.str());
    // The script prints one single per word as eight hex digits. struct.pack raises OverflowError
    // for a value that rounds beyond the largest single, and the script then prints the infinity
    // of the same sign.
    const auto out = oracle::run_python(dir, R"(
import math, struct, sys
for line in open(sys.argv[1]):
    b = bytes.fromhex(line.strip())
    sign, e, f = b[0] >> 7, b[0] & 0x7F, int.from_bytes(b[1:], 'big')
    if e in (0, 127):
        v = float(f - (1 << 24) if sign else f)
    elif f == 0:
        v = 0.0
    else:
        v = math.ldexp(f, 4 * (e - 70))
        v = -v if sign else v
    try:
        print(struct.pack('>f', v).hex())
    except OverflowError:
        print('ff800000' if v < 0 else '7f800000')
)",
                                              "'" + data + "'");
    if (!out) FAIL() << "no Python";
    std::istringstream lines(*out);
    size_t i = 0;
    for (std::string line; std::getline(lines, line); ++i) {
        // Guards words[i] against surplus output lines; the count after the loop catches missing
        // ones.
        ASSERT_LT(i, words.size());
        const uint32_t expected = static_cast<uint32_t>(std::stoul(line, nullptr, 16));
        // Comparing bit patterns also checks the sign of a zero, which == on floats would ignore.
        ASSERT_EQ(hex_text(std::bit_cast<uint32_t>(ibm_to_single(words[i]))), hex_text(expected))
            << "word " << hex_text(words[i]);
    }
    EXPECT_EQ(i, words.size());
}

// segyio writes SEG-Y format-1 samples through its own IEEE-to-IBM conversion,
// and reads them back through its own IBM-to-IEEE conversion.
TEST(IbmFloatOracle, BothDirectionsAgreeWithSegyio) {
    ASSERT_TRUE(oracle::python_has_module("segyio")) << "python3-segyio is not installed";
    testsupport::TempDir dir;
    std::vector<float> values = random_singles(4000, 17);
    for (float& v : values) // keep to the normal range, where both libraries are exact about their rules
        if (!std::isnormal(v)) v = 1.5f;
    values.insert(values.end(), {0.1f, 1.0f, -100.0f, std::nextafter(1.0f, 0.0f), 1e-30f, -3e37f});
    std::string raw(values.size() * 4, '\0');
    // The raw bytes are in the machine's order and the script reads them as '<f4', so this test
    // needs a little-endian machine.
    std::memcpy(raw.data(), values.data(), raw.size());
    const std::string input = dir.write("values.f32", raw);
    const std::string segy = dir.file("values.sgy");
    // All values go into one trace. The script skips the 3600 bytes of file headers and the 240 of
    // the trace header, prints the samples as hex, then prints segyio's reading of the three words
    // given as the last argument.
    const auto out = oracle::run_python(dir, R"(
import sys, numpy as np, segyio
from segyio import _segyio
values = np.fromfile(sys.argv[1], dtype='<f4')
segyio.tools.from_array2D(sys.argv[2], values.reshape(1, -1), format=1)
data = open(sys.argv[2], 'rb').read()[3600 + 240:]
print(data.hex())
words = np.frombuffer(bytes.fromhex(sys.argv[3]), dtype=np.float32).copy()
print(_segyio.native(words, 1).astype('<f4').tobytes().hex())
)",
                                              "'" + input + "' '" + segy + "' 41100000C264000040199999");
    if (!out) FAIL() << "segyio could not run";
    std::istringstream lines(*out);
    std::string written, read_back;
    std::getline(lines, written);
    std::getline(lines, read_back);
    ASSERT_EQ(written.size(), values.size() * 8);
    for (size_t i = 0; i < values.size(); ++i) {
        // SEG-Y samples are stored most significant byte first, so eight digits of the dump are
        // the word as it is written in hex.
        const uint32_t theirs = static_cast<uint32_t>(std::stoul(written.substr(i * 8, 8), nullptr, 16));
        ASSERT_EQ(hex_text(single_to_ibm(values[i])), hex_text(theirs)) << values[i];
        ASSERT_EQ(ibm_to_single(theirs), ibm_to_single(single_to_ibm(values[i])));
    }
    // segyio's reading of three words.
    const std::vector<float> expected = {1.0f, -100.0f, ibm_to_single(0x40199999)};
    ASSERT_EQ(read_back.size(), expected.size() * 8);
    for (size_t i = 0; i < expected.size(); ++i) {
        uint32_t bits = 0;
        // The script prints little-endian singles, so the bytes are gathered from last to first:
        // 0000803f becomes 0x3F800000, which is 1.0f.
        for (int k = 3; k >= 0; --k)
            bits = (bits << 8) | static_cast<uint32_t>(std::stoul(read_back.substr(i * 8 + k * 2, 2), nullptr, 16));
        EXPECT_EQ(std::bit_cast<float>(bits), expected[i]);
    }
}

} // namespace
