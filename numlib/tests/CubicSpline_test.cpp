// Cubic spline fit and evaluation: an independent dense solve of the spline's
// defining conditions, exact reproduction of lines, parabolas and cubics, the
// held end values, independence from the remembered interval, and SciPy's
// CubicSpline as an outside oracle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "numlib/include/quantrel.h"
#include "numlib/interp/CubicSpline.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

using Matrix = std::vector<std::vector<double>>;

// Coefficients in CUBSPL's 4 x N layout with the values in row 1 and the end
// conditions' data in C(2,1) and C(2,N).
std::vector<double> fit(const std::vector<double>& tau, const std::vector<double>& y, int32_t beg, int32_t end,
                        double beg_value = 0.0, double end_value = 0.0) {
    // Both end slots are filled whatever the codes, and the fit reuses them: C(2,1) and C(2,N) go
    // in as end data and come back as slopes. The two vectors must have equal length, as only
    // tau's size is used to index y.
    const int32_t n = static_cast<int32_t>(tau.size());
    std::vector<double> c(4 * tau.size(), 0.0);
    // Column i of the Fortran-style array starts at c[4 * i], so row 1 is offset 0 and row 2 is
    // offset 1. For four points, C(2,N) is c[13].
    for (std::size_t i = 0; i < tau.size(); ++i) c[4 * i] = y[i];
    c[1] = beg_value;
    c[4 * (tau.size() - 1) + 1] = end_value;
    CUBSPL(&n, tau.data(), c.data(), &beg, &end);
    return c;
}

// Evaluates fitted coefficients at one x. The count and x need addresses because CUBVAL takes its
// arguments by pointer.
double value(const std::vector<double>& tau, const std::vector<double>& c, double x) {
    const int32_t n = static_cast<int32_t>(tau.size());
    return CUBVAL(&n, tau.data(), c.data(), &x);
}

// Gaussian elimination with partial pivoting.
std::vector<double> solve_dense(Matrix a, std::vector<double> b) {
    // Both arguments are taken by value because the elimination overwrites them. The matrix must
    // be nonsingular, since every pivot is used as a divisor and none is tested for zero.
    const std::size_t n = b.size();
    for (std::size_t k = 0; k < n; ++k) {
        std::size_t p = k;
        for (std::size_t i = k + 1; i < n; ++i)
            if (std::fabs(a[i][k]) > std::fabs(a[p][k])) p = i;
        // The right-hand side has to move with its row, or the equation would be paired with
        // another row's constant.
        std::swap(a[k], a[p]);
        std::swap(b[k], b[p]);
        for (std::size_t i = k + 1; i < n; ++i) {
            const double f = a[i][k] / a[k][k];
            for (std::size_t j = k; j < n; ++j) a[i][j] -= f * a[k][j];
            b[i] -= f * b[k];
        }
    }
    std::vector<double> x(n);
    // Back substitution from the last unknown up. The decrement happens inside the test, so the
    // body sees n-1 down to 0 and the unsigned index is never compared as negative.
    for (std::size_t k = n; k-- > 0;) {
        double s = b[k];
        for (std::size_t j = k + 1; j < n; ++j) s -= a[k][j] * x[j];
        x[k] = s / a[k][k];
    }
    return x;
}

