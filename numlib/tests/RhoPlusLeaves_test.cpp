// The small routines of the Rho+ family: chi-squared levels against scipy,
// continued fractions against exact rationals, Householder least squares
// against numpy's lstsq, comb sort, positive range, trimmed length and the
// monotonic check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "numlib/mt/RhoPlusLeaves.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

// Extraction stops at the first token that does not read as a number, so a Python error text or a
// short output gives a shorter vector. The chi-squared and least-squares tests therefore check the
// count before they index into it.
std::vector<double> parse(const std::string& text) {
    std::istringstream in(text);
    std::vector<double> v;
    double x;
    while (in >> x) v.push_back(x);
    return v;
}

TEST(ChiSquared, LevelsAndTailsMatchScipy) {
    struct Case { int nu; double p; };
    const std::vector<Case> cases{{1, 0.05}, {10, 0.05}, {100, 0.05}, {2, 0.01}, {202, 0.05}, {400, 0.05}, {50, 0.1}};
    std::string script = "from scipy.stats import chi2\n";
    // Each case prints its level and then its tail, which puts them at expected[2 * i] and
    // expected[2 * i + 1]. std::to_string keeps six decimals, enough to pass 0.05, 0.01 and 0.1
    // unchanged.
    for (const Case& c : cases)
        script += "print(repr(float(chi2.isf(" + std::to_string(c.p) + ", " + std::to_string(c.nu) + "))), repr(float(chi2.sf(" +
                  std::to_string(c.nu) + "*1.5, " + std::to_string(c.nu) + "))))\n";
    testsupport::TempDir dir;
    const auto printed = oracle::run_python(dir, script);
    ASSERT_TRUE(printed.has_value());
    const std::vector<double> expected = parse(*printed);
    ASSERT_EQ(expected.size(), 2 * cases.size());
    testing::internal::CaptureStdout();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const double level = mt::CHISQ_LEVEL(cases[i].nu, cases[i].p);
        EXPECT_NEAR(level, expected[2 * i], 1e-4 * expected[2 * i]) << "nu " << cases[i].nu;
        const double tail = mt::CHISQ_TAIL(cases[i].nu, 1.5 * cases[i].nu);
        // The absolute term is needed for large nu: at nu 400 the tail beyond 600 is far smaller
        // than 1e-5, where a purely relative tolerance would ask for much more.
        EXPECT_NEAR(tail, expected[2 * i + 1], 1e-5 + 1e-4 * expected[2 * i + 1]) << "nu " << cases[i].nu;
    }
    // Every level in the table and every 1.5 * nu lies above nu, so no warning line may appear.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(ChiSquared, WarningLinesBelowNuAndTheNaNOfASmallNu) {
    testing::internal::CaptureStdout();
    // The median for nu 10 is 9.342, just below nu, so the search for the level passes through the
    // warning region and prints the line twice.
    EXPECT_NEAR(mt::CHISQ_LEVEL(10, 0.5), 9.342, 1e-3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              " chiq may be unreliable if chisq < nu\n chiq may be unreliable if chisq < nu\n");
    testing::internal::CaptureStdout();
    EXPECT_NEAR(mt::CHISQ_TAIL(10, 5.0), 0.8912, 1e-4);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " chiq may be unreliable if chisq < nu\n");
    testing::internal::CaptureStdout();
    // For nu 1 the level at 0.5 would be about 0.455, again below nu. Here the expected result is
    // NaN after a single warning, not a number.
    EXPECT_TRUE(std::isnan(mt::CHISQ_LEVEL(1, 0.5)));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " chiq may be unreliable if chisq < nu\n");
}

