// Convolution filter design: symmetric weights reproduce their sampled
// response through numpy's FFT; asymmetric weights applied as a correlation
// give a derivative of a sinusoid with the FFT mode's sign and full gain; the
// statuses of indices without a kernel.
#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <functional>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "numlib/transforms/ConvolutionDesign.h"
#include "numlib/transforms/FilterRecord.h"
#include "numlib/transforms/Kernels.h"
#include "quantrel.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

struct Design {
    int32_t filter, iopt1 = 0, iopt2 = 0;
    float lf = 0, hf = 0, p1 = 0, p2 = 0, p3 = 0;
    double dx = 1, dy = 1;
    float angle = 0;
    int32_t status = 99;
    std::vector<float> run(int32_t nx, int32_t ny)
    {
        std::vector<float> coef(static_cast<std::size_t>(nx) * ny, -7.0f);
        CALC_FILTER_COEFFICIENTS(&filter, &iopt1, &iopt2, &lf, &hf, &p1, &p2, &p3, &dx, &dy, &angle, &nx, &ny,
                                 coef.data(), &status);
        return coef;
    }
};

TEST(ConvolutionDesignTest, SymmetricWeightsReproduceTheSampledResponse)
{
    Design d{101};
    d.p1 = 1.5f;  // continuation by 1.5 cells
    const int32_t n = 13, m = (n - 1) / 2 + 1;
    const auto quarter = d.run(n, n);
    ASSERT_EQ(d.status, 0);
    testsupport::TempDir dir;
    std::ostringstream script;
    script.precision(9);
    script << "import numpy as np\nm = " << m << "\nq = np.array([";
    for (int k = 0; k < m * m; ++k)  // the quarter plane; the rest of the array is not written
        script << quarter[static_cast<std::size_t>(k)] << ",";
    EXPECT_EQ(quarter[static_cast<std::size_t>(m * m)], -7.0f);
    script << "]).reshape(m, m)  # q[j, i]\n"
              "n = 2 * m - 1\nfull = np.zeros((n, n))\n"
              "for j in range(-m + 1, m):\n"
              "    for i in range(-m + 1, m):\n"
              "        full[j % n, i % n] = q[abs(j), abs(i)]\n"
              "r = np.fft.fft2(full)\n"
              "for j in range(m):\n"
              "    print(' '.join('%.7f %.7f' % (r[j, i].real, r[j, i].imag) for i in range(m)))\n";
    const auto out = oracle::run_python(dir, script.str());
    ASSERT_TRUE(out.has_value()) << "python3-numpy is missing, or the script failed:\n" << script.str();
    const auto lines = oracle::lines_of(*out);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(m));
    transforms::TrsParameterBlock r;
    r.params[0] = 1.5f;
    for (int j = 0; j < m; ++j) {
        std::istringstream in(lines[static_cast<std::size_t>(j)]);
        for (int i = 0; i < m; ++i) {
            double re, im;
            in >> re >> im;
            const double want = transforms::fft_continuation(r, double(i) / n, double(j) / n);
            EXPECT_NEAR(re, want, 1e-5) << i << ',' << j;
            EXPECT_NEAR(im, 0.0, 1e-6);
        }
    }
}

TEST(ConvolutionDesignTest, AsymmetricDerivativeHasTheFftSignAndFullGain)
{
    // d/dx of sin(2 pi f x) on cells of 25 m, f = 3/21 cycles per cell, the
    // weights applied as a correlation at the stencil's centre.
    Design d{204};
    d.p1 = 1.0f;     // order
    d.angle = 90.0f; // along x
    d.dx = d.dy = 25.0;
    const int32_t n = 21, h = 10;
    const auto w = d.run(n, n);
    ASSERT_EQ(d.status, 0);
    const double f = 3.0 / 21.0;
    for (double x0 : {0.0, 0.3, 5.0}) {
        double s = 0.0;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                s += w[static_cast<std::size_t>(j) * n + i] * std::sin(2 * M_PI * f * (x0 + i - h));
        const double want = 2 * M_PI * f / 25.0 * std::cos(2 * M_PI * f * x0);
        EXPECT_NEAR(s, want, 1e-4 * 2 * M_PI * f / 25.0) << x0;
    }
    // The response does not change along y: every weight off the centre row is 0.
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n && j != h; ++i)
            EXPECT_NEAR(w[static_cast<std::size_t>(j) * n + i], 0.0f, 1e-6) << i << ',' << j;
    // The same along y, row 1 the southern row: a northward slope is positive.
    d.angle = 0.0f;
    const auto wy = d.run(n, n);
    double s = 0.0;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            s += wy[static_cast<std::size_t>(j) * n + i] * std::sin(2 * M_PI * f * (j - h));
    EXPECT_NEAR(s, 2 * M_PI * f / 25.0, 1e-4 * 2 * M_PI * f / 25.0);
}

