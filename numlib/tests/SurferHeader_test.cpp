// Surfer grid header reader: Surfer 6 binary and text and Surfer 7 files built
// here byte by byte, broken and truncated files, and grids written by GDAL and
// GMT compared with gdalinfo and gmt grdinfo.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "HeaderReaderTesting.h"
#include "numlib/gridfile/GRDRDH.h"

namespace {

using namespace gridfile;
using header_test::PresetRecords;
using header_test::Read;

// Surfer 6 text and binary files share one format code, so their separate statuses also show which
// form the reader took the file for. The Surfer 7 refusals tested below all give the same status,
// whatever is wrong with the sections.
constexpr int32_t kSurfer7Unusable = -2019;
constexpr int32_t kSurfer6TextIncomplete = -2020;
constexpr int32_t kSurfer6BinaryShort = -2021;

// Little-endian byte builders.
template <class T>
void put(std::string& out, T value) {
    const auto bits = std::bit_cast<std::array<unsigned char, sizeof(T)>>(value);
    for (std::size_t k = 0; k < sizeof(T); ++k) {
        // The lowest byte goes out first on either kind of machine, so an int16_t of 3 becomes 03
        // 00. The argument's type sets the width of the field, which is why callers write
        // int32_t{1}, 1.5f or 2.5 and not a bare integer.
        const std::size_t index = std::endian::native == std::endian::little ? k : sizeof(T) - 1 - k;
        out.push_back(static_cast<char>(bits[index]));
    }
}

std::string surfer6_binary(int16_t nx, int16_t ny, double x0, double x1, double y0, double y1, double z0 = 1,
                           double z1 = 2) {
    // The header is 4 + 2 + 2 + 6 x 8 = 56 bytes, the size the reader must report. The column
    // count comes before the row count, the reverse of the Surfer 7 grid section.
    std::string out = "DSBB";
    put(out, nx);
    put(out, ny);
    for (double v : {x0, x1, y0, y1, z0, z1}) put(out, v);
    // A negative count makes the product negative and no values are written, so a test that wants
    // bytes there has to add them itself.
    for (int k = 0; k < nx * ny; ++k) put(out, 1.5f);
    return out;
}

// Exactly four characters of the name are copied. The length counts the bytes after this 8-byte
// head, so the next section starts at 8 + length from here.
std::string tag(const char* name, int32_t length) {
    std::string out(name, 4);
    put(out, length);
    return out;
}

// The defaults give an x maximum of 100 + 2 x 5 = 110 and a y maximum of 200 + 1 x 10 = 210. Rows
// and columns differ, as do the two spacings, so exchanged axes change the result.
struct Grid7 {
    int32_t rows = 2;
    int32_t columns = 3;
    double x0 = 100, y0 = 200, dx = 5, dy = 10, z0 = 1, z1 = 9, turn = 0, blank = 1.70141e38;
};

// The fields take 2 x 4 + 8 x 8 = 72 bytes, and a longer section is filled up with zeros. The
// length must not be below 72: the difference would turn into a huge unsigned size when the string
// is resized.
std::string grid_section(const Grid7& g, int32_t length = 72) {
    std::string out = tag("GRID", length);
    put(out, g.rows);
    put(out, g.columns);
    for (double v : {g.x0, g.y0, g.dx, g.dy, g.z0, g.z1, g.turn, g.blank}) put(out, v);
    out.resize(out.size() + static_cast<std::size_t>(length - 72), '\0');
    return out;
}

std::string data_section(const Grid7& g) {
    // Counts of zero or less give an empty section, which also avoids multiplying the most
    // negative counts. Very large positive counts would still overflow here, so the test that uses
    // them builds its DATA section by hand.
    const int32_t count = g.rows > 0 && g.columns > 0 ? g.rows * g.columns : 0;
    std::string out = tag("DATA", count * 8);
    for (int k = 0; k < count; ++k) put(out, 2.5);
    return out;
}

std::string version_section() {
    std::string out = tag("DSRB", 4);
    put(out, int32_t{1});
    return out;
}

// The parts take 12 bytes for the version, 80 for the grid section and 8 for the DATA head, so the
// values begin at byte 100.
std::string surfer7(const Grid7& g) { return version_section() + grid_section(g) + data_section(g); }

// The reader has finished before this returns, so the next call may write over the same file name.
// The format code is handed over and not detected, which lets a test pair a file with the wrong
// code.
Read read_bytes(const testsupport::TempDir& dir, const std::string& bytes, int32_t code) {
    const std::string path = dir.write("surfer.grd", bytes);
    return header_test::run_reader(read_surfer_header, code, header_test::binary_source_for(path));
}

// The Surfer 6 blank value 0x7EFFFFEE (1.70141e38 in single precision), widened.
const double kSurfer6Blank = static_cast<double>(std::bit_cast<float>(uint32_t{0x7EFFFFEE}));

TEST(SurferHeader, Surfer6BlankValue) {
    EXPECT_EQ(kSurfer6Blank, 1.701410009187828e38);
    if (!oracle::program_exists(oracle::kPython)) FAIL() << "no Python";
    // Packing as a 4-byte float rounds 1.70141e38 to single precision, and unpacking widens it
    // again, so Python arrives at the constant without using its bit pattern.
    const auto out = oracle::run(std::string(oracle::kPython) +
                                 " -c \"import struct; print(repr(struct.unpack('<f', struct.pack('<f', 1.70141e38))[0]))\"");
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(std::stod(*out), kSurfer6Blank);
}

TEST(SurferHeader, Surfer6BinaryAndText) {
    testsupport::TempDir dir;
    const Read binary = read_bytes(dir, surfer6_binary(3, 2, 0, 10, 0, 5, -1, 4), kFormatSurfer6);
    // The y line has a comma between its numbers where the others have a blank, and both must be
    // accepted as separators.
    const Read text = read_bytes(dir, "DSAA\n3 2\n0 10\n0,5\n-1 4\n1 2 3\n4 5 6\n", kFormatSurfer6);
    struct Case {
        const char* what;
        const Read& read;
        // For binary files the header size is in bytes, 56; for text it counts the 5 lines before
        // the values, and the element size is then 1.
        int32_t lines_or_bytes;
        int32_t size;
    };
    for (const Case& c : {Case{"binary", binary, 56, 4}, Case{"text", text, 5, 1}}) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.read.status, 0);
        const GridHeaders& h = c.read.records.h;
        EXPECT_EQ(h[column_count], 3);
        EXPECT_EQ(h[row_count], 2);
        // x min is stored as eight zero bytes: it reads as 0.
        EXPECT_EQ(h[x_min], 0.0);
        EXPECT_EQ(h[x_max], 10.0);
        EXPECT_EQ(h[y_min], 0.0);
        EXPECT_EQ(h[y_max], 5.0);
        // Only the extents are stored, so the spacing is derived from the nodes: 10 / (3 - 1) = 5
        // along x and 5 / (2 - 1) = 5 along y.
        EXPECT_EQ(h[x_spacing], 5.0);
        EXPECT_EQ(h[y_spacing], 5.0);
        // The z range must come from the header and not from the values: the binary file holds
        // nothing but 1.5 and the text file runs from 1 to 6.
        EXPECT_EQ(h[z_min], -1.0);
        EXPECT_EQ(h[z_max], 4.0);
        EXPECT_EQ(h[header_size], c.lines_or_bytes);
        EXPECT_EQ(h[element_size], c.size);
        EXPECT_EQ(h[element_kind], kind_real);
        EXPECT_EQ(h[storage_sense], 1);
        EXPECT_EQ(h[dummy_value], kSurfer6Blank);
        // The header holds neither a mean nor a standard deviation, so both are marked unknown
        // with the blank value.
        EXPECT_EQ(h[z_mean], kSurfer6Blank);
        EXPECT_EQ(h[z_std_dev], kSurfer6Blank);
        EXPECT_EQ(h[rotation], 0.0);
    }
}

