// The ZMap Plus grid header reader (format 24): well-formed headers with every
// line ending, a table of broken headers and their statuses, grids written by
// GDAL compared with gdalinfo, and the whole GRDRDH path.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "numlib/gridfile/GridHeaders.h"
#include "numlib/gridfile/HeaderReaders.h"
#include "numlib/gridfile/ZmapHeader.h"
#include "numlib/tests/HeaderReaderTesting.h"
#include "quantrel.h"
#include "testsupport/TempDir.h"

namespace {

using namespace gridfile;
namespace status = gridfile::zmap_status;
using header_test::PresetRecords;

constexpr int32_t kZmapCode = 24;

// The header of the reader's documented example: two comment lines, a 4 by 3
// grid from (0, 100) to (30, 120), null value 1.0E+30 and no null text.
const std::vector<std::string> kExample = {
    "! first comment",
    "!",
    "@GRD1, GRID, 5",
    "15, 1.0E+30, , 7, 1",
    "3, 4, 0.0, 30.0, 100.0, 120.0",
    "0.0, 0.0, 0.0",
    "@",
};

// Values for the example: 4 columns of 3 values, fields of 15 characters.
std::string example_values() {
    std::string text;
    // Each text line holds one column of the grid. Its 3 values are fewer than the 5 per line that
    // the header announces, so no column wraps onto a second line.
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 3; ++row) {
            std::string field = std::to_string(column * 10 + row);
            text += std::string(15 - field.size(), ' ') + field;
        }
        text += "\n";
    }
    return text;
}

std::string joined(const std::vector<std::string>& lines, const std::string& end) {
    std::string text;
    // The last line gets its ending too, so text appended afterwards starts on a line of its own.
    for (const auto& line : lines) text += line + end;
    return text;
}

int32_t read_text(const testsupport::TempDir& dir, const std::string& text, PresetRecords& r,
                  const std::string& name = "grid.dat") {
    // Cases that share a directory and keep the default name write to the same path, so each file
    // has to be read before the next one is written.
    const std::string path = dir.write(name, text);
    return read_zmap_header(header_test::source_for(path), r.h);
}

TEST(ZmapHeader, ExampleHeaderWithEveryLineEnding) {
    testsupport::TempDir dir;
    for (const char* end : {"\n", "\r\n", "\r"}) {
        // For a lone CR, end[1] is the terminating zero, which separates it from CR LF.
        SCOPED_TRACE(end[0] == '\r' ? (end[1] ? "CR LF" : "CR") : "LF");
        PresetRecords r(kZmapCode);
        // Filled over its whole length, so the empty text expected below shows that the reader
        // blanked the element rather than finding it empty.
        r.h.set_text(1, std::string(kCHeaderLength, 'q'));
        r.h.set_text(2, "band text");
        ASSERT_EQ(read_text(dir, joined(kExample, end) + example_values(), r), 0);
        const GridHeaders& h = r.h;
        // For this format the header size is a number of lines, not bytes: two comment lines and
        // the five lines of the header proper.
        EXPECT_EQ(h[header_size], 7);
        EXPECT_EQ(h[column_count], 4);
        EXPECT_EQ(h[row_count], 3);
        EXPECT_EQ(h[x_min], 0);
        EXPECT_EQ(h[x_max], 30);
        EXPECT_EQ(h[y_min], 100);
        EXPECT_EQ(h[y_max], 120);
        // The extents are positions of the outer nodes, so the spacing divides by one less than
        // the count: 30 / (4 - 1) = 10 across and 20 / (3 - 1) = 10 upwards.
        EXPECT_EQ(h[x_spacing], 10);
        EXPECT_EQ(h[y_spacing], 10);
        EXPECT_EQ(h[dummy_value], 1e30);
        EXPECT_EQ(h[row_lead_bytes], 5);
        EXPECT_EQ(h[row_trail_bytes], 15);
        EXPECT_EQ(h[first_value_column], 1);
        EXPECT_EQ(h[element_size], 4);
        EXPECT_EQ(h[storage_sense], 2);
        EXPECT_EQ(h[element_kind], kind_real);
        // The header carries no statistics of the values, so all four elements take the null
        // value.
        for (RH e : {z_min, z_max, z_mean, z_std_dev}) EXPECT_EQ(h[e], 1e30);
        EXPECT_EQ(h[display_min], -1e32) << "the display range is the frame's to complete";
        EXPECT_EQ(h.text(1), "") << "an empty null text blanks the first text element";
        EXPECT_EQ(h.text(2), "band text") << "other elements are left alone";
    }
}

