// Levenberg-Marquardt (LMDIF1 and its steps) and the damped-SVD fitter NLSQ:
// minima against scipy.optimize.least_squares(method='lm'), MINPACK's published
// test problems, batches, the difference steps, QRFAC / LMPAR / QRSOLV against
// numpy and scipy, and bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "numlib/geomodel/LMDIF1.h"
#include "numlib/geomodel/NLSQ.h"
#include "numlib/tests/GeomodelTesting.h"
#include "quantrel.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

// The residual routines see the problem through these (a C routine has no closure).
struct Problem {
    int calls = 0;
    int jacobian_calls = 0;
    int stop_after = -1;       // set IFLAG -7 at this call
    bool zero_flag = false;    // set IFLAG 0 at every call (not a stop)
    bool nan_residuals = false;
    float scale = 1.0f;        // residual units
    std::vector<float> seen;   // parameter 1 of every call
};
Problem problem;

// A buried sphere's gravity along a profile: parameters x0, depth, mass term.
constexpr int kProfile = 41;
float profile_x(int i) { return -200.0f + 10.0f * i; }
double sphere_g(double x, double x0, double depth, double mass) {
    const double r2 = (x - x0) * (x - x0) + depth * depth;
    return mass * depth / (r2 * std::sqrt(r2));
}
double observed(int i) { return sphere_g(profile_x(i), 12.0, 40.0, 5000.0) + 1e-4 * std::sin(1.7 * i); }

void sphere_residuals(const int32_t* m, const int32_t*, float* x, float* fvec, int32_t* iflag) {
    ++problem.calls;
    if (*iflag == 2) ++problem.jacobian_calls;
    problem.seen.push_back(x[0]);
    if (problem.stop_after > 0 && problem.calls >= problem.stop_after) {
        *iflag = -7;
        return;
    }
    if (problem.zero_flag) *iflag = 0;
    for (int i = 0; i < *m; ++i)
        fvec[i] = problem.nan_residuals
                      ? NAN
                      : problem.scale * static_cast<float>(sphere_g(profile_x(i), x[0], x[1], x[2]) - observed(i));
}

// Rosenbrock (MINPACK test problem 4 of More, Garbow and Hillstrom): m = n = 2.
void rosenbrock(const int32_t*, const int32_t*, float* x, float* fvec, int32_t*) {
    ++problem.calls;
    fvec[0] = 10.0f * (x[1] - x[0] * x[0]);
    fvec[1] = 1.0f - x[0];
}

// Bard (problem 8): m = 15, n = 3.
const float kBardY[15] = {0.14f, 0.18f, 0.22f, 0.25f, 0.29f, 0.32f, 0.35f, 0.39f,
                          0.37f, 0.58f, 0.73f, 0.96f, 1.34f, 2.10f, 4.39f};
void bard(const int32_t*, const int32_t*, float* x, float* fvec, int32_t*) {
    ++problem.calls;
    for (int i = 1; i <= 15; ++i) {
        const float u = static_cast<float>(i), v = static_cast<float>(16 - i), w = std::min(u, v);
        fvec[i - 1] = kBardY[i - 1] - (x[0] + u / (x[1] * v + x[2] * w));
    }
}

void zero_residuals(const int32_t* m, const int32_t*, float*, float* fvec, int32_t*) {
    ++problem.calls;
    for (int i = 0; i < *m; ++i) fvec[i] = 0.0f;
}

// A parameter table with wide bounds and typical sizes 0.
std::vector<float> table(const std::vector<float>& start) {
    const size_t n = start.size();
    std::vector<float> x(4 * n, 0.0f);
    for (size_t j = 0; j < n; ++j) {
        x[j] = start[j];
        x[n + j] = -1e30f;
        x[2 * n + j] = 1e30f;
    }
    return x;
}

struct Fit {
    std::vector<float> x, fvec;
    int32_t info = 99, iter = 0;
    float par = 0, xnorm = 0, fnorm = 0, gnorm = 0, delta = 0;
};

