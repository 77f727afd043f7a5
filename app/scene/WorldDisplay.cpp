/*
 * Holds the shared display state and derives scaled limits and ranges from it. framing_distance
 * reads those ranges, so rescale first.
 */
#include "app/scene/WorldDisplay.h"

#include <algorithm>

namespace view3d {

ViewState& view_state() {
    static ViewState state;
    return state;
}

void reset_view_state() { view_state() = ViewState{}; }

void rescale_axis(WorldDisplay& w, std::size_t a) {
    // Subtracted in double and narrowed last, so large model coordinates keep their small
    // differences.
    w.ScaledMin[a] = static_cast<float>((w.ModelMin[a] - w.WorldOrigin[a]) * w.WorldScale);
    w.ScaledMax[a] = static_cast<float>((w.ModelMax[a] - w.WorldOrigin[a]) * w.WorldScale);
    w.ScaledRange[a] = w.ScaledMax[a] - w.ScaledMin[a];
}

void rescale_limits(WorldDisplay& w) {
    for (std::size_t a = 0; a < 3; ++a) rescale_axis(w, a);
}

float framing_distance(const WorldDisplay& w, float least) {
    // Width over height of the view the distance is framed for.
    constexpr float kViewAspect = 617.0f / 508.0f;
    // Ranges 100 by 100 give about 121.5 (height decides); 200 by 100 give 200.
    float frame = w.ScaledRange[1] > 0.0f && kViewAspect >= w.ScaledRange[0] / w.ScaledRange[1]
                      ? kViewAspect * w.ScaledRange[1]
                      : w.ScaledRange[0];
    // Negated so that a NaN also becomes least.
    if (!(frame >= least)) frame = least;
    return frame;
}

} // namespace view3d
