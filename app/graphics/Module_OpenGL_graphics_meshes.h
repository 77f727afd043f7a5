#pragma once
// Indexed meshes of Module_OpenGL_graphics: vertex3D draws a mesh of faces with a
// vertex array, a normal per vertex and optionally a colour per vertex into the
// display list being recorded, or, while a VRML export is open, writes it as one
// Shape with an IndexedFaceSet (graphics::primitive_output() decides which).
//
// Mesh layout (the one shared by every primitive):
//   vertices  x, y, z of vertex 1, then of vertex 2, ... (3 per vertex)
//   normals   one normal per vertex in the same layout, single precision
//   colours   red, green, blue (0..1) per vertex in the same layout
//   faces     the corners of face 1, then of face 2, ... as 0-based vertex
//             numbers (0 is the first vertex), `corners_per_face` per face
// The arrays may be longer than the counts; only the counted part is used.
//
// Drawing ways:
//   triangles (3 corners) and quadrilaterals (4 corners), unless colours per vertex
//   with a transparency above 0: vertex arrays and one indexed draw when the
//   display option "VertexArray" is on and the face count is within
//   "VertexArrayMax" (0 = no limit), else immediate mode;
//   polygons (any other corner count, and every mesh with colours per vertex and a
//   transparency above 0): immediate mode, one polygon per face.
//
// Every face index is checked against the vertex count, and every array against
// the counts, before anything is drawn or written. A fault shows "Error in
// vertex3D: " and its description and returns with no OpenGL client array or
// batch left open.
#include <cstdint>
#include <span>

namespace Module_OpenGL_graphics {

// Colour mode 1: one colour per vertex; any other value: the current OpenGL colour
// (and in VRML the item's current_colour).
inline constexpr std::int32_t kColourPerVertex = 1;

// `no_normals` 0 uses the normal array; any other value gives OpenGL no normals.
// With colours per vertex each colour gets the opacity 1 - transparency when the
// transparency is above 0.
void vertex3D(std::int16_t no_normals, std::int32_t corners_per_face, std::int32_t vertex_count,
              std::int32_t face_count, std::span<const std::int32_t> faces, std::span<const float> vertices,
              std::span<const float> normals, std::span<const float> colours, std::int32_t colour_mode,
              float transparency);

// The twin for vertices in double precision: handed to OpenGL as doubles in the
// vertex-array way, as singles in immediate mode, written to VRML with up to 15
// significant digits. Its message is the same "Error in vertex3D: ".
void vertex3D_double(std::int16_t no_normals, std::int32_t corners_per_face, std::int32_t vertex_count,
                     std::int32_t face_count, std::span<const std::int32_t> faces, std::span<const double> vertices,
                     std::span<const float> normals, std::span<const float> colours, std::int32_t colour_mode,
                     float transparency);

// One corner of the immediate way: the colour (colour mode 1; with the opacity
// 1 - transparency when the transparency is above 0), the normal (when
// `no_normals` is 0) and the position of vertex index + 1. Returns at once while
// OpenGL is not ready; an index outside the arrays throws std::out_of_range.
void vertex3D_corner(std::int32_t colour_mode, float transparency, std::int16_t no_normals, std::int32_t index,
                     std::span<const float> vertices, std::span<const float> normals,
                     std::span<const float> colours);
void vertex3D_corner_double(std::int32_t colour_mode, float transparency, std::int16_t no_normals,
                            std::int32_t index, std::span<const double> vertices, std::span<const float> normals,
                            std::span<const float> colours);

} // namespace Module_OpenGL_graphics
