// Plane detrending: exact planes in both storage senses, numpy's least squares
// and GMT's grdtrend as independent fits, the trend grid's name, degenerate
// fits and the failures.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>

#include "numlib/gridproc/GRID_DETREND_PLANE.h"
#include "numlib/gridproc/GridProcStatus.h"
#include "numlib/tests/GridProcTesting.h"
#include "testsupport/OracleCommand.h"
#include "quantrel.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

using gridproc_test::kDummy;
using gridproc_test::Lattice;

struct Call {
    int32_t status = 9;
    float mean = 0, a = 0, b = 0, c = 0;
};

Call detrend(int32_t option, const std::string& in, const std::string& out) {
    Call r;
    GRID_DETREND_PLANE(&option, in.data(), int32_t(in.size()), out.data(), int32_t(out.size()), &r.mean, &r.a, &r.b,
                       &r.c, &r.status);
    return r;
}

TEST(GRID_DETREND_PLANE, ExactPlaneInBothStorageSensesAndBothOptions) {
    testsupport::TempDir dir;
    for (int32_t kx : {1, -2})
        for (int32_t option : {0, 1}) {
            const Lattice l{12, 9, 500.0, 800.0, 5.0, 4.0, kx};
            // z = 7 + 0.3 x' + -0.2 y' in the plane's own coordinates.
            std::vector<float> ground;
            for (int r = 1; r <= l.ny; ++r)
                for (int c = 1; c <= l.nx; ++c)
                    ground.push_back(float(7.0 + 0.3 * (c - 1) * l.dx - 0.2 * gridproc::plane_y(kx, r, l.ny, l.dy)));
            for (int k : {0, 1, 13, 50, 107}) ground[k] = kDummy;
            const std::string in = gridproc_test::write_grid(dir, "in.grd", l, ground);
            const std::string out = dir.file("out.grd");
            const Call r = detrend(option, in, out);
            EXPECT_EQ(r.status, 0);
            // The unchanged routine: the coefficients to 1.2e-8, every node of both
            // outputs to 1.9e-6 (single-precision values of up to 25).
            EXPECT_NEAR(r.a, 7.0, 1e-5);
            EXPECT_NEAR(r.b, 0.3, 1e-6);
            EXPECT_NEAR(r.c, -0.2, 1e-6);
            const auto detrended = gridproc_test::read_ground(out, l);
            const auto trend = gridproc_test::read_ground(dir.file("out_trend.grd"), l);
            for (std::size_t k = 0; k < ground.size(); ++k) {
                EXPECT_NEAR(trend[k], ground[k] == kDummy ? trend[k] : ground[k], 1e-5);
                EXPECT_GT(trend[k], -1e30f);
                if (ground[k] == kDummy)
                    EXPECT_EQ(detrended[k], kDummy);
                else
                    EXPECT_NEAR(detrended[k], 0.0f, 1e-5);
            }
            // Both outputs keep the input's header.
            const std::string a = testsupport::TempDir::read(in).substr(0, 160);
            EXPECT_EQ(testsupport::TempDir::read(out).substr(0, 60), a.substr(0, 60));
        }
}

