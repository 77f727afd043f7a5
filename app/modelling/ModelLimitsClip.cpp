// Clipping a facet body at the model limits (see ModelLimitsClip.h): one pass over
// the vertices building the vertex map, one over the faces keeping the whole ones.
#include "app/modelling/ModelLimitsClip.h"

#include <stdexcept>

#include "app/graphics/Module_OpenGL_utils.h"
#include "app/scene/WorldDisplay.h"

namespace modelling {

namespace {
constexpr const char* kSubscriptOutOfRange = "Subscript out of range";
// Stands in for both z limits when plan_only is set, so the same box test serves both cases and
// only x and y decide in practice.
constexpr double kUnlimited = 1e30;
} // namespace

ModelLimits current_model_limits() {
    const view3d::WorldDisplay& w = view3d::world_display();
    return {w.ModelMin, w.ModelMax};
}

// The vertex pass settles two outcomes by itself. NoneInside and NoneOutside return before the
// face pass, with faces empty, face_count 0 and no corner number checked.
ClippedBody clip_to_limits(std::span<const double> model_vertices, std::int32_t vertex_count,
                           std::span<const std::int32_t> faces, std::int32_t face_count, std::int32_t corners,
                           const ModelLimits& limits, bool plan_only) {
    // The corners test comes first because the last test divides by corners. Dividing the array
    // size avoids a product of face_count and corners that could overflow.
    if (vertex_count < 0 || face_count < 0 || corners < 1 ||
        model_vertices.size() < 3 * static_cast<std::size_t>(vertex_count) ||
        faces.size() / static_cast<std::size_t>(corners) < static_cast<std::size_t>(face_count))
        throw std::out_of_range(kSubscriptOutOfRange);
    ClippedBody result;
    const double zmin = plan_only ? -kUnlimited : limits.low[2];
    const double zmax = plan_only ? kUnlimited : limits.high[2];
    result.vertex_map.assign(static_cast<std::size_t>(vertex_count), -1);
    for (std::int32_t i = 0; i < vertex_count; ++i) {
        const std::size_t at = 3 * static_cast<std::size_t>(i);
        const std::int32_t code =
            Module_OpenGL_utils::box_outcode(model_vertices[at], model_vertices[at + 1], model_vertices[at + 2],
                                             limits.low[0], limits.low[1], zmin, limits.high[0], limits.high[1], zmax);
        if (code != 0) continue;
        // The running count is the next new number, so vertex_map and kept_vertices are inverse to
        // each other: with vertices 0, 2 and 3 inside and 1 outside, the map is 0, -1, 1, 2 and
        // kept_vertices is 0, 2, 3.
        result.vertex_map[static_cast<std::size_t>(i)] = result.vertex_count++;
        result.kept_vertices.push_back(i);
    }
    if (result.vertex_count == 0) {
        result.outcome = ClipOutcome::NoneInside;
        return result;
    }
    // Here the map is the identity, so the source faces hold unchanged.
    if (result.vertex_count == vertex_count) {
        result.outcome = ClipOutcome::NoneOutside;
        return result;
    }
    const std::size_t c = static_cast<std::size_t>(corners);
    result.faces.reserve(static_cast<std::size_t>(face_count) * c);
    for (std::size_t f = 0; f < static_cast<std::size_t>(face_count); ++f) {
        bool inside = true;
        for (std::size_t j = 0; j < c; ++j) {
            const std::int32_t corner = faces[f * c + j];
            // The range test must precede the map look-up. The loop runs on after an outside
            // corner, so a bad number throws even in a face that would be dropped.
            if (corner < 0 || corner >= vertex_count) throw std::out_of_range(kSubscriptOutOfRange);
            inside = inside && result.vertex_map[static_cast<std::size_t>(corner)] >= 0;
        }
        if (!inside) continue;
        // With the map 0, -1, 1, 2, face (0, 2, 3) becomes (0, 1, 2), while a face using vertex 1
        // is skipped.
        for (std::size_t j = 0; j < c; ++j)
            result.faces.push_back(result.vertex_map[static_cast<std::size_t>(faces[f * c + j])]);
        ++result.face_count;
    }
    // NoFaces still leaves the vertex map and the kept vertices filled.
    result.outcome = result.face_count < 1 ? ClipOutcome::NoFaces : ClipOutcome::Clipped;
    return result;
}

const char* clip_outcome_message(ClipOutcome outcome) {
    switch (outcome) {
    case ClipOutcome::NoneInside: return "There are no nodes within the model limits";
    case ClipOutcome::NoneOutside: return "There are no nodes outside the model limits";
    case ClipOutcome::NoFaces: return "There are no faces in the clipped object";
    case ClipOutcome::Clipped: break;
    }
    return "";
}

} // namespace modelling
