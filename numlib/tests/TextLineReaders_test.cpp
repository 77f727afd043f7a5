// Stored lines of text grids: compressed GXF values, $$GRID$$ character codes,
// ZMap fixed fields, plain numbers of ArcInfo, Surfer and GXF grids over split
// lines and every line ending, and the statuses of truncated or malformed
// data; a Surfer text grid written by GDAL read back against GDAL's listing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "numlib/gridfile/BinaryLineDecoding.h"
#include "numlib/gridfile/GridHeaders.h"
#include "numlib/gridfile/TextLineReaders.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

using gridfile::TextGridLines;
using gridfile::TextGridReader;
using Rows = std::vector<std::vector<float>>;

constexpr float kDummy = -1e32f;
constexpr int32_t kAnyLineEnd = -1;

struct TextGrid {
    gridfile::GridHeaderRecords records;
    gridfile::GridHeaders h = records.view();

    TextGrid(int32_t format, int32_t nx, int32_t ny, int32_t sense, int32_t header_lines, int32_t element_size = 0) {
        h.preset();
        h[gridfile::format_code] = format;
        h[gridfile::column_count] = nx;
        h[gridfile::row_count] = ny;
        h[gridfile::storage_sense] = sense;
        h[gridfile::header_size] = header_lines;
        h[gridfile::element_size] = element_size;
        h[gridfile::dummy_value] = -1e32;
        h[gridfile::z_multiplier] = 1.0;
    }
};

// What the conversion sees: the header status, then each stored line until
// the first failure, whose status ends the list.
struct Reading {
    int32_t status = 0;
    Rows lines;
};

Reading read_all(const std::string& path, const TextGrid& grid, int32_t terminator = kAnyLineEnd) {
    TextGridReader reader(path, terminator, grid.records.iheader, grid.records.rheader,
                          gridfile::dummy_tolerance(grid.h[gridfile::dummy_value]));
    Reading r;
    r.status = reader.pass_header();
    if (r.status != 0) return r;
    const auto ihdr = grid.records.iheader;
    const bool columns = gridfile::storage_layout(ihdr[gridfile::storage_sense - 1])->by_columns;
    const int32_t lines = columns ? ihdr[gridfile::column_count - 1] : ihdr[gridfile::row_count - 1];
    std::vector<float> values(static_cast<size_t>(reader.values_per_line()));
    for (int32_t k = 1; k <= lines; ++k) {
        r.status = reader.read_line(k, values);
        if (r.status != 0) return r;
        r.lines.push_back(values);
    }
    return r;
}

class TextLineReaders : public testing::Test {
protected:
    std::string file(const std::string& text) { return dir.write("grid" + std::to_string(++count) + ".txt", text); }
    testsupport::TempDir dir;
    int count = 0;
};

// ---- compressed GXF values ----

TEST_F(TextLineReaders, GxfCompressedValues) {
    struct Case {
        const char* name;
        std::string text;
        int32_t nchar;
        int64_t count;
        int32_t status;
        std::vector<int32_t> expected;
    };
    const std::vector<Case> cases = {
        {"two values", "%%%&\n", 2, 2, 0, {0, 1}},
        {"dummy", "!!%&\n", 2, 2, 0, {-1, 1}},
        {"repeat marker, count 3, value 1", "\"\"%(%&\n", 2, 3, 0, {1, 1, 1}},
        {"repeat cut at the count wanted", "\"\"%(%&%'\n", 2, 2, 0, {1, 1}},
        {"repeat across lines", "%%\"\"\n%'%)\n", 2, 3, 0, {0, 4, 4}},
        {"dollar and empty lines passed over", "$ comment\n\n %% indented\n%%%&\n", 2, 2, 0, {0, 1}},
        {"significant part ends at the first blank", "%& %%\n%'\n", 2, 2, 0, {1, 2}},
        {"base 90, most significant first", "~~&%\n", 2, 2, 0, {89 * 90 + 89, 90}},
        {"four characters", "%%%&~~~~\n", 4, 2, 0, {1, 90 * 90 * 90 * 90 - 1}},
        {"a line without a blank counts its first 80 characters", std::string(85, '&') + "\n%\n", 1, 81, 0,
         [] {
             std::vector<int32_t> v(80, 1);
             v.push_back(0);
             return v;
         }()},
        {"one character", "%&~!\n", 1, 4, 0, {0, 1, 89, -1}},
        {"data end early", "%%%&\n", 2, 3, gridfile::kGatherLineUnreadable, {}},
        {"value cut short", "%%%\n", 2, 2, gridfile::kGatherMalformed, {}},
        {"character outside the code", "%%#%\n", 2, 2, gridfile::kGatherMalformed, {}},
        {"repeat count outside the code", "\"\"#%%&\n", 2, 2, gridfile::kGatherMalformed, {}},
        {"width beyond 4", "%%%%%\n", 5, 1, gridfile::kGatherMalformed, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextGridLines lines(file(c.text), kAnyLineEnd);
        std::vector<int32_t> values(static_cast<size_t>(c.count), 12345);
        ASSERT_EQ(gridfile::read_gxf_compressed_values(lines, c.count, c.nchar, values), c.status);
        if (c.status == 0) {
            EXPECT_EQ(values, c.expected);
        }
    }
}

// The z base and multiplier are the conversion's to apply: the reader gives the stored codes.
TEST_F(TextLineReaders, GxfCompressedRowsStartOnNewLinesAndComeBackAsStored) {
    TextGrid grid(3, 3, 2, 1, 0, 2);
    grid.h[gridfile::z_multiplier] = 2.0;
    grid.h[gridfile::z_base] = 100.0;
    grid.h[gridfile::dummy_value] = 1.0; // row-mode compressed values take no dummy test
    const Reading r = read_all(file("#POINTS\n3\n#ROWS\n2\n#GTYPE\n2\n#GRID\n%&!!%'%(%)\n%*%+%,\n"), grid);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.lines, (Rows{{1.0f, kDummy, 2.0f}, {5.0f, 6.0f, 7.0f}}));
}

