// CGAL's Delaunay_triangulation_2 as a benchmark peer (see DelaunayPeer.h).
#include "DelaunayPeer.h"

#if __has_include(<CGAL/Delaunay_triangulation_2.h>)

#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

namespace cgal_peer {

bool delaunay_available() { return true; }

std::int64_t delaunay_faces(const std::vector<double>& x, const std::vector<double>& y) {
    using K = CGAL::Exact_predicates_inexact_constructions_kernel;
    using Triangulation = CGAL::Delaunay_triangulation_2<K>;
    std::vector<K::Point_2> points;
    points.reserve(x.size());
    for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) points.emplace_back(x[i], y[i]);
    // The range insertion sorts the points spatially before it inserts them.
    Triangulation t(points.begin(), points.end());
    return static_cast<std::int64_t>(t.number_of_faces());
}

} // namespace cgal_peer

#else

namespace cgal_peer {
bool delaunay_available() { return false; }
std::int64_t delaunay_faces(const std::vector<double>&, const std::vector<double>&) { return -1; }
} // namespace cgal_peer

#endif
