// Padded grid by front growth: the edge plane of planar data found exactly and
// taken off, leaving a zero grid; data kept as they are in mode 2 with no
// dummy left; the front fill giving the same bytes with the grid and its work
// in memory, the work in a scratch file, or everything through the file; the
// taper to 0 at the edges; and the refusals with no output.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "numlib/gridfile/FileServices.h"
#include "numlib/gridproc/GENERATE_PADDED_GRID_V2.h"
#include "numlib/gridproc/GRID_WEIGHTED_FRONT_FILL.h"
#include "numlib/gridproc/GridProcStatus.h"
#include "numlib/gridproc/MemoryBudget.h"
#include "numlib/tests/GridProcTesting.h"
#include "testsupport/TempDir.h"

namespace {

using gridproc_test::kDummy;
using gridproc_test::Lattice;

struct Padded {
    int32_t status = 9;
    gridproc::FrontPaddingResult result;
    std::vector<float> ground;
    std::string bytes;
};

Padded pad(const testsupport::TempDir& dir, const Lattice& l, const std::vector<float>& ground, int32_t mode,
           int32_t co, int32_t ro, int32_t nxp, int32_t nyp, int32_t n, int32_t taper = 0, int32_t kx = 1) {
    const std::string path = gridproc_test::write_grid(dir, "in.grd", l, ground);
    const int32_t unit = gridfile::open_byte_stream(path);
    gridproc::FrontPaddingRequest req;
    req.inunit = unit;
    req.kx = kx;
    req.nx = l.nx;
    req.ny = l.ny;
    req.x0 = l.x0;
    req.y0 = l.y0;
    req.dx = l.dx;
    req.dy = l.dy;
    req.taper = taper;
    req.n = n;
    req.co = co;
    req.ro = ro;
    req.nxp = nxp;
    req.nyp = nyp;
    req.outname = dir.file("pad.grd");
    req.mode = mode;
    Padded p;
    p.status = gridproc::generate_padded_grid_v2(req, p.result);
    gridfile::close_byte_stream(unit);
    if (p.status == 0) {
        Lattice out = l;
        out.nx = nxp;
        out.ny = nyp;
        p.ground = gridproc_test::read_ground(req.outname, out);
        p.bytes = testsupport::TempDir::read(req.outname);
    }
    return p;
}

std::vector<float> planar_with_holes(const Lattice& l) {
    auto g = gridproc_test::ground_values(l, [](double x, double y) { return float(3.0 + 0.5 * x - 0.25 * y); });
    for (int k : {30, 31, 45, 46, 47, 60}) g[std::size_t(k)] = kDummy;
    return g;
}

TEST(GENERATE_PADDED_GRID_V2, EdgePlaneOfPlanarDataIsExactAndComesOff) {
    testsupport::TempDir dir;
    const Lattice l{12, 9, 0.0, 0.0, 2.0, 1.0, 1};
    const Padded p = pad(dir, l, planar_with_holes(l), 0, 5, 4, 24, 18, 3);
    ASSERT_EQ(p.status, 0);
    EXPECT_NEAR(p.result.a, 3.0f, 1e-4);
    EXPECT_NEAR(p.result.b, 0.5f, 1e-5);
    EXPECT_NEAR(p.result.c, -0.25f, 1e-5);
    const std::string out = dir.file("pad.grd");
    EXPECT_EQ(geosoft_test::field<float>(out, 160), p.result.b);
    EXPECT_EQ(geosoft_test::field<float>(out, 164), p.result.c);
    EXPECT_EQ(geosoft_test::field<float>(out, 168), p.result.a);
    EXPECT_EQ(geosoft_test::field<float>(out, 172), p.result.mean);
    for (float v : p.ground) EXPECT_NEAR(v, 0.0f, 1e-4);
}

TEST(GENERATE_PADDED_GRID_V2, FiveEdgeSamplesSetTheMean) {
    // One row of three values 1, 7, 4: the run's two ends and one column run
    // per cell give 5 samples, enough to take their mean (2 + 7 + 8) / 5; the
    // plane itself is singular (one y) and keeps the values' mean 4. Two lone
    // cells (4 and 4) in other rows and columns give no sample.
    testsupport::TempDir dir;
    const Lattice l{6, 4, 0.0, 0.0, 1.0, 1.0, 1};
    std::vector<float> g(24, kDummy);
    g[7] = 1.0f;
    g[8] = 7.0f;
    g[9] = 4.0f;
    g[0] = 4.0f;
    g[23] = 4.0f;
    const Padded p = pad(dir, l, g, 2, 3, 3, 12, 10, 2);
    ASSERT_EQ(p.status, 0);
    EXPECT_NEAR(p.result.mean, 3.4f, 1e-6);
    EXPECT_NEAR(p.result.a, 4.0f, 1e-6);
}

TEST(GENERATE_PADDED_GRID_V2, ModeTwoKeepsTheDataAndLeavesNoDummy) {
    testsupport::TempDir dir;
    const Lattice l{10, 8, 0.0, 0.0, 1.0, 1.0, 1};
    auto g = gridproc_test::ground_values(l, [](double x, double y) { return float(std::sin(x) + y * y * 0.1); });
    g[23] = kDummy;
    g[24] = -1e30f; // not above -1e30: a node to fill, as a dummy is
    const Padded p = pad(dir, l, g, 2, 4, 3, 20, 16, 2);
    ASSERT_EQ(p.status, 0);
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 20; ++c) {
            const float v = p.ground[std::size_t(r) * 20 + c];
            EXPECT_GT(v, -1e30f);
            const int i = c - 4, j = r - 3;
            if (i >= 0 && i < 10 && j >= 0 && j < 8 && g[std::size_t(j) * 10 + i] > -1e30f)
                EXPECT_EQ(v, g[std::size_t(j) * 10 + i]);
        }
}