// One change to the example's header and what it gives.
struct HeaderCase {
    const char* name;
    size_t line;           // index into kExample
    std::string text;      // the line's new text
    int32_t status;
};

TEST(ZmapHeader, AcceptedVariants) {
    testsupport::TempDir dir;
    const struct {
        const char* name;
        size_t line;
        std::string text;
        RH element;
        double value;
    } cases[] = {
        {"a comma after line 3's last field", 4, "3, 4, 0.0, 30.0, 100.0, 120.0,", y_max, 120},
        {"blanks after line 3's last field", 4, "3, 4, 0.0, 30.0, 100.0, 120.0   ", y_max, 120},
        {"an empty null value", 3, "15, , , 7, 1", dummy_value, -1e32},
        {"a null value that is not a finite number", 3, "15, nan, , 7, 1", dummy_value, -1e32},
        {"a null value of -99999", 3, "15, -99999.0, , 7, 1", dummy_value, -99999},
        {"line 1 in lower case", 2, "@grd, grid, 5", x_spacing, 10},
        {"blanks around GRID", 2, "@GRD1,    Grid   , 5", x_spacing, 10},
        {"a grid name with a blank", 2, "@GRID FILE, GRID, 5", x_spacing, 10},
        {"Fortran exponent letter", 4, "3, 4, 0.0, 3.0D1, 100.0, 120.0", x_spacing, 10},
        {"two rows", 4, "2, 4, 0.0, 30.0, 100.0, 120.0", y_spacing, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so exactly one line differs from the example.
        std::vector<std::string> lines = kExample;
        lines[c.line] = c.text;
        PresetRecords r(kZmapCode);
        ASSERT_EQ(read_text(dir, joined(lines, "\n") + example_values(), r), 0);
        EXPECT_EQ(r.h[c.element], c.value);
    }
    // One value per line is a layout of its own, not a missing count.
    std::vector<std::string> lines = kExample;
    // The value lines appended below still hold three values each. The expected status 0 means the
    // reader does not compare them with this count.
    lines[2] = "@GRD1, GRID, 1";
    PresetRecords r(kZmapCode);
    ASSERT_EQ(read_text(dir, joined(lines, "\n") + example_values(), r), 0);
    EXPECT_EQ(r.h[row_lead_bytes], 1);
}

TEST(ZmapHeader, NullTextGoesToTheFirstTextElement) {
    testsupport::TempDir dir;
    std::vector<std::string> lines = kExample;
    // The blanks around the text are dropped and the one inside it is kept.
    lines[3] = "15, 1.0E+30,  NULL VALUE , 7, 1";
    PresetRecords r(kZmapCode);
    ASSERT_EQ(read_text(dir, joined(lines, "\n") + example_values(), r), 0);
    EXPECT_EQ(r.h.text(1), "NULL VALUE");
}

TEST(ZmapHeader, EachMalformedHeaderHasItsStatus) {
    // Counts below 1 give kBadGridSize. A count of exactly 1 gives kBadSpacing, because the
    // division by count - 1 has no result, and so do extents that do not increase or are infinite,
    // such as 1e400, which exceeds a double. In the last case 300000 x 400000 is 1.2e11 nodes,
    // more than 32 bits can hold, so the size has to be worked out in a wider type.
    const std::vector<HeaderCase> cases = {
        {"blank line before line 1", 2, "   ", status::kEmptyLineBeforeHeader},
        {"empty line before line 1", 1, "", status::kEmptyLineBeforeHeader},
        {"line 1 starts with a blank", 2, " @GRD1, GRID, 5", status::kNoAtOnLine1},
        {"line 1 has no comma", 2, "@GRD1 GRID 5", status::kNoCommaOnLine1},
        {"line 1 is not a GRID", 2, "@GRD1, POINTS, 5", status::kNotGrid},
        {"line 1 has no second comma", 2, "@GRD1, GRID 5", status::kNoSecondCommaOnLine1},
        {"values per line not a number", 2, "@GRD1, GRID, five", status::kNotANumber},
        {"line 2 empty", 3, "", status::kEmptyLine2},
        {"line 2 without commas", 3, "15 1.0E+30", status::kNoFieldWidth},
        {"line 2 with an empty field width", 3, " , 1.0E+30, , 7, 1", status::kNoFieldWidth},
        {"no comma after the null value", 3, "15, 1.0E+30", status::kNoCommaAfterNullValue},
        {"no comma after the null text", 3, "15, 1.0E+30, NULL", status::kNoCommaAfterNullText},
        {"no comma after the decimals", 3, "15, 1.0E+30, , 7", status::kNoCommaAfterDecimals},
        {"null value not a number", 3, "15, none, , 7, 1", status::kNotANumber},
        {"start column missing", 3, "15, 1.0E+30, , 7,", status::kNotANumber},
        {"line 3 empty", 4, "", status::kEmptyLine3},
        {"line 3 without commas", 4, "3 4 0 30 100 120", status::kNoRowCount},
        {"line 3 with an empty row count", 4, ", 4, 0.0, 30.0, 100.0, 120.0", status::kNoRowCount},
        {"no comma after the nodes per row", 4, "3, 4", status::kNoCommaAfterColumns},
        {"no comma after the lowest x", 4, "3, 4, 0.0", status::kNoCommaAfterLowestX},
        {"no comma after the highest x", 4, "3, 4, 0.0, 30.0", status::kNoCommaAfterHighestX},
        {"no comma after the lowest y", 4, "3, 4, 0.0, 30.0, 100.0", status::kNoCommaAfterLowestY},
        {"nothing after the lowest y", 4, "3, 4, 0.0, 30.0, 100.0,   ", status::kNoHighestY},
        {"a coordinate that is not a number", 4, "3, 4, west, 30.0, 100.0, 120.0", status::kNotANumber},
        {"line 5 empty", 6, "", status::kEmptyLine5},
        {"line 5 without @", 6, "END", status::kNoAtOnLine5},
        {"no rows", 4, "0, 4, 0.0, 30.0, 100.0, 120.0", status::kBadGridSize},
        {"no nodes per row", 4, "3, 0, 0.0, 30.0, 100.0, 120.0", status::kBadGridSize},
        {"one row", 4, "1, 4, 0.0, 30.0, 100.0, 120.0", status::kBadSpacing},
        {"negative nodes per row", 4, "3, -4, 0.0, 30.0, 100.0, 120.0", status::kBadGridSize},
        {"highest x equal to lowest x", 4, "3, 4, 30.0, 30.0, 100.0, 120.0", status::kBadSpacing},
        {"highest y below lowest y", 4, "3, 4, 0.0, 30.0, 120.0, 100.0", status::kBadSpacing},
        {"one node per row", 4, "3, 1, 0.0, 30.0, 100.0, 120.0", status::kBadSpacing},
        {"an infinite extent", 4, "3, 4, 0.0, 1e400, 100.0, 120.0", status::kBadSpacing},
        {"no values per line", 2, "@GRD1, GRID, 0", status::kBadValuesPerLine},
        {"field width 0", 3, "0, 1.0E+30, , 7, 1", status::kBadFieldLayout},
        {"start column 0", 3, "15, 1.0E+30, , 7, 0", status::kBadFieldLayout},
        {"more nodes than the file has bytes", 4, "300000, 400000, 0.0, 30.0, 100.0, 120.0", status::kGridBeyondFile},
    };
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines = kExample;
        lines[c.line] = c.text;
        PresetRecords r(kZmapCode);
        // A plain expectation, so one wrong status does not stop the remaining cases.
        EXPECT_EQ(read_text(dir, joined(lines, "\n") + example_values(), r), c.status);
    }
}

