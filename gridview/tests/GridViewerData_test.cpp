// Assignment, the render pipeline and the value queries of the viewer's data
// side, with a fake control.
#include <QImage>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

#include "base/FileBytes.h"
#include "common/foundation/UTIL_files.h"
#include "gridview/data/LoadGraphicDC.h"
#include "gridview/tests/GridViewerDataFixture.h"
#include "testsupport/OracleCommand.h"

namespace {

using gvtest::DataSideTest;
using Tessaly::ViewerDataHost;

class GridAssignment : public DataSideTest {};

TEST_F(GridAssignment, AMissingOrEmptyPathLeavesTheViewerEmptyWithoutAMessage) {
    for (const std::string& path : {std::string(), dir_.file("missing.grd")}) {
        data_.setgridfile(path);
        EXPECT_EQ(data_.gridfile(), "");
    }
    EXPECT_TRUE(ui_->messages().empty());
}

TEST_F(GridAssignment, AGridIsReadByItsHeaderAndKeepsItsCountsAtIncrementOne) {
    const std::string path = dir_.file("survey.grd");
    gvtest::write_grid(path, 7, 5, gvtest::smooth_values(7, 5));
    data_.setgridfile(path);
    ASSERT_EQ(data_.gridfile(), path);
    EXPECT_EQ(grid_.I(1), 2);
    EXPECT_EQ(grid_.I(8), 7);
    EXPECT_EQ(grid_.I(9), 5);
    EXPECT_DOUBLE_EQ(grid_.R(1), 1000.0);
    EXPECT_DOUBLE_EQ(grid_.R(2), 1060.0);
    EXPECT_DOUBLE_EQ(grid_.R(4), 2040.0);
    EXPECT_FALSE(grid_.image_is_raster);
    EXPECT_EQ(grid_.read_increment, 1);
    EXPECT_FALSE(grid_.image_shown);
}

TEST_F(GridAssignment, AFileNumlibCannotReadIsRefusedSilently) {
    const std::string path = dir_.write("noise.dat", std::string(300, 'x'));
    data_.setgridfile(path);
    EXPECT_EQ(data_.gridfile(), "");
    EXPECT_TRUE(ui_->messages().empty());
}

TEST_F(GridAssignment, APictureWithoutRegistrationIsRefusedWithItsMessage) {
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const std::string path = dir_.file("photo.png");
    ASSERT_TRUE(picture.save(QString::fromStdString(path)));
    data_.setgridfile(path);
    EXPECT_EQ(data_.gridfile(), "");
    ASSERT_EQ(ui_->messages().size(), 1u);
    EXPECT_EQ(ui_->messages()[0], "No registration information could be read for this image");
}

TEST_F(GridAssignment, AColourPictureWithAWorldFileIsARasterOverItsPixelCentres) {
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(Qt::green);
    const std::string path = dir_.file("photo.png");
    ASSERT_TRUE(picture.save(QString::fromStdString(path)));
    dir_.write("photo.pngw", "2\r\n0\r\n0\r\n-2\r\n101\r\n49\r\n");
    data_.setgridfile(path);
    ASSERT_EQ(data_.gridfile(), path);
    EXPECT_EQ(grid_.I(1), 15);
    EXPECT_EQ(grid_.I(7), 0);
    EXPECT_TRUE(grid_.image_is_raster);
    EXPECT_EQ(grid_.R(14), 0.0);
    EXPECT_EQ(grid_.R(15), 255.0);
    EXPECT_EQ(grid_.I(8), 4);
    EXPECT_EQ(grid_.I(9), 3);
    EXPECT_DOUBLE_EQ(grid_.R(2) - grid_.R(1), 3 * grid_.R(5));
    EXPECT_DOUBLE_EQ(grid_.R(1), 101.0);
    EXPECT_DOUBLE_EQ(grid_.R(4), 49.0);
}

TEST_F(GridAssignment, ErmapperDatasetsOfThreeByteBandsAreRastersAndOfRealsGrids) {
    const auto ers = [&](const std::string& name, const char* cell_type, int bands, int bytes) {
        dir_.write(name, std::string(static_cast<size_t>(4 * 3 * bands * bytes), '\x10'));
        dir_.write(name + ".ers", std::string("DatasetHeader Begin\n Version = \"7.0\"\n DataSetType = ERStorage\n"
                                              " DataType = Raster\n ByteOrder = LSBFirst\n CoordinateSpace Begin\n"
                                              "  Datum = \"RAW\"\n  Projection = \"RAW\"\n  CoordinateType = EN\n"
                                              " CoordinateSpace End\n RasterInfo Begin\n  CellType = ") +
                                      cell_type + "\n  CellInfo Begin\n   Xdimension = 2\n   Ydimension = 2\n"
                                      "  CellInfo End\n  NrOfLines = 3\n  NrOfCellsPerLine = 4\n"
                                      "  RegistrationCoord Begin\n   Eastings = 100\n   Northings = 50\n"
                                      "  RegistrationCoord End\n  NrOfBands = " + std::to_string(bands) +
                                      "\n RasterInfo End\nDatasetHeader End\n");
        return dir_.file(name + ".ers");
    };
    data_.setgridfile(ers("rgb", "Unsigned8BitInteger", 3, 1));
    ASSERT_EQ(grid_.I(1), 1) << data_.gridfile();
    EXPECT_EQ(grid_.I(2), 3);
    EXPECT_TRUE(grid_.image_is_raster);
    EXPECT_EQ(grid_.R(15), 255.0);
    data_.setgridfile(ers("bands", "IEEE4ByteReal", 3, 4));
    ASSERT_EQ(grid_.I(1), 1);
    EXPECT_FALSE(grid_.image_is_raster);
    data_.setgridfile(ers("one", "Unsigned8BitInteger", 1, 1));
    ASSERT_EQ(grid_.I(1), 1);
    EXPECT_FALSE(grid_.image_is_raster);
}

TEST_F(GridAssignment, ReadIncrementTable) {
    struct Case {
        int32_t cap, nx, ny;
        double spacing;
        int32_t increment;
    };
    const Case cases[] = {
        {500, 2001, 1001, 1.0, 3},      // the worked case: 668 x 334 nodes, sqrt 472.3
        {0, 2001, 1001, 1.0, 1},        // no cap
        {500, 64, 100000, 1.0, 1},      // 64 columns are never decimated
        {500, 400, 400, 1.0, 1},        // within the cap
        {32, 65536, 65536, 1.0, 2081},  // 2^32 nodes multiply in 64 bits
        {100, 1000, 1000, 1e9, 11},     // huge spacings
    };
    for (const Case& c : cases) {
        grid_.MaxCells = c.cap;
        grid_.I(8) = c.nx;
        grid_.I(9) = c.ny;
        grid_.R(1) = 0, grid_.R(2) = (c.nx - 1) * c.spacing, grid_.R(5) = c.spacing;
        grid_.R(3) = 0, grid_.R(4) = (c.ny - 1) * c.spacing, grid_.R(6) = c.spacing;
        data_.compute_read_increment();
        EXPECT_EQ(grid_.read_increment, c.increment) << c.cap << " " << c.nx << " x " << c.ny;
    }
}

// The rule as stated, one increment at a time, against the search.
TEST_F(GridAssignment, ReadIncrementSearchAgreesWithTheStepByStepRule) {
    uint32_t seed = 12345;
    const auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8) % 5000; };
    for (int k = 0; k < 300; ++k) {
        grid_.MaxCells = static_cast<int32_t>(next() % 600) + 1;
        grid_.I(8) = static_cast<int32_t>(next()) + 65;
        grid_.I(9) = static_cast<int32_t>(next()) + 65;
        const double dx = 0.5 + next() / 1000.0, dy = 0.5 + next() / 1000.0;
        grid_.R(1) = 100, grid_.R(2) = 100 + (grid_.I(8) - 1) * dx, grid_.R(5) = dx;
        grid_.R(3) = -50, grid_.R(4) = -50 + (grid_.I(9) - 1) * dy, grid_.R(6) = dy;
        int32_t expected = 1;
        double n = static_cast<double>(grid_.I(8)) * grid_.I(9);
        while (std::sqrt(n) > grid_.MaxCells) {
            ++expected;
            n = std::nearbyint((grid_.R(2) - grid_.R(1)) / grid_.R(5) / expected + 1) *
                std::nearbyint((grid_.R(4) - grid_.R(3)) / grid_.R(6) / expected + 1);
        }
        data_.compute_read_increment();
        ASSERT_EQ(grid_.read_increment, expected) << grid_.MaxCells << " " << grid_.I(8) << " x " << grid_.I(9);
    }
}

