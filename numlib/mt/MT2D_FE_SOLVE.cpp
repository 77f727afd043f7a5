// Finite-element system of one polarisation at one frequency, secondary-field
// form: the total field is the layered reference field of the first block
// column plus an unknown secondary field U, driven by the conductivity
// contrasts against the reference model. The 2-D equations are
//   TE: d/dy (1/(i w mu0) dE/dy) + d/dz (1/(i w mu0) dE/dz) - (s + i w eps0) E = 0,
//   TM: d/dy (1/(s + i w eps0) dH/dy) + d/dz (...) - i w mu0 H = 0,
// (Wannamaker, Stodt and Rijo 1987, the secondary-field scheme). Each block is cut
// by its diagonals into four linear triangles around a centre node, which is
// eliminated inside the block, so a node couples with its eight neighbours.
// The matrix is complex symmetric, held as its upper band (the diagonal and
// NZS + 1 columns to its right) and solved by band elimination without pivoting:
// LAPACK has no complex-symmetric band solver, and its pivoting one needs three
// times the storage.
#include <algorithm>

#include "numlib/mt/MT2DKernel.h"

namespace mt {

namespace {

const cfloat kI(0.0f, 1.0f);

// Per block row: the reference fields at the triangle centroids.
struct RowSources {
    cfloat x[5];  // X1..X4
    cfloat y[4];  // Y0..Y3 (TM)
};

} // namespace

void BAND_SOLVE(int32_t n, int32_t m, cfloat* a, cfloat* b) {
    const auto row = [&](int32_t i) { return a + static_cast<std::size_t>(i - 1) * m; };
    // Elimination: row i's multipliers g = M(i, i+k-1) / M(i, i) update the rows
    // below; the multipliers replace the entries they came from.
    for (int32_t i = 1; i <= n; ++i) {
        cfloat* ri = row(i);
        const cfloat pivot = ri[0];
        for (int32_t k = 2; k <= m; ++k) {
            const cfloat entry = ri[k - 1];
            if (entry.real() == 0.0f && entry.imag() == 0.0f) continue;
            const cfloat g = cdiv(entry, pivot);
            // Row i+k-1, columns 1..m-k+1, loses g times row i, columns k..m.
            float* dst = reinterpret_cast<float*>(row(i + k - 1));
            const float* src = reinterpret_cast<const float*>(ri + (k - 1));
            const float gr = g.real(), gi = g.imag();
            const int32_t count = m - k + 1;
            for (int32_t t = 0; t < count; ++t) {
                const float sr = src[2 * t], si = src[2 * t + 1];
                dst[2 * t] -= gr * sr - gi * si;
                dst[2 * t + 1] -= gr * si + gi * sr;
            }
            ri[k - 1] = g;
        }
    }
    // Forward substitution, division by the pivots, back substitution.
    for (int32_t i = 1; i <= n; ++i) {
        const cfloat* ri = row(i);
        const cfloat bi = b[i - 1];
        for (int32_t k = 2; k <= m && i + k - 1 <= n; ++k) {
            const cfloat g = ri[k - 1];
            if (g.real() == 0.0f && g.imag() == 0.0f) continue;
            b[i + k - 2] -= cmul(g, bi);
        }
    }
    for (int32_t i = 1; i <= n; ++i) b[i - 1] = cdiv(b[i - 1], row(i)[0]);
    for (int32_t i = n - 1; i >= 1; --i) {
        const cfloat* ri = row(i);
        cfloat bi = b[i - 1];
        for (int32_t k = 2; k <= m && i + k - 1 <= n; ++k) {
            const cfloat g = ri[k - 1];
            if (g.real() == 0.0f && g.imag() == 0.0f) continue;
            bi -= cmul(g, b[i + k - 2]);
        }
        b[i - 1] = bi;
    }
}

void MT2D_FE_SOLVE(const MT2D_STATE& s, const MeshGeometry& g, FrequencyContext& ctx) {
    const bool te = ctx.mode == kModeTE;
    const int32_t nz = g.nz, ny = g.ny;
    const float omu = ctx.omega_mu0, oeps = ctx.omega_eps0;
    const float ztop = g.z[static_cast<std::size_t>(g.top)];

    // 1-2. Reference fields at any depth below the reference surface.
    LAYERED_RECURSION(g.edge, omu, oeps, ctx.layered);
    const auto depth = [&](int32_t r) { return g.z[static_cast<std::size_t>(r)] - ztop; };
    const auto E = [&](float z) { return LAYERED_FIELD(ctx.layered, 1, z); };
    const auto H = [&](float z) { return LAYERED_FIELD(ctx.layered, 2, z); };

    // 3. Background conductivity and reference fields of every block row.
    ctx.background.assign(static_cast<std::size_t>(nz) + 1, cfloat(0.0f));
    ctx.primary.assign(static_cast<std::size_t>(nz) + 1, cfloat(0.0f));
    ctx.primary_aux.assign(static_cast<std::size_t>(nz) + 1, cfloat(0.0f));
    std::vector<RowSources> sources(static_cast<std::size_t>(nz) + 1);
    const LayeredModel& edge = g.edge;
    for (int32_t r = ctx.first_row; r <= nz - 1; ++r) {
        const float h = s.NODE_SPACING_Z[static_cast<std::size_t>(r - 1)];
        const float z = depth(r);
        const float z1 = z + h / 6.0f, zm = z + h / 2.0f, z5 = z + 5.0f * h / 6.0f;
        float sigma_b = kAirConductivity;
        if (zm >= 0.0f) {
            int32_t layer = 1;
            for (int32_t q = 1; q <= edge.layers - 1; ++q)
                if (edge.depth[static_cast<std::size_t>(q)] < zm) ++layer;
            sigma_b = 1.0f / edge.res[static_cast<std::size_t>(layer)];
        }
        ctx.background[static_cast<std::size_t>(r)] = cfloat(sigma_b, oeps);
        RowSources& src = sources[static_cast<std::size_t>(r)];
        if (te) {
            src.x[1] = E(z1);
            src.x[2] = E(zm);
            src.x[3] = E(z5);
        } else {
            src.x[1] = -H(z1);
            src.x[2] = -H(zm);
            src.x[3] = -H(z5);
            src.y[0] = E(z);
            src.y[1] = E(z + h / 4.0f);
            src.y[2] = E(z + 3.0f * h / 4.0f);
            src.y[3] = E(z + h);
        }
        src.x[4] = src.x[2];
    }
    // 4. Reference fields at the node rows.
    for (int32_t r = ctx.first_row; r <= nz; ++r) {
        const float z = depth(r);
        ctx.primary[static_cast<std::size_t>(r)] = te ? E(z) : -H(z);
        ctx.primary_aux[static_cast<std::size_t>(r)] = te ? H(z) : E(z);
    }

    // 5. Clear the part of the system this pass uses.
    const int32_t w = ctx.width;
    std::fill_n(ctx.rhs.begin(), ctx.n, cfloat(0.0f));
    std::fill_n(ctx.band.begin(), static_cast<std::size_t>(ctx.n) * w, cfloat(0.0f));

    // 6. Element assembly with the centre node eliminated.
    const cfloat iomu(0.0f, omu);
    const cfloat p_te = cdiv(1.0f, iomu);
    for (int32_t c = 1; c <= ny - 1; ++c) {
        const float bw = s.NODE_SPACING_Y[static_cast<std::size_t>(c - 1)];
        for (int32_t r = ctx.first_row; r <= nz - 1; ++r) {
            const float bh = s.NODE_SPACING_Z[static_cast<std::size_t>(r - 1)];
            const float a = bh / (2.0f * bw), b = bw / (2.0f * bh), m = bw * bh / 48.0f;
            const float area3 = bw * bh / 12.0f;
            const cfloat bg = ctx.background[static_cast<std::size_t>(r)];
            const RowSources& src = sources[static_cast<std::size_t>(r)];
            cfloat p[5], q[5], f[5], cc[5];
            for (int32_t t = 1; t <= 4; ++t) {
                const cfloat st(s.sigma(r, c, t), oeps);
                if (te) {
                    p[t] = p_te;
                    q[t] = -st;
                    f[t] = cmul(st - bg, src.x[t]);
                } else {
                    p[t] = cdiv(1.0f, st);
                    q[t] = -iomu;
                    cc[t] = 1.0f - cdiv(bg, st);
                    f[t] = cmul(cc[t], cmul(iomu, src.x[t]));
                }
            }
            const float apb = (a + b) / 2.0f, amb = (a - b) / 2.0f;
            // Corners 0 TL, 1 BL, 2 TR, 3 BR.
            cfloat G[4][4];
            G[0][0] = -apb * (p[1] + p[2]) + 2.0f * m * (q[1] + q[2]);
            G[1][1] = -apb * (p[2] + p[3]) + 2.0f * m * (q[2] + q[3]);
            G[2][2] = -apb * (p[1] + p[4]) + 2.0f * m * (q[1] + q[4]);
            G[3][3] = -apb * (p[3] + p[4]) + 2.0f * m * (q[3] + q[4]);
            G[0][1] = m * q[2] - amb * p[2];
            G[2][3] = m * q[4] - amb * p[4];
            G[0][2] = m * q[1] + amb * p[1];
            G[1][3] = m * q[3] + amb * p[3];
            G[0][3] = G[1][2] = cfloat(0.0f);
            cfloat gc[4];
            gc[0] = m * (q[1] + q[2]) + b * p[1] + a * p[2];
            gc[1] = m * (q[2] + q[3]) + a * p[2] + b * p[3];
            gc[2] = m * (q[1] + q[4]) + b * p[1] + a * p[4];
            gc[3] = m * (q[3] + q[4]) + b * p[3] + a * p[4];
            const cfloat gcc = 2.0f * (m * (q[1] + q[2] + q[3] + q[4]) - b * (p[1] + p[3]) - a * (p[2] + p[4]));
            cfloat load[4];
            load[0] = area3 * (f[1] + f[2]);
            load[1] = area3 * (f[2] + f[3]);
            load[2] = area3 * (f[1] + f[4]);
            load[3] = area3 * (f[3] + f[4]);
            cfloat load_c = area3 * (f[1] + f[2] + f[3] + f[4]);
            if (!te) {
                const float w4 = bw / 4.0f;
                const cfloat* y = src.y;
                load[0] += w4 * (cmul(cc[1], 2.0f * y[0] - y[1]) + cmul(cc[2], y[1]));
                load[1] += w4 * (-cmul(cc[2], y[2]) - cmul(cc[3], 2.0f * y[3] - y[2]));
                load[2] += w4 * (cmul(cc[1], 2.0f * y[0] - y[1]) + cmul(cc[4], y[1]));
                load[3] += w4 * (-cmul(cc[3], 2.0f * y[3] - y[2]) - cmul(cc[4], y[2]));
                load_c += w4 * (-cmul(2.0f * cc[1] - cc[2] - cc[4], y[1]) - cmul(cc[2] - 2.0f * cc[3] + cc[4], y[2]));
            }
            // Static condensation of the centre node into the corners.
            const int32_t tl = ctx.node(r, c);
            const int32_t nodes[4] = {tl, tl + 1, tl + ctx.nzs, tl + ctx.nzs + 1};
            cfloat ratio[4];
            for (int32_t u = 0; u < 4; ++u) ratio[u] = cdiv(gc[u], gcc);
            for (int32_t u = 0; u < 4; ++u) {
                for (int32_t v = u; v < 4; ++v) {
                    const cfloat entry = G[u][v] - cmul(ratio[u], gc[v]);
                    const int32_t lo = std::min(nodes[u], nodes[v]), hi = std::max(nodes[u], nodes[v]);
                    ctx.band_at(lo, hi - lo + 1) += entry;
                }
                ctx.u(nodes[u]) += load[u] - cmul(ratio[u], load_c);
            }
        }
    }

    // 7. TM: U = 0 at the first solved node of every column.
    if (!te) {
        for (int32_t c = 1; c <= ny; ++c) {
            const int32_t n0 = 1 + ctx.nzs * (c - 1);
            for (int32_t k = 2; k <= w; ++k) ctx.band_at(n0, k) = cfloat(0.0f);
            ctx.band_at(n0, 1) = cfloat(1.0f);
            ctx.u(n0) = cfloat(0.0f);
            if (c > 1) {
                ctx.band_at(n0 - ctx.nzs, ctx.nzs + 1) = cfloat(0.0f);
                ctx.band_at(n0 - ctx.nzs + 1, ctx.nzs) = cfloat(0.0f);
            }
        }
    }

    // 8-11. Band elimination and substitution.
    BAND_SOLVE(ctx.n, w, ctx.band.data(), ctx.rhs.data());
}

} // namespace mt
