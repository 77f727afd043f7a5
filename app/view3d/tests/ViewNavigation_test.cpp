// Mouse drags, zoom clicks and keys moving the view record by the navigation's
// formulas, without a window: the repaints are counted, the clock is set by hand.
#include "app/view3d/ViewNavigation.h"

#include "app/graphics/Module_OpenGL_utils.h"
#include "app/scene/ClipPlaneState.h"
#include "app/scene/DrawingState.h"
#include "app/scene/WorldDisplay.h"
#include "app/view3d/OpenGL_view_reset.h"
#include "app/view3d/OpenGL_view_setup.h"
#include "app/view3d/ViewInteraction.h"
#include "app/view3d/ViewPointer.h"
#include "app/view3d/tests/View3dTestScene.h"
#include "common/foundation/ProgramState.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace view3d;
namespace U = Module_OpenGL_utils;

// The fixture replaces the window. The navigation functions reach paints, the animation start, the
// beep and the time through the ViewActions they are handed, and here these are counters and a
// settable number. The tests send presses, moves, releases and keys, then read current_view() and
// view_interaction(), which are shared state and not members of the fixture.
class NavigationTest : public ::testing::Test {
protected:
    void SetUp() override {
        view3dtest::windowless_view();
        // The pointer a fresh view starts with: an earlier test in the same
        // process may have left it over the panel's divider.
        set_view_pointer(ViewPointer::Crosshair);
        // The key test expects turns of exactly 0.25 degrees, so the increment is pinned here and
        // does not depend on what ran before.
        rotation_increment() = 0.25;
        actions.paint = [this] { ++paints; };
        // Counted apart from the ordinary paints: a rotation drag is expected to draw through this
        // callback on every move, while zoom clicks are counted in paints.
        actions.paint_display = [this] { ++direct_paints; };
        actions.start_animation = [this] { ++animation_starts; };
        actions.beep = [this] { ++beeps; };
        // The lambda reads the member at each call, so a test that adds to clock between press and
        // release sets how long the button seems to be held.
        actions.now_ms = [this] { return clock; };
    }
    void TearDown() override { graphics::reset_drawing_state(); }

    ViewActions actions;
    int paints = 0, direct_paints = 0, animation_starts = 0, beeps = 0;
    std::int32_t clock = 1000;
};

// The new scale is the scale at the press divided by (y0 - y1) / 300 + 1, where 300 is the view's
// height. Dragging up makes the divisor larger than 1 and the model smaller, dragging down does
// the opposite.
TEST_F(NavigationTest, ScaleDragsFollowTheStartScaleOverTheVerticalMotion) {
    struct Case {
        int mode, button;
        float y0, y1;
        float expected;  // start scale 2
    };
    // From scale 2, a drag from y 150 to 0 gives 2 / 1.5 = 1.333, and one from 100 to 250 gives 2
    // / 0.5 = 4. A move of one pixel leaves 2 as it is, while two pixels already give 2 / 0.99333
    // = 2.0134. The same formula serves the right button in mode 1 and the left button in mode 2.
    for (const Case c : {Case{1, kRightButton, 100, 101, 2.0f},                       // one pixel: nothing
                         Case{1, kRightButton, 100, 102, 2.0f / ((100.0f - 102.0f) / 300 + 1)},
                         Case{1, kRightButton, 150, 0, 2.0f / (150.0f / 300 + 1)},    // up: smaller
                         Case{2, kLeftButton, 100, 250, 2.0f / (-150.0f / 300 + 1)}}) {
        // Each case needs its own start scale, since the drag before it has left its result in the
        // shared view record.
        current_view().scale = 2.0f;
        view_interaction().mouse_mode = c.mode;
        view_mouse_down(c.button, 0, 200, c.y0, actions);
        ASSERT_TRUE(view_interaction().scaling);
        view_mouse_move(c.button, 0, 200, c.y1, actions);
        view_mouse_up(c.button, 0, 200, c.y1, actions);
        EXPECT_FLOAT_EQ(current_view().scale, c.expected) << c.y0 << " " << c.y1;
        EXPECT_FALSE(view_interaction().scaling);
    }
}

