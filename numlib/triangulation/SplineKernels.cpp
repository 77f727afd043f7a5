// The multigrid B-spline kernels (see SplineKernels.h).
//
// The relaxation is the hot loop. Gauss-Seidel in row order makes each node
// depend on the two nodes just updated before it in its row; everything else a
// node reads (the rows two above and two below, and the two nodes after it in
// its row) is fixed for the whole row once the row starts. So each row is done
// in two steps: vector passes over the row gather the fixed part of every
// node's equation, then one short serial pass solves the nodes in order.
#include "numlib/triangulation/SplineKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace triangulation {

namespace {

// Halving stops when the lattice at twice the spacing would have fewer nodes.
constexpr int32_t kFewestLevelNodes = 10;

// A straight-line plane system: a reduced pivot at or below this fraction of
// its unreduced diagonal is rounding noise, not spread of the data.
constexpr double kSingularPivot = 1e-6;

struct WeightsD {
    double lo, mid, hi;
};

inline WeightsD double_weights(double t) {
    WeightsD w;
    w.lo = 0.5 * (1.0 - t) * (1.0 - t);
    w.hi = 0.5 * t * t;
    w.mid = 1.0 - w.lo - w.hi;
    return w;
}

// The one-dimensional parts of the smoothing operator along an axis of n nodes:
// T = D'D for the second differences D and F = G'G for the first differences G,
// both over the whole axis. S at (r, s), (r + a, s + b) is
//   [a = 0] Tc(s, b) + [b = 0] Tr(r, a) + 2 Fr(r, a) Fc(s, b).
// t[k + 2][i] = T(i, i + k), f[a + 1][i] = F(i, i + a); entries that reach
// beyond the axis are 0.
struct AxisOperator {
    float* t[5];
    float* f[3];
};

void fill_axis_operator(int32_t n, float* storage, AxisOperator& op) {
    for (int k = 0; k < 5; ++k) op.t[k] = storage + static_cast<std::size_t>(k) * n;
    for (int a = 0; a < 3; ++a) op.f[a] = storage + static_cast<std::size_t>(5 + a) * n;
    // Second-difference rows centred on m = 1..n-2 weigh (1, -2, 1) at m-1, m, m+1.
    auto second = [](int32_t j, int32_t m) { return j == m ? -2 : (j == m - 1 || j == m + 1 ? 1 : 0); };
    // First-difference rows m = 0..n-2 weigh (-1, 1) at m, m+1.
    auto first = [](int32_t j, int32_t m) { return j == m ? -1 : (j == m + 1 ? 1 : 0); };
    for (int32_t i = 0; i < n; ++i) {
        for (int32_t k = -2; k <= 2; ++k) {
            int32_t sum = 0;
            const int32_t j = i + k;
            if (j >= 0 && j < n)
                for (int32_t m = std::max(1, std::max(i, j) - 1); m <= std::min(n - 2, std::min(i, j) + 1); ++m)
                    sum += second(i, m) * second(j, m);
            op.t[k + 2][i] = static_cast<float>(sum);
        }
        for (int32_t a = -1; a <= 1; ++a) {
            int32_t sum = 0;
            const int32_t j = i + a;
            if (j >= 0 && j < n)
                for (int32_t m = std::max(0, std::max(i, j) - 1); m <= std::min(n - 2, std::min(i, j)); ++m)
                    sum += first(i, m) * first(j, m);
            op.f[a + 1][i] = static_cast<float>(sum);
        }
    }
}

// Reals of one AxisOperator of n nodes.
constexpr std::size_t kAxisArrays = 8;

// The fixed part of K c for every node of row r: the couplings with the rows
// r-2, r-1, r+1, r+2 and with the two nodes after each node in row r (when
// `forward_only`), or with every node but the node itself (otherwise the
// in-row nodes before it too). Adds into acc.
void add_couplings(const float* k, const float* c, int32_t w, int32_t h, std::size_t nodes, int32_t r, float* acc,
                   bool whole_row) {
    for (int32_t di = -2; di <= 2; ++di) {
        const int32_t rr = r + di;
        if (rr < 0 || rr >= h) continue;
        const int32_t base_row = di < 0 ? rr : r;
        const float* crow = c + static_cast<std::size_t>(rr) * w;
        for (int32_t dj = -2; dj <= 2; ++dj) {
            if (di == 0 && (dj == 0 || (dj < 0 && !whole_row))) continue;
            const int32_t e = 3 * std::abs(di) + std::abs(dj);
            const int32_t shift = dj < 0 ? dj : 0;
            const float* plane = k + e * nodes + static_cast<std::size_t>(base_row) * w;
            const int32_t s0 = std::max(0, -dj), s1 = std::min(w, w - dj);
#pragma omp simd
            for (int32_t s = s0; s < s1; ++s) acc[s] += plane[s + shift] * crow[s + dj];
        }
    }
}

} // namespace

