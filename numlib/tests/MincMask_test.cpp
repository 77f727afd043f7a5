// The blanking mask of the minimum-curvature engine on small hand-made mask
// lattices: removal of isolated data nodes (with its log line), the fill
// within reach of data (judged on the mask as it stood), the outline trim
// (one node, none, gaps wider and narrower than the radius, data near the
// edge, filled nodes that shape nothing, the border never touched), the
// blanking of the grid, the mask writer, and both window passes against a
// brute-force numpy count on random masks.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "numlib/gridfile/GeosoftGrid.h"
#include "numlib/gridfile/WorkingGridFile.h"
#include "numlib/triangulation/MincMask.h"
#include "numlib/triangulation/MincRunState.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

using triangulation::MincRunState;

// A mask lattice as rows (row 1 first) of flags.
using Mask = std::vector<std::vector<int32_t>>;

// The run state for a working lattice of nxr x nyr nodes, search radius l,
// with mask and grid streams (the mask all zeros, the grid all `value`) and
// the log in `dir`.
MincRunState& mask_state(const testsupport::TempDir& dir, int32_t nxr, int32_t nyr, int32_t l, float value = 5.0f) {
    triangulation::reset_minc_state();
    MincRunState& st = triangulation::minc_state();
    st.nxr = nxr;
    st.nyr = nyr;
    st.l = l;
    st.window = 2 * l + 1;
    st.mc = nxr + 2 * l;
    st.mr = nyr + 2 * l;
    st.dummy = -1e32f;
    st.mask.open(false);
    st.mask.resize(4 * int64_t{st.mc} * st.mr);
    st.grid.open(true);
    const std::vector<float> row(static_cast<size_t>(nxr), value);
    for (int32_t j = 1; j <= nyr; ++j) st.grid.write_at(4 * int64_t{j - 1} * nxr, row.data(), row.size() * 4);
    st.log.open(dir.file("mask.log"));
    return st;
}

void write_mask(MincRunState& st, const Mask& m) {
    for (int32_t r = 1; r <= st.mr; ++r) st.mask.write_at(4 * int64_t{r - 1} * st.mc, m[r - 1].data(), 4 * size_t(st.mc));
}

Mask read_mask(MincRunState& st) {
    Mask m(static_cast<size_t>(st.mr), std::vector<int32_t>(static_cast<size_t>(st.mc)));
    for (int32_t r = 1; r <= st.mr; ++r) st.mask.read_at(4 * int64_t{r - 1} * st.mc, m[r - 1].data(), 4 * size_t(st.mc));
    return m;
}

Mask blank_mask(const MincRunState& st, int32_t fill = 0) {
    return Mask(static_cast<size_t>(st.mr), std::vector<int32_t>(static_cast<size_t>(st.mc), fill));
}

triangulation::MincMaskWork work_for(const MincRunState& st) {
    triangulation::MincMaskWork w;
    w.size_for(st);
    return w;
}

std::string mask_text(const Mask& m) {
    std::ostringstream out;
    for (auto r = m.rbegin(); r != m.rend(); ++r) {
        for (int32_t v : *r) out << v;
        out << '\n';
    }
    return out.str();
}

TEST(MincMask, IsolatedDataNodesAreRemovedAndCounted) {
    testsupport::TempDir dir;
    MincRunState& st = mask_state(dir, 16, 12, 2);
    Mask m = blank_mask(st);
    m[5][5] = 1;            // alone within 2 cells: removed
    m[10][8] = 1;           // these two are 2 cells apart along both axes: both stay
    m[12][10] = 1;
    m[13][16] = 1;          // alone: removed
    m[0][0] = m[15][19] = 1; // the border is never changed
    write_mask(st, m);
    auto w = work_for(st);
    EXPECT_EQ(triangulation::minc_remove_isolated(st, w), 2);
    Mask expected = m;
    expected[5][5] = expected[13][16] = 0;
    EXPECT_EQ(mask_text(read_mask(st)), mask_text(expected));
    st.log.close();
    EXPECT_EQ(testsupport::TempDir::read(dir.file("mask.log")), " num isolated data  removed:         2  \n");

    // Nothing removed: no line.
    MincRunState& again = mask_state(dir, 16, 12, 2);
    write_mask(again, expected);
    auto w2 = work_for(again);
    EXPECT_EQ(triangulation::minc_remove_isolated(again, w2), 0);
    again.log.close();
    EXPECT_EQ(testsupport::TempDir::read(dir.file("mask.log")), "");
}