TEST(ConvolutionDesignTest, IndicesWithoutAKernelGiveTheIdentity)
{
    for (int32_t filter : {108, 112, 150}) {
        Design d{filter};
        const auto w = d.run(5, 5);
        EXPECT_EQ(d.status, -3002) << filter;
        EXPECT_NEAR(w[0], 1.0f, 1e-6) << filter;
        EXPECT_NEAR(w[1], 0.0f, 1e-6) << filter;
    }
    // A 1 x 1 asymmetric stencil is the response at the zero wavenumber: 1 for
    // the reduction to the pole.
    Design pole{201};
    pole.p1 = 10.0f, pole.p2 = 60.0f;
    EXPECT_EQ(pole.run(1, 1), std::vector<float>{1.0f});
    EXPECT_EQ(pole.status, 0);
    // 3 x 3 stencils of the space-domain designs, the quarter (1,1) (2,1) (1,2)
    // (2,2): the linear taper over its full-stencil sum, and the strike filter
    // (the value plus the box mean minus the mean along one line).
    struct Quarter {
        int32_t filter, iopt1;
        float p3;
        std::vector<float> weights;
    };
    for (const Quarter& q : {Quarter{100, 1, 0.0f, {0.23971773f, 0.11985887f, 0.11985887f, 0.07021170f}},
                             // squared sinc, raised cosine, Hamming, and any other taper flat
                             Quarter{100, 2, 0.0f, {0.31904716f, 0.12930494f, 0.12930494f, 0.04093327f}},
                             Quarter{100, 3, 0.0f, {0.26394973f, 0.13197486f, 0.13197486f, 0.05203771f}},
                             Quarter{100, 4, 0.0f, {0.23778316f, 0.12840291f, 0.12840291f, 0.06215130f}},
                             Quarter{100, 5, 0.0f, {1.0f / 9, 1.0f / 9, 1.0f / 9, 1.0f / 9}},
                             Quarter{115, 0, 0.0f, {7.0f / 9, 1.0f / 9, -2.0f / 9, 1.0f / 9}},
                             Quarter{115, 0, 1.0f, {7.0f / 9, -2.0f / 9, 1.0f / 9, 1.0f / 9}}}) {
        Design d{q.filter};
        d.iopt1 = q.iopt1;
        d.p3 = q.p3;
        const auto w = d.run(3, 3);
        EXPECT_EQ(d.status, 0) << q.filter;
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_NEAR(w[k], q.weights[k], 1e-6) << q.filter << ' ' << q.p3 << ' ' << k;
    }
    Design smooth{100};
    smooth.iopt1 = 1;
    smooth.iopt2 = 1;  // the residual of the smoothing: the stencil sums to 0
    const auto w = smooth.run(7, 7);
    EXPECT_EQ(smooth.status, 0);
    double sum = 0;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            sum += w[static_cast<std::size_t>(j) * 4 + i] * (i ? 2 : 1) * (j ? 2 : 1);
    EXPECT_NEAR(sum, 0.0, 1e-6);
}

