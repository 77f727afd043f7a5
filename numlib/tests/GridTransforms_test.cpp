// Grid transforms: FOURN against numpy's FFT, kernel values at chosen
// wavenumbers, the driver's continuation, derivative and reduction to the pole
// of buried dipoles against their analytic fields and GMT's grdfft, the power
// spectrum against the kernel, the log's names, and the refusals (each with its
// status, no output and no scratch file left).
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/FortranFormat.h"
#include "numlib/gridfile/GeosoftGrid.h"
#include "numlib/gridproc/MemoryBudget.h"
#include "numlib/tests/GridProcTesting.h"
#include "numlib/transforms/DepthSeries.h"
#include "numlib/transforms/FilterRecord.h"
#include "numlib/transforms/Fourn.h"
#include "numlib/transforms/Kernels.h"
#include "numlib/transforms/Panels.h"
#include "numlib/transforms/SavedFiles.h"
#include "numlib/transforms/SpectrumFiltering.h"
#include "numlib/transforms/TransformDriver.h"
#include "quantrel.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

using gridproc_test::Headers;
using gridproc_test::Lattice;

// Complex values (re, im pairs) in [-1, 1) for a lattice of the lengths NN,
// seeded by its size so every run and every case draws the same values.
std::vector<float> random_lattice(const std::vector<int32_t>& nn)
{
    // The number of complex nodes also serves as the seed. Two cases with the same lengths but
    // opposite signs thus transform the same values.
    int64_t total = 1;
    for (int32_t n : nn)
        total *= n;
    std::vector<float> data(static_cast<std::size_t>(2 * total));
    std::mt19937 random(static_cast<unsigned>(total));
    std::uniform_real_distribution<float> u(-1, 1);
    for (float& v : data)
        v = u(random);
    return data;
}

TEST(FournTest, SameAsNumpyUnnormalisedTransforms)
{
    testsupport::TempDir dir;
    struct Case {
        std::vector<int32_t> nn;
        int32_t isign;
    };
    // The lengths include two and three dimensions, one that is not a power of two (12) and one of
    // a single element. The forward and the backward sign both occur.
    for (const Case& c : {Case{{8, 16}, 1}, Case{{8, 16}, -1}, Case{{4, 8, 2}, 1}, Case{{12}, 1}, Case{{1, 8}, -1}}) {
        std::vector<float> data = random_lattice(c.nn);
        const int64_t total = static_cast<int64_t>(data.size() / 2);
        std::ostringstream text;
        // Nine significant digits are enough to write a float as text and read the same float
        // back, so numpy starts from exactly the values FOURN gets.
        text.precision(9);
        for (float v : data)
            text << v << '\n';
        const std::string input = dir.write("in.txt", text.str());
        std::string shape;
        // FOURN's first length belongs to the index that varies fastest, while in numpy's default
        // order that is the last one. The lengths are therefore written in reverse, {8, 16} as
        // (16,8,). The comma after each length keeps a single length a valid tuple, as in (12,).
        for (auto it = c.nn.rbegin(); it != c.nn.rend(); ++it)
            shape += std::to_string(*it) + ",";
        // A positive sign corresponds to numpy's inverse transform. That one divides by the number
        // of nodes, so multiplying by a.size takes the division out again; the negative sign is
        // the plain fftn, which does not divide.
        const std::string script = "import numpy as np\n"
                                   "v = np.loadtxt('" + input + "').astype(np.float64)\n"
                                   "a = (v[0::2] + 1j * v[1::2]).reshape((" + shape + "))\n"
                                   "r = np.fft.ifftn(a) * a.size if " + std::to_string(c.isign) + " > 0 else np.fft.fftn(a)\n"
                                   "for z in r.ravel(): print('%.9g %.9g' % (z.real, z.imag))\n";
        const auto out = oracle::run_python(dir, script);
        ASSERT_TRUE(out.has_value()) << "python3-numpy is missing";
        const auto lines = oracle::lines_of(*out);
        ASSERT_EQ(static_cast<int64_t>(lines.size()), total);
        const int32_t ndim = static_cast<int32_t>(c.nn.size());
        // The transform works in place, so data holds the input until this call and the result
        // afterwards. The input had to be written for numpy first.
        FOURN(data.data(), &ndim, c.nn.data(), &c.isign);
        for (int64_t k = 0; k < total; ++k) {
            double re, im;
            std::istringstream(lines[static_cast<std::size_t>(k)]) >> re >> im;
            EXPECT_NEAR(data[static_cast<std::size_t>(2 * k)], re, 1e-4 * total);
            EXPECT_NEAR(data[static_cast<std::size_t>(2 * k + 1)], im, 1e-4 * total);
        }
    }
}

TEST(FournTest, LargeLatticesMatchNumpyAndRepeatBitForBitWhateverTheThreads)
{
    // Lattices this large are transformed a dimension at a time in blocks of
    // lines; the 2048 x 2048 and 8192 x 4096 real lattices, by rows and columns.
    testsupport::TempDir dir;
    struct Case {
        std::vector<int32_t> nn;
        int32_t isign;
    };
    // 1000 x 4201 ends each dimension on a partial block (4201 rows of 32, 1000
    // columns of 15); guard values after the lattice show a block that runs
    // past its end.
    for (const Case& c :
         {Case{{2048, 2048}, 1}, Case{{1536, 3072}, -1}, Case{{256, 128, 128}, 1}, Case{{1000, 4201}, 1}}) {
        // The lattice stays constant in this copy. FOURN overwrites its argument, and each of the
        // two runs with different thread counts needs the same start.
        const std::vector<float> data = random_lattice(c.nn);
        // The values go over as raw bytes instead of text, because the largest of these lattices
        // has more than four million complex nodes.
        const std::string input = dir.write("in.bin", std::string(reinterpret_cast<const char*>(data.data()),
                                                                  data.size() * sizeof(float)));
        std::string shape;
        for (auto it = c.nn.rbegin(); it != c.nn.rend(); ++it)
            shape += std::to_string(*it) + ",";
        const std::string output = dir.file("out.bin");
        const std::string script = "import numpy as np\n"
                                   "a = np.fromfile('" + input + "', dtype=np.complex64).astype(np.complex128).reshape((" +
                                   shape + "))\n"
                                   "r = np.fft.ifftn(a) * a.size if " + std::to_string(c.isign) + " > 0 else np.fft.fftn(a)\n"
                                   "r.astype(np.complex64).tofile('" + output + "')\n"
                                   "print(np.abs(r).max())\n";
        // The script prints only the largest magnitude, which sets the scale of the tolerance. The
        // spectrum itself comes back through the output file.
        const auto out = oracle::run_python(dir, script);
        ASSERT_TRUE(out.has_value()) << "python3-numpy is missing";
        const double largest = std::stod(*out);
        const std::string expected = testsupport::TempDir::read(output);
        ASSERT_EQ(expected.size(), data.size() * sizeof(float));
        const int32_t ndim = static_cast<int32_t>(c.nn.size());
        // Room for a whole block of the longest lines after the lattice, full of a guard value.
        const std::size_t guard = 2 * 32 * static_cast<std::size_t>(*std::max_element(c.nn.begin(), c.nn.end()));
        constexpr float kGuard = 12345.0f;
        std::vector<float> one = data, three = data;
        one.resize(data.size() + guard, kGuard);
        three.resize(data.size() + guard, kGuard);
        // The thread count is a setting of the whole process. It is kept here and put back after
        // the two runs, so that later tests do not run with three threads.
        const int before = omp_get_max_threads();
        omp_set_num_threads(1);
        FOURN(one.data(), &ndim, c.nn.data(), &c.isign);
        omp_set_num_threads(3);
        FOURN(three.data(), &ndim, c.nn.data(), &c.isign);
        omp_set_num_threads(before);
        // The guard has to be examined before the vectors are cut back to the lattice, since
        // resize drops it.
        EXPECT_TRUE(std::all_of(one.begin() + static_cast<std::ptrdiff_t>(data.size()), one.end(),
                                [](float v) { return v == kGuard; }))
            << "a block ran past the lattice";
        EXPECT_TRUE(std::all_of(three.begin() + static_cast<std::ptrdiff_t>(data.size()), three.end(),
                                [](float v) { return v == kGuard; }))
            << "a block ran past the lattice";
        one.resize(data.size());
        three.resize(data.size());
        // Equality of all floats is asked for, not closeness: the way the lines are shared among
        // the threads must not change any rounding.
        EXPECT_TRUE(one == three) << "the results depend on the thread count";
        const float* e = reinterpret_cast<const float*>(expected.data());
        double worst = 0;
        for (std::size_t k = 0; k < one.size(); ++k)
            worst = std::max(worst, std::fabs(static_cast<double>(one[k]) - e[k]));
        // The bound is relative to the largest coefficient, because rounding in a transform
        // spreads over all coefficients and a small one cannot be held to its own size.
        EXPECT_LT(worst, 1e-5 * largest) << c.nn[0];
    }
    // Real lattices: the half spectrum equals the complex transform's, and back.
    for (const std::array<int32_t, 2> n : {std::array<int32_t, 2>{2048, 2048}, std::array<int32_t, 2>{8192, 4096}}) {
        // A real row of nx values has nx / 2 + 1 independent complex coefficients. They need nx +
        // 2 floats, which is why each row of the real lattice has two spare places: 2048 values
        // take 2050 floats, or 1025 complex numbers.
        const int64_t nx = n[0], ny = n[1], h = nx / 2 + 1;
        std::vector<float> real(static_cast<std::size_t>((nx + 2) * ny), 0.0f);
        std::vector<std::complex<float>> full(static_cast<std::size_t>(nx * ny));
        std::mt19937 random(7);
        std::uniform_real_distribution<float> u(-1, 1);
        for (int64_t i = 0; i < ny; ++i)
            for (int64_t j = 0; j < nx; ++j) {
                const float v = u(random);
                // The same value goes into both lattices, at a row length of nx + 2 in the real
                // one and of nx in the complex one, where the imaginary part becomes 0.
                real[static_cast<std::size_t>(i * (nx + 2) + j)] = v;
                full[static_cast<std::size_t>(i * nx + j)] = v;
            }
        const std::vector<float> input = real;
        // The half transform works in place as well, so the floats in real are read as complex
        // coefficients from here on, with h of them in each row.
        transforms::fft2_half_forward(real.data(), n[0], n[1]);
        transforms::fft2(full.data(), n[0], n[1], +1);
        const auto* half = reinterpret_cast<const std::complex<float>*>(real.data());
        double worst = 0, largest = 0;
        for (int64_t i = 0; i < ny; ++i)
            for (int64_t j = 0; j < h; ++j) {
                // Only columns 0 to nx / 2 are stored in the half spectrum. Its rows are h long
                // and those of the full one nx, so the two need different strides.
                const std::complex<float> a = half[i * h + j], b = full[static_cast<std::size_t>(i * nx + j)];
                worst = std::max(worst, static_cast<double>(std::abs(a - b)));
                largest = std::max(largest, static_cast<double>(std::abs(b)));
            }
        EXPECT_LT(worst, 1e-5 * largest) << nx;
        transforms::fft2_half_inverse(reinterpret_cast<std::complex<float>*>(real.data()), n[0], n[1]);
        worst = 0;
        for (int64_t i = 0; i < ny; ++i)
            for (int64_t j = 0; j < nx; ++j) {
                const std::size_t k = static_cast<std::size_t>(i * (nx + 2) + j);
                // Neither direction divides by the number of nodes, so after the way there and
                // back each value is nx x ny times the input. The two spare floats of a row are
                // not part of the lattice and are not compared.
                worst = std::max(worst, std::fabs(static_cast<double>(real[k]) / static_cast<double>(nx * ny) - input[k]));
            }
        EXPECT_LT(worst, 1e-5) << nx;
    }
}

// The fallback for a dimension whose block plan or buffers cannot be made: each
// dimension of a lattice through one plan over all its lines gives the
// transform fourn gives, in either direction.
TEST(FournTest, TheWholeLinesFallbackGivesTheSameTransform)
{
    // Three different lengths, none of them equal to another, so that a mix-up of stride, length
    // and count changes the result.
    const int32_t lengths[3] = {6, 5, 4};
    const std::size_t total = 6 * 5 * 4;
    std::mt19937 random(12);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<std::complex<float>> data(total);
    for (auto& v : data) v = {value(random), value(random)};
    for (const int isign : {1, -1}) {
        std::vector<std::complex<float>> expected = data, by_dimension = data;
        transforms::fourn(expected.data(), 3, lengths, isign);
        std::int64_t stride = 1;
        for (const int32_t n : lengths) {
            // The lines of a dimension lie `stride` elements apart, and the last count says how
            // many such groups follow each other. For lengths 6, 5 and 4 the strides are 1, 6 and
            // 30 and the counts 20, 4 and 1. The stride may grow only after the call for its
            // dimension.
            transforms::fourn_lines_whole(by_dimension.data(), n, stride, static_cast<std::int64_t>(total) / (stride * n),
                                          isign);
            stride *= n;
        }
        for (std::size_t k = 0; k < total; ++k) {
            EXPECT_NEAR(by_dimension[k].real(), expected[k].real(), 1e-4f) << isign << " " << k;
            EXPECT_NEAR(by_dimension[k].imag(), expected[k].imag(), 1e-4f) << isign << " " << k;
        }
    }
}

// Real lattices this large go by rows in blocks of 15 rows of 4098 floats: 4112
// rows end on a block of two, starting on a row the block plan can run on in
// place. Only its two rows are transformed: the guard rows after the lattice
// keep their values, and the round trip gives the lattice back times nx ny.
TEST(FournTest, RealRowsEndingOnAPartialBlockWriteNothingBeyondTheLattice)
{
    const int32_t nx = 4096, ny = 4112;
    // The 4112 rows make 274 blocks of 15 and a last one of 2. Treated as full, that block would
    // write 13 rows too many, and the 16 guard rows have room for them.
    const std::size_t row = nx + 2, lattice = row * ny, guard_rows = 16;
    constexpr float kGuard = -7.5f;
    std::vector<float> data(lattice + row * guard_rows, kGuard);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    // Only the lattice is filled, with the two spare floats of each row set to 0. The guard rows
    // keep -7.5, a value the random numbers cannot take because they lie between -1 and 1.
    for (std::size_t j = 0; j < std::size_t(ny); ++j)
        for (std::size_t i = 0; i < row; ++i) data[j * row + i] = i < std::size_t(nx) ? value(random) : 0.0f;
    const std::vector<float> input(data.begin(), data.begin() + std::ptrdiff_t(lattice));
    transforms::fft2_half_forward(data.data(), nx, ny);
    transforms::fft2_half_inverse(reinterpret_cast<std::complex<float>*>(data.data()), nx, ny);
    // The forward and the inverse transform have both run by now, so one count covers a block
    // running over in either direction.
    EXPECT_EQ(std::count(data.begin() + std::ptrdiff_t(lattice), data.end(), kGuard), std::ptrdiff_t(row * guard_rows));
    const float scale = float(nx) * float(ny);
    std::size_t off = 0;
    // Nodes are counted rather than checked one by one, which gives a single message instead of
    // millions when something is wrong. The division by nx x ny undoes the scale of the
    // unnormalised round trip.
    for (std::size_t j = 0; j < std::size_t(ny); ++j)
        for (std::size_t i = 0; i < std::size_t(nx); ++i)
            off += std::fabs(data[j * row + i] / scale - input[j * row + i]) > 1e-4f;
    EXPECT_EQ(off, 0u);
}

TEST(FournTest, NothingForNoDimensionOrAZeroLengthAndARoundTripScales)
{
    std::vector<float> data = {1, 2, 3, 4, 5, 6, 7, 8};
    const auto before = data;
    const int32_t zero = 0, one = 1, two = 2, plus = 1, minus = -1;
    const int32_t lengths0[1] = {0};
    // Without a dimension, or with one of length 0, there is nothing to transform. The call must
    // return with the array as it was and not read or write an element.
    FOURN(data.data(), &zero, lengths0, &plus);
    EXPECT_EQ(data, before);
    FOURN(data.data(), &one, lengths0, &plus);
    EXPECT_EQ(data, before);
    const int32_t lengths[2] = {2, 2};
    // Two transforms with opposite signs over 2 x 2 nodes return the input times 4, since no
    // division takes place in either.
    FOURN(data.data(), &two, lengths, &plus);
    FOURN(data.data(), &two, lengths, &minus);
    for (std::size_t k = 0; k < data.size(); ++k)
        EXPECT_NEAR(data[k], 4.0f * before[k], 1e-5);
    // A single one at the first element transforms to all (1, 0).
    std::vector<float> impulse(2 * 16, 0.0f);
    impulse[0] = 1;
    const int32_t n16[1] = {16};
    // For an input of a single 1 at index 0 only one term of each sum is left, and its exponent is
    // 0. Each of the 16 coefficients is therefore 1 + 0i.
    FOURN(impulse.data(), &one, n16, &plus);
    for (std::size_t k = 0; k < 16; ++k) {
        EXPECT_FLOAT_EQ(impulse[2 * k], 1.0f);
        EXPECT_FLOAT_EQ(impulse[2 * k + 1], 0.0f);
    }
}

TEST(KernelTest, ValuesAtChosenWavenumbers)
{
    transforms::TrsParameterBlock r;
    // Zero wavenumber.
    EXPECT_EQ(transforms::fft_rolloff(r, 0, 0), 1.0);
    // With the second option at 1 the roll-off also removes the zero wavenumber, that is the mean
    // of the grid. It goes back to 0 for the checks that follow.
    r.options[1] = 1;
    EXPECT_EQ(transforms::fft_rolloff(r, 0, 0), 0.0);
    r.options[1] = 0;
    EXPECT_EQ(transforms::fft_continuation(r, 0, 0), 1.0);
    r.params[0] = 1.0f;
    EXPECT_EQ(transforms::fft_vertical_derivative(r, 0, 0), 0.0);
    // Integration divides by the wavenumber and would divide by zero here, so the kernel returns
    // 1. Derivatives give 0 at the same place, as a constant has no slope.
    EXPECT_EQ(transforms::fft_integration(r, 0, 0), 1.0);
    EXPECT_EQ(transforms::fft_tensor_transform(r, 0, 0), 0.0);
    EXPECT_EQ(transforms::fft_reduce_to_pole(r, 0, 0), std::complex<double>(1, 0));
    EXPECT_NEAR(transforms::fft_pseudo_gravity(r, 0, 0).real(), 1.0 / (2 * M_PI), 1e-15);
    EXPECT_EQ(transforms::fft_phase_flip(r, 0, 0), std::complex<double>(0, 0));
    EXPECT_EQ(transforms::fft_rtp_derivative(r, 0, 0), std::complex<double>(0, 0));
    // Downward continuation is capped at 20.
    r.params[0] = -2.0f;
    // Without the cap the factor would be exp(2 x 2 pi x 0.4), about 152. The cap limits how far
    // short waves are raised when a field is continued downward.
    EXPECT_EQ(transforms::fft_continuation(r, 0.4, 0.0), 20.0);
    r.params[0] = 3.0f;
    // Wavenumbers are in cycles per cell and the distance is in cells, so 2 pi turns their product
    // into the exponent: exp(-3 x 2 pi x 0.1) is about 0.15.
    EXPECT_NEAR(transforms::fft_continuation(r, 0.1, 0.0), std::exp(-3.0 * 2 * M_PI * 0.1), 1e-12);
    // Roll-off: flat to 0.4375, half at 0.46875, 0 at 0.5; sinc^2 at 0.5.
    r.options = {0, 0, 0};
    EXPECT_EQ(transforms::fft_rolloff(r, 0.4375, 0), 1.0);
    // The taper runs from 0.4375 to 0.5, and 0.46875 is its middle.
    EXPECT_NEAR(transforms::fft_rolloff(r, 0.46875, 0), 0.5, 1e-12);
    EXPECT_NEAR(transforms::fft_rolloff(r, 0.5, 0), 0.0, 1e-12);
    r.options = {2, 0, 0};
    EXPECT_NEAR(transforms::fft_rolloff(r, 0.5, 0), std::pow(std::sin(M_PI / 2) / (M_PI / 2), 2), 1e-12);
    // The other windows at a quarter of the way to 0.5: linear, cosine, Hamming.
    const std::pair<int32_t, double> windows[] = {{1, 0.75}, {3, 0.8535533905932737}, {4, 0.8652691193458119}};
    // At 0.125 a quarter of the way to 0.5 is done. The linear window gives 1 - 0.25, the cosine
    // window (1 + cos 45) / 2 = 0.8536, and the Hamming window 0.54 + 0.46 cos 45 = 0.8653.
    for (const auto& [o1, expected] : windows) {
        r.options = {o1, 0, 0};
        EXPECT_NEAR(transforms::fft_rolloff(r, 0.125, 0), expected, 1e-12) << o1;
    }
    // Strike: 15, 25, 30 and 45 degrees from the azimuth.
    r = {};
    r.params[0] = 30, r.params[1] = 10;
    // Places a wavenumber of fixed length 0.2 at an angle in degrees, so that only the direction
    // changes between the checks. The lambda reads r by reference and sees each later change of
    // the parameters.
    auto at = [&](double deg) {
        return transforms::fft_strike(r, 0.2 * std::cos(deg * M_PI / 180), 0.2 * std::sin(deg * M_PI / 180));
    };
    EXPECT_NEAR(at(15), 0.0, 1e-12);
    // The half-width is 30 degrees and the taper reaches 10 degrees to either side. Between 20 and
    // 40 the factor is (1 + sin(90 (d - 30) / 10)) / 2: at 25 degrees the sine is that of -45,
    // which gives 0.146, and at 30 it is 0, which gives one half.
    EXPECT_NEAR(at(25), (1 - std::sin(M_PI / 4)) / 2, 1e-6);
    EXPECT_NEAR(at(30), 0.5, 1e-6);
    EXPECT_NEAR(at(45), 1.0, 1e-12);
    // A half-width of 20: 5 degrees inside and outside it.
    r.params[0] = 20;
    EXPECT_NEAR(at(15), (1 - std::sin(M_PI / 4)) / 2, 1e-6);
    EXPECT_NEAR(at(25), (1 + std::sin(M_PI / 4)) / 2, 1e-6);
    // A crossline distance of 2 lets exp(-2 K) of the rejected part through.
    r.params[2] = 2;
    // At 5 degrees the filter alone would give 0. The distance of 2 cells adds back exp(-2 x 2 pi
    // x 0.2), about 0.081.
    EXPECT_NEAR(at(5), std::exp(-2 * 2 * M_PI * 0.2), 1e-12);
    // The high-frequency taper with HF = 1 falls from 1 at 0.125 to 0 at 0.5.
    r = {};
    r.hf_cutoff = 1.0f;
    EXPECT_EQ(transforms::taper_hf(r, 0.1), 1.0);
    // 0.3125 lies midway between 0.125 and 0.5, where the taper has fallen to one half.
    EXPECT_NEAR(transforms::taper_hf(r, 0.3125), 0.5, 1e-12);
    // Continuation remainder of order 2: exp(x) - (1 + x + x^2/2), x = -P1 K.
    r = {};
    r.params[0] = 1.0f;
    r.options[0] = 2;
    // Here x is -2 pi x 0.05 = -0.314159. The exponential is 0.730403 and the series up to the
    // second order 0.735189, so the remainder is -0.004786.
    EXPECT_NEAR(transforms::fft_continuation_remainder(r, 0.05, 0.0), -0.004786065597821798, 1e-12);
    // Tensor ratios in axes turned by 30 degrees at (0.1, 0.2), by O2 (numpy).
    r = {};
    r.direction_cos = std::cos(M_PI / 6), r.direction_sin = std::sin(M_PI / 6);
    const std::pair<int32_t, double> tensor[] = {
        {-4, -0.4598076211353316}, {-3, -0.3928203230275508}, {-2, 1.3035898384862248}, {-1, 1.6964101615137754},
        {0, 1.6964101615137754},   {1, 0.5894800813428632},   {2, 0.7671124539918445},  {3, -2.54569313596808},
        {4, -2.1748225867393307}};
    for (const auto& [o2, expected] : tensor) {
        // The second option selects one of nine ratios, from -4 to 4. All are taken at the same
        // wavenumber, so the table tells them apart by value alone.
        r.options[1] = o2;
        EXPECT_NEAR(transforms::fft_tensor_transform(r, 0.1, 0.2), expected, 1e-12) << o2;
    }
    // Reduction to the pole with stabilisation at inclination 0: -1 everywhere but at 0.
    r = {};
    r.params[1] = 0.0f;
    r.options[1] = 1;
    // The kernels read the direction cosines, not the angles, so direction_cosines has to run
    // after each change of the angles in params. Without it the next check would still use the
    // previous direction.
    transforms::direction_cosines(r);
    EXPECT_NEAR(transforms::fft_reduce_to_pole(r, 0.1, 0.2).real(), -1.0, 1e-6);
    EXPECT_NEAR(transforms::fft_reduce_to_pole(r, 0.1, 0.2).imag(), 0.0, 1e-6);
    // ... and at inclination 20, declination 30 the 45-degree reduction blended
    // by |sin 40| (numpy).
    r.params = {30, 20, 30, 20};
    transforms::direction_cosines(r);
    // The parameters come in pairs, declination before inclination, first for the field and then
    // for the magnetisation. Here both directions are 30 and 20.
    EXPECT_NEAR(transforms::fft_reduce_to_pole(r, 0.1, 0.2).real(), -0.35605448550281016, 1e-6);
    EXPECT_NEAR(transforms::fft_reduce_to_pole(r, 0.1, 0.2).imag(), -0.6439423951093235, 1e-6);
    // Reduction to the equator at inclination 20 in its low-latitude form, and
    // at 60 as -(ky^2 / k^2) / (theta_f theta_m) (numpy).
    r = {};
    r.params = {30, 20, 30, 20};
    r.options[1] = 1;
    transforms::direction_cosines(r);
    EXPECT_NEAR(transforms::fft_reduce_to_equator(r, 0.1, 0.2).real(), 0.6081674193837748, 1e-6);
    EXPECT_NEAR(transforms::fft_reduce_to_equator(r, 0.1, 0.2).imag(), 0.5179831283069345, 1e-6);
    r.params = {30, 60, 30, 60};
    transforms::direction_cosines(r);
    EXPECT_NEAR(transforms::fft_reduce_to_equator(r, 0.1, 0.2).real(), -0.4014381935038065, 1e-6);
    EXPECT_NEAR(transforms::fft_reduce_to_equator(r, 0.1, 0.2).imag(), 0.6928186439447159, 1e-6);
    // Pseudo-gravity with field (30, 60) and magnetisation (-10, 45):
    // k / 2 pi / ((fz k - i a)(mz k - i b)) (numpy).
    r = {};
    r.params = {30, 60, -10, 45};
    transforms::direction_cosines(r);
    // This is the one reduction here whose field and magnetisation directions differ, so it would
    // show if one pair were used for both factors.
    EXPECT_NEAR(transforms::fft_pseudo_gravity(r, 0.1, 0.2).real(), 0.2848700600429737, 1e-12);
    EXPECT_NEAR(transforms::fft_pseudo_gravity(r, 0.1, 0.2).imag(), 0.7316414395251825, 1e-12);
    // Field components for field (30, 60): -i kx / (a + i b), -i ky / (a + i b)
    // and 1 / (a/k + i b/k) (numpy).
    r.params = {30, 60, 30, 60};
    transforms::direction_cosines(r);
    EXPECT_NEAR(transforms::fft_rtp_derivative(r, 0.1, 0.2).real(), -0.22340557824259094, 1e-6);
    EXPECT_NEAR(transforms::fft_rtp_derivative(r, 0.1, 0.2).imag(), -0.3876462314609263, 1e-6);
    EXPECT_NEAR(transforms::fft_rtp_derivative_y(r, 0.1, 0.2).real(), -0.4468111564851819, 1e-6);
    EXPECT_NEAR(transforms::fft_rtp_derivative_y(r, 0.1, 0.2).imag(), -0.7752924629218526, 1e-6);
    EXPECT_NEAR(transforms::fft_rtp_direction(r, 0.1, 0.2).real(), 0.8668033247682488, 1e-6);
    EXPECT_NEAR(transforms::fft_rtp_direction(r, 0.1, 0.2).imag(), -0.49955005950308135, 1e-6);
    // A first derivative along x reaches k = 1 and stops beyond it.
    r = {};
    r.params[0] = 1.0f;
    r.direction_sin = 1.0;
    // With the direction sine at 1 the derivative is along x and its factor is i 2 pi kx. At kx =
    // 1 this is 2 pi.
    EXPECT_NEAR(transforms::fft_directional_derivative(r, 1.0, 0.0).imag(), 2 * M_PI, 1e-5);
    // The length of (1, 0.01) is 1.00005, just past the limit of 1, so the whole factor must be 0
    // and not merely reduced.
    EXPECT_EQ(transforms::fft_directional_derivative(r, 1.0, 0.01), std::complex<double>(0, 0));
    // A phase flip at 90 degrees from its direction is 0.
    r = {};
    EXPECT_NEAR(transforms::fft_phase_flip(r, 0.1, 0.0).imag(), 0.0, 1e-9);
    // Half a degree either side of it: (d - 90)^3; far from it, -1 and +1.
    auto flip = [&](double deg) {
        // Turns an angle into a wavenumber of length 0.1 and returns only the imaginary part, as
        // the sign is carried there.
        return transforms::fft_phase_flip(r, 0.1 * std::cos(deg * M_PI / 180), 0.1 * std::sin(deg * M_PI / 180)).imag();
    };
    // At 179.5 the angle from the default direction is 89.5 degrees, and (89.5 - 90) cubed is
    // -0.125. The cube makes the change from -1 to +1 smooth instead of a jump at 90 degrees.
    EXPECT_NEAR(flip(179.5), -0.125, 1e-9);
    EXPECT_NEAR(flip(180.5), 0.125, 1e-9);
    EXPECT_EQ(flip(120), -1.0);
    EXPECT_EQ(flip(240), 1.0);
    // The field's down component never falls below 0.01.
    r = {};
    r.params[1] = -0.3f;
    transforms::direction_cosines(r);
    // The sine of -0.3 degrees is about -0.005. The limit keeps the sign and raises the size to
    // 0.01, so a division by this component stays bounded. The expected number is the widened
    // float, not the double 0.01.
    EXPECT_EQ(r.field_direction[2], -static_cast<double>(0.01f));
}

