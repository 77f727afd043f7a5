// Convolution mode of the grid transforms (see ConvolutionApply.h).
//
// The passes hold the input rows a block of output rows needs (the window's
// rows plus the block), compute the block's rows in parallel (each output node
// is summed in one thread, in the same order whatever the thread count) and
// write them in order. Input rows are kept in memory once read, so a grid
// filtered in place reads only rows it has not yet overwritten.
#include "numlib/transforms/ConvolutionApply.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <type_traits>
#include <vector>

#include "base/FortranFormat.h"
#include "numlib/gridfile/FileServices.h"
#include "numlib/gridfile/ScratchNames.h"
#include "numlib/gridproc/APPEND_GRID_FILE.h"
#include "numlib/transforms/ConvolutionDesign.h"
#include "numlib/transforms/FilterRecord.h"
#include "numlib/transforms/WorkGrids.h"

namespace transforms {

namespace {

constexpr int64_t kHeaderBytes = 512;
constexpr float kValidAbove = -1e30f;
constexpr float kDummy = -1e32f;
// Output rows computed together (one parallel step): at least 32, and rows of
// about 2^20 values in all, so that a large grid takes few parallel steps (each
// waits for its slowest thread, which on a busy machine may wait for a core).
int32_t block_rows(int32_t nx)
{
    return std::max<int32_t>(32, (1 << 20) / std::max(nx, 1));
}

int64_t row_position(int32_t nx, int64_t r)
{
    return kHeaderBytes + 4 * static_cast<int64_t>(nx) * (r - 1) + 1;
}

bool read_row(int32_t unit, int32_t nx, int64_t r, float* out)
{
    return gridfile::read_bytes_at(unit, row_position(nx, r), out, static_cast<std::size_t>(nx) * 4);
}

bool write_row(int32_t unit, int32_t nx, int64_t r, const float* in)
{
    return gridfile::write_bytes_at(unit, row_position(nx, r), in, static_cast<std::size_t>(nx) * 4);
}

// Pushes the rows written to the file, so that a disk that filled up with the
// last of them shows here and not at some later close.
bool flushed(int32_t unit)
{
    std::FILE* f = gridfile::byte_stream(unit);
    return f && std::fflush(f) == 0;
}

// Input rows kept by row number in a ring of `capacity` rows.
class RowStore {
public:
    RowStore(int32_t nx, int32_t capacity)
        : nx_(nx), capacity_(capacity), data_(static_cast<std::size_t>(nx) * static_cast<std::size_t>(capacity)) {}
    float* row(int64_t r) { return data_.data() + static_cast<std::size_t>((r - 1) % capacity_) * nx_; }
    const float* row(int64_t r) const { return data_.data() + static_cast<std::size_t>((r - 1) % capacity_) * nx_; }

private:
    int32_t nx_;
    int32_t capacity_;
    std::vector<float> data_;
};

// The streaming frame of both passes: rows 1..h and ny-h+1..ny (and every row
// when the grid is shorter than the window) become dummy rows; each row r of
// h+1..ny-h is made by compute(r, input rows, output row) with rows r-h..r+h
// available.
// `prepared(first, last, store)` is told of the rows first..last as soon as
// they are read (before any output row needs them). The rows of a block are
// made by compute_block(r0, count, store, out) when it is given (output row r0
// + k at out + k nx), else one by one in parallel.
template <typename Compute, typename Prepared, typename ComputeBlock>
bool stream_rows(int32_t nx, int32_t ny, int32_t h, float dummy, int32_t unit_in, int32_t unit_out, Compute&& compute,
                 Prepared&& prepared, ComputeBlock&& compute_block)
{
    const int32_t block = block_rows(nx);
    RowStore store(nx, 2 * h + block);
    std::vector<float> dummy_row(static_cast<std::size_t>(nx), dummy);
    std::vector<float> out(static_cast<std::size_t>(nx) * block);
    int64_t read_upto = 0;
    auto read_until = [&](int64_t last) {
        last = std::min<int64_t>(last, ny);
        const int64_t first = read_upto + 1;
        for (; read_upto < last; ++read_upto)
            if (!read_row(unit_in, nx, read_upto + 1, store.row(read_upto + 1)))
                return false;
        if (first <= last)
            prepared(first, last, store);
        return true;
    };
    if (ny < 2 * h + 1) {
        if (!read_until(ny))
            return false;
        for (int64_t r = 1; r <= ny; ++r)
            if (!write_row(unit_out, nx, r, dummy_row.data()))
                return false;
        return flushed(unit_out);
    }
    if (!read_until(2 * h))
        return false;
    for (int64_t r = 1; r <= h; ++r)
        if (!write_row(unit_out, nx, r, dummy_row.data()))
            return false;
    for (int64_t r0 = h + 1; r0 <= ny - h; r0 += block) {
        const int64_t r1 = std::min<int64_t>(r0 + block - 1, ny - h);
        if (!read_until(r1 + h))
            return false;
        const int64_t count = r1 - r0 + 1;
        if constexpr (std::is_same_v<std::decay_t<ComputeBlock>, std::nullptr_t>) {
#pragma omp parallel for schedule(dynamic)
            for (int64_t k = 0; k < count; ++k)
                compute(r0 + k, store, out.data() + static_cast<std::size_t>(k) * nx);
        } else {
            compute_block(r0, count, store, out.data());
        }
        for (int64_t k = 0; k < count; ++k)
            if (!write_row(unit_out, nx, r0 + k, out.data() + static_cast<std::size_t>(k) * nx))
                return false;
    }
    for (int64_t r = ny - h + 1; r <= ny; ++r)
        if (!write_row(unit_out, nx, r, dummy_row.data()))
            return false;
    return flushed(unit_out);
}

template <typename Compute>
bool stream_rows(int32_t nx, int32_t ny, int32_t h, float dummy, int32_t unit_in, int32_t unit_out, Compute&& compute)
{
    return stream_rows(nx, ny, h, dummy, unit_in, unit_out, compute, [](int64_t, int64_t, const RowStore&) {}, nullptr);
}

} // namespace

int32_t conv_filter_dispatch(int32_t n1, int32_t n2, float* coef)
{
    if (filter_record().filter_index < 200)
        return conv_symmetric_coeffs((n1 - 1) / 2 + 1, (n2 - 1) / 2 + 1, coef);
    return conv_asymmetric_coeffs(n1, n2, coef);
}

bool conv_apply_grid(int32_t m1, int32_t m2, const float* coef, int32_t nx, int32_t ny, float dummy,
                     int32_t unit_in, int32_t unit_out)
{
    if (m1 < 1 || m2 < 1 || nx < 1 || ny < 1)
        return false;
    const TrsParameterBlock& rec = filter_record();
    const int32_t filter = rec.filter_index, option2 = rec.o(2);
    const bool derived = (filter == 106 || filter == 109 || filter == 110) && m1 >= 2 && m2 >= 2;
    const float dx = static_cast<float>(rec.cell_dx), dy = static_cast<float>(rec.cell_dy);
    const int32_t hx = m1 - 1, hy = m2 - 1;
    auto C = [&](int32_t i, int32_t j) { return coef[static_cast<std::size_t>(j - 1) * m1 + (i - 1)]; };
    return stream_rows(nx, ny, hy, dummy, unit_in, unit_out, [&](int64_t r, const RowStore& store, float* out) {
        std::fill(out, out + nx, dummy);
        if (nx < 2 * hx + 1)
            return;
        const int32_t c0 = hx, c1 = nx - hx;  // zero-based columns hx .. nx-hx-1
        std::vector<float> s(static_cast<std::size_t>(nx), 0.0f);
        const float* v0 = store.row(r);
        const float c11 = C(1, 1);
#pragma omp simd
        for (int32_t c = c0; c < c1; ++c)
            s[c] = c11 * v0[c];
        for (int32_t u = 1; u <= hx; ++u) {
            const float w = C(u + 1, 1);
#pragma omp simd
            for (int32_t c = c0; c < c1; ++c)
                s[c] += w * (v0[c + u] + v0[c - u]);
        }
        for (int32_t q = 1; q <= hy; ++q) {
            const float w = C(1, q + 1);
            const float* up = store.row(r + q);
            const float* dn = store.row(r - q);
#pragma omp simd
            for (int32_t c = c0; c < c1; ++c)
                s[c] += w * (up[c] + dn[c]);
        }
        for (int32_t q = 1; q <= hy; ++q) {
            const float* up = store.row(r + q);
            const float* dn = store.row(r - q);
            for (int32_t u = 1; u <= hx; ++u) {
                const float w = C(u + 1, q + 1);
#pragma omp simd
                for (int32_t c = c0; c < c1; ++c)
                    s[c] += w * (up[c + u] + up[c - u] + dn[c + u] + dn[c - u]);
            }
        }
        if (!derived) {
            std::copy(s.begin() + c0, s.begin() + c1, out + c0);
            return;
        }
        const float* up = store.row(r + 1);
        const float* dn = store.row(r - 1);
        for (int32_t c = c0; c < c1; ++c) {
            const float gx = ((dn[c + 1] - dn[c - 1]) + (v0[c + 1] - v0[c - 1]) + (up[c + 1] - up[c - 1])) / 6.0f / dx;
            const float gy = ((up[c - 1] - dn[c - 1]) + (up[c] - dn[c]) + (up[c + 1] - dn[c + 1])) / 6.0f / dy;
            out[c] = filter == 110 ? std::sqrt(gx * gx + gy * gy) : combine_nodes(filter, option2, s[c], gx, gy);
        }
    });
}

namespace {

// Columns of one output row computed together: their sums and the window's
// rows over them (converted to 8-byte reals) stay in the first-level cache.
constexpr int32_t kTileColumns = 256;

// s(c) += w(m) x row(c + m - 1) for the tile's columns and the nfx weights of
// one coefficient row, in order of m: each sum takes its terms in the same
// order whichever instruction set runs.
__attribute__((target_clones("avx2", "default")))
void accumulate_tile(const double* row, const float* w, int32_t nfx, double* s, int32_t count)
{
    for (int32_t m = 0; m < nfx; ++m) {
        const double wm = w[m];
        const double* src = row + m;
#pragma omp simd
        for (int32_t c = 0; c < count; ++c)
            s[c] += wm * src[c];
    }
}

} // namespace

namespace {

// Weights W(k, m) (coefficient row k, column m) that are a sum of few outer
// products a_t(k) b_t(m): a derivative along a grid axis is one, along any
// direction two. Applied as `rank` passes along the rows and `rank` down the
// columns, nfx + nfy terms each instead of nfx nfy.
struct SeparableWeights {
    int32_t rank = -1;        // -1: not worth separating
    std::vector<double> a, b; // rank x nfy, rank x nfx
};

// Gaussian elimination with complete pivoting on the weights (double
// precision), stopped when no remaining weight exceeds 1e-12 of the largest:
// the weights are then reproduced to well below single precision.
SeparableWeights separate(const float* coef, int32_t nfx, int32_t nfy)
{
    SeparableWeights s;
    // Worth it while rank (nfx + nfy) stays below half of nfx nfy.
    const int32_t limit = static_cast<int32_t>(static_cast<int64_t>(nfx) * nfy / (2 * (static_cast<int64_t>(nfx) + nfy)));
    if (limit < 1 || nfx > 1024 || nfy > 1024)
        return s;
    std::vector<double> r(coef, coef + static_cast<std::size_t>(nfx) * nfy);
    double top = 0.0;
    for (double v : r)
        top = std::max(top, std::fabs(v));
    if (!std::isfinite(top))
        return s;
    int32_t rank = 0;
    for (;;) {
        std::size_t pivot = 0;
        for (std::size_t k = 1; k < r.size(); ++k)
            if (std::fabs(r[k]) > std::fabs(r[pivot]))
                pivot = k;
        if (!(std::fabs(r[pivot]) > 1e-12 * top))
            break;
        if (rank == limit)
            return SeparableWeights{};
        const int32_t pk = static_cast<int32_t>(pivot / static_cast<std::size_t>(nfx));
        const int32_t pm = static_cast<int32_t>(pivot % static_cast<std::size_t>(nfx));
        const double p = r[pivot];
        std::vector<double> a(static_cast<std::size_t>(nfy)), b(static_cast<std::size_t>(nfx));
        for (int32_t k = 0; k < nfy; ++k)
            a[static_cast<std::size_t>(k)] = r[static_cast<std::size_t>(k) * nfx + pm] / p;
        for (int32_t m = 0; m < nfx; ++m)
            b[static_cast<std::size_t>(m)] = r[static_cast<std::size_t>(pk) * nfx + m];
        for (int32_t k = 0; k < nfy; ++k)
            for (int32_t m = 0; m < nfx; ++m)
                r[static_cast<std::size_t>(k) * nfx + m] -= a[static_cast<std::size_t>(k)] * b[static_cast<std::size_t>(m)];
        s.a.insert(s.a.end(), a.begin(), a.end());
        s.b.insert(s.b.end(), b.begin(), b.end());
        ++rank;
    }
    s.rank = rank;
    return s;
}

// y(c) = sum over m of b(m) x(c + m), c = 0 .. count - 1.
__attribute__((target_clones("avx2", "default")))
void correlate_row(const float* x, const double* b, int32_t nb, double* y, int32_t count)
{
    std::fill(y, y + count, 0.0);
    for (int32_t m = 0; m < nb; ++m) {
        const double w = b[m];
        const float* src = x + m;
#pragma omp simd
        for (int32_t c = 0; c < count; ++c)
            y[c] += w * static_cast<double>(src[c]);
    }
}

// s(c) += w y(c), c = 0 .. count - 1.
__attribute__((target_clones("avx2", "default")))
void add_scaled(const double* y, double w, double* s, int32_t count)
{
#pragma omp simd
    for (int32_t c = 0; c < count; ++c)
        s[c] += w * y[c];
}

// The separable form of conv_apply_rows: each input row is correlated with the
// b_t once, as it is read; an output row sums the a_t-weighted rows of those.
bool apply_separable(const SeparableWeights& w, int32_t nfx, int32_t nfy, int32_t nx, int32_t ny, float dummy,
                     int32_t kx, int32_t unit_in, int32_t unit_out)
{
    const int32_t hx = (nfx - 1) / 2, hy = (nfy - 1) / 2;
    const int32_t rank = w.rank;
    const int32_t count = std::max(nx - 2 * hx, 0);  // output columns hx .. nx - hx - 1
    const int32_t capacity = 2 * hy + block_rows(nx);
    // Row-filtered rows by row number, each rank x count values.
    const std::size_t stride = static_cast<std::size_t>(rank) * static_cast<std::size_t>(count);
    std::vector<double> filtered(stride * static_cast<std::size_t>(capacity));
    auto filtered_row = [&](int64_t r) { return filtered.data() + static_cast<std::size_t>((r - 1) % capacity) * stride; };
    const bool usable = nx >= 2 * hx + 1 && nfy == 2 * hy + 1;
    // An output row sums nfy x rank row-filtered rows: a block of output rows
    // is made a tile of columns at a time, so that the rows a tile needs stay
    // in the cache from one output row to the next. Each sum takes its terms
    // in the same order as a row made alone.
    auto output_row_tile = [&](int64_t r, int32_t c0, int32_t n, double* s, float* out) {
        std::fill(s, s + n, 0.0);
        // Coefficient rows in order (rows from the south), so either storage sense sums alike.
        for (int32_t kk = 1; kk <= nfy; ++kk) {
            const int32_t k = kx == 1 ? kk : nfy + 1 - kk;
            const double* rows = filtered_row(r - hy - 1 + k);
            for (int32_t t = 0; t < rank; ++t) {
                const double a = w.a[static_cast<std::size_t>(t) * nfy + kk - 1];
                if (a != 0.0)
                    add_scaled(rows + static_cast<std::size_t>(t) * count + c0, a, s, n);
            }
        }
        for (int32_t c = 0; c < n; ++c)
            out[hx + c0 + c] = static_cast<float>(s[c]);
    };
    return stream_rows(
        nx, ny, hy, dummy, unit_in, unit_out,
        [&](int64_t, const RowStore&, float*) {},
        [&](int64_t first, int64_t last, const RowStore& store) {
            if (!usable)
                return;
#pragma omp parallel for schedule(dynamic)
            for (int64_t r = first; r <= last; ++r)
                for (int32_t t = 0; t < rank; ++t)
                    correlate_row(store.row(r), w.b.data() + static_cast<std::size_t>(t) * nfx, nfx,
                                  filtered_row(r) + static_cast<std::size_t>(t) * count, count);
        },
        [&](int64_t r0, int64_t rows, const RowStore&, float* out) {
            for (int64_t k = 0; k < rows; ++k)
                std::fill(out + k * nx, out + (k + 1) * nx, dummy);
            if (!usable)
                return;
            const int32_t tiles = (count + kTileColumns - 1) / kTileColumns;
#pragma omp parallel
            {
                double s[kTileColumns];
#pragma omp for schedule(dynamic)
                for (int32_t tile = 0; tile < tiles; ++tile) {
                    const int32_t c0 = tile * kTileColumns, n = std::min(kTileColumns, count - c0);
                    for (int64_t k = 0; k < rows; ++k)
                        output_row_tile(r0 + k, c0, n, s, out + k * nx);
                }
            }
        });
}

} // namespace

bool conv_apply_rows(int32_t nfx, int32_t nfy, const float* coef, int32_t nx, int32_t ny, float dummy, int32_t kx,
                     int32_t unit_in, int32_t unit_out)
{
    if (nfx < 1 || nfy < 1 || nx < 1 || ny < 1)
        return false;
    if (const SeparableWeights w = separate(coef, nfx, nfy); w.rank >= 0)
        return apply_separable(w, nfx, nfy, nx, ny, dummy, kx, unit_in, unit_out);
    const int32_t hx = (nfx - 1) / 2, hy = (nfy - 1) / 2;
    // With the northern row stored first, coefficient row 1 (south) meets the last window row.
    return stream_rows(nx, ny, hy, dummy, unit_in, unit_out, [&](int64_t r, const RowStore& store, float* out) {
        std::fill(out, out + nx, dummy);
        if (nx < 2 * hx + 1 || nfy != 2 * hy + 1)
            return;
        const int32_t c0 = hx, c1 = nx - hx;
        double s[kTileColumns];
        std::vector<double> segment(static_cast<std::size_t>(kTileColumns + nfx));
        for (int32_t t0 = c0; t0 < c1; t0 += kTileColumns) {
            const int32_t count = std::min(kTileColumns, c1 - t0);
            std::fill(s, s + count, 0.0);
            for (int32_t k = 1; k <= nfy; ++k) {
                const float* row = store.row(r - hy - 1 + k) + (t0 - hx);
                for (int32_t c = 0; c < count + nfx - 1; ++c)
                    segment[static_cast<std::size_t>(c)] = row[c];
                const int32_t kk = kx == 1 ? k : nfy + 1 - k;
                accumulate_tile(segment.data(), coef + static_cast<std::size_t>(kk - 1) * nfx, nfx, s, count);
            }
            for (int32_t c = 0; c < count; ++c)
                out[t0 + c] = static_cast<float>(s[c]);
        }
    });
}

ScratchGrid::ScratchGrid()
{
    const auto name = gridfile::make_temp_file_name(gridfile::temp_folder(), "~cvgrid");
    if (!name)
        return;
    unit_ = gridfile::create_byte_stream(*name);
    ::unlink(name->c_str());  // the open handle keeps the file until it is closed
}

ScratchGrid::~ScratchGrid()
{
    if (unit_ > 0)
        gridfile::close_byte_stream(unit_);
}

int32_t conv_filter_pass(int32_t nx, int32_t ny, int32_t kx, int32_t unit, ScratchGrid* scratch, int32_t nf,
                         float* coef, float dummy)
{
    TrsParameterBlock& rec = filter_record();
    int32_t status = 0;
    for (int k = 0; k < 3; ++k) {
        rec.filter_index = 312 + k;
        status = conv_asymmetric_coeffs(nf, nf, coef);
        if (scratch[k].unit() <= 0)
            return kConvNoScratch;
        if (!conv_apply_rows(nf, nf, coef, nx, ny, dummy, kx, unit, scratch[k].unit()))
            return kConvIoFailed;
    }
    std::vector<float> work(3 * static_cast<std::size_t>(nx)), out(static_cast<std::size_t>(nx));
    for (int64_t r = 1; r <= ny; ++r) {
        for (int k = 0; k < 3; ++k)
            if (!read_row(scratch[k].unit(), nx, r, work.data() + static_cast<std::size_t>(k) * nx))
                return kConvIoFailed;
        for (int32_t c = 0; c < nx; ++c) {
            const float a = work[c], b = work[nx + c], d = work[2 * static_cast<std::size_t>(nx) + c];
            out[c] = (a > kValidAbove && b > kValidAbove && d > kValidAbove) ? std::sqrt(a * a + b * b + d * d) : kDummy;
        }
        if (!write_row(unit, nx, r, out.data()))
            return kConvIoFailed;
    }
    return status;
}

namespace {

// The design of the record's filter for the full width nf.
int32_t design(int32_t nf, float* coef)
{
    return conv_filter_dispatch(nf, nf, coef);
}

// Applies the weights just designed from one grid into another.
bool apply(int32_t nf, const float* coef, int32_t nx, int32_t ny, float dummy, int32_t kx, int32_t in, int32_t out)
{
    if (filter_record().filter_index < 200) {
        const int32_t m = (nf - 1) / 2 + 1;
        return conv_apply_grid(m, m, coef, nx, ny, dummy, in, out);
    }
    return conv_apply_rows(nf, nf, coef, nx, ny, dummy, kx, in, out);
}

void set_direction(TrsParameterBlock& r, double degrees)
{
    r.p(2) = static_cast<float>(degrees);
    r.direction_angle = (degrees - static_cast<double>(r.azimuth)) * r.deg_to_rad;
    r.direction_cos = std::cos(r.direction_angle);
    r.direction_sin = std::sin(r.direction_angle);
}

// The input rows of the padded grid's band: row j of the working grid's rows
// row_off + 1 .. row_off + nyi, masked by the input's dummies.
bool masked_band_row(const ConvGeometry& g, int32_t unit, int64_t j, std::vector<float>& work, std::vector<float>& out)
{
    if (!read_row(unit, g.nx, j + g.row_off, work.data()))
        return false;
    if (!read_row(g.in_unit, g.nxi, j, out.data()))
        return false;
    for (int32_t w = 0; w < g.nxi; ++w)
        out[w] = out[w] < kValidAbove ? kDummy : work[static_cast<std::size_t>(g.col_off) + w];
    return true;
}

} // namespace

int32_t conv_depth_series(const std::string& name, const ConvGeometry& g, int32_t nf, float* coef, float dummy)
{
    TrsParameterBlock& rec = filter_record();
    ScratchGrid u;
    if (u.unit() <= 0)
        return kConvNoScratch;
    const float first = rec.p(1), last = rec.p(2), step = rec.p(3);
    int32_t status = 0;
    if (!(step > 0.0f))
        return status;
    for (float h = first + 0.5f * step; last > h; h += step) {
        log_line("Current depth: " + base::format_F(static_cast<double>(h) * rec.cell_dx, 8, 1));
        rec.p(1) = h;
        status = design(nf, coef);
        const int32_t m = (nf - 1) / 2 + 1;
        bool ok = rec.filter_index < 200 ? conv_apply_grid(m, m, coef, g.nx, g.ny, dummy, g.unit, u.unit())
                                         : conv_apply_rows(nf, nf, coef, g.nx, g.ny, dummy, g.kx, g.unit, u.unit());
        if (!ok) {
            rec.p(1) = first;
            return kConvIoFailed;
        }
        gridproc::AppendGridRequest ar;
        ar.outname = name;
        ar.inunit = g.in_unit;
        ar.filter = rec.filter_index;
        ar.keep_dummy = -1;
        ar.append = 0;
        ar.kx = g.kx;
        ar.trend = 0;
        for (int k = 0; k < 4; ++k)
            ar.extent[k] = g.extent[k];
        ar.dx = g.dx;
        ar.dy = g.dy;
        ar.dummy = dummy;
        ar.padunit = u.unit();
        ar.nx = g.nxi;
        ar.ny = g.nyi;
        ar.nxpad = g.nx;
        ar.nypad = g.ny;
        ar.ioff = g.col_off;
        ar.joff = g.row_off;
        float zmin = 0, zmax = 0;
        if (gridproc::append_grid_file(ar, zmin, zmax) != 0) {
            rec.p(1) = first;
            return kConvIoFailed;
        }
    }
    rec.p(1) = first;
    return status;
}

int32_t conv_multilevel(const std::string& name, const ConvGeometry& g, int32_t nf, float* coef, float dummy)
{
    TrsParameterBlock& rec = filter_record();
    int32_t status = 0;
    // Written under a temporary name beside the output, renamed when complete.
    const std::filesystem::path target(name);
    const auto temp = gridfile::make_temp_file_name(target.parent_path().string(), "~som");
    if (!temp)
        return kConvIoFailed;
    gridfile::ScopedFileRemoval remove_temp(*temp);
    const int32_t out = gridfile::create_byte_stream(*temp);
    if (out <= 0)
        return kConvIoFailed;
    struct Closer {
        int32_t unit;
        ~Closer() { gridfile::close_byte_stream(unit); }
    } closer{out};
    std::vector<float> work(static_cast<std::size_t>(g.nx)), row(static_cast<std::size_t>(g.nxi));
    const int64_t band_bytes = 4 * static_cast<int64_t>(g.nxi) * g.nyi;
    auto write_band = [&](int32_t source, int32_t band) {
        for (int64_t j = 1; j <= g.nyi; ++j) {
            if (!masked_band_row(g, source, j, work, row))
                return false;
            const int64_t pos = kHeaderBytes + band * band_bytes + 4 * static_cast<int64_t>(g.nxi) * (j - 1) + 1;
            if (!gridfile::write_bytes_at(out, pos, row.data(), row.size() * 4))
                return false;
        }
        return true;
    };
    auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); };
    if (!write_band(g.unit, 0))
        return kConvIoFailed;
    pause();
    struct Member {
        int32_t index, option1;
        float order;      // members 14 and 15 take order 1, not the 2 member 13 leaves
        float direction;  // < 0: none
    };
    static const Member members[15] = {{204, 1, 1, 90}, {204, 1, 1, 0},  {102, 1, 1, -1}, {206, 1, 1, 90},
                                       {207, 1, 1, 0},  {204, 2, 2, 90}, {204, 2, 2, 0},  {102, 2, 2, -1},
                                       {208, 1, 1, -1}, {111, 1, 1, -1}, {209, 1, 1, 90}, {210, 1, 1, 0},
                                       {111, 2, 2, -1}, {106, 1, 1, -1}, {106, 1, 1, -1}};
    for (int k = 0; k < 15; ++k) {
        const Member& m = members[k];
        rec.options[0] = 1;
        rec.filter_index = m.index;
        rec.options[0] = m.option1;
        if (m.order != 0.0f)
            rec.p(1) = m.order;
        if (m.direction >= 0.0f)
            set_direction(rec, m.direction);
        status = design(nf, coef);
        ScratchGrid s;
        if (s.unit() <= 0)
            return kConvNoScratch;
        if (!apply(nf, coef, g.nx, g.ny, dummy, g.kx, g.unit, s.unit()))
            return kConvIoFailed;
        int32_t result = s.unit();
        ScratchGrid integral;
        if (k == 14) {
            // The vertical integral of the total gradient.
            rec.filter_index = 111;
            status = design(nf, coef);
            if (integral.unit() <= 0)
                return kConvNoScratch;
            if (!apply(nf, coef, g.nx, g.ny, dummy, g.kx, s.unit(), integral.unit()))
                return kConvIoFailed;
            result = integral.unit();
        }
        if (!write_band(result, k + 1))
            return kConvIoFailed;
        pause();
    }
    gridfile::close_byte_stream(out);
    std::error_code ec;
    std::filesystem::rename(*temp, target, ec);
    if (ec)
        return kConvIoFailed;
    return status;
}

