// Rho+ fit (Parker 1980; Parker and Booker 1996, "Optimal one-dimensional
// inversion and bounding of magnetotelluric apparent resistivity and phase
// measurements", PEPI 98): the logarithm of the response is a constant plus the
// integral over lambda on the imaginary frequency axis of a step function
// theta(lambda) in [0, 1]. Sampling theta at nlambda points makes the data
// linear in (constant, steps); the bounded system is solved by BVLS and the
// sampling refined where the solution switches.
//   amplitude kernel L = ln(((pq + w^2)^2 + w^2 (q - p)^2) / (q^2 + w^2)^2)
//   phase kernel     T = atan((q - p) w / (pq + w^2))
// for the interval p = lambda(k-1) .. q = lambda(k), w = 2 pi f.
#include <algorithm>
#include <cmath>
#include <vector>

#include "numlib/mt/RHOPLUS_STATE.h"
#include "numlib/mt/RhoPlusLeaves.h"

namespace mt {

namespace {

constexpr double kRefineStep = static_cast<double>(0.22f);
constexpr double kCloseRatio = static_cast<double>(0.999f);
constexpr int32_t kDefaultMinLambda = 90;
constexpr int32_t kMaxInitialLambda = 449;

double amplitude_kernel(double p, double q, double w) {
    const double w2 = w * w;
    const double num = (p * q + w2) * (p * q + w2) + w2 * (q - p) * (q - p);
    const double den = (q * q + w2) * (q * q + w2);
    return std::log(num / den);
}
double phase_kernel(double p, double q, double w) { return std::atan((q - p) * w / (p * q + w * w)); }

bool insulating(const RHOPLUS_STATE& s) { return s.surface_value > 0.0; }

// One rho row and/or one phase row of datum i from row r on; returns the next row.
int32_t datum_rows(RHOPLUS_STATE& s, int32_t i, int32_t r) {
    const double omega = kRhoTwoPi * s.freq[i];
    const bool ins = insulating(s);
    if (s.drh[i] > 0.0) {
        const double g = 1.0 / std::log(s.drh[i] / s.rho[i] + 1.0);
        s.A(r, 1) = g;
        for (int32_t k = 2; k <= s.nlambda; ++k) {
            const double l = amplitude_kernel(s.lambda[k - 1], s.lambda[k], omega);
            s.A(r, k) = ins ? -l * g : l * g;
        }
        s.b[r] = ins ? g * std::log(s.rho[i] / (kRhoMu0 * omega)) : g * std::log(s.rho[i] * omega / kRhoMu0);
        ++r;
    }
    if (s.dph[i] > 0.0) {
        const double h = 1.0 / (kRhoDegree * s.dph[i]);
        s.A(r, 1) = 0.0;
        for (int32_t k = 2; k <= s.nlambda; ++k) {
            const double t = phase_kernel(s.lambda[k - 1], s.lambda[k], omega);
            s.A(r, k) = ins ? -t * h : t * h;
        }
        s.b[r] = ins ? h * kRhoDegree * (s.phi[i] - 90.0) : h * kRhoDegree * s.phi[i];
        ++r;
    }
    return r;
}

} // namespace

void RHOPLUS_BUILD_SYSTEM(RHOPLUS_STATE& s) {
    int32_t r = 1;
    for (int32_t i = 1; i <= s.ndata; ++i) r = datum_rows(s, i, r);
}

void RHOPLUS_BOUND_ROW(RHOPLUS_STATE& s) {
    // Row 1 belongs to the added datum in slot 1: the rho row when its rho error
    // is positive, else the phase row.
    if (s.drh[1] > 0.0) {
        const double save = s.dph[1];
        s.dph[1] = 0.0;
        datum_rows(s, 1, 1);
        s.dph[1] = save;
    } else if (s.dph[1] > 0.0) {
        datum_rows(s, 1, 1);
    }
}

void RHOPLUS_RESPONSE(const RHOPLUS_STATE& s, int32_t n, const double* f, std::array<double, 2>* out) {
    const bool ins = insulating(s);
    for (int32_t i = 0; i < n; ++i) {
        const double omega = kRhoTwoPi * std::fabs(f[i]);
        double sum_l = 0.0, sum_t = 0.0;
        for (int32_t k = 2; k <= s.nlambda; ++k) {
            sum_l += amplitude_kernel(s.lambda[k - 1], s.lambda[k], omega) * s.x[k];
            sum_t += phase_kernel(s.lambda[k - 1], s.lambda[k], omega) * s.x[k];
        }
        const double v = ins ? s.x[1] - sum_l : s.x[1] + sum_l;
        out[i][0] = ins ? kRhoMu0 * omega * std::exp(v) : kRhoMu0 / omega * std::exp(v);
        out[i][1] = ins ? 90.0 - sum_t / kRhoDegree : sum_t / kRhoDegree;
    }
}

void RHOPLUS_SAMPLING(RHOPLUS_STATE& s) {
    double fmin = 0.0, fmax = 0.0;
    POSITIVE_RANGE(s.ndata, s.freq.data() + 1, s.freq.data() + 1, fmin, fmax);
    int32_t nlambda = std::max(2 * s.ndata + 60, kDefaultMinLambda);
    double wanted = 0.0;
    int32_t count = 0;
    RHOPLUS_KEYWORD_NUMBERS(s, "nlam", 1, &wanted, count);
    if (count == 1) nlambda = static_cast<int32_t>(wanted);
    s.nlambda = std::clamp(nlambda, 2, kMaxInitialLambda);
    const double lo = std::log(fmin / 3.0);
    const double d = (std::log(60.0 * fmax) - lo) / s.nlambda;
    s.lambda[1] = 0.0;
    for (int32_t j = 2; j <= s.nlambda; ++j) s.lambda[j] = std::exp(lo + (j - 2) * d);
    s.nrow = 0;
    for (int32_t i = 1; i <= s.ndata; ++i) s.nrow += (s.drh[i] > 0.0) + (s.dph[i] > 0.0);
    s.ncol = s.nlambda;
    s.bl[1] = -500.0;
    s.bu[1] = 500.0;
    for (int32_t k = 2; k <= kRhoMaxLambda; ++k) {
        s.bl[k] = 0.0;
        s.bu[k] = 1.0;
    }
}

int32_t RHOPLUS_SOLVE(RHOPLUS_STATE& s, int32_t start_mode, int32_t& loop_a) {
    int32_t status = 0;
    BVLS(start_mode, s.nrow, s.nlambda, s.a.data(), s.b.data() + 1, s.bl.data() + 1, s.bu.data() + 1,
         s.x.data() + 1, s.w.data() + 1, s.act.data(), s.zz.data() + 1, s.istate.data() + 1, loop_a, status,
         &s.listing);
    return status;
}

void RHOPLUS_REFINE(RHOPLUS_STATE& s, int32_t& status) {
    status = 0;
    const int32_t m = s.nlambda;
    std::vector<double> v;
    const auto& x = s.x;
    const auto& lam = s.lambda;
    for (int32_t k = 1; k <= m - 1; ++k) {
        if (x[k] != x[k + 1]) {
            v.push_back(lam[k]);
            if (std::fabs(x[k] - x[k + 1]) == 1.0)
                for (int32_t j = 1; j <= 4; ++j) v.push_back(lam[k] + j * kRefineStep * (lam[k + 1] - lam[k]));
        }
    }
    v.push_back(lam[m]);
    if (x[m] != 0.0) v.push_back(2.0 * lam[m]);
    for (int32_t k = 2; k <= m - 1; ++k) {
        if (x[k] == 0.0 || x[k] == 1.0) continue;
        if (x[k - 1] == 1.0)
            v.push_back(lam[k - 1] + x[k] * (lam[k] - lam[k - 1]));
        else if (x[k - 1] == 0.0)
            v.push_back(lam[k - 1] + (1.0 - x[k]) * (lam[k] - lam[k - 1]));
    }
    const int32_t c = static_cast<int32_t>(v.size());
    if (c > kRhoMaxLambda) {
        rp_line(s, ">>> Refinement would need " + rp_int(c, 5) + " sampling points; at most " +
                       rp_int(kRhoMaxLambda, 4) + " are possible");
        status = kRhoTooManyPoints;
        return;
    }
    SORT_ASCENDING(c, v.data());
    for (int32_t k = 2; k <= c; ++k) {
        s.lambda[k] = v[static_cast<std::size_t>(k - 1)];
        if (s.lambda[k - 1] / s.lambda[k] > kCloseRatio) s.lambda[k - 1] = (s.lambda[k] + s.lambda[k - 2]) / 2.0;
    }
    s.nlambda = c;
}

double RHOPLUS_FIT(RHOPLUS_STATE& s, int32_t phases, int32_t& status) {
    status = 0;
    RHOPLUS_SAMPLING(s);
    RHOPLUS_BUILD_SYSTEM(s);
    int32_t loops = 0;
    status = RHOPLUS_SOLVE(s, 0, loops);
    if (status < 0) return 0.0;
    double c = s.w[1] * s.w[1];
    for (int32_t p = 1; p <= phases; ++p) {
        const double c0 = c;
        RHOPLUS_REFINE(s, status);
        if (status < 0) return c0;
        RHOPLUS_BUILD_SYSTEM(s);
        status = RHOPLUS_SOLVE(s, 0, loops);
        if (status < 0) return c0;
        c = s.w[1] * s.w[1];
        if (c > c0) {
            rp_line(s, ">>> Warning: Refinement phase" + rp_int(p, 2) + " of " + rp_int(phases, 2) +
                           " failed to improve fit");
            rp_line(s, "Chisq before: " + rp_gen(c0, 17, 9) + "  Chisq after: " + rp_gen(c, 17, 9));
        }
    }
    return c;
}

} // namespace mt
