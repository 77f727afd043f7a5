// Impedance conversions and the remote-reference tensor estimate MTCOMP, on
// closed-form values, noise-free synthetic spectra, and noisy spectra with a
// distinct remote reference against numpy.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <random>
#include <sstream>
#include <vector>

#include "numlib/include/quantrel.h"
#include "numlib/mt/MTCOMP.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

using cf = std::complex<float>;

TEST(ImpedanceConversions, RoundTripsRecoverResistivityAndPhase) {
    // Phases from all four quadrants are used, up to close to the wrap at 180 degrees, so
    // recovering the angle from the ratio of the parts without their signs would fail.
    for (float rho : {0.5f, 10.0f, 100.0f, 3.0e4f})
        for (float phi : {-170.0f, -45.0f, 0.0f, 30.0f, 45.0f, 89.0f, 179.0f})
            for (float t : {1e-3f, 1.0f, 1000.0f}) {
                float z[2];
                CONVR2Z(z, &rho, &phi, &t);
                // The resistivity is checked relative to its size, since the inputs range from 0.5
                // to 30000.
                EXPECT_NEAR(CONVZ2R(z, &t), rho, 2e-6f * rho) << rho << " " << phi << " " << t;
                EXPECT_NEAR(CONVZ2P(z, &t), phi, 2e-4f) << rho << " " << phi << " " << t;
                // C = Z / (i omega mu0) with this family's constants.
                float c[2];
                CONVR2C(c, &rho, &phi, &t);
                const std::complex<double> expected =
                    std::complex<double>(z[0], z[1]) / std::complex<double>(0.0, 6.283184 / t * 1.2566368e-6);
                // The tolerance scales with the modulus rather than the component, because one
                // component can nearly vanish: at phase 0 the real part of C is 0.
                EXPECT_NEAR(c[0], expected.real(), 1e-5 * std::abs(expected));
                EXPECT_NEAR(c[1], expected.imag(), 1e-5 * std::abs(expected));
            }
}

TEST(ImpedanceConversions, ClosedFormValues) {
    float rho = 100.0f, phi = 45.0f, t = 1.0f;
    float z[2];
    CONVR2Z(z, &rho, &phi, &t);
    // The modulus is sqrt(omega * mu0 * rho), about 0.0281 here.
    EXPECT_NEAR(std::hypot(z[0], z[1]), std::sqrt(6.283184 * 100 * 1.2566368e-6), 1e-7);
    float c[2];
    CONVR2C(c, &rho, &phi, &t);
    // Dividing by i turns the phase by -90 degrees, so an impedance at 45 degrees gives C at -45,
    // where the real part is minus the imaginary part.
    EXPECT_NEAR(c[0], -c[1], 1e-3f * std::fabs(c[0]));
    phi = 0.0f;
    CONVR2Z(z, &rho, &phi, &t);
    // Phase 0 must give exact zeros, not small rounding remains: in the imaginary part of Z and,
    // after the turn by -90 degrees, in the real part of C.
    EXPECT_EQ(z[1], 0.0f);
    CONVR2C(c, &rho, &phi, &t);
    EXPECT_EQ(c[0], 0.0f);
    EXPECT_LT(c[1], 0.0f);
    // The phase depends only on the two parts of Z. A period of 0 must therefore do no harm, and
    // another period must give the identical result.
    const float zero = 0.0f, other = 123.0f;
    const float zz[2] = {1.0f, 1.0f};
    EXPECT_FLOAT_EQ(CONVZ2P(zz, &zero), 45.0f);
    EXPECT_EQ(CONVZ2P(zz, &zero), CONVZ2P(zz, &other));
}

// Noise-free spectra of a station: H random, E = Z H, Hz = T H, the remote
// reference equal to H; averaged over `samples` spectral estimates. Channels in
// the order of `codes` (channel k has role codes[k]).
struct Station {
    cf z[2][2];   // Z(row E, column H)
    cf t[2];      // tipper
};

