// TRIVAL (see TRIVAL.h): linear interpolation on a DELAUNAY_TRIANGLE_TABLE.
//
//   1. start at ITRI when it names a triangle, else at triangle NTRI;
//   2. walk across the table to the triangle that holds the point, or to the
//      first boundary edge the point lies beyond, with the walk's step limit;
//   3. with D twice the signed area of that triangle, the weights
//      w1 = ((YP - Y2)(X3 - X2) - (XP - X2)(Y3 - Y2)) / D,
//      w2 = ((X1 - X3)(YP - Y1) - (Y1 - Y3)(XP - X1)) / D,
//      w3 = ((YP - Y1)(X2 - X1) - (XP - X1)(Y2 - Y1)) / D
//      give ZP = (w1 Z1 + w2 Z2) + w3 Z3 in double precision, stored as the
//      nearest 4-byte real. Beyond the boundary this extrapolates the
//      plane of the triangle reached, and the status is the same as inside.
#include "numlib/triangulation/TRIVAL.h"

#include <cstddef>
#include <limits>

#include "numlib/support/ExportGuard.h"
#include "numlib/support/OneBased.h"
#include "numlib/triangulation/DELTRI.h"
#include "quantrel.h"

namespace triangulation {

int32_t trival(double xp, double yp, const double* xs, const double* ys, const double* zs, int32_t ntri,
               const int32_t* vs, const int32_t* es, int32_t& itri, float& zp) {
    if (ntri < 1) return kTrivalNoTriangles;
    const int32_t start = itri >= 1 && itri <= ntri ? itri : ntri;
    const WalkResult walk = walk_triangle_table(xp, yp, xs, ys, vs, es, ntri, start);
    if (walk.end == WalkEnd::Lost) return kTrivalCorruptTable;

    const int32_t t = walk.triangle;
    itri = t;
    constexpr std::ptrdiff_t kUnsized = std::numeric_limits<std::ptrdiff_t>::max();
    const numlib::OneBased<const double> x(xs, kUnsized), y(ys, kUnsized), z(zs, kUnsized);
    const numlib::OneBased2D<const int32_t> v(vs, 3, ntri);
    const int32_t p1 = v(1, t), p2 = v(2, t), p3 = v(3, t);
    const double x1 = x(p1), y1 = y(p1), x2 = x(p2), y2 = y(p2), x3 = x(p3), y3 = y(p3);
    const double d = (x3 - x2) * (y1 - y3) - (x1 - x3) * (y3 - y2);
    if (d == 0.0) return kTrivalZeroArea;
    const double w1 = ((yp - y2) * (x3 - x2) - (xp - x2) * (y3 - y2)) / d;
    const double w2 = ((x1 - x3) * (yp - y1) - (y1 - y3) * (xp - x1)) / d;
    const double w3 = ((yp - y1) * (x2 - x1) - (xp - x1) * (y2 - y1)) / d;
    zp = static_cast<float>((w1 * z(p1) + w2 * z(p2)) + w3 * z(p3));
    return kTrivalDone;
}

} // namespace triangulation

extern "C" QUANTREL_API void TRIVAL(const double* xp, const double* yp, const int32_t* /*ignored1*/,
                                    const int32_t* /*ignored2*/, const double* x, const double* y, const double* z,
                                    const int32_t* ntri, const int32_t* v, const int32_t* e, int32_t* itri, float* zp,
                                    int32_t* ier) {
    if (!ier) return;
    *ier = numlib::guarded(
        [&] { return triangulation::trival(*xp, *yp, x, y, z, *ntri, v, e, *itri, *zp); });
}
