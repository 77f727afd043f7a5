#pragma once
// OpenGL_display_list, the geometry of an interpretation feature item: when the
// compiler meets record 1200 or 1201 the feature is unpacked into the current
// InterpretationFeature and turned into geometry with the primitives: a point at
// the body's reference position, the body by its feature type, its line style and
// its text label.
//
// Display values (WorldDisplay: origin o, scale s, offset c; vertical exaggeration e):
//   reference point C  ((East - ox) s - cx, (North - oy) s - cy, ((Top - oz) s - cz) e)
//   sizes              Sx = Width s, Sy = Length s, Sz = Depth s e (-1e32 when unset)
//   label point L      label offsets x s added to C (not exaggerated)
// Bodies (the local frame: x across the strike to the dip side, y along the strike,
// z up; C the origin): 0 point only; 1 sphere of diameter Sy; 2 ellipsoid Sx, Sy,
// Sz; 3 box, 4 prism, 7 plate, 8 edge, 9 contact, 10 fault, 11 antiform, 12
// synform (orientation glyphs); 5 line (horizontal tube of radius Width s); 6
// cylinder or cone (radii Sx and Sz, walls, eccentricity); 13 disk (vertical tube);
// 100 polygon set, 101 fault ribbon, 102 eight-corner body (from the vertex table).
#include "app/scene/ThreeD_Graphic_Item.h"

#include <cstdint>

namespace OpenGL_display_list {

// status 0 when the feature was processed, -1 after a failure ("An error occurred
// while processing the interpretation item: " and the reason). While a transformed
// copy is made the feature is only unpacked (and copied). Returns at once, the
// position and status untouched, while OpenGL is not ready.
void process_interpretation_item(std::int16_t code, ThreeD_Graphic_Item& item, std::int32_t& position,
                                 std::int32_t mode, std::int32_t& status);

} // namespace OpenGL_display_list
