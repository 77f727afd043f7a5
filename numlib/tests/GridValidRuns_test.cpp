// Tests of the valid-run tables: hand-traced grids (holes, border regions,
// diagonal contacts, a winding channel, striped and chequered grids that make
// the run tables grow), the statistics, the file form against the memory form,
// and random grids with dummy patches against numpy (runs and gaps of every
// lattice row and column) and against a 4-connected flood fill from the border
// (written here, and scipy's labelling when present).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "numlib/gridfile/GridValidRuns.h"
#include "numlib/tests/GeosoftGridTesting.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

using gridfile::RunPair;
using gridfile::ValidRunLattice;
using gridfile::ValidRunSummary;
using gridfile::ValidRunTables;

// Validity is judged in these tests by v > -1e30, so this value falls well below the limit and
// counts as a dummy. A NaN fails the same comparison and counts as one too.
constexpr float kDummy = -1e32f;

// A grid drawn as text rows, row 1 first: 'V' (or a digit, its value) valid,
// '.' dummy, 'n' not a number.
struct Picture {
    int32_t nx = 0;
    int32_t ny = 0;
    // Stored row by row with the column running fastest: the cell at 1-based row i, column j is at
    // (i - 1) * nx + (j - 1).
    std::vector<float> values;
};

// The width comes from the first row alone, so the drawing must have at least one row and its rows
// must be equally long. A shorter or longer row would shift the values of the rows below it.
Picture picture(const std::vector<std::string>& rows) {
    Picture p;
    p.ny = static_cast<int32_t>(rows.size());
    p.nx = static_cast<int32_t>(rows.front().size());
    for (const std::string& row : rows)
        for (char ch : row) {
            if (ch == '.')
                p.values.push_back(kDummy);
            else if (ch == 'n')
                p.values.push_back(std::numeric_limits<float>::quiet_NaN());
            else if (ch >= '0' && ch <= '9')
                p.values.push_back(static_cast<float>(ch - '0'));
            else
                p.values.push_back(1.0f);
        }
    return p;
}

// With the lattice as large as the grid and both offsets zero, grid numbering and lattice
// numbering agree, and there is no padding to join border regions together.
ValidRunLattice same_lattice(const Picture& p) { return {p.nx, p.ny, 0, 0}; }

