// GXF header reader: keywords, storage senses and the transform on hand-made
// files, broken headers, a real USGS GXF file, and GDAL's GXF reader as oracle.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "HeaderReaderTesting.h"
#include "numlib/gridfile/GRDRDH.h"

namespace {

using namespace gridfile;
using header_test::PresetRecords;
using header_test::Read;

// The status is shared by a file that stops before #GRID and one that stops inside TITLE or
// UNIT_LENGTH. A file that stops inside POINTS or TRANSFORM gives that keyword's own code instead,
// such as -2701.
constexpr int32_t kGxfEndOfFile = -2006;

// Left without #GRID on purpose: a case appends its extra keywords and then kValues, and the text
// used alone is a header that never ends.
const std::string kGeometry =
    "#POINTS\n100\n#ROWS\n50\n#PTSEPARATION\n25\n#RWSEPARATION\n30\n#XORIGIN\n1000\n#YORIGIN\n2000\n";
// Five values stand for a grid of 100 by 50, so a status of 0 also shows that the header reader
// does not count the data after #GRID.
const std::string kValues = "#GRID\n1 2 3 4 5\n";

Read read_text(const testsupport::TempDir& dir, const std::string& text, const std::string& name = "grid.gxf") {
    const std::string path = dir.write(name, text);
    return header_test::run_reader(read_gxf_header, kFormatGxf, header_test::source_for(path));
}

TEST(GxfHeader, GeometryAndPresets) {
    testsupport::TempDir dir;
    const Read r = read_text(dir, kGeometry + kValues);
    ASSERT_EQ(r.status, 0);
    const GridHeaders& h = r.records.h;
    EXPECT_EQ(h[storage_sense], 1);
    EXPECT_EQ(h[column_count], 100);
    EXPECT_EQ(h[row_count], 50);
    // Extents run from first node to last, so the intervals count, not the nodes: 1000 + 99 * 25 =
    // 3475 and 2000 + 49 * 30 = 3470.
    EXPECT_DOUBLE_EQ(h[x_max], 3475.0);
    EXPECT_DOUBLE_EQ(h[y_max], 3470.0);
    // Without #GTYPE the element size is 0 and the kind real; a positive type, tested further
    // down, changes both.
    EXPECT_EQ(h[element_size], 0);
    EXPECT_EQ(h[element_kind], kind_real);
    EXPECT_EQ(h[header_size], 0);
    // No #DUMMY is given, so the preset dummy must survive, and the mean keeps it as its mark for
    // unset.
    EXPECT_EQ(h[dummy_value], kDummy);
    EXPECT_EQ(h[z_mean], kDummy);
    EXPECT_EQ(h[z_base], 0.0);
    EXPECT_EQ(h[z_multiplier], 1.0);

    // With nothing but the counts, the origin is 0 and the spacings 1.
    const Read bare = read_text(dir, "#POINTS\n3\n#ROWS\n2\n" + kValues);
    ASSERT_EQ(bare.status, 0);
    EXPECT_EQ(bare.records.h[x_min], 0.0);
    EXPECT_EQ(bare.records.h[x_max], 2.0);
    EXPECT_EQ(bare.records.h[y_max], 1.0);
}

TEST(GxfHeader, ColumnWiseSensesAreDescribedInMapOrientation) {
    struct Case {
        int sense;
        // True where the points of one file line run along y. #POINTS then counts map rows and
        // #ROWS counts map columns.
        bool by_columns;
    };
    const std::vector<Case> cases = {{1, false}, {-2, false}, {3, false}, {-4, false},
                                     {-1, true}, {2, true},   {-3, true}, {4, true}};
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sense);
        const Read r = read_text(dir, kGeometry + "#SENSE\n" + std::to_string(c.sense) + "\n" + kValues);
        ASSERT_EQ(r.status, 0);
        const GridHeaders& h = r.records.h;
        EXPECT_EQ(h[storage_sense], c.sense);
        // For sense 2 the file's 100 points become 100 rows and its 50 rows become 50 columns. The
        // spacings must change places with the counts, or the extents would be wrong.
        EXPECT_EQ(h[column_count], c.by_columns ? 50 : 100);
        EXPECT_EQ(h[row_count], c.by_columns ? 100 : 50);
        EXPECT_EQ(h[x_spacing], c.by_columns ? 30.0 : 25.0);
        EXPECT_EQ(h[y_spacing], c.by_columns ? 25.0 : 30.0);
        // Row-wise this is 1000 + 99 * 25 = 3475, column-wise 1000 + 49 * 30 = 2470.
        EXPECT_DOUBLE_EQ(h[x_max], 1000.0 + (h[column_count] - 1) * h[x_spacing]);
    }
}

