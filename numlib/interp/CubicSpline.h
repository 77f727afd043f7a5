#pragma once
// The cubic interpolating spline (de Boor's CUBSPL, with the point count as the
// first argument) and its evaluation (CUBVAL), and the interval search over an
// increasing table of break points that the evaluation shares with the other
// one-dimensional routines of the interpolation family.
//
// Coefficients: a 4 x N column-major array C. Column i (1..N-1) describes the
// piece on [TAU(i), TAU(i+1)] by its value and first, second and third
// derivatives at TAU(i); with h = x - TAU(i) the piece is
//   C(1,i) + h C(2,i) + h^2/2 C(3,i) + h^3/6 C(4,i).
// After a fit C(1,N) is the last value and C(2,N) the slope at TAU(N); C(3,N) and
// C(4,N) hold working values of the solve.
#include <cstdint>

namespace interp {

// End-condition codes of the spline fit. A code above kEndSecondDerivative acts
// as it; a negative code is taken as kEndNotAKnot.
constexpr int32_t kEndNotAKnot = 0;          // third derivative continuous across the second (last but one) point
constexpr int32_t kEndFirstDerivative = 1;   // the slope at the end is given in C(2,1) / C(2,N)
constexpr int32_t kEndSecondDerivative = 2;  // the second derivative at the end is given there

// MFLAG values of the interval search.
constexpr int32_t kBelowTable = -1; // x below the first break point
constexpr int32_t kInsideTable = 0; // XT(LEFT) <= x < XT(LEFT+1)
constexpr int32_t kAtOrBeyondEnd = 1; // x at or beyond the last break point

// The remembered intervals of the family's searches: process-wide, 1 at load,
// only ever a starting point (results never depend on them).
struct IntervalMemory {
    int32_t increasing = 1; // searches of increasing tables (interval search, spline evaluation)
    int32_t decreasing = 1; // searches of decreasing tables
};
IntervalMemory& interval_memory();
// Sets both remembered intervals back to 1 (tests).
void reset_interval_memory();

// The interval of the increasing table XT(1..LXT) that holds X, searched from
// the remembered interval outward with doubling steps and then by bisection:
// X < XT(1) gives (1, kBelowTable); X >= XT(LXT) gives (LXT, kAtOrBeyondEnd);
// otherwise XT(LEFT) <= X < XT(LEFT+1) and kInsideTable. LXT must be at least 1.
void interval_search(const double* xt, int32_t lxt, double x, int32_t& left, int32_t& mflag);

// The same search over the non-increasing table XT(1..LXT), from its own
// remembered interval: X >= XT(1) gives (1, kBelowTable); X < XT(LXT) gives
// (LXT, kAtOrBeyondEnd); otherwise XT(LEFT) > X >= XT(LEFT+1) and kInsideTable.
void reverse_interval_search(const double* xt, int32_t lxt, double x, int32_t& left, int32_t& mflag);

// Fits the spline through (TAU(i), C(1,i)), i = 1..N (TAU strictly increasing),
// with end conditions IBCBEG and IBCEND, overwriting rows 2 to 4 of C. With
// fewer than 2 points C is left as it is.
void cubic_spline_fit(int32_t n, const double* tau, double* c, int32_t ibcbeg, int32_t ibcend);

// The fitted spline at X: C(1,1) at or below TAU(1), C(1,N) at or beyond TAU(N)
// (not extrapolated). N of 1 gives C(1,1); N below 1 gives 0.
double cubic_spline_value(int32_t n, const double* tau, const double* c, double x);

// The integral from A to B of the fitted spline, its end pieces extended beyond
// TAU(1) and TAU(N); A > B gives minus the integral from B to A. 0 when N < 2.
double cubic_spline_integral(int32_t n, const double* tau, const double* c, double a, double b);
// The moment integral: over [A, B] of (x - TAU(i)) times the spline, i the
// piece that holds x; otherwise as cubic_spline_integral.
double cubic_spline_moment(int32_t n, const double* tau, const double* c, double a, double b);

} // namespace interp
