#pragma once
// OpenGL_treeview_list: the model tree (a VBTreeView) kept in step with the item
// list. Each item in use has one node whose key is the item's slot number as text;
// node labels are the items' trimmed names. After every structural change the
// validation takes each item's parent, child count and path name from the tree and
// frees the items above the fixed ones that lost their node.
//
// Name comparisons are blank-trimmed and case-insensitive.
#include <cstdint>
#include <string>

#include "app/items/ThreeD_Graphic_Item.h"

class VBTreeView;

namespace OpenGL_treeview_list {

// The node of an item: 0 for an item of 0 or below, -1 when the item has no node.
int32_t node_of_item(const VBTreeView& tree, int32_t item);
// The item of a node: -1 for a node of 0 or below or a key that is not a number.
int32_t item_of_node(const VBTreeView& tree, int32_t node);
// The number of child nodes of the item's node (item 0: the root-level nodes).
int32_t item_child_count(const VBTreeView& tree, int32_t item);
// The first child of `node` (0: the root level) labelled `text`; -1 when none.
int32_t find_child_by_text(const VBTreeView& tree, int32_t node, const std::string& text);
// The item of the first child of the parent item's node labelled `name`; -1 when none.
int32_t find_child_by_name(const VBTreeView& tree, int32_t parent_item, const std::string& name);

// Takes NumChildren, PathName ("\" and the node's full path) and ChildOf from the
// tree for every node's item, then frees every item from 5 up that has no node.
void validate_model_tree_list(VBTreeView& tree, ThreeD_Graphic_Item_List& items);

// Adds the node of a prepared item under the node of its ChildOf (checked, made
// visible); the parent's child count and the item's path follow. Status 0 or -1.
void add_item_to_tree(VBTreeView& tree, ThreeD_Graphic_Item_List& items, int32_t parent_item, int32_t item,
                      int32_t& status);

// Creates a new item named `name` of kind `type` under `parent_item` (0: the top
// level) with its node, after removing a same-named child of that parent with its
// subtree: a free slot (the list grows when full), default graphics and the
// lighting of the kind, shown and expanded. `slot` receives the new item (-1 until
// one is allocated); status 0, or -1 when no slot could be had or on a fault
// ("An error occurred while updating the item name: ").
void update_tree_item(VBTreeView& tree, ThreeD_Graphic_Item_List& items, int16_t type, int32_t parent_item,
                      const std::string& name, int32_t& slot, int32_t& status);

} // namespace OpenGL_treeview_list
