#pragma once
// The polygon edge table and the point tests that read it (CNVPOL, CNVPOL8,
// CNVPOLD, INPOLY(8), ONPOLY(8), DSTPOLY(8), POLLIN(8), LOGTST).
//
// A polygon of n vertices becomes, once, a table of five doubles per stored
// edge plus a bounding-box row: TABLE(5, K+1), the row as the second index.
//   edge row k:   A, B, C, LO, HI   with A x + B y + C = 0 on the edge's line,
//                 (A, B) the unit normal to the right of the edge's direction,
//                 so s = A x + B y + C is the signed distance (right positive);
//                 LO..HI the edge's y range, or for a flat edge (|A| <= build
//                 tolerance, stored as A = 0, B = 1) its x range.
//   row K+1:      XMIN, XMAX, YMIN, YMAX of the stored edges' vertices.
// The edge count carries the sign of the builder's vertex count: a negative
// count makes the polygon an excluded area for the inside test (its answer is
// inverted); the other readers use only the magnitude. A count of 0 means the
// polygon had 2 stored edges or fewer.
//
// The inside test uses the non-zero winding rule: along the horizontal through
// the point, edges with the point on their right and edges with it on their
// left are counted apart; their difference is twice the winding number.
#include <cstdint>

namespace interp {

// Logical values at the library's boundary.
constexpr int32_t kTrue = -1;
constexpr int32_t kFalse = 0;

// Width of one table row, in doubles.
constexpr int kEdgeRowWidth = 5;

// Rows whose |A| lies at or below this count as flat in the distance test (a
// single-precision constant, widened as the library computes it).
constexpr double kDistanceFlatLimit = static_cast<double>(1.0e-6f);

// Builds the table of the polygon (x(i), y(i)), i = 1..|n|, and returns the
// signed edge count (0 for 2 stored edges or fewer). `table` holds
// 5 (|n| + 1) doubles. Zero-length edges (repeated vertices, a closing vertex
// equal to the first) are skipped.
int32_t build_edge_table(int32_t n, double* table, const double* x, const double* y, double tol);
int32_t build_edge_table(int32_t n, double* table, const float* x, const float* y, double tol);

// The point (x, y) is inside the polygon (non-zero winding; inverted for a
// negative n). Points within tol of the outline count as inside.
bool point_inside(double x, double y, int32_t n, const double* table, double tol);

// The point lies on the outline within tol (the sign of n is not used).
bool point_on_outline(double x, double y, int32_t n, const double* table, double tol);

// Distance of the point from the outline.
double outline_distance(int32_t n, const double* table, double x, double y);

// The pieces of the segment (x1, y1)-(x2, y2) that lie inside the polygon, as
// consecutive pairs of points ordered from (x1, y1); returns their count.
// `xout`, `yout` hold |n| + 2 points. T float follows the single-precision
// steps of POLLIN, double those of POLLIN8.
template <typename T>
int32_t clip_segment(int32_t n, const double* table, double tol, T x1, T y1, T x2, T y2, T* xout, T* yout);

} // namespace interp
