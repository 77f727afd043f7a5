// SPLINE_COVERAGE_MASK (see SplineCoverageMask.h). Steps:
//  1. either search distance below 1: every node covered;
//  2. mark the data nodes, and note the data box and each row's data columns;
//  3-4. from every data node search the rows below and above, out to RY rows
//     and, at row distance D, out to NINT(RX D / RY) columns to the left and to
//     the right; the first data node found each way is joined to it by a line
//     of marked nodes that starts one node before the data node;
//  5-6. fill gaps of at most RY rows down the columns, then of at most RX
//     columns along the rows;
//  7. clear thin marks inside the data box (in place, top row first);
//  8-9. grow every mark by RY/4 nodes up and down, then RX/4 left and right.
// The searches look for data nodes only, never for the lines already drawn,
// so each line is drawn as soon as it is found.
#include "numlib/triangulation/SplineCoverageMask.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "numlib/triangulation/Spln2g8.h"

namespace triangulation {

namespace {

// Nearest integer, halves away from zero.
inline int32_t nint(float v) { return static_cast<int32_t>(std::lround(v)); }

class Lattice {
public:
    Lattice(int16_t* mask, int32_t nx, int32_t ny) : mask_(mask), w_(nx + 2), h_(ny + 2) {}
    int32_t width() const { return w_; }
    int32_t height() const { return h_; }
    bool inside(int32_t r, int32_t s) const { return r >= 0 && r < h_ && s >= 0 && s < w_; }
    int16_t& at(int32_t r, int32_t s) const { return mask_[static_cast<std::size_t>(r) * w_ + s]; }
    void mark(int32_t r, int32_t s) const {
        if (inside(r, s)) at(r, s) = kMaskCovered;
    }

private:
    int16_t* mask_;
    int32_t w_, h_;
};

// The line from data node (R1, C1) to (R2, C2), one node longer at its start.
void draw_segment(const Lattice& l, int32_t c1, int32_t r1, int32_t c2, int32_t r2) {
    const int32_t dc = c2 - c1, dr = r2 - r1;
    if (std::abs(dc) < std::abs(dr)) {
        const int32_t step = dr > 0 ? 1 : -1;
        const float slope = static_cast<float>(dc) / static_cast<float>(dr);
        for (int32_t h = -step;; h += step) {
            l.mark(r1 + h, c1 + nint(static_cast<float>(h) * slope));
            if (h == dr) break;
        }
    } else if (dc != 0) {
        const int32_t step = dc > 0 ? 1 : -1;
        const float slope = static_cast<float>(dr) / static_cast<float>(dc);
        for (int32_t p = -step;; p += step) {
            l.mark(r1 + nint(static_cast<float>(p) * slope), c1 + p);
            if (p == dc) break;
        }
    }
}

// Marks the nodes between two marks at most `reach` apart along lines of
// `length` nodes; node i of line j is at(j, i).
template <typename At>
void fill_gaps(int32_t lines, int32_t length, int32_t reach, const At& at) {
    for (int32_t j = 0; j < lines; ++j) {
        int32_t last = -1;
        for (int32_t i = 0; i < length; ++i) {
            if (at(j, i) != kMaskCovered) continue;
            if (last >= 0 && i - last >= 2 && i - last <= reach)
                for (int32_t k = last + 1; k < i; ++k) at(j, k) = kMaskCovered;
            last = i;
        }
    }
}

// Marks every node within `reach` of a mark along its line (marks made here
// do not spread further); `line` is scratch room for one line.
template <typename At>
void grow(int32_t lines, int32_t length, int32_t reach, std::vector<int16_t>& line, const At& at) {
    if (reach < 1) return;
    line.resize(static_cast<std::size_t>(length));
    for (int32_t j = 0; j < lines; ++j) {
        for (int32_t i = 0; i < length; ++i) line[static_cast<std::size_t>(i)] = at(j, i);
        // Distance to the nearest mark before and after each node.
        int32_t last = -1;
        for (int32_t i = 0; i < length; ++i) {
            if (line[static_cast<std::size_t>(i)] == kMaskCovered) last = i;
            if (last >= 0 && i - last <= reach) at(j, i) = kMaskCovered;
        }
        last = -1;
        for (int32_t i = length - 1; i >= 0; --i) {
            if (line[static_cast<std::size_t>(i)] == kMaskCovered) last = i;
            if (last >= 0 && last - i <= reach) at(j, i) = kMaskCovered;
        }
    }
}

} // namespace

bool SPLINE_COVERAGE_MASK(std::FILE* unit, int16_t* mask, int32_t nx, int32_t ny, int64_t npts, int32_t rx,
                          int32_t ry, int32_t /*flag*/) {
    const Lattice l(mask, nx, ny);
    const int32_t w = l.width(), h = l.height();
    const std::size_t nodes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);

    // 1. No search distance: no blanking.
    if (rx < 1 || ry < 1) {
        std::fill(mask, mask + nodes, kMaskCovered);
        return true;
    }