TEST_F(NavigationTest, ARotationDragComposesTheTrackballTurnWithTheViewAtThePress) {
    // A turn of 0.4 radians about z, written with the half angle 0.2. A start other than the
    // identity makes the order of the product below matter.
    current_view().Rotation = {0.0, 0.0, std::sin(0.2), std::cos(0.2)};
    const auto start = current_view().Rotation;
    view_mouse_down(kLeftButton, 0, 200, 150, actions);
    view_mouse_move(kLeftButton, 0, 260, 130, actions);
    view_mouse_move(kLeftButton, 0, 300, 100, actions);  // every move measures from the press
    U::Quaternion spin{};
    // The pointer is mapped to -1..1 across the view of 400 by 300, with y turned upwards: (2x -
    // 400) / 400 and (300 - 2y) / 300. The press at (200, 150) becomes (0, 0) and the last move to
    // (300, 100) becomes (0.5, 0.333). The move to (260, 130) in between must leave no trace.
    U::trackball_rotation(0.0, 0.0, (600.0 - 400) / 400, (300.0 - 200) / 300, spin);
    U::Quaternion expected{};
    // The trackball turn is the first factor and the orientation at the press the second.
    // Quaternion products do not commute, so swapping them would give another view.
    U::multiply_quaternions(spin, start, expected, 0);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(current_view().Rotation[static_cast<std::size_t>(i)], expected[static_cast<std::size_t>(i)], 1e-12);
    EXPECT_EQ(direct_paints, 2);
    // A slow release starts no spin.
    clock += 800;
    // The button was held for 800 ms, beyond the 500 ms at which the next test shows a release no
    // longer starts a spin.
    view_mouse_up(kLeftButton, 0, 300, 100, actions);
    EXPECT_FALSE(view_interaction().animating);
    EXPECT_EQ(animation_starts, 0);
}

// A release turns the drag into a spin when the button was held for less than 500 ms and the
// pointer moved more than 2 pixels. The first three cases sit on the two limits, and the fourth
// moves far enough to reach the cap on the step angle.
TEST_F(NavigationTest, AQuickReleaseAfterMotionBecomesASpinCappedAtTheMaximumStep) {
    struct Case {
        std::int32_t held_ms;
        float dx;
        bool spins;
    };
    for (const Case c : {Case{499, 3, true}, Case{500, 3, false}, Case{100, 2, false}, Case{100, 150, true}}) {
        // Both resets are needed for each case: a spin started by one case would otherwise still
        // be marked as animating in the next, and the view would start from the turned
        // orientation.
        reset_view_interaction();
        OpenGL::reset_view_state();
        animation_starts = 0;
        view_mouse_down(kLeftButton, 0, 200, 150, actions);
        view_mouse_move(kLeftButton, 0, 200 + c.dx, 150, actions);
        clock += c.held_ms;
        view_mouse_up(kLeftButton, 0, 200 + c.dx, 150, actions);
        EXPECT_EQ(view_interaction().animating, c.spins) << c.held_ms << " " << c.dx;
        EXPECT_EQ(animation_starts, c.spins ? 1 : 0);
        if (c.spins) {
            double angle = 0.0;
            U::Vector axis{};
            U::Quaternion spin = view_interaction().spin_quaternion;
            U::quaternion_to_axis_angle(spin, angle, axis);
            EXPECT_LE(angle, kMaxSpinAngle + 1e-9);
            // The absolute value is taken because the axis may point along +y or -y, depending on
            // the direction of the drag and the sign of the quaternion.
            EXPECT_NEAR(std::fabs(axis[1]), 1.0, 1e-6);  // a sideways drag turns about y
            if (c.dx == 150) {
                EXPECT_NEAR(angle, kMaxSpinAngle, 1e-9);
            }
        }
    }
    // A press in Rotate View records no time: a fast drag never spins.
    reset_view_interaction();
    view_interaction().mouse_mode = kModeRotateView;
    // The -1 stands for no recorded press time, and a press in this mode is expected to leave it
    // so. The clock is not advanced below, so with a recorded time the hold would be 0 ms over 60
    // pixels, which is enough for a spin.
    view_interaction().drag_start_time = -1;
    view_mouse_down(kLeftButton, 0, 200, 150, actions);
    view_mouse_move(kLeftButton, 0, 260, 150, actions);
    view_mouse_up(kLeftButton, 0, 260, 150, actions);
    EXPECT_FALSE(view_interaction().animating);
}

