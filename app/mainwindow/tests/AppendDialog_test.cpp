// The append selection dialog in the running program: File > Append Model reads
// the second model, offers its items, and appends the checked ones on Continue;
// closing the dialog by its close box appends nothing.
#include <QAction>
#include <QLineEdit>
#include <QPushButton>

#include "app/items/Form_utility_add_node.h"
#include "app/mainwindow/Form_ChatSynchroniseModel.h"
#include "app/mainwindow/tests/MainWindowTestSupport.h"
#include "app/modelfiles/tests/ModelFileFixtures.h"
#include "controls/treeview/VBTreeView.h"
#include "testsupport/ModalDialogDriver.h"

namespace {

using namespace mainwindow_test;

// Counts the display-list entries whose ChildOf is zero or more; entries with a negative ChildOf
// are skipped, so the list's length alone is not the measure. Both tests compare this count before
// and after an append.
std::int32_t items_in_use() {
    std::int32_t count = 0;
    for (const ThreeD_Graphic_Item& item : OpenGL_display_list::item_list())
        if (item.ChildOf >= 0) ++count;
    return count;
}

class AppendDialog : public StartedProgramTest {
protected:
    void SetUp() override {
        StartedProgramTest::SetUp();
        form = &start(data.write("first.bin", modelfixture::write(modelfixture::sample_model())));
        // The same sample model under a second file name, so the caption can tell which file the
        // window stands for.
        second = data.write("second.bin", modelfixture::write(modelfixture::sample_model()));
        // Triggering a disabled QAction does nothing, so a disabled entry has to fail here and not
        // later as a missing dialog.
        ASSERT_TRUE(form->menu_read_binary_model[1]->isEnabled());
    }
    // The file answer is planned first because the trigger asks for it at once. Tests register
    // their dialog handler before calling this, since the dialogs run inside the trigger.
    void append() {
        ui->plan_open_file({true, second, 1});
        form->menu_read_binary_model[1]->trigger();
    }
    testsupport::TempDir data;
    frmOpenGL* form = nullptr;
    std::string second;
};

TEST_F(AppendDialog, TheCloseBoxAppendsNothing) {
    const std::int32_t before = items_in_use();
    bool shown = false;
    testsupport::when_modal_opens<Form_ChatSynchroniseModel>(
        [&](Form_ChatSynchroniseModel& dialog) {
            shown = true;
            EXPECT_EQ(dialog.windowTitle().toStdString(), Form_ChatSynchroniseModel::kCaption);
            EXPECT_EQ(dialog.Command_Done->text().toStdString(), "Continue");
            dialog.close();
        },
        "the append dialog");
    append();
    // Without this check the unchanged count would also pass if the dialog had never opened.
    EXPECT_TRUE(shown);
    EXPECT_EQ(items_in_use(), before);
    EXPECT_EQ(caption(), "Model Viewer : first.bin");
}

TEST_F(AppendDialog, ContinueAppendsTheCheckedItems) {
    const std::int32_t before = items_in_use();
    testsupport::when_modal_opens<Form_ChatSynchroniseModel>(
        [](Form_ChatSynchroniseModel& dialog) {
            // The handler for the owner dialog is registered before Continue is clicked, as that
            // click leads to it.
            EXPECT_FALSE(dialog.Text_total_bytes->text().isEmpty());
            // Then the owner of the appended items: the root, under a new name.
            testsupport::when_modal_opens<Form_utility_add_node>(
                [](Form_utility_add_node& owner) {
                    owner.VBTreeView_parent->setSelectedNode(1);
                    owner.Text_node_name->setText("Appended");
                    owner.Command_done_Click();
                },
                "the owner dialog");
            dialog.Command_Done->click();
        },
        "the append dialog");
    append();
    EXPECT_GT(items_in_use(), before);
    // The busy flag must be down again once both dialogs are done.
    EXPECT_EQ(program::state().busy_flag, program::kFalse);
}

} // namespace
