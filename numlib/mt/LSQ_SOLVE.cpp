// Linear least squares A x ~ b (m >= n) by Householder reflections without
// pivoting and back substitution on R (Golub 1965; Lawson and Hanson 1974,
// ch. 11). Column-major throughout, so every sum runs down contiguous memory.
#include <cmath>

#include "numlib/mt/RhoPlusLeaves.h"

namespace mt {

namespace {

// Sums of products over rows first..last of two columns, with four partial
// sums (the order of summation is free).
double column_dot(const double* u, const double* v, int32_t count) {
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        s0 += u[i] * v[i];
        s1 += u[i + 1] * v[i + 1];
        s2 += u[i + 2] * v[i + 2];
        s3 += u[i + 3] * v[i + 3];
    }
    for (; i < count; ++i) s0 += u[i] * v[i];
    return (s0 + s1) + (s2 + s3);
}

} // namespace

void LSQ_SOLVE(int32_t m, int32_t n, double* a, double* b, double* x, double& status) {
    if (m < n) {
        status = -2.0;
        return;
    }
    const auto A = [&](int32_t i, int32_t j) -> double& { return a[static_cast<std::size_t>(j - 1) * m + (i - 1)]; };
    for (int32_t j = 1; j <= n; ++j) {
        const double sq = column_dot(&A(j, j), &A(j, j), m - j + 1);
        if (sq == 0.0) {
            status = -1.0;
            return;
        }
        const double s = std::sqrt(sq);
        const double qv = A(j, j) >= 0.0 ? -s : s;
        const double u = A(j, j) - qv;
        A(j, j) = qv;
        const double h = std::fabs(qv * u);
        const int32_t below = m - j;
        const double* v = below > 0 ? &A(j + 1, j) : nullptr;
        for (int32_t k = j + 1; k <= n; ++k) {
            double* column = &A(j + 1, k);
            const double t = u * A(j, k) + (below > 0 ? column_dot(column, v, below) : 0.0);
            const double c = t / h;
            for (int32_t i = 0; i < below; ++i) column[i] -= c * v[i];
            A(j, k) -= c * u;
        }
        const double t = u * b[j - 1] + (below > 0 ? column_dot(b + j, v, below) : 0.0);
        const double c = t / h;
        b[j - 1] -= c * u;
        for (int32_t i = 0; i < below; ++i) b[j + i] -= c * v[i];
    }
    for (int32_t i = n; i >= 1; --i) {
        double r = b[i - 1];
        for (int32_t k = i + 1; k <= n; ++k) r -= A(i, k) * x[k - 1];
        if (A(i, i) == 0.0) {
            status = -1.0;
            return;
        }
        x[i - 1] = r / A(i, i);
    }
    status = static_cast<double>(m - n);
}

} // namespace mt
