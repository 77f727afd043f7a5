#pragma once
// Facet graphic objects of Module_OpenGL_graphics: closed triangle meshes of a body
// round a straight axis (cylinder, cone, truncated cone) with an elliptical
// cross-section, solid or hollow (a tube open at both ends, or closed by end
// plates), with a normal per vertex, optionally turned and moved into place, and
// drawn (or written during a VRML export) through vertex3D unless only the mesh is
// wanted.
//
// Local frame: the axis runs from the origin along +z (axis flag 0) or +y (any
// other flag); the full width changes linearly from the start width at h = 0 to
// the end width at h = length. A ring of n vertices at (h, w) takes point j - 1 of
// the shared circle table: x = w sine(j - 1), second cross coordinate = aspect
// ratio x w cosine(j - 1), axial coordinate h.
//
// Forms (n segments, m stacks), vertices and facets built:
//   solid, both ends wide                 (m + 3) n + 2       2mn + 2n
//   cone (one width 0)                    (m + 1) n + 2       2mn
//   open shell (end thickness 0)          2 (m + 1) n + 4n + 2  4mn + 4n
//   closed shell (end thickness above 0)  2 ((m + 3) n + 2)   2 (2mn + 2n)
// The vertex array of the open shell, and of a shell with a negative end thickness
// (built solid), is sized 2 (m + 1) n + 6n + 2 and its facet array 4mn + 4n; the
// rows beyond the counts stay 0.
//
// Vertex order: the start centre (the apex of a cone whose end width is 0, which
// is walked backwards from the apex), the rings of the walk, the open shell's inner
// rings ((m + 1) n further on), the start cap's own ring, the end cap's own ring
// (each followed by its inner ring in the open shell), the end centre; the closed
// shell then repeats all of them as its inner body. The caps have their own rim
// vertices, so the smooth normals give flat caps and an unbroken side.
//
// Every facet runs counter-clockwise seen from outside the material, so its normal
// points out of the body (for the inner wall and the inner body, into the hollow),
// whichever axis the body has.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace Module_OpenGL_graphics {

// Arguments in order: build only (non-zero: no drawing, still transformed), axis
// flag, transform flag (non-zero: turn about y by `angle_y`, then about x by
// `angle_x`, then about z by `angle_z`, each by the negated angle and only when
// non-zero and above -180 (-360 about z), then move by `translation`), the counts
// built (out), the body, the segment count (an odd count is raised by one, below 4
// becomes 12), the stack count (1 or less is 1), the three arrays (sized anew), and
// the colours handed to vertex3D unread (colour mode 0: the current colour).
//
// Nothing is built, and every argument is left, when both widths are 0, a width is
// negative, a shell is not thinner than half of either width, or a closed shell's
// end plate is not thinner than half the length. A fault after that shows "An
// error occurred while creating the graphic object: " and its description.
void create_graphic_object(std::int32_t build_only, std::int32_t axis_flag, std::int16_t transform_flag,
                           std::int32_t& vertex_count, std::int32_t& facet_count,
                           const std::array<float, 3>& translation, float length, float start_width,
                           float end_width, float shell_thickness, float end_thickness, float aspect_ratio,
                           float angle_x, float angle_z, float angle_y, std::int32_t segment_count,
                           std::int32_t stack_count, std::vector<std::int32_t>& facets, std::vector<float>& vertices,
                           std::vector<float>& normals, std::span<const float> colours);

// The twin for double-precision vertices, translation and length, whose walk
// positions and widths are doubles too; drawn through vertex3D_double.
void create_graphic_object_double(std::int32_t build_only, std::int32_t axis_flag, std::int16_t transform_flag,
                                  std::int32_t& vertex_count, std::int32_t& facet_count,
                                  const std::array<double, 3>& translation, double length, float start_width,
                                  float end_width, float shell_thickness, float end_thickness, float aspect_ratio,
                                  float angle_x, float angle_z, float angle_y, std::int32_t segment_count,
                                  std::int32_t stack_count, std::vector<std::int32_t>& facets,
                                  std::vector<double>& vertices, std::vector<float>& normals,
                                  std::span<const float> colours);

// Adds the n vertices of one ring at axial position `position` with full width
// `width`: for j = 1 to n the running counter goes up by one and ring vertex j is
// written into vertex column index offset + counter (columns counted from 1, three
// values each).
void add_vertex_ring(std::int32_t axis_flag, std::int32_t segments, float aspect_ratio, float position, float width,
                     std::int32_t index_offset, std::int32_t& counter, std::span<float> vertices);
void add_vertex_ring_double(std::int32_t axis_flag, std::int32_t segments, float aspect_ratio, double position,
                            double width, std::int32_t index_offset, std::int32_t& counter,
                            std::span<double> vertices);

} // namespace Module_OpenGL_graphics
