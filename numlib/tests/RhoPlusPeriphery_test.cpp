// The Rho+ routines no run reaches: index sort, the minimisers, bands and band
// gains, the command reader, the matrix listing and the plot file.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "numlib/mt/RhoPlusPeriphery.h"
#include "numlib/tests/RhoPlusTesting.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

TEST(RhoPlusPeriphery, IndexSortOrdersWithoutMovingValues) {
    std::mt19937 rng(4);
    for (int n : {0, 1, 2, 7, 50}) {
        std::vector<int32_t> v(n), perm(n);
        for (int32_t& x : v) x = static_cast<int32_t>(rng() % 20);
        const auto copy = v;
        mt::INDEX_SORT(v.data(), n, perm.data());
        EXPECT_EQ(v, copy);
        for (int i = 1; i < n; ++i) EXPECT_LE(v[perm[i - 1] - 1], v[perm[i] - 1]);
        std::vector<int32_t> sorted = perm;
        std::sort(sorted.begin(), sorted.end());
        for (int i = 0; i < n; ++i) EXPECT_EQ(sorted[i], i + 1);
    }
}

// The bracket is the published golden-section one: scipy's optimize.bracket
// (grow limit 100) gives the same three points, also for a minimum so far
// away that the parabolic step is clipped at 100 times the step.
TEST(RhoPlusPeriphery, BracketAndBrentFindTheMinimum) {
    const std::vector<double> centres{0.37, -2.5, 12.0, 1e4};
    std::ostringstream script;
    script.precision(17);
    script << "from scipy.optimize import bracket, brent\n"
           << "for c in (";
    for (double c : centres) script << c << ",";
    script << "):\n"
           << "    f = lambda x: (x - c)**2 + 0.1 * (x - c)**4 + 3.0\n"
           << "    r = bracket(f, 0.0, -0.1, grow_limit=100.0)\n"
           << "    b = brent(f, brack=r[:3], tol=1e-6, full_output=True)\n"
           << "    print(repr(r[0]), repr(r[1]), repr(r[2]), repr(b[0]), b[2])\n";
    testsupport::TempDir dir;
    const auto printed = oracle::run_python(dir, script.str());
    ASSERT_TRUE(printed.has_value());
    std::istringstream expected(*printed);
    for (double centre : centres) {
        SCOPED_TRACE(centre);
        int calls = 0;
        const std::function<double(double)> f = [&](double x) { ++calls; return std::pow(x - centre, 2) + 0.1 * std::pow(x - centre, 4) + 3.0; };
        double ax, bx, cx, fa, fb, fc, xmin;
        mt::BRACKET_MINIMUM(0.0, -0.1, ax, bx, cx, fa, fb, fc, f);
        double sa = 0, sb = 0, sc = 0, sx = 0;
        int iterations = 0;
        ASSERT_TRUE(expected >> sa >> sb >> sc >> sx >> iterations);
        EXPECT_NEAR(ax, sa, 1e-6 * (1 + std::fabs(sa)));
        EXPECT_NEAR(bx, sb, 1e-6 * (1 + std::fabs(sb)));
        EXPECT_NEAR(cx, sc, 1e-6 * (1 + std::fabs(sc)));
        EXPECT_EQ(fa, f(ax));
        EXPECT_EQ(fb, f(bx));
        EXPECT_EQ(fc, f(cx));
        EXPECT_LT(fb, fa);
        EXPECT_LE(fb, fc);
        EXPECT_GT((centre - ax) * (cx - centre), -1e-9) << "bracket " << ax << " " << cx;
        // Brent from scipy's bracket takes scipy's path: as many iterations
        // (one evaluation each, after the first) to the same abscissa.
        calls = 0;
        double sxmin = 0.0;
        mt::BRENT_MINIMISE(sa, sb, sc, f, 1e-6, sxmin, nullptr);
        EXPECT_EQ(calls - 1, iterations);
        EXPECT_NEAR(sxmin, sx, 1e-9 * (1 + std::fabs(sx)));
        calls = 0;
        std::string listing;
        const double fmin = mt::BRENT_MINIMISE(ax, bx, cx, f, 1e-6, xmin, &listing);
        EXPECT_NEAR(xmin, centre, 1e-4 * (1 + std::fabs(centre)));
        EXPECT_NEAR(fmin, 3.0, 1e-8 * (1 + centre * centre));
        EXPECT_EQ(fmin, f(xmin));
        EXPECT_EQ(listing, "");
        EXPECT_LT(calls, 200);
    }
}

