#pragma once
// TRIVAL: the value at one point of the piecewise-planar surface given by a
// DELAUNAY_TRIANGLE_TABLE (DELTRI.h) and a value Z at every node. It walks from
// a start triangle to the triangle that holds the point, the walk DELTRI uses to
// insert points, and interpolates linearly there with the point's barycentric
// weights. A caller evaluating a sequence of nearby points passes back the
// triangle of the previous call, so each walk is short.
#include <cstdint>

namespace triangulation {

// Statuses of TRIVAL (its IER).
// The value is computed: inside the triangulated region, or beyond it as the
// plane of the boundary triangle reached extended to the point (ITRI names
// that triangle).
constexpr int32_t kTrivalDone = 0;
// The triangle reached has zero area: ITRI names it, ZP keeps its value.
constexpr int32_t kTrivalZeroArea = 1;
// NTRI is below 1: there is no triangle to start from. ITRI and ZP unchanged.
constexpr int32_t kTrivalNoTriangles = -1;
// The table is corrupt: the walk met a neighbour number outside 0..NTRI or a
// corner number below 1, or came back to a triangle it had crossed and would
// never end. ITRI and ZP unchanged.
constexpr int32_t kTrivalCorruptTable = -2;

// TRIVAL on 1-based arrays passed as their first elements. Returns IER.
int32_t trival(double xp, double yp, const double* x, const double* y, const double* z, int32_t ntri,
               const int32_t* v, const int32_t* e, int32_t& itri, float& zp);

} // namespace triangulation
