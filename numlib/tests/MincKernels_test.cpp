// The minimum-curvature kernels: nearest-node rules of the point
// accumulation, fixed and constrained nodes, the line fill and the filling of
// empty nodes, the relaxation's border stencils on a plane, and the whole
// kernel sequence against a numpy reimplementation written from the
// description (single-precision numbers throughout, compared bit for bit).
// The wavefront sweep, threaded or not, gives the bits of the sweep in
// storage order.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "numlib/triangulation/MincKernels.h"
#include "testsupport/OracleCommand.h"

namespace {

using triangulation::kMincRecordValues;

// Node (i, j) of a lattice of nc columns.
size_t node(int32_t nc, int32_t i, int32_t j) { return static_cast<size_t>(j - 1) * nc + (i - 1); }

// The node whose record a point went to (0 when none).
size_t node_of_point(float x, float y, int32_t nc, int32_t nr) {
    // The records start at zero and the point's weight, 1 / (10 + squared distance) by the
    // oracle's rule, is positive, so a nonzero first value marks the one record that took the
    // point.
    std::vector<float> rec(static_cast<size_t>(nc) * nr * kMincRecordValues, 0.0f);
    triangulation::minc_add_point(x, y, 1.0f, 0.0f, 0.0f, nc, nr, 10.0f, rec.data());
    // The position found is returned one-based, which leaves 0 free to mean that the point was
    // dropped.
    for (size_t k = 0; k < rec.size(); k += kMincRecordValues)
        if (rec[k] != 0.0f) return k / kMincRecordValues + 1;
    return 0;
}

TEST(MincKernels, PointsGoToTheNearestNodeAndHalfWayToTheLowerOne) {
    const int32_t nc = 8, nr = 6;
    struct Case {
        float x, y;
        int32_t i, j; // expected node, 0 for none
    };
    const Case cases[] = {
        {3.0f, 2.0f, 3, 2},     {3.5f, 2.0f, 3, 2},   // exactly half-way: the lower node
        {3.50005f, 2.0f, 3, 2}, {3.5002f, 2.0f, 4, 2}, // up to 0.0001 beyond half-way: still the lower
        {3.2f, 4.5f, 3, 4},     {2.6f, 4.51f, 3, 5},
        {0.4f, 1.0f, 0, 0},     {8.6f, 1.0f, 0, 0},    // nearest node off the lattice
        {1.0f, 6.4999f, 1, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        // node() counts from 0 while node_of_point() counts from 1, hence the added one.
        const size_t expected = c.i == 0 ? 0 : node(nc, c.i, c.j) + 1;
        EXPECT_EQ(node_of_point(c.x, c.y, nc, nr), expected);
    }
}

// A single point goes into node (3, 3), so the node's weighted means are the point's own offset
// and value. The flag then depends on that offset alone: fixed up to a squared distance of 0.0001,
// otherwise the quadrant number, where a zero offset counts as positive. That is why (0, 0.3)
// gives 1 and (-0.3, 0) gives 2.
TEST(MincKernels, DataOnANodeFixItDataOffANodeConstrainIt) {
    const int32_t nc = 9, nr = 9;
    struct Case {
        float dx, dy;  // data offset from node (3, 3)
        int8_t flag;   // expected flag
    };
    const Case cases[] = {
        {0.01f, 0.0f, triangulation::kMincNodeFixed}, // squared distance 0.0001
        {0.011f, 0.0f, 1},                            // just beyond: constrained, quadrant 1
        {0.0f, 0.3f, 1},                              // xi = 0, eta > 0
        {-0.3f, 0.0f, 2},                             // xi < 0, eta = 0
        {-0.2f, -0.1f, 3},
        {0.2f, -0.1f, 4},
    };
    // SETINIT must not influence the flag, only whether a constrained node also takes the data
    // value as its starting value.
    for (int32_t setinit : {0, 1}) {
        for (const Case& c : cases) {
            SCOPED_TRACE("offset " + std::to_string(c.dx) + ", " + std::to_string(c.dy) + " SETINIT " +
                         std::to_string(setinit));
            std::vector<float> u(81, 0.0f), rec(81 * kMincRecordValues, 0.0f);
            std::vector<int8_t> flag(81, 0);
            triangulation::minc_add_point(3.0f + c.dx, 3.0f + c.dy, 42.0f, 0.0f, 0.0f, nc, nr, 10.0f, rec.data());
            triangulation::minc_node_constraints(setinit, nc, nr, u.data(), flag.data(), rec.data());
            const size_t k = node(nc, 3, 3);
            EXPECT_EQ(flag[k], c.flag);
            // A fixed node gets the value whatever SETINIT is; a constrained one only with SETINIT
            // 1, and otherwise stays at 0, which the filling later treats as empty.
            const bool takes_value = c.flag == triangulation::kMincNodeFixed || setinit == 1;
            // The value is multiplied by the weight and divided by it again, which may round, so
            // the comparison allows a few units in the last place.
            EXPECT_FLOAT_EQ(u[k], takes_value ? 42.0f : 0.0f);
        }
    }
}

// Zero means empty here. Nodes before the first value and after the last copy it, and a gap is
// filled linearly: between 5 and 9, two steps apart, the middle node gets 5 + 1 * (9 - 5) / 2 = 7.
// A line of zeros has nothing to copy and stays as it is. The numbers are chosen so that every
// quotient is exact and the vectors can be compared with plain equality.
TEST(MincKernels, LineFillTakesEndValuesAndInterpolatesGaps) {
    struct Case {
        std::vector<float> in, out;
    };
    const Case cases[] = {
        {{0, 0, 5, 0, 9, 0}, {5, 5, 5, 7, 9, 9}},
        {{0, 0, 0}, {0, 0, 0}},
        {{2, 0, 0, 0, 6}, {2, 3, 4, 5, 6}},
        {{0, 0, 0, 4}, {4, 4, 4, 4}},
    };
    for (const Case& c : cases) {
        std::vector<float> v = c.in;
        triangulation::minc_line_fill(v.data(), static_cast<int32_t>(v.size()));
        EXPECT_EQ(v, c.out);
    }
}

// With no nonzero node there is nothing to average or interpolate from, so the call must report
// this through its return value and leave the array alone.
TEST(MincKernels, FillEmptyRefusesALatticeWithoutValues) {
    triangulation::MincFillWork work;
    std::vector<float> u(20 * 15, 0.0f);
    EXPECT_EQ(triangulation::minc_fill_empty(20, 15, u.data(), work), triangulation::kMincFillNothing);
    EXPECT_EQ(u, std::vector<float>(20 * 15, 0.0f));
}

// The sizes lead through different passes, judged by the oracle's conditions: only 30 x 25 exceeds
// eight nodes both ways and gets the averaging windows, 7 x 40 begins with the line fills, and 3 x
// 3 has too few rows for the row fills. There the column fills give columns 2 and 3 the values 5
// and 9, and the still empty column 1 takes the mean, (3 * 5 + 3 * 9) / 6 = 7.
TEST(MincKernels, FillEmptyLeavesNoEmptyNodeAndKeepsTheValues) {
    for (auto [nc, nr] : {std::pair{30, 25}, std::pair{7, 40}, std::pair{3, 3}}) {
        std::vector<float> u(static_cast<size_t>(nc * nr), 0.0f);
        u[node(nc, 2, 2)] = 5.0f;
        u[node(nc, nc, nr)] = 9.0f;
        const std::vector<float> before = u;
        triangulation::MincFillWork work;
        ASSERT_EQ(triangulation::minc_fill_empty(nc, nr, u.data(), work), 0);
        for (size_t k = 0; k < u.size(); ++k) {
            if (before[k] != 0.0f) {
                EXPECT_EQ(u[k], before[k]);
            }
            // Window averages, linear interpolation and the overall mean cannot leave the range of
            // the two given values. As empty is 0, the lower bound also proves that the node was
            // filled.
            EXPECT_GE(u[k], 5.0f);
            EXPECT_LE(u[k], 9.0f);
        }
    }
}

TEST(MincKernels, RelaxLeavesALatticeBelowFiveNodesUntouched) {
    std::vector<float> u(4 * 9);
    // The values run 0, 1, 4, 2, 2, 4, 1 and repeat, far from any plane, so a sweep that ran by
    // mistake would change them.
    for (size_t k = 0; k < u.size(); ++k) u[k] = static_cast<float>(k * k % 7);
    const std::vector<float> before = u;
    std::vector<int8_t> flag(u.size(), 0);
    std::vector<float> rec(u.size() * kMincRecordValues, 0.0f);
    // These differ from the state in which the oracle begins a relaxation (0, 0, 0, 1.3, 0), so a
    // call that merely resets the result before returning fails the test too.
    triangulation::MincRelaxResult r{0.5f, 0.25f, 7, 1.1f, 3};
    triangulation::minc_relax(4, 9, u.data(), flag.data(), rec.data(), 1e-4f, 512, r);
    EXPECT_EQ(u, before);
    EXPECT_EQ(r.e0, 0.5f);
    EXPECT_EQ(r.e, 0.25f);
    EXPECT_EQ(r.iter, 7);
    EXPECT_EQ(r.omega, 1.1f);
    EXPECT_EQ(r.code, 3);
}

// A plane satisfies every stencil: free nodes, the border forms and Briggs'
// off-node constraint with data on the plane, so relaxation keeps it (up to
// rounding), whatever the factor does.
TEST(MincKernels, EveryStencilKeepsAPlane) {
    const int32_t nc = 14, nr = 11;
    auto plane = [](float x, float y) { return 20.0f + 1.5f * x - 0.75f * y; };
    std::vector<float> rec(static_cast<size_t>(nc * nr) * kMincRecordValues, 0.0f);
    // The seed fixes the generator's sequence, but how a distribution turns it into floats is left
    // to the standard library, so the exact points can differ between platforms. The checks below
    // must therefore hold for other points as well.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> position(1.0f, 14.0f);
    for (int k = 0; k < 40; ++k) {
        // y is drawn from the range of x and cut at 11, so draws above that pile up on the last
        // row and give the border data too.
        const float x = position(random), y = std::min(position(random), 11.0f);
        // Several points may share a node. Their means of x, y and value use the same weights, so
        // the averaged point still lies on the plane and the constraint built from it agrees with
        // the lattice.
        triangulation::minc_add_point(x, y, plane(x, y), 0.0f, 0.0f, nc, nr, 10.0f, rec.data());
    }
    std::vector<float> u(static_cast<size_t>(nc * nr));
    for (int32_t j = 1; j <= nr; ++j)
        for (int32_t i = 1; i <= nc; ++i) u[node(nc, i, j)] = plane(i, j);
    std::vector<int8_t> flag(u.size(), 0);
    // This must come after the plane is written: SETINIT 0 leaves constrained nodes at their plane
    // values, and fixed nodes are overwritten with their data mean, which is on the plane as well.
    triangulation::minc_node_constraints(0, nc, nr, u.data(), flag.data(), rec.data());
    int constrained = 0;
    for (int8_t f : flag) constrained += f > 0;
    // Fixed nodes are negative and free ones 0, so only constrained nodes are counted. Without a
    // fair number of them the off-node stencil would hardly be tried and the test would pass for
    // little.
    ASSERT_GT(constrained, 10);
    triangulation::MincRelaxResult r;
    // With a tolerance of 0 the run goes on until a sweep changes nothing, rounding noise grows or
    // stalls, or 50 sweeps are done. Which of these happens depends on rounding, so the ending is
    // only printed on failure and not checked.
    triangulation::minc_relax(nc, nr, u.data(), flag.data(), rec.data(), 0.0f, 50, r);
    EXPECT_GE(r.iter, 1);
    double worst = 0.0;
    for (int32_t j = 1; j <= nr; ++j)
        for (int32_t i = 1; i <= nc; ++i) worst = std::max(worst, static_cast<double>(std::fabs(u[node(nc, i, j)] - plane(i, j))));
    // The plane reaches 40.25, where neighbouring floats are about 4e-6 apart, so the bound leaves
    // room for some 26 such steps of accumulated rounding.
    EXPECT_LT(worst, 1e-4) << "ending " << r.code << " after " << r.iter;
}

// Decimal text could hide a difference in the last bit. The eight hex digits are the pattern with
// its highest byte first, for example 3f800000 for 1.0, the form that the oracle's val() reads and
// its bits() prints.
std::string hex_bits(float v) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", std::bit_cast<uint32_t>(v));
    return text;
}

// The numpy reimplementation: reads the lattice size, SETINIT, MAXIT and the
// points, runs the kernels in order and prints the lattice and the results as
// bit patterns.
const char* kKernelOracle = R"PY(
import sys, struct
import numpy as np
f = np.float32
def val(h): return struct.unpack('<f', bytes.fromhex(h)[::-1])[0]
def bits(v): return struct.pack('>f', float(v)).hex()

lines = open(sys.argv[1]).read().split('\n')
nc, nr, setinit, maxit = [int(t) for t in lines[0].split()]
P = f(val(lines[1].split()[0])); TOL = f(val(lines[1].split()[1]))
pts = [[f(val(t)) for t in l.split()] for l in lines[2:] if l.strip()]
n = nc * nr
at = lambda i, j: (j - 1) * nc + (i - 1)
u = [f(0)] * n
flag = [0] * n
rec = [[f(0)] * 6 for _ in range(n)]

def nint(v):
    a = int(np.floor(abs(float(v)) + 0.5))
    return a if v >= 0 else -a

for x, y, z in pts:
    fx, fy = x - f(0), y - f(0)
    i = nint(fx + f(1e-6))
    if f(i) - fx > f(0.4999): i -= 1
    j = nint(fy + f(1e-6))
    if f(j) - fy > f(0.4999): j -= 1
    if i < 1 or i > nc or j < 1 or j > nr: continue
    xi, eta = fx - f(i), fy - f(j)
    w = f(1) / (P + (xi * xi + eta * eta))
    r = rec[at(i, j)]
    r[0] += w; r[1] += xi * w; r[2] += eta * w; r[5] += z * w

# node constraints
for k in range(n):
    r = rec[k]
    if r[0] == 0: continue
    xi, eta, z = r[1] / r[0], r[2] / r[0], r[5] / r[0]
    r[0], r[1], r[2], r[5] = xi * xi + eta * eta, xi, eta, z
    if r[0] <= f(0.0001):
        u[k] = z; flag[k] = -1; continue
    if xi >= 0: flag[k] = 1 if eta >= 0 else 4
    else: flag[k] = 2 if eta >= 0 else 3
    if setinit == 1: u[k] = z
for j in range(3, nr - 1):
    for i in range(3, nc - 1):
        k = at(i, j)
        if flag[k] <= 0: continue
        r = rec[k]
        X, Y, z = abs(r[1]), abs(r[2]), r[5]
        A = X * (f(1) + X + f(2) * Y)
        D = Y * (f(1) + Y) + A
        C = f(4) / D
        B3 = A * C / f(2) - f(1)
        B2 = (f(1) + Y) * X * C - f(2) * B3
        B1 = f(2) - Y * Y * C + X * C - f(2) * B3 - B2
        B0 = B3 - X * C + B2
        rec[k] = [B0, B1, B2, B3, z * C, f(1) / (f(1) + B0 + B1 + B2 + B3 + C)]

# fill empty (the description's passes in full)
def line_fill(v):
    m = len(v)
    nz = [k for k in range(m) if v[k] != 0]
    if not nz: return v
    a = nz[0]
    for k in range(a): v[k] = v[a]
    for b in nz[1:]:
        for s in range(1, b - a): v[a + s] = v[a] + f(s) * (v[b] - v[a]) / f(b - a)
        a = b
    for k in range(a + 1, m): v[k] = v[a]
    return v

status = 0
if any(x == 0 for x in u):
    if nc > 8 and nr > 8:
        L = max(nc, nr) // 8
        for p in range(1, L + 1):
            k = 1 if p == 1 else 3 if p == 2 else 4
            work = list(u)
            got = False
            for j in range(k + 1, nr - k + 1):
                for i in range(k + 1, nc - k + 1):
                    if u[at(i, j)] != 0: continue
                    s, c = f(0), 0
                    for jj in range(j - k, j + k + 1):
                        for ii in range(i - k, i + k + 1):
                            if u[at(ii, jj)] != 0: s += u[at(ii, jj)]; c += 1
                    if c: work[at(i, j)] = s / f(c); got = True
            if got:
                for q in range(n):
                    if u[q] == 0: u[q] = work[q]
            if k == 4 and not got: break
    if nr > 4:
        for m in range((nr - 5) // 4):
            j = 5 + 4 * m
            row = line_fill([u[at(i, j)] for i in range(1, nc + 1)])
            for i in range(1, nc + 1): u[at(i, j)] = row[i - 1]
    for i in range(1, nc + 1):
        col = line_fill([u[at(i, j)] for j in range(1, nr + 1)])
        for j in range(1, nr + 1): u[at(i, j)] = col[j - 1]
    if any(x == 0 for x in u):
        vals = [x for x in u if x != 0]
        if not vals: status = -1010
        else:
            s = f(0)
            for x in vals: s += x
            mean = s / f(len(vals))
            u = [mean if x == 0 else x for x in u]

# relaxation
def border(i, j):
    sx, sy, ci, cj = 1, 1, 3, 3
    if i <= 2: ci = i
    elif i >= nc - 1: ci, sx = nc - i + 1, -1
    if j <= 2: cj = j
    elif j >= nr - 1: cj, sy = nr - j + 1, -1
    g = lambda di, dj: u[at(i + sx * di, j + sy * dj)]
    E, N, NE, EE, NN = g(1, 0), g(0, 1), g(1, 1), g(2, 0), g(0, 2)
    if (ci, cj) == (1, 1): return (f(2) * (E + N) - EE - NN) / f(2)
    W, NW, S, SE, SW, WW, SS = [None] * 7
    if ci >= 2: W, NW = g(-1, 0), g(-1, 1)
    if ci == 3: WW = g(-2, 0)
    if cj >= 2: S, SE = g(0, -1), g(1, -1)
    if cj == 3: SS = g(0, -2)
    if ci >= 2 and cj >= 2: SW = g(-1, -1)
    if (ci, cj) == (2, 1): return (f(2) * W + f(4) * (E + N) - EE - NW - NE - NN) / f(6)
    if (ci, cj) == (3, 1): return (f(4) * (W + E + N) - NW - NE - NN - WW - EE) / f(7)
    if (ci, cj) == (1, 2): return (f(2) * S + f(4) * (E + N) - SE - EE - NE - NN) / f(6)
    if (ci, cj) == (2, 2): return (f(8) * (E + N) + f(4) * (W + S) - f(2) * NE - NW - SE - EE - NN) / f(18)
    if (ci, cj) == (3, 2): return (f(8) * (W + E + N) + f(4) * S - f(2) * (NW + NE) - SW - SE - NN - WW - EE) / f(19)
    if (ci, cj) == (1, 3): return (f(4) * (E + N + S) - EE - NE - SE - NN - SS) / f(7)
    return (f(4) * W + f(8) * (E + N + S) - f(2) * (NE + SE) - NW - SW - EE - NN - SS) / f(19)

def sweep(omega):
    M = f(0)
    for j in range(1, nr + 1):
        for i in range(1, nc + 1):
            k = at(i, j)
            q = flag[k]
            if q < 0: continue
            old = u[k]
            inner = 3 <= i <= nc - 2 and 3 <= j <= nr - 2
            if not inner: V = border(i, j)
            else:
                g = lambda di, dj: u[at(i + di, j + dj)]
                E, W, N, S = g(1, 0), g(-1, 0), g(0, 1), g(0, -1)
                NE, NW, SE, SW = g(1, 1), g(-1, 1), g(1, -1), g(-1, -1)
                EE, WW, NN, SS = g(2, 0), g(-2, 0), g(0, 2), g(0, -2)
                if q == 0:
                    V = (f(8) * (E + W + N + S) - f(2) * (NE + NW + SE + SW) - (EE + WW + NN + SS)) / f(20)
                else:
                    # B0..B3 weight the quadrant's neighbours P0..P3; every sum taken
                    # left to right as written.
                    P0, P1, P2, P3 = {1: (SE, S, W, NW), 2: (SW, S, E, NE),
                                      3: (NW, N, E, SE), 4: (NE, N, W, SW)}[q]
                    b = rec[k]
                    t = (W + E + N + S - f(0.25) * (WW + EE + NN + SS) - f(0.5) * (NW + NE + SW + SE)
                         + b[4] + b[0] * P0 + b[1] * P1 + b[2] * P2 + b[3] * P3)
                    V = b[5] * t
            new = old + omega * (V - old)
            u[k] = new
            if inner:
                c = new - old
                if abs(c) < f(1e8) and abs(c) >= abs(M): M = c
    return M

e0, e, it, omega, code = f(0), f(0), 0, f(1.3), 0
if status == 0 and nc >= 5 and nr >= 5:
    K = 5 if maxit <= 25 else maxit // 5
    B, IB, Pv, G = f(1e32), 10000, f(1e20), 0
    while True:
        if it >= maxit: code = -1000; break
        M = sweep(omega)
        if it == 0: e0 = abs(M / omega)
        it += 1
        if M == 0: code = -1000; break
        if abs(M) < B: B, IB = abs(M), it
        elif abs(M) > f(1.5) * B: code = -1001; break
        elif it - IB > K: code = -1002; break
        e = abs(M / omega)
        if e <= abs(TOL) and it >= 5: code = -1000; break
        R = e / Pv; Pv = e
        if R <= 1:
            if R >= f(0.8) and omega < f(1.6): omega = omega + f(0.1)
        else:
            if G == 1:
                omega = max(f(1.0), omega - f(0.1) * f(np.trunc(f(10) * R - f(9.11)))); G = 0
            else: G += 1
print(status, it, code, bits(e0), bits(e), bits(omega))
print(' '.join(bits(x) for x in u))
print(' '.join(str(x) for x in flag))
)PY";

// One run of the whole sequence. The number of points covers the random ones only, as two more are
// added to each run, and SETINIT also decides which weighting constant is used.
struct KernelCase {
    int32_t nc, nr, setinit, maxit, points;
    unsigned seed;
};

TEST(MincKernels, KernelSequenceMatchesANumpyReimplementationBitForBit) {
    // A missing numpy fails the test instead of skipping it, so the comparison cannot drop out
    // unnoticed.
    ASSERT_TRUE(oracle::python_has_module("numpy")) << "numpy is not available";
    // The window passes are limited to the larger side divided by 8: 48 x 40 allows six, with
    // windows of 3 x 3, 7 x 7 and then 9 x 9 nodes, while 12 x 10 allows one. The check interval
    // is a fifth of MAXIT but at least 5, so 40 gives 8 and 512 gives 102.
    const KernelCase cases[] = {
        {12, 10, 1, 40, 25, 11},  // coarse-stage style: values set at constrained nodes
        {20, 17, 0, 20, 60, 12},  // block style, check interval 5
        {17, 14, 1, 512, 30, 13}, // runs to its own ending
        {10, 12, 0, 60, 3, 14},   // few points: the filling does most of the work
        {48, 40, 1, 2, 2, 15},    // points near one corner: several 9 x 9 window passes before the line fills
    };
    // Interior constrained nodes of each quadrant over all cases: the
    // constrained stencil's order must be tried in every quadrant.
    int quadrant_nodes[5] = {};
    // Slot 0 of the counters stays unused, since quadrants are numbered from 1 as in the flags.
    for (const KernelCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.nc) + " x " + std::to_string(c.nr));
        std::mt19937 random(c.seed);
        // From 0.6 to 0.4 past the last node every coordinate rounds to a node of the lattice, so
        // no random point is lost. The values start at 1 because a node value of 0 would be taken
        // for empty.
        std::uniform_real_distribution<float> x(0.6f, c.nc + 0.4f), y(0.6f, c.nr + 0.4f), z(1.0f, 60.0f);
        struct Pt {
            float x, y, z;
        };
        std::vector<Pt> pts;
        // Inside braces the three draws are evaluated from left to right, which keeps the use of
        // the random sequence fixed; as function arguments their order would be up to the
        // compiler.
        for (int k = 0; k < c.points; ++k) pts.push_back({x(random), y(random), z(random)});
        // A point right on a node and one half-way between two.
        pts.push_back({5.0f, 4.0f, 30.0f});
        pts.push_back({6.5f, 3.0f, 12.0f});
        // The constant added to the squared distance sets how strongly near points dominate. With
        // 0.1 a point on the node weighs 10 and one half a spacing away 1 / 0.35 = 2.86; with 10
        // the weights are 0.1 and 0.0976, nearly a plain mean.
        const float p = c.setinit == 1 ? 0.1f : 10.0f, tol = 1e-4f;

