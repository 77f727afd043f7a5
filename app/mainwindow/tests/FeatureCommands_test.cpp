// The main window's feature commands under Xvfb: a feature added as an item under
// the top level, then added again under the same name: after "That item already
// exists. Do you wish to overwrite?" it is rebuilt in its own slot and stays in the
// tree under its parent with the new geometry; No changes nothing.
#include "app/mainwindow/tests/MainWindowTestSupport.h"

#include "app/items/Form_utility_add_node.h"
#include "app/items/OpenGL_display_list_items.h"
#include "app/items/OpenGL_treeview_list.h"
#include "app/scene/Module_interpretation.h"
#include "controls/treeview/VBTreeView.h"
#include "testsupport/ModalDialogDriver.h"

namespace {

using mainwindow_test::StartedProgramTest;

std::int32_t item_at_path(frmOpenGL& form, const std::string& path) {
    return OpenGL_treeview_list::item_of_path(*form.TreeView_display_list, "\\" + path);
}

void answer_add_node() {
    testsupport::when_modal_opens<Form_utility_add_node>(
        [](Form_utility_add_node& dialog) { dialog.Command_done_Click(); }, "the add-node dialog");
}

class FeatureCommands : public StartedProgramTest {};

TEST_F(FeatureCommands, AFeatureAddedAgainUnderItsNameIsRebuiltInItsOwnSlot) {
    frmOpenGL& form = start("");
    form.show();
    InterpretationFeature& f = Module_interpretation::current_feature();
    f.Label = "Contact A";
    f.FeatureType = 3;  // a box
    f.East = 100, f.North = 200, f.Top = 0;
    f.Length = 50, f.Width = 20, f.Depth = 10;
    std::int32_t item = -1, status = -1;
    answer_add_node();
    form.add_interpretation_feature(item, status);
    const std::int32_t first = item_at_path(form, "Contact A");
    ASSERT_GT(first, 4);
    const ItemBytes first_data = OpenGL_display_list::item_list()[static_cast<std::size_t>(first)].BinaryData;

    // No: nothing changes.
    f.Length = 80;
    answer_add_node();
    ui->plan_message_answer(platform::vbNo);
    form.add_interpretation_feature(item, status);
    EXPECT_EQ(ui->messages().back(), "That item already exists. Do you wish to overwrite?");
    EXPECT_EQ(OpenGL_display_list::item_list()[static_cast<std::size_t>(first)].BinaryData, first_data);

    // Yes: the same slot, still under the top level, with the new feature.
    const std::size_t count = OpenGL_display_list::item_list().size();
    answer_add_node();
    ui->plan_message_answer(platform::vbYes);
    form.add_interpretation_feature(item, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(item, first);
    EXPECT_EQ(OpenGL_display_list::item_list().size(), count);
    EXPECT_EQ(item_at_path(form, "Contact A"), first);
    const ThreeD_Graphic_Item& rebuilt = OpenGL_display_list::item_list()[static_cast<std::size_t>(first)];
    EXPECT_EQ(rebuilt.ChildOf, 0);
    EXPECT_EQ(rebuilt.Type, 1201);
    EXPECT_NE(rebuilt.BinaryData, first_data);
    std::int32_t position = 3;
    Module_interpretation::unpack_interpretation_feature(rebuilt.Type, rebuilt, position);
    EXPECT_DOUBLE_EQ(Module_interpretation::current_feature().Length, 80.0);
    EXPECT_EQ(program::state().busy_flag, program::kFalse);
}

} // namespace
