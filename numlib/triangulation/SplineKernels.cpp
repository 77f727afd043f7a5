// The multigrid B-spline kernels (see SplineKernels.h).
//
// The relaxation is the hot loop. Gauss-Seidel in row order makes each node
// depend on the two nodes just updated before it in its row; everything else a
// node reads (the rows two above and two below, and the two nodes after it in
// its row) is fixed for the whole row once the row starts. So each row is done
// in two steps: vector passes over the row gather the fixed part of every
// node's equation, then one short serial pass solves the nodes in order. The
// serial pass is a chain of dependent operations (a division among them), so
// two rows are solved side by side, the second trailing the first by three
// columns, to keep the processor busy with two chains at once.
#include "numlib/triangulation/SplineKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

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
    // Data without spread in x (all on one line x = constant) leave b
    // undetermined: it is taken as 0 and c fitted from y alone. Data without
    // spread across the line fitted so far (all on one straight line, or all at
    // one place) leave c undetermined: it is taken as 0.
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
    // The coarse column and the weights of every fine column, the same in every row.
    std::vector<int32_t> column(static_cast<std::size_t>(nx1) + 1);
    std::vector<WeightsD> column_weights(static_cast<std::size_t>(nx1) + 1);
    for (int32_t s = 1; s <= nx1; ++s) {
        const double f = (s - 1) * ratio + 1.5;
        column[static_cast<std::size_t>(s)] = static_cast<int32_t>(f);
        column_weights[static_cast<std::size_t>(s)] = double_weights(f - column[static_cast<std::size_t>(s)]);
    }
    for (int32_t r = 1; r <= ny1; ++r) {
        const double e = (r - 1) * ratio + 1.5;
        const int32_t rc = static_cast<int32_t>(e);
        const WeightsD wr = double_weights(e - rc);
        const float* above = c0 + static_cast<std::size_t>(rc - 1) * w0;
        const float* at = above + w0;
        const float* below = at + w0;
        float* out = work + static_cast<std::size_t>(r) * w1;
        for (int32_t s = 1; s <= nx1; ++s) {
            const int32_t sc = column[static_cast<std::size_t>(s)];
            const WeightsD& wc = column_weights[static_cast<std::size_t>(s)];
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

namespace {

// Columns the second row of a pair trails the first.
constexpr int32_t kPairLag = 3;
// Rows of relaxation work: two scratch rows, the equations of the two rows of a
// pair (4 each), the 5 couplings of the second row with the first, and the
// first row's new values with two zeros at either end.
constexpr std::size_t kRelaxRows = 16;

// What every part of one sweep reads.
struct Sweep {
    float lambda = 0.0f, omega = 0.0f, tol = 0.0f, clamp = 0.0f;
    const float* k = nullptr;
    const float* b = nullptr;
    float* c = nullptr;
    int32_t w = 0, h = 0;
    std::size_t nodes = 0;
    AxisOperator cols{}, rows{};
};

Sweep make_sweep(const float* k, const float* b, float* c, int32_t nx, int32_t ny, float* work) {
    Sweep sw;
    sw.k = k;
    sw.b = b;
    sw.c = c;
    sw.w = nx + 2;
    sw.h = ny + 2;
    sw.nodes = spline_lattice_nodes(nx, ny);
    fill_axis_operator(sw.w, work, sw.cols);
    fill_axis_operator(sw.h, work + kAxisArrays * sw.w, sw.rows);
    return sw;
}

// Which in-row neighbours a pass over a row of couplings takes.
enum class RowTerms { all, all_but_centre, after_only };

// acc[s] += the couplings of the nodes s of one row with the nodes s + dj
// (dj = -2..2, as `terms` selects) of the row `crow`, added one by one in the
// order of dj; p[e] is the row of the coupling plane holding the coupling of
// column offset e, indexed by the smaller of the two columns.
template <RowTerms terms>
void add_row_couplings(const float* const* p, const float* crow, int32_t w, float* acc) {
    auto term = [&](int32_t s, int32_t dj) { return p[std::abs(dj)][dj < 0 ? s + dj : s] * crow[s + dj]; };
    auto node = [&](int32_t s, bool checked) {
        float sum = acc[s];
        for (int32_t dj = -2; dj <= 2; ++dj) {
            if (terms == RowTerms::all_but_centre && dj == 0) continue;
            if (terms == RowTerms::after_only && dj <= 0) continue;
            if (checked && (s + dj < 0 || s + dj >= w)) continue;
            sum += term(s, dj);
        }
        acc[s] = sum;
    };
    const float* p0 = p[0];
    const float* p1 = p[1];
    const float* p2 = p[2];
    for (int32_t s = 0; s < 2; ++s) node(s, true);
#pragma omp simd
    for (int32_t s = 2; s < w - 2; ++s) {
        float sum = acc[s];
        if (terms != RowTerms::after_only) {
            sum += p2[s - 2] * crow[s - 2];
            sum += p1[s - 1] * crow[s - 1];
        }
        if (terms == RowTerms::all) sum += p0[s] * crow[s];
        sum += p1[s] * crow[s + 1];
        sum += p2[s] * crow[s + 2];
        acc[s] = sum;
    }
    for (int32_t s = std::max(2, w - 2); s < w; ++s) node(s, true);
}

// Adds to acc the couplings of K between each node of row r and the rows r-2,
// r-1 (unless `skip_above`), r+1, r+2, and in row r the two nodes after it
// (`whole_row` false) or every other node of the row (`whole_row` true).
void add_couplings(const Sweep& sw, int32_t r, float* acc, bool whole_row, bool skip_above) {
    for (int32_t di = -2; di <= 2; ++di) {
        const int32_t rr = r + di;
        if (rr < 0 || rr >= sw.h || (di == -1 && skip_above)) continue;
        const std::size_t base_row = static_cast<std::size_t>(di < 0 ? rr : r) * sw.w;
        const float* crow = sw.c + static_cast<std::size_t>(rr) * sw.w;
        const int32_t e = 3 * std::abs(di);
        const float* const planes[3] = {sw.k + e * sw.nodes + base_row, sw.k + (e + 1) * sw.nodes + base_row,
                                        sw.k + (e + 2) * sw.nodes + base_row};
        if (di != 0) {
            add_row_couplings<RowTerms::all>(planes, crow, sw.w, acc);
        } else if (whole_row) {
            add_row_couplings<RowTerms::all_but_centre>(planes, crow, sw.w, acc);
        } else {
            add_row_couplings<RowTerms::after_only>(planes, crow, sw.w, acc);
        }
    }
}

// The equations of one row as its serial solve takes them: the right side less
// every term it can form ahead (`rest`), the couplings with the one and the two
// nodes before in the row, and the diagonal.
struct RowEquations {
    float* rest;
    float* back1;
    float* back2;
    float* diag;
};

// Forms the equations of row r from the current coefficients, leaving out the
// couplings with row r-1 when `skip_above`. kfixed and sfixed are scratch rows.
void row_equations(const Sweep& sw, int32_t r, bool skip_above, const RowEquations& eq, float* kfixed,
                   float* sfixed) {
    const int32_t w = sw.w;
    const std::size_t at = static_cast<std::size_t>(r) * w;
    const float* crow = sw.c + at;
    std::fill(kfixed, kfixed + w, 0.0f);
    std::fill(sfixed, sfixed + w, 0.0f);
    add_couplings(sw, r, kfixed, false, skip_above);

    // S: the second differences down the column ...
    for (int32_t da = -2; da <= 2; ++da) {
        const float t = sw.rows.t[da + 2][r];
        if (da == 0 || t == 0.0f || (da == -1 && skip_above)) continue;
        const float* other = sw.c + static_cast<std::size_t>(r + da) * w;
#pragma omp simd
        for (int32_t s = 0; s < w; ++s) sfixed[s] += t * other[s];
    }
    // ... the 2 x 2 block terms ...
    for (int32_t da = -1; da <= 1; ++da) {
        const float fa = 2.0f * sw.rows.f[da + 1][r];
        if (fa == 0.0f || (da == -1 && skip_above)) continue;
        const float* other = sw.c + static_cast<std::size_t>(r + da) * w;
        for (int32_t db = -1; db <= 1; ++db) {
            if (da == 0 && db <= 0) continue;
            const float* fc = sw.cols.f[db + 1];
            const int32_t s0 = std::max(0, -db), s1 = std::min(w, w - db);
#pragma omp simd
            for (int32_t s = s0; s < s1; ++s) sfixed[s] += (fa * fc[s]) * other[s + db];
        }
    }
    // ... and the second differences along the row, after the node.
    for (int32_t db = 1; db <= 2; ++db) {
        const float* tc = sw.cols.t[db + 2];
#pragma omp simd
        for (int32_t s = 0; s < w - db; ++s) sfixed[s] += tc[s] * crow[s + db];
    }

    const float lambda = sw.lambda;
    const float f0 = 2.0f * sw.rows.f[1][r];
    const float tr0 = sw.rows.t[2][r];
    const float* k0row = sw.k + at;
    const float* k1row = sw.k + sw.nodes + at;
    const float* k2row = sw.k + 2 * sw.nodes + at;
    const float* brow = sw.b + at;
#pragma omp simd
    for (int32_t s = 0; s < w; ++s) {
        eq.diag[s] = k0row[s] + lambda * ((sw.cols.t[2][s] + tr0) + f0 * sw.cols.f[1][s]);
        eq.rest[s] = brow[s] - (kfixed[s] + lambda * sfixed[s]);
    }
    eq.back1[0] = 0.0f;
#pragma omp simd
    for (int32_t s = 1; s < w; ++s) eq.back1[s] = k1row[s - 1] + lambda * (sw.cols.t[1][s] + f0 * sw.cols.f[0][s]);
    eq.back2[0] = eq.back2[1] = 0.0f;
#pragma omp simd
    for (int32_t s = 2; s < w; ++s) eq.back2[s] = k2row[s - 2] + lambda * sw.cols.t[0][s];
}

// above[m + 2][s]: the coupling of node s of row r with node s + m of row
// r - 1 (m = -2..2), 0 where that node lies outside the lattice.
void above_couplings(const Sweep& sw, int32_t r, float* const* above) {
    const int32_t w = sw.w;
    const float fa = 2.0f * sw.rows.f[0][r];
    const float ta = sw.rows.t[1][r];
    for (int32_t m = -2; m <= 2; ++m) {
        float* out = above[m + 2];
        const int32_t shift = m < 0 ? m : 0;
        const float* plane = sw.k + (3 + std::abs(m)) * sw.nodes + static_cast<std::size_t>(r - 1) * w;
        const int32_t s0 = std::max(0, -m), s1 = std::min(w, w - m);
        std::fill(out, out + s0, 0.0f);
        std::fill(out + s1, out + w, 0.0f);
        const float lambda = sw.lambda;
        if (m == 0) {
            const float* fc = sw.cols.f[1];
#pragma omp simd
            for (int32_t s = s0; s < s1; ++s) out[s] = plane[s] + lambda * (ta + fa * fc[s]);
        } else if (std::abs(m) == 1) {
            const float* fc = sw.cols.f[m + 1];
#pragma omp simd
            for (int32_t s = s0; s < s1; ++s) out[s] = plane[s + shift] + lambda * (fa * fc[s]);
        } else {
#pragma omp simd
            for (int32_t s = s0; s < s1; ++s) out[s] = plane[s + shift];
        }
    }
}

// One node's Gauss-Seidel step: g = (rest - back1 before1) / diag, the step
// OMEGA (g - c) limited to [-CLAMP, CLAMP]; returns the new value and counts a
// step above the tolerance.
[[gnu::always_inline]] inline float step_node(const Sweep& sw, float rest, float back1, float diag, float before1,
                                              float& c, int32_t& count) {
    const float g = (rest - back1 * before1) / diag;
    const float old = c;
    float d = sw.omega * (g - old);
    float updated = old + d;
    if (__builtin_expect(!(std::fabs(d) <= sw.clamp), 0)) {
        d = std::min(std::max(d, -sw.clamp), sw.clamp);
        updated = old + d;
    }
    if (std::fabs(d) > sw.tol) ++count;
    c = updated;
    return updated;
}

// Solves row r alone.
int32_t solve_row(const Sweep& sw, int32_t r, const RowEquations& eq) {
    float* crow = sw.c + static_cast<std::size_t>(r) * sw.w;
    float before1 = 0.0f, before2 = 0.0f;
    int32_t count = 0;
    for (int32_t s = 0; s < sw.w; ++s) {
        const float updated = step_node(sw, eq.rest[s] - eq.back2[s] * before2, eq.back1[s], eq.diag[s], before1,
                                        crow[s], count);
        before2 = before1;
        before1 = updated;
    }
    return count;
}

// Solves rows r and r + 1 together, row r + 1 trailing by kPairLag columns so
// that the nodes of row r it reads are already solved and the two chains of
// dependent operations run side by side. `first` and `second` are the rows'
// equations, the second's without its couplings with row r, which `above`
// holds; `fresh` (w + 4 values) receives row r's new values.
int32_t solve_pair(const Sweep& sw, int32_t r, const RowEquations& first, const RowEquations& second,
                   float* const* above, float* fresh) {
    const int32_t w = sw.w;
    float* row0 = sw.c + static_cast<std::size_t>(r) * w;
    float* row1 = row0 + w;
    fresh[0] = fresh[1] = fresh[w + 2] = fresh[w + 3] = 0.0f;
    float* solved = fresh + 2; // solved[s] = row r's new value at s
    const float* am2 = above[0];
    const float* am1 = above[1];
    const float* a0 = above[2];
    const float* ap1 = above[3];
    const float* ap2 = above[4];
    float a1 = 0.0f, a2 = 0.0f, b1 = 0.0f, b2 = 0.0f;
    int32_t count = 0;
    for (int32_t t = 0; t < w + kPairLag; ++t) {
        if (t < w) {
            const float u = step_node(sw, first.rest[t] - first.back2[t] * a2, first.back1[t], first.diag[t], a1,
                                      row0[t], count);
            solved[t] = u;
            a2 = a1;
            a1 = u;
        }
        const int32_t j = t - kPairLag;
        if (j >= 0) {
            const float from_above = am2[j] * solved[j - 2] + am1[j] * solved[j - 1] + a0[j] * solved[j] +
                                     ap1[j] * solved[j + 1] + ap2[j] * solved[j + 2];
            const float u = step_node(sw, (second.rest[j] - from_above) - second.back2[j] * b2, second.back1[j],
                                      second.diag[j], b1, row1[j], count);
            b2 = b1;
            b1 = u;
        }
    }
    return count;
}

} // namespace

std::size_t spline_relax_work_size(int32_t nx, int32_t ny) {
    return kAxisArrays * static_cast<std::size_t>(nx + 2) + kAxisArrays * static_cast<std::size_t>(ny + 2) +
           kRelaxRows * static_cast<std::size_t>(nx + 6);
}

// The rows are solved two at a time (solve_pair): every node still reads the
// values the plain row-by-row sweep reads (row r + 1 reads row r's new values,
// row r reads row r + 1's old ones, which the trailing row has not reached),
// and the processor works on two chains of dependent operations at once.
int32_t SPLINE_RELAX(float lambda, const float* k, const float* b, float* c, int32_t nx, int32_t ny, float* work,
                     float omega, float tol, float clamp) {
    Sweep sw = make_sweep(k, b, c, nx, ny, work);
    sw.lambda = lambda;
    sw.omega = omega;
    sw.tol = tol;
    sw.clamp = clamp;
    const int32_t w = sw.w, h = sw.h;
    float* rows = work + kAxisArrays * static_cast<std::size_t>(w) + kAxisArrays * static_cast<std::size_t>(h);
    const std::size_t stride = static_cast<std::size_t>(w) + 4;
    auto row_at = [&](int i) { return rows + static_cast<std::size_t>(i) * stride; };
    float* kfixed = row_at(0);
    float* sfixed = row_at(1);
    const RowEquations first{row_at(2), row_at(3), row_at(4), row_at(5)};
    const RowEquations second{row_at(6), row_at(7), row_at(8), row_at(9)};
    float* const above[5] = {row_at(10), row_at(11), row_at(12), row_at(13), row_at(14)};
    float* fresh = row_at(15);

    int32_t count = 0;
    int32_t r = 0;
    for (; r + 1 < h; r += 2) {
        // Row r + 1's terms from rows r - 1, r + 2, r + 3 and itself are fixed
        // before row r moves; its terms from row r are added as row r is solved.
        row_equations(sw, r, false, first, kfixed, sfixed);
        row_equations(sw, r + 1, true, second, kfixed, sfixed);
        above_couplings(sw, r + 1, above);
        count += solve_pair(sw, r, first, second, above, fresh);
    }
    if (r < h) {
        row_equations(sw, r, false, first, kfixed, sfixed);
        count += solve_row(sw, r, first);
    }
    return count;
}

double SPLINE_MISFIT(const float* k, const float* b, const float* c, int32_t nx, int32_t ny, float* work, double zz) {
    const Sweep sw = make_sweep(k, b, const_cast<float*>(c), nx, ny, work);
    const int32_t w = sw.w, h = sw.h;
    float* kc = work + kAxisArrays * static_cast<std::size_t>(w) + kAxisArrays * static_cast<std::size_t>(h);
    double misfit = zz;
    for (int32_t r = 0; r < h; ++r) {
        const std::size_t at = static_cast<std::size_t>(r) * w;
        const float* k0row = k + at;
        const float* crow = c + at;
        const float* brow = b + at;
#pragma omp simd
        for (int32_t s = 0; s < w; ++s) kc[s] = k0row[s] * crow[s];
        add_couplings(sw, r, kc, true, false);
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
