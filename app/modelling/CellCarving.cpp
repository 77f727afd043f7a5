// The bounding box of a body's vertices (see CellCarving.h).
#include "app/modelling/CellCarving.h"

#include <algorithm>

namespace modelling {

// Grows a box over the vertices, the first one setting both ends on each axis; the count is cut to
// the whole triples present, a negative one to 0, and none leaves zeros.
BodyBox bounding_box(std::span<const double> vertices, std::int32_t vertex_count) {
    BodyBox box;
    const std::size_t n = std::min(vertices.size() / 3, static_cast<std::size_t>(std::max(vertex_count, 0)));
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t axis = 0; axis < 3; ++axis) {
            const double v = vertices[3 * i + axis];
            if (i == 0 || v < box.low[axis]) box.low[axis] = v;
            if (i == 0 || v > box.high[axis]) box.high[axis] = v;
        }
    return box;
}

} // namespace modelling
