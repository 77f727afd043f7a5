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

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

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

} // namespace