TEST(MincMask, FillReachesOneRadiusAndNoFurtherInOnePass) {
    testsupport::TempDir dir;
    MincRunState& st = mask_state(dir, 12, 12, 1);
    Mask m = blank_mask(st);
    m[6][6] = 1;
    write_mask(st, m);
    auto w = work_for(st);
    EXPECT_EQ(triangulation::minc_fill_mask(st, 1, w), 8);
    const Mask after = read_mask(st);
    for (int32_t r = 0; r < st.mr; ++r)
        for (int32_t c = 0; c < st.mc; ++c) {
            const bool near = std::abs(r - 6) <= 1 && std::abs(c - 6) <= 1;
            EXPECT_EQ(after[r][c], r == 6 && c == 6 ? 1 : near ? 2 : 0) << r << ", " << c;
        }
    // A threshold of W x W or more fills nothing: the empty centre keeps every sum below it.
    MincRunState& st2 = mask_state(dir, 12, 12, 1);
    Mask full = blank_mask(st2, 1);
    full[6][6] = 0;
    write_mask(st2, full);
    auto w2 = work_for(st2);
    EXPECT_EQ(triangulation::minc_fill_mask(st2, 9, w2), 0);
    EXPECT_EQ(triangulation::minc_fill_mask(st2, 100, w2), 0);
    EXPECT_EQ(triangulation::minc_fill_mask(st2, 8, w2), 1);
}

// The brute-force oracle: window sums counted node by node on the mask as it
// stood, for the removal and then the fill.
const char* kWindowOracle = R"PY(
import sys
import numpy as np
rows = [l for l in open(sys.argv[1]).read().split('\n') if l.strip()]
L, K = int(rows[0].split()[0]), int(rows[0].split()[1])
m = np.array([[int(t) for t in r.split()] for r in rows[1:]], dtype=np.int64)
MR, MC = m.shape
def window_sums(a):
    s = np.zeros_like(a)
    for r in range(L, MR - L):
        for c in range(L, MC - L):
            s[r, c] = a[r - L:r + L + 1, c - L:c + L + 1].sum()
    return s
centre = np.zeros_like(m, dtype=bool)
centre[L:MR - L, L:MC - L] = True
s = window_sums(m)
m[centre & (m != 0) & (s < 2)] = 0
s = window_sums(m)
K = min(max(K, 1), (2 * L + 1) ** 2)
m[centre & (m == 0) & (s >= K)] = 2
for r in m: print(' '.join(str(v) for v in r))
)PY";

TEST(MincMask, WindowPassesMatchABruteForceCount) {
    ASSERT_TRUE(oracle::python_has_module("numpy")) << "numpy is not available";
    struct Case {
        int32_t nxr, nyr, l, k;
        unsigned seed;
    };
    const Case cases[] = {{30, 20, 1, 1, 1}, {25, 31, 3, 1, 2}, {40, 12, 2, 4, 3}, {9, 9, 4, 1, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.nxr) + " x " + std::to_string(c.nyr) + " L " + std::to_string(c.l));
        testsupport::TempDir dir;
        MincRunState& st = mask_state(dir, c.nxr, c.nyr, c.l);
        std::mt19937 random(c.seed);
        Mask m = blank_mask(st);
        for (int32_t r = c.l; r < st.mr - c.l; ++r)
            for (int32_t col = c.l; col < st.mc - c.l; ++col) m[r][col] = random() % 23 == 0;
        write_mask(st, m);
        std::ostringstream input;
        input << c.l << ' ' << c.k << '\n';
        for (const auto& r : m) {
            for (size_t k = 0; k < r.size(); ++k) input << (k ? " " : "") << r[k];
            input << '\n';
        }
        const std::string path = dir.write("mask.txt", input.str());
        const auto printed = oracle::run_python(dir, kWindowOracle, "'" + path + "'");
        ASSERT_TRUE(printed.has_value());
        auto w = work_for(st);
        triangulation::minc_remove_isolated(st, w);
        triangulation::minc_fill_mask(st, c.k, w);
        std::ostringstream ours;
        for (const auto& r : read_mask(st)) {
            for (size_t k = 0; k < r.size(); ++k) ours << (k ? " " : "") << r[k];
            ours << '\n';
        }
        EXPECT_EQ(ours.str(), *printed);
    }
}

