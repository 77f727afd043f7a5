// The main window's transform and frame commands under Xvfb: File > Options >
// Coordinate Transform (Define, Enable, Display Frame), Edit > "&Delete Coordinate
// Information" and "Regenerate Frame"; Enable keeps its mark in step with the
// transform, Display Frame builds the transformed frame under the chosen parent
// and refuses a second one of the same name, and the coordinate information is
// taken off each axis.
#include "app/mainwindow/tests/MainWindowTestSupport.h"

#include "app/items/Form_utility_add_node.h"
#include "app/items/OpenGL_display_list_items.h"
#include "app/items/OpenGL_treeview_list.h"
#include "app/scene/ModelState.h"
#include "app/scene/WorldDisplay.h"
#include "app/view3d/ViewInteraction.h"
#include "common/foundation/Module_point_transform.h"
#include "controls/treeview/VBTreeView.h"
#include "testsupport/ModalDialogDriver.h"

#include <algorithm>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>
#include <QApplication>
#include <QDialog>

namespace {

using mainwindow_test::StartedProgramTest;

QStringList captions(const QMenu* menu) {
    QStringList out;
    for (const QAction* a : menu->actions())
        if (!a->isSeparator()) out << a->text();
    return out;
}

std::int32_t item_at_path(frmOpenGL& form, const std::string& path) {
    return OpenGL_treeview_list::item_of_path(*form.TreeView_display_list, "\\" + path);
}

class TransformCommands : public StartedProgramTest {
protected:
    void TearDown() override {
        Module_point_transform::init_transform(modelfiles::model_point_transform());
        StartedProgramTest::TearDown();
    }
};

TEST_F(TransformCommands, TheMenusStandWhereTheCommandsAreAndCoordinatesComeOffEachAxis) {
    frmOpenGL& form = start("");
    ASSERT_NE(form.menu_options, nullptr);
    EXPECT_EQ(form.menu_options->title(), "&Options");
    EXPECT_TRUE(form.menu_file->actions().contains(form.menu_options->menuAction()));
    EXPECT_EQ(captions(form.menu_transform), (QStringList{"Define", "Enable", "Display Frame"}));
    EXPECT_TRUE(form.menu_options->actions().contains(form.menu_transform->menuAction()));
    // One Options menu, in File: the menu bar has none of its own.
    for (QAction* top : form.menuBar()->actions()) EXPECT_NE(top->text(), "&Options");
    EXPECT_EQ(captions(form.menu_options),
              (QStringList{"Coordinate Transform", "Debug", "&Display", "&Lighting", "Snapshot", "Panels"}));
    EXPECT_FALSE(form.menu_edit->actions().contains(form.menu_transform->menuAction()));
    EXPECT_TRUE(captions(form.menu_edit).contains("&Delete Coordinate Information"));
    EXPECT_TRUE(captions(form.menu_edit).contains("Regenerate Frame"));
    EXPECT_TRUE(form.menu_enable_transform->isChecked());  // checked at start

    view3d::WorldDisplay& w = view3d::world_display();
    w.ModelMin = {500000, 7000000, -500};
    w.ModelMax = {501000, 7002000, 300};
    w.WorldOrigin = {500000, 7000000, 0};
    form.menu_delete_coords->trigger();
    EXPECT_EQ(w.ModelMin, (std::array<double, 3>{0, 0, -800}));
    EXPECT_EQ(w.ModelMax, (std::array<double, 3>{1000, 2000, 0}));
    EXPECT_EQ(w.WorldOrigin, (std::array<double, 3>{0, 0, -300}));
}

TEST_F(TransformCommands, EnableFollowsTheTransformAndDisplayFrameBuildsOneFrameOfAName) {
    frmOpenGL& form = start("");
    form.show();
    PointTransform& transform = modelfiles::model_point_transform();
    Module_point_transform::init_transform(transform);
    view3d::view_interaction().marker_shown = true;

    // An identity transform cannot be enabled; the marker goes.
    form.menu_enable_transform->trigger();
    EXPECT_FALSE(form.menu_enable_transform->isChecked());
    EXPECT_FALSE(view3d::view_interaction().marker_shown);
    form.menu_enable_transform->trigger();
    EXPECT_FALSE(form.menu_enable_transform->isChecked());
    EXPECT_EQ(transform.active, 0);
    // ... nor draws a frame.
    const std::size_t before = OpenGL_display_list::item_list().size();
    form.menu_display_transform_frame->trigger();
    EXPECT_EQ(OpenGL_display_list::item_list().size(), before);
    EXPECT_LE(item_at_path(form, "Transformed Frame"), 0);

    // A rotation is enabled, and unchecking switches it off.
    transform.angle = 30;
    form.menu_enable_transform->trigger();
    EXPECT_TRUE(form.menu_enable_transform->isChecked());
    EXPECT_NE(transform.active, 0);
    form.menu_enable_transform->trigger();
    EXPECT_FALSE(form.menu_enable_transform->isChecked());
    EXPECT_EQ(transform.active, 0);
    form.menu_enable_transform->trigger();
    ASSERT_NE(transform.active, 0);

    // Display Frame: the node dialog proposes "Transformed Frame"; the group holds
    // "Frame" and "Labels".
    // The dialog asks for an owner and one item's name, with the prompt
    // "Transformed Frame".
    std::string proposed, title, caption;
    testsupport::when_modal_opens<Form_utility_add_node>(
        [&](Form_utility_add_node& dialog) {
            proposed = dialog.Text_node_name->text().toStdString();
            title = dialog.windowTitle().toStdString();
            caption = dialog.Label_name_caption->text().toStdString();
            dialog.Command_done_Click();
        },
        "the add-node dialog");
    form.menu_display_transform_frame->trigger();
    EXPECT_EQ(proposed, "Transformed Frame");
    EXPECT_EQ(title, "Transformed Frame");
    EXPECT_EQ(caption, "Graphic Item Name");
    const std::int32_t group = item_at_path(form, "Transformed Frame");
    ASSERT_GT(group, 4);
    const std::int32_t frame = item_at_path(form, "Transformed Frame\\Frame");
    ASSERT_GT(frame, 4);
    EXPECT_EQ(OpenGL_display_list::item_list()[static_cast<std::size_t>(frame)].Type, 1000);
    EXPECT_GT(item_at_path(form, "Transformed Frame\\Labels"), 4);
    EXPECT_EQ(program::state().busy_flag, program::kFalse);

    // A second one of that name is refused: the first holds children.
    testsupport::when_modal_opens<Form_utility_add_node>(
        [](Form_utility_add_node& dialog) { dialog.Command_done_Click(); }, "the add-node dialog");
    const std::size_t items = OpenGL_display_list::item_list().size();
    form.menu_display_transform_frame->trigger();
    EXPECT_EQ(ui->messages().back(),
              "You cannot add the transformed frame item as there is an existing node with children");
    EXPECT_EQ(OpenGL_display_list::item_list().size(), items);
    EXPECT_EQ(item_at_path(form, "Transformed Frame"), group);
}

// Display Frame cancelled or given no name adds nothing; a parent that holds
// graphic data is refused with its message; an existing item of the name without
// children is rebuilt as the frame in its own slot under the same parent.
TEST_F(TransformCommands, DisplayFrameRefusalsAndAChildlessItemRebuiltInItsSlot) {
    frmOpenGL& form = start("");
    form.show();
    PointTransform& transform = modelfiles::model_point_transform();
    Module_point_transform::init_transform(transform);
    transform.angle = 30;
    form.menu_enable_transform->setChecked(false);  // checked at start: the trigger checks it
    form.menu_enable_transform->trigger();
    ASSERT_NE(transform.active, 0);
    auto& items = OpenGL_display_list::item_list();
    const auto used = [&items] {
        return std::count_if(items.begin(), items.end(), [](const ThreeD_Graphic_Item& it) { return it.ChildOf >= 0; });
    };
    VBTreeView& tree = *form.TreeView_display_list;
    const std::int32_t nodes = tree.NodeCount();

    testsupport::when_modal_opens<Form_utility_add_node>(
        [](Form_utility_add_node& dialog) { dialog.Command_cancel_Click(); }, "the add-node dialog");
    form.menu_display_transform_frame->trigger();
    EXPECT_EQ(tree.NodeCount(), nodes) << "cancelled";
    testsupport::when_modal_opens<Form_utility_add_node>(
        [](Form_utility_add_node& dialog) {
            dialog.Text_node_name->setText("   ");
            dialog.Command_done_Click();
        },
        "the add-node dialog");
    form.menu_display_transform_frame->trigger();
    EXPECT_EQ(tree.NodeCount(), nodes) << "no name";
    EXPECT_TRUE(ui->messages().empty()) << testing::PrintToString(ui->messages());

    // A first frame, then one named "Frame" under its group: that name holds no
    // children, so its item is rebuilt in its slot as a frame group of its own.
    const auto done_under = [&form](std::int32_t parent, const char* name) {
        testsupport::when_modal_opens<Form_utility_add_node>(
            [&form, parent, name](Form_utility_add_node& dialog) {
                if (parent > 0)
                    dialog.VBTreeView_parent->setSelectedNode(
                        dialog.VBTreeView_parent->GetKeyNode(form.TreeView_display_list->GetNodeKey(
                            OpenGL_treeview_list::node_of_item(*form.TreeView_display_list, parent))));
                dialog.Text_node_name->setText(name);
                dialog.Command_done_Click();
            },
            "the add-node dialog");
        form.menu_display_transform_frame->trigger();
    };
    done_under(0, "Transformed Frame");
    const std::int32_t group = item_at_path(form, "Transformed Frame");
    const std::int32_t frame = item_at_path(form, "Transformed Frame\\Frame");
    ASSERT_GT(group, 4);
    ASSERT_GT(frame, 4);
    const auto count = used();
    done_under(group, "Frame");
    EXPECT_TRUE(ui->messages().empty()) << testing::PrintToString(ui->messages());
    EXPECT_EQ(item_at_path(form, "Transformed Frame\\Frame"), frame) << "the same slot";
    EXPECT_EQ(items[static_cast<std::size_t>(frame)].ChildOf, group);
    const std::int32_t inner = item_at_path(form, "Transformed Frame\\Frame\\Frame");
    ASSERT_GT(inner, 4);
    EXPECT_EQ(items[static_cast<std::size_t>(inner)].Type, 1000);
    EXPECT_GT(item_at_path(form, "Transformed Frame\\Frame\\Labels"), 4);
    EXPECT_EQ(used(), count + 2) << "only the new frame's two items are added";
    EXPECT_EQ(program::state().busy_flag, program::kFalse);

    // A parent that holds graphic data takes no frame. The dialog offers such an
    // item only when it is a modelling node: the inner frame stands as one.
    ASSERT_GT(items[static_cast<std::size_t>(inner)].BinaryDataLength, 0);
    const std::int16_t type = items[static_cast<std::size_t>(inner)].Type;
    items[static_cast<std::size_t>(inner)].Type = 2001;
    const auto before = used();
    done_under(inner, "Inside");
    items[static_cast<std::size_t>(inner)].Type = type;
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages().back(), "You cannot add the transformed frame item to a Graphic Object");
    EXPECT_EQ(used(), before);
    EXPECT_LE(item_at_path(form, "Transformed Frame\\Frame\\Frame\\Inside"), 0);
}