TEST(ZmapHeader, FileEndingInsideTheHeaderIsRefused) {
    testsupport::TempDir dir;
    // Keeps 0 to 6 of the 7 lines. The longest file lacks only the closing @, and the empty one
    // must also count as a header that ends early.
    for (size_t kept = 0; kept < kExample.size(); ++kept) {
        SCOPED_TRACE("lines kept: " + std::to_string(kept));
        const std::vector<std::string> lines(kExample.begin(), kExample.begin() + static_cast<long>(kept));
        PresetRecords r(kZmapCode);
        EXPECT_EQ(read_text(dir, joined(lines, "\n"), r), status::kHeaderEnds);
    }
}

TEST(ZmapHeader, FailureKeepsWhatWasReadBefore) {
    testsupport::TempDir dir;
    std::vector<std::string> lines = kExample;
    lines[6] = "END";
    PresetRecords r(kZmapCode);
    ASSERT_EQ(read_text(dir, joined(lines, "\n"), r), status::kNoAtOnLine5);
    EXPECT_EQ(r.h[column_count], 4);
    EXPECT_EQ(r.h[row_count], 3);
    EXPECT_EQ(r.h[dummy_value], 1e30);
    EXPECT_EQ(r.h[header_size], 0) << "the header size is set only on success";
}

