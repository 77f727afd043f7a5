// Model tree events beyond clicks, checks and drags: a double click opens the
// editor of an interpretation feature or a modelling node, a label edit remembers
// the name it starts from, and keys typed in the tree reach the main window's key
// handler (the view's navigation keys).
#include "app/mainwindow/frmOpenGL.h"

#include <exception>

#include "app/items/OpenGL_display_list.h"
#include "app/items/OpenGL_treeview_list.h"
#include "app/view3d/OpenGLView.h"
#include "app/view3d/ViewInteraction.h"
#include "app/view3d/ViewNavigation.h"
#include "base/BasicNumbers.h"
#include "common/foundation/ProgramState.h"
#include "controls/treeview/VBTreeView.h"

namespace {

// Item kinds whose nodes open an editor on a double click.
constexpr std::int16_t kInterpretationFeature = 1200;
constexpr std::int16_t kInterpretationFeatureOther = 1201;
constexpr std::int16_t kModellingNode = 2001;
constexpr std::int16_t kModellingNodeOther = 2002;

ThreeD_Graphic_Item* item_of_key(const VBTreeView& tree, std::int32_t node) {
    ThreeD_Graphic_Item_List& list = OpenGL_display_list::item_list();
    const std::int32_t index = tree.GetNodeKey(node).toInt();
    if (index < 1 || index >= static_cast<std::int32_t>(list.size())) return nullptr;
    return &list[static_cast<std::size_t>(index)];
}

} // namespace

void frmOpenGL::connect_tree_events() {
    VBTreeView* tree = TreeView_display_list;
    connect(tree, &VBTreeView::NodeDblClick, this, &frmOpenGL::TreeView_display_list_NodeDblClick);
    connect(tree, &VBTreeView::BeforeLabelEdit, this,
            [this](std::int32_t node, std::int16_t*) { TreeView_display_list_BeforeLabelEdit(node); });
    connect(tree, &VBTreeView::KeyDown, this, [this](std::int16_t* code, std::int16_t* shift) {
        TreeView_display_list_KeyDown(*code, *shift);
    });
    connect(tree, &VBTreeView::KeyPress, this, [this](std::int16_t* ascii) { TreeView_display_list_KeyPress(*ascii); });
}

void frmOpenGL::TreeView_display_list_NodeDblClick(std::int32_t node) {
    if (program::state().busy_flag != program::kFalse) return;
    try {
        const ThreeD_Graphic_Item* item = item_of_key(*TreeView_display_list, node);
        if (!item) return;
        Form_Paint();
        switch (item->Type) {
        case kInterpretationFeature:
        case kInterpretationFeatureOther:
            view3d::view_interaction().rubber_line_shown = false;
            edit_interpretation_feature(OpenGL_treeview_list::item_of_node(*TreeView_display_list, node));
            break;
        case kModellingNode:
        case kModellingNodeOther:
            // The node's editor: kind 0 the modelling-node window, kind 1 the VPmg model window.
            view3d::view_interaction().rubber_line_shown = false;
            edit_modelling_node(item->Type - kModellingNode, OpenGL_treeview_list::item_of_node(*TreeView_display_list, node));
            break;
        default:
            break;
        }
    } catch (const std::exception&) {
    }
}

void frmOpenGL::TreeView_display_list_BeforeLabelEdit(std::int32_t node) {
    if (const ThreeD_Graphic_Item* item = item_of_key(*TreeView_display_list, node)) old_item_name = base::Trim(item->Name);
}

void frmOpenGL::TreeView_display_list_KeyDown(std::int16_t& key_code, std::int16_t shift) {
    // The main window's key handler: the view's keys, and the last key left unconsumed.
    int code = key_code;
    if (OpenGL_view != nullptr && OpenGL_view->opengl_ready() && code != 0)
        view3d::view_key_down(code, shift, OpenGL_view->actions());
    last_key_code = static_cast<std::int16_t>(code);
    key_code = static_cast<std::int16_t>(code);
}

void frmOpenGL::TreeView_display_list_KeyPress(std::int16_t key_ascii) {
    std::int16_t code = key_ascii;
    TreeView_display_list_KeyDown(code, 0);
}
