// ER Mapper header reader: keyword handling on hand-made headers, broken
// headers, and headers written by GDAL's ERS driver compared with gdalinfo.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HeaderReaderTesting.h"
#include "numlib/gridfile/GRDRDH.h"

namespace {

using namespace gridfile;
using header_test::PresetRecords;
using header_test::Read;

// Writes small ER Mapper headers as text into a temporary folder, runs the header reader over them
// and compares the status and the header records with values worked out by hand. The hand-made
// cases mostly pass through ers_header, which supplies the block frame and a fixed cell size, and
// read_text, which writes the file and calls the reader. Tests that need their own records prepare
// them first and call the reader directly. The status is asserted before the values, so a refused
// header stops a test at once. The closing tests take their expected values from GDAL and run the
// whole path through read_grid_header.
constexpr int32_t kErMapperIncomplete = -2005;

// A projected header around the given raster and registration lines.
std::string ers_header(const std::string& raster_lines, const std::string& registration_lines,
                       const std::string& space_lines = "\t\tCoordinateType\t= EN\n") {
    // The three fragments are pasted in unchanged, so each must bring its own tabs and end every
    // line with a newline; otherwise its last keyword would run into the next block line. The cell
    // size is fixed at 10 by 10, and the node positions expected below depend on it.
    return "DatasetHeader Begin\n"
           "\tVersion\t= \"6.0\"\n"
           "\tDataSetType\t= ERStorage\n"
           "\tDataType\t= Raster\n"
           "\tCoordinateSpace Begin\n" +
           space_lines +
           "\tCoordinateSpace End\n"
           "\tRasterInfo Begin\n" +
           raster_lines +
           "\t\tCellInfo Begin\n"
           "\t\t\tXdimension\t= 10\n"
           "\t\t\tYdimension\t= 10\n"
           "\t\tCellInfo End\n"
           "\t\tRegistrationCoord Begin\n" +
           registration_lines +
           "\t\tRegistrationCoord End\n"
           "\tRasterInfo End\n"
           "DatasetHeader End\n";
}

// Three lines of four cells: with 10-unit cells the outer nodes lie 30 apart in x and 20 apart in
// y. Tests append further raster keywords to this text, which works because it ends in a newline.
const std::string kPlainRaster = "\t\tCellType\t= IEEE4ByteReal\n\t\tNrOfLines\t= 3\n\t\tNrOfCellsPerLine\t= 4\n";
// Gives the registration point without registration cells, so the reader has to fall back on its
// default for them unless a test appends some.
const std::string kPlainRegistration = "\t\t\tEastings\t= 1000\n\t\t\tNorthings\t= 2000\n";

// A second call with the default name in the same folder replaces the earlier grid.ers, so the
// calls of one test do not see each other's text. The name matters only where a data file has to
// be found beside the header.
Read read_text(const testsupport::TempDir& dir, const std::string& text, const std::string& name = "grid.ers") {
    const std::string path = dir.write(name, text);
    return header_test::run_reader(read_ermapper_header, kFormatErMapper, header_test::source_for(path));
}

TEST(ErMapperHeader, RegistrationCellPlacesNodes) {
    testsupport::TempDir dir;
    // A registration cell of 0.5 means the centre of the first cell, so the first node falls on
    // the registration point itself.
    const Read given = read_text(dir, ers_header(kPlainRaster, kPlainRegistration +
                                                                   "\t\t\tRegistrationCellX\t= 0.5\n"
                                                                   "\t\t\tRegistrationCellY\t= 0.5\n"));
    ASSERT_EQ(given.status, 0);
    const GridHeaders& g = given.records.h;
    EXPECT_DOUBLE_EQ(g[x_min], 1000.0);
    // Four columns span three steps: 1000 + 3 * 10 = 1030.
    EXPECT_DOUBLE_EQ(g[x_max], 1030.0);
    EXPECT_DOUBLE_EQ(g[y_max], 2000.0);
    // The registration point is at the top, so the rows count downwards: 2000 - 2 * 10 = 1980.
    EXPECT_DOUBLE_EQ(g[y_min], 1980.0);
    EXPECT_EQ(g[storage_sense], -2);
    // This header has no ByteOrder line, and the size still comes out positive, as it does for
    // LSBFirst in the cell type table below.
    EXPECT_EQ(g[element_size], 4);
    EXPECT_EQ(g[element_kind], kind_real);
    EXPECT_EQ(g[column_count], 4);
    EXPECT_EQ(g[row_count], 3);

    // Without registration cells the registration point is the top-left corner.
    const Read corner = read_text(dir, ers_header(kPlainRaster, kPlainRegistration));
    ASSERT_EQ(corner.status, 0);
    // The corner lies half a cell outside the first node, so x moves in by 5 to 1005 and y moves
    // down by 5 to 1995. The lowest row is then 1995 - 20 = 1975.
    EXPECT_DOUBLE_EQ(corner.records.h[x_min], 1005.0);
    EXPECT_DOUBLE_EQ(corner.records.h[y_max], 1995.0);
    EXPECT_DOUBLE_EQ(corner.records.h[y_min], 1975.0);

    // A raw header, or one that gives only one registration cell, still counts
    // the other from the corner instead of from an unset cell far away.
    const Read raw = read_text(dir, ers_header(kPlainRaster,
                                               "\t\t\tMetersX\t= 1000\n\t\t\tMetersY\t= 2000\n"
                                               "\t\t\tRegistrationCellX\t= 0.5\n",
                                               "\t\tCoordinateType\t= RAW\n"));
    ASSERT_EQ(raw.status, 0);
    // X has its cell given as 0.5 and stays at 1000, while y has none and moves half a cell to
    // 1995. Each axis therefore takes its default separately.
    EXPECT_DOUBLE_EQ(raw.records.h[x_min], 1000.0);
    EXPECT_DOUBLE_EQ(raw.records.h[y_max], 1995.0);
}

TEST(ErMapperHeader, CellTypesByteOrderAndOffset) {
    // The sign of size carries the byte order: positive for LSBFirst, negative for MSBFirst. A
    // big-endian 4-byte real is thus -4, and code that needs the width has to take the absolute
    // value.
    struct Case {
        std::string cell_type;
        std::string byte_order;
        int32_t size;
        int32_t kind;
    };
    // The last row uses a cell type name outside the ones listed before it and expects a 4-byte
    // real, so an unrecognised name is read as that type and not refused.
    const std::vector<Case> cases = {
        {"IEEE4ByteReal", "LSBFirst", 4, kind_real},
        {"IEEE4ByteReal", "MSBFirst", -4, kind_real},
        {"IEEE8ByteReal", "LSBFirst", 8, kind_real},
        {"Unsigned8BitInteger", "LSBFirst", 1, kind_unsigned},
        {"Signed8BitInteger", "LSBFirst", 1, kind_signed},
        {"Unsigned16BitInteger", "LSBFirst", 2, kind_unsigned},
        {"Signed16BitInteger", "MSBFirst", -2, kind_signed},
        {"Unsigned32BitInteger", "LSBFirst", 4, kind_unsigned},
        {"Signed32BitInteger", "LSBFirst", 4, kind_signed},
        {"Complex", "LSBFirst", 4, kind_real},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell_type + " " + c.byte_order);
        const std::string raster = "\t\tCellType\t= " + c.cell_type + "\n\t\tNrOfLines\t= 3\n\t\tNrOfCellsPerLine\t= 4\n";
        // HeaderOffset and ByteOrder travel in the coordinate space fragment, so they land inside
        // that block and must be picked up there. One is written with blanks around the equals
        // sign and the other with a tab before it; both spellings have to work.
        const Read r = read_text(dir, ers_header(raster, kPlainRegistration,
                                                 "\t\tCoordinateType\t= EN\n"
                                                 "\tHeaderOffset = 512\n"
                                                 "\tByteOrder\t= " + c.byte_order + "\n"));
        // No data file stands beside this header, and the read still succeeds: a missing data file
        // is not an error for the reader.
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(r.records.h[element_size], c.size);
        EXPECT_EQ(r.records.h[element_kind], c.kind);
        EXPECT_EQ(r.records.h[header_size], 512);
    }
}

