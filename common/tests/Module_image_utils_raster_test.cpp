// The raster rescale: a picture of flat colour blocks rescaled down and up
// against GDAL's nearest-neighbour rescale of the same file (equal inside the
// blocks, within the block colours' range plus the bicubic filter's overshoot
// at their edges), its own format kept, the copy at its own size, and every
// refusal leaving no target and an older target whole.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <string>

#include "common/georef/Module_image_utils.h"
#include "platform/ScriptedUiServices.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

constexpr int kBlock = 10;
const QRgb kColours[] = {qRgb(200, 30, 30), qRgb(20, 180, 40),  qRgb(30, 40, 220), qRgb(250, 250, 250),
                         qRgb(0, 0, 0),     qRgb(120, 60, 200), qRgb(240, 200, 20), qRgb(10, 200, 200),
                         qRgb(90, 90, 90),  qRgb(160, 120, 40), qRgb(60, 160, 120), qRgb(220, 100, 160)};

// 40 x 30 pixels of 10 x 10 blocks, each of its own colour.
QImage blocks() {
    QImage image(4 * kBlock, 3 * kBlock, QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, kColours[(y / kBlock) * 4 + x / kBlock]);
    return image;
}

// The file's format as ImageMagick names it, and its size.
std::string identify(const std::string& path) {
    const auto out = oracle::run("identify -format '%m %wx%h' '" + path + "'");
    return out ? *out : "unreadable";
}

