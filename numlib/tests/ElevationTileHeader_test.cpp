// Elevation tile header reader: SRTM height files named by their corner,
// DTED cells with degree-minute-second origins, Geodysy tiles; tiles written by
// GDAL's SRTMHGT and DTED drivers (and hand-built DTED cells) compared with
// gdalinfo; broken names and headers with their statuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "HeaderReaderTesting.h"
#include "numlib/gridfile/ElevationTileHeader.h"
#include "numlib/gridfile/GRDRDH.h"

namespace {

using namespace gridfile;
using header_test::PresetRecords;

// Two bytes a height: 2,884,802 bytes for 1201 x 1201 nodes and 25,934,402 for 3601 x 3601. The LL
// keeps the products in 64 bits.
constexpr int64_t kSrtm3Bytes = 2LL * 1201 * 1201;
constexpr int64_t kSrtm1Bytes = 2LL * 3601 * 3601;
// The three records dted_cell() writes before the heights: 80 + 648 + 2700 bytes.
constexpr int32_t kDtedHeaderBytes = 3428;

// A file of `size` bytes (sparse: only the size matters to these readers).
std::string sized_file(const std::string& path, int64_t size) {
    // Some test names carry folders of their own, such as release.v1.2/S01W180.hgt, which must
    // exist before the file can be created.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    { std::ofstream create(path, std::ios::binary); }
    // resize_file needs an existing file, hence the stream above, whose braces close it before the
    // size is changed. The added bytes read as zeros.
    std::filesystem::resize_file(path, static_cast<uintmax_t>(size));
    return path;
}

// The records are preset from the format code; the prepare functions then add what a particular
// kind of tile needs before the reader is called.
struct Reading {
    explicit Reading(int32_t code) : records(code) {}
    PresetRecords records;
    int32_t status = 0;
};

// The records as the format detection leaves them for each kind of tile.
void prepare_hgt(Reading&) {}
// Each DTED record has 8 bytes before its heights and 4 after, the same 12 that dted_cell() adds
// to 2 * points.
void prepare_dted(Reading& r) {
    r.records.h[header_size] = kDtedHeaderBytes;
    r.records.h[row_lead_bytes] = 8;
    r.records.h[row_trail_bytes] = 4;
}
// The sizes are set here because the reader is called directly, without format detection. element
// is -2 or -4, the byte count of a height with a minus sign.
void prepare_geodysy(Reading& r, int32_t element) {
    r.records.h[element_size] = element;
    r.records.h[element_kind] = kind_signed;
    r.records.h[column_count] = 2500;
    r.records.h[row_count] = 2500;
}

TEST(ElevationTileHeader, SrtmNamesGiveCorners) {
    // Letters may be in either case and text may follow the corner, as in _v2. Folders must be
    // passed over, with backslashes too and with dots in their names. South and west give negative
    // corners: s12w077 is x -77, y -12.
    const struct {
        const char* name;
        int32_t code;
        int64_t size;
        double x, y;
    } cases[] = {
        {"N45E006.hgt", kFormatSrtm3, kSrtm3Bytes, 6, 45},
        {"s12w077.hgt", kFormatSrtm1, kSrtm1Bytes, -77, -12},
        {"N45E006_v2.hgt", kFormatSrtm3, kSrtm3Bytes, 6, 45},
        {"C:\\data\\tiles\\N45E006.hgt", kFormatSrtm3, kSrtm3Bytes, 6, 45},
        {"release.v1.2/S01W180.hgt", kFormatSrtm3, kSrtm3Bytes, -180, -1},
        {"n45e006.hgt", kFormatSrtm3, kSrtm3Bytes, 6, 45},
    };
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = sized_file(dir.file(c.name), c.size);
        Reading r(c.code);
        prepare_hgt(r);
        r.status = read_elevation_tile_header(header_test::binary_source_for(path), r.records.h);
        ASSERT_EQ(r.status, 0);
        const GridHeaders& h = r.records.h;
        // The node count follows from the format code, since an SRTM file is bare heights without
        // a header to state it.
        const int32_t nodes = c.code == kFormatSrtm1 ? 3601 : 1201;
        EXPECT_EQ(h[column_count], nodes);
        EXPECT_EQ(h[row_count], nodes);
        EXPECT_EQ(h[x_min], c.x);
        EXPECT_EQ(h[y_min], c.y);
        // The outer nodes lie on the edges of the one-degree tile, so 1201 nodes make 1200 steps
        // and the spacing is 1/1200, not 1/1201.
        EXPECT_EQ(h[x_max], c.x + 1);
        EXPECT_EQ(h[y_max], c.y + 1);
        EXPECT_DOUBLE_EQ(h[x_spacing], 1.0 / (nodes - 1));
        EXPECT_DOUBLE_EQ(h[y_spacing], 1.0 / (nodes - 1));
        EXPECT_EQ(h[element_size], -2);
        EXPECT_EQ(h[storage_sense], -2);
        EXPECT_EQ(h[element_kind], kind_signed);
        EXPECT_EQ(h[header_size], 0);
        EXPECT_EQ(h[dummy_value], -32768.0);
        EXPECT_EQ(h[z_multiplier], 1.0);
    }
}