        // The floats are handed over as bit patterns so that both sides start from identical
        // numbers; a decimal round trip might shift one. The line order must match the oracle's
        // parsing: sizes and limits, then constant and tolerance, then one point per line.
        std::ostringstream input;
        input << c.nc << ' ' << c.nr << ' ' << c.setinit << ' ' << c.maxit << '\n'
              << hex_bits(p) << ' ' << hex_bits(tol) << '\n';
        for (const Pt& q : pts) input << hex_bits(q.x) << ' ' << hex_bits(q.y) << ' ' << hex_bits(q.z) << '\n';
        testsupport::TempDir dir;
        const std::string path = dir.write("input.txt", input.str());
        const auto printed = oracle::run_python(dir, kKernelOracle, "'" + path + "'");
        ASSERT_TRUE(printed.has_value());
        const auto lines = oracle::lines_of(*printed);
        // The lines are the results, the lattice and the flags, and they are indexed without
        // further checks below.
        ASSERT_GE(lines.size(), 3u);

        const size_t n = static_cast<size_t>(c.nc) * c.nr;
        std::vector<float> u(n, 0.0f), rec(n * kMincRecordValues, 0.0f);
        std::vector<int8_t> flag(n, 0);
        // All points must be added before the constraints are computed, because that step turns
        // the sums in the records into mean offsets and then, at interior constrained nodes, into
        // stencil coefficients. The order of the points counts too, as float sums depend on it.
        for (const Pt& q : pts) triangulation::minc_add_point(q.x, q.y, q.z, 0.0f, 0.0f, c.nc, c.nr, p, rec.data());
        triangulation::minc_node_constraints(c.setinit, c.nc, c.nr, u.data(), flag.data(), rec.data());
        // Only nodes at least two away from every edge use the constrained stencil. Nearer the
        // border a positive flag is ignored and the border form applies, so such nodes would not
        // count as coverage.
        for (int32_t j = 3; j <= c.nr - 2; ++j)
            for (int32_t i = 3; i <= c.nc - 2; ++i)
                if (const int8_t q = flag[node(c.nc, i, j)]; q > 0) ++quadrant_nodes[q];
        // The filling spreads the values that the constraints step has put into the lattice, so it
        // has to follow it, and the relaxation needs the filled lattice as its start.
        triangulation::MincFillWork work;
        const int32_t status = triangulation::minc_fill_empty(c.nc, c.nr, u.data(), work);
        // If the filling reports a failure, this result is printed as constructed, and its
        // defaults then have to equal the values the oracle starts from.
        triangulation::MincRelaxResult r;
        if (status == 0) triangulation::minc_relax(c.nc, c.nr, u.data(), flag.data(), rec.data(), tol, c.maxit, r);

