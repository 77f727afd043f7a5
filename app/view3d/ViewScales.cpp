#include "app/view3d/ViewScales.h"

#include <cmath>

#include "app/graphics/Module_OpenGL_utils.h"
#include "app/items/OpenGL_display_list.h"
#include "app/items/OpenGL_display_list_compiler.h"
#include "app/items/OpenGL_treeview_list.h"
#include "app/view3d/ViewInteraction.h"
#include "app/view3d/ViewNavigation.h"
#include "app/view3d/WorldDisplay.h"
#include "base/BasicNumbers.h"
#include "common/foundation/ProgramState.h"
#include "controls/treeview/VBTreeView.h"
#include "platform/UiServices.h"

namespace view3d {

namespace {
constexpr double kLeastIncrement = 0.001;
}

bool menu_vertical_scale(const VBTreeView* tree, const std::function<void()>& beep) {
    if (program::state().busy_flag != program::kFalse) return false;
    program::BusyScope busy;
    WorldDisplay& w = world_display();
    const std::optional<std::string> answer = platform::ui().input_box(
        "Enter vertical exaggeration factor", "Vertical model scale", base::Format(w.VerticalExaggeration, "0.00"));
    if (!answer || answer->empty()) return false;
    if (!base::IsNumeric(*answer) || base::Val(*answer) < kLeastVerticalExaggeration) {
        if (beep) beep();
        return false;
    }
    const float old_value = w.VerticalExaggeration;
    w.VerticalExaggeration = static_cast<float>(base::Val(*answer));
    OpenGL_display_list::compile_all_items(nullptr, tree);
    if (tree != nullptr) {
        auto& items = OpenGL_display_list::item_list();
        for (std::int32_t node = 1; node <= tree->NodeCount(); ++node) {
            const std::int32_t index = OpenGL_treeview_list::item_of_node(*tree, node);
            if (index <= 0 || static_cast<std::size_t>(index) >= items.size()) continue;
            float& shift = items[static_cast<std::size_t>(index)].Shift[0];
            shift = shift / old_value * w.VerticalExaggeration;
        }
    }
    return true;
}

bool set_rotation_axis(double azimuth_degrees, double elevation_degrees, double increment_degrees) {
    if (std::fabs(increment_degrees) < kLeastIncrement) {
        platform::ui().message_box("The Frame rotation increment is invalid", platform::vbOKOnly, "");
        return false;
    }
    namespace U = Module_OpenGL_utils;
    rotation_increment() = std::fabs(increment_degrees);
    U::Vector axis{};
    U::azimuth_elevation_to_vector(elevation_degrees / kRadianDegrees, azimuth_degrees / kRadianDegrees, axis);
    U::Vector turned{};
    U::rotate_vector_by_quaternion(current_view().Rotation, axis, turned, -1.0);
    U::axis_angle_to_quaternion(turned, increment_degrees / kRadianDegrees, view_interaction().spin_quaternion);
    return true;
}

} // namespace view3d