// In column mode the compressed values take the dummy test (within the
// tolerance of the dummy value); the columns come back south to north.
TEST_F(TextLineReaders, GxfCompressedColumnsAreTestedForDummies) {
    TextGrid grid(3, 2, 3, 2, 0, 2); // sense 2: columns from the west, each north to south
    grid.h[gridfile::dummy_value] = 5.0;
    const Reading r = read_all(file("#GRID\n%*%+!!\n%&%*%,\n"), grid);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.lines, (Rows{{kDummy, 6.0f, kDummy}, {7.0f, kDummy, 1.0f}}));
}

TEST_F(TextLineReaders, GxfHeaderWithoutGridLineAndTruncatedData) {
    const TextGrid grid(3, 2, 2, 1, 0, 1);
    EXPECT_EQ(read_all(file("#POINTS\n2\n#ROWS\n2\n"), grid).status, gridfile::text_line_status::kGxfNoGridLine);
    EXPECT_EQ(read_all(dir.file("missing.gxf"), grid).status, gridfile::text_line_status::kGxfNoGridLine);
    // A header line counts its first 512 characters only.
    EXPECT_EQ(read_all(file(std::string(512, 'x') + "#GRID\n%&\n%&\n"), grid).status,
              gridfile::text_line_status::kGxfNoGridLine);
    EXPECT_EQ(read_all(file(std::string(507, 'x') + "#GRID\n%&\n%&\n"), grid).status, 0);
    const Reading r = read_all(file("#grid\n%&\n%"), grid);
    EXPECT_EQ(r.status, -1002);
    EXPECT_EQ(r.lines, (Rows{{0.0f, 1.0f}}));
}

TEST_F(TextLineReaders, GxfPlainColumnsAreReversedTestedForDummiesAndNotScaled) {
    // Sense 2: columns from the west, each north to south.
    TextGrid grid(3, 2, 3, 2, 0, 0);
    grid.h[gridfile::dummy_value] = -99.0;
    grid.h[gridfile::z_multiplier] = 2.0; // applied by the conversion, not here
    const Reading r = read_all(file("#GRID\n1 2\n-99\n4 NaN 6\n"), grid);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.lines, (Rows{{kDummy, 2.0f, 1.0f}, {6.0f, kDummy, 4.0f}}));
}

// ---- $$GRID$$ ----

TEST(DollarGridCodes, DigitsFromColonToYAndZForTheDummy) {
    struct Case {
        std::string code;
        std::optional<int64_t> expected;
    };
    const std::vector<Case> cases = {
        {"z", -1}, {"zzz", -1}, {":", 0}, {"y", 63}, {"A", 7}, {";:", 64},
        {"yyy", 64 * 64 * 64 - 1}, {"z:", std::nullopt}, {" ", std::nullopt}, {"9", std::nullopt}, {"~", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(gridfile::dollar_grid_code(c.code), c.expected) << c.code;
}

TEST_F(TextLineReaders, DollarGridRepeatsAndScaling) {
    TextGrid grid(7, 5, 2, 1, 4, 1);
    grid.h[gridfile::z_multiplier] = 0.5;
    grid.h[gridfile::z_base] = -1.0;
    // Row 1: "A" then "~#" = four more copies; row 2 over two lines, a "~"
    // pair at the start of the second repeating the last value of the first.
    const Reading r = read_all(file("h1\nh2\nh3\nh4\nA~#\n:z\n~!y   \n"), grid);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.lines, (Rows{{13, 13, 13, 13, 13}, {-1, kDummy, kDummy, kDummy, 125}}));
}

// A repeat running past the end of the row is cut there and the rest of its
// line is not used; a blank line adds no value.
TEST_F(TextLineReaders, DollarGridRowsEndWhereTheyAreFull) {
    const TextGrid grid(7, 3, 2, 1, 1, 1);
    const Reading r = read_all(file("header\nA~~B\n\nCCC\n"), grid);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.lines, (Rows{{7, 7, 7}, {9, 9, 9}}));
}