TEST(SurferHeader, Surfer7Grid) {
    testsupport::TempDir dir;
    Grid7 g;
    // A turn and a blank value other than the defaults show that both are taken from the file. The
    // mean and the standard deviation must then follow the file's own blank, not the Surfer 6 one.
    g.turn = 30;
    g.blank = -99999;
    const Read r = read_bytes(dir, surfer7(g), kFormatSurfer7);
    ASSERT_EQ(r.status, 0);
    const GridHeaders& h = r.records.h;
    EXPECT_EQ(h[rotation], 30.0);
    EXPECT_EQ(h[dummy_value], -99999.0);
    EXPECT_EQ(h[z_mean], -99999.0);
    EXPECT_EQ(h[z_std_dev], -99999.0);
    EXPECT_EQ(h[header_size], 100);
    EXPECT_EQ(h[element_size], 8);
    EXPECT_EQ(h[element_kind], kind_real);
    EXPECT_EQ(h[storage_sense], 1);
    EXPECT_EQ(h[row_count], 2);
    EXPECT_EQ(h[column_count], 3);
    EXPECT_EQ(h[x_min], 100.0);
    EXPECT_EQ(h[x_max], 110.0);
    EXPECT_EQ(h[y_min], 200.0);
    EXPECT_EQ(h[y_max], 210.0);
    EXPECT_EQ(h[z_min], 1.0);
    EXPECT_EQ(h[z_max], 9.0);
}

