// FOURN through FFTW's guru interface (see Fourn.h).
#include "numlib/transforms/Fourn.h"

#include <fftw3.h>
#include <omp.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "quantrel.h"

namespace transforms {

namespace {

// Arrays of at least this many complex values are transformed with threads.
constexpr std::int64_t kThreadedSize = std::int64_t{1} << 18;
// The most threads a transform uses. Its passes are bound by memory traffic:
// four threads draw about all the memory gives, and more only contend with
// each other (and with any other work on the machine) for it; on a busy
// eight-core machine eight threads took twice as long as four.
constexpr int kMostThreads = 4;

// The threads of a transform of VALUES values.
int transform_threads(std::int64_t values)
{
    return values >= kThreadedSize ? std::clamp(omp_get_max_threads(), 1, kMostThreads) : 1;
}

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
        fftwf_plan_with_nthreads(transform_threads(values));
}

namespace {

// Lines of one dimension are transformed in blocks of up to kBlockLines,
// gathered into a contiguous buffer of each thread: FFTW's estimated plans
// for whole large lattices walk the slow dimensions with strides that defeat
// the caches (a 4096 x 4096 complex transform then takes seconds). Every line
// is transformed by the same plan whichever thread takes its block, so the
// results do not depend on the thread count.
constexpr int kBlockLines = 32;
// Complex lattices of at least this many values go by lines (below it FFTW's
// own plans, with its threads, are as fast or faster) ...
constexpr std::int64_t kComplexByLines = std::int64_t{1} << 22;
// ... and real ones of at least this many (FFTW's real plans hold up longer).
constexpr std::int64_t kRealByLines = std::int64_t{1} << 24;
// The largest buffer of a thread, in complex values; longer lines go to FFTW whole.
constexpr std::int64_t kBlockValues = std::int64_t{1} << 16;

// An FFTW buffer of complex values, freed with the scope.
struct FftwBuffer {
    explicit FftwBuffer(std::size_t n) : p(reinterpret_cast<std::complex<float>*>(fftwf_alloc_complex(n)))
    {
        if (p)
            std::fill(p, p + n, std::complex<float>(0.0f, 0.0f));
    }
    ~FftwBuffer() { fftwf_free(p); }
    FftwBuffer(const FftwBuffer&) = delete;
    FftwBuffer& operator=(const FftwBuffer&) = delete;
    std::complex<float>* p;
};

// A plan made under the planner lock on a buffer of its own (the lines are
// then executed in the threads' buffers, which FFTW aligns alike).
class BlockPlan {
public:
    template <typename Make>
    explicit BlockPlan(std::size_t values, Make&& make)
        : sample_(values), plan_(-1, [&]() -> fftwf_plan { return sample_.p ? make(sample_.p) : nullptr; })
    {
    }
    fftwf_plan get() const { return plan_.get(); }
    // Whether the plan can run on `data` where it lies (FFTW's alignment of it
    // the same as of the buffer it was made on).
    bool runs_on(const void* data) const
    {
        return fftwf_alignment_of(static_cast<float*>(const_cast<void*>(data))) ==
               fftwf_alignment_of(reinterpret_cast<float*>(sample_.p));
    }

private:
    FftwBuffer sample_;
    LockedPlan plan_;
};

int block_lines(std::int64_t length)
{
    return static_cast<int>(std::clamp<std::int64_t>(kBlockValues / std::max<std::int64_t>(length, 1), 1, kBlockLines));
}

// A buffer of BUFFER complex values for each thread that transforms BLOCKS
// blocks of a lattice of VALUES values (one thread for a single block or a
// lattice below the threaded size); empty when a buffer cannot be made.
std::vector<std::unique_ptr<FftwBuffer>> thread_buffers(std::int64_t blocks, std::int64_t values, std::size_t buffer)
{
    const int threads = blocks > 1 ? transform_threads(values) : 1;
    std::vector<std::unique_ptr<FftwBuffer>> buffers;
    for (int t = 0; t < threads; ++t) {
        buffers.push_back(std::make_unique<FftwBuffer>(buffer));
        if (!buffers.back()->p)
            return {};
    }
    return buffers;
}

// The complex transforms of length n along the lines data[o n stride + i + k
// stride], k = 0 .. n - 1, for o < outer and i < stride; false when a plan or
// a buffer cannot be made.
bool transform_lines(std::complex<float>* data, std::int64_t n, std::int64_t stride, std::int64_t outer, int sign)
{
    const int lines = block_lines(n);
    const int length = static_cast<int>(n);
    const std::size_t values = static_cast<std::size_t>(lines) * static_cast<std::size_t>(n);
    // Contiguous lines lie one after the other in the buffer; strided ones are
    // gathered interleaved (value k of line j at k lines + j), so that each
    // step of the gather copies one run of neighbouring values from a row of
    // the lattice and the transform's strided reads stay in the buffer's cache.
    const int step = stride == 1 ? 1 : lines, distance = stride == 1 ? length : 1;
    const BlockPlan plan(values, [&](std::complex<float>* b) {
        auto* a = reinterpret_cast<fftwf_complex*>(b);
        return fftwf_plan_many_dft(1, &length, lines, a, nullptr, step, distance, a, nullptr, step, distance, sign,
                                   FFTW_ESTIMATE);
    });
    if (!plan.get())
        return false;
    const std::int64_t per_outer = (stride + lines - 1) / lines;  // blocks across the inner index
    const std::int64_t blocks = stride == 1 ? (outer + lines - 1) / lines : outer * per_outer;
    const auto buffers = thread_buffers(blocks, outer * stride * n, values);
    if (buffers.empty())
        return false;
    const int threads = static_cast<int>(buffers.size());
#pragma omp parallel for schedule(dynamic) num_threads(threads) if (threads > 1)
    for (std::int64_t b = 0; b < blocks; ++b) {
        std::complex<float>* buf = buffers[static_cast<std::size_t>(omp_get_thread_num())]->p;
        if (stride == 1) {
            // Consecutive contiguous lines.
            const std::int64_t first = b * lines, count = std::min<std::int64_t>(lines, outer - first);
            std::complex<float>* src = data + first * n;
            auto* in_place = reinterpret_cast<fftwf_complex*>(src);
            if (count == lines && plan.runs_on(src)) {
                fftwf_execute_dft(plan.get(), in_place, in_place);
                continue;
            }
            std::copy(src, src + count * n, buf);
            fftwf_execute_dft(plan.get(), reinterpret_cast<fftwf_complex*>(buf), reinterpret_cast<fftwf_complex*>(buf));
            std::copy(buf, buf + count * n, src);
        } else {
            const std::int64_t o = b / per_outer, i0 = (b % per_outer) * lines;
            const std::int64_t count = std::min<std::int64_t>(lines, stride - i0);
            std::complex<float>* base = data + o * n * stride + i0;
            // A last, narrower block leaves the buffer's other lines as they
            // were: transformed with the rest and dropped.
            for (std::int64_t k = 0; k < n; ++k)
                std::copy(base + k * stride, base + k * stride + count, buf + k * lines);
            fftwf_execute_dft(plan.get(), reinterpret_cast<fftwf_complex*>(buf), reinterpret_cast<fftwf_complex*>(buf));
            for (std::int64_t k = 0; k < n; ++k)
                std::copy(buf + k * lines, buf + k * lines + count, base + k * stride);
        }
    }
    return true;
}

// The same lines through one FFTW plan over them all (when no block plan or
// buffer can be made).
void transform_lines_whole(std::complex<float>* data, std::int64_t n, std::int64_t stride, std::int64_t outer,
                           int sign)
{
    fftwf_iodim64 dim{n, stride, stride};
    fftwf_iodim64 loops[2] = {{outer, n * stride, n * stride}, {stride, 1, 1}};
    auto* array = reinterpret_cast<fftwf_complex*>(data);
    LockedPlan(n * stride * outer, [&] {
        return fftwf_plan_guru64_dft(1, &dim, 2, loops, array, array, sign, FFTW_ESTIMATE);
    }).execute();
}

// Lattices transformed a dimension at a time: large ones whose lines fit a
// thread's buffer.
bool by_lines(int ndim, const int32_t* lengths, std::int64_t total)
{
    if (ndim < 2 || total < kComplexByLines)
        return false;
    for (int d = 0; d < ndim; ++d)
        if (lengths[d] > kBlockValues)
            return false;
    return true;
}

} // namespace

void fourn_lines_whole(std::complex<float>* data, std::int64_t n, std::int64_t stride, std::int64_t outer,
                       int isign)
{
    if (data == nullptr || n < 1 || stride < 1 || outer < 1)
        return;
    transform_lines_whole(data, n, stride, outer, isign >= 0 ? FFTW_BACKWARD : FFTW_FORWARD);
}

void fourn(std::complex<float>* data, int ndim, const int32_t* lengths, int isign)
{
    if (ndim <= 0 || data == nullptr)
        return;
    std::int64_t total = 1;
    for (int d = 0; d < ndim; ++d) {
        if (lengths[d] < 1)
            return;
        total *= lengths[d];
    }
    const int sign = isign >= 0 ? FFTW_BACKWARD : FFTW_FORWARD;
    if (by_lines(ndim, lengths, total)) {
        std::int64_t stride = 1;
        for (int d = 0; d < ndim; ++d) {
            const std::int64_t n = lengths[d], outer = total / (stride * n);
            // A block plan or buffer that cannot be made fails before any line changes.
            if (n > 1 && !transform_lines(data, n, stride, outer, sign))
                transform_lines_whole(data, n, stride, outer, sign);
            stride *= n;
        }
        return;
    }
    std::vector<fftwf_iodim64> dims(static_cast<std::size_t>(ndim));
    std::int64_t stride = 1;
    for (int d = 0; d < ndim; ++d) {
        // FFTW lists the slowest dimension first.
        fftwf_iodim64& dim = dims[static_cast<std::size_t>(ndim - 1 - d)];
        dim.n = lengths[d];
        dim.is = stride;
        dim.os = stride;
        stride *= lengths[d];
    }
    auto* array = reinterpret_cast<fftwf_complex*>(data);
    LockedPlan(stride, [&] {
        return fftwf_plan_guru64_dft(ndim, dims.data(), 0, nullptr, array, array, sign, FFTW_ESTIMATE);
    }).execute();
}

void fft2(std::complex<float>* data, int32_t nx, int32_t ny, int isign)
{
    const int32_t lengths[2] = {nx, ny};
    fourn(data, 2, lengths, isign);
}

namespace {

// The real transforms of the rows of a real lattice (nx x ny values in rows
// of nx + 2 floats) in place, r2c (forward) or c2r, in blocks of rows as
// transform_lines; false when a plan or a buffer cannot be made.
bool transform_real_rows(float* data, int32_t nx, int32_t ny, bool forward)
{
    const std::int64_t h = nx / 2 + 1, row = 2 * h;  // complex values, floats of a row
    const int lines = block_lines(row);
    const std::size_t values = static_cast<std::size_t>(lines) * static_cast<std::size_t>(h);
    const int length = nx, stride = static_cast<int>(row), half = static_cast<int>(h);
    const BlockPlan plan(values, [&](std::complex<float>* b) {
        auto* c = reinterpret_cast<fftwf_complex*>(b);
        auto* r = reinterpret_cast<float*>(b);
        return forward ? fftwf_plan_many_dft_r2c(1, &length, lines, r, nullptr, 1, stride, c, nullptr, 1, half,
                                                 FFTW_ESTIMATE)
                       : fftwf_plan_many_dft_c2r(1, &length, lines, c, nullptr, 1, half, r, nullptr, 1, stride,
                                                 FFTW_ESTIMATE);
    });
    if (!plan.get())
        return false;
    const std::int64_t blocks = (ny + lines - 1) / lines;
    const auto buffers = thread_buffers(blocks, std::int64_t{nx} * ny, values);
    if (buffers.empty())
        return false;
    const int threads = static_cast<int>(buffers.size());
#pragma omp parallel for schedule(dynamic) num_threads(threads) if (threads > 1)
    for (std::int64_t b = 0; b < blocks; ++b) {
        float* buf = reinterpret_cast<float*>(buffers[static_cast<std::size_t>(omp_get_thread_num())]->p);
        const std::int64_t first = b * lines, count = std::min<std::int64_t>(lines, ny - first);
        float* src = data + first * row;
        if (count == lines && plan.runs_on(src)) {
            if (forward)
                fftwf_execute_dft_r2c(plan.get(), src, reinterpret_cast<fftwf_complex*>(src));
            else
                fftwf_execute_dft_c2r(plan.get(), reinterpret_cast<fftwf_complex*>(src), src);
            continue;
        }
        std::copy(src, src + count * row, buf);
        if (forward)
            fftwf_execute_dft_r2c(plan.get(), buf, reinterpret_cast<fftwf_complex*>(buf));
        else
            fftwf_execute_dft_c2r(plan.get(), reinterpret_cast<fftwf_complex*>(buf), buf);
        std::copy(buf, buf + count * row, src);
    }
    return true;
}

// Runs a two-dimensional real transform in place: r2c (forward) or c2r.
// Large lattices go by rows and columns (the columns' complex transforms
// follow the rows' forwards, precede them backwards).
void real_transform(void* data, int32_t nx, int32_t ny, bool forward)
{
    const std::int64_t h = nx / 2 + 1;
    if (std::int64_t{nx} * ny >= kRealByLines && nx <= kBlockValues && ny <= kBlockValues && ny > 1) {
        auto* c = static_cast<std::complex<float>*>(data);
        const int sign = forward ? FFTW_FORWARD : FFTW_BACKWARD;
        if (forward) {
            if (transform_real_rows(static_cast<float*>(data), nx, ny, true)) {
                if (!transform_lines(c, ny, h, 1, sign))
                    transform_lines_whole(c, ny, h, 1, sign);
                return;
            }
        } else {
            if (!transform_lines(c, ny, h, 1, sign))
                transform_lines_whole(c, ny, h, 1, sign);
            if (transform_real_rows(static_cast<float*>(data), nx, ny, false))
                return;
            // The columns are done: the rows alone, through one plan.
            const int length = nx, stride = static_cast<int>(2 * h), half = static_cast<int>(h);
            LockedPlan(std::int64_t{nx} * ny, [&] {
                return fftwf_plan_many_dft_c2r(1, &length, ny, reinterpret_cast<fftwf_complex*>(data), nullptr, 1,
                                               half, static_cast<float*>(data), nullptr, 1, stride, FFTW_ESTIMATE);
            }).execute();
            return;
        }
    }
    LockedPlan(std::int64_t{nx} * ny, [&] {
        return forward ? fftwf_plan_dft_r2c_2d(ny, nx, static_cast<float*>(data), static_cast<fftwf_complex*>(data),
                                               FFTW_ESTIMATE)
                       : fftwf_plan_dft_c2r_2d(ny, nx, static_cast<fftwf_complex*>(data), static_cast<float*>(data),
                                               FFTW_ESTIMATE);
    }).execute();
}

void conjugate(std::complex<float>* data, std::int64_t count)
{
    float* v = reinterpret_cast<float*>(data);
    const int threads = transform_threads(count);
#pragma omp parallel for schedule(static) num_threads(threads) if (threads > 1)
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
    const int threads = transform_threads(n1 * n2);
#pragma omp parallel for schedule(static) num_threads(threads) if (threads > 1)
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
