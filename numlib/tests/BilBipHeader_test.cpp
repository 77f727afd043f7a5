// BIL and BIP header reader: keyword handling on hand-made companion headers,
// broken headers with their statuses, and rasters written by GDAL's EHdr driver
// (BIL) or hand-made in BIP layout, compared with gdalinfo.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "HeaderReaderTesting.h"
#include "numlib/gridfile/BilBipHeader.h"
#include "numlib/gridfile/GRDRDH.h"

namespace {

using namespace gridfile;
using header_test::PresetRecords;

struct Reading {
    PresetRecords records{kFormatBil};
    int32_t status = 0;
};

// Writes `header` as grid.hdr beside a grid.bil of `data_bytes` bytes and reads it.
void read_header(Reading& r, const testsupport::TempDir& dir, const std::string& header, size_t data_bytes) {
    const std::string grid = dir.write("grid.bil", std::string(data_bytes, '\0'));
    const std::string hdr = dir.write("grid.hdr", header);
    r.status = read_bil_bip_header(header_test::source_for(grid, hdr), r.records.h);
}

const std::string kSixteenBitHeader = "NCOLS 100\nNROWS 50\nNBITS 16\nULXMAP 1000\nULYMAP 5000\nXDIM 10\nYDIM 20\n";

TEST(BilBipHeader, KeywordsFillTheRecords) {
    struct Case {
        const char* name;
        std::string header;
        size_t data_bytes;
        std::vector<std::pair<IH, int32_t>> integers;
        std::vector<std::pair<RH, double>> reals;
    };
    const std::vector<Case> cases = {
        {"upper-left node and cell sizes", kSixteenBitHeader, 10000,
         {{element_size, 16}, {column_count, 100}, {row_count, 50}, {band_count, 1}, {storage_sense, 0},
          {element_kind, kind_signed}, {header_size, 0}},
         {{x_min, 1000}, {x_max, 1990}, {y_max, 5000}, {y_min, 4020}, {x_spacing, 10}, {y_spacing, 20},
          {dummy_value, 0}, {z_min, 0}, {z_std_dev, 0}}},
        {"without ULXMAP and ULYMAP", "NCOLS 100\nNROWS 50\nNBITS 16\nXDIM 10\nYDIM 20\n", 10000, {},
         {{x_min, 0}, {x_max, 990}, {y_min, 1}, {y_max, 981}}},
        {"CELLSIZE then XDIM", "NCOLS 4\nNROWS 3\nCELLSIZE 30\nXDIM 25\n", 12, {},
         {{x_spacing, 25}, {y_spacing, 30}}},
        {"unit after the value", "NCOLS 4\nNROWS 3\nXDIM 25.0 M\nYDIM 25.0 M\n", 12, {}, {{x_spacing, 25.0}}},
        {"no NBITS", "NCOLS 4\nNROWS 3\nCELLSIZE 1\n", 12, {{element_size, 8}}, {}},
        {"comments, blank lines and lower case",
         "; written by hand\n# another comment\n\n   \nncols 4\n  nrows 3\ncellsize 2\n", 12,
         {{column_count, 4}, {row_count, 3}}, {{x_spacing, 2}}},
        {"XDIM and YDIM as prefixes", "NCOLS 4\nNROWS 3\nXDIMENSION 5\nYDIMENSION 6\n", 12, {},
         {{x_spacing, 5}, {y_spacing, 6}}},
        {"tabs between keyword and value", "NCOLS\t4\nNROWS\t3\nCELLSIZE\t7\n", 12, {{column_count, 4}},
         {{x_spacing, 7}}},
        {"bands and skipped bytes", "NCOLS 4\nNROWS 3\nNBANDS 3\nSKIPBYTES 100\nCELLSIZE 1\n", 136,
         {{band_count, 3}, {header_size, 100}}, {}},
        {"no-data value", "NCOLS 4\nNROWS 3\nCELLSIZE 1\nNODATA -9999\n", 12, {},
         {{dummy_value, -9999}, {z_min, -9999}, {z_max, -9999}, {z_mean, -9999}}},
        {"unreadable no-data value is ignored", "NCOLS 4\nNROWS 3\nCELLSIZE 1\nNODATA none\n", 12, {},
         {{dummy_value, 0}}},
        {"big-endian values", "NCOLS 4\nNROWS 3\nCELLSIZE 1\nNBITS 16\nBYTEORDER M\n", 24, {{element_size, -16}},
         {}},
        {"little-endian values", "NCOLS 4\nNROWS 3\nCELLSIZE 1\nNBITS 16\nBYTEORDER I\n", 24, {{element_size, 16}},
         {}},
        {"real values", "NCOLS 4\nNROWS 3\nCELLSIZE 1\nNBITS 32\nPIXELTYPE FLOAT\n", 48,
         {{element_kind, kind_real}}, {}},
        {"unsigned values", "NCOLS 4\nNROWS 3\nCELLSIZE 1\nPIXELTYPE UNSIGNEDINT\n", 12,
         {{element_kind, kind_unsigned}}, {}},
        {"ignored keywords", "NCOLS 4\nNROWS 3\nCELLSIZE 1\nLAYOUT BIL\nBANDROWBYTES 4\nTOTALROWBYTES 4\n", 12,
         {{column_count, 4}}, {}},
        {"four-bit values fill whole bytes per row", "NCOLS 3\nNROWS 2\nNBITS 4\nCELLSIZE 1\n", 4,
         {{element_size, 4}}, {}},
        {"a single row and column", "NCOLS 1\nNROWS 1\nCELLSIZE 5\nULXMAP 10\nULYMAP 20\n", 1,
         {{column_count, 1}, {row_count, 1}}, {{x_min, 10}, {x_max, 10}, {y_min, 20}, {y_max, 20}}},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reading r;
        read_header(r, dir, c.header, c.data_bytes);
        ASSERT_EQ(r.status, 0);
        for (const auto& [e, v] : c.integers) EXPECT_EQ(r.records.h[e], v) << "integer element " << e;
        for (const auto& [e, v] : c.reals) EXPECT_DOUBLE_EQ(r.records.h[e], v) << "real element " << e;
    }
}

TEST(BilBipHeader, BrokenHeadersGiveStatuses) {
    const struct {
        const char* name;
        std::string header;
        size_t data_bytes;
        int32_t status;
    } cases[] = {
        {"no column count", "NROWS 3\nCELLSIZE 1\n", 12, kBilNoSize},
        {"zero rows", "NCOLS 4\nNROWS 0\nCELLSIZE 1\n", 12, kBilNoSize},
        {"no size keyword", "NCOLS 4\nNROWS 3\n", 12, kBilNoCellSize},
        {"only XDIM", "NCOLS 4\nNROWS 3\nXDIM 1\n", 12, kBilNoCellSize},
        {"negative cell size", "NCOLS 4\nNROWS 3\nCELLSIZE -1\n", 12, kBilNoCellSize},
        {"no bands", "NCOLS 4\nNROWS 3\nCELLSIZE 1\nNBANDS 0\n", 12, kBilNoBands},
        {"negative skip", "NCOLS 4\nNROWS 3\nCELLSIZE 1\nSKIPBYTES -1\n", 12, kBilNegativeSkip},
        {"NCOLS not a number", "NCOLS abc\n", 12, kBilBadColumns},
        {"NCOLS not an integer", "NCOLS 10.5\n", 12, kBilBadColumns},
        {"NCOLS without a value", "NCOLS\n", 12, kBilBadColumns},
        {"NCOLS beyond 32 bits", "NCOLS 3000000000\n", 12, kBilBadColumns},
        {"NROWS not a number", "NROWS x\n", 12, kBilBadRows},
        {"NBANDS not a number", "NBANDS x\n", 12, kBilBadBands},
        {"NBITS not a number", "NBITS x\n", 12, kBilBadBits},
        {"NBITS zero", "NBITS 0\n", 12, kBilBadBits},
        {"NBITS too large", "NBITS 128\n", 12, kBilBadBits},
        {"SKIPBYTES not a number", "SKIPBYTES x\n", 12, kBilBadSkip},
        {"CELLSIZE not a number", "CELLSIZE x\n", 12, kBilBadXSize},
        {"XDIM not a number", "XDIM x\n", 12, kBilBadXSize},
        {"YDIM not a number", "YDIM x\n", 12, kBilBadYSize},
        {"ULXMAP not a number", "ULXMAP x\n", 12, kBilBadUlx},
        {"ULYMAP not a number", "ULYMAP x\n", 12, kBilBadUly},
        {"grid file shorter than its values", "NCOLS 4\nNROWS 3\nCELLSIZE 1\nNBITS 16\n", 23, kBilShortData},
        {"skipped bytes beyond the file", "NCOLS 4\nNROWS 3\nCELLSIZE 1\nSKIPBYTES 2000000000\n", 12,
         kBilShortData},
        {"bands beyond the file", "NCOLS 4\nNROWS 3\nCELLSIZE 1\nNBANDS 2000000000\n", 12, kBilShortData},
        {"huge counts", "NCOLS 2000000000\nNROWS 2000000000\nNBANDS 2000000000\nNBITS 64\nCELLSIZE 1\n", 12,
         kBilShortData},
    };
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reading r;
        read_header(r, dir, c.header, c.data_bytes);
        EXPECT_EQ(r.status, c.status);
    }
}

