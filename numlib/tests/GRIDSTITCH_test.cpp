// Grid stitching: two grids that differ by a constant join without a step,
// the side file along the seam, closed seams, and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include "numlib/gridproc/GRIDSTITCH.h"
#include "numlib/tests/GridProcTesting.h"
#include "quantrel.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

using gridproc_test::Headers;
using gridproc_test::kDummy;
using gridproc_test::Lattice;

float surface(double x, double y) { return float(50.0 + 0.1 * x + 0.05 * y + 3.0 * std::sin(x / 40.0)); }

struct Stitch {
    testsupport::TempDir dir;
    std::string g1, g2;
    std::unique_ptr<Headers> h1, h2;
    Lattice out{61, 41, 0.0, 0.0, 5.0, 5.0, 1};
    std::string base_name = "st.out.grd";  // BASENAME, in the test's folder
    double spacing = 5.0, ymax = 200.0;    // the output lattice's DX = DY and YMAX

    // `shift` and `scale` move the grids and the output lattice to shift +
    // scale (x, y), the values with them.
    explicit Stitch(double shift = 0.0, double scale = 1.0) {
        out.x0 = out.y0 = shift;
        out.dx = out.dy = spacing = 5.0 * scale;
        ymax = shift + 200.0 * scale;
        const auto moved = [=](double x, double y) { return surface((x - shift) / scale, (y - shift) / scale); };
        // Grid 1: east of x = 120, 5 higher; grid 2: everywhere, on another lattice.
        const Lattice l1{30, 45, 110.0 * scale + shift, -10.0 * scale + shift, 5.0 * scale, 5.0 * scale, -2};
        auto v1 = gridproc_test::ground_values(l1, [&](double x, double y) { return moved(x, y) + 5.0f; });
        for (int r = 0; r < l1.ny; ++r) v1[std::size_t(r) * l1.nx] = kDummy; // a dummy column at its west edge
        const Lattice l2{45, 30, -10.0 * scale + shift, -10.0 * scale + shift, 7.5 * scale, 7.5 * scale, 1};
        const auto v2 = gridproc_test::ground_values(l2, moved);
        g1 = gridproc_test::write_grid(dir, "g1.grd", l1, v1);
        g2 = gridproc_test::write_grid(dir, "g2.grd", l2, v2);
        h1 = std::make_unique<Headers>(g1);
        h2 = std::make_unique<Headers>(g2);
    }
    int32_t run(std::vector<double>& xs, std::vector<double>& ys, int32_t& n, float feather = 20.0f,
                float smooth = 0.0f, int32_t adjust = 0, double xmax = 300.0, float margin = 10.0f) {
        const std::string base = dir.file(base_name), outname = dir.file("stitched.grd");
        xs.resize(std::size_t(n) + 1);
        ys.resize(std::size_t(n) + 1);
        double xmin = out.x0, ymin = out.y0, d = spacing;
        int32_t ierr = 9;
        GRIDSTITCH(base.data(), int32_t(base.size()), g1.data(), int32_t(g1.size()), h1->ih(), h1->rh(), g2.data(),
                   int32_t(g2.size()), h2->ih(), h2->rh(), &smooth, &adjust, &feather, &margin, &n, xs.data(),
                   ys.data(), outname.data(), int32_t(outname.size()), &xmin, &xmax, &d, &out.nx, &ymin, &ymax, &d,
                   &out.ny, &ierr);
        return ierr;
    }
};