// Trim fixtures: every node of the lattice 2 (filled), the border included,
// and data nodes where given (mask rows and columns, 1-based).
struct TrimCase {
    const char* what;
    std::vector<std::pair<int32_t, int32_t>> data; // (column, row)
    // Expected flags inside the trimmed range: 0 cleared, else kept.
    bool (*kept)(int32_t column, int32_t row);
};

TEST(MincMask, TrimKeepsTheOutlineOfTheData) {
    // Working lattice 30 x 24, L = 4: mask 38 x 32, trimmed range columns 4..35, rows 4..29.
    const TrimCase cases[] = {
        {"one data node keeps its 3 x 3 neighbourhood", {{15, 12}},
         [](int32_t c, int32_t r) { return std::abs(c - 15) <= 1 && std::abs(r - 12) <= 1; }},
        {"no data node clears the range", {}, [](int32_t, int32_t) { return false; }},
        {"a gap of 11 columns (beyond the radius) stays open", {{10, 15}, {11, 15}, {22, 15}, {23, 15}},
         [](int32_t c, int32_t r) { return r >= 14 && r <= 16 && ((c >= 9 && c <= 12) || (c >= 21 && c <= 24)); }},
        {"a gap of 3 columns (within the radius) is bridged", {{10, 15}, {11, 15}, {15, 15}, {16, 15}},
         [](int32_t c, int32_t r) { return r >= 14 && r <= 16 && c >= 9 && c <= 17; }},
        {"a data node in the range's last column", {{35, 12}},
         [](int32_t c, int32_t r) { return c >= 34 && std::abs(r - 12) <= 1; }},
    };
    for (const TrimCase& t : cases) {
        SCOPED_TRACE(t.what);
        testsupport::TempDir dir;
        MincRunState& st = mask_state(dir, 30, 24, 4);
        Mask m = blank_mask(st, 2);
        for (auto [c, r] : t.data) m[r - 1][c - 1] = 1;
        write_mask(st, m);
        triangulation::minc_trim_to_outline(st);
        const Mask after = read_mask(st);
        for (int32_t r = 1; r <= st.mr; ++r) {
            for (int32_t c = 1; c <= st.mc; ++c) {
                const bool in_range = r >= 4 && r <= 29 && c >= 4 && c <= 35;
                const int32_t before = m[r - 1][c - 1];
                const int32_t expected = !in_range ? before : t.kept(c, r) ? before : 0;
                EXPECT_EQ(after[r - 1][c - 1], expected) << "column " << c << " row " << r;
            }
        }
    }
}

// A U open to the north and a U open to the east, arms 16 and 12 nodes apart
// (beyond the radius): a node deep in the notch lies inside one of its spans
// (row or column) but outside the other, and is cleared; the data stay.
TEST(MincMask, TrimClearsTheNotchOfAU) {
    for (const bool open_north : {true, false}) {
        SCOPED_TRACE(open_north ? "open to the north" : "open to the east");
        testsupport::TempDir dir;
        MincRunState& st = mask_state(dir, 30, 24, 4);
        Mask m = blank_mask(st, 2);
        std::vector<std::pair<int32_t, int32_t>> notch, data;  // (column, row)
        if (open_north) {
            for (int32_t c = 8; c <= 24; ++c) m[10 - 1][c - 1] = 1;
            for (int32_t r = 10; r <= 22; ++r) m[r - 1][8 - 1] = m[r - 1][24 - 1] = 1;
            for (int32_t r = 16; r <= 20; ++r)
                for (int32_t c = 13; c <= 19; ++c) notch.push_back({c, r});
            data = {{8, 18}, {24, 18}, {16, 10}};
        } else {
            for (int32_t c = 10; c <= 30; ++c) m[8 - 1][c - 1] = m[20 - 1][c - 1] = 1;
            for (int32_t r = 8; r <= 20; ++r) m[r - 1][10 - 1] = 1;
            for (int32_t r = 12; r <= 16; ++r)
                for (int32_t c = 18; c <= 26; ++c) notch.push_back({c, r});
            data = {{20, 8}, {20, 20}, {10, 14}};
        }
        write_mask(st, m);
        triangulation::minc_trim_to_outline(st);
        const Mask after = read_mask(st);
        for (const auto& [c, r] : notch) EXPECT_EQ(after[r - 1][c - 1], 0) << "column " << c << " row " << r;
        for (const auto& [c, r] : data) EXPECT_EQ(after[r - 1][c - 1], 1) << "column " << c << " row " << r;
    }
}