TEST_F(TextLineReaders, DollarGridWithThreeHeaderLinesPacksWholeValues) {
    // Two characters per value: 62 values per line; a row of 63 takes two lines.
    TextGrid grid(7, 63, 2, 1, 3, 2);
    std::string line1, line2 = ";:";
    for (int i = 0; i < 62; ++i) line1 += std::string(1, static_cast<char>(':' + i)) + ":";
    const std::string data = line1 + "extra\n" + line2 + "\n" + line1 + "\n" + "zz\n";
    const Reading r = read_all(file("a\nb\nc\n" + data), grid);
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.lines.size(), 2u);
    for (int i = 0; i < 62; ++i) EXPECT_EQ(r.lines[0][i], 64.0f * i) << i;
    EXPECT_EQ(r.lines[0][62], 64.0f);
    EXPECT_EQ(r.lines[1][62], kDummy);
}

TEST_F(TextLineReaders, DollarGridFailures) {
    struct Case {
        const char* name;
        std::string data;
        int32_t width;
        int32_t status;
    };
    const std::vector<Case> cases = {
        {"data end in row 2", "AAA\nAA\n", 1, -1002},
        {"repeat with no value before it in the row", "AAA\n~%\n", 1, -1002},
        {"character outside the code", "A!A\nAAA\n", 1, -1001},
        {"width 4", "AAAA\n", 4, -1001},
        {"width 0", "AAA\n", 0, -1001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TextGrid grid(7, 3, 2, 1, 1, c.width);
        EXPECT_EQ(read_all(file("header\n" + c.data), grid).status, c.status);
    }
    // Packed lines (three header lines) that end after row 1.
    const TextGrid packed(7, 3, 2, 1, 3, 1);
    EXPECT_EQ(read_all(file("a\nb\nc\nAAA\n"), packed).status, -1002);
}

// ---- ZMap ----

TextGrid zmap_grid(int32_t nx, int32_t ny, int32_t header_lines) {
    TextGrid grid(24, nx, ny, 2, header_lines, 4);
    grid.h[gridfile::row_lead_bytes] = 3;   // values per line
    grid.h[gridfile::row_trail_bytes] = 5;  // field width
    grid.h[gridfile::first_value_column] = 1;
    grid.h[gridfile::dummy_value] = -9999.0;
    return grid;
}

TEST_F(TextLineReaders, ZmapColumnsStartOnNewLinesAndRunSouthToNorth) {
    const std::string header = "! comment\n@GRID HEADER, GRID, 3\n@\n";
    const std::string data = "    1    2    3\n    4\n"
                             "    5-9999  7e2\n 1e21\n"
                             "         9\n\n   10   11   12\n"
                             "  NaN  Inf-9e19\n";
    const Reading r = read_all(file(header + data), zmap_grid(4, 4, 3));
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.lines,
              (Rows{{4, 3, 2, 1}, {kDummy, 700, kDummy, 5}, {11, 10, 9, kDummy}, {-9e19f, kDummy, kDummy, 12}}));
}

TEST_F(TextLineReaders, ZmapFailures) {
    struct Case {
        const char* name;
        std::string text;
        int32_t status;
    };
    const std::vector<Case> cases = {
        {"last header line without @", "@a\nb\n    1\n", gridfile::text_line_status::kZmapBadHeader},
        {"header ends early", "@a\n", gridfile::text_line_status::kZmapBadHeader},
        {"field that is not a number", "@a\n@\n    1    2    3\n    4\n  abc\n", -1002},
        {"data line missing: its number in the file", "@a\n@\n    1    2    3\n    4\n    5\n", -6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read_all(file(c.text), zmap_grid(2, 4, 2)).status, c.status);
    }
    EXPECT_EQ(read_all(file("@\n"), zmap_grid(2, 4, 0)).status, gridfile::text_line_status::kZmapBadHeader);
}

// ---- plain numbers ----

