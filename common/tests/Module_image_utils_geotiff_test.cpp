// TIFF and GeoTIFF registration reader and the float conversion to a working grid,
// against hand-built files and files GDAL writes.
#include "common/georef/Module_image_utils.h"
#include "common/georef/Module_image_defs_Kestrin.h"

#include "GeoTiffTestFiles.h"
#include "base/BasicNumbers.h"
#include "base/FileBytes.h"
#include "common/foundation/Module_API_utilities_folders.h"
#include "platform/ScriptedUiServices.h"
#include "testsupport/FileSizeLimit.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using namespace Module_image_utils;
using geotiff_test::TiffBuilder;

namespace {

struct Read {
    GeoTiffFindings f;
    RasterRegistration r;
    int32_t status = 99;
};

Read read0(const std::string& path) {
    Read out;
    read_geotiff_registration(0, path, out.f, out.r, "", out.status);
    return out;
}

// A raw float32 raster (rows from the top) that GDAL reads through an EHdr header.
std::string write_ehdr(const testsupport::TempDir& dir, const std::string& name, int w, int h,
                       const std::vector<float>& values) {
    std::string bytes(values.size() * 4, '\0');
    std::memcpy(bytes.data(), values.data(), bytes.size());
    dir.write(name + ".flt", bytes);
    std::ostringstream hdr;
    hdr << "ncols " << w << "\nnrows " << h << "\nxllcorner 0\nyllcorner 0\ncellsize 1\nbyteorder LSBFIRST\n";
    dir.write(name + ".hdr", hdr.str());
    return dir.file(name + ".flt");
}

std::string run_ok(const std::string& command) {
    const auto out = oracle::run(command + " 2>/dev/null");
    EXPECT_TRUE(out.has_value()) << command;
    return out.value_or("");
}

// GT0 + GT1/2 and GT3 + GT5/2 of gdalinfo -json: the first column's and top row's centres.
std::array<double, 4> gdal_centres(const std::string& path) {
    const std::string json = run_ok("gdalinfo -json '" + path + "'");
    const auto at = json.find("\"geoTransform\"");
    EXPECT_NE(at, std::string::npos) << json;
    std::array<double, 6> gt{};
    size_t pos = json.find('[', at) + 1;
    for (double& v : gt) {
        size_t used = 0;
        v = std::stod(json.substr(pos), &used);
        pos = json.find_first_of(",]", pos + used) + 1;
    }
    return {gt[0] + gt[1] / 2, gt[3] + gt[5] / 2, gt[1], gt[5]};
}

// A little-endian picture of w x h 4-byte reals in one strip: the baseline
// tags every float GeoTIFF here starts from.
TiffBuilder float_strip_image(int w, int h) {
    TiffBuilder b(false);
    b.add({256, 3, {static_cast<double>(w)}, {}});
    b.add({257, 3, {static_cast<double>(h)}, {}});
    b.add({258, 3, {32}, {}});
    b.add({273, 4, {0}, {}});
    b.add({278, 3, {static_cast<double>(h)}, {}});
    b.add({279, 4, {4.0 * w * h}, {}});
    b.add({339, 3, {3}, {}});
    return b;
}

TEST(GeoTiffRegistration, ExampleInBothByteOrdersAndRasterTypes) {
    testsupport::TempDir dir;
    // Key 1 (area) and no key (area, as GeoTIFF defines it: the reading chosen
    // here) put the first node half a cell inside the tiepoint corner; key 2
    // (point) on the tiepoint.
    const struct { int key; double x_first, x_last, y_top, y_bottom; } cases[] = {
        {1, 1005, 1995, 4995, 4505}, {0, 1005, 1995, 4995, 4505}, {2, 1000, 1990, 5000, 4510}};
    for (bool big : {false, true})
        for (const auto& c : cases) {
            const Read r = read0(dir.write("t.tif", geotiff_test::example_tiff(big, c.key)));
            SCOPED_TRACE(std::to_string(big) + " key " + std::to_string(c.key));
            EXPECT_EQ(r.status, 0);
            EXPECT_TRUE(r.f.has_registration);
            EXPECT_DOUBLE_EQ(r.r.x_first, c.x_first);
            EXPECT_DOUBLE_EQ(r.r.x_last, c.x_last);
            EXPECT_DOUBLE_EQ(r.r.y_top, c.y_top);
            EXPECT_DOUBLE_EQ(r.r.y_bottom, c.y_bottom);
            EXPECT_DOUBLE_EQ(r.r.y_spacing, -10);
            EXPECT_EQ(r.r.col_last, 99);
            EXPECT_EQ(r.r.row_last, 49);
        }
}

TEST(GeoTiffRegistration, TagsAndValuesTheReaderTakes) {
    testsupport::TempDir dir;
    TiffBuilder b(false);
    b.add({256, 3, {40000}, {}});
    b.add({257, 4, {3}, {}});
    b.add({258, 3, {8}, {}});
    b.add({274, 3, {1}, {}});
    b.add({34735, 3, {1, 1, 0, 2, 1025, 0, 1, 1, 3072, 0, 1, 32633}, {}});
    b.add({34736, 12, {1, 2}, {}});
    b.add({34737, 2, {}, std::string("WGS 84|\0", 8)});
    std::string metadata = "<GDALMetadata>\n  <Item name=\"STATISTICS_MEAN\">12.5</Item>\n"
                           "  <Item name=\"STATISTICS_MAXIMUM\">x</Item>\n</GDALMetadata>\n";
    metadata += '\0';
    b.add({42112, 2, {}, metadata});
    b.add({42113, 2, {}, std::string("-9999\0", 6)});
    const Read r = read0(dir.write("t.tif", b.build()));
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.f.has_registration);
    EXPECT_EQ(r.f.projected_cs_code, 32633);
    EXPECT_FLOAT_EQ(r.f.value_mean, 12.5f);
    EXPECT_FLOAT_EQ(r.f.value_max, -1e32f);
    EXPECT_FLOAT_EQ(r.f.no_data, -9999.0f);

    TiffBuilder o(true);
    o.add({256, 3, {4}, {}});
    o.add({257, 3, {4}, {}});
    o.add({258, 3, {8}, {}});
    o.add({274, 3, {3}, {}});
    EXPECT_EQ(read0(dir.write("o.tif", o.build())).status, -1);  // Orientation 3

    // A no-data text of four bytes or less lies in its entry, a longer one at
    // its offset.
    for (const std::string& text : {std::string("-99\0", 4), std::string("-999\0", 5), std::string("-9999\0", 6)}) {
        TiffBuilder n(false);
        n.add({256, 3, {4}, {}});
        n.add({257, 3, {4}, {}});
        n.add({258, 3, {8}, {}});
        n.add({42113, 2, {}, text});
        const Read rn = read0(dir.write("n.tif", n.build()));
        EXPECT_EQ(rn.status, 0) << text.size();
        EXPECT_FLOAT_EQ(rn.f.no_data, std::stof(text)) << text.size();
    }
}

