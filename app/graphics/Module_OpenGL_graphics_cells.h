#pragma once
// Hexahedral cells: one closed cell of eight corners (a box, a prism or a distorted
// block) drawn as six four-cornered faces, each two triangles lit with one normal.
//
// Corners: x, y, z of corner 1, then of corner 2, ... (the 96 bytes of a cell
// record in memory order). Corners 1-4 outline one face (the bottom), 5-8 the
// opposite face, corner k + 4 joined to corner k; with 1-4 counter-clockwise seen
// from the top face every triangle is counter-clockwise seen from outside and
// every face normal points outward.
//
// A colour value of 0 or more is the 1-D texture coordinate of the whole cell; a
// negative value sends none. While a VRML export is open the cell is written as
// an indexed mesh of its six faces, so cells are not lost from an export.
#include <array>

namespace Module_OpenGL_graphics {

void draw_hexahedron(const std::array<float, 24>& corners, float colour_value);

} // namespace Module_OpenGL_graphics
