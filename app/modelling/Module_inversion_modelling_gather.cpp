// The bodies a modelling node gathers each time its editor opens: the shown
// interpretation features below the node in the model tree.
#include "app/modelling/Module_inversion_modelling.h"

#include "app/items/OpenGL_display_list_items.h"
#include "app/items/OpenGL_treeview_list.h"
#include "controls/treeview/VBTreeView.h"

namespace Module_inversion_modelling {

namespace {
constexpr std::int16_t kFeature = 1200;
constexpr std::int16_t kFeatureOther = 1201;
} // namespace

// Walks the item list rather than the tree, so bodies are added in item order, not in the order
// the tree shows them. Returns the node's own count, which is 0 when the node has no tree entry or
// no children.
std::int32_t gather_modelling_node_bodies(const VBTreeView& tree, const ThreeD_Graphic_Item_List& items,
                                          std::int32_t node_item, ModellingNode& node) {
    // Cleared before the early return, so a node without children does not keep the bodies of an
    // earlier call.
    node.body_count = 0;
    const std::int32_t tree_node = OpenGL_treeview_list::node_of_item(tree, node_item);
    if (tree_node < 1 || tree.NodeChildren(tree_node) < 1) return 0;
    // Slot 0 is skipped; items are taken from index 1.
    for (std::size_t i = 1; i < items.size(); ++i) {
        const ThreeD_Graphic_Item& item = items[i];
        if (item.ChildOf < 0 || (item.Type != kFeature && item.Type != kFeatureOther)) continue;
        const auto index = static_cast<std::int32_t>(i);
        const std::int32_t item_node = OpenGL_treeview_list::node_of_item(tree, index);
        if (item_node < 1 || item_node == tree_node) continue;
        // Any depth below the node counts, not just its direct children.
        if (OpenGL_treeview_list::node_is_ancestor(tree, tree_node, item_node) == 0) continue;
        if (OpenGL_treeview_list::item_is_visible(tree, index) == 0) continue;
        node.add_body(index);
    }
    return node.body_count;
}

} // namespace Module_inversion_modelling
