// Byte-order routines and DECODE_VULCAN_BINARY against Python's struct module:
// Python writes each value in the other byte order (or in the byte order asked
// for), and the routines must give the value back from those bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "quantrel.h"
#include "testsupport/OracleCommand.h"

namespace {

// The bytes Python's struct gives for `values` packed with `format` (e.g. ">h"),
// one hexadecimal line per value.
std::vector<std::string> packed_by_python(const std::string& format, const std::vector<std::string>& values) {
    // An empty result stands for a missing Python as well as a failed run. Tests compare the
    // number of lines with the number of values, so a shortfall ends them as a failure and not as
    // a skip.
    if (!oracle::program_exists(oracle::kPython)) return {};
    std::string list;
    // The texts are pasted in as Python source, so an expression such as float('inf') works as
    // well as a number. Python accepts the comma left after the last item.
    for (const auto& v : values) list += v + ",";
    // The line break after the import is needed: Python does not allow a for statement after a
    // semicolon on the same line.
    const std::string script = "import struct\nfor v in [" + list + "]: print(struct.pack('" + format + "', v).hex())";
    const auto out = oracle::run(std::string(oracle::kPython) + " -c \"" + script + "\"");
    return out ? oracle::lines_of(*out) : std::vector<std::string>{};
}

// Puts the first hex pair at the lowest address, so the result holds Python's bytes in the order
// written, whatever number they make on this machine. On a little-endian host ">h" of 1 is "0001",
// stored as 00 01 and read as 256. The text must hold at least two digits per byte of T.
template <typename T>
T from_hex(const std::string& hex) {
    T value;
    unsigned char bytes[sizeof(T)];
    for (size_t k = 0; k < sizeof(T); ++k) bytes[k] = static_cast<unsigned char>(std::stoi(hex.substr(2 * k, 2), nullptr, 16));
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

template <typename T>
std::string text_of(const std::vector<T>& values, size_t k) {
    std::ostringstream s;
    // Seventeen significant digits bring a double back exactly from its text, and therefore a
    // float too; the default six would turn 3.141592653589793 into 3.14159 and Python would pack
    // another value.
    s.precision(17);
    s << values[k];
    return s.str();
}

template <typename T>
std::vector<std::string> texts(const std::vector<T>& values) {
    std::vector<std::string> out;
    for (size_t k = 0; k < values.size(); ++k) out.push_back(text_of(values, k));
    return out;
}

// Compares bit patterns because == calls 0.0 and -0.0 equal and a NaN unequal to itself, and a
// float with its bytes reversed may be any pattern, NaN included.
template <typename T>
bool same_bytes(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// 1 and 256 are each other's reversal (0001 and 0100), as are 255 and -256 (00FF and FF00). 0 and
// -1 look the same either way, so they cannot show a missing reversal.
const std::vector<int16_t> kShorts = {0, 1, -1, 32767, -32768, 255, 256, -256, 12345, -12345};
// The lowest value is written as a subtraction because 2147483648 does not fit an int, so negating
// that literal would not give an int.
const std::vector<int32_t> kInts = {0, 1, -1, 2147483647, -2147483647 - 1, 65535, 1028, -32768, 123456789};
// The last two are the smallest normal float and the smallest subnormal, whose only set bit would
// be lost if a routine flushed tiny values to zero.
const std::vector<float> kFloats = {0.0f, 1.0f, -2.5f, 1e32f, -1e32f, 3.14159274f, 1.17549435e-38f, 1.4e-45f};
const std::vector<double> kDoubles = {0.0, 1.0, -2.5, -1e32, 6.02214076e23, 3.141592653589793, 4.9e-324, 1e308};

TEST(ByteReversal, TwoByteRoutinesReadBigEndianBytesAsPythonWritesThem) {
    const auto packed = packed_by_python(">h", texts(kShorts));
    if (packed.size() != kShorts.size()) FAIL() << "no Python struct";
    for (size_t k = 0; k < kShorts.size(); ++k) {
        const int16_t stored = from_hex<int16_t>(packed[k]);
        int16_t operand = stored;
        // REVI2 has to be tested before REVBYT2, which overwrites the operand that both start
        // from.
        EXPECT_EQ(REVI2(&operand), kShorts[k]);
        EXPECT_TRUE(same_bytes(operand, stored)) << "REVI2 leaves its operand";
        EXPECT_EQ(REVBYT2(&operand), kShorts[k]);
        EXPECT_EQ(operand, kShorts[k]) << "REVBYT2 reverses in place";
    }
}

TEST(ByteReversal, FourByteRoutinesReadBigEndianBytesAsPythonWritesThem) {
    const auto ints = packed_by_python(">i", texts(kInts));
    const auto floats = packed_by_python(">f", texts(kFloats));
    if (ints.size() != kInts.size() || floats.size() != kFloats.size()) FAIL() << "no Python struct";
    for (size_t k = 0; k < kInts.size(); ++k) {
        const int32_t stored = from_hex<int32_t>(ints[k]);
        int32_t operand = stored;
        EXPECT_EQ(REVI4(&operand), kInts[k]);
        EXPECT_EQ(operand, stored);
        EXPECT_EQ(REVBYT4(&operand), kInts[k]);
        EXPECT_EQ(operand, kInts[k]);
        // The operand already holds the true value after REVBYT4, so this reversal must lead back
        // to Python's bytes.
        EXPECT_EQ(REVBYT(&operand), stored) << "a second reversal restores the stored bytes";
        EXPECT_EQ(operand, stored);
    }
    for (size_t k = 0; k < kFloats.size(); ++k) {
        const float stored = from_hex<float>(floats[k]);
        float operand = stored;
        const float value = REVR4(&operand);
        EXPECT_TRUE(same_bytes(value, kFloats[k])) << kFloats[k];
        EXPECT_TRUE(same_bytes(operand, stored));
    }
}

TEST(ByteReversal, EightByteRoutinesReadBigEndianBytesAsPythonWritesThem) {
    const auto packed = packed_by_python(">d", texts(kDoubles));
    if (packed.size() != kDoubles.size()) FAIL() << "no Python struct";
    for (size_t k = 0; k < kDoubles.size(); ++k) {
        const double stored = from_hex<double>(packed[k]);
        double operand = stored;
        EXPECT_TRUE(same_bytes(REVR8(&operand), kDoubles[k])) << kDoubles[k];
        EXPECT_TRUE(same_bytes(operand, stored));
        // This routine is checked through its operand alone, while REVR8 above is checked through
        // its result and must leave the operand unchanged.
        REVBYT8(&operand);
        EXPECT_TRUE(same_bytes(operand, kDoubles[k]));
    }
}

TEST(ByteReversal, ArrayRoutinesReverseEachElementAndKeepTheirOrder) {
    const auto shorts = packed_by_python(">h", texts(kShorts));
    const auto ints = packed_by_python(">i", texts(kInts));
    const auto floats = packed_by_python(">f", texts(kFloats));
    const auto doubles = packed_by_python(">d", texts(kDoubles));
    if (shorts.size() != kShorts.size() || ints.size() != kInts.size() || floats.size() != kFloats.size() ||
        doubles.size() != kDoubles.size())
        FAIL() << "no Python struct";

    std::vector<int16_t> a2;
    for (const auto& h : shorts) a2.push_back(from_hex<int16_t>(h));
    std::vector<int32_t> a4;
    for (const auto& h : ints) a4.push_back(from_hex<int32_t>(h));
    std::vector<float> ar;
    for (const auto& h : floats) ar.push_back(from_hex<float>(h));
    std::vector<double> a8;
    for (const auto& h : doubles) a8.push_back(from_hex<double>(h));

    // The routines take the count by address, so each array needs a named 4-byte integer.
    const auto n2 = static_cast<int32_t>(a2.size()), n4 = static_cast<int32_t>(a4.size());
    const auto nr = static_cast<int32_t>(ar.size()), n8 = static_cast<int32_t>(a8.size());
    CHREVARR2(&n2, a2.data());
    CHREVARR4(&n4, a4.data());
    CHREVARR(&nr, ar.data());
    CHREVARR8(&n8, a8.data());
    EXPECT_EQ(a2, kShorts);
    EXPECT_EQ(a4, kInts);
    // Floats and doubles are compared by bits, while the integer vectors above can use ==.
    for (size_t k = 0; k < kFloats.size(); ++k) EXPECT_TRUE(same_bytes(ar[k], kFloats[k]));
    for (size_t k = 0; k < kDoubles.size(); ++k) EXPECT_TRUE(same_bytes(a8[k], kDoubles[k]));
}

TEST(ByteReversal, ArrayRoutinesDoNothingForACountOfZeroOrLess) {
    for (const int32_t n : {0, -1, -100}) {
        // No element reads the same backwards, so a stray reversal would show: 0x0102 would become
        // 0x0201.
        int16_t a2[2] = {0x0102, 0x0304};
        int32_t a4[2] = {0x01020304, 0x05060708};
        float ar[2] = {1.0f, 2.0f};
        double a8[2] = {1.0, 2.0};
        CHREVARR2(&n, a2);
        CHREVARR4(&n, a4);
        CHREVARR(&n, ar);
        CHREVARR8(&n, a8);
        EXPECT_EQ(a2[0], 0x0102);
        EXPECT_EQ(a4[1], 0x05060708);
        EXPECT_EQ(ar[0], 1.0f);
        EXPECT_EQ(a8[1], 2.0);
    }
}

TEST(ByteReversal, Revi2IsSignedAndRevbyt2LeavesTheReversedBytes) {
    // Read with the high byte first, 7F FF is 32767 and 80 00 is -32768; an unsigned reading would
    // give 32768 for the second.
    const unsigned char max_bytes[2] = {0x7F, 0xFF};
    const unsigned char min_bytes[2] = {0x80, 0x00};
    int16_t operand;
    std::memcpy(&operand, max_bytes, 2);
    EXPECT_EQ(REVI2(&operand), 32767);
    EXPECT_EQ(std::memcmp(&operand, max_bytes, 2), 0);
    EXPECT_EQ(REVBYT2(&operand), 32767);
    const unsigned char after[2] = {0xFF, 0x7F};
    EXPECT_EQ(std::memcmp(&operand, after, 2), 0);
    std::memcpy(&operand, min_bytes, 2);
    EXPECT_EQ(REVI2(&operand), -32768);
}

TEST(ByteReversal, CpybytCopiesFourBytes) {
    // The pattern must be moved without conversion: -1e32 lies far outside the range of int32_t,
    // so a numeric cast could not carry it.
    const float a = -1e32f;
    int32_t b = 0;
    CPYBYT(&a, &b);
    EXPECT_TRUE(std::memcmp(&a, &b, 4) == 0);
}

// DECODE_VULCAN_BINARY reads IEEE doubles; Python writes them in both byte orders.
TEST(VulcanBinary, DecodesIeeeDoublesInEitherByteOrderAsPythonWritesThem) {
    const std::vector<std::string> values = {"0.0", "-0.0", "1.0", "-1e8", "-1e32", "4.9e-324", "2.5e-310",
                                             "float('inf')", "float('-inf')", "1e308", "123456.789"};
    const auto big = packed_by_python(">d", values);
    const auto little = packed_by_python("<d", values);
    // "=d" packs in the host's own byte order, so from_hex yields the true double here without any
    // reversal.
    const auto expected = packed_by_python("=d", values);
    if (big.size() != values.size() || little.size() != values.size()) FAIL() << "no Python struct";
    for (size_t k = 0; k < values.size(); ++k) {
        const double wanted = from_hex<double>(expected[k]);
        const auto bytes_of = [](const std::string& hex) {
            std::string bytes(8, '\0');
            for (size_t i = 0; i < 8; ++i) bytes[i] = static_cast<char>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
            return bytes;
        };
        const std::string be = bytes_of(big[k]);
        const std::string le = bytes_of(little[k]);
        const int32_t order_big = 1;
        // Order 1 selects big-endian bytes; 0, -1 and 2 must all be read as little-endian, so the
        // sign or a nonzero value alone does not decide.
        for (const int32_t order_little : {0, -1, 2}) {
            const double from_le = DECODE_VULCAN_BINARY(le.data(), 8, &order_little);
            EXPECT_TRUE(same_bytes(from_le, wanted)) << values[k] << " order " << order_little;
        }
        EXPECT_TRUE(same_bytes(DECODE_VULCAN_BINARY(be.data(), 8, &order_big), wanted)) << values[k];
    }
}

TEST(VulcanBinary, NotANumberAndZeroComeBackAsSuch) {
    const char zero[8] = {};
    // From the high end these bytes are 7F F8 and six zeros, a quiet NaN. The character literals
    // are needed because the integer 0xF8 would be a narrowing error where char is signed.
    const char nan_le[8] = {0, 0, 0, 0, 0, 0, '\xF8', '\x7F'};
    const int32_t little = -1;
    EXPECT_EQ(DECODE_VULCAN_BINARY(zero, 8, &little), 0.0);
    EXPECT_TRUE(std::isnan(DECODE_VULCAN_BINARY(nan_le, 8, &little)));
    // 3F F0 holds the exponent field 0x3FF, which is 1023; less the bias of 1023 this gives 2 to
    // the power 0, and the zero fraction makes it exactly 1.0.
    const char one_be[8] = {0x3F, '\xF0', 0, 0, 0, 0, 0, 0};
    const int32_t big = 1;
    EXPECT_EQ(DECODE_VULCAN_BINARY(one_be, 8, &big), 1.0);
}

} // namespace
