// SVD_DECOMPOSE, SVD_UWV: singular value decomposition by the method of Golub
// and Reinsch ("Singular value decomposition and least squares solutions",
// Numer. Math. 14, 1970), in 4-byte reals:
//   1. Householder reflections from the left (columns) and the right (rows)
//      reduce A to upper bidiagonal form (diagonal d, superdiagonal e), each
//      followed by a sign change that leaves d and e non-negative; the left
//      reflections act on the right-hand-side columns too;
//   2. U and V are formed from the stored reflections;
//   3. implicitly shifted QR sweeps on the bidiagonal matrix (shift from its
//      trailing 2 x 2 block) drive e to zero, the rotations accumulated into U,
//      V and the right-hand sides;
//   4. the singular values are made non-negative and sorted, largest first.
// A singular value that has not settled after 30 sweeps stops the
// decomposition (EISPACK's limit): non-finite input cannot hang it.
#include "numlib/geomodel/SVD_DECOMPOSE.h"

#include <cmath>
#include <utility>

namespace geomodel {

namespace {

constexpr float kNegligibleSquares = 1e-31f;
constexpr float kTolerance = 1.5e-8f;

inline float sign_of(float x) { return x >= 0.0f ? 1.0f : -1.0f; }

struct Matrix {
    float* p;
    int32_t ld;
    float& operator()(int32_t i, int32_t j) const { return p[static_cast<int64_t>(j - 1) * ld + (i - 1)]; }
};

// Rotates columns i and j of a matrix of `rows` rows: (x, y) <- (x c + y s, -x s + y c).
inline void rotate_columns(const Matrix& a, int32_t rows, int32_t i, int32_t j, float c, float s) {
    for (int32_t r = 1; r <= rows; ++r) {
        const float x = a(r, i), y = a(r, j);
        a(r, i) = x * c + y * s;
        a(r, j) = -x * s + y * c;
    }
}

// The same rotation on rows i and j of the right-hand sides.
inline void rotate_rows(const Matrix& a, int32_t n, int32_t nb, int32_t i, int32_t j, float c, float s) {
    for (int32_t col = n + 1; col <= n + nb; ++col) {
        const float x = a(i, col), y = a(j, col);
        a(i, col) = x * c + y * s;
        a(j, col) = -x * s + y * c;
    }
}

} // namespace

bool SVD_DECOMPOSE(float* a_data, int32_t lda, int32_t ldv, int32_t m, int32_t n, int32_t nb, int32_t ncu,
                   int32_t ncv, float* w, float* u_data, float* v_data, float* d, float* e, float* work) {
    const Matrix a{a_data, lda}, u{u_data, lda}, v{v_data, ldv};
    // d(k) = d[k-1]; e(k) = e[k-1] couples k-1 and k, e(1) = 0. work keeps e as
    // the reduction left it (a zero marks a skipped row reflection).
    e[0] = 0.0f;

    // 1. Bidiagonalisation.
    for (int32_t k = 1; k <= n; ++k) {
        float squares = 0.0f;
        for (int32_t i = k; i <= m; ++i) squares += a(i, k) * a(i, k);
        if (squares <= kNegligibleSquares) {
            d[k - 1] = 0.0f;
        } else {
            const float dk = std::sqrt(squares);
            const float old = a(k, k);
            const float sgn = sign_of(old);
            a(k, k) = (dk + std::fabs(old)) * sgn;
            const float denominator = (dk + std::fabs(old)) * dk;
            for (int32_t j = k + 1; j <= n + nb; ++j) {
                float dot = 0.0f;
                for (int32_t i = k; i <= m; ++i) dot += a(i, k) * a(i, j);
                const float t = dot / denominator;
                for (int32_t i = k; i <= m; ++i) a(i, j) -= t * a(i, k);
                a(k, j) *= -sgn;
            }
            d[k - 1] = dk;
        }
        if (k < n) {
            float row_squares = 0.0f;
            for (int32_t j = k + 1; j <= n; ++j) row_squares += a(k, j) * a(k, j);
            if (row_squares <= kNegligibleSquares) {
                e[k] = 0.0f;
            } else {
                const float ek = std::sqrt(row_squares);
                const float old = a(k, k + 1);
                const float sgn = sign_of(old);
                a(k, k + 1) = (ek + std::fabs(old)) * sgn;
                const float denominator = (ek + std::fabs(old)) * ek;
                for (int32_t i = k + 1; i <= m; ++i) {
                    float dot = 0.0f;
                    for (int32_t j = k + 1; j <= n; ++j) dot += a(k, j) * a(i, j);
                    const float t = dot / denominator;
                    for (int32_t j = k + 1; j <= n; ++j) a(i, j) -= t * a(k, j);
                    a(i, k + 1) *= -sgn;
                }
                e[k] = ek;
            }
        }
    }
    for (int32_t k = 0; k < n; ++k) work[k] = e[k];

    // 2. Tolerance.
    float anorm = 0.0f;
    for (int32_t k = 0; k < n; ++k) anorm = std::fmax(anorm, d[k] + e[k]);
    const float tol = kTolerance * anorm;

    // 3. U = H_1 S_1 ... H_N S_N (first N columns), V = H'_1 S'_1 ... H'_(N-1) S'_(N-1).
    if (ncu > 0) {
        for (int32_t j = 1; j <= n; ++j)
            for (int32_t i = 1; i <= m; ++i) u(i, j) = i == j ? 1.0f : 0.0f;
        for (int32_t k = n; k >= 1; --k) {
            if (d[k - 1] == 0.0f) continue; // skipped reflection
            const float sgn = sign_of(a(k, k));
            const float denominator = std::fabs(a(k, k)) * d[k - 1];
            for (int32_t j = k; j <= n; ++j) {
                u(k, j) *= -sgn;
                float dot = 0.0f;
                for (int32_t i = k; i <= m; ++i) dot += a(i, k) * u(i, j);
                const float t = dot / denominator;
                for (int32_t i = k; i <= m; ++i) u(i, j) -= t * a(i, k);
            }
        }
    }
    if (ncv > 0) {
        for (int32_t j = 1; j <= n; ++j)
            for (int32_t i = 1; i <= n; ++i) v(i, j) = i == j ? 1.0f : 0.0f;
        for (int32_t k = n - 1; k >= 1; --k) {
            if (work[k] == 0.0f) continue;
            const float sgn = sign_of(a(k, k + 1));
            const float denominator = std::fabs(a(k, k + 1)) * work[k];
            for (int32_t j = k + 1; j <= n; ++j) {
                v(k + 1, j) *= -sgn;
                float dot = 0.0f;
                for (int32_t i = k + 1; i <= n; ++i) dot += a(k, i) * v(i, j);
                const float t = dot / denominator;
                for (int32_t i = k + 1; i <= n; ++i) v(i, j) -= t * a(k, i);
            }
        }
    }

    // 4. Diagonalisation of the bidiagonal matrix.
    for (int32_t k = n; k >= 1; --k) {
        for (int sweeps = 0;; ++sweeps) {
            // The largest l <= k with e(l) negligible; cancel e(l) first when d(l-1) is.
            int32_t l = k;
            bool cancel = false;
            for (; l >= 1; --l) {
                if (l == 1 || std::fabs(e[l - 1]) <= tol) break; // e(1) is 0
                if (std::fabs(d[l - 2]) <= tol) {
                    cancel = true;
                    break;
                }
            }
            if (cancel) {
                float c = 0.0f, s = 1.0f;
                for (int32_t i = l; i <= k; ++i) {
                    const float f = s * e[i - 1];
                    e[i - 1] = c * e[i - 1];
                    if (std::fabs(f) <= tol) break;
                    const float g = d[i - 1];
                    const float h = std::sqrt(f * f + g * g);
                    d[i - 1] = h;
                    c = g / h;
                    s = -f / h;
                    if (ncu > 0) rotate_columns(u, m, l - 1, i, c, s);
                    rotate_rows(a, n, nb, l - 1, i, c, s);
                }
            }
            float z = d[k - 1];
            if (l == k) {
                if (z < 0.0f) {
                    d[k - 1] = -z;
                    if (ncv > 0)
                        for (int32_t i = 1; i <= n; ++i) v(i, k) = -v(i, k);
                }
                break;
            }
            if (sweeps >= kSvdSweepLimit) return false;

            // Shift from the trailing 2 x 2 block.
            float x = d[l - 1];
            float y = d[k - 2];
            float g = e[k - 2];
            float h = e[k - 1];
            float f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0f * h * y);
            g = std::sqrt(f * f + 1.0f);
            f = ((x - z) * (x + z) + h * (y / (f + std::copysign(g, f)) - h)) / x;

            // QR sweep from l to k.
            float c = 1.0f, s = 1.0f;
            for (int32_t i = l + 1; i <= k; ++i) {
                g = e[i - 1];
                y = d[i - 1];
                h = s * g;
                g = c * g;
                z = std::sqrt(f * f + h * h);
                e[i - 2] = z;
                c = f / z;
                s = h / z;
                f = x * c + g * s;
                g = -x * s + g * c;
                h = y * s;
                y = y * c;
                if (ncv > 0) rotate_columns(v, n, i - 1, i, c, s);
                z = std::sqrt(f * f + h * h);
                d[i - 2] = z;
                if (z != 0.0f) {
                    c = f / z;
                    s = h / z;
                }
                f = c * g + s * y;
                x = -s * g + c * y;
                if (ncu > 0) rotate_columns(u, m, i - 1, i, c, s);
                rotate_rows(a, n, nb, i - 1, i, c, s);
            }
            e[l - 1] = 0.0f;
            e[k - 1] = f;
            d[k - 1] = x;
        }
    }

    // 5. Largest first; the first of equal values stays first.
    for (int32_t i = 1; i <= n; ++i) {
        int32_t best = i;
        for (int32_t j = i + 1; j <= n; ++j)
            if (d[j - 1] > d[best - 1]) best = j;
        if (best != i) {
            std::swap(d[i - 1], d[best - 1]);
            if (ncv > 0)
                for (int32_t r = 1; r <= n; ++r) std::swap(v(r, i), v(r, best));
            if (ncu > 0)
                for (int32_t r = 1; r <= m; ++r) std::swap(u(r, i), u(r, best));
            for (int32_t col = n + 1; col <= n + nb; ++col) std::swap(a(i, col), a(best, col));
        }
    }
    for (int32_t i = 0; i < n; ++i) w[i] = d[i];
    return true;
}

bool SVD_UWV(float* a, int32_t m, int32_t n, float* w, float* u, float* v, float* work) {
    return SVD_DECOMPOSE(a, m, n, m, n, 0, n, n, w, u, v, work, work + n, work + 2 * n);
}

} // namespace geomodel
