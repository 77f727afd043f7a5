/*
 * Draws the main view's scene from a flat list, so that a run of items with equal drawing settings
 * needs them applied once. draw_scene_from_list checks whether the list still fits the tree and
 * the items; if not, build walks the tree again, once for opaque leaves and, when something was
 * held back, once more for translucent ones. Each paint then resolves the opaque entries afresh
 * and either calls their display lists directly or hands them to draw_scene_leaf. The list is one
 * static object, so it serves one tree at a time.
 */
#include "app/view3d/SceneDrawList.h"

#include <GL/gl.h>

#include <exception>

#include "app/items/OpenGL_display_list.h"
#include "app/scene/DrawingState.h"
#include "app/scene/SceneDrawState.h"
#include "app/view3d/OpenGL_paint.h"
#include "app/view3d/ViewInteraction.h"
#include "controls/treeview/VBTreeView.h"

namespace OpenGL {

namespace {

// Only a change of class forces a rebuild: a transparency going from 0.3 to 0.6 stays in class 1
// and keeps the list.
std::uint8_t transparency_class(float t) {
    if (t == 0.0f) return 0;
    if (t >= 1.0f) return 2;
    if (t > 0.0f) return 1;
    return 3;
}

// One pass of the tree walk, with the walk's rules: an unchecked node hides its
// subtree; pass 0 skips translucent and invisible subtrees and counts them; pass
// 1 enters opaque containers and keeps translucent leaves; only leaves are drawn.
class Builder {
public:
    Builder(const VBTreeView& tree, SceneDrawList& list) : tree_(tree), list_(list) {}

