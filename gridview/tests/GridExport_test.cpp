// Save Grid: the ten grid formats read back by GDAL and by their layouts, the
// raster exports, and the refusals that write nothing.
#include <QComboBox>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "base/BasicNumbers.h"
#include "base/FileBytes.h"
#include "gridview/coordsys/dialogs/Form_define_MapInfo_transform.h"
#include "gridview/coordsys/dialogs/tests/EpsgDialogFixture.h"
#include <QLineEdit>
#include "gridview/data/GridOutputFormats.h"
#include "gridview/data/Module_raster_output.h"
#include "gridview/tests/GridViewerDataFixture.h"
#include "testsupport/FileSizeLimit.h"
#include "testsupport/ModalDialogDriver.h"
#include "testsupport/OracleCommand.h"

namespace {

using gvtest::DataSideTest;
using Kind = platform::ScriptedUiServices::Kind;
using Panel = Tessaly::ViewerDataHost::Panel;

// Many literals below follow from this 13 x 7 size. A text row of 13 values breaks into lines of
// 5, 5 and 3, an ERMapper data file holds 4 x 91 = 364 bytes, the progress percents are round(100
// k / 7), and GDAL is expected to print "Size is 13, 7". Another size means working those numbers
// out again.
constexpr int kNx = 13, kNy = 7;

// The lines of a text file whose lines end with CR LF (a bare LF fails the test).
std::vector<std::string> crlf_lines(const std::string& path) {
    const std::string text = testsupport::TempDir::read(path);
    std::vector<std::string> lines;
    size_t start = 0;
    // The position moves past each terminator, so a file that ends in CR LF leaves no empty last
    // line, and an empty file gives an empty vector without a failure. A tail without its
    // terminator fails the test and is left out of the result.
    while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            ADD_FAILURE() << path << " ends without CR LF";
            break;
        }
        // The line is stored without its terminator. Searching it for a line feed finds a bare
        // one, because the split above happens at the full CR LF pair and a lone LF stays inside
        // the line.
        lines.push_back(text.substr(start, end - start));
        EXPECT_EQ(lines.back().find('\n'), std::string::npos) << path;
        start = end + 2;
    }
    return lines;
}

// Entry index of a format code in the Save Grid menu.
int entry_of(int32_t code) {
    const auto& entries = Tessaly::save_grid_entries();
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].code == code) return static_cast<int>(i);
    // The click handler treats -1 as no entry, as AnIndexOutsideTheMenuDoesNothing checks. A test
    // that passes a code missing from the table therefore exports nothing and fails on its missing
    // message or file.
    return -1;
}

// Reads an output with GDAL and prints its size, geotransform and the largest
// difference from the source values (nulls compared as nulls).
constexpr const char* kGdalCompare = R"(
import sys, struct, numpy as np
from osgeo import gdal
src, nx, ny, out = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
null_out = float(sys.argv[5])
raw = open(src, 'rb').read()
v = np.frombuffer(raw[512:512 + 4 * nx * ny], dtype='<f4').reshape(ny, nx)  # north row first
ds = gdal.Open(out)
a = ds.GetRasterBand(1).ReadAsArray().astype(np.float64)
gt = ds.GetGeoTransform()
valid = v > -1e30
diff = np.abs(a[valid] - v[valid].astype(np.float64)) / np.maximum(1.0, np.abs(v[valid]))
nulls_ok = bool(np.all(np.abs(a[~valid] - null_out) <= 1e-6 * abs(null_out))) if (~valid).any() else True
print(ds.RasterXSize, ds.RasterYSize, '%.9f %.9f %.9f %.9f %.9f %.9f' % gt, '%.3g' % diff.max(), nulls_ok)
)";

// Starts each test with a loaded 13 x 7 grid that holds one null node, and with both the datum and
// the projection text filled in, since the ERMapper entry refuses to run without them. A test then
// plans the dialog answers, clicks a menu entry through save(), and examines the recorded messages
// and the files in the temporary folder.
class GridExport : public DataSideTest {
protected:
    void SetUp() override {
        values_ = gvtest::smooth_values(kNx, kNy);
        for (float& v : values_) v = v * 1.37f + 0.123f;  // fractions that text outputs must carry
        // Index 3 * 13 + 4 = 43 is the fifth node of the fourth row. Of seven rows the fourth is
        // the middle one, so it is the fourth from the north as well as from the south. The null
        // is set after the scaling above, which would otherwise turn -1e32 into about -1.37e32.
        values_[static_cast<size_t>(3 * kNx + 4)] = -1e32f;  // one null node
        source_ = dir_.file("survey.grd");
        gvtest::write_grid(source_, kNx, kNy, values_);
        data_.setgridfile(source_);
        // A fatal failure here makes the test framework skip the test body, so no test goes on to
        // export a grid that did not load.
        ASSERT_EQ(data_.LoadGrid(true), 0);
        data_.details.Text_datum = "WGS84";
        data_.details.Text_projection = "SUTM54";
    }

    // Runs Save Grid entry `code` with the file dialog answering `chosen`.
    void save(int32_t code, const std::string& chosen) {
        // The answer has to be planned before the click, because the handler opens its file dialog
        // and finishes the export before it returns.
        ui_->plan_save_file({true, chosen, 1});
        data_.mnuSaveGrid_Click(entry_of(code));
    }

    std::string gdal_compare(const std::string& output, double null_out) {
        // The script's arguments are joined by blanks, so the paths must not contain any. It
        // prints the grid's size, the geotransform, the largest |output - source| / max(1,
        // |source|) over the nodes that are not null, and whether the null nodes hold null_out to
        // within one part in a million.
        const auto out = oracle::run_python(dir_, kGdalCompare,
                                            source_ + " " + std::to_string(kNx) + " " + std::to_string(kNy) + " " +
                                                output + " " + base::CStr(null_out));
        // The replacement text does not parse as numbers. The caller then reads a width of 0, and
        // its first expectation fails with this text in the message.
        return out ? *out : std::string("python or GDAL failed");
    }

    // The values run from the south row upwards and from west to east, so index 0 is the node at
    // (1000, 2000) and index 10 the one at (1100, 2000).
    std::vector<float> values_;
    std::string source_;
};

// Saves through the menu, then lets GDAL open the result, so that the header, the row order, the
// values and the nulls are judged by an independent reader. The formats missing from the table are
// covered by the tests of their layouts and of the XYZ lines.
TEST_F(GridExport, GdalReadsEveryGridFormatBackToTheSourceValues) {
    // Nodes: x 1000..1120, y 2000..2060, cells of 10; GDAL's corner is half a cell out.
    const std::string transform = "995.000000000 10.000000000 0.000000000 2065.000000000 0.000000000 -10.000000000";
    struct Case {
        int32_t code;
        const char* file;
        double null_out;
        const char* tolerance;  // largest relative difference printed
    };
    // The binary formats must return the source values exactly. The two text formats write seven
    // significant digits, which can be off by up to 5e-7 of the value, hence the limit of 1e-6.
    // The null column holds what GDAL should report at the null node: the format's own blank or
    // dummy value, or -1e32 for ERMapper.
    const Case cases[] = {
        {Tessaly::kERMapper, "out.ers", -1e32, "0"},
        {Tessaly::kSurferV7, "s7.grd", 1.70141e38, "0"},
        {Tessaly::kSurferV6, "s6.grd", 1.70141e38, "0"},
        {Tessaly::kArcInfo, "out.asc", -99999, "<1e-6"},
        {Tessaly::kGeosoftGXF, "out.gxf", -99999, "<1e-6"},
        {Tessaly::kGeoTiffFloat32, "out.tif", -99999, "0"},
    };
    for (const Case& c : cases) {
        // Clearing the recorded calls lets the message check below see this format's messages
        // alone.
        ui_->calls.clear();
        save(c.code, dir_.file(c.file));
        EXPECT_EQ(ui_->messages(), std::vector<std::string>{"Output complete"}) << c.file;
        std::string open = dir_.file(c.file);
        const std::string result = gdal_compare(open, c.null_out);
        std::istringstream in(result);
        int w = 0, h = 0;
        double gt[6] = {};
        std::string diff, nulls;
        in >> w >> h >> gt[0] >> gt[1] >> gt[2] >> gt[3] >> gt[4] >> gt[5] >> diff >> nulls;
        EXPECT_EQ(w, kNx) << c.file << ": " << result;
        EXPECT_EQ(h, kNy) << c.file;
        // GDAL's order is west edge, cell width, rotation, north edge, rotation, cell height. The
        // west edge is 1000 - 10 / 2 = 995 and the north edge 2060 + 10 / 2 = 2065. The height is
        // negative because rows count southwards from the north edge.
        const double expected[6] = {995, 10, 0, 2065, 0, -10};
        for (int k = 0; k < 6; ++k) EXPECT_NEAR(gt[k], expected[k], 1e-8) << c.file << " geotransform " << k;
        // The script prints the difference with three significant digits, so an exact match comes
        // out as the text "0" and can be compared as a string.
        if (std::string(c.tolerance) == "0") EXPECT_EQ(diff, "0") << c.file;
        else EXPECT_LT(std::stod(diff), 1e-6) << c.file;
        EXPECT_EQ(nulls, "True") << c.file;
        // The histogram takes the stem of the chosen name, so four of the cases share out.hst. It
        // already exists from the second of them on and raises no overwrite question, as the
        // message list above allows nothing but the completion text.
        EXPECT_TRUE(std::filesystem::exists(dir_.file(std::filesystem::path(c.file).stem().string() + ".hst")));
    }
    (void)transform;
}

TEST_F(GridExport, XyzLinesRunFromTheSouthWestAndLeaveNullsOutOnRequest) {
    // No comes first, while points.xyz does not exist yet. In the second pass the file is already
    // there, so the export also has its overwrite question to ask, and that needs a Yes as well.
    for (int answer : {platform::vbNo, platform::vbYes}) {
        ui_->plan_message_answer(answer);
        save(Tessaly::kXYZ, dir_.file("points.xyz"));
        const auto lines = crlf_lines(dir_.file("points.xyz"));
        EXPECT_EQ(lines[0], "          X,          Y,    points");
        // One header line and 91 nodes make 92 lines. Answering No to writing null data drops the
        // single null node and leaves 91.
        EXPECT_EQ(lines.size(), 1u + kNx * kNy - (answer == platform::vbNo ? 1 : 0));
        EXPECT_EQ(lines[1], " 1000  2000 " + Tessaly::exponent_form(values_[0]));
        EXPECT_EQ(lines[2].substr(0, 12), " 1010  2000 ");
    }
    // GDAL reads the lines once the comma header is dropped.
    const auto lines = crlf_lines(dir_.file("points.xyz"));
    std::string body;
    // This is the file of the Yes pass, so the whole 13 x 7 lattice is present for GDAL. The loop
    // starts at 1 to drop the header, and the lines are joined with plain line feeds.
    for (size_t i = 1; i < lines.size(); ++i) body += lines[i] + "\n";
    dir_.write("plain.xyz", body);
    const auto info = oracle::run("gdalinfo " + dir_.file("plain.xyz"));
    ASSERT_TRUE(info);
    EXPECT_NE(info->find("Size is 13, 7"), std::string::npos) << *info;
}

