// Hole patching (see HolePatching.h).
#include "app/modelling/HolePatching.h"

#include <algorithm>

namespace modelling {

HolePatches patch_holes(EdgeTable& edges, std::int32_t edge_count) {
    HolePatches result;
    const std::int32_t n = std::min(edge_count, edges.rows());
    if (n < 1) return result;
    auto open = [&](std::int32_t row) { return edges(row, kEdgeSecondFace) < 0 && edges(row, kEdgeBody) >= 0; };

    // The open rows under their first vertex, in row order.
    std::int32_t top = -1;
    for (std::int32_t row = 0; row < n; ++row)
        if (open(row)) top = std::max(top, edges(row, kEdgeFirstVertex));
    if (top < 0) return result;
    std::vector<std::int32_t> start(static_cast<std::size_t>(top) + 2, 0);
    for (std::int32_t row = 0; row < n; ++row)
        if (open(row) && edges(row, kEdgeFirstVertex) >= 0) ++start[static_cast<std::size_t>(edges(row, kEdgeFirstVertex)) + 1];
    for (std::size_t v = 0; v + 1 < start.size(); ++v) start[v + 1] += start[v];
    std::vector<std::int32_t> rows_at(static_cast<std::size_t>(start.back()));
    {
        std::vector<std::int32_t> fill(start.begin(), start.end() - 1);
        for (std::int32_t row = 0; row < n; ++row)
            if (open(row) && edges(row, kEdgeFirstVertex) >= 0)
                rows_at[static_cast<std::size_t>(fill[static_cast<std::size_t>(edges(row, kEdgeFirstVertex))]++)] = row;
    }
    // The first open row of `body` at or after `from` that starts at vertex v; -1.
    auto next_row = [&](std::int32_t v, std::int32_t body, std::int32_t from) -> std::int32_t {
        if (v < 0 || v > top) return -1;
        const auto first = rows_at.begin() + start[static_cast<std::size_t>(v)];
        const auto last = rows_at.begin() + start[static_cast<std::size_t>(v) + 1];
        for (auto it = std::lower_bound(first, last, from); it != last; ++it)
            if (edges(*it, kEdgeBody) == body && edges(*it, kEdgeSecondFace) < 0) return *it;
        return -1;
    };

    std::int32_t scans = 0;  // kept across all holes
    std::vector<std::int32_t> loop;
    for (std::int32_t e = 0; e < n; ++e) {
        if (!open(e)) continue;
        ++result.holes;
        loop.assign(1, e);
        const std::int32_t body = edges(e, kEdgeBody);
        const std::int32_t start_vertex = edges(e, kEdgeFirstVertex);
        std::int32_t current = edges(e, kEdgeSecondVertex);
        for (;;) {
            ++scans;
            // One scan over the rows after e, in row order.
            for (std::int32_t j = next_row(current, body, e + 1); j >= 0 && current != start_vertex;
                 j = next_row(current, body, j + 1)) {
                loop.push_back(j);
                current = edges(j, kEdgeSecondVertex);
                // A loop longer than the list repeats rows: it cannot close.
                if (static_cast<std::int32_t>(loop.size()) > n) {
                    result.failed = true;
                    return result;
                }
            }
            if (current == start_vertex) break;
            if (scans > n - 1) {
                result.failed = true;
                return result;
            }
        }
        // A fan from the loop's first end vertex, against the loop's direction.
        const std::int32_t w1 = edges(loop[0], kEdgeSecondVertex);
        for (std::size_t t = 0; t + 2 < loop.size(); ++t) {
            result.triangles.push_back(w1);
            result.triangles.push_back(edges(loop[t + 2], kEdgeSecondVertex));
            result.triangles.push_back(edges(loop[t + 1], kEdgeSecondVertex));
            ++result.triangle_count;
        }
        for (std::int32_t row : loop) edges(row, kEdgeSecondFace) = edges(row, kEdgeBody);
    }
    return result;
}

} // namespace modelling