// The slopes of the spline defined by its conditions, written out for Hermite
// cubics (piece i from slopes s_i, s_i+1 over length h with divided difference d):
// second derivative at the left end (6d - 4 s_i - 2 s_i+1)/h, at the right end
// (4 s_i+1 + 2 s_i - 6d)/h, third derivative 6 (s_i + s_i+1 - 2d)/h^2. Interior
// knots join with continuous second derivatives; a not-a-knot end makes the
// third derivative continuous across the next knot, or, on a single piece,
// zero (a parabola; both ends not-a-knot on one piece: the straight line).
std::vector<double> reference_slopes(const std::vector<double>& t, const std::vector<double>& y, int beg, int end,
                                     double bv, double ev) {
    // Builds one equation per knot with the slopes as unknowns: row 0 for the left end, the last
    // row for the right end, and one row per interior knot. Knots must be strictly increasing,
    // since each spacing is a divisor.
    const std::size_t n = t.size();
    std::vector<double> h(n - 1), d(n - 1);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        h[i] = t[i + 1] - t[i];
        d[i] = (y[i + 1] - y[i]) / h[i];
    }
    Matrix a(n, std::vector<double>(n, 0.0));
    std::vector<double> b(n, 0.0);
    // Rows: second derivative at the left of piece i as coefficients (s_i, s_i+1, rhs).
    const auto second_left = [&](std::size_t i, std::vector<double>& row, double& rhs, double sign) {
        row[i] += sign * -4.0 / h[i];
        row[i + 1] += sign * -2.0 / h[i];
        rhs -= sign * 6.0 * d[i] / h[i];
    };
    const auto second_right = [&](std::size_t i, std::vector<double>& row, double& rhs, double sign) {
        row[i] += sign * 2.0 / h[i];
        row[i + 1] += sign * 4.0 / h[i];
        rhs -= sign * -6.0 * d[i] / h[i];
    };
    const auto third = [&](std::size_t i, std::vector<double>& row, double& rhs, double sign) {
        row[i] += sign * 6.0 / (h[i] * h[i]);
        row[i + 1] += sign * 6.0 / (h[i] * h[i]);
        rhs -= sign * -12.0 * d[i] / (h[i] * h[i]);
    };
    // Sets the second derivative at the end of piece k-1 equal to that at the start of piece k.
    // For knots -1, 0, 2 with values 1, 3, 0.5, the spacings are 1 and 2 and the differences 2 and
    // -1.25, so row 1 reads 2 s0 + 6 s1 + s2 = 8.25.
    for (std::size_t k = 1; k + 1 < n; ++k) {
        second_right(k - 1, a[k], b[k], 1.0);
        second_left(k, a[k], b[k], -1.0);
    }
    const bool single_piece = n == 2;
    if (beg == 1) {
        a[0][0] = 1.0;
        b[0] = bv;
    } else if (beg == 2) {
        second_left(0, a[0], b[0], 1.0);
        // Added rather than assigned, because second_left has already put the divided-difference
        // term into b[0].
        b[0] += bv;
    } else if (single_piece) {
        // With not-a-knot at both ends of one piece, a zero third derivative in both rows would
        // give the same equation twice. Fixing the first slope at d[0] instead lets the last row,
        // s0 + s1 = 2 d[0], yield the same slope at the other end.
        if (end == 0) {
            a[0][0] = 1.0;
            b[0] = d[0];
        } else {
            third(0, a[0], b[0], 1.0);
        }
    } else {
        third(0, a[0], b[0], 1.0);
        third(1, a[0], b[0], -1.0);
    }
    const std::size_t last = n - 1;
    if (end == 1) {
        a[last][last] = 1.0;
        b[last] = ev;
    } else if (end == 2) {
        second_right(last - 1, a[last], b[last], 1.0);
        b[last] += ev;
    } else if (single_piece) {
        third(0, a[last], b[last], 1.0);
    } else {
        // Pieces are numbered 0 to n-2, so these are the last two. With three points they are
        // pieces 0 and 1, the same pair the left end uses, which makes rows 0 and 2 identical when
        // both ends are not-a-knot.
        third(last - 2, a[last], b[last], 1.0);
        third(last - 1, a[last], b[last], -1.0);
    }
    return solve_dense(a, b);
}

struct Table {
    std::vector<double> tau;
    std::vector<double> y;
};

// Tests pick tables by position, and the SciPy test keeps pointers to the elements, so the order
// matters and the vector has to be static. Sizes run 2, 3, 4, 7 and 8 points, with uneven spacing
// from the second table on.
const std::vector<Table>& tables() {
    static const std::vector<Table> t = {
        {{0.0, 1.5}, {2.0, -1.0}},
        {{-1.0, 0.2, 2.0}, {1.0, 3.0, 0.5}},
        {{0.0, 1.0, 2.5, 3.0}, {0.0, 2.0, -1.0, 4.0}},
        {{-3.0, -2.2, -0.5, 0.0, 1.7, 4.0, 4.5}, {5.0, 1.0, 2.0, -2.0, 0.5, 3.0, 3.5}},
        {{10.0, 11.0, 13.0, 16.0, 20.0, 25.0, 31.0, 38.0}, {1.0, 4.0, 9.0, 16.0, 9.0, 4.0, 1.0, 0.0}},
    };
    return t;
}

