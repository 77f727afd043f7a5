/*
 * Cuts one four-cornered face into a grid of smaller ones by interpolating between its corners.
 * subdivide_quad reads the corners, measures the four sides, lets cell_count choose the columns
 * and rows, then appends the vertices row by row and after them the faces that refer to them. The
 * caller keeps both counts between calls, so faces refined one after another collect in the same
 * output arrays. A refused face returns before either count moves, which leaves the caller free to
 * add it itself.
 */
#include "app/graphics/Module_OpenGL_graphics_subdivide.h"

#include <array>
#include <cmath>

#include "base/BasicNumbers.h"

namespace Module_OpenGL_graphics {

namespace {

struct Point {
    float x, y, z;
};

double length_of(const Point& a, const Point& b) {
    const double dx = static_cast<double>(b.x) - a.x;
    const double dy = static_cast<double>(b.y) - a.y;
    const double dz = static_cast<double>(b.z) - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The least number of cells of at most `maximum` along `length`: the nearest whole
// number to length / maximum (halves to even), one more when that still falls short.
std::int32_t cell_count(double length, float maximum) {
    if (!(length > maximum)) return 1;
    // A length of 10 with a maximum of 4 gives 2.5, which rounds to 2; two cells reach only 8, so
    // the test below raises the count to 3.
    std::int32_t count = base::CLng(length / maximum);
    if (count * static_cast<double>(maximum) < length) ++count;
    return count;
}

// The larger of two lengths, the second when they are equal.
double larger(double a, double b) { return a > b ? a : b; }

} // namespace

void subdivide_quad(float maximum_size, std::int32_t face, const std::vector<std::int32_t>& indices,
                    const std::vector<float>& x, const std::vector<float>& y, const std::vector<float>& z,
                    std::int32_t& output_vertex_count, std::int32_t& output_index_count,
                    std::vector<std::int32_t>& output_indices, std::vector<float>& output_x,
                    std::vector<float>& output_y, std::vector<float>& output_z, std::int32_t& status) {
    std::array<Point, 4> p{};
    for (int k = 0; k < 4; ++k) {
        const std::int32_t v = indices.at(static_cast<std::size_t>(4 * face - 3 + k));
        p[k] = {x.at(static_cast<std::size_t>(v)), y.at(static_cast<std::size_t>(v)), z.at(static_cast<std::size_t>(v))};
    }
    std::array<double, 4> side{};
    for (int k = 0; k < 4; ++k) {
        // Side k runs from corner k to the next one, so sides 0 and 2 are opposite each other, as
        // are 1 and 3.
        side[k] = length_of(p[k], p[(k + 1) % 4]);
        if (side[k] <= 0.0) {
            status = -1;
            return;
        }
    }
    const std::int32_t columns = cell_count(larger(side[0], side[2]), maximum_size);
    const std::int32_t rows = cell_count(larger(side[1], side[3]), maximum_size);
    if (columns == 1 && rows == 1) {
        status = -1;
        return;
    }

    // Counts are raised before storing, so this is the number the face's first vertex will get.
    const std::int32_t first = output_vertex_count + 1;
    for (std::int32_t r = 0; r <= rows; ++r) {
        const double t = static_cast<double>(r) / rows;
        // A on the side P1-P4, B on the side P2-P3.
        const double ax = p[0].x + (static_cast<double>(p[3].x) - p[0].x) * t;
        const double ay = p[0].y + (static_cast<double>(p[3].y) - p[0].y) * t;
        const double az = p[0].z + (static_cast<double>(p[3].z) - p[0].z) * t;
        const double bx = p[1].x + (static_cast<double>(p[2].x) - p[1].x) * t;
        const double by = p[1].y + (static_cast<double>(p[2].y) - p[1].y) * t;
        const double bz = p[1].z + (static_cast<double>(p[2].z) - p[1].z) * t;
        for (std::int32_t c = 0; c <= columns; ++c) {
            const double s = static_cast<double>(c) / columns;
            ++output_vertex_count;
            const auto at = static_cast<std::size_t>(output_vertex_count);
            output_x.at(at) = static_cast<float>(ax + (bx - ax) * s);
            output_y.at(at) = static_cast<float>(ay + (by - ay) * s);
            output_z.at(at) = static_cast<float>(az + (bz - az) * s);
        }
    }
    for (std::int32_t r = 0; r < rows; ++r) {
        for (std::int32_t c = 0; c < columns; ++c) {
            // With 2 columns and first = 1 the rows hold vertices 1 to 3 and 4 to 6, and the first
            // cell becomes 1, 2, 5, 4: along this row, then back along the next, which keeps the
            // winding of the face.
            const std::int32_t v = first + r * (columns + 1) + c;
            for (std::int32_t entry : {v, v + 1, v + columns + 2, v + columns + 1}) {
                ++output_index_count;
                output_indices.at(static_cast<std::size_t>(output_index_count)) = entry;
            }
        }
    }
    status = 0;
}

} // namespace Module_OpenGL_graphics