// The cell classes as text rows: '0' valid, 'H' hole, '1'..'9' for codes -1..-9.
std::vector<std::string> class_rows(const ValidRunTables& t) {
    std::vector<std::string> rows;
    for (int32_t r = 1; r <= t.ny_ext; ++r) {
        std::string row;
        for (int32_t c = 1; c <= t.nx_ext; ++c) {
            const int v = t.cell(c, r);
            // Code -3 becomes '0' + 3, the character '3'. From -10 down there is no single digit
            // left, so such codes show as '?' and a drawn expectation can only cover channels with
            // codes down to -9.
            row += v == 0 ? '0' : v == 1 ? 'H' : (v < 0 && v > -10) ? static_cast<char>('0' - v) : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

// Validity of every lattice cell (column fastest), lattice cells outside the grid being dummies.
std::vector<uint8_t> lattice_validity(const Picture& p, const ValidRunLattice& l) {
    // Starting from zero makes the padding cells dummies without visiting them; only cells covered
    // by the grid are written below.
    std::vector<uint8_t> valid(static_cast<std::size_t>(l.nx_ext) * l.ny_ext, 0);
    for (int32_t i = 1; i <= p.ny; ++i)
        for (int32_t j = 1; j <= p.nx; ++j) {
            const float v = p.values[static_cast<std::size_t>((i - 1) * p.nx + (j - 1))];
            // Moves a 1-based grid cell to its 0-based lattice index. In a lattice 5 wide with
            // both offsets 1, grid cell (1, 1) lands at (1 + 1 - 1) + (1 + 1 - 1) * 5 = 6, the
            // second cell of the second row.
            valid[static_cast<std::size_t>((j + l.col_offset - 1) + (i + l.row_offset - 1) * l.nx_ext)] = v > -1e30f;
        }
    return valid;
}

// Dummy cells joined to the border by 4-connected chains of dummy cells.
std::vector<uint8_t> exterior_by_flood_fill(const std::vector<uint8_t>& valid, int32_t nx, int32_t ny) {
    // Works with 0-based columns and rows, unlike the tables under test. It shares no code with
    // them, so an agreement between the two is real evidence.
    std::vector<uint8_t> outside(valid.size(), 0);
    std::deque<std::pair<int32_t, int32_t>> queue;
    auto visit = [&](int32_t c, int32_t r) {
        // The bounds test has to come before the index is formed: a column of -1 would otherwise
        // wrap round to the last cell of the row before.
        if (c < 0 || r < 0 || c >= nx || r >= ny) return;
        const std::size_t at = static_cast<std::size_t>(c + r * nx);
        if (valid[at] || outside[at]) return;
        // Marked when queued, not when taken out, so a cell reached from several neighbours enters
        // the queue once and the loop is sure to end.
        outside[at] = 1;
        queue.emplace_back(c, r);
    };
    // The four border lines are the seeds. In a grid with one row or one column each cell is a
    // border cell, so its dummies are exterior from the start; cells seeded twice, such as
    // corners, are dropped by the check in visit.
    for (int32_t c = 0; c < nx; ++c) {
        visit(c, 0);
        visit(c, ny - 1);
    }
    for (int32_t r = 0; r < ny; ++r) {
        visit(0, r);
        visit(nx - 1, r);
    }
    while (!queue.empty()) {
        const auto [c, r] = queue.front();
        queue.pop_front();
        visit(c - 1, r);
        visit(c + 1, r);
        visit(c, r - 1);
        visit(c, r + 1);
    }
    return outside;
}

// The stated structure of the tables: runs ordered and grouped, gaps the
// complement of the runs, unset pairs past the counts, and the cell classes
// (sign) matching the flood fill, with a cell's row and column gap agreeing.
void expect_consistent(const ValidRunTables& t, const Picture& p, const ValidRunLattice& l) {
    // Both masks are worked out from the picture alone and are indexed like cell_class, column
    // fastest, which is why the sizes are compared before anything else is read. A failed ASSERT
    // here leaves only this helper; the calling test goes on.
    const std::vector<uint8_t> valid = lattice_validity(p, l);
    const std::vector<uint8_t> outside = exterior_by_flood_fill(valid, l.nx_ext, l.ny_ext);
    ASSERT_TRUE(t.built);
    ASSERT_EQ(t.cell_class.size(), valid.size());
    ASSERT_EQ(static_cast<int32_t>(t.row_runs.size()), t.row_run_capacity);
    ASSERT_EQ(static_cast<int32_t>(t.column_runs.size()), t.column_run_capacity);
    // Runs are numbered from 1, so the unused part of the table starts at count + 1 and reaches up
    // to the capacity.
    for (int32_t i = t.row_run_count + 1; i <= t.row_run_capacity; ++i) EXPECT_EQ(t.row_run(i), RunPair{});
    for (int32_t i = t.column_run_count + 1; i <= t.column_run_capacity; ++i) EXPECT_EQ(t.column_run(i), RunPair{});
    // The range tables end with a spare entry after the last line. It must stay unset even when
    // the last row or column has runs, as in a full grid.
    EXPECT_EQ(t.row_run_range.back(), RunPair{});
    EXPECT_EQ(t.column_run_range.back(), RunPair{});

    // Rows and columns alike: runs, then gaps, read back into a mask.
    struct Line {
        const std::vector<RunPair>* range;
        // Pointers, because the loop below copies each Line; the tables themselves are not copied.
        const std::vector<RunPair>* pairs;
        // For rows these are the number of rows and the cells in a row; for columns the two are
        // swapped.
        int32_t lines, length;
        bool rows;
    };
    // A grid without a valid cell gets no gaps at all, and its dummies keep class 0. The checks
    // below therefore have to expect something different for that case.
    const bool any_valid = t.row_run_count > 0;
    EXPECT_EQ(t.gaps_built, any_valid);
    int32_t expected_next_run = 1;
    for (const Line& line : {Line{&t.row_run_range, &t.row_runs, l.ny_ext, l.nx_ext, true},
                             Line{&t.column_run_range, &t.column_runs, l.nx_ext, l.ny_ext, false}}) {
        // Run numbers restart at 1 in each of the two tables. Lines without runs do not advance
        // the number, so the ranges of the other lines must follow on without a break: after {1,
        // 2} the next set range begins at 3.
        expected_next_run = 1;
        for (int32_t k = 1; k <= line.lines; ++k) {
            auto is_valid = [&](int32_t pos) {
                const int32_t c = line.rows ? pos : k, r = line.rows ? k : pos;
                return valid[static_cast<std::size_t>((c - 1) + (r - 1) * l.nx_ext)] != 0;
            };
            // Indexed by 1-based position. A run adds 1 to the cells it covers and a gap adds 2,
            // so a cell in both ends at 3, one in neither at 0, and a valid cell in two runs at 2.
            std::vector<int> mask(static_cast<std::size_t>(line.length) + 2, 0);
            const RunPair range = (*line.range)[static_cast<std::size_t>(k - 1)];
            // With -1 a first run at position 1 passes the order check, as 1 > 0, while one
            // starting at position 0 fails.
            int32_t previous_last = -1;
            if (range.set()) {
                EXPECT_EQ(range.first, expected_next_run) << (line.rows ? "row " : "column ") << k;
                expected_next_run = range.last + 1;
                for (int32_t i = range.first; i <= range.last; ++i) {
                    const RunPair run = (*line.pairs)[static_cast<std::size_t>(i - 1)];
                    EXPECT_LE(run.first, run.last);
                    // A run ending at 3 followed by one starting at 4 fails, since 4 > 4 is false:
                    // the two touch and should have been one run. This also rules out overlaps,
                    // which matters because two runs over one dummy would add up to 2, the same as
                    // a gap.
                    EXPECT_GT(run.first, previous_last + 1); // maximal and ordered
                    previous_last = run.last;
                    for (int32_t pos = run.first; pos <= run.last; ++pos) mask[static_cast<std::size_t>(pos)] += 1;
                }
            }
            if (any_valid) {
                const auto& gap_range = line.rows ? t.row_gap_range : t.column_gap_range;
                const auto& gaps = line.rows ? t.row_gaps : t.column_gaps;
                const auto& flags = line.rows ? t.row_gap_exterior : t.column_gap_exterior;
                const RunPair gr = gap_range[static_cast<std::size_t>(k - 1)];
                if (gr.set())
                    for (int32_t g = gr.first; g <= gr.last; ++g) {
                        const RunPair gap = gaps[static_cast<std::size_t>(g - 1)];
                        const int32_t flag = flags[static_cast<std::size_t>(g - 1)];
                        for (int32_t pos = gap.first; pos <= gap.last; ++pos) {
                            mask[static_cast<std::size_t>(pos)] += 2;
                            const int32_t c = line.rows ? pos : k, r = line.rows ? k : pos;
                            const std::size_t at = static_cast<std::size_t>((c - 1) + (r - 1) * l.nx_ext);
                            // A gap is an unbroken chain of dummies, so its cells are either all
                            // exterior or all enclosed and one flag can stand for them. Rows and
                            // columns are held to the same flood fill, so their flags cannot
                            // disagree at a cell.
                            EXPECT_EQ(flag == 1, outside[at] != 0) << "gap flag at " << c << "," << r;
                        }
                    }
            }
            for (int32_t pos = 1; pos <= line.length; ++pos) {
                // Exactly one run over a valid cell and exactly one gap over a dummy. When nothing
                // is valid there are neither runs nor gaps, and the mask must stay at 0.
                const int want = is_valid(pos) ? 1 : (any_valid ? 2 : 0);
                EXPECT_EQ(mask[static_cast<std::size_t>(pos)], want)
                    << (line.rows ? "row " : "column ") << k << " position " << pos;
            }
        }
    }
    for (std::size_t at = 0; at < valid.size(); ++at) {
        const int v = t.cell_class[at];
        // Class 0 alone does not prove a cell valid: in a grid with no valid cell the dummies have
        // it as well.
        if (valid[at] || !any_valid)
            EXPECT_EQ(v, 0) << "cell " << at;
        else if (outside[at])
            EXPECT_LT(v, 0) << "cell " << at;
        else
            EXPECT_EQ(v, 1) << "cell " << at;
    }
}

struct HandCase {
    const char* name;
    std::vector<std::string> grid;
    ValidRunLattice lattice; // nx_ext 0: the grid itself
    // Drawn at the size of the lattice, not of the grid: the padded 3 x 3 case is described by
    // five rows of five.
    std::vector<std::string> classes;
};

class GridValidRunsHandCases : public ::testing::TestWithParam<HandCase> {
protected:
    // The tables are shared state that outlives a test, so they are reset here to keep one case
    // from seeing what another has built.
    void TearDown() override { gridfile::reset_valid_run_tables(); }
};

// The drawn classes check the exact codes, while expect_consistent checks only their sign but adds
// the runs, gaps and flags behind them.
TEST_P(GridValidRunsHandCases, CellClassesAndStructure) {
    const HandCase& hc = GetParam();
    const Picture p = picture(hc.grid);
    const ValidRunLattice l = hc.lattice.nx_ext == 0 ? same_lattice(p) : hc.lattice;
    ValidRunSummary s;
    ASSERT_EQ(gridfile::grid_valid_runs(p.values, p.nx, p.ny, l, s), gridfile::kValidRunsOk);
    const ValidRunTables& t = gridfile::valid_run_tables();
    EXPECT_EQ(class_rows(t), hc.classes);
    expect_consistent(t, p, l);
}

// In the diagonal case the dummy at column 1, row 1 meets the one at column 2, row 2 only at a
// corner, so the first is exterior and the second a hole. In the padded case grid cell (1, 2) lies
// at lattice (2, 3), next to padding, and gets the padding's code. The last argument turns the
// case names into test names, which must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Grids, GridValidRunsHandCases,
    ::testing::Values(
        HandCase{
            "EnclosedBlockIsAHole", {"VVVVV", "V..VV", "V..VV", "VVVVV"}, {}, {"00000", "0HH00", "0HH00", "00000"}},
        HandCase{"EdgeRegionJoinsThePadding",
                 {"VVV", ".VV", "VVV"},
                 {5, 5, 1, 1},
                 {"11111", "10001", "11001", "10001", "11111"}},
        HandCase{"DiagonalContactStaysAHole",
                 {".VVVV", "V.VVV", "VVVVV", "VVVV."},
                 {},
                 {"10000", "0H000", "00000", "00001"}},
        HandCase{"NaNIsADummy", {"VVV", "VnV", "VVV"}, {}, {"000", "0H0", "000"}},
        // Entered from the bottom border: the column seed marks the entry and
        // the bottom leg; the first row half reaches the middle legs (-3);
        // the top leg is reached by the first column half (-4).
        HandCase{"WindingChannelCodes",
                 {"VVVVVVV",
                  "V....VV",
                  "V.VVVVV",
                  "V...VVV",
                  "VVV.VVV",
                  "VVV...V",
                  "VVVVV.V",
                  "VVVVV.V",
                  "VVVVV.V"},
                 {},
                 {"0000000",
                  "0344400",
                  "0300000",
                  "0333000",
                  "0003000",
                  "0001110",
                  "0000010",
                  "0000010",
                  "0000010"}},
        HandCase{"SingleRowGridDummiesAreExterior", {"V.V.V"}, {}, {"01010"}},
        HandCase{"SingleColumnGrid", {"V", ".", "V", "."}, {}, {"0", "1", "0", "1"}},
        HandCase{"SingleColumnInsideLattice", {"V", ".", "V"}, {3, 3, 1, 0}, {"101", "111", "101"}}),
    [](const ::testing::TestParamInfo<HandCase>& info) { return std::string(info.param.name); });

class GridValidRuns : public ::testing::Test {
protected:
    void TearDown() override { gridfile::reset_valid_run_tables(); }
    // A reference to the shared tables, not a snapshot: after each build it shows the new
    // contents. A test that wants to compare two builds must copy what it needs from the first.
    const ValidRunTables& t = gridfile::valid_run_tables();
};

TEST_F(GridValidRuns, AllDummyGridBuildsNoGaps) {
    const Picture p = picture({"...", "..."});
    ValidRunSummary s;
    ASSERT_EQ(gridfile::grid_valid_runs(p.values, p.nx, p.ny, {5, 4, 1, 1}, s), gridfile::kValidRunsOk);
    EXPECT_EQ(s.valid_count, 0);
    // The count covers the 3 x 2 cells of the grid, not the 20 cells of the 5 x 4 lattice.
    EXPECT_EQ(s.dummy_count, 6);
    EXPECT_EQ(s.zmean, 0.0f);
    // With nothing valid the limits stay crossed: the minimum is above the maximum, and the
    // bounding box runs from column 5 down to 1 and from row 4 down to 1. The mean is 0 and not
    // the result of dividing by a zero count.
    EXPECT_EQ(s.zmin, 1e32f);
    EXPECT_EQ(s.zmax, -1e32f);
    EXPECT_EQ((std::vector<int32_t>{s.min_col, s.max_col, s.min_row, s.max_row}), (std::vector<int32_t>{5, 1, 4, 1}));
    EXPECT_TRUE(t.built);
    EXPECT_FALSE(t.gaps_built);
    EXPECT_TRUE(t.row_gaps.empty());
    EXPECT_TRUE(t.row_gap_exterior.empty());
    EXPECT_EQ(t.cell_class, std::vector<int8_t>(20, 0));
    // The ranges can still be read when no gaps were built; they are simply unset.
    for (const RunPair& r : t.row_gap_range) EXPECT_FALSE(r.set());
    expect_consistent(t, p, {5, 4, 1, 1});
}

TEST_F(GridValidRuns, FullGridHasOneRunPerLineAndNoGaps) {
    const Picture p = picture({"1234", "5678", "9123"});
    ValidRunSummary s;
    ASSERT_EQ(gridfile::grid_valid_runs(p.values, p.nx, p.ny, same_lattice(p), s), gridfile::kValidRunsOk);
    EXPECT_EQ(t.row_run_count, 3);
    EXPECT_EQ(t.column_run_count, 4);
    EXPECT_EQ(t.row_gap_count, 0);
    EXPECT_EQ(t.column_gap_count, 0);
    // The run number is taken from the range of the row, so this checks the link between the two
    // tables as well as the run itself.
    for (int32_t r = 1; r <= 3; ++r) EXPECT_EQ(t.row_run(t.row_run_range_at(r).first), (RunPair{1, 4}));
    EXPECT_EQ(s.valid_count, 12);
    EXPECT_EQ(s.dummy_count, 0);
    EXPECT_EQ(s.zmin, 1.0f);
    EXPECT_EQ(s.zmax, 9.0f);
    // The digits 1 to 9 add up to 45, and the last three cells add 1 + 2 + 3 = 6, which gives 51
    // over 12 cells, or 4.25.
    EXPECT_FLOAT_EQ(s.zmean, 51.0f / 12.0f); // the mean, not the sum
    expect_consistent(t, p, same_lattice(p));
}

TEST_F(GridValidRuns, SummaryIsInLatticeNumbering) {
    const Picture p = picture({"....", ".3..", "..7.", "...."});
    ValidRunSummary s;
    ASSERT_EQ(gridfile::grid_valid_runs(p.values, p.nx, p.ny, {9, 8, 2, 3}, s), gridfile::kValidRunsOk);
    // The offsets are 2 columns and 3 rows. The 3 at grid column 2, row 2 becomes lattice column
    // 4, row 5, and the 7 at column 3, row 3 becomes column 5, row 6.
    EXPECT_EQ((std::vector<int32_t>{s.min_col, s.max_col, s.min_row, s.max_row}), (std::vector<int32_t>{4, 5, 5, 6}));
    EXPECT_EQ(s.valid_count, 2);
    // The grid's 16 cells less the 2 valid ones; the padding of the 9 x 8 lattice is not counted.
    EXPECT_EQ(s.dummy_count, 14);
    EXPECT_EQ(s.zmean, 5.0f);
    EXPECT_EQ(s.zmin, 3.0f);
    EXPECT_EQ(s.zmax, 7.0f);
}

TEST_F(GridValidRuns, InteriorGapIsNotABorderGap) {
    const Picture p = picture({"VVVVVV", "VVV.VV", "VVVVVV"});
    ValidRunSummary s;
    ASSERT_EQ(gridfile::grid_valid_runs(p.values, p.nx, p.ny, same_lattice(p), s), gridfile::kValidRunsOk);
    const RunPair runs = t.row_run_range_at(2);
    ASSERT_EQ(runs.last - runs.first, 1);
    EXPECT_EQ(t.row_run(runs.first), (RunPair{1, 3}));
    EXPECT_EQ(t.row_run(runs.last), (RunPair{5, 6}));
    const RunPair gaps = t.row_gap_range_at(2);
    // One gap only: first and last number are equal. The gap at column 4 has valid cells above and
    // below as well as on both sides, so its flag is 0 and its cell is a hole.
    ASSERT_EQ(gaps.first, gaps.last);
    EXPECT_EQ(t.row_gap(gaps.first), (RunPair{4, 4}));
    EXPECT_EQ(t.row_gap_is_exterior(gaps.first), 0);
    EXPECT_EQ(t.cell(4, 2), gridfile::kHoleCell);
}

TEST_F(GridValidRuns, StripedGridGrowsRowRunsByWholeSteps) {
    // 11 runs in each of 3 rows: 33 runs; capacity 6 grows by 6 to 36.
    const std::string stripe = "V.V.V.V.V.V.V.V.V.V.V";
    const Picture p = picture({stripe, stripe, stripe});
    ValidRunSummary s;
    ASSERT_EQ(gridfile::grid_valid_runs(p.values, p.nx, p.ny, same_lattice(p), s), gridfile::kValidRunsOk);
    EXPECT_EQ(t.row_run_step, 6);
    EXPECT_EQ(t.row_run_count, 33);
    EXPECT_EQ(t.row_run_capacity, 36);
    // Only the six V columns hold a column run, one each, so this capacity is far above what the
    // columns themselves need.
    EXPECT_EQ(t.column_run_capacity, 42);
    for (int32_t r = 1; r <= 3; ++r) {
        // For row 2 this gives runs 12 to 22, and its runs are the single cells at columns 1, 3, 5
        // and so on up to 21.
        EXPECT_EQ(t.row_run_range_at(r), (RunPair{11 * (r - 1) + 1, 11 * r}));
        for (int32_t i = 0; i < 11; ++i) EXPECT_EQ(t.row_run(11 * (r - 1) + 1 + i), (RunPair{2 * i + 1, 2 * i + 1}));
    }
    expect_consistent(t, p, same_lattice(p));
}

TEST_F(GridValidRuns, LateColumnRunsKeepColumnsGrouped) {
    const Picture p = picture({"V.V.V", ".V.V.", "V.V.V"});
    ValidRunSummary s;
    ASSERT_EQ(gridfile::grid_valid_runs(p.values, p.nx, p.ny, same_lattice(p), s), gridfile::kValidRunsOk);
    const std::vector<RunPair> runs(t.column_runs.begin(), t.column_runs.begin() + t.column_run_count);
    // Column 1 has runs at rows 1 and 3. The second must be stored right after the first, ahead of
    // column 2's run at row 2, although it begins further down the grid.
    EXPECT_EQ(runs, (std::vector<RunPair>{{1, 1}, {3, 3}, {2, 2}, {1, 1}, {3, 3}, {2, 2}, {1, 1}, {3, 3}}));
    // Five entries, one for each column; the spare entry at the end is left out of the comparison.
    const std::vector<RunPair> ranges(t.column_run_range.begin(), t.column_run_range.begin() + 5);
    EXPECT_EQ(ranges, (std::vector<RunPair>{{1, 2}, {3, 3}, {4, 5}, {6, 6}, {7, 8}}));
    expect_consistent(t, p, same_lattice(p));
}

TEST_F(GridValidRuns, GrowthStartedByRowsKeepsEveryColumnRun) {
    // A 6 x 6 chequer: the 13th run overflows the row table while the column
    // table is exactly full; both grow to 24 and no column run is lost.
    const Picture p = picture({"V.V.V.", ".V.V.V", "V.V.V.", ".V.V.V", "V.V.V.", ".V.V.V"});
    ValidRunSummary s;
    ASSERT_EQ(gridfile::grid_valid_runs(p.values, p.nx, p.ny, same_lattice(p), s), gridfile::kValidRunsOk);
    EXPECT_EQ(t.row_run_capacity, 24);
    EXPECT_EQ(t.column_run_capacity, 24);
    // Six columns with three runs each. Four rows give 12 runs in both directions, so the fifth
    // row brings the 13th.
    EXPECT_EQ(t.column_run_count, 18);
    expect_consistent(t, p, same_lattice(p));
}

TEST_F(GridValidRuns, GridOutsideTheLatticeIsRefused) {
    const Picture p = picture({"VV", "VV"});
    ValidRunSummary s;
    // In turn: a column offset that pushes a 2-wide grid past a 2-wide lattice, a negative row
    // offset, a lattice with no columns, and one with a single row for a grid of two.
    for (const ValidRunLattice& l : {ValidRunLattice{2, 2, 1, 0}, ValidRunLattice{2, 2, 0, -1},
                                     ValidRunLattice{0, 2, 0, 0}, ValidRunLattice{3, 1, 0, 0}}) {
        EXPECT_EQ(gridfile::grid_valid_runs(p.values, p.nx, p.ny, l, s), gridfile::kValidRunsBadLattice);
        EXPECT_FALSE(t.built);
    }
    // Here the lattice fits, but three values cannot fill a 2 x 2 grid; the same status covers
    // that.
    EXPECT_EQ(gridfile::grid_valid_runs(std::span<const float>(p.values.data(), 3), 2, 2, {2, 2, 0, 0}, s),
              gridfile::kValidRunsBadLattice);
}

TEST_F(GridValidRuns, ReleaseIsHarmlessAndNextBuildReplaces) {
    // Releasing before anything was built, and then once more, must do no harm.
    gridfile::release_valid_run_tables();
    gridfile::release_valid_run_tables();
    const Picture a = picture({"V.V", "VVV"});
    const Picture b = picture({"VV"});
    ValidRunSummary s;
    ASSERT_EQ(gridfile::grid_valid_runs(a.values, a.nx, a.ny, same_lattice(a), s), gridfile::kValidRunsOk);
    ASSERT_EQ(gridfile::grid_valid_runs(b.values, b.nx, b.ny, same_lattice(b), s), gridfile::kValidRunsOk);
    // The second grid has 2 cells where the first had 6, and one row run where the first had
    // three, so leftovers of the larger build would show here.
    EXPECT_EQ(t.cell_class.size(), 2u);
    EXPECT_EQ(t.row_run_count, 1);
    gridfile::release_valid_run_tables();
    EXPECT_FALSE(t.built);
    EXPECT_TRUE(t.cell_class.empty());
    EXPECT_TRUE(t.row_runs.empty());
}

// Random grids with rectangular dummy patches on random lattices.
struct RandomGrid {
    Picture p;
    ValidRunLattice l;
};

RandomGrid random_grid(std::mt19937& rng) {
    // Both ends are included, so an index range has to stop at size - 1.
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    RandomGrid g;
    g.p.nx = pick(1, 40);
    g.p.ny = pick(1, 30);
    // Values around 100 are far above the dummy limit, so the dummies in a grid are the ones
    // written below and nothing else.
    std::normal_distribution<float> value(100.0f, 25.0f);
    for (int i = 0; i < g.p.nx * g.p.ny; ++i) g.p.values.push_back(value(rng));
    const int patches = pick(0, 12);
    for (int k = 0; k < patches; ++k) {
        const int c0 = pick(0, g.p.nx - 1), r0 = pick(0, g.p.ny - 1);
        // A patch starts inside the grid and is clipped at its last column and row. Patches reach
        // up to 9 columns by 7 rows and may overlap, which gives outlines other than plain
        // rectangles.
        const int c1 = std::min(g.p.nx - 1, c0 + pick(0, 8)), r1 = std::min(g.p.ny - 1, r0 + pick(0, 6));
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) g.p.values[static_cast<std::size_t>(r * g.p.nx + c)] = kDummy;
    }
    // Single dummies scattered on top, up to 20. The same cell may be drawn twice.
    for (int k = pick(0, 20); k > 0; --k) g.p.values[static_cast<std::size_t>(pick(0, g.p.nx * g.p.ny - 1))] = kDummy;
    // The second factor is 0 half the time, so grids without padding on an axis are common: 5 in 8
    // and not 1 in 4. Without padding a dummy region is exterior only if it touches the grid's own
    // edge.
    const int pad_x = pick(0, 3) * pick(0, 1), pad_y = pick(0, 3) * pick(0, 1);
    // An offset between 0 and the padding keeps offset + size within the lattice, so a grid made
    // here is never refused for its lattice.
    g.l = {g.p.nx + pad_x, g.p.ny + pad_y, pad_x > 0 ? pick(0, pad_x) : 0, pad_y > 0 ? pick(0, pad_y) : 0};
    return g;
}

// The runs and gaps of every lattice row and column as the tables give them,
// in the oracle's text form.
std::string lines_from_tables(const ValidRunTables& t) {
    // The result is compared as text, so the order has to follow the Python script: for each row
    // its R lines and then its G lines, and after the rows the C and H lines of each column.
    std::ostringstream out;
    for (int32_t k = 1; k <= t.ny_ext; ++k) {
        const RunPair r = t.row_run_range_at(k);
        if (r.set())
            for (int32_t i = r.first; i <= r.last; ++i)
                out << "R " << k << ' ' << t.row_run(i).first << ' ' << t.row_run(i).last << '\n';
        // When nothing is valid the script lists no gaps either, so both sides then give no lines
        // at all.
        const RunPair g = t.gaps_built ? t.row_gap_range_at(k) : RunPair{};
        if (g.set())
            for (int32_t i = g.first; i <= g.last; ++i)
                out << "G " << k << ' ' << t.row_gap(i).first << ' ' << t.row_gap(i).last << '\n';
    }
    for (int32_t c = 1; c <= t.nx_ext; ++c) {
        const RunPair r = t.column_run_range_at(c);
        if (r.set())
            for (int32_t i = r.first; i <= r.last; ++i)
                out << "C " << c << ' ' << t.column_run(i).first << ' ' << t.column_run(i).last << '\n';
        const RunPair g = t.gaps_built ? t.column_gap_range_at(c) : RunPair{};
        if (g.set())
            for (int32_t i = g.first; i <= g.last; ++i)
                out << "H " << c << ' ' << t.column_gap(i).first << ' ' << t.column_gap(i).last << '\n';
    }
    return out.str();
}

// numpy: runs and gaps from the edges of the validity mask of each lattice line
// (no gaps listed when nothing is valid), then count, min, max and mean, then
// the exterior mask from scipy's 4-connected labelling when scipy is present.
constexpr const char* kRunsOracle = R"PY(
import sys
import numpy as np
try:
    from scipy import ndimage
except ImportError:
    ndimage = None
def spans(mask):
    m = np.concatenate(([0], mask.astype(np.int8), [0]))
    d = np.diff(m)
    return zip(np.flatnonzero(d == 1) + 1, np.flatnonzero(d == -1))
for case in open(sys.argv[1]).read().split('\n'):
    if not case.strip():
        continue
    path, nx, ny, nxe, nye, co, ro = case.split()[0], *map(int, case.split()[1:7])
    grid = np.fromfile(path, dtype='<f4', offset=512).reshape(ny, nx)
    lat = np.full((nye, nxe), -1e32, dtype=np.float32)
    lat[ro:ro + ny, co:co + nx] = grid
    valid = lat > -1e30
    anyv = valid.any()
    out = ['=== ' + path]
    for k in range(nye):
        out += ['R %d %d %d' % (k + 1, a, b) for a, b in spans(valid[k])]
        if anyv: out += ['G %d %d %d' % (k + 1, a, b) for a, b in spans(~valid[k])]
    for c in range(nxe):
        out += ['C %d %d %d' % (c + 1, a, b) for a, b in spans(valid[:, c])]
        if anyv: out += ['H %d %d %d' % (c + 1, a, b) for a, b in spans(~valid[:, c])]
    v = grid[grid > -1e30].astype(np.float64)
    out.append('STATS %d %d %.9g %.9g %.9g' % (v.size, grid.size - v.size, v.min() if v.size else 1e32,
               v.max() if v.size else -1e32, v.mean() if v.size else 0))
    if ndimage is not None:
        labels, _ = ndimage.label(~valid)
        border = set(np.concatenate((labels[0], labels[-1], labels[:, 0], labels[:, -1]))) - {0}
        ext = np.isin(labels, list(border)) & ~valid
        out.append('EXT ' + ''.join('1' if e else '0' for e in ext.ravel()))
    print('\n'.join(out))
)PY";