TEST(GeoTiffRegistration, MetadataFoundByScanningBeforeTheGeoTags) {
    testsupport::TempDir dir;
    for (size_t pad : {0u, 1u, 7u, 15u, 40000u}) {
        TiffBuilder b(false);
        b.add({256, 3, {4}, {}});
        b.add({257, 3, {4}, {}});
        b.add({258, 3, {8}, {}});
        std::string text(pad, 'x');
        text += "<GDALMetadata>\n  <Item name=\"STATISTICS_MINIMUM\">-3.5</Item>\n</GDALMetadata>\n";
        text += '\0';
        text += "-9999";
        text += '\0';
        b.add({65000, 2, {}, text});  // a private tag: its text lies before the geo tags' values
        b.add({33550, 12, {2, 2, 0}, {}});
        b.add({33922, 12, {0, 0, 0, 10, 20, 0}, {}});
        const Read r = read0(dir.write("s.tif", b.build()));
        SCOPED_TRACE(pad);
        EXPECT_EQ(r.status, 0);
        EXPECT_FLOAT_EQ(r.f.value_min, -3.5f);
        EXPECT_FLOAT_EQ(r.f.no_data, -9999.0f);
    }
    // Two files of one size and one time, their texts at different places:
    // each is searched for itself.
    const auto shifted = [&](size_t before, size_t after, const char* minimum) {
        TiffBuilder b(false);
        b.add({256, 3, {4}, {}});
        b.add({257, 3, {4}, {}});
        b.add({258, 3, {8}, {}});
        std::string text = std::string(before, 'x') + "<GDALMetadata>\n  <Item name=\"STATISTICS_MINIMUM\">" + minimum +
                           "</Item>\n</GDALMetadata>\n" + std::string(after, 'y');
        text += '\0';
        b.add({65000, 2, {}, text});
        b.add({33550, 12, {2, 2, 0}, {}});
        b.add({33922, 12, {0, 0, 0, 10, 20, 0}, {}});
        return b.build();
    };
    const std::string first = dir.write("first.tif", shifted(0, 9, "-3.5"));
    const std::string second = dir.write("second.tif", shifted(9, 0, "-4.5"));
    ASSERT_EQ(fs::file_size(first), fs::file_size(second));
    fs::last_write_time(second, fs::last_write_time(first));
    EXPECT_FLOAT_EQ(read0(second).f.value_min, -4.5f);
    EXPECT_FLOAT_EQ(read0(first).f.value_min, -3.5f);
    EXPECT_FLOAT_EQ(read0(second).f.value_min, -4.5f);
}

// The scan reads 8192-byte blocks at 4096-byte steps: "<GDAL" is found when it
// lies wholly inside a block read, up to the last byte of the last block and
// across the seams of the reader's own large reads; a mark that runs past the
// last block is not. The no-data text after the metadata ends at its NUL.
TEST(GeoTiffRegistration, MetadataScanFindsTheMarkUpToTheLastBytesOfItsBlocks) {
    testsupport::TempDir dir;
    const std::string metadata =
        "<GDALMetadata>\n  <Item name=\"STATISTICS_MINIMUM\">-3.5</Item>\n</GDALMetadata>\n";
    const auto image = [] {
        TiffBuilder b(false);
        b.add({256, 3, {4}, {}});
        b.add({257, 3, {4}, {}});
        b.add({258, 3, {8}, {}});
        return b;
    };
    // After the geo tags' 72 bytes of values (at 8): only the first block is read.
    for (const auto& [mark_at, found] : {std::pair{size_t{8187}, true}, std::pair{size_t{8188}, false}}) {
        SCOPED_TRACE(mark_at);
        TiffBuilder b = image();
        b.add({33550, 12, {2, 2, 0}, {}});
        b.add({33922, 12, {0, 0, 0, 10, 20, 0}, {}});
        b.add({65000, 2, {}, std::string(mark_at - 80, 'x') + metadata});
        const std::string bytes = b.build();
        ASSERT_EQ(bytes.find("<GDAL"), mark_at);
        const Read r = read0(dir.write("block_end.tif", bytes));
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.f.value_min == -3.5f, found) << r.f.value_min;
    }
    // Before geo tags that lie past 4 MiB, the mark astride byte 4 MiB.
    const size_t seam = size_t{4} << 20;
    TiffBuilder b = image();
    std::string text = std::string(seam - 2 - 8, 'x') + metadata;
    text += '\0';
    text += "-9999";
    text += '\0';
    text += "12";
    text += '\0';
    b.add({65000, 2, {}, text});
    b.add({33550, 12, {2, 2, 0}, {}});
    b.add({33922, 12, {0, 0, 0, 10, 20, 0}, {}});
    const std::string bytes = b.build();
    ASSERT_EQ(bytes.find("<GDAL"), seam - 2);
    const Read r = read0(dir.write("seam.tif", bytes));
    EXPECT_EQ(r.status, 0);
    EXPECT_FLOAT_EQ(r.f.value_min, -3.5f);
    EXPECT_FLOAT_EQ(r.f.no_data, -9999.0f);

    // A no-data text that runs up to the geo tags' values with no NUL, its
    // characters split by blanks over more than 256 bytes: only the file's own
    // bytes before the geo data are read.
    TiffBuilder u = image();
    std::string upto = metadata + "-99" + std::string(253, ' ') + "99";
    if (upto.size() % 2) upto.insert(0, " ");  // no padding byte before the geo values
    u.add({65000, 2, {}, upto});
    u.add({33550, 12, {2, 2, 0}, {}});
    u.add({33922, 12, {0, 0, 0, 10, 20, 0}, {}});
    const Read ru = read0(dir.write("upto.tif", u.build()));
    EXPECT_EQ(ru.status, 0);
    EXPECT_FLOAT_EQ(ru.f.value_min, -3.5f);
    EXPECT_FLOAT_EQ(ru.f.no_data, -9999.0f);
}

