// The block-model cell interpolators: linear models reproduced, the cubic
// against an independent tensor evaluation in the Catmull-Rom weight form, the
// linear one against SciPy's RegularGridInterpolator, bounds, the cell
// indices, missing cells and corners, the value transforms and single-cell axes.
#include <gtest/gtest.h>

#include <array>

#include <cmath>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "numlib/interp/CubicSpline.h"
#include "testsupport/OracleCommand.h"
#include "quantrel.h"
#include "testsupport/TempDir.h"

namespace {

constexpr float kEmpty = -1e32f;

enum class Routine { cubic, linear, old };

struct Mesh {
    int32_t nx, ny, nz;
    std::vector<double> xb, yb, zb, xc, yc, zc;
    std::vector<float> v;
    int32_t pad[6] = {0, 0, 0, 0, 0, 0};

    // Cells of the given widths from (x0, y0) and down from the top z0.
    Mesh(std::vector<double> wx, std::vector<double> wy, std::vector<double> wz, double x0 = 100.0,
         double y0 = -20.0, double z0 = 500.0)
        : nx(static_cast<int32_t>(wx.size())), ny(static_cast<int32_t>(wy.size())), nz(static_cast<int32_t>(wz.size())) {
        auto build = [](const std::vector<double>& w, double start, double sign, std::vector<double>& b,
                        std::vector<double>& c) {
            b.push_back(start);
            for (double d : w) {
                c.push_back(b.back() + sign * d / 2);
                b.push_back(b.back() + sign * d);
            }
        };
        build(wx, x0, 1, xb, xc);
        build(wy, y0, 1, yb, yc);
        build(wz, z0, -1, zb, zc);
        v.assign(static_cast<std::size_t>(nx * ny * nz), 0.0f);
    }
    float& at(int32_t i, int32_t j, int32_t k) { return v[static_cast<std::size_t>(((k - 1) * ny + (j - 1)) * nx + (i - 1))]; }
    void fill(const std::function<double(double, double, double)>& f) {
        for (int32_t k = 1; k <= nz; ++k)
            for (int32_t j = 1; j <= ny; ++j)
                for (int32_t i = 1; i <= nx; ++i) at(i, j, k) = static_cast<float>(f(xc[i - 1], yc[j - 1], zc[k - 1]));
    }

