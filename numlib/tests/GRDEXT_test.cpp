// Grid extension and dummy filling: the edge cases as a table, the single-node
// hole's pure weights, the offsets in both storage senses, memory and row modes
// bit-equal, and GRID_FILL by both methods.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "numlib/gridfile/FileServices.h"
#include "numlib/gridproc/GRDEXT.h"
#include "numlib/gridproc/GRID_FILL.h"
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

Extended extend(const testsupport::TempDir& dir, const Lattice& in, const std::vector<float>& ground, int32_t mode,
                int32_t nxout, int32_t nyout, int32_t ioff, int32_t joff, int32_t limit = 0,
                float fill = kDummy) {
    gridproc::ExtendResult start;
    start.fill = fill;
    return gridproc_test::extend_grid(gridproc::grdext, dir, in, ground, mode, nxout, nyout, ioff, joff, limit, start);
}

// A 9 x 8 grid with a two-node interior hole and a dummy corner touching the edge.
std::vector<float> holed(const Lattice& l) {
    auto g = gridproc_test::ground_values(l, [](double x, double y) { return float(10 + x + 2 * y); });
    g[3 * 9 + 4] = kDummy;
    g[3 * 9 + 5] = kDummy;
    g[7 * 9 + 8] = kDummy; // north-east corner
    g[7 * 9 + 7] = kDummy;
    return g;
}

