// Grid extension and dummy filling (GRDEXT).
//
// Outline:
//   1. Place the input on the output lattice (in memory when it fits the
//      memory budget, else in the output file, row by row) and build the
//      valid-run tables: the gap runs of every row and column, whether each
//      reaches the lattice edge, and a state per node (negative: outer dummy,
//      1: interior hole, 0: valid or settled).
//   2. Write the header (statistics of the input values) and the rows.
//   3. When the lattice holds a dummy, fill: sweeps run over the rows forward
//      and backward in turn. With MODE != 0 the first sweep extrapolates
//      linearly one node into every border gap longer than two nodes. Each
//      averaging sweep computes the candidates of every row (the ends and
//      inner nodes of gap runs next to data, and with MODE != 0 every outer
//      node next to data and every recently filled node) as a weighted mean
//      over the 5 x 5 nodes of the sweep-start values, weights 2^-(|di|+|dj|)
//      flattened by the ramp T as the passes go on, blended toward FILL in the
//      margin. Holes settle at once; margin nodes are smoothed again for a
//      count-down of sweeps. The fill ends when no dummy is left (or, MODE 0,
//      no hole), or past the pass limit. A sweep looks only at the fill
//      front (per-row lists of the nodes that can be candidates), so its cost
//      follows the front, not the lattice.
#include "numlib/gridproc/GRDEXT.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/LargeBlockAllocator.h"
#include "numlib/gridfile/FileServices.h"
#include "numlib/gridfile/GeosoftGrid.h"
#include "numlib/gridfile/GridValidRuns.h"
#include "numlib/gridproc/GridProcStatus.h"
#include "numlib/gridproc/MemoryBudget.h"
#include "numlib/gridproc/OutputGrid.h"
#include "numlib/support/ExportGuard.h"
#include "numlib/support/FixedText.h"
#include "quantrel.h"