// Sections are found by their tags and lengths: a longer version or grid
// section, or a fault section before the values, moves the values, and the
// header size says where they are.
TEST(SurferHeader, Surfer7SectionsFoundByTagsAndLengths) {
    Grid7 g;
    std::string long_version = tag("DSRB", 8);
    put(long_version, int32_t{2});
    put(long_version, int32_t{0});
    std::string faults = tag("FLTI", 8);
    put(faults, int32_t{1});
    put(faults, int32_t{2});
    struct Case {
        const char* what;
        std::string bytes;
        int32_t data_at;
    };
    // The expected offsets add up the sections before the values, with 8 bytes for each head. A
    // longer version gives 16 + 80 + 8 = 104, a grid section of 80 bytes 12 + 88 + 8 = 108, and
    // faults before the data 12 + 80 + 16 + 8 = 116. Faults after the data change nothing.
    const std::vector<Case> cases = {
        {"version of 8 bytes", long_version + grid_section(g) + data_section(g), 104},
        {"grid section of 80 bytes", version_section() + grid_section(g, 80) + data_section(g), 108},
        {"fault section before the data", version_section() + grid_section(g) + faults + data_section(g), 116},
        {"fault section after the data", surfer7(g) + faults, 100},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Read r = read_bytes(dir, c.bytes, kFormatSurfer7);
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(r.records.h[header_size], c.data_at);
        // The offset alone would not show that the grid section was read from its own place; this
        // extent depends on the origin, column count and spacing inside it.
        EXPECT_EQ(r.records.h[x_max], 110.0);
    }
}

