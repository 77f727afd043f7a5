// The section, plan and slave-section paints on the GL ground: a section set by the
// test across a small model of coloured squares, each window's box, camera and
// slab read back as pixels, the digitised points and the scale bar over the scene,
// a selection pass in the section window, one panel of an enlarged section image,
// and the real section window opened by a start of the section view.
#include "app/view3d/tests/View3dTestScene.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include "app/scene/MainViewGl.h"
#include "app/scene/SectionState.h"
#include "app/sections/Form_define_section.h"
#include "app/sections/OpenGL_section_start.h"
#include "app/view3d/OpenGL_pick.h"
#include "app/view3d/OpenGL_section_paint.h"
#include "app/view3d/OpenGL_snap_drillholes.h"
#include "app/view3d/ScaleBar.h"
#include "app/view3d/SectionView.h"
#include "app/view3d/ViewOverlays.h"
#include "testsupport/ModalDialogDriver.h"

#include <gtest/gtest.h>

#include <QTest>

namespace {

using view3dtest::ViewSceneTest;

constexpr std::intptr_t kSectionHandle = 0x5EC1;
constexpr std::intptr_t kPlanHandle = 0x5EC2;
constexpr std::intptr_t kSlaveHandle = 0x5EC3;

// A quadrilateral of two triangles through four corners in order.
fixtures::Mesh quad(std::array<float, 3> a, std::array<float, 3> b, std::array<float, 3> c, std::array<float, 3> d,
                    std::array<float, 3> n) {
    return {{a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2], d[0], d[1], d[2]},
            {0, 1, 2, 0, 2, 3},
            {n[0], n[1], n[2], n[0], n[1], n[2], n[0], n[1], n[2], n[0], n[1], n[2]},
            {}};
}

// An upright square across the north-south axis, at northing y, from x0 to x1
// and from z0 to z1.
fixtures::Mesh upright(float y, float x0, float x1, float z0, float z1) {
    return quad({x0, y, z0}, {x1, y, z0}, {x1, y, z1}, {x0, y, z1}, {0, -1, 0});
}

class SectionPaintTest : public ViewSceneTest {
protected:
    void SetUp() override {
        ViewSceneTest::SetUp();
        sections::reset_section_state();
        OpenGL::overlay_settings() = OpenGL::OverlaySettings{};
        view3d::scale_bar_settings() = view3d::ScaleBarSettings{};
        ASSERT_EQ(mainwindow::make_sphere_display_list(), 0);
        view3d::current_view().Distance = view3dtest::kDistance;
        sections::SectionWindowsState& w = sections::section_windows();
        w.section_dc = kSectionHandle;
        w.plan_dc = kPlanHandle;
        w.slave_dc = kSlaveHandle;
        view3d::scene_draw_state().section_dc = kSectionHandle;
        view3d::scene_draw_state().slave_section_dc = kSlaveHandle;
        w.section_area = {static_cast<std::int16_t>(gl().width()), static_cast<std::int16_t>(gl().height()), 0};
        w.plan_area = w.section_area;
        make_model();
        eastward_section();
    }
    void TearDown() override {
        view3d::close_section_view_windows();
        sections::reset_section_state();
        view3d::scale_bar_settings() = view3d::ScaleBarSettings{};
        view3d::release_scale_bar_cylinder();
        mainwindow::release_sphere_display_list();
        ViewSceneTest::TearDown();
    }

    ThreeD_Graphic_Item& make_mesh(std::int32_t slot, const std::string& name, const fixtures::Mesh& mesh,
                                   std::array<float, 3> rgb) {
        ThreeD_Graphic_Item& it = itemstest::make_item(slot, name, 0, 1013);
        itemstest::set_geometry(it, fixtures::stream(1013, {fixtures::colour(rgb[0], rgb[1], rgb[2]),
                                                            fixtures::vertex_array_record(503, mesh)}));
        it.UseLighting = 0;
        return it;
    }

    // Red and green upright squares on the section line (northing 0), blue one 8
    // north of it (in the slave section's slab only), and a yellow flat square at
    // height 8 north of the line (in the plan's slice only).
    void make_model() {
        make_mesh(5, "Red", upright(0, -15, -5, -5, 5), {1, 0, 0});
        make_mesh(6, "Green", upright(0, 5, 15, -5, 5), {0, 1, 0});
        make_mesh(7, "Blue", upright(8, -5, 5, -5, 5), {0, 0, 1});
        make_mesh(8, "Yellow", quad({-10, 2, 8}, {10, 2, 8}, {10, 8, 8}, {-10, 8, 8}, {0, 0, 1}), {1, 1, 0});
        reload_tree();
    }

