// Polygon edge table and point tests: see PolygonEdgeTable.h for the table's
// layout and the winding rule.
#include "numlib/interp/PolygonEdgeTable.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "numlib/include/quantrel.h"

namespace interp {

namespace {

// Row k (1-based) of the table.
struct EdgeRow {
    // The line a*x + b*y + c = 0 with (a, b) of unit length, so the expression is a signed
    // distance. The interval lo to hi covers y, or x when the row is flat.
    double a, b, c, lo, hi;
};

inline EdgeRow row_of(const double* table, int32_t k) {
    const double* r = table + static_cast<std::ptrdiff_t>(k - 1) * kEdgeRowWidth;
    return {r[0], r[1], r[2], r[3], r[4]};
}

struct Box {
    double xmin, xmax, ymin, ymax;
};

// The box occupies the row right after the last edge, so the count must be the one returned by the
// build. It also means a table needs room for one row more than the outline has vertices.
inline Box box_of(const double* table, int32_t n) {
    const double* r = table + static_cast<std::ptrdiff_t>(n) * kEdgeRowWidth;
    return {r[0], r[1], r[2], r[3]};
}

// The point lies within the row's range: on x for a row with |A| < tol, else on y.
inline bool within_range(const EdgeRow& e, double x, double y, double tol) {
    // A flat edge has almost no extent in y, so its x range is the one that can limit it.
    const double v = std::abs(e.a) < tol ? x : y;
    return e.lo <= v && v <= e.hi;
}

// Returns the number of edges stored, with the sign of n kept, or 0 when no polygon results.
// Coordinates of either precision are widened before any arithmetic.
template <typename V>
int32_t build(int32_t n, double* table, const V* x, const V* y, double tol) {
    const int32_t count = std::abs(n);
    if (count == 0) return 0;
    double xmin = x[0], xmax = x[0], ymin = y[0], ymax = y[0];
    double x0 = x[0], y0 = y[0];
    int32_t stored = 0;
    for (int32_t i = 1; i <= count; ++i) {
        // Edge from the current start to vertex i + 1, the last one closing on vertex 1.
        const int32_t next = i < count ? i : 0;
        const double x1 = x[next], y1 = y[next];
        const double length = std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0));
        // Drops repeated vertices, including a closing vertex equal to the first, and avoids the
        // division by zero below.
        if (length == 0.0) continue;
        double* r = table + static_cast<std::ptrdiff_t>(stored) * kEdgeRowWidth;
        // The sign tells the side: the edge from (4, 0) to (4, 10) gives a = 1, b = 0, c = -4,
        // positive to the right of its direction. The crossing count depends on this orientation.
        double a = (y1 - y0) / length;
        double b = (x0 - x1) / length;
        double c = (y0 * x1 - x0 * y1) / length;
        if (std::abs(a) <= tol) {
            // Flat: the horizontal line through the point where the edge's line meets x = 0.
            c = c / b;
            a = 0.0;
            b = 1.0;
            r[3] = std::min(x0, x1);
            r[4] = std::max(x0, x1);
        } else {
            r[3] = std::min(y0, y1);
            r[4] = std::max(y0, y1);
        }
        r[0] = a;
        r[1] = b;
        r[2] = c;
        ++stored;
        xmin = std::min({xmin, x0, x1});
        xmax = std::max({xmax, x0, x1});
        ymin = std::min({ymin, y0, y1});
        ymax = std::max({ymax, y0, y1});
        x0 = x1;
        y0 = y1;
    }
    // Two edges or fewer enclose no area, so the outline is reported as empty and no box is
    // written.
    if (stored <= 2) return 0;
    double* r = table + static_cast<std::ptrdiff_t>(stored) * kEdgeRowWidth;
    r[0] = xmin;
    r[1] = xmax;
    r[2] = ymin;
    r[3] = ymax;
    // A negative count marks an excluded polygon, and the sign must travel with the table to the
    // later tests.
    return n < 0 ? -stored : stored;
}

