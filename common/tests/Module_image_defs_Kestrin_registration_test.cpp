// Raster registration: finding the registration file, reading every kind, and
// completing it; the pixel centres are checked against GDAL's reading.
#include "common/georef/Module_image_defs_Kestrin.h"
#include "common/georef/Module_projections.h"

#include "platform/ScriptedUiServices.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

#include <FreeImage.h>

#include <gtest/gtest.h>

#include <limits>

#include <cmath>
#include <filesystem>

namespace fs = std::filesystem;
using namespace Module_image_defs_Kestrin;

namespace {

std::string run_ok(const std::string& command) {
    const auto out = oracle::run(command + " 2>/dev/null");
    EXPECT_TRUE(out.has_value()) << command;
    return out.value_or("");
}

// GDAL's first column and top row centres and cell sizes of a raster.
std::array<double, 4> gdal_centres(const std::string& path) {
    const std::string json = run_ok("gdalinfo -json '" + path + "'");
    const auto at = json.find("\"geoTransform\"");
    EXPECT_NE(at, std::string::npos) << path << json;
    std::array<double, 6> gt{};
    if (at == std::string::npos) return {};
    size_t pos = json.find('[', at) + 1;
    for (double& v : gt) {
        size_t used = 0;
        v = std::stod(json.substr(pos), &used);
        pos = json.find_first_of(",]", pos + used) + 1;
    }
    return {gt[0] + gt[1] / 2, gt[3] + gt[5] / 2, gt[1], -gt[5]};
}

// A w x h picture written by the image library in the format its name says.
std::string picture(const testsupport::TempDir& dir, const std::string& name, int w, int h) {
    const std::string path = dir.file(name);
    FIBITMAP* dib = FreeImage_Allocate(w, h, 24);
    const FREE_IMAGE_FORMAT fif = FreeImage_GetFIFFromFilename(path.c_str());
    FIBITMAP* out = fif == FIF_GIF ? FreeImage_ConvertTo8Bits(dib) : dib;
    EXPECT_TRUE(FreeImage_Save(fif, out, path.c_str(), 0)) << name;
    if (out != dib) FreeImage_Unload(out);
    FreeImage_Unload(dib);
    return path;
}

struct Dim {
    RasterRegistration r;
    RasterDimensions d;
    int32_t status = 99;
};

Dim dimensions(const std::string& raster) {
    Dim out;
    raster_dimensions(raster, out.r, out.d, out.status);
    return out;
}

const char* kWorld = "10\n0\n0\n-10\n1000\n5000\n";

TEST(FindWorldFile, SuffixOrderAndCase) {
    testsupport::TempDir dir;
    picture(dir, "map.jpg", 4, 4);
    dir.write("map.jpw", kWorld);
    EXPECT_EQ(fs::path(find_world_file(dir.file("map.jpg"))).filename(), "map.jpw");
    dir.write("map.jpgw", kWorld);
    EXPECT_EQ(fs::path(find_world_file(dir.file("map.jpg"))).filename(), "map.jpgw");
    fs::remove(dir.file("map.jpgw"));
    fs::remove(dir.file("map.jpw"));
    dir.write("map.JGW", kWorld);  // another case on disk
    EXPECT_EQ(fs::path(find_world_file(dir.file("map.jpg"))).filename(), "map.JGW");
    // map.jpeg finds no .jgw; a PNG without a table finds nothing; a TIFF gives itself.
    picture(dir, "photo.jpeg", 4, 4);
    dir.write("photo.jgw", kWorld);
    EXPECT_EQ(find_world_file(dir.file("photo.jpeg")), "");
    picture(dir, "p.png", 4, 4);
    EXPECT_EQ(find_world_file(dir.file("p.png")), "");
    picture(dir, "t.tif", 4, 4);
    EXPECT_EQ(fs::path(find_world_file(dir.file("t.tif"))).filename(), "t.tif");
    dir.write("t.tfw", kWorld);
    EXPECT_EQ(fs::path(find_world_file(dir.file("t.tif"))).filename(), "t.tfw");
    // A TGA's world file is .tgw, before a table beside it.
    picture(dir, "t.tga", 4, 4);
    dir.write("t.tab", "");
    dir.write("t.tgw", kWorld);
    EXPECT_EQ(fs::path(find_world_file(dir.file("t.tga"))).filename(), "t.tgw");
    // A TIFF name on bytes that are no TIFF has no tags: its world file, else itself.
    platform::ScopedScriptedUi ui;
    dir.write("junk.tif", std::string(64, 'j'));
    EXPECT_EQ(fs::path(find_world_file(dir.file("junk.tif"))).filename(), "junk.tif");
    dir.write("junk.tfw", kWorld);
    EXPECT_EQ(fs::path(find_world_file(dir.file("junk.tif"))).filename(), "junk.tfw");
    // A folder that does not exist holds nothing.
    EXPECT_EQ(find_world_file(dir.file("none/map.jpg")), "");
}

// A GeoTIFF under the longer suffix ".tiff" is its own registration file.
TEST(RasterRegistration, AGeoTiffNamedTiffRegistersItself) {
    testsupport::TempDir dir;
    platform::ScopedScriptedUi ui;
    const std::string plain = picture(dir, "plain.tif", 40, 20);
    const std::string tiff = dir.file("geo.tiff");
    run_ok("gdal_translate -q -a_srs EPSG:32755 -a_ullr 1000 5000 1200 4900 '" + plain + "' '" + tiff + "'");
    const Dim d = dimensions(tiff);
    ASSERT_EQ(d.status, 0);
    EXPECT_EQ(d.d.registration_file, tiff);
    const auto g = gdal_centres(tiff);
    EXPECT_NEAR(d.r.x_first, g[0], 1e-9 * 5);
    EXPECT_NEAR(d.r.y_top, g[1], 1e-9 * 5);
    EXPECT_DOUBLE_EQ(d.r.x_spacing, 5);
    EXPECT_DOUBLE_EQ(d.r.y_spacing, 5);
    EXPECT_EQ(d.d.tiff.projected_cs_code, 32755);
}

TEST(RasterRegistration, WorldFilesOfEverySuffixAgreeWithGdal) {
    testsupport::TempDir dir;
    const struct { const char* raster; const char* world; } cases[] = {
        {"a.jpg", "a.jgw"}, {"b.jpg", "b.jpw"}, {"c.jpg", "c.jpgw"}, {"d.jpg", "d.JGW"}, {"e.tif", "e.tfw"},
        {"f.tif", "f.TFW"}, {"g.png", "g.pgw"}, {"h.bmp", "h.bpw"}, {"i.gif", "i.gfw"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.world);
        const std::string raster = picture(dir, c.raster, 21, 11);
        dir.write(c.world, "2.5\n0\n0\n-1.25 ! cell height\n\n1000.25\n5000.5\n");
        const Dim d = dimensions(raster);
        const std::string found = fs::path(d.d.registration_file).filename().string();
        if (std::string(c.world) == "g.pgw") {
            EXPECT_EQ(found, "");  // .pgw is no suffix of a PNG here
            continue;
        }
        ASSERT_EQ(d.status, 0);
        EXPECT_DOUBLE_EQ(d.r.x_first, 1000.25);
        EXPECT_DOUBLE_EQ(d.r.y_top, 5000.5);
        EXPECT_DOUBLE_EQ(d.r.x_last, 1000.25 + 20 * 2.5);
        EXPECT_DOUBLE_EQ(d.r.y_bottom, 5000.5 - 10 * 1.25);
        EXPECT_EQ(d.d.width, 21);
        if (std::string(c.world) != "h.bpw" && std::string(c.world) != "i.gfw") {
            const auto g = gdal_centres(raster);
            EXPECT_NEAR(d.r.x_first, g[0], 1e-9 * 2.5);
            EXPECT_NEAR(d.r.y_top, g[1], 1e-9 * 1.25);
        }
    }
}

TEST(RasterRegistration, OurOwnTabReadsBackAsGdalReadsIt) {
    testsupport::TempDir dir;
    platform::ScopedScriptedUi ui;
    for (const char* name : {"v.jpg", "w.tif"}) {
        const std::string raster = picture(dir, name, 40, 20);
        ASSERT_TRUE(Module_projections::write_mapinfo_raster_tab(raster, 0, 1000, 2000, 40, 5000, 5500, 20, "", true));
        const Dim d = dimensions(raster);
        ASSERT_EQ(d.status, 0) << name;
        EXPECT_EQ(fs::path(d.d.registration_file).extension(), ".tab");
        const auto g = gdal_centres(raster);
        // Pixel (0, 0) is the top-left corner: the first centre is half a cell in.
        EXPECT_NEAR(d.r.x_first, g[0], 1e-9 * 25);
        EXPECT_NEAR(d.r.y_top, g[1], 1e-9 * 25);
        EXPECT_DOUBLE_EQ(d.r.x_first, 1012.5);
        EXPECT_DOUBLE_EQ(d.r.y_top, 5487.5);
        EXPECT_DOUBLE_EQ(d.r.x_spacing, 25);
    }
}

TEST(RasterRegistration, MapInfoTables) {
    testsupport::TempDir dir;
    platform::ScopedScriptedUi ui;
    const std::string raster = picture(dir, "m.png", 1000, 800);
    const struct { const char* points; int32_t status; double x_first, y_top; } cases[] = {
        // Control points at corners (0,0) and (1000,800): cell 1 x 1.
        {"(0,800) (0,0)\n(1000,800) (1000,0)\n(1000,0) (1000,800)\n", 0, 0.5, 799.5},
        // A control point at column 11 lies 10.5 cells east of the first centre.
        {"(11,800) (11,0)\n(1011,800) (1011,0)\n(11,0) (11,800)\n", 0, 0.5, 799.5},
        {"(0,800) (0,0)\n(1000,800) (1000,0)\n", -1, 0, 0},           // two points
        {"(0,800) (0,0)\n(0,0) (0,800)\n(0,400) (0,400)\n", -1, 0, 0},  // one column
        {"(x,800) (0,0)\n(1,2) (1,1)\n(3,4) (2,2)\n", -1, 0, 0},      // not a number
        {"(0,y) (0,0)\n(1,2) (1,1)\n(3,4) (2,2)\n", -1, 0, 0},        // a y that is no number
        {")0,800( (0,0)\n", -1, 0, 0},                                // brackets out of order
        // The east and south point first: the extremes are found in any order.
        {"(1000,0) (1000,800)\n(0,800) (0,0)\n(1000,800) (1000,0)\n", 0, 0.5, 799.5},
        // A point without pixels, or with pixels that are no numbers, is at pixel (0, 0).
        {"(0,800)\n(1000,800) (1000,0)\n(1000,0) (1000,800)\n", 0, 0.5, 799.5},
        {"(0,800) (a,b)\n(1000,800) (1000,0)\n(1000,0) (1000,800)\n", 0, 0.5, 799.5},
        {"(0,800) (7,b)\n(1000,800) (1000,0)\n(1000,0) (1000,800)\n", 0, 0.5, 799.5},
        {"(0,800) )7,3(\n(1000,800) (1000,0)\n(1000,0) (1000,800)\n", 0, 0.5, 799.5},
        // Pixels without their closing bracket are no pixel pair either.
        {"(0,800) (5,3\n(1000,800) (1000,0)\n(1000,0) (1000,800)\n", 0, 0.5, 799.5},
        // Every point on one row gives no cell height.
        {"(0,800) (0,0)\n(1000,800) (1000,0)\n(500,800) (500,0)\n", -1, 0, 0},
        // Points after the fourth are ignored.
        {"(0,800) (0,0)\n(1000,800) (1000,0)\n(1000,0) (1000,800)\n(500,400) (500,400)\n(-5000,800) (0,0)\n", 0, 0.5,
         799.5},
    };
    for (const auto& c : cases) {
        dir.write("m.tab", std::string("!table\nDefinition Table\n  File \"m.png\"\n") + c.points +
                               "  CoordSys NonEarth Units \"m\"\n");
        const Dim d = dimensions(raster);
        SCOPED_TRACE(c.points);
        EXPECT_EQ(d.status, c.status);
        if (c.status == 0) {
            EXPECT_DOUBLE_EQ(d.r.x_first, c.x_first);
            EXPECT_DOUBLE_EQ(d.r.y_top, c.y_top);
            EXPECT_DOUBLE_EQ(d.r.x_last, c.x_first + 999);
        }
    }
    // Bounds in brackets on the CoordSys line after two points count as a third point.
    dir.write("m.tab", "(0,800) (0,0)\n(1000,800) (1000,0)\n  CoordSys Earth Bounds (1000, 0) (0, 800)\n");
    EXPECT_EQ(dimensions(raster).status, 0);
}

TEST(RasterRegistration, EnviHeadersAgreeWithGdal) {
    testsupport::TempDir dir;
    platform::ScopedScriptedUi ui;
    const struct { const char* map_info; double x_first, y_top; } cases[] = {
        {"{UTM, 1, 1, 1000, 5000, 10, 10, 33, North}", 1005, 4995},
        {"{UTM, 3, 2, 1000, 5000, 10, 10}", 985, 5005},
        {"{UTM, 1.5, 1.5, 1000, 5000, 10, 10}", 1000, 5000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.map_info);
        // A raw ENVI image that GDAL opens through the header beside it.
        dir.write("e.bsq", std::string(30 * 20, '\x10'));
        dir.write("e.hdr", std::string("ENVI\nmap info = ") + c.map_info +
                               "\nsamples = 30\nlines = 20\nbands = 1\nheader offset = 0\ndata type = 1\n"
                               "interleave = bsq\nbyte order = 0\n");
        RasterRegistration r;
        GeoTiffFindings tiff;
        Baseline baseline;
        int32_t status = 99;
        read_registration_file(dir.file("e.hdr"), r, tiff, baseline, status);
        ASSERT_EQ(status, 0);
        pixel_to_world_scales(r, 30, 20);
        EXPECT_DOUBLE_EQ(r.x_first, c.x_first);
        EXPECT_DOUBLE_EQ(r.y_top, c.y_top);
        const auto g = gdal_centres(dir.file("e.bsq"));
        EXPECT_NEAR(r.x_first, g[0], 1e-8);
        EXPECT_NEAR(r.y_top, g[1], 1e-8);
    }
    dir.write("n.hdr", "ENVI\nsamples = 30\nlines = 20\n");
    RasterRegistration r;
    GeoTiffFindings tiff;
    Baseline baseline;
    int32_t status = 99;
    read_registration_file(dir.file("n.hdr"), r, tiff, baseline, status);
    EXPECT_EQ(status, -1);  // no "map info"
    // A value that is no number, a header that ends in blank and comment
    // lines, and cell sizes or a map point that register nothing.
    for (const char* text : {"ENVI\nsamples = x\nmap info = {a, 1, 1, 0, 0, 1, 1}\n",
                             "ENVI\nlines = 20\nmap info = {a, 1, 1, 1000, x, 10, 10}\n",
                             "ENVI\nsamples = 30\n\n! end\n\n", "ENVI\nmap info = {UTM, 1, 1, 1000, 5000, 10, 0}\n",
                             "ENVI\nmap info = {UTM, 1, 1, 1000, -1e31, 10, 10}\n",
                             "ENVI\nmap info = {UTM, 1, 1, -1e31, 5000, 10, 10}\n"}) {
        status = 99;
        dir.write("n.hdr", text);
        read_registration_file(dir.file("n.hdr"), r, tiff, baseline, status);
        EXPECT_EQ(status, -1) << text;
    }
    // Comment lines, a comment after the value and a line without "=" are passed over.
    dir.write("c.hdr", "ENVI\n! written by hand\n\ndescription\nsamples = 30 ! across\n"
                       "map info = {UTM, 1, 1, 1000, 5000, 10, 10} ! survey grid\n");
    read_registration_file(dir.file("c.hdr"), r, tiff, baseline, status);
    ASSERT_EQ(status, 0);
    pixel_to_world_scales(r, 30, 20);
    EXPECT_DOUBLE_EQ(r.x_first, 1005);
    EXPECT_DOUBLE_EQ(r.y_top, 4995);
    // A cell width of 0 registers nothing; neither does a name that is no file.
    dir.write("z.hdr", "ENVI\nmap info = {UTM, 1, 1, 1000, 5000, 0, 10}\n");
    read_registration_file(dir.file("z.hdr"), r, tiff, baseline, status);
    EXPECT_EQ(status, -1);
    for (const std::string& name : {std::string(), dir.file("none.hdr"), dir.path().string()}) {
        status = 99;
        read_registration_file(name, r, tiff, baseline, status);
        EXPECT_EQ(status, -1) << name;
    }
    EXPECT_TRUE(ui->messages().empty()) << ui->messages().front();
}

TEST(RasterRegistration, GrfAndUnusableRegistrations) {
    testsupport::TempDir dir;
    platform::ScopedScriptedUi ui;
    const std::string raster = picture(dir, "s.bmp", 11, 6);
    for (const char* text : {"7,8,100,2,4\r\n", "7\n8\n100\n2\n4\n"}) {
        dir.write("s.grf", text);
        const Dim d = dimensions(raster);
        ASSERT_EQ(d.status, 0) << text;
        EXPECT_DOUBLE_EQ(d.r.x_first, 0);
        EXPECT_DOUBLE_EQ(d.r.x_last, 20);
        EXPECT_DOUBLE_EQ(d.r.y_top, 100);
        EXPECT_DOUBLE_EQ(d.r.y_bottom, 80);
    }
    fs::remove(dir.file("s.grf"));
    dir.write("s.grf", "7\n8\n100\n");  // short
    EXPECT_EQ(dimensions(raster).status, -1);
    EXPECT_EQ(ui->messages().size(), 1u);
    fs::remove(dir.file("s.grf"));
    // Five world-file lines, and a zero cell height beside the unset south side.
    dir.write("s.bpw", "10\n0\n0\n-10\n1000\n");
    EXPECT_EQ(dimensions(raster).status, -1);
    dir.write("s.bpw", "10\n0\n0\n0\n1000\n5000\n");
    const Dim zero = dimensions(raster);
    EXPECT_EQ(zero.status, -1);
    EXPECT_EQ(zero.r.y_spacing, 0);
    // A one-pixel raster with a georeference that gives only its corners.
    const std::string one = picture(dir, "one.bmp", 1, 1);
    dir.write("one.egb", "GeoreferenceImage Begin\n Registration Begin\nUpperLeft = 0 10 0\nLowerRight = 10 0 0\n");
    EXPECT_EQ(dimensions(one).status, -1);
    // Corners that share their x give a cell height but no cell width.
    const std::string narrow = picture(dir, "narrow.bmp", 11, 6);
    dir.write("narrow.egb", "GeoreferenceImage Begin\n Registration Begin\nUpperLeft = 5 10 0\nLowerRight = 5 0 0\n");
    const Dim no_width = dimensions(narrow);
    EXPECT_EQ(no_width.r.x_spacing, 0);
    EXPECT_DOUBLE_EQ(no_width.r.y_spacing, 2);
    EXPECT_EQ(no_width.status, -1);
    // Corners that share their y give a cell width and no height: the cells are
    // taken as square.
    const std::string flat = picture(dir, "flat.bmp", 11, 6);
    dir.write("flat.egb", "GeoreferenceImage Begin\n Registration Begin\nUpperLeft = 0 10 0\nLowerRight = 100 10 0\n");
    const Dim square = dimensions(flat);
    EXPECT_EQ(square.status, 0);
    EXPECT_DOUBLE_EQ(square.r.x_spacing, 10);
    EXPECT_DOUBLE_EQ(square.r.y_spacing, 10);
    // A picture's name on bytes that are no picture: no size, status -1, no message.
    const size_t said = ui->messages().size();
    dir.write("junk.png", std::string(64, 'j'));
    const Dim junk = dimensions(dir.file("junk.png"));
    EXPECT_EQ(junk.status, -1);
    EXPECT_EQ(junk.d.width, 0);
    EXPECT_EQ(junk.d.colour_mode, 0);  // the image library loaded nothing
    EXPECT_EQ(ui->messages().size(), said);
    // Headers of a bitmap five pixels wide and none high: no size.
    std::string flat_bmp(54, '\0');
    const auto put = [&](size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k) flat_bmp[at + k] = static_cast<char>(v >> (8 * k));
    };
    flat_bmp[0] = 'B', flat_bmp[1] = 'M';
    put(2, 54), put(10, 54), put(14, 40), put(18, 5), put(22, 0), put(26, 1 | 24 << 16);
    dir.write("thin.bmp", flat_bmp);
    dir.write("thin.bpw", kWorld);
    const Dim none_high = dimensions(dir.file("thin.bmp"));
    EXPECT_EQ(none_high.status, -1);
    EXPECT_EQ(none_high.d.registration_file, "");
    EXPECT_EQ(ui->messages().size(), said);
    // Under another extension a picture the image library knows by its bytes
    // (a bitmap: its format number 0) is sized like any other.
    fs::copy_file(picture(dir, "b.bmp", 7, 3), dir.file("b.xyz"));
    const Dim other = dimensions(dir.file("b.xyz"));
    EXPECT_EQ(other.status, 0);
    EXPECT_EQ(other.d.width, 7);
    EXPECT_EQ(other.d.height, 3);
    EXPECT_EQ(other.d.colour_mode, 3);
    EXPECT_EQ(ui->messages().size(), said);
    // A raster of no known format.
    dir.write("x.xyz", "1 2 3\n");
    EXPECT_EQ(dimensions(dir.file("x.xyz")).status, -1);
    EXPECT_EQ(ui->messages().back(), "The raster file format is not supported");
}

