// The earlier grid extension fill: hand-worked small grids for the node rule
// and the sweep order, mode 0 putting back what lies outside the data's spans,
// mode < 0 with its FILL margin and raised-cosine taper, memory and row modes
// bit-equal, and the exported entry's FILL and NFILL.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "numlib/gridfile/FileServices.h"
#include "numlib/gridproc/GRDEXT.h"
#include "numlib/gridproc/GridProcStatus.h"
#include "numlib/gridproc/MemoryBudget.h"
#include "numlib/tests/GridExtendTesting.h"
#include "numlib/tests/GridProcTesting.h"
#include "quantrel.h"
#include "testsupport/TempDir.h"

namespace {

using gridproc_test::kDummy;
using gridproc_test::Extended;
using gridproc_test::Lattice;

Extended extend_v1(const testsupport::TempDir& dir, const Lattice& in, const std::vector<float>& ground, int32_t mode,
                   int32_t nxout, int32_t nyout, int32_t ioff, int32_t joff, int32_t limit = 0) {
    gridproc::ExtendResult start;
    start.fill = 123.0f; // always replaced by the mean
    start.nfill = 99;    // restarted when the fill runs
    return gridproc_test::extend_grid(gridproc::grdext_v1, dir, in, ground, mode, nxout, nyout, ioff, joff, limit,
                                      start);
}

float mean_of_valid(const std::vector<float>& g) {
    double s = 0;
    int n = 0;
    for (float v : g)
        if (v > -1e30f) {
            s += v;
            ++n;
        }
    return float(s / n);
}

// A one-node hole takes the plain mean of its eight neighbours: z = x^2 + y
// around (2, 2) gives 54 / 8 = 6.75, where the surface holds 6.
TEST(GRDEXT_V1, SingleHoleTakesThePlainMeanOfItsEightNeighbours) {
    testsupport::TempDir dir;
    const Lattice l{5, 5};
    auto g = gridproc_test::ground_values(l, [](double x, double y) { return float(x * x + y); });
    g[2 * 5 + 2] = kDummy;
    const Extended e = extend_v1(dir, l, g, 1, 5, 5, 0, 0);
    ASSERT_EQ(e.status, 0);
    EXPECT_EQ(e.result.nfill, 1);
    EXPECT_FLOAT_EQ(e.result.fill, mean_of_valid(g));
    for (std::size_t k = 0; k < g.size(); ++k) EXPECT_EQ(e.ground[k], k == 12 ? 6.75f : g[k]) << k;
}

// The first sweep runs forward over the rows and left to right, writing in
// place: the left node of a two-node hole takes the mean of its seven valid
// neighbours (0), and the right node then sees it: (0 x 7 + 8) / 8 = 1. In
// the other order, or from the sweep-start values, the two would differ.
TEST(GRDEXT_V1, FirstSweepFillsInPlaceLeftToRight) {
    for (int32_t kx : {1, -2}) {
        testsupport::TempDir dir;
        const Lattice l{4, 4, 0, 0, 1, 1, kx};
        std::vector<float> g(16, 0.0f);
        // The rows on either side of the hole are zero in both storage senses.
        g[1 * 4 + 1] = kDummy;
        g[1 * 4 + 2] = kDummy;
        g[1 * 4 + 3] = 8.0f;
        const Extended e = extend_v1(dir, l, g, 0, 4, 4, 0, 0);
        ASSERT_EQ(e.status, 0);
        EXPECT_EQ(e.result.nfill, 2);
        EXPECT_EQ(e.ground[5], 0.0f) << kx;
        EXPECT_EQ(e.ground[6], 1.0f) << kx;
    }
}

// Mode 0 grows every dummy, then puts back the nodes outside the spans of the
// data: only the hole inside the 3 x 3 block stays filled, and NFILL counts it
// alone.
TEST(GRDEXT_V1, ModeZeroKeepsOnlyTheFillsInsideTheData) {
    testsupport::TempDir dir;
    const Lattice l{5, 5};
    std::vector<float> g(25, kDummy);
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) g[std::size_t(r) * 5 + c] = float(r * 10 + c);
    g[2 * 5 + 2] = kDummy;
    const Extended e = extend_v1(dir, l, g, 0, 5, 5, 0, 0);
    ASSERT_EQ(e.status, 0);
    EXPECT_EQ(e.result.nfill, 1);
    const float centre = (11 + 12 + 13 + 21 + 23 + 31 + 32 + 33) / 8.0f;
    for (std::size_t k = 0; k < g.size(); ++k) EXPECT_EQ(e.ground[k], k == 12 ? centre : g[k]) << k;
}

