/*
 * Converts between clip values and slider positions, and sets the range that the near/far
 * conversion works on. The two conversions are inverses up to rounding to a whole step, and both
 * take the pair's limits and step count as already set.
 */
#include "app/view3d/ClipSliders.h"

#include <algorithm>
#include <cmath>

#include "base/BasicNumbers.h"
#include "platform/UiServices.h"

namespace view3d {

namespace {
constexpr double kFocalSpan = 5.0;  // the least far distance, in near distances
}

std::int32_t clip_position_of_value(const ClipPair& pair, bool logarithmic, double value) {
    double position = 0.0;
    if (logarithmic) {
        // The negated tests also catch NaN. Equal limits would divide by log2(1), which is 0.
        if (!(pair.lower_limit > 0.0) || !(pair.upper_limit > pair.lower_limit) || !(value > 0.0)) return 0;
        // With limits 1 and 1024 and 100 steps, the value 32 gives 100 x 5 / 10 = position 50.
        position = pair.step_count * std::log2(value / pair.lower_limit) / std::log2(pair.upper_limit / pair.lower_limit);
    } else {
        if (!(pair.step > 0.0f)) return 0;
        position = (value - pair.lower_limit) / pair.step;
    }
    // The first clamp bounds the number given to Round, the second fits it to the slider.
    // step_count must not be negative, because std::clamp needs ordered bounds.
    const double rounded = base::Round(std::clamp(position, -1e9, 1e9));
    return static_cast<std::int32_t>(std::clamp<double>(rounded, 0.0, pair.step_count));
}

double clip_value_of_position(const ClipPair& pair, bool logarithmic, std::int32_t position) {
    if (logarithmic) {
        // Without a usable scale, every position maps to the lower limit.
        if (pair.step_count <= 0 || !(pair.lower_limit > 0.0) || !(pair.upper_limit > 0.0)) return pair.lower_limit;
        return pair.lower_limit *
               std::pow(2.0, static_cast<double>(position) / pair.step_count * std::log2(pair.upper_limit / pair.lower_limit));
    }
    return position * static_cast<double>(pair.step) + pair.lower_limit;
}

bool set_near_far_limits(double near_distance, double far_distance) {
    if (!(near_distance > 0.0)) {
        platform::ui().message_box("The near clip distance must be greater than 0", platform::vbOKOnly, "");
        return false;
    }
    // The comparison is strict: a near distance of 2 refuses 10 and accepts 10.5.
    if (!(far_distance > kFocalSpan * near_distance)) {
        platform::ui().message_box("The far clip distance must be more than five times the near clip distance",
                                   platform::vbOKOnly, "");
        return false;
    }
    ClipPair& pair = clip_plane_state().near_far;
    // Reached only after both checks, so a refusal leaves the pair unchanged. The bounds open to
    // the full new range; step count and positions are not updated here.
    pair.lower_limit = pair.clip_min = near_distance;
    pair.upper_limit = pair.clip_max = far_distance;
    return true;
}

} // namespace view3d
