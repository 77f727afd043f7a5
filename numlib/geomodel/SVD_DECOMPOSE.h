#pragma once
// Singular value decomposition A = U diag(W) V^T of an M x N array of 4-byte
// reals (N <= M), Golub-Reinsch.
#include <cstdint>

namespace geomodel {

// Sweeps of the bidiagonal QR iteration allowed per singular value.
constexpr int kSvdSweepLimit = 30;

// A: M x (N + NB), leading dimension LDA (right-hand sides after column N; on
// return their first N rows hold U^T B). NCU / NCV: 0 (U / V not formed) or N.
// U: M x N with leading dimension LDA; V: N x N with leading dimension LDV.
// W: the singular values, largest first. Returns false when a singular value
// did not settle within the sweep limit (non-finite input); the outputs are
// then meaningless.
bool SVD_DECOMPOSE(float* a, int32_t lda, int32_t ldv, int32_t m, int32_t n, int32_t nb, int32_t ncu, int32_t ncv,
                   float* w, float* u, float* v, float* diag, float* super, float* work);

// SVD_DECOMPOSE with LDA = M, LDV = N, no right-hand sides, U and V formed, the
// three work vectors the consecutive thirds of WORK (3N values).
bool SVD_UWV(float* a, int32_t m, int32_t n, float* w, float* u, float* v, float* work);

} // namespace geomodel
