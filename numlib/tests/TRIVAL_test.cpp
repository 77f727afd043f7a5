// TRIVAL, linear interpolation on the triangle table of DELTRI: the worked
// examples on the unit square, start triangles out of range, points at nodes
// and on edges, exact reproduction of a plane inside the triangulation and
// beyond it (extrapolated, with the same status as inside), SciPy's LinearNDInterpolator on the
// same points as an outside oracle, zero-area triangles, and corrupt tables
// that must end in a status instead of a walk without end.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "numlib/include/quantrel.h"
#include "numlib/tests/DeltriTesting.h"
#include "numlib/tests/LinearInterpolationOracle.h"
#include "testsupport/OracleCommand.h"
#include "numlib/triangulation/TRIVAL.h"
#include "testsupport/TempDir.h"

namespace {

using namespace deltri_testing;

// A triangle table with node values, as TRIVAL reads it.
struct Table {
    std::vector<double> x, y, z;
    int32_t ntri = 0;
    std::vector<int32_t> v, e;
};

struct Result {
    int32_t ier = 12345;
    int32_t itri = 0;
    float zp = 0.0f;
};

constexpr float kUntouched = -31.5f;

Result trival(const Table& t, double xp, double yp, int32_t itri) {
    Result r;
    r.itri = itri;
    r.zp = kUntouched;
    const int32_t ignored = 0;
    TRIVAL(&xp, &yp, &ignored, &ignored, t.x.data(), t.y.data(), t.z.data(), &t.ntri, t.v.data(), t.e.data(), &r.itri,
           &r.zp, &r.ier);
    return r;
}

// True when triangle ITRI of T holds (XP, YP), on its edges included: the
// point lies strictly right of none of its counterclockwise edges.
bool holds(const Table& t, int32_t itri, double xp, double yp) {
    const size_t c = static_cast<size_t>(3 * (itri - 1));
    for (size_t i = 0; i < 3; ++i) {
        const size_t a = static_cast<size_t>(t.v[c + i] - 1), b = static_cast<size_t>(t.v[c + (i + 1) % 3] - 1);
        if ((t.y[a] - yp) * (t.x[b] - xp) > (t.x[a] - xp) * (t.y[b] - yp)) return false;
    }
    return true;
}

bool on_boundary(const Table& t, int32_t itri) {
    const size_t c = static_cast<size_t>(3 * (itri - 1));
    return t.e[c] == 0 || t.e[c + 1] == 0 || t.e[c + 2] == 0;
}

// The unit-square table of DELTRI's worked example, Z = x + y.
Table unit_square() {
    return {{0, 1, 0, 1}, {0, 0, 1, 1}, {0, 1, 1, 2}, 2, {1, 4, 3, 2, 4, 1}, {2, 0, 0, 0, 1, 0}};
}

struct PointCase {
    std::string name;
    double xp, yp;
    int32_t itri_in;
    int32_t ier;
    float zp;
    int32_t itri_out;
};

TEST(TRIVAL, UnitSquareExamples) {
    const Table square = unit_square();
    const std::vector<PointCase> cases = {
        {"walks from triangle 2 into triangle 1", 0.25, 0.5, 0, 0, 0.75f, 1},
        {"start below 1 begins at NTRI", 0.25, 0.5, -4, 0, 0.75f, 1},
        {"start above NTRI begins at NTRI", 0.25, 0.5, 3, 0, 0.75f, 1},
        {"start in the right triangle stays", 0.25, 0.5, 1, 0, 0.75f, 1},
        {"at a node: the node's value", 1.0, 1.0, 0, 0, 2.0f, 2},
        {"on the diagonal: between its nodes", 0.5, 0.5, 1, 0, 1.0f, 1},
        {"on the boundary edge counts as inside", 0.5, 0.0, 0, 0, 0.5f, 2},
        {"outside: the boundary triangle's plane extended, status 0", 2.0, 0.0, 0, 0, 2.0f, 2},
        {"outside on the other side", -1.0, 0.5, 2, 0, -0.5f, 1},
    };
    for (const PointCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = trival(square, c.xp, c.yp, c.itri_in);
        EXPECT_EQ(r.ier, c.ier);
        EXPECT_FLOAT_EQ(r.zp, c.zp);
        EXPECT_EQ(r.itri, c.itri_out);
    }
}

// A plane over a survey area in UTM coordinates.
double plane(double x, double y) { return 812.5 + 0.0375 * (x - 431000.0) - 0.0125 * (y - 6950000.0); }

TEST(TRIVAL, ReproducesAPlaneInsideAndBeyondTheTriangulation) {
    const Points p = uniform_points(2000, 41, 431000.0, 6950000.0, 4000.0, 2500.0);
    const DeltriRun run = run_deltri_all(p);
    ASSERT_EQ(run.ier, 0);
    Table t{run.x, run.y, {}, run.ntri, run.v, run.e};
    for (int32_t k = 0; k < p.size(); ++k) t.z.push_back(plane(p.x[static_cast<size_t>(k)], p.y[static_cast<size_t>(k)]));

    // A walk along rows of query points, each starting at the previous triangle.
    std::mt19937_64 gen(42);
    std::uniform_real_distribution<double> ux(430500.0, 435500.0), uy(6949500.0, 6953000.0);
    int32_t itri = 0, inside = 0, outside = 0;
    for (int k = 0; k < 4000; ++k) {
        const double xp = ux(gen), yp = uy(gen);
        const Result r = trival(t, xp, yp, itri);
        ASSERT_EQ(r.ier, 0) << xp << " " << yp;
        const bool inside_triangle = holds(t, r.itri, xp, yp);
        const double expected = plane(xp, yp);
        // Exact to the rounding of the 4-byte result (extrapolation adds a little).
        EXPECT_NEAR(r.zp, expected, std::fabs(expected) * (inside_triangle ? 1.2e-7 : 1e-6)) << xp << " " << yp;
        const bool in_box = xp > 431400.0 && xp < 434600.0 && yp > 6950250.0 && yp < 6952250.0;
        if (in_box) {
            EXPECT_TRUE(inside_triangle) << xp << " " << yp;
        }
        if (inside_triangle) {
            ++inside;
        } else {
            ++outside;
            EXPECT_TRUE(on_boundary(t, r.itri)) << "not a boundary triangle";
        }
        itri = r.itri;
    }
    EXPECT_GT(inside, 1500);
    EXPECT_GT(outside, 1000);

    // At the nodes: the node's own value.
    for (int32_t k = 1; k <= p.size(); k += 37) {
        const size_t i = static_cast<size_t>(k - 1);
        const Result r = trival(t, t.x[i], t.y[i], itri);
        ASSERT_EQ(r.ier, 0);
        if (!holds(t, r.itri, t.x[i], t.y[i])) continue; // a node of a missing hull triangle only
        EXPECT_FLOAT_EQ(r.zp, static_cast<float>(t.z[i])) << "node " << k;
    }
}

TEST(TRIVAL, AgreesWithScipyLinearInterpolation) {
    ASSERT_TRUE(oracle::python_has_module("scipy.interpolate")) << "SciPy absent";
    const Points p = uniform_points(1500, 51, -2.0, 1.0, 4.0, 3.0);
    const DeltriRun run = run_deltri_all(p);
    ASSERT_EQ(run.ier, 0);
    Table t{run.x, run.y, {}, run.ntri, run.v, run.e};
    for (int32_t k = 0; k < p.size(); ++k) {
        const double x = p.x[static_cast<size_t>(k)], y = p.y[static_cast<size_t>(k)];
        t.z.push_back(std::sin(1.7 * x) * std::cos(1.3 * y) + 0.2 * x * x);
    }
    std::mt19937_64 gen(52);
    std::uniform_real_distribution<double> ux(-2.2, 2.2), uy(0.8, 4.2);
    std::vector<double> qx, qy;
    for (int k = 0; k < 3000; ++k) {
        qx.push_back(ux(gen));
        qy.push_back(uy(gen));
    }

    testsupport::TempDir dir;
    const auto values = numlib_tests::scipy_linear_interpolation(dir, p.x, p.y, t.z, qx, qy);
    ASSERT_TRUE(values.has_value()) << "the SciPy script failed or gave too few values";
    int32_t itri = 0;
    int compared = 0, left_out = 0;
    for (size_t k = 0; k < qx.size(); ++k) {
        const double expected = (*values)[k];
        const Result r = trival(t, qx[k], qy[k], itri);
        itri = r.itri;
        ASSERT_EQ(r.ier, 0) << qx[k] << " " << qy[k];
        const bool inside_triangle = holds(t, r.itri, qx[k], qy[k]);
        if (std::isnan(expected)) {
            // Outside the convex hull is outside the triangulated region too:
            // the value is extrapolated from a boundary triangle.
            EXPECT_FALSE(inside_triangle) << qx[k] << " " << qy[k];
            EXPECT_TRUE(on_boundary(t, r.itri)) << qx[k] << " " << qy[k];
        } else if (inside_triangle) {
            EXPECT_NEAR(r.zp, expected, 3e-7 * (std::fabs(expected) + 1.0)) << qx[k] << " " << qy[k];
            ++compared;
        } else {
            // Inside the hull but in a thin hull triangle that DELTRI leaves out.
            EXPECT_TRUE(on_boundary(t, r.itri)) << qx[k] << " " << qy[k];
            ++left_out;
        }
    }
    EXPECT_GT(compared, 2300);
    EXPECT_LT(left_out, 60);
}

TEST(TRIVAL, ZeroAreaTriangleGivesItsStatus) {
    const Table line{{0, 1, 2}, {0, 1, 2}, {5, 6, 7}, 1, {1, 2, 3}, {0, 0, 0}};
    for (const auto& [xp, yp] : {std::pair{0.5, 0.5}, std::pair{0.0, 1.0}}) {
        const Result r = trival(line, xp, yp, 0);
        EXPECT_EQ(r.ier, triangulation::kTrivalZeroArea);
        EXPECT_EQ(r.itri, 1);
        EXPECT_EQ(r.zp, kUntouched);
    }
}

struct CorruptCase {
    std::string name;
    Table table;
    int32_t ier;
};

TEST(TRIVAL, CorruptTableEndsInAStatusInsteadOfWalkingForEver) {
    // The point (2, 0), from triangle 2, lies right of triangle 2's first edge
    // (a boundary edge) and of triangle 1's first edge (towards triangle 2).
    Table cycle = unit_square();
    cycle.e[3] = 1; // triangle 2's first edge now leads back to triangle 1
    Table beyond = unit_square();
    beyond.e[3] = 3;
    Table negative = unit_square();
    negative.e[3] = -1;
    Table no_corner = unit_square();
    no_corner.v[3 + 1] = 0;
    Table empty = unit_square();
    empty.ntri = 0;
    const std::vector<CorruptCase> cases = {
        {"two triangles that send the walk to each other", cycle, triangulation::kTrivalCorruptTable},
        {"a neighbour above NTRI", beyond, triangulation::kTrivalCorruptTable},
        {"a negative neighbour", negative, triangulation::kTrivalCorruptTable},
        {"a corner numbered 0", no_corner, triangulation::kTrivalCorruptTable},
        {"no triangle", empty, triangulation::kTrivalNoTriangles},
    };
    for (const CorruptCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = trival(c.table, 2.0, 0.0, 2);
        EXPECT_EQ(r.ier, c.ier);
        EXPECT_EQ(r.itri, 2);
        EXPECT_EQ(r.zp, kUntouched);
    }

    // A long cycle through a real table: every neighbour entry shifted to the
    // next triangle, so no walk that leaves its start can be trusted.
    const Points p = uniform_points(500, 61);
    const DeltriRun run = run_deltri_all(p);
    ASSERT_EQ(run.ier, 0);
    Table shifted{run.x, run.y, std::vector<double>(p.x.size(), 1.0), run.ntri, run.v, run.e};
    for (int32_t& u : shifted.e)
        if (u != 0) u = u % run.ntri + 1;
    int statuses = 0;
    for (int k = 0; k < 200; ++k) {
        const Result r = trival(shifted, 0.005 * k, 1.0 - 0.004 * k, 1);
        EXPECT_TRUE(r.ier == 0 || r.ier == triangulation::kTrivalCorruptTable)
            << r.ier;
        if (r.ier == triangulation::kTrivalCorruptTable) ++statuses;
    }
    EXPECT_GT(statuses, 0);
}

} // namespace
