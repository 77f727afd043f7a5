// GEOOUT and GEOOUTS, the grid writer from memory: row order by source and
// storage sense, dummies, inverse transforms, the value range, scratch files on
// library handles, failures that write nothing, and GDAL reading the result.
#include <gtest/gtest.h>

#include <filesystem>

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "numlib/gridfile/FileServices.h"
#include "numlib/gridfile/GeoOut.h"
#include "numlib/tests/GeosoftGridTesting.h"
#include "numlib/tests/HeaderReaderTesting.h"
#include "quantrel.h"

namespace {

using namespace geosoft_test;

// e in single precision. Raising it to the power 1 gives back this very float, which is why some
// checks below can compare exactly.
constexpr float kE = 2.7182817f;

// A GEOOUT call with its arguments; run() makes it through the export.
struct GeoOutCall {
    // The defaults form a complete, valid call for a 3 by 2 grid, so a test sets only what it is
    // about. The data is held by value, so copies are independent.
    std::string name;
    // 0 takes the rows of data from the south and -1 from the north, -999 fills the grid, and the
    // number of an open handle reads a scratch file. Any other number used here reads data across
    // its leading dimension.
    int32_t source = 0;
    int32_t ne = 3;
    int32_t nv = 2;
    std::vector<float> data = {1, 2, 3, 4, 5, 6};
    int32_t kx = 1;
    double x0 = 100, y0 = 200, de = 10, dv = 5;
    float dummy = -1e32f;
    int32_t transform = 0;
    float zmin = 0, zmax = 0;
    int32_t ierr = 99;