TEST(BilBipHeader, MissingCompanionHeader) {
    testsupport::TempDir dir;
    const std::string grid = dir.write("lonely.bil", std::string(12, '\0'));
    Reading r;
    r.status = read_bil_bip_header(header_test::source_for(grid, dir.file("lonely.hdr")), r.records.h);
    EXPECT_EQ(r.status, kBilNoHeader);
    GridHeaderRecords records;
    EXPECT_EQ(read_grid_header(grid, records.view()), kBilNoHeader);
}

TEST(BilBipHeader, BilAndBipNamesUseTheSameCompanion) {
    testsupport::TempDir dir;
    dir.write("grid.hdr", kSixteenBitHeader);
    const struct {
        const char* name;
        int32_t code;
    } cases[] = {{"grid.bil", kFormatBil}, {"grid.bip", kFormatBip}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string grid = dir.write(c.name, std::string(10000, '\0'));
        GridHeaderRecords records;
        const GridHeaders h = records.view();
        ASSERT_EQ(read_grid_header(grid, h), 0);
        EXPECT_EQ(h[format_code], c.code);
        EXPECT_EQ(h[work_column_count], 100);
        EXPECT_DOUBLE_EQ(h[work_y_min], 4020.0);
        EXPECT_EQ(h[display_max], 0.0);
    }
}

