// The spline under tension (see TensionSpline.h).
//
// Cline, A. K. (1974), "Scalar- and planar-valued curve fitting using splines
// under tension", Comm. ACM 17(4), 218-223. Between break points the curve
// solves f'''' - s^2 f'' = 0; its second-derivative terms YP follow from a
// tridiagonal system whose coefficients per interval h are (with g = s h)
//   diag  = (coshm(g) - sinhm(g)) / (s g (1 + sinhm(g))),
//   sdiag = sinhm(g) / (s g (1 + sinhm(g)))   (h/3 and h/6 when s = 0),
// and whose end rows carry the slopes, given or estimated from three points.
#include "numlib/interp/TensionSpline.h"

#include <algorithm>
#include <cmath>

#include "numlib/support/OneBased.h"
#include "quantrel.h"

namespace interp {

namespace {

// Below this magnitude the functions come from their Taylor series (terms to
// z^16, relative error far below 1e-12 there).
constexpr double kSeriesBelow = 1.0;

} // namespace

double tension_sinhm(double z) {
    z = std::fabs(z);
    if (z < kSeriesBelow) {
        // sum over k >= 1 of z^(2k) / (2k+1)!
        const double z2 = z * z;
        double term = 1.0, sum = 0.0;
        for (int k = 1; k <= 8; ++k) {
            term *= z2 / ((2.0 * k) * (2.0 * k + 1.0));
            sum += term;
        }
        return sum;
    }
    return std::sinh(z) / z - 1.0;
}

double tension_coshm(double z) {
    const double half = std::sinh(std::fabs(z) / 2.0);
    return 2.0 * half * half;
}

double tension_coshmm(double z) {
    z = std::fabs(z);
    if (z < kSeriesBelow) {
        // sum over k >= 2 of z^(2k-2) / (2k)!
        const double z2 = z * z;
        double term = z2 / 24.0, sum = term;
        for (int k = 2; k <= 8; ++k) {
            term *= z2 / ((2.0 * k + 1.0) * (2.0 * k + 2.0));
            sum += term;
        }
        return sum;
    }
    return (tension_coshm(z) - z * z / 2.0) / (z * z);
}

int32_t& tension_interval_memory() {
    static int32_t remembered = 1;
    return remembered;
}

void reset_tension_interval_memory() { tension_interval_memory() = 1; }

namespace {

// Matrix terms of one interval of length h.
void terms(double s, double h, double& diag, double& sdiag) {
    if (s == 0.0) {
        diag = h / 3.0;
        sdiag = h / 6.0;
        return;
    }
    const double g = s * h;
    const double sinhm = tension_sinhm(g), coshm = tension_coshm(g);
    const double denominator = s * g * (1.0 + sinhm);
    diag = (coshm - sinhm) / denominator;
    sdiag = sinhm / denominator;
}

// Coefficients of an end slope from the distances d1, d2 of the next two points.
void end_slope_coefficients(double d1, double d2, double s, int32_t n, double& c1, double& c2, double& c3) {
    c3 = 0.0;
    if (n == 2) {
        c1 = -1.0 / d1;
        c2 = 1.0 / d1;
        return;
    }
    if (s == 0.0) {
        c1 = -(d1 + d2) / (d1 * d2);
        c2 = d2 / (d1 * (d2 - d1));
        c3 = -d1 / (d2 * (d2 - d1));
        return;
    }
    const double p = s * (d2 + d1) / 2.0, m = s * (d2 - d1) / 2.0;
    const double grow = 2.0 * p * m * (1.0 + tension_sinhm(p)) * (1.0 + tension_sinhm(m));
    const double coshm1 = tension_coshm(s * d1), coshm2 = tension_coshm(s * d2);
    const double denominator = coshm1 * (d2 - d1) - d1 * grow;
    c1 = grow / denominator;
    c2 = -coshm2 / denominator;
    c3 = coshm1 / denominator;
}

} // namespace

int32_t tension_spline_fit(int32_t n, const double* x_first, double* c_first, double slp1, double slpn,
                           int32_t islpsw, double sigma) {
    // 1. The table and the scaled tension.
    if (n < 2) return kTensionTooFewPoints;
    const numlib::OneBased<const double> x(x_first, n);
    const numlib::OneBased2D<double> c(c_first, 3, n);
    if (!(x(n) > x(1))) return kTensionNotIncreasing;
    const double s = std::fabs(sigma) * (n - 1) / (x(n) - x(1));
    auto y = [&](int32_t i) -> double { return c(1, i); };

    // 2. The left end slope.
    double left = slp1;
    if (islpsw != kBothSlopesGiven && islpsw != kFirstSlopeGiven) {
        const double d1 = x(2) - x(1);
        const double d2 = n > 2 ? x(3) - x(1) : 2.0 * d1;
        if (d1 <= 0.0 || d2 <= d1) return kTensionNotIncreasing;
        double c1, c2, c3;
        end_slope_coefficients(d1, d2, s, n, c1, c2, c3);
        left = c1 * y(1) + c2 * y(2) + (n > 2 ? c3 * y(3) : 0.0);
    }
    // 3. The right end slope.
    double right = slpn;
    if (islpsw != kBothSlopesGiven && islpsw != kLastSlopeGiven) {
        const double e1 = x(n) - x(n - 1);
        const double e2 = n > 2 ? x(n) - x(n - 2) : 2.0 * e1;
        if (e1 <= 0.0 || e2 <= e1) return kTensionNotIncreasing;
        double c1, c2, c3;
        end_slope_coefficients(-e1, -e2, s, n, c1, c2, c3);
        right = c1 * y(n) + c2 * y(n - 1) + (n > 2 ? c3 * y(n - 2) : 0.0);
    }

    // 4. Forward elimination; row 3 of C holds the working values W.
    double h = x(2) - x(1);
    if (h <= 0.0) return kTensionNotIncreasing;
    double dx1 = (y(2) - y(1)) / h;
    double diag1 = 0.0, sdiag1 = 0.0;
    terms(s, h, diag1, sdiag1);
    c(2, 1) = (dx1 - left) / diag1;
    c(3, 1) = sdiag1 / diag1;
    for (int32_t i = 2; i <= n - 1; ++i) {
        h = x(i + 1) - x(i);
        if (h <= 0.0) return kTensionNotIncreasing;
        const double dx2 = (y(i + 1) - y(i)) / h;
        double diag2 = 0.0, sdiag2 = 0.0;
        terms(s, h, diag2, sdiag2);
        const double q = diag1 + diag2 - sdiag1 * c(3, i - 1);
        c(2, i) = (dx2 - dx1 - sdiag1 * c(2, i - 1)) / q;
        c(3, i) = sdiag2 / q;
        dx1 = dx2;
        diag1 = diag2;
        sdiag1 = sdiag2;
    }
    c(2, n) = (right - dx1 - sdiag1 * c(2, n - 1)) / (diag1 - sdiag1 * c(3, n - 1));

    // 5. Back substitution, 6. the tension for the evaluation.
    for (int32_t i = n - 1; i >= 1; --i) c(2, i) -= c(3, i) * c(2, i + 1);
    c(3, 1) = s;
    return kTensionFitted;
}

double tension_spline_value(int32_t n, const double* x_first, const double* c_first, double t) {
    if (n < 2) return n == 1 ? c_first[0] : 0.0;
    const numlib::OneBased<const double> x(x_first, n);
    const numlib::OneBased2D<const double> c(c_first, 3, n);

    // 1. The interval, from the remembered one.
    int32_t& remembered = tension_interval_memory();
    int32_t i = remembered;
    if (i >= n || i < 1) i = std::max(n / 2, 1);
    if (i >= n) i = n - 1;
    const auto bisect = [&](int32_t lo, int32_t hi) {
        for (;;) {
            const int32_t m = (lo + hi) / 2;
            if (t < x(m))
                hi = m;
            else if (t > x(m + 1))
                lo = m + 1;
            else
                return m;
            if (lo >= hi) return lo;
        }
    };
    if (t < x(i)) {
        i = t <= x(2) ? 1 : bisect(2, i);
    } else if (!(t <= x(i + 1))) {
        i = t >= x(n - 1) ? n - 1 : bisect(i + 1, n - 1);
    }
    remembered = i;

    // 2. The chord plus the tension correction.
    const double a = t - x(i), b = x(i + 1) - t, h = x(i + 1) - x(i);
    const double chord = (c(1, i + 1) * a + c(1, i) * b) / h;
    const double s = c(3, 1);
    if (s == 0.0) return chord - a * b * (c(2, i + 1) * (a + h) + c(2, i) * (b + h)) / (6.0 * h);
    const double sh = tension_sinhm(s * h);
    return chord + (c(2, i + 1) * a * (tension_sinhm(s * a) - sh) + c(2, i) * b * (tension_sinhm(s * b) - sh)) /
                       (s * h * s * (1.0 + sh));
}

} // namespace interp

extern "C" QUANTREL_API void TCUBSPL(const int32_t* n, const double* x, double* c, const double* slp1,
                                     const double* slpn, const int32_t* islpsw, const double* sigma, int32_t* ierr) {
    if (!ierr) return;
    if (!n || !slp1 || !slpn || !islpsw || !sigma) {
        *ierr = interp::kTensionTooFewPoints;
        return;
    }
    if (*n >= 2 && (!x || !c)) {
        *ierr = interp::kTensionTooFewPoints;
        return;
    }
    *ierr = interp::tension_spline_fit(*n, x, c, *slp1, *slpn, *islpsw, *sigma);
}

extern "C" QUANTREL_API double TCUBVAL(const int32_t* n, const double* x, const double* c, const double* t) {
    if (!n || !x || !c || !t || *n < 1) return 0.0;
    return interp::tension_spline_value(*n, x, c, *t);
}