    // An empty vector is passed as null, so clearing data is how a test makes a call without an
    // array. When an object is run again, zmin, zmax and ierr still hold the previous results
    // until the call replaces them.
    int32_t run() {
        GEOOUT(name.c_str(), static_cast<int32_t>(name.size()), &source, &ne, &nv, data.empty() ? nullptr : data.data(),
               &kx, &x0, &y0, &de, &dv, &dummy, &transform, &zmin, &zmax, &ierr);
        return ierr;
    }
};

TEST(GeoOut, RowsLandWhereTheStorageSenseAndTheSourceSay) {
    testsupport::TempDir dir;
    struct Case {
        int32_t source, kx;
        std::vector<float> stored; // DATA {1..6} as rows (1,2,3) and (4,5,6)
    };
    // The rows are reversed exactly when the source sense and the storage sense differ: source 0
    // with KX 1 and source -1 with KX -2 both store the data as it is held.
    const std::vector<Case> cases = {
        {0, 1, {1, 2, 3, 4, 5, 6}},  // DATA's first row is the southern row, stored first
        {0, -2, {4, 5, 6, 1, 2, 3}}, // ... stored last from the north
        {0, 0, {4, 5, 6, 1, 2, 3}},  // any KX but 1 is -2
        {-1, -2, {1, 2, 3, 4, 5, 6}}, // DATA's rows run from the north: stored as held
        {-1, 1, {4, 5, 6, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("SOURCE " + std::to_string(c.source) + " KX " + std::to_string(c.kx));
        GeoOutCall call;
        call.name = dir.file("rows.grd");
        call.source = c.source;
        call.kx = c.kx;
        ASSERT_EQ(call.run(), 0);
        EXPECT_EQ(stored_elements<float>(call.name), c.stored);
        // The header records the sense actually used, so KX 0 is written as -2.
        EXPECT_EQ(field<int32_t>(call.name, 16), c.kx == 1 ? 1 : -2);
        EXPECT_EQ(call.zmin, 1.0f);
        EXPECT_EQ(call.zmax, 6.0f);
        // Bytes 160 and 164 hold the same minimum and maximum that the call returns.
        EXPECT_EQ(field<float>(call.name, 160), 1.0f);
        EXPECT_EQ(field<float>(call.name, 164), 6.0f);
        EXPECT_EQ(field<float>(call.name, 168), -1e32f);
        EXPECT_EQ(field<float>(call.name, 172), -1e32f);
        // Distinct values for origin and spacing would expose swapped fields: X0 is read at byte
        // 36 and DV at byte 28.
        EXPECT_EQ(field<double>(call.name, 36), 100.0);
        EXPECT_EQ(field<double>(call.name, 28), 5.0);
        // Six 4-byte reals follow the 512-byte header, which makes 536 bytes.
        EXPECT_EQ(std::filesystem::file_size(call.name), 512u + 24);
    }
}

TEST(GeoOut, DummiesBecomeMinusOneE32AndStayOutOfTheRange) {
    testsupport::TempDir dir;
    GeoOutCall call;
    call.name = dir.file("d.grd");
    // Sets values at several distances from the dummy. nextafter gives the adjacent float, one
    // spacing away, which still counts as the dummy. -5e31 and -1e30 are stored as they are but
    // stay out of the range, so the minimum is 3.
    call.data = {-1e32f, -5e31f, 7, std::nextafter(-1e32f, 0.0f), -1e30f, 3};
    ASSERT_EQ(call.run(), 0);
    const auto stored = stored_elements<float>(call.name);
    EXPECT_EQ(stored[0], -1e32f);
    EXPECT_EQ(stored[1], -5e31f) << "not within the tolerance: kept";
    EXPECT_EQ(stored[3], -1e32f) << "within twice the spacing of 1e32: a dummy";
    EXPECT_EQ(stored[4], -1e30f) << "kept, but no value";
    EXPECT_EQ(call.zmin, 3.0f);
    EXPECT_EQ(call.zmax, 7.0f);

    // Another dummy: values equal to it become -1e32; nothing else moves.
    call.dummy = -9999.0f;
    // -9998 is one away from the new dummy, which is far more than the tolerance, so it is kept
    // and becomes the minimum.
    call.data = {-9999.0f, 1, 2, -9998.0f, 4, 5};
    ASSERT_EQ(call.run(), 0);
    EXPECT_EQ(stored_elements<float>(call.name), (std::vector<float>{-1e32f, 1, 2, -9998.0f, 4, 5}));
    EXPECT_EQ(call.zmin, -9998.0f);
}

TEST(GeoOut, InverseTransformsAreSinglePrecisionExponentials) {
    testsupport::TempDir dir;
    GeoOutCall call;
    call.name = dir.file("t.grd");
    // Transform 3 leaves magnitudes up to 1 alone and turns larger ones into e to the magnitude
    // less one, with the sign kept: 2 gives e, -2 gives -e and 3 gives e squared.
    call.transform = 3;
    call.data = {2.0f, -2.0f, 0.5f, 1.0f, -1.0f, 3.0f};
    ASSERT_EQ(call.run(), 0);
    const auto stored = stored_elements<float>(call.name);
    EXPECT_EQ(stored[0], kE);
    EXPECT_EQ(stored[1], -kE);
    EXPECT_EQ(stored[2], 0.5f);
    EXPECT_EQ(stored[3], 1.0f);
    EXPECT_EQ(stored[4], -1.0f);
    // Allows a few units in the last place, since a power function and a plain product may round
    // differently.
    EXPECT_FLOAT_EQ(stored[5], kE * kE);
    EXPECT_EQ(call.zmin, -kE) << "the range is taken after the transform";

    // Transform 2 is the plain exponential, so 0 gives 1 and -1 gives 1/e, with no special
    // treatment of small magnitudes.
    call.transform = 2;
    call.data = {0.0f, 1.0f, -1e32f, 2.0f, -1.0f, 0.5f};
    ASSERT_EQ(call.run(), 0);
    const auto exp = stored_elements<float>(call.name);
    EXPECT_EQ(exp[0], 1.0f);
    EXPECT_EQ(exp[1], kE);
    EXPECT_EQ(exp[2], -1e32f) << "dummies are not transformed";
    EXPECT_FLOAT_EQ(exp[4], 1.0f / kE);
}

TEST(GeoOut, FillSourceWritesPlusOneE32Everywhere) {
    testsupport::TempDir dir;
    GeoOutCall call;
    call.name = dir.file("f.grd");
    call.source = -999;
    call.data.clear();
    // Set to show that the fill value skips the transform: the exponential of 1e32 would overflow
    // to infinity.
    call.transform = 2;
    ASSERT_EQ(call.run(), 0);
    EXPECT_EQ(stored_elements<float>(call.name), std::vector<float>(6, 1e32f));
    EXPECT_EQ(call.zmin, 1e32f);
    EXPECT_EQ(call.zmax, 1e32f);
    EXPECT_EQ(field<float>(call.name, 164), 1e32f);

    // The fill value now equals the dummy, so the replacement by -1e32 must apply to filled grids
    // as well.
    call.dummy = 1e32f;
    ASSERT_EQ(call.run(), 0);
    EXPECT_EQ(stored_elements<float>(call.name), std::vector<float>(6, -1e32f));
}

TEST(GeoOut, NoRowsGiveABareHeaderWithAnEmptyRange) {
    testsupport::TempDir dir;
    GeoOutCall call;
    call.name = dir.file("empty.grd");
    // Data still holds six values, but with no rows none of them may reach the file or the range.
    call.nv = 0;
    ASSERT_EQ(call.run(), 0);
    EXPECT_EQ(std::filesystem::file_size(call.name), 512u);
    // The inverted limits mean that no value was counted; the returned range must show the same.
    EXPECT_EQ(field<float>(call.name, 160), 1e32f);
    EXPECT_EQ(field<float>(call.name, 164), -1e32f);
    EXPECT_EQ(call.zmin, 1e32f);
    EXPECT_EQ(call.zmax, -1e32f);
}

// Writes rows of NE little-endian reals into a scratch file, south first.
std::string scratch_file(const testsupport::TempDir& dir, const std::vector<float>& rows) {
    // The bytes are bare reals with no header or record marks, which is the layout a handle source
    // is read in.
    return dir.write("scratch.bin", float_bytes(rows));
}

TEST(GeoOut, ScratchFilesOnLibraryHandlesAreRewoundAndReadRowByRow) {
    testsupport::TempDir dir;
    // Holds nine values although the grid needs six, so the place where reading stops can be
    // checked.
    const std::string scratch = scratch_file(dir, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    const int32_t unit = gridfile::open_byte_stream(scratch);
    ASSERT_GE(unit, gridfile::kFirstOpenHandle);
    std::FILE* stream = gridfile::byte_stream(unit);
    // Byte 8 is the third value, so without a rewind the first element stored would be 3. In the
    // second pass the stream starts at byte 24, where the first call left it.
    std::fseek(stream, 8, SEEK_SET); // somewhere in the middle: GEOOUT rewinds
    for (int32_t kx : {1, -2}) {
        GeoOutCall call;
        call.name = dir.file("s.grd");
        call.source = unit;
        call.data.clear();
        call.kx = kx;
        call.ne = 3;
        call.nv = 2;
        ASSERT_EQ(call.run(), 0);
        // The scratch file runs from the south, so KX 1 stores it in the order read and KX -2 puts
        // its second row first.
        const std::vector<float> expected =
            kx == 1 ? std::vector<float>{1, 2, 3, 4, 5, 6} : std::vector<float>{4, 5, 6, 1, 2, 3};
        EXPECT_EQ(stored_elements<float>(call.name), expected);
        // Two rows of three 4-byte reals are 24 bytes: the call must neither read ahead nor close
        // the caller's stream.
        EXPECT_EQ(std::ftell(stream), 24) << "left open after the rows read";
    }
    gridfile::close_byte_stream(unit);
}

TEST(GeoOut, FailuresWriteNothingAndKeepAnOldFile) {
    testsupport::TempDir dir;
    // Most cases below use this existing file as their target, so a call that opened it for
    // writing before checking its input would destroy the text.
    const std::string old_grid = dir.write("old.grd", "the old file");
    const std::string scratch = scratch_file(dir, {1, 2, 3, 4, 5}); // one real short of 2 rows of 3
    const int32_t unit = gridfile::open_byte_stream(scratch);
    struct Case {
        const char* what;
        GeoOutCall call;
    };
    std::vector<Case> cases;
    GeoOutCall two_characters;
    two_characters.name = "ab";
    cases.push_back({"a name of two characters", two_characters});
    GeoOutCall short_scratch;
    short_scratch.name = old_grid;
    short_scratch.source = unit;
    cases.push_back({"a scratch file one value short", short_scratch});
    GeoOutCall negative;
    negative.name = old_grid;
    negative.nv = -1;
    cases.push_back({"negative rows", negative});
    GeoOutCall no_data;
    no_data.name = old_grid;
    no_data.data.clear();
    cases.push_back({"no DATA", no_data});
    GeoOutCall wide;
    wide.name = old_grid;
    // Row 2, column 3 would be read at index 1 + 3 x 2 = 7, past the last of the six values, so
    // the call must be refused before it reads.
    wide.source = 12345; // no such handle: DATA is read across its leading dimension
    wide.ne = 3;
    wide.nv = 2;
    cases.push_back({"a transposed read beyond DATA", wide});
    GeoOutCall folder;
    folder.name = dir.file("no/such/folder/g.grd");
    cases.push_back({"a folder that does not exist", folder});
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A marker the call could not compute from this data, so any write to the range on failure
        // shows.
        c.call.zmin = 42;
        EXPECT_EQ(c.call.run(), -1);
        EXPECT_EQ(c.call.zmin, 42.0f) << "the range is left alone";
    }
    // Checked once after the loop, which is enough because a change made by any of the cases would
    // still be there.
    EXPECT_EQ(testsupport::TempDir::read(old_grid), "the old file");
    EXPECT_FALSE(file_exists("ab"));
    EXPECT_EQ(temporary_files_in(dir.path()), 0);
    gridfile::close_byte_stream(unit);

    // Three characters are a name: the grid is written under it (here in the
    // temporary folder, made the current one for the call).
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    GeoOutCall three;
    three.name = "abc";
    const int32_t status = three.run();
    // Restored before the checks, so a failing expectation cannot leave the later tests in the
    // temporary folder.
    std::filesystem::current_path(previous);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(std::filesystem::file_size(dir.file("abc")), 512u + 4u * 6u);
}

TEST(GeoOut, WithoutAnOpenHandleDataIsReadAcrossItsLeadingDimension) {
    testsupport::TempDir dir;
    GeoOutCall call;
    call.name = dir.file("tr.grd");
    call.source = 12345; // no such handle
    // Element j of row i is DATA at (i - 1) + NE x (j - 1): a square grid is transposed.
    call.ne = 3;
    call.nv = 3;
    // Output row 1 takes indices 0, 3 and 6, that is 1, 4 and 7.
    call.data = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    ASSERT_EQ(call.run(), 0);
    EXPECT_EQ(stored_elements<float>(call.name), (std::vector<float>{1, 4, 7, 2, 5, 8, 3, 6, 9}));
    // Fewer columns than rows stays inside DATA.
    call.ne = 2;
    call.nv = 3;
    // With NE 2 and NV 3 the highest index read is 2 + 2 x 1 = 4. Row 1 takes indices 0 and 2, row
    // 2 takes 1 and 3, row 3 takes 2 and 4, so the 6 is not used.
    call.data = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(call.run(), 0);
    EXPECT_EQ(stored_elements<float>(call.name), (std::vector<float>{1, 3, 2, 4, 3, 5}));
}

TEST(GeoOut, SinglePrecisionTwinWritesTheSameFileAsTheDoubleForm) {
    testsupport::TempDir dir;
    GeoOutCall call;
    call.name = dir.file("d.grd");
    // Widened from float, as GEOOUTS must do with its own arguments. The double 0.1 would give a
    // different header and the files would not match.
    call.x0 = static_cast<double>(0.1f);
    call.y0 = static_cast<double>(-7.3f);
    call.de = static_cast<double>(0.3f);
    call.dv = static_cast<double>(2.5f);
    ASSERT_EQ(call.run(), 0);
    const std::string single = dir.file("s.grd");
    int32_t source = 0, ne = 3, nv = 2, kx = 1, transform = 0, ierr = 9;
    float x0 = 0.1f, y0 = -7.3f, de = 0.3f, dv = 2.5f, dummy = -1e32f, zmin = 0, zmax = 0;
    GEOOUTS(single.c_str(), static_cast<int32_t>(single.size()), &source, &ne, &nv, call.data.data(), &kx, &x0, &y0,
            &de, &dv, &dummy, &transform, &zmin, &zmax, &ierr);
    ASSERT_EQ(ierr, 0);
    EXPECT_EQ(testsupport::TempDir::read(single), testsupport::TempDir::read(call.name));
}

// GDAL reads the working grid through an ESRI .hdr sidecar that skips the
// 512-byte header; every node must come back at its place with its value.
TEST(GeoOut, GdalReadsTheWrittenGridNodeByNode) {
    if (!header_test::have_program("gdal_translate")) FAIL() << "GDAL is absent";
    testsupport::TempDir dir;
    // Unequal sizes, so exchanged rows and columns cannot go unnoticed.
    constexpr int32_t ne = 37, nv = 23;
    std::mt19937 random(20240611);
    std::uniform_real_distribution<float> value(-500.0f, 500.0f);
    std::vector<float> data(ne * nv);
    for (float& v : data) v = value(random);
    // Seven does not divide 37, so the dummies shift from row to row instead of lining up in
    // columns.
    for (int k = 0; k < ne * nv; k += 7) data[k] = -1e32f;
    for (int32_t kx : {-2, 1}) {
        SCOPED_TRACE("KX " + std::to_string(kx));
        GeoOutCall call;
        call.name = dir.file("oracle.bil");
        call.ne = ne;
        call.nv = nv;
        call.data = data;
        call.kx = kx;
        call.x0 = 500000.0;
        call.y0 = 7000000.0;
        call.de = 25.0;
        call.dv = 50.0;
        ASSERT_EQ(call.run(), 0);
        std::ostringstream hdr;
        // Seventeen significant digits are enough for any double to survive being written as text
        // and read back.
        hdr.precision(17);
        // ULYMAP is the y of the first file row, here 7000000 + 22 x 50 = 7001100. The sidecar
        // calls that row the northern one for both values of KX, even when the file is stored from
        // the south.
        hdr << "BYTEORDER I\nLAYOUT BIL\nNROWS " << nv << "\nNCOLS " << ne
            << "\nNBANDS 1\nNBITS 32\nPIXELTYPE FLOAT\nSKIPBYTES 512\nULXMAP " << call.x0 << "\nULYMAP "
            << call.y0 + (nv - 1) * call.dv << "\nXDIM " << call.de << "\nYDIM " << call.dv << "\nNODATA -1e32\n";
        dir.write("oracle.hdr", hdr.str());
        const std::string xyz = dir.file("oracle.xyz");
        ASSERT_TRUE(header_test::make_fixture("gdal_translate -q -of XYZ '" + call.name + "' '" + xyz + "'"));
        std::istringstream lines(testsupport::TempDir::read(xyz));
        int line = 0;
        for (double x, y, z; lines >> x >> y >> z; ++line) {
            // GDAL lists the rows from the north; file row 1 of a grid stored from the south is the southern row.
            const int file_row = line / ne;
            const int col = line % ne;
            // Finds the data row behind a file row: for KX 1 file row 0 is data row 0, for KX -2
            // it is data row 22. The y check below uses file_row instead, because GDAL's
            // coordinates follow the sidecar.
            const int south_row = kx == 1 ? file_row : nv - 1 - file_row; // 0-based, as GDAL sees the file
            ASSERT_EQ(x, call.x0 + col * call.de);
            ASSERT_EQ(y, call.y0 + (nv - 1 - file_row) * call.dv);
            ASSERT_EQ(static_cast<float>(z), data[south_row * ne + col]) << "line " << line;
        }
        // Without this count an empty or cut-off listing would pass, since the loop checks only
        // the lines it can read. 37 x 23 nodes make 851.
        EXPECT_EQ(line, ne * nv);
    }
}

} // namespace
