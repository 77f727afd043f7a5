/*
 * Keeps the model's version text, point transform and file state in three statics, each built on
 * first use and shared by reference. The reset assigns into these same objects, so references
 * already held stay valid.
 */
#include "app/scene/ModelState.h"

#include <cmath>
#include <cstddef>

namespace modelfiles {

std::string& ModelVersion() {
    static std::string version = kCurrentModelVersion;
    return version;
}

PointTransform& model_point_transform() {
    static PointTransform transform;
    return transform;
}

ModelFileState& model_file_state() {
    static ModelFileState state;
    return state;
}

void reset_model_state() {
    ModelVersion() = kCurrentModelVersion;
    model_point_transform() = PointTransform{};
    model_file_state() = ModelFileState{};
}

void derive_cell_widths(FrameMeshAxis& axis, int axis_index) {
    if (axis.cells <= 0) {
        axis.widths.assign(2, 0.0);
        return;
    }
    const std::size_t n = static_cast<std::size_t>(axis.cells);
    axis.widths.assign(n, 0.0);
    // The second test keeps a short node list from being read past its end: 3 cells with nodes 0,
    // 10, 25 give widths 10, 15, 0.
    for (std::size_t i = 0; i < n && i + 1 < axis.nodes.size(); ++i) {
        const double width = axis.nodes[i + 1] - axis.nodes[i];
        axis.widths[i] = axis_index == 2 ? std::fabs(width) : width;
    }
}

} // namespace modelfiles