TEST_F(GridExport, BinaryLayoutsHoldTheirSizesAndTheDecimatedLattice) {
    // The 3 x 2 size table.
    const std::string small = dir_.file("small.grd");
    // The six values are all different and given south row first, so a reversed row order or
    // swapped axes would show in the lists printed below.
    gvtest::write_grid(small, 3, 2, {1, 2, 3, 4, 5, 6});
    data_.setgridfile(small);
    ASSERT_EQ(data_.LoadGrid(true), 0);
    // The sizes follow from the layouts for six nodes. Surfer 7 is 100 + 6 x 8 = 148. Free Format
    // is a 60-byte header record and two row records of 4 + 12 + 4, which gives 100. Geosoft is
    // 512 + 24, Vulcan/Micromine 80 + 512 + 48, Surfer 6 56 + 24, and Newmont 4108 + 24 = 4132.
    const std::pair<int32_t, uintmax_t> sizes[] = {{Tessaly::kSurferV7, 148}, {Tessaly::kFreeFormat, 100},
                                                    {Tessaly::kGeosoftBinary, 536}, {Tessaly::kVulcanMicromine, 640},
                                                    {Tessaly::kSurferV6, 80}, {Tessaly::kNewmont, 4132}};
    for (const auto& [code, size] : sizes) {
        // The script below opens these files by name, so the format code in the name matters:
        // size4 is Free Format, size2 Geosoft, size14 Vulcan/Micromine and size17 Newmont.
        const std::string out = dir_.file("size" + std::to_string(code) + ".grd");
        save(code, out);
        EXPECT_EQ(std::filesystem::file_size(out), size) << code;
    }
    // Layouts read by numpy: the south row first, nulls as each format keeps them.
    const auto check = oracle::run_python(dir_, R"(
import sys, struct, numpy as np
d = sys.argv[1]
ff = open(d + '/size4.grd', 'rb').read()
print(struct.unpack('<i6dfi', ff[:60]), np.frombuffer(ff[64:76], '<f4').tolist(), struct.unpack('<i', ff[60:64])[0])
g = open(d + '/size2.grd', 'rb').read()
print(struct.unpack('<5i7d', g[:76]), g[76:140] == b' ' * 64 and g[140:160] == bytes(20), struct.unpack('<4fdi', g[160:188]), g[188:512] == b' ' * 324, np.frombuffer(g[512:], '<f4').tolist())
v = open(d + '/size14.grd', 'rb').read()
print(struct.unpack('<10d', v[:80]), np.frombuffer(v[592:], '<f8').tolist())
n = open(d + '/size17.grd', 'rb').read()
print(len(n), struct.unpack('<dffddf', n[:36]), np.frombuffer(n[4108:], '<f4').tolist())
)", dir_.path().string());
    ASSERT_TRUE(check);
    const auto lines = oracle::lines_of(*check);
    // The script prints one line per file in the order Free Format, Geosoft, Vulcan/Micromine,
    // Newmont. The count is asserted first because the lines are indexed below.
    ASSERT_EQ(lines.size(), 4u);
    // The hidden Newmont entry: its header, then columns from the west, each from the south (sampled by GRDVALD).
    EXPECT_EQ(lines[3], "4132 (10.0, 3.0, 2.0, 1000.0, 2000.0, 0.0) [1.0, 4.0, 2.0, 5.0, 3.0, 6.0]");
    // The 52 on either side is the length of the header record: six doubles and one float, 48 + 4.
    // The closing 12 is the length that opens the first row record, three floats. The long null
    // value is -1e32 held as a float and widened to double by the script.
    EXPECT_EQ(lines[0], "(52, 1000.0, 1020.0, 2000.0, 2010.0, 10.0, 10.0, -1.0000000331813535e+32, 52) [1.0, 2.0, 3.0] 12");
    // The first True stands for 64 blanks and 20 zero bytes between offsets 76 and 160, the second
    // for the blanks that fill the header from 188 up to 512, where the values begin.
    EXPECT_EQ(lines[1], "(4, 2, 3, 2, 1, 10.0, 10.0, 1000.0, 2000.0, 0.0, 0.0, 1.0) True (1.0, 6.0, "
                        "-1.0000000331813535e+32, -1.0000000331813535e+32, -1e+32, 0) True "
                        "[1.0, 2.0, 3.0, 4.0, 5.0, 6.0]");
    // The header's ten doubles take 80 bytes and 512 more bytes follow them, so the script reads
    // the values from offset 592, as doubles and south row first.
    EXPECT_EQ(lines[2], "(3.0, 2.0, 10.0, 10.0, 1000.0, 1020.0, 2000.0, 2010.0, 1.0, 6.0) [1.0, 2.0, 3.0, 4.0, 5.0, 6.0]");
}

TEST_F(GridExport, TextBodiesPutFiveValuesALineAndTheDummyForNulls) {
    save(Tessaly::kArcInfo, dir_.file("g.asc"));
    const auto lines = crlf_lines(dir_.file("g.asc"));
    // A number that is not negative has a blank in its sign place, so "ncols" is followed by two
    // blanks here, while nodata_value below has one blank and then the minus sign.
    EXPECT_EQ(lines[0], "ncols  13 ");
    // The corner lies half a cell outside the first node: 1000 - 5 = 995 in x, and 2000 - 5 = 1995
    // in y on the next line.
    EXPECT_EQ(lines[2], "xllcorner  995 ");
    EXPECT_EQ(lines[3], "yllcorner  1995 ");
    EXPECT_EQ(lines[5], "nodata_value -99999 ");
    EXPECT_EQ(lines.size(), 6u + 3 * kNy);  // 13 values: 5, 5 and 3 a row
    // A value takes 14 characters, so a full line of five is 70 long and the remaining three
    // values of a row make 42. Fixed places are what let the check below cut one value out by its
    // position.
    EXPECT_EQ(lines[6].size(), 70u);
    EXPECT_EQ(lines[8].size(), 42u);
    // Row 4 from the north holds the null node at column 5.
    EXPECT_EQ(lines[6 + 3 * 3].substr(4 * 14, 14), " -9.999900E+04");
}

TEST(ExponentForm, AgreesWithTheBasicFormatPattern) {
    uint32_t seed = 7;
    std::vector<float> values = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 9.9999995f, 1e-30f, -1e32f, 1.70141e38f, 123456.7f,
                                 -0.000123f, 99999.99f};
    for (int k = 0; k < 2000; ++k) {
        // Unsigned arithmetic wraps, so the sequence is the same on each run. The bits are copied
        // into a float as they are, which spreads the samples over both signs and the whole range
        // of exponents. Patterns that are infinite or not a number are left to the second half of
        // the test.
        seed = seed * 1664525u + 1013904223u;
        float v;
        std::memcpy(&v, &seed, 4);
        if (std::isfinite(v)) values.push_back(v);
    }
    for (float v : values)
        ASSERT_EQ(Tessaly::exponent_form(v), base::Format(v, "  0.000000E+00; -0.000000E+00")) << v;
    // A value that is not a number keeps its 14 places: its text right-aligned.
    for (float v : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                    std::numeric_limits<float>::quiet_NaN()}) {
        const std::string text = base::Str(v);
        // The count of padding blanks is an unsigned subtraction, so a text longer than 14 would
        // wrap to a huge number. The assertion stops the test before that can happen.
        ASSERT_LT(text.size(), 14u);
        EXPECT_EQ(Tessaly::exponent_form(v), std::string(14 - text.size(), ' ') + text) << text;
    }
}

// ---- the writers on their own ----

// A little-endian field of `bytes` at byte `at`.
template <class T>
T field_at(const std::string& bytes, size_t at) {
    // The bytes are copied instead of read through a pointer because fields may lie at offsets
    // that are not aligned for their type, such as the double at 28. A field past the end fails
    // the test and returns zero, and the bounds test keeps the copy inside the string.
    T v{};
    if (at + sizeof(T) <= bytes.size()) std::memcpy(&v, bytes.data() + at, sizeof(T));
    else ADD_FAILURE() << "field at " << at << " past the end (" << bytes.size() << " bytes)";
    return v;
}

// A header of 3 x 2 nodes from (1000, 2000), cells of 10, null -1e32.
Tessaly::GridExportHeader small_header() {
    Tessaly::GridExportHeader h;
    // The extents agree with the counts: 1000 + 2 x 10 = 1020 and 2000 + 1 x 10 = 2010. Tests that
    // change nx or ny afterwards leave the extents as they are.
    h.nx = 3, h.ny = 2, h.xmin = 1000, h.xmax = 1020, h.ymin = 2000, h.ymax = 2010, h.dx = 10, h.dy = 10;
    // The range values -1.5 and 6.25 are exact in a float as well as a double, so the header tests
    // can compare the stored fields for equality.
    h.nullValue = -1e32f, h.zmin = -1.5f, h.zmax = 6.25f, h.zmean = 2.0f, h.zstd = 1.0f;
    return h;
}

// Writes the header of `code` and the rows at `path`; the status of the header.
int32_t write_output(const std::string& path, int32_t code, Tessaly::GridExportHeader& h,
                     const std::vector<std::vector<float>>& rows, double y0 = 2000.0) {
    Tessaly::GridOutputFile file;
    int32_t status = 99;
    // The status starts at 99, so a writer that forgot to set it would not pass for a success. The
    // header is taken by reference and may come back changed: the text formats replace nullValue
    // and Vulcan/Micromine sets writerNull, which is why callers build a new header for each file.
    Tessaly::write_grid_file(file, path, code, h, 0, status);
    if (status != 0) return status;
    // The rows are given from the south, and y moves up one cell with each. The default of 2000
    // matches the ymin of small_header(), and the XYZ lines show the result as 2000 and then 2010.
    double y = y0;
    for (std::vector<float> row : rows) {
        Tessaly::write_text_grid_rows(file, code, h, y, static_cast<int32_t>(row.size()), 1, row);
        y += h.dy;
    }
    // The output appears under its own name at the commit. A failed header returns before this
    // point and leaves nothing behind.
    file.commit();
    return status;
}

TEST_F(GridExport, BinaryHeadersHoldEveryFieldOfTheirLayouts) {
    // Surfer 7: 100 bytes of sections "DSRB", "GRID" and "DATA" with their sizes.
    Tessaly::GridExportHeader h = small_header();
    // The offsets add up section by section. The first section is an 8-byte tag and size with 4
    // bytes of content, so "GRID" starts at 12. Its content is two counts and eight doubles, 8 +
    // 64 = 72 bytes, which puts "DATA" at 20 + 72 = 92 and the first value at 100.
    ASSERT_EQ(write_output(dir_.file("s7.grd"), Tessaly::kSurferV7, h, {{1, 2, 3}, {4, 5, 6}}), 0);
    const std::string s7 = testsupport::TempDir::read(dir_.file("s7.grd"));
    ASSERT_EQ(s7.size(), 148u);
    EXPECT_EQ(s7.substr(0, 4), "DSRB");
    EXPECT_EQ(field_at<int32_t>(s7, 4), 4);
    EXPECT_EQ(field_at<int32_t>(s7, 8), 1);
    EXPECT_EQ(s7.substr(12, 4), "GRID");
    EXPECT_EQ(field_at<int32_t>(s7, 16), 72);
    // Surfer 7 stores the rows before the columns, while Surfer 6 below stores the columns first.
    // The 3 x 2 grid tells the two orders apart, which a square one would not.
    EXPECT_EQ(field_at<int32_t>(s7, 20), 2);  // rows
    EXPECT_EQ(field_at<int32_t>(s7, 24), 3);  // columns
    // In order: west and south node, the two cell sizes, the smallest and largest value, a zero,
    // and the blank value. The last one starts at 28 + 7 x 8 = 84, and its exact bits are checked
    // there once more.
    const double grid[8] = {1000, 2000, 10, 10, -1.5, 6.25, 0, 1.70141e38};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(field_at<double>(s7, 28 + 8 * k), grid[k]) << k;
    EXPECT_EQ(field_at<uint64_t>(s7, 84), 0x47DFFFFDBD19D02Cull);
    EXPECT_EQ(s7.substr(92, 4), "DATA");
    // The data section's size is in bytes: 6 values x 8 = 48. The last value therefore starts at
    // 100 + 5 x 8 = 140.
    EXPECT_EQ(field_at<int32_t>(s7, 96), 48);
    EXPECT_EQ(field_at<double>(s7, 100), 1.0);
    EXPECT_EQ(field_at<double>(s7, 140), 6.0);

    // Surfer 6: "DSBB", the counts as 2-byte integers, then six reals.
    h = small_header();
    // The header is 4 + 2 x 2 + 6 x 8 = 56 bytes, and six floats bring the file to 80. The 2-byte
    // counts are the reason a side longer than 32767 is refused in
    // HeaderFailuresReportAndLeaveNoFile.
    ASSERT_EQ(write_output(dir_.file("s6.grd"), Tessaly::kSurferV6, h, {{1, 2, 3}, {4, 5, 6}}), 0);
    const std::string s6 = testsupport::TempDir::read(dir_.file("s6.grd"));
    ASSERT_EQ(s6.size(), 80u);
    EXPECT_EQ(s6.substr(0, 4), "DSBB");
    EXPECT_EQ(field_at<int16_t>(s6, 4), 3);
    EXPECT_EQ(field_at<int16_t>(s6, 6), 2);
    const double extent[6] = {1000, 1020, 2000, 2010, -1.5, 6.25};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(field_at<double>(s6, 8 + 8 * k), extent[k]) << k;
    EXPECT_EQ(field_at<float>(s6, 56), 1.0f);
    EXPECT_EQ(field_at<float>(s6, 76), 6.0f);

    // Vulcan/Micromine: ten reals, then 64 zeros; its writer null is -1e8.
    h = small_header();
    ASSERT_EQ(write_output(dir_.file("v.grd"), Tessaly::kVulcanMicromine, h, {{1, 2, 3}, {4, 5, 6}}), 0);
    // The writer hands its own null back through the header it was given, and the rows written
    // afterwards are clipped to it, as the next test shows.
    EXPECT_EQ(h.writerNull, -1e8f);
    const std::string v = testsupport::TempDir::read(dir_.file("v.grd"));
    ASSERT_EQ(v.size(), 640u);
    EXPECT_EQ(field_at<double>(v, 72), 6.25);
    EXPECT_EQ(v.substr(80, 512), std::string(512, '\0'));
}

