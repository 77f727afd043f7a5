// The multigrid B-spline kernels: level counts, the plane start (also on data
// along one line), values to coefficients and refinement reproducing what a
// quadratic spline must reproduce, the worked relaxation and misfit examples,
// the first level's two-points-per-node rule, and the normal equations,
// refinement, coefficient solve and one relaxation sweep against a small
// numpy reimplementation written from the definitions (the smoothing operator
// built there as half the Hessian of the curvature energy, not from the stencil).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/OracleCommand.h"
#include "numlib/triangulation/Spln2g8.h"
#include "numlib/triangulation/SplineKernels.h"

namespace {

using namespace triangulation;

using Scratch = SplnScratchFile;

// An anonymous scratch file holding the records (x, y, z).
Scratch scratch_of(const std::vector<float>& xyz) {
    // The stream is left positioned after the last record, so whatever reads it must first move
    // back to the start.
    Scratch f(std::tmpfile());
    std::fwrite(xyz.data(), sizeof(float), xyz.size(), f.get());
    // C requires a flush or a reposition between writing and reading on one stream; without it the
    // records could still sit in the buffer.
    std::fflush(f.get());
    return f;
}

// All zero, with one ghost row or column beyond each edge: nodes are rows 1 to ny and columns 1 to
// nx, ghosts are row 0, row ny + 1, column 0 and column nx + 1.
std::vector<float> lattice(int32_t nx, int32_t ny) { return std::vector<float>(spline_lattice_nodes(nx, ny), 0.0f); }

// Element (r, s) of a lattice stored row by row with width nx + 2. For nx = 6, (0, 3) is element 3
// and (1, 0) is element 8. The caller passes the nx the lattice was made with; nothing checks r
// and s.
float& at(std::vector<float>& c, int32_t nx, int32_t r, int32_t s) {
    return c[static_cast<std::size_t>(r) * (nx + 2) + s];
}

// Spacings double from the finest to the coarsest and are listed coarsest first. The cases place
// the limit between 9 and 10 nodes on the shorter side: 17 nodes would shrink to 9 at spacing 2
// and stay on one level, 18 shrink to 10 and get two. Spacing 1 is kept however small the lattice
// is, as 2 x 2 shows.
TEST(SplineKernels, LevelCounts) {
    struct Case {
        int32_t nx, ny;
        std::vector<double> spacings;
    };
    // For 1001 nodes spacing 64 still gives 17 nodes, since 1000 / 64 rounds up to 16 intervals,
    // while spacing 128 would give 8 intervals and 9 nodes.
    const Case cases[] = {
        {100, 40, {4, 2, 1}}, // spacing 8 would leave 6 rows; spacing 4 has 26 x 11 nodes
        {40, 100, {4, 2, 1}},
        {17, 200, {1}}, // spacing 2 would leave 9 nodes
        {18, 18, {2, 1}},
        {2, 2, {1}},
        {1001, 1001, {64, 32, 16, 8, 4, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.nx) + " x " + std::to_string(c.ny));
        int32_t nlev = 0;
        double htab[kSplineMaxLevels] = {};
        SPLINE_LEVELS(1.0, c.nx, 1.0, c.ny, 1.0, nlev, htab, kSplineMaxLevels);
        // Fatal on a mismatch, because the loop after it indexes c.spacings up to nlev. The
        // spacings are powers of two, exact in a double, so they compare with plain equality.
        ASSERT_EQ(nlev, static_cast<int32_t>(c.spacings.size()));
        for (int32_t l = 0; l < nlev; ++l) EXPECT_EQ(htab[l], c.spacings[static_cast<std::size_t>(l)]);
    }
    // Intervals round up, so the coarse lattice reaches at least as far as the fine one: 99 / 4
    // gives 25 intervals and 26 nodes, 39 / 4 gives 10 intervals and 11 nodes.
    EXPECT_EQ(spline_level_nodes(99, 4), 26);
    EXPECT_EQ(spline_level_nodes(39, 4), 11);
    // The level limit holds.
    int32_t nlev = 0;
    // With room for three levels the coarse end is dropped and the finest kept: 4, 2, 1.
    double htab[kSplineMaxLevels] = {};
    SPLINE_LEVELS(1.0, 100000, 1.0, 100000, 1.0, nlev, htab, 3);
    EXPECT_EQ(nlev, 3);
    EXPECT_EQ(htab[0], 4.0);
}

// Three point sets of falling rank go through the same start: a full plane, a line that leaves one
// slope open, and a single place that leaves both open.
TEST(SplineKernels, PlaneStartFitsAPlaneAndStaysFiniteOnALine) {
    // Points on z = 2 + 0.5 x - 0.25 y: the plane itself at every node.
    const double pts[][2] = {{0, 0}, {7, 1}, {3, 9}, {12, 4}, {5.5, 6.25}};
    // Builds the least-squares sums for z = a + b x + c y. The symmetric matrix is packed with its
    // diagonal first (count, sum of x squared, sum of y squared); the sum of x is at 3, of xy at 4
    // and of y at 6, while index 5 is not written here. v holds the sums of z, xz and yz.
    auto sums_of = [](const std::vector<std::array<double, 3>>& p) {
        SplinePointSums s;
        for (const auto& q : p) {
            s.m[0] += 1;
            s.m[1] += q[0] * q[0];
            s.m[2] += q[1] * q[1];
            s.m[3] += q[0];
            s.m[4] += q[0] * q[1];
            s.m[6] += q[1];
            s.v[0] += q[2];
            s.v[1] += q[0] * q[2];
            s.v[2] += q[1] * q[2];
        }
        return s;
    };
    std::vector<std::array<double, 3>> plane;
    for (const auto& p : pts) plane.push_back({p[0], p[1], 2 + 0.5 * p[0] - 0.25 * p[1]});
    SplinePointSums s = sums_of(plane);
    const int32_t nx = 7, ny = 6;
    const double h = 2.0;
    std::vector<float> c = lattice(nx, ny);
    // The call replaces the right-hand side s.v by the solution (constant, x slope, y slope),
    // which the checks read. The sums are therefore used up and must be built again before another
    // call.
    SPLINE_PLANE_START(c.data(), nx, ny, h, s.m, s.v);
    EXPECT_NEAR(s.v[0], 2.0, 1e-6);
    EXPECT_NEAR(s.v[1], 0.5, 1e-7);
    EXPECT_NEAR(s.v[2], -0.25, 1e-7);
    // Ghosts are checked too. Node (r, col) lies at x = (col - 1) h, y = (r - 1) h, so ghost
    // column 0 is at x = -2 and row 1 there holds 2 - 1 = 1. Coefficients of a linear function
    // equal its values, because (c(-1) + 6 c(0) + c(+1)) / 8 gives back c(0).
    for (int32_t r = 0; r <= ny + 1; ++r)
        for (int32_t col = 0; col <= nx + 1; ++col)
            EXPECT_NEAR(at(c, nx, r, col), 2 + 0.5 * (col - 1) * h - 0.25 * (r - 1) * h, 1e-5);

    // Points along one line (here x = y): the slope across the line is not
    // determined; the start stays finite and fits the data on the line.
    std::vector<std::array<double, 3>> line;
    for (double t : {1.0, 2.5, 4.0, 8.0}) line.push_back({t, t, 10 + t});
    s = sums_of(line);
    SPLINE_PLANE_START(c.data(), nx, ny, h, s.m, s.v);
    for (float v : c) ASSERT_TRUE(std::isfinite(v));
    // The two slopes can't be checked one by one, as many pairs fit equally well; their sum along
    // x = y can. At t = 4 the data value is 10 + 4 = 14.
    EXPECT_NEAR(s.v[0] + s.v[1] * 4.0 + s.v[2] * 4.0, 14.0, 1e-5);
    // All points at one place: the mean.
    std::vector<std::array<double, 3>> same = {{3, 3, 1}, {3, 3, 2}, {3, 3, 6}};
    // With no spread in x or y both slopes must come out flat, so every coefficient is (1 + 2 + 6)
    // / 3 = 3.
    s = sums_of(same);
    SPLINE_PLANE_START(c.data(), nx, ny, h, s.m, s.v);
    for (float v : c) EXPECT_NEAR(v, 3.0f, 1e-5f);
}

// The spline of lattice c at node (r, s): (c(-1) + 6 c(0) + c(+1)) / 8 both ways.
double at_node(const std::vector<float>& c, int32_t nx, int32_t r, int32_t s) {
    // Offsets 0, 0 mean the node itself. The Python weights(t) below measure from the cell's edge
    // instead and meet the same point at t = 0.5, where they give 1/8, 6/8, 1/8.
    return spline_value(c.data(), nx, r, s, 0.0, 0.0);
}

// Writes values at the nodes, converts them in place and evaluates the spline at the same nodes.
// Evaluation at an edge node reads the ghosts, so the check also fails if the conversion leaves
// them unset.
TEST(SplineKernels, ValuesToCoefficientsInterpolatesAndKeepsLinearValues) {
    const int32_t nx = 9, ny = 7;
    // Two work entries for each node of the longer side, here 9.
    std::vector<float> work(2 * 9);
    std::vector<float> c = lattice(nx, ny);
    for (int32_t r = 1; r <= ny; ++r)
        for (int32_t s = 1; s <= nx; ++s) at(c, nx, r, s) = static_cast<float>((s - 1) * (s - 1) + 10 * (r - 1));
    SPLINE_VALUES_TO_COEFFICIENTS(c.data(), nx, ny, work.data());
    // The largest value is 64 + 60 = 124, where neighbouring floats are about 7.6e-6 apart, so
    // 2e-5 allows fewer than three float steps.
    for (int32_t r = 1; r <= ny; ++r)
        for (int32_t s = 1; s <= nx; ++s)
            EXPECT_NEAR(at_node(c, nx, r, s), (s - 1) * (s - 1) + 10 * (r - 1), 2e-5) << r << "," << s;

    // A linear function's coefficients are its values, ghosts included.
    for (int32_t r = 1; r <= ny; ++r)
        for (int32_t s = 1; s <= nx; ++s) at(c, nx, r, s) = static_cast<float>(3 + 2 * (s - 1) - 0.5 * (r - 1));
    // The ghosts still hold the first conversion's coefficients, so the comparison below passes
    // only if this call sets them anew.
    SPLINE_VALUES_TO_COEFFICIENTS(c.data(), nx, ny, work.data());
    for (int32_t r = 0; r <= ny + 1; ++r)
        for (int32_t s = 0; s <= nx + 1; ++s) EXPECT_NEAR(at(c, nx, r, s), 3 + 2 * (s - 1) - 0.5 * (r - 1), 1e-5);
}

// SPLINE_REFINE evaluates the coarse spline at the fine nodes, so its output is values, not
// coefficients; for a linear function the two coincide.
TEST(SplineKernels, RefinementOfALinearSplineGivesItsValues) {
    // Coefficients of a linear function at spacing 2 (5 x 4 nodes) refined to spacing 1 (9 x 7).
    const int32_t nx0 = 5, ny0 = 4, nx1 = 9, ny1 = 7;
    auto f = [](double x, double y) { return 1.5 + 0.75 * x - 2.0 * y; };
    std::vector<float> c0 = lattice(nx0, ny0);
    // The coarse ghosts must be filled as well, since evaluation near an edge reads them: column 0
    // stands at x = -2.
    for (int32_t r = 0; r <= ny0 + 1; ++r)
        for (int32_t s = 0; s <= nx0 + 1; ++s) at(c0, nx0, r, s) = static_cast<float>(f((s - 1) * 2.0, (r - 1) * 2.0));
    // The fine lattice shares the coarse one's array, as the engine's levels do.
    std::vector<float> c(spline_lattice_nodes(nx1, ny1));
    // The coarse 7 x 6 block takes the first 42 of the fine lattice's 99 elements. The same
    // element then means another node, as the width changes from 7 to 11.
    std::copy(c0.begin(), c0.end(), c.begin());
    std::vector<float> work(spline_lattice_nodes(nx1, ny1));
    // Source and target are the same array. The work array is as large as the fine lattice, so
    // results need not land on coarse coefficients that are still to be read.
    SPLINE_REFINE(c.data(), nx0, ny0, 2.0, c.data(), nx1, ny1, 1.0, work.data());
    for (int32_t r = 1; r <= ny1; ++r)
        for (int32_t s = 1; s <= nx1; ++s) EXPECT_NEAR(at(c, nx1, r, s), f(s - 1, r - 1), 1e-5) << r << "," << s;
}

// With k and b zero and lambda 1 only the smoothing operator acts, so each update can be worked
// out by hand. The sweep goes row by row and each node sees the values already updated before it.
TEST(SplineKernels, RelaxationWorkedExamples) {
    const int32_t nx = 6, ny = 6;
    const std::size_t nodes = spline_lattice_nodes(nx, ny);
    const std::vector<float> k(kSplineCouplings * nodes, 0.0f), b(nodes, 0.0f);
    std::vector<float> work(spline_relax_work_size(nx, ny));

    std::vector<float> c = lattice(nx, ny);
    at(c, nx, 0, 3) = 1.0f;
    // Relaxation factor 1, tolerance 0 and a clamp too large to matter. Corner (0, 0) doesn't
    // couple to (0, 3) and stays 0. Node (0, 1) has diagonal 10 and coupling 1 to it: -1 / 10 =
    // -0.1. Node (0, 2) has diagonal 11 and coupling -6 to both neighbours: (6 - 0.6) / 11 = 5.4 /
    // 11. Node (1, 0) couples with 2 to (0, 1): 0.2 / 10 = 0.02.
    const int32_t moved = SPLINE_RELAX(1.0f, k.data(), b.data(), c.data(), nx, ny, work.data(), 1.0f, 0.0f, 1e30f);
    EXPECT_EQ(at(c, nx, 0, 0), 0.0f);
    EXPECT_FLOAT_EQ(at(c, nx, 0, 1), -0.1f);
    EXPECT_FLOAT_EQ(at(c, nx, 0, 2), 5.4f / 11.0f);
    EXPECT_FLOAT_EQ(at(c, nx, 1, 0), 0.02f);
    // The count is of steps larger than the tolerance: all of the 8 x 8 nodes but the corner.
    EXPECT_EQ(moved, 63);

    // A corner coefficient is reset by its own update before any node sees it.
    c = lattice(nx, ny);
    at(c, nx, 0, 0) = 1.0f;
    // The corner's neighbours are 0, so its own target is 0 and it steps by -1; every later node
    // then sees zeros only, which leaves one moved node.
    EXPECT_EQ(SPLINE_RELAX(1.0f, k.data(), b.data(), c.data(), nx, ny, work.data(), 1.0f, 0.0f, 1e30f), 1);
    for (float v : c) EXPECT_EQ(v, 0.0f);

    // The clamp limits every step.
    c = lattice(nx, ny);
    at(c, nx, 0, 3) = 1.0f;
    // The last argument is the largest step allowed. Node (0, 1) wants -0.1 and gets -0.05; node
    // (0, 3) wants to drop further from 1 and stops at 0.95.
    SPLINE_RELAX(1.0f, k.data(), b.data(), c.data(), nx, ny, work.data(), 1.0f, 0.0f, 0.05f);
    EXPECT_FLOAT_EQ(at(c, nx, 0, 1), -0.05f);
    EXPECT_FLOAT_EQ(at(c, nx, 0, 3), 0.95f);
}

// Random points and a level's equations built from them.
struct LevelEquations {
    int32_t nx, ny;
    double h;
    std::vector<float> xyz;
    // k holds nine coupling planes of one lattice each, b the right-hand side, c the coefficients.
    std::vector<float> k, b, c;
    // Points taken per node; the accumulation uses it on level 1.
    std::vector<int16_t> count;
    double sumsq = 0.0;
    int64_t used = 0;

