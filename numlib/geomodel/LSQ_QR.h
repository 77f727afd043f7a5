#pragma once
// QR least squares of the Euler routines: LINPACK's DQRDC (LSQ_QR_DECOMPOSE)
// and DQRSL (LSQ_QR_SOLVE) in 8-byte reals, with LINPACK's argument lists, job
// codes and results, over the BLAS level-1 routines DNRM2, DDOT and DAXPY.
#include <cstdint>

namespace geomodel {

// Reference BLAS level 1 (unit or positive strides).
double DNRM2(int32_t n, const double* x, int32_t incx);
double DDOT(int32_t n, const double* x, int32_t incx, const double* y, int32_t incy);
void DAXPY(int32_t n, double a, const double* x, int32_t incx, double* y, int32_t incy);

// DQRDC: Householder QR of X (LDX x P, N rows used), column pivoting when JOB
// is nonzero (JPVT: positive initial, negative final, zero free columns; on
// return the original index of each column). WORK: P values, used only when
// pivoting.
void LSQ_QR_DECOMPOSE(double* x, int32_t ldx, int32_t n, int32_t p, double* qraux, int32_t* jpvt, double* work,
                      int32_t job);

// DQRSL: from LSQ_QR_DECOMPOSE's output, JOB = ABCDE asks for QY, QTY, B, RSD,
// XB (each digit nonzero). QY, QTY, RSD and XB may be Y; B may be QTY. INFO: 0,
// or j when B is asked for and R(j,j) is exactly 0.
void LSQ_QR_SOLVE(double* x, int32_t ldx, int32_t n, int32_t k, const double* qraux, const double* y, double* qy,
                  double* qty, double* b, double* rsd, double* xb, int32_t job, int32_t& info);

} // namespace geomodel