namespace gridproc {

namespace {

constexpr std::int64_t kHeaderBytes = 512;
constexpr int32_t kStartCountDown = 16; // B at the start
constexpr int32_t kLastCountDown = 32;  // B grows to this
constexpr int32_t kSettlePasses = 25;   // passes after the hole phase until K drops to 1

bool valid(float v) { return v > kDummyBound; }

// Memory for a whole grid on transparent huge pages, so that first touching
// tens of megabytes costs a few hundred page faults instead of tens of thousands.
class GridMemory {
public:
    explicit GridMemory(std::size_t count) : bytes_(count * sizeof(float)) {
        if (count > 0) data_ = static_cast<float*>(base::allocate_huge_pages(bytes_));
    }
    ~GridMemory() { base::free_huge_pages(data_, bytes_); }
    GridMemory(const GridMemory&) = delete;
    GridMemory& operator=(const GridMemory&) = delete;
    float* get() const { return data_; }

private:
    std::size_t bytes_ = 0;
    float* data_ = nullptr;
};

// The extended grid: in memory, or the rows of the output file.
class Lattice {
public:
    // In memory the nodes are left unset: the caller places the input and
    // sets the rest to dummies.
    Lattice(int32_t nx, int32_t ny, bool in_memory, OutputGrid& file)
        : nx_(nx), ny_(ny), in_memory_(in_memory), file_(file) {
        if (in_memory_) data_ = std::make_unique<GridMemory>(std::size_t(nx) * std::size_t(ny));
    }
    int32_t nx() const { return nx_; }
    int32_t ny() const { return ny_; }
    bool in_memory() const { return in_memory_; }
    float* data() { return data_ ? data_->get() : nullptr; }
    std::size_t size() const { return std::size_t(nx_) * std::size_t(ny_); }
    std::int64_t offset(int32_t c, int32_t r) const {
        return kHeaderBytes + (std::int64_t(r - 1) * nx_ + (c - 1)) * 4;
    }
    // Node (column c, stored row r), 1-based.
    float get(int32_t c, int32_t r) {
        if (in_memory_) return data()[std::size_t(r - 1) * nx_ + (c - 1)];
        float v = kDummyValue;
        if (!file_.read_at(offset(c, r), &v, 4)) failed_ = true;
        return v;
    }
    void set(int32_t c, int32_t r, float v) {
        if (in_memory_) {
            data()[std::size_t(r - 1) * nx_ + (c - 1)] = v;
            return;
        }
        if (!file_.write_at(offset(c, r), &v, 4)) failed_ = true;
    }
    void write_row(int32_t r, const float* in) {
        if (in_memory_) {
            std::copy_n(in, nx_, data() + std::size_t(r - 1) * nx_);
            return;
        }
        if (!file_.write_at(offset(1, r), in, std::size_t(nx_) * 4)) failed_ = true;
    }
    void read_row(int32_t r, float* out) {
        if (in_memory_) {
            std::copy_n(data() + std::size_t(r - 1) * nx_, nx_, out);
            return;
        }
        if (!file_.read_at(offset(1, r), out, std::size_t(nx_) * 4)) failed_ = true;
    }
    bool failed() const { return failed_; }

private:
    int32_t nx_, ny_;
    bool in_memory_;
    OutputGrid& file_;
    std::unique_ptr<GridMemory> data_;
    bool failed_ = false;
};

// The sweep-start values of the rows around the row being processed (r - 2 ..
// r + 2). From a file the five rows are copied as they enter the window. In
// memory the grid itself holds them: the sweep keeps the new values of a row
// back until the rows that read it are done (see fill_lattice).
class Window {
public:
    explicit Window(Lattice& g) : g_(g), eager_(!g.in_memory()) {
        if (eager_)
            for (auto& r : rows_) r.assign(std::size_t(g.nx()), kDummyValue);
    }
    // Row r enters the window (file: copied now).
    void enter(int32_t r) {
        if (!eager_) return;
        const int slot = slot_of(r);
        if (r < 1 || r > g_.ny())
            std::fill(rows_[slot].begin(), rows_[slot].end(), kDummyValue);
        else
            g_.read_row(r, rows_[slot].data());
    }
    // The window's rows r - 2 .. r + 2 (null outside the lattice).
    void rows_around(int32_t r, const float* out[5]) {
        for (int d = -2; d <= 2; ++d) {
            const int32_t q = r + d;
            if (q < 1 || q > g_.ny())
                out[d + 2] = nullptr;
            else if (eager_)
                out[d + 2] = rows_[slot_of(q)].data();
            else
                out[d + 2] = g_.data() + std::size_t(q - 1) * std::size_t(g_.nx());
        }
    }
    // Value of (c, r) in the window; dummy outside the lattice.
    float get(int32_t c, int32_t r) {
        if (c < 1 || c > g_.nx() || r < 1 || r > g_.ny()) return kDummyValue;
        if (eager_) return rows_[slot_of(r)][std::size_t(c - 1)];
        return g_.get(c, r);
    }

private:
    static int slot_of(int32_t r) { return ((r % 5) + 5) % 5; }
    Lattice& g_;
    bool eager_;
    std::vector<float> rows_[5];
};

struct Candidate {
    int32_t column;
    int32_t kind; // 0 interior, 1 first node of a gap run, 2 last node
    int32_t run;  // gap-run index for kinds 1 and 2
};

struct FillState {
    int64_t d = 0;   // dummies left in the lattice
    int64_t h = 0;   // dummies left in interior holes
    int32_t k = 2;   // least valid 3 x 3 neighbours for a node to be computed
    int32_t b = kStartCountDown;
    int32_t p = 0;
    float t = 0.0f;
    bool hole_phase = true;
    int32_t p2 = 0;
};

// The fill on the tables of the last valid-run scan.
void fill_lattice(Lattice& g, const ExtendRequest& req, float fill, int32_t pass_limit, int32_t& nfill) {
    gridfile::ValidRunTables& tab = gridfile::valid_run_tables();
    const int32_t nx = g.nx(), ny = g.ny();
    const bool margin = req.mode != 0;
    FillState s;
    for (int32_t r = 1; r <= ny; ++r)
        for (int32_t c = 1; c <= nx; ++c) {
            const int8_t st = tab.cell(c, r);
            if (st != 0) ++s.d;
            if (st == gridfile::kHoleCell) ++s.h;
        }
    // Ramp T(k) = min((k - 1) step, 1), k = 1 .. M; beyond M it is 1.
    const int32_t n = std::max(nx, ny);
    const float step = 2.0f / float(n);
    const int32_t m = n / 2 + 1;
    std::vector<float> ramp(std::size_t(m) + 1, 1.0f);
    for (int32_t k = 1; k <= m; ++k) ramp[std::size_t(k)] = std::min(float(k - 1) * step, 1.0f);
    auto T = [&](int32_t k) { return k >= 1 && k <= m ? ramp[std::size_t(k)] : 1.0f; };
    // Weights 2^-(|di| + |dj|) of the 5 x 5 neighbourhood.
    float w5[5][5];
    for (int di = -2; di <= 2; ++di)
        for (int dj = -2; dj <= 2; ++dj) w5[di + 2][dj + 2] = std::ldexp(1.0f, -(std::abs(di) + std::abs(dj)));

    Window window(g);
    std::vector<int32_t> mark(std::size_t(nx) + 1, 0);
    std::vector<int32_t> marked; // the columns marked in the current row
    marked.reserve(std::size_t(nx));
    auto set_mark = [&](int32_t c) {
        mark[std::size_t(c)] = 1;
        marked.push_back(c);
    };
    std::vector<Candidate> list;
    list.reserve(std::size_t(nx));
    std::vector<float> row(static_cast<std::size_t>(nx));
    const bool extrapolate_first = margin;

    // The fill front, so that a sweep looks only at nodes that can be
    // candidates. beside[r]: dummies of a data row with a valid node directly
    // above or below, checked again against the current values when row r
    // comes. front[r] (the sweep under way) and next_front[r] (the next
    // sweep), in the margin: recently filled nodes and outer dummies next to a
    // valid node, checked again against the window. A node whose check fails
    // leaves its list and comes back when a node beside it is filled; values
    // only ever turn valid and states change only when a node is computed, so
    // no candidate is missed. Built at the first averaging sweep.
    // The margin lists come in two parts: the nodes carried from the sweep
    // before, in column order as they were visited, and the nodes added by
    // fills, in any order; a row merges the two when it comes.
    std::vector<std::vector<int32_t>> beside(std::size_t(ny) + 1), front(std::size_t(ny) + 1),
        next_front(std::size_t(ny) + 1), added(std::size_t(ny) + 1), next_added(std::size_t(ny) + 1);
    std::vector<int32_t> merged;
    auto data_row = [&](int32_t r) { return tab.row_run_range_at(r).set() && tab.row_gap_range_at(r).set(); };
    // A node just filled joins next_front, with the outer dummies beside it
    // (a valid neighbour is a candidate only while recently filled, and then
    // it is on its list already).
    auto filled_node = [&](int32_t c, int32_t r) {
        if (margin)
            for (int32_t q = std::max(r - 1, 1); q <= std::min(r + 1, ny); ++q)
                for (int32_t cc = std::max(c - 1, 1); cc <= std::min(c + 1, nx); ++cc)
                    if ((q == r && cc == c) || (tab.cell(cc, q) < 0 && !valid(g.get(cc, q))))
                        next_added[std::size_t(q)].push_back(cc);
        if (r > 1 && data_row(r - 1)) beside[std::size_t(r - 1)].push_back(c);
        if (r < ny && data_row(r + 1)) beside[std::size_t(r + 1)].push_back(c);
    };
    bool fronts_built = false;
    auto build_fronts = [&] {
        // Rows r - 1, r, r + 1 (dummies beyond the lattice): in place in
        // memory, else copies read from the file.
        std::vector<float> copies[3], none(std::size_t(nx), kDummyValue);
        for (auto& v : copies) v.resize(std::size_t(nx));
        auto row_at = [&](int32_t q) -> const float* {
            if (q < 1 || q > ny) return none.data();
            if (g.in_memory()) return g.data() + std::size_t(q - 1) * std::size_t(nx);
            std::vector<float>& v = copies[std::size_t(q % 3)];
            g.read_row(q, v.data());
            return v.data();
        };
        const float* above = none.data();
        const float* here = row_at(1);
        for (int32_t r = 1; r <= ny; ++r) {
            const float* below = row_at(r + 1);
            auto at = [&](const float* v, int32_t c) { return c >= 1 && c <= nx && valid(v[c - 1]); };
            const bool data = data_row(r);
            for (int32_t c = 1; c <= nx; ++c) {
                const bool dummy = !valid(here[c - 1]);
                if (data && dummy && (at(above, c) || at(below, c))) beside[std::size_t(r)].push_back(c);
                if (!margin) continue;
                const int8_t st = tab.cell(c, r);
                if (!(st < 0 && dummy) && st < 2) continue;
                if (at(above, c - 1) || at(above, c) || at(above, c + 1) || at(here, c - 1) || at(here, c + 1) ||
                    at(below, c - 1) || at(below, c) || at(below, c + 1))
                    front[std::size_t(r)].push_back(c);
            }
            above = here;
            here = below;
        }
    };
    auto sorted = [](std::vector<int32_t>& v) {
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
    };
    // The sum of one candidate over its 5 x 5 neighbourhood in the window
    // (rows r - 2 .. r + 2 as `around`, null beyond the lattice): its own value
    // first when it is re-smoothed (valid, state 2 or more), then the valid
    // neighbours in the order of the offsets with the ramped weights. A dummy
    // adds -0.0, which leaves every sum as it is, so the loop does not branch
    // on it. Returns the count of valid nodes among the nine nearest.
    const auto ramp_weights = [&](float tq) {
        std::array<double, 25> wp{};
        for (int di = 0; di < 5; ++di)
            for (int dj = 0; dj < 5; ++dj) {
                const float w = w5[di][dj];
                wp[std::size_t(di * 5 + dj)] = double(tq * (1.0f - w) + w);
            }
        return wp;
    };
    std::array<double, 25> first_weights{}, later_weights{}; // ramp index 1; min(p, M) after the hole phase
    const auto weigh = [&](const float* const around[5], int32_t c, bool resmooth, double& vsum, double& wsum) {
        int32_t count = 0;
        const std::array<double, 25>* wp = &first_weights;
        if (resmooth) {
            wsum = 1.0;
            vsum = around[2][c - 1];
            count = 1;
            if (!s.hole_phase) wp = &later_weights;
        }
        for (int di = -2; di <= 2; ++di) {
            const float* p = around[di + 2];
            for (int dj = -2; dj <= 2; ++dj) {
                if (!di && !dj) continue;
                const int32_t cc = c + dj;
                const float v = p && cc >= 1 && cc <= nx ? p[cc - 1] : kDummyValue;
                const bool ok = valid(v);
                const double w = (*wp)[std::size_t((di + 2) * 5 + dj + 2)];
                vsum += ok ? double(v) * w : -0.0;
                wsum += ok ? w : -0.0;
                count += int32_t(ok && std::abs(di) <= 1 && std::abs(dj) <= 1);
            }
        }
        return count;
    };
    // State and gap run of a computed candidate.
    const auto settle = [&](int8_t& st, int32_t kind, int32_t run) {
        if (st < 0)
            st = int8_t(s.b + 2);
        else if (st >= 2)
            st = st - 1 <= 2 ? 0 : int8_t(st - 1);
        if (kind == 1) ++tab.row_gaps[std::size_t(run - 1)].first;
        if (kind == 2) --tab.row_gaps[std::size_t(run - 1)].last;
    };
    // In memory the new values of a row are held back until the sweep has
    // computed the two rows after it (the last that read its sweep-start
    // values). Meanwhile the candidates of the next row need to know only
    // which nodes of this row were computed (a computed node is valid).
    const bool held_back = g.in_memory();
    struct Held {
        int32_t row = 0;
        std::vector<std::pair<int32_t, float>> values;
    };
    Held held[3];
    auto put_held = [&](Held& h) {
        for (const auto& [c, v] : h.values) g.set(c, h.row, v);
        h.values.clear();
        h.row = 0;
    };
    std::vector<uint8_t> computed_before(std::size_t(nx) + 2, 0); // nodes of row `row_before` computed this sweep
    int32_t row_before = 0;
    const auto now_valid = [&](int32_t c, int32_t q) {
        return valid(g.get(c, q)) || (held_back && q == row_before && computed_before[std::size_t(c)]);
    };
    // A bound no fill reaches (the margin grows a ring per sweep, then settles
    // within the count-down), so that no input can keep the sweeps going.
    const int64_t sweep_bound = 4 * (int64_t(nx) + ny) + 4 * kLastCountDown + kSettlePasses;
    for (int32_t sweep = 1; sweep <= sweep_bound; ++sweep) {
        const bool forward = sweep % 2 == 1;
        const bool extrapolation = extrapolate_first && sweep == 1;
        int64_t filled = 0, computed = 0;
        if (!extrapolation && !fronts_built) {
            build_fronts();
            fronts_built = true;
        }
        first_weights = ramp_weights(T(1));
        later_weights = ramp_weights(T(std::min(s.p, m)));
        const int32_t first = forward ? 1 : ny, dir = forward ? 1 : -1;
        // The two rows ahead of the first enter the window before it.
        window.enter(first - 2 * dir);
        window.enter(first - dir);
        window.enter(first);
        window.enter(first + dir);
        for (int32_t r = first; r >= 1 && r <= ny; r += dir) {
            window.enter(r + 2 * dir);
            for (int32_t c : marked) mark[std::size_t(c)] = 0;
            marked.clear();
            if (extrapolation) {
                // Linear extrapolation one node into the border gaps of the row ...
                const gridfile::RunPair range = tab.row_gap_range_at(r);
                if (range.set())
                    for (int32_t gi = range.first; gi <= range.last; ++gi) {
                        gridfile::RunPair& gap = tab.row_gaps[std::size_t(gi - 1)];
                        if (!tab.row_gap_is_exterior(gi) || gap.first > gap.last || gap.last - gap.first <= 2) continue;
                        auto extend = [&](int32_t c, int32_t ca, int32_t cb) {
                            const float a = g.get(ca, r), bv = g.get(cb, r);
                            g.set(c, r, valid(bv) ? 2 * a - bv : a);
                            --s.d;
                            tab.cell(c, r) = int8_t(s.b + 2);
                            set_mark(c);
                        };
                        const int32_t f = gap.first, l = gap.last;
                        if (f > 2) {
                            extend(f, f - 1, f - 2);
                            ++gap.first;
                        }
                        if (l <= nx - 2) {
                            extend(l, l + 1, l + 2);
                            --gap.last;
                        }
                    }
                // ... and into the border gaps of the columns that start or end at this row.
                for (int32_t c = 1; c <= nx; ++c) {
                    if (mark[std::size_t(c)] || !tab.column_run_range_at(c).set() || tab.cell(c, r) >= 2) continue;
                    const gridfile::RunPair crange = tab.column_gap_range_at(c);
                    if (!crange.set()) continue;
                    for (int32_t gi = crange.first; gi <= crange.last; ++gi) {
                        const gridfile::RunPair gap = tab.column_gap(gi);
                        if (!tab.column_gap_is_exterior(gi) || gap.last - gap.first <= 2) continue;
                        int32_t ra = 0, rb = 0;
                        if (gap.first == r && r > 2) {
                            ra = r - 1;
                            rb = r - 2;
                        } else if (gap.last == r && r <= ny - 2) {
                            ra = r + 1;
                            rb = r + 2;
                        } else {
                            continue;
                        }
                        const float a = g.get(c, ra), bv = g.get(c, rb);
                        g.set(c, r, valid(bv) ? 2 * a - bv : a);
                        --s.d;
                        tab.cell(c, r) = int8_t(s.b + 2);
                        set_mark(c);
                        break;
                    }
                }
                continue;
            }
            // Candidates of the row: the ends of its gaps and the dummies
            // beside the data along them ...
            list.clear();
            const bool allow_border = !(s.hole_phase && !margin);
            if (data_row(r)) {
                const gridfile::RunPair range = tab.row_gap_range_at(r);
                for (int32_t gi = range.first; gi <= range.last; ++gi) {
                    const gridfile::RunPair gap = tab.row_gap(gi);
                    if (gap.first > gap.last) continue; // emptied
                    if (tab.row_gap_is_exterior(gi) && !allow_border) continue;
                    const int32_t f = gap.first, l = gap.last;
                    if (!valid(g.get(f, r)) && !mark[std::size_t(f)] && (f > 1 || f == l)) {
                        list.push_back({f, 1, gi});
                        set_mark(f);
                    }
                    if (l > f && !valid(g.get(l, r)) && !mark[std::size_t(l)] && l < nx) {
                        list.push_back({l, 2, gi});
                        set_mark(l);
                    }
                }
                // A dummy strictly inside an allowed gap with a valid node above
                // or below stays on the list; any other leaves it.
                std::vector<int32_t>& near = beside[std::size_t(r)];
                sorted(near);
                std::size_t kept = 0;
                int32_t gi = range.first;
                for (const int32_t c : near) {
                    while (gi <= range.last && tab.row_gap(gi).last < c) ++gi;
                    if (gi > range.last) break;
                    const gridfile::RunPair gap = tab.row_gap(gi);
                    if (!(gap.first < c && c < gap.last) || (tab.row_gap_is_exterior(gi) && !allow_border)) continue;
                    if (mark[std::size_t(c)] || valid(g.get(c, r))) continue;
                    if ((r >= 2 && now_valid(c, r - 1)) || (r < ny && now_valid(c, r + 1))) {
                        list.push_back({c, 0, 0});
                        set_mark(c);
                        near[kept++] = c;
                    }
                }
                near.resize(kept);
            }
            // ... and in the margin the outer dummies next to a valid node and
            // the nodes filled recently.
            if (margin) {
                std::vector<int32_t>& carried = front[std::size_t(r)];
                std::vector<int32_t>& more = added[std::size_t(r)];
                std::vector<int32_t>& next = next_front[std::size_t(r)];
                std::sort(more.begin(), more.end());
                merged.resize(carried.size() + more.size());
                std::merge(carried.begin(), carried.end(), more.begin(), more.end(), merged.begin());
                merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
                carried.clear();
                more.clear();
                for (const int32_t c : merged) {
                    if (mark[std::size_t(c)]) {
                        next.push_back(c);
                        continue;
                    }
                    const int8_t st = tab.cell(c, r);
                    const bool outer_dummy = st < 0 && !valid(window.get(c, r));
                    if (!outer_dummy && st < 2) continue;
                    bool neighbour = false;
                    for (int di = -1; di <= 1 && !neighbour; ++di)
                        for (int dj = -1; dj <= 1; ++dj)
                            if ((di || dj) && valid(window.get(c + dj, r + di))) {
                                neighbour = true;
                                break;
                            }
                    if (!neighbour) continue;
                    list.push_back({c, 0, 0});
                    set_mark(c);
                    next.push_back(c);
                }
            }
            // Compute them from the window.
            const float* around[5] = {};
            if (!list.empty()) window.rows_around(r, around);
            bool changed = false;
            for (const Candidate& cand : list) {
                const int32_t c = cand.column;
                int8_t& st = tab.cell(c, r);
                const float self = around[2][c - 1];
                const bool resmooth = valid(self) && st >= 2;
                double vsum = 0.0, wsum = 0.0;
                const int32_t count = weigh(around, c, resmooth, vsum, wsum);
                if (count < s.k) continue;
                float value = static_cast<float>(vsum / wsum);
                if (!valid(g.get(c, r))) {
                    filled_node(c, r);
                    ++filled;
                    if (st == gridfile::kHoleCell) {
                        --s.h;
                        st = 0;
                    }
                    if (s.t > 0.0f) value = fill * s.t + (1.0f - s.t) * value;
                }
                if (held_back)
                    held[std::size_t(((r % 3) + 3) % 3)].values.push_back({c, value});
                else
                    g.set(c, r, value);
                changed = true;
                ++computed;
                settle(st, cand.kind, cand.run);
            }
            if (held_back) {
                // Row r's values wait; those of row r - 2 (in sweep order) go in.
                Held& here = held[std::size_t(((r % 3) + 3) % 3)];
                here.row = r;
                for (const auto& hv : held[std::size_t((((r - dir) % 3) + 3) % 3)].values)
                    computed_before[std::size_t(hv.first)] = 0;
                for (const auto& hv : here.values) computed_before[std::size_t(hv.first)] = 1;
                row_before = r;
                Held& old = held[std::size_t((((r - 2 * dir) % 3) + 3) % 3)];
                if (old.row != 0) put_held(old);
            }
            if (changed && !g.in_memory() && g.failed()) return;
        }
        if (extrapolation) {
            s.p = 1;
            continue;
        }
        if (held_back) {
            for (Held& h : held)
                if (h.row != 0) {
                    for (const auto& hv : h.values) computed_before[std::size_t(hv.first)] = 0;
                    put_held(h);
                }
            row_before = 0;
        }
        std::swap(front, next_front);
        std::swap(added, next_added);
        // After an averaging sweep.
        s.d -= filled;
        if (computed == 0) {
            if (s.d <= 0 || s.k == 1) break; // nothing more can be reached
            s.k = 1;
        }
        nfill += int32_t(filled);
        if (s.hole_phase && s.h <= 0) {
            if (!margin) break;
            s.hole_phase = false;
            s.p2 = s.p;
        }
        if (!s.hole_phase) {
            if (s.d <= 0) break;
            if (pass_limit > 0 && s.p > pass_limit) break;
            if (s.p - s.p2 >= kSettlePasses) s.k = 1;
        }
        ++s.p;
        if (s.b < kLastCountDown) ++s.b;
        s.t = T(s.p);
        if (g.failed()) break;
    }
}

// The earlier fill (GRDEXT_V1), on the tables of the last valid-run scan and
// the bounding box of the valid input. It works on rows only (the row above,
// the row and the row below), so memory and file give the same grid.
void fill_lattice_v1(Lattice& g, const ExtendRequest& req, const gridfile::ValidRunSummary& box, float fill,
                     int32_t& nfill) {
    gridfile::ValidRunTables& tab = gridfile::valid_run_tables();
    const int32_t nx = g.nx(), ny = g.ny();
    const int32_t limit = req.limit;
    std::vector<float> rows[3]; // the row before, the row, the row after, as the sweep sees them
    for (auto& r : rows) r.assign(std::size_t(nx), kDummyValue);
    std::vector<float>& row = rows[1];

    // MODE < 0: everything farther than LIMIT beyond the data takes FILL first.
    if (req.mode < 0) {
        const int32_t r0 = box.min_row - limit, r1 = box.max_row + limit;
        const int32_t c0 = box.min_col - limit, c1 = box.max_col + limit;
        for (int32_t r = 1; r <= ny; ++r) {
            g.read_row(r, row.data());
            bool changed = false;
            for (int32_t c = 1; c <= nx; ++c)
                if (r < r0 || r > r1 || c < c0 || c > c1) {
                    row[std::size_t(c - 1)] = fill;
                    changed = true;
                }
            if (changed) g.write_row(r, row.data());
        }
    }

    const int32_t most = std::max(nx, ny);
    const int32_t sweeps = req.mode < 0 ? most : (limit > 0 ? limit : most);
    std::vector<float> none(static_cast<std::size_t>(nx), kDummyValue);
    for (int32_t n = 1; n <= sweeps && !g.failed(); ++n) {
        const bool forward = n % 2 == 1;
        const bool left_to_right = n % 4 == 1 || n % 4 == 2;
        const int32_t first = forward ? 1 : ny, dir = forward ? 1 : -1;
        int64_t filled = 0;
        rows[0] = none;
        g.read_row(first, rows[1].data());
        for (int32_t r = first; r >= 1 && r <= ny; r += dir) {
            const int32_t next = r + dir;
            if (next >= 1 && next <= ny)
                g.read_row(next, rows[2].data());
            else
                rows[2] = none;
            bool changed = false;
            for (int32_t step = 0; step < nx; ++step) {
                const int32_t c = left_to_right ? step + 1 : nx - step;
                if (valid(row[std::size_t(c - 1)])) continue;
                double sum = 0.0;
                int32_t edges = 0, diagonals = 0;
                for (int a = 0; a < 3; ++a)
                    for (int dc = -1; dc <= 1; ++dc) {
                        if ((a == 1 && dc == 0) || c + dc < 1 || c + dc > nx) continue;
                        const float v = rows[a][std::size_t(c + dc - 1)];
                        if (!valid(v)) continue;
                        sum += v;
                        if (a == 1 || dc == 0)
                            ++edges;
                        else
                            ++diagonals;
                    }
                if (edges == 0 || diagonals == 0) continue;
                row[std::size_t(c - 1)] = float(sum / double(edges + diagonals));
                ++filled;
                changed = true;
            }
            if (changed) g.write_row(r, row.data());
            std::swap(rows[0], rows[1]);
            std::swap(rows[1], rows[2]);
        }
        nfill += int32_t(filled);
        if (filled == 0) break;
    }

    if (req.mode == 0) {
        // Only what lies within the spans of the valid input stays filled.
        std::vector<int32_t> col_first(std::size_t(nx) + 1, 0), col_last(std::size_t(nx) + 1, 0);
        for (int32_t c = 1; c <= nx; ++c) {
            const gridfile::RunPair range = tab.column_run_range_at(c);
            if (!range.set()) continue;
            col_first[std::size_t(c)] = tab.column_run(range.first).first;
            col_last[std::size_t(c)] = tab.column_run(range.last).last;
        }
        for (int32_t r = 1; r <= ny; ++r) {
            const gridfile::RunPair range = tab.row_run_range_at(r);
            const int32_t f = range.set() ? tab.row_run(range.first).first : nx + 1;
            const int32_t l = range.set() ? tab.row_run(range.last).last : 0;
            g.read_row(r, row.data());
            bool changed = false;
            for (int32_t c = 1; c <= nx; ++c) {
                const bool outside = c < f || c > l ||
                                     (col_first[std::size_t(c)] > 0 &&
                                      (r < col_first[std::size_t(c)] || r > col_last[std::size_t(c)]));
                float& v = row[std::size_t(c - 1)];
                if (!outside || v == kDummyValue) continue;
                if (valid(v)) --nfill; // a node the sweeps filled
                v = kDummyValue;
                changed = true;
            }
            if (changed) g.write_row(r, row.data());
        }
    } else if (req.mode < 0 && limit > 0) {
        // Raised-cosine taper to FILL over the outer LIMIT rows and columns.
        auto edge_weight = [&](int32_t i) { // i = 1 .. limit from an edge
            return float(0.5 * (1.0 - std::cos(double(i - 1) * 3.1415926 / double(limit))));
        };
        auto weight = [&](int32_t i, int32_t count) {
            float w = 1.0f;
            if (i <= limit) w *= edge_weight(i);
            if (count - i + 1 <= limit) w *= edge_weight(count - i + 1);
            return w;
        };
        for (int32_t r = 1; r <= ny; ++r) {
            const float wr = weight(r, ny);
            g.read_row(r, row.data());
            for (int32_t c = 1; c <= nx; ++c) {
                float& v = row[std::size_t(c - 1)];
                const float wc = weight(c, nx);
                if (wc != 1.0f) v = wc * v + (1.0f - wc) * fill;
                if (wr != 1.0f) v = wr * v + (1.0f - wr) * fill;
            }
            g.write_row(r, row.data());
        }
    }
}

} // namespace

int32_t grdext(const ExtendRequest& req, ExtendResult& result) {
    const int32_t nx = req.nx, ny = req.ny, nxout = req.nxout, nyout = req.nyout;
    if (nx < 1 || ny < 1 || req.ioff < 0 || req.joff < 0 || req.ioff + nx > nxout || req.joff + ny > nyout)
        return kArgumentsRefused;
    std::FILE* in = gridfile::byte_stream(req.inunit);
    if (!in) return kInputShort;
    std::fflush(in);
    // The input's rows lie south of the JOFF rows in either storage sense.
    const int32_t stored_joff = req.kx == 1 ? req.joff : nyout - ny - req.joff;
    const bool in_memory = std::int64_t(nxout) * nyout * 4 + std::int64_t(nx) * ny * 4 <= grid_memory_budget();

    // Valid runs. In memory the input is read once: straight into the lattice
    // when the lattice is the input's, else into a copy placed afterwards.
    gridfile::ValidRunSummary sum;
    const gridfile::ValidRunLattice lat{nxout, nyout, req.ioff, stored_joff};
    OutputGrid out(req.outname);
    Lattice g(nxout, nyout, in_memory, out);
    const bool same_lattice = nx == nxout && ny == nyout;
    std::vector<float> input;
    int32_t runs = 0;
    auto read_input_row = [&](int32_t i, float* out) {
        return gridfile::read_bytes_at(req.inunit, kHeaderBytes + 1 + std::int64_t(i - 1) * nx * 4, out,
                                       std::size_t(nx) * 4);
    };
    if (in_memory) {
        float* data = g.data();
        if (!same_lattice) {
            input.resize(std::size_t(nx) * ny);
            data = input.data();
        }
        for (int32_t i = 1; i <= ny; ++i)
            if (!read_input_row(i, data + std::size_t(i - 1) * nx)) return kInputShort;
        runs = gridfile::grid_valid_runs(std::span<const float>(data, std::size_t(nx) * ny), nx, ny, lat, sum);
    } else {
        const std::string path = "/proc/self/fd/" + std::to_string(::fileno(in));
        runs = gridfile::grid_valid_runs(std::filesystem::path(path), lat, sum);
    }
    struct Release {
        ~Release() { gridfile::release_valid_run_tables(); }
    } release;
    if (runs != gridfile::kValidRunsOk) return runs == gridfile::kValidRunsNoMemory ? kNoMemory : kInputShort;
    if (sum.valid_count == 0) {
        result.zmin = result.zmax = 0.0f;
        return kNoValidNode;
    }
    result.zmin = sum.zmin;
    result.zmax = sum.zmax;

    gridfile::GeosoftHeader h;
    h.ne = nxout;
    h.nv = nyout;
    h.kx = req.kx;
    h.x0 = req.extent[0] - req.ioff * req.dx;
    h.y0 = req.extent[2] - req.joff * req.dy;
    h.de = req.dx;
    h.dv = req.dy;
    h.zmin = sum.zmin;
    h.zmax = sum.zmax;
    h.zmean = sum.zmean;
    h.zmed = req.median;
    if (out.create(h) != kDone) return kFirstOutputFailed;
    std::vector<float> row(static_cast<std::size_t>(nxout));
    if (in_memory && !same_lattice) std::fill_n(g.data(), g.size(), kDummyValue);
    for (int32_t i = 1; i <= ny; ++i) {
        if (in_memory) {
            if (!same_lattice)
                std::copy_n(input.data() + std::size_t(i - 1) * nx, nx,
                            g.data() + std::size_t(i - 1 + stored_joff) * nxout + req.ioff);
            continue;
        }
        std::fill(row.begin(), row.end(), kDummyValue);
        if (!read_input_row(i, row.data() + req.ioff)) return kInputShort;
        if (!out.write_at(g.offset(1, i + stored_joff), row.data(), row.size() * 4)) return kOutputWriteFailed;
    }
    if (!in_memory) {
        std::fill(row.begin(), row.end(), kDummyValue);
        for (int32_t r = 1; r <= nyout; ++r)
            if ((r <= stored_joff || r > stored_joff + ny) && !out.write_at(g.offset(1, r), row.data(), row.size() * 4))
                return kOutputWriteFailed;
    }
    input = {};
    result.fill = req.earlier_fill || result.fill < kDummyBound ? sum.zmean : result.fill;
    const bool lattice_has_dummy = sum.dummy_count > 0 || nxout > nx || nyout > ny;
    if (lattice_has_dummy && req.earlier_fill) {
        result.nfill = 0;
        fill_lattice_v1(g, req, sum, result.fill, result.nfill);
    } else if (lattice_has_dummy) {
        const int32_t pass_limit = req.mode != 0 ? req.limit : std::max(nxout, nyout);
        fill_lattice(g, req, result.fill, pass_limit, result.nfill);
    }
    if (g.failed()) return kOutputWriteFailed;
    if (in_memory && req.want_filled_range) {
        float lo = 1e32f, hi = -1e32f;
        const float* v = g.data();
        for (std::size_t k = 0, n = g.size(); k < n; ++k)
            if (v[k] > kDummyBound) {
                lo = std::min(lo, v[k]);
                hi = std::max(hi, v[k]);
            }
        if (lo > hi) lo = hi = 0.0f;
        result.filled_range_known = true;
        result.filled_min = lo;
        result.filled_max = hi;
    }
    if (in_memory && !out.write_at(kHeaderBytes, g.data(), g.size() * 4)) return kOutputWriteFailed;
    return out.commit() ? kDone : kOutputWriteFailed;
}

int32_t grdext_v1(const ExtendRequest& req, ExtendResult& result) {
    ExtendRequest earlier = req;
    earlier.earlier_fill = true;
    return grdext(earlier, result);
}

} // namespace gridproc