// Runs LMDIF1 from `start` in batches of `nbatch` until a final status.
Fit lm_fit(QUANTREL_FCN fcn, int32_t m, const std::vector<float>& start, int32_t nbatch, int* calls_made = nullptr) {
    problem = Problem{};
    Fit f;
    f.x = table(start);
    f.fvec.assign(m, 0.0f);
    int32_t n = static_cast<int32_t>(start.size()), iflag = 1;
    fcn(&m, &n, f.x.data(), f.fvec.data(), &iflag);
    const float tol = 1e-5f, spare = 0.0f;
    for (int round = 0; round < 10000; ++round) {
        LMDIF1(fcn, &m, &n, f.x.data(), f.fvec.data(), &tol, &f.info, &f.iter, &nbatch, &f.par, &f.xnorm, &f.fnorm,
               &f.gnorm, &f.delta, &spare);
        if (f.info != 0) break;
    }
    if (calls_made) *calls_made = problem.calls;
    return f;
}

// scipy's Levenberg-Marquardt on the same residuals (in double).
std::vector<double> scipy_minimum(const std::string& residuals, const std::string& start) {
    testsupport::TempDir dir;
    const std::string script = "import numpy as np\nfrom scipy.optimize import least_squares\n" + residuals +
                               "\nr = least_squares(f, np.array(" + start +
                               ", dtype=float), method='lm', xtol=1e-14, ftol=1e-14, gtol=1e-14)\n"
                               "print(' '.join(repr(float(v)) for v in r.x))\n";
    const auto out = oracle::run_python(dir, script);
    EXPECT_TRUE(out.has_value()) << "scipy oracle did not run";
    return geomodel_testing::numbers_of(out.value_or(""));
}

const char* kSphereScipy = R"PY(
xs = -200.0 + 10.0 * np.arange(41, dtype=np.float32).astype(float)
def g(x, x0, d, m):
    r2 = (x - x0) ** 2 + d * d
    return m * d / (r2 * np.sqrt(r2))
obs = g(xs, 12.0, 40.0, 5000.0) + 1e-4 * np.sin(1.7 * np.arange(41))
def f(p):
    return g(xs, p[0], p[1], p[2]) - obs
)PY";

} // namespace

TEST(LMDIF1, BuriedSphereReachesScipysMinimum) {
    const std::vector<double> expected = scipy_minimum(kSphereScipy, "[0.0, 25.0, 2000.0]");
    ASSERT_EQ(expected.size(), 3u);
    const Fit f = lm_fit(sphere_residuals, kProfile, {0.0f, 25.0f, 2000.0f}, 1000);
    EXPECT_GE(f.info, 1);
    EXPECT_LE(f.info, 4);
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(f.x[j], expected[j], 2e-3 * std::fabs(expected[j]) + 1e-3) << j;
    EXPECT_NEAR(f.fnorm, geomodel::euclidean_norm(kProfile, f.fvec.data()), 1e-9);
}

TEST(LMDIF1, MinpackTestProblems) {
    const Fit rosen = lm_fit(rosenbrock, 2, {-1.2f, 1.0f}, 1000);
    EXPECT_GE(rosen.info, 1);
    EXPECT_NEAR(rosen.x[0], 1.0f, 1e-4);
    EXPECT_NEAR(rosen.x[1], 1.0f, 2e-4);

    const std::vector<double> expected = scipy_minimum(R"PY(
y = np.array([0.14,0.18,0.22,0.25,0.29,0.32,0.35,0.39,0.37,0.58,0.73,0.96,1.34,2.10,4.39])
u = np.arange(1, 16.0); v = 16 - u; w = np.minimum(u, v)
def f(x):
    return y - (x[0] + u / (x[1] * v + x[2] * w))
)PY",
                                                       "[1.0, 1.0, 1.0]");
    ASSERT_EQ(expected.size(), 3u);
    const Fit b = lm_fit(bard, 15, {1.0f, 1.0f, 1.0f}, 1000);
    EXPECT_GE(b.info, 1);
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(b.x[j], expected[j], 2e-3 * std::fabs(expected[j])) << j;
    EXPECT_NEAR(b.fnorm * b.fnorm, 8.21487e-3, 1e-6); // the published sum of squares
}

TEST(LMDIF1, BatchesOfOneIterationReachTheSameOptimum) {
    const Fit whole = lm_fit(sphere_residuals, kProfile, {0.0f, 25.0f, 2000.0f}, 1000);
    const Fit batches = lm_fit(sphere_residuals, kProfile, {0.0f, 25.0f, 2000.0f}, 1);
    EXPECT_EQ(batches.info, whole.info);
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(batches.x[j], whole.x[j], 1e-3 * std::fabs(whole.x[j]) + 1e-3);
    EXPECT_GT(batches.iter, 1);
}

