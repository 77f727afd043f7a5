/*
 * Reads a rectangle of the view's pixels back from OpenGL and describes it with the two headers of
 * a 24-bit BMP. Each capture replaces the pixels and headers held in one process-wide object,
 * where callers also pick up the pixels. The headers are turned into bytes in a separate step from
 * that same object, so they must be taken after the capture they belong to and before the next
 * one.
 */
#include "app/graphics/Module_OpenGL_graphics_capture.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <utility>

#include "app/graphics/Module_output_VRML_defs.h"
#include "app/scene/DrawingState.h"
#include "base/BasicNumbers.h"
#include "base/ByteWriter.h"

namespace Module_OpenGL_graphics {

namespace {
constexpr std::uint16_t kBitsPerPixel = 24;
constexpr std::uint32_t kUncompressed = 0;
constexpr std::int64_t kBytesPerPixel = 3;

// Restores the read buffer and pack alignment the caller had.
class ReadStateGuard {
public:
    // The read buffer setting belongs to the framebuffer bound for reading, so that binding must
    // not change while the guard lives; otherwise the destructor would set the read buffer of
    // another framebuffer.
    ReadStateGuard() {
        glGetIntegerv(GL_READ_BUFFER, &read_buffer_);
        glGetIntegerv(GL_PACK_ALIGNMENT, &alignment_);
    }
    ~ReadStateGuard() {
        glReadBuffer(static_cast<GLenum>(read_buffer_));
        glPixelStorei(GL_PACK_ALIGNMENT, alignment_);
    }
    ReadStateGuard(const ReadStateGuard&) = delete;
    ReadStateGuard& operator=(const ReadStateGuard&) = delete;

private:
    GLint read_buffer_ = GL_BACK;
    GLint alignment_ = 4;
};
} // namespace

FrameCapture& frame_capture() {
    static FrameCapture capture;
    return capture;
}

void read_frame_buffer(const std::array<std::int32_t, 4>& viewport, std::int32_t& width, std::int32_t& height,
                       std::int16_t pad_rows) {
    if (graphics::drawing_state().gl_view_dc == 0) return;
    const std::int16_t x = base::CInt(viewport[0]);
    const std::int16_t y = base::CInt(viewport[1]);
    width = viewport[2];
    height = viewport[3];
    const bool padded = pad_rows != 0;
    // A width of 5 gives 15 bytes, padded to 16. The 64-bit constant makes the whole product
    // 64-bit.
    std::int64_t row_size = kBytesPerPixel * width;
    if (padded)
        while (row_size % 4 != 0) ++row_size;

    FrameCapture& capture = frame_capture();
    // OpenGL never reports a negative viewport size; such a rectangle reads nothing.
    const std::int64_t rows = height > 0 && width > 0 ? height : 0;
    capture.frame_pixels.assign(static_cast<std::size_t>(row_size * rows), 0);
    if (width > 0 && height > 0) {
        ReadStateGuard guard;
        GLint framebuffer = 0;
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &framebuffer);
        // GL_BACK exists only in the default framebuffer; selecting it with a framebuffer object
        // bound is an OpenGL error.
        glReadBuffer(framebuffer != 0 ? GL_COLOR_ATTACHMENT0 : GL_BACK);
        // The alignment must agree with row_size: with 4 on unpadded rows of 15 bytes OpenGL would
        // step 16 bytes a row and write past the end of the vector.
        glPixelStorei(GL_PACK_ALIGNMENT, padded ? 4 : 1);
        glReadPixels(x, y, width, height, GL_RGB, GL_UNSIGNED_BYTE, capture.frame_pixels.data());
    }

    if (Module_output_VRML_defs::display_options().rgb_pixels != 0) {
        for (std::int64_t row = 0; row < rows; ++row) {
            std::uint8_t* pixel = capture.frame_pixels.data() + row * row_size;
            for (std::int32_t column = 0; column < width; ++column, pixel += kBytesPerPixel)
                std::swap(pixel[0], pixel[2]);
        }
    }

    const auto image_size = static_cast<std::uint32_t>(row_size * rows);
    BitmapFileHeader& file = capture.frame_file_header;
    file.bfType = kBitmapType;
    // A padded capture of 5 x 2 pixels has 32 image bytes and a file size of 86. An empty
    // rectangle still gets headers, with an image size of 0.
    file.bfSize = image_size + kBitmapFileHeaderSize + kBitmapInfoHeaderSize;
    file.bfReserved1 = 0;
    file.bfReserved2 = 0;
    file.bfOffBits = kBitmapFileHeaderSize + kBitmapInfoHeaderSize;
    BitmapInfoHeader& info = capture.frame_info_header;
    info.biSize = kBitmapInfoHeaderSize;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = kBitsPerPixel;
    info.biCompression = kUncompressed;
    info.biSizeImage = image_size;
    info.biXPelsPerMeter = kBitmapPixelsPerMetre;
    info.biYPelsPerMeter = kBitmapPixelsPerMetre;
    info.biClrUsed = 0;
    info.biClrImportant = 0;
}

std::vector<std::uint8_t> frame_bitmap_headers() {
    const FrameCapture& capture = frame_capture();
    const BitmapFileHeader& file = capture.frame_file_header;
    const BitmapInfoHeader& info = capture.frame_info_header;
    // Written field by field because the structs hold alignment padding: bfSize lies at offset 4
    // in memory but at offset 2 in the file. The order of the calls is the file layout.
    base::ByteWriter out;
    out.u16(file.bfType);
    out.u32(file.bfSize);
    out.u16(file.bfReserved1);
    out.u16(file.bfReserved2);
    out.u32(file.bfOffBits);
    out.u32(info.biSize);
    out.i32(info.biWidth);
    out.i32(info.biHeight);
    out.u16(info.biPlanes);
    out.u16(info.biBitCount);
    out.u32(info.biCompression);
    out.u32(info.biSizeImage);
    out.i32(info.biXPelsPerMeter);
    out.i32(info.biYPelsPerMeter);
    out.u32(info.biClrUsed);
    out.u32(info.biClrImportant);
    return out.take();
}

} // namespace Module_OpenGL_graphics
