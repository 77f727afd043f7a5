// Level-grid gap filling: the 4 x 4 example, grids without dummies, the fill
// count over levels, memory, level-file and array-only modes bit-equal in both
// storage senses, writing back in place with the array, and the refusals.
#include <algorithm>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "numlib/gridproc/GRDMIPMAP.h"
#include "numlib/gridproc/GridProcStatus.h"
#include "numlib/gridproc/MemoryBudget.h"
#include "numlib/tests/GridProcTesting.h"
#include "quantrel.h"
#include "testsupport/FileSizeLimit.h"
#include "testsupport/TempDir.h"

namespace {

using gridproc_test::Headers;
using gridproc_test::kDummy;
using gridproc_test::Lattice;

struct MipmapRun {
    int32_t ierr = 9;
    int32_t nfill = -1;
};

MipmapRun mipmap(const std::string& in, const std::string& out, Headers& h, int32_t inmem = 0, float* grid = nullptr) {
    MipmapRun r;
    int32_t nx = h.ih()[7], ny = h.ih()[8], zero = 0;
    float zmin = 1.0f, zmax = 2.0f;
    GRDMIPMAP(in.data(), int32_t(in.size()), h.ih(), h.rh(), &nx, &ny, &zero, &zero, &inmem, grid, out.data(),
              int32_t(out.size()), &zmin, &zmax, &r.nfill, &r.ierr);
    return r;
}

// The fill of `in` once in memory (mem.grd) and once through level files with no
// memory budget (file.grd), expected to succeed with the same count and bytes;
// the in-memory run is returned.
MipmapRun in_memory_and_by_file(const testsupport::TempDir& dir, const std::string& in, Headers& h) {
    const MipmapRun in_memory = mipmap(in, dir.file("mem.grd"), h);
    MipmapRun by_file;
    {
        gridproc::ScopedGridMemoryBudget none(0);
        by_file = mipmap(in, dir.file("file.grd"), h);
    }
    EXPECT_EQ(in_memory.ierr, 0);
    EXPECT_EQ(by_file.ierr, 0);
    EXPECT_EQ(in_memory.nfill, by_file.nfill);
    EXPECT_EQ(testsupport::TempDir::read(dir.file("mem.grd")), testsupport::TempDir::read(dir.file("file.grd")));
    return in_memory;
}

TEST(GRDMIPMAP, LevelCounts) {
    // Each level halves both counts and adds one (100 x 60: 51 x 31, 26 x 16,
    // 14 x 9, 8 x 5, 5 x 3), until either is 3 or less.
    EXPECT_EQ(gridproc::mipmap_level_count(100, 60), 5);
    EXPECT_EQ(gridproc::mipmap_level_count(4, 4), 1);
    EXPECT_EQ(gridproc::mipmap_level_count(5, 4), 1);
    EXPECT_EQ(gridproc::mipmap_level_count(3, 100), 0);
    // The columns end it: 60 x 100 as 100 x 60 turned; 10 x 1000: 6, 4, 3.
    EXPECT_EQ(gridproc::mipmap_level_count(60, 100), 5);
    EXPECT_EQ(gridproc::mipmap_level_count(10, 1000), 3);
    EXPECT_EQ(gridproc::mipmap_level_count(1000, 10), 3);
}

// Level 1 (the odd rows and columns) holds no valid node, so there is no level
// above the grid and every dummy takes the mean of the valid nodes. The grid's
// dummies are taken in blocks of at most 2^16: 600 x 438 with every odd-odd
// node a dummy fills the first block at row 437 (219 odd rows of 300), so the
// second block is row 438 alone, with its one dummy: it too takes the mean.
TEST(GRDMIPMAP, ABlockWithASingleDummyAndNoLevelAboveTakesTheMean) {
    testsupport::TempDir dir;
    const Lattice l{600, 438};
    std::vector<float> ground(600 * 438);
    int32_t dummies = 0;
    double sum = 0.0;
    int64_t valid = 0;
    for (int32_t row = 1; row <= 438; ++row) {
        for (int32_t col = 1; col <= 600; ++col) {
            float& v = ground[std::size_t(row - 1) * 600 + std::size_t(col - 1)];
            if ((row % 2 == 1 && col % 2 == 1) || (row == 438 && col == 100)) {
                v = kDummy;
                ++dummies;
            } else {
                v = static_cast<float>((row * 7 + col * 3) % 50);
                sum += v;
                ++valid;
            }
        }
    }
    const std::string in = gridproc_test::write_grid(dir, "in.grd", l, ground);
    Headers h(in);
    std::vector<float> grid = ground;
    const MipmapRun r = mipmap(in, dir.file("out.grd"), h, 1, grid.data());
    EXPECT_EQ(r.ierr, 0);
    EXPECT_EQ(r.nfill, dummies);
    const float mean = static_cast<float>(sum / double(valid));
    const auto filled = gridproc_test::read_ground(dir.file("out.grd"), l);
    EXPECT_EQ(filled[std::size_t(437) * 600 + 99], mean);
    EXPECT_EQ(filled[0], mean);
    EXPECT_EQ(std::count(filled.begin(), filled.end(), kDummy), 0);
}

TEST(GRDMIPMAP, FourByFourExampleFillsFourteenNodesWithTheLevelOneMean) {
    testsupport::TempDir dir;
    const Lattice l{4, 4};
    std::vector<float> ground(16, kDummy);
    ground[0] = 2.0f;       // (1, 1)
    ground[2 * 4 + 2] = 8.0f; // (3, 3)
    const std::string in = gridproc_test::write_grid(dir, "in.grd", l, ground);
    Headers h(in);
    const std::string out = dir.file("out.grd");
    const MipmapRun r = mipmap(in, out, h);
    EXPECT_EQ(r.ierr, 0);
    EXPECT_EQ(r.nfill, 14);
    const auto filled = gridproc_test::read_ground(out, l);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(filled[k], k == 0 ? 2.0f : k == 10 ? 8.0f : 5.0f) << k;
    // The header carries the caller's range; the input is unchanged.
    EXPECT_EQ(geosoft_test::field<float>(out, 160), 1.0f);
    EXPECT_EQ(geosoft_test::field<float>(out, 164), 2.0f);
    EXPECT_EQ(gridproc_test::read_ground(in, l), ground);
}

TEST(GRDMIPMAP, GridWithoutDummiesIsCopiedAndASingleHoleCountsOncePerLevel) {
    testsupport::TempDir dir;
    const Lattice l{9, 9, 10.0, 20.0, 1.0, 1.0, 1};
    auto ground = gridproc_test::ground_values(l, [](double x, double y) { return float(x * 0.5 + y); });
    std::string in = gridproc_test::write_grid(dir, "full.grd", l, ground);
    Headers full(in);
    MipmapRun r = mipmap(in, dir.file("full_out.grd"), full);
    EXPECT_EQ(r.ierr, 0);
    EXPECT_EQ(r.nfill, 0);
    EXPECT_EQ(gridproc_test::read_ground(dir.file("full_out.grd"), l), ground);
    // Node (5, 5) lies on level-1 node (3, 3): a dummy on levels 0 and 1.
    ground[4 * 9 + 4] = kDummy;
    in = gridproc_test::write_grid(dir, "hole.grd", l, ground);
    Headers hole(in);
    r = mipmap(in, dir.file("hole_out.grd"), hole);
    EXPECT_EQ(r.ierr, 0);
    EXPECT_EQ(r.nfill, 2);
    const auto filled = gridproc_test::read_ground(dir.file("hole_out.grd"), l);
    EXPECT_GT(filled[40], -1e30f);
    EXPECT_NEAR(filled[40], 14.0f * 0.5f + 24.0f, 1.0f);
}

// A grid with scattered holes and a dummy margin; the level files are forced
// by a zero memory budget and must give the same bytes as memory.
TEST(GRDMIPMAP, LevelFilesAndMemoryGiveTheSameGridInBothStorageSenses) {
    testsupport::TempDir dir, temp;
    testsupport::ScopedEnv temp_env("TEMP", temp.path().string());
    for (int32_t kx : {1, -2}) {
        const Lattice l{57, 43, 0.0, 0.0, 3.0, 2.0, kx};
        std::mt19937 rng(kx == 1 ? 1 : 2);
        std::uniform_real_distribution<float> val(-50.0f, 50.0f);
        std::vector<float> ground(std::size_t(l.nx) * l.ny);
        for (int r = 0; r < l.ny; ++r)
            for (int c = 0; c < l.nx; ++c) {
                const bool hole = (c > 10 && c < 20 && r > 5 && r < 15) || c > 50 || r < 3 || (rng() % 13 == 0);
                ground[r * l.nx + c] = hole ? kDummy : val(rng);
            }
        ground[100] = -1e31f; // a dummy by the -1e30 bound
        const std::string in = gridproc_test::write_grid(dir, "in.grd", l, ground);
        Headers h(in);
        const MipmapRun in_memory = in_memory_and_by_file(dir, in, h);
        const auto filled = gridproc_test::read_ground(dir.file("mem.grd"), l);
        // The caller's array alone (no names), filled where it lies: the same values.
        std::vector<float> array = ground;
        const MipmapRun in_array = mipmap("", "", h, -1, array.data());
        EXPECT_EQ(in_array.ierr, 0);
        EXPECT_EQ(in_array.nfill, in_memory.nfill);
        EXPECT_EQ(array, filled);
        for (std::size_t k = 0; k < filled.size(); ++k) {
            EXPECT_GT(filled[k], -1e30f) << k;
            if (ground[k] > -1e30f) {
                EXPECT_EQ(filled[k], ground[k]);
            }
        }
        // No level file is left in the temporary folder, and none in the grid's.
        EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
        EXPECT_EQ(geosoft_test::temporary_files_in(dir.path()), 0);
    }
}

// A lattice large enough that the fill goes in several blocks of rows, cut
// differently in memory (by the count of dummies) and with level files (by the
// count of values): the same bytes.
TEST(GRDMIPMAP, BlocksOfRowsOfEitherSizeGiveTheSameGrid) {
    testsupport::TempDir dir, temp;
    testsupport::ScopedEnv temp_env("TEMP", temp.path().string());
    const Lattice l{640, 480, 0.0, 0.0, 1.0, 1.0, -2};
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> val(-50.0f, 50.0f);
    std::vector<float> ground(std::size_t(l.nx) * l.ny);
    for (int r = 0; r < l.ny; ++r)
        for (int c = 0; c < l.nx; ++c) {
            const bool hole = r < 120 || c > 560 || (rng() % 7 == 0);
            ground[std::size_t(r) * l.nx + c] = hole ? kDummy : val(rng);
        }
    const std::string in = gridproc_test::write_grid(dir, "in.grd", l, ground);
    Headers h(in);
    const MipmapRun in_memory = in_memory_and_by_file(dir, in, h);
    ASSERT_EQ(in_memory.ierr, 0);
    EXPECT_GT(in_memory.nfill, 1 << 17);
    const auto filled = gridproc_test::read_ground(dir.file("mem.grd"), l);
    for (std::size_t k = 0; k < filled.size(); ++k) {
        ASSERT_GT(filled[k], -1e30f) << k;
        if (ground[k] > -1e30f) {
            ASSERT_EQ(filled[k], ground[k]) << k;
        }
    }
}

TEST(GRDMIPMAP, WritingBackInPlaceFillsTheFileAndTheArray) {
    testsupport::TempDir dir;
    const Lattice l{12, 10, 0.0, 0.0, 1.0, 1.0, -2};
    auto ground = gridproc_test::ground_values(l, [](double x, double y) { return float(x - y); });
    for (int k : {13, 14, 50, 51, 62, 119}) ground[k] = kDummy;
    const std::string in = gridproc_test::write_grid(dir, "in.grd", l, ground);
    const std::string header_before = testsupport::TempDir::read(in).substr(0, 512);
    Headers h(in);
    // The array holds the rows as the file's ground order gives them, row 1 first.
    std::vector<float> grid = ground;
    const MipmapRun r = mipmap(in, "", h, -1, grid.data());
    EXPECT_EQ(r.ierr, 0);
    EXPECT_GE(r.nfill, 6); // six on level 0, and their coarser nodes
    const auto filled = gridproc_test::read_ground(in, l);
    EXPECT_EQ(testsupport::TempDir::read(in).substr(0, 512), header_before);
    EXPECT_EQ(filled, grid);
    for (float v : filled) EXPECT_GT(v, -1e30f);
}

// A padded lattice: level 0 larger than the file, the file's nodes placed at
// IOFF, JOFF. Through a file, the output holds the file's values at their
// offset places and fills every other node. Through the caller's array with
// the file's column count and more rows, only the file's rows are taken from
// the array: the rows past them are dummies to fill, whatever the array held.
TEST(GRDMIPMAP, PaddedLatticeFillsEveryNodeBeyondTheFilesNodes) {
    testsupport::TempDir dir;
    const Lattice l{6, 5, 100.0, 200.0, 1.0, 1.0, 1};
    const auto ground = gridproc_test::ground_values(l, [](double x, double y) { return float(x - 2 * y); });
    const std::string in = gridproc_test::write_grid(dir, "in.grd", l, ground);
    Headers h(in);
    const std::string out = dir.file("out.grd");
    int32_t nx = 11, ny = 9, ioff = 3, joff = 2, inmem = 0, nfill = -1, ierr = 9;
    float zmin = 1.0f, zmax = 2.0f;
    GRDMIPMAP(in.data(), int32_t(in.size()), h.ih(), h.rh(), &nx, &ny, &ioff, &joff, &inmem, nullptr, out.data(),
              int32_t(out.size()), &zmin, &zmax, &nfill, &ierr);
    ASSERT_EQ(ierr, 0);
    EXPECT_GE(nfill, 11 * 9 - 30);
    const auto padded = gridproc_test::read_ground(out, Lattice{11, 9, 97.0, 198.0, 1.0, 1.0, 1});
    for (int32_t r = 0; r < 9; ++r)
        for (int32_t c = 0; c < 11; ++c) {
            const float v = padded[std::size_t(r) * 11 + std::size_t(c)];
            if (r >= 2 && r < 7 && c >= 3 && c < 9)
                EXPECT_EQ(v, ground[std::size_t(r - 2) * 6 + std::size_t(c - 3)]) << r << "," << c;
            else
                EXPECT_GT(v, -1e30f) << r << "," << c;
        }
    // The output's header is level 0's: 11 x 9 nodes whose corner lies IOFF
    // columns west and JOFF rows south of the file's.
    EXPECT_EQ(geosoft_test::field<int32_t>(out, 8), 11);
    EXPECT_EQ(geosoft_test::field<int32_t>(out, 12), 9);
    EXPECT_EQ(geosoft_test::field<double>(out, 36), 97.0);
    EXPECT_EQ(geosoft_test::field<double>(out, 44), 198.0);

    // The caller's array as an 11-column lattice with the file's columns at
    // IOFF = 0 or 3: only those are taken, the 999s beside them are filled.
    for (const int32_t at : {0, 3}) {
        SCOPED_TRACE(at);
        std::vector<float> wide(11 * 5, 999.0f);
        for (int32_t r = 0; r < 5; ++r) std::copy_n(ground.begin() + r * 6, 6, wide.begin() + r * 11 + at);
        nx = 11;
        ny = 5;
        ioff = at;
        joff = 0;
        inmem = 1;
        GRDMIPMAP(in.data(), int32_t(in.size()), h.ih(), h.rh(), &nx, &ny, &ioff, &joff, &inmem, wide.data(),
                  out.data(), int32_t(out.size()), &zmin, &zmax, &nfill, &ierr);
        ASSERT_EQ(ierr, 0);
        EXPECT_EQ(nfill, 5 * 5); // the array nodes beside the file's; level 1 is the top
        EXPECT_EQ(gridproc_test::read_ground(out, Lattice{11, 5, 100.0 - at, 200.0, 1.0, 1.0, 1}), wide);
        EXPECT_EQ(geosoft_test::field<double>(out, 36), 100.0 - at);
        for (int32_t r = 0; r < 5; ++r)
            for (int32_t c = 0; c < 11; ++c) {
                const float v = wide[std::size_t(r) * 11 + std::size_t(c)];
                if (c >= at && c < at + 6)
                    EXPECT_EQ(v, ground[std::size_t(r) * 6 + std::size_t(c - at)]) << r << "," << c;
                else
                    EXPECT_TRUE(v > -320.0f && v < -280.0f) << r << "," << c << ": " << v;
            }
    }

    // The array: 6 columns as the file, 7 rows, the two rows past the file's
    // holding 999 that must not be taken.
    std::vector<float> grid(6 * 7, 999.0f);
    std::copy(ground.begin(), ground.end(), grid.begin());
    nx = 6;
    ny = 7;
    ioff = joff = 0;
    inmem = 1;
    GRDMIPMAP(in.data(), int32_t(in.size()), h.ih(), h.rh(), &nx, &ny, &ioff, &joff, &inmem, grid.data(), out.data(),
              int32_t(out.size()), &zmin, &zmax, &nfill, &ierr);
    ASSERT_EQ(ierr, 0);
    EXPECT_GE(nfill, 12);
    for (std::size_t k = 0; k < ground.size(); ++k) EXPECT_EQ(grid[k], ground[k]) << k;
    for (std::size_t k = ground.size(); k < grid.size(); ++k) {
        // Taken from the data, which run from -308 to -295, not the 999s.
        EXPECT_GT(grid[k], -320.0f) << k;
        EXPECT_LT(grid[k], -280.0f) << k;
    }
}

// The same grid stored south first (sense 1) and north first (sense -2) is
// filled node for node the same: the pyramid stands on the grid's y minimum
// whatever the row that is stored first. A table of shapes (odd and even
// counts, which put the coarse levels' extra row on the north side), a dummy
// margin, and holes near each edge of a northward ramp; each through an output
// file, through the caller's array, and through level files.
TEST(GRDMIPMAP, EitherStorageSenseFillsTheSameGrid) {
    struct Case {
        const char* name;
        int32_t nx, ny;
        std::function<bool(int32_t c, int32_t r)> hole; // 0-based column, row from the south
    };
    const std::vector<Case> cases = {
        {"6 x 6, one-node margin", 6, 6, [](int32_t c, int32_t r) { return c == 0 || r == 0 || c == 5 || r == 5; }},
        {"7 x 7, one-node margin", 7, 7, [](int32_t c, int32_t r) { return c == 0 || r == 0 || c == 6 || r == 6; }},
        {"9 x 8, two-node margin", 9, 8, [](int32_t c, int32_t r) { return c < 2 || r < 2 || c > 6 || r > 5; }},
        {"10 x 11, hole by the south edge", 10, 11, [](int32_t c, int32_t r) { return c >= 4 && c <= 5 && r <= 1; }},
        {"10 x 11, hole by the north edge", 10, 11, [](int32_t c, int32_t r) { return c >= 4 && c <= 5 && r >= 9; }},
        {"11 x 10, hole by the west edge", 11, 10, [](int32_t c, int32_t r) { return c <= 1 && r >= 4 && r <= 5; }},
        {"11 x 10, hole by the east edge", 11, 10, [](int32_t c, int32_t r) { return c >= 9 && r >= 4 && r <= 5; }},
        {"12 x 12, hole inside", 12, 12, [](int32_t c, int32_t r) { return c >= 5 && c <= 6 && r >= 6 && r <= 7; }},
    };
    testsupport::TempDir dir, temp;
    testsupport::ScopedEnv temp_env("TEMP", temp.path().string());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A northward ramp with a little east-west wave, 0 to about 10.
        std::vector<float> ground;
        for (int32_t r = 0; r < c.ny; ++r)
            for (int32_t col = 0; col < c.nx; ++col)
                ground.push_back(c.hole(col, r) ? kDummy
                                                : float(10.0 * r / (c.ny - 1) + 0.5 * std::sin(0.9 * col)));
        std::vector<float> filled[2], in_array[2], by_file[2];
        int32_t nfill[2] = {};
        for (int s = 0; s < 2; ++s) {
            const Lattice l{c.nx, c.ny, 100.0, 200.0, 2.0, 3.0, s == 0 ? 1 : -2};
            const std::string in = gridproc_test::write_grid(dir, "in.grd", l, ground);
            Headers h(in);
            const MipmapRun r = mipmap(in, dir.file("out.grd"), h);
            ASSERT_EQ(r.ierr, 0);
            nfill[s] = r.nfill;
            filled[s] = gridproc_test::read_ground(dir.file("out.grd"), l);
            // The caller's array holds the rows south first in either sense.
            in_array[s] = ground;
            ASSERT_EQ(mipmap("", "", h, -1, in_array[s].data()).ierr, 0);
            gridproc::ScopedGridMemoryBudget none(0);
            ASSERT_EQ(mipmap(in, dir.file("file.grd"), h).ierr, 0);
            by_file[s] = gridproc_test::read_ground(dir.file("file.grd"), l);
        }
        EXPECT_EQ(nfill[0], nfill[1]);
        EXPECT_EQ(filled[0], filled[1]);
        EXPECT_EQ(in_array[0], filled[0]);
        EXPECT_EQ(in_array[1], filled[0]);
        EXPECT_EQ(by_file[0], filled[0]);
        EXPECT_EQ(by_file[1], filled[0]);
        // Every node is filled, and the valid ones keep their values.
        for (int32_t r = 0; r < c.ny; ++r)
            for (int32_t col = 0; col < c.nx; ++col) {
                const std::size_t k = std::size_t(r) * c.nx + col;
                ASSERT_GT(filled[0][k], -1e30f);
                if (ground[k] > -1e30f) {
                    EXPECT_EQ(filled[0][k], ground[k]);
                }
            }
    }
}

