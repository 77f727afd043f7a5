// The cubic interpolating spline: the fit by one tridiagonal solve for the
// slopes at the break points, its evaluation, and the shared interval search.
#include "numlib/interp/CubicSpline.h"

#include "numlib/include/quantrel.h"
#include "numlib/support/OneBased.h"

namespace interp {

IntervalMemory& interval_memory() {
    static IntervalMemory memory;
    return memory;
}

void reset_interval_memory() { interval_memory() = IntervalMemory{}; }

namespace {

// de Boor's search over a non-decreasing table read through `xt` (1-based),
// starting from and updating `remembered`.
template <typename Table>
void search_from(const Table& xt, int32_t lxt, double x, int32_t& remembered, int32_t& left, int32_t& mflag) {
    int32_t ilo = remembered;
    int32_t ihi = ilo + 1;

    // Answers that leave the search at once, and the bisection that ends it.
    const auto answer = [&](int32_t l, int32_t flag) {
        left = l;
        mflag = flag;
    };
    const auto bisect = [&] {
        for (;;) {
            const int32_t middle = (ilo + ihi) / 2;
            if (middle == ilo) break;
            if (x < xt(middle))
                ihi = middle;
            else
                ilo = middle;
        }
        remembered = ilo;
        answer(ilo, kInsideTable);
    };

    if (ihi >= lxt) {
        if (x >= xt(lxt)) return answer(lxt, kAtOrBeyondEnd);
        if (lxt <= 1) return answer(1, kBelowTable);
        ilo = lxt - 1;
        ihi = lxt;
    }
    if (x >= xt(ihi)) {
        // Upward from the remembered interval with doubling steps.
        for (int32_t step = 1;; step *= 2) {
            ilo = ihi;
            ihi = ilo + step;
            if (ihi >= lxt) break;
            if (x < xt(ihi)) return bisect();
        }
        if (x >= xt(lxt)) {
            remembered = ilo;
            return answer(lxt, kAtOrBeyondEnd);
        }
        ihi = lxt;
        return bisect();
    }
    if (x >= xt(ilo)) {
        remembered = ilo;
        return answer(ilo, kInsideTable);
    }
    // Downward with doubling steps.
    for (int32_t step = 1;; step *= 2) {
        ihi = ilo;
        ilo = ihi - step;
        if (ilo <= 1) break;
        if (x >= xt(ilo)) return bisect();
    }
    ilo = 1;
    if (x < xt(1)) {
        remembered = ilo;
        return answer(1, kBelowTable);
    }
    bisect();
}

// A remembered index outside 1.. (never set so by the searches, but a table
// may have shrunk to nothing in between) starts again from 1.
void keep_valid(int32_t& remembered) {
    if (remembered < 1) remembered = 1;
}

} // namespace

void interval_search(const double* xt_first, int32_t lxt, double x, int32_t& left, int32_t& mflag) {
    const numlib::OneBased<const double> xt(xt_first, lxt);
    int32_t& remembered = interval_memory().increasing;
    keep_valid(remembered);
    search_from(xt, lxt, x, remembered, left, mflag);
}

void reverse_interval_search(const double* xt_first, int32_t lxt, double x, int32_t& left, int32_t& mflag) {
    const numlib::OneBased<const double> table(xt_first, lxt);
    // Element k of the reversed table is XT(LXT + 1 - k): non-decreasing.
    const auto reversed = [&](int32_t k) { return table(lxt + 1 - k); };
    int32_t& remembered = interval_memory().decreasing;
    keep_valid(remembered);
    int32_t l = 1, flag = kInsideTable;
    search_from(reversed, lxt, x, remembered, l, flag);
    if (flag == kBelowTable) {
        left = lxt;
        mflag = kAtOrBeyondEnd;
    } else if (flag == kAtOrBeyondEnd) {
        left = 1;
        mflag = kBelowTable;
    } else {
        left = lxt - l;
        mflag = kInsideTable;
    }
}

void cubic_spline_fit(int32_t n, const double* tau_first, double* c_first, int32_t ibcbeg, int32_t ibcend) {
    if (n < 2 || !tau_first || !c_first) return;
    if (ibcbeg < kEndNotAKnot) ibcbeg = kEndNotAKnot;
    if (ibcend < kEndNotAKnot) ibcend = kEndNotAKnot;
    if (ibcbeg > kEndSecondDerivative) ibcbeg = kEndSecondDerivative;
    if (ibcend > kEndSecondDerivative) ibcend = kEndSecondDerivative;

    const numlib::OneBased<const double> tau(tau_first, n);
    const numlib::OneBased2D<double> c(c_first, 4, n);
    const int32_t l = n - 1;

    // Row 3 holds the interval lengths h(m-1) and row 4 the divided differences
    // d(m-1) in column m; during the solve row 2 holds the right-hand sides, row 4
    // the diagonal and row 3 the upper coefficient of each equation.
    for (int32_t m = 2; m <= n; ++m) {
        c(3, m) = tau(m) - tau(m - 1);
        c(4, m) = (c(1, m) - c(1, m - 1)) / c(3, m);
    }

    // The first equation.
    bool interior_rows = true;
    if (ibcbeg == kEndNotAKnot) {
        if (n > 2) {
            c(4, 1) = c(3, 3);
            c(3, 1) = c(3, 2) + c(3, 3);
            c(2, 1) = ((c(3, 2) + 2.0 * c(3, 1)) * c(4, 2) * c(3, 3) + c(3, 2) * c(3, 2) * c(4, 3)) / c(3, 1);
        } else {
            c(4, 1) = 1.0;
            c(3, 1) = 1.0;
            c(2, 1) = 2.0 * c(4, 2);
            interior_rows = false;
        }
    } else if (ibcbeg == kEndFirstDerivative) {
        c(4, 1) = 1.0;
        c(3, 1) = 0.0;
        interior_rows = n > 2;
    } else {
        c(4, 1) = 2.0;
        c(3, 1) = 1.0;
        c(2, 1) = 3.0 * c(4, 2) - c(3, 2) / 2.0 * c(2, 1);
        interior_rows = n > 2;
    }

    // Interior equations, eliminated forward as they are formed.
    if (interior_rows) {
        for (int32_t m = 2; m <= l; ++m) {
            const double g = -c(3, m + 1) / c(4, m - 1);
            c(2, m) = g * c(2, m - 1) + 3.0 * (c(3, m) * c(4, m + 1) + c(3, m + 1) * c(4, m));
            c(4, m) = g * c(3, m - 1) + 2.0 * (c(3, m) + c(3, m + 1));
        }
    }

    // The last equation, and its elimination unless the slope is given.
    const auto eliminate_last = [&](double g) {
        c(4, n) = g * c(3, n - 1) + c(4, n);
        c(2, n) = (g * c(2, n - 1) + c(2, n)) / c(4, n);
    };
    const auto one_parabola = [&] {
        c(2, n) = 2.0 * c(4, n);
        c(4, n) = 1.0;
        eliminate_last(-1.0 / c(4, n - 1));
    };
    if (ibcend == kEndFirstDerivative) {
        // s(N) = C(2,N) as given.
    } else if (ibcend == kEndSecondDerivative) {
        c(2, n) = 3.0 * c(4, n) + c(3, n) / 2.0 * c(2, n);
        c(4, n) = 2.0;
        eliminate_last(-1.0 / c(4, n - 1));
    } else if (interior_rows) {
        if (n == 3 && ibcbeg == kEndNotAKnot) {
            one_parabola();
        } else {
            double g = c(3, n - 1) + c(3, n);
            c(2, n) = ((c(3, n) + 2.0 * g) * c(4, n) * c(3, n - 1) +
                       c(3, n) * c(3, n) * (c(1, n - 1) - c(1, n - 2)) / c(3, n - 1)) /
                      g;
            g = -g / c(4, n - 1);
            c(4, n) = c(3, n - 1);
            eliminate_last(g);
        }
    } else if (ibcbeg > kEndNotAKnot) {
        one_parabola();
    } else {
        c(2, n) = c(4, n); // two points, not-a-knot at both ends: the straight line
    }

    // Back substitution for the slopes.
    for (int32_t j = l; j >= 1; --j) c(2, j) = (c(2, j) - c(3, j) * c(2, j + 1)) / c(4, j);

    // Second and third derivatives of each piece from its end values and slopes.
    for (int32_t i = 2; i <= n; ++i) {
        const double dtau = c(3, i);
        const double divdf1 = (c(1, i) - c(1, i - 1)) / dtau;
        const double divdf3 = c(2, i - 1) + c(2, i) - 2.0 * divdf1;
        c(3, i - 1) = 2.0 * (divdf1 - c(2, i - 1) - divdf3) / dtau;
        c(4, i - 1) = (divdf3 / dtau) * (6.0 / dtau);
    }
}

double cubic_spline_value(int32_t n, const double* tau_first, const double* c_first, double x) {
    if (n < 1 || !tau_first || !c_first) return 0.0;
    const numlib::OneBased<const double> tau(tau_first, n);
    const numlib::OneBased2D<const double> c(c_first, 4, n);
    if (n == 1 || x <= tau(1)) return c(1, 1);
    if (x >= tau(n)) return c(1, n);

    int32_t piece = 1;
    int32_t mflag = kInsideTable;
    interval_search(tau_first, n - 1, x, piece, mflag);
    const double h = x - tau(piece);
    return ((c(4, piece) * h / 3.0 + c(3, piece)) * h / 2.0 + c(2, piece)) * h + c(1, piece);
}

namespace {

// Piece of X for the integrals: the interval search over TAU(1..N-1), not
// clamped (below TAU(1) piece 1, at or beyond TAU(N-1) piece N-1).
int32_t piece_of(int32_t n, const double* tau_first, double x) {
    int32_t piece = 1, mflag = kInsideTable;
    interval_search(tau_first, n - 1, x, piece, mflag);
    return piece;
}

// The integral from A to B of the spline extended by its end pieces, with
// `primitive(i, t)` the antiderivative of piece i at t = x - TAU(i) (0 at t = 0).
template <typename Primitive>
double integral(int32_t n, const double* tau_first, double a, double b, Primitive primitive) {
    const numlib::OneBased<const double> tau(tau_first, n);
    // A is located before B.
    const int32_t pa = piece_of(n, tau_first, a);
    const int32_t pb = piece_of(n, tau_first, b);
    if (a > b && pa != pb) {
        // The integral from B to A, negated.
        double sum = primitive(pa, a - tau(pa)) - primitive(pb, b - tau(pb));
        for (int32_t i = pb; i < pa; ++i) sum += primitive(i, tau(i + 1) - tau(i));
        return -sum;
    }
    double sum = primitive(pb, b - tau(pb)) - primitive(pa, a - tau(pa));
    for (int32_t i = pa; i < pb; ++i) sum += primitive(i, tau(i + 1) - tau(i));
    return sum;
}

} // namespace

double cubic_spline_integral(int32_t n, const double* tau_first, const double* c_first, double a, double b) {
    if (n < 2 || !tau_first || !c_first) return 0.0;
    const numlib::OneBased2D<const double> c(c_first, 4, n);
    return integral(n, tau_first, a, b, [&](int32_t i, double t) {
        return t * (c(1, i) + t * (c(2, i) / 2.0 + t * (c(3, i) / 6.0 + t * c(4, i) / 24.0)));
    });
}

double cubic_spline_moment(int32_t n, const double* tau_first, const double* c_first, double a, double b) {
    if (n < 2 || !tau_first || !c_first) return 0.0;
    const numlib::OneBased2D<const double> c(c_first, 4, n);
    return integral(n, tau_first, a, b, [&](int32_t i, double t) {
        return t * t * (c(1, i) / 2.0 + t * (c(2, i) / 3.0 + t * (c(3, i) / 8.0 + t * c(4, i) / 30.0)));
    });
}

} // namespace interp