TEST(GRIDSTITCH, GridsThatDifferByAConstantJoinWithoutAStep) {
    Stitch s;
    std::vector<double> xs = {150.0, 150.0, 160.0}, ys = {-20.0, 100.0, 220.0};
    int32_t n = 3;
    ASSERT_EQ(s.run(xs, ys, n), 0);
    EXPECT_EQ(n, 3);
    EXPECT_NEAR(gridproc::stitch_window().offset, 5.0f, 0.05f);
    const auto out = gridproc_test::read_ground(s.dir.file("stitched.grd"), s.out);
    int checked = 0;
    for (int r = 0; r < s.out.ny; ++r)
        for (int c = 0; c < s.out.nx; ++c) {
            const double x = c * 5.0, y = r * 5.0;
            const float v = out[std::size_t(r) * s.out.nx + c];
            if (x > 130 && x < 160 && y < 190) {
                ASSERT_GT(v, -1e30f) << x << "," << y;
            }
            if (v < -1e30f) continue;
            EXPECT_NEAR(v, surface(x, y), 0.3) << x << "," << y;
            ++checked;
        }
    EXPECT_GT(checked, 2000);
    // The header: southern row first, statistics unknown.
    EXPECT_EQ(geosoft_test::field<int32_t>(s.dir.file("stitched.grd"), 16), 1);
    EXPECT_EQ(geosoft_test::field<float>(s.dir.file("stitched.grd"), 160), -1e32f);
    // The mismatch list beside the base name, its stem cut at the last dot.
    const auto lines = oracle::lines_of(testsupport::TempDir::read(s.dir.file("st.out_mismatch.dat")));
    ASSERT_GE(lines.size(), 11u);
    EXPECT_EQ(lines[0], "Num,X,Y,grid1,grid2,grid1-grid2\r");
    EXPECT_EQ(lines[1].substr(0, 6), "     1");
    EXPECT_EQ(lines[1].size(), 6u + 10 + 10 + 36 + 1);
    // X and Y with one decimal, the three values with four.
    for (const std::size_t point : {6u + 8, 16u + 8, 26u + 7, 38u + 7, 50u + 7}) EXPECT_EQ(lines[1][point], '.') << point;
    EXPECT_NEAR(std::stod(lines[5].substr(50, 12)), 0.0, 0.2);
}

// The same stitch with everything moved 500 west and south (the window's
// origin at negative coordinates), or shrunk 256 times (segments and cells
// shorter than one unit, as in degrees): the same zone, the same output.
TEST(GRIDSTITCH, MovedOrShrunkStitchesAlike) {
    Stitch here;
    std::vector<double> xs = {150.0, 150.0, 160.0}, ys = {-20.0, 100.0, 220.0};
    int32_t n = 3;
    ASSERT_EQ(here.run(xs, ys, n), 0);
    const gridproc::StitchWindow first = gridproc::stitch_window();
    const auto a = gridproc_test::read_ground(here.dir.file("stitched.grd"), here.out);
    for (const auto& [shift, scale] : {std::pair{-500.0, 1.0}, std::pair{0.0, 1.0 / 256.0}}) {
        SCOPED_TRACE(scale);
        Stitch there(shift, scale);
        std::vector<double> xt = {150.0, 150.0, 160.0}, yt = {-20.0, 100.0, 220.0};
        for (std::size_t k = 0; k < xt.size(); ++k) {
            xt[k] = shift + scale * xt[k];
            yt[k] = shift + scale * yt[k];
        }
        n = 3;
        ASSERT_EQ(there.run(xt, yt, n, float(20.0 * scale), 0.0f, 0, shift + 300.0 * scale, float(10.0 * scale)), 0);
        const gridproc::StitchWindow& second = gridproc::stitch_window();
        EXPECT_EQ(second.j1, first.j1);
        EXPECT_EQ(second.j2, first.j2);
        EXPECT_EQ(second.i1, first.i1);
        EXPECT_EQ(second.i2, first.i2);
        EXPECT_TRUE(second.zone == first.zone);
        EXPECT_EQ(second.offset, first.offset);
        const auto b = gridproc_test::read_ground(there.dir.file("stitched.grd"), there.out);
        for (std::size_t k = 0; k < a.size(); ++k) EXPECT_NEAR(b[k], a[k], 1e-3) << k;
    }
}

// An output lattice finer than one unit is stitched like any other.
TEST(GRIDSTITCH, FineLatticeJoinsWithoutAStep) {
    Stitch s;
    s.out = Lattice{41, 41, 130.0, 90.0, 0.5, 0.5, 1};
    s.spacing = 0.5;
    s.ymax = 110.0;
    std::vector<double> xs = {140.0, 140.0}, ys = {-20.0, 220.0};
    int32_t n = 2;
    ASSERT_EQ(s.run(xs, ys, n, 4.0f, 0.0f, 0, 150.0, 2.0f), 0);
    const auto out = gridproc_test::read_ground(s.dir.file("stitched.grd"), s.out);
    for (int r = 0; r < s.out.ny; ++r)
        for (int c = 0; c < s.out.nx; ++c) {
            const double x = 130.0 + c * 0.5, y = 90.0 + r * 0.5;
            EXPECT_NEAR(out[std::size_t(r) * s.out.nx + c], surface(x, y), 0.3) << x << "," << y;
        }
}