// A cusp, where the parabolic steps are often refused: Brent from the same
// bracket takes as many iterations as scipy's to the same abscissa.
TEST(RhoPlusPeriphery, BrentFollowsScipyOnACusp) {
    const std::vector<std::array<double, 4>> cases{
        {0.3, -2.0, 0.1, 5.0}, {-1.7, -50.0, 3.0, 40.0}, {2.2, -1e3, 1.0, 1e3}, {0.05, 0.0, 0.04, 0.9}};
    std::ostringstream script;
    script.precision(17);
    script << "from scipy.optimize import brent\n"
           << "for c, a, b, d in (";
    for (const auto& k : cases) script << "(" << k[0] << "," << k[1] << "," << k[2] << "," << k[3] << "),";
    script << "):\n"
           << "    r = brent(lambda x: abs(x - c) ** 0.5 + 3.0, brack=(a, b, d), tol=1e-6, full_output=True)\n"
           << "    print(repr(r[0]), r[2])\n";
    testsupport::TempDir dir;
    const auto printed = oracle::run_python(dir, script.str());
    ASSERT_TRUE(printed.has_value());
    std::istringstream expected(*printed);
    for (const auto& k : cases) {
        SCOPED_TRACE(k[0]);
        int calls = 0;
        const std::function<double(double)> f = [&](double x) { ++calls; return std::sqrt(std::fabs(x - k[0])) + 3.0; };
        double sx = 0.0, xmin = 0.0;
        int iterations = 0;
        ASSERT_TRUE(expected >> sx >> iterations);
        std::string listing;
        mt::BRENT_MINIMISE(k[1], k[2], k[3], f, 1e-6, xmin, &listing);
        EXPECT_EQ(calls - 1, iterations);
        EXPECT_NEAR(xmin, sx, 1e-9 * (1 + std::fabs(sx)));
        EXPECT_EQ(listing, "");
    }
}

// A cusp in a bracket 1e30 wide with no relative tolerance: Brent stops after
// its 100 iterations, says so, and returns its best point.
TEST(RhoPlusPeriphery, BrentGivesUpAfterAHundredIterations) {
    int calls = 0;
    const std::function<double(double)> f = [&](double x) { ++calls; return std::sqrt(std::fabs(x - 0.3)); };
    std::string listing;
    double xmin = 0.0;
    const double fmin = mt::BRENT_MINIMISE(-1e30, 1.0, 1e30, f, 0.0, xmin, &listing);
    EXPECT_EQ(calls, 101);
    EXPECT_EQ(listing, "Warning Brent minimum-finder exceeded  100 iterations\n");
    EXPECT_EQ(fmin, std::sqrt(std::fabs(xmin - 0.3)));
    EXPECT_LT(std::fabs(xmin - 0.3), 0.1);  // from a bracket 1e30 wide
}

