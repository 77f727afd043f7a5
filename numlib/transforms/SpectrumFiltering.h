#pragma once
// Wavenumber filtering of an FFT lattice by one filter of the catalogue, with
// the radially averaged power spectrum before and after (POWER_SPECTRUM_FILE:
// "Radius      Power       Transformed" and 255 lines of three E12.6 values,
// rings of width 1/512 cycle per interval, 1-2-1 smoothed, ring 0 zeroed).
#include <array>
#include <complex>
#include <cstdint>
#include <string>

namespace transforms {

// FFT_GRID_TRANSFORM on an nn1 x nn2 spectrum stored in rows of `nxfft`
// complex values; `inorm` 1 divides by nn1 nn2 first. Writes the power file
// when the record asks for it; false when that file cannot be written.
bool fft_grid_transform(int32_t inorm, int32_t nn1, int32_t nn2, int32_t nxfft, int32_t ifilt,
                        std::complex<float>* data);

// Ring sums of the power spectrum before and after a filter (rings of width
// 1/512 cycle per interval).
struct PowerRings {
    std::array<float, 256> count{}, before{}, after{};
};

// The filter applied to a block of a spectrum held elsewhere (the disk mode's
// column bands): elements with y wavenumber index i0 .. i0 + ni - 1 and x index
// j0 .. j0 + nj - 1 (1-based, as fft_grid_transform numbers them) at
// data[(i - i0) * row_stride + (j - j0) * col_stride]; `rings` accumulates.
// Filters 312-314 get no zero-wavenumber correction here.
void filter_spectrum_block(int32_t inorm, int32_t nn1, int32_t nn2, int32_t ifilt, int32_t i0, int32_t ni, int32_t j0,
                           int32_t nj, std::complex<float>* data, int64_t row_stride, int64_t col_stride,
                           PowerRings& rings);
// After the last block: the record's state as fft_grid_transform leaves it and
// the power file. False when that file cannot be written.
bool finish_spectrum_filter(int32_t ifilt, const PowerRings& rings);

// The filter applied to the half spectrum of a real lattice (rows of
// nn1 / 2 + 1 values, Fourn.h), giving the half whose real transform equals the
// real part of fft_grid_transform's result transformed back: where a lattice
// node's mirror is not its negated wavenumber (the x wavenumbers 0 and nn1 / 2,
// the y wavenumber nn2 / 2) the two filtered values are averaged, conjugated,
// and filters 312-314 get the real part of the zero-wavenumber correction. No
// power spectrum; the record is left as fft_grid_transform leaves it.
void filter_half_spectrum(int32_t inorm, int32_t nn1, int32_t nn2, int32_t ifilt, std::complex<float>* half);
// fft_grid_transform on the half spectrum of a real lattice, for filters whose
// response is Hermitian (a real kernel in space): filter_half_spectrum, and
// the power file with the rings of the full lattice.
bool fft_half_transform(int32_t inorm, int32_t nn1, int32_t nn2, int32_t ifilt, std::complex<float>* half);

// The power-spectrum file's name from the record's stem and tag.
std::string power_file_name();

// WRITE_SPECTRUM_GRIDS: NAME_real.grd and NAME_imag.grd with the zero
// wavenumber in the middle. False when a file cannot be written.
bool write_spectrum_grids(const std::string& name, int32_t nx, int32_t ny, int32_t ixoff, int32_t iyoff,
                          const double* rhdr, double dx, double dy, const std::complex<float>* data);

} // namespace transforms
