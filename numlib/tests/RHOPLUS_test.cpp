// RHOPLUS and its solver: BVLS against scipy's lsq_linear(method='bvls'),
// noise-free layered-earth data fitted far below the row count, noisy data no
// worse than the true model, bounds that bracket the true response, the run's
// files, and the refusals of bad input; the refinement, the misfit table and
// the bound search's parts called on their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "numlib/include/quantrel.h"
#include "numlib/mt/RHOPLUS_STATE.h"
#include "numlib/mt/RhoPlusPeriphery.h"
#include "numlib/tests/RhoPlusTesting.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

std::vector<double> parse(const std::string& text) {
    std::istringstream in(text);
    std::vector<double> v;
    double x;
    while (in >> x) v.push_back(x);
    return v;
}

// Apparent resistivity and phase (degrees, first quadrant) of a layered earth.
std::pair<double, double> layered(double f, const std::vector<double>& res, const std::vector<double>& thick) {
    const double mu0 = 4e-7 * M_PI, w = 2 * M_PI * f;
    using cd = std::complex<double>;
    const auto k = [&](double r) { return std::sqrt(cd(0, -w * mu0 / r)); };
    cd z = w * mu0 / k(res.back());
    for (int j = static_cast<int>(thick.size()) - 1; j >= 0; --j) {
        const cd kj = k(res[static_cast<std::size_t>(j)]);
        const cd zeta = w * mu0 / kj;
        const cd t = std::tanh(cd(0, 1) * kj * thick[static_cast<std::size_t>(j)]);
        z = zeta * (z + zeta * t) / (zeta + z * t);
    }
    return {std::norm(z) / (w * mu0), std::arg(z) * 180 / M_PI};
}

struct Table {
    std::vector<float> rows;
    int32_t n = 0;
    void add(double f, double rho, double drho, double phi, double dphi) {
        rows.insert(rows.end(), {static_cast<float>(f), static_cast<float>(rho), static_cast<float>(drho),
                                 static_cast<float>(phi), static_cast<float>(dphi), 1.0f, 1.0f, 0.0f, 0.0f});
        ++n;
    }
    float& at(int32_t i, int32_t col) { return rows[static_cast<std::size_t>(9 * (i - 1) + col - 1)]; }
};

const std::vector<double> kRes{100.0, 10.0, 1000.0};
const std::vector<double> kThick{500.0, 2000.0};

Table layered_table(int32_t n, double error_fraction, std::mt19937* noise = nullptr) {
    Table t;
    std::normal_distribution<double> g;
    for (int32_t i = 0; i < n; ++i) {
        const double f = std::pow(10.0, 3.0 - 6.0 * i / (n - 1));
        auto [rho, phi] = layered(f, kRes, kThick);
        const double drho = error_fraction * rho, dphi = error_fraction * 100 / 3.4907;  // 5 % ~ 1.43 degrees
        if (noise) {
            rho *= std::exp(error_fraction * g(*noise));
            phi += dphi * g(*noise);
        }
        t.add(f, rho, drho, phi, dphi);
    }
    return t;
}

struct RunResult {
    int32_t status = 99, nlayer = -5;
    float chisq = -1, chisqf = -1;
    std::vector<float> layers = std::vector<float>(2 * 61, -7.0f);
};

RunResult run(const std::string& dir, const std::string& name, Table& t, int32_t nbound = 0, int32_t surface = 0,
              int32_t ndata = -1) {
    RunResult r;
    const int32_t n = ndata >= 0 ? ndata : t.n;
    RHOPLUS(dir.data(), static_cast<int32_t>(dir.size()), name.data(), static_cast<int32_t>(name.size()), &nbound, &n,
            t.rows.data(), &surface, &r.nlayer, r.layers.data(), &r.chisq, &r.chisqf, &r.status);
    return r;
}

std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(BVLS, MatchesScipyLsqLinearOnARhoPlusSystem) {
    // The system of a 30-datum fit (60 rows by 120 columns) from the run state.
    Table t = layered_table(30, 0.05);
    mt::RHOPLUS_STATE& s = mt::rhoplus_state();
    int32_t status = 0;
    mt::RHOPLUS_READ_DATA(s, t.n, t.rows.data(), status);
    ASSERT_EQ(status, 0);
    s.surface_value = 0.0;
    mt::RHOPLUS_SAMPLING(s);
    mt::RHOPLUS_BUILD_SYSTEM(s);
    const int32_t m = s.nrow, n = s.nlambda;
    std::ostringstream script;
    script.precision(17);
    script << "import numpy as np\nfrom scipy.optimize import lsq_linear\n";
    script << "A=np.array([";
    for (int32_t j = 1; j <= n; ++j)
        for (int32_t i = 1; i <= m; ++i) script << s.A(i, j) << ",";
    script << "]).reshape(" << n << "," << m << ").T\nb=np.array([";
    for (int32_t i = 1; i <= m; ++i) script << s.b[i] << ",";
    script << "])\nlb=np.array([-500.]+[0.]*" << n - 1 << "); ub=np.array([500.]+[1.]*" << n - 1 << ")\n";
    script << "r=lsq_linear(A,b,bounds=(lb,ub),method='bvls',tol=1e-14,max_iter=10000)\n";
    script << "print(repr(float(np.linalg.norm(A@r.x-b))))\n";
    testsupport::TempDir dir;
    const auto printed = oracle::run_python(dir, script.str());
    ASSERT_TRUE(printed.has_value());
    const std::vector<double> expected = parse(*printed);
    ASSERT_EQ(expected.size(), 1u);
    int32_t loops = 0;
    ASSERT_EQ(mt::RHOPLUS_SOLVE(s, 0, loops), 0);
    EXPECT_NEAR(s.w[1], expected[0], 1e-6 * (1 + expected[0]));
    for (int32_t k = 2; k <= n; ++k) {
        EXPECT_GE(s.x[k], 0.0);
        EXPECT_LE(s.x[k], 1.0);
    }
}

