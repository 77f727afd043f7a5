// Grid extension and hole filling keep their results: the output files of a
// table of cases on one fixture (interior holes, a notch open to the edge,
// scattered single dummies; holes only, margins to the lattice's edge, a pass
// limit, a given level, both storage senses, offsets) are compared, byte for
// byte through a 64-bit FNV-1a digest, with the digests recorded from the
// sweeps that scanned every node of every row. The fill now visits only the
// fill front; these cases guard that it computes the same grids, in memory
// and row by row.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "numlib/gridfile/FileServices.h"
#include "numlib/gridproc/MemoryBudget.h"
#include "numlib/tests/GridProcTesting.h"
#include "quantrel.h"
#include "testsupport/TempDir.h"

namespace {

using gridproc_test::kDummy;
using gridproc_test::Lattice;

constexpr int32_t kNx = 47, kNy = 39;

// The fixture, in ground order: a smooth surface with two round holes, a
// notch from the eastern edge and a sprinkling of single dummies.
std::vector<float> fixture() {
    std::vector<float> g;
    for (int32_t r = 0; r < kNy; ++r)
        for (int32_t c = 0; c < kNx; ++c) {
            const bool hole = (c - 12) * (c - 12) + (r - 10) * (r - 10) < 20 ||
                              (c - 30) * (c - 30) + (r - 25) * (r - 25) < 40;
            const bool notch = c > 38 && r > 15 && r < 21;
            const bool single = (c * 7 + r * 13) % 23 == 0;
            g.push_back(hole || notch || single ? kDummy
                                                : float(50.0 + 20.0 * std::sin(0.21 * c) * std::cos(0.17 * r) +
                                                        0.3 * c - 0.2 * r));
        }
    return g;
}

std::uint64_t fnv1a(const std::string& bytes) {
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char b : bytes) {
        h ^= b;
        h *= 1099511628211ull;
    }
    return h;
}

struct Case {
    const char* name;
    int32_t kx, mode, limit, nxout, nyout, ioff, joff;
    float fill;            // below -1e30: the mean
    std::uint64_t digest;  // of the output file
    int32_t nfill;
};

struct Outcome {
    int32_t ierr = 9, nfill = 0;
    std::uint64_t digest = 0;
};

Outcome run_grdext(const Case& k) {
    testsupport::TempDir dir;
    const Lattice l{kNx, kNy, 1000.0, 2000.0, 10.0, 10.0, k.kx};
    const std::string in = gridproc_test::write_grid(dir, "in.grd", l, fixture());
    const std::string out = dir.file("out.grd");
    const int32_t unit = gridfile::open_byte_stream(in);
    const double extent[4] = {l.x0, l.x0 + (kNx - 1) * l.dx, l.y0, l.y0 + (kNy - 1) * l.dy};
    const float dummy = kDummy;
    float zmin = 0, zmax = 0, fill = k.fill;
    Outcome o;
    GRDEXT(&unit, &k.kx, &kNx, &kNy, extent, &l.dx, &l.dy, &dummy, &k.limit, &k.nxout, &k.nyout, &k.ioff, &k.joff,
           out.data(), int32_t(out.size()), &zmin, &zmax, &fill, &k.mode, &o.nfill, &o.ierr);
    gridfile::close_byte_stream(unit);
    if (o.ierr == 0) o.digest = fnv1a(testsupport::TempDir::read(out));
    return o;
}

Outcome run_grid_fill() {
    testsupport::TempDir dir;
    const Lattice l{kNx, kNy, 1000.0, 2000.0, 10.0, 10.0, 1};
    const std::string in = gridproc_test::write_grid(dir, "in.grd", l, fixture());
    const std::string out = dir.file("filled.grd");
    int32_t method = 0, limit = 0, unused = 0;
    float zmin = 0, zmax = 0;
    Outcome o;
    GRID_FILL(in.data(), int32_t(in.size()), out.data(), int32_t(out.size()), &method, &limit, &zmin, &zmax, &unused,
              &o.nfill, &o.ierr);
    if (o.ierr == 0) o.digest = fnv1a(testsupport::TempDir::read(out));
    return o;
}

const Case kCases[] = {
    {"holes only", 1, 0, 0, kNx, kNy, 0, 0, kDummy, 0x372e9b163581cae9ull, 245},
    {"holes only, offsets, north first", -2, 0, 0, 60, 50, 6, 4, kDummy, 0x74834793231b70a0ull, 245},
    {"margins to the edge, north first", -2, 1, 0, 71, 60, 11, 9, kDummy, 0x4d64cabbb0bb315bull, 2535},
    {"margins to the edge, given level", 1, 1, 0, 71, 60, 11, 9, 3.0f, 0x246d99b2b786d0c3ull, 2535},
    {"margins, pass limit 12", 1, 1, 12, 71, 60, 5, 13, kDummy, 0xd9ef970750e3e085ull, 2071},
    {"margins, lattice of the input", 1, 2, 0, kNx, kNy, 0, 0, kDummy, 0xedfc7be2d43c8007ull, 273},
};

TEST(GRDEXT, ResultsOfTheFullScanSweepsAreKept) {
    for (const Case& k : kCases) {
        const Outcome memory = run_grdext(k);
        Outcome rows;
        {
            gridproc::ScopedGridMemoryBudget none(0);
            rows = run_grdext(k);
        }
        ASSERT_EQ(memory.ierr, 0) << k.name;
        ASSERT_EQ(rows.ierr, 0) << k.name;
        EXPECT_EQ(memory.digest, k.digest) << k.name;
        EXPECT_EQ(rows.digest, k.digest) << k.name;
        EXPECT_EQ(memory.nfill, k.nfill) << k.name;
        EXPECT_EQ(rows.nfill, k.nfill) << k.name;
    }
}

TEST(GRID_FILL, HoleFillResultIsKept) {
    const Outcome memory = run_grid_fill();
    Outcome rows;
    {
        gridproc::ScopedGridMemoryBudget none(0);
        rows = run_grid_fill();
    }
    ASSERT_EQ(memory.ierr, 0);
    ASSERT_EQ(rows.ierr, 0);
    EXPECT_EQ(memory.digest, 0x372e9b163581cae9ull); // the range of this fill is the input's
    EXPECT_EQ(rows.digest, memory.digest);
    EXPECT_EQ(memory.nfill, 245);
    EXPECT_EQ(rows.nfill, memory.nfill);
}

} // namespace