// Tries all nine pairs of end codes on each table, less the one skipped pair whose reference
// system is singular. The same end data is passed for every pair, so code 0 must also ignore
// whatever sits in the end slots.
TEST(CubicSpline, SlopesSolveTheSplineConditions) {
    const double beg_value = 0.7, end_value = -1.3;
    for (const Table& t : tables()) {
        for (int beg = 0; beg <= 2; ++beg) {
            for (int end = 0; end <= 2; ++end) {
                // Three points with not-a-knot at both ends is the parabola (tested below).
                if (t.tau.size() == 3 && beg == 0 && end == 0) continue;
                SCOPED_TRACE("n=" + std::to_string(t.tau.size()) + " beg=" + std::to_string(beg) +
                             " end=" + std::to_string(end));
                const auto c = fit(t.tau, t.y, beg, end, beg_value, end_value);
                const auto s = reference_slopes(t.tau, t.y, beg, end, beg_value, end_value);
                const std::size_t n = t.tau.size();
                for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR(c[4 * i + 1], s[i], 1e-9 * (1 + std::fabs(s[i])));
                // Exact comparison: the fit may fill the other rows but must leave the values in
                // row 1 untouched.
                for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(c[4 * i], t.y[i]);
                // Each piece ends at the next value with the next slope.
                for (std::size_t i = 0; i + 1 < n; ++i) {
                    const double h = t.tau[i + 1] - t.tau[i];
                    // A column holds the value, slope, second and third derivative at the piece's
                    // left knot. These are derivatives, not polynomial coefficients, hence the
                    // divisions by 2 and 6 in the checks below.
                    const double* p = &c[4 * i];
                    EXPECT_NEAR(p[0] + h * (p[1] + h * (p[2] / 2 + h * p[3] / 6)), t.y[i + 1], 1e-9);
                    EXPECT_NEAR(p[1] + h * (p[2] + h * p[3] / 2), c[4 * (i + 1) + 1], 1e-8);
                }
            }
        }
    }
}

TEST(CubicSpline, ReproducesLinesParabolasAndCubics) {
    const auto line = [](double x) { return 3.0 - 2.0 * x; };
    const auto parabola = [](double x) { return 1.0 + x - 0.5 * x * x; };
    const auto cubic = [](double x) { return 2.0 - x + 0.25 * x * x + 0.125 * x * x * x; };
    struct Case {
        const char* name;
        std::vector<double> tau;
        // A plain function pointer lets one table hold different lambdas; the unary plus in the
        // entries converts each captureless lambda to it.
        double (*f)(double);
    };
    const std::vector<Case> cases = {
        {"two points: the straight line", {1.0, 4.0}, +line},
        {"three points: the parabola", {-2.0, 0.5, 3.0}, +parabola},
        {"four points: the cubic", {-2.0, -0.5, 1.0, 3.5}, +cubic},
        {"nine uneven points: the cubic", {-4.0, -3.5, -2.0, -1.9, 0.0, 0.3, 1.5, 2.8, 5.0}, +cubic},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<double> y;
        for (double x : k.tau) y.push_back(k.f(x));
        const auto c = fit(k.tau, y, 0, 0);
        for (double x = k.tau.front(); x <= k.tau.back(); x += 0.1) EXPECT_NEAR(value(k.tau, c, x), k.f(x), 1e-10);
        // Agreement at sampled points is backed by the coefficients themselves: a parabola has no
        // third derivative in any piece, and the line checked next has no second derivative
        // either.
        if (k.tau.size() <= 3) {
            for (std::size_t i = 0; i + 1 < k.tau.size(); ++i) {
                EXPECT_NEAR(c[4 * i + 3], 0.0, 1e-12);
            }
        }
        if (k.tau.size() == 2) {
            EXPECT_NEAR(c[2], 0.0, 1e-12);
        }
    }
}

