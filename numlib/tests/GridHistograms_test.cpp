// GRDHST, GRDHST_SUBSET, GRDCUMHST and their twins: the bins of the range ends,
// the caller's range, unclipped small grids, single-valued and dummy-only
// grids, thinning, window refusals, the equalisation table, and final
// histograms against numpy binning the same file's values over the same range.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "numlib/imaging/GridHistograms.h"
#include "numlib/imaging/GridStatistics.h"
#include "numlib/tests/GridImagingTesting.h"
#include "quantrel.h"

namespace {

using namespace imaging_test;
using gridfile::display_max;
using gridfile::display_min;

// Runs the histogram routines on small grid files written for each test and compares status,
// display range, bin counts and equalisation table with fixed numbers or with a numpy calculation
// over the same file. The thin wrappers hand over the header arrays of a TestGrid, and the
// routines both read and rewrite the display range there. A display range of 0 to 0 asks for the
// automatic range, which starts from the statistics, so a test that wants it runs the statistics
// first and then zeroes the range. After a call the header holds the final range, which the numpy
// helper reads back, so the helper must come after the call and the range must be zeroed again
// before the next automatic one.
constexpr int32_t kBins = 4096;
// The numpy scripts keep only values above -1e30, so this marker is dropped there whatever its
// exact rounding in single precision.
constexpr float kNoValue = -1e32f;

// Fills in the z_min and z_max from which automatic ranges start. ASSERT_EQ needs a void function
// and returns only from this helper, so after a failure the calling test still runs on.
void statistics(TestGrid& g) {
    imaging::GridStatistics s;
    ASSERT_EQ(imaging::grid_statistics(g.path, g.records.view(), s), 0);
}

// The status starts at 7, so a routine that leaves it unset fails a comparison with 0. The routine
// gets only a raw pointer, so hist must already hold kBins entries.
int32_t grdhst(TestGrid& g, float pct, std::vector<int32_t>& hist) {
    int32_t ierr = 7;
    GRDHST(g.path.c_str(), static_cast<int32_t>(g.path.size()), g.ih(), g.rh(), &pct, hist.data(), &ierr);
    return ierr;
}

// Both vectors must be sized by the caller. Only hist and table are compared directly; the final
// range comes back through the header in g.
int32_t grdcumhst(TestGrid& g, float pct, std::vector<int32_t>& hist, std::vector<int32_t>& table) {
    int32_t ierr = 7;
    GRDCUMHST(g.path.c_str(), static_cast<int32_t>(g.path.size()), g.ih(), g.rh(), &pct, hist.data(), table.data(),
              &ierr);
    return ierr;
}

// The window is given in the grid's x and y coordinates, not in column and row numbers, and its
// ends need not fall on nodes.
int32_t subset(TestGrid& g, double x1, double x2, double y1, double y2, float pct, std::vector<int32_t>& hist) {
    int32_t ierr = 7;
    GRDHST_SUBSET(g.path.c_str(), static_cast<int32_t>(g.path.size()), g.ih(), g.rh(), &x1, &x2, &y1, &y2, &pct,
                  hist.data(), &ierr);
    return ierr;
}

// The 64-bit start value makes the whole sum run in 64 bits; a plain 0 would add up in int.
int64_t total(const std::vector<int32_t>& hist) {
    return std::accumulate(hist.begin(), hist.end(), int64_t{0});
}

// Seventeen significant digits bring a double back unchanged when Python parses the text. With
// fewer, the script could bin over a slightly different range and a value at a bin's edge could
// change bins.
std::string number(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// numpy's histogram of the file's valid values in every sx-th column and sy-th
// row of columns c1..c2, rows r1..r2 (1 = south; the file stores KX 1), over the
// caller's final range in single precision, by the rule trunc((v - lo) / w) + 1.
std::vector<int32_t> numpy_histogram(const testsupport::TempDir& dir, TestGrid& g, int c1, int c2, int r1, int r2,
                                     int sx, int sy) {
    // The slices turn 1-based inclusive columns and rows into Python's half-open ones. Over 0 to 4
    // the width is 1/1024: the value 1 gives quotient 1024 and index 1024, while 4 gives 4096, one
    // past the end, and is put into index 4095. The arithmetic stays in float32 because double
    // quotients could truncate differently, and minlength keeps empty bins at the top in the
    // output.
    const std::string script = R"(
import sys, numpy as np
path = sys.argv[1]
nx, ny, c1, c2, r1, r2, sx, sy = map(int, sys.argv[2:10])
lo, hi = np.float32(float(sys.argv[10])), np.float32(float(sys.argv[11]))
v = np.fromfile(path, dtype='<f4', offset=512).reshape(ny, nx)
v = v[r1 - 1:r2:sy, c1 - 1:c2:sx].ravel()
w = np.float32((hi - lo) * np.float32(2.0 ** -12))
v = v[(v > -1e30) & (v >= lo) & (v <= hi)]
q = ((v - lo) / w).astype(np.float32)
b = np.where(q < 4096, np.trunc(q), 4095).astype(np.int64)
print(' '.join(str(c) for c in np.bincount(b, minlength=4096)))
)";
    // The quotes keep a path with spaces together as one shell argument.
    std::string args = "'" + g.path + "'";
    // The order must match the unpacking of sys.argv[2:10] in the script; the range follows as
    // arguments 10 and 11.
    for (int v : {g.i(gridfile::column_count), g.i(gridfile::row_count), c1, c2, r1, r2, sx, sy})
        args += " " + std::to_string(v);
    // This is the range the routine left in the header, so the comparison covers the binning over
    // that range and not how the range was chosen.
    args += " " + number(g.r(display_min)) + " " + number(g.r(display_max));
    const auto out = oracle::run_python(dir, script, args);
    // ASSERT_TRUE cannot stand in a function that returns a value. If Python fails, the empty
    // vector returned also fails the caller's comparison with 4096 counts.
    EXPECT_TRUE(out);
    std::vector<int32_t> hist;
    if (out)
        for (double v : numbers_of(*out)) hist.push_back(static_cast<int32_t>(v));
    return hist;
}

// The fixed seed repeats the values from run to run, but the standard leaves the algorithm of
// normal_distribution to the library, so tests should not rest on exact numbers drawn here.
std::vector<float> noisy(int32_t n, float centre, float spread, int seed) {
    std::mt19937 random(seed);
    std::normal_distribution<float> noise(centre, spread);
    std::vector<float> v(static_cast<std::size_t>(n));
    for (auto& x : v) x = noise(random);
    return v;
}

// No statistics are needed, since the caller gives a range. Of the six values -5 and 9 lie outside
// 0 to 4, which leaves four to count.
TEST(GridHistogram, RangeEndsFallIntoFirstAndLastBins) {
    testsupport::TempDir dir;
    TestGrid g = make_grid(dir, "g.grd", 3, 2, {0, 1, 2, 4, -5, 9});
    g.r(display_min) = 0;
    g.r(display_max) = 4;
    // Starting from -1 shows that the routine clears the bins itself: any entry it skipped would
    // spoil the total of 4.
    std::vector<int32_t> hist(kBins, -1);
    ASSERT_EQ(grdhst(g, 1.0f, hist), 0);
    EXPECT_EQ(hist[0], 1) << "the low end";
    // The value 4 gives the quotient 4096, one past the last bin, and must be held in the last
    // one.
    EXPECT_EQ(hist[kBins - 1], 1) << "the high end";
    EXPECT_EQ(hist[1024], 1) << "1 = lo + 1024 w";
    EXPECT_EQ(hist[2048], 1);
    EXPECT_EQ(total(hist), 4) << "values outside the caller's range are not counted";
    EXPECT_EQ(g.r(display_min), 0);
    EXPECT_EQ(g.r(display_max), 4) << "a caller's range is used unchanged";
}

// Fewer than 100 valid values: M = 0, one pass over the statistics' range.
TEST(GridHistogram, SmallGridsAreNeverClipped) {
    // The clip size counts whole hundreds of values: 90 / 100 is 0 in integers, so even 5 % clips
    // nothing and all 90 values stay in range.
    testsupport::TempDir dir;
    TestGrid g = make_grid(dir, "g.grd", 9, 10, noisy(90, 10, 3, 1));
    statistics(g);
    std::vector<int32_t> hist(kBins), table(kBins);
    for (int routine = 0; routine < 2; ++routine) {
        // The first routine leaves its final range in the header; without this reset the second
        // would take it as a caller's range and the automatic choice would go untested.
        g.r(display_min) = g.r(display_max) = 0;
        ASSERT_EQ(routine == 0 ? grdhst(g, 5.0f, hist) : grdcumhst(g, 5.0f, hist, table), 0);
        EXPECT_EQ(g.r(display_min), g.r(gridfile::z_min));
        EXPECT_EQ(g.r(display_max), g.r(gridfile::z_max));
        EXPECT_EQ(total(hist), 90);
    }
}

// A grid, the dummy value put into its header and the status all three routines must return for
// it. The cases include one that succeeds, not only refusals.
struct RefusalCase {
    const char* what;
    std::vector<float> values; // 3 x 2
    double dummy;
    int32_t expected;
};

TEST(GridHistogram, DegenerateGrids) {
    testsupport::TempDir dir;
    const std::vector<RefusalCase> cases = {
        {"dummies only", std::vector<float>(6, kNoValue), -1e32, imaging::kHistogramRefused},
        {"dummy 0 and minimum 0", {0, 1, 2, 3, 4, 5}, 0.0, imaging::kHistogramRefused},
        {"one value", std::vector<float>(6, 50000.5f), -1e32, imaging::kHistogramDone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int routine = 0; routine < 3; ++routine) {
            // Each routine gets a fresh grid, because a call may change the display range in the
            // header.
            TestGrid g = make_grid(dir, "g.grd", 3, 2, c.values);
            statistics(g);
            // Set after the statistics have run, so that the second case can have 0 both as its
            // dummy and as its recorded minimum.
            g.r(gridfile::dummy_value) = c.dummy;
            g.r(display_min) = g.r(display_max) = 0;
            // The fill of -7 tells untouched entries from written ones, including written zeros.
            std::vector<int32_t> hist(kBins, -7), table(kBins, -7);
            int32_t ierr = 0;
            if (routine == 0) ierr = grdhst(g, 1.0f, hist);
            if (routine == 1) ierr = grdcumhst(g, 1.0f, hist, table);
            // The nodes lie at x 0, 1, 2 and y 0, 1, so this window takes in the whole grid and
            // must give the same status as the other two routines.
            if (routine == 2) ierr = subset(g, 0, 2, 0, 1, 1.0f, hist);
            EXPECT_EQ(ierr, c.expected) << "routine " << routine;
            if (c.expected == 0) {
                // A single value gives a range of no width, which cannot be divided into bins; the
                // answer is a flat histogram of ones.
                EXPECT_TRUE(std::all_of(hist.begin(), hist.end(), [](int32_t v) { return v == 1; }));
                if (routine == 1) {
                    // The running sum of a flat histogram of ones is k + 1, so the table is the
                    // identity from 1 to 4096.
                    for (int k = 0; k < kBins; ++k) ASSERT_EQ(table[k], k + 1);
                }
            } else {
                // A refusal must leave the caller's arrays as they were. The table check says
                // something only for routine 1, as the others are not given the table.
                EXPECT_TRUE(std::all_of(hist.begin(), hist.end(), [](int32_t v) { return v == -7; }));
                EXPECT_TRUE(std::all_of(table.begin(), table.end(), [](int32_t v) { return v == -7; }));
            }
        }
    }
}

TEST(GridHistogram, RefusalsAndFaults) {
    testsupport::TempDir dir;
    std::vector<int32_t> hist(kBins, -7);
    {
        TestGrid g = make_grid(dir, "line.grd", 5, 1, {1, 2, 3, 4, 5});
        statistics(g);
        EXPECT_EQ(grdhst(g, 1.0f, hist), imaging::kHistogramTooSmall);
    }
    TestGrid g = make_grid(dir, "g.grd", 3, 2, {1, 2, 3, 4, 5, 6});
    statistics(g);
    // A minimum at or above the maximum counts as no range given, just like 0 and 0, so this call
    // succeeds.
    g.r(display_min) = 5;
    g.r(display_max) = 2;
    EXPECT_EQ(subset(g, 0, 2, 0, 1, 1.0f, hist), imaging::kHistogramDone) << "5 >= 2: automatic";
    // With nodes at x 0, 1, 2 and y 0, 1 the two ends are treated differently: a window that
    // starts on the last column or row is refused, while one that ends on the first column still
    // meets the grid and is only too small.
    for (auto [x1, x2, y1, y2, expected] : std::vector<std::tuple<double, double, double, double, int32_t>>{
             {1, 1, 0, 1, imaging::kHistogramRefused},    // empty in x
             {0, 2, 1, 0, imaging::kHistogramRefused},    // inverted in y
             {5, 9, 0, 1, imaging::kHistogramRefused},    // east of the grid
             {0, 2, -9, -5, imaging::kHistogramRefused},  // south of the grid
             {2, 5, 0, 1, imaging::kHistogramRefused},    // starts on the eastern column
             {0, 2, 1, 5, imaging::kHistogramRefused},    // starts on the northern row
             {0, 0.5, 0, 1, imaging::kHistogramTooSmall}, // one column
             {-1, 0, 0, 1, imaging::kHistogramTooSmall},  // ends on the western column
         }) {
        // Keeps the display range unset for each window, so that the status depends on the window
        // alone.
        g.r(display_min) = g.r(display_max) = 0;
        EXPECT_EQ(subset(g, x1, x2, y1, y2, 1.0f, hist), expected) << x1 << " " << x2 << " " << y1 << " " << y2;
    }
    g.r(display_min) = g.r(display_max) = 0;
    // Between y 0 and 0.5 lies only the southern row, the counterpart of the one-column case
    // above.
    EXPECT_EQ(subset(g, 0, 2, 0, 0.5, 1.0f, hist), imaging::kHistogramTooSmall) << "one row";

    // Headers the three routines refuse, each with the histogram left alone.
    struct HeaderCase {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; one that
        // captured a variable would not convert.
        void (*change)(TestGrid&);
        int32_t status;
    };
    // Each entry spoils one thing in an otherwise good 3 x 2 grid, so the status can be traced to
    // that change.
    const HeaderCase headers[] = {
        {"no name", [](TestGrid& t) { t.path.clear(); }, imaging::kHistogramRefused},
        {"a PCI raster", [](TestGrid& t) { t.i(gridfile::format_code) = gridfile::kFormatPci; },
         imaging::kHistogramRefused},
        {"a BIL raster", [](TestGrid& t) { t.i(gridfile::format_code) = gridfile::kFormatBil; },
         imaging::kHistogramRefused},
        {"a BIP raster", [](TestGrid& t) { t.i(gridfile::format_code) = gridfile::kFormatBip; },
         imaging::kHistogramRefused},
        {"a negative element size", [](TestGrid& t) { t.i(gridfile::element_size) = -4; }, imaging::kHistogramRefused},
        {"a display minimum not a number",
         [](TestGrid& t) { t.r(display_min) = std::numeric_limits<double>::quiet_NaN(); }, imaging::kHistogramRefused},
        {"a display maximum not a number",
         [](TestGrid& t) {
             // A minimum of 1 makes this differ from an unset range: comparing 1 >= NaN gives
             // false, so a test for minimum at or above maximum alone would not notice the bad
             // maximum.
             t.r(display_min) = 1.0;
             t.r(display_max) = std::numeric_limits<double>::quiet_NaN();
         },
         imaging::kHistogramRefused},
        {"statistics inverted, taken when the range is unset",
         [](TestGrid& t) {
             // The display range is still 0 to 0 here, so the routine falls back on these
             // statistics and must notice that they are inverted.
             t.r(gridfile::z_min) = 6.0;
             t.r(gridfile::z_max) = 1.0;
         },
         imaging::kHistogramRefused},
    };
    for (const HeaderCase& c : headers) {
        SCOPED_TRACE(c.what);
        for (int routine = 0; routine < 3; ++routine) {
            TestGrid t = make_grid(dir, "h.grd", 3, 2, {1, 2, 3, 4, 5, 6});
            statistics(t);
            t.r(display_min) = t.r(display_max) = 0;
            // The change comes after the statistics, which need the file's name and would
            // otherwise overwrite the inverted z_min and z_max, and after the range reset, which
            // would undo the NaN cases.
            c.change(t);
            std::vector<int32_t> counts(kBins, -7), table(kBins, -7);
            int32_t ierr = 0;
            if (routine == 0) ierr = grdhst(t, 1.0f, counts);
            if (routine == 1) ierr = grdcumhst(t, 1.0f, counts, table);
            if (routine == 2) ierr = subset(t, 0, 2, 0, 1, 1.0f, counts);
            EXPECT_EQ(ierr, c.status) << "routine " << routine;
            EXPECT_TRUE(std::all_of(counts.begin(), counts.end(), [](int32_t v) { return v == -7; }));
        }
    }
    // One column or one row is too small for the whole-grid routines.
    for (const auto& [nx, ny] : {std::pair{1, 5}, std::pair{5, 1}}) {
        TestGrid t = make_grid(dir, "thin.grd", nx, ny, {1, 2, 3, 4, 5});
        statistics(t);
        std::vector<int32_t> table(kBins, -7);
        EXPECT_EQ(grdhst(t, 1.0f, hist), imaging::kHistogramTooSmall) << nx << " x " << ny;
        EXPECT_EQ(grdcumhst(t, 1.0f, hist, table), imaging::kHistogramTooSmall) << nx << " x " << ny;
    }

    // The header now claims 3 x 5 = 15 values while the file holds 6.
    g.i(gridfile::row_count) = 5;
    g.i(gridfile::format_code) = 1;
    g.r(display_min) = g.r(display_max) = 0;
    EXPECT_EQ(grdhst(g, 1.0f, hist), imaging::kHistogramFileDisagrees);
    // The header still claims five rows, so this also shows that a failure to open the file is
    // reported ahead of the disagreement in size.
    g.path = dir.file("missing.grd");
    EXPECT_EQ(grdhst(g, 1.0f, hist), imaging::kHistogramCannotOpen);
}

// Clipping: the final range lies inside the statistics' range, never inverted,
// and the histogram over it is numpy's.
TEST(GridHistogram, ClippedHistogramsMatchNumpy) {
    // Without numpy the test fails instead of being skipped, so a run cannot pass with the
    // comparison left out.
    if (!have_numpy()) FAIL() << "numpy is not installed";
    testsupport::TempDir dir;
    const int32_t nx = 300, ny = 200;
    std::vector<float> values = noisy(nx * ny, 50000.0f, 4.0f, 3);
    // Twenty values at 45000 and twenty at 55000. Of the 59970 valid values 1 % is a clip of 599,
    // far more than the 20 at each end, so the cuts must move past them.
    for (int k = 0; k < 40; ++k) values[static_cast<std::size_t>(k * 97)] = 50000.0f + 5000.0f * (k % 2 ? 1 : -1);
    // The indexes 7, 138, 269 and so on do not meet those of the outliers, so all 40 outliers
    // remain.
    for (int k = 0; k < 30; ++k) values[static_cast<std::size_t>(k * 131 + 7)] = kNoValue;
    // At 60 % each cut takes more than half of the values, so the cuts from the two ends can meet
    // or pass each other; the final range must still not be inverted.
    for (float pct : {1.0f, 5.0f, 60.0f}) {
        SCOPED_TRACE(pct);
        TestGrid g = make_grid(dir, "g.grd", nx, ny, values);
        statistics(g);
        g.r(display_min) = g.r(display_max) = 0;
        std::vector<int32_t> hist(kBins);
        ASSERT_EQ(grdhst(g, pct, hist), 0);
        EXPECT_GE(g.r(display_min), g.r(gridfile::z_min));
        EXPECT_LE(g.r(display_max), g.r(gridfile::z_max));
        EXPECT_LE(g.r(display_min), g.r(display_max));
        if (pct == 1.0f) {
            EXPECT_GT(g.r(display_min), 45000.0) << "the outliers are clipped";
            EXPECT_LT(g.r(display_max), 55000.0);
        }
        EXPECT_EQ(hist, numpy_histogram(dir, g, 1, nx, 1, ny, 1, 1));
    }
}

// GRDCUMHST: 10 000 evenly spread values keep the first pass; a cluster with
// far outliers is narrowed; the thinned histogram is numpy's, and the table
// rises from 1 to 4096 as the scaled cumulative count.
TEST(GridCumulativeHistogram, PassesTableAndNumpy) {
    if (!have_numpy()) FAIL() << "numpy is not installed";
    testsupport::TempDir dir;
    {
        // The values 0 to 9999 over 4096 bins give a width of about 2.44. A clip of 100 values
        // puts the low cut near bin 41 and the high one near 4055, some 4000 bins apart.
        std::vector<float> even(10000);
        std::iota(even.begin(), even.end(), 0.0f);
        TestGrid g = make_grid(dir, "even.grd", 100, 100, even);
        statistics(g);
        g.r(display_min) = g.r(display_max) = 0;
        // One entry beyond the table's 4096 must stay as it was.
        std::vector<int32_t> hist(kBins), table(kBins + 1, -7);
        ASSERT_EQ(grdcumhst(g, 1.0f, hist, table), 0);
        EXPECT_EQ(table[kBins], -7) << "nothing is written past the table";
        EXPECT_EQ(g.r(display_min), 0.0) << "cuts 2000 or more bins apart: the first range stands";
        EXPECT_EQ(g.r(display_max), 9999.0);
        int64_t running = 0;
        for (int k = 0; k < kBins; ++k) {
            running += hist[k];
            // Integer division is part of the rule. The first bin holds 0, 1 and 2, so 3 * 4095 /
            // 10000 is 1 and the entry is 2; at the end 10000 * 4095 / 10000 is 4095 and the entry
            // 4096.
            ASSERT_EQ(table[k] - 1, running * 4095 / 10000) << "entry " << k + 1;
        }
    }
    const int32_t nx = 1201, ny = 700; // thinned: every 3rd column, every 2nd row
    std::vector<float> values = noisy(nx * ny, 0.0f, 1.0f, 9);
    // These are 2500 values at each extreme among 840700, about 0.3 %, so a 1 % cut reaches past
    // them into the cluster. The last index, 4999 * 163 = 814837, stays inside the grid.
    for (int k = 0; k < 5000; ++k) values[static_cast<std::size_t>(k * 163)] = k % 2 ? 1000.0f : -1000.0f;
    TestGrid g = make_grid(dir, "cluster.grd", nx, ny, values);
    statistics(g);
    g.r(display_min) = g.r(display_max) = 0;
    std::vector<int32_t> hist(kBins), table(kBins);
    ASSERT_EQ(grdcumhst(g, 1.0f, hist, table), 0);
    EXPECT_GT(g.r(display_min), -1000.0);
    EXPECT_LT(g.r(display_max), 1000.0);
    EXPECT_LT(g.r(display_min), g.r(display_max));
    // The steps 3 and 2 must agree with the routine's own thinning; a different start or step
    // would sample other nodes and change the counts.
    EXPECT_EQ(hist, numpy_histogram(dir, g, 1, nx, 1, ny, 3, 2));
    EXPECT_TRUE(std::is_sorted(table.begin(), table.end())) << "the table never decreases";
    EXPECT_GE(table.front(), 1);
    EXPECT_EQ(table.back(), kBins);
}

// A caller's range that holds a single value: the cumulative count ends at 1 and
// the table still spreads over 1..4096, 1 below the value's bin and 4096 from it on.
TEST(GridCumulativeHistogram, ARangeOfOneValueSpreadsTheTableToItsEnds) {
    testsupport::TempDir dir;
    TestGrid g = make_grid(dir, "one.grd", 3, 2, {1, 2, 3, 4, 5, 6});
    statistics(g);
    // Only the value 3 lies between 2.5 and 3.5. The width is 1/4096, so it falls at index 0.5 *
    // 4096 = 2048.
    g.r(display_min) = 2.5;
    g.r(display_max) = 3.5;
    std::vector<int32_t> hist(kBins, -7), table(kBins, -7);
    ASSERT_EQ(grdcumhst(g, 1.0f, hist, table), 0);
    EXPECT_EQ(total(hist), 1);
    // If no bin holds exactly 1, find returns the end and bin becomes kBins, which the next check
    // catches before the table is compared.
    const auto bin = std::find(hist.begin(), hist.end(), 1) - hist.begin();
    ASSERT_LT(bin, kBins);
    // Below the bin the running count is 0 and the entry 1; from the bin on it is 1 of 1, which
    // gives 1 * 4095 + 1 = 4096.
    for (int k = 0; k < kBins; ++k) ASSERT_EQ(table[k], k < bin ? 1 : kBins) << "entry " << k + 1;
}

TEST(GridCumulativeHistogram, ThinsToAtMost513NodesPerAxis) {
    testsupport::TempDir dir;
    // The counts fit a step of (nx - 1) / 512 rounded up: 512 / 512 gives 1, 513 / 512 gives 2 and
    // so 257 columns, 3999 / 512 gives 8 and so 500.
    for (auto [nx, sampled] : std::vector<std::pair<int32_t, int64_t>>{{513, 513}, {514, 257}, {4000, 500}}) {
        // Every value is 1 and the range is 0 to 2, so each sampled node is counted and the total
        // is the number of nodes read. The three rows are too few to be thinned.
        TestGrid g = make_grid(dir, "g.grd", nx, 3, std::vector<float>(static_cast<std::size_t>(nx) * 3, 1.0f));
        g.r(display_min) = 0;
        g.r(display_max) = 2;
        std::vector<int32_t> hist(kBins), table(kBins);
        ASSERT_EQ(grdcumhst(g, 1.0f, hist, table), 0);
        EXPECT_EQ(total(hist), sampled * 3) << nx << " columns";
    }
}

TEST(GridHistogramSubset, CountsOnlyTheWindowAndMatchesNumpy) {
    if (!have_numpy()) FAIL() << "numpy is not installed";
    testsupport::TempDir dir;
    const int32_t nx = 1500, ny = 40;
    std::vector<float> values = noisy(nx * ny, 10.0f, 2.0f, 4);
    TestGrid g = make_grid(dir, "g.grd", nx, ny, values);
    statistics(g);
    g.r(display_min) = g.r(display_max) = 0;
    std::vector<int32_t> hist(kBins);
    // Columns 101..1300 (span 1199: every 3rd), rows 6..30.
    ASSERT_EQ(subset(g, 100.2, 1299.7, 5.5, 29.9, 2.0f, hist), 0);
    EXPECT_EQ(hist, numpy_histogram(dir, g, 101, 1300, 6, 30, 3, 1));
    // A window of fewer than 513 columns and rows takes every node: columns
    // 2..12, rows 3..9; and one that holds the whole grid, every node of it.
    g.r(display_min) = g.r(display_max) = 0;
    ASSERT_EQ(subset(g, 1.0, 11.5, 2.0, 8.9, 2.0f, hist), 0);
    EXPECT_EQ(hist, numpy_histogram(dir, g, 2, 12, 3, 9, 1, 1));
    TestGrid small = make_grid(dir, "small.grd", 40, 30, noisy(40 * 30, -3.0f, 1.0f, 5));
    statistics(small);
    small.r(display_min) = small.r(display_max) = 0;
    // A window that reaches past the grid on all four sides is cut back to it, not refused.
    ASSERT_EQ(subset(small, -10.0, 100.0, -10.0, 100.0, 2.0f, hist), 0);
    EXPECT_EQ(hist, numpy_histogram(dir, small, 1, 40, 1, 30, 1, 1));
}

// The automatic passes worked step by step in numpy (single precision, the
// cuts, the spike sharing and the widening as the rules state them), over the
// file's sampled values: prints the final range and the last pass's histogram.
constexpr const char* kPassesScript = R"(
import sys, numpy as np
f32 = np.float32
path, kind = sys.argv[1], sys.argv[2]
nx, ny, c1, c2, r1, r2, sx, sy = map(int, sys.argv[3:11])
lo, hi, pct = float(sys.argv[11]), float(sys.argv[12]), f32(float(sys.argv[13]))
v = np.fromfile(path, dtype='<f4', offset=512).reshape(ny, nx)
v = v[r1 - 1:r2:sy, c1 - 1:c2:sx].ravel()
v = v[v > -1e30]
B, T = (1, 4096) if kind == 'subset' else (2, 4095)
refinements = uncounted = 0
while True:
    l, h = f32(lo), f32(hi)
    m, o = abs(h - l), max(abs(l), abs(h))
    if (kind != 'cumulative' and (m == 0 or o == 0 or m < o * f32(1e-6))) or (kind == 'cumulative' and l == h):
        print(repr(lo), repr(hi), ' '.join(['1'] * 4096))
        sys.exit(0)
    w = f32((h - l) * f32(2.0 ** -12))
    s = v[(v >= l) & (v <= h)]
    q = ((s - l) / w).astype(np.float32)
    hist = np.bincount(np.where(q < 4096, np.trunc(q), 4095).astype(np.int64), minlength=4096)
    M = 0
    if refinements < 3:
        refinements += 1
        mm = f32(len(s) // 100) * pct
        M = int(mm) if mm >= 1 else 0
    if M <= 0:
        break
    low = np.cumsum(hist)
    i = next((k + 1 for k in range(B - 1, 4096) if low[k] >= M), 4096)
    s_lo = int(low[i - 1])
    high = np.cumsum(hist[::-1])[::-1]
    j = next((k + 1 for k in range(T - 1, -1, -1) if high[k] >= M), 1)
    s_hi = int(high[j - 1])
    if kind != 'cumulative':
        if j - i >= 3000:
            break
        if s_lo > 5 * M or s_hi > 5 * M:
            both = f32(s_lo + s_hi)
            i = max(1, int(f32(f32(i) * f32(s_hi)) / both))
            j = min(T, int(f32(T) - f32(f32(T - j) * f32(s_lo)) / both))
            if uncounted < 10:
                uncounted += 1
                refinements -= 1
        if j < i:
            break
    else:
        while j - i < 1024:
            i, j = max(3, i - 1), min(T, j + 1)
        if j - i >= 2000:
            break
    old = lo
    lo = float(f32(old + float(f32(f32(i - 1) * w))))
    hi = float(f32(old + float(f32(f32(j - 1) * w))))
print(repr(lo), repr(hi), ' '.join(str(c) for c in hist))
)";

// Automatic ranges over several passes: heavy tails cut three times, spikes
// that share the cuts (at the minimum, inside the range), few values (a clip of
// one or two values), a window beyond the grid's south-west corner with the
// grid away from the origin; each against the rules worked in numpy.
TEST(GridHistogram, AutomaticPassesFollowTheClippingRules) {
    if (!have_numpy()) FAIL() << "numpy is not installed";
    testsupport::TempDir dir;
    // One generator serves all the cases in turn, so adding, removing or moving a case changes the
    // random values of those after it.
    std::mt19937 random(11);
    std::cauchy_distribution<float> heavy(100.0f, 2.0f);
    std::normal_distribution<float> normal(0.0f, 1.0f);
    std::uniform_real_distribution<float> uniform(0.0f, 1000.0f);
    // Shapes are matched by name, and a name that matches none leaves the grid all zeros. The
    // shape must be spelled the same here and in the case list.
    auto data = [&](const char* shape, int32_t n) {
        std::vector<float> v(static_cast<std::size_t>(n));
        for (std::size_t k = 0; k < v.size(); ++k) {
            const std::string s = shape;
            if (s == "heavy") v[k] = heavy(random);
            // Nine tenths of the values share the first bin: 2700 of 3000 against a clip of 60,
            // far above the sharing factor of 5.
            if (s == "spike at minimum") v[k] = k % 10 < 9 ? -50.0f : normal(random);
            if (s == "spike inside") v[k] = k % 3 == 0 ? 0.25f : normal(random);
            // 11 % at the maximum beside the bulk, 1 % far below it: the cuts
            // stand close, and at 2 % the top cut's sum is 5.5 clip sizes, just
            // past the spike-sharing factor of 5.
            if (s == "spike of 5.5 clips")
                v[k] = k % 100 == 0 ? -100.0f : k % 100 <= 11 ? 5.0f : std::clamp(normal(random), -4.0f, 4.0f);
            // Only 30 of 3000 values differ from -50, fewer than the clip of 60, so the cut from
            // the top has to go all the way down to the bin of -50.
            if (s == "nearly constant") v[k] = k % 100 ? -50.0f : normal(random);
            // With 150 values the count of whole hundreds is 1, so 2 % clips two values and 3 %
            // clips three; the lone 1000 is then not enough to stop the cut from the top.
            if (s == "sparse") v[k] = k == 7 ? 1000.0f : uniform(random) / 100.0f;
        }
        return v;
    };
    struct Case {
        const char* shape;
        int32_t nx, ny;
        // Chooses the routine to call and is also passed to the script, which has separate rules
        // for "subset" and "cumulative" and treats other names as the whole grid.
        const char* kind;
        float pct;
    };
    const std::vector<Case> cases = {
        {"heavy", 200, 150, "whole", 1.0f},          {"heavy", 200, 150, "whole", 0.3f},
        {"heavy", 200, 150, "cumulative", 1.0f},     {"heavy", 200, 150, "subset", 1.0f},
        {"spike at minimum", 60, 50, "whole", 2.0f}, {"spike at minimum", 60, 50, "subset", 2.0f},
        {"spike inside", 80, 40, "whole", 5.0f},     {"spike inside", 80, 40, "cumulative", 5.0f},
        {"spike of 5.5 clips", 60, 50, "whole", 2.0f},
        {"nearly constant", 60, 50, "whole", 2.0f},  {"nearly constant", 60, 50, "subset", 2.0f},
        {"sparse", 15, 10, "whole", 2.0f},           {"sparse", 15, 10, "whole", 3.0f},
        {"sparse", 15, 10, "subset", 2.0f},          {"sparse", 30, 20, "cumulative", 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.shape << ", " << c.kind << ", " << c.pct << " %");
        TestGrid g = make_grid(dir, "g.grd", c.nx, c.ny, data(c.shape, c.nx * c.ny));
        statistics(g);
        // The grid lies at (500, 2000) with nodes 10 apart; the window starts
        // beyond its south-west corner and ends at its north-east node.
        g.r(gridfile::x_min) = 500;
        // The maxima follow from the spacing and the node count, so the header stays consistent
        // after the grid is moved; the window limits below use the same formula.
        g.r(gridfile::x_max) = 500 + 10.0 * (c.nx - 1);
        g.r(gridfile::y_min) = 2000;
        g.r(gridfile::y_max) = 2000 + 10.0 * (c.ny - 1);
        g.r(gridfile::x_spacing) = g.r(gridfile::y_spacing) = 10;
        // The script starts its passes from the same range of the statistics that the routine
        // takes when the display range is unset.
        const double lo = g.r(gridfile::z_min), hi = g.r(gridfile::z_max);
        g.r(display_min) = g.r(display_max) = 0;
        std::vector<int32_t> hist(kBins), table(kBins);
        const std::string kind = c.kind;
        // A kind that matches none of the three calls would leave the 7 and fail the assertion.
        int32_t ierr = 7;
        if (kind == "whole") ierr = grdhst(g, c.pct, hist);
        if (kind == "cumulative") ierr = grdcumhst(g, c.pct, hist, table);
        // The window starts two spacings west and half a spacing south of the corner, so after
        // cutting back it holds every node, as the script assumes.
        if (kind == "subset") ierr = subset(g, 480, 500 + 10.0 * (c.nx - 1), 1995, 2000 + 10.0 * (c.ny - 1), c.pct, hist);
        ASSERT_EQ(ierr, 0);
        // No axis has more than 200 nodes, so nothing is thinned and both steps are 1. The
        // arguments must keep the order the script unpacks.
        const std::string args = "'" + g.path + "' " + kind + " " + std::to_string(c.nx) + " " + std::to_string(c.ny) + " 1 " +
               std::to_string(c.nx) + " 1 " + std::to_string(c.ny) + " 1 1 " + number(lo) + " " + number(hi) + " " +
               number(c.pct);
        const auto out = oracle::run_python(dir, kPassesScript, args);
        ASSERT_TRUE(out);
        const std::vector<double> expected = numbers_of(*out);
        // The script prints the two range ends and then 4096 counts. Checking the size first keeps
        // the indexing below within bounds.
        ASSERT_EQ(expected.size(), 2u + kBins);
        // Exact equality is meant: repr prints enough digits to restore a double, so a difference
        // in the rounding of a single pass would show.
        EXPECT_EQ(g.r(display_min), expected[0]);
        EXPECT_EQ(g.r(display_max), expected[1]);
        std::vector<int32_t> expected_hist;
        for (std::size_t k = 2; k < expected.size(); ++k) expected_hist.push_back(static_cast<int32_t>(expected[k]));
        EXPECT_EQ(hist, expected_hist);
    }
}

// The single-precision twins store every header value back in single precision.
TEST(GridHistogramTwins, StoreTheHeaderBackInSinglePrecision) {
    testsupport::TempDir dir;
    TestGrid g = make_grid(dir, "g.grd", 3, 2, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f});
    statistics(g);
    float rh[gridfile::kRHeaderSize];
    // The twins take the real header as floats, so the double header is narrowed value by value.
    // The position constants count from 1, hence the - 1 wherever this bare array is indexed.
    for (int k = 0; k < gridfile::kRHeaderSize; ++k) rh[k] = static_cast<float>(g.rh()[k]);
    rh[display_min - 1] = rh[display_max - 1] = 0;
    rh[gridfile::dummy_value - 1] = -1e32f;
    std::vector<int32_t> hist(kBins), table(kBins), reference(kBins);
    const float pct = 1.0f;
    int32_t ierr = 7;
    GRDCUMHSTS(g.path.c_str(), static_cast<int32_t>(g.path.size()), g.ih(), rh, &pct, hist.data(), table.data(), &ierr);
    ASSERT_EQ(ierr, 0);
    // Six values are too few to clip, so the final range is the smallest and the largest value,
    // returned as floats.
    EXPECT_EQ(rh[display_min - 1], 0.1f);
    EXPECT_EQ(rh[display_max - 1], 0.6f);
    EXPECT_EQ(rh[gridfile::z_mean - 1], static_cast<float>(g.rh()[gridfile::z_mean - 1]));
    // The double-precision routine now computes the reference over the same file with its own
    // automatic range.
    g.r(display_min) = g.r(display_max) = 0;
    ASSERT_EQ(grdhst(g, 1.0f, reference), 0);
    // The first twin left 0.1 to 0.6 here; zeroing makes the second find its range afresh instead
    // of taking that as the caller's.
    rh[display_min - 1] = rh[display_max - 1] = 0;
    GRDHSTS(g.path.c_str(), static_cast<int32_t>(g.path.size()), g.ih(), rh, &pct, hist.data(), &ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(hist, reference);
}

} // namespace
