#pragma once
// OpenGL_treeview_list: the model tree, the main window's tree control that mirrors
// the item hierarchy of ThreeD_Graphic_Item_List, and the routines that query it,
// walk it, build it from the item list, keep the item list in line with it and edit
// it by whole subtrees.
//
// Mapping (the same in the main tree, the hidden scratch tree and the add-node
// dialog's tree):
//   node key     the item's index in format "0" (item 12 has the key "12"); keys are
//                unique, so an item has at most one node per tree, and they survive
//                the renumbering of node indexes after every deletion
//   node label   the item's Name trimmed of blanks
//   check box    the item's Show flag
//   parent       a root-level node for ChildOf 0, else a child of item ChildOf's node
//   path         NodeFullPath, labels joined by "\"; an item's PathName is "\" + it
// Node 0 stands for no node and for the invisible root (VBTreeView::NodeChild(0) is
// the first root-level node, NodeChildren(0) the root-level count).
//
// The queries and walks never change the tree and report failures only through
// their failure values. The editing routines run a validation at their end, so that
// ChildOf, NumChildren and PathName follow the tree and slots above 4 that lost
// their node are freed. Walks that let the message loop run do so once per call;
// the operations that change the tree refuse to start while the busy flag is set
// (create and move), or run inside a caller that holds it.
#include "app/items/OpenGL_display_list_items.h"

#include <cstdint>
#include <string>

class VBTreeView;

namespace items {
class ProgressBar;
}