TEST(LMDIF1, ZeroResidualsEndAfterOneJacobian) {
    int calls = 0;
    const Fit f = lm_fit(zero_residuals, 5, {1.0f, 2.0f}, 1, &calls);
    EXPECT_EQ(f.info, 4);
    EXPECT_EQ(calls, 1 + 2); // the caller's start and one Jacobian
    EXPECT_EQ(f.x[0], 1.0f);
    EXPECT_EQ(f.iter, 0);
}

TEST(LMDIF1, BadArgumentsAndAStoppingResidualRoutine) {
    struct Case {
        int32_t m, n;
        float tol;
        int32_t nbatch;
    };
    for (const Case& c : {Case{2, 3, 0.0f, 1}, Case{3, 0, 0.0f, 1}, Case{3, 2, -1.0f, 1}, Case{3, 2, 0.0f, 0}}) {
        problem = Problem{};
        std::vector<float> x = table({1.0f, 2.0f, 3.0f}), fvec(3, 1.0f);
        const std::vector<float> before = x;
        int32_t info = 99, iter = 0;
        float par = 0, xnorm = 0, fnorm = 0, gnorm = 0, delta = 0, spare = 0;
        LMDIF1(sphere_residuals, &c.m, &c.n, x.data(), fvec.data(), &c.tol, &info, &iter, &c.nbatch, &par, &xnorm,
               &fnorm, &gnorm, &delta, &spare);
        EXPECT_EQ(info, -1);
        EXPECT_EQ(problem.calls, 0);
        EXPECT_EQ(x, before);
    }
    // IFLAG -7 from the residual routine ends the fit with -7.
    problem = Problem{};
    std::vector<float> x = table({0.0f, 25.0f, 2000.0f}), fvec(kProfile);
    int32_t m = kProfile, n = 3, iflag = 1, info = 0, iter = 0, nbatch = 100;
    sphere_residuals(&m, &n, x.data(), fvec.data(), &iflag);
    problem.stop_after = 6;
    float tol = 1e-5f, par = 0, xnorm = 0, fnorm = 0, gnorm = 0, delta = 0, spare = 0;
    LMDIF1(sphere_residuals, &m, &n, x.data(), fvec.data(), &tol, &info, &iter, &nbatch, &par, &xnorm, &fnorm,
           &gnorm, &delta, &spare);
    EXPECT_EQ(info, -7);
    // Residuals that turn into NaN end the fit with a status; the parameters stay those of the start.
    problem = Problem{};
    std::vector<float> y = table({0.0f, 25.0f, 2000.0f}), fv(kProfile);
    sphere_residuals(&m, &n, y.data(), fv.data(), &iflag);
    problem.nan_residuals = true;
    info = 0, iter = 0;
    LMDIF1(sphere_residuals, &m, &n, y.data(), fv.data(), &tol, &info, &iter, &nbatch, &par, &xnorm, &fnorm, &gnorm,
           &delta, &spare);
    EXPECT_GT(info, 0);
    EXPECT_EQ(y[0], 0.0f);
    EXPECT_EQ(y[1], 25.0f);
}

TEST(LMDIF1, DifferenceStepsStayInsideTheBounds) {
    // Parameter 1 at its upper bound: backwards. Parameter 2 whose backward step
    // crosses its lower bound: forwards by sqrt(eps). Parameter 3 zero with
    // typical size zero: sqrt(eps).
    std::vector<float> x = {5.0f, 0.0005f, 0.0f, /*lower*/ -10.0f, 0.0f, -1.0f, /*upper*/ 5.0f, 0.0f, 1.0f,
                            /*typical*/ 0.0f, 1.0f, 0.0f};
    int32_t m = 3, n = 3, iflag = 2;
    problem = Problem{};
    std::vector<float> fvec(3), fjac(9), wa(3);
    auto record = [](const int32_t*, const int32_t*, float* p, float* f, int32_t*) {
        problem.seen.insert(problem.seen.end(), {p[0], p[1], p[2]});
        f[0] = p[0], f[1] = p[1], f[2] = p[2];
    };
    int32_t flag0 = 1;
    record(&m, &n, x.data(), fvec.data(), &flag0);
    problem.seen.clear();
    geomodel::LMJACOBIAN(record, m, n, x.data(), fvec.data(), fjac.data(), m, iflag, 0.0f, wa.data());
    ASSERT_EQ(problem.seen.size(), 9u);
    EXPECT_FLOAT_EQ(problem.seen[0], 5.0f - 0.005f);
    EXPECT_FLOAT_EQ(problem.seen[4], 0.0005f + 0.001f);
    EXPECT_FLOAT_EQ(problem.seen[8], 0.001f);
    EXPECT_EQ(x[0], 5.0f); // restored
    EXPECT_NEAR(fjac[0], 1.0f, 1e-3);
    EXPECT_NEAR(fjac[4], 1.0f, 1e-3);
}