TEST(GRDEXT, EdgeCases) {
    testsupport::TempDir dir;
    const Lattice l{9, 8};
    const auto full = gridproc_test::ground_values(l, [](double x, double y) { return float(x * y); });
    // A full grid on its own lattice is copied, the fill not run.
    Extended e = extend(dir, l, full, 1, 9, 8, 0, 0);
    ASSERT_EQ(e.status, 0);
    EXPECT_EQ(e.ground, full);
    EXPECT_EQ(e.result.nfill, 0);
    // Mode 0: the hole is filled, the dummies joined to the edge stay.
    const auto g = holed(l);
    e = extend(dir, l, g, 0, 9, 8, 0, 0);
    ASSERT_EQ(e.status, 0);
    EXPECT_EQ(e.result.nfill, 2);
    EXPECT_NEAR(e.ground[3 * 9 + 4], 10 + 4 + 6, 0.6);
    EXPECT_NEAR(e.ground[3 * 9 + 5], 10 + 5 + 6, 0.6);
    EXPECT_EQ(e.ground[7 * 9 + 8], kDummy);
    EXPECT_EQ(e.ground[7 * 9 + 7], kDummy);
    // FILL below -1e30 comes back as the mean; the header holds the input's statistics.
    float mean = 0;
    int count = 0;
    for (float v : g)
        if (v > -1e30f) {
            mean += v;
            ++count;
        }
    EXPECT_NEAR(e.result.fill, mean / count, 1e-3);
    EXPECT_EQ(geosoft_test::field<float>(dir.file("out.grd"), 160), 10.0f);
    EXPECT_EQ(geosoft_test::field<float>(dir.file("out.grd"), 164), float(10 + 6 + 14)); // (7, 8) is a dummy
    // Mode 0 without an interior hole changes nothing.
    auto edge_only = full;
    edge_only[0] = kDummy;
    e = extend(dir, l, edge_only, 0, 9, 8, 0, 0);
    ASSERT_EQ(e.status, 0);
    EXPECT_EQ(e.ground, edge_only);
    EXPECT_EQ(e.result.nfill, 0);
    // Mode 1, no limit: every node of a padded lattice gets a value.
    e = extend(dir, l, g, 1, 16, 14, 3, 2);
    ASSERT_EQ(e.status, 0);
    for (float v : e.ground) EXPECT_GT(v, -1e30f);
    // A small limit leaves the far corners of the lattice empty.
    e = extend(dir, l, g, 1, 40, 40, 15, 15, 2);
    ASSERT_EQ(e.status, 0);
    EXPECT_EQ(e.ground[0], kDummy);
    EXPECT_GT(e.ground[std::size_t(15) * 40 + 14], -1e30f);
    // Mode 0: a notch from the top edge, inside its row's valid run but outside
    // its column's, is joined to the edge and stays.
    auto notched = full;
    notched[7 * 9 + 4] = kDummy;
    e = extend(dir, l, notched, 0, 9, 8, 0, 0);
    ASSERT_EQ(e.status, 0);
    EXPECT_EQ(e.ground, notched);
    // The same columns with two more rows: the input lands one row up unchanged.
    e = extend(dir, l, full, 1, 9, 10, 0, 1);
    ASSERT_EQ(e.status, 0);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 9; ++c)
            ASSERT_EQ(e.ground[std::size_t(r + 1) * 9 + c], full[std::size_t(r) * 9 + c]) << r << "," << c;
    // Values only along the west edge spread over the whole lattice.
    std::vector<float> west(72, kDummy);
    for (int r = 0; r < 8; ++r) west[std::size_t(r) * 9] = float(r);
    e = extend(dir, l, west, 1, 9, 8, 0, 0);
    ASSERT_EQ(e.status, 0);
    EXPECT_EQ(e.result.nfill, 64);
    for (float v : e.ground) EXPECT_GT(v, -1e30f);
    // One valid node spreads over the lattice; the extrapolation sweep's two
    // nodes beside it in its row are not counted.
    std::vector<float> lone(72, kDummy);
    lone[std::size_t(4) * 9 + 2] = 7.5f;
    e = extend(dir, l, lone, 1, 9, 8, 0, 0);
    ASSERT_EQ(e.status, 0);
    EXPECT_EQ(e.result.nfill, 69);
    for (float v : e.ground) EXPECT_FLOAT_EQ(v, 7.5f);
    // Valid nodes three apart: every dummy has one valid node among its eight,
    // so the first averaging sweep computes none; K drops to 1 and the fill
    // goes on to reach every node (no border gaps to extrapolate into). Every
    // dummy has a valid node among its eight, so the second sweep computes
    // them all from the valid input alone: the pure weighted mean over the
    // 5 x 5 nodes, blended toward the mean by t = T(2) = 2/7.
    {
        const Lattice sparse_l{7, 7};
        std::vector<float> sparse(49, kDummy);
        double sum = 0;
        for (int r = 0; r < 7; r += 3)
            for (int c = 0; c < 7; c += 3) {
                sparse[std::size_t(r) * 7 + std::size_t(c)] = float(1 + r + c);
                sum += 1 + r + c;
            }
        const Extended s = extend(dir, sparse_l, sparse, 1, 7, 7, 0, 0);
        ASSERT_EQ(s.status, 0);
        EXPECT_EQ(s.result.nfill, 40);
        const double t = 2.0 / 7.0, level = sum / 9;
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 7; ++c) {
                const float input = sparse[std::size_t(r) * 7 + std::size_t(c)];
                const float got = s.ground[std::size_t(r) * 7 + std::size_t(c)];
                if (input > -1e30f) {
                    EXPECT_EQ(got, input);
                    continue;
                }
                double vs = 0, ws = 0;
                for (int di = -2; di <= 2; ++di)
                    for (int dj = -2; dj <= 2; ++dj) {
                        const int rr = r + di, cc = c + dj;
                        if (rr < 0 || rr >= 7 || cc < 0 || cc >= 7) continue;
                        const float x = sparse[std::size_t(rr) * 7 + std::size_t(cc)];
                        if (x < -1e30f) continue;
                        const double w = std::ldexp(1.0, -(std::abs(di) + std::abs(dj)));
                        vs += w * x;
                        ws += w;
                    }
                EXPECT_NEAR(got, t * level + (1 - t) * vs / ws, 1e-4) << r << "," << c;
            }
    }
    // The extrapolation sweep takes border gaps longer than three nodes: a
    // gap of three is filled by the averaging sweeps alone (every node counted
    // in NFILL), one of four has its first node extrapolated (not counted).
    for (const int32_t gap : {3, 4}) {
        const Lattice east{5 + gap, 5};
        std::vector<float> g(std::size_t(east.nx) * 5, kDummy);
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 5; ++c) g[std::size_t(r) * std::size_t(east.nx) + std::size_t(c)] = float(c + r);
        const Extended x = extend(dir, east, g, 1, east.nx, 5, 0, 0);
        ASSERT_EQ(x.status, 0);
        EXPECT_EQ(x.result.nfill, 5 * gap - (gap == 4 ? 5 : 0)) << gap;
        for (float v : x.ground) EXPECT_GT(v, -1e30f);
    }
    // No valid value: -1 and no output.
    std::filesystem::remove(dir.file("out.grd"));
    e = extend(dir, l, std::vector<float>(72, kDummy), 1, 9, 8, 0, 0);
    EXPECT_EQ(e.status, gridproc::kNoValidNode);
    EXPECT_EQ(e.result.zmin, 0.0f);
    EXPECT_FALSE(geosoft_test::file_exists(dir.file("out.grd")));
    EXPECT_EQ(geosoft_test::temporary_files_in(dir.path()), 0);
}