TEST(CubicSpline, EndConditionsAreHonoured) {
    // The cubic's own end slopes (code 1) or second derivatives (code 2, and 3
    // acting as 2) reproduce it; slopes given at both ends come back in C(2,1), C(2,N).
    const auto f = [](double x) { return 1.0 + 2.0 * x - x * x + 0.5 * x * x * x; };
    const auto f1 = [](double x) { return 2.0 - 2.0 * x + 1.5 * x * x; };
    const auto f2 = [](double x) { return -2.0 + 3.0 * x; };
    const std::vector<double> tau = {-1.0, 0.0, 0.5, 2.0, 2.5};
    std::vector<double> y;
    for (double x : tau) y.push_back(f(x));
    struct Case {
        int32_t code;
        // Gives the number to place in the end slot for this code: the first derivative for code
        // 1, the second for codes 2 and 3.
        double (*end_data)(double);
    };
    for (const Case k : {Case{1, +f1}, Case{2, +f2}, Case{3, +f2}}) {
        SCOPED_TRACE(k.code);
        const auto c = fit(tau, y, k.code, k.code, k.end_data(tau.front()), k.end_data(tau.back()));
        for (double x = -1.0; x <= 2.5; x += 0.05) EXPECT_NEAR(value(tau, c, x), f(x), 1e-10);
        // At x = -1 the slope is 5.5 and the second derivative is -5. Code 1 therefore gets back
        // the 5.5 it supplied, while codes 2 and 3 put in -5 and must find it replaced by 5.5.
        EXPECT_NEAR(c[1], f1(tau.front()), 1e-10);
        EXPECT_NEAR(c[4 * (tau.size() - 1) + 1], f1(tau.back()), 1e-10);
    }
    // Negative codes act as not-a-knot, even on three points.
    const std::vector<double> t3 = {0.0, 1.0, 3.0}, y3 = {1.0, -1.0, 2.0};
    // Whole coefficient arrays are compared exactly, so a negative code has to lead to the same
    // arithmetic as code 0, not merely to a close result.
    EXPECT_EQ(fit(t3, y3, -1, -5), fit(t3, y3, 0, 0));
    EXPECT_EQ(fit(tau, y, -2, 0), fit(tau, y, 0, 0));
}

TEST(CubicSpline, FewerThanTwoPointsLeaveTheCoefficientsAlone) {
    const double tau = 1.0;
    std::vector<double> c = {5.0, 6.0, 7.0, 8.0};
    const int32_t one = 1, zero = 0;
    CUBSPL(&one, &tau, c.data(), &zero, &zero);
    EXPECT_EQ(c, (std::vector<double>{5.0, 6.0, 7.0, 8.0}));
    const double x = 3.0;
    // With a single point the value is constant: the stored 5 comes back although x = 3 lies to
    // the right of the only knot.
    EXPECT_EQ(CUBVAL(&one, &tau, c.data(), &x), 5.0);
}

TEST(CubicSpline, ValueIsHeldBeyondTheEnds) {
    const Table& t = tables()[3];
    const auto c = fit(t.tau, t.y, 0, 0);
    // Equality is exact at and beyond the ends, so the end value itself must be returned.
    // Extrapolating the outer cubic would already differ at 1e-9 outside and would run away at
    // 1e300.
    for (double x : {-100.0, t.tau.front() - 1e-9, t.tau.front()}) EXPECT_EQ(value(t.tau, c, x), t.y.front());
    for (double x : {t.tau.back(), t.tau.back() + 1e-9, 1e300}) EXPECT_EQ(value(t.tau, c, x), t.y.back());
    for (std::size_t i = 0; i < t.tau.size(); ++i) EXPECT_NEAR(value(t.tau, c, t.tau[i]), t.y[i], 1e-12);
}

