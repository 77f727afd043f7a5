#pragma once
// The program-wide colour palette: a caller builds the palette for a colour scheme
// once (build_colour_palette); afterwards each colour value 0..4095 becomes red,
// green and blue through a table lookup (colour_value_to_rgb).
//
// This holds the rainbow scheme (2) the block-model bodies are coloured with; the
// other schemes and the colour-table files belong with the georeferenced images.
#include <array>
#include <cstdint>

namespace Module_colour_utils {

inline constexpr int kPaletteEntryCount = 256;  // entries 0..255

// Palette entries 0..255, each red, green and blue 0..255, stored as 256 reds,
// then 256 greens, then 256 blues.
struct PaletteEntries {
    std::array<int32_t, 3 * kPaletteEntryCount> values{};
    // Component 0 red, 1 green, 2 blue of entry 0..255; std::out_of_range outside.
    int32_t& at(int entry, int component);
    int32_t at(int entry, int component) const;
};

// The one palette every caller shares.
struct ColourPalette {
    int32_t scheme_code = 0;   // scheme the entries were last built for
    int32_t palette_size = 0;  // entries 1..palette_size filled
    PaletteEntries palette_entries;
};

ColourPalette& colour_palette();

// Fills palette_size and entries 1..palette_size for the scheme (2: a rainbow of
// 236 colours from blue to red); read_status 0. Returns the scheme.
int32_t build_colour_palette(ColourPalette& palette, int32_t scheme_code, int32_t& read_status);

// Red, green and blue 0..1 of the current palette's entry for a colour value:
// index = whole part of value / 4096 x (palette size - 1), plus 1; a negative
// value uses entry 0.
void colour_value_to_rgb(int32_t value, float& red, float& green, float& blue);

} // namespace Module_colour_utils
