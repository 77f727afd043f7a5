// GEOSTAT and GEOHIST against numpy on random grids with dummies (the
// in-memory dummy rule, NaN included) and a large offset: a magnetic field near
// 58000 nT varying by hundredths to tens of nT, and gravity near 979800 mGal
// with a -99999 dummy. numpy's double-precision mean and standard deviation
// show what single-precision sums would lose; its histograms bin the same
// values by the routine's single-precision rule, with the clip worked out from
// numpy's own first-pass counts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "numlib/tests/GridImagingTesting.h"
#include "quantrel.h"

namespace {

using namespace imaging_test;
using gridfile::display_max;
using gridfile::display_min;

constexpr int32_t kNx = 301;
constexpr int32_t kNy = 203;

// numpy's statistics of the valid values (line 1: minimum, maximum, mean,
// standard deviation, valid and dummy counts) and, for each fraction, GEOHIST's
// outputs worked out from numpy's bin counts (LO, HI, BINW, NCOUNT, the NBINS
// values of HIST, then of CUM).
constexpr const char* kOracle = R"(
import sys, numpy as np
f4 = np.float32
v = np.fromfile(sys.argv[1], dtype='<f4')
dummy, nbins = float(sys.argv[2]), int(sys.argv[3])
fractions = [f4(float(a)) for a in sys.argv[4:]]
spacing = np.float64(np.spacing(f4(abs(dummy))))
is_dummy = np.isnan(v) | (np.abs(v.astype(np.float64) - dummy) <= 2.0 * spacing)
x = v[~is_dummy]
x64 = x.astype(np.float64)
print('%.9g %.9g %.17g %.17g %d %d' % (x.min(), x.max(), x64.mean(), x64.std(), x.size, is_dummy.sum()))

def flat(lo, hi):
    return lo, hi, f4(0), 0, np.ones(nbins, f4), np.arange(nbins, dtype=f4)

def histogram(lo, hi, p, clip):
    m = abs(hi - lo)
    if m == 0 or m < max(abs(lo), abs(hi)) * f4(1e-6):
        return flat(lo, hi)
    w = (hi - lo) / f4(nbins)
    inside = x[(x > lo) & (x < hi)]
    if inside.size == 0:
        return flat(lo, hi)
    q = (inside - lo) / w
    b = np.where(q < f4(nbins), np.trunc(q), nbins - 1).astype(np.int64)
    counts = np.bincount(b, minlength=nbins)
    hist = counts.astype(f4) / f4(counts.max())
    cum = np.cumsum(counts).astype(f4) / f4(inside.size)
    if not clip:
        return lo, hi, w, inside.size, hist, cum
    reached = np.nonzero(cum >= p)[0]
    u = int(reached[0]) + 1 if reached.size else nbins
    left = np.nonzero(f4(1) - cum >= p)[0]
    t = int(left[-1]) + 1 if left.size else 1
    if f4(t - u) < f4(0.75) * f4(nbins):
        below, above = cum[u - 1], f4(1) - cum[t - 1]
        if below > f4(2) * p:
            u = int(f4(u - 1) * p / below) + 1
        if above > f4(2) * p:
            t = nbins - int(f4(nbins - t) * p / above)
    return histogram(lo + f4(u - 1) * w, lo + f4(t - 1) * w, p, False)

for fraction in fractions:
    p = (f4(1) - fraction) / f4(2)
    lo, hi, w, n, hist, cum = histogram(x.min(), x.max(), p, f4(0) < fraction <= f4(1) and p > 0)
    print('%.9g %.9g %.9g %d' % (lo, hi, w, n))
    print(' '.join('%.9g' % h for h in hist))
    print(' '.join('%.9g' % c for c in cum))
)";

struct Case {
    const char* what;
    double centre, spread;      // the values: centre + normal noise of this spread
    double dummy;               // RHDR(7); every 13th value is this dummy
    int32_t nbins;
    std::vector<float> fractions;
};

// Random values rounded to single precision, with dummies and a few NaNs.
std::vector<float> random_values(const Case& c, uint32_t seed) {
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(c.centre, c.spread);
    std::vector<float> v(static_cast<std::size_t>(kNx) * kNy);
    for (std::size_t k = 0; k < v.size(); ++k) {
        v[k] = static_cast<float>(noise(random));
        if (k % 13 == 5) v[k] = static_cast<float>(c.dummy);
        if (k % 4099 == 17) v[k] = std::numeric_limits<float>::quiet_NaN();
    }
    return v;
}

