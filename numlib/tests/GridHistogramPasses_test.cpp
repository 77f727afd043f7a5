// The passes of GRDHST, GRDCUMHST and GRDHST_SUBSET over values kept from one
// reading of the file, and over the file read again for each pass (what grids
// above the kept-values limit get, reached here by lowering the limit): both
// give the same histogram, table and range, bit for bit, on grids whose range
// is narrowed over several passes.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "numlib/imaging/GridHistograms.h"
#include "numlib/imaging/GridStatistics.h"
#include "numlib/tests/GridImagingTesting.h"

namespace {

using namespace imaging_test;
using gridfile::display_max;
using gridfile::display_min;

// Lowers the kept-values limit for the life of a scope.
class KeptValuesLimit {
public:
    explicit KeptValuesLimit(int64_t nodes) : previous_(imaging::set_kept_values_limit(nodes)) {}
    ~KeptValuesLimit() { imaging::set_kept_values_limit(previous_); }
    KeptValuesLimit(const KeptValuesLimit&) = delete;
    KeptValuesLimit& operator=(const KeptValuesLimit&) = delete;

private:
    int64_t previous_;
};

// What one call gives: its status, HIST, TABLE and the range settled on.
struct Outcome {
    int32_t status = 99;
    std::vector<int32_t> hist = std::vector<int32_t>(imaging::kHistogramBins, -1);
    std::vector<int32_t> table = std::vector<int32_t>(imaging::kHistogramBins, -1);
    double low = 0, high = 0;
    bool operator==(const Outcome&) const = default;
};

enum class Routine { whole, cumulative, subset };

// One automatic call (the range left unset) on a fresh copy of the header records.
Outcome run(Routine routine, const TestGrid& grid, float pct) {
    TestGrid g = grid;
    g.r(display_min) = g.r(display_max) = 0;
    const gridfile::GridHeaders h = g.records.view();
    Outcome o;
    switch (routine) {
    case Routine::whole: o.status = imaging::grid_histogram(g.path, h, pct, o.hist.data()); break;
    case Routine::cumulative:
        o.status = imaging::grid_cumulative_histogram(g.path, h, pct, o.hist.data(), o.table.data());
        break;
    case Routine::subset:
        o.status = imaging::grid_histogram_subset(g.path, h, {10.5, 1400.5, 3.5, 57.5}, pct, o.hist.data());
        break;
    }
    o.low = g.r(display_min);
    o.high = g.r(display_max);
    return o;
}

TEST(GridHistogramPasses, ReadingTheFileAgainForEachPassGivesWhatTheKeptValuesGive) {
    testsupport::TempDir dir;
    // A cluster with far outliers and spikes at both ends, so that the range
    // is cut several times; every 31st node a dummy.
    const int32_t nx = 1501, ny = 61;
    std::mt19937 random(42);
    std::normal_distribution<float> noise(58000.0f, 20.0f);
    std::vector<float> values(static_cast<std::size_t>(nx) * ny);
    for (std::size_t k = 0; k < values.size(); ++k) {
        values[k] = noise(random);
        if (k % 97 == 3) values[k] = k % 2 ? 70000.0f : 46000.0f;
        if (k % 89 == 7) values[k] = 57900.0f;
        if (k % 31 == 0) values[k] = -1e32f;
    }
    TestGrid grid = make_grid(dir, "g.grd", nx, ny, values);
    imaging::GridStatistics statistics;
    ASSERT_EQ(imaging::grid_statistics(grid.path, grid.records.view(), statistics), 0);

    struct Case {
        const char* what;
        Routine routine;
        float pct;
    };
    const std::vector<Case> cases = {
        {"GRDHST, 1 %", Routine::whole, 1.0f},
        {"GRDHST, 20 %", Routine::whole, 20.0f},
        {"GRDCUMHST, 1 %", Routine::cumulative, 1.0f},
        {"GRDHST_SUBSET, 5 %", Routine::subset, 5.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome kept = run(c.routine, grid, c.pct);
        ASSERT_EQ(kept.status, imaging::kHistogramDone);
        EXPECT_GT(kept.low, grid.r(gridfile::z_min)) << "the range is narrowed: more than one pass";
        EXPECT_LT(kept.high, grid.r(gridfile::z_max));
        for (const int64_t limit : {int64_t{0}, int64_t{1000}}) {
            const KeptValuesLimit lowered(limit);
            EXPECT_EQ(run(c.routine, grid, c.pct), kept) << "kept-values limit " << limit;
        }
    }
}

} // namespace
