// The clicking tools of the 3D view: surface coordinates and Identify on real
// picks of a painted model, the rubber line drawn in exclusive-or, the distance,
// azimuth and inclination of measured lines, and the crosshair click.
#include "app/view3d/tests/View3dTestScene.h"

#include "app/scene/MainViewGl.h"
#include "app/scene/SectionState.h"
#include "app/view3d/OpenGL_pick.h"
#include "app/view3d/ViewNavigation.h"
#include "app/view3d/ViewTools.h"
#include "base/BasicNumbers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using view3dtest::ViewSceneTest;

class ViewToolsTest : public ViewSceneTest {
protected:
    void SetUp() override {
        ViewSceneTest::SetUp();
        actions.pick = [] { return view3dtest::pick_through_paint(0); };
        actions.paint = [this] {
            ++paints;
            paint();
        };
        actions.paint_display = actions.paint;
        actions.tree_node_count = [this] { return tree->NodeCount(); };
        actions.select_tree_node = [this](std::int32_t n) { selected.push_back(n); };
        actions.status_changed = [this](int panel) { written.push_back(panel); };
        actions.draw_rubber_line = [this] {
            ++rubber_draws;
            view3d::draw_rubber_line_gl(view3d::view_interaction().rubber_line, width(), height());
        };
        view3d::view_interaction().mouse_mode = view3d::kModeSurfaceCoordinate;
        ASSERT_EQ(mainwindow::make_sphere_display_list(), 0);
        sections::reset_section_state();
    }
    void TearDown() override {
        sections::reset_section_state();
        mainwindow::release_sphere_display_list();
        glDisable(GL_DEPTH_TEST);  // the end of a rubber line switched it on
        ViewSceneTest::TearDown();
    }
    // Full blue in the pixel (x, y from the bottom) or the rows next to it: lines
    // on a pixel boundary light either row.
    bool blue_near(int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            if (gl().pixel(x, y + dy)[2] == 255) return true;
        return false;
    }
    // Window pixel (y from the top) of model point (x, y, 0).
    std::array<float, 2> at(double x, double y) const {
        const auto p = pixel_of(x, y);
        return {static_cast<float>(p[0]), static_cast<float>(height() - p[1])};
    }
    const std::string& panel(int i) const { return view3d::view_interaction().status_text[static_cast<std::size_t>(i - 1)]; }

    view3d::ViewActions actions;
    std::vector<std::int32_t> selected;
    std::vector<int> written;
    int paints = 0;
    int rubber_draws = 0;
};

TEST_F(ViewToolsTest, ReleasingTheSphereListFreesItAndNoOtherList) {
    const GLuint sphere = static_cast<GLuint>(mainwindow::main_view_gl().sphere_display_list);
    ASSERT_NE(sphere, 0u);
    EXPECT_TRUE(glIsList(sphere));
    const GLuint neighbour = glGenLists(1);
    glNewList(neighbour, GL_COMPILE);
    glEndList();
    mainwindow::release_sphere_display_list();
    EXPECT_FALSE(glIsList(sphere));
    EXPECT_TRUE(glIsList(neighbour));
    EXPECT_EQ(mainwindow::main_view_gl().sphere_display_list, 0);
    glDeleteLists(neighbour, 1);
}