    struct Result {
        float value;
        int32_t ix, iy, iz;
    };
    Result call(Routine r, int32_t mode, double x, double y, double z, int32_t core = 0) const {
        Result out{0.0f, -5, -5, -5};
        const auto f = r == Routine::cubic    ? BICUBIC_CELL_INTERPOLATION
                       : r == Routine::linear ? BILINEAR_CELL_INTERPOLATION
                                              : BICUBIC_CELL_INTERPOLATION_OLD;
        f(&mode, &core, &x, &y, &z, &nx, &ny, &nz, xb.data(), yb.data(), zb.data(), xc.data(), yc.data(), zc.data(),
          v.data(), nullptr, &pad[0], &pad[1], &pad[2], &pad[3], &pad[4], &pad[5], &out.ix, &out.iy, &out.iz,
          &out.value);
        return out;
    }
};

double linear_field(double x, double y, double z) { return 3.0 + 0.02 * x - 0.05 * y + 0.01 * z; }

TEST(BlockCellInterpolation, LinearModelReproduced) {
    Mesh m(std::vector<double>(8, 10.0), std::vector<double>(7, 20.0), std::vector<double>(9, 5.0));
    m.fill(linear_field);
    std::mt19937 random(5);
    for (int k = 0; k < 300; ++k) {
        // Between the outermost centres for the linear routine.
        std::uniform_real_distribution<double> x(m.xc.front(), m.xc.back()), y(m.yc.front(), m.yc.back()),
            z(m.zc.back(), m.zc.front());
        const double px = x(random), py = y(random), pz = z(random);
        EXPECT_NEAR(m.call(Routine::linear, 1, px, py, pz).value, linear_field(px, py, pz), 1e-5);
        // Where all 64 neighbours lie inside: between centres 2 and N-1.
        std::uniform_real_distribution<double> xi(m.xc[1], m.xc[6]), yi(m.yc[1], m.yc[5]), zi(m.zc[7], m.zc[1]);
        const double qx = xi(random), qy = yi(random), qz = zi(random);
        EXPECT_NEAR(m.call(Routine::cubic, 1, qx, qy, qz).value, linear_field(qx, qy, qz), 1e-5);
        EXPECT_NEAR(m.call(Routine::old, 1, qx, qy, qz).value, linear_field(qx, qy, qz), 1e-4);
    }
    // At a centre the cubic routine returns the cell's value exactly.
    EXPECT_EQ(m.call(Routine::cubic, 1, m.xc[3], m.yc[2], m.zc[4]).value, m.at(4, 3, 5));
    interp::reset_interval_memory();
}

// Catmull-Rom weights of Keys' cubic convolution (a = -0.5).
std::array<double, 4> weights(double t) {
    return {-0.5 * t * t * t + t * t - 0.5 * t, 1.5 * t * t * t - 2.5 * t * t + 1, -1.5 * t * t * t + 2 * t * t + 0.5 * t,
            0.5 * t * t * t - 0.5 * t * t};
}

TEST(BlockCellInterpolation, CubicAgreesWithTensorWeightForm) {
    Mesh m({10, 12, 9, 11, 10, 14, 10}, {20, 18, 25, 20, 22, 20}, {5, 6, 4, 5, 7, 5, 6});
    m.fill([](double x, double y, double z) { return std::sin(x / 17.0) * std::cos(y / 29.0) + 0.001 * z * z; });
    std::mt19937 random(8);
    for (int n = 0; n < 200; ++n) {
        std::uniform_real_distribution<double> x(m.xc[1], m.xc[5]), y(m.yc[1], m.yc[4]), z(m.zc[5], m.zc[1]);
        const double px = x(random), py = y(random), pz = z(random);
        auto lower = [](const std::vector<double>& c, double q, bool inc) {
            std::size_t i = 0;
            while (i + 2 < c.size() && (inc ? q >= c[i + 1] : q <= c[i + 1])) ++i;
            return i;
        };
        const std::size_t i = lower(m.xc, px, true), j = lower(m.yc, py, true), k = lower(m.zc, pz, false);
        const auto wx = weights((px - m.xc[i]) / (m.xc[i + 1] - m.xc[i]));
        const auto wy = weights((py - m.yc[j]) / (m.yc[j + 1] - m.yc[j]));
        const auto wz = weights((pz - m.zc[k]) / (m.zc[k + 1] - m.zc[k]));
        double expected = 0.0;
        for (int a = 0; a < 4; ++a)
            for (int b = 0; b < 4; ++b)
                for (int c = 0; c < 4; ++c)
                    expected += wx[a] * wy[b] * wz[c] *
                                m.at(static_cast<int32_t>(i) + a, static_cast<int32_t>(j) + b, static_cast<int32_t>(k) + c);
        EXPECT_NEAR(m.call(Routine::cubic, 1, px, py, pz).value, expected, 4e-7 * std::fabs(expected)) << px << " " << py << " " << pz;
        EXPECT_NEAR(m.call(Routine::old, 1, px, py, pz).value, expected, 2e-6 * std::fabs(expected)) << px << " " << py << " " << pz;
    }
    interp::reset_interval_memory();
}

// SciPy's trilinear interpolation on unequal cells and random values.
TEST(BlockCellInterpolation, LinearAgreesWithScipyRegularGridInterpolator) {
    Mesh m({10, 15, 8, 12, 10, 20}, {30, 20, 25, 10, 20}, {5, 10, 8, 6, 7, 5});
    std::mt19937 random(21);
    std::uniform_real_distribution<double> value(-50.0, 80.0);
    for (float& v : m.v) v = static_cast<float>(value(random));
    std::vector<std::array<double, 3>> points;
    std::uniform_real_distribution<double> x(m.xc.front(), m.xc.back()), y(m.yc.front(), m.yc.back()),
        z(m.zc.back(), m.zc.front());
    for (int k = 0; k < 500; ++k) points.push_back({x(random), y(random), z(random)});

    testsupport::TempDir dir;
    std::ostringstream text;
    text.precision(17);
    auto line = [&](const auto& values) {
        for (double q : values) text << q << ' ';
        text << '\n';
    };
    line(m.xc);
    line(m.yc);
    line(m.zc);
    line(m.v);
    for (const auto& p : points) text << p[0] << ' ' << p[1] << ' ' << p[2] << '\n';
    const std::string data = dir.write("mesh.txt", text.str());
    const std::string script = R"PY(
import sys
import numpy as np
from scipy.interpolate import RegularGridInterpolator
lines = open(sys.argv[1]).read().split("\n")
xc, yc, zc = (np.array([float(v) for v in lines[k].split()]) for k in range(3))
v = np.array([float(q) for q in lines[3].split()]).reshape(len(zc), len(yc), len(xc))
pts = np.array([[float(q) for q in l.split()] for l in lines[4:] if l.strip()])
# z centres run downwards: give SciPy increasing axes.
f = RegularGridInterpolator((zc[::-1], yc, xc), v[::-1, :, :], method="linear")
out = f(np.column_stack([pts[:, 2], pts[:, 1], pts[:, 0]]))
print("\n".join(repr(float(q)) for q in out))
)PY";
    const auto out = oracle::run_python(dir, script, "'" + data + "'");
    ASSERT_TRUE(out.has_value()) << "scipy oracle did not run";
    std::istringstream lines(*out);
    for (const auto& p : points) {
        double expected = 0.0;
        ASSERT_TRUE(lines >> expected);
        EXPECT_NEAR(m.call(Routine::linear, 1, p[0], p[1], p[2]).value, expected, 2e-5 * (1 + std::fabs(expected)));
    }
    interp::reset_interval_memory();
}