// Synthesises the seven channels from random magnetic fields, averages their cross-powers in
// double precision and packs the Hermitian result into 49 floats. The seed fixes the draws, so
// calls that differ only in the channel order describe the same fields.
std::array<float, 49> spectra_of(const Station& st, const std::array<int32_t, 7>& codes, unsigned seed,
                                 bool with_vertical = true, float noise = 0.0f) {
    std::mt19937 rng(seed);
    std::normal_distribution<float> g;
    const int samples = 40;
    std::array<std::complex<double>, 49> sum{};
    for (int n = 0; n < samples; ++n) {
        const cf hx(g(rng), g(rng)), hy(g(rng), g(rng));
        // Fields are indexed by role code, 1 to 7 for Hx, Hy, Hz, Ex, Ey, Rx, Ry, and 0 for an
        // unused channel. The mapping to channel positions happens only when the cross-powers are
        // summed.
        cf role[8];
        role[1] = hx;
        role[2] = hy;
        role[4] = st.z[0][0] * hx + st.z[0][1] * hy;
        role[5] = st.z[1][0] * hx + st.z[1][1] * hy;
        role[3] = st.t[0] * hx + st.t[1] * hy;
        role[6] = hx;
        role[7] = hy;
        // When the vertical channel is left out, the unused role carries random power, so an
        // estimate that read it by mistake would be disturbed.
        role[0] = with_vertical ? cf(0.0f) : cf(g(rng), g(rng));
        if (noise > 0.0f) {
            // Noisy outputs and a reference that is H seen through its own noise.
            for (int r : {3, 4, 5, 6, 7}) role[r] += noise * cf(g(rng), g(rng));
            // This leaks part of the first reference channel into the second. The reference
            // cross-power is then clearly non-zero, and its off-diagonal terms matter in the
            // variances.
            role[7] += 0.5f * role[6];
        }
        // Element (k, l) sums channel k times the conjugate of channel l, so swapping the two
        // would flip the sign of the imaginary part.
        for (int k = 0; k < 7; ++k)
            for (int l = 0; l < 7; ++l)
                sum[static_cast<std::size_t>(k * 7 + l)] +=
                    std::complex<double>(role[codes[k]]) * std::conj(std::complex<double>(role[codes[l]]));
    }
    std::array<float, 49> packed{};
    // The matrix is Hermitian, so the lower triangle is enough. Each pair fills two cells, the
    // real part in one and the imaginary part in its mirror: for k = 2 and l = 0 they are elements
    // 2 and 14.
    for (int k = 0; k < 7; ++k)
        for (int l = 0; l <= k; ++l) {
            const std::complex<double> v = sum[static_cast<std::size_t>(k * 7 + l)] / double(samples);
            if (k == l) {
                packed[static_cast<std::size_t>(k * 7 + k)] = static_cast<float>(v.real());
            } else {
                packed[static_cast<std::size_t>(l * 7 + k)] = static_cast<float>(v.real()); // (k, l)
                packed[static_cast<std::size_t>(k * 7 + l)] = static_cast<float>(v.imag()); // (l, k)
            }
        }
    return packed;
}

struct Outputs {
    std::array<float, 12> tf;
    std::array<float, 6> var;
    std::array<float, 4> rho, phase, rho_err, phase_err;
    // The starting value 99 is none of the expected codes, so a status that was not set cannot
    // pass as success.
    int32_t status = 99;
    // Complex element i occupies floats 2i and 2i + 1. The order is Zxx, Zyx, Tx, Zxy, Zyy, Ty:
    // first the responses to Hx, then those to Hy.
    cf at(int i) const { return {tf[static_cast<std::size_t>(2 * i)], tf[static_cast<std::size_t>(2 * i + 1)]}; }
};

// Each output array is filled with -7 before the call, so tests can tell which results were
// written when the routine refuses its input or skips the tipper.
Outputs run(float f, float angle, float dof, const std::array<int32_t, 7>& codes, const std::array<float, 49>& s) {
    Outputs o;
    o.tf.fill(-7.0f);
    o.var.fill(-7.0f);
    o.rho.fill(-7.0f);
    o.phase.fill(-7.0f);
    o.rho_err.fill(-7.0f);
    o.phase_err.fill(-7.0f);
    MTCOMP(&f, &angle, &dof, codes.data(), s.data(), o.tf.data(), o.var.data(), o.rho.data(), o.phase.data(),
           o.rho_err.data(), o.phase_err.data(), &o.status);
    return o;
}

// The six elements all differ, so a swapped index, a lost sign or a missing conjugate changes a
// compared value.
const Station kStation{{{cf(0.1f, -0.2f), cf(1.0f, 2.0f)}, {cf(-1.5f, -0.5f), cf(0.05f, 0.3f)}},
                       {cf(0.2f, 0.1f), cf(-0.3f, 0.05f)}};
