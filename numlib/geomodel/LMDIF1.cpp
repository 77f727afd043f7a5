// LMDIF1, ENORM, LMJACOBIAN: Levenberg-Marquardt least squares of M residuals
// in N parameters, MINPACK's LMDIF (Moré 1978, "The Levenberg-Marquardt
// algorithm: implementation and theory") in 4-byte reals, in this library's
// resumable form: the iteration state lives in the caller's arguments (X,
// FVEC, ITER, PAR, XNORM, DELTA), so a fit runs in batches of NBATCH
// successful iterations; the caller supplies the residuals at the start; the
// parameter table carries bounds and typical sizes that steer the difference
// steps. The scale factors start at 1x the column norms (MINPACK: factor 100).
//
// Outline of one call:
//   repeat: Jacobian by forward differences; QR with column pivoting;
//     Q^T f; scaled gradient norm (status 4 when 0);
//     repeat: LM step for the trust region DELTA; trial residuals;
//       ratio of actual to predicted reduction; update DELTA and PAR;
//       accept the trial when the ratio is at least 1e-4; convergence tests;
//     until a trial is accepted; return 0 after each NBATCH-th success.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "numlib/geomodel/LMDIF1.h"
#include "numlib/support/ExportGuard.h"
#include "quantrel.h"

namespace geomodel {

namespace {

constexpr int32_t kFitBadArguments = -1;
constexpr int32_t kBatchDone = 0;

inline float& el(float* a, int32_t ld, int32_t i, int32_t j) {
    return a[static_cast<int64_t>(j - 1) * ld + (i - 1)];
}

// Calls the caller's residual routine with copies of the sizes, so that it
// cannot change them.
inline void call_fcn(QUANTREL_FCN fcn, int32_t m, int32_t n, float* x, float* fvec, int32_t& iflag) {
    const int32_t mm = m, nn = n;
    fcn(&mm, &nn, x, fvec, &iflag);
}

struct LmState {
    float* x;      // N x 4 table
    float* fvec;
    float tol;
    int32_t* iter;
    int32_t nbatch;
    float* par;
    float* xnorm;
    float* fnorm;
    float* gnorm;
    float* delta;
};

int32_t levenberg_marquardt(QUANTREL_FCN fcn, int32_t m, int32_t n, LmState& s) {
    const size_t nn = static_cast<size_t>(n), mm = static_cast<size_t>(m);
    std::vector<float> fjac(mm * nn), diag(nn), qtf(nn), wa1(nn), wa2(nn), wa3(nn), wa4(mm), trial(nn);
    std::vector<int32_t> ipvt(nn);

    *s.fnorm = euclidean_norm(m, s.fvec);
    if (*s.iter == 0) *s.par = 0.1f;
    int32_t nfev = 0;
    const int32_t maxfev = 200 * (n + 1);
    bool have_scale = false;

    for (;;) {
        // 2. Jacobian.
        int32_t iflag = 2;
        LMJACOBIAN(fcn, m, n, s.x, s.fvec, fjac.data(), m, iflag, 0.0f, wa4.data());
        nfev += n;
        if (iflag < 0) return iflag;

        // 3. QR factorisation with pivoting.
        QRFAC_INNER(m, n, fjac.data(), m, 1, ipvt.data(), n, wa1.data(), wa2.data(), wa3.data());

        // 4. Scale factors from the first factorisation of the call; a new fit also
        //    starts XNORM and DELTA there.
        if (!have_scale) {
            for (size_t j = 0; j < nn; ++j) diag[j] = wa2[j] == 0.0f ? 1.0f : wa2[j];
            have_scale = true;
            if (*s.iter == 0) {
                for (size_t j = 0; j < nn; ++j) wa3[j] = diag[j] * s.x[j];
                *s.xnorm = euclidean_norm(n, wa3.data());
                *s.delta = *s.xnorm == 0.0f ? 1.0f : *s.xnorm;
            }
        }

        // 5. Q^T f, first N components.
        for (size_t i = 0; i < mm; ++i) wa4[i] = s.fvec[i];
        for (int32_t j = 1; j <= n; ++j) {
            if (el(fjac.data(), m, j, j) != 0.0f) {
                float sum = 0.0f;
                for (int32_t i = j; i <= m; ++i) sum += el(fjac.data(), m, i, j) * wa4[i - 1];
                const float temp = -sum / el(fjac.data(), m, j, j);
                for (int32_t i = j; i <= m; ++i) wa4[i - 1] += el(fjac.data(), m, i, j) * temp;
            }
            el(fjac.data(), m, j, j) = wa1[j - 1];
            qtf[j - 1] = wa4[j - 1];
        }

        // 6. Scaled gradient norm.
        *s.gnorm = 0.0f;
        if (*s.fnorm != 0.0f) {
            for (int32_t j = 1; j <= n; ++j) {
                const int32_t l = ipvt[j - 1];
                if (wa2[l - 1] == 0.0f) continue;
                float sum = 0.0f;
                for (int32_t i = 1; i <= j; ++i) sum += el(fjac.data(), m, i, j) * (qtf[i - 1] / *s.fnorm);
                *s.gnorm = std::max(*s.gnorm, std::fabs(sum / wa2[l - 1]));
            }
        }
        if (!(*s.gnorm > 0.0f)) return 4;

        // 7. Scale factors grow with the column norms.
        for (size_t j = 0; j < nn; ++j) diag[j] = std::max(diag[j], wa2[j]);

        // 8-14. Inner iteration.
        for (;;) {
            lm_parameter(n, fjac.data(), m, ipvt.data(), diag.data(), qtf.data(), *s.delta, *s.par, wa1.data(),
                         wa2.data(), wa3.data(), wa4.data());
            for (size_t j = 0; j < nn; ++j) {
                wa1[j] = -wa1[j];
                trial[j] = s.x[j] + wa1[j];
                wa3[j] = diag[j] * wa1[j];
            }
            const float pnorm = euclidean_norm(n, wa3.data());
            if (*s.iter == 0) *s.delta = std::min(*s.delta, pnorm);

            int32_t flag = 1;
            call_fcn(fcn, m, n, trial.data(), wa4.data(), flag);
            ++nfev;
            if (flag < 0) return flag;
            const float fnorm1 = euclidean_norm(m, wa4.data());

            float actred = -1.0f;
            if (0.1f * fnorm1 < *s.fnorm) {
                const float q = fnorm1 / *s.fnorm;
                actred = 1.0f - q * q;
            }
            for (int32_t j = 1; j <= n; ++j) {
                wa3[j - 1] = 0.0f;
                const float temp = wa1[ipvt[j - 1] - 1];
                for (int32_t i = 1; i <= j; ++i) wa3[i - 1] += el(fjac.data(), m, i, j) * temp;
            }
            const float temp1 = euclidean_norm(n, wa3.data()) / *s.fnorm;
            const float temp2 = std::sqrt(*s.par) * pnorm / *s.fnorm;
            const float prered = temp1 * temp1 + temp2 * temp2 / 0.5f;
            const float dirder = -(temp1 * temp1 + temp2 * temp2);
            const float ratio = prered != 0.0f ? actred / prered : 0.0f;

            if (ratio <= 0.25f) {
                float temp = actred >= 0.0f ? 0.5f : 0.5f * dirder / (dirder + 0.5f * actred);
                if (0.1f * fnorm1 >= *s.fnorm || temp < 0.1f) temp = 0.1f;
                *s.delta = temp * std::min(*s.delta, pnorm / 0.1f);
                *s.par = *s.par / temp;
            } else if (*s.par == 0.0f || ratio >= 0.75f) {
                *s.delta = pnorm / 0.5f;
                *s.par = 0.5f * *s.par;
            }

            if (ratio >= 1e-4f) {
                for (size_t j = 0; j < nn; ++j) {
                    s.x[j] = trial[j];
                    wa2[j] = diag[j] * s.x[j];
                }
                for (size_t i = 0; i < mm; ++i) s.fvec[i] = wa4[i];
                *s.xnorm = euclidean_norm(n, wa2.data());
                *s.fnorm = fnorm1;
                ++*s.iter;
            }

            const bool reduced = std::fabs(actred) <= s.tol && prered <= s.tol && 0.5f * ratio <= 1.0f;
            const bool small_step = *s.delta <= s.tol * *s.xnorm;
            if (reduced) return small_step ? 3 : 1;
            if (small_step) return 2;
            if (nfev >= maxfev) return 5;
            if (std::fabs(actred) <= kFitPrecision && prered <= kFitPrecision && 0.5f * ratio <= 1.0f) return 6;
            if (*s.delta <= kFitPrecision * *s.xnorm) return 7;
            if (*s.gnorm <= kFitPrecision) return 4;

            if (ratio >= 1e-4f) break;
        }
        if (*s.iter % s.nbatch == 0) return kBatchDone;
    }
}

} // namespace

float euclidean_norm(int32_t n, const float* x) {
    if (n < 1) return 0.0f;
    float sum = 0.0f;
    for (int32_t i = 0; i < n; ++i) sum += x[i] * x[i];
    return std::sqrt(sum);
}

void LMJACOBIAN(QUANTREL_FCN fcn, int32_t m, int32_t n, float* x, const float* fvec, float* fjac, int32_t ldfjac,
                int32_t& iflag, float epsfcn, float* wa) {
    const float eps = epsfcn > 1e-6f ? epsfcn : 1e-6f;
    const float root = std::sqrt(eps);
    for (int32_t j = 1; j <= n; ++j) {
        float& xj = x[j - 1];
        const float lower = x[n + j - 1], upper = x[2 * n + j - 1], typical = x[3 * n + j - 1];
        const float saved = xj;
        float h = 0.001f * std::max(std::fabs(xj), std::fabs(typical));
        if (h == 0.0f) h = root;
        float step = xj + h <= upper ? h : -h;
        if (step < 0.0f && xj - h < lower) step = root;
        xj = saved + step;
        call_fcn(fcn, m, n, x, wa, iflag);
        if (iflag < 0) return;
        for (int32_t i = 1; i <= m; ++i) el(fjac, ldfjac, i, j) = (wa[i - 1] - fvec[i - 1]) / step;
        xj = saved;
    }
}

} // namespace geomodel

extern "C" QUANTREL_API float ENORM(const int32_t* n, const float* x) { return geomodel::euclidean_norm(*n, x); }

extern "C" QUANTREL_API void LMDIF1(QUANTREL_FCN fcn, const int32_t* m, const int32_t* n, float* x, float* fvec,
                                    const float* tol, int32_t* info, int32_t* iter, const int32_t* nbatch,
                                    float* par, float* xnorm, float* fnorm, float* gnorm, float* delta,
                                    const float* /*spare*/) {
    if (*n < 1 || *n > *m || !(*tol >= 0.0f) || *nbatch == 0 || !fcn) {
        *info = geomodel::kFitBadArguments;
        return;
    }
    *info = 0;
    geomodel::LmState state{x, fvec, *tol, iter, *nbatch, par, xnorm, fnorm, gnorm, delta};
    *info = numlib::guarded([&] { return geomodel::levenberg_marquardt(fcn, *m, *n, state); });
}
