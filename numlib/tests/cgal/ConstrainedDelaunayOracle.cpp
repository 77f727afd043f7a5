// CGAL's constrained Delaunay triangulation (exact predicates) as a test oracle.
#include "numlib/tests/ConstrainedDelaunayOracle.h"

#if __has_include(<CGAL/Constrained_Delaunay_triangulation_2.h>)

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>

namespace triangulation_testing {

// Lets a test tell an absent library from refused input, since the function below returns nullopt
// for both.
bool cgal_available() { return true; }

// Point numbers count from 1, both in the segments passed in and in the triangles returned. The
// result covers the whole convex hull; triangles outside the segments are not removed.
std::optional<std::set<std::array<int32_t, 3>>> cgal_constrained_delaunay(
    const std::vector<double>& x, const std::vector<double>& y,
    const std::vector<std::pair<int32_t, int32_t>>& segments) {
    using K = CGAL::Exact_predicates_inexact_constructions_kernel;
    using Vb = CGAL::Triangulation_vertex_base_with_info_2<int32_t, K>;
    using Fb = CGAL::Constrained_triangulation_face_base_2<K>;
    using Tds = CGAL::Triangulation_data_structure_2<Vb, Fb>;
    // Refuses segments that cross or touch a point rather than splitting them.
    using Cdt = CGAL::Constrained_Delaunay_triangulation_2<K, Tds, CGAL::No_constraint_intersection_tag>;
    try {
        Cdt cdt;
        // Keeps the handle for each input position, because the segments name their ends by point
        // number.
        std::vector<Cdt::Vertex_handle> vertex(x.size());
        for (size_t i = 0; i < x.size(); ++i) {
            vertex[i] = cdt.insert(K::Point_2(x[i], y[i]));
            vertex[i]->info() = static_cast<int32_t>(i + 1);
        }
        for (const auto& [a, b] : segments)
            cdt.insert_constraint(vertex[static_cast<size_t>(a - 1)], vertex[static_cast<size_t>(b - 1)]);
        // Inserting a point that is already there returns the existing vertex, so a repeated point
        // leaves fewer vertices than inputs.
        if (cdt.number_of_vertices() != x.size()) return std::nullopt; // duplicate points
        std::set<std::array<int32_t, 3>> triangles;
        for (auto f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f) {
            // The corners are turned until the smallest number leads, which keeps their
            // counterclockwise order: 7 9 3 becomes 9 3 7 and then 3 7 9. Equal triangles thus
            // compare equal in the set.
            std::array<int32_t, 3> t{f->vertex(0)->info(), f->vertex(1)->info(), f->vertex(2)->info()};
            while (t[0] > t[1] || t[0] > t[2]) t = {t[1], t[2], t[0]};
            triangles.insert(t);
        }
        return triangles;
    } catch (...) {
        // Crossing segments end up here through the exception that the intersection tag raises.
        return std::nullopt;
    }
}

} // namespace triangulation_testing

#else

namespace triangulation_testing {

bool cgal_available() { return false; }

std::optional<std::set<std::array<int32_t, 3>>> cgal_constrained_delaunay(
    const std::vector<double>&, const std::vector<double>&, const std::vector<std::pair<int32_t, int32_t>>&) {
    // Same result as for refused input, so callers have to ask cgal_available first.
    return std::nullopt;
}

} // namespace triangulation_testing

#endif
