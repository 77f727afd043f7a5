// Stored lines of binary grids: element types and byte orders (Python's struct
// as the encoder), ER Mapper, Geopak, Vulcan and record-framed lines, storage
// senses, dummies, z scaling left to the caller, byte positions and short
// files; a Surfer 6 binary grid written by GDAL read back row by row.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "numlib/gridfile/BinaryLineDecoding.h"
#include "numlib/gridfile/GridHeaders.h"
#include "numlib/gridfile/WorkingGridFile.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

using gridfile::BinaryLineDecoder;
using gridfile::GridHeaderRecords;

// Missing cells decode to this one value whatever dummy the grid's own header names, so the
// expected lists use it for -32768, -99999, -1e8 and 1.70141e38 alike. It also compares equal to
// itself, which NaN would not, so whole vectors can be compared with EXPECT_EQ.
constexpr float kDummy = -1e32f;

// A description of a grid as the header reader leaves it.
struct Grid {
    // Must stay declared before h, because h is initialised from records.view() and members are
    // built in declaration order. The tests write through h, while decoder() hands over the arrays
    // inside records.
    GridHeaderRecords records;
    gridfile::GridHeaders h = records.view();

    // preset() runs first so that the assignments after it are what remains. A negative size marks
    // big-endian elements for most formats, and kind is 0 for unsigned, 1 for signed and 2 for
    // real. The test then overrides further fields through h.
    Grid(int32_t format, int32_t size, int32_t kind, int32_t nx, int32_t ny, int32_t sense = 1) {
        h.preset();
        h[gridfile::format_code] = format;
        h[gridfile::element_size] = size;
        h[gridfile::element_kind] = kind;
        h[gridfile::column_count] = nx;
        h[gridfile::row_count] = ny;
        h[gridfile::storage_sense] = sense;
        h[gridfile::dummy_value] = -1e32;
        h[gridfile::z_base] = 0.0;
        h[gridfile::z_multiplier] = 1.0;
    }
    // Set the header fields before calling this: the dummy tolerance is worked out here from the
    // dummy value as it stands at the call, so a dummy changed afterwards would be paired with the
    // old tolerance.
    BinaryLineDecoder decoder(bool machine_order = false) const {
        return BinaryLineDecoder(records.iheader, records.rheader,
                                 gridfile::dummy_tolerance(h[gridfile::dummy_value]), machine_order);
    }
};

std::vector<unsigned char> bytes_of(std::initializer_list<int> list) {
    std::vector<unsigned char> out;
    for (int b : list) out.push_back(static_cast<unsigned char>(b));
    return out;
}

// Without big_endian the bytes go out in the machine's own order, so the lines meant as
// little-endian rely on a little-endian host. The int16_t 300 (0x012C) is then appended as 2C 01,
// and with big_endian as 01 2C. The value is added at the end, so a reused buffer must be cleared
// first.
template <typename T>
void append(std::vector<unsigned char>& out, T value, bool big_endian = false) {
    unsigned char b[sizeof(T)];
    std::memcpy(b, &value, sizeof(T));
    if (big_endian) std::reverse(b, b + sizeof(T));
    out.insert(out.end(), b, b + sizeof(T));
}

// Takes raw by value, so the caller's bytes are untouched whatever the decoder does with its
// buffer, and one line can be decoded twice under different settings. The result is sized by
// values_per_line(), which is the column count for grids stored by rows and the row count for
// those stored by columns.
std::vector<float> decode(const Grid& grid, std::vector<unsigned char> raw, bool machine_order = false) {
    BinaryLineDecoder d = grid.decoder(machine_order);
    std::vector<float> values(static_cast<size_t>(d.values_per_line()));
    d.decode(raw, values);
    return values;
}

// ---- element types, from hand-made bytes ----

struct ElementCase {
    const char* name;
    // The size carries the byte order in its sign: -2 is a two-byte big-endian element. The format
    // matters too, since some formats have rules that override the size and kind.
    int32_t format, size, kind;
    std::vector<unsigned char> raw;
    // Its length also becomes the column count of the grid, so it must match the number of
    // elements in raw.
    std::vector<float> expected;
};