TEST_F(GridAssignment, AZeroSpacingIsADivisionErrorNotAHang) {
    grid_.MaxCells = 100;
    grid_.I(8) = 1000, grid_.I(9) = 1000;
    grid_.R(2) = 999, grid_.R(4) = 999, grid_.R(5) = 0, grid_.R(6) = 1;
    EXPECT_THROW(data_.compute_read_increment(), std::domain_error);
}

TEST_F(GridAssignment, GetGridLimitsOnAnEmptyViewerWritesNothing) {
    float a = 7, b = 7, c = 7, d = 7, e = 7, f = 7, g = 7, h = 7, i = 7;
    int32_t nx = 7, ny = 7, ierr = 7;
    data_.GetGridLimits(a, b, c, nx, d, e, f, ny, g, h, i, ierr);
    for (float v : {a, b, c, d, e, f, g, h, i}) EXPECT_EQ(v, 7.0f);
    EXPECT_EQ(nx, 7);
    EXPECT_EQ(ny, 7);
    EXPECT_EQ(ierr, 7);
}

TEST_F(GridAssignment, CoordinateFormatFollowsTheSmallerCell) {
    const std::string path = dir_.file("g.grd");
    gvtest::write_grid(path, 3, 3, gvtest::smooth_values(3, 3));
    data_.setgridfile(path);
    const std::pair<std::array<double, 2>, const char*> cases[] = {
        {{0.5, 2}, "0.0000"}, {{1, 1}, "0.0000"}, {{2, 3}, "0.000"}, {{0.05, 1}, "0.00000"},
        {{0.005, 1}, "0.000000"}, {{0.0005, 1}, "0.0000000"}, {{0.00005, 1}, "0.000e+00"},
    };
    for (const auto& [cells, pattern] : cases) {
        grid_.R(5) = cells[0], grid_.R(6) = cells[1];
        double a, b, c, d, e, f;
        float g, h, i;
        int32_t nx, ny, ierr = 0;
        data_.GetGridLimitsD(a, b, c, nx, d, e, f, ny, g, h, i, ierr);
        float fa, fb, fc, fd, fe, ff;
        data_.GetGridLimits(fa, fb, fc, nx, fd, fe, ff, ny, g, h, i, ierr);
        EXPECT_EQ(grid_.coord_format, pattern) << cells[0] << " x " << cells[1];
    }
    EXPECT_DOUBLE_EQ(Module_projections::coordsys_state().export_grid_extent.x_step, 2.0);
}

class RenderPipeline : public DataSideTest {
protected:
    std::string load_smooth(int32_t nx = 9, int32_t ny = 6) {
        const std::string path = dir_.file("survey.grd");
        gvtest::write_grid(path, nx, ny, gvtest::smooth_values(nx, ny));
        data_.setgridfile(path);
        return path;
    }
};

TEST_F(RenderPipeline, FirstLoadMakesTheWorkingGridTheBitmapAndFitsTheLayout) {
    load_smooth();
    ASSERT_EQ(data_.LoadGrid(true), 0);
    EXPECT_TRUE(grid_.image_shown);
    EXPECT_FALSE(grid_.mouse_busy);
    EXPECT_EQ(std::filesystem::path(grid_.temp_grid_file).filename().string().substr(0, 3), "~QO");
    EXPECT_EQ(std::filesystem::path(grid_.bitmap_file).filename().string().substr(0, 3), "QOR");
    EXPECT_EQ(std::filesystem::path(grid_.bitmap_file).extension(), ".bmp");
    ASSERT_TRUE(grid_.bitmap_dc && grid_.bitmap_dc->valid());
    EXPECT_EQ(grid_.bitmap_dc->width(), 9);
    EXPECT_EQ(grid_.bitmap_dc->height(), 6);
    EXPECT_EQ(host_.count("reset_zoom_scale"), 1);
    EXPECT_EQ(host_.limits, (std::array<double, 4>{995.0, 1085.0, 1995.0, 2055.0}));
    EXPECT_EQ(host_.calls.back(), "crosshair");
    EXPECT_EQ(data_.details.Text_grid_format, "Geosoft binary");
    EXPECT_EQ(data_.details.Text_num_x, "9");
    EXPECT_EQ(data_.details.Text_x_cell, "10.0");
    EXPECT_EQ(data_.details.Text_min_east, "1000.0");
    // Every box from its own element: the far ends, the rows, the rotation.
    EXPECT_EQ(data_.details.Text_grid_file_name, "survey.grd");
    EXPECT_EQ(data_.details.Text_max_east, "1080.0");
    EXPECT_EQ(data_.details.Text_min_north, "2000.0");
    EXPECT_EQ(data_.details.Text_max_north, "2050.0");
    EXPECT_EQ(data_.details.Text_y_cell, "10.0");
    EXPECT_EQ(data_.details.Text_num_y, "6");
    EXPECT_EQ(data_.details.Text_grid_rot, "0.00");
    EXPECT_EQ(data_.details.Text_grid_read_increment, "1");
    EXPECT_EQ(data_.details.Text_grid_null, "-1.00E+32");
    EXPECT_EQ(data_.histogram.cum(4096), 4096);
    EXPECT_NEAR(data_.histogram.bin_width, (grid_.R(15) - grid_.R(14)) / 4095.01, 1e-6);
}