TEST(ElevationTileHeader, BadSrtmNamesAndSizes) {
    // The corner must come from the file name alone: in N/E006.hgt and e.w/N45.hgt the missing
    // letter stands in the folder and must not be borrowed. Kilobytes don't matter, one height
    // does: kSrtm3Bytes - 2 is already short. A format code that isn't a tile gives kTileBadHeader
    // even though name and size would suit.
    const struct {
        const char* name;
        int32_t code;
        int64_t size;
        int32_t status;
    } cases[] = {
        {"abc.hgt", kFormatSrtm3, kSrtm3Bytes, kTileNoCorner},
        {"N45.hgt", kFormatSrtm3, kSrtm3Bytes, kTileNoCorner},
        {"NxxE006.hgt", kFormatSrtm3, kSrtm3Bytes, kTileNoCorner},
        {"N45E.hgt", kFormatSrtm3, kSrtm3Bytes, kTileNoCorner},
        {"N/E006.hgt", kFormatSrtm3, kSrtm3Bytes, kTileNoCorner},
        {"e.w/N45.hgt", kFormatSrtm3, kSrtm3Bytes, kTileNoCorner},
        {"N45E006.hgt", kFormatSrtm3, kSrtm3Bytes - 2, kTileShortData},
        {"N45E007.hgt", kFormatSrtm1, kSrtm3Bytes, kTileShortData},
        {"N45E008.hgt", kFormatFlt, kSrtm3Bytes, kTileBadHeader},
    };
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = sized_file(dir.file(c.name), c.size);
        Reading r(c.code);
        r.status = read_elevation_tile_header(header_test::binary_source_for(path), r.records.h);
        EXPECT_EQ(r.status, c.status);
    }
}

// A DTED cell: User Header Label, blank data set and accuracy records, then one
// record per longitude line (sentinel, counts, heights from the south, checksum).
std::string dted_cell(const std::string& longitude, const std::string& latitude, int lines, int points,
                      int interval_tenths) {
    // The fields add up to 80 characters, with one more for the terminator. Longitude starts at 4,
    // latitude at 12, the line count at 47 and the point count at 51; BrokenDtedCells overwrites
    // the label at these offsets, so a changed width here breaks it.
    char uhl[81];
    std::snprintf(uhl, sizeof uhl, "UHL1%-8s%-8s%04d%04d%-4s%-3s%-12s%04d%04d0%-24s", longitude.c_str(),
                  latitude.c_str(), interval_tenths, interval_tenths, "NA", "U", "", lines, points, "");
    // Copies exactly 80 bytes, leaving out the terminator, which would shift everything after the
    // label by one.
    std::string cell(uhl, 80);
    std::string dsi(648, ' ');
    dsi.replace(0, 3, "DSI");
    std::string acc(2700, ' ');
    acc.replace(0, 3, "ACC");
    cell += dsi + acc;
    for (int k = 0; k < lines; ++k) {
        // With 121 points a record is 12 + 242 = 254 bytes, so a cell of 121 lines is 3428 + 121 *
        // 254 = 34162 bytes. Counts, heights and checksum stay zero.
        std::string record(12 + 2 * points, '\0');
        record[0] = static_cast<char>(0xAA);
        cell += record;
    }
    return cell;
}