void point_source_field(const float s0[3], const float p[3], const float m[3], float b[3])
{
    const float s[3] = {p[0] - s0[0], p[1] - s0[1], p[2] - s0[2]};
    const float r2 = s[0] * s[0] + s[1] * s[1] + s[2] * s[2];
    if (r2 == 0.0f) {
        b[0] = b[1] = b[2] = 0.0f;
        return;
    }
    const float r = std::sqrt(r2);
    const float r5 = r2 * r2 * r;
    const float ms = m[0] * s[0] + m[1] * s[1] + m[2] * s[2];
    for (int k = 0; k < 3; ++k)
        b[k] = (m[k] * r2 - 3.0f * s[k] * ms) / r5;
}

void point_source_gradient(const float s0[3], const float p[3], const float m[3], float g[3])
{
    const float s[3] = {p[0] - s0[0], p[1] - s0[1], p[2] - s0[2]};
    const float r2 = s[0] * s[0] + s[1] * s[1] + s[2] * s[2];
    if (r2 == 0.0f) {
        g[0] = g[1] = g[2] = 0.0f;
        return;
    }
    const float r = std::sqrt(r2);
    const float r7 = r2 * r2 * r2 * r;
    const float ms = m[0] * s[0] + m[1] * s[1] + m[2] * s[2];
    g[0] = 3.0f * (5.0f * s[0] * s[2] * ms - r2 * (m[0] * s[2] + m[2] * s[0])) / r7;
    g[1] = 3.0f * (5.0f * s[1] * s[2] * ms - r2 * (m[1] * s[2] + m[2] * s[1])) / r7;
    g[2] = 3.0f * (5.0f * s[2] * s[2] * ms - r2 * (2.0f * m[2] * s[2] + ms)) / r7;
}