TEST(BVLS, EdgeCasesAndFailures) {
    std::string listing;
    int32_t loops = 0, status = 0;
    double a[6] = {1, 0, 0, 0, 1, 0}, b[3] = {0.5, 0.25, 9}, x[2] = {7, 7}, w[2], act[12], zz[3];
    int32_t istate[3];
    // The unconstrained solution inside the box: every variable free.
    double bl[2] = {0, 0}, bu[2] = {1, 1};
    mt::BVLS(0, 3, 2, a, b, bl, bu, x, w, act, zz, istate, loops, status, &listing);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(x[0], 0.5, 1e-12);
    EXPECT_NEAR(x[1], 0.25, 1e-12);
    EXPECT_NEAR(w[0], 9.0, 1e-12);
    EXPECT_EQ(istate[2], 0);
    // A bound that binds.
    double bu2[2] = {0.3, 1};
    mt::BVLS(0, 3, 2, a, b, bl, bu2, x, w, act, zz, istate, loops, status, &listing);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(x[0], 0.3, 1e-12);
    // b = 0, lower bounds 0: converged at once with x = 0.
    double b0[3] = {0, 0, 0};
    mt::BVLS(0, 3, 2, a, b0, bl, bu, x, w, act, zz, istate, loops, status, &listing);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(x[0], 0.0);
    EXPECT_EQ(w[0], 0.0);
    // bl = bu everywhere, bl > bu.
    double x2[2] = {7, 7};
    double same[2] = {1, 1};
    mt::BVLS(0, 3, 2, a, b, same, same, x2, w, act, zz, istate, loops, status, &listing);
    EXPECT_EQ(status, mt::kBvlsNoFreeVariables);
    EXPECT_EQ(x2[0], 7.0);
    double lo[2] = {0, 2}, hi[2] = {1, 1};
    mt::BVLS(0, 3, 2, a, b, lo, hi, x2, w, act, zz, istate, loops, status, &listing);
    EXPECT_EQ(status, mt::kBvlsInconsistentBounds);
    EXPECT_NE(listing.find(">>> No free variables in BVLS--check input bounds.\n"), std::string::npos);
    EXPECT_NE(listing.find(">>> Inconsistent bounds in BVLS. \n"), std::string::npos);
}

class RhoPlusRun : public testing::Test {
protected:
    testsupport::TempDir dir;
    std::string prefix = dir.path().string() + "/";
};

// Noise-free data are fitted far below the row count, but the exact fit's step
// function switches inside its intervals: the poles and zeros do not interlace
// and the continued fraction gives sheets of negative and overflowing
// conductance (once reported as a model with status 0, LAYERS full of 1e18 and
// NaN). The run says so with its own status, leaves NLAYER 0 and LAYERS as
// they were, and still lists the fit and the poles and zeros.
TEST_F(RhoPlusRun, NoiseFreeLayeredDataFitFarBelowTheRowCountAndFormNoSheets) {
    Table t = layered_table(25, 0.05);
    const RunResult r = run(prefix, "site 12", t);
    ASSERT_EQ(r.status, mt::kRhoNoSheetModel) << read_file(prefix + "site.out");
    EXPECT_LT(r.chisq, 0.5);  // 50 rows
    EXPECT_LE(r.chisqf, r.chisq * 1.001f + 1e-3f);
    for (int32_t i = 1; i <= t.n; ++i) {
        EXPECT_NEAR(t.at(i, 8), t.at(i, 2), 0.01f * t.at(i, 2)) << "datum " << i;
        EXPECT_NEAR(t.at(i, 9), t.at(i, 4), 0.6f) << "datum " << i;
    }
    EXPECT_EQ(r.nlayer, 0);
    for (float v : r.layers) EXPECT_EQ(v, -7.0f);
    // The run's files: the listing from its banner to its last line, with the
    // poles and zeros and the reason in place of the sheets; the misfit table
    // one line per datum.
    const std::string listing = read_file(prefix + "site.out");
    EXPECT_EQ(listing.rfind(" Rho+ 2.0 18-05-97\n", 0), 0u);
    EXPECT_NE(listing.find("Report: Chisq:"), std::string::npos);
    EXPECT_NE(listing.find("Final Refinement: Chisq = "), std::string::npos);
    EXPECT_NE(listing.find("\nPoles\n"), std::string::npos);
    EXPECT_NE(listing.find("\nZeros\n"), std::string::npos);
    EXPECT_NE(listing.find(">>> The layered model cannot be formed: "), std::string::npos);
    EXPECT_EQ(listing.find("level  depth"), std::string::npos);
    EXPECT_NE(listing.find("All requested rho+ computations finished"), std::string::npos);
    // The run is quiet: none of the lines of a verbose listing.
    EXPECT_EQ(listing.find(" ln A: "), std::string::npos);
    EXPECT_EQ(oracle::lines_of(read_file(prefix + "site.inp")).size(), 25u);
}

