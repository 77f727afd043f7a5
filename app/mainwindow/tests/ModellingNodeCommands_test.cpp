// The main window's "Create Modelling Node" under Xvfb: the node item it builds
// (type, colours, no graphic data), its slot in the node table, the node editor
// opened on it, the item rebuilt after the editor with its own colour and
// transparency kept, a same-named node replaced without a question, and a node
// made under a group of a loaded model.
#include "app/mainwindow/tests/MainWindowTestSupport.h"

#include "app/blockmodel/Form_VPMG_model.h"
#include "app/items/Form_utility_add_node.h"
#include "app/modelling/Form_modelling_node.h"
#include "app/modelling/Module_inversion_modelling.h"
#include "app/modelfiles/tests/ModelFileFixtures.h"
#include "app/view3d/ViewInteraction.h"
#include "controls/treeview/VBTreeView.h"
#include "testsupport/ModalDialogDriver.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QLineEdit>
#include <QTimer>

namespace {

using mainwindow_test::StartedProgramTest;

std::int32_t item_at_path(frmOpenGL& form, const std::string& path) {
    return OpenGL_treeview_list::item_of_path(*form.TreeView_display_list, "\\" + path);
}

// The node editor: Done, or closed after an inner dialog was cancelled.
void answer_node_editor(bool done, int* opened) {
    testsupport::when_modal_opens<Form_modelling_node>(
        [done, opened](Form_modelling_node& dialog) {
            ++*opened;
            if (done) {
                dialog.Command_done_Click();
                return;
            }
            program::state().dialog_result = program::kDialogCancelled;
            dialog.reject();
        },
        "the modelling node editor");
}

// Done in the add-node dialog, with the parent node `parent` chosen first (0:
// none); then, when `opened` is given, Done in the node editor that follows.
void answer_add_node(frmOpenGL& form, std::int32_t parent = 0, int* opened = nullptr) {
    testsupport::when_modal_opens<Form_utility_add_node>(
        [&form, parent, opened](Form_utility_add_node& dialog) {
            EXPECT_EQ(dialog.Text_node_name->text().toStdString(), "Modelling Node");
            if (parent > 0)
                dialog.VBTreeView_parent->setSelectedNode(
                    dialog.VBTreeView_parent->GetKeyNode(form.TreeView_display_list->GetNodeKey(parent)));
            dialog.Command_done_Click();
            if (opened) answer_node_editor(true, opened);
        },
        "the add-node dialog");
}

// Adds a node named "Modelling Node" at the top of the tree through Create New
// Node, with Done in both dialogs; returns its item (0 or less when none was
// made). `opened` counts the node editors shown.
std::int32_t add_top_node(frmOpenGL& form, int& opened) {
    answer_add_node(form, 0, &opened);
    form.menu_create_modelling_node[0]->trigger();
    return item_at_path(form, "Modelling Node");
}

class ModellingNodeCommands : public StartedProgramTest {
protected:
    void TearDown() override {
        Module_inversion_modelling::state().modelling_nodes.clear();
        Module_inversion_modelling::state().current_modelling_node = 0;
        StartedProgramTest::TearDown();
    }
};

TEST_F(ModellingNodeCommands, AUbcNodeIsAGreenItemWithASlotAndIsRebuiltAfterItsEditor) {
    frmOpenGL& form = start("");
    form.show();
    using Module_inversion_modelling::state;
    int opened = 0;
    const std::int32_t item = add_top_node(form, opened);
    EXPECT_EQ(opened, 1);
    ASSERT_GT(item, 4);
    ThreeD_Graphic_Item& it = OpenGL_display_list::item_list()[static_cast<std::size_t>(item)];
    EXPECT_EQ(it.Type, 2001);
    EXPECT_EQ(it.ChildOf, 0);
    EXPECT_EQ(it.RGB, (std::array<float, 3>{0, 1, 0}));
    EXPECT_EQ(it.AmbientRGB, it.RGB);
    EXPECT_EQ(it.SpecularRGB, it.RGB);
    EXPECT_EQ(it.EmmissiveRGB, it.RGB);
    EXPECT_EQ(it.BackRGB, (std::array<float, 3>{0.1f, 0.1f, 0.1f}));
    EXPECT_EQ(it.SmoothMode, 1);
    EXPECT_EQ(it.BinaryDataLength, 0);
    const std::int32_t slot = it.ModellingNodeIndex;
    ASSERT_GE(slot, 1);
    EXPECT_EQ(state().current_modelling_node, slot);
    EXPECT_GE(Module_inversion_modelling::node_at(slot).in_use, 1);
    EXPECT_EQ(Module_inversion_modelling::node_at(slot).kind, 0);
    EXPECT_EQ(program::state().busy_flag, program::kFalse);

    // The editor again after the user's own colour and look: Done keeps them and
    // rebuilds the rest; the slot stays the item's.
    it.RGB = {0, 0, 1};
    it.Transparency = 0.4f;
    it.PolygonMode = 1;
    it.Shift[0] = 3.0f;
    it.SmoothMode = 0;
    answer_node_editor(true, &opened);
    form.edit_modelling_node(0, item);
    EXPECT_EQ(opened, 2);
    ThreeD_Graphic_Item& again = OpenGL_display_list::item_list()[static_cast<std::size_t>(item)];
    EXPECT_EQ(again.RGB, (std::array<float, 3>{0, 0, 1}));
    EXPECT_EQ(again.AmbientRGB, again.RGB);
    EXPECT_EQ(again.EmmissiveRGB, again.RGB);
    EXPECT_EQ(again.Transparency, 0.4f);
    EXPECT_EQ(again.PolygonMode, 1);
    EXPECT_EQ(again.Shift[0], 3.0f);
    EXPECT_EQ(again.SmoothMode, 1);
    EXPECT_EQ(again.Type, 2001);
    EXPECT_EQ(trimmed_item_name(again), "Modelling Node");
    EXPECT_EQ(again.ModellingNodeIndex, slot);
    EXPECT_EQ(state().current_modelling_node, slot);

    // An inner dialog cancelled, then the editor closed: the item is not rebuilt.
    again.SmoothMode = 0;
    answer_node_editor(false, &opened);
    form.edit_modelling_node(0, item);
    EXPECT_EQ(OpenGL_display_list::item_list()[static_cast<std::size_t>(item)].SmoothMode, 0);
    EXPECT_EQ(program::state().busy_flag, program::kFalse);

    // A second node of the same name replaces the first without a question.
    const std::size_t messages = ui->messages().size();
    answer_add_node(form, 0, &opened);
    form.menu_create_modelling_node[0]->trigger();
    EXPECT_EQ(ui->messages().size(), messages);
    const VBTreeView& tree = *form.TreeView_display_list;
    int named = 0;
    for (std::int32_t c = tree.NodeChild(0); c > 0; c = tree.NodeNextSibling(c))
        if (tree.NodeText(c) == "Modelling Node") ++named;
    EXPECT_EQ(named, 1);
    const std::int32_t replaced = item_at_path(form, "Modelling Node");
    ASSERT_GT(replaced, 4);
    const std::int32_t new_slot = OpenGL_display_list::item_list()[static_cast<std::size_t>(replaced)].ModellingNodeIndex;
    EXPECT_EQ(state().current_modelling_node, new_slot);
    EXPECT_GE(Module_inversion_modelling::node_at(new_slot).in_use, 1);
}

// Under a group node of a loaded model the node is the group's child; the node
// dialog offers only nodes that can take children.
TEST_F(ModellingNodeCommands, ANodeUnderAGroupOfTheModelIsItsChild) {
    frmOpenGL& form = start(work.write("model.bin", modelfixture::write(modelfixture::sample_model())));
    form.show();
    const std::int32_t group = item_at_path(form, "Model");
    ASSERT_GT(group, 4);
    int opened = 0;
    answer_add_node(form, OpenGL_treeview_list::node_of_item(*form.TreeView_display_list, group), &opened);
    form.menu_create_modelling_node[0]->trigger();
    EXPECT_EQ(opened, 1);
    const std::int32_t item = item_at_path(form, "Model\\Modelling Node");
    ASSERT_GT(item, 4);
    EXPECT_EQ(OpenGL_display_list::item_list()[static_cast<std::size_t>(item)].ChildOf, group);
    EXPECT_EQ(OpenGL_display_list::item_list()[static_cast<std::size_t>(item)].Type, 2001);
    EXPECT_LT(item_at_path(form, "Modelling Node"), 1);
    EXPECT_TRUE(ui->messages().empty()) << testing::PrintToString(ui->messages());
    EXPECT_EQ(program::state().busy_flag, program::kFalse);
}

// A double click on a node in the tree opens the editor of the node's own kind and
// takes the view's measuring line away: a UBC node its node editor, a VPmg node
// the VPmg model window.
TEST_F(ModellingNodeCommands, ADoubleClickOpensTheEditorOfTheNodesKind) {
    frmOpenGL& form = start("");
    form.show();
    int opened = 0;
    const std::int32_t item = add_top_node(form, opened);
    ASSERT_EQ(opened, 1);
    ASSERT_GT(item, 4);
    VBTreeView& tree = *form.TreeView_display_list;
    auto& items = OpenGL_display_list::item_list();

    view3d::view_interaction().rubber_line_shown = true;
    answer_node_editor(true, &opened);
    emit tree.NodeDblClick(OpenGL_treeview_list::node_of_item(tree, item));
    QApplication::processEvents();
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(form.findChild<Form_VPMG_model*>(), nullptr);
    EXPECT_FALSE(view3d::view_interaction().rubber_line_shown);
    EXPECT_EQ(items[static_cast<std::size_t>(item)].Type, 2001);
    const std::int32_t slot = items[static_cast<std::size_t>(item)].ModellingNodeIndex;
    EXPECT_EQ(Module_inversion_modelling::node_at(slot).kind, 0);

    // The same node as a VPmg node: its window, not the node editor.
    items[static_cast<std::size_t>(item)].Type = 2002;
    view3d::view_interaction().rubber_line_shown = true;
    emit tree.NodeDblClick(OpenGL_treeview_list::node_of_item(tree, item));
    QApplication::processEvents();
    EXPECT_EQ(opened, 2);
    Form_VPMG_model* window = form.findChild<Form_VPMG_model*>();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(view3d::view_interaction().rubber_line_shown);
    EXPECT_EQ(items[static_cast<std::size_t>(item)].Type, 2002);
    EXPECT_EQ(Module_inversion_modelling::node_at(slot).kind, 1);
    window->close();
    QApplication::processEvents();
    EXPECT_TRUE(ui->messages().empty()) << testing::PrintToString(ui->messages());
    EXPECT_EQ(program::state().busy_flag, program::kFalse);
}

// A modelling node of the second kind (VPmg) is a type 2002 item whose editor is
// the VPmg model window, opened beside the main window; the item is rebuilt at
// once, and a rebuilt item without a colour of its own turns green.
TEST_F(ModellingNodeCommands, AVpmgNodeOpensItsWindowAndARebuildGivesAColourlessNodeGreen) {
    frmOpenGL& form = start("");
    form.show();
    answer_add_node(form);
    form.create_modelling_node(1);
    QApplication::processEvents();
    const std::int32_t item = item_at_path(form, "Modelling Node");
    ASSERT_GT(item, 4);
    auto& items = OpenGL_display_list::item_list();
    EXPECT_EQ(items[static_cast<std::size_t>(item)].Type, 2002);
    EXPECT_EQ(items[static_cast<std::size_t>(item)].RGB, (std::array<float, 3>{0, 1, 0}));
    const std::int32_t slot = items[static_cast<std::size_t>(item)].ModellingNodeIndex;
    ASSERT_GE(slot, 1);
    EXPECT_EQ(Module_inversion_modelling::node_at(slot).kind, 1);
    EXPECT_EQ(Module_inversion_modelling::state().current_modelling_node, slot);
    Form_VPMG_model* window = form.findChild<Form_VPMG_model*>();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    window->close();
    QApplication::processEvents();

    // No colour of its own (all three components -1): green again after the edit,
    // every colour of the item with it.
    items[static_cast<std::size_t>(item)].RGB = {-1.0f, -1.0f, -1.0f};
    form.edit_modelling_node(1, item);
    QApplication::processEvents();
    const ThreeD_Graphic_Item& again = items[static_cast<std::size_t>(item)];
    EXPECT_EQ(again.RGB, (std::array<float, 3>{0, 1, 0}));
    EXPECT_EQ(again.SpecularRGB, again.RGB);
    EXPECT_EQ(again.BackRGB, (std::array<float, 3>{0.1f, 0.1f, 0.1f}));
    EXPECT_EQ(again.Type, 2002);
    EXPECT_EQ(again.ModellingNodeIndex, slot);
    if (Form_VPMG_model* w = form.findChild<Form_VPMG_model*>()) w->close();
    QApplication::processEvents();
    EXPECT_TRUE(ui->messages().empty()) << testing::PrintToString(ui->messages());
    EXPECT_EQ(program::state().busy_flag, program::kFalse);
}

// A node whose slot was given up (in use below 1) gets a new slot when its editor
// opens; a node replaced by a same-named one gives its slot up, and the new node
// takes that first free slot.
TEST_F(ModellingNodeCommands, AFreedSlotIsTakenAgainAndANodeWithoutOneGetsANewOne) {
    frmOpenGL& form = start("");
    form.show();
    int opened = 0;
    const std::int32_t first = add_top_node(form, opened);
    ASSERT_EQ(opened, 1);
    ASSERT_GT(first, 4);
    auto& items = OpenGL_display_list::item_list();
    const std::int32_t slot = items[static_cast<std::size_t>(first)].ModellingNodeIndex;
    ASSERT_GE(slot, 1);

    const std::int32_t second = add_top_node(form, opened);
    ASSERT_EQ(opened, 2);
    ASSERT_GT(second, 4);
    EXPECT_EQ(items[static_cast<std::size_t>(second)].ModellingNodeIndex, slot) << "the freed slot again";
    EXPECT_GE(Module_inversion_modelling::node_at(slot).in_use, 1);

    // The slot given up behind the node's back: the editor finds it a new one.
    Module_inversion_modelling::node_at(slot).in_use = 0;
    answer_node_editor(true, &opened);
    form.edit_modelling_node(0, second);
    EXPECT_EQ(opened, 3);
    const std::int32_t fresh = items[static_cast<std::size_t>(second)].ModellingNodeIndex;
    EXPECT_GE(fresh, 1);
    EXPECT_GE(Module_inversion_modelling::node_at(fresh).in_use, 1);
    EXPECT_EQ(Module_inversion_modelling::state().current_modelling_node, fresh);
}

// While the program is busy the command does nothing at all, and a cancelled
// dialog adds nothing.
TEST_F(ModellingNodeCommands, ABusyProgramOrACancelAddsNothing) {
    frmOpenGL& form = start(work.write("model.bin", modelfixture::write(modelfixture::sample_model())));
    form.show();
    VBTreeView& tree = *form.TreeView_display_list;
    const std::int32_t nodes = tree.NodeCount();

    testsupport::when_modal_opens<Form_utility_add_node>([](Form_utility_add_node& dialog) { dialog.reject(); },
                                                         "the add-node dialog");
    form.menu_create_modelling_node[0]->trigger();
    EXPECT_EQ(tree.NodeCount(), nodes);

    program::state().busy_flag = program::kTrue;
    bool asked = false;
    QTimer::singleShot(0, [&asked] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<Form_utility_add_node*>(top); dialog && dialog->isVisible()) {
                asked = true;
                dialog->reject();
            }
    });
    form.menu_create_modelling_node[0]->trigger();
    QApplication::processEvents();
    program::state().busy_flag = program::kFalse;
    EXPECT_FALSE(asked);
    EXPECT_EQ(tree.NodeCount(), nodes);
    EXPECT_LT(item_at_path(form, "Modelling Node"), 1);
    EXPECT_TRUE(ui->messages().empty()) << testing::PrintToString(ui->messages());
}

