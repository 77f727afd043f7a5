// The pointer the 3D view shows while the mouse drags: the rotate, pan and dolly
// pictures during the drags that start them, the crosshair back after a Select
// drag, and the sizing arrow over the divider to the right-hand panel, which a
// press then drags (a real splitter under Xvfb).
#include "app/view3d/ViewNavigation.h"

#include <QApplication>
#include <QSplitter>
#include <QTest>

#include "app/items/OpenGL_display_list.h"
#include "app/scene/ClipPlaneState.h"
#include "app/scene/DrawingState.h"
#include "app/scene/WorldDisplay.h"
#include "app/view3d/OpenGLView.h"
#include "app/view3d/OpenGL_view_reset.h"
#include "app/view3d/ViewInteraction.h"
#include "app/view3d/ViewPointer.h"
#include "app/view3d/tests/View3dTestScene.h"
#include "common/foundation/ProgramState.h"
#include "platform/ScriptedUiServices.h"

#include <gtest/gtest.h>

namespace {

using namespace view3d;

class NavigationPointerTest : public ::testing::Test {
protected:
    void SetUp() override {
        view3dtest::windowless_view();
        set_view_pointer(ViewPointer::Crosshair);
        actions.paint = [this] { ++paints; };
        actions.now_ms = [] { return 1000; };
    }
    void TearDown() override { graphics::reset_drawing_state(); }
    ViewActions actions;
    int paints = 0;
};

TEST_F(NavigationPointerTest, DragsShowTheirToolPictures) {
    struct Case {
        int mode, button, shift;
        ViewPointer tool;         // the pointer the tool button left
        ViewPointer during;       // while the button is held
        ViewPointer after;        // after the release
    };
    const ViewPointer X = ViewPointer::Crosshair;
    for (const Case& c : {Case{kModeSelect, kLeftButton, 0, X, ViewPointer::Rotate, X},
                          Case{kModeSelect, kLeftButton, kShiftMask, X, ViewPointer::Pan, X},
                          Case{kModeSelect, kRightButton, 0, X, ViewPointer::Dolly, X},
                          Case{kModeSelect, kRightButton, kCtrlMask, X, ViewPointer::Pan, X},
                          Case{kModeSelect, kMiddleButton, 0, X, ViewPointer::Pan, X},
                          // The tools keep their own pictures through their drags.
                          Case{kModePanView, kLeftButton, 0, ViewPointer::Pan, ViewPointer::Pan, ViewPointer::Pan},
                          Case{kModePanView, kRightButton, 0, ViewPointer::Pan, ViewPointer::Pan, ViewPointer::Pan},
                          Case{kModeRotateView, kLeftButton, 0, ViewPointer::Rotate, ViewPointer::Rotate,
                               ViewPointer::Rotate},
                          Case{kModeScaleView, kLeftButton, 0, ViewPointer::Dolly, ViewPointer::Dolly,
                               ViewPointer::Dolly},
                          Case{kModeZoomIn, kLeftButton, 0, ViewPointer::ZoomIn, ViewPointer::ZoomIn,
                               ViewPointer::ZoomIn}}) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " button " << c.button << " shift " << c.shift);
        view_interaction().mouse_mode = c.mode;
        set_view_pointer(c.tool);
        view_mouse_down(c.button, c.shift, 200, 150, actions);
        EXPECT_EQ(current_view_pointer(), c.during);
        view_mouse_move(c.button, c.shift, 220, 140, actions);
        EXPECT_EQ(current_view_pointer(), c.during);
        view_mouse_up(c.button, c.shift, 220, 140, actions);
        EXPECT_EQ(current_view_pointer(), c.after);
        EXPECT_FALSE(view_interaction().rotating || view_interaction().panning || view_interaction().scaling);
    }
}

