#pragma once
// OpenGL_display_list, the triangulating builders: a surface patch of single-
// precision points, or a polygon of double-precision points, appended to the
// shared MeshBuffer as new vertices and new triangles that refer to them. They
// create no item and write no record: whatever reads the MeshBuffer afterwards
// decides what becomes of the triangles.
//
// The triangulating modes hand the points to the numeric library's constrained
// Delaunay triangulation (TRMESH / TRMESH8, ADDCST / ADDCST8, TRLIST) with one
// constraint curve from point leading + 1 to the last point; the triangles outside
// the constraint region are kept, so an outline that turns clockwise (first plane
// axis right, second up) keeps its inside. Triangles touching a height at or below
// -1e30 are dropped (the vertex stays). The fan modes join every point to the first.
// Both grow the tables geometrically.
#include <cstdint>
#include <span>
#include <vector>

namespace OpenGL_display_list {

// Polyface modes and planes.
inline constexpr std::int32_t kTriangulatePolygon = 1;   // any other mode lays a fan
inline constexpr std::int32_t kVerticalPlane = 1;         // x-z when |direction| > 0.5, else y-z
inline constexpr std::int32_t kNoPlane = 2;               // point removal only

// Appends one polygon of n points (x, y, z per point, doubles; a height at or
// below -1e30 missing). Mode 1 triangulates (points within 0.0001 of the start of
// their run are removed first: the caller's points and count, and `leading`,
// shrink); any other mode lays a fan from point 1. With `convert` the new
// single-precision vertices are display coordinates. `status` is the last
// triangulation routine's status (left as it was when none ran), or -1 after a
// fault ("An error occurred while creating the polyface item: ").
void build_polyface_item(std::int32_t mode, std::int32_t plane, double direction, std::int16_t convert,
                         std::int32_t& leading, std::int32_t& count, std::vector<double>& points,
                         std::int32_t& status);

// Appends one surface patch of n points (x, y, z per point, singles). With
// `convert` the caller's points are first turned into display coordinates (and,
// while a transformed copy is made, through the output transform), even when the
// patch is then too small. `triangulate` 0 lays a fan (missing heights kept);
// otherwise the triangulation of the plane `plane` / `direction` (as for polyfaces;
// plane 2 builds nothing for more than three points), where TRMESH may drop
// near-duplicate points and reorder them: `count` comes back as the points used.
// Nothing happens while OpenGL is not ready. A failure of the numeric library ends
// the call quietly with the buffer's counts unchanged.
void build_triangulated_surface_item(std::int16_t convert, std::int16_t triangulate, std::int32_t plane,
                                     double direction, std::int32_t leading, std::int32_t& count,
                                     std::span<float> points);

} // namespace OpenGL_display_list
