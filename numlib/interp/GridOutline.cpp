// Outline tracing of covered areas to DXF: see GridOutline.h.
#include "numlib/interp/GridOutline.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <new>

#include "base/FileBytes.h"
#include "base/FortranFormat.h"
#include "numlib/gridfile/GRDRDH.h"
#include "numlib/gridfile/GridHeaders.h"
#include "numlib/imaging/GridRowReader.h"
#include "numlib/include/quantrel.h"
#include "numlib/interp/PolygonEdgeTable.h"
#include "numlib/support/ExportGuard.h"
#include "numlib/support/FixedText.h"

namespace interp {

namespace {

// Direction order A (walker and neighbour searches), column and row steps;
// entry 9 is entry 1 again.
constexpr int kOrderA[10][2] = {{0, 0},  {0, -1}, {-1, -1}, {-1, 0}, {-1, 1},
                                {0, 1},  {1, 1},  {1, 0},   {1, -1}, {0, -1}};
// Direction order B (chain following): S, W, N, E, SW, NW, NE, SE.
constexpr int kOrderB[9][2] = {{0, 0}, {0, -1}, {-1, 0}, {0, 1}, {1, 0}, {-1, -1}, {-1, 1}, {1, 1}, {1, -1}};

// Walker cells use the positive side of the same numbering, 100 + the chain length when they were
// laid. Both kinds so stay clear of the plain marks 0 (outside), 1 (inside), -1 (boundary) and of
// kOffLattice.
constexpr int32_t kChainBase = 100;           // chain cell k is marked -(100 + k)
constexpr double kTableTolerance = 1.0e-5;    // edge-table build tolerance of an outline
constexpr float kInsideTolerance = 0.001f;    // inside test of the enclosed boundary cells
constexpr float kCoarseningFactor = 0.5777f;  // search distance to disc radius
constexpr int32_t kMaxDiscRadius = 50;
constexpr float kCellRounding = 1.001f;
constexpr int32_t kGridMargin = 3;
constexpr int32_t kOffLattice = 2; // the reading of a neighbour beyond the lattice

// Column and row count from 1. In chain mode the code is a running sum of the boundary neighbours
// met on the way; in walker mode it stays 0.
struct Record {
    int32_t c, r, code;
};

// Reads the chain position back from a mark: -103 gives k = 3. Plain marks and walker marks fail
// the test and leave k as it was, so both callers set it to 0 first.
bool chain_mark(int32_t v, int32_t& k) {
    if (v <= -(kChainBase + 1)) {
        k = -v - kChainBase;
        return true;
    }
    return false;
}

// Turns the marks of a lattice into closed outlines, with the marks themselves recording which
// cells are in use. A boundary cell goes from -1 to a chain mark and ends as 1, so it cannot start
// another outline and the scan comes to an end. An object serves for one run, since the finished
// text is moved out of it.
class Tracer {
public:
    Tracer(int32_t mode, bool holes, MarkLattice& lattice) : mode_(mode), holes_(holes), m_(lattice) {}

    // Takes the boundary cells row by row as starting points; the outermost rows and columns are
    // not tried. An empty result with npoly = 0 means that no outline was drawn, and the callers
    // then write no file.
    std::string run(int32_t& npoly) {
        npoly_ = 0;
        for (int32_t r = 2; r <= m_.ny - 1; ++r)
            for (int32_t c = 2; c <= m_.nx - 1; ++c)
                if (m_.at(c, r) == -1) trace_from(c, r);
        npoly = npoly_;
        if (npoly_ == 0) return {};
        dxf_ += "  0\nENDSEC\n  0\nEOF\n";
        return std::move(dxf_);
    }

private:
    int32_t& cell(const Record& rec) { return m_.at(rec.c, rec.r); }
    // The mark of a neighbour; a cell beyond the lattice reads as a value no
    // rule accepts, so the walker never steps off the lattice.
    int32_t nb(const Record& rec, const int (*order)[2], int i) {
        const int32_t c = rec.c + order[i][0], r = rec.r + order[i][1];
        if (c < 1 || c > m_.nx || r < 1 || r > m_.ny) return kOffLattice;
        return m_.at(c, r);
    }
    Record step(const Record& rec, const int (*order)[2], int i) {
        return {rec.c + order[i][0], rec.r + order[i][1], 0};
    }

    // Counts the neighbours still marked -1, that is, neither consumed nor in the chain. The first
    // one found goes to `first`; order B lists the four edge neighbours before the diagonal ones,
    // so an edge step is preferred. With no such neighbour `first` is left alone.
    int count_boundary_neighbours(const Record& rec, Record* first) {
        int n = 0;
        for (int i = 1; i <= 8; ++i)
            if (nb(rec, kOrderB, i) == -1) {
                if (n == 0 && first) *first = step(rec, kOrderB, i);
                ++n;
            }
        return n;
    }