TEST(ZmapHeader, BinaryFileIsRefusedWithoutReadingItAsAHeader) {
    testsupport::TempDir dir;
    std::string bytes(4096, '\0');
    // Since 251 is prime, the bytes run through every value from 0 to 250 before repeating. Line
    // feeds, carriage returns and @ therefore all occur, but at places that form no header.
    for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<char>((k * 37) % 251);
    PresetRecords r(kZmapCode);
    // Only a negative status is required; which check rejects the bytes is left open.
    EXPECT_LT(read_text(dir, bytes, r, "binary.dat"), 0);
    // A file that does not exist gets a different status from an empty one, which gives
    // kHeaderEnds.
    PresetRecords missing(kZmapCode);
    EXPECT_EQ(read_zmap_header(header_test::source_for(dir.file("absent.dat")), missing.h),
              status::kEmptyLineBeforeHeader);
}

// ---------------------------------------------------------------------------
// Grids written by GDAL

// GDAL reads and writes a ZMap extent as outer node positions when told to;
// by default it takes them for cell edges.
constexpr const char* kPixelIsPoint = "ZMAP_PIXEL_IS_POINT";

// An ArcInfo ASCII grid of z = x + y for GDAL to convert.
std::string sum_grid_asc(const testsupport::TempDir& dir, int columns, int rows, double x0, double y0, double step,
                         const std::string& nodata) {
    std::ostringstream text;
    // Seventeen digits bring a double back unchanged from text. The default of six would lose the
    // half in 500000.5.
    text.precision(17);
    // The corner is given as a cell centre, so it is the position of the south-western node.
    text << "ncols " << columns << "\nnrows " << rows << "\nxllcenter " << x0 << "\nyllcenter " << y0
         << "\ncellsize " << step << "\nNODATA_value " << nodata << "\n";
    // j counts rows from the south, but this format lists the northern row first, so the loop runs
    // downwards. The values are measured from the south-western node, not from x0 and y0.
    for (int j = rows - 1; j >= 0; --j) {
        for (int i = 0; i < columns; ++i) text << (i + j) * step << " ";
        text << "\n";
    }
    return dir.write("sum.asc", text.str());
}

// The value in the first field of the first data line.
std::optional<double> first_field(const std::string& path, const GridHeaders& h) {
    std::istringstream in(testsupport::TempDir::read(path));
    std::string line;
    // Reads one line more than the header has, leaving the first data line in the variable. With a
    // header size of 7 that is eight reads.
    for (int k = 0; k <= h[header_size]; ++k)
        if (!std::getline(in, line)) return std::nullopt;
    // The start column counts from 1 and string positions from 0.
    const size_t start = static_cast<size_t>(h[first_value_column] - 1);
    // Checked before the cut, because substr would silently return a shorter field from a short
    // line.
    if (line.size() < start + static_cast<size_t>(h[row_trail_bytes])) return std::nullopt;
    return std::stod(line.substr(start, static_cast<size_t>(h[row_trail_bytes])));
}

