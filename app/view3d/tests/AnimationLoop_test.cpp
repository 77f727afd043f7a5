// Passes of the animation loop driven by hand, without a window: the free
// spin's angle-per-time rule, a capture's frames and pauses, and a pass while
// another operation is busy.
#include "app/view3d/AnimationLoop.h"

#include "app/graphics/Module_OpenGL_utils.h"
#include "app/scene/ViewRecord.h"
#include "app/view3d/AnimationCapture.h"
#include "app/view3d/ViewInteraction.h"
#include "common/foundation/ProgramState.h"
#include "platform/ScriptedUiServices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <vector>

namespace {

namespace U = Module_OpenGL_utils;

class AnimationLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_hooks = view3d::animation_hooks();
        view3d::animation_hooks() = {};
        view3d::reset_view_interaction();
        view3d::reset_animation_capture();
        view3d::current_view().Rotation = {0, 0, 0, 1};
        view3d::AnimationHooks& hooks = view3d::animation_hooks();
        hooks.now_ms = [this] { return now; };
        hooks.paint = [this] { ++paints; };
        hooks.viewer_panel = [this](int panel, const std::string& text) { panels[panel] = text; };
    }
    void TearDown() override {
        view3d::animation_hooks() = saved_hooks;
        view3d::reset_view_interaction();
        view3d::reset_animation_capture();
    }
    // A capture whose frames are "written" by recording their sample numbers.
    void fake_capture(std::int32_t frame_index, std::int32_t frame_count) {
        view3d::AnimationCapture& c = view3d::animation_capture();
        c.avi_recording = true;
        c.frame_index = frame_index;
        c.frame_count = frame_count;
        c.frames_per_second = 15;
        view3d::animation_hooks().write_frame = [this] {
            samples.push_back(view3d::animation_capture().frame_index);
            view3d::animation_capture().frame_index += 1;
            return true;
        };
        view3d::view_interaction().animating = true;
    }
    static double turned_angle() {
        double angle = 0.0;
        U::Vector axis{};
        U::quaternion_to_axis_angle(view3d::current_view().Rotation, angle, axis);
        return angle;
    }

    view3d::AnimationHooks saved_hooks;
    platform::ScopedScriptedUi ui;
    std::int32_t now = 1000;
    int paints = 0;
    std::map<int, std::string> panels;
    std::vector<std::int32_t> samples;
};

TEST_F(AnimationLoopTest, AFreeSpinTurnsByItsAnglePerTenMillisecondsOfElapsedTime) {
    U::Vector axis{0, 0, 1, 0};
    U::axis_angle_to_quaternion(axis, 0.025, view3d::view_interaction().spin_quaternion);
    view3d::view_interaction().animating = true;
    view3d::animation_capture().last_frame_time = 1000;
    struct Step {
        std::int32_t at_ms;
        double total_angle;
    };
    // 40 ms: 0.1 radians; a second pass in the same millisecond: no turn; the
    // clock wrapping past 2^32 still counts the 20 ms between.
    for (const Step& s : std::vector<Step>{{1040, 0.1}, {1040, 0.1}, {1050, 0.125}}) {
        now = s.at_ms;
        EXPECT_EQ(view3d::animate_pass(), view3d::PassOutcome::Running);
        EXPECT_NEAR(turned_angle(), s.total_angle, 1e-9) << s.at_ms;
    }
    view3d::animation_capture().last_frame_time = static_cast<std::int32_t>(0xFFFFFFF6u);  // 10 ms before the wrap
    now = 10;
    view3d::animate_pass();
    EXPECT_NEAR(turned_angle(), 0.175, 1e-9);
    EXPECT_EQ(paints, 4);
    EXPECT_TRUE(panels.empty());  // a spin counts no frames
    view3d::view_interaction().animating = false;
    EXPECT_EQ(view3d::animate_pass(), view3d::PassOutcome::Stopped);
}

