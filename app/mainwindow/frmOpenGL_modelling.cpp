// The main window's modelling-node commands: "Create Modelling Node" (a node item
// of the chosen kind where the user says, its slot in the node table, the backup
// model) and opening a node's editor (the node's bodies gathered first, the node
// item rebuilt after an editor that was not cancelled).
#include "app/mainwindow/frmOpenGL.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <exception>

#include "app/items/OpenGL_display_list.h"
#include "app/items/OpenGL_treeview_list.h"
#include "app/mainwindow/ModelBackup.h"
#include "app/modelling/Form_modelling_node.h"
#include "app/modelling/Module_inversion_modelling.h"
#include "base/BasicNumbers.h"
#include "common/foundation/ProgramState.h"
#include "controls/treeview/VBTreeView.h"
#include "platform/UiServices.h"

namespace {

using namespace Module_inversion_modelling;

// A dark grey, used for red, green and blue of a node's back colour.
constexpr float kBackShade = 0.1f;

void tell(const std::string& message) { platform::ui().message_box(message, platform::vbOKOnly, ""); }

// The node table's slot of the item: its own when it holds one in use, else a new one.
std::int32_t slot_of(ThreeD_Graphic_Item& item) {
    // A slot counts only if it lies inside the table and is marked in use. With a table of size 4,
    // slots 1 to 3 can qualify; 0, or a slot released meanwhile, leads to a new one.
    const std::int32_t slot = item.ModellingNodeIndex;
    const auto& nodes = state().modelling_nodes;
    if (slot >= 1 && static_cast<std::size_t>(slot) < nodes.size() && nodes[static_cast<std::size_t>(slot)].in_use >= 1)
        return slot;
    return allocate_modelling_node(item);
}

} // namespace

// Needs the Help menu and the rock types action to exist, as both serve as insertion points. An
// Interpretation menu already on the bar is reused, provided its text matches exactly, ampersand
// included.
void frmOpenGL::build_modelling_menus() {
    for (QAction* action : menuBar()->actions())
        if (action->menu() && action->text() == "&Interpretation") menu_interpretation = action->menu();
    if (!menu_interpretation) {
        menu_interpretation = new QMenu("&Interpretation", this);
        menuBar()->insertMenu(menu_help->menuAction(), menu_interpretation);
    }
    menu_create_modelling_node_menu = new QMenu("Create Modelling Node", this);
    menu_interpretation->insertMenu(menu_define_rock_types, menu_create_modelling_node_menu);
    menu_create_modelling_node[0] = menu_create_modelling_node_menu->addAction("UBC");
    menu_create_modelling_node[1] = menu_create_modelling_node_menu->addAction("VPmg");
    // Hidden from the user but still connected like the first entry.
    menu_create_modelling_node[1]->setVisible(false);
    // The index is captured by value, so each action keeps its own number, which becomes the node
    // kind.
    for (int i = 0; i < 2; ++i)
        connect(menu_create_modelling_node[static_cast<std::size_t>(i)], &QAction::triggered, this,
                [this, i] { menu_create_modelling_node_Click(i); });
}

// The busy test is made only here; create_modelling_node can be called directly without it.
void frmOpenGL::menu_create_modelling_node_Click(int index) {
    if (program::state().busy_flag != program::kFalse) return;
    create_modelling_node(index);
}

// Makes the node item or resets an existing one, depending on item. A negative value asks for a
// tree item under the parent and returns its index, or -1 on failure. Any other value is rebuilt
// in place, and then parent and name are not used.
void frmOpenGL::output_ModellingNode_modelling_node(std::int32_t kind, std::int32_t parent, std::int32_t& item,
                                                    const std::string& name) {
    VBTreeView& tree = *TreeView_display_list;
    auto& items = OpenGL_display_list::item_list();
    // The kind is an offset from the first node type, so kind 1 gives kFirstNodeType + 1.
    const auto type = static_cast<std::int16_t>(kFirstNodeType + kind);
    bool rebuilt = false;
    if (item < 0) {
        std::int32_t status = 0;
        OpenGL_treeview_list::update_tree_item(tree, items, type, parent, name, item, status);
        if (status < 0 || item <= 0) {
            item = -1;
            return;
        }
    } else {
        rebuilt = true;
    }
    ThreeD_Graphic_Item& it = OpenGL_display_list::item_at(items, item);
    // Copied before init_item_graphics resets the item, so that a rebuild keeps the user's colour,
    // polygon mode, transparency and shift.
    const std::array<float, 3> rgb = it.RGB;
    const std::int32_t polygon_mode = it.PolygonMode;
    const float transparency = it.Transparency;
    const float shift = it.Shift[0];
    it.Type = type;
    if (rebuilt) {
        OpenGL_display_list::init_item_graphics(it);
        it.PolygonMode = polygon_mode;
        it.Transparency = transparency;
        it.Shift[0] = shift;
        // A negative red marks a colour that was not set: -1 becomes green, while a red of 0.2
        // keeps all three components.
        it.RGB = rgb[0] >= 0 ? rgb : std::array<float, 3>{0.0f, 1.0f, 0.0f};
    } else {
        it.RGB = {0.0f, 1.0f, 0.0f};
    }
    it.AmbientRGB = it.SpecularRGB = it.EmmissiveRGB = it.RGB;
    it.BackRGB = {kBackShade, kBackShade, kBackShade};
    OpenGL_display_list::init_item_lighting(it);
    it.SmoothMode = 1;
    // Nothing is written between the start and the finish, so this method adds no drawing records
    // of its own.
    OpenGL_display_list::start_item_records(type);
    OpenGL_display_list::finish_item_records(item, 2);
}