namespace OpenGL_treeview_list {

using OpenGL_display_list::ItemList;

// ---- mapping and traversal -----------------------------------------------------

// 0 for an item of 0 or below (the tree is not asked); else the node of the item's
// key; -1 when the tree holds no such key.
std::int32_t node_of_item(const VBTreeView& tree, std::int32_t item);
// The numeric value of the node's key; -1 for a node of 0 or below, or a node
// without a numeric key.
std::int32_t item_of_node(const VBTreeView& tree, std::int32_t node);
// Children of the item's node (item 0: the root-level nodes); 0 on failure.
std::int32_t item_child_count(const VBTreeView& tree, std::int32_t item);
// The node's first child, 0 when it has none.
std::int32_t first_child_node(const VBTreeView& tree, std::int32_t node);
// The node itself when it has no children, else the first leaf below its first child.
std::int32_t first_leaf_node(const VBTreeView& tree, std::int32_t node);
// The next leaf after `node` in depth-first order within top's subtree (top 0: the
// whole tree); 0 at its end.
std::int32_t next_leaf_node(const VBTreeView& tree, std::int32_t top, std::int32_t node);
// The next node in pre-order within top's subtree; 0 at its end or when node is top.
std::int32_t next_node_depth_first(const VBTreeView& tree, std::int32_t top, std::int32_t node);
// Leaf nodes in the node's subtree (the node itself when it is a leaf); with
// only_checked only those checked through their ancestors.
std::int32_t count_leaf_items(const VBTreeView& tree, std::int16_t only_checked, std::int32_t node);
// Total BinaryDataLength of the leaves of the node's subtree whose items are checked
// through their ancestors.
double visible_data_size(const VBTreeView& tree, const ItemList& items, std::int32_t node);
// True (-1) when a is 0, or a is b's parent or an earlier ancestor.
std::int16_t node_is_ancestor(const VBTreeView& tree, std::int32_t a, std::int32_t b);
// The first child of the node (node 0: the root level) whose label equals the text,
// trimmed and without regard to case; -1 when none or when node is below 0.
std::int32_t find_child_by_text(const VBTreeView& tree, std::int32_t node, const std::string& text);
// The item of the first child of the parent item's node (parent 0: the root level)
// whose label equals the name; -1 when none, or the parent is below 0 or has no node.
std::int32_t find_child_by_name(const VBTreeView& tree, std::int32_t parent_item, const std::string& name);
// The item of the first node, in node-index order, whose "\" + NodeFullPath equals
// the path (trimmed, without regard to case); -1 when none.
std::int32_t item_of_path(const VBTreeView& tree, const std::string& path);
// True when the item's node and every ancestor node are checked; true for item 0 or below.
std::int16_t item_is_visible(const VBTreeView& tree, std::int32_t item);
// The same from a node; true for node 0. The two names answer alike.
std::int16_t node_checked_through_ancestors(const VBTreeView& tree, std::int32_t node);
std::int16_t node_visible(const VBTreeView& tree, std::int32_t node);
// True when the item of the node has more than 2 bytes of geometry.
std::int16_t node_has_graphics(const VBTreeView& tree, const ItemList& items, std::int32_t node);
// Compiles the missing display lists of the checked leaves below the node.
void compile_checked_items(const VBTreeView& tree, std::int32_t node, items::ProgressBar* progress_bar);

// ---- building and validating ---------------------------------------------------

// Clears the tree and adds one node per named item in use, parents before their
// children, then validates. Children stand in their parents' node in the order of
// the item list, children whose parent comes later in the list after those whose
// parent comes earlier. An item whose parent never gets a node (free, unnamed, a
// cycle of parents) gets none and the validation frees it.
void load_model_tree_list(VBTreeView& tree, ItemList& items);
// Sets every item's NumChildren, PathName and ChildOf from its node and frees the
// items above 4 that are in use without a node.
void validate_model_tree_list(VBTreeView& tree, ItemList& items);
// Creates a shown, expanded item of the type and name under the parent item, with its
// node, replacing a same-named child (the user is told); slot -1 until one is allocated.
void update_tree_item(VBTreeView& tree, ItemList& items, std::int16_t type, std::int32_t parent_item,
                      const std::string& name, std::int32_t& slot, std::int32_t& status);
// Adds the checked node of a prepared item under its ChildOf's node.
void add_item_to_tree(VBTreeView& tree, ItemList& items, std::int32_t parent_item, std::int32_t item,
                      std::int32_t& status);
// Fresh PathName for every item below the item's node (not the item's own).
void regenerate_path_names(VBTreeView& tree, std::int32_t item);

// ---- the add-node dialog ---------------------------------------------------------

// Shows the "Add a new node" dialog in `mode` (0 a new parent, 1 owner and item
// name, 2 owner and multi-item name) with `title` (empty: the mode's default). Out:
// owner = the chosen node of the main tree (0 the root level) and, in modes 1 and 2,
// name = the typed name trimmed; status 0 after Done, -1 after Cancel, the close box
// or a failure.
void select_parent_and_name(std::int32_t mode, const std::string& title, std::int32_t node, std::string& name,
                            std::int32_t& owner, VBTreeView& tree, std::int32_t& status);
// True when the node's item is above 4 and, with the filter on, can hold children
// (it has children, has no geometry, or is a modelling node).
bool node_can_be_parent(const VBTreeView& tree, std::int32_t node, const ItemList& items, std::int32_t filter);
// Copies `node`, its following siblings and their subtrees under the destination
// parent, keeping only the nodes that can be parents.
void copy_tree_to_control(const VBTreeView& source, const ItemList& items, std::int32_t node, VBTreeView& destination,
                          std::int32_t destination_parent, std::int32_t relation);

// ---- copying, deleting, renaming ---------------------------------------------------

// Copies node and its subtree into the destination tree at the place given by the
// relative node and relation; new_node = the copy of node (0 when node itself is not
// copied: a fixed item or a node without an item).
void copy_tree_nodes(const VBTreeView& source, const ItemList& items, std::int32_t node, VBTreeView& destination,
                     std::int32_t relative, std::int32_t relation, std::int32_t& new_node);
// Deletes the item's node with its subtree, frees the items of the deleted nodes
// and validates; item -1 after a failure.
void delete_item_subtree(VBTreeView& tree, ItemList& items, VBTreeView& scratch, std::int32_t& item,
                         std::int32_t& status);
void delete_node_subtree(VBTreeView& tree, ItemList& items, VBTreeView& scratch, std::int32_t node,
                         std::int32_t& status);
// Renames the item and its node unless a sibling carries the new name; status -1 then.
void rename_tree_item(VBTreeView& tree, std::int32_t item, const std::string& old_name, const std::string& new_name,
                      std::int32_t& status);
// An anchor node next to the node, its key and the AddNode relation that puts a
// node back at the node's place.
void find_node_to_swap(const VBTreeView& tree, std::int32_t node, std::int32_t& anchor, std::string& anchor_key,
                       std::int32_t& relation);

// ---- creating and moving ------------------------------------------------------------

// Makes a new empty node item at a place and with a name chosen in the add-node
// dialog. Returns at once while the busy flag is set.
void OGL_TreeView_List_create_new_node(VBTreeView& tree, ItemList& items, VBTreeView& scratch, std::int32_t& owner,
                                       std::string& name, std::int32_t& status);
// Moves a node with its subtree under a new owner (chosen in the dialog when
// new_parent is below 0) or before a sibling. Returns at once while the busy flag is
// set. A failure puts the tree back as it was.
void OGL_TreeView_List_move_node_to_new_parent(VBTreeView& tree, ItemList& items, VBTreeView& scratch,
                                               std::int32_t& node, std::int32_t& new_parent, std::int32_t& sibling,
                                               std::int32_t& status);

} // namespace OpenGL_treeview_list