namespace {

// The two exports share their arguments and differ only in the fill they run:
// the arguments become one request, and FILL and NFILL go back whatever the
// status.
using ExtendRoutine = int32_t (*)(const gridproc::ExtendRequest&, gridproc::ExtendResult&);

void extend_export(ExtendRoutine routine, const int32_t* inunit, const int32_t* kx, const int32_t* nx,
                   const int32_t* ny, const double* extent, const double* dx, const double* dy, const float* dummy,
                   const int32_t* limit, const int32_t* nxout, const int32_t* nyout, const int32_t* ioff,
                   const int32_t* joff, const char* outname, int32_t outname_length, float* zmin, float* zmax,
                   float* fill, const int32_t* mode, int32_t* nfill, int32_t* ierr) {
    gridproc::ExtendResult result;
    result.fill = *fill;
    result.nfill = *nfill;
    *ierr = numlib::guarded([&] {
        gridproc::ExtendRequest req;
        req.inunit = *inunit;
        req.kx = *kx;
        req.nx = *nx;
        req.ny = *ny;
        std::copy_n(extent, 4, req.extent);
        req.dx = *dx;
        req.dy = *dy;
        req.limit = *limit;
        req.nxout = *nxout;
        req.nyout = *nyout;
        req.ioff = *ioff;
        req.joff = *joff;
        req.outname = numlib::fixed_text_in(outname, outname_length);
        req.mode = *mode;
        req.median = *dummy;
        return routine(req, result);
    });
    *zmin = result.zmin;
    *zmax = result.zmax;
    *fill = result.fill;
    *nfill = result.nfill;
}

} // namespace