TEST(SurferHeader, BrokenFilesAreRefused) {
    struct Case {
        const char* what;
        std::string bytes;
        int32_t code;
        int32_t status;
    };
    const std::string good6 = surfer6_binary(3, 2, 0, 10, 0, 5);
    Grid7 g;
    Grid7 no_rows = g;
    no_rows.rows = 0;
    Grid7 flat = g;
    flat.dx = 0;
    Grid7 negative = g;
    negative.columns = -3;
    // Each count is valid by itself, but the values would need about 2^65 bytes. In signed 64-bit
    // arithmetic that wraps to a negative number, which a file of any length would seem to
    // satisfy.
    Grid7 huge = g;
    huge.rows = huge.columns = 0x7FFFFFFF;
    // Two negative counts have a positive product, here 2^62, and 8 bytes a value make it 2^65,
    // which wraps to 0 in 64 bits. Testing the product is not enough; each count has to be tested.
    Grid7 least = g;
    least.rows = least.columns = INT32_MIN;
    const std::string head7 = version_section() + grid_section(g);
    // The six values the grid needs are present, but the section states only 40 bytes. "Values
    // cut" is the opposite: 48 bytes stated and 40 in the file. Both must be refused.
    std::string short_data = tag("DATA", 5 * 8);
    short_data.append(6 * 8, '\0');
    // A single column or row is refused because the spacing divides by the count less one. In the
    // text cases each pair has to stand on its own line, the counts have to be whole numbers, and
    // a NaN extent is refused although it parses as a number.
    const std::vector<Case> cases = {
        {"Surfer 6 binary header cut", good6.substr(0, 40), kFormatSurfer6, kSurfer6BinaryShort},
        {"Surfer 6 binary values cut", good6.substr(0, good6.size() - 1), kFormatSurfer6, kSurfer6BinaryShort},
        {"Surfer 6 binary one column", surfer6_binary(1, 2, 0, 0, 0, 5), kFormatSurfer6, kSurfer6BinaryShort},
        {"Surfer 6 binary negative rows", surfer6_binary(3, -2, 0, 10, 0, 5).substr(0, 56) + std::string(24, '\0'),
         kFormatSurfer6, kSurfer6BinaryShort},
        {"Surfer 6 text without the z line", "DSAA\n3 2\n0 10\n0 5\n", kFormatSurfer6, kSurfer6TextIncomplete},
        {"Surfer 6 text short line", "DSAA\n3 2\n0\n10\n0 5\n1 2\n", kFormatSurfer6, kSurfer6TextIncomplete},
        {"Surfer 6 text unreadable", "DSAA\n3 2\n0 ten\n0 5\n1 2\n", kFormatSurfer6, kSurfer6TextIncomplete},
        {"Surfer 6 text real count", "DSAA\n3.0 2\n0 10\n0 5\n1 2\n", kFormatSurfer6, kSurfer6TextIncomplete},
        {"Surfer 6 text one row", "DSAA\n3 1\n0 10\n0 0\n1 2\n1 2 3\n", kFormatSurfer6, kSurfer6TextIncomplete},
        {"Surfer 6 text NaN extent", "DSAA\n3 2\nNaN 10\n0 5\n1 2\n", kFormatSurfer6, kSurfer6TextIncomplete},
        {"Surfer 6 text empty", "DSAA", kFormatSurfer6, kSurfer6TextIncomplete},
        {"Surfer 7 no rows", surfer7(no_rows), kFormatSurfer7, kSurfer7Unusable},
        {"Surfer 7 negative columns", surfer7(negative), kFormatSurfer7, kSurfer7Unusable},
        {"Surfer 7 most negative counts", surfer7(least), kFormatSurfer7, kSurfer7Unusable},
        {"Surfer 7 zero spacing", surfer7(flat), kFormatSurfer7, kSurfer7Unusable},
        {"Surfer 7 without DATA", head7, kFormatSurfer7, kSurfer7Unusable},
        {"Surfer 7 DATA before GRID", version_section() + data_section(g) + grid_section(g), kFormatSurfer7,
         kSurfer7Unusable},
        {"Surfer 7 grid section cut", head7.substr(0, 60), kFormatSurfer7, kSurfer7Unusable},
        {"Surfer 7 grid section too small", version_section() + tag("GRID", 16) + std::string(16, '\0') +
                                                data_section(g),
         kFormatSurfer7, kSurfer7Unusable},
        {"Surfer 7 DATA length short", head7 + short_data, kFormatSurfer7, kSurfer7Unusable},
        {"Surfer 7 values cut", surfer7(g).substr(0, 100 + 5 * 8), kFormatSurfer7, kSurfer7Unusable},
        {"Surfer 7 section past the end", version_section() + tag("FLTI", 1 << 30) + grid_section(g) + data_section(g),
         kFormatSurfer7, kSurfer7Unusable},
        {"Surfer 7 negative section length", version_section() + tag("FLTI", -16) + grid_section(g) + data_section(g),
         kFormatSurfer7, kSurfer7Unusable},
        {"Surfer 7 code on a Surfer 6 file", good6, kFormatSurfer7, kSurfer7Unusable},
        {"Surfer 7 code on three bytes", "DSR", kFormatSurfer7, kSurfer7Unusable},
        {"Surfer 7 rows times columns past 64 bits",
         version_section() + grid_section(huge) + tag("DATA", 64) + std::string(64, '\0'), kFormatSurfer7,
         kSurfer7Unusable},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Read r = read_bytes(dir, c.bytes, c.code);
        EXPECT_EQ(r.status, c.status);
    }
    // The reader is called directly because read_bytes would create the file. A file that cannot
    // be opened has a status of its own, apart from the three for bad contents.
    PresetRecords records(kFormatSurfer6);
    EXPECT_EQ(read_surfer_header(header_test::binary_source_for(dir.file("absent.grd")), records.h), -2001);
}