std::vector<std::string> folder_names(const testsupport::TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class RasterRescale : public ::testing::Test {
protected:
    testsupport::TempDir dir_;
    platform::ScopedScriptedUi ui_;
};

TEST_F(RasterRescale, AgreesWithGdalsNearestRescaleInsideTheBlocks) {
    const QImage source = blocks();
    const std::string png = dir_.file("blocks.png");
    ASSERT_TRUE(source.save(QString::fromStdString(png), "PNG"));
    struct Size {
        int width, height;
    };
    for (const Size size : {Size{20, 15}, Size{100, 75}, Size{40, 12}}) {
        const std::string tag = std::to_string(size.width) + "x" + std::to_string(size.height);
        const std::string ours = dir_.file("ours_" + tag + ".png"), near = dir_.file("near_" + tag + ".png");
        int32_t status = 0;
        Module_image_utils::rescale_raster_file(png, ours, size.width, size.height, status);
        ASSERT_EQ(status, 0) << tag;
        EXPECT_EQ(identify(ours), "PNG " + tag);
        ASSERT_TRUE(oracle::run("gdal_translate -q -of PNG -r near -outsize " + std::to_string(size.width) + " " +
                                std::to_string(size.height) + " '" + png + "' '" + near + "'"));
        const QImage a(QString::fromStdString(ours)), b(QString::fromStdString(near));
        ASSERT_EQ(a.size(), QSize(size.width, size.height)) << tag;
        ASSERT_EQ(b.size(), a.size()) << tag;
        // The filter reaches two source pixels each way, more when the picture
        // shrinks; a pixel whose reach holds one block's colour only is that
        // colour, as GDAL's nearest pixel is.
        const double sx = double(source.width()) / size.width, sy = double(source.height()) / size.height;
        const int rx = int(2 * std::max(1.0, sx)) + 1, ry = int(2 * std::max(1.0, sy)) + 1;
        int flat = 0, edge = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const int cx = int((x + 0.5) * sx), cy = int((y + 0.5) * sy);
                int low[3] = {255, 255, 255}, high[3] = {0, 0, 0};
                for (int v = std::max(0, cy - ry); v <= std::min(source.height() - 1, cy + ry); ++v)
                    for (int u = std::max(0, cx - rx); u <= std::min(source.width() - 1, cx + rx); ++u) {
                        const QColor c = source.pixelColor(u, v);
                        const int rgb[3] = {c.red(), c.green(), c.blue()};
                        for (int k = 0; k < 3; ++k) low[k] = std::min(low[k], rgb[k]), high[k] = std::max(high[k], rgb[k]);
                    }
                const QColor mine = a.pixelColor(x, y), theirs = b.pixelColor(x, y);
                const int got[3] = {mine.red(), mine.green(), mine.blue()};
                const bool uniform = low[0] == high[0] && low[1] == high[1] && low[2] == high[2];
                if (uniform) {
                    ++flat;
                    ASSERT_EQ(mine.rgb(), theirs.rgb()) << tag << " at " << x << "," << y;
                } else {
                    ++edge;
                    // Mitchell's cubic (the image library's bicubic filter)
                    // has negative lobes of 3.5 % along each axis: across both
                    // axes a pixel overshoots its reach's colours by under 8 %.
                    for (int k = 0; k < 3; ++k) {
                        const double slack = 0.08 * (high[k] - low[k]) + 1;
                        ASSERT_GE(got[k], low[k] - slack) << tag << " at " << x << "," << y;
                        ASSERT_LE(got[k], high[k] + slack) << tag << " at " << x << "," << y;
                    }
                }
            }
        EXPECT_GT(flat, 0) << tag;
        EXPECT_GT(edge, 0) << tag;
    }
    // A BMP stays a BMP.
    const std::string bmp = dir_.file("blocks.bmp");
    ASSERT_TRUE(source.save(QString::fromStdString(bmp), "BMP"));
    int32_t status = 0;
    Module_image_utils::rescale_raster_file(bmp, dir_.file("half.bmp"), 20, 15, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(identify(dir_.file("half.bmp")), "BMP3 20x15");  // ImageMagick: a Windows V3 BMP
    EXPECT_TRUE(ui_->calls.empty());
}

// At its own size the picture is copied as it is, over an older target; onto
// itself nothing happens. Rescaled onto itself it is replaced whole.
TEST_F(RasterRescale, OwnSizeCopiesAndTheSourceAsTargetIsKept) {
    const std::string png = dir_.file("blocks.png");
    ASSERT_TRUE(blocks().save(QString::fromStdString(png), "PNG"));
    const std::string bytes = testsupport::TempDir::read(png);
    dir_.write("copy.png", "older");
    int32_t status = -1;
    Module_image_utils::rescale_raster_file(png, dir_.file("copy.png"), 40, 30, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(testsupport::TempDir::read(dir_.file("copy.png")), bytes);
    status = -1;
    Module_image_utils::rescale_raster_file(png, png, 40, 30, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(testsupport::TempDir::read(png), bytes);
    status = -1;
    Module_image_utils::rescale_raster_file(png, png, 8, 6, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(identify(png), "PNG 8x6");
    status = -1;
    Module_image_utils::rescale_raster_file(png, png, 1, 1, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(identify(png), "PNG 1x1");
    EXPECT_EQ(folder_names(dir_), (std::vector<std::string>{"blocks.png", "copy.png"}));
    EXPECT_TRUE(ui_->calls.empty());
}

TEST_F(RasterRescale, RefusalsLeaveNoTargetAndAnOlderTargetWhole) {
    const std::string png = dir_.file("blocks.png");
    ASSERT_TRUE(blocks().save(QString::fromStdString(png), "PNG"));
    dir_.write("text.png", "not a picture at all\n");
    dir_.write("text.xyz", "not a picture at all\n");
    dir_.write("folder.png", "");
    std::filesystem::remove(dir_.file("folder.png"));
    std::filesystem::create_directory(dir_.file("folder.png"));
    // A palette GIF: rescaled it is a picture of true colours, which a GIF
    // cannot hold.
    const std::string gif = dir_.file("blocks.gif");
    ASSERT_TRUE(oracle::run("convert '" + png + "' '" + gif + "'"));
    struct Case {
        const char* what;
        std::string source, target;
        int32_t width, height;
        bool message;
    };
    const std::string older = dir_.file("older.png");
    const std::string dot = dir_.file("dot.png");
    ASSERT_TRUE(blocks().copy(0, 0, 1, 1).save(QString::fromStdString(dot), "PNG"));
    const Case cases[] = {
        {"missing source", dir_.file("missing.png"), dir_.file("t1.png"), 20, 15, true},
        {"unreadable picture", dir_.file("text.png"), dir_.file("t2.png"), 20, 15, true},
        {"unknown format", dir_.file("text.xyz"), dir_.file("t3.png"), 20, 15, false},
        {"a folder as source", dir_.file("folder.png"), dir_.file("t4.png"), 20, 15, true},
        {"width 0", png, dir_.file("t5.png"), 0, 15, true},
        {"negative height", png, dir_.file("t6.png"), 20, -3, true},
        {"height 0", png, dir_.file("t10.png"), 20, 0, true},
        {"a single pixel to no width", dot, dir_.file("t11.png"), 0, 5, true},
        {"missing folder", png, dir_.file("nowhere/t7.png"), 20, 15, true},
        {"missing folder, own size", png, dir_.file("nowhere/t8.png"), 40, 30, true},
        {"width 0 over an older target", png, older, 0, 0, true},
        {"unreadable over an older target", dir_.file("text.png"), older, 20, 15, true},
        {"a picture its format cannot hold", gif, dir_.file("t9.gif"), 20, 15, true},
        {"a picture its format cannot hold, over an older target", gif, older, 20, 15, true},
    };
    for (const Case& c : cases) {
        dir_.write("older.png", "older target");
        ui_->calls.clear();
        int32_t status = 0;
        Module_image_utils::rescale_raster_file(c.source, c.target, c.width, c.height, status);
        EXPECT_EQ(status, -1) << c.what;
        if (c.target == older)
            EXPECT_EQ(testsupport::TempDir::read(older), "older target") << c.what;
        else
            EXPECT_FALSE(std::filesystem::exists(c.target)) << c.what;
        if (c.message) {
            ASSERT_EQ(ui_->messages().size(), 1u) << c.what;
            EXPECT_EQ(ui_->messages()[0].rfind("An error occurred while rescaling the raster file: ", 0), 0u)
                << c.what << ": " << ui_->messages()[0];
            // A size of no pixels is refused as such.
            if (c.width <= 0 || c.height <= 0)
                EXPECT_NE(ui_->messages()[0].find("Invalid picture size " + std::to_string(c.width) + " x " +
                                                  std::to_string(c.height)),
                          std::string::npos)
                    << ui_->messages()[0];
        } else {
            EXPECT_TRUE(ui_->calls.empty()) << c.what;
        }
    }
    EXPECT_EQ(folder_names(dir_),
              (std::vector<std::string>{"blocks.gif", "blocks.png", "dot.png", "folder.png", "older.png", "text.png",
                                        "text.xyz"}));
}

// A GeoTIFF of 200 x 150 grey pixels in 25 m cells, made by GDAL from an
// ASCII grid; `options` are gdal_translate's (a raster type, a size).
std::string gdal_geotiff(const testsupport::TempDir& dir, const std::string& name, int width, int height,
                         const std::string& options = "") {
    std::string asc = "ncols " + std::to_string(width) + "\nnrows " + std::to_string(height) +
                      "\nxllcorner 500000\nyllcorner 7000000\ncellsize 25\n";
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) asc += std::to_string((r * 7 + c * 3) % 250 + 1) + " ";
        asc += "\n";
    }
    const std::string source = dir.write(name + ".asc", asc);
    const std::string tif = dir.file(name + ".tif");
    EXPECT_TRUE(oracle::run("gdal_translate -q -of GTiff -ot Byte -a_srs EPSG:32750 " + options + " '" + source +
                            "' '" + tif + "' 2>&1"));
    std::filesystem::remove(source);
    return tif;
}

// gdalinfo's geotransform and its four corners (x, y each) of a raster.
struct GroundInfo {
    std::array<double, 6> transform{};
    std::array<double, 8> corners{};
    int width = 0, height = 0;
};

GroundInfo ground_of(const std::string& path) {
    GroundInfo info;
    const auto out = oracle::run("gdalinfo -json '" + path + "' 2>/dev/null");
    EXPECT_TRUE(out.has_value()) << path;
    const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(out.value_or("{}"))).object();
    const QJsonArray transform = json["geoTransform"].toArray();
    EXPECT_EQ(transform.size(), 6) << path;
    for (int k = 0; k < 6 && k < transform.size(); ++k) info.transform[k] = transform[k].toDouble();
    const QJsonObject corners = json["cornerCoordinates"].toObject();
    int k = 0;
    for (const char* corner : {"upperLeft", "upperRight", "lowerLeft", "lowerRight"}) {
        const QJsonArray xy = corners[corner].toArray();
        info.corners[k++] = xy[0].toDouble();
        info.corners[k++] = xy[1].toDouble();
    }
    const QJsonArray size = json["size"].toArray();
    info.width = size[0].toInt();
    info.height = size[1].toInt();
    return info;
}

// A rescaled GeoTIFF covers the ground its source covers, as GDAL reads both:
// the same corners, each pixel as many source pixels as the sizes' ratio. So
// with the raster type a centre-based (PixelIsPoint) file, and files placed by
// a transformation matrix (a turned raster), corner- and centre-based.
TEST_F(RasterRescale, AGeoTiffRescaledCoversTheSameGround) {
    const std::string area = gdal_geotiff(dir_, "area", 40, 30);
    const std::string point = gdal_geotiff(dir_, "point", 40, 30, "-mo AREA_OR_POINT=Point");
    // The same raster turned by 30 degrees: GDAL writes a transformation matrix.
    const std::string vrt = dir_.file("turned.vrt");
    ASSERT_TRUE(oracle::run("gdal_translate -q -of VRT '" + area + "' '" + vrt + "' 2>&1"));
    std::string text = testsupport::TempDir::read(vrt);
    const std::size_t from = text.find("<GeoTransform>"), to = text.find("</GeoTransform>");
    ASSERT_NE(from, std::string::npos);
    text.replace(from, to - from, "<GeoTransform>500000, 21.650635094610966, 12.5, 7000750, 12.5, -21.650635094610966");
    dir_.write("turned.vrt", text);
    const std::string turned = dir_.file("turned.tif"), turned_point = dir_.file("turned_point.tif");
    ASSERT_TRUE(oracle::run("gdal_translate -q -of GTiff '" + vrt + "' '" + turned + "' 2>&1"));
    ASSERT_TRUE(oracle::run("gdal_translate -q -of GTiff -mo AREA_OR_POINT=Point '" + vrt + "' '" + turned_point +
                            "' 2>&1"));
    for (const std::string& file : {turned, turned_point})
        ASSERT_NE(oracle::run("listgeo '" + file + "' 2>&1").value_or("").find("ModelTransformationTag"),
                  std::string::npos);
    ASSERT_NE(oracle::run("listgeo '" + turned_point + "' 2>&1").value_or("").find("RasterPixelIsPoint"),
              std::string::npos);
    ASSERT_NE(oracle::run("listgeo '" + point + "' 2>&1").value_or("").find("RasterPixelIsPoint"), std::string::npos);

    struct Size {
        int width, height;
    };
    for (const std::string& source : {area, point, turned, turned_point}) {
        const GroundInfo before = ground_of(source);
        for (const Size size : {Size{20, 15}, Size{100, 75}, Size{40, 12}}) {
            const std::string tag = std::filesystem::path(source).stem().string() + " to " +
                                    std::to_string(size.width) + "x" + std::to_string(size.height);
            const std::string target = dir_.file("scaled.tif");
            int32_t status = -1;
            Module_image_utils::rescale_raster_file(source, target, size.width, size.height, status);
            ASSERT_EQ(status, 0) << tag;
            const GroundInfo after = ground_of(target);
            EXPECT_EQ(after.width, size.width) << tag;
            EXPECT_EQ(after.height, size.height) << tag;
            // Within a micrometre: the values are 8-byte reals of metres near 10^7.
            for (std::size_t k = 0; k < after.corners.size(); ++k)
                EXPECT_NEAR(after.corners[k], before.corners[k], 1e-6) << tag << ", corner value " << k;
            const double fx = 40.0 / size.width, fy = 30.0 / size.height;
            EXPECT_NEAR(after.transform[1], before.transform[1] * fx, 1e-9) << tag;
            EXPECT_NEAR(after.transform[2], before.transform[2] * fy, 1e-9) << tag;
            EXPECT_NEAR(after.transform[4], before.transform[4] * fx, 1e-9) << tag;
            EXPECT_NEAR(after.transform[5], before.transform[5] * fy, 1e-9) << tag;
            std::filesystem::remove(target);
        }
    }
    EXPECT_TRUE(ui_->calls.empty());
}

// The doubles of one tag of a little-endian TIFF's first directory; empty when
// the tag is missing or holds no doubles.
std::vector<double> tiff_tag_doubles(const std::string& bytes, uint16_t wanted) {
    auto u16 = [&](std::size_t at) { return static_cast<uint16_t>(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8); };
    auto u32 = [&](std::size_t at) { return static_cast<uint32_t>(u16(at) | uint32_t(u16(at + 2)) << 16); };
    if (bytes.size() < 8 || bytes.compare(0, 4, std::string("II*\0", 4)) != 0) return {};
    const std::size_t ifd = u32(4);
    for (std::size_t e = 0; e < u16(ifd); ++e) {
        const std::size_t entry = ifd + 2 + 12 * e;
        if (u16(entry) != wanted || u16(entry + 2) != 12) continue;
        std::vector<double> values(u32(entry + 4));
        std::memcpy(values.data(), bytes.data() + u32(entry + 8), values.size() * sizeof(double));
        return values;
    }
    return {};
}

// GeoTIFF tags with fewer values than they need (a pixel scale of one value)
// are carried over as they are: the rescale neither reads past them nor fails.
TEST_F(RasterRescale, GeoreferencingTagsTooShortAreLeftAlone) {
    std::string bytes = testsupport::TempDir::read(gdal_geotiff(dir_, "short", 40, 30));
    const std::string scale_entry("\x0e\x83\x0c\x00\x03\x00\x00\x00", 8);  // tag 33550, doubles, 3 of them
    const std::size_t at = bytes.find(scale_entry);
    ASSERT_NE(at, std::string::npos);
    bytes[at + 4] = 1;
    const std::string source = dir_.write("one_scale.tif", bytes);
    ASSERT_EQ(tiff_tag_doubles(bytes, 33550), std::vector<double>{25.0});

    const std::string target = dir_.file("scaled.tif");
    int32_t status = -1;
    Module_image_utils::rescale_raster_file(source, target, 20, 15, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(tiff_tag_doubles(testsupport::TempDir::read(target), 33550), std::vector<double>{25.0});
    // The tie point beside it is still moved to the same ground: (0, 0) stays (0, 0).
    const std::vector<double> ties = tiff_tag_doubles(testsupport::TempDir::read(target), 33922);
    ASSERT_EQ(ties.size(), 6u);
    EXPECT_EQ(ties[3], 500000.0);
    EXPECT_TRUE(ui_->calls.empty());
}

// A TIFF cut short: the image library hands back what it read and says the
// picture may be incomplete. That is a failure, rescaled or copied: status -1,
// the routine's message, no target (and an older target whole).
// Every tie point moves to where its ground lies in the rescaled raster, not the
// first alone: a file placed by three control points, halved.
TEST_F(RasterRescale, EveryTiePointMovesWithTheRaster) {
    const std::string gcps = gdal_geotiff(dir_, "gcps", 40, 30,
                                          "-gcp 0 0 500000 7000000 -gcp 40 0 501000 7000000 -gcp 0 30 500000 6999250");
    const std::string target = dir_.file("gcps_half.tif");
    int32_t status = -1;
    Module_image_utils::rescale_raster_file(gcps, target, 20, 15, status);
    ASSERT_EQ(status, 0);
    const std::vector<double> ties = tiff_tag_doubles(testsupport::TempDir::read(target), 33922);
    ASSERT_EQ(ties.size(), 18u);
    const double raster[3][2] = {{0, 0}, {20, 0}, {0, 15}};
    const double ground[3][2] = {{500000, 7000000}, {501000, 7000000}, {500000, 6999250}};
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_DOUBLE_EQ(ties[6 * k], raster[k][0]) << k;
        EXPECT_DOUBLE_EQ(ties[6 * k + 1], raster[k][1]) << k;
        EXPECT_DOUBLE_EQ(ties[6 * k + 3], ground[k][0]) << k;
        EXPECT_DOUBLE_EQ(ties[6 * k + 4], ground[k][1]) << k;
    }
}

TEST_F(RasterRescale, APictureTheLibraryReadsOnlyInPartIsRefused) {
    const std::string whole = gdal_geotiff(dir_, "whole", 200, 150);
    const std::string cut = dir_.write("cut.tif", testsupport::TempDir::read(whole).substr(0, 4000));
    // GDAL and ImageMagick refuse the cut file; the whole one they read.
    for (const std::string& source : {cut, whole}) {
        const bool read = oracle::run("gdal_translate -q -of GTiff '" + source + "' '" + dir_.file("gdal.tif") +
                                      "' >/dev/null 2>&1")
                              .has_value();
        EXPECT_EQ(read, source == whole) << source;
        EXPECT_EQ(oracle::run("convert '" + source + "' '" + dir_.file("magick.png") + "' >/dev/null 2>&1").has_value(),
                  source == whole)
            << source;
        std::filesystem::remove(dir_.file("gdal.tif"));
        std::filesystem::remove(dir_.file("magick.png"));
    }
    struct Case {
        const char* what;
        std::string target;
        int32_t width, height;
    };
    const Case cases[] = {{"rescaled", dir_.file("half.tif"), 100, 75},
                          {"at its own size", dir_.file("copy.tif"), 200, 150},
                          {"over an older target", dir_.write("older.tif", "older target"), 100, 75}};
    for (const Case& c : cases) {
        ui_->calls.clear();
        int32_t status = 0;
        Module_image_utils::rescale_raster_file(cut, c.target, c.width, c.height, status);
        EXPECT_EQ(status, -1) << c.what;
        if (c.target == dir_.file("older.tif"))
            EXPECT_EQ(testsupport::TempDir::read(c.target), "older target") << c.what;
        else
            EXPECT_FALSE(std::filesystem::exists(c.target)) << c.what;
        ASSERT_EQ(ui_->messages().size(), 1u) << c.what;
        EXPECT_EQ(ui_->messages()[0].rfind("An error occurred while rescaling the raster file: The picture " + cut +
                                               " is damaged: ",
                                           0),
                  0u)
            << ui_->messages()[0];
    }
    // The whole file is rescaled.
    int32_t status = -1;
    Module_image_utils::rescale_raster_file(whole, dir_.file("half.tif"), 100, 75, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(identify(dir_.file("half.tif")), "TIFF 100x75");
}

} // namespace