        std::ostringstream results, values, flags;
        results << status << ' ' << r.iter << ' ' << r.code << ' ' << hex_bits(r.e0) << ' ' << hex_bits(r.e) << ' '
                << hex_bits(r.omega);
        for (size_t k = 0; k < n; ++k) {
            // The blank goes before every value but the first, as Python's join does, because
            // whole lines are compared as text.
            values << (k ? " " : "") << hex_bits(u[k]);
            // Without the cast the stream would write an int8_t as a character, not as a number.
            flags << (k ? " " : "") << static_cast<int>(flag[k]);
        }
        EXPECT_EQ(results.str(), lines[0]);
        EXPECT_EQ(values.str(), lines[1]);
        EXPECT_EQ(flags.str(), lines[2]);
    }
    // The random points might miss a quadrant after a change of seeds or sizes. This check makes
    // that visible, as the bit comparison alone would still succeed.
    for (int q = 1; q <= 4; ++q) EXPECT_GT(quadrant_nodes[q], 0) << "quadrant " << q;
}

// A lattice with data constraints of every kind from random points.
struct TestLattice {
    // The arrays are vectors, so copying a lattice yields an independent one with the same bits,
    // which the wavefront test relies on.
    int32_t nc, nr;
    std::vector<float> u, rec;
    std::vector<int8_t> flag;
};

