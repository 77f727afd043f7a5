// The item-operation buttons under the model tree (Delete, Move, Up, Down) and the
// tree's popup menu: creating, deleting and reloading nodes, the toggles applied to
// every node below the current item, and sharing a texture colour style with the
// parent.
#include "app/mainwindow/frmOpenGL.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QGridLayout>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

#include "app/foundation/EditDataRequest.h"
#include "app/foundation/Form_utility_edit_control.h"
#include "app/interpretation/Module_interpretation_export.h"
#include "app/items/OpenGL_display_list.h"
#include "app/items/OpenGL_treeview_list.h"
#include "app/modelling/NodeActions.h"
#include "app/scene/MainWindowState.h"
#include "app/scene/OutputTransform.h"
#include "app/scene/WorldDisplay.h"
#include "app/view3d/OpenGL_view_reset.h"
#include "base/BasicNumbers.h"
#include "common/foundation/ProgramState.h"
#include "controls/treeview/VBTreeView.h"
#include "platform/UiServices.h"

namespace {

// The order is the index that mnuToggle_Click branches on, and the menu loop runs over exactly
// these 11 entries. A new or moved caption needs the loop bound and that switch changed with it.
constexpr const char* kToggleCaptions[] = {
    "Toggle Display", "Toggle Polygon Mode", "Toggle Smoothness", "Reset Transparency",
    "Reload Model",   "Colour child nodes",  "Shift Object Origin", "Turn All On",
    "Turn All Off",   "Expand All",          "Collapse All",
};

// Valid indexes start at 1 here, so a lookup that yields 0 for "no item" comes back as nullptr.
ThreeD_Graphic_Item* item_at(std::int32_t index) {
    ThreeD_Graphic_Item_List& list = OpenGL_display_list::item_list();
    if (index < 1 || index >= static_cast<std::int32_t>(list.size())) return nullptr;
    return &list[static_cast<std::size_t>(index)];
}

void tell(const std::string& message) { platform::ui().message_box(message, platform::vbOKOnly, ""); }

} // namespace

// Runs before build_interpretation_commands, which puts its frame into this group box and its
// submenu into this pop-up. The action menu_reset_tree_list must already exist.
void frmOpenGL::build_item_operations() {
    Frame_item_operations = new QGroupBox(Picture_display_list);
    Frame_item_operations->setObjectName("Frame_item_operations");
    // Delete, Move, Up and Down along the top row; Animate and Set Axis below them.
    auto* row = new QGridLayout(Frame_item_operations);
    Command_delete_item = new QPushButton("Delete", Frame_item_operations);
    Command_delete_item->setToolTip("Delete the currently selected item");
    row->addWidget(Command_delete_item, 0, 0);
    const char* captions[] = {"Move", "Up", "Down"};
    const char* tips[] = {"Move the currently selected item to a new parent node",
                          "Move the currently selected item up one place in the current list",
                          "Move the currently selected item down one place in the current list"};
    for (int i = 0; i < 3; ++i) {
        // A reference to the member pointer, so the new button is stored in Command_move_item
        // itself.
        QPushButton*& button = Command_move_item[static_cast<std::size_t>(i)];
        button = new QPushButton(captions[i], Frame_item_operations);
        button->setToolTip(tips[i]);
        row->addWidget(button, 0, i + 1);
        connect(button, &QPushButton::clicked, this, [this, i] { Command_move_item_Click(i); });
    }
    connect(Command_delete_item, &QPushButton::clicked, this, &frmOpenGL::Command_delete_item_Click);
    if (auto* panel = qobject_cast<QVBoxLayout*>(Picture_display_list->layout())) panel->addWidget(Frame_item_operations);

    mnuPopUp = new QMenu("Popup Menu", this);
    // The position is the index mnuCreateNode_Click gets: 0 creates, 1 deletes, 2 reloads.
    // Command_delete_item_Click relies on 1 being the deletion.
    const char* create[] = {"Create New Node", "Delete the current Node", "Reload Graphics for Node"};
    for (int i = 0; i < 3; ++i) {
        mnuCreateNode[static_cast<std::size_t>(i)] = mnuPopUp->addAction(create[i]);
        connect(mnuCreateNode[static_cast<std::size_t>(i)], &QAction::triggered, this, [this, i] { mnuCreateNode_Click(i); });
    }
    // The same action that the window already holds is shown here as well. addAction does not take
    // ownership, so its state and handler are shared between both places.
    mnuPopUp->addAction(menu_reset_tree_list);
    mnuPopUp->addSeparator();
    for (int i = 0; i < 4; ++i) {
        mnuNodeAction[static_cast<std::size_t>(i)] = mnuPopUp->addAction(modelling::kNodeActionCaptions[i]);
        connect(mnuNodeAction[static_cast<std::size_t>(i)], &QAction::triggered, this, [this, i] { mnuNodeAction_Click(i); });
    }
    mnuExportNode = mnuPopUp->addAction("Export Node");
    connect(mnuExportNode, &QAction::triggered, this, &frmOpenGL::mnuExportNode_Click);
    mnuPopUp->addSeparator();
    for (int i = 0; i < 11; ++i) {
        mnuToggle[static_cast<std::size_t>(i)] = mnuPopUp->addAction(kToggleCaptions[i]);
        connect(mnuToggle[static_cast<std::size_t>(i)], &QAction::triggered, this, [this, i] { mnuToggle_Click(i); });
    }
    mnuPopUp->addSeparator();
    // The interpretation submenu, built later, goes in before this separator.
    mnuTextureParentSeparator = mnuPopUp->addSeparator();
    const char* texture[] = {"Copy Texture Colour Style to Parent", "Remove Parent Texure Colour Style"};
    for (int i = 0; i < 2; ++i) {
        mnuTextureParent[static_cast<std::size_t>(i)] = mnuPopUp->addAction(texture[i]);
        // Both entries start disabled, because they apply only to an item that meets the
        // conditions in mnuTextureParent_Click.
        mnuTextureParent[static_cast<std::size_t>(i)]->setEnabled(false);
        connect(mnuTextureParent[static_cast<std::size_t>(i)], &QAction::triggered, this,
                [this, i] { mnuTextureParent_Click(i); });
    }
}

