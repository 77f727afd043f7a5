// The MapInfo raster table writer, raster loading with crops, and the locator
// picture of grids and rasters.
#include "common/georef/Module_projections.h"

#include "common/foundation/Module_API_utilities_folders.h"
#include "common/foundation/UTIL_files.h"
#include "common/georef/Module_colour_utils.h"
#include "platform/ScriptedUiServices.h"
#include "quantrel.h"
#include "testsupport/FileSizeLimit.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;
using namespace Module_projections;

namespace {

std::string run_ok(const std::string& command) {
    const auto out = oracle::run(command + " 2>/dev/null");
    EXPECT_TRUE(out.has_value()) << command;
    return out.value_or("");
}

TEST(MapInfoRasterTab, LinesAsWritten) {
    testsupport::TempDir dir;
    platform::ScopedScriptedUi ui;
    ASSERT_TRUE(write_mapinfo_raster_tab(dir.file("view.bmp"), 0, 1000, 2000, 800, 5000, 5500, 400, "", true));
    const auto lines = oracle::lines_of(testsupport::TempDir::read(dir.file("view.tab")));
    const std::vector<std::string> expected = {
        "!table\r", "!version 300\r", "!charset WindowsLatin1\r", " \r", "Definition Table\r",
        "  File \"view.bmp\"\r", "  Type \"RASTER\"\r",
        "  (1000.0000000,5500.00000000) (0,0) Label \"Pt 1\",\r",
        "  (2000.0000000,5500.00000000) (800,0) Label \"Pt 2\",\r",
        "  (2000.0000000,5000.00000000) (800,400) Label \"Pt 3\",\r",
        "  (1000.0000000,5000.00000000) (0,400) Label \"Pt 4\"\r",
        "  CoordSys NonEarth Units \"m\" \r", "  Units \"m\"\r", "  RasterStyle 4 1\r", "  RasterStyle 7 16777215\r"};
    EXPECT_EQ(lines, expected);
}

TEST(MapInfoRasterTab, FileLineUnitsAndNames) {
    testsupport::TempDir dir;
    platform::ScopedScriptedUi ui;
    const struct { const char* image; int32_t kind; const char* tab; const char* file; } cases[] = {
        {"photo.JPG", 0, "photo.tab", "photo.JPG"}, {"photo.jpeg", 0, "photo.tab", "photo.jpeg"},
        {"a.b.tif", 6, "a.b.tab", "a.b.tif"}, {"x.png", 5, "x.tab", "x.bil"}};
    for (const auto& c : cases) {
        ASSERT_TRUE(write_mapinfo_raster_tab(dir.file(c.image), c.kind, 0, 1, 2, 0, 1, 2, "", false));
        const auto lines = oracle::lines_of(testsupport::TempDir::read(dir.file(c.tab)));
        EXPECT_EQ(lines[5], std::string("  File \"") + c.file + "\"\r");
    }
    // Degree bounds under a given system get the degree units; "Projection 1," none.
    ASSERT_TRUE(write_mapinfo_raster_tab(dir.file("d.jpg"), 0, 10, 11, 2, 40, 41, 2, "  CoordSys Earth Projection 8, 104", false));
    EXPECT_EQ(oracle::lines_of(testsupport::TempDir::read(dir.file("d.tab"))).back(), "  Units \"degree\"\r");
    ASSERT_TRUE(write_mapinfo_raster_tab(dir.file("e.jpg"), 0, 10, 11, 2, 40, 41, 2, "  CoordSys Earth Projection 1, 104", false));
    EXPECT_EQ(oracle::lines_of(testsupport::TempDir::read(dir.file("e.tab"))).back(), "  CoordSys Earth Projection 1, 104\r");
    ASSERT_TRUE(write_mapinfo_raster_tab(dir.file("f.jpg"), 0, 10, 11, 2, 40, 41, 2, "", false));
    EXPECT_EQ(oracle::lines_of(testsupport::TempDir::read(dir.file("f.tab"))).back(), "  Units \"m\"\r");
}

TEST(MapInfoRasterTab, GdalReadsOurTableBesideAJpeg) {
    testsupport::TempDir dir;
    QImage image(80, 40, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(QString::fromStdString(dir.file("g.jpg"))));
    ASSERT_TRUE(write_mapinfo_raster_tab(dir.file("g.jpg"), 0, 1000, 1800, 80, 5000, 5400, 40, "", false));
    const std::string info = run_ok("gdalinfo '" + dir.file("g.jpg") + "'");
    EXPECT_NE(info.find("Origin = (1000.000000000000000,5400.000000000000000)"), std::string::npos) << info;
    EXPECT_NE(info.find("Pixel Size = (10.000000000000000,-10.000000000000000)"), std::string::npos) << info;
}

TEST(MapInfoRasterTab, AFailedWriteKeepsTheOldTable) {
    testsupport::TempDir dir;
    platform::ScopedScriptedUi ui;
    const std::string old(5000, 'x');
    dir.write("v.tab", old);
    {
        testsupport::FileSizeLimit limit(200);
        ASSERT_TRUE(limit.active());
        EXPECT_FALSE(write_mapinfo_raster_tab(dir.file("v.bmp"), 0, 0, 1, 2, 0, 1, 2, "", true));
    }
    EXPECT_EQ(testsupport::TempDir::read(dir.file("v.tab")), old);
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0].rfind("An error occurred while wrting the tab file header: ", 0), 0u);
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) files += e.is_regular_file();
    EXPECT_EQ(files, 1u);
}

// ---- raster loading ---------------------------------------------------------------------------

// A raster loaded whole: no crop, no bitmap kept.
struct Loaded {
    int16_t status = 99;
    Module_image_utils::RasterPicture pic;
};

Loaded load_whole(const std::string& path) {
    Module_image_defs_Kestrin::RasterRegistration reg;
    int32_t w = 0, h = 0;
    Loaded l;
    Module_image_utils::load_raster_image(path, false, "", false, 0, 0, 0, 0, reg, l.pic, w, h, l.status);
    return l;
}