TEST(BinaryLineDecoding, ElementKindsSignsAndByteOrders) {
    // The same bytes appear under several kinds to show what the kind changes: FF FF is 65535
    // unsigned and -1 signed. The big-endian pair 01 02 gives 1 x 256 + 2 = 258. Four bytes of FF
    // are 4294967295, which single precision cannot hold, so 4294967296 is expected.
    const std::vector<ElementCase> cases = {
        {"2-byte unsigned 0xFFFF", 2, 2, 0, bytes_of({0xFF, 0xFF, 0x01, 0x00}), {65535.0f, 1.0f}},
        {"2-byte signed 0xFFFF", 2, 2, 1, bytes_of({0xFF, 0xFF, 0x01, 0x00}), {-1.0f, 1.0f}},
        {"2-byte big-endian signed", 16, -2, 1, bytes_of({0x01, 0x02, 0xFF, 0xFE}), {258.0f, -2.0f}},
        {"2-byte big-endian unsigned", 2, -2, 0, bytes_of({0xFF, 0xFE, 0x00, 0x01}), {65534.0f, 1.0f}},
        {"1-byte unsigned", 2, 1, 0, bytes_of({0xFF, 0x80, 0x7F}), {255.0f, 128.0f, 127.0f}},
        {"1-byte signed", 2, 1, 1, bytes_of({0xFF, 0x80, 0x7F}), {-1.0f, -128.0f, 127.0f}},
        {"1-byte elements ignore a negative size", 2, -1, 1, bytes_of({0xFE, 0x02}), {-2.0f, 2.0f}},
        {"size 3 is read as bytes", 2, 3, 0, bytes_of({0x01, 0xFF}), {1.0f, 255.0f}},
        {"4-byte unsigned", 2, 4, 0, bytes_of({0xFF, 0xFF, 0xFF, 0xFF, 0x39, 0x30, 0, 0}), {4294967296.0f, 12345.0f}},
        {"4-byte signed", 2, 4, 1, bytes_of({0xFF, 0xFF, 0xFF, 0xFF, 0xC7, 0xCF, 0xFF, 0xFF}), {-1.0f, -12345.0f}},
        {"4-byte signed big-endian", 2, -4, 1, bytes_of({0xFF, 0xFF, 0xCF, 0xC7, 0, 0, 0, 7}), {-12345.0f, 7.0f}},
        {"4-byte real", 2, 4, 2, bytes_of({0, 0, 0xC0, 0x3F, 0, 0, 0x10, 0xC1}), {1.5f, -9.0f}},
        {"4-byte real big-endian", 8, -4, 2, bytes_of({0x3F, 0xC0, 0, 0, 0xC1, 0x10, 0, 0}), {1.5f, -9.0f}},
        {"4-byte real NaN and infinity are dummies", 2, 4, 2,
         bytes_of({0, 0, 0xC0, 0x7F, 0, 0, 0x80, 0x7F, 0, 0, 0x80, 0xFF}), {kDummy, kDummy, kDummy}},
        {"8-byte real", 14, 8, 2, bytes_of({0, 0, 0, 0, 0, 0, 0xF8, 0x3F}), {1.5f}},
        {"8-byte real big-endian", 14, -8, 2, bytes_of({0x3F, 0xF8, 0, 0, 0, 0, 0, 0}), {1.5f}},
        {"8-byte real beyond single precision is a dummy", 14, 8, 2,
         bytes_of({0, 0, 0, 0, 0, 0, 0xF0, 0x7F, 0x9C, 0x75, 0x88, 0x3C, 0xE4, 0x37, 0x7E, 0x48}), {kDummy, kDummy}},
    };
    for (const ElementCase& c : cases) {
        SCOPED_TRACE(c.name);
        // One row in sense 1, so the line holds exactly as many values as the case expects. For
        // size 3 that means two values out of two bytes, which shows that the width falls back to
        // one byte.
        const Grid grid(c.format, c.size, c.kind, static_cast<int32_t>(c.expected.size()), 1);
        EXPECT_EQ(decode(grid, c.raw), c.expected);
    }
}