// While the program is busy the transform and frame commands open nothing and
// change nothing.
TEST_F(TransformCommands, BusyCommandsOpenNothing) {
    frmOpenGL& form = start("");
    form.show();
    PointTransform& transform = modelfiles::model_point_transform();
    transform.angle = 30;
    form.menu_enable_transform->setChecked(false);
    form.menu_enable_transform->trigger();
    ASSERT_NE(transform.active, 0);
    const PointTransform kept = transform;
    const std::size_t items = OpenGL_display_list::item_list().size();
    const std::int32_t panels = mainwindow::shell_state().panels_shown;
    program::state().busy_flag = program::kTrue;
    int asked = 0;
    for (QAction* command : {form.menu_display_transform_frame, form.menu_define_transform, form.menu_regenerate_frame,
                             form.menu_panel_show[1]}) {
        SCOPED_TRACE(command->text().toStdString());
        QTimer::singleShot(0, [&asked] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible()) {
                    ++asked;
                    dialog->reject();
                }
        });
        command->trigger();
        QApplication::processEvents();
    }
    program::state().busy_flag = program::kFalse;
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(OpenGL_display_list::item_list().size(), items);
    EXPECT_EQ(transform, kept);
    EXPECT_EQ(mainwindow::shell_state().panels_shown, panels);
    EXPECT_TRUE(form.Toolbar_openGL->isVisible());
}

} // namespace
