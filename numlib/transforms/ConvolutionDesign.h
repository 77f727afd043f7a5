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

} // namespace transforms