// Runs accumulation, constraints and filling, so the lattice is ready for a relaxation sweep.
// About one point per five nodes leaves free nodes between the constrained ones. SETINIT 1 gives
// every node with data a starting value, so the filling has something to spread and its status
// needs no check.
TestLattice random_lattice(int32_t nc, int32_t nr, unsigned seed) {
    TestLattice t{nc, nr, {}, {}, {}};
    const size_t n = static_cast<size_t>(nc) * nr;
    t.u.assign(n, 0.0f);
    t.rec.assign(n * kMincRecordValues, 0.0f);
    t.flag.assign(n, 0);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> x(0.6f, nc + 0.4f), y(0.6f, nr + 0.4f), z(1.0f, 100.0f);
    for (size_t k = 0; k < n / 5; ++k)
        triangulation::minc_add_point(x(random), y(random), z(random), 0.0f, 0.0f, nc, nr, 10.0f, t.rec.data());
    // These points lie exactly on row 5 at columns 1, 8, 15 and so on, and fix their nodes unless
    // random points at the same node pull the mean away. The row must exist, so lattices need at
    // least five rows.
    for (int32_t k = 0; k < nc; k += 7) triangulation::minc_add_point(k + 1.0f, 5.0f, 50.0f, 0.0f, 0.0f, nc, nr, 10.0f, t.rec.data());
    triangulation::minc_node_constraints(1, nc, nr, t.u.data(), t.flag.data(), t.rec.data());
    triangulation::MincFillWork work;
    triangulation::minc_fill_empty(nc, nr, t.u.data(), work);
    return t;
}

