#include "app/view3d/ViewWorldScale.h"

#include <QApplication>

#include <cmath>
#include <exception>
#include <optional>

#include "app/items/OpenGL_display_list.h"
#include "app/items/OpenGL_display_list_compiler.h"
#include "app/modelfiles/OpenGL_binary_models_image_data.h"
#include "app/modelfiles/OpenGL_binary_models_reader.h"
#include "app/scene/ClipPlaneState.h"
#include "app/scene/Form_VRML_state.h"
#include "app/scene/ModelState.h"
#include "app/scene/OutputTransform.h"
#include "app/scene/WorldDisplay.h"
#include "app/view3d/Desaturation.h"
#include "app/view3d/OpenGL_view_reset.h"
#include "app/view3d/ViewDialogHooks.h"
#include "app/view3d/ViewInteraction.h"
#include "base/BasicNumbers.h"
#include "common/foundation/ProgramState.h"
#include "platform/UiServices.h"

namespace view3d {

namespace {

// A display scale that changed by less than this is the same scale.
constexpr double kScaleChangeTolerance = 1e-6;

// Gives the output transform back switched off, whatever happens.
class OutputTransformScope {
public:
    OutputTransformScope() = default;
    ~OutputTransformScope() {
        OutputTransform& out = output_transform();
        out.active = 0;
        out.uses_point_transform = 0;
    }
    OutputTransformScope(const OutputTransformScope&) = delete;
    OutputTransformScope& operator=(const OutputTransformScope&) = delete;
};

} // namespace

bool rescale_model_in_memory(float old_world_scale, float old_exaggeration, const VBTreeView* tree,
                             std::string& error) {
    WorldDisplay& w = world_display();
    if (!(old_world_scale > 0.0f) || !(w.WorldScale > 0.0f)) {
        error = "the display scale is not valid";
        return false;
    }
    const double ratio = static_cast<double>(w.WorldScale) / old_world_scale;
    // A display coordinate x of the old frame stands for the model value
    // (x + offset) / old scale + origin; in the new frame it is shown at
    // (x + offset) x ratio - offset.
    std::array<double, 3> offsets{};
    for (std::size_t a = 0; a < 3; ++a) offsets[a] = w.DisplayOffset[a] * ratio - w.DisplayOffset[a];
    const std::optional<std::string> answer = platform::ui().input_box(
        OpenGL_binary_models::kVerticalOffsetPrompt, OpenGL_binary_models::kVerticalOffsetTitle, "0");
    if (answer) {
        if (const std::optional<double> shift = base::try_CDbl(*answer); shift && std::isfinite(*shift))
            offsets[2] += *shift * w.WorldScale;
    }

    ThreeD_Graphic_Item_List& live = OpenGL_display_list::item_list();
    // Colour-style edits live in the items' texture slots until they are written
    // back into the records, as a save does; the rewrite starts from the records.
    for (std::size_t i = 1; i < live.size(); ++i) {
        ThreeD_Graphic_Item& item = live[i];
        if (item.ChildOf < 0 || item.BinaryDataLength <= 2) continue;
        if (OpenGL_display_list::item_texture_kind(item) == TextureStyle::kColourTexture) {
            const TextureStyle* style = OpenGL_display_list::texture_of(item);
            if (style && style->RecordPosition > 0 && style->RecordLength > 0)
                OpenGL_binary_models::write_image_data(true, *style, item);
        }
    }
    // The copy owns no display list or texture of the live items.
    ThreeD_Graphic_Item_List work = live;
    for (ThreeD_Graphic_Item& item : work) {
        item.glNumber = -1;
        item.ItemTextureIndex = 0;
    }
    const float exaggeration = w.VerticalExaggeration;
    try {
        OutputTransformScope scope;
        OutputTransform& out = output_transform();
        out.scale = ratio;
        out.offset = offsets;
        out.uses_point_transform = 0;
        out.active = -1;
        OpenGL_binary_models::rewrite_items(work);
    } catch (const std::exception& e) {
        w.VerticalExaggeration = exaggeration;
        error = e.what();
        return false;
    }
    w.VerticalExaggeration = exaggeration;

    // Shifts are display units at the old scale and exaggeration.
    const double shift_factor = old_exaggeration > 0.0f ? ratio * exaggeration / old_exaggeration : ratio;
    for (std::size_t i = 1; i < live.size(); ++i) {
        ThreeD_Graphic_Item& item = live[i];
        if (item.ChildOf < 0) continue;
        item.Shift[0] = static_cast<float>(item.Shift[0] * shift_factor);
        if (item.BinaryDataLength <= 2) continue;
        OpenGL_display_list::delete_item_graphics(item, 0);
        item.BinaryData = std::move(work[i].BinaryData);
        item.BinaryDataLength = work[i].BinaryDataLength;
        item.glNumber = -1;
    }
    OpenGL_display_list::compile_all_items(nullptr, tree);
    return true;
}

bool menu_edit_scale(QWidget* parent, const VBTreeView* tree) {
    if (program::state().busy_flag != program::kFalse) return false;
    if (modelfiles::model_file_state().current_model_path.empty()) return false;
    program::BusyScope busy;
    WorldDisplay& w = world_display();
    const WorldDisplay before = w;

    Form_VRML::State& dialog = Form_VRML::state();
    dialog.VRMLDialogMode = Form_VRML::kWorldScalePage;
    dialog.VRMLDialogResult = 0;
    try {
        view3d::show_world_scale_dialog(parent);
    } catch (const std::exception&) {
        dialog.VRMLDialogResult = -1;
    }
    if (dialog.VRMLDialogResult != 0) {
        // An origin the dialog took before Cancel would move the model's world
        // coordinates away from its limits: the display goes back as it was.
        w = before;
        return false;
    }

    // The model keeps its place on the screen while its world coordinates change;
    // the clip planes, held in world coordinates, stay where they cut it.
    ClipPlaneState& clips = clip_plane_state();
    ClipPair* const pairs[3] = {&clips.left_right, &clips.front_back, &clips.top_bottom};
    for (std::size_t a = 0; a < 3; ++a) {
        const double moved = w.WorldOrigin[a] - before.WorldOrigin[a];
        w.ModelMin[a] += moved;
        w.ModelMax[a] += moved;
        for (double* value : {&pairs[a]->lower_limit, &pairs[a]->upper_limit, &pairs[a]->clip_min, &pairs[a]->clip_max})
            *value += moved;
    }
    w.ViewLimits = {w.ModelMin[0], w.ModelMax[0], w.ModelMin[1], w.ModelMax[1]};
    rescale_limits(w);
    w.LargestRange = std::max({w.ScaledRange[0], w.ScaledRange[1], w.ScaledRange[2]});

    if (std::fabs(static_cast<double>(w.WorldScale) - before.WorldScale) > kScaleChangeTolerance) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (stereo_settings().stereo_on) turn_desaturation_off(tree);
        stereo_settings().stereo_on = false;
        desaturation().DesaturationPercent = 0.0f;
        std::string error;
        if (!rescale_model_in_memory(before.WorldScale, before.VerticalExaggeration, tree, error)) {
            platform::ui().message_box(std::string(OpenGL_binary_models::kReadErrorPrefix) + error,
                                       platform::vbOKOnly, "");
            // The model was not rewritten: it stays in the frame it is drawn in.
            const std::array<double, 3> origin = w.WorldOrigin;
            w = before;
            w.WorldOrigin = origin;
            for (std::size_t a = 0; a < 3; ++a) {
                const double moved = origin[a] - before.WorldOrigin[a];
                w.ModelMin[a] += moved;
                w.ModelMax[a] += moved;
            }
            w.ViewLimits = {w.ModelMin[0], w.ModelMax[0], w.ModelMin[1], w.ModelMax[1]};
            rescale_limits(w);
        } else {
            current_view().Distance = w.ViewDistance;
            OpenGL::reset_view_state();
        }
        QApplication::restoreOverrideCursor();
    } else if (before.VerticalExaggeration != w.VerticalExaggeration) {
        // The dialog set the exaggeration back to 1: the items follow it, as the
        // vertical-scale command makes them.
        for (ThreeD_Graphic_Item& item : OpenGL_display_list::item_list())
            if (item.ChildOf >= 0 && before.VerticalExaggeration > 0.0f)
                item.Shift[0] = item.Shift[0] / before.VerticalExaggeration * w.VerticalExaggeration;
        OpenGL_display_list::compile_all_items(nullptr, tree);
    }
    return true;
}

} // namespace view3d