// Mode 0 on a full 5 x 5 block with notches at its top and bottom edges: each
// notch lies inside its row's span but outside its column's, so it is put back
// as a dummy; only the interior node stays filled.
TEST(GRDEXT_V1, ModeZeroPutsBackNotchesOutsideTheirColumnsSpan) {
    testsupport::TempDir dir;
    const Lattice l{5, 5};
    auto g = gridproc_test::ground_values(l, [](double x, double y) { return float(x + 3 * y); });
    g[4 * 5 + 1] = kDummy; // top edge, column 2
    g[0 * 5 + 3] = kDummy; // bottom edge, column 4
    g[2 * 5 + 2] = kDummy; // interior
    const Extended e = extend_v1(dir, l, g, 0, 5, 5, 0, 0);
    ASSERT_EQ(e.status, 0);
    EXPECT_EQ(e.result.nfill, 1);
    for (std::size_t k = 0; k < g.size(); ++k)
        if (k != 12) EXPECT_EQ(e.ground[k], g[k]) << k;
    EXPECT_GT(e.ground[12], -1e30f);
}

// Mode 0 puts back the nodes outside a column's span only for a column that
// holds valid nodes: a column wholly dummy inside the data stays filled.
TEST(GRDEXT_V1, ModeZeroKeepsAWhollyDummyColumnInsideTheData) {
    testsupport::TempDir dir;
    const Lattice l{5, 5};
    auto g = gridproc_test::ground_values(l, [](double x, double y) { return float(x + 3 * y); });
    for (int r = 0; r < 5; ++r) g[std::size_t(r) * 5 + 2] = kDummy;
    const Extended e = extend_v1(dir, l, g, 0, 5, 5, 0, 0);
    ASSERT_EQ(e.status, 0);
    EXPECT_EQ(e.result.nfill, 5);
    for (std::size_t k = 0; k < g.size(); ++k) {
        if (k % 5 == 2)
            EXPECT_GT(e.ground[k], -1e30f) << k;
        else
            EXPECT_EQ(e.ground[k], g[k]) << k;
    }
}

// Sweeps alternate forward and backward over the rows, each filling in place:
// with data in one edge row, the sweep that runs away from it fills every
// other row at once. Whichever edge row the storage sense puts first, two
// sweeps (LIMIT = 2) reach the whole lattice; one sweep reaches it only when
// the data row is the first swept, else the one row beside it.
TEST(GRDEXT_V1, TwoSweepsReachEveryRowFromOneEdgeRow) {
    for (int32_t kx : {1, -2}) {
        for (int32_t north : {0, 1}) {
            testsupport::TempDir dir;
            const Lattice l{6, 7, 0, 0, 1, 1, kx};
            std::vector<float> g(42, kDummy);
            const int row = north ? 6 : 0;
            for (int c = 0; c < 6; ++c) g[std::size_t(row) * 6 + std::size_t(c)] = float(c + 1);
            const Extended two = extend_v1(dir, l, g, 1, 6, 7, 0, 0, 2);
            ASSERT_EQ(two.status, 0);
            EXPECT_EQ(two.result.nfill, 36) << kx << " " << north;
            for (float v : two.ground) EXPECT_GT(v, -1e30f) << kx << " " << north;
            testsupport::TempDir dir1;
            const Extended one = extend_v1(dir1, l, g, 1, 6, 7, 0, 0, 1);
            ASSERT_EQ(one.status, 0);
            // File row 1, swept first, is the south row when rows are stored
            // south first (KX > 0) and the north row otherwise.
            const bool first_swept = (kx > 0) == (north == 0);
            EXPECT_EQ(one.result.nfill, first_swept ? 36 : 6) << kx << " " << north;
        }
    }
}