    // The record goes in before the cell is marked, so that the size is already its position
    // counted from 1: the first cell gets -101, the second -102.
    void append_chain(Record rec) {
        chain_.push_back(rec);
        cell(rec) = -(kChainBase + static_cast<int32_t>(chain_.size()));
    }

    // Gives up the current trace without drawing it. Chain and walker cells alike become 1, so
    // they neither start a new trace nor count as outside cells for a later walker.
    void abandon() {
        for (const Record& rec : chain_) cell(rec) = 1;
        for (const Record& rec : walker_) cell(rec) = 1;
        chain_.clear();
        walker_.clear();
    }

    // Follows one starting cell until its chain is closed, used up or abandoned. Steps run for as
    // long as they succeed; the closing tests are asked only when a step fails, and they may hand
    // back a shortened chain with which stepping resumes.
    void trace_from(int32_t c, int32_t r) {
        Record start{c, r, 0};
        running_code_ = 0;
        if (mode_ == kChainMode) {
            // Spur pruning: cells with at most one boundary neighbour are no chain start.
            for (;;) {
                Record next{};
                const int n = count_boundary_neighbours(start, &next);
                if (n >= 2) {
                    start.code = n;
                    running_code_ = n;
                    break;
                }
                // The start slides along the spur and erases it behind itself: a loose line of
                // five cells, entered at its end, is set to 1 cell by cell until the last has no
                // neighbour left and the trace ends.
                cell(start) = 1;
                if (n == 0) return;
                start = next;
            }
        }
        chain_.clear();
        walker_.clear();
        append_chain(start);
        current_ = start;
        for (;;) {
            if (mode_ == kWalkerMode ? walker_step() : chain_step()) continue;
            // An empty chain means that backing out of spurs has used up every record, so there is
            // nothing to close.
            if (chain_.empty()) return;
            if (!closing_tests()) return;
        }
    }

    // Mode 0: true when the walker moved on. The walker walks the outside
    // cells along the area, taking into the chain the boundary cells it touches.
    bool walker_step() {
        // At first this is the starting boundary cell itself, afterwards the outside cell last
        // entered.
        const Record cur = current_;
        for (int i = 1; i <= 8; ++i) {
            const int32_t here = nb(cur, kOrderA, i), next = nb(cur, kOrderA, i + 1);
            // The next cell must be outside and be followed, in the circular order A, by a covered
            // cell; this keeps the walker right against the area. Cells it has already entered
            // carry a mark other than 0, so it cannot enter them again.
            if (here != 0 || (next != 1 && next != -1)) continue;
            Record outside = step(cur, kOrderA, i);
            walker_.push_back(outside);
            // The mark holds the chain length before this step adds its boundary cell. It never
            // falls along walker_, which lets closing_tests cut the walk back to a given chain
            // position.
            cell(outside) = static_cast<int32_t>(chain_.size()) + kChainBase;
            current_ = outside;
            // At most one boundary cell is taken per step, the first in order A. A step that
            // touches none still counts as a move.
            for (int j = 1; j <= 8; ++j)
                if (nb(outside, kOrderA, j) == -1) {
                    append_chain(step(outside, kOrderA, j));
                    break;
                }
            return true;
        }
        return false;
    }

    // Mode 1: true when the chain moved on (forwards or back out of a spur);
    // false for the closing tests, or with an empty chain when it was used up.
    bool chain_step() {
        // The chain's last record is always the place to go on from, so after a spur has been
        // popped the search resumes one cell further back.
        const Record cur = chain_.back();
        current_ = cur;
        int found = 0;
        Record next{};
        for (int i = 1; i <= 8; ++i)
            if (nb(cur, kOrderB, i) == -1) {
                if (found == 0) next = step(cur, kOrderB, i);
                ++found;
            }
        if (found > 0) {
            // All open neighbours add to the code, although only the first of them is entered: a
            // sum of 2 at the start followed by a cell with three open neighbours gives 5.
            running_code_ += found;
            next.code = running_code_;
            append_chain(next);
            current_ = next;
            return true;
        }
        // Without an open neighbour the chain marks around the cell decide. kmin and kmax are the
        // earliest and latest chain positions touched; kmax = 0 means none, and kmin then has no
        // meaning.
        int32_t kmin = std::numeric_limits<int32_t>::max(), kmax = 0;
        for (int i = 1; i <= 8; ++i) {
            int32_t k = 0;
            if (chain_mark(nb(cur, kOrderB, i), k)) {
                kmin = std::min(kmin, k);
                kmax = std::max(kmax, k);
            }
        }
        const int32_t w = static_cast<int32_t>(chain_.size());
        // The cell touches the first record, so the loop can be closed there.
        if (kmax > 0 && kmin <= 1) return false;
        // With five records, a last cell that touches record 4 but not record 1 is a dead end: it
        // becomes 1, and the next step looks for another way on from record 4. Touching record 3
        // as well makes no difference, since only kmax is compared here.
        if (kmax > 0 && kmax == w - 1) {
            // A dead-end spur: consume the current cell and back out.
            cell(cur) = 1;
            chain_.pop_back();
            return !chain_.empty();
        }
        // Reopening case (the current cell is not next to its predecessor):
        // the chain is left as it is and the closing tests decide.
        return false;
    }

