/*
 * Holds the arithmetic behind the histogram panel and equalisation: axis steps, target
 * distributions, their cumulative tables, the bars to plot and the readout. The functions keep no
 * state and pass plain arrays along; a shape from histogram_target_shape is what
 * build_target_cumulative expects. Levels are counted 1 to 4096 and stored at index level - 1.
 */
#include "gridview/data/HistogramShapes.h"

#include <algorithm>
#include <cmath>

#include "base/BasicNumbers.h"

namespace Tessaly {

namespace {

constexpr int kLevels = 4096;
// Ratio from each member of the step cycle 1, 1.2, 1.5, 2, 3, 5, 6, 8 to the
// next, and back, as the single-precision constants the steps are multiplied
// by (5/3 as 1.666667: the worked step 5.000001 and axis end 40.000008 come
// from it).
constexpr float kStepUp[8] = {1.2f, 1.25f, 4.0f / 3.0f, 1.5f, 1.666667f, 1.2f, 4.0f / 3.0f, 1.25f};
// Entry k leads from member k + 1 back to member k, so going down uses the index of the member
// below.
constexpr float kStepDown[8] = {1.0f / 1.2f, 0.8f, 0.75f, 2.0f / 3.0f, 0.6f, 1.0f / 1.2f, 0.75f, 0.8f};

// The whole number nearest to x, a half to the even one.
int64_t nearest(double x) { return static_cast<int64_t>(std::nearbyint(x)); }

} // namespace

// Finds the smallest step of the cycle that divides the range into at most nlmax parts, then
// widens the range to whole steps. For 0 to 37 with nlmax 10, step 3 gives 12.3 parts and step 5
// gives 7.4, so the step is 5; the end rounds to 35, falls short of 37 and moves to 40.
void SetPlotSteps(float& datamin, float& datamax, int32_t& nlmax, float& zstep, float& zmin, float& zmax) {
    zstep = 1.0f;
    // Written as a negation so that NaN limits also leave here, with step 1 and zmin and zmax
    // unchanged.
    if (!(datamax > datamin)) return;
    const float steps = static_cast<float>(std::max<int32_t>(nlmax, 1));
    const float span = datamax - datamin;
    if (!std::isfinite(span)) return;
    int member = 0;  // position of zstep in the cycle
    while (span / zstep > steps) {
        zstep *= kStepUp[member];
        member = (member + 1) % 8;
    }
    while (span / zstep < steps) {
        const int below = (member + 7) % 8;
        const float smaller = zstep * kStepDown[below];
        // A smaller step is taken only while it still keeps within the limit.
        if (span / smaller > steps) break;
        zstep = smaller;
        member = below;
    }
    zmin = zstep * static_cast<float>(nearest(datamin / zstep));
    while (zmin > datamin) zmin -= zstep;
    zmax = zstep * static_cast<float>(nearest(datamax / zstep));
    while (zmax < datamax) zmax += zstep;
}

std::array<int32_t, 4096> histogram_target_shape(DistributionStyle style) {
    std::array<int32_t, 4096> h{};
    for (int i = 1; i <= kLevels; ++i) {
        double v = 1.0;
        switch (style) {
        case DistributionStyle::Gaussian: {
            const double t = (i - 2048) / 1024.0;
            v = std::exp(-(t * t)) * 100.0;
            break;
        }
        case DistributionStyle::Log:
            v = std::exp(-i / 1024.0) * 100.0;
            break;
        case DistributionStyle::ReverseLog:
            // Mirrors Log: level 4096 gets the value Log gives level 1, which is 100, and the far
            // end falls to 2.
            v = std::exp(-(4097 - i) / 1024.0) * 100.0;
            break;
        default:
            v = 1.0;
            break;
        }
        h[static_cast<size_t>(i - 1)] = static_cast<int32_t>(nearest(v));
    }
    return h;
}

// Turns a shape into a rising table from 1 to 4096. A flat shape of ones sums to 4095, needs no
// scaling and gives level i the value i. A shape whose total is 0 gives 1 throughout.
std::array<int32_t, 4096> build_target_cumulative(const std::array<int32_t, 4096>& shape) {
    std::array<int64_t, 4096> c{};
    int64_t sum = 0;
    for (int i = 2; i <= kLevels; ++i) sum += shape[static_cast<size_t>(i - 1)];
    const float f = sum > 32000 ? 32000.0f / static_cast<float>(sum) : 1.0f;
    c[0] = 0;
    for (int i = 2; i <= kLevels; ++i) {
        const auto at = static_cast<size_t>(i - 1);
        c[at] = nearest(f * static_cast<float>(shape[at])) + c[at - 1];
    }
    const int64_t total = c[kLevels - 1];
    std::array<int32_t, 4096> out{};
    for (size_t i = 0; i < out.size(); ++i) {
        // Divides by the total of the rounded entries, not by 32000, so that the last level lands
        // exactly on 4096.
        const double level =
            total > 0 ? static_cast<double>(static_cast<float>(c[i])) * 4095.0 / static_cast<double>(total) : 0.0;
        // The small addition tips exact halves upwards, where nearest alone would go to the even
        // number: 2.5 becomes 3, not 2.
        out[i] = static_cast<int32_t>(nearest(level + 1.0 + 0.0001));
    }
    return out;
}

HistogramGraphData histogram_graph_data(double low, double high, const std::array<int32_t, 4096>& cumulative,
                                        int32_t bins) {
    HistogramGraphData g;
    // At least two bins, since the x positions divide by n - 1.
    const int32_t n = std::max(bins, 2);
    const float s = 4095.0f / static_cast<float>(n);
    const float w = static_cast<float>(high - low);
    g.x.assign(static_cast<size_t>(n) + 1, 0.0);
    g.y.assign(static_cast<size_t>(n) + 1, 0.0);
    g.x[0] = 1.0;
    g.y[0] = 0.0;
    for (int32_t c = 1; c <= n; ++c) {
        const double x = static_cast<double>(w) * (c - 1) / (n - 1) + low;
        // Each bar is the rise of the cumulative table between two levels, in percent of 4096.
        // With 256 bins the first bar runs from level 1 to 17; a table that rises by one per level
        // gives it 16 * 100 / 4096, about 0.39.
        const int64_t lo = std::clamp<int64_t>(nearest(static_cast<float>(c - 1) * s + 1.0f), 1, kLevels);
        const int64_t hi = std::clamp<int64_t>(nearest(static_cast<float>(c) * s + 1.0f), 1, kLevels);
        const double y = (static_cast<double>(cumulative[static_cast<size_t>(hi - 1)]) -
                          cumulative[static_cast<size_t>(lo - 1)]) * 100.0 / 4096.0;
        g.x[static_cast<size_t>(c)] = x;
        g.y[static_cast<size_t>(c)] = y;
        g.y_max = std::max(g.y_max, y);
    }
    return g;
}

int32_t histogram_bins_of(const std::string& text) {
    const auto value = base::try_CDbl(text);
    // Text that is no number, NaN, or a value below 32 or beyond 32 bits falls back to 256: "31"
    // gives 256, "40" gives 40.
    if (!value || !(*value >= 32) || *value > 2147483647.0) return 256;
    return static_cast<int32_t>(nearest(*value));
}

std::string histogram_readout_percent(double x, double low, float bin_width,
                                      const std::array<int32_t, 4096>& cumulative) {
    if (!(bin_width > 0) || !(low > -1e30)) return {};
    const double position = (x - low) / bin_width + 1.0;
    if (std::isnan(position)) return {};
    // The inner clamp comes first because converting a huge double to an integer is undefined.
    // With low 0 and width 0.5, x = 10 reads level 21; an entry of 2048 there shows as 50.01.
    const int64_t k = std::clamp<int64_t>(nearest(std::clamp(position, -1e15, 1e15)), 1, kLevels);
    return base::Format(static_cast<double>(cumulative[static_cast<size_t>(k - 1)]) * 100.0 / 4095.0, "0.00");
}

} // namespace Tessaly