    // A line running east from (-20, 0) to (20, 0), 5 thick on each side, from
    // -10 up to 10, accepted as a start of the section view accepts it.
    static void eastward_section() {
        sections::SectionLine line;
        line.X1 = -20;
        line.X2 = 20;
        line.Length = 40;
        line.LineAzimuth = 90;
        line.LeftThickness = 5;
        line.RightThickness = 5;
        line.Top = 10;
        line.Bottom = -10;
        line.SectionStep = 10;
        OpenGL::accept_section_line(line);
        sections::section_definition().SlaveOffset = 8;
    }

    std::int32_t paint_kind(std::int32_t kind, std::int32_t nx = 0, std::int32_t ny = 0, std::int32_t ix = 0,
                            std::int32_t iy = 0) {
        const std::intptr_t handle = kind == 1 ? kSectionHandle : kind == 2 ? kPlanHandle : kSlaveHandle;
        sections::SectionWindowsState& w = sections::section_windows();
        const bool plan = kind == 2;
        std::int32_t hits = -99;
        OpenGL::PaintSection(kind, handle, plan ? w.plan_viewport : w.section_viewport, gl().width(), gl().height(), 0,
                             plan ? w.plan_modelview : w.section_modelview,
                             plan ? w.plan_projection : w.section_projection, 1, nx, ny, ix, iy, hits);
        return hits;
    }

    // Pixel (from the bottom) of the point at `across` (0..1 of the width) and `up`
    // (0..1 of the height).
    std::array<int, 4> at(double across, double up) {
        return gl().pixel(static_cast<int>(across * gl().width()), static_cast<int>(up * gl().height()));
    }
    static bool is(const std::array<int, 4>& c, int r, int g, int b) {
        return view3dtest::is_colour(c, r, g, b, 12);
    }
    // Section windows: x -20..20 across, z -10..10 up. Plan: x across, y -10..10 up.
    std::array<int, 4> section_pixel(double x, double z) { return at((x + 20.0) / 40.0, (z + 10.0) / 20.0); }
};

TEST_F(SectionPaintTest, TheSectionShowsTheSlabAcrossItsLineFromTheRightHandSide) {
    paint_kind(OpenGL::kSectionWindow);
    EXPECT_TRUE(graphics_test::save_picture(gl().image(), "view3d_section_window.png"));
    EXPECT_TRUE(is(section_pixel(-10, 0), 255, 0, 0));  // the line's first point is on the left
    EXPECT_TRUE(is(section_pixel(10, 0), 0, 255, 0));
    EXPECT_TRUE(is(section_pixel(0, 0), 0, 0, 0));      // the blue square lies north of the slab
    EXPECT_TRUE(is(section_pixel(-10, 8), 0, 0, 0));    // nothing above the squares
    // The viewport and the matrices go back to the window's pointer handling.
    const sections::SectionWindowsState& w = sections::section_windows();
    EXPECT_EQ(w.section_viewport, (std::array<std::int32_t, 4>{0, 0, gl().width(), gl().height()}));
    EXPECT_NEAR(w.section_projection[0], 2.0 / 40.0, 1e-6);  // orthographic, 40 wide
    EXPECT_NEAR(w.section_projection[5], 2.0 / 20.0, 1e-6);  // 20 high
    const sections::SectionDefinition& sd = sections::section_definition();
    EXPECT_EQ(sd.FrameHalfWidth, 20.0f);
    EXPECT_EQ(sd.FrameHalfHeight, 10.0f);
    EXPECT_FALSE(view3d::view_interaction().painting);
}

TEST_F(SectionPaintTest, TheSlaveSectionLiesItsOffsetToTheLeftOfTheLine) {
    paint_kind(OpenGL::kSlaveSectionWindow);
    EXPECT_TRUE(graphics_test::save_picture(gl().image(), "view3d_slave_section_window.png"));
    EXPECT_TRUE(is(section_pixel(0, 0), 0, 0, 255));
    EXPECT_TRUE(is(section_pixel(-10, 0), 0, 0, 0));
    EXPECT_TRUE(is(section_pixel(10, 0), 0, 0, 0));
    EXPECT_NEAR(sections::section_definition().FrameCentreY, 8.0f, 1e-6);
}