// The endings of the relaxation on one lattice: a tolerance every change meets
// (its size counts: -1e30 as 1e30) ends it as converged at the fifth sweep, the
// first at which convergence counts; an iteration limit of 3 ends it after three
// sweeps with the same code.
TEST(MincKernels, RelaxConvergesNoEarlierThanTheFifthSweepAndStopsAtItsLimit) {
    struct Case {
        float tol;
        int32_t maxit, iter;
    };
    // In the last case the zero tolerance leaves the limit to end the run. In the others the check
    // interval is 102 sweeps, so stalling cannot come first, but a change growing beyond 1.5 times
    // the smallest would end the run with another code; the chosen lattice must not do that.
    for (const Case c : {Case{-1e30f, 512, 5}, Case{1e30f, 512, 5}, Case{0.0f, 3, 3}}) {
        SCOPED_TRACE(std::to_string(c.tol) + ", limit " + std::to_string(c.maxit));
        // The relaxation works in place, so each case needs a fresh lattice.
        TestLattice t = random_lattice(40, 30, 8);
        triangulation::MincRelaxResult r;
        triangulation::minc_relax(40, 30, t.u.data(), t.flag.data(), t.rec.data(), c.tol, c.maxit, r);
        EXPECT_EQ(r.code, triangulation::kMincRelaxConverged);
        EXPECT_EQ(r.iter, c.iter);
    }
}