// A seam from west of the lattice to east of it: only the samples on the
// lattice are compared, and the output nodes east of both grids stay dummies,
// in the band around the seam as well as outside it.
TEST(GRIDSTITCH, SeamPastBothSidesOfTheLatticeAndNodesBeyondBothGrids) {
    Stitch s;
    s.out = Lattice{81, 41, 0.0, 0.0, 5.0, 5.0, 1}; // x to 400; grid 2 ends at 320
    std::vector<double> xs = {-100.0, 450.0}, ys = {100.0, 100.0};
    int32_t n = 2;
    ASSERT_EQ(s.run(xs, ys, n, 20.0f, 0.0f, 0, 400.0), 0);
    const auto lines = oracle::lines_of(testsupport::TempDir::read(s.dir.file("st.out_mismatch.dat")));
    ASSERT_EQ(lines.size(), 82u); // x = 0, 5, ..., 400
    // Rows exactly FEATHER + MARGIN north and south of the seam (the window's
    // first and last) belong to the band.
    {
        const auto& win = gridproc::stitch_window();
        const std::size_t nxw = std::size_t(win.j2 - win.j1 + 1);
        const auto zone_at = [&](int x, int y) {
            return win.zone[std::size_t(y / 5 - (win.i1 - 1)) * nxw + std::size_t(x / 5 - (win.j1 - 1))];
        };
        ASSERT_EQ(win.i2 - win.i1 + 1, 13); // y = 70 to 130
        EXPECT_EQ(zone_at(200, 130), -1.0f);
        EXPECT_EQ(zone_at(200, 70), -2.0f);
    }
    EXPECT_EQ(lines[1].substr(0, 26), "     1       0.0     100.0");
    EXPECT_EQ(lines[81].substr(0, 26), "    81     400.0     100.0");
    // The offset is measured along all of it, where grid 1 is gap-filled too.
    const float offset = gridproc::stitch_window().offset;
    const auto out = gridproc_test::read_ground(s.dir.file("stitched.grd"), s.out);
    for (int r = 0; r < s.out.ny; ++r)
        for (int c = 0; c < s.out.nx; ++c) {
            const double x = c * 5.0, y = r * 5.0;
            const float v = out[std::size_t(r) * s.out.nx + c];
            if (x >= 325.0)
                EXPECT_EQ(v, kDummy) << x << "," << y;
            else if (y < 70.0 || y > 130.0) // beyond the band: levelled grid 1 where it has data, else grid 2
                EXPECT_NEAR(v, surface(x, y) + (x > 110.0 && x < 260.0 ? 5.0 - offset : 0.0), 0.3) << x << "," << y;
        }
}

TEST(GRIDSTITCH, ClosedSeamComesBackOnePointLonger) {
    Stitch s;
    std::vector<double> xs = {140.0, 240.0, 240.0, 140.0, 140.0 + 2.0}, ys = {20.0, 20.0, 150.0, 150.0, 21.0};
    int32_t n = 5;
    ASSERT_EQ(s.run(xs, ys, n), 0);
    EXPECT_EQ(n, 6);
    EXPECT_EQ(xs[5], 240.0);
    EXPECT_EQ(ys[5], 20.0);
}