// The menu: "Create Modelling Node" stands in the Interpretation menu just before
// "Define Rock Types", offering "UBC" and a hidden "VPmg".
TEST_F(ModellingNodeCommands, TheMenuStandsBeforeDefineRockTypesWithAHiddenVpmgEntry) {
    frmOpenGL& form = start("");
    ASSERT_NE(form.menu_interpretation, nullptr);
    const QList<QAction*> entries = form.menu_interpretation->actions();
    const auto at = std::find(entries.begin(), entries.end(), form.menu_create_modelling_node_menu->menuAction());
    ASSERT_NE(at, entries.end());
    ASSERT_NE(at + 1, entries.end());
    EXPECT_EQ(*(at + 1), form.menu_define_rock_types);
    EXPECT_EQ(form.menu_create_modelling_node_menu->title(), "Create Modelling Node");
    EXPECT_EQ(form.menu_create_modelling_node[0]->text(), "UBC");
    EXPECT_TRUE(form.menu_create_modelling_node[0]->isVisible());
    EXPECT_EQ(form.menu_create_modelling_node[1]->text(), "VPmg");
    EXPECT_FALSE(form.menu_create_modelling_node[1]->isVisible());
    int interpretation_menus = 0;
    for (QAction* top : form.menuBar()->actions())
        if (top->menu() && top->text() == "&Interpretation") ++interpretation_menus;
    EXPECT_EQ(interpretation_menus, 1);
}

} // namespace