TEST(LoadRasterImage, CropsMatchImageMagick) {
    testsupport::TempDir dir;
    platform::ScopedScriptedUi ui;
    QImage image(100, 50, QImage::Format_RGB32);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x) image.setPixel(x, y, qRgb(x * 2, y * 4, (x + y) % 256));
    ASSERT_TRUE(image.save(QString::fromStdString(dir.file("r.png"))));
    // Spacing 2, x minimum 1 (west edge 0); y rows of 1 from 0.5 (south edge 0).
    Module_image_defs_Kestrin::RasterRegistration reg{1, 199, 2, 0, 0, 0.5, 49.5, 1, 0, 0};
    Module_image_utils::RasterPicture pic;
    int32_t w = 0, h = 0;
    int16_t status = 99;
    Module_image_utils::load_raster_image(dir.file("r.png"), true, dir.file("c.bmp"), true, 10, 30, 20, 40, reg, pic,
                                          w, h, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(w, 11);
    EXPECT_DOUBLE_EQ(reg.x_first, 11);
    EXPECT_DOUBLE_EQ(reg.x_last, 31);
    EXPECT_EQ(pic.bands, 3);
    // Columns 5..15, rows from the bottom 20..40, from the top 9..29.
    run_ok("/usr/bin/convert '" + dir.file("r.png") + "' -crop 11x21+5+9 +repage '" + dir.file("m.png") + "'");
    const QImage magick(QString::fromStdString(dir.file("m.png")));
    const QImage ours(QString::fromStdString(dir.file("c.bmp")));
    ASSERT_EQ(ours.size(), magick.size());
    for (int y = 0; y < ours.height(); ++y)
        for (int x = 0; x < ours.width(); ++x) ASSERT_EQ(ours.pixel(x, y), magick.pixel(x, y)) << x << "," << y;
    EXPECT_EQ(pic.picture.pixel(0, 0), magick.pixel(0, 0));
    // A window beyond the last column misses the image.
    reg = {1, 199, 2, 0, 0, 0.5, 49.5, 1, 0, 0};
    Module_image_utils::load_raster_image(dir.file("r.png"), false, "", true, 198, 300, 20, 40, reg, pic, w, h, status);
    EXPECT_EQ(status, -1);
    // A window whose south side lies inside the top row but one keeps the two top rows.
    reg = {1, 199, 2, 0, 0, 0.5, 49.5, 1, 0, 0};
    Module_image_utils::load_raster_image(dir.file("r.png"), false, "", true, 10, 30, 48.5, 60, reg, pic, w, h, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(h, 2);
    EXPECT_DOUBLE_EQ(reg.y_bottom, 48.5);
    EXPECT_DOUBLE_EQ(reg.y_top, 49.5);
    // A window over the whole image keeps every column and row; windows wholly
    // west of or below the image miss it.
    reg = {1, 199, 2, 0, 0, 0.5, 49.5, 1, 0, 0};
    Module_image_utils::load_raster_image(dir.file("r.png"), false, "", true, -100, 300, -100, 100, reg, pic, w, h,
                                          status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(QSize(w, h), QSize(100, 50));
    EXPECT_EQ(std::vector<double>({reg.x_first, reg.x_last, reg.y_bottom, reg.y_top}),
              std::vector<double>({1, 199, 0.5, 49.5}));
    EXPECT_EQ(pic.picture.pixel(99, 49), image.pixel(99, 49));
    // A window starting exactly on the second column's west edge starts there.
    reg = {1, 199, 2, 0, 0, 0.5, 49.5, 1, 0, 0};
    Module_image_utils::load_raster_image(dir.file("r.png"), false, "", true, 2, 300, -100, 100, reg, pic, w, h,
                                          status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(w, 99);
    EXPECT_DOUBLE_EQ(reg.x_first, 3);
    for (const auto& [x1, x2, y1, y2] : {std::array<double, 4>{-50, -10, 20, 40}, std::array<double, 4>{10, 30, -50, -10}}) {
        reg = {1, 199, 2, 0, 0, 0.5, 49.5, 1, 0, 0};
        status = 99;
        Module_image_utils::load_raster_image(dir.file("r.png"), false, "", true, x1, x2, y1, y2, reg, pic, w, h, status);
        EXPECT_EQ(status, -1) << x1 << " " << y1;
    }
    // The same window over the same picture placed far from the origin crops the
    // same columns and rows, shifted with it.
    reg = {1, 199, 2, 0, 0, 0.5, 49.5, 1, 0, 0};
    Module_image_utils::load_raster_image(dir.file("r.png"), false, "", true, 10, 30, 20, 40, reg, pic, w, h, status);
    ASSERT_EQ(status, 0);
    const QImage unshifted = pic.picture.copy();
    reg = {1001, 1199, 2, 0, 0, 500.5, 549.5, 1, 0, 0};
    Module_image_utils::load_raster_image(dir.file("r.png"), false, "", true, 1010, 1030, 520, 540, reg, pic, w, h,
                                          status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(QSize(w, h), QSize(11, 21));
    EXPECT_EQ(std::vector<double>({reg.x_first, reg.x_last, reg.y_bottom, reg.y_top}),
              std::vector<double>({1011, 1031, 520.5, 540.5}));
    EXPECT_EQ(pic.picture, unshifted);
    EXPECT_EQ(unshifted.size(), QSize(11, 21));
    EXPECT_TRUE(ui->messages().empty());
    // Two corners with the same north give no cell height: nothing is cropped.
    reg = {0, 100, 0, 0, 0, 50, 50, 0, 0, 0};
    Module_image_utils::load_raster_image(dir.file("r.png"), false, "", true, 10, 30, 40, 60, reg, pic, w, h, status);
    EXPECT_EQ(status, -1);
}

// Every kind of picture comes back with its bands, its palette and its colours:
// grey and palette pictures one byte a pixel, RGBA with its alpha, and a
// two-colour picture widened by the image library.
TEST(LoadRasterImage, PictureKindsKeepTheirColours) {
    testsupport::TempDir dir;
    platform::ScopedScriptedUi ui;
    QImage grey(6, 4, QImage::Format_Grayscale8);
    grey.fill(77);
    QImage palette(6, 4, QImage::Format_Indexed8);
    palette.setColorTable({qRgb(255, 0, 0), qRgb(0, 0, 255)});
    palette.fill(1);
    palette.setPixel(0, 0, 0);
    QImage rgba(6, 4, QImage::Format_ARGB32);
    rgba.fill(qRgba(10, 20, 30, 128));
    QImage mono(6, 4, QImage::Format_Mono);
    mono.setColorTable({qRgb(0, 128, 0), qRgb(255, 255, 0)});
    mono.fill(1);
    mono.setPixel(0, 0, 0);
    const struct {
        const char* name;
        const QImage& image;
        int32_t bands, bits, colours;
        QRgb top_left, other;
    } cases[] = {
        {"grey.png", grey, 1, 8, 256, qRgb(77, 77, 77), qRgb(77, 77, 77)},
        {"palette.png", palette, 1, 8, 256, qRgb(255, 0, 0), qRgb(0, 0, 255)},
        {"rgba.png", rgba, 4, 32, 0, qRgba(10, 20, 30, 128), qRgba(10, 20, 30, 128)},
        {"mono.png", mono, 1, 1, 2, qRgb(0, 128, 0), qRgb(255, 255, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.image.save(QString::fromStdString(dir.file(c.name))));
        const auto [status, pic] = load_whole(dir.file(c.name));
        ASSERT_EQ(status, 0);
        EXPECT_EQ(pic.bands, c.bands);
        EXPECT_EQ(pic.bits_per_pixel, c.bits);
        EXPECT_EQ(pic.colours_used, c.colours);
        EXPECT_EQ(pic.palette.size(), static_cast<size_t>(c.colours));
        EXPECT_EQ(pic.picture.size(), QSize(6, 4));
        EXPECT_EQ(pic.picture.pixel(0, 0), c.top_left);
        EXPECT_EQ(pic.picture.pixel(5, 3), c.other);
        if (c.colours == 2 || c.image.format() == QImage::Format_Indexed8) {
            EXPECT_EQ(pic.palette[0], c.top_left);
            EXPECT_EQ(pic.palette[1], c.other);
        }
    }
    // A picture is known by its content, whatever its name says.
    ASSERT_TRUE(grey.save(QString::fromStdString(dir.file("grey.unknownsuffix")), "PNG"));
    {
        const auto [status, pic] = load_whole(dir.file("grey.unknownsuffix"));
        EXPECT_EQ(status, 0);
        EXPECT_EQ(pic.picture.size(), QSize(6, 4));
    }
    // A run-length BMP is far smaller than its pixels: only an uncompressed one
    // must hold every row. 64 x 64 pixels of 8 bits, two palette entries, each
    // row one run of 64 pixels of entry 1 and the first pixel of the top row
    // entry 0.
    std::string rle;
    const auto le = [&rle](uint32_t v, int bytes) {
        for (int k = 0; k < bytes; ++k) rle += static_cast<char>((v >> (8 * k)) & 0xFF);
    };
    const uint32_t data = 64 * 4 + 2;  // 63 rows of a run and an end of line, the top row of two runs, the end
    rle += "BM";
    le(62 + data, 4), le(0, 4), le(62, 4);
    le(40, 4), le(64, 4), le(64, 4), le(1, 2), le(8, 2), le(1, 4), le(data, 4), le(0, 4), le(0, 4), le(2, 4), le(0, 4);
    le(0x00FF0000, 4), le(0x000000FF, 4);  // entry 0 red, entry 1 blue (B, G, R, 0)
    for (int row = 0; row < 63; ++row) rle += std::string("\x40\x01\x00\x00", 4);
    rle += std::string("\x01\x00\x3F\x01\x00\x01", 6);
    ASSERT_EQ(rle.size(), 62u + data);
    dir.write("rle.bmp", rle);
    const auto [status, pic] = load_whole(dir.file("rle.bmp"));
    ASSERT_EQ(status, 0);
    EXPECT_EQ(pic.picture.size(), QSize(64, 64));
    EXPECT_EQ(pic.picture.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(pic.picture.pixel(63, 63), qRgb(0, 0, 255));
    EXPECT_TRUE(ui->messages().empty());
}

TEST(LoadRasterImage, BadPicturesGiveAMessageAndNoPicture) {
    testsupport::TempDir dir;
    platform::ScopedScriptedUi ui;
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::green);
    for (const char* name : {"a.png", "b.jpg", "c.bmp"}) ASSERT_TRUE(image.save(QString::fromStdString(dir.file(name))));
    // A BMP header declaring 100000 x 100000 pixels over a few bytes.
    std::string huge = testsupport::TempDir::read(dir.file("c.bmp")).substr(0, 200);
    const int32_t side = 100000;
    huge.replace(18, 4, reinterpret_cast<const char*>(&side), 4);
    huge.replace(22, 4, reinterpret_cast<const char*>(&side), 4);
    dir.write("huge.bmp", huge);
    dir.write("text.jpg", "this is not a picture\n");
    const std::string cut_png = testsupport::TempDir::read(dir.file("a.png")).substr(0, 40);
    dir.write("cut.png", cut_png);
    // A PNG of 74 bytes (signature, a header declaring 20000 x 20000 colour
    // pixels, one data chunk of 1000 zero bytes deflated, the end chunk), whose
    // file could inflate to 76 KB at most.
    static const char kHugePng[] =
        "\x89\x50\x4E\x47\x0D\x0A\x1A\x0A\x00\x00\x00\x0D\x49\x48\x44\x52\x00\x00\x4E\x20\x00\x00\x4E"
        "\x20\x08\x02\x00\x00\x00\x6C\x12\xD1\x6E\x00\x00\x00\x11\x49\x44\x41\x54\x78\xDA\x63\x60\x18"
        "\x05\xA3\x60\x14\x0C\x77\x00\x00\x03\xE8\x00\x01\xCE\x49\x4C\x58\x00\x00\x00\x00\x49\x45\x4E\x44"
        "\xAE\x42\x60\x82";
    dir.write("huge.png", std::string(kHugePng, sizeof kHugePng - 1));
    // The same file declaring 200 x 200 grey-and-alpha pixels (80000 bytes of
    // rows) and 100 x 270 colour pixels (81000): each header with its own CRC.
    const auto png_declaring = [&](const char* header_and_crc) {
        std::string png(kHugePng, sizeof kHugePng - 1);
        png.replace(16, 17, header_and_crc, 17);
        return png;
    };
    dir.write("grey-alpha.png", png_declaring("\x00\x00\x00\xC8\x00\x00\x00\xC8\x08\x04\x00\x00\x00\x07\x51\x66\x15"));
    dir.write("rows.png", png_declaring("\x00\x00\x00\x64\x00\x00\x01\x0E\x08\x02\x00\x00\x00\xF0\x98\x25\x8B"));
    // A whole BMP one byte short, and one whose pixels start past 64 KB.
    const std::string bmp = testsupport::TempDir::read(dir.file("c.bmp"));
    dir.write("short.bmp", bmp.substr(0, bmp.size() - 1));
    // An 8-bit BMP of 256 palette entries: its pixels start at byte 1078 (the
    // offset's second byte counts). Whole it is read; one byte short, refused.
    QImage indexed(64, 64, QImage::Format_Indexed8);
    QList<QRgb> ramp(256);
    for (int i = 0; i < 256; ++i) ramp[i] = qRgb(i, 255 - i, 7);
    indexed.setColorTable(ramp);
    indexed.fill(200);
    ASSERT_TRUE(indexed.save(QString::fromStdString(dir.file("p256.bmp"))));
    const std::string p256 = testsupport::TempDir::read(dir.file("p256.bmp"));
    ASSERT_EQ(p256.substr(10, 4), std::string("\x36\x04\x00\x00", 4));
    const Loaded whole_p256 = load_whole(dir.file("p256.bmp"));
    ASSERT_EQ(whole_p256.status, 0);
    EXPECT_EQ(whole_p256.pic.picture.pixel(5, 5), qRgb(200, 55, 7));
    dir.write("p256-short.bmp", p256.substr(0, p256.size() - 1));
    std::string far = bmp;
    far[12] = '\x01';
    dir.write("far.bmp", far);
    // TGA: true colour, 2 x 2 pixels, stored whole (type 2) or as one run (type 10).
    const auto tga = [](unsigned char type, unsigned char id_length, const std::string& pixels) {
        std::string h(18, '\0');
        h[0] = static_cast<char>(id_length);
        h[2] = static_cast<char>(type);
        h[12] = 2;
        h[14] = 2;
        h[16] = 24;
        return h + std::string(id_length < 8 ? id_length : 0, 'i') + pixels;
    };
    const std::string whole_pixels(12, '\x40'), one_run = "\x83\x10\x20\x30";
    // An ID longer than the file (the image library faulted on this one), pixels
    // past the end, and a run-length picture of 40000 x 2 pixels in six bytes.
    dir.write("long-id.tga", tga(10, 255, "\x81\x00"));
    dir.write("cut.tga", tga(2, 0, whole_pixels.substr(0, 6)));
    std::string wide = tga(10, 0, one_run);
    wide[12] = '\x40';
    wide[13] = '\x9C';
    dir.write("wide.tga", wide);
    // Colour-mapped: two 24-bit entries (blue, red), the pixels stored whole
    // (type 1) or as one run of red (type 9).
    const auto mapped = [&](unsigned char type, const std::string& pixels) {
        std::string t = tga(type, 0, "");
        t[1] = 1;
        t[5] = 2;
        t[7] = 24;
        t[16] = 8;
        return t + std::string("\xFF\x00\x00\x00\x00\xFF", 6) + pixels;
    };
    dir.write("mapped.tga", mapped(1, std::string("\x00\x01\x01\x01", 4)));
    // Its colour map counts against the file: three pixel bytes after it are
    // one short.
    dir.write("cut-mapped.tga", mapped(1, std::string("\x00\x01\x01", 3)));
    // A colour map of 256 entries (its length's second byte counts), blue but
    // for entry 255, red; the pixels, stored whole, entries 255, 0, 0, 0.
    std::string map256 = tga(1, 0, "");
    map256[1] = 1;
    map256[6] = 1;
    map256[7] = 24;
    map256[16] = 8;
    for (int k = 0; k < 255; ++k) map256 += std::string("\xFF\x00\x00", 3);
    map256 += std::string("\x00\x00\xFF", 3) + std::string("\xFF\x00\x00\x00", 4);
    dir.write("mapped256.tga", map256);
    const Loaded map256_loaded = load_whole(dir.file("mapped256.tga"));
    ASSERT_EQ(map256_loaded.status, 0);
    ASSERT_EQ(map256_loaded.pic.picture.size(), QSize(2, 2));
    EXPECT_EQ(map256_loaded.pic.picture.pixel(0, 1), qRgb(255, 0, 0));
    EXPECT_EQ(map256_loaded.pic.picture.pixel(1, 1), qRgb(0, 0, 255));
    dir.write("mapped-run.tga", mapped(9, "\x83\x01"));
    dir.write("whole.tga", tga(2, 3, whole_pixels));
    dir.write("run.tga", tga(10, 3, one_run));
    for (const std::string name : {"whole.tga", "run.tga", "mapped.tga", "mapped-run.tga"}) {
        const Loaded loaded = load_whole(dir.file(name));
        ASSERT_EQ(loaded.status, 0) << name;
        EXPECT_EQ(loaded.pic.picture.size(), QSize(2, 2)) << name;
        if (name.rfind("mapped", 0) == 0) {
            ASSERT_FALSE(loaded.pic.palette.empty()) << name;
            EXPECT_EQ(loaded.pic.palette[0], qRgb(0, 0, 255)) << name;
            EXPECT_EQ(loaded.pic.picture.pixel(1, 1), qRgb(255, 0, 0)) << name;
        }
    }
    // Pictures of samples the viewer cannot show (floating-point, 16-bit grey).
    run_ok("gdal_create -q -of GTiff -outsize 4 3 -bands 1 -ot Float32 -burn 1.5 '" + dir.file("float.tif") + "'");
    run_ok("gdal_create -q -of GTiff -outsize 4 3 -bands 1 -ot UInt16 -burn 300 '" + dir.file("deep.tif") + "'");
    for (const char* name : {"float.tif", "deep.tif", "huge.bmp", "text.jpg", "cut.png", "huge.png", "long-id.tga", "cut.tga", "wide.tga",
                             "grey-alpha.png", "rows.png", "short.bmp", "far.bmp", "p256-short.bmp", "cut-mapped.tga"}) {
        Module_image_defs_Kestrin::RasterRegistration reg;
        Module_image_utils::RasterPicture pic;
        int32_t w = 0, h = 0;
        int16_t status = 99;
        Module_image_utils::load_raster_image(dir.file(name), true, dir.file(std::string(name) + ".out.bmp"), false,
                                              0, 0, 0, 0, reg, pic, w, h, status);
        EXPECT_EQ(status, -1) << name;
        EXPECT_TRUE(pic.picture.isNull()) << name;
        EXPECT_FALSE(fs::exists(dir.file(std::string(name) + ".out.bmp"))) << name;
    }
    // The PNG and the TGAs are refused before the image library makes room
    // for their pixels; samples that make no picture are said as such.
    const auto& said = ui->messages();
    for (const char* words : {"float.tif holds 32-bit samples that cannot be shown as colours",
                              "deep.tif holds 16-bit samples that cannot be shown as colours",
                              "huge.png is too short to hold the 20000 x 20000 pixels its header declares",
                              "long-id.tga is too short to hold the 2 x 2 pixels its header declares",
                              "cut.tga is too short to hold the 2 x 2 pixels its header declares",
                              "cut-mapped.tga is too short to hold the 2 x 2 pixels its header declares",
                              "wide.tga is too short to hold the 40000 x 2 pixels its header declares",
                              "grey-alpha.png is too short to hold the 200 x 200 pixels its header declares",
                              "rows.png is too short to hold the 100 x 270 pixels its header declares",
                              "short.bmp is shorter than the 64 x 64 pixels its header declares",
                              "far.bmp is shorter than the 64 x 64 pixels its header declares",
                              "p256-short.bmp is shorter than the 64 x 64 pixels its header declares"})
        EXPECT_TRUE(std::any_of(said.begin(), said.end(),
                                [&](const std::string& m) { return m.find(words) != std::string::npos; }))
            << words << "\n" << ::testing::PrintToString(said);
}

// PNGs whose rows deflate near the largest ratio deflate allows are read
// whole: the size check counts the bytes a pixel has in each colour type and
// depth (1000 x 1000 zero pixels, each file about a thousandth of its rows).
TEST(LoadRasterImage, PngsDeflatedNearTheLargestRatioAreRead) {
    testsupport::TempDir dir;
    platform::ScopedScriptedUi ui;
    ASSERT_TRUE(oracle::run_python(dir, R"(
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
for name, colour_type, depth, channels in (('grey.png', 0, 8, 1), ('grey-alpha.png', 4, 8, 2), ('rgb.png', 2, 8, 3),
                                          ('rgba.png', 6, 8, 4), ('grey16.png', 0, 16, 2)):
    rows = b''.join(b'\x00' + bytes(1000 * channels) for _ in range(1000))
    with open(sys.argv[1] + '/' + name, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 1000, 1000, depth, colour_type, 0, 0, 0))
                + chunk(b'IDAT', zlib.compress(rows, 9)) + chunk(b'IEND', b''))
)", dir.path().string()));
    const struct {
        const char* name;
        uint64_t bytes_per_pixel;
    } cases[] = {{"grey.png", 1}, {"grey-alpha.png", 2}, {"rgb.png", 3}, {"rgba.png", 4}};
    for (const auto& c : cases) {
        const std::string name = c.name;
        SCOPED_TRACE(name);
        // Deflated so far that a count of one byte more a pixel would refuse it.
        ASSERT_LT(fs::file_size(dir.file(name)) * 1032, 1000u * 1000u * (c.bytes_per_pixel + 1));
        const Loaded loaded = load_whole(dir.file(name));
        ASSERT_EQ(loaded.status, 0);
        EXPECT_EQ(loaded.pic.picture.size(), QSize(1000, 1000));
    }
    EXPECT_TRUE(ui->messages().empty()) << ::testing::PrintToString(ui->messages());
    // 16-bit grey passes the size check at two bytes a pixel; its samples then
    // make no picture.
    ASSERT_LT(fs::file_size(dir.file("grey16.png")) * 1032, 1000u * 1000u * 3);
    EXPECT_EQ(load_whole(dir.file("grey16.png")).status, -1);
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_NE(ui->messages()[0].find("grey16.png holds 16-bit samples that cannot be shown as colours"),
              std::string::npos)
        << ui->messages()[0];
}

// ---- locator picture ----------------------------------------------------------------------------

struct Locator : ::testing::Test {
    testsupport::TempDir dir;
    platform::ScopedScriptedUi ui;
    void SetUp() override {
        Module_API_utilities::startup_folders().temp_folder = dir.path().string() + "/temp/";
        fs::create_directory(dir.path() / "temp");
        Module_colour_utils::reset_colour_palette();
    }
    size_t temp_files() const {
        size_t n = 0;
        for (const auto& e : fs::directory_iterator(dir.path() / "temp")) n += e.path().filename().string().rfind("~QR", 0) == 0;
        return n;
    }
    // A working grid of nx x ny nodes from (x0, y0) with spacings dx and dy:
    // value = column.
    std::string grid(int nx, int ny, double x0 = 0, double y0 = 0, double dx = 1, double dy = 1) {
        std::vector<float> v(static_cast<size_t>(nx * ny));
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) v[static_cast<size_t>(j * nx + i)] = static_cast<float>(i);
        const std::string name = dir.file("g.grd");
        const int32_t source = 0, kx = 1, transform = 0;
        const float dummy = -1e32f;
        float zmin, zmax;
        int32_t ierr = -5;
        GEOOUT(name.c_str(), static_cast<int32_t>(name.size()), &source, &nx, &ny, v.data(), &kx, &x0, &y0, &dx, &dy,
               &dummy, &transform, &zmin, &zmax, &ierr);
        EXPECT_EQ(ierr, 0);
        return name;
    }
};

TEST_F(Locator, GridIsDecimatedRenderedAndDrawnWithItsTemporaryFilesGone) {
    const std::string g = grid(2000, 1500);
    QImage plan(400, 300, QImage::Format_RGB32);
    int32_t colour_mode = 1, status = 0;
    double x_min = -10, x_max = 2009, y_min = -10, y_max = 1509, view_x = 0, view_y = 0;
    float x_off = 0, y_off = 0, scale = 0;
    display_grid_image(g, "", 2, colour_mode, 1, 2, "", false, "", true, true, x_min, x_max, y_min, y_max, plan, 10,
                       x_off, y_off, scale, view_x, view_y, 512, status);
    ASSERT_EQ(status, 0) << (ui->messages().empty() ? "" : ui->messages().back());
    EXPECT_TRUE(ui->messages().empty());
    EXPECT_EQ(temp_files(), 0u);
    EXPECT_EQ(Module_colour_utils::colour_palette().scheme_code, 2);
    // The window 2019 x 1519 is a little taller than the picture: y offset = margin.
    EXPECT_FLOAT_EQ(y_off, 10);
    EXPECT_NEAR(scale, 280.0 / 1519.0, 1e-6);
    EXPECT_NEAR(x_off, (400 - 280.0 * 2019 / 1519) / 2, 1e-4);
    EXPECT_DOUBLE_EQ(view_x, -10);
    EXPECT_DOUBLE_EQ(view_y, 1509);
    // West of the grid the picture stays white; inside, the colours run from the
    // rainbow's low end (west) to its high end (east).
    EXPECT_EQ(plan.pixel(5, 150), qRgb(255, 255, 255));
    const QColor west = plan.pixelColor(20, 150), east = plan.pixelColor(370, 150);
    EXPECT_NE(west, east);
    EXPECT_NE(west, QColor(Qt::white));
    // ORVELLE_KEEP_LOCATOR_PNG names a file to keep the picture in, for a look at it.
    if (const char* keep = std::getenv("ORVELLE_KEEP_LOCATOR_PNG")) plan.save(QString::fromUtf8(keep));
}

TEST_F(Locator, NarrowWindowAndMissingRegistration) {
    const std::string g = grid(20, 10);
    QImage plan(100, 100, QImage::Format_RGB32);
    int32_t colour_mode = 1, status = 0;
    double x_min = 1, x_max = 1.05, y_min = 0, y_max = 5, vx, vy;
    float xo, yo, sc;
    display_grid_image(g, "", 2, colour_mode, 1, 2, "", false, "", true, true, x_min, x_max, y_min, y_max, plan, 10, xo,
                       yo, sc, vx, vy, 512, status);
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0], "The specified grid limits were not valid");
    // As narrow in y only: refused the same way.
    x_min = 1, x_max = 10, y_min = 2, y_max = 2.05;
    display_grid_image(g, "", 2, colour_mode, 1, 2, "", false, "", true, true, x_min, x_max, y_min, y_max, plan, 10, xo,
                       yo, sc, vx, vy, 512, status);
    ASSERT_EQ(ui->messages().size(), 2u);
    EXPECT_EQ(ui->messages()[1], "The specified grid limits were not valid");
    // A picture without registration: status -1, nothing drawn, no message.
    QImage photo(10, 10, QImage::Format_RGB32);
    photo.fill(Qt::black);
    ASSERT_TRUE(photo.save(QString::fromStdString(dir.file("p.png"))));
    status = 0;
    display_grid_image(dir.file("p.png"), "", 2, colour_mode, 1, 2, "", false, "", true, true, x_min, x_max, y_min,
                       y_max, plan, 10, xo, yo, sc, vx, vy, 512, status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(ui->messages().size(), 2u);
    EXPECT_EQ(plan.pixel(50, 50), qRgb(255, 255, 255));
    EXPECT_EQ(temp_files(), 0u);
}

TEST_F(Locator, RegisteredRasterIsDrawnWhereItLies) {
    QImage photo(20, 10, QImage::Format_RGB32);
    photo.fill(Qt::blue);
    ASSERT_TRUE(photo.save(QString::fromStdString(dir.file("p.png"))));
    dir.write("p.tab", "(0,10) (0,0)\n(20,10) (20,0)\n(20,0) (20,10)\n  CoordSys NonEarth Units \"m\"\n");
    QImage plan(200, 200, QImage::Format_RGB32);
    int32_t colour_mode = 1, status = 0;
    double x_min = -10, x_max = 30, y_min = -15, y_max = 25, vx, vy;
    float xo, yo, sc;
    display_grid_image(dir.file("p.png"), "", 2, colour_mode, 1, 2, "", false, "", true, true, x_min, x_max, y_min,
                       y_max, plan, 10, xo, yo, sc, vx, vy, 512, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(colour_mode, 3);
    // Map (10, 5), the picture's centre, lands at (100, 100); map (-5, 20) is outside it.
    EXPECT_EQ(plan.pixel(100, 100), qRgb(0, 0, 255));
    EXPECT_EQ(plan.pixel(static_cast<int>((-5 - vx) * sc + xo), static_cast<int>((vy - 20) * sc + yo)),
              qRgb(255, 255, 255));

    // A window wholly off the raster: a failure status, no message, nothing drawn.
    x_min = 100, x_max = 140, y_min = 100, y_max = 140;
    status = 0;
    display_grid_image(dir.file("p.png"), "", 2, colour_mode, 1, 2, "", false, "", true, true, x_min, x_max, y_min,
                       y_max, plan, 10, xo, yo, sc, vx, vy, 512, status);
    EXPECT_LT(status, 0);
    EXPECT_TRUE(ui->messages().empty());
    EXPECT_EQ(plan.pixel(100, 100), qRgb(255, 255, 255));
}



// One call of the locator picture: the locator's own settings, changed field by
// field by each case. The window comes back in x0..y1.
struct Call {
    std::string file, sun, zone, bitmap;
    int32_t scheme = 2, colour_mode = 1, order = 1;
    bool keep = false, as_grid = true, use_window = true;
    double x0 = 0, x1 = 39, y0 = 0, y1 = 19;
    QImage plan{200, 100, QImage::Format_RGB32};
    int32_t status = 0;
    float xo = 0, yo = 0, sc = 0;
    double vx = 0, vy = 0;
    Call& run() {
        display_grid_image(file, sun, scheme, colour_mode, order, 2, zone, keep, bitmap, as_grid, use_window, x0, x1, y0,
                           y1, plan, 10, xo, yo, sc, vx, vy, 512, status);
        return *this;
    }
    QRgb at(int x) const { return plan.pixel(x, 50); }
};

TEST_F(Locator, ReversedColoursAndEachRendererChangeThePicture) {
    const std::string g = grid(40, 20);
    Call plain{g};
    ASSERT_EQ(plain.run().status, 0);
    // The 40 x 19 window in a 200 x 100 picture: wide, so the x offset is the margin.
    EXPECT_FLOAT_EQ(plain.xo, 10);
    EXPECT_NEAR(plain.yo, (100 - 180.0 * 19 / 39) / 2, 1e-4);
    // A window of the picture's own aspect (2) counts as wide: the margin goes to x.
    Call same_aspect{g};
    same_aspect.x1 = 38;
    ASSERT_EQ(same_aspect.run().status, 0);
    EXPECT_FLOAT_EQ(same_aspect.xo, 10);
    EXPECT_FLOAT_EQ(same_aspect.yo, 5);
    EXPECT_FLOAT_EQ(same_aspect.sc, 180.0f / 38);
    // Colour order 2 hands the renderer mode -2: the ramp runs east to west.
    Call reversed{g};
    reversed.order = 2;
    ASSERT_EQ(reversed.run().status, 0);
    EXPECT_EQ(reversed.at(12), plain.at(188));
    EXPECT_EQ(reversed.at(188), plain.at(12));
    EXPECT_NE(plain.at(12), plain.at(188));

    // Colour mode 3 takes the colour-table renderer, a zone table replaces the
    // histogram equalisation, and scheme 5 with a gradient file takes the
    // sun-shaded renderer, darker the higher the shade contrast.
    const auto differs = [](const Call& a, const Call& b) {
        for (int x = 10; x < 190; ++x)
            if (a.at(x) != b.at(x)) return true;
        return false;
    };
    Call table{g};
    table.colour_mode = 3;
    ASSERT_EQ(table.run().status, 0);
    EXPECT_TRUE(differs(table, plain));
    Call zoned{g};
    zoned.zone = dir.write("z.zon", "{ZONE RED GREEN BLUE}\n0 255 0 0\n20 0 0 255\n1e32 0 255 0\n");
    ASSERT_EQ(zoned.run().status, 0);
    EXPECT_TRUE(differs(zoned, plain));

    int32_t ih[40]{}, status = 0, ierr = 9;
    double rh[40]{};
    char text[512];
    GRDRDH(g.data(), static_cast<int32_t>(g.size()), ih, rh, text, 512, &status);
    const std::string sun = dir.file("g.sun");
    GRDDRV(g.data(), static_cast<int32_t>(g.size()), ih, rh, sun.data(), static_cast<int32_t>(sun.size()), &ierr);
    ASSERT_EQ(ierr, 0);
    Call unshaded{g};
    unshaded.scheme = 5;
    unshaded.as_grid = false;
    ASSERT_EQ(unshaded.run().status, 0);
    auto shaded = [&](float contrast) {
        Module_colour_utils::colour_palette().shade_contrast = contrast;
        Call c = unshaded;
        c.sun = sun;
        c.plan.fill(Qt::black);
        c.run();
        EXPECT_EQ(c.status, 0);
        return c;
    };
    const Call flat = shaded(0.0f), strong = shaded(0.5f);
    EXPECT_TRUE(differs(flat, unshaded));
    for (int x : {20, 100, 180}) {
        const QColor a = QColor::fromRgb(flat.at(x)), b = QColor::fromRgb(strong.at(x));
        EXPECT_LT(b.red() + b.green() + b.blue(), a.red() + a.green() + a.blue()) << x;
    }
    EXPECT_TRUE(ui->messages().empty());
    EXPECT_EQ(temp_files(), 0u);
}

TEST_F(Locator, WholeFilesKeptBitmapsAndFilesThatAreNotGrids) {
    const std::string g = grid(40, 20);
    // Rendered as it is, the window not used: the grid's extent comes back in the
    // window and the grid itself stays.
    Call whole{g};
    whole.as_grid = false;
    whole.use_window = false;
    whole.x0 = 5, whole.x1 = 6, whole.y0 = 5, whole.y1 = 6;
    ASSERT_EQ(whole.run().status, 0);
    EXPECT_EQ(std::vector<double>({whole.x0, whole.x1, whole.y0, whole.y1}), std::vector<double>({0, 39, 0, 19}));
    EXPECT_TRUE(fs::exists(g));
    // A window with no width, or no height, shows the whole image and hands its
    // extent back.
    for (const bool no_width : {true, false}) {
        Call empty_window{g};
        empty_window.as_grid = false;
        if (no_width) empty_window.x0 = empty_window.x1 = 7;
        else empty_window.y0 = empty_window.y1 = 7;
        ASSERT_EQ(empty_window.run().status, 0) << no_width;
        EXPECT_EQ(std::vector<double>({empty_window.x0, empty_window.x1, empty_window.y0, empty_window.y1}),
                  std::vector<double>({0, 39, 0, 19}))
            << no_width;
        EXPECT_EQ(empty_window.plan, whole.plan) << no_width;
    }

    // A file of no picture kind is read as a grid whatever its name: an ArcInfo
    // text grid shows its own extent.
    std::string asc = "ncols 4\nnrows 3\nxllcorner 100\nyllcorner 200\ncellsize 10\n";
    for (int r = 0; r < 3; ++r) asc += "1 2 3 4\n";
    Call text_grid{dir.write("t.asc", asc)};
    text_grid.as_grid = false;
    text_grid.use_window = false;
    ASSERT_EQ(text_grid.run().status, 0);
    EXPECT_LT(text_grid.x0, text_grid.x1);
    EXPECT_GE(text_grid.x0, 100);
    EXPECT_LE(text_grid.x1, 140);
    EXPECT_NE(text_grid.plan.pixel(100, 50), qRgb(255, 255, 255));

    // A kept bitmap stays where the caller named it, and the window becomes the
    // working grid's extent.
    Call kept{g};
    kept.keep = true;
    kept.bitmap = dir.file("kept.bmp");
    kept.x0 = -10, kept.x1 = 49, kept.y0 = -5, kept.y1 = 24;
    ASSERT_EQ(kept.run().status, 0);
    EXPECT_EQ(std::vector<double>({kept.x0, kept.x1, kept.y0, kept.y1}), std::vector<double>({0, 39, 0, 19}));
    EXPECT_FALSE(QImage(QString::fromStdString(kept.bitmap)).isNull());
    EXPECT_EQ(temp_files(), 0u);

    // A grid under a picture's name is taken for a raster, which has no
    // registration: status -1 and nothing drawn. A damaged grid ends with the
    // grid reader's status.
    fs::copy_file(g, dir.file("g.png"));
    dir.write("bad.grd", "not a grid at all\n");
    for (const char* name : {"g.png", "bad.grd"}) {
        Call c{dir.file(name)};
        c.run();
        EXPECT_LT(c.status, 0) << name;
        EXPECT_EQ(c.plan.pixel(100, 50), qRgb(255, 255, 255)) << name;
    }
    EXPECT_TRUE(ui->messages().empty());
    EXPECT_EQ(temp_files(), 0u);

    // A kept bitmap that cannot be written: the renderer's failure is shown, the
    // window is not overwritten and the working grid is gone.
    Call unwritable{g};
    unwritable.keep = true;
    unwritable.bitmap = dir.file("no-such-folder/kept.bmp");
    unwritable.x0 = -10, unwritable.x1 = 49, unwritable.y0 = -5, unwritable.y1 = 24;
    unwritable.run();
    EXPECT_LT(unwritable.status, 0);
    EXPECT_EQ(std::vector<double>({unwritable.x0, unwritable.x1, unwritable.y0, unwritable.y1}),
              std::vector<double>({-10, 49, -5, 24}));
    EXPECT_EQ(ui->messages(),
              std::vector<std::string>({"The image could not be displayed. Check the grid limits and try again"}));
    EXPECT_EQ(unwritable.plan.pixel(100, 50), qRgb(255, 255, 255));
    EXPECT_EQ(temp_files(), 0u);

    // A kept bitmap stays even when its name is a temporary the caller made.
    Call kept_temp{g};
    kept_temp.keep = true;
    kept_temp.bitmap = UTIL::make_temp_file_name(Module_API_utilities::startup_folders().temp_folder, "~QR");
    ASSERT_EQ(kept_temp.run().status, 0);
    EXPECT_TRUE(fs::exists(kept_temp.bitmap));
    EXPECT_EQ(temp_files(), 1u);
    fs::remove(kept_temp.bitmap);
    UTIL::forget_temp_file(kept_temp.bitmap);
}

// The kept bitmap holds the working grid, so its size shows the decimation step:
// the square root of columns x rows must not exceed the cell limit, each count
// taken from its own spacing.
TEST_F(Locator, DecimationStepFollowsTheCellLimitAndEachSpacing) {
    struct Case {
        int nx, ny;
        double dx, dy;
        int max_cells, width, height;
    } cases[] = {
        {2000, 1500, 1, 1, 512, 500, 375},  // 1732, 866, 578 at steps 1 to 3: step 4
        {300, 100, 1, 3, 100, 150, 50},
        {300, 100, 3, 1, 100, 150, 50},
        {100, 100, 1, 1, 100, 100, 100},  // exactly at the limit: no step
        {300, 100, 1, 3, 0, 300, 100},    // no limit
    };
    for (const Case& k : cases) {
        Call c{grid(k.nx, k.ny, 0, 0, k.dx, k.dy)};
        c.keep = true;
        c.bitmap = dir.file("kept.bmp");
        display_grid_image(c.file, "", 2, c.colour_mode, 1, 2, "", true, c.bitmap, true, false, c.x0, c.x1, c.y0, c.y1,
                           c.plan, 10, c.xo, c.yo, c.sc, c.vx, c.vy, k.max_cells, c.status);
        ASSERT_EQ(c.status, 0) << k.nx << " x " << k.ny;
        EXPECT_EQ(QImage(QString::fromStdString(c.bitmap)).size(), QSize(k.width, k.height))
            << k.nx << " x " << k.ny << " limit " << k.max_cells;
        fs::remove(c.bitmap);
    }
}

TEST_F(Locator, GridIsDrawnOverItsOwnExtentAndWindowsAreChecked) {
    // A grid away from the origin covers exactly its own extent of the picture.
    Call placed{grid(40, 20, 100, 50)};
    placed.x0 = 90, placed.x1 = 149, placed.y0 = 45, placed.y1 = 74;
    ASSERT_EQ(placed.run().status, 0);
    const double left = (100 - placed.vx) * placed.sc + placed.xo, right = (139 - placed.vx) * placed.sc + placed.xo;
    const double top = (placed.vy - 69) * placed.sc + placed.yo, bottom = (placed.vy - 50) * placed.sc + placed.yo;
    const int mid_x = static_cast<int>((left + right) / 2), mid_y = static_cast<int>((top + bottom) / 2);
    const QRgb white = qRgb(255, 255, 255);
    for (int x : {static_cast<int>(left) + 2, static_cast<int>(right) - 2}) EXPECT_NE(placed.plan.pixel(x, mid_y), white) << x;
    for (int x : {static_cast<int>(left) - 2, static_cast<int>(right) + 2}) EXPECT_EQ(placed.plan.pixel(x, mid_y), white) << x;
    for (int y : {static_cast<int>(top) + 2, static_cast<int>(bottom) - 2}) EXPECT_NE(placed.plan.pixel(mid_x, y), white) << y;
    for (int y : {static_cast<int>(top) - 2, static_cast<int>(bottom) + 2}) EXPECT_EQ(placed.plan.pixel(mid_x, y), white) << y;

    // Windows exactly 0.1 wide and tall are shown.
    const std::string fine = grid(40, 20, 0, 0, 0.01, 0.01);
    Call narrow{fine};
    narrow.x0 = 0, narrow.x1 = 0.1, narrow.y0 = 0, narrow.y1 = 0.15;
    EXPECT_EQ(narrow.run().status, 0);
    Call low{fine};
    low.x0 = 0, low.x1 = 0.3, low.y0 = 0, low.y1 = 0.1;
    EXPECT_EQ(low.run().status, 0);
    EXPECT_TRUE(ui->messages().empty()) << ui->messages().front();

    // A working grid needs a valid window: without one the window comes back as
    // the (still empty) extent and is refused.
    Call empty{fine};
    empty.x0 = empty.x1 = 0.2;
    empty.run();
    EXPECT_EQ(std::vector<double>({empty.x0, empty.x1, empty.y0, empty.y1}), std::vector<double>({0, 0, 0, 0}));
    // A window wholly off the grid gives no working grid.
    Call off{fine};
    off.x0 = 5, off.x1 = 6, off.y0 = 5, off.y1 = 6;
    off.run();
    EXPECT_LT(off.status, 0);
    EXPECT_EQ(off.plan.pixel(100, 50), white);
    EXPECT_EQ(ui->messages(), std::vector<std::string>({"The specified grid limits were not valid",
                                                        "The image could not be displayed. Check the grid limits and try again"}));
    EXPECT_EQ(temp_files(), 0u);
}

// A float GeoTIFF holds data values: it is shown as a grid (through a working
// grid of the window) over the extent its registration gives.
TEST_F(Locator, FloatGeoTiffIsShownAsAGridWhereItLies) {
    const int w = 8, h = 6;
    std::string bytes(static_cast<size_t>(w * h * 4), '\0');
    for (int i = 0; i < w * h; ++i) {
        const float v = static_cast<float>(i % w);
        std::memcpy(bytes.data() + 4 * i, &v, 4);
    }
    dir.write("src.flt", bytes);
    dir.write("src.hdr", "ncols 8\nnrows 6\nxllcorner 0\nyllcorner 0\ncellsize 1\nbyteorder LSBFIRST\n");
    run_ok("gdal_translate -q -a_ullr 100 60 180 0 '" + dir.file("src.flt") + "' '" + dir.file("f.tif") + "'");
    Call c{dir.file("f.tif")};
    c.x0 = 80, c.x1 = 200, c.y0 = 0, c.y1 = 60;
    ASSERT_EQ(c.run().status, 0) << (ui->messages().empty() ? "" : ui->messages().back());
    EXPECT_TRUE(ui->messages().empty());
    // Inside the nodes' extent (105..175 x 5..55) the picture is coloured,
    // west of it (x 90) white.
    const auto column = [&](double x) { return static_cast<int>((x - c.vx) * c.sc + c.xo); };
    const int row = static_cast<int>((c.vy - 30) * c.sc + c.yo);
    EXPECT_EQ(c.plan.pixel(column(90), row), qRgb(255, 255, 255));
    EXPECT_NE(c.plan.pixel(column(110), row), qRgb(255, 255, 255));
    EXPECT_NE(c.plan.pixel(column(170), row), qRgb(255, 255, 255));
    EXPECT_NE(c.plan.pixel(column(110), row), c.plan.pixel(column(170), row));
    EXPECT_EQ(temp_files(), 0u);
}

} // namespace