TEST(GRIDSTITCH, TurnsFillTheWedgeOnTheOuterSideOfTheSeam) {
    // The zone value of output node (x, y) of the last stitch's window.
    const auto zone_at = [](int x, int y) {
        const auto& win = gridproc::stitch_window();
        const std::size_t c = std::size_t(x / 5 - (win.j1 - 1)), r = std::size_t(y / 5 - (win.i1 - 1));
        return win.zone[r * std::size_t(win.j2 - win.j1 + 1) + c];
    };
    // The feather weight at r feathers from the turning point, on grid 2's side.
    const auto weight = [](float r) {
        const float c = 1.0f - r;
        return c * c * (2.0f - c * c);
    };
    {
        // East, then a right turn to the south: the disc around the turn fills the
        // wedge north-east of it, on the left (grid 2's side), beyond both segments' ends.
        Stitch s;
        std::vector<double> xs = {100.0, 150.0, 150.0}, ys = {100.0, 100.0, -20.0};
        int32_t n = 3;
        ASSERT_EQ(s.run(xs, ys, n), 0);
        EXPECT_EQ(zone_at(160, 110), weight(float(std::hypot(10.0, 10.0) / 20.0)));
        EXPECT_EQ(zone_at(150, 115), weight(0.75f));
        EXPECT_EQ(zone_at(170, 120), -1.0f);
        EXPECT_EQ(zone_at(140, 90), -2.0f);  // inside the turn: grid 1's side
        // The first seam point lies in the window: it is the first sample.
        const auto lines = oracle::lines_of(testsupport::TempDir::read(s.dir.file("st.out_mismatch.dat")));
        ASSERT_GE(lines.size(), 13u);
        EXPECT_EQ(lines[1].substr(0, 26), "     1     100.0     100.0");
        EXPECT_EQ(lines[2].substr(0, 26), "     2     105.0     100.0");
        // One DX apart along the seam, round the turn.
        EXPECT_EQ(lines[11].substr(0, 26), "    11     150.0     100.0");
        EXPECT_EQ(lines[12].substr(0, 26), "    12     150.0      95.0");
    }
    {
        // South, then a left turn to the east: the wedge south-west of the turn,
        // on the right, is grid 1's side.
        Stitch s;
        std::vector<double> xs = {150.0, 150.0, 200.0}, ys = {200.0, 100.0, 100.0};
        int32_t n = 3;
        ASSERT_EQ(s.run(xs, ys, n), 0);
        EXPECT_EQ(zone_at(140, 90), -2.0f);
        EXPECT_EQ(zone_at(160, 110), weight(0.5f));  // inside the turn, half a feather from both
        // The first seam point, on the lattice's northern edge, is the first sample.
        const auto lines = oracle::lines_of(testsupport::TempDir::read(s.dir.file("st.out_mismatch.dat")));
        ASSERT_GE(lines.size(), 11u);
        EXPECT_EQ(lines[1].substr(0, 26), "     1     150.0     200.0");
        EXPECT_EQ(lines[2].substr(0, 26), "     2     150.0     195.0");
    }
    // A first segment shorter than the band: behind its start the disc alone
    // reaches a node, and gives it a value only on the turn's outer side.
    {
        // South for 15, then left to the east: (140, 120) lies north of the
        // second segment, on the inner side.
        Stitch s;
        std::vector<double> xs = {150.0, 150.0, 200.0}, ys = {115.0, 100.0, 100.0};
        int32_t n = 3;
        ASSERT_EQ(s.run(xs, ys, n), 0);
        EXPECT_LE(zone_at(140, 120), -1e30f);
        EXPECT_EQ(zone_at(140, 95), -2.0f); // the outer side, grid 1's here
    }
    {
        // East for 15, then right to the south: (130, 105) lies west of the
        // second segment, on the inner side.
        Stitch s;
        std::vector<double> xs = {135.0, 150.0, 150.0}, ys = {100.0, 100.0, -20.0};
        int32_t n = 3;
        ASSERT_EQ(s.run(xs, ys, n), 0);
        EXPECT_LE(zone_at(130, 105), -1e30f);
        EXPECT_EQ(zone_at(155, 110), weight(float(std::hypot(5.0, 10.0) / 20.0))); // the outer side, grid 2's here
    }
    {
        // A step: east, north for 10, then east again (a right turn at (150, 110)).
        // (145, 115) lies 15 north of the first segment but only 7.07 from the
        // step's upper corner: the later, nearer disc replaces the farther value.
        Stitch s;
        std::vector<double> xs = {100.0, 150.0, 150.0, 200.0}, ys = {100.0, 100.0, 110.0, 110.0};
        int32_t n = 4;
        ASSERT_EQ(s.run(xs, ys, n), 0);
        EXPECT_EQ(zone_at(145, 115), weight(float(std::hypot(5.0, 5.0) / 20.0)));
        EXPECT_EQ(zone_at(140, 110), weight(0.5f)); // the first segment is nearer than either corner
    }
}

