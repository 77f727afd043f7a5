// Creating a new node item and moving a node with its subtree, the two user
// operations of the model tree that run under the busy flag. Both identify nodes by
// their keys across the deletions they make, re-create moved nodes from the scratch
// tree and end with a validation. A failure is reported with the number of the
// stage at which it happened.
#include "app/items/OpenGL_treeview_list.h"

#include "app/foundation/Module_debug.h"
#include "app/items/OpenGL_treeview_list_copy.h"
#include "app/items/OpenGL_treeview_list_text.h"
#include "common/foundation/ProgramState.h"
#include "controls/treeview/VBTreeView.h"
#include "platform/UiServices.h"

#include <exception>
#include <stdexcept>

namespace OpenGL_treeview_list {

namespace {

// The caller builds the message string before the level is tested, so a call costs that much even
// with tracing off.
void trace(const std::string& message) {
    if (Module_debug::state().debug_level > 0) Module_debug::write_debug_trace(Module_debug::kAppendLine, message);
}

// The node of a key in the tree; a key the tree no longer holds is a failure.
std::int32_t node_of_key(const VBTreeView& tree, const QString& key) {
    std::int32_t status = 0;
    const std::int32_t node = tree.GetKeyNode(key, &status);
    if (status != 0) throw std::runtime_error("the tree holds no node with the key " + key.toStdString());
    return node;
}

// Fixed items are recognised by node number alone: they hold nodes 1 to kFixedItemCount. Node 0,
// the root level, is not one of them, so it stays a valid parent.
bool is_fixed_item_node(std::int32_t node) { return node >= 1 && node <= OpenGL_display_list::kFixedItemCount; }

} // namespace

// Asks for a parent and a name, then adds the item through update_tree_item. owner is both passed
// in and overwritten with the choice, 0 meaning the root level. A refusal or failure after the
// busy test gives status -1; a call made while the busy flag is set returns with status, owner and
// name untouched.
void OGL_TreeView_List_create_new_node(VBTreeView& tree, ItemList& items, VBTreeView& scratch, std::int32_t& owner,
                                       std::string& name, std::int32_t& status) {
    if (program::state().busy_flag != program::kFalse) return;
    program::BusyScope busy;
    // Declared outside the try so that the handler can report it: 0 choosing, 1 checking the
    // choice, 6 creating, 7 validating.
    std::int32_t stage = 0;
    try {
        scratch.Clear();
        select_parent_and_name(1, "", owner, name, owner, tree, status);
        if (status >= 0 && owner >= 0 && !name.empty()) {
            stage = 1;
            // A fixed item takes no children, so choosing one as the owner is refused without a
            // message.
            if (is_fixed_item_node(owner)) {
                status = -1;
            } else if (find_child_by_text(tree, owner, name) > 0) {
                platform::ui().message_box("The specified item already exists", platform::vbOKOnly, "");
                status = -1;
            } else {
                stage = 6;
                // item_of_node answers -1 for node 0, so the root level has to be turned into
                // parent item 0 here.
                const std::int32_t parent_item = owner > 0 ? item_of_node(tree, owner) : 0;
                std::int32_t slot = -1;
                update_tree_item(tree, items, 0, parent_item, name, slot, status);
                trace("OGL_TreeView_List_create_new_node created item " + std::to_string(slot) + " \"" + name + "\"");
                stage = 7;
                validate_model_tree_list(tree, items);
            }
        } else {
            status = -1;
        }
    } catch (const std::exception& e) {
        platform::ui().message_box("An error occurred in Create new node at stage " + std::to_string(stage) +
                                       " while creating the new node: " + e.what(),
                                   platform::vbOKOnly, "");
        status = -1;
    }
    trace("OGL_TreeView_List_create_new_node exit");
}

// node, new_parent and sibling are updated as the tree changes. A negative new_parent makes the
// user choose, 0 is the root level, and a sibling of 1 or more asks for the place just before that
// node. node is -1 once the original has been deleted, so the caller cannot go on using its old
// number.
void OGL_TreeView_List_move_node_to_new_parent(VBTreeView& tree, ItemList& items, VBTreeView& scratch,
                                               std::int32_t& node, std::int32_t& new_parent, std::int32_t& sibling,
                                               std::int32_t& status) {
    if (program::state().busy_flag != program::kFalse) return;
    program::BusyScope busy;
    std::int32_t stage = 0;
    // Where the node stood, to put it back should a step fail after its deletion.
    bool deleted = false;
    std::string home_key;
    std::int32_t home_relation = VBTreeView::rfirst;
    try {
        const std::string name = base::Trim(tree.NodeText(node).toStdString());
        // Taken while the number is still good: the overwrite below can delete another node, after
        // which only the key finds this one again.
        const QString node_key = tree.GetNodeKey(node);
        bool go_on = true;
        if (new_parent < 0) {
            stage = 1;
            std::string chosen_name = name;
            std::int32_t chosen = -1;
            select_parent_and_name(0, "Select the new Owner node for this item", node, chosen_name, chosen, tree,
                                   status);
            if (status < 0) {
                go_on = false;
            } else {
                stage = 2;
                new_parent = chosen;
                // Choosing the node itself or the parent it already has is no move, so the tree is
                // left alone.
                if (chosen == node || chosen == tree.NodeParent(node)) go_on = false;
                // The choice names a parent only, so a sibling passed in by the caller no longer
                // applies.
                sibling = -1;
            }
        }
        if (go_on) {
            if (is_fixed_item_node(new_parent)) new_parent = 0;
            stage = 3;
            // An empty key stands for the root level here, and for no sibling in the next line.
            // The lookups after each deletion skip empty keys, because node_of_key would throw on
            // them.
            QString parent_key = new_parent >= 1 ? tree.GetNodeKey(new_parent) : QString();
            QString sibling_key = sibling >= 1 ? tree.GetNodeKey(sibling) : QString();
            // A target below the moved node would be deleted along with it, so this is refused
            // while the tree is still unchanged.
            if (tree.NodeChildren(node) > 0 && node_is_ancestor(tree, node, new_parent) != 0) {
                platform::ui().message_box("You cannot move the item to be a child of itself", platform::vbOKOnly, "");
                go_on = false;
            }
            if (go_on) {
                stage = 4;
                const std::int32_t same_named = find_child_by_text(tree, new_parent, name);
                if (same_named > 0) {
                    // The name search can meet the moved node itself when it stays under the same
                    // parent. Without a sibling there is nothing to do; with one, the move goes on
                    // as a reordering.
                    if (same_named == node) {
                        if (sibling == -1) {
                            status = 0;
                            trace("OGL_TreeView_List_move_node_to_new_parent exit");
                            return;
                        }
                    } else if (platform::ui().message_box(
                                   "The specified parent node already has a child with the same name as the item "
                                   "being moved. Overwite?",
                                   platform::vbYesNo, "") == platform::vbNo) {
                        go_on = false;
                    } else {
                        trace("ThreeD_Graphic_Item_List_move_node_to_new_parent delete hNode: " +
                              std::to_string(same_named));
                        stage = 6;
                        // Placed before the child it overwrites: it takes that child's place.
                        if (sibling == same_named) {
                            // With children A, B and C, where B is both overwritten and the
                            // sibling, the anchor passes to C, so the moved node lands between A
                            // and C. This must be read before B is deleted.
                            const std::int32_t next = tree.NodeNextSibling(same_named);
                            sibling_key = next >= 1 ? tree.GetNodeKey(next) : QString();
                            sibling = next >= 1 ? next : -1;
                        }
                        std::int32_t ignored = 0;
                        delete_node_subtree(tree, items, scratch, same_named, ignored);
                        // The deletion makes earlier node numbers unreliable, so node, parent and
                        // sibling are all looked up again by key.
                        node = node_of_key(tree, node_key);
                        if (!parent_key.isEmpty()) new_parent = node_of_key(tree, parent_key);
                        if (!sibling_key.isEmpty()) sibling = node_of_key(tree, sibling_key);
                    }
                }
            }
            if (go_on) {
                stage = 7;
                std::int32_t anchor = 0;
                // Must run before the deletion, while the node still has a place to record. The
                // handler at the end uses the key and relation to put the subtree back.
                find_node_to_swap(tree, node, anchor, home_key, home_relation);
                // The scratch tree must be empty so that the copied subtree starts at its node 1,
                // which both later copies read from.
                scratch.Clear();
                copy_subtree(tree, items, node, scratch, 0, VBTreeView::rnext);
                scratch.EnsureVisible(1);
                scratch.SetRedrawMode(true);
                // Read now because node is gone after the next line; it later decides between
                // first and last place under the new parent.
                const bool had_children = tree.NodeChildren(node) > 0;
                tree.DeleteNode(node);
                // From here until the copy back succeeds, the subtree stands only in the scratch
                // tree, and a failure has to restore it.
                deleted = true;
                node = -1;
                if (!parent_key.isEmpty()) new_parent = node_of_key(tree, parent_key);
                if (!sibling_key.isEmpty()) sibling = node_of_key(tree, sibling_key);
                std::int32_t relative = 0;
                std::int32_t relation = VBTreeView::rLast;
                if (sibling >= 1) {
                    // Nothing may be placed before or among the fixed items, so such a sibling is
                    // replaced by the first node after them.
                    if (sibling <= OpenGL_display_list::kFixedItemCount)
                        sibling = tree.NodeNextSibling(OpenGL_display_list::kFixedItemCount);
                    stage = 8;
                    relative = sibling;
                    relation = VBTreeView::rPrevious;
                    if (sibling <= 0) {
                        // Nothing follows the fixed items: the node goes after them.
                        relative = OpenGL_display_list::kFixedItemCount;
                        relation = VBTreeView::rnext;
                    }
                } else if (new_parent < 1) {
                    stage = 11;
                    // At the root level without a sibling, the node goes right after the last
                    // fixed item, or is anchored at 0 when the tree holds fewer nodes than that.
                    relative = tree.NodeCount() >= OpenGL_display_list::kFixedItemCount
                                   ? OpenGL_display_list::kFixedItemCount
                                   : 0;
                    relation = VBTreeView::rnext;
                } else if (!had_children) {
                    // Without a sibling, a childless node becomes the last child of the new
                    // parent, while a node with children becomes the first.
                    stage = 10;
                    relative = new_parent;
                    relation = VBTreeView::rLast;
                } else {
                    stage = 9;
                    relative = new_parent;
                    relation = VBTreeView::rfirst;
                }
                copy_subtree(scratch, items, 1, tree, relative, relation);
                // Cleared before the validation: if that fails, the subtree is already in the tree
                // and restoring it would add a second copy.
                deleted = false;
                trace("ThreeD_Graphic_Item_List_move_node_to_new_parent ThreeD_Graphic_Item_List_validate");
                stage = 12;
                validate_model_tree_list(tree, items);
            }
        }
    } catch (const std::exception& e) {
        std::string restored;
        // When this is false the node is still in the tree or has already been copied to its new
        // place, so only the message remains to be shown.
        if (deleted) {
            // The moved subtree stands only in the scratch tree: put it back where it was.
            try {
                const std::int32_t anchor = home_key.empty() ? 0 : node_of_key(tree, QString::fromStdString(home_key));
                copy_subtree(scratch, items, 1, tree, anchor, home_relation);
                validate_model_tree_list(tree, items);
                restored = " The item was left where it was.";
            } catch (const std::exception& again) {
                restored = std::string(" The item could not be put back: ") + again.what();
                validate_model_tree_list(tree, items);
            }
        }
        platform::ui().message_box("An error occurred in Move Node at stage " + std::to_string(stage) +
                                       " while moving the node to the new location: " + e.what() + restored,
                                   platform::vbOKOnly, "");
        // The move counts as failed even when the item was put back successfully.
        status = -1;
    }
    trace("OGL_TreeView_List_move_node_to_new_parent exit");
}

} // namespace OpenGL_treeview_list