// On a lattice of 2^m + 1 nodes a side the levels sample the same nodes counted
// from either end, so the fill of a grid turned east for west (or north for
// south) is the fill of the grid turned the same way, up to the rounding of the
// level-1 mean. Holes lie against the two edges the turn exchanges and inside,
// of odd and even widths, and two lines with data at one end only, so the push
// of the edges outward on every level and the last node of each level row are
// met at both ends. (Holes against the other
// two edges are left out: where the interpolation's 4 x 4 nodes run off the
// lattice, a node midway between two level nodes takes one of them, and that
// choice is not turned with the grid.)
TEST(GRDMIPMAP, TurningTheGridOverTurnsItsFill) {
    for (const int32_t side : {17, 33}) {
        for (const bool east_west : {true, false}) {
            SCOPED_TRACE(std::to_string(side) + (east_west ? " east for west" : " north for south"));
            std::mt19937 rng{static_cast<uint32_t>(side)};
            std::uniform_real_distribution<float> value(0.0f, 10.0f);
            std::vector<float> ground(std::size_t(side) * side);
            for (float& v : ground) v = value(rng);
            // Node (along, across): along the turned direction, across it.
            const auto hole = [&](int32_t along, int32_t across) {
                const int32_t c = east_west ? along : across, r = east_west ? across : along;
                ground[std::size_t(r) * side + std::size_t(c)] = kDummy;
            };
            for (int32_t a = 3; a < 7; ++a) hole(0, a), hole(1, a), hole(2, a);                  // one end
            for (int32_t a = side - 9; a < side - 4; ++a) hole(side - 1, a), hole(side - 2, a);  // the other
            for (int32_t a = side / 2 - 2; a < side / 2 + 3; ++a)
                for (int32_t b = side / 3; b < side / 3 + 4; ++b) hole(b, a);                   // inside
            // A line valid only at its first three nodes, and one valid only at its
            // last: on level 1 their data end at the second node and start at the last.
            for (int32_t b = 3; b < side; ++b) hole(b, side / 2 + 4);
            for (int32_t b = 0; b < side - 1; ++b) hole(b, side / 2 - 4);
            const auto turned = [&](const std::vector<float>& g) {
                std::vector<float> t(g.size());
                for (int32_t r = 0; r < side; ++r)
                    for (int32_t c = 0; c < side; ++c)
                        t[std::size_t(r) * side + std::size_t(c)] =
                            east_west ? g[std::size_t(r) * side + std::size_t(side - 1 - c)]
                                      : g[std::size_t(side - 1 - r) * side + std::size_t(c)];
                return t;
            };
            testsupport::TempDir dir;
            const Lattice l{side, side, 0.0, 0.0, 1.0, 1.0, 1};
            const auto fill = [&](const std::vector<float>& g) {
                const std::string in = gridproc_test::write_grid(dir, "in.grd", l, g);
                Headers h(in);
                EXPECT_EQ(mipmap(in, dir.file("out.grd"), h).ierr, 0);
                return gridproc_test::read_ground(dir.file("out.grd"), l);
            };
            const std::vector<float> filled = fill(ground);
            const std::vector<float> back = turned(fill(turned(ground)));
            ASSERT_EQ(back.size(), filled.size());
            for (std::size_t k = 0; k < filled.size(); ++k) EXPECT_NEAR(back[k], filled[k], 1e-4f) << "node " << k;
        }
    }
}