    // The closing tests; true when the chain goes on from a remembered cell.
    bool closing_tests() {
        const Record cur = current_;
        const int32_t w = static_cast<int32_t>(chain_.size());
        // Closing on the first record comes before any loop back. The mark -101 is the first chain
        // cell; 101 is a walker cell laid while the chain held only that cell, so the walker has
        // come round to where it began.
        for (int i = 1; i <= 8; ++i) {
            const int32_t v = nb(cur, kOrderA, i);
            if (v == -(kChainBase + 1) || v == kChainBase + 1) {
                // Repeating the first record closes the polygon; write_outline relies on this
                // repeat as its last record.
                chain_.push_back(chain_.front());
                write_outline(1);
                for (const Record& rec : walker_) cell(rec) = 1;
                walker_.clear();
                chain_.clear();
                return false;
            }
        }
        // A chain cell that follows an outside cell in order A closes a smaller loop at its record
        // k. The latest record w is left out, being where the chain already stands. Record 1 was
        // dealt with above, so k is at least 2.
        for (int i = 1; i <= 8; ++i) {
            int32_t k = 0;
            if (nb(cur, kOrderA, i) != 0 || !chain_mark(nb(cur, kOrderA, i + 1), k) || k == w) continue;
            // Loop back to record k.
            bool remembered = false;
            Record neighbour{};
            // The way on has to be found before the loop is written, because write_outline cuts
            // off the records searched here. The search starts one record before the loop and
            // takes the first open neighbour.
            for (int32_t m = std::max(k - 1, 1); m <= w && !remembered; ++m)
                for (int j = 1; j <= 8; ++j)
                    if (nb(chain_[m - 1], kOrderA, j) == -1) {
                        neighbour = step(chain_[m - 1], kOrderA, j);
                        remembered = true;
                        break;
                    }
            chain_.push_back(chain_[k - 1]);
            write_outline(k);
            // Drops the part of the walk that belongs to the loop just written. With k = 4, walker
            // marks of 104 and above are popped and set to 1, while 103 and below stay with the
            // remaining chain.
            while (!walker_.empty() && cell(walker_.back()) - kChainBase >= k) {
                cell(walker_.back()) = 1;
                walker_.pop_back();
            }
            if (!remembered) {
                abandon();
                return false;
            }
            // A record appended by a loop back keeps the code of the record
            // that held its position before.
            neighbour.code = k + 1 < static_cast<int32_t>(codes_seen_.size()) ? codes_seen_[k + 1] : running_code_;
            append_chain(neighbour);
            current_ = neighbour;
            return true;
        }
        // Neither kind of closure is possible, so the chain is discarded undrawn.
        abandon();
        return false;
    }

    // Writes records f..W of the chain (record W repeating record f) as one
    // outline and consumes them; the chain keeps records 1..f (none for f = 1).
    void write_outline(int32_t f) {
        const int32_t w = static_cast<int32_t>(chain_.size());
        codes_seen_.resize(static_cast<std::size_t>(w) + 1);
        for (int32_t i = f; i <= w; ++i) codes_seen_[i] = chain_[i - 1].code;
        // Fewer than three records, the repeat included, make no outline: they are consumed
        // without being counted or written.
        if (w - f >= 2) {
            ++npoly_;
            const Record& first = chain_[f - 1];
            // P is the step from the shared cell to the next record, Q the step to the last record
            // before the repeat. With P = (1, 0) and Q = (0, 1), z is 1 and the records are
            // written backwards, from the shared cell to Q first. The direction is judged at this
            // one corner, not by the area.
            const int32_t pc = chain_[f].c - first.c, pr = chain_[f].r - first.r;
            const int32_t qc = chain_[w - 2].c - first.c, qr = chain_[w - 2].r - first.r;
            // z of the cross product (P, 0) x (Q, 0).
            const double z = static_cast<double>(pc) * qr - static_cast<double>(pr) * qc;
            std::vector<double> x, y;
            int32_t cmin = first.c, cmax = first.c, rmin = first.r, rmax = first.r;
            for (int32_t n = 0; n <= w - f; ++n) {
                // Both directions begin and end at the shared cell, because records f and W are
                // the same cell.
                const Record& rec = chain_[(z > 0 ? w - n : f + n) - 1];
                // Column 1 and row 1 lie exactly at x0 and y0, so the vertices are cell centres,
                // not cell corners.
                x.push_back(m_.x0 + (rec.c - 1) * m_.dx);
                y.push_back(m_.y0 + (rec.r - 1) * m_.dy);
                cmin = std::min(cmin, rec.c);
                cmax = std::max(cmax, rec.c);
                rmin = std::min(rmin, rec.r);
                rmax = std::max(rmax, rec.r);
            }
            // Must come while the outline's own cells still carry chain marks: only cells marked
            // -1 are touched. With holes wanted the enclosed boundary cells are left alone, so
            // that the scan can trace them as outlines of their own.
            if (!holes_) consume_enclosed(x, y, cmin, cmax, rmin, rmax);
            write_polyline(x, y);
        }
        const int32_t from = f == 1 ? 1 : f + 1;
        for (int32_t i = from; i <= w; ++i) cell(chain_[i - 1]) = 1;
        if (f == 1)
            chain_.clear();
        else
            chain_.resize(static_cast<std::size_t>(f));
    }

