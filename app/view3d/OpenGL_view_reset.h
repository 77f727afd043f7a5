#pragma once
// Resets of the 3D view.
//   reset_view_state   scale 1, the default view distance (the model's, 125 when it
//                      is 0), no pan and no rotation; no drag, no spin, Select mode,
//                      crosshair off
//   reset_mouse_mode   the animation stopped (an open capture finalised), no drag,
//                      no rubber line, no clip member chosen, Select mode
//   reset_view         a standard view direction (0 Top, 1 Bottom, 2 Front, 3 Back,
//                      4 Left, 5 Right); with keep_scale 0 the scale, distance and
//                      pan are kept
#include <cstdint>

#include "app/scene/WorldDisplay.h"

namespace OpenGL {

// The view distance from which the view, as it is now (its size and field of
// view), shows the whole model of `w` after a view reset (looking down on the
// display origin): its plan inside the picture with a tenth to spare, and its
// lowest point (exaggerated) nearer than the far clip plane, which a reset puts at
// twice the distance. Never below `least`.
float fitting_view_distance(const view3d::WorldDisplay& w, float least);

void reset_view_state();
void reset_mouse_mode();

enum ViewDirection : std::int32_t { kTop = 0, kBottom = 1, kFront = 2, kBack = 3, kLeft = 4, kRight = 5 };

// Returns false (nothing changed) while busy; the caller repaints.
bool reset_view(std::int32_t direction, std::int32_t keep_scale);

} // namespace OpenGL
