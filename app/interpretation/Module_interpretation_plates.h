#pragma once
// Module_interpretation, the corners of a dipping plate (used by the plate-list
// import for its most detailed layout).
#include <vector>

namespace Module_interpretation {

// Fills the eight corners of a plate into `vertices` (a 4-slot vertex list, see
// vertex_slot): face 1 the top face, corners 1 and 2 on the strike-parallel edge
// through the reference point (from offset + length/2 to offset - length/2 along the
// strike, dropping by the plunge), corners 3 and 4 `width` further toward strike +
// 90 degrees; face 2 the bottom face, `depth` (0: 1000) below the top and shifted
// down dip by depth x cot(dip). A slope above 0.1 degree tilts the top face across
// the strike. Offsets from the reference point, stored as singles. A horizontal
// plate (dip 0 or 180) has its bottom face straight below its top.
// std::out_of_range when the list holds fewer than 24 values.
void plate_corner_vertices(double width, double depth, double length, double offset, float strike, float dip,
                           float slope, float plunge, std::vector<float>& vertices);

} // namespace Module_interpretation