TEST(GridTransformTest, LogAndPowerNames)
{
    struct Case {
        const char* out;
        const char* save;
        int32_t filter;
        const char* log;
        const char* power;
    };
    // An empty output name, or one starting with ~tmp, takes the names from the save file if there
    // is one and otherwise from the filter number. Numbers outside 0 to 999 are written as 000. Of
    // a usable output name only the last extension goes, and _QRtmp with it, while a dot in a
    // folder name is not taken for an extension.
    for (const Case& c : {Case{"", "", 101, "trs_filter_101.log", "power"}, Case{"", "", 7, "trs_filter_007.log", "power"},
                          Case{"", "", 999, "trs_filter_999.log", "power"}, Case{"~tmp2.grd", "", 0, "trs_filter_000.log", "power"},
                          Case{"", "", -1, "trs_filter_000.log", "power"}, Case{"", "", 1000, "trs_filter_000.log", "power"},
                          Case{"/x/mag_QRtmp.grd", "", 101, "/x/mag_trs.log", "/x/mag_power"},
                          Case{"/x/mag.b.grd", "", 101, "/x/mag.b_trs.log", "/x/mag.b_power"},
                          Case{"result", "", 101, "result_trs.log", "result_power"},
                          Case{"/my.dir/out", "", 101, "/my.dir/out_trs.log", "/my.dir/out_power"},
                          Case{"~tmp1.grd", "/x/run.grd", 101, "/x/run_trs.log", "/x/run_power"}}) {
        std::string log, power;
        transforms::log_and_power_names(c.out, c.save, c.filter, log, power);
        EXPECT_EQ(log, c.log) << c.out << c.filter;
        EXPECT_EQ(power, c.power) << c.out;
    }
}

// ---- buried dipoles ------------------------------------------------------

// Total-field anomaly (arbitrary units) of point dipoles magnetised along the
// field (inclination, declination in degrees), observed `height` above the
// plane z = 0 (x east, y north, z down), the dipoles at depth d.
struct Dipole {
    double x, y, depth, moment;
};

// Adds up the fields of all dipoles at one point and returns the part along the main field, which
// is the total-field anomaly. Straight above a vertical dipole at the distance r the result is 2 m
// / r^3 and positive, which helps in judging signs.
double dipole_field(const std::vector<Dipole>& dipoles, double inc, double dec, double x, double y, double height)
{
    const double i = inc * M_PI / 180, d = dec * M_PI / 180;
    // The unit vector of the main field in east, north and down. Declination is measured from
    // north towards east, so its sine goes with x.
    const double f[3] = {std::cos(i) * std::sin(d), std::cos(i) * std::cos(d), std::sin(i)};
    double t = 0;
    for (const Dipole& s : dipoles) {
        // The vector runs from the dipole to the observer. As z points down, an observer above the
        // plane and a dipole below it both make the z part negative: height 200 and depth 600 give
        // -800.
        const double r[3] = {x - s.x, y - s.y, -height - s.depth};
        const double rr = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
        // The magnetisation is along the field, so one unit vector serves for the moment here and
        // for the projection at the end of the loop.
        const double mr = (f[0] * r[0] + f[1] * r[1] + f[2] * r[2]) / rr;
        double b[3];
        for (int k = 0; k < 3; ++k)
            b[k] = s.moment * (3 * mr * r[k] / rr - f[k]) / (rr * rr * rr);
        t += f[0] * b[0] + f[1] * b[1] + f[2] * b[2];
    }
    return t;
}

const std::vector<Dipole> kDipoles = {{3200, 3100, 600, 1e12}, {4300, 4400, 900, -6e11}, {2300, 4700, 500, 4e11}};
// The nodes run from -2400 to 10400 in both directions, with the middle at 4000. The dipoles lie
// near the middle, so their fields are weak at the edges, where padding affects the result.
const Lattice kLattice{257, 257, -2400.0, -2400.0, 50.0, 50.0, -2};

// One grid on disk with its headers and the TRSD call that transforms it. The folder belongs to
// the object, so two runs in a test never see each other's output, log or saved files. Calling run
// again reuses the folder and the header arrays.
struct TransformRun {
    testsupport::TempDir dir;
    std::string in, out;
    std::unique_ptr<Headers> h;
    float zmin = 0, zmax = 0;
    float hf = 0, lf = 0, azim = 0;  // HFCUT, LFCUT and AZIM of the runs
    int32_t status = 99;

    // Writes the input in the storage sense of the lattice and then reads the headers back from
    // that file, so TRSD gets the description a caller would have.
    explicit TransformRun(const std::function<float(double, double)>& f, const Lattice& l = kLattice)
    {
        in = gridproc_test::write_grid(dir, "in.grd", l, gridproc_test::ground_values(l, f));
        out = dir.file("out.grd");
        h = std::make_unique<Headers>(in);
    }
    int32_t run(int32_t filter, std::vector<float> params, int32_t imode = 1, int32_t npad = 10, int32_t itrend = 0,
                std::vector<int32_t> iopt = {0, 0, 0}, int32_t iwin = 11, const std::string& outname = "")
    {
        // TRSD takes eight parameters and three options by address without a length. Cases may
        // list only the leading ones, and the rest are filled with zeros here.
        params.resize(8);
        iopt.resize(3);
        // KEEP is 0 and the save name is empty, so these runs build every intermediate result
        // themselves.
        const int32_t keep = 0;
        const std::string o = outname.empty() ? out : outname;
        TRSD(in.c_str(), int32_t(in.size()), h->ih(), h->rh(), o.c_str(), int32_t(o.size()), &keep, "", 0, &filter,
             &npad, &iwin, &itrend, &imode, &hf, &lf, &azim, iopt.data(), params.data(), &zmin, &zmax, &status);
        return status;
    }
    // Returns the output with the southern row first whatever its storage sense. The lattice
    // passed in must be that of the output, including its sense.
    std::vector<float> result(const Lattice& l = kLattice) const { return gridproc_test::read_ground(out, l); }
};

// RMS of (ours - truth) over the interior, relative to the RMS of the truth.
double relative_rms(const std::vector<float>& ours, const std::function<double(double, double)>& truth,
                    const Lattice& l, int margin)
{
    // Leaves out `margin` rows and columns on each side, where the padding rather than the filter
    // decides the result. With 257 nodes and a margin of 50, 157 x 157 nodes are compared.
    // Dividing by the size of the truth makes one limit fit fields of different units.
    double e = 0, t = 0;
    for (int r = margin; r < l.ny - margin; ++r)
        for (int c = margin; c < l.nx - margin; ++c) {
            const double v = truth(l.x0 + c * l.dx, l.y0 + r * l.dy);
            const double d = ours[std::size_t(r) * l.nx + c] - v;
            e += d * d;
            t += v * v;
        }
    return std::sqrt(e / t);
}

TEST(GridTransformTest, UpwardContinuationOfDipolesMatchesTheirFieldHigherUp)
{
    // The inclination of 90 makes field and magnetisation vertical, so the continued anomaly is
    // simply the same formula at a greater height.
    TransformRun run([](double x, double y) { return float(dipole_field(kDipoles, 90, 0, x, y, 0)); });
    ASSERT_EQ(run.run(101, {200.0f}), 0);
    const auto ours = run.result();
    EXPECT_LT(relative_rms(ours, [](double x, double y) { return dipole_field(kDipoles, 90, 0, x, y, 200); }, kLattice,
                           50),
              0.02);
    // The log names the filter and ends; the power file sits beside the output.
    const std::string log = testsupport::TempDir::read(run.dir.file("out_trs.log"));
    EXPECT_NE(log.find("Continuation:\nDistance:   200.0000\n"), std::string::npos);
    EXPECT_NE(log.find("call fftrsp\ncompute inverse fft\n"), std::string::npos);
    // The last line and its line feed are 19 characters, so the log must end with exactly this
    // text.
    EXPECT_EQ(log.substr(log.size() - 19), "Transform complete\n");
    const auto power = oracle::lines_of(testsupport::TempDir::read(run.dir.file("out_power_Continuation.dat")));
    // One heading line and 255 rings.
    ASSERT_EQ(power.size(), 256u);
    EXPECT_EQ(power[0], "Radius      Power       Transformed");
    // Ring ratios follow the kernel squared (distance 200 / 50 = 4 intervals).
    for (int b : {10, 20, 40}) {
        std::istringstream line(power[static_cast<std::size_t>(b + 1)]);
        double radius, before, after;
        line >> radius >> before >> after;
        // A ring is 1/512 cycle per cell wide, and the kernel is taken at its middle. For ring 10
        // this is 0.0205, where the squared kernel is exp(-1.03), or 0.36. The ten percent allowed
        // cover the change of the kernel across a ring and the smoothing.
        const double k = (b + 0.5) / 512.0;
        EXPECT_NEAR(after / before, std::exp(-2 * 4.0 * 2 * M_PI * k), 0.1 * std::exp(-2 * 4.0 * 2 * M_PI * k)) << b;
    }
}

// Writes the grid for GMT (x y z text through xyz2grd), runs grdfft with
// `options` and returns its result in ground order.
std::vector<float> gmt_grdfft(const testsupport::TempDir& dir, const std::vector<float>& ground, const Lattice& l,
                              const std::string& options)
{
    std::ostringstream text;
    text.precision(9);
    for (int r = 0; r < l.ny; ++r)
        for (int c = 0; c < l.nx; ++c)
            text << l.x0 + c * l.dx << ' ' << l.y0 + r * l.dy << ' ' << ground[std::size_t(r) * l.nx + c] << '\n';
    const std::string xyz = dir.write("gmt_in.xyz", text.str());
    std::ostringstream region;
    // The limits are those of the outer nodes, hence n - 1 intervals. One spacing is enough for -I
    // because the lattices used here have square cells.
    region << "-R" << l.x0 << '/' << l.x0 + (l.nx - 1) * l.dx << '/' << l.y0 << '/' << l.y0 + (l.ny - 1) * l.dy
           << " -I" << l.dx;
    const std::string in_nc = dir.file("gmt_in.nc"), out_nc = dir.file("gmt_out.nc");
    // The three programs are joined by &&, so a failure of any of them ends the chain. The option
    // -ZBLa prints bare values from the bottom left corner along the rows, which is the order of
    // the ground arrays and needs no rearranging.
    const auto listing = oracle::run("gmt xyz2grd " + xyz + " " + region.str() + " -G" + in_nc + " && gmt grdfft " +
                                     in_nc + " " + options + " -G" + out_nc + " && gmt grd2xyz " + out_nc +
                                     " -ZBLa 2>/dev/null");
    // An empty result lets the caller's comparison of sizes report the failure.
    if (!listing)
        return {};
    std::vector<float> out;
    std::istringstream in(*listing);
    float v;
    while (in >> v)
        out.push_back(v);
    return out;
}

TEST(GridTransformTest, ContinuationAndDerivativeAgreeWithGmtGrdfft)
{
    auto field = [](double x, double y) { return float(dipole_field(kDipoles, 90, 0, x, y, 0)); };
    const auto ground = gridproc_test::ground_values(kLattice, field);
    struct Case {
        int32_t filter;
        float param;
        const char* gmt;
        std::function<double(double, double)> truth;
    };
    const std::vector<Case> cases = {
        {101, 200.0f, "-C200 -N+a",
         [](double x, double y) { return dipole_field(kDipoles, 90, 0, x, y, 200); }},
        {102, 1.0f, "-D -N+a",
         [](double x, double y) {
             // The derivative is positive downward: the field one unit below the plane minus the
             // field one unit above it, divided by the 2 units between them.
             return (dipole_field(kDipoles, 90, 0, x, y, -1) - dipole_field(kDipoles, 90, 0, x, y, 1)) / 2.0;
         }},
    };
    for (const Case& c : cases) {
        TransformRun run(field);
        ASSERT_EQ(run.run(c.filter, {c.param}), 0) << c.filter;
        const auto ours = run.result();
        const auto gmt = gmt_grdfft(run.dir, ground, kLattice, c.gmt);
        ASSERT_EQ(gmt.size(), ours.size()) << "gmt grdfft failed";
        // Each result is held first against the analytic field and then against GMT. The first
        // check would notice an error shared by both programs, the second a wrong convention.
        EXPECT_LT(relative_rms(ours, c.truth, kLattice, 50), 0.02) << c.filter;
        EXPECT_LT(relative_rms(ours, [&](double x, double y) {
                      // relative_rms hands over coordinates, so the node is found again by
                      // dividing by the spacing. Rounding instead of truncating avoids landing one
                      // node too low when the quotient falls just short of a whole number.
                      return gmt[std::size_t(std::lround((y - kLattice.y0) / kLattice.dy)) * kLattice.nx +
                                 std::size_t(std::lround((x - kLattice.x0) / kLattice.dx))];
                  }, kLattice, 50),
                  0.02)
            << c.filter;
    }
}

TEST(GridTransformTest, ReductionToThePoleMatchesThePoleField)
{
    const double inc = 55, dec = 20;
    TransformRun run([&](double x, double y) { return float(dipole_field(kDipoles, inc, dec, x, y, 0)); });
    // The four parameters are declination and inclination of the field, then the same for the
    // magnetisation.
    ASSERT_EQ(run.run(201, {float(dec), float(inc), float(dec), float(inc)}), 0);
    auto pole = [](double x, double y) { return dipole_field(kDipoles, 90, 0, x, y, 0); };
    // Reduced to the pole, the anomaly must look as if field and magnetisation were both vertical,
    // so the truth is the same set of dipoles at inclination 90.
    EXPECT_LT(relative_rms(run.result(), pole, kLattice, 50), 0.03);
    // A mirrored direction does not reduce the field to the pole.
    TransformRun mirrored([&](double x, double y) { return float(dipole_field(kDipoles, inc, dec, x, y, 0)); });
    ASSERT_EQ(mirrored.run(201, {float(-dec), float(inc), float(-dec), float(inc)}), 0);
    // This lower limit shows that the comparison can fail: with the declination of the wrong sign
    // the error must exceed 20 percent, while the right one stays within 3.
    EXPECT_GT(relative_rms(mirrored.result(), pole, kLattice, 50), 0.2);
    // Storage senses 1 and -2 give the same grid.
    Lattice south = kLattice;
    south.kx = 1;
    TransformRun other([&](double x, double y) { return float(dipole_field(kDipoles, inc, dec, x, y, 0)); }, south);
    ASSERT_EQ(other.run(201, {float(dec), float(inc), float(dec), float(inc)}), 0);
    // Each output is read with its own lattice and so arrives in ground order, which allows the
    // two to be compared index by index.
    const auto a = run.result(), b = other.result(south);
    double diff = 0, norm = 0;
    for (std::size_t k = 0; k < a.size(); ++k) {
        diff += (a[k] - b[k]) * (a[k] - b[k]);
        norm += a[k] * a[k];
    }
    EXPECT_LT(std::sqrt(diff / norm), 0.01);
}