TEST(ContinuedFraction, AgreesWithThePartialFractionsInExactRationals) {
    // Evaluate both forms at several s in Python's exact fractions, from the
    // coefficients this routine gives (as exact binary fractions).
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(0.1, 3.0);
    testsupport::TempDir dir;
    for (int n : {1, 2, 3, 5, 8}) {
        std::vector<double> pairs(2 * n), c(2 * n);
        double pole = 0.0;
        for (int k = 0; k < n; ++k) {
            pairs[2 * k] = u(rng);
            // Adding at least 0.1 each time keeps the poles positive and strictly increasing, so s
            // + lk cannot be zero at the s values used, including s = 0.
            pole += u(rng);
            pairs[2 * k + 1] = pole;
        }
        // The routine overwrites its pairs, so the script must be built from this copy.
        const std::vector<double> original = pairs;
        mt::CONTINUED_FRACTION_COEFFS(n, pairs.data(), c.data());
        std::ostringstream script;
        // Seventeen significant digits let Python read back the identical double, which Fraction
        // then holds exactly.
        script.precision(17);
        script << "from fractions import Fraction as F\n";
        script << "a=[";
        for (int k = 0; k < n; ++k) script << "F(" << original[2 * k] << "),";
        script << "]\nl=[";
        for (int k = 0; k < n; ++k) script << "F(" << original[2 * k + 1] << "),";
        script << "]\nc=[";
        for (double v : c) script << "F(" << v << "),";
        // The fraction is evaluated from its innermost term outwards: c[k] is divided by s + t for
        // even k and by 1 + t for odd k, and c[0] closes it with s + t. For n = 1 the loop is
        // empty, leaving c[0]/(s + c[1]).
        script << "]\n"
                  "for s in (F(0), F(1,3), F(2), F(17,2)):\n"
                  "  p=sum(ak/(s+lk) for ak,lk in zip(a,l))\n"
                  "  t=c[-1]\n"
                  "  for k in range(len(c)-2,0,-1):\n"
                  "    t = c[k]/((s if k%2==0 else 1)+t)\n"
                  "  t=c[0]/(s+t)\n"
                  "  print(float((t-p)/p))\n";
        const auto printed = oracle::run_python(dir, script.str());
        ASSERT_TRUE(printed.has_value());
        for (double rel : parse(*printed)) EXPECT_LT(std::fabs(rel), 1e-9) << "n " << n;
    }
    // The worked example: (1, 1) and (1, 3) give P = (2, 2, 1, 2), C = (2, 2, 0.5, 1.5).
    double p[4] = {1, 1, 1, 3}, c[4];
    mt::CONTINUED_FRACTION_COEFFS(2, p, c);
    EXPECT_EQ(std::vector<double>(p, p + 4), (std::vector<double>{2, 2, 1, 2}));
    // At s = 0 these give 0.5/1.5 = 1/3, then 2/(1 + 1/3) = 1.5, then 2/1.5 = 4/3, equal to the
    // partial fractions 1/1 + 1/3.
    EXPECT_EQ(std::vector<double>(c, c + 4), (std::vector<double>{2, 2, 0.5, 1.5}));
}

TEST(LsqSolve, MatchesNumpyLstsqAndReportsDegenerateSystems) {
    std::mt19937 rng(11);
    std::normal_distribution<double> g;
    const int m = 30, n = 7;
    std::vector<double> a(m * n), b(m), x(n, -5.0);
    for (double& v : a) v = g(rng);
    for (double& v : b) v = g(rng);
    std::ostringstream script;
    script.precision(17);
    script << "import numpy as np\nA=np.array([";
    for (double v : a) script << v << ",";
    // The matrix is stored by columns, so numpy reads n rows of m values and transposes them.
    script << "]).reshape(" << n << "," << m << ").T\nb=np.array([";
    for (double v : b) script << v << ",";
    script << "])\nx=np.linalg.lstsq(A,b,rcond=None)[0]\nprint(' '.join(repr(float(v)) for v in x))\n";
    testsupport::TempDir dir;
    const auto printed = oracle::run_python(dir, script.str());
    ASSERT_TRUE(printed.has_value());
    const std::vector<double> expected = parse(*printed);
    double status = 0.0;
    mt::LSQ_SOLVE(m, n, a.data(), b.data(), x.data(), status);
    EXPECT_EQ(status, m - n);
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j) EXPECT_NEAR(x[j], expected[j], 1e-12);

    // The worked example: x = (2/3, 1/2), status 1, b(3)^2 = 1/6.
    double a2[6] = {1, 1, 1, 1, 2, 3}, b2[3] = {1, 2, 2}, x2[2];
    // The normal equations 3x + 6y = 5 and 6x + 14y = 11 give the solution. The residuals -1/6,
    // 1/3, -1/6 have squares summing to 1/6, which the solver leaves in the last m - n entries of
    // b.
    mt::LSQ_SOLVE(3, 2, a2, b2, x2, status);
    EXPECT_EQ(status, 1.0);
    EXPECT_NEAR(x2[0], 2.0 / 3, 1e-15);
    EXPECT_NEAR(x2[1], 0.5, 1e-15);
    EXPECT_NEAR(b2[2] * b2[2], 1.0 / 6, 1e-15);
    // m < n, a zero first column, two equal unit columns.
    double a3[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3}, b3[3] = {1, 1, 1}, x3[4] = {9, 9, 9, 9};
    // With fewer rows than columns the status is -2, and the first matrix entry keeps its value.
    mt::LSQ_SOLVE(3, 4, a3, b3, x3, status);
    EXPECT_EQ(status, -2.0);
    EXPECT_EQ(a3[0], 1.0);
    double a4[6] = {0, 0, 0, 1, 2, 3}, b4[3] = {1, 1, 1}, x4[2] = {9, 9};
    mt::LSQ_SOLVE(3, 2, a4, b4, x4, status);
    EXPECT_EQ(status, -1.0);
    EXPECT_EQ(x4[0], 9.0);
    // Once the first column is eliminated, the equal second one has nothing left below row one, so
    // the status is -1 and x5[1] keeps its 9.
    double a5[6] = {1, 0, 0, 1, 0, 0}, b5[3] = {1, 1, 1}, x5[2] = {9, 9};
    mt::LSQ_SOLVE(3, 2, a5, b5, x5, status);
    EXPECT_EQ(status, -1.0);
    EXPECT_EQ(x5[1], 9.0);
    // Zero unknowns is accepted, and the status is still m - n, here 4 - 0.
    mt::LSQ_SOLVE(4, 0, a5, b5, x5, status);
    EXPECT_EQ(status, 4.0);
}