// Noisy data: the fit is no worse than the true model's, and its poles and
// zeros form a stack of sheets: positive conductances, each sheet deeper than
// the one above, one LAYERS pair per listed level (and the perfect conductor),
// nothing after them.
TEST_F(RhoPlusRun, NoisyDataFitNoWorseThanTheTrueModelAndFormSheets) {
    for (int32_t surface : {0, 1}) {
        SCOPED_TRACE(surface);
        std::mt19937 rng(17);
        Table t = layered_table(30, 0.05, &rng);
        double true_chisq = 0.0;
        for (int32_t i = 1; i <= t.n; ++i) {
            auto [rho, phi] = layered(t.at(i, 1), kRes, kThick);
            true_chisq += std::pow(std::log(t.at(i, 2) / rho) / std::log(1.05), 2) +
                          std::pow((t.at(i, 4) - phi) / t.at(i, 5), 2);
        }
        const RunResult r = run(prefix, "noisy", t, 0, surface);
        ASSERT_EQ(r.status, 0) << read_file(prefix + "noisy.out");
        EXPECT_LE(r.chisq, true_chisq);
        ASSERT_GE(r.nlayer, 2);
        ASSERT_LE(r.nlayer, 61);
        const std::string listing = read_file(prefix + "noisy.out");
        const auto lines = oracle::lines_of(listing);
        std::size_t header = 0;
        while (header < lines.size() && lines[header] != "level  depth      conductance   separation   total conductance")
            ++header;
        ASSERT_LT(header, lines.size());
        int32_t levels = 0;
        for (std::size_t i = header + 1; i < lines.size() && lines[i].rfind(" Model terminates", 0) != 0; ++i) {
            ++levels;
            const float depth = r.layers[2 * (levels - 1)], conductance = r.layers[2 * (levels - 1) + 1];
            std::istringstream fields(lines[i]);
            double level = 0.0, listed = 0.0;
            if (lines[i].find("--") == std::string::npos) {
                ASSERT_TRUE(fields >> level >> listed);
                EXPECT_NEAR(depth, listed, 1e-4 * (1 + std::fabs(listed)));
                EXPECT_GT(conductance, 0.0f) << "level " << levels;
            } else {
                EXPECT_EQ(conductance, -1.0f);
            }
            EXPECT_TRUE(std::isfinite(depth));
            if (levels >= 2) {
                EXPECT_GT(depth, r.layers[2 * (levels - 2)]) << "level " << levels;
            }
        }
        EXPECT_EQ(levels, r.nlayer);
        EXPECT_EQ(r.layers[2 * r.nlayer], -7.0f);
    }
}

TEST_F(RhoPlusRun, BoundsBracketTheTrueResponse) {
    Table t = layered_table(21, 0.05);
    // Requests: rho and phase at one frequency inside the band (errors 0).
    const int32_t q = 11;
    t.at(q, 3) = 0.0f;
    t.at(q, 5) = 0.0f;
    const RunResult r = run(prefix, "bnd", t, 1);
    // Noise-free data form no sheet model (see above): the bounds are sought all the same.
    ASSERT_EQ(r.status, mt::kRhoNoSheetModel) << read_file(prefix + "bnd.out");
    EXPECT_EQ(r.nlayer, 0);
    mt::RHOPLUS_STATE& s = mt::rhoplus_state();
    ASSERT_EQ(s.nbfreq, 2);
    auto [rho, phi] = layered(t.at(q, 1), kRes, kThick);
    EXPECT_LE(s.bnd[1][0], phi);
    EXPECT_GE(s.bnd[1][1], phi);
    EXPECT_LE(s.bnd[2][0], rho);
    EXPECT_GE(s.bnd[2][1], rho);
    EXPECT_LT(s.bnd[2][0], s.bnd[2][1]);
    const std::string listing = read_file(prefix + "bnd.out");
    EXPECT_NE(listing.find("                      Bounds on Phase (degrees)"), std::string::npos);
    EXPECT_NE(listing.find("              Bounds on Apparent Resistivity (ohm-m)"), std::string::npos);
}

TEST_F(RhoPlusRun, BadInputIsRefusedWithItsStatus) {
    Table t = layered_table(10, 0.05);
    // Blank name, NDATA 0 and 102: -1001 and no file.
    EXPECT_EQ(run(prefix, "   ", t).status, mt::kRhoBadArguments);
    EXPECT_EQ(run(prefix, "x", t, 0, 0, 0).status, mt::kRhoBadArguments);
    EXPECT_EQ(run(prefix, "x", t, 0, 0, 102).status, mt::kRhoBadArguments);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    // A single datum is taken: the run goes on and writes its listing.
    const RunResult one = run(prefix, "one", t, 0, 0, 1);
    EXPECT_NE(one.status, mt::kRhoBadArguments);
    EXPECT_NE(read_file(prefix + "one.out").find(" Rho+ 2.0 18-05-97"), std::string::npos);
    // A missing folder: -1028, nothing written.
    EXPECT_EQ(run(prefix + "no/such/", "x", t).status, mt::kRhoFiles);
    // Frequencies 1 2 2 4: -1006 after the data listing.
    Table order;
    for (double f : {1.0, 2.0, 2.0, 4.0}) order.add(f, 100, 5, 45, 1);
    EXPECT_EQ(run(prefix, "order", order).status, mt::kRhoNotMonotonic);
    EXPECT_NE(read_file(prefix + "order.out").find("Frequencies in input not monotonic at n=    3"), std::string::npos);
    // Every rho negative: -1009.
    Table negative = layered_table(5, 0.05);
    for (int32_t i = 1; i <= 5; ++i) negative.at(i, 2) = -negative.at(i, 2);
    EXPECT_EQ(run(prefix, "neg", negative).status, mt::kRhoNoPositiveRho);
    // 101 data with a bound request: -1030.
    Table full = layered_table(101, 0.05);
    full.at(50, 3) = 0.0f;
    const RunResult r = run(prefix, "full", full, 1);
    EXPECT_EQ(r.status, mt::kRhoNoRoomForBound);
    EXPECT_GT(r.chisq, -1.0f);
}

