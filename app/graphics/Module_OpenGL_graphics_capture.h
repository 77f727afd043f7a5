#pragma once
// Capture of the 3D view's pixels as the pixel data of a 24-bit bottom-up BMP
// image, with the BMP file header (14 bytes) and information header (40 bytes)
// that describe it. The callers write headers and pixels as a .bmp file or hand
// them to the AVI writer as a frame.
//
// Layout of frame_pixels: the bottom row first; each row holds width pixels of 3
// bytes (blue, green, red while the RGBPixels display option is on, else red,
// green, blue) followed by 0 to 3 padding bytes up to a multiple of 4.
//
// The view draws into a framebuffer object (there is no front buffer to read);
// the capture reads the colour buffer of the framebuffer bound for reading: the
// framebuffer object's colour attachment when one is bound, else the back buffer
// of the default framebuffer.
#include <array>
#include <cstdint>
#include <vector>

namespace Module_OpenGL_graphics {

inline constexpr std::uint16_t kBitmapType = 0x4D42;       // "BM"
inline constexpr std::uint32_t kBitmapFileHeaderSize = 14;
inline constexpr std::uint32_t kBitmapInfoHeaderSize = 40;
inline constexpr std::int32_t kBitmapPixelsPerMetre = 2952;

struct BitmapFileHeader {
    std::uint16_t bfType = 0;
    std::uint32_t bfSize = 0;       // whole file: pixel bytes + 54
    std::uint16_t bfReserved1 = 0;
    std::uint16_t bfReserved2 = 0;
    std::uint32_t bfOffBits = 0;    // 54
};

struct BitmapInfoHeader {
    std::uint32_t biSize = 0;       // 40
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0;      // positive: bottom-up rows
    std::uint16_t biPlanes = 0;     // 1
    std::uint16_t biBitCount = 0;   // 24
    std::uint32_t biCompression = 0;
    std::uint32_t biSizeImage = 0;  // row size x height
    std::int32_t biXPelsPerMeter = 0;
    std::int32_t biYPelsPerMeter = 0;
    std::uint32_t biClrUsed = 0;
    std::uint32_t biClrImportant = 0;
};

// The results of the last capture, overwritten by every capture.
struct FrameCapture {
    std::vector<std::uint8_t> frame_pixels;
    BitmapFileHeader frame_file_header;
    BitmapInfoHeader frame_info_header;
};

FrameCapture& frame_capture();

// Reads the rectangle `viewport` (x, y, width, height as OpenGL reports the
// viewport) of the view into frame_capture() and sets `width` and `height` to
// its size. With `pad_rows` true (every caller's choice) rows are padded to a
// multiple of 4 bytes; with false they are 3 x width bytes. Nothing happens,
// and everything keeps its old value, while OpenGL is not ready.
void read_frame_buffer(const std::array<std::int32_t, 4>& viewport, std::int32_t& width, std::int32_t& height,
                       std::int16_t pad_rows);

// The 54 bytes of the two headers of the last capture, little-endian and packed,
// as they open a .bmp file.
std::vector<std::uint8_t> frame_bitmap_headers();

} // namespace Module_OpenGL_graphics
