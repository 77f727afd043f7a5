#pragma once
// Space-domain convolution weights designed from a filter's wavenumber
// response (the filter held in the transform parameter record):
//  - symmetric filters (index below 200): the quarter plane M1 x M2 of a
//    (2 M1 - 1) x (2 M2 - 1) stencil, weight (1, 1) at the centre, by the
//    inverse cosine transform of the real response sampled at the stencil's
//    non-negative DFT frequencies (smoothing and strike filters by their own
//    rules);
//  - asymmetric filters (200 and above, and 101, 111, 114, 312-314): the full
//    NX x NY stencil, weight (i, j) at the offset (i - 1 - hx) columns east and
//    (j - 1 - hy) rows north, such that the correlation out(x) = sum w(o) in(x +
//    o) multiplies each wavenumber by the same response as the FFT mode does.
#include <complex>
#include <cstdint>

namespace transforms {

// Statuses of the designs.
constexpr int32_t kConvIndexOutside = -3001;  // symmetric design: an index outside 100..199
constexpr int32_t kConvNoKernel = -3002;      // symmetric design: an index without a real kernel
constexpr int32_t kConvNoMemory = -1011;      // the work arrays cannot be had

// CONV_SYMMETRIC_COEFFS: coef is m1 x m2 (first index along x).
int32_t conv_symmetric_coeffs(int32_t m1, int32_t m2, float* coef);
// CONV_ASYMMETRIC_COEFFS: coef is nx x ny (first index along x, row 1 the southern one).
int32_t conv_asymmetric_coeffs(int32_t nx, int32_t ny, float* coef);

// The direct transforms of the design family (no entry point uses them; the
// designs above sum their own sums). Arrays are nx x ny, first index fastest.
// CONV_DFT_COMPLEX: y(p, q) = sum x(u, v) exp(+2 pi i (p u / nx + q v / ny)),
// one sine-cosine evaluation per term, in single precision.
void conv_dft_complex(int32_t nx, int32_t ny, const std::complex<float>* x, std::complex<float>* y);
// CONV_DFT_COMPLEX_2: the same with the samples at their signed frequency
// indices u - hx, v - hy (hx = (nx - 1) / 2), as the asymmetric design takes them.
void conv_dft_complex_2(int32_t nx, int32_t ny, const std::complex<float>* x, std::complex<float>* y);
// CONV_DFT_REAL_INVERSE: g(p, q) = Re sum (re + i im)(u, v) exp(+2 pi i (p u / nx
// + q v / ny)) / (nx ny) through cosine and sine tables of 2 pi (n - 1) / N,
// summed in single precision; CONV_DFT_REAL_INVERSE_2 sums in double.
void conv_dft_real_inverse(int32_t nx, int32_t ny, const float* re, const float* im, float* g);
void conv_dft_real_inverse_2(int32_t nx, int32_t ny, const float* re, const float* im, float* g);
// CONV_DFT_REAL_FORWARD: re + i im (u, v) = sum g(p, q) exp(-2 pi i (u (p - cx) /
// nx + v (q - cy) / ny)), cx = (nx - 1) / 2, cy = (ny - 1) / 2, unscaled.
void conv_dft_real_forward(int32_t nx, int32_t ny, const float* g, float* re, float* im);

} // namespace transforms