// The four statistics as GDAL writes them (one item a line, each with its
// sample), then the no-data text after the metadata, whatever ends the lines
// (LF, CR LF or a lone CR) and whether the metadata is the GDAL_METADATA tag or
// is found by the scan. In mode 1 the statistics go into the grid's header.
TEST(GeoTiffRegistration, GdalStatisticsAndNoDataTextInEveryLineEndStyle) {
    testsupport::TempDir dir;
    Module_API_utilities::startup_folders().temp_folder = dir.path().string() + "/";
    const auto metadata = [](const std::string& eol) {
        std::string text = "<GDALMetadata>" + eol;
        for (const char* item : {"MAXIMUM\" sample=\"0\">9", "MEAN\" sample=\"0\">2.25", "MINIMUM\" sample=\"0\">-3.5",
                                 "STDDEV\" sample=\"0\">0.5", "VALID_PERCENT\" sample=\"0\">100"})
            text += "  <Item name=\"STATISTICS_" + std::string(item) + "</Item>" + eol;
        text += "</GDALMetadata>" + eol;
        text += '\0';
        text += "-9999";
        text += '\0';
        return text;
    };
    const int w = 3, h = 2;
    for (bool in_gdal_tag : {true, false})
        for (const char* eol : {"\n", "\r\n", "\r"}) {
            SCOPED_TRACE(std::string(in_gdal_tag ? "tag" : "scan") + (eol[0] == '\n' ? " LF" : eol[1] ? " CR LF" : " CR"));
            TiffBuilder b = float_strip_image(w, h);
            b.add({in_gdal_tag ? uint16_t{42112} : uint16_t{65000}, 2, {}, metadata(eol)});
            b.add({33550, 12, {1, 1, 0}, {}});
            b.add({33922, 12, {0, 0, 0, 0, 2, 0}, {}});
            b.pixels(b.pixel_bytes_of_floats({1, 2, -9999, 4, 5, 6}));
            const std::string tif = dir.write("m.tif", b.build());
            const Read r = read0(tif);
            ASSERT_EQ(r.status, 0);
            EXPECT_EQ(r.f.value_max, 9.0f);
            EXPECT_EQ(r.f.value_min, -3.5f);
            EXPECT_EQ(r.f.value_mean, 2.25f);
            EXPECT_EQ(r.f.value_std, 0.5f);
            EXPECT_EQ(r.f.no_data, -9999.0f);

            GeoTiffFindings f;
            RasterRegistration reg;
            int32_t status = 99;
            const std::string grid = dir.file("m.grd");
            read_geotiff_registration(1, tif, f, reg, grid, status, GeoTiffOptions{false});
            ASSERT_EQ(status, 0);
            EXPECT_EQ(f.value_min, 1.0f);  // the grid's own extremes replace the metadata's
            EXPECT_EQ(f.value_max, 6.0f);
            const std::string bytes = testsupport::TempDir::read(grid);
            ASSERT_GE(bytes.size(), 184u);
            int32_t valid;
            float header[4];
            double variance;
            std::memcpy(&valid, bytes.data() + 156, 4);
            std::memcpy(header, bytes.data() + 160, 16);
            std::memcpy(&variance, bytes.data() + 176, 8);
            EXPECT_EQ(valid, w * h - 1);
            EXPECT_EQ(header[0], 1.0f);
            EXPECT_EQ(header[1], 6.0f);
            EXPECT_EQ(header[2], 2.25f);
            EXPECT_EQ(header[3], 2.25f);
            EXPECT_DOUBLE_EQ(variance, 0.25);
        }
}

TEST(GeoTiffRegistration, AgreesWithGdalForEveryKindOfFileItWrites) {
    testsupport::TempDir dir;
    const int w = 7, h = 5;
    std::vector<float> values(w * h);
    for (int i = 0; i < w * h; ++i) values[static_cast<size_t>(i)] = static_cast<float>(i) * 0.5f;
    const std::string src = write_ehdr(dir, "src", w, h, values);
    struct Case {
        const char* options;
        double shift;  // our centres less GDAL's, in cells (point pixels)
    };
    const Case cases[] = {
        {"-a_ullr 1000 5000 1070 4950", 0},                                        // no key: area
        {"-a_ullr 1000 5000 1070 4950 -a_srs EPSG:32633", 0},                     // area key
        {"-a_ullr 1000 5000 1070 4950 -a_srs EPSG:32633 -co ENDIANNESS=BIG", 0},  // big-endian
        {"-a_ullr 1000 5000 1070 4950 -a_srs EPSG:32633 -mo AREA_OR_POINT=Point", 0},
    };
    for (const auto& c : cases) {
        const std::string tif = dir.file("g.tif");
        fs::remove(tif);
        run_ok("gdal_translate -q " + std::string(c.options) + " '" + src + "' '" + tif + "'");
        const Read r = read0(tif);
        const auto gdal = gdal_centres(tif);
        SCOPED_TRACE(c.options);
        EXPECT_EQ(r.status, 0);
        EXPECT_NEAR(r.r.x_first, gdal[0], 1e-9 * 10);
        EXPECT_NEAR(r.r.y_top, gdal[1], 1e-9 * 10);
        EXPECT_NEAR(r.r.x_spacing, gdal[2], 1e-12);
        EXPECT_NEAR(r.r.y_spacing, gdal[3], 1e-12);
    }
}

// A raster one row high or one column wide is registered like any other: its
// first column's and top row's centres are those GDAL reads.
TEST(GeoTiffRegistration, OneRowAndOneColumnRastersAgreeWithGdal) {
    testsupport::TempDir dir;
    const struct {
        int w, h;
    } shapes[] = {{4, 1}, {1, 3}};
    for (const auto& s : shapes) {
        SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h));
        const std::string name = "thin" + std::to_string(s.w) + std::to_string(s.h);
        const std::string src = write_ehdr(dir, name, s.w, s.h, std::vector<float>(static_cast<size_t>(s.w * s.h), 2.0f));
        const std::string tif = dir.file(name + ".tif");
        run_ok("gdal_translate -q -a_ullr 1000 2030 1040 2000 '" + src + "' '" + tif + "'");
        const Read r = read0(tif);
        ASSERT_EQ(r.status, 0);
        const std::array<double, 4> centres = gdal_centres(tif);
        EXPECT_DOUBLE_EQ(r.r.x_first, centres[0]);
        EXPECT_DOUBLE_EQ(r.r.y_top, centres[1]);
        EXPECT_DOUBLE_EQ(r.r.x_spacing, centres[2]);
    }
}

