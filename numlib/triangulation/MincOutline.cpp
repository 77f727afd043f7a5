// MINC_TRIM_TO_OUTLINE, the third pass of the minimum-curvature blanking mask
// (see MincMask.h): the outline of the data nodes (flag 1) on the mask lattice,
// as row and column extents, and the clearing of every flag outside it.
//
// The pass works on rows L .. LY = MR - L + 1 and columns L .. LC = MC - L + 1
// (the centre range widened by one border row and column on each side), L
// being the search radius in cells:
//  1. every data node widens the extents of the rows and columns of its 3 x 3
//     neighbourhood, each line for itself; data within H = max(L / 2, 1)
//     cells of an edge of the range stretch them to the lattice edge;
//  2. the outermost point of every non-empty line is taken, walking around the
//     lattice in four chains: bottom (columns ascending, lowest row), right
//     (rows ascending, highest column), top (columns descending, highest row),
//     left (rows descending, lowest column);
//  3. within a chain, points between two points at most L apart are pulled out
//     onto the chord between them (a concavity narrower than a circle of
//     radius L is filled);
//  4. the extents follow the chains, with circular arcs of radius L between
//     points at most L apart along the walk, while lines between points
//     further apart are left empty;
//  5. the extents are widened by one;
//  6. every flag outside its row's or its column's extent is cleared.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "numlib/triangulation/MincMask.h"

