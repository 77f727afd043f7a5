#pragma once
// Bodies for the forward-model tests: closed surfaces of outward triangles
// (corners counter-clockwise seen from outside, x east, y north, z up) and the
// square facets of a box.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace geomodel_testing {

struct TriangleBody {
    std::vector<double> v;      // 3 x NV
    std::vector<int32_t> faces; // 3 x NF, 1-based vertex numbers
    int32_t nv() const { return static_cast<int32_t>(v.size() / 3); }
    int32_t nf() const { return static_cast<int32_t>(faces.size() / 3); }
    void reverse() {
        for (size_t f = 0; f < faces.size(); f += 3) std::swap(faces[f + 1], faces[f + 2]);
    }
};

// The eight corners of the box [x0,x1] x [y0,y1] x [z0,z1] and its six faces
// as outward quadrilaterals (1-based corner numbers).
inline std::vector<double> box_corners(double x0, double x1, double y0, double y1, double z0, double z1) {
    return {x0, y0, z0, x1, y0, z0, x1, y1, z0, x0, y1, z0, x0, y0, z1, x1, y0, z1, x1, y1, z1, x0, y1, z1};
}
inline const std::array<std::array<int32_t, 4>, 6>& box_quads() {
    static const std::array<std::array<int32_t, 4>, 6> quads = {{
        {1, 4, 3, 2}, // bottom, seen from below
        {5, 6, 7, 8}, // top
        {1, 2, 6, 5}, // south
        {2, 3, 7, 6}, // east
        {3, 4, 8, 7}, // north
        {4, 1, 5, 8}, // west
    }};
    return quads;
}

inline TriangleBody box_body(double x0, double x1, double y0, double y1, double z0, double z1) {
    TriangleBody b;
    b.v = box_corners(x0, x1, y0, y1, z0, z1);
    for (const auto& q : box_quads()) {
        b.faces.insert(b.faces.end(), {q[0], q[1], q[2]});
        b.faces.insert(b.faces.end(), {q[0], q[2], q[3]});
    }
    return b;
}

// An ellipsoid centred at (cx, cy, cz) with semi-axes a, b, c: an icosahedron
// subdivided `levels` times (20 x 4^levels faces) and stretched.
inline TriangleBody ellipsoid(double cx, double cy, double cz, double a, double b, double c, int levels) {
    const double t = (1.0 + std::sqrt(5.0)) / 2.0;
    std::vector<std::array<double, 3>> p = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                                            {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    std::vector<std::array<int, 3>> f = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                         {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                         {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                         {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
    auto unit = [](std::array<double, 3> q) {
        const double l = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
        return std::array<double, 3>{q[0] / l, q[1] / l, q[2] / l};
    };
    for (auto& q : p) q = unit(q);
    for (int level = 0; level < levels; ++level) {
        std::map<std::pair<int, int>, int> mid;
        auto midpoint = [&](int i, int j) {
            const auto key = std::minmax(i, j);
            auto it = mid.find(key);
            if (it != mid.end()) return it->second;
            p.push_back(unit({(p[i][0] + p[j][0]) / 2, (p[i][1] + p[j][1]) / 2, (p[i][2] + p[j][2]) / 2}));
            const int k = static_cast<int>(p.size()) - 1;
            mid[key] = k;
            return k;
        };
        std::vector<std::array<int, 3>> next;
        for (const auto& tri : f) {
            const int ab = midpoint(tri[0], tri[1]), bc = midpoint(tri[1], tri[2]), ca = midpoint(tri[2], tri[0]);
            next.push_back({tri[0], ab, ca});
            next.push_back({tri[1], bc, ab});
            next.push_back({tri[2], ca, bc});
            next.push_back({ab, bc, ca});
        }
        f = next;
    }
    TriangleBody body;
    for (const auto& q : p) body.v.insert(body.v.end(), {cx + a * q[0], cy + b * q[1], cz + c * q[2]});
    for (const auto& tri : f) {
        // Outward: (P2 - P1) x (P3 - P1) points away from the centre.
        const auto& p1 = p[tri[0]];
        const auto& p2 = p[tri[1]];
        const auto& p3 = p[tri[2]];
        const double ux = p2[0] - p1[0], uy = p2[1] - p1[1], uz = p2[2] - p1[2];
        const double vx = p3[0] - p1[0], vy = p3[1] - p1[1], vz = p3[2] - p1[2];
        const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
        const bool outward = nx * p1[0] + ny * p1[1] + nz * p1[2] > 0;
        body.faces.insert(body.faces.end(), {tri[0] + 1, outward ? tri[1] + 1 : tri[2] + 1,
                                             outward ? tri[2] + 1 : tri[1] + 1});
    }
    return body;
}

// Stations on a square lattice at elevation z, x and y from lo to hi.
inline std::vector<double> station_grid(int side, double lo, double hi, double z) {
    const int64_t n = static_cast<int64_t>(side) * side;
    std::vector<double> obs(3 * n);
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c) {
            const int64_t i = static_cast<int64_t>(r) * side + c;
            obs[i] = lo + (hi - lo) * c / (side - 1);
            obs[n + i] = lo + (hi - lo) * r / (side - 1);
            obs[2 * n + i] = z;
        }
    return obs;
}

// The numbers of a text, in order.
inline std::vector<double> numbers_of(const std::string& text) {
    std::istringstream in(text);
    std::vector<double> out;
    double x = 0.0;
    while (in >> x) out.push_back(x);
    return out;
}

} // namespace geomodel_testing
