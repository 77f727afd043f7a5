/*
 * Draws a made-up world map pixel by pixel and turns such pictures into texture bytes. Each
 * pixel's longitude and latitude become a point on the unit sphere, a height there is summed from
 * fixed waves, and latitude and height pick an ice, sea or land colour. Nothing is kept between
 * calls, so the same size gives the same picture again.
 */
#include "app/mainwindow/WorldPicture.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/BasicNumbers.h"

namespace mainwindow {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Heights of the terrain field below this are sea.
constexpr double kSeaLevel = -0.2;

// A smooth pseudo-random field over the sphere: a sum of waves along fixed
// directions, so that the map joins up across the date line and at the poles.
double terrain(double x, double y, double z) {
    struct Wave {
        double dx, dy, dz, frequency, phase, weight;
    };
    // Frequencies rise as weights fall, so the first waves lay out the continents and the last
    // only roughen the coasts. The weights add up to 4.24, which bounds the field to -4.24 to
    // 4.24.
    static constexpr std::array<Wave, 10> kWaves = {{
        {0.62, 0.48, 0.62, 2.1, 0.3, 1.00},  {-0.71, 0.40, 0.58, 2.7, 1.9, 0.80},
        {0.20, -0.90, 0.39, 3.3, 4.1, 0.65}, {0.85, 0.10, -0.52, 4.2, 2.2, 0.50},
        {-0.33, -0.55, -0.77, 5.1, 0.7, 0.40}, {0.45, 0.85, -0.28, 6.8, 3.3, 0.30},
        {-0.90, 0.20, -0.39, 8.3, 5.2, 0.22}, {0.10, 0.30, 0.95, 10.7, 1.1, 0.16},
        {0.70, -0.70, 0.14, 13.9, 2.8, 0.12}, {-0.25, 0.94, 0.23, 17.3, 4.6, 0.09},
    }};
    double sum = 0.0;
    for (const Wave& w : kWaves) sum += w.weight * std::sin(w.frequency * (w.dx * x + w.dy * y + w.dz * z) + w.phase);
    return sum;
}

std::array<std::uint8_t, 3> colour_at(double longitude, double latitude) {
    const double x = std::cos(latitude) * std::cos(longitude);
    const double y = std::cos(latitude) * std::sin(longitude);
    const double z = std::sin(latitude);
    const double height = terrain(x, y, z);
    const double polar = std::abs(latitude) / (kPi / 2);
    // Ice is tested before height, so it covers sea and land alike. Its edge waves between 0.82
    // and 0.90 of the way to the pole (73.8 to 81 degrees); the whole factor 5 makes the edge meet
    // at the date line.
    if (polar > 0.86 + 0.04 * std::sin(5 * longitude)) return {240, 245, 250};  // ice
    if (height < kSeaLevel) {
        // Ocean, darker with depth.
        const double depth = std::clamp((kSeaLevel - height) / 2.0, 0.0, 1.0);
        // A height of -1.2 gives depth 0.5 and the colour 20, 65, 155; from -2.2 down the colour
        // stays at 10, 40, 120.
        return {static_cast<std::uint8_t>(30 - 20 * depth), static_cast<std::uint8_t>(90 - 50 * depth),
                static_cast<std::uint8_t>(190 - 70 * depth)};
    }
    // Land from green lowland to brown upland.
    const double rise = std::clamp((height - kSeaLevel) / 1.8, 0.0, 1.0);
    return {static_cast<std::uint8_t>(60 + 110 * rise), static_cast<std::uint8_t>(140 - 40 * rise),
            static_cast<std::uint8_t>(50 + 20 * rise)};
}

} // namespace

WorldPicture draw_world_picture(std::int32_t width, std::int32_t height) {
    WorldPicture picture;
    picture.width = width;
    picture.height = height;
    picture.bits.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    std::size_t at = 0;
    for (std::int32_t row = 0; row < height; ++row) {
        // Angles are taken at pixel centres, from north to south: with 128 rows the first lies at
        // about 89.3 degrees, not on the pole itself.
        const double latitude = kPi / 2 - (row + 0.5) * kPi / height;
        for (std::int32_t column = 0; column < width; ++column) {
            const double longitude = -kPi + (column + 0.5) * 2 * kPi / width;
            const auto rgb = colour_at(longitude, latitude);
            // Blue goes first, as the 24-bit layout wants; texture_image_of swaps it back.
            picture.bits[at++] = rgb[2];
            picture.bits[at++] = rgb[1];
            picture.bits[at++] = rgb[0];
        }
    }
    return picture;
}

WorldPicture world_picture_for_texture_size(std::int32_t texture_size) {
    if (texture_size >= 1024) return draw_world_picture(1024, 512);
    if (texture_size >= 512) return draw_world_picture(512, 256);
    return draw_world_picture(256, 128);
}

std::vector<std::uint8_t> texture_image_of(const WorldPicture& picture) {
    const std::size_t pixels = static_cast<std::size_t>(std::max(picture.width, 0)) *
                               static_cast<std::size_t>(std::max(picture.height, 0));
    std::vector<std::uint8_t> image;
    // Fewer bytes than the stated size needs leave the image empty; surplus bytes are ignored.
    if (picture.bits_per_pixel == 24 && picture.bits.size() >= pixels * 3) {
        image.assign(picture.bits.begin(), picture.bits.begin() + static_cast<std::ptrdiff_t>(pixels * 3));
        for (std::size_t p = 0; p < pixels; ++p) std::swap(image[3 * p], image[3 * p + 2]);
    } else if (picture.bits_per_pixel == 16 && picture.bits.size() >= pixels * 2) {
        image.resize(pixels * 3);
        const auto scale = [](unsigned field) {
            return static_cast<std::uint8_t>(base::CInt(field * 255.0 / 31.0));
        };
        for (std::size_t p = 0; p < pixels; ++p) {
            // Bytes 1F 7C make 0x7C1F: red 31, green 0, blue 31, so the pixel becomes 255, 0, 255.
            const unsigned value = picture.bits[2 * p] | (static_cast<unsigned>(picture.bits[2 * p + 1]) << 8);
            image[3 * p] = scale((value >> 10) & 0x1F);
            image[3 * p + 1] = scale((value >> 5) & 0x1F);
            image[3 * p + 2] = scale(value & 0x1F);
        }
    }
    return image;
}

} // namespace mainwindow
