// Convolution filter design (see ConvolutionDesign.h). The symmetric weights
// are the inverse DFT of an even real response folded onto the quarter plane;
// the asymmetric weights the inverse DFT of the sampled complex response with
// the sign that makes a correlation reproduce it (w(o) = (1/N) sum_f H(f)
// exp(-2 pi i f.o)), without further scaling.
#include "numlib/transforms/ConvolutionDesign.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "base/FortranFormat.h"
#include "numlib/support/ExportGuard.h"
#include "numlib/transforms/FilterRecord.h"
#include "numlib/transforms/Kernels.h"
#include "quantrel.h"

namespace transforms {

namespace {

using cd = std::complex<double>;

// Writes rows of values, 15 to a line, to the log (or, for the asymmetric
// tables with no log open, to the standard error stream).
void write_table(std::FILE* out, const std::vector<float>& values, int32_t nx, int32_t ny, bool exponent,
                 bool north_first)
{
    if (!out)
        return;
    for (int32_t jj = 0; jj < ny; ++jj) {
        // Row 0 is the southern one, so with north_first the rows are taken from the last to the
        // first and the table reads like a map: for ny = 3 they print as 2, 1, 0.
        const int32_t j = north_first ? ny - 1 - jj : jj;
        std::string line;
        for (int32_t i = 0; i < nx; ++i) {
            const double v = values[static_cast<std::size_t>(j) * nx + i];
            line += exponent ? base::format_E(v, 12, 4) : base::format_F(v, 10, 4);
            // The second test ends the line at the end of a row as well, so a row of 20 values
            // prints as lines of 15 and 5 and no line mixes two rows.
            if ((i + 1) % 15 == 0 || i + 1 == nx) {
                std::fputs((line + "\n").c_str(), out);
                line.clear();
            }
        }
    }
}

// The caller screens the filter index first: the indices without a real kernel are turned away in
// conv_symmetric_coeffs, and 100 and 115 take their own branches there, so the default is reached
// by 110 alone, whose unit response gives an identity stencil.
double real_response(const TrsParameterBlock& r, int32_t filter, double kx, double ky)
{
    switch (filter) {
    case 101:
    case 114: return fft_continuation(r, kx, ky);
    case 102:
    case 106:
    case 107:
    case 109: return fft_vertical_derivative(r, kx, ky);
    case 103: return fft_depth_band(r, kx, ky);
    case 104: return fft_depth_band_k(r, kx, ky);
    case 105: return fft_continuation_remainder(r, kx, ky);
    case 111: return fft_integration(r, kx, ky);
    default: return 1.0;  // 110
    }
}

// Returns false, with z untouched, for an index that has no case here. The answer depends on the
// index alone, not on kx and ky, so the first sample already settles it for the whole design. The
// record is not const because filter 208 writes to it.
bool complex_response(TrsParameterBlock& r, int32_t filter, double kx, double ky, cd& z)
{
    switch (filter) {
    case 201: z = fft_reduce_to_pole(r, kx, ky); return true;
    case 202: z = fft_reduce_to_equator(r, kx, ky); return true;
    case 203: z = fft_pseudo_gravity(r, kx, ky); return true;
    case 204: z = fft_directional_derivative(r, kx, ky); return true;
    case 206:
    case 207: z = fft_directional_derivative(r, kx, ky) * fft_vertical_derivative(r, kx, ky); return true;
    // Two copies of the record carry the two perpendicular directions (sine 1 and cosine 1), and
    // the product of their responses is the mixed derivative. The direction the caller had set
    // plays no part in the result, and the record is left with cosine 1 and sine 0 for whatever
    // reads it afterwards.
    case 208: {
        TrsParameterBlock x = r, y = r;
        x.direction_cos = 0.0, x.direction_sin = 1.0;
        y.direction_cos = 1.0, y.direction_sin = 0.0;
        z = fft_directional_derivative(x, kx, ky) * fft_directional_derivative(y, kx, ky);
        r.direction_cos = 1.0, r.direction_sin = 0.0;
        return true;
    }
    case 209:
    case 210: z = fft_directional_derivative(r, kx, ky) * fft_integration(r, kx, ky); return true;
    case 211: z = fft_phase_flip(r, kx, ky); return true;
    case 217: z = fft_apparent_susceptibility(r, kx, ky); return true;
    case 312: z = fft_rtp_derivative(r, kx, ky); return true;
    case 313: z = fft_rtp_derivative_y(r, kx, ky); return true;
    case 314: z = fft_rtp_direction(r, kx, ky); return true;
    // These responses are real, but they are served here too so that the full stencil can be
    // designed for them as well as the quarter plane.
    case 101:
    case 114: z = fft_continuation(r, kx, ky); return true;
    case 111: z = fft_integration(r, kx, ky); return true;
    default: return false;
    }
}

} // namespace

// Builds the weights in a local array and copies them to coef last, so coef stays untouched when a
// size is below 1 or an allocation throws. A negative status set further down does not stop the
// copy: coef then receives an identity stencil.
int32_t conv_symmetric_coeffs(int32_t m1, int32_t m2, float* coef)
{
    if (m1 < 1 || m2 < 1)
        return kConvIndexOutside;
    TrsParameterBlock& r = filter_record();
    const int32_t filter = r.filter_index;
    std::vector<float> w(static_cast<std::size_t>(m1) * m2, 0.0f);
    auto at = [&](int32_t i, int32_t j) -> float& { return w[static_cast<std::size_t>(j - 1) * m1 + (i - 1)]; };
    // Sums the full stencil from its quarter plane: the centre counts once, a weight on an axis
    // twice and any other four times. For m1 = m2 = 2 that is 1 + 2 + 2 + 4 = 9 cells, the whole 3
    // x 3 stencil.
    auto stencil_sum = [&]() {
        double s = 0.0;
        for (int32_t j = 1; j <= m2; ++j)
            for (int32_t i = 1; i <= m1; ++i)
                s += at(i, j) * (i > 1 ? 2.0 : 1.0) * (j > 1 ? 2.0 : 1.0);
        return s;
    };
    int32_t status = 0;
    if (filter == 100) {
        for (int32_t j = 1; j <= m2; ++j)
            for (int32_t i = 1; i <= m1; ++i) {
                // Dividing by m1 rather than m1 - 1 keeps the last weight on an axis inside the
                // unit radius. With m1 = m2 = 4 the axis ends at 0.75, while the corner lies at
                // 1.06 and gets weight 0.
                const float a = static_cast<float>(i - 1) / static_cast<float>(m1);
                const float b = static_cast<float>(j - 1) / static_cast<float>(m2);
                const float z = std::sqrt(a * a + b * b);
                const float pi = static_cast<float>(r.pi);
                float g;
                // The small radius is tested before the window is chosen because the squared sine
                // quotient would be 0 / 0 at the centre.
                if (z > 1.0f)
                    g = 0.0f;
                else if (z <= 0.0001f)
                    g = 1.0f;
                else
                    switch (r.o(1)) {
                    // Option 1 picks the taper over the radius z. At z = 0.5 the cases give 0.5
                    // (cone), 0.405 (squared sinc), 0.5 (raised cosine) and 0.54 (Hamming); any
                    // other option leaves a flat disc.
                    case 1: g = 1.0f - z; break;
                    case 2: g = std::pow(std::sin(pi * z) / (pi * z), 2.0f); break;
                    case 3: g = (1.0f - std::cos(pi * (1.0f - z))) / 2.0f; break;
                    case 4: g = 0.54f - 0.46f * std::cos(pi * (1.0f - z)); break;
                    default: g = 1.0f; break;
                    }
                at(i, j) = std::max(g, 0.0f);
            }
        // Dividing by the sum over the full stencil, not over the quarter plane, makes the weights
        // add up to 1, so a constant grid passes through unchanged.
        const double s = stencil_sum();
        for (float& v : w)
            v = static_cast<float>(v / s);
        // The complement of the smoother: the unit impulse minus the low-pass weights. The sum
        // drops from 1 to 0, so a constant grid becomes zero. It relies on the normalisation
        // above; a centre weight of 0.25 turns into 0.75.
        if (r.o(2) == 1) {
            for (float& v : w)
                v = -v;
            at(1, 1) += 1.0f;
        }
    } else if (filter == 115) {
        // The filter is the value, minus the mean along one line through the centre, plus the mean
        // of the whole window. For m1 = m2 = 2 with the line along x, the centre is 1/9 - 1/3 + 1
        // = 7/9, its x neighbours are -2/9 and the others 1/9; over the full stencil this sums to
        // 1.
        const float box = 1.0f / static_cast<float>((2 * m1 - 1) * (2 * m2 - 1));
        for (float& v : w)
            v = box;
        // P3 chooses the line whose mean is removed: the row along x when its magnitude is at
        // least 0.01, otherwise the column along y. Only the first row or column of the quarter
        // plane is touched, since those weights lie on the axes.
        if (std::fabs(r.p(3)) >= 0.01f)
            for (int32_t i = 1; i <= m1; ++i)
                at(i, 1) -= 1.0f / static_cast<float>(2 * m1 - 1);
        else
            for (int32_t j = 1; j <= m2; ++j)
                at(1, j) -= 1.0f / static_cast<float>(2 * m2 - 1);
        at(1, 1) += 1.0f;
    } else {
        // The response at the non-negative DFT frequencies of the stencil.
        std::vector<float> resp(w.size(), 1.0f);
        // In both refused cases the response stays 1 everywhere. The cosine sum then gives 1 at
        // the centre and 0 elsewhere, apart from rounding: for m1 = m2 = 2 the centre is (1 + 2 *
        // 2 + 4 * 1) / 9 = 1.
        if (filter < 100 || filter > 199) {
            status = kConvIndexOutside;
        } else if (filter == 108 || filter == 112 || filter == 113 || filter >= 115) {
            status = kConvNoKernel;
        } else {
            for (int32_t j = 1; j <= m2; ++j)
                for (int32_t i = 1; i <= m1; ++i) {
                    // Frequencies are in cycles per grid interval. The stencil width 2 m1 - 1 is
                    // odd, so they stay below 0.5 and no unpaired Nyquist term arises: m1 = 3
                    // gives 0, 0.2 and 0.4.
                    const double kx = static_cast<float>(i - 1) / static_cast<float>(2 * m1 - 1);
                    const double ky = static_cast<float>(j - 1) / static_cast<float>(2 * m2 - 1);
                    resp[static_cast<std::size_t>(j - 1) * m1 + (i - 1)] *=
                        static_cast<float>(real_response(r, filter, kx, ky));
                }
        }
        const int32_t n1 = 2 * m1 - 1, n2 = 2 * m2 - 1;
        std::vector<float> c1(static_cast<std::size_t>(n1)), c2(static_cast<std::size_t>(n2));
        // One period of each cosine is enough because p * u is reduced modulo the width before the
        // lookup; with n1 = 5, p = u = 2 reads entry 4.
        for (int32_t n = 0; n < n1; ++n)
            c1[static_cast<std::size_t>(n)] = static_cast<float>(std::cos(r.two_pi * n / n1));
        for (int32_t n = 0; n < n2; ++n)
            c2[static_cast<std::size_t>(n)] = static_cast<float>(std::cos(r.two_pi * n / n2));
        auto R = [&](int32_t i, int32_t j) { return resp[static_cast<std::size_t>(j - 1) * m1 + (i - 1)]; };
        for (int32_t q = 0; q < m2; ++q)
            for (int32_t p = 0; p < m1; ++p) {
                // Folding the even response: a gathers the frequencies on the two axes, each
                // standing for a +/- pair, and b those off the axes, each standing for four sign
                // combinations. Hence the factors 2 and 4 below, while the zero frequency enters
                // once.
                float a = 0.0f, b = 0.0f;
                for (int32_t u = 1; u < m1; ++u)
                    a += c1[static_cast<std::size_t>(p * u % n1)] * R(u + 1, 1);
                for (int32_t v = 1; v < m2; ++v)
                    a += c2[static_cast<std::size_t>(q * v % n2)] * R(1, v + 1);
                for (int32_t v = 1; v < m2; ++v)
                    for (int32_t u = 1; u < m1; ++u)
                        b += c1[static_cast<std::size_t>(p * u % n1)] * c2[static_cast<std::size_t>(q * v % n2)] *
                             R(u + 1, v + 1);
                at(p + 1, q + 1) = (R(1, 1) + 2.0f * a + 4.0f * b) / static_cast<float>(n1 * n2);
            }
    }
    // The table shows the quarter plane with the centre weight first, so its rows are not
    // reversed. The printed sum is the gain at zero frequency, which for the smoother should read
    // 1 and for its complement 0.
    if (r.log) {
        log_line("");
        log_line("Symmetric Filter coefficients : " + base::format_F(stencil_sum(), 10, 4));
        write_table(r.log, w, m1, m2, false, false);
        log_line("");
    }
    for (std::size_t k = 0; k < w.size(); ++k)
        coef[k] = w[k];
    return status;
}

int32_t conv_asymmetric_coeffs(int32_t nx, int32_t ny, float* coef)
{
    if (nx < 1 || ny < 1)
        return kConvIndexOutside;
    TrsParameterBlock& r = filter_record();
    // Offset and frequency indices both run from -hx to nx - 1 - hx. For nx = 5 that is -2..2; for
    // nx = 4 it is -1..2, whose last frequency, 0.5, has no negative partner.
    const int32_t hx = (nx - 1) / 2, hy = (ny - 1) / 2;
    const std::size_t n = static_cast<std::size_t>(nx) * ny;
    std::vector<cd> h(n, cd(1.0, 0.0));
    bool served = true;
    for (int32_t j = 1; j <= ny && served; ++j)
        for (int32_t i = 1; i <= nx && served; ++i) {
            const double kx = static_cast<float>(i - 1 - hx) / static_cast<float>(nx);
            const double ky = static_cast<float>(j - 1 - hy) / static_cast<float>(ny);
            cd z;
            served = complex_response(r, r.filter_index, kx, ky, z);
            if (served)
                h[static_cast<std::size_t>(j - 1) * nx + (i - 1)] = z;
        }
    // A unit response at all frequencies yields weight 1 at offset zero and 0 elsewhere, so an
    // index that is not served designs a stencil that copies the grid.
    if (!served)
        std::fill(h.begin(), h.end(), cd(1.0, 0.0));
    std::FILE* out = r.log ? r.log : stderr;
    std::vector<float> re(n), im(n);
    for (std::size_t k = 0; k < n; ++k) {
        re[k] = static_cast<float>(h[k].real());
        im[k] = static_cast<float>(h[k].imag());
    }
    std::fputs("frequency response\n", out);
    write_table(out, re, nx, ny, true, true);
    std::fputs("\n", out);
    write_table(out, im, nx, ny, true, true);
    std::fputs("\n", out);
    // w(o) = (1/N) sum_f H(f) exp(-2 pi i f.o), o the offset of weight (i, j).
    std::vector<cd> ex(static_cast<std::size_t>(nx) * nx), ey(static_cast<std::size_t>(ny) * ny);
    // Row a is the offset, column b the frequency, both shifted by hx. The exponent is negative
    // because the correlation itself supplies exp(+2 pi i f.o), and the two must cancel to leave
    // H(f); the opposite sign would mirror the stencil and conjugate the response.
    for (int32_t a = 0; a < nx; ++a)
        for (int32_t b = 0; b < nx; ++b)
            ex[static_cast<std::size_t>(a) * nx + b] = std::polar(1.0, -r.two_pi * (a - hx) * (b - hx) / nx);
    for (int32_t a = 0; a < ny; ++a)
        for (int32_t b = 0; b < ny; ++b)
            ey[static_cast<std::size_t>(a) * ny + b] = std::polar(1.0, -r.two_pi * (a - hy) * (b - hy) / ny);
    std::vector<float> w(n);
    std::vector<cd> partial(static_cast<std::size_t>(nx) * ny);
    // Along x first: partial(o_x, f_y) = sum_fx H(fx, fy) e(-fx ox).
    for (int32_t fy = 0; fy < ny; ++fy)
        for (int32_t ox = 0; ox < nx; ++ox) {
            // Splitting the sum into an x pass and a y pass costs nx * ny * (nx + ny) products
            // instead of (nx * ny) squared: 2662 against 14641 for an 11 x 11 stencil.
            cd s = 0.0;
            for (int32_t fx = 0; fx < nx; ++fx)
                s += h[static_cast<std::size_t>(fy) * nx + fx] * ex[static_cast<std::size_t>(ox) * nx + fx];
            partial[static_cast<std::size_t>(fy) * nx + ox] = s;
        }
    for (int32_t oy = 0; oy < ny; ++oy)
        for (int32_t ox = 0; ox < nx; ++ox) {
            cd s = 0.0;
            for (int32_t fy = 0; fy < ny; ++fy)
                s += partial[static_cast<std::size_t>(fy) * nx + ox] * ey[static_cast<std::size_t>(oy) * ny + fy];
            // Conjugate responses at f and -f add up to a real weight. Taking the real part drops
            // rounding residue and, for an even width, the imaginary part left by the unpaired
            // frequency.
            w[static_cast<std::size_t>(oy) * nx + ox] = static_cast<float>(s.real() / static_cast<double>(n));
        }
    std::fputs("\nAsymmetric Filter coefficients:\n", out);
    write_table(out, w, nx, ny, true, true);
    std::fputs("\n", out);
    for (std::size_t k = 0; k < n; ++k)
        coef[k] = w[k];
    return 0;
}


namespace {

constexpr float kTwoPiF = 6.2831855f;

// Sum sets the precision of the products and of the running total only; the tables and the input
// stay single. Each g value is stored while re and im are still needed for later ones, so g must
// not overlap them.
template <typename Sum>
void real_inverse(int32_t nx, int32_t ny, const float* re, const float* im, float* g)
{
    std::vector<float> cx(static_cast<std::size_t>(nx)), sx(cx.size()), cy(static_cast<std::size_t>(ny)), sy(cy.size());
    for (int32_t n = 0; n < nx; ++n) {
        cx[n] = std::cos(kTwoPiF * static_cast<float>(n) / static_cast<float>(nx));
        sx[n] = std::sin(kTwoPiF * static_cast<float>(n) / static_cast<float>(nx));
    }
    for (int32_t n = 0; n < ny; ++n) {
        cy[n] = std::cos(kTwoPiF * static_cast<float>(n) / static_cast<float>(ny));
        sy[n] = std::sin(kTwoPiF * static_cast<float>(n) / static_cast<float>(ny));
    }
    for (int32_t q = 0; q < ny; ++q)
        for (int32_t p = 0; p < nx; ++p) {
            Sum s = 0;
            for (int32_t v = 0; v < ny; ++v)
                for (int32_t u = 0; u < nx; ++u) {
                    // The phase repeats every nx steps, so the product is folded into the table:
                    // for nx = 4, p = u = 3 gives 9 % 4 = 1.
                    const int32_t a = p * u % nx, b = q * v % ny;
                    // cos(A + B) and sin(A + B) from the tables.
                    const Sum c = static_cast<Sum>(cx[a]) * cy[b] - static_cast<Sum>(sx[a]) * sy[b];
                    const Sum sn = static_cast<Sum>(sx[a]) * cy[b] + static_cast<Sum>(cx[a]) * sy[b];
                    const std::size_t k = static_cast<std::size_t>(v) * nx + u;
                    // The real part of (re + i im)(c + i sn); the imaginary part of the sum is
                    // never formed.
                    s += static_cast<Sum>(re[k]) * c - static_cast<Sum>(im[k]) * sn;
                }
            g[static_cast<std::size_t>(q) * nx + p] = static_cast<float>(s / static_cast<Sum>(nx * ny));
        }
}

// Only the input index is shifted by hx and hy; the output index counts from 0. The result is
// unscaled. All of x is read again for each output value, so y must be a separate array.
void complex_dft(int32_t nx, int32_t ny, const std::complex<float>* x, std::complex<float>* y, int32_t hx, int32_t hy)
{
    for (int32_t q = 0; q < ny; ++q)
        for (int32_t p = 0; p < nx; ++p) {
            std::complex<float> s = 0.0f;
            for (int32_t v = 0; v < ny; ++v)
                for (int32_t u = 0; u < nx; ++u) {
                    const float angle = kTwoPiF * (static_cast<float>(p * (u - hx)) / static_cast<float>(nx) +
                                                   static_cast<float>(q * (v - hy)) / static_cast<float>(ny));
                    s += x[static_cast<std::size_t>(v) * nx + u] * std::complex<float>(std::cos(angle), std::sin(angle));
                }
            y[static_cast<std::size_t>(q) * nx + p] = s;
        }
}

} // namespace

void conv_dft_complex(int32_t nx, int32_t ny, const std::complex<float>* x, std::complex<float>* y)
{
    complex_dft(nx, ny, x, y, 0, 0);
}

void conv_dft_complex_2(int32_t nx, int32_t ny, const std::complex<float>* x, std::complex<float>* y)
{
    complex_dft(nx, ny, x, y, (nx - 1) / 2, (ny - 1) / 2);
}

void conv_dft_real_inverse(int32_t nx, int32_t ny, const float* re, const float* im, float* g)
{
    real_inverse<float>(nx, ny, re, im, g);
}

void conv_dft_real_inverse_2(int32_t nx, int32_t ny, const float* re, const float* im, float* g)
{
    real_inverse<double>(nx, ny, re, im, g);
}

void conv_dft_real_forward(int32_t nx, int32_t ny, const float* g, float* re, float* im)
{
    // The central sample is the phase origin, so a unit impulse there transforms to re = 1, im = 0
    // everywhere. The inverse transforms above do not undo this shift: they return the central
    // sample at index 0.
    const int32_t cx = (nx - 1) / 2, cy = (ny - 1) / 2;
    for (int32_t v = 0; v < ny; ++v)
        for (int32_t u = 0; u < nx; ++u) {
            float sr = 0.0f, si = 0.0f;
            for (int32_t q = 0; q < ny; ++q)
                for (int32_t p = 0; p < nx; ++p) {
                    const float angle = -kTwoPiF * (static_cast<float>(u * (p - cx)) / static_cast<float>(nx) +
                                                    static_cast<float>(v * (q - cy)) / static_cast<float>(ny));
                    const float value = g[static_cast<std::size_t>(q) * nx + p];
                    sr += value * std::cos(angle);
                    si += value * std::sin(angle);
                }
            re[static_cast<std::size_t>(v) * nx + u] = sr;
            im[static_cast<std::size_t>(v) * nx + u] = si;
        }
}

} // namespace transforms

