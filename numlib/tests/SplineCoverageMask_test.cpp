// The coverage mask of the spline gridding: its worked edge cases (no search
// distance, a lone point, a short row, a 2 x 2 block at two distances and cut
// at a lattice corner, the gap row between two groups, the node of a point
// half-way between nodes), and random point sets against a literal Python
// transcription of the mask's steps (segments collected in a list first, then
// drawn), which shares nothing with the searches and drawing here.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/OracleCommand.h"
#include "numlib/triangulation/SplineCoverageMask.h"
#include "numlib/triangulation/Spln2g8.h"

namespace {

using triangulation::SPLINE_COVERAGE_MASK;

// The mask of the points (x, y) on an NX x NY lattice, as (row, column) pairs marked.
std::set<std::pair<int, int>> covered(const std::vector<std::pair<float, float>>& points, int32_t nx, int32_t ny,
                                      int32_t rx, int32_t ry, std::vector<int16_t>* whole = nullptr) {
    triangulation::SplnScratchFile f(std::tmpfile());
    for (const auto& p : points) {
        const float record[3] = {p.first, p.second, 1.0f};
        std::fwrite(record, sizeof(float), 3, f.get());
    }
    std::fflush(f.get());
    std::vector<int16_t> mask(static_cast<std::size_t>(nx + 2) * (ny + 2), 7);
    EXPECT_TRUE(SPLINE_COVERAGE_MASK(f.get(), mask.data(), nx, ny, static_cast<int64_t>(points.size()), rx, ry, 0));
    std::set<std::pair<int, int>> marked;
    for (int r = 0; r < ny + 2; ++r)
        for (int s = 0; s < nx + 2; ++s) {
            const int16_t v = mask[static_cast<std::size_t>(r) * (nx + 2) + s];
            EXPECT_TRUE(v == 0 || v == 1);
            if (v == 1) marked.insert({r, s});
        }
    if (whole) *whole = mask;
    return marked;
}

// The nodes of the rows r0..r1 and columns s0..s1.
std::set<std::pair<int, int>> square(int r0, int r1, int s0, int s1) {
    std::set<std::pair<int, int>> s;
    for (int r = r0; r <= r1; ++r)
        for (int c = s0; c <= s1; ++c) s.insert({r, c});
    return s;
}

// Points on the nodes (row, column) of the lattice.
std::vector<std::pair<float, float>> on_nodes(const std::vector<std::pair<int, int>>& nodes) {
    std::vector<std::pair<float, float>> p;
    for (const auto& [r, s] : nodes) p.push_back({static_cast<float>(s - 1), static_cast<float>(r - 1)});
    return p;
}

TEST(SplineCoverageMask, NoSearchDistanceCoversEverything) {
    const auto points = on_nodes({{5, 5}});
    for (const auto& [rx, ry] : std::vector<std::pair<int, int>>{{0, 3}, {3, 0}, {-1, -1}}) {
        const auto marked = covered(points, 12, 9, rx, ry);
        EXPECT_EQ(marked, square(0, 10, 0, 13));
    }
}

TEST(SplineCoverageMask, ThinMarksAreRemoved) {
    // A lone point, and three points side by side in one row.
    EXPECT_TRUE(covered(on_nodes({{5, 5}}), 12, 9, 1, 1).empty());
    EXPECT_TRUE(covered(on_nodes({{5, 5}, {5, 6}, {5, 7}}), 12, 9, 1, 1).empty());
}

TEST(SplineCoverageMask, BlockGrowsByAQuarterOfTheSearchDistance) {
    // A 2 x 2 block given half-way between nodes: x 4.5 and 5.5 fall on columns 6
    // and 7, y 2.5 and 3.5 on rows 4 and 5 (halves away from zero).
    const std::vector<std::pair<float, float>> block = {{4.5f, 2.5f}, {5.5f, 2.5f}, {4.5f, 3.5f}, {5.5f, 3.5f}};
    // The block, the one-node overshoot of the lines between its nodes, then one node of growth.
    EXPECT_EQ(covered(block, 20, 16, 4, 4), square(2, 7, 4, 9));
    // Growth of 3: a 10 x 10 square.
    EXPECT_EQ(covered(on_nodes({{8, 8}, {8, 9}, {9, 8}, {9, 9}}), 20, 16, 12, 12), square(4, 13, 4, 13));
    // At the lattice corner the square is cut at the border: of rows and columns
    // -3 to 6 only 0 to 6 remain.
    EXPECT_EQ(covered(on_nodes({{1, 1}, {1, 2}, {2, 1}, {2, 2}}), 20, 16, 12, 12), square(0, 6, 0, 6));
    // And at the far corner (the last row and column of the 18 x 22 mask).
    EXPECT_EQ(covered(on_nodes({{16, 20}, {16, 21}, {17, 20}, {17, 21}}), 20, 16, 12, 12), square(12, 17, 16, 21));
}

TEST(SplineCoverageMask, PointsBesideTheLatticeAreLeftOut) {
    // Points whose row lies on the lattice but whose column does not, on
    // either side: the mask is that of the block alone, and nothing is
    // written outside the mask's rows.
    const std::vector<std::pair<float, float>> block = {{4.5f, 2.5f}, {5.5f, 2.5f}, {4.5f, 3.5f}, {5.5f, 3.5f}};
    std::vector<std::pair<float, float>> with_strays = block;
    with_strays.insert(with_strays.end(), {{-5.0f, 3.0f}, {-2.0f, 8.0f}, {23.0f, 4.0f}, {200.0f, 15.0f}});
    EXPECT_EQ(covered(with_strays, 20, 16, 4, 4), covered(block, 20, 16, 4, 4));
}

TEST(SplineCoverageMask, GapRowBetweenTwoGroupsIsFilled) {
    // Two 3 x 2 groups in the same columns, rows 2-3 and 7-8: no line joins
    // them (4 rows apart with RY 3); the lines overshoot to rows 1-4 and 6-9 and
    // the row left between is filled down the columns.
    std::vector<std::pair<int, int>> nodes;
    for (int r : {2, 3, 7, 8})
        for (int s : {4, 5, 6}) nodes.push_back({r, s});
    EXPECT_EQ(covered(on_nodes(nodes), 12, 11, 1, 3), square(1, 9, 4, 6));
}

// A literal transcription of the mask's steps.
const char* kMaskScript = R"PY(
import sys, random
import numpy as np

def nint(v):
    v = float(v)  # exact for single-precision values, so the halves are exact
    return int(np.floor(abs(v) + 0.5)) * (1 if v >= 0 else -1)

def mask(nx, ny, pts, rx, ry):
    W, H = nx + 2, ny + 2
    m = np.zeros((H, W), dtype=int)
    if rx < 1 or ry < 1:
        return np.ones((H, W), dtype=int)
    data = set()
    for x, y in pts:
        r, s = nint(np.float32(y)) + 1, nint(np.float32(x)) + 1
        m[r, s] = 1; data.add((r, s))
    rows = [r for r, s in data]; cols = [s for r, s in data]
    rmin, rmax, cmin, cmax = min(rows), max(rows), min(cols), max(cols)
    segs = []
    for i in range(rmin, rmax + 1):
        for j in sorted(s for r, s in data if r == i):
            for side in (1, -1):
                for right in (False, True):
                    for d in range(1, ry + 1):
                        k = i + side * d
                        if k < rmin or k > rmax: break
                        if not any(r == k for r, s in data): continue
                        w = nint(np.float32(rx) * (np.float32(d) / np.float32(ry)))
                        lo, hi = (j, min(j + w, cmax)) if right else (max(j - w, cmin), j)
                        hits = [s for s in range(lo, hi + 1) if (k, s) in data]
                        if hits:
                            segs.append((j, i, max(hits) if right else min(hits), k)); break
    def mark(r, s):
        if 0 <= r < H and 0 <= s < W: m[r, s] = 1
    for c1, r1, c2, r2 in segs:
        dc, dr = c2 - c1, r2 - r1
        if abs(dc) < abs(dr):
            st = 1 if dr > 0 else -1
            for h in range(-st, dr + st, st):
                mark(r1 + h, c1 + nint(np.float32(h) * (np.float32(dc) / np.float32(dr))))
        elif dc != 0:
            st = 1 if dc > 0 else -1
            for p in range(-st, dc + st, st):
                mark(r1 + nint(np.float32(p) * (np.float32(dr) / np.float32(dc))), c1 + p)
    for s in range(W):
        idx = [r for r in range(H) if m[r, s]]
        for a, b in zip(idx, idx[1:]):
            if b - a >= 2 and b - a <= ry: m[a + 1:b, s] = 1
    for r in range(H):
        idx = [s for s in range(W) if m[r, s]]
        for a, b in zip(idx, idx[1:]):
            if b - a >= 2 and b - a <= rx: m[r, a + 1:b] = 1
    def at(r, s):
        return 1 if rmin <= r <= rmax and cmin <= s <= cmax and m[r, s] else 0
    for r in range(rmin, rmax + 1):
        for s in range(cmin, cmax + 1):
            if not m[r, s]: continue
            win = sum(at(r + a, s + b) for a in (-1, 0, 1) for b in (-1, 0, 1))
            if win > 3: continue
            top = at(r-1, s-1) + at(r-1, s) + at(r-1, s+1); bot = at(r+1, s-1) + at(r+1, s) + at(r+1, s+1)
            lef = at(r-1, s-1) + at(r, s-1) + at(r+1, s-1); rig = at(r-1, s+1) + at(r, s+1) + at(r+1, s+1)
            if top < 2 and bot < 2 and lef < 2 and rig < 2: m[r, s] = 0
    g = ry // 4
    old = m.copy()
    for r in range(H):
        for s in range(W):
            if old[r, s]: m[max(0, r - g):r + g + 1, s] = 1
    g = rx // 4
    old = m.copy()
    for r in range(H):
        for s in range(W):
            if old[r, s]: m[r, max(0, s - g):s + g + 1] = 1
    return m

nx, ny, rx, ry = (int(a) for a in sys.argv[1:5])
pts = [tuple(map(float, line.split())) for line in open(sys.argv[5])]
print(''.join(str(v) for v in mask(nx, ny, pts, rx, ry).ravel()))
)PY";

