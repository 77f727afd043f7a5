#pragma once
// The scratch-buffer record writers of OpenGL_binary_models: each appends one
// graphic record after the scratch item's used bytes (little-endian, packed,
// beginning with its 2-byte code). Nothing is written while OpenGL is not ready.
//
//   markers and boxes (100, 202..206, 212..216): [code] position (3 singles), sizes
//       (3 singles), three angles for 205, 206, 215, 216, a value when asked; the
//       code itself is left out when it is 0 or below
//   text label (101): position (3 singles), size, three angles in degrees, packed
//       colour (32-bit), text length n (32-bit), n ANSI bytes
//   colour (102): red, green, blue (singles, 0 to 1)
//   graphic object (207): position (3 singles), four sizes (singles), three angles
//       (singles), object type and number of sides (32-bit)
//   oriented symbol (104, 114): angle in radians, two orienting singles, width and
//       length (doubles), position (3 singles), for 114 a texture value (single)
//   textured vertex array (600): its length L (32-bit, from the code to the closing
//       2-byte 0), no-normals flag (16-bit), per-vertex flag (32-bit), vertex count v,
//       face count f, the vertices, 3 f corner numbers from 0, the normals (no-normals
//       flag 0), the texture coordinates (v singles for a colour texture, else v
//       pairs), then a 2-byte 0; L = 20 + 12 v + 12 f (+ 12 v) + (4 v or 8 v) + 2
//
// While the output transform is active, positions are written through it: in
// point-transform mode through transform_point, otherwise times the output scale
// plus the shift, with the record's lengths (marker sizes, the first three sizes of
// a graphic object, a symbol's width and length, a label's size) times the scale.
// Angles, types, colours, flags, texture values and normals are written unchanged;
// the vertices of a record 600 go through transform_vertex_array. The caller's
// values are not changed.
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "app/scene/ThreeD_Graphic_Item.h"

namespace OpenGL_binary_models {

inline constexpr int16_t kBoxRecord = 100;
inline constexpr int16_t kLabelRecord = 101;
inline constexpr int16_t kTexturedVertexArrayRecord = 600;
inline constexpr int16_t kColourRecord = 102;
inline constexpr int16_t kGraphicObjectRecord = 207;
inline constexpr int16_t kDrillholeRecord = 104;
inline constexpr int16_t kDrillholeValueRecord = 114;

// A colour record (102); no transform applies.
void append_record_14(const std::array<float, 3>& colour);

// A marker or box record. `value` is written when `value_flag` is 1.
void append_points(int16_t code, const std::array<float, 3>& position, const std::array<float, 3>& sizes,
                   int32_t value_flag, float value, float angle1, float angle2, float angle3);

// A graphic-object record (207) to `item` (callers pass the scratch item).
void append_graphic_object_record(ThreeD_Graphic_Item& item, const std::array<float, 3>& position,
                                  const std::array<float, 4>& sizes, const std::array<float, 3>& angles,
                                  int32_t object_type, int32_t sides);

// An oriented-symbol record to `item`: 114 with the texture value when the texture
// flag is 1, else 104.
void append_drillhole_records(ThreeD_Graphic_Item& item, float angle, float orient1, float orient2, double width,
                              double length, const std::array<float, 3>& position, int32_t texture_flag,
                              float texture_value);

// A text label record (callers pass code 101); `text` is the program's UTF-8 text,
// stored in the ANSI code page.
void append_records(int16_t code, const std::array<float, 3>& position, float size, const std::array<float, 3>& angles,
                    int32_t colour, const std::string& text);

// A textured vertex-array record (600) of three corners per face; the texture
// coordinates are one per vertex when the item's texture kind is 1, else two.
// Throws std::out_of_range when a table is shorter than the counts.
void append_item_records(const ThreeD_Graphic_Item& item, int16_t no_normals, int32_t per_vertex, int32_t corners,
                         int32_t vertex_count, int32_t face_count, std::span<const float> vertices,
                         std::span<const float> normals, std::span<const float> coordinates,
                         std::span<const int32_t> faces);

} // namespace OpenGL_binary_models