const std::array<int32_t, 7> kCodes{1, 2, 3, 4, 5, 6, 7};

// The second argument is the expected value and sets the scale. The added 1 keeps the tolerance
// usable for small elements.
void expect_close(cf a, cf b, float tol = 2e-5f) {
    EXPECT_NEAR(a.real(), b.real(), tol * (1 + std::abs(b))) << a << " vs " << b;
    EXPECT_NEAR(a.imag(), b.imag(), tol * (1 + std::abs(b))) << a << " vs " << b;
}

TEST(MTCOMP, NoiseFreeSpectraGiveTheTensorAndTipper) {
    // With exact linear relations between the fields, the estimate reproduces the station for any
    // random draw, so no statistical margin is needed.
    const Outputs o = run(1.0f, 0.0f, 10.0f, kCodes, spectra_of(kStation, kCodes, 1));
    ASSERT_EQ(o.status, 0);
    expect_close(o.at(0), kStation.z[0][0]);
    expect_close(o.at(1), kStation.z[1][0]);
    expect_close(o.at(2), kStation.t[0]);
    expect_close(o.at(3), kStation.z[0][1]);
    expect_close(o.at(4), kStation.z[1][1]);
    expect_close(o.at(5), kStation.t[1]);
    // Zxy = 1 + 2i at 1 Hz: rho = 0.2 * 5 = 1, phase 63.43 degrees.
    EXPECT_NEAR(o.rho[2], 1.0f, 1e-4f);
    EXPECT_NEAR(o.phase[2], 63.4349f, 1e-3f);
    for (float v : o.var) EXPECT_LT(std::fabs(v), 1e-6f);  // residual power: rounding only
}

TEST(MTCOMP, RotationByNinetyDegreesPermutesTheElements) {
    const auto s = spectra_of(kStation, kCodes, 2);
    const Outputs a = run(1.0f, 0.0f, 10.0f, kCodes, s);
    const Outputs b = run(1.0f, 90.0f, 10.0f, kCodes, s);
    ASSERT_EQ(b.status, 0);
    // (Zxx, Zxy, Zyx, Zyy) -> (Zyy, -Zyx, -Zxy, Zxx); (Tx, Ty) -> (Ty, -Tx).
    expect_close(b.at(0), a.at(4), 1e-4f);
    expect_close(b.at(3), -a.at(1), 1e-4f);
    expect_close(b.at(1), -a.at(3), 1e-4f);
    expect_close(b.at(4), a.at(0), 1e-4f);
    expect_close(b.at(2), a.at(5), 1e-4f);
    expect_close(b.at(5), -a.at(2), 1e-4f);
    // An angle of 0.01 degrees falls under the routine's threshold for rotating, so the result
    // must be bit-identical to the unrotated one.
    const Outputs c = run(1.0f, 0.01f, 10.0f, kCodes, s);
    EXPECT_EQ(c.tf, a.tf);
}

TEST(MTCOMP, ChannelPermutationChangesNothing) {
    // Entry k names the role of channel k, so this station records Ey first and Ex last but one
    // position before Hy at the end is not assumed: only the codes tell the order.
    const std::array<int32_t, 7> permuted{5, 7, 1, 3, 6, 2, 4};
    const Outputs a = run(2.0f, 17.0f, 10.0f, kCodes, spectra_of(kStation, kCodes, 3));
    // The spectra are packed in the permuted order from the same seed, so both calls describe the
    // same fields. The 17 degree angle brings the rotation into the comparison.
    const Outputs b = run(2.0f, 17.0f, 10.0f, permuted, spectra_of(kStation, permuted, 3));
    ASSERT_EQ(b.status, 0);
    for (int i = 0; i < 6; ++i) expect_close(b.at(i), a.at(i), 1e-5f);
}

