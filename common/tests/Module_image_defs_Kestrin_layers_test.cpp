// Image layers: the format check, the loader's working grids and the work-file
// rules, and the projection query without the GX API.
#include "common/georef/Module_image_defs_Kestrin.h"
#include "common/georef/Module_Kestrin_Stubs.h"
#include "common/georef/OPPI_routines.h"
#include "common/georef/Module_projections.h"

#include "common/foundation/Module_API_utilities_folders.h"
#include "common/foundation/UTIL_files.h"
#include "platform/ScriptedUiServices.h"
#include "quantrel.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace Module_image_defs_Kestrin;

namespace {

struct Layers : ::testing::Test {
    testsupport::TempDir dir;
    platform::ScopedScriptedUi ui;
    void SetUp() override {
        fs::create_directory(dir.path() / "temp");
        Module_API_utilities::startup_folders().temp_folder = dir.path().string() + "/temp/";
        reset_image_layers();
        OPPI_routines::reset_gx_state();
    }
    size_t temp_files() const {
        size_t n = 0;
        for (const auto& e : fs::directory_iterator(dir.path() / "temp")) n += e.is_regular_file();
        return n;
    }
    std::string grid(const std::string& name, int nx, int ny, double spacing = 10) {
        std::vector<float> v(static_cast<size_t>(nx * ny));
        for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<float>(i % 97);
        const std::string path = dir.file(name);
        const int32_t source = 0, kx = 1, transform = 0;
        const double x0 = 1000, y0 = 2000;
        const float dummy = -1e32f;
        float zmin, zmax;
        int32_t ierr = -5;
        GEOOUT(path.c_str(), static_cast<int32_t>(path.size()), &source, &nx, &ny, v.data(), &kx, &x0, &y0, &spacing,
               &spacing, &dummy, &transform, &zmin, &zmax, &ierr);
        EXPECT_EQ(ierr, 0);
        return path;
    }
    // A raster is refused as any image but the first, with its message.
    void expect_refused_as_second_image(const std::string& file_name) {
        ImageDefinition second;
        second.file_name = file_name;
        bool raster = false;
        int32_t status = 0;
        check_image_file_format(second, 2, raster, status, true);
        EXPECT_EQ(status, -1);
        EXPECT_EQ(ui->messages(), std::vector<std::string>{"Raster files only valid as first image file"});
    }
};

TEST_F(Layers, FormatCheckOfBlankMissingAndPointFiles) {
    ImageDefinition image;
    bool raster = true;
    int32_t status = 5;
    check_image_file_format(image, 1, raster, status, true);
    EXPECT_EQ(status, -1);
    EXPECT_TRUE(ui->messages().empty());
    EXPECT_EQ(image.state, 1);
    image.file_name = dir.file("none.grd");
    check_image_file_format(image, 1, raster, status, true);
    EXPECT_EQ(status, -1);
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0], "The specified image file : " + dir.file("none.grd") + " does not exist");
    image.file_name = dir.write("p.xyz", "1 2 3\n4 5 6\n");
    check_image_file_format(image, 1, raster, status, true);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(ui->messages().size(), 1u);
    // A name of blanks names no file.
    image.file_name = "   ";
    check_image_file_format(image, 1, raster, status, true);
    EXPECT_EQ(status, -1);
    ASSERT_EQ(ui->messages().size(), 2u);
    EXPECT_EQ(ui->messages()[1], "The specified image file :  does not exist");
}

// Files no reader takes fail the check quietly and leave a reset record: a
// grid-named file that holds no grid, and a picture-named file that holds no
// picture (its world file notwithstanding).
TEST_F(Layers, FormatCheckOfFilesNoReaderTakes) {
    dir.write("junk.pngw", "10\n0\n0\n-10\n1005\n2995\n");
    for (const std::string name : {"junk.grd", "junk.png"}) {
        SCOPED_TRACE(name);
        ImageDefinition image;
        image.file_name = dir.write(name, "not an image at all\n");
        bool raster = true;
        int32_t status = 5;
        check_image_file_format(image, 1, raster, status, true);
        EXPECT_EQ(status, -1);
        EXPECT_EQ(image.state, 1);
        EXPECT_EQ(image.format, 0);
    }
    EXPECT_TRUE(ui->messages().empty());
}

