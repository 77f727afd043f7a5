// Interval searches over increasing and decreasing tables (INTERV, RINTERV)
// and the spline integrals (CUBINT, CUBINT2): the tables of answers, their
// independence from the remembered intervals, numpy.searchsorted as an outside
// check of the searches and SciPy's piecewise polynomials for the integrals.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "numlib/include/quantrel.h"
#include "numlib/interp/CubicSpline.h"
#include "numlib/tests/PythonScript.h"
#include "testsupport/TempDir.h"

namespace {

// One expected answer. LEFT counts from 1, and MFLAG is -1 when x comes before the first interval,
// 0 inside the table and 1 past its last interval. In a one-entry table no interval exists, so
// MFLAG is never 0 in these cases.
struct SearchCase {
    std::vector<double> table;
    double x;
    int32_t left, mflag;
};

// Runs one search and returns (LEFT, MFLAG). Both start at -7, which no expected answer uses, so
// an output the search leaves unwritten shows up as a mismatch.
std::pair<int32_t, int32_t> interv(const std::vector<double>& t, double x, bool reverse) {
    const int32_t n = static_cast<int32_t>(t.size());
    int32_t left = -7, mflag = -7;
    if (reverse)
        RINTERV(t.data(), &n, &x, &left, &mflag);
    else
        INTERV(t.data(), &n, &x, &left, &mflag);
    return {left, mflag};
}

// LEFT is the number of entries <= x, with 0 raised to 1. An x equal to an entry therefore belongs
// to the interval that starts there, and a repeated entry counts twice: in {1, 2, 2, 3}, x = 2
// gives LEFT 3. When the count reaches the table size, as for x = 3 in {1, 2, 3}, MFLAG is 1.
TEST(IntervalSearch, IncreasingTableAnswers) {
    const std::vector<SearchCase> cases = {
        {{1, 2, 3}, 3.0, 3, 1},    {{1, 2, 3}, 1.0, 1, 0},   {{1, 2, 3}, 0.5, 1, -1}, {{1, 2, 3}, 2.5, 2, 0},
        {{1, 2, 2, 3}, 2.0, 3, 0}, {{1, 2, 3}, 99.0, 3, 1},  {{5}, 5.0, 1, 1},        {{5}, 4.0, 1, -1},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9}, 8.999, 8, 0},          {{1, 2, 3, 4, 5, 6, 7, 8, 9}, 1.0, 1, 0},
    };
    // Each case from a fresh memory, then with the memory left high by a long table.
    for (int pass = 0; pass < 2; ++pass) {
        for (const SearchCase& c : cases) {
            interp::reset_interval_memory();
            if (pass == 1) {
                std::vector<double> longer(500);
                for (int k = 0; k < 500; ++k) longer[k] = k;
                // The long table holds 0 to 499, of which 499 values are <= 498.5, so this search
                // ends at LEFT 499. The next table has at most nine entries, so a remembered
                // position used without checking it against the new size would read past its end.
                interv(longer, 498.5, false);
            }
            const auto [left, mflag] = interv(c.table, c.x, false);
            EXPECT_EQ(left, c.left) << "x=" << c.x << " pass " << pass;
            EXPECT_EQ(mflag, c.mflag) << "x=" << c.x << " pass " << pass;
        }
    }
    interp::reset_interval_memory();
}