// Three tiepoints built by hand, in the order the file lists them: a vertical
// section (its Z values differ) and a flat image (one Z). The start tiepoint is
// the one of least I and the rows come from the least and greatest J, wherever
// they stand in the list; K plays no part. Registration from mode 0, the
// section file from mode 1 (a float raster, converted alongside).
TEST(GeoTiffRegistration, ThreeTiepointsInAnyOrderPlaceASectionOrAFlatImage) {
    testsupport::TempDir dir;
    Module_API_utilities::startup_folders().temp_folder = dir.path().string() + "/";
    using Tiepoints = std::vector<double>;
    const Tiepoints top_left = {0, 0, 7, 1000, 2000, 500}, top_right = {10, 0, 7, 1060, 2080, 500},
                    bottom_left = {0, 4, 7, 1000, 2000, 100};
    const auto cat = [](std::initializer_list<Tiepoints> points) {
        Tiepoints all;
        for (const auto& p : points) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    struct Case {
        const char* what;
        Tiepoints tiepoints;
        int raster_type;  // 0: no key
        bool section;
        double x_first, x_last, y_bottom, y_top, x_spacing, y_spacing;
        float z_min, z_max;
        double section_z, azimuth;
        const char* line2;
        const char* line3;
    };
    const double slant = std::atan2(0.6, 0.8) * 57.29577951308232;
    const Case cases[] = {
        {"section, start first", cat({top_left, top_right, bottom_left}), 0, true, 10, 100, 100, 400, 10, -100, 100,
         500, 500, slant, "        10.0        400.0       1000.0       2000.0",
         "       100.0        400.0       1060.0       2080.0"},
        {"section, start after the end", cat({top_right, bottom_left, top_left}), 0, true, 10, 100, 100, 400, 10,
         -100, 100, 500, 100, slant, "        10.0        400.0       1000.0       2000.0",
         "       100.0        400.0       1060.0       2080.0"},
        {"section, least J after the greatest", cat({bottom_left, top_right, top_left}), 0, true, 10, 100, 100, 400,
         10, -100, 100, 500, 100, slant, "        10.0        400.0       1000.0       2000.0",
         "       100.0        400.0       1060.0       2080.0"},
        {"section, point pixels", cat({top_left, top_right, bottom_left}), 2, true, 5, 95, 150, 450, 10, -100, 100,
         500, 500, slant, "         5.0        450.0       1000.0       2000.0",
         "        95.0        450.0       1060.0       2080.0"},
        {"flat", cat({{0, 0, 3, 1000, 2000, 50}, {10, 4, 3, 1100, 2040, 50}, {5, 2, 3, 1050, 2020, 50}}), 0, false,
         1010, 1100, 2000, 2030, 10, -10, 50, 50, 50, 0, "      1010.0       2030.0       1000.0       2000.0",
         "      1100.0       2030.0       1100.0       2000.0"},
    };
    const int w = 10, h = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TiffBuilder b = float_strip_image(w, h);
        b.add({33922, 12, c.tiepoints, {}});
        if (c.raster_type > 0)
            b.add({34735, 3, {1, 1, 0, 1, 1025, 0, 1, static_cast<double>(c.raster_type)}, {}});
        b.pixels(b.pixel_bytes_of_floats(std::vector<float>(w * h, 1.5f)));
        const std::string tif = dir.write("t.tif", b.build());
        const Read r = read0(tif);
        ASSERT_EQ(r.status, 0);
        EXPECT_TRUE(r.f.has_registration);
        EXPECT_EQ(r.f.is_section, c.section);
        EXPECT_DOUBLE_EQ(r.r.x_first, c.x_first);
        EXPECT_DOUBLE_EQ(r.r.x_last, c.x_last);
        EXPECT_DOUBLE_EQ(r.r.y_bottom, c.y_bottom);
        EXPECT_DOUBLE_EQ(r.r.y_top, c.y_top);
        EXPECT_DOUBLE_EQ(r.r.x_spacing, c.x_spacing);
        EXPECT_DOUBLE_EQ(r.r.y_spacing, c.y_spacing);
        EXPECT_EQ(r.r.col_last, w - 1);
        EXPECT_EQ(r.r.row_last, h - 1);
        EXPECT_EQ(r.f.value_min, c.z_min);
        EXPECT_EQ(r.f.value_max, c.z_max);
        EXPECT_DOUBLE_EQ(r.f.section_x, 1000);
        EXPECT_DOUBLE_EQ(r.f.section_y, 2000);
        EXPECT_DOUBLE_EQ(r.f.section_z, c.section_z);
        if (c.section) EXPECT_NEAR(r.f.section_azimuth, c.azimuth, 1e-9);

        fs::remove(dir.file("t.crd"));
        GeoTiffFindings f;
        RasterRegistration reg;
        int32_t status = 99;
        read_geotiff_registration(1, tif, f, reg, dir.file("t.grd"), status);
        ASSERT_EQ(status, 0);
        const auto lines = oracle::lines_of(testsupport::TempDir::read(dir.file("t.crd")));
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[1], std::string(c.line2) + "\r");
        EXPECT_EQ(lines[2], std::string(c.line3) + "\r");
    }

    // Tiepoints that share their J, and a section whose ends lie at one map
    // point, give no cell size: refused with the reason, no section file.
    const struct {
        const char* what;
        Tiepoints tiepoints;
    } refused[] = {
        {"one J", cat({top_left, top_right, {5, 0, 0, 1030, 2040, 100}})},
        {"one map point", cat({top_left, {10, 0, 0, 1000, 2000, 500}, bottom_left})},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        platform::ScopedScriptedUi ui;
        TiffBuilder b(false);
        b.add({256, 3, {w}, {}});
        b.add({257, 3, {h}, {}});
        b.add({258, 3, {8}, {}});
        b.add({33922, 12, c.tiepoints, {}});
        const std::string tif = dir.write("bad.tif", b.build());
        EXPECT_EQ(read0(tif).status, -1);
        ASSERT_EQ(ui->messages().size(), 1u);
        EXPECT_NE(ui->messages()[0].find("tiepoints"), std::string::npos) << ui->messages()[0];
        GeoTiffFindings f;
        RasterRegistration reg;
        int32_t status = 99;
        read_geotiff_registration(1, tif, f, reg, dir.file("bad.grd"), status);
        EXPECT_EQ(status, -1);
        EXPECT_FALSE(fs::exists(dir.file("bad.crd")));
        EXPECT_FALSE(fs::exists(dir.file("bad.grd")));
    }
}

TEST(GeoTiffConversion, FloatTiffBecomesGdalsArrayWithDummiesAtItsNoData) {
    testsupport::TempDir dir;
    Module_API_utilities::startup_folders().temp_folder = dir.path().string() + "/";
    const int w = 9, h = 6;
    std::vector<float> values(w * h);
    for (int i = 0; i < w * h; ++i) values[static_cast<size_t>(i)] = std::sin(static_cast<float>(i)) * 100.0f;
    values[3] = -9999.0f;
    values[17] = -9999.05f;
    const std::string src = write_ehdr(dir, "src", w, h, values);
    for (const char* order : {"LITTLE", "BIG"}) {
        const std::string tif = dir.file(std::string("f") + order + ".tif");
        run_ok("gdal_translate -q -a_ullr 100 200 118 188 -a_nodata -9999 -co ENDIANNESS=" + std::string(order) +
               " -co BLOCKYSIZE=2 '" + src + "' '" + tif + "'");
        const std::string grid = dir.file(std::string("g") + order + ".grd");
        GeoTiffFindings f;
        RasterRegistration r;
        int32_t status = 99;
        read_geotiff_registration(1, tif, f, r, grid, status);
        ASSERT_EQ(status, 0) << order;
        // GDAL's own reading of the TIFF's values, as raw floats from the top row.
        const std::string raw = dir.file(std::string("raw") + order + ".bil");
        run_ok("gdal_translate -q -of EHdr '" + tif + "' '" + raw + "'");
        const std::string expected = testsupport::TempDir::read(raw);
        const std::string ours = testsupport::TempDir::read(grid);
        ASSERT_EQ(ours.size(), 512u + 4u * w * h);
        int dummies = 0;
        for (int i = 0; i < w * h; ++i) {
            float e, o;
            std::memcpy(&e, expected.data() + 4 * i, 4);
            std::memcpy(&o, ours.data() + 512 + 4 * i, 4);
            if (e == -9999.0f || std::fabs(e + 9999.0f) < 0.1f) {
                EXPECT_EQ(o, -1e32f) << i;
                ++dummies;
            } else {
                EXPECT_EQ(std::memcmp(&e, &o, 4), 0) << i << " " << e << " " << o;
            }
        }
        EXPECT_EQ(dummies, 2);
        int32_t valid;
        std::memcpy(&valid, ours.data() + 156, 4);
        EXPECT_EQ(valid, w * h - 2);
        // Nodes: first column 101, bottom row 189.
        EXPECT_DOUBLE_EQ(r.x_first, 101);
        EXPECT_DOUBLE_EQ(r.y_bottom, 189);
    }
}

