#pragma once
// MT2D_STATE: the two-dimensional MT model, data set, statics and response
// tables that MT2DRESPONSE's readers fill, the forward kernel reads and writes,
// and the response writers read. One process-wide instance, kept between calls.
// Arrays are used 1-based through the accessors; sizes are the system's limits.
#include <array>
#include <complex>
#include <cstdint>
#include <string>

namespace mt {

constexpr int32_t kMaxNodeY = 240;          // node columns
constexpr int32_t kMaxNodeZ = 54;           // node rows as read
constexpr int32_t kMaxRows = 64;            // node rows with the air layers in
constexpr int32_t kMaxTriangleColumns = 4 * kMaxNodeY;  // four triangles per block column
constexpr int32_t kMaxSites = 64;
constexpr int32_t kMaxFrequencies = 128;
constexpr int32_t kMaxData = 2500;
constexpr int32_t kMaxParameters = 1800;    // model parameters and free statics together
constexpr int32_t kMaxFixedResistivities = 35;
constexpr int32_t kMaxStatics = 128;
constexpr int32_t kAirLayers = 10;

// Triangles of a block, in the order of the code lines.
constexpr int32_t kTriangleTop = 1, kTriangleLeft = 2, kTriangleBottom = 3, kTriangleRight = 4;

// Polarisations the kernel computes.
constexpr int32_t kModeBoth = 1, kModeTE = 2, kModeTM = 3;

// Data types of the data file.
constexpr int32_t kTypeLogRhoTE = 1, kTypePhaseTE = 2, kTypeTipperRe = 3, kTypeTipperIm = 4,
                  kTypeLogRhoTM = 5, kTypePhaseTM = 6;

struct MT2D_STATE {
    // Parameters (startup file).
    int32_t NP = 0;
    std::array<float, kMaxParameters> PARAMETER{};

    // Data set (data file).
    int32_t SITE_COUNT = 0;
    std::array<std::string, kMaxSites> SITE_NAME{};
    std::array<float, kMaxSites> SITE_OFFSET{};
    int32_t FREQUENCY_COUNT = 0;
    std::array<float, kMaxFrequencies> FREQUENCY{};
    int32_t DATA_COUNT = 0;
    int32_t DATA_ENTRY_COUNT = 0;
    std::array<float, kMaxData> DATA_SITE{}, DATA_FREQUENCY{}, DATA_TYPE{}, DATA_VALUE{}, DATA_ERROR{};
    int32_t RESPONSE_MODE = 0;

    // Model (model, mesh, statics and prejudice files).
    int32_t NODEY = 0;
    int32_t NODEZ = 0;
    std::array<float, kMaxNodeY> NODE_SPACING_Y{};   // widths of the block columns, metres
    std::array<float, kMaxRows> NODE_SPACING_Z{};    // thicknesses of the block rows, top first
    std::array<int32_t, kMaxRows * kMaxTriangleColumns> CELL_CODE{};  // see code()
    int32_t FIXED_RESISTIVITY_COUNT = 0;
    std::array<float, kMaxFixedResistivities + kMaxParameters> RESISTIVITY{};
    int32_t MODEL_PARAMETER_COUNT = 0;
    std::array<int32_t, kMaxSites> SITE_NODE{};
    int32_t STATICS_COUNT = 0;
    int32_t STATICS_CONSTRAINT_TYPE = 0;
    int32_t FREE_STATICS_COUNT = 0;
    std::array<int32_t, kMaxStatics> STATICS_SITE{}, STATICS_TYPE{}, STATICS_PARAMETER{};
    std::array<float, kMaxStatics> STATICS_VALUE{};

    // Kernel results: triangle conductivities and the response tables by site and frequency.
    std::array<float, kMaxRows * kMaxTriangleColumns> TRI_SIGMA{};
    std::array<float, kMaxSites * kMaxFrequencies> TE_APPARENT_RESISTIVITY{}, TE_PHASE{},
        TM_APPARENT_RESISTIVITY{}, TM_PHASE{};
    std::array<std::complex<float>, kMaxSites * kMaxFrequencies> TIPPER{};
    std::array<float, kMaxData + 3> DATA_RESPONSE{};

    // Code / conductivity of triangle k (1..4(NODEY-1)) of block row r; the
    // triangle t of block (r, c) is k = 4(c-1)+t.
    int32_t& code(int32_t r, int32_t k) { return CELL_CODE[index(r, k)]; }
    int32_t code(int32_t r, int32_t k) const { return CELL_CODE[index(r, k)]; }
    int32_t& code(int32_t r, int32_t c, int32_t t) { return CELL_CODE[index(r, 4 * (c - 1) + t)]; }
    int32_t code(int32_t r, int32_t c, int32_t t) const { return CELL_CODE[index(r, 4 * (c - 1) + t)]; }
    float& sigma(int32_t r, int32_t c, int32_t t) { return TRI_SIGMA[index(r, 4 * (c - 1) + t)]; }
    float sigma(int32_t r, int32_t c, int32_t t) const { return TRI_SIGMA[index(r, 4 * (c - 1) + t)]; }
    // Response table cell of site i and frequency f.
    static std::size_t cell(int32_t i, int32_t f) {
        return static_cast<std::size_t>(f - 1) * kMaxSites + static_cast<std::size_t>(i - 1);
    }

    static std::size_t index(int32_t r, int32_t k) {
        return static_cast<std::size_t>(r - 1) * kMaxTriangleColumns + static_cast<std::size_t>(k - 1);
    }
};

// The process-wide state (all zero at load) and its reset for tests.
MT2D_STATE& mt2d_state();
void reset_mt2d_state();

} // namespace mt