// Here LEFT is the number of entries above x, so ties go the other way from the increasing search:
// an x equal to an entry belongs to the interval that ends there. In {3, 2, 1}, x = 2 gives LEFT
// 1, x = 1 is still inside with LEFT 2, and x = 3 has no entry above it, giving LEFT 1 with MFLAG
// -1.
TEST(IntervalSearch, DecreasingTableAnswers) {
    const std::vector<SearchCase> cases = {
        {{3, 2, 1}, 3.0, 1, -1}, {{3, 2, 1}, 2.5, 1, 0},     {{3, 2, 1}, 1.0, 2, 0}, {{3, 2, 1}, 0.5, 3, 1},
        {{3, 2, 1}, 9.0, 1, -1}, {{3, 2, 1}, 2.0, 1, 0},     {{5}, 5.0, 1, -1},      {{5}, 4.0, 1, 1},
        {{9, 8, 7, 6, 5, 4, 3, 2, 1}, 1.5, 8, 0},            {{9, 8, 7, 6, 5, 4, 3, 2, 1}, 8.5, 1, 0},
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (const SearchCase& c : cases) {
            interp::reset_interval_memory();
            if (pass == 1) {
                std::vector<double> longer(500);
                for (int k = 0; k < 500; ++k) longer[k] = 500 - k;
                // The table runs from 500 down to 1 and has 499 values above 1.5, so the
                // remembered interval again lies far beyond the short tables.
                interv(longer, 1.5, true);
            }
            const auto [left, mflag] = interv(c.table, c.x, true);
            EXPECT_EQ(left, c.left) << "x=" << c.x << " pass " << pass;
            EXPECT_EQ(mflag, c.mflag) << "x=" << c.x << " pass " << pass;
        }
    }
    // The memory outlives a test, so it is cleared here to keep later tests independent of this
    // one.
    interp::reset_interval_memory();
}

// Both searches against numpy.searchsorted on a table with repeated values,
// queries in random order (so the remembered interval moves both ways).
TEST(IntervalSearch, AgreesWithNumpySearchsorted) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> step(0.0, 1.0);
    std::vector<double> table{0.0};
    // A step of zero at every 17th entry makes that entry equal to the one before it, which gives
    // the repeated values; the fixed seed keeps the table the same on each run.
    for (int k = 1; k < 300; ++k) table.push_back(table.back() + (k % 17 == 0 ? 0.0 : step(random)));
    std::vector<double> queries;
    // The margin of 2 at both ends yields some queries outside the table, so the MFLAG -1 and 1
    // branches below are reached too.
    std::uniform_real_distribution<double> where(-2.0, table.back() + 2.0);
    for (int k = 0; k < 2000; ++k) queries.push_back(where(random));
    // Random reals hardly ever hit an entry exactly, so these queries are copied from the table to
    // test how ties are decided.
    for (int k = 0; k < 50; ++k) queries.push_back(table[static_cast<std::size_t>(random() % table.size())]);

    testsupport::TempDir dir;
    std::ostringstream text;
    // Seventeen significant digits carry a double through text unchanged; with fewer, a query
    // equal to an entry could stop being equal in Python.
    text.precision(17);
    for (double v : table) text << v << ' ';
    text << '\n';
    for (double v : queries) text << v << ' ';
    text << '\n';
    const std::string data = dir.write("search.txt", text.str());
    // searchsorted needs ascending input, so the descending table is negated along with the
    // queries. Entries with -t < -x are those with t > x: for 3, 2, 1 and x = 2 the negated table
    // is -3, -2, -1 and the count is 1.
    const std::string script = R"PY(
import sys
import numpy as np
lines = open(sys.argv[1]).read().split("\n")
t = np.array([float(v) for v in lines[0].split()])
q = np.array([float(v) for v in lines[1].split()])
inc = np.searchsorted(t, q, side="right")          # count of t <= x
dec = np.searchsorted(-t[::-1], -q, side="left")   # count of reversed (descending) t > x
print(" ".join(str(int(v)) for v in inc))
print(" ".join(str(int(v)) for v in dec))
)PY";
    const auto out = numlib_tests::run_python(dir, script, "'" + data + "'");
    ASSERT_TRUE(out.has_value()) << "numpy oracle did not run";
    std::istringstream lines(*out);
    std::string inc_line, dec_line;
    ASSERT_TRUE(std::getline(lines, inc_line));
    ASSERT_TRUE(std::getline(lines, dec_line));
    std::istringstream inc(inc_line), dec(dec_line);
    std::vector<double> descending(table.rbegin(), table.rend());
    const int32_t n = static_cast<int32_t>(table.size());
    // The script prints its counts in query order, so each pass must take exactly one number from
    // both streams to stay in step.
    for (double x : queries) {
        int32_t below_or_equal = 0, above = 0;
        ASSERT_TRUE(inc >> below_or_equal);
        ASSERT_TRUE(dec >> above);
        // Increasing: count 0 is below the table, n at or beyond its end, else LEFT = count.
        const auto [left, mflag] = interv(table, x, false);
        if (below_or_equal == 0) {
            EXPECT_EQ(mflag, -1);
            EXPECT_EQ(left, 1);
        } else if (below_or_equal == n) {
            EXPECT_EQ(mflag, 1);
            EXPECT_EQ(left, n);
        } else {
            EXPECT_EQ(mflag, 0);
            EXPECT_EQ(left, below_or_equal) << "x=" << x;
        }
        // Decreasing: LEFT = the count of values above x.
        const auto [rleft, rflag] = interv(descending, x, true);
        if (above == 0) {
            EXPECT_EQ(rflag, -1);
            EXPECT_EQ(rleft, 1);
        } else if (above == n) {
            EXPECT_EQ(rflag, 1);
            EXPECT_EQ(rleft, n);
        } else {
            EXPECT_EQ(rflag, 0);
            EXPECT_EQ(rleft, above) << "x=" << x;
        }
    }
    interp::reset_interval_memory();
}

