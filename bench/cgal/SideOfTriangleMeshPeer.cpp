// CGAL's Side_of_triangle_mesh as a benchmark peer (see SideOfTriangleMeshPeer.h).
#include "SideOfTriangleMeshPeer.h"

#if __has_include(<CGAL/Side_of_triangle_mesh.h>)

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Side_of_triangle_mesh.h>
#include <CGAL/Surface_mesh.h>

namespace cgal_peer {

// Copies the flat coordinate and index arrays into a CGAL surface mesh, sets up one inside test
// over it and asks that test about each point in turn. When the CGAL header isn't found, the other
// branch defines the same two functions, so callers link either way and can ask available() first.
bool available() { return true; }

std::int64_t count_inside(const std::vector<double>& vertices, const std::vector<std::int32_t>& triangles,
                          const std::vector<double>& points) {
    using K = CGAL::Exact_predicates_inexact_constructions_kernel;
    using Mesh = CGAL::Surface_mesh<K::Point_3>;
    Mesh mesh;
    std::vector<Mesh::Vertex_index> index;
    index.reserve(vertices.size() / 3);
    for (std::size_t i = 0; i + 2 < vertices.size(); i += 3)
        index.push_back(mesh.add_vertex(K::Point_3(vertices[i], vertices[i + 1], vertices[i + 2])));
    // Corner numbers count from 0 and follow the order in which the vertices were added above.
    for (std::size_t f = 0; f + 2 < triangles.size(); f += 3)
        mesh.add_face(index[static_cast<std::size_t>(triangles[f])], index[static_cast<std::size_t>(triangles[f + 1])],
                      index[static_cast<std::size_t>(triangles[f + 2])]);
    CGAL::Side_of_triangle_mesh<Mesh, K> inside(mesh);
    std::int64_t count = 0;
    // Only the unbounded side is excluded, so a point exactly on the surface counts as inside.
    for (std::size_t i = 0; i + 2 < points.size(); i += 3)
        if (inside(K::Point_3(points[i], points[i + 1], points[i + 2])) != CGAL::ON_UNBOUNDED_SIDE) ++count;
    return count;
}

} // namespace cgal_peer

#else

namespace cgal_peer {
bool available() { return false; }
std::int64_t count_inside(const std::vector<double>&, const std::vector<std::int32_t>&, const std::vector<double>&) {
    return -1;
}
} // namespace cgal_peer

#endif
