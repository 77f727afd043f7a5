// Fixed-layout binary grid headers: hand-built files of every member laid out
// field by field, read directly and through GRDRDH; GMT native float grids made
// by GMT compared with gmt grdinfo; truncated files and unusable counts with
// their statuses.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "HeaderReaderTesting.h"
#include "numlib/gridfile/FixedLayoutHeaders.h"
#include "numlib/tests/FixedLayoutImages.h"
#include "numlib/gridfile/GRDRDH.h"

namespace {

using namespace gridfile;
using namespace fixed_layout_test;
using header_test::PresetRecords;

// Checks that the fields of fixed-layout grid files end up in the right header records. members()
// ties each hand-built image to its format code and the values it must give, and expect_member
// compares them, once after a direct call to read_fixed_layout_header and once after
// read_grid_header has found the format itself. A direct call works from a format code placed in
// the records beforehand, which is why a Reading is built from one. The remaining tests change a
// count or the length of a good image and check the status, or compare a grid made by gmt with
// what gmt reports about it.
struct Expected {
    // members() fills these fields by position, so moving or inserting one shifts the values after
    // it, often without a compile error because neighbours share a type.
    int32_t header_size, element_size, storage_sense, element_kind;
    int32_t columns, rows;
    double x_min, x_max, y_min, y_max, x_spacing, y_spacing, dummy;
    double z_min, z_max, z_base, z_multiplier;
};

struct Member {
    const char* name;
    const char* file_name;
    int32_t code;
    // A builder and not a finished image, so the bytes are made afresh whenever a test asks for
    // them.
    std::function<FileImage()> build;
    Expected e;
};

// The value -1e30 takes when it is stored as a 4-byte real and widened again. expect_member
// compares the dummy exactly, so a plain -1e30 would not match.
const double kGeosolutionsDummy = -1.0000000150474662e30;

// Extents are those of the nodes. $$BINARY$$ stores cell edges 0 to 100 with spacing 10, so its
// nodes run from 5 to 95. Geosolutions stores an origin and counts: 1000 + 39 * 25 = 1975. Newmont
// stores its northern row at 500, and 21 rows of 10 reach down to 500 - 20 * 10 = 300.
std::vector<Member> members() {
    // $$BINARY$$ and Vulcan images store a z range, which is expected back; the others expect the
    // dummy in z_min and z_max. The Geodass/NST header size follows from the file length: 16026
    // bytes less 4000 values of 4 bytes leaves 26. Encom's dummy is read from a 4-byte field,
    // hence the widened float.
    return {
        {"$$BINARY$$", "grid.bgd", kFormatDollarBinary, dollar_binary,
         {512, -4, -2, kind_real, 10, 5, 5, 95, 5, 45, 10, 10, -99999, -3.5, 42.25, 0, 1}},
        {"Geosolutions", "gs.grd", kFormatGeosolutions, geosolutions,
         {4096, 4, -1, kind_real, 40, 30, 1000, 1975, 2000, 2725, 25, 25, kGeosolutionsDummy, kGeosolutionsDummy,
          kGeosolutionsDummy, 0, 1}},
        {"Encom", "encom.grd", kFormatEncom, encom,
         {240, 4, -2, kind_real, 40, 30, 1000, 1975, 2000, 3450, 25, 50, static_cast<double>(-1e32f),
          static_cast<double>(-1e32f), static_cast<double>(-1e32f), 0, 1}},
        {"Geopak", "geopak.grd", kFormatGeopak, geopak,
         {130, 2, 1, kind_signed, 40, 30, 1000, 1975, 2000, 3450, 25, 50, -32767, -32767, -32767, 100, 10}},
        {"Geodass/NST", "nst.grd", kFormatGeodass, geodass,
         {26, 4, -1, kind_real, 80, 50, 300, 1090, 400, 1380, 10, 20, -1e30, -1e30, -1e30, 0, 1}},
        {"Vulcan", "vulcan.grd", kFormatVulcan, vulcan,
         {592, -8, 1, kind_vulcan_double, 20, 10, 1000, 1475, 2000, 2225, 25, 25, -1e8, 3000, 3700, 0, 1}},
        {"Newmont", "newmont.grd", kFormatNewmont, newmont,
         {485, 4, -1, kind_real, 12, 21, 100, 155, 300, 500, 5, 10, -1e32, -1e32, -1e32, 0, 1}},
    };
}

void expect_member(const GridHeaders& h, const Expected& e) {
    EXPECT_EQ(h[header_size], e.header_size);
    EXPECT_EQ(h[element_size], e.element_size);
    EXPECT_EQ(h[storage_sense], e.storage_sense);
    EXPECT_EQ(h[element_kind], e.element_kind);
    EXPECT_EQ(h[column_count], e.columns);
    EXPECT_EQ(h[row_count], e.rows);
    // Extents and spacings may differ by a few units in the last place, since some are worked out
    // from an origin, a spacing and a count.
    EXPECT_DOUBLE_EQ(h[x_min], e.x_min);
    EXPECT_DOUBLE_EQ(h[x_max], e.x_max);
    EXPECT_DOUBLE_EQ(h[y_min], e.y_min);
    EXPECT_DOUBLE_EQ(h[y_max], e.y_max);
    EXPECT_DOUBLE_EQ(h[x_spacing], e.x_spacing);
    EXPECT_DOUBLE_EQ(h[y_spacing], e.y_spacing);
    // Exact from here on: a dummy that is off in its last digit would no longer equal the cells
    // that carry it.
    EXPECT_EQ(h[dummy_value], e.dummy);
    EXPECT_EQ(h[z_min], e.z_min);
    EXPECT_EQ(h[z_max], e.z_max);
    EXPECT_EQ(h[z_base], e.z_base);
    EXPECT_EQ(h[z_multiplier], e.z_multiplier);
}

// The records and status of one direct call. The reader gets no other hint of the format than the
// code set here, since it does not detect the format itself.
struct Reading {
    explicit Reading(int32_t code) : records(code) {}
    PresetRecords records;
    int32_t status = 0;
};

TEST(FixedLayoutHeaders, EveryMemberReadsItsFields) {
    testsupport::TempDir dir;
    for (const Member& m : members()) {
        SCOPED_TRACE(m.name);
        const std::string path = dir.write(m.file_name, m.build().bytes());
        Reading r(m.code);
        r.status = read_fixed_layout_header(header_test::binary_source_for(path), r.records.h);
        // A failed read ends the test, as records it did not fill are not worth comparing; the
        // trace above names the member.
        ASSERT_EQ(r.status, 0);
        expect_member(r.records.h, m.e);
    }
}

TEST(FixedLayoutHeaders, DollarBinaryKeepsRotationAndDummyAsSummary) {
    testsupport::TempDir dir;
    const std::string path = dir.write("grid.bgd", dollar_binary().bytes());
    Reading r(kFormatDollarBinary);
    ASSERT_EQ(read_fixed_layout_header(header_test::binary_source_for(path), r.records.h), 0);
    // The image stores 30 at byte 216 and the dummy -99999 at byte 232. Mean and standard
    // deviation are expected to hold that dummy.
    EXPECT_EQ(r.records.h[rotation], 30.0);
    EXPECT_EQ(r.records.h[z_mean], -99999.0);
    EXPECT_EQ(r.records.h[z_std_dev], -99999.0);
}

TEST(FixedLayoutHeaders, EveryMemberReadsThroughGrdrdh) {
    testsupport::TempDir dir;
    for (const Member& m : members()) {
        SCOPED_TRACE(m.name);
        const std::string path = dir.write(m.file_name, m.build().bytes());
        // No format code is given here, so read_grid_header has to find it from the name or the
        // contents before the layout can be read.
        GridHeaderRecords records;
        const GridHeaders h = records.view();
        ASSERT_EQ(read_grid_header(path, h), 0);
        EXPECT_EQ(h[format_code], m.code);
        expect_member(h, m.e);
        // The direct tests do not look at the work records; after the full call these have to
        // agree with the header just read.
        EXPECT_EQ(h[work_column_count], m.e.columns);
        EXPECT_DOUBLE_EQ(h[work_y_max], m.e.y_max);
    }
}

TEST(FixedLayoutHeaders, TruncatedFilesAndBadCounts) {
    constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        int32_t code;
        // Built from a good image with one thing changed, or both counts together, so that a
        // status can be traced to that change.
        FileImage image;
        int32_t status;
    };
    // Lengths lie just under a limit where that matters: $$BINARY$$ needs 512 + 4 * 50 = 712
    // bytes, and 711 is refused. Two counts of 2000000000 ask for 1.6e19 bytes, more than a signed
    // 64-bit integer holds, and must still come out as short data. Geodass/NST at 16000 bytes has
    // room for its 4000 values but none for a header. A real count of 0.5 is below one, and 3e9
    // does not fit 32 bits.
    const std::vector<Case> cases = {
        {"$$BINARY$$ shorter than its header", kFormatDollarBinary, dollar_binary().resize(511),
         kFixedLayoutShortHeader},
        {"$$BINARY$$ without rows", kFormatDollarBinary, dollar_binary().i32(112, 0), kFixedLayoutBadCount},
        {"$$BINARY$$ with negative columns", kFormatDollarBinary, dollar_binary().i32(116, -10),
         kFixedLayoutBadCount},
        {"$$BINARY$$ values cut short", kFormatDollarBinary, dollar_binary().resize(711), kFixedLayoutShortData},
        {"$$BINARY$$ of one row and one column", kFormatDollarBinary, dollar_binary().i32(112, 1).i32(116, 1), 0},
        {"$$BINARY$$ counts beyond the file", kFormatDollarBinary,
         dollar_binary().i32(112, 2000000000).i32(116, 2000000000), kFixedLayoutShortData},
        {"Geosolutions shorter than its header", kFormatGeosolutions, geosolutions().resize(4000),
         kFixedLayoutShortHeader},
        {"Geosolutions count not a number", kFormatGeosolutions, geosolutions().f32(4, kNan), kFixedLayoutBadCount},
        {"Geosolutions count below one", kFormatGeosolutions, geosolutions().f32(8, 0.5f), kFixedLayoutBadCount},
        {"Geosolutions count beyond 32 bits", kFormatGeosolutions, geosolutions().f32(8, 3e9f),
         kFixedLayoutBadCount},
        {"Geosolutions values cut short", kFormatGeosolutions, geosolutions().resize(4096 + 4799),
         kFixedLayoutShortData},
        {"Encom shorter than its header", kFormatEncom, encom().resize(200), kFixedLayoutShortHeader},
        {"Encom infinite rows", kFormatEncom, encom().f32(188, std::numeric_limits<float>::infinity()),
         kFixedLayoutBadCount},
        {"Encom values cut short", kFormatEncom, encom().resize(240 + 100), kFixedLayoutShortData},
        {"Geopak shorter than its header", kFormatGeopak, geopak().resize(129), kFixedLayoutShortHeader},
        {"Geopak negative rows", kFormatGeopak, geopak().f32(2, -30), kFixedLayoutBadCount},
        {"Geopak values cut short", kFormatGeopak, geopak().resize(130 + 2399), kFixedLayoutShortData},
        {"Geodass/NST shorter than its fields", kFormatGeodass, geodass().resize(24), kFixedLayoutShortHeader},
        {"Geodass/NST zero columns", kFormatGeodass, geodass().i16(15, 0), kFixedLayoutBadCount},
        {"Geodass/NST values leave no header", kFormatGeodass, geodass().resize(16000), kFixedLayoutShortData},
        {"Geodass/NST values beyond the file", kFormatGeodass, geodass().i16(13, 30000).i16(15, 30000),
         kFixedLayoutShortData},
        {"Vulcan shorter than its header", kFormatVulcan, vulcan().resize(591), kFixedLayoutShortHeader},
        {"Vulcan zero columns", kFormatVulcan, vulcan().f64(0, 0.0), kFixedLayoutBadCount},
        {"Vulcan rows not a number", kFormatVulcan, vulcan().f64(8, std::nan("")), kFixedLayoutBadCount},
        {"Vulcan values cut short", kFormatVulcan, vulcan().resize(592 + 1599), kFixedLayoutShortData},
        {"Newmont shorter than its header", kFormatNewmont, newmont().resize(484), kFixedLayoutShortHeader},
        {"Newmont negative columns", kFormatNewmont, newmont().i16(15, -12), kFixedLayoutBadCount},
        {"Newmont of one column", kFormatNewmont, newmont().i16(15, 1), 0},
        {"Newmont values cut short", kFormatNewmont, newmont().resize(485 + 1007), kFixedLayoutShortData},
        {"not a fixed-layout format", kFormatSurfer6, geosolutions(), kFixedLayoutBadCount},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One name serves for each format, because the code in the Reading and not the extension
        // selects the layout.
        const std::string path = dir.write("broken.grd", c.image.bytes());
        Reading r(c.code);
        r.status = read_fixed_layout_header(header_test::binary_source_for(path), r.records.h);
        EXPECT_EQ(r.status, c.status);
    }
}

