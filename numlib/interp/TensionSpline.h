#pragma once
// Cline's spline under tension: TCUBSPL fits it through (X(i), Y(i)) with end
// slopes given or estimated, TCUBVAL evaluates it. A tension factor SIGMA moves
// the curve continuously from the cubic spline (SIGMA = 0) towards the polyline
// through the points (large SIGMA).
//
// C is a 3 x N column-major array: C(1,i) = Y(i) (input), C(2,i) = YP(i) (the
// fitted curve's second-derivative term at X(i)), C(3,i) working values; after
// a fit C(3,1) holds the scaled tension s = |SIGMA| (N-1) / (X(N) - X(1)) that
// the evaluation reads.
#include <cstdint>

namespace interp {

// ISLPSW of TCUBSPL: which end slopes are given.
constexpr int32_t kBothSlopesGiven = 0;
constexpr int32_t kFirstSlopeGiven = 1;
constexpr int32_t kLastSlopeGiven = 2;
constexpr int32_t kNoSlopeGiven = 3;

// IERR of TCUBSPL.
constexpr int32_t kTensionFitted = 0;
constexpr int32_t kTensionTooFewPoints = 1;   // N below 2
constexpr int32_t kTensionNotIncreasing = 2;  // X not strictly increasing

// The hyperbolic functions of the method, free of cancellation near 0:
// sinh(z)/z - 1, cosh(z) - 1 and (cosh(z) - 1 - z^2/2) / z^2, of |z|.
double tension_sinhm(double z);
double tension_coshm(double z);
double tension_coshmm(double z);

// The fit; returns IERR. On an error C may be left partly written.
int32_t tension_spline_fit(int32_t n, const double* x, double* c, double slp1, double slpn, int32_t islpsw,
                           double sigma);
// The fitted curve at T (the end intervals extended beyond X(1) and X(N)).
double tension_spline_value(int32_t n, const double* x, const double* c, double t);

// The remembered interval of the evaluation (process-wide, 1 at load; only a
// starting point) and its reset for tests.
int32_t& tension_interval_memory();
void reset_tension_interval_memory();

} // namespace interp