TEST(BlockCellInterpolation, ModeZeroNamesTheContainingCell) {
    Mesh m(std::vector<double>(4, 10.0), std::vector<double>(3, 10.0), std::vector<double>(5, 10.0));
    m.fill(linear_field);
    m.at(3, 2, 4) = 42.5f;
    const double x = 125.0, y = -5.0, z = 465.0; // cell (3, 2, 4)
    for (Routine r : {Routine::cubic, Routine::linear, Routine::old}) {
        const auto out = m.call(r, 0, x, y, z);
        EXPECT_EQ(out.value, 42.5f);
        EXPECT_EQ(out.ix, 3);
        EXPECT_EQ(out.iy, 2);
        EXPECT_EQ(out.iz, 4);
    }
    interp::reset_interval_memory();
}

TEST(BlockCellInterpolation, BoundsOfTheMeshAndItsCore) {
    Mesh m(std::vector<double>(5, 10.0), std::vector<double>(5, 10.0), std::vector<double>(5, 10.0));
    m.fill(linear_field);
    const double x_end = m.xb.back(), y_mid = m.yc[2], z_mid = m.zc[2];
    // 0.0005 outside: served by the cubic routine (last cell), not by the linear one.
    auto cubic = m.call(Routine::cubic, 0, x_end + 0.0005, y_mid, z_mid);
    EXPECT_EQ(cubic.ix, 5);
    EXPECT_NE(cubic.value, kEmpty);
    EXPECT_EQ(m.call(Routine::cubic, 1, x_end + 0.002, y_mid, z_mid).value, kEmpty);
    EXPECT_EQ(m.call(Routine::linear, 1, x_end + 0.0005, y_mid, z_mid).value, kEmpty);
    // The linear routine rejects the last boundaries themselves and the top.
    EXPECT_EQ(m.call(Routine::linear, 1, x_end, y_mid, z_mid).value, kEmpty);
    EXPECT_EQ(m.call(Routine::linear, 1, m.xc[2], m.yb.back(), z_mid).value, kEmpty);
    EXPECT_EQ(m.call(Routine::linear, 1, m.xc[2], y_mid, m.zb.front()).value, kEmpty);
    EXPECT_NE(m.call(Routine::linear, 1, m.xc[2], y_mid, m.zb.back()).value, kEmpty);
    // The core: one padding cell on every side.
    for (int32_t& p : m.pad) p = 1;
    for (Routine r : {Routine::cubic, Routine::linear, Routine::old}) {
        EXPECT_EQ(m.call(r, 1, m.xc[0], y_mid, z_mid, 1).value, kEmpty);
        EXPECT_EQ(m.call(r, 1, m.xc[2], y_mid, m.zc[4], 1).value, kEmpty);
        EXPECT_NE(m.call(r, 1, m.xc[2], y_mid, z_mid, 1).value, kEmpty);
    }
    // Padding below 0 or beyond the mesh leaves no core (and reads no boundary outside the tables).
    for (int side = 0; side < 6; ++side) {
        SCOPED_TRACE(side);
        for (int32_t& p : m.pad) p = 0;
        m.pad[side] = side % 2 ? 6 : -1;
        for (Routine r : {Routine::cubic, Routine::linear, Routine::old})
            EXPECT_EQ(m.call(r, 1, m.xc[2], y_mid, z_mid, 1).value, kEmpty);
    }
    // A core of no layers (the padding meets): the plane between them is the core.
    for (int32_t& p : m.pad) p = 0;
    m.pad[4] = 2;
    m.pad[5] = 3;
    for (Routine r : {Routine::cubic, Routine::old})
        EXPECT_NE(m.call(r, 1, m.xc[2], y_mid, m.zb[2], 1).value, kEmpty) << static_cast<int>(r);
    m.pad[5] = 4;
    for (Routine r : {Routine::cubic, Routine::old})
        EXPECT_EQ(m.call(r, 1, m.xc[2], y_mid, m.zb[2], 1).value, kEmpty) << static_cast<int>(r);
    for (int32_t& p : m.pad) p = 0;
    // An argument that is not there: no value, in every routine.
    for (Routine r : {Routine::cubic, Routine::linear, Routine::old})
        for (int missing = -1; missing < 23; ++missing) {
            SCOPED_TRACE(missing);
            const auto f = r == Routine::cubic    ? BICUBIC_CELL_INTERPOLATION
                           : r == Routine::linear ? BILINEAR_CELL_INTERPOLATION
                                                  : BICUBIC_CELL_INTERPOLATION_OLD;
            const auto p = [missing](int k, auto* q) -> decltype(q) { return k == missing ? nullptr : q; };
            const int32_t mode = 1, core = 0, zero = 0;
            const double px = m.xc[2], py = y_mid, pz = z_mid;
            int32_t ix = 0, iy = 0, iz = 0;
            float value = 0.0f;
            f(p(0, &mode), p(1, &core), p(2, &px), p(3, &py), p(4, &pz), p(5, &m.nx), p(6, &m.ny), p(7, &m.nz),
              p(8, m.xb.data()), p(9, m.yb.data()), p(10, m.zb.data()), p(11, m.xc.data()), p(12, m.yc.data()),
              p(13, m.zc.data()), p(14, m.v.data()), nullptr, p(15, &zero), p(16, &zero), p(17, &zero),
              p(18, &zero), p(19, &zero), p(20, &zero), p(21, &ix), p(22, &iy), p(23, &iz), &value);
            if (missing < 0)
                EXPECT_NEAR(value, linear_field(px, py, pz), 1e-4) << static_cast<int>(r);
            else
                EXPECT_EQ(value, kEmpty) << static_cast<int>(r);
        }
    interp::reset_interval_memory();
}