// Python's struct packs each row; the decoder must give back the values that
// struct reads from the same bytes, rounded to single precision.
TEST(BinaryLineDecoding, RowsPackedByPythonStructDecodeToTheirValues) {
    // A missing interpreter fails the test instead of skipping it, so an unchecked comparison
    // cannot pass unnoticed. FAIL() also returns from the test.
    if (!oracle::program_exists(oracle::kPython)) FAIL() << "python3 absent";
    // Each printed line holds the signed element size, the kind, the packed row in hex and the
    // expected values. Python does the rounding to single precision by packing and unpacking as
    // '<f', so the expectation does not depend on the decoder: 16777217 becomes 16777216 and
    // 1e-300 becomes 0. The -1e31 entries lie above -1e32 and must survive as ordinary values.
    const char* script = R"PY(
import struct
cases = [('<b', [-128, -1, 0, 1, 127]), ('<B', [0, 1, 128, 255]),
         ('<h', [-32768, -1, 0, 1, 32767]), ('>h', [-32768, -2, 300, 32767]),
         ('<H', [0, 1, 32768, 65535]), ('>H', [0, 258, 65535]),
         ('<i', [-2147483648, -1, 0, 16777217, 2147483647]), ('>i', [-7, 123456789]),
         ('<I', [0, 1, 4294967295, 2147483648, 123456789]), ('>I', [4294967295, 16777217]),
         ('<f', [1.5, -2.25, 3.4e38, 1e-40, -1e31]), ('>f', [0.1, -7.75e-3]),
         ('<d', [1.5, -1e31, 1e-300, 123456.789]), ('>d', [0.1, -2.5e20])]
for fmt, values in cases:
    order, code = fmt[0], fmt[1]
    raw = b''.join(struct.pack(fmt, v) for v in values)
    single = [struct.unpack('<f', struct.pack('<f', float(v)))[0] for v in values]
    size = struct.calcsize(fmt)
    kind = 2 if code in 'fd' else (0 if code.isupper() else 1)
    print(size if order == '<' else -size, kind, raw.hex(), *[repr(v) for v in single])
)PY";
    const testsupport::TempDir dir;
    const auto out = oracle::run_python(dir, script);
    ASSERT_TRUE(out.has_value());
    int rows = 0;
    for (const std::string& line : oracle::lines_of(*out)) {
        std::istringstream in(line);
        int32_t size = 0, kind = 0;
        std::string hex;
        in >> size >> kind >> hex;
        std::vector<float> expected;
        // Parsed as a double and then narrowed, because std::stof can throw out_of_range for a
        // subnormal such as the 1e-40 entry. The printed values are already single-precision
        // numbers, so the cast does not round a second time.
        for (std::string v; in >> v;) expected.push_back(static_cast<float>(std::stod(v)));
        std::vector<unsigned char> raw;
        // Two hex digits make one byte; the i + 1 test keeps a stray last digit from being read as
        // a pair.
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            raw.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        SCOPED_TRACE(line);
        const Grid grid(2, size, kind, static_cast<int32_t>(expected.size()), 1);
        EXPECT_EQ(decode(grid, raw), expected);
        ++rows;
    }
    // One line for each entry of cases in the script. Without this count, empty or truncated
    // output would pass, since the loop would compare nothing. Change it together with the script.
    EXPECT_EQ(rows, 14);
}

// ---- the formats with rules of their own ----

TEST(BinaryLineDecoding, ErMapperIntegersKeepTheirValuesAndRowsAreNeitherScaledNorReversed) {
    Grid ints(1, 4, 1, 3, 1, 3); // sense 3 would reverse any other format's rows
    // Scaling would make the first value 12345 / 10 + 5 = 1239.5, so the unchanged 12345 shows
    // that neither field was used.
    ints.h[gridfile::z_multiplier] = 10.0;
    ints.h[gridfile::z_base] = 5.0;
    std::vector<unsigned char> raw;
    for (int32_t v : {12345, -12345, 999}) append(raw, v);
    EXPECT_EQ(decode(ints, raw), (std::vector<float>{12345.0f, -12345.0f, 999.0f}));

    Grid uints(1, 4, 0, 1, 1);
    raw.clear();
    // The largest unsigned value would come out as -1 if the elements were taken as signed.
    append(raw, uint32_t{4294967295u});
    EXPECT_EQ(decode(uints, raw), (std::vector<float>{4294967295.0f}));
}

TEST(BinaryLineDecoding, ErMapperRealsMatchTheirNullWithinTheTolerance) {
    Grid reals(1, 8, 2, 4, 1);
    // Near 99999 neighbouring floats are 2^-7 apart, so the tolerance is 2 x 0.0078125 = 0.015625.
    // The stored -99999.001 is 0.001 away and counts as null, while -99998 in the float case below
    // is a full unit away and is kept.
    reals.h[gridfile::dummy_value] = -99999.0;
    std::vector<unsigned char> raw;
    for (double v : {-99999.0, std::nan(""), 2.5, -99999.001}) append(raw, v);
    EXPECT_EQ(decode(reals, raw), (std::vector<float>{kDummy, kDummy, 2.5f, kDummy}));

    Grid floats(1, 4, 2, 3, 1);
    floats.h[gridfile::dummy_value] = -99999.0;
    raw.clear();
    for (float v : {-99999.0f, std::nanf(""), -99998.0f}) append(raw, v);
    EXPECT_EQ(decode(floats, raw), (std::vector<float>{kDummy, kDummy, -99998.0f}));
}