TEST(GxfHeader, TransformTypesAndKeywordCase) {
    testsupport::TempDir dir;
    const Read t = read_text(dir, kGeometry + "#TRANSFORM\n0.5 100\n#ZMINIMUM\n10\n#ZMAXIMUM\n20\n" + kValues);
    ASSERT_EQ(t.status, 0);
    // The file gives scale and offset, while the record holds the inverse scale: 1 / 0.5 = 2. The
    // limits are stored already transformed: 10 * 0.5 + 100 = 105 and 20 * 0.5 + 100 = 110.
    EXPECT_EQ(t.records.h[z_multiplier], 2.0);
    EXPECT_EQ(t.records.h[z_base], 100.0);
    EXPECT_EQ(t.records.h[z_min], 105.0);
    EXPECT_EQ(t.records.h[z_max], 110.0);

    // The multiplier is the inverse of the scale in single precision.
    const Read third = read_text(dir, kGeometry + "#TRANSFORM\n3 0\n" + kValues);
    ASSERT_EQ(third.status, 0);
    // The cast matters: 1.0f / 3.0f differs from the double 1.0 / 3.0 by about 1e-8, and EXPECT_EQ
    // allows no difference.
    EXPECT_EQ(third.records.h[z_multiplier], static_cast<double>(1.0f / 3.0f));

    // Limits the file does not give stay unset, whatever the transform's sign.
    const Read negative = read_text(dir, kGeometry + "#TRANSFORM\n-2 5\n#ZMAXIMUM\n4\n" + kValues);
    ASSERT_EQ(negative.status, 0);
    EXPECT_EQ(negative.records.h[z_min], kDummy);
    // 4 * -2 + 5 = -3. The result stays in z_max although a negative scale reverses the order of
    // the values.
    EXPECT_EQ(negative.records.h[z_max], -3.0);

    const Read gtype3 = read_text(dir, kGeometry + "#GTYPE\n3\n" + kValues);
    ASSERT_EQ(gtype3.status, 0);
    EXPECT_EQ(gtype3.records.h[element_size], 3);
    EXPECT_EQ(gtype3.records.h[element_kind], kind_signed);
    const Read gtype0 = read_text(dir, kGeometry + "#GTYPE\n0\n" + kValues);
    ASSERT_EQ(gtype0.status, 0);
    EXPECT_EQ(gtype0.records.h[element_kind], kind_real);

    const Read lower = read_text(dir, "#title\nA rotated grid\n#points\n4\n#rows\n3\n#ptseparation\n2\n"
                                      "#rwseparation\n3\n#rotation\n30\n#dummy\n-99999\n#unit_length\nm, 1\n"
                                      "#grid\n1 2 3 4\n");
    ASSERT_EQ(lower.status, 0);
    EXPECT_EQ(lower.records.h[column_count], 4);
    EXPECT_EQ(lower.records.h[rotation], 30.0);
    // The file's dummy replaces the preset one, and the unset mean and deviation must follow it;
    // otherwise they would no longer compare equal to the grid's dummy.
    EXPECT_EQ(lower.records.h[dummy_value], -99999.0);
    EXPECT_EQ(lower.records.h[z_mean], -99999.0);
    EXPECT_EQ(lower.records.h[z_std_dev], -99999.0);
}

TEST(GxfHeader, ValuesOverSeveralLinesAndUnknownKeywords) {
    testsupport::TempDir dir;
    // A value may stand after blank lines; CR LF lines read the same.
    const Read r = read_text(dir,
                             "#COMMENT\r\nno keyword on this line\r\n#POINTS\r\n\r\n   \r\n 7\r\n#ROWS\r\n 5 extra\r\n"
                             "#MAP_PROJECTION\r\n\"lambert\"\r\n#GRID\r\n1\r\n");
    ASSERT_EQ(r.status, 0);
    // The empty line and the line of blanks are passed over until 7 is found. In "5 extra" the
    // leading number counts and the rest of the line is ignored.
    EXPECT_EQ(r.records.h[column_count], 7);
    EXPECT_EQ(r.records.h[row_count], 5);
}