// The padding's gap fill stands on the grid's y minimum in either storage
// sense, so a transform of the same grid stored south first and north first
// agrees to rounding, the padded margin's edge rows included.
TEST(GridTransformTest, EitherStorageSenseGivesTheSameTransform)
{
    // The numbers of rows and columns differ, so an exchange of the two would show.
    Lattice north{101, 87, 0.0, 0.0, 80.0, 80.0, -2};
    Lattice south = north;
    south.kx = 1;
    const auto field = [](double x, double y) { return float(dipole_field(kDipoles, 90, 0, x, y, 0)); };
    TransformRun a(field, north), b(field, south);
    // The panel-wise transforms read and write rows in the input's sense too;
    // their direction grids (inclination rising to the east) are stored in it.
    for (auto [run, sense] : {std::pair{&a, -2}, std::pair{&b, 1}}) {
        // Twelve nodes over 8000 by 6880 metres, the full extent of the input. The inclination
        // then rises from 40 to 60 and the declination from 10 to about 20, so a direction grid
        // read upside down or sideways gives other angles.
        const Lattice d{12, 12, 0.0, 0.0, 8000.0 / 11, 6880.0 / 11, sense};
        gridproc_test::write_grid(run->dir, "out_incl.grd", d,
                                  gridproc_test::ground_values(d, [](double x, double) { return float(40.0 + x / 400.0); }));
        gridproc_test::write_grid(run->dir, "out_decl.grd", d,
                                  gridproc_test::ground_values(d, [](double, double y) { return float(10.0 + y / 700.0); }));
    }
    struct Case {
        int32_t filter;
        std::vector<float> params;
        std::vector<int32_t> iopt;
        std::vector<std::string> grids;
    };
    // One filter that works on the whole spectrum, the hole fill, and the two transforms that work
    // by panels. The last one also writes component grids, which are compared like the main
    // output.
    const Case cases[] = {{101, {200.0f}, {0, 0, 0}, {"out.grd"}},
                          {112, {}, {0, 0, 0}, {"out.grd"}},
                          {201, {20, 55, 20, 55}, {0, 0, 1}, {"out.grd"}},
                          {212, {10, 60, 0, 0, 0, 5}, {0, 0, 0}, {"out.grd", "out_Tx.grd", "out_Tz.grd"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        // Statuses above 0 are not failures: some filters return a count, so only negative ones
        // are ruled out.
        ASSERT_GE(a.run(c.filter, c.params, 1, 10, 0, c.iopt), 0);
        ASSERT_GE(b.run(c.filter, c.params, 1, 10, 0, c.iopt), 0);
        for (const std::string& name : c.grids) {
            SCOPED_TRACE(name);
            // Each output is stored in its input's sense.
            for (auto [run, sense] : {std::pair{&a, -2}, std::pair{&b, 1}}) {
                // The sense is read straight from the bytes of the header, because reading with
                // the expected lattice would not notice a wrong one.
                const std::string bytes = testsupport::TempDir::read(run->dir.file(name));
                ASSERT_GE(bytes.size(), 20u);
                int32_t kx = 0;
                std::memcpy(&kx, bytes.data() + gridfile::geosoft_field::KX, 4);
                EXPECT_EQ(kx, sense);
            }
            const auto ra = gridproc_test::read_ground(a.dir.file(name), north);
            const auto rb = gridproc_test::read_ground(b.dir.file(name), south);
            ASSERT_EQ(ra.size(), rb.size());
            float peak = 0, worst = 0;
            for (std::size_t k = 0; k < ra.size(); ++k) {
                peak = std::max(peak, std::fabs(ra[k]));
                worst = std::max(worst, std::fabs(ra[k] - rb[k]));
            }
            // Two grids of zeros would agree as well, so the comparison counts only if there is a
            // signal.
            ASSERT_GT(peak, 0.0f);
            EXPECT_LE(worst, 1e-6f * peak);
        }
    }
}

TEST(GridTransformTest, SinglePrecisionHeaderGivesTheSameGridAndComesBackRounded)
{
    // An origin and cell size that single precision cannot hold exactly.
    const Lattice l{60, 44, 512345.678, 7012345.321, 25.3, 25.3, -2};
    const auto field = [&](double x, double y) { return float(std::sin((x - l.x0) / 170) * std::cos((y - l.y0) / 230)); };
    TransformRun wide(field, l), narrow(field, l);
    ASSERT_EQ(wide.run(101, {100}), 0);
    float rhdr[22];
    // The narrow run starts from the rounded header, in which origin and spacing already differ
    // slightly from those the wide run used.
    for (int k = 0; k < 22; ++k)
        rhdr[k] = static_cast<float>(narrow.h->rh()[k]);
    const int32_t keep = 0, filter = 101, npad = 10, iwin = 11, itrend = 0, imode = 1, iopt[3] = {};
    const float params[8] = {100.0f}, hf = 0, lf = 0, azim = 0;
    float zmin = 0, zmax = 0;
    int32_t status = 99;
    TRS(narrow.in.c_str(), int32_t(narrow.in.size()), narrow.h->ih(), rhdr, narrow.out.c_str(), int32_t(narrow.out.size()),
        &keep, "", 0, &filter, &npad, &iwin, &itrend, &imode, &hf, &lf, &azim, iopt, params, &zmin, &zmax, &status);
    ASSERT_EQ(status, 0);
    // The header that comes back must be what the double-precision call produced, rounded once.
    // Rounding in between would show as a difference in the last digit of some element.
    for (int k = 0; k < 22; ++k)
        EXPECT_EQ(rhdr[k], static_cast<float>(wide.h->rh()[k])) << k;
    for (int k = 0; k < 17; ++k)
        EXPECT_EQ(narrow.h->ih()[k], wide.h->ih()[k]) << k;
    // The range is returned in single precision by both calls and is compared for equality.
    EXPECT_EQ(zmin, wide.zmin);
    EXPECT_EQ(zmax, wide.zmax);
    EXPECT_LT(zmin, zmax);
    // The cell size reaches the filter in single precision only, so the grids
    // agree to within float rounding of the continuation's kernel.
    const auto a = wide.result(l), b = narrow.result(l);
    ASSERT_EQ(a.size(), b.size());
    float peak = 0, worst = 0;
    for (std::size_t k = 0; k < a.size(); ++k) {
        peak = std::max(peak, std::fabs(a[k]));
        worst = std::max(worst, std::fabs(a[k] - b[k]));
    }
    ASSERT_GT(peak, 0.1f);
    EXPECT_LE(worst, 1e-5f * peak);
}

TEST(GridTransformTest, HoleFillWritesTheFilledGrid)
{
    const Lattice l{40, 30, 0, 0, 10, 10, -2};
    TransformRun run([](double x, double y) { return (x > 150 && x < 190 && y > 100 && y < 150) ? -1e32f : float(x + y); }, l);
    // The rectangle covers 3 columns and 4 rows. The status of the hole fill is above 0 on
    // success, and it accepts a padding width of 0 here.
    ASSERT_GT(run.run(112, {}, 1, 0, 0, {0, 0, 0}), 0);
    const auto out = run.result(l);
    // Valid values lie above -1e30, so no dummy may be left anywhere in the output.
    for (float v : out)
        EXPECT_GT(v, -1e30f);
    // Option 0 fills the holes as the hole fill does, any other option by the
    // level pyramid: the grids the grid fill gives by each method. The third
    // option plays no part (the hole fill's mode is the second option's 0).
    for (int32_t third : {0, 3}) {
        for (int32_t option : {0, 1, 2}) {
            // Each pass overwrites the output of the one before, and the comparison below
            // therefore has to come before the next run.
            ASSERT_GT(run.run(112, {}, 1, 0, 0, {0, option, third}), 0) << option;
            const std::string reference = run.dir.file("fill" + std::to_string(option) + ".grd");
            int32_t method = option == 0 ? 0 : 1, limit = 0, unused = 0, nfill = 0, ierr = 9;
            float zmin = 0, zmax = 0;
            // GRID_FILL serves as the reference: the transform must deliver the same floats as a
            // direct call with the matching method, not just similar ones.
            GRID_FILL(run.in.c_str(), int32_t(run.in.size()), reference.c_str(), int32_t(reference.size()), &method, &limit,
                      &zmin, &zmax, &unused, &nfill, &ierr);
            ASSERT_EQ(ierr, 0);
            EXPECT_EQ(run.result(l), gridproc_test::read_ground(reference, l)) << option << ' ' << third;
        }
    }
}

// Counts the entries whose name starts with a tilde, the mark of the scratch files. Passing 0 as
// the position makes rfind look at the start of the name only.
std::size_t scratch_files(const std::string& folder)
{
    std::size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string().rfind('~', 0) == 0)
            ++n;
    return n;
}

TEST(GridTransformTest, RefusalsGiveTheirStatusAndNoOutput)
{
    testsupport::TempDir temp;
    // Both variables point to a folder of this test, so scratch files left behind can be counted
    // there without those of other programs. They go back to their old values at the end of the
    // test.
    testsupport::ScopedEnv tmpdir("TMPDIR", temp.path().string());
    testsupport::ScopedEnv temp_env("TEMP", temp.path().string());
    auto smooth = [](double x, double y) { return float(std::sin(x / 300) + std::cos(y / 200)); };
    const Lattice small{64, 48, 0, 0, 25, 25, -2};
    struct Case {
        const char* what;
        std::function<void(TransformRun&)> prepare;
        int32_t filter;
        std::vector<float> params;
        int32_t imode, npad, iwin;
        int32_t status;
        // Left empty, the line is found in any log, so cases without one check only the status and
        // the files.
        const char* line = "";  // a line the log must hold
        std::vector<int32_t> iopt = {0, 0, 0};
    };
    const float nan = std::nanf("");
    // Each case breaks one rule and leaves the rest in order, so that the status shows which check
    // answered. Several differ only in the mode: filter 114 is refused both in convolution mode
    // (0) and in disk mode (-1), each with its own line in the log.
    const std::vector<Case> cases = {
        {"missing input", [](TransformRun& r) { std::filesystem::remove(r.in); r.h->ih()[0] = 9; }, 101, {100}, 1, 10, 11,
         -1006},
        {"storage sense 2", [](TransformRun& r) { r.h->ih()[5] = 2; }, 101, {100}, 1, 10, 11, -1001},
        {"cell size 0", [](TransformRun& r) { r.h->rh()[4] = 0; }, 101, {100}, 1, 10, 11, -1001},
        {"cell size NaN", [](TransformRun& r) { r.h->rh()[5] = std::nan(""); }, 101, {100}, 1, 10, 11, -1001},
        {"NPAD 0", [](TransformRun&) {}, 101, {100}, 1, 0, 11, -1003},
        {"NPAD 1e5", [](TransformRun&) {}, 101, {100}, 1, 100000, 11, -1003},
        {"IWIN 0", [](TransformRun&) {}, 101, {100}, 1, 10, 0, -1010},
        {"IWIN 1e5 in convolution mode", [](TransformRun&) {}, 204, {1, 90}, 0, 10, 100000, -1010},
        {"Euler with IWIN 1e5", [](TransformRun&) {}, 107, {0, 0, 3, 0, -500, 20}, 1, 10, 100000, -1018},
        {"108 IWIN 48", [](TransformRun&) {}, 108, {}, 1, 10, 48, -1005},
        {"108 IWIN 8", [](TransformRun&) {}, 108, {}, 1, 10, 8, -1005},
        {"108 IWIN 512", [](TransformRun&) {}, 108, {}, 1, 10, 512, -1005},
        {"filter 99", [](TransformRun&) {}, 99, {}, 1, 10, 11, -1010},
        {"filter 300", [](TransformRun&) {}, 300, {}, 1, 10, 11, -1010},
        {"NaN parameter", [](TransformRun&) {}, 101, {nan}, 1, 10, 11, -1010},
        {"IMODE 2", [](TransformRun&) {}, 101, {100}, 2, 10, 11, -1010},
        {"114 in convolution mode", [](TransformRun&) {}, 114, {100, 300, 50}, 0, 10, 11, -1010},
        {"Euler with misfit 0", [](TransformRun&) {}, 107, {}, 1, 10, 11, -1018},
        {"109 in disk mode", [](TransformRun&) {}, 109, {}, -1, 10, 11, -1010},
        {"205 in convolution mode", [](TransformRun&) {}, 205, {}, 0, 10, 11, -1010},
        {"blank input name", [](TransformRun& r) { r.in.clear(); }, 101, {100}, 1, 10, 11, -1001,
         "The input grid name has not been specified\n"},
        {"HFCUT NaN", [nan](TransformRun& r) { r.hf = nan; }, 101, {100}, 1, 10, 11, -1010},
        {"LFCUT infinite", [](TransformRun& r) { r.lf = INFINITY; }, 101, {100}, 1, 10, 11, -1010},
        {"AZIM NaN", [nan](TransformRun& r) { r.azim = nan; }, 101, {100}, 1, 10, 11, -1010},
        {"112 NPAD 0 IOPT(2) -1", [](TransformRun&) {}, 112, {}, 1, 0, 11, -1003, "The padding width is not valid:      0\n",
         {0, -1, 0}},
        {"114 in disk mode", [](TransformRun&) {}, 114, {100, 300, 50}, -1, 10, 11, -1010,
         "This filter is not supported for disk based FFT mode:     11\n"},
        {"113 in convolution mode", [](TransformRun&) {}, 113, {}, 0, 10, 11, -1010,
         "This filter is not supported for convolution mode:    113\n"},
        {"116 in convolution mode", [](TransformRun&) {}, 116, {}, 0, 10, 11, -1010,
         "This filter is not supported for convolution mode:    116\n"},
        {"107 in disk mode", [](TransformRun&) {}, 107, {0, 0, 3, 0, -500, 20}, -1, 10, 11, -1010,
         "This filter is not supported for disk based FFT mode:    107\n"},
        {"212 in disk mode", [](TransformRun&) {}, 212, {0, 90, 100}, -1, 10, 11, -1010,
         "This filter is not supported for disk based FFT mode:    212\n"},
        {"111 with its total gradient in disk mode", [](TransformRun&) {}, 111, {1}, -1, 10, 11, -1010,
         "This filter is not supported for disk based FFT mode:    111\n", {0, 1, 0}},
        {"variable 201 in disk mode", [](TransformRun&) {}, 201, {0, 90}, -1, 10, 11, -1010,
         "This filter is not supported for disk based FFT mode:    201\n", {0, 0, 1}},
        {"212 with PARAMS(6) < 0 in FFT mode", [](TransformRun&) {}, 212, {0, 90, 100, 0, 0, -1}, 1, 10, 11, -1010,
         "This filter is not supported for FFT mode:    212\n"},
        {"all dummies", [](TransformRun& r) {
             gridproc_test::write_grid(r.dir, "in.grd", Lattice{64, 48, 0, 0, 25, 25, -2},
                                       std::vector<float>(64 * 48, -1e32f));
         }, 101, {100}, 1, 10, 11, -1016},
    };
    for (const Case& c : cases) {
        TransformRun run(smooth, small);
        // The fault goes in after the input has been written and its headers read, which makes it
        // possible to spoil the headers alone, the file alone or the name.
        c.prepare(run);
        EXPECT_EQ(run.run(c.filter, c.params, c.imode, c.npad, 0, c.iopt, c.iwin), c.status) << c.what;
        // A refusal must come before the output is opened, or at least remove it again.
        EXPECT_FALSE(std::filesystem::exists(run.out)) << c.what;
        const std::string log = testsupport::TempDir::read(run.dir.file("out_trs.log"));
        EXPECT_NE(log.find(c.line), std::string::npos) << c.what << "\n" << log;
        // The closing line belongs to the log of a refused run too, so that a program waiting for
        // it does not wait forever.
        EXPECT_EQ(log.rfind("Transform complete\n"), log.size() - 19) << c.what;
        EXPECT_EQ(scratch_files(temp.path().string()), 0u) << c.what;
    }
    // An output in a missing or read-only folder.
    TransformRun run(smooth, small);
    EXPECT_EQ(run.run(101, {100}, 1, 10, 0, {0, 0, 0}, 11, run.dir.file("missing/out.grd")), -1027);
    std::filesystem::create_directory(run.dir.file("ro"));
    std::filesystem::permissions(run.dir.file("ro"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    // The permission is tested by asking the system, because a process with full rights can write
    // to the folder in spite of the mode set above.
    if (::access(run.dir.file("ro").c_str(), W_OK) != 0)  // root may write anywhere
        EXPECT_EQ(run.run(101, {100}, 1, 10, 0, {0, 0, 0}, 11, run.dir.file("ro/out.grd")), -1027);
    std::filesystem::permissions(run.dir.file("ro"), std::filesystem::perms::owner_all);
    EXPECT_EQ(scratch_files(temp.path().string()), 0u);
}

TEST(GridTransformTest, TotalGradientAndTiltOfDipolesMatchTheirDerivatives)
{
    auto field = [](double x, double y, double h) { return dipole_field(kDipoles, 90, 0, x, y, h); };
    const double e = 1.0;
    // The true derivatives are central differences of the analytic field over one metre to each
    // side. Against a grid spacing of 50 metres their own error does not matter.
    auto gx = [&](double x, double y) { return (field(x + e, y, 0) - field(x - e, y, 0)) / (2 * e); };
    auto gy = [&](double x, double y) { return (field(x, y + e, 0) - field(x, y - e, 0)) / (2 * e); };
    // Positive downward: the height -e lies below the plane and comes first.
    auto gz = [&](double x, double y) { return (field(x, y, -e) - field(x, y, e)) / (2 * e); };
    TransformRun total([&](double x, double y) { return float(field(x, y, 0)); });
    ASSERT_EQ(total.run(106, {}), 0);
    EXPECT_LT(relative_rms(total.result(), [&](double x, double y) {
                  return std::sqrt(gx(x, y) * gx(x, y) + gy(x, y) * gy(x, y) + gz(x, y) * gz(x, y));
              }, kLattice, 50),
              0.03);
    // Option 1: the tilt angle (degrees), compared where the gradient is not tiny.
    TransformRun tilt([&](double x, double y) { return float(field(x, y, 0)); });
    // The tilt is the angle between the vertical and the horizontal gradient, so it depends only
    // on their ratio. It is checked near the dipoles, since far away both are almost 0 and the
    // ratio is decided by rounding.
    ASSERT_EQ(tilt.run(109, {}, 1, 10, 0, {0, 1, 0}), 0);
    const auto t = tilt.result();
    double worst = 0;
    for (int r = 80; r < 180; r += 3)
        for (int c = 80; c < 180; c += 3) {
            const double x = kLattice.x0 + c * 50.0, y = kLattice.y0 + r * 50.0;
            const double h = std::hypot(gx(x, y), gy(x, y));
            const double truth = std::atan2(gz(x, y), h) * 180 / M_PI;
            // The error is taken in degrees and as the largest one, not relative to the truth,
            // because the tilt passes through 0.
            worst = std::max(worst, std::fabs(t[std::size_t(r) * kLattice.nx + c] - truth));
        }
    EXPECT_LT(worst, 3.0);
    EXPECT_NE(testsupport::TempDir::read(tilt.dir.file("out_trs.log")).find("Tilt map      \n"), std::string::npos);
}

TEST(GridTransformTest, SavedFileNames)
{
    struct Case {
        const char* stem;
        int32_t u, t, npad;
        const char* padded;
    };
    // The names depend on the trend settings: from 2 on in the second column the name gets _det,
    // and _all as well if the third column is 1. The padding width has three digits, and 1000 no
    // longer fits and becomes asterisks. Both kinds of slash end a folder name, so the dot in
    // /d.x/mag is not an extension.
    for (const Case& c : {Case{"C:\\s\\mag.grd", 0, 0, 5, "C:\\s\\mag_trs_ext_005"},
                          Case{"C:\\s\\mag.grd", 1, 1, 5, "C:\\s\\mag_trs_ext_005"},
                          Case{"C:\\s\\mag.grd", 2, 1, 5, "C:\\s\\mag_trs_det_all_ext_005"},
                          Case{"C:\\s\\mag.grd", 2, 0, 5, "C:\\s\\mag_trs_det_ext_005"},
                          Case{"C:\\s\\mag.grd", 3, 2, 5, "C:\\s\\mag_trs_det_ext_005"},
                          Case{"/d.x/mag", 0, 0, 120, "/d.x/mag_trs_ext_120"},
                          Case{"/s/a.b.grd", 0, 0, 1000, "/s/a.b_trs_ext_***"}}) {
        const transforms::SavedNames names = transforms::saved_names(c.stem, c.u, c.t, c.npad);
        EXPECT_EQ(names.padded, std::string(c.padded) + ".grd") << c.stem << ' ' << c.u << ' ' << c.t;
        EXPECT_EQ(names.fft, std::string(c.padded) + "_fft.grd") << c.stem << ' ' << c.u << ' ' << c.t;
    }
    // Without a stem no name may come back, which tells the caller that nothing is to be saved.
    EXPECT_TRUE(transforms::saved_names("", 0, 0, 5).padded.empty());
}

TEST(GridTransformTest, SavedSpectraAreReadOnlyForTheirLatticeAndDigest)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("s_fft.grd");
    std::vector<std::complex<float>> lattice;
    // Each coefficient has its own value, and real and imaginary parts differ in sign, so shifted
    // or exchanged parts would show.
    for (int k = 0; k < 8; ++k)
        lattice.emplace_back(float(k), float(-k));
    ASSERT_TRUE(transforms::write_saved_spectrum(path, 4, 2, 10.0, 20.0, 5.0, 6.0, "00000000000000ff", lattice));
    std::vector<std::complex<float>> back(8);
    EXPECT_TRUE(transforms::read_saved_spectrum(path, 4, 2, 10.0, 20.0, 5.0, 6.0, "00000000000000ff", back));
    EXPECT_EQ(back, lattice);
    struct Case {
        const char* what;
        int64_t nxfft, nyfft;
        double x0;
        const char* digest;
        const char* file;
    };
    // Each case changes one item of what identifies a saved spectrum. The first keeps the number
    // of coefficients at 8 and only exchanges the lengths, so a check of the file size alone would
    // let it through.
    for (const Case& c : {Case{"another lattice of the same size", 2, 4, 5.0, "00000000000000ff", "s_fft.grd"},
                          Case{"another size", 4, 3, 5.0, "00000000000000ff", "s_fft.grd"},
                          Case{"another origin", 4, 2, 5.5, "00000000000000ff", "s_fft.grd"},
                          Case{"another digest", 4, 2, 5.0, "00000000000000fe", "s_fft.grd"},
                          Case{"no digest", 4, 2, 5.0, "", "s_fft.grd"},
                          Case{"no file", 4, 2, 5.0, "00000000000000ff", "missing_fft.grd"}}) {
        // Twelve elements are enough for the largest lattice asked for, 4 x 3. The refused read
        // must leave them all alone, since the caller goes on to compute the spectrum in the same
        // array.
        std::vector<std::complex<float>> untouched(12, {7.0f, 7.0f});
        EXPECT_FALSE(transforms::read_saved_spectrum(dir.file(c.file), c.nxfft, c.nyfft, 10.0, 20.0, c.x0, 6.0,
                                                     c.digest, untouched))
            << c.what;
        EXPECT_EQ(untouched, std::vector<std::complex<float>>(12, {7.0f, 7.0f})) << c.what;
    }
}

TEST(GridTransformTest, SavedPaddedGridsOfManyBlocksAreCopiedWhole)
{
    // A copy of 2.5 MiB: only the header's user area takes the digest.
    testsupport::TempDir dir;
    // The pattern repeats after 251 bytes, an odd number that does not divide a block of a power
    // of two. A block copied twice or to the wrong place therefore does not look right by
    // accident.
    std::string bytes(2621440, '\0');
    for (std::size_t k = 0; k < bytes.size(); ++k)
        bytes[k] = char((k * 7 + 3) % 251);
    const std::string from = dir.write("padded.grd", bytes), to = dir.file("saved.grd");
    ASSERT_TRUE(transforms::save_with_digest(from, to, "0123456789abcdef"));
    const std::string copy = testsupport::TempDir::read(to);
    ASSERT_EQ(copy.size(), bytes.size());
    EXPECT_NE(copy.substr(0, 512), bytes.substr(0, 512));
    // Compares everything behind the 512 header bytes without making two more copies of the 2.5
    // MiB.
    EXPECT_TRUE(copy.compare(512, std::string::npos, bytes, 512, std::string::npos) == 0);
}

TEST(GridTransformTest, SpectrumGridsPutTheZeroWavenumberInTheMiddle)
{
    // A 4 x 5 spectrum whose value at 0-based row i, column j is 10 i + j (real)
    // and its negative (imaginary): the files hold rows 3..5 then 1..2 and in
    // each the columns 3..4 then 1..2 (1-based).
    testsupport::TempDir dir;
    const int32_t nx = 4, ny = 5;
    std::vector<std::complex<float>> data;
    // Each value spells its own place: 23 is row 2, column 3, counted from 0. In the expected list
    // below one can read off directly where each coefficient went.
    for (int i = 0; i < ny; ++i)
        for (int j = 0; j < nx; ++j)
            data.emplace_back(float(10 * i + j), -float(10 * i + j));
    const double rhdr[4] = {1000.0, 1100.0, 2000.0, 2200.0};
    const std::string name = dir.file("spectrum");
    // The origin moves by the number of cells given before the header: 1000 - 1 x 10 = 990 for x
    // and 2000 - 2 x 20 = 1960 for y, which are the numbers checked in the file.
    ASSERT_TRUE(transforms::write_spectrum_grids(name, nx, ny, 1, 2, rhdr, 10.0, 20.0, data.data()));
    // The zero wavenumber, value 0, ends up in the third column of the fourth row. With five rows
    // the halves are unequal, three and two, which would show if they were exchanged the wrong way
    // round.
    const std::vector<float> real = {22, 23, 20, 21, 32, 33, 30, 31, 42, 43, 40, 41, 2, 3, 0, 1, 12, 13, 10, 11};
    for (int part = 0; part < 2; ++part) {
        const std::string path = name + (part == 0 ? "_real.grd" : "_imag.grd");
        std::vector<float> want = real;
        if (part == 1)
            for (float& v : want)
                v = -v;
        EXPECT_EQ(geosoft_test::stored_elements<float>(path), want) << path;
        EXPECT_EQ(geosoft_test::field<int32_t>(path, 8), nx);
        EXPECT_EQ(geosoft_test::field<int32_t>(path, 12), ny);
        EXPECT_EQ(geosoft_test::field<int32_t>(path, 16), -2);
        EXPECT_EQ(geosoft_test::field<double>(path, 36), 990.0);
        EXPECT_EQ(geosoft_test::field<double>(path, 44), 1960.0);
        // The range in the header belongs to the part stored: 0 to 43 for the real parts and -43
        // to 0 for the imaginary ones.
        EXPECT_EQ(geosoft_test::field<float>(path, 160), part == 0 ? 0.0f : -43.0f);
        EXPECT_EQ(geosoft_test::field<float>(path, 164), part == 0 ? 43.0f : 0.0f);
    }
    // A folder that does not exist: reported, nothing written.
    EXPECT_FALSE(transforms::write_spectrum_grids(dir.file("none/spectrum"), nx, ny, 1, 2, rhdr, 10.0, 20.0, data.data()));
    EXPECT_FALSE(std::filesystem::exists(dir.file("none")));
}

// ---- the wavenumber filter itself ------------------------------------------

// A record for the direct filter calls: a field direction, a horizontal
// direction, a high-frequency cut-off and distances, no power file.
transforms::TrsParameterBlock& spectrum_filter_record()
{
    // The filter record is one object shared by the whole library, so each test starts by clearing
    // it. Whatever an earlier filter run left in it would otherwise enter the next response.
    transforms::clear_filter_record();
    transforms::TrsParameterBlock& r = transforms::filter_record();
    r.power_spectrum_on = false;
    r.params = {20.0f, 55.0f, 35.0f, 60.0f, 1.5f, 0.0f, 0.0f, 0.0f};
    // Turns the angles just set into the cosines that the kernels use, so it has to come after
    // params.
    transforms::direction_cosines(r);
    r.direction_cos = std::cos(M_PI / 6), r.direction_sin = std::sin(M_PI / 6);
    r.hf_cutoff = 0.6f;
    return r;
}

// The spectrum of a real lattice (nx x ny, rows of nx) with values drawn from `seed`.
std::vector<std::complex<float>> real_lattice_spectrum(int32_t nx, int32_t ny, unsigned seed, std::vector<float>* reals)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> u(-1, 1);
    std::vector<std::complex<float>> data(static_cast<std::size_t>(nx * ny));
    for (auto& v : data)
        v = {u(random), 0.0f};
    // The real values are copied before the transform below, which works in place and leaves only
    // coefficients in data. They go into rows of nx + 2 floats, as the half transform needs them.
    if (reals) {
        reals->assign(static_cast<std::size_t>((nx + 2) * ny), 0.0f);
        for (int32_t i = 0; i < ny; ++i)
            for (int32_t j = 0; j < nx; ++j)
                (*reals)[static_cast<std::size_t>(i * (nx + 2) + j)] = data[static_cast<std::size_t>(i * nx + j)].real();
    }
    transforms::fft2(data.data(), nx, ny, 1);
    return data;
}

TEST(GridTransformTest, SpectrumFilterAppliesEachResponseAtTheLatticesWavenumbers)
{
    // An 8 x 4 spectrum in rows of 10: the x wavenumbers of columns 1..8 are
    // 0, -1/8, -1/4, -3/8, 1/2, 3/8, 1/4, 1/8 (the sign reversed), the y
    // wavenumbers of rows 1..4 are 0, 1/4, -1/2, -1/4; the two values beyond
    // each row's eighth are not the lattice's and stay as they are.
    using transforms::TrsParameterBlock;
    using cd = std::complex<double>;
    const int32_t nn1 = 8, nn2 = 4, nxfft = 10;
    // The expected wavenumbers are written out instead of being computed, so that the test does
    // not share a formula with the filter.
    const double kxs[8] = {0, -0.125, -0.25, -0.375, 0.5, 0.375, 0.25, 0.125};
    const double kys[4] = {0, 0.25, -0.5, -0.25};
    std::mt19937 random(11);
    std::uniform_real_distribution<float> u(-1, 1);
    std::vector<std::complex<float>> input(static_cast<std::size_t>(nxfft * nn2));
    for (auto& v : input)
        v = {u(random), u(random)};
    // Wraps a real kernel as a complex response. The narrowing to float is part of the
    // expectation: the filter multiplies by the single-precision value of the kernel.
    auto real = [](double (*k)(const TrsParameterBlock&, double, double)) {
        return [k](const TrsParameterBlock& r, double kx, double ky) { return cd(static_cast<float>(k(r, kx, ky)), 0.0); };
    };
    auto single = [](double v) { return static_cast<double>(static_cast<float>(v)); };
    // The response of the filters 102 and 106 is a product of taper and derivative, each rounded
    // to single precision before they are multiplied. The radius handed to the taper is a float
    // for the same reason.
    auto vertical_with_taper = [single](const TrsParameterBlock& r, double kx, double ky) {
        const float radius = static_cast<float>(std::sqrt(kx * kx + ky * ky));
        return cd(single(static_cast<float>(transforms::taper_hf(r, radius)) *
                         single(transforms::fft_vertical_derivative(r, kx, ky))), 0.0);
    };
    const std::function<cd(const TrsParameterBlock&, double, double)> unchanged = [](const TrsParameterBlock&, double,
                                                                                      double) { return cd(1.0, 0.0); };
    struct Case {
        int32_t filter;
        std::function<cd(const TrsParameterBlock&, double, double)> response;
    };
    // Pairs each filter number with the kernel or the product of kernels it must apply. Numbers
    // whose work is done elsewhere, and those that are no filter, must pass the coefficients
    // through unchanged; 99 and 315 lie just outside the ranges.
    const std::vector<Case> cases = {
        {100, real(transforms::fft_rolloff)},
        {101, real(transforms::fft_continuation)},
        {114, real(transforms::fft_continuation)},
        {103, real(transforms::fft_depth_band)},
        {104, real(transforms::fft_depth_band_k)},
        {105, real(transforms::fft_continuation_remainder)},
        {111, real(transforms::fft_integration)},
        {115, real(transforms::fft_strike)},
        {116, real(transforms::fft_tensor_transform)},
        {102, vertical_with_taper},
        {106, vertical_with_taper},
        {201, transforms::fft_reduce_to_pole},
        {202, transforms::fft_reduce_to_equator},
        {203, transforms::fft_pseudo_gravity},
        {204, transforms::fft_directional_derivative},
        {211, transforms::fft_phase_flip},
        {217, transforms::fft_apparent_susceptibility},
        {206, [single](const TrsParameterBlock& r, double kx, double ky) {
             return transforms::fft_directional_derivative(r, kx, ky) * single(transforms::fft_vertical_derivative(r, kx, ky));
         }},
        {207, [single](const TrsParameterBlock& r, double kx, double ky) {
             return transforms::fft_directional_derivative(r, kx, ky) * single(transforms::fft_vertical_derivative(r, kx, ky));
         }},
        {208, [](const TrsParameterBlock& r, double kx, double ky) {
             // Two copies of the record are turned to x and to y, and the product of both
             // derivatives is the mixed one. Copies are needed because the direction is a field of
             // the record and not an argument.
             TrsParameterBlock x = r, y = r;
             x.direction_sin = 1.0, x.direction_cos = 0.0;
             y.direction_sin = 0.0, y.direction_cos = 1.0;
             return transforms::fft_directional_derivative(x, kx, ky) * transforms::fft_directional_derivative(y, kx, ky);
         }},
        {209, [single](const TrsParameterBlock& r, double kx, double ky) {
             return transforms::fft_directional_derivative(r, kx, ky) * single(transforms::fft_integration(r, kx, ky));
         }},
        {210, [single](const TrsParameterBlock& r, double kx, double ky) {
             return cd(single(transforms::fft_integration(r, kx, ky) * single(transforms::fft_vertical_derivative(r, kx, ky))),
                       0.0);
         }},
        {312, transforms::fft_rtp_derivative},
        {313, transforms::fft_rtp_derivative_y},
        {314, transforms::fft_rtp_direction},
        {107, unchanged}, {109, unchanged}, {112, unchanged}, {117, unchanged}, {205, unchanged}, {212, unchanged},
        {99, unchanged}, {315, unchanged},
    };
    for (const Case& c : cases) {
        TrsParameterBlock& rec = spectrum_filter_record();
        // The expected values use the record as it was before the call, since filter 208 changes
        // the direction while it works.
        const TrsParameterBlock before = rec;
        std::vector<std::complex<float>> data = input;
        ASSERT_TRUE(transforms::fft_grid_transform(0, nn1, nn2, nxfft, c.filter, data.data()));
        double largest = 0.0;
        for (int i = 1; i <= nn2; ++i)
            for (int j = 1; j <= nn1; ++j) {
                // The row stride is nxfft = 10 while only 8 columns belong to the lattice, so row
                // 2 starts at element 10.
                const std::size_t k = static_cast<std::size_t>((i - 1) * nxfft + j - 1);
                const cd f(input[k].real(), input[k].imag());
                const cd want = f * c.response(before, kxs[j - 1], kys[i - 1]);
                largest = std::max(largest, std::abs(want));
                if (c.filter >= 312 && c.filter <= 314 && i == 1 && j == 1)
                    continue;  // the zero wavenumber takes the correction
                EXPECT_NEAR(data[k].real(), want.real(), 1e-6 * std::abs(want) + 1e-6) << c.filter << " " << i << " " << j;
                EXPECT_NEAR(data[k].imag(), want.imag(), 1e-6 * std::abs(want) + 1e-6) << c.filter << " " << i << " " << j;
            }
        // If all expected values were 0, a filter that merely cleared the array would pass.
        EXPECT_GT(largest, 0.0) << c.filter;
        for (int i = 1; i <= nn2; ++i)
            for (int j = nn1 + 1; j <= nxfft; ++j) {
                const std::size_t k = static_cast<std::size_t>((i - 1) * nxfft + j - 1);
                // The spare elements must be bit for bit the input, so the filter may not run over
                // the whole row length.
                EXPECT_EQ(data[k], input[k]) << c.filter << " spare " << i << " " << j;
            }
        // Filter 208 leaves the record's direction along y; the others leave it as it was.
        EXPECT_EQ(rec.direction_cos, c.filter == 208 ? 1.0 : before.direction_cos) << c.filter;
        EXPECT_EQ(rec.direction_sin, c.filter == 208 ? 0.0 : before.direction_sin) << c.filter;
    }
    // The banded form leaves the record as the whole form does once its last band is done.
    for (int32_t filter : {208, 204}) {
        TrsParameterBlock& rec = spectrum_filter_record();
        std::vector<std::complex<float>> data = input;
        transforms::PowerRings rings;
        // The whole lattice as one band: rows 1 to nn2 and columns 1 to nn1, a row stride of nxfft
        // and a column stride of 1. The direction in the record must survive this call, because
        // further bands of the same spectrum would still need it.
        transforms::filter_spectrum_block(0, nn1, nn2, filter, 1, nn2, 1, nn1, data.data(), nxfft, 1, rings);
        EXPECT_EQ(rec.direction_cos, std::cos(M_PI / 6)) << filter;
        ASSERT_TRUE(transforms::finish_spectrum_filter(filter, rings));
        EXPECT_EQ(rec.direction_cos, filter == 208 ? 1.0 : std::cos(M_PI / 6)) << filter;
        EXPECT_EQ(rec.direction_sin, filter == 208 ? 0.0 : std::sin(M_PI / 6)) << filter;
    }
    // INORM 1 divides every coefficient by NN(1) x NN(2) before the response.
    spectrum_filter_record();
    std::vector<std::complex<float>> data = input;
    // Filter 109 has no response of its own, which leaves the division alone. It is by 8 x 4 = 32,
    // the nodes of the lattice without the spare columns. As 32 is a power of two, the quotient is
    // exact and can be compared for equality.
    ASSERT_TRUE(transforms::fft_grid_transform(1, nn1, nn2, nxfft, 109, data.data()));
    for (int i = 0; i < nn2; ++i)
        for (int j = 0; j < nn1; ++j) {
            const std::size_t k = static_cast<std::size_t>(i * nxfft + j);
            EXPECT_EQ(data[k], std::complex<float>(input[k].real() / 32.0f, input[k].imag() / 32.0f)) << i << " " << j;
        }
    // Leaves the shared record empty for whichever test comes next.
    transforms::clear_filter_record();
}

TEST(GridTransformTest, HalfSpectrumFilterGivesTheFullLatticesRealPartAndComponentsSumToZero)
{
    // The spectrum of a real lattice filtered whole and filtered as its half
    // give the same grid back; the field components (312-314) make the
    // coefficients sum to zero, so that the first node is 0 after the inverse.
    // Lattices of even sizes (the driver's are powers of two): the x
    // wavenumbers 0 and -1/2 and the y wavenumber -1/2 are their own mirrors.
    struct Size {
        int32_t nx, ny;
    };
    for (const Size s : {Size{8, 6}, Size{4, 8}}) {
        // The choice covers a real response, complex ones, the one that changes the record (208),
        // and the three components that correct the zero wavenumber.
        for (int32_t filter : {101, 201, 204, 208, 211, 312, 313, 314}) {
            std::vector<float> half_reals;
            std::vector<std::complex<float>> full = real_lattice_spectrum(s.nx, s.ny, 3, &half_reals);
            // This is a reference to the shared record, so it still shows the current state after
            // the record has been set up again for the half spectrum.
            auto& rec = spectrum_filter_record();
            ASSERT_TRUE(transforms::fft_grid_transform(1, s.nx, s.ny, s.nx, filter, full.data()));
            std::complex<double> sum = 0.0;
            double size = 0.0;
            for (const auto& v : full) {
                // At the first node every exponential of the inverse transform is 1, so the sum of
                // the coefficients is the value the grid gets there.
                sum += std::complex<double>(v.real(), v.imag());
                size += std::abs(std::complex<double>(v.real(), v.imag()));
            }
            if (filter >= 312) {
                EXPECT_LT(std::abs(sum), 1e-6 * size) << filter << " " << s.nx << "x" << s.ny;
            }
            // No division follows, because the filter was called with INORM 1 and has already
            // divided.
            transforms::fft2(full.data(), s.nx, s.ny, -1);

            spectrum_filter_record();
            // Filters the same lattice once more from its real values, through the half transform
            // and back. The record had to be set up anew, as the first filter may have changed it.
            transforms::fft2_half_forward(half_reals.data(), s.nx, s.ny);
            auto* half = reinterpret_cast<std::complex<float>*>(half_reals.data());
            transforms::filter_half_spectrum(1, s.nx, s.ny, filter, half);
            EXPECT_EQ(rec.direction_cos, filter == 208 ? 1.0 : std::cos(M_PI / 6)) << filter;
            EXPECT_EQ(rec.direction_sin, filter == 208 ? 0.0 : std::sin(M_PI / 6)) << filter;
            transforms::fft2_half_inverse(half, s.nx, s.ny);
            // The largest value of the filtered grid sets the tolerance, and the check that it
            // exceeds 0.1 rules out agreement between two empty results.
            double top = 0.0;
            for (const auto& v : full)
                top = std::max(top, static_cast<double>(std::fabs(v.real())));
            ASSERT_GT(top, 0.1) << filter;
            for (int32_t i = 0; i < s.ny; ++i)
                for (int32_t j = 0; j < s.nx; ++j)
                    EXPECT_NEAR(half_reals[static_cast<std::size_t>(i * (s.nx + 2) + j)],
                                full[static_cast<std::size_t>(i * s.nx + j)].real(), 1e-5 * top)
                        << filter << " " << s.nx << "x" << s.ny << " node " << i << " " << j;
            if (filter >= 312) {
                EXPECT_LT(std::fabs(full[0].real()), 1e-5 * top) << filter;
                EXPECT_LT(std::fabs(half_reals[0]), 1e-5 * top) << filter;
            }
        }
    }
    transforms::clear_filter_record();
}

TEST(GridTransformTest, PowerFileHoldsTheRingMeansBeforeAndAfterTheFilterSmoothed)
{
    // A 32 x 18 real lattice: its radii are multiples of 1/32 at least, so rings
    // 1..15 hold no coefficient and keep zero sums, and ring 255 is reached. The whole lattice, the
    // same spectrum filtered in column bands, and its half spectrum write the
    // same file.
    testsupport::TempDir dir;
    const int32_t nx = 32, ny = 18;
    std::vector<float> half_reals;
    const std::vector<std::complex<float>> spectrum = real_lattice_spectrum(nx, ny, 9, &half_reals);
    // The common record switches the power file off, so the settings for it have to follow that
    // call. The tag becomes part of the file name, and the cell size of 25 scales the first column
    // of the table.
    auto setup = [&](const std::string& stem) {
        auto& r = spectrum_filter_record();
        r.power_spectrum_on = true;
        r.power_stem = dir.file(stem);
        r.filter_tag = "Continuation";
        r.cell_dx = 25.0;
        r.params[0] = 0.5f;
    };
    // Reads the table and checks its layout on the way. Each row has 39 characters, three columns
    // of 13, and the first of them holds the ring number times the cell size in E12.6 form after a
    // blank.
    auto read_power = [](const std::string& path) {
        const auto lines = oracle::lines_of(testsupport::TempDir::read(path));
        std::vector<std::array<double, 3>> rows;
        EXPECT_EQ(lines.size(), 256u) << path;
        // An empty file is reported by the check of the line count, and returning here keeps
        // lines[0] from being read.
        if (lines.empty())
            return rows;
        EXPECT_EQ(lines[0], "Radius      Power       Transformed");
        for (std::size_t k = 1; k < lines.size(); ++k) {
            EXPECT_EQ(lines[k].size(), 39u) << path << " " << k;
            EXPECT_EQ(lines[k].substr(0, 13), " " + base::format_E(double(k - 1) * 25.0, 12, 6)) << k;
            std::array<double, 3> v{};
            std::istringstream(lines[k]) >> v[0] >> v[1] >> v[2];
            rows.push_back(v);
        }
        return rows;
    };
    for (int32_t filter : {101, 109}) {
        const std::string tag = std::to_string(filter);
        // The whole lattice.
        setup("full" + tag);
        std::vector<std::complex<float>> full = spectrum;
        ASSERT_TRUE(transforms::fft_grid_transform(1, nx, ny, nx, filter, full.data()));
        const auto rows = read_power(dir.file("full" + tag + "_Continuation.dat"));
        ASSERT_EQ(rows.size(), 255u);
        // The rings as the file should hold them: sums of |F|^2 (F divided by
        // nx ny) and of the filtered |G|^2, means, ring 0 dropped, 1-2-1 smoothed.
        std::array<double, 256> n{}, p{}, t{};
        for (int32_t i = 1; i <= ny; ++i)
            for (int32_t j = 1; j <= nx; ++j) {
                // The x wavenumbers have their sign reversed, as in the filter. For the rings only
                // the radius matters, so the sign makes no difference here.
                const double kx = j <= nx / 2 ? -(j - 1.0) / nx : -(j - 1.0 - nx) / nx;
                const double ky = i <= ny / 2 ? (i - 1.0) / ny : (i - 1.0 - ny) / ny;
                const float radius = static_cast<float>(std::sqrt(kx * kx + ky * ky));
                // Coefficients in the corners of the lattice, at a radius of 0.5 or more, belong
                // to no ring.
                if (radius >= 0.5f)
                    continue;
                // A ring is 1/512 wide. The smallest radius of this lattice, 1/32, falls into ring
                // 16, and the first step in y, 1/18, into ring 28.
                const auto b = static_cast<std::size_t>(512.0f * radius);
                const std::size_t k = static_cast<std::size_t>((i - 1) * nx + j - 1);
                n[b] += 1;
                // The spectrum was never divided, so the division by the 576 nodes is done here.
                // The filtered one in `full` has it behind it already through INORM 1.
                p[b] += std::norm(std::complex<double>(spectrum[k].real(), spectrum[k].imag()) / double(nx * ny));
                t[b] += std::norm(std::complex<double>(full[k].real(), full[k].imag()));
            }
        // Ring 0 holds the mean of the grid, which would outweigh the rest. It is set to 0 before
        // the smoothing, so that it does not leak into ring 1.
        p[0] = t[0] = 0.0;
        for (std::size_t b = 0; b < 256; ++b)
            if (n[b] > 0)
                p[b] /= n[b], t[b] /= n[b];
        double top = 0.0;
        for (std::size_t b = 0; b < 255; ++b) {
            // Each ring takes half of its own mean and a quarter of each neighbour's. Ring 0 has
            // no lower neighbour and is taken as it is.
            const double sp = b == 0 ? p[0] : 0.25 * (p[b - 1] + p[b + 1]) + 0.5 * p[b];
            const double st = b == 0 ? t[0] : 0.25 * (t[b - 1] + t[b + 1]) + 0.5 * t[b];
            top = std::max(top, sp);
            EXPECT_NEAR(rows[b][1], sp, 1e-5 * sp + 1e-12) << filter << " ring " << b;
            EXPECT_NEAR(rows[b][2], st, 1e-5 * st + 1e-12) << filter << " ring " << b;
            // Filter 109 changes no coefficient, so the two columns must agree to the last digit
            // printed.
            if (filter == 109) {
                EXPECT_EQ(rows[b][1], rows[b][2]) << b;
            }
            if (b >= 1 && b <= 14) {
                EXPECT_EQ(rows[b][1], 0.0) << b;  // no coefficient within two rings
            }
        }
        EXPECT_GT(top, 0.0);
        // Ring 15 itself is empty and gets its value from a quarter of ring 16, which shows that
        // the smoothing reaches across empty rings.
        EXPECT_GT(rows[15][1], 0.0);
        EXPECT_GT(rows[254][1], 0.0);  // the last line: ring 254 with its neighbours

        // The same spectrum by columns (row stride 1, column stride ny), in two bands.
        setup("bands" + tag);
        // Stores the spectrum by columns, so the element of row i and column j moves to j x ny +
        // i. This is the layout in which neighbouring columns can be filtered band by band.
        std::vector<std::complex<float>> columns(spectrum.size());
        for (int32_t i = 0; i < ny; ++i)
            for (int32_t j = 0; j < nx; ++j)
                columns[static_cast<std::size_t>(j * ny + i)] = spectrum[static_cast<std::size_t>(i * nx + j)];
        transforms::PowerRings rings;
        // The first band holds columns 1 to 20 and the second the remaining 12, starting at 21 and
        // 20 x ny elements further on. Both add to the same rings, and only the finishing call
        // turns the sums into means and writes the file.
        transforms::filter_spectrum_block(1, nx, ny, filter, 1, ny, 1, 20, columns.data(), 1, ny, rings);
        transforms::filter_spectrum_block(1, nx, ny, filter, 1, ny, 21, 12, columns.data() + 20 * ny, 1, ny, rings);
        ASSERT_TRUE(transforms::finish_spectrum_filter(filter, rings));
        for (int32_t i = 0; i < ny; ++i)
            for (int32_t j = 0; j < nx; ++j)
                ASSERT_EQ(columns[static_cast<std::size_t>(j * ny + i)], full[static_cast<std::size_t>(i * nx + j)]) << i << " " << j;
        const auto bands = read_power(dir.file("bands" + tag + "_Continuation.dat"));
        // The half spectrum stands for the whole lattice's rings.
        setup("half" + tag);
        std::vector<float> reals = half_reals;
        transforms::fft2_half_forward(reals.data(), nx, ny);
        // The half spectrum lacks the columns that mirror others. Their power has to be counted as
        // well, or the ring means would differ from those of the whole lattice.
        ASSERT_TRUE(transforms::fft_half_transform(1, nx, ny, filter, reinterpret_cast<std::complex<float>*>(reals.data())));
        const auto half = read_power(dir.file("half" + tag + "_Continuation.dat"));
        ASSERT_EQ(bands.size(), rows.size());
        ASSERT_EQ(half.size(), rows.size());
        for (std::size_t b = 0; b < rows.size(); ++b)
            for (int c = 0; c < 3; ++c) {
                EXPECT_NEAR(bands[b][c], rows[b][c], 1e-5 * rows[b][c]) << filter << " ring " << b;
                EXPECT_NEAR(half[b][c], rows[b][c], 1e-5 * rows[b][c]) << filter << " ring " << b;
            }
    }
    // A file that cannot be written is reported by each form; no power file
    // is asked for: nothing is written.
    for (bool on : {true, false}) {
        // The folder named here does not exist, so opening the file must fail. With the power file
        // switched off the same setting is harmless, and each form then reports success.
        setup("none/p");
        transforms::filter_record().power_spectrum_on = on;
        std::vector<std::complex<float>> data = spectrum;
        EXPECT_EQ(transforms::fft_grid_transform(1, nx, ny, nx, 101, data.data()), !on);
        transforms::PowerRings rings;
        // The rings are still empty here: the missing folder has to be reported even though there
        // is nothing to print.
        EXPECT_EQ(transforms::finish_spectrum_filter(101, rings), !on);
        std::vector<float> reals = half_reals;
        EXPECT_EQ(transforms::fft_half_transform(1, nx, ny, 101, reinterpret_cast<std::complex<float>*>(reals.data())),
                  !on);
    }
    // The name: stem, "_", tag, ".dat"; a blank or empty stem gives power_fft.dat.
    struct Name {
        const char* stem;
        const char* tag;
        const char* name;
    };
    // Blanks matter only if the stem has nothing else: three blanks count as no stem, but the
    // leading blank of " p" is kept. An empty tag still leaves its underline in the name.
    for (const Name& c : {Name{"/x/mag_power", "RTP", "/x/mag_power_RTP.dat"}, Name{"power", "", "power_.dat"},
                          Name{"   ", "RTP", "power_fft.dat"}, Name{"", "RTP", "power_fft.dat"},
                          Name{" p", "RTP", " p_RTP.dat"}}) {
        transforms::filter_record().power_stem = c.stem;
        transforms::filter_record().filter_tag = c.tag;
        EXPECT_EQ(transforms::power_file_name(), c.name) << '"' << c.stem << '"';
    }
    transforms::clear_filter_record();
}
TEST(GridTransformTest, SavedSpectrumIsTheForwardTransformOfThePaddedLatticeAndItsBackground)
{
    // 100 x 80 nodes, NPAD 5: PAD 16, NXP 132, NYP 112, NXFFT 256, NYFFT 128,
    // OFFX 62, OFFY 8, ORGX 78, ORGY 24.
    const Lattice l{100, 80, 1000.0, 2000.0, 50.0, 40.0, -2};
    // The constant 3 gives the grid a level clearly different from 0. Without it a background of 0
    // and one at the mean could hardly be told apart.
    auto field = [](double x, double y) { return float(3.0 + dipole_field(kDipoles, 90, 0, x + 1500, y + 1000, 0)); };
    for (const int32_t itrend : {0, 2}) {
        SCOPED_TRACE(itrend);
        TransformRun run(field, l);
        const std::string stem = run.dir.file("spec.grd");
        // KEEP is 1 and a stem is passed, so the padded grid and its spectrum remain on disk after
        // the run.
        const int32_t filter = 101, npad = 5, iwin = 11, imode = 1, keep = 1, iopt[3] = {};
        const float params[8] = {100.0f}, hf = 0, lf = 0, azim = 0;
        TRSD(run.in.c_str(), int32_t(run.in.size()), run.h->ih(), run.h->rh(), run.out.c_str(), int32_t(run.out.size()),
             &keep, stem.c_str(), int32_t(stem.size()), &filter, &npad, &iwin, &itrend, &imode, &hf, &lf, &azim, iopt,
             params, &run.zmin, &run.zmax, &run.status);
        ASSERT_EQ(run.status, 0);
        // A trend setting of 2 adds _det to the name. The spectrum lies beside the padded grid,
        // with _fft before the extension.
        const std::string padded = run.dir.file(itrend == 2 ? "spec_trs_det_ext_005.grd" : "spec_trs_ext_005.grd");
        const std::string fft = padded.substr(0, padded.size() - 4) + "_fft.grd";
        ASSERT_TRUE(std::filesystem::exists(padded));
        ASSERT_TRUE(std::filesystem::exists(fft));
        // The spectrum's header: real and imaginary parts side by side at half
        // the column spacing, its origin ORGX, ORGY cells before the input's.
        Headers spectrum(fft), pad(padded);
        ASSERT_EQ(spectrum.status, 0);
        ASSERT_EQ(pad.status, 0);
        // The 256 complex columns count as 512 real ones. At half the column spacing they still
        // cover the same width on the ground.
        EXPECT_EQ(spectrum.ih()[gridfile::column_count - 1], 512);
        EXPECT_EQ(spectrum.ih()[gridfile::row_count - 1], 128);
        EXPECT_EQ(spectrum.rh()[gridfile::x_spacing - 1], 25.0);
        EXPECT_EQ(spectrum.rh()[gridfile::y_spacing - 1], 40.0);
        // The origin lies 62 + 16 = 78 columns before the input's, the offset in the lattice plus
        // the padding: 1000 - 3900 = -2900.
        EXPECT_NEAR(spectrum.rh()[gridfile::x_min - 1], 1000.0 - 78 * 50.0, 1e-9);
        EXPECT_NEAR(spectrum.rh()[gridfile::y_min - 1], 2000.0 - 24 * 40.0, 1e-9);
        ASSERT_EQ(pad.ih()[gridfile::column_count - 1], 132);
        ASSERT_EQ(pad.ih()[gridfile::row_count - 1], 112);
        // numpy: the padded grid at rows OFFY.., columns OFFX.. of a lattice of
        // 0 (U = 0) or of the padded grid's mean (U = 2), transformed with the
        // library's forward sign (numpy's inverse, unnormalised).
        // M: the fourth statistics word of the padded grid's header.
        const double mean = itrend == 2 ? geosoft_test::field<float>(padded, 172) : 0.0;
        // A mean near 0 would make the check of the background pointless, since both settings
        // would then fill the lattice with the same value.
        if (itrend == 2)
            EXPECT_GT(std::fabs(mean), 1.0);
        // Rebuilds the lattice from the saved padded grid. It fills rows 8 to 119 and columns 62
        // to 193 of 128 x 256, everything else is background, and 17 digits carry the mean into
        // the script without rounding.
        std::ostringstream script;
        script.precision(17);
        script << "import numpy as np\n"
               << "p = np.fromfile('" << padded << "', dtype='<f4', offset=512).astype(np.float64).reshape(112, 132)\n"
               << "L = np.full((128, 256), float(" << mean << "))\n"
               << "L[8:120, 62:194] = p\n"
               << "want = np.fft.ifft2(L) * L.size\n"
               << "s = np.fromfile('" << fft << "', dtype='<f4', offset=512).astype(np.float64)\n"
               << "got = (s[0::2] + 1j * s[1::2]).reshape(128, 256)\n"
               << "print('%.9g %.9g' % (np.abs(got - want).max(), np.abs(want).max()))\n";
        const auto out = oracle::run_python(run.dir, script.str());
        ASSERT_TRUE(out.has_value()) << "python3-numpy is missing";
        double worst = 0, peak = 0;
        std::istringstream(*out) >> worst >> peak;
        ASSERT_GT(peak, 0.0);
        // float32 arithmetic over 2^15 nodes: a few float epsilons times the
        // transform's depth of the largest coefficient.
        EXPECT_LE(worst, 2e-5 * peak) << *out;
    }
}

TEST(GridTransformTest, TheLatticeFitsTheMemoryBudgetUpToItsLastByte)
{
    // 64 x 48 nodes, NPAD 10: NXP 126, NYP 110, NXFFT 128, NYFFT 128.
    auto smooth = [](double x, double y) { return float(std::sin(x / 300) + std::cos(y / 200)); };
    const Lattice small{64, 48, 0, 0, 25, 25, -2};
    struct Case {
        const char* what;
        int32_t filter;
        std::vector<float> params;
        std::vector<int32_t> iopt;
        std::int64_t needed;
    };
    // For filter 101 this is 8 x 16384 + 504 = 131576 bytes. The panel-wise reduction needs two
    // lattices of 131072 bytes and 24 x 3072 = 73728 for the grids, 335872 in all.
    const std::vector<Case> cases = {
        // One complex lattice of NXFFT x NYFFT and a row of NXP reals.
        {"filter 101 in memory", 101, {100}, {0, 0, 0}, 8 * 128 * 128 + 4 * 126},
        // The lattice and the spectrum kept for every panel, and 24 bytes a
        // node of the input for the input, one panel and the merged grids.
        {"panel-wise reduction to the pole", 201, {20, 55, 20, 55}, {0, 0, 1}, 2 * 8 * 128 * 128 + 24 * 64 * 48},
    };
    for (const Case& c : cases)
        for (const std::int64_t budget : {c.needed, c.needed - 1}) {
            SCOPED_TRACE(std::string(c.what) + " " + std::to_string(budget));
            gridproc::ScopedGridMemoryBudget scoped(budget);
            TransformRun run(smooth, small);
            if (c.filter == 201) {  // the direction grids beside the output
                // Three nodes 800 and 600 apart reach 1600 by 1200, just beyond the 1575 by 1175
                // of the input, so the directions are known everywhere.
                const Lattice directions{3, 3, 0, 0, 800, 600, 1};
                gridproc_test::write_grid(run.dir, "out_incl.grd", directions, std::vector<float>(9, 55.0f));
                gridproc_test::write_grid(run.dir, "out_decl.grd", directions, std::vector<float>(9, 20.0f));
            }
            EXPECT_EQ(run.run(c.filter, c.params, 1, 10, 0, c.iopt), budget == c.needed ? 0 : -1015);
            const std::string log = testsupport::TempDir::read(run.dir.file("out_trs.log"));
            // Compares two truth values: the message must be in the log when the budget is short,
            // and must be missing when it is not.
            EXPECT_EQ(log.find("There was a problem allocating the work array: ") != std::string::npos,
                      budget != c.needed);
            EXPECT_EQ(std::filesystem::exists(run.out), budget == c.needed);
        }
}

TEST(GridTransformTest, AWindowOfOneIsAccepted)
{
    // IWIN 1: in FFT mode the window is not used; Euler's step takes windows
    // 11 and 1.
    auto field = [](double x, double y) { return float(dipole_field(kDipoles, 90, 0, x, y, 0)); };
    const Lattice l{80, 70, 2000.0, 2000.0, 50.0, 50.0, -2};
    TransformRun one(field, l), eleven(field, l);
    // A window of 0 is refused, so 1 is the smallest value allowed. The two runs differ in nothing
    // else and must give equal grids.
    ASSERT_EQ(one.run(101, {100}, 1, 10, 0, {0, 0, 0}, 1), 0);
    ASSERT_EQ(eleven.run(101, {100}, 1, 10, 0, {0, 0, 0}, 11), 0);
    EXPECT_EQ(one.result(l), eleven.result(l));
    TransformRun euler(field, l);
    EXPECT_GE(euler.run(107, {0, 0, 3, 0, -5000, 20}, 1, 10, 0, {1, 0, 0}, 1), 0);
}

TEST(GridTransformTest, SavedFilesAreReusedOnlyForTheSameValues)
{
    testsupport::TempDir temp;
    testsupport::ScopedEnv tmpdir("TMPDIR", temp.path().string());
    testsupport::ScopedEnv temp_env("TEMP", temp.path().string());
    auto field = [](double x, double y) { return float(dipole_field(kDipoles, 90, 0, x, y, 0)); };
    const Lattice l{100, 80, 0, 0, 50, 50, -2};
    TransformRun run(field, l);
    const std::string stem = run.dir.file("save.grd");
    // Runs the same transform with a chosen KEEP and returns the log. It goes to the same folder
    // each time, so each call finds what the previous one saved.
    auto transform = [&](int32_t keep) {
        const int32_t filter = 101, npad = 5, iwin = 11, itrend = 0, imode = 1, iopt[3] = {};
        const float params[8] = {100.0f}, hf = 0, lf = 0, azim = 0;
        TRSD(run.in.c_str(), int32_t(run.in.size()), run.h->ih(), run.h->rh(), run.out.c_str(), int32_t(run.out.size()),
             &keep, stem.c_str(), int32_t(stem.size()), &filter, &npad, &iwin, &itrend, &imode, &hf, &lf, &azim, iopt,
             params, &run.zmin, &run.zmax, &run.status);
        return testsupport::TempDir::read(run.dir.file("out_trs.log"));
    };
    const std::string padded = run.dir.file("save_trs_ext_005.grd"), fft = run.dir.file("save_trs_ext_005_fft.grd");
    // The first run finds no saved files and builds both. The calls after it follow in a fixed
    // order: reuse, changed input, damaged file, removal. Each relies on the state left by the one
    // before.
    std::string log = transform(1);
    ASSERT_EQ(run.status, 0);
    ASSERT_TRUE(std::filesystem::exists(padded));
    ASSERT_TRUE(std::filesystem::exists(fft));
    // The log gives the range and average of the padded grid's values.
    {
        const auto values = geosoft_test::stored_elements<float>(padded);
        ASSERT_FALSE(values.empty());
        double lo = values[0], hi = values[0], sum = 0;
        for (float v : values) {
            lo = std::min(lo, double(v));
            hi = std::max(hi, double(v));
            sum += v;
        }
        const std::string heading = "Padded grid data range,average : ";
        const auto at = log.find(heading);
        ASSERT_NE(at, std::string::npos);
        // The three numbers stand in fields of 12 characters without separators, so they are cut
        // out by position.
        const std::string numbers = log.substr(at + heading.size(), 36);
        EXPECT_NEAR(std::stod(numbers.substr(0, 12)), lo, 1e-4 + 1e-6 * std::fabs(lo));
        EXPECT_NEAR(std::stod(numbers.substr(12, 12)), hi, 1e-4 + 1e-6 * std::fabs(hi));
        EXPECT_NEAR(std::stod(numbers.substr(24, 12)), sum / double(values.size()), 1e-4);
        // The margin is tapered to zero (no trend taken off): the raised
        // cosine's first weight is 0, so the outermost rows and columns are 0.
        const int32_t nxp = geosoft_test::field<int32_t>(padded, 8), nyp = geosoft_test::field<int32_t>(padded, 12);
        ASSERT_EQ(values.size(), std::size_t(nxp) * std::size_t(nyp));
        // Counts the nodes of the outer frame that are not 0. A single sum would not do, since
        // positive and negative values could cancel.
        int edge_nonzero = 0;
        for (int32_t r = 0; r < nyp; ++r)
            for (int32_t c = 0; c < nxp; ++c)
                if ((r == 0 || c == 0 || r == nyp - 1 || c == nxp - 1) && values[std::size_t(r) * nxp + c] != 0.0f)
                    ++edge_nonzero;
        EXPECT_EQ(edge_nonzero, 0);
        EXPECT_NE(hi, 0.0);
    }
    const auto first = run.result(l);
    // Nothing has changed since the first run, so both files must be taken as they are and the
    // output must be equal float by float.
    log = transform(1);
    EXPECT_NE(log.find("Read the existing padded grid file"), std::string::npos);
    EXPECT_NE(log.find("Read the saved FFT coefficients"), std::string::npos);
    EXPECT_EQ(run.result(l), first);
    // Other values on the same lattice: both files are rebuilt.
    gridproc_test::write_grid(run.dir, "in.grd", l, gridproc_test::ground_values(l, [&](double x, double y) {
                                  return 2.0f * field(x, y);
                              }));
    // Lattice, names and padding width are the same as before, so only the values tell that the
    // saved files no longer fit.
    log = transform(1);
    EXPECT_NE(log.find("inconsistent with definitions, so it will be regenerated"), std::string::npos);
    EXPECT_NE(log.find("mismatch in the definitions of the saved FFT grid file"), std::string::npos);
    const auto doubled = run.result(l);
    // The continuation is linear, so twice the input gives twice the output. Node 4040 is in row
    // 40 and column 40, well inside the grid. If the old spectrum had been used, the output would
    // not have changed.
    EXPECT_NEAR(doubled[4040], 2.0f * first[4040], 1e-3f * std::fabs(first[4040]) + 1e-6f);
    // A saved padded grid one byte short is rebuilt.
    std::filesystem::resize_file(padded, std::filesystem::file_size(padded) - 1);
    log = transform(1);
    EXPECT_NE(log.find("regenerated"), std::string::npos);
    EXPECT_EQ(run.result(l), doubled);
    // KEEP 0 neither checks nor reads the saved files, and removes both at the end.
    log = transform(0);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(log.find("Check padded grid file"), std::string::npos);
    EXPECT_EQ(log.find("Check for reuse of FFT file"), std::string::npos);
    EXPECT_EQ(log.find("Read the saved FFT coefficients"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(padded));
    EXPECT_FALSE(std::filesystem::exists(fft));
    EXPECT_EQ(scratch_files(temp.path().string()), 0u);
}

} // namespace

TEST(GridTransformTest, ConvolutionModeIsExactAtItsSampledWavenumbers)
{
    // Waves at multiples of 1 / L cycles per cell (L = 2 IWIN - 1 = 29), where
    // the designed weights reproduce the response exactly: the interior of the
    // result equals the analytic transform.
    const int32_t iwin = 15;
    // The weights span 2 x 15 - 1 = 29 cells, or 1450 metres. A wave with a whole number of cycles
    // in that length falls exactly on a wavenumber the design samples.
    const double cell = 50.0, period = 29 * cell;
    struct Wave {
        double amplitude, p, q, phase;
    };
    // Cycles per period in x and y, of both signs and with different phases, so that the response
    // is tested in several directions at once.
    const std::vector<Wave> waves = {{1.0, 1, 0, 0.3}, {0.7, 2, 1, 1.1}, {0.5, -1, 3, 2.0}, {0.3, 4, -2, 0.5}};
    auto wavenumber = [&](const Wave& w) { return std::array<double, 2>{2 * M_PI * w.p / period, 2 * M_PI * w.q / period}; };
    // Adds one term for each wave, giving it the wave and its phase angle at the point. Field,
    // derivatives, continuation and integral are all built from this by changing only the term.
    auto sum = [&](const std::function<double(const Wave&, double)>& term, double x, double y) {
        double v = 0;
        for (const Wave& w : waves) {
            const auto k = wavenumber(w);
            v += term(w, k[0] * x + k[1] * y + w.phase);
        }
        return v;
    };
    auto field = [&](double x, double y) { return float(sum([](const Wave& w, double a) { return w.amplitude * std::cos(a); }, x, y)); };
    auto dx = [&](double x, double y) {
        return sum([&](const Wave& w, double a) { return -w.amplitude * wavenumber(w)[0] * std::sin(a); }, x, y);
    };
    auto dy = [&](double x, double y) {
        return sum([&](const Wave& w, double a) { return -w.amplitude * wavenumber(w)[1] * std::sin(a); }, x, y);
    };
    auto kk = [&](const Wave& w) { return std::hypot(wavenumber(w)[0], wavenumber(w)[1]); };
    // The vertical derivative multiplies each wave by its own total wavenumber and does not shift
    // its phase, as the sources lie below the plane.
    auto dz = [&](double x, double y) {
        return sum([&](const Wave& w, double a) { return w.amplitude * kk(w) * std::cos(a); }, x, y);
    };
    auto up = [&](double x, double y) {
        // Each wave decays by exp(-k x 200) on the way up. Short waves lose more, so waves of
        // different lengths test the shape of the response.
        return sum([&](const Wave& w, double a) { return w.amplitude * std::exp(-kk(w) * 200.0) * std::cos(a); }, x, y);
    };
    struct Case {
        int32_t filter;
        std::vector<float> params;
        std::function<double(double, double)> truth;
    };
    const std::vector<Case> cases = {
        {101, {200.0f}, up}, {102, {1.0f}}, {204, {1.0f, 90.0f}, dx}, {204, {1.0f, 0.0f}, dy},
    };
    // The case is copied because the missing truth of filter 102 is filled in inside the loop,
    // while the list itself is constant.
    for (Case c : cases) {
        if (!c.truth)
            c.truth = dz;
        TransformRun conv(field);
        ASSERT_EQ(conv.run(c.filter, c.params, 0, 10, 2, {0, 0, 0}, iwin), 0) << c.filter;
        // Weights of 29 points reach 14 nodes to each side. A margin of 20 leaves only nodes whose
        // whole window lies inside the grid.
        EXPECT_LT(relative_rms(conv.result(), c.truth, kLattice, 20), 2e-4) << c.filter << ' ' << c.params[1];
    }
    // 111 with option 2: a second pass gives the total gradient of the
    // integrated grid, its vertical derivative (the field itself) from weights
    // and its horizontal gradients from the 3 x 3 differences of the nodes.
    auto integral = [&](double x, double y) {
        return sum([&](const Wave& w, double a) { return w.amplitude / kk(w) * std::cos(a); }, x, y);
    };
    auto integral_gradient = [&](double x, double y) {
        // The horizontal gradients must follow the differences of the program and not the exact
        // derivative. Three differences over two cells are averaged, hence the division by 6 and
        // by the cell size.
        const double h = cell;
        const double gx = (integral(x + h, y - h) - integral(x - h, y - h) + integral(x + h, y) - integral(x - h, y) +
                           integral(x + h, y + h) - integral(x - h, y + h)) / 6.0 / h;
        const double gy = (integral(x - h, y + h) - integral(x - h, y - h) + integral(x, y + h) - integral(x, y - h) +
                           integral(x + h, y + h) - integral(x + h, y - h)) / 6.0 / h;
        const double f = field(x, y);
        return std::sqrt(f * f + gx * gx + gy * gy);
    };
    TransformRun twice(field);
    ASSERT_EQ(twice.run(111, {1.0f}, 0, 10, 2, {0, 1, 0}, iwin), 0);
    // Two passes of weights reach 2 x 14 = 28 nodes from a node, so the margin is twice the
    // window.
    EXPECT_LT(relative_rms(twice.result(), integral_gradient, kLattice, 2 * iwin), 2e-4);
    // 212 in convolution mode: the magnitude and its three components.
    TransformRun vrmi(field);
    ASSERT_EQ(vrmi.run(212, {0.0f, 90.0f}, 0, 10, 0, {0, 0, 0}, 8), 0);
    for (const char* name : {"out.grd", "out_Bx.grd", "out_By.grd", "out_Bz.grd"})
        EXPECT_TRUE(std::filesystem::exists(vrmi.dir.file(name))) << name;
    const auto magnitude = vrmi.result();
    const auto bx = gridproc_test::read_ground(vrmi.dir.file("out_Bx.grd"), kLattice);
    const auto by = gridproc_test::read_ground(vrmi.dir.file("out_By.grd"), kLattice);
    const auto bz = gridproc_test::read_ground(vrmi.dir.file("out_Bz.grd"), kLattice);
    // Every 97th node is a sufficient sample, since the magnitude is formed in the same way at
    // each of them.
    for (std::size_t k = 0; k < magnitude.size(); k += 97)
        EXPECT_NEAR(magnitude[k], std::sqrt(bx[k] * bx[k] + by[k] * by[k] + bz[k] * bz[k]),
                    1e-4 * std::fabs(magnitude[k]) + 1e-3) << k;
    // With option 3 set, the magnitude alone.
    TransformRun alone(field);
    ASSERT_EQ(alone.run(212, {0.0f, 90.0f}, 0, 10, 0, {0, 0, 1}, 8), 0);
    // Leaving out the component files must not change the magnitude, so the two grids are compared
    // for equality.
    EXPECT_EQ(alone.result(), magnitude);
    for (const char* name : {"out_Bx.grd", "out_By.grd", "out_Bz.grd"})
        EXPECT_FALSE(std::filesystem::exists(alone.dir.file(name))) << name;
}

// Euler solutions: x, y, z and the rest per line after two heading lines.
std::vector<std::array<double, 3>> euler_solutions(const std::string& path)
{
    std::vector<std::array<double, 3>> out;
    const auto lines = oracle::lines_of(testsupport::TempDir::read(path));
    // The first two lines are headings. Each line after them begins with x, y and z separated by
    // commas, and whatever follows is not read.
    for (std::size_t k = 2; k < lines.size(); ++k) {
        std::array<double, 3> s{};
        char comma;
        std::istringstream in(lines[k]);
        in >> s[0] >> comma >> s[1] >> comma >> s[2];
        out.push_back(s);
    }
    return out;
}

TEST(GridTransformTest, EulerDeconvolutionFindsTheDipoleDepthInBothModes)
{
    // FFT mode on a dipole 12 cells deep; convolution mode, whose weights are
    // exact only at the wavenumbers their width samples, on one 3 cells deep.
    struct Case {
        int32_t imode, iwin;
        double depth;
    };
    // The windows differ with the mode: 6 nodes in FFT mode, and 16 in convolution mode, where the
    // width of the derivative weights depends on it as well.
    for (const Case& c : {Case{1, 6, 600.0}, Case{0, 16, 150.0}}) {
        const std::vector<Dipole> one = {{3200, 3100, c.depth, 1e12}};
        TransformRun run([&](double x, double y) { return float(dipole_field(one, 90, 0, x, y, 0)); });
        run.hf = c.imode == 0 ? 0.3f : 0.0f;  // convolution mode: derivative weights tapered
        // Window step 2; height 0, background 0, SI 3, levels 0 .. -5000, misfit 20 %.
        const int32_t status =
            run.run(107, {0.0f, 0.0f, 3.0f, 0.0f, -5000.0f, 20.0f}, c.imode, 10, 0, {2, 0, 0}, c.iwin);
        // For this filter a positive status is the number of solutions, and it must agree with the
        // lines in the file and with the number in the log.
        ASSERT_GT(status, 0) << c.imode;
        const auto solutions = euler_solutions(run.out);
        EXPECT_EQ(static_cast<int32_t>(solutions.size()), status);
        std::vector<double> depths;
        // Only solutions within half the depth of the true position count. Windows further away
        // see a weak field and may place the source elsewhere.
        for (const auto& s : solutions)
            if (std::hypot(s[0] - 3200, s[1] - 3100) < c.depth / 2)
                depths.push_back(s[2]);
        ASSERT_GT(depths.size(), 5u) << c.imode;
        // The median is used because a few poor windows would pull a mean far off. nth_element
        // puts it in place without sorting the rest.
        std::nth_element(depths.begin(), depths.begin() + depths.size() / 2, depths.end());
        // Solutions give z upward, so a source 600 deep has z = -600. Five percent of that is 30
        // metres; in convolution mode 15 percent of 150 are 22.5.
        EXPECT_NEAR(depths[depths.size() / 2], -c.depth, (c.imode == 1 ? 0.05 : 0.15) * c.depth) << c.imode;
        const std::string log = testsupport::TempDir::read(run.dir.file("out_trs.log"));
        EXPECT_NE(log.find("Number of solutions found: " + base::format_I(status, 8)), std::string::npos);
        EXPECT_NE(log.find(" total number of solutions : "), std::string::npos);
        EXPECT_EQ(log.rfind("Transform complete\n"), log.size() - 19);
    }
}

// The numbers of the log's table under `title` (its `occurrence`-th, from 0),
// up to the empty line that ends it, and the count of its lines.
std::pair<std::vector<double>, int> log_table(const std::string& log, const std::string& title, int occurrence)
{
    std::size_t at = 0;
    // The same title can stand in the log more than once. Each search starts one character after
    // the last hit, so the loop ends at the wanted occurrence.
    for (int k = 0; k <= occurrence; ++k) {
        at = log.find("\n" + title + "\n", k == 0 ? 0 : at + 1);
        // An empty table makes the caller's check of the size fail with a message.
        if (at == std::string::npos)
            return {{}, 0};
    }
    // Skips the title together with the line feeds before and after it, which the search included
    // to match whole lines only.
    at += title.size() + 2;
    const std::size_t end = log.find("\n\n", at);
    std::istringstream lines(log.substr(at, end - at + 1));
    std::vector<double> values;
    int count = 0;
    for (std::string line; std::getline(lines, line);) {
        ++count;
        std::istringstream in(line);
        int on_line = 0;
        for (double v; in >> v; ++on_line)
            values.push_back(v);
        // The layout is at most 15 numbers to a line, each in 12 characters. A number that filled
        // its field and ran into the next would change the count and fail the comparison of
        // lengths.
        EXPECT_LE(on_line, 15) << line;
        EXPECT_EQ(line.size(), std::size_t(12 * on_line)) << line;
    }
    return {values, count};
}

TEST(GridTransformTest, EulerDesignLogsTheDipoleItsDerivativesAndTheWeightsResponses)
{
    // IWIN 9: tables of 17 x 17 offsets, rows of 15 and 2 values. The dipole
    // (vertical moment) lies one cell below the grid, seen a tenth of a cell above.
    const int n = 9, side = 2 * n - 1;
    // One cell of depth and a tenth of a cell of height give a vertical distance of 55 metres.
    const double d = 50.0, sz = 1.1 * d;
    TransformRun run([](double x, double y) { return float(dipole_field(kDipoles, 90, 0, x, y, 0)); });
    run.hf = 0.3f;
    ASSERT_GE(run.run(107, {0.0f, 0.0f, 3.0f, 0.0f, -5000.0f, 20.0f}, 0, 10, 0, {2, 0, 0}, n), 0);
    const std::string log = testsupport::TempDir::read(run.dir.file("out_trs.log"));
    // Finds a value by its offsets from the centre, a running fastest. The offset (0, 0) is
    // element 8 x 17 + 8 = 144.
    auto at = [&](const std::vector<double>& t, int a, int b) { return t[std::size_t(b + n - 1) * side + a + n - 1]; };
    // With r2 as the squared distance, the first function is the vertical dipole's field up to
    // sign and scale. The other two are its exact derivatives with respect to x and to the
    // vertical distance, so they can be checked by differentiating the first.
    const std::function<double(double, double)> truths[3] = {
        [&](double x, double y) { const double r2 = x * x + y * y + sz * sz; return (r2 - 3 * sz * sz) / std::pow(r2, 2.5); },
        [&](double x, double y) { const double r2 = x * x + y * y + sz * sz; return 3 * (5 * x * sz * sz - r2 * x) / std::pow(r2, 3.5); },
        [&](double x, double y) { const double r2 = x * x + y * y + sz * sz; return 3 * (5 * sz * sz * sz - 3 * r2 * sz) / std::pow(r2, 3.5); }};
    // The second number counts occurrences of the title: the x derivative and the vertical
    // derivative are printed under the same one, in this order.
    const std::pair<const char*, int> analytic[3] = {{"wtsynth", 0}, {"wtresp", 0}, {"wtresp", 1}};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(analytic[k].first + std::to_string(analytic[k].second));
        const auto [t, lines] = log_table(log, analytic[k].first, analytic[k].second);
        ASSERT_EQ(t.size(), std::size_t(side * side));
        EXPECT_EQ(lines, 2 * side);
        double peak = 0;
        for (int b = 1 - n; b < n; ++b)
            for (int a = 1 - n; a < n; ++a)
                peak = std::max(peak, std::fabs(truths[k](a * d, b * d)));
        for (int b = 1 - n; b < n; ++b)
            for (int a = 1 - n; a < n; ++a) {
                const double want = truths[k](a * d, b * d);
                // Near a zero crossing the relative part of the tolerance vanishes, and a
                // millionth of the peak takes its place.
                EXPECT_NEAR(at(t, a, b), want, 1e-3 * std::fabs(want) + 1e-6 * peak) << a << ' ' << b;
            }
    }
    // The responses of the x weights (odd in x, even in y) and of the
    // vertical-derivative weights (even in both) to the dipole's field.
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const auto [r, lines] = log_table(log, "wtcnv", k);
        ASSERT_EQ(r.size(), std::size_t(side * side));
        EXPECT_EQ(lines, 2 * side);
        double peak = 0;
        for (double v : r)
            peak = std::max(peak, std::fabs(v));
        ASSERT_GT(peak, 0.0);
        for (int b = 1 - n; b < n; ++b)
            for (int a = 1 - n; a < n; ++a) {
                // The symmetry must hold whatever the exact size of the responses: changing the
                // sign of x turns the sign for the x weights and leaves the vertical derivative as
                // it is. Changing the sign of y alters neither.
                EXPECT_NEAR(at(r, -a, b), k == 0 ? -at(r, a, b) : at(r, a, b), 1e-3 * peak) << a << ' ' << b;
                EXPECT_NEAR(at(r, a, -b), at(r, a, b), 1e-3 * peak) << a << ' ' << b;
            }
        // The response peaks where the derivative does.
        const auto [c, unused] = log_table(log, k == 0 ? "wtresp" : "wtresp", k);
        // Looks for the position of the largest size in both tables, the response of the weights
        // and the analytic derivative.
        std::size_t rp = 0, cp = 0;
        for (std::size_t i = 1; i < r.size(); ++i) {
            if (std::fabs(r[i]) > std::fabs(r[rp]))
                rp = i;
            if (std::fabs(c[i]) > std::fabs(c[cp]))
                cp = i;
        }
        // The x derivative has two equal peaks, one on each side, and rounding decides which is
        // found first. So the analytic values at the two positions are compared rather than the
        // positions themselves.
        EXPECT_EQ(std::fabs(at(c, int(rp % side) - n + 1, int(rp / side) - n + 1)), std::fabs(c[cp])) << rp << ' ' << cp;
    }
}

