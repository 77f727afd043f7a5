#pragma once
// The histogram state of one GridViewer: the 4096-bin histogram of the working
// grid over the display range R(14)..R(15), the cumulative histogram made from
// it (the equalisation table the renderers stretch colours through: entry k is
// the equalised level 1..4096 of linear level k), the bin width the histogram
// readout uses, the last histogram file chosen and the flag the histogram
// panel's "Done" reads. Headless.
#include <array>
#include <cstdint>
#include <string>

namespace Tessaly {

struct ViewerHistogramState {
    static constexpr int kBins = 4096;
    std::array<int32_t, kBins> histogram{};   // bin k at [k - 1]
    std::array<int32_t, kBins> cumulative{};  // entry k at [k - 1]; entry 4096 is 0 before any render
    float bin_width = 0.0f;                   // (R(15) - R(14)) / 4095.01
    std::string histogram_file;               // last .hst chosen or given; "" at start-up
    bool changed = false;                     // the panel replaced the cumulative histogram

    int32_t& hist(int k) { return histogram[static_cast<size_t>(k - 1)]; }
    int32_t hist(int k) const { return histogram[static_cast<size_t>(k - 1)]; }
    int32_t& cum(int k) { return cumulative[static_cast<size_t>(k - 1)]; }
    int32_t cum(int k) const { return cumulative[static_cast<size_t>(k - 1)]; }
};

// The bin width of a display range, as a single.
inline float histogram_bin_width(double low, double high) {
    return static_cast<float>((high - low) / 4095.01);
}

} // namespace Tessaly
