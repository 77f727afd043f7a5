#pragma once
// Axis-aligned boxes given by a centre and full edge lengths.
//
//   create_bounding_box  the twelve edges as lines (two loops and four uprights),
//                        or, while a VRML export is open, an IndexedLineSet of four
//                        closed loops that cover all twelve edges.
//   draw_solid_box       a closed box of twelve triangles with one outward normal
//                        per face (the markers' box and the main view's unit box),
//                        or, while a VRML export is open, a Box in a Transform, so
//                        that solid boxes are not lost from an export.
#include <array>

namespace Module_OpenGL_graphics {

void create_bounding_box(const std::array<float, 3>& centre, const std::array<float, 3>& size);

void draw_solid_box(float centre_x, float centre_y, float centre_z, float size_x, float size_y, float size_z);

} // namespace Module_OpenGL_graphics
