// DELTRI (see DELTRI.h): Sloan's bin-sorted incremental Delaunay triangulation.
//
// Outline of one call:
//   1. check the arguments (before anything is changed) and find the extent
//      XMIN..XMAX, YMIN..YMAX of the listed points, DMAX the larger side;
//   2. normalise the listed points to the unit square: (x - XMIN) (1/DMAX);
//   3. give each point its bin on an NDIV x NDIV grid numbered along a
//      serpentine path (bottom row left to right, the next right to left, ...);
//   4. sort PLIST by bin with a non-recursive quicksort: the order it leaves
//      points of one bin in is the insertion order, which decides the triangles
//      of cocircular points, so its steps are fixed;
//   5. insert the points in that order into the enclosing triangle
//      (-10, -10), (10, -10), (0, 10): walk from the newest triangle to the one
//      that holds the point, split it in three, and swap edges opposite the new
//      point until every triangle passes the circumcircle test (Lawson's
//      swapping with Cline and Renka's test); then delete the triangles that
//      use an enclosing corner and renumber the others in order;
//   6. restore the listed points' coordinates: x DMAX + XMIN.
#include "numlib/triangulation/DELTRI.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

#include "numlib/support/ExportGuard.h"
#include "numlib/support/OneBased.h"
#include "quantrel.h"