    // Sets to 1 every boundary cell inside the outline, within its rows and
    // columns (the inside test of the polygon tests, on the edges that reach
    // each row only).
    void consume_enclosed(const std::vector<double>& x, const std::vector<double>& y, int32_t cmin, int32_t cmax,
                          int32_t rmin, int32_t rmax) {
        // The count of edges comes back from the build and replaces the count of vertices. A table
        // row has 5 numbers, and one more row is allotted for the bounding box that follows the
        // edges.
        int32_t n = static_cast<int32_t>(x.size());
        std::vector<double> table(5 * (static_cast<std::size_t>(n) + 1));
        n = build_edge_table(n, table.data(), x.data(), y.data(), kTableTolerance);
        if (n == 0) return;
        const double tol = kInsideTolerance;
        // Edge rows bucketed by the lattice rows their y extent (widened by tol) reaches.
        std::vector<std::vector<int32_t>> by_row(static_cast<std::size_t>(rmax - rmin + 1));
        for (int32_t k = 1; k <= n; ++k) {
            const double* e = &table[static_cast<std::size_t>(k - 1) * 5];
            double lo, hi;
            // A row 0, 1, e[2] is the horizontal line y = -e[2], so its y extent is that single
            // value: with e[2] = -12.5 both ends are 12.5.
            if (e[0] == 0.0 && e[1] == 1.0) {
                lo = hi = -e[2];
            } else {
                lo = e[3];
                hi = e[4];
            }
            // Rounding goes outwards. With y0 = 0, dy = 10 and an edge from y = 20 to 40, the rows
            // are 2 to 6, one more on either side than rows 3 to 5 that the edge really reaches.
            // The limits rmin and rmax keep the index into by_row in range.
            const int32_t r0 = std::max(rmin, static_cast<int32_t>(std::floor((lo - tol - m_.y0) / m_.dy)) + 1);
            const int32_t r1 = std::min(rmax, static_cast<int32_t>(std::ceil((hi + tol - m_.y0) / m_.dy)) + 1);
            const int32_t a = std::min(r0, r1), b = std::max(r0, r1);
            for (int32_t r = std::max(a, rmin); r <= std::min(b, rmax); ++r) by_row[r - rmin].push_back(k);
        }
        std::vector<double> sub;
        for (int32_t r = rmin; r <= rmax; ++r) {
            const auto& rows = by_row[r - rmin];
            // Each lattice row gets a small table laid out like the full one: its edges in their
            // old order, then the bounding-box row, which the count leaves out.
            sub.clear();
            for (int32_t k : rows) sub.insert(sub.end(), &table[(k - 1) * 5u], &table[(k - 1) * 5u] + 5);
            sub.insert(sub.end(), &table[n * 5u], &table[n * 5u] + 5); // the bounding-box row
            const int32_t count = static_cast<int32_t>(rows.size());
            const double py = m_.y0 + (r - 1) * m_.dy;
            for (int32_t c = cmin; c <= cmax; ++c) {
                // Chain cells, the outline's own included, have marks below -100 and are passed
                // over.
                if (m_.at(c, r) != -1) continue;
                const double px = m_.x0 + (c - 1) * m_.dx;
                if (count > 0 && point_inside(px, py, count, sub.data(), tol)) m_.at(c, r) = 1;
            }
        }
    }

