#pragma once
// Checks that a triangle mesh is a closed surface with its facets wound outwards:
// our own check (vertices at one position taken as one; then every directed edge
// must occur once and its reverse once, and the signed volume must be positive)
// and ADMesh's report on the same mesh written as an ASCII STL file.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace graphics_test {

struct Mesh {
    std::vector<double> vertices;        // 3 per vertex
    std::vector<std::int32_t> facets;    // 3 per facet, 0-based
    std::int32_t vertex_count = 0;
    std::int32_t facet_count = 0;
};

template <class V>
Mesh mesh_of(std::int32_t vertex_count, std::int32_t facet_count, const std::vector<V>& vertices,
             const std::vector<std::int32_t>& facets) {
    Mesh m;
    m.vertex_count = vertex_count;
    m.facet_count = facet_count;
    m.vertices.assign(vertices.begin(), vertices.begin() + 3 * vertex_count);
    m.facets.assign(facets.begin(), facets.begin() + 3 * facet_count);
    return m;
}

// Sum over the facets of the triple product of their corners, divided by 6.
inline double signed_volume(const Mesh& m) {
    double volume = 0.0;
    for (std::int32_t f = 0; f < m.facet_count; ++f) {
        const double* a = &m.vertices[3 * m.facets[3 * f]];
        const double* b = &m.vertices[3 * m.facets[3 * f + 1]];
        const double* c = &m.vertices[3 * m.facets[3 * f + 2]];
        volume += a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                  a[2] * (b[0] * c[1] - b[1] * c[0]);
    }
    return volume / 6.0;
}

// Empty when every directed edge (after joining vertices at one position) occurs
// once and its reverse once; otherwise what is wrong with the first bad edge.
inline std::string edge_fault(const Mesh& m) {
    std::map<std::array<double, 3>, std::int32_t> ids;
    std::vector<std::int32_t> id(static_cast<std::size_t>(m.vertex_count));
    for (std::int32_t v = 0; v < m.vertex_count; ++v) {
        const std::array<double, 3> p{m.vertices[3 * v], m.vertices[3 * v + 1], m.vertices[3 * v + 2]};
        id[v] = ids.emplace(p, static_cast<std::int32_t>(ids.size())).first->second;
    }
    std::map<std::pair<std::int32_t, std::int32_t>, int> edges;
    for (std::int32_t f = 0; f < m.facet_count; ++f) {
        for (int k = 0; k < 3; ++k) {
            const std::int32_t a = id[m.facets[3 * f + k]];
            const std::int32_t b = id[m.facets[3 * f + (k + 1) % 3]];
            if (a == b) return "facet " + std::to_string(f) + " has two corners at one position";
            ++edges[{a, b}];
        }
    }
    for (const auto& [edge, count] : edges) {
        const auto reverse = edges.find({edge.second, edge.first});
        if (count != 1) return "an edge runs the same way in " + std::to_string(count) + " facets";
        if (reverse == edges.end() || reverse->second != 1) return "an edge has no facet running back along it";
    }
    return {};
}

struct AdmeshReport {
    int disconnected_facets = -1;   // "Total disconnected facets", before any repair
    int parts = -1;
    int facets_reversed = -1;
    int backwards_edges = -1;
    double volume = 0.0;
};

// ADMesh's report on the mesh; nullopt when it does not run.
inline std::optional<AdmeshReport> admesh_report(const Mesh& m) {
    testsupport::TempDir dir;
    std::ostringstream stl;
    stl.precision(17);
    stl << "solid mesh\n";
    for (std::int32_t f = 0; f < m.facet_count; ++f) {
        stl << "facet normal 0 0 0\nouter loop\n";
        for (int k = 0; k < 3; ++k) {
            const double* p = &m.vertices[3 * m.facets[3 * f + k]];
            stl << "vertex " << static_cast<float>(p[0]) << ' ' << static_cast<float>(p[1]) << ' '
                << static_cast<float>(p[2]) << '\n';
        }
        stl << "endloop\nendfacet\n";
    }
    stl << "endsolid mesh\n";
    const std::string path = dir.write("mesh.stl", stl.str());
    const auto out = oracle::run("/usr/bin/admesh '" + path + "'");
    if (!out) return std::nullopt;
    AdmeshReport report;
    for (const std::string& line : oracle::lines_of(*out)) {
        std::istringstream in(line.substr(line.find(':') == std::string::npos ? 0 : line.find(':') + 1));
        if (line.rfind("Total disconnected facets", 0) == 0) in >> report.disconnected_facets;
        if (line.rfind("Number of parts", 0) == 0) {
            in >> report.parts;
            const auto v = line.find("Volume");
            if (v != std::string::npos) std::istringstream(line.substr(line.find(':', v) + 1)) >> report.volume;
        }
        if (line.rfind("Facets reversed", 0) == 0) in >> report.facets_reversed;
        if (line.rfind("Backwards edges", 0) == 0) in >> report.backwards_edges;
    }
    return report;
}

} // namespace graphics_test
