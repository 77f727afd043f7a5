// NLSQ: non-linear least squares by damped singular values, in 4-byte reals.
//
// Each iteration decomposes the forward-difference Jacobian J = U diag(W) V^T
// and considers the steps
//   P(T) = V diag(1 / (W + 100 T)) U^T f,
// every singular component damped by the same value. A three-point search over
// T judges each trial by its residual norm and by the angle between its step
// and a heavily damped reference step (damping 100 max W, nearly the steepest
// descent direction); the more strongly damped of the best-norm and the
// best-angle trials is taken, and accepted while it lowers the residual norm.
// The routine ends at the first iteration that brings no improvement.
#include "numlib/geomodel/NLSQ.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "numlib/geomodel/LMDIF1.h"
#include "numlib/geomodel/SVD_DECOMPOSE.h"
#include "numlib/support/ExportGuard.h"
#include "quantrel.h"

namespace geomodel {

namespace {

constexpr int32_t kNlsqBadArguments = -1;
constexpr int32_t kNlsqUnsettled = -2; // a decomposition did not settle
constexpr float kRadianDegrees = 57.29578f;
// When the limit is reached the chosen point is evaluated once more, so one iteration calls the
// function for at most eleven trials.
constexpr int kMostSearchTrials = 10;

inline float el(const float* a, int32_t ld, int32_t i, int32_t j) {
    return a[static_cast<int64_t>(j - 1) * ld + (i - 1)];
}

// A dot product whose positive and negative terms are summed apart.
struct SplitSum {
    float plus = 0.0f, minus = 0.0f;
    void add(float term) {
        if (term >= 0.0f)
            plus += term;
        else
            minus += term;
    }
    // The two sums meet only here. A single running sum would round differently, so replacing one
    // by the other changes the last bits of results.
    float value() const { return plus + minus; }
};

// Sorts three points by their two slopes: 1 rising throughout, 4 falling throughout, otherwise 3
// if the second slope is below the size of the first, else 2. Values 5, 3, 4 at T = 1, 2, 3 have
// slopes -2 and 1 and give 3.
int classify(float f1, float f2, float f3, const float* t) {
    const float a = (f2 - f1) / (t[1] - t[0]);
    const float b = (f3 - f2) / (t[2] - t[1]);
    if (a > 0.0f && b > 0.0f) return 1;
    if (a < 0.0f && b < 0.0f) return 4;
    return b < std::fabs(a) ? 3 : 2;
}

} // namespace

// All three points must have been evaluated before the call. Unless STAT is -1, the caller must
// evaluate T(KODE) and fill in FN and ANG there before calling again; with -1 the triple and KODE
// are left as they were.
void NLSQ_DAMP_SEARCH(float* t, float* fn, float* ang, int32_t& kode, int32_t& stat) {
    // The search ends when T is not strictly rising, the middle norm is 0, or the norms differ by
    // less than a thousandth: 10, 10.002, 10.004 gives 0.0004. The order test comes first, so the
    // divisions further down have non-zero spacings.
    if (!(t[0] < t[1] && t[1] < t[2]) || fn[1] == 0.0f ||
        (std::fabs(fn[2] - fn[1]) + std::fabs(fn[1] - fn[0])) / fn[1] < 0.001f) {
        stat = -1;
        return;
    }
    // Neighbouring spacings may differ by at most a factor of 5. T = (1, 2, 10) gives r = 8, so
    // the middle moves to 5.5 and is evaluated again.
    const float r = (t[2] - t[1]) / (t[1] - t[0]);
    if (r > 5.0f || r < 0.2f) {
        t[1] = (t[0] + t[2]) / 2.0f;
        kode = 2;
        stat = 2;
    } else {
        int fclass = classify(fn[0], fn[1], fn[2], t);
        const int aclass = classify(ang[0], ang[1], ang[2], t);
        // Here the norms ask for less damping and the angles, having changed by more than 5
        // degrees, for more. The integer mean settles it: 1 with 4, 1 with 3 and 2 with 3 all give
        // 2, while 2 with 4 gives 3.
        if ((fclass == 1 || fclass == 2) && (aclass == 3 || aclass == 4) &&
            std::fabs(ang[2] - ang[1]) + std::fabs(ang[1] - ang[0]) > 5.0f)
            fclass = (fclass + aclass) / 2;
        switch (fclass) {
        case 1:
            // The triple slides towards less damping, copied from the top down so that no value is
            // lost before it is moved. (2, 4, 8) becomes (1, 2, 4) with T(1) to be evaluated.
            t[2] = t[1], fn[2] = fn[1], ang[2] = ang[1];
            t[1] = t[0], fn[1] = fn[0], ang[1] = ang[0];
            t[0] = t[0] / 2.0f;
            kode = 1;
            stat = 1;
            break;
        case 2:
            // The lower end closes in on the middle: (2, 4, 8) becomes (3, 4, 8).
            t[0] = (t[0] + t[1]) / 2.0f;
            kode = 1;
            stat = 0;
            break;
        case 3:
            // The upper end closes in on the middle: (2, 4, 8) becomes (2, 4, 6).
            t[2] = (t[1] + t[2]) / 2.0f;
            kode = 3;
            stat = 0;
            break;
        default: {
            // The triple slides towards more damping and the new end lies one and a half old
            // spacings further out: (2, 4, 8) becomes (4, 8, 14).
            const float old2 = t[1], old3 = t[2];
            t[0] = t[1], fn[0] = fn[1], ang[0] = ang[1];
            t[1] = t[2], fn[1] = fn[2], ang[1] = ang[2];
            t[2] = old3 + 1.5f * (old3 - old2);
            kode = 3;
            stat = 1;
            break;
        }
        }
    }
    // The named point has no results yet. The huge norm keeps it from being picked as the smallest
    // if the trial limit ends the search before it is evaluated.
    fn[kode - 1] = 1e30f;
    ang[kode - 1] = 90.0f;
}

// With START above 1 the extremes and positions passed in are carried on, so data can be scanned
// in blocks; positions then count within the current block. With n below 1 the outputs are not
// touched.
void MINMAX_LOC(int32_t n, const float* values, int32_t start, float& vmin, int32_t& imin, float& vmax,
                int32_t& imax) {
    if (n < 1) return;
    if (start <= 1) {
        vmin = vmax = values[0];
        imin = imax = 1;
    }
    for (int32_t i = 1; i <= n; ++i) {
        const float x = values[i - 1];
        // One value can change only one of the extremes, which holds as long as vmin does not
        // exceed vmax on entry. Strict comparisons keep the first of equal values.
        if (x < vmin) {
            vmin = x;
            imin = i;
        } else if (x > vmax) {
            vmax = x;
            imax = i;
        }
    }
}

void MINMAX_LOC_COPY(int32_t n, const float* values, int32_t start, float& vmin, int32_t& imin, float& vmax,
                     int32_t& imax) {
    MINMAX_LOC(n, values, start, vmin, imin, vmax, imax);
}

void MATVEC_T_SPLIT(const float* a, int32_t lda, int32_t m, int32_t n, const float* x, int32_t mx, float* y) {
    if (m < 1 || mx != m) return;
    for (int32_t j = 1; j <= n; ++j) {
        SplitSum s;
        for (int32_t i = 1; i <= m; ++i) s.add(el(a, lda, i, j) * x[i - 1]);
        y[j - 1] = s.value();
    }
}

// C is written while A and B are still being read, so it must not overlap either of them.
void MATMUL_SPLIT(const float* a, int32_t lda, int32_t m, int32_t k, const float* b, int32_t ldb, int32_t kb,
                  int32_t n, float* c, int32_t ldc) {
    if (k < 1 || kb != k) return;
    for (int32_t j = 1; j <= n; ++j)
        for (int32_t i = 1; i <= m; ++i) {
            SplitSum s;
            for (int32_t l = 1; l <= k; ++l) s.add(el(a, lda, i, l) * el(b, ldb, l, j));
            c[static_cast<int64_t>(j - 1) * ldc + (i - 1)] = s.value();
        }
}

void MATMUL_T_SPLIT(const float* a, int32_t lda, int32_t k, int32_t m, const float* b, int32_t ldb, int32_t kb,
                    int32_t n, float* c, int32_t ldc) {
    if (k < 1 || kb != k) return;
    for (int32_t j = 1; j <= n; ++j)
        for (int32_t i = 1; i <= m; ++i) {
            SplitSum s;
            for (int32_t l = 1; l <= k; ++l) s.add(el(a, lda, l, i) * el(b, ldb, l, j));
            c[static_cast<int64_t>(j - 1) * ldc + (i - 1)] = s.value();
        }
}

void GRAM_SPLIT(const float* a, int32_t lda, int32_t m, int32_t n, float* g, int32_t ldg) {
    MATMUL_T_SPLIT(a, lda, m, n, a, lda, m, n, g, ldg);
}

float DOT_SPLIT(const float* x, int32_t incx, const float* y, int32_t incy, int32_t n) {
    SplitSum s;
    for (int32_t i = 0; i < n; ++i) s.add(x[static_cast<int64_t>(i) * incx] * y[static_cast<int64_t>(i) * incy]);
    return s.value();
}

float ANGLE_DEGREES(float dot, float norms) {
    // Rounding can push the dot product past the product of the norms, which would put a negative
    // number under the root. Otherwise dot = 3 and norms = 5 give atan2(4, 3), about 53.13
    // degrees, and a negative dot gives more than 90.
    if (std::fabs(dot) > norms) return 1e37f;
    return std::atan2(std::sqrt(norms * norms - dot * dot), dot) * kRadianDegrees;
}

float ABS_COSINE(const float* x, const float* y, int32_t n) {
    const float xx = DOT_SPLIT(x, 1, x, 1, n), yy = DOT_SPLIT(y, 1, y, 1, n);
    if (xx * yy < 1e-30f) return 0.0f;
    return std::fabs(DOT_SPLIT(x, 1, y, 1, n)) / std::sqrt(xx * yy);
}

int32_t IDENTITY_DECIMALS(const float* a, int32_t lda, int32_t n) {
    float worst = 0.0f;
    for (int32_t j = 1; j <= n; ++j)
        for (int32_t i = 1; i <= n; ++i)
            worst = std::max(worst, i == j ? std::fabs(1.0f - el(a, lda, i, j)) : std::fabs(el(a, lda, i, j)));
    // The early return also keeps a perfect identity away from the logarithm of 0. A worst
    // deviation of 0.001 gives 0.5 + 3 = 3.5, cut to 3 decimals; deviations far above 1 give
    // negative results.
    if (!(worst > 1e-15f)) return 15;
    return static_cast<int32_t>(std::trunc(0.5f - std::log10(worst)));
}

void NORMALISE_COLUMNS(float* a, int32_t lda, int32_t m, int32_t n, float* factors) {
    for (int32_t j = 1; j <= n; ++j) {
        float largest = 0.0f;
        for (int32_t i = 1; i <= m; ++i) largest = std::max(largest, std::fabs(el(a, lda, i, j)));
        // A column that is practically zero keeps its values instead of being blown up. Dividing a
        // column by its factor undoes the scaling.
        factors[j - 1] = largest < 1e-10f ? 1.0f : 1.0f / largest;
        for (int32_t i = 1; i <= m; ++i) a[static_cast<int64_t>(j - 1) * lda + (i - 1)] *= factors[j - 1];
    }
}

namespace {

// Borrowed pointers to the caller's arguments. The search updates x, fvec, iter, tstep and fnorm
// in place.
struct NlsqArgs {
    QUANTREL_FCN fcn;
    int32_t m, n;
    float* x;     // N x 4
    float* fvec;
    int32_t* iter;
    float* tstep;
    float* fnorm;
};

// Returns the status to leave in INFO (0: leave it as given).
int32_t damped_svd_search(const NlsqArgs& p) {
    const int32_t m = p.m, n = p.n;
    const size_t mm = static_cast<size_t>(m), nn = static_cast<size_t>(n);
    // These buffers serve all iterations. The work vector is lent first to the Jacobian, which
    // needs m values, and then to the decomposition in pieces starting at 0, n and 2n.
    std::vector<float> jac(mm * nn), u(mm * nn), v(nn * nn), w(nn), utf(nn), coef(nn), sref(nn), step(nn),
        trial(4 * nn), tres(mm), work(4 * nn + mm);

    *p.iter = 1;
    int32_t iflag = 1;
    {
        const int32_t mm1 = m, nn1 = n;
        p.fcn(&mm1, &nn1, p.x, p.fvec, &iflag);
    }
    // A negative flag from the callback is a request to stop, not an error of this routine, so
    // INFO keeps the caller's value.
    if (iflag < 0) return 0;
    float fold = euclidean_norm(m, p.fvec);
    bool first_iteration = true;

    for (;;) {
        *p.fnorm = euclidean_norm(m, p.fvec);
        iflag = 2;
        LMJACOBIAN(p.fcn, m, n, p.x, p.fvec, jac.data(), m, iflag, 1e-6f, work.data());
        if (iflag < 0) return 0;
        if (!SVD_DECOMPOSE(jac.data(), m, n, m, n, 0, n, n, w.data(), u.data(), v.data(), work.data(),
                           work.data() + n, work.data() + 2 * n))
            return kNlsqUnsettled;
        float wmin = 0.0f, wmax = 0.0f;
        int32_t imin = 0, imax = 0;
        MINMAX_LOC(n, w.data(), 1, wmin, imin, wmax, imax);
        MATVEC_T_SPLIT(u.data(), m, m, n, p.fvec, m, utf.data());

        float t[3] = {0.0f, 0.0f, 0.0f}, fn[3] = {0.0f, 0.0f, 0.0f}, ang[3] = {0.0f, 0.0f, 0.0f};
        // Without an earlier step the upper T comes from the size of the parameters: a norm of 2
        // gives T = 200 and a damping of 20000. Later iterations start at 1.2 times the T last
        // accepted, so the search can move either way from there.
        if (first_iteration) {
            const float xn = euclidean_norm(n, p.x);
            t[2] = xn == 0.0f ? 100.0f : 100.0f * xn;
        } else {
            t[2] = 1.2f * *p.tstep;
        }
        // With 100 max W added, the divisors all lie between 100 and 101 times max W, so the
        // singular values hardly weight this reference step.
        for (size_t j = 0; j < nn; ++j) coef[j] = utf[j] / (w[j] + 100.0f * wmax);
        MATMUL_SPLIT(v.data(), n, n, n, coef.data(), n, n, 1, sref.data(), n);
        const float sn = euclidean_norm(n, sref.data());

        // The first pass evaluates T(3), then T(2) at half of it, then T(1) at half of that. Only
        // then does the triple have the norms and angles the search needs.
        int32_t nls = 1, kode = 3;
        bool first_pass = true, final_trial = false;
        for (;;) {
            // 9-12. Trial at T(kode).
            const float damping = 100.0f * t[kode - 1];
            for (size_t j = 0; j < nn; ++j) coef[j] = utf[j] / (w[j] + damping);
            MATMUL_SPLIT(v.data(), n, n, n, coef.data(), n, n, 1, step.data(), n);
            for (size_t j = 0; j < nn; ++j) {
                // The step solves J p = f approximately, so it is subtracted. The trial table also
                // carries columns 2 to 4, so the callback receives a complete N x 4 table.
                trial[j] = p.x[j] - step[j];
                for (int c = 1; c < 4; ++c) trial[c * nn + j] = p.x[c * nn + j];
            }
            iflag = 1;
            {
                const int32_t mm1 = m, nn1 = n;
                p.fcn(&mm1, &nn1, trial.data(), tres.data(), &iflag);
            }
            // Trials live in their own arrays, so stopping here leaves x and fvec at the last
            // accepted point.
            if (iflag < 0) return 0;
            fn[kode - 1] = euclidean_norm(m, tres.data());
            const float pn = euclidean_norm(n, step.data());
            // A vanishing step has no usable direction. Its norm is already stored, so the
            // acceptance test below can still judge it.
            if (pn < 1e-10f) break;
            const float sp = DOT_SPLIT(sref.data(), 1, step.data(), 1, n);
            const float norms = pn * sn;
            ang[kode - 1] = sp * sp > norms * norms ? 1e37f
                                                    : std::atan2(std::sqrt(norms * norms - sp * sp), sp) *
                                                          kRadianDegrees;
            if (final_trial) break;

            // 13-15. Search.
            if (first_pass && kode > 1) {
                --kode;
                ++nls;
                t[kode - 1] = 0.5f * t[kode];
                continue;
            }
            int32_t stat = 0;
            NLSQ_DAMP_SEARCH(t, fn, ang, kode, stat);
            ++nls;
            first_pass = false;
            if (stat == -1 || nls > kMostSearchTrials) {
                float lo = 0.0f, hi = 0.0f;
                int32_t k1 = 1, k2 = 1, unused = 0;
                MINMAX_LOC(3, fn, 1, lo, k1, hi, unused);
                MINMAX_LOC(3, ang, 1, lo, k2, hi, unused);
                // T rises with the index, so the larger index is the more strongly damped of the
                // two winners. It is evaluated again because trial and tres hold the latest point
                // tried, not necessarily this one.
                kode = std::max(k1, k2);
                final_trial = true;
            }
        }

        // 16-17. Acceptance.
        const float rel = fold > 0.0f ? 100.0f * (fold - fn[kode - 1]) / fold : 0.0f;
        // Written so that a NaN norm also counts as no improvement. A residual norm that is
        // already 0 gives rel = 0 and ends the fit too.
        if (!(rel > 0.0f)) return 0;
        // Parameters and residuals are replaced together, because the next Jacobian takes its
        // differences against fvec at exactly this x.
        for (size_t j = 0; j < nn; ++j) p.x[j] = trial[j];
        for (size_t i = 0; i < mm; ++i) p.fvec[i] = tres[i];
        *p.tstep = t[kode - 1];
        fold = fn[kode - 1];
        ++*p.iter;
        first_iteration = false;
    }
}

} // namespace

} // namespace geomodel

extern "C" QUANTREL_API void NLSQ(QUANTREL_FCN fcn, const int32_t* m, const int32_t* n, float* x, float* fvec,
                                  const float* tol, int32_t* iter, const void*, float* tstep, float* fnorm,
                                  const void*, int32_t* info) {
    // At least as many residuals as parameters are required. The negated comparison rejects a NaN
    // tolerance as well as a negative one.
    if (*m < 1 || *n < 1 || *n > *m || !(*tol >= 0.0f) || !fcn) {
        *info = geomodel::kNlsqBadArguments;
        return;
    }
    const geomodel::NlsqArgs args{fcn, *m, *n, x, fvec, iter, tstep, fnorm};
    const int32_t status = numlib::guarded([&] { return geomodel::damped_svd_search(args); });
    // INFO is written only on failure, so a caller has to set it beforehand to recognise a normal
    // end.
    if (status != 0) *info = status;
}