// Refinement of the sampling points, worked by hand from small models: the
// points where the model switches, four more inside a full 0-1 switch, the
// last point (doubled when the model is not 0 there), the partial steps moved
// to where their area would sit, and a point within 0.1 % of the next one
// moved half-way back.
TEST(RhoPlusFit, RefinementPlacesThePointsAsWorkedByHand) {
    const double r = static_cast<double>(0.22f);
    struct Case {
        std::vector<double> lambda, x, expected;
    };
    const std::vector<Case> cases{
        {{0, 1, 2, 4, 8, 16}, {5, 1, 1, 0.25, 0, 0}, {0, 2, 2.5, 4, 16}},
        {{0, 1, 2, 3, 4, 5, 6},
         {2, 0, 1, 0, 0.4, 1, 0.5},
         {0, 1, 1 + r, 1 + 2 * r, 1 + 3 * r, 1 + 4 * r, 2, 2 + r, 2 + 2 * r, 2 + 3 * r, 2 + 4 * r, 3, 3.6, 4, 5, 6, 12}},
        {{0, 1, 2, 3}, {3, 1, 0.9995, 0}, {0, 1, 1.5, 2, 3}},
    };
    for (const Case& c : cases) {
        mt::reset_rhoplus_state();
        mt::RHOPLUS_STATE& s = mt::rhoplus_state();
        s.nlambda = static_cast<int32_t>(c.lambda.size());
        for (std::size_t k = 0; k < c.lambda.size(); ++k) {
            s.lambda[k + 1] = c.lambda[k];
            s.x[k + 1] = c.x[k];
        }
        int32_t status = 5;
        mt::RHOPLUS_REFINE(s, status);
        EXPECT_EQ(status, 0);
        ASSERT_EQ(s.nlambda, static_cast<int32_t>(c.expected.size())) << c.lambda.size();
        for (std::size_t k = 0; k < c.expected.size(); ++k)
            EXPECT_NEAR(s.lambda[k + 1], c.expected[k], 1e-12) << "case " << c.lambda.size() << " point " << k + 1;
    }
    // The warning of a refinement phase that made the fit worse: an exact
    // half-space refits at rounding level, often a hair worse.
    mt::RHOPLUS_STATE& s = rhoplus_testing::half_space_data();
    int32_t status = 0;
    mt::RHOPLUS_FIT(s, 2, status);
    EXPECT_EQ(status, 0);
    const auto lines = oracle::lines_of(s.listing);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind(">>> Warning", 0) != 0) continue;
        EXPECT_TRUE(lines[i] == ">>> Warning: Refinement phase 1 of  2 failed to improve fit" ||
                    lines[i] == ">>> Warning: Refinement phase 2 of  2 failed to improve fit")
            << lines[i];
        ASSERT_LT(i + 1, lines.size());
        EXPECT_EQ(lines[i + 1].rfind("Chisq before: ", 0), 0u);
        EXPECT_EQ(lines[i + 1].size(), 14u + 17u + 15u + 17u) << lines[i + 1];
    }
    mt::reset_rhoplus_state();
}

