// Slider steps and positions of the clip-plane pairs.
#include "app/modelfiles/OpenGL_binary_models_clip.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "app/scene/ModelState.h"
#include "app/scene/WorldDisplay.h"
#include "common/foundation/UTIL_numeric.h"

namespace OpenGL_binary_models {

namespace {

constexpr std::int32_t kLeastLinearSteps = 20;
constexpr std::int32_t kNearFarSteps = 64;
constexpr double kDefaultSectionStep = 5.0;

// Nearest whole number, halves to even; not a number gives 0. Large values stay
// large (they are held to the slider range afterwards).
double round_even(double value) { return std::isfinite(value) ? std::nearbyint(value) : 0.0; }

// Turns a slider position into a whole step between 0 and count. The negated test sends zero,
// negatives and non-finite input to 0 (round_even has already made infinity 0), and the upper
// bound is tested before the cast so that a huge double never reaches the integer conversion. With
// count 20, 7.5 gives 8, 6.5 gives 6 and 31 gives 20.
std::int32_t held(double position, std::int32_t count) {
    const double p = round_even(position);
    if (!(p > 0.0)) return 0;
    return p >= count ? count : static_cast<std::int32_t>(p);
}

// count steps over `range`; an empty range gets none.
void choose_steps(view3d::ClipPair& pair, double range, std::int32_t count) {
    pair.step_count = count;
    pair.step = static_cast<float>(range / count);
    // Reached when the range is zero, negative or not a number, or so small that the step vanishes
    // as a float. The negated comparison also catches not a number. The step falls back to 1 so
    // that later divisions by it stay defined.
    if (!(pair.step > 0.0f)) {
        const double whole = round_even(range);
        pair.step_count = whole >= 1.0 ? static_cast<std::int32_t>(std::min(whole, 2147483647.0)) : 0;
        pair.step = pair.step_count > 0 ? static_cast<float>(range / pair.step_count) : 1.0f;
    }
}

void linear_positions(view3d::ClipPair& pair) {
    // Needs a step other than 0, which the callers settle first. With lower limit 0, step 2.5 and
    // clip_min 10 the position is 4.
    pair.min_position = held((pair.clip_min - pair.lower_limit) / pair.step, pair.step_count);
    pair.max_position = held((pair.clip_max - pair.lower_limit) / pair.step, pair.step_count);
}

void axis_steps(view3d::ClipPair& pair, int axis) {
    // A step and count already present are kept, so a repeated call only recomputes the positions.
    // Limits 0 to 100 with 40 cells give a step of 2.5; with 12 cells the count is raised to 20
    // and the step is 5.
    if (!(pair.step > 0.0f) || pair.step_count <= 0) {
        std::int32_t count = modelfiles::frame_mesh()[static_cast<std::size_t>(axis)].cells;
        if (count <= kLeastLinearSteps) count = kLeastLinearSteps;
        choose_steps(pair, pair.upper_limit - pair.lower_limit, count);
    }
    linear_positions(pair);
}

} // namespace

void set_clip_step_x() { axis_steps(view3d::clip_plane_state().left_right, 0); }
void set_clip_step_y() { axis_steps(view3d::clip_plane_state().front_back, 1); }
void set_clip_step_z() { axis_steps(view3d::clip_plane_state().top_bottom, 2); }

void set_clip_step_near_far() {
    view3d::ClipPair& pair = view3d::clip_plane_state().near_far;
    const double base = pair.lower_limit;
    if (!(pair.step > 0.0f) || pair.step_count < 1) choose_steps(pair, pair.upper_limit - base, kNearFarSteps);
    // The number of doublings from the base distance to the far limit. A base of 0 makes it
    // infinite and equal limits make it 0; the lambda answers 0 in both cases.
    const double span = std::log2(std::fabs(pair.upper_limit / base));
    const auto position = [&](double distance) {
        if (!(span != 0.0) || !std::isfinite(span)) return 0;
        // Only the step count enters here, not the linear pair.step. With base 1, far limit 1024
        // and 64 steps, a distance of 32 gives 64 x 5 / 10 = 32. A distance nearer than the base
        // has a negative logarithm and is held to 0.
        return held(pair.step_count * std::log2(std::fabs(distance / base)) / span, pair.step_count);
    };
    pair.min_position = position(pair.clip_min);
    pair.max_position = position(pair.clip_max);
}

void set_clip_step_section(const SectionLine& section) {
    if (!(section.length > 0.0)) return;
    view3d::ClipPair& pair = view3d::clip_plane_state().section;
    const view3d::WorldDisplay& w = view3d::world_display();
    const double x_min = w.ModelMin[0], x_max = w.ModelMax[0];
    const double y_min = w.ModelMin[1], y_max = w.ModelMax[1];
    // Twice the longer plan side, added at both ends of the line: a model of 100 by 60 extends it
    // by 200 each way.
    const double g = 2.0 * std::max(x_max - x_min, y_max - y_min);
    const double ax = section.x1 - g * section.dir_x, ay = section.y1 - g * section.dir_y;
    const double bx = section.x2 + g * section.dir_x, by = section.y2 + g * section.dir_y;
    const double corners[4][2] = {{x_min, y_min}, {x_max, y_min}, {x_min, y_max}, {x_max, y_max}};
    for (std::size_t i = 0; i < 4; ++i) {
        const double d = UTIL::point_line_distance(ax, ay, bx, by, corners[i][0], corners[i][1]);
        if (i == 0) {
            // The first corner seeds both limits, so values left from an earlier section cannot
            // widen the new range.
            pair.lower_limit = pair.upper_limit = d;
        } else {
            pair.lower_limit = std::min(pair.lower_limit, d);
            pair.upper_limit = std::max(pair.upper_limit, d);
        }
    }
    // Only a pair without a step gets its clip values opened to the full range; otherwise the
    // user's step and clip values survive a change of section. This runs before the limits are
    // rounded, because the rounding divides by the step.
    if (!(pair.step > 0.0f)) {
        const std::int32_t cells = modelfiles::frame_mesh()[0].cells;
        pair.step = static_cast<float>(cells > 0 && x_max > x_min ? (x_max - x_min) / cells : kDefaultSectionStep);
        pair.clip_min = pair.lower_limit;
        pair.clip_max = pair.upper_limit;
    }
    // Both limits become multiples of the step. With step 5, limits of -12.4 and 33 become -10 and
    // 35, which makes 9 steps.
    pair.lower_limit = round_even(pair.lower_limit / pair.step) * pair.step;
    pair.upper_limit = round_even(pair.upper_limit / pair.step) * pair.step;
    const double count = round_even((pair.upper_limit - pair.lower_limit) / pair.step);
    pair.step_count = count > 0.0 ? static_cast<std::int32_t>(std::min(count, 2147483647.0)) : 0;
    // Rounding can move a limit inwards, as from -12.4 to -10, so the clip values are drawn back
    // inside the limits before the positions are taken from them.
    pair.clip_min = std::max(pair.clip_min, pair.lower_limit);
    pair.clip_max = std::min(pair.clip_max, pair.upper_limit);
    linear_positions(pair);
}

} // namespace OpenGL_binary_models
