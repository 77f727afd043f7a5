#pragma once
// Remote-reference MT transfer functions from the averaged cross-power spectra
// of one station at one frequency.
#include <array>
#include <complex>
#include <cstdint>

namespace mt {

using cfloat = std::complex<float>;

// The internal slot layout of the seven channels (1-based): Hx, Hy, Ex, Ey, Hz,
// remote Rx, remote Ry.
constexpr int kSlotHx = 1, kSlotHy = 2, kSlotEx = 3, kSlotEy = 4, kSlotHz = 5, kSlotRx = 6, kSlotRy = 7;

// Statuses of MTCOMP.
constexpr int32_t kMtcompOk = 0;
constexpr int32_t kMtcompSingular = -1;    // an impedance modulus above 1e10, not finite, or D = 0
constexpr int32_t kMtcompBadRoles = -2;    // the role codes do not fill every slot exactly once

// A 7 x 7 spectral matrix in the slot layout, S(a, b) = <X_a conj(X_b)>.
struct SpectralMatrix {
    std::array<cfloat, 49> s{};
    cfloat& operator()(int a, int b) { return s[static_cast<std::size_t>((a - 1) * 7 + (b - 1))]; }
    const cfloat& operator()(int a, int b) const { return s[static_cast<std::size_t>((a - 1) * 7 + (b - 1))]; }
};

// The slot of each of the seven channels from their role codes, or false when
// the codes do not fill every slot once (each of 1, 2, 4, 5, 6, 7 once and one
// channel coded 3 or 0). has_vertical tells whether a channel is coded 3.
bool map_role_codes(const int32_t* codes, std::array<int, 7>& slot, bool& has_vertical);

// Rotates the horizontal pairs (Hx, Hy), (Ex, Ey), (Rx, Ry) of S by `degrees`
// in place: S := P S P^T, P the block rotation ((c, s), (-s, c)), 1 for Hz.
void MT_ROTATE_SPECTRA(float degrees, SpectralMatrix& s);

} // namespace mt