TEST_F(ViewToolsTest, AClickShowsTheSurfacePointOrNoPickAndSelectsTheItemsNode) {
    make_sample_model();
    paint();
    view3d::ViewInteraction& vi = view3d::view_interaction();
    auto p = at(0, 0);  // between the squares
    view3d::view_mouse_down(view3d::kLeftButton, 0, p[0], p[1], actions);
    EXPECT_EQ(panel(1), "No Pick");
    EXPECT_EQ(panel(2), "");
    EXPECT_EQ(panel(3), "");
    EXPECT_EQ(panel(4), "");
    EXPECT_FALSE(vi.marker_shown);
    EXPECT_TRUE(selected.empty());
    EXPECT_EQ(paints, 1);

    p = at(10, -10);  // Green
    view3d::view_mouse_down(view3d::kLeftButton, 0, p[0], p[1], actions);
    EXPECT_NEAR(base::Val(panel(1)), 10.0, 0.2);
    EXPECT_NEAR(base::Val(panel(2)), -10.0, 0.2);
    EXPECT_EQ(panel(3), base::Format(vi.pick_world[2], "0.00"));
    EXPECT_EQ(panel(1), base::Format(vi.pick_world[0], "0.00"));
    EXPECT_EQ(panel(4), base::Format(vi.pick_window[2], "0.0000"));
    EXPECT_GT(vi.pick_window[2], 0.0);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0], node(7));
    EXPECT_TRUE(vi.marker_shown);
    EXPECT_EQ(vi.marker_kind, 1);
    EXPECT_EQ(vi.marker_display, vi.pick_object);
    EXPECT_EQ(vi.measure_start, vi.pick_world);
    // The pick marker is painted over the item (blue sphere at the picked point).
    paint();
    EXPECT_EQ(gl().pixel(pixel_of(10, -10)[0], pixel_of(10, -10)[1])[2], 255);
    EXPECT_TRUE(graphics_test::save_picture(gl().image(), "view3d_tools_pick_marker.png"));

    // Identify picks the same way.
    vi.mouse_mode = view3d::kModeIdentify;
    p = at(-10, 10);  // Blue, inside a group
    view3d::view_mouse_down(view3d::kLeftButton, 0, p[0], p[1], actions);
    ASSERT_EQ(selected.size(), 2u);
    EXPECT_EQ(selected[1], node(9));
}

TEST_F(ViewToolsTest, ADragPastTwoPixelsDrawsAnExclusiveOrRubberLineAndTheReleaseMeasures) {
    make_sample_model();
    paint();
    view3d::ViewInteraction& vi = view3d::view_interaction();
    const auto a = at(-10, -10), b = at(10, -10);
    view3d::view_mouse_down(view3d::kLeftButton, 0, a[0], a[1], actions);
    const std::string press_x = panel(1);
    // Two pixels of motion: no line, and the release changes nothing.
    view3d::view_mouse_move(view3d::kLeftButton, 0, a[0] + 1, a[1] + 1, actions);
    EXPECT_FALSE(vi.rubber_line_shown);
    EXPECT_EQ(rubber_draws, 0);
    view3d::view_mouse_up(view3d::kLeftButton, 0, a[0] + 1, a[1] + 1, actions);
    EXPECT_EQ(panel(1), press_x);
    EXPECT_EQ(vi.marker_kind, 1);

    // Three pixels: the line is drawn.
    view3d::view_mouse_down(view3d::kLeftButton, 0, a[0], a[1], actions);
    paint();
    const auto before = gl().pixel(static_cast<int>(a[0]) + 20, height() - static_cast<int>(a[1]));
    view3d::view_mouse_move(view3d::kLeftButton, 0, a[0] + 2, a[1] + 1, actions);
    EXPECT_TRUE(vi.rubber_line_shown);
    EXPECT_EQ(rubber_draws, 1);
    // Along to the Green square: the old line is drawn again (removed), the new one drawn.
    view3d::view_mouse_move(view3d::kLeftButton, 0, b[0], b[1], actions);
    EXPECT_EQ(rubber_draws, 3);
    EXPECT_EQ(vi.rubber_line[1], b[0]);
    EXPECT_EQ(vi.rubber_line[3], b[1]);
    const int row = height() - static_cast<int>(a[1]);
    // Red (255, 0, 0) under the line: blue exclusive-or gives magenta; the black
    // gap between the squares turns blue.
    EXPECT_EQ(before[0], 255);
    EXPECT_TRUE(blue_near(static_cast<int>(a[0]) + 20, row));
    EXPECT_EQ(gl().pixel(static_cast<int>(a[0]) + 20, row)[0], 255);
    EXPECT_TRUE(blue_near(pixel_of(0, -10)[0], row));
    EXPECT_TRUE(graphics_test::save_picture(gl().image(), "view3d_tools_rubber_line.png"));
    // Drawn once more, the line is gone.
    view3d::draw_rubber_line_gl(vi.rubber_line, width(), height());
    EXPECT_FALSE(blue_near(pixel_of(0, -10)[0], row));
    view3d::end_rubber_line_gl();

    view3d::view_mouse_up(view3d::kLeftButton, 0, b[0], b[1], actions);
    EXPECT_FALSE(vi.rubber_line_shown);
    EXPECT_EQ(vi.marker_kind, 2);
    EXPECT_NEAR(vi.measure_length, 20.0, 0.4);
    EXPECT_EQ(panel(1), "Dist: " + base::Format(vi.measure_length, "0.0"));
    EXPECT_NEAR(vi.measure_azimuth, 90.0, 1.5);
    EXPECT_NEAR(vi.measure_inclination, 0.0, 0.5);
    EXPECT_EQ(panel(2), "Azim: " + base::Format(vi.measure_azimuth, "0.00"));
    EXPECT_EQ(panel(3), "Incl: " + base::Format(vi.measure_inclination, "0.00"));
    EXPECT_EQ(selected.back(), node(7));
    // The measured line is painted in blue between the two points.
    paint();
    EXPECT_TRUE(blue_near(pixel_of(0, -10)[0], pixel_of(0, -10)[1]));
    EXPECT_TRUE(graphics_test::save_picture(gl().image(), "view3d_tools_measured_line.png"));
}

