#pragma once
// Lines to facets: turns the line work of one item (its polylines) into faces. The
// line segments are the edges of a wireframe; the shortest closed cycles of
// segments, each segment direction used by at most one face and with at most
// `maxedges` edges, become faces, delivered as fan triangles. A closed wireframe
// (every segment shared by two faces, as the edges of a tetrahedron or a cube)
// becomes a closed facet body, faceted on one side: a face's reverse traversal is
// refused as the same vertex set, and the reverse directions serve the
// neighbouring faces.
//
// The search (breadth first over directed paths from a seed vertex, limit 4 edges
// first, raised by 2 once no untried seed is left) starts at welded vertex 1 and
// spreads through the vertices of the faces it accepts; when those have no free
// direction left it seeds again among the untried vertices, so every separate
// wireframe of the item is faceted.
//
// Limits: the search enumerates paths, so its cost grows with the branching of the
// network and the limit; it suits wireframes of up to some 10^5 segments with a
// few segments per vertex. One search holds at most 8 x (directed edges) + 1 path
// nodes; a search that needs more stops the call with "Subscript out of range"
// (std::out_of_range), as does a `maxedges` below 3.
#include <cstdint>
#include <span>
#include <vector>

namespace modelling {

struct FacetsFromLines {
    std::vector<double> vertices;      // x, y, z per welded vertex
    std::int32_t vertex_count = 0;
    std::vector<std::int32_t> faces;   // three 0-based vertex numbers per triangle
    std::int32_t face_count = 0;       // 0 when no face was found
};

// `points`: x, y, z per point (point_count points, numbered 1.. in record order);
// `lines`: per polyline its first point number (1-based) and its point count
// (line_count polylines). Points are welded as weld_duplicate_vertices does
// (mode 0); the welded numbering is the weld's.
FacetsFromLines facets_from_lines(std::span<const double> points, std::int32_t point_count,
                                  std::span<const std::int32_t> lines, std::int32_t line_count,
                                  std::int32_t maxedges);

// The working step of the node action "Convert lines to facets": the polylines of
// the shared line collection (as the collection pass left them) become triangles
// in the shared mesh buffer: the welded vertices in its double-precision vertex
// table (vertex_count), three corners per face (face_rows 3, face_count, 0 when no
// face was found). The line collection is left as it was.
void define_facets_from_lines(std::int32_t maxedges);

} // namespace modelling
