// GEOVAL and GEOVALS (see GEOVAL.h).
//
// Lagrange interpolation on the nodes at -1, 0, 1 of each axis (weights
// q0 = s (s-1)/2, q1 = 1 - s^2, q2 = s (s+1)/2) reproduces every surface
// a + b x + c y + d x^2 + e y^2 + f x y exactly. When a node of the block is
// missing, a ladder of lower-order forms is tried in a fixed order (on the
// middle row or column, the point's quadrant cell, its half, the cell's
// triangles, two-cell rectangles, any complete cell), so that values reach the
// edge of blanked areas and a result near a hole does not depend on chance.
//
// Outline of one call:
//   1. refuse a grid without columns or rows; preset every result to -1e32;
//   2. per point of the served area: the node at or below-left of the point; a
//      missing node gives no value, a point on it takes the node's value;
//   3. the 3 x 3 block centred on that node (shifted inwards at the grid's
//      edges), kept for the next point when it is the same block;
//   4. the quadratic when all nine nodes hold values, else the ladder.
// Grids of fewer than 3 columns (rows) are served linearly along that axis: the
// block's centre is the first node and the nodes it lacks count as missing; a
// single column (row) gives every point that column's (row's) value.
#include "numlib/interp/GEOVAL.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "numlib/gridfile/GridHeaders.h"
#include "numlib/support/ExportGuard.h"
#include "quantrel.h"

namespace interp {

namespace {

constexpr float kNoValue = -1e32f;
constexpr float kMissingBelow = -1e30f;
constexpr double kOnNode = static_cast<double>(0.001f);      // |u| + |v| below this: the node itself
constexpr double kOnLine = static_cast<double>(0.01f);       // |u| or |v| up to this: on the middle row / column
constexpr double kLogOfNonPositive = -8.0;                   // log10 given to a value of 0 or less
constexpr double kBackTransformAbove = -1e10;                // results above this are taken back by 10^

// Where the block lies along one axis and the point's coordinate in it.
struct AxisPlace {
    int32_t first = 0; // grid index of the block's first node (may be -1 for short axes)
    double s = 0.0;    // the point's coordinate in spacings from the block's centre node
};

// Node index at or below the point (truncated toward zero, limited to the
// grid) and the block along the axis. `q` is (coordinate - origin) / spacing.
AxisPlace place_on_axis(double q, int32_t count, int32_t& node) {
    double t = std::trunc(q);
    node = static_cast<int32_t>(std::clamp(t, 0.0, static_cast<double>(count - 1)));
    AxisPlace p;
    p.s = q - node;
    if (count == 1) {
        p.first = -1;
        p.s = 0.0;
    } else if (count == 2) {
        p.first = -1; // centre on the first node
        p.s = q;
    } else if (node == 0) {
        p.first = 0;
        p.s -= 1.0;
    } else if (node == count - 1) {
        p.first = count - 3;
        p.s += 1.0;
    } else {
        p.first = node - 1;
    }
    return p;
}

// The nine values of a block and which of them hold a value.
struct Block {
    std::array<std::array<double, 3>, 3> value{}; // value[a][b]: column a, row b
    std::array<std::array<bool, 3>, 3> valid{};

