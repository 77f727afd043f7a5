// The two-dimensional MT forward kernel: from a vector of model parameters to
// the modelled value of every datum of a survey over a 2-D mesh of blocks, each
// cut into four triangles whose region codes select a fixed resistivity or a
// model parameter. For every frequency it solves the TE and/or TM induction
// problem by finite elements (MT2D_FE_SOLVE), forms the impedance at each site
// from the solved field and its derivatives (SITE_FIELDS), and fills the tables
// of apparent resistivity, phase and tipper; the data then pick their values
// from those tables and the static shifts are added.
//
// Outline of MT2D_FIELDS:
//   node positions centred on the middle of the mesh; ten air layers for TE;
//   triangle conductivities; ground surface per node column; the layered
//   reference model of the first block column; then, for each frequency (in
//   parallel: all frequency-dependent values live in a FrequencyContext), one
//   solve per polarisation and the site impedances.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "numlib/mt/MT2DKernel.h"

namespace mt {

namespace {

const float kDegreesPerRadian = 180.0f / kPiF;

// Removes the air layers from the kept mesh however the computation ends.
class AirLayersInPlace {
public:
    AirLayersInPlace(MT2D_STATE& s, int32_t mode, float half_width) : s_(s) { ADD_AIR_LAYERS(s_, mode, half_width, nair_); }
    ~AirLayersInPlace() { REMOVE_AIR_LAYERS(s_, nair_); }
    AirLayersInPlace(const AirLayersInPlace&) = delete;
    AirLayersInPlace& operator=(const AirLayersInPlace&) = delete;
    int32_t nair() const { return nair_; }

private:
    MT2D_STATE& s_;
    int32_t nair_ = 0;
};

// |Z|^2 / (omega mu0) with |Z| formed in 8-byte reals and rounded to 4 bytes.
float apparent_resistivity(cfloat z, float omega_mu0) {
    const float modulus = static_cast<float>(std::sqrt(double(z.real()) * z.real() + double(z.imag()) * z.imag()));
    return modulus * modulus / omega_mu0;
}

// One polarisation pass at one frequency, results into the tables.
void solve_pass(MT2D_STATE& s, const MeshGeometry& g, FrequencyContext& ctx, int32_t mode, int32_t f) {
    ctx.mode = mode;
    ctx.first_row = mode == kModeTE ? 1 : g.nair + 1;
    ctx.nzs = g.nz - ctx.first_row + 1;
    ctx.n = g.ny * ctx.nzs;
    ctx.width = ctx.nzs + 2;
    MT2D_FE_SOLVE(s, g, ctx);

    for (int32_t i = 1; i <= s.SITE_COUNT && i <= kMaxSites; ++i) {
        const int32_t c = s.SITE_NODE[static_cast<std::size_t>(i - 1)];
        if (c < 1 || c > g.ny) continue;
        const SiteField site = SITE_FIELDS(s, g, ctx, c);
        const int32_t rs = g.srow[static_cast<std::size_t>(c)];
        const cfloat total = ctx.u(ctx.node(rs, c)) + ctx.primary[static_cast<std::size_t>(rs)];
        const std::size_t cell = MT2D_STATE::cell(i, f);
        if (mode == kModeTE) {
            const cfloat z = cdiv(total, site.tangent);
            s.TE_APPARENT_RESISTIVITY[cell] = apparent_resistivity(z, ctx.omega_mu0);
            s.TE_PHASE[cell] = std::atan2(z.imag(), z.real()) * kDegreesPerRadian;
            s.TIPPER[cell] = cdiv(site.normal, site.tangent);
        } else {
            const cfloat z = cdiv(site.tangent, total);
            s.TM_APPARENT_RESISTIVITY[cell] = apparent_resistivity(z, ctx.omega_mu0);
            s.TM_PHASE[cell] = std::atan2(z.imag(), z.real()) * kDegreesPerRadian + 180.0f;
        }
    }
}

bool mesh_within_limits(const MT2D_STATE& s) {
    return s.NODEY >= 2 && s.NODEY <= kMaxNodeY && s.NODEZ >= 2 && s.NODEZ <= kMaxNodeZ &&
           s.FIXED_RESISTIVITY_COUNT >= 0 && s.MODEL_PARAMETER_COUNT >= 0 &&
           s.FIXED_RESISTIVITY_COUNT + s.MODEL_PARAMETER_COUNT <= kMaxFixedResistivities + kMaxParameters &&
           s.FREQUENCY_COUNT >= 0 && s.FREQUENCY_COUNT <= kMaxFrequencies;
}

} // namespace

void MT2D_FIELDS(MT2D_STATE& s) {
    if (!mesh_within_limits(s)) return;
    MeshGeometry g;
    g.ny = s.NODEY;
    const int32_t n = s.FIXED_RESISTIVITY_COUNT + s.MODEL_PARAMETER_COUNT;
    g.n_codes = n;

    // 2. Node positions, centred on the middle of the mesh.
    g.y.assign(static_cast<std::size_t>(g.ny) + 1, 0.0f);
    for (int32_t k = 1; k < g.ny; ++k) g.y[static_cast<std::size_t>(k + 1)] = g.y[static_cast<std::size_t>(k)] + s.NODE_SPACING_Y[static_cast<std::size_t>(k - 1)];
    const float half = g.y[static_cast<std::size_t>(g.ny)] / 2.0f;
    for (int32_t k = 1; k <= g.ny; ++k) g.y[static_cast<std::size_t>(k)] -= half;

    // 3. Air layers while the solve runs.
    const int32_t mode = (s.RESPONSE_MODE == kModeTE || s.RESPONSE_MODE == kModeTM) ? s.RESPONSE_MODE : kModeBoth;
    AirLayersInPlace air(s, mode, g.y[static_cast<std::size_t>(g.ny)]);
    g.nair = air.nair();
    g.nz = s.NODEZ;

    // 4. Conductivities of the codes and of every triangle.
    std::vector<float> cond(static_cast<std::size_t>(n) + 2);
    cond[0] = kAirConductivity;
    for (int32_t j = 1; j <= n; ++j) cond[static_cast<std::size_t>(j)] = 1.0f / s.RESISTIVITY[static_cast<std::size_t>(j - 1)];
    cond[static_cast<std::size_t>(n) + 1] = n >= 1 ? 1.0f / s.RESISTIVITY[static_cast<std::size_t>(n - 1)] : kAirConductivity;
    const int32_t triangles = 4 * (g.ny - 1);
    for (int32_t r = 1; r <= g.nz - 1; ++r)
        for (int32_t k = 1; k <= triangles; ++k) {
            const int32_t code = s.code(r, k);
            s.TRI_SIGMA[MT2D_STATE::index(r, k)] =
                code >= 0 && code <= n + 1 ? cond[static_cast<std::size_t>(code)] : kAirConductivity;
        }

    // 5. Node depths, 0 at the top of the earth part, negative in the air.
    g.z.assign(static_cast<std::size_t>(g.nz) + 1, 0.0f);
    g.z[static_cast<std::size_t>(g.nair + 1)] = 0.0f;
    for (int32_t r = g.nair + 1; r < g.nz; ++r)
        g.z[static_cast<std::size_t>(r + 1)] = g.z[static_cast<std::size_t>(r)] + s.NODE_SPACING_Z[static_cast<std::size_t>(r - 1)];
    for (int32_t r = g.nair; r >= 1; --r)
        g.z[static_cast<std::size_t>(r)] = g.z[static_cast<std::size_t>(r + 1)] - s.NODE_SPACING_Z[static_cast<std::size_t>(r - 1)];

    // 6. Ground surface per node column: block rows of air (or of the special
    // code N+1) on both sides of the column below the top of the earth part.
    std::vector<int32_t> airdepth(static_cast<std::size_t>(g.ny) + 1, 0);
    for (int32_t c = 2; c <= g.ny - 1; ++c) {
        int32_t count = 0;
        for (int32_t r = g.nair + 1; r <= g.nz - 1; ++r) {
            const int32_t left = s.code(r, c - 1, kTriangleRight), right = s.code(r, c, kTriangleLeft);
            if ((left == 0 && right == 0) || (left == n + 1 && right == n + 1))
                ++count;
            else
                break;
        }
        airdepth[static_cast<std::size_t>(c)] = count;
    }
    if (g.ny >= 2) {
        airdepth[1] = g.ny > 2 ? airdepth[2] : 0;
        airdepth[static_cast<std::size_t>(g.ny)] = g.ny > 2 ? airdepth[static_cast<std::size_t>(g.ny - 1)] : 0;
    }
    g.srow.assign(static_cast<std::size_t>(g.ny) + 1, 0);
    for (int32_t c = 1; c <= g.ny; ++c) g.srow[static_cast<std::size_t>(c)] = g.nair + 1 + airdepth[static_cast<std::size_t>(c)];

    // 7. Layered reference model of the first block column.
    LayeredModel& edge = g.edge;
    int32_t layers = 1;
    g.top = g.nair + 1;
    for (int32_t r = g.nair + 1; r <= g.nz - 2 && layers < kMaxLayers; ++r) {
        if (s.code(r, 1, kTriangleTop) == 0) {
            g.top = r + 1;
        } else {
            edge.res[static_cast<std::size_t>(layers)] = 1.0f / s.sigma(r, 1, kTriangleLeft);
            if (s.code(r, 1, kTriangleLeft) != s.code(r + 1, 1, kTriangleLeft)) {
                edge.depth[static_cast<std::size_t>(layers)] =
                    g.z[static_cast<std::size_t>(r + 1)] - g.z[static_cast<std::size_t>(g.top)];
                ++layers;
            }
        }
    }
    edge.res[static_cast<std::size_t>(layers)] = 1.0f / s.sigma(g.nz - 1, 1, kTriangleLeft);
    edge.layers = layers;

    // 8. Every frequency, each on its own context.
    const int32_t nfreq = s.FREQUENCY_COUNT;
    int32_t threads = 1;
#ifdef _OPENMP
    threads = std::max(1, std::min(omp_get_max_threads(), nfreq));
    if (omp_in_parallel()) threads = 1;
#endif
    const std::size_t capacity = static_cast<std::size_t>(g.ny) * static_cast<std::size_t>(g.nz);
    std::vector<FrequencyContext> contexts(static_cast<std::size_t>(threads));
    for (FrequencyContext& ctx : contexts) {
        ctx.band.assign(capacity * static_cast<std::size_t>(g.nz + 2), cfloat(0.0f));
        ctx.rhs.assign(capacity + 2 * static_cast<std::size_t>(g.nz) + 2, cfloat(0.0f));
    }
    int32_t failed = 0;
    const auto run_frequency = [&](FrequencyContext& ctx, int32_t f) {
        const float omega = (kPiF + kPiF) * s.FREQUENCY[static_cast<std::size_t>(f - 1)];
        ctx.omega_mu0 = omega * kMu0F;
        ctx.omega_eps0 = omega * kEps0F;
        if (mode == kModeBoth || mode == kModeTE) solve_pass(s, g, ctx, kModeTE, f);
        if (mode == kModeBoth || mode == kModeTM) solve_pass(s, g, ctx, kModeTM, f);
    };
#ifdef _OPENMP
#pragma omp parallel for num_threads(threads) schedule(dynamic, 1) if (threads > 1)
#endif
    for (int32_t f = 1; f <= nfreq; ++f) {
        int32_t slot = 0;
#ifdef _OPENMP
        slot = omp_get_thread_num();
#endif
        // No exception may leave a parallel region: a failed work-array
        // allocation is carried out of it and raised after the loop.
        try {
            run_frequency(contexts[static_cast<std::size_t>(slot)], f);
        } catch (...) {
#ifdef _OPENMP
#pragma omp atomic write
#endif
            failed = 1;
        }
    }
    if (failed != 0) throw std::bad_alloc();
    // 9. The air layers leave with `air`.
}

void MT2D_FORWARD(MT2D_STATE& s, const float* p, const float* d, float* out) {
    // 1-2. Resistivities of the model parameters; free statics from the parameters.
    for (int32_t j = 1; j <= s.MODEL_PARAMETER_COUNT; ++j)
        s.RESISTIVITY[static_cast<std::size_t>(s.FIXED_RESISTIVITY_COUNT + j - 1)] = std::pow(10.0f, p[j - 1]);
    const int32_t nstat = std::min(s.STATICS_COUNT, kMaxStatics);
    if (s.FREE_STATICS_COUNT > 0 && nstat > 0)
        for (int32_t k = 1; k <= nstat; ++k) {
            const int32_t param = s.STATICS_PARAMETER[static_cast<std::size_t>(k - 1)];
            if (param >= 1 && param <= kMaxParameters) s.STATICS_VALUE[static_cast<std::size_t>(k - 1)] = p[param - 1];
        }

    // 3. The response tables.
    MT2D_FIELDS(s);

    // 4. One value per datum: site, frequency and type columns of D.
    const auto column = [&](int32_t j, int32_t col) { return d[static_cast<std::size_t>(col - 1) * kMaxData + (j - 1)]; };
    const int32_t ndata = std::min(s.DATA_COUNT, kMaxData);
    for (int32_t j = 1; j <= ndata; ++j) {
        const int32_t site = static_cast<int32_t>(column(j, 1) + 0.1f);
        const int32_t freq = static_cast<int32_t>(column(j, 2) + 0.1f);
        const int32_t type = static_cast<int32_t>(column(j, 3) + 0.1f);
        float value = std::nanf("");
        if (site >= 1 && site <= kMaxSites && freq >= 1 && freq <= kMaxFrequencies) {
            const std::size_t cell = MT2D_STATE::cell(site, freq);
            switch (type) {
            case kTypePhaseTE: value = s.TE_PHASE[cell]; break;
            case kTypeTipperRe: value = s.TIPPER[cell].real(); break;
            case kTypeTipperIm: value = s.TIPPER[cell].imag(); break;
            case kTypeLogRhoTM: value = std::log10(s.TM_APPARENT_RESISTIVITY[cell]); break;
            case kTypePhaseTM: value = s.TM_PHASE[cell]; break;
            default: value = std::log10(s.TE_APPARENT_RESISTIVITY[cell]); break;
            }
        }
        for (int32_t k = 1; k <= nstat; ++k)
            if (s.STATICS_SITE[static_cast<std::size_t>(k - 1)] == site && s.STATICS_TYPE[static_cast<std::size_t>(k - 1)] == type)
                value += s.STATICS_VALUE[static_cast<std::size_t>(k - 1)];
        out[j - 1] = value;
    }

    // 5. Statics constraint sums.
    float s1 = 0.0f, s5 = 0.0f;
    for (int32_t k = 1; k <= nstat; ++k) {
        if (s.STATICS_PARAMETER[static_cast<std::size_t>(k - 1)] == 0) continue;
        if (s.STATICS_TYPE[static_cast<std::size_t>(k - 1)] == kTypeLogRhoTE) s1 += s.STATICS_VALUE[static_cast<std::size_t>(k - 1)];
        if (s.STATICS_TYPE[static_cast<std::size_t>(k - 1)] == kTypeLogRhoTM) s5 += s.STATICS_VALUE[static_cast<std::size_t>(k - 1)];
    }
    if (s.STATICS_CONSTRAINT_TYPE == 1) {
        out[ndata] = s1 + s5;
    } else if (s.STATICS_CONSTRAINT_TYPE == 2) {
        out[ndata] = s1;
        out[ndata + 1] = s5;
    }
}

} // namespace mt