    void write_polyline(const std::vector<double>& x, const std::vector<double>& y) {
        // The opening sections are written with the first outline only; run adds the closing ones.
        // An empty dxf_ therefore also means that nothing has been drawn.
        if (dxf_.empty()) dxf_ = "  0\nSECTION\n  2\nHEADER\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n";
        // Each outline has its own layer, named by its number, so npoly_ must be raised before
        // this call.
        const std::string layer = base::format_I(npoly_, 6);
        dxf_ += "  0\nPOLYLINE\n  8\n" + layer + "\n 66\n  1\n";
        auto vertex = [&](std::size_t i) {
            dxf_ += "  0\nVERTEX\n 10\n" + base::format_F(x[i], 12, 2) + "\n 20\n" + base::format_F(y[i], 12, 2) + "\n";
        };
        // The chain follows the grid's stair steps, so its outline is thinned with a tolerance of
        // one column spacing; the walker's outline is written vertex by vertex.
        if (mode_ == kChainMode) {
            for (std::size_t i : simplify_outline(x, y, m_.dx)) vertex(i);
        } else {
            for (std::size_t i = 0; i < x.size(); ++i) vertex(i);
        }
        dxf_ += "  0\nSEQEND\n  8\n" + layer + "\n";
    }

    int32_t mode_;
    bool holes_;
    // The caller's lattice, changed by the trace: its marks cannot be used for a second one.
    MarkLattice& m_;
    std::vector<Record> chain_, walker_;
    Record current_{0, 0, 0}; // the walker's cell (mode 0) or the last chain record (mode 1)
    std::vector<int32_t> codes_seen_; // branch code last held at each chain position
    int32_t running_code_ = 0;
    int32_t npoly_ = 0;
    std::string dxf_;
};

// Measures to the endless line through a and b, not to the segment between them. For a = (0, 0), b
// = (4, 0) and p = (1, 3) it is 12 / 4 = 3. When a and b coincide, as at the two ends of a closed
// outline, there is no line and the distance to the point is used.
double point_line_distance(double px, double py, double ax, double ay, double bx, double by) {
    const double chord = std::hypot(bx - ax, by - ay);
    if (chord == 0) return std::hypot(px - ax, py - ay);
    return std::abs((bx - ax) * (py - ay) - (by - ay) * (px - ax)) / chord;
}

} // namespace

// The marks are stored row by row and start at 0, outside. The sizes are set first, so after a
// failed allocation they do not describe the marks; both callers give up in that case.
void MarkLattice::allocate(int32_t columns, int32_t rows) {
    nx = columns;
    ny = rows;
    marks.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), 0);
}

std::string trace_grid_boundary(int32_t mode, bool holes, MarkLattice& lattice, int32_t& npoly) {
    Tracer tracer(mode, holes, lattice);
    return tracer.run(npoly);
}

// Douglas-Peucker thinning; returns the indices of the kept vertices in rising order, always with
// both ends. For the closed square (0,0), (0,10), (10,10), (10,0), (0,0) and a tolerance of 1, the
// far corner (10,10) is kept first at distance 14.1, then the other two, each 7.07 from the
// diagonal.
std::vector<std::size_t> simplify_outline(const std::vector<double>& x, const std::vector<double>& y, double tol) {
    const std::size_t n = x.size();
    if (n <= 2) {
        std::vector<std::size_t> all(n);
        for (std::size_t i = 0; i < n; ++i) all[i] = i;
        return all;
    }
    std::vector<char> keep(n, 0);
    keep[0] = keep[n - 1] = 1;
    // Spans still to split, as (a, b); the order of splitting does not change the set kept.
    std::vector<std::pair<std::size_t, std::size_t>> spans{{0, n - 1}};
    while (!spans.empty()) {
        const auto [a, b] = spans.back();
        spans.pop_back();
        if (b <= a + 1) continue;
        double worst = -1;
        std::size_t at = a;
        // The strict comparison takes the first of equally distant vertices; starting from -1 lets
        // even a distance of 0 be recorded.
        for (std::size_t i = a + 1; i < b; ++i) {
            const double d = point_line_distance(x[i], y[i], x[a], y[a], x[b], y[b]);
            if (d > worst) {
                worst = d;
                at = i;
            }
        }
        // A vertex exactly at the tolerance is dropped, together with all others inside the span.
        if (worst > tol) {
            keep[at] = 1;
            spans.emplace_back(at, b);
            spans.emplace_back(a, at);
        }
    }
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < n; ++i)
        if (keep[i]) kept.push_back(i);
    return kept;
}