TEST(GridTransformTest, SpectralSlopeTableMatchesNumpy)
{
    const Lattice l{96, 80, 1000.0, 2000.0, 25.0, 25.0, -2};
    std::mt19937 random(7);
    std::vector<double> amp(12), kx(12), ky(12), ph(12);
    std::uniform_real_distribution<double> u(0, 1);
    // Wavenumbers up to 0.02 radians per metre turn by at most half a radian from node to node, so
    // the waves are well sampled at a spacing of 25.
    for (int k = 0; k < 12; ++k)
        amp[k] = u(random), kx[k] = 0.02 * u(random), ky[k] = 0.02 * u(random), ph[k] = 6 * u(random);
    auto f = [&](double x, double y) {
        double v = 0;
        for (int k = 0; k < 12; ++k)
            v += amp[k] * std::sin(kx[k] * x + ky[k] * y + ph[k]);
        return float(v);
    };
    TransformRun run(f, l);
    const std::string table = run.dir.file("slopes.csv");
    ASSERT_EQ(run.run(108, {}, 1, 4, 2, {8, 0, 0}, 32, table), 0);  // U = 2: no plane taken off
    const auto lines = oracle::lines_of(testsupport::TempDir::read(table));
    ASSERT_GT(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Log spectral slope computed using fft of    32 points");
    // A window of 32 nodes fits with its centre from 16 to 80 along the 96 columns and from 16 to
    // 64 along the 80 rows. In steps of 8 these are 9 and 7 positions.
    EXPECT_EQ(lines[1], "X,Y,slope_low,slope_med,slope_high");
    // Windows: 32 nodes, centres every 8 rows and columns inside the grid.
    EXPECT_EQ(lines.size(), 2u + 9u * 7u);
    const std::string ground = run.dir.file("ground.txt");
    {
        std::ofstream o(ground);
        o.precision(9);
        for (float v : gridproc_test::ground_values(l, f))
            o << v << '\n';
    }
    std::string rows;
    // Every fifth line goes to numpy. Of the 63 windows these are 13, which agrees with the
    // rounding up in the size check further down.
    for (std::size_t k = 2; k < lines.size(); k += 5)
        rows += lines[k] + "\n";
    // Repeats the whole computation for the windows listed. A centre lies half a cell between two
    // nodes: x = 1387.5 gives 15.5 + 0.5 = 16 and the columns 0 to 31. Powers are summed by ring
    // and smoothed, and each slope is ten times the difference of two logarithms divided by the
    // rings between them: 2 to 3, 2 to 7 and 6 to 15.
    const std::string script =
        "import numpy as np\n"
        "g = np.loadtxt('" + ground + "').reshape(80, 96)\n"
        "for line in open('" + run.dir.write("rows.txt", rows) + "'):\n"
        "    x, y = float(line[:9]), float(line[9:19])\n"
        "    jc = int(round((x - 1000) / 25 + 0.5)); kc = int(round((y - 2000) / 25 + 0.5))\n"
        "    w = g[kc - 16:kc + 16, jc - 16:jc + 16]\n"
        "    z = np.fft.ifft2(w) * w.size\n"
        "    f = np.fft.fftfreq(32)\n"
        "    rho = np.sqrt(f[None, :] ** 2 + f[:, None] ** 2).astype(np.float32)\n"
        "    p = np.zeros(257)\n"
        "    m = rho < 0.5\n"
        "    np.add.at(p, (32 * rho[m]).astype(int), np.abs(z[m]) ** 2)\n"
        "    s = 0.25 * (p[:-2] + p[2:]) + 0.5 * p[1:-1]\n"
        "    s = np.concatenate(([p[0]], s))\n"
        "    l = np.log10(s)\n"
        "    print('%.4f %.4f %.4f' % (10 * (l[3] - l[2]) / 1, 10 * (l[7] - l[2]) / 5, 10 * (l[15] - l[6]) / 9))\n";
    const auto out = oracle::run_python(run.dir, script);
    ASSERT_TRUE(out.has_value()) << "python3-numpy is missing";
    const auto want = oracle::lines_of(*out);
    ASSERT_EQ(want.size(), (lines.size() - 2 + 4) / 5);
    for (std::size_t k = 0; k < want.size(); ++k) {
        const std::string& line = lines[2 + 5 * k];
        // X F9.1, Y F10.1 and the slopes F12.4, without separators.
        ASSERT_EQ(line.size(), 55u) << line;
        // The widths 9, 10, 12, 12 and 12 put the decimal points at these places, and together
        // they make the 55 characters checked above.
        for (std::size_t point : {7u, 17u, 26u, 38u, 50u})
            EXPECT_EQ(line[point], '.') << line;
        double a, b, c;
        std::istringstream(want[k]) >> a >> b >> c;
        // The slopes are printed with four decimals, so besides the relative part a fixed
        // tolerance is needed for slopes near 0.
        EXPECT_NEAR(std::stod(line.substr(19, 12)), a, 2e-3 * std::fabs(a) + 2e-3) << line;
        EXPECT_NEAR(std::stod(line.substr(31, 12)), b, 2e-3 * std::fabs(b) + 2e-3) << line;
        EXPECT_NEAR(std::stod(line.substr(43, 12)), c, 2e-3 * std::fabs(c) + 2e-3) << line;
    }
    // A dummy inside a window removes only the windows that hold it, also a
    // value of exactly -1e30 (valid data lies above it).
    for (float dummy : {-1e32f, -1e30f}) {
        TransformRun holed([&](double x, double y) { return (x == 1000 + 50 * 25 && y == 2000 + 40 * 25) ? dummy : f(x, y); }, l);
        ASSERT_EQ(holed.run(108, {}, 1, 4, 2, {8, 0, 0}, 32, table), 0) << dummy;
        // A node well inside the grid lies in 32 / 8 = 4 windows along each direction. The dummy
        // at column 50 and row 40 therefore removes 4 x 4 = 16 of the 63 lines.
        EXPECT_EQ(oracle::lines_of(testsupport::TempDir::read(table)).size(), 2u + 9u * 7u - 16u) << dummy;
    }
}

TEST(GridTransformTest, DiskModeGivesTheMemoryModesGridWithinItsBudget)
{
    auto field = [](double x, double y) { return float(dipole_field(kDipoles, 55, 20, x, y, 0)); };
    // A lattice that is not a power of two (257 + 2 x 31 = 319 -> 512) and a
    // budget of a few rows, so every pass works in many groups and bands.
    gridproc::ScopedGridMemoryBudget budget(512 * 1024);
    struct Case {
        int32_t filter;
        std::vector<float> params;
        std::vector<int32_t> iopt;
        int32_t itrend;
    };
    // The cases cover the three trend settings, real and complex responses, and two filters that
    // need a second step, so that each kind of disk pass runs at least once.
    const std::vector<Case> cases = {
        {101, {200.0f}, {0, 0, 0}, 0},  {102, {1.0f}, {0, 0, 0}, 1},      {204, {1.0f, 30.0f}, {0, 0, 0}, 2},
        {201, {20, 55, 20, 55}, {0, 0, 0}, 0}, {111, {1.0f}, {0, 0, 0}, 0}, {106, {}, {0, 1, 0}, 0},
    };
    int power_files = 0;
    for (const Case& c : cases) {
        TransformRun disk(field), memory(field);
        // IMODE -1 asks for the disk mode. The small budget is in force for this run: a lattice of
        // 512 x 512 complex values takes 2 MiB, four times what is allowed.
        ASSERT_EQ(disk.run(c.filter, c.params, -1, 10, c.itrend, c.iopt), 0) << c.filter;
        // The larger budget starts only after the disk run and ends with the loop pass. If it were
        // set outside the loop, the disk mode would not have to divide its work.
        gridproc::ScopedGridMemoryBudget roomy(int64_t{1} << 30);
        ASSERT_EQ(memory.run(c.filter, c.params, 1, 10, c.itrend, c.iopt), 0) << c.filter;
        const auto a = disk.result(), b = memory.result();
        double diff = 0, norm = 0;
        for (std::size_t k = 0; k < a.size(); ++k) {
            diff += double(a[k] - b[k]) * (a[k] - b[k]);
            norm += double(b[k]) * b[k];
        }
        // 106 takes its horizontal gradient by differences, the memory mode by FFT.
        EXPECT_LT(std::sqrt(diff / norm), c.filter == 106 ? 0.05 : 1e-4) << c.filter;
        EXPECT_NE(testsupport::TempDir::read(disk.dir.file("out_trs.log")).find("Perform disk based FFT :"),
                  std::string::npos);
        // The ring powers before and after the filter agree too (but for 106,
        // whose modes take the horizontal gradient by different means).
        if (c.filter == 106)
            continue;
        // The names of the power files depend on the filter, so the folder of the memory run is
        // searched for them and the same name is then expected in the folder of the disk run.
        for (const auto& entry : std::filesystem::directory_iterator(memory.dir.path())) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("out_power_", 0) != 0)
                continue;
            const auto m = oracle::lines_of(testsupport::TempDir::read(entry.path().string()));
            const auto d = oracle::lines_of(testsupport::TempDir::read(disk.dir.file(name)));
            ASSERT_EQ(d.size(), m.size()) << name;
            ++power_files;
            // Rounding of the single-precision sums shows at the weakest rings:
            // the tolerance holds a part in 10^4 of the strongest ring besides.
            std::vector<std::array<double, 3>> mv, dv;
            double top_before = 0, top_after = 0;
            for (std::size_t k = 1; k < m.size(); ++k) {
                std::array<double, 3> a{}, b{};
                std::istringstream(m[k]) >> a[0] >> a[1] >> a[2];
                std::istringstream(d[k]) >> b[0] >> b[1] >> b[2];
                mv.push_back(a);
                dv.push_back(b);
                // The strongest ring before the filter and the strongest one after it are kept
                // apart, because the filter can change the size of the powers by orders of
                // magnitude.
                top_before = std::max(top_before, a[1]);
                top_after = std::max(top_after, a[2]);
            }
            for (std::size_t k = 0; k < mv.size(); ++k) {
                EXPECT_EQ(dv[k][0], mv[k][0]) << name << ' ' << k;
                EXPECT_NEAR(dv[k][1], mv[k][1], 1e-3 * std::fabs(mv[k][1]) + 1e-4 * top_before) << name << ' ' << k;
                EXPECT_NEAR(dv[k][2], mv[k][2], 1e-3 * std::fabs(mv[k][2]) + 1e-4 * top_after) << name << ' ' << k;
            }
        }
    }
    // The loop above compares only files it finds. This count makes sure that it found some.
    EXPECT_GE(power_files, 4);
}