TEST(GeoTiffConversion, MainProgramBlanksMinus32767WithoutNoDataTagTheViewerDoesNot) {
    testsupport::TempDir dir;
    TiffBuilder b = float_strip_image(3, 2);
    b.add({33550, 12, {1, 1, 0}, {}});
    b.add({33922, 12, {0, 0, 0, 0, 2, 0}, {}});
    b.pixels(b.pixel_bytes_of_floats({1, 2, -32767, 4, 5, 6}));
    const std::string tif = dir.write("m.tif", b.build());
    for (bool main_program : {true, false}) {
        GeoTiffFindings f;
        RasterRegistration r;
        int32_t status = 99;
        const std::string grid = dir.file(main_program ? "main.grd" : "viewer.grd");
        read_geotiff_registration(1, tif, f, r, grid, status, GeoTiffOptions{main_program});
        ASSERT_EQ(status, 0);
        const std::string bytes = testsupport::TempDir::read(grid);
        float v[6];
        std::memcpy(v, bytes.data() + 512, 24);
        // The northern row first: 1 2 3 / 4 5 6 as the image's top row is 1 2 3.
        EXPECT_EQ(v[0], 1.0f);
        EXPECT_EQ(v[2], main_program ? -1e32f : -32767.0f);
        EXPECT_EQ(v[5], 6.0f);
    }
}

TEST(GeoTiffConversion, ThreeTiepointsWriteTheSectionFileOnce) {
    testsupport::TempDir dir;
    const int w = 10, h = 4;
    const std::string src = write_ehdr(dir, "src", w, h, std::vector<float>(w * h, 1.0f));
    const std::string tif = dir.file("s.tif");
    run_ok("gdal_translate -q -gcp 0 0 1000 2000 500 -gcp 10 0 1060 2080 500 -gcp 0 4 1000 2000 100 '" + src + "' '" +
           tif + "'");
    GeoTiffFindings f;
    RasterRegistration r;
    int32_t status = 99;
    read_geotiff_registration(1, tif, f, r, dir.file("s.grd"), status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(f.is_section);
    EXPECT_NEAR(f.section_azimuth, std::atan2(0.6, 0.8) * 57.29577951308232, 1e-9);
    const auto lines = oracle::lines_of(testsupport::TempDir::read(dir.file("s.crd")));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "     Station        Depth         East        North\r");
    EXPECT_EQ(lines[3], " 0 1\r");
    EXPECT_EQ(lines[1].substr(0, 12).size(), 12u);
    dir.write("s.crd", "mine");
    read_geotiff_registration(1, tif, f, r, dir.file("s.grd"), status);
    EXPECT_EQ(testsupport::TempDir::read(dir.file("s.crd")), "mine");
    // Taking the raster's size and place reads the registration only: no
    // section file is written.
    fs::remove(dir.file("s.crd"));
    Module_image_defs_Kestrin::RasterDimensions dims;
    Module_image_defs_Kestrin::raster_dimensions(tif, r, dims, status);
    EXPECT_EQ(fs::path(dims.registration_file).filename(), "s.tif");
    EXPECT_FALSE(fs::exists(dir.file("s.crd")));

    // A section running north (its stations the northing) and one running east
    // (the easting); the first column node lies a cell of 8 from the start
    // tiepoint's corner (half a cell for the pixel area, half to its centre).
    const struct {
        const char* name;
        const char* second_gcp;
        double azimuth, x_first;
    } straight[] = {{"north", "-gcp 10 0 1000 2080 500", 0.0, 2008.0}, {"east", "-gcp 10 0 1080 2000 500", 90.0, 1008.0}};
    for (const auto& c : straight) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(std::string(c.name) + ".tif");
        run_ok("gdal_translate -q -gcp 0 0 1000 2000 500 " + std::string(c.second_gcp) + " -gcp 0 4 1000 2000 100 '" +
               src + "' '" + path + "'");
        GeoTiffFindings found;
        RasterRegistration reg;
        read_geotiff_registration(1, path, found, reg, dir.file(std::string(c.name) + ".grd"), status);
        ASSERT_EQ(status, 0);
        EXPECT_TRUE(found.is_section);
        EXPECT_EQ(found.section_azimuth, c.azimuth);
        EXPECT_EQ(reg.x_first, c.x_first);
        EXPECT_EQ(found.section_x, 1000.0);
        EXPECT_EQ(found.section_y, 2000.0);
    }

    // Tiepoints sharing their I give no cell size: refused, no section file.
    const std::string bad = dir.file("b.tif");
    run_ok("gdal_translate -q -gcp 0 0 1000 2000 500 -gcp 0 2 1060 2080 300 -gcp 0 4 1000 2000 100 '" + src + "' '" +
           bad + "'");
    platform::ScopedScriptedUi ui;
    read_geotiff_registration(1, bad, f, r, dir.file("b.grd"), status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(ui->messages().size(), 1u);
    EXPECT_FALSE(fs::exists(dir.file("b.crd")));
    EXPECT_FALSE(fs::exists(dir.file("b.grd")));
}

TEST(GeoTiffConversion, CompressedTiledAndMultiSampleFloatsAreRefusedNotMisread) {
    testsupport::TempDir dir;
    const int w = 16, h = 16;
    const std::string src = write_ehdr(dir, "src", w, h, std::vector<float>(w * h, 3.0f));
    const char* options[] = {"-co COMPRESS=DEFLATE", "-co TILED=YES -co BLOCKXSIZE=16 -co BLOCKYSIZE=16",
                             "-ot Float64"};
    for (const char* o : options) {
        const std::string tif = dir.file("c.tif");
        fs::remove(tif);
        run_ok("gdal_translate -q -a_ullr 0 16 16 0 " + std::string(o) + " '" + src + "' '" + tif + "'");
        platform::ScopedScriptedUi ui;
        GeoTiffFindings f;
        RasterRegistration r;
        int32_t status = 99;
        read_geotiff_registration(1, tif, f, r, dir.file("c.grd"), status);
        EXPECT_EQ(status, -1) << o;
        ASSERT_EQ(ui->messages().size(), 1u) << o;
        EXPECT_NE(ui->messages()[0].find("cannot be converted to a grid"), std::string::npos);
        EXPECT_FALSE(fs::exists(dir.file("c.grd"))) << o;
    }
}