TEST(BinaryLineDecoding, EightByteRealsBelowTheLibraryDummyAreDummiesInEveryOrder) {
    // Stored east to west: the values come back west to east.
    Grid grid(14, 8, 2, 3, 1, -4);
    std::vector<unsigned char> raw;
    // The header's dummy is -1e32, and -2e32 is far outside its tolerance of 2^84 (about 1.9e25).
    // It therefore becomes a dummy for lying below the library's value, not for matching the
    // header's.
    for (double v : {-2e32, 7.0, std::nan("")}) append(raw, v);
    EXPECT_EQ(decode(grid, raw), (std::vector<float>{kDummy, 7.0f, kDummy}));
}

TEST(BinaryLineDecoding, SrtmVoidCellsBecomeDummies) {
    Grid grid(16, -2, 1, 3, 1);
    // Big-endian 80 00 is -32768 and matches this void value. The other two elements, 00 64 = 100
    // and FF FF = -1, show that ordinary negative heights are kept.
    grid.h[gridfile::dummy_value] = -32768.0;
    EXPECT_EQ(decode(grid, bytes_of({0x80, 0x00, 0x00, 0x64, 0xFF, 0xFF})),
              (std::vector<float>{kDummy, 100.0f, -1.0f}));
}

TEST(BinaryLineDecoding, VulcanValuesAreLittleEndianDoublesWithDummiesFromMinusOneE8) {
    // The size is negative, yet the values are appended in little-endian order and must not be
    // swapped: this format overrides the usual meaning of the sign.
    Grid grid(20, -8, 4, 4, 1);
    grid.h[gridfile::dummy_value] = -1e8;
    std::vector<unsigned char> raw;
    // The values lie on both sides of the limit: -1e9 is below it and -1e8 is exactly on it, so
    // both become dummies, while -9.9e7 is just above and stays.
    for (double v : {-1e9, -9.9e7, 1234.5, -1e8}) append(raw, v);
    EXPECT_EQ(decode(grid, raw), (std::vector<float>{kDummy, -9.9e7f, 1234.5f, kDummy}));
}

TEST(BinaryLineDecoding, GeopakRowsSkipTheElementBeforeEachGroupOf64) {
    const int32_t nx = 130; // three groups: 64, 64 and 2 values
    Grid grid(12, 2, 1, nx, 1);
    BinaryLineDecoder d = grid.decoder();
    // The extra elements count towards the bytes to read but not towards the values: 133 elements
    // of two bytes make 266 bytes for 130 values.
    EXPECT_EQ(d.bytes_per_read(), (130 + 3) * 2);
    std::vector<unsigned char> raw;
    for (int j = 0; j < 133; ++j) {
        // Extra elements sit at j = 0, 65 and 130. For the rest, j - j / 65 - 1 takes off the
        // extra elements passed so far and gives the zero-based column: j = 64 gives 63, j = 66
        // gives 64 and j = 132 gives 129. A marker read as data would show up as -30000.
        const bool marker = j % 65 == 0;
        append(raw, static_cast<int16_t>(marker ? -30000 : j - j / 65 - 1));
    }
    const std::vector<float> values = decode(grid, raw);
    ASSERT_EQ(values.size(), 130u);
    for (int i = 0; i < nx; ++i) EXPECT_EQ(values[i], static_cast<float>(i)) << i;
}

TEST(BinaryLineDecoding, ExpandedCompressedGeosoftCopyIsNotByteReversed) {
    // Size -4 would normally call for a byte swap, but the bytes appended here are in machine
    // order. The machine_order flag must suppress the swap, and the second decode shows that
    // without the flag the value is spoiled.
    Grid grid(2, -4, 2, 1, 1);
    std::vector<unsigned char> raw;
    append(raw, 3.25f);
    EXPECT_EQ(decode(grid, raw, true), (std::vector<float>{3.25f}));
    EXPECT_NE(decode(grid, raw, false), (std::vector<float>{3.25f}));
}

// ---- dummies and z scaling ----