// Each format's row encoding, and where its nulls begin: the text formats
// take a value at or below -1e30 as null, Surfer and GeoTIFF one below it,
// Vulcan/Micromine clips at -1e8, the others keep every value as it comes.
TEST_F(GridExport, EachFormatWritesItsRowsAndNullsItsOwnWay) {
    // The values stand on both sides of each limit. -1e32, -1e30 and -9.9e29 test the null limit
    // of -1e30 from below, at it and above, and -2e8, -1e8 and -9.9e7 do the same for the clip at
    // -1e8.
    const std::vector<float> row = {0.5f, -1e32f, -1e30f, -9.9e29f, -2e8f, -1e8f, -9.9e7f};
    // The floats are widened to double here, so the values read back can be compared for equality.
    // The literal -1e32 as a double differs slightly from the same number held in a float.
    const std::vector<double> as_it_comes(row.begin(), row.end());
    const double surfer_blank = 1.70141e38;
    struct Case {
        int32_t code;
        // ERMapper is given a name without extension because its values go to that plain file and
        // its header to a separate .ers file.
        const char* file;  // the data file
        size_t element;    // bytes per value
        size_t tail;       // bytes after the row's values
        std::vector<double> values;
    };
    const Case cases[] = {
        {Tessaly::kERMapper, "e", 4, 0, as_it_comes},
        {Tessaly::kGeosoftBinary, "g.grd", 4, 0, as_it_comes},
        {Tessaly::kFreeFormat, "f.grd", 4, 4, as_it_comes},
        {Tessaly::kNewmont, "n.grd", 4, 0, as_it_comes},
        {Tessaly::kSurferV6, "s6.grd", 4, 0, {0.5, static_cast<float>(surfer_blank), -1e30f, -9.9e29f, -2e8f, -1e8f, -9.9e7f}},
        {Tessaly::kSurferV7, "s7.grd", 8, 0, {0.5, surfer_blank, -1e30f, -9.9e29f, -2e8f, -1e8f, -9.9e7f}},
        {Tessaly::kGeoTiffFloat32, "t.tif", 4, 0, {0.5, -99999.0, -1e30f, -9.9e29f, -2e8f, -1e8f, -9.9e7f}},
        {Tessaly::kVulcanMicromine, "v.grd", 8, 0, {0.5, -1e8f, -1e8f, -1e8f, -1e8f, -1e8f, -9.9e7f}},
    };
    for (const Case& c : cases) {
        Tessaly::GridExportHeader h = small_header();
        h.nx = static_cast<int32_t>(row.size());
        h.ny = 1;
        ASSERT_EQ(write_output(dir_.file(c.file), c.code, h, {row}), 0) << c.code;
        const std::string bytes = testsupport::TempDir::read(dir_.file(c.file));
        ASSERT_GE(bytes.size(), row.size() * c.element + c.tail) << c.code;
        // The row is located from the end of the file, so the test needs no header lengths. This
        // works because a single row is written and nothing but the tail follows it. For Free
        // Format the file has 60 + 4 + 28 + 4 = 96 bytes and the row starts at 96 - 4 - 28 = 64.
        // The size check above keeps the unsigned subtraction from wrapping.
        const size_t first = bytes.size() - c.tail - row.size() * c.element;
        for (size_t k = 0; k < row.size(); ++k) {
            const double got = c.element == 4 ? field_at<float>(bytes, first + 4 * k) : field_at<double>(bytes, first + 8 * k);
            EXPECT_EQ(got, c.values[k]) << c.code << " value " << k;
        }
        if (c.code == Tessaly::kFreeFormat) {
            // Seven floats take 28 bytes. The same length stands before and after the values, and
            // the closing copy is the 4-byte tail in the table above.
            EXPECT_EQ(field_at<int32_t>(bytes, first - 4), 28);  // the row record's length on either side
            EXPECT_EQ(field_at<int32_t>(bytes, bytes.size() - 4), 28);
        }
    }
    // The text formats: the declared dummy for each null, five values a line.
    for (int32_t code : {Tessaly::kGeosoftGXF, Tessaly::kArcInfo}) {
        Tessaly::GridExportHeader h = small_header();
        h.nx = static_cast<int32_t>(row.size());
        h.ny = 1;
        const std::string path = dir_.file("text" + std::to_string(code));
        ASSERT_EQ(write_output(path, code, h, {row}), 0);
        const auto lines = crlf_lines(path);
        ASSERT_GE(lines.size(), 2u);
        // Both -1e32 and -1e30 turn into the dummy -99999, while -9.9e29 lies just above the limit
        // and is written as it is. Seven values need two lines, five and then two.
        EXPECT_EQ(lines[lines.size() - 2], "  5.000000E-01 -9.999900E+04 -9.999900E+04 -9.900000E+29 -2.000000E+08")
            << code;
        EXPECT_EQ(lines.back(), " -1.000000E+08 -9.900000E+07") << code;
    }
}

TEST_F(GridExport, TextHeadersAndRowsOfTwelveValues) {
    Tessaly::GridExportHeader h = small_header();
    h.nx = 12;
    std::vector<float> row(12);
    // The values run from -2.5 to 8.5 in steps of one, so each place in the rows below is known:
    // the third line of a row holds values 10 and 11, which are 7.5 and 8.5.
    for (size_t k = 0; k < row.size(); ++k) row[k] = static_cast<float>(k) - 2.5f;
    ASSERT_EQ(write_output(dir_.file("g.gxf"), Tessaly::kGeosoftGXF, h, {row, row}), 0);
    // The header's null of -1e32 has been replaced in the caller's own copy. Code that goes on
    // using the header after the call sees the dummy, not the source's null.
    EXPECT_EQ(h.nullValue, -99999.0f);
    const std::vector<std::string> header = {
        "#POINTS ",   " 12 ",    "#ROWS ",     " 2 ",    "#PTSEPARATION ", " 10 ", "#RWSEPARATION ", " 10 ",
        "#ROTATION ", " 0 ",     "#SENSE ",    " 1 ",    "#XORIGIN ",      " 1000 ", "#YORIGIN ",   " 2000 ",
        "#ZMINIMUM ", "-1.5 ",   "#ZMAXIMUM ", " 6.25 ", "#DUMMY ",        "-99999 ", "#GRID "};
    const auto lines = crlf_lines(dir_.file("g.gxf"));
    // The header is 11 pairs of keyword and value lines and a closing "#GRID ", 23 lines, so the
    // file has 23 + 6 = 29. The size is asserted before the lines are indexed.
    ASSERT_EQ(lines.size(), header.size() + 6);  // each row 5, 5 and 2 values
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(header.size())), header);
    EXPECT_EQ(lines[header.size()], " -2.500000E+00 -1.500000E+00 -5.000000E-01  5.000000E-01  1.500000E+00");
    EXPECT_EQ(lines[header.size() + 2], "  7.500000E+00  8.500000E+00");
    EXPECT_EQ(lines[header.size() + 5], "  7.500000E+00  8.500000E+00");

    // The dummy of the text formats: a null beyond 99999 either way becomes
    // -99999; one within it stays.
    struct Null {
        float in, out;
        const char* arc_line;
    };
    for (const Null& n : {Null{-1e32f, -99999.0f, "nodata_value -99999 "}, Null{1e6f, -99999.0f, "nodata_value -99999 "},
                          Null{-99999.5f, -99999.0f, "nodata_value -99999 "}, Null{99999.0f, 99999.0f, "nodata_value  99999 "},
                          Null{-5.0f, -5.0f, "nodata_value -5 "}}) {
        Tessaly::GridExportHeader a = small_header();
        a.nullValue = n.in;
        // The row's -1e32 counts as null because it is below -1e30, not because it equals the
        // header's null. With a header null of -5, the second value is therefore written as -5,
        // which the last check of this loop reads from characters 14 to 27.
        ASSERT_EQ(write_output(dir_.file("n.asc"), Tessaly::kArcInfo, a, {{1, -1e32f, 3}}), 0);
        EXPECT_EQ(a.nullValue, n.out) << n.in;
        const auto arc = crlf_lines(dir_.file("n.asc"));
        ASSERT_EQ(arc.size(), 7u);
        EXPECT_EQ(arc[5], n.arc_line) << n.in;
        EXPECT_EQ(arc[6].substr(14, 14), Tessaly::exponent_form(n.out)) << n.in;
    }

    // XYZ: x and y in signed form, the value in exponent form; a node equal to
    // the null value is left out on request, any other value is written.
    for (bool skip : {false, true}) {
        // The header is kept at its null of -1e32, and the rows hold one value near it, -1e31.
        // That value is below the limit at which the text grids write their dummy, yet XYZ keeps
        // it, since it leaves out exact matches alone.
        Tessaly::GridExportHeader x = small_header();
        x.skipNulls = skip;
        ASSERT_EQ(write_output(dir_.file("p.xyz"), Tessaly::kXYZ, x, {{1.5f, -1e32f, -1e31f}, {-2.0f, 0.0f, -1e32f}}), 0);
        const auto xyz = crlf_lines(dir_.file("p.xyz"));
        const std::vector<std::string> all = {"          X,          Y,    p",
                                              " 1000  2000   1.500000E+00",
                                              " 1010  2000  -1.000000E+32",
                                              " 1020  2000  -1.000000E+31",
                                              " 1000  2010  -2.000000E+00",
                                              " 1010  2010   0.000000E+00",
                                              " 1020  2010  -1.000000E+32"};
        std::vector<std::string> want = all;
        // Entries 2 and 6 are the two nodes equal to the null value. The zero at (1010, 2010) and
        // the -1e31 stay.
        if (skip) want = {all[0], all[1], all[3], all[4], all[5]};
        EXPECT_EQ(xyz, want) << skip;
    }
}

