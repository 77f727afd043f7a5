// The stages of the minimum-curvature engine: the block result line, block
// planning (one block for a small lattice, the order of the budget's failure
// codes, a split forced by a small budget), the bucket overlap rules and chain
// records, and the coarse-to-block interpolation.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "numlib/tests/MincTesting.h"
#include "numlib/triangulation/MincRunState.h"
#include "numlib/triangulation/MincStages.h"

namespace {

using triangulation::minc_state;
using triangulation::MincRunState;

// The run state for a working lattice of nxr x nyr nodes and a search radius of l cells.
MincRunState& lattice_state(int32_t nxr, int32_t nyr, int32_t l = 1) {
    triangulation::reset_minc_state();
    MincRunState& st = minc_state();
    st.nx = st.nxr = nxr;
    st.ny = st.nyr = nyr;
    st.nx4 = nxr + 4;
    st.ny4 = nyr + 4;
    st.l = l;
    st.window = 2 * l + 1;
    st.mc = nxr + 2 * l;
    st.mr = nyr + 2 * l;
    return st;
}

TEST(MincStages, BlockResultLineHasItsColumns) {
    const std::string line = triangulation::minc_block_result_line(1, 2, 0.01234f, 0.00009876f, 37, 1.5f, -1000);
    EXPECT_EQ(line, "    1     2    0.1234E-01    0.9876E-04     37     1.50 -1000");
    EXPECT_EQ(line.size(), 61u);
    EXPECT_EQ(line[4], '1');
    EXPECT_EQ(line[10], '2');
    EXPECT_EQ(line.substr(15, 10), "0.1234E-01");
    EXPECT_EQ(line.substr(29, 10), "0.9876E-04");
    EXPECT_EQ(line.substr(44, 2), "37");
    EXPECT_EQ(line.substr(51, 4), "1.50");
    EXPECT_EQ(line.substr(56, 5), "-1000");
    // A number too wide for its field fills it with asterisks.
    EXPECT_EQ(triangulation::minc_block_result_line(1, 1, 1.0f, 1.0f, 1000, 1.3f, -1002).substr(43, 3), "***");
}

TEST(MincStages, SmallLatticeIsOneBlock) {
    MincRunState& st = lattice_state(21, 17);
    ASSERT_EQ(triangulation::minc_plan_blocks(st), 0);
    EXPECT_EQ(st.s, 1);
    EXPECT_EQ(st.t, 1);
    EXPECT_EQ(st.o, 1);
    EXPECT_EQ(st.cb, 25);
    EXPECT_EQ(st.rb, 21);
    EXPECT_EQ(st.r, 4);
    EXPECT_EQ(st.bc, 25 / 4 + 6);
    EXPECT_EQ(st.ac, 21 / 4 + 6);
    EXPECT_EQ(st.u, 1048); // 3 U no more than 6 CB RB = 3150
    EXPECT_EQ(st.block.size(), 25u * 21u);
    EXPECT_EQ(st.coarse.size(), static_cast<size_t>(st.bc * st.ac));
}

// A padded lattice below 6 x 6 nodes can never have a coarse lattice smaller
// than a block; the planning still ends (a fault fixed: the coarsening grew
// without end).
TEST(MincStages, TinyLatticePlanningEnds) {
    for (auto [nx, ny] : {std::pair{1, 1}, std::pair{1, 3}, std::pair{3, 1}, std::pair{2, 2}}) {
        MincRunState& st = lattice_state(nx, ny);
        ASSERT_EQ(triangulation::minc_plan_blocks(st), 0);
        EXPECT_EQ(st.s * st.t, 1);
        EXPECT_EQ(st.bc, 6);
        EXPECT_EQ(st.ac, 6);
    }
}

TEST(MincStages, BudgetFailuresFollowTheOrderOfTheArrays) {
    // One block of 25 x 21 = 525 nodes, U 1048, coarse 12 x 11, L 1: masking 23 x 6 + 2 x 19.
    const int64_t block = 525, records = 6 * block, flags = block, points = 3 * 1048, coarse = 132;
    const int64_t edges = 3 * 21 + 6 * 25 + block, probe = block + 23 * 6 + 2 * 19;
    const std::pair<int64_t, int32_t> cases[] = {
        {records - 1, -1001},
        {records + flags - 1, -1002},
        {records + flags + points - 1, -1003},
        {records + flags + points + coarse - 1, -1004},
        {records + flags + points + coarse + edges - 1, -1005},
        {records + flags + points + coarse + edges + probe - 1, -1006},
        {records + flags + points + coarse + edges + probe, 0},
    };
    for (auto [budget, code] : cases) {
        SCOPED_TRACE(budget);
        MincRunState& st = lattice_state(21, 17);
        st.memory_budget_words = budget;
        st.s = st.t = st.o = 1;
        EXPECT_EQ(triangulation::minc_size_blocks(st), code);
        EXPECT_EQ(st.block.empty(), code != 0);
    }
    // The planning tries one split more and, with both sides below 512 nodes,
    // reports that try's code.
    MincRunState& st = lattice_state(21, 17);
    st.memory_budget_words = 1000;
    EXPECT_EQ(triangulation::minc_plan_blocks(st), -1001);
    EXPECT_EQ(st.s, 2);
}

TEST(MincStages, SmallBudgetSplitsTheLongerSide) {
    // The overlap is L + 3 nodes, and 10 at least.
    for (const auto& [l, overlap] : {std::pair{9, 12}, std::pair{7, 10}}) {
        MincRunState& wide = lattice_state(1200, 300, l);
        wide.memory_budget_words = 2'000'000;
        ASSERT_EQ(triangulation::minc_plan_blocks(wide), 0);
        EXPECT_EQ(wide.o, overlap) << "L " << l;
    }
    MincRunState& st = lattice_state(1200, 300, 2);
    st.memory_budget_words = 2'000'000;
    ASSERT_EQ(triangulation::minc_plan_blocks(st), 0);
    EXPECT_EQ(st.o, 10); // max(L + 3, 10)
    EXPECT_GT(st.s, 1);
    // The blocks cover the padded lattice with their overlaps.
    EXPECT_GE(st.o + st.s * (st.cb - st.o), st.nx4);
    EXPECT_GE(st.o + st.t * (st.rb - st.o), st.ny4);
    EXPECT_LE(int64_t{st.bc} * st.ac, int64_t{st.cb} * st.rb);
    EXPECT_LE(3 * int64_t{st.u} * st.s * st.t, 6 * int64_t{st.cb} * st.rb);
    // The coarse lattice spans the covered width and height at one node every
    // R, plus 6.
    const int32_t wc = st.o + st.s * (st.cb - st.o), hc = st.o + st.t * (st.rb - st.o);
    EXPECT_EQ(st.bc, wc / st.r + 6);
    EXPECT_EQ(st.ac, hc / st.r + 6);
}

// The bucket stream's records, read back: the blocks (s, t) holding each point.
struct BucketRecord {
    int32_t next, count, self, self_again;
    std::vector<float> points;
};

BucketRecord read_record(MincRunState& st, int32_t n) {
    BucketRecord r{};
    const int64_t at = (n - 1) * (16 + 12 * int64_t{st.u});
    int32_t header[4];
    st.buckets.read_at(at, header, sizeof header);
    r.next = header[0];
    r.count = header[1];
    r.self = header[2];
    r.self_again = header[3];
    r.points.resize(static_cast<size_t>(3 * r.count));
    if (r.count > 0) st.buckets.read_at(at + 16, r.points.data(), r.points.size() * sizeof(float));
    return r;
}

// Block numbers ((t - 1) S + s) holding a point of padded position (x, y).
std::set<int32_t> blocks_holding(MincRunState& st, float x, float y) {
    std::set<int32_t> found;
    for (int32_t b = 1; b <= st.s * st.t; ++b) {
        for (int32_t n = b; n != 0;) {
            const BucketRecord r = read_record(st, n);
            for (int32_t k = 0; k < r.count; ++k)
                if (r.points[3 * k] == x && r.points[3 * k + 1] == y) found.insert(b);
            n = r.next;
        }
    }
    return found;
}

// The run state for bucketing on a working lattice of side x side nodes cut
// into blocks x blocks square blocks of block_side nodes overlapping by
// `overlap`, with buckets of 4 points and the dummy -1e32.
MincRunState& bucket_state(int32_t side, int32_t blocks, int32_t overlap, int32_t block_side) {
    MincRunState& st = lattice_state(side, side);
    st.s = st.t = blocks;
    st.o = overlap;
    st.cb = st.rb = block_side;
    st.u = 4;
    st.points.assign(3 * 4, 0.0f);
    st.buckets.open(false);
    st.dummy = -1e32f;
    return st;
}

TEST(MincStages, BucketsFollowTheOverlapRules) {
    testsupport::TempDir dir;
    // 3 x 3 blocks of 40 x 40 padded nodes overlapping by 10: block (s, t)
    // covers padded columns 30 (s - 1) + 1 .. 30 (s - 1) + 40.
    MincRunState& st = bucket_state(96, 3, 10, 40);
    // Padded position X is frame position + 3 (XOFF 0): points at X - 3.
    struct Case {
        float x, y;
        std::set<int32_t> blocks;
    };
    const Case cases[] = {
        {35.0f, 65.0f, {8, 5, 4, 7}},  // lower left overlap corner of block (2, 3): (2,3), (2,2), (1,2), (1,3)
        {39.95f, 45.0f, {5}},          // just beyond the left overlap (fx above (O - 0.1) / (CB - O))
        {39.85f, 45.0f, {5, 4}},       // within it
        {45.0f, 39.95f, {5}},          // the same below the block
        {45.0f, 39.85f, {5, 2}},
        {15.0f, 15.0f, {1}},
        {95.0f, 95.0f, {9}},
        {1.02f, 20.0f, {1}},           // 1.98 cells below the padded lattice (1.99 at most)
        {105.9f, 20.0f, {3}},          // up to six cells beyond it: bucketed, on no block's nodes
    };
    // The acceptance window exactly at its four limits (frame positions
    // XOFF - 1.99 and XOFF + NX4 + 2.99, and the same in y), and just beyond.
    const double low = 0.0 - 1.99, high = 0.0 + st.nx4 + 2.99;
    struct Limit {
        double x, y;
        std::set<int32_t> blocks;  // none: refused
    };
    const Limit limits[] = {
        {low, 20, {1}},        {high, 20, {3}},        {20, low, {1}},        {20, high, {7}},
        {low - 0.01, 30, {}},  {high + 0.01, 30, {}},  {30, low - 0.01, {}},  {30, high + 0.01, {}},
    };
    std::vector<minc_test::Point> points;
    for (const Case& c : cases) points.push_back({c.x - 3.0, c.y - 3.0, 7.0f});
    for (const Limit& k : limits) points.push_back({k.x, k.y, k.blocks.empty() ? 1000.0f : 7.0f});
    points.push_back({1.0 - 3.0, 20.0 - 3.0, 1000.0f});   // 2 cells below: refused
    points.push_back({106.1 - 3.0, 20.0 - 3.0, 1000.0f}); // beyond six cells: refused
    points.push_back({50.0, 50.0, -1e32f});               // the dummy value: skipped
    points.back().z = -1e32f;
    const std::string path = minc_test::write_points(dir, "points.bin", points);
    st.data = triangulation::ChannelDataFile::open(path, 1, 1);
    ASSERT_NE(st.data, nullptr);
    ASSERT_EQ(triangulation::minc_bucket_data(st, 0.0, 0.0, 1, 0), 0);
    EXPECT_EQ(st.ndata, 13);
    EXPECT_EQ(st.min, 7.0f);
    EXPECT_EQ(st.max, 7.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        EXPECT_EQ(blocks_holding(st, c.x, c.y), c.blocks);
    }
    for (const Limit& k : limits) {
        SCOPED_TRACE(testing::Message() << "frame " << k.x << ", " << k.y);
        EXPECT_EQ(blocks_holding(st, static_cast<float>(k.x - 0.0 + 3), static_cast<float>(k.y - 0.0 + 3)), k.blocks);
    }
    // Every record names itself twice.
    for (int32_t n = 1; n <= st.nrec; ++n) {
        const BucketRecord r = read_record(st, n);
        EXPECT_EQ(r.self, n);
        EXPECT_EQ(r.self_again, n);
    }
}

TEST(MincStages, FullBucketChainsToANewRecord) {
    testsupport::TempDir dir;
    MincRunState& st = bucket_state(30, 1, 1, 34);
    for (int count : {4, 9}) {
        SCOPED_TRACE(count);
        std::vector<minc_test::Point> points;
        for (int k = 0; k < count; ++k) points.push_back({5.0 + k, 6.0, static_cast<float>(k)});
        const std::string path = minc_test::write_points(dir, "points" + std::to_string(count) + ".bin", points);
        st.data = triangulation::ChannelDataFile::open(path, 1, 1);
        ASSERT_EQ(triangulation::minc_bucket_data(st, 0.0, 0.0, 1, 0), 0);
        // Exactly U points: one full record pointing to a record holding none.
        std::vector<int32_t> counts;
        for (int32_t n = 1; n != 0;) {
            const BucketRecord r = read_record(st, n);
            counts.push_back(r.count);
            n = r.next;
        }
        const std::vector<int32_t> expected = count == 4 ? std::vector<int32_t>{4, 0} : std::vector<int32_t>{4, 4, 1};
        EXPECT_EQ(counts, expected);
        EXPECT_EQ(st.nrec, static_cast<int32_t>(counts.size()));
    }
}

TEST(MincStages, NoAcceptedPointIsAFailure) {
    testsupport::TempDir dir;
    MincRunState& st = lattice_state(30, 30);
    ASSERT_EQ(triangulation::minc_plan_blocks(st), 0);
    st.buckets.open(false);
    st.dummy = -9999.0f;
    const std::string path = minc_test::write_points(dir, "points.bin", {{5.0, 5.0, -9999.0f}, {500.0, 5.0, 3.0f}});
    st.data = triangulation::ChannelDataFile::open(path, 1, 1);
    EXPECT_EQ(triangulation::minc_bucket_data(st, 0.0, 0.0, 1, 0), triangulation::kMincNoFlags);
    EXPECT_EQ(st.ndata, 0);
}

// Catmull-Rom interpolation reproduces a linear field: the block values are
// the field at the block's padded nodes.
TEST(MincStages, CoarseToBlockInterpolatesTheCoarseLattice) {
    MincRunState& st = lattice_state(200, 150);
    st.s = st.t = 3;
    st.o = 10;
    st.cb = 77;
    st.rb = 62;
    st.r = 5;
    st.bc = (st.o + st.s * (st.cb - st.o)) / st.r + 6;
    st.ac = (st.o + st.t * (st.rb - st.o)) / st.r + 6;
    st.coarse.assign(static_cast<size_t>(st.bc * st.ac), 0.0f);
    st.block.assign(static_cast<size_t>(st.cb * st.rb), 0.0f);
    auto field = [](double x, double y) { return 50.0 + 0.5 * x - 0.25 * y; };
    for (int32_t row = 1; row <= st.ac; ++row)
        for (int32_t c = 1; c <= st.bc; ++c)
            st.coarse[static_cast<size_t>((row - 1) * st.bc + c - 1)] =
                static_cast<float>(field((c - 3) * st.r + 3, (row - 3) * st.r + 3));
    for (auto [s, t] : {std::pair{1, 1}, std::pair{2, 3}, std::pair{3, 2}}) {
        SCOPED_TRACE(std::to_string(s) + ", " + std::to_string(t));
        const int32_t xb = (st.cb - st.o) * (s - 1), yb = (st.rb - st.o) * (t - 1);
        ASSERT_EQ(triangulation::minc_coarse_to_block(st, xb, yb), 0);
        double worst = 0.0;
        for (int32_t l = 1; l <= st.rb; ++l)
            for (int32_t k = 1; k <= st.cb; ++k)
                worst = std::max(worst, std::fabs(st.block[static_cast<size_t>((l - 1) * st.cb + k - 1)] -
                                                  field(xb + k, yb + l)));
        EXPECT_LT(worst, 1e-4);
    }
    // How far the coarse lattice must reach, in columns and in rows. The second
    // section (XB 67) needs the coarse columns up to IC2 + 3, IC2 the smallest
    // whole number not below (67 + 7 + 77) / 5 = 30.2; the second tier (YB 52)
    // the rows up to JC2 + 3, JC2 not below (52 + 7 + 62) / 5 = 24.2.
    const int32_t full_bc = st.bc, full_ac = st.ac;
    struct Reach {
        int32_t xb, yb, bc, ac, status;
    };
    const Reach reaches[] = {
        {67, 0, 34, full_ac, 0},
        {67, 0, 33, full_ac, triangulation::kMincNoEdges},
        {0, 52, full_bc, 28, 0},
        {0, 52, full_bc, 27, triangulation::kMincNoProbe},
        {134, 0, full_bc - 3, full_ac, triangulation::kMincNoEdges},  // stops short of the third section
        {0, 104, full_bc, full_ac - 3, triangulation::kMincNoProbe},  // and of the third tier
    };
    for (const Reach& r : reaches) {
        SCOPED_TRACE(testing::Message() << "XB " << r.xb << ", YB " << r.yb << ", BC " << r.bc << ", AC " << r.ac);
        st.bc = r.bc;
        st.ac = r.ac;
        EXPECT_EQ(triangulation::minc_coarse_to_block(st, r.xb, r.yb), r.status);
    }
}

} // namespace