TEST(RhoPlusPeriphery, BandTableChecksAndPruning) {
    mt::reset_rhoplus_state();
    mt::RHOPLUS_STATE& s = mt::rhoplus_state();
    s.ndata = 10;
    for (int i = 1; i <= 10; ++i) {
        s.drh[i] = s.dph[i] = s.wrho[i] = s.wphi[i] = 1.0;
    }
    struct Case { int first1, last1, first2, last2, status, nband = 2; };
    for (const Case& c : std::vector<Case>{{3, 2, 5, 6, mt::kRhoBandOrder}, {0, 2, 5, 6, mt::kRhoBandFirst},
                                           {1, 2, 5, 11, mt::kRhoBandLast}, {1, 5, 5, 6, mt::kRhoBandOverlap},
                                           {1, 9, 3, 4, mt::kRhoBandOverlap}, {1, 4, 6, 3, mt::kRhoBandOrder},
                                           {3, 11, 0, 0, mt::kRhoBandLast, 1}, {0, 4, 0, 0, mt::kRhoBandFirst, 1}}) {
        s.nband = c.nband;
        s.band_first[1] = c.first1; s.band_last[1] = c.last1;
        s.band_first[2] = c.first2; s.band_last[2] = c.last2;
        int32_t status = 0;
        mt::RHOPLUS_BANDS(s, 0, status);
        EXPECT_EQ(status, c.status) << c.first1 << " " << c.last1 << " " << c.first2 << " " << c.last2;
    }
    s.band_first[1] = 2; s.band_last[1] = 4;
    s.band_first[2] = 6; s.band_last[2] = 8;
    int32_t status = 0;
    mt::RHOPLUS_BANDS(s, 0, status);
    EXPECT_EQ(status, 0);
    for (int i : {1, 5, 9, 10}) {
        EXPECT_EQ(s.drh[i], 0.0);
        EXPECT_EQ(s.dph[i], 0.0);
    }
    EXPECT_EQ(s.drh[3], 1.0);
    EXPECT_NE(s.listing.find("Rho data excluded outside bands\nPhase data excluded outside bands\n"), std::string::npos);
    // No phase error left: refused in modes -5 and -2 only.
    for (int i = 1; i <= 10; ++i) s.dph[i] = 0.0;
    for (const auto& [mode, expected] : {std::pair{-5, mt::kRhoNoPhaseLeft}, std::pair{-2, mt::kRhoNoPhaseLeft},
                                         std::pair{-3, 0}, std::pair{0, 0}}) {
        mt::RHOPLUS_BANDS(s, mode, status);
        EXPECT_EQ(status, expected) << mode;
    }
    mt::reset_rhoplus_state();
}

TEST(RhoPlusPeriphery, GainMisfitRestoresTheBandAndRefusesTheReferenceBand) {
    mt::RHOPLUS_STATE& s = rhoplus_testing::half_space_data();
    s.nband = 2;
    s.band_first[1] = 1; s.band_last[1] = 6;
    s.band_first[2] = 7; s.band_last[2] = 12;
    s.band_in_work = 1;
    int32_t status = 0;
    EXPECT_EQ(mt::RHOPLUS_GAIN_MISFIT(s, 0.5, status), 0.0);
    EXPECT_EQ(status, mt::kRhoReferenceBand);
    s.band_in_work = 2;
    const double plain = mt::RHOPLUS_FIT(s, 1, status);
    ASSERT_EQ(status, 0);
    EXPECT_NEAR(mt::RHOPLUS_GAIN_MISFIT(s, 0.0, status), plain, 1e-9 * (1 + plain));
    const double shifted = mt::RHOPLUS_GAIN_MISFIT(s, 1.0, status);
    EXPECT_EQ(status, 0);
    EXPECT_GT(shifted, plain);
    for (int i = 7; i <= 12; ++i) {
        EXPECT_EQ(s.rho[i], 100.0);
        EXPECT_EQ(s.drh[i], 5.0);
    }
    // Judged by phase alone: the sum over the saved phase data of the squared
    // normalised misfits of the refitted model's phase at each datum's own
    // frequency. Phases that vary along the data make a shifted index show.
    s.phase_only_misfit = true;
    for (int i = 1; i <= 12; ++i) {
        s.phi[i] = s.savphi[i] = 30.0 + 2.5 * i;
        s.savdph[i] = i == 4 ? 0.0 : 1.0 + 0.1 * i;
    }
    const double judged = mt::RHOPLUS_GAIN_MISFIT(s, 0.2, status);
    ASSERT_EQ(status, 0);
    std::vector<std::array<double, 2>> model(13);
    mt::RHOPLUS_RESPONSE(s, 12, s.freq.data() + 1, model.data() + 1);
    double sum = 0.0;
    for (int i = 1; i <= 12; ++i)
        if (i != 4) sum += std::pow((model[i][1] - s.savphi[i]) / s.savdph[i], 2);
    EXPECT_NEAR(judged, sum, 1e-9 * (1 + sum));
    EXPECT_GT(judged, 1.0);
    mt::reset_rhoplus_state();
}

