/*
 * Changes two settings of the 3D view: how far the model is stretched vertically and which axis
 * the animation spins about. A new exaggeration goes into the shared world display, then the items
 * are compiled again, their shifts rescaled and a shown iso-surface rebuilt. The axis makes a
 * round trip: spin_axis_in_model turns the shared spin quaternion into model angles for the
 * dialog, and set_rotation_axis turns the edited angles back with the opposite rotation.
 */
#include "app/view3d/ViewScales.h"

#include <cmath>
#include <exception>

#include "app/foundation/EditDataRequest.h"
#include "app/foundation/Form_utility_edit_control.h"
#include "app/graphics/Module_OpenGL_utils.h"
#include "app/graphics/Module_isosurface.h"
#include "app/items/OpenGL_display_list.h"
#include "app/items/OpenGL_display_list_compiler.h"
#include "app/items/OpenGL_treeview_list.h"
#include "app/scene/ViewIsosurface.h"
#include "app/scene/WorldDisplay.h"
#include "app/view3d/ViewInteraction.h"
#include "app/view3d/ViewNavigation.h"
#include "base/BasicNumbers.h"
#include "common/foundation/ProgramState.h"
#include "controls/treeview/VBTreeView.h"
#include "platform/UiServices.h"

namespace view3d {

namespace {
// Degrees per frame, compared with the magnitude: -0.0005 is refused, while -2 passes as a spin
// the other way.
constexpr double kLeastIncrement = 0.001;
}

bool menu_vertical_scale(const VBTreeView* tree, const std::function<void()>& beep) {
    if (program::state().busy_flag != program::kFalse) return false;
    // Must follow the busy test above, which would otherwise refuse this very call.
    program::BusyScope busy;
    WorldDisplay& w = world_display();
    const std::optional<std::string> answer = platform::ui().input_box(
        "Enter vertical exaggeration factor", "Vertical model scale", base::Format(w.VerticalExaggeration, "0.00"));
    // A cancelled or empty answer is a quiet refusal; only a bad number beeps.
    if (!answer || answer->empty()) return false;
    // The least value itself is accepted: "0.1" passes, "0.05" and "abc" beep.
    if (!base::IsNumeric(*answer) || base::Val(*answer) < kLeastVerticalExaggeration) {
        if (beep) beep();
        return false;
    }
    // Kept before the overwrite, because the shifts below need the ratio of new to old.
    const float old_value = w.VerticalExaggeration;
    w.VerticalExaggeration = static_cast<float>(base::Val(*answer));
    OpenGL_display_list::compile_all_items(nullptr, tree);
    if (tree != nullptr) {
        auto& items = OpenGL_display_list::item_list();
        for (std::int32_t node = 1; node <= tree->NodeCount(); ++node) {
            const std::int32_t index = OpenGL_treeview_list::item_of_node(*tree, node);
            // A node without a usable item is skipped; the upper bound guards against an index
            // past the end of the list.
            if (index <= 0 || static_cast<std::size_t>(index) >= items.size()) continue;
            float& shift = items[static_cast<std::size_t>(index)].Shift[0];
            // A shift of 30 at exaggeration 2 becomes 30 / 2 * 3 = 45 at exaggeration 3.
            shift = shift / old_value * w.VerticalExaggeration;
        }
    }
    // A shown iso-surface is built again at the new exaggeration.
    ViewIsosurface& surface = view_isosurface();
    if (surface.isosurface_shown != 0) {
        try {
            std::int32_t status = 0;
            Module_isosurface::create_isosurface(-1, surface.isosurface_value, surface.isosurface_vertex_count,
                                                 surface.isosurface_vertices, surface.isosurface_normals,
                                                 surface.isosurface_triangle_count, surface.isosurface_triangles,
                                                 surface.isosurface_extra, status);
        } catch (const std::exception&) {
            // The surface keeps what it had; the command goes on to the repaint.
        }
    }
    // Also reached when the surface rebuild threw, since the new exaggeration is already in force.
    return true;
}

bool set_rotation_axis(double azimuth_degrees, double elevation_degrees, double increment_degrees) {
    if (std::fabs(increment_degrees) < kLeastIncrement) {
        platform::ui().message_box("The Frame rotation increment is invalid", platform::vbOKOnly, "");
        return false;
    }
    namespace U = Module_OpenGL_utils;
    // Only the magnitude is kept here; the sign lives on in the spin quaternion. An increment of
    // -2 stores 2 and spins by -2 degrees.
    rotation_increment() = std::fabs(increment_degrees);
    U::Vector axis{};
    // The helper takes elevation before azimuth, the reverse of this function's parameters, and
    // both in radians.
    U::azimuth_elevation_to_vector(elevation_degrees / kRadianDegrees, azimuth_degrees / kRadianDegrees, axis);
    U::Vector turned{};
    // The factor -1.0 must stay opposite to the 1.0 in spin_axis_in_model, or an axis read into
    // the dialog would not come back as the same axis.
    U::rotate_vector_by_quaternion(current_view().Rotation, axis, turned, -1.0);
    U::axis_angle_to_quaternion(turned, increment_degrees / kRadianDegrees, view_interaction().spin_quaternion);
    return true;
}

void spin_axis_in_model(double& azimuth_degrees, double& elevation_degrees) {
    namespace U = Module_OpenGL_utils;
    // Works on a copy, so the conversion cannot disturb the spin the animation is using.
    U::Quaternion spin = view_interaction().spin_quaternion;
    double angle = 0.0;
    U::Vector axis{};
    U::quaternion_to_axis_angle(spin, angle, axis);
    U::Vector in_model{};
    U::rotate_vector_by_quaternion(current_view().Rotation, axis, in_model, 1.0);
    double elevation = 0.0, azimuth = 0.0;
    U::vector_to_azimuth_elevation(in_model, elevation, azimuth);
    // Accepting the dialog unchanged therefore sets the spin from these rounded angles, not from
    // the exact axis.
    azimuth_degrees = base::Round(azimuth * kRadianDegrees, 1);
    elevation_degrees = base::Round(elevation * kRadianDegrees, 1);
}

bool Command_SetAxis_Click(QWidget* parent) {
    try {
        double azimuth = 0.0, elevation = 0.0;
        spin_axis_in_model(azimuth, elevation);
        EditDataRequest& request = edit_data_request();
        request.caption = "Specify the rotation axis for animation";
        request.mode = EditDataRequest::kFourFields;
        static constexpr const char* kLabels[] = {"", "Axis azimuth (degrees)", "Axis elevation (degrees)",
                                                  "Rotation increment (degrees per frame)", "Not used"};
        // Fields count from 1, so the empty first label is a placeholder. Texts, infos and limits
        // are reset because the request object is shared and may hold an earlier dialog's values.
        for (int i = 1; i <= 4; ++i) {
            request.kind[static_cast<std::size_t>(i)] = EditDataRequest::kNumber;
            request.label[static_cast<std::size_t>(i)] = kLabels[i];
            request.text[static_cast<std::size_t>(i)].clear();
            request.info[static_cast<std::size_t>(i)].clear();
            request.minimum[static_cast<std::size_t>(i)] = EditDataRequest::kNoLimit;
            request.maximum[static_cast<std::size_t>(i)] = EditDataRequest::kNoLimit;
        }
        request.value[1] = static_cast<float>(azimuth);
        request.value[2] = static_cast<float>(elevation);
        // This is a magnitude, so the dialog offers a positive increment even after a negative one
        // was entered.
        request.value[3] = static_cast<float>(rotation_increment());
        request.value[4] = 0.0f;
        if (Form_utility_edit_control::show_edit_data(program::kDialogCancelled, parent) != program::kDialogDone)
            return false;
        // The dialog hands its results back in the same request, read in the order in which the
        // fields were filled.
        return set_rotation_axis(request.value[1], request.value[2], request.value[3]);
    } catch (const std::exception& e) {
        platform::ui().message_box(std::string("An error occurred while generating the rotation axis: ") + e.what(),
                                   platform::vbOKOnly, "");
        return false;
    }
}

} // namespace view3d
