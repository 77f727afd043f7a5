// The cell widths of a frame-mesh axis derived from its nodes.
#include "app/scene/ModelState.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(FrameMeshWidths, EachCellIsTheStepToTheNextNodeAndDepthCellsArePositive) {
    const struct {
        const char* what;
        int axis;
        std::int32_t cells;
        std::vector<double> nodes;
        std::vector<double> widths;
    } cases[] = {
        {"x cells", 0, 3, {0, 10, 25, 45}, {10, 15, 20}},
        {"y nodes running back", 1, 1, {0, -5}, {-5}},
        {"z nodes downward", 2, 2, {100, 50, -250}, {50, 300}},
        {"no cells", 0, 0, {3, 7}, {0, 0}},
        {"a negative count", 2, -1, {3, 7}, {0, 0}},
        // Node lists that do not match the count: the widths follow the count and
        // only the nodes there are (a width past the count would be written past
        // the list's end, which the sanitized run reports).
        {"too few nodes", 0, 3, {0, 10}, {10, 0, 0}},
        {"too many nodes", 0, 1, {0, 10, 20, 30}, {10}},
    };
    for (const auto& c : cases) {
        modelfiles::FrameMeshAxis axis;
        axis.cells = c.cells;
        axis.nodes = c.nodes;
        modelfiles::derive_cell_widths(axis, c.axis);
        EXPECT_EQ(axis.widths, c.widths) << c.what;
    }
}

} // namespace
