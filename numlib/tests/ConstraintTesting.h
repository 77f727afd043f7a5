#pragma once
// Independent checks of constrained triangulations for the tests: which curve
// arcs are present, which side of the curves a point lies on, the triangles of
// the constraint regions, and scenes of free points with constraint curves.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "numlib/tests/TriangulationTesting.h"

namespace triangulation_testing {

// The directed arcs of the curves: curve J runs through nodes LCC(J) ..
// LCC(J+1)-1 (the last to N) and back to its first node.
inline std::vector<Arc> curve_arcs(const std::vector<int32_t>& lcc, int32_t n) {
    std::vector<Arc> arcs;
    for (size_t j = 0; j < lcc.size(); ++j) {
        const int32_t first = lcc[j];
        const int32_t last = j + 1 < lcc.size() ? lcc[j + 1] - 1 : n;
        for (int32_t k = first; k <= last; ++k) arcs.emplace_back(k, k < last ? k + 1 : first);
    }
    return arcs;
}

inline std::set<Arc> undirected(const std::vector<Arc>& arcs) {
    std::set<Arc> out;
    for (const Arc& a : arcs) out.insert(arc(a.first, a.second));
    return out;
}

inline bool adjacent(const Lists& t, int32_t a, int32_t b) {
    for (const int32_t v : neighbours_of(t, a))
        if (std::abs(v) == b) return true;
    return false;
}

// The curve arcs missing from the lists.
inline std::vector<Arc> missing_arcs(const Lists& t, const std::vector<int32_t>& lcc, int32_t n) {
    std::vector<Arc> missing;
    for (const Arc& a : curve_arcs(lcc, n))
        if (!adjacent(t, a.first, a.second)) missing.push_back(a);
    return missing;
}

// Whether P lies in the constraint region of the closed polygon through NODES
// (to its left): inside a counterclockwise polygon, outside a clockwise one.
// Exact for points off the polygon (winding number in long double).
template <typename T>
bool in_region(long double px, long double py, const std::vector<int32_t>& nodes, const std::vector<T>& x,
               const std::vector<T>& y) {
    int winding = 0;
    long double area2 = 0;
    for (size_t i = 0; i < nodes.size(); ++i) {
        const size_t a = static_cast<size_t>(nodes[i] - 1);
        const size_t b = static_cast<size_t>(nodes[(i + 1) % nodes.size()] - 1);
        const long double ax = x[a], ay = y[a], bx = x[b], by = y[b];
        area2 += ax * by - bx * ay;
        const long double side = orient(ax, ay, bx, by, px, py);
        if (ay <= py) {
            if (by > py && side > 0) ++winding;
        } else if (by <= py && side < 0) {
            --winding;
        }
    }
    return area2 > 0 ? winding == 1 : winding == 0;
}

// The node lists of the curves.
inline std::vector<std::vector<int32_t>> curve_nodes(const std::vector<int32_t>& lcc, int32_t n) {
    std::vector<std::vector<int32_t>> curves;
    for (size_t j = 0; j < lcc.size(); ++j) {
        const int32_t last = j + 1 < lcc.size() ? lcc[j + 1] - 1 : n;
        std::vector<int32_t> nodes;
        for (int32_t k = lcc[j]; k <= last; ++k) nodes.push_back(k);
        curves.push_back(nodes);
    }
    return curves;
}

// The triangles whose centroid lies in the region of curve NODES.
template <typename T>
std::set<Triangle> region_triangles(const std::set<Triangle>& triangles, const std::vector<int32_t>& nodes,
                                    const std::vector<T>& x, const std::vector<T>& y) {
    std::set<Triangle> out;
    for (const Triangle& t : triangles) {
        long double cx = 0, cy = 0;
        for (const int32_t v : t) {
            cx += static_cast<long double>(x[static_cast<size_t>(v - 1)]) / 3;
            cy += static_cast<long double>(y[static_cast<size_t>(v - 1)]) / 3;
        }
        if (in_region(cx, cy, nodes, x, y)) out.insert(t);
    }
    return out;
}

template <typename T>
long double area_of(const Triangle& t, const std::vector<T>& x, const std::vector<T>& y) {
    const auto X = [&](int32_t i) { return static_cast<long double>(x[static_cast<size_t>(i - 1)]); };
    const auto Y = [&](int32_t i) { return static_cast<long double>(y[static_cast<size_t>(i - 1)]); };
    return orient(X(t[0]), Y(t[0]), X(t[1]), Y(t[1]), X(t[2]), Y(t[2])) / 2;
}

// The distance from P to the segment A-B.
inline long double segment_distance(long double px, long double py, long double ax, long double ay, long double bx,
                                    long double by) {
    const long double dx = bx - ax, dy = by - ay;
    const long double len2 = dx * dx + dy * dy;
    long double s = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0;
    s = std::clamp(s, 0.0L, 1.0L);
    return std::hypot(px - (ax + s * dx), py - (ay + s * dy));
}

// A polygon around (CX, CY): M vertices at increasing angles with radii
// between R/2 and R, counterclockwise (or clockwise).
struct Polygon {
    std::vector<double> x, y;
};
inline Polygon star_polygon(std::mt19937& rng, double cx, double cy, double r, int m, bool clockwise) {
    std::uniform_real_distribution<double> u(0, 1);
    Polygon p;
    for (int i = 0; i < m; ++i) {
        const double angle = 2 * M_PI * (i + 0.8 * u(rng)) / m;
        const double radius = r * (0.5 + 0.5 * u(rng));
        p.x.push_back(cx + radius * std::cos(angle));
        p.y.push_back(cy + radius * std::sin(angle));
    }
    if (clockwise) {
        std::reverse(p.x.begin(), p.x.end());
        std::reverse(p.y.begin(), p.y.end());
    }
    return p;
}

// Free points, then the nodes of each curve; LCC the first node of each curve.
template <typename T>
struct Scene {
    std::vector<T> x, y;
    std::vector<int32_t> lcc;
    int32_t n() const { return static_cast<int32_t>(x.size()); }
};

// COUNT points uniform in [0, 1000)^2 that lie in no region of the polygons
// and farther than MARGIN from their sides, then the polygons as curves.
template <typename T>
Scene<T> scene_with_curves(uint32_t seed, size_t count, const std::vector<Polygon>& polygons, double margin = 0.5) {
    Scene<T> s;
    std::vector<T> px, py;
    std::vector<std::vector<int32_t>> curves;
    for (const Polygon& p : polygons) {
        std::vector<int32_t> nodes;
        for (size_t i = 0; i < p.x.size(); ++i) {
            px.push_back(static_cast<T>(p.x[i]));
            py.push_back(static_cast<T>(p.y[i]));
            nodes.push_back(static_cast<int32_t>(px.size()));
        }
        curves.push_back(nodes);
    }
    std::vector<T> fx, fy;
    random_points(count, seed, fx, fy);
    for (size_t i = 0; i < fx.size(); ++i) {
        bool keep = true;
        for (const std::vector<int32_t>& nodes : curves) {
            if (in_region<T>(fx[i], fy[i], nodes, px, py)) keep = false;
            for (size_t k = 0; k < nodes.size(); ++k) {
                const size_t a = static_cast<size_t>(nodes[k] - 1);
                const size_t b = static_cast<size_t>(nodes[(k + 1) % nodes.size()] - 1);
                if (segment_distance(fx[i], fy[i], px[a], py[a], px[b], py[b]) < margin) keep = false;
            }
        }
        if (keep) {
            s.x.push_back(fx[i]);
            s.y.push_back(fy[i]);
        }
    }
    const int32_t free_count = s.n();
    for (size_t j = 0; j < curves.size(); ++j) s.lcc.push_back(free_count + curves[j].front());
    s.x.insert(s.x.end(), px.begin(), px.end());
    s.y.insert(s.y.end(), py.begin(), py.end());
    return s;
}

} // namespace triangulation_testing