extern "C" QUANTREL_API void CUBSPL(const int32_t* n, const double* tau, double* c, const int32_t* ibcbeg,
                                    const int32_t* ibcend) {
    if (!n || !ibcbeg || !ibcend) return;
    interp::cubic_spline_fit(*n, tau, c, *ibcbeg, *ibcend);
}

extern "C" QUANTREL_API double CUBVAL(const int32_t* n, const double* tau, const double* c, const double* x) {
    if (!n || !x) return 0.0;
    return interp::cubic_spline_value(*n, tau, c, *x);
}

extern "C" QUANTREL_API void INTERV(const double* xt, const int32_t* lxt, const double* x, int32_t* left,
                                    int32_t* mflag) {
    if (!xt || !lxt || !x || !left || !mflag || *lxt < 1) return;
    interp::interval_search(xt, *lxt, *x, *left, *mflag);
}

extern "C" QUANTREL_API void RINTERV(const double* xt, const int32_t* lxt, const double* x, int32_t* left,
                                     int32_t* mflag) {
    if (!xt || !lxt || !x || !left || !mflag || *lxt < 1) return;
    interp::reverse_interval_search(xt, *lxt, *x, *left, *mflag);
}

extern "C" QUANTREL_API double CUBINT(const int32_t* n, const double* tau, const double* c, const double* a,
                                      const double* b) {
    if (!n || !a || !b) return 0.0;
    return interp::cubic_spline_integral(*n, tau, c, *a, *b);
}

extern "C" QUANTREL_API double CUBINT2(const double* tau, const double* c, const int32_t* n, const double* a,
                                       const double* b) {
    if (!n || !a || !b) return 0.0;
    return interp::cubic_spline_moment(*n, tau, c, *a, *b);
}