// Each point owns four consecutive coefficients, the first being its value. CUBSPL fills in the
// other three in place; the two zero flags select not-a-knot ends, which the SciPy comparison
// relies on.
std::vector<double> fitted(const std::vector<double>& tau, const std::vector<double>& y) {
    const int32_t n = static_cast<int32_t>(tau.size()), zero = 0;
    std::vector<double> c(4 * tau.size(), 0.0);
    for (std::size_t i = 0; i < tau.size(); ++i) c[4 * i] = y[i];
    CUBSPL(&n, tau.data(), c.data(), &zero, &zero);
    return c;
}

double cubint(const std::vector<double>& tau, const std::vector<double>& c, double a, double b) {
    const int32_t n = static_cast<int32_t>(tau.size());
    return CUBINT(&n, tau.data(), c.data(), &a, &b);
}
// CUBINT2 takes the point count third, while CUBINT takes it first. It integrates the spline times
// the distance from the left knot of the current piece, so the weight drops back to zero at each
// knot.
double cubint2(const std::vector<double>& tau, const std::vector<double>& c, double a, double b) {
    const int32_t n = static_cast<int32_t>(tau.size());
    return CUBINT2(tau.data(), c.data(), &n, &a, &b);
}

TEST(SplineIntegrals, WholeTableIsSumOfPiecesAndReversedLimitsNegate) {
    const std::vector<double> tau{0.0, 0.7, 1.5, 2.0, 3.4, 4.0};
    const std::vector<double> y{1.0, -0.5, 2.0, 2.5, 0.0, 1.0};
    const auto c = fitted(tau, y);
    double whole = 0.0, moments = 0.0;
    for (std::size_t i = 0; i + 1 < tau.size(); ++i) {
        whole += cubint(tau, c, tau[i], tau[i + 1]);
        moments += cubint2(tau, c, tau[i], tau[i + 1]);
        // One whole piece: G_i(h) from the coefficients.
        const double h = tau[i + 1] - tau[i];
        const double* ci = &c[4 * i];
        // The coefficients are the value and the first three derivatives at the left knot, so S =
        // c0 + c1 t + c2 t^2/2 + c3 t^3/6. Multiplying by t and integrating from 0 to h gives the
        // divisors 2, 3, 2*4 = 8 and 6*5 = 30.
        const double g = ci[0] * h * h / 2 + ci[1] * h * h * h / 3 + ci[2] * h * h * h * h / 8 +
                         ci[3] * h * h * h * h * h / 30;
        EXPECT_NEAR(cubint2(tau, c, tau[i], tau[i + 1]), g, 1e-12 * (1 + std::fabs(g)));
    }
    EXPECT_NEAR(cubint(tau, c, tau.front(), tau.back()), whole, 1e-12);
    EXPECT_NEAR(cubint2(tau, c, tau.front(), tau.back()), moments, 1e-12);
    EXPECT_EQ(cubint(tau, c, 1.2, 1.2), 0.0);
    // The three pairs cross several knots, stay inside the piece from 1.5 to 2.0, and reach beyond
    // both ends of the table.
    for (auto [a, b] : {std::pair{0.3, 3.9}, std::pair{1.6, 1.9}, std::pair{-1.0, 5.0}}) {
        EXPECT_NEAR(cubint(tau, c, b, a), -cubint(tau, c, a, b), 1e-12) << a << " " << b;
        EXPECT_NEAR(cubint2(tau, c, b, a), -cubint2(tau, c, a, b), 1e-12) << a << " " << b;
    }
    interp::reset_interval_memory();
}

