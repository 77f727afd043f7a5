// GRID_WEIGHTED_FRONT_FILL. The recomputation of a pass reads the values,
// states and confidences from before the pass: the rows above the one being
// computed (already changed) and the row itself are read from rolling copies
// of their old contents, the rows below from the grid, which still holds them.
#include "numlib/gridproc/GRID_WEIGHTED_FRONT_FILL.h"

#include <algorithm>
#include <vector>

#include "numlib/gridproc/GridProcStatus.h"
#include "numlib/gridproc/MemoryBudget.h"

namespace gridproc {

int32_t grid_weighted_front_fill(int32_t nx, int32_t ny, float* grid, int32_t n, float fill) {
    if (nx < 1 || ny < 1) return kDone;
    const std::size_t nodes = std::size_t(nx) * std::size_t(ny);
    // States (1 byte) and confidences (4 bytes) per node, and the rolling rows.
    if (std::int64_t(nodes) * 5 + std::int64_t(nx) * 3 * 9 > grid_memory_budget()) return kNoMemory;
    std::vector<int8_t> state(nodes);
    std::vector<float> weight(nodes);
    float kernel[5][5];
    for (int a = -2; a <= 2; ++a)
        for (int b = -2; b <= 2; ++b) kernel[a + 2][b + 2] = 1.0f / float(1 + a * a + b * b);

    auto at = [nx](int32_t c, int32_t r) { return std::size_t(r - 1) * std::size_t(nx) + std::size_t(c - 1); };
    int32_t fc = nx - 2, lc = 3, fr = ny - 2, lr = 3; // the data box, empty at the start
    for (int32_t r = 1; r <= ny; ++r)
        for (int32_t c = 1; c <= nx; ++c) {
            const std::size_t k = at(c, r);
            if (grid[k] >= kDummyBound) {
                state[k] = kFrontFixed;
                weight[k] = 1.0f;
                fc = std::min(fc, c);
                lc = std::max(lc, c);
                fr = std::min(fr, r);
                lr = std::max(lr, r);
            } else {
                state[k] = kFrontUnreached;
                weight[k] = 0.0f;
                grid[k] = fill;
            }
        }

    // Old contents of the last three rows computed (slot r % 3).
    std::vector<float> old_value[3], old_weight[3];
    std::vector<int8_t> old_state[3];
    for (int s = 0; s < 3; ++s) {
        old_value[s].resize(std::size_t(nx));
        old_weight[s].resize(std::size_t(nx));
        old_state[s].resize(std::size_t(nx));
    }
    int32_t level = 0, radius = 2;
    const int32_t last_pass = 3 * n + 1;
    for (int32_t p = 1; p <= last_pass;) {
        fc = std::max(fc - 1, 3);
        lc = std::min(lc + 1, nx - 2);
        fr = std::max(fr - 1, 3);
        lr = std::min(lr + 1, ny - 2);
        if (fc > lc || fr > lr) break; // the lattice has no inner nodes
        for (int32_t r = fr; r <= lr; ++r)
            for (int32_t c = fc; c <= lc; ++c) {
                const int8_t s = state[at(c, r)];
                if (s != kFrontFixed && s != kFrontFilled) continue;
                for (int32_t dr = -1; dr <= 1; ++dr)
                    for (int32_t dc = -1; dc <= 1; ++dc) {
                        int8_t& t = state[at(c + dc, r + dr)];
                        if (t == kFrontUnreached) t = kFrontFrontier;
                    }
            }
        const float new_weight = level == 0 ? 1.0f : 1.0f / float((p - n + 1) * (p - n + 1));
        std::int64_t recomputed = 0;
        for (int32_t r = fr; r <= lr; ++r) {
            // Keep row r's old contents before it changes; rows r-2, r-1 are kept already.
            const int slot = r % 3;
            std::copy_n(grid + at(1, r), nx, old_value[slot].begin());
            std::copy_n(weight.begin() + std::ptrdiff_t(at(1, r)), nx, old_weight[slot].begin());
            std::copy_n(state.begin() + std::ptrdiff_t(at(1, r)), nx, old_state[slot].begin());
            for (int32_t c = fc; c <= lc; ++c) {
                const int8_t s = old_state[slot][std::size_t(c - 1)];
                if (s != kFrontFilled && s != kFrontFrontier) continue;
                double sum = 0.0, wsum = 0.0;
                for (int32_t dr = -radius; dr <= radius; ++dr) {
                    const int32_t q = r + dr;
                    const bool kept = q <= r && q >= fr;
                    const int qs = q % 3;
                    for (int32_t dc = -radius; dc <= radius; ++dc) {
                        const std::size_t j = std::size_t(c + dc - 1);
                        const int8_t ns = kept ? old_state[qs][j] : state[at(c + dc, q)];
                        if (ns > level) continue;
                        const float w = kernel[dr + 2][dc + 2] * (kept ? old_weight[qs][j] : weight[at(c + dc, q)]);
                        if (!(w > 0.0f)) continue;
                        sum += double(w) * (kept ? old_value[qs][j] : grid[at(c + dc, q)]);
                        wsum += w;
                    }
                }
                if (wsum <= 0.0) continue;
                const std::size_t k = at(c, r);
                grid[k] = float(sum / wsum);
                state[k] = kFrontFilled;
                weight[k] = new_weight;
                ++recomputed;
            }
        }
        if (recomputed == 0) break;
        ++p;
        if (p > last_pass) break;
        if (p == n) {
            level = 1;
            radius = 1;
        }
        if (p == 2 * n) {
            for (std::size_t k = 0; k < nodes; ++k) {
                if (state[k] == kFrontFilled && weight[k] == 1.0f) state[k] = kFrontFixed;
                weight[k] = 1.0f;
            }
            level = 2;
        }
    }
    return kDone;
}

} // namespace gridproc