TEST(MincMask, DataNearTheEdgeStretchesToTheLatticeEdge) {
    // L = 4, H = 2: data 1 column inside the range's first column reaches the
    // lattice edge; data 3 columns inside does not.
    for (auto [column, reaches] : {std::pair{5, true}, std::pair{7, false}}) {
        SCOPED_TRACE(column);
        testsupport::TempDir dir;
        MincRunState& st = mask_state(dir, 30, 24, 4);
        Mask m = blank_mask(st, 2);
        m[14][column - 1] = 1;
        m[15][column - 1] = 1;
        write_mask(st, m);
        triangulation::minc_trim_to_outline(st);
        const Mask after = read_mask(st);
        EXPECT_EQ(after[14][3] != 0, reaches); // column 4, the range's first, in the data's row
        EXPECT_NE(after[14][column - 1], 0);
    }
}

TEST(MincMask, BlankingSetsTheDummyWhereTheMaskIsEmpty) {
    testsupport::TempDir dir;
    MincRunState& st = mask_state(dir, 6, 4, 2, 7.5f);
    st.dummy = -9999.0f;
    Mask m = blank_mask(st);
    for (int32_t c = 3; c <= 8; ++c) m[2][c - 1] = 1; // working row 1 all valid
    m[3][4] = 2;                                      // working row 2, column 3
    write_mask(st, m);
    triangulation::minc_blank_grid(st);
    for (int32_t j = 1; j <= 4; ++j) {
        std::vector<float> row(6);
        st.grid.read_at(4 * int64_t{j - 1} * 6, row.data(), 24);
        for (int32_t i = 1; i <= 6; ++i) {
            const bool valid = j == 1 || (j == 2 && i == 3);
            EXPECT_EQ(row[i - 1], valid ? 7.5f : -9999.0f) << i << ", " << j;
        }
    }
}

TEST(MincMask, MaskWriterGivesAGridOfTheMaskLattice) {
    testsupport::TempDir dir;
    MincRunState& st = mask_state(dir, 5, 3, 2);
    st.x0 = 100.0;
    st.y0 = 50.0;
    st.dx = 10.0;
    st.dy = 20.0;
    Mask m = blank_mask(st);
    m[2][3] = 1;
    m[4][6] = 2;
    write_mask(st, m);
    triangulation::minc_write_mask(st, dir.file("mask.grd"));
    const auto in = gridfile::open_geosoft_grid(dir.file("mask.grd"));
    EXPECT_EQ(in.header.es, 4);
    EXPECT_EQ(in.header.sf, gridfile::kGeosoftSigned);
    EXPECT_EQ(in.header.ne, 9);
    EXPECT_EQ(in.header.nv, 7);
    EXPECT_EQ(in.header.x0, 80.0);
    EXPECT_EQ(in.header.y0, 10.0);
    EXPECT_EQ(in.header.zmax, 1.0f);
    std::vector<int32_t> values(63);
    in.read_lines(0, 7, reinterpret_cast<uint8_t*>(values.data()));
    EXPECT_EQ(values[2 * 9 + 3], 1);
    EXPECT_EQ(values[4 * 9 + 6], 2);
    EXPECT_EQ(std::count(values.begin(), values.end(), 0), 61);

    // An array on the mask lattice's spacing, its first node 2 cells west and 1 south of working node (1, 1).
    const std::vector<float> array = {1.5f, 2.5f, 3.5f, -1e32f, 5.5f, 6.5f};
    triangulation::minc_write_array(st, dir.file("array.grd"), 2, 1, 3, 2, array.data());
    const auto grid = gridfile::read_working_grid(dir.file("array.grd"));
    EXPECT_EQ(grid.header.x0, 80.0);
    EXPECT_EQ(grid.header.y0, 30.0);
    EXPECT_EQ(grid.header.ne, 3);
    EXPECT_EQ(grid.header.nv, 2);
    EXPECT_EQ(grid.values, array);
}

} // namespace