// The oracle's answer for one grid: its run and gap lines, statistics and exterior mask.
struct OracleAnswer {
    std::string lines;
    std::string stats;
    // One '1' or '0' for each lattice cell, row by row like cell_class. It stays empty when scipy
    // is missing, as the script then prints no EXT line.
    std::string exterior;
};

std::vector<OracleAnswer> split_answers(const std::string& text) {
    std::vector<OracleAnswer> answers;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // A header line opens the next answer, and anything printed before the first header is
        // dropped. Calling rfind with position 0 is a test for a prefix.
        if (line.rfind("=== ", 0) == 0)
            answers.emplace_back();
        else if (answers.empty())
            continue;
        else if (line.rfind("STATS ", 0) == 0)
            answers.back().stats = line.substr(6);
        else if (line.rfind("EXT ", 0) == 0)
            answers.back().exterior = line.substr(4);
        else
            answers.back().lines += line + '\n';
    }
    return answers;
}

TEST_F(GridValidRuns, RandomGridsAgreeWithNumpyAndFloodFill) {
    // A missing numpy fails the test, while a missing scipy only leaves out the comparison of the
    // exterior mask; the flood fill still covers it.
    ASSERT_TRUE(oracle::python_has_module("numpy")) << "python3 with numpy is absent";
    const bool have_scipy = oracle::python_has_module("scipy");
    testsupport::TempDir dir;
    // A fixed seed, so a trial number in a failure message leads to the same grid on the next run
    // of the same build.
    std::mt19937 rng(20261213);
    constexpr int kTrials = 60;
    std::vector<RandomGrid> grids;
    std::vector<std::string> paths;
    std::ostringstream list;
    for (int trial = 0; trial < kTrials; ++trial) {
        grids.push_back(random_grid(rng));
        const RandomGrid& g = grids.back();
        paths.push_back(geosoft_test::write_real_grid(dir, "random" + std::to_string(trial) + ".grd", g.p.nx, g.p.ny, 1,
                                                      g.p.values));
        // The script splits this line at blanks into the path and six integers, so the order here
        // must match its unpacking and the path must not contain a blank.
        list << paths.back() << ' ' << g.p.nx << ' ' << g.p.ny << ' ' << g.l.nx_ext << ' ' << g.l.ny_ext << ' '
             << g.l.col_offset << ' ' << g.l.row_offset << '\n';
    }
    const std::string list_path = dir.write("grids.txt", list.str());
    // One Python run answers the whole list, and the answers come back in the order of the list.
    const auto answer = oracle::run_python(dir, kRunsOracle, "'" + list_path + "'");
    ASSERT_TRUE(answer.has_value());
    const std::vector<OracleAnswer> answers = split_answers(*answer);
    // Must hold before the loop, which takes the answer for a trial by its index.
    ASSERT_EQ(answers.size(), grids.size());

    int holes_seen = 0, exterior_seen = 0;
    for (int trial = 0; trial < kTrials; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        const RandomGrid& g = grids[static_cast<std::size_t>(trial)];
        const OracleAnswer& want = answers[static_cast<std::size_t>(trial)];

        // The file form and the memory form build the same tables.
        ValidRunSummary from_file;
        ASSERT_EQ(
            gridfile::grid_valid_runs(std::filesystem::path(paths[static_cast<std::size_t>(trial)]), g.l, from_file),
            gridfile::kValidRunsOk);
        // Copies, because t refers to the shared tables and the build from memory below replaces
        // them.
        const std::string file_lines = lines_from_tables(t);
        const std::vector<int8_t> file_classes = t.cell_class;
        ValidRunSummary s;
        ASSERT_EQ(gridfile::grid_valid_runs(g.p.values, g.p.nx, g.p.ny, g.l, s), gridfile::kValidRunsOk);
        EXPECT_EQ(file_lines, lines_from_tables(t));
        EXPECT_EQ(file_classes, t.cell_class);
        // Exact equality is meant: both forms work on the same float values.
        EXPECT_EQ(from_file.zmean, s.zmean);
        expect_consistent(t, g.p, g.l);
        // Counted over the trials so that the test cannot pass on random grids that happen to
        // contain no holes or no exterior cells.
        holes_seen += static_cast<int>(std::count(t.cell_class.begin(), t.cell_class.end(), gridfile::kHoleCell));
        exterior_seen +=
            static_cast<int>(std::count_if(t.cell_class.begin(), t.cell_class.end(), [](int8_t v) { return v < 0; }));

        EXPECT_EQ(want.lines, lines_from_tables(t));
        std::istringstream stats(want.stats);
        // No count can be -1, so an answer without its statistics line fails instead of matching
        // an empty grid by accident.
        int valid_count = -1, dummy_count = -1;
        double zmin = 0, zmax = 0, zmean = 0;
        stats >> valid_count >> dummy_count >> zmin >> zmax >> zmean;
        EXPECT_EQ(s.valid_count, valid_count);
        EXPECT_EQ(s.dummy_count, dummy_count);
        // The script prints nine significant digits, which is enough to get the same float back,
        // so the limits can be compared exactly. The mean depends on how the sum is rounded and
        // gets a relative tolerance: about 0.01 for a mean of 100.
        EXPECT_EQ(s.zmin, static_cast<float>(zmin));
        EXPECT_EQ(s.zmax, static_cast<float>(zmax));
        EXPECT_NEAR(s.zmean, zmean, 1e-4 * std::max(1.0, std::fabs(zmean)));

        // Grids with nothing valid are left out: the script marks their cells as exterior, while
        // the tables leave them at class 0.
        if (have_scipy && s.valid_count > 0) {
            ASSERT_EQ(want.exterior.size(), t.cell_class.size());
            for (std::size_t at = 0; at < t.cell_class.size(); ++at)
                EXPECT_EQ(want.exterior[at] == '1', t.cell_class[at] < 0) << "cell " << at;
        }
    }
    EXPECT_GT(holes_seen, 0);
    EXPECT_GT(exterior_seen, 0);
}