// The layout's limits reach half a cell beyond the outer nodes on every side,
// each axis with its own spacing.
TEST_F(RenderPipeline, LayoutLimitsReachHalfACellBeyondTheOuterNodes) {
    const struct {
        double dx, dy;
        std::array<double, 4> limits;
        const char* x_cell;  // the details box: one decimal from a spacing of 1 on, else four
    } cases[] = {{10.0, 5.0, {995.0, 1085.0, 1997.5, 2027.5}, "10.0"},
                 {4.0, 20.0, {998.0, 1034.0, 1990.0, 2110.0}, "4.0"},
                 {1.5, 5.0, {999.25, 1012.75, 1997.5, 2027.5}, "1.5"},
                 {0.5, 5.0, {999.75, 1004.25, 1997.5, 2027.5}, "0.5000"},
                 // A row spacing below 1 gives both boxes four decimals.
                 {5.0, 0.5, {997.5, 1042.5, 1999.75, 2002.75}, "5.0000"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dx);
        const std::string path = dir_.file("cells" + std::to_string(static_cast<int>(c.dx)) + ".grd");
        gvtest::write_grid(path, 9, 6, gvtest::smooth_values(9, 6), 1000.0, 2000.0, c.dx, c.dy);
        data_.setgridfile(path);
        ASSERT_EQ(data_.LoadGrid(true), 0);
        EXPECT_EQ(host_.limits, c.limits);
        EXPECT_EQ(data_.details.Text_x_cell, c.x_cell);
    }
}

// A float GeoTIFF is made into the working grid by the GeoTIFF reader: its
// values are those GDAL reads at the nodes.
TEST_F(RenderPipeline, FloatGeoTiffGivesGdalsValues) {
    // No no-data value: -32767 is a value like any other.
    const std::string asc = dir_.write("f.asc", "ncols 4\nnrows 3\nxllcorner 1000\nyllcorner 2000\ncellsize 10\n"
                                                "1.5 2.5 3.5 4.5\n5 6 7 8\n-1 -2 -32767 9.25\n");
    const std::string tif = dir_.file("f.tif");
    ASSERT_TRUE(oracle::run("gdal_translate -q -ot Float32 '" + asc + "' '" + tif + "'"));
    data_.setgridfile(tif);
    ASSERT_EQ(data_.LoadGrid(true), 0) << (ui_->messages().empty() ? "" : ui_->messages().back());
    EXPECT_EQ(data_.details.Text_grid_format, "GeoTIFF Float32");
    // Node centres: the top row at y 2025, the bottom at 2005.
    std::vector<float> xs = {1005, 1035, 1015, 1035, 1025}, ys = {2025, 2025, 2005, 2005, 2005}, z(5, 0.0f);
    int32_t ierr = 9;
    data_.GetGridValues(5, xs, ys, z, ierr);
    ASSERT_EQ(ierr, 0);
    EXPECT_EQ(z, (std::vector<float>{1.5f, 4.5f, -2.0f, 9.25f, -32767.0f}));
}

// A float TIFF placed by a world file (no GeoTIFF tags) is a colour raster;
// the image library makes no picture of its samples, and the user is told so
// rather than left with an empty viewer.
TEST_F(RenderPipeline, AFloatTiffPlacedByAWorldFileSaysWhyItIsNotShown) {
    const std::string asc = dir_.write("w.asc", "ncols 4\nnrows 3\nxllcorner 1000\nyllcorner 2000\ncellsize 10\n"
                                                "1.5 2.5 3.5 4.5\n5 6 7 8\n-1 -2 -3 9.25\n");
    const std::string tif = dir_.file("w.tif");
    ASSERT_TRUE(oracle::run("gdal_translate -q -ot Float32 -co PROFILE=BASELINE -co TFW=YES '" + asc + "' '" + tif +
                            "'"));
    ASSERT_TRUE(std::filesystem::exists(dir_.file("w.tfw")));
    data_.setgridfile(tif);
    ASSERT_EQ(grid_.gridfile, tif);
    EXPECT_EQ(grid_.I(7), 0);
    EXPECT_TRUE(grid_.image_is_raster);
    EXPECT_EQ(grid_.R(1), 1005.0);
    EXPECT_EQ(grid_.R(4), 2025.0);
    ASSERT_TRUE(ui_->messages().empty());
    EXPECT_EQ(data_.LoadGrid(true), -1);
    ASSERT_EQ(ui_->messages().size(), 1u);
    EXPECT_EQ(ui_->messages()[0].rfind("An error occured while loading the raster image: ", 0), 0u);
    EXPECT_NE(ui_->messages()[0].find("w.tif holds 32-bit samples that cannot be shown as colours"), std::string::npos)
        << ui_->messages()[0];
    EXPECT_FALSE(grid_.image_shown);
    EXPECT_FALSE(std::filesystem::exists(grid_.bitmap_file));
    EXPECT_EQ(host_.calls.back(), "crosshair");
}

// A re-render keeps the colour-table panel shown when it was; a first load
// hides it.
TEST_F(RenderPipeline, ColourTablePanelComesBackAfterAReRender) {
    using Panel = Tessaly::ViewerDataHost::Panel;
    load_smooth();
    host_.panels[Panel::colour_table] = true;
    ASSERT_EQ(data_.LoadGrid(true), 0);
    EXPECT_FALSE(host_.panel_visible(Panel::colour_table));
    host_.panels[Panel::colour_table] = true;
    ASSERT_EQ(data_.LoadGrid(false), 0);
    EXPECT_TRUE(host_.panel_visible(Panel::colour_table));
    host_.panels[Panel::colour_table] = false;
    ASSERT_EQ(data_.LoadGrid(false), 0);
    EXPECT_FALSE(host_.panel_visible(Panel::colour_table));
}