// Grids written by GDAL (GSBG, GSAG, GS7BG) and GMT (=sf), compared with
// gdalinfo and gmt grdinfo.
TEST(SurferHeader, MatchesGdalAndGmt) {
    if (!header_test::have_program("gdal_translate") || !header_test::have_program("gdal_create"))
        FAIL() << "GDAL is not installed";
    testsupport::TempDir dir;
    const std::string tif = dir.file("base.tif");
    // The area is 60 wide and 80 high with 6 x 4 cells, so the spacings are 10 and 20. Unequal
    // spacings and counts reveal an exchange of axes.
    ASSERT_TRUE(header_test::make_fixture("gdal_create -of GTiff -outsize 6 4 -ot Float32 -burn 5 "
                                          "-a_ullr 500000 7000080 500060 7000000 '" + tif + "'"));
    struct Case {
        const char* driver;
        int32_t code;
        const char* gmt_suffix; // how gmt grdinfo is told the format, or nullptr
        int32_t size;
    };
    const std::vector<Case> cases = {
        {"GSBG", kFormatSurfer6, "=sf", 4},
        {"GSAG", kFormatSurfer6, nullptr, 1},
        {"GS7BG", kFormatSurfer7, "=sd", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driver);
        const std::string grd = dir.file(std::string(c.driver) + ".grd");
        ASSERT_TRUE(header_test::make_fixture("gdal_translate -q -of " + std::string(c.driver) + " '" + tif + "' '" + grd + "'"));
        const auto oracle = header_test::gdal_grid(dir, grd);
        ASSERT_TRUE(oracle.has_value());
        PresetRecords r(c.code);
        ASSERT_EQ(read_surfer_header(header_test::binary_source_for(grd), r.h), 0);
        header_test::expect_grid_matches(r.h, *oracle);
        // This must be fatal, since both branches below dereference the value.
        ASSERT_TRUE(oracle->nodata.has_value());
        // GDAL states the Surfer 6 blank as 1.70141e38; the 4-byte values hold
        // its single-precision form, which is the one the reader gives.
        if (c.code == kFormatSurfer6) {
            EXPECT_EQ(r.h[dummy_value], static_cast<double>(static_cast<float>(*oracle->nodata)));
        } else {
            EXPECT_EQ(r.h[dummy_value], *oracle->nodata);
        }
        EXPECT_EQ(r.h[element_size], c.size);
        if (c.gmt_suffix) {
            // Here a grid that GMT does not report is passed over without a failure. The part
            // after the loop insists on GMT.
            if (const auto gmt = header_test::gmt_grid(grd + c.gmt_suffix)) {
                SCOPED_TRACE("gmt grdinfo");
                header_test::expect_grid_matches(r.h, *gmt);
            }
        }
    }

    if (!header_test::have_program("gmt")) FAIL() << "GMT is not installed";
    const std::string nc = dir.file("in.nc");
    const std::string sf = dir.file("gmt.grd");
    // X runs from 0 to 30 and Y from -20 to 20, so their sum runs from -20 to 50, the z range
    // expected below.
    ASSERT_TRUE(header_test::make_fixture("gmt grdmath -R0/30/-20/20 -I10/5 X Y ADD = '" + nc + "'"));
    ASSERT_TRUE(header_test::make_fixture("gmt grdconvert '" + nc + "' '" + sf + "=sf'"));
    const auto gmt = header_test::gmt_grid(sf + "=sf");
    ASSERT_TRUE(gmt.has_value());
    PresetRecords r(kFormatSurfer6);
    ASSERT_EQ(read_surfer_header(header_test::binary_source_for(sf), r.h), 0);
    header_test::expect_grid_matches(r.h, *gmt);
    EXPECT_EQ(r.h[z_min], -20.0);
    EXPECT_EQ(r.h[z_max], 50.0);
    if (const auto gdal = header_test::gdal_grid(dir, sf)) {
        SCOPED_TRACE("gdalinfo");
        header_test::expect_grid_matches(r.h, *gdal);
    }
}

TEST(SurferHeader, ReadThroughGrdrdh) {
    testsupport::TempDir dir;
    std::string text = "DSAA\r\n20 15\r\n0 95\r\n-70 0\r\n0 1\r\n";
    // The value lines hold nothing but blanks, so the file is accepted on its five header lines
    // alone.
    for (int row = 0; row < 15; ++row) text += std::string(20 * 2, ' ') + "\r\n";
    // Extents and counts are chosen so that both spacings come out whole: 95 / 19 = 5 and 70 / 14
    // = 5. The Surfer 7 grid states its x spacing of 5 directly.
    const std::string six = surfer6_binary(20, 15, 0, 95, -70, 0);
    Grid7 g;
    g.rows = 15;
    g.columns = 20;
    struct Case {
        const char* what;
        std::string bytes;
        int32_t code;
        double x_spacing;
    };
    const std::vector<Case> cases = {
        {"DSAA", text, kFormatSurfer6, 5.0},
        {"DSBB", six, kFormatSurfer6, 5.0},
        {"DSRB", surfer7(g), kFormatSurfer7, 5.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GridHeaderRecords records;
        const GridHeaders h = records.view();
        // No format code is passed in here, unlike in the tests above, so it has to be found from
        // the file's contents. The results are read through h, a view of the records, which must
        // therefore live as long as h is used.
        ASSERT_EQ(read_grid_header(dir.write(std::string(c.what) + ".grd", c.bytes), h), 0);
        EXPECT_EQ(h[format_code], c.code);
        EXPECT_EQ(h[work_x_spacing], c.x_spacing);
        EXPECT_EQ(h[work_column_count], 20);
        EXPECT_EQ(h[work_row_count], 15);
        EXPECT_EQ(h[display_min], h[dummy_value]);
    }

    GridHeaderRecords broken;
    // The first 8 characters are the tag, its line end and "20", so the line of counts has just
    // one number. The file is still recognised as Surfer 6 text, and the refusal comes from that
    // reader.
    EXPECT_EQ(read_grid_header(dir.write("cut.grd", text.substr(0, 8) + "\r\n" + std::string(300, ' ')), broken.view()),
              kSurfer6TextIncomplete);
}

} // namespace