// GMT native float grids: the detection takes the counts and extent; the reader
// sets the layout and checks the file holds the values.
TEST(FixedLayoutHeaders, GmtNativeGridMatchesGrdinfo) {
    // A machine without gmt fails this test instead of skipping it, so the program has to be
    // installed wherever the suite runs.
    if (!header_test::have_program("gmt")) FAIL() << "GMT not installed";
    testsupport::TempDir dir;
    const std::string nc = dir.file("g.nc");
    const std::string grid = dir.file("native.grd");
    // Nodes from 1000 to 1475 and from 2000 to 2225 by 25 make 20 columns and 10 rows, each value
    // being X + Y. The command runs inside the temporary folder, so files gmt leaves in its
    // current folder stay there.
    ASSERT_TRUE(header_test::make_fixture("cd '" + dir.path().string() + "' && gmt grdmath -R1000/1475/2000/2225 -I25 X Y ADD = '" + nc + "'"));
    ASSERT_TRUE(header_test::make_fixture("cd '" + dir.path().string() + "' && gmt grdconvert '" + nc + "' '" + grid + "=bf'"));
    // gmt needs the =bf suffix to know the native float format, whereas read_grid_header below
    // gets the bare path and has to recognise it.
    const auto g = header_test::gmt_grid(grid + "=bf");
    ASSERT_TRUE(g.has_value());

    GridHeaderRecords records;
    const GridHeaders h = records.view();
    ASSERT_EQ(read_grid_header(grid, h), 0);
    EXPECT_EQ(h[format_code], kFormatGmt);
    header_test::expect_grid_matches(h, *g);
    EXPECT_EQ(h[header_size], 892);
    EXPECT_EQ(h[element_size], 4);
    EXPECT_EQ(h[storage_sense], -2);
    EXPECT_EQ(h[element_kind], kind_real);
    EXPECT_EQ(h[dummy_value], -1e32);

    // Read directly with the records the detection fills, then cut short.
    const std::string bytes = testsupport::TempDir::read(grid);
    // The whole file, the file without its last byte, and 891 bytes, one less than the header.
    for (const auto& [length, status] : {std::pair<size_t, int32_t>{bytes.size(), 0},
                                         {bytes.size() - 1, kFixedLayoutShortData},
                                         {891, kFixedLayoutShortHeader}}) {
        SCOPED_TRACE(length);
        const std::string path = dir.write("cut.grd", bytes.substr(0, length));
        Reading r(kFormatGmt);
        // A direct call skips the detection, so the counts are set by hand. The size check depends
        // on them: 892 + 20 * 10 * 4 = 1692 bytes.
        r.records.h[column_count] = g->columns;
        r.records.h[row_count] = g->rows;
        EXPECT_EQ(read_fixed_layout_header(header_test::binary_source_for(path), r.records.h), status);
    }
}

} // namespace
