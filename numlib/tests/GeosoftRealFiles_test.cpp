// Geosoft grids written by the maker's own software (1-, 2-, 4-byte integers, 4-
// and 8-byte reals, column-stored, rotated, compressed, cut short), read through
// the format reader and the element-position rule and compared with the values
// the netCDF file om_expected.nc holds (read with ncdump), and worked on by the
// whole-grid routines.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "numlib/gridfile/GRDRDH.h"
#include "numlib/gridfile/GeoClone.h"
#include "numlib/gridfile/GeoTrim.h"
#include "numlib/gridfile/GeoWholeGrid.h"
#include "numlib/gridfile/GeosoftGrid.h"
#include "numlib/gridfile/HeaderReaders.h"
#include "numlib/gridfile/WorkingGridFile.h"
#include "numlib/tests/GeosoftGridTesting.h"
#include "numlib/tests/HeaderReaderTesting.h"

namespace {

using namespace geosoft_test;
using namespace gridfile;

// The test grids have nodes at x = 1 to 50 and y = -24 to 24, hence 50 columns and 49 rows at a
// spacing of 1.
constexpr int32_t kColumns = 50;
constexpr int32_t kRows = 49;

// The expected values of the 50 x 49 grid, [row from the south][column], NaN
// where the grid is empty; empty when ncdump is absent.
std::vector<std::vector<double>> expected_values(const std::filesystem::path& folder) {
    // Every failure in here gives an empty result, which the calling test turns into a failure of
    // its own.
    if (!header_test::have_program("ncdump")) return {};
    // Seventeen significant digits are enough for a double to survive the trip through text
    // unchanged.
    const auto out = oracle::run("ncdump -p 17,17 -v __xarray_dataarray_variable__ '" +
                                 (folder / "om_expected.nc").string() + "'");
    if (!out) return {};
    const std::string marker = "__xarray_dataarray_variable__ =";
    // The variable's name also occurs in the declarations at the top of the dump; its last
    // occurrence followed by an equals sign opens the data, which end at the next semicolon. If
    // the marker is absent, the search for the end starts past the text, finds nothing, and the
    // check below catches both.
    const size_t start = out->rfind(marker);
    const size_t end = out->find(';', start);
    if (start == std::string::npos || end == std::string::npos) return {};
    std::string body = out->substr(start + marker.size(), end - start - marker.size());
    // Commas and line ends become blanks so that the stream splits the text into plain number
    // tokens.
    for (char& ch : body)
        if (ch == ',' || ch == '\n') ch = ' ';
    std::istringstream in(body);
    std::vector<double> flat;
    // ncdump prints an underscore for a fill value; it becomes NaN, the mark of an empty node in
    // the expected grid.
    for (std::string token; in >> token;)
        flat.push_back(token == "_" ? std::numeric_limits<double>::quiet_NaN() : std::stod(token));
    // The slicing below relies on exactly 50 * 49 = 2450 values; any other count would run past
    // the end or shift the rows.
    if (flat.size() != static_cast<size_t>(kColumns * kRows)) return {};
    std::vector<std::vector<double>> rows(kRows);
    // The northing axis runs from -24 up: the first row is the southern one.
    for (int r = 0; r < kRows; ++r) rows[r].assign(flat.begin() + r * kColumns, flat.begin() + (r + 1) * kColumns);
    return rows;
}

// A file name with the three header fields the reader must report for it.
struct RealFile {
    const char* name;
    int32_t element_size;
    int32_t kind;
    int32_t storage_sense;
};

// The same surface stored in different ways, so one table of expected values serves them all.
// om_order.grd is the one stored by columns.
const std::vector<RealFile> kUncompressed = {
    {"om_byte.grd", 1, 1, 1},  {"om_short.grd", 2, 1, 1},  {"om_long.grd", 4, 1, 1},   {"om_float.grd", 4, 2, 1},
    {"om_double.grd", 8, 2, 1}, {"om_order.grd", 8, 2, -1}, {"om_rotate.grd", 8, 2, 1},
};

// Finds the folder of real grids before each test. A skip raised in SetUp keeps the test body from
// running, so the bodies can use the folder without checking it.
class GeosoftRealFiles : public ::testing::Test {
protected:
    void SetUp() override {
        const auto found = real_grid_folder();
        if (!found) GTEST_SKIP() << "the maker's Geosoft grids are not present";
        folder = *found;
    }
    std::string path(const char* name) const { return (folder / name).string(); }

