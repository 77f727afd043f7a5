// The dialogs the view opens through the hooks the main window installs: the
// world-scale command shows the installed dialog on its page while busy, a Cancel
// from it leaves the world display as it was, with no dialog installed the command
// is a Cancel, and the main window installs the real dialog when it is made.
#include "app/view3d/ViewDialogHooks.h"

#include "app/items/OpenGL_display_list.h"
#include "app/items/tests/RecordFixtures.h"
#include "app/mainwindow/ShellHooks.h"
#include "app/mainwindow/frmOpenGL.h"
#include "app/scene/ClipPlaneState.h"
#include "app/scene/Form_VRML_state.h"
#include "app/scene/ModelState.h"
#include "app/scene/WorldDisplay.h"
#include "app/view3d/ViewWorldScale.h"
#include "common/foundation/ProgramState.h"
#include "platform/ScriptedUiServices.h"
#include "testsupport/OffscreenGl.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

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

// Accepted with a new origin and the same scale: the model keeps its place on the
// screen while its limits, the view limits and the clip planes move with the origin.
TEST_F(ViewDialogHooks, AnAcceptedNewOriginMovesTheLimitsAndTheClipPlanesWithIt) {
    view3d::WorldDisplay& w = view3d::world_display();
    w.WorldScale = 0.5f;
    w.WorldOrigin = {1000.0, 2000.0, 30.0};
    w.ModelMin = {900.0, 1800.0, -100.0};
    w.ModelMax = {1100.0, 2300.0, 50.0};
    view3d::ClipPlaneState& clips = view3d::clip_plane_state();
    const view3d::ClipPlaneState kept_clips = clips;
    clips.left_right.clip_min = 950.0;
    clips.top_bottom.clip_max = 40.0;
    view3d::dialog_hooks().world_scale_dialog = [](QWidget*) {
        view3d::world_display().WorldOrigin = {1010.0, 1980.0, 35.0};
        Form_VRML::state().VRMLDialogResult = 0;
    };
    EXPECT_TRUE(view3d::menu_edit_scale(nullptr, nullptr));
    EXPECT_EQ(w.ModelMin, (std::array<double, 3>{910.0, 1780.0, -95.0}));
    EXPECT_EQ(w.ModelMax, (std::array<double, 3>{1110.0, 2280.0, 55.0}));
    EXPECT_EQ(w.ViewLimits, (std::array<double, 4>{910.0, 1110.0, 1780.0, 2280.0}));
    EXPECT_EQ(clips.left_right.clip_min, 960.0);
    EXPECT_EQ(clips.top_bottom.clip_max, 45.0);
    EXPECT_EQ(program::state().busy_flag, program::kFalse);
    EXPECT_TRUE(ui->messages().empty()) << testing::PrintToString(ui->messages());
    clips = kept_clips;
}

TEST_F(ViewDialogHooks, ARescaleFromOrToAnInvalidScaleIsRefused) {
    std::string error;
    view3d::world_display().WorldScale = 1.0f;
    EXPECT_FALSE(view3d::rescale_model_in_memory(0.0f, 1.0f, nullptr, error));
    EXPECT_EQ(error, "the display scale is not valid");
    error.clear();
    view3d::world_display().WorldScale = 0.0f;
    EXPECT_FALSE(view3d::rescale_model_in_memory(1.0f, 1.0f, nullptr, error));
    EXPECT_EQ(error, "the display scale is not valid");
}

// An item's display shift is in display units: a doubled scale doubles it.
TEST_F(ViewDialogHooks, ARescaleScalesEachItemsDisplayShift) {
    auto& list = OpenGL_display_list::item_list();
    const auto kept = list;
    ASSERT_GT(list.size(), 2u);
    ThreeD_Graphic_Item& item = list[1];
    item.ChildOf = 0;
    item.BinaryDataLength = 0;
    item.Shift = {3.0f, 7.0f, 9.0f};
    view3d::world_display().WorldScale = 2.0f;
    std::string error;
    EXPECT_TRUE(view3d::rescale_model_in_memory(1.0f, 1.0f, nullptr, error)) << error;
    EXPECT_EQ(item.Shift[0], 6.0f);
    EXPECT_EQ(item.Shift[1], 7.0f);
    list = kept;
}

// A colour-style edit held in an item's texture slot is written into its records
// before the rescale rewrites them, so the rescaled item keeps it.
class WorldRescale : public testsupport::GlTest {
protected:
    void SetUp() override {
        testsupport::GlTest::SetUp();
        itemstest::fresh_scene();
        saved_world = view3d::world_display();
    }
    void TearDown() override {
        view3d::world_display() = saved_world;
        OpenGL_display_list::init_graphics_list(0);
        graphics::reset_drawing_state();
        testsupport::GlTest::TearDown();
    }
    view3d::WorldDisplay saved_world;
    platform::ScopedScriptedUi ui;
};

TEST_F(WorldRescale, AColourStyleEditSurvivesTheRescale) {
    const fixtures::Mesh triangle{{0, 0, 0, 10, 0, 0, 0, 10, 0}, {0, 1, 2}, {}, {}};
    const std::vector<std::uint8_t> ramp{0, 0, 0, 255, 255, 255, 255, 255};
    // A slot that has lost its record's place keeps nothing and says nothing:
    // the rescaled item takes the record's own settings again.
    enum Forget { kNothing, kPosition, kLength };
    const struct {
        const char* what;
        Forget forget;
        double clip_min;
        std::int32_t stretch;
    } cases[] = {{"the record's place known", kNothing, 0.375, 3},
                 {"no record position", kPosition, 0.25, 1},
                 {"no record length", kLength, 0.25, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        itemstest::fresh_scene();
        ThreeD_Graphic_Item& item = itemstest::make_item(5, "Textured", 0);
        itemstest::set_geometry(item, fixtures::stream(1012, {fixtures::colour_texture(ramp),
                                                              fixtures::textured_record(triangle, {0.0f, 0.5f, 1.0f}, 1)}));
        std::int32_t result = -1;
        OpenGL_display_list::compile_item_list(item, 0, nullptr, result);
        ASSERT_EQ(result, 0);
        TextureStyle* style = OpenGL_display_list::texture_of(item);
        ASSERT_NE(style, nullptr);
        style->ClipMin = 0.375;  // the record says 0.25
        style->StretchMode = 3;  // and 1
        if (c.forget == kPosition) style->RecordPosition = 0;
        if (c.forget == kLength) style->RecordLength = 0;
        view3d::world_display().WorldScale = 2.0f;
        std::string error;
        ASSERT_TRUE(view3d::rescale_model_in_memory(1.0f, 1.0f, nullptr, error)) << error;
        style = OpenGL_display_list::texture_of(item);
        ASSERT_NE(style, nullptr);
        EXPECT_EQ(style->ClipMin, c.clip_min);
        EXPECT_EQ(style->StretchMode, c.stretch);
        EXPECT_TRUE(ui->messages().empty()) << testing::PrintToString(ui->messages());
    }
}

TEST_F(ViewDialogHooks, TheMainWindowInstallsItsDialogsWhenItIsMade) {
    ASSERT_FALSE(view3d::dialog_hooks().world_scale_dialog);
    auto form = std::make_unique<frmOpenGL>();
    EXPECT_TRUE(view3d::dialog_hooks().world_scale_dialog);
}

} // namespace
