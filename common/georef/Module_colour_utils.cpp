// The program-wide colour palette: building it for a colour scheme and colouring
// values through it.
#include "common/georef/Module_colour_utils.h"

#include <cmath>
#include <stdexcept>

#include "base/BasicNumbers.h"
#include "quantrel.h"

namespace Module_colour_utils {

namespace {

constexpr double kDegreesPerRadian = 57.29577951;

// Palette sizes by scheme.
constexpr int32_t kRampEntries = 236;       // schemes 1, 2, -2
constexpr int32_t kCubeEntries = 216;       // schemes 7, 8
constexpr int32_t kShadedEntries = 225;     // schemes -5, 4, 5, 6: 15 x 15
constexpr int kShadeSteps = 15;
constexpr float kShadeDivisor = 7.7777f;    // block k shades by (k - 7) / 7.7777

// Schemes that may interpolate in a colour-table file.
bool scheme_reads_table(int32_t code) {
    return code == 2 || code == -2 || code == 5 || code == -5 || code == 6 || code == 8;
}

// A component 0..1 as a palette byte: the nearest integer to c x 255 (in single
// precision, as the colour arithmetic runs), halves to even.
int32_t component_byte(float c) {
    const float scaled = c * 255.0f;
    return base::CLng(scaled);
}

void store_clcrgb(PaletteEntries& entries, int entry, float v, float shade, int32_t code, int32_t ntab,
                  const ColourRampTable& table) {
    const float contrast = 1.0f;
    float r = 0.0f, g = 0.0f, b = 0.0f;
    CLCRGB(&v, &shade, &contrast, &code, &ntab, table.data(), &r, &g, &b);
    entries.at(entry, 0) = component_byte(r);
    entries.at(entry, 1) = component_byte(g);
    entries.at(entry, 2) = component_byte(b);
}

// Grey entries of the sun-shading palette, one per pair of surface slopes
// (a, b from -7 to 7 in steps of 12 degrees).
void fill_sun_shading(PaletteEntries& entries, float azimuth, float inclination, float contrast) {
    const double a_rad = azimuth / kDegreesPerRadian;
    const double i_rad = inclination / kDegreesPerRadian;
    const double lx = std::cos(i_rad) * std::sin(a_rad);
    const double ly = std::cos(i_rad) * std::cos(a_rad);
    const double lz = std::sin(i_rad);
    const double darkest = std::cos((180.0 - inclination) / kDegreesPerRadian);
    double brightest = 1.0;
    if (contrast > 0.0f) {
        brightest = 1.0 / contrast;
        if (brightest <= darkest) brightest = 1.0 / contrast + darkest;
    }
    for (int i = 1; i <= kShadedEntries; ++i) {
        const int a = (i - 1) / kShadeSteps - 7;
        const int b = (i - 1) % kShadeSteps - 7;
        const double sa = std::sin(a * 180.0 / kShadeSteps / kDegreesPerRadian);
        const double sb = std::sin(b * 180.0 / kShadeSteps / kDegreesPerRadian);
        const double cross = 1.0 - (sa * sb) * (sa * sb);
        const double nx = sa * std::sqrt((1.0 - sb * sb) / cross);
        const double ny = sb * std::sqrt((1.0 - sa * sa) / cross);
        const double nz = std::sqrt(std::max(0.0, 1.0 - nx * nx - ny * ny));
        double s = (lx * nx + ly * ny + lz * nz - darkest) / (brightest - darkest);
        s = std::min(1.0, std::max(0.0, s));
        const double grey = (s + 0.15) / 1.2;
        const int32_t level = base::CLng(grey * 255.0);
        entries.at(i, 0) = level;
        entries.at(i, 1) = level;
        entries.at(i, 2) = level;
    }
}

} // namespace

int32_t& PaletteEntries::at(int entry, int component) {
    if (entry < 0 || entry >= kPaletteEntryCount || component < 0 || component > 2)
        throw std::out_of_range("Subscript out of range");
    return values[static_cast<size_t>(component * kPaletteEntryCount + entry)];
}

int32_t PaletteEntries::at(int entry, int component) const {
    return const_cast<PaletteEntries*>(this)->at(entry, component);
}

std::array<int32_t, 3 * kPaletteEntryCount> PaletteEntries::renderer_colours() const {
    // COLOURS(k, c) of the renderers is entry k: shift each channel down by one.
    std::array<int32_t, 3 * kPaletteEntryCount> colours{};
    for (int c = 0; c < 3; ++c)
        for (int k = 1; k < kPaletteEntryCount; ++k)
            colours[static_cast<size_t>(c * kPaletteEntryCount + k - 1)] = at(k, c);
    return colours;
}

float& ColourRampTable::at(int row, int component) {
    if (row < 1 || row > kColourTableRows || component < 0 || component > 2)
        throw std::out_of_range("Subscript out of range");
    return values[static_cast<size_t>(component * kColourTableRows + row - 1)];
}

float ColourRampTable::at(int row, int component) const {
    return const_cast<ColourRampTable*>(this)->at(row, component);
}

ColourPalette& colour_palette() {
    static ColourPalette palette;
    return palette;
}

void reset_colour_palette() { colour_palette() = ColourPalette{}; }

int32_t build_colour_palette(int32_t& scheme_code, float& sun_azimuth, float& sun_inclination,
                             float& shade_contrast, int32_t& palette_size, PaletteEntries& palette_entries,
                             int32_t& user_colour_count, std::vector<int32_t>& user_colours,
                             std::string& colour_table_file, int32_t& colour_table_count,
                             ColourRampTable& colour_table, int32_t& read_status) {
    const int32_t code = scheme_code;
    switch (code) {
    case 1: case 2: case -2: palette_size = kRampEntries; break;
    case 7: case 8: palette_size = kCubeEntries; break;
    case -5: case 4: case 5: case 6: palette_size = kShadedEntries; break;
    case 3: palette_size = user_colour_count; break;
    default: break;  // a code the table does not list keeps the size it had
    }

    if (!colour_table_file.empty() && scheme_reads_table(code))
        read_colour_table_file(colour_table_file, colour_table_count, colour_table, read_status);
    else
        colour_table_count = 0;

    if (code == 3) {
        for (int i = 1; i <= user_colour_count; ++i) {
            if (i > static_cast<int>(user_colours.size())) throw std::out_of_range("Subscript out of range");
            const int32_t packed = user_colours[static_cast<size_t>(i - 1)];
            palette_entries.at(i, 0) = packed & 0xFF;
            palette_entries.at(i, 1) = (packed >> 8) & 0xFF;
            palette_entries.at(i, 2) = (packed >> 16) & 0xFF;
        }
    } else if (code == 4) {
        fill_sun_shading(palette_entries, sun_azimuth, sun_inclination, shade_contrast);
    } else if (code == 5 || code == 6) {
        for (int k = 0; k < kShadeSteps; ++k)
            for (int j = 0; j < kShadeSteps; ++j) {
                const float v = static_cast<float>(j) / 14.0f;
                const float shade = static_cast<float>(k - 7) / kShadeDivisor;
                store_clcrgb(palette_entries, kShadeSteps * k + j + 1, v, shade, code, colour_table_count,
                             colour_table);
            }
    } else {
        // A one-entry ramp takes the colour of V = 0 (0 / 0 would be no number).
        const float span = static_cast<float>(palette_size - 1);
        for (int i = 1; i <= palette_size; ++i) {
            const float v = span > 0.0f ? static_cast<float>(i - 1) / span : 0.0f;
            store_clcrgb(palette_entries, i, v, 0.0f, code, colour_table_count, colour_table);
        }
    }
    return code;
}

int32_t build_colour_palette(ColourPalette& palette, int32_t scheme_code, int32_t& read_status) {
    int32_t code = scheme_code;
    palette.scheme_code = build_colour_palette(
        code, palette.sun_azimuth, palette.sun_inclination, palette.shade_contrast, palette.palette_size,
        palette.palette_entries, palette.user_colour_count, palette.user_colours, palette.colour_table_file,
        palette.colour_table_count, palette.colour_table, read_status);
    return palette.scheme_code;
}

int32_t colour_value_to_palette_index(int32_t value) {
    const ColourPalette& palette = colour_palette();
    const int64_t v = value;
    switch (palette.scheme_code) {
    case 3:
        return value - 1;
    case 4:
        return static_cast<int32_t>(15 * ((v / 256) * 15 / 256) + ((v % 256) * 15 / 256));
    case 5: case 6:
        return static_cast<int32_t>(15 * ((v % 64) * 15 / 64) + ((v / 64) * 15 / 4096));
    case 7: case 8: {
        const int64_t r = (v / 65536) % 256;
        const int64_t g = (v / 256) % 256;
        const int64_t b = v % 256;
        return static_cast<int32_t>(36 * (r * 6 / 256) + 6 * (g * 6 / 256) + b * 6 / 256);
    }
    default:
        return static_cast<int32_t>(std::floor(static_cast<double>(v) * (palette.palette_size - 1) / 4096.0)) + 1;
    }
}

void colour_value_to_rgb(int32_t value, float& red, float& green, float& blue) {
    const int32_t index = value < 0 ? 0 : colour_value_to_palette_index(value);
    const PaletteEntries& entries = colour_palette().palette_entries;
    red = static_cast<float>(entries.at(index + 1, 0)) / 255.0f;
    green = static_cast<float>(entries.at(index + 1, 1)) / 255.0f;
    blue = static_cast<float>(entries.at(index + 1, 2)) / 255.0f;
}

} // namespace Module_colour_utils