TEST(SplineCoverageMask, AgreesWithLiteralTranscription) {
    ASSERT_TRUE(oracle::python_has_module("numpy")) << "numpy is absent";
    testsupport::TempDir dir;
    struct Case {
        int nx, ny, rx, ry, points;
        bool lines; // points along survey lines rather than scattered
    };
    const Case cases[] = {{40, 30, 4, 4, 60, false},  {40, 30, 6, 3, 120, false}, {50, 40, 3, 9, 40, false},
                          {60, 45, 8, 8, 300, true},  {60, 45, 5, 12, 200, true}, {30, 30, 2, 2, 200, false}};
    std::mt19937 gen(17);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rx) + " x " + std::to_string(c.ry) + ", " + std::to_string(c.points));
        std::vector<std::pair<float, float>> pts;
        std::uniform_real_distribution<float> ux(0.0f, static_cast<float>(c.nx - 1)),
            uy(0.0f, static_cast<float>(c.ny - 1));
        for (int i = 0; i < c.points; ++i) {
            if (c.lines) {
                // Lines every 7 rows with points close along them, leaving gaps.
                const float y = static_cast<float>(7 * (i % 6) + 2) + 0.3f * (uy(gen) / c.ny);
                pts.push_back({ux(gen), std::min(y, static_cast<float>(c.ny - 1))});
            } else {
                pts.push_back({ux(gen), uy(gen)});
            }
        }
        std::ostringstream text;
        text.precision(9);
        for (const auto& p : pts) text << p.first << ' ' << p.second << '\n';
        const std::string file = dir.write("points.txt", text.str());
        const auto out = oracle::run_python(dir, kMaskScript,
                                                  std::to_string(c.nx) + " " + std::to_string(c.ny) + " " +
                                                      std::to_string(c.rx) + " " + std::to_string(c.ry) + " '" + file +
                                                      "'");
        ASSERT_TRUE(out.has_value());
        std::vector<int16_t> mine;
        covered(pts, c.nx, c.ny, c.rx, c.ry, &mine);
        std::string expected = oracle::lines_of(*out).at(0), got;
        for (int16_t v : mine) got += static_cast<char>('0' + v);
        ASSERT_EQ(got.size(), expected.size());
        int differ = 0;
        for (std::size_t i = 0; i < got.size(); ++i)
            if (got[i] != expected[i]) ++differ;
        EXPECT_EQ(differ, 0);
        EXPECT_NE(got.find('1'), std::string::npos);
        EXPECT_NE(got.find('0'), std::string::npos);
    }
}

} // namespace
