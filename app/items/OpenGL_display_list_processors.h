#pragma once
// OpenGL_display_list, the item compiler's processors of the colour, box, marker
// and graphic-object records. Each reads its record at the 1-based read position
// (just after the 2-byte code), advances the position past it, and then either
// writes the record, transformed, into the transformed copy (while the
// OutputTransform is active) and draws nothing, or draws it with a primitive
// (OpenGL calls while display lists are made, VRML text while an export is open).
// All return at once while OpenGL is not ready.
//
// Layouts (little-endian, packed, after the code):
//   102                  colour: red, green, blue (singles; a negative red: no colour)
//   100                  box outline: centre (3 singles), size (3 singles)
//   202 / 212            box marker: position, size; 212 adds a value (single)
//   203 / 213            sphere marker: position, size; 213 adds a value
//   205 / 215, 206 / 216 oriented box and sphere markers: position, size, three
//                        angles; 215 and 216 add a value
//   207                  graphic object: position, sizes s1 to s4, angles a1 to a3
//                        (singles), shape flag (32), side count (32; 0 or less is 12)
// Under the transform a position goes through the model's PointTransform (while
// the transform is the PointTransform) or times the scale plus the offsets; a size
// is scaled unless the transform is the PointTransform; other fields are copied.
#include "app/scene/ThreeD_Graphic_Item.h"

#include <array>
#include <cstdint>

namespace OpenGL_display_list {

// Reads a colour record into `colour` (desaturated while the view's desaturation
// is on; the stored bytes stay as they are). With `apply` (not 0), a red of 0 or
// more and display lists being made it becomes the current OpenGL colour; the
// first three values of the drawing state's current colour take it in any case.
void process_colour_record(ThreeD_Graphic_Item& item, std::int32_t& position, std::array<float, 3>& colour,
                           std::int16_t apply);
// Box outlines and box and sphere markers (100, 202, 203, 205, 206, 212, 213, 215, 216).
void process_marker_records(std::int16_t code, ThreeD_Graphic_Item& item, std::int32_t& position);
// The graphic object (207): a tube, cone or shell round an axis.
void process_graphic_object_record(ThreeD_Graphic_Item& item, std::int32_t& position);

} // namespace OpenGL_display_list