// Every frequency-domain code designs weights whose transform is its own kernel's
// response at the stencil's sampled frequencies: the symmetric codes over the
// quarter plane (the full stencil folded), the asymmetric ones over the whole
// stencil (w(o) = (1/N) sum_f H(f) exp(-2 pi i f.o), so H(f) = sum_o w(o) exp(2 pi i f.o)).
TEST(ConvolutionDesignTest, EveryCodeDesignsTheResponseOfItsOwnKernel)
{
    using transforms::TrsParameterBlock;
    using Real = double (*)(const TrsParameterBlock&, double, double);
    using Complex = std::complex<double> (*)(const TrsParameterBlock&, double, double);
    const auto design = [](int32_t code) {
        Design d{code};
        d.iopt1 = 2;
        d.p1 = 0.75f;
        d.p2 = 35.0f;
        d.p3 = 12.0f;
        d.dx = 10.0;
        d.dy = 20.0;
        d.angle = 30.0f;
        return d;
    };
    const auto unit = [](const TrsParameterBlock&, double, double) { return 1.0; };
    const std::pair<int32_t, Real> symmetric[] = {
        {101, transforms::fft_continuation},        {114, transforms::fft_continuation},
        {102, transforms::fft_vertical_derivative}, {106, transforms::fft_vertical_derivative},
        {107, transforms::fft_vertical_derivative}, {109, transforms::fft_vertical_derivative},
        {103, transforms::fft_depth_band},          {104, transforms::fft_depth_band_k},
        {105, transforms::fft_continuation_remainder}, {111, transforms::fft_integration},
        {110, unit},
    };
    constexpr int32_t n = 7, m = 4;
    for (const auto& [code, kernel] : symmetric) {
        SCOPED_TRACE(code);
        Design d = design(code);
        const auto q = d.run(n, n);
        ASSERT_EQ(d.status, 0);
        const TrsParameterBlock r = transforms::filter_record();
        double scale = 0.0;
        for (int pj = 0; pj < m; ++pj)
            for (int pi = 0; pi < m; ++pi)
                scale = std::max(scale, std::fabs(kernel(r, static_cast<float>(pi) / static_cast<float>(n),
                                                         static_cast<float>(pj) / static_cast<float>(n))));
        for (int pj = 0; pj < m; ++pj)
            for (int pi = 0; pi < m; ++pi) {
                const double kx = static_cast<float>(pi) / static_cast<float>(n);
                const double ky = static_cast<float>(pj) / static_cast<float>(n);
                double h = 0.0;
                for (int j = -(m - 1); j < m; ++j)
                    for (int i = -(m - 1); i < m; ++i)
                        h += q[static_cast<std::size_t>(std::abs(j) * m + std::abs(i))] *
                             std::cos(2 * M_PI * (i * kx + j * ky));
                const double want = kernel(r, kx, ky);
                EXPECT_NEAR(h, want, 1e-4 * (std::fabs(want) + scale)) << pi << ',' << pj;
            }
    }
    const std::pair<int32_t, Complex> asymmetric[] = {
        {201, transforms::fft_reduce_to_pole},      {202, transforms::fft_reduce_to_equator},
        {203, transforms::fft_pseudo_gravity},      {204, transforms::fft_directional_derivative},
        {211, transforms::fft_phase_flip},
        {312, transforms::fft_rtp_derivative},      {313, transforms::fft_rtp_derivative_y},
        {314, transforms::fft_rtp_direction},
    };
    const auto check = [](const std::vector<float>& w, const std::function<std::complex<double>(double, double)>& want) {
        const int h = (n - 1) / 2;
        double scale = 0.0;
        for (int b = 0; b < n; ++b)
            for (int a = 0; a < n; ++a)
                scale = std::max(scale, std::abs(want(static_cast<float>(a - h) / static_cast<float>(n),
                                                      static_cast<float>(b - h) / static_cast<float>(n))));
        for (int b = 0; b < n; ++b)
            for (int a = 0; a < n; ++a) {
                const double kx = static_cast<float>(a - h) / static_cast<float>(n);
                const double ky = static_cast<float>(b - h) / static_cast<float>(n);
                std::complex<double> sum = 0.0;
                for (int j = 0; j < n; ++j)
                    for (int i = 0; i < n; ++i)
                        sum += static_cast<double>(w[static_cast<std::size_t>(j * n + i)]) *
                               std::polar(1.0, 2 * M_PI * ((i - h) * kx + (j - h) * ky));
                const std::complex<double> expected = want(kx, ky);
                EXPECT_NEAR(sum.real(), expected.real(), 1e-4 * scale) << a << ',' << b;
                EXPECT_NEAR(sum.imag(), expected.imag(), 1e-4 * scale) << a << ',' << b;
            }
    };
    for (const auto& entry : asymmetric) {
        const Complex kernel = entry.second;
        SCOPED_TRACE(entry.first);
        Design d = design(entry.first);
        const auto w = d.run(n, n);
        ASSERT_EQ(d.status, 0);
        const TrsParameterBlock r = transforms::filter_record();
        check(w, [&](double kx, double ky) { return kernel(r, kx, ky); });
    }
    // Products of two kernels: a directional derivative of a vertical derivative
    // or of an integral.
    for (const int32_t code : {206, 207, 209, 210}) {
        SCOPED_TRACE(code);
        Design d = design(code);
        const auto w = d.run(n, n);
        ASSERT_EQ(d.status, 0);
        const TrsParameterBlock r = transforms::filter_record();
        const bool integral = code >= 209;
        check(w, [&](double kx, double ky) {
            return transforms::fft_directional_derivative(r, kx, ky) *
                   (integral ? transforms::fft_integration(r, kx, ky) : transforms::fft_vertical_derivative(r, kx, ky));
        });
    }
    // Codes the composite transforms ask of the asymmetric design with their own
    // parameters: the continuation and integration kernels over the whole
    // stencil, and the apparent susceptibility (its thickness, cell size and
    // depth are not arguments of the single design).
    const std::pair<int32_t, Complex> direct[] = {
        {101, [](const TrsParameterBlock& r, double kx, double ky) {
             return std::complex<double>(transforms::fft_continuation(r, kx, ky), 0.0);
         }},
        {114, [](const TrsParameterBlock& r, double kx, double ky) {
             return std::complex<double>(transforms::fft_continuation(r, kx, ky), 0.0);
         }},
        {111, [](const TrsParameterBlock& r, double kx, double ky) {
             return std::complex<double>(transforms::fft_integration(r, kx, ky), 0.0);
         }},
        {217, transforms::fft_apparent_susceptibility},
    };
    const TrsParameterBlock saved = transforms::filter_record();
    for (const auto& entry : direct) {
        const Complex kernel = entry.second;
        SCOPED_TRACE(entry.first);
        Design d = design(entry.first);
        d.run(1, 1);
        TrsParameterBlock& block = transforms::filter_record();
        block.p(5) = 2.0f;
        block.p(6) = 0.5f;
        block.p(7) = 0.2f;
        const TrsParameterBlock r = block;
        std::vector<float> w(static_cast<std::size_t>(n) * n, -7.0f);
        ASSERT_EQ(transforms::conv_asymmetric_coeffs(n, n, w.data()), 0);
        check(w, [&](double kx, double ky) { return kernel(r, kx, ky); });
    }
    transforms::filter_record() = saved;
}

