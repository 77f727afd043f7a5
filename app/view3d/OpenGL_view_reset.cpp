#include "app/view3d/OpenGL_view_reset.h"

#include "app/graphics/Module_OpenGL_utils.h"
#include "app/scene/ClipPlaneState.h"
#include "app/scene/Module_UBC_model_defs_state.h"
#include "app/scene/ViewRecord.h"
#include "app/scene/WorldDisplay.h"
#include "app/view3d/ViewInteraction.h"
#include "app/view3d/ViewNavigation.h"
#include "common/foundation/ProgramState.h"

namespace OpenGL {

namespace {
constexpr double kPi = 3.14159265358979;
}

void reset_view_state() {
    view3d::ViewInteraction& vi = view3d::view_interaction();
    vi.rotating = vi.scaling = vi.panning = false;
    view3d::clear_animation_flags();
    vi.mouse_mode = view3d::kModeSelect;
    vi.rubber_line_shown = false;
    view3d::ViewRecord& view = view3d::current_view();
    const float distance = view3d::world_display().ViewDistance;
    view.scale = 1.0f;
    view.Distance = distance != 0.0f ? distance : view3d::kFallbackViewDistance;
    view.PanX = view.PanY = view.PanZ = 0.0f;
    view.Rotation = {0.0, 0.0, 0.0, 1.0};
    vi.spin_quaternion = {0.0, 0.0, 0.0, 1.0};
    vi.cursor_display = {0.0, 0.0, 0.0};
    vi.crosshair_depth = 0.0;
    vi.crosshair_on = vi.crosshair_fixed = false;
    // The loaded colour lookup table is forgotten.
    Module_UBC_model_defs::current_lookup_table().lookup_entry_count = 0;
    Module_UBC_model_defs::current_lookup_table().lookup_group_count = 0;
}

void reset_mouse_mode() {
    view3d::clear_animation_flags();
    view3d::ViewInteraction& vi = view3d::view_interaction();
    vi.rubber_line_shown = false;
    vi.rotating = vi.scaling = vi.panning = false;
    view3d::clip_plane_state().active_member = -1;
    vi.mouse_mode = view3d::kModeSelect;
}

bool reset_view(std::int32_t direction, std::int32_t keep_scale) {
    if (program::state().busy_flag != program::kFalse) return false;
    program::BusyScope busy;
    view3d::ViewInteraction& vi = view3d::view_interaction();
    view3d::ViewRecord& view = view3d::current_view();
    if (keep_scale == 0) vi.drag_view = view;
    reset_view_state();
    if (keep_scale == 0) {
        view.scale = vi.drag_view.scale;
        view.Distance = vi.drag_view.Distance;
        view.PanX = vi.drag_view.PanX;
        view.PanY = vi.drag_view.PanY;
        view.PanZ = vi.drag_view.PanZ;
    }
    namespace U = Module_OpenGL_utils;
    const auto turn = [&view](double x, double y, double z, double angle) {
        U::Vector axis{x, y, z, 0.0};
        U::Quaternion r{};
        U::axis_angle_to_quaternion(axis, angle, r);
        U::Quaternion q{};
        U::multiply_quaternions(view.Rotation, r, q, 0);
        view.Rotation = q;
    };
    switch (direction) {
    case kBottom: turn(0, 1, 0, kPi); break;
    case kFront: turn(1, 0, 0, kPi / 2); break;
    case kBack: turn(1, 0, 0, kPi / 2); turn(0, 0, 1, kPi); break;
    case kLeft: turn(1, 0, 0, kPi / 2); turn(0, 0, 1, -kPi / 2); break;
    case kRight: turn(1, 0, 0, kPi / 2); turn(0, 0, 1, kPi / 2); break;
    default: break;
    }
    vi.spin_quaternion = {0.0, 0.0, 0.0, 1.0};
    return true;
}

} // namespace OpenGL