TEST(GRID_DETREND_PLANE, AllNodesFitAgreesWithNumpyLeastSquares) {
    ASSERT_TRUE(oracle::python_has_module("numpy"));
    testsupport::TempDir dir;
    const Lattice l{40, 30, 0.0, 0.0, 25.0, 25.0, -2};
    std::mt19937 rng(11);
    std::normal_distribution<double> noise(0.0, 3.0);
    std::vector<float> ground;
    std::ostringstream xyz;
    xyz.precision(17);
    for (int r = 1; r <= l.ny; ++r)
        for (int c = 1; c <= l.nx; ++c) {
            const double x = (c - 1) * l.dx, y = gridproc::plane_y(l.kx, r, l.ny, l.dy);
            float z = float(120.0 + 0.05 * x - 0.08 * y + 0.00004 * x * y + noise(rng));
            if ((c * 7 + r * 3) % 11 == 0) z = kDummy;
            ground.push_back(z);
            if (z != kDummy) xyz << x << ' ' << y << ' ' << double(z) << '\n';
        }
    dir.write("pts.txt", xyz.str());
    const std::string in = gridproc_test::write_grid(dir, "in.grd", l, ground);
    const Call r = detrend(1, in, "");
    ASSERT_EQ(r.status, 0);
    const auto out = oracle::run_python(dir, R"(
import sys, numpy as np
d = np.loadtxt(sys.argv[1])
A = np.c_[np.ones(len(d)), d[:, 0], d[:, 1]]
coef = np.linalg.lstsq(A, d[:, 2], rcond=None)[0]
print(repr(coef[0]), repr(coef[1]), repr(coef[2]), repr(d[:, 2].mean()))
)", dir.file("pts.txt"));
    ASSERT_TRUE(out);
    std::istringstream s(*out);
    double a, b, c, mean;
    s >> a >> b >> c >> mean;
    // Single-precision results: the unchanged routine is within 2.7e-8 of numpy's
    // double-precision fit, relative to each value (about half a unit in the last place).
    EXPECT_NEAR(r.a, a, 2e-7 * std::fabs(a));
    EXPECT_NEAR(r.b, b, 2e-7 * std::fabs(b));
    EXPECT_NEAR(r.c, c, 2e-7 * std::fabs(c));
    EXPECT_NEAR(r.mean, mean, 2e-7 * std::fabs(mean));
    // Nothing written for a blank output name.
    EXPECT_FALSE(geosoft_test::file_exists(dir.file("_trend.grd")));
}

// GMT's grdtrend -N3 fits the same plane to a full grid; its trend surface
// must match ours node for node.
TEST(GRID_DETREND_PLANE, TrendGridAgreesWithGmtGrdtrend) {
    ASSERT_TRUE(oracle::program_exists("/usr/bin/gmt"));
    testsupport::TempDir dir;
    const Lattice l{31, 21, 0.0, 0.0, 10.0, 10.0, 1};
    std::mt19937 rng(5);
    std::normal_distribution<double> noise(0.0, 2.0);
    std::vector<float> ground;
    std::ostringstream xyz;
    xyz.precision(10);
    for (int r = 0; r < l.ny; ++r)
        for (int c = 0; c < l.nx; ++c) {
            ground.push_back(float(50.0 + 0.4 * c * l.dx + 0.1 * r * l.dy + noise(rng)));
            xyz << c * l.dx << ' ' << r * l.dy << ' ' << ground.back() << '\n';
        }
    dir.write("g.xyz", xyz.str());
    const std::string in = gridproc_test::write_grid(dir, "in.grd", l, ground);
    const Call r = detrend(1, in, dir.file("o.grd"));
    ASSERT_EQ(r.status, 0);
    const std::string d = dir.path().string();
    const auto out = oracle::run("cd '" + d + "' && gmt xyz2grd g.xyz -R0/300/0/200 -I10 -Gg.nc && "
                                 "gmt grdtrend g.nc -N3 -Tt.nc && gmt grd2xyz t.nc 2>/dev/null");
    ASSERT_TRUE(out);
    const auto trend = gridproc_test::read_ground(dir.file("o_trend.grd"), l);
    int compared = 0;
    for (const auto& line : oracle::lines_of(*out)) {
        std::istringstream s(line);
        double x, y, z;
        if (!(s >> x >> y >> z)) continue;
        const int c = int(std::lround(x / l.dx)), row = int(std::lround(y / l.dy));
        EXPECT_NEAR(trend[row * l.nx + c], z, 1e-4) << line;  // 1.5e-5 at the worst node, single precision
        ++compared;
    }
    EXPECT_EQ(compared, l.nx * l.ny);
}

TEST(GRID_DETREND_PLANE, TrendNameTakesTheDotFromTheFileName) {
    struct Case {
        const char* out;
        const char* trend;
    };
    for (const Case& c : {Case{"/data/my.data/out.grd", "/data/my.data/out_trend.grd"},
                          Case{"dir/x_QRtmp.grd", "dir/x_trend.grd"}, Case{"a.b.c", "a_trend.grd"},
                          Case{"/tmp/plain", "/tmp/plain_trend.grd"}})
        EXPECT_EQ(gridproc::trend_name(c.out, "_trend.grd"), c.trend) << c.out;
}

