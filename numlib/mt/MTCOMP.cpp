// MTCOMP: the impedance tensor Z (2 x 2) and the tipper T (1 x 2) of one
// station at one frequency by the remote-reference estimate
//   Z(o, .) = S(o, R) S(H, R)^-1,  o = Ex, Ey (and Hz for the tipper),
// with S(a, b) = <X_a conj(X_b)> the averaged cross-powers, H = (Hx, Hy) the
// local and R = (Rx, Ry) the remote magnetic channels (Gamble, Goubau and
// Clarke 1979). Variances follow from the residual power of each output
// channel and G = HR^-1 RR (HR^-1)^H; apparent resistivities are in practical
// units, rho = 0.2 |Z|^2 / f for Z in (mV/km)/nT.
#include "numlib/mt/MTCOMP.h"

#include <cmath>

#include "numlib/include/quantrel.h"
#include "numlib/support/ExportGuard.h"

namespace mt {

namespace {

constexpr float kPi = 3.141592f;          // this routine's own value of pi
constexpr float kDegreesPerRadian = 57.295792f;
constexpr double kModulusLimit = 1e10;
constexpr float kRotationThreshold = 0.01f; // degrees; smaller angles are not applied
constexpr float kLog10RhoVarianceFactor = 0.3772f; // 0.5 (2 / ln 10)^2

// Quotient of two single-precision complex values carried out in 8-byte reals.
cfloat divide(cfloat num, std::complex<double> den) {
    return cfloat(std::complex<double>(num) / den);
}

} // namespace

bool map_role_codes(const int32_t* codes, std::array<int, 7>& slot, bool& has_vertical) {
    static constexpr int kSlotOfCode[8] = {kSlotHz, kSlotHx, kSlotHy, kSlotHz, kSlotEx, kSlotEy, kSlotRx, kSlotRy};
    int count[8] = {};
    for (int k = 0; k < 7; ++k) {
        if (codes[k] < 0 || codes[k] > 7) return false;
        ++count[codes[k]];
    }
    for (int code : {1, 2, 4, 5, 6, 7})
        if (count[code] != 1) return false;
    if (count[0] + count[3] != 1) return false;
    has_vertical = count[3] == 1;
    for (int k = 0; k < 7; ++k) slot[static_cast<std::size_t>(k)] = kSlotOfCode[codes[k]];
    return true;
}

void MT_ROTATE_SPECTRA(float degrees, SpectralMatrix& s) {
    const float theta = degrees * kPi / 180.0f;
    const float c = std::cos(theta);
    const float sn = std::sin(theta);
    // P as a full 7 x 7 real matrix (rows are the rotated channels).
    float p[8][8] = {};
    for (int i = 1; i <= 7; ++i) p[i][i] = 1.0f;
    for (int first : {kSlotHx, kSlotEx, kSlotRx}) {
        const int second = first + 1;
        p[first][first] = c;
        p[first][second] = sn;
        p[second][first] = -sn;
        p[second][second] = c;
    }
    // T = P S, then S = T P^T; only the upper triangle is formed and the lower
    // one is its conjugate (S is Hermitian).
    SpectralMatrix t;
    for (int i = 1; i <= 7; ++i)
        for (int j = 1; j <= 7; ++j) {
            cfloat sum = 0.0f;
            for (int k = 1; k <= 7; ++k)
                if (p[i][k] != 0.0f) sum += p[i][k] * s(k, j);
            t(i, j) = sum;
        }
    for (int i = 1; i <= 7; ++i)
        for (int j = i; j <= 7; ++j) {
            cfloat sum = 0.0f;
            for (int k = 1; k <= 7; ++k)
                if (p[j][k] != 0.0f) sum += t(i, k) * p[j][k];
            if (i == j) sum = cfloat(sum.real(), 0.0f);
            s(i, j) = sum;
            s(j, i) = std::conj(sum);
        }
}

namespace {

struct Results {
    cfloat* tf;        // 3 x 2 complex, rows Ex, Ey, Hz; columns Hx, Hy
    float* variance;   // 3 x 2
    float* rho;        // 2 x 2
    float* phase;      // 2 x 2
    float* rho_error;  // 2 x 2
    float* phase_error;// 2 x 2
};

int32_t mtcomp(float frequency, float angle, float dof, const int32_t* codes, const float* spectra,
               const Results& out) {
    std::array<int, 7> slot{};
    bool vertical = false;
    if (!map_role_codes(codes, slot, vertical)) return kMtcompBadRoles;

    // The Hermitian matrix in slot order from the packed channel spectra.
    const auto packed = [&](int k, int l) { return spectra[(l - 1) * 7 + (k - 1)]; };
    SpectralMatrix s;
    for (int k = 1; k <= 7; ++k) {
        const int sk = slot[static_cast<std::size_t>(k - 1)];
        s(sk, sk) = cfloat(packed(k, k), 0.0f);
        for (int l = 1; l < k; ++l) {
            const int sl = slot[static_cast<std::size_t>(l - 1)];
            const cfloat value(packed(k, l), packed(l, k));
            s(sk, sl) = value;
            s(sl, sk) = std::conj(value);
        }
    }
    if (std::fabs(angle) > kRotationThreshold) MT_ROTATE_SPECTRA(angle, s);

    const cfloat d = s(kSlotHx, kSlotRx) * s(kSlotHy, kSlotRy) - s(kSlotHx, kSlotRy) * s(kSlotHy, kSlotRx);
    if (d == cfloat(0.0f, 0.0f)) return kMtcompSingular;
    const std::complex<double> dd(d);

    const int outputs[3] = {kSlotEx, kSlotEy, kSlotHz};
    const int rows = vertical ? 3 : 2;
    cfloat zx[3], zy[3];
    for (int r = 0; r < rows; ++r) {
        const int o = outputs[r];
        zx[r] = divide(s(o, kSlotRx) * s(kSlotHy, kSlotRy) - s(o, kSlotRy) * s(kSlotHy, kSlotRx), dd);
        zy[r] = divide(s(o, kSlotRy) * s(kSlotHx, kSlotRx) - s(o, kSlotRx) * s(kSlotHx, kSlotRy), dd);
        out.tf[r] = zx[r];
        out.tf[3 + r] = zy[r];
    }

    // Guard on the four impedance elements (storage order xx, yx, xy, yy).
    const cfloat z[4] = {zx[0], zx[1], zy[0], zy[1]};
    for (const cfloat& e : z) {
        const double m = std::sqrt(double(e.real()) * e.real() + double(e.imag()) * e.imag());
        if (!(m <= kModulusLimit)) return kMtcompSingular;
    }

    // Residual power of each output channel and the variance factors G(j, j).
    const int h[2] = {kSlotHx, kSlotHy};
    // HR^-1 for HR = ((S(Hx,Rx), S(Hx,Ry)), (S(Hy,Rx), S(Hy,Ry))); det HR = D.
    const std::complex<double> hr_inv[2][2] = {
        {std::complex<double>(s(kSlotHy, kSlotRy)) / dd, -std::complex<double>(s(kSlotHx, kSlotRy)) / dd},
        {-std::complex<double>(s(kSlotHy, kSlotRx)) / dd, std::complex<double>(s(kSlotHx, kSlotRx)) / dd}};
    const std::complex<double> rr[2][2] = {{s(kSlotRx, kSlotRx), s(kSlotRx, kSlotRy)},
                                           {s(kSlotRy, kSlotRx), s(kSlotRy, kSlotRy)}};
    double g[2];
    for (int j = 0; j < 2; ++j) {
        // G(j, j) = sum_{a,b} HRinv(j, a) RR(a, b) conj(HRinv(j, b)).
        std::complex<double> sum = 0.0;
        for (int a = 0; a < 2; ++a)
            for (int b = 0; b < 2; ++b) sum += hr_inv[j][a] * rr[a][b] * std::conj(hr_inv[j][b]);
        g[j] = sum.real();
    }
    for (int r = 0; r < rows; ++r) {
        const int o = outputs[r];
        const cfloat zo[2] = {zx[r], zy[r]};
        cfloat cross = zo[0] * s(kSlotHx, o) + zo[1] * s(kSlotHy, o);
        float s2 = s(o, o).real() - 2.0f * cross.real();
        cfloat quad = 0.0f;
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 2; ++k) quad += zo[j] * s(h[j], h[k]) * std::conj(zo[k]);
        s2 += quad.real();
        out.variance[r] = static_cast<float>(s2 * g[0]) / dof;
        out.variance[3 + r] = static_cast<float>(s2 * g[1]) / dof;
    }