// PCI, BIL and BIP files are shown as rasters of bytes, 0 to 255, and only as
// the first image.
TEST_F(Layers, PciBilAndBipFilesAreRasters) {
    const std::string asc = dir.write("a.asc", "ncols 4\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 1\n"
                                               "1 2 3 4\n5 6 7 8\n9 10 11 12\n");
    ASSERT_TRUE(oracle::run("gdal_translate -q -of PCIDSK -ot Byte '" + asc + "' '" + dir.file("p.pix") + "'"));
    dir.write("b.hdr", "NCOLS 4\nNROWS 3\nNBITS 8\nCELLSIZE 1\n");
    dir.write("b.bil", std::string(12, '\1'));
    dir.write("c.hdr", "NCOLS 4\nNROWS 3\nNBITS 8\nCELLSIZE 1\n");
    dir.write("c.bip", std::string(12, '\1'));
    const struct {
        const char* name;
        int32_t format;
    } cases[] = {{"p.pix", 4}, {"b.bil", 5}, {"c.bip", 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImageDefinition image;
        image.file_name = dir.file(c.name);
        bool raster = false;
        int32_t status = 5;
        check_image_file_format(image, 1, raster, status, true);
        ASSERT_EQ(status, 0) << (ui->messages().empty() ? "" : ui->messages().back());
        EXPECT_EQ(image.format, c.format);
        EXPECT_EQ(image.state, 2);
        EXPECT_TRUE(raster);
        EXPECT_EQ(image.real_header[14], 0.0);
        EXPECT_EQ(image.real_header[15], 255.0);
        EXPECT_TRUE(ui->messages().empty());
        expect_refused_as_second_image(image.file_name);
        ui->calls.clear();
    }
}

// Mode 1 clears the headers (the valid and dummy counts stay), the format and
// the projection; any other mode deletes the work files and keeps the rest.
TEST_F(Layers, WorkFileDeletionModes) {
    for (const int32_t mode : {0, 2, 1}) {
        SCOPED_TRACE(mode);
        ImageDefinition image;
        image.work_file = UTIL::make_temp_file_name(Module_API_utilities::startup_folders().temp_folder, "~QR");
        image.work_file2 = UTIL::make_temp_file_name(Module_API_utilities::startup_folders().temp_folder, "~QR");
        {
            std::ofstream(image.work_file) << "w";
            std::ofstream(image.work_file2) << "w";
        }
        image.format = 2;
        image.work_file_flag = 3;
        image.work_file2_flag = 4;
        for (size_t i = 1; i <= 17; ++i) image.int_header[i] = static_cast<int32_t>(i);
        for (size_t i = 1; i <= 22; ++i) image.real_header[i] = static_cast<double>(i);
        image.projection_name = "UTM";
        delete_image_temp_files(mode, image);
        EXPECT_EQ(image.work_file, "");
        EXPECT_EQ(image.work_file2, "");
        EXPECT_EQ(temp_files(), 0u);
        const bool cleared = mode == 1;
        EXPECT_EQ(image.format, cleared ? 0 : 2);
        EXPECT_EQ(image.work_file_flag, cleared ? 0 : 3);
        EXPECT_EQ(image.work_file2_flag, cleared ? 0 : 4);
        EXPECT_EQ(image.int_header[1], cleared ? 0 : 1);
        EXPECT_EQ(image.int_header[15], cleared ? 0 : 15);
        EXPECT_EQ(image.int_header[16], 16);
        EXPECT_EQ(image.int_header[17], 17);
        EXPECT_EQ(image.real_header[1], cleared ? 0.0 : 1.0);
        EXPECT_EQ(image.real_header[22], cleared ? 0.0 : 22.0);
        EXPECT_EQ(image.projection_name, cleared ? "" : "UTM");
    }
}

// Header text slots 0 to 63; a slot outside them reads as empty.
TEST_F(Layers, HeaderTextSlots) {
    auto& text = image_layers().grid_header_text;
    const auto put = [&](int slot, const std::string& value) {
        std::memcpy(text.data() + slot * kHeaderSlotBytes, value.c_str(), value.size() + 1);
    };
    put(0, "  first  ");
    put(63, "last");
    EXPECT_EQ(header_text_slot(0), "first");
    EXPECT_EQ(header_text_slot(63), "last");
    EXPECT_EQ(header_text_slot(1), "");
    EXPECT_EQ(header_text_slot(64), "");
    EXPECT_EQ(header_text_slot(-1), "");
}

TEST_F(Layers, GridCheckAndLoadOfTheWholeGrid) {
    const std::string g = grid("g.grd", 30, 20);
    ImageDefinition image;
    image.file_name = g;
    bool raster = true;
    int32_t status = 5;
    check_image_file_format(image, 1, raster, status, true);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(image.state, 2);
    EXPECT_EQ(image.format, 2);
    EXPECT_FALSE(raster);
    EXPECT_EQ(image.projection_name, "");

    std::string work, work2;
    IntHeader ih{};
    RealHeader rh{};
    double x1 = 5, x2 = 5, y1 = 0, y2 = 1;
    load_grid_definition(g, work, work2, ih, rh, x1, x2, 0, y1, y2, 0, status);
    ASSERT_EQ(status, 0) << (ui->messages().empty() ? "" : ui->messages().back());
    EXPECT_DOUBLE_EQ(x1, 1000);
    EXPECT_DOUBLE_EQ(x2, 1290);
    EXPECT_DOUBLE_EQ(y2, 2190);
    EXPECT_TRUE(UTIL::is_listed_temp_file(work));
    EXPECT_EQ(fs::path(work).filename().string().substr(0, 3), "~QR");
    EXPECT_EQ(ih[8], 30);
    EXPECT_GT(rh[12], -1e30);  // statistics completed
    // The next load deletes the work file it made before.
    const std::string first = work;
    load_grid_definition(g, work, work2, ih, rh, x1, x2, 2, y1, y2, 2, status);
    ASSERT_EQ(status, 0);
    EXPECT_FALSE(fs::exists(first));
    EXPECT_EQ(ih[8], 15);
    std::string none;
    Module_image_utils::delete_temp_file_pair(work, none);
    EXPECT_EQ(temp_files(), 0u);
}

TEST_F(Layers, WorkFilesTheRunDidNotMakeAreNeverDeleted) {
    const std::string g = grid("g.grd", 10, 10);
    // A user's file named like a work file, passed as the previous work file.
    std::string users = dir.write("~QRmine.tmp", "precious");
    std::string other = dir.write("plain.grd", "precious");
    IntHeader ih{};
    RealHeader rh{};
    int32_t status = 5;
    GRDRDH(g.c_str(), static_cast<int32_t>(g.size()), &ih[1], &rh[1], image_layers().grid_header_text.data(), 512,
           &status);
    std::string work = users;
    Module_image_utils::read_grid_file(g, work, ih, rh, 1000, 1090, 1, 2000, 2090, 1, status);
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(fs::exists(users));
    EXPECT_NE(work, users);
    Module_image_utils::delete_temp_file_pair(users, other);
    EXPECT_EQ(users, "");
    EXPECT_EQ(other, "");
    EXPECT_TRUE(fs::exists(dir.file("~QRmine.tmp")));
    EXPECT_TRUE(fs::exists(dir.file("plain.grd")));
    std::string none;
    Module_image_utils::delete_temp_file_pair(work, none);
    EXPECT_EQ(temp_files(), 0u);
    // A failed read leaves no work file behind.
    work.clear();
    Module_image_utils::read_grid_file(dir.file("plain.grd"), work, ih, rh, 0, 1, 1, 0, 1, 1, status);
    EXPECT_NE(status, 0);
    EXPECT_EQ(temp_files(), 0u);
}

TEST_F(Layers, FloatGeoTiffLayerBecomesAWorkingGrid) {
    const int w = 8, h = 6;
    std::string bytes(static_cast<size_t>(w * h * 4), '\0');
    for (int i = 0; i < w * h; ++i) {
        const float v = static_cast<float>(i);
        std::memcpy(bytes.data() + 4 * i, &v, 4);
    }
    dir.write("src.flt", bytes);
    dir.write("src.hdr", "ncols 8\nnrows 6\nxllcorner 0\nyllcorner 0\ncellsize 1\nbyteorder LSBFIRST\n");
    ASSERT_TRUE(oracle::run("gdal_translate -q -a_ullr 100 60 180 0 '" + dir.file("src.flt") + "' '" +
                            dir.file("f.tif") + "' 2>/dev/null"));
    std::string work, work2;
    IntHeader ih{};
    RealHeader rh{};
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    int32_t status = 5;
    load_grid_definition(dir.file("f.tif"), work, work2, ih, rh, x1, x2, 1, y1, y2, 1, status);
    ASSERT_EQ(status, 0) << (ui->messages().empty() ? "" : ui->messages().back());
    EXPECT_EQ(image_layers().current_image.format, 15);
    EXPECT_EQ(image_layers().current_image.band_count, 1);
    EXPECT_EQ(image_layers().current_image.int_header[3], 1);  // the one band is read
    EXPECT_EQ(image_layers().current_image.int_header[7], 2);  // of reals
    EXPECT_FALSE(image_layers().image_is_raster);
    EXPECT_EQ(ih[8], 8);
    EXPECT_DOUBLE_EQ(x1, 105);  // the first column's node
    EXPECT_DOUBLE_EQ(y2, 55);
    EXPECT_DOUBLE_EQ(rh[11], 47);
    std::string none;
    Module_image_utils::delete_temp_file_pair(work, none);
}

// A picture with a world file is a raster of three byte bands placed by its
// registration, shown 0 to 255 and only as the first image; without a
// registration it is no layer at all.
TEST_F(Layers, PictureRasterTakesItsRegistration) {
    const std::string asc = dir.write("pic.asc", "ncols 4\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 1\n"
                                                 "1 2 3 4\n5 6 7 8\n9 10 11 12\n");
    ASSERT_TRUE(oracle::run("gdal_translate -q -of PNG -ot Byte '" + asc + "' '" + dir.file("pic.png") + "'"));
    fs::remove(dir.file("pic.png.aux.xml"));
    ASSERT_TRUE(oracle::run("gdal_translate -q -of PNG -ot Byte '" + asc + "' '" + dir.file("bare.png") + "'"));
    fs::remove(dir.file("bare.png.aux.xml"));
    // Pixels of 10 by 10, the top-left pixel's centre at (1005, 2995): the
    // extent runs over the pixel centres, as grid nodes.
    dir.write("pic.pngw", "10\n0\n0\n-10\n1005\n2995\n");

    ImageDefinition image;
    image.file_name = dir.file("pic.png");
    bool raster = false;
    int32_t status = 5;
    check_image_file_format(image, 1, raster, status, true);
    ASSERT_EQ(status, 0) << (ui->messages().empty() ? "" : ui->messages().back());
    EXPECT_EQ(image.state, 2);
    EXPECT_EQ(image.format, 15);
    EXPECT_TRUE(raster);
    const auto& ih = image.int_header;
    const auto& rh = image.real_header;
    EXPECT_EQ(image.band_count, 3);
    EXPECT_EQ(image.band_names, std::vector<std::string>(3));
    EXPECT_EQ(ih[2], 3);
    EXPECT_EQ(ih[3], 0);
    EXPECT_EQ(ih[7], 0);
    EXPECT_EQ(ih[8], 4);
    EXPECT_EQ(ih[9], 3);
    const double placed[] = {1005, 1035, 2975, 2995, 10, 10};
    for (int i = 1; i <= 6; ++i) {
        EXPECT_DOUBLE_EQ(rh[static_cast<size_t>(i)], placed[i - 1]) << i;
        EXPECT_EQ(rh[static_cast<size_t>(16 + i)], rh[static_cast<size_t>(i)]) << i;
    }
    EXPECT_EQ(rh[7], static_cast<double>(-1e32f));  // no no-data value
    EXPECT_EQ(rh[10], static_cast<double>(-1e32f));  // no statistics
    EXPECT_EQ(rh[14], 0.0);
    EXPECT_EQ(rh[15], 255.0);
    EXPECT_TRUE(ui->messages().empty());

    expect_refused_as_second_image(image.file_name);

    // A TIF picture goes to the grid header reader first, which does not take it:
    // the picture's own headers replace what that reader preset.
    ASSERT_TRUE(oracle::run("gdal_translate -q -of GTiff -co PROFILE=BASELINE -ot Byte -b 1 -b 1 -b 1 '" + asc +
                            "' '" + dir.file("pic.tif") + "'"));
    fs::remove(dir.file("pic.tif.aux.xml"));
    dir.write("pic.tfw", "10\n0\n0\n-10\n1005\n2995\n");
    ImageDefinition tif;
    tif.file_name = dir.file("pic.tif");
    raster = false;
    check_image_file_format(tif, 1, raster, status, true);
    ASSERT_EQ(status, 0) << (ui->messages().empty() ? "" : ui->messages().back());
    EXPECT_TRUE(raster);
    EXPECT_EQ(tif.format, 15);
    EXPECT_EQ(tif.int_header[2], 3);
    EXPECT_EQ(tif.int_header[3], 0);
    EXPECT_EQ(tif.int_header[7], 0);
    EXPECT_EQ(tif.int_header[8], 4);
    EXPECT_EQ(tif.real_header[2], 1035.0);

    // The loader makes working grids of grids only: what it refuses gives its
    // message, no working grid and no temporary file.
    const auto refused_by_the_loader = [&](const std::string& name) {
        ui->calls.clear();
        std::string work, work2;
        IntHeader lh{};
        RealHeader lr{};
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        load_grid_definition(name, work, work2, lh, lr, x1, x2, 1, y1, y2, 1, status);
        EXPECT_EQ(status, -1);
        EXPECT_EQ(ui->messages(), std::vector<std::string>{"Failed to determine grid format"});
        EXPECT_EQ(work, "");
        EXPECT_EQ(temp_files(), 0u);
    };
    // A picture is refused.
    refused_by_the_loader(image.file_name);
    EXPECT_TRUE(image_layers().image_is_raster);

    // No registration: the check leaves a reset record and the loader refuses it.
    ImageDefinition bare;
    bare.file_name = dir.file("bare.png");
    check_image_file_format(bare, 1, raster, status, true);
    EXPECT_EQ(bare.state, 1);
    EXPECT_EQ(bare.format, 0);
    refused_by_the_loader(bare.file_name);
}

// The loader: a missing file is read not at all and is no failure; a points
// file is not a grid; a Geosoft grid has its projection asked for.
TEST_F(Layers, LoaderOfMissingPointAndGeosoftFiles) {
    std::string work = "~QRold.tmp", work2;
    IntHeader ih{};
    RealHeader rh{};
    double x1 = 1, x2 = 2, y1 = 3, y2 = 4;
    int32_t status = 5;
    load_grid_definition(dir.file("none.grd"), work, work2, ih, rh, x1, x2, 1, y1, y2, 1, status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(ui->messages().empty());
    EXPECT_EQ(work, "");
    EXPECT_EQ(ih[1], 0);
    EXPECT_EQ(image_layers().current_image.file_name, "");
    EXPECT_EQ(x2, 2);

    load_grid_definition(dir.write("p.xyz", "1 2 3\n4 5 6\n"), work, work2, ih, rh, x1, x2, 1, y1, y2, 1, status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(ui->messages(), std::vector<std::string>{"Failed to determine grid format"});

    ui->calls.clear();
    const std::string g = grid("p.grd", 4, 4);
    dir.write("p.grd.gi", "projection");
    x2 = x1;
    load_grid_definition(g, work, work2, ih, rh, x1, x2, 1, y1, y2, 1, status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0].rfind("An error occured while setting up the Oasis session: ", 0), 0u);
    std::string none;
    Module_image_utils::delete_temp_file_pair(work, none);
}

// A grid of one column or one row has no extent across it: no grid to load.
TEST_F(Layers, LoaderRefusesAGridOfNoExtent) {
    const char* headers[] = {
        "NCOLS 1\nNROWS 3\nNBITS 8\nCELLSIZE 1\n",
        "NCOLS 3\nNROWS 1\nNBITS 8\nCELLSIZE 1\n",
    };
    for (const char* header : headers) {
        SCOPED_TRACE(header);
        dir.write("b.hdr", header);
        const std::string grid = dir.write("b.bil", std::string(9, '\1'));
        std::string work, work2;
        IntHeader ih{};
        RealHeader rh{};
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        int32_t status = 5;
        ui->calls.clear();
        load_grid_definition(grid, work, work2, ih, rh, x1, x2, 1, y1, y2, 1, status);
        EXPECT_EQ(status, -1);
        EXPECT_EQ(ui->messages(), std::vector<std::string>{"The specified grid is invalid"});
        EXPECT_EQ(work, "");
        EXPECT_EQ(temp_files(), 0u);
    }
}

// Geodass/NST grids take cells of up to 1000 units, in either direction.
TEST_F(Layers, GeodassCellsAboveAThousandAreRefused) {
    struct Case {
        float x_spacing, y_spacing;
        int32_t status;
    };
    for (const Case& c : {Case{1000, 1000, 0}, Case{1000.5f, 1000, -1}, Case{1000, 1000.5f, -1}, Case{25, 25, 0}}) {
        SCOPED_TRACE(std::to_string(c.x_spacing) + " " + std::to_string(c.y_spacing));
        // 10 rows of 10 values of 4 bytes after 26 bytes of header.
        std::string bytes(26 + 4 * 100, '\0');
        const int16_t rows = 10, columns = 10;
        const float x0 = 300, y0 = 400;
        std::memcpy(&bytes[5], &c.x_spacing, 4);
        std::memcpy(&bytes[9], &c.y_spacing, 4);
        std::memcpy(&bytes[13], &rows, 2);
        std::memcpy(&bytes[15], &columns, 2);
        std::memcpy(&bytes[17], &x0, 4);
        std::memcpy(&bytes[21], &y0, 4);
        ImageDefinition image;
        image.file_name = dir.write("nst.grd", bytes);
        bool raster = true;
        int32_t status = 5;
        check_image_file_format(image, 1, raster, status, true);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(image.int_header[1], 19);
        EXPECT_EQ(image.format, c.status == 0 ? 19 : 0);
        EXPECT_EQ(image.state, c.status == 0 ? 2 : 1);
    }
    EXPECT_TRUE(ui->messages().empty());
}

// ER Mapper layers of several bands: a band whose header text is empty is
// "Band " and its number (the header reader names bands "Band  " and their
// number before any BandId block, and upper-cases the names it reads); three or more 1-byte bands are a raster, shown 0 to
// 255 and only as the first image; bands of reals read the chosen band, band 1
// when the choice lies outside them.
TEST_F(Layers, ErMapperBandsAreNamedAndChosen) {
    const std::string asc = dir.write("a.asc", "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\n1 2 3\n4 5 6\n");
    ASSERT_TRUE(oracle::run("gdal_translate -q -of ERS -ot Byte -b 1 -b 1 -b 1 -b 1 '" + asc + "' '" +
                            dir.file("four.ers") + "'"));
    ASSERT_TRUE(oracle::run("gdal_translate -q -of ERS -ot Float32 -b 1 -b 1 '" + asc + "' '" + dir.file("two.ers") +
                            "'"));
    // Names for bands 2 and 4 only.
    std::string header = testsupport::TempDir::read(dir.file("four.ers"));
    const size_t end = header.find("\tRasterInfo End");
    ASSERT_NE(end, std::string::npos);
    header.insert(end, "\t\tBandId Begin\n\t\tBandId End\n"
                       "\t\tBandId Begin\n\t\t\tValue\t= \"Red\"\n\t\tBandId End\n"
                       "\t\tBandId Begin\n\t\tBandId End\n"
                       "\t\tBandId Begin\n\t\t\tValue\t= \"Blue\"\n\t\tBandId End\n");
    dir.write("four.ers", header);

    ImageDefinition four;
    four.file_name = dir.file("four.ers");
    bool raster = false;
    int32_t status = 5;
    check_image_file_format(four, 1, raster, status, true);
    ASSERT_EQ(status, 0) << (ui->messages().empty() ? "" : ui->messages().back());
    EXPECT_TRUE(raster);
    EXPECT_EQ(four.format, 1);
    EXPECT_EQ(four.band_names, (std::vector<std::string>{"Band 1", "RED", "Band 3", "BLUE"}));
    EXPECT_EQ(four.real_header[14], 0.0);
    EXPECT_EQ(four.real_header[15], 255.0);
    EXPECT_TRUE(ui->messages().empty());

    ImageDefinition second;
    second.file_name = dir.file("four.ers");
    check_image_file_format(second, 2, raster, status, true);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(ui->messages(), std::vector<std::string>{"Raster files only valid as first image file"});

    // Three byte bands are a raster already; two are not, nor are three bands of reals.
    ASSERT_TRUE(oracle::run("gdal_translate -q -of ERS -ot Byte -b 1 -b 1 -b 1 '" + asc + "' '" +
                            dir.file("three.ers") + "'"));
    ASSERT_TRUE(oracle::run("gdal_translate -q -of ERS -ot Byte -b 1 -b 1 '" + asc + "' '" +
                            dir.file("twobytes.ers") + "'"));
    ASSERT_TRUE(oracle::run("gdal_translate -q -of ERS -ot Float32 -b 1 -b 1 -b 1 '" + asc + "' '" +
                            dir.file("threereals.ers") + "'"));
    for (const auto& [name, is_raster] : std::vector<std::pair<std::string, bool>>{
             {"three.ers", true}, {"twobytes.ers", false}, {"threereals.ers", false}}) {
        SCOPED_TRACE(name);
        ImageDefinition image;
        image.file_name = dir.file(name);
        image.selected_band = 2;
        raster = !is_raster;
        check_image_file_format(image, 1, raster, status, true);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(raster, is_raster);
        EXPECT_EQ(image.real_header[15] == 255.0, is_raster);
        if (!is_raster) EXPECT_EQ(image.int_header[3], 2);
    }
    // One band of reals: the band choice is not consulted.
    ASSERT_TRUE(oracle::run("gdal_translate -q -of ERS -ot Float32 '" + asc + "' '" + dir.file("one.ers") + "'"));
    ImageDefinition one;
    one.file_name = dir.file("one.ers");
    check_image_file_format(one, 2, raster, status, true);
    ASSERT_EQ(status, 0);
    EXPECT_FALSE(raster);
    EXPECT_EQ(one.selected_band, 0);
    EXPECT_EQ(one.int_header[3], 1);
    EXPECT_TRUE(one.band_names.empty());
    ui->calls.clear();

    for (const int32_t chosen : {2, 5, 0}) {
        SCOPED_TRACE(chosen);
        ImageDefinition two;
        two.file_name = dir.file("two.ers");
        two.selected_band = chosen;
        check_image_file_format(two, 2, raster, status, true);
        ASSERT_EQ(status, 0);
        EXPECT_FALSE(raster);
        EXPECT_EQ(two.band_names, (std::vector<std::string>{"Band  1", "Band  2"}));
        EXPECT_EQ(two.selected_band, chosen == 2 ? 2 : 1);
        EXPECT_EQ(two.int_header[3], two.selected_band);
    }
}

// The projection name is asked of Geosoft grids only, and only when the caller
// wants it: here the missing API answers, once.
TEST_F(Layers, ProjectionIsAskedOfGeosoftGridsOnly) {
    const std::string g = grid("p.grd", 4, 4);
    dir.write("p.grd.gi", "projection");
    const std::string asc = dir.write("q.asc", "ncols 2\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\n1 2\n3 4\n");
    dir.write("q.asc.gi", "projection");
    bool raster = true;
    int32_t status = 5;
    ImageDefinition arc;
    arc.file_name = asc;
    check_image_file_format(arc, 1, raster, status, true);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(arc.format, 9);
    ImageDefinition geosoft;
    geosoft.file_name = g;
    check_image_file_format(geosoft, 1, raster, status, false);
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(ui->messages().empty());
    check_image_file_format(geosoft, 1, raster, status, true);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(geosoft.projection_name, "");
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0].rfind("An error occured while setting up the Oasis session: ", 0), 0u);
}

