// Convolution filter design: symmetric weights reproduce their sampled
// response through numpy's FFT; asymmetric weights applied as a correlation
// give a derivative of a sinusoid with the FFT mode's sign and full gain; the
// statuses of indices without a kernel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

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
        std::FILE* log = std::tmpfile();
        ASSERT_NE(log, nullptr);
        transforms::filter_record().log = log;
        ASSERT_EQ(transforms::trs_filter_log(c.filter, 3, c.imode, 0.0f, 0.0f, 135.0f, iopt, c.params, 1.0, 1.0), 0)
            << c.filter;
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
        ASSERT_GE(lines.size(), c.lines.size()) << c.filter;
        for (std::size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(lines[i], c.lines[i]) << c.filter << " line " << i;
    }
    transforms::clear_filter_record();
}

} // namespace
