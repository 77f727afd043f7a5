#pragma once
// Outlines of the area covered by data, as closed polylines in an ASCII DXF
// file: GENERATE_GRID_BOUNDARY_FROM_DATA (scattered points within a search
// distance, on a lattice) and GENERATE_GRID_BOUNDARY_FROM_GRID (the valid nodes
// of a grid file).
//
// Both build an integer mark lattice MARKS(NXL, NYL), column first, row 1 the
// southern row, with empty margins:
//     0 empty, 1 inside (or consumed), -1 boundary cell not yet traced,
//     -(100 + k) the k-th cell of the chain being traced (-101 its start),
//     W + 100 an outside cell the walker crossed while the chain had W cells.
// The tracer scans rows south to north, each west to east, for a -1 cell and
// follows the boundary from it: mode 0 (data points) walks round the outside
// of the area, taking the rim cells it meets; mode 1 (grid) follows adjacent
// boundary cells, backing out of dead-end spurs. A chain that comes back to its
// start (or loops back to an earlier cell of itself) is written as an outline,
// clockwise; with hole handling off the boundary cells it encloses are consumed,
// so holes and islands inside it give no outline. Mode 1 outlines are thinned
// by Douglas-Peucker with a tolerance of one column spacing.
//
// Every chain ends in a bounded number of steps: each step marks an empty or
// boundary cell that no later step unmarks back, and cells of a written or
// abandoned chain end as 1.
//
// DXF text: "  0"/"SECTION"/"  2"/"HEADER"/"  0"/"ENDSEC"/"  0"/"SECTION"/
// "  2"/"ENTITIES", then per outline a POLYLINE on layer I6 (the outline's
// number) with " 66"/"  1", its VERTEX entities (" 10" x, " 20" y as F12.2) and
// SEQEND on the same layer; then "  0"/"ENDSEC"/"  0"/"EOF". The file is made
// only when at least one outline is written, complete or not at all.
#include <cstdint>
#include <string>
#include <vector>

namespace interp {

// Statuses (IERR) of the two exports.
constexpr int32_t kOutlineOk = 0;
constexpr int32_t kOutlineTooFew = -1;        // fewer than 4 points or valid nodes, or no memory for the lattice
constexpr int32_t kOutlineGridUnreadable = -2; // the grid's rows cannot be read (short file, not 4-byte reals)
constexpr int32_t kOutlineCannotWrite = -3;    // the DXF file cannot be written (no file is left)
constexpr int32_t kOutlineBadLattice = -4;     // a spacing not above 0 or no node

// Tracer modes.
constexpr int32_t kWalkerMode = 0;
constexpr int32_t kChainMode = 1;

// The mark lattice.
struct MarkLattice {
    int32_t nx = 0, ny = 0; // NXL, NYL
    double x0 = 0, y0 = 0;  // XL0, YL0: position of cell (1, 1)
    double dx = 0, dy = 0;  // DXL, DYL
    std::vector<int32_t> marks;

    void allocate(int32_t columns, int32_t rows);
    int32_t& at(int32_t c, int32_t r) { return marks[static_cast<std::size_t>(r - 1) * nx + (c - 1)]; }
    int32_t at(int32_t c, int32_t r) const { return marks[static_cast<std::size_t>(r - 1) * nx + (c - 1)]; }
};

// Traces every outline of the lattice (which it changes) and returns the DXF
// text, empty when no outline was written; `npoly` receives their count.
std::string trace_grid_boundary(int32_t mode, bool holes, MarkLattice& lattice, int32_t& npoly);

// Douglas-Peucker thinning of a closed outline (first vertex repeated last)
// with tolerance `tol`: the indices of the vertices kept, in order.
std::vector<std::size_t> simplify_outline(const std::vector<double>& x, const std::vector<double>& y, double tol);

// The lattice of GENERATE_GRID_BOUNDARY_FROM_DATA before tracing (coarsening,
// extent, points, dilation, erosion, final pass); returns the status and the
// number of points marked.
struct DataLatticeRequest {
    double x0 = 0, y0 = 0, dx = 0, dy = 0;
    int32_t nx = 0, ny = 0;
    float dist = 0;
    std::string data_file;
    int32_t icol = 1;
    float dummy = 0;
    int32_t nv = 0;
};
int32_t build_data_lattice(const DataLatticeRequest& request, MarkLattice& lattice, int32_t& disc_radius);

} // namespace interp