// Builds the lattice that the walker traces: data cells are marked, widened by discs, thinned
// again and finally sorted into boundary and inside. Every step relies on the marks of the one
// before, so the order is fixed.
int32_t build_data_lattice(const DataLatticeRequest& q, MarkLattice& lattice, int32_t& disc_radius) {
    // Written as negations so that a NaN spacing is refused too.
    if (!(q.dx > 0) || !(q.dy > 0) || q.nx < 1 || q.ny < 1) return kOutlineBadLattice;
    // 1. Coarsening until the disc radius is at most 50 cells.
    int32_t g = 0;
    double h = q.dx, hy = q.dy;
    for (int32_t k = 1;; ++k) {
        h = k * q.dx;
        hy = k * q.dy;
        // With dist = 1000 and dx = 1 the radius would be 578 cells; the spacing grows in whole
        // multiples until k = 12 gives ceil(48.14) = 49. Only dx sets the radius, and rows are
        // coarsened by the same factor.
        const double cells = std::ceil(static_cast<double>(kCoarseningFactor) * q.dist / h);
        if (cells <= kMaxDiscRadius) {
            g = std::max(0, static_cast<int32_t>(cells));
            break;
        }
    }
    disc_radius = g;
    // 2, 3. Extent and lattice with margins of 2g + 1 cells.
    auto extent_end = [](double origin, int32_t count, double spacing, double step) {
        const double last = origin + (count - 1) * spacing;
        int64_t c = static_cast<int64_t>((last - origin) / step + 1);
        while (origin + (c - 1) * step < last) ++c;
        return origin + (c - 1) * step;
    };
    const double xend = extent_end(q.x0, q.nx, q.dx, h), yend = extent_end(q.y0, q.ny, q.dy, hy);
    // For g = 2 the margin is 5 cells, so a disc around a point at the edge of the extent still
    // ends inside the lattice.
    const int32_t v = 2 * g + 1;
    lattice.x0 = q.x0 - v * h;
    lattice.y0 = q.y0 - v * hy;
    lattice.dx = h;
    lattice.dy = hy;
    const double nxl = std::round((v * h + xend - lattice.x0) / h) + 1;
    const double nyl = std::round((v * hy + yend - lattice.y0) / hy) + 1;
    // The product is formed in double, where it cannot overflow, and the limit also keeps both
    // sizes within int32 for the casts below.
    if (nxl * nyl > 2.0e9) return kOutlineTooFew;
    try {
        lattice.allocate(static_cast<int32_t>(nxl), static_cast<int32_t>(nyl));
    } catch (const std::bad_alloc&) {
        return kOutlineTooFew;
    }
    const int32_t nx = lattice.nx, ny = lattice.ny;

    // 4. Points. A missing or empty file gives none; a trailing partial record is ignored.
    int64_t counted = 0;
    {
        std::ifstream in(q.data_file, std::ios::binary);
        const int32_t nv = std::max(q.nv, 0);
        // A record is two float64 coordinates followed by nv float32 values. The buffer holds a
        // whole number of records, so none is split between two full reads.
        const std::size_t record = 16 + 4 * static_cast<std::size_t>(nv);
        std::vector<unsigned char> buffer(record * 65536);
        while (in) {
            in.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
            const std::size_t got = static_cast<std::size_t>(in.gcount());
            for (std::size_t at = 0; at + record <= got; at += record) {
                double x, y;
                std::memcpy(&x, &buffer[at], 8);
                std::memcpy(&y, &buffer[at + 8], 8);
                // A column number outside 1..nv turns the dummy test off and every point counts.
                // With nv = 3 and icol = 2 the value is read at byte 20.
                if (q.icol >= 1 && q.icol <= nv) {
                    float value;
                    std::memcpy(&value, &buffer[at + 16 + 4 * static_cast<std::size_t>(q.icol - 1)], 4);
                    if (value == q.dummy) continue;
                }
                // Picks the nearest cell centre: with h = 4 and x0 = -20, x = 0 gives 6.501 and so
                // column 6. A point halfway between two centres, or less than 0.001 cell short of
                // it, goes to the higher column.
                const double fc = (x - lattice.x0 + 0.5 * h) / h + static_cast<double>(kCellRounding);
                const double fr = (y - lattice.y0 + 0.5 * hy) / hy + static_cast<double>(kCellRounding);
                // The range is tested before the cast, and in this form it also drops NaN
                // coordinates.
                if (!(fc >= 1 && fc < nx + 1.0) || !(fr >= 1 && fr < ny + 1.0)) continue;
                lattice.at(static_cast<int32_t>(fc), static_cast<int32_t>(fr)) = -1;
                // Counts points, not cells: four points in one cell are enough to go on.
                ++counted;
            }
            if (got < buffer.size()) break;
        }
    }
    // 5. Fewer than 4 points: nothing to trace.
    if (counted < 4) return kOutlineTooFew;

    // 6. Dilation: a disc of radius g around every data cell, stamped row by row.
    if (g > 0) {
        // half[i] is the disc's reach in columns at i rows from its centre; for g = 2 it is 2, 1,
        // 0.
        std::vector<int32_t> half(static_cast<std::size_t>(g) + 1);
        for (int32_t i = 0; i <= g; ++i) {
            int32_t w = -1;
            for (int32_t j = 0; j <= g; ++j)
                if (static_cast<float>(g) >= std::sqrt(static_cast<float>(i * i + j * j))) w = j;
            half[i] = w;
        }
        std::vector<std::pair<int32_t, int32_t>> data_cells;
        // Keeping g cells away from the border lets the stamping below run without any range test.
        for (int32_t r = g + 1; r <= ny - g; ++r)
            for (int32_t c = g + 1; c <= nx - g; ++c)
                if (lattice.at(c, r) == -1) data_cells.emplace_back(c, r);
        for (const auto& [c, r] : data_cells)
            for (int32_t i = -g; i <= g; ++i) {
                const int32_t w = half[std::abs(i)];
                int32_t* row = &lattice.at(c, r + i);
                for (int32_t j = -w; j <= w; ++j)
                    if (row[j] == 0) row[j] = 1;
            }
    }
    // 7. Erosion, g - 1 passes over snapshots; data cells are never eroded.
    std::vector<int32_t> snapshot;
    for (int32_t pass = 1; pass <= g - 1; ++pass) {
        // Tests read the snapshot and changes go to the lattice, so a pass takes off one layer
        // only; in place, a cell just cleared would clear its neighbours in the same sweep. A lone
        // data cell with g = 2 ends with its four edge neighbours still at 1.
        snapshot = lattice.marks;
        auto snap = [&](int32_t c, int32_t r) { return snapshot[static_cast<std::size_t>(r - 1) * nx + (c - 1)]; };
        for (int32_t r = 2; r <= ny - 1; ++r)
            for (int32_t c = 2; c <= nx - 1; ++c) {
                if (snap(c, r) != 0) continue;
                if (snap(c - 1, r) == 1) lattice.at(c - 1, r) = 0;
                if (snap(c + 1, r) == 1) lattice.at(c + 1, r) = 0;
                if (snap(c, r - 1) == 1) lattice.at(c, r - 1) = 0;
                if (snap(c, r + 1) == 1) lattice.at(c, r + 1) = 0;
            }
    }
    // 8. Final pass: isolated data cells go, enclosed ones become inside.
    snapshot = lattice.marks;
    auto snap = [&](int32_t c, int32_t r) { return snapshot[static_cast<std::size_t>(r - 1) * nx + (c - 1)]; };
    for (int32_t r = 2; r <= ny - 1; ++r)
        for (int32_t c = 2; c <= nx - 1; ++c) {
            if (snap(c, r) != -1) continue;
            int nonzero = 0;
            for (int i = 1; i <= 8; ++i) nonzero += snap(c + kOrderA[i][0], r + kOrderA[i][1]) != 0;
            // With g = 0 there are no discs, so a lone data cell has eight 0 neighbours and is
            // dropped. A data cell with all eight covered is no boundary; the others stay -1 for
            // the walker.
            if (nonzero == 0) lattice.at(c, r) = 0;
            if (nonzero == 8) lattice.at(c, r) = 1;
        }
    return kOutlineOk;
}