    void walk(std::int32_t pass, std::int32_t node) {
        if (node != 0 && !tree_.NodeChecked(node)) return;
        bool key_ok = false;
        // Node 0 stands for the root, whose key and check state are not read. A node whose key is
        // not a number gets record 0: its children are visited, but as a leaf it draws nothing.
        const std::int32_t index = node == 0 ? 0 : tree_.GetNodeKey(node).toInt(&key_ok);
        const std::int32_t record = key_ok ? index : 0;
        const std::int32_t children = tree_.NodeChildren(node);

        // Marks the first checked node past the fixed items, before the transparency tests, so
        // even a node that is then skipped switches the planes on. With three opaque leaves listed
        // so far clip_at is 3, and the planes go on before opaque[3].
        if (pass == kOpaquePass && record > kLastFixedItem && list_.clip_at < 0)
            list_.clip_at = static_cast<std::int64_t>(list_.opaque.size());

        const auto& items = OpenGL_display_list::item_list();
        if (record > 0 && static_cast<std::size_t>(record) < items.size()) {
            const float t = items[static_cast<std::size_t>(record)].Transparency;
            // Recorded before the early returns, so that a skipped item which later becomes opaque
            // is noticed too.
            list_.decisions.push_back({record, transparency_class(t)});
            if (pass == kTransparentPass) {
                if (t != 0.0f) {
                    if (t >= 1.0f) return;
                } else if (children == 0) {
                    return;
                }
            } else if (t > 0.0f) {
                list_.transparent_count += 1;
                return;
            }
        }

        if (children == 0) {
            if (record <= 0) return;
            SceneDrawEntry entry;
            entry.record = record;
            (pass == kTransparentPass ? list_.transparent : list_.opaque).push_back(entry);
            return;
        }
        for (std::int32_t child = tree_.NodeChild(node); child > 0; child = tree_.NodeNextSibling(child))
            walk(pass, child);
    }

private:
    const VBTreeView& tree_;
    SceneDrawList& list_;
};

void build(const VBTreeView& tree, SceneDrawList& list) {
    const std::uint64_t builds = list.builds;
    const bool enabled = list.enabled;
    // The reset clears built, which is set again only after the walks, so a walk ended by an
    // exception is repeated at the next paint.
    list = SceneDrawList{};
    list.builds = builds + 1;
    list.enabled = enabled;
    list.tree = &tree;
    list.tree_changes = tree.ChangeCount();
    list.item_count = OpenGL_display_list::item_list().size();
    Builder builder(tree, list);
    builder.walk(kOpaquePass, 0);
    if (list.transparent_count > 0) builder.walk(kTransparentPass, 0);
    list.built = true;
}

bool out_of_date(const VBTreeView& tree, const SceneDrawList& list) {
    if (!list.built || list.tree != &tree || list.tree_changes != tree.ChangeCount()) return true;
    const auto& items = OpenGL_display_list::item_list();
    // This test must come before the loop: each recorded index was below the size at build time,
    // so an equal size keeps the indexing in range.
    if (list.item_count != items.size()) return true;
    for (const SceneDrawDecision& d : list.decisions)
        if (transparency_class(items[static_cast<std::size_t>(d.record)].Transparency) != d.transparency_class)
            return true;
    return false;
}

// True when drawing `b` after `a` needs no settings applied: the same colour,
// lighting and material (the list and the shift are each item's own).
bool same_drawing_state(const OpenGL_display_list::ItemDrawingSettings& a,
                        const OpenGL_display_list::ItemDrawingSettings& b) {
    // Taking list and shift from a removes them from the comparison, while the other fields still
    // count.
    OpenGL_display_list::ItemDrawingSettings c = b;
    c.list = a.list;
    c.shift = a.shift;
    return a == c;
}

// The entry's settings as the item stands now; direct drawing only for an item
// with a display list and no texture.
void refresh(SceneDrawEntry& entry, bool black_background) {
    try {
        OpenGL_display_list::resolve_item_drawing(entry.record, black_background, entry.settings);
        entry.direct = entry.settings.texture_kind == 0 && entry.settings.list >= 1;
    } catch (const std::exception&) {
        entry.direct = false;
    }
}

} // namespace

SceneDrawList& scene_draw_list() {
    static SceneDrawList list;
    return list;
}

void invalidate_scene_draw_list() { scene_draw_list().built = false; }

bool draw_scene_from_list() {
    const VBTreeView* tree = view3d::view_rendering().model_tree;
    const view3d::SceneDrawState& scene = view3d::scene_draw_state();
    if (tree == nullptr || view3d::view_interaction().pick_pass || scene.pick_pass ||
        scene.drawing_dc != graphics::drawing_state().gl_view_dc)
        return false;
    SceneDrawList& list = scene_draw_list();
    if (!list.enabled) return false;
    if (out_of_date(*tree, list)) build(*tree, list);
    list.black_background = scene.black_background;
    list.settings_applied = 0;

    // The settings in force from the last item drawn directly; nullptr after an
    // item drawn the whole way (which leaves its own state).
    const OpenGL_display_list::ItemDrawingSettings* applied = nullptr;
    const auto end_run = [&applied] {
        // Each item's drawing ends with the lighting on.
        if (applied != nullptr && !applied->lighting) glEnable(GL_LIGHTING);
        applied = nullptr;
    };
    const auto clip_planes_on = [] {
        std::int32_t ignored = 0;
        OpenGL_display_list::set_clip_planes(ignored);
    };

    for (std::size_t i = 0; i < list.opaque.size(); ++i) {
        if (list.clip_at == static_cast<std::int64_t>(i)) clip_planes_on();
        SceneDrawEntry& entry = list.opaque[i];
        refresh(entry, scene.black_background);
        if (!entry.direct) {
            end_run();
            draw_scene_leaf(kOpaquePass, entry.record);
            continue;
        }
        const OpenGL_display_list::ItemDrawingSettings& s = entry.settings;
        if (applied == nullptr || !same_drawing_state(*applied, s)) {
            OpenGL_display_list::apply_item_drawing(s);
            list.settings_applied += 1;
        }
        // The pointer refers into list.opaque, so the vector must not grow or be rebuilt inside
        // this loop. With A and B alike, C textured and D like A, settings are applied for A and
        // again for D, since C ended the run: settings_applied is 2.
        applied = &s;
        if (s.shift != 0.0f) {
            glPushMatrix();
            glTranslatef(0.0f, 0.0f, s.shift);
            OpenGL_display_list::call_item_list(s.list);
            glPopMatrix();
        } else {
            OpenGL_display_list::call_item_list(s.list);
        }
    }
    // No opaque leaf followed the mark, yet the planes must still go on for the translucent items
    // drawn next.
    if (list.clip_at == static_cast<std::int64_t>(list.opaque.size())) clip_planes_on();
    end_run();

    if (list.transparent_count > 0)
        for (SceneDrawEntry& entry : list.transparent) draw_scene_leaf(kTransparentPass, entry.record);
    return true;
}

} // namespace OpenGL