// QRFAC against scipy.linalg.qr with column pivoting, QRSOLV against numpy's
// least squares of the stacked system [A; D], LMPAR's step bound.
TEST(QRFAC, AgreesWithScipyAndSolvesTheDampedSystem) {
    const int m = 6, n = 4;
    std::vector<float> a(m * n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < m; ++i) a[j * m + i] = static_cast<float>(std::sin(1.3 * i + 2.1 * j) + (i == j ? 2 : 0));
    std::ostringstream text;
    text.precision(9);
    for (float v : a) text << v << ' ';
    testsupport::TempDir dir;
    const std::string data = dir.write("a.txt", text.str());
    const auto out = oracle::run_python(dir, R"PY(
import sys
import numpy as np
import scipy.linalg
a = np.array(open(sys.argv[1]).read().split(), dtype=float).reshape(4, 6).T
q, r, p = scipy.linalg.qr(a, pivoting=True)
print(' '.join(repr(float(abs(v))) for v in np.diag(r)))
print(' '.join(str(int(v) + 1) for v in p))
b = np.cos(np.arange(6.0))
d = np.array([0.5, 1.0, 1.5, 2.0])
x = np.linalg.lstsq(np.vstack([a, np.diag(d)]), np.concatenate([b, np.zeros(4)]), rcond=None)[0]
print(' '.join(repr(float(v)) for v in x))
)PY",
                                        "'" + data + "'");
    ASSERT_TRUE(out.has_value()) << "scipy oracle did not run";
    const std::vector<double> v = geomodel_testing::numbers_of(*out);
    ASSERT_EQ(v.size(), 12u);

    std::vector<float> f = a, rdiag(n), acnorm(n), wa(n);
    std::vector<int32_t> ipvt(n, 0);
    int32_t mm = m, nn = n, lda = m, pivot = 1, lipvt = n;
    QRFAC(&mm, &nn, f.data(), &lda, &pivot, ipvt.data(), &lipvt, rdiag.data(), acnorm.data(), wa.data());
    for (int j = 0; j < n; ++j) {
        EXPECT_NEAR(std::fabs(rdiag[j]), v[j], 1e-5 * v[0]) << j;
        EXPECT_EQ(ipvt[j], static_cast<int32_t>(v[4 + j])) << j;
        float norm = 0.0f;
        for (int i = 0; i < m; ++i) norm += a[j * m + i] * a[j * m + i];
        EXPECT_NEAR(acnorm[j], std::sqrt(norm), 1e-5f);
    }

    // Q^T b from the reflections, then QRSOLV with D.
    std::vector<float> qtb(m);
    for (int i = 0; i < m; ++i) qtb[i] = static_cast<float>(std::cos(i));
    for (int j = 0; j < n; ++j) {
        if (f[j * m + j] == 0.0f) continue;
        float sum = 0.0f;
        for (int i = j; i < m; ++i) sum += f[j * m + i] * qtb[i];
        const float t = -sum / f[j * m + j];
        for (int i = j; i < m; ++i) qtb[i] += t * f[j * m + i];
    }
    std::vector<float> r = f; // the upper triangle with R's diagonal
    for (int j = 0; j < n; ++j) r[j * m + j] = rdiag[j];
    const float diag[4] = {0.5f, 1.0f, 1.5f, 2.0f};
    std::vector<float> x(n), sdiag(n), work(n);
    int32_t ldr = m;
    std::vector<float> r1 = r;
    QRSOLV(&nn, r1.data(), &ldr, ipvt.data(), diag, qtb.data(), x.data(), sdiag.data(), work.data());
    for (int j = 0; j < n; ++j) EXPECT_NEAR(x[j], v[8 + j], 1e-5) << j;

    // LMPAR: a bound below the Gauss-Newton step gives par > 0 and |D x| within 10 % of it;
    // a bound above it gives par = 0.
    std::vector<float> wa1(n), wa2(n);
    std::vector<float> r2 = r;
    float delta = 0.05f, par = 0.0f;
    LMPAR(&nn, r2.data(), &ldr, ipvt.data(), diag, qtb.data(), &delta, &par, x.data(), sdiag.data(), wa1.data(),
          wa2.data(), nullptr);
    float dx = 0.0f;
    for (int j = 0; j < n; ++j) dx += diag[j] * x[j] * diag[j] * x[j];
    EXPECT_GT(par, 0.0f);
    EXPECT_NEAR(std::sqrt(dx), delta, 0.1f * delta);
    std::vector<float> r3 = r;
    delta = 1e6f, par = 3.0f;
    LMPAR(&nn, r3.data(), &ldr, ipvt.data(), diag, qtb.data(), &delta, &par, x.data(), sdiag.data(), wa1.data(),
          wa2.data(), nullptr);
    EXPECT_EQ(par, 0.0f);

    // Without pivoting IPVT is left alone; a zero column gives a zero norm and diagonal.
    std::vector<float> z = a;
    for (int i = 0; i < m; ++i) z[2 * m + i] = 0.0f;
    std::vector<int32_t> untouched(n, -5);
    pivot = 0;
    QRFAC(&mm, &nn, z.data(), &lda, &pivot, untouched.data(), &lipvt, rdiag.data(), acnorm.data(), wa.data());
    EXPECT_EQ(untouched, std::vector<int32_t>(n, -5));
    EXPECT_EQ(acnorm[2], 0.0f);
    EXPECT_EQ(rdiag[2], 0.0f);
}