// The misfit table of a fitted model, line by line as its layout reads: a
// datum fitted in rho and phase, one fitted in neither (its predictions in
// the dashed template, -1e32 in the caller's columns, still a file line), in
// plain and log10 form; with one datum more than the caller's table (a bound's
// added datum in slot 1) the rows go to slots 2.. and nothing before the table.
TEST(RhoPlusMisfitTables, LinesFileAndTableColumnsAsTheLayoutReads) {
    Table t = layered_table(6, 0.05);
    for (const bool log_gains : {false, true}) {
        SCOPED_TRACE(log_gains);
        mt::reset_rhoplus_state();
        mt::RHOPLUS_STATE& s = mt::rhoplus_state();
        int32_t status = 0;
        mt::RHOPLUS_READ_DATA(s, t.n, t.rows.data(), status);
        ASSERT_EQ(status, 0);
        s.chisq = mt::RHOPLUS_FIT(s, 1, status);
        ASSERT_EQ(status, 0);
        s.log_gains = log_gains;
        s.drh[3] = s.dph[3] = 0.0;  // datum 3 fitted in neither
        s.rho[2] *= 1.1;            // datum 2 off its prediction
        s.phi[2] += 2.0;
        // The caller's table has one row fewer (slot 1 has none): a guard row in front.
        std::vector<float> rows(9 * static_cast<std::size_t>(t.n), 7.0f);
        s.listing.clear();
        s.misfit_file.clear();
        mt::RHOPLUS_MISFIT_TABLES(s, t.n - 1, rows.data() + 9);
        std::vector<std::array<double, 2>> r(7);
        mt::RHOPLUS_RESPONSE(s, 6, s.freq.data() + 1, r.data() + 1);
        for (int c = 0; c < 9; ++c) EXPECT_EQ(rows[static_cast<std::size_t>(c)], 7.0f) << "guard column " << c;
        for (int k = 2; k <= 6; ++k) {
            const float* row = rows.data() + 9 * (k - 1);
            EXPECT_EQ(row[7], k == 3 ? -1e32f : static_cast<float>(r[k][0])) << k;
            EXPECT_EQ(row[8], k == 3 ? -1e32f : static_cast<float>(r[k][1])) << k;
        }
        const auto lines = oracle::lines_of(s.listing);
        const auto at = std::find(lines.begin(), lines.end(), "            Table of misfits between data and model predictions");
        ASSERT_NE(at, lines.end());
        ASSERT_GE(lines.end() - at, 5 + 6);
        const auto line = [&](int k) { return *(at + 4 + k); };
        const double rho = s.rho[2], phi = s.phi[2], r1 = r[2][0], r2 = r[2][1];
        const std::string fitted_rho =
            log_gains ? mt::rp_fix(std::log10(rho), 11, 4) + mt::rp_fix(std::log10(r1), 11, 4) +
                            mt::rp_fix(230.29f * (std::log10(r1) - std::log10(rho)), 8, 1)
                      : mt::rp_gen1(rho, 11, 4) + mt::rp_gen1(r1, 11, 4) + mt::rp_fix(100.0 * (r1 - rho) / rho, 8, 1);
        EXPECT_EQ(line(2), mt::rp_int(2, 3) + mt::rp_gen1(s.freq[2], 10, 3) + fitted_rho +
                               mt::rp_fix(std::fabs(std::log(r1) - std::log(rho)) * rho / s.drh[2], 6, 1) +
                               mt::rp_fix(phi, 8, 2) + mt::rp_fix(r2, 8, 2) + mt::rp_fix(3.4907f * (r2 - phi), 8, 1) +
                               mt::rp_fix(std::fabs(r2 - phi) / s.dph[2], 6, 1));
        const std::string predicted = log_gains ? mt::rp_fix(std::log10(r[3][0]), 11, 4) : mt::rp_gen1(r[3][0], 11, 4);
        EXPECT_EQ(line(3), mt::rp_int(3, 3) + mt::rp_gen1(s.freq[3], 10, 3) + "     --    " + predicted +
                               "      -     - " + "    --  " + mt::rp_fix(r[3][1], 8, 2) + "     -      - ");
        const auto file = oracle::lines_of(s.misfit_file);
        ASSERT_EQ(file.size(), 6u);
        for (int k : {2, 3}) {
            const bool fitted = k != 3;
            EXPECT_EQ(file[static_cast<std::size_t>(k - 1)],
                      mt::rp_gen1(s.freq[k], 16, 7) + mt::rp_gen1(fitted ? s.rho[k] : 0.0, 16, 7) +
                          mt::rp_gen1(std::fabs(r[k][0] - s.rho[k]) / s.rho[k], 16, 7) +
                          mt::rp_gen1(fitted ? s.phi[k] : 0.0, 16, 7) +
                          mt::rp_gen1(std::fabs(r[k][1] - s.phi[k]) / s.phi[k], 16, 7));
        }
        EXPECT_GT(std::fabs(r[2][0] - s.rho[2]) / s.rho[2], 0.05);  // datum 2 is 10 % off
    }
    mt::reset_rhoplus_state();
}

// An inverse function that is a quadratic, v = g(y): the secant from two
// points, then Aitken's iterated interpolation through three and four points
// lands on g(0) exactly; two points on one side are refused.
double g_inverse(double y) { return 100.5 + y + 0.2 * y * y; }
double y_of(double v) { return (-1.0 + std::sqrt(1.0 + 0.8 * (v - 100.5))) / 0.4; }