TEST_F(Layers, ProjectionQueryWithoutTheGxApi) {
    const std::string g = grid("p.grd", 4, 4);
    EXPECT_EQ(Module_Kestrin_Stubs::grid_projection_name_safe(g), "");
    EXPECT_TRUE(ui->messages().empty());  // no ".gi": no session asked for
    dir.write("p.grd.gi", "projection");
    EXPECT_EQ(Module_Kestrin_Stubs::grid_projection_name_safe(g), "");
    EXPECT_EQ(Module_Kestrin_Stubs::grid_projection_name_safe(g), "");
    // The missing API is told once in a run; no session exists.
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0].rfind("An error occured while setting up the Oasis session: ", 0), 0u);
    EXPECT_EQ(OPPI_routines::gx_state().gx_session, 0);
}

TEST_F(Layers, ResetClearsTheRecordAndItsWorkFiles) {
    ImageDefinition image;
    image.work_file = UTIL::make_temp_file_name(Module_API_utilities::startup_folders().temp_folder, "~QR");
    image.int_header[16] = 7;
    image.int_header[1] = 2;
    image.real_header[3] = 9;
    image.histogram[5] = 3;
    image.projection_name = "x";
    Module_projections::reset_image_definition(image);
    EXPECT_EQ(image.state, 1);
    EXPECT_EQ(image.int_header[1], 0);
    EXPECT_EQ(image.int_header[16], 7);
    EXPECT_EQ(image.real_header[3], 0);
    EXPECT_EQ(image.histogram[5], 0);
    EXPECT_EQ(image.display_settings.values[2], 2);
    EXPECT_EQ(image.work_file, "");
    EXPECT_EQ(temp_files(), 0u);
}

} // namespace
