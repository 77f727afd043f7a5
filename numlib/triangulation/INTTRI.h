#pragma once
// Piecewise-linear (C0) interpolation on an adjacency-list triangulation, for
// both precision families: COORDS / COORDS8 (barycentric coordinates), INTRC0 /
// INTRC08 and INTTRI / INTTRI8 (the value at a point, and the triangle used).
// T = float is the single-precision family, T = double the double-precision
// one; every step is done and rounded in T, and the point location uses the
// family's own random seeds.
//
// The value at P:
//  - inside the convex hull, in the triangle (I1, I2, I3) that holds P, the
//    linear interpolant (B1 Z(I1) + B2 Z(I2)) + B3 Z(I3) with the barycentric
//    coordinates B of P;
//  - outside, the value at the point of the hull boundary nearest to P, linear
//    along the hull arc that holds it: the hull is walked clockwise from the
//    rightmost node visible from P until P's projection falls on the node or
//    inside the arc that follows it (each step brings the node nearer to P).
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "numlib/triangulation/DelaunayInsertion.h"

namespace triangulation {

// Statuses (IER) of INTRC0, INTTRI and their double-precision twins.
constexpr int32_t kInsideHull = 0;       // P lies in a triangle
constexpr int32_t kOutsideHull = 1;      // P lies outside the hull: PZ is the nearest boundary value
constexpr int32_t kBadStart = -1;        // N < 3, or the start node IST is outside 1..N
constexpr int32_t kNoTriangle = -2;      // the nodes are collinear, or the triangle found has no area
// kLocationFailed (-5): the walk cannot finish: P is not finite, the start node has
// no neighbour list, or the lists are corrupt.

// Status of COORDS.
constexpr int32_t kCollinearVertices = 1;

// COORDS: the barycentric coordinates B(1..3) of (XP, YP) with respect to the
// triangle (X1, Y1), (X2, Y2), (X3, Y3). Returns 0; kCollinearVertices (B
// unchanged) when twice the signed area is exactly 0.
template <typename T>
int32_t COORDS(T xp, T yp, T x1, T x2, T x3, T y1, T y2, T y3, T* b) {
    const T area = (x3 - x2) * (y1 - y3) - (x1 - x3) * (y3 - y2);
    if (area == 0) return kCollinearVertices;
    b[0] = ((x3 - x2) * (yp - y2) - (y3 - y2) * (xp - x2)) / area;
    b[1] = ((x1 - x3) * (yp - y1) - (y1 - y3) * (xp - x1)) / area;
    b[2] = ((x2 - x1) * (yp - y1) - (xp - x1) * (y2 - y1)) / area;
    return 0;
}

// One interpolation on a located triangulation (the body of INTRC0 and INTTRI
// and their twins). M is a layout of DelaunayInsertion.h over nodes 1..N. The
// walk starts at IST, which receives I1 when the point was located. I1, I2, I3:
// the triangle (counterclockwise), or the rightmost and leftmost visible hull
// nodes with I3 = 0, or all 0 (kNoTriangle for collinear nodes,
// kLocationFailed); not written on kBadStart. PZ is 0 on every negative status.
// With EXTRAPOLATE false a point outside the hull gets kOutsideHull without the
// walk along the hull, and PZ 0.
template <typename T, typename M>
int32_t interpolate_linear(const M& m, int32_t n, T px, T py, OneBased<const T> z, int32_t& ist, int32_t& i1,
                           int32_t& i2, int32_t& i3, T& pz, bool extrapolate = true) {
    pz = 0;
    if (n < 3 || ist < 1 || ist > n) return kBadStart;
    if (find_triangle<T>(m, ist, px, py, n, i1, i2, i3) != kTriangulationOk) return kLocationFailed;
    if (i1 == 0) return kNoTriangle;
    ist = i1;

    if (i3 != 0) {
        T b[3];
        if (COORDS<T>(px, py, m.x(i1), m.x(i2), m.x(i3), m.y(i1), m.y(i2), m.y(i3), b) != 0) return kNoTriangle;
        pz = (b[0] * z(i1) + b[1] * z(i2)) + b[2] * z(i3);
        return kInsideHull;
    }
    if (!extrapolate) return kOutsideHull;

    // Clockwise along the hull from the rightmost visible node. A valid hull has
    // at most N nodes; more steps, or an index outside the arrays, mean corrupt lists.
    int32_t n1 = i1;
    for (int32_t steps = 0; steps <= n; ++steps) {
        const int32_t last_entry = m.lend(n1);
        if (last_entry < 1 || last_entry > m.entries()) break;
        const int32_t n2 = std::abs(m.list(last_entry));
        if (n2 < 1 || n2 > n) break;
        const T dx = m.x(n2) - m.x(n1);
        const T dy = m.y(n2) - m.y(n1);
        const T dp = dx * (px - m.x(n1)) + dy * (py - m.y(n1));
        if (dp <= 0) {
            pz = z(n1);
            return kOutsideHull;
        }
        if ((px - m.x(n2)) * (m.x(n1) - m.x(n2)) + (py - m.y(n2)) * (m.y(n1) - m.y(n2)) > 0) {
            const T t = dp / ((m.x(n1) - m.x(n2)) * (m.x(n1) - m.x(n2)) + (m.y(n1) - m.y(n2)) * (m.y(n1) - m.y(n2)));
            pz = (1 - t) * z(n1) + t * z(n2);
            return kOutsideHull;
        }
        n1 = n2;
    }
    pz = 0;
    i1 = i2 = i3 = 0;
    return kLocationFailed;
}

// INTTRI / INTTRI8 on the caller's arrays of nodes 1..N (LIST and LPTR with
// 6N-12 entries).
template <typename T>
int32_t INTTRI(int32_t n, T px, T py, const T* x, const T* y, const T* z, const int32_t* list, const int32_t* lptr,
               const int32_t* lend, int32_t& ist, int32_t& i1, int32_t& i2, int32_t& i3, T& pz) {
    if (n < 3 || ist < 1 || ist > n) {
        pz = 0;
        return kBadStart;
    }
    const std::ptrdiff_t entries = list_capacity(n);
    const ArrayMesh<T> m = array_mesh<T, const int32_t>(OneBased<const T>(x, n), OneBased<const T>(y, n),
                                                        ConstIndexView(list, entries), ConstIndexView(lptr, entries),
                                                        ConstIndexView(lend, n));
    return interpolate_linear<T>(m, n, px, py, OneBased<const T>(z, n), ist, i1, i2, i3, pz);
}

} // namespace triangulation