// A 100 ohm-m half-space (phase 45) whose second band reads twice too high:
// the search finds the log10 gain -log10(2) for band 2, leaves the frozen
// third band alone, rescales band 2's rho and errors (data and saved copies)
// and lists every band.
TEST(RhoPlusPeriphery, BandGainsUndoAStaticShiftOfOneBand) {
    for (const bool log_gains : {true, false}) {
        SCOPED_TRACE(log_gains);
        mt::RHOPLUS_STATE& s =
            rhoplus_testing::half_space_data([](int i) { return (i >= 5 && i <= 8) ? 2.0 : 1.0; });
        s.nband = 3;
        s.band_first[1] = 1; s.band_last[1] = 4;
        s.band_first[2] = 5; s.band_last[2] = 8;
        s.band_first[3] = 9; s.band_last[3] = 12;
        s.band_frozen[3] = true;
        s.band_gain[1] = 0.7;  // the reference band's gain is set to 0
        s.log_gains = log_gains;
        s.verbosity = 3;
        mt::RHOPLUS_GAINS(s);
        const double expected = -std::log10(2.0);
        EXPECT_EQ(s.band_gain[1], 0.0);
        EXPECT_NEAR(s.band_gain[2], expected, 2e-3);
        EXPECT_EQ(s.band_gain[3], 0.0);
        EXPECT_TRUE(s.gains_done);
        EXPECT_EQ(s.band_in_work, 2);
        const double factor = std::pow(10.0, s.band_gain[2]);
        for (int i = 1; i <= 12; ++i) {
            const double shift = (i >= 5 && i <= 8) ? 2.0 * factor : 1.0;
            EXPECT_NEAR(s.rho[i], 100.0 * shift, 1e-9) << i;
            EXPECT_NEAR(s.drh[i], 5.0 * shift, 1e-9) << i;
            EXPECT_NEAR(s.savrho[i], 100.0 * shift, 1e-9) << i;
            EXPECT_NEAR(s.savdrh[i], 5.0 * shift, 1e-9) << i;
            EXPECT_EQ(s.phi[i], 45.0);
            EXPECT_EQ(s.dph[i], 1.5);
        }
        const std::string& l = s.listing;
        EXPECT_EQ(l.rfind("Rho and phase used in band gain calculation\nGains judged using fit to rho & phase\n"
                          "Using adjusted rho from earlier fit bands\ntolerance for brent= ", 0), 0u) << l;
        EXPECT_EQ(l.find("Phase used in fits after gain adjustment"), std::string::npos);
        const std::string heading = log_gains ? "Calculated optimum log10 gains added to log10(rho) data:\n"
                                              : "Calculated optimum gains multiplied times rho data:\n";
        const std::size_t at = l.find(heading);
        ASSERT_NE(at, std::string::npos) << l;
        const auto lines = oracle::lines_of(l.substr(at + heading.size()));
        ASSERT_EQ(lines.size(), 3u) << l;
        const double shown[3] = {log_gains ? 0.0 : 1.0, log_gains ? expected : 0.5, log_gains ? 0.0 : 1.0};
        const char* bands[3] = {" Band    1 :   4", " Band    5 :   8", " Band    9 :  12"};
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(lines[k].rfind(bands[k], 0), 0u) << lines[k];
            EXPECT_EQ(lines[k].size(), k == 0 ? 34u : 28u) << lines[k];
            EXPECT_NEAR(std::stod(lines[k].substr(16, 12)), shown[k], 2e-3) << lines[k];
        }
        EXPECT_EQ(lines[0].substr(28), " Fixed");
    }
    mt::reset_rhoplus_state();
}