// A grid stored by columns (storage senses 2 and -1) is not a row grid: the fill
// refuses it and writes nothing.
TEST(GRDMIPMAP, GridStoredByColumnsIsRefused) {
    testsupport::TempDir dir;
    const Lattice l{6, 6};
    const std::string in = gridproc_test::write_grid(dir, "in.grd", l, std::vector<float>(36, 1.0f));
    for (int32_t sense : {2, -1}) {
        Headers h(in);
        h.ih()[5] = sense;
        EXPECT_EQ(mipmap(in, dir.file("o.grd"), h).ierr, gridproc::kArgumentsRefused) << sense;
        EXPECT_FALSE(geosoft_test::file_exists(dir.file("o.grd")));
    }
}

TEST(GRDMIPMAP, Refusals) {
    testsupport::TempDir dir;
    const Lattice small{3, 8};
    std::string in = gridproc_test::write_grid(dir, "small.grd", small, std::vector<float>(24, 1.0f));
    Headers hs(in);
    EXPECT_EQ(mipmap(in, dir.file("o.grd"), hs).ierr, gridproc::kArgumentsRefused);
    const Lattice l{6, 6};
    in = gridproc_test::write_grid(dir, "empty.grd", l, std::vector<float>(36, kDummy));
    Headers he(in);
    EXPECT_EQ(mipmap(in, dir.file("o.grd"), he).ierr, gridproc::kArgumentsRefused);
    EXPECT_FALSE(geosoft_test::file_exists(dir.file("o.grd")));
    in = gridproc_test::write_grid(dir, "short.grd", l, std::vector<float>(36, 1.0f));
    Headers hshort(in);
    std::filesystem::resize_file(in, 512 + 50);
    EXPECT_EQ(mipmap(in, dir.file("o.grd"), hshort).ierr, gridproc::kInputShort);
    EXPECT_EQ(mipmap(dir.file("missing.grd"), dir.file("o.grd"), he).ierr, gridproc::kInputUnusable);
    EXPECT_FALSE(geosoft_test::file_exists(dir.file("missing.grd")));
    EXPECT_FALSE(geosoft_test::file_exists(dir.file("o.grd")));
    // An output in a folder that does not exist cannot be made.
    in = gridproc_test::write_grid(dir, "good.grd", l, std::vector<float>(36, 1.0f));
    Headers hg(in);
    EXPECT_EQ(mipmap(in, dir.file("no such folder/o.grd"), hg).ierr, gridproc::kFirstOutputFailed);

    // Offsets and counts that do not place the file's nodes inside the lattice,
    // and an in-memory fill without an array: refused before anything is written.
    struct Case {
        const char* name;
        int32_t nx, ny, ioff, joff, columns, rows, inmem;
    };
    const Case cases[] = {
        {"column offset below 0", 7, 7, -1, 0, 6, 6, 0},
        {"row offset below 0", 7, 7, 0, -1, 6, 6, 0},
        {"columns past the lattice's last", 7, 7, 2, 0, 6, 6, 0},
        {"rows past the lattice's last", 7, 7, 0, 2, 6, 6, 0},
        {"no column", 6, 6, 0, 0, 0, 6, 0},
        {"no row", 6, 6, 0, 0, 6, 0, 0},
        {"in memory without an array", 6, 6, 0, 0, 6, 6, 1},
    };
    const std::string before = testsupport::TempDir::read(in);
    for (const Case& c : cases) {
        Headers hc(in);
        hc.ih()[7] = c.columns;
        hc.ih()[8] = c.rows;
        int32_t nx = c.nx, ny = c.ny, ioff = c.ioff, joff = c.joff, inmem = c.inmem, nfill = -1, ierr = 9;
        float zmin = 0.0f, zmax = 0.0f;
        for (const std::string out : {dir.file("o.grd"), std::string()}) {
            GRDMIPMAP(in.data(), int32_t(in.size()), hc.ih(), hc.rh(), &nx, &ny, &ioff, &joff, &inmem, nullptr,
                      out.data(), int32_t(out.size()), &zmin, &zmax, &nfill, &ierr);
            EXPECT_EQ(ierr, gridproc::kArgumentsRefused) << c.name;
            EXPECT_EQ(nfill, 0) << c.name;
        }
    }
    EXPECT_FALSE(geosoft_test::file_exists(dir.file("o.grd")));
    EXPECT_EQ(testsupport::TempDir::read(in), before);

    // Written back in place, a padded lattice needs the file laid out with all
    // its nodes: a file of the grid's own 6 x 6 is too short for 8 x 7.
    {
        int32_t nx = 8, ny = 7, ioff = 1, joff = 1, inmem = 0, nfill = -1, ierr = 9;
        float zmin = 0.0f, zmax = 0.0f;
        GRDMIPMAP(in.data(), int32_t(in.size()), hg.ih(), hg.rh(), &nx, &ny, &ioff, &joff, &inmem, nullptr, "", 0,
                  &zmin, &zmax, &nfill, &ierr);
        EXPECT_EQ(ierr, gridproc::kInputShort);
        EXPECT_EQ(testsupport::TempDir::read(in), before);
    }
}