TEST(MTCOMP, VariancesScaleWithDegreesOfFreedomAndResistivityWithFrequency) {
    // Noisy outputs: an E channel with an added independent component.
    Station st = kStation;
    auto s = spectra_of(st, kCodes, 4);
    // Changing only the auto-power leaves the cross-powers alone, so the transfer functions stay
    // the same and the extra 20 percent goes entirely into the residual.
    s[3 * 7 + 3] *= 1.2f;  // extra power on Ex: a positive residual
    s[4 * 7 + 4] *= 1.1f;
    const Outputs a = run(1.0f, 0.0f, 10.0f, kCodes, s);
    const Outputs b = run(1.0f, 0.0f, 20.0f, kCodes, s);
    const Outputs c = run(2.0f, 0.0f, 10.0f, kCodes, s);
    ASSERT_EQ(a.status, 0);
    // The variance is divided by the degrees of freedom, so going from 10 to 20 halves it, and the
    // errors, being square roots, shrink by sqrt(2).
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(b.var[i], a.var[i] / 2, 1e-6f * std::fabs(a.var[i]));
    for (int i = 0; i < 4; ++i) {
        // The index skips 2, the tipper element. Its channel got no extra power, so its residual
        // is only rounding and may have either sign.
        EXPECT_GT(a.var[i < 2 ? i : i + 1], 0.0f);
        EXPECT_NEAR(b.rho_err[i], a.rho_err[i] / std::sqrt(2.0f), 1e-5f * a.rho_err[i]);
        EXPECT_NEAR(b.phase_err[i], a.phase_err[i] / std::sqrt(2.0f), 1e-5f * a.phase_err[i]);
        // Resistivity is 0.2 * |Z|^2 / f, so doubling the frequency halves it. The phase does not
        // involve the frequency and must match exactly.
        EXPECT_NEAR(c.rho[i], a.rho[i] / 2, 1e-6f * a.rho[i]);
        EXPECT_EQ(c.phase[i], a.phase[i]);
    }
}

// Noisy spectra with a remote reference that differs from H (its two channels
// correlated): every output against numpy's float64 evaluation of the
// remote-reference estimate, the residual powers, G = HR^-1 RR HR^-H and the
// errors, from the same packed spectra.
TEST(MTCOMP, NoisySpectraMatchNumpyEstimateVariancesAndErrors) {
    const std::array<int32_t, 7> codes{5, 7, 1, 3, 6, 2, 4};
    const auto s = spectra_of(kStation, codes, 11, true, 0.3f);
    const float f = 0.25f, dof = 12.0f;
    const Outputs o = run(f, 0.0f, dof, codes, s);
    ASSERT_EQ(o.status, 0);
    std::ostringstream script;
    // Nine significant digits are enough to carry a float through text unchanged, so numpy starts
    // from the same spectra.
    script.precision(9);
    script << "import numpy as np\nE = np.array([";
    for (float v : s) script << v << ",";
    // The reshape reads rows, while the packing puts element (k, l) at l * 7 + k. The transpose
    // restores E[k, l] as the real part for k > l.
    script << "]).reshape(7, 7).T\ncodes = [";
    for (int32_t c : codes) script << c << ",";
    script << "]\nf, N = " << f << ", " << dof << "\n";
    // The script unpacks the spectra into a matrix indexed by role, so the channel order drops
    // out. It then solves each output's 2 by 2 system by determinants, and s2 is the expanded
    // power of the output minus its prediction from Hx and Hy.
    script << R"(S = np.zeros((8, 8), complex)
for k in range(7):
    S[codes[k], codes[k]] = E[k, k]
    for l in range(k):
        S[codes[k], codes[l]] = E[k, l] + 1j * E[l, k]
        S[codes[l], codes[k]] = np.conj(S[codes[k], codes[l]])
Hx, Hy, Hz, Ex, Ey, Rx, Ry = 1, 2, 3, 4, 5, 6, 7
D = S[Hx, Rx] * S[Hy, Ry] - S[Hx, Ry] * S[Hy, Rx]
HR = np.array([[S[Hx, Rx], S[Hx, Ry]], [S[Hy, Rx], S[Hy, Ry]]])
RR = np.array([[S[Rx, Rx], S[Rx, Ry]], [S[Ry, Rx], S[Ry, Ry]]])
Hi = np.linalg.inv(HR)
G = (Hi @ RR @ Hi.conj().T).diagonal().real
tf, var = [0] * 6, [0] * 6
for r, o in enumerate((Ex, Ey, Hz)):
    z = [(S[o, Rx] * S[Hy, Ry] - S[o, Ry] * S[Hy, Rx]) / D, (S[o, Ry] * S[Hx, Rx] - S[o, Rx] * S[Hx, Ry]) / D]
    s2 = S[o, o].real - 2 * (z[0] * S[Hx, o] + z[1] * S[Hy, o]).real
    s2 += sum((z[j] * S[(Hx, Hy)[j], (Hx, Hy)[k]] * np.conj(z[k])).real for j in range(2) for k in range(2))
    tf[r], tf[3 + r] = z
    var[r], var[3 + r] = s2 * G[0] / N, s2 * G[1] / N
out = []
for z in tf:
    out += [z.real, z.imag]
out += var
el = [0, 1, 3, 4]
m2 = [abs(tf[e]) ** 2 for e in el]
out += [0.2 * m2[i] / f for i in range(4)]
out += [np.degrees(np.angle(tf[e])) for e in el]
out += [np.sqrt(var[el[i]] * 0.5 * (2 / np.log(10)) ** 2 / m2[i]) for i in range(4)]
out += [np.sqrt(np.degrees(1) ** 2 * 0.5 * var[el[i]] / m2[i]) for i in range(4)]
print(' '.join(repr(float(v)) for v in out))
)";
    testsupport::TempDir dir;
    const auto printed = oracle::run_python(dir, script.str());
    ASSERT_TRUE(printed.has_value());
    std::istringstream in(*printed);
    std::vector<double> want;
    for (double v; in >> v;) want.push_back(v);
    // Twelve floats of transfer functions, six variances and four arrays of four. The size check
    // comes first because the loop below indexes both lists together.
    ASSERT_EQ(want.size(), 12u + 6u + 16u);
    std::vector<float> got(o.tf.begin(), o.tf.end());
    got.insert(got.end(), o.var.begin(), o.var.end());
    // The order must match the script's output list: resistivity, phase, then their errors.
    for (const auto* a : {&o.rho, &o.phase, &o.rho_err, &o.phase_err}) got.insert(got.end(), a->begin(), a->end());
    for (std::size_t i = 0; i < want.size(); ++i) {
        // The phase in degrees to 1e-3; everything else to 1e-3 relative (the
        // residual powers lose digits to cancellation in single precision).
        const double tol = (i >= 22 && i < 26) ? 1e-3 : 1e-3 * std::fabs(want[i]) + 1e-6;
        EXPECT_NEAR(got[i], want[i], tol) << "output " << i;
    }
    // The residual powers are well above rounding: the variances are real.
    for (int i = 0; i < 6; ++i) EXPECT_GT(o.var[static_cast<std::size_t>(i)], 1e-3f) << i;
}