    bool ok(int a, int b) const { return valid[a][b]; }
    double n(int a, int b) const { return value[a][b]; }
    bool all() const {
        for (const auto& column : valid)
            for (bool v : column)
                if (!v) return false;
        return true;
    }
    // The bilinear form over columns a0, a1 and rows b0, b1 of the block, at
    // (u, v) measured from the centre node, when its four nodes hold values.
    bool bilinear(int a0, int a1, int b0, int b1, double u, double v, double& out) const {
        if (!ok(a0, b0) || !ok(a1, b0) || !ok(a0, b1) || !ok(a1, b1)) return false;
        const double s = (u - (a0 - 1)) / (a1 - a0);
        const double t = (v - (b0 - 1)) / (b1 - b0);
        out = (1.0 - t) * ((1.0 - s) * n(a0, b0) + s * n(a1, b0)) + t * ((1.0 - s) * n(a0, b1) + s * n(a1, b1));
        return true;
    }
};

double q0(double s) { return s * (s - 1.0) / 2.0; }
double q1(double s) { return 1.0 - s * s; }
double q2(double s) { return s * (s + 1.0) / 2.0; }

// Along the middle row or column: three values p0, p1, p2 at -1, 0, 1.
bool along_line(bool ok0, double p0, bool ok1, double p1, bool ok2, double p2, double s, double& out) {
    if (ok0 && ok1 && ok2) {
        out = q0(s) * p0 + q1(s) * p1 + q2(s) * p2;
    } else if (s >= 0.0 && ok1 && ok2) {
        out = (1.0 - s) * p1 + s * p2;
    } else if (s < 0.0 && ok0 && ok1) {
        out = -s * p0 + (1.0 + s) * p1;
    } else if (ok0 && ok2) {
        out = ((1.0 - s) * p0 + (1.0 + s) * p2) / 2.0;
    } else {
        return false;
    }
    return true;
}

// The forms tried, in order, when some node of the block is missing.
bool ladder(const Block& b, double u, double v, double& out) {
    // 1. On the centre node.
    if (std::fabs(u) <= kOnLine && std::fabs(v) <= kOnLine && b.ok(1, 1)) {
        out = b.n(1, 1);
        return true;
    }
    // 2, 3. On the middle row, then on the middle column.
    bool try_column = std::fabs(u) <= kOnLine;
    if (std::fabs(v) <= kOnLine) {
        if (along_line(b.ok(0, 1), b.n(0, 1), b.ok(1, 1), b.n(1, 1), b.ok(2, 1), b.n(2, 1), u, out)) return true;
    }
    if (try_column) {
        if (along_line(b.ok(1, 0), b.n(1, 0), b.ok(1, 1), b.n(1, 1), b.ok(1, 2), b.n(1, 2), v, out)) return true;
    }
    // 4. The point's quadrant cell.
    const int ca = u >= 0.0 ? 1 : 0;
    const int rb = v >= 0.0 ? 1 : 0;
    if (b.bilinear(ca, ca + 1, rb, rb + 1, u, v, out)) return true;
    // 5. The point's half on the outer rows.
    if (b.bilinear(ca, ca + 1, 0, 2, u, v, out)) return true;
    // 6. The triangles of the quadrant cell.
    const double s = u - (ca - 1), t = v - (rb - 1);
    const bool okll = b.ok(ca, rb), oklr = b.ok(ca + 1, rb), okul = b.ok(ca, rb + 1), okur = b.ok(ca + 1, rb + 1);
    const double ll = b.n(ca, rb), lr = b.n(ca + 1, rb), ul = b.n(ca, rb + 1), ur = b.n(ca + 1, rb + 1);
    if (s + t <= 1.0) {
        if (okll && oklr && okul) {
            out = ll + s * (lr - ll) + t * (ul - ll);
            return true;
        }
    } else if (oklr && okul && okur) {
        out = ur + (1.0 - s) * (ul - ur) + (1.0 - t) * (lr - ur);
        return true;
    }
    if (t >= s) {
        if (okll && okul && okur) {
            out = ll + t * (ul - ll) + s * (ur - ul);
            return true;
        }
    } else if (okll && oklr && okur) {
        out = ll + s * (lr - ll) + t * (ur - lr);
        return true;
    }
    // 7. Rectangles two cells wide, then the four corners.
    if (v >= 0.0 ? b.bilinear(0, 2, 1, 2, u, v, out) : b.bilinear(0, 2, 0, 1, u, v, out)) return true;
    if (b.bilinear(0, 2, 0, 2, u, v, out)) return true;
    // 8. Any complete cell or half, applied at the point.
    return b.bilinear(1, 2, 1, 2, u, v, out) || b.bilinear(1, 2, 0, 1, u, v, out) ||
           b.bilinear(1, 2, 0, 2, u, v, out) || b.bilinear(0, 1, 1, 2, u, v, out) ||
           b.bilinear(0, 1, 0, 1, u, v, out) || b.bilinear(0, 1, 0, 2, u, v, out);
}

} // namespace

int32_t geoval(const float* grid, const int32_t* iheader, const double* rheader, int32_t n, const double* x,
               const double* y, float* z) {
    using gridfile::IH;
    using gridfile::RH;
    const int32_t nx = iheader[IH::column_count - 1];
    const int32_t ny = iheader[IH::row_count - 1];
    if (nx < 1 || ny < 1) return kGeovalNoGrid;

    const bool logarithmic = n < 0;
    const int64_t count = n < 0 ? -static_cast<int64_t>(n) : n;
    std::fill(z, z + count, kNoValue);

    const double x0 = rheader[RH::x_min - 1], xmax = rheader[RH::x_max - 1];
    const double y0 = rheader[RH::y_min - 1], ymax = rheader[RH::y_max - 1];
    const double dx = rheader[RH::x_spacing - 1], dy = rheader[RH::y_spacing - 1];
    if (!(dx != 0.0) || !(dy != 0.0) || !std::isfinite(dx) || !std::isfinite(dy)) return kGeovalDone;

    auto node = [&](int32_t i, int32_t j) { return grid[static_cast<int64_t>(j) * nx + i]; };
    auto enter = [&](float value) {
        const double v = value;
        if (!logarithmic) return v;
        return value > 0.0f ? std::log10(v) : kLogOfNonPositive;
    };

    Block block;
    int32_t cached_column = -2, cached_row = -2;
    bool cached = false;
    for (int64_t k = 0; k < count; ++k) {
        const double px = x[k], py = y[k];
        if (!(px >= x0 - dx / 2 && px <= xmax + dx / 2 && py >= y0 - dy / 2 && py <= ymax + dy / 2)) continue;
        int32_t i = 0, j = 0;
        const AxisPlace along_x = place_on_axis((px - x0) / dx, nx, i);
        const AxisPlace along_y = place_on_axis((py - y0) / dy, ny, j);
        const float centre = node(i, j);
        if (centre < kMissingBelow) continue;
        const double fu = (px - x0) / dx - i, fv = (py - y0) / dy - j;
        if (std::fabs(fu) + std::fabs(fv) < kOnNode) {
            if (!logarithmic || centre > 0.0f) z[k] = centre;
            continue;
        }

        if (!cached || along_x.first != cached_column || along_y.first != cached_row) {
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b) {
                    const int32_t gi = along_x.first + a, gj = along_y.first + b;
                    const bool inside = gi >= 0 && gi < nx && gj >= 0 && gj < ny;
                    const float value = inside ? node(gi, gj) : kNoValue;
                    block.valid[a][b] = inside && !(value < kMissingBelow);
                    block.value[a][b] = block.valid[a][b] ? enter(value) : 0.0;
                }
            cached_column = along_x.first;
            cached_row = along_y.first;
            cached = true;
        }

        const double u = along_x.s, v = along_y.s;
        double result = 0.0;
        if (block.all()) {
            const double wu[3] = {q0(u), q1(u), q2(u)}, wv[3] = {q0(v), q1(v), q2(v)};
            for (int b = 0; b < 3; ++b)
                result += wv[b] * (wu[0] * block.n(0, b) + wu[1] * block.n(1, b) + wu[2] * block.n(2, b));
        } else if (!ladder(block, u, v, result)) {
            continue;
        }
        float value = static_cast<float>(result);
        if (logarithmic && value > kBackTransformAbove) value = static_cast<float>(std::pow(10.0, static_cast<double>(value)));
        z[k] = value;
    }
    return kGeovalDone;
}

} // namespace interp

extern "C" QUANTREL_API void GEOVAL(const float* grid, const int32_t* iheader, const double* rheader,
                                    const int32_t* n, const double* x, const double* y, float* z, int32_t* status) {
    if (!iheader || !rheader || !n || !status) return;
    if ((!grid || !x || !y || !z) && *n != 0 && iheader[gridfile::IH::column_count - 1] > 0 &&
        iheader[gridfile::IH::row_count - 1] > 0) {
        *status = interp::kGeovalNoGrid;
        return;
    }
    *status = numlib::guarded([&] { return interp::geoval(grid, iheader, rheader, *n, x, y, z); });
}

extern "C" QUANTREL_API void GEOVALS(const float* grid, const int32_t* iheader, const float* rheader,
                                     const int32_t* n, const double* x, const double* y, float* z,
                                     int32_t* status) {
    if (!rheader) return;
    double wide[gridfile::kRHeaderSize];
    for (int k = 0; k < gridfile::kRHeaderSize; ++k) wide[k] = rheader[k];
    GEOVAL(grid, iheader, wide, n, x, y, z, status);
}