// Rho alone in the search, judged by the phase fit, two bands: the other
// report lines, and a gain that still raises the low band.
TEST(RhoPlusPeriphery, BandGainsReportTheirDataChoices) {
    mt::RHOPLUS_STATE& s = rhoplus_testing::half_space_data([](int i) { return i >= 7 ? 0.5 : 1.0; });
    s.nband = 2;
    s.band_first[1] = 1; s.band_last[1] = 6;
    s.band_first[2] = 7; s.band_last[2] = 12;
    s.use_phase = false;
    s.phase_only_misfit = true;
    mt::RHOPLUS_GAINS(s);
    const std::string& l = s.listing;
    EXPECT_EQ(l.rfind("Only rho used in band gain calculation\nGains judged using fit to phase only\n"
                      "Phase used in fits after gain adjustment\n",
                      0),
              0u)
        << l;
    EXPECT_EQ(l.find("Using "), std::string::npos);  // two bands: no line on earlier bands
    EXPECT_NE(l.find("Calculated optimum gains multiplied times rho data:\n Band    1 :   6"), std::string::npos);
    // Rho alone leaves the refitted model loose, so the phase judges the gain
    // only roughly: it raises band 2 towards the half-space (log10(2) = 0.301).
    EXPECT_GT(s.band_gain[2], 0.25);
    EXPECT_LT(s.band_gain[2], 0.45);
    mt::reset_rhoplus_state();
}

TEST(RhoPlusPeriphery, CommandReaderFillsTheTableAndStopsAsItsLinesSay) {
    testsupport::TempDir dir;
    mt::reset_rhoplus_state();
    mt::RHOPLUS_STATE& s = mt::rhoplus_state();
    // The second file is named as the command file names it, from the test's own
    // folder: a command line has a length of its own that the machine's
    // temporary folder must not use up.
    testsupport::ScopedCurrentFolder here(dir.path());
    dir.write("more.txt", "root   bnds % stem\nmatr\ncont\nnever stored\n");
    const std::string second = "more.txt";
    std::string file = dir.write("cmd.txt", "nlambda 120 % sampling\n help me\n? what\n plot\nband\t3,9\nread " + second + "\n");
    int32_t status = 0;
    mt::RHOPLUS_COMMANDS(s, file, status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(s.command_count, 4);
    EXPECT_EQ(s.commands[2].substr(0, 8), "band 3,9");
    EXPECT_EQ(file, second);
    double v[2] = {0, 0};
    int32_t count = 0;
    mt::RHOPLUS_KEYWORD_NUMBERS(s, "band", 2, v, count);
    EXPECT_EQ(count, 2);
    std::string text;
    mt::RHOPLUS_KEYWORD_TEXT(s, "matr", text, count);
    EXPECT_EQ(count, 0);

    std::string quit = dir.write("quit.txt", "nlam 100\nquality\nband 1 2\n");
    mt::RHOPLUS_COMMANDS(s, quit, status);
    EXPECT_EQ(status, mt::kRhoQuit);
    EXPECT_EQ(s.command_count, 1);
    std::string noname = dir.write("noname.txt", "read   \n");
    mt::RHOPLUS_COMMANDS(s, noname, status);
    EXPECT_EQ(status, mt::kRhoReadNoName);
    std::string missing = dir.file("missing.txt");
    mt::RHOPLUS_COMMANDS(s, missing, status);
    EXPECT_EQ(status, mt::kRhoCommandOpen);
    std::string many;
    for (int i = 0; i < 250; ++i) many += "line" + std::to_string(i) + "\n";
    std::string lots = dir.write("lots.txt", many);
    mt::RHOPLUS_COMMANDS(s, lots, status);
    EXPECT_EQ(s.command_count, 200);
    mt::reset_rhoplus_state();
}

TEST(RhoPlusPeriphery, MatrixListingAndPlotFile) {
    mt::reset_rhoplus_state();
    mt::RHOPLUS_STATE& s = mt::rhoplus_state();
    const double m[6] = {1, 2, 3, 4, 5, 6};
    mt::RHOPLUS_PRINT_MATRIX(s, "A", 2, 2, 3, m);
    // 1PG12.4 of 1 is "   1.000    ".
    EXPECT_EQ(s.listing, " A\nRow   1   1.000       3.000       5.000    \nRow   2   2.000       4.000       6.000    \n");
    testsupport::TempDir dir;
    testsupport::ScopedCurrentFolder here(dir.path());
    s.listing.clear();
    mt::RHOPLUS_PLOT_FILE(s, false);
    EXPECT_FALSE(std::filesystem::exists("rplus.plt"));
    s.command_count = 1;
    s.commands[1] = "plot myplot";
    mt::RHOPLUS_PLOT_FILE(s, true);
    std::ifstream in("rplus.plt");
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), " myplot not implemented\n    No data or response plot commands written\n    No bound plot commands written\n");
    EXPECT_NE(s.listing.find("Plotfile written to rplus.plt"), std::string::npos);
    // A root word names the plot file after it.
    s.command_count = 2;
    s.commands[2] = "root myrun";
    mt::RHOPLUS_PLOT_FILE(s, true);
    EXPECT_TRUE(std::filesystem::exists("myrun.plt"));
    EXPECT_NE(s.listing.find("Plotfile written to myrun.plt"), std::string::npos);
    mt::reset_rhoplus_state();
}