TEST(ErMapperHeader, NullCellValuesKeptAsStored) {
    struct Case {
        std::string null_line;
        std::string cell_type;
        double dummy;
    };
    // The null value must equal a stored cell exactly to mark it. -1e40 lies outside the range of
    // a 4-byte real, whose limit is about 3.4e38, so no cell could hold it and kDummy is expected
    // instead. 1e30 fits that range and is kept as written.
    const std::vector<Case> cases = {
        // Two-byte grids keep their null value as stored: divided by 1000 it
        // would no longer match any stored value, and every dummy would count.
        {"NullCellValue = 65535", "Unsigned16BitInteger", 65535.0},
        {"NullCellValue = -32767", "Signed16BitInteger", -32767.0},
        {"NullCellValue = -9999.5", "IEEE4ByteReal", -9999.5},
        {"NullCellValue = -1.0E+75", "IEEE8ByteReal", kDummy},
        {"NullCellValue = -1e40", "IEEE4ByteReal", kDummy},
        {"NullCellValue = 1e30", "IEEE4ByteReal", 1e30},
        // No null value: no stored value is a dummy (0 would make every zero one).
        {"", "IEEE4ByteReal", kDummy},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.null_line);
        // With an empty null_line this leaves a line of two tabs. The cell size and registration
        // come after it, so the reader must pass over such a line and carry on.
        const std::string raster = "\t\tCellType\t= " + c.cell_type +
                                   "\n\t\tNrOfLines\t= 3\n\t\tNrOfCellsPerLine\t= 4\n\t\t" + c.null_line + "\n";
        const Read r = read_text(dir, ers_header(raster, kPlainRegistration));
        ASSERT_EQ(r.status, 0);
        // Compared exactly, not within a tolerance, because a null value that is off by a rounding
        // error would stop matching the cells it stands for.
        EXPECT_EQ(r.records.h[dummy_value], c.dummy);
        // The reader leaves the value summary unset: the frame's tail fills it.
        EXPECT_EQ(r.records.h[z_min], kDummy);
    }
}

