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

namespace OpenGL {

void reset_view_state();
void reset_mouse_mode();

enum ViewDirection : std::int32_t { kTop = 0, kBottom = 1, kFront = 2, kBack = 3, kLeft = 4, kRight = 5 };

// Returns false (nothing changed) while busy; the caller repaints.
bool reset_view(std::int32_t direction, std::int32_t keep_scale);

} // namespace OpenGL