// What each reader writes into the ten values, before any completion: every
// reading starts from unset extents and zeros, whatever the caller passed.
TEST(RasterRegistration, EachKindFillsItsOwnValues) {
    testsupport::TempDir dir;
    platform::ScopedScriptedUi ui;
    constexpr double u = -1e32;
    const struct {
        const char* name;
        std::string text;
        RasterRegistration expected;
    } cases[] = {
        {"w.jgw", "2.5\n0.1\n0.2\n-1.25\n1000.25\n5000.5\n", {1000.25, u, 2.5, 0, 0, u, 5000.5, -1.25, 0, 0}},
        {"s.grf", "7\n8\n100\n2\n4\n", {0, u, 2, 0, 0, 0, 100, -4, 0, 0}},
        {"c.grf", "7,8,-100.5\r\n3,0.5\r\n", {0, u, 3, 0, 0, 0, -100.5, -0.5, 0, 0}},
        // Reference pixel (3, 2): the centre of pixel (1, 1) lies 1.5 cells west
        // and half a cell north of the map point.
        {"e.hdr", "ENVI\nmap info = {UTM, 3, 2, 1000, 5000, 10, 4}\n", {985, u, 10, 0, 0, u, 5002, -4, 0, 0}},
        // A list without braces reads the same.
        {"b.hdr", "ENVI\nmap info = UTM, 3, 2, 1000, 5000, 10, 4\n", {985, u, 10, 0, 0, u, 5002, -4, 0, 0}},
        {"corners.egb", "GeoreferenceImage Begin\n Registration Begin\nUpperLeft = 10 90 0\nLowerRight = 110 20 0\n",
         {10, 110, 0, 0, 0, 20, 90, 0, 0, 0}},
        {"section.egb", "GeoreferenceImage Begin\nRegistration Begin\nTopLeft = 0 0 100\nTopRight = 30 40 100\n"
                        "BottomLeft = 0 0 -50\nBottomRight = 30 40 -50\nRegistration End\n",
         {0, 50, 0, 0, 0, -50, 100, 0, 0, 0}},
        // Top and bottom 0.1 apart: the extents stay unset.
        {"thin.egb", "GeoreferenceImage Begin\nRegistration Begin\nTopLeft = 0 0 100\nTopRight = 30 40 100\n"
                     "BottomLeft = 0 0 99.9\nBottomRight = 30 40 99.9\nRegistration End\n",
         {u, u, 0, 0, 0, u, u, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write(c.name, c.text);
        RasterRegistration r{7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
        GeoTiffFindings tiff;
        Baseline baseline;
        baseline.resize(16);
        int32_t status = 99;
        read_registration_file(dir.file(c.name), r, tiff, baseline, status);
        ASSERT_EQ(status, 0);
        const auto values = [](const RasterRegistration& v) {
            return std::array<double, 10>{v.x_first,  v.x_last, v.x_spacing, v.col_first, v.col_last,
                                          v.y_bottom, v.y_top,  v.y_spacing, v.row_first, v.row_last};
        };
        const auto got = values(r), want = values(c.expected);
        for (size_t i = 0; i < got.size(); ++i) EXPECT_DOUBLE_EQ(got[i], want[i]) << "value " << i + 1;
    }
    EXPECT_TRUE(ui->messages().empty());
}

// A reading that fails on the way shows the reader's message and gives -1, not
// the status the reader had reached.
TEST(RasterRegistration, ReadFailuresShowTheMessageAndGiveMinusOne) {
    testsupport::TempDir dir;
    platform::ScopedScriptedUi ui;
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"short.grf", "7\n8\n100\n"},
        {"short_cr.grf", "7,8\r\n100\r\n"},
        {"brackets.tab", "(0,800) (0,0)\n)0,800( (0,0)\n(1000,0) (1000,800)\n"},
        {"unclosed.tab", "(0,800) (0,0)\n(1000,800\n(1000,0) (1000,800)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write(c.name, c.text);
        RasterRegistration r;
        GeoTiffFindings tiff;
        Baseline baseline;
        int32_t status = 99;
        const size_t before = ui->messages().size();
        read_registration_file(dir.file(c.name), r, tiff, baseline, status);
        EXPECT_EQ(status, -1);
        ASSERT_EQ(ui->messages().size(), before + 1);
        EXPECT_EQ(ui->messages().back().rfind("An error occurred while reading the world file: ", 0), 0u)
            << ui->messages().back();
    }
}

// A raster one pixel high or wide is registered by its world file like any other.
TEST(RasterRegistration, OneRowAndOneColumnRasters) {
    testsupport::TempDir dir;
    platform::ScopedScriptedUi ui;
    const struct {
        const char* name;
        int w, h;
        double x_last, y_bottom;
    } cases[] = {{"row.bmp", 5, 1, 1040, 5000}, {"column.bmp", 1, 5, 1000, 4960}, {"dot.bmp", 1, 1, 1000, 5000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string raster = picture(dir, c.name, c.w, c.h);
        dir.write(fs::path(raster).replace_extension(".bpw").filename().string(), kWorld);
        const Dim d = dimensions(raster);
        ASSERT_EQ(d.status, 0);
        EXPECT_EQ(d.d.width, c.w);
        EXPECT_EQ(d.d.height, c.h);
        EXPECT_DOUBLE_EQ(d.r.x_first, 1000);
        EXPECT_DOUBLE_EQ(d.r.x_last, c.x_last);
        EXPECT_DOUBLE_EQ(d.r.y_top, 5000);
        EXPECT_DOUBLE_EQ(d.r.y_bottom, c.y_bottom);
        EXPECT_DOUBLE_EQ(d.r.x_spacing, 10);
        EXPECT_DOUBLE_EQ(d.r.y_spacing, 10);
    }
}

TEST(PixelToWorldScales, CompletesTheSides) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        RasterRegistration in;
        int32_t w, h;
        double x_first, x_last, y_bottom, y_top, dx, dy;
        bool pixels_span_the_raster = true;  // columns 0..w, rows h..0 afterwards
    } cases[] = {
        // The worked example of a world file.
        {{1000, -1e32, 10, 0, 0, -1e32, 5000, -10, 0, 0}, 101, 51, 1000, 2000, 4500, 5000, 10, 10},
        // South-up world file gives the same.
        {{1000, -1e32, 10, 0, 0, -1e32, 5000, 10, 0, 0}, 101, 51, 1000, 2000, 4500, 5000, 10, 10},
        // Control points at columns 0 and 1000, rows 800 (south) and 0 on a 1000 x 800 raster.
        {{1000, 11000, 0, 0, 1000, 5000, 13000, 0, 800, 0}, 1000, 800, 1000, 10990, 5010, 13000, 10, 10},
        // A control point at column 11 moves the west side 10 cells west.
        {{1000, 11000, 0, 11, 1011, 5000, 13000, 0, 800, 0}, 1011, 800, 900, 11000, 5010, 13000, 10, 10},
        // A positive cell height with the south side on the north side: the
        // north side moves (h - 1) cells up.
        {{1000, -1e32, 10, 0, 0, 5000, 5000, 10, 0, 0}, 11, 6, 1000, 1100, 5000, 5050, 10, 10},
        // Two corners with the same north: height 0, the caller squares it.
        {{0, 100, 0, 0, 0, 50, 50, 0, 0, 0}, 11, 6, 0, 100, 50, 50, 10, 0},
        // A world file of unit cells.
        {{1000, -1e32, 1, 0, 0, -1e32, 5000, -1, 0, 0}, 11, 6, 1000, 1010, 4995, 5000, 1, 1},
        // Sentinel extents never become cells.
        {{-1e32, -1e32, 0, 0, 0, -1e32, -1e32, 0, 0, 0}, 11, 6, -1e32, -1e32, -1e32, -1e32, 0, 0},
        // Rows 11 (south) and 111 (north): the north side moves up to the last row.
        {{0, 100, 0, 0, 100, 0, 100, 0, 11, 111}, 101, 121, 0, 100, -11, 109, 1, 1, false},
        // The same rows on a raster whose last row is 111: the north side stays.
        {{0, 100, 0, 0, 100, 0, 100, 0, 11, 111}, 101, 111, 0, 100, -10, 100, 1, 1, false},
        // Rows 111 (south) and 11 (north), columns from 11: the west side moves
        // to column 1 and the north side to row 1.
        {{0, 100, 0, 11, 111, 0, 100, 0, 111, 11}, 121, 121, -10, 110, -10, 110, 1, 1, false},
        // Columns differ but the rows are one: no cell size.
        {{1000, 11000, 0, 0, 1000, 5000, 13000, 0, 800, 800}, 1000, 800, 0, 0, 0, 0, 0, 0},
        // Extents only, on a raster one pixel wide or high, or with the east side unset.
        {{0, 100, 0, 0, 0, 0, 50, 0, 0, 0}, 1, 6, 0, 0, 0, 0, 0, 0},
        {{0, 100, 0, 0, 0, 0, 50, 0, 0, 0}, 11, 1, 0, 0, 0, 0, 0, 0},
        {{0, -1e32, 0, 0, 0, 0, 50, 0, 0, 0}, 11, 6, 0, 0, 0, 0, 0, 0},
        {{0, 100, 0, 0, 0, -1e32, 50, 0, 0, 0}, 11, 6, 0, 0, 0, 0, 0, 0},
        {{0, 100, 0, 0, 0, 0, -1e32, 0, 0, 0}, 11, 6, 0, 0, 0, 0, 0, 0},
        // Cell sizes given beside an unset west or north side.
        {{-1e32, -1e32, 10, 0, 0, -1e32, 5000, -10, 0, 0}, 11, 6, 0, 0, 0, 0, 0, 0},
        {{1000, -1e32, 10, 0, 0, -1e32, -1e32, -10, 0, 0}, 11, 6, 0, 0, 0, 0, 0, 0},
        // A cell width that is not a number.
        {{0, -1e32, nan, 0, 0, -1e32, 50, -1, 0, 0}, 11, 6, 0, 0, 0, 0, 0, 0},
        {{0, -1e32, 1, 0, 0, -1e32, 50, nan, 0, 0}, 11, 6, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h << ", columns from " << c.in.col_first << ", rows from "
                                          << c.in.row_first);
        RasterRegistration r = c.in;
        pixel_to_world_scales(r, c.w, c.h);
        EXPECT_DOUBLE_EQ(r.x_spacing, c.dx);
        EXPECT_DOUBLE_EQ(r.y_spacing, c.dy);
        if (c.dx > 0) {
            EXPECT_DOUBLE_EQ(r.x_first, c.x_first);
            EXPECT_DOUBLE_EQ(r.x_last, c.x_last);
            EXPECT_DOUBLE_EQ(r.y_bottom, c.y_bottom);
            EXPECT_DOUBLE_EQ(r.y_top, c.y_top);
            if (c.pixels_span_the_raster) {
                EXPECT_EQ(r.col_last, c.w);
                EXPECT_EQ(r.row_first, c.h);
            }
        }
    }
}

TEST(GeoreferenceFiles, FormsAndBaseline) {
    testsupport::TempDir dir;
    platform::ScopedScriptedUi ui;
    Baseline b;
    b.resize(16);
    GeoreferenceEntries e;
    int32_t status = 99;
    dir.write("c.egb", "\nGeoreferenceImage Begin\n    Registration Begin\nTopLeft = 0 0 100\nTopRight = 30 40 100\n"
                       "BottomLeft = 0 0 -50\nBottomRight = 30 40 -50\n    Registration End\n");
    Module_image_utils::read_georeference_file(dir.file("c.egb"), e, b, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(e.entry_count, 2);
    EXPECT_DOUBLE_EQ(e.second_z, -50);
    EXPECT_DOUBLE_EQ(e.line_length, 50);
    EXPECT_FALSE(fs::exists(dir.file("c_baseline.dat")));
    // A section picture registered by its corners spans 0..50 across.
    const std::string raster = picture(dir, "c.png", 51, 16);
    const Dim d = dimensions(raster);
    EXPECT_EQ(d.status, 0);
    EXPECT_DOUBLE_EQ(d.r.x_last, 50);
    EXPECT_DOUBLE_EQ(d.r.y_top, 100);
    EXPECT_DOUBLE_EQ(d.r.y_spacing, 10);

    dir.write("v.egb", "GeoreferenceImage Begin\nRegistration Begin\nVertex1 = 0 0 5\nskip\nVertex2 = 3 4 6\nskip\n"
                       "Vertex3 = 3 4 7\nskip\nVertex4 = 6 8 8\nEnd = 9 9 9\nRegistration End\n");
    dir.write("v_baseline.dat", "Dist,East,North,Z\nold\n");
    Module_image_utils::read_georeference_file(dir.file("v.egb"), e, b, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(e.entry_count, 3);
    EXPECT_EQ(b.baseline_count, 3);
    EXPECT_EQ(b.baseline_vertex[1], 1);
    EXPECT_EQ(b.baseline_vertex[2], 2);
    EXPECT_EQ(b.baseline_vertex[3], 4);
    EXPECT_DOUBLE_EQ(b.baseline_distance[3], 10);
    EXPECT_FLOAT_EQ(b.baseline_z[1], 5);
    EXPECT_FLOAT_EQ(b.baseline_z[3], 8);
    EXPECT_DOUBLE_EQ(e.second_x, 9);
    const auto lines = oracle::lines_of(testsupport::TempDir::read(dir.file("v_baseline.dat")));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], " 0  0  0  5 \r");
    EXPECT_EQ(lines[3], " 10  6  8  8 \r");
    // A baseline file not written by the reader is left alone.
    dir.write("v_baseline.dat", "mine\n");
    Module_image_utils::read_georeference_file(dir.file("v.egb"), e, b, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(testsupport::TempDir::read(dir.file("v_baseline.dat")), "mine\n");

    // Failures: two numbers, no "=", topleft in lower case reads as two corners,
    // and a vertex list longer than the arrays.
    dir.write("t.egb", "GeoreferenceImage\nRegistration\nTopLeft = 1 2\n");
    const size_t before = ui->messages().size();
    Module_image_utils::read_georeference_file(dir.file("t.egb"), e, b, status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(ui->messages().size(), before + 1);
    // As a registration file it leaves the extents unset.
    RasterRegistration r{7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
    GeoTiffFindings tiff;
    read_registration_file(dir.file("t.egb"), r, tiff, b, status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(r.x_first, -1e32);
    EXPECT_EQ(r.x_last, -1e32);
    EXPECT_EQ(r.y_bottom, -1e32);
    EXPECT_EQ(r.y_top, -1e32);
    dir.write("t.egb", "GeoreferenceImage\nRegistration\ntopleft = 1 2 3\nx = 4 5 6\n");
    Module_image_utils::read_georeference_file(dir.file("t.egb"), e, b, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(e.entry_count, 0);
    Baseline small;
    small.resize(2);
    Module_image_utils::read_georeference_file(dir.file("v.egb"), e, small, status);
    EXPECT_EQ(status, -1);
    dir.write("t.egb", "GeoreferenceImage\nRegistration\nVertex1 = 1 2 3\nskip\nVertex2 = 1 2 3\n");
    Module_image_utils::read_georeference_file(dir.file("t.egb"), e, b, status);
    EXPECT_EQ(status, -1);  // the file ends inside the vertex list
}

} // namespace