TEST(BlockCellInterpolation, MissingCellsAndCorners) {
    Mesh m(std::vector<double>(4, 10.0), std::vector<double>(4, 10.0), std::vector<double>(4, 10.0));
    m.fill(linear_field);
    const float blank = -5e31f;
    m.at(2, 2, 2) = blank;
    const double x = m.xc[1] + 1.0, y = m.yc[1] + 1.0, z = m.zc[1] - 1.0; // inside cell (2, 2, 2)
    EXPECT_EQ(m.call(Routine::cubic, 1, x, y, z).value, blank);
    EXPECT_EQ(m.call(Routine::linear, 1, x, y, z).value, kEmpty);

    // Linear, only the base corner valid: its value. Cell (2,2,2) holds the point,
    // its lower centres are (2,2,2), the corners reach (3,3,3).
    Mesh b(std::vector<double>(4, 10.0), std::vector<double>(4, 10.0), std::vector<double>(4, 10.0));
    for (float& v : b.v) v = blank;
    b.at(2, 2, 2) = 7.0f;
    const auto only_base = b.call(Routine::linear, 1, x, y, z);
    EXPECT_EQ(only_base.value, 7.0f);
    EXPECT_EQ(only_base.ix, 2);
    // An x-edge pair beside it: extrapolated from the base corner with that edge's gradient.
    b.at(2, 3, 3) = 1.0f;
    b.at(3, 3, 3) = 4.0f; // gradient (4 - 1) / 10 along x
    EXPECT_NEAR(b.call(Routine::linear, 1, x, y, z).value, 7.0f + 0.3f * 1.0f, 1e-6);
    // Without the base corner the partial form has nothing to start from.
    b.at(2, 2, 2) = blank;
    b.at(3, 2, 2) = 9.0f;
    const double x2 = m.xc[2] - 1.0; // cell 3 but lower centre 2
    EXPECT_EQ(b.call(Routine::linear, 1, x2, y, z).value, kEmpty);
    // A y-edge pair alone: the base corner moved by its gradient, (6 - 2) / 10.
    Mesh d(std::vector<double>(4, 10.0), std::vector<double>(4, 10.0), std::vector<double>(4, 10.0));
    for (float& v : d.v) v = blank;
    d.at(2, 2, 2) = 7.0f;
    d.at(3, 2, 3) = 2.0f;
    d.at(3, 3, 3) = 6.0f;
    EXPECT_NEAR(d.call(Routine::linear, 1, x, y, z).value, 7.0f + 0.4f * 1.0f, 1e-6);
    // An x pair from the base corner and a z pair: -0.4 per unit east, and
    // (8 - 3) over centres 10 apart downwards, -0.5 per unit up.
    for (float& v : d.v) v = blank;
    d.at(2, 2, 2) = 7.0f;
    d.at(3, 2, 2) = 3.0f;
    d.at(3, 2, 3) = 8.0f;
    EXPECT_NEAR(d.call(Routine::linear, 1, x, y, z).value, 7.0f - 0.4f * 1.0f - 0.5f * -1.0f, 1e-6);
    interp::reset_interval_memory();
}