TEST(ZmapHeader, GdalGridsMatchGdalinfo) {
    // A missing GDAL fails the test instead of skipping it, so the comparison cannot drop out
    // unnoticed.
    if (!header_test::have_program("gdal_translate")) FAIL() << "GDAL is not installed";
    // Has to be set before the first GDAL command and last until the end of the test, because both
    // the conversion and the later query must take the extent as node positions.
    testsupport::ScopedEnv point(kPixelIsPoint, "TRUE");
    testsupport::TempDir dir;
    const struct {
        const char* name;
        int columns, rows;
        double x0, y0, step;
        // The null value as written into the source grid; dummy below is the number the reader
        // must make of it.
        std::string nodata;
        double dummy;
    } cases[] = {
        {"11 by 6, unit cells", 11, 6, 0, 0, 1, "-9999", -9999},
        {"7 by 9 at 500000.5 / 4000000, cells of 25", 7, 9, 500000.5, 4000000, 25, "-99999", -99999},
        {"5 by 4, a null value of 1e30", 5, 4, -10, -20, 0.5, "1e30", 1e30},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string asc = sum_grid_asc(dir, c.columns, c.rows, c.x0, c.y0, c.step, c.nodata);
        // Every case converts to a file of its own, while the source grid is rewritten under one
        // name.
        const std::string path = dir.file("gdal" + std::to_string(n++) + ".dat");
        ASSERT_TRUE(header_test::make_fixture("gdal_translate -q -of ZMap '" + asc + "' '" + path + "'"));
        const auto oracle = header_test::gdal_grid(dir, path);
        ASSERT_TRUE(oracle.has_value());
        PresetRecords r(kZmapCode);
        ASSERT_EQ(read_zmap_header(header_test::source_for(path), r.h), 0);
        header_test::expect_grid_matches(r.h, *oracle);
        ASSERT_TRUE(oracle->nodata.has_value());
        EXPECT_EQ(r.h[dummy_value], *oracle->nodata);
        // Checked against the table as well as against GDAL, so a null value altered during the
        // conversion would not pass merely because both readers agree on it.
        EXPECT_EQ(r.h[dummy_value], c.dummy);
        // The first field holds the north-western node: columns from the west,
        // each from the north.
        const auto first = first_field(path, r.h);
        ASSERT_TRUE(first.has_value());
        // The north-western node has i = 0 and j = rows - 1. The first case gives 5 x 1 = 5 and
        // the second 8 x 25 = 200.
        EXPECT_DOUBLE_EQ(*first, (c.rows - 1) * c.step);
    }
}

// ---------------------------------------------------------------------------
// The whole path through GRDRDH

int32_t grdrdh(const std::string& path, GridHeaderRecords& records) {
    // Starts at 1, which none of the checks accept, so the call has to set it.
    int32_t result = 1;
    // The path goes with its length as a separate number, as does the length of a text element.
    GRDRDH(path.c_str(), static_cast<int32_t>(path.size()), records.iheader, records.rheader, records.cheader,
           kCHeaderLength, &result);
    return result;
}

TEST(ZmapHeader, GrdrdhReadsZmapAndRefusesADatFileThatIsNot) {
    testsupport::TempDir dir;
    const std::string path = dir.write("example.dat", joined(kExample, "\r\n") + example_values());
    GridHeaderRecords records;
    ASSERT_EQ(grdrdh(path, records), 0);
    const GridHeaders h = records.view();
    EXPECT_EQ(h[format_code], kZmapCode);
    EXPECT_EQ(h[header_size], 7);
    EXPECT_EQ(h[column_count], 4);
    // The working-grid elements are filled from the ones the header gave, here the 3 rows and the
    // spacing of 10.
    EXPECT_EQ(h[work_row_count], 3);
    EXPECT_EQ(h[work_x_spacing], 10);
    EXPECT_EQ(h[z_mean], 1e30);
    // The reader alone leaves the display range at -1e32. On the full path it is completed, and
    // its upper end becomes the 1e30 that the z elements hold.
    EXPECT_EQ(h[display_max], 1e30);

    std::string broken = joined(kExample, "\n") + example_values();
    // The replacement has the same five characters' length and changes only the row count. The
    // reader's own status must come through GRDRDH unchanged.
    broken.replace(broken.find("3, 4,"), 5, "0, 4,");
    GridHeaderRecords refused;
    EXPECT_EQ(grdrdh(dir.write("broken.dat", broken), refused), status::kBadGridSize);

    // Contains no line break and no @, so the .dat extension is all it shares with a ZMap grid.
    std::string not_zmap(512, 'x');
    not_zmap.replace(0, 12, "just a table");
    GridHeaderRecords other;
    EXPECT_EQ(grdrdh(dir.write("table.dat", not_zmap), other), -1005);
}

} // namespace
