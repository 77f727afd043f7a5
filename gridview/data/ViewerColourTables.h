#pragma once
// The four built-in colour tables a GridViewer hands to its hosts and partly
// renders with itself, and the sine table of the sun-shaded render. Headless.
//
//   DefineGreyTable       2 rows on 0..255: (1, 1, 1), (254, 254, 254)
//   DefineRainbowTable  236 rows on 0..255: the Rainbow render palette
//   DefineSeismicTable    3 rows on 0..1: blue, white, red
//   DefineElevationTable 255 rows on 0..1: five key colours 64 rows apart,
//                         interpolated and divided by 255
#include <array>
#include <cstdint>
#include <vector>

#include "gridview/data/ViewerColourState.h"

namespace Tessaly {

// A host's colour table: row i (1-based) is element i - 1, red, green, blue.
using ColourTableRows = std::vector<std::array<float, 3>>;

// Each writes its rows into `tableValues` (sized to them) and their count into `ncol`.
void DefineElevationTable(int32_t& ncol, ColourTableRows& tableValues);
void DefineGreyTable(int32_t& ncol, ColourTableRows& tableValues);
void DefineRainbowTable(int32_t& ncol, ColourTableRows& tableValues);
void DefineSeismicTable(int32_t& ncol, ColourTableRows& tableValues);

// The same rows into a colour-ramp table (the render colour table).
void fill_ramp_table(const ColourTableRows& rows, ColourRampTable& table);

// 64 sines sin((i - 31.5) / 64 x 180 degrees), i = 0..63, as singles.
const std::array<float, 64>& sun_sine_table();

} // namespace Tessaly