    // 2. The data nodes, the data box and the data columns of each row.
    std::fill(mask, mask + nodes, kMaskUncovered);
    int32_t rmin = h, rmax = -1, cmin = w, cmax = -1;
    std::vector<int32_t> row_first(static_cast<std::size_t>(h), w), row_last(static_cast<std::size_t>(h), -1);
    const bool read = read_spln_scratch(unit, npts, [&](const float* records, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            const int32_t r = nint(records[i * kSplnScratchRecordFloats + 1]) + 1;
            const int32_t s = nint(records[i * kSplnScratchRecordFloats]) + 1;
            if (!l.inside(r, s)) continue;
            l.at(r, s) = kMaskCovered;
            rmin = std::min(rmin, r);
            rmax = std::max(rmax, r);
            cmin = std::min(cmin, s);
            cmax = std::max(cmax, s);
            row_first[static_cast<std::size_t>(r)] = std::min(row_first[static_cast<std::size_t>(r)], s);
            row_last[static_cast<std::size_t>(r)] = std::max(row_last[static_cast<std::size_t>(r)], s);
        }
    });
    if (!read) return false;
    const bool any_data = rmax >= 0;

    if (any_data) {
        // The data columns of each row of the box, in increasing order.
        std::vector<std::size_t> start(static_cast<std::size_t>(h) + 1, 0);
        std::vector<int32_t> columns;
        for (int32_t r = 0; r < h; ++r) {
            start[static_cast<std::size_t>(r)] = columns.size();
            for (int32_t s = row_first[static_cast<std::size_t>(r)]; s <= row_last[static_cast<std::size_t>(r)]; ++s)
                if (l.at(r, s) == kMaskCovered) columns.push_back(s);
        }
        start[static_cast<std::size_t>(h)] = columns.size();
        const auto row_begin = [&](int32_t r) { return columns.begin() + static_cast<std::ptrdiff_t>(start[r]); };
        const auto row_end = [&](int32_t r) { return columns.begin() + static_cast<std::ptrdiff_t>(start[r + 1]); };

        // Window half-widths by row distance, out to the box's height.
        const int32_t reach = std::min(ry, rmax - rmin);
        std::vector<int32_t> window(static_cast<std::size_t>(reach) + 1, 0);
        for (int32_t d = 1; d <= reach; ++d)
            window[static_cast<std::size_t>(d)] =
                nint(static_cast<float>(rx) * (static_cast<float>(d) / static_cast<float>(ry)));

        // 3-4. Join each data node to the nearest data nodes below and above it.
        for (int32_t i = rmin; i <= rmax; ++i) {
            for (auto node = row_begin(i); node != row_end(i); ++node) {
                const int32_t j = *node;
                for (const int32_t side : {1, -1}) {
                    bool left_found = false, right_found = false;
                    for (int32_t d = 1; d <= reach && !(left_found && right_found); ++d) {
                        const int32_t k = i + side * d;
                        if (k < rmin || k > rmax) break;
                        if (row_begin(k) == row_end(k)) continue;
                        const int32_t wd = window[static_cast<std::size_t>(d)];
                        if (!left_found) {
                            // The leftmost data node in J - W(D) .. J.
                            const auto hit = std::lower_bound(row_begin(k), row_end(k), std::max(j - wd, cmin));
                            if (hit != row_end(k) && *hit <= j) {
                                draw_segment(l, j, i, *hit, k);
                                left_found = true;
                            }
                        }
                        if (!right_found) {
                            // The rightmost data node in J .. J + W(D).
                            const auto past = std::upper_bound(row_begin(k), row_end(k), std::min(j + wd, cmax));
                            if (past != row_begin(k) && *(past - 1) >= j) {
                                draw_segment(l, j, i, *(past - 1), k);
                                right_found = true;
                            }
                        }
                    }
                }
            }
        }
    }

    // 5. Gaps down the columns, 6. gaps along the rows.
    fill_gaps(w, h, ry, [&](int32_t s, int32_t r) -> int16_t& { return l.at(r, s); });
    fill_gaps(h, w, rx, [&](int32_t r, int32_t s) -> int16_t& { return l.at(r, s); });

    // 7. Thin marks inside the data box.
    if (any_data) {
        const auto marked = [&](int32_t r, int32_t s) {
            return r >= rmin && r <= rmax && s >= cmin && s <= cmax && l.at(r, s) == kMaskCovered ? 1 : 0;
        };
        for (int32_t r = rmin; r <= rmax; ++r) {
            for (int32_t s = cmin; s <= cmax; ++s) {
                if (l.at(r, s) != kMaskCovered) continue;
                const int32_t tl = marked(r - 1, s - 1), t = marked(r - 1, s), tr = marked(r - 1, s + 1);
                const int32_t lf = marked(r, s - 1), rt = marked(r, s + 1);
                const int32_t bl = marked(r + 1, s - 1), bm = marked(r + 1, s), br = marked(r + 1, s + 1);
                if (1 + tl + t + tr + lf + rt + bl + bm + br > 3) continue;
                if (tl + t + tr < 2 && bl + bm + br < 2 && tl + lf + bl < 2 && tr + rt + br < 2)
                    l.at(r, s) = kMaskUncovered;
            }
        }
    }

    // 8. Growth up and down, 9. left and right.
    std::vector<int16_t> line;
    grow(w, h, ry / 4, line, [&](int32_t s, int32_t r) -> int16_t& { return l.at(r, s); });
    grow(h, w, rx / 4, line, [&](int32_t r, int32_t s) -> int16_t& { return l.at(r, s); });
    return true;
}

} // namespace triangulation