// The factor between sweeps: raised from a ratio of exactly 0.8 up to 1, not
// beyond 1.6; a grown change counted, every second one lowering the factor by
// tenths (none for a ratio just above 1), to no less than 1.
TEST(MincKernels, RelaxFactorFollowsTheRatioOfTheChanges) {
    struct Case {
        float ratio, omega;
        int32_t growth;
        float next_omega;
        int32_t next_growth;
    };
    // A growth that meets a count of 1 lowers the factor by 0.1 * trunc(10 * ratio - 9.11) and
    // clears the count: 1.5 gives trunc(5.89) = 5 tenths, 1.0001 gives none, and 3.0 gives 20,
    // which the lower bound of 1 catches. A ratio up to 1 keeps the count, so the two growths need
    // not be consecutive. Expected factors are written as float sums because 1.3f + 0.1f need not
    // have the bits of 1.4f.
    const Case cases[] = {
        {0.8f, 1.3f, 0, 1.3f + 0.1f, 0},  {0.79f, 1.3f, 0, 1.3f, 0},      {1.0f, 1.3f, 1, 1.3f + 0.1f, 1},
        {0.9f, 1.5f, 0, 1.5f + 0.1f, 0},  {0.9f, 1.6f, 0, 1.6f, 0},       {0.5f, 1.0f, 1, 1.0f, 1},
        {1.5f, 1.3f, 0, 1.3f, 1},         {1.5f, 1.6f, 1, 1.6f - 0.1f * 5.0f, 0},
        {1.2f, 1.5f, 1, 1.5f - 0.1f * 2.0f, 0}, {1.0001f, 1.4f, 1, 1.4f, 0}, {3.0f, 1.3f, 1, 1.0f, 0},
        {1.2f, 1.5f, 2, 1.5f, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("ratio " + std::to_string(c.ratio) + ", factor " + std::to_string(c.omega) + ", growth " +
                     std::to_string(c.growth));
        // The call updates the count in place, so it gets a copy and the table stays constant.
        int32_t growth = c.growth;
        EXPECT_EQ(triangulation::minc_next_factor(c.ratio, c.omega, growth), c.next_omega);
        EXPECT_EQ(growth, c.next_growth);
    }
}

// Each node is computed from neighbours of which some already hold this sweep's value and others
// still the previous one. A different order of work gives the same bits only if every node sees
// the same mixture, and that is what the comparison with the plain sweep checks.
TEST(MincKernels, WavefrontSweepsGiveTheBitsOfTheSweepInStorageOrder) {
    using triangulation::MincSweepLanes;
    struct Case {
        int32_t nc, nr, threads;
        MincSweepLanes lanes;
    };
    // Sixteen-row bands (where the processor has AVX-512; they run in one
    // thread) with a last band short of sixteen rows, a last group of one
    // band, a lattice narrower than a band's skew and one of a single short
    // band.
    const Case cases[] = {{300, 203, 1, MincSweepLanes::four}, {300, 203, 4, MincSweepLanes::four},
                          {157, 410, 3, MincSweepLanes::four}, {9, 7, 1, MincSweepLanes::four},
                          {120, 37, 2, MincSweepLanes::four},  {40, 133, 8, MincSweepLanes::four},
                          {300, 203, 1, MincSweepLanes::best}, {300, 203, 4, MincSweepLanes::best},
                          {157, 410, 3, MincSweepLanes::best}, {157, 410, 0, MincSweepLanes::best},
                          {9, 7, 1, MincSweepLanes::best},     {5, 5, 2, MincSweepLanes::best},
                          {120, 37, 2, MincSweepLanes::best},  {40, 133, 8, MincSweepLanes::best},
                          {6, 50, 3, MincSweepLanes::best},    {33, 16, 1, MincSweepLanes::best},
                          {64, 48, 2, MincSweepLanes::best},   {700, 100, 2, MincSweepLanes::best}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.nc) + " x " + std::to_string(c.nr) + ", " + std::to_string(c.threads) +
                     " threads, " + (c.lanes == MincSweepLanes::four ? "four" : "best") + " lanes");
        TestLattice a = random_lattice(c.nc, c.nr, 21), b = a;
        // The sweeps build on one another, so a wrong bit from an early one is carried into the
        // later ones and can spread, while the factor changes between them as in a real run.
        for (float omega : {1.3f, 1.6f, 1.0f, 1.4f}) {
            const float ma =
                triangulation::minc_relax_sweep_in_order(c.nc, c.nr, a.u.data(), a.flag.data(), a.rec.data(), omega);
            const float mb = triangulation::minc_relax_sweep(c.nc, c.nr, b.u.data(), b.flag.data(), b.rec.data(),
                                                             omega, c.threads, c.lanes);
            // The returned change carries its sign, and in the oracle's rule the later node wins
            // between equal sizes. A sweep in another order must settle such ties as storage order
            // would.
            EXPECT_EQ(ma, mb);
        }
        ASSERT_EQ(a.u.size(), b.u.size());
        // Comparing bit patterns also tells 0 from -0, which float equality does not. Counting
        // gives one message per case where a check on every node could give thousands.
        size_t differing = 0;
        for (size_t k = 0; k < a.u.size(); ++k)
            differing += std::bit_cast<uint32_t>(a.u[k]) != std::bit_cast<uint32_t>(b.u[k]);
        EXPECT_EQ(differing, 0u);
    }
}

} // namespace
