// Tracing one contour level: see ContourLevel.h.
#include "numlib/interp/ContourLevel.h"

#include <algorithm>
#include <cmath>

namespace interp {

namespace {

// Two stored points closer than this (|dc| + |dr|, grid units) are one.
constexpr double kPointSeparation = 0.01;
// Five halvings narrow the bracket to 1/32 of an edge before the closing false-position step; more
// of them cost one cubic evaluation each.
constexpr int kBisections = 5;

} // namespace

float edge_crossing(float u0, float u1, float u2, float u3, float eps) {
    // A node within eps of the level takes the crossing itself, so these two tests come before the
    // sign test. The +eps that load_slot puts in place of an exact 0 lands here and gives the
    // node's own position.
    if (std::abs(u1) <= eps) return 0.0f;
    if (std::abs(u2) <= eps) return 1.0f;
    // Without a sign change there is no root to bracket, and the answer falls back to the u1 end.
    if (u1 * u2 >= 0.0f) return 0.0f;
    // Catmull-Rom cubic through u0..u3 at -1, 0, 1, 2, in double precision.
    const double d0 = u0, d1 = u1, d2 = u2, d3 = u3;
    // The coefficients make p(0) = d1 and p(1) = d2, with slope (d2 - d0) / 2 at 0 and (d3 - d1) /
    // 2 at 1. For -3, -1, 1, 3 they are 2, 0, 0, so p(t) = 2t - 1 and the first midpoint returns
    // 0.5.
    const double k1 = (d2 - d0) / 2;
    const double k2 = ((d2 - d1) - (d1 - d0)) / 2;
    const double k3 = ((d3 - d2) - (d2 - d1)) / 2 - k2;
    auto p = [&](double t) { return (((t - 1) * k3 + k2) * t + k1) * t + d1; };
    double t0 = 0, t1 = 1, p0 = d1, p1 = d2;
    for (int i = 0; i < kBisections; ++i) {
        const double m = (t0 + t1) / 2;
        const double pm = p(m);
        if (pm == 0) return static_cast<float>(m);
        // The half whose ends differ in sign is kept, so p0 and p1 stay of opposite sign and the
        // final division by p1 - p0 cannot be by zero.
        if ((pm < 0) != (p0 < 0)) {
            t1 = m;
            p1 = pm;
        } else {
            t0 = m;
            p0 = pm;
        }
    }
    return static_cast<float>((t0 * p1 - t1 * p0) / (p1 - p0));
}

double cross_gradient(double a, double b, double cc, double d, double c, double r, double c0, double r0, double c1,
                      double r1, double dx, double dy) {
    // The bilinear gradient is taken at the chord's midpoint and projected on the chord's normal,
    // then scaled by the root mean square of dx and dy. With a = cc = -1, b = d = 1, dx = dy = 10
    // and a vertical chord of length 1, q = 0, gc = 2, gr = 0 and the result is 0.1 * 2 = 0.2.
    const double q = d + a - b - cc;
    const double gc = b - a + q * ((r0 + r1) / 2 - r);
    const double gr = cc - a + q * ((c0 + c1) / 2 - c);
    const double chord = std::sqrt((c1 - c0) * (c1 - c0) + (r1 - r0) * (r1 - r0));
    if (chord == 0) return 0.0;
    return std::sqrt(2 / (dx * dx + dy * dy)) * std::abs((r1 - r0) * gc - (c1 - c0) * gr) / chord;
}

ContourLevelTracer::ContourLevelTracer(const ContouringState& state, std::function<void(int32_t, float*)> read_row,
                                       int32_t nx, int32_t ny, double dx, double dy, float dummy, float eps,
                                       ContourLineSink& sink)
    : state_(state), read_row_(std::move(read_row)), nx_(nx), ny_(ny), dx_(dx), dy_(dy), dummy_(dummy), eps_(eps),
      sink_(sink), stride_(static_cast<std::size_t>(nx) + 2) {
    // State and sink are held by reference and must outlive the tracer. The stride leaves one
    // spare column on each side of the grid for the outer nodes that the crossing cubic needs.
    window_.assign(4 * stride_, dummy_);
    row_buffer_.resize(static_cast<std::size_t>(nx));
    upper_state_.assign(stride_, kNoCrossing);
    lower_state_.assign(stride_, kNoCrossing);
    upper_pos_.assign(stride_, 0.0);
    lower_pos_.assign(stride_, 0.0);
    upper_mark_.assign(stride_, 0);
    lower_mark_.assign(stride_, 0);
    row_first_run_.assign(static_cast<std::size_t>(ny) + 2, -1);
    // Going backwards lets the lowest run index of each row be written last, so it is the one that
    // stays.
    for (std::size_t k = state.runs.size(); k-- > 0;) row_first_run_[state.runs[k].row] = static_cast<int32_t>(k);
}

void ContourLevelTracer::load_slot(int32_t slot, int32_t row) {
    float* out = &w(0, slot);
    // The border columns and the rows outside the grid hold the dummy value, which is how
    // extend_run_ends recognises a node it has to extrapolate.
    out[0] = dummy_;
    out[nx_ + 1] = dummy_;
    if (row < 1 || row > ny_) {
        std::fill(out + 1, out + nx_ + 1, dummy_);
        return;
    }
    read_row_(row, row_buffer_.data());
    for (int32_t c = 1; c <= nx_; ++c) {
        const float v = row_buffer_[c - 1];
        // NaN never compares equal to anything, so it needs its own test to become a dummy like
        // the other missing nodes.
        if (v == dummy_ || std::isnan(v)) {
            out[c] = dummy_;
        } else {
            const float f = v - level_;
            out[c] = f == 0.0f ? eps_ : f;
        }
    }
}

void ContourLevelTracer::bring_window_to(int32_t row) {
    const int32_t held = window_row_;
    // Several runs can share a row; returning here keeps the edge states that the earlier runs of
    // the row have left.
    if (held != 0 && row == held) return;
    if (held != 0 && row == held + 1) {
        std::copy(window_.begin() + static_cast<std::ptrdiff_t>(stride_), window_.end(), window_.begin());
        load_slot(4, row + 2);
        // The lower edges of the old row are the upper edges of the new one, so their states and
        // positions move up with them. A crossing stored from above is then reused unchanged from
        // below.
        for (std::size_t c = 0; c < stride_; ++c) {
            upper_state_[c] = lower_state_[c];
            upper_pos_[c] = lower_pos_[c];
            lower_state_[c] = kNoCrossing;
            lower_pos_[c] = 0.0;
        }
    } else {
        // Rows r-1 .. r+2: those already held move, the others are read.
        std::vector<float> old(window_);
        // A jump can still save rows: moving from row 5 (rows 4 to 7 held) to row 7 wants rows 6
        // to 9, so old slots 3 and 4 become slots 1 and 2 and only rows 8 and 9 are read. The copy
        // is taken first because source and target slots overlap.
        for (int32_t slot = 1; slot <= 4; ++slot) {
            const int32_t wanted = row + slot - 2;
            const int32_t old_slot = held != 0 ? wanted - held + 2 : 0;
            if (held != 0 && old_slot >= 1 && old_slot <= 4 && wanted >= 1 && wanted <= ny_)
                std::copy_n(old.begin() + static_cast<std::ptrdiff_t>((old_slot - 1) * stride_), stride_,
                            window_.begin() + static_cast<std::ptrdiff_t>((slot - 1) * stride_));
            else
                load_slot(slot, wanted);
        }
        // After a jump the stored crossings belong to edges that do not border the new row, so
        // none may be carried over.
        std::fill(upper_state_.begin(), upper_state_.end(), kNoCrossing);
        std::fill(lower_state_.begin(), lower_state_.end(), kNoCrossing);
        std::fill(upper_pos_.begin(), upper_pos_.end(), 0.0);
        std::fill(lower_pos_.begin(), lower_pos_.end(), 0.0);
    }
    window_row_ = row;
}

// Whether the column run holding cell (c, row) starts (upper) or ends (lower) at row.
static void column_run_ends(const ContouringState& state, int32_t c, int32_t row, bool& starts, bool& ends) {
    const auto& list = state.column_runs[static_cast<std::size_t>(c)];
    // The list must be sorted by first_row. The search finds the first run starting after row, so
    // the one before it is the only candidate: with runs 2-4 and 7-9, row 7 starts the second,
    // while row 5 lies past the end of the first and sets neither flag.
    auto it = std::upper_bound(list.begin(), list.end(), row,
                               [](int32_t r, const ColumnRun& run) { return r < run.first_row; });
    starts = ends = false;
    if (it == list.begin()) return;
    --it;
    if (row > it->last_row) return;
    starts = it->first_row == row;
    ends = it->last_row == row;
}

// Only the columns of this run are refreshed, and the others keep marks of earlier runs. It
// therefore has to be called for each run before trace_piece, which turns a marked edge into key
// 0.
void ContourLevelTracer::set_boundary_marks(const CellRun& run) {
    for (int32_t c = run.first; c <= run.last; ++c) {
        bool starts = false, ends = false;
        column_run_ends(state_, c, run.row, starts, ends);
        upper_mark_[c] = starts;
        lower_mark_[c] = ends;
    }
}

void ContourLevelTracer::extend_run_ends(int32_t row) {
    // All runs of the row are extended together, once, so later runs of the same row find the work
    // done.
    if (extended_row_ == row) return;
    extended_row_ = row;
    const int32_t first = row_first_run_[row];
    if (first < 0) return;
    for (std::size_t k = static_cast<std::size_t>(first); k < state_.runs.size() && state_.runs[k].row == row; ++k) {
        const CellRun& run = state_.runs[k];
        const int32_t f = run.first, l = run.last;
        for (int32_t slot = 2; slot <= 3; ++slot) {
            // Only dummy nodes are replaced, by a straight line through the two nearest nodes: 3
            // and 5 at f and f + 1 give 1 at f - 1. A real neighbour outside the run keeps its
            // value.
            if (w(f - 1, slot) == dummy_) w(f - 1, slot) = 2 * w(f, slot) - w(f + 1, slot);
            if (w(l + 2, slot) == dummy_) w(l + 2, slot) = 2 * w(l + 1, slot) - w(l, slot);
        }
        for (int32_t c = f; c <= l; ++c) {
            bool starts = false, ends = false;
            column_run_ends(state_, c, row, starts, ends);
            for (int32_t column = c; column <= c + 1; ++column) {
                // The same extension applied vertically, for both node columns of a cell at the
                // top or bottom of its column run.
                if (starts && w(column, 1) == dummy_) w(column, 1) = 2 * w(column, 2) - w(column, 3);
                if (ends && w(column, 4) == dummy_) w(column, 4) = 2 * w(column, 3) - w(column, 2);
            }
        }
    }
}

int64_t ContourLevelTracer::edge_key(int32_t grid_row, int32_t column) const {
    // Widening before the multiplication avoids 32-bit overflow on large grids. With rows and
    // columns counted from 1 the key is positive and cannot be mistaken for the open end 0: nx =
    // 100, row 3, column 7 gives 3071.
    return 10 * (static_cast<int64_t>(nx_) * grid_row + column) + 1;
}

float ContourLevelTracer::vertical_crossing(int32_t column) {
    return edge_crossing(w(column, 1), w(column, 2), w(column, 3), w(column, 4), eps_);
}

float ContourLevelTracer::horizontal_crossing(int32_t slot, int32_t column) {
    return edge_crossing(w(column - 1, slot), w(column, slot), w(column + 1, slot), w(column + 2, slot), eps_);
}

// The direction is that of travel into the start cell, so kSouth enters through the upper edge.
// The caller must have checked that the entry edge has a sign change, as the exit choices below
// rely on it.
void ContourLevelTracer::trace_piece(const CellRun& run, int32_t cell, Direction moving) {
    const int32_t r = row_;
    const int32_t first = run.first, last = run.last;
    sink_.clear_piece();

    // Start key and start point.
    int64_t start_key = 0;
    double pc = 0, pr = 0; // entry crossing of the current cell
    switch (moving) {
    case kEast:
        pc = first;
        pr = r + static_cast<double>(vertical_crossing(first));
        break;
    case kWest:
        pc = last + 1;
        pr = r + static_cast<double>(vertical_crossing(last + 1));
        break;
    case kSouth:
        start_key = upper_mark_[cell] ? 0 : edge_key(r, cell);
        if (upper_state_[cell] != kStored) upper_pos_[cell] = cell + static_cast<double>(horizontal_crossing(2, cell));
        // Marking the edge used stops the upper-edge scan in contour_level from tracing it a
        // second time.
        upper_state_[cell] = kUsed;
        pc = upper_pos_[cell];
        pr = r;
        break;
    case kNorth:
        start_key = lower_mark_[cell] ? 0 : edge_key(r + 1, cell);
        if (lower_state_[cell] != kStored) {
            lower_pos_[cell] = cell + static_cast<double>(horizontal_crossing(3, cell));
            // A lower edge stays kStored rather than kUsed: this row's lower-edge scan skips it,
            // but after the window moves down it still counts as an untraced upper edge, from
            // which the adjoining piece starts.
            lower_state_[cell] = kStored;
        }
        pc = lower_pos_[cell];
        pr = r + 1;
        break;
    }
    auto x_of = [&](double c) { return static_cast<float>((c - 1) * dx_); };
    // Rows count from the top while y grows upwards from the last row: with ny = 5 and dy = 2, row
    // 1 lies at y = 8 and row 5 at 0.
    auto y_of = [&](double row) { return static_cast<float>((ny_ - row) * dy_); };
    sink_.add_point(x_of(pc), y_of(pr), 0.0f);
    double last_c = pc, last_r = pr;

    int64_t end_key = 0;
    int32_t c = cell;
    for (;;) {
        const float a = w(c, 2), b = w(c + 1, 2), cc = w(c, 3), d = w(c + 1, 3);
        const float m = (a + b + cc + d) / 4;
        Direction exit;
        switch (moving) {
        case kSouth: // entered from the north
            // The entry edge fixes that a and b differ in sign, so the other signs decide the
            // exit. In the saddle a = d = 2, b = cc = -1 the mean is 0.5, which joins a and d, and
            // the line goes round b to the east.
            if (cc * b >= 0)
                exit = (a * d >= 0 && m * a >= 0) ? kEast : kWest;
            else if (cc * d >= 0)
                exit = kEast;
            else
                exit = kSouth;
            break;
        case kNorth: // entered from the south
            if (a * d >= 0)
                exit = (cc * b < 0 || m * cc < 0) ? kWest : kEast;
            else if (a * b < 0)
                exit = kNorth;
            else
                exit = kEast;
            break;
        case kEast: // entered from the west
            if (a * d >= 0)
                exit = (cc * b < 0 || m * cc < 0) ? kSouth : kNorth;
            else if (a * b >= 0)
                exit = kEast;
            else
                exit = kNorth;
            break;
        default: // kWest, entered from the east
            if (a * d >= 0)
                exit = (cc * b >= 0 && m * b >= 0) ? kSouth : kNorth;
            else if (cc * d >= 0)
                exit = kWest;
            else
                exit = kSouth;
            break;
        }
        double xc = 0, xr = 0;
        switch (exit) {
        case kEast:
            xc = c + 1;
            xr = r + static_cast<double>(vertical_crossing(c + 1));
            break;
        case kWest:
            xc = c;
            xr = r + static_cast<double>(vertical_crossing(c));
            break;
        case kSouth:
            if (lower_state_[c] != kStored) {
                lower_pos_[c] = c + static_cast<double>(horizontal_crossing(3, c));
                lower_state_[c] = kStored;
            }
            xc = lower_pos_[c];
            xr = r + 1;
            break;
        case kNorth:
            // A position kept from the row above is reused, and the edge is marked used because
            // the line has now passed through it.
            if (upper_state_[c] != kStored) upper_pos_[c] = c + static_cast<double>(horizontal_crossing(2, c));
            upper_state_[c] = kUsed;
            xc = upper_pos_[c];
            xr = r;
            break;
        }
        // The distance is measured from the last stored point, not the last crossing, so a series
        // of tiny steps still yields a point once they add up. The steepness uses the cell's own
        // entry crossing.
        if (std::abs(xc - last_c) + std::abs(xr - last_r) > kPointSeparation) {
            const double g = cross_gradient(a, b, cc, d, c, r, pc, pr, xc, xr, dx_, dy_);
            sink_.add_point(x_of(xc), y_of(xr), static_cast<float>(g));
            last_c = xc;
            last_r = xr;
        }
        pc = xc;
        pr = xr;
        if (exit == kSouth) {
            end_key = lower_mark_[c] ? 0 : edge_key(r + 1, c);
            break;
        }
        if (exit == kNorth) {
            end_key = upper_mark_[c] ? 0 : edge_key(r, c);
            break;
        }
        if (exit == kWest) {
            // Leaving the run sideways keeps end_key at 0, an open end.
            if (c - 1 < first) break;
            --c;
            moving = kWest;
        } else {
            if (c + 1 > last) break;
            ++c;
            moving = kEast;
            upper_state_[last + 1] = kUsed; // the right boundary's line is traced from this end
        }
    }

    // A piece whose crossings all fell together at one point is dropped here, though its edge
    // states stay set.
    if (sink_.piece_points() < 2) return;
    if (start_key != end_key)
        sink_.set_piece_aside(start_key, end_key);
    else if (start_key == 0)
        sink_.write_piece_as_line();
}

void ContourLevelTracer::contour_level(float level) {
    level_ = level;
    std::fill(upper_state_.begin(), upper_state_.end(), kNoCrossing);
    std::fill(lower_state_.begin(), lower_state_.end(), kNoCrossing);
    std::fill(upper_pos_.begin(), upper_pos_.end(), 0.0);
    std::fill(lower_pos_.begin(), lower_pos_.end(), 0.0);
    // The window holds values relative to the previous level, so window and row markers are
    // cleared to force a fresh read and a fresh extension.
    std::fill(window_.begin(), window_.end(), dummy_);
    window_row_ = 0;
    extended_row_ = 0;
    if (state_.runs.empty()) return;
    bring_window_to(state_.runs.front().row);

    for (const CellRun& run : state_.runs) {
        // The lower bound is strict because a node on the level counts as above it: for a run from
        // 10 to 20, level 10 leaves no negative node, while level 20 still separates the top node
        // from the rest.
        if (!(run.min < level && level <= run.max + eps_)) continue;
        row_ = run.row;
        // The order matters: the extension reads the window, and tracing needs the window, the
        // marks and the extended nodes.
        bring_window_to(run.row);
        set_boundary_marks(run);
        extend_run_ends(run.row);
        const int32_t r = run.row, f = run.first, l = run.last;
        if (w(f, 2) * w(f, 3) < 0) trace_piece(run, f, kEast);
        if (upper_state_[l + 1] != kUsed && w(l + 1, 2) * w(l + 1, 3) < 0) trace_piece(run, l, kWest);
        for (int32_t c = f; c <= l; ++c)
            if (upper_state_[c] != kUsed && w(c, 2) * w(c + 1, 2) < 0) trace_piece(run, c, kSouth);
        // Lower edges come last, so only those that no earlier piece has reached start a new
        // piece.
        for (int32_t c = f; c <= l; ++c)
            if (lower_state_[c] == kNoCrossing && w(c, 3) * w(c + 1, 3) < 0) trace_piece(run, c, kNorth);
        (void)r;
    }
    // Joining has to wait until all runs are traced, since the piece sharing an edge key may come
    // from the next row.
    if (sink_.piece_count() > 0) sink_.chain_and_write();
}

} // namespace interp