TEST(ErMapperHeader, BandTexts) {
    testsupport::TempDir dir;
    // Element 1 of the texts belongs to the datum and projection, so band n is found in element n
    // + 1 and three bands fill elements 2 to 4.
    const std::string bands = kPlainRaster + "\t\tNrOfBands\t= 3\n";
    const Read named = read_text(dir, ers_header(bands, kPlainRegistration));
    ASSERT_EQ(named.status, 0);
    EXPECT_EQ(named.records.h[band_count], 3);
    // The number is set in two places, which gives two blanks before a single digit and one before
    // 10 and above.
    EXPECT_EQ(named.records.h.text(2), "Band  1");
    EXPECT_EQ(named.records.h.text(3), "Band  2");
    EXPECT_EQ(named.records.h.text(4), "Band  3");
    EXPECT_EQ(named.records.h.text(5), "");

    const Read red = read_text(dir, ers_header(bands + "\t\tBandId Begin\n\t\t\tValue\t= \"Red\"\n\t\tBandId End\n",
                                               kPlainRegistration));
    ASSERT_EQ(red.status, 0);
    // The name is turned to upper case and its quotes are dropped. One BandId block names just the
    // first band, so the second keeps its default text.
    EXPECT_EQ(red.records.h.text(2), "RED");
    EXPECT_EQ(red.records.h.text(3), "Band  2");

    // Bands 10 to 15 are "Band 1" and a digit; texts stop at the fifteenth.
    const Read many = read_text(dir, ers_header(kPlainRaster + "\t\tNrOfBands\t= 17\n", kPlainRegistration));
    ASSERT_EQ(many.status, 0);
    // The count stays at 17 although just fifteen texts are kept, so code that walks the bands
    // must not expect a text for each of them.
    EXPECT_EQ(many.records.h[band_count], 17);
    EXPECT_EQ(many.records.h.text(10), "Band  9");
    EXPECT_EQ(many.records.h.text(11), "Band 10");
    EXPECT_EQ(many.records.h.text(16), "Band 15");
}

