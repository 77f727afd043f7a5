// ArcInfo ASCII grid and float grid header reader: keyword lines, corner and
// centre registration, broken headers, and grids written by GDAL compared
// with gdalinfo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "HeaderReaderTesting.h"
#include "numlib/gridfile/GRDRDH.h"

namespace {

using namespace gridfile;
using header_test::PresetRecords;
using header_test::Read;

constexpr int32_t kArcInfoBadSize = -2028;
constexpr int32_t kArcInfoBadValue = -2029;
constexpr int32_t kArcInfoEndOfFile = -2030;

const std::string kCornerHeader = "ncols 4\nnrows 3\nxllcorner 100\nyllcorner 200\ncellsize 10\n";
const std::string kData = "1 2 3 4\n5 6 7 8\n9 10 11 12\n";

Read read_ascii(const testsupport::TempDir& dir, const std::string& text) {
    const std::string path = dir.write("grid.asc", text);
    return header_test::run_reader(read_arcinfo_header, kFormatArcInfo, header_test::source_for(path));
}

// A float grid: `hdr` beside a ".flt" of `bytes` bytes.
Read read_float(const testsupport::TempDir& dir, const std::string& hdr, std::size_t bytes) {
    const std::string flt = dir.write("grid.flt", std::string(bytes, '\0'));
    const std::string header = dir.write("grid.hdr", hdr);
    Read r{0, PresetRecords(kFormatFlt)};
    r.records.h[header_size] = 0;
    r.records.h[element_size] = 4;
    r.records.h[element_kind] = kind_real;
    r.status = read_arcinfo_header(header_test::source_for(flt, header), r.records.h);
    return r;
}

TEST(ArcInfoHeader, CornerAndCentreRegistration) {
    struct Case {
        const char* what;
        std::string header;
        double x_min, y_min;
        int32_t lines;
    };
    const std::vector<Case> cases = {
        {"corner", kCornerHeader, 105.0, 205.0, 5},
        {"cell size first", "cellsize 10\nncols 4\nnrows 3\nxllcorner 100\nyllcorner 200\n", 105.0, 205.0, 5},
        {"centre", "ncols 4\nnrows 3\nxllcenter 100\nyllcenter 200\ncellsize 10\n", 100.0, 200.0, 5},
        {"British centre, mixed case, tabs", "NCols\t4\nNRows\t3\nXLLCentre\t100\nYLLCentre\t200\nCellSize\t10\n",
         100.0, 200.0, 5},
        {"blank line counted", "ncols 4\nnrows 3\n\nxllcorner 100\nyllcorner 200\ncellsize 10\n", 105.0, 205.0, 6},
        {"leading blanks and CR LF", "  ncols 4\r\n  nrows 3\r\n  xllcorner 100\r\n  yllcorner 200\r\n cellsize 10\r\n",
         105.0, 205.0, 5},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Read r = read_ascii(dir, c.header + kData);
        ASSERT_EQ(r.status, 0);
        const GridHeaders& h = r.records.h;
        EXPECT_EQ(h[x_min], c.x_min);
        EXPECT_EQ(h[y_min], c.y_min);
        EXPECT_EQ(h[x_max], c.x_min + 30.0);
        EXPECT_EQ(h[y_max], c.y_min + 20.0);
        EXPECT_EQ(h[x_spacing], 10.0);
        EXPECT_EQ(h[y_spacing], 10.0);
        EXPECT_EQ(h[header_size], c.lines);
        EXPECT_EQ(h[column_count], 4);
        EXPECT_EQ(h[row_count], 3);
        EXPECT_EQ(h[element_size], 4);
        EXPECT_EQ(h[element_kind], kind_signed);
        EXPECT_EQ(h[storage_sense], -2);
    }
}

// A single column or a single row is still a grid: its extent collapses to one node.
TEST(ArcInfoHeader, OneColumnOrOneRowIsAGrid) {
    testsupport::TempDir dir;
    const Read column = read_ascii(dir, "ncols 1\nnrows 3\nxllcorner 100\nyllcorner 200\ncellsize 10\n1\n2\n3\n");
    ASSERT_EQ(column.status, 0);
    EXPECT_EQ(column.records.h[column_count], 1);
    EXPECT_EQ(column.records.h[x_max], column.records.h[x_min]);
    EXPECT_EQ(column.records.h[y_max], 225.0);
    const Read row = read_ascii(dir, "ncols 4\nnrows 1\nxllcorner 100\nyllcorner 200\ncellsize 10\n1 2 3 4\n");
    ASSERT_EQ(row.status, 0);
    EXPECT_EQ(row.records.h[row_count], 1);
    EXPECT_EQ(row.records.h[y_max], row.records.h[y_min]);
    EXPECT_EQ(row.records.h[x_max], 135.0);
}

TEST(ArcInfoHeader, NoDataValue) {
    testsupport::TempDir dir;
    const Read given = read_ascii(dir, kCornerHeader + "NODATA_value -9999\n" + kData);
    ASSERT_EQ(given.status, 0);
    EXPECT_EQ(given.records.h[dummy_value], -9999.0);
    EXPECT_EQ(given.records.h[header_size], 6);

    const Read absent = read_ascii(dir, kCornerHeader + kData);
    ASSERT_EQ(absent.status, 0);
    EXPECT_EQ(absent.records.h[dummy_value], 0.0);

    // Through GRDRDH the unset statistics then take that 0.
    GridHeaderRecords records;
    ASSERT_EQ(read_grid_header(dir.write("zero.asc", kCornerHeader + kData), records.view()), 0);
    EXPECT_EQ(records.view()[z_min], 0.0);
    EXPECT_EQ(records.view()[display_max], 0.0);
    EXPECT_EQ(records.view()[format_code], kFormatArcInfo);
    EXPECT_EQ(records.view()[work_x_max], 135.0);
}

TEST(ArcInfoHeader, FloatGridHeader) {
    testsupport::TempDir dir;
    const Read lsb = read_float(dir, kCornerHeader + "NODATA_value -9999\nbyteorder LSBFIRST\n", 48);
    ASSERT_EQ(lsb.status, 0);
    EXPECT_EQ(lsb.records.h[header_size], 0);
    EXPECT_EQ(lsb.records.h[element_size], 4);
    EXPECT_EQ(lsb.records.h[element_kind], kind_real);
    EXPECT_EQ(lsb.records.h[x_min], 105.0);
    EXPECT_EQ(lsb.records.h[dummy_value], -9999.0);

    // Big-endian values are marked as such instead of being read as stored.
    const Read msb = read_float(dir, kCornerHeader + "BYTEORDER MSBFIRST\n", 48);
    ASSERT_EQ(msb.status, 0);
    EXPECT_EQ(msb.records.h[element_size], -4);

    // A header of keyword lines only never reaches its end line.
    EXPECT_EQ(read_float(dir, kCornerHeader, 48).status, kArcInfoEndOfFile);
    // The values must all be in the ".flt".
    EXPECT_EQ(read_float(dir, kCornerHeader + "byteorder LSBFIRST\n", 47).status, kArcInfoBadSize);
    // GDAL's own ".hdr" layout (BIL keywords) is not a float grid header.
    EXPECT_EQ(read_float(dir, "BYTEORDER      I\nLAYOUT         BIL\nNROWS          3\nNCOLS          4\n", 48).status,
              kArcInfoBadSize);
}

TEST(ArcInfoHeader, BrokenHeadersAreRefused) {
    struct Case {
        const char* what;
        std::string text;
        int32_t status;
    };
    const std::vector<Case> cases = {
        {"empty file", "", kArcInfoEndOfFile},
        {"header only", kCornerHeader, kArcInfoEndOfFile},
        {"blank lines only", "\n\n  \n", kArcInfoEndOfFile},
        {"no ncols", "nrows 3\nxllcorner 100\nyllcorner 200\ncellsize 10\n" + kData, kArcInfoBadSize},
        {"zero nrows", "ncols 4\nnrows 0\nxllcorner 100\nyllcorner 200\ncellsize 10\n" + kData, kArcInfoBadSize},
        {"negative ncols", "ncols -4\nnrows 3\nxllcorner 100\nyllcorner 200\ncellsize 10\n" + kData, kArcInfoBadSize},
        {"no cellsize", "ncols 4\nnrows 3\nxllcorner 100\nyllcorner 200\n" + kData, kArcInfoBadSize},
        {"dx and dy instead of cellsize", "ncols 4\nnrows 3\nxllcorner 100\nyllcorner 200\ndx 10\ndy 5\n" + kData,
         kArcInfoBadSize},
        {"negative cellsize", "ncols 4\nnrows 3\nxllcorner 100\nyllcorner 200\ncellsize -10\n" + kData,
         kArcInfoBadSize},
        {"ncols a real", "ncols 4.5\nnrows 3\nxllcorner 100\nyllcorner 200\ncellsize 10\n" + kData, kArcInfoBadValue},
        {"ncols without value", "ncols\nnrows 3\nxllcorner 100\nyllcorner 200\ncellsize 10\n" + kData,
         kArcInfoBadValue},
        {"corner not a number", "ncols 4\nnrows 3\nxllcorner west\nyllcorner 200\ncellsize 10\n" + kData,
         kArcInfoBadValue},
        {"nodata not a number", kCornerHeader + "nodata_value none\n" + kData, kArcInfoBadValue},
        {"infinite corner", "ncols 4\nnrows 3\nxllcorner Inf\nyllcorner 200\ncellsize 10\n" + kData, kArcInfoBadSize},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read_ascii(dir, c.text).status, c.status);
    }
    PresetRecords records(kFormatArcInfo);
    EXPECT_EQ(read_arcinfo_header(header_test::source_for(dir.file("absent.asc")), records.h), -2001);
}