    // Draws the points over the area of the real nodes, from 0 to (nx - 1) h and 0 to (ny - 1) h,
    // and accumulates them through a scratch file. A fixed seed gives the same points on each run.
    LevelEquations(int32_t nx_, int32_t ny_, double h_, int points, int level, unsigned seed) : nx(nx_), ny(ny_), h(h_) {
        std::mt19937 gen(seed);
        std::uniform_real_distribution<float> ux(0.0f, static_cast<float>((nx - 1) * h));
        std::uniform_real_distribution<float> uy(0.0f, static_cast<float>((ny - 1) * h));
        std::uniform_real_distribution<float> uz(-5.0f, 5.0f);
        for (int i = 0; i < points; ++i) {
            xyz.push_back(ux(gen));
            xyz.push_back(uy(gen));
            xyz.push_back(uz(gen));
        }
        const std::size_t nodes = spline_lattice_nodes(nx, ny);
        k.assign(kSplineCouplings * nodes, 0.0f);
        b.assign(nodes, 0.0f);
        c.assign(nodes, 0.0f);
        count.assign(nodes, 0);
        Scratch f = scratch_of(xyz);
        // EXPECT rather than ASSERT, because a fatal assertion returns from the function and can't
        // be used in a constructor.
        EXPECT_TRUE(SPLN_ACCUMULATE_LEVEL(f.get(), b.data(), k.data(), c.data(), count.data(), nx, ny, h, sumsq,
                                          points, used, level));
    }
};

// The misfit is c'Ac - 2 b'c + sumsq. With b and sumsq zero and a single coefficient of 1 it
// reduces to A[q, q], which is element q of plane 0 of k.
TEST(SplineKernels, MisfitOfOneCoefficientIsItsDiagonal) {
    const LevelEquations eq(6, 5, 1.0, 40, 2, 7);
    const std::size_t nodes = spline_lattice_nodes(eq.nx, eq.ny);
    std::vector<float> work(spline_relax_work_size(eq.nx, eq.ny));
    const std::vector<float> zero_b(nodes, 0.0f);
    // In this 8 x 7 lattice the choices are the first ghost corner (0), the first real node (9,
    // row 1 column 1), the middle (28) and the last ghost corner (55).
    for (const std::size_t q : {std::size_t{0}, std::size_t{9}, nodes / 2, nodes - 1}) {
        std::vector<float> c(nodes, 0.0f);
        c[q] = 1.0f;
        EXPECT_FLOAT_EQ(static_cast<float>(SPLINE_MISFIT(eq.k.data(), zero_b.data(), c.data(), eq.nx, eq.ny,
                                                         work.data(), 0.0)),
                        eq.k[q]);
    }
    // With the spline at zero the misfit is the sum of the squared values.
    const std::vector<float> c(nodes, 0.0f);
    EXPECT_DOUBLE_EQ(SPLINE_MISFIT(eq.k.data(), eq.b.data(), c.data(), eq.nx, eq.ny, work.data(), eq.sumsq), eq.sumsq);
}

// Runs the same four points as level 1 and as level 2. Level 1 limits the points per node and sets
// starting coefficients; level 2 takes every point and leaves coefficients and counts alone.
TEST(SplineKernels, FirstLevelUsesTwoPointsPerNode) {
    // Three points nearest the same node (row 2, column 3 at spacing 1), then one elsewhere.
    const std::vector<float> xyz = {2.1f, 0.9f, 4.0f, 1.8f, 1.2f, 8.0f, 2.2f, 1.1f, 100.0f, 0.0f, 0.0f, 1.0f};
    const int32_t nx = 5, ny = 4;
    const std::size_t nodes = spline_lattice_nodes(nx, ny);
    for (const int32_t level : {1, 2}) {
        SCOPED_TRACE(level);
        // The start value -7 shows whether a coefficient was written.
        std::vector<float> k(kSplineCouplings * nodes), b(nodes), c(nodes, -7.0f);
        std::vector<int16_t> count(nodes);
        double sumsq = 0.0;
        int64_t used = 0;
        Scratch f = scratch_of(xyz);
        ASSERT_TRUE(SPLN_ACCUMULATE_LEVEL(f.get(), b.data(), k.data(), c.data(), count.data(), nx, ny, 1.0, sumsq, 4,
                                          used, level));
        // The nearest node comes from adding 1.5 and cutting off: x = 2.1 gives column 3 and y =
        // 0.9 gives row 2, so the element is 2 * 7 + 3 = 17.
        const std::size_t node = 2 * (nx + 2) + 3;
        if (level == 1) {
            // The third point at the node, value 100, is dropped from the count, from the sum of
            // squares and from the right-hand side.
            EXPECT_EQ(used, 3);
            EXPECT_DOUBLE_EQ(sumsq, 16.0 + 64.0 + 1.0);
            EXPECT_EQ(count[node], 2);
            EXPECT_EQ(c[node], 6.0f); // the mean of the first two values
            EXPECT_EQ(c[1 * (nx + 2) + 1], 1.0f);
        } else {
            EXPECT_EQ(used, 4);
            EXPECT_DOUBLE_EQ(sumsq, 16.0 + 64.0 + 10000.0 + 1.0);
            for (int16_t n : count) EXPECT_EQ(n, 0);
            EXPECT_EQ(c[node], -7.0f); // coefficients untouched
        }
        // The right-hand side holds weight times value: its sum is the sum of the values used.
        double total = 0.0;
        for (float v : b) total += v;
        // The nine weights of a point add up to 1, so the sums are 4 + 8 + 1 = 13 and, with the
        // third point, 113.
        EXPECT_NEAR(total, level == 1 ? 13.0 : 113.0, 1e-4);
    }
}

// Numbers as text for a Python script.
template <typename T>
std::string python_list(const std::vector<T>& v) {
    // Nine significant digits are enough for a float to survive the trip through text unchanged.
    std::ostringstream out;
    out.precision(9);
    out << "[";
    for (std::size_t i = 0; i < v.size(); ++i) out << (i ? "," : "") << static_cast<double>(v[i]);
    out << "]";
    return out.str();
}

// Reads up to the first token that isn't a number, so a bad token shows as a vector that is too
// short.
std::vector<double> numbers_of(const std::string& text) {
    std::vector<double> v;
    std::istringstream in(text);
    double d;
    while (in >> d) v.push_back(d);
    return v;
}

// The numpy reimplementation: float32 arithmetic where the kernels use it.
const char* kNumpyKernels = R"PY(
import numpy as np
f32 = np.float32

def weights(t):
    lo = f32(0.5) * (f32(1) - t) * (f32(1) - t)
    hi = f32(0.5) * t * t
    return [lo, f32(1) - lo - hi, hi]

def normal_equations(nx, ny, h, xyz):
    W, H = nx + 2, ny + 2
    A = np.zeros((H * W, H * W))
    B = np.zeros(H * W)
    for x, y, z in xyz:
        x, y, z = f32(x), f32(y), f32(z)
        u = y / f32(h) + f32(1.5); j = int(u); fy = u - f32(j)
        v = x / f32(h) + f32(1.5); i = int(v); fx = v - f32(i)
        wr, wc = weights(fy), weights(fx)
        idx, w = [], []
        for a in range(3):
            for b in range(3):
                idx.append((j - 1 + a) * W + (i - 1 + b)); w.append(float(wr[a]) * float(wc[b]))
        for p in range(9):
            B[idx[p]] += w[p] * float(z)
            for q in range(9):
                A[idx[p], idx[q]] += w[p] * w[q]
    return A, B

def smoothing(nx, ny):
    # Half the Hessian of the curvature energy over the whole lattice.
    W, H = nx + 2, ny + 2
    rows = []
    def node(r, s): return r * W + s
    for r in range(H):
        for s in range(1, W - 1):
            rows.append(({node(r, s - 1): 1, node(r, s): -2, node(r, s + 1): 1}, 1.0))
    for s in range(W):
        for r in range(1, H - 1):
            rows.append(({node(r - 1, s): 1, node(r, s): -2, node(r + 1, s): 1}, 1.0))
    for r in range(H - 1):
        for s in range(W - 1):
            rows.append(({node(r, s): 1, node(r, s + 1): -1, node(r + 1, s): -1, node(r + 1, s + 1): 1}, 2.0))
    S = np.zeros((H * W, H * W))
    for terms, a in rows:
        for p, lp in terms.items():
            for q, lq in terms.items():
                S[p, q] += a * lp * lq
    return S

def refine(nx0, ny0, h0, c0, nx1, ny1, h1):
    c0 = np.array(c0).reshape(ny0 + 2, nx0 + 2)
    out = np.zeros((ny1 + 2, nx1 + 2))
    for r in range(1, ny1 + 1):
        e = (r - 1) * h1 / h0 + 1.5; R = int(e); t = e - R
        wr = [0.5 * (1 - t) ** 2, 0, 0.5 * t * t]; wr[1] = 1 - wr[0] - wr[2]
        for s in range(1, nx1 + 1):
            f = (s - 1) * h1 / h0 + 1.5; S_ = int(f); u = f - S_
            wc = [0.5 * (1 - u) ** 2, 0, 0.5 * u * u]; wc[1] = 1 - wc[0] - wc[2]
            out[r, s] = sum(wr[a] * wc[b] * c0[R - 1 + a, S_ - 1 + b] for a in range(3) for b in range(3))
    return out.ravel()

def values_to_coefficients(nx, ny, v):
    # Interpolation with linear ghosts, as one dense solve per line.
    c = np.array(v, dtype=float).reshape(ny + 2, nx + 2)
    def line(vals):
        n = len(vals)
        M = np.zeros((n, n))
        M[0, 0] = 1; M[-1, -1] = 1
        for i in range(1, n - 1):
            M[i, i - 1] = 0.125; M[i, i] = 0.75; M[i, i + 1] = 0.125
        x = np.linalg.solve(M, vals) if n > 2 else np.array(vals)
        return np.concatenate([[2 * x[0] - x[1]], x, [2 * x[-1] - x[-2]]])
    for r in range(1, ny + 1):
        c[r, :] = line(c[r, 1:nx + 1])
    for s in range(nx + 2):
        c[:, s] = line(c[1:ny + 1, s])
    return c.ravel()

def relax(lam, A, B, c, omega, tol, clamp):
    c = np.array(c, dtype=float)
    n = 0
    for p in range(len(c)):
        g = (B[p] - (A[p] @ c - A[p, p] * c[p])) / A[p, p]
        d = min(max(omega * (g - c[p]), -clamp), clamp)
        if abs(d) > tol: n += 1
        c[p] += d
    return c, n
)PY";

