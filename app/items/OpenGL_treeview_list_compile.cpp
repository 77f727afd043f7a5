// Compiling the display lists of the checked leaves of a model-tree node, and the
// naming of new geometry items through the tree.
#include "app/items/OpenGL_display_list_compiler.h"
#include "app/items/OpenGL_display_list_naming.h"
#include "app/items/OpenGL_treeview_list.h"
#include "app/items/OpenGL_treeview_list_copy.h"
#include "controls/treeview/VBTreeView.h"
#include "platform/UiServices.h"

#include <exception>
#include <stdexcept>

namespace OpenGL_treeview_list {

namespace {

// Compiles the display list of one leaf's item. The item is found through the node's key, and an
// item that already has a list or holds no binary data is left untouched.
void compile_node_item(const VBTreeView& tree, std::int32_t node, items::ProgressBar* progress_bar) {
    const std::int32_t index = item_of_node(tree, node);
    ThreeD_Graphic_Item& item = OpenGL_display_list::item_at(OpenGL_display_list::item_list(), index);
    if (item.glNumber >= 1 || item.BinaryDataLength <= 0) return;
    std::int32_t status = 0;
    OpenGL_display_list::compile_item_list(item, 0, progress_bar, status);
    // Set back to 0 whatever status the compile gave.
    item.ReadPosition = 0;
}

// Walks the checked part of the subtree depth first. Every level of the recursion has its own
// handler, so a failure inside a child's subtree is told there and the loop above goes on with the
// next sibling. A failure in a leaf compiled directly by this loop ends the loop for the siblings
// after it.
void compile_below(const VBTreeView& tree, std::int32_t node, items::ProgressBar* progress_bar) {
    try {
        if (node_checked_through_ancestors(tree, node) == 0) return;
        // A start node without children is itself the leaf to compile; the loop below would find
        // nothing.
        if (tree.NodeChildren(node) <= 0) {
            compile_node_item(tree, node, progress_bar);
            return;
        }
        for (std::int32_t child = tree.NodeChild(node); child > 0; child = tree.NodeNextSibling(child)) {
            if (!tree.NodeChecked(child)) continue;
            if (tree.NodeChildren(child) > 0)
                compile_below(tree, child, progress_bar);
            else
                compile_node_item(tree, child, progress_bar);
        }
    } catch (const std::exception& e) {
        platform::ui().message_box(std::string("An error occurred while compiling the checked items: ") + e.what(),
                                   platform::vbOKOnly, "");
    }
}

} // namespace

void compile_checked_items(const VBTreeView& tree, std::int32_t node, items::ProgressBar* progress_bar) {
    compile_below(tree, node, progress_bar);
}

} // namespace OpenGL_treeview_list

namespace OpenGL_display_list {

namespace {

constexpr std::int32_t kAnswerNo = 7;
constexpr std::int16_t kPlainNode = 0;
constexpr const char* kPartPrefix = "Polygon ";

} // namespace

// Finds or makes the item called name under parent, then adds a numbered part below it: item
// receives the holder's index, target the part's. A holder that already has children is reused,
// one with geometry but no children is moved down a level, and an empty one is replaced through
// update_tree_item.
void new_item_name(VBTreeView& tree, VBTreeView& copy_tree, std::int32_t answer, std::int32_t parent,
                   const std::string& name, std::int32_t& item, std::int32_t part_count, std::int32_t first_number,
                   std::int16_t type, std::int32_t& target, std::string& part_name, std::int32_t& status) {
    using namespace OpenGL_treeview_list;
    try {
        ItemList& items = item_list();
        status = 0;
        const std::int32_t found = find_child_by_name(tree, parent, name);
        if (found < 0) {
            update_tree_item(tree, items, type, parent, name, item, status);
        } else if (answer == kAnswerNo) {
            // Status stays 0 here, so only item -1 tells the caller that nothing was made; target
            // and part_name keep their values.
            item = -1;
            return;
        } else {
            ThreeD_Graphic_Item& existing = item_at(items, found);
            if (existing.NumChildren > 0) {
                item = found;
            } else if (existing.BinaryDataLength > 0) {
                // The item with geometry goes under a new empty item of its name.
                const std::int32_t node = node_of_item(tree, found);
                copy_tree.Clear();
                copy_tree.setCheckBoxes(true);
                copy_subtree(tree, items, node, copy_tree, 0, VBTreeView::rnext);
                // The old node must be gone before update_tree_item runs. Otherwise that would
                // find the same name, delete the node itself and validate, which frees the item
                // whose geometry is being kept.
                tree.DeleteNode(node);
                update_tree_item(tree, items, kPlainNode, parent, name, item, status);
                if (status != 0 || item <= 0) throw std::runtime_error("the new parent item could not be made");
                // Node 1 is the copy's root, since copy_tree was cleared first. Its key still
                // names the old item, so validation finds a node for it and sets its new parent
                // and path.
                copy_subtree(copy_tree, items, 1, tree, node_of_item(tree, item), VBTreeView::rLast);
                validate_model_tree_list(tree, items);
            } else {
                update_tree_item(tree, items, type, parent, name, item, status);
            }
        }
        if (status != 0 || item <= 0) return;
        // Takes the first free number from the start value: with "Polygon 1" and "Polygon 2"
        // present and a part_count of 1, n ends at 3.
        std::int32_t n = part_count >= 2 ? first_number : 1;
        while (find_child_by_name(tree, item, kPartPrefix + std::to_string(n)) >= 0) ++n;
        part_name = kPartPrefix + std::to_string(n);
        update_tree_item(tree, items, kPolygonKind, item, part_name, target, status);
    } catch (const std::exception& e) {
        platform::ui().message_box(std::string("An error occurred while creating the name for the new item: ") +
                                       e.what(),
                                   platform::vbOKOnly, "");
        status = -1;
    }
}

} // namespace OpenGL_display_list
