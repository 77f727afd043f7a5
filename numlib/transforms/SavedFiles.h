#pragma once
// Saved intermediate files of a transform: the padded grid and the forward
// spectrum (FFT_COEFFICIENT_FILE: a 512-byte header, NE = 2 NXFFT, NV = NYFFT,
// sense -2, X0 = x min - ORGX DX, Y0 = y min - ORGY DY, DE = DX / 2, then the
// lattice's (real, imaginary) float pairs), named from the save stem:
// "<stem>_trs[_det[_all]]_ext_NNN.grd" and "..._fft.grd". Each carries in its
// header's user area a digest of the input grid's values and the trend digits
// U, T, and is reused only by a run on the same values with the same U and T
// (and the same lattice).
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

namespace transforms {

struct SavedNames {
    std::string padded;  // empty without a save stem
    std::string fft;
};

// A name without its file name's last extension ("a/b.grd" -> "a/b"); the whole
// name when the file name has none.
std::string file_stem(const std::string& name);
// The stem of an output name: up to its last "_QRtmp." (the scratch name an
// output is written under), else file_stem.
std::string output_stem(const std::string& name);

SavedNames saved_names(const std::string& savestem, int32_t u, int32_t t, int32_t npad);

// The digest of a working grid's value block with U and T: 16 hex digits, or
// empty when the grid cannot be read.
std::string input_digest(const std::string& working, int32_t u, int32_t t);

// Whether `path` is a saved padded grid of this lattice and digest.
bool saved_padded_usable(const std::string& path, int64_t nxp, int64_t nyp, int32_t sense, double dx, double dy,
                         double xmin, double ymin, const std::string& digest);

// Copies `from` to `to` (replaced only when complete) with the digest in its user area.
bool save_with_digest(const std::string& from, const std::string& to, const std::string& digest);

// Reads a saved spectrum into `lattice` when it matches; false otherwise.
bool read_saved_spectrum(const std::string& path, int64_t nxfft, int64_t nyfft, double dx, double dy, double x0,
                         double y0, const std::string& digest, std::vector<std::complex<float>>& lattice);

// Writes the spectrum file (complete or not at all).
bool write_saved_spectrum(const std::string& path, int64_t nxfft, int64_t nyfft, double dx, double dy, double x0,
                          double y0, const std::string& digest, const std::vector<std::complex<float>>& lattice);

} // namespace transforms