void frmOpenGL::Command_delete_item_Click() {
    if (capture_button_click(0)) return;  // Pause while a capture is open
    // Goes through the pop-up's handler, so the button asks the same question and does the same
    // clearing up.
    mnuCreateNode_Click(1);
}

// Index 0 moves the node to a new parent, 1 moves it up and 2 down. Up and Down swap two siblings
// by copying one subtree to a spare tree, deleting it and copying it back before the other.
void frmOpenGL::Command_move_item_Click(int index) {
    // The Delete button has taken number 0, so these three buttons pass 1 to 3.
    if (capture_button_click(index + 1)) return;  // Resume, Extend, Stop while a capture is open
    VBTreeView& tree = *TreeView_display_list;
    const std::int32_t node = tree.SelectedNode();
    QString key;
    try {
        // Nodes 1 to 4 hold the annotation items and keep their places at the head of the tree.
        if (node >= 1 && node <= 4) {
            tell("Annotation items cannot be moved");
        } else if (node > 0) {
            // A node directly below the annotation nodes cannot go up, as it would land among
            // them.
            if (index == 1 && tree.NodePrevious(node) >= 1 && tree.NodePrevious(node) <= 4) {
                platform::ui().beep();
            } else if (index == 2 && tree.NodeNext(node) == 0) {
                platform::ui().beep();
            } else {
                // The node is remembered by key, because its number may change when subtrees are
                // deleted and copied back. The key is set only once a move is tried, so the
                // refusals above leave the selection alone.
                key = tree.GetNodeKey(node);
                if (index == 0) {
                    VBTreeView_copy_node->Clear();
                    std::int32_t moved = node, parent = -1, position = -1, status = 0;
                    OpenGL_treeview_list::OGL_TreeView_List_move_node_to_new_parent(
                        tree, OpenGL_display_list::item_list(), *VBTreeView_copy_node, moved, parent, position, status);
                } else {
                    // Up: the node goes before its previous sibling; Down: the next
                    // sibling goes before the node.
                    const std::int32_t other = index == 1 ? tree.NodePreviousSibling(node) : tree.NodeNextSibling(node);
                    // No sibling on that side means the node is already first or last under its
                    // parent.
                    if (other <= 0) {
                        platform::ui().beep();
                    } else {
                        program::state().busy_flag = program::kTrue;
                        // Take siblings A, B, C with B selected. Up moves B before A and gives B,
                        // A, C. Down moves C before B and gives A, C, B, so both directions need
                        // only an insertion before a node.
                        const std::int32_t moving = index == 1 ? node : other;
                        const std::int32_t anchor_of = index == 1 ? other : node;
                        std::int32_t anchor = 0, relation = 0;
                        std::string anchor_key;
                        // Works out where the subtree goes back in, while both nodes are still in
                        // the tree.
                        OpenGL_treeview_list::find_node_to_swap(tree, anchor_of, anchor, anchor_key, relation);
                        // The spare tree is emptied first, so that the copied subtree starts at
                        // its node 1, where the copy back begins.
                        VBTreeView_copy_node->Clear();
                        std::int32_t copied = 0;
                        OpenGL_treeview_list::copy_tree_nodes(tree, OpenGL_display_list::item_list(), moving,
                                                              *VBTreeView_copy_node, 0, VBTreeView::rLast, copied);
                        // The subtree is deleted only after it has been copied to the spare tree,
                        // which then holds its only tree nodes.
                        tree.DeleteNode(moving);
                        // The anchor is found again by its key, since the number from before the
                        // deletion may now belong to another node. An empty key gives anchor 0.
                        anchor = anchor_key.empty() ? 0 : tree.GetKeyNode(QString::fromStdString(anchor_key));
                        OpenGL_treeview_list::copy_tree_nodes(*VBTreeView_copy_node, OpenGL_display_list::item_list(),
                                                              1, tree, anchor, relation, copied);
                        mainwindow::shell_state().model_changed = -1;
                    }
                }
            }
        }
    } catch (const std::exception& e) {
        tell("An error occurred while preforming the move operation: " + std::string(e.what()));
    }
    // Reached from the refusals, the beeps and the exceptions too, so the flag raised by hand for
    // the swap cannot stay set.
    program::state().busy_flag = program::kFalse;
    Form_Paint();
    setCursor(Qt::CrossCursor);
    if (!key.isEmpty()) {
        const std::int32_t moved = tree.GetKeyNode(key);
        // Selects the moved node again at its new place, so that repeated clicks keep moving the
        // same one.
        if (moved > 0) tree.setSelectedNode(moved);
    }
}

