// Wavenumber kernels of the potential-field filters. Continuation, derivative,
// integration and reduction to the pole follow Blakely, R. J. (1995),
// "Potential Theory in Gravity and Magnetic Applications", ch. 12 (eqs.
// 12.6-12.13, 12.31-12.32); the stabilised low-latitude forms and the tapers
// are this library's own.
#include "numlib/transforms/Kernels.h"

#include <cmath>

namespace transforms {

namespace {

using cf = std::complex<float>;
using cd = std::complex<double>;

// Length of the wavenumber vector in cycles per grid interval. Kernels that need radians multiply
// it by two_pi themselves.
double radius(double kx, double ky)
{
    return std::sqrt(kx * kx + ky * ky);
}

float f(double v)
{
    return static_cast<float>(v);
}

// Widening happens after a single-precision result is formed, so it adds no digits. It only lets
// the later factors be applied in double.
cd widen(cf z)
{
    return {static_cast<double>(z.real()), static_cast<double>(z.imag())};
}

// 1 / (a b) of two single-precision complex numbers: the product in single
// precision, the reciprocal in double, rounded back.
cf reciprocal_product(cf a, cf b)
{
    const cf p = a * b;
    const cd q = 1.0 / widen(p);
    return {f(q.real()), f(q.imag())};
}

} // namespace

// Linear high-cut taper: 1 up to hf / 8, falling to 0 at 0.5. With a cutoff of 0.8 the ramp starts
// at 0.1, and k = 0.3 gives 1 - 0.2 / 0.4 = 0.5. The fmax keeps the lattice corners, where k
// exceeds 0.5, at 0 instead of negative.
double taper_hf(const TrsParameterBlock& r, double k)
{
    const double hf = r.hf_cutoff;
    // The negated test also switches the taper off for a NaN cutoff. The upper limit of 1 keeps k0
    // at or below 0.125, so the ramp's divisor stays positive.
    if (!(hf > 0.0 && hf <= 1.0))
        return 1.0;
    const double k0 = hf / 8.0;
    if (k < k0)
        return 1.0;
    return std::fmax(0.0, 1.0 - (k - k0) / (0.5 - k0));
}

// Linear low-cut taper: 0 below lf / 20, 1 from lf / 10 on. With a cutoff of 0.4 these limits are
// 0.02 and 0.04, and k = 0.03 gives 0.5. While it is on, the zero wavenumber, and so the mean
// level, is removed.
double taper_lf(const TrsParameterBlock& r, double k)
{
    const double lf = r.lf_cutoff;
    if (lf <= 0.0)
        return 1.0;
    if (k < lf / 20.0)
        return 0.0;
    if (k < lf / 10.0)
        return std::fmin(1.0, (k - lf / 20.0) / (lf / 20.0));
    return 1.0;
}

double fft_rolloff(const TrsParameterBlock& r, double kx, double ky)
{
    const double rr = radius(kx, ky);
    // Width of the default ramp below 0.5. A cutoff of 0.8 gives e = 0.1 and f0 = 0.4, so rr =
    // 0.45 yields 0.5 in the default case.
    const double e = r.hf_cutoff > 0.0f ? static_cast<double>(r.hf_cutoff) / 8.0 : 0.0625;
    const double f0 = 0.5 - e;
    double g;
    if (rr < kTiny) {
        g = 1.0;
    } else if (rr > 0.5) {
        g = 0.0;
    } else {
        // Each window starts at 1 and is cut to 0 beyond 0.5, but not all arrive there smoothly:
        // case 2 is still about 0.405 at rr = 0.5 and case 4 is 0.08, while cases 1 and 3 reach 0.
        // The kTiny branch above keeps x away from zero in case 2.
        switch (r.o(1)) {
        case 1: g = 1.0 - rr / 0.5; break;
        case 2: {
            const double x = r.pi * rr;
            g = (std::sin(x) / x) * (std::sin(x) / x);
            break;
        }
        case 3: g = (1.0 - std::cos((1.0 - rr / 0.5) * r.pi)) * 0.5; break;
        case 4: g = 0.54 - 0.46 * std::cos((1.0 - rr / 0.5) * r.pi); break;
        default: g = rr <= f0 ? 1.0 : std::fmax(0.0, 1.0 - (rr - f0) / e); break;
        }
    }
    // The complement turns the low-pass into a high-pass: 0 at the zero wavenumber and 1 beyond
    // 0.5.
    return r.o(2) == 1 ? 1.0 - g : g;
}

// Multiplies by exp(-p(1) K), K in radians per interval: a positive distance damps short
// wavelengths, a negative one amplifies them. The amplification is held at 20, which is reached
// once |p(1)| K is about 3.
double fft_continuation(const TrsParameterBlock& r, double kx, double ky)
{
    const double big_k = r.two_pi * radius(kx, ky);
    const double v = std::exp(-static_cast<double>(r.p(1)) * big_k);
    return r.p(1) < 0.0f ? std::fmin(v, 20.0) : v;
}

// Dividing K by the geometric mean of the cell sizes turns radians per interval into radians per
// ground unit before the power is taken, so fractional orders work as well.
double fft_vertical_derivative(const TrsParameterBlock& r, double kx, double ky)
{
    const double big_k = r.two_pi * radius(kx, ky);
    return std::pow(big_k / std::sqrt(r.cell_dx * r.cell_dy), static_cast<double>(r.p(1)));
}

// Equals exp(-p(1) K) - exp(-(p(1) + p(2)) K), the difference of two continuations whose distances
// are p(2) apart. It is 0 at the zero wavenumber.
double fft_depth_band(const TrsParameterBlock& r, double kx, double ky)
{
    const double big_k = r.two_pi * radius(kx, ky);
    return std::exp(-static_cast<double>(r.p(1)) * big_k) * (1.0 - std::exp(-static_cast<double>(r.p(2)) * big_k));
}

double fft_depth_band_k(const TrsParameterBlock& r, double kx, double ky)
{
    const double big_k = r.two_pi * radius(kx, ky);
    return big_k * fft_depth_band(r, kx, ky);
}

// What is left of exp(x) after its Taylor polynomial through order o(1) is taken away. For x = -1
// and o(1) = 2 the sum is 1 - 1 + 0.5 = 0.5 and the result about -0.132. Each term is built from
// the one before, so no factorial is formed.
double fft_continuation_remainder(const TrsParameterBlock& r, double kx, double ky)
{
    const double x = -static_cast<double>(r.p(1)) * r.two_pi * radius(kx, ky);
    double term = 1.0, sum = 1.0;
    for (int i = 1; i <= r.o(1); ++i) {
        term = term * x / i;
        sum += term;
    }
    return std::exp(x) - sum;
}

double fft_integration(const TrsParameterBlock& r, double kx, double ky)
{
    const double k = radius(kx, ky);
    const double lf = r.lf_cutoff;
    const bool lf_on = lf > 0.0 && lf <= 1.0;
    // The power law below divides by k, so the zero wavenumber needs a value of its own: 0 when
    // the low cut is on, otherwise 1.
    if (k < kTiny)
        return lf_on ? 0.0 : 1.0;
    double v = std::sqrt(r.cell_dx * r.cell_dy) / std::pow(r.two_pi * k, static_cast<double>(r.p(1)));
    // The factor simplifies to k / (lf / 8). With lf = 0.8 the ramp ends at 0.1, and k = 0.025
    // keeps a quarter of the response.
    if (lf_on && k < lf / 8.0)
        v *= std::fmax(0.0, 1.0 - (lf / 8.0 - k) / (lf / 8.0));
    return v;
}

double fft_strike(const TrsParameterBlock& r, double kx, double ky)
{
    const double big_k = r.two_pi * radius(kx, ky);
    if (big_k <= kTiny)
        return 1.0;
    // A wavenumber and its opposite describe the same strike, so the angle from the azimuth is
    // folded into -90 to 90 degrees: 170 with azimuth 20 gives 150, folded to -30.
    double d = std::atan2(ky, kx) / r.deg_to_rad - static_cast<double>(r.azimuth);
    if (std::fabs(d) > 90.0)
        d += d < 0.0 ? 180.0 : -180.0;
    const double a = std::fabs(d);
    const double b = r.p(1), w = r.p(2);
    const double lo = static_cast<double>(r.p(1) - r.p(2)), hi = static_cast<double>(r.p(1) + r.p(2));
    double g;
    // Rejects angles below b - w, passes those from b + w, and joins them by a half sine that is
    // 0.5 at b. For b = 30 and w = 10, an angle of 25 gives about 0.146 and 35 about 0.854. With w
    // = 0 one of the first two branches always applies, so the division by w is not reached.
    if (a < lo)
        g = 0.0;
    else if (a >= hi)
        g = 1.0;
    else if (a > b)
        g = std::fabs(std::sin((a - b) / w * 90.0 * r.deg_to_rad) + 1.0) * 0.5;
    else
        g = std::fabs(1.0 - std::sin((b - a) / w * 90.0 * r.deg_to_rad)) * 0.5;
    // Fades the rejection out towards long wavelengths, where direction is poorly defined: as K
    // goes to 0 the response goes to 1. For g = 0 and p(3) K = 0.693 it is 0.5.
    if (r.p(3) > 0.0f)
        g = 1.0 - (1.0 - g) * (1.0 - std::exp(-static_cast<double>(r.p(3)) * big_k));
    return g;
}

// The response depends on the direction of the wavenumber only, not on its length. o(2) <= 0
// selects a ratio and a positive o(2) its reciprocal, with 0 where the divisor vanishes. For case
// 4 and u = v these are -0.5 and -2.
double fft_tensor_transform(const TrsParameterBlock& r, double kx, double ky)
{
    const double big_k = r.two_pi * radius(kx, ky);
    if (big_k <= kTiny)
        return 0.0;
    const double c = r.direction_cos, s = r.direction_sin;
    const double u = kx * c + ky * s, v = -kx * s + ky * c;
    const double u2 = u * u, v2 = v * v;
    const bool neg = r.o(2) <= 0;
    auto ratio = [](double n, double d) { return d > 0.0 ? n / d : 0.0; };
    switch (std::abs(r.o(2))) {
    case 4:
        if (neg)
            return ratio(-u * v, u2 + v2);
        return std::fabs(u * v) > 0.0 ? -(u2 + v2) / (u * v) : 0.0;
    case 3:
        if (neg)
            return ratio(-(u2 - v2), u2 + v2);
        return std::fabs(u2 - v2) > 0.0 ? -(u2 + v2) / (u2 - v2) : 0.0;
    case 2:
        return neg ? ratio(u2 + 2.0 * v2, u2 + v2) : ratio(u2 + v2, u2 + 2.0 * v2);
    default:
        return neg ? ratio(2.0 * u2 + v2, u2 + v2) : ratio(u2 + v2, 2.0 * u2 + v2);
    }
}

std::complex<double> fft_directional_derivative(const TrsParameterBlock& r, double kx, double ky)
{
    const float k = f(radius(kx, ky));
    if (k > 1.0f)
        return {0.0, 0.0};
    // Wavenumber along the chosen direction in radians per ground unit. The sine goes with kx
    // here, whereas fft_tensor_transform pairs the cosine with it.
    const float u = f(r.two_pi * (kx * r.direction_sin / r.cell_dx + ky * r.direction_cos / r.cell_dy));
    const float order = r.p(1);
    cf z;
    if (u == 0.0f) {
        z = cf(0.0f, 0.0f);
    } else if (order >= 1.0f && order <= 4.0f && order == std::floor(order)) {
        // Whole orders: (i u)^n by products, i^n cycling through i, -1, -i, 1.
        float m = u;
        for (int k = 2; k <= static_cast<int>(order); ++k)
            m *= u;
        switch (static_cast<int>(order)) {
        case 1: z = cf(0.0f, m); break;
        case 2: z = cf(-m, 0.0f); break;
        case 3: z = cf(0.0f, -m); break;
        default: z = cf(m, 0.0f); break;
        }
    } else {
        // Other orders use the principal branch of the complex power. Opposite signs of u then
        // give conjugate values, so the filtered grid of a real input stays real: order 0.5 gives
        // 1.41 + 1.41i for u = 4 and 1.41 - 1.41i for u = -4.
        z = std::pow(cf(0.0f, u), cf(order, 0.0f));
    }
    return widen(z) * taper_hf(r, k);
}

std::complex<double> fft_reduce_to_pole(const TrsParameterBlock& r, double kx, double ky)
{
    if (std::fabs(kx) < kTiny && std::fabs(ky) < kTiny)
        return {1.0, 0.0};
    const double k = radius(kx, ky);
    const auto& fd = r.field_direction;
    const auto& md = r.magnetisation_direction;
    // Horizontal parts of the two unit directions along the wavenumber. The response is 1 / ((fz +
    // i hf)(mz + i hm)), which grows without bound when a direction is nearly horizontal and
    // perpendicular to the wavenumber.
    const float hf = f((fd[0] * kx + fd[1] * ky) / k), hm = f((md[0] * kx + md[1] * ky) / k);
    const cf q = reciprocal_product(cf(f(fd[2]), hf), cf(f(md[2]), hm));
    const double inc = r.p(2), dec = r.p(1);
    // Low-latitude form: the operator for 45 degrees of the same sign is blended as w (q45 + 1) -
    // 1 with w = |sin 2 inc|. At 45 degrees w is 1 and q45 remains; at 15 degrees w is 0.5; at the
    // equator the response is -1 everywhere, so it stays bounded.
    if (r.o(2) == 1 && std::fabs(inc) < 45.0) {
        const double i45 = (inc < 0.0 ? -45.0 : 45.0) * r.deg_to_rad, d = dec * r.deg_to_rad;
        const double a = std::cos(i45) * std::sin(d), b = std::cos(i45) * std::cos(d), c = std::sin(i45);
        const float h = f((a * kx + b * ky) / k);
        const cf th(f(c), h);
        const cf q45 = reciprocal_product(th, th);
        const double w = std::fabs(std::sin(static_cast<double>(2.0f * r.p(2)) * r.deg_to_rad));
        return {w * q45.real() + w - 1.0, w * q45.imag()};
    }
    return widen(q);
}

std::complex<double> fft_reduce_to_equator(const TrsParameterBlock& r, double kx, double ky)
{
    if (std::fabs(kx) < kTiny && std::fabs(ky) < kTiny)
        return {1.0, 0.0};
    const double k = radius(kx, ky);
    const auto& fd = r.field_direction;
    const auto& md = r.magnetisation_direction;
    cf q;
    if (r.o(2) == 1 && std::fabs(r.p(2)) < 30.0f) {
        const double fz = fd[2];
        double a = 0.5, b = 0.5;
        // Up to |fz| = 0.25 both directions weigh the same. Above it the weights move towards 1
        // and 0, reached at |fz| = 0.5, the sine of 30 degrees where this branch ends. |fz| =
        // 0.3125 gives s = 0.25, a = 0.75 and b = 0.25.
        if (std::fabs(fz) > 0.25) {
            const double s = (std::fabs(fz) - 0.25) * 4.0;
            a = (1.0 + std::sqrt(s)) / 2.0;
            b = (1.0 - std::sqrt(s)) / 2.0;
        }
        // h1 is the field's horizontal part along the wavenumber, h2 the same with that part
        // turned by 90 degrees. The weights a1 and b1 shrink with the term they multiply, so the
        // term that is close to singular contributes little and the other one takes over.
        const double h1 = (fd[0] * kx + fd[1] * ky) / k, h2 = (fd[0] * ky - fd[1] * kx) / k;
        const double a1 = (fz * fz + h1 * h1) * a, b1 = (fz * fz + h2 * h2) * b;
        const cf t1(f(fz), f(h1)), t2(f(fz), f(h2));
        const cd v = (a1 * a1 / widen(t1 * t1) + b1 * b1 / widen(t2 * t2)) / (a1 * a1 + b1 * b1);
        q = cf(f(v.real()), f(v.imag()));
    } else {
        const float hf = f((fd[0] * kx + fd[1] * ky) / k), hm = f((md[0] * kx + md[1] * ky) / k);
        q = reciprocal_product(cf(f(fd[2]), hf), cf(f(md[2]), hm));
    }
    // The factor -(ky / k)^2 is the square of i ky / k, the response of a horizontal field
    // pointing along y. Applied to the pole reduction it moves the result to the equator.
    return -(ky * ky / (kx * kx + ky * ky)) * widen(q);
}

// Works with q = k^2 and unnormalised projections a and b, so k itself is needed only once as a
// root. Both parts scale as 1 / k: doubling the wavenumber halves the response. At zero dn would
// vanish, hence the fixed value there.
std::complex<double> fft_pseudo_gravity(const TrsParameterBlock& r, double kx, double ky)
{
    if (std::fabs(kx) < kTiny && std::fabs(ky) < kTiny)
        return {1.0 / r.two_pi, 0.0};
    const auto& fd = r.field_direction;
    const auto& md = r.magnetisation_direction;
    const double a = fd[0] * kx + fd[1] * ky, b = md[0] * kx + md[1] * ky, q = kx * kx + ky * ky;
    const double dn = (a * a + r.down_products[0] * q) * (b * b + r.down_products[1] * q);
    return {(r.down_products[2] * q - a * b) * std::sqrt(q) / (r.two_pi * dn),
            (md[2] * a + fd[2] * b) * q / (r.two_pi * dn)};
}

std::complex<double> fft_phase_flip(const TrsParameterBlock& r, double kx, double ky)
{
    if (r.two_pi * radius(kx, ky) <= kTiny)
        return {0.0, 0.0};
    double t = std::atan2(ky, kx) / r.deg_to_rad - 90.0;
    const double p1 = r.p(1);
    if (std::fabs(t - p1) > 180.0)
        t += t >= 0.0 ? -360.0 : 360.0;
    const double d = std::fabs(t - p1);
    if (d < 89.0)
        return {0.0, -1.0};
    // Between 89 and 91 degrees a cubic joins -1 to 1 without a step: 90.5 gives 0.125. Opposite
    // wavenumbers have d and 180 - d, hence conjugate responses.
    if (d <= 91.0)
        return {0.0, (d - 90.0) * (d - 90.0) * (d - 90.0)};
    return {0.0, 1.0};
}

std::complex<double> fft_apparent_susceptibility(const TrsParameterBlock& r, double kx, double ky)
{
    const double big_k = r.two_pi * radius(kx, ky);
    const double depth = r.p(7) * big_k;
    // Downward continuation by p(7), with the gain held near 20: exp(3) is about 20.1, and larger
    // exponents get 20.
    const double e = depth <= 3.0 ? std::exp(depth) : 20.0;
    // Response of averaging over a width of p(6) intervals. Dividing by it restores amplitude: for
    // p(6) = 1 and kx = 0.5 it is 0.637, a gain of 1.57. The limit 1 replaces 0 / 0 near zero.
    auto sinc = [&](double kk) {
        const double x = r.pi * r.p(6) * kk;
        return std::fabs(x) < kTiny ? 1.0 : std::sin(x) / x;
    };
    const double s = sinc(kx) * sinc(ky);
    const cd rtp = fft_reduce_to_pole(r, kx, ky);
    return rtp * (e / s / r.two_pi / static_cast<double>(r.p(5)));
}

namespace {

// The a, b terms of the field-component kernels (with the low-latitude
// replacement of the field's inclination by +-30 degrees).
void component_terms(const TrsParameterBlock& r, double kx, double ky, double k, double& a, double& b)
{
    const auto& fd = r.field_direction;
    if (r.o(2) == 1 && std::fabs(r.p(2)) < 30.0f) {
        // With 30 degrees, a is 0.5 k for either sign, so a^2 + b^2 cannot vanish for a nonzero
        // wavenumber even when the field is horizontal.
        const double i30 = (r.p(2) >= 0.0f ? 30.0 : -30.0) * r.deg_to_rad;
        const double d = static_cast<double>(r.p(1)) * r.deg_to_rad;
        a = std::fabs(std::sin(i30)) * k;
        b = std::cos(i30) * std::sin(d) * kx + std::cos(i30) * std::cos(d) * ky;
    } else {
        a = std::fabs(fd[2]) * k;
        b = fd[0] * kx + fd[1] * ky;
    }
}

// Evaluates -i c / (a + i b), with c = kx or ky, written out in real arithmetic. All three terms
// scale with k, so only the direction and taper_lf shape the response.
cd component(const TrsParameterBlock& r, double kx, double ky, bool y_form)
{
    const double k = radius(kx, ky);
    if (k <= 0.0)
        return {0.0, 0.0};
    double a, b;
    component_terms(r, kx, ky, k, a, b);
    const float af = f(a), bf = f(b), c = f(y_form ? ky : kx);
    const float den = af * af + bf * bf;
    const cf z(-c * bf / den, -c * af / den);
    return widen(z) * taper_lf(r, k);
}

} // namespace

std::complex<double> fft_rtp_derivative(const TrsParameterBlock& r, double kx, double ky)
{
    return component(r, kx, ky, false);
}

std::complex<double> fft_rtp_derivative_y(const TrsParameterBlock& r, double kx, double ky)
{
    return component(r, kx, ky, true);
}

// Gives 1 / (a / k + i b / k), the vertical counterpart of the two derivative kernels: each of
// them equals this value times -i kx / k or -i ky / k. All three share component_terms and
// taper_lf, so they stay consistent with each other.
std::complex<double> fft_rtp_direction(const TrsParameterBlock& r, double kx, double ky)
{
    const double k = radius(kx, ky);
    if (k <= 0.0)
        return {0.0, 0.0};
    double a, b;
    component_terms(r, kx, ky, k, a, b);
    const float af = f(a / k), h = f(b / k);
    const cf z = cf(1.0f, 0.0f) / cf(af, h);
    return widen(z) * taper_lf(r, k);
}

} // namespace transforms