int32_t spline_level_nodes(double cells, double h) {
    int32_t n = static_cast<int32_t>(cells / h + 1.0);
    if (cells > (n - 1) * h) ++n;
    return n;
}

void SPLINE_LEVELS(double x0, double x1, double y0, double y1, double h, int32_t& nlev, double* htab,
                   int32_t maxlev) {
    nlev = 1;
    double g = h;
    for (;;) {
        g = 2.0 * g;
        const int32_t nxc = spline_level_nodes(x1 - x0, g);
        const int32_t nyc = spline_level_nodes(y1 - y0, g);
        if (nxc < kFewestLevelNodes || nyc < kFewestLevelNodes) break;
        if (nlev >= maxlev) break;
        ++nlev;
    }
    double spacing = h;
    for (int32_t l = nlev; l >= 1; --l) {
        htab[l - 1] = spacing;
        spacing = 2.0 * spacing;
    }
}

void SPLINE_PLANE_START(float* c, int32_t nx, int32_t ny, double h, double* m, double* v) {
    const double n = m[0], sxx = m[1], syy = m[2], sxy = m[4];
    const double sx = static_cast<float>(m[3]);
    const double sy = static_cast<float>(m[6]);
    const double d1 = 1.0 / n;
    const double l21 = sx * d1;
    const double pivot2 = sxx - sx * l21;
    const double l31 = sy * d1;
    const double e = static_cast<float>(sxy - l21 * sy);
    // All points on one vertical line: no slope along x, and none across it.
    const bool x_spread = pivot2 > kSingularPivot * sxx;
    const double d2 = x_spread ? 1.0 / pivot2 : 0.0;
    const double l32 = e * d2;
    const double pivot3 = syy - sy * l31 - e * l32;
    const double d3 = pivot3 > kSingularPivot * syy ? 1.0 / pivot3 : 0.0;

    const double z1 = v[0], z2 = v[1], z3 = v[2];
    const double w2 = z2 - z1 * l21;
    const double pc = d3 * (z3 - w2 * l32 - z1 * l31);
    const double pb = d2 * w2 - l32 * pc;
    const double pa = d1 * z1 - l21 * pb - l31 * pc;
    v[0] = pa;
    v[1] = pb;
    v[2] = pc;
    m[0] = d1;
    m[1] = d2;
    m[2] = d3;
    m[3] = l21;
    m[4] = l31;
    m[5] = l32;

    const int32_t w = nx + 2;
    for (int32_t r = 0; r <= ny + 1; ++r) {
        const double y = static_cast<float>((r - 1) * h);
        float* row = c + static_cast<std::size_t>(r) * w;
        for (int32_t s = 0; s <= nx + 1; ++s) {
            const double x = static_cast<float>((s - 1) * h);
            row[s] = static_cast<float>((y * pc + pa) + x * pb);
        }
    }
}