TEST(ElevationTileHeader, DtedOriginsAreDegreesMinutesSeconds) {
    // The hemisphere letter applies to the whole angle, not just the degrees: 0121500S is -(12 +
    // 15/60) = -12.25, not -11.75.
    const struct {
        const char* longitude;
        const char* latitude;
        double x, y;
    } cases[] = {
        {"0060000E", "0450000N", 6.0, 45.0},
        {"0063000E", "0453000N", 6.5, 45.5},
        {"0771530W", "0121500S", -(77 + 15 / 60.0 + 30 / 3600.0), -12.25},
        {"1795959E", "0895959N", 179 + 59 / 60.0 + 59 / 3600.0, 89 + 59 / 60.0 + 59 / 3600.0},
    };
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.longitude);
        // An interval of 300 tenths is 30 seconds, and 120 steps of 30 seconds make one degree,
        // which is why 121 lines and points span the cell.
        const std::string path = dir.write("cell.dt1", dted_cell(c.longitude, c.latitude, 121, 121, 300));
        // This code goes with 1201 nodes in an SRTM file, but the counts expected below are the
        // 121 of the label.
        Reading r(kFormatSrtm3);
        prepare_dted(r);
        r.status = read_elevation_tile_header(header_test::binary_source_for(path), r.records.h);
        ASSERT_EQ(r.status, 0);
        const GridHeaders& h = r.records.h;
        EXPECT_DOUBLE_EQ(h[x_min], c.x);
        EXPECT_DOUBLE_EQ(h[y_min], c.y);
        EXPECT_DOUBLE_EQ(h[x_max], c.x + 1);
        EXPECT_DOUBLE_EQ(h[y_max], c.y + 1);
        EXPECT_EQ(h[column_count], 121);
        EXPECT_EQ(h[row_count], 121);
        EXPECT_DOUBLE_EQ(h[x_spacing], 1.0 / 120);
        EXPECT_EQ(h[header_size], kDtedHeaderBytes);
        // dted_cell() writes one record per longitude line, a layout reported as storage sense -1
        // where the SRTM files give -2.
        EXPECT_EQ(h[storage_sense], -1);
        EXPECT_EQ(h[element_size], -2);
        EXPECT_EQ(h[dummy_value], -32767.0);
        // GDAL reads the same origin.
        if (header_test::have_program("gdalinfo")) {
            // GDAL is only a second opinion here, as the cells are built by hand; without it the
            // checks above still run.
            const auto g = header_test::gdal_grid(dir, path);
            ASSERT_TRUE(g.has_value());
            header_test::expect_grid_matches(h, *g);
        }
    }
}

TEST(ElevationTileHeader, BrokenDtedCells) {
    const std::string good = dted_cell("0060000E", "0450000N", 121, 121, 300);
    // Overwrites as many bytes as the text has, so the cell keeps its length and every other field
    // its offset. Each case therefore differs from the good cell in one field.
    auto with = [&](size_t at, const std::string& text) {
        std::string cell = good;
        cell.replace(at, text.size(), text);
        return cell;
    };
    // 0067500E is 6 degrees 75 minutes. A single longitude line leaves no interval to take a
    // spacing from. 9999 lines would need 9999 * 254 bytes of records where the file has 121 *
    // 254, and losing only the last byte is enough for kTileShortData.
    const struct {
        const char* name;
        std::string bytes;
        int32_t status;
    } cases[] = {
        {"shorter than the label", good.substr(0, 55), kTileBadHeader},
        {"no UHL sentinel", with(0, "VOL"), kTileBadHeader},
        {"minutes beyond 59", with(4, "0067500E"), kTileNoCorner},
        {"longitude beyond 180", with(4, "1810000E"), kTileNoCorner},
        {"latitude beyond 90", with(12, "0910000N"), kTileNoCorner},
        {"letters in the origin", with(4, "00A0000E"), kTileNoCorner},
        {"one longitude line", with(47, "0001"), kTileBadHeader},
        {"count not a number", with(51, "abcd"), kTileBadHeader},
        {"data cut short", good.substr(0, good.size() - 1), kTileShortData},
        {"more lines than the file holds", with(47, "9999"), kTileShortData},
    };
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write("broken.dt1", c.bytes);
        Reading r(kFormatSrtm3);
        prepare_dted(r);
        r.status = read_elevation_tile_header(header_test::binary_source_for(path), r.records.h);
        EXPECT_EQ(r.status, c.status);
    }
}