// The strike filter's azimuth folds into -90 .. under 90 degrees: exactly 90
// (or any turn onto it) becomes -90, and in the space domain its cosine and
// sine are kept as the second and third parameters.
TEST(ConvolutionDesign, StrikeAzimuthsFoldIntoAHalfTurn) {
    const int32_t iopt[3] = {0, 0, 0};
    const float params[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    for (const auto& [given, folded] : {std::pair{90.0f, -90.0f}, std::pair{89.5f, 89.5f}, std::pair{270.0f, -90.0f},
                                         std::pair{-90.0f, -90.0f}, std::pair{180.0f, 0.0f}, std::pair{450.0f, -90.0f},
                                         std::pair{-100.0f, 80.0f}}) {
        transforms::clear_filter_record();
        ASSERT_EQ(transforms::trs_filter_log(115, 3, 0, 0.0f, 0.0f, given, iopt, params, 1.0, 1.0), 0) << given;
        const transforms::TrsParameterBlock& r = transforms::filter_record();
        EXPECT_NEAR(r.azimuth, folded, 1e-4) << given;
        EXPECT_NEAR(r.p(2), std::cos(folded * 3.141592653589793 / 180.0), 1e-6) << given;
        EXPECT_NEAR(r.p(3), std::sin(folded * 3.141592653589793 / 180.0), 1e-6) << given;
    }
    transforms::clear_filter_record();
}

// The lines one call of the filter log writes into the transform log.
std::vector<std::string> filter_log_lines(int32_t filter, int32_t imode, float hf, float lf, float azimuth,
                                          const int32_t* iopt, const float* params, double dx, int32_t& status)
{
    std::FILE* log = std::tmpfile();
    if (!log) return {"(no temporary file)"};
    transforms::filter_record().log = log;
    status = transforms::trs_filter_log(filter, 7, imode, hf, lf, azimuth, iopt, params, dx, dx / 2);
    transforms::filter_record().log = nullptr;
    std::rewind(log);
    std::vector<std::string> lines;
    char line[256];
    while (std::fgets(line, sizeof line, log)) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        lines.push_back(text);
    }
    std::fclose(log);
    return lines;
}

