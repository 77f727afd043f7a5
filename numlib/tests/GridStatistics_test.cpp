// GRDSTAT and GRDSTATS: worked cases, refusals and file faults, and the
// statistics of grids with a large offset against numpy and gdalinfo -stats on
// the same file.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "numlib/imaging/GridStatistics.h"
#include "numlib/tests/GridImagingTesting.h"
#include "quantrel.h"

namespace {

using namespace imaging_test;
using gridfile::kDummy;

// Serves twice: as the dummy written into the test grids, and as the value expected back for all
// four statistics when a grid has no valid node.
constexpr float kNoValue = -1e32f;

// Each field starts at 7, so a test can tell an output that was left alone from one that was
// stored. The status starts there too, which keeps a call that never stores it from passing for a
// success.
struct Stats {
    float zmin = 7, zmax = 7, mean = 7, std_dev = 7;
    int32_t nvalid = 7, ndummy = 7, ierr = 7;
};

// Runs GRDSTAT on the header arrays held by the fixture, so a test can compare two results of one
// call: the returned single-precision outputs and the statistics written into g.rh(). The length
// is passed beside the characters, so a name holding a NUL still goes over at its full length.
Stats grdstat(TestGrid& g, const std::string& name) {
    Stats s;
    GRDSTAT(name.c_str(), static_cast<int32_t>(name.size()), g.ih(), g.rh(), &s.zmin, &s.zmax, &s.mean, &s.std_dev,
            &s.nvalid, &s.ndummy, &s.ierr);
    return s;
}

struct WorkedCase {
    const char* what;
    std::vector<float> values; // 3 x 2, southern row first
    float zmin, zmax, mean, std_dev;
    int32_t nvalid, ndummy;
};

TEST(GridStatistics, WorkedCases) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The deviation divides by the number of valid values. In the first case the sum is 24 and the
    // mean 4; the squared deviations 25, 9, 4, 1, 0 and 1 add up to 40, which gives sqrt(40 / 6).
    // In the NaN case 1, 2, 3 and 4 have the mean 2.5 and squares adding up to 5, hence sqrt(5 /
    // 4). In the last case deviations of 5e31 square to 2.5e63, which single precision cannot
    // hold.
    const std::vector<WorkedCase> cases = {
        {"first valid value is the largest", {9, 1, 2, 3, 4, 5}, 1, 9, 4, std::sqrt(40.0f / 6.0f), 6, 0},
        {"one valid value", {kNoValue, kNoValue, 5.5f, kNoValue, kNoValue, kNoValue}, 5.5f, 5.5f, 5.5f, 0, 1, 5},
        {"exactly -1e30 is a dummy, -9.9e29 is valid",
         {-1e30f, -9.9e29f, kNoValue, kNoValue, kNoValue, kNoValue}, -9.9e29f, -9.9e29f, -9.9e29f, 0, 1, 5},
        {"dummies only", std::vector<float>(6, kNoValue), kNoValue, kNoValue, kNoValue, kNoValue, 0, 6},
        {"constant grid", std::vector<float>(6, 0.1f), 0.1f, 0.1f, 0.1f, 0, 6, 0},
        {"a NaN is a dummy", {1, 2, nan, 3, kNoValue, 4}, 1, 4, 2.5f, std::sqrt(1.25f), 4, 2},
        {"values above 1e32 keep their extremes", {2e32f, 3e32f, 3e32f, 2e32f, 2e32f, 3e32f}, 2e32f, 3e32f, 2.5e32f,
         0.5e32f, 6, 0},
    };
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The storage sense only changes the order of the rows in the file, so each case must give
        // the same statistics for 1 and -2.
        for (int32_t kx : {1, -2}) {
            TestGrid g = make_grid(dir, "g.grd", 3, 2, c.values, kx);
            const Stats s = grdstat(g, g.path);
            ASSERT_EQ(s.ierr, 0);
            EXPECT_FLOAT_EQ(s.zmin, c.zmin);
            EXPECT_FLOAT_EQ(s.zmax, c.zmax);
            EXPECT_FLOAT_EQ(s.mean, c.mean);
            // The tolerance follows the size of the values: about 1.1e-6 for the constant grid of
            // 0.1, but close to 1e24 for the grid of -9.9e29.
            EXPECT_NEAR(s.std_dev, c.std_dev, std::fabs(c.zmax) * 1e-6f + 1e-6f);
            EXPECT_EQ(s.nvalid, c.nvalid);
            EXPECT_EQ(s.ndummy, c.ndummy);
            EXPECT_FLOAT_EQ(static_cast<float>(g.r(gridfile::z_min)), c.zmin);
            EXPECT_FLOAT_EQ(static_cast<float>(g.r(gridfile::z_max)), c.zmax);
            EXPECT_FLOAT_EQ(static_cast<float>(g.r(gridfile::z_mean)), c.mean);
            if (c.nvalid == 0) {
                EXPECT_EQ(g.r(gridfile::z_std_dev), kDummy);
            }
        }
    }
}

