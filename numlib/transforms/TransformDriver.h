#pragma once
// The grid transform driver (TRSD/TRS): checks, the transform log, the working
// input, the padded grid and FFT lattice, the filter's pass in the wavenumber
// domain and the output grid on the input's lattice. One transform runs at a
// time in a process (a process-wide lock), each from a cleared parameter record.
#include <cstdint>
#include <string>

namespace transforms {

// Statuses of TRSD.
constexpr int32_t kTrsBadArguments = -1001;      // blank name, storage sense, cell size
constexpr int32_t kTrsBadPadding = -1003;        // NPAD, or a padded grid the temporary folder cannot hold
constexpr int32_t kTrsBadWindow = -1005;         // filter 108's window
constexpr int32_t kTrsConversionFailed = -1006;  // the input grid cannot be read
constexpr int32_t kTrsInputNotOpened = -1007;
constexpr int32_t kTrsHoleFillFailed = -1008;
constexpr int32_t kTrsBadFilter = -1010;         // filter parameters refused, or the filter not available in the mode
constexpr int32_t kTrsNoLattice = -1015;         // the FFT lattice does not fit the memory budget
constexpr int32_t kTrsPaddingFailed = -1016;     // the padded grid (all dummies, unreadable rows ...)
constexpr int32_t kTrsEulerDesignFailed = -1017;    // 107 in convolution mode: the derivative weights
constexpr int32_t kTrsEulerFailed = -1018;          // 107: the Euler step failed
constexpr int32_t kTrsSpectralSlopeFailed = -1019;  // 108: the table could not be made
constexpr int32_t kTrsDepthSeriesFailed = -1020;    // 114: the depth series or the block model
constexpr int32_t kTrsEnsembleFailed = -1021;       // 205: an item could not be made
constexpr int32_t kTrsVrmiConvolutionFailed = -1022;
constexpr int32_t kTrsConvolutionDesignFailed = -1023;
constexpr int32_t kTrsVrmiMultilayerFailed = -1025;
constexpr int32_t kTrsDiskFailed = -1026;          // the disk-based FFT failed (scratch lattice, rows)
constexpr int32_t kTrsOutputNotWritten = -1027;   // the output grid (or the power spectrum) could not be written
constexpr int32_t kTrsVariableRtpFailed = -1032;    // 201 panel-wise: a direction grid missing or short, or a panel
constexpr int32_t kTrsVariableVrmiFailed = -1033;   // 212 panel-wise, likewise

struct TransformRequest {
    std::string ingrid;
    int32_t* ihdr = nullptr;   // GRID_IHEADER (17), completed by the conversion
    double* rhdr = nullptr;    // GRID_RHEADER (22)
    std::string outgrid;
    std::string log_name;      // the transform log (set by transform_grid)
    int32_t keep = 0;
    std::string savestem;
    int32_t ifilt = 0;
    int32_t npad = 0;
    int32_t iwin = 0;
    int32_t itrend = 0;
    int32_t imode = 1;
    float hfcut = 0.0f, lfcut = 0.0f, azim = 0.0f;
    int32_t iopt[3] = {};
    float params[8] = {};
};

// TRSD. zmin/zmax: the output's range (zmax 1.0 when no output is written).
int32_t transform_grid(const TransformRequest& req, float& zmin, float& zmax);

// The log's name and the power stem for an output name and save stem.
void log_and_power_names(const std::string& outgrid, const std::string& savestem, int32_t ifilt,
                         std::string& log_name, std::string& power_stem);

} // namespace transforms