TEST(MTCOMP, WithoutVerticalChannelTipperIsNotWritten) {
    // Code 0 in the third place marks the vertical channel as absent. It is the one role that may
    // be missing.
    const std::array<int32_t, 7> codes{1, 2, 0, 4, 5, 6, 7};
    const Outputs a = run(1.0f, 0.0f, 10.0f, kCodes, spectra_of(kStation, kCodes, 5));
    const Outputs b = run(1.0f, 0.0f, 10.0f, codes, spectra_of(kStation, codes, 5, false));
    ASSERT_EQ(b.status, 0);
    // The impedance must not depend on the vertical channel, so the four remaining elements agree
    // with the full run.
    for (int i : {0, 1, 3, 4}) expect_close(b.at(i), a.at(i), 1e-5f);
    for (int i : {2, 5}) {
        EXPECT_EQ(b.tf[2 * i], -7.0f);
        EXPECT_EQ(b.var[i], -7.0f);
    }
}

TEST(MTCOMP, BadRoleCodesAndSingularReferenceAreRefused) {
    const auto s = spectra_of(kStation, kCodes, 6);
    for (const std::array<int32_t, 7>& codes :
         {std::array<int32_t, 7>{1, 1, 3, 4, 5, 6, 7}, std::array<int32_t, 7>{1, 2, 3, 0, 5, 6, 7},
          std::array<int32_t, 7>{1, 2, 3, 4, 5, 6, 8}, std::array<int32_t, 7>{1, 2, 0, 0, 5, 6, 7},
          std::array<int32_t, 7>{-1, 2, 3, 4, 5, 6, 7}}) {
        // The sets have, in turn, a duplicate Hx, no Ex, a code above 7, neither Hz nor Ex, and a
        // negative code. Each must be refused before any transfer function is written.
        const Outputs o = run(1.0f, 0.0f, 10.0f, codes, s);
        EXPECT_EQ(o.status, mt::kMtcompBadRoles);
        for (float v : o.tf) EXPECT_EQ(v, -7.0f);
    }
    // A zero remote reference: D = 0.
    auto zero = s;
    // Positions 5 and 6 hold the two reference channels. Both mirrored cells are cleared, because
    // one has the real part and the other the imaginary part.
    for (int k = 0; k < 7; ++k)
        for (int l : {5, 6}) zero[static_cast<std::size_t>(l * 7 + k)] = zero[static_cast<std::size_t>(k * 7 + l)] = 0.0f;
    const Outputs o = run(1.0f, 0.0f, 10.0f, kCodes, zero);
    EXPECT_EQ(o.status, mt::kMtcompSingular);
    for (float v : o.tf) EXPECT_EQ(v, -7.0f);
    // A reference so weak that |Z| exceeds 1e10: only the transfer functions written.
    auto weak = s;
    for (int k = 0; k < 7; ++k)
        for (int l : {5, 6})
            if (k != l) {
                // Auto-powers are skipped, so only the correlation with the reference becomes
                // weak.
                weak[static_cast<std::size_t>(l * 7 + k)] *= 1e-12f;
                weak[static_cast<std::size_t>(k * 7 + l)] *= 1e-12f;
            }
    // Keep the E-reference cross-powers at full strength so the quotient grows.
    for (int l : {5, 6})
        for (int k : {3, 4}) {
            // The determinant contains two weak factors and each numerator one, so the quotient
            // grows by about 1e12 and passes the 1e10 limit.
            weak[static_cast<std::size_t>(l * 7 + k)] = s[static_cast<std::size_t>(l * 7 + k)];
            weak[static_cast<std::size_t>(k * 7 + l)] = s[static_cast<std::size_t>(k * 7 + l)];
        }
    const Outputs w = run(1.0f, 0.0f, 10.0f, kCodes, weak);
    EXPECT_EQ(w.status, mt::kMtcompSingular);
    // The status reports a failure although the transfer functions have been stored, so callers
    // must look at the status and not at whether the array changed.
    EXPECT_NE(w.tf[0], -7.0f);
    for (float v : w.rho) EXPECT_EQ(v, -7.0f);
    // One element alone above 1e10 (Zyx; Zyy 0): refused all the same.
    Station huge = kStation;
    huge.z[1][0] = cf(2e10f, 0.0f);
    huge.z[1][1] = cf(0.0f, 0.0f);
    const Outputs h = run(1.0f, 0.0f, 10.0f, kCodes, spectra_of(huge, kCodes, 7));
    EXPECT_EQ(h.status, mt::kMtcompSingular);
    // Single precision steps by 2048 at this size, so the tolerance of 1e4 is about five steps.
    EXPECT_NEAR(h.at(1).real(), 2e10f, 1e4f);
    // Zyy comes out as rounding remains of the huge Zyx rather than exactly 0, but stays under the
    // limit. The refusal is therefore due to Zyx alone.
    EXPECT_LT(std::abs(h.at(4)), 1e10f);
    for (float v : h.rho) EXPECT_EQ(v, -7.0f);
}

