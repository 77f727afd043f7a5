#pragma once
// Small oriented shapes placed at a point.
//
// draw_oriented_symbol: a rod, the main view's unit cylinder (symbol_mesh) scaled
//   to a radius and a length and turned by `tilt` about the horizontal axis
//   (direction y, -direction x, 0); the rod's deviation from the nearest vertical
//   is divided by the vertical exaggeration and its length stretched by it. In a
//   VRML export: a Cylinder in a Transform.
//
// create_orientation_glyph: one of the glyph forms below, built round the origin,
//   turned about z by -turn z, about x by -turn x and about y by +dip (each as a
//   glRotate in that order, so the shape turns about y first), and moved to the
//   position (no vertical exaggeration):
//     6        sheared slab, corners (+-L, +-W, 0) over the same moved by (2kT, 0, -2T)
//     0, T > 0 slab dipping by D, L long, W wide, T thick
//     0, T <= 0 and 3, L > 0   flat rectangle L by W
//     1        a tick: (1, 0, 0), (0, 1, 0), (0, 0, 0), (L, 0, 0)
//     2        a segment (0, 0, 0) to (L, 0, 0)
//     3, L <= 0 a chevron
//     4, 5 and any other   an arc of radius |L| from the start to the end angle
//   Slabs are drawn as lit quadrilaterals (refined under the maximum size M when M
//   is above 0), rectangles as one quadrilateral, the other forms as a ladder: a
//   spine from (0, -W/2, 0) to (0, W/2, 0) and n + 1 copies of the figure, rung j
//   at y = -W/2 + j W / n (n = W / |T| rounded, at least 2).
//   In a VRML export the slabs and rectangles are an IndexedFaceSet of their
//   faces, the ladders an IndexedLineSet of the spine and the rungs as drawn; the
//   turn is the Transform's one rotation.
//
// Both follow the gates of every primitive (no OpenGL: nothing; drawing on: draw;
// an export open: write).
#include <array>
#include <cstdint>

namespace Module_OpenGL_graphics {

// Glyph forms.
inline constexpr std::int32_t kGlyphDippingSlab = 0;
inline constexpr std::int32_t kGlyphTick = 1;
inline constexpr std::int32_t kGlyphSegment = 2;
inline constexpr std::int32_t kGlyphRectangleOrChevron = 3;
inline constexpr std::int32_t kGlyphArcDown = 4;
inline constexpr std::int32_t kGlyphShearedSlab = 6;

// `tilt` in radians; the horizontal direction (direction x, direction y) sets
// the turn axis; the texture coordinate of the whole rod (negative: 0).
void draw_oriented_symbol(const std::array<float, 3>& position, float tilt, float direction_x, float direction_y,
                          double length, double radius, float texture_coordinate);

// Angles in degrees. The glyph is built in working arrays of 64385 entries; a
// shape that does not fit throws std::out_of_range, and a ladder whose rung count
// cannot be worked out (a thickness of 0) throws base::BasicOverflow, for the
// caller's error trap.
void create_orientation_glyph(std::int32_t form, const std::array<float, 3>& position, float length, float width,
                              float thickness, float dip, double turn_z, double turn_x, float factor,
                              float maximum_size, float start_angle, float end_angle);

} // namespace Module_OpenGL_graphics
