// Linear least squares A x ~ b (m >= n) by Householder reflections without
// pivoting and back substitution on R (Golub 1965; Lawson and Hanson 1974,
// ch. 11). Column-major throughout, so every sum runs down contiguous memory.
#include <cmath>

#include "numlib/mt/RhoPlusLeaves.h"

namespace mt {

void LSQ_SOLVE(int32_t m, int32_t n, double* a, double* b, double* x, double& status) {
    if (m < n) {
        status = -2.0;
        return;
    }
    const auto A = [&](int32_t i, int32_t j) -> double& { return a[static_cast<std::size_t>(j - 1) * m + (i - 1)]; };
    for (int32_t j = 1; j <= n; ++j) {
        double sq = 0.0;
        for (int32_t i = j; i <= m; ++i) sq += A(i, j) * A(i, j);
        if (sq == 0.0) {
            status = -1.0;
            return;
        }
        const double s = std::sqrt(sq);
        const double qv = A(j, j) >= 0.0 ? -s : s;
        const double u = A(j, j) - qv;
        A(j, j) = qv;
        const double h = std::fabs(qv * u);
        for (int32_t k = j + 1; k <= n; ++k) {
            double t = u * A(j, k);
            for (int32_t i = j + 1; i <= m; ++i) t += A(i, k) * A(i, j);
            const double c = t / h;
            for (int32_t i = j + 1; i <= m; ++i) A(i, k) -= c * A(i, j);
            A(j, k) -= c * u;
        }
        double t = u * b[j - 1];
        for (int32_t i = j + 1; i <= m; ++i) t += b[i - 1] * A(i, j);
        const double c = t / h;
        b[j - 1] -= c * u;
        for (int32_t i = j + 1; i <= m; ++i) b[i - 1] -= c * A(i, j);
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
