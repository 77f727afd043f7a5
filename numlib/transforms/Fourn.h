#pragma once
// The multidimensional complex FFT of the transforms: X(k) = sum x(n)
// exp(isign 2 pi i n k / N) along each dimension, unnormalised, in place, first
// index fastest, natural order (zero wavenumber first). Computed by FFTW in
// single precision (any length, powers of two or not), planned with
// FFTW_ESTIMATE under a process-wide lock, with FFTW's threads on large arrays.
#include <complex>
#include <cstdint>

namespace transforms {

// Transforms `data` (the product of `lengths` complex values). Nothing happens
// for ndim <= 0 or a length below 1.
void fourn(std::complex<float>* data, int ndim, const int32_t* lengths, int isign);

// Two-dimensional form: nx columns (fastest) by ny rows.
void fft2(std::complex<float>* data, int32_t nx, int32_t ny, int isign);

} // namespace transforms