TEST_F(GridExport, HeaderFailuresReportAndLeaveNoFile) {
    struct Case {
        int32_t code, nx, ny;
        int32_t status;
        const char* message;  // "" when the header is written
    };
    // A side of 32767 is the largest that a signed 2-byte count holds. Surfer 7 stores its data
    // size in a signed 4-byte integer: 16384 x 16383 x 8 = 2147352576 still fits, while 16384 x
    // 16384 x 8 = 2147483648 is one too many. Just the header is written, so these large grids
    // cost no disk space.
    const Case cases[] = {
        {Tessaly::kSurferV6, 32767, 32767, 0, ""},
        {Tessaly::kSurferV6, 32768, 2, -1, "An error occurred while writing the grid header: Overflow"},
        {Tessaly::kSurferV6, 2, 32768, -1, "An error occurred while writing the grid header: Overflow"},
        {Tessaly::kSurferV7, 16384, 16383, 0, ""},
        {Tessaly::kSurferV7, 16384, 16384, -1, "An error occurred while writing the grid header: Overflow"},
        {7, 3, 2, -1, "An error occurred while writing the grid header: format 7 is not a grid output format"},
        {Tessaly::kBilArcView, 3, 2, -1, "An error occurred while writing the grid header: format 5 is not a grid output format"},
    };
    for (const Case& c : cases) {
        ui_->calls.clear();
        Tessaly::GridExportHeader h = small_header();
        h.nx = c.nx, h.ny = c.ny;
        const std::string path = dir_.file("limit.grd");
        // The cases share one path, so the file that a successful case committed has to go before
        // a refused case can show that it leaves none.
        std::filesystem::remove(path);
        Tessaly::GridOutputFile file;
        int32_t status = 99;
        Tessaly::write_grid_file(file, path, c.code, h, 0, status);
        EXPECT_EQ(status, c.status) << c.code << " " << c.nx << "x" << c.ny;
        EXPECT_EQ(file.is_open(), c.status == 0) << c.code;
        if (c.status == 0) {
            EXPECT_TRUE(ui_->messages().empty()) << c.code;
            file.commit();
            EXPECT_TRUE(std::filesystem::exists(path));
        } else {
            EXPECT_EQ(ui_->messages(), std::vector<std::string>{c.message}) << c.code;
            EXPECT_FALSE(std::filesystem::exists(path)) << c.code;
        }
    }
    // Rows for a file that is not open, or of a format without rows, are refused.
    Tessaly::GridOutputFile closed;
    std::vector<float> row = {1, 2, 3};
    const Tessaly::GridExportHeader h = small_header();
    EXPECT_THROW(Tessaly::write_text_grid_rows(closed, Tessaly::kSurferV7, h, 0.0, 3, 1, row), std::logic_error);
    EXPECT_THROW(closed.commit(), std::logic_error);
    Tessaly::GridExportHeader g = small_header();
    Tessaly::GridOutputFile open;
    int32_t status = 99;
    Tessaly::write_grid_file(open, dir_.file("rows.grd"), Tessaly::kGeosoftBinary, g, 0, status);
    ASSERT_EQ(status, 0);
    // This output is open, so the format is what gets refused. std::invalid_argument derives from
    // std::logic_error, and the narrower type here tells this refusal from the one above.
    EXPECT_THROW(Tessaly::write_text_grid_rows(open, 7, g, 0.0, 3, 1, row), std::invalid_argument);
    // Only the first n values of a longer vector are written.
    Tessaly::write_text_grid_rows(open, Tessaly::kGeosoftBinary, g, 0.0, 2, 1, row);
    open.commit();
    // Two floats after the 512-byte header make 520 bytes. The vector held three values, and the
    // size also shows that the refused row before it left no bytes in the file.
    EXPECT_EQ(std::filesystem::file_size(dir_.file("rows.grd")), 512u + 8u);
    // A row that runs out of room is reported as it is written, and the
    // file never appears.
    Tessaly::GridOutputFile full;
    Tessaly::write_grid_file(full, dir_.file("full.grd"), Tessaly::kGeosoftBinary, g, 0, status);
    ASSERT_EQ(status, 0);
    // 40000 floats are 160000 bytes, far more than the 4096 the limit allows, so the write fails
    // during the call. The header is written before the limit is set, and the inner block lifts
    // the limit again before the checks that follow.
    std::vector<float> wide(40000, 1.5f);
    {
        testsupport::FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.active());
        EXPECT_THROW(Tessaly::write_text_grid_rows(full, Tessaly::kGeosoftBinary, g, 0.0, 40000, 1, wide),
                     base::FileError);
    }
    // Assigning a new object drops the output that was not committed, so the check below looks at
    // the folder after the unfinished file has been given up.
    full = Tessaly::GridOutputFile();
    EXPECT_FALSE(std::filesystem::exists(dir_.file("full.grd")));
}

// The Save Grid entries: caption, code, default extension, dialog filter,
// exporter and visibility of each menu index; the name offered takes the
// code's extension.
TEST(SaveGridEntries, EachIndexHasItsCodeExtensionFilterAndExporter) {
    struct Entry {
        const char* caption;
        int32_t code;
        const char* extension;
        const char* filter;
        bool raster, visible;
    };
    // The rows stand in menu order, and the loop below indexes this table by the size of the real
    // one, so a new menu entry needs its row here too. Index and code are different numbers:
    // ArcInfo is index 6 with code 9, and the codes 7, 8 and 15 are not used.
    const Entry want[14] = {
        {"ERMapper", 1, "ers", "ERMapper files (*.ers)|*.ers|All files (*.*)|*.*", false, true},
        {"Geosoft Binary", 2, "grd", "Geosoft binary files (*.grd)|*.grd|All files (*.*)|*.*", false, true},
        {"Geosoft GXF", 3, "gxf", "Geosoft exchange files (*.gxf)|*.gxf|All files (*.*)|*.*", false, true},
        {"Free Format", 4, "grd", "Free format grid files (*.grd)|*.grd|All files (*.*)|*.*", false, true},
        {"BIL (ArcView)", 5, "bil", "BIL raster files (*.bil)|*.bil|All files (*.*)|*.*", true, true},
        {"GeoTIFF Raster", 6, "tif", "TIFF raster files (*.tif)|*.tif;*.tiff|All files (*.*)|*.*", true, true},
        {"ArcInfo", 9, "asc", "ASC files (*.asc)|*.asc|All files (*.*)|*.*", false, true},
        {"XYZ", 10, "xyz", "XYZ files (*.xyz)|*.xyz|All files (*.*)|*.*", false, true},
        {"BMP/JPG for ArcView/MapInfo", 11, "bmp",
         "BMP raster files (*.bmp)|*.bmp|JPG raster files (*.jpg)|*.jpg|JPEG2000 files (*.j2k)|*.j2k|All files (*.*)|*.*",
         true, true},
        {"Surfer V6", 12, "grd", "Surfer V6 files (*.grd)|*.grd|All files (*.*)|*.*", false, true},
        {"Surfer V7", 13, "grd", "Surfer V7 files (*.grd)|*.grd|All files (*.*)|*.*", false, true},
        {"Vulcan/Micromine", 14, "grd", "Vulcan/Micromine files (*.grd)|*.grd|All files (*.*)|*.*", false, true},
        {"GeoTIFF Float32", 16, "tif", "TIFF raster files (*.tif)|*.tif;*.tiff|All files (*.*)|*.*", false, true},
        {"Newmont", 17, "grd", "Newmont files (*.grd)|*.grd|All files (*.*)|*.*", false, false},
    };
    const auto& entries = Tessaly::save_grid_entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        const Tessaly::SaveGridEntry& e = entries[i];
        EXPECT_STREQ(e.caption, want[i].caption) << i;
        EXPECT_EQ(e.code, want[i].code) << i;
        EXPECT_STREQ(e.extension, want[i].extension) << i;
        EXPECT_STREQ(e.filter, want[i].filter) << i;
        EXPECT_EQ(e.raster, want[i].raster) << i;
        EXPECT_EQ(e.visible, want[i].visible) << i;
        // The addresses are compared, so the lookup by code must return the table's own element
        // and not a copy of it.
        EXPECT_EQ(Tessaly::save_grid_entry_of_code(want[i].code), &e) << i;
    }
    for (int32_t code : {0, 7, 8, 15, 18}) EXPECT_EQ(Tessaly::save_grid_entry_of_code(code), nullptr) << code;

    // A code of the table: its extension and filter, the name's folder, the
    // trimmed name with "." and the extension. Another code: the name's own
    // extension, the filter and the name left alone.
    std::string name = "/data/run/mag.grd ", folder = "?", extension = "?", filter = "keep";
    Tessaly::choose_output_grid_file(name, 9, folder, extension, filter);
    EXPECT_EQ(name, "/data/run/mag.grd.asc");
    EXPECT_EQ(folder, "/data/run/");
    EXPECT_EQ(extension, "asc");
    EXPECT_EQ(filter, "ASC files (*.asc)|*.asc|All files (*.*)|*.*");
    name = "/data/run/mag.grd", folder = "?", extension = "?", filter = "keep";
    Tessaly::choose_output_grid_file(name, 7, folder, extension, filter);
    EXPECT_EQ(name, "/data/run/mag.grd");
    EXPECT_EQ(extension, "grd");
    EXPECT_EQ(filter, "keep");
    EXPECT_EQ(folder, "?");
}

TEST_F(GridExport, AnExistingOutDatIsNotAskedAboutButOutGrdIs) {
    // The chosen name ends in .dat, but the Geosoft entry writes .grd. The file that would be
    // replaced is therefore out.grd, and out.dat must neither cause a question nor change.
    dir_.write("out.dat", "not mine to replace");
    save(Tessaly::kGeosoftBinary, dir_.file("out.dat"));
    EXPECT_EQ(ui_->messages(), std::vector<std::string>{"Output complete"});
    EXPECT_EQ(testsupport::TempDir::read(dir_.file("out.dat")), "not mine to replace");
    EXPECT_EQ(std::filesystem::file_size(dir_.file("out.grd")), 512u + 4 * kNx * kNy);
    EXPECT_TRUE(std::filesystem::exists(dir_.file("out.hst")));
    ui_->calls.clear();
    // The first save has created out.grd, so choosing out.dat again now meets an existing output.
    // The No ends the export there: the question is the one message, and no completion follows.
    ui_->plan_message_answer(platform::vbNo);
    const auto before = testsupport::TempDir::read(dir_.file("out.grd"));
    save(Tessaly::kGeosoftBinary, dir_.file("out.dat"));
    EXPECT_EQ(ui_->messages(), std::vector<std::string>{"That file already, exists, overwrite?"});
}

TEST_F(GridExport, ErmapperWritesItsTwoFilesAndTheHistogram) {
    save(Tessaly::kERMapper, dir_.file("g.ers"));
    EXPECT_TRUE(std::filesystem::exists(dir_.file("g.ers")));
    // The values go to the file without extension, 4 bytes each with no header, 4 x 91 = 364
    // bytes. The .ers file beside it holds text only.
    EXPECT_EQ(std::filesystem::file_size(dir_.file("g")), 4u * kNx * kNy);
    EXPECT_TRUE(std::filesystem::exists(dir_.file("g.hst")));
    const auto lines = crlf_lines(dir_.file("g.ers"));
    EXPECT_EQ(lines.size(), 31u);
    // The easting given is the west edge of the grid, 1000 - 5 = 995, and not its first node. The
    // cell number in y equals the number of rows.
    EXPECT_EQ(lines[23], "         Eastings                =  995");
    EXPECT_EQ(lines[27], "       RegistrationCellY         = 7");
    // The fixture's datum text WGS84 lets the export start but does not reach the header. The
    // names written come from the viewer library state, which the cases below fill in.
    EXPECT_EQ(lines[7], "     Datum          = \"RAW\"");  // the viewer's own names are unset
    EXPECT_EQ(lines[15], "       NullCellValue             = -1e+32");

    // The header takes the viewer's own names only when both are set, and the
    // literal -1e+32 only for a null value below -1e30.
    struct Case {
        const char* datum;
        const char* projection;
        float null_value;
        const char* datum_line;
        const char* projection_line;
        const char* null_line;
    };
    const Case cases[] = {
        {"GDA94", "MGA55", -1e32f, "     Datum          = \"GDA94\"", "     Projection     = \"MGA55\"",
         "       NullCellValue             = -1e+32"},
        {"GDA94", "", -1e30f, "     Datum          = \"RAW\"", "     Projection     = \"RAW\"",
         "       NullCellValue             = -1E+30"},
        {"", "MGA55", -99999.0f, "     Datum          = \"RAW\"", "     Projection     = \"RAW\"",
         "       NullCellValue             = -99999"},
    };
    for (const Case& c : cases) {
        Tessaly::viewer_library_state().ermapper_datum = c.datum;
        Tessaly::viewer_library_state().ermapper_projection = c.projection;
        Tessaly::GridExportHeader h;
        h.nx = 2, h.ny = 2, h.dx = h.dy = 1, h.nullValue = c.null_value;
        Tessaly::GridOutputFile file;
        int32_t status = -1;
        // The path has no extension here, and the writer adds .ers for the header itself, which is
        // the file read back below.
        Tessaly::write_grid_file(file, dir_.file("named"), Tessaly::kERMapper, h, 0, status);
        ASSERT_EQ(status, 0);
        file.commit();
        const auto named = crlf_lines(dir_.file("named.ers"));
        ASSERT_EQ(named.size(), 31u);
        EXPECT_EQ(named[7], c.datum_line) << c.datum << "/" << c.projection;
        EXPECT_EQ(named[8], c.projection_line) << c.datum << "/" << c.projection;
        EXPECT_EQ(named[15], c.null_line) << c.null_value;
    }
}