TEST_F(NavigationPointerTest, TheDividerDragStartsOnlyUnderTheSizingArrow) {
    std::vector<float> divider_steps;
    actions.panel_left = [] { return 390.0f; };
    actions.move_divider = [&](float left) { divider_steps.push_back(left); };
    // Away from the panel: the crosshair, and a press rotates.
    view_mouse_move(0, 0, 300, 100, actions);
    EXPECT_EQ(current_view_pointer(), ViewPointer::Crosshair);
    view_mouse_down(kLeftButton, 0, 300, 100, actions);
    EXPECT_TRUE(view_interaction().rotating);
    EXPECT_FALSE(view_interaction().splitter_drag);
    view_mouse_up(kLeftButton, 0, 300, 100, actions);
    // Within five pixels of the panel: the sizing arrow, and a press drags the divider.
    view_mouse_move(0, 0, 386, 100, actions);
    EXPECT_EQ(current_view_pointer(), ViewPointer::SizeWestEast);
    view_mouse_down(kLeftButton, 0, 386, 100, actions);
    EXPECT_TRUE(view_interaction().splitter_drag);
    EXPECT_FALSE(view_interaction().rotating);
    EXPECT_FLOAT_EQ(view_interaction().splitter_offset, 4.0f);
    EXPECT_EQ(program::state().busy_flag, program::kTrue);
    view_mouse_move(kLeftButton, 0, 300, 100, actions);
    view_mouse_move(kLeftButton, 0, 250, 100, actions);
    EXPECT_EQ(divider_steps, (std::vector<float>{304.0f, 254.0f}));
    EXPECT_EQ(current_view_pointer(), ViewPointer::SizeWestEast);
    paints = 0;
    view_mouse_up(kLeftButton, 0, 250, 100, actions);
    EXPECT_FALSE(view_interaction().splitter_drag);
    EXPECT_EQ(program::state().busy_flag, program::kFalse);
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(current_view_pointer(), ViewPointer::Crosshair);
    // With the panel hidden there is no divider.
    actions.panel_left = [] { return -1.0f; };
    view_mouse_move(0, 0, 399, 100, actions);
    EXPECT_EQ(current_view_pointer(), ViewPointer::Crosshair);
    // The zoom pointer stays over the view in the zoom modes.
    // The zoom pointers stay over the view in the zoom modes, and give way to the
    // sizing arrow near the panel as the crosshair does.
    actions.panel_left = [] { return 390.0f; };
    for (const auto& [mode, pointer] : {std::pair{kModeZoomIn, ViewPointer::ZoomIn}, std::pair{kModeZoomOut, ViewPointer::ZoomOut}}) {
        view_interaction().mouse_mode = mode;
        set_view_pointer(pointer);
        view_mouse_move(0, 0, 200, 100, actions);
        EXPECT_EQ(current_view_pointer(), pointer) << mode;
        view_mouse_move(0, 0, 386, 100, actions);
        EXPECT_EQ(current_view_pointer(), ViewPointer::SizeWestEast) << mode;
    }
}