namespace {

// Writes rows of a centred table (one row per y offset, increasing) to the log,
// 15 values to a line in E12.4.
void log_table(const char* title, const std::vector<float>& a, int32_t side, int32_t lo, int32_t hi)
{
    log_line(title);
    for (int32_t b = lo; b <= hi; ++b) {
        std::string line;
        int32_t n = 0;
        for (int32_t c = lo; c <= hi; ++c) {
            line += base::format_E(a[static_cast<std::size_t>(b) * side + c], 12, 4);
            if (++n % 15 == 0 || c == hi) {
                log_line(line);
                line.clear();
            }
        }
    }
    log_line("");
}

} // namespace

int32_t conv_filter_design(const ConvGeometry& g, ScratchGrid* scratch, float hfcut, int32_t n, float dummy)
{
    TrsParameterBlock& rec = filter_record();
    const int32_t nf = 2 * n - 1, side = 4 * n - 3, span = 2 * n - 2;
    // The synthetic dipole one cell below the grid's plane, observed a tenth of a
    // cell above it (a dipole one distance unit deep would be a point far
    // below the grid's resolution for any cell other than 1).
    const float spacing = static_cast<float>(g.dx), h = 0.1f * spacing;
    std::vector<float> coef(static_cast<std::size_t>(nf) * nf), d(static_cast<std::size_t>(side) * side),
        c(d.size());
    const float source[3] = {0.0f, 0.0f, -spacing}, moment[3] = {0.0f, 0.0f, 1.0f};
    // Field (vertical component) and the wanted derivative of the synthetic dipole.
    auto synth = [&](int component) {
        float cmax = 0.0f;
        for (int32_t b = 0; b < side; ++b)
            for (int32_t a = 0; a < side; ++a) {
                const float p[3] = {static_cast<float>(a - span) * spacing, static_cast<float>(b - span) * spacing, h};
                float field[3], grad[3];
                point_source_field(source, p, moment, field);
                point_source_gradient(source, p, moment, grad);
                const std::size_t k = static_cast<std::size_t>(b) * side + a;
                d[k] = field[2];
                c[k] = grad[component];
                cmax = std::max(cmax, std::fabs(c[k]));
            }
        return cmax;
    };
    // The response R of the weights to D at the central offsets, and its largest magnitude.
    auto response = [&](bool symmetric) {
        std::vector<float> r(d.size(), 0.0f);
        float rmax = 0.0f;
        const int32_t m = n;  // symmetric half-size
        for (int32_t b = n - 1; b <= 3 * n - 3; ++b)
            for (int32_t a = n - 1; a <= 3 * n - 3; ++a) {
                double s = 0.0;
                if (symmetric) {
                    for (int32_t q = -(m - 1); q <= m - 1; ++q)
                        for (int32_t u = -(m - 1); u <= m - 1; ++u)
                            s += static_cast<double>(coef[static_cast<std::size_t>(std::abs(q)) * m + std::abs(u)]) *
                                 d[static_cast<std::size_t>(b + q) * side + (a + u)];
                } else {
                    for (int32_t k = 1; k <= nf; ++k)
                        for (int32_t mm = 1; mm <= nf; ++mm)
                            s += static_cast<double>(coef[static_cast<std::size_t>(k - 1) * nf + (mm - 1)]) *
                                 d[static_cast<std::size_t>(b - n + k) * side + (a - n + mm)];
                }
                r[static_cast<std::size_t>(b) * side + a] = static_cast<float>(s);
                rmax = std::max(rmax, std::fabs(static_cast<float>(s)));
            }
        return std::make_pair(r, rmax);
    };
    for (int k = 0; k < 3; ++k)
        if (scratch[k].unit() <= 0)
            return kConvNoScratch;

    // 1-6: the x derivative, calibrated.
    rec.filter_index = 204;
    rec.p(1) = 1.0f;
    rec.azimuth = 0.0f;
    rec.hf_cutoff = hfcut;
    set_direction(rec, 90.0);
    int32_t status = conv_filter_dispatch(nf, nf, coef.data());
    const float cmax_x = synth(0);
    log_table("wtsynth", d, side, n - 1, 3 * n - 3);
    log_table("wtresp", c, side, n - 1, 3 * n - 3);
    auto [rx, rmax_x] = response(false);
    log_table("wtcnv", rx, side, n - 1, 3 * n - 3);
    (void)cmax_x, (void)rmax_x;
    if (!conv_apply_rows(nf, nf, coef.data(), g.nx, g.ny, dummy, g.kx, g.unit, scratch[0].unit()))
        return kConvIoFailed;
    // 7: the y derivative with the same scale.
    rec.filter_index = 204;
    rec.p(1) = 1.0f;
    rec.hf_cutoff = hfcut;
    set_direction(rec, 0.0);
    status = conv_filter_dispatch(nf, nf, coef.data());
    if (!conv_apply_rows(nf, nf, coef.data(), g.nx, g.ny, dummy, g.kx, g.unit, scratch[1].unit()))
        return kConvIoFailed;
    // 8: the vertical derivative, calibrated on dBz/dz.
    rec.filter_index = 102;
    rec.p(1) = 1.0f;
    rec.hf_cutoff = hfcut;
    status = conv_filter_dispatch(nf, nf, coef.data());
    const float cmax_z = synth(2);
    log_table("wtresp", c, side, n - 1, 3 * n - 3);
    auto [rz, rmax_z] = response(true);
    log_table("wtcnv", rz, side, n - 1, 3 * n - 3);
    (void)cmax_z, (void)rmax_z;
    if (!conv_apply_grid(n, n, coef.data(), g.nx, g.ny, dummy, g.unit, scratch[2].unit()))
        return kConvIoFailed;
    // 9: the mean of the vertical derivative over the input's valid nodes removed.
    std::vector<float> in_row(static_cast<std::size_t>(g.nxi)), z_row(static_cast<std::size_t>(g.nx));
    double sum = 0.0;
    int64_t count = 0;
    for (int64_t j = 1; j <= g.nyi; ++j) {
        if (!read_row(g.in_unit, g.nxi, j, in_row.data()) || !read_row(scratch[2].unit(), g.nx, j + g.row_off, z_row.data()))
            return kConvIoFailed;
        for (int32_t w = 0; w < g.nxi; ++w)
            if (in_row[w] > kValidAbove && z_row[static_cast<std::size_t>(g.col_off) + w] > kValidAbove) {
                sum += z_row[static_cast<std::size_t>(g.col_off) + w];
                ++count;
            }
    }
    if (count > 0) {
        const double mean = sum / static_cast<double>(count);
        for (int64_t j = 1; j <= g.ny; ++j) {
            if (!read_row(scratch[2].unit(), g.nx, j, z_row.data()))
                return kConvIoFailed;
            for (float& v : z_row)
                if (v > kValidAbove)
                    v = static_cast<float>(static_cast<double>(v) - mean);
            if (!write_row(scratch[2].unit(), g.nx, j, z_row.data()))
                return kConvIoFailed;
        }
    }
    return status;
}

} // namespace transforms
