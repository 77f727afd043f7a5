// The dialogs the view opens through the hooks the main window installs: the
// world-scale command shows the installed dialog on its page while busy, a Cancel
// from it leaves the world display as it was, with no dialog installed the command
// is a Cancel, and the main window installs the real dialog when it is made.
#include "app/view3d/ViewDialogHooks.h"

#include "app/mainwindow/ShellHooks.h"
#include "app/mainwindow/frmOpenGL.h"
#include "app/scene/Form_VRML_state.h"
#include "app/scene/ModelState.h"
#include "app/scene/WorldDisplay.h"
#include "app/view3d/ViewWorldScale.h"
#include "common/foundation/ProgramState.h"
#include "platform/ScriptedUiServices.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class ViewDialogHooks : public ::testing::Test {
protected:
    void SetUp() override {
        saved_world = view3d::world_display();
        modelfiles::reset_model_state();
        modelfiles::model_file_state().current_model_path = "model.bin";
        Form_VRML::reset_state();
        view3d::dialog_hooks() = view3d::DialogHooks{};
    }
    void TearDown() override {
        view3d::world_display() = saved_world;
        modelfiles::reset_model_state();
        Form_VRML::reset_state();
        mainwindow::install_shell_hooks();
    }

    view3d::WorldDisplay saved_world;
    platform::ScopedScriptedUi ui;
};

TEST_F(ViewDialogHooks, TheWorldScaleCommandShowsTheInstalledDialogAndItsCancelRestoresTheDisplay) {
    view3d::world_display().WorldOrigin = {1000.0, 2000.0, 30.0};
    int calls = 0;
    std::int32_t page = -1;
    std::int16_t busy = program::kFalse;
    view3d::dialog_hooks().world_scale_dialog = [&](QWidget*) {
        ++calls;
        page = Form_VRML::state().VRMLDialogMode;
        busy = program::state().busy_flag;
        // The dialog takes a new origin, then the user cancels.
        view3d::world_display().WorldOrigin = {5.0, 6.0, 7.0};
        Form_VRML::state().VRMLDialogResult = -1;
    };
    EXPECT_FALSE(view3d::menu_edit_scale(nullptr, nullptr));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(page, Form_VRML::kWorldScalePage);
    EXPECT_NE(busy, program::kFalse);
    EXPECT_EQ(program::state().busy_flag, program::kFalse);
    EXPECT_EQ(view3d::world_display().WorldOrigin, (std::array<double, 3>{1000.0, 2000.0, 30.0}));
}

TEST_F(ViewDialogHooks, WithNoDialogInstalledTheWorldScaleCommandIsACancel) {
    view3d::world_display().WorldOrigin = {1.0, 2.0, 3.0};
    EXPECT_FALSE(view3d::menu_edit_scale(nullptr, nullptr));
    EXPECT_EQ(Form_VRML::state().VRMLDialogResult, -1);
    EXPECT_EQ(program::state().busy_flag, program::kFalse);
    EXPECT_EQ(view3d::world_display().WorldOrigin, (std::array<double, 3>{1.0, 2.0, 3.0}));
    EXPECT_TRUE(ui->messages().empty()) << testing::PrintToString(ui->messages());
}

TEST_F(ViewDialogHooks, TheMainWindowInstallsItsDialogsWhenItIsMade) {
    ASSERT_FALSE(view3d::dialog_hooks().world_scale_dialog);
    auto form = std::make_unique<frmOpenGL>();
    EXPECT_TRUE(view3d::dialog_hooks().world_scale_dialog);
}

} // namespace
