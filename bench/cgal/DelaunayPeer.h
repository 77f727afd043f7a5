#pragma once
// CGAL's Delaunay_triangulation_2 (exact predicates, inexact constructions)
// built from points inserted in CGAL's own spatial sort order (a Hilbert sort
// with random rounds), the peer of the triangulation benchmark. Built in its own
// library so that CGAL's headers and flags reach nothing else.
#include <cstdint>
#include <vector>

namespace cgal_peer {

// Whether the Delaunay peer was built with CGAL.
bool delaunay_available();

// Triangulates the points (x[i], y[i]) and returns the number of finite
// faces; -1 without CGAL.
std::int64_t delaunay_faces(const std::vector<double>& x, const std::vector<double>& y);

} // namespace cgal_peer