TEST(GridTransformTest, EnsembleItemsEqualSingleTransforms)
{
    auto field = [](double x, double y) {
        // A hole of dummies in the west: every item keeps it.
        if (x > -2000 && x < -1800 && y > 0 && y < 300)
            return -1e32f;
        return float(dipole_field(kDipoles, 60, 10, x, y, 0));
    };
    int32_t word = 0;
    // Each bit of the third option asks for one item of the set. The items not asked for must not
    // be written, which the missing out_d2dx.grd shows below.
    for (int bit : {0, 1, 2, 3, 8, 10, 11, 12, 13, 17, 18, 20, 21, 22, 23, 24})
        word |= 1 << bit;
    TransformRun set(field);
    // U = 1: the items come from the same plane-free spectrum as U = 0.
    ASSERT_EQ(set.run(205, {10.0f, 60.0f}, 1, 10, 1, {0, 0, word}), 0);
    Lattice south = kLattice;  // the items are stored southern row first
    south.kx = 1;
    auto item = [&](const char* suffix) { return gridproc_test::read_ground(set.dir.file(std::string("out") + suffix), south); };
    // Compares two grids by the size of their difference relative to the second one. Where the
    // second has a dummy the first must have one as well, and such nodes are kept out of the sums,
    // which they would swamp.
    auto close = [](const std::vector<float>& a, const std::vector<float>& b, double tolerance, const char* what) {
        ASSERT_EQ(a.size(), b.size()) << what;
        double diff = 0, norm = 0;
        for (std::size_t k = 0; k < a.size(); ++k) {
            if (b[k] < -1e30f) {
                EXPECT_EQ(a[k], -1e32f) << what << ' ' << k;
                continue;
            }
            diff += double(a[k] - b[k]) * (a[k] - b[k]);
            norm += double(b[k]) * b[k];
        }
        EXPECT_LT(std::sqrt(diff / norm), tolerance) << what;
    };
    struct Single {
        const char* suffix;
        int32_t filter;
        std::vector<float> params;
        std::vector<int32_t> iopt = {0, 0, 0};
    };
    // The x derivative of the vertical integral is taken from the integral's
    // spectrum; the integral of the total gradient from the total gradient
    // over the whole padded window. Each item is its single transform's grid
    // to a few float epsilons (the same products taken in another order).
    for (const Single& s : {Single{"_dx.grd", 204, {1, 90}}, Single{"_dy.grd", 204, {1, 0}}, Single{"_dz.grd", 102, {1}},
                            Single{"_VI.grd", 111, {1}}, Single{"_RTP.grd", 201, {10, 60, 10, 60}},
                            Single{"_AS.grd", 106, {}}, Single{"_d2dz.grd", 102, {2}}, Single{"_VIdx.grd", 209, {1, 90}},
                            Single{"_ASVI.grd", 106, {}, {0, 1, 0}}}) {
        // Each item is held against a separate run that computes it alone. The ensemble takes all
        // its items from one forward transform, and nothing of one item may remain in the next.
        TransformRun one(field);
        ASSERT_EQ(one.run(s.filter, s.params, 1, 10, 0, s.iopt), 0) << s.suffix;
        close(item(s.suffix), one.result(), 5e-7, s.suffix);
    }
    // The two items are the same quantity under different names and must agree float by float.
    EXPECT_EQ(item("_grad.grd"), item("_AS.grd"));
    const auto del = item("_del.grd");
    // The detrend copy is the input.
    const auto copy = item("_detrend.grd");
    const auto input = gridproc_test::ground_values(kLattice, field);
    EXPECT_EQ(copy, input);
    // The field components average zero over the valid nodes; VRMI is their magnitude.
    const auto tx = item("_Tx.grd"), ty = item("_Ty.grd"), tz = item("_Tz.grd"), vrmi = item("_VRMI.grd");
    double mean = 0, square = 0;
    int64_t n = 0;
    for (std::size_t k = 0; k < tx.size(); ++k)
        if (input[k] > -1e30f) {
            mean += tx[k];
            square += double(tx[k]) * tx[k];
            ++n;
            // As each component already averages zero, the magnitude is the plain root of the
            // squares with no mean to subtract.
            EXPECT_NEAR(vrmi[k], std::sqrt(tx[k] * tx[k] + ty[k] * ty[k] + tz[k] * tz[k]),
                        1e-3 * vrmi[k] + 1e-3) << k;
        }
    EXPECT_NEAR(mean / n, 0.0, 1e-3);
    // The bound is relative to the size of the component. Leaving out only a few rows when forming
    // the mean would exceed it, though the fixed limit above might still hold.
    EXPECT_LT(std::fabs(mean / n), 1e-7 * std::sqrt(square / n));  // every valid row enters the mean
    EXPECT_FALSE(std::filesystem::exists(set.dir.file("out_d2dx.grd")));
    EXPECT_EQ(del.size(), input.size());
    const std::string log = testsupport::TempDir::read(set.dir.file("out_trs.log"));
    // The name of the item is filled with blanks to 48 characters: 21 for the text and 27 blanks
    // here.
    EXPECT_NE(log.find("Transform: Horizontal X gradient" + std::string(27, ' ') + "\n"), std::string::npos);
    EXPECT_NE(log.find("Generate transform ensemble FFT"), std::string::npos);
    // OUTGRID: the input, padded and cut back untransformed (U = 1 puts the plane back).
    close(set.result(), input, 1e-5, "OUTGRID");
    // The field components about their means are the single VRMI's (within a
    // few parts in 10^3), from the whole spectrum
    // without a thickness and from the layer with one, whichever components are
    // asked for.
    auto about_mean = [&](std::vector<float> v) {
        // Sums the valid nodes only, judged by the input, and then subtracts their mean from the
        // same nodes. Dummies stay as they are, so that the comparison can still recognise them.
        double sum = 0;
        int64_t count = 0;
        for (std::size_t k = 0; k < v.size(); ++k)
            if (input[k] > -1e30f)
                sum += v[k], ++count;
        for (std::size_t k = 0; k < v.size(); ++k)
            if (input[k] > -1e30f)
                v[k] = float(v[k] - sum / double(count));
        return v;
    };
    TransformRun single_vrmi(field);
    ASSERT_EQ(single_vrmi.run(212, {10.0f, 60.0f}, 1, 10, 1, {0, 0, 0}), 0);
    close(about_mean(tx), about_mean(gridproc_test::read_ground(single_vrmi.dir.file("out_Bx.grd"), kLattice)), 1e-2, "Tx");
    TransformRun layer(field), vrmi_layer(field);
    // The third parameter is the thickness of the layer. Only the bit for the vertical component
    // is set, so that component must come out right without the other two.
    ASSERT_EQ(layer.run(205, {10.0f, 60.0f, 300.0f}, 1, 10, 1, {0, 0, 1 << 23}), 0);
    ASSERT_EQ(vrmi_layer.run(212, {10.0f, 60.0f, 300.0f}, 1, 10, 1, {0, 0, 0}), 0);
    close(about_mean(gridproc_test::read_ground(layer.dir.file("out_Tz.grd"), south)),
          about_mean(gridproc_test::read_ground(vrmi_layer.dir.file("out_Bz.grd"), kLattice)), 1e-2, "Tz of the layer");
    // The vertical integral of the total gradient is of the first order, also
    // from kept components after the second vertical integral.
    TransformRun asvi(field), after_vi2(field);
    ASSERT_EQ(asvi.run(205, {10.0f, 60.0f}, 1, 10, 1, {0, 0, 1 << 18}), 0);
    // Asks for the vertical integrals in the same run as the total gradient's. Components kept
    // from them must not enter the later item with a second integration.
    ASSERT_EQ(after_vi2.run(205, {10.0f, 60.0f}, 1, 10, 1, {0, 0, (1 << 10) | (1 << 16) | (1 << 18)}), 0);
    close(gridproc_test::read_ground(after_vi2.dir.file("out_ASVI.grd"), south),
          gridproc_test::read_ground(asvi.dir.file("out_ASVI.grd"), south), 1e-6, "ASVI");
}