TEST_F(GridValidRuns, WindingChannelCodesGrowAlongItsLength) {
    // Staircase channels entering at the right border and climbing up and to
    // the left, against the order of both the row and the column sweeps: the
    // codes grow more negative along the channel. The long one with steps of
    // one cell needs more sweeps than a signed byte can count, and its far end
    // keeps the last code.
    struct Staircase {
        int32_t size;
        int32_t step;
        int most_negative_at_least; // the code at the far end is this or more negative
    };
    // The step is the length of each leg in cells. Shorter legs mean more turns over the same
    // distance, and the codes grow with the turns.
    for (const Staircase& sc : {Staircase{21, 3, -5}, Staircase{301, 1, gridfile::kLatestCode}}) {
        SCOPED_TRACE("staircase of " + std::to_string(sc.size));
        std::vector<std::string> rows(static_cast<std::size_t>(sc.size),
                                      std::string(static_cast<std::size_t>(sc.size), 'V'));
        std::vector<std::pair<int32_t, int32_t>> path; // (column, row), 1-based, from the entrance
        // The entrance is on the right border in the last row but one, so the channel does not
        // touch the bottom border.
        int32_t x = sc.size, y = sc.size - 1;
        path.emplace_back(x, y);
        for (;;) {
            for (int32_t i = 1; i <= sc.step; ++i) path.emplace_back(x - i, y);
            x -= sc.step;
            // Both stops keep the channel out of row 1 and column 1, where its far end would
            // become a second entrance. With size 21 and step 3 the rows go 20, 17, 14, 11, 8, 5,
            // 2, and the channel ends at column 3, row 2.
            if (y - sc.step < 2) break;
            for (int32_t i = 1; i <= sc.step; ++i) path.emplace_back(x, y - i);
            y -= sc.step;
            if (x - sc.step < 2) break;
        }
        // The path holds (column, row) from 1, while the text is indexed by row and then column
        // from 0.
        for (const auto& [pc, pr] : path)
            rows[static_cast<std::size_t>(pr - 1)][static_cast<std::size_t>(pc - 1)] = '.';
        const Picture p = picture(rows);
        ValidRunSummary s;
        ASSERT_EQ(gridfile::grid_valid_runs(p.values, p.nx, p.ny, same_lattice(p), s), gridfile::kValidRunsOk);
        expect_consistent(t, p, same_lattice(p));
        int previous = 0;
        for (const auto& [pc, pr] : path) {
            const int code = t.cell(pc, pr);
            ASSERT_LT(code, 0);
            // Equal codes are allowed because one sweep can fill several cells in a line; what
            // must not happen is a code nearer to zero further from the entrance.
            ASSERT_LE(code, previous) << "cell " << pc << "," << pr;
            previous = code;
        }
        // After the loop this is the code of the cell at the far end.
        EXPECT_LE(previous, sc.most_negative_at_least);
    }
}