// Grid 1 is 5 higher plus a tilt along the seam (0.04 per unit of y).
struct Tilted : Stitch {
    Tilted() {
        const Lattice l1{30, 45, 110.0, -10.0, 5.0, 5.0, -2};
        auto v1 = gridproc_test::ground_values(
            l1, [](double x, double y) { return surface(x, y) + 5.0f + float(0.04 * (y - 95.0)); });
        g1 = gridproc_test::write_grid(dir, "g1.grd", l1, v1);
        h1 = std::make_unique<Headers>(g1);
    }
};

TEST(GRIDSTITCH, CorrectionSurfaceLevelsAMismatchThatVariesAlongTheSeam) {
    // The mean offset alone leaves up to about +-4 across the seam; the
    // correction surface, smoothed by the transform engine, takes most of it away.
    auto worst_step = [](Tilted& s, float smooth) {
        std::vector<double> xs = {150.0, 150.0}, ys = {-20.0, 220.0};
        int32_t n = 2;
        EXPECT_EQ(s.run(xs, ys, n, 20.0f, smooth), 0);
        const auto out = gridproc_test::read_ground(s.dir.file("stitched.grd"), s.out);
        double worst = 0.0;
        for (int r = 4; r < s.out.ny - 4; ++r)
            for (int c : {31, 33}) {  // x = 155 and 165, on grid 1's side next to the seam
                const float v = out[std::size_t(r) * s.out.nx + c];
                if (v > -1e30f) worst = std::max(worst, double(std::fabs(v - surface(c * 5.0, r * 5.0))));
            }
        return worst;
    };
    Tilted plain, smoothed;
    const double without = worst_step(plain, 0.0f);
    const double with = worst_step(smoothed, 30.0f);
    EXPECT_GT(without, 2.5);
    EXPECT_LT(with, 0.5 * without);
    EXPECT_TRUE(geosoft_test::file_exists(smoothed.dir.file("st.out_stitch_grid_smooth.grd")));
    EXPECT_EQ(geosoft_test::temporary_files_in(smoothed.dir.path()), 0);
}

// A seam across the whole lattice: its window's first and last rows are the
// lattice's, and they are feathered like the rows between. West of the seam,
// where grid 2 weighs most, the tilt left after the mean offset changes by
// only a few hundredths from one row to the next.
TEST(GRIDSTITCH, FeatherReachesTheLatticesFirstAndLastRows) {
    Tilted s;
    std::vector<double> xs = {150.0, 150.0}, ys = {-20.0, 220.0};
    int32_t n = 2;
    ASSERT_EQ(s.run(xs, ys, n), 0);
    ASSERT_EQ(gridproc::stitch_window().i1, 1);
    ASSERT_EQ(gridproc::stitch_window().i2, s.out.ny);
    const auto out = gridproc_test::read_ground(s.dir.file("stitched.grd"), s.out);
    const int c = 27; // x = 135
    const auto left = [&](int r) { return out[std::size_t(r) * s.out.nx + c] - surface(c * 5.0, r * 5.0); };
    EXPECT_NEAR(left(0), left(1), 0.1);
    EXPECT_NEAR(left(s.out.ny - 1), left(s.out.ny - 2), 0.1);
}

