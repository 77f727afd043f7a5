#pragma once
// The derivative ensemble (filter 205): up to 25 grids made from one forward
// spectrum, chosen by the bits of FILTER_OPTIONS(3): bit 0 a copy of the
// working grid ("_detrend.grd"); bits 1-9 the first and second derivatives
// ("_dx", "_dy", "_dz", "_dzdx", "_dzdy", "_d2dx", "_d2dy", "_d2dz", "_dxdy");
// 10 the gradient magnitude ("_grad"), 11 the Laplacian sum ("_del"), 12 the
// vertical integral ("_VI"), 13-15 its derivatives ("_VIdx", "_VIdy",
// "_VIdz"), 16 the second integral ("_VI2"), 17 the total gradient ("_AS"), 18
// its vertical integral ("_ASVI"), 19 the total gradient of the integral
// ("_VIAS"), 20 the reduction to the pole ("_RTP"), 21-23 the field components
// ("_Tx", "_Ty", "_Tz", their means over the valid nodes removed) and 24 their
// magnitude about the means ("_VRMI"). Each grid is written on the input's
// lattice in storage sense 1, -1e32 where the input is missing, complete or
// absent, and logged with its range.
//
// The spectrum, the vertical-integral and layer spectra and every component a
// combination needs are kept in memory: each component is computed once.
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "numlib/transforms/WorkGrids.h"

namespace transforms {

struct EnsembleRequest {
    std::string outgrid;           // the driver's output name (its stem names the items)
    int32_t inunit = 0, sense = 1; // the working input
    double xylim[4] = {};          // x min, x max, y min, y max
    double dx = 1, dy = 1;
    float lfcut = 0, hfcut = 0;
    int32_t iopt[3] = {};
    float params[8] = {};
};

// Statuses.
constexpr int32_t kEnsembleInputFailed = -1;   // the working input could not be read
constexpr int32_t kEnsembleOutputFailed = -2;  // an item's grid could not be written

// TRS_DERIVATIVE_SET. `lattice` holds the raw forward spectrum on entry (or
// its half, lattice.half) and is overwritten. Returns 0 or a status above.
int32_t trs_derivative_set(const EnsembleRequest& req, FftLattice& lattice);

// The suffix of ensemble item `bit` (0..24).
const char* ensemble_suffix(int bit);

} // namespace transforms
