/*
 * Shows the mesh dialog with the current limits and counts, then rebuilds the model's frame mesh
 * from the answer. The dialog and this code exchange data through the shared Form_VRML state.
 * After acceptance the work runs as a chain of separate steps: old display items freed, limits
 * set, axes rebuilt, view limits taken from the axes, then frame and clip planes. Later steps read
 * what earlier ones wrote, so their order matters.
 */
#include "app/view3d/ModelMeshEditing.h"

#include <exception>
#include <functional>

#include "app/items/Module_output_VRML_defs_scene.h"
#include "app/items/OpenGL_display_list.h"
#include "app/scene/ClipPlaneState.h"
#include "app/scene/Form_VRML_state.h"
#include "app/scene/ModelState.h"
#include "app/scene/WorldDisplay.h"
#include "app/view3d/OpenGL_view_reset.h"
#include "app/view3d/ViewDialogHooks.h"
#include "common/foundation/Form_define_point_transform.h"
#include "common/foundation/ProgramState.h"

namespace OpenGL {

namespace {

// Runs one step; a run-time failure skips it and the next step runs.
void step(const std::function<void()>& work) {
    // Only exceptions derived from std::exception are absorbed; anything else leaves the whole
    // edit.
    try {
        work();
    } catch (const std::exception&) {
    }
}

// One axis of the lattice: `cells` cells of `size` from `start`, downward for z.
void rebuild_axis(std::size_t a, std::int32_t cells, double size, double start, bool downward,
                  view3d::ClipPair& pair) {
    // Three cells of 10 downward from 100 give the nodes 100, 90, 80 and 70, hence a minimum of 70
    // and a maximum of 100. A count of zero or less leaves one node, with both limits at the
    // start.
    modelfiles::FrameMeshAxis& axis = modelfiles::frame_mesh()[a];
    const std::int32_t n = cells > 0 ? cells : 0;
    axis.cells = n;
    axis.widths.assign(static_cast<std::size_t>(n), size);
    axis.nodes.resize(static_cast<std::size_t>(n) + 1);
    // Each node is computed from the start rather than from its neighbour, so rounding errors do
    // not add up along the axis.
    for (std::int32_t i = 0; i <= n; ++i)
        axis.nodes[static_cast<std::size_t>(i)] = downward ? start - i * size : start + i * size;
    axis.first_cells = 0;
    axis.second_cells = 0;
    view3d::WorldDisplay& w = view3d::world_display();
    const double first = axis.nodes.front();
    const double last = axis.nodes.back();
    w.ModelMin[a] = downward ? last : first;
    w.ModelMax[a] = downward ? first : last;
    pair.lower_limit = w.ModelMin[a];
    pair.upper_limit = w.ModelMax[a];
    pair.step = 0.0f;
}

} // namespace

bool edit_world_scale_and_mesh(QWidget* parent) {
    step([] { reset_mouse_mode(); });
    Form_VRML::State& request = Form_VRML::state();
    const view3d::WorldDisplay& w = view3d::world_display();
    for (std::size_t a = 0; a < 3; ++a) {
        request.MeshMinValues[a] = w.ModelMin[a];
        request.MeshMaxValues[a] = w.ModelMax[a];
        request.MeshCellCounts[a] = modelfiles::frame_mesh()[a].cells;
        request.MeshCellSizes[a] = 0.0;
    }
    request.VRMLDialogResult = 0;
    request.VRMLDialogMode = Form_VRML::kBlockModelMeshPage;
    try {
        // The busy scope covers just the dialog and has ended before the rebuilding starts. An
        // exception from the dialog counts as a cancel.
        program::BusyScope busy;
        view3d::show_world_scale_dialog(parent);
    } catch (const std::exception&) {
        request.VRMLDialogResult = -1;
    }
    if (request.VRMLDialogResult != 0) return false;

    using namespace OpenGL_display_list;
    step([] { free_item(item_list(), texture_style_table(), kFrameItem); });
    step([] { free_item(item_list(), texture_style_table(), kLabelsItem); });
    step([] { Module_output_VRML_defs::set_model_limits(); });
    view3d::ClipPlaneState& clips = view3d::clip_plane_state();
    // The steps work on a copy, so they keep the accepted values even if one of them changes the
    // shared state.
    const Form_VRML::State edited = request;
    // The start is read inside the step, after set_model_limits has run. It is passed by value, so
    // rebuild_axis may overwrite the limit it came from.
    step([&] { rebuild_axis(0, edited.MeshCellCounts[0], edited.MeshCellSizes[0], view3d::world_display().ModelMin[0], false, clips.left_right); });
    step([&] { rebuild_axis(1, edited.MeshCellCounts[1], edited.MeshCellSizes[1], view3d::world_display().ModelMin[1], false, clips.front_back); });
    step([&] { rebuild_axis(2, edited.MeshCellCounts[2], edited.MeshCellSizes[2], view3d::world_display().ModelMax[2], true, clips.top_bottom); });
    step([] {
        view3d::WorldDisplay& d = view3d::world_display();
        d.ViewLimits = {d.ModelMin[0], d.ModelMax[0], d.ModelMin[1], d.ModelMax[1]};
        view3d::rescale_limits(d);
    });
    step([] { Module_output_VRML_defs::create_scene_frame(); });
    step([] { reset_clip_planes(0); });
    return true;
}

bool edit_point_transform(PointTransform& transform, QWidget* parent) {
    // The leading :: selects the global dialog function rather than this one of the same name.
    return ::edit_point_transform(transform, parent) == program::kDialogDone;
}

} // namespace OpenGL