TEST(CubicSpline, ResultsDoNotDependOnTheRememberedInterval) {
    const Table& t = tables()[4];
    const auto c = fit(t.tau, t.y, 0, 0);
    std::vector<double> xs;
    // Runs from 9 to 39 over knots 10 to 38, so the held regions on both sides are covered too.
    for (double x = 9.0; x <= 39.0; x += 0.37) xs.push_back(x);
    interp::reset_interval_memory();
    std::vector<double> in_order;
    for (double x : xs) in_order.push_back(value(t.tau, c, x));
    // Backwards, jumping, and after the memory was left high by a longer table.
    std::vector<double> reversed(xs.size());
    for (std::size_t k = xs.size(); k-- > 0;) reversed[k] = value(t.tau, c, xs[k]);
    EXPECT_EQ(reversed, in_order);
    for (std::size_t k = 0; k < xs.size(); k += 7) {
        // Plants a starting interval before each call, as the call itself may move it. The values
        // range from 1 to 38 while the table has only 8 knots, so many of them lie past its end.
        interp::interval_memory().increasing = static_cast<int32_t>(k % 40) + 1;
        EXPECT_EQ(value(t.tau, c, xs[k]), in_order[k]);
    }
    const Table& small = tables()[1];
    const auto cs = fit(small.tau, small.y, 0, 0);
    // The small table has three knots, so 7 is a position left over from a longer one. The same x
    // is then evaluated after a reset, and the two results must be identical.
    interp::interval_memory().increasing = 7;
    const double high_memory = value(small.tau, cs, 0.5);
    interp::reset_interval_memory();
    EXPECT_EQ(value(small.tau, cs, 0.5), high_memory);
}

TEST(CubicSpline, IntervalSearchFindsTheHoldingInterval) {
    struct Case {
        std::vector<double> xt;
        double x;
        // The expected left is a one-based position. An x equal to the last knot counts as beyond
        // the table, with flag 1, while one equal to the first is inside, with flag 0. For a
        // repeated knot the later position wins: 2.0 in {1, 2, 2, 3} gives 3.
        int32_t left;
        int32_t mflag;
    };
    const std::vector<Case> cases = {
        {{1, 2, 3}, 3.0, 3, 1},   {{1, 2, 3}, 1.0, 1, 0},    {{1, 2, 3}, 0.5, 1, -1},
        {{1, 2, 3}, 2.5, 2, 0},   {{1, 2, 2, 3}, 2.0, 3, 0}, {{4}, 4.0, 1, 1},
        {{4}, 3.0, 1, -1},        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 9.99, 10, 0},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0.01, 1, 0},
    };
    for (int32_t start : {1, 2, 5, 40}) {
        for (const Case& k : cases) {
            interp::interval_memory().increasing = start;
            // No case expects 0 or 9, so an output the search failed to write shows up as a
            // mismatch.
            int32_t left = 0, mflag = 9;
            interp::interval_search(k.xt.data(), static_cast<int32_t>(k.xt.size()), k.x, left, mflag);
            EXPECT_EQ(left, k.left) << k.x << " from " << start;
            EXPECT_EQ(mflag, k.mflag) << k.x << " from " << start;
        }
    }
    // The planted start outlives this test, so it is cleared for whichever test runs next.
    interp::reset_interval_memory();
}

TEST(CubicSpline, IntervalExportAnswersAsTheSearchAndIgnoresAnEmptyTable) {
    const std::vector<double> xt = {0, 10, 20, 40};
    const int32_t lxt = 4;
    struct Case {
        double x;
        int32_t left;
        int32_t mflag;
    } cases[] = {{-1, 1, -1}, {0, 1, 0}, {15, 2, 0}, {39.9, 3, 0}, {40, 4, 1}, {100, 4, 1}};
    for (const Case& k : cases) {
        int32_t left = 0, mflag = 9;
        INTERV(xt.data(), &lxt, &k.x, &left, &mflag);
        EXPECT_EQ(left, k.left) << k.x;
        EXPECT_EQ(mflag, k.mflag) << k.x;
    }
    const int32_t empty = 0;
    const double x = 5;
    // 77 is no possible answer for this table, so finding it afterwards shows that neither output
    // was written.
    int32_t left = 77, mflag = 77;
    INTERV(xt.data(), &empty, &x, &left, &mflag);
    EXPECT_EQ(left, 77);
    EXPECT_EQ(mflag, 77);
    // A missing argument, whichever it is, is refused: nothing is written.
    for (int missing = 0; missing < 5; ++missing) {
        // Both markers are set again in every round. When one output pointer is the missing
        // argument, the other output is the one that can reveal a stray write.
        left = 77, mflag = 77;
        INTERV(missing == 0 ? nullptr : xt.data(), missing == 1 ? nullptr : &lxt, missing == 2 ? nullptr : &x,
               missing == 3 ? nullptr : &left, missing == 4 ? nullptr : &mflag);
        EXPECT_EQ(left, 77) << missing;
        EXPECT_EQ(mflag, 77) << missing;
    }
    interp::reset_interval_memory();
}

