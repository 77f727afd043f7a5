// The zlib entry points QOR_COMPRESS, QOR_UNCOMPRESS and QOR_CRC32: round trips,
// zlib's failure statuses passed through, argument checks, and Python's zlib as
// the oracle for both the stream and the checksum.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "numlib/tests/ByteSamples.h"
#include "testsupport/OracleCommand.h"
#include "quantrel.h"
#include "testsupport/TempDir.h"

namespace {

// These numbers are zlib's own Z_OK, Z_STREAM_ERROR, Z_DATA_ERROR and Z_BUF_ERROR, so the entry
// points must return zlib's values unchanged.
constexpr int32_t kZlibOk = 0;
constexpr int32_t kZlibStreamError = -2;
constexpr int32_t kZlibDataError = -3;
constexpr int32_t kZlibBufferError = -5;

using numlib_tests::bytes_of;
using numlib_tests::random_bytes;

// The pattern has nine characters before its terminating zero, so i % 9 stays between 0 and 8 and
// the zero is never copied: byte 8 is the closing blank and byte 9 is 'g' again.
std::vector<uint8_t> repetitive_bytes(size_t n) {
    std::vector<uint8_t> out(n);
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>("grid row "[i % 9]);
    return out;
}

// QOR_COMPRESS into a buffer of `room` bytes; the stream, or empty with `status`.
std::vector<uint8_t> compressed(const std::vector<uint8_t>& source, int32_t room, int32_t& status) {
    // The extra byte keeps the vector from being empty when `room` is 0; the length handed to
    // QOR_COMPRESS is still `room` alone.
    std::vector<uint8_t> dest(static_cast<size_t>(room) + 1);
    // The length goes both ways: the room on entry, the length of the stream on return, to which
    // the buffer is then cut.
    int32_t destlen = room;
    const int32_t sourcelen = static_cast<int32_t>(source.size());
    status = QOR_COMPRESS(dest.data(), &destlen, source.data(), &sourcelen);
    if (status != kZlibOk) return {};
    dest.resize(static_cast<size_t>(destlen));
    return dest;
}

// Two lowercase digits for each byte, high half first (0x4F gives "4f"), the form that Python's
// bytes.fromhex reads.
std::string hex(const std::vector<uint8_t>& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (const uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// The inverse of hex(). The condition i + 1 < size drops an odd last character: "4f0" gives the
// single byte 0x4F.
std::vector<uint8_t> from_hex(const std::string& text) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
    return out;
}

TEST(Compression, ZlibRoundTripsKeepEveryByte) {
    const std::vector<std::vector<uint8_t>> inputs = {{},
                                                      bytes_of("a"),
                                                      bytes_of("abc"),
                                                      random_bytes(100000, 1),
                                                      repetitive_bytes(200000),
                                                      std::vector<uint8_t>(65536, 0)};
    for (const auto& source : inputs) {
        SCOPED_TRACE(std::to_string(source.size()) + " bytes");
        int32_t status = -99;
        // Random bytes do not shrink and their stream is slightly longer than the source, so the
        // room grows with the size: 100000 bytes get 101064. The constant 64 leaves room for the
        // header and checksum of the empty source.
        const auto stream = compressed(source, static_cast<int32_t>(source.size() + source.size() / 100 + 64), status);
        ASSERT_EQ(status, kZlibOk);
        // Sixteen spare bytes filled with 0xEE follow the data. The first of them must still be
        // 0xEE afterwards, which shows that nothing was written past the reported length.
        std::vector<uint8_t> back(source.size() + 16, 0xEE);
        int32_t backlen = static_cast<int32_t>(back.size());
        const int32_t streamlen = static_cast<int32_t>(stream.size());
        EXPECT_EQ(QOR_UNCOMPRESS(back.data(), &backlen, stream.data(), &streamlen), kZlibOk);
        ASSERT_EQ(backlen, static_cast<int32_t>(source.size()));
        EXPECT_TRUE(std::equal(source.begin(), source.end(), back.begin()));
        EXPECT_EQ(back[source.size()], 0xEE);
    }
    int32_t status = -99;
    // A stream that merely stored the bytes would be longer than 200000, so the bound of 2000
    // proves that the repeats were really compressed.
    EXPECT_LT(compressed(repetitive_bytes(200000), 300000, status).size(), 2000u);
}

TEST(Compression, ZlibFailuresComeBackAsZlibStatuses) {
    const auto source = random_bytes(5000, 2);
    int32_t status = 0;
    // 5000 random bytes cannot fit into 100. The returned vector is empty then, and only the
    // status counts.
    compressed(source, 100, status);
    EXPECT_EQ(status, kZlibBufferError);

    const auto stream = compressed(source, 6000, status);
    ASSERT_EQ(status, kZlibOk);
    // The stream is intact but expands to 5000 bytes, so the 100 bytes of room are the one thing
    // wrong with this call.
    std::vector<uint8_t> back(100);
    int32_t backlen = 100;
    const int32_t streamlen = static_cast<int32_t>(stream.size());
    EXPECT_EQ(QOR_UNCOMPRESS(back.data(), &backlen, stream.data(), &streamlen), kZlibBufferError);

    auto damaged = stream;
    damaged[0] = 0x00; // not a zlib header
    // 6000 bytes hold the whole source, so the status below cannot come from a lack of room.
    std::vector<uint8_t> room(6000);
    int32_t roomlen = 6000;
    EXPECT_EQ(QOR_UNCOMPRESS(room.data(), &roomlen, damaged.data(), &streamlen), kZlibDataError);

    // Unusable lengths are refused before any buffer is touched.
    const int32_t negative = -1;
    int32_t destlen = 10;
    EXPECT_EQ(QOR_COMPRESS(room.data(), &destlen, source.data(), &negative), kZlibStreamError);
    int32_t negative_room = -5;
    EXPECT_EQ(QOR_UNCOMPRESS(room.data(), &negative_room, stream.data(), &streamlen), kZlibStreamError);
    EXPECT_EQ(QOR_COMPRESS(nullptr, &destlen, source.data(), &streamlen), kZlibStreamError);
}

TEST(Compression, Crc32OfAbcIsZlibs) {
    const auto abc = bytes_of("abc");
    const int32_t three = 3;
    EXPECT_EQ(QOR_CRC32(0, abc.data(), &three), 0x352441C2u);
    // Continued over two pieces it gives the checksum of the whole.
    const int32_t one = 1, two = 2;
    // The checksum of the first byte is the starting value for the other two, so the pieces must
    // be passed in order.
    EXPECT_EQ(QOR_CRC32(QOR_CRC32(0, abc.data(), &one), abc.data() + 1, &two), 0x352441C2u);
    // No bytes leave the checksum as it was.
    const int32_t zero = 0, negative = -4;
    EXPECT_EQ(QOR_CRC32(0x12345678u, abc.data(), &zero), 0x12345678u);
    EXPECT_EQ(QOR_CRC32(0x12345678u, abc.data(), &negative), 0x12345678u);
}

// The streams are exchanged and decoded by the other side, not compared with each other, because
// two zlib builds may encode the same bytes differently.
TEST(CompressionOracle, StreamsAndChecksumsAgreeWithPythonZlib) {
    testsupport::TempDir dir;
    const auto source = repetitive_bytes(3000);
    const auto noise = random_bytes(777, 9);
    int32_t status = 0;
    const auto ours = compressed(source, 4000, status);
    ASSERT_EQ(status, kZlibOk);
    const auto out = oracle::run_python(dir, R"(
import sys, zlib
ours, source, noise = (bytes.fromhex(a) for a in sys.argv[1:4])
print(zlib.decompress(ours) == source)
print(zlib.compress(source).hex())
print(zlib.crc32(noise), zlib.crc32(noise[100:], zlib.crc32(noise[:100])), zlib.crc32(b''))
)",
                                              hex(ours) + " " + hex(source) + " " + hex(noise));
    // A missing Python is a failure here, not a skip. FAIL also leaves the test, so the empty
    // result is not read below.
    if (!out) FAIL() << "no Python";
    // The reads follow the order of the prints: the verdict on our stream, Python's stream in hex,
    // then three checksums on one line.
    std::istringstream lines(*out);
    std::string decoded, theirs;
    std::getline(lines, decoded);
    std::getline(lines, theirs);
    EXPECT_EQ(decoded, "True");
    const auto stream = from_hex(theirs);
    std::vector<uint8_t> back(source.size());
    int32_t backlen = static_cast<int32_t>(back.size());
    const int32_t streamlen = static_cast<int32_t>(stream.size());
    EXPECT_EQ(QOR_UNCOMPRESS(back.data(), &backlen, stream.data(), &streamlen), kZlibOk);
    EXPECT_EQ(back, source);
    // The checksum of no bytes is 0, so `empty` starts at 1: if the numbers are missing from the
    // output it keeps that value and the last check fails.
    uint32_t whole = 0, continued = 0, empty = 1;
    lines >> whole >> continued >> empty;
    const int32_t n = static_cast<int32_t>(noise.size()), first = 100, rest = n - 100;
    EXPECT_EQ(QOR_CRC32(0, noise.data(), &n), whole);
    // The split matches the script's: 100 bytes first, then the other 677 of the 777.
    EXPECT_EQ(QOR_CRC32(QOR_CRC32(0, noise.data(), &first), noise.data() + 100, &rest), continued);
    EXPECT_EQ(whole, continued);
    const int32_t zero = 0;
    EXPECT_EQ(QOR_CRC32(0, noise.data(), &zero), empty);
}

} // namespace