// A level field but for one dummy: the vertical gradient is 0 at every valid
// node, so its range line has no span ("*,*") while its header holds 0 as both
// ends. An input of exactly -1e30 is valid in the items (the padding fills it
// as it fills a dummy); only values below it are dummies.
TEST(GridTransformTest, EnsembleItemOfEqualValuesHasNoRangeLine)
{
    const Lattice l{16, 12, 0.0, 0.0, 10.0, 10.0, -2};
    // Index of row times 16 plus column, with the southern row first. The two special nodes are
    // kept apart from each other and from the edges.
    const std::size_t hole = 4 * 16 + 5, bound = 8 * 16 + 11;
    auto input = [&](std::size_t k) { return k == hole ? -1e32f : k == bound ? -1e30f : 5.0f; };
    // Turns the coordinates back into the index, which is possible because the origin is 0 and the
    // spacing 10 in both directions.
    TransformRun set([&](double x, double y) { return input(std::size_t(y / 10.0) * 16 + std::size_t(x / 10.0)); }, l);
    ASSERT_EQ(set.run(205, {10.0f, 60.0f}, 1, 10, 0, {0, 0, (1 << 0) | (1 << 3)}), 0);
    Lattice south = l;
    south.kx = 1;
    const auto dz = gridproc_test::read_ground(set.dir.file("out_dz.grd"), south);
    const auto copy = gridproc_test::read_ground(set.dir.file("out_detrend.grd"), south);
    ASSERT_EQ(dz.size(), std::size_t{16 * 12});
    for (std::size_t k = 0; k < dz.size(); ++k) {
        // The expected gradient is exactly 0, also at the node holding -1e30. The padding replaced
        // that value before the transform, so it leaves no trace in the derivative.
        EXPECT_EQ(dz[k], k == hole ? -1e32f : 0.0f) << k;
        // The untransformed copy, in contrast, returns the value -1e30 itself.
        EXPECT_EQ(copy[k], input(k)) << k;
    }
    const std::string bytes = testsupport::TempDir::read(set.dir.file("out_dz.grd"));
    ASSERT_GE(bytes.size(), std::size_t{gridfile::kGeosoftHeaderBytes});
    std::array<std::uint8_t, gridfile::kGeosoftHeaderBytes> head{};
    std::copy_n(bytes.begin(), head.size(), head.begin());
    const gridfile::GeosoftHeader h = gridfile::decode_geosoft_header(head);
    EXPECT_EQ(h.zmin, 0.0f);
    EXPECT_EQ(h.zmax, 0.0f);
    const std::string log = testsupport::TempDir::read(set.dir.file("out_trs.log"));
    // The name takes 17 characters and 31 blanks, again 48. A grid whose two ends are equal has no
    // span, and the log shows asterisks in their place.
    EXPECT_NE(log.find("Transform: Vertical gradient" + std::string(31, ' ') + "\nTransformed data range : *,*\n"),
              std::string::npos);
}