TEST(MTCOMP, RotateSpectraKeepsTheMatrixHermitianAndInvertsWithTheOppositeAngle) {
    mt::SpectralMatrix s;
    std::mt19937 rng(9);
    std::normal_distribution<float> g;
    for (int i = 1; i <= 7; ++i) {
        // The diagonal must be real for a Hermitian matrix, and the added 1 keeps each power well
        // above 0.
        s(i, i) = cf(std::fabs(g(rng)) + 1.0f, 0.0f);
        for (int j = i + 1; j <= 7; ++j) {
            s(i, j) = cf(g(rng), g(rng));
            // Filling the mirrored element with the conjugate makes the input exactly Hermitian,
            // which the exact comparison after the rotation relies on.
            s(j, i) = std::conj(s(i, j));
        }
    }
    mt::SpectralMatrix r = s;
    mt::MT_ROTATE_SPECTRA(0.005f, r);  // no threshold here: a tiny angle still rotates
    mt::MT_ROTATE_SPECTRA(37.0f, r);
    for (int i = 1; i <= 7; ++i)
        for (int j = 1; j <= 7; ++j) EXPECT_EQ(r(i, j), std::conj(r(j, i)));
    // Rotations add up, so this undoes both earlier steps, 0.005 + 37 degrees. If the tiny one had
    // been skipped, the result would be off by that angle.
    mt::MT_ROTATE_SPECTRA(-37.005f, r);
    for (int i = 1; i <= 7; ++i)
        for (int j = 1; j <= 7; ++j) expect_close(r(i, j), s(i, j), 1e-5f);
}

} // namespace