// Ignores the sign of the polygon. Points within tol of an edge count as inside; the rest are
// decided by counting edges that span the point's y.
bool inside_unsigned(double x, double y, int32_t count, const double* table, double tol) {
    const Box box = box_of(table, count);
    if (x < box.xmin - tol || x > box.xmax + tol || y < box.ymin - tol || y > box.ymax + tol) return false;
    if (box.xmin <= x && x <= box.xmax && box.ymin <= y && y <= box.ymax) {
        for (int32_t k = 1; k <= count; ++k) {
            const EdgeRow e = row_of(table, k);
            if (std::abs(e.a * x + e.b * y + e.c) <= tol && within_range(e, x, y, tol)) return true;
        }
    }
    int32_t right = 0, left = 0;
    for (int32_t k = 1; k <= count; ++k) {
        const EdgeRow e = row_of(table, k);
        // The half-open range counts a vertex shared by two rising or two falling edges once
        // rather than twice.
        if (!(std::abs(e.a) > tol) || !(e.lo <= y && y < e.hi)) continue;
        if (e.a * x + e.b * y + e.c > tol)
            ++right;
        else
            ++left;
    }
    // For the clockwise square from (0, 0) to (10, 10), the point (5, 5) lies right of both
    // upright edges, giving 2 and inside. At (15, 5) one is right and one left, giving 0 and
    // outside. Two loops in the same direction give 4, still inside.
    const int32_t difference = right - left;
    return difference != 0 && difference % 2 == 0;
}

} // namespace

int32_t build_edge_table(int32_t n, double* table, const double* x, const double* y, double tol) {
    return build(n, table, x, y, tol);
}

int32_t build_edge_table(int32_t n, double* table, const float* x, const float* y, double tol) {
    return build(n, table, x, y, tol);
}

// A point on the outline is inside a normal polygon and therefore not inside an excluded one.
bool point_inside(double x, double y, int32_t n, const double* table, double tol) {
    const int32_t count = std::abs(n);
    // An empty table holds no area: nothing is inside (everything, when excluded).
    const bool inside = count > 0 && inside_unsigned(x, y, count, table, tol);
    return n < 0 ? !inside : inside;
}

// Works alike for normal and excluded polygons. The box test has no tolerance, so a point just
// beyond the box is refused even if it is within tol of an edge.
bool point_on_outline(double x, double y, int32_t n, const double* table, double tol) {
    const int32_t count = std::abs(n);
    if (count == 0) return false;
    const Box box = box_of(table, count);
    if (x < box.xmin || x > box.xmax || y < box.ymin || y > box.ymax) return false;
    for (int32_t k = 1; k <= count; ++k) {
        const EdgeRow e = row_of(table, k);
        if (std::abs(e.a * x + e.b * y + e.c) <= tol && within_range(e, x, y, tol)) return true;
    }
    return false;
}

// Unsigned distance to the nearest edge, the same for points inside and outside. An empty table
// gives 0, which cannot be told from a point on the outline.
double outline_distance(int32_t n, const double* table, double x, double y) {
    const int32_t count = std::abs(n);
    if (count == 0) return 0.0;
    const Box box = box_of(table, count);
    double best = std::max(std::hypot(x - box.xmin, y - box.ymin), std::hypot(x - box.xmax, y - box.ymax));
    for (int32_t k = 1; k <= count; ++k) {
        const EdgeRow e = row_of(table, k);
        // Perpendicular distance to the infinite line, valid as the answer only while the foot of
        // the perpendicular lies on the edge.
        const double s = std::abs(e.a * x + e.b * y + e.c);
        double d;
        if (std::abs(e.a) <= kDistanceFlatLimit) {
            if (e.lo <= x && x <= e.hi)
                d = s;
            else
                d = std::hypot(s, x < e.lo ? e.lo - x : x - e.hi);
        } else {
            // Positions along the edge's direction (-B, A) of its two ends and of the point.
            const double tlo = (e.lo + e.b * e.c) / e.a;
            // At height y the line has x = -(b*y + c) / a. Putting that into a*y - b*x and using
            // a*a + b*b = 1 leaves (y + b*c) / a, the position of that end along the edge.
            const double thi = (e.hi + e.b * e.c) / e.a;
            const double u = e.a * y - e.b * x;
            // Dividing by a negative a reverses the order of the two ends, so both comparisons
            // have to follow it.
            const bool beyond_lo = tlo < thi ? u < tlo : u > tlo;
            const bool beyond_hi = tlo < thi ? u > thi : u < thi;
            // Past an end, the distance is taken to the end point itself, whose x is recovered
            // from the line equation.
            if (beyond_lo)
                d = std::hypot(x + (e.b * e.lo + e.c) / e.a, y - e.lo);
            else if (beyond_hi)
                d = std::hypot(x + (e.b * e.hi + e.c) / e.a, y - e.hi);
            else
                d = s;
        }
        best = std::min(best, d);
    }
    return best;
}

