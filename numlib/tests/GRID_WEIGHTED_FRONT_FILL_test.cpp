// Front-growth fill in memory: a one-node hole takes the kernel-weighted mean
// of its 24 neighbours and is settled at once when n is 1; n of 0 makes one
// pass (one ring), n below 0 none; -1e30 is a given value; the outer two rows
// and columns keep the fill value; no work storage leaves the grid untouched.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "numlib/gridproc/GRID_WEIGHTED_FRONT_FILL.h"
#include "numlib/gridproc/GridProcStatus.h"
#include "numlib/gridproc/MemoryBudget.h"

namespace {

constexpr float kDummy = -1e32f;

TEST(GRID_WEIGHTED_FRONT_FILL, OneNodeHoleTakesTheKernelMeanAndSettles) {
    const int32_t nx = 7, ny = 7;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> val(-10.0f, 10.0f);
    std::vector<float> g(49);
    for (float& v : g) v = val(rng);
    g[3 * 7 + 3] = kDummy;
    double s = 0, w = 0;
    for (int a = -2; a <= 2; ++a)
        for (int b = -2; b <= 2; ++b) {
            if (!a && !b) continue;
            const double k = 1.0 / (1 + a * a + b * b);
            s += k * g[std::size_t((3 + a) * 7 + 3 + b)];
            w += k;
        }
    const std::vector<float> before = g;
    ASSERT_EQ(gridproc::grid_weighted_front_fill(nx, ny, g.data(), 1, 99.0f), 0);
    // With n = 1 the hole's node becomes fixed after the first pass: a second
    // pass would have mixed its own value in.
    for (std::size_t k = 0; k < g.size(); ++k) {
        if (k == 24)
            EXPECT_NEAR(g[k], s / w, 1e-5);
        else
            EXPECT_EQ(g[k], before[k]) << k;
    }
}

// A 3 x 3 block of given values in an 11 x 11 lattice: the first pass reaches
// the ring around it, later passes the next rings; the outer two rows and
// columns keep the fill value.
TEST(GRID_WEIGHTED_FRONT_FILL, PassesGrowOneRingEachAndTheBorderKeepsTheFill) {
    const int32_t n = 11;
    auto make = [] {
        std::vector<float> g(121, kDummy);
        for (int r = 4; r <= 6; ++r)
            for (int c = 4; c <= 6; ++c) g[std::size_t(r) * 11 + c] = 5.0f + float(r - c);
        return g;
    };
    auto ring = [](int r, int c) { return std::max(std::max(4 - r, r - 6), std::max(4 - c, c - 6)); };
    const float fill = -7.0f;
    for (int32_t passes : {-1, 0, 4}) {
        std::vector<float> g = make();
        ASSERT_EQ(gridproc::grid_weighted_front_fill(n, n, g.data(), passes, fill), 0);
        const int reached = passes < 0 ? 0 : passes == 0 ? 1 : 3; // rings 1..3 lie inside the border
        for (int r = 0; r < 11; ++r)
            for (int c = 0; c < 11; ++c) {
                const float v = g[std::size_t(r) * 11 + c];
                const int k = ring(r, c);
                if (k <= 0)
                    EXPECT_EQ(v, 5.0f + float(r - c));
                else if (r < 2 || r > 8 || c < 2 || c > 8 || k > reached)
                    EXPECT_EQ(v, fill) << passes << " " << r << " " << c;
                else
                    EXPECT_NE(v, fill) << passes << " " << r << " " << c;
            }
    }
    // From pass 2n on the unreached nodes, holding the fill value, take part in
    // the means: with the fill value equal to constant data, every node keeps it.
    std::vector<float> g(121, kDummy);
    for (int r = 4; r <= 6; ++r)
        for (int c = 4; c <= 6; ++c) g[std::size_t(r) * 11 + c] = 3.5f;
    ASSERT_EQ(gridproc::grid_weighted_front_fill(n, n, g.data(), 5, 3.5f), 0);
    for (float v : g) EXPECT_NEAR(v, 3.5f, 1e-5);
}

TEST(GRID_WEIGHTED_FRONT_FILL, MinusOneE30IsGivenAndNoStorageLeavesTheGrid) {
    std::vector<float> g(64, 1.0f);
    g[3 * 8 + 3] = -1e30f;
    g[4 * 8 + 4] = kDummy;
    std::vector<float> copy = g;
    {
        gridproc::ScopedGridMemoryBudget none(0);
        EXPECT_EQ(gridproc::grid_weighted_front_fill(8, 8, copy.data(), 2, 0.0f), gridproc::kNoMemory);
    }
    EXPECT_EQ(copy, g);
    ASSERT_EQ(gridproc::grid_weighted_front_fill(8, 8, g.data(), 2, 0.0f), 0);
    EXPECT_EQ(g[3 * 8 + 3], -1e30f);
    EXPECT_GT(g[4 * 8 + 4], -1e30f);
}

} // namespace