TEST(GridTransformTest, DepthSeriesBlockModelHoldsEachLevelsContinuation)
{
    const Lattice l{64, 48, 1000.0, 5000.0, 25.0, 25.0, -2};
    const std::vector<Dipole> one = {{1800, 5600, 150, 1e11}};
    // One dummy in column 5 and row 7, counted from 0, to see that it stays one in the model.
    auto field = [&](double x, double y) {
        return (x == 1000 + 25 * 5 && y == 5000 + 25 * 7) ? -1e32f : float(dipole_field(one, 90, 0, x, y, 0));
    };
    TransformRun series(field, l);
    // Start 0, end 300, step 100: levels at 50, 150 and 250.
    ASSERT_EQ(series.run(114, {0.0f, 300.0f, 100.0f, 0.0f}, 1, 10, 0, {0, 0, 0}), 0);
    // This transform writes a set of model files named after the output, and no grid under the
    // output name itself.
    EXPECT_FALSE(std::filesystem::exists(series.out));
    for (const char* name : {"out.msh", "out.mod", "out_vgrad.mod", "out_theta.mod", "out_AS.mod", "out_hgrad.mod",
                             "out_extrema.dat"})
        EXPECT_TRUE(std::filesystem::exists(series.dir.file(name))) << name;
    // The mesh describes cells and not nodes. It starts half a cell outside the first node, at
    // 1000 - 12.5 and 5000 - 12.5, and has three layers of 100.
    EXPECT_EQ(testsupport::TempDir::read(series.dir.file("out.msh")),
              "      64      48       3\n"
              "      987.50     4987.50        0.00\n"
              "64*25.00\n48*25.00\n3*100.00\n");
    // In the model file the level runs fastest, then x, then y from the south. Taking index 1 of
    // the last axis gives the second level in ground order.
    const std::string script = "import numpy as np\n"
                               "m = np.loadtxt('" + series.dir.file("out.mod") + "').reshape(48, 64, 3)\n"
                               "for v in m[:, :, 1].ravel(): print('%.6g' % v)\n";
    const auto out = oracle::run_python(series.dir, script);
    ASSERT_TRUE(out.has_value()) << "python3-numpy is missing";
    const auto lines = oracle::lines_of(*out);
    ASSERT_EQ(lines.size(), 64u * 48u);
    // Level 2 (150 below the start) equals one continuation by 150 (the field
    // of the sources below that depth, seen from the surface).
    TransformRun single(field, l);
    ASSERT_EQ(single.run(101, {150.0f}), 0);
    const auto one_level = single.result(l);
    double diff = 0, norm = 0;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const double v = std::stod(lines[k]);
        // The dummy of the input must be one in the block model too. It is skipped in the sums,
        // since its size would hide any other difference.
        if (one_level[k] < -1e30f) {
            EXPECT_LT(v, -1e30) << k;
            continue;
        }
        diff += (v - one_level[k]) * (v - one_level[k]);
        norm += double(one_level[k]) * one_level[k];
    }
    EXPECT_LT(std::sqrt(diff / norm), 1e-4);
    const auto extrema = oracle::lines_of(testsupport::TempDir::read(series.dir.file("out_extrema.dat")));
    ASSERT_GE(extrema.size(), 1u);
    EXPECT_EQ(extrema[0], "X,Y,Z,grad");
    // A step of 0 or no layer is refused before any file.
    TransformRun refused(field, l);
    EXPECT_EQ(refused.run(114, {0.0f, 300.0f, 0.0f}, 1, 10, 0, {0, 0, 0}), -1010);
    // A step of 100 does not fit once between 0 and 50, so there would be no layer at all.
    EXPECT_EQ(refused.run(114, {0.0f, 50.0f, 100.0f}, 1, 10, 0, {0, 0, 0}), -1010);
    EXPECT_FALSE(std::filesystem::exists(refused.dir.file("out.msh")));
}

// The gradients, tilt, analytic signal, depth weighting and ridge table of a
// block model of whole numbers (exact in single precision and in the E12.5
// files) against numpy computing them from their definitions.
TEST(GridTransformTest, BlockModelGradientsMatchTheirDefinitions)
{
    // Layers from 2 to 14 grid units in steps of 4; the layer count rounds down.
    const std::tuple<float, float, float, int32_t> layers[] = {
        {0, 100, 10, 10}, {0, 106, 10, 10}, {0, 5, 10, 0}, {2, 14, 4, 3}, {0, 300, 0, 0},
        {0, 300, -10, 0}, {0, 1e8f, 1, -1}, {0, 10, 10, 1}};
    // The count is the span divided by the step, rounded down: 106 / 10 gives 10 and (14 - 2) / 4
    // gives 3. A step of 0 or below gives no layer, and a count too large to handle is reported as
    // -1.
    for (const auto& [start, end, step, count] : layers)
        EXPECT_EQ(transforms::depth_series_layers(start, end, step), count) << start << ' ' << end << ' ' << step;
    testsupport::TempDir dir;
    const int32_t nx = 24, ny = 20, nz = 3;
    // The limits are those of the outer nodes: 23 x 0.5 = 11.5 and 19 x 0.25 = 4.75. Different
    // spacings in x and y show an exchange of the two.
    const double dx = 0.5, dy = 0.25, xylim[4] = {1000.0, 1011.5, 2000.0, 2004.75};
    std::vector<float> model(std::size_t(nx) * ny * nz);
    std::mt19937 random(50);
    std::uniform_int_distribution<int> value(-40, 40);
    for (float& v : model)
        v = float(value(random));
    // Column (4, 3) from the south is a dummy on every level, (2, 5) on level 2 only.
    for (int k = 0; k < nz; ++k)
        model[std::size_t(k) * nx * ny + std::size_t(ny - 3) * nx + 3] = -1e32f;
    // The rows of the model run from north to south, so the fifth from the south is ny - 5. A
    // dummy on level 2 alone also removes the vertical gradient of level 1, which is the
    // difference between the two levels.
    model[std::size_t(1) * nx * ny + std::size_t(ny - 5) * nx + 1] = -1e32f;
    {
        // numpy gets the model as raw floats, so both sides start from the same bits.
        std::ofstream raw(dir.file("model.bin"), std::ios::binary);
        raw.write(reinterpret_cast<const char*>(model.data()), std::streamsize(model.size() * 4));
    }
    // Computes all the tables from their definitions in plain loops, without the shortcuts of the
    // program. It runs twice: with the word threshold it prints the number of ridges and their
    // median value, and with a number it compares the files in the folder. It then prints the
    // ridge count, whether each of the four directions lists a cell by itself, and the first
    // differences found.
    const std::string script =
        "import sys, numpy as np\n"
        "nx, ny, nz, dx, dy, x0, y0, start, step = 24, 20, 3, 0.5, 0.25, 1000.0, 2000.0, 2.0, 4.0\n"
        "folder, phase = sys.argv[1], sys.argv[2]\n"
        "raw = np.fromfile(folder + '/model.bin', dtype='<f4').reshape(nz, ny, nx)\n"
        "D = np.float32(-1e32)\n"
        "m = {(i, j, k): raw[k - 1, ny - j, i - 1] for i in range(1, nx + 1) for j in range(1, ny + 1) for k in range(1, nz + 1)}\n"
        "cells = sorted(m, key=lambda c: (c[1], c[0], c[2]))\n"
        "pres = lambda v: v > np.float32(-1e30)\n"
        "dz = step * dx\n"
        "xc = lambda i: x0 + (i - 1) * dx\n"
        "yc = lambda j: y0 + (j - 1) * dy\n"
        "g1 = {c: D for c in cells}; g2 = {c: D for c in cells}\n"
        "for (i, j, k) in cells:\n"
        "    if k < nz and pres(m[i, j, k]) and pres(m[i, j, k + 1]):\n"
        "        g1[i, j, k] = np.float32(float(m[i, j, k + 1] - m[i, j, k]) / -dz)\n"
        "    if 1 < i < nx and 1 < j < ny and all(pres(m[i + a, j + b, k]) for a in (-1, 0, 1) for b in (-1, 0, 1)):\n"
        "        sx = sum(float(m[i + 1, j + b, k] - m[i - 1, j + b, k]) for b in (-1, 0, 1))\n"
        "        sy = sum(float(m[i + a, j + 1, k] - m[i + a, j - 1, k]) for a in (-1, 0, 1))\n"
        "        gx, gy = sx / 3.0 / (xc(i + 1) - xc(i - 1)), sy / 3.0 / (yc(j + 1) - yc(j - 1))\n"
        "        g2[i, j, k] = np.float32(np.sqrt(gx * gx + gy * gy))\n"
        "theta = {}\n"
        "for c in cells:\n"
        "    a, h = g1[c], g2[c]\n"
        "    if not h > 0 or not pres(a) or not pres(h): theta[c] = D\n"
        "    elif abs(a) / 1000 > h: theta[c] = np.float32(90 if a >= 0 else -90)\n"
        "    else: theta[c] = np.float32(np.degrees(np.arctan(float(a) / float(h))))\n"
        "amp = dict(theta)\n"
        "for (i, j, k) in cells:\n"
        "    if k < nz and 1 < i < nx and 1 < j < ny:\n"
        "        a, h = g1[i, j, k], g2[i, j, k]\n"
        "        amp[i, j, k] = np.float32(np.hypot(float(a), float(h))) if pres(a) and pres(h) else D\n"
        "w = {(i, j, k): (g2[i, j, k] if g2[i, j, k] == D else np.float32(float(g2[i, j, k]) * (nz - k + 1))) for (i, j, k) in cells}\n"
        "def ridges(t):\n"
        "    out = []\n"
        "    for (i, j, k) in cells:\n"
        "        if not (1 < i < nx and 1 < j < ny): continue\n"
        "        g = lambda a, b: w[i + a, j + b, k]\n"
        "        if not (g(0, 0) >= t and pres(g(0, 0))): continue\n"
        "        if not all(pres(g(a, b)) for a in (-1, 0, 1) for b in (-1, 0, 1)): continue\n"
        "        ns = all(g(0, b) > g(-1, b) and g(0, b) > g(1, b) for b in (-1, 0, 1))\n"
        "        ew = all(g(a, 0) > g(a, -1) and g(a, 0) > g(a, 1) for a in (-1, 0, 1))\n"
        "        l1, l2 = max(g(-1, 1), g(1, -1)), max(g(-1, -1), g(1, 1))\n"
        "        sw = g(-1, -1) > l1 and g(0, 0) > l1 and g(1, 1) > l1\n"
        "        nw = g(-1, 1) > l2 and g(0, 0) > l2 and g(1, -1) > l2\n"
        "        if ns or ew or sw or nw: out.append((xc(i), yc(j), -(start + (k - 0.5) * step) * dx, float(g(0, 0)), (ns, ew, sw, nw)))\n"
        "    return out\n"
        "if phase == 'threshold':\n"
        "    values = sorted(r[3] for r in ridges(0.0))\n"
        "    print('%d %.9g' % (len(values), values[len(values) // 2]))\n"
        "    sys.exit(0)\n"
        "t = float(np.float32(float(phase)))\n"
        "bad = []\n"
        "def same(ours, want, what):\n"
        "    if abs(ours - want) > 6e-5 * abs(want) + 1e-30: bad.append('%s %r %r' % (what, ours, want))\n"
        "for name, want in (('out.mod', m), ('out_vgrad.mod', g1), ('out_theta.mod', theta), ('out_AS.mod', amp), ('out_hgrad.mod', w)):\n"
        "    ours = np.loadtxt(folder + '/' + name)\n"
        "    if ours.size != len(cells): bad.append(name + ' size'); continue\n"
        "    for v, c in zip(ours, cells): same(v, float(want[c]), '%s %r' % (name, c))\n"
        "lines = open(folder + '/out_extrema.dat').read().splitlines()\n"
        "want = ridges(t)\n"
        "if lines[0] != 'X,Y,Z,grad' or len(lines) - 1 != len(want): bad.append('extrema %d lines, %d wanted' % (len(lines) - 1, len(want)))\n"
        "else:\n"
        "    for line, r in zip(lines[1:], want):\n"
        "        if len(line) != 48 or any(line[p] != '.' for p in (9, 21, 33, 38)): bad.append('extrema layout ' + line)\n"
        "        got = [float(line[p:p + 12]) for p in (0, 12, 24, 36)]\n"
        "        for a, b in zip(got[:3], r[:3]): same(a, round(b, 2), 'extrema ' + line)\n"
        "        same(got[3], r[3], 'extrema ' + line)\n"
        "print('%d ridges' % len(want))\n"
        "only = [sum(1 for r in want if r[4][n] and sum(r[4]) == 1) for n in range(4)]\n"
        "print('alone: ' + ('each kind' if min(only) > 0 else repr(only)))\n"
        "print('\\n'.join(bad[:10]) if bad else 'same')\n";
    // The threshold: the median ridge value, so that one ridge lies on it.
    const auto threshold = oracle::run_python(dir, script, dir.path().string() + " threshold");
    ASSERT_TRUE(threshold.has_value()) << "python3-numpy is missing";
    std::istringstream in(*threshold);
    int ridges = 0;
    float t = 0;
    in >> ridges >> t;
    ASSERT_GE(ridges, 6) << *threshold;
    transforms::clear_filter_record();
    transforms::TrsParameterBlock& r = transforms::filter_record();
    // The record takes start, end, step and the threshold of the ridge table, counted from 1. The
    // first three are in units of dx, so a step of 4 makes layers 2 metres thick.
    r.p(1) = 2.0f, r.p(2) = 14.0f, r.p(3) = 4.0f, r.p(4) = t;
    ASSERT_EQ(transforms::trs_model_gradients(dir.file("out.grd"), nx, ny, nz, xylim, dx, dy, model), 0);
    transforms::clear_filter_record();
    // The mesh starts at the top of the first layer, 2 units down.
    EXPECT_EQ(testsupport::TempDir::read(dir.file("out.msh")),
              "      24      20       3\n"
              "      999.75     1999.88       -1.00\n"
              "24*0.50\n20*0.25\n3*2.00\n");
    // Nine digits carry the threshold to the script unchanged. One ridge lies exactly on it, and a
    // rounded number could push that ridge out on one side only.
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", double(t));
    const auto compared = oracle::run_python(dir, script, dir.path().string() + " " + text);
    ASSERT_TRUE(compared.has_value());
    const auto lines = oracle::lines_of(*compared);
    ASSERT_EQ(lines.size(), 3u) << *compared;
    // The threshold is the value in the middle of the sorted list and is itself included, so the
    // upper part remains: of 7 ridges these would be 7 - 3 = 4.
    EXPECT_EQ(lines[0], std::to_string(ridges - ridges / 2) + " ridges");
    // Each of the four ridge tests alone lists some cell of this model.
    EXPECT_EQ(lines[1], "alone: each kind");
    EXPECT_EQ(lines[2], "same");
}

TEST(GridTransformTest, MultilayerVrmiSumsItsLayers)
{
    auto field = [](double x, double y) { return float(dipole_field(kDipoles, 60, 10, x, y, 0)); };
    // Total thickness 700 with 50 cells: three layers from 100 thick, doubling.
    TransformRun multi(field);
    // The third option asks for several layers. They are 100, 200 and 400 thick, which adds up to
    // the 700 given, and the first is two cells.
    ASSERT_EQ(multi.run(212, {10.0f, 60.0f, 700.0f}, 1, 10, 0, {0, 0, 1}), 0);
    const std::string log = testsupport::TempDir::read(multi.dir.file("out_trs.log"));
    EXPECT_NE(log.find("VRMI multi layer:    3  100.00\n"), std::string::npos);
    // Its top layer alone: the single-layer VRMI of the band 0 .. 100.
    TransformRun top(field);
    ASSERT_EQ(top.run(212, {10.0f, 60.0f, 100.0f}, 1, 10, 0, {0, 0, 0}), 0);
    const auto sum = multi.result(), first = top.result();
    double larger = 0, total = 0;
    for (std::size_t k = 0; k < sum.size(); ++k) {
        ASSERT_TRUE(std::isfinite(sum[k]));
        EXPECT_GE(sum[k], 0.0f);
        // A thousandth is allowed for rounding. The share of nodes where the sum is at least as
        // large as the top layer is what counts, not each single node.
        larger += sum[k] >= first[k] * 0.999f ? 1 : 0;
        total += 1;
    }
    EXPECT_GT(larger / total, 0.99);
}