// Mode < 0: the nodes farther than LIMIT beyond the data take FILL before the
// sweeps, the sweeps fill the ring between, and the taper over LIMIT = 1 sets
// the edge rows and columns to FILL.
TEST(GRDEXT_V1, NegativeModeSetsTheFarMarginToFill) {
    testsupport::TempDir dir;
    const Lattice l{4, 4};
    const auto g = gridproc_test::ground_values(l, [](double x, double y) { return float(3 * x - y); });
    const Extended e = extend_v1(dir, l, g, -1, 10, 10, 3, 3, 1);
    ASSERT_EQ(e.status, 0);
    const float fill = mean_of_valid(g);
    EXPECT_FLOAT_EQ(e.result.fill, fill);
    EXPECT_EQ(e.result.nfill, 20); // the ring of 6 x 6 around the 4 x 4 data
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c) {
            const float v = e.ground[std::size_t(r) * 10 + c];
            if (r < 2 || r > 7 || c < 2 || c > 7)
                EXPECT_EQ(v, fill) << r << " " << c;
            else if (r >= 3 && r <= 6 && c >= 3 && c <= 6)
                EXPECT_EQ(v, g[std::size_t(r - 3) * 4 + (c - 3)]);
            else
                EXPECT_GT(v, -1e30f);
        }
}

// The raised-cosine taper over LIMIT = 3: weights 0, 1/4, 3/4 from each edge.
TEST(GRDEXT_V1, NegativeModeTapersTheOuterRowsAndColumns) {
    testsupport::TempDir dir;
    const Lattice l{8, 8};
    const auto g = gridproc_test::ground_values(l, [](double x, double y) { return float(x * x - 2 * y); });
    const Extended e = extend_v1(dir, l, g, -1, 12, 12, 2, 2, 3);
    ASSERT_EQ(e.status, 0);
    const float fill = mean_of_valid(g);
    auto out = [&](int r, int c) { return e.ground[std::size_t(r) * 12 + c]; };
    auto in = [&](int r, int c) { return g[std::size_t(r - 2) * 8 + (c - 2)]; };
    for (int i = 0; i < 12; ++i) {
        EXPECT_FLOAT_EQ(out(0, i), fill);
        EXPECT_FLOAT_EQ(out(11, i), fill);
        EXPECT_FLOAT_EQ(out(i, 0), fill);
        EXPECT_FLOAT_EQ(out(i, 11), fill);
    }
    // Lattice row 3 (index 2) is the first data row: weight 3/4 there.
    EXPECT_NEAR(out(2, 5), 0.75f * in(2, 5) + 0.25f * fill, 1e-4);
    EXPECT_NEAR(out(5, 9), 0.75f * in(5, 9) + 0.25f * fill, 1e-4);
    // A corner node of the data gets both weights.
    EXPECT_NEAR(out(2, 2), 0.5625f * in(2, 2) + 0.4375f * fill, 1e-4);
    // Inside the taper the data are untouched.
    for (int r = 3; r <= 8; ++r)
        for (int c = 3; c <= 8; ++c) EXPECT_EQ(out(r, c), in(r, c));
}

