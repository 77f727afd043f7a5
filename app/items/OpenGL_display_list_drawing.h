#pragma once
// OpenGL_display_list, the drawing of one item: its display list made when it has
// none, then the item's display settings (vertical shift, colour, transparency,
// lighting and material, polygon mode, shading, texture, pick name) applied around
// one glCallList; and the user clip planes of the main view. The 3D view calls the
// item drawing once for every visible leaf of the model tree, in an opaque and a
// transparent pass, for the main view and the section windows, with the view state
// of view3d::scene_draw_state(); the drawing never decides visibility itself.
#include <array>
#include <cstdint>

class VBTreeView;

namespace items {
class ProgressBar;
}

namespace OpenGL_display_list {

// Pick names are the item's node index in the model tree plus this.
inline constexpr std::int32_t kPickNameBase = 1000;
inline constexpr std::int32_t kPickNameTableSize = 32768;

// What the item drawing keeps between items.
struct ItemDrawingState {
    // The shared material vectors, filled anew for every item.
    std::array<float, 4> ambient{};
    std::array<float, 4> diffuse{};
    std::array<float, 4> specular{};
    std::array<float, 4> emission{};
    std::array<float, 4> shininess{};
    bool section_projection_pushed = false;
    bool clip_planes_set = false;
    std::array<bool, 8> clip_plane_enabled{};
    // The pick-name trace of the debug trace: names loaded in this pick pass, and per
    // name the count at which it was loaded.
    std::int32_t pick_name_count = 0;
    std::array<std::int32_t, kPickNameTableSize> pick_name_table{};
};
ItemDrawingState& item_drawing_state();

// Draws item `index` of the global list; `tree` is the model tree whose node index
// gives the pick name in the pick pass. status 0, or -1 after a failure (with the
// debug trace on, the stage and the item are traced and status is the item list
// check's result instead). Returns at once, status untouched, before the main view's
// context exists. A failure leaves no matrix pushed and no texture enabled.
void OGL_draw_graphic_list_item(std::int32_t index, items::ProgressBar* progress_bar, const VBTreeView* tree,
                                std::int32_t& status);

// The drawing settings one item's drawing applies before its list is called,
// resolved from the item, its ancestors' shifts and the background. Two items with
// equal settings leave the same drawing state: an item's list restores every
// attribute it changes, so a run of items with equal settings needs them applied
// once.
struct ItemDrawingSettings {
    std::int32_t list = 0;                // the item's display list (glNumber)
    std::int32_t texture_kind = 0;        // 0 none, else the item's texture kind
    float shift = 0.0f;                   // vertical display shift with the ancestors'
    std::array<float, 4> colour{};        // current colour, alpha = 1 - transparency
    bool lighting = false;
    bool material = false;                // the material block below is applied
    bool colour_material = false;
    bool front_only = false;              // the material goes to the front faces only
    bool red_back = false;                // back faces red
    std::array<float, 4> ambient{}, diffuse{}, specular{}, emission{};
    float shininess = 0.0f;
    std::int32_t polygon_mode = 0;        // GL_POINT, GL_LINE or GL_FILL
    std::int32_t shade_model = 0;         // GL_SMOOTH or GL_FLAT
    bool operator==(const ItemDrawingSettings&) const = default;
};

// Resolves item `index`'s settings; the item's unset intensities and shininess
// take their defaults on the way, as its drawing does. Throws for an index outside
// the list.
void resolve_item_drawing(std::int32_t index, bool black_background, ItemDrawingSettings& settings);
// Applies the colour, lighting and material of `settings` (not the shift).
void apply_item_drawing(const ItemDrawingSettings& settings);

// Loads and enables the user clip planes whose values lie inside the model's limits
// (planes 6 and 7, the section pair, only with 8 clip planes or more), while the
// main view is drawn; sets the clip-planes-set flag in any case. status is not written.
void set_clip_planes(std::int32_t& status);

// The scene traversal's start: disables every plane this drawing enabled and clears
// the flags, the clip-planes-set flag included.
void reset_clip_planes();

} // namespace OpenGL_display_list