TEST(GRID_DETREND_PLANE, DegenerateFitAndFitsWithoutNodes) {
    testsupport::TempDir dir;
    const Lattice l{5, 4};
    std::vector<float> ground(20, kDummy);
    for (int r = 0; r < 4; ++r) ground[r * 5] = float(10 + r); // the first column only
    const std::string in = gridproc_test::write_grid(dir, "col.grd", l, ground);
    Call r = detrend(1, in, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_NEAR(r.a, 11.5, 1e-5);
    EXPECT_EQ(r.b, 0.0f);
    EXPECT_EQ(r.c, 0.0f);
    // Edge fit: no row has two ends but the column has, so it is fitted from its two ends.
    r = detrend(0, in, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_NEAR(r.a, 11.5, 1e-5);
    // Grids of a single row or a single column: all nodes on a line, for both fits.
    for (const Lattice& line : {Lattice{5, 1}, Lattice{1, 5}})
        for (const int32_t option : {0, 1}) {
            SCOPED_TRACE(testing::Message() << line.nx << " x " << line.ny << ", option " << option);
            r = detrend(option, gridproc_test::write_grid(dir, "line.grd", line, {1, 2, 3, 4, 8}), "");
            EXPECT_EQ(r.status, 0);
            EXPECT_NEAR(r.mean, 3.6, 1e-6);
            EXPECT_NEAR(r.a, option == 1 ? 3.6 : 4.5, 1e-6);  // the edge fit takes the line's two ends
            EXPECT_EQ(r.b, 0.0f);
            EXPECT_EQ(r.c, 0.0f);
        }
    // A single valid node: no row or column has two ends, nothing enters the fit.
    std::vector<float> one(20, kDummy);
    one[7] = 4.0f;
    r = detrend(0, gridproc_test::write_grid(dir, "one.grd", l, one), dir.file("one_out.grd"));
    EXPECT_EQ(r.status, gridproc::kNoValidNode);
    EXPECT_EQ(r.mean, 4.0f);
    EXPECT_EQ(r.a, 4.0f);
    EXPECT_EQ(r.b, 0.0f);
    EXPECT_FALSE(geosoft_test::file_exists(dir.file("one_out.grd")));
    EXPECT_FALSE(geosoft_test::file_exists(dir.file("one_out_trend.grd")));
    // No valid node at all.
    r = detrend(1, gridproc_test::write_grid(dir, "none.grd", l, std::vector<float>(20, kDummy)), "");
    EXPECT_EQ(r.status, gridproc::kNoValidNode);
    EXPECT_EQ(r.mean, 0.0f);
}

// The plane z = 1 + x + 2 y on 3 x 3 nodes: at spacing 1 the determinant of
// the normal equations (324 for all nodes, 1200 for the edge nodes) is well
// above its floor of 1e-6 and the plane comes back; at spacing 0.005 it is
// d^4 as large (2.0e-7 and 7.5e-7), below the floor, and the fit gives the
// mean of the fitted values (1.015 both ways) with zero slopes.
TEST(GRID_DETREND_PLANE, TheDeterminantFloorDecidesBetweenThePlaneAndTheMean) {
    testsupport::TempDir dir;
    for (const double d : {1.0, 0.005})
        for (const int32_t option : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "spacing " << d << ", option " << option);
            const Lattice l{3, 3, 0.0, 0.0, d, d, 1};
            const auto ground = gridproc_test::ground_values(l, [](double x, double y) { return float(1 + x + 2 * y); });
            const Call r = detrend(option, gridproc_test::write_grid(dir, "p.grd", l, ground), "");
            ASSERT_EQ(r.status, 0);
            if (d == 1.0) {
                EXPECT_NEAR(r.a, 1.0, 1e-5);
                EXPECT_NEAR(r.b, 1.0, 1e-5);
                EXPECT_NEAR(r.c, 2.0, 1e-5);
            } else {
                EXPECT_NEAR(r.a, 1.015, 1e-6);
                EXPECT_EQ(r.b, 0.0f);
                EXPECT_EQ(r.c, 0.0f);
            }
        }
}

TEST(GRID_DETREND_PLANE, MissingAndShortInputsFailWithoutOutputs) {
    testsupport::TempDir dir;
    EXPECT_EQ(detrend(1, dir.file("missing.grd"), dir.file("o.grd")).status, gridproc::kInputUnusable);
    const Lattice l{5, 4};
    const std::string in = gridproc_test::write_grid(dir, "s.grd", l, std::vector<float>(20, 1.0f));
    std::filesystem::resize_file(in, 512 + 40);
    // The header reader already refuses a grid shorter than its header says.
    EXPECT_EQ(detrend(1, in, dir.file("o.grd")).status, gridproc::kInputUnusable);
    EXPECT_FALSE(geosoft_test::file_exists(dir.file("o.grd")));
    EXPECT_FALSE(geosoft_test::file_exists(dir.file("o_trend.grd")));
    // An output in a folder that does not exist.
    const std::string good = gridproc_test::write_grid(dir, "g.grd", l, std::vector<float>(20, 1.0f));
    EXPECT_EQ(detrend(1, good, dir.file("nofolder/o.grd")).status, gridproc::kFirstOutputFailed);
    // Nothing temporary is left beside the outputs.
    EXPECT_EQ(geosoft_test::temporary_files_in(dir.path()), 0);
}

} // namespace

