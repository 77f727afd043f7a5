#pragma once
// OpenGL_binary_models, the record processors of the item compiler for the mesh,
// label, marker, cell and point-array records. Each receives the item and the
// 1-based read position (just after the record's 2-byte code), reads its record,
// leaves the position after it and then, by the compiler's state, draws it with a
// graphics primitive (which writes VRML instead while an export is open), gathers
// it into the MeshBuffer (mode 1 or more), or writes it into the transformed copy
// at the same positions (while the OutputTransform is active). Each returns at once
// while OpenGL is not ready.
//
// Layouts (little-endian, packed, offsets after the code):
//   200, 400..432  polygon: no-normals flag (16), colour mode (32), n, f (32);
//                  n vertices; n normals (always); n colours (colour mode 1);
//                  f x c indices (32, from 0); trailer (16). c = 3 for 200 and 400,
//                  code - 400 otherwise
//   500..532       vertex array: the same header; n vertices; f x c indices;
//                  n normals (flag 0); n colours (colour mode 1); trailer. c = code - 500
//   600..602       textured: record length (32), flag (16), texture mode (32), n, f;
//                  n vertices; 3 f indices; n normals (flag 0); n or 2 n texture
//                  coordinates (item texture kind 1 or other); the 2-byte 0 after
//                  the record is left to the compiler
//   101            label: position, size, three angles (degrees about x, y, z),
//                  packed colour (32, not drawn), length L (32), L Windows-1252 bytes
//   103, 105, 115  marker: size (103: 32-bit twentieths; else single), position,
//                  value (115)
//   204, 214       cell: eight corners (24 singles), value (214)
//   300, 301, 302  point array: n (32), n points, value (302)
// Counts are checked (1 to 4 999 999 vertices, 1 to 9 999 999 faces), every block
// against the item's bytes and every face index against its record's vertex count
// before anything is kept or drawn; a record that fails throws RecordError, which
// the compiler reports with the item's name.
#include "app/scene/ThreeD_Graphic_Item.h"

#include <array>
#include <cstdint>

namespace OpenGL_binary_models {

inline constexpr std::int32_t kMaxRecordVertices = 4999999;
inline constexpr std::int32_t kMaxRecordFaces = 9999999;

// Polygon (200, 400..432) and vertex-array (500..532) records. status -1 on entry,
// 0 when the record was handled; -1 stays after a failure of its own, shown as
// "Error in vertex array: " and the description. The item's VertexCount, FaceCount
// and FaceCorners become the mesh's counts and corners.
void process_polygon_records(std::int32_t mode, std::int16_t code, ThreeD_Graphic_Item& item, std::int32_t& position,
                             std::int32_t corners, float transparency, std::int32_t& status);
// Textured vertex-array records (600..602), drawn through the 1-D or 2-D texture
// mesh by the item's texture kind. Same status convention.
void process_vertex_arrays(std::int32_t mode, ThreeD_Graphic_Item& item, std::int32_t& position,
                           std::int32_t corners, float transparency, std::int32_t& status);
// A text label (101), drawn with the view's outline font.
void process_text_label_record(ThreeD_Graphic_Item& item, std::int32_t& position);
// Markers 103 (a point), 105 and 115 (a sphere when the size is above 0, else a point).
void process_location_marker_records(std::int16_t code, ThreeD_Graphic_Item& item, std::int32_t& position);
// Hexahedral cells 204 and 214.
void process_cell_records(std::int16_t code, ThreeD_Graphic_Item& item, std::int32_t& position);
// Point arrays: 300 and 302 (kind 0) are polylines gathered into the LineCollection
// with the colour of the last colour record; 301 (kind 1) a filled polygon. Adds the
// point count to the item's VertexCount.
void process_binary_arrays(std::int16_t code, std::int32_t kind, ThreeD_Graphic_Item& item, std::int32_t& position,
                           const std::array<float, 3>& colour);

} // namespace OpenGL_binary_models