TEST(GxfHeader, BrokenHeadersAreRefused) {
    struct Case {
        const char* what;
        std::string text;
        int32_t status;
    };
    // Where kGeometry comes first, the bad value is often the second one for its keyword, so a
    // repeated keyword is checked again even after a good value. TRANSFORM needs both numbers on
    // one line: "0.5" followed by "1" on the next is refused with -2712.
    const std::vector<Case> cases = {
        {"no #GRID", kGeometry, kGxfEndOfFile},
        {"empty file", "", kGxfEndOfFile},
        {"ends inside TITLE", "#TITLE\n", kGxfEndOfFile},
        {"ends inside UNIT_LENGTH", kGeometry + "#UNIT_LENGTH\n", kGxfEndOfFile},
        {"ends inside POINTS", "#POINTS\n\n", -2701},
        {"POINTS a real", "#POINTS\n10.5\n#ROWS\n5\n" + kValues, -2701},
        {"POINTS zero", "#POINTS\n0\n#ROWS\n5\n" + kValues, -2701},
        {"no POINTS", "#ROWS\n5\n" + kValues, -2701},
        {"ROWS text", "#POINTS\n5\n#ROWS\nfive\n" + kValues, -2702},
        {"ROWS negative", "#POINTS\n5\n#ROWS\n-5\n" + kValues, -2702},
        {"PTSEPARATION text", kGeometry + "#PTSEPARATION\nwide\n" + kValues, -2703},
        {"PTSEPARATION zero", kGeometry + "#PTSEPARATION\n0\n" + kValues, -2703},
        {"RWSEPARATION infinite", kGeometry + "#RWSEPARATION\nInf\n" + kValues, -2704},
        {"ROTATION text", kGeometry + "#ROTATION\nnone\n" + kValues, -2705},
        {"SENSE text", kGeometry + "#SENSE\nup\n" + kValues, -2706},
        {"SENSE 5", kGeometry + "#SENSE\n5\n" + kValues, -2706},
        {"SENSE 0", kGeometry + "#SENSE\n0\n" + kValues, -2706},
        {"GTYPE text", kGeometry + "#GTYPE\nshort\n" + kValues, -2707},
        {"XORIGIN text", kGeometry + "#XORIGIN\nwest\n" + kValues, -2708},
        {"YORIGIN NaN", kGeometry + "#YORIGIN\nNaN\n" + kValues, -2709},
        {"ZMINIMUM text", kGeometry + "#ZMINIMUM\nlow\n" + kValues, -2710},
        {"ZMAXIMUM text", kGeometry + "#ZMAXIMUM\nhigh\n" + kValues, -2711},
        {"TRANSFORM without offset", kGeometry + "#TRANSFORM\n0.5\n1\n" + kValues, -2712},
        {"TRANSFORM scale zero", kGeometry + "#TRANSFORM\n0 1\n" + kValues, -2712},
        {"TRANSFORM at the end", kGeometry + "#TRANSFORM\n", -2712},
        {"DUMMY text", kGeometry + "#DUMMY\nnone\n" + kValues, -2713},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read_text(dir, c.text).status, c.status);
    }
    PresetRecords records(kFormatGxf);
    // A file that cannot be found has its own status, distinct from the -2006 of an empty file,
    // although source_for gives both a size of 0.
    EXPECT_EQ(read_gxf_header(header_test::source_for(dir.file("absent.gxf")), records.h), -2001);
}

// A real aeromagnetic grid from the USGS in GXF.
TEST(GxfHeader, ReadsUsgsGrid) {
    const std::filesystem::path file =
        std::filesystem::path(ORVELLE_SOURCE_DIR) / ".." / "shared" / "data" / "geosoft-grids" / "mag5001.gxf";
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "the shared GXF file is absent";
    PresetRecords r(kFormatGxf);
    ASSERT_EQ(read_gxf_header(header_test::source_for(file.string()), r.h), 0);
    EXPECT_EQ(r.h[column_count], 132);
    EXPECT_EQ(r.h[row_count], 148);
    EXPECT_EQ(r.h[x_spacing], 150.0);
    EXPECT_EQ(r.h[y_spacing], 150.0);
    EXPECT_EQ(r.h[x_min], 235000.0);
    EXPECT_EQ(r.h[y_min], 378000.0);
    // 235000 + 131 * 150 = 254650, and 378000 + 147 * 150 = 400050 below. Doubles hold these whole
    // numbers exactly, so exact comparison is sound.
    EXPECT_EQ(r.h[x_max], 235000.0 + 131 * 150.0);
    EXPECT_EQ(r.h[y_max], 378000.0 + 147 * 150.0);
    EXPECT_EQ(r.h[storage_sense], 1);
    EXPECT_EQ(r.h[dummy_value], 1e30);
    EXPECT_EQ(r.h[z_multiplier], 1.0);
    EXPECT_EQ(r.h[z_base], 0.0);

    testsupport::TempDir dir;
    // The oracle is empty when gdalinfo is absent or fails; the fixed figures above are then the
    // whole test.
    if (const auto oracle = header_test::gdal_grid(dir, file.string())) {
        SCOPED_TRACE("GDAL");
        header_test::expect_grid_matches(r.h, *oracle);
        ASSERT_TRUE(oracle->nodata.has_value());
        EXPECT_EQ(r.h[dummy_value], *oracle->nodata);
    }
}

