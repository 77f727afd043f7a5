#pragma once
// Tracing one contour level through the cell runs of a grid.
//
// The runs are walked from the top row down with a window of four grid rows
// (r-1 .. r+2 about the run's row of cells r), holding level-relative values
// f = value - level (an f of exactly 0 becomes +EPS, so a node on the level
// counts as above it). Inside one row of cells a contour is followed cell by
// cell from a start crossing (the run's left or right boundary, or a cell's
// upper or lower edge) until it leaves through a horizontal edge or out of the
// run; such a piece is a whole line when both its ends lie on the boundary of
// the valid area, and is otherwise set aside for joining (ContourPieces.h).
//
// Crossings on a grid edge are the root of the Catmull-Rom cubic through the
// four nodes along the grid line (the edge's two nodes and one beyond each),
// found by five bisections and one false-position step. Horizontal-edge
// crossings are computed once and kept, so the pieces on the two sides of an
// edge meet exactly. Saddle cells join through the centre the diagonal corners
// whose sign the cell's mean shares. Each stored point carries the steepness g
// of the bilinear surface across the chord that arrives at it.
//
// Edge keys: the horizontal edge on grid row g between columns c and c + 1 is
// 10 (NX g + c) + 1; key 0 is an open end on the boundary of the valid area.
#include <cstdint>
#include <functional>
#include <vector>

#include "numlib/interp/ContourPieces.h"
#include "numlib/interp/GridContouring.h"

namespace interp {

// The crossing position t (0..1, from u1) on an edge with level-relative end
// values u1, u2 and outer values u0, u3.
float edge_crossing(float u0, float u1, float u2, float u3, float eps);

// Steepness across the chord (c0, r0)-(c1, r1) in cell (c, r) with corner
// values a = f(c, r), b = f(c+1, r), cc = f(c, r+1), d = f(c+1, r+1).
double cross_gradient(double a, double b, double cc, double d, double c, double r, double c0, double r0, double c1,
                      double r1, double dx, double dy);

class ContourLevelTracer {
public:
    // `read_row(i, out)` reads grid row i (from the top) as stored values.
    ContourLevelTracer(const ContouringState& state, std::function<void(int32_t, float*)> read_row, int32_t nx,
                       int32_t ny, double dx, double dy, float dummy, float eps, ContourLineSink& sink);

    // Traces every line of one level and hands the lines to the sink (which the
    // caller has started on the level).
    void contour_level(float level);

private:
    enum Direction { kEast = 1, kSouth = 2, kWest = 3, kNorth = 4 };
    enum EdgeState : unsigned char { kNoCrossing = 0, kStored = 1, kUsed = 255 };

    float& w(int32_t column, int32_t slot) { return window_[static_cast<std::size_t>(slot - 1) * stride_ + column]; }
    void load_slot(int32_t slot, int32_t row);
    void bring_window_to(int32_t row);
    void extend_run_ends(int32_t row);
    void set_boundary_marks(const CellRun& run);
    int64_t edge_key(int32_t grid_row, int32_t column) const;
    float vertical_crossing(int32_t column) ;
    float horizontal_crossing(int32_t slot, int32_t column);
    void trace_piece(const CellRun& run, int32_t cell, Direction moving);

    const ContouringState& state_;
    std::function<void(int32_t, float*)> read_row_;
    int32_t nx_, ny_;
    double dx_, dy_;
    float dummy_, eps_;
    ContourLineSink& sink_;
    float level_ = 0;

    std::size_t stride_;
    std::vector<float> window_;      // (NX + 2) x 4, columns 0..NX+1
    std::vector<float> row_buffer_;
    int32_t window_row_ = 0;         // r of the rows held (slot 2 = row r), 0 when none
    int32_t extended_row_ = 0;       // the row whose run ends were last extended
    std::vector<unsigned char> upper_state_, lower_state_; // per column 1..NX+1
    std::vector<double> upper_pos_, lower_pos_;
    std::vector<unsigned char> upper_mark_, lower_mark_;    // per cell column of the current run
    std::vector<int32_t> row_first_run_;                    // first run of each row, -1 when none
    int32_t row_ = 0;                                       // r of the run being traced
};

} // namespace interp