void SPLINE_REFINE(const float* c0, int32_t nx0, int32_t /*ny0*/, double h0, float* c1, int32_t nx1, int32_t ny1,
                   double h1, float* work) {
    const int32_t w0 = nx0 + 2, w1 = nx1 + 2;
    const double ratio = h1 / h0;
    const std::size_t nodes1 = spline_lattice_nodes(nx1, ny1);
    std::fill(work, work + nodes1, 0.0f);
    for (int32_t r = 1; r <= ny1; ++r) {
        const double e = (r - 1) * ratio + 1.5;
        const int32_t rc = static_cast<int32_t>(e);
        const WeightsD wr = double_weights(e - rc);
        const float* above = c0 + static_cast<std::size_t>(rc - 1) * w0;
        const float* at = above + w0;
        const float* below = at + w0;
        float* out = work + static_cast<std::size_t>(r) * w1;
        for (int32_t s = 1; s <= nx1; ++s) {
            const double f = (s - 1) * ratio + 1.5;
            const int32_t sc = static_cast<int32_t>(f);
            const WeightsD wc = double_weights(f - sc);
            auto along = [&](const float* row) {
                return wc.lo * row[sc - 1] + wc.mid * row[sc] + wc.hi * row[sc + 1];
            };
            out[s] = static_cast<float>(wr.lo * along(above) + wr.mid * along(at) + wr.hi * along(below));
        }
    }
    std::memcpy(c1, work, nodes1 * sizeof(float));
}

namespace {

// The factors of the tridiagonal system of n unknowns with diagonal 0.75 and
// off-diagonals 0.125: multipliers mult[i] and reciprocal pivots rpiv[i].
void factor_tridiagonal(int32_t n, float* mult, float* rpiv) {
    rpiv[0] = 1.0f / 0.75f;
    mult[0] = 0.0f;
    for (int32_t i = 1; i < n; ++i) {
        mult[i] = 0.125f * rpiv[i - 1];
        rpiv[i] = 1.0f / (0.75f - mult[i] * 0.125f);
    }
}

} // namespace

void SPLINE_VALUES_TO_COEFFICIENTS(float* c, int32_t nx, int32_t ny, float* work) {
    const int32_t w = nx + 2;
    const int32_t longest = std::max(nx, ny);
    float* mult = work;
    float* rpiv = work + longest;

    // Row pass: unknowns s = 2..NX-1 of each interior row, ends kept.
    if (nx > 2) {
        const int32_t n = nx - 2;
        factor_tridiagonal(n, mult, rpiv);
        for (int32_t r = 1; r <= ny; ++r) {
            float* x = c + static_cast<std::size_t>(r) * w + 2; // x[0] is column 2
            const float first = x[-1], last = x[n];
            x[0] = x[0] - 0.125f * first;
            x[n - 1] = x[n - 1] - 0.125f * last;
            for (int32_t i = 1; i < n; ++i) x[i] = x[i] - mult[i] * x[i - 1];
            x[n - 1] = x[n - 1] * rpiv[n - 1];
            for (int32_t i = n - 2; i >= 0; --i) x[i] = (x[i] - 0.125f * x[i + 1]) * rpiv[i];
        }
    }
    for (int32_t r = 1; r <= ny; ++r) {
        float* row = c + static_cast<std::size_t>(r) * w;
        row[0] = 2.0f * row[1] - row[2];
        row[nx + 1] = 2.0f * row[nx] - row[nx - 1];
    }

    // Column pass over every column, ghosts included: the same elimination run
    // down the rows for all columns at once.
    auto row = [&](int32_t r) { return c + static_cast<std::size_t>(r) * w; };
    if (ny > 2) {
        const int32_t n = ny - 2;
        factor_tridiagonal(n, mult, rpiv);
        // Unknown i is row i + 2.
        {
            float* x0 = row(2);
            const float* first = row(1);
#pragma omp simd
            for (int32_t s = 0; s < w; ++s) x0[s] = x0[s] - 0.125f * first[s];
            float* xn = row(n + 1);
            const float* last = row(ny);
#pragma omp simd
            for (int32_t s = 0; s < w; ++s) xn[s] = xn[s] - 0.125f * last[s];
        }
        for (int32_t i = 1; i < n; ++i) {
            float* xi = row(i + 2);
            const float* prev = row(i + 1);
            const float m = mult[i];
#pragma omp simd
            for (int32_t s = 0; s < w; ++s) xi[s] = xi[s] - m * prev[s];
        }
        {
            float* xn = row(n + 1);
            const float rp = rpiv[n - 1];
#pragma omp simd
            for (int32_t s = 0; s < w; ++s) xn[s] = xn[s] * rp;
        }
        for (int32_t i = n - 2; i >= 0; --i) {
            float* xi = row(i + 2);
            const float* next = row(i + 3);
            const float rp = rpiv[i];
#pragma omp simd
            for (int32_t s = 0; s < w; ++s) xi[s] = (xi[s] - 0.125f * next[s]) * rp;
        }
    }
    {
        float* top = row(0);
        const float* r1 = row(1);
        const float* r2 = row(2);
        float* bottom = row(ny + 1);
        const float* rn = row(ny);
        const float* rn1 = row(ny - 1);
#pragma omp simd
        for (int32_t s = 0; s < w; ++s) {
            top[s] = 2.0f * r1[s] - r2[s];
            bottom[s] = 2.0f * rn[s] - rn1[s];
        }
    }
}

