#pragma once
// CGAL's Side_of_triangle_mesh (an AABB tree over the triangles and ray
// shooting), the peer of the carving benchmark: how many of the points lie inside
// (or on) a closed triangulated surface. Built in its own library so that CGAL's
// headers and flags reach nothing else.
#include <cstdint>
#include <vector>

namespace cgal_peer {

// Whether the peer was built with CGAL.
bool available();

// The number of `points` (x, y, z each) on the bounded side of the surface or on
// it; -1 without CGAL.
std::int64_t count_inside(const std::vector<double>& vertices, const std::vector<std::int32_t>& triangles,
                          const std::vector<double>& points);

} // namespace cgal_peer