TEST_F(SectionPaintTest, ThePlanLooksDownOnItsSliceWithTheLeftOfTheLineAtTheTop) {
    paint_kind(OpenGL::kPlanWindow);
    EXPECT_TRUE(graphics_test::save_picture(gl().image(), "view3d_plan_window.png"));
    // Plan: x -20..20 across, y -10..10 up; the yellow square is 2..8 north.
    EXPECT_TRUE(is(at(0.5, 0.75), 255, 255, 0));
    EXPECT_TRUE(is(at(0.5, 0.25), 0, 0, 0));
    EXPECT_TRUE(is(at(0.2, 0.75), 0, 0, 0));  // x = -12 lies west of the square
    EXPECT_TRUE(is(at(0.5, 0.65), 255, 255, 0));  // y = 3
    const sections::SectionWindowsState& w = sections::section_windows();
    EXPECT_NEAR(w.plan_projection[5], 2.0 / 20.0, 1e-6);
    // Zoom 2 shows half the plan width across the line.
    sections::section_definition().Zoom = 2.0f;
    paint_kind(OpenGL::kPlanWindow);
    EXPECT_NEAR(w.plan_projection[5], 2.0 / 10.0, 1e-6);
    EXPECT_TRUE(is(at(0.5, 0.65), 0, 0, 0));      // y = 1.5, south of the square
    EXPECT_TRUE(is(at(0.5, 0.75), 255, 255, 0));  // y = 2.5
}

TEST_F(SectionPaintTest, DigitisedPointsAndTheScaleBarAreDrawnOverTheSection) {
    sections::digitising_state().digitising_active = 1;
    sections::digitising_state().point_size = 1.0f;
    std::int32_t ierr = 0;
    OpenGL::add_digitised_point(0, 0, -8, ierr);
    view3d::scale_bar_settings().location = view3d::kScaleBarLowerLeft;
    paint_kind(OpenGL::kSectionWindow);
    EXPECT_TRUE(graphics_test::save_picture(gl().image(), "view3d_section_window_points_scalebar.png"));
    // The point (blue, the digitised colour) below the squares.
    EXPECT_TRUE(is(section_pixel(0, -8), 0, 0, 255));
    // The horizontal bar: 5 long from 5 in from the window's left edge, at 20
    // pixels up plus 5, white over the red square.
    const double bar_z = -10.0 + 20.0 * 20.0 / gl().height() + 5.0;
    EXPECT_TRUE(is(section_pixel(-12.5, bar_z), 255, 255, 255));
    EXPECT_TRUE(is(section_pixel(-12.5, bar_z + 2.0), 255, 0, 0));
    EXPECT_TRUE(is(section_pixel(-8.0, bar_z), 255, 0, 0));  // beyond the bar's end
}

TEST_F(SectionPaintTest, ASelectionPassInTheSectionNamesTheItemUnderThePointer) {
    view3d::ViewInteraction& vi = view3d::view_interaction();
    vi.pick_pass = true;
    vi.pick_x = 0.25 * gl().width();   // x = -10
    vi.pick_y = 0.5 * gl().height();   // z = 0
    const std::int32_t hits = paint_kind(OpenGL::kSectionWindow);
    vi.pick_pass = false;
    ASSERT_GE(hits, 1);
    const auto& buffer = view3d::view_rendering().select_buffer;
    const OpenGL::PickChoice choice = OpenGL::choose_pick_record(buffer.data(), buffer.size(), hits);
    EXPECT_EQ(choice.name, 1000 + node(5));
    // A pick pass hands back the viewport from the bottom of the drawing area.
    EXPECT_EQ(sections::section_windows().section_viewport[1], 0);
    EXPECT_FALSE(view3d::view_rendering().select_mode_active);
}