std::size_t spline_relax_work_size(int32_t nx, int32_t ny) {
    // Two axis operators, and five rows: the fixed sums of K c and of S c, the
    // couplings with the two nodes before in the row, and the diagonal.
    return kAxisArrays * static_cast<std::size_t>(nx + 2) + kAxisArrays * static_cast<std::size_t>(ny + 2) +
           5 * static_cast<std::size_t>(nx + 2);
}

int32_t SPLINE_RELAX(float lambda, const float* k, const float* b, float* c, int32_t nx, int32_t ny, float* work,
                     float omega, float tol, float clamp) {
    const int32_t w = nx + 2, h = ny + 2;
    const std::size_t nodes = spline_lattice_nodes(nx, ny);
    AxisOperator cols, rows;
    fill_axis_operator(w, work, cols);
    fill_axis_operator(h, work + kAxisArrays * w, rows);
    float* kfixed = work + kAxisArrays * w + kAxisArrays * h;
    float* sfixed = kfixed + w;
    float* back1 = sfixed + w;
    float* back2 = back1 + w;
    float* diag = back2 + w;

    const float* k0 = k;
    const float* k1 = k + nodes;
    const float* k2 = k + 2 * nodes;
    int32_t count = 0;
    for (int32_t r = 0; r < h; ++r) {
        const std::size_t at = static_cast<std::size_t>(r) * w;
        float* crow = c + at;
        std::fill(kfixed, kfixed + w, 0.0f);
        std::fill(sfixed, sfixed + w, 0.0f);
        add_couplings(k, c, w, h, nodes, r, kfixed, false);

        // S: the second differences down the column ...
        for (int32_t a = -2; a <= 2; ++a) {
            const float t = rows.t[a + 2][r];
            if (a == 0 || t == 0.0f) continue;
            const float* other = c + static_cast<std::size_t>(r + a) * w;
#pragma omp simd
            for (int32_t s = 0; s < w; ++s) sfixed[s] += t * other[s];
        }
        // ... the 2 x 2 block terms ...
        for (int32_t a = -1; a <= 1; ++a) {
            const float fa = 2.0f * rows.f[a + 1][r];
            if (fa == 0.0f) continue;
            const float* other = c + static_cast<std::size_t>(r + a) * w;
            for (int32_t bb = -1; bb <= 1; ++bb) {
                if (a == 0 && bb <= 0) continue;
                const float* fc = cols.f[bb + 1];
                const int32_t s0 = std::max(0, -bb), s1 = std::min(w, w - bb);
#pragma omp simd
                for (int32_t s = s0; s < s1; ++s) sfixed[s] += (fa * fc[s]) * other[s + bb];
            }
        }
        // ... and the second differences along the row, after the node.
        for (int32_t bb = 1; bb <= 2; ++bb) {
            const float* tc = cols.t[bb + 2];
#pragma omp simd
            for (int32_t s = 0; s < w - bb; ++s) sfixed[s] += tc[s] * crow[s + bb];
        }

        // The couplings with the two nodes before in the row, and the diagonal.
        const float f0 = 2.0f * rows.f[1][r];
        const float tr0 = rows.t[2][r];
        const float* k0row = k0 + at;
        const float* k1row = k1 + at;
        const float* k2row = k2 + at;
#pragma omp simd
        for (int32_t s = 0; s < w; ++s) {
            diag[s] = k0row[s] + lambda * ((cols.t[2][s] + tr0) + f0 * cols.f[1][s]);
            kfixed[s] = kfixed[s] + lambda * sfixed[s];
        }
        back1[0] = 0.0f;
#pragma omp simd
        for (int32_t s = 1; s < w; ++s) back1[s] = k1row[s - 1] + lambda * (cols.t[1][s] + f0 * cols.f[0][s]);
        back2[0] = back2[1] = 0.0f;
#pragma omp simd
        for (int32_t s = 2; s < w; ++s) back2[s] = k2row[s - 2] + lambda * cols.t[0][s];

        // The nodes of the row in order.
        const float* brow = b + at;
        float before1 = 0.0f, before2 = 0.0f;
        for (int32_t s = 0; s < w; ++s) {
            const float others = kfixed[s] + back1[s] * before1 + back2[s] * before2;
            const float g = (brow[s] - others) / diag[s];
            float d = omega * (g - crow[s]);
            d = std::min(std::max(d, -clamp), clamp);
            if (std::fabs(d) > tol) ++count;
            const float updated = crow[s] + d;
            crow[s] = updated;
            before2 = before1;
            before1 = updated;
        }
    }
    return count;
}

