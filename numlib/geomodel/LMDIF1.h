#pragma once
// Levenberg-Marquardt fitting in 4-byte reals (MINPACK's LMDIF in this
// library's resumable form) and the steps NLSQ shares with it.
#include <cstdint>

#include "quantrel.h"

namespace geomodel {

// Machine precision and smallest magnitude of the 4-byte fitters.
constexpr float kFitPrecision = 1e-6f;
constexpr float kFitDwarf = 1e-32f;

// Forward-difference Jacobian of FCN at column 1 of the parameter table X
// (N x 4: parameter, lower, upper, typical size) into FJAC (M x N, leading
// dimension LDFJAC); FVEC the residuals at X, WA a work vector of M. Steps stay
// inside the bounds. Returns early (X(j,1) left changed) when FCN sets IFLAG
// negative.
void LMJACOBIAN(QUANTREL_FCN fcn, int32_t m, int32_t n, float* x, const float* fvec, float* fjac, int32_t ldfjac,
                int32_t& iflag, float epsfcn, float* wa);

// QRFAC with pivoting always on (PIVOT is ignored, IPVT always written).
void QRFAC_INNER(int32_t m, int32_t n, float* a, int32_t lda, int32_t pivot, int32_t* ipvt, int32_t lipvt,
                 float* rdiag, float* acnorm, float* wa);

// QRFAC's factorisation (pivoting when `pivot`), LMPAR and QRSOLV on 1-based
// column-major arrays.
void qr_factorise(int32_t m, int32_t n, float* a, int32_t lda, bool pivot, int32_t* ipvt, float* rdiag,
                  float* acnorm, float* wa);
void lm_parameter(int32_t n, float* r, int32_t ldr, const int32_t* ipvt, const float* diag, const float* qtb,
                  float delta, float& par, float* x, float* sdiag, float* wa1, float* wa2);
void qr_solve(int32_t n, float* r, int32_t ldr, const int32_t* ipvt, const float* diag, const float* qtb, float* x,
              float* sdiag, float* wa);

// The plain Euclidean norm of n values.
float euclidean_norm(int32_t n, const float* x);

} // namespace geomodel
