// QRFAC, QRFAC_INNER, LMPAR, QRSOLV: the linear-algebra steps of the
// Levenberg-Marquardt method, MINPACK's routines of those names (Moré, Garbow
// and Hillstrom, Argonne 1980) computed in 4-byte reals with this library's
// constants: machine precision 1e-6, smallest magnitude 1e-32.
//
//   QRFAC   A P = Q R by Householder reflections, optionally with column
//           pivoting (largest remaining column norm first).
//   LMPAR   the Levenberg-Marquardt parameter par for which the solution x of
//           min |A x - b|^2 + par |D x|^2 has |D x| within 10 % of DELTA.
//   QRSOLV  that solution for a given par, from Q^T b and R, by Givens
//           rotations that eliminate the diagonal term.
#include <algorithm>
#include <cmath>

#include "numlib/geomodel/LMDIF1.h"
#include "numlib/support/ExportGuard.h"
#include "quantrel.h"

namespace geomodel {

namespace {

// Column-major 1-based element (i, j) of an array of leading dimension ld.
inline float& el(float* a, int32_t ld, int32_t i, int32_t j) {
    return a[static_cast<int64_t>(j - 1) * ld + (i - 1)];
}

constexpr float kNormRecompute = 0.05f;
constexpr float kLmparTolerance = 0.1f;
constexpr float kLmparFraction = 0.001f;
constexpr int kLmparIterations = 10;

} // namespace

void qr_factorise(int32_t m, int32_t n, float* a, int32_t lda, bool pivot, int32_t* ipvt, float* rdiag,
                  float* acnorm, float* wa) {
    for (int32_t j = 1; j <= n; ++j) {
        acnorm[j - 1] = euclidean_norm(m, &el(a, lda, 1, j));
        rdiag[j - 1] = acnorm[j - 1];
        wa[j - 1] = rdiag[j - 1];
        if (pivot) ipvt[j - 1] = j;
    }
    const int32_t minmn = std::min(m, n);
    for (int32_t j = 1; j <= minmn; ++j) {
        if (pivot) {
            int32_t kmax = j;
            for (int32_t k = j; k <= n; ++k)
                if (rdiag[k - 1] > rdiag[kmax - 1]) kmax = k;
            if (kmax != j) {
                for (int32_t i = 1; i <= m; ++i) std::swap(el(a, lda, i, j), el(a, lda, i, kmax));
                rdiag[kmax - 1] = rdiag[j - 1];
                wa[kmax - 1] = wa[j - 1];
                std::swap(ipvt[j - 1], ipvt[kmax - 1]);
            }
        }
        // The reflection that turns column j below the diagonal into a multiple of e_j.
        float ajnorm = euclidean_norm(m - j + 1, &el(a, lda, j, j));
        if (ajnorm != 0.0f) {
            if (el(a, lda, j, j) < 0.0f) ajnorm = -ajnorm;
            for (int32_t i = j; i <= m; ++i) el(a, lda, i, j) /= ajnorm;
            el(a, lda, j, j) += 1.0f;
            for (int32_t k = j + 1; k <= n; ++k) {
                float sum = 0.0f;
                for (int32_t i = j; i <= m; ++i) sum += el(a, lda, i, j) * el(a, lda, i, k);
                const float temp = sum / el(a, lda, j, j);
                for (int32_t i = j; i <= m; ++i) el(a, lda, i, k) -= temp * el(a, lda, i, j);
                if (pivot && rdiag[k - 1] != 0.0f) {
                    const float ratio = el(a, lda, j, k) / rdiag[k - 1];
                    rdiag[k - 1] *= std::sqrt(std::max(0.0f, 1.0f - ratio * ratio));
                    const float shrink = rdiag[k - 1] / wa[k - 1];
                    if (kNormRecompute * shrink * shrink <= kFitPrecision) {
                        rdiag[k - 1] = euclidean_norm(m - j, &el(a, lda, j + 1, k));
                        wa[k - 1] = rdiag[k - 1];
                    }
                }
            }
        }
        rdiag[j - 1] = -ajnorm;
    }
}

void qr_solve(int32_t n, float* r, int32_t ldr, const int32_t* ipvt, const float* diag, const float* qtb, float* x,
              float* sdiag, float* wa) {
    // Copy R and Q^T b; keep the diagonal of R in x.
    for (int32_t j = 1; j <= n; ++j) {
        for (int32_t i = j; i <= n; ++i) el(r, ldr, i, j) = el(r, ldr, j, i);
        x[j - 1] = el(r, ldr, j, j);
        wa[j - 1] = qtb[j - 1];
    }
    // Eliminate the diagonal matrix D by Givens rotations.
    for (int32_t j = 1; j <= n; ++j) {
        const int32_t l = ipvt[j - 1];
        if (diag[l - 1] != 0.0f) {
            for (int32_t k = j; k <= n; ++k) sdiag[k - 1] = 0.0f;
            sdiag[j - 1] = diag[l - 1];
            float qtbpj = 0.0f;
            for (int32_t k = j; k <= n; ++k) {
                if (sdiag[k - 1] == 0.0f) continue;
                float sin = 0.0f, cos = 0.0f;
                if (std::fabs(el(r, ldr, k, k)) < std::fabs(sdiag[k - 1])) {
                    const float cotan = el(r, ldr, k, k) / sdiag[k - 1];
                    sin = 0.5f / std::sqrt(0.25f + 0.25f * cotan * cotan);
                    cos = sin * cotan;
                } else {
                    const float tan = sdiag[k - 1] / el(r, ldr, k, k);
                    cos = 0.5f / std::sqrt(0.25f + 0.25f * tan * tan);
                    sin = cos * tan;
                }
                el(r, ldr, k, k) = cos * el(r, ldr, k, k) + sin * sdiag[k - 1];
                const float temp = cos * wa[k - 1] + sin * qtbpj;
                qtbpj = -sin * wa[k - 1] + cos * qtbpj;
                wa[k - 1] = temp;
                for (int32_t i = k + 1; i <= n; ++i) {
                    const float t = cos * el(r, ldr, i, k) + sin * sdiag[i - 1];
                    sdiag[i - 1] = -sin * el(r, ldr, i, k) + cos * sdiag[i - 1];
                    el(r, ldr, i, k) = t;
                }
            }
        }
        sdiag[j - 1] = el(r, ldr, j, j);
        el(r, ldr, j, j) = x[j - 1];
    }
    // Solve the triangular system; a singular one by its leading part.
    int32_t nsing = n;
    for (int32_t j = 1; j <= n; ++j) {
        if (sdiag[j - 1] == 0.0f && nsing == n) nsing = j - 1;
        if (nsing < n) wa[j - 1] = 0.0f;
    }
    for (int32_t j = nsing; j >= 1; --j) {
        float sum = 0.0f;
        for (int32_t i = j + 1; i <= nsing; ++i) sum += el(r, ldr, i, j) * wa[i - 1];
        wa[j - 1] = (wa[j - 1] - sum) / sdiag[j - 1];
    }
    for (int32_t j = 1; j <= n; ++j) x[ipvt[j - 1] - 1] = wa[j - 1];
}

void lm_parameter(int32_t n, float* r, int32_t ldr, const int32_t* ipvt, const float* diag, const float* qtb,
                  float delta, float& par, float* x, float* sdiag, float* wa1, float* wa2) {
    // The Gauss-Newton direction (of the leading non-singular part when R is singular).
    int32_t nsing = n;
    for (int32_t j = 1; j <= n; ++j) {
        wa1[j - 1] = qtb[j - 1];
        if (el(r, ldr, j, j) == 0.0f && nsing == n) nsing = j - 1;
        if (nsing < n) wa1[j - 1] = 0.0f;
    }
    for (int32_t j = nsing; j >= 1; --j) {
        wa1[j - 1] /= el(r, ldr, j, j);
        const float temp = wa1[j - 1];
        for (int32_t i = 1; i <= j - 1; ++i) wa1[i - 1] -= el(r, ldr, i, j) * temp;
    }
    for (int32_t j = 1; j <= n; ++j) x[ipvt[j - 1] - 1] = wa1[j - 1];

    int iter = 0;
    for (int32_t j = 1; j <= n; ++j) wa2[j - 1] = diag[j - 1] * x[j - 1];
    float dxnorm = euclidean_norm(n, wa2);
    float fp = dxnorm - delta;
    if (fp <= kLmparTolerance * delta) {
        par = 0.0f;
        return;
    }

    // Lower bound parl (from the Newton step when R has full rank) and upper bound paru.
    float parl = 0.0f;
    if (nsing >= n) {
        for (int32_t j = 1; j <= n; ++j) {
            const int32_t l = ipvt[j - 1];
            wa1[j - 1] = diag[l - 1] * (wa2[l - 1] / dxnorm);
        }
        for (int32_t j = 1; j <= n; ++j) {
            float sum = 0.0f;
            for (int32_t i = 1; i <= j - 1; ++i) sum += el(r, ldr, i, j) * wa1[i - 1];
            wa1[j - 1] = (wa1[j - 1] - sum) / el(r, ldr, j, j);
        }
        const float temp = euclidean_norm(n, wa1);
        parl = ((fp / delta) / temp) / temp;
    }
    for (int32_t j = 1; j <= n; ++j) {
        float sum = 0.0f;
        for (int32_t i = 1; i <= j; ++i) sum += el(r, ldr, i, j) * qtb[i - 1];
        wa1[j - 1] = sum / diag[ipvt[j - 1] - 1];
    }
    const float gnorm = euclidean_norm(n, wa1);
    float paru = gnorm / delta;
    if (paru == 0.0f) paru = kFitDwarf / std::min(delta, kLmparTolerance);
    par = std::max(par, parl);
    par = std::min(par, paru);
    if (par == 0.0f) par = gnorm / dxnorm;

    for (;;) {
        ++iter;
        if (par == 0.0f) par = std::max(kFitDwarf, kLmparFraction * paru);
        const float root = std::sqrt(par);
        for (int32_t j = 1; j <= n; ++j) wa1[j - 1] = root * diag[j - 1];
        qr_solve(n, r, ldr, ipvt, wa1, qtb, x, sdiag, wa2);
        for (int32_t j = 1; j <= n; ++j) wa2[j - 1] = diag[j - 1] * x[j - 1];
        dxnorm = euclidean_norm(n, wa2);
        const float previous = fp;
        fp = dxnorm - delta;
        if (std::fabs(fp) <= kLmparTolerance * delta || (parl == 0.0f && fp <= previous && previous < 0.0f) ||
            iter == kLmparIterations)
            break;
        // Newton correction.
        for (int32_t j = 1; j <= n; ++j) {
            const int32_t l = ipvt[j - 1];
            wa1[j - 1] = diag[l - 1] * (wa2[l - 1] / dxnorm);
        }
        for (int32_t j = 1; j <= n; ++j) {
            wa1[j - 1] /= sdiag[j - 1];
            const float temp = wa1[j - 1];
            for (int32_t i = j + 1; i <= n; ++i) wa1[i - 1] -= el(r, ldr, i, j) * temp;
        }
        const float temp = euclidean_norm(n, wa1);
        const float parc = ((fp / delta) / temp) / temp;
        if (fp > 0.0f) parl = std::max(parl, par);
        if (fp < 0.0f) paru = std::min(paru, par);
        par = std::max(parl, par + parc);
    }
}

void QRFAC_INNER(int32_t m, int32_t n, float* a, int32_t lda, int32_t, int32_t* ipvt, int32_t, float* rdiag,
                 float* acnorm, float* wa) {
    qr_factorise(m, n, a, lda, true, ipvt, rdiag, acnorm, wa);
}

} // namespace geomodel

