#pragma once
// The transform parameter record (TRS_PARAMETER_BLOCK): the filter of the
// transform in force, its parameters in grid units, the direction terms and
// the names of the log and power-spectrum files. One record for the process;
// each transform starts from a cleared record (clear_filter_record), and the
// workers overwrite the filter fields between passes as the record documents.
//
// The filter catalogue (TRS_FILTER): 100 smoothing, 101 continuation, 102
// vertical derivative, 103/104 magnetic/gravity layer, 105 continuation
// residual, 106 total gradient, 107 Euler, 108 log spectral slope, 109
// theta/tilt/TDX, 110 horizontal-gradient magnitude, 111 vertical integral,
// 112 hole fill, 114 multilayer continuation, 115 strike, 116 tensor, 201 RTP,
// 202 RTE, 203 pseudo-gravity, 204 horizontal derivative, 205 ensemble, 206-210
// cross derivatives, 211 phase flip, 212 VRMI, 217 apparent susceptibility;
// internal 312-314 the x, y, z field components.
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

namespace transforms {

// Statuses of the filter log.
constexpr int32_t kInvalidFilterIndex = -2001;
constexpr int32_t kInvalidDerivativeOrder = -2204;

struct TrsParameterBlock {
    bool power_spectrum_on = true;        // write the power-spectrum file
    std::string power_stem;               // stem of the power-spectrum file name
    std::string filter_tag;               // short name of the filter (TRS_FILTER_TAG)
    std::array<double, 3> field_direction{};          // inducing field (east, north, down)
    std::array<double, 3> magnetisation_direction{};  // magnetisation (east, north, down)
    std::array<double, 3> down_products{};            // fz^2, mz^2, fz mz
    double direction_angle = 0.0;          // radians
    double direction_cos = 0.0, direction_sin = 0.0;  // horizontal direction of the directional kernels
    float hf_cutoff = 0.0f;                // in force when 0 < HF <= 1
    float lf_cutoff = 0.0f;
    float azimuth = 0.0f;                  // degrees
    std::array<float, 8> params{};         // FILTER_PARAMS(1..8) at [0..7]
    int32_t filter_index = 0;
    int32_t window_width = 0;
    int32_t processing_mode = 0;           // 0 convolution, 1 FFT in memory, < 0 disk
    std::array<int32_t, 3> options{};      // FILTER_OPTIONS(1..3) at [0..2]
    double pi = 3.141592653589793;
    double two_pi = 2.0 * 3.141592653589793;
    double deg_to_rad = 3.141592653589793 / 180.0;
    double cell_dx = 1.0, cell_dy = 1.0, cell_aspect = 1.0;
    std::FILE* log = nullptr;              // the open transform log (LOG_UNIT), null when closed

    float p(int k) const { return params[static_cast<std::size_t>(k - 1)]; }
    float& p(int k) { return params[static_cast<std::size_t>(k - 1)]; }
    int32_t o(int k) const { return options[static_cast<std::size_t>(k - 1)]; }
};

// The process's record.
TrsParameterBlock& filter_record();
// Clears the record (every transform starts from it).
void clear_filter_record();

// Writes one line to the log when it is open.
void log_line(const std::string& line);

// DIRECTION_COSINES: field and magnetisation unit vectors from P1..P4.
void direction_cosines(TrsParameterBlock& r);

// TRS_FILTER_LOG: stores the filter, converts its distances to grid units, sets
// the direction terms and the tag and writes the description. Returns 0 or
// kInvalidFilterIndex / kInvalidDerivativeOrder.
int32_t trs_filter_log(int32_t ifilt, int32_t iwin, int32_t imode, float hfcut, float lfcut, float azim,
                       const int32_t* iopt, const float* params, double dx, double dy);

// Filter 109's choice of angle: option 0 the theta angle, 2 the TDX angle, and
// 1 or any other value the tilt angle.
enum class EdgeAngle { theta, tilt, tdx };
EdgeAngle edge_angle_of(int32_t option);

} // namespace transforms
