#pragma once
// Rho+ routines that no run reaches: bands and their gains, the band-gain
// objective, the one-dimensional minimisers they use, the command reader, the
// matrix listing and the plot file.
#include <cstdint>
#include <functional>
#include <string>

#include "numlib/mt/RHOPLUS_STATE.h"

namespace mt {

// Heap sort of indices: perm(1..n) such that values(perm(i)) ascend.
void INDEX_SORT(const int32_t* values, int32_t n, int32_t* perm);
// Brackets a minimum of f downhill from a to b: a < b < c or a > b > c with
// f(b) below f(a) and f(c); golden-ratio growth, parabolic extrapolation up to
// 100 times the step.
void BRACKET_MINIMUM(double a, double b, double& ax, double& bx, double& cx, double& fa, double& fb, double& fc,
                     const std::function<double(double)>& f);
// Brent's minimisation inside the bracket (ax, bx, cx) to |x| tol + 1e-10, at
// most 100 iterations (then a warning line on `listing`); returns f(xmin).
double BRENT_MINIMISE(double ax, double bx, double cx, const std::function<double(double)>& f, double tol,
                      double& xmin, std::string* listing);

void RHOPLUS_BANDS(RHOPLUS_STATE& s, int32_t mode, int32_t& status);
void RHOPLUS_GAINS(RHOPLUS_STATE& s);
double RHOPLUS_GAIN_MISFIT(RHOPLUS_STATE& s, double gain, int32_t& status);

// Reads command lines from `file` into the table; a "read" line names the next
// file, which replaces `file`.
void RHOPLUS_COMMANDS(RHOPLUS_STATE& s, std::string& file, int32_t& status);
// `matrix` column-major with leading dimension `ld`.
void RHOPLUS_PRINT_MATRIX(RHOPLUS_STATE& s, const std::string& title, int32_t ld, int32_t rows, int32_t columns,
                          const double* matrix);
void RHOPLUS_PLOT_FILE(RHOPLUS_STATE& s, bool with_bounds);
void RHOPLUS_OTHER_PLOT(std::string& out, bool with_bounds);

} // namespace mt
