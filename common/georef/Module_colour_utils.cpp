/*
 * Turns colour values into red, green and blue through one shared table. build_colour_palette
 * fills a palette the caller passes, while colour_value_to_rgb reads only the one from
 * colour_palette(), so that one must be built first; until then lookups in 0..4095 give black.
 */
#include "common/georef/Module_colour_utils.h"

#include <cmath>
#include <stdexcept>

namespace Module_colour_utils {

namespace {

constexpr int32_t kRainbowColours = 236;
constexpr double kColourValues = 4096.0;

void check(int entry, int component) {
    // Without this test entry 256 of red would silently reach entry 0 of green, since the
    // components lie end to end.
    if (entry < 0 || entry >= kPaletteEntryCount || component < 0 || component > 2)
        throw std::out_of_range("palette entry out of range");
}

// Hue from blue (240 degrees) down to red (0) at full saturation and value.
void rainbow(double t, int32_t& r, int32_t& g, int32_t& b) {
    const double h = (1.0 - t) * 4.0;  // 4 blue .. 0 red, in sixths of the circle
    // Sector 4 arises only at t = 0, where the default case gives pure blue.
    const int sector = static_cast<int>(std::floor(h));
    const double f = h - sector;
    const auto up = static_cast<int32_t>(std::lround(255 * f)), down = static_cast<int32_t>(std::lround(255 * (1 - f)));
    switch (sector) {
    case 0: r = 255, g = up, b = 0; break;        // red to yellow
    case 1: r = down, g = 255, b = 0; break;      // yellow to green
    case 2: r = 0, g = 255, b = up; break;        // green to cyan
    case 3: r = 0, g = down, b = 255; break;      // cyan to blue
    default: r = 0, g = 0, b = 255; break;
    }
}

} // namespace

int32_t& PaletteEntries::at(int entry, int component) {
    check(entry, component);
    // Green of entry 5 is at 1 * 256 + 5 = 261.
    return values[static_cast<std::size_t>(component * kPaletteEntryCount + entry)];
}

int32_t PaletteEntries::at(int entry, int component) const {
    check(entry, component);
    return values[static_cast<std::size_t>(component * kPaletteEntryCount + entry)];
}

ColourPalette& colour_palette() {
    static ColourPalette palette;
    return palette;
}

int32_t build_colour_palette(ColourPalette& palette, int32_t scheme_code, int32_t& read_status) {
    read_status = 0;
    palette.scheme_code = scheme_code;
    // Clearing everything keeps entry 0, the one for negative values, black.
    palette.palette_entries = PaletteEntries{};
    palette.palette_size = kRainbowColours;
    for (int k = 1; k <= kRainbowColours; ++k) {
        int32_t r = 0, g = 0, b = 0;
        // Dividing by 235 makes entry 1 exactly blue and entry 236 exactly red.
        rainbow((k - 1) / static_cast<double>(kRainbowColours - 1), r, g, b);
        palette.palette_entries.at(k, 0) = r;
        palette.palette_entries.at(k, 1) = g;
        palette.palette_entries.at(k, 2) = b;
    }
    return scheme_code;
}

void colour_value_to_rgb(int32_t value, float& red, float& green, float& blue) {
    const ColourPalette& p = colour_palette();
    // With 236 colours, 0 gives entry 1 and 4095 gives floor(234.94) + 1 = 235.
    const int index = value < 0 ? 0 : static_cast<int>(std::floor(value / kColourValues * (p.palette_size - 1))) + 1;
    red = static_cast<float>(p.palette_entries.at(index, 0)) / 255.0f;
    green = static_cast<float>(p.palette_entries.at(index, 1)) / 255.0f;
    blue = static_cast<float>(p.palette_entries.at(index, 2)) / 255.0f;
}

} // namespace Module_colour_utils