// With the transform log open, the symmetric design writes the full stencil's
// sum in ten columns with four decimals, then the quarter's weights, 15 to a line.
TEST(ConvolutionDesign, TheSymmetricDesignLogsItsSumAndWeights) {
    Design d{100};
    d.iopt1 = 1;
    d.run(3, 3);
    ASSERT_EQ(d.status, 0);
    std::FILE* log = std::tmpfile();
    ASSERT_NE(log, nullptr);
    transforms::filter_record().log = log;
    std::vector<float> w(4, -7.0f);
    const int32_t status = transforms::conv_symmetric_coeffs(2, 2, w.data());
    transforms::filter_record().log = nullptr;
    EXPECT_EQ(status, 0);
    std::rewind(log);
    std::string text;
    for (int c = std::fgetc(log); c != EOF; c = std::fgetc(log)) text += static_cast<char>(c);
    std::fclose(log);
    EXPECT_EQ(text, "\nSymmetric Filter coefficients :     1.0000\n    0.2397    0.1199\n    0.1199    0.0702\n\n");
}

// The transform log names each parameter with its own value and decimals: the
// field and remanent directions of a reduction to the pole, and the block,
// roll-off and cross-line widths of a strike filter in the FFT mode.
TEST(ConvolutionDesign, TransformLogLinesOfDirectionsAndStrikeWidths) {
    struct Case {
        int32_t filter, imode;
        float params[8];
        std::vector<std::string> lines;
    };
    const int32_t iopt[3] = {0, 0, 0};
    for (const Case& c :
         {Case{201, 1, {-7.5f, 65.5f, 12.5f, -30.0f}, {"Reduction to the pole: ", "Incl, Dec:   65.5  -7.5",
                                                        "Remanent Incl, Dec:  -30.0  12.5",
                                                        "Stabilization Applied: No", "Variable RTP: No"}},
          Case{115, 1, {5.0f, 2.0f, 0.25f, 9.0f}, {"Strike filter: ", "Azim:  135.0", "Block:       5.00",
                                                   "Roll-off:       2.00", "Crossline-filter:       0.25"}}}) {
        transforms::clear_filter_record();
        int32_t status = -1;
        EXPECT_EQ(filter_log_lines(c.filter, c.imode, 0.0f, 0.0f, 135.0f, iopt, c.params, 1.0, status), c.lines)
            << c.filter;
        EXPECT_EQ(status, 0) << c.filter;
    }
    transforms::clear_filter_record();
}

