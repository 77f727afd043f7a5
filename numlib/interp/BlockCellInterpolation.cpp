// The block-model cell interpolators (see BlockCellInterpolation.h).
//
// Catmull-Rom cubic through four successive values p0..p3 at the fraction t
// from the centre of p1 (t = 0) to that of p2 (t = 1):
//   CR = p1 + t m + t^2 (a + (t - 1)(b - a)),
//   m = (p2 - p0)/2, a = (p2 - 2 p1 + p0)/2, b = (p3 - 2 p2 + p1)/2,
// which reproduces equally spaced linear data. Fractions come from the actual
// centre spacing, so unequal cells are stretched, not weighted unequally.
// The cells are located with the remembered-interval searches of the spline
// family, so successive vertices of a surface cost a comparison or two.
//
// Along an axis of a single cell there is nothing to interpolate between: the
// routines take that cell's value along it (fraction 0, every tap the cell).
#include "numlib/interp/BlockCellInterpolation.h"

#include <algorithm>
#include <cmath>

#include "numlib/interp/CubicSpline.h"
#include "quantrel.h"

namespace interp {

namespace {

constexpr float kNoValue = -1e32f;
constexpr float kMissingBelow = -1e30f;
constexpr double kTolerance = static_cast<double>(0.001f); // boundary and centre tests of the cubic routines
constexpr double kLogOfNonPositive = -8.0;                 // transformed value of 0 or less (log10 and ln)

bool missing(double v) { return v < static_cast<double>(kMissingBelow); }

template <typename T>
T catmull_rom(T p0, T p1, T p2, T p3, T t) {
    const T m = (p2 - p0) / T(2);
    const T a = (p2 - T(2) * p1 + p0) / T(2);
    const T b = (p3 - T(2) * p2 + p1) / T(2);
    return p1 + t * m + t * t * (a + (t - T(1)) * (b - a));
}

// The repair of four values along an axis: a missing p1 takes `fill`, then p2
// takes p1, p0 takes p1 and p3 takes p2.
template <typename T>
void repair(T (&p)[4], T fill) {
    if (missing(p[1])) p[1] = fill;
    if (missing(p[2])) p[2] = p[1];
    if (missing(p[0])) p[0] = p[1];
    if (missing(p[3])) p[3] = p[2];
}

int32_t clamp_index(int32_t i, int32_t n) { return std::clamp(i, 1, n); }

// The boundaries of the core (or of the whole mesh), within `e`.
bool inside(double x, double y, double z, const CellMesh& m, bool core, double e) {
    const int32_t x_lo = core ? 1 + m.px1 : 1, x_hi = core ? m.nx + 1 - m.px2 : m.nx + 1;
    const int32_t y_lo = core ? 1 + m.py1 : 1, y_hi = core ? m.ny + 1 - m.py2 : m.ny + 1;
    const int32_t z_top = core ? 1 + m.pz1 : 1, z_bottom = core ? m.nz + 1 - m.pz2 : m.nz + 1;
    // Padding below 0, or wider than the mesh on either side, leaves no core: the
    // boundary indexes must stay within the tables and in order.
    if (x_lo < 1 || x_hi > m.nx + 1 || x_hi < x_lo || y_lo < 1 || y_hi > m.ny + 1 || y_hi < y_lo || z_top < 1 ||
        z_bottom > m.nz + 1 || z_bottom < z_top)
        return false;
    return x >= m.xb[x_lo - 1] - e && x <= m.xb[x_hi - 1] + e && y >= m.yb[y_lo - 1] - e &&
           y <= m.yb[y_hi - 1] + e && z >= m.zb[z_bottom - 1] - e && z <= m.zb[z_top - 1] + e;
}

bool usable(const CellMesh& m) {
    return m.nx >= 1 && m.ny >= 1 && m.nz >= 1 && m.xb && m.yb && m.zb && m.xc && m.yc && m.zc && m.v;
}

// The cell of an increasing boundary table that holds q (cells 1..n), with the
// ends taking the end cells.
int32_t containing_cell(const double* bounds, int32_t n, double q) {
    int32_t left = 1, mflag = 0;
    interval_search(bounds, n + 1, q, left, mflag);
    return std::min(left, n);
}
// The layer of the decreasing boundary table that holds z.
int32_t containing_layer(const double* bounds, int32_t n, double z) {
    int32_t left = 1, mflag = 0;
    reverse_interval_search(bounds, n + 1, z, left, mflag);
    return std::min(left, n);
}

// Lower centre index and fraction along one axis of the cubic routine:
// `increasing` false for the vertical axis (centres decreasing).
void lower_centre(int32_t cell, int32_t n, const double* centres, double q, bool increasing, int32_t& lo,
                  double& t) {
    if (n == 1) {
        lo = 1;
        t = 0.0;
        return;
    }
    const double c = centres[cell - 1];
    const bool before = increasing ? q < c - kTolerance : q > c + kTolerance;
    if (cell > 1 && before)
        lo = cell - 1;
    else if (cell == n)
        lo = cell - 1;
    else
        lo = cell;
    t = (q - centres[lo - 1]) / (centres[lo] - centres[lo - 1]);
}

} // namespace

void bicubic_cell_interpolation(int32_t mode, int32_t core, double x, double y, double z, const CellMesh& m,
                                int32_t& ix_out, int32_t& iy_out, int32_t& iz_out, float& value) {
    value = kNoValue;
    // 1. Bounds of the mesh or its core.
    if (!usable(m) || !inside(x, y, z, m, core >= 1, kTolerance)) return;

    // 2. The containing cell.
    const int32_t cx = containing_cell(m.xb, m.nx, x);
    const int32_t cy = containing_cell(m.yb, m.ny, y);
    const int32_t cz = containing_layer(m.zb, m.nz, z);
    ix_out = cx;
    iy_out = cy;
    iz_out = cz;

    // 3. Its value, the answer itself for MODE 0 or a missing cell.
    value = m.value(cx, cy, cz);
    if (mode == kCellValueOnly || missing(value)) return;
    const double own = value;
    const bool transformed = mode != kCellPlain;

    // 4, 5. Lower centres and fractions.
    int32_t ix = 0, iy = 0, iz = 0;
    double tx = 0, ty = 0, tz = 0;
    lower_centre(cx, m.nx, m.xc, x, true, ix, tx);
    lower_centre(cy, m.ny, m.yc, y, true, iy, ty);
    lower_centre(cz, m.nz, m.zc, z, false, iz, tz);

    // 6-8. Along z for each of the 16 columns, then along y, then along x.
    double along_y[4];
    for (int a = 0; a < 4; ++a) {
        const int32_t i = clamp_index(ix - 1 + a, m.nx);
        double along_z[4];
        for (int b = 0; b < 4; ++b) {
            const int32_t j = clamp_index(iy - 1 + b, m.ny);
            double p[4];
            for (int c = 0; c < 4; ++c) p[c] = m.value(i, j, clamp_index(iz - 1 + c, m.nz));
            repair(p, own);
            if (transformed)
                for (double& q : p) q = std::asinh(q);
            along_z[b] = catmull_rom(p[0], p[1], p[2], p[3], tz);
        }
        along_y[a] = catmull_rom(along_z[0], along_z[1], along_z[2], along_z[3], ty);
    }
    const float result = static_cast<float>(catmull_rom(along_y[0], along_y[1], along_y[2], along_y[3], tx));
    value = transformed ? static_cast<float>(std::sinh(static_cast<double>(result))) : result;
}

void bilinear_cell_interpolation(int32_t mode, int32_t core, double x, double y, double z, const CellMesh& m,
                                 int32_t& ix_out, int32_t& iy_out, int32_t& iz_out, float& value) {
    value = kNoValue;
    if (!usable(m)) return;
    // 1. Exact core bounds.
    if (core >= 1 && !inside(x, y, z, m, true, 0.0)) return;

    // 2. The containing cell; a point outside any table is not served.
    int32_t cx = 1, cy = 1, cz = 1, fx = 0, fy = 0, fz = 0;
    interval_search(m.xb, m.nx + 1, x, cx, fx);
    if (fx != kInsideTable) return;
    interval_search(m.yb, m.ny + 1, y, cy, fy);
    if (fy != kInsideTable) return;
    reverse_interval_search(m.zb, m.nz + 1, z, cz, fz);
    if (fz != kInsideTable) return;
    ix_out = cx;
    iy_out = cy;
    iz_out = cz;

    // 3. A missing cell is not served; MODE 0 gives its value.
    const float own = m.value(cx, cy, cz);
    if (!(own > kMissingBelow)) return;
    if (mode == kCellValueOnly) {
        value = own;
        return;
    }
    const bool transformed = mode != kCellPlain;

    // 4. Lower centre indices (written back); a single cell along an axis is its own pair.
    const auto lower = [](int32_t cell, int32_t n, bool before_centre) {
        if (cell == 1) return 1;
        if (cell >= n) return n - 1;
        return before_centre ? cell - 1 : cell;
    };
    const int32_t ix = lower(cx, m.nx, x < m.xc[cx - 1]);
    const int32_t iy = lower(cy, m.ny, y < m.yc[cy - 1]);
    const int32_t iz = lower(cz, m.nz, z > m.zc[cz - 1]);
    const bool above_top = cz == 1 && z >= m.zc[0];
    ix_out = ix;
    iy_out = iy;
    iz_out = iz;
    const int32_t jx = m.nx > 1 ? ix + 1 : ix, jy = m.ny > 1 ? iy + 1 : iy, jz = m.nz > 1 ? iz + 1 : iz;

    // 5. Weights of the upper side per axis (the lower side takes 1 - w).
    const auto upper_weight = [](const double* centres, int32_t lo, int32_t hi, double q) {
        return hi == lo ? 0.0 : (q - centres[lo - 1]) / (centres[hi - 1] - centres[lo - 1]);
    };
    const double wx = upper_weight(m.xc, ix, jx, x);
    const double wy = upper_weight(m.yc, iy, jy, y);
    const double wz = upper_weight(m.zc, iz, jz, z);

    // 6. The eight corners c[a][b][c], transformed when asked.
    double c[2][2][2];
    bool ok[2][2][2];
    int valid = 0;
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b)
            for (int d = 0; d < 2; ++d) {
                const float v = m.value(a ? jx : ix, b ? jy : iy, d ? jz : iz);
                ok[a][b][d] = v > kMissingBelow;
                valid += ok[a][b][d];
                double q = v;
                if (transformed && ok[a][b][d]) q = v > 0.0f ? std::log10(q) : kLogOfNonPositive;
                c[a][b][d] = q;
            }