// The cubic routine repairs each vertical line of four values: a missing
// second value takes the point's own cell value, then the third takes the
// second, the first the second and the fourth the third. The result is that
// of the mesh so repaired, for a missing cell at each place of a line.
TEST(BlockCellInterpolation, CubicRepairsEachVerticalLine) {
    const auto field = [](double x, double y, double z) {
        return 3.0 + 0.02 * x - 0.05 * y + 0.01 * z + 4e-4 * (x - 100.0) * (z - 470.0) + 3e-4 * y * y;
    };
    struct Case {
        std::vector<int32_t> layers;             // missing layers of the line at column 4, row 4
        std::vector<std::array<int32_t, 2>> set; // layer takes layer (0: the point's own cell)
    };
    // The point lies in cell (3, 3, 3) below its centre: the line runs over layers 2 to 5.
    const std::vector<Case> cases{
        {{3}, {{3, 0}}}, {{4}, {{4, 3}}}, {{2}, {{2, 3}}}, {{5}, {{5, 4}}}, {{3, 4}, {{3, 0}, {4, 0}}},
        {{2, 5}, {{2, 3}, {5, 4}}},
    };
    for (std::size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(k);
        Mesh hole(std::vector<double>(6, 10.0), std::vector<double>(6, 10.0), std::vector<double>(6, 10.0));
        hole.fill(field);
        Mesh repaired = hole;
        const double x = hole.xc[2] + 1.5, y = hole.yc[2] + 2.0, z = hole.zc[2] - 2.5;
        const float whole = hole.call(Routine::cubic, 1, x, y, z).value;
        const float own = hole.at(3, 3, 3);
        for (int32_t layer : cases[k].layers) hole.at(4, 4, layer) = -5e31f;
        for (const auto& s : cases[k].set) repaired.at(4, 4, s[0]) = s[1] == 0 ? own : repaired.at(4, 4, s[1]);
        const float expected = repaired.call(Routine::cubic, 1, x, y, z).value;
        EXPECT_GT(std::fabs(expected - whole), 1e-4); // the repair changes the value
        EXPECT_EQ(hole.call(Routine::cubic, 1, x, y, z).value, expected);
    }
    interp::reset_interval_memory();
}

