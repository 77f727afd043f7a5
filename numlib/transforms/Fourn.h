#pragma once
// The multidimensional complex FFT of the transforms: X(k) = sum x(n)
// exp(isign 2 pi i n k / N) along each dimension, unnormalised, in place, first
// index fastest, natural order (zero wavenumber first). Computed by FFTW in
// single precision (any length, powers of two or not), planned with
// FFTW_ESTIMATE under a process-wide lock, with FFTW's threads on large arrays.
#include <complex>
#include <cstdint>
#include <mutex>

namespace transforms {

// Transforms `data` (the product of `lengths` complex values). Nothing happens
// for ndim <= 0 or a length below 1.
void fourn(std::complex<float>* data, int ndim, const int32_t* lengths, int isign);

// FFTW's planner is not thread-safe: every plan of the library is made and
// destroyed under this lock (executing a plan needs none).
std::mutex& fftw_planner_lock();
// Sets FFTW's thread count for the next plan by the transform's size; call
// with fftw_planner_lock() held.
void fftw_threads_for(std::int64_t values);

// Two-dimensional form: nx columns (fastest) by ny rows.
void fft2(std::complex<float>* data, int32_t nx, int32_t ny, int isign);

} // namespace transforms