TEST_F(GridExport, RefusalsWriteNothing) {
    // ERMapper without a datum box, a raster source with a grid entry, ArcInfo
    // with unequal cells, Surfer 6 past 32767 columns, an EPSG code beyond 65535.
    data_.details.Text_datum = "  ";
    data_.mnuSaveGrid_Click(entry_of(Tessaly::kERMapper));
    EXPECT_EQ(ui_->messages().back(), "You have not specified the Datum to use for this grid");

    Tessaly::GridExportHeader h;
    // One header serves three refusals or successes: 40000 columns are too many for Surfer 6's
    // 2-byte counts but fit the 4-byte counts of Surfer 7, and the unequal cells of 1 and 2 are
    // what ArcInfo rejects.
    h.nx = 40000, h.ny = 2, h.dx = 1, h.dy = 2;
    Tessaly::GridOutputFile file;
    int32_t status = 0;
    Tessaly::write_grid_file(file, dir_.file("wide.grd"), Tessaly::kSurferV6, h, 0, status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(ui_->messages().back(), "An error occurred while writing the grid header: Overflow");
    // The header succeeds, but the output is not committed. The scan at the end of the test must
    // therefore not find wide7.grd, although its header was written.
    Tessaly::write_grid_file(file, dir_.file("wide7.grd"), Tessaly::kSurferV7, h, 0, status);
    EXPECT_EQ(status, 0);
    Tessaly::write_grid_file(file, dir_.file("cells.asc"), Tessaly::kArcInfo, h, 0, status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(ui_->messages().back(), "The output cell x and y sizes must be identical for ARC output");

    // A GeoTIFF key holds an unsigned 2-byte number, at most 65535, so 70000 cannot be stored. The
    // export stops before it asks for a file.
    Module_projections::coordsys_state().viewer_epsg_code = 70000;
    data_.mnuSaveGrid_Click(entry_of(Tessaly::kGeoTiffFloat32));
    // Searching backwards from position 0 can match at the start alone, so this tests that the
    // message begins with the given text and leaves the reason after it open.
    EXPECT_EQ(ui_->messages().back().rfind("An error occurred while writing the GeoTIFF header: ", 0), 0u);
    EXPECT_TRUE(ui_->calls_of(Kind::SaveFile).empty());

    // What may remain is the source grid, its .sun companion and folders. Anything else would be a
    // trace of one of the refused exports.
    for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
        EXPECT_TRUE(e.path().filename() == "survey.grd" || e.path().filename() == "survey.sun" ||
                    e.is_directory())
            << e.path();
}

// Save Grid first closes the panels that share the picture, then refuses a
// grid format for a source whose header says it is a raster image.
TEST_F(GridExport, RasterSourcesTakeOnlyTheRasterEntries) {
    struct Case {
        int32_t format, element_bytes, bands, element_kind;
        bool raster;
    };
    // The rows pair sources that count as a picture with near misses. Format 1 needs one byte per
    // element and three or four bands, so two bands or four bytes make it a grid again. Format 15
    // is a picture with one byte per element but not with four.
    const Case cases[] = {
        {1, 1, 3, 0, true},  {1, 1, 4, 0, true},  {1, 1, 2, 0, false}, {1, 4, 3, 0, false},
        {4, 4, 1, 2, true},  {5, 4, 1, 2, true},  {6, 4, 1, 2, true},  {15, 1, 3, 1, true},
        {15, 4, 1, 2, false}, {2, 1, 3, 0, false},
    };
    const auto kept = grid_.int_header;
    for (const Case& c : cases) {
        ui_->calls.clear();
        host_.panels[Panel::details] = true;
        host_.panels[Panel::colour_table] = true;
        // The header is put back before each case, because a case overwrites four of its fields
        // and the next one must not inherit them.
        grid_.int_header = kept;
        grid_.I(1) = c.format, grid_.I(5) = c.element_bytes, grid_.I(2) = c.bands, grid_.I(7) = c.element_kind;
        // The dialog is planned to be cancelled. A grid source gets as far as the dialog and stops
        // there, which shows that it was not refused, without writing a file. A raster source must
        // not reach the dialog at all.
        ui_->plan_save_file({false, "", 1});
        data_.mnuSaveGrid_Click(entry_of(Tessaly::kSurferV7));
        EXPECT_FALSE(host_.panel_visible(Panel::details)) << c.format;
        EXPECT_FALSE(host_.panel_visible(Panel::colour_table)) << c.format;
        if (c.raster) {
            EXPECT_EQ(ui_->messages(), std::vector<std::string>{"You cannot write out a raster file using the specified format"})
                << c.format << " " << c.element_bytes << " " << c.bands << " " << c.element_kind;
            EXPECT_TRUE(ui_->calls_of(Kind::SaveFile).empty()) << c.format;
        } else {
            EXPECT_TRUE(ui_->messages().empty()) << c.format << " " << c.element_bytes << " " << c.bands;
            EXPECT_EQ(ui_->calls_of(Kind::SaveFile).size(), 1u) << c.format;
            EXPECT_FALSE(host_.progress_shown) << "the cancelled dialog leaves no progress bar";
        }
    }
}

// Rows read in place from the working grid and rows sampled through GRDVALD
// (a working grid the in-place reader does not take) make the same files.
TEST_F(GridExport, SampledRowsMatchTheRowsReadInPlace) {
    const int32_t codes[] = {Tessaly::kArcInfo, Tessaly::kERMapper, Tessaly::kGeoTiffFloat32, Tessaly::kSurferV7};
    std::vector<std::string> in_place;
    for (int32_t code : codes) {
        save(code, dir_.file("inplace" + std::to_string(code) + ".out"));
        // The chosen name ends in .out, and the export puts its own extension there: inplace9.asc
        // for ArcInfo, for example. ERMapper's values are in the file without extension, so the
        // comparison reads that one and not the header.
        const std::string data = code == Tessaly::kERMapper ? dir_.file("inplace1")
                                                             : dir_.file("inplace" + std::to_string(code) + "." +
                                                                         Tessaly::save_grid_entry_of_code(code)->extension);
        in_place.push_back(testsupport::TempDir::read(data));
        // Without this check, two empty files would compare as equal below and the test would
        // prove nothing.
        ASSERT_FALSE(in_place.back().empty()) << code;
    }
    {
        // Four extra bytes change the size of the working grid, so it no longer qualifies for
        // reading in place and the rows are sampled. The nodes themselves are unchanged, which is
        // why the second set of files must match the first byte for byte.
        std::ofstream extra(grid_.temp_grid_file, std::ios::binary | std::ios::app);
        extra.write("\0\0\0\0", 4);
    }
    for (size_t k = 0; k < std::size(codes); ++k) {
        const int32_t code = codes[k];
        save(code, dir_.file("sampled" + std::to_string(code) + ".out"));
        const std::string data = code == Tessaly::kERMapper ? dir_.file("sampled1")
                                                             : dir_.file("sampled" + std::to_string(code) + "." +
                                                                         Tessaly::save_grid_entry_of_code(code)->extension);
        EXPECT_EQ(testsupport::TempDir::read(data), in_place[k]) << code;
    }
}

// A working grid cut short is never read past its end: the nodes it lacks
// are exported as nulls, not as whatever lies beyond the file.
TEST_F(GridExport, AWorkingGridCutShortGivesNullsForTheNodesItLacks) {
    // Eight bytes are two floats, the last two columns of the southern row. In the output, which
    // starts with that row, they are values 11 and 12, and value 10 is the last one that survives.
    std::filesystem::resize_file(grid_.temp_grid_file, std::filesystem::file_size(grid_.temp_grid_file) - 8);
    save(Tessaly::kSurferV7, dir_.file("short.grd"));
    // The script skips the 100-byte Surfer 7 header and counts the blanks: two missing nodes and
    // the source's own null make three.
    const auto out = oracle::run_python(dir_, R"(
import sys, numpy as np
b = open(sys.argv[1], 'rb').read()
v = np.frombuffer(b[100:], '<f8')
print(len(v), int((v == 1.70141e38).sum()), v[11] == 1.70141e38 and v[12] == 1.70141e38, '%.4f' % v[10])
)", dir_.file("short.grd"));
    ASSERT_TRUE(out);
    // The working grid stores its rows north first: the two values cut off
    // end the southern row, the first one written; the source's own null
    // node is the third null.
    const float kept = values_[10];
    EXPECT_EQ(*out, std::to_string(kNx * kNy) + " 3 True " + base::Format(kept, "0.0000") + "\n");
}

TEST_F(GridExport, AFullDiskLeavesTheOldFileAndNoCompletion) {
    const std::string out = dir_.write("full.grd", "an older grid");
    // The older file makes the export ask before overwriting. The Yes lets it go on to the write
    // that is meant to fail.
    ui_->plan_message_answer(platform::vbYes);
    {
        // The finished file would be 100 + 91 x 8 = 828 bytes, so a limit of 600 leaves room for
        // the header and runs out among the rows.
        testsupport::FileSizeLimit limit(600);
        ASSERT_TRUE(limit.active());
        save(Tessaly::kSurferV7, out);
    }
    // The old content survives although the overwrite was agreed to, because the new grid replaces
    // it at the commit, which is not reached.
    EXPECT_EQ(testsupport::TempDir::read(out), "an older grid");
    const auto messages = ui_->messages();
    // The two messages are the overwrite question and the error. A completion text would make a
    // third.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].rfind("An error occurred while writing the grid file: ", 0), 0u) << messages[1];
    EXPECT_FALSE(std::filesystem::exists(dir_.file("full.hst")));
    EXPECT_FALSE(host_.progress_shown);
}

// An index before the first entry or past the last is no entry: nothing is
// closed, asked or written.
TEST_F(GridExport, AnIndexOutsideTheMenuDoesNothing) {
    ui_->calls.clear();
    // The two values are the nearest ones outside the valid range, and -1 is also what entry_of()
    // returns for an unknown code. The panel is opened first because a valid entry would close it,
    // so its staying open shows that nothing was started.
    for (const int index : {-1, static_cast<int>(Tessaly::save_grid_entries().size())}) {
        SCOPED_TRACE(index);
        host_.panels[Panel::details] = true;
        data_.mnuSaveGrid_Click(index);
        EXPECT_TRUE(host_.panel_visible(Panel::details));
        EXPECT_TRUE(ui_->calls.empty());
    }
}

TEST_F(GridExport, OneSaveGridAtATime) {
    int nested = 0;
    // The export lets pending events run as it progresses, and this hook clicks the menu again
    // from inside one of those calls. The counter limits the attempt to the first call. A second
    // export that got through would show as a second file dialog and a second completion message.
    ui_->during_process_events = [&] {
        if (nested++ == 0) data_.mnuSaveGrid_Click(entry_of(Tessaly::kSurferV7));
    };
    save(Tessaly::kGeosoftBinary, dir_.file("first.grd"));
    // This makes sure the hook ran at all; otherwise the two checks below would pass without a
    // nested click.
    EXPECT_GT(nested, 0);
    EXPECT_EQ(ui_->calls_of(Kind::SaveFile).size(), 1u);
    EXPECT_EQ(ui_->messages(), std::vector<std::string>{"Output complete"});
}

// The progress bar starts at 0 and then shows the rounded percent of the rows
// (the columns for Newmont) written, each new percent once, letting pending
// events run at each; it is shown while the rows are written and hidden after.
TEST_F(GridExport, ProgressShowsEachNewRoundedPercentOfTheRows) {
    // The list starts with two zeros. One is the bar's starting value, the other comes from the
    // first of 250 rows, whose percent is round(0.4) = 0. A row adds 0.4 percent, so no whole
    // number up to 100 is skipped, and the list has 102 values.
    std::vector<int> up_to_a_hundred = {0};
    for (int p = 0; p <= 100; ++p) up_to_a_hundred.push_back(p);
    struct Case {
        int32_t nx, ny, code;
        std::vector<int> values;
    };
    // With seven rows the steps are 14.29, 28.57, 42.86 and so on, rounded to 14, 29 and 43.
    // Newmont writes columns, so its 3 x 2 grid moves in thirds, while Geosoft moves in halves on
    // the same grid. The 13 x 7 cases must stay first, since they use the grid loaded by the
    // fixture and the later cases replace it.
    const Case cases[] = {
        {kNx, kNy, Tessaly::kSurferV7, {0, 14, 29, 43, 57, 71, 86, 100}},
        {kNx, kNy, Tessaly::kArcInfo, {0, 14, 29, 43, 57, 71, 86, 100}},
        {3, 2, Tessaly::kNewmont, {0, 33, 67, 100}},
        {3, 2, Tessaly::kGeosoftBinary, {0, 50, 100}},
        // 250 rows: the percent after row k is round(0.4 k), so most repeat.
        {2, 250, Tessaly::kGeosoftBinary, up_to_a_hundred},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nx << " x " << c.ny << ", code " << c.code);
        if (c.nx != kNx || c.ny != kNy) {
            const std::string other = dir_.file("other.grd");
            gvtest::write_grid(other, c.nx, c.ny, gvtest::smooth_values(c.nx, c.ny));
            data_.setgridfile(other);
            ASSERT_EQ(data_.LoadGrid(true), 0);
        }
        // The counters are cleared after the loading above, so whatever that did to them does not
        // count towards the export.
        host_.progress_values.clear();
        ui_->process_events_count = 0;
        std::vector<bool> shown_while_writing;
        ui_->during_process_events = [&] { shown_while_writing.push_back(host_.progress_shown); };
        save(c.code, dir_.file("progress.out"));
        // The hook refers to a vector that ends with this pass of the loop, so it is removed
        // before the vector goes away.
        ui_->during_process_events = nullptr;
        EXPECT_EQ(host_.progress_values, c.values);
        // The starting 0 is shown without letting events run, so there is one run of events fewer
        // than there are values.
        EXPECT_EQ(ui_->process_events_count, static_cast<int>(c.values.size()) - 1);
        EXPECT_EQ(shown_while_writing, std::vector<bool>(c.values.size() - 1, true));
        EXPECT_FALSE(host_.progress_shown);
    }
}

// Save Grid closes the panels sharing the picture first; with no rendered
// picture, or with neither a working grid nor an image, it stops there. The
// name proposed is the defined output name's, else the grid's, with the
// format's extension, in its folder.
TEST_F(GridExport, NothingToExportAndTheNameTheDialogProposes) {
    const std::string bitmap = grid_.bitmap_file, working = grid_.temp_grid_file;
    struct Gone {
        bool bitmap, working;
    };
    // Each case removes one of the two things an export needs. The panels must close all the same,
    // because closing them comes before the check, and the empty call list shows that neither a
    // message nor a dialog followed.
    for (const Gone g : {Gone{true, false}, Gone{false, true}}) {
        SCOPED_TRACE(testing::Message() << "no bitmap " << g.bitmap << ", no working grid " << g.working);
        grid_.bitmap_file = g.bitmap ? "" : bitmap;
        grid_.temp_grid_file = g.working ? "" : working;
        host_.calls.clear();
        host_.panels[Panel::details] = true;
        host_.panels[Panel::colour_table] = true;
        ui_->calls.clear();
        data_.mnuSaveGrid_Click(entry_of(Tessaly::kSurferV7));
        EXPECT_FALSE(host_.panel_visible(Panel::details));
        EXPECT_FALSE(host_.panel_visible(Panel::colour_table));
        EXPECT_EQ(host_.count("close_profile_display"), 1);
        EXPECT_TRUE(ui_->calls.empty());
    }
    // Both names are put back because the second half of the test needs a grid that can be
    // exported.
    grid_.bitmap_file = bitmap, grid_.temp_grid_file = working;

    struct Proposal {
        const char* defined;  // "" for none
        int32_t code;
        const char* name;
        const char* extension;
    };
    // The cases without a defined name come first, because a name given to
    // DefineOutputGridFileName stays in force for the cases after it. In the last case the name
    // lies in a subfolder, and the dialog should open there with the bare file name.
    const Proposal proposals[] = {
        {"", Tessaly::kGeosoftGXF, "survey.gxf", "gxf"},
        {"", Tessaly::kERMapper, "survey.ers", "ers"},
        {"result.ers", Tessaly::kArcInfo, "result.asc", "asc"},
        {"sub/deeper.grd", Tessaly::kXYZ, "deeper.xyz", "xyz"},
    };
    // The comparison of folders below asks the file system whether both paths are the same place,
    // which fails for a folder that does not exist.
    std::filesystem::create_directories(dir_.file("sub"));
    for (const Proposal& p : proposals) {
        SCOPED_TRACE(p.name);
        if (*p.defined) data_.DefineOutputGridFileName(dir_.file(p.defined));
        ui_->calls.clear();
        ui_->plan_save_file({false, "", 1});
        data_.mnuSaveGrid_Click(entry_of(p.code));
        const auto asked = ui_->calls_of(Kind::SaveFile);
        ASSERT_EQ(asked.size(), 1u);
        const platform::FileDialogRequest& r = asked[0].file;
        EXPECT_EQ(r.title, "Select Output File");
        EXPECT_EQ(r.initial_name, p.name);
        EXPECT_TRUE(std::filesystem::equivalent(
            r.initial_folder, std::filesystem::path(dir_.file(p.defined)).parent_path()))
            << r.initial_folder;
        EXPECT_EQ(r.default_extension, p.extension);
        EXPECT_EQ(r.filter_index, 1);
        ASSERT_FALSE(r.filter.empty());
        EXPECT_EQ(r.filter[0].second, std::string("*.") + p.extension);
        EXPECT_TRUE(ui_->messages().empty()) << ui_->messages().front();
    }
}

// An ERMapper export needs both the datum and the projection box; the XYZ
// export asks its null question under its own title.
TEST_F(GridExport, ErmapperNeedsItsProjectionAndXyzAsksAboutNulls) {
    // The datum from the fixture is still set, so the blank projection is the one thing missing,
    // and the message must name it.
    data_.details.Text_projection = " ";
    save(Tessaly::kERMapper, dir_.file("p.ers"));
    EXPECT_EQ(ui_->messages(), std::vector<std::string>{"You have not specified the projection for this grid"});
    EXPECT_TRUE(ui_->calls_of(Kind::SaveFile).empty());
    EXPECT_FALSE(std::filesystem::exists(dir_.file("p.ers")));

    ui_->calls.clear();
    ui_->plan_message_answer(platform::vbYes);
    save(Tessaly::kXYZ, dir_.file("q.xyz"));
    const auto boxes = ui_->calls_of(Kind::MessageBox);
    // The null question comes first and the completion last. q.xyz does not exist yet, so no
    // overwrite question falls between them.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].prompt, "Write null data to output file?");
    EXPECT_EQ(boxes[0].title, "Save null data");
    EXPECT_EQ(boxes[0].style, platform::vbYesNo);
    EXPECT_EQ(boxes[1].prompt, "Output complete");
}

// The overwrite question covers every file the export writes: the ERMapper
// data file without extension as well as its header.
TEST_F(GridExport, ErmapperAsksBeforeReplacingItsDataFile) {
    // The header g.ers does not exist, just the data file g. A check of the chosen name alone
    // would ask nothing and replace the older data.
    dir_.write("g", "an older data file");
    ui_->plan_message_answer(platform::vbNo);
    save(Tessaly::kERMapper, dir_.file("g.ers"));
    EXPECT_EQ(ui_->messages(), std::vector<std::string>{"That file already, exists, overwrite?"});
    EXPECT_EQ(testsupport::TempDir::read(dir_.file("g")), "an older data file");
    EXPECT_FALSE(std::filesystem::exists(dir_.file("g.ers")));
}

// ---- raster exports ----

class RasterExport : public DataSideTest {
protected:
    void SetUp() override {
        source_ = dir_.file("survey.grd");
        // The nodes are x 100..108 and y 46..50 in cells of 2, so the picture's edges are 99, 109,
        // 45 and 51. Five columns are chosen with care: a row of 15 colour bytes is padded to 16
        // in a bitmap, and a width divisible by four would have no padding to test.
        gvtest::write_grid(source_, 5, 3, gvtest::smooth_values(5, 3), 100.0, 46.0, 2.0, 2.0);
        data_.setgridfile(source_);
        ASSERT_EQ(data_.LoadGrid(true), 0);
    }
    void save(int32_t code, const std::string& chosen) {
        ui_->plan_save_file({true, chosen, 1});
        data_.mnuSaveGrid_Click(entry_of(code));
    }
    // The rendered picture, top row first.
    QImage rendered() const {
        return QImage(QString::fromStdString(grid_.bitmap_file)).convertToFormat(QImage::Format_RGB888);
    }
    std::string source_;
};

TEST_F(RasterExport, BilRowsDropThePaddingAndGdalPlacesThePixelsOnTheNodes) {
    save(Tessaly::kBilArcView, dir_.file("pic.bil"));
    EXPECT_EQ(ui_->messages(), std::vector<std::string>{"Output complete"});
    const std::string bil = testsupport::TempDir::read(dir_.file("pic.bil"));
    // The size is asserted before the bytes are indexed. With the padding left in, the file would
    // have 48 bytes in place of 45.
    ASSERT_EQ(bil.size(), 3u * 15);  // 5 columns, 3 rows, 3 bands: rows of 15 bytes, not 16
    const QImage picture = rendered();
    for (int r = 0; r < 3; ++r)
        for (int x = 0; x < 5; ++x) {
            const QRgb p = picture.pixel(x, r);
            // A row holds its five red values, then five green, then five blue, which gives the
            // offsets 0, 5 and 10. The cast is needed because char may be signed, and a value of
            // 200 would then compare as -56.
            EXPECT_EQ(static_cast<uint8_t>(bil[static_cast<size_t>(r * 15 + x)]), qRed(p));
            EXPECT_EQ(static_cast<uint8_t>(bil[static_cast<size_t>(r * 15 + 5 + x)]), qGreen(p));
            EXPECT_EQ(static_cast<uint8_t>(bil[static_cast<size_t>(r * 15 + 10 + x)]), qBlue(p));
        }
    const auto hdr = crlf_lines(dir_.file("pic.hdr"));
    // The .hdr file names the centre of the upper left pixel, which is the node at (100, 50). GDAL
    // reports the corner of that pixel, half a cell further out at (99, 51), in the check below.
    EXPECT_EQ(hdr[3], "ULXMAP            100 M");
    EXPECT_EQ(hdr[4], "ULYMAP            50 M");
    EXPECT_EQ(hdr[24], "BANDROWBYTES      5");
    EXPECT_EQ(hdr[25], "TOTALROWBYTES     15");
    const auto info = oracle::run("gdalinfo " + dir_.file("pic.bil"));
    ASSERT_TRUE(info);
    EXPECT_NE(info->find("Origin = (99.000000000000000,51.000000000000000)"), std::string::npos) << *info;
    const auto tab = crlf_lines(dir_.file("pic.tab"));
    // The four corners of the image, half a cell beyond the outer nodes.
    for (const char* corner : {"  (99.0000000,51.00000000) (0,0) Label \"Pt 1\",",
                               "  (109.0000000,51.00000000) (5,0) Label \"Pt 2\",",
                               "  (109.0000000,45.00000000) (5,3) Label \"Pt 3\",",
                               "  (99.0000000,45.00000000) (0,3) Label \"Pt 4\""})
        EXPECT_NE(std::find(tab.begin(), tab.end(), corner), tab.end()) << corner;
}

TEST_F(RasterExport, GeoTiffRgbMatchesTheBitmapAndCarriesItsKeys) {
    // The code lives in state shared by the whole program, and the export takes it from there.
    // Both GDAL and listgeo must find it in the file.
    Module_projections::coordsys_state().viewer_epsg_code = 28355;
    save(Tessaly::kGeoTiffRaster, dir_.file("pic.tif"));
    EXPECT_EQ(ui_->messages(), std::vector<std::string>{"Output complete"});
    const auto info = oracle::run("gdalinfo " + dir_.file("pic.tif"));
    ASSERT_TRUE(info);
    EXPECT_NE(info->find("Origin = (99.000000000000000,51.000000000000000)"), std::string::npos) << *info;
    EXPECT_NE(info->find("28355"), std::string::npos) << *info;
    const auto keys = oracle::run("listgeo " + dir_.file("pic.tif"));
    ASSERT_TRUE(keys);
    EXPECT_NE(keys->find("PCS = 28355"), std::string::npos) << *keys;
    EXPECT_NE(keys->find("ModelTypeProjected"), std::string::npos) << *keys;
    EXPECT_NE(keys->find("RasterPixelIsArea"), std::string::npos) << *keys;
    // GDAL reads both pictures into arrays of bands, rows and columns from the top, so the
    // comparison does not depend on how either file stores its rows or orders its colours.
    const auto same = oracle::run_python(dir_, R"(
import sys, numpy as np
from osgeo import gdal
t = gdal.Open(sys.argv[1]).ReadAsArray()
b = gdal.Open(sys.argv[2]).ReadAsArray()
print(t.shape == b.shape and bool((t == b).all()))
)", dir_.file("pic.tif") + " " + grid_.bitmap_file);
    ASSERT_TRUE(same);
    EXPECT_EQ(*same, "True\n");
    const auto world = crlf_lines(dir_.file("pic.tfw"));
    // A world file gives the pixel width, two rotations, the negative pixel height, and then the
    // centre of the upper left pixel. That centre is the node (100, 50), as in the BIL header.
    EXPECT_EQ(world, (std::vector<std::string>{" 2", "0", "0", "-2", " 100", " 50"}));
}

// With a registry loaded, a GeoTIFF export asks for its code in the EPSG Codes
// dialog: Done's code goes into the file and the details box, Cancel writes
// nothing.
TEST_F(RasterExport, GeoTiffTakesItsCodeFromTheEpsgCodesDialog) {
    auto& coordsys = Module_projections::coordsys_state();
    coordsys.registry = epsg_dialog_test::fixture_registry();
    coordsys.viewer_epsg_code = 28355;
    // The action has to be set up before save(), because the dialog is modal and save() does not
    // return until it has been closed. It also checks that the dialog starts from the current code
    // before looking up another.
    testsupport::when_modal_opens<Form_utility_define_EPSG_codes>([](Form_utility_define_EPSG_codes& d) {
        EXPECT_EQ(d.Text_EPSG_code->text(), "28355");
        d.Text_lookup_EPSG_code->setText("32755");
        QTest::mouseClick(d.Command_lookup_epsg, Qt::LeftButton);
        QTest::mouseClick(d.Command_done, Qt::LeftButton);
    });
    save(Tessaly::kGeoTiffRaster, dir_.file("utm.tif"));
    EXPECT_EQ(ui_->messages(), std::vector<std::string>{"Output complete"});
    EXPECT_EQ(data_.details.Text_EPSG_code, "32755");
    const auto keys = oracle::run("listgeo " + dir_.file("utm.tif"));
    ASSERT_TRUE(keys);
    EXPECT_NE(keys->find("PCS = 32755"), std::string::npos) << *keys;

    ui_->calls.clear();
    testsupport::when_modal_opens<Form_utility_define_EPSG_codes>(
        [](Form_utility_define_EPSG_codes& d) { QTest::mouseClick(d.Command_cancel, Qt::LeftButton); });
    save(Tessaly::kGeoTiffRaster, dir_.file("cancelled.tif"));
    EXPECT_TRUE(ui_->calls_of(Kind::SaveFile).empty());
    EXPECT_FALSE(std::filesystem::exists(dir_.file("cancelled.tif")));
    // The registry is shared between tests. Emptying it keeps the code chooser from opening in a
    // later export that does not expect it.
    coordsys.registry = EPSGRegistry{};
}

// With no registry loaded, a GeoTIFF export reads the EPSG definitions file of
// the install folder and asks for its code; a file that cannot be read leaves
// the registry empty and the export goes on with the current code.
TEST_F(RasterExport, GeoTiffReadsTheDefinitionsFileWhenNoRegistryIsLoaded) {
    auto& coordsys = Module_projections::coordsys_state();
    // The definitions file is looked for in the install folder, so the folder is set before the
    // file is saved and stays set until the end of the test.
    Module_API_utilities::startup_folders().install_folder = dir_.path().string();
    coordsys.registry = epsg_dialog_test::fixture_registry();
    int32_t status = -1;
    load_coordinate_file::save_epsg_definitions(Module_projections::epsg_definitions_file(), status);
    ASSERT_EQ(status, 0);
    // The registry was filled just to write the file. With it emptied again, the projected systems
    // counted after the export must have come from the file.
    coordsys.registry = EPSGRegistry{};
    coordsys.viewer_epsg_code = 28355;
    bool asked = false;
    testsupport::when_modal_opens<Form_utility_define_EPSG_codes>([&](Form_utility_define_EPSG_codes& d) {
        asked = true;
        QTest::mouseClick(d.Command_done, Qt::LeftButton);
    });
    save(Tessaly::kGeoTiffRaster, dir_.file("read.tif"));
    EXPECT_TRUE(asked);
    EXPECT_GT(coordsys.registry.epsg_definitions.projected_crs_count, 0);
    EXPECT_EQ(ui_->messages(), std::vector<std::string>{"Output complete"});

    coordsys.registry = EPSGRegistry{};
    // This replaces the good definitions file by one that cannot be read. The registry is emptied
    // again first, so that the export has to try the file.
    dir_.write("QOR_EPSG_definitions.dat", "not a definitions file");
    ui_->calls.clear();
    // Should the chooser open all the same, it is cancelled and seen.
    asked = false;
    // The timer fires as soon as an event loop runs. If the chooser opened against expectation,
    // its own loop would run this and cancel it, so the test would fail instead of hanging.
    QTimer::singleShot(0, [&] {
        if (auto* d = qobject_cast<Form_utility_define_EPSG_codes*>(QApplication::activeModalWidget())) {
            asked = true;
            QTest::mouseClick(d->Command_cancel, Qt::LeftButton);
        }
    });
    save(Tessaly::kGeoTiffRaster, dir_.file("unread.tif"));
    // If no dialog opened, the timer may still be waiting. It refers to a local variable, so it is
    // run here, before the test can end.
    QCoreApplication::processEvents();
    EXPECT_FALSE(asked);
    EXPECT_EQ(coordsys.registry.epsg_definitions.projected_crs_count, 0);
    EXPECT_TRUE(std::filesystem::exists(dir_.file("unread.tif")));
    const auto keys = oracle::run("listgeo " + dir_.file("unread.tif"));
    ASSERT_TRUE(keys);
    EXPECT_NE(keys->find("PCS = 28355"), std::string::npos) << *keys;
    Module_API_utilities::reset_startup_folders();
}

// The "Define MapInfo Projection" dialog opens before each BMP/JPG export; the
// clause its Continue keeps is the .tab's coordinate system.
TEST_F(RasterExport, BmpAndJpegWithWorldFilesAndTables) {
    // Planned again before each save, because each export opens the dialog anew and would wait for
    // an answer.
    auto continue_with_utm55 = [] {
        testsupport::when_modal_opens<Form_define_MapInfo_transform>([](Form_define_MapInfo_transform& d) {
            d.Combo_group->setCurrentIndex(3);
            d.Combo_system->setCurrentIndex(54);
            QTest::mouseClick(d.Command_save, Qt::LeftButton);
        });
    };
    continue_with_utm55();
    save(Tessaly::kBmpJpgArcViewMapInfo, dir_.file("pic.bmp"));
    // The bitmap export is a byte for byte copy of the rendered picture, not a newly encoded one.
    EXPECT_EQ(testsupport::TempDir::read(dir_.file("pic.bmp")), testsupport::TempDir::read(grid_.bitmap_file));
    EXPECT_TRUE(std::filesystem::exists(dir_.file("pic.bmpw")));
    const auto info = oracle::run("gdalinfo " + dir_.file("pic.bmp"));
    ASSERT_TRUE(info);
    EXPECT_NE(info->find("Origin = (99.000000000000000,51.000000000000000)"), std::string::npos) << *info;

    continue_with_utm55();
    save(Tessaly::kBmpJpgArcViewMapInfo, dir_.file("photo.jpg"));
    EXPECT_TRUE(std::filesystem::exists(dir_.file("photo.jpgw")));
    const auto tab = testsupport::TempDir::read(dir_.file("photo.tab"));
    EXPECT_NE(tab.find("File \"photo.jpg\""), std::string::npos) << tab;
    // The clause is UTM zone 55 south: the central meridian is 55 x 6 - 183 = 147, and the false
    // northing of 10000000 belongs to the southern hemisphere. It shows that the choice made in
    // the dialog reached the table.
    EXPECT_NE(tab.find("  CoordSys Earth Projection  8,104, 7, 147, 0, 0.9996, 500000, 10000000"), std::string::npos)
        << tab;
    // Without the world file, the position GDAL reports below has to come from the table.
    std::filesystem::remove(dir_.file("photo.jpgw"));
    const auto jpeg = oracle::run("gdalinfo " + dir_.file("photo.jpg"));
    ASSERT_TRUE(jpeg);
    EXPECT_NE(jpeg->find("Size is 5, 3"), std::string::npos);
    EXPECT_NE(jpeg->find("Origin = (99.000000000000000,51.000000000000000)"), std::string::npos) << *jpeg;

    ui_->calls.clear();
    continue_with_utm55();
    // A TIFF name is refused under this entry, after the dialog and the file choice. No .hdr
    // companion may be left, and the same holds for the upper-case ending tried next.
    save(Tessaly::kBmpJpgArcViewMapInfo, dir_.file("wrong.tif"));
    EXPECT_EQ(ui_->messages(), std::vector<std::string>{"You cannot write out a raster file using the specified format"});
    EXPECT_FALSE(std::filesystem::exists(dir_.file("wrong.hdr")));
    ui_->calls.clear();
    continue_with_utm55();
    save(Tessaly::kBmpJpgArcViewMapInfo, dir_.file("wrong.TIFF"));
    EXPECT_EQ(ui_->messages(), std::vector<std::string>{"You cannot write out a raster file using the specified format"});
    EXPECT_FALSE(std::filesystem::exists(dir_.file("wrong.hdr")));

    // Cancel abandons the export before its file is asked for.
    ui_->calls.clear();
    testsupport::when_modal_opens<Form_define_MapInfo_transform>(
        [](Form_define_MapInfo_transform& d) { QTest::mouseClick(d.Command_cancel, Qt::LeftButton); });
    save(Tessaly::kBmpJpgArcViewMapInfo, dir_.file("cancelled.bmp"));
    EXPECT_TRUE(ui_->calls_of(Kind::SaveFile).empty());
    EXPECT_FALSE(std::filesystem::exists(dir_.file("cancelled.bmp")));

    // A list of a single group is still offered.
    ui_->calls.clear();
    // With one group there is nothing to choose between, but the dialog must still open, as it is
    // also the place to cancel the export.
    Module_projections::coordsys_state().mapinfo_group_count = 1;
    bool asked = false;
    testsupport::when_modal_opens<Form_define_MapInfo_transform>([&](Form_define_MapInfo_transform& d) {
        asked = true;
        EXPECT_EQ(d.Combo_group->count(), 1);
        QTest::mouseClick(d.Command_cancel, Qt::LeftButton);
    });
    save(Tessaly::kBmpJpgArcViewMapInfo, dir_.file("single.bmp"));
    EXPECT_TRUE(asked);
    EXPECT_TRUE(ui_->calls_of(Kind::SaveFile).empty());
}

// The overwrite question looks at the picture the chosen name writes: a .jpeg
// or upper-case name writes .jpg, a .J2K name .j2k, any other a .bmp. No
// leaves the older picture as it was.
TEST_F(RasterExport, TheOverwriteQuestionLooksAtThePictureTheNameWrites) {
    const struct {
        const char* existing;
        const char* chosen;
    } cases[] = {{"photo.jpg", "photo.jpeg"}, {"shot.j2k", "shot.J2K"}, {"pic.bmp", "pic.png"}};
    // In each pair the chosen name differs from the existing file, so a check of the chosen name
    // itself would find nothing and replace the older picture without asking.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        dir_.write(c.existing, "an older picture");
        ui_->calls.clear();
        testsupport::when_modal_opens<Form_define_MapInfo_transform>(
            [](Form_define_MapInfo_transform& d) { QTest::mouseClick(d.Command_save, Qt::LeftButton); });
        ui_->plan_message_answer(platform::vbNo);
        save(Tessaly::kBmpJpgArcViewMapInfo, dir_.file(c.chosen));
        EXPECT_EQ(ui_->messages(), std::vector<std::string>{"That file already, exists, overwrite?"});
        EXPECT_EQ(testsupport::TempDir::read(dir_.file(c.existing)), "an older picture");
    }
}