// SciPy: the integral of CubicSpline (extrapolated end pieces) and, for the
// moment, the piecewise polynomial (x - tau_i) S(x) integrated the same way.
TEST(SplineIntegrals, AgreeWithScipy) {
    const std::vector<double> tau{-1.0, 0.2, 0.9, 1.5, 2.8, 3.0, 4.6, 6.0};
    const std::vector<double> y{0.3, 1.1, -0.4, 0.8, 2.2, 1.9, -1.0, 0.5};
    // The limits cover the exact table range, both ends extrapolated, a stretch within one piece,
    // several pieces, reversed order, an empty range at a knot, and a range wholly past the last
    // knot.
    const std::vector<std::pair<double, double>> limits = {
        {-1.0, 6.0}, {-2.5, 7.0}, {0.5, 0.6}, {0.1, 4.9}, {5.5, -0.5}, {2.8, 2.8}, {3.3, 1.0}, {6.5, 8.0}};
    testsupport::TempDir dir;
    std::ostringstream text;
    text.precision(17);
    for (double v : tau) text << v << ' ';
    text << '\n';
    for (double v : y) text << v << ' ';
    text << '\n';
    for (auto [a, b] : limits) text << a << ' ' << b << ' ';
    text << '\n';
    const std::string data = dir.write("integrals.txt", text.str());
    // SciPy stores each piece's coefficients with the highest power first, so adding a row of
    // zeros at the bottom raises every power by one, which multiplies the piece by (x - tau_i).
    const std::string script = R"PY(
import sys
import numpy as np
from scipy.interpolate import CubicSpline, PPoly
lines = open(sys.argv[1]).read().split("\n")
tau = np.array([float(v) for v in lines[0].split()])
y = np.array([float(v) for v in lines[1].split()])
lim = [float(v) for v in lines[2].split()]
s = CubicSpline(tau, y, bc_type="not-a-knot", extrapolate=True)
moment = PPoly(np.vstack([s.c, np.zeros((1, s.c.shape[1]))]), tau, extrapolate=True)
out = []
for k in range(0, len(lim), 2):
    a, b = lim[k], lim[k + 1]
    out.append("%r %r" % (float(s.integrate(a, b)), float(moment.integrate(a, b))))
print("\n".join(out))
)PY";
    const auto out = numlib_tests::run_python(dir, script, "'" + data + "'");
    ASSERT_TRUE(out.has_value()) << "scipy oracle did not run";
    const auto c = fitted(tau, y);
    std::istringstream lines(*out);
    for (auto [a, b] : limits) {
        double plain = 0.0, moment = 0.0;
        ASSERT_TRUE(lines >> plain >> moment);
        // The tolerance is relative for large integrals and becomes absolute near zero, so the
        // empty range can be compared as well.
        EXPECT_NEAR(cubint(tau, c, a, b), plain, 1e-9 * (1 + std::fabs(plain))) << a << " " << b;
        EXPECT_NEAR(cubint2(tau, c, a, b), moment, 1e-9 * (1 + std::fabs(moment))) << a << " " << b;
    }
    interp::reset_interval_memory();
}

// One point defines no piece. Its value 5 held constant would integrate to 10 from 0 to 2, but the
// expected answer is exactly zero.
TEST(SplineIntegrals, FewerThanTwoPointsGiveZero) {
    const std::vector<double> tau{1.0}, c{5.0, 0, 0, 0};
    EXPECT_EQ(cubint(tau, c, 0.0, 2.0), 0.0);
    EXPECT_EQ(cubint2(tau, c, 0.0, 2.0), 0.0);
}

} // namespace
