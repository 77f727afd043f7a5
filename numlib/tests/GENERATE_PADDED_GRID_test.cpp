// Padded grid generation: the plane taken off and recorded in the header,
// the margin filled, the raised-cosine taper (corners weighted by both bands,
// outermost nodes at the target), memory and row modes giving the same file,
// and the failures.
#include <gtest/gtest.h>

#include <cmath>

#include "numlib/gridproc/GENERATE_PADDED_GRID.h"
#include "numlib/gridproc/GRID_DETREND_PLANE.h"
#include "numlib/gridproc/GridProcStatus.h"
#include "numlib/gridproc/MemoryBudget.h"
#include "numlib/tests/GridProcTesting.h"
#include "testsupport/TempDir.h"

namespace {

using gridproc_test::kDummy;
using gridproc_test::Lattice;

gridproc::PaddingRequest request(const std::string& in, const std::string& out) {
    gridproc::PaddingRequest r;
    r.name = in;
    r.outname = out;
    r.co = 3;
    r.ro = 2;
    r.nxp = 16;
    r.nyp = 12;
    return r;
}

TEST(GENERATE_PADDED_GRID, PlaneComesOffAndGoesIntoTheHeader) {
    testsupport::TempDir dir;
    for (int32_t kx : {1, -2}) {
        const Lattice l{9, 7, 1000.0, 2000.0, 10.0, 5.0, kx};
        std::vector<float> ground;
        for (int j = 1; j <= l.ny; ++j)
            for (int i = 1; i <= l.nx; ++i)
                ground.push_back(float(4.0 + 0.25 * (i - 1) * l.dx + 0.5 * gridproc::plane_y(kx, j, l.ny, l.dy)));
        ground[20] = kDummy;
        const std::string in = gridproc_test::write_grid(dir, "in.grd", l, ground);
        auto req = request(in, dir.file("pad.grd"));
        req.mode = 1;
        req.a = 4.0f;
        req.b = 0.25f;
        req.c = 0.5f;
        req.mean = 33.0f;
        ASSERT_EQ(gridproc::generate_padded_grid(req), 0) << kx;
        Lattice padded{16, 12, 1000.0 - 30.0, 2000.0 - 10.0, 10.0, 5.0, kx};
        const auto out = gridproc_test::read_ground(req.outname, padded);
        for (float v : out) EXPECT_NEAR(v, 0.0f, 1e-4);
        EXPECT_EQ(geosoft_test::field<float>(req.outname, 160), 0.25f);
        EXPECT_EQ(geosoft_test::field<float>(req.outname, 164), 0.5f);
        EXPECT_EQ(geosoft_test::field<float>(req.outname, 168), 4.0f);
        EXPECT_EQ(geosoft_test::field<float>(req.outname, 172), 33.0f);
        EXPECT_EQ(geosoft_test::field<int32_t>(req.outname, 184), 1);
        EXPECT_EQ(geosoft_test::field<double>(req.outname, 36), 970.0);
        EXPECT_EQ(geosoft_test::field<int32_t>(req.outname, 16), kx);
    }
}

TEST(GENERATE_PADDED_GRID, TaperTowardTheMeanWeighsCornersByBothBands) {
    testsupport::TempDir dir;
    const Lattice l{9, 7};
    const std::string in = gridproc_test::write_grid(dir, "in.grd", l, std::vector<float>(63, 10.0f));
    auto req = request(in, dir.file("pad.grd"));
    req.mode = 2;
    req.mean = 4.0f;
    req.taper = 1;
    req.taper_width = 3;
    req.a = 1.0f; // not taken off in mode 2, still recorded
    ASSERT_EQ(gridproc::generate_padded_grid(req), 0);
    const Lattice padded{16, 12};
    const auto out = gridproc_test::read_ground(req.outname, padded);
    const int32_t m1 = std::max(3, 3 - 3 + 4), m2 = std::max(3, 2 - 3 + 4);
    const float w1 = gridproc::padding_taper_weight(2, m1), w2 = gridproc::padding_taper_weight(2, m2);
    EXPECT_EQ(out[0], 4.0f);                                  // outermost: the target
    EXPECT_EQ(out[15], 4.0f);
    EXPECT_NEAR(out[16 + 1], 4.0f + w2 * w1 * 6.0f, 1e-5);   // both bands
    EXPECT_NEAR(out[5 * 16 + 1], 4.0f + w1 * 6.0f, 1e-5);    // column band only
    EXPECT_NEAR(out[5 * 16 + 8], 10.0f, 1e-5);               // untouched middle
    EXPECT_EQ(geosoft_test::field<float>(req.outname, 168), 1.0f);
}

TEST(GENERATE_PADDED_GRID, TaperChangesEachRowWithinItsNodes) {
    // Rows of 6 nodes handed out one by one, each followed by a guard value
    // that the taper must not touch; every row lies in the row band (M2 = 4
    // over 5 rows), so every node of it is weighed.
    const int32_t nxp = 6, nyp = 5;
    const float guard = 777.0f;
    std::vector<float> rows(static_cast<std::size_t>((nxp + 1) * nyp), 10.0f);
    for (int32_t r = 1; r <= nyp; ++r) rows[static_cast<std::size_t>(r * (nxp + 1) - 1)] = guard;
    int32_t put = 0;
    ASSERT_TRUE(gridproc::taper_padded_rows(
        nxp, nyp, 4, 0, 0, 0, 0.0f, [&](int32_t r) { return rows.data() + static_cast<std::size_t>(r - 1) * (nxp + 1); },
        [&](int32_t, const float*) { return ++put, true; }));
    EXPECT_EQ(put, nyp);
    for (int32_t r = 1; r <= nyp; ++r)
        EXPECT_EQ(rows[static_cast<std::size_t>(r * (nxp + 1) - 1)], guard) << "after row " << r;
    // Node 3 of row 3: M1 = max(4, 0 - 4 + 4) = 4 columns from each side, so
    // over 6 columns it is weighed by w(3) from the west and w(4) from the
    // east, then by the row weight w(3).
    const float w3 = gridproc::padding_taper_weight(3, 4), w4 = gridproc::padding_taper_weight(4, 4);
    EXPECT_NEAR(rows[static_cast<std::size_t>(2 * (nxp + 1) + 2)], 10.0f * w3 * w4 * w3, 1e-5);
    // No band width: no weight, and no division by it.
    EXPECT_EQ(gridproc::padding_taper_weight(3, 0), 0.0f);
}

TEST(GENERATE_PADDED_GRID, RowModeWritesTheSameFileAsMemory) {
    testsupport::TempDir dir;
    const Lattice l{9, 7, 0.0, 0.0, 1.0, 1.0, -2};
    auto ground = gridproc_test::ground_values(l, [](double x, double y) { return float(std::sin(x) + y * y); });
    ground[30] = ground[31] = kDummy;
    const std::string in = gridproc_test::write_grid(dir, "in.grd", l, ground);
    auto req = request(in, dir.file("mem.grd"));
    req.taper = 1;
    req.taper_width = 2;
    req.b = 0.1f;
    ASSERT_EQ(gridproc::generate_padded_grid(req), 0);
    {
        gridproc::ScopedGridMemoryBudget none(0);
        req.outname = dir.file("rows.grd");
        ASSERT_EQ(gridproc::generate_padded_grid(req), 0);
    }
    EXPECT_EQ(testsupport::TempDir::read(dir.file("mem.grd")), testsupport::TempDir::read(dir.file("rows.grd")));
}

TEST(GENERATE_PADDED_GRID, FailuresLeaveTheOutputAsItWas) {
    testsupport::TempDir dir;
    const std::string existing = dir.write("pad.grd", "keep me");
    auto req = request(dir.file("missing.grd"), existing);
    EXPECT_EQ(gridproc::generate_padded_grid(req), gridproc::kInputUnusable);
    EXPECT_EQ(testsupport::TempDir::read(existing), "keep me");
    const Lattice l{3, 3};
    req.name = gridproc_test::write_grid(dir, "small.grd", l, std::vector<float>(9, 1.0f));
    req.co = req.ro = 0;
    req.nxp = req.nyp = 3;
    EXPECT_EQ(gridproc::generate_padded_grid(req), gridproc::kArgumentsRefused); // the pyramid's refusal
    EXPECT_EQ(testsupport::TempDir::read(existing), "keep me");
    req.nxp = 2; // the data do not fit
    EXPECT_EQ(gridproc::generate_padded_grid(req), gridproc::kArgumentsRefused);
    EXPECT_EQ(geosoft_test::temporary_files_in(dir.path()), 0);
}

// The data must lie inside the padded lattice: a negative offset, or data
// reaching one node past either edge, is refused and leaves the output alone;
// data flush with the west and south edges (offsets 0) or the east and north
// edges (CO + NX = NXP, RO + NY = NYP) are placed node for node.
TEST(GENERATE_PADDED_GRID, DataMustLieInsideThePaddedLattice) {
    testsupport::TempDir dir;
    const Lattice l{5, 4, 0.0, 0.0, 1.0, 1.0, 1};
    std::vector<float> ground;
    for (int j = 1; j <= l.ny; ++j)
        for (int i = 1; i <= l.nx; ++i) ground.push_back(float(10 * j + i));
    const std::string in = gridproc_test::write_grid(dir, "in.grd", l, ground);
    struct Case {
        int32_t co, ro, nxp, nyp;
        bool accepted;
    };
    for (const Case c : {Case{-1, 1, 8, 8, false}, Case{1, -1, 8, 8, false}, Case{4, 1, 8, 8, false},
                         Case{1, 5, 8, 8, false}, Case{0, 0, 8, 8, true}, Case{3, 4, 8, 8, true}}) {
        const std::string out = dir.write("pad.grd", "keep me");
        auto req = request(in, out);
        req.co = c.co;
        req.ro = c.ro;
        req.nxp = c.nxp;
        req.nyp = c.nyp;
        const int32_t status = gridproc::generate_padded_grid(req);
        if (!c.accepted) {
            EXPECT_EQ(status, gridproc::kArgumentsRefused) << c.co << " " << c.ro;
            EXPECT_EQ(testsupport::TempDir::read(out), "keep me") << c.co << " " << c.ro;
            continue;
        }
        ASSERT_EQ(status, 0) << c.co << " " << c.ro;
        const auto padded = gridproc_test::read_ground(out, Lattice{c.nxp, c.nyp, 0.0, 0.0, 1.0, 1.0, 1});
        for (int j = 1; j <= l.ny; ++j)
            for (int i = 1; i <= l.nx; ++i)
                EXPECT_EQ(padded[std::size_t(c.ro + j - 1) * c.nxp + c.co + i - 1], float(10 * j + i))
                    << c.co << " " << c.ro << " node " << i << "," << j;
    }
}

} // namespace
