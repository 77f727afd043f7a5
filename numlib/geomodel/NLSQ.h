#pragma once
// NLSQ's search and the small matrix operations beside it (4-byte reals,
// 1-based column-major arrays; dot products keep their positive and negative
// terms in two sums added at the end).
#include <cstdint>

namespace geomodel {

// One step of the three-point damping search on T(1..3) with their residual
// norms FN and step angles ANG: moves or re-centres the triple and names in
// KODE the point to evaluate next. STAT: -1 finished, 0 an end point moved in,
// 1 the triple shifted, 2 the middle re-centred.
void NLSQ_DAMP_SEARCH(float* t, float* fn, float* ang, int32_t& kode, int32_t& stat);

// The smallest and largest of n values with their 1-based positions; with
// START at most 1 both begin at the first value (the first of equal minima wins).
void MINMAX_LOC(int32_t n, const float* values, int32_t start, float& vmin, int32_t& imin, float& vmax,
                int32_t& imax);
// The same routine kept as a separate copy.
void MINMAX_LOC_COPY(int32_t n, const float* values, int32_t start, float& vmin, int32_t& imin, float& vmax,
                     int32_t& imax);

// y = A^T x for A of M x N (leading dimension LDA) and x of MX values: nothing
// when M < 1 or MX differs from M.
void MATVEC_T_SPLIT(const float* a, int32_t lda, int32_t m, int32_t n, const float* x, int32_t mx, float* y);
// C = A B, A of M x K (LDA), B of KB x N (LDB), C of M x N (LDC): nothing when
// K < 1 or KB differs from K.
void MATMUL_SPLIT(const float* a, int32_t lda, int32_t m, int32_t k, const float* b, int32_t ldb, int32_t kb,
                  int32_t n, float* c, int32_t ldc);
// C = A^T B, A of K x M (LDA), B of KB x N (LDB), C of M x N (LDC).
void MATMUL_T_SPLIT(const float* a, int32_t lda, int32_t k, int32_t m, const float* b, int32_t ldb, int32_t kb,
                    int32_t n, float* c, int32_t ldc);
// The Gram matrix G = A^T A (N x N, LDG) of A (M x N, LDA).
void GRAM_SPLIT(const float* a, int32_t lda, int32_t m, int32_t n, float* g, int32_t ldg);
// Strided dot product of N pairs.
float DOT_SPLIT(const float* x, int32_t incx, const float* y, int32_t incy, int32_t n);
// Angle in degrees from a dot product and the product of two norms; 1e37 when
// the dot product's magnitude exceeds that product.
float ANGLE_DEGREES(float dot, float norms);
// |x.y| / sqrt((x.x)(y.y)); 0 when that product is below 1e-30.
float ABS_COSINE(const float* x, const float* y, int32_t n);
// Correct decimals of an N x N matrix that should be the identity.
int32_t IDENTITY_DECIMALS(const float* a, int32_t lda, int32_t n);
// Divides every column of A (M x N, LDA) by its largest magnitude; FACTORS
// receives 1 / that magnitude (1 where it is below 1e-10).
void NORMALISE_COLUMNS(float* a, int32_t lda, int32_t m, int32_t n, float* factors);

} // namespace geomodel