TEST(ElevationTileHeader, GeodysyTiles) {
    // Unlike the SRTM names, a lower-case corner is refused here. The .ha case has 4-byte elements
    // in a file sized for 2-byte ones, half of what is needed. The dummy is the lowest value of
    // the element's signed type.
    const struct {
        const char* name;
        int32_t element;
        int64_t size;
        int32_t status;
        double dummy;
    } cases[] = {
        {"N40E010.xi", -2, 2LL * 2500 * 2500, 0, -32768.0},
        {"N40E010.ga", -4, 4LL * 2500 * 2500, 0, -2147483648.0},
        {"n40e010.xi", -2, 2LL * 2500 * 2500, kTileNoCorner, 0},
        {"N40E010.ha", -4, 2LL * 2500 * 2500, kTileShortData, 0},
    };
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = sized_file(dir.file(c.name), c.size);
        Reading r(kFormatGeodysy);
        prepare_geodysy(r, c.element);
        r.status = read_elevation_tile_header(header_test::binary_source_for(path), r.records.h);
        ASSERT_EQ(r.status, c.status);
        // A refused tile is checked for its status only; nothing is expected of its headers.
        if (c.status != 0) continue;
        const GridHeaders& h = r.records.h;
        EXPECT_EQ(h[x_min], 10.0);
        EXPECT_EQ(h[y_min], 40.0);
        // The extent is the full five degrees, 2500 * 0.002, counting one step per node. This
        // differs from the SRTM and DTED tiles, where the extent is one step fewer than the nodes.
        EXPECT_EQ(h[x_max], 15.0);
        EXPECT_EQ(h[y_max], 45.0);
        EXPECT_EQ(h[x_spacing], 0.002);
        EXPECT_EQ(h[y_spacing], 0.002);
        EXPECT_EQ(h[storage_sense], -1);
        EXPECT_EQ(h[element_size], c.element);
        EXPECT_EQ(h[dummy_value], c.dummy);
    }
}

TEST(ElevationTileHeader, TilesReadThroughGrdrdh) {
    testsupport::TempDir dir;
    // Nothing is preset here: read_grid_header() has to find the format itself. The .dt2 cell
    // comes back as kFormatSrtm1 although it has only 121 lines, so the code doesn't tell the node
    // count of a DTED cell.
    const struct {
        std::string path;
        int32_t code;
        double x;
    } cases[] = {
        {sized_file(dir.file("N45E006.hgt"), kSrtm3Bytes), kFormatSrtm3, 6.0},
        {dir.write("cell.dt2", dted_cell("0063000E", "0450000N", 121, 121, 300)), kFormatSrtm1, 6.5},
        {sized_file(dir.file("S10W020.eta"), 2LL * 2500 * 2500), kFormatGeodysy, -20.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        GridHeaderRecords records;
        const GridHeaders h = records.view();
        ASSERT_EQ(read_grid_header(c.path, h), 0);
        EXPECT_EQ(h[format_code], c.code);
        EXPECT_DOUBLE_EQ(h[work_x_min], c.x);
        // The heights in these files are all zero, so a z_min equal to the dummy can't be a
        // minimum taken from the data.
        EXPECT_EQ(h[z_min], h[dummy_value]);
    }
}

TEST(ElevationTileHeader, GdalTilesMatchGdalinfo) {
    // Both programs are required, and a machine without them fails the test instead of passing
    // over it.
    if (!header_test::have_program("gdal_translate") || !header_test::have_program("gdalinfo"))
        FAIL() << "GDAL not installed";
    testsupport::TempDir dir;
    // A one-degree 1201 x 1201 source with node positions from 6 E, 45 N.
    dir.write("src.bil", std::string(static_cast<size_t>(kSrtm3Bytes), '\0'));
    // ULXMAP and ULYMAP place the centre of the north-western node, so the rows run down from 46
    // N: 1200 steps of 1/1200 degree end at 45 N, the corner in the file names below.
    dir.write("src.hdr",
              "BYTEORDER I\nLAYOUT BIL\nNROWS 1201\nNCOLS 1201\nNBANDS 1\nNBITS 16\nPIXELTYPE SIGNEDINT\n"
              "ULXMAP 6\nULYMAP 46\nXDIM 0.000833333333333333333\nYDIM 0.000833333333333333333\n");
    const std::string source = dir.file("src.bil");
    const struct {
        const char* driver;
        const char* name;
    } cases[] = {{"SRTMHGT", "N45E006.hgt"}, {"DTED", "n45e006.dt1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        // The two drivers convert one source, so the SRTM and DTED files describe the same tile
        // and differ only in how they store it.
        ASSERT_TRUE(header_test::make_fixture("gdal_translate -q -of " + std::string(c.driver) +
                                              " -a_srs EPSG:4326 '" + source + "' '" + path + "'"));
        const auto g = header_test::gdal_grid(dir, path);
        ASSERT_TRUE(g.has_value());
        GridHeaderRecords records;
        const GridHeaders h = records.view();
        ASSERT_EQ(read_grid_header(path, h), 0);
        // The .dt1 cell shares its format code with the three-second SRTM tile.
        EXPECT_EQ(h[format_code], kFormatSrtm3);
        header_test::expect_grid_matches(h, *g);
        // DTED voids are FFFF, -32767 as the signed magnitudes DTED posts are.
        ASSERT_TRUE(g->nodata.has_value());
        // The dummy differs between the two drivers' files, so it is compared with the value GDAL
        // reports for each, not with a constant.
        EXPECT_EQ(h[dummy_value], *g->nodata);
    }
}

} // namespace
