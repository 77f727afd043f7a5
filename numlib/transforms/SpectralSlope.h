#pragma once
// Log spectral slope (filter 108): at window centres of a grid, the radially
// averaged power spectrum of the N x N window of the padded grid around the
// centre (no taper, no trend removed), 1-2-1 smoothed, and its slopes in
// decibels per bin over three bands (low: bins 2 .. k1-1, medium: k1-2 ..
// k2-1, high: k2-2 .. k3-1 with k1 = N/8 (at least 5), k2 = N/4 (above k1),
// k3 = N/2 (above k2)). The table: "Log spectral slope computed using fft of
// NNNNN points", "X,Y,slope_low,slope_med,slope_high", then per centre X (F9.1),
// Y (F10.1) and the three slopes (F12.4).
//
// A centre is taken when its whole window lies inside the input grid and holds
// no dummy there; centres run every `step` rows and columns. The position is
// the window's middle.
#include <cstdint>
#include <string>

namespace transforms {

struct SpectralSlopeRequest {
    std::string table;          // the table file (complete or absent)
    int32_t n = 16;             // window side, a power of two from 16 to 256
    int32_t in_unit = 0;        // the input working grid
    int32_t pad_unit = 0;       // the padded grid, same storage sense
    int32_t sense = 1;
    int32_t nx = 0, ny = 0;     // the input grid
    double dx = 1, dy = 1, x0 = 0, y0 = 0;  // x0, y0: the south-west node
    int32_t nxp = 0, nyp = 0;   // the padded grid
    int32_t col_off = 0, row_off = 0;
    int32_t step = 1;
};

// Statuses.
constexpr int32_t kSlopeBadWindow = -1;   // n not a power of two in 16..256, or step < 1
constexpr int32_t kSlopeReadFailed = -2;  // a row could not be read
constexpr int32_t kSlopeWriteFailed = -3; // the table could not be written

// TRS_SPECTRAL_SLOPE. Returns 0 or a status above; `lines` the table's data lines.
int32_t trs_spectral_slope(const SpectralSlopeRequest& req, int64_t& lines);

} // namespace transforms
