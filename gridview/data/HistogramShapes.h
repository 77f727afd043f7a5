#pragma once
// The arithmetic of the histogram panel: the round axis steps of its graph
// (SetPlotSteps), the target distributions a cumulative histogram can be
// rebuilt from, the bars the graph shows and the pointer readout. Headless.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Tessaly {

// The histogram panel's distribution styles (Combo_histogram_distribution's
// list index; no selection counts as FromGrid).
enum class DistributionStyle : int { FromGrid = 0, Gaussian = 1, Uniform = 2, Log = 3, ReverseLog = 4 };

// A round step `zstep` (1, 1.2, 1.5, 2, 3, 5, 6 or 8 times a power of ten,
// reached by single-precision products) for an axis from datamin to datamax
// with at most nlmax steps, and the multiples zmin, zmax of it that enclose
// the range. datamax not above datamin: zstep 1, zmin and zmax untouched. An
// nlmax below 1 is taken as 1.
void SetPlotSteps(float& datamin, float& datamax, int32_t& nlmax, float& zstep, float& zmin, float& zmax);

// The target shape H(i), i = 1..4096 at [i - 1], of a style other than FromGrid.
std::array<int32_t, 4096> histogram_target_shape(DistributionStyle style);

// The cumulative histogram (levels 1..4096) built from a target shape.
std::array<int32_t, 4096> build_target_cumulative(const std::array<int32_t, 4096>& shape);

// The graph of a cumulative histogram over low..high in `bins` bars: row 0
// the x values and row 1 the y values (percent of the levels' rise), column
// 0 holding (1, 0); y_max the largest bar (-1 for none).
struct HistogramGraphData {
    std::vector<double> x;
    std::vector<double> y;
    double y_max = -1.0;
};
HistogramGraphData histogram_graph_data(double low, double high, const std::array<int32_t, 4096>& cumulative,
                                        int32_t bins);

// The number of bars a bins text asks for: 256 unless it is a number of 32
// or more, then that number rounded.
int32_t histogram_bins_of(const std::string& text);

// Status-bar panel 3 of the pointer readout at x: the percentage of values at
// or below x as "0.00", or "" without a usable bin width or range.
std::string histogram_readout_percent(double x, double low, float bin_width,
                                      const std::array<int32_t, 4096>& cumulative);

} // namespace Tessaly