// A pan moves the view by the pointer motion over the view's width times the distance: 40 pixels
// of 400 at distance 50 make 5 units. The width divides vertical motion too. Screen y runs down,
// so a drag up by 20 pixels gives +2.5 in y, whereas a depth drag down by 20 pixels gives +2.5 in
// z.
TEST_F(NavigationTest, PanDragsMoveTheViewAlongTheRotatedAxes) {
    struct Case {
        int button, shift, mode;
        float dx, dy;  // pointer motion, y down
        std::array<float, 3> pan;  // with the identity rotation, distance 50, width 400
    };
    const float d = 50.0f;
    for (const Case c : {Case{kLeftButton, kShiftMask, kModeSelect, 40, 0, {40.0f / 400 * d, 0, 0}},
                         Case{kLeftButton, kCtrlMask, kModeSelect, 0, -20, {0, 20.0f / 400 * d, 0}},
                         Case{kMiddleButton, 0, kModeSelect, -40, 20, {-40.0f / 400 * d, -20.0f / 400 * d, 0}},
                         Case{kRightButton, kShiftMask, kModeSelect, 0, 20, {0, 0, 20.0f / 400 * d}},
                         Case{kLeftButton, 0, kModePanView, 10, 10, {10.0f / 400 * d, -10.0f / 400 * d, 0}},
                         Case{kRightButton, 0, kModePanView, 10, -30, {10.0f / 400 * d, 0, -30.0f / 400 * d}}}) {
        OpenGL::reset_view_state();
        reset_view_interaction();
        view_interaction().mouse_mode = c.mode;
        // With a start pan of 1, the first case must end at 1 + 5 = 6. A drag that replaced the
        // pan instead of adding to it would end at 5.
        current_view().PanX = 1.0f;  // pans add to the pan at the press
        view_mouse_down(c.button, c.shift, 100, 100, actions);
        ASSERT_TRUE(view_interaction().panning);
        view_mouse_move(c.button, c.shift, 100 + c.dx, 100 + c.dy, actions);
        view_mouse_up(c.button, c.shift, 100 + c.dx, 100 + c.dy, actions);
        EXPECT_NEAR(current_view().PanX, 1.0f + c.pan[0], 1e-5) << c.button << c.shift;
        EXPECT_NEAR(current_view().PanY, c.pan[1], 1e-5) << c.button << c.shift;
        EXPECT_NEAR(current_view().PanZ, c.pan[2], 1e-5) << c.button << c.shift;
    }
    // Under a turned view each screen direction moves along its own row of the
    // rotation: here the drag across moves z, the drag up x and the drag in depth y.
    struct Turned {
        int button, shift;
        float dx, dy;
        std::array<float, 3> pan;
    };
    for (const Turned c : {Turned{kLeftButton, kShiftMask, 40, 0, {0, 0, 40.0f / 400 * d}},
                           Turned{kLeftButton, kCtrlMask, 0, -20, {20.0f / 400 * d, 0, 0}},
                           Turned{kRightButton, kShiftMask, 0, 20, {0, 20.0f / 400 * d, 0}}}) {
        OpenGL::reset_view_state();
        reset_view_interaction();
        view_interaction().mouse_mode = kModeSelect;
        // Read in columns, as OpenGL stores matrices, the rows are (0,0,1), (1,0,0) and (0,1,0).
        // This cyclic exchange of axes differs from its own transpose, so code that took columns
        // for rows would move the drag across along y instead of z and fail.
        view_rendering().rotation_matrix = {0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1};
        view_mouse_down(c.button, c.shift, 100, 100, actions);
        view_mouse_move(c.button, c.shift, 100 + c.dx, 100 + c.dy, actions);
        view_mouse_up(c.button, c.shift, 100 + c.dx, 100 + c.dy, actions);
        EXPECT_NEAR(current_view().PanX, c.pan[0], 1e-5) << c.button << c.shift;
        EXPECT_NEAR(current_view().PanY, c.pan[1], 1e-5) << c.button << c.shift;
        EXPECT_NEAR(current_view().PanZ, c.pan[2], 1e-5) << c.button << c.shift;
    }
    // The matrix belongs to the shared rendering state, so the identity is put back by hand once
    // the turned cases are done.
    view_rendering().rotation_matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// Each zoom-in click multiplies the scale by 1.2, so four clicks give 1.2 x 1.2 x 1.2 x 1.2 =
// 2.0736. The pan becomes the negative of the point under the pointer: the last click has x = 3
// and z = 3, hence -3 for both.
TEST_F(NavigationTest, ZoomClicksScaleByTheFactorAndCentreThePointUnderThePointer) {
    view_interaction().mouse_mode = kModeZoomIn;
    for (int i = 0; i < 4; ++i) {
        view_interaction().cursor_display = {1.0 * i, 2.0, 3.0};
        view_mouse_down(kLeftButton, 0, 10, 10, actions);
        view_mouse_up(kLeftButton, 0, 10, 10, actions);
    }
    EXPECT_NEAR(current_view().scale, 2.0736, 1e-5);
    EXPECT_EQ(current_view().PanX, -3.0f);
    EXPECT_EQ(current_view().PanZ, -3.0f);
    EXPECT_EQ(paints, 4);
    EXPECT_EQ(program::state().busy_flag, program::kFalse);
    view_interaction().mouse_mode = kModeZoomOut;
    view_mouse_down(kLeftButton, 0, 10, 10, actions);
    // Checked after the press alone: the zoom is done on the press and does not wait for the
    // release. One click out gives 2.0736 / 1.2 = 1.728.
    EXPECT_NEAR(current_view().scale, 2.0736 / 1.2, 1e-5);
}

TEST_F(NavigationTest, MovesAreIgnoredWithoutAViewOrWhileGuarded) {
    view_mouse_down(kLeftButton, 0, 200, 150, actions);
    const auto before = current_view().Rotation;
    // The drag is already under way, so each pass raises a single obstacle, a scale of 0, the
    // pointer guard or the pick pass, and lowers it again. A failure then names its cause through
    // c.
    for (int c = 0; c < 3; ++c) {
        if (c == 0) current_view().scale = 0.0f;
        if (c == 1) view_interaction().pointer_guard = true;
        if (c == 2) view_interaction().pick_pass = true;
        view_mouse_move(kLeftButton, 0, 300, 100, actions);
        EXPECT_EQ(current_view().Rotation, before) << c;
        current_view().scale = 1.0f;
        view_interaction().pointer_guard = false;
        view_interaction().pick_pass = false;
    }
    // Presses are ignored during a paint.
    view_mouse_up(kLeftButton, 0, 300, 100, actions);
    // The release above has ended the drag, so a rotating flag found set below could come only
    // from this press.
    view_interaction().painting = true;
    view_mouse_down(kLeftButton, 0, 1, 1, actions);
    EXPECT_FALSE(view_interaction().rotating);
}

TEST_F(NavigationTest, KeysTurnTheViewByTheIncrementAndMoveTheCrosshair) {
    struct Case {
        int key, shift;
        std::array<double, 3> axis;
        double degrees;
    };
    for (const Case c : {Case{kKeyLeft, 0, {0, 1, 0}, 0.25}, Case{kKeyRight, 0, {0, 1, 0}, -0.25},
                         Case{kKeyUp, 0, {1, 0, 0}, 0.25}, Case{kKeyDown, kShiftMask, {0, 0, 1}, -0.25}}) {
        current_view().Rotation = {0, 0, 0, 1};
        // view_key_down takes the code by reference and sets it to 0 when it has used the key. A
        // code left as it was tells the caller that the key is still free.
        int code = c.key;
        view_key_down(code, c.shift, actions);
        EXPECT_EQ(code, 0);
        // A quaternion holds the axis times the sine of half the angle, and the cosine of that
        // half. For 0.25 degrees the half angle is about 0.00218 radians. Down with Shift turns
        // about z instead of x.
        const double half = c.degrees / 57.29577951 / 2;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(current_view().Rotation[static_cast<std::size_t>(i)], c.axis[static_cast<std::size_t>(i)] * std::sin(half), 1e-12);
        EXPECT_NEAR(current_view().Rotation[3], std::cos(half), 1e-12);
    }
    // Left then Right comes back.
    current_view().Rotation = {0.1, 0.2, 0.3, 0.927};
    // The squares of the typed values add up to 0.999329, so the quaternion is made a unit one
    // before it serves as the reference for the comparison to 1e-12.
    U::normalise_quaternion(current_view().Rotation);
    const auto start = current_view().Rotation;
    int code = kKeyLeft;
    view_key_down(code, 0, actions);
    code = kKeyRight;
    view_key_down(code, 0, actions);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(current_view().Rotation[static_cast<std::size_t>(i)], start[static_cast<std::size_t>(i)], 1e-12);
    // / and \ set the standard orientations.
    code = kKeySlash;
    view_key_down(code, 0, actions);
    EXPECT_EQ(current_view().Rotation, (std::array<double, 4>{0.7071, 0, 0, 0.7071}));
    code = kKeyBackslash;
    view_key_down(code, 0, actions);
    EXPECT_EQ(current_view().Rotation, (std::array<double, 4>{0, 0, 0, 1}));

    // The crosshair moves within near and far; past them a beep and no change.
    view_interaction().crosshair_on = true;
    // With the crosshair on, Up and Down change its depth instead of turning the view: by 0.1
    // plain and by 0.01 with Shift. The three keys give -0.01, then 0.09, then 0.1.
    code = kKeyDown;
    view_key_down(code, kShiftMask, actions);
    EXPECT_NEAR(view_interaction().crosshair_depth, -0.01, 1e-12);
    code = kKeyUp;
    view_key_down(code, 0, actions);
    EXPECT_NEAR(view_interaction().crosshair_depth, 0.09, 1e-12);
    code = kKeyUp;
    view_key_down(code, kShiftMask, actions);
    EXPECT_NEAR(view_interaction().crosshair_depth, 0.1, 1e-12);
    EXPECT_EQ(beeps, 0);
    view_interaction().crosshair_depth = -48.95;  // 50 - 48.95 = 1.05: one 0.1 step would pass near 1
    code = kKeyDown;
    view_key_down(code, 0, actions);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(code, kKeyDown);  // not consumed after a beep
    EXPECT_NEAR(view_interaction().crosshair_depth, -48.95, 1e-12);
    // The same sum at the far end: 50 + 49.95 = 99.95, and a step of 0.1 would make it 100.05, so
    // the key is refused with a second beep.
    view_interaction().crosshair_depth = 49.95;
    code = kKeyUp;
    view_key_down(code, 0, actions);
    EXPECT_EQ(beeps, 2);
    // Page Up and Page Down step the section window and are left for the window.
    std::vector<int> steps;
    actions.step_section = [&](int direction) { steps.push_back(direction); };
    for (const int key : {kKeyPageUp, kKeyPageDown}) {
        code = key;
        view_key_down(code, 0, actions);
        EXPECT_EQ(code, key);
    }
    EXPECT_EQ(steps, (std::vector<int>{-1, 1}));
    // Other keys are left for the window.
    code = 65;
    view_key_down(code, 0, actions);
    EXPECT_EQ(code, 65);
    // While the window is busy, or during a rotation drag, the keys do nothing.
    view_interaction().crosshair_on = false;
    current_view().Rotation = {0, 0, 0, 1};
    for (const bool dragging : {false, true}) {
        // One cause at a time: the first pass has the busy flag set and no drag, the second a drag
        // and no busy flag. The crosshair is off, so a key that got through would show in the
        // rotation.
        program::state().busy_flag = dragging ? program::kFalse : program::kTrue;
        view_interaction().rotating = dragging;
        for (const int key : {kKeyLeft, kKeyUp, kKeySlash}) {
            code = key;
            view_key_down(code, 0, actions);
            EXPECT_EQ(code, key) << dragging;
        }
        EXPECT_EQ(current_view().Rotation, (std::array<double, 4>{0, 0, 0, 1})) << dragging;
    }
    program::state().busy_flag = program::kFalse;
    view_interaction().rotating = false;
}

TEST_F(NavigationTest, KeysDuringTheSpinSteerTheSpin) {
    view_interaction().animating = true;
    U::Vector axis{0, 1, 0, 0};
    U::axis_angle_to_quaternion(axis, 0.02, view_interaction().spin_quaternion);
    // Minus multiplies the angle of the spin by 0.9 and keeps its axis, so ten presses take 0.02
    // to about 0.00697. Plus multiplies by 1.1, which does not quite undo a minus: together they
    // leave 0.99 of the angle.
    for (int i = 0; i < 10; ++i) {
        int code = kKeyMinus;
        view_key_down(code, 0, actions);
        EXPECT_EQ(code, 0);
    }
    double angle = 0.0;
    U::Quaternion spin = view_interaction().spin_quaternion;
    U::quaternion_to_axis_angle(spin, angle, axis);
    EXPECT_NEAR(angle, 0.02 * std::pow(0.9, 10), 1e-12);
    int code = kKeyPlus;
    view_key_down(code, 0, actions);
    spin = view_interaction().spin_quaternion;
    U::quaternion_to_axis_angle(spin, angle, axis);
    EXPECT_NEAR(angle, 0.02 * std::pow(0.9, 10) * 1.1, 1e-12);
    // The arrows nudge one term of the spin each: Left and Right the y term, Up
    // and Down the x term.
    struct Nudge {
        int key;
        std::size_t term;
        double step;
    };
    for (const Nudge n : {Nudge{kKeyLeft, 1, 0.00125}, Nudge{kKeyRight, 1, -0.00125}, Nudge{kKeyUp, 0, 0.00125},
                          Nudge{kKeyDown, 0, -0.00125}}) {
        // These terms are not of unit length, their squares adding up to 0.9815. The tolerance of
        // 1e-15 on every term therefore also shows that a nudge does not normalise the spin.
        const U::Quaternion before = {0.01, 0.02, 0.03, 0.99};
        view_interaction().spin_quaternion = before;
        code = n.key;
        view_key_down(code, 0, actions);
        EXPECT_EQ(code, 0) << n.key;
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(view_interaction().spin_quaternion[i], before[i] + (i == n.term ? n.step : 0.0), 1e-15)
                << n.key << " term " << i;
    }
    // "/" and "\" while spinning: the spin turns about -y by one step, keeping its
    // fourth term, and the view takes the plan orientation or loses its turn.
    for (const int key : {kKeySlash, kKeyBackslash}) {
        view_interaction().spin_quaternion = {0.3, 0.2, 0.1, 0.75};
        current_view().Rotation = {0.1, 0.2, 0.3, 0.9};
        code = key;
        view_key_down(code, 0, actions);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(view_interaction().spin_quaternion, (U::Quaternion{0, -0.00125, 0, 0.75})) << key;
        // Neither result is of unit length. {1, 0, 0, 1} has the direction of a quarter turn about
        // x, and {0, 0, 0, 0.9} keeps the old fourth term with no turn left.
        EXPECT_EQ(current_view().Rotation,
                  key == kKeySlash ? (std::array<double, 4>{1, 0, 0, 1}) : (std::array<double, 4>{0, 0, 0, 0.9}));
        EXPECT_TRUE(view_interaction().animating);
    }
    // Esc stops the spin and lets the window work again.
    program::state().busy_flag = program::kTrue;
    code = kKeyEscape;
    view_key_down(code, 0, actions);
    EXPECT_FALSE(view_interaction().animating);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(program::state().busy_flag, program::kFalse);
    // Esc without an animation is not consumed.
    code = kKeyEscape;
    view_key_down(code, 0, actions);
    EXPECT_EQ(code, kKeyEscape);
}

TEST_F(NavigationTest, StandardViewDirectionsPutTheViewerOnTheirSide) {
    struct Case {
        std::int32_t direction;
        std::array<double, 3> eye;  // unit direction of the viewer from the centre
        std::array<double, 3> up;
    };
    current_view().scale = 2.0f;
    current_view().PanX = 3.0f;
    for (const Case c : {Case{OpenGL::kTop, {0, 0, 1}, {0, 1, 0}}, Case{OpenGL::kBottom, {0, 0, -1}, {0, 1, 0}},
                         Case{OpenGL::kFront, {0, -1, 0}, {0, 0, 1}}, Case{OpenGL::kBack, {0, 1, 0}, {0, 0, 1}},
                         Case{OpenGL::kLeft, {-1, 0, 0}, {0, 0, 1}}, Case{OpenGL::kRight, {1, 0, 0}, {0, 0, 1}}}) {
        // A skewed start orientation shows that each standard direction is set outright and not
        // added to the turn already there.
        current_view().Rotation = {0.3, 0.1, 0.2, 0.9};
        ASSERT_TRUE(OpenGL::reset_view(c.direction, 0));
        EXPECT_EQ(current_view().scale, 2.0f);  // kept
        EXPECT_EQ(current_view().PanX, 3.0f);
        const OpenGL::Camera camera = OpenGL::view_camera();
        // The eye stands at the distance divided by the scale, so at scale 2 it is half as far
        // away. Dividing by d leaves a unit direction to compare, and the pan of 3 does not enter
        // into it.
        const double d = current_view().Distance / current_view().scale;
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(camera.eye[i] / d, c.eye[i], 1e-9) << c.direction << " " << i;
            EXPECT_NEAR(camera.up[i], c.up[i], 1e-9) << c.direction << " " << i;
        }
    }
    // The second argument decides what is kept: 0 leaves scale and pan alone, as in the loop, and
    // 1 puts them back to 1 and 0.
    ASSERT_TRUE(OpenGL::reset_view(OpenGL::kTop, 1));
    EXPECT_EQ(current_view().scale, 1.0f);
    EXPECT_EQ(current_view().PanX, 0.0f);
    // While the program is busy the reset is refused and returns false. The flag is program-wide,
    // so it is cleared again straight after.
    program::state().busy_flag = program::kTrue;
    EXPECT_FALSE(OpenGL::reset_view(OpenGL::kFront, 1));
    program::state().busy_flag = program::kFalse;
}

} // namespace