// The view in a splitter beside a panel: the view finds the divider, shows the
// sizing arrow near it, and a drag moves the divider, never leaving the panel
// 100 pixels wide or narrower.
TEST(NavigationPointerWindow, ADividerDragResizesThePanelOfTheSplitter) {
    platform::ScopedScriptedUi ui;
    itemstest::fresh_scene();
    graphics::drawing_state().gl_view_dc = 0;
    view3dtest::fresh_view(100, 100);
    reset_view_interaction();
    {
        QSplitter splitter;
        auto* view = new OpenGLView(&splitter);
        auto* panel = new QWidget(&splitter);
        splitter.addWidget(view);
        splitter.addWidget(panel);
        splitter.resize(600, 300);
        splitter.setSizes({400, 200});
        splitter.show();
        ASSERT_TRUE(QTest::qWaitFor([view] { return view->opengl_ready(); }, 5000));
        QApplication::processEvents();
        view_size() = {static_cast<std::int16_t>(view->width()), static_cast<std::int16_t>(view->height())};
        const ViewActions& actions = view->actions();
        ASSERT_TRUE(actions.panel_left);
        const float left = actions.panel_left();
        // The divider is the splitter's handle, right of the view.
        EXPECT_EQ(left, static_cast<float>(view->width()));

        view_mouse_move(0, 0, left - 3.0f, 100, actions);
        EXPECT_EQ(current_view_pointer(), ViewPointer::SizeWestEast);
        EXPECT_EQ(view->cursor().shape(), Qt::SizeHorCursor);
        view_mouse_down(kLeftButton, 0, left - 3.0f, 100, actions);
        ASSERT_TRUE(view_interaction().splitter_drag);
        const int panel_width = panel->width();
        view_mouse_move(kLeftButton, 0, left - 53.0f, 100, actions);
        QApplication::processEvents();
        EXPECT_EQ(panel->width(), panel_width + 50);
        // Past the far side the panel would be too narrow: it keeps its width.
        view_mouse_move(kLeftButton, 0, left + 400.0f, 100, actions);
        QApplication::processEvents();
        EXPECT_EQ(panel->width(), panel_width + 50);
        view_mouse_up(kLeftButton, 0, left - 53.0f, 100, actions);
        EXPECT_FALSE(view_interaction().splitter_drag);
        EXPECT_EQ(view->cursor().shape(), Qt::CrossCursor);
        EXPECT_TRUE(ui->messages().empty()) << testing::PrintToString(ui->messages());

        // The panel must come out wider than 100 pixels: at 100 the divider stays,
        // at 101 it moves.
        const int both = splitter.sizes()[0] + splitter.sizes()[1];
        const QList<int> before = splitter.sizes();
        actions.move_divider(static_cast<float>(both - kMinimumPanelWidth));
        EXPECT_EQ(splitter.sizes(), before);
        actions.move_divider(static_cast<float>(both - kMinimumPanelWidth - 1));
        EXPECT_EQ(splitter.sizes()[1], kMinimumPanelWidth + 1);
        // Left of the view there is no place for the divider; at the view's
        // own left edge the panel takes the whole width.
        const QList<int> wide = splitter.sizes();
        actions.move_divider(-1.0f);
        EXPECT_EQ(splitter.sizes(), wide);
        actions.move_divider(0.0f);
        EXPECT_EQ(splitter.sizes(), (QList<int>{0, both}));
    }
    // A view with no panel after it in its splitter has no divider to move.
    {
        QSplitter splitter;
        auto* panel = new QWidget(&splitter);
        auto* view = new OpenGLView(&splitter);
        splitter.addWidget(panel);
        splitter.addWidget(view);
        splitter.resize(600, 300);
        splitter.setSizes({200, 400});
        splitter.show();
        ASSERT_TRUE(QTest::qWaitFor([view] { return view->opengl_ready(); }, 5000));
        QApplication::processEvents();
        const ViewActions& actions = view->actions();
        EXPECT_EQ(actions.panel_left(), -1.0f);
        const QList<int> before = splitter.sizes();
        actions.move_divider(300.0f);
        EXPECT_EQ(splitter.sizes(), before);
    }
    OpenGL_display_list::init_graphics_list(0);
    graphics::reset_drawing_state();
    program::reset_state();
}

// A view of one pixel's height keeps that height in the view's size values.
TEST(NavigationPointerWindow, AViewOneLineHighKeepsItsSize) {
    platform::ScopedScriptedUi ui;
    itemstest::fresh_scene();
    graphics::drawing_state().gl_view_dc = 0;
    view3dtest::fresh_view(100, 100);
    {
        OpenGLView view;
        view.resize(60, 1);
        view.show();
        ASSERT_TRUE(QTest::qWaitFor([&view] { return view.opengl_ready(); }, 5000));
        ASSERT_TRUE(QTest::qWaitFor([] { return view_size().view_height == 1; }, 5000))
            << view_size().view_width << " x " << view_size().view_height;
        EXPECT_EQ(view_size().view_width, 60);
    }
    OpenGL_display_list::init_graphics_list(0);
    graphics::reset_drawing_state();
    program::reset_state();
}

} // namespace