// Both sides get the same points and start values; the script prints one line per result and the
// lines are compared in that order.
TEST(SplineKernels, AgreeWithNumpyReimplementation) {
    ASSERT_TRUE(oracle::python_has_module("numpy")) << "numpy is absent";
    testsupport::TempDir dir;
    // An odd number of lattice rows: the sweep solves rows in pairs and the last alone.
    const int32_t nx = 7, ny = 5;
    // Level 2, because it takes all 60 points; the Python sums have no limit per node.
    const LevelEquations eq(nx, ny, 1.0, 60, 2, 11);
    const std::size_t nodes = spline_lattice_nodes(nx, ny);

    // A start for the sweep, a coarse spline for the refinement, values to convert.
    std::mt19937 gen(5);
    std::uniform_real_distribution<float> u(-3.0f, 3.0f);
    // The coarse 4 x 3 lattice at spacing 2 covers the same 6 x 4 area as the fine 7 x 5 one at
    // spacing 1. Its ghosts are random too, whereas the ghosts of values stay 0, since the
    // conversion has to produce them.
    std::vector<float> start(nodes), coarse(spline_lattice_nodes(4, 3)), values(nodes, 0.0f);
    for (float& v : start) v = u(gen);
    for (float& v : coarse) v = u(gen);
    for (int32_t r = 1; r <= ny; ++r)
        for (int32_t s = 1; s <= nx; ++s) at(values, nx, r, s) = u(gen);
    const float lambda = 0.3f, omega = 1.5f, tol = 0.01f, clamp = 0.8f;

    const std::string script = std::string(kNumpyKernels) + "nx, ny = " + std::to_string(nx) + ", " +
                               std::to_string(ny) +
                               "\n"
                               "xyz = np.array(" +
                               python_list(eq.xyz) +
                               ").reshape(-1, 3)\n"
                               "A, B = normal_equations(nx, ny, 1.0, xyz)\n"
                               "S = smoothing(nx, ny)\n"
                               "c, n = relax(" +
                               std::to_string(lambda) + ", A + " + std::to_string(lambda) + " * S, B, " +
                               python_list(start) + ", " + std::to_string(omega) + ", " + std::to_string(tol) + ", " +
                               std::to_string(clamp) +
                               ")\n"
                               "fine = refine(4, 3, 2.0, " +
                               python_list(coarse) +
                               ", nx, ny, 1.0)\n"
                               "coef = values_to_coefficients(nx, ny, " +
                               python_list(values) +
                               ")\n"
                               "diag = np.diag(S)\n"
                               "for block in (A.ravel(), B, c, [n], fine, coef, diag):\n"
                               "    print(' '.join(repr(float(v)) for v in block))\n";
    const auto out = oracle::run_python(dir, script);
    ASSERT_TRUE(out.has_value());
    const auto lines = oracle::lines_of(*out);
    // Fatal, as the seven lines are indexed next.
    ASSERT_EQ(lines.size(), 7u);
    const std::vector<double> a = numbers_of(lines[0]), b = numbers_of(lines[1]), c = numbers_of(lines[2]),
                              n = numbers_of(lines[3]), fine = numbers_of(lines[4]), coef = numbers_of(lines[5]),
                              diag = numbers_of(lines[6]);
    ASSERT_EQ(a.size(), nodes * nodes);

    // The normal equations: every coupling the nine planes hold, read the way the kernels read them.
    const int32_t w = nx + 2;
    for (int32_t r = 0; r < ny + 2; ++r)
        for (int32_t s = 0; s < w; ++s)
            for (int32_t dr = -2; dr <= 2; ++dr)
                for (int32_t dc = -2; dc <= 2; ++dc) {
                    const int32_t r2 = r + dr, s2 = s + dc;
                    if (r2 < 0 || r2 >= ny + 2 || s2 < 0 || s2 >= w) continue;
                    // A coupling is stored once, in plane 3 |dr| + |dc| at the smaller row and
                    // smaller column of the pair. From (3, 4) with dr = -1, dc = 2 that is plane
                    // 5, element 2 * 9 + 4 = 22. Both diagonals of a block may share one element
                    // because the weights are products of a row and a column factor, so the two
                    // sums are equal. That is how 25 offsets fit in nine planes.
                    const std::size_t base = static_cast<std::size_t>(std::min(r, r2)) * w + std::min(s, s2);
                    const float mine = eq.k[(3 * std::abs(dr) + std::abs(dc)) * nodes + base];
                    const double theirs = a[(static_cast<std::size_t>(r) * w + s) * nodes + r2 * w + s2];
                    ASSERT_NEAR(mine, theirs, 1e-5 * (1 + std::fabs(theirs))) << r << "," << s << " " << dr << "," << dc;
                }
    for (std::size_t i = 0; i < nodes; ++i) EXPECT_NEAR(eq.b[i], b[i], 1e-5 * (1 + std::fabs(b[i])));

    // One sweep.
    std::vector<float> mine = start;
    std::vector<float> work(spline_relax_work_size(nx, ny));
    const int32_t moved =
        SPLINE_RELAX(lambda, eq.k.data(), eq.b.data(), mine.data(), nx, ny, work.data(), omega, tol, clamp);
    // Compared exactly: both sides must agree for every node on whether its step exceeds the
    // tolerance.
    EXPECT_EQ(moved, static_cast<int32_t>(n[0]));
    for (std::size_t i = 0; i < nodes; ++i) EXPECT_NEAR(mine[i], c[i], 2e-5 * (1 + std::fabs(c[i]))) << i;

    // The smoothing operator's diagonal: 20 inside, 19/18 next to borders, 11/10 on them, 4 at corners.
    EXPECT_EQ(diag[3 * w + 3], 20.0);
    EXPECT_EQ(diag[1 * w + 3], 19.0);
    EXPECT_EQ(diag[1 * w + 1], 18.0);
    EXPECT_EQ(diag[0 * w + 3], 11.0);
    EXPECT_EQ(diag[0 * w + 1], 10.0);
    EXPECT_EQ(diag[0], 4.0);

    // Refinement and the coefficient solve.
    std::vector<float> refined(nodes), refine_work(nodes);
    SPLINE_REFINE(coarse.data(), 4, 3, 2.0, refined.data(), nx, ny, 1.0, refine_work.data());
    // Real nodes only, since the Python refinement leaves its ghosts at zero.
    for (int32_t r = 1; r <= ny; ++r)
        for (int32_t s = 1; s <= nx; ++s) {
            const std::size_t i = static_cast<std::size_t>(r) * w + s;
            EXPECT_NEAR(refined[i], fine[i], 1e-5 * (1 + std::fabs(fine[i])));
        }
    std::vector<float> converted = values;
    std::vector<float> line_work(2 * std::max(nx, ny));
    SPLINE_VALUES_TO_COEFFICIENTS(converted.data(), nx, ny, line_work.data());
    // The whole lattice here, because the ghosts are part of the conversion's result.
    for (std::size_t i = 0; i < nodes; ++i) EXPECT_NEAR(converted[i], coef[i], 2e-5 * (1 + std::fabs(coef[i]))) << i;
}

} // namespace