// The format box names the source format by its code; a raster is a float
// GeoTIFF or a bitmap; a code outside the table has no name.
TEST(GridFormatNames, EveryCodeOfTheTable) {
    const struct {
        int32_t code, kind;
        const char* name;
    } cases[] = {{1, 0, "Ermapper"},      {2, 2, "Geosoft binary"}, {9, 0, "Arcinfo"},
                 {14, 0, "SurferV7"},     {15, 2, "GeoTIFF Float32"}, {15, 1, "BITMAP"},
                 {24, 0, "ZMap"},         {25, 0, "Geodysy binary"},  {0, 0, nullptr},
                 {26, 0, nullptr},        {-1, 2, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const char* name = Tessaly::viewer_format_name(c.code, c.kind);
        if (!c.name)
            EXPECT_EQ(name, nullptr);
        else
            EXPECT_STREQ(name, c.name);
    }
}

// A greyscale ramp rising to the east darkens nothing twice: every column its
// own level, darkest in the west. Lit from the west its west-facing slope is
// brighter than lit from the east, and light from the north or the south
// falls across it alike.
TEST_F(RenderPipeline, GreyLevelsFollowTheValuesAndTheSunItsAzimuth) {
    const std::string path = dir_.file("ramp.grd");
    std::vector<float> v;
    for (int r = 0; r < 20; ++r)
        for (int c = 0; c < 30; ++c) v.push_back(static_cast<float>(5 * c + 0.01 * r));
    gvtest::write_grid(path, 30, 20, v);
    data_.setgridfile(path);
    colour_.ColourMap = Tessaly::Greyscale;
    ASSERT_EQ(data_.LoadGrid(true), 0);
    {
        const QImage picture(QString::fromStdString(grid_.bitmap_file));
        for (int x = 1; x < 30; ++x) EXPECT_LT(qRed(picture.pixel(x - 1, 10)), qRed(picture.pixel(x, 10))) << x;
    }
    colour_.SunIlluminated = true;
    colour_.sun_inclination = 30;
    std::map<int, long> brightness;
    for (const int az : {0, 90, 180, 270}) {
        colour_.sun_azimuth = static_cast<float>(az);
        ASSERT_EQ(data_.LoadGrid(false), 0);
        const QImage picture(QString::fromStdString(grid_.bitmap_file));
        long sum = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) sum += qGray(picture.pixel(x, y));
        brightness[az] = sum;
    }
    const long spread = brightness[270] - brightness[90];
    EXPECT_GT(spread, 0);
    EXPECT_LT(brightness[90], std::min(brightness[0], brightness[180]));
    EXPECT_GT(brightness[270], std::max(brightness[0], brightness[180]));
    EXPECT_LT(std::labs(brightness[0] - brightness[180]), spread / 10);
}

TEST_F(RenderPipeline, StatisticsBoxesTakeOneDecimalMorePerDecadeBelowOne) {
    // The smaller magnitude of the two decides: 0.0031 x 1000 reaches 1, 1 x 1
    // does. The mean is the middle value, the "Variance" box the population
    // standard deviation: two of the sixteen values half the range from it.
    const struct {
        float low, high;
        const char* zmin;
        const char* zmax;
        const char* zmean;
        const char* zstd;
    } cases[] = {{0.0031f, 12.5f, "0.0031", "12.5000", "6.2516", "2.2092"},
                 {1.0f, 12.5f, "1.0", "12.5", "6.8", "2.0"},
                 {0.25f, 3.0f, "0.25", "3.00", "1.63", "0.49"},
                 {-40.0f, -0.5f, "-40.00", "-0.50", "-20.25", "6.98"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zmin);
        const std::string path = dir_.file(std::string("small") + c.zmin + ".grd");
        std::vector<float> v(16, (c.low + c.high) / 2);
        v[0] = c.low;
        v[5] = c.high;
        gvtest::write_grid(path, 4, 4, v);
        data_.setgridfile(path);
        ASSERT_EQ(data_.LoadGrid(true), 0);
        EXPECT_EQ(data_.details.Text_grid_zmin, c.zmin);
        EXPECT_EQ(data_.details.Text_grid_zmax, c.zmax);
        EXPECT_EQ(data_.details.Text_grid_zmean, c.zmean);
        EXPECT_EQ(data_.details.Text_grid_zvar, c.zstd);
    }
}

// Equalisation spreads the colours by the histogram, a linear stretch by the
// values: on a skewed grid the two pictures differ, and turning equalisation
// off again gives the linear picture back.
TEST_F(RenderPipeline, EqualisationChangesThePicture) {
    const std::string path = dir_.file("skewed.grd");
    std::vector<float> v;
    for (int k = 0; k < 64; ++k) v.push_back(static_cast<float>(k * k * k));
    gvtest::write_grid(path, 8, 8, v);
    data_.setgridfile(path);
    colour_.HistogramEqualise = false;
    ASSERT_EQ(data_.LoadGrid(true), 0);
    const std::string linear = base::read_file_text(grid_.bitmap_file);
    colour_.HistogramEqualise = true;
    ASSERT_EQ(data_.LoadGrid(false), 0);
    EXPECT_NE(base::read_file_text(grid_.bitmap_file), linear);
    colour_.HistogramEqualise = false;
    ASSERT_EQ(data_.LoadGrid(false), 0);
    EXPECT_EQ(base::read_file_text(grid_.bitmap_file), linear);
}

TEST_F(RenderPipeline, AConstantGridIsRefusedAndLeavesNoTemporaryFile) {
    const std::string path = dir_.file("flat.grd");
    gvtest::write_grid(path, 5, 5, std::vector<float>(25, 3.0f));
    data_.setgridfile(path);
    EXPECT_LT(data_.LoadGrid(true), 0);
    EXPECT_EQ(ui_->messages(), std::vector<std::string>{"An error occurred while calculating the histogram"});
    EXPECT_TRUE(grid_.temp_grid_file.empty());
    EXPECT_FALSE(grid_.mouse_busy);
    data_.ClearGrid();
    EXPECT_TRUE(temporary_files().empty());
}