TEST(ErMapperHeader, SkippedBlocksAndDatumText) {
    testsupport::TempDir dir;
    // Keywords inside RegionInfo and WarpControl blocks are not read.
    const Read skipped = read_text(dir, ers_header(kPlainRaster + "\t\tRegionInfo Begin\n\t\t\tNrOfLines = 99\n"
                                                                  "\t\tRegionInfo End\n\t\tWarpControl Begin\n"
                                                                  "\t\t\tNrOfCellsPerLine = 99\n\t\tWarpControl End\n",
                                                   kPlainRegistration));
    ASSERT_EQ(skipped.status, 0);
    // The 99s stand after the real counts in the text, so a reader that looked into these blocks
    // and let later lines win would report 99 here.
    EXPECT_EQ(skipped.records.h[row_count], 3);
    EXPECT_EQ(skipped.records.h[column_count], 4);

    const Read both = read_text(dir, ers_header(kPlainRaster, kPlainRegistration,
                                                "\t\tDatum\t= \"WGS84\"\n\t\tProjection\t= \"GEODETIC\"\n"
                                                "\t\tCoordinateType\t= EN\n"));
    ASSERT_EQ(both.status, 0);
    // Datum and projection are joined by a slash, with the quotes removed from both.
    EXPECT_EQ(both.records.h.text(1), "WGS84/GEODETIC");

    // Without a projection element 1 keeps what the caller put there.
    const std::string path = dir.write("nodatum.ers", ers_header(kPlainRaster, kPlainRegistration,
                                                                 "\t\tDatum\t= \"WGS84\"\n"));
    // The records are prepared here instead of through read_text because the text has to be in
    // place before the reader runs.
    PresetRecords caller(kFormatErMapper);
    caller.h.set_text(1, "caller's text");
    ASSERT_EQ(read_ermapper_header(header_test::source_for(path), caller.h), 0);
    EXPECT_EQ(caller.h.text(1), "caller's text");
}

TEST(ErMapperHeader, GeographicRegistrationKeepsSignBelowOneDegree) {
    struct Case {
        std::string longitude;
        std::string latitude;
        double x;
        double y;
    };
    // Minutes count as sixtieths and seconds as 3600ths, and the sign applies to the whole angle:
    // -33:15:36 is -(33 + 15/60 + 36/3600) = -33.26. Empty seconds, as in 150:30:, count as zero.
    const std::vector<Case> cases = {
        {"150:30:0", "-33:30:0", 150.5, -33.5},
        {"150:30:", "-33:15:36", 150.5, -33.26},
        // A negative angle under one degree keeps its sign.
        {"-0:30:0", "-0:15:0", -0.5, -0.25},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.longitude + " " + c.latitude);
        // Registration cells of 0.5 put the first node on the registration point, so x_min and
        // y_max show the parsed angles without a half-cell shift.
        const Read r = read_text(dir, ers_header(kPlainRaster,
                                                 "\t\t\tLongitude\t= " + c.longitude + "\n\t\t\tLatitude\t= " +
                                                     c.latitude + "\n\t\t\tRegistrationCellX = 0.5\n"
                                                                  "\t\t\tRegistrationCellY = 0.5\n",
                                                 "\t\tCoordinateType\t= LL\n"));
        ASSERT_EQ(r.status, 0);
        // A small tolerance is needed because sums of sixtieths and 3600ths are not exact in
        // binary.
        EXPECT_NEAR(r.records.h[x_min], c.x, 1e-12);
        EXPECT_NEAR(r.records.h[y_max], c.y, 1e-12);
    }
}