// The lines that end or skip the reading, each at the head of a line: an empty
// line, "exec", "help", "quit"; a NUL ends a stored line's text and tabs become
// blanks; a "read" name may follow tabs and end at "%"; a "read" file that cannot
// be opened keeps the lines before it; ignored lines count towards the 200.
TEST(RhoPlusPeriphery, CommandReaderLinesThatEndSkipOrCleanTheReading) {
    testsupport::TempDir dir;
    testsupport::ScopedCurrentFolder here(dir.path());
    mt::reset_rhoplus_state();
    mt::RHOPLUS_STATE& s = mt::rhoplus_state();
    dir.write("more.txt", "nlam 9\n");
    std::string skipped;
    for (int i = 0; i < 199; ++i) skipped += "help\n";
    struct Case {
        std::string text;
        int32_t status;
        std::vector<std::string> stored;
        std::string file_after;  // "" when FILE keeps the command file's name
    };
    const std::string nul("band 1\0junk\tmore", 16);
    const Case cases[] = {
        {"band 1\n\nnlam 5\n", 0, {"band 1"}, ""},
        {"band 1\nexec\nnlam 5\n", 0, {"band 1"}, ""},
        {"help\nhelpful\nband\t1\n", 0, {"band 1"}, ""},
        {"band 1\nquit\nnlam 5\n", mt::kRhoQuit, {"band 1"}, ""},
        {nul + "\n", 0, {"band 1"}, ""},
        {"band 1\nread\t \tmore.txt%stem\nnever\n", 0, {"band 1", "nlam 9"}, "more.txt"},
        {"band 1\nread gone.txt\nnlam 5\n", mt::kRhoCommandOpen, {"band 1"}, "gone.txt"},
        {skipped + "band 1\nnlam 5\n", 0, {"band 1"}, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        const std::string name = "cmd" + std::to_string(n++) + ".txt";
        std::string file = dir.write(name, c.text);
        const std::string command_file = file;
        s.listing.clear();
        int32_t status = 99;
        mt::RHOPLUS_COMMANDS(s, file, status);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(file, c.file_after.empty() ? command_file : c.file_after);
        ASSERT_EQ(s.command_count, static_cast<int32_t>(c.stored.size()));
        for (std::size_t k = 0; k < c.stored.size(); ++k) {
            const std::string& line = s.commands[k + 1];
            EXPECT_EQ(line, c.stored[k] + std::string(80 - c.stored[k].size(), ' ')) << k;
            EXPECT_EQ(s.uses[static_cast<int32_t>(k + 1)], 0);
        }
        EXPECT_EQ(s.listing, c.status == mt::kRhoQuit ? " \n                   Rho+ terminated by user\n" : "");
    }
    mt::reset_rhoplus_state();
}

// More than six values go on over further lines; a matrix of one row or one
// column is one block of its values, six to a line.
TEST(RhoPlusPeriphery, MatrixListingOfLongRowsAndOfOneRowOrColumn) {
    mt::reset_rhoplus_state();
    mt::RHOPLUS_STATE& s = mt::rhoplus_state();
    const auto g = [](double v) { return mt::rp_gen1(v, 12, 4); };
    std::array<double, 16> m{};
    for (std::size_t k = 0; k < m.size(); ++k) m[k] = static_cast<double>(k + 1);
    // Two rows of seven, stored by columns with a leading dimension of 2.
    mt::RHOPLUS_PRINT_MATRIX(s, "B", 2, 2, 7, m.data());
    EXPECT_EQ(s.listing, " B\nRow   1" + g(1) + g(3) + g(5) + g(7) + g(9) + g(11) + "\n" + g(13) + "\n" +
                             "Row   2" + g(2) + g(4) + g(6) + g(8) + g(10) + g(12) + "\n" + g(14) + "\n");
    s.listing.clear();
    mt::RHOPLUS_PRINT_MATRIX(s, "Row", 1, 1, 8, m.data());
    EXPECT_EQ(s.listing, " Row\n" + g(1) + g(2) + g(3) + g(4) + g(5) + g(6) + "\n" + g(7) + g(8) + "\n");
    s.listing.clear();
    mt::RHOPLUS_PRINT_MATRIX(s, "Column", 4, 3, 1, m.data());
    EXPECT_EQ(s.listing, " Column\n" + g(1) + g(2) + g(3) + "\n");
    mt::reset_rhoplus_state();
}

// The plotxy script in full: fitted and unfitted data, the fan form of the model
// and bound curves, a phase bound and a resistivity bound each in its own panel,
// periods in place of frequencies; then the plain form without bounds; a plot file
// that cannot be made; a dialect the writer does not know.
TEST(RhoPlusPeriphery, PlotxyScriptWithBoundsAndFanThenPlain) {
    testsupport::TempDir dir;
    testsupport::ScopedCurrentFolder here(dir.path());
    const auto g = [](double v) { return mt::rp_gen1(v, 12, 4); };
    const auto data = [] {
        mt::RHOPLUS_STATE& s = rhoplus_testing::half_space_data();
        s.ndata = 3;
        s.dph[2] = 0.0;   // phase 2 not fitted
        s.drh[3] = -1.0;  // resistivity 3 not fitted
        s.nbfreq = 2;
        s.bfreq[1] = -0.5;  // a phase bound
        s.bnd[1] = {40.0, 50.0};
        s.bfreq[2] = 0.25;  // a resistivity bound
        s.bnd[2] = {80.0, 120.0};
        s.chisq = 3.5;
        s.chisq_confidence = 0.95;
        return &s;
    };
    mt::RHOPLUS_STATE& s = *data();
    const double f[4] = {0, s.freq[1], s.freq[2], s.freq[3]};
    s.command_count = 1;
    s.commands[1] = "plot plotxy fan";
    mt::RHOPLUS_PLOT_FILE(s, true);
    for (int i = 1; i <= 3; ++i) EXPECT_DOUBLE_EQ(s.freq[i], 1.0 / f[i]) << i;
    EXPECT_DOUBLE_EQ(s.bfreq[1], -2.0);
    EXPECT_DOUBLE_EQ(s.bfreq[2], 4.0);
    // The model curve of the run state as it stands (each run starts a fresh state).
    const auto model = [&](int q) {
        const mt::RHOPLUS_STATE& now = mt::rhoplus_state();
        std::string rows;
        for (int i = 1; i <= 3; ++i) rows += g(1.0 / f[i]) + g(now.resp[i][q]) + "\n";
        return rows;
    };
    const std::string phase = "smooth -1\nsymbol 19\nmode 3\nread 2\n" + g(1 / f[1]) + g(45) + g(1.5) + "\n" +
                              g(1 / f[3]) + g(45) + g(1.5) + "\n" + "smooth -1\nsymbol 16 0.25\nmode 3\nread 1\n" +
                              g(1 / f[2]) + g(45) + g(0) + "\n" + "smooth -1\nsymbol 2 .09\nmode 2\nread 3\n" +
                              model(1) + "symbol 21\nmode 2\nread 1\n" + g(2) + g(40) + "\n" +
                              "smooth 0\nmode 2\nread 1\n" + g(2) + g(50) + "\n";
    const std::string rho = "smooth -1\nsymbol 19\nmode 3\nread \n    2\n" + g(1 / f[1]) + g(100) + g(5) + "\n" +
                            g(1 / f[2]) + g(100) + g(5) + "\n" + "smooth -1\nsymbol 16 .25\nmode 3\nread \n    1\n" +
                            g(1 / f[3]) + g(100) + g(1) + "\n" + "smooth -1\nsymbol 2 .09\nmode 2\nread \n    3\n" +
                            model(0) + "symbol 21\nmode 2\nread \n    1\n" + g(4) + g(80) + "\n" +
                            "smooth 0\nmode 2\nread \n    1\n" + g(4) + g(120) + "\n";
    const std::string head = "frame on\nfile *\nlogxy 1\nxlim 6 \nylim 4\nxlabel Period (s)\nylab Phase (degrees)\n";
    EXPECT_EQ(testsupport::TempDir::read(dir.file("rplus.plt")),
              head + phase + "plot 1.5 1.0\nxlab\ntitle Xsq" + mt::rp_gen1(3.5, 11, 4) + " Bnd 95% \nylim 4\nlogxy 1\n" +
                  rho + "offset 0 4.5\nplot\nstop\n");
    EXPECT_EQ(s.listing, "Plotfile type is: plotxy\nPlotfile written to rplus.plt\n");

    // Without bounds and without "fan": dashed model curves, no bound blocks, the
    // plain title.
    mt::RHOPLUS_STATE& plain = *data();
    plain.command_count = 1;
    plain.commands[1] = "plot plotxy";
    mt::RHOPLUS_PLOT_FILE(plain, false);
    const std::string text = testsupport::TempDir::read(dir.file("rplus.plt"));
    EXPECT_NE(text.find("smooth 0\ndash .03 .03\nmode 2\nread 3\n" + model(1) + "plot 1.5 1.0\nxlab\ntitle Rho+ Chisq" +
                        mt::rp_gen1(3.5, 11, 4) + "\nylim 4\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("smooth 0\ndash .03 .03\nmode 2\nread \n    3\n" + model(0) + "offset 0 4.5\n"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("symbol 21"), std::string::npos);

    // A root in a folder that does not exist: no file, and the listing says so.
    plain.listing.clear();
    plain.command_count = 2;
    plain.commands[2] = "root nofolder/run";
    mt::RHOPLUS_PLOT_FILE(plain, false);
    EXPECT_EQ(plain.listing, "No plot file. Cannot open nofolder/run.plt\n");
    // A dialect the writer does not know: an empty file, named in the listing.
    plain.listing.clear();
    plain.commands[1] = "plot gnuplot";
    plain.commands[2] = "root other";
    mt::RHOPLUS_PLOT_FILE(plain, true);
    EXPECT_TRUE(std::filesystem::exists(dir.file("other.plt")));
    EXPECT_EQ(testsupport::TempDir::read(dir.file("other.plt")), "");
    EXPECT_EQ(plain.listing, "Plotfile type is: gnuplot\nPlotfile written to other.plt\n");
    mt::reset_rhoplus_state();
}

} // namespace