TEST(GridTransformTest, PanelDrawingListsEachOutlineClosedAndEachCentre)
{
    // Three by three panels over the extent 0..200 x 0..100: outlines named
    // by column and row (columns fastest), each closed by its first vertex
    // again, half a panel beyond the extent at the edges; then the centres.
    const double xylim[4] = {0.0, 200.0, 0.0, 100.0};
    std::ostringstream out;
    // The arguments after the limits are the centre of the extent, the number of panels on each
    // side of the middle one, and the distance between centres. One to each side makes three by
    // three.
    transforms::write_panels_dxf(out, xylim, 100.0, 50.0, 1, 1, 100.0, 50.0);
    const auto lines = oracle::lines_of(out.str());
    const std::vector<std::string> head = {"  0", "SECTION", "  2", "HEADER", "  9", "$EXTMIN", " 10", "       0.0",
                                           " 20", "       0.0", "  9", "$EXTMAX", " 10", "     200.0", " 20",
                                           "     100.0", "  0", "ENDSEC", "  0", "SECTION", "  2", "ENTITIES"};
    // A panel takes 6 lines for the start of its outline, 5 vertices of 8 lines and 4 lines for
    // its end, 50 in all. With 22 lines before them, 9 points of 8 lines and 4 closing lines the
    // drawing has 548.
    ASSERT_EQ(lines.size(), head.size() + 9 * (6 + 5 * 8 + 4) + 9 * 8 + 4);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(head.size())), head);
    const std::string names[9] = {"Panel_01_01 ", "Panel_02_01 ", "Panel_03_01 ", "Panel_01_02 ", "Panel_02_02 ",
                                  "Panel_03_02 ", "Panel_01_03 ", "Panel_02_03 ", "Panel_03_03 "};
    for (std::size_t p = 0; p < 9; ++p) {
        // Lines come in pairs, a code and then its value, so the values stand at odd distances
        // from the start of each entry. The layer name is on the fourth line and ends in a blank.
        const std::size_t at = head.size() + p * 50;
        EXPECT_EQ(lines[at + 1], "POLYLINE");
        EXPECT_EQ(lines[at + 3], names[p]);
        EXPECT_EQ(lines[at + 4], " 66");
        EXPECT_EQ(lines[at + 5], "  1");
        for (std::size_t v = 0; v < 5; ++v) {
            EXPECT_EQ(lines[at + 6 + 8 * v + 1], "VERTEX");
            EXPECT_EQ(lines[at + 6 + 8 * v + 3], names[p]);
        }
        EXPECT_EQ(lines[at + 46], "  0");
        EXPECT_EQ(lines[at + 47], "SEQEND");
        EXPECT_EQ(lines[at + 49], names[p]);
    }
    // The south-west outline: (-50, -25), (50, -25), (50, 25), (-50, 25), (-50, -25).
    const std::size_t first = head.size() + 6;
    const std::pair<const char*, const char*> corners[5] = {{"     -50.0", "     -25.0"}, {"      50.0", "     -25.0"},
                                                            {"      50.0", "      25.0"}, {"     -50.0", "      25.0"},
                                                            {"     -50.0", "     -25.0"}};
    for (std::size_t v = 0; v < 5; ++v) {
        EXPECT_EQ(lines[first + 8 * v + 5], corners[v].first) << v;
        EXPECT_EQ(lines[first + 8 * v + 7], corners[v].second) << v;
    }
    // The north-east outline ends half a panel beyond the extent: (150, 75) to (250, 125).
    const std::size_t last = head.size() + 8 * 50 + 6;
    EXPECT_EQ(lines[last + 5], "     150.0");
    EXPECT_EQ(lines[last + 7], "      75.0");
    EXPECT_EQ(lines[last + 2 * 8 + 5], "     250.0");
    EXPECT_EQ(lines[last + 2 * 8 + 7], "     125.0");
    // The centres, the first at the south-west corner and the last at the north-east one.
    const std::size_t points = head.size() + 9 * 50;
    const std::vector<std::string> sw = {"  0", "POINT", "  8", "Eval_points", " 10", "       0.0", " 20", "       0.0"};
    const std::vector<std::string> ne = {"  0", "POINT", "  8", "Eval_points", " 10", "     200.0", " 20", "     100.0"};
    // The points use the same order as the outlines, so the last of them is the north-east centre,
    // which lies on the corner of the extent itself.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(points),
                                       lines.begin() + static_cast<std::ptrdiff_t>(points + 8)), sw);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(points + 8 * 8),
                                       lines.begin() + static_cast<std::ptrdiff_t>(points + 9 * 8)), ne);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()),
              (std::vector<std::string>{"  0", "ENDSEC", "  0", "EOF"}));

    // A column or row number past 99 is "**"; a coordinate too wide for ten
    // characters is ten asterisks.
    const double wide[4] = {0.0, 2e9, 0.0, 100.0};
    std::ostringstream many;
    // Fifty panels on each side make 101 columns, so the last two numbers do not fit into two
    // digits. The eastern limit 2000000000.0 has 12 characters and does not fit into ten.
    transforms::write_panels_dxf(many, wide, 1e9, 50.0, 50, 1, 2e7, 50.0);
    const std::string text = many.str();
    EXPECT_NE(text.find("\nPanel_99_01 \n"), std::string::npos);
    EXPECT_NE(text.find("\nPanel_**_01 \n"), std::string::npos);
    EXPECT_EQ(text.find("Panel_100"), std::string::npos);
    EXPECT_NE(text.find("\n$EXTMAX\n 10\n**********\n 20\n     100.0\n"), std::string::npos);
}

TEST(GridTransformTest, PanelWiseReductionToThePoleMatchesSingleReductionsAtPanelCentres)
{
    // Inclination 40 .. 70 from west to east, and 8 less to 8 more from south
    // to north, declination 20: 21 x 21 direction nodes give 5 x 5 panels
    // over the extent, their centres 3200 apart from (4000, 4000).
    const Lattice directions{21, 21, -2400.0, -2400.0, 640.0, 640.0, 1};
    // At the middle of the extent the formula gives 40 + 15 + 0 = 55. It changes in both
    // directions, so each panel centre has an inclination that tells whether the right place was
    // read.
    auto inclination = [](double x, double y) {
        return float(40.0 + 30.0 * (x + 2400.0) / 12800.0 + 16.0 * (y - 4000.0) / 12800.0);
    };
    // A hole of dummies in the north-west stays a hole in the merged grid.
    auto field = [](double x, double y) {
        if (x > -2000 && x < -1500 && y > 9000 && y < 9500)
            return -1e32f;
        return float(dipole_field(kDipoles, 55, 20, x, y, 0));
    };
    TransformRun panels(field);
    gridproc_test::write_grid(panels.dir, "out_incl.grd", directions, gridproc_test::ground_values(directions, inclination));
    gridproc_test::write_grid(panels.dir, "out_decl.grd", directions,
                              gridproc_test::ground_values(directions, [](double, double) { return 20.0f; }));
    // The third option at 1 selects the variable directions, which are read from the two grids
    // lying beside the output under its name.
    ASSERT_EQ(panels.run(201, {20, 55, 20, 55}, 1, 10, 0, {0, 0, 1}), 0);
    const auto merged = panels.result();
    const std::string log = testsupport::TempDir::read(panels.dir.file("out_trs.log"));
    // A tenth of the 21 direction nodes is 2, so there are two panels on each side of the middle
    // one. The extent of 12800 is divided by the 4 gaps between 5 centres.
    EXPECT_NE(log.find("Total X panels:      5       3200.00\n"), std::string::npos);
    EXPECT_NE(log.find("Total Y panels:      5       3200.00\n"), std::string::npos);
    EXPECT_NE(log.find("eval grid: " + panels.dir.file("out_D000I000.grd") + "\nIncl,Decl:  0  0    55.00    20.00\n"),
              std::string::npos);
    // This centre is at x = 7200 and y = -2400: 40 + 22.5 - 8 = 54.5. The name holds the same
    // indices as the line below it, P01 for 1 and M02 for -2.
    EXPECT_NE(log.find("eval grid: " + panels.dir.file("out_DP01IM02.grd") + "\nIncl,Decl:  1 -2    54.50    20.00\n"),
              std::string::npos);
    EXPECT_NE(log.find("eval grid: " + panels.dir.file("out_DP02IP02.grd") + "\nIncl,Decl:  2  2    78.00    20.00\n"),
              std::string::npos);
    const auto ground = gridproc_test::ground_values(kLattice, field);
    int holes = 0;
    for (std::size_t k = 0; k < ground.size(); ++k)
        if (ground[k] < -1e30f) {
            EXPECT_EQ(merged[k], -1e32f) << k;
            ++holes;
        }
    EXPECT_GT(holes, 0);
    // Panel grid names by index: "000" for 0, P or M and two digits, "**" past 99.
    const std::pair<std::array<int32_t, 2>, const char*> names[] = {
        {{0, 0}, "mag_D000I000.grd"}, {{3, -1}, "mag_DP03IM01.grd"}, {{-1, -1}, "mag_DM01IM01.grd"},
        {{0, 2}, "mag_D000IP02.grd"}, {{1, 1}, "mag_DP01IP01.grd"},  {{100, -12}, "mag_DP**IM12.grd"}};
    for (const auto& [index, name] : names)
        EXPECT_EQ(transforms::panel_grid_name("mag", index[0], index[1]), name);
    // The node at a panel centre holds that panel's reduction alone: inside,
    // and on each edge of the extent, where the clamped stencil gives the
    // outermost panel the whole weight.
    const std::array<int, 2> centres[] = {{-2, 0}, {0, 0}, {2, 0}, {0, -2}, {0, 2}, {1, -1}};
    for (const auto& [ix, iy] : centres) {
        const double x = 4000.0 + ix * 3200.0, y = 4000.0 + iy * 3200.0;
        TransformRun single(field);
        const float inc = inclination(x, y);
        ASSERT_EQ(single.run(201, {20, inc, 20, inc}), 0);
        // For the middle panel this is row 128 and column 128. The centres fall on nodes, so no
        // interpolation is needed to compare.
        const std::size_t k = std::size_t((y + 2400.0) / 50.0) * kLattice.nx + std::size_t((x + 2400.0) / 50.0);
        // The reference is a complete single reduction with the direction of that panel, so the
        // panel grids must add no error of their own at these nodes.
        EXPECT_NEAR(merged[k], single.result()[k], 1e-4 * std::fabs(single.result()[k]) + 1e-3) << ix << " " << iy;
    }
    // No panel grid is left beside the output; the drawing is read by ezdxf.
    for (const auto& e : std::filesystem::directory_iterator(panels.dir.path()))
        EXPECT_EQ(e.path().filename().string().find("out_D"), std::string::npos) << e.path();
    const auto dxf = oracle::run_python(panels.dir, "import ezdxf\n"
                                                    "d = ezdxf.readfile('" + panels.dir.file("out_panels.dxf") + "')\n"
                                                    "m = d.modelspace()\n"
                                                    "print(len(m.query('POLYLINE')), len(m.query('POINT')))\n"
                                                    "p = m.query('POLYLINE')[0]\n"
                                                    "print(repr(p.dxf.layer), [tuple(v.dxf.location)[:2] for v in p.vertices][2])\n"
                                                    "c = [tuple(q.dxf.location)[:2] for q in m.query('POINT')]\n"
                                                    "print(c[0], c[-1], c[7])\n");
    ASSERT_TRUE(dxf.has_value()) << "python3-ezdxf is missing";
    const auto lines = oracle::lines_of(*dxf);
    ASSERT_EQ(lines.size(), 3u);
    // Five by five panels, each with an outline and a centre.
    EXPECT_EQ(lines[0], "25 25");
    EXPECT_EQ(lines[1], "'Panel_01_01 ' (-800.0, -800.0)");
    // The centres from the south-west corner to the north-east one, columns fastest.
    EXPECT_EQ(lines[2], "(-2400.0, -2400.0) (10400.0, 10400.0) (4000.0, 800.0)");
    // A missing, short or corrupt direction grid: -1032 before any panel, no output.
    std::filesystem::remove(panels.dir.file("out.grd"));
    namespace f = gridfile::geosoft_field;
    const std::string decl = panels.dir.file("out_decl.grd");
    // Overwrites one value in the header of the declination grid at a given byte, and leaves the
    // length of the file and everything else as it was.
    auto patch = [&decl](std::size_t at, const auto& value) {
        std::fstream f(decl, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(std::streamoff(at));
        f.write(reinterpret_cast<const char*>(&value), sizeof value);
    };
    const std::pair<const char*, std::function<void()>> spoiled[] = {
        {"no columns", [&] { patch(f::NE, int32_t{0}); }},
        {"no rows", [&] { patch(f::NV, int32_t{0}); }},
        {"2^30 nodes", [&] { patch(f::NE, int32_t{1} << 15), patch(f::NV, int32_t{1} << 15); }},
        {"column spacing 0", [&] { patch(f::DE, 0.0); }},
        {"row spacing NaN", [&] { patch(f::DV, std::nan("")); }},
        {"west edge infinite", [&] { patch(f::X0, HUGE_VAL); }},
        {"south edge NaN", [&] { patch(f::Y0, std::nan("")); }},
        {"values cut short", [&] { std::filesystem::resize_file(decl, gridfile::kGeosoftHeaderBytes + 4 * 21 * 20); }},
    };
    for (const auto& [what, spoil] : spoiled) {
        // The grid is written anew for each case, so that only one fault is present at a time.
        gridproc_test::write_grid(panels.dir, "out_decl.grd", directions,
                                  gridproc_test::ground_values(directions, [](double, double) { return 20.0f; }));
        spoil();
        EXPECT_EQ(panels.run(201, {20, 55, 20, 55}, 1, 10, 0, {0, 0, 1}), -1032) << what;
        EXPECT_FALSE(std::filesystem::exists(panels.out)) << what;
    }
    std::filesystem::resize_file(panels.dir.file("out_decl.grd"), 10);
    EXPECT_EQ(panels.run(201, {20, 55, 20, 55}, 1, 10, 0, {0, 0, 1}), -1032);
    EXPECT_FALSE(std::filesystem::exists(panels.out));
    std::filesystem::remove(panels.dir.file("out_incl.grd"));
    EXPECT_EQ(panels.run(201, {20, 55, 20, 55}, 1, 10, 0, {0, 0, 1}), -1032);
    // A direction grid of 120 x 12 nodes: at most 9 half counts, 19 x 3 panels.
    const Lattice small{48, 40, 0.0, 0.0, 50.0, 50.0, -2};
    const Lattice wide{120, 12, 0.0, 0.0, 20.0, 170.0, 1};
    TransformRun many(field, small);
    gridproc_test::write_grid(many.dir, "out_incl.grd", wide, gridproc_test::ground_values(wide, [](double, double) { return 55.0f; }));
    gridproc_test::write_grid(many.dir, "out_decl.grd", wide, gridproc_test::ground_values(wide, [](double, double) { return 20.0f; }));
    ASSERT_EQ(many.run(201, {20, 55, 20, 55}, 1, 10, 0, {0, 0, 1}), 0);
    // Of 120 columns a tenth would be 12, but 9 is the limit, which gives 19 panels. Twelve rows
    // give 1 and so 3 panels. The distances are 2350 / 18 = 130.56 and 1950 / 2 = 975.
    const std::string many_log = testsupport::TempDir::read(many.dir.file("out_trs.log"));
    EXPECT_NE(many_log.find("Total X panels:     19        130.56\n"), std::string::npos);
    EXPECT_NE(many_log.find("Total Y panels:      3        975.00\n"), std::string::npos);

    // The counts over an extent twice as wide as tall (4000 x 2000): from the
    // declination grid's size (a tenth of its columns and rows, at least 1),
    // or, from P5 = 3 on, trunc((P5 - 1) / 2) columns either side and rows
    // that make the panels about as tall as they are wide.
    struct Counts {
        int32_t columns, rows;
        float p5;
        int32_t nx_panels;
        const char* wx;
        int32_t ny_panels;
        const char* wy;
    };
    // With 25 x 95 direction nodes the half counts are 2 and 9, so there are 5 and 19 panels. At
    // P5 = 7 it is trunc(6 / 2) = 3, so 7 columns are 666.67 apart and 3 rows 1000. The pair 2.9
    // and 3.0 shows where the rule changes.
    const Counts counts[] = {
        {25, 95, 0.0f, 5, "1000.00", 19, "111.11"}, {19, 9, 0.0f, 3, "2000.00", 3, "1000.00"},
        {30, 20, 2.9f, 7, "666.67", 5, "500.00"},   {30, 20, 3.0f, 3, "2000.00", 3, "1000.00"},
        {30, 20, 4.0f, 3, "2000.00", 3, "1000.00"}, {30, 20, 7.0f, 7, "666.67", 3, "1000.00"},
        {30, 20, 12.0f, 11, "400.00", 5, "500.00"},
    };
    const Lattice oblong{81, 41, 0.0, 0.0, 50.0, 50.0, -2};
    TransformRun shaped(field, oblong);
    for (const Counts& c : counts) {
        // The spacing is chosen so that the direction grid always covers the whole 4000 x 2000,
        // whatever its number of nodes. Only the counts then differ from case to case.
        const Lattice d{c.columns, c.rows, 0.0, 0.0, 4000.0 / (c.columns - 1), 2000.0 / (c.rows - 1), -2};
        gridproc_test::write_grid(shaped.dir, "out_incl.grd", d, gridproc_test::ground_values(d, [](double, double) { return 55.0f; }));
        gridproc_test::write_grid(shaped.dir, "out_decl.grd", d, gridproc_test::ground_values(d, [](double, double) { return 20.0f; }));
        ASSERT_EQ(shaped.run(201, {20, 55, 20, 55, c.p5}, 1, 10, 0, {0, 0, 1}), 0) << c.p5;
        const std::string text = testsupport::TempDir::read(shaped.dir.file("out_trs.log"));
        char x_line[64], y_line[64];
        std::snprintf(x_line, sizeof x_line, "Total X panels: %6d%14s\n", c.nx_panels, c.wx);
        std::snprintf(y_line, sizeof y_line, "Total Y panels: %6d%14s\n", c.ny_panels, c.wy);
        EXPECT_NE(text.find(x_line), std::string::npos) << c.columns << "x" << c.rows << " P5 " << c.p5 << "\n" << text;
        EXPECT_NE(text.find(y_line), std::string::npos) << c.columns << "x" << c.rows << " P5 " << c.p5;
    }
    // A drawing that cannot be written stops either panel-wise transform before
    // any panel, with its failure on the log and no output.
    std::filesystem::remove(shaped.out);
    std::filesystem::remove(shaped.dir.file("out_panels.dxf"));
    // A folder with the name of the drawing makes it impossible to open the file for writing, even
    // for a process that may write anywhere.
    std::filesystem::create_directory(shaped.dir.file("out_panels.dxf"));
    struct Refusal {
        int32_t filter;
        std::vector<float> params;
        std::vector<int32_t> iopt;
        int32_t status;
        const char* line;
    };
    for (const Refusal& r : {Refusal{201, {20, 55, 20, 55}, {0, 0, 1}, -1032, "variable RTP failed: "},
                             Refusal{212, {10, 60, 0, 0, 0, 5}, {0, 0, 0}, -1033, "Variable direction VRMI failed: "}}) {
        EXPECT_EQ(shaped.run(r.filter, r.params, 1, 10, 0, r.iopt), r.status) << r.filter;
        EXPECT_FALSE(std::filesystem::exists(shaped.out)) << r.filter;
        const std::string text = testsupport::TempDir::read(shaped.dir.file("out_trs.log"));
        EXPECT_NE(text.find(r.line), std::string::npos) << text;
        // Both transforms start the log line of a panel with this word, so its absence shows that
        // no panel was begun.
        EXPECT_EQ(text.find("eval "), std::string::npos) << r.filter;
    }
}

TEST(GridTransformTest, PanelWiseComponentsGiveTheirMagnitudeAboutTheMeans)
{
    // Twelve nodes 1200 apart reach from -2400 to 10800, a little beyond the input. A tenth of 12
    // is 1, which leads to 3 x 3 panels.
    const Lattice directions{12, 12, -2400.0, -2400.0, 1200.0, 1200.0, -2};
    auto field = [](double x, double y) { return float(dipole_field(kDipoles, 60, 10, x, y, 0)); };
    // A hole of dummies in the south-east: a dummy in each component and in the output.
    auto holed = [&field](double x, double y) {
        return x > 8000 && x < 8400 && y > -1000 && y < -700 ? -1e32f : field(x, y);
    };
    TransformRun run(holed);
    gridproc_test::write_grid(run.dir, "out_incl.grd", directions,
                              gridproc_test::ground_values(directions, [](double, double) { return 60.0f; }));
    gridproc_test::write_grid(run.dir, "out_decl.grd", directions,
                              gridproc_test::ground_values(directions, [](double, double) { return 10.0f; }));
    // The sixth parameter above 0 selects the panel-wise form of filter 212. Its component files
    // end in _Tx, _Ty and _Tz, while the single form writes _Bx, _By and _Bz.
    ASSERT_EQ(run.run(212, {10, 60, 0, 0, 0, 5}, 1, 10, 0, {0, 0, 0}), 0);
    const auto tx = gridproc_test::read_ground(run.dir.file("out_Tx.grd"), kLattice);
    const auto ty = gridproc_test::read_ground(run.dir.file("out_Ty.grd"), kLattice);
    const auto tz = gridproc_test::read_ground(run.dir.file("out_Tz.grd"), kLattice);
    const auto out = run.result();
    const auto ground = gridproc_test::ground_values(kLattice, holed);
    double m[3] = {};
    int holes = 0;
    for (std::size_t k = 0; k < out.size(); ++k) {
        // The hole is judged by the input, so the test also notices a valid node that was turned
        // into a dummy: its value would spoil the mean.
        if (ground[k] < -1e30f) {
            EXPECT_EQ(tx[k], -1e32f) << k;
            EXPECT_EQ(ty[k], -1e32f) << k;
            EXPECT_EQ(tz[k], -1e32f) << k;
            EXPECT_EQ(out[k], -1e32f) << k;
            ++holes;
            continue;
        }
        m[0] += tx[k], m[1] += ty[k], m[2] += tz[k];
    }
    EXPECT_GT(holes, 0);
    // The number of nodes without the holes is the divisor, as the dummies were not added to the
    // sums.
    for (double& v : m)
        v /= double(out.size() - static_cast<std::size_t>(holes));
    for (std::size_t k = 0; k < out.size(); k += 101)
        if (ground[k] > -1e30f) {
            // The components are stored with their means still in them, but the magnitude is
            // formed without. The means computed here must therefore be the same as those the
            // program subtracted.
            EXPECT_NEAR(out[k], std::sqrt((tx[k] - m[0]) * (tx[k] - m[0]) + (ty[k] - m[1]) * (ty[k] - m[1]) +
                                          (tz[k] - m[2]) * (tz[k] - m[2])),
                        1e-3 * out[k] + 1e-3) << k;
        }
    // With one direction everywhere the x component equals the single VRMI's
    // (which has its mean removed).
    TransformRun single(holed);
    ASSERT_EQ(single.run(212, {10, 60}, 1, 10, 0, {0, 0, 0}), 0);
    const auto bx = gridproc_test::read_ground(single.dir.file("out_Bx.grd"), kLattice);
    double bx_mean = 0;
    for (std::size_t k = 0; k < bx.size(); ++k)
        if (ground[k] > -1e30f)
            bx_mean += bx[k] / double(bx.size() - static_cast<std::size_t>(holes));
    double diff = 0, norm = 0;
    for (std::size_t k = 0; k < bx.size(); ++k) {
        if (ground[k] < -1e30f)
            continue;
        // Both grids are compared about their own means. Merging panels must change nothing when
        // all of them have the same direction, so a thousandth is allowed.
        const double d = (tx[k] - m[0]) - (bx[k] - bx_mean);
        diff += d * d;
        norm += double(bx[k]) * bx[k];
    }
    EXPECT_LT(std::sqrt(diff / norm), 1e-3);
    // 12 x 12 direction nodes give 3 x 3 panels: nine panel transforms logged for the first component.
    const std::string log = testsupport::TempDir::read(run.dir.file("out_trs.log"));
    EXPECT_NE(log.find("Inclination grid: "), std::string::npos);
    EXPECT_NE(log.find("Total X panels:      3       6400.00\n"), std::string::npos);
    EXPECT_NE(log.find("Total Y panels:      3       6400.00\n"), std::string::npos);
    // Each panel's line names its centre: the south-west corner first, the north-east one last.
    EXPECT_NE(log.find("eval panel grid: " + run.dir.file("out_DM01IM01.grd") +
                       "\nIncl,Decl: -1 -1   -2400.0   -2400.0    60.00    10.00\n"),
              std::string::npos);
    EXPECT_NE(log.find("eval panel grid: " + run.dir.file("out_DP01IP01.grd") +
                       "\nIncl,Decl:  1  1   10400.0   10400.0    60.00    10.00\n"),
              std::string::npos);
    EXPECT_NE(log.find("Incl,Decl:  0 -1    4000.0   -2400.0"), std::string::npos);
    int evals = 0;
    // Counts the lines by searching on from one character after each hit. Although three
    // components are made, the nine panels are listed only once.
    for (std::size_t at = log.find("eval panel grid: "); at != std::string::npos; at = log.find("eval panel grid: ", at + 1))
        ++evals;
    EXPECT_EQ(evals, 9);
}