// Refusals and file faults leave RHDR and the outputs as they were.
TEST(GridStatistics, RefusalsAndFileFaultsChangeNothing) {
    testsupport::TempDir dir;
    const std::vector<float> values = {1, 2, 3, 4, 5, 6};
    struct Case {
        const char* what;
        int32_t expected;
        void (*change)(TestGrid&, std::string&, const testsupport::TempDir&);
    };
    // Each lambda spoils one thing after the grid has been written: the header arrays, the name or
    // the file behind it. The name with the NUL is two bytes long, so its length alone does not
    // give it away. The short file keeps 530 bytes, where a 512-byte header and six 4-byte values
    // need 536.
    const std::vector<Case> cases = {
        {"blank name", imaging::kStatisticsRefused, [](TestGrid&, std::string& n, const auto&) { n = "   "; }},
        {"NUL first", imaging::kStatisticsRefused, [](TestGrid&, std::string& n, const auto&) { n = std::string(1, '\0') + "x"; }},
        {"PCI", imaging::kStatisticsRefused, [](TestGrid& g, std::string&, const auto&) { g.i(gridfile::format_code) = 4; }},
        {"BIL", imaging::kStatisticsRefused, [](TestGrid& g, std::string&, const auto&) { g.i(gridfile::format_code) = 5; }},
        {"BIP", imaging::kStatisticsRefused, [](TestGrid& g, std::string&, const auto&) { g.i(gridfile::format_code) = 6; }},
        {"compressed Geosoft", imaging::kStatisticsRefused, [](TestGrid& g, std::string&, const auto&) { g.i(gridfile::element_size) = -4; }},
        {"2-byte elements", imaging::kStatisticsRefused, [](TestGrid& g, std::string&, const auto&) { g.i(gridfile::element_size) = 2; }},
        {"missing file", imaging::kStatisticsCannotOpen, [](TestGrid&, std::string& n, const auto& d) { n = d.file("none.grd"); }},
        {"a folder", imaging::kStatisticsCannotOpen, [](TestGrid&, std::string& n, const auto& d) { n = d.path().string(); }},
        {"header promises more rows", imaging::kStatisticsFileDisagrees,
         [](TestGrid& g, std::string&, const auto&) { g.i(gridfile::row_count) = 3; g.i(gridfile::format_code) = 1; }},
        {"Geosoft header of another size", imaging::kStatisticsFileDisagrees,
         [](TestGrid& g, std::string&, const auto&) { g.i(gridfile::column_count) = 2; }},
        {"short file", imaging::kStatisticsFileDisagrees,
         [](TestGrid& g, std::string& n, const auto& d) { n = d.write("short.grd", d.read(g.path).substr(0, 530)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestGrid g = make_grid(dir, "g.grd", 3, 2, values);
        std::string name = g.path;
        c.change(g, name, dir);
        // Elements 10 to 13, counted from 1, are where a successful call puts the minimum,
        // maximum, mean and deviation. The mark 123 in them shows whether a refused call wrote to
        // the header after all.
        for (int k = 10; k <= 13; ++k) g.rh()[k - 1] = 123.0;
        const Stats s = grdstat(g, name);
        EXPECT_EQ(s.ierr, c.expected);
        for (int k = 10; k <= 13; ++k) EXPECT_EQ(g.rh()[k - 1], 123.0);
        EXPECT_EQ(s.zmin, 7);
        EXPECT_EQ(s.nvalid, 7);
    }
}

TEST(GridStatistics, EmptyDescriptionGivesNoValues) {
    testsupport::TempDir dir;
    TestGrid g = make_grid(dir, "g.grd", 3, 2, {1, 2, 3, 4, 5, 6});
    // A description without rows is not a refusal: the status is 0, no value is counted and the
    // statistics come back as the dummy value.
    g.i(gridfile::row_count) = 0;
    g.i(gridfile::format_code) = 1;
    const Stats s = grdstat(g, g.path);
    EXPECT_EQ(s.ierr, 0);
    EXPECT_EQ(s.nvalid, 0);
    EXPECT_EQ(s.zmin, kNoValue);
    EXPECT_EQ(s.std_dev, kNoValue);
}

// GRDSTATS computes in double and stores all 22 values back in single precision.
TEST(GridStatistics, SinglePrecisionTwinKeepsOtherFields) {
    testsupport::TempDir dir;
    TestGrid g = make_grid(dir, "g.grd", 3, 2, {1, 2, 3, 4, 5, 7});
    float rh[gridfile::kRHeaderSize];
    // Multiples of 0.25 up to 5.5 are exact in single precision. Widening them to double and
    // narrowing them again must return the same numbers, which is why the loop below can compare
    // for equality.
    for (int k = 0; k < gridfile::kRHeaderSize; ++k) rh[k] = 0.25f * static_cast<float>(k + 1);
    Stats s;
    GRDSTATS(g.path.c_str(), static_cast<int32_t>(g.path.size()), g.ih(), rh, &s.zmin, &s.zmax, &s.mean, &s.std_dev,
             &s.nvalid, &s.ndummy, &s.ierr);
    ASSERT_EQ(s.ierr, 0);
    for (int k = 0; k < gridfile::kRHeaderSize; ++k) {
        if (k >= 9 && k <= 12) continue;
        EXPECT_EQ(rh[k], 0.25f * static_cast<float>(k + 1)) << "element " << k + 1;
    }
    EXPECT_EQ(rh[9], 1.0f);
    EXPECT_EQ(rh[10], 7.0f);
    EXPECT_FLOAT_EQ(rh[11], 22.0f / 6.0f);
    EXPECT_EQ(rh[12], s.std_dev);
    // A refusal stores the same values back.
    Stats refused;
    GRDSTATS("  ", 2, g.ih(), rh, &refused.zmin, &refused.zmax, &refused.mean, &refused.std_dev, &refused.nvalid,
             &refused.ndummy, &refused.ierr);
    EXPECT_EQ(refused.ierr, imaging::kStatisticsRefused);
    EXPECT_EQ(rh[10], 7.0f);
}

// Magnetic-style values: a large offset with a small spread. Single-precision
// sums lose the spread; the statistics must match numpy's double-precision ones.
std::vector<float> magnetic_values(int32_t n, int seed, int dummies_every) {
    std::mt19937 random(seed);
    std::normal_distribution<float> noise(0.0f, 3.0f);
    std::vector<float> v(static_cast<std::size_t>(n));
    // With dummies_every at 0 the first operand keeps the remainder from being taken. Otherwise
    // node 0 and every dummies_every-th node after it become dummies: 701 x 433 nodes and a step
    // of 17 give 17855 of them.
    for (int32_t k = 0; k < n; ++k)
        v[static_cast<std::size_t>(k)] = (dummies_every && k % dummies_every == 0) ? kNoValue : 50000.0f + noise(random);
    return v;
}

TEST(GridStatistics, LargeOffsetAgreesWithNumpy) {
    if (!have_numpy()) FAIL() << "numpy is not installed";
    testsupport::TempDir dir;
    const int32_t nx = 701, ny = 433;
    TestGrid g = make_grid(dir, "mag.grd", nx, ny, magnetic_values(nx * ny, 11, 17), -2);
    const Stats s = grdstat(g, g.path);
    ASSERT_EQ(s.ierr, 0);
    // numpy reads the raw values behind the 512-byte header in storage order, which makes no
    // difference to these statistics. repr prints enough digits to read a double back unchanged,
    // so the extremes can be compared for equality.
    const auto out = oracle::run_python(dir, R"(
import sys, numpy as np
v = np.fromfile(sys.argv[1], dtype='<f4', offset=512).astype(np.float64)
ok = v > -1e30
x = v[ok]
print(repr(x.min()), repr(x.max()), repr(x.mean()), repr(x.std()), int(ok.sum()), int((~ok).sum()))
)", g.path);
    ASSERT_TRUE(out);
    const auto n = numbers_of(*out);
    ASSERT_EQ(n.size(), 6u);
    EXPECT_EQ(g.r(gridfile::z_min), n[0]);
    EXPECT_EQ(g.r(gridfile::z_max), n[1]);
    // Single precision steps by 1/256 near 50000. Agreement to 1e-9 is therefore asked of the
    // double-precision header element and not of s.mean.
    EXPECT_NEAR(g.r(gridfile::z_mean), n[2], 1e-9);
    EXPECT_NEAR(g.r(gridfile::z_std_dev), n[3], n[3] * 1e-9);
    EXPECT_EQ(s.nvalid, static_cast<int32_t>(n[4]));
    EXPECT_EQ(s.ndummy, static_cast<int32_t>(n[5]));
}

TEST(GridStatistics, AgreesWithGdalinfoStatsThroughAnEhdrSidecar) {
    if (!oracle::program_exists("/usr/bin/gdalinfo") || !have_numpy()) FAIL() << "gdalinfo is not installed";
    testsupport::TempDir dir;
    const int32_t nx = 257, ny = 190;
    TestGrid g = make_grid(dir, "mag.grd", nx, ny, magnetic_values(nx * ny, 5, 23), 1);
    dir.write("mag.hdr", "BYTEORDER I\nLAYOUT BIL\nNROWS " + std::to_string(ny) + "\nNCOLS " + std::to_string(nx) +
                             "\nNBANDS 1\nNBITS 32\nPIXELTYPE FLOAT\nSKIPBYTES 512\nNODATA -1e+32\n");
    const Stats s = grdstat(g, g.path);
    ASSERT_EQ(s.ierr, 0);
    // The EHdr driver keeps the statistics in mag.stx (band, minimum, maximum,
    // mean, standard deviation, 10 decimals) and the valid share in mag.grd.aux.xml.
    if (!oracle::run("/usr/bin/gdalinfo -stats '" + g.path + "' >/dev/null 2>&1"))
        FAIL() << "gdalinfo could not read the grid";
    const std::string script = R"(
import sys, xml.etree.ElementTree as et
band, lo, hi, mean, std = open(sys.argv[1]).read().split()[:5]
m = {e.get('key'): e.text for e in et.parse(sys.argv[2]).iter('MDI')}
print(lo, hi, mean, std, m['STATISTICS_VALID_PERCENT'])
)";
    const auto out = oracle::run_python(dir, script, dir.file("mag.stx") + " " + g.path + ".aux.xml");
    ASSERT_TRUE(out);
    const auto n = numbers_of(*out);
    ASSERT_EQ(n.size(), 5u);
    // A float near 50000 is a multiple of 1/256 and so has at most 8 decimals. The 10 decimals of
    // the .stx file hold it completely, and narrowing the number gives back the same float.
    EXPECT_EQ(s.zmin, static_cast<float>(n[0]));
    EXPECT_EQ(s.zmax, static_cast<float>(n[1]));
    EXPECT_NEAR(g.r(gridfile::z_mean), n[2], 1e-9);
    EXPECT_NEAR(g.r(gridfile::z_std_dev), n[3], 1e-9);
    // Of the 257 x 190 = 48830 nodes every 23rd is a dummy, 2124 in all. That leaves 46706 valid
    // nodes, or 95.65 percent.
    EXPECT_NEAR(100.0 * s.nvalid / (nx * ny), n[4], 1e-2);
}

} // namespace