// GDAL's GXF reader on row-wise hand-made files.
TEST(GxfHeader, MatchesGdal) {
    // Unlike the USGS test, this one has nothing to check without GDAL, so a missing program is a
    // failure and not a silent pass.
    if (!header_test::have_program("gdalinfo")) FAIL() << "GDAL is not installed";
    testsupport::TempDir dir;
    // In the first file GDAL puts the left edge at 987.5, half a cell outside; gdal_grid adds 12.5
    // and gets back the node at 1000 that the reader reports.
    const std::vector<std::string> files = {
        "#POINTS\n4\n#ROWS\n3\n#PTSEPARATION\n25\n#RWSEPARATION\n30\n#XORIGIN\n1000\n#YORIGIN\n2000\n"
        "#DUMMY\n-9999\n#GRID\n1 2 3 4\n5 6 7 8\n9 10 11 12\n",
        "#TITLE\nsmall\n#POINTS\n5\n#ROWS\n2\n#PTSEPARATION\n0.5\n#RWSEPARATION\n0.25\n#XORIGIN\n-150.5\n"
        "#YORIGIN\n-33.25\n#SENSE\n1\n#GRID\n1 2 3 4 5\n6 7 8 9 10\n",
    };
    for (size_t k = 0; k < files.size(); ++k) {
        SCOPED_TRACE(k);
        const std::string path = dir.write("g" + std::to_string(k) + ".gxf", files[k]);
        const auto oracle = header_test::gdal_grid(dir, path);
        ASSERT_TRUE(oracle.has_value());
        PresetRecords r(kFormatGxf);
        ASSERT_EQ(read_gxf_header(header_test::source_for(path), r.h), 0);
        header_test::expect_grid_matches(r.h, *oracle);
        // The second file has no #DUMMY, so the dummy is compared just where GDAL reports a nodata
        // value.
        if (oracle->nodata) {
            EXPECT_EQ(r.h[dummy_value], *oracle->nodata);
        }
    }
}

TEST(GxfHeader, ReadThroughGrdrdh) {
    testsupport::TempDir dir;
    GridHeaderRecords records;
    const GridHeaders h = records.view();
    ASSERT_EQ(read_grid_header(dir.write("g.gxf", kGeometry + "#DUMMY\n-5\n" + kValues), h), 0);
    EXPECT_EQ(h[format_code], kFormatGxf);
    // The work fields are not among those checked after a direct reader call; here they must
    // repeat the extents and counts of the header, 3475 and 50.
    EXPECT_DOUBLE_EQ(h[work_x_max], 3475.0);
    EXPECT_EQ(h[work_row_count], 50);
    // The file has no #ZMINIMUM, so the limit is unset, and unset is written as the file's own
    // dummy, -5, in the display range too.
    EXPECT_EQ(h[z_min], -5.0);
    EXPECT_EQ(h[display_min], -5.0);

    // A file of another extension beginning "#" is taken for GXF by its content.
    GridHeaderRecords other;
    // The long line stands under #COMMENT, so it must not disturb the keywords around it.
    const std::string padded = kGeometry + "#COMMENT\n" + std::string(300, 'x') + "\n" + kValues;
    ASSERT_EQ(read_grid_header(dir.write("g.txt", padded), other.view()), 0);
    EXPECT_EQ(other.view()[format_code], kFormatGxf);

    GridHeaderRecords broken;
    // The reader's own status must come through read_grid_header unchanged.
    EXPECT_EQ(read_grid_header(dir.write("broken.gxf", kGeometry), broken.view()), kGxfEndOfFile);
}

} // namespace