TEST(ErMapperHeader, BrokenHeadersAreRefused) {
    struct Case {
        const char* what;
        std::string text;
        int32_t status;
    };
    const std::string no_northing = "\t\t\tEastings\t= 1000\n";
    // Three kinds of damage share one status: a required value that is missing, one that is not a
    // proper number, and one out of range. Optional keywords may be left out, but once present
    // they must be valid, which is why zero bands, a negative offset and a cell of "half" are
    // refused and not replaced by a default.
    const std::vector<Case> cases = {
        {"missing Northings", ers_header(kPlainRaster, no_northing), kErMapperIncomplete},
        // Registration cells are optional: they must not stand in for a missing required value.
        {"missing Northings beside registration cells",
         ers_header(kPlainRaster, no_northing + "\t\t\tRegistrationCellX = 0\n\t\t\tRegistrationCellY = 0\n"),
         kErMapperIncomplete},
        {"empty file", "", kErMapperIncomplete},
        {"cut before the registration",
         "DatasetHeader Begin\n\tRasterInfo Begin\n" + kPlainRaster + "\t\tCellInfo Begin\n\t\t\tXdimension\t= 10\n",
         kErMapperIncomplete},
        {"rows not a number",
         ers_header("\t\tCellType = IEEE4ByteReal\n\t\tNrOfLines = three\n\t\tNrOfCellsPerLine = 4\n",
                    kPlainRegistration),
         kErMapperIncomplete},
        {"rows a real", ers_header("\t\tCellType = IEEE4ByteReal\n\t\tNrOfLines = 3.5\n\t\tNrOfCellsPerLine = 4\n",
                                   kPlainRegistration),
         kErMapperIncomplete},
        {"zero rows", ers_header("\t\tCellType = IEEE4ByteReal\n\t\tNrOfLines = 0\n\t\tNrOfCellsPerLine = 4\n",
                                 kPlainRegistration),
         kErMapperIncomplete},
        {"negative columns",
         ers_header("\t\tCellType = IEEE4ByteReal\n\t\tNrOfLines = 3\n\t\tNrOfCellsPerLine = -4\n",
                    kPlainRegistration),
         kErMapperIncomplete},
        {"zero bands", ers_header(kPlainRaster + "\t\tNrOfBands = 0\n", kPlainRegistration), kErMapperIncomplete},
        {"negative header offset",
         ers_header(kPlainRaster, kPlainRegistration, "\t\tCoordinateType = EN\n\tHeaderOffset = -8\n"),
         kErMapperIncomplete},
        {"NaN easting", ers_header(kPlainRaster, "\t\t\tEastings = NaN\n\t\t\tNorthings = 2000\n"), kErMapperIncomplete},
        {"degrees without seconds' colon",
         ers_header(kPlainRaster, "\t\t\tLongitude = 150.5\n\t\t\tLatitude = -33:30:0\n", "\t\tCoordinateType = LL\n"),
         kErMapperIncomplete},
        {"registration cell not a number",
         ers_header(kPlainRaster, kPlainRegistration + "\t\t\tRegistrationCellX = half\n"), kErMapperIncomplete},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read_text(dir, c.text).status, c.status);
    }

    // A header that is not there gives -2001, so a caller can tell it from one that was opened but
    // lacks usable values.
    PresetRecords records(kFormatErMapper);
    EXPECT_EQ(read_ermapper_header(header_test::source_for(dir.file("absent.ers")), records.h), -2001);
}

TEST(ErMapperHeader, EmptyBandValueLineEndsTheHeader) {
    testsupport::TempDir dir;
    // The header ends at the empty line: the registration after it is never read.
    const Read cut = read_text(dir, ers_header(kPlainRaster + "\t\tBandId Begin\n\n", kPlainRegistration));
    EXPECT_EQ(cut.status, kErMapperIncomplete);
    // Here the required values stand before the empty line, so the same early end does no harm.
    // NrOfLines = 99 after it is not read, and the first band keeps its default text. The keywords
    // also stand outside their usual blocks, which the reader accepts.
    const Read complete = read_text(
        dir, "DatasetHeader Begin\n" + kPlainRaster + "Xdimension = 10\nYdimension = 10\n" + kPlainRegistration +
                 "NrOfBands = 2\nBandId Begin\n\nNrOfLines = 99\n");
    ASSERT_EQ(complete.status, 0);
    EXPECT_EQ(complete.records.h[row_count], 3);
    EXPECT_EQ(complete.records.h.text(2), "Band  1");
}

TEST(ErMapperHeader, DataFileShorterThanTheHeaderSays) {
    testsupport::TempDir dir;
    // The offset is part of the size check: 16 bytes of offset and 3 rows of 4 cells of 4 bytes
    // make 64 bytes.
    const std::string header = ers_header(kPlainRaster, kPlainRegistration, "\tHeaderOffset = 16\n");
    // One byte too few, 63 in place of 64. The data file has the header's name without .ers, and
    // it must be written before the header is read for the check to see it.
    dir.write("short", std::string(16 + 4 * 4 * 3 - 1, '\0'));
    EXPECT_EQ(read_text(dir, header, "short.ers").status, kErMapperIncomplete);
    // Exactly 64 bytes is enough, which pins the check to "shorter than" and not "up to".
    dir.write("exact", std::string(16 + 4 * 4 * 3, '\0'));
    EXPECT_EQ(read_text(dir, header, "exact.ers").status, 0);
}