namespace {

TEST(GRID_DETREND_OLD, ExactPlaneIsWrittenBottomFirstWithThePlaneAtValidNodes) {
    testsupport::TempDir dir;
    const Lattice l{10, 8, 0.0, 0.0, 4.0, 3.0, -2};
    std::vector<float> ground;
    // This form counts rows by their place in the file: the northern row, stored
    // first, lies at y = NY dy, so ground row r (from the south) at r dy.
    for (int r = 1; r <= l.ny; ++r)
        for (int c = 1; c <= l.nx; ++c) ground.push_back(float(7.0 + 0.3 * (c - 1) * l.dx - 0.2 * r * l.dy));
    for (int k : {0, 9, 33, 79}) ground[k] = kDummy;
    const std::string in = gridproc_test::write_grid(dir, "in.grd", l, ground);
    const std::string out = dir.file("old.out.grd");
    float mean = 0, a = 0, b = 0, c = 0;
    int32_t status = 9;
    GRID_DETREND_OLD(in.data(), int32_t(in.size()), out.data(), int32_t(out.size()), &mean, &a, &b, &c, &status);
    ASSERT_EQ(status, 0);
    EXPECT_NEAR(a, 7.0, 1e-3);
    EXPECT_NEAR(b, 0.3, 1e-5);
    EXPECT_NEAR(c, -0.2, 1e-5);
    EXPECT_EQ(geosoft_test::field<int32_t>(out, 16), 1);
    Lattice bottom_first = l;
    bottom_first.kx = 1;
    const auto detrended = gridproc_test::read_ground(out, bottom_first);
    const auto plane = gridproc_test::read_ground(dir.file("old_detrend.grd"), bottom_first);
    for (std::size_t k = 0; k < ground.size(); ++k) {
        if (ground[k] == kDummy) {
            EXPECT_EQ(detrended[k], kDummy);
            EXPECT_EQ(plane[k], kDummy);
        } else {
            EXPECT_NEAR(detrended[k], 0.0f, 1e-3);
            EXPECT_NEAR(plane[k], ground[k], 1e-3);
        }
    }
    // A missing input: -999 and nothing made.
    const std::string missing = dir.file("missing.grd"), out2 = dir.file("o2.grd");
    GRID_DETREND_OLD(missing.data(), int32_t(missing.size()), out2.data(), int32_t(out2.size()), &mean, &a, &b, &c,
                     &status);
    EXPECT_EQ(status, gridproc::kInputUnusable);
    EXPECT_FALSE(geosoft_test::file_exists(out2));
}

} // namespace
