#pragma once
// The clip-plane state of the main 3D view: five pairs of planes, each with the
// range its two toolbar sliders span, the current positions of its two planes and
// the slider steps between them.
//
//   front_back   the y pair ("Front limit", "Back limit")
//   left_right   the x pair ("Left limit", "Right limit")
//   top_bottom   the z pair ("Bottom limit", "Top limit")
//   near_far     the near and far clip distances of the projection: lower_limit is
//                the base distance, upper_limit the far limit, clip_min the near
//                distance and clip_max the far distance
//   section      the pair of planes beside the section
// active_member is the member chosen or moved last: -1 none, 0 front, 1 back,
// 2 left, 3 right, 4 bottom, 5 top, 6 near, 7 far, 8 section left, 9 section right.
#include <cstdint>

namespace view3d {

struct ClipPair {
    double lower_limit = 0;
    double upper_limit = 0;
    double clip_min = 0;
    double clip_max = 0;
    float step = 0;                 // 0 or less: not chosen yet
    std::int32_t step_count = 0;    // the sliders run from 0 to it
    std::int32_t min_position = 0;
    std::int32_t max_position = 0;
    std::int16_t min_plane_on = 0;
    std::int16_t max_plane_on = 0;
};

struct ClipPlaneState {
    std::int32_t active_member = -1;
    ClipPair front_back;
    ClipPair left_right;
    ClipPair top_bottom;
    ClipPair near_far;
    ClipPair section;
    bool planes_applied = false;    // the last paint switched clip planes on
};

ClipPlaneState& clip_plane_state();

// The view distance of a near/far reset when the model's is 0.
inline constexpr float kFallbackViewDistance = 125.0f;

} // namespace view3d

namespace OpenGL {

// Sets clip pairs back to the model's extent: `which` 0 all, 1 front/back, 2
// left/right, 3 top/bottom, 4 near/far (from 1 to twice the view distance), 5 the
// section pair to its limits; any other value changes no pair. Then the OpenGL clip
// planes are switched off (while the main view's context is current) and no member
// is active.
void reset_clip_planes(std::int16_t which);

} // namespace OpenGL
