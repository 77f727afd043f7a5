#pragma once
// The subtree copy behind copy_tree_nodes, for the editing operations that must
// know whether it succeeded: it throws std::runtime_error when the destination tree
// does not take a node, instead of reporting the failure itself.
#include "app/items/OpenGL_display_list_items.h"

#include <cstdint>

class VBTreeView;

namespace OpenGL_treeview_list {

// Copies node and its subtree into `destination` at the place given by `relative`
// and `relation` (relative 0: the root level); returns the copy of node, 0 when
// node itself is not copied (a fixed item or a node without an item).
std::int32_t copy_subtree(const VBTreeView& source, const OpenGL_display_list::ItemList& items, std::int32_t node,
                          VBTreeView& destination, std::int32_t relative, std::int32_t relation);

} // namespace OpenGL_treeview_list