// Every filter of the catalogue writes its own description: its title, each
// parameter in its own edit, the lines its options choose; it sets its tag
// (those without one keep the last) and converts its distances to grid units
// (divided by the x spacing, 50). Parameters and options all differ, so a line
// that reads the wrong one shows; the two option sets take both sides of each
// choice.
TEST(ConvolutionDesign, EveryFilterWritesItsDescriptionTagAndGridUnits) {
    const char* const kKept = "Earlier";
    struct Case {
        int32_t filter;
        int32_t iopt[3];
        std::vector<std::string> lines;
        std::string tag;
        std::vector<std::pair<int, float>> converted;  // parameter (1-based), value in grid units
    };
    const float params[8] = {12.5f, 63.3f, 7.7f, -45.5f, 500.0f, 250.0f, 125.0f, 3.5f};
    const std::vector<Case> cases = {
        {100, {3, 1, 0}, {"Smoothing filter", "Residual: Yes", "High Frequency Cutoff:     0.5000"}, "Smoothing", {}},
        {101, {3, 1, 0}, {"Continuation:", "Distance:    12.5000"}, "Continuation", {{1, 0.25f}}},
        {102, {3, 1, 0}, {"Vert gradient: ", "Order:    12.50", "HF:     0.5000"}, "VG", {}},
        {103, {3, 1, 0}, {"Magnetic layer extraction: ", "Top:    12.5000", "Thick:    63.3000"}, "MLE", {{1, 0.25f}, {2, 1.266f}}},
        {104, {3, 1, 0}, {"Gravity layer extraction: ", "Top:    12.5000", "Thick:    63.3000"}, "GLE", {{1, 0.25f}, {2, 1.266f}}},
        {105, {3, 1, 0}, {"Reste Residual: ", "Polynomial Order:  3", "UC dist:    12.5000"}, "Reste", {{1, 0.25f}}},
        {106, {3, 1, 0}, {"Total gradient: ", "HF:     0.5000", "VI: Yes", "LF:     0.2500"}, "AS", {{1, 1.0f}}},
        {107, {3, 1, 0}, {"Euler decon: ", "Window step:  3", "Sensor height:      12.5", "Mag Background:      63.3", "SI:     7.7000", "Top limit:     -45.5", "Bottom limit:     500.0", "Misfit %:  250.0"}, "ED", {{1, 1.0f}}},
        {108, {3, 1, 0}, {"Log spectral slope: ", "Window width:  7", "Window step:  3"}, "LogSpectralSlope", {}},
        {109, {3, 1, 0}, {"Tilt map      ", "Calculated using mag derivative components", "HF:     0.5000"}, "TiltMap", {}},
        {110, {3, 1, 0}, {"Magnitude of horizontal gradient: ", "High Frequency Cutoff:     0.5000"}, "Magnitude_HG", {}},
        {111, {3, 1, 0}, {"Vertical integral: ", "Order: 12.5", "LF:     0.2500", "AS: Yes", "High Frequency Cutoff:     0.5000"}, "VI", {}},
        {112, {3, 1, 0}, {"Hole fill: "}, "HoleFill", {}},
        {114, {3, 1, 0}, {"Multilayer Continuation: ", "Resid: Yes", "Min level:      12.5", "Max level:      63.3", "Increment:      7.70", "Min gradient:    -45.50", "Model Orientation: Highest continuation elevations are at the top of the model"}, "MLC", {{1, 0.25f}, {2, 1.266f}, {3, 0.154f}}},
        {116, {3, 1, 0}, {"Tensor transform: ", "Azim:   30.0"}, "Tensor", {}},
        {150, {3, 1, 0}, {"Incl, Dec:   63.3  12.5", "Remanent Incl, Dec:  -45.5   7.7", "Stabilization Applied: Yes"}, kKept, {}},
        {201, {3, 1, 0}, {"Reduction to the pole: ", "Incl, Dec:   63.3  12.5", "Remanent Incl, Dec:  -45.5   7.7", "Stabilization Applied: Yes", "Variable RTP: No"}, "RTP", {}},
        {202, {3, 1, 0}, {"Reduction to the equator: ", "Incl, Dec:   63.3  12.5", "Remanent Incl, Dec:  -45.5   7.7", "Stabilization Applied: Yes"}, "RTE", {}},
        {203, {3, 1, 0}, {"Mag pseudo gravity: ", "Incl, Dec:   63.3  12.5", "Remanent Incl, Dec:  -45.5   7.7", "Stabilization Applied: Yes"}, "MagPseudoGrav", {}},
        {204, {3, 1, 0}, {"horizontal grad", "Order:      12.50", "Direction:      63.30", "Grid azim:      30.00", "High Frequency Cutoff:     0.5000"}, "HG", {}},
        {205, {3, 1, 0}, {"Order:      12.50", "Direction:      63.30", "Grid azim:      30.00", "High Frequency Cutoff:     0.5000"}, kKept, {}},
        {206, {3, 1, 0}, {"grad d2dxdz: ", "Order:      12.50", "Direction:      63.30", "Grid azim:      30.00", "High Frequency Cutoff:     0.5000"}, "DxDz", {}},
        {207, {3, 1, 0}, {"grad d2dydz: ", "Order:      12.50", "Direction:      63.30", "Grid azim:      30.00", "High Frequency Cutoff:     0.5000"}, "DyDz", {}},
        {208, {3, 1, 0}, {"grad d2dxdy: ", "Order:      12.50", "Direction:      63.30", "Grid azim:      30.00", "High Frequency Cutoff:     0.5000"}, "DxDy", {}},
        {209, {3, 1, 0}, {"grad izdx/dy: ", "Order:      12.50", "Direction:      63.30", "Grid azim:      30.00", "High Frequency Cutoff:     0.5000"}, "DxVI", {}},
        {210, {3, 1, 0}, {"grad izdz: ", "Order:      12.50", "Direction:      63.30", "Grid azim:      30.00", "High Frequency Cutoff:     0.5000"}, "DzVI", {}},
        {212, {3, 1, 0}, {"TMI VRMI: ", "Incl, Dec:   63.3  12.5", "Stabilization Applied: Yes", "Layer thickness:    7.7", "Multilayer: No", "Variable VRMI: Yes"}, "VRMI", {}},
        {217, {3, 1, 0}, {"App susc:", "Incl, Dec:   63.3  12.5", "Remanent Incl, Dec:  -45.5   7.7", "Stabilization Applied: Yes", "Field:     500.00", "Prism:     250.00", "Susc depth:     125.00", "High Frequency Cutoff:     0.5000"}, "AppSusc", {{6, 5.0f}, {7, 2.5f}}},
        {100, {2, 0, 1}, {"Smoothing filter", "Residual: No", "High Frequency Cutoff:     0.5000"}, "Smoothing", {}},
        {106, {2, 0, 1}, {"Total gradient: ", "HF:     0.5000", "VI: No"}, "AS", {{1, 1.0f}}},
        {109, {2, 0, 1}, {"Theta map     ", "Calculated using mag field components", "Incl, Dec:   63.3  12.5", "HF:     0.5000"}, "ThetaMap", {}},
        {111, {2, 0, 1}, {"Vertical integral: ", "Order: 12.5", "LF:     0.2500", "AS: No"}, "VI", {}},
        {114, {2, 0, 1}, {"Multilayer Continuation: ", "Resid: No", "Min level:      12.5", "Max level:      63.3", "Increment:      7.70", "Min gradient:    -45.50", "Model Orientation: Lowest continuation elevations are at the top of the model"}, "MLC", {{1, 0.25f}, {2, 1.266f}, {3, 0.154f}}},
        {201, {2, 0, 1}, {"Reduction to the pole: ", "Incl, Dec:   63.3  12.5", "Remanent Incl, Dec:  -45.5   7.7", "Stabilization Applied: No", "Variable RTP: Yes"}, "RTP", {}},
        {202, {2, 0, 1}, {"Reduction to the equator: ", "Incl, Dec:   63.3  12.5", "Remanent Incl, Dec:  -45.5   7.7", "Stabilization Applied: No"}, "RTE", {}},
        {212, {2, 0, 1}, {"TMI VRMI: ", "Incl, Dec:   63.3  12.5", "Stabilization Applied: No", "Layer thickness:    7.7", "Multilayer: Yes", "Variable VRMI: Yes"}, "VRMI", {{3, 0.154f}}},
        {109, {0, 2, 2}, {"TDX map     ", "Calculated using mag derivative components", "HF:     0.5000"}, "TDXMap", {}},
        {109, {0, 3, 0}, {"Tilt map      ", "Calculated using mag derivative components", "HF:     0.5000"}, "TiltMap", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.filter) + " options " + std::to_string(c.iopt[0]) + std::to_string(c.iopt[1]) +
                     std::to_string(c.iopt[2]));
        transforms::clear_filter_record();
        transforms::filter_record().filter_tag = kKept;
        int32_t status = -1;
        EXPECT_EQ(filter_log_lines(c.filter, 1, 0.5f, 0.25f, 30.0f, c.iopt, params, 50.0, status), c.lines);
        EXPECT_EQ(status, 0);
        const transforms::TrsParameterBlock& r = transforms::filter_record();
        EXPECT_EQ(r.filter_tag, c.tag);
        EXPECT_EQ(r.window_width, 7);
        EXPECT_EQ(r.cell_aspect, 2.0);
        for (int k = 1; k <= 8; ++k) {
            float expected = params[k - 1];
            for (const auto& [index, value] : c.converted)
                if (index == k) expected = value;
            EXPECT_NEAR(r.p(k), expected, 1e-6 * std::fabs(expected)) << "parameter " << k;
        }
    }
    transforms::clear_filter_record();
}

} // namespace
