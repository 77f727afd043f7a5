// Conversions between the apparent resistivity and phase of one period and the
// complex surface impedance Z = E/H (ohms) or the C-response C = Z / (i omega mu0)
// (metres), for a resistivity in ohm-metres and a period in seconds.
//
// The arithmetic is single precision throughout with the library's own
// constants for this family: 2 pi = 6.283184 and mu0 = 1.2566368e-6 (stored
// values; results differ from double-precision formulas at the 1e-7 level).
#include <cmath>
#include <cstdint>

#include "numlib/include/quantrel.h"

namespace mt {

constexpr float kTwoPi = 6.283184f;
constexpr float kMu0 = 1.2566368e-6f;
constexpr float kRadiansPerDegree = 3.14159274f / 180.0f;
constexpr float kDegreesPerRadian = 180.0f / 3.14159274f;

} // namespace mt

extern "C" {

QUANTREL_API void CONVR2Z(float* z, const float* rho, const float* phi, const float* t) {
    const float omega = mt::kTwoPi / *t;
    const float a = std::sqrt(omega * *rho * mt::kMu0);
    const float angle = *phi * mt::kRadiansPerDegree;
    z[0] = a * std::cos(angle);
    z[1] = a * std::sin(angle);
}

QUANTREL_API float CONVZ2R(const float* z, const float* t) {
    const double re = z[0];
    const double im = z[1];
    const float modulus = static_cast<float>(std::sqrt(re * re + im * im));
    const float omega_mu0 = (mt::kTwoPi / *t) * mt::kMu0;
    return modulus * modulus / omega_mu0;
}

QUANTREL_API float CONVZ2P(const float* z, const float* /*t*/) {
    return std::atan2(z[1], z[0]) * mt::kDegreesPerRadian;
}

QUANTREL_API void CONVR2C(float* c, const float* rho, const float* phi, const float* t) {
    const float omega = mt::kTwoPi / *t;
    const float b = std::sqrt(*rho * omega / mt::kMu0);
    const float angle = *phi * mt::kRadiansPerDegree;
    c[0] = b * std::sin(angle) / omega;
    c[1] = -(b * std::cos(angle) / omega);
}

} // extern "C"
