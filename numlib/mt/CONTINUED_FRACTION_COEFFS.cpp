// A sum of simple fractions sum_k a_k / (s + lambda_k) as a Stieltjes continued
// fraction. Stage 1 builds the three-term recurrence (Jacobi) coefficients
//   beta_0 / (s + alpha_0 - beta_1 / (s + alpha_1 - ...))
// by merging one pole at a time into the recurrence of the poles before it (a
// Lanczos step on the updated spectral measure, Gragg and Harrod 1984); stage 2
// splits each alpha into the two alternating coefficients of the form
//   C(1) / (s + C(2) / (1 + C(3) / (s + C(4) / (1 + ...)))).
// No division is guarded: a pole equal to the weighted mean of those merged
// before it gives non-finite coefficients.
#include "numlib/mt/RhoPlusLeaves.h"

namespace mt {

void CONTINUED_FRACTION_COEFFS(int32_t n, double* pairs, double* c) {
    const auto P = [&](int32_t i) -> double& { return pairs[i - 1]; };
    const auto C = [&](int32_t i) -> double& { return c[i - 1]; };
    if (n < 1) return;
    for (int32_t k = 2; k <= n; ++k) {
        const double weight = P(2 * k - 1), h = P(2 * k);
        const double d = P(2) - h;
        const double t = P(1) * d / (P(1) + weight);
        P(1) = P(1) + weight;
        if (k == 2) {
            P(2) = h + t;
            P(3) = t * (d - t);
            P(4) = (d - t) + h;
            continue;
        }
        double f = P(3) / d;
        double g = (f + d) - t;
        P(2) = h + t;
        P(3) = g * t;
        for (int32_t r = 2; r <= k - 2; ++r) {
            const double m = (P(2 * r) - f) - h;
            const double o = f * m / g;
            const double f2 = P(2 * r + 1) / m;
            const double g2 = (m + f2) - o;
            P(2 * r) = (g + h) + o;
            P(2 * r + 1) = o * g2;
            f = f2;
            g = g2;
        }
        const double l = (P(2 * k - 2) - f) - h;
        const double u = f * l / g;
        P(2 * k - 2) = (g + h) + u;
        P(2 * k - 1) = u * (l - u);
        P(2 * k) = (l - u) + h;
    }
    C(1) = P(1);
    C(2) = P(2);
    for (int32_t k = 2; k <= n; ++k) {
        C(2 * k - 1) = P(2 * k - 1) / C(2 * k - 2);
        C(2 * k) = P(2 * k) - C(2 * k - 1);
    }
}

} // namespace mt