// Asks for a parent and name, makes the item, gives it a slot in the node table and saves the
// backup model, then opens the editor. The item is already in the model by then, so cancelling the
// editor does not remove it.
void frmOpenGL::create_modelling_node(std::int32_t kind) {
    VBTreeView& tree = *TreeView_display_list;
    try {
        std::string name = "Modelling Node";
        // The status starts negative, so a selection that never sets it counts as cancelled.
        std::int32_t owner = 0, status = -1;
        OpenGL_treeview_list::select_parent_and_name(1, "Interpretation Node", 0, name, owner, tree, status);
        name = base::Trim(name);
        if (status < 0 || name.empty()) return;
        auto& items = OpenGL_display_list::item_list();
        // An owner of 0 means that no tree node was chosen, and the item then goes in at parent 0.
        const std::int32_t parent = owner > 0 ? OpenGL_treeview_list::item_of_node(tree, owner) : 0;
        // An item with binary data of its own cannot be a parent.
        if (parent > 0 && OpenGL_display_list::item_at(items, parent).BinaryDataLength > 0) {
            tell("You cannot add the modelling node to a Graphic Object");
            return;
        }
        // A same-named item under the parent is replaced; a node it was keeps no slot.
        const std::int32_t existing = OpenGL_treeview_list::find_child_by_name(tree, parent, name);
        // The old slot has to be released before the item is made again, while its type and slot
        // number can still be read.
        if (existing > 0) {
            ThreeD_Graphic_Item& old = OpenGL_display_list::item_at(items, existing);
            if (is_modelling_node_type(old.Type) && old.ModellingNodeIndex >= 1 &&
                static_cast<std::size_t>(old.ModellingNodeIndex) < state().modelling_nodes.size())
                node_at(old.ModellingNodeIndex).in_use = 0;
        }
        std::int32_t item = -1;
        {
            // This scope closes before edit_modelling_node is called, which takes the busy flag
            // for itself.
            program::BusyScope busy;
            output_ModellingNode_modelling_node(kind, parent, item, name);
            if (item <= 0) return;
            OpenGL_treeview_list::load_model_tree_list(tree, items);
            OpenGL_treeview_list::compile_checked_items(tree, 0, &progress_bar());
            // The item is looked up by index again instead of being held by reference across the
            // calls that work on the list.
            const std::int32_t slot = allocate_modelling_node(OpenGL_display_list::item_at(items, item));
            mainwindow::save_backup_model(tree);
            state().current_modelling_node = slot;
            node_at(slot).kind = kind;
        }
        edit_modelling_node(kind, item);
    } catch (const std::exception& e) {
        tell(std::string("An error occurred while creating the modelling node: ") + e.what());
    }
}

// Gathers the node's bodies, runs the editor for the kind, and rebuilds and compiles the item if
// the editor was not cancelled. An exception is reported in a message, and the busy flag is
// released as the scope unwinds.
void frmOpenGL::edit_modelling_node(std::int32_t kind, std::int32_t item) {
    VBTreeView& tree = *TreeView_display_list;
    auto& items = OpenGL_display_list::item_list();
    try {
        program::BusyScope busy;
        ThreeD_Graphic_Item& it = OpenGL_display_list::item_at(items, item);
        const std::int32_t slot = slot_of(it);
        state().current_modelling_node = slot;
        ModellingNode& node = node_at(slot);
        node.kind = kind;
        // Done before the editor opens, so that it works on the bodies now in the tree.
        gather_modelling_node_bodies(tree, items, item, node);
        // Preset to Done, the reverse of the material command: the editor has to set another
        // result to prevent the rebuild.
        program::state().dialog_result = program::kDialogDone;
        if (kind == 0)
            Form_modelling_node::show_modelling_node(this);
        else
            open_vpmg_model_window();
        if (program::state().dialog_result == program::kDialogDone) {
            // Looked up afresh because the list may have changed while the editor was open.
            ThreeD_Graphic_Item& again = OpenGL_display_list::item_at(items, item);
            const std::string name = trimmed_item_name(again);
            OpenGL_display_list::delete_item_graphics(again, -1);
            // A copy is passed because the parameter can be changed by the call. Being an existing
            // index, it selects the rebuild in place.
            std::int32_t index = item;
            output_ModellingNode_modelling_node(kind, again.ChildOf, index, name);
            std::int32_t status = 0;
            OpenGL_display_list::compile_item_list(OpenGL_display_list::item_at(items, item), 0, &progress_bar(), status);
        }
    } catch (const std::exception& e) {
        tell(std::string("An error occurred while editing the modelling node: ") + e.what());
    }
}
