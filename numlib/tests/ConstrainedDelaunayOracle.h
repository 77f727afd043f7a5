#pragma once
// CGAL's constrained Delaunay triangulation of a point set with constraint
// segments, for the tests of the constraint curves: an independent
// implementation with exact predicates. Built apart from the test program
// (cgal/), so that only its one source sees CGAL's headers and flags.
#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace triangulation_testing {

// Whether the oracle was built with CGAL.
bool cgal_available();

// The triangles of the constrained Delaunay triangulation of points 1..N with
// the segments given as pairs of 1-based point numbers, each triangle
// counterclockwise with its smallest vertex first; nullopt when CGAL is not
// available or refuses the input (crossing segments, a point on a segment).
std::optional<std::set<std::array<int32_t, 3>>> cgal_constrained_delaunay(
    const std::vector<double>& x, const std::vector<double>& y,
    const std::vector<std::pair<int32_t, int32_t>>& segments);

} // namespace triangulation_testing
