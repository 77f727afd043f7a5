// FOURN through FFTW's guru interface (see Fourn.h).
#include "numlib/transforms/Fourn.h"

#include <fftw3.h>
#include <omp.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "quantrel.h"

namespace transforms {

namespace {

// Arrays of at least this many complex values are transformed with threads.
constexpr std::int64_t kThreadedSize = std::int64_t{1} << 18;

} // namespace

std::mutex& fftw_planner_lock()
{
    static std::mutex lock;
    return lock;
}

void fftw_threads_for(std::int64_t values)
{
    static const bool threads_ready = fftwf_init_threads() != 0;
    if (threads_ready)
        fftwf_plan_with_nthreads(values >= kThreadedSize ? std::max(1, omp_get_max_threads()) : 1);
}

void fourn(std::complex<float>* data, int ndim, const int32_t* lengths, int isign)
{
    if (ndim <= 0 || data == nullptr)
        return;
    std::vector<fftwf_iodim64> dims(static_cast<std::size_t>(ndim));
    std::int64_t stride = 1;
    for (int d = 0; d < ndim; ++d) {
        if (lengths[d] < 1)
            return;
        // FFTW lists the slowest dimension first.
        fftwf_iodim64& dim = dims[static_cast<std::size_t>(ndim - 1 - d)];
        dim.n = lengths[d];
        dim.is = stride;
        dim.os = stride;
        stride *= lengths[d];
    }
    auto* array = reinterpret_cast<fftwf_complex*>(data);
    fftwf_plan plan;
    {
        std::lock_guard<std::mutex> guard(fftw_planner_lock());
        fftw_threads_for(stride);
        plan = fftwf_plan_guru64_dft(ndim, dims.data(), 0, nullptr, array, array,
                                     isign >= 0 ? FFTW_BACKWARD : FFTW_FORWARD, FFTW_ESTIMATE);
    }
    if (!plan)
        return;
    fftwf_execute(plan);
    std::lock_guard<std::mutex> guard(fftw_planner_lock());
    fftwf_destroy_plan(plan);
}

void fft2(std::complex<float>* data, int32_t nx, int32_t ny, int isign)
{
    const int32_t lengths[2] = {nx, ny};
    fourn(data, 2, lengths, isign);
}

namespace {

// Runs a two-dimensional real transform in place: r2c (forward) or c2r.
void real_transform(void* data, int32_t nx, int32_t ny, bool forward)
{
    fftwf_plan plan;
    {
        std::lock_guard<std::mutex> guard(fftw_planner_lock());
        fftw_threads_for(std::int64_t{nx} * ny);
        plan = forward ? fftwf_plan_dft_r2c_2d(ny, nx, static_cast<float*>(data), static_cast<fftwf_complex*>(data),
                                               FFTW_ESTIMATE)
                       : fftwf_plan_dft_c2r_2d(ny, nx, static_cast<fftwf_complex*>(data), static_cast<float*>(data),
                                               FFTW_ESTIMATE);
    }
    if (!plan)
        return;
    fftwf_execute(plan);
    std::lock_guard<std::mutex> guard(fftw_planner_lock());
    fftwf_destroy_plan(plan);
}

void conjugate(std::complex<float>* data, std::int64_t count)
{
    float* v = reinterpret_cast<float*>(data);
#pragma omp parallel for schedule(static) if (count >= kThreadedSize)
    for (std::int64_t k = 0; k < count; ++k)
        v[2 * k + 1] = -v[2 * k + 1];
}

} // namespace

void fft2_half_forward(float* data, int32_t nx, int32_t ny)
{
    real_transform(data, nx, ny, true);
    // FFTW's forward transform takes exp(-i): ours takes exp(+i), its conjugate for real values.
    conjugate(reinterpret_cast<std::complex<float>*>(data), std::int64_t{nx / 2 + 1} * ny);
}

void fft2_half_inverse(std::complex<float>* data, int32_t nx, int32_t ny)
{
    // Re sum X(k) exp(-i ..) = sum conj(X(k)) exp(+i ..), FFTW's c2r, over the Hermitian spectrum.
    conjugate(data, std::int64_t{nx / 2 + 1} * ny);
    real_transform(data, nx, ny, false);
}

void fft2_real_forward(std::complex<float>* data, int32_t nx, int32_t ny)
{
    const std::int64_t n1 = nx, n2 = ny, h = n1 / 2 + 1;
    // The real parts into rows of nx + 2 floats (each row moves towards the front).
    float* v = reinterpret_cast<float*>(data);
    for (std::int64_t i = 0; i < n2; ++i)
        for (std::int64_t j = 0; j < n1; ++j)
            v[i * (n1 + 2) + j] = v[2 * (i * n1 + j)];
    fft2_half_forward(v, nx, ny);
    // Rows of h back to rows of nx, the last first (each moves towards the back) ...
    for (std::int64_t i = n2 - 1; i >= 1; --i)
        std::memmove(data + i * n1, data + i * h, static_cast<std::size_t>(h) * sizeof(std::complex<float>));
    // ... and the upper x wavenumbers from their mirrors.
#pragma omp parallel for schedule(static) if (n1 * n2 >= kThreadedSize)
    for (std::int64_t i = 0; i < n2; ++i) {
        const std::complex<float>* mirror = data + ((n2 - i) % n2) * n1;
        std::complex<float>* row = data + i * n1;
        for (std::int64_t j = h; j < n1; ++j)
            row[j] = std::conj(mirror[n1 - j]);
    }
}

void compress_to_half(std::complex<float>* data, int32_t nx, int32_t ny)
{
    const std::int64_t n1 = nx, h = n1 / 2 + 1;
    for (std::int64_t i = 1; i < ny; ++i)
        std::memmove(data + i * h, data + i * n1, static_cast<std::size_t>(h) * sizeof(std::complex<float>));
}

} // namespace transforms

extern "C" QUANTREL_API void FOURN(float* data, const int32_t* ndim, const int32_t* nn, const int32_t* isign)
{
    if (!data || !ndim || !nn || !isign)
        return;
    transforms::fourn(reinterpret_cast<std::complex<float>*>(data), *ndim, nn, *isign);
}
