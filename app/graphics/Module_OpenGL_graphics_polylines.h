#pragma once
// Polylines: a chain of points joined by straight segments, drawn as separate
// segments (GL_LINES, every inner point sent twice) with z scaled by the vertical
// exaggeration, or written while a VRML export is open as an IndexedLineSet of
// the stored points (without the exaggeration), its indices wrapped into lines.
//
// Points: x, y, z of point 1, then of point 2, ... A texture coordinate of 0 or
// more is the 1-D texture coordinate of the whole line; a negative one none.
#include <cstdint>
#include <span>

namespace Module_OpenGL_graphics {

// Nothing is drawn or written for a count below 1; a point array shorter than
// the count throws std::out_of_range before anything is drawn or written.
void create_polyline(std::int32_t count, std::span<const float> points, float texture_coordinate);

} // namespace Module_OpenGL_graphics