TEST(GRDEXT, SingleNodeHoleTakesThePureWeightedMeanOfItsNeighbours) {
    testsupport::TempDir dir;
    const Lattice l{7, 7};
    std::mt19937 rng(4);
    std::uniform_real_distribution<float> v(0.0f, 10.0f);
    std::vector<float> g(49);
    for (float& x : g) x = v(rng);
    g[3 * 7 + 3] = kDummy;
    double vs = 0, ws = 0;
    for (int di = -2; di <= 2; ++di)
        for (int dj = -2; dj <= 2; ++dj) {
            if (!di && !dj) continue;
            const double w = std::ldexp(1.0, -(std::abs(di) + std::abs(dj)));
            vs += w * g[(3 + di) * 7 + 3 + dj];
            ws += w;
        }
    const Extended e = extend(dir, l, g, 0, 7, 7, 0, 0);
    ASSERT_EQ(e.status, 0);
    EXPECT_EQ(e.result.nfill, 1);
    EXPECT_NEAR(e.ground[24], vs / ws, 1e-5);
}

// A hole of 3 x 2 nodes against the first row or the last row: all six are
// computed in the first sweep from the sweep-start values (the ends as the
// ends of their gaps, the middle ones from the valid node beside each, in the
// edge row for one of them), each the pure weighted mean of the valid nodes
// of its 5 x 5 neighbourhood inside the lattice.
TEST(GRDEXT, HoleAgainstTheEdgeRowsIsFilledInTheFirstSweep) {
    testsupport::TempDir dir;
    const Lattice l{7, 6};
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> v(0.0f, 10.0f);
    for (const int hole_row : {1, 3}) {
        SCOPED_TRACE(hole_row);
        std::vector<float> g(42);
        for (float& x : g) x = v(rng);
        for (int r = hole_row; r <= hole_row + 1; ++r)
            for (int c = 2; c <= 4; ++c) g[std::size_t(r) * 7 + std::size_t(c)] = kDummy;
        const auto expected = [&](int r, int c) {
            double vs = 0, ws = 0;
            for (int di = -2; di <= 2; ++di)
                for (int dj = -2; dj <= 2; ++dj) {
                    const int rr = r + di, cc = c + dj;
                    if ((!di && !dj) || rr < 0 || rr >= 6 || cc < 0 || cc >= 7) continue;
                    const float x = g[std::size_t(rr) * 7 + std::size_t(cc)];
                    if (x < -1e30f) continue;
                    const double w = std::ldexp(1.0, -(std::abs(di) + std::abs(dj)));
                    vs += w * x;
                    ws += w;
                }
            return vs / ws;
        };
        const Extended e = extend(dir, l, g, 0, 7, 6, 0, 0);
        ASSERT_EQ(e.status, 0);
        EXPECT_EQ(e.result.nfill, 6);
        for (int r = hole_row; r <= hole_row + 1; ++r)
            for (int c = 2; c <= 4; ++c)
                EXPECT_NEAR(e.ground[std::size_t(r) * 7 + std::size_t(c)], expected(r, c), 1e-5) << r << "," << c;
    }
}

TEST(GRDEXT, RowOffsetLiesSouthOfTheDataInBothStorageSenses) {
    testsupport::TempDir dir;
    for (int32_t kx : {1, -2}) {
        const Lattice l{4, 4, 50.0, 80.0, 1.0, 2.0, kx};
        const auto g = gridproc_test::ground_values(l, [](double x, double y) { return float(x + y); });
        const Extended e = extend(dir, l, g, 0, 6, 7, 1, 2);
        ASSERT_EQ(e.status, 0) << kx;
        // Input ground row 1 lies at lattice ground row 3, column 2.
        EXPECT_EQ(e.ground[2 * 6 + 1], g[0]) << kx;
        EXPECT_EQ(e.ground[5 * 6 + 4], g[15]) << kx;
        EXPECT_EQ(e.ground[0], kDummy);
        EXPECT_EQ(geosoft_test::field<double>(dir.file("out.grd"), 44), 80.0 - 2 * 2.0);
        EXPECT_EQ(geosoft_test::field<double>(dir.file("out.grd"), 36), 50.0 - 1.0);
    }
}