TEST_F(SectionPaintTest, OnePanelOfAnEnlargedSectionImageDrawsItsPartOfTheBox) {
    // Panel (2, 1) of 2 x 2: the right half of the lower half, x 0..20, z -10..0.
    paint_kind(OpenGL::kSectionWindow, 2, 2, 2, 1);
    EXPECT_TRUE(graphics_test::save_picture(gl().image(), "view3d_section_panel_2_1.png"));
    EXPECT_TRUE(is(at(0.5, 0.75), 0, 255, 0));    // x 10, z -2.5
    EXPECT_TRUE(is(at(0.5, 0.1), 0, 0, 0));       // z -8
    EXPECT_TRUE(is(at(0.1, 0.75), 0, 0, 0));      // x 2
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

TEST_F(SectionPaintTest, TheCursorCrossFollowsThePointerInTheSectionWindowsOnly) {
    sections::section_windows().section_cursor_shown = true;
    view3d::ViewInteraction& vi = view3d::view_interaction();
    vi.pointer_window = OpenGL::kSectionWindow;
    vi.cursor_world = {0, 0, 2};
    view3d::world_display().LargestRange = 40;
    paint_kind(OpenGL::kSectionWindow);
    EXPECT_TRUE(graphics_test::save_picture(gl().image(), "view3d_section_window_cursor.png"));
    const auto on_line = section_pixel(-2, 2);
    EXPECT_GT(on_line[0] + on_line[1] + on_line[2], 200);  // the cross's line along the section
    // And its upright line, on the pixel column either side of x = 0.
    const int row = static_cast<int>(17.0 / 20.0 * gl().height());
    const auto left = gl().pixel(gl().width() / 2 - 1, row), right = gl().pixel(gl().width() / 2, row);
    EXPECT_GT(left[0] + left[1] + right[0] + right[1], 200);
    EXPECT_TRUE(is(section_pixel(-2, 6), 0, 0, 0));
    // Not while a drag turns the main view, nor during a digitising pick.
    vi.rotating = true;
    paint_kind(OpenGL::kSectionWindow);
    EXPECT_TRUE(is(section_pixel(-2, 2), 0, 0, 0));
    // The plan shows the pointer's place on the line at the plan's level, with
    // a cross along the line and across it: a north-south line on the pixel
    // column either side of x = 0.
    vi.rotating = false;
    paint_kind(OpenGL::kPlanWindow);
    EXPECT_TRUE(graphics_test::save_picture(gl().image(), "view3d_plan_window_cursor.png"));
    const int south = static_cast<int>(0.2 * gl().height());  // y = -6
    const auto west = gl().pixel(gl().width() / 2 - 1, south), east = gl().pixel(gl().width() / 2, south);
    EXPECT_GT(west[0] + west[1] + west[2] + east[0] + east[1] + east[2], 200);
}

TEST_F(SectionPaintTest, TheDrawingAreaStartsAboveTheWindowsBottomBar) {
    sections::SectionWindowsState& w = sections::section_windows();
    const std::int16_t offset = 32;
    const std::int16_t height = static_cast<std::int16_t>(gl().height() - offset);
    std::int32_t hits = 0;
    OpenGL::PaintSection(OpenGL::kSectionWindow, kSectionHandle, w.section_viewport, gl().width(), height, offset,
                         w.section_modelview, w.section_projection, 1, 0, 0, 0, 0, hits);
    EXPECT_EQ(w.section_viewport, (std::array<std::int32_t, 4>{0, offset, gl().width(), height}));
    // The red square's middle (x -10, z 0) is half the area's height above the bar.
    EXPECT_TRUE(is(gl().pixel(gl().width() / 4, offset + height / 2), 255, 0, 0));
    view3d::view_interaction().pick_pass = true;
    view3d::view_interaction().pick_x = gl().width() / 4.0;
    view3d::view_interaction().pick_y = height / 2.0;
    OpenGL::PaintSection(OpenGL::kSectionWindow, kSectionHandle, w.section_viewport, gl().width(), height, offset,
                         w.section_modelview, w.section_projection, 1, 0, 0, 0, 0, hits);
    view3d::view_interaction().pick_pass = false;
    // The pass keeps the picture's viewport and matrices, which unproject its hit.
    EXPECT_EQ(w.section_viewport, (std::array<std::int32_t, 4>{0, offset, gl().width(), height}));
    ASSERT_GE(hits, 1);
    const auto& buffer = view3d::view_rendering().select_buffer;
    EXPECT_EQ(OpenGL::choose_pick_record(buffer.data(), buffer.size(), hits).name, 1000 + node(5));
}

TEST_F(SectionPaintTest, NothingIsPaintedBeforeOpenGLIsReady) {
    graphics::drawing_state().gl_view_dc = 0;
    gl().clear();
    const std::array<double, 16> untouched = sections::section_windows().section_projection;
    const std::int32_t hits = paint_kind(OpenGL::kSectionWindow);
    EXPECT_EQ(hits, -99);
    EXPECT_EQ(sections::section_windows().section_projection, untouched);
    EXPECT_FALSE(view3d::view_interaction().painting);
    graphics::drawing_state().gl_view_dc = 1;
}

// A window of a kind opened again before the old one is deleted: the old one's
// end leaves the new one found. A window of no section kind is never listed, and
// its end touches no entry of the list.
TEST(SectionViewWindows, AWindowDeletedAfterItsSuccessorOpenedLeavesTheSuccessorFound) {
    struct Window : view3d::SectionViewWindow {
        using SectionViewWindow::SectionViewWindow;
        void resize_form() override {}
    };
    sections::reset_section_state();
    auto* first = new Window(OpenGL::kPlanWindow);
    auto* second = new Window(OpenGL::kPlanWindow);
    EXPECT_EQ(view3d::section_view_window(OpenGL::kPlanWindow), second);
    delete first;
    EXPECT_EQ(view3d::section_view_window(OpenGL::kPlanWindow), second);
    delete second;
    EXPECT_EQ(view3d::section_view_window(OpenGL::kPlanWindow), nullptr);
    auto* stray = new Window(5);
    EXPECT_EQ(view3d::section_view_window(5), nullptr);
    delete stray;
    for (std::int32_t kind : {OpenGL::kSectionWindow, OpenGL::kPlanWindow, OpenGL::kSlaveSectionWindow})
        EXPECT_EQ(view3d::section_view_window(kind), nullptr) << kind;
    sections::reset_section_state();
}

TEST(SectionViewBox, TheWindowsBoxesFollowTheSection) {
    sections::reset_section_state();
    view3d::reset_view_state();
    view3d::current_view().Distance = 100.0f;
    sections::SectionDefinition& sd = sections::section_definition();
    sd.DirX = 1;
    sd.DirY = 0;
    sd.CentreX = 500;
    sd.CentreY = 200;
    sd.CentreZ = 10;
    sd.VisibleLength = 300;
    sd.VisibleHeight = 80;
    sd.LeftThickness = 7;
    sd.RightThickness = 3;
    sd.PlanLevel = 40;
    sd.PlanUp = 6;
    sd.PlanDown = 4;
    sd.PlanWidth = 60;
    sd.Zoom = 2;
    sd.SlaveOffset = 50;
    const auto section = OpenGL::section_view_box(OpenGL::kSectionWindow);
    EXPECT_EQ(section.centre, (std::array<double, 3>{500, 200, 10}));
    EXPECT_EQ(section.near_distance, 97.0);
    EXPECT_EQ(section.far_distance, 107.0);
    // The slave section with offset 50 on a line running east is centred 50 north.
    const auto slave = OpenGL::section_view_box(OpenGL::kSlaveSectionWindow);
    EXPECT_EQ(slave.centre, (std::array<double, 3>{500, 250, 10}));
    // The plan at zoom 2 shows half the plan width across the line.
    const auto plan = OpenGL::section_view_box(OpenGL::kPlanWindow);
    EXPECT_EQ(plan.centre, (std::array<double, 3>{500, 200, 40}));
    EXPECT_EQ(plan.width, 300.0);
    EXPECT_EQ(plan.height, 30.0);
    EXPECT_EQ(plan.near_distance, 94.0);
    EXPECT_EQ(plan.far_distance, 104.0);
    // Both section cameras look across the line from its right-hand side.
    const auto camera = OpenGL::section_camera(OpenGL::kSectionWindow, section);
    EXPECT_EQ(camera.eye, (std::array<double, 3>{500, 100, 10}));
    const auto plan_camera = OpenGL::section_camera(OpenGL::kPlanWindow, plan);
    EXPECT_EQ(plan_camera.eye, (std::array<double, 3>{500, 200, 140}));
    EXPECT_EQ(plan_camera.up, (std::array<double, 3>{0, 1, 1}));
    sections::reset_section_state();
}

TEST(SectionViewBox, PanelsCutTheBoxOnlyWhenTheirNumbersAreValid) {
    OpenGL::SectionViewBox box;
    box.width = 40;
    box.height = 20;
    struct Case {
        std::int32_t nx, ny, ix, iy;
        double left, right, bottom, top;
        bool panelled;
    };
    const Case cases[] = {
        {0, 0, 0, 0, -20, 20, -10, 10, false},
        {2, 2, 2, 1, 0, 20, -10, 0, true},
        {2, 2, 0, 1, -20, 20, -10, 10, false},  // panel 0
        {2, 2, 3, 1, -20, 20, -10, 10, false},  // beyond the panel count
        {2, 0, 1, 1, -20, 20, -10, 10, false},  // no panels up
        {4, 2, 1, 2, -20, -10, 0, 10, true},
    };
    for (const Case& c : cases) {
        const auto s = OpenGL::section_box_sides(box, c.nx, c.ny, c.ix, c.iy);
        SCOPED_TRACE(testing::Message() << c.nx << " " << c.ny << " " << c.ix << " " << c.iy);
        EXPECT_EQ(s.left, c.left);
        EXPECT_EQ(s.right, c.right);
        EXPECT_EQ(s.bottom, c.bottom);
        EXPECT_EQ(s.top, c.top);
        EXPECT_EQ(s.panelled, c.panelled);
    }
}

TEST(SectionViewBox, TheMainViewPanelBoxIsTheNearPlaneOfThePerspectiveSetUp) {
    view3d::reset_view_state();
    view3d::view_size() = {200, 100};
    view3d::clip_plane_state().near_far.clip_min = 2.0;
    view3d::clip_plane_state().near_far.clip_max = 500.0;
    view3d::view_rendering().perspective = false;
    const auto box = OpenGL::section_view_box(OpenGL::kMainViewWindow);
    const double h = 2.0 * std::tan(45.0 / 2.0 * 0.017453292) * 2.0;
    EXPECT_NEAR(box.height, h, 1e-6);
    EXPECT_NEAR(box.width, 2.0 * h, 1e-6);
    EXPECT_EQ(box.near_distance, 2.0);
    EXPECT_EQ(box.far_distance, 500.0);
    view3d::view_rendering().perspective = true;
}

// The real section window: a start of the section view opens it, and its own
// OpenGL widget, sharing the main view's display lists, paints the section.
TEST_F(SectionPaintTest, StartingTheSectionViewOpensAWindowThatPaintsTheSection) {
    sections::reset_section_state();
    view3d::world_display().ModelMin = {-20, -10, -10};
    view3d::world_display().ModelMax = {20, 10, 10};
    // The items' display lists are compiled in this context, which the window's shares.
    paint();
    testsupport::when_modal_opens<sections::Form_define_section>([](sections::Form_define_section& d) {
        d.Text_value[sections::Form_define_section::kLeft]->setText("5");
        d.Text_value[sections::Form_define_section::kRight]->setText("5");
        d.Text_value[sections::Form_define_section::kZ1]->setText("0");
        d.Text_value[sections::Form_define_section::kZ2]->setText("0");
        d.Command_done->click();
    }, "the define-section dialog");
    std::int16_t mode = OpenGL::kSectionStartNew;
    OpenGL::start_section_view(mode);
    view3d::SectionViewWindow* window = view3d::section_view_window(OpenGL::kSectionWindow);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(sections::section_windows().section_open);
    EXPECT_EQ(window->windowTitle(), "Section display");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QImage picture = window->view()->grabFramebuffer();
    EXPECT_TRUE(graphics_test::save_picture(picture, "view3d_section_window_widget.png"));
    ASSERT_FALSE(picture.isNull());
    // A new line runs west to east through the model's middle: x -20..20 across
    // the window and the whole model height up it.
    const auto colour = [&](double x, double z) {
        const QColor c = picture.pixelColor(static_cast<int>((x + 20.0) / 40.0 * picture.width()),
                                            static_cast<int>((10.0 - z) / 20.0 * picture.height()));
        return std::array<int, 4>{c.red(), c.green(), c.blue(), 255};
    };
    EXPECT_TRUE(is(colour(-10, 0), 255, 0, 0));
    EXPECT_TRUE(is(colour(10, 0), 0, 255, 0));
    EXPECT_TRUE(is(colour(0, 0), 0, 0, 0));
    EXPECT_NE(sections::section_windows().section_dc, 0);
    window->close();
    QApplication::processEvents();
    EXPECT_EQ(view3d::section_view_window(OpenGL::kSectionWindow), nullptr);
    EXPECT_FALSE(sections::section_windows().section_open);
    EXPECT_EQ(sections::section_windows().section_dc, 0);
}

} // namespace
