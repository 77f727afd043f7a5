#pragma once
// Products combined from three grids of one spectrum (total gradient 106,
// theta/tilt/TDX 109, the total gradient of the vertical integral 111, VRMI
// 212): the x, y and vertical derivatives (or, in component mode, the x, y and
// z field components) computed from the forward spectrum, and their
// combinations node by node. The work grids are kept in memory on the padded
// lattice, rows from the north.
#include <complex>
#include <cstdint>
#include <vector>

#include "numlib/transforms/LargeBuffer.h"

namespace transforms {

// The FFT lattice with the padded grid centred in it.
struct FftLattice {
    std::vector<std::complex<float>> data;  // nxfft x nyfft, rows of nxfft
    bool half = false;                      // half_data holds the half spectrum of the real lattice (Fourn.h)
    LargeVector<std::complex<float>> half_data;  // rows of nxfft / 2 + 1
    int64_t nx = 0, ny = 0;                 // the input grid
    int64_t nxp = 0, nyp = 0;               // the padded grid
    int64_t nxfft = 0, nyfft = 0;
    int64_t offx = 0, offy = 0;             // padded node (i, j) at lattice row offy + i, column offx + j
    int64_t orgx = 0, orgy = 0;             // grid node (r, c) at lattice row orgy + r, column orgx + c
    std::complex<float>& at(int64_t row, int64_t col) { return data[static_cast<std::size_t>((row - 1) * nxfft + col - 1)]; }
};

// TRS_FFT_WORKGRIDS: three passes over copies of `spectrum` (the lattice holds
// the spectrum on entry); w1, w2 (and w3 for 107, 212) receive the padded
// window of passes 1, 2 (3), nxp x nyp from the north; the lattice ends
// holding pass 3 in the space domain. `valid` flags the input's valid nodes
// (nx x ny from the north), used to remove the mean in component mode.
void fft_work_grids(int32_t ifilt, float hfcut, FftLattice& lattice, const std::vector<std::complex<float>>& spectrum,
                    const std::vector<std::uint8_t>& valid, std::vector<float>& w1, std::vector<float>& w2,
                    std::vector<float>* w3);

// The combination of node values: F the third pass, W1, W2 the first two.
float combine_nodes(int32_t ifilt, int32_t option2, float f, float w1, float w2);

} // namespace transforms

namespace transforms {

// TRS_VRMI_MULTILAYER (filter 212 with its multilayer option): layers whose
// thickness doubles with depth down to the record's P3 (grid intervals; 0: a
// tenth of the grid's width, at most 2500), each layer's band of `spectrum`
// turned into its three field components, and the lengths of the layers'
// field vectors summed into `sum` (the padded window, nxp x nyp from the
// north). The lattice ends holding the last layer's z component. Returns the
// layer count.
int32_t vrmi_multilayer(FftLattice& lattice, const std::vector<std::complex<float>>& spectrum, double x_west,
                        double x_east, double dx, double dy, std::vector<float>& sum);

} // namespace transforms