TEST(GeoTiffBadInput, DamagedFilesGiveANegativeStatusAndNoOutput) {
    testsupport::TempDir dir;
    platform::ScopedScriptedUi ui;
    const std::string good = geotiff_test::example_tiff(false, 1);
    // Cut at every byte of the header and the directory (the last four bytes hold
    // the next directory's offset, which the reader never follows).
    for (size_t n = 0; n + 4 < good.size(); ++n) {
        const Read r = read0(dir.write("cut.tif", good.substr(0, n)));
        EXPECT_EQ(r.status, -1) << n;
    }
    std::string wrong = good;
    wrong[0] = 'X';
    EXPECT_EQ(read0(dir.write("w.tif", wrong)).status, -1);
    std::string v43 = good;
    v43[2] = 43;
    EXPECT_EQ(read0(dir.write("v.tif", v43)).status, -1);
    // A directory offset past the end, and 65535 entries in a 200-byte file.
    std::string past = good;
    past.replace(4, 4, std::string("\xff\xff\xff\x0f", 4));
    EXPECT_EQ(read0(dir.write("p.tif", past)).status, -1);
    std::string many = "II*";
    many += '\0';
    many += std::string("\x08\0\0\0", 4);
    many += std::string("\xff\xff", 2);
    many.resize(200, '\x01');
    EXPECT_EQ(read0(dir.write("m.tif", many)).status, -1);
    // 65535 x 65535 float pixels without strips, and a strip shorter than its rows.
    TiffBuilder huge(false);
    huge.add({256, 3, {65535}, {}});
    huge.add({257, 3, {65535}, {}});
    huge.add({258, 3, {32}, {}});
    huge.add({339, 3, {3}, {}});
    GeoTiffFindings f;
    RasterRegistration r;
    int32_t status = 99;
    read_geotiff_registration(1, dir.write("h.tif", huge.build()), f, r, dir.file("h.grd"), status);
    EXPECT_EQ(status, -1);
    EXPECT_FALSE(fs::exists(dir.file("h.grd")));
    TiffBuilder short_strip(false);
    short_strip.add({256, 3, {3}, {}});
    short_strip.add({257, 3, {2}, {}});
    short_strip.add({258, 3, {32}, {}});
    short_strip.add({273, 4, {0}, {}});
    short_strip.add({279, 4, {20}, {}});
    short_strip.add({339, 3, {3}, {}});
    short_strip.pixels(std::string(20, '\0'));
    read_geotiff_registration(1, dir.write("s.tif", short_strip.build()), f, r, dir.file("s.grd"), status);
    EXPECT_EQ(status, -1);
    EXPECT_FALSE(fs::exists(dir.file("s.grd")));
    // Metadata that never closes: the reading ends at the end of the file.
    TiffBuilder open_meta(false);
    open_meta.add({256, 3, {2}, {}});
    open_meta.add({257, 3, {2}, {}});
    open_meta.add({258, 3, {8}, {}});
    open_meta.add({42112, 2, {}, "<GDALMetadata>\n  <Item name=\"STATISTICS_MEAN\">2.5</Item>\n"});
    const Read om = read0(dir.write("o.tif", open_meta.build()));
    EXPECT_EQ(om.status, 0);
    EXPECT_FLOAT_EQ(om.f.value_mean, 2.5f);
    // Its last line unended, and the no-data text straight after the tag's
    // text: the line ends with the tag's text.
    TiffBuilder unended(false);
    unended.add({256, 3, {2}, {}});
    unended.add({257, 3, {2}, {}});
    unended.add({258, 3, {8}, {}});
    unended.add({42112, 2, {}, "<GDALMetadata>\n  <Item name=\"STATISTICS_MEAN\">2.5</Item>"});
    unended.add({42113, 2, {}, std::string("-9999\0", 6)});
    const Read un = read0(dir.write("u.tif", unended.build()));
    EXPECT_EQ(un.status, 0);
    EXPECT_FLOAT_EQ(un.f.value_mean, 2.5f);
    EXPECT_FLOAT_EQ(un.f.no_data, -9999.0f);
    // A metadata line with less than a closing element after its first '>' is
    // refused with the line named.
    TiffBuilder no_value(false);
    no_value.add({256, 3, {2}, {}});
    no_value.add({257, 3, {2}, {}});
    no_value.add({258, 3, {8}, {}});
    no_value.add({42112, 2, {}, "<GDALMetadata>\n  <Item name=\"STATISTICS_MEAN\">2.5\n</GDALMetadata>\n"});
    const size_t before = ui->messages().size();
    EXPECT_EQ(read0(dir.write("n.tif", no_value.build())).status, -1);
    ASSERT_EQ(ui->messages().size(), before + 1);
    EXPECT_NE(ui->messages().back().find("STATISTICS_MEAN\">2.5\" holds no item value"), std::string::npos)
        << ui->messages().back();
    // Every failure above left nothing beside the inputs.
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().extension(), ".tif") << e.path();
}