    float result = 0.0f;
    if (valid == 8) {
        // 7. Along x, then y, each rounded to single precision, then z.
        float layer[2];
        for (int d = 0; d < 2; ++d) {
            float edge[2];
            for (int b = 0; b < 2; ++b) edge[b] = static_cast<float>((1.0 - wx) * c[0][b][d] + wx * c[1][b][d]);
            layer[d] = static_cast<float>((1.0 - wy) * edge[0] + wy * edge[1]);
        }
        result = above_top ? layer[0] : static_cast<float>((1.0 - wz) * layer[0] + wz * layer[1]);
    } else if (!ok[0][0][0]) {
        // The partial forms start from the base corner: without it there is no value.
        return;
    } else if (valid == 1) {
        // 8. Only the base corner.
        result = static_cast<float>(c[0][0][0]);
    } else {
        // 9. The base corner moved by the mean gradient of the complete edges.
        const auto gradient = [&](auto pair_value, auto pair_ok, double spacing) {
            if (spacing == 0.0) return 0.0;
            double sum = 0.0;
            int count = 0;
            for (int p = 0; p < 2; ++p)
                for (int q = 0; q < 2; ++q)
                    if (pair_ok(p, q, 0) && pair_ok(p, q, 1)) {
                        sum += (pair_value(p, q, 1) - pair_value(p, q, 0)) / spacing;
                        ++count;
                    }
            return count ? sum / count : 0.0;
        };
        const double gx = gradient([&](int b, int d, int a) { return c[a][b][d]; },
                                   [&](int b, int d, int a) { return ok[a][b][d]; },
                                   jx == ix ? 0.0 : m.xc[jx - 1] - m.xc[ix - 1]);
        const double gy = gradient([&](int a, int d, int b) { return c[a][b][d]; },
                                   [&](int a, int d, int b) { return ok[a][b][d]; },
                                   jy == iy ? 0.0 : m.yc[jy - 1] - m.yc[iy - 1]);
        const double gz = gradient([&](int a, int b, int d) { return c[a][b][d]; },
                                   [&](int a, int b, int d) { return ok[a][b][d]; },
                                   jz == iz ? 0.0 : m.zc[jz - 1] - m.zc[iz - 1]);
        result = static_cast<float>(c[0][0][0] + gx * (x - m.xc[ix - 1]) + gy * (y - m.yc[iy - 1]) +
                                    gz * (z - m.zc[iz - 1]));
    }
    // 10. Back from the logarithm.
    value = transformed ? static_cast<float>(std::pow(10.0, static_cast<double>(result))) : result;
}