// Sizes and offsets that do not place the input inside the output, an input
// that cannot be read or is cut short (in memory and row by row), and an output
// that cannot be made: each refused with its status and no output file.
TEST(GRDEXT, RefusalsAndUnreadableFilesLeaveNoOutput) {
    testsupport::TempDir dir;
    const Lattice l{9, 8};
    const auto g = holed(l);
    struct Placement {
        int32_t nxout, nyout, ioff, joff;
    };
    for (const Placement& p : {Placement{8, 8, 0, 0}, Placement{9, 7, 0, 0}, Placement{9, 8, -1, 0},
                               Placement{9, 8, 0, -1}, Placement{10, 8, 2, 0}, Placement{9, 9, 0, 2}}) {
        const Extended e = extend(dir, l, g, 1, p.nxout, p.nyout, p.ioff, p.joff);
        EXPECT_EQ(e.status, gridproc::kArgumentsRefused) << p.nxout << " " << p.nyout << " " << p.ioff << " " << p.joff;
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.grd")));
    }

    const std::string whole = gridproc_test::write_grid(dir, "whole.grd", l, g);
    const std::string bytes = testsupport::TempDir::read(whole);
    const std::string cut = dir.write("cut.grd", bytes.substr(0, bytes.size() - 4 * 9 * 3));
    const auto run = [&](const std::string& input, int32_t unit_or_zero, const std::string& output) {
        const int32_t unit = unit_or_zero ? unit_or_zero : gridfile::open_byte_stream(input);
        const gridproc::ExtendRequest req = gridproc_test::extend_request(l, unit, 1, 12, 10, 1, 1, 0, output);
        gridproc::ExtendResult result;
        const int32_t status = gridproc::grdext(req, result);
        if (!unit_or_zero) gridfile::close_byte_stream(unit);
        return status;
    };
    // An input of no columns or no rows.
    for (const auto& [nx, ny] : {std::pair<int32_t, int32_t>{0, 8}, std::pair<int32_t, int32_t>{9, 0}}) {
        const int32_t unit = gridfile::open_byte_stream(whole);
        gridproc::ExtendRequest req = gridproc_test::extend_request(l, unit, 1, 12, 10, 1, 1, 0, dir.file("empty.grd"));
        req.nx = nx;
        req.ny = ny;
        gridproc::ExtendResult result;
        EXPECT_EQ(gridproc::grdext(req, result), gridproc::kArgumentsRefused) << nx << " " << ny;
        gridfile::close_byte_stream(unit);
        EXPECT_FALSE(std::filesystem::exists(dir.file("empty.grd")));
    }
    for (const int64_t budget : {int64_t{1} << 30, int64_t{0}}) {
        gridproc::ScopedGridMemoryBudget limit(budget);
        EXPECT_EQ(run(cut, 0, dir.file("short.grd")), gridproc::kInputShort) << budget;
        EXPECT_FALSE(std::filesystem::exists(dir.file("short.grd")));
        EXPECT_EQ(run(whole, 0, dir.file("none") + "/out.grd"), gridproc::kFirstOutputFailed) << budget;
        EXPECT_EQ(run(whole, 0, dir.file("good.grd")), 0) << budget;
    }
    EXPECT_EQ(run(whole, 9999, dir.file("closed.grd")), gridproc::kInputShort);
    EXPECT_FALSE(std::filesystem::exists(dir.file("closed.grd")));
}

TEST(GRDEXT, RowModeGivesTheSameGridAsMemory) {
    testsupport::TempDir dir;
    const Lattice l{23, 17, 0.0, 0.0, 1.0, 1.0, -2};
    std::mt19937 rng(8);
    std::uniform_real_distribution<float> v(-5.0f, 5.0f);
    std::vector<float> g(std::size_t(l.nx) * l.ny);
    for (int r = 0; r < l.ny; ++r)
        for (int c = 0; c < l.nx; ++c)
            g[r * l.nx + c] = ((c - 11) * (c - 11) + (r - 8) * (r - 8) < 12) || c > 20 || rng() % 9 == 0 ? kDummy : v(rng);
    for (int32_t mode : {0, 1}) {
        const Extended mem = extend(dir, l, g, mode, 32, 24, 4, 3);
        Extended rows;
        {
            gridproc::ScopedGridMemoryBudget none(0);
            rows = extend(dir, l, g, mode, 32, 24, 4, 3);
        }
        ASSERT_EQ(mem.status, 0);
        ASSERT_EQ(rows.status, 0);
        EXPECT_EQ(mem.result.nfill, rows.result.nfill);
        EXPECT_EQ(mem.ground, rows.ground) << "mode " << mode;
    }
}

