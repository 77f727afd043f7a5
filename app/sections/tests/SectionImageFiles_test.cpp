// The side files of a section image: the worked geometry, the files' layouts,
// and GDAL reading the bitmap with its world file to the section's coordinates.
#include "app/sections/SectionImageFiles.h"

#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// A section along +x from (0, 0) to (1000, 0), 200 high, shown whole with V 2.
sections::SectionDefinition along_x() {
    sections::SectionDefinition s;
    s.X1 = 0, s.Y1 = 0, s.X2 = 1000, s.Y2 = 0;
    s.Length = 1000;
    s.Top = 100, s.Bottom = -100;
    // With heights doubled, 1000 by 200 is drawn as 1000 by 400, an aspect of 2.5. The 800 by 320
    // pictures below have the same aspect, which is what makes their pixels square.
    s.VerticalRatio = 2;
    s.Zoom = 1, s.VisibleLength = 1000, s.VisibleHeight = 200;
    s.derive_values();
    return s;
}

TEST(SectionImageFilesTest, TheWorkedSectionGivesItsEdgesAndSquarePixels) {
    const auto g = sections::section_image_geometry(along_x(), 800, 320);
    EXPECT_FLOAT_EQ(g.PixelWidth, 1.25f);
    // 200 / 320 is 0.625 of real height for each pixel, times the vertical ratio 2 gives 1.25,
    // equal to the width 1000 / 800.
    EXPECT_FLOAT_EQ(g.PixelHeight, 1.25f);
    EXPECT_FLOAT_EQ(g.LeftX, 0.0f);
    EXPECT_FLOAT_EQ(g.RightX, 1000.0f);
    EXPECT_FLOAT_EQ(g.TopZ, 100.0f);
    EXPECT_FLOAT_EQ(g.BottomZ, -100.0f);
    // A picture without pixels gives a pixel width of 0 instead of a division by zero.
    const auto empty = sections::section_image_geometry(along_x(), 0, 0);
    EXPECT_EQ(empty.PixelWidth, 0.0f);
}

TEST(SectionImageFilesTest, TheSideFilesFollowTheirLayouts) {
    const auto s = along_x();
    const auto g = sections::section_image_geometry(s, 800, 320);
    // The last two numbers are the centre of the top left pixel, half a pixel in from the corner:
    // 0 + 0.625 and 100 - 0.625.
    EXPECT_EQ(sections::section_world_file_text(g),
              "1.25000\r\n0\r\n0\r\n-1.25000\r\n0.62500\r\n99.37500\r\n");
    const std::string crd = sections::section_station_file_text(g, s);
    EXPECT_EQ(crd, "     Station        Depth      East       North\r\n"
                   "0   100        0             0 \r\n"
                   " 1000          100           1000          0 \r\n"
                   " 100           2 \r\n");
    // The path has a folder and a blank in its name: the folder and the extension are left out of
    // the image name, and the blank stays.
    const std::string egb = sections::section_georeference_file_text(g, "/data/cut A.bmp");
    EXPECT_NE(egb.find("    Image = \"cut A\"\r\n    ImageFormat = \"bmp\"\r\n"), std::string::npos);
    EXPECT_NE(egb.find("        TopLeft =  0         0             100 \r\n"), std::string::npos);
    EXPECT_NE(egb.find("        BottomRight =  1000  0            -100 \r\n"), std::string::npos);
    EXPECT_EQ(sections::section_grf_file_text(g, s),
              " 0 \r\n 0 \r\n 100 \r\n1.25000\r\n1.25000\r\n1.00000\r\n0.00000\r\n0.0\r\n0.0\r\n0.0\r\n1.0\r\n");
}

TEST(SectionImageFilesTest, GdalPlacesTheImageAlongTheSectionAndDownFromItsTop) {
    testsupport::TempDir dir;
    QImage image(800, 320, QImage::Format_RGB888);
    image.fill(Qt::white);
    const std::string bitmap = dir.file("section.bmp");
    ASSERT_TRUE(image.save(QString::fromStdString(bitmap), "BMP"));
    // The size passed has to match the bitmap saved above, since the pixel size is worked out from
    // it.
    sections::write_section_image_files(bitmap, along_x(), 800, 320);
    const auto out = oracle::run("gdalinfo -json '" + bitmap + "'");
    ASSERT_TRUE(out) << "gdalinfo is needed";
    // GDAL reports the outer corner of the top left pixel, so the world file's 0.625 and 99.375
    // come back as 0 and 100. The negative last term makes rows run downwards from the section's
    // top.
    EXPECT_NE(out->find("\"geoTransform\":[\n    0.0,\n    1.25,\n    0.0,\n    100.0,\n    0.0,\n    -1.25\n  ]"),
              std::string::npos)
        << *out;
}

} // namespace