TEST(RhoPlusBoundSearch, Find0SecantThenAitkenHitAQuadraticInverse) {
    mt::reset_rhoplus_state();
    mt::RHOPLUS_STATE& s = mt::rhoplus_state();
    mt::Find0State st;
    int32_t status = 0;
    std::vector<double> v{100.0, 101.0, 0, 0, 0, 0}, y{y_of(100.0), y_of(101.0), 0, 0, 0};
    mt::find0(st, s, 2, y.data(), v.data(), status);
    ASSERT_EQ(status, 0);
    // The secant through the two points crosses zero at v(3).
    EXPECT_NEAR(v[2], v[0] + (v[1] - v[0]) * (0.0 - y[0]) / (y[1] - y[0]), 1e-12);
    EXPECT_EQ(st.lo, 100.0);
    EXPECT_EQ(st.hi, 101.0);
    y[2] = y_of(v[2]);
    mt::find0(st, s, 3, y.data(), v.data(), status);
    ASSERT_EQ(status, 0);
    EXPECT_NEAR(v[3], g_inverse(0.0), 1e-9);
    EXPECT_EQ(st.hi, v[2]);  // y(3) > 0: the upper end moves to the newest point
    y[3] = y_of(v[3]) + 1e-3;  // off the root, so the four-point step has work to do
    mt::find0(st, s, 4, y.data(), v.data(), status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(st.hi, v[3]);
    EXPECT_GE(v[4], st.lo);
    EXPECT_LE(v[4], st.hi);
    EXPECT_EQ(s.listing, "");
    std::vector<double> same{1.0, 2.0, 0.0}, up{0.5, 0.7};
    mt::find0(st, s, 2, up.data(), same.data(), status);
    EXPECT_EQ(status, mt::kRhoFindNoBracket);
    EXPECT_EQ(same[2], 0.0);
    EXPECT_EQ(s.listing, " \n>>> Initial interval must bracket root in find0\nm<=2 & y(1)*y(2)>0     2" +
                             mt::rp_gen(0.5, 12, 4) + mt::rp_gen(0.7, 12, 4) + "\n");
    mt::reset_rhoplus_state();
}

// The trial-value rule as a routine of its own: growth steps while no
// chi-squared has reached the target, then the secant and the iterated
// interpolation; a call with j = 1 starts afresh, taking a positive first step.
TEST(RhoPlusBoundSearch, NextDatumGrowsClosesInAndStartsAfreshAtTheFirstCall) {
    mt::reset_rhoplus_state();
    mt::RHOPLUS_STATE& s = mt::rhoplus_state();
    const double target = 10.0;
    const auto chi = [&](double value) { return target * std::exp(y_of(value)); };
    std::vector<double> v(45), c(45);
    int32_t status = 0;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        v[1] = round == 0 ? 99.0 : 100.0;
        c[1] = chi(v[1]);
        // No first step (0 or less): the growth factors 1.01, 1.02 as 4-byte reals.
        v[2] = mt::RHOPLUS_NEXT_DATUM(s, 1, v, c, target, round == 0 ? 0.0 : -3.0, status);
        EXPECT_EQ(v[2], static_cast<double>(1.01f) * v[1]);
        c[2] = chi(v[2]);
        int32_t j = 2;
        if (round == 0) {
            ASSERT_LT(c[2], target);
            v[3] = mt::RHOPLUS_NEXT_DATUM(s, 2, v, c, target, 0.0, status);
            EXPECT_EQ(v[3], static_cast<double>(1.02f) * v[2]);
            c[3] = chi(v[3]);
            j = 3;
        }
        ASSERT_GT(c[j], target);
        v[j + 1] = mt::RHOPLUS_NEXT_DATUM(s, j, v, c, target, 0.0, status);
        ASSERT_EQ(status, 0);
        const double y1 = y_of(v[j - 1]), y2 = y_of(v[j]);
        EXPECT_NEAR(v[j + 1], v[j - 1] + (v[j] - v[j - 1]) * (0.0 - y1) / (y2 - y1), 1e-12);
        c[j + 1] = chi(v[j + 1]);
        v[j + 2] = mt::RHOPLUS_NEXT_DATUM(s, j + 1, v, c, target, 0.0, status);
        ASSERT_EQ(status, 0);
        EXPECT_NEAR(v[j + 2], g_inverse(0.0), 1e-9);
    }
    // A positive first step is taken at j = 1, capped at half the start value.
    v[1] = 100.0;
    c[1] = chi(100.0);
    EXPECT_EQ(mt::RHOPLUS_NEXT_DATUM(s, 1, v, c, target, 0.75, status), 100.75);
    EXPECT_EQ(mt::RHOPLUS_NEXT_DATUM(s, 1, v, c, target, 80.0, status), 150.0);
    mt::reset_rhoplus_state();
}