TEST(BinaryLineDecoding, DummyToleranceIsTwiceTheSinglePrecisionGap) {
    // 1e32 lies between 2^106 and 2^107, where floats are 2^83 apart, and twice that is 2^84. In
    // the same way -32768 = -2^15 has a gap of 2^-8.
    EXPECT_EQ(gridfile::dummy_tolerance(-1e32), std::ldexp(1.0, 84));
    EXPECT_EQ(gridfile::dummy_tolerance(1.0), 2.0 * std::ldexp(1.0, -23));
    EXPECT_EQ(gridfile::dummy_tolerance(-32768.0), 2.0 * std::ldexp(1.0, -8));
    // Above the largest float the next step is infinity, so a gap measured upwards would be
    // infinite and every value would match the dummy. The tolerance has to stay positive and
    // finite here as well.
    EXPECT_GT(gridfile::dummy_tolerance(std::numeric_limits<float>::max()), 0.0);
    EXPECT_LT(gridfile::dummy_tolerance(std::numeric_limits<float>::max()), std::numeric_limits<double>::infinity());
}

// The decoder gives the stored values whatever the storage order: the z base
// and multiplier are applied by the caller with one rule. A column threshold
// of 1 % in the decoder once left a multiplier of 1.005 unapplied to columns.
TEST(BinaryLineDecoding, DecoderLeavesTheZBaseAndMultiplierToTheCallerInEveryStorageOrder) {
    for (const int32_t sense : {1, -2, 3, -4, -1, 2, -3, 4}) {
        for (const double multiplier : {1.005, 2.0}) {
            SCOPED_TRACE(testing::Message() << "sense " << sense << " multiplier " << multiplier);
            // With a single cell, all eight senses must give the same line. Applied scaling would
            // show as 100 / 2 + 10 = 60 for the multiplier 2, and as about 109.5 for 1.005.
            Grid grid(2, 4, 2, 1, 1, sense);
            grid.h[gridfile::z_multiplier] = multiplier;
            grid.h[gridfile::z_base] = 10.0;
            std::vector<unsigned char> raw;
            append(raw, 100.0f);
            EXPECT_EQ(decode(grid, raw), (std::vector<float>{100.0f}));
        }
    }
}

TEST(BinaryLineDecoding, ZScaleAppliesAboveItsThresholdOnly) {
    struct Case {
        double threshold, multiplier, base;
        float expected; // stored 100
    };
    // The rule is stored / multiplier + base, in that order: 100 / 2 + 10 = 60, whereas adding the
    // base first would give 55. A multiplier of 1.0000005 is too close to 1 to count; applying it
    // would give about 99.99995, which a float can tell from 100. A base of 0.5 is applied even
    // when the multiplier is 1.
    const std::vector<Case> cases = {
        {gridfile::kBinaryRowScaleThreshold, 1.005, 0.0, static_cast<float>(100.0 / 1.005)},
        {gridfile::kBinaryRowScaleThreshold, 1.0000005, 0.0, 100.0f},
        {gridfile::kBinaryRowScaleThreshold, 1.0, 0.5, 100.5f},
        {gridfile::kBinaryRowScaleThreshold, 1.0, 5e-7, 100.0f},
        {gridfile::kBinaryRowScaleThreshold, 2.0, 10.0, 60.0f},
        {gridfile::kTextRowScaleThreshold, 1.005, 0.0, static_cast<float>(100.0 / 1.005)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "threshold " << c.threshold << " multiplier " << c.multiplier << " base "
                                        << c.base);
        std::vector<float> values{100.0f};
        gridfile::apply_z_scale(values, c.base, c.multiplier, c.threshold);
        EXPECT_EQ(values, (std::vector<float>{c.expected}));
    }
}

