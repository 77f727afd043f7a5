/*
 * Puts the current view and the mouse handling back to a known start, and works out how far away a
 * viewer must stand to see a whole model. The resets write the shared view record and interaction
 * state and draw nothing themselves. A standard direction is reached by clearing to the unrotated
 * top view and turning from there, so scale, distance and pan survive only if set aside before the
 * clearing and put back after it. The fitting distance is returned, not stored.
 */
#include "app/view3d/OpenGL_view_reset.h"

#include <algorithm>
#include <cmath>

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
// The share of the picture a fitted model may fill along its longer side.
constexpr double kFittedShare = 1.0 / 1.1;
// A view of no size yet counts as this many pixels each way, as its paint does.
constexpr double kUnsizedView = 100.0;
}

float fitting_view_distance(const view3d::WorldDisplay& w, float least) {
    const view3d::ViewSize& size = view3d::view_size();
    const double width = size.view_width != 0 ? size.view_width : kUnsizedView;
    const double height = size.view_height != 0 ? size.view_height : kUnsizedView;
    // Half the field of view gives the half height seen at distance 1, cut to the fitted share. At
    // 45 degrees that is 0.4142 / 1.1 = 0.3766, so a model reaching 100 up the picture needs a
    // distance of about 266.
    const double half_height = std::tan(view3d::view_rendering().field_of_view * kPi / 360.0) * kFittedShare;
    const double half_width = half_height * width / height;
    // How far the model reaches from the display origin, each way of each axis.
    const auto reach = [&](std::size_t a) {
        const double low = static_cast<double>(w.ScaledMin[a]) - w.DisplayOffset[a];
        const double high = static_cast<double>(w.ScaledMax[a]) - w.DisplayOffset[a];
        return std::max(std::fabs(low), std::fabs(high));
    };
    // Heights are drawn exaggerated.
    const double exaggeration = w.VerticalExaggeration > 0.0f ? w.VerticalExaggeration : 1.0;
    // Looking down, the lowest point lies at distance + depth from the eye. The far plane at twice
    // the distance clears it only while depth is below distance, hence the bound depth x 1.1
    // below.
    const double depth = std::max(0.0, w.DisplayOffset[2] - static_cast<double>(w.ScaledMin[2])) * exaggeration;
    const double distance = std::max({reach(0) / half_width, reach(1) / half_height, depth / kFittedShare});
    return distance > least ? static_cast<float>(distance) : least;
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
    // A distance of 0 would put the eye on the point it looks at, leaving the camera no direction.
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

// Leaves the view record, the spin and the crosshair alone, so the picture keeps its place; only
// the interaction ends.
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
    // Each turn is combined with the rotation left by the one before, so the order of the calls
    // below matters: Back is the Front turn followed by a half turn about z. The product goes to a
    // separate q because view.Rotation is also an input.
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
    // Top, like an unknown direction, keeps the unrotated view of the reset.
    default: break;
    }
    vi.spin_quaternion = {0.0, 0.0, 0.0, 1.0};
    return true;
}

} // namespace OpenGL
