// FOURN through FFTW's guru interface (see Fourn.h).
#include "numlib/transforms/Fourn.h"

#include <fftw3.h>
#include <omp.h>

#include <algorithm>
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

} // namespace transforms

extern "C" QUANTREL_API void FOURN(float* data, const int32_t* ndim, const int32_t* nn, const int32_t* isign)
{
    if (!data || !ndim || !nn || !isign)
        return;
    transforms::fourn(reinterpret_cast<std::complex<float>*>(data), *ndim, nn, *isign);
}