    // Apparent resistivity, phase and their errors of the four impedance elements.
    const int tf_index[4] = {0, 1, 3, 4};
    for (int e = 0; e < 4; ++e) {
        const cfloat ze = out.tf[tf_index[e]];
        const float m = static_cast<float>(
            std::sqrt(double(ze.real()) * ze.real() + double(ze.imag()) * ze.imag()));
        out.rho[e] = m * (m * 0.2f) / frequency;
        out.phase[e] = std::atan2(ze.imag(), ze.real()) * kDegreesPerRadian;
        const float v = out.variance[tf_index[e]];
        const float m2 = m * m;
        out.rho_error[e] = std::sqrt(v * kLog10RhoVarianceFactor / m2);
        const float deg = 180.0f / kPi;
        out.phase_error[e] = std::sqrt(deg * deg * 0.5f * v / m2);
    }
    return kMtcompOk;
}

} // namespace

} // namespace mt

extern "C" QUANTREL_API void MTCOMP(const float* frequency, const float* angle, const float* dof,
                                    const int32_t* codes, const float* spectra, float* transfer,
                                    float* variances, float* rho, float* phase, float* rho_error,
                                    float* phase_error, int32_t* status) {
    *status = numlib::guarded([&] {
        const mt::Results out{reinterpret_cast<mt::cfloat*>(transfer), variances, rho, phase, rho_error,
                              phase_error};
        return mt::mtcomp(*frequency, *angle, *dof, codes, spectra, out);
    });
}
