// The tool buttons of the 3D view pressed without a window: the mouse mode and
// the button values each leaves, and the toggles.
#include "app/view3d/ViewToolbar.h"

#include "app/scene/ClipPlaneState.h"
#include "app/scene/WorldDisplay.h"
#include "app/view3d/OpenGL_view_reset.h"
#include "app/view3d/ViewInteraction.h"
#include "common/foundation/ProgramState.h"

#include <gtest/gtest.h>

namespace {

using namespace view3d;

class ToolbarTest : public ::testing::Test {
protected:
    void SetUp() override {
        program::reset_state();
        reset_view_interaction();
        view3d::reset_view_state();
        world_display().ViewDistance = 50.0f;
        OpenGL::reset_view_state();
        clip_plane_state().near_far.clip_min = 1.0;
        clip_plane_state().near_far.clip_max = 100.0;
        toolbar_state() = ToolbarState{};
        actions.paint = [this] { ++paints; };
        actions.snapshot = [this] { ++snapshots; };
    }
    std::vector<int> pressed() const {
        std::vector<int> on;
        for (int i = 1; i <= kToolbarButtons; ++i)
            if (toolbar_state().value[static_cast<std::size_t>(i)] != 0) on.push_back(i);
        return on;
    }
    ToolbarActions actions;
    int paints = 0, snapshots = 0;
};

TEST_F(ToolbarTest, EachToolSetsItsMouseModeAndPressesItsButton) {
    struct Case {
        const char* key;
        std::int32_t mode;
        std::vector<int> pressed;
    };
    for (const Case& c : std::vector<Case>{{"Scale View", kModeScaleView, {2}},
                                           {"Pan View", kModePanView, {5}},
                                           {"Rotate View", kModeRotateView, {6}},
                                           {"Get Surface Coordinate", kModeSurfaceCoordinate, {7}},
                                           {"Identify", kModeIdentify, {16}},
                                           {"Collaboration cursor", kModeCollaboration, {14}},
                                           {"Select", kModeSelect, {1}}}) {
        Toolbar_openGL_ButtonClick(c.key, actions);
        EXPECT_EQ(view_interaction().mouse_mode, c.mode) << c.key;
        EXPECT_EQ(pressed(), c.pressed) << c.key;
        EXPECT_EQ(program::state().busy_flag, program::kFalse) << c.key;
    }
    // Zoom keeps the buttons as they are.
    Toolbar_openGL_ButtonClick("Zoom In", actions);
    EXPECT_EQ(view_interaction().mouse_mode, kModeZoomIn);
    Toolbar_openGL_ButtonClick("Zoom Out", actions);
    EXPECT_EQ(view_interaction().mouse_mode, kModeZoomOut);
    // Rotate View marks its drags as timeless: they never become a spin.
    Toolbar_openGL_ButtonClick("Rotate View", actions);
    EXPECT_EQ(view_interaction().drag_start_time, -1);
    // Identify also reaches the section windows.
    Toolbar_openGL_ButtonClick("Identify", actions);
    EXPECT_TRUE(view_interaction().section_identify);
    Toolbar_openGL_ButtonClick("Select", actions);
    EXPECT_FALSE(view_interaction().section_identify);
    // A reset of the toolbar (as the menus' commands make) ends Identify in the
    // section windows too, whose pointers are then set afresh.
    Toolbar_openGL_ButtonClick("Identify", actions);
    view_interaction().section_pointer_stale = view_interaction().plan_pointer_stale = false;
    reset_frmopenGL_toolbar(actions);
    EXPECT_FALSE(view_interaction().section_identify);
    EXPECT_TRUE(view_interaction().section_pointer_stale);
    EXPECT_TRUE(view_interaction().plan_pointer_stale);
    EXPECT_EQ(view_interaction().mouse_mode, kModeSelect);
}

TEST_F(ToolbarTest, CrosshairPerspectiveAndStereoToggle) {
    Toolbar_openGL_ButtonClick("Crosshair", actions);
    EXPECT_TRUE(view_interaction().crosshair_on);
    view_interaction().crosshair_depth = 3.0;
    Toolbar_openGL_ButtonClick("Crosshair", actions);
    EXPECT_FALSE(view_interaction().crosshair_on);
    EXPECT_EQ(view_interaction().crosshair_depth, 0.0);
    EXPECT_GE(paints, 2);

    EXPECT_TRUE(view_rendering().perspective);
    Toolbar_openGL_ButtonClick("Perspective", actions);
    EXPECT_FALSE(view_rendering().perspective);
    EXPECT_EQ(toolbar_state().value[17], 0);
    Toolbar_openGL_ButtonClick("Perspective", actions);
    EXPECT_TRUE(view_rendering().perspective);
    EXPECT_EQ(toolbar_state().value[17], 1);

    // Stereo on: a focal distance beyond the far distance is brought to half of it.
    stereo_settings().focal_distance = 500.0f;
    stereo_settings().eye_separation = -3.0f;
    Toolbar_openGL_ButtonClick("StereoMode", actions);
    EXPECT_TRUE(stereo_settings().stereo_on);
    EXPECT_EQ(stereo_settings().focal_distance, 50.0f);
    EXPECT_EQ(stereo_settings().eye_separation, 20.0f);
    Toolbar_openGL_ButtonClick("StereoMode", actions);
    EXPECT_FALSE(stereo_settings().stereo_on);

    Toolbar_openGL_ButtonClick("Snapshot", actions);
    EXPECT_EQ(snapshots, 1);
    EXPECT_EQ(toolbar_index("Annotation"), 15);
    EXPECT_EQ(toolbar_index("No such"), 0);
}

// The stereo button's focal distance: not positive takes the view distance; at
// most a fifth of the near distance or beyond the far distance gives half the far
// distance. Near 10, far 100.
TEST_F(ToolbarTest, StereoOnMakesTheFocalDistanceUsable) {
    clip_plane_state().near_far.clip_min = 10.0;
    struct Case {
        float focal;
        float view_distance;
        float expected;
    };
    for (const Case& c : std::vector<Case>{{0.0f, 50.0f, 50.0f},
                                           {-4.0f, 50.0f, 50.0f},
                                           {2.0f, 50.0f, 50.0f},
                                           {1.0f, 50.0f, 50.0f},
                                           {2.5f, 50.0f, 2.5f},
                                           {0.0f, 1.5f, 50.0f},
                                           {100.0f, 50.0f, 100.0f},
                                           {100.5f, 50.0f, 50.0f},
                                           {0.0f, 400.0f, 50.0f},
                                           {0.0f, 40.0f, 40.0f}}) {
        stereo_settings() = StereoSettings{};
        stereo_settings().focal_distance = c.focal;
        current_view().Distance = c.view_distance;
        Toolbar_openGL_ButtonClick("StereoMode", actions);
        ASSERT_TRUE(stereo_settings().stereo_on);
        EXPECT_FLOAT_EQ(stereo_settings().focal_distance, c.expected) << c.focal << " " << c.view_distance;
        Toolbar_openGL_ButtonClick("StereoMode", actions);
    }
}

// Stereo on puts perspective on with its button pressed and switches the
// desaturation for the glasses; stereo off switches it off and repaints.
TEST_F(ToolbarTest, StereoSetsPerspectiveAndTheGlassesDesaturation) {
    std::vector<int> on_modes;
    int offs = 0;
    actions.desaturation_on = [&](std::int32_t mode) { on_modes.push_back(mode); };
    actions.desaturation_off = [&] { ++offs; };
    struct Case {
        std::int32_t anaglyph;
        std::vector<int> modes;
    };
    for (const Case& c : std::vector<Case>{{kAnaglyphNone, {}},
                                           {kAnaglyphRedBlue, {1}},
                                           {kAnaglyphRedGreen, {1}},
                                           {kAnaglyphRedCyan, {}},
                                           {kAnaglyphBlueRed, {2}},
                                           {kAnaglyphGreenRed, {2}},
                                           {kAnaglyphCyanRed, {}}}) {
        on_modes.clear();
        offs = 0;
        paints = 0;
        view_rendering().perspective = false;
        toolbar_state().value[17] = 0;
        stereo_settings().anaglyph_mode = c.anaglyph;
        Toolbar_openGL_ButtonClick("StereoMode", actions);
        ASSERT_TRUE(stereo_settings().stereo_on);
        EXPECT_TRUE(view_rendering().perspective) << c.anaglyph;
        EXPECT_EQ(toolbar_state().value[17], 1) << c.anaglyph;
        EXPECT_EQ(toolbar_state().value[12], 1) << c.anaglyph;
        EXPECT_EQ(on_modes, c.modes) << c.anaglyph;
        EXPECT_EQ(offs, 0) << c.anaglyph;
        Toolbar_openGL_ButtonClick("StereoMode", actions);
        EXPECT_FALSE(stereo_settings().stereo_on);
        EXPECT_EQ(offs, 1) << c.anaglyph;
        EXPECT_GE(paints, 1) << c.anaglyph;
        EXPECT_EQ(program::state().busy_flag, program::kFalse);
    }
    // "Get Surface Coordinate" switches the desaturation off only while stereo is on.
    offs = 0;
    Toolbar_openGL_ButtonClick("Get Surface Coordinate", actions);
    EXPECT_EQ(offs, 0);
    Toolbar_openGL_ButtonClick("StereoMode", actions);
    Toolbar_openGL_ButtonClick("Get Surface Coordinate", actions);
    EXPECT_EQ(offs, 1);
    EXPECT_FALSE(stereo_settings().stereo_on);
}

} // namespace
