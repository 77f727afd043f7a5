#pragma once
// The result grid of a grid transform: each row of the input grid with its
// nodes replaced by the padded result's values at the padding offset, the
// plane trend optionally added back, written as a working grid on the input's
// lattice with the range of its valid values in the header.
#include <cstdint>
#include <string>

namespace gridproc {

// The filter index whose results never get the trend back.
constexpr int32_t kFilterWithoutTrend = 112;

struct AppendGridRequest {
    std::string outname;
    int32_t inunit = 0;      // library handle of the input working grid (NX x NY)
    int32_t filter = 0;
    int32_t keep_dummy = 0;  // negative: input dummies stay as the input has them
    int32_t append = 0;      // 0: a new file; else rows into the existing file, header kept
    int32_t kx = 1;          // storage sense of the three grids
    int32_t trend = 0;       // 1: add a0 + bx x + by y back
    double extent[4] = {};   // x min, x max, y min, y max of the input
    double dx = 1.0, dy = 1.0;
    float dummy = -1e32f;    // stored for the statistics that are not computed
    int32_t padunit = 0;     // library handle of the padded result (NXPAD x NYPAD)
    int32_t nx = 0, ny = 0, nxpad = 0, nypad = 0, ioff = 0, joff = 0;
    float a0 = 0.0f, bx = 0.0f, by = 0.0f;
};

// APPEND_GRID_FILE. zmin, zmax: the range of the valid output values (1e30 and
// -1e30 when there is none). Statuses: 0; kArgumentsRefused (sizes, offsets);
// kInputShort (a row of the input or padded grid cannot be read);
// kFirstOutputFailed (the output cannot be made); kOutputWriteFailed. A new
// file (also one that append mode creates, which gets the header too) appears
// only when complete.
int32_t append_grid_file(const AppendGridRequest& req, float& zmin, float& zmax);

} // namespace gridproc