// RHOPLUS_BOUNDS called on a fitted state with commands a run never has: a
// phase request alone gives the phase table only, with its one row, the
// verbose lines and the matrix file from a bare "matrix" line; a criterion
// above 1 is the target itself, and a fit already at it is refused; no
// request, no search.
TEST(RhoPlusBoundSearch, DirectCallsFollowTheirCommands) {
    testsupport::TempDir dir;
    Table t = layered_table(12, 0.05);
    const int32_t q = 6;
    t.at(q, 5) = 0.0f;
    // The smallest positive errors sit two data after the request: the error
    // scales of the added datum are the smallest positive errors of the set.
    t.at(q + 2, 5) = 0.5f;
    t.at(q + 2, 3) = 0.3f * t.at(q + 2, 3);
    const auto fitted = [&](std::vector<std::string> commands) {
        mt::reset_rhoplus_state();
        mt::RHOPLUS_STATE& s = mt::rhoplus_state();
        int32_t status = 0;
        mt::RHOPLUS_READ_DATA(s, t.n, t.rows.data(), status);
        EXPECT_EQ(status, 0);
        s.chisq = mt::RHOPLUS_FIT(s, 1, status);
        EXPECT_EQ(status, 0);
        s.command_count = static_cast<int32_t>(commands.size());
        for (std::size_t i = 0; i < commands.size(); ++i) s.commands[i + 1] = commands[i];
        s.listing.clear();
        return &s;
    };
    const std::string root = dir.path().string() + "/m";
    mt::RHOPLUS_STATE& s = *fitted({"matrix", "root " + root + " rest"});
    s.verbosity = 2;
    const mt::RHOPLUS_STATE kept = s;
    int32_t done = 5, status = 5;
    mt::RHOPLUS_BOUNDS(s, 1, t.n, t.rows.data(), done, status);
    ASSERT_EQ(status, 0) << s.listing;
    // The caller's data moved up one slot, every array alike.
    ASSERT_EQ(s.ndata, t.n + 1);
    for (int32_t i = 1; i <= t.n; ++i) {
        EXPECT_EQ(s.freq[i + 1], kept.freq[i]) << i;
        EXPECT_EQ(s.rho[i + 1], kept.rho[i]) << i;
        EXPECT_EQ(s.drh[i + 1], kept.drh[i]) << i;
        EXPECT_EQ(s.phi[i + 1], kept.phi[i]) << i;
        EXPECT_EQ(s.dph[i + 1], kept.dph[i]) << i;
        EXPECT_EQ(s.drhin[i + 1], kept.drhin[i]) << i;
        EXPECT_EQ(s.dphin[i + 1], kept.dphin[i]) << i;
        EXPECT_EQ(s.wrho[i + 1], kept.wrho[i]) << i;
        EXPECT_EQ(s.wphi[i + 1], kept.wphi[i]) << i;
    }
    EXPECT_EQ(done, -1);
    ASSERT_EQ(s.nbfreq, 1);
    const double f = t.at(q, 1);
    EXPECT_NEAR(s.bfreq[1], -f, 1e-9 * f);
    const double phi = layered(f, kRes, kThick).second;
    EXPECT_LE(s.bnd[1][0], phi);
    EXPECT_GE(s.bnd[1][1], phi);
    // Slot 1 keeps the phase bound's errors: rho -0.01 sr, phase +0.01 sp.
    EXPECT_DOUBLE_EQ(s.drh[1], -static_cast<double>(0.01f) * t.at(q + 2, 3));
    EXPECT_DOUBLE_EQ(s.dph[1], static_cast<double>(0.01f) * 0.5);
    const std::string& l = s.listing;
    EXPECT_NE(l.find("Frequencies at which bounds are required \n \n(Positive values for rho-a, negative for phi)\n \n" +
                     mt::rp_gen1(-f, 12, 4) + "\n"),
              std::string::npos)
        << l;
    EXPECT_NE(l.find("At freq " + mt::rp_gen1(f, 12, 4) + " lower  bound on phase " + mt::rp_gen1(s.bnd[1][0], 12, 4) +
                     "   Iterations "),
              std::string::npos)
        << l;
    EXPECT_NE(l.find("At freq " + mt::rp_gen1(f, 12, 4) + " upper  bound on phase " + mt::rp_gen1(s.bnd[1][1], 12, 4) +
                     "   Iterations "),
              std::string::npos)
        << l;
    EXPECT_NE(l.find("Mean number of iterations per bound "), std::string::npos);
    const std::string table = "                      Bounds on Phase (degrees)\n \n"
                              "              frequency   period       lower       upper\n" +
                              std::string(12, ' ') + mt::rp_gen1(f, 12, 4) + mt::rp_gen1(1.0 / f, 12, 4) +
                              mt::rp_gen1(s.bnd[1][0], 12, 4) + mt::rp_gen1(s.bnd[1][1], 12, 4) + "  \n";
    EXPECT_NE(l.find(table), std::string::npos) << l;
    EXPECT_EQ(l.find("Bounds on Apparent Resistivity"), std::string::npos);
    EXPECT_NE(l.find("Bounds written in matrix form to " + root + ".bnd\n"), std::string::npos) << l;
    const auto lines = oracle::lines_of(read_file(root + ".bnd"));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "       1" + mt::rp_gen(s.chisq_confidence, 12, 4) + mt::rp_gen(s.chisq, 12, 4));
    EXPECT_EQ(lines[1], mt::rp_gen(f, 12, 4) + mt::rp_gen(s.bnd[1][0], 12, 4) + mt::rp_gen(s.bnd[1][1], 12, 4));
    EXPECT_EQ(lines[2].substr(0, 8), "       0");

    // "criterion 3": the target is 3; a fit at exactly 3 cannot be bounded.
    mt::RHOPLUS_STATE& at = *fitted({"criterion 3"});
    at.chisq = 3.0;
    mt::RHOPLUS_BOUNDS(at, 1, t.n, t.rows.data(), done, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(done, 0);
    EXPECT_NE(at.listing.find("Just acceptable chi-squared level:    3.000\n"), std::string::npos) << at.listing;
    EXPECT_NE(at.listing.find(">>> Target chi-squared less than smallest possible\n"), std::string::npos);
    EXPECT_EQ(at.listing.find("Bounds on Phase"), std::string::npos);

    // A target no trial can reach ("criterion 1e30"): every step grows by the
    // factors 1.01, 1.02, 1.04, 1.08, then 1.16; after 41 evaluations the
    // search fails with the 42nd value as its bound (mirrored, and made
    // positive, for the lower one), the iterates are listed, both bounds are
    // flagged, and the misfit tables fill the caller's rows.
    mt::RHOPLUS_STATE& far = *fitted({"criterion 1e30"});
    std::vector<float> rows = t.rows;
    for (int32_t i = 1; i <= t.n; ++i) rows[static_cast<std::size_t>(9 * (i - 1) + 8)] = 7.0f;
    std::array<double, 2> pred{};
    mt::RHOPLUS_RESPONSE(far, 1, &f, &pred);  // the fitted model's phase: v(1) of both searches
    mt::RHOPLUS_BOUNDS(far, 1, t.n, rows.data(), done, status);
    ASSERT_EQ(status, 0);
    const std::string& fl = far.listing;
    const std::size_t table_at = fl.find("   Table of iterates\n \n   datum      chisq\n");
    ASSERT_NE(table_at, std::string::npos) << fl;
    const auto iterates = oracle::lines_of(fl.substr(table_at));
    ASSERT_GE(iterates.size(), 3u + 41u);
    const double f0 = pred[1];
    EXPECT_NEAR(std::stod(iterates[3].substr(0, 12)), f0, 1e-3 * f0);
    double value = f0;
    for (int j = 1; j <= 41; ++j) {
        value *= static_cast<double>(1.0f + 0.005f * static_cast<float>(1 << std::min(j, 5)));
        if (j < 41) EXPECT_NEAR(std::stod(iterates[3 + static_cast<std::size_t>(j)].substr(0, 12)), value, 1e-3 * value) << j;
    }
    EXPECT_NEAR(far.bnd[1][1], value, 1e-9 * value);
    EXPECT_NEAR(far.bnd[1][0], 0.01 / (1.0 - (2.0 * f0 - value)), 1e-3 * far.bnd[1][0]);
    EXPECT_NE(fl.find(">>> Iteration failed at freq" + mt::rp_gen1(f, 12, 4) + "\n while seeking lower bound on phase \n"),
              std::string::npos);
    EXPECT_NE(fl.find(">>> Iteration failed at freq" + mt::rp_gen1(f, 12, 4) + "\n while seeking upper bound on phase \n"),
              std::string::npos);
    EXPECT_NE(fl.find("#*\n               Lower (#) or upper (*) bound not accurate\n"), std::string::npos) << fl;
    for (int32_t i = 1; i <= t.n; ++i) EXPECT_NE(rows[static_cast<std::size_t>(9 * (i - 1) + 8)], 7.0f) << i;

    // Log10 form: a rho request is listed by the log10 of its bounds.
    t.at(q, 5) = t.at(q + 2, 5);
    t.at(q, 3) = 0.0f;
    mt::RHOPLUS_STATE& lg = *fitted({});
    lg.log_gains = true;
    mt::RHOPLUS_BOUNDS(lg, 1, t.n, t.rows.data(), done, status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(lg.nbfreq, 1);
    EXPECT_LT(lg.bnd[1][0], lg.bnd[1][1]);
    EXPECT_NE(lg.listing.find("              Bounds on Log10 Apparent Resistivity (ohm-m)\n"
                              "              frequency   period       lower       upper\n" +
                              std::string(12, ' ') + mt::rp_gen1(f, 12, 4) + mt::rp_gen1(1.0 / f, 12, 4) +
                              mt::rp_gen1(std::log10(lg.bnd[1][0]), 12, 4) +
                              mt::rp_gen1(std::log10(lg.bnd[1][1]), 12, 4) + "  \n"),
              std::string::npos)
        << lg.listing;
    // The plot file draws both bounds at their period in the resistivity panel.
    const std::string lower_row = mt::rp_gen1(1.0 / f, 12, 4) + mt::rp_gen1(lg.bnd[1][0], 12, 4) + "\n";
    const std::string upper_row = mt::rp_gen1(1.0 / f, 12, 4) + mt::rp_gen1(lg.bnd[1][1], 12, 4) + "\n";
    lg.command_count = 2;
    lg.commands[1] = "plot xyplot";
    lg.commands[2] = "root " + dir.path().string() + "/lg";
    mt::RHOPLUS_PLOT_FILE(lg, true);
    const std::string plot = testsupport::TempDir::read(dir.path().string() + "/lg.plt");
    EXPECT_NE(plot.find("mode 2\nread \n    1\n" + lower_row), std::string::npos) << plot;
    EXPECT_NE(plot.find("smooth 0\nmode 2\nread \n    1\n" + upper_row), std::string::npos) << plot;

    // NBOUND 0: nothing requested, the data set still grows by the slot.
    mt::RHOPLUS_STATE& none = *fitted({});
    mt::RHOPLUS_BOUNDS(none, 0, t.n, t.rows.data(), done, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(none.ndata, t.n + 1);
    EXPECT_EQ(none.listing, ">>> No bounding tasks\n");
    mt::reset_rhoplus_state();
}

TEST(RhoPlusKeywords, AnEmptyTableAnswersAbsentAndStoredLinesAreFound) {
    mt::reset_rhoplus_state();
    mt::RHOPLUS_STATE& s = mt::rhoplus_state();
    double values[2] = {-1, -1};
    int32_t count = 0;
    mt::RHOPLUS_KEYWORD_NUMBERS(s, "nlam", 1, values, count);
    EXPECT_EQ(count, mt::kRhoAbsent);
    EXPECT_EQ(values[0], -1.0);
    s.command_count = 3;
    s.commands[1] = "nlambda 120 % sampling";
    s.commands[2] = "band 3,9";
    s.commands[3] = "plot xyplot FAN";
    mt::RHOPLUS_KEYWORD_NUMBERS(s, "nlam", 1, values, count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(values[0], 120.0);
    mt::RHOPLUS_KEYWORD_NUMBERS(s, "band", 2, values, count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(values[1], 9.0);
    int32_t pos = 0;
    mt::RHOPLUS_KEYWORD_FIND(s, "plot", "fan", pos);
    EXPECT_EQ(pos, 13);
    std::string text;
    mt::RHOPLUS_KEYWORD_TEXT(s, "plot", text, count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(text, "xyplot FAN");

    // One value from a line of two: the first, counted once.
    double value = -1;
    mt::RHOPLUS_KEYWORD_VALUE(s, "band", value, count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(value, 3.0);

    // A number of 39 characters is read; one of 40 is refused with the count
    // 1 minus its position and the listing's line.
    const std::string digits39 = "1" + std::string(38, '0');
    s.commands[1] = "nlambda 2 " + digits39;
    mt::RHOPLUS_KEYWORD_NUMBERS(s, "nlam", 2, values, count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(values[1], 1e38);
    s.commands[1] = "nlambda 2 " + digits39 + "0";
    s.listing.clear();
    mt::RHOPLUS_KEYWORD_NUMBERS(s, "nlam", 2, values, count);
    EXPECT_EQ(count, 1 - 3);
    EXPECT_NE(s.listing.find(">>> Program can not read a number of more than 40 characters:" + digits39 + "0"),
              std::string::npos);

    // With the echo flag at 1 a lookup echoes its line.
    s.echo = 1;
    s.listing.clear();
    mt::RHOPLUS_KEYWORD_TEXT(s, "plot", text, count);
    EXPECT_NE(s.listing.find("==> plot xyplot FAN"), std::string::npos) << s.listing;
    mt::reset_rhoplus_state();
}

} // namespace
