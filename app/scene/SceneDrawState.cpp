/*
 * Keeps one shared draw state; resetting assigns defaults, so references to it stay valid.
 */
#include "app/scene/SceneDrawState.h"

namespace view3d {

SceneDrawState& scene_draw_state() {
    static SceneDrawState state;
    return state;
}

void reset_scene_draw_state() { scene_draw_state() = SceneDrawState{}; }

} // namespace view3d