void bicubic_cell_interpolation_old(int32_t mode, int32_t core, double x, double y, double z, const CellMesh& m,
                                    int32_t& ix_out, int32_t& iy_out, int32_t& iz_out, float& value) {
    value = kNoValue;
    if (!usable(m)) return;
    if (core >= 1 && !inside(x, y, z, m, true, kTolerance)) return;

    // Lower centre index on the centres directly, and the cell index returned.
    const auto locate = [](const double* centres, const double* bounds, int32_t n, double q, bool increasing,
                           int32_t& lo, int32_t& cell) {
        int32_t left = 1, mflag = 0;
        if (n == 1) {
            lo = 1;
            cell = 1;
            return;
        }
        if (increasing)
            interval_search(centres, n, q, left, mflag);
        else
            reverse_interval_search(centres, n, q, left, mflag);
        if (mflag == kAtOrBeyondEnd) {
            lo = n - 1;
            cell = n;
            return;
        }
        lo = left;
        const double boundary = bounds[lo]; // boundary lo + 1
        cell = (increasing ? q >= boundary - kTolerance : q <= boundary + kTolerance) ? lo + 1 : lo;
    };
    int32_t ix = 0, iy = 0, iz = 0, cx = 0, cy = 0, cz = 0;
    locate(m.xc, m.xb, m.nx, x, true, ix, cx);
    locate(m.yc, m.yb, m.ny, y, true, iy, cy);
    locate(m.zc, m.zb, m.nz, z, false, iz, cz);
    ix_out = cx;
    iy_out = cy;
    iz_out = cz;

    if (mode == kCellValueOnly) {
        value = m.value(cx, cy, cz);
        return;
    }
    // The cell tested for a missing value and used to repair p1.
    const float own = m.value(cx, cy, iz);
    if (missing(own)) {
        value = own;
        return;
    }
    const bool transformed = mode != kCellPlain;
    const auto fraction = [](const double* centres, int32_t n, int32_t lo, double q, bool increasing) {
        if (n == 1) return 0.0f;
        if (increasing)
            return static_cast<float>((q - centres[lo - 1]) / (centres[lo] - centres[lo - 1]));
        return static_cast<float>((q - centres[lo]) / (centres[lo - 1] - centres[lo]));
    };
    const float tx = fraction(m.xc, m.nx, ix, x, true);
    const float ty = fraction(m.yc, m.ny, iy, y, true);
    const float tz = fraction(m.zc, m.nz, iz, z, false);

    // Along x (with the repair), then y, then z from the deepest of the four layers up.
    float along_z[4];
    for (int c = 0; c < 4; ++c) {
        const int32_t k = clamp_index(iz + 2 - c, m.nz);
        float along_y[4];
        for (int b = 0; b < 4; ++b) {
            const int32_t j = clamp_index(iy - 1 + b, m.ny);
            float p[4];
            for (int a = 0; a < 4; ++a) p[a] = m.value(clamp_index(ix - 1 + a, m.nx), j, k);
            repair(p, own);
            if (transformed)
                for (float& q : p) q = q > 0.0f ? std::log(q) : static_cast<float>(kLogOfNonPositive);
            along_y[b] = catmull_rom(p[0], p[1], p[2], p[3], tx);
        }
        along_z[c] = catmull_rom(along_y[0], along_y[1], along_y[2], along_y[3], ty);
    }
    const float result = catmull_rom(along_z[0], along_z[1], along_z[2], along_z[3], tz);
    value = transformed ? std::exp(result) : result;
}

} // namespace interp