// Whole grid or rows: the default budget holds the padded grid and the fill's
// work; a budget of the grid alone sends the states and confidences to a
// scratch file; no budget works every row through the output file. All three
// give the same bytes, in both storage senses, with holes, nodes the passes
// never reach (n = 2 makes 7 passes on a 40 x 33 lattice) and the taper.
TEST(GENERATE_PADDED_GRID_V2, WholeGridAndRowsGiveTheSameBytes) {
    const Lattice l{13, 11, 0.0, 0.0, 1.0, 1.0, 1};
    auto g = gridproc_test::ground_values(l, [](double x, double y) { return float(std::sin(x * 0.7) * 4 + y * y * 0.1); });
    for (int k : {14, 15, 28, 40, 41, 42, 54, 77, 100, 101, 120}) g[std::size_t(k)] = kDummy;
    for (int32_t kx : {1, -2})
        for (int32_t mode : {0, 2})
            for (int32_t n : {1, 2, 4}) {
                testsupport::TempDir d0, d1, d2;
                const Padded whole = pad(d0, l, g, mode, 9, 12, 40, 33, n, 1, kx);
                Padded scratch, rows;
                {
                    gridproc::ScopedGridMemoryBudget grid_only(std::int64_t(40) * 33 * 4);
                    scratch = pad(d1, l, g, mode, 9, 12, 40, 33, n, 1, kx);
                }
                {
                    gridproc::ScopedGridMemoryBudget none(0);
                    rows = pad(d2, l, g, mode, 9, 12, 40, 33, n, 1, kx);
                }
                ASSERT_EQ(whole.status, 0);
                ASSERT_EQ(scratch.status, 0);
                ASSERT_EQ(rows.status, 0);
                EXPECT_TRUE(whole.bytes == scratch.bytes) << kx << " " << mode << " " << n;
                EXPECT_TRUE(whole.bytes == rows.bytes) << kx << " " << mode << " " << n;
                EXPECT_EQ(geosoft_test::field<int32_t>(d2.file("pad.grd"), 16), kx);
                for (float v : rows.ground) EXPECT_GT(v, -1e30f);
            }
}

