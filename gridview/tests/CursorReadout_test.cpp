// The value readout under a press: the cell by truncation toward zero, rows by
// the storage sense, "N/A" outside and for raster formats, "null", and a cut
// or missing working grid that leaves the panel as it was; values checked
// against gdallocationinfo on the same file.
#include "gridview/viewer/CursorReadout.h"

#include "numlib/include/quantrel.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace Tessaly;

// A 4 x 3 working grid from (100, 200), spacing 10, values 10 j + i (rows from
// the south), node (2, 1) null; stored north row first.
ViewerGridState grid_state(const testsupport::TempDir& dir, double spacing = 10) {
    ViewerGridState s;
    s.temp_grid_file = dir.file("~work.tmp");
    std::vector<float> v(12);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i) v[static_cast<size_t>(j * 4 + i)] = static_cast<float>(10 * j + i);
    v[1 * 4 + 2] = -1e32f;
    int32_t source = 0, nx = 4, ny = 3, kx = -2, transform = 0, ierr = 0;
    double x0 = 100, y0 = 200, d = spacing;
    float dummy = -1e32f, zmin = 0, zmax = 0;
    GEOOUT(s.temp_grid_file.c_str(), static_cast<int32_t>(s.temp_grid_file.size()), &source, &nx, &ny, v.data(),
           &kx, &x0, &y0, &d, &d, &dummy, &transform, &zmin, &zmax, &ierr);
    EXPECT_EQ(ierr, 0);
    std::vector<char> text(16 * 512);
    int32_t status = 0;
    GRDRDH(s.temp_grid_file.c_str(), static_cast<int32_t>(s.temp_grid_file.size()), s.int_header.data(),
           s.real_header.data(), text.data(), 512, &status);
    EXPECT_EQ(status, 0);
    return s;
}

TEST(CursorReadout, CellsByTruncationAndStorageSense) {
    testsupport::TempDir dir;
    const ViewerGridState s = grid_state(dir);
    ASSERT_EQ(s.I(6), -2);
    struct Case {
        double x, y;
        const char* text;
    };
    const Case cases[] = {
        {100, 200, "0.00"},      {130, 220, "23.00"},   {95, 200, "0.00"},   // the western cell edge: column 0
        {91, 205, "0.00"},       {135, 200, "N/A"},     {134.9, 200, "3.00"},  // the eastern edge of the last column
        {120, 210, "null"},      {112, 224.9, "21.00"}, {100, 235, "N/A"},    // a cell north of the top edge
        {100, 194.5, "N/A"},     {85, 200, "N/A"},
    };
    for (const Case& c : cases) EXPECT_EQ(readout_text(read_cursor_value(s, c.x, c.y)), c.text) << c.x << "," << c.y;
}

TEST(CursorReadout, CellsOfASpacingBelowOneUnit) {
    // The same grid at a quarter of a unit, as a grid in degrees has it.
    testsupport::TempDir dir;
    const ViewerGridState s = grid_state(dir, 0.25);
    struct Case {
        double x, y;
        const char* text;
    };
    const Case cases[] = {
        {100, 200, "0.00"},      {100.75, 200.5, "23.00"}, {100.5, 200.25, "null"},
        {99.9, 200.1, "0.00"},   {100.875, 200, "N/A"},    {100.25, 200.6, "21.00"},
        {100.25, 200.9, "N/A"},  // a cell north of the top edge
    };
    for (const Case& c : cases) EXPECT_EQ(readout_text(read_cursor_value(s, c.x, c.y)), c.text) << c.x << "," << c.y;
}