// A disk that cannot take the output's rows: a failure, and an output already
// there is left as it was.
TEST(GRDMIPMAP, OutputTheDiskCannotTakeLeavesTheOldOneWhole) {
    testsupport::TempDir dir;
    const Lattice l{40, 40};
    std::vector<float> ground(1600, 1.0f);
    ground[820] = kDummy;
    const std::string in = gridproc_test::write_grid(dir, "in.grd", l, ground);
    Headers h(in);
    const std::string out = dir.file("o.grd");
    ASSERT_EQ(mipmap(in, out, h).ierr, 0);
    const std::string good = testsupport::TempDir::read(out);
    {
        testsupport::FileSizeLimit limit(512 + 20); // the header, not the first row
        ASSERT_TRUE(limit.active());
        EXPECT_EQ(mipmap(in, out, h).ierr, gridproc::kOutputWriteFailed);
    }
    EXPECT_EQ(testsupport::TempDir::read(out), good);
    EXPECT_EQ(geosoft_test::temporary_files_in(dir.path()), 0);
}

// Levels that fit no memory go to level files in the temporary folder: a folder
// that cannot take them, or no room for a level file's rows, is a refusal that
// writes no output and leaves no level file.
TEST(GRDMIPMAP, LevelFilesThatCannotBeMadeOrWrittenAreRefused) {
    testsupport::TempDir dir, temp;
    const Lattice l{40, 40};
    std::vector<float> ground(1600, 1.0f);
    ground[820] = kDummy;
    const std::string in = gridproc_test::write_grid(dir, "in.grd", l, ground);
    Headers h(in);
    gridproc::ScopedGridMemoryBudget none(0);
    {
        testsupport::ScopedEnv temp_env("TEMP", dir.file("no such folder"));
        EXPECT_EQ(mipmap(in, dir.file("o.grd"), h).ierr, gridproc::kNoMemory);
        EXPECT_FALSE(geosoft_test::file_exists(dir.file("o.grd")));
    }
    {
        testsupport::ScopedEnv temp_env("TEMP", temp.path().string());
        testsupport::FileSizeLimit limit(512 + 20);  // the header, not the first level's rows
        ASSERT_TRUE(limit.active());
        EXPECT_NE(mipmap(in, dir.file("o.grd"), h).ierr, 0);
    }
    EXPECT_FALSE(geosoft_test::file_exists(dir.file("o.grd")));
    EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
}

} // namespace
