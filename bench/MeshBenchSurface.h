#pragma once
// The surface the mesh benchmarks share: a regular grid of side x side points,
// triangulated into 2 (side - 1)^2 triangles that share their corners, with a
// gentle relief so that the normals vary. Coordinates are centred on the origin
// and span about -1..1 in x and y, ready to draw with an orthographic view.
#include <cmath>
#include <cstdint>
#include <vector>

namespace bench_mesh {

struct Surface {
    std::int32_t vertex_count = 0;
    std::int32_t triangle_count = 0;
    std::vector<float> vertices;        // 3 per vertex
    std::vector<float> normals;         // 3 per vertex, filled by the caller
    std::vector<std::int32_t> triangles; // 3 per triangle, 0-based
};

inline Surface grid_surface(int side) {
    Surface s;
    const float step = 2.0f / static_cast<float>(side - 1);
    for (int j = 0; j < side; ++j) {
        for (int i = 0; i < side; ++i) {
            const float x = -1.0f + i * step, y = -1.0f + j * step;
            s.vertices.insert(s.vertices.end(), {x, y, 0.1f * std::sin(3.0f * x) * std::cos(2.0f * y)});
        }
    }
    for (int j = 0; j + 1 < side; ++j) {
        for (int i = 0; i + 1 < side; ++i) {
            const std::int32_t a = j * side + i, b = a + 1, c = a + side + 1, d = a + side;
            s.triangles.insert(s.triangles.end(), {a, b, c, a, c, d});
        }
    }
    s.vertex_count = side * side;
    s.triangle_count = 2 * (side - 1) * (side - 1);
    s.normals.assign(s.vertices.size(), 0.0f);
    return s;
}

// 708 x 708 points: 999,698 triangles.
inline constexpr int kMillionTriangleSide = 708;

} // namespace bench_mesh