// The image path writes .jpg, .j2k or .bmp whatever the chosen extension; the
// table and the world file name the file written, so GDAL places each one.
// Without an extension the export is a bitmap.
TEST_F(RasterExport, EachChosenNameGivesAPictureItsCompanionsName) {
    const struct {
        const char* chosen;
        const char* image;
        const char* world;
    } cases[] = {
        {"photo.jpeg", "photo.jpg", "photo.jpgw"},
        {"upper.JPG", "upper.jpg", "upper.jpgw"},
        {"shot.png", "shot.bmp", "shot.bmpw"},
        {"plain", "plain.bmp", "plain.bmpw"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        int32_t status = 99;
        // Called directly, without menu or dialogs. The numbers are the first and last node, the
        // cell size and the count in x, then the same in y, and then the EPSG code, 0 for none.
        // They must match the fixture's 5 x 3 picture, or the export rejects it.
        Module_raster_output::export_raster_image(grid_.bitmap_file, dir_.file(c.chosen), Tessaly::kBmpJpgArcViewMapInfo,
                                                  100, 108, 2, 5, 46, 50, 2, 3, 0, status);
        EXPECT_EQ(status, 0) << ::testing::PrintToString(ui_->messages());
        ASSERT_TRUE(std::filesystem::exists(dir_.file(c.image)));
        EXPECT_TRUE(std::filesystem::exists(dir_.file(c.world)));
        const std::string stem = std::filesystem::path(c.image).stem().string();
        const auto tab = testsupport::TempDir::read(dir_.file(stem + ".tab"));
        EXPECT_NE(tab.find(std::string("File \"") + c.image + "\""), std::string::npos) << tab;
        EXPECT_EQ(crlf_lines(dir_.file(stem + ".hdr"))[7], "NCOLS             5");
        const auto info = oracle::run("gdalinfo '" + dir_.file(c.image) + "'");
        ASSERT_TRUE(info);
        EXPECT_NE(info->find("Size is 5, 3"), std::string::npos) << *info;
        // The table is GDAL's first choice; without it the world file places the picture.
        std::filesystem::remove(dir_.file(stem + ".tab"));
        const auto placed = oracle::run("gdalinfo '" + dir_.file(c.image) + "'");
        ASSERT_TRUE(placed);
        EXPECT_NE(placed->find("Origin = (99.000000000000000,51.000000000000000)"), std::string::npos) << *placed;
    }
    EXPECT_TRUE(ui_->messages().empty()) << ui_->messages().front();

    // JPEG 2000: the image library's encoder needs 32 pixels a side for its
    // resolution levels. A smaller picture fails with the library's reason and
    // leaves no file; a larger one is written and placed.
    int32_t status = 99;
    Module_raster_output::export_raster_image(grid_.bitmap_file, dir_.file("small.j2k"), Tessaly::kBmpJpgArcViewMapInfo,
                                              100, 108, 2, 5, 46, 50, 2, 3, 0, status);
    EXPECT_EQ(status, -1);
    ASSERT_EQ(ui_->messages().size(), 1u);
    EXPECT_EQ(ui_->messages()[0].rfind("An error occurred while projecting the grid: ", 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(dir_.file("small.j2k")));
    const std::string large = dir_.file("large.grd");
    // The extents passed below follow from this grid: 100 + 39 x 2 = 178 and 46 + 35 x 2 = 116.
    // The corner GDAL reports is half a cell beyond them, at 99 and 117.
    gvtest::write_grid(large, 40, 36, gvtest::smooth_values(40, 36), 100.0, 46.0, 2.0, 2.0);
    data_.setgridfile(large);
    ASSERT_EQ(data_.LoadGrid(true), 0);
    Module_raster_output::export_raster_image(grid_.bitmap_file, dir_.file("wavelet.j2k"),
                                              Tessaly::kBmpJpgArcViewMapInfo, 100, 178, 2, 40, 46, 116, 2, 36, 0, status);
    EXPECT_EQ(status, 0) << ::testing::PrintToString(ui_->messages());
    EXPECT_TRUE(std::filesystem::exists(dir_.file("wavelet.j2kw")));
    EXPECT_NE(testsupport::TempDir::read(dir_.file("wavelet.tab")).find("File \"wavelet.j2k\""), std::string::npos);
    std::filesystem::remove(dir_.file("wavelet.tab"));
    const auto info = oracle::run("gdalinfo '" + dir_.file("wavelet.j2k") + "'");
    ASSERT_TRUE(info);
    EXPECT_NE(info->find("Size is 40, 36"), std::string::npos) << *info;
    EXPECT_NE(info->find("Origin = (99.000000000000000,117.000000000000000)"), std::string::npos) << *info;
}

// A bitmap the image library does not know, or one of another size than the
// grid, is no image to export; an EPSG code too large for a GeoTIFF key stops
// the GeoTIFF before any row.
TEST_F(RasterExport, InvalidBitmapsAndCodesWriteNoImage) {
    const std::string junk = dir_.write("junk.dat", "not a bitmap");
    int32_t status = 99;
    Module_raster_output::export_raster_image(junk, dir_.file("a.jpg"), Tessaly::kBmpJpgArcViewMapInfo, 100, 108, 2, 5,
                                              46, 50, 2, 3, 0, status);
    EXPECT_EQ(status, -1);
    EXPECT_FALSE(std::filesystem::exists(dir_.file("a.jpg")));
    for (const int32_t code : {Tessaly::kBilArcView, Tessaly::kGeoTiffRaster}) {
        status = 99;
        // The count of 6 columns does not match the bitmap's 5, and that alone makes the picture
        // invalid for both the BIL and the GeoTIFF entry.
        Module_raster_output::export_raster_image(grid_.bitmap_file, dir_.file("b.bil"), code, 100, 108, 2, 6, 46, 50, 2,
                                                  3, 0, status);
        EXPECT_EQ(status, -1) << code;
    }
    EXPECT_FALSE(std::filesystem::exists(dir_.file("b.bil")));
    EXPECT_FALSE(std::filesystem::exists(dir_.file("b.tif")));
    // One message comes from the unreadable file and one from each of the two entries given the
    // wrong width.
    EXPECT_EQ(ui_->messages(), std::vector<std::string>(3, "The current image is not valid"));
    ui_->calls.clear();
    Module_raster_output::export_raster_image(grid_.bitmap_file, dir_.file("c.tif"), Tessaly::kGeoTiffRaster, 100, 108,
                                              2, 5, 46, 50, 2, 3, 70000, status);
    EXPECT_EQ(status, -1);
    ASSERT_EQ(ui_->messages().size(), 1u);
    EXPECT_EQ(ui_->messages()[0].rfind("An error occurred while writing the GeoTIFF header: ", 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(dir_.file("c.tif")));
}

TEST(GeoTiffLayout, StripsAndEntriesAsTiffdumpReadsThem) {
    struct Case {
        int columns, rows;
        int64_t rows_per_strip, strips;
    };
    // Strips hold up to 8192 bytes. A row of 1000 pixels is 3000 bytes, so two fit and ten rows
    // make five strips; a row of 3000 pixels is 9000 bytes and gets a strip to itself. The small
    // pictures are also expected to have one row per strip, although more would fit.
    const Case cases[] = {{10, 2, 1, 2}, {1000, 10, 2, 5}, {3000, 10, 1, 10}, {7, 1, 1, 1}, {1, 3, 1, 3}};
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        const auto layout = Module_raster_output::geotiff_strip_layout(c.rows, 3 * c.columns);
        EXPECT_EQ(layout.rows_per_strip, c.rows_per_strip) << c.columns;
        EXPECT_EQ(layout.strips, c.strips) << c.columns;
        const std::string path = dir.file("strip.tif");
        {
            // The inner block closes the stream, so the whole file is on disk before the tools
            // open it.
            std::ofstream out(path, std::ios::binary);
            Module_raster_output::write_geotiff_header(out, false, 0, 0, c.columns, c.rows, 1, 1, 3, 0, 0, 0, 0, 0, 0);
            out << std::string(static_cast<size_t>(3 * c.columns * c.rows), '\x40');
        }
        const auto dump = oracle::run("tiffdump " + path);
        ASSERT_TRUE(dump);
        // Matches the type, its number and the count that tiffdump prints for each directory
        // entry, such as "LONG (4) 1<". Counting the matches gives the number of entries, 13
        // without an EPSG code.
        const std::regex entry(R"([A-Z]+ \(\d+\) \d+<)");
        EXPECT_EQ(std::distance(std::sregex_iterator(dump->begin(), dump->end(), entry), std::sregex_iterator()), 13)
            << *dump;
        EXPECT_NE(dump->find("RowsPerStrip (278) LONG (4) 1<" + std::to_string(c.rows_per_strip) + ">"),
                  std::string::npos)
            << *dump;
        // Without an EPSG code the key directory holds two keys in 12 values.
        EXPECT_NE(dump->find("SHORT (3) 12<1 1 0 2 1024 0 1 1 1025 0 1 1>"), std::string::npos) << *dump;
        // Asking for a checksum makes GDAL read the pixels as well as the header, so the strips
        // themselves are used.
        const auto info = oracle::run("gdalinfo -checksum " + path);
        ASSERT_TRUE(info) << c.columns;
        EXPECT_NE(info->find("Size is " + std::to_string(c.columns) + ", " + std::to_string(c.rows)),
                  std::string::npos);
    }
    // The least code, 1, is written as the projected system's key: three keys in 16 values.
    {
        const std::string path = dir.file("code1.tif");
        {
            std::ofstream out(path, std::ios::binary);
            Module_raster_output::write_geotiff_header(out, false, 0, 0, 2, 2, 1, 1, 3, 0, 0, 0, 0, 0, 1);
            out << std::string(12, '\x40');
        }
        const auto dump = oracle::run("tiffdump " + path);
        ASSERT_TRUE(dump);
        // The directory is written in groups of four numbers: one group that ends with the count
        // of keys, then one per key. Three keys make 16 values, and the last group is key 3072
        // with the code 1.
        EXPECT_NE(dump->find("SHORT (3) 16<1 1 0 3 1024 0 1 1 1025 0 1 1 3072 0 1 1>"), std::string::npos) << *dump;
    }
    // A Float32 row of exactly 8192 bytes is a strip of its own.
    EXPECT_EQ(Module_raster_output::geotiff_strip_layout(10, 4 * 2048).rows_per_strip, 1);
    // A row of 8196 bytes is over the strip size, but a strip still holds at least one row. In the
    // next line two rows of 4096 bytes fill a strip exactly.
    EXPECT_EQ(Module_raster_output::geotiff_strip_layout(10, 4 * 2049).rows_per_strip, 1);
    EXPECT_EQ(Module_raster_output::geotiff_strip_layout(10, 4 * 1024).rows_per_strip, 2);
    // The text includes its closing zero byte, so the expected strings are built with an explicit
    // length: six characters and the zero make 7. Built from the literal alone, they would stop
    // before the zero.
    EXPECT_EQ(Module_raster_output::geotiff_nodata_text(-99999.0f), std::string("-99999\0", 7));
    EXPECT_EQ(Module_raster_output::geotiff_nodata_text(2.5f), std::string("2.5\0", 4));
    EXPECT_EQ(Module_raster_output::geotiff_nodata_text(2.55f), std::string("2.55\0", 5));
    // Image data past the 32-bit offsets: refused before anything is written.
    std::ostringstream huge;
    // 40000 x 40000 pixels of 3 bytes are 4.8e9 bytes, beyond the 4294967295 that a 32-bit offset
    // can reach. The stream must still be empty afterwards, so the size has to be checked before
    // the first byte goes out.
    EXPECT_THROW(Module_raster_output::write_geotiff_header(huge, false, 0, 0, 40000, 40000, 1, 1, 3, 0, 0, 0, 0, 0, 0),
                 std::overflow_error);
    EXPECT_TRUE(huge.str().empty());
    // The number is written without a zero before its decimal point, ".5" for 0.5.
    EXPECT_NE(Module_raster_output::geotiff_metadata_text(0.5f, 2, 1, 0.25f).find(">.5</Item>"), std::string::npos);
}

} // namespace