// Measured lines with chosen end points: the picks return given coordinates.
TEST_F(ViewToolsTest, MeasuredDirectionsFollowTheAzimuthAndInclinationRules) {
    view3d::ViewInteraction& vi = view3d::view_interaction();
    struct Case {
        std::array<double, 3> from, to;
        const char *dist, *azim, *incl;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 10}, "Dist: 10.0", "Azim: 0.00", "Incl: 90.00"},
        {{0, 0, 0}, {0, 0, -10}, "Dist: 10.0", "Azim: 0.00", "Incl: 90.00"},  // downward too
        {{5, 5, 0}, {-5, 5, 0}, "Dist: 10.0", "Azim: -90.00", "Incl: 0.00"},
        {{5, 5, 0}, {5, -5, 0}, "Dist: 10.0", "Azim: 180.00", "Incl: 0.00"},
        {{0, 0, 0}, {3, 3, -4.242641}, "Dist: 6.0", "Azim: 45.00", "Incl: -45.00"},
    };
    for (const Case& c : cases) {
        std::array<double, 3> next = c.from;
        actions.pick = [&next] {
            view3d::view_interaction().pick_world = next;
            view3d::view_interaction().pick_object = next;
            view3d::view_interaction().pick_window = {0, 0, 0.5};
            return 1001;
        };
        view3d::view_mouse_down(view3d::kLeftButton, 0, 10, 10, actions);
        view3d::view_mouse_move(view3d::kLeftButton, 0, 20, 10, actions);
        next = c.to;
        view3d::view_mouse_up(view3d::kLeftButton, 0, 20, 10, actions);
        EXPECT_EQ(panel(1), c.dist);
        EXPECT_EQ(panel(2), c.azim) << c.dist;
        EXPECT_EQ(panel(3), c.incl) << c.azim;
        EXPECT_EQ(vi.marker_kind, 2);
    }
    // A line of length 1 or less shows no distance and keeps the point marker.
    std::array<double, 3> next{0, 0, 0};
    actions.pick = [&next] {
        view3d::view_interaction().pick_world = next;
        return 1001;
    };
    view3d::view_mouse_down(view3d::kLeftButton, 0, 10, 10, actions);
    next = {0.6, 0.8, 0};
    view3d::view_mouse_move(view3d::kLeftButton, 0, 20, 10, actions);
    view3d::view_mouse_up(view3d::kLeftButton, 0, 20, 10, actions);
    EXPECT_DOUBLE_EQ(vi.measure_length, 1.0);
    EXPECT_EQ(vi.marker_kind, 1);
    EXPECT_EQ(panel(1), "0.00");
    // An overlay's name (not a tree node) selects nothing but still shows the point.
    selected.clear();
    actions.pick = [] {
        view3d::view_interaction().pick_world = {1, 2, 3};
        return 5;
    };
    view3d::view_mouse_down(view3d::kLeftButton, 0, 10, 10, actions);
    EXPECT_TRUE(selected.empty());
    EXPECT_EQ(panel(1), "1.00");
    EXPECT_EQ(panel(3), "3.00");
    EXPECT_TRUE(vi.marker_shown);
}