    std::filesystem::path folder;
};

// Reads each node by its computed position, decodes and scales it, and compares it with the dump.
// This checks header reader, position rule and element decoding together.
TEST_F(GeosoftRealFiles, EveryUncompressedGridReadsWithTheExpectedGeometryAndValues) {
    const auto expected = expected_values(folder);
    // A missing ncdump fails the test, unlike missing grids, which skip it: with the grids
    // present, the comparison is expected to run.
    if (expected.empty()) FAIL() << "ncdump is absent or om_expected.nc unreadable";
    for (const auto& f : kUncompressed) {
        SCOPED_TRACE(f.name);
        header_test::PresetRecords r(kFormatGeosoft);
        ASSERT_EQ(read_geosoft_header(header_test::binary_source_for(path(f.name)), r.h), 0);
        const GridHeaders& h = r.h;
        EXPECT_EQ(h[element_size], f.element_size);
        EXPECT_EQ(h[element_kind], f.kind);
        EXPECT_EQ(h[storage_sense], f.storage_sense);
        EXPECT_EQ(h[column_count], kColumns);
        EXPECT_EQ(h[row_count], kRows);
        EXPECT_EQ(h[x_min], 1.0);
        EXPECT_EQ(h[x_max], 50.0);
        EXPECT_EQ(h[y_min], -24.0);
        EXPECT_EQ(h[y_max], 24.0);
        EXPECT_EQ(h[x_spacing], 1.0);
        EXPECT_EQ(h[y_spacing], 1.0);

        const GridFileReader file(path(f.name));
        // With a multiplier of 10 the stored step is 0.1, so a rounded integer may be off by 0.05.
        // The factor just above 1 leaves room for floating-point error at an exact half step.
        const int32_t es = f.element_size;
        // Integers are rounded to the nearest stored step; reals are stored as they are.
        const double tolerance = f.kind == kGeosoftReal ? 1e-8 : 0.5 / h[z_multiplier] * (1 + 1e-9);
        // Counts the nodes compared, so that a grid read with too few valid values cannot pass
        // unnoticed.
        int compared = 0;
        // Rows count from the south, as in the expected table, whatever order the file stores them
        // in.
        for (int32_t row = 1; row <= kRows; ++row) {
            for (int32_t col = 1; col <= kColumns; ++col) {
                // A column-stored grid keeps each column as one stored line from the south: its
                // lines are addressed as rows of a grid stored from the south.
                const int64_t position =
                    stored_by_columns(f.storage_sense)
                        ? GRID_ELEMENT_POSITION(kSouthRowFirst, kGeosoftHeaderBytes, es, kRows, kColumns, col, row)
                        : GRID_ELEMENT_POSITION(f.storage_sense, kGeosoftHeaderBytes, es, kColumns, kRows, row, col);
                // Eight bytes hold the largest element among these files, the 8-byte real.
                uint8_t bytes[8];
                // Positions count from 1 and file offsets from 0. In om_order.grd, column 2, row 3
                // is the third element of the second stored line: (49 + 2) * 8 = 408 bytes past
                // the header, offset 920.
                file.read_at(position - 1, bytes, static_cast<size_t>(es));
                const double stored = decode_geosoft_element(bytes, es, f.kind);
                // A real dummy is tested by a bound because -1e32 as a float is not equal to -1e32
                // as a double. Integer dummies are exact and compare directly.
                const bool empty = f.kind == kGeosoftReal ? stored <= -1e30 : stored == h[dummy_value];
                const double want = expected[row - 1][col - 1];
                // Emptiness is checked both ways: an expected gap must hold the dummy, and an
                // expected value must not.
                if (std::isnan(want)) {
                    EXPECT_TRUE(empty) << "row " << row << " col " << col;
                    continue;
                }
                ASSERT_FALSE(empty) << "row " << row << " col " << col;
                // Stored values return to real units by the same rule as the statistics, value /
                // multiplier + base.
                EXPECT_NEAR(stored / h[z_multiplier] + h[z_base], want, tolerance) << "row " << row << " col " << col;
                ++compared;
            }
        }
        // The other 655 of the 2450 nodes are empty.
        EXPECT_EQ(compared, 1795) << "the valid points the header counts";
    }
}

TEST_F(GeosoftRealFiles, StoredStatisticsOfTheRealGridLandInTheirFields) {
    header_test::PresetRecords r(kFormatGeosoft);
    ASSERT_EQ(read_geosoft_header(header_test::binary_source_for(path("om_float.grd")), r.h), 0);
    // The header keeps these words as 4-byte reals, so the expected value is rounded to float
    // first; the decimal literal taken as a double would not compare equal.
    EXPECT_EQ(r.h[z_min], static_cast<double>(-0.992866337299347f));
    EXPECT_EQ(r.h[z_max], static_cast<double>(45.2592620849609f));
    EXPECT_EQ(r.h[z_mean], 0.0) << "the stored median";
    EXPECT_EQ(r.h[z_std_dev], static_cast<double>(9.78293418884277f)) << "the stored mean";
}

TEST_F(GeosoftRealFiles, CompressedGridsGiveTheirHeadersOnly) {
    // Their values need the expansion of compressed grids; the header describes them.
    struct Case {
        const char* name;
        int32_t columns, rows;
        double spacing, x_min, y_min;
    };
    for (const Case& c : {Case{"om_compress.grd", 50, 49, 1.0, 1.0, -24.0}, Case{"om_small_compress.grd", 5, 5, 12.5, 0.0, 0.0}}) {
        SCOPED_TRACE(c.name);
        header_test::PresetRecords r(kFormatGeosoft);
        // The status is 0 even though the data are compressed, so callers must look at the sign of
        // the element size before reading elements.
        ASSERT_EQ(read_geosoft_header(header_test::binary_source_for(path(c.name)), r.h), 0);
        EXPECT_EQ(r.h[element_size], -4) << "negative: compressed";
        EXPECT_EQ(r.h[element_kind], 2);
        EXPECT_EQ(r.h[column_count], c.columns);
        EXPECT_EQ(r.h[row_count], c.rows);
        EXPECT_EQ(r.h[x_spacing], c.spacing);
        EXPECT_EQ(r.h[x_min], c.x_min);
        EXPECT_EQ(r.h[y_min], c.y_min);
        EXPECT_EQ(r.h[dummy_value], -1e32);
    }
}

// The header of this file is whole but its data are not. Each routine must refuse it with its own
// status, and those that write must leave no output file behind.
TEST_F(GeosoftRealFiles, AGridCutShortIsRefusedByEveryReader) {
    const std::string cut = path("incomplete_grid.grd");
    header_test::PresetRecords r(kFormatGeosoft);
    // The status for missing data, not the one for a short header.
    EXPECT_EQ(read_geosoft_header(header_test::binary_source_for(cut), r.h), -2003);
    GridLimits limits;
    EXPECT_EQ(geolimits(cut, limits), kLimitsUnusable);
    testsupport::TempDir dir;
    EXPECT_EQ(geotrim(cut, dir.file("t.grd")), kTrimFailed);
    EXPECT_EQ(geoflip(cut, dir.file("f.grd")), kWholeGridUnreadable);
    EXPECT_FALSE(file_exists(dir.file("t.grd")));
    EXPECT_FALSE(file_exists(dir.file("f.grd")));
}

TEST_F(GeosoftRealFiles, GrdrdhRecognisesEveryGridAsFormatTwo) {
    // The list adds compressed grids and a small double grid to the ones compared above, since
    // recognition has to work whatever the storage.
    for (const char* name : {"om_byte.grd", "om_short.grd", "om_long.grd", "om_float.grd", "om_double.grd",
                             "om_order.grd", "om_rotate.grd", "om_compress.grd", "om_small_compress.grd",
                             "om_small_double.grd"}) {
        SCOPED_TRACE(name);
        // Fresh records for each file, without presets, so the format code must come from the
        // detection and not from an earlier pass.
        GridHeaderRecords records;
        EXPECT_EQ(read_grid_header(path(name), records.view()), 0);
        EXPECT_EQ(records.view()[format_code], kFormatGeosoft);
    }
}

TEST_F(GeosoftRealFiles, CloningCopiesWhatItCanHoldFaithfullyAndRefusesTheRest) {
    testsupport::TempDir dir;
    struct Case {
        const char* name;
        int32_t flag;
        int32_t status;
    };
    // Two- and four-byte elements can be cloned; one- and eight-byte ones are refused under the
    // flags tried here. A compressed grid cannot be copied, but flag 2 needs only its geometry and
    // succeeds.
    const std::vector<Case> cases = {
        {"om_float.grd", kCloneCopy, kCloneDone},        {"om_short.grd", kCloneCopy, kCloneDone},
        {"om_long.grd", kCloneCopy, kCloneDone},         {"om_byte.grd", kCloneCopy, kCloneElementsUnsupported},
        {"om_byte.grd", 2, kCloneElementsUnsupported},   {"om_double.grd", kCloneZeros, kCloneElementsUnsupported},
        {"om_compress.grd", kCloneCopy, kCloneCannotCopy}, {"om_compress.grd", 2, kCloneDone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " flag " + std::to_string(c.flag));
        const std::string out = dir.file("clone.grd");
        // The cases share one output name. Without the removal, a clone from an earlier case would
        // make a refused one look as if it had written a file. Removing a file that does not exist
        // is no error.
        std::filesystem::remove(out);
        EXPECT_EQ(geoclone(path(c.name), out, c.flag), c.status);
        // A refused clone must not leave a file behind, not even a partial one.
        EXPECT_EQ(file_exists(out), c.status == kCloneDone);
        if (c.status != kCloneDone) continue;
        const std::string source = testsupport::TempDir::read(path(c.name));
        const std::string clone = testsupport::TempDir::read(out);
        if (c.flag == kCloneCopy) {
            // The comparison starts after the 512-byte header, so the test does not require the
            // two headers to agree.
            EXPECT_EQ(clone.substr(512), source.substr(512)) << "the stored data copied as they are";
        } else {
            // Flag 2 gives an uncompressed four-byte grid filled with the dummy, whatever the
            // source: 512 + 9800 = 10312 bytes.
            EXPECT_EQ(clone.size(), 512u + 4 * 50 * 49);
            for (float v : stored_elements<float>(out)) ASSERT_EQ(v, -1e32f);
        }
    }
}

// Runs the routines on the real grid, then lets numpy work out the same results from the raw
// bytes, independently of the library's reader.
TEST_F(GeosoftRealFiles, WholeGridRoutinesAgreeWithNumpyOnTheRealGrid) {
    if (!have_python()) FAIL() << "no python3";
    testsupport::TempDir dir;
    const std::string grid = path("om_float.grd");
    GridLimits limits;
    ASSERT_EQ(geolimits(grid, limits), kWholeGridDone);
    const std::string flipped = dir.file("flip.grd");
    ASSERT_EQ(geoflip(grid, flipped), kWholeGridDone);
    const std::string trimmed = dir.file("trim.grd");
    ASSERT_EQ(geotrim(grid, trimmed), kTrimWritten);
    // The script takes NE, NV and KX from header words 2 to 4 and shapes the data as NV rows of
    // NE. A source stored from the south is reversed first, because the flipped file holds its
    // northern row first; rot90 then turns it a quarter counterclockwise. The limits get 1 added
    // because the library counts rows and columns from 1.
    const auto out = python(dir, R"(import numpy as np, sys
def load(p):
    b = open(p, 'rb').read()
    h = np.frombuffer(b[:20], '<i4')
    return h, np.frombuffer(b[512:], '<f4').reshape(h[3], h[2])
h, a = load(sys.argv[1])
north_first = a[::-1] if h[4] == 1 else a
valid = a > np.float32(-1e32)
rows = np.where(valid.any(axis=1))[0]
cols = np.where(valid.any(axis=0))[0]
fh, f = load(sys.argv[2])
th, t = load(sys.argv[3])
print(cols[0] + 1, cols[-1] + 1, rows[0] + 1, rows[-1] + 1,
      fh[4], np.array_equal(f, np.rot90(north_first), equal_nan=True),
      np.array_equal(t, a[rows[0]:rows[-1] + 1, cols[0]:cols[-1] + 1], equal_nan=True))
)", "'" + grid + "' '" + flipped + "' '" + trimmed + "'");
    ASSERT_TRUE(out.has_value());
    std::istringstream in(*out);
    int c1, c2, r1, r2, flip_kx;
    std::string flip_same, trim_same;
    // The fields are read in the order the script prints them; a missing one fails here, before
    // any comparison uses an unset value.
    ASSERT_TRUE(in >> c1 >> c2 >> r1 >> r2 >> flip_kx >> flip_same >> trim_same);
    EXPECT_EQ(limits.c1, c1);
    EXPECT_EQ(limits.c2, c2);
    EXPECT_EQ(limits.r1, r1);
    EXPECT_EQ(limits.r2, r2);
    // This sense means rows stored from the north, which is why the script compares the flipped
    // data without reversing them.
    EXPECT_EQ(flip_kx, -2);
    EXPECT_EQ(flip_same, "True");
    EXPECT_EQ(trim_same, "True");

    // A grid stored with its southern row first is already what GEOVALID makes.
    const std::string copy = dir.file("valid.grd");
    // geovalid takes a single path and works on that file in place, so it gets a copy and the
    // source grid stays untouched.
    std::filesystem::copy_file(grid, copy);
    ASSERT_EQ(geovalid(copy), kWholeGridDone);
    // The whole file is compared, header included: a grid already in the wanted order must come
    // through byte for byte.
    EXPECT_EQ(testsupport::TempDir::read(copy), testsupport::TempDir::read(grid));
}

} // namespace