TEST(SortAndRange, CombSortAndPositiveRange) {
    std::mt19937 rng(2);
    std::uniform_real_distribution<double> u(-100, 100);
    for (int n : {0, 1, 2, 12, 100, 451}) {
        std::vector<double> v(n);
        for (double& x : v) x = u(rng);
        std::vector<double> sorted = v;
        std::sort(sorted.begin(), sorted.end());
        mt::SORT_ASCENDING(n, v.data());
        // Exact equality is right here, because sorting only moves values and does no arithmetic
        // on them.
        EXPECT_EQ(v, sorted) << n;
    }
    double lo = 0, hi = 0;
    const double v[4] = {0, 5, -2, 3};
    mt::POSITIVE_RANGE(4, v, v, lo, hi);
    EXPECT_EQ(lo, 3.0);
    EXPECT_EQ(hi, 5.0);
    const double w[2] = {0, -1};
    // With no positive entry both limits must be reset to 0, not left at the 3 and 5 of the
    // previous call.
    mt::POSITIVE_RANGE(2, w, w, lo, hi);
    EXPECT_EQ(lo, 0.0);
    EXPECT_EQ(hi, 0.0);
    const double nan_selector[2] = {std::nan(""), 2};
    const double values[2] = {-7, 4};
    // The third argument selects which values count. NaN is not greater than zero, so -7 is
    // skipped and 4 is the minimum.
    mt::POSITIVE_RANGE(2, values, nan_selector, lo, hi);
    EXPECT_EQ(lo, 4.0);
}

TEST(TextAndSequence, TrimmedLengthAndFirstNonMonotonic) {
    EXPECT_EQ(mt::TRIMMED_LENGTH("AB   ", 5), 2);
    // The length is passed explicitly because the text holds a NUL. Trailing NULs and blanks are
    // both trimmed, whereas a leading blank or a trailing tab counts.
    EXPECT_EQ(mt::TRIMMED_LENGTH("AB\0 ", 4), 2);
    EXPECT_EQ(mt::TRIMMED_LENGTH("     ", 5), 0);
    EXPECT_EQ(mt::TRIMMED_LENGTH("", 0), 0);
    EXPECT_EQ(mt::TRIMMED_LENGTH(" A", 2), 2);
    EXPECT_EQ(mt::TRIMMED_LENGTH("A\t", 2), 2);
    struct Case { std::vector<double> v; int expected; };
    // The result is the 1-based position of the first element that breaks the direction set by the
    // first pair, or 0 if none does. Equal neighbours break it, so {1, 2, 2, 3} gives 3, and so
    // does a NaN, at position 2.
    for (const Case& c : std::vector<Case>{{{1, 2, 3}, 0}, {{3, 2, 1}, 0}, {{1, 3, 2}, 3}, {{5, 5}, 2}, {{7}, 0},
                                           {{1, 2, 2, 3}, 3}, {{3, 2, 4}, 3}, {{1, std::nan(""), 3}, 2}})
        EXPECT_EQ(mt::FIRST_NON_MONOTONIC(c.v.data(), static_cast<int32_t>(c.v.size())), c.expected);
}

} // namespace