TEST_F(ViewToolsTest, ACrosshairClickFixesAndFreesItAndARightClickStartsAFeature) {
    view3d::ViewInteraction& vi = view3d::view_interaction();
    vi.mouse_mode = view3d::kModeSelect;
    vi.crosshair_on = true;
    vi.cursor_display = {1, 2, 3};
    vi.cursor_world = {10, 20, 30};
    int features = 0;
    actions.create_interpretation_feature = [&features] { ++features; };
    view3d::view_mouse_down(view3d::kLeftButton, 0, 50, 50, actions);
    EXPECT_TRUE(vi.crosshair_fixed);
    EXPECT_TRUE(vi.marker_shown);
    EXPECT_EQ(vi.marker_display, (std::array<double, 3>{1, 2, 3}));
    EXPECT_EQ(vi.pick_world, (std::array<double, 3>{10, 20, 30}));
    EXPECT_TRUE(vi.rotating);  // the navigation goes on
    view3d::view_mouse_up(view3d::kLeftButton, 0, 50, 50, actions);
    view3d::view_mouse_down(view3d::kLeftButton, 0, 50, 50, actions);
    EXPECT_FALSE(vi.crosshair_fixed);
    view3d::view_mouse_up(view3d::kLeftButton, 0, 50, 50, actions);
    view3d::view_mouse_down(view3d::kRightButton, 0, 50, 50, actions);
    EXPECT_EQ(features, 1);
    EXPECT_FALSE(vi.scaling);  // the press ended there
}

TEST_F(ViewToolsTest, AShiftPressWhileDigitisingIsADigitisingStepAndStartsNoDrag) {
    view3d::ViewInteraction& vi = view3d::view_interaction();
    std::vector<std::array<double, 2>> steps;
    actions.digitise_step = [&steps](int, int) {
        steps.push_back({view3d::view_interaction().pick_x, view3d::view_interaction().pick_y});
    };
    vi.mouse_mode = view3d::kModeSelect;
    sections::digitising_state().digitising_active = 1;
    view3d::view_mouse_down(view3d::kLeftButton, view3d::kShiftMask, 30, 40, actions);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0], (std::array<double, 2>{30, 40}));
    EXPECT_FALSE(vi.panning);  // Shift would otherwise pan
    EXPECT_FALSE(vi.rotating);
    EXPECT_EQ(paints, 1);
    // Paused, Shift with Ctrl, or not digitising: the ordinary press.
    sections::digitising_state().digitising_paused = true;
    view3d::view_mouse_down(view3d::kLeftButton, view3d::kShiftMask, 30, 40, actions);
    EXPECT_TRUE(vi.panning);
    vi.panning = false;
    sections::digitising_state().digitising_paused = false;
    view3d::view_mouse_down(view3d::kLeftButton, view3d::kShiftMask | view3d::kCtrlMask, 30, 40, actions);
    EXPECT_TRUE(vi.panning);
    vi.panning = false;
    EXPECT_EQ(steps.size(), 1u);
    // Identify with the snapping holes shown and the digitiser open: a step, no pick.
    vi.mouse_mode = view3d::kModeIdentify;
    sections::digitising_state().snap_holes_shown = true;
    sections::section_windows().digitise_open = true;
    int picks = 0;
    actions.pick = [&picks] { return ++picks; };
    view3d::view_mouse_down(view3d::kLeftButton, 0, 50, 60, actions);
    EXPECT_EQ(steps.size(), 2u);
    EXPECT_EQ(picks, 0);
    sections::section_windows().digitise_open = false;
    view3d::view_mouse_down(view3d::kLeftButton, 0, 50, 60, actions);
    EXPECT_EQ(picks, 1);
    EXPECT_EQ(steps.size(), 2u);
}

} // namespace