// Writes the parts of the segment that lie inside as consecutive point pairs ordered from P1, and
// returns the number of points. Each edge adds at most one point and the two ends one each, so
// both output arrays need room for the edge count plus 2.
template <typename T>
int32_t clip_segment(int32_t n, const double* table, double tol, T x1, T y1, T x2, T y2, T* xout, T* yout) {
    const int32_t count = std::abs(n);
    if (count == 0) return 0;
    const T length = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    // Also keeps the divisions by length below away from zero.
    if (static_cast<double>(length) < tol) return 0;
    const Box box = box_of(table, count);
    const double sxmin = std::min(x1, x2), sxmax = std::max(x1, x2);
    const double symin = std::min(y1, y2), symax = std::max(y1, y2);
    if (sxmax < box.xmin || sxmin > box.xmax || symax < box.ymin || symin > box.ymax) return 0;

    int32_t found = 0;
    // Goes in first because its distance from P1 is 0. For an excluded polygon this test is
    // reversed, so the pieces kept are those outside the outline.
    if (point_inside(x1, y1, n, table, tol)) {
        xout[0] = x1;
        yout[0] = y1;
        found = 1;
    }
    // The segment's own line, formed as a table row.
    const double a = (static_cast<double>(y2) - y1) / length;
    const double b = (static_cast<double>(x1) - x2) / length;
    const double c = static_cast<T>((y1 * x2 - x1 * y2) / length);
    for (int32_t k = 1; k <= count; ++k) {
        const EdgeRow e = row_of(table, k);
        // Both normals have unit length, so this is the sine of the angle between the lines, and
        // near-parallel edges are skipped. The segment (0, 5) to (10, 5) against the edge x = 4
        // gives d = -1, x = 4 and y = 5.
        const double d = b * e.a - a * e.b;
        if (std::abs(d) <= tol) continue;
        const double x = (e.b * c - b * e.c) / d;
        const double y = (a * e.c - e.a * c) / d;
        if (x < sxmin || x > sxmax || y < symin || y > symax) continue;
        // The range includes both ends, so a segment through a vertex may store the same point
        // twice, once from each edge. The joining step below deals with such pairs.
        if (!within_range(e, x, y, tol)) continue;
        const T px = static_cast<T>(x), py = static_cast<T>(y);
        const T distance = std::sqrt((px - x1) * (px - x1) + (py - y1) * (py - y1));
        // Points at the same or a greater distance from P1 move one place up.
        int32_t at = found;
        // Insertion into the points already sorted; without the order the pairs would not describe
        // pieces.
        while (at > 0) {
            const T dx = xout[at - 1] - x1, dy = yout[at - 1] - y1;
            if (std::sqrt(dx * dx + dy * dy) < distance) break;
            xout[at] = xout[at - 1];
            yout[at] = yout[at - 1];
            --at;
        }
        xout[at] = px;
        yout[at] = py;
        ++found;
    }
    if (point_inside(x2, y2, n, table, tol)) {
        xout[found] = x2;
        yout[found] = y2;
        ++found;
    }
    // Joining: a touching pair (points i and i+1 within tol) whose continuation
    // lies inside is one piece, so point i+1 goes.
    if (found > 2) {
        // Counts from 1 and moves by two, so i is the first point of a pair.
        int32_t i = 1;
        while (i + 2 <= found) {
            // Shifted pointers make the subscripts 1-based, in line with i.
            const T* px = xout - 1;
            const T* py = yout - 1;
            const bool touching = std::abs(static_cast<double>(px[i]) - px[i + 1]) < tol &&
                                  std::abs(static_cast<double>(py[i]) - py[i + 1]) < tol;
            if (touching) {
                // For points at x = 4, 4 and 9 the middle of the last two is 6.5. If that is
                // inside, the second 4 goes, leaving the piece from 4 to 9.
                const T mx = (px[i + 1] + px[i + 2]) / 2, my = (py[i + 1] + py[i + 2]) / 2;
                if (point_inside(mx, my, n, table, tol)) {
                    for (int32_t m = i + 1; m < found; ++m) {
                        xout[m - 1] = xout[m];
                        yout[m - 1] = yout[m];
                    }
                    --found;
                    // The same i is tested again, since the point that moved up may touch it as
                    // well.
                    continue;
                }
            }
            i += 2;
        }
    }
    // A last point without a partner bounds no piece, so the count returned is even.
    if (found % 2 == 1) --found;
    return found;
}

// The template is defined in this source file, so other sources can link just the instantiations
// listed here.
template int32_t clip_segment<float>(int32_t, const double*, double, float, float, float, float, float*, float*);
template int32_t clip_segment<double>(int32_t, const double*, double, double, double, double, double, double*,
                                      double*);

} // namespace interp

namespace {

inline int32_t logical(bool value) { return value ? interp::kTrue : interp::kFalse; }

} // namespace

