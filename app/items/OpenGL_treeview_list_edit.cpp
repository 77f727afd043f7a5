// Editing the model tree by whole subtrees: copying a subtree into another tree,
// deleting a subtree with its items, renaming a node, and finding the place a node
// stands at. The tree control renumbers its nodes after every deletion, so nodes are
// found again through their keys (the item indexes) across each change.
#include "app/items/OpenGL_treeview_list.h"

#include "app/items/OpenGL_treeview_list_copy.h"
#include "app/items/OpenGL_treeview_list_text.h"
#include "controls/treeview/VBTreeView.h"
#include "platform/UiServices.h"

#include <exception>
#include <stdexcept>

namespace OpenGL_treeview_list {


// Copies depth first and passes the source keys on unchanged, so the copied nodes refer to the
// same items and no item is duplicated. Where the node itself is not copied, its children are
// still visited and go under relative instead.
std::int32_t copy_subtree(const VBTreeView& source, const ItemList& items, std::int32_t node, VBTreeView& destination,
                          std::int32_t relative, std::int32_t relation) {
    std::int32_t parent = relative;
    std::int32_t copy = 0;
    if (node > 0 && item_of_node(source, node) > OpenGL_display_list::kFixedItemCount) {
        // Relative node 0 stands for the root level, where "next to" means "last".
        const std::int32_t placed_relation =
            relative == 0 && (relation == VBTreeView::rnext || relation == VBTreeView::rPrevious) ? VBTreeView::rLast
                                                                                                  : relation;
        copy = destination.AddNode(relative, placed_relation, source.GetNodeKey(node), source.NodeText(node));
        if (copy <= 0)
            throw std::runtime_error("the tree did not take the node \"" + source.NodeText(node).toStdString() + "\"");
        destination.EnsureVisible(copy);
        destination.setNodeChecked(copy, source.NodeChecked(node));
        parent = copy;
    }
    if (source.NodeChildren(node) <= 0) return copy;
    // The first copied child is added last under parent, and each later one next to the copy
    // before it, which keeps the source order: for A, B, C, B goes next to A and C next to B. A
    // child that returns 0 leaves previous as it was.
    std::int32_t previous = 0;
    for (std::int32_t child = source.NodeChild(node); child > 0; child = source.NodeNextSibling(child)) {
        const std::int32_t child_copy = previous > 0 ? copy_subtree(source, items, child, destination, previous,
                                                                    VBTreeView::rnext)
                                                     : copy_subtree(source, items, child, destination, parent,
                                                                    VBTreeView::rLast);
        if (child_copy > 0) previous = child_copy;
    }
    // Expanding waits until the children are in place, because the tree control ignores it on a
    // node that has none.
    if (source.NodeExpanded(node)) destination.Expand(parent);
    return copy;
}

// Reports a failure instead of passing it on. new_node is assigned only when the whole copy
// succeeds, so after a failure it keeps its earlier value, while nodes already added stay in the
// destination.
void copy_tree_nodes(const VBTreeView& source, const ItemList& items, std::int32_t node, VBTreeView& destination,
                     std::int32_t relative, std::int32_t relation, std::int32_t& new_node) {
    try {
        new_node = copy_subtree(source, items, node, destination, relative, relation);
    } catch (const std::exception& e) {
        show_failure("An error occurred while copying the nodes: ", e);
    }
}

namespace {

// Copies the node's subtree into the cleared scratch tree, deletes it from the tree,
// frees the items of the copied nodes and validates (so that items the copy did not
// hold are freed too).
void delete_subtree_of_node(VBTreeView& tree, ItemList& items, VBTreeView& scratch, std::int32_t node,
                            std::int32_t& status) {
    scratch.Clear();
    scratch.setCheckBoxes(true);
    scratch.SetRedrawMode(true);
    // The copy comes before the deletion because its keys are the record of which items to free.
    // If it throws, the tree and the items have not been changed yet.
    copy_subtree(tree, items, node, scratch, 0, VBTreeView::rnext);
    scratch.EnsureVisible(1);
    scratch.SetRedrawMode(true);
    tree.DeleteNode(node);
    const std::int32_t copied = scratch.NodeCount();
    for (std::int32_t i = 1; i <= copied; ++i)
        OpenGL_display_list::free_item(items, OpenGL_display_list::texture_style_table(), item_of_node(scratch, i));
    (void)status;  // the validation sets no status
    // Runs after the deletion so that the remaining items get their child counts, parents and
    // paths from the tree as it now stands.
    validate_model_tree_list(tree, items);
}

} // namespace

// Deletes by item index. An index of 0 or less, or an item without a node, returns with nothing
// changed; an exception that reaches this handler sets item to -1 and shows no message.
void delete_item_subtree(VBTreeView& tree, ItemList& items, VBTreeView& scratch, std::int32_t& item,
                         std::int32_t& status) {
    try {
        if (item <= 0) return;
        const std::int32_t node = node_of_item(tree, item);
        if (node <= 0) return;
        delete_subtree_of_node(tree, items, scratch, node, status);
    } catch (const std::exception&) {
        item = -1;
    }
}

// Deletes by node number. The tree renumbers its nodes on deletion, so node numbers held by the
// caller must be looked up again afterwards.
void delete_node_subtree(VBTreeView& tree, ItemList& items, VBTreeView& scratch, std::int32_t node,
                         std::int32_t& status) {
    try {
        if (node <= 0) return;
        delete_subtree_of_node(tree, items, scratch, node, status);
    } catch (const std::exception&) {
        // Ends silently.
    }
}

// Renames the node and its item together. A blank name, or one that a sibling already has, gives
// status -1 without a message and before anything is changed.
void rename_tree_item(VBTreeView& tree, std::int32_t item, const std::string& old_name, const std::string& new_name,
                      std::int32_t& status) {
    try {
        if (base::Trim(new_name).empty()) {
            status = -1;
            return;
        }
        const std::int32_t node = node_of_item(tree, item);
        const QString wanted = comparable_label(QString::fromStdString(new_name));
        // When old and new names compare equal, the siblings are not searched, so a change that
        // comparable_label does not distinguish is accepted.
        if (wanted != comparable_label(QString::fromStdString(old_name))) {
            for (std::int32_t sibling = tree.NodeFirstSibling(node); sibling > 0;
                 sibling = tree.NodeNextSibling(sibling)) {
                // The walk starts at the first sibling and so meets the node itself, which must
                // not count as a duplicate.
                if (sibling != node && comparable_label(tree.NodeText(sibling)) == wanted) {
                    status = -1;
                    return;
                }
            }
        }
        // The node's text is set before the full path is read below, since the path is built from
        // the node texts.
        tree.setNodeText(node, QString::fromStdString(new_name));
        ThreeD_Graphic_Item& record = OpenGL_display_list::item_at(OpenGL_display_list::item_list(), item);
        record.set_name(new_name);
        record.PathName = tree.NodeFullPath(node).toString().toStdString();
        // The paths of all items below contain the renamed text, so they are rebuilt too.
        if (tree.NodeChildren(node) > 0) regenerate_path_names(tree, item);
        status = 0;
    } catch (const std::exception& e) {
        show_failure("An error occurred while updating the item name: ", e);
        status = -1;
    }
}

// Describes where a node stands as an anchor and a relation to it. Among siblings A, B, C, the
// place of B is next to A, and that of A is first under their parent. The anchor's key is returned
// as well, because its node number may change when nodes are deleted.
void find_node_to_swap(const VBTreeView& tree, std::int32_t node, std::int32_t& anchor, std::string& anchor_key,
                       std::int32_t& relation) {
    try {
        if (tree.NodeFirstSibling(node) == node) {
            relation = VBTreeView::rfirst;
            anchor = tree.NodeParent(node);
            anchor_key = tree.GetNodeKey(anchor).toStdString();
            return;
        }
        anchor = tree.NodePreviousSibling(node);
        if (anchor <= 0) anchor = tree.NodePrevious(node);
        if (anchor > 0) {
            relation = VBTreeView::rnext;
            anchor_key = tree.GetNodeKey(anchor).toStdString();
        } else {
            // With no node to stand next to, the place is given as first, with an empty key and an
            // anchor of 0 or less.
            relation = VBTreeView::rfirst;
            anchor_key.clear();
        }
    } catch (const std::exception& e) {
        show_failure("An error occurred while locating the node to swap: ", e);
    }
}

} // namespace OpenGL_treeview_list
