// Capture of the view's framebuffer as 24-bit BMP pixels and headers; the bitmap
// written from them is read back by ImageMagick.
#include "app/graphics/Module_OpenGL_graphics_capture.h"

#include <GL/gl.h>

#include <fstream>
#include <regex>

#include <gtest/gtest.h>

#include "app/graphics/Module_output_VRML_defs.h"
#include "app/graphics/tests/PrimitiveTestSupport.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

namespace mog = Module_OpenGL_graphics;

// Both programs are given by full path, so PATH plays no part. The read-back test asserts that
// they exist, so a machine without them fails that test instead of skipping it.
constexpr const char* kIdentify = "/usr/bin/identify";
constexpr const char* kConvert = "/usr/bin/convert";

class CaptureTest : public primitive_test::PrimitiveGlTest {
protected:
    void SetUp() override {
        PrimitiveGlTest::SetUp();
        // display_options() is shared state that outlives a test. -1 selects blue-green-red order
        // and one test sets 0, so the value is put back both here and in TearDown.
        Module_output_VRML_defs::display_options().rgb_pixels = -1;
        // Left half red, right half blue, the top row (y 255) green.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // One unit becomes one pixel of the 256-pixel view, so the corners given to fill() are
        // window pixels and can be compared directly with the capture rectangles below.
        glOrtho(0, 256, 0, 256, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        fill(0, 0, 128, 256, 1, 0, 0);
        fill(128, 0, 256, 256, 0, 0, 1);
        // Drawn last so that it covers row 255 of both halves; drawn earlier, it would be painted
        // over.
        fill(0, 255, 256, 256, 0, 1, 0);
        glFinish();
    }
    void TearDown() override {
        Module_output_VRML_defs::display_options().rgb_pixels = -1;
        PrimitiveGlTest::TearDown();
    }
    static void fill(float x0, float y0, float x1, float y1, float r, float g, float b) {
        glColor3f(r, g, b);
        glRectf(x0, y0, x1, y1);
    }
};

TEST_F(CaptureTest, RowsArePaddedToFourBytesAndPixelsAreBlueGreenRed) {
    const struct {
        std::int32_t width;
        // Three bytes a pixel, rounded up to a multiple of four: width 5 gives 15, stored as 16;
        // width 6 gives 18, stored as 20; width 4 gives 12 and needs no padding.
        std::size_t row_size;
    } cases[] = {{4, 12}, {5, 16}, {6, 20}, {7, 24}, {1, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        std::int32_t width = 0, height = 0;
        // Columns 126 .. from the red half into the blue, three rows.
        mog::read_frame_buffer({126, 10, c.width, 3}, width, height, -1);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, 3);
        const auto& pixels = mog::frame_capture().frame_pixels;
        // A fatal check, because the loop below indexes raw memory and relies on three full rows
        // being there.
        ASSERT_EQ(pixels.size(), c.row_size * 3);
        for (std::size_t row = 0; row < 3; ++row) {
            const std::uint8_t* p = pixels.data() + row * c.row_size;
            EXPECT_EQ(p[0], 0);  // blue first
            EXPECT_EQ(p[2], 255);  // red of the first (red) pixel
            // Columns 126 and 127 are red, so blue starts with the third pixel, at byte 6. A
            // one-pixel row has only four bytes, and p[6] would land in the next row.
            if (c.width > 2) {
                EXPECT_EQ(p[6], 255);  // the third pixel is blue
                EXPECT_EQ(p[8], 0);
            }
            for (std::size_t pad = 3 * c.width; pad < c.row_size; ++pad) EXPECT_EQ(p[pad], 0) << "padding";
        }
    }
}

TEST_F(CaptureTest, WithRgbPixelsOffTheBytesStayRedGreenBlue) {
    Module_output_VRML_defs::display_options().rgb_pixels = 0;
    std::int32_t width = 0, height = 0;
    mog::read_frame_buffer({0, 0, 1, 1}, width, height, -1);
    const auto& pixels = mog::frame_capture().frame_pixels;
    // Padding is still on here: one pixel of three bytes fills a row of four.
    ASSERT_EQ(pixels.size(), 4u);
    EXPECT_EQ(pixels[0], 255);
    EXPECT_EQ(pixels[2], 0);
}

TEST_F(CaptureTest, UnpaddedRowsHoldThreeBytesAPixel) {
    std::int32_t width = 0, height = 0;
    // The last argument 0 turns padding off, so two rows of five pixels take 2 * 15 = 30 bytes,
    // where padded rows would take 32.
    mog::read_frame_buffer({127, 0, 5, 2}, width, height, 0);
    const auto& pixels = mog::frame_capture().frame_pixels;
    ASSERT_EQ(pixels.size(), 30u);
    EXPECT_EQ(pixels[15 + 2], 255) << "second row starts right after 15 bytes with the red pixel";
    EXPECT_EQ(pixels[15 + 3], 255) << "then the blue one";
}

TEST_F(CaptureTest, HeadersDescribeTheBitmap) {
    std::int32_t width = 0, height = 0;
    mog::read_frame_buffer({0, 0, 100, 50}, width, height, -1);
    const auto& capture = mog::frame_capture();
    EXPECT_EQ(capture.frame_file_header.bfType, 0x4D42);
    // 100 pixels make 300 bytes, already a multiple of four; 50 such rows are 15000 bytes, plus 54
    // bytes of headers.
    EXPECT_EQ(capture.frame_file_header.bfSize, 15054u);
    EXPECT_EQ(capture.frame_file_header.bfOffBits, 54u);
    EXPECT_EQ(capture.frame_info_header.biSize, 40u);
    EXPECT_EQ(capture.frame_info_header.biWidth, 100);
    EXPECT_EQ(capture.frame_info_header.biHeight, 50);
    EXPECT_EQ(capture.frame_info_header.biPlanes, 1);
    EXPECT_EQ(capture.frame_info_header.biBitCount, 24);
    EXPECT_EQ(capture.frame_info_header.biSizeImage, 15000u);
    EXPECT_EQ(capture.frame_info_header.biXPelsPerMeter, 2952);
    EXPECT_EQ(capture.frame_info_header.biYPelsPerMeter, 2952);
    const auto bytes = mog::frame_bitmap_headers();
    // The file form is 14 bytes of file header and 40 of info header with no gap between fields,
    // whatever alignment the structs have in memory.
    ASSERT_EQ(bytes.size(), 54u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    // The size is stored low byte first: 15054 is 0x3ACE, so byte 2 is 0xCE and byte 3 is 0x3A.
    EXPECT_EQ(bytes[2] | bytes[3] << 8, 15054);
}

TEST_F(CaptureTest, NothingIsReadBeforeOpenGlIsReady) {
    std::int32_t width = 0, height = 0;
    mog::read_frame_buffer({0, 0, 4, 4}, width, height, -1);
    graphics::drawing_state().gl_view_dc = 0;
    // -7 can't come from a read, so finding it afterwards proves that the outputs were left alone.
    // The earlier 4 x 4 capture, 4 rows of 12 bytes, must survive as well.
    std::int32_t width2 = -7, height2 = -7;
    mog::read_frame_buffer({0, 0, 9, 9}, width2, height2, -1);
    EXPECT_EQ(width2, -7);
    EXPECT_EQ(height2, -7);
    EXPECT_EQ(mog::frame_capture().frame_pixels.size(), 48u);
    EXPECT_EQ(mog::frame_capture().frame_info_header.biWidth, 4);
}

// The colour ImageMagick reads at (x, y) of a file, as "#RRGGBB".
std::string oracle_pixel(const std::string& path, int x, int y) {
    // The txt: output has one line per pixel, starting with "x,y:", and depth 8 keeps the colour
    // to six hex digits. An empty result stands for failure and equals no expected colour.
    const auto text = oracle::run(std::string(kConvert) + " '" + path + "' -depth 8 txt:- 2>/dev/null");
    if (!text) return "";
    const std::regex line("^" + std::to_string(x) + "," + std::to_string(y) + ": .*(#[0-9A-F]{6}).*");
    for (const std::string& row : oracle::lines_of(*text)) {
        std::smatch match;
        if (std::regex_match(row, match, line)) return match[1];
    }
    return "";
}

TEST_F(CaptureTest, ABitmapWrittenFromTheCaptureReadsBackInImageMagick) {
    ASSERT_TRUE(oracle::program_exists(kIdentify) && oracle::program_exists(kConvert));
    std::int32_t width = 0, height = 0;
    mog::read_frame_buffer({125, 252, 7, 4}, width, height, -1);  // reaches the green top row
    testsupport::TempDir dir;
    const std::string path = dir.file("view.bmp");
    {
        // The inner block closes the stream, so all bytes are on disk before the other programs
        // open the file.
        std::ofstream out(path, std::ios::binary);
        const auto headers = mog::frame_bitmap_headers();
        out.write(reinterpret_cast<const char*>(headers.data()), static_cast<std::streamsize>(headers.size()));
        const auto& pixels = mog::frame_capture().frame_pixels;
        out.write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    }
    const auto described = oracle::run(std::string(kIdentify) + " -format '%m %w %h %z' '" + path + "'");
    ASSERT_TRUE(described.has_value());
    EXPECT_EQ(*described, "BMP3 7 4 8");
    // A bitmap with positive height stores its bottom row first, as the capture does, while
    // ImageMagick counts y from the top. Picture row 0 is therefore view row 255, and row 3 is
    // view row 252, with column 125 red and column 131 blue.
    EXPECT_EQ(oracle_pixel(path, 0, 0), "#00FF00") << "the top row of the picture is the view's top row";
    EXPECT_EQ(oracle_pixel(path, 0, 3), "#FF0000");
    EXPECT_EQ(oracle_pixel(path, 6, 3), "#0000FF");
}

} // namespace
