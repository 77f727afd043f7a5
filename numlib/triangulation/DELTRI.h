#pragma once
// DELTRI: the Delaunay triangulation of a chosen subset of a planar point set by
// Sloan's bin-sorted incremental algorithm (S. W. Sloan, "A fast algorithm for
// constructing Delaunay triangulations in the plane", Adv. Eng. Software 9(1),
// 1987), with Cline and Renka's form of the circumcircle test.
//
// The result is the DELAUNAY_TRIANGLE_TABLE: NTRI triangles, V(3, T) the point
// numbers of triangle T's corners counter-clockwise, E(3, T) the triangle across
// the edge from V(i, T) to V(i mod 3 + 1, T) (0 on the outer boundary). Triangles
// whose circumcircle reaches a corner of the enclosing triangle are not in the
// table, so thin triangles along the convex hull can be missing.
//
// The triangle walk that DELTRI uses to place each new point also serves TRIVAL
// (TRIVAL.h), which interpolates on the table.
#include <cstdint>

namespace triangulation {

// Statuses of DELTRI (its IER).
constexpr int32_t kDeltriDone = 0;
// The triangle count after all insertions is not 2N + 1 (N negative): NTRI is
// 1 and the table holds the enclosing triangle alone.
constexpr int32_t kDeltriCountMismatch = -1000;
// A push would put more triangles on the swap stack than it has room for
// (NPTS): NTRI counts the construction so far, enclosing corners included.
constexpr int32_t kDeltriStackFull = -1001;
// The walk that locates a new point came back to a triangle it had crossed
// and would never end: the construction is unusable.
constexpr int32_t kDeltriWalkLost = -1002;
// A neighbour does not name its neighbour back: the construction is unusable.
constexpr int32_t kDeltriNeighbourMismatch = -1003;
// Refused before anything was changed: NPTS negative, a PLIST entry outside
// 1..NPTS or listed twice, a listed coordinate that is not a finite number, or
// an extent too large or too small to normalise. NTRI is 0.
constexpr int32_t kDeltriBadArguments = -1004;

// Corners of the enclosing triangle in normalised coordinates (points NPTS+1 to
// NPTS+3), counter-clockwise.
constexpr double kEnclosingX[3] = {-10.0, 10.0, 0.0};
constexpr double kEnclosingY[3] = {-10.0, -10.0, 10.0};

// NDIV: the number of bins along each side, the integer nearest to N^0.25
// (halves up), the root taken as two single-precision square roots.
int32_t deltri_bin_divisions(int32_t n);

// DELTRI on 1-based arrays passed as their first elements: X, Y (NPTS + 3),
// PLIST (N), IWORK (NPTS), V and E (3 x (2 NPTS + 1)). Returns IER; NTRI is set
// on every path.
int32_t deltri(int32_t npts, int32_t n, double* x, double* y, int32_t* plist, int32_t* iwork, int32_t& ntri,
               int32_t* v, int32_t* e);

// How a walk across a triangle table ended.
enum class WalkEnd {
    Inside,         // the triangle holds the point (on an edge or a corner counts as inside)
    BeyondBoundary, // the point lies right of an edge of the triangle that has no neighbour
    Lost,           // the table is corrupt: a neighbour or corner number out of range, or a cycle
};

struct WalkResult {
    WalkEnd end;
    int32_t triangle; // the triangle where the walk ended (the last valid one when lost)
};

// Walks from triangle START (1..NTRI) towards (XP, YP): at each triangle the
// first edge that has the point strictly on its right is crossed. The walk is a
// function of the triangle it stands on, so a walk of more than NTRI steps has
// entered a cycle; it stops there with WalkEnd::Lost. X and Y are 1-based
// coordinate arrays passed as their first elements; V and E a triangle table.
WalkResult walk_triangle_table(double xp, double yp, const double* x, const double* y, const int32_t* v,
                               const int32_t* e, int32_t ntri, int32_t start);

} // namespace triangulation