// NLSQ on the same profile: scipy's minimum, the rules of its end, bad input.
TEST(NLSQ, BuriedSphereReachesScipysMinimum) {
    const std::vector<double> expected = scipy_minimum(kSphereScipy, "[5.0, 30.0, 3500.0]");
    ASSERT_EQ(expected.size(), 3u);
    problem = Problem{};
    problem.scale = 1e3f; // residuals in thousandths: the damping (100 |x|) leaves the steps room
    std::vector<float> x = table({5.0f, 30.0f, 3500.0f}), fvec(kProfile);
    int32_t m = kProfile, n = 3, iter = 0, info = 55;
    float tol = 0.0f, tstep = -1.0f, fnorm = -1.0f;
    NLSQ(sphere_residuals, &m, &n, x.data(), fvec.data(), &tol, &iter, nullptr, &tstep, &fnorm, nullptr, &info);
    EXPECT_EQ(info, 55);
    EXPECT_GT(iter, 1);
    EXPECT_GT(tstep, 0.0f);
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(x[j], expected[j], 1e-2 * std::fabs(expected[j]) + 1e-2) << j;
    EXPECT_NEAR(fnorm, geomodel::euclidean_norm(m, fvec.data()), 1e-9);
}

TEST(NLSQ, EndsAndRefusesAsItShould) {
    // Zero residuals: one Jacobian and one trial, parameters unchanged, ITER 1.
    problem = Problem{};
    std::vector<float> x = table({1.0f, 2.0f}), fvec(4);
    int32_t m = 4, n = 2, iter = 0, info = 0;
    float tol = 0.0f, tstep = -1.0f, fnorm = -1.0f;
    NLSQ(zero_residuals, &m, &n, x.data(), fvec.data(), &tol, &iter, nullptr, &tstep, &fnorm, nullptr, &info);
    EXPECT_EQ(iter, 1);
    EXPECT_EQ(problem.calls, 1 + 2 + 1);
    EXPECT_EQ(x[0], 1.0f);
    EXPECT_EQ(tstep, -1.0f);
    // N > M, TOL < 0: -1 and no evaluation.
    for (auto [mm, nn, t] : {std::tuple{2, 3, 0.0f}, std::tuple{4, 2, -1.0f}, std::tuple{0, 1, 0.0f}}) {
        problem = Problem{};
        int32_t a = mm, b = nn;
        float tt = t;
        info = 0;
        NLSQ(zero_residuals, &a, &b, x.data(), fvec.data(), &tt, &iter, nullptr, &tstep, &fnorm, nullptr, &info);
        EXPECT_EQ(info, -1);
        EXPECT_EQ(problem.calls, 0);
    }
    // NaN residuals: the decomposition cannot settle; -2 at the start point.
    problem = Problem{};
    problem.nan_residuals = true;
    std::vector<float> y = table({5.0f, 30.0f, 3500.0f}), fv(kProfile);
    m = kProfile, n = 3, info = 0;
    NLSQ(sphere_residuals, &m, &n, y.data(), fv.data(), &tol, &iter, nullptr, &tstep, &fnorm, nullptr, &info);
    EXPECT_EQ(info, -2);
    EXPECT_EQ(y[0], 5.0f);
    // A residual routine that stops: no status, parameters of the last accepted point.
    problem = Problem{};
    problem.stop_after = 9;
    problem.scale = 1e3f;
    std::vector<float> s = table({5.0f, 30.0f, 3500.0f});
    info = 0;
    NLSQ(sphere_residuals, &m, &n, s.data(), fv.data(), &tol, &iter, nullptr, &tstep, &fnorm, nullptr, &info);
    EXPECT_EQ(info, 0);
    EXPECT_EQ(problem.calls, 9);
    // A routine that sets IFLAG to 0 is not stopped: the run goes as without.
    std::vector<float> plain = table({5.0f, 30.0f, 3500.0f}), zeroed = plain;
    int32_t plain_iter = 0, zeroed_iter = 0;
    problem = Problem{};
    problem.scale = 1e3f;
    NLSQ(sphere_residuals, &m, &n, plain.data(), fv.data(), &tol, &plain_iter, nullptr, &tstep, &fnorm, nullptr, &info);
    problem = Problem{};
    problem.scale = 1e3f;
    problem.zero_flag = true;
    NLSQ(sphere_residuals, &m, &n, zeroed.data(), fv.data(), &tol, &zeroed_iter, nullptr, &tstep, &fnorm, nullptr, &info);
    EXPECT_GT(plain_iter, 1);
    EXPECT_EQ(zeroed_iter, plain_iter);
    EXPECT_EQ(zeroed, plain);
}