// SciPy's CubicSpline: 'not-a-knot', (1, slope) and (2, second derivative) ends.
TEST(CubicSpline, AgreesWithScipy) {
    ASSERT_TRUE(oracle::python_has_module("scipy")) << "python3 with scipy unavailable";
    testsupport::TempDir dir;
    // Reads one query per line as seven fields split by semicolons: knots, values, the two end
    // codes, the two end values and the evaluation points. It prints one line of results per query
    // in the same order, and repr keeps every double exact.
    const std::string script = R"PY(
import sys
from scipy.interpolate import CubicSpline
lines = open(sys.argv[1]).read().split("\n")
out = []
for line in lines:
    if not line.strip():
        continue
    parts = line.split(";")
    tau = [float(v) for v in parts[0].split()]
    y = [float(v) for v in parts[1].split()]
    beg, end, bv, ev = int(parts[2]), int(parts[3]), float(parts[4]), float(parts[5])
    xs = [float(v) for v in parts[6].split()]
    bc = lambda code, v: "not-a-knot" if code == 0 else (code, v)
    s = CubicSpline(tau, y, bc_type=(bc(beg, bv), bc(end, ev)))
    out.append(" ".join(repr(float(s(x))) for x in xs))
print("\n".join(out))
)PY";
    std::ostringstream input;
    // Seventeen significant digits let a double survive the trip through text unchanged, so both
    // sides fit the same data.
    input.precision(17);
    struct Query {
        const Table* t;
        int beg, end;
        std::vector<double> xs;
    };
    std::vector<Query> queries;
    for (const Table& t : tables()) {
        if (t.tau.size() < 4) continue;  // SciPy treats short not-a-knot tables differently
        for (int beg = 0; beg <= 2; ++beg) {
            for (int end = 0; end <= 2; ++end) {
                Query q{&t, beg, end, {}};
                const double span = t.tau.back() - t.tau.front();
                // Gives 41 points including both ends. Computing each from k avoids the drift of a
                // repeatedly added step, which could pass the last knot, where CUBVAL holds the
                // value but SciPy extrapolates.
                for (int k = 0; k <= 40; ++k) q.xs.push_back(t.tau.front() + span * k / 40.0);
                queries.push_back(q);
            }
        }
    }
    const double bv = 0.4, ev = -2.5;
    for (const Query& q : queries) {
        for (double v : q.t->tau) input << v << ' ';
        input << ';';
        for (double v : q.t->y) input << v << ' ';
        input << ';' << q.beg << ';' << q.end << ';' << bv << ';' << ev << ';';
        for (double v : q.xs) input << v << ' ';
        input << '\n';
    }
    const std::string data = dir.write("queries.txt", input.str());
    // All queries go through a single Python run, with the file path quoted as one argument.
    const auto output = oracle::run_python(dir, script, "'" + data + "'");
    ASSERT_TRUE(output.has_value());
    std::istringstream lines(*output);
    // Walks the queries in the order they were written, which is what pairs each output line with
    // its table and end codes.
    for (const Query& q : queries) {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        std::istringstream values(line);
        const auto c = fit(q.t->tau, q.t->y, q.beg, q.end, bv, ev);
        for (double x : q.xs) {
            double expected = 0.0;
            // A missing or unreadable number ends the test here, since later values could no
            // longer be matched to their x.
            ASSERT_TRUE(values >> expected);
            EXPECT_NEAR(value(q.t->tau, c, x), expected, 1e-9 * (1 + std::fabs(expected)))
                << "n=" << q.t->tau.size() << " beg=" << q.beg << " end=" << q.end << " x=" << x;
        }
    }
}

} // namespace
