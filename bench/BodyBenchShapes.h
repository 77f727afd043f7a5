#pragma once
// Closed triangulated bodies for the body benchmarks: UV spheres of a chosen
// number of rings and segments (2 x segments x (rings - 1) triangles, facing
// outwards), and the binary STL through which admesh reads the same triangles.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace bench_bodies {

struct Body {
    std::vector<double> vertices;     // x, y, z per vertex
    std::vector<std::int32_t> faces;  // three 0-based corners per triangle
    std::int32_t vertex_count() const { return static_cast<std::int32_t>(vertices.size() / 3); }
    std::int32_t face_count() const { return static_cast<std::int32_t>(faces.size() / 3); }
};

inline Body sphere(double cx, double cy, double cz, double rx, double ry, double rz, int rings, int segments) {
    Body b;
    const double pi = std::acos(-1.0);
    b.vertices = {cx, cy, cz + rz};
    for (int r = 1; r < rings; ++r) {
        const double t = pi * r / rings;
        // A gentle wobble, so the surface is not a plain ellipsoid.
        const double wobble = 1.0 + 0.05 * std::sin(5.0 * t);
        for (int s = 0; s < segments; ++s) {
            const double p = 2 * pi * s / segments;
            b.vertices.insert(b.vertices.end(), {cx + wobble * rx * std::sin(t) * std::cos(p),
                                                 cy + wobble * ry * std::sin(t) * std::sin(p), cz + rz * std::cos(t)});
        }
    }
    b.vertices.insert(b.vertices.end(), {cx, cy, cz - rz});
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

inline void write_stl(const std::string& path, const Body& b) {
    std::ofstream out(path, std::ios::binary);
    char header[80] = {};
    out.write(header, 80);
    const std::uint32_t n = static_cast<std::uint32_t>(b.face_count());
    out.write(reinterpret_cast<const char*>(&n), 4);
    std::vector<char> record(50, 0);
    for (std::int32_t f = 0; f < b.face_count(); ++f) {
        float v[12] = {};
        for (int c = 0; c < 3; ++c)
            for (int a = 0; a < 3; ++a)
                v[3 + 3 * c + a] = static_cast<float>(b.vertices[3 * static_cast<std::size_t>(b.faces[3 * static_cast<std::size_t>(f) + static_cast<std::size_t>(c)]) + static_cast<std::size_t>(a)]);
        std::memcpy(record.data(), v, 48);
        out.write(record.data(), 50);
    }
}

} // namespace bench_bodies