TEST_F(GridValidRuns, FileProblemsGiveNegativeStatus) {
    testsupport::TempDir dir;
    const Picture p = picture({"VV.", "V.V"});
    const std::string good = geosoft_test::write_real_grid(dir, "good.grd", 3, 2, 1, p.values);
    const std::string bytes = testsupport::TempDir::read(good);
    // The header stays whole and the cut falls in the last of the six four-byte values.
    const std::string truncated = dir.write("truncated.grd", bytes.substr(0, bytes.size() - 3));
    // The script skips 512 bytes before the values, so 300 bytes end inside the header.
    const std::string header_only = dir.write("header.grd", bytes.substr(0, 300));
    geosoft_test::RawHeader shorts;
    shorts.es = 2;
    shorts.sf = 1;
    shorts.ne = 3;
    shorts.nv = 2;
    // A readable grid of the same 3 x 2 shape, but with two-byte elements. Only the sign of its
    // status is checked, not which error it is.
    const std::string two_byte =
        geosoft_test::write_grid(dir, "short.grd", shorts, geosoft_test::short_bytes({1, 2, 3, 4, 5, 6}));
    ValidRunSummary s;
    const ValidRunLattice l{3, 2, 0, 0};
    for (const std::string& path : {truncated, header_only, dir.file("missing.grd")}) {
        EXPECT_EQ(gridfile::grid_valid_runs(std::filesystem::path(path), l, s), gridfile::kValidRunsReadFailed) << path;
        // A failed read must not leave tables that look built.
        EXPECT_FALSE(t.built);
    }
    EXPECT_LT(gridfile::grid_valid_runs(std::filesystem::path(two_byte), l, s), 0);
    EXPECT_FALSE(t.built);
    // The same lattice with an intact file works, so the failures above come from the files and
    // not from the lattice.
    ASSERT_EQ(gridfile::grid_valid_runs(std::filesystem::path(good), l, s), gridfile::kValidRunsOk);
    EXPECT_EQ(s.valid_count, 4);
    // The file is 3 columns wide and the lattice only 2, so the file form gives the same status as
    // the memory form.
    EXPECT_EQ(gridfile::grid_valid_runs(std::filesystem::path(good), {2, 2, 0, 0}, s), gridfile::kValidRunsBadLattice);
}

} // namespace