// The resampler takes no grid of a single row or column: the reading message,
// a negative status, no working grid left and no layout fitted.
TEST_F(RenderPipeline, AGridTheResamplerRefusesIsAReadingError) {
    for (const auto& [nx, ny] : {std::pair{9, 1}, std::pair{1, 6}}) {
        SCOPED_TRACE(nx);
        const std::string path = dir_.file("line" + std::to_string(nx) + ".grd");
        std::vector<float> v(static_cast<size_t>(nx * ny));
        for (size_t k = 0; k < v.size(); ++k) v[k] = static_cast<float>(k * k);
        gvtest::write_grid(path, nx, ny, v);
        data_.setgridfile(path);
        ui_->calls.clear();
        EXPECT_LT(data_.LoadGrid(true), 0);
        EXPECT_EQ(ui_->messages(), std::vector<std::string>{"An error occurred while reading the grid file"});
        EXPECT_TRUE(grid_.temp_grid_file.empty());
        EXPECT_EQ(host_.count("reset_zoom_scale"), 0);
        EXPECT_FALSE(grid_.image_shown);
        EXPECT_FALSE(grid_.mouse_busy);
        data_.ClearGrid();
        EXPECT_TRUE(temporary_files().empty());
    }
}

TEST_F(RenderPipeline, NothingAssignedGivesMinusOneAndRestoresThePointer) {
    EXPECT_EQ(data_.LoadGrid(true), -1);
    EXPECT_EQ(host_.calls.back(), "crosshair");
    EXPECT_FALSE(grid_.mouse_busy);
    // Nor after a grid was shown and a missing file then assigned in its
    // place: no message, no working grid, no picture.
    load_smooth();
    ASSERT_EQ(data_.LoadGrid(true), 0);
    data_.setgridfile(dir_.file("gone.grd"));
    EXPECT_EQ(data_.LoadGrid(true), -1);
    EXPECT_TRUE(ui_->messages().empty());
    EXPECT_TRUE(grid_.temp_grid_file.empty());
    EXPECT_FALSE(grid_.image_shown);
    EXPECT_TRUE(temporary_files().empty());
}

// The steps a first load asks of the view, in order: the profile closed, the
// hourglass, the picture cleared and the image view shown, the surfaces
// released, the details and statistics boxes, the layout fitted and the
// cursor mode set, a repaint, the crosshair. A re-render skips the clearing,
// the boxes and the layout.
TEST_F(RenderPipeline, AFirstLoadAndAReRenderAskTheViewForTheirStepsInOrder) {
    load_smooth();
    host_.calls.clear();
    ASSERT_EQ(data_.LoadGrid(true), 0);
    EXPECT_EQ(host_.calls, (std::vector<std::string>{
                               "close_profile_display", "forget_profile_line", "hourglass", "clear_picture_grid",
                               "show_image_view", "hourglass", "release_memory_dcs", "stop_repaint_timer",
                               "details_boxes_changed", "details_boxes_changed", "reset_zoom_scale",
                               "set_picture_layout_using_grid_limits", "set_cursor_mode 3", "repaint_view",
                               "crosshair"}));
    host_.calls.clear();
    ASSERT_EQ(data_.LoadGrid(false), 0);
    EXPECT_EQ(host_.calls, (std::vector<std::string>{"close_profile_display", "forget_profile_line", "hourglass",
                                                     "release_memory_dcs", "stop_repaint_timer", "repaint_view",
                                                     "crosshair"}));
}

TEST_F(RenderPipeline, AReRenderKeepsTheWorkingGridAndMakesANewBitmap) {
    load_smooth();
    ASSERT_EQ(data_.LoadGrid(true), 0);
    const std::string work = grid_.temp_grid_file;
    const std::string first_bitmap = grid_.bitmap_file;
    const std::string first = base::read_file_text(first_bitmap);
    colour_.InvertColour = true;
    ASSERT_EQ(data_.LoadGrid(false), 0);
    EXPECT_EQ(grid_.temp_grid_file, work);
    EXPECT_NE(grid_.bitmap_file, first_bitmap);
    EXPECT_FALSE(std::filesystem::exists(first_bitmap));
    EXPECT_NE(base::read_file_text(grid_.bitmap_file), first);
    EXPECT_EQ(host_.count("reset_zoom_scale"), 1);  // the layout stays
}

TEST_F(RenderPipeline, NoRenderOrClearLeavesAFileBehind) {
    load_smooth();
    for (int k = 0; k < 3; ++k) ASSERT_EQ(data_.LoadGrid(false), 0);
    colour_.SunIlluminated = true;
    ASSERT_EQ(data_.LoadGrid(false), 0);
    EXPECT_EQ(temporary_files().size(), 3u);  // working grid, bitmap and its reserved name
    data_.ClearGrid();
    EXPECT_TRUE(temporary_files().empty());
    EXPECT_EQ(data_.gridfile(), "");
    EXPECT_FALSE(grid_.image_shown);
}

TEST_F(RenderPipeline, UserDefinedWithoutATableRendersAsRainbow) {
    load_smooth();
    colour_.ColourMap = Tessaly::Rainbow;
    ASSERT_EQ(data_.LoadGrid(true), 0);
    const std::string rainbow = base::read_file_text(grid_.bitmap_file);
    colour_.ColourMap = Tessaly::UserDefined;
    colour_.ViewerColourTable.count = 1;
    ASSERT_EQ(data_.LoadGrid(false), 0);
    EXPECT_EQ(base::read_file_text(grid_.bitmap_file), rainbow);
    colour_.ColourMap = 7;
    ASSERT_EQ(data_.LoadGrid(false), 0);
    EXPECT_EQ(base::read_file_text(grid_.bitmap_file), rainbow);
}

TEST_F(RenderPipeline, SunShadingWritesTheGradientsBesideTheGridAndReusesThem) {
    const std::string path = load_smooth();
    colour_.SunIlluminated = true;
    ASSERT_EQ(data_.LoadGrid(true), 0);
    const std::string sun = dir_.file("survey.sun");
    ASSERT_TRUE(std::filesystem::exists(sun));
    EXPECT_EQ(grid_.derivative_file, sun);
    const auto written = std::filesystem::last_write_time(sun);
    ASSERT_EQ(data_.LoadGrid(false), 0);
    EXPECT_EQ(std::filesystem::last_write_time(sun), written);
    EXPECT_EQ(grid_.derivative_file, sun);
    // A later run finds it beside the grid and uses it as it is.
    data_.ClearGrid();
    data_.setgridfile(path);
    ASSERT_EQ(data_.LoadGrid(true), 0);
    EXPECT_EQ(grid_.derivative_file, sun);
    EXPECT_EQ(std::filesystem::last_write_time(sun), written);
    data_.ClearGrid();
    EXPECT_TRUE(std::filesystem::exists(sun));  // the user's cache stays
    (void)path;
}

