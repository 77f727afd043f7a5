#pragma once
// Euler deconvolution: source positions from Euler's homogeneity equation
//   (x - x0) Tx + (y - y0) Ty + (z - z0) Tz = -SI (T - B)
// solved by least squares over square moving windows of a grid. EULER_GRID
// streams the grid from files (filter 107 of the grid transform); the
// in-memory forms EULER_DECON / EULER_DECOND are exported through quantrel.h.
#include <cstdint>
#include <string>

namespace geomodel {

// Status values of the Euler routines.
constexpr int32_t kEulerStep = -1003;        // window step (or, in memory, window size) out of range
constexpr int32_t kEulerMisfit = -1004;      // misfit threshold outside 1..200
constexpr int32_t kEulerIndex = -1005;       // structural index outside 0..5
constexpr int32_t kEulerWindow = -1006;      // half window beyond an eighth of the padded grid
constexpr int32_t kEulerFailed = -1007;      // a grid row could not be read, the solutions file could not
                                             // be written or the work arrays not obtained

// The solutions file's heading: the 145-character parameter line and the column line.
std::string euler_heading(float si, int32_t width, float misfit, int32_t step, float background, float height);
// One solution line.
std::string euler_line(float x, float y, double z, double fit, float xcen, float ycen, float dist);

// EULER_GRID, the worker behind filter 107 of the grid transform. Arguments as
// the transform passes them, all by reference but the name's length: the log
// unit (0: none, no summary), the solutions file, the solution count (out), the
// input grid unit, its storage sense, NX, NY, DX, DY, x origin, x end (not
// read), y origin, y end (not read), the dummy value, the padded grid unit,
// NXP, NYP, column and row offsets, the derivative source (0: form them from
// the padded grid), the three derivative grid units, the vertical-derivative
// filter width, the window size, the filter coefficients ((half+1)^2), the
// window step, sensor height, background, structural index, top and bottom
// limits, misfit threshold (%), status.
void EULER_GRID(const int32_t* log_unit, const char* name, int32_t name_length, int32_t* count,
                const int32_t* in_unit, const int32_t* sense, const int32_t* nx, const int32_t* ny, const double* dx,
                const double* dy, const double* x0, const double* xend, const double* y0, const double* yend,
                const float* dummy, const int32_t* pad_unit, const int32_t* nxp, const int32_t* nyp,
                const int32_t* col_off, const int32_t* row_off, const int32_t* deriv_source,
                const int32_t* deriv_units, const int32_t* filter_width, const int32_t* window, const float* coef,
                const int32_t* step, const float* height, const float* background, const float* si,
                const float* top, const float* bottom, const float* misfit, int32_t* status);

// The least-squares solve of one window: A (ld rows x 3, m equations used) and b
// (overwritten by the residuals). Returns LSQ_QR_SOLVE's INFO; s receives (x0, y0, z0).
int32_t euler_window_solve(double* a, int32_t ld, int32_t m, double* b, double s[3], double* qraux);

} // namespace geomodel