TEST(GRIDSTITCH, OffsetIsTheMeanMismatchAndTheCorrectionItsRunningMeanAlongTheSeam) {
    // With a smoothing distance far below the spacing the transform leaves the
    // seeded surface as it is: along the seam it is the running mean (11
    // samples) of the residuals, which are linear in y, so it equals them at
    // every sample 5 or more from an end.
    Tilted s;
    std::vector<double> xs = {150.0, 150.0}, ys = {-20.0, 220.0};
    int32_t n = 2;
    ASSERT_EQ(s.run(xs, ys, n, 20.0f, 0.01f), 0);
    const auto& win = gridproc::stitch_window();
    const int32_t nxw = win.j2 - win.j1 + 1;
    ASSERT_EQ(win.correction.size(), std::size_t(nxw) * std::size_t(win.i2 - win.i1 + 1));
    // Across the seam (x = 150, feather 20) grid 1 weighs c^2 (2 - c^2), c = 1 + d, at the
    // signed distance d in feathers west of the seam: 0 at x = 130, 0.4375 at 140, 0.80859375 at 145.
    {
        const std::size_t row = std::size_t(100 / 5 - (win.i1 - 1)) * std::size_t(nxw);
        auto zone_at = [&](int x) { return win.zone[row + std::size_t(x / 5 - (win.j1 - 1))]; };
        EXPECT_EQ(zone_at(130), 0.0f);
        EXPECT_EQ(zone_at(140), 0.4375f);
        EXPECT_EQ(zone_at(145), 0.80859375f);
        // Farther west within the band (FEATHER + MARGIN = 30): grid 2's side; east of
        // the seam within the band: grid 1's side; beyond the band: no zone.
        EXPECT_EQ(zone_at(125), -1.0f);
        EXPECT_EQ(zone_at(120), -1.0f); // the band's edges, FEATHER + MARGIN from the seam, belong to it
        EXPECT_EQ(zone_at(155), -2.0f);
        EXPECT_EQ(zone_at(180), -2.0f);
        EXPECT_LE(zone_at(115), -1e30f);
        EXPECT_LE(zone_at(185), -1e30f);
    }
    const auto lines = oracle::lines_of(testsupport::TempDir::read(s.dir.file("st.out_mismatch.dat")));
    ASSERT_EQ(lines.size(), 42u); // y = 0, 5, ..., 200
    double sum = 0.0;
    std::vector<double> residuals;
    for (std::size_t k = 1; k < lines.size(); ++k) {
        const double y = std::stod(lines[k].substr(16, 10));
        const double residual = std::stod(lines[k].substr(50, 12));
        EXPECT_NEAR(residual, 0.04 * (y - 100.0), 2e-3) << y;
        sum += residual;
        residuals.push_back(residual);
    }
    // Near the ends of the open seam the running mean holds the end residuals
    // (5 from each end they differ from the residual there by up to 0.27).
    const int m = int(residuals.size());
    for (int j = 0; j < m; ++j) {
        double mean = 0.0;
        for (int k = j - 5; k <= j + 5; ++k) mean += residuals[std::size_t(std::clamp(k, 0, m - 1))];
        mean /= 11.0;
        const std::size_t line = std::size_t(j) + 1;
        const double x = std::stod(lines[line].substr(6, 10)), y = std::stod(lines[line].substr(16, 10));
        const std::size_t c = std::size_t(std::lround(x / 5.0)) - std::size_t(win.j1 - 1);
        const std::size_t r = std::size_t(std::lround(y / 5.0)) - std::size_t(win.i1 - 1);
        EXPECT_NEAR(win.correction[r * std::size_t(nxw) + c], mean, 2e-3) << y;
    }
    // The offset is the mean mismatch over every sample: the residuals average 0.
    EXPECT_NEAR(sum / double(lines.size() - 1), 0.0, 1e-4);

    // Levelling grid 2 instead: the correction covers the whole of grid 2, so
    // that west of grid 1 too (x = 80 to 105) it takes grid 1's level and
    // tilt; the filled correction flattens slowly away from the seam.
    Tilted second;
    std::vector<double> xs2 = {150.0, 150.0}, ys2 = {-20.0, 220.0};
    n = 2;
    ASSERT_EQ(second.run(xs2, ys2, n, 20.0f, 0.01f, 1), 0);
    const auto out = gridproc_test::read_ground(second.dir.file("stitched.grd"), second.out);
    for (int r = 5; r <= 35; ++r)
        for (int c = 16; c <= 21; ++c) {
            const double x = c * 5.0, y = r * 5.0;
            EXPECT_NEAR(out[std::size_t(r) * second.out.nx + c], surface(x, y) + 5.0 + 0.04 * (y - 95.0), 0.25)
                << x << "," << y;
        }
}

