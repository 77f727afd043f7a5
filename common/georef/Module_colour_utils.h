#pragma once
// The program-wide colour palette and the colour-table file reader.
//
// A caller builds the palette for a colour scheme once (build_colour_palette);
// afterwards each colour value becomes red, green and blue through a table lookup
// (colour_value_to_rgb) instead of a call into the numeric library.
//
// Colour values: 0..4095 for the plain ramps (0 below a data range, 4095 above
// it); scheme 3 takes the 1-based number of a user colour, scheme 4 two slopes in
// its second and low bytes, schemes 5 and 6 a shade in the low 6 bits and a level
// 0..4095 above them, schemes 7 and 8 a 24-bit colour red x 65536 + green x 256 +
// blue.
//
// Colour-table files (read_colour_table_file), the kind chosen by the first
// non-blank line:
//   three numbers                 simple table on 0..1, the first line is data
//   ... SIMPLE ...                simple table on 0..1
//   ... LOOKUPTABLE / GEOIMAGE    lookup table on 0..65535: lines up to "LUT",
//                                 then "index r g b" lines up to a "}" line
//   ... [INFORMATION] ...         [palette] section of 255 packed colours
//   ... [AGSCOLORSCALE] ...       BaseColors "r,g,b:r,g,b..." on 0..255
//   {...}                         bracketed table on 0..255 ({R G B}, {CYAN ...},
//                                 {HUE ...}, {K C M Y}, {ZONE C M Y}, {ZONE K C M Y})
//   anything else                 ENVI palette file: a count byte n, n x 768
//                                 colour bytes (256 red, 256 green, 256 blue) and
//                                 n x 32-byte names, exactly 800 n + 1 bytes;
//                                 converted into one ".tbl" table per palette
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Module_colour_utils {

inline constexpr int kPaletteEntryCount = 256;     // entries 0..255
inline constexpr int kColourTableRows = 4096;      // COLOUR_RAMP_TABLE rows 1..4096

// Palette entries 0..255, each red, green and blue 0..255, stored as 256 reds,
// then 256 greens, then 256 blues (the numeric library's COLOURS(256, 3) order).
struct PaletteEntries {
    std::array<int32_t, 3 * kPaletteEntryCount> values{};
    // Component 0 red, 1 green, 2 blue of entry 0..255; std::out_of_range outside.
    int32_t& at(int entry, int component);
    int32_t at(int entry, int component) const;
    // COLOURS(256, 3) as the renderers read it: colour k (1-based) is entry k.
    std::array<int32_t, 3 * kPaletteEntryCount> renderer_colours() const;
};

// COLOUR_RAMP_TABLE: rows 1..4096 of red, green and blue singles 0..1, stored as
// 4096 reds, 4096 greens, 4096 blues, as CLCRGB reads it.
struct ColourRampTable {
    std::array<float, 3 * kColourTableRows> values{};
    // Row 1..4096, component 0 red, 1 green, 2 blue; std::out_of_range outside.
    float& at(int row, int component);
    float at(int row, int component) const;
    const float* data() const { return values.data(); }
};

// The one palette every caller shares.
struct ColourPalette {
    int32_t scheme_code = 0;        // scheme the entries were last built for
    float sun_azimuth = 0.0f;       // degrees, scheme 4
    float sun_inclination = 0.0f;   // degrees, scheme 4
    float shade_contrast = 0.0f;    // scheme 4; 0 or less: none
    int32_t palette_size = 0;       // entries 1..palette_size filled
    PaletteEntries palette_entries;
    int32_t user_colour_count = 0;
    std::vector<int32_t> user_colours;  // user colour i is user_colours[i - 1]
    std::string colour_table_file;      // "" for none
    int32_t colour_table_count = 0;
    ColourRampTable colour_table;
};

ColourPalette& colour_palette();
// Back to the start-up state (every field empty or zero).
void reset_colour_palette();

// Fills palette_size and palette_entries 1..palette_size for the scheme and, for
// schemes 2, -2, 5, -5, 6 and 8 with a colour-table file, the colour table through
// read_colour_table_file (colour_table_count 0 otherwise). Returns scheme_code.
// A user table of more than 255 colours (scheme 3) throws std::out_of_range.
int32_t build_colour_palette(int32_t& scheme_code, float& sun_azimuth, float& sun_inclination,
                             float& shade_contrast, int32_t& palette_size, PaletteEntries& palette_entries,
                             int32_t& user_colour_count, std::vector<int32_t>& user_colours,
                             std::string& colour_table_file, int32_t& colour_table_count,
                             ColourRampTable& colour_table, int32_t& read_status);
// The same on the fields of a palette; the result is stored in its scheme_code.
int32_t build_colour_palette(ColourPalette& palette, int32_t scheme_code, int32_t& read_status);

// 0-based palette index of a colour value (0 or more) under the current palette's
// scheme and size.
int32_t colour_value_to_palette_index(int32_t value);
// Red, green and blue 0..1 of entry index + 1 of the current palette (index 0 for
// a negative value). An entry past the table throws std::out_of_range.
void colour_value_to_rgb(int32_t value, float& red, float& green, float& blue);

// Reads a colour-table file into rows 1..colour_table_count of the table.
// read_status 0 on success; -1 and count 0 on any failure (after the reader's
// own message for rejected content; silently for a missing or unreadable file).
void read_colour_table_file(const std::string& path, int32_t& colour_table_count, ColourRampTable& table,
                            int32_t& read_status);

} // namespace Module_colour_utils