// Index 1 deletes the current node, 2 compiles its graphics again and 0 creates a node. Each of
// them needs a selected node that stands for an item, so creating does nothing when none is
// selected.
void frmOpenGL::mnuCreateNode_Click(int index) {
    VBTreeView& tree = *TreeView_display_list;
    const std::int32_t selected = tree.SelectedNode();
    std::int32_t item = selected > 0 ? OpenGL_treeview_list::item_of_node(tree, selected) : 0;
    if (item <= 0) return;
    try {
        if (index == 1) {
            const ThreeD_Graphic_Item* record = item_at(item);
            const std::string name = record ? base::Trim(record->Name) : std::string();
            // The question comes before the busy flag and the wait cursor are set, so answering No
            // can return at once with nothing to undo.
            if (platform::ui().message_box("Confirm deletion of the current item: " + name, platform::vbYesNo,
                                           "Delete graphic item") != platform::vbYes)
                return;
            program::state().busy_flag = program::kTrue;
            setCursor(Qt::WaitCursor);
            std::int32_t status = 0;
            // Items above 4 go together with everything below them, in the tree and in the list.
            // Items 1 to 4 are only freed in the list and their branch makes no change to the
            // tree.
            if (item > 4) {
                VBTreeView_copy_node->Clear();
                OpenGL_treeview_list::delete_item_subtree(tree, OpenGL_display_list::item_list(), *VBTreeView_copy_node,
                                                          item, status);
                // The deleted item may no longer be referred to as the selected one, and the panel
                // that showed its settings is hidden with it.
                OpenGL_display_list::state().selected_item = -1;
                Frame_node_display->setVisible(false);
            } else {
                OpenGL_display_list::free_item(OpenGL_display_list::item_list(),
                                               OpenGL_display_list::texture_style_table(), item);
            }
            mainwindow::shell_state().model_changed = -1;
        } else if (index == 2) {
            if (ThreeD_Graphic_Item* record = item_at(item)) {
                // The old graphics go first, so that the compile makes new ones from the stored
                // record.
                OpenGL_display_list::delete_item_graphics(*record, 0);
                std::int32_t status = 0;
                OpenGL_display_list::compile_item_list(*record, 0, &progress_bar(), status);
            }
        } else {
            std::int32_t owner = selected;
            // A childless node with graphics cannot take children, so the new node becomes its
            // sibling under the same parent. For nodes 1 to 4 the owner is 0, the top level. In
            // other cases the selected node is the owner.
            if (tree.NodeChildren(selected) == 0 &&
                OpenGL_treeview_list::node_has_graphics(tree, OpenGL_display_list::item_list(), selected) != 0)
                owner = selected <= 4 ? 0 : tree.NodeParent(selected);
            VBTreeView_copy_node->Clear();
            std::string name;
            // The routine leaves the status alone when it does nothing (while the
            // program is busy): only a node it made changes the model.
            std::int32_t status = -1;
            OpenGL_treeview_list::OGL_TreeView_List_create_new_node(tree, OpenGL_display_list::item_list(),
                                                                    *VBTreeView_copy_node, owner, name, status);
            if (status == 0) mainwindow::shell_state().model_changed = -1;
        }
    } catch (const std::exception&) {
    }
    // Also reached after an exception, which is dropped above without a message, so the flag and
    // the cursor are restored on that path as well.
    program::state().busy_flag = program::kFalse;
    Form_Paint();
    setCursor(Qt::CrossCursor);
}

