// Level-grid gap filling with smoothed levels: a hole whose value comes from
// one smoothing pass of level 1 (worked by hand), a grid without dummies left
// as it was, level files and memory giving the same bytes in both storage
// senses, the in-place write with the array, and the refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "numlib/gridproc/GRDMIPMAP.h"
#include "numlib/gridproc/GridProcStatus.h"
#include "numlib/gridproc/MemoryBudget.h"
#include "numlib/tests/GridProcTesting.h"
#include "quantrel.h"
#include "testsupport/TempDir.h"

namespace {

using gridproc_test::Headers;
using gridproc_test::kDummy;
using gridproc_test::Lattice;

struct V2Run {
    int32_t ierr = 9;
    int32_t nfill = -1;
};

V2Run mipmap_v2(const std::string& in, const std::string& out, Headers& h, bool inmem = false, float* grid = nullptr) {
    gridproc::MipmapRequest req;
    req.name = in;
    req.iheader = h.ih();
    req.rheader = h.rh();
    req.nx = h.ih()[7];
    req.ny = h.ih()[8];
    req.in_memory = inmem;
    req.grid = grid;
    req.outname = out;
    req.zmin = 1.0f;
    req.zmax = 2.0f;
    gridproc::MipmapResult result;
    V2Run r;
    r.ierr = gridproc::grdmipmap_v2(req, result);
    r.nfill = result.nfill;
    return r;
}

// 9 x 9 nodes of z = x^2 + 3y with node (5, 5) a dummy. Level 1 (5 x 5) holds
// the binomial means x^2 + 0.5 + 3y at its inner 3 x 3 nodes except the centre,
// whose block holds the hole. Level 2 would hold one valid node, so the build
// stops at level 1, whose centre takes the smoothing pass's mean of its eight
// neighbours: columns x = 2, 4, 6 give 4.5, 16.5, 36.5 with column weights
// 1/4, 1/4, 1/4 over a weight of 3/4, that is 115/6, plus 3y = 12. The hole
// lies on that node, so it takes the value exactly, and it is the only fill.
TEST(GRDMIPMAP_V2, HoleTakesTheSmoothedLevelOneValue) {
    for (int32_t kx : {1, -2}) {
        testsupport::TempDir dir;
        const Lattice l{9, 9, 0.0, 0.0, 1.0, 1.0, kx};
        auto ground = gridproc_test::ground_values(l, [](double x, double y) { return float(x * x + 3 * y); });
        ground[4 * 9 + 4] = kDummy;
        const std::string in = gridproc_test::write_grid(dir, "in.grd", l, ground);
        Headers h(in);
        const V2Run r = mipmap_v2(in, dir.file("out.grd"), h);
        EXPECT_EQ(r.ierr, 0);
        EXPECT_EQ(r.nfill, 1);
        const auto filled = gridproc_test::read_ground(dir.file("out.grd"), l);
        for (std::size_t k = 0; k < filled.size(); ++k) {
            if (k == 40)
                EXPECT_NEAR(filled[k], 115.0 / 6.0 + 12.0, 1e-4) << kx;
            else
                EXPECT_EQ(filled[k], ground[k]) << k;
        }
        // The sampling form fills the same hole differently: the variant is in use.
        int32_t nx = 9, ny = 9, zero = 0, inmem = 0, nfill = 0, ierr = 9;
        float zmin = 0, zmax = 0;
        const std::string v1 = dir.file("v1.grd");
        GRDMIPMAP(in.data(), int32_t(in.size()), h.ih(), h.rh(), &nx, &ny, &zero, &zero, &inmem, nullptr, v1.data(),
                  int32_t(v1.size()), &zmin, &zmax, &nfill, &ierr);
        ASSERT_EQ(ierr, 0);
        EXPECT_GT(std::abs(gridproc_test::read_ground(v1, l)[40] - filled[40]), 0.5f);
    }
}

// An even column count: 10 x 9 nodes of z = x^2 + 3y with node (9, 5) a
// dummy. Level 1 (6 x 5) smooths its columns 2 to 5, the last being the one
// whose block ends on the grid's last column; its column 6 stays dummy. The
// hole's level-1 node (5, 3) takes the smoothing pass's mean of its valid
// neighbours: column x = 6 (48.5 at weight 1/4) and its own column above and
// below (76.5 at weight 1/4), 62.5 over a weight of 1/2.
TEST(GRDMIPMAP_V2, EvenColumnCountSmoothsTheBlockEndingOnTheLastColumn) {
    for (int32_t kx : {1, -2}) {
        testsupport::TempDir dir;
        const Lattice l{10, 9, 0.0, 0.0, 1.0, 1.0, kx};
        auto ground = gridproc_test::ground_values(l, [](double x, double y) { return float(x * x + 3 * y); });
        ground[4 * 10 + 8] = kDummy;
        const std::string in = gridproc_test::write_grid(dir, "in.grd", l, ground);
        Headers h(in);
        const V2Run r = mipmap_v2(in, dir.file("out.grd"), h);
        ASSERT_EQ(r.ierr, 0);
        const auto filled = gridproc_test::read_ground(dir.file("out.grd"), l);
        for (std::size_t k = 0; k < filled.size(); ++k) {
            if (k == 48)
                EXPECT_NEAR(filled[k], 62.5, 1e-4) << kx;
            else
                EXPECT_EQ(filled[k], ground[k]) << k;
        }
    }
}

// The smoothing weights of every level sum to one: a constant field with a hole
// too wide for the first levels (its middle is filled from level 3 or higher,
// where the block weights are uniform) fills to the constant everywhere.
TEST(GRDMIPMAP_V2, ConstantFieldFillsToTheConstantFromEveryLevel) {
    for (int32_t kx : {1, -2}) {
        testsupport::TempDir dir;
        const Lattice l{41, 37, 0.0, 0.0, 1.0, 1.0, kx};
        auto ground = gridproc_test::ground_values(l, [](double, double) { return 7.25f; });
        for (int32_t r = 8; r < 30; ++r)
            for (int32_t c = 6; c < 34; ++c) ground[std::size_t(r) * 41 + std::size_t(c)] = kDummy;
        const std::string in = gridproc_test::write_grid(dir, "in.grd", l, ground);
        Headers h(in);
        const V2Run r = mipmap_v2(in, dir.file("out.grd"), h);
        ASSERT_EQ(r.ierr, 0);
        EXPECT_GE(r.nfill, 22 * 28);  // counted over every level
        const auto filled = gridproc_test::read_ground(dir.file("out.grd"), l);
        for (std::size_t k = 0; k < filled.size(); ++k) EXPECT_NEAR(filled[k], 7.25f, 1e-5f) << "node " << k << ", sense " << kx;
    }
}

TEST(GRDMIPMAP_V2, GridWithoutDummiesKeepsEveryValue) {
    testsupport::TempDir dir;
    const Lattice l{20, 17, 5.0, 7.0, 2.0, 3.0, 1};
    const auto ground = gridproc_test::ground_values(l, [](double x, double y) { return float(x * y - 4 * x); });
    const std::string in = gridproc_test::write_grid(dir, "in.grd", l, ground);
    Headers h(in);
    const V2Run r = mipmap_v2(in, dir.file("out.grd"), h);
    EXPECT_EQ(r.ierr, 0);
    EXPECT_EQ(gridproc_test::read_ground(dir.file("out.grd"), l), ground);
    EXPECT_EQ(geosoft_test::field<float>(dir.file("out.grd"), 160), 1.0f);
    EXPECT_EQ(geosoft_test::field<float>(dir.file("out.grd"), 164), 2.0f);
}

// Scattered holes, a hole block and a dummy margin: with a zero budget every
// coarse level lives in a level file, and the output must be the same bytes.
TEST(GRDMIPMAP_V2, LevelFilesAndMemoryGiveTheSameGridInBothStorageSenses) {
    testsupport::TempDir dir, temp;
    testsupport::ScopedEnv temp_env("TEMP", temp.path().string());
    for (int32_t kx : {1, -2}) {
        const Lattice l{61, 45, 0.0, 0.0, 3.0, 2.0, kx};
        std::mt19937 rng(kx == 1 ? 3 : 4);
        std::uniform_real_distribution<float> val(-50.0f, 50.0f);
        std::vector<float> ground(std::size_t(l.nx) * l.ny);
        for (int r = 0; r < l.ny; ++r)
            for (int c = 0; c < l.nx; ++c) {
                const bool hole = (c > 10 && c < 22 && r > 5 && r < 18) || c > 54 || r < 3 || (rng() % 11 == 0);
                ground[std::size_t(r) * l.nx + c] = hole ? kDummy : val(rng);
            }
        ground[200] = -1e31f; // below the -1e30 bound: replaced
        const std::string in = gridproc_test::write_grid(dir, "in.grd", l, ground);
        Headers h(in);
        const V2Run in_memory = mipmap_v2(in, dir.file("mem.grd"), h);
        V2Run by_file;
        {
            gridproc::ScopedGridMemoryBudget none(0);
            by_file = mipmap_v2(in, dir.file("file.grd"), h);
        }
        EXPECT_EQ(in_memory.ierr, 0);
        EXPECT_EQ(by_file.ierr, 0);
        EXPECT_EQ(in_memory.nfill, by_file.nfill);
        EXPECT_EQ(testsupport::TempDir::read(dir.file("mem.grd")), testsupport::TempDir::read(dir.file("file.grd")));
        const auto filled = gridproc_test::read_ground(dir.file("mem.grd"), l);
        int holes = 0;
        for (std::size_t k = 0; k < filled.size(); ++k) {
            EXPECT_GT(filled[k], -1e30f) << k;
            EXPECT_LT(filled[k], 1e3f) << k;
            if (ground[k] > -1e30f)
                EXPECT_EQ(filled[k], ground[k]);
            else
                ++holes;
        }
        EXPECT_GE(in_memory.nfill, holes);
        EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
        EXPECT_EQ(geosoft_test::temporary_files_in(dir.path()), 0);
    }
}

TEST(GRDMIPMAP_V2, WritingBackInPlaceFillsTheFileAndTheArray) {
    testsupport::TempDir dir;
    const Lattice l{14, 11, 0.0, 0.0, 1.0, 1.0, -2};
    auto ground = gridproc_test::ground_values(l, [](double x, double y) { return float(2 * x - y); });
    for (int k : {15, 16, 60, 61, 75, 150}) ground[std::size_t(k)] = kDummy;
    const std::string in = gridproc_test::write_grid(dir, "in.grd", l, ground);
    const std::string header_before = testsupport::TempDir::read(in).substr(0, 512);
    Headers h(in);
    std::vector<float> grid = ground;
    const V2Run r = mipmap_v2(in, "", h, true, grid.data());
    EXPECT_EQ(r.ierr, 0);
    EXPECT_GE(r.nfill, 6);
    const auto filled = gridproc_test::read_ground(in, l);
    EXPECT_EQ(testsupport::TempDir::read(in).substr(0, 512), header_before);
    EXPECT_EQ(filled, grid);
    for (std::size_t k = 0; k < filled.size(); ++k) {
        EXPECT_GT(filled[k], -1e30f) << k;
        if (ground[k] > -1e30f) EXPECT_EQ(filled[k], ground[k]) << k;
    }
    // The hole away from the edges lies among smooth data: its fill stays near the plane.
    EXPECT_NEAR(filled[75], 2.0f * 5 - 5, 1.0f);
}

TEST(GRDMIPMAP_V2, Refusals) {
    testsupport::TempDir dir;
    const Lattice small{8, 3};
    std::string in = gridproc_test::write_grid(dir, "small.grd", small, std::vector<float>(24, 1.0f));
    Headers hs(in);
    EXPECT_EQ(mipmap_v2(in, dir.file("o.grd"), hs).ierr, gridproc::kArgumentsRefused);
    const Lattice l{7, 7};
    in = gridproc_test::write_grid(dir, "empty.grd", l, std::vector<float>(49, kDummy));
    Headers he(in);
    EXPECT_EQ(mipmap_v2(in, dir.file("o.grd"), he).ierr, gridproc::kArgumentsRefused);
    in = gridproc_test::write_grid(dir, "short.grd", l, std::vector<float>(49, 1.0f));
    Headers hshort(in);
    std::filesystem::resize_file(in, 512 + 60);
    EXPECT_EQ(mipmap_v2(in, dir.file("o.grd"), hshort).ierr, gridproc::kInputShort);
    EXPECT_EQ(mipmap_v2(dir.file("missing.grd"), dir.file("o.grd"), he).ierr, gridproc::kInputUnusable);
    EXPECT_FALSE(geosoft_test::file_exists(dir.file("missing.grd")));
    EXPECT_FALSE(geosoft_test::file_exists(dir.file("o.grd")));
}

} // namespace