// Whole grid in memory, the padded grid is the front fill of the lattice the
// copy and the plane removal made: the same values as the fill run alone on
// that lattice (mode 2 keeps the data, so the lattice is known here).
TEST(GENERATE_PADDED_GRID_V2, RowsGiveTheFrontFillOfTheWholeLattice) {
    const Lattice l{10, 8, 0.0, 0.0, 1.0, 1.0, 1};
    auto g = gridproc_test::ground_values(l, [](double x, double y) { return float(x * 0.3 - y + 2); });
    g[33] = kDummy;
    g[34] = kDummy;
    g[47] = kDummy;
    const int32_t nxp = 22, nyp = 19, co = 5, ro = 6, n = 3;
    testsupport::TempDir dir;
    Padded rows;
    {
        gridproc::ScopedGridMemoryBudget none(0);
        rows = pad(dir, l, g, 2, co, ro, nxp, nyp, n);
    }
    ASSERT_EQ(rows.status, 0);
    std::vector<float> lattice(std::size_t(nxp) * nyp, kDummy);
    for (int j = 0; j < l.ny; ++j)
        for (int i = 0; i < l.nx; ++i) lattice[std::size_t(ro + j) * nxp + co + i] = g[std::size_t(j) * l.nx + i];
    ASSERT_EQ(gridproc::grid_weighted_front_fill(nxp, nyp, lattice.data(), n, rows.result.mean), 0);
    EXPECT_EQ(rows.ground, lattice);
}

// The edge samples, seen through their mean: row 1 (five 1s) gives its two
// run ends and one sample per column run starting there (7); row 2's single
// cell gives none; row 3 (10 10 _ _ 20) gives the ends of its two runs, the
// one-cell run twice, and the three column runs starting there (10 10 20 20
// 10 10 20). Mean 107 / 14.
TEST(GENERATE_PADDED_GRID_V2, EdgeSamplesFollowTheRunsOfTheData) {
    testsupport::TempDir dir;
    const Lattice l{5, 3, 0.0, 0.0, 1.0, 1.0, 1};
    const std::vector<float> g{1, 1, 1, 1, 1, kDummy, kDummy, 100, kDummy, kDummy, 10, 10, kDummy, kDummy, 20};
    const Padded p = pad(dir, l, g, 2, 2, 2, 9, 7, 2);
    ASSERT_EQ(p.status, 0);
    EXPECT_NEAR(p.result.mean, 107.0f / 14.0f, 1e-5);
    EXPECT_EQ(p.result.zmin, 1.0f);
    EXPECT_EQ(p.result.zmax, 100.0f);
    EXPECT_EQ(geosoft_test::field<float>(dir.file("pad.grd"), 172), p.result.mean);
}

TEST(GENERATE_PADDED_GRID_V2, TaperTakesTheEdgesToZero) {
    testsupport::TempDir dir;
    const Lattice l{12, 9, 0.0, 0.0, 2.0, 1.0, 1};
    auto g = gridproc_test::ground_values(l, [](double x, double y) { return float(std::cos(x) * y); });
    const Padded p = pad(dir, l, g, 1, 6, 6, 24, 21, 4, 1);
    ASSERT_EQ(p.status, 0);
    for (int c = 0; c < 24; ++c) {
        EXPECT_EQ(p.ground[std::size_t(c)], 0.0f);
        EXPECT_EQ(p.ground[std::size_t(20) * 24 + c], 0.0f);
    }
    for (int r = 0; r < 21; ++r) {
        EXPECT_EQ(p.ground[std::size_t(r) * 24], 0.0f);
        EXPECT_EQ(p.ground[std::size_t(r) * 24 + 23], 0.0f);
    }
}

TEST(GENERATE_PADDED_GRID_V2, RefusalsWriteNothing) {
    testsupport::TempDir dir;
    const Lattice l{6, 5};
    std::vector<float> sparse(30, kDummy);
    for (int k : {0, 7, 14, 21}) sparse[std::size_t(k)] = 1.0f;
    Padded p = pad(dir, l, sparse, 0, 2, 2, 10, 9, 2);
    EXPECT_EQ(p.status, gridproc::kNoValidNode);
    EXPECT_FALSE(geosoft_test::file_exists(dir.file("pad.grd")));
    p = pad(dir, l, std::vector<float>(30, 1.0f), 0, 5, 2, 10, 9, 2); // 5 + 6 columns do not fit in 10
    EXPECT_EQ(p.status, gridproc::kArgumentsRefused);
    EXPECT_FALSE(geosoft_test::file_exists(dir.file("pad.grd")));
    EXPECT_EQ(geosoft_test::temporary_files_in(dir.path()), 0);
}

} // namespace