// Exports the current item through the same routine as the Interpretation menu, which passes 0
// where the item goes here.
void frmOpenGL::mnuExportNode_Click() {
    if (program::state().busy_flag != program::kFalse) return;
    OpenGL::reset_mouse_mode();
    const std::int32_t selected = TreeView_display_list->SelectedNode();
    if (selected <= 0) return;
    {
        program::BusyScope busy;
        std::int32_t status = 0;
        Module_interpretation::export_interpretation_items(Module_interpretation::kExportNode, current_item(), status);
        setCursor(Qt::CrossCursor);
    }
}

// Applies one change to the nodes below the current item. Indexes 4 and 5 are finished in their
// own branches, while 3 and 6 first ask for their values, so a cancelled question returns before
// an item is touched.
void frmOpenGL::mnuToggle_Click(int index) {
    if (program::state().busy_flag != program::kFalse || current_item() < 1) return;
    VBTreeView& tree = *TreeView_display_list;
    if (index == 4) {
        setCursor(Qt::WaitCursor);
        // Compiles every item of the model and not only those below the current one.
        OpenGL_display_list::compile_all_items(&progress_bar(), &tree);
        Form_Paint();
        setCursor(Qt::CrossCursor);
        return;
    }
    if (index == 5) {
        apply_cyclic_styles();
        Form_Paint();
        return;
    }
    std::array<double, 3> shift{0, 0, 0};
    float transparency = 0.0f;
    if (index == 6) {
        EditDataRequest& request = edit_data_request();
        request.caption = "Specify the Origin shifts for the graphic objects";
        request.mode = EditDataRequest::kFieldPanel;
        request.count = 3;
        const char* labels[] = {"X Origin Shift", "Y Origin Shift", "Z Origin Shift"};
        // The request's arrays count from 1, so field k goes into shift[k - 1] further down.
        for (int k = 1; k <= 3; ++k) {
            request.kind[k] = EditDataRequest::kNumber;
            request.value[k] = 0.0f;
            request.label[k] = labels[k - 1];
            request.info[k].clear();
            request.minimum[k] = EditDataRequest::kNoLimit;
            request.maximum[k] = EditDataRequest::kNoLimit;
        }
        // Leaving the dialog without kDialogDone returns before the output transform is switched
        // on.
        if (Form_utility_edit_control::show_edit_data(program::kDialogDone, this) != program::kDialogDone) return;
        for (int k = 0; k < 3; ++k) shift[static_cast<std::size_t>(k)] = request.value[k + 1];
        // Absolute values are summed, so shifts of 5 and -5 do not cancel out and pass for no
        // shift.
        if (std::abs(shift[0]) + std::abs(shift[1]) + std::abs(shift[2]) < 1e-6) {
            tell("There is nothing to do");
            return;
        }
        OutputTransform& transform = output_transform();
        // From here on the transform is active for the compiles in the walk below. It has to be
        // switched off again afterwards, or later compiles would be shifted too.
        transform.active = -1;
        transform.scale = 1.0;
        const double scale = view3d::world_display().WorldScale;
        // The shift is typed in model units and scaled to those of the display: with a WorldScale
        // of 0.5, a shift of 10 becomes an offset of 5.
        for (std::size_t k = 0; k < 3; ++k) transform.offset[k] = shift[k] * scale;
    } else if (index == 3) {
        const auto answer = platform::ui().input_box("Enter new transparency value", "Reset transparency", "0");
        // A cancelled box, text that is not a number and, below, a value outside 0 to 1 all leave
        // the items as they are.
        if (!answer || !base::IsNumeric(*answer)) return;
        const double value = base::CDbl(*answer);
        if (value < 0.0 || value > 1.0) return;
        transparency = static_cast<float>(value);
    }
    {
        program::BusyScope busy;
        const std::int32_t top = OpenGL_treeview_list::node_of_item(tree, current_item());
        // Depth first from the first child. top is passed at each step to keep the walk inside the
        // subtree, and top itself is not visited.
        for (std::int32_t node = OpenGL_treeview_list::first_child_node(tree, top); node > 0;
             node = OpenGL_treeview_list::next_node_depth_first(tree, top, node)) {
            // The try block is inside the loop, so a node that fails is passed over and the walk
            // goes on with the next.
            try {
                ThreeD_Graphic_Item* item = item_at(OpenGL_treeview_list::item_of_node(tree, node));
                // Nodes without an item, and items that have no parent item, are left alone.
                if (!item || item->ChildOf < 1) continue;
                switch (index) {
                // Show holds 0 or -1, and the bitwise inversion swaps the two. A value of 1 would
                // become -2 and still count as shown, so write -1 for on. The node's check mark is
                // kept in step.
                case 0: item->Show = static_cast<std::int16_t>(~item->Show); tree.setNodeChecked(node, item->Show != 0); break;
                // Cycles 0, 1, 2 and back to 0: from 2 the sum is 3, which is over the limit.
                case 1: item->PolygonMode = item->PolygonMode + 1 > 2 ? 0 : item->PolygonMode + 1; break;
                // Swaps 0 and 1.
                case 2: item->SmoothMode = 1 - item->SmoothMode; break;
                case 3: item->Transparency = transparency; break;
                case 6: {
                    if (item->BinaryDataLength < 1) break;
                    std::vector<std::uint8_t>& buffer = transform_output_buffer();
                    // The buffer is sized to the item's data and zeroed. The item is then compiled
                    // with the transform active, and the buffer's contents replace the stored
                    // data, which makes the shift permanent.
                    buffer.assign(static_cast<std::size_t>(item->BinaryDataLength), 0);
                    std::int32_t status = 0;
                    OpenGL_display_list::compile_item_list(*item, 0, &progress_bar(), status);
                    // Copies only when the stored data is at least as long as the buffer,
                    // otherwise the copy would run past its end.
                    if (item->BinaryData.size() >= buffer.size())
                        std::copy(buffer.begin(), buffer.end(), item->BinaryData.begin());
                    // Back to the start, so that the next reading of the record begins at its
                    // first byte.
                    item->ReadPosition = 0;
                    break;
                }
                case 7: item->Show = -1; tree.setNodeChecked(node, true); break;
                case 8: item->Show = 0; tree.setNodeChecked(node, false); break;
                case 9: item->Expanded = -1; tree.Expand(node); break;
                case 10: item->Expanded = 0; tree.Collapse(node); break;
                default: break;
                }
            } catch (const std::exception&) {
            }
        }
        // The walk covers only the nodes below, so Expand All and Collapse All treat the current
        // node here.
        if (ThreeD_Graphic_Item* own = item_at(current_item()); own && (index == 9 || index == 10)) {
            own->Expanded = index == 9 ? -1 : 0;
            if (index == 9)
                tree.Expand(top);
            else
                tree.Collapse(top);
        }
        if (index == 6) {
            OutputTransform& transform = output_transform();
            // Switched off before everything is compiled again. The stored data already contains
            // the shift, and an active transform would apply it a second time.
            transform.active = 0;
            transform.scale = 1.0;
            transform.offset = {0, 0, 0};
            setCursor(Qt::WaitCursor);
            OpenGL_display_list::compile_all_items(&progress_bar(), &tree);
        }
        // Toggle Display, Expand All and Collapse All do not mark the model as changed; the other
        // actions that reach this line do.
        if (index != 0 && index < 9) mainwindow::shell_state().model_changed = -1;
    }
    Form_Paint();
    setCursor(Qt::CrossCursor);
}

// Index 0 gives the parent the item's texture style and index 1 sets the parent's to -1. The item
// must have texture kind 1, no children and a parent; otherwise nothing happens.
void frmOpenGL::mnuTextureParent_Click(int index) {
    program::BusyScope busy;
    try {
        ThreeD_Graphic_Item* item = item_at(current_item());
        if (!item || OpenGL_display_list::item_texture_kind(*item) != 1 || item->NumChildren >= 1 || item->ChildOf <= 0)
            return;
        ThreeD_Graphic_Item* parent = item_at(item->ChildOf);
        if (!parent) return;
        parent->ItemTextureIndex = index == 0 ? item->ItemTextureIndex : -1;
        const std::int32_t node = OpenGL_treeview_list::node_of_item(*TreeView_display_list, item->ChildOf);
        // The selection moves to the parent, the item that was changed.
        if (node > 0) TreeView_display_list->setSelectedNode(node);
    } catch (const std::exception&) {
    }
}
