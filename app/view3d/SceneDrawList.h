#pragma once
// The flat draw list of the main view's scene traversal. The two-pass walk of the
// model tree decides which leaves are drawn, in which pass and where the user clip
// planes switch on; that decision depends only on the tree (nodes, order, check
// states) and on each visited item's transparency class. The list keeps the
// outcome, and each entry the item's resolved drawing settings, so a paint draws
// the items in a flat loop, applying drawing settings only where they differ from
// the item drawn just before.
//
// The list is built again when the tree changed (its change count), when the item
// list changed size, or when any visited item's transparency class changed. Every
// paint resolves each entry's settings afresh (colour against the background,
// material, lighting, shift, display list): a changed entry takes its new settings
// in place. Picks and the section windows walk the tree as before.
#include <cstdint>
#include <vector>

#include "app/items/OpenGL_display_list_drawing.h"

class VBTreeView;

namespace OpenGL {

struct SceneDrawEntry {
    std::int32_t record = 0;  // the item's record index
    // The item is drawn here from its settings; false: through the whole item
    // drawing (textured items, items without a display list yet, bad records).
    bool direct = false;
    OpenGL_display_list::ItemDrawingSettings settings;
};

// A visited item whose transparency decided the walk.
struct SceneDrawDecision {
    std::int32_t record = 0;
    std::uint8_t transparency_class = 0;  // 0 opaque, 1 translucent, 2 invisible, 3 below 0 (or not a number)
};

struct SceneDrawList {
    bool built = false;
    const VBTreeView* tree = nullptr;
    std::uint64_t tree_changes = 0;
    std::size_t item_count = 0;
    bool black_background = true;             // the background of the last paint
    std::vector<SceneDrawEntry> opaque;       // pass 0, in tree order
    std::vector<SceneDrawEntry> transparent;  // pass 1, in tree order
    // The clip planes switch on before opaque[clip_at] (clip_at == opaque.size():
    // after the last); -1: never in this walk.
    std::int64_t clip_at = -1;
    std::int32_t transparent_count = 0;       // pass 0's count: pass 1 runs when above 0
    std::vector<SceneDrawDecision> decisions;
    std::uint64_t builds = 0;                 // how often the list was built
    std::int32_t settings_applied = 0;        // settings applied by the last paint's opaque pass
    // Cleared: normal paints walk the tree too (the two ways compared in tests).
    bool enabled = true;
};

SceneDrawList& scene_draw_list();
// Forgets the list: the next paint builds it from the tree.
void invalidate_scene_draw_list();

// Draws the scene of the main view's normal paint from the list, building it first
// when it is out of date. Returns false (nothing drawn) when the list does not
// apply: a pick pass, another window's drawing, no tree.
bool draw_scene_from_list();

} // namespace OpenGL
