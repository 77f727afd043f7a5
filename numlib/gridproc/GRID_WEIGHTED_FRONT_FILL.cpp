// GRID_WEIGHTED_FRONT_FILL and the row form it runs on.
//
// A pass streams the rows of the box (and two rows either side) through a
// ring of row copies: row t is read, row t - 1 gets its frontier marks (from
// the states of rows t - 2 .. t, which marking cannot change where it looks),
// and row t - 3 is recomputed from the marked states and the values and
// confidences of rows t - 5 .. t - 1 as they were read, then written back.
// Every row is read once and written once a pass, so whether the rows live in
// memory or in a file changes nothing in the arithmetic.
#include "numlib/gridproc/GRID_WEIGHTED_FRONT_FILL.h"

#include <unistd.h>

#include <algorithm>
#include <array>

#include "numlib/gridproc/GridProcStatus.h"
#include "numlib/gridproc/MemoryBudget.h"
#include "numlib/gridproc/PositionedIo.h"

namespace gridproc {

namespace {

// Rows kept by a pass: the row read, the two being marked and the five around
// the row being recomputed.
constexpr int32_t kRingRows = 8;

// One row of the ring: as read at the start of the pass, and its states after
// the frontier marks.
struct RingRow {
    std::vector<float> value, weight;
    std::vector<int8_t> state, marked;
    explicit RingRow(int32_t nx)
        : value(std::size_t(nx)), weight(std::size_t(nx)), state(std::size_t(nx)), marked(std::size_t(nx)) {}
};

} // namespace

FrontFillRows::FrontFillRows(int32_t nx, int32_t ny, ReadValues read, WriteValues write, bool work_in_memory)
    : nx_(nx), ny_(ny), read_(std::move(read)), write_(std::move(write)), work_in_memory_(work_in_memory) {
    if (work_in_memory_) {
        states_.assign(std::size_t(nx) * std::size_t(ny), kFrontUnreached);
        weights_.assign(std::size_t(nx) * std::size_t(ny), 0.0f);
    } else {
        scratch_ = std::tmpfile();
    }
}

FrontFillRows::~FrontFillRows() {
    if (scratch_) std::fclose(scratch_);
}

bool FrontFillRows::read(int32_t row, float* values, int8_t* states, float* weights) const {
    if (!read_(row, values)) return false;
    const std::size_t first = std::size_t(row - 1) * std::size_t(nx_);
    if (work_in_memory_) {
        std::copy_n(states_.data() + first, nx_, states);
        std::copy_n(weights_.data() + first, nx_, weights);
        return true;
    }
    // A scratch record: the row's states, then its confidences.
    const off_t at = off_t(first) * 5;
    const int fd = ::fileno(scratch_);
    return pread_all(fd, states, std::size_t(nx_), at) &&
           pread_all(fd, weights, std::size_t(nx_) * 4, at + off_t(nx_));
}

bool FrontFillRows::write(int32_t row, const float* values, const int8_t* states, const float* weights) {
    if (!write_(row, values)) return false;
    const std::size_t first = std::size_t(row - 1) * std::size_t(nx_);
    if (work_in_memory_) {
        std::copy_n(states, nx_, states_.data() + first);
        std::copy_n(weights, nx_, weights_.data() + first);
        return true;
    }
    const off_t at = off_t(first) * 5;
    const int fd = ::fileno(scratch_);
    return pwrite_all(fd, states, std::size_t(nx_), at) &&
           pwrite_all(fd, weights, std::size_t(nx_) * 4, at + off_t(nx_));
}

std::int64_t front_fill_work_bytes(int32_t nx, int32_t ny) {
    return std::int64_t(nx) * ny * 5 + std::int64_t(nx) * (kRingRows + 1) * 10;
}

int32_t front_fill_rows(FrontFillRows& rows, int32_t n, float fill) {
    const int32_t nx = rows.nx(), ny = rows.ny();
    if (nx < 1 || ny < 1) return kDone;
    if (!rows.usable()) return kOutputWriteFailed;
    float kernel[5][5];
    for (int a = -2; a <= 2; ++a)
        for (int b = -2; b <= 2; ++b) kernel[a + 2][b + 2] = 1.0f / float(1 + a * a + b * b);

    // Given nodes fixed with confidence 1; every other node unreached, holding the fill value.
    std::vector<float> value(static_cast<std::size_t>(nx)), weight(static_cast<std::size_t>(nx));
    std::vector<int8_t> state(static_cast<std::size_t>(nx));
    int32_t fc = nx - 2, lc = 3, fr = ny - 2, lr = 3; // the data box, empty at the start
    for (int32_t r = 1; r <= ny; ++r) {
        if (!rows.read_values(r, value.data())) return kOutputWriteFailed;
        for (int32_t c = 1; c <= nx; ++c) {
            const std::size_t j = std::size_t(c - 1);
            if (value[j] >= kDummyBound) {
                state[j] = kFrontFixed;
                weight[j] = 1.0f;
                fc = std::min(fc, c);
                lc = std::max(lc, c);
                fr = std::min(fr, r);
                lr = std::max(lr, r);
            } else {
                state[j] = kFrontUnreached;
                weight[j] = 0.0f;
                value[j] = fill;
            }
        }
        if (!rows.write(r, value.data(), state.data(), weight.data())) return kOutputWriteFailed;
    }

    std::vector<RingRow> ring(kRingRows, RingRow(nx));
    auto slot = [&](int32_t r) -> RingRow& { return ring[std::size_t(r % kRingRows)]; };
    int32_t level = 0, radius = 2;
    const int32_t last_pass = 3 * n + 1;
    for (int32_t p = 1; p <= last_pass;) {
        fc = std::max(fc - 1, 3);
        lc = std::min(lc + 1, nx - 2);
        fr = std::max(fr - 1, 3);
        lr = std::min(lr + 1, ny - 2);
        if (fc > lc || fr > lr) break; // the lattice has no inner nodes
        const float new_weight = level == 0 ? 1.0f : 1.0f / float((p - n + 1) * (p - n + 1));
        std::int64_t recomputed = 0;
        const int32_t lo = fr - 2, hi = lr + 2; // 1 .. ny, as the box lies in rows 3 .. ny - 2
        for (int32_t t = lo; t <= hi + 3; ++t) {
            if (t <= hi) {
                RingRow& in = slot(t);
                if (!rows.read(t, in.value.data(), in.state.data(), in.weight.data())) return kOutputWriteFailed;
            }
            // Frontier marks of row m: an unreached node next to a fixed or filled node of the box.
            if (const int32_t m = t - 1; m >= lo && m <= hi) {
                RingRow& row = slot(m);
                row.marked = row.state;
                if (m >= fr - 1 && m <= lr + 1) {
                    const int32_t q0 = std::max(m - 1, fr), q1 = std::min(m + 1, lr);
                    for (int32_t c = fc - 1; c <= lc + 1; ++c) {
                        if (row.marked[std::size_t(c - 1)] != kFrontUnreached) continue;
                        const int32_t c0 = std::max(c - 1, fc), c1 = std::min(c + 1, lc);
                        bool next_to = false;
                        for (int32_t q = q0; q <= q1 && !next_to; ++q) {
                            const std::vector<int8_t>& s = slot(q).state;
                            for (int32_t cc = c0; cc <= c1; ++cc)
                                if (s[std::size_t(cc - 1)] == kFrontFixed || s[std::size_t(cc - 1)] == kFrontFilled) {
                                    next_to = true;
                                    break;
                                }
                        }
                        if (next_to) row.marked[std::size_t(c - 1)] = kFrontFrontier;
                    }
                    // The rows just outside the box only take marks.
                    if ((m == fr - 1 || m == lr + 1) &&
                        !rows.write(m, row.value.data(), row.marked.data(), row.weight.data()))
                        return kOutputWriteFailed;
                }
            }
            // Recomputation of row r from the rows around it as they were read.
            const int32_t r = t - 3;
            if (r < fr || r > lr) continue;
            const RingRow& cur = slot(r);
            value = cur.value;
            state = cur.marked;
            weight = cur.weight;
            const RingRow* around[5];
            for (int32_t dr = -radius; dr <= radius; ++dr) around[dr + 2] = &slot(r + dr);
            for (int32_t c = fc; c <= lc; ++c) {
                const int8_t s = cur.marked[std::size_t(c - 1)];
                if (s != kFrontFilled && s != kFrontFrontier) continue;
                double sum = 0.0, wsum = 0.0;
                for (int32_t dr = -radius; dr <= radius; ++dr) {
                    const RingRow& q = *around[dr + 2];
                    for (int32_t dc = -radius; dc <= radius; ++dc) {
                        const std::size_t j = std::size_t(c + dc - 1);
                        if (q.marked[j] > level) continue;
                        const float w = kernel[dr + 2][dc + 2] * q.weight[j];
                        if (!(w > 0.0f)) continue;
                        sum += double(w) * q.value[j];
                        wsum += w;
                    }
                }
                if (wsum <= 0.0) continue;
                const std::size_t j = std::size_t(c - 1);
                value[j] = float(sum / wsum);
                state[j] = kFrontFilled;
                weight[j] = new_weight;
                ++recomputed;
            }
            if (!rows.write(r, value.data(), state.data(), weight.data())) return kOutputWriteFailed;
        }
        if (recomputed == 0) break;
        ++p;
        if (p > last_pass) break;
        if (p == n) {
            level = 1;
            radius = 1;
        }
        if (p == 2 * n) {
            // Settled nodes become fixed; every confidence becomes 1.
            for (int32_t row = 1; row <= ny; ++row) {
                if (!rows.read(row, value.data(), state.data(), weight.data())) return kOutputWriteFailed;
                for (int32_t c = 0; c < nx; ++c) {
                    if (state[std::size_t(c)] == kFrontFilled && weight[std::size_t(c)] == 1.0f)
                        state[std::size_t(c)] = kFrontFixed;
                    weight[std::size_t(c)] = 1.0f;
                }
                if (!rows.write(row, value.data(), state.data(), weight.data())) return kOutputWriteFailed;
            }
            level = 2;
        }
    }
    return kDone;
}

int32_t grid_weighted_front_fill(int32_t nx, int32_t ny, float* grid, int32_t n, float fill) {
    if (nx < 1 || ny < 1) return kDone;
    if (front_fill_work_bytes(nx, ny) > grid_memory_budget()) return kNoMemory;
    const std::size_t width = std::size_t(nx);
    FrontFillRows rows(
        nx, ny,
        [&](int32_t r, float* v) {
            std::copy_n(grid + std::size_t(r - 1) * width, width, v);
            return true;
        },
        [&](int32_t r, const float* v) {
            std::copy_n(v, width, grid + std::size_t(r - 1) * width);
            return true;
        },
        true);
    return front_fill_rows(rows, n, fill);
}

} // namespace gridproc
