#pragma once
// Small facet bodies for the body tests (cubes, boxes, spheres) and the STL
// files through which admesh reads the same triangles.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace bodytest {

struct Body {
    std::vector<double> vertices;       // x, y, z per vertex
    std::vector<std::int32_t> faces;    // corners per face, 0-based
    std::int32_t corners = 3;

    std::int32_t vertex_count() const { return static_cast<std::int32_t>(vertices.size() / 3); }
    std::int32_t face_count() const { return static_cast<std::int32_t>(faces.size() / static_cast<std::size_t>(corners)); }

    // Appends another body of the same corner count, renumbering its corners.
    void append(const Body& other) {
        const std::int32_t base = vertex_count();
        vertices.insert(vertices.end(), other.vertices.begin(), other.vertices.end());
        for (std::int32_t c : other.faces) faces.push_back(c + base);
    }
    // Every face's corners in reverse order (faces facing inwards).
    void reverse_faces() {
        const std::size_t c = static_cast<std::size_t>(corners);
        for (std::size_t f = 0; f < faces.size(); f += c) std::reverse(faces.begin() + static_cast<std::ptrdiff_t>(f), faces.begin() + static_cast<std::ptrdiff_t>(f + c));
    }
    // Drops face k.
    void drop_face(std::int32_t k) {
        const std::size_t c = static_cast<std::size_t>(corners);
        faces.erase(faces.begin() + static_cast<std::ptrdiff_t>(k * c), faces.begin() + static_cast<std::ptrdiff_t>((k + 1) * c));
    }
};

// An axis-aligned box from `low` to `high`, 12 triangles facing outwards.
inline Body box(std::array<double, 3> low, std::array<double, 3> high) {
    Body b;
    for (int k = 0; k < 8; ++k) {
        b.vertices.push_back((k & 1) ? high[0] : low[0]);
        b.vertices.push_back((k & 2) ? high[1] : low[1]);
        b.vertices.push_back((k & 4) ? high[2] : low[2]);
    }
    // Corner k: bit 0 x, bit 1 y, bit 2 z.
    b.faces = {0, 2, 3, 0, 3, 1,   // bottom (z low), seen from below anticlockwise
               4, 5, 7, 4, 7, 6,   // top
               0, 1, 5, 0, 5, 4,   // y low
               2, 6, 7, 2, 7, 3,   // y high
               0, 4, 6, 0, 6, 2,   // x low
               1, 3, 7, 1, 7, 5};  // x high
    return b;
}

// The same box as 6 quadrilaterals.
inline Body box_quads(std::array<double, 3> low, std::array<double, 3> high) {
    Body b = box(low, high);
    b.corners = 4;
    b.faces = {0, 2, 3, 1, 4, 5, 7, 6, 0, 1, 5, 4, 2, 6, 7, 3, 0, 4, 6, 2, 1, 3, 7, 5};
    return b;
}

// A UV sphere of `rings` x `segments` around `centre`, triangles facing outwards.
inline Body sphere(std::array<double, 3> centre, double radius, int rings, int segments) {
    Body b;
    const double pi = std::acos(-1.0);
    b.vertices.insert(b.vertices.end(), {centre[0], centre[1], centre[2] + radius});
    for (int r = 1; r < rings; ++r) {
        const double t = pi * r / rings;
        for (int s = 0; s < segments; ++s) {
            const double p = 2 * pi * s / segments;
            b.vertices.insert(b.vertices.end(), {centre[0] + radius * std::sin(t) * std::cos(p),
                                                 centre[1] + radius * std::sin(t) * std::sin(p),
                                                 centre[2] + radius * std::cos(t)});
        }
    }
    b.vertices.insert(b.vertices.end(), {centre[0], centre[1], centre[2] - radius});
    const std::int32_t south = b.vertex_count() - 1;
    auto at = [&](int r, int s) { return 1 + (r - 1) * segments + (s % segments); };
    for (int s = 0; s < segments; ++s) b.faces.insert(b.faces.end(), {0, at(1, s), at(1, s + 1)});
    for (int r = 1; r < rings - 1; ++r)
        for (int s = 0; s < segments; ++s) {
            b.faces.insert(b.faces.end(), {at(r, s), at(r + 1, s), at(r + 1, s + 1)});
            b.faces.insert(b.faces.end(), {at(r, s), at(r + 1, s + 1), at(r, s + 1)});
        }
    for (int s = 0; s < segments; ++s) b.faces.insert(b.faces.end(), {south, at(rings - 1, s + 1), at(rings - 1, s)});
    return b;
}

// A binary STL of the body's triangles (normals left 0).
inline void write_stl(const std::string& path, const Body& b) {
    std::ofstream out(path, std::ios::binary);
    char header[80] = {};
    out.write(header, 80);
    const std::uint32_t n = static_cast<std::uint32_t>(b.face_count());
    out.write(reinterpret_cast<const char*>(&n), 4);
    for (std::int32_t f = 0; f < b.face_count(); ++f) {
        float v[12] = {};
        for (int c = 0; c < 3; ++c)
            for (int a = 0; a < 3; ++a)
                v[3 + 3 * c + a] = static_cast<float>(b.vertices[3 * static_cast<std::size_t>(b.faces[3 * static_cast<std::size_t>(f) + static_cast<std::size_t>(c)]) + static_cast<std::size_t>(a)]);
        out.write(reinterpret_cast<const char*>(v), 48);
        out.write("\0\0", 2);
    }
}

// The body as text for a Python oracle: "n m c" then the vertices, then the faces.
inline std::string as_text(const Body& b) {
    std::string s = std::to_string(b.vertex_count()) + " " + std::to_string(b.face_count()) + " " + std::to_string(b.corners) + "\n";
    char buf[96];
    for (std::size_t i = 0; i < b.vertices.size(); i += 3) {
        std::snprintf(buf, sizeof buf, "%.17g %.17g %.17g\n", b.vertices[i], b.vertices[i + 1], b.vertices[i + 2]);
        s += buf;
    }
    for (std::size_t f = 0; f < b.faces.size(); f += static_cast<std::size_t>(b.corners)) {
        for (std::int32_t c = 0; c < b.corners; ++c) s += std::to_string(b.faces[f + static_cast<std::size_t>(c)]) + " ";
        s += "\n";
    }
    return s;
}

} // namespace bodytest
