// Golub-Reinsch SVD against numpy.linalg.svd: singular values, reconstruction,
// order, zero columns, right-hand sides, and non-finite input.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "numlib/geomodel/SVD_DECOMPOSE.h"
#include "numlib/tests/GeomodelTesting.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

struct Svd {
    std::vector<float> w, u, v, a;
    bool settled = false;
};

// Decomposes an M x N matrix (column-major) with NB right-hand sides after it.
Svd decompose(std::vector<float> a, int32_t m, int32_t n, int32_t nb = 0, bool vectors = true) {
    Svd s;
    s.w.assign(n, 0.0f);
    s.u.assign(static_cast<size_t>(m) * n, 7.0f);
    s.v.assign(static_cast<size_t>(n) * n, 7.0f);
    std::vector<float> d(n), e(n), work(n);
    const int32_t nc = vectors ? n : 0;
    s.settled = geomodel::SVD_DECOMPOSE(a.data(), m, n, m, n, nb, nc, nc, s.w.data(), s.u.data(), s.v.data(), d.data(),
                                        e.data(), work.data());
    s.a = a;
    return s;
}

// Largest |U diag(W) V^T - A|.
double reconstruction_error(const Svd& s, const std::vector<float>& a, int m, int n) {
    double worst = 0.0;
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j) {
            double sum = 0.0;
            for (int k = 0; k < n; ++k) sum += static_cast<double>(s.u[k * m + i]) * s.w[k] * s.v[k * n + j];
            worst = std::max(worst, std::fabs(sum - a[j * m + i]));
        }
    return worst;
}

std::vector<float> test_matrix(int m, int n) {
    std::vector<float> a(static_cast<size_t>(m) * n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < m; ++i) a[j * m + i] = static_cast<float>(std::sin(0.7 * i * i + 1.9 * j) * (1 + j));
    return a;
}

} // namespace

TEST(SVD_DECOMPOSE, AgreesWithNumpy) {
    for (auto [m, n] : {std::pair{8, 5}, std::pair{5, 5}, std::pair{30, 7}, std::pair{3, 1}}) {
        const std::vector<float> a = test_matrix(m, n);
        std::ostringstream text;
        text.precision(9);
        for (float x : a) text << x << ' ';
        testsupport::TempDir dir;
        const std::string data = dir.write("a.txt", text.str());
        const auto out = oracle::run_python(
            dir,
            "import sys\nimport numpy as np\nm, n = int(sys.argv[2]), int(sys.argv[3])\n"
            "a = np.array(open(sys.argv[1]).read().split(), dtype=float).reshape(n, m).T\n"
            "print(' '.join(repr(float(v)) for v in np.linalg.svd(a, compute_uv=False)))\n",
            "'" + data + "' " + std::to_string(m) + " " + std::to_string(n));
        ASSERT_TRUE(out.has_value()) << "numpy oracle did not run";
        const std::vector<double> w = geomodel_testing::numbers_of(*out);
        ASSERT_EQ(w.size(), static_cast<size_t>(n));
        const Svd s = decompose(a, m, n);
        ASSERT_TRUE(s.settled);
        for (int k = 0; k < n; ++k) EXPECT_NEAR(s.w[k], w[k], 1e-5 * w[0]) << m << "x" << n << " value " << k;
        for (int k = 1; k < n; ++k) EXPECT_GE(s.w[k - 1], s.w[k]);
        EXPECT_LT(reconstruction_error(s, a, m, n), 2e-5 * w[0]);
        // U's and V's columns are orthonormal.
        for (int p = 0; p < n; ++p)
            for (int q = 0; q < n; ++q) {
                double uu = 0.0, vv = 0.0;
                for (int i = 0; i < m; ++i) uu += s.u[p * m + i] * s.u[q * m + i];
                for (int i = 0; i < n; ++i) vv += s.v[p * n + i] * s.v[q * n + i];
                EXPECT_NEAR(uu, p == q ? 1.0 : 0.0, 1e-5);
                EXPECT_NEAR(vv, p == q ? 1.0 : 0.0, 1e-5);
            }
    }
}

TEST(SVD_DECOMPOSE, ZeroColumnsTiesAndSigns) {
    // A zero column gives a zero singular value, last.
    std::vector<float> a = test_matrix(6, 4);
    for (int i = 0; i < 6; ++i) a[1 * 6 + i] = 0.0f;
    const Svd z = decompose(a, 6, 4);
    EXPECT_NEAR(z.w[3], 0.0f, 1e-6 * z.w[0]);
    EXPECT_LT(reconstruction_error(z, a, 6, 4), 1e-5);
    // A diagonal matrix with a negative entry and a tie: |values| sorted, the
    // matrix reproduced.
    std::vector<float> d = {2.0f, 0, 0, 0, -3.0f, 0, 0, 0, 2.0f};
    const Svd s = decompose(d, 3, 3);
    EXPECT_EQ(s.w, (std::vector<float>{3.0f, 2.0f, 2.0f}));
    EXPECT_LT(reconstruction_error(s, d, 3, 3), 1e-6);
    // A single non-zero entry carries its sign in U.
    std::vector<float> one = {0.0f, -5.0f, 0.0f};
    const Svd o = decompose(one, 3, 1);
    EXPECT_EQ(o.w[0], 5.0f);
    EXPECT_LT(reconstruction_error(o, one, 3, 1), 1e-6);
}

TEST(SVD_DECOMPOSE, RightHandSidesAndUnformedVectors) {
    const int m = 7, n = 4, nb = 2;
    std::vector<float> a = test_matrix(m, n);
    std::vector<float> with_b = a;
    for (int c = 0; c < nb; ++c)
        for (int i = 0; i < m; ++i) with_b.push_back(static_cast<float>(std::cos(i + 3.0 * c)));
    const Svd s = decompose(with_b, m, n, nb);
    for (int c = 0; c < nb; ++c)
        for (int k = 0; k < n; ++k) {
            double utb = 0.0;
            for (int i = 0; i < m; ++i) utb += s.u[k * m + i] * std::cos(i + 3.0 * c);
            EXPECT_NEAR(s.a[(n + c) * m + k], utb, 1e-5) << c << " " << k;
        }
    // Without U and V: the same W, U and V untouched.
    const Svd bare = decompose(a, m, n, 0, false);
    for (int k = 0; k < n; ++k) EXPECT_NEAR(bare.w[k], s.w[k], 1e-6 * s.w[0]);
    EXPECT_EQ(bare.u, std::vector<float>(m * n, 7.0f));
    EXPECT_EQ(bare.v, std::vector<float>(n * n, 7.0f));
    // SVD_UWV is the same decomposition.
    std::vector<float> copy = a, w(n), u(m * n), v(n * n), work(3 * n);
    ASSERT_TRUE(geomodel::SVD_UWV(copy.data(), m, n, w.data(), u.data(), v.data(), work.data()));
    for (int k = 0; k < n; ++k) EXPECT_EQ(w[k], s.w[k]);
}

// Not-a-number entries cannot settle: the decomposition stops after its sweep
// limit instead of running on.
TEST(SVD_DECOMPOSE, NonFiniteInputStopsAtTheSweepLimit) {
    std::vector<float> a = test_matrix(5, 3);
    a[4] = NAN;
    EXPECT_FALSE(decompose(a, 5, 3).settled);
    a[4] = INFINITY;
    EXPECT_FALSE(decompose(a, 5, 3).settled);
}
