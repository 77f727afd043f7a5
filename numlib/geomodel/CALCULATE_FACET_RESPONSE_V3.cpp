// CALCULATE_FACET_RESPONSE_V3: the magnetic field, vertical gravity and the
// gravity-gradient tensor of all facets of a vertex table and a facet-corner
// table at a list of stations, in one call.
//
// Per facet and station the terms are those of CALCULATE_FACET_RESPONSE_V2
// (solid angle Omega, edge sum S, Q = Omega n + S x n); the gradient of the
// attraction of a closed body is the sum over its facets of n_i Q_j (Holstein
// 2002), written as rho 66.7 T_ij in Eotvos.
//
// Threads run over blocks of stations; each station's columns are summed over
// the facets in facet order and added to OUT once, so any thread count gives
// the same bits and no table beyond OUT grows with the stations.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "base/FortranFormat.h"
#include "numlib/geomodel/CALCULATE_FACET_RESPONSE.h"
#include "numlib/support/ExportGuard.h"
#include "quantrel.h"

namespace geomodel {

namespace {

constexpr int32_t kV3WorkTable = -1;     // work arrays not obtained
constexpr int32_t kV3TooFewCorners = -2; // NCORN below 3
constexpr int kV3Columns = 15;

// One computation of a facet: its geometry (relative to its first corner at
// x1, y1, z1), the charge and the density it carries.
struct FacetPass {
    FacetGeometry g;
    double x1 = 0.0, y1 = 0.0, z1 = 0.0;
    double sigma = 0.0;
    double rho = 0.0;
};

struct V3Input {
    int32_t ncorn;
    const double* vertices;
    int32_t nface;
    const int32_t* corners;
    int32_t offset;
    int32_t nprop;
    const float* k;
    const float* rho;
    float d[3];
    double field[3];
    int32_t nobs;
    const double* obs;
    int32_t datum;
};

const double* vertex_of(const V3Input& in, int32_t facet, int32_t corner) {
    const int64_t number = in.corners[static_cast<int64_t>(facet - 1) * in.ncorn + corner];
    return in.vertices + 3 * (number + in.offset - 1);
}

// Adds the computations of facet f (none, one or two under a datum mode).
void add_passes(const V3Input& in, int32_t f, double dlen, std::vector<FacetPass>& passes) {
    const float k = in.nprop == in.nface ? in.k[f - 1] : in.k[0];
    const float rho = in.nprop == in.nface ? in.rho[f - 1] : in.rho[0];
    if (!((dlen >= 1e-6 && k != 0.0f) || rho != 0.0f)) return;

    const int32_t n = in.ncorn;
    std::vector<double> xyz(3 * static_cast<size_t>(n));
    bool below = false;
    for (int32_t c = 0; c < n; ++c) {
        const double* v = vertex_of(in, f, c);
        for (int a = 0; a < 3; ++a) xyz[3 * c + a] = v[a];
        if (v[2] < 0.0) below = true;
    }
    auto make = [&](const std::vector<double>& pts, double density) {
        FacetPass pass;
        pass.x1 = pts[0], pass.y1 = pts[1], pass.z1 = pts[2];
        std::vector<double> ned(3 * static_cast<size_t>(n));
        for (int32_t c = 0; c < n; ++c) {
            ned[3 * c] = pts[3 * c + 1] - pass.y1;
            ned[3 * c + 1] = pts[3 * c] - pass.x1;
            ned[3 * c + 2] = pass.z1 - pts[3 * c + 2];
        }
        build_facet_geometry(ned.data(), n, pass.g);
        if (!pass.g.valid) return;
        const double* nrm = pass.g.normal;
        pass.sigma = static_cast<double>(k) * (in.d[0] * nrm[0] + in.d[1] * nrm[1] + in.d[2] * nrm[2]);
        if (k != 0.0f && std::fabs(pass.sigma) < kFacetEpsilon && rho == 0.0f) return;
        pass.rho = density;
        passes.push_back(std::move(pass));
    };

    if (in.datum <= 0) {
        make(xyz, rho);
        return;
    }
    if (!below) return;
    std::vector<double> capped = xyz, level = xyz;
    for (int32_t c = 0; c < n; ++c) {
        if (capped[3 * c + 2] > 0.0) capped[3 * c + 2] = 0.0;
        level[3 * c + 2] = 0.0;
    }
    if (in.datum == 2) {
        make(level, rho);
    } else if (in.datum == 3) {
        make(capped, -static_cast<double>(rho));
        make(level, rho);
    } else {
        make(capped, rho);
    }
}

// Q and the gravity term of a pass at p, with the near-edge moves along the
// normal (steps a h, h a thousandth of the facet's size) and the linear
// extrapolation back to p.
void pass_values(const FacetPass& pass, const double p0[3], std::vector<double>& scratch, double q[3], double& g) {
    FacetTerms t;
    auto take = [&](double qq[3], double& gg) {
        for (int a = 0; a < 3; ++a) qq[a] = t.q[a];
        gg = t.w != 0.0 ? t.w * t.q[2] : 0.0;
    };
    if (facet_terms(pass.g, p0, true, scratch, t)) {
        take(q, g);
        return;
    }
    const double* n = pass.g.normal;
    const double r1 = std::sqrt(p0[0] * p0[0] + p0[1] * p0[1] + p0[2] * p0[2]);
    const double h = std::max({pass.g.length[0], pass.g.length[1], r1}) / 1000.0;
    for (int a = 1; a <= 10; ++a) {
        const double p1[3] = {p0[0] + a * h * n[0], p0[1] + a * h * n[1], p0[2] + a * h * n[2]};
        if (!facet_terms(pass.g, p1, true, scratch, t)) continue;
        double q1[3], g1, q2[3], g2;
        take(q1, g1);
        const double p2[3] = {2 * p1[0] - p0[0], 2 * p1[1] - p0[1], 2 * p1[2] - p0[2]};
        facet_terms(pass.g, p2, false, scratch, t);
        take(q2, g2);
        for (int i = 0; i < 3; ++i) q[i] = 2 * q1[i] - q2[i];
        g = 2 * g1 - g2;
        return;
    }
    const double last[3] = {p0[0] + 10 * h * n[0], p0[1] + 10 * h * n[1], p0[2] + 10 * h * n[2]};
    facet_terms(pass.g, last, false, scratch, t);
    take(q, g);
}

std::string debug_name(int32_t number, const char* suffix) {
    std::string digits = std::to_string(number);
    if (digits.size() < 5) digits.insert(0, 5 - digits.size(), '0');
    return "debug_calc_" + digits + suffix + ".dat";
}

void write_debug_arguments(const V3Input& in, const std::string& name) {
    std::ofstream f(name);
    f << base::format_I(in.ncorn, 8) << base::format_I(in.offset, 8) << base::format_I(in.nface, 8) << "\n\n";
    for (int32_t facet = 1; facet <= in.nface; ++facet) {
        for (int32_t c = 0; c < in.ncorn; ++c) {
            f << base::format_I(in.corners[static_cast<int64_t>(facet - 1) * in.ncorn + c], 8);
            if ((c + 1) % 5 == 0 || c + 1 == in.ncorn) f << "\n";
        }
    }
    f << "\n";
    for (int32_t facet = 1; facet <= in.nface; ++facet)
        for (int32_t c = 0; c < in.ncorn; ++c) {
            const double* v = vertex_of(in, facet, c);
            f << base::format_F(v[0], 16, 4) << base::format_F(v[1], 16, 4) << base::format_F(v[2], 16, 4) << "\n";
        }
}

void write_debug_gravity(const V3Input& in, const double* out, const std::string& name) {
    std::ofstream f(name);
    f << "\n" << base::format_I(in.nprop, 8) << base::format_I(in.nobs, 8) << "\n\n";
    const int64_t nobs = in.nobs;
    for (int64_t i = 0; i < nobs; ++i)
        f << base::format_F(in.obs[i], 16, 4) << base::format_F(in.obs[nobs + i], 16, 4)
          << base::format_F(in.obs[2 * nobs + i], 16, 4) << base::format_F(out[nobs + i], 16, 4) << "\n";
}

int32_t facet_response_v3(const V3Input& in, int32_t control, double* out) {
    const bool debug = control < -1000;
    const int32_t debug_number = -1000 - control;
    if (in.ncorn < 3) return kV3TooFewCorners;
    if (debug) write_debug_arguments(in, debug_name(debug_number, "_args"));
    if (control < -2000) std::ofstream(debug_name(debug_number, "")) << base::format_I(in.nobs, 8) << "\n";

    std::vector<FacetPass> passes;
    try {
        const double dlen = std::sqrt(static_cast<double>(in.d[0]) * in.d[0] + static_cast<double>(in.d[1]) * in.d[1] +
                                      static_cast<double>(in.d[2]) * in.d[2]);
        passes.reserve(static_cast<size_t>(in.nface));
        for (int32_t f = 1; f <= in.nface; ++f) add_passes(in, f, dlen, passes);
    } catch (const std::bad_alloc&) {
        return kV3WorkTable;
    }

    const int64_t nobs = in.nobs;
    const int64_t npass = static_cast<int64_t>(passes.size());
    const double gravity = kFacetGravity, gradient = kFacetGradient;
#pragma omp parallel if (!debug)
    {
        std::vector<double> scratch;
#pragma omp for schedule(dynamic, 32)
        for (int64_t i = 0; i < nobs; ++i) {
            double acc[kV3Columns] = {};
            const double x = in.obs[i], y = in.obs[nobs + i], z = in.obs[2 * nobs + i];
            for (int64_t f = 0; f < npass; ++f) {
                const FacetPass& pass = passes[f];
                const double p[3] = {y - pass.y1, x - pass.x1, pass.z1 - z};
                double q[3], g;
                pass_values(pass, p, scratch, q, g);
                const double grav = pass.rho * gravity * g;
                if (std::isnan(grav)) continue; // this facet adds nothing here
                const double* n = pass.g.normal;
                const double b[3] = {pass.sigma * q[0], pass.sigma * q[1], pass.sigma * q[2]};
                const double rg = pass.rho * gradient;
                acc[0] += in.field[0] * b[0] + in.field[1] * b[1] + in.field[2] * b[2];
                acc[1] -= grav;
                acc[2] += b[1];
                acc[3] += b[0];
                acc[4] -= b[2];
                acc[5] += rg * n[1] * q[1];
                acc[6] += rg * n[0] * q[1];
                acc[7] += rg * n[1] * q[2];
                acc[8] += rg * n[0] * q[0];
                acc[9] += rg * n[0] * q[2];
                acc[10] += rg * n[2] * q[2];
            }
            for (int c = 0; c < kV3Columns; ++c) out[c * nobs + i] += acc[c];
        }
    }
    if (debug) write_debug_gravity(in, out, debug_name(debug_number, "_gzz"));
    return 0;
}

} // namespace

} // namespace geomodel

extern "C" QUANTREL_API void CALCULATE_FACET_RESPONSE_V3(const int32_t* ncorn, const double* vertices,
                                                         const int32_t* nface, const int32_t* corners,
                                                         const int32_t* offset, const int32_t* nprop, const float* k,
                                                         const float* rho, const float* dn, const float* de,
                                                         const float* dd, const double* fn, const double* fe,
                                                         const double* fd, const int32_t* nobs, const double* obs,
                                                         double* out, int32_t* control) {
    const int32_t c = *control;
    *control = 0;
    const geomodel::V3Input in{*ncorn, vertices, *nface, corners, *offset, *nprop, k, rho, {*dn, *de, *dd},
                               {*fn, *fe, *fd}, *nobs, obs, c > 0 ? c : 0};
    const int32_t status = numlib::guarded([&] { return geomodel::facet_response_v3(in, c, out); },
                                           geomodel::kV3WorkTable);
    if (status != 0) *control = status;
}