TEST(GRIDSTITCH, RunningMeanWrapsRoundAClosedSeam) {
    // A rectangle from the middle of its western side, closed 1 short of its
    // start: the seam retraces its first side, so the last samples (from y =
    // 100 down to 20 at x = 140) seed the nodes last. Their running means take
    // the first samples' residuals (y = 100 and below, going south), not the
    // last one repeated: near the end they differ by about 1.
    Tilted s;
    std::vector<double> xs = {140.0, 140.0, 240.0, 240.0, 140.0, 140.0}, ys = {100.0, 20.0, 20.0, 180.0, 180.0, 101.0};
    int32_t n = 6;
    ASSERT_EQ(s.run(xs, ys, n, 20.0f, 0.01f), 0);
    ASSERT_EQ(n, 7);
    const auto& win = gridproc::stitch_window();
    const std::size_t nxw = std::size_t(win.j2 - win.j1 + 1);
    const auto lines = oracle::lines_of(testsupport::TempDir::read(s.dir.file("st.out_mismatch.dat")));
    ASSERT_EQ(lines.size(), 122u);  // the first point and one sample each 5 along 600
    std::vector<double> x, y, residual;
    for (std::size_t k = 1; k < lines.size(); ++k) {
        x.push_back(std::stod(lines[k].substr(6, 10)));
        y.push_back(std::stod(lines[k].substr(16, 10)));
        residual.push_back(std::stod(lines[k].substr(50, 12)));
    }
    EXPECT_EQ(y.back(), 20.0);
    const int m = int(residual.size());
    std::map<std::size_t, std::pair<double, double>> seeded;  // node: wrapped and held means of its last sample
    for (int j = 0; j < m; ++j) {
        double wrapped = 0.0, held = 0.0;
        for (int k = j - 5; k <= j + 5; ++k) {
            wrapped += residual[std::size_t((k + m) % m)];
            held += residual[std::size_t(std::clamp(k, 0, m - 1))];
        }
        const std::size_t c = std::size_t(std::lround(x[std::size_t(j)] / 5.0)) - std::size_t(win.j1 - 1);
        const std::size_t r = std::size_t(std::lround(y[std::size_t(j)] / 5.0)) - std::size_t(win.i1 - 1);
        seeded[r * nxw + c] = {wrapped / 11.0, held / 11.0};
    }
    // The transform leaves the seeds within 0.004 of themselves at the corners (0.01 allowed).
    double widest = 0.0;
    for (const auto& [node, means] : seeded) {
        EXPECT_NEAR(win.correction[node], means.first, 1e-2) << node;
        widest = std::max(widest, std::fabs(means.first - means.second));
    }
    EXPECT_GT(widest, 0.5);
}

TEST(GRIDSTITCH, SideFilesTakeTheStemOfTheBaseName) {
    struct Case {
        const char* base;
        const char* stem;
    };
    // The stem ends at the file name's last "."; a name without one is the stem
    // itself, and a "." in a folder name does not cut it (the side files stay in that folder).
    for (const Case& c : {Case{"st.out.grd", "st.out"}, Case{"st_out", "st_out"}, Case{"sub.d/st_out", "sub.d/st_out"}}) {
        SCOPED_TRACE(c.base);
        Stitch s;
        std::filesystem::create_directories(s.dir.file("sub.d"));
        s.base_name = c.base;
        std::vector<double> xs = {150.0, 150.0}, ys = {-20.0, 220.0};
        int32_t n = 2;
        ASSERT_EQ(s.run(xs, ys, n, 20.0f, 0.01f), 0);
        EXPECT_TRUE(geosoft_test::file_exists(s.dir.file(std::string(c.stem) + "_mismatch.dat")));
        EXPECT_TRUE(geosoft_test::file_exists(s.dir.file(std::string(c.stem) + "_stitch_grid_smooth.grd")));
        EXPECT_EQ(geosoft_test::temporary_files_in(s.dir.path()), 0);
    }
}