TEST_F(RenderPipeline, AGradientFileOfAnotherLatticeIsNotUsed) {
    // A .sun made at increment 1 beside a grid now shown at increment 2.
    const std::string path = dir_.file("big.grd");
    gvtest::write_grid(path, 200, 150, gvtest::smooth_values(200, 150));
    colour_.SunIlluminated = true;
    data_.setgridfile(path);
    ASSERT_EQ(data_.LoadGrid(true), 0);
    const std::string beside = dir_.file("big.sun");
    const std::string before = base::read_file_text(beside);
    grid_.MaxCells = 0;
    data_.setMaxCells(100);
    EXPECT_EQ(grid_.read_increment, 2);
    EXPECT_NE(grid_.derivative_file, beside);
    EXPECT_TRUE(UTIL::is_listed_temp_file(grid_.derivative_file));
    EXPECT_EQ(base::read_file_text(beside), before);
    // A re-render uses the viewer's own file again rather than making another.
    const std::string own = grid_.derivative_file;
    ASSERT_EQ(data_.LoadGrid(false), 0);
    EXPECT_EQ(grid_.derivative_file, own);
    EXPECT_EQ(temporary_files().size(), 4u);  // working grid, bitmap, its reserved name, gradients
    data_.ClearGrid();
    EXPECT_TRUE(temporary_files().empty());
}

// A gradient file beside the grid made for another origin or spacing of the
// same lattice, or cut short, is left alone and a file of the viewer's own
// is used.
TEST_F(RenderPipeline, AGradientFileOfAnotherOriginSpacingOrLengthIsNotUsed) {
    const std::string path = dir_.file("moved.grd");
    const std::string beside = dir_.file("moved.sun");
    colour_.SunIlluminated = true;
    const struct {
        const char* what;
        double x0, y0, dx, dy;
        int32_t nx, ny;
        size_t cut;          // bytes cut from the end
        bool four_byte_codes;  // the header's element size made 4
    } cases[] = {
        {"same", 1000, 2000, 10, 10, 9, 6, 0, false},
        {"x origin", 1005, 2000, 10, 10, 9, 6, 0, false},
        {"y origin", 1000, 2005, 10, 10, 9, 6, 0, false},
        {"column spacing", 1000, 2000, 20, 10, 9, 6, 0, false},
        {"row spacing", 1000, 2000, 10, 20, 9, 6, 0, false},
        {"cut short", 1000, 2000, 10, 10, 9, 6, 2, false},
        {"part of its header", 1000, 2000, 10, 10, 9, 6, 2 * 9 * 2 * 6 + 212, false},
        // Whole files of another lattice with the same origin and spacing.
        {"another column count", 1000, 2000, 10, 10, 10, 6, 0, false},
        {"another row count", 1000, 2000, 10, 10, 9, 7, 0, false},
        {"four-byte codes", 1000, 2000, 10, 10, 9, 6, 0, true},
    };
    gvtest::write_grid(path, 9, 6, gvtest::smooth_values(9, 6));
    data_.setgridfile(path);
    ASSERT_EQ(data_.LoadGrid(true), 0);
    ASSERT_EQ(grid_.derivative_file, beside);
    const std::string made = base::read_file_text(beside);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        data_.ClearGrid();
        std::string old = made.substr(0, made.size() - c.cut);
        if (c.four_byte_codes) old[0] = 4;
        base::write_file_atomic(beside, old);
        gvtest::write_grid(path, c.nx, c.ny, gvtest::smooth_values(c.nx, c.ny), c.x0, c.y0, c.dx, c.dy);
        data_.setgridfile(path);
        ASSERT_EQ(data_.LoadGrid(true), 0);
        const bool same = std::string(c.what) == "same";
        EXPECT_EQ(grid_.derivative_file == beside, same) << grid_.derivative_file;
        EXPECT_EQ(UTIL::is_listed_temp_file(grid_.derivative_file), !same);
        EXPECT_EQ(base::read_file_text(beside), old);
    }
    data_.ClearGrid();
    EXPECT_TRUE(temporary_files().empty());
}

// The sun's contrast: 1 / contrast lifts the shade; a contrast of 0 or less
// shades as a contrast of 1 does.
TEST_F(RenderPipeline, ASunContrastOfZeroOrLessShadesAsContrastOne) {
    load_smooth(30, 20);
    colour_.SunIlluminated = true;
    colour_.sun_inclination = 30;
    std::map<float, std::string> pictures;
    bool first = true;
    for (const float contrast : {1.0f, 0.0f, -2.0f, 3.0f}) {
        colour_.sun_contrast = contrast;
        ASSERT_EQ(data_.LoadGrid(first), 0);
        first = false;
        pictures[contrast] = base::read_file_text(grid_.bitmap_file);
    }
    EXPECT_TRUE(pictures[0.0f] == pictures[1.0f]);
    EXPECT_TRUE(pictures[-2.0f] == pictures[1.0f]);
    EXPECT_FALSE(pictures[3.0f] == pictures[1.0f]);
}

// Each built-in style renders its own picture: grey levels, the rainbow
// palette, and the elevation and seismic tables (255 and 3 colours, no
// palette) through the colour-table renderer.
TEST_F(RenderPipeline, EachColourStyleRendersItsOwnPicture) {
    load_smooth(30, 20);
    const struct {
        int32_t style;
        int32_t table_count;
    } styles[] = {{Tessaly::Greyscale, 0}, {Tessaly::Rainbow, 0}, {Tessaly::elevation, 255}, {Tessaly::Seismic, 3}};
    std::vector<std::string> pictures;
    bool first = true;
    for (const auto& s : styles) {
        SCOPED_TRACE(s.style);
        colour_.ColourMap = s.style;
        ASSERT_EQ(data_.LoadGrid(first), 0);
        first = false;
        EXPECT_EQ(colour_.render_colour_table.count, s.table_count);
        if (s.table_count > 0) EXPECT_EQ(colour_.render_palette.palette_size, 0);
        pictures.push_back(base::read_file_text(grid_.bitmap_file));
        const QImage picture(QString::fromStdString(grid_.bitmap_file));
        ASSERT_EQ(picture.size(), QSize(30, 20));
        int grey = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QRgb p = picture.pixel(x, y);
                grey += qRed(p) == qGreen(p) && qGreen(p) == qBlue(p);
            }
        if (s.style == Tessaly::Greyscale)
            EXPECT_EQ(grey, 600);
        else
            EXPECT_LT(grey, 600);
    }
    for (size_t a = 0; a < pictures.size(); ++a)
        for (size_t b = a + 1; b < pictures.size(); ++b) EXPECT_FALSE(pictures[a] == pictures[b]) << a << " " << b;
}