TEST(BlockCellInterpolation, LinearAboveTheTopCentreTakesTheTopLayer) {
    Mesh m(std::vector<double>(3, 10.0), std::vector<double>(3, 10.0), std::vector<double>(3, 10.0));
    m.fill(linear_field);
    const double x = m.xc[0] + 3.0, y = m.yc[1] + 2.0, z = m.zc[0] + 2.0;
    EXPECT_NEAR(m.call(Routine::linear, 1, x, y, z).value, linear_field(x, y, m.zc[0]), 1e-5);
    interp::reset_interval_memory();
}

TEST(BlockCellInterpolation, TransformedModes) {
    Mesh m(std::vector<double>(5, 10.0), std::vector<double>(5, 10.0), std::vector<double>(5, 10.0));
    for (float& v : m.v) v = 100.0f;
    const double x = m.xc[2] + 2.5, y = m.yc[1] + 4.0, z = m.zc[2] - 3.0;
    EXPECT_NEAR(m.call(Routine::linear, 2, x, y, z).value, 100.0f, 1e-4);
    EXPECT_NEAR(m.call(Routine::cubic, 2, x, y, z).value, 100.0f, 1e-4);
    EXPECT_NEAR(m.call(Routine::old, 2, x, y, z).value, 100.0f, 1e-3);
    // A non-positive corner enters the linear routine as 1e-8.
    for (float& v : m.v) v = 0.0f;
    EXPECT_NEAR(m.call(Routine::linear, 2, x, y, z).value, 1e-8f, 1e-12);
    // Values of both signs through asinh and back.
    m.fill([](double px, double, double) { return px - 125.0; });
    const float signed_value = m.call(Routine::cubic, 3, m.xc[2], m.yc[2], m.zc[2]).value;
    EXPECT_NEAR(signed_value, 0.0f, 1e-4);
    interp::reset_interval_memory();
}

TEST(BlockCellInterpolation, SingleCellAxisGivesItsOwnValue) {
    Mesh m(std::vector<double>(1, 10.0), std::vector<double>(4, 10.0), std::vector<double>(1, 10.0));
    m.fill([](double, double y, double) { return 2.0 * y; });
    const double x = m.xc[0] + 3.0, y = m.yc[1] + 2.5, z = m.zc[0] - 2.0;
    for (Routine r : {Routine::cubic, Routine::linear, Routine::old}) {
        const auto out = m.call(r, 1, x, y, z);
        EXPECT_NEAR(out.value, 2.0 * y, 1e-4) << static_cast<int>(r);
        EXPECT_GE(out.ix, 1);
        EXPECT_GE(out.iz, 1);
    }
    interp::reset_interval_memory();
}

} // namespace