// The directory's own failure rows: a picture without width, height or bits
// per sample is refused without a message; a tag too short for what it places
// is refused with the reason. An entry with tag 0 ends the directory: what
// follows it is not read.
TEST(GeoTiffBadInput, DirectoriesWithoutAPictureOrWithShortGeoTagsAreRefused) {
    testsupport::TempDir dir;
    using Entries = std::vector<geotiff_test::TiffEntry>;
    struct Case {
        const char* what;
        Entries entries;
        int32_t status;
        const char* message;  // nullptr: none
    };
    const geotiff_test::TiffEntry width{256, 3, {4}, {}}, height{257, 3, {3}, {}}, bits{258, 3, {8}, {}},
        scale{33550, 12, {2, 2, 0}, {}}, tiepoint{33922, 12, {0, 0, 0, 10, 20, 0}, {}};
    const Case cases[] = {
        {"whole", {width, height, bits, scale, tiepoint}, 0, nullptr},
        {"width 0", {{256, 3, {0}, {}}, height, bits}, -1, nullptr},
        {"no width", {height, bits}, -1, nullptr},
        {"height 0", {width, {257, 4, {0}, {}}, bits}, -1, nullptr},
        {"no height", {width, bits}, -1, nullptr},
        {"first bits per sample 0", {width, height, {258, 3, {0, 8, 8}, {}}}, -1, nullptr},
        {"no bits per sample", {width, height}, -1, nullptr},
        {"five tiepoint values", {width, height, bits, scale, {33922, 12, {0, 0, 0, 10, 20}, {}}}, -1,
         "ModelTiepointTag holds too few values"},
        {"one pixel scale value", {width, height, bits, {33550, 12, {2}, {}}, tiepoint}, -1,
         "ModelPixelScaleTag holds too few values"},
        {"GeoKey directory short of its keys", {width, height, bits, {34735, 3, {1, 1, 0, 2, 1025, 0, 1, 1}, {}}}, -1,
         "GeoKey directory is shorter than its key count"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::ScopedScriptedUi ui;
        TiffBuilder b(false);
        for (const auto& e : c.entries) b.add(e);
        const Read r = read0(dir.write("d.tif", b.build()));
        EXPECT_EQ(r.status, c.status);
        if (c.message) {
            ASSERT_EQ(ui->messages().size(), 1u);
            EXPECT_NE(ui->messages()[0].find(c.message), std::string::npos) << ui->messages()[0];
        } else {
            EXPECT_TRUE(ui->messages().empty());
        }
    }

    // Tag 0 ends the walk: the tiepoint and the width after it are not read.
    TiffBuilder b(false);
    b.add(width);
    b.add(height);
    b.add(bits);
    b.add({0, 3, {1}, {}});
    b.add(tiepoint);
    const Read cut = read0(dir.write("z.tif", b.build()));
    EXPECT_EQ(cut.status, 0);
    EXPECT_FALSE(cut.f.has_registration);
    TiffBuilder late(false);
    late.add(height);
    late.add(bits);
    late.add({0, 3, {1}, {}});
    late.add(width);
    EXPECT_EQ(read0(dir.write("l.tif", late.build())).status, -1);
}

// An uncompressed picture whose pixels need more bytes than the file holds, and
// a picture whose strip list does not cover its rows or lies past the end of
// the file, are refused before the image library makes room for them (4000 x
// 4000 bytes declared by a file of two hundred), with the reason, and the older
// bitmap of the output's name stays.
TEST(GeoTiffBadInput, PicturesTheirFileCannotHoldAreRefusedBeforeLoading) {
    testsupport::TempDir dir;
    const struct { uint32_t bits, samples; } kinds[] = {{8, 1}, {1, 1}, {8, 3}, {4, 2}};
    for (const auto& k : kinds) {
        platform::ScopedScriptedUi ui;
        TiffBuilder b(false);
        b.add({256, 3, {4000}, {}});
        b.add({257, 3, {4000}, {}});
        b.add({258, 3, std::vector<double>(k.samples, k.bits), {}});
        b.add({259, 3, {1}, {}});
        b.add({262, 3, {k.samples == 3 ? 2.0 : 1.0}, {}});
        b.add({273, 4, {0}, {}});
        b.add({277, 3, {static_cast<double>(k.samples)}, {}});
        b.add({278, 3, {4000}, {}});
        b.add({279, 4, {64}, {}});
        b.pixels(std::string(64, '\x7f'));
        const std::string old = "an older bitmap";
        const std::string bmp = dir.write("big.bmp", old);
        GeoTiffFindings f;
        RasterRegistration r;
        int32_t status = 99;
        read_geotiff_registration(1, dir.write("big.tif", b.build()), f, r, bmp, status);
        EXPECT_EQ(status, -1) << k.bits << " x " << k.samples;
        EXPECT_TRUE(testsupport::TempDir::read(bmp) == old) << "the older bitmap was replaced";
        ASSERT_EQ(ui->messages().size(), 1u) << k.bits << " x " << k.samples;
        EXPECT_NE(ui->messages()[0].find("The TIFF file is damaged: it is shorter than the 4000 x 4000 pixels"),
                  std::string::npos)
            << ui->messages()[0];
    }
    // Strip lists that do not cover the rows, or name strips past the end of
    // the file, compressed (LZW, PackBits) or not.
    struct StripCase {
        const char* what;
        double compression, rows_per_strip, offset, count;
        const char* message;
    };
    const StripCase strips[] = {
        {"LZW, one strip of four rows for 4000", 5, 4, 0, 64, "its strip list is shorter than its 4000 rows need"},
        {"PackBits, one strip of four rows for 4000", 32773, 4, 0, 64,
         "its strip list is shorter than its 4000 rows need"},
        {"LZW, one strip of 3999 rows for 4000", 5, 3999, 0, 64, "its strip list is shorter than its 4000 rows need"},
        {"LZW strip past the end", 5, 4000, 0, 1 << 20, "strip 1 lies past the end of the file"},
        {"LZW strip starting past the end", 5, 4000, 1 << 20, 64, "strip 1 lies past the end of the file"},
    };
    for (const StripCase& c : strips) {
        platform::ScopedScriptedUi ui;
        TiffBuilder b(false);
        b.add({256, 3, {4000}, {}});
        b.add({257, 3, {4000}, {}});
        b.add({258, 3, {8}, {}});
        b.add({259, 3, {c.compression}, {}});
        b.add({262, 3, {1}, {}});
        b.add({273, 4, {c.offset}, {}});
        b.add({278, 3, {c.rows_per_strip}, {}});
        b.add({279, 4, {c.count}, {}});
        b.pixels(std::string(64, '\x80'));
        const std::string old = "an older bitmap";
        const std::string bmp = dir.write("strips.bmp", old);
        GeoTiffFindings f;
        RasterRegistration r;
        int32_t status = 99;
        read_geotiff_registration(1, dir.write("strips.tif", b.build()), f, r, bmp, status);
        EXPECT_EQ(status, -1) << c.what;
        EXPECT_TRUE(testsupport::TempDir::read(bmp) == old) << c.what << ": the older bitmap was replaced";
        ASSERT_EQ(ui->messages().size(), 1u) << c.what;
        EXPECT_NE(ui->messages()[0].find(std::string("The TIFF file is damaged: ") + c.message), std::string::npos)
            << c.what << ": " << ui->messages()[0];
    }
    // A tag written twice counts at its first entry, as the image library reads
    // it: 16 x 4000 declared first and 16 x 4 one-bit rows after is refused, and
    // the other way round is a whole 8 x 4 picture and is converted.
    struct TwiceCase {
        double first_rows, first_bits, later_rows, later_bits;
        int32_t status;
    };
    for (const TwiceCase& c : {TwiceCase{4000, 8, 4, 1, -1}, TwiceCase{4, 8, 4000, 16, 0}}) {
        platform::ScopedScriptedUi ui;
        TiffBuilder b(false);
        b.add({256, 3, {c.status == 0 ? 8.0 : 16.0}, {}});
        b.add({257, 3, {c.first_rows}, {}});
        b.add({258, 3, {c.first_bits}, {}});
        b.add({259, 3, {1}, {}});
        b.add({262, 3, {1}, {}});
        b.add({273, 4, {0}, {}});
        b.add({257, 3, {c.later_rows}, {}});
        b.add({258, 3, {c.later_bits}, {}});
        b.add({278, 3, {4}, {}});
        b.add({279, 4, {32}, {}});
        b.pixels(std::string(32, '\x40'));
        GeoTiffFindings f;
        RasterRegistration r;
        int32_t status = 99;
        read_geotiff_registration(1, dir.write("twice.tif", b.build()), f, r, dir.file("twice.bmp"), status);
        EXPECT_EQ(status, c.status) << c.first_rows << " rows first";
        if (c.status == 0) {
            EXPECT_TRUE(ui->messages().empty());
            const std::string bmp = testsupport::TempDir::read(dir.file("twice.bmp"));
            ASSERT_GE(bmp.size(), 26u);
            int32_t size[2];
            std::memcpy(size, bmp.data() + 18, 8);
            EXPECT_EQ(size[0], 8);
            EXPECT_EQ(std::abs(size[1]), 4);
        } else {
            ASSERT_EQ(ui->messages().size(), 1u);
            EXPECT_NE(ui->messages()[0].find("it is shorter than the 16 x 4000 pixels"), std::string::npos)
                << ui->messages()[0];
        }
    }
    // A picture whose pixels are all there is converted as before, also with
    // its size in BYTE entries, and so is its three-sample form.
    struct WholeCase {
        const char* what;
        uint16_t size_type;
        bool rgb;
    };
    const WholeCase wholes[] = {
        {"plain", 3, false},
        {"size in BYTE entries", 1, false},
        {"three samples", 3, true},
    };
    for (const WholeCase& c : wholes) {
        platform::ScopedScriptedUi ui;
        const double samples = c.rgb ? 3 : 1;
        TiffBuilder whole(false);
        whole.add({256, c.size_type, {8}, {}});
        whole.add({257, c.size_type, {4}, {}});
        whole.add({258, 3, std::vector<double>(static_cast<size_t>(samples), 8), {}});
        whole.add({259, 3, {1}, {}});
        whole.add({262, 3, {samples == 3 ? 2.0 : 1.0}, {}});
        whole.add({273, 4, {0}, {}});
        whole.add({277, 3, {samples}, {}});
        whole.add({278, 3, {4}, {}});
        whole.add({279, 4, {32 * samples}, {}});
        whole.pixels(std::string(static_cast<size_t>(32 * samples), '\x40'));
        GeoTiffFindings f;
        RasterRegistration r;
        int32_t status = 99;
        const std::string bmp = dir.file("whole.bmp");
        fs::remove(bmp);
        read_geotiff_registration(1, dir.write("whole.tif", whole.build()), f, r, bmp, status);
        EXPECT_EQ(status, 0) << c.what;
        EXPECT_TRUE(ui->messages().empty()) << c.what << ": " << (ui->messages().empty() ? "" : ui->messages()[0]);
        const std::string picture = fs::exists(bmp) ? testsupport::TempDir::read(bmp) : std::string();
        ASSERT_GE(picture.size(), 26u) << c.what;
        int32_t size[2];
        std::memcpy(size, picture.data() + 18, 8);
        EXPECT_EQ(size[0], 8) << c.what;
        EXPECT_EQ(std::abs(size[1]), 4) << c.what;
    }
}

TEST(GeoTiffConversion, AFailedWriteKeepsTheOldGridWhole) {
    testsupport::TempDir dir;
    platform::ScopedScriptedUi ui;
    const int w = 64, h = 64;
    const std::string src = write_ehdr(dir, "src", w, h, std::vector<float>(w * h, 2.0f));
    const std::string tif = dir.file("f.tif");
    run_ok("gdal_translate -q -a_ullr 0 64 64 0 '" + src + "' '" + tif + "'");
    const std::string old(20000, 'o');
    const std::string grid = dir.write("out.grd", old);
    GeoTiffFindings f;
    RasterRegistration r;
    int32_t status = 99;
    {
        testsupport::FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.active());
        read_geotiff_registration(1, tif, f, r, grid, status);
    }
    EXPECT_EQ(status, -1);
    EXPECT_EQ(testsupport::TempDir::read(grid), old);
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) files += e.is_regular_file();
    EXPECT_EQ(files, 4u);  // src.flt, src.hdr, f.tif, out.grd
}

