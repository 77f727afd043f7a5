// The spline under tension: zero tension equals the cubic spline with the same
// end slopes, high tension approaches the polyline, lines are reproduced with
// estimated slopes, nodes are interpolated, the error codes, and the
// hyperbolic helper functions against their direct forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "numlib/interp/CubicSpline.h"
#include "numlib/interp/TensionSpline.h"
#include "quantrel.h"

namespace {

struct Fit {
    std::vector<double> x, c;
    int32_t ierr = -9;
    double at(double t) const {
        const int32_t n = static_cast<int32_t>(x.size());
        return TCUBVAL(&n, x.data(), c.data(), &t);
    }
};

Fit tension_fit(const std::vector<double>& x, const std::vector<double>& y, double sigma, int32_t islpsw,
                double slp1 = 0.0, double slpn = 0.0) {
    Fit f{x, std::vector<double>(3 * x.size(), 0.0)};
    for (std::size_t i = 0; i < y.size(); ++i) f.c[3 * i] = y[i];
    const int32_t n = static_cast<int32_t>(x.size());
    TCUBSPL(&n, f.x.data(), f.c.data(), &slp1, &slpn, &islpsw, &sigma, &f.ierr);
    return f;
}

const std::vector<double> kX{0.0, 0.5, 1.7, 2.0, 3.1, 4.5, 5.0, 6.2};
const std::vector<double> kY{1.0, 2.5, 0.3, -0.8, 1.9, 2.1, 0.0, 0.7};

TEST(TensionSpline, ZeroTensionIsTheCubicSplineWithGivenSlopes) {
    const double s1 = 0.7, sn = -1.3;
    const Fit f = tension_fit(kX, kY, 0.0, 0, s1, sn);
    ASSERT_EQ(f.ierr, 0);
    const int32_t n = static_cast<int32_t>(kX.size()), one = 1;
    std::vector<double> c(4 * kX.size(), 0.0);
    for (std::size_t i = 0; i < kX.size(); ++i) c[4 * i] = kY[i];
    c[1] = s1;
    c[4 * (kX.size() - 1) + 1] = sn;
    CUBSPL(&n, kX.data(), c.data(), &one, &one);
    for (int k = 0; k <= 124; ++k) {
        const double t = kX.front() + (kX.back() - kX.front()) * k / 124.0;
        EXPECT_NEAR(f.at(t), CUBVAL(&n, kX.data(), c.data(), &t), 1e-12) << t;
    }
    interp::reset_interval_memory();
}

TEST(TensionSpline, SmallTensionIsCloseToZeroTension) {
    const Fit zero = tension_fit(kX, kY, 0.0, 3), tiny = tension_fit(kX, kY, 1e-4, 3);
    for (double t : {0.2, 1.1, 2.6, 4.9, 6.0}) EXPECT_NEAR(tiny.at(t), zero.at(t), 1e-6) << t;
}

// The distance from the polyline falls like the change of slope over the
// scaled tension: ten times the tension, a tenth of the distance.
TEST(TensionSpline, HighTensionApproachesThePolyline) {
    const Fit f = tension_fit(kX, kY, 50.0, 3), g = tension_fit(kX, kY, 500.0, 3);
    ASSERT_EQ(f.ierr, 0);
    double far50 = 0.0, far500 = 0.0;
    for (std::size_t i = 0; i + 1 < kX.size(); ++i)
        for (double a : {0.25, 0.5, 0.75}) {
            const double t = kX[i] + a * (kX[i + 1] - kX[i]);
            const double chord = kY[i] + a * (kY[i + 1] - kY[i]);
            far50 = std::max(far50, std::fabs(f.at(t) - chord));
            far500 = std::max(far500, std::fabs(g.at(t) - chord));
            // No overshoot beyond the two end values of the interval.
            EXPECT_LE(f.at(t), std::max(kY[i], kY[i + 1]) + 1e-9);
            EXPECT_GE(f.at(t), std::min(kY[i], kY[i + 1]) - 1e-9);
        }
    EXPECT_LT(far50, 0.1);
    EXPECT_LT(far500, far50 / 5.0);
    EXPECT_LT(far500, 0.012);
}

TEST(TensionSpline, NodesAndLinesAreReproduced) {
    for (double sigma : {0.0, 1.0, 8.0, -3.0}) {
        const Fit f = tension_fit(kX, kY, sigma, 3);
        for (std::size_t i = 0; i < kX.size(); ++i) EXPECT_NEAR(f.at(kX[i]), kY[i], 1e-12) << sigma;
        std::vector<double> line;
        for (double x : kX) line.push_back(2.0 - 0.75 * x);
        const Fit g = tension_fit(kX, line, sigma, 3);
        for (double t : {-1.0, 0.3, 2.2, 5.9, 7.0}) EXPECT_NEAR(g.at(t), 2.0 - 0.75 * t, 1e-11) << sigma << " " << t;
    }
    // Two points, slopes estimated: the straight line.
    const Fit two = tension_fit({1.0, 3.0}, {4.0, 0.0}, 2.0, 3);
    ASSERT_EQ(two.ierr, 0);
    EXPECT_NEAR(two.at(2.5), 1.0, 1e-12);
    // Three points, slopes estimated, no tension: each end slope is the
    // parabola's through the three points, so y = x^2 comes back whole.
    const Fit three = tension_fit({0.0, 1.0, 3.0}, {0.0, 1.0, 9.0}, 0.0, 3);
    ASSERT_EQ(three.ierr, 0);
    for (double t : {0.5, 2.0, 2.75}) EXPECT_NEAR(three.at(t), t * t, 1e-12) << t;
}

TEST(TensionSpline, ErrorCodes) {
    EXPECT_EQ(tension_fit({1.0}, {2.0}, 1.0, 3).ierr, 1);
    EXPECT_EQ(tension_fit({0.0, 1.0, 1.0, 2.0}, {0, 1, 2, 3}, 1.0, 0).ierr, 2);
    EXPECT_EQ(tension_fit({0.0, 2.0, 1.0, 3.0}, {0, 1, 2, 3}, 1.0, 0).ierr, 2);
    EXPECT_EQ(tension_fit({3.0, 2.0}, {0, 1}, 1.0, 0).ierr, 2);
}

TEST(TensionSpline, HyperbolicHelpersAgreeWithDirectForms) {
    for (double z : {1e-6, 0.01, 0.3, 0.99, 1.0, 2.5, 7.0, 30.0}) {
        const double sinhm = std::sinh(z) / z - 1.0, coshm = std::cosh(z) - 1.0;
        const double coshmm = (std::cosh(z) - 1.0 - z * z / 2.0) / (z * z);
        if (z >= 0.3) {
            EXPECT_NEAR(interp::tension_sinhm(z), sinhm, 1e-12 * std::fabs(sinhm) + 1e-15) << z;
            EXPECT_NEAR(interp::tension_coshmm(z), coshmm, 1e-9 * std::fabs(coshmm)) << z;
        }
        if (z >= 1e-3) EXPECT_NEAR(interp::tension_coshm(z), coshm, (z >= 0.3 ? 1e-12 : 1e-6) * std::fabs(coshm)) << z;
        EXPECT_EQ(interp::tension_sinhm(-z), interp::tension_sinhm(z));
    }
    // Near 0 the leading terms, without cancellation.
    EXPECT_NEAR(interp::tension_sinhm(1e-4) / 1e-8, 1.0 / 6.0, 1e-9);
    EXPECT_NEAR(interp::tension_coshmm(1e-4) / 1e-8, 1.0 / 24.0, 1e-9);
    EXPECT_NEAR(interp::tension_coshm(1e-5) / 1e-10, 0.5, 1e-9);
}

} // namespace