TEST(CursorReadout, SouthFirstRowsAndRasterFormats) {
    testsupport::TempDir dir;
    ViewerGridState s = grid_state(dir);
    s.I(6) = 1;  // read as if stored south first: the same press reads the mirrored row
    EXPECT_EQ(readout_text(read_cursor_value(s, 100, 220)), "0.00");
    // Rows south first start half a cell below the first node: 195 to 205 is the first.
    EXPECT_EQ(readout_text(read_cursor_value(s, 100, 204.9)), "20.00");
    EXPECT_EQ(readout_text(read_cursor_value(s, 100, 205.5)), "10.00");
    EXPECT_EQ(readout_text(read_cursor_value(s, 100, 195.5)), "20.00");
    for (const auto& [format, bytes, bands] : {std::tuple{4, 1, 1}, std::tuple{5, 1, 1}, std::tuple{6, 1, 1},
                                                std::tuple{1, 3, 3}}) {
        ViewerGridState r = grid_state(dir);
        r.I(1) = format;
        r.I(5) = bytes;
        r.I(2) = bands;
        EXPECT_EQ(read_cursor_value(r, 100, 200).kind, ReadoutKind::NotAvailable) << format;
    }
    ViewerGridState two_bands = grid_state(dir);
    two_bands.I(1) = 1;
    two_bands.I(5) = 3;
    two_bands.I(2) = 2;
    EXPECT_EQ(read_cursor_value(two_bands, 100, 200).kind, ReadoutKind::Value);
    ViewerGridState raster = grid_state(dir);
    raster.temp_grid_file.clear();  // a picture raster has no working grid
    EXPECT_EQ(readout_text(read_cursor_value(raster, 100, 200)), "N/A");
}

TEST(CursorReadout, CutOrMissingGridFailsQuietly) {
    testsupport::TempDir dir;
    ViewerGridState s = grid_state(dir);
    std::filesystem::resize_file(s.temp_grid_file, 512 + 4 * 5);
    EXPECT_EQ(read_cursor_value(s, 100, 220).kind, ReadoutKind::Value);  // first stored row: still there
    EXPECT_EQ(read_cursor_value(s, 130, 200).kind, ReadoutKind::Failed);  // past the cut
    EXPECT_EQ(readout_text(read_cursor_value(s, 130, 200)), "");
    const double spacing = s.R(5);
    s.R(5) = 0;
    EXPECT_EQ(read_cursor_value(s, 100, 200).kind, ReadoutKind::NotAvailable);
    s.R(5) = spacing;
    s.R(6) = 0;
    EXPECT_EQ(read_cursor_value(s, 100, 200).kind, ReadoutKind::NotAvailable);
    s.R(6) = spacing;
    s.I(8) = 65536;  // a 65536-square header over the short file
    s.I(9) = 65536;
    EXPECT_EQ(read_cursor_value(s, 100 + 60000.0 * 10, 200).kind, ReadoutKind::Failed);
    std::filesystem::remove(s.temp_grid_file);
    EXPECT_EQ(read_cursor_value(s, 100, 200).kind, ReadoutKind::Failed);
}

TEST(CursorReadout, NodeValuesEqualGdalLocationInfo) {
    if (!oracle::program_exists("/usr/bin/gdallocationinfo")) GTEST_FAIL() << "gdal-bin is needed";
    testsupport::TempDir dir;
    const ViewerGridState s = grid_state(dir);
    // A raw description of the working grid for GDAL: rows north first after the header.
    const std::string vrt = R"(<VRTDataset rasterXSize="4" rasterYSize="3">
 <GeoTransform>95, 10, 0, 225, 0, -10</GeoTransform>
 <VRTRasterBand dataType="Float32" band="1" subClass="VRTRawRasterBand">
  <SourceFilename relativetoVRT="0">)" + s.temp_grid_file + R"(</SourceFilename>
  <ImageOffset>512</ImageOffset><PixelOffset>4</PixelOffset><LineOffset>16</LineOffset><ByteOrder>LSB</ByteOrder>
 </VRTRasterBand>
</VRTDataset>)";
    dir.write("g.vrt", vrt);
    for (const auto& [x, y] : {std::pair{100.0, 200.0}, std::pair{130.0, 220.0}, std::pair{110.0, 210.0}}) {
        const auto out = oracle::run("gdallocationinfo -valonly -geoloc " + dir.file("g.vrt") + " " +
                                     std::to_string(x) + " " + std::to_string(y));
        ASSERT_TRUE(out);
        const Readout r = read_cursor_value(s, x, y);
        ASSERT_EQ(r.kind, ReadoutKind::Value);
        EXPECT_FLOAT_EQ(r.value, std::stof(*out)) << x << "," << y;
    }
}

} // namespace
