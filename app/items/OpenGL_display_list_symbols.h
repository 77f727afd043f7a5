#pragma once
// OpenGL_display_list, the oriented-symbol records: a small solid (the system's
// unit symbol, a closed cylinder along +z from 0 to 1 of radius 1) placed at a
// point, pointing along a direction given by a dip angle and a horizontal
// direction, stretched to a length and a width.
//
// Record layout (offsets from the code, little-endian): 0 code 104 or 114 (16) |
// 2 dip (single, radians: 0 points straight down, below pi/2 downwards, above pi/2
// upwards) | 6 horizontal direction y | 10 horizontal direction x (singles) |
// 14 width | 22 length (doubles) | 30 tip point x, y, z (singles) | 42 value
// (single, 114 only: the texture coordinate; -99990 or above draws the symbol by
// itself, below -99990 adds it to the shared mesh). 104 is 42 bytes, 114 is 46.
#include "app/scene/ThreeD_Graphic_Item.h"

#include <array>
#include <cstdint>

namespace OpenGL_display_list {

// Reads one symbol record and, with the draw flag set, a width above 0 and a
// horizontal direction, draws it or adds it to the MeshBuffer; under the
// OutputTransform writes it into the transformed copy instead. The compile mode is
// accepted and not used.
void process_oriented_symbol_records(std::int32_t mode, std::int16_t code, ThreeD_Graphic_Item& item,
                                     std::int32_t& position, std::int16_t draw);

// The symbol's geometry from a record's fields: the vertical component of its
// unit direction and its start point (tip - direction x length), in double precision.
struct SymbolAxis {
    double vertical = 0.0;
    std::array<double, 3> start{};
};
SymbolAxis symbol_axis(float dip, float y, float x, double length, const std::array<float, 3>& tip);

} // namespace OpenGL_display_list
