// The Rho+ routines no run reaches: index sort, the minimisers, bands and band
// gains, the command reader, the matrix listing and the plot file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "numlib/mt/RhoPlusPeriphery.h"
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

TEST(RhoPlusPeriphery, BracketAndBrentFindTheMinimum) {
    for (double centre : {0.37, -2.5, 12.0}) {
        int calls = 0;
        const std::function<double(double)> f = [&](double x) { ++calls; return std::pow(x - centre, 2) + 0.1 * std::pow(x - centre, 4) + 3.0; };
        double ax, bx, cx, fa, fb, fc, xmin;
        mt::BRACKET_MINIMUM(0.0, -0.1, ax, bx, cx, fa, fb, fc, f);
        EXPECT_LT(fb, fa);
        EXPECT_LE(fb, fc);
        EXPECT_GT((centre - ax) * (cx - centre), -1e-9) << "bracket " << ax << " " << cx;
        std::string listing;
        const double fmin = mt::BRENT_MINIMISE(ax, bx, cx, f, 1e-6, xmin, &listing);
        EXPECT_NEAR(xmin, centre, 1e-4 * (1 + std::fabs(centre)));
        EXPECT_NEAR(fmin, 3.0, 1e-8);
        EXPECT_EQ(listing, "");
        EXPECT_LT(calls, 200);
    }
}

TEST(RhoPlusPeriphery, BandTableChecksAndPruning) {
    mt::reset_rhoplus_state();
    mt::RHOPLUS_STATE& s = mt::rhoplus_state();
    s.ndata = 10;
    for (int i = 1; i <= 10; ++i) {
        s.drh[i] = s.dph[i] = s.wrho[i] = s.wphi[i] = 1.0;
    }
    struct Case { int first1, last1, first2, last2, status; };
    for (const Case& c : std::vector<Case>{{3, 2, 5, 6, mt::kRhoBandOrder}, {0, 2, 5, 6, mt::kRhoBandFirst},
                                           {1, 2, 5, 11, mt::kRhoBandLast}, {1, 5, 5, 6, mt::kRhoBandOverlap},
                                           {1, 9, 3, 4, mt::kRhoBandOverlap}, {1, 4, 6, 3, mt::kRhoBandOrder}}) {
        s.nband = 2;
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
    mt::reset_rhoplus_state();
}

TEST(RhoPlusPeriphery, GainMisfitRestoresTheBandAndRefusesTheReferenceBand) {
    mt::reset_rhoplus_state();
    mt::RHOPLUS_STATE& s = mt::rhoplus_state();
    s.ndata = 12;
    for (int i = 1; i <= 12; ++i) {
        s.freq[i] = std::pow(10.0, 2.0 - 0.4 * i);
        s.rho[i] = 100.0;
        s.drh[i] = 5.0;
        s.phi[i] = 45.0;
        s.dph[i] = 1.5;
    }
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
    mt::reset_rhoplus_state();
}

TEST(RhoPlusPeriphery, CommandReaderFillsTheTableAndStopsAsItsLinesSay) {
    testsupport::TempDir dir;
    mt::reset_rhoplus_state();
    mt::RHOPLUS_STATE& s = mt::rhoplus_state();
    const std::string second = dir.write("more.txt", "root   bnds % stem\nmatr\ncont\nnever stored\n");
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
    mt::reset_rhoplus_state();
}

} // namespace