namespace triangulation {

namespace {

constexpr int32_t kFlagData = 1;

enum class Side { bottom, right, top, left };

struct OutlinePoint {
    int32_t column;
    int32_t row;
};

// The lattice's extent tables, 1-based: a line is empty while low > high.
struct Extents {
    std::vector<int32_t> row_low, row_high;       // columns, per row
    std::vector<int32_t> column_low, column_high; // rows, per column
};

int32_t along(const OutlinePoint& p, Side side) {
    return side == Side::bottom || side == Side::top ? p.column : p.row;
}
int32_t cross(const OutlinePoint& p, Side side) {
    return side == Side::bottom || side == Side::top ? p.row : p.column;
}
void set_cross(OutlinePoint& p, Side side, int32_t value) {
    if (side == Side::bottom || side == Side::top) p.row = value;
    else p.column = value;
}
// True when `value` lies further out than `than` in the side's fill direction.
bool further_out(Side side, int32_t value, int32_t than) {
    return side == Side::bottom || side == Side::left ? value < than : value > than;
}
// The extent of line `line` that the side moves.
int32_t& side_extent(Extents& e, Side side, int32_t line) {
    switch (side) {
    case Side::bottom: return e.column_low[static_cast<size_t>(line)];
    case Side::right: return e.row_high[static_cast<size_t>(line)];
    case Side::top: return e.column_high[static_cast<size_t>(line)];
    default: return e.row_low[static_cast<size_t>(line)];
    }
}

// Step 3 after point n joined its chain.
void fill_concavity(std::vector<OutlinePoint>& chain, Side side, int32_t radius) {
    const int32_t n = static_cast<int32_t>(chain.size()) - 1;
    if (n < 2) return;
    const OutlinePoint pn = chain[static_cast<size_t>(n)];
    for (int32_t m = n - 2; m >= 0; --m) {
        const OutlinePoint pm = chain[static_cast<size_t>(m)];
        if (std::abs(along(pm, side) - along(pn, side)) > radius) break;
        const int32_t dc = pn.column - pm.column, dr = pn.row - pm.row;
        const float distance = std::sqrt(static_cast<float>(dc * dc + dr * dr));
        if (distance > static_cast<float>(radius)) continue;
        const float span = static_cast<float>(along(pn, side) - along(pm, side));
        const float rise = static_cast<float>(cross(pn, side) - cross(pm, side));
        for (int32_t q = m + 1; q < n; ++q) {
            OutlinePoint& pq = chain[static_cast<size_t>(q)];
            const float chord = static_cast<float>(cross(pm, side)) +
                                static_cast<float>(along(pq, side) - along(pm, side)) * rise / span;
            const int32_t value = static_cast<int32_t>(chord);
            if (further_out(side, value, cross(pq, side))) set_cross(pq, side, value);
        }
    }
}

} // namespace

void minc_trim_to_outline(MincRunState& st) {
    const int32_t radius = st.l;
    const int32_t nxp = st.mc, nyp = st.mr;
    const int32_t last_column = nxp - radius + 1;
    const int32_t last_row = nyp - radius + 1;
    const int32_t near_edge = std::max(radius / 2, 1);

    Extents e;
    e.row_low.assign(static_cast<size_t>(nyp) + 2, nxp + 1);
    e.row_high.assign(static_cast<size_t>(nyp) + 2, 0);
    e.column_low.assign(static_cast<size_t>(nxp) + 2, nyp + 1);
    e.column_high.assign(static_cast<size_t>(nxp) + 2, 0);
    std::vector<int32_t> row(static_cast<size_t>(nxp));
    const size_t row_bytes = row.size() * sizeof(int32_t);
    auto row_offset = [&](int32_t r) { return 4 * (static_cast<int64_t>(r) - 1) * nxp; };

    // 1. Extents of the data nodes' neighbourhoods.
    for (int32_t r = radius; r <= last_row; ++r) {
        st.mask.read_at(row_offset(r), row.data(), row_bytes);
        const int32_t r_first = r > radius ? r - 1 : r;
        const int32_t r_last = r <= nyp - radius ? r + 1 : r;
        for (int32_t c = radius; c <= last_column; ++c) {
            if (row[static_cast<size_t>(c - 1)] != kFlagData) continue;
            const int32_t c_first = c > radius ? c - 1 : c;
            const int32_t c_last = c <= nxp - radius ? c + 1 : c;
            // Every line of the neighbourhood is widened for itself: testing only
            // the data node's own row and column would leave the line beyond a
            // node whose own line an earlier neighbour had already widened.
            const int32_t row_low = c - radius < near_edge ? 1 : std::max(c - 1, 1);
            const int32_t row_high = last_column - c < near_edge ? nxp : std::min(c + 1, nxp);
            for (int32_t k = r_first; k <= r_last; ++k) {
                e.row_low[static_cast<size_t>(k)] = std::min(e.row_low[static_cast<size_t>(k)], row_low);
                e.row_high[static_cast<size_t>(k)] = std::max(e.row_high[static_cast<size_t>(k)], row_high);
            }
            const int32_t column_low = r - radius < near_edge ? 1 : std::max(r - 1, 1);
            const int32_t column_high = last_row - r < near_edge ? nyp : std::min(r + 1, nyp);
            for (int32_t k = c_first; k <= c_last; ++k) {
                e.column_low[static_cast<size_t>(k)] = std::min(e.column_low[static_cast<size_t>(k)], column_low);
                e.column_high[static_cast<size_t>(k)] = std::max(e.column_high[static_cast<size_t>(k)], column_high);
            }
        }
    }

    // 2 and 3. The four chains, concavities filled as each point joins.
    const Side sides[4] = {Side::bottom, Side::right, Side::top, Side::left};
    std::vector<OutlinePoint> chains[4];
    auto column_used = [&](int32_t c) { return e.column_low[static_cast<size_t>(c)] <= e.column_high[static_cast<size_t>(c)]; };
    auto row_used = [&](int32_t r) { return e.row_low[static_cast<size_t>(r)] <= e.row_high[static_cast<size_t>(r)]; };
    auto append = [&](int k, OutlinePoint p) {
        chains[k].push_back(p);
        fill_concavity(chains[k], sides[k], radius);
    };
    for (int32_t c = radius; c <= last_column; ++c)
        if (column_used(c)) append(0, {c, e.column_low[static_cast<size_t>(c)]});
    if (chains[0].size() == 1) return;
    for (int32_t r = radius; r <= last_row; ++r)
        if (row_used(r)) append(1, {e.row_high[static_cast<size_t>(r)], r});
    for (int32_t c = last_column; c >= radius; --c)
        if (column_used(c)) append(2, {c, e.column_high[static_cast<size_t>(c)]});
    for (int32_t r = last_row; r >= radius; --r)
        if (row_used(r)) append(3, {e.row_low[static_cast<size_t>(r)], r});

    // 4. Extents from the chains.
    for (int k = 0; k < 4; ++k) {
        const Side side = sides[k];
        const std::vector<OutlinePoint>& chain = chains[k];
        if (chain.empty()) continue;
        auto move_out = [&](int32_t line, int32_t value) {
            int32_t& extent = side_extent(e, side, line);
            if (further_out(side, value, extent)) extent = value;
        };
        const int32_t empty_value = side == Side::bottom ? nyp + 1 : side == Side::left ? nxp + 1 : 0;
        for (size_t p = 0; p + 1 < chain.size(); ++p) {
            const OutlinePoint pk = chain[p];
            const int32_t ak = along(pk, side);
            move_out(ak, cross(pk, side));
            const int32_t next_along = along(chain[p + 1], side);
            if (std::abs(next_along - ak) > radius) {
                const int32_t step = next_along > ak ? 1 : -1;
                for (int32_t line = ak + step; line != next_along; line += step) side_extent(e, side, line) = empty_value;
                continue;
            }
            for (size_t q = p + 1; q < chain.size(); ++q) {
                const OutlinePoint pj = chain[q];
                const int32_t aj = along(pj, side);
                const int32_t d = std::abs(aj - ak);
                if (d > radius) break;
                const int32_t s = static_cast<int32_t>(
                    std::sqrt(static_cast<float>(std::max(radius * radius - d * d, 0))));
                const int32_t ck = cross(pk, side), cj = cross(pj, side);
                int32_t a, b;
                switch (side) {
                case Side::bottom:
                    a = std::max({cj - s, radius, ck});
                    b = std::max({cj, ck - s, radius});
                    break;
                case Side::right:
                    a = std::min({cj + s, last_column, ck});
                    b = std::min({cj, ck + s, last_column});
                    break;
                case Side::top:
                    a = std::min({cj + s, last_row, ck});
                    b = std::min({cj, ck + s, last_row});
                    break;
                default:
                    a = std::max({cj - s, radius, ck});
                    b = std::max({cj, ck - s, radius});
                    break;
                }
                const int32_t step = aj > ak ? 1 : -1;
                const float span = static_cast<float>(aj - ak);
                for (int32_t line = ak;; line += step) {
                    const float value =
                        static_cast<float>(a) + static_cast<float>(line - ak) * static_cast<float>(b - a) / span;
                    move_out(line, static_cast<int32_t>(value));
                    if (line == aj) break;
                }
            }
        }
        const OutlinePoint last = chain.back();
        side_extent(e, side, along(last, side)) = cross(last, side);
    }

    // 5. Widening by one.
    for (int32_t r = radius; r <= last_row; ++r) {
        --e.row_low[static_cast<size_t>(r)];
        ++e.row_high[static_cast<size_t>(r)];
    }
    for (int32_t c = radius; c <= last_column; ++c) {
        --e.column_low[static_cast<size_t>(c)];
        ++e.column_high[static_cast<size_t>(c)];
    }

    // 6. Trimming.
    for (int32_t r = radius; r <= last_row; ++r) {
        st.mask.read_at(row_offset(r), row.data(), row_bytes);
        int64_t cleared = 0;
        const int32_t low = e.row_low[static_cast<size_t>(r)], high = e.row_high[static_cast<size_t>(r)];
        for (int32_t c = radius; c <= last_column; ++c) {
            int32_t& flag = row[static_cast<size_t>(c - 1)];
            if (flag == 0) continue;
            const bool outside = r < e.column_low[static_cast<size_t>(c)] || r > e.column_high[static_cast<size_t>(c)] ||
                                 c < low || c > high;
            if (!outside) continue;
            flag = 0;
            ++cleared;
        }
        if (cleared > 0) st.mask.write_at(row_offset(r), row.data(), row_bytes);
    }
}

} // namespace triangulation