namespace {

using CellRoutine = void (*)(int32_t, int32_t, double, double, double, const interp::CellMesh&, int32_t&, int32_t&,
                             int32_t&, float&);

void call_cell_routine(CellRoutine routine, const int32_t* mode, const int32_t* core, const double* x,
                       const double* y, const double* z, const int32_t* nx, const int32_t* ny, const int32_t* nz,
                       const double* xb, const double* yb, const double* zb, const double* xc, const double* yc,
                       const double* zc, const float* v, const int32_t* px1, const int32_t* px2,
                       const int32_t* py1, const int32_t* py2, const int32_t* pz1, const int32_t* pz2, int32_t* ix,
                       int32_t* iy, int32_t* iz, float* value) {
    if (!value) return;
    *value = -1e32f;
    if (!mode || !core || !x || !y || !z || !nx || !ny || !nz || !px1 || !px2 || !py1 || !py2 || !pz1 || !pz2 ||
        !ix || !iy || !iz)
        return;
    interp::CellMesh m{*nx, *ny, *nz, xb, yb, zb, xc, yc, zc, v, *px1, *px2, *py1, *py2, *pz1, *pz2};
    try {
        routine(*mode, *core, *x, *y, *z, m, *ix, *iy, *iz, *value);
    } catch (...) {
        *value = -1e32f;
    }
}

} // namespace