TEST(GRDEXT_V1, RowModeGivesTheSameBytesAsMemory) {
    for (int32_t kx : {1, -2}) {
        const Lattice l{23, 17, 100.0, 200.0, 2.0, 3.0, kx};
        std::mt19937 rng(kx == 1 ? 5 : 6);
        std::uniform_real_distribution<float> val(-20.0f, 20.0f);
        std::vector<float> g(std::size_t(l.nx) * l.ny);
        for (int r = 0; r < l.ny; ++r)
            for (int c = 0; c < l.nx; ++c)
                g[std::size_t(r) * l.nx + c] =
                    (c > 5 && c < 10 && r > 4 && r < 9) || c + r < 4 || rng() % 9 == 0 ? kDummy : val(rng);
        struct Case {
            int32_t mode, nxout, nyout, ioff, joff, limit;
        };
        for (const Case& cs : {Case{0, 23, 17, 0, 0, 0}, Case{1, 31, 25, 3, 4, 0}, Case{1, 40, 40, 8, 8, 3},
                               Case{-1, 35, 29, 6, 5, 4}, Case{-1, 35, 29, 6, 5, 0}}) {
            testsupport::TempDir dir_mem, dir_rows;
            const Extended mem = extend_v1(dir_mem, l, g, cs.mode, cs.nxout, cs.nyout, cs.ioff, cs.joff, cs.limit);
            Extended rows;
            {
                gridproc::ScopedGridMemoryBudget none(0);
                rows = extend_v1(dir_rows, l, g, cs.mode, cs.nxout, cs.nyout, cs.ioff, cs.joff, cs.limit);
            }
            ASSERT_EQ(mem.status, 0);
            ASSERT_EQ(rows.status, 0);
            EXPECT_EQ(mem.result.nfill, rows.result.nfill) << cs.mode;
            EXPECT_GT(mem.result.nfill, 0);
            EXPECT_TRUE(mem.bytes == rows.bytes) << "mode " << cs.mode << " kx " << kx;
            if (cs.mode != 0 && cs.limit == 0)
                for (float v : mem.ground) EXPECT_GT(v, -1e30f);
        }
    }
}

TEST(GRDEXT_V1, ExportedEntryReturnsTheMeanAndRestartsTheCount) {
    testsupport::TempDir dir;
    const Lattice l{6, 5};
    auto g = gridproc_test::ground_values(l, [](double x, double y) { return float(x + 2 * y); });
    g[2 * 6 + 2] = kDummy;
    const std::string path = gridproc_test::write_grid(dir, "in.grd", l, g);
    const std::string out = dir.file("out.grd");
    int32_t unit = gridfile::open_byte_stream(path);
    int32_t kx = 1, nx = 6, ny = 5, limit = 0, mode = 1, zero = 0, nfill = 7, ierr = 9;
    double extent[4] = {0, 5, 0, 4}, dx = 1, dy = 1;
    float dummy = kDummy, zmin = 0, zmax = 0, fill = 55.0f;
    GRDEXT_V1(&unit, &kx, &nx, &ny, extent, &dx, &dy, &dummy, &limit, &nx, &ny, &zero, &zero, out.data(),
              int32_t(out.size()), &zmin, &zmax, &fill, &mode, &nfill, &ierr);
    gridfile::close_byte_stream(unit);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(nfill, 1);
    EXPECT_FLOAT_EQ(fill, mean_of_valid(g));
    EXPECT_EQ(zmin, 0.0f);
    EXPECT_EQ(zmax, 5.0f + 8.0f);
    EXPECT_FLOAT_EQ(geosoft_test::field<float>(out, 172), fill); // the stored mean
    // No valid value: -1, no output.
    std::filesystem::remove(out);
    const std::string empty = gridproc_test::write_grid(dir, "empty.grd", l, std::vector<float>(30, kDummy));
    unit = gridfile::open_byte_stream(empty);
    GRDEXT_V1(&unit, &kx, &nx, &ny, extent, &dx, &dy, &dummy, &limit, &nx, &ny, &zero, &zero, out.data(),
              int32_t(out.size()), &zmin, &zmax, &fill, &mode, &nfill, &ierr);
    gridfile::close_byte_stream(unit);
    EXPECT_EQ(ierr, gridproc::kNoValidNode);
    EXPECT_FALSE(geosoft_test::file_exists(out));
    EXPECT_EQ(geosoft_test::temporary_files_in(dir.path()), 0);
}

} // namespace