namespace {

// Turns a failed write into a status, so that the callers can still report the number of outlines.
int32_t write_dxf(const std::string& name, const std::string& text) {
    try {
        base::write_file_atomic(name, std::string_view(text));
    } catch (const std::exception&) {
        return kOutlineCannotWrite;
    }
    return kOutlineOk;
}

// Marks the valid nodes of a grid one to one on a lattice with a margin, finds the boundary cells
// in a row pass and a column pass, and follows them in chain mode.
int32_t boundary_from_grid(const std::string& grid, const std::string& dxf, bool holes, int32_t& npoly) {
    gridfile::GridHeaderRecords records;
    const gridfile::GridHeaders h = records.view();
    const int32_t status = gridfile::read_grid_header(grid, h);
    if (status < 0) return status;
    const int32_t nx = h[gridfile::column_count], ny = h[gridfile::row_count];
    const double dx = h[gridfile::x_spacing], dy = h[gridfile::y_spacing];
    if (nx < 1 || ny < 1 || !(dx > 0) || !(dy > 0)) return kOutlineBadLattice;
    MarkLattice lattice;
    lattice.x0 = h[gridfile::x_min] - kGridMargin * dx;
    lattice.y0 = h[gridfile::y_min] - kGridMargin * dy;
    lattice.dx = dx;
    lattice.dy = dy;
    const double nxl = std::round((kGridMargin * dx - lattice.x0 + h[gridfile::x_max]) / dx) + 1;
    const double nyl = std::round((kGridMargin * dy - lattice.y0 + h[gridfile::y_max]) / dy) + 1;
    // Node i goes to column i + 3, so the lattice needs at least nx + 6 columns. The size comes
    // from the header's extent: x from 0 to 40 at spacing 10 gives 11 for 5 columns. An extent too
    // short for the node count is refused before any cell is written.
    if (nxl < nx + 2 * kGridMargin || nyl < ny + 2 * kGridMargin || nxl * nyl > 2.0e9) return kOutlineBadLattice;
    try {
        lattice.allocate(static_cast<int32_t>(nxl), static_cast<int32_t>(nyl));
    } catch (const std::bad_alloc&) {
        return kOutlineTooFew;
    }
    // Row pass: the ends of every run of valid nodes along a row are boundary cells.
    int64_t valid = 0;
    try {
        imaging::GridRowReader rows(grid, h);
        rows.for_each_row([&](int32_t j, const float* values) {
            const int32_t r = j + kGridMargin;
            for (int32_t i = 1; i <= nx; ++i) {
                // Nodes at or below -1e30 are void, and a NaN fails the comparison as well.
                if (!(values[i - 1] > -1e30f)) continue;
                ++valid;
                const bool first = i == 1 || !(values[i - 2] > -1e30f);
                const bool last = i == nx || !(values[i] > -1e30f);
                lattice.at(i + kGridMargin, r) = (first || last) ? -1 : 1;
            }
        });
    } catch (const std::bad_alloc&) {
        return kOutlineTooFew;
    } catch (const std::exception&) {
        return kOutlineGridUnreadable;
    }
    if (valid < 4) return kOutlineTooFew;
    // Column pass: the ends of every run of marked cells along a column too.
    for (int32_t c = 1; c <= lattice.nx; ++c)
        for (int32_t r = 1; r <= lattice.ny; ++r) {
            // Works in place because the tests only ask for 0, and this pass changes 1 to -1 but
            // never to or from 0. A cell whose only void neighbour is diagonal stays inside.
            if (lattice.at(c, r) == 0) continue;
            if (r == 1 || lattice.at(c, r - 1) == 0 || r == lattice.ny || lattice.at(c, r + 1) == 0)
                lattice.at(c, r) = -1;
        }
    const std::string text = trace_grid_boundary(kChainMode, holes, lattice, npoly);
    // No outline is a success with npoly = 0, and no file is written.
    if (text.empty()) return kOutlineOk;
    return write_dxf(dxf, text);
}

} // namespace

} // namespace interp

