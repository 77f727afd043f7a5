#pragma once
// Module_DXF_defs: the DXF colour-index table (AutoCAD Color Index numbers, DXF
// group code 62) and the lookup of the number nearest to a colour.
//
// Numbers 1 to 9 are the named colours (7 is black here, not white), 10 to 249
// are 24 hues of ten shades (even shades the full colour, odd shades the colour
// half-way to white, at 1, 0.65, 0.5, 0.3 and 0.15 of full intensity), 250 to
// 255 six greys from 84 to 255.
#include <array>
#include <cstdint>

namespace Module_DXF_defs {

inline constexpr std::int32_t kFirstColourIndex = 1;
inline constexpr std::int32_t kLastColourIndex = 255;

// Entry n (1 to 255) is the packed colour red + 256 x green + 65536 x blue of
// colour number n; entry 0 is unused. All 0 until init_dxf_colour_table runs.
using DxfColourTable = std::array<std::int32_t, kLastColourIndex + 1>;
DxfColourTable& dxf_colour_table();

// Fills every entry; calling it again gives the same table. Run once at start-up.
void init_dxf_colour_table();

// The colour number (1 to 255) whose table colour is nearest to the packed
// colour, by the sum of the absolute differences of red, green and blue; among
// numbers at the same distance the lowest wins. 1 while the table is empty.
std::int32_t nearest_dxf_colour_index(std::int32_t colour);

} // namespace Module_DXF_defs
