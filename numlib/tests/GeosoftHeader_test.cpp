// The header reader of format 2 (Geosoft binary grids and their big-endian
// record variant), called as GRDRDH calls it and through GRDRDH itself.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "base/ByteWriter.h"
#include "numlib/gridfile/GRDRDH.h"
#include "numlib/gridfile/HeaderReaders.h"
#include "numlib/tests/GeosoftGridTesting.h"
#include "numlib/tests/HeaderReaderTesting.h"
#include "quantrel.h"

namespace {

using namespace geosoft_test;
using namespace gridfile;

// The tests expect these numbers literally, so a change to a status value in the reader fails
// here.
constexpr int32_t kShortHeader = -2002;
constexpr int32_t kShortData = -2003;
constexpr int32_t kInvalidHeader = -2004;

// Reads `path` with the Geosoft reader on records preset as GRDRDH presets them.
int32_t read_with_presets(const std::string& path, header_test::PresetRecords& r, bool record_variant = false) {
    // The flag is assigned after the source is built, so the argument decides the variant whatever
    // binary_source_for put there.
    HeaderSource source = header_test::binary_source_for(path);
    source.geosoft_record_variant = record_variant;
    return read_geosoft_header(source, r.h);
}

// The first two fields are written to the header; the last two are what the reader must derive
// from them.
struct KindCase {
    int32_t es, sf;
    int32_t element_size; // as the records give it
    double dummy;
};

// Each case writes a 3 x 2 grid of zeros, so the expected fields can come only from the header's
// size and kind words.
TEST(GeosoftHeaderReader, DummyAndElementSizeFollowTheKindAndSize) {
    testsupport::TempDir dir;
    // An element size of 1024 or more marks compressed data and comes back negative: 1028 = 1024 +
    // 4 gives -4. The dummy follows from size and kind together: unsigned integers use their
    // largest value (65535 for two bytes), signed ones the value just above their minimum
    // (-32767), reals -1e32. An 8-byte integer grid gets 0.
    const std::vector<KindCase> cases = {
        {4, 2, 4, -1e32},           {1028, 2, -4, -1e32},     {8, 2, 8, -1e32},       {2, 2, 2, -1e32},
        {4, 0, 4, 4294967295.0},    {4, 1, 4, -2147483647.0}, {4, 3, 4, -2147483647.0},
        {2, 0, 2, 65535.0},         {2, 1, 2, -32767.0},      {1026, 1, -2, -32767.0},
        {1, 0, 1, 255.0},           {1, 1, 1, -127.0},        {8, 1, 8, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("ES " + std::to_string(c.es) + " SF " + std::to_string(c.sf));
        RawHeader h;
        h.es = c.es;
        h.sf = c.sf;
        h.ne = 3;
        h.nv = 2;
        // The low byte holds the real element size: 1028 & 0xFF is 4, so six elements take 24
        // bytes. Unmasked, the data would be written 1028 bytes per element.
        const int32_t bytes = c.es & 0xFF;
        const std::string path = write_grid(dir, "k.grd", h, std::string(static_cast<size_t>(bytes * 6), '\0'));
        header_test::PresetRecords r(kFormatGeosoft);
        ASSERT_EQ(read_with_presets(path, r), 0);
        EXPECT_EQ(r.h[element_size], c.element_size);
        EXPECT_EQ(r.h[element_kind], c.sf);
        EXPECT_EQ(r.h[dummy_value], c.dummy);
        EXPECT_EQ(r.h[header_size], 512);
    }
}

// In a column-stored grid the header counts elements along a stored column first, so the reader
// must exchange both the counts and the spacings to describe the map.
TEST(GeosoftHeaderReader, ColumnStoredGridsAreDescribedInMapOrientation) {
    testsupport::TempDir dir;
    for (int32_t kx : {-1, 2, -3, 4}) {
        RawHeader h;
        h.kx = kx;
        // These 300 elements make up one stored column, so NE becomes the row count and DE the row
        // spacing. The unequal counts and spacings make a forgotten exchange visible.
        h.ne = 300;
        h.nv = 200;
        h.de = 5;
        h.dv = 10;
        h.x0 = 1000;
        h.y0 = 2000;
        const std::string path = write_grid(dir, "c.grd", h, std::string(4 * 300 * 200, '\0'));
        header_test::PresetRecords r(kFormatGeosoft);
        ASSERT_EQ(read_with_presets(path, r), 0);
        // The storage sense keeps its stored value although the counts are exchanged; code that
        // computes element positions still needs it.
        EXPECT_EQ(r.h[storage_sense], kx);
        EXPECT_EQ(r.h[column_count], 200);
        EXPECT_EQ(r.h[row_count], 300);
        EXPECT_EQ(r.h[x_spacing], 10.0);
        EXPECT_EQ(r.h[y_spacing], 5.0);
        // The extents run from first to last node, one step fewer than the count: 1000 + 199 * 10
        // = 2990, and 2000 + 299 * 5 = 3495 for the rows.
        EXPECT_EQ(r.h[x_max], 1000.0 + 199 * 10.0);
        EXPECT_EQ(r.h[y_max], 2000.0 + 299 * 5.0);
    }
}

TEST(GeosoftHeaderReader, StatisticsLandInTheirNamedFieldsAndScale) {
    testsupport::TempDir dir;
    // An integer grid: words are integers, scaled by ZMULT and ZBASE.
    RawHeader ints;
    ints.es = 2;
    ints.sf = 1;
    ints.zbase = 100;
    ints.zmult = 10;
    ints.prcs = 42;
    // The arguments are minimum, maximum, median and mean as stored words. Each becomes word /
    // ZMULT + ZBASE, so 50 gives 50 / 10 + 100 = 105 and 300 gives 130.
    ints.integer_stats(50, 300, 120, 150);
    std::string path = write_grid(dir, "i.grd", ints, std::string(2, '\0'));
    header_test::PresetRecords r(kFormatGeosoft);
    ASSERT_EQ(read_with_presets(path, r), 0);
    EXPECT_EQ(r.h[z_min], 105.0);
    EXPECT_EQ(r.h[z_max], 130.0);
    EXPECT_EQ(r.h[z_mean], 112.0) << "the stored median lands in z_mean";
    EXPECT_EQ(r.h[z_std_dev], 115.0) << "the stored mean lands in z_std_dev";
    // This word is passed on as it stands, without the scaling applied to the statistics.
    EXPECT_EQ(r.h[band_to_read], 42) << "the processing word";
    EXPECT_EQ(r.h[z_base], 100.0);
    EXPECT_EQ(r.h[z_multiplier], 10.0);

    // A real grid: words are reals.
    RawHeader reals;
    // All four values are exact in binary, so they can be compared for equality after the widening
    // from float to double.
    reals.real_stats(-1.5f, 2.5f, 0.25f, 0.75f);
    path = write_grid(dir, "r.grd", reals, std::string(4, '\0'));
    header_test::PresetRecords rr(kFormatGeosoft);
    ASSERT_EQ(read_with_presets(path, rr), 0);
    EXPECT_EQ(rr.h[z_min], -1.5);
    EXPECT_EQ(rr.h[z_max], 2.5);
    EXPECT_EQ(rr.h[z_mean], 0.25);
    EXPECT_EQ(rr.h[z_std_dev], 0.75);
}

// The minimum alone decides whether statistics exist; when it is a dummy, a mark or not finite,
// all four fields take the grid's dummy.
TEST(GeosoftHeaderReader, MissingStatisticsBecomeTheDummy) {
    testsupport::TempDir dir;
    struct Case {
        const char* what;
        int32_t es, sf;
        // The raw 32-bit word of the minimum, so that one field can carry integer dummies as well
        // as the bit patterns of NaN and infinity.
        uint32_t izmin;
        double dummy;
    };
    // 0xFFFF8000 is -32768 as a signed 32-bit integer. It counts as missing in real grids and in
    // one-byte grids too, although it is the dummy of neither.
    const std::vector<Case> cases = {
        {"real -1e32", 4, 2, std::bit_cast<uint32_t>(-1e32f), -1e32},
        {"real NaN", 4, 2, 0x7FC00000u, -1e32},
        {"real infinity", 4, 2, 0x7F800000u, -1e32},
        {"the -32768 mark", 4, 2, 0xFFFF8000u, -1e32},
        {"4-byte integer dummy", 4, 1, static_cast<uint32_t>(-2147483647), -2147483647.0},
        {"2-byte integer dummy", 2, 1, static_cast<uint32_t>(-32767), -32767.0},
        {"1-byte integer dummy", 1, 1, static_cast<uint32_t>(-127), -127.0},
        {"the -32768 mark in a byte grid", 1, 0, 0xFFFF8000u, 255.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RawHeader h;
        h.es = c.es;
        h.sf = c.sf;
        // Base and multiplier differ from 0 and 1 to show that the dummy is not scaled: -32767
        // would otherwise come out as -32767 / 3 + 7, about -10915.3.
        h.zbase = 7;
        h.zmult = 3;
        // The other three words look like ordinary values, yet they must be replaced as well
        // because the first one is missing.
        h.stats = {c.izmin, 1, 2, 3};
        const std::string path = write_grid(dir, "m.grd", h, std::string(static_cast<size_t>(c.es), '\0'));
        header_test::PresetRecords r(kFormatGeosoft);
        ASSERT_EQ(read_with_presets(path, r), 0);
        for (RH e : {z_min, z_max, z_mean, z_std_dev}) EXPECT_EQ(r.h[e], c.dummy);
    }
}

TEST(GeosoftHeaderReader, RecordVariantTakesItsGeometryFromTheBigEndianHeaderRecord) {
    testsupport::TempDir dir;
    // The counts are not stored as such but follow from extents and spacings: 90 / 10 + 1 = 10
    // columns and (25 - 5) / 5 + 1 = 5 rows. The last two arguments set the rows and columns of
    // data written.
    const std::string path = dir.write("rv.grd", record_variant(0, 90, 5, 25, 10, 5, -99999, 5, 10));
    // The reader must reach the same result when the caller has not flagged the file, so it has to
    // recognise the layout from the bytes themselves.
    for (bool flagged : {true, false}) {
        SCOPED_TRACE(flagged ? "flagged by the detection" : "recognised by the reader");
        header_test::PresetRecords r(kFormatGeosoft);
        ASSERT_EQ(read_with_presets(path, r, flagged), 0);
        EXPECT_EQ(r.h[column_count], 10);
        EXPECT_EQ(r.h[row_count], 5);
        EXPECT_EQ(r.h[x_min], 0.0);
        EXPECT_EQ(r.h[x_max], 90.0);
        EXPECT_EQ(r.h[y_max], 25.0);
        EXPECT_EQ(r.h[y_spacing], 5.0);
        EXPECT_EQ(r.h[dummy_value], -99999.0);
        // Neither end of the value range is known from the header record, so both take the dummy
        // given in it.
        EXPECT_EQ(r.h[z_min], -99999.0);
        EXPECT_EQ(r.h[z_max], -99999.0);
        EXPECT_EQ(r.h[header_size], 36);
        // Compressed four-byte grids also report -4, so the sign alone does not identify this
        // layout; the 36-byte header and the lead and trail bytes around each row do.
        EXPECT_EQ(r.h[element_size], -4);
        EXPECT_EQ(r.h[storage_sense], 1);
        EXPECT_EQ(r.h[element_kind], 2);
        EXPECT_EQ(r.h[row_lead_bytes], 4);
        EXPECT_EQ(r.h[row_trail_bytes], 4);
    }
}

TEST(GeosoftHeaderReader, TruncatedAndCorruptFilesGiveNegativeStatuses) {
    testsupport::TempDir dir;
    RawHeader good;
    good.ne = 4;
    good.nv = 3;
    const std::string header = header_bytes(good);
    // Twelve four-byte elements match the 4 x 3 header exactly, so dropping a single byte already
    // makes the data short.
    const std::string data(4 * 12, '\0');
    struct Case {
        const char* what;
        std::string bytes;
        bool record_variant;
        int32_t status;
    };
    // The short cases sit right at the limits: 511 of 512 header bytes, 47 of 48 data bytes. In
    // the case of cut rows the geometry asks for 40 / 10 + 1 = 5 rows while four are written.
    std::vector<Case> cases = {
        {"187 bytes", header.substr(0, 187), false, kShortHeader},
        {"header cut one byte short", header.substr(0, 511), false, kShortHeader},
        {"whole header without data", header, false, kShortData},
        {"one element short", header + data.substr(1), false, kShortData},
        {"record header cut", record_variant(0, 90, 0, 40, 10, 10, -1, 5, 10).substr(0, 30), true, kShortHeader},
        {"record rows cut", record_variant(0, 90, 0, 40, 10, 10, -1, 4, 10), true, kShortData},
        {"record extents reversed", record_variant(90, 0, 0, 40, 10, 10, -1, 5, 10), true, kInvalidHeader},
        {"record spacing 0", record_variant(0, 90, 0, 40, 0, 10, -1, 5, 10), true, kInvalidHeader},
        {"record spacing NaN", record_variant(0, 90, 0, 40, std::nanf(""), 10, -1, 5, 10), true, kInvalidHeader},
        {"record of 1e30 columns", record_variant(0, 1e30f, 0, 40, 1, 10, -1, 5, 10), true, kInvalidHeader},
    };
    // Changes one field of a good header and appends the full data, so the status can come only
    // from that field and not from a short file.
    const auto corrupt = [&](auto change) {
        RawHeader h = good;
        change(h);
        return header_bytes(h) + data;
    };
    cases.push_back({"element size 3", corrupt([](RawHeader& h) { h.es = 3; }), false, kInvalidHeader});
    cases.push_back({"kind 7", corrupt([](RawHeader& h) { h.sf = 7; }), false, kInvalidHeader});
    cases.push_back({"no columns", corrupt([](RawHeader& h) { h.ne = 0; }), false, kInvalidHeader});
    cases.push_back({"negative rows", corrupt([](RawHeader& h) { h.nv = -5; }), false, kInvalidHeader});
    cases.push_back({"spacing -1", corrupt([](RawHeader& h) { h.de = -1; }), false, kInvalidHeader});
    cases.push_back({"column spacing 0", corrupt([](RawHeader& h) { h.de = 0; }), false, kInvalidHeader});
    cases.push_back({"row spacing 0", corrupt([](RawHeader& h) { h.dv = 0; }), false, kInvalidHeader});
    cases.push_back({"multiplier 0", corrupt([](RawHeader& h) { h.zmult = 0; }), false, kInvalidHeader});
    cases.push_back({"origin infinite", corrupt([](RawHeader& h) { h.x0 = INFINITY; }), false, kInvalidHeader});
    // Both counts are positive, so the header passes and the file fails on its size. The data
    // would need about 1.8e19 bytes, beyond a signed 64-bit integer, so a wrapped product could be
    // mistaken for a small size.
    cases.push_back({"2^31 x 2^31 elements",
                     corrupt([](RawHeader& h) { h.ne = h.nv = 2147483647; }), false, kShortData});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.write("bad.grd", c.bytes);
        header_test::PresetRecords r(kFormatGeosoft);
        EXPECT_EQ(read_with_presets(path, r, c.record_variant), c.status);
    }
    header_test::PresetRecords r(kFormatGeosoft);
    // A file that cannot be opened has no status of its own; it reports the same as one too short
    // for its header.
    EXPECT_EQ(read_with_presets(dir.file("missing.grd"), r), kShortHeader);
}

TEST(GeosoftHeaderReader, GrdrdhReadsAWorkingGridAndCompletesTheRecords) {
    testsupport::TempDir dir;
    RawHeader h;
    h.ne = 5;
    h.nv = 4;
    // With this sense rows are the stored lines, so NE and NV stay columns and rows without an
    // exchange.
    h.kx = -2;
    h.x0 = 300000;
    h.y0 = 6000000;
    h.de = 25;
    h.dv = 50;
    h.real_stats(-3, 12, 1, 2);
    const std::string path = write_grid(dir, "w.grd", h, std::string(4 * 20, '\0'));
    GridHeaderRecords records;
    // The view refers to the arrays inside records, so it shows what GRDRDH writes later through
    // the plain pointers.
    const GridHeaders g = records.view();
    // Starts at a value other than 0, so the check for success holds only if GRDRDH really sets
    // the status.
    int32_t status = 1;
    GRDRDH(path.c_str(), static_cast<int32_t>(path.size()), records.iheader, records.rheader, records.cheader, 512,
           &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(g[format_code], 2);
    EXPECT_EQ(g[work_column_count], 5);
    EXPECT_EQ(g[work_row_count], 4);
    // Four steps of 25 from 300000 give 300100, and three steps of 50 from 6000000 give 6000150.
    EXPECT_EQ(g[work_x_max], 300100.0);
    EXPECT_EQ(g[work_y_max], 6000150.0);
    EXPECT_EQ(g[z_min], -3.0);
    EXPECT_EQ(g[display_min], -1e32) << "a dummy of -1e32 replaces nothing";

    // Holds 19 of the 20 elements. GRDRDH must hand on the reader's own status rather than one of
    // its own.
    const std::string cut = dir.write("cut.grd", header_bytes(h) + std::string(4 * 19, '\0'));
    GRDRDH(cut.c_str(), static_cast<int32_t>(cut.size()), records.iheader, records.rheader, records.cheader, 512,
           &status);
    EXPECT_EQ(status, kShortData);
}

} // namespace