TEST(BinaryLineDecoding, ScalingLeavesDummiesAndTurnsNonFiniteResultsIntoDummies) {
    Grid grid(12, 2, 1, 3, 1);
    grid.h[gridfile::dummy_value] = -9999.0;
    std::vector<unsigned char> raw;
    // Format 12 has an extra element before the first group of values. Without it, -9999 would be
    // skipped as that element and the row would be one value short.
    append(raw, int16_t{0});
    for (int16_t v : {int16_t{-9999}, int16_t{0}, int16_t{5}}) append(raw, v);
    std::vector<float> values = decode(grid, raw);
    EXPECT_EQ(values, (std::vector<float>{kDummy, 0.0f, 5.0f}));
    // A multiplier of 0 (a Geopak header taken as stored) gives no finite value.
    gridfile::apply_z_scale(values, 0.0, 0.0, gridfile::kBinaryRowScaleThreshold);
    // The first cell is already a dummy. The others become 0 / 0, which is NaN, and 5 / 0, which
    // is infinite, and both are replaced by the dummy.
    EXPECT_EQ(values, (std::vector<float>{kDummy, kDummy, kDummy}));

    Grid scaled(2, 2, 1, 2, 1);
    scaled.h[gridfile::dummy_value] = -32767.0;
    raw.clear();
    for (int16_t v : {int16_t{-32767}, int16_t{25}}) append(raw, v);
    values = decode(scaled, raw);
    // 25 / 10 + 100 = 102.5. The dummy has to be passed over, since scaling it would give about
    // -1e31, which no longer reads as missing.
    gridfile::apply_z_scale(values, 100.0, 10.0, gridfile::kBinaryRowScaleThreshold);
    EXPECT_EQ(values, (std::vector<float>{kDummy, 102.5f}));
}

// DTED posts are signed magnitudes: read as two's-complement integers, a
// negative height of -294 (8126 hex) came out as -32474. A height file (no
// header) keeps two's-complement integers.
TEST(BinaryLineDecoding, DtedNegativeHeightsAreSignedMagnitudes) {
    // Sense -1 stores the grid by columns, so nx = 1 and ny = 5 make one line of five values.
    Grid dted(16, -2, 1, 1, 5, -1); // one longitude line of five posts
    dted.h[gridfile::header_size] = 3428;
    dted.h[gridfile::dummy_value] = -32767.0;
    // As signed magnitudes, 8126 is a sign bit and 0x126 = 294, FFFF is -32767 and so the dummy,
    // and 8000 is minus zero, which compares equal to 0. As two's complement the same bytes give
    // -32474 for 8126, -1 for FFFF and -32768 for 8000, so the dummy moves to the last post.
    const std::vector<unsigned char> raw = bytes_of({0x81, 0x26, 0x80, 0x01, 0xFF, 0xFF, 0x00, 0x07, 0x80, 0x00});
    EXPECT_EQ(decode(dted, raw), (std::vector<float>{-294.0f, -1.0f, kDummy, 7.0f, 0.0f}));
    Grid hgt(16, -2, 1, 5, 1, -2);
    hgt.h[gridfile::dummy_value] = -32768.0;
    EXPECT_EQ(decode(hgt, raw), (std::vector<float>{-32474.0f, -32767.0f, -1.0f, 7.0f, kDummy}));
}

// ---- byte positions ----