double SPLINE_MISFIT(const float* k, const float* b, const float* c, int32_t nx, int32_t ny, float* work, double zz) {
    const int32_t w = nx + 2, h = ny + 2;
    const std::size_t nodes = spline_lattice_nodes(nx, ny);
    float* kc = work;
    double misfit = zz;
    for (int32_t r = 0; r < h; ++r) {
        const std::size_t at = static_cast<std::size_t>(r) * w;
        const float* k0row = k + at;
        const float* crow = c + at;
        const float* brow = b + at;
#pragma omp simd
        for (int32_t s = 0; s < w; ++s) kc[s] = k0row[s] * crow[s];
        add_couplings(k, c, w, h, nodes, r, kc, true);
        for (int32_t s = 0; s < w; ++s) misfit += static_cast<double>(crow[s] * (kc[s] - 2.0f * brow[s]));
    }
    return misfit;
}

double spline_value(const float* c, int32_t nx, int32_t r, int32_t s, double ty, double tx) {
    const int32_t w = nx + 2;
    double t_row = ty + 0.5, t_col = tx + 0.5;
    if (t_row > 1.0) {
        ++r;
        t_row -= 1.0;
    }
    if (t_col > 1.0) {
        ++s;
        t_col -= 1.0;
    }
    const WeightsD wr = double_weights(t_row), wc = double_weights(t_col);
    const double rw[3] = {wr.lo, wr.mid, wr.hi};
    const double cw[3] = {wc.lo, wc.mid, wc.hi};
    double sum = 0.0;
    for (int a = 0; a < 3; ++a) {
        const float* row = c + static_cast<std::size_t>(r - 1 + a) * w + (s - 1);
        for (int bb = 0; bb < 3; ++bb) sum += rw[a] * cw[bb] * row[bb];
    }
    return sum;
}

} // namespace triangulation
