#pragma once
// Clipping a facet body at the model limits: keeps the vertices inside the
// limits (a point on a limit is inside) and the whole faces whose corners are all
// inside; faces are not cut. Inside vertices keep their order and are numbered
// afresh from 0; inside vertices that no kept face uses stay.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace modelling {

struct ModelLimits {
    std::array<double, 3> low{0, 0, 0};
    std::array<double, 3> high{0, 0, 0};
};

// The model limits of the 3D view as they stand.
ModelLimits current_model_limits();

enum class ClipOutcome {
    Clipped,          // some vertices in, some out, at least one whole face kept
    NoneInside,       // "There are no nodes within the model limits"
    NoneOutside,      // "There are no nodes outside the model limits"
    NoFaces,          // "There are no faces in the clipped object"
};

struct ClippedBody {
    ClipOutcome outcome = ClipOutcome::NoneInside;
    std::vector<std::int32_t> vertex_map;  // per source vertex its new number, -1 outside
    std::int32_t vertex_count = 0;         // inside vertices (k)
    std::int32_t face_count = 0;           // kept faces (q)
    std::vector<std::int32_t> faces;       // corners per face x q, renumbered
    std::vector<std::int32_t> kept_vertices;  // the source numbers of the inside vertices, in order
};

// Clips a body of `vertex_count` vertices given in model coordinates (x, y, z
// each) and `face_count` faces of `corners` corners. With `plan_only` (a
// topography surface) the z limits do not apply. Throws std::out_of_range when an
// array is shorter than its count or a corner lies outside the vertices.
ClippedBody clip_to_limits(std::span<const double> model_vertices, std::int32_t vertex_count,
                           std::span<const std::int32_t> faces, std::int32_t face_count, std::int32_t corners,
                           const ModelLimits& limits, bool plan_only);

// The message that goes with an outcome other than Clipped ("" for Clipped).
const char* clip_outcome_message(ClipOutcome outcome);

} // namespace modelling