TEST_F(TextLineReaders, ArcInfoRowsOverSplitLinesWithEveryLineEnding) {
    const std::vector<std::string> rows = {"ncols 3", "nrows 2", "xllcorner 0", "yllcorner 0", "cellsize 1",
                                           "NODATA_value -9999", "1.5 -9999", "3", "4,5 6e1"};
    struct Case {
        const char* end;
        int32_t terminator;
    };
    for (const Case& c : {Case{"\n", 1}, Case{"\r\n", 0}, Case{"\r", 2}, Case{"\r\n", kAnyLineEnd}, Case{"\r", kAnyLineEnd},
                          Case{"\n", kAnyLineEnd}}) {
        SCOPED_TRACE(c.terminator);
        std::string text;
        for (const std::string& row : rows) text += row + c.end;
        TextGrid grid(9, 3, 2, -2, 6);
        grid.h[gridfile::dummy_value] = -9999.0;
        const Reading r = read_all(file(text), grid, c.terminator);
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(r.lines, (Rows{{1.5f, kDummy, 3.0f}, {4.0f, 5.0f, 60.0f}}));
    }
}

TEST_F(TextLineReaders, PlainNumberFailuresGiveTheStoredLineStatus) {
    struct Case {
        const char* name;
        std::string data;
        int32_t status;
    };
    const std::vector<Case> cases = {
        {"last value missing", "1 2 3\n4 5\n", -1002},
        {"a value that is not a number", "1 2 x\n4 5 6\n", -1001},
        // Values of two or more digits each, so the line is not given up at
        // its first value.
        {"a letter before a value's digits", "10 20 x30\n40 50 60\n", -1001},
        {"a sign after a value's digits", "10 20 30-\n40 50 60\n", -1001},
        {"no data at all", "", -1001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TextGrid grid(9, 3, 2, -2, 1);
        EXPECT_EQ(read_all(file("header\n" + c.data), grid).status, c.status);
    }
}

TEST_F(TextLineReaders, NullValuesAndNonFiniteNumbersAreDummiesNotEarlierValues) {
    const TextGrid grid(9, 3, 2, 1, 1);
    const Reading r = read_all(file("header\n1 2 3\n4,,Inf\n"), grid);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.lines, (Rows{{1, 2, 3}, {4, kDummy, kDummy}}));
}

TEST_F(TextLineReaders, SurferTextSkipsFiveLinesWhateverTheyHoldAndGivesTheStoredValues) {
    TextGrid grid(13, 2, 2, 1, 99, 1);
    grid.h[gridfile::z_base] = 10.0; // applied by the conversion, not here
    const Reading r = read_all(file("DSAA\n1 2 3\n\nanything\n5\n1 2\n\n3\n4\n"), grid);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.lines, (Rows{{1, 2}, {3, 4}}));
}

TEST(StoredLineStatus, IsMinusOneThousandMinusKWithin32Bits) {
    EXPECT_EQ(gridfile::stored_line_status(1), -1001);
    EXPECT_EQ(gridfile::stored_line_status(7), -1007);
    EXPECT_EQ(gridfile::stored_line_status(int64_t{1} << 40), std::numeric_limits<int32_t>::min());
}

// GDAL writes the same grid as Surfer text (rows from the south, blank lines
// between rows, blank 1.70141e38) and as an XYZ listing (northern row first).
TEST_F(TextLineReaders, SurferTextWrittenByGdalMatchesGdalXyz) {
    if (!oracle::program_exists("/usr/bin/gdal_translate")) FAIL() << "gdal_translate absent";
    std::string asc = "ncols 12\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -9999\n";
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 12; ++col)
            asc += (row == 1 && col == 4) ? "-9999 " : std::to_string(row * 100 + col * 0.25) + " ";
        asc += "\n";
    }
    const std::string src = dir.write("g.asc", asc), txt = dir.file("g.txt"), xyz = dir.file("g.xyz");
    ASSERT_TRUE(oracle::run("gdal_translate -q -of GSAG " + src + " " + txt).has_value());
    const auto listing = oracle::run("gdal_translate -q -of XYZ " + src + " " + xyz + " && cat " + xyz);
    ASSERT_TRUE(listing.has_value());
    std::vector<float> north_first;
    for (const std::string& line : oracle::lines_of(*listing)) {
        std::istringstream in(line);
        double x = 0, y = 0, z = 0;
        if (in >> x >> y >> z) north_first.push_back(z == -9999 ? kDummy : static_cast<float>(z));
    }
    ASSERT_EQ(north_first.size(), 36u);
    TextGrid grid(13, 12, 3, 1, 5, 1);
    grid.h[gridfile::dummy_value] = static_cast<double>(1.70141e38f);
    const Reading r = read_all(txt, grid);
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.lines.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
        const auto first = north_first.begin() + static_cast<std::ptrdiff_t>((2 - k) * 12);
        EXPECT_EQ(r.lines[k], std::vector<float>(first, first + 12)) << "row " << k + 1;
    }
}

} // namespace