// A colour raster is copied into the bitmap by the image library: no working
// grid, no values to sample, its layout half a pixel beyond the outer pixel
// centres.
TEST_F(RenderPipeline, AColourRasterIsShownAsItsOwnPicture) {
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(qRgb(20, 200, 40));
    picture.setPixel(0, 0, qRgb(250, 10, 10));
    const std::string path = dir_.file("photo.png");
    ASSERT_TRUE(picture.save(QString::fromStdString(path)));
    dir_.write("photo.pngw", "2\r\n0\r\n0\r\n-2\r\n101\r\n49\r\n");
    data_.setgridfile(path);
    ASSERT_EQ(data_.LoadGrid(true), 0) << (ui_->messages().empty() ? "" : ui_->messages().back());
    EXPECT_TRUE(grid_.temp_grid_file.empty());
    EXPECT_EQ(data_.details.Text_grid_format, "BITMAP");
    const QImage shown(QString::fromStdString(grid_.bitmap_file));
    ASSERT_EQ(shown.size(), QSize(4, 3));
    EXPECT_EQ(shown.pixel(0, 0), qRgb(250, 10, 10));
    EXPECT_EQ(shown.pixel(3, 2), qRgb(20, 200, 40));
    ASSERT_TRUE(grid_.bitmap_dc && grid_.bitmap_dc->valid());
    EXPECT_EQ(host_.limits, (std::array<double, 4>{100.0, 108.0, 44.0, 50.0}));
    std::vector<float> xs = {101}, ys = {49}, z = {7.0f};
    int32_t ierr = 0;
    data_.GetGridValues(1, xs, ys, z, ierr);
    EXPECT_EQ(ierr, -1);
    EXPECT_EQ(z[0], 7.0f);
}

TEST_F(RenderPipeline, MaxCellsAtItsValueOrNegativeDoesNotReload) {
    load_smooth();
    ASSERT_EQ(data_.LoadGrid(true), 0);
    const std::string work = grid_.temp_grid_file;
    data_.setMaxCells(0);
    data_.setMaxCells(-5);
    EXPECT_TRUE(host_.changed_properties.empty());
    EXPECT_EQ(grid_.temp_grid_file, work);
}