using namespace transforms;

// Loads the filter record from the arguments and then runs one of the two designs. The designs
// take only sizes and the output array and read everything else from the record, so it must be
// filled before they are called.
extern "C" QUANTREL_API void CALC_FILTER_COEFFICIENTS(const int32_t* ifilt, const int32_t* iopt1, const int32_t* iopt2,
                                                      const float* lfcut, const float* hfcut, const float* p1,
                                                      const float* p2, const float* p3, const double* dx,
                                                      const double* dy, const float* angle, const int32_t* nx,
                                                      const int32_t* ny, float* coef, int32_t* istatus)
{
    *istatus = numlib::guarded([&]() {
        TrsParameterBlock& r = filter_record();
        r.pi = 3.141592653589793;
        r.two_pi = 2.0 * r.pi;
        r.deg_to_rad = r.pi / 180.0;
        r.filter_index = *ifilt;
        r.options[0] = *iopt1;
        r.options[1] = *iopt2;
        r.lf_cutoff = *lfcut;
        r.hf_cutoff = *hfcut;
        r.p(1) = *p1;
        r.p(2) = *p2;
        r.p(3) = *p3;
        r.cell_dx = *dx;
        r.cell_dy = *dy;
        r.cell_aspect = *dx / *dy;
        r.direction_sin = std::sin(static_cast<double>(*angle) * r.deg_to_rad);
        r.direction_cos = std::cos(static_cast<double>(*angle) * r.deg_to_rad);
        // With no log the symmetric design prints nothing, while the asymmetric one sends its
        // tables to standard error.
        r.log = nullptr;
        const int32_t f = *ifilt;
        if ((f >= 200 && f <= 203) || f == 212 || f == 217) {
            // The magnetisation's inclination is not an argument: it is taken as the field's.
            r.p(4) = r.p(2);
            direction_cosines(r);
        }
        // This test cannot be left to the symmetric design: integer division turns a width of 0
        // into (0 - 1) / 2 + 1 = 1, which would pass the check there and write to coef.
        if (*nx < 1 || *ny < 1)
            return kConvIndexOutside;
        try {
            // Below 200 coef receives only the quarter plane: widths 9 and 10 both give 5 weights
            // along that axis. Otherwise it must hold nx * ny values.
            if (f < 200)
                return conv_symmetric_coeffs((*nx - 1) / 2 + 1, (*ny - 1) / 2 + 1, coef);
            return conv_asymmetric_coeffs(*nx, *ny, coef);
        } catch (const std::bad_alloc&) {
            return kConvNoMemory;
        }
    });
}
