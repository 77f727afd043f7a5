#pragma once
// Wavenumber kernels: the response of each filter at one wavenumber (KX, KY)
// in cycles per grid interval, with the filter's parameters read from the
// transform parameter record (FilterRecord.h), distances in grid intervals.
#include <complex>

#include "numlib/transforms/FilterRecord.h"

namespace transforms {

// Single-precision "tiny" of the kernels.
constexpr double kTiny = static_cast<double>(0.0001f);

double taper_hf(const TrsParameterBlock& r, double k);
double taper_lf(const TrsParameterBlock& r, double k);

double fft_rolloff(const TrsParameterBlock& r, double kx, double ky);
double fft_continuation(const TrsParameterBlock& r, double kx, double ky);
double fft_vertical_derivative(const TrsParameterBlock& r, double kx, double ky);
double fft_depth_band(const TrsParameterBlock& r, double kx, double ky);
double fft_depth_band_k(const TrsParameterBlock& r, double kx, double ky);
double fft_continuation_remainder(const TrsParameterBlock& r, double kx, double ky);
double fft_integration(const TrsParameterBlock& r, double kx, double ky);
double fft_strike(const TrsParameterBlock& r, double kx, double ky);
double fft_tensor_transform(const TrsParameterBlock& r, double kx, double ky);

std::complex<double> fft_directional_derivative(const TrsParameterBlock& r, double kx, double ky);
std::complex<double> fft_reduce_to_pole(const TrsParameterBlock& r, double kx, double ky);
std::complex<double> fft_reduce_to_equator(const TrsParameterBlock& r, double kx, double ky);
std::complex<double> fft_pseudo_gravity(const TrsParameterBlock& r, double kx, double ky);
std::complex<double> fft_phase_flip(const TrsParameterBlock& r, double kx, double ky);
std::complex<double> fft_apparent_susceptibility(const TrsParameterBlock& r, double kx, double ky);
std::complex<double> fft_rtp_derivative(const TrsParameterBlock& r, double kx, double ky);
std::complex<double> fft_rtp_derivative_y(const TrsParameterBlock& r, double kx, double ky);
std::complex<double> fft_rtp_direction(const TrsParameterBlock& r, double kx, double ky);

} // namespace transforms
