#pragma once
// The cells of a mesh whose centres lie inside one closed part of a body: the
// kernel of carving bodies into the cell model. Only centres within the part's
// bounding box (ends included) are tested; each (i, j) column within the box is
// cut by one vertical line through the point-in-body tester's plan index, and its
// k range filled from the crossings at once.
#include <cstdint>
#include <span>
#include <vector>

#include "app/modelling/FacetBodyProcessor.h"
#include "app/modelling/PointInBodyTester.h"

namespace modelling {

struct BodyBox {
    double low[3] = {0, 0, 0};
    double high[3] = {0, 0, 0};
};

// The box of `vertex_count` vertices (x, y, z each).
BodyBox bounding_box(std::span<const double> vertices, std::int32_t vertex_count);

// Calls inside(i, j, k) (1-based cell numbers, i fastest changing last: i, then j,
// then k, as the cells are visited) for every cell whose centre is within the box
// and inside the tester's part, and column_done(i) after every i from 1 to nx,
// within the box or not. `x`, `y`, `z` hold the centres of cells 1..nx, 1..ny,
// 1..nz at elements 0..n-1. Stops at once and returns false when inside() returns
// false.
template <class Inside, class ColumnDone>
bool for_cells_inside(PointInBodyTester& tester, const BodyBox& box, std::span<const double> x,
                      std::span<const double> y, std::span<const double> z, Inside&& inside,
                      ColumnDone&& column_done) {
    std::vector<double> crossings;
    std::vector<std::int32_t> levels;
    for (std::size_t k = 0; k < z.size(); ++k)
        if (z[k] >= box.low[2] && z[k] <= box.high[2]) levels.push_back(static_cast<std::int32_t>(k));
    // Levels falling from the top (the usual order of a mesh) are decided by one
    // walk down the crossings; any other order by a search per level.
    bool falling = true;
    for (std::size_t n = 1; n < levels.size(); ++n)
        falling = falling && z[static_cast<std::size_t>(levels[n])] <= z[static_cast<std::size_t>(levels[n - 1])];
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (x[i] >= box.low[0] && x[i] <= box.high[0] && !levels.empty()) {
            for (std::size_t j = 0; j < y.size(); ++j) {
                if (!(y[j] >= box.low[1] && y[j] <= box.high[1])) continue;
                const std::size_t m = static_cast<std::size_t>(tester.column_crossings(x[i], y[j], crossings));
                if (m < 2) continue;
                std::size_t above = 0;  // crossings strictly above the current level
                for (std::int32_t k : levels) {
                    const double level = z[static_cast<std::size_t>(k)];
                    bool in;
                    if (falling) {
                        while (above < m && crossings[m - 1 - above] > level) ++above;
                        in = above % 2 == 1;
                    } else {
                        in = inside_by_crossings(crossings, level);
                    }
                    if (in && !inside(static_cast<std::int32_t>(i) + 1, static_cast<std::int32_t>(j) + 1, k + 1))
                        return false;
                }
            }
        }
        column_done(static_cast<std::int32_t>(i) + 1);
    }
    return true;
}

// for_cells_inside over every closed part of the body loaded in the processor
// (LoadBody and EdgeCount done): each part is fetched from the processor and
// handed to the tester in turn; a part either of them refuses is passed over.
// Stops at once and returns false when inside() returns false.
template <class Inside, class ColumnDone>
bool for_cells_inside_closed_parts(FacetBodyProcessor& processor, PointInBodyTester& tester, const BodyBox& box,
                                   std::span<const double> x, std::span<const double> y, std::span<const double> z,
                                   Inside&& inside, ColumnDone&& column_done) {
    const std::int32_t parts = processor.BodyCount();
    if (parts <= 0) return true;
    const std::size_t count = static_cast<std::size_t>(parts) + 1;
    std::vector<std::int32_t> closed(count), verts(count), faces(count);
    std::vector<double> area_volume(2 * count);
    processor.BodyStatistics(0, closed, verts, faces, area_volume);
    for (std::int32_t p = 0; p < parts; ++p) {
        if (closed[static_cast<std::size_t>(p)] != 1) continue;
        std::int32_t v = verts[static_cast<std::size_t>(p)], f = faces[static_cast<std::size_t>(p)];
        std::vector<double> part_vertices(3 * static_cast<std::size_t>(v));
        std::vector<float> normals(3 * static_cast<std::size_t>(v));
        std::vector<std::int32_t> part_faces(3 * static_cast<std::size_t>(f));
        if (processor.GetBody(1, p, v, part_vertices, normals, f, part_faces) <= 0) continue;
        if (tester.set_body(v, part_vertices, f, part_faces) != 0) continue;
        if (!for_cells_inside(tester, box, x, y, z, inside, column_done)) return false;
    }
    return true;
}

} // namespace modelling