// n goes in as the vertex count and comes back as the edge count, so the result is what the tests
// must be given. Missing arguments set it to 0, an empty polygon.
extern "C" QUANTREL_API void CNVPOL(int32_t* n, double* table, const float* x, const float* y, const float* tol) {
    if (!n) return;
    if (!table || !x || !y || !tol) {
        *n = 0;
        return;
    }
    *n = interp::build_edge_table(*n, table, x, y, static_cast<double>(*tol));
}

// Double coordinates with a single-precision tolerance, which is widened before use.
extern "C" QUANTREL_API void CNVPOL8(int32_t* n, double* table, const double* x, const double* y, const float* tol) {
    if (!n) return;
    if (!table || !x || !y || !tol) {
        *n = 0;
        return;
    }
    *n = interp::build_edge_table(*n, table, x, y, static_cast<double>(*tol));
}

extern "C" QUANTREL_API void CNVPOLD(int32_t* n, double* table, const double* x, const double* y, const double* tol) {
    if (!n) return;
    if (!table || !x || !y || !tol) {
        *n = 0;
        return;
    }
    *n = interp::build_edge_table(*n, table, x, y, *tol);
}

extern "C" QUANTREL_API int32_t INPOLY(const float* x, const float* y, const int32_t* n, const double* table,
                                       const float* tol) {
    // With n = 0 the table is not read and may be null. Missing arguments give false for excluded
    // polygons too.
    if (!x || !y || !n || !tol || (*n != 0 && !table)) return interp::kFalse;
    return logical(interp::point_inside(*x, *y, *n, table, *tol));
}

extern "C" QUANTREL_API int32_t INPOLY8(const double* x, const double* y, const int32_t* n, const double* table,
                                        const float* tol) {
    if (!x || !y || !n || !tol || (*n != 0 && !table)) return interp::kFalse;
    return logical(interp::point_inside(*x, *y, *n, table, *tol));
}

extern "C" QUANTREL_API int32_t ONPOLY(const float* x, const float* y, const int32_t* n, const double* table,
                                       const float* tol) {
    // Unlike the inside test, this one requires a table even when n is 0.
    if (!x || !y || !n || !table || !tol) return interp::kFalse;
    return logical(interp::point_on_outline(*x, *y, *n, table, *tol));
}

extern "C" QUANTREL_API int32_t ONPOLY8(const double* x, const double* y, const int32_t* n, const double* table,
                                        const float* tol) {
    if (!x || !y || !n || !table || !tol) return interp::kFalse;
    return logical(interp::point_on_outline(*x, *y, *n, table, *tol));
}

extern "C" QUANTREL_API float DSTPOLY(const int32_t* n, const double* table, const float* x, const float* y) {
    // Missing arguments return the same 0 as an empty table, so callers have to rule out both
    // before taking 0 as contact.
    if (!n || !table || !x || !y) return 0.0f;
    return static_cast<float>(interp::outline_distance(*n, table, *x, *y));
}

extern "C" QUANTREL_API double DSTPOLY8(const int32_t* n, const double* table, const double* x, const double* y) {
    if (!n || !table || !x || !y) return 0.0;
    return interp::outline_distance(*n, table, *x, *y);
}

// The caller sizes xout and yout for |n| + 2 points; nothing here checks their length. On return
// the points are read two by two.
extern "C" QUANTREL_API void POLLIN(const int32_t* n, const double* table, const float* tol, const float* x1,
                                    const float* y1, const float* x2, const float* y2, int32_t* nout, float* xout,
                                    float* yout) {
    if (!nout) return;
    if (!n || !table || !tol || !x1 || !y1 || !x2 || !y2 || !xout || !yout) {
        *nout = 0;
        return;
    }
    *nout = interp::clip_segment<float>(*n, table, *tol, *x1, *y1, *x2, *y2, xout, yout);
}

// Coordinates and results stay in double throughout, while tol remains single precision.
extern "C" QUANTREL_API void POLLIN8(const int32_t* n, const double* table, const float* tol, const double* x1,
                                     const double* y1, const double* x2, const double* y2, int32_t* nout,
                                     double* xout, double* yout) {
    if (!nout) return;
    if (!n || !table || !tol || !x1 || !y1 || !x2 || !y2 || !xout || !yout) {
        *nout = 0;
        return;
    }
    *nout = interp::clip_segment<double>(*n, table, *tol, *x1, *y1, *x2, *y2, xout, yout);
}

// Zero counts as true, and a null pointer gives false.
extern "C" QUANTREL_API int32_t LOGTST(const int32_t* i) { return logical(i && *i >= 0); }
