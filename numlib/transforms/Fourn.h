#pragma once
// The multidimensional complex FFT of the transforms: X(k) = sum x(n)
// exp(isign 2 pi i n k / N) along each dimension, unnormalised, in place, first
// index fastest, natural order (zero wavenumber first). Computed by FFTW in
// single precision (any length, powers of two or not), planned with
// FFTW_ESTIMATE under a process-wide lock, with up to four threads on large
// arrays.
#include <fftw3.h>

#include <complex>
#include <cstdint>
#include <mutex>

namespace transforms {

// Transforms `data` (the product of `lengths` complex values). Nothing happens
// for ndim <= 0 or a length below 1.
void fourn(std::complex<float>* data, int ndim, const int32_t* lengths, int isign);

// The transforms of length n along the lines data[o n stride + i + k stride],
// k = 0 .. n - 1, for o < outer and i < stride, through one FFTW plan over them
// all: what fourn takes for a dimension whose block plan or buffers cannot be
// made (isign as for fourn).
void fourn_lines_whole(std::complex<float>* data, std::int64_t n, std::int64_t stride, std::int64_t outer,
                       int isign);

// FFTW's planner is not thread-safe: every plan of the library is made and
// destroyed under this lock (executing a plan needs none).
std::mutex& fftw_planner_lock();
// Sets FFTW's thread count for the next plan by the transform's size; call
// with fftw_planner_lock() held.
void fftw_threads_for(std::int64_t values);

// An FFTW plan made by `make` and destroyed, both under fftw_planner_lock();
// with `values` not negative, FFTW's thread count is first set for a transform
// of that many values. A plan that FFTW cannot make is null (get(), bool).
class LockedPlan {
public:
    template <typename Make>
    LockedPlan(std::int64_t values, Make&& make)
    {
        std::lock_guard<std::mutex> guard(fftw_planner_lock());
        if (values >= 0)
            fftw_threads_for(values);
        plan_ = make();
    }
    ~LockedPlan()
    {
        std::lock_guard<std::mutex> guard(fftw_planner_lock());
        if (plan_)
            fftwf_destroy_plan(plan_);
    }
    LockedPlan(const LockedPlan&) = delete;
    LockedPlan& operator=(const LockedPlan&) = delete;
    fftwf_plan get() const { return plan_; }
    explicit operator bool() const { return plan_ != nullptr; }
    // Runs the plan on the arrays it was made for (nothing for a null plan).
    void execute() const
    {
        if (plan_)
            fftwf_execute(plan_);
    }

private:
    fftwf_plan plan_ = nullptr;
};

// Two-dimensional form: nx columns (fastest) by ny rows.
void fft2(std::complex<float>* data, int32_t nx, int32_t ny, int isign);

// Real lattices (nx even). A real lattice's spectrum is Hermitian, X(-k) =
// conj(X(k)), so its nx / 2 + 1 lowest x wavenumbers (a half spectrum, rows
// of nx / 2 + 1 complex values) hold all of it, and real transforms do about
// half the work of complex ones.
//
// fft2(data, nx, ny, +1) of a lattice whose imaginary parts are zero, through
// a real transform: the same spectrum, up to rounding.
void fft2_real_forward(std::complex<float>* data, int32_t nx, int32_t ny);
// The half spectrum (as fft2 with isign +1) of the nx x ny real values held in
// rows of nx + 2 floats at `data`, in place: rows of nx / 2 + 1 complex values.
void fft2_half_forward(float* data, int32_t nx, int32_t ny);
// The real parts of fft2(X, nx, ny, -1) for the full spectrum X whose half is
// `data` (Hermitian on its x wavenumbers 0 and nx / 2, as fft2_half_forward and
// filter_half_spectrum leave it), in place: nx x ny real values in rows of
// nx + 2 floats.
void fft2_half_inverse(std::complex<float>* data, int32_t nx, int32_t ny);
// Moves a full spectrum's half to the front of `data`, rows of nx / 2 + 1.
void compress_to_half(std::complex<float>* data, int32_t nx, int32_t ny);

} // namespace transforms
