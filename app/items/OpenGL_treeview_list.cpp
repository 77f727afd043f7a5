/*
 * Ties the nodes of the tree control to the slots of the item list and keeps the two in step. The
 * link is the node key, the item's index as text, which add_item_to_tree writes and node_of_item
 * and item_of_node translate in either direction. The tree has the last word on structure:
 * validate_model_tree_list copies parents, child counts and paths from it into the items and frees
 * model items that have no node. update_tree_item joins the parts: it deletes a same-named child,
 * validates, takes a slot, fills it and adds the node. Lookups report failure by their return
 * value, while the editing routines show a message.
 */
#include "app/items/OpenGL_treeview_list.h"

#include <exception>
#include <stdexcept>

#include "app/items/OpenGL_display_list.h"
#include "base/BasicNumbers.h"
#include "controls/treeview/VBTreeView.h"
#include "platform/UiServices.h"

namespace OpenGL_treeview_list {

namespace {

QString key_of(int32_t item) { return QString::number(item); }

// Item names are stored padded with blanks, so both sides of a comparison are trimmed as well as
// put in upper case.
std::string comparable(const std::string& text) { return base::UCase(base::Trim(text)); }

void show_fault(const char* prefix, const std::exception& fault) {
    platform::ui().message_box(std::string(prefix) + fault.what(), platform::vbOKOnly, "");
}

// Node 0 stands for the tree's invisible root: its children are the top-level
// nodes, which the control answers through NodeRoot and the sibling chain.
int32_t first_child(const VBTreeView& tree, int32_t node) { return node == 0 ? tree.NodeRoot() : tree.NodeChild(node); }

// The root level has no node to ask, so its nodes are counted along the sibling chain.
int32_t child_count(const VBTreeView& tree, int32_t node) {
    if (node != 0) return tree.NodeChildren(node);
    int32_t count = 0;
    for (int32_t n = tree.NodeRoot(); n > 0; n = tree.NodeNextSibling(n)) ++count;
    return count;
}

} // namespace

int32_t node_of_item(const VBTreeView& tree, int32_t item) {
    if (item <= 0) return 0;
    int32_t status = 0;
    const int32_t node = tree.GetKeyNode(key_of(item), &status);
    // A missing key must not give 0, because callers take 0 as the root and would search or add
    // there instead.
    return status == 0 && node > 0 ? node : -1;
}

int32_t item_of_node(const VBTreeView& tree, int32_t node) {
    if (node <= 0) return -1;
    bool ok = false;
    const int32_t item = tree.GetNodeKey(node).trimmed().toInt(&ok);
    // A failed conversion yields 0, which would read as the root, so the ok flag decides.
    return ok ? item : -1;
}

int32_t item_child_count(const VBTreeView& tree, int32_t item) {
    const int32_t node = node_of_item(tree, item);
    return node < 0 ? 0 : child_count(tree, node);
}

int32_t find_child_by_text(const VBTreeView& tree, int32_t node, const std::string& text) {
    if (node < 0) return -1;
    const std::string wanted = comparable(text);
    for (int32_t child = first_child(tree, node); child > 0; child = tree.NodeNextSibling(child))
        if (comparable(tree.NodeText(child).toStdString()) == wanted) return child;
    return -1;
}

int32_t find_child_by_name(const VBTreeView& tree, int32_t parent_item, const std::string& name) {
    // Without this test node_of_item would answer 0 for a negative parent and the root level would
    // be searched.
    if (parent_item < 0) return -1;
    const int32_t parent = node_of_item(tree, parent_item);
    if (parent < 0) return -1;
    const int32_t child = find_child_by_text(tree, parent, name);
    return child < 0 ? -1 : item_of_node(tree, child);
}

// The first pass brings the items in line with their nodes, and the second frees those the tree no
// longer holds.
void validate_model_tree_list(VBTreeView& tree, ThreeD_Graphic_Item_List& items) {
    try {
        for (int32_t n = 1; n <= tree.NodeCount(); ++n) {
            const int32_t item = item_of_node(tree, n);
            // A key that names no item stops the work before the second pass, so nothing is freed
            // on the strength of a tree that does not match the list.
            if (item < 0 || static_cast<size_t>(item) >= items.size()) throw std::out_of_range("Subscript out of range");
            ThreeD_Graphic_Item& it = items[static_cast<size_t>(item)];
            it.NumChildren = tree.NodeChildren(n);
            it.PathName = "\\" + tree.NodeFullPath(n).toString().toStdString();
            const int32_t parent = tree.NodeParent(n);
            it.ChildOf = parent > 0 ? item_of_node(tree, parent) : 0;
        }
        // Slots below kFirstModelItem are kept even without a node, and a negative ChildOf marks a
        // slot to be passed over.
        for (size_t i = OpenGL_display_list::kFirstModelItem; i < items.size(); ++i)
            if (items[i].ChildOf >= 0 && node_of_item(tree, static_cast<int32_t>(i)) <= 0)
                OpenGL_display_list::free_item(items, OpenGL_display_list::state().textures, static_cast<int32_t>(i));
    } catch (const std::exception& fault) {
        show_fault("An error occurred while validating the model tree list: ", fault);
    }
}

void add_item_to_tree(VBTreeView& tree, ThreeD_Graphic_Item_List& items, int32_t parent_item, int32_t item,
                      int32_t& status) {
    try {
        // A negative index becomes a huge size_t, so at() throws for it just as for one past the
        // end.
        ThreeD_Graphic_Item& it = items.at(static_cast<size_t>(item));
        if (it.ChildOf < 0) it.ChildOf = 0;
        if (parent_item < 0) parent_item = 0;
        // The node hangs under the item's own ChildOf; parent_item only names the item whose
        // NumChildren is refreshed below. Callers must therefore set ChildOf first.
        const int32_t relative = node_of_item(tree, it.ChildOf);
        if (relative < 0) throw std::out_of_range("the parent item has no node");
        const int32_t node = tree.AddNode(relative, VBTreeView::rLast, key_of(item),
                                          QString::fromStdString(base::Trim(it.Name)));
        if (node <= 0) throw std::runtime_error("the tree refused the node");
        tree.setNodeChecked(node, true);
        tree.EnsureVisible(node);
        if (parent_item > 0) items.at(static_cast<size_t>(parent_item)).NumChildren = item_child_count(tree, parent_item);
        it.PathName = tree.NodeFullPath(node).toString().toStdString();
        status = 0;
    } catch (const std::exception& fault) {
        show_fault("An error occurred while adding the item to the tree: ", fault);
        status = -1;
    }
}

void update_tree_item(VBTreeView& tree, ThreeD_Graphic_Item_List& items, int16_t type, int32_t parent_item,
                      const std::string& name, int32_t& slot, int32_t& status) {
    try {
        slot = -1;
        // A parent below 1 means the root level. A parent without a node gives -1: the search then
        // finds nothing, and add_item_to_tree reports the failure.
        const int32_t parent_node = parent_item < 1 ? 0 : node_of_item(tree, parent_item);
        const int32_t same = find_child_by_text(tree, parent_node, name);
        if (same > 0) {
            tree.DeleteNode(same);
            // Frees the replaced item before a slot is sought, so its slot is available again and
            // no item stays behind without a node.
            validate_model_tree_list(tree, items);
        }
        slot = OpenGL_display_list::allocate_item_slot(items);
        // Slot 0 means that none was free; a same-named child has already been removed by then.
        if (slot == 0) {
            status = -1;
            return;
        }
        ThreeD_Graphic_Item& it = items.at(static_cast<size_t>(slot));
        // The name is cut or padded to exactly kNameLength characters; add_item_to_tree trims the
        // blanks again for the label.
        it.Name = name.substr(0, ThreeD_Graphic_Item::kNameLength);
        it.Name.resize(ThreeD_Graphic_Item::kNameLength, ' ');
        it.Type = type;
        it.NumChildren = 0;
        // Set before the node is added, since add_item_to_tree places it by this field and turns a
        // negative value into 0.
        it.ChildOf = parent_item;
        it.Expanded = -1;
        it.Show = -1;
        OpenGL_display_list::init_item_graphics(it);
        OpenGL_display_list::init_item_lighting(it);
        // A node the tree refused is reported: the item without a node goes at the
        // next validation.
        add_item_to_tree(tree, items, parent_item, slot, status);
    } catch (const std::exception& fault) {
        show_fault("An error occurred while updating the item name: ", fault);
        status = -1;
    }
}

} // namespace OpenGL_treeview_list