// A TIFF of 16-bit integers converts to no picture: refused, and an older
// bitmap of the output's name stays as it was (it was replaced by the
// unreadable raster's bitmap before the refusal).
// An uncompressed picture without strip byte counts (the rows give its
// strips' sizes) is loaded, not refused as damaged.
TEST(GeoTiffConversion, UncompressedPictureWithoutStripByteCountsIsLoaded) {
    testsupport::TempDir dir;
    platform::ScopedScriptedUi ui;
    TiffBuilder b(false);
    b.add({256, 3, {4}, {}});
    b.add({257, 3, {4}, {}});
    b.add({258, 3, {8}, {}});
    b.add({259, 3, {1}, {}});
    b.add({262, 3, {1}, {}});
    b.add({273, 4, {0}, {}});
    b.add({278, 3, {4}, {}});
    b.add({33550, 12, {1, 1, 0}, {}});
    b.add({33922, 12, {0, 0, 0, 100, 200, 0}, {}});
    b.pixels(std::string(16, '\x40'));
    const std::string bmp = dir.write("out.bmp", "an older bitmap");
    GeoTiffFindings f;
    RasterRegistration r;
    int32_t status = 99;
    read_geotiff_registration(1, dir.write("p.tif", b.build()), f, r, bmp, status);
    EXPECT_EQ(status, 0) << (ui->messages().empty() ? "" : ui->messages().back());
    EXPECT_NE(testsupport::TempDir::read(bmp), "an older bitmap");
    EXPECT_TRUE(ui->messages().empty());

    // Without byte counts only the file's size holds the picture: 64 x 64
    // bytes declared, 60 rows of them in the file, is refused with the reason
    // and the older bitmap stays.
    TiffBuilder cut(false);
    cut.add({256, 3, {64}, {}});
    cut.add({257, 3, {64}, {}});
    cut.add({258, 3, {8}, {}});
    cut.add({259, 3, {1}, {}});
    cut.add({262, 3, {1}, {}});
    cut.add({273, 4, {0}, {}});
    cut.add({278, 3, {64}, {}});
    cut.pixels(std::string(64 * 60, '\x40'));
    const std::string cut_file = cut.build();
    ASSERT_LT(cut_file.size(), 64u * 64u);
    const std::string old = dir.write("cut.bmp", "an older bitmap");
    read_geotiff_registration(1, dir.write("cut.tif", cut_file), f, r, old, status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(testsupport::TempDir::read(old), "an older bitmap");
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_NE(ui->messages()[0].find("it is shorter than the 64 x 64 pixels its directory declares"), std::string::npos)
        << ui->messages()[0];
}

TEST(GeoTiffConversion, ARefusedRasterKeepsTheOldBitmap) {
    testsupport::TempDir dir;
    platform::ScopedScriptedUi ui;
    const std::string src = write_ehdr(dir, "src", 5, 4, std::vector<float>(20, 7.0f));
    const std::string tif = dir.file("s.tif");
    run_ok("gdal_translate -q -ot Int16 -co TILED=YES -co BLOCKXSIZE=16 -co BLOCKYSIZE=16 '" + src + "' '" + tif +
           "'");
    const std::string old = "an older bitmap";
    const std::string bmp = dir.write("out.bmp", old);
    GeoTiffFindings f;
    RasterRegistration r;
    int32_t status = 99;
    read_geotiff_registration(1, tif, f, r, bmp, status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(testsupport::TempDir::read(bmp), old);
}

} // namespace