// A raster GDAL describes, read through its companion header.
void expect_like_gdal(const std::string& grid, int32_t code, const header_test::OracleGrid& g, Reading& r) {
    r.records.h[format_code] = code;
    r.status = read_bil_bip_header(header_test::source_for(grid, grid.substr(0, grid.size() - 4) + ".hdr"),
                                   r.records.h);
    ASSERT_EQ(r.status, 0);
    header_test::expect_grid_matches(r.records.h, g);
    ASSERT_TRUE(g.nodata.has_value());
    EXPECT_EQ(r.records.h[dummy_value], *g.nodata);
}

TEST(BilBipHeader, GdalEhdrRastersMatchGdalinfo) {
    if (!header_test::have_program("gdal_translate") || !header_test::have_program("gdalinfo"))
        FAIL() << "GDAL not installed";
    testsupport::TempDir dir;
    std::string asc = "ncols 20\nnrows 10\nxllcorner 500000\nyllcorner 7000000\ncellsize 25\nNODATA_value -9999\n";
    for (int r = 0; r < 10; ++r) {
        for (int c = 0; c < 20; ++c) asc += (r == 0 && c == 0 ? std::string("-9999") : std::to_string(r * 20 + c)) + " ";
        asc += "\n";
    }
    const std::string source = dir.write("src.asc", asc);
    const struct {
        const char* name;
        const char* type;
        int32_t bits;
        int32_t kind;
    } cases[] = {{"int16.bil", "Int16", 16, kind_signed}, {"float32.bil", "Float32", 32, kind_real}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string grid = dir.file(c.name);
        ASSERT_TRUE(header_test::make_fixture("gdal_translate -q -of EHdr -ot " + std::string(c.type) + " '" +
                                              source + "' '" + grid + "'"));
        const auto g = header_test::gdal_grid(dir, grid);
        ASSERT_TRUE(g.has_value());
        Reading r;
        expect_like_gdal(grid, kFormatBil, *g, r);
        EXPECT_EQ(r.records.h[element_size], c.bits);
        EXPECT_EQ(r.records.h[element_kind], c.kind);
    }
}

TEST(BilBipHeader, BipRasterMatchesGdalinfo) {
    if (!header_test::have_program("gdalinfo")) FAIL() << "GDAL not installed";
    testsupport::TempDir dir;
    // Three bands of 5 x 4 two-byte values, pixel-interleaved.
    const std::string grid = dir.write("rgb.bip", std::string(5 * 4 * 3 * 2, '\x01'));
    dir.write("rgb.hdr",
              "BYTEORDER I\nLAYOUT BIP\nNROWS 4\nNCOLS 5\nNBANDS 3\nNBITS 16\nBANDROWBYTES 10\n"
              "TOTALROWBYTES 30\nULXMAP 300.5\nULYMAP 800.25\nXDIM 0.5\nYDIM 0.25\nNODATA 7\n");
    const auto g = header_test::gdal_grid(dir, grid);
    ASSERT_TRUE(g.has_value());
    Reading r;
    expect_like_gdal(grid, kFormatBip, *g, r);
    EXPECT_EQ(r.records.h[band_count], 3);
    EXPECT_EQ(r.records.h[element_size], 16);
}

} // namespace