// Headers that GDAL's ERS driver writes, compared with what gdalinfo reports.
TEST(ErMapperHeader, MatchesGdal) {
    // Fails instead of skipping, so a machine without GDAL cannot pass while this comparison goes
    // unrun.
    if (!header_test::have_program("gdal_translate") || !header_test::have_program("gdal_create"))
        FAIL() << "GDAL is not installed";
    struct Case {
        const char* name;
        std::string create;  // gdal_create options
        int32_t size;
        int32_t kind;
        int32_t bands;
        std::string datum_projection;
    };
    // Raster size is 5 by 4, so the first case has cells of 50 / 5 = 10 by 80 / 4 = 20. Most of
    // the cases have unequal cell sides, which shows up a mix-up of x and y. The geographic case
    // has its top at latitude -0.25, a negative angle under one degree. Cases without a reference
    // system leave datum_projection empty.
    const std::vector<Case> cases = {
        {"utm_float", "-ot Float32 -a_srs EPSG:32755 -a_ullr 500000 7000080 500050 7000000 -a_nodata -99999", 4,
         kind_real, 1, "WGS84/SUTM55"},
        {"geo_int16", "-ot Int16 -bands 3 -a_srs EPSG:4326 -a_ullr 150.25 -0.25 150.75 -0.75 -a_nodata -32767", 2,
         kind_signed, 3, "WGS84/GEODETIC"},
        {"byte", "-ot Byte -a_ullr -1000 3000 -500 2000 -a_nodata 255", 1, kind_unsigned, 1, ""},
        {"double", "-ot Float64 -a_ullr 0.5 40.5 50.5 0.5", 8, kind_real, 1, ""},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tif = dir.file(std::string(c.name) + ".tif");
        const std::string ers = dir.file(std::string(c.name) + ".ers");
        ASSERT_TRUE(header_test::make_fixture("gdal_create -of GTiff -outsize 5 4 -burn 7 " + c.create + " '" + tif + "'"));
        // The grid is made as a GeoTIFF first and then translated, so the header under test is
        // wholly the ERS driver's own text.
        ASSERT_TRUE(header_test::make_fixture("gdal_translate -q -of ERS '" + tif + "' '" + ers + "'"));
        const auto oracle = header_test::gdal_grid(dir, ers);
        // Asserted before the oracle is dereferenced below; without a gdalinfo result there is
        // nothing to compare.
        ASSERT_TRUE(oracle.has_value());

        PresetRecords r(kFormatErMapper);
        ASSERT_EQ(read_ermapper_header(header_test::source_for(ers), r.h), 0);
        header_test::expect_grid_matches(r.h, *oracle);
        // Without a null value no stored value is a dummy (0 would make every zero one).
        EXPECT_EQ(r.h[dummy_value], oracle->nodata.value_or(kDummy));
        EXPECT_EQ(r.h[element_size], c.size);
        EXPECT_EQ(r.h[element_kind], c.kind);
        EXPECT_EQ(r.h[band_count], c.bands);
        EXPECT_EQ(r.h[storage_sense], -2);
        // An empty text means the case has no reference system, and element 1 is then left
        // unchecked.
        if (!c.datum_projection.empty()) {
            EXPECT_EQ(r.h.text(1), c.datum_projection);
        }
    }
}

// The same file read end to end through GRDRDH: detection by ".ers", the
// reader, then the frame's tail.
TEST(ErMapperHeader, ReadThroughGrdrdh) {
    testsupport::TempDir dir;
    const std::string path = dir.write("tail.ers", ers_header(kPlainRaster + "\t\tNullCellValue = -9999\n",
                                                              kPlainRegistration));
    // Unlike PresetRecords these records are given no format, so the format code checked below has
    // to come from the detection.
    GridHeaderRecords records;
    const GridHeaders h = records.view();
    ASSERT_EQ(read_grid_header(path, h), 0);
    EXPECT_EQ(h[format_code], kFormatErMapper);
    EXPECT_DOUBLE_EQ(h[x_min], 1005.0);
    // The working limits are filled from the limits the reader found: y_max is 2000 - 5 = 1995,
    // and work_y_max repeats it.
    EXPECT_DOUBLE_EQ(h[work_y_max], 1995.0);
    EXPECT_EQ(h[work_column_count], 4);
    // The reader alone leaves z_min at kDummy. After the tail it holds the null value of the file,
    // and so does display_max.
    EXPECT_EQ(h[z_min], -9999.0);
    EXPECT_EQ(h[display_max], -9999.0);

    GridHeaderRecords broken;
    // Without registration lines the reader refuses the header, and its status must reach the
    // caller unchanged through read_grid_header.
    EXPECT_EQ(read_grid_header(dir.write("broken.ers", ers_header(kPlainRaster, "")), broken.view()),
              kErMapperIncomplete);
}

} // namespace
