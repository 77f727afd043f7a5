// Relaxation fill of a grid in memory. Node states: 255 valid, 2 dummy not yet
// reached, 1 dummy reached in this sweep, 0 dummy relaxed. Each sweep marks the
// unreached neighbours of valid and relaxed nodes, then replaces every reached
// interior node by v + (m - v)/2 with m = (diagonal sum / 2 + side sum) / 6,
// all from the values before the sweep (new rows written back one row behind).
#include "numlib/gridproc/GRID_RELAX_FILL.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "numlib/gridproc/GridProcStatus.h"

namespace gridproc {

namespace {
constexpr uint8_t kValidState = 255;
constexpr uint8_t kUnreached = 2;
constexpr uint8_t kReached = 1;
constexpr uint8_t kRelaxed = 0;
} // namespace

int32_t relax_sweep_limit(int32_t nx, int32_t ny, int32_t factor) {
    const int64_t bound = 4 * int64_t(std::max(nx, ny)) + 1;
    if (factor < 0) return static_cast<int32_t>(bound);
    return static_cast<int32_t>(std::min<int64_t>(4 * int64_t(factor) + 1, bound));
}

int32_t grid_relax_fill(int32_t nx, int32_t ny, float* grid, int32_t factor, float fill, float tolerance) {
    if (nx < 1 || ny < 1 || !grid) return kArgumentsRefused;
    const std::size_t n = std::size_t(nx) * ny;
    std::vector<uint8_t> state;
    std::vector<float> prev_row, cur_row;
    try {
        state.resize(n);
        prev_row.resize(nx);
        cur_row.resize(nx);
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (grid[i] < kDummyBound) {
            grid[i] = fill;
            state[i] = kUnreached;
        } else {
            state[i] = kValidState;
        }
    }
    // Without an interior node no sweep changes anything (and a one-column
    // grid has no row span to write back).
    if (nx < 3 || ny < 3) return kDone;
    auto at = [&](int32_t c, int32_t r) { return std::size_t(r) * nx + c; }; // 0-based
    const int32_t limit = relax_sweep_limit(nx, ny, factor);
    for (int32_t sweep = 1;; ++sweep) {
        // Marking: the front grows by one ring.
        for (int32_t r = 1; r < ny - 1; ++r)
            for (int32_t c = 1; c < nx - 1; ++c) {
                const uint8_t s = state[at(c, r)];
                if (s != kValidState && s != kRelaxed) continue;
                for (int32_t dr = -1; dr <= 1; ++dr)
                    for (int32_t dc = -1; dc <= 1; ++dc)
                        if (state[at(c + dc, r + dr)] == kUnreached) state[at(c + dc, r + dr)] = kReached;
            }
        // Relaxation from the values before the sweep.
        double largest = 0.0;
        bool pending = false;
        for (int32_t r = 1; r < ny - 1; ++r) {
            for (int32_t c = 1; c < nx - 1; ++c) {
                const std::size_t i = at(c, r);
                const float v = grid[i];
                cur_row[c] = v;
                if (state[i] != kRelaxed && state[i] != kReached) continue;
                const float diag = grid[at(c - 1, r - 1)] + grid[at(c + 1, r - 1)] + grid[at(c - 1, r + 1)] +
                                   grid[at(c + 1, r + 1)];
                const float side = grid[at(c - 1, r)] + grid[at(c + 1, r)] + grid[at(c, r - 1)] + grid[at(c, r + 1)];
                const float m = (0.5f * diag + side) / 6.0f;
                const float nv = v + 0.5f * (m - v);
                cur_row[c] = nv;
                largest = std::max(largest, std::fabs(double(v) - double(nv)));
                state[i] = kRelaxed;
            }
            // Row r - 1 is no longer read: write it back.
            if (pending) std::copy(prev_row.begin() + 1, prev_row.end() - 1, grid + at(1, r - 1));
            prev_row.swap(cur_row);
            pending = true;
        }
        if (pending) std::copy(prev_row.begin() + 1, prev_row.end() - 1, grid + at(1, ny - 2));
        if (double(tolerance) >= largest || sweep >= limit) break;
    }
    return kDone;
}

} // namespace gridproc