extern "C" QUANTREL_API void QRFAC(const int32_t* m, const int32_t* n, float* a, const int32_t* lda,
                                   const int32_t* pivot, int32_t* ipvt, const void*, float* rdiag, float* acnorm,
                                   float* wa) {
    numlib::guarded([&] {
        geomodel::qr_factorise(*m, *n, a, *lda, (*pivot & 1) != 0, ipvt, rdiag, acnorm, wa);
        return 0;
    });
}

extern "C" QUANTREL_API void LMPAR(const int32_t* n, float* r, const int32_t* ldr, const int32_t* ipvt,
                                   const float* diag, const float* qtb, const float* delta, float* par, float* x,
                                   float* sdiag, float* wa1, float* wa2, const void*) {
    numlib::guarded([&] {
        geomodel::lm_parameter(*n, r, *ldr, ipvt, diag, qtb, *delta, *par, x, sdiag, wa1, wa2);
        return 0;
    });
}

extern "C" QUANTREL_API void QRSOLV(const int32_t* n, float* r, const int32_t* ldr, const int32_t* ipvt,
                                    const float* diag, const float* qtb, float* x, float* sdiag, float* wa) {
    numlib::guarded([&] {
        geomodel::qr_solve(*n, r, *ldr, ipvt, diag, qtb, x, sdiag, wa);
        return 0;
    });
}