TEST_F(AnimationLoopTest, ResumeForFiveFramesWritesTheNextFiveSamplesAndPausesAgain) {
    fake_capture(20, 90);
    view3d::animation_capture().capture_paused = true;
    ui->plan_input("5");
    ASSERT_TRUE(view3d::capture_resume());
    EXPECT_EQ(view3d::animation_capture().pause_frame, 25);
    view3d::PassOutcome outcome = view3d::PassOutcome::Running;
    for (int guard = 0; guard < 100 && outcome == view3d::PassOutcome::Running; ++guard) outcome = view3d::animate_pass();
    EXPECT_EQ(outcome, view3d::PassOutcome::Paused);
    EXPECT_EQ(samples, (std::vector<std::int32_t>{20, 21, 22, 23, 24}));
    EXPECT_EQ(panels[1], "Paused at Frame 25 of 90");
    EXPECT_EQ(panels[2], "Time: 1.667");
    // A pass of a paused capture (a tool restarting the loop) writes nothing.
    view3d::view_interaction().animating = true;
    EXPECT_EQ(view3d::animate_pass(), view3d::PassOutcome::Paused);
    EXPECT_EQ(samples.size(), 5u);
    // Resume with a negative count runs to the end without pausing again.
    ui->plan_input("-3");
    ASSERT_TRUE(view3d::capture_resume());
    EXPECT_EQ(view3d::animation_capture().extra_frames, 0);
    EXPECT_EQ(view3d::animation_capture().pause_frame, 90);
    for (int guard = 0; guard < 200 && outcome != view3d::PassOutcome::Ended; ++guard) outcome = view3d::animate_pass();
    EXPECT_EQ(samples.size(), 70u);
    EXPECT_EQ(samples.back(), 89);
    // Every frame written was painted, and the view the capture leaves is
    // painted once more at its end.
    EXPECT_EQ(paints, 71);
    EXPECT_EQ(panels[1], "Frame 90 of 90");
    EXPECT_EQ(panels[2], "Time: 6.000");
    EXPECT_FALSE(view3d::view_interaction().animating);
}

TEST_F(AnimationLoopTest, APassWhileAnotherOperationIsBusyTurnsPaintsAndWritesNothing) {
    U::Vector axis{1, 0, 0, 0};
    U::axis_angle_to_quaternion(axis, 0.1, view3d::view_interaction().spin_quaternion);
    fake_capture(0, 10);
    {
        program::BusyScope busy;
        EXPECT_EQ(view3d::animate_pass(), view3d::PassOutcome::Running);
    }
    EXPECT_TRUE(samples.empty());
    EXPECT_EQ(paints, 0);
    EXPECT_NEAR(turned_angle(), 0.0, 1e-12);
    // Free again: one step of the spin per frame, whatever the clock says.
    view3d::animate_pass();
    now += 1000;
    view3d::animate_pass();
    EXPECT_EQ(samples, (std::vector<std::int32_t>{0, 1}));
    EXPECT_NEAR(turned_angle(), 0.2, 1e-9);
}

TEST_F(AnimationLoopTest, ExtendTakesOnlyACountAboveZeroRoundedHalfToEven) {
    fake_capture(5, 40);
    struct Case {
        std::optional<std::string> answer;
        std::int32_t count;
    };
    for (const Case& c : std::vector<Case>{{"0", 40}, {"-2", 40}, {"", 40}, {std::nullopt, 40}, {"abc", 40},
                                           {"0.4", 40}, {"62.5", 62}, {"63.5", 64}}) {
        ui->plan_input(c.answer);
        EXPECT_TRUE(view3d::capture_extend());
        EXPECT_EQ(view3d::animation_capture().frame_count, c.count) << c.answer.value_or("<cancel>");
    }
    view3d::reset_animation_capture();
    EXPECT_FALSE(view3d::capture_extend());  // no capture: the button's normal click
    EXPECT_FALSE(view3d::capture_pause());
    EXPECT_FALSE(view3d::capture_resume());
    EXPECT_FALSE(view3d::capture_stop());
    EXPECT_TRUE(ui->messages().empty()) << "nothing is asked without a capture";
}

} // namespace

namespace {

// Ending a capture when none is open does nothing: no message, not a complete file.
TEST_F(AnimationLoopTest, EndingACaptureWhenNoneIsOpenSaysNothing) {
    ASSERT_FALSE(view3d::animation_capture().avi_recording);
    EXPECT_FALSE(view3d::end_avi_capture(true));
    EXPECT_EQ(view3d::finish_avi_capture(), view3d::AviCaptureEnd::Failed);
    EXPECT_TRUE(ui->messages().empty());
}

} // namespace
