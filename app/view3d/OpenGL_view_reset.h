#pragma once
// The neutral state of the 3D view's current view: scale 1, the default view
// distance (the model's, 125 when it is 0), no pan and no rotation.
namespace OpenGL {

void reset_view_state();

} // namespace OpenGL
