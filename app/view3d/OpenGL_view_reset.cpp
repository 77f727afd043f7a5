#include "app/view3d/OpenGL_view_reset.h"

#include "app/view3d/ClipPlaneState.h"
#include "app/view3d/ViewRecord.h"
#include "app/view3d/WorldDisplay.h"

namespace OpenGL {

void reset_view_state() {
    view3d::ViewRecord& view = view3d::current_view();
    const float distance = view3d::world_display().ViewDistance;
    view.scale = 1.0f;
    view.Distance = distance != 0.0f ? distance : view3d::kFallbackViewDistance;
    view.PanX = view.PanY = view.PanZ = 0.0f;
    view.Rotation = {0.0, 0.0, 0.0, 1.0};
}

} // namespace OpenGL