extern "C" {

QUANTREL_API void GRDEXT(const int32_t* inunit, const int32_t* kx, const int32_t* nx, const int32_t* ny,
                         const double* extent, const double* dx, const double* dy, const float* dummy,
                         const int32_t* limit, const int32_t* nxout, const int32_t* nyout, const int32_t* ioff,
                         const int32_t* joff, const char* outname, int32_t outname_length, float* zmin, float* zmax,
                         float* fill, const int32_t* mode, int32_t* nfill, int32_t* ierr) {
    extend_export(gridproc::grdext, inunit, kx, nx, ny, extent, dx, dy, dummy, limit, nxout, nyout, ioff, joff,
                  outname, outname_length, zmin, zmax, fill, mode, nfill, ierr);
}

QUANTREL_API void GRDEXT_V1(const int32_t* inunit, const int32_t* kx, const int32_t* nx, const int32_t* ny,
                            const double* extent, const double* dx, const double* dy, const float* dummy,
                            const int32_t* limit, const int32_t* nxout, const int32_t* nyout, const int32_t* ioff,
                            const int32_t* joff, const char* outname, int32_t outname_length, float* zmin,
                            float* zmax, float* fill, const int32_t* mode, int32_t* nfill, int32_t* ierr) {
    extend_export(gridproc::grdext_v1, inunit, kx, nx, ny, extent, dx, dy, dummy, limit, nxout, nyout, ioff, joff,
                  outname, outname_length, zmin, zmax, fill, mode, nfill, ierr);
}

} // extern "C"
