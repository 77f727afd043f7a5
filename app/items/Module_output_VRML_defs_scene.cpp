/*
 * Builds the box around the model with its labels, rebuilds the graphic item of an interpretation
 * feature, and takes the model limits from the mesh dialog. The shared world display links these
 * steps: set_model_limits writes ModelMin and ModelMax there, and create_scene_frame reads them
 * back, so the frame has to be rebuilt after the limits change. Items are made in a fixed order:
 * initialise the item, start its records, append them, then finish them into the item's slot.
 * Frame and labels are compiled at once, while a feature item is left uncompiled here.
 */
#include "app/items/Module_output_VRML_defs_scene.h"

#include <array>

#include "app/graphics/Module_output_VRML_defs.h"
#include "app/items/OpenGL_binary_models_records.h"
#include "app/items/OpenGL_display_list.h"
#include "app/items/OpenGL_treeview_list.h"
#include "app/scene/Form_VRML_state.h"
#include "app/scene/Module_interpretation.h"
#include "app/scene/OpenGL_rgb.h"
#include "app/scene/WorldDisplay.h"
#include "base/BasicNumbers.h"

namespace Module_output_VRML_defs {

namespace {

constexpr float kBackColour = 0.1f;
// Body types drawn smooth: point, sphere and ellipsoid.
constexpr int32_t kFirstFlatBodyType = 3;

int32_t label_colour() { return display_options().inverse_video != 0 ? kWhiteLabel : kBlackLabel; }

// Appends to the records currently being collected, so it belongs between start_item_records and
// finish_item_records.
void label(float x, float y, float z, float size, const std::array<float, 3>& angles, const std::string& text) {
    OpenGL_binary_models::append_records(OpenGL_binary_models::kLabelRecord, {x, y, z}, size, angles, label_colour(),
                                         text);
}

} // namespace

void create_scene_frame() {
    const view3d::WorldDisplay& w = view3d::world_display();
    std::array<float, 3> c{}, s{};
    for (int a = 0; a < 3; ++a) {
        const size_t i = static_cast<size_t>(a);
        // The centre is a position and needs the full conversion with origin and offset. The size
        // is a difference, in which both cancel, so the scale is enough: limits 100 and 300 at
        // scale 0.01 give 2.
        c[i] = static_cast<float>(view3d::display_coordinate(w, a, (w.ModelMin[i] + w.ModelMax[i]) / 2));
        s[i] = static_cast<float>((w.ModelMax[i] - w.ModelMin[i]) * w.WorldScale);
    }
    using namespace OpenGL_display_list;
    int32_t status = 0;

    init_item_graphics(item(kFrameItem));
    start_item_records(kFrameKind);
    OpenGL_binary_models::append_points(OpenGL_binary_models::kBoxRecord, c, s, 0, 0.0f, 0.0f, 0.0f, 0.0f);
    finish_item_records(kFrameItem, 2);
    compile_item_list(item(kFrameItem), 0, nullptr, status);

    init_item_graphics(item(kLabelsItem));
    start_item_records(kLabelsKind);
    const float t = w.TextSize;
    const float top = c[2] + s[2] / 2, bottom = c[2] - s[2] / 2;
    const float west = c[0] - s[0] / 2, east = c[0] + s[0] / 2;
    const float south = c[1] - s[1] / 2, north = c[1] + s[1] / 2;
    const std::array<float, 3> flat{0, 0, 0}, upright{90, 0, 0};
    // Text width is estimated from the number of characters, not measured, to shift labels that
    // must end near an edge.
    const auto chars = [](const std::string& text) { return static_cast<float>(text.size()); };
    label(c[0] - 0.6f * t, north + t / 2, c[2], t / 2, flat, "North");
    label(c[0] - 0.6f * t, south - 0.75f * t, c[2], t / 2, flat, "South");
    label(west - 1.5f * t, c[1] - t / 4, c[2], t / 2, flat, "West");
    label(east + t / 2, c[1] - t / 4, c[2], t / 2, flat, "East");
    const std::string x_min = base::Format(w.ModelMin[0], "0"), x_max = base::Format(w.ModelMax[0], "0");
    const std::string y_min = base::Format(w.ModelMin[1], "0"), y_max = base::Format(w.ModelMax[1], "0");
    const std::string z_min = base::Format(w.ModelMin[2], "0"), z_max = base::Format(w.ModelMax[2], "0");
    label(west, south - t / 2, top, t / 4, flat, x_min);
    label(west, north + t / 4, top, t / 4, flat, x_min);
    // Moves the start of the text back from the east edge: "12500" with t = 0.8 starts 6 x 0.8 / 8
    // = 0.6 west of it.
    label(east - (chars(x_max) + 1) * t / 8, south - t / 2, top, t / 4, flat, x_max);
    label(east - (chars(x_max) + 1) * t / 8, north + t / 4, top, t / 4, flat, x_max);
    // West of the box the text must end before the edge: "450" starts 4t / 6 to the left, while
    // the eastern copy needs only a fixed gap.
    label(west - (chars(y_min) + 1) * t / 6, south, top, t / 4, flat, y_min);
    label(east + t / 2, south, top, t / 4, flat, y_min);
    label(west - (chars(y_max) + 1) * t / 6, north, top, t / 4, flat, y_max);
    label(east + t / 2, north, top, t / 4, flat, y_max);
    // Heights stand upright at the southern corners, the maximum at the top of the box and the
    // minimum at its bottom.
    label(west - (chars(z_max) + 1) * t / 6, south - t / 4, top, t / 4, upright, z_max);
    label(east + t / 4, south - t / 4, top, t / 4, upright, z_max);
    label(west - (chars(z_min) + 1) * t / 6, south - t / 4, bottom, t / 4, upright, z_min);
    label(east + t / 4, south - t / 4, bottom, t / 4, upright, z_min);
    finish_item_records(kLabelsItem, 2);
    compile_item_list(item(kLabelsItem), 0, nullptr, status);
}

void create_interpretation_graphic(VBTreeView& tree, int32_t feature, int32_t parent, int32_t& index,
                                   const std::string& name, int32_t colour) {
    using namespace OpenGL_display_list;
    // A feature number outside the table, negative ones included, throws here before the tree or
    // an item is touched.
    const InterpretationFeature& f = Module_interpretation::state().FeatureTable.at(static_cast<size_t>(feature));
    Module_interpretation::set_body_parameter_mask(f);

    bool colour_saved = false;
    std::array<float, 3> saved_rgb{};
    if (index < 0) {
        int32_t status = 0;
        OpenGL_treeview_list::update_tree_item(tree, item_list(), kFeatureKind, parent, name, index, status);
        // Without a new slot there is no item to build (the tree code has said why).
        if (status < 0 || index <= 0) return;
    } else {
        ThreeD_Graphic_Item& it = item(index);
        it.Type = kFeatureKind;
        // These values are taken before init_item_graphics and put back after it, because a
        // rebuild must not lose what was set for the item.
        saved_rgb = it.RGB;
        colour_saved = true;
        const int32_t polygon_mode = it.PolygonMode;
        const float transparency = it.Transparency;
        const float shift = it.Shift[0];
        init_item_graphics(it);
        it.PolygonMode = polygon_mode;
        it.Transparency = transparency;
        it.Shift[0] = shift;
    }
    // Looked up only now, since for a new item the index was assigned by the tree update above.
    ThreeD_Graphic_Item& it = item(index);
    // A saved red component below 0 means the item had no colour of its own, so the packed colour
    // is used, as for a new item; a component of 51 becomes 0.2.
    if (colour_saved && saved_rgb[0] >= 0) {
        it.RGB = saved_rgb;
    } else {
        it.RGB = {static_cast<float>(OpenGL::red_of_rgb(colour)) / 255.0f,
                  static_cast<float>(OpenGL::green_of_rgb(colour)) / 255.0f,
                  static_cast<float>(OpenGL::blue_of_rgb(colour)) / 255.0f};
    }
    it.AmbientRGB = it.SpecularRGB = it.EmmissiveRGB = it.RGB;
    it.BackRGB = {kBackColour, kBackColour, kBackColour};
    init_item_lighting(it);
    it.SmoothMode = f.FeatureType < kFirstFlatBodyType ? 1 : 0;

    start_item_records(kFeatureKind);
    store_interpretation_feature(kScratchItem);
    finish_item_records(index, 2);
}

void set_model_limits() {
    view3d::WorldDisplay& w = view3d::world_display();
    const Form_VRML::State& mesh = Form_VRML::state();
    w.ModelMin = mesh.MeshMinValues;
    w.ModelMax = mesh.MeshMaxValues;
    // The order is x minimum, x maximum, y minimum, y maximum. The rescaling comes last because it
    // works from the limits just stored.
    w.ViewLimits = {w.ModelMin[0], w.ModelMax[0], w.ModelMin[1], w.ModelMax[1]};
    view3d::rescale_limits(w);
}

} // namespace Module_output_VRML_defs
