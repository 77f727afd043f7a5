#pragma once
// Grid contouring (CONTGRID, CONTGRIDS): contours a working grid at a list of
// levels into a new contour file.
//
// Outline of a call:
//   1. check the arguments and that the grid file holds every row it declares;
//   2. one pass over the grid (two rows held) finds the runs of valid cells
//      along each row of cells (at least 2 cells long), their value ranges, the
//      column runs that tell where a run's cells have no valid neighbour above
//      or below, the grid's widened value range and the level tolerance EPS;
//   3. for every level inside that range, in the order given: make its label,
//      trace it run by run with a four-row window (ContourLevel.h), join the
//      pieces and write the lines (ContourPieces.h);
//   4. write the end record and rename the finished file over OUTNAME.
// A progress log "<OUTNAME up to its last '.'>_cont.log" exists only while the
// call runs; it is made only when no file of that name exists.
//
// Rows are counted from the top (north) of the grid, 1..NY; columns from the
// west, 1..NX; cell (c, i) lies between columns c, c+1 and rows i, i+1. A node
// is valid when its stored value differs from the dummy RHDR(7) rounded to
// float32 (and is a number); a cell when its four nodes are.
#include <cstdint>
#include <string>
#include <vector>

namespace interp {

// Statuses of CONTGRID.
constexpr int32_t kContgridOk = 0;
constexpr int32_t kContgridNoGridName = -1;     // NAME blank or led by a NUL: nothing touched
constexpr int32_t kContgridGridUnreadable = -2; // the grid file is missing or shorter than IHDR declares
constexpr int32_t kContgridCannotWrite = -3;    // the contour file cannot be written (no file is left)
constexpr int32_t kContgridBadLattice = -4;     // fewer than 1 column or row, or no level array
constexpr int32_t kContgridNoMemory = -5;       // the working tables cannot be had

// A maximal run of valid cells along one row of cells, at least 2 cells long.
struct CellRun {
    int32_t row = 0;        // row of cells, from the top
    int32_t first = 0;      // first cell column
    int32_t last = 0;       // last cell column
    float min = 0, max = 0; // over the nodes of its cells
};

// A maximal run of rows in which one cell column's cell belongs to a cell run.
struct ColumnRun {
    int32_t first_row = 0;
    int32_t last_row = 0;
};

// What the preparatory pass leaves for the level tracing of one call.
struct ContouringState {
    std::vector<CellRun> runs;                        // rows from the top, west to east
    std::vector<std::vector<ColumnRun>> column_runs;  // per cell column 1..NX at index c, top down
    float range_min = 1.0e20f;                        // widened value range
    float range_max = -1.0e20f;
    float eps = 0.0f;                                 // level tolerance
};

// The preparatory pass over the rows (from the top) of an nx-column grid.
// `read_row(i, out)` fills out[0..nx-1] with row i. Fills the state.
template <typename ReadRow>
void find_cell_runs(int32_t nx, int32_t ny, float dummy, ReadRow&& read_row, ContouringState& state);

// The level's 10-character label.
std::string level_label(float level);

// The level tolerance for a widened range: the smallest power of two (at most
// 1) whose addition still changes E = max(|min|, |max|, 1), or 2 when adding 1
// does not.
float level_tolerance(float range_min, float range_max);

// The name of the progress log for an output name.
std::string contour_log_name(const std::string& outname);

// CONTGRID on headers already widened to double.
int32_t contour_grid(const std::string& grid, const int32_t* ihdr, const double* rhdr, const std::string& outname,
                     int32_t nlevels, const float* levels);

} // namespace interp

#include "numlib/interp/GridContouringRuns.inl"