extern "C" QUANTREL_API void BICUBIC_CELL_INTERPOLATION(const int32_t* mode, const int32_t* core, const double* x, const double* y,
                                                        const double* z, const int32_t* nx, const int32_t* ny,
                                                        const int32_t* nz, const double* xb, const double* yb,
                                                        const double* zb, const double* xc, const double* yc,
                                                        const double* zc, const float* v, const void*,
                                                        const int32_t* px1, const int32_t* px2, const int32_t* py1,
                                                        const int32_t* py2, const int32_t* pz1, const int32_t* pz2,
                                                        int32_t* ix, int32_t* iy, int32_t* iz, float* value) {
    call_cell_routine(interp::bicubic_cell_interpolation, mode, core, x, y, z, nx, ny, nz, xb, yb, zb, xc, yc, zc, v,
                      px1, px2, py1, py2, pz1, pz2, ix, iy, iz, value);
}

extern "C" QUANTREL_API void BILINEAR_CELL_INTERPOLATION(const int32_t* mode, const int32_t* core, const double* x, const double* y,
                                                        const double* z, const int32_t* nx, const int32_t* ny,
                                                        const int32_t* nz, const double* xb, const double* yb,
                                                        const double* zb, const double* xc, const double* yc,
                                                        const double* zc, const float* v, const void*,
                                                        const int32_t* px1, const int32_t* px2, const int32_t* py1,
                                                        const int32_t* py2, const int32_t* pz1, const int32_t* pz2,
                                                        int32_t* ix, int32_t* iy, int32_t* iz, float* value) {
    call_cell_routine(interp::bilinear_cell_interpolation, mode, core, x, y, z, nx, ny, nz, xb, yb, zb, xc, yc, zc,
                      v, px1, px2, py1, py2, pz1, pz2, ix, iy, iz, value);
}

extern "C" QUANTREL_API void BICUBIC_CELL_INTERPOLATION_OLD(const int32_t* mode, const int32_t* core, const double* x, const double* y,
                                                        const double* z, const int32_t* nx, const int32_t* ny,
                                                        const int32_t* nz, const double* xb, const double* yb,
                                                        const double* zb, const double* xc, const double* yc,
                                                        const double* zc, const float* v, const void*,
                                                        const int32_t* px1, const int32_t* px2, const int32_t* py1,
                                                        const int32_t* py2, const int32_t* pz1, const int32_t* pz2,
                                                        int32_t* ix, int32_t* iy, int32_t* iz, float* value) {
    call_cell_routine(interp::bicubic_cell_interpolation_old, mode, core, x, y, z, nx, ny, nz, xb, yb, zb, xc, yc,
                      zc, v, px1, px2, py1, py2, pz1, pz2, ix, iy, iz, value);
}