TEST(NLSQ, SearchAndCompanionOperations) {
    // A rising residual profile shifts the triple towards smaller damping.
    float t[3] = {1.0f, 2.0f, 3.0f}, fn[3] = {1.0f, 2.0f, 4.0f}, ang[3] = {10.0f, 10.5f, 11.0f};
    int32_t kode = 0, stat = 0;
    geomodel::NLSQ_DAMP_SEARCH(t, fn, ang, kode, stat);
    EXPECT_EQ(stat, 1);
    EXPECT_EQ(kode, 1);
    EXPECT_FLOAT_EQ(t[0], 0.5f);
    EXPECT_FLOAT_EQ(t[2], 2.0f);
    EXPECT_EQ(fn[0], 1e30f);
    EXPECT_EQ(ang[0], 90.0f);
    // The other two of the triple move up by one.
    EXPECT_FLOAT_EQ(t[1], 1.0f);
    EXPECT_EQ(fn[1], 1.0f);
    EXPECT_EQ(fn[2], 2.0f);
    EXPECT_EQ(ang[1], 10.0f);
    EXPECT_EQ(ang[2], 10.5f);
    // A dip in the middle: the lower end moves halfway in and is tried again.
    float dt[3] = {1.0f, 2.0f, 3.0f}, dfn[3] = {2.0f, 1.0f, 3.0f}, da[3] = {10.0f, 10.0f, 10.0f};
    geomodel::NLSQ_DAMP_SEARCH(dt, dfn, da, kode, stat);
    EXPECT_EQ(stat, 0);
    EXPECT_EQ(kode, 1);
    EXPECT_FLOAT_EQ(dt[0], 1.5f);
    EXPECT_EQ(dfn[0], 1e30f);
    EXPECT_EQ(dfn[1], 1.0f);
    // A fall steeper than the rise after it: the upper end moves halfway in.
    float ct[3] = {1.0f, 2.0f, 3.0f}, cfn[3] = {3.0f, 1.0f, 2.5f}, ca[3] = {10.0f, 10.0f, 10.0f};
    geomodel::NLSQ_DAMP_SEARCH(ct, cfn, ca, kode, stat);
    EXPECT_EQ(stat, 0);
    EXPECT_EQ(kode, 3);
    EXPECT_FLOAT_EQ(ct[0], 1.0f);
    EXPECT_FLOAT_EQ(ct[2], 2.5f);
    EXPECT_EQ(cfn[2], 1e30f);
    // A flat profile ends the search; an uneven triple is re-centred.
    float ft[3] = {1.0f, 2.0f, 3.0f}, ffn[3] = {5.0f, 5.0f, 5.0f}, fa[3] = {1, 1, 1};
    geomodel::NLSQ_DAMP_SEARCH(ft, ffn, fa, kode, stat);
    EXPECT_EQ(stat, -1);
    float ut[3] = {1.0f, 1.1f, 3.0f}, ufn[3] = {5.0f, 4.0f, 6.0f};
    geomodel::NLSQ_DAMP_SEARCH(ut, ufn, fa, kode, stat);
    EXPECT_EQ(stat, 2);
    EXPECT_EQ(kode, 2);
    EXPECT_FLOAT_EQ(ut[1], 2.0f);

    // MINMAX_LOC: the first of equal minima; maxima tested only on values that do not lower the minimum.
    const float values[6] = {3.0f, 1.0f, 7.0f, 1.0f, 7.0f, 0.5f};
    float lo = 0, hi = 0;
    int32_t ilo = 0, ihi = 0;
    geomodel::MINMAX_LOC(5, values, 1, lo, ilo, hi, ihi);
    EXPECT_EQ(ilo, 2);
    EXPECT_EQ(ihi, 3);
    geomodel::MINMAX_LOC_COPY(6, values, 0, lo, ilo, hi, ihi);
    EXPECT_EQ(ilo, 6);

    // Split sums; nothing done on mismatched sizes.
    const float a[6] = {1, 2, 3, 4, 5, 6}; // 3 x 2
    const float x[3] = {1, -1, 2};
    float y[2] = {-9, -9};
    geomodel::MATVEC_T_SPLIT(a, 3, 3, 2, x, 2, y);
    EXPECT_EQ(y[0], -9.0f);
    geomodel::MATVEC_T_SPLIT(a, 3, 3, 2, x, 3, y);
    EXPECT_EQ(y[0], 5.0f);
    EXPECT_EQ(y[1], 11.0f);
    float c[4] = {0, 0, 0, 0};
    const float b[4] = {1, 0, 0, 1};
    geomodel::MATMUL_SPLIT(a, 3, 2, 2, b, 2, 2, 2, c, 2);
    EXPECT_EQ(c[0], 1.0f);
    EXPECT_EQ(c[3], 5.0f);
    float g[4];
    geomodel::GRAM_SPLIT(a, 3, 3, 2, g, 2);
    EXPECT_EQ(g[0], 14.0f);
    EXPECT_EQ(g[1], 32.0f);
    EXPECT_EQ(geomodel::DOT_SPLIT(a, 2, a + 1, 2, 3), 2.0f + 12.0f + 30.0f);
    EXPECT_NEAR(geomodel::ANGLE_DEGREES(0.0f, 2.0f), 90.0f, 1e-4);
    EXPECT_EQ(geomodel::ANGLE_DEGREES(3.0f, 2.0f), 1e37f);
    EXPECT_NEAR(geomodel::ABS_COSINE(a, a + 3, 3), 32.0f / std::sqrt(14.0f * 77.0f), 1e-6);
    const float zero[3] = {0, 0, 0};
    EXPECT_EQ(geomodel::ABS_COSINE(a, zero, 3), 0.0f);
    const float near_identity[4] = {1.0f, 0.001f, 0.0f, 1.0f};
    EXPECT_EQ(geomodel::IDENTITY_DECIMALS(near_identity, 2, 2), 3);
    const float off_in_last_column[4] = {1.0f, 0.0f, 0.01f, 1.0f};
    EXPECT_EQ(geomodel::IDENTITY_DECIMALS(off_in_last_column, 2, 2), 2);
    const float identity[4] = {1, 0, 0, 1};
    EXPECT_EQ(geomodel::IDENTITY_DECIMALS(identity, 2, 2), 15);
    float cols[4] = {2, -4, 0, 0};
    float factors[2];
    geomodel::NORMALISE_COLUMNS(cols, 2, 2, 2, factors);
    EXPECT_EQ(factors[0], 0.25f);
    EXPECT_EQ(factors[1], 1.0f);
    EXPECT_EQ(cols[1], -1.0f);
}
