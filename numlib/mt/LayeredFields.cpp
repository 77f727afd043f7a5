// Plane-wave fields of a horizontally layered earth under air, time factor
// exp(+i omega t), z positive downwards: in layer j the electric field is a
// downgoing wave exp(-i k z) plus its reflection, k(j)^2 = omega^2 mu0 eps0 -
// i omega mu0 / rho(j) with Im k < 0. The surface impedance follows from the
// basement upwards by the impedance recursion Z(j) = zeta (Z + zeta tanh(ikh)) /
// (zeta + Z tanh(ikh)), zeta = omega mu0 / k (Ward and Hohmann 1988, ch. 4);
// the amplitudes then follow downwards, normalised so that the wave incident
// from the air has amplitude 1 at z = 0. H = (k / omega mu0)(down - up) =
// -(1 / i omega mu0) dE/dz.
//
// Thin layers take their exponentials relative to the layer bottom (|.| at most
// e^40); thick layers split the two waves and drop terms below e^-100.
#include <cmath>

#include "numlib/mt/MT2DKernel.h"

namespace mt {

namespace {

constexpr float kExpCap = 100.0f;   // exponents beyond this give 0
constexpr float kThinCap = 40.0f;   // layers whose Re(ikh) is above this are thick

cfloat exp_c(cdouble x) { return cfloat(std::exp(x)); }
const cfloat kI(0.0f, 1.0f);

} // namespace

void LAYERED_RECURSION(const LayeredModel& model, float omega_mu0, float omega_eps0, LayeredFields& f) {
    f.model = &model;
    f.omega_mu0 = omega_mu0;
    const int32_t L = model.layers;
    const float w2me = omega_mu0 * omega_eps0;
    const auto wavenumber = [&](double conductivity) {
        return cfloat(std::sqrt(cdouble(w2me, -static_cast<double>(omega_mu0) * conductivity)));
    };
    f.k[0] = wavenumber(kAirConductivity);
    for (int32_t j = 1; j <= L; ++j) f.k[j] = wavenumber(1.0 / static_cast<double>(model.res[j]));

    if (L == 1) {
        f.amp[1] = cdiv(2.0f * f.k[0], f.k[1] + f.k[0]);
        f.refl[1] = f.amp[1] - 1.0f;
        return;
    }
    for (int32_t j = 1; j <= L - 1; ++j) {
        f.h[j] = model.depth[j] - (j > 1 ? model.depth[j - 1] : 0.0f);
        f.a[j] = cmul(kI, f.k[j]) * f.h[j];
        f.ex[j] = f.a[j].real() <= kExpCap ? exp_c(-cdouble(f.a[j])) : cfloat(0.0f);
        if (f.a[j].real() <= kThinCap) {
            const cfloat inv = cdiv(1.0f, f.ex[j]);
            f.th[j] = cdiv(inv - f.ex[j], inv + f.ex[j]);
        } else {
            f.th[j] = 1.0f;
        }
        f.ex2[j] = cmul(f.ex[j], f.ex[j]);
    }
    // Impedance recursion from the basement up; R(j+1) at the bottom of layer j.
    std::array<cfloat, kMaxLayers + 1> zeta{};
    for (int32_t j = 0; j <= L; ++j) zeta[j] = cdiv(omega_mu0, f.k[j]);
    cfloat z = zeta[L];
    for (int32_t j = L - 1; j >= 1; --j) {
        f.refl[j + 1] = cdiv(z - zeta[j], z + zeta[j]);
        z = cdiv(cmul(zeta[j], z + cmul(zeta[j], f.th[j])), zeta[j] + cmul(z, f.th[j]));
    }
    const cfloat t = cdiv(2.0f * z, z + zeta[0]);
    f.amp[1] = cdiv(t, 1.0f + cmul(f.refl[2], f.ex2[1]));
    f.refl[1] = t - 1.0f;
    for (int32_t j = 1; j <= L - 2; ++j)
        f.amp[j + 1] = cdiv(cmul(cmul(f.amp[j], f.ex[j]), 1.0f + f.refl[j + 1]), 1.0f + cmul(f.refl[j + 2], f.ex2[j + 1]));
    f.amp[L] = cmul(cmul(f.amp[L - 1], f.ex[L - 1]), 1.0f + f.refl[L]);
}

cfloat LAYERED_FIELD(const LayeredFields& f, int32_t kind, float z) {
    const LayeredModel& m = *f.model;
    const int32_t L = m.layers;
    const auto result = [&](cfloat e, cfloat h) { return kind == 1 ? e : h; };
    const auto impedance_factor = [&](int32_t j) { return cdiv(f.k[j], cfloat(f.omega_mu0)); };

    if (z < 0.0f) {
        const cdouble x = cdouble(cmul(kI, f.k[0])) * static_cast<double>(z);
        const cfloat down = exp_c(-x);
        const cfloat up = exp_c(2.0 * x);
        const cfloat e = cmul(down, 1.0f + cmul(f.refl[1], up));
        const cfloat h = cmul(impedance_factor(0), cmul(down, 1.0f - cmul(f.refl[1], up)));
        return result(e, h);
    }
    if (L == 1) {
        const cfloat x = cmul(kI, f.k[1]) * z;
        if (x.real() > kExpCap) return cfloat(0.0f);
        const cfloat e = cmul(f.amp[1], exp_c(-cdouble(x)));
        return result(e, cmul(impedance_factor(1), e));
    }
    int32_t j = 1;
    for (int32_t q = 1; q <= L - 1; ++q)
        if (m.depth[q] < z) ++j;
    if (j == L) {
        const cfloat x = cmul(kI, f.k[L]) * (z - m.depth[L - 1]);
        if (x.real() > kExpCap) return cfloat(0.0f);
        const cfloat e = cmul(f.amp[L], exp_c(-cdouble(x)));
        return result(e, cmul(impedance_factor(L), e));
    }
    const cfloat ik = cmul(kI, f.k[j]);
    if (f.a[j].real() <= kThinCap) {
        const cfloat u = exp_c(-cdouble(ik * (z - m.depth[j])));
        const cfloat r_over_u = cdiv(f.refl[j + 1], u);
        const cfloat base = cmul(f.amp[j], f.ex[j]);
        const cfloat e = cmul(base, u + r_over_u);
        const cfloat h = cmul(impedance_factor(j), cmul(base, u - r_over_u));
        return result(e, h);
    }
    const float top = j > 1 ? m.depth[j - 1] : 0.0f;
    const float x1 = z - top;
    const float x2 = z - 2.0f * m.depth[j] + top;
    if ((ik * x1).real() > kExpCap) return cfloat(0.0f);
    const cfloat t1 = exp_c(-cdouble(ik * x1));
    const cfloat t2 = (ik * x2).real() < -kExpCap ? cfloat(0.0f) : exp_c(cdouble(ik * x2));
    const cfloat e = cmul(f.amp[j], t1 + cmul(f.refl[j + 1], t2));
    const cfloat h = cmul(impedance_factor(j), cmul(f.amp[j], t1 - cmul(f.refl[j + 1], t2)));
    return result(e, h);
}

} // namespace mt