// The header lines of an ASCII grid (the lines before its first value line).
std::string header_lines_of(const std::string& path) {
    std::ifstream in(path);
    std::string out;
    for (std::string line; std::getline(in, line);) {
        const auto first = line.find_first_not_of(' ');
        if (first != std::string::npos && (std::isdigit(static_cast<unsigned char>(line[first])) || line[first] == '-'))
            break;
        out += line + "\n";
    }
    return out;
}

// ASCII grids written by GDAL's AAIGrid driver, and float grids made of its
// header and the raw values of GDAL's EHdr output, compared with gdalinfo.
TEST(ArcInfoHeader, MatchesGdal) {
    if (!header_test::have_program("gdal_translate") || !header_test::have_program("gdal_create"))
        FAIL() << "GDAL is not installed";
    struct Case {
        const char* name;
        std::string create;
    };
    const std::vector<Case> cases = {
        {"utm", "-ot Float32 -a_srs EPSG:32755 -a_ullr 500000 7000040 500050 7000000 -a_nodata -9999"},
        {"geographic", "-ot Int16 -a_srs EPSG:4326 -a_ullr 150.25 -33.25 150.5 -33.45 -a_nodata -32767"},
        {"plain", "-ot Float32 -a_ullr -1000 2000 -500 1600"},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name(c.name);
        const std::string tif = dir.file(name + ".tif");
        const std::string asc = dir.file(name + ".asc");
        ASSERT_TRUE(header_test::make_fixture("gdal_create -of GTiff -outsize 5 4 -burn 3 " + c.create + " '" + tif + "'"));
        ASSERT_TRUE(header_test::make_fixture("gdal_translate -q -of AAIGrid '" + tif + "' '" + asc + "'"));
        const auto oracle = header_test::gdal_grid(dir, asc);
        ASSERT_TRUE(oracle.has_value());

        PresetRecords ascii(kFormatArcInfo);
        ASSERT_EQ(read_arcinfo_header(header_test::source_for(asc), ascii.h), 0);
        header_test::expect_grid_matches(ascii.h, *oracle);
        EXPECT_EQ(ascii.h[dummy_value], oracle->nodata.value_or(0.0));
        const std::string header = header_lines_of(asc);
        EXPECT_EQ(ascii.h[header_size], std::count(header.begin(), header.end(), '\n'));

        // The float grid: GDAL's EHdr values with an ESRI float-grid header.
        const std::string flt = dir.file(name + ".flt");
        const std::string hdr = dir.file(name + ".hdr");
        ASSERT_TRUE(header_test::make_fixture("gdal_translate -q -of EHdr -ot Float32 '" + tif + "' '" + flt + "'"));
        dir.write(name + ".hdr", header + "byteorder LSBFIRST\n");
        const auto flt_oracle = header_test::gdal_grid(dir, flt);
        ASSERT_TRUE(flt_oracle.has_value());
        PresetRecords binary(kFormatFlt);
        ASSERT_EQ(read_arcinfo_header(header_test::source_for(flt, hdr), binary.h), 0);
        header_test::expect_grid_matches(binary.h, *flt_oracle);
        EXPECT_EQ(binary.h[dummy_value], flt_oracle->nodata.value_or(0.0));
        EXPECT_EQ(binary.h[element_size], 4);
    }
}

TEST(ArcInfoHeader, FloatGridThroughGrdrdh) {
    testsupport::TempDir dir;
    dir.write("tile.hdr", kCornerHeader + "nodata_value -1\nbyteorder lsbfirst\n");
    const std::string flt = dir.write("tile.flt", std::string(48, '\0'));
    GridHeaderRecords records;
    const GridHeaders h = records.view();
    ASSERT_EQ(read_grid_header(flt, h), 0);
    EXPECT_EQ(h[format_code], kFormatFlt);
    EXPECT_EQ(h[work_y_max], 225.0);
    EXPECT_EQ(h[z_mean], -1.0);

    dir.write("short.hdr", kCornerHeader + "byteorder lsbfirst\n");
    GridHeaderRecords broken;
    EXPECT_EQ(read_grid_header(dir.write("short.flt", std::string(40, '\0')), broken.view()), kArcInfoBadSize);
}

} // namespace
