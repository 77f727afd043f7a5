#pragma once
// Refinement of a four-cornered face into a regular grid of smaller four-cornered
// faces, no side longer than a maximum size (the tessellation control of the
// interpretation bodies and the orientation glyph's slabs).
//
// Arrays are indexed as the callers number them: vertex k is x[k], y[k], z[k] and
// face q uses index entries 4q - 3 .. 4q (element 0 of every array is unused).
// The output arrays are sized by the caller; the routine appends after the counts
// it is given (each count raised first, then the element stored at the new count)
// and raises std::out_of_range for an element beyond an array's end, with the
// counts advanced for what was stored before it.
#include <cstdint>
#include <vector>

namespace Module_OpenGL_graphics {

// Splits face `face` of `indices` over the vertices (x, y, z) into nc x nr faces:
// nc columns along the side P1-P2 and nr rows toward P4-P3, each count the least
// that keeps the longer of the two opposite sides' cells within `maximum_size`.
// Appends (nc + 1)(nr + 1) vertices and 4 nc nr index entries (the new faces turn
// as P1, P2, P3, P4 do) and sets status 0. A face with a side of length 0, or one
// that needs no split (nc = nr = 1), gets status -1 and nothing is appended.
void subdivide_quad(float maximum_size, std::int32_t face, const std::vector<std::int32_t>& indices,
                    const std::vector<float>& x, const std::vector<float>& y, const std::vector<float>& z,
                    std::int32_t& output_vertex_count, std::int32_t& output_index_count,
                    std::vector<std::int32_t>& output_indices, std::vector<float>& output_x,
                    std::vector<float>& output_y, std::vector<float>& output_z, std::int32_t& status);

} // namespace Module_OpenGL_graphics
