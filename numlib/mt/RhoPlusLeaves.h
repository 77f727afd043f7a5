#pragma once
// Small numeric and text routines of the Rho+ family: chi-squared levels,
// sorting, the positive range of a data column, continued fractions of a
// partial-fraction sum, Householder least squares, trimmed text length and the
// monotonic-sequence check.
#include <cstdint>

namespace mt {

// ln Gamma(x), x > 0, by Lanczos' six-term approximation.
double LOG_GAMMA(double x);
// Q(nu/2, chisq/2): the probability that chi-squared with nu degrees of freedom
// exceeds chisq. Writes " chiq may be unreliable if chisq < nu" to standard
// output when nu > chisq.
double CHISQ_TAIL(int32_t nu, double chisq);
// The x with CHISQ_TAIL(nu, x) = p after four Newton steps on ln Q from
// nu + sqrt(18 nu); the warning line for each step that starts below nu.
double CHISQ_LEVEL(int32_t nu, double p);

// Comb sort of x(1..n) into ascending order.
void SORT_ASCENDING(int32_t n, double* x);
// Smallest and largest values(i) with selector(i) > 0; both values(1) when none.
void POSITIVE_RANGE(int32_t n, const double* values, const double* selector, double& lo, double& hi);

// Partial fractions sum a_k / (s + lambda_k), P = (a_1, lambda_1, a_2, ...), to
// the continued fraction C(1)/(s + C(2)/(1 + C(3)/(s + C(4)/(1 + ...)))); P is
// overwritten by the three-term recurrence coefficients.
void CONTINUED_FRACTION_COEFFS(int32_t n, double* p, double* c);

// Householder least squares of A x ~ b (m >= n, A column-major m x n, both
// overwritten); status -2 (m < n), -1 (a zero column or diagonal), or m - n.
void LSQ_SOLVE(int32_t m, int32_t n, double* a, double* b, double* x, double& status);

// Length of a text without its trailing blanks and NULs.
int32_t TRIMMED_LENGTH(const char* text, int32_t length);
// 0 when v(1..n) is strictly increasing or strictly decreasing throughout,
// else the 1-based index where neither holds any longer.
int32_t FIRST_NON_MONOTONIC(const double* v, int32_t n);

} // namespace mt