std::string bytes_of(const std::vector<float>& v) {
    return std::string(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(float));
}

// The count of entries of `got` that differ from `want` (both of one length).
int differences(const std::vector<float>& got, const std::vector<double>& want, std::size_t from) {
    int bad = 0;
    for (std::size_t k = 0; k < got.size(); ++k)
        if (got[k] != static_cast<float>(want[from + k]) && ++bad <= 3)
            ADD_FAILURE() << "entry " << k + 1 << ": " << got[k] << " against numpy's " << want[from + k];
    return bad;
}

TEST(InMemoryGridsAgainstNumpy, StatisticsAndHistogramsOfOffsetGridsWithDummies) {
    if (!have_numpy()) FAIL() << "numpy is not installed";
    const std::vector<Case> cases = {
        {"magnetic field near 58000 nT, hundredths of a nT", 58000.0, 0.01, -1e32, 64, {1.0f}},
        {"magnetic field near 58000 nT, tenths of a nT", 58000.0, 0.05, -1e32, 64, {1.0f, 0.9f}},
        {"magnetic anomalies of tens of nT", 58000.0, 30.0, -1e32, 200, {1.0f, 0.9f, 0.5f}},
        {"gravity near 979800 mGal, dummy -99999", 979800.0, 0.5, -99999.0, 50, {0.9f, 0.0f}},
    };
    uint32_t seed = 11;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        const std::vector<float> values = random_values(c, seed++);
        std::string arguments = "'" + dir.write("values.f4", bytes_of(values)) + "'";
        char number[64];
        std::snprintf(number, sizeof number, " %.17g %d", c.dummy, c.nbins);
        arguments += number;
        for (float f : c.fractions) arguments += " " + std::to_string(f);
        const auto out = oracle::run_python(dir, kOracle, arguments);
        ASSERT_TRUE(out) << "the numpy script failed";
        const std::vector<double> numpy = numbers_of(*out);
        const std::size_t per_fraction = 4 + 2 * static_cast<std::size_t>(c.nbins);
        ASSERT_EQ(numpy.size(), 6 + c.fractions.size() * per_fraction);

        MemoryGrid g = memory_grid(kNx, kNy, values, c.dummy);
        int32_t nvalid = 0, ndummy = 0, ierr = 7;
        GEOSTAT(g.values.data(), g.ih(), g.rh(), &nvalid, &ndummy, &ierr);
        ASSERT_EQ(ierr, 0);
        // The extremes are values of the grid: numpy prints them to single-precision round trip.
        EXPECT_EQ(g.rh()[gridfile::z_min - 1], static_cast<float>(numpy[0]));
        EXPECT_EQ(g.rh()[gridfile::z_max - 1], static_cast<float>(numpy[1]));
        // Sums of single-precision values near 58000 lose the hundredths these grids vary by.
        EXPECT_NEAR(g.rh()[gridfile::z_mean - 1], numpy[2], 1e-9);
        EXPECT_NEAR(g.rh()[gridfile::z_std_dev - 1], numpy[3], 1e-9 * numpy[3]);
        EXPECT_EQ(nvalid, numpy[4]);
        EXPECT_EQ(ndummy, numpy[5]);

        for (std::size_t f = 0; f < c.fractions.size(); ++f) {
            SCOPED_TRACE("fraction " + std::to_string(c.fractions[f]));
            const std::size_t at = 6 + f * per_fraction;
            MemoryGrid fresh = memory_grid(kNx, kNy, values, c.dummy);
            const HistResult r = geohist(fresh, c.fractions[f], c.nbins);
            ASSERT_EQ(r.ierr, 0);
            EXPECT_EQ(r.lo, static_cast<float>(numpy[at]));
            EXPECT_EQ(r.hi, static_cast<float>(numpy[at + 1]));
            EXPECT_EQ(r.binw, static_cast<float>(numpy[at + 2]));
            EXPECT_EQ(r.ncount, numpy[at + 3]);
            EXPECT_EQ(fresh.rh()[display_min - 1], r.lo);
            EXPECT_EQ(fresh.rh()[display_max - 1], r.hi);
            EXPECT_EQ(differences(r.hist, numpy, at + 4), 0) << "HIST";
            EXPECT_EQ(differences(r.cum, numpy, at + 4 + static_cast<std::size_t>(c.nbins)), 0) << "CUM";
        }
    }
}

} // namespace