namespace triangulation {

namespace {

using numlib::OneBased;
using numlib::OneBased2D;

// The bounding box is enlarged by this single-precision factor before it is
// divided into bins, so the largest coordinate falls inside the last bin.
constexpr double kBinBoxEnlargement = static_cast<double>(1.01f);
// Room of the quicksort's stack of pending ranges. Each range it goes on with
// is at most half the one it split, so it never holds more than log2 N ranges.
constexpr int kSortStackRanges = 128;

// Arrays of one call, numbered from 1.
struct Arrays {
    OneBased<double> x, y;
    OneBased<int32_t> plist, iwork;
    OneBased2D<int32_t> v, e;
};

// Cline and Renka's circumcircle test for the triangle (V1, V2, V3) across the
// edge V1-V2 from the new point (XP, YP): true when the angles at V3 and at the
// point together exceed 180 degrees, so the point lies inside the circle
// through V1, V2, V3 and the edge is to be swapped. Four points on one circle
// (a sum of exactly 0) give no swap.
bool swap_test(const Arrays& a, int32_t v1, int32_t v2, int32_t v3, double xp, double yp) {
    const double x13 = a.x(v1) - a.x(v3);
    const double y13 = a.y(v1) - a.y(v3);
    const double x23 = a.x(v2) - a.x(v3);
    const double y23 = a.y(v2) - a.y(v3);
    const double x1p = a.x(v1) - xp;
    const double y1p = a.y(v1) - yp;
    const double x2p = a.x(v2) - xp;
    const double y2p = a.y(v2) - yp;
    const double cosa = x13 * x23 + y13 * y23;
    const double cosb = x2p * x1p + y1p * y2p;
    if (cosa >= 0.0 && cosb >= 0.0) return false;
    if (cosa < 0.0 && cosb < 0.0) return true;
    const double sina = x13 * y23 - x23 * y13;
    const double sinb = x2p * y1p - x1p * y2p;
    return sinb * cosa + sina * cosb < 0.0;
}

// The edge k (1..3) of triangle T whose neighbour is U, or 0 when none is.
int32_t edge_towards(const Arrays& a, int32_t t, int32_t u) {
    for (int32_t k = 1; k <= 3; ++k)
        if (a.e(k, t) == u) return k;
    return 0;
}

// Bin number of every listed point, at the point's number in IWORK.
void assign_bins(const Arrays& a, int32_t n, double xmin, double xmax, double ymin, double ymax, double dmax) {
    const int32_t ndiv = deltri_bin_divisions(n);
    const double factx = ndiv / ((xmax - xmin) * kBinBoxEnlargement / dmax);
    const double facty = ndiv / ((ymax - ymin) * kBinBoxEnlargement / dmax);
    // Row or column of a scaled coordinate, truncated; a side without extent
    // (an infinite factor, giving NaN at 0) puts every point in the first bin.
    const auto cell = [ndiv](double scaled) -> int32_t {
        if (!(scaled >= 0.0)) return 0;
        if (scaled >= ndiv) return ndiv - 1;
        return static_cast<int32_t>(scaled);
    };
    for (int32_t k = 1; k <= n; ++k) {
        const int32_t p = a.plist(k);
        const int32_t i = cell(a.y(p) * facty);
        const int32_t j = cell(a.x(p) * factx);
        a.iwork(p) = i % 2 == 0 ? i * ndiv + j + 1 : (i + 1) * ndiv - j;
    }
}

// Sorts PLIST(1..N) into ascending bin number in place (Wirth's partition
// around the middle entry, the shorter side first, the other side stacked).
void sort_by_bin(const Arrays& a, int32_t n) {
    const auto bin = [&a](int32_t k) { return a.iwork(a.plist(k)); };
    std::array<std::pair<int32_t, int32_t>, kSortStackRanges> pending{};
    int top = 0;
    int32_t l = 1;
    int32_t r = n;
    for (;;) {
        while (l < r) {
            const int32_t mid = l + (r - l) / 2;
            const int32_t key = bin(mid);
            int32_t i = l;
            int32_t j = r;
            do {
                while (bin(i) < key) ++i;
                while (bin(j) > key) --j;
                if (i <= j) {
                    std::swap(a.plist(i), a.plist(j));
                    ++i;
                    --j;
                }
            } while (i <= j);
            if (j < mid) {
                pending[static_cast<std::size_t>(top++)] = {i, r};
                r = j;
            } else {
                pending[static_cast<std::size_t>(top++)] = {l, j};
                l = i;
            }
        }
        if (top == 0) return;
        --top;
        l = pending[static_cast<std::size_t>(top)].first;
        r = pending[static_cast<std::size_t>(top)].second;
    }
}

// Clears the work array and the table, and sets the enclosing triangle as
// triangle 1 with its corners at points NPTS+1..NPTS+3.
void start_table(const Arrays& a, int32_t npts, int64_t columns) {
    for (int32_t p = 1; p <= npts; ++p) a.iwork(p) = 0;
    for (int64_t t = 1; t <= columns; ++t)
        for (int32_t i = 1; i <= 3; ++i) {
            a.v(i, t) = 0;
            a.e(i, t) = 0;
        }
    for (int32_t i = 1; i <= 3; ++i) {
        a.v(i, 1) = npts + i;
        a.x(npts + i) = kEnclosingX[i - 1];
        a.y(npts + i) = kEnclosingY[i - 1];
    }
}

// Step 5: inserts the listed points in PLIST order and removes the enclosing
// triangle's corners. IWORK serves as the stack of triangles whose edge
// opposite the new point waits for the swap test.
int32_t build_triangulation(const Arrays& a, int32_t npts, int32_t n, int32_t& ntri) {
    start_table(a, npts, 2 * int64_t{npts} + 1);
    ntri = 1;
    int32_t top = 0;
    const auto push = [&](int32_t t) {
        if (top >= npts) return false;
        a.iwork(++top) = t;
        return true;
    };
    // Makes the entry of triangle U that names FROM name TO.
    const auto rename = [&](int32_t u, int32_t from, int32_t to) {
        const int32_t k = edge_towards(a, u, from);
        if (k == 0) return false;
        a.e(k, u) = to;
        return true;
    };

    for (int32_t next = 1; next <= n; ++next) {
        const int32_t p = a.plist(next);
        const double xp = a.x(p);
        const double yp = a.y(p);

        // Walk from the newest triangle, next to where the previous point went.
        const WalkResult walk = walk_triangle_table(xp, yp, a.x.data(), a.y.data(), &a.v(1, 1), &a.e(1, 1), ntri, ntri);
        if (walk.end == WalkEnd::Lost) return kDeltriWalkLost;

        // Split the triangle that holds the point into three around it.
        const int32_t t = walk.triangle;
        const int32_t v1 = a.v(1, t), v2 = a.v(2, t), v3 = a.v(3, t);
        const int32_t na = a.e(1, t), nb = a.e(2, t), nc = a.e(3, t);
        const int32_t t1 = ntri + 1, t2 = ntri + 2;
        a.v(1, t) = p, a.v(2, t) = v1, a.v(3, t) = v2;
        a.e(1, t) = t2, a.e(2, t) = na, a.e(3, t) = t1;
        a.v(1, t1) = p, a.v(2, t1) = v2, a.v(3, t1) = v3;
        a.e(1, t1) = t, a.e(2, t1) = nb, a.e(3, t1) = t2;
        a.v(1, t2) = p, a.v(2, t2) = v3, a.v(3, t2) = v1;
        a.e(1, t2) = t1, a.e(2, t2) = nc, a.e(3, t2) = t;
        ntri += 2;
        if (nb != 0 && !rename(nb, t, t1)) return kDeltriNeighbourMismatch;
        if (nc != 0 && !rename(nc, t, t2)) return kDeltriNeighbourMismatch;
        if (na != 0 && !push(t)) return kDeltriStackFull;
        if (nb != 0 && !push(t1)) return kDeltriStackFull;
        if (nc != 0 && !push(t2)) return kDeltriStackFull;

        // Swap until the triangles around the point are Delaunay. Every stacked
        // triangle L has the new point as its first corner, so its second edge
        // lies opposite the point, towards R.
        while (top > 0) {
            const int32_t l = a.iwork(top--);
            const int32_t r = a.e(2, l);
            if (r < 1 || r > ntri) return kDeltriNeighbourMismatch;
            const int32_t k = edge_towards(a, r, l);
            if (k == 0) return kDeltriNeighbourMismatch;
            const int32_t k1 = k % 3 + 1;
            const int32_t k2 = k1 % 3 + 1;
            const int32_t s1 = a.v(k, r), s2 = a.v(k1, r), s3 = a.v(k2, r);
            if (!swap_test(a, s1, s2, s3, xp, yp)) continue;
            const int32_t ea = a.e(k1, r), eb = a.e(k2, r), ec = a.e(3, l);
            a.v(3, l) = s3;
            a.e(2, l) = ea, a.e(3, l) = r;
            a.v(1, r) = p, a.v(2, r) = s3, a.v(3, r) = s1;
            a.e(1, r) = l, a.e(2, r) = eb, a.e(3, r) = ec;
            if (ea != 0) {
                if (!rename(ea, r, l)) return kDeltriNeighbourMismatch;
                if (!push(l)) return kDeltriStackFull;
            }
            if (eb != 0 && !push(r)) return kDeltriStackFull;
            if (ec != 0 && !rename(ec, l, r)) return kDeltriNeighbourMismatch;
        }
    }

    if (int64_t{ntri} != 2 * int64_t{n} + 1) return kDeltriCountMismatch;

    // Remove the triangles that use an enclosing corner; move the others down
    // in order, telling their neighbours the new numbers.
    int32_t kept = 0;
    for (int32_t t = 1; t <= ntri; ++t) {
        if (a.v(1, t) > npts || a.v(2, t) > npts || a.v(3, t) > npts) {
            for (int32_t i = 1; i <= 3; ++i) {
                const int32_t u = a.e(i, t);
                if (u != 0 && !rename(u, t, 0)) return kDeltriNeighbourMismatch;
            }
            continue;
        }
        ++kept;
        if (kept != t)
            for (int32_t i = 1; i <= 3; ++i) {
                a.v(i, kept) = a.v(i, t);
                a.e(i, kept) = a.e(i, t);
            }
        for (int32_t i = 1; i <= 3; ++i) {
            const int32_t u = a.e(i, kept);
            if (u != 0 && !rename(u, t, kept)) return kDeltriNeighbourMismatch;
        }
    }
    ntri = kept;
    return kDeltriDone;
}

} // namespace

int32_t deltri_bin_divisions(int32_t n) {
    const float root = std::sqrt(std::sqrt(static_cast<float>(n)));
    return static_cast<int32_t>(static_cast<double>(root) + 0.5);
}

WalkResult walk_triangle_table(double xp, double yp, const double* xs, const double* ys, const int32_t* vs,
                               const int32_t* es, int32_t ntri, int32_t start) {
    // The callers' coordinate arrays have no size here; corner numbers are checked from below only.
    const OneBased<const double> x(xs, std::numeric_limits<std::ptrdiff_t>::max());
    const OneBased<const double> y(ys, std::numeric_limits<std::ptrdiff_t>::max());
    const OneBased2D<const int32_t> v(vs, 3, ntri);
    const OneBased2D<const int32_t> e(es, 3, ntri);
    int32_t t = start;
    // Visiting more than NTRI triangles means one came twice: from there the
    // walk would go round the same cycle for ever.
    for (int32_t moves = 0;; ++moves) {
        int32_t crossing = 0;
        for (int32_t i = 1; i <= 3 && crossing == 0; ++i) {
            const int32_t pa = v(i, t);
            const int32_t pb = v(i % 3 + 1, t);
            if (pa < 1 || pb < 1) return {WalkEnd::Lost, t};
            if ((y(pa) - yp) * (x(pb) - xp) > (x(pa) - xp) * (y(pb) - yp)) crossing = i;
        }
        if (crossing == 0) return {WalkEnd::Inside, t};
        const int32_t next = e(crossing, t);
        if (next == 0) return {WalkEnd::BeyondBoundary, t};
        if (next < 0 || next > ntri || moves + 1 >= ntri) return {WalkEnd::Lost, t};
        t = next;
    }
}

int32_t deltri(int32_t npts, int32_t n, double* xs, double* ys, int32_t* plist_first, int32_t* iwork_first,
               int32_t& ntri, int32_t* vs, int32_t* es) {
    ntri = 0;
    // Triangle numbers up to 2 NPTS + 1 must fit the table's 32-bit entries.
    if (npts < 0 || npts > (std::numeric_limits<int32_t>::max() - 1) / 2) return kDeltriBadArguments;
    if (!xs || !ys || !vs || !es || (npts > 0 && !iwork_first) || (n > 0 && !plist_first))
        return kDeltriBadArguments;
    const int64_t columns = 2 * int64_t{npts} + 1;
    const Arrays a{OneBased<double>(xs, npts + 3),
                   OneBased<double>(ys, npts + 3),
                   OneBased<int32_t>(plist_first, n > 0 ? n : 0),
                   OneBased<int32_t>(iwork_first, npts),
                   OneBased2D<int32_t>(vs, 3, columns),
                   OneBased2D<int32_t>(es, 3, columns)};

    if (n < 0) return build_triangulation(a, npts, n, ntri); // nothing to insert: the count check fails

    // Every listed number once, within 1..NPTS, at finite coordinates (IWORK
    // marks the numbers seen). This also keeps N within NPTS.
    for (int32_t p = 1; p <= npts; ++p) a.iwork(p) = 0;
    for (int32_t k = 1; k <= n; ++k) {
        const int32_t p = a.plist(k);
        if (p < 1 || p > npts || a.iwork(p) != 0) return kDeltriBadArguments;
        if (!std::isfinite(a.x(p)) || !std::isfinite(a.y(p))) return kDeltriBadArguments;
        a.iwork(p) = 1;
    }
    if (n == 0) return build_triangulation(a, npts, n, ntri);

    // 1. Extent.
    double xmin = a.x(a.plist(1)), xmax = xmin;
    double ymin = a.y(a.plist(1)), ymax = ymin;
    for (int32_t k = 2; k <= n; ++k) {
        const int32_t p = a.plist(k);
        if (a.x(p) < xmin) xmin = a.x(p);
        if (a.x(p) > xmax) xmax = a.x(p);
        if (a.y(p) < ymin) ymin = a.y(p);
        if (a.y(p) > ymax) ymax = a.y(p);
    }
    const double dmax = std::max(xmax - xmin, ymax - ymin);
    if (dmax == 0.0) {
        // One point, or all points at one place: no triangle, and the
        // coordinates are left as they are (normalising would divide by 0).
        start_table(a, npts, columns);
        ntri = 0;
        return kDeltriDone;
    }
    const double fact = 1.0 / dmax;
    if (!std::isfinite(dmax) || !std::isfinite(fact)) return kDeltriBadArguments;

    // 2. Normalisation.
    for (int32_t k = 1; k <= n; ++k) {
        const int32_t p = a.plist(k);
        a.x(p) = (a.x(p) - xmin) * fact;
        a.y(p) = (a.y(p) - ymin) * fact;
    }

    // 3. and 4. Bins and the insertion order.
    assign_bins(a, n, xmin, xmax, ymin, ymax, dmax);
    sort_by_bin(a, n);

    // 5. Triangulation.
    const int32_t status = build_triangulation(a, npts, n, ntri);

    // 6. Restoration, whatever the status.
    for (int32_t k = 1; k <= n; ++k) {
        const int32_t p = a.plist(k);
        a.x(p) = a.x(p) * dmax + xmin;
        a.y(p) = a.y(p) * dmax + ymin;
    }
    return status;
}

} // namespace triangulation

extern "C" QUANTREL_API void DELTRI(const int32_t* npts, const int32_t* n, double* x, double* y, int32_t* plist,
                                    int32_t* iwork, int32_t* ntri, int32_t* v, int32_t* e, int32_t* ier) {
    if (!ier) return;
    if (!npts || !n || !ntri) {
        *ier = triangulation::kDeltriBadArguments;
        return;
    }
    *ier = numlib::guarded(
        [&] { return triangulation::deltri(*npts, *n, x, y, plist, iwork, *ntri, v, e); });
}