TEST(GRIDSTITCH, RefusalsWriteNothing) {
    struct Case {
        const char* what;
        std::vector<double> xs, ys;
        float feather, smooth;
        int32_t adjust;
        double xmax;
        float margin = 10.0f;
        std::size_t list_lines = 0; // the mismatch list left by a stitch that failed at it
        double ymax = 200.0, spacing = 5.0;
        int32_t columns = 61;
    };
    const std::vector<Case> cases = {
        {"one seam point", {150.0}, {0.0}, 20.0f, 0.0f, 0, 300.0},
        {"feather 0", {150.0, 150.0}, {0.0, 200.0}, 0.0f, 0.0f, 0, 300.0},
        {"adjust 2", {150.0, 150.0}, {0.0, 200.0}, 20.0f, 0.0f, 2, 300.0},
        {"xmax off the lattice", {150.0, 150.0}, {0.0, 200.0}, 20.0f, 0.0f, 0, 301.0},
        {"seam of two cells", {150.0, 150.0}, {0.0, 10.0}, 20.0f, 0.0f, 0, 300.0},
        {"band under two cells", {150.0, 150.0}, {0.0, 200.0}, 5.0f, 0.0f, 0, 300.0, 4.0f},
        {"seam east of the lattice", {400.0, 400.0}, {0.0, 200.0}, 20.0f, 0.0f, 0, 300.0},
        {"seam west of the lattice", {-100.0, -100.0}, {0.0, 200.0}, 20.0f, 0.0f, 0, 300.0},
        {"seam north of the lattice", {150.0, 150.0}, {300.0, 500.0}, 20.0f, 0.0f, 0, 300.0},
        {"seam south of the lattice", {150.0, 150.0}, {-300.0, -100.0}, 20.0f, 0.0f, 0, 300.0},
        {"window narrower than the feather", {320.0, 320.0}, {0.0, 200.0}, 20.0f, 0.0f, 0, 300.0},
        // North along x = 161, east of a lattice that ends at x = 150: the window's
        // seven columns (x = 120 to 150) hold feather nodes over both grids but no seam sample.
        {"window narrower than the feather over both grids", {161.0, 161.0}, {-20.0, 220.0}, 40.0f, 0.0f, 0, 150.0,
         0.0f, 0, 200.0, 5.0, 31},
        // East along y = -6: the window's seven rows (y = 0 to 30) hold feather nodes but no seam sample.
        {"window lower than the feather", {0.0, 300.0}, {-6.0, -6.0}, 40.0f, 0.0f, 0, 300.0, 0.0f},
        {"ymax off the lattice", {150.0, 150.0}, {0.0, 200.0}, 20.0f, 0.0f, 0, 300.0, 10.0f, 0, 201.0},
        {"spacing 0", {150.0, 150.0}, {0.0, 200.0}, 20.0f, 0.0f, 0, 300.0, 10.0f, 0, 200.0, 0.0},
        {"feather zone west of grid 1", {50.0, 50.0}, {0.0, 200.0}, 20.0f, 0.0f, 0, 300.0},
        // The seam enters the lattice for 8 samples only (y = 0 to 35).
        {"eight seam samples in the lattice", {150.0, 150.0}, {-400.0, 35.0}, 20.0f, 0.0f, 0, 300.0, 10.0f, 9},
        // North along x = 268, east of a lattice that ends at x = 250: its one feather column is x = 250,
        // over 9 rows (y = 0 to 40) or 10 (y = 0 to 45); no seam sample lies on the lattice.
        {"nine feather nodes", {268.0, 268.0}, {0.0, 40.0}, 20.0f, 0.0f, 0, 250.0, 10.0f, 0, 200.0, 5.0, 51},
        {"ten feather nodes and no seam sample", {268.0, 268.0}, {0.0, 45.0}, 20.0f, 0.0f, 0, 250.0, 10.0f, 1, 200.0,
         5.0, 51},
        // From the lattice's south-east corner north, leaning out of it: the first point is its one sample.
        {"one seam sample on the lattice", {250.0, 252.0}, {0.0, 220.0}, 20.0f, 0.0f, 0, 250.0, 10.0f, 2, 200.0, 5.0,
         51},
    };
    for (const Case& c : cases) {
        Stitch s;
        s.ymax = c.ymax;
        s.spacing = c.spacing;
        s.out.nx = c.columns;
        auto xs = c.xs, ys = c.ys;
        int32_t n = int32_t(xs.size());
        EXPECT_EQ(s.run(xs, ys, n, c.feather, c.smooth, c.adjust, c.xmax, c.margin), -1) << c.what;
        EXPECT_FALSE(geosoft_test::file_exists(s.dir.file("stitched.grd"))) << c.what;
        const std::string list = s.dir.file("st.out_mismatch.dat");
        EXPECT_EQ(geosoft_test::file_exists(list), c.list_lines > 0) << c.what;
        if (c.list_lines > 0) {
            const auto lines = oracle::lines_of(testsupport::TempDir::read(list));
            EXPECT_EQ(lines.size(), c.list_lines) << c.what;
            // Levelled by the offset of these very samples, the differences add up to 0.
            double sum = 0.0;
            for (std::size_t k = 1; k < lines.size(); ++k) sum += std::stod(lines[k].substr(50, 12));
            EXPECT_NEAR(sum, 0.0, 1e-3) << c.what;
        }
        EXPECT_EQ(geosoft_test::temporary_files_in(s.dir.path()), 0) << c.what;
    }
}

} // namespace
