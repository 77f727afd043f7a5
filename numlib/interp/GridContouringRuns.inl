// The preparatory pass of grid contouring (included by GridContouring.h).
#include <algorithm>
#include <cmath>

namespace interp {

template <typename ReadRow>
void find_cell_runs(int32_t nx, int32_t ny, float dummy, ReadRow&& read_row, ContouringState& state) {
    state.runs.clear();
    state.column_runs.assign(static_cast<std::size_t>(nx) + 1, {});
    float lo = 1.0e20f, hi = -1.0e20f;
    if (nx >= 1 && ny >= 2) {
        std::vector<float> upper(static_cast<std::size_t>(nx)), lower(static_cast<std::size_t>(nx));
        auto valid = [dummy](float v) { return v != dummy && !std::isnan(v); };
        read_row(1, upper.data());
        for (int32_t i = 2; i <= ny; ++i) {
            read_row(i, lower.data());
            int32_t k = 0; // first usable column of the current stretch, 0 when none
            float run_lo = 0, run_hi = 0;
            for (int32_t c = 1; c <= nx + 1; ++c) {
                const bool usable = c <= nx && valid(upper[c - 1]) && valid(lower[c - 1]);
                if (usable) {
                    const float a = upper[c - 1], b = lower[c - 1];
                    if (k == 0) {
                        k = c;
                        run_lo = std::min(a, b);
                        run_hi = std::max(a, b);
                    } else {
                        run_lo = std::min({run_lo, a, b});
                        run_hi = std::max({run_hi, a, b});
                        // The stretch grew by a column: the grid's range takes it in.
                        lo = std::min(lo, run_lo);
                        hi = std::max(hi, run_hi);
                    }
                    continue;
                }
                if (k != 0 && (c - 1) - k >= 2) state.runs.push_back({i - 1, k, c - 2, run_lo, run_hi});
                k = 0;
            }
            std::swap(upper, lower);
        }
    }
    // Column runs, from the cell runs in table order.
    for (const CellRun& run : state.runs)
        for (int32_t c = run.first; c <= run.last; ++c) {
            auto& list = state.column_runs[static_cast<std::size_t>(c)];
            if (!list.empty() && list.back().last_row == run.row - 1)
                list.back().last_row = run.row;
            else
                list.push_back({run.row, run.row});
        }
    if (lo <= hi) {
        const float spread = hi - lo;
        lo = lo - 0.001f - 0.01f * spread;
        hi = hi + 0.001f + 0.01f * spread;
        state.eps = level_tolerance(lo, hi);
    }
    state.range_min = lo;
    state.range_max = hi;
}

} // namespace interp