TEST(BinaryLineDecoding, LinePositionsByFormat) {
    struct Case {
        const char* name;
        int32_t format, size, nx, header, lead, trail, bands, band;
        int64_t k;
        int64_t expected;
    };
    const std::vector<Case> cases = {
        {"Geosoft record variant, row 2", 2, -4, 10, 36, 4, 4, 1, 1, 2, 89},
        {"Geosoft record variant, row 1", 2, -4, 10, 36, 4, 4, 1, 1, 1, 41},
        {"Geosoft 512-byte header", 2, 4, 10, 512, 0, 0, 1, 1, 3, 513 + 2 * 40},
        {"Geosoft with lead and trail bytes", 2, 2, 10, 512, 6, 2, 1, 1, 3, 512 + 2 * 28 + 6 + 1},
        {"DTED-like lead 8 trail 4", 16, -2, 5, 100, 8, 4, 1, 1, 2, 100 + 22 + 8 + 1},
        {"lead bytes without trail in the line length elsewhere", 13, 4, 5, 56, 3, 9, 1, 1, 2, 56 + 20 + 3 + 1},
        {"ER Mapper band 2 of 3, line 2", 1, 4, 10, 0, 0, 0, 3, 2, 2, (3 + 1) * 40 + 1},
        {"Geopak row 2", 12, 2, 130, 130, 0, 0, 1, 1, 2, 130 + 266 + 1},
        {"beyond 2 GB", 14, 8, 100000, 100, 0, 0, 1, 1, 5000, 100 + int64_t{4999} * 800000 + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grid grid(c.format, c.size, 2, c.nx, 10000);
        grid.h[gridfile::header_size] = c.header;
        grid.h[gridfile::row_lead_bytes] = c.lead;
        grid.h[gridfile::row_trail_bytes] = c.trail;
        grid.h[gridfile::band_count] = c.bands;
        grid.h[gridfile::band_to_read] = c.band;
        EXPECT_EQ(grid.decoder().line_position(c.k), c.expected);
    }
}

TEST(BinaryLineDecoding, PositionsThatDoNotFitIn64BitsAreRefused) {
    // One line is about 1.7e10 bytes, and a step of one row passes about 2.1e9 such lines, roughly
    // 3.7e19 bytes. That exceeds the 64-bit limit of about 9.2e18 even before the large k is
    // counted.
    Grid grid(1, 8, 2, std::numeric_limits<int32_t>::max(), 1);
    grid.h[gridfile::band_count] = std::numeric_limits<int32_t>::max();
    const BinaryLineDecoder d = grid.decoder();
    EXPECT_FALSE(d.line_position(std::numeric_limits<int64_t>::max()).has_value());
    Grid plain(2, 4, 2, 4, 1);
    EXPECT_FALSE(plain.decoder().line_position(0).has_value());
    Grid negative(2, 4, 2, 4, 1);
    // The start would be -100 + 1 = -99, before the beginning of the file, and must be refused,
    // not returned.
    negative.h[gridfile::header_size] = -100;
    EXPECT_FALSE(negative.decoder().line_position(1).has_value());
}

// ---- storage senses, from a file ----

class BinaryLineFile : public testing::Test {
protected:
    // Writes the bytes under the given name in the fixture's directory, which lasts as long as the
    // test. Callers that open several files in one test should give each its own name.
    gridfile::GridFileReader open(const std::string& bytes, const std::string& name = "grid.bin") {
        return gridfile::GridFileReader(dir.write(name, bytes));
    }
    testsupport::TempDir dir;
    std::vector<unsigned char> raw; // the line buffer the reads reuse
};

// A 4 x 3 map grid, value 10 x column + row (1-based, row 1 the southern),
// stored under each sense with lead and trail bytes, reads back the same.
TEST_F(BinaryLineFile, EverySenseGivesTheMapGrid) {
    const int nx = 4, ny = 3, header = 20, lead = 6, trail = 2;
    // The values run from 11 to 43 and each names its own cell, so swapped axes or a reversed
    // direction show up as a mismatch. The filler bytes 0xEE read as -4370, well outside that
    // range.
    const auto map = [](int column, int row) { return static_cast<int16_t>(10 * column + row); };
    for (int32_t sense : {1, -2, 3, -4, -1, 2, -3, 4}) {
        SCOPED_TRACE(testing::Message() << "sense " << sense);
        const gridfile::StorageLayout layout = *gridfile::storage_layout(sense);
        const int lines = layout.by_columns ? nx : ny;
        const int per_line = layout.by_columns ? ny : nx;
        std::vector<unsigned char> file(header, 0xAA);
        for (int k = 1; k <= lines; ++k) {
            const int line = layout.lines_from_far_end ? lines - k + 1 : k;
            file.insert(file.end(), lead, 0xEE);
            for (int i = 1; i <= per_line; ++i) {
                const int along = layout.values_from_far_end ? per_line - i + 1 : i;
                // Written big-endian to agree with the element size of -2 given to the grid.
                append(file, layout.by_columns ? map(line, along) : map(along, line), true);
            }
            file.insert(file.end(), trail, 0xEE);
        }
        Grid grid(2, -2, 1, nx, ny, sense);
        grid.h[gridfile::header_size] = header;
        grid.h[gridfile::row_lead_bytes] = lead;
        grid.h[gridfile::row_trail_bytes] = trail;
        // Adding 4 turns the senses -4 to 4 into 0 to 8, giving each file a distinct name without
        // a minus sign.
        const gridfile::GridFileReader reader = open(std::string(file.begin(), file.end()), "sense" + std::to_string(sense + 4));
        BinaryLineDecoder d = grid.decoder();
        ASSERT_EQ(d.values_per_line(), per_line);
        std::vector<float> values(per_line);
        for (int k = 1; k <= lines; ++k) {
            ASSERT_EQ(d.read_line(reader, k, raw, values), 0);
            // read_line() keeps the lines in storage order, so the line number still has to be
            // turned round here. The values within a line already come back from the near end, so
            // i is used as it is.
            const int line = layout.lines_from_far_end ? lines - k + 1 : k;
            for (int i = 1; i <= per_line; ++i)
                EXPECT_EQ(values[i - 1], layout.by_columns ? map(line, i) : map(i, line)) << "line " << k;
        }
    }
}

TEST_F(BinaryLineFile, ShortFileGivesReadFailureAtTheFirstMissingLine) {
    Grid grid(2, 4, 2, 3, 3);
    grid.h[gridfile::header_size] = 8;
    std::vector<unsigned char> file(8, 0);
    for (float v : {1.f, 2.f, 3.f, 4.f, 5.f}) append(file, v); // line 2 is cut short
    const gridfile::GridFileReader reader = open(std::string(file.begin(), file.end()));
    BinaryLineDecoder d = grid.decoder();
    std::vector<float> values(3);
    EXPECT_EQ(d.read_line(reader, 1, raw, values), 0);
    EXPECT_EQ(values, (std::vector<float>{1.f, 2.f, 3.f}));
    EXPECT_EQ(d.read_line(reader, 2, raw, values), gridfile::kBinaryLineReadFailed);
    EXPECT_EQ(d.read_line(reader, 3, raw, values), gridfile::kBinaryLineReadFailed);
}

TEST_F(BinaryLineFile, HugeLineInASmallFileIsRefusedBeforeAnyBuffer) {
    Grid grid(14, 8, 2, std::numeric_limits<int32_t>::max(), 2);
    const gridfile::GridFileReader reader = open(std::string(1000, '\0'));
    BinaryLineDecoder d = grid.decoder();
    // Left empty on purpose: a line of 2^31 - 1 doubles takes about 17 GB, so the size check
    // against the file has to come before any use of the output.
    std::vector<float> none;
    EXPECT_EQ(d.read_line(reader, 1, raw, none), gridfile::kBinaryLineReadFailed);
    // An empty buffer shows that the request was turned down before raw was resized for the line.
    EXPECT_TRUE(raw.empty());
    EXPECT_FALSE(d.line_fits(1, 1000));
}

// GDAL writes a Surfer 6 binary grid (56-byte header, 4-byte reals, rows from
// the south, blank 1.70141e38) from an ArcInfo grid; the rows read back as
// GDAL's own XYZ listing of the same grid.
TEST_F(BinaryLineFile, SurferBinaryWrittenByGdalMatchesGdalXyz) {
    if (!oracle::program_exists("/usr/bin/gdal_translate")) FAIL() << "gdal_translate absent";
    const std::string asc = dir.write("g.asc",
                                      "ncols 5\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 10\nNODATA_value -9999\n"
                                      "1 2 3 4 5.5\n-9999 7 -8.25 9 10\n11 12 13 -9999 1e6\n");
    const std::string grd = dir.file("g.grd"), xyz = dir.file("g.xyz");
    ASSERT_TRUE(oracle::run("gdal_translate -q -of GSBG " + asc + " " + grd).has_value());
    const auto listing = oracle::run("gdal_translate -q -of XYZ " + asc + " " + xyz + " && cat " + xyz);
    ASSERT_TRUE(listing.has_value());
    std::vector<float> expected; // XYZ lists the northern row first
    for (const std::string& line : oracle::lines_of(*listing)) {
        std::istringstream in(line);
        double x = 0, y = 0, z = 0;
        // Lines that do not hold three numbers are skipped. The listing shows missing cells as the
        // ArcInfo value -9999, while the decoder returns the library's dummy, so they are
        // converted before the comparison.
        if (in >> x >> y >> z) expected.push_back(z == -9999 ? kDummy : static_cast<float>(z));
    }
    // Must hold before the rows are compared, because the iterators below assume 3 x 5 values.
    ASSERT_EQ(expected.size(), 15u);

    Grid grid(13, 4, 2, 5, 3, 1);
    grid.h[gridfile::header_size] = 56;
    // Rounded to float first, so that the header names the value a 4-byte real can actually hold.
    grid.h[gridfile::dummy_value] = static_cast<double>(1.70141e38f);
    const gridfile::GridFileReader reader(grd);
    BinaryLineDecoder d = grid.decoder();
    std::vector<float> row(5);
    for (int k = 1; k <= 3; ++k) {
        ASSERT_EQ(d.read_line(reader, k, raw, row), 0);
        // The file starts with the southern row and the listing with the northern one: k = 1 takes
        // the values from offset 10 and k = 3 those from offset 0.
        const auto north_first = static_cast<size_t>(3 - k) * 5;
        EXPECT_EQ(row, std::vector<float>(expected.begin() + north_first, expected.begin() + north_first + 5))
            << "row " << k;
    }
}

} // namespace
