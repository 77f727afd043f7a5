/*
 * Lets the user retype the viewer's position and rebuilds the view from it. viewer_panel_click
 * reads the three numbers of the clicked group, offers them in the shared EditDataRequest, and
 * hands the accepted values to apply_viewer_location or apply_viewer_direction. Both write
 * Distance, the angles and the rotation into the current ViewRecord, and both get the rotation
 * from rotation_from_angles. Angles are degrees in the dialog and radians in the record.
 */
#include "app/view3d/ViewerPanels.h"

#include <cmath>
#include <exception>

#include "app/foundation/EditDataRequest.h"
#include "app/foundation/Form_utility_edit_control.h"
#include "app/graphics/Module_OpenGL_utils.h"
#include "app/scene/ModelState.h"
#include "app/scene/WorldDisplay.h"
#include "app/view3d/OpenGL_view_reset.h"
#include "app/view3d/ViewInteraction.h"
#include "app/view3d/ViewNavigation.h"
#include "base/BasicNumbers.h"
#include "common/foundation/Module_point_transform.h"
#include "common/foundation/ProgramState.h"

namespace view3d {

namespace {

// Limits of the direction request's fields.
constexpr float kLeastDistance = 1.0f;
constexpr float kAzimuthLimit = 360.0f;
constexpr float kInclinationLimit = 90.0f;

} // namespace

double panel_number_value(const std::string& text) {
    std::string joined;
    for (char c : text)
        if (c != ' ') joined += c;
    return base::Val(joined);
}

std::array<double, 4> rotation_from_angles(double azimuth, double inclination) {
    // The view's camera sits on the rotation's z axis (the eye at Distance x R z):
    // a quarter turn about x puts it south of the centre (azimuth 0), a turn of -A
    // about the vertical brings it round to azimuth A and a turn of -I about the
    // horizontal axis (cos A, -sin A, 0) across its line of sight lifts it to
    // inclination I. Each turn is applied after the ones before.
    namespace U = Module_OpenGL_utils;
    // The identity rotation, with the scalar part last.
    U::Quaternion rotation{0.0, 0.0, 0.0, 1.0};
    const auto append = [&rotation](U::Vector axis, double angle) {
        U::Quaternion turn{};
        U::axis_angle_to_quaternion(axis, angle, turn);
        U::multiply_quaternions(rotation, turn, rotation, 1);
    };
    append({1.0, 0.0, 0.0, 0.0}, 90.0 / kRadianDegrees);
    append({0.0, 0.0, 1.0, 0.0}, -azimuth);
    // The axis follows the azimuth: (1, 0, 0) at azimuth 0 and (0, -1, 0) at a quarter turn. At
    // inclination 0 the turn would change nothing and is left out.
    if (inclination != 0.0) append({std::cos(azimuth), -std::sin(azimuth), 0.0, 0.0}, -inclination);
    return rotation;
}

void apply_viewer_location(double x, double y, double z) {
    const PointTransform& transform = modelfiles::model_point_transform();
    // Typed coordinates are the shown ones, so they go back to model coordinates before the origin
    // and scale below are applied.
    if (transform.active != 0) Module_point_transform::apply_transform(transform, Module_point_transform::kInverse, x, y, z);
    ViewRecord& view = current_view();
    const WorldDisplay& w = world_display();
    // World to view units: with x = 30, origin 10, world scale 2, offset 5, pan 3 and view scale 1
    // this gives 20 x 2 - 5 + 3 = 38. The distance below takes the pan off again, leaving 35.
    const double sx = ((x - w.WorldOrigin[0]) * w.WorldScale - w.DisplayOffset[0] + view.PanX) * view.scale;
    const double sy = ((y - w.WorldOrigin[1]) * w.WorldScale - w.DisplayOffset[1] + view.PanY) * view.scale;
    // The exaggeration stretches z after the display offset is taken off and before the pan is
    // added, so the pan itself is not exaggerated.
    const double sz =
        (((z - w.WorldOrigin[2]) * w.WorldScale - w.DisplayOffset[2]) * w.VerticalExaggeration + view.PanZ) * view.scale;
    view.Distance = static_cast<float>(
        std::sqrt((sx - view.PanX) * (sx - view.PanX) + (sy - view.PanY) * (sy - view.PanY) + (sz - view.PanZ) * (sz - view.PanZ)));
    double length = 0.0, inclination = 0.0, azimuth = 0.0;
    Module_OpenGL_utils::vector_length_and_angles(sx, sy, sz, length, inclination, azimuth);
    view.Azimuth = static_cast<float>(azimuth);
    view.Inclination = static_cast<float>(inclination);
    view.Rotation = rotation_from_angles(azimuth, inclination);
}

void apply_viewer_direction(double new_distance, double offered_distance, double azimuth_degrees,
                            double inclination_degrees) {
    // The typed distance acts only as a ratio, so it need not be in the units of Distance: with
    // Distance 800, offered 200 and typed 100, the result is 400.
    ViewRecord& view = current_view();
    // An offered distance of 0 gives no ratio: the distance is kept.
    if (offered_distance != 0.0) view.Distance = static_cast<float>(view.Distance * new_distance / offered_distance);
    const double azimuth = azimuth_degrees / kRadianDegrees;
    const double inclination = inclination_degrees / kRadianDegrees;
    view.Azimuth = static_cast<float>(azimuth);
    view.Inclination = static_cast<float>(inclination);
    view.Rotation = rotation_from_angles(azimuth, inclination);
}

bool viewer_panel_click(int panel, const std::array<std::string, 6>& texts, QWidget* parent) {
    // Tested before BusyScope is created, since the scope marks the program busy itself.
    if (program::state().busy_flag != program::kFalse) return false;
    if (panel < 1 || panel > 6) return false;
    program::BusyScope busy;
    try {
        // Done before the dialog opens, so it also takes effect when the user cancels.
        OpenGL::reset_mouse_mode();
        const bool location = std::string(kViewerPanelKeys[static_cast<std::size_t>(panel - 1)]).find("Viewer") !=
                              std::string::npos;
        EditDataRequest& request = edit_data_request();
        request.caption = location ? kLocationCaption : kDirectionCaption;
        request.mode = EditDataRequest::kFieldPanel;
        request.count = 3;
        // Any panel of a group opens the whole group: panel 5 starts at key 3 and offers distance,
        // azimuth and inclination.
        const std::size_t first = location ? 0 : 3;
        // Request fields count from 1, so element 0 stays unused.
        std::array<float, 4> offered{};
        for (std::size_t i = 1; i <= 3; ++i) {
            request.kind[i] = EditDataRequest::kNumber;
            request.text[i].clear();
            request.info[i].clear();
            request.label[i] = kViewerPanelKeys[first + i - 1];
            request.value[i] = static_cast<float>(panel_number_value(texts[first + i - 1]));
            request.minimum[i] = EditDataRequest::kNoLimit;
            request.maximum[i] = EditDataRequest::kNoLimit;
            request.allowBlank[i] = false;
            // Kept apart because request.value holds the typed number after the dialog, while the
            // distance ratio needs the old one too.
            offered[i] = request.value[i];
        }
        // Location fields stay unlimited. For a direction, the lower limit of 1 keeps the viewing
        // distance from being scaled to zero or below, and both angles may be negative.
        if (!location) {
            request.minimum[1] = kLeastDistance;
            request.minimum[2] = -kAzimuthLimit;
            request.maximum[2] = kAzimuthLimit;
            request.minimum[3] = -kInclinationLimit;
            request.maximum[3] = kInclinationLimit;
        }
        if (Form_utility_edit_control::show_edit_data(program::kDialogCancelled, parent) != program::kDialogDone)
            return false;
        if (location)
            apply_viewer_location(request.value[1], request.value[2], request.value[3]);
        else
            apply_viewer_direction(request.value[1], offered[1], request.value[2], request.value[3]);
    } catch (const std::exception&) {
        // A failing step is passed over; what was set stays.
    }
    // Also reached after an exception, so the caller repaints with whatever had been set by then.
    return true;
}

} // namespace view3d
