#pragma once
// The pictures wrapped on the opening globe and their conversion into the texture
// image. The pictures are drawn by the program itself: an equirectangular map of
// an imaginary world (oceans, continents shaded from lowland green to upland
// brown, ice caps), the same world at every size.
//
// A picture is stored as the system's bitmaps store it: rows from the top, 24 bits
// a pixel as blue, green, red, or 16 bits a pixel as a little-endian 5-5-5 value
// (blue bits 0-4, green 5-9, red 10-14). The texture image has red, green, blue
// bytes, the component varying fastest.
#include <cstdint>
#include <vector>

namespace mainwindow {

struct WorldPicture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bits_per_pixel = 24;
    std::vector<std::uint8_t> bits;  // rows from the top, no padding
};

// The world map at `width` x `height` pixels, 24 bits a pixel.
WorldPicture draw_world_picture(std::int32_t width, std::int32_t height);

// The three built-in sizes: 1024 x 512, 512 x 256 and 256 x 128; `texture_size`
// picks one (1024 and above the largest, 512 to 1023 the middle, else the smallest).
WorldPicture world_picture_for_texture_size(std::int32_t texture_size);

// Red, green, blue bytes of every pixel: 24-bit pixels with their first and third
// bytes exchanged; 16-bit pixels split into their three 5-bit fields, each scaled
// by 255 / 31 to the nearest whole number (halves to even). Other depths give an
// empty image.
std::vector<std::uint8_t> texture_image_of(const WorldPicture& picture);

} // namespace mainwindow
