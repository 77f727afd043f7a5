#pragma once
// The clip pairs' slider mappings and the near/far limits.
//
// Linear pairs (front/back, left/right, top/bottom, section): position =
// (value - lower_limit) / step rounded half to even and clamped to 0..step_count;
// value = position x step + lower_limit. The near/far pair is logarithmic:
// position = step_count x log2(value / lower) / log2(upper / lower), value =
// lower x 2^(position / step_count x log2(upper / lower)).
#include <cstdint>

#include "app/scene/ClipPlaneState.h"

namespace view3d {

std::int32_t clip_position_of_value(const ClipPair& pair, bool logarithmic, double value);
double clip_value_of_position(const ClipPair& pair, bool logarithmic, std::int32_t position);

// The near/far dialog's values taken as the pair's limits and bounds. Refused,
// with a message, when they would leave the mappings undefined: a near distance
// not above 0, or a far distance not above five times the near one (the stereo
// focal slider spans 5 x near .. far).
bool set_near_far_limits(double near_distance, double far_distance);

} // namespace view3d