extern "C" QUANTREL_API void GENERATE_GRID_BOUNDARY_FROM_DATA(
    const char* dxfname, int32_t dxfname_length, const double* x0, const double* y0, const double* dx,
    const double* dy, const int32_t* nx, const int32_t* ny, const float* dist, const char* dataname,
    int32_t dataname_length, const int32_t* icol, const float* dummy, const int32_t* nv, const int32_t* iflag,
    int32_t* npoly, int32_t* ierr) {
    (void)iflag; // both record layouts read alike
    // Without ierr there is nowhere to report a status, so nothing is done.
    if (!ierr) return;
    if (!x0 || !y0 || !dx || !dy || !nx || !ny || !dist || !icol || !dummy || !nv || !npoly) {
        *ierr = interp::kOutlineBadLattice;
        return;
    }
    const std::string dxf = numlib::fixed_text_in(dxfname, dxfname_length);
    // The values are given by position, so their order must match the fields of the request.
    interp::DataLatticeRequest request{*x0, *y0, *dx, *dy, *nx, *ny, *dist,
                                       numlib::fixed_text_in(dataname, dataname_length), *icol, *dummy, *nv};
    *ierr = numlib::guarded([&]() -> int32_t {
        interp::MarkLattice lattice;
        int32_t g = 0;
        const int32_t status = interp::build_data_lattice(request, lattice, g);
        if (status != interp::kOutlineOk) return status;
        int32_t count = 0;
        // Holes are off here, so boundary cells enclosed by an outline do not get outlines of
        // their own. The count is handed over before writing and stands even if the file fails; an
        // earlier failure leaves npoly untouched.
        const std::string text = interp::trace_grid_boundary(interp::kWalkerMode, false, lattice, count);
        *npoly = count;
        if (text.empty()) return interp::kOutlineOk;
        return interp::write_dxf(dxf, text);
    });
}

extern "C" QUANTREL_API void GENERATE_GRID_BOUNDARY_FROM_GRID(const char* gridname, int32_t gridname_length,
                                                              const char* dxfname, int32_t dxfname_length,
                                                              const int32_t* holes, int32_t* npoly, int32_t* ierr) {
    if (!ierr) return;
    if (!holes || !npoly) {
        *ierr = interp::kOutlineBadLattice;
        return;
    }
    const std::string grid = numlib::fixed_text_in(gridname, gridname_length);
    const std::string dxf = numlib::fixed_text_in(dxfname, dxfname_length);
    *ierr = numlib::guarded([&]() -> int32_t {
        int32_t count = 0;
        // Only the value 1 asks for holes.
        const int32_t status = interp::boundary_from_grid(grid, dxf, *holes == 1, count);
        // In both cases the tracing is complete and the count valid; after any other status the
        // caller's npoly keeps its old value.
        if (status == interp::kOutlineOk || status == interp::kOutlineCannotWrite) *npoly = count;
        return status;
    });
}