TEST(GRID_FILL, BothMethodsReturnAndStoreTheFilledRange) {
    testsupport::TempDir dir;
    const Lattice l{9, 8};
    const std::string in = gridproc_test::write_grid(dir, "in.grd", l, holed(l));
    // In memory and with the lattice on file (the range then read back from
    // the output; its first stored node holds the minimum).
    const std::vector<std::pair<int32_t, bool>> runs = {{0, false}, {0, true}, {1, false}, {1, true}};
    for (const auto& [m, on_file] : runs) {
        int32_t method = m;
        SCOPED_TRACE(on_file ? "on file" : "in memory");
        std::optional<gridproc::ScopedGridMemoryBudget> none;
        if (on_file) none.emplace(0);
        const std::string out = dir.file("f" + std::to_string(method) + (on_file ? "file" : "") + ".grd");
        float zmin = 9, zmax = 9;
        int32_t nfill = 0, ierr = 9, limit = 0, unused = 12345;
        GRID_FILL(in.data(), int32_t(in.size()), out.data(), int32_t(out.size()), &method, &limit, &zmin, &zmax,
                  &unused, &nfill, &ierr);
        ASSERT_EQ(ierr, 0) << method;
        const auto filled = gridproc_test::read_ground(out, l);
        float lo = 1e32f, hi = -1e32f;
        int dummies = 0;
        for (float v : filled) {
            if (v < -1e30f) {
                ++dummies;
                continue;
            }
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        EXPECT_EQ(dummies, method == 0 ? 2 : 0);
        EXPECT_EQ(nfill, method == 0 ? 2 : 4);
        EXPECT_EQ(zmin, lo);
        EXPECT_EQ(zmax, hi);
        EXPECT_EQ(geosoft_test::field<float>(out, 160), lo);
        EXPECT_EQ(geosoft_test::field<float>(out, 164), hi);
    }
    float zmin, zmax;
    int32_t nfill, ierr, method = 1, limit = 0, unused = 0;
    const std::string missing = dir.file("missing.grd"), out = dir.file("m.grd");
    GRID_FILL(missing.data(), int32_t(missing.size()), out.data(), int32_t(out.size()), &method, &limit, &zmin, &zmax,
              &unused, &nfill, &ierr);
    EXPECT_LT(ierr, 0);
    EXPECT_FALSE(geosoft_test::file_exists(missing));
    EXPECT_FALSE(geosoft_test::file_exists(out));
}

// The margin grows one ring of nodes per sweep along the sides of the data,
// but a node diagonal to a corner of the front has one valid node among its
// eight and waits while K is 2, so the corners lag, growing one node per two
// sweeps. Once 25 passes have run after the hole phase K drops to 1 and the
// corners grow as fast as the sides. Measured from a 3 x 3 block in the
// middle of a 101 x 101 lattice, stopped by the pass limit.
TEST(GRDEXT, MarginCornersCatchUpOnceKDropsAfterTwentyFivePasses) {
    testsupport::TempDir dir;
    const Lattice l{3, 3};
    const std::vector<float> block(9, 5.0f);
    struct Reach {
        int diagonal = 0, side = 0;
    };
    const auto reach = [&](int32_t limit) {
        const Extended e = extend(dir, l, block, 1, 101, 101, 49, 49, limit);
        EXPECT_EQ(e.status, 0);
        const auto filled = [&](int r, int c) { return e.ground[std::size_t(r) * 101 + std::size_t(c)] > -1e30f; };
        Reach k;
        // From the block's north-east node (row 51, column 51, from 0).
        while (51 + k.diagonal + 1 < 101 && filled(51 + k.diagonal + 1, 51 + k.diagonal + 1)) ++k.diagonal;
        while (51 + k.side + 1 < 101 && filled(50, 51 + k.side + 1)) ++k.side;
        return k;
    };
    const Reach p14 = reach(14), p20 = reach(20), p30 = reach(30), p40 = reach(40);
    EXPECT_EQ(p20.side - p14.side, 6);
    EXPECT_EQ(p20.diagonal - p14.diagonal, 3);
    EXPECT_EQ(p40.side - p30.side, 10);
    EXPECT_EQ(p40.diagonal - p30.diagonal, 10);
}

} // namespace
