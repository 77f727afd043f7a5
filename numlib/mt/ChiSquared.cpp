// Chi-squared confidence levels: the upper tail Q(nu/2, chisq/2) of the
// chi-squared distribution by Legendre's continued fraction for the upper
// incomplete gamma function, evaluated from the bottom over K = max(15,
// sqrt(nu)) levels (Abramowitz and Stegun 6.5.31), ln Gamma by Lanczos'
// approximation (Lanczos 1964), and the level x with Q(x) = p by four Newton
// steps on ln Q(x) = ln p, d ln Q / dx = -1 / (b x).
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "numlib/mt/RhoPlusLeaves.h"

namespace mt {

namespace {

constexpr int32_t kMinLevels = 15;
constexpr int32_t kNewtonSteps = 4;

void warn_below_nu() {
    std::fputs(" chiq may be unreliable if chisq < nu\n", stdout);
    std::fflush(stdout);
}

struct Tail {
    double b;  // the continued fraction
    double q;
};

Tail tail(int32_t nu, double a, double y) {
    const int32_t levels = std::max(kMinLevels, static_cast<int32_t>(std::sqrt(static_cast<float>(nu))));
    double b = 1.0 / y;
    for (int32_t k = levels; k >= 1; --k) b = 1.0 / (y + (k - a) / (1.0 + k * b));
    return {b, std::exp(a * std::log(y) - y - LOG_GAMMA(a)) * b};
}

} // namespace

double LOG_GAMMA(double x) {
    static constexpr double kCoefficients[6] = {76.18009173, -86.50532033, 24.01409822,
                                                -1.231739516, 0.00120858003, -0.00000536382};
    const double a = x - 1.0;
    const double t = a + 5.5;
    double s = 1.0;
    for (int k = 0; k < 6; ++k) s += kCoefficients[k] / (a + (k + 1));
    return std::log(2.50662827465 * s) + ((a + 0.5) * std::log(t) - t);
}

double CHISQ_TAIL(int32_t nu, double chisq) {
    const double a = nu / 2.0;
    const double y = chisq / 2.0;
    if (nu > chisq) warn_below_nu();
    return tail(nu, a, y).q;
}

double CHISQ_LEVEL(int32_t nu, double p) {
    const float nf = static_cast<float>(nu);
    double x = static_cast<double>(nf + std::sqrt(18.0f * nf));
    for (int32_t step = 0; step < kNewtonSteps; ++step) {
        const double a = nu / 2.0;
        const double y = x / 2.0;
        if (nu > x) warn_below_nu();
        const Tail t = tail(nu, a, y);
        x = x - std::log(t.q / p) / (-1.0 / (t.b * x));
    }
    return x;
}

} // namespace mt