TEST_F(RenderPipeline, GridValuesAtNodesAreTheStoredValues) {
    load_smooth();
    std::vector<float> xs = {1000, 1080, 1030, 5000}, ys = {2000, 2050, 2020, 2000}, z(4, 7.0f);
    int32_t ierr = 0;
    data_.GetGridValues(4, xs, ys, z, ierr);
    EXPECT_EQ(ierr, -1);  // nothing loaded yet
    EXPECT_EQ(z[0], 7.0f);
    ASSERT_EQ(data_.LoadGrid(true), 0);
    data_.GetGridValues(4, xs, ys, z, ierr);
    ASSERT_EQ(ierr, 0);
    const auto v = gvtest::smooth_values(9, 6);
    const auto at = [&](int c, int j) { return v[static_cast<size_t>(j) * 9 + c]; };
    EXPECT_EQ(z[0], at(0, 0));
    EXPECT_EQ(z[1], at(8, 5));
    EXPECT_EQ(z[2], at(3, 2));
    EXPECT_EQ(z[3], -1e32f);
    // A count past the host's arrays samples nothing.
    std::fill(z.begin(), z.end(), 7.0f);
    data_.GetGridValues(5, xs, ys, z, ierr);
    EXPECT_EQ(ierr, -1);
    EXPECT_EQ(z[0], 7.0f);
    data_.GetGridValues(0, xs, ys, z, ierr);
    EXPECT_EQ(ierr, -1);
    std::vector<double> xd = {1000, 1080}, yd = {2000, 2050};
    data_.GetGridValueD(2, xd, yd, z, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(z[1], at(8, 5));
    // Counts the arrays cannot hold, 0, and a negative count for the single
    // form: nothing sampled, -1.
    std::fill(z.begin(), z.end(), 7.0f);
    for (const int32_t n : {0, 3, -3, INT32_MIN}) {
        SCOPED_TRACE(n);
        ierr = 5;
        data_.GetGridValueD(n, xd, yd, z, ierr);
        EXPECT_EQ(ierr, -1);
        ierr = 5;
        data_.GetGridValues(n == 3 ? 3 : n, xs, std::vector<float>{1000, 2000}, z, ierr);
        EXPECT_EQ(ierr, -1);
        EXPECT_EQ(z[0], 7.0f);
    }
    // Two points asked for, each array in turn one element short.
    for (int shorter = 0; shorter < 3; ++shorter) {
        SCOPED_TRACE(shorter);
        std::vector<double> xd2 = xd, yd2 = yd;
        std::vector<float> xs2(xs.begin(), xs.begin() + 2), ys2(ys.begin(), ys.begin() + 2), z2(2, 7.0f);
        if (shorter == 0) xd2.pop_back(), xs2.pop_back();
        if (shorter == 1) yd2.pop_back(), ys2.pop_back();
        if (shorter == 2) z2.pop_back();
        ierr = 5;
        data_.GetGridValueD(2, xd2, yd2, z2, ierr);
        EXPECT_EQ(ierr, -1);
        ierr = 5;
        data_.GetGridValues(2, xs2, ys2, z2, ierr);
        EXPECT_EQ(ierr, -1);
        EXPECT_EQ(z2[0], 7.0f);
    }
}

TEST_F(RenderPipeline, GridValuesAgreeWithGdallocationinfoAtNodes) {
    ASSERT_TRUE(oracle::program_exists("/usr/bin/gdallocationinfo")) << "gdallocationinfo missing (scripts/install-deps installs gdal-bin)";
    load_smooth();
    ASSERT_EQ(data_.LoadGrid(true), 0);
    // GDAL reads the source grid (Geosoft, 512-byte header, rows north first) through an EHdr header.
    std::ofstream(dir_.file("survey.hdr")) << "BYTEORDER I\nLAYOUT BIL\nNROWS 6\nNCOLS 9\nNBANDS 1\nNBITS 32\n"
                                              "PIXELTYPE FLOAT\nSKIPBYTES 512\nULXMAP 1000\nULYMAP 2050\nXDIM 10\n"
                                              "YDIM 10\n";
    std::filesystem::copy_file(dir_.file("survey.grd"), dir_.file("survey.bil"));
    for (auto [col, row] : {std::pair{0, 0}, std::pair{4, 2}, std::pair{8, 5}}) {
        const auto out = oracle::run("gdallocationinfo -valonly " + dir_.file("survey.bil") + " " +
                                     std::to_string(col) + " " + std::to_string(row));
        ASSERT_TRUE(out);
        std::vector<float> x = {static_cast<float>(1000 + 10 * col)}, y = {static_cast<float>(2050 - 10 * row)}, z(1);
        int32_t ierr = -1;
        data_.GetGridValues(1, x, y, z, ierr);
        ASSERT_EQ(ierr, 0);
        EXPECT_FLOAT_EQ(z[0], std::stof(*out)) << col << "," << row;
    }
}

TEST(LoadGraphicDCTest, AMissingFileGivesASurfaceWithoutAPicture) {
    auto surface = Tessaly::LoadGraphicDC("/nonexistent/none.bmp");
    ASSERT_TRUE(surface);
    EXPECT_FALSE(surface->valid());
}

TEST(LoadGraphicDCTest, AnUncompressedPictureCutShortGivesNoPicture) {
    // The file as the renderer leaves it when the disk fills: whole headers,
    // then fewer rows (or palette entries) than they name.
    testsupport::TempDir dir;
    QImage source(40, 30, QImage::Format_RGB32);
    source.fill(qRgb(200, 120, 40));
    const std::string whole = dir.file("whole.bmp");
    ASSERT_TRUE(source.save(QString::fromStdString(whole), "BMP"));
    QImage palette_source = source.convertToFormat(QImage::Format_Indexed8);
    const std::string whole8 = dir.file("whole8.bmp");
    ASSERT_TRUE(palette_source.save(QString::fromStdString(whole8), "BMP"));
    const std::string narrow = dir.file("narrow.bmp");
    ASSERT_TRUE(source.copy(0, 0, 7, 30).save(QString::fromStdString(narrow), "BMP"));
    ASSERT_TRUE(Tessaly::LoadGraphicDC(whole)->valid());
    ASSERT_TRUE(Tessaly::LoadGraphicDC(whole8)->valid());
    struct Case {
        const char* what;
        const std::string* from;
        std::uintmax_t keep;  // bytes kept from the start
        int32_t height = 0;   // written over the header's height where not 0
    };
    const std::uintmax_t size24 = std::filesystem::file_size(whole);
    for (const Case& c : {Case{"one row short", &whole, size24 - 40 * 3},
                          Case{"half its rows", &whole, 54 + (size24 - 54) / 2},
                          Case{"headers alone", &whole, 54},
                          // Rows of 24 bytes: fewer than the headers' 54.
                          Case{"one narrow row short", &narrow, std::filesystem::file_size(narrow) - 24},
                          Case{"palette cut", &whole8, 54 + 4 * 100},
                          // Taller than the viewer maps in place: the image
                          // reader would make 3.7 million rows of it.
                          Case{"a few rows of a tall picture", &narrow, std::filesystem::file_size(narrow), 3735808}}) {
        const std::string cut = dir.file("cut.bmp");
        std::filesystem::copy_file(*c.from, cut, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::resize_file(cut, c.keep);
        if (c.height != 0) {
            std::fstream patch(cut, std::ios::in | std::ios::out | std::ios::binary);
            const char bytes[4] = {static_cast<char>(c.height & 255), static_cast<char>(c.height >> 8 & 255),
                                   static_cast<char>(c.height >> 16 & 255), static_cast<char>(c.height >> 24 & 255)};
            patch.seekp(22);
            patch.write(bytes, 4);
            ASSERT_TRUE(patch.good()) << c.what;
        }
        const auto surface = Tessaly::LoadGraphicDC(cut);
        ASSERT_TRUE(surface) << c.what;
        EXPECT_FALSE(surface->valid()) << c.what;
    }
}

TEST(LoadGraphicDCTest, MappedRowsMatchTheImageReadersPixelsAtEveryDepth) {
    ASSERT_TRUE(oracle::program_exists("/usr/local/bin/convert") || oracle::program_exists("/usr/bin/convert"))
        << "ImageMagick missing (scripts/install-deps installs it)";
    testsupport::TempDir dir;
    // ImageMagick picks the depth from the colours a picture uses: 2 give a
    // 1-bit file, up to 16 a 4-bit file (converted once into memory), more an
    // 8-bit one.
    const QRgb few[] = {qRgb(200, 30, 10), qRgb(10, 220, 40), qRgb(20, 40, 230), qRgb(250, 250, 0), qRgb(0, 0, 0)};
    struct Case {
        const char* kind;
        int colours;  // 0: every pixel its own colour
        // 1: the file's rows seen in place, bottom row first as stored; 0:
        // converted into memory, top row first; -1: either (the encoder's choice).
        int in_place;
    };
    const Case cases[] = {
        {"-type TrueColor BMP3", 0, 1},
        {"-type Palette -compress None BMP3", 0, 1},
        {"-type Palette BMP3", 0, -1},
        {"-define bmp:format=bmp4 -type TrueColorAlpha BMP", 0, 1},
        {"-type Palette -compress None BMP3", 5, 0},
        {"-type Palette -compress None BMP3", 2, 1},
    };
    for (const Case& c : cases) {
        QImage source(7, 5, QImage::Format_RGB32);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
                source.setPixel(x, y, c.colours == 0 ? qRgb(30 * x, 50 * y, (x * y * 7) % 256)
                                                     : few[(x + 2 * y * y) % c.colours]);
        const std::string png = dir.file("source.png");
        ASSERT_TRUE(source.save(QString::fromStdString(png)));
        const std::string bmp = dir.file("picture.bmp");
        ASSERT_TRUE(oracle::run(std::string("convert ") + png + " " + c.kind + ":" + bmp)) << c.kind;
        const auto surface = Tessaly::LoadGraphicDC(bmp);
        ASSERT_TRUE(surface->valid()) << c.kind << " " << c.colours;
        if (c.in_place >= 0) EXPECT_EQ(surface->bottom_up(), c.in_place == 1) << c.kind << " " << c.colours;
        EXPECT_EQ(surface->width(), 7);
        EXPECT_EQ(surface->height(), 5);
        QImage seen = surface->rows_image().convertToFormat(QImage::Format_RGB32);
        if (surface->bottom_up()) seen = seen.mirrored(false, true);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
                EXPECT_EQ(seen.pixel(x, y) & 0xFFFFFF, source.pixel(x, y) & 0xFFFFFF)
                    << c.kind << " " << c.colours << " at " << x << "," << y;
    }
}

} // namespace
