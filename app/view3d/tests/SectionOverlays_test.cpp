// The section overlays of the 3D view, painted from above on the GL ground: the
// section box and the section and plan windows' outlines, the section cursor, and
// the digitised points and surface with their pick names.
#include "app/view3d/tests/View3dTestScene.h"

#include "app/scene/MainViewGl.h"
#include "app/scene/SectionState.h"
#include "app/scene/ViewIsosurface.h"
#include "app/view3d/OpenGL_pick.h"
#include "app/view3d/ViewOverlays.h"

#include <gtest/gtest.h>

namespace {

using view3dtest::ViewSceneTest;

class SectionOverlayTest : public ViewSceneTest {
protected:
    void SetUp() override {
        ViewSceneTest::SetUp();
        sections::reset_section_state();
        OpenGL::overlay_settings() = OpenGL::OverlaySettings{};
        ASSERT_EQ(mainwindow::make_sphere_display_list(), 0);
    }
    void TearDown() override {
        sections::reset_section_state();
        mainwindow::release_sphere_display_list();
        ViewSceneTest::TearDown();
    }
    // Pixel (from the bottom) of display point (x, y, z) seen from above at the
    // view distance.
    std::array<int, 2> pixel_at(double x, double y, double z) const {
        const double k = view3dtest::kDistance / (view3dtest::kDistance - z);
        return pixel_of(x * k, y * k);
    }
    bool colour_near(double x, double y, double z, int r, int g, int b, int reach = 1) {
        const auto p = pixel_at(x, y, z);
        for (int dx = -reach; dx <= reach; ++dx)
            for (int dy = -reach; dy <= reach; ++dy) {
                const auto c = gl().pixel(p[0] + dx, p[1] + dy);
                if (view3dtest::is_colour(c, r, g, b, 10)) return true;
            }
        return false;
    }
    std::int32_t pick_at(double x, double y) {
        const auto p = pixel_of(x, y);
        view3d::ViewInteraction& vi = view3d::view_interaction();
        vi.pick_x = p[0];
        vi.pick_y = height() - p[1];
        return view3dtest::pick_through_paint(-7);
    }
    // The pick marker shown at the display origin, digitised data on, points 6 wide.
    static void show_pick_marker_at_origin() {
        view3d::ViewInteraction& vi = view3d::view_interaction();
        vi.marker_shown = true;
        vi.marker_kind = 1;
        vi.marker_display = {0, 0, 0};
        OpenGL::overlay_settings().show_digitised_data = true;
        OpenGL::overlay_settings().digitise_point_size = 6.0f;
    }
    // A line from (-10, 0) to (10, 0), 3 to its left and 2 to its right, from -5 to 5.
    static void east_west_section() {
        sections::SectionDefinition& sd = sections::section_definition();
        sd.X1 = -10;
        sd.X2 = 10;
        sd.DirX = 1;
        sd.DirY = 0;
        sd.Length = 20;
        sd.LeftThickness = 3;
        sd.RightThickness = 2;
        sd.Top = 5;
        sd.Bottom = -5;
        sd.VisibleLength = 10;
        sd.VisibleHeight = 4;
    }
};

TEST_F(SectionOverlayTest, TheSectionBoxIsRedOnTheRightYellowOnTheLeftAndGreenAcross) {
    east_west_section();
    sections::section_definition().SectionViewShown = 1;
    paint();
    EXPECT_TRUE(graphics_test::save_picture(gl().image(), "view3d_section_box.png"));
    // The right-hand normal of an eastward line points south.
    EXPECT_TRUE(colour_near(0, -2, 5, 255, 0, 0));
    EXPECT_TRUE(colour_near(0, 3, 5, 255, 255, 0));
    EXPECT_TRUE(colour_near(10, 0.5, 5, 0, 255, 0));
    EXPECT_TRUE(colour_near(-10, 0.5, 5, 0, 255, 0));
    EXPECT_FALSE(colour_near(0, 0, 0, 255, 0, 255, 2));  // zoom 1: no window outline

    // The section window zoomed: its rectangle in magenta; the plan window's
    // footprint in grey only while that window is open.
    sections::SectionDefinition& sd = sections::section_definition();
    sd.Zoom = 2;
    sd.PlanWidth = 16;
    paint();
    EXPECT_TRUE(colour_near(0, 0, 2, 255, 0, 255));
    EXPECT_FALSE(colour_near(0, 4, 0, 153, 153, 153));
    sections::section_windows().plan_open = true;
    paint();
    EXPECT_TRUE(colour_near(0, 4, 0, 153, 153, 153));
    EXPECT_TRUE(colour_near(0, -4, 0, 153, 153, 153));
    EXPECT_TRUE(graphics_test::save_picture(gl().image(), "view3d_section_box_zoomed.png"));

    // A top not above the bottom draws no box; the outline still shows.
    sd.Top = -5;
    paint();
    EXPECT_FALSE(colour_near(0, -2, 5, 255, 0, 0, 2));
    EXPECT_FALSE(colour_near(0, -2, -5, 255, 0, 0, 2));
    EXPECT_TRUE(colour_near(0, 0, 2, 255, 0, 255));
    // At zoom 1 the outline shows once the window's view is moved along or up by
    // more than a tenth.
    sections::section_windows().plan_open = false;
    sd.Zoom = 1;
    const struct {
        float along, up;
        bool shown;
    } moved[] = {{0, 0, false},    {0.05f, 0.05f, false}, {0.1f, 0.1f, false}, {-0.1f, -0.1f, false},
                 {0.2f, 0, true},  {0, 0.2f, true},       {0, -0.2f, true},    {3, 0, true},
                 {-3, 0, true},    {0, 3, true},          {0, -3, true}};
    for (const auto& m : moved) {
        SCOPED_TRACE(testing::Message() << "along " << m.along << ", up " << m.up);
        sd.AlongOffset = m.along;
        sd.UpOffset = m.up;
        paint();
        // The window's top edge, 10 long about the offset along the line.
        EXPECT_EQ(colour_near(m.along + 4, 0, 2 + m.up, 255, 0, 255), m.shown);
        EXPECT_FALSE(colour_near(m.along + 6.5, 0, 2 + m.up, 255, 0, 255, 0));
    }
    sd.AlongOffset = 0;
    sd.UpOffset = 0;
    // No display flag: nothing at all.
    sd.Top = 5;
    sd.SectionViewShown = 0;
    paint();
    EXPECT_FALSE(colour_near(0, 0, 2, 255, 0, 255, 2));
    EXPECT_FALSE(colour_near(0, -2, 5, 255, 0, 0, 2));
}

TEST_F(SectionOverlayTest, TheSectionCursorRunsAlongAndAcrossTheLineThroughThePointer) {
    east_west_section();
    view3d::world_display().ScaledRange = {36, 36, 20};
    view3d::world_display().LargestRange = 8;  // lines reach 20 each way
    sections::section_windows().section_open = true;
    sections::section_windows().section_cursor_shown = true;
    view3d::ViewInteraction& vi = view3d::view_interaction();
    vi.pointer_window = 1;
    vi.cursor_display = {4, 6, 0};
    paint();
    EXPECT_TRUE(colour_near(-12, 6, 0, 0, 0, 255));   // along the line
    EXPECT_TRUE(colour_near(4, -12, 0, 0, 0, 255));   // across it
    EXPECT_FALSE(colour_near(-12, 0, 0, 0, 0, 255));
    // Outside the display box: yellow.
    vi.cursor_display = {4, 19, 0};  // the box ends at 18
    paint();
    EXPECT_TRUE(colour_near(-12, 19, 0, 255, 255, 0));
    // The pointer back in the main view: no section cursor.
    vi.pointer_window = 0;
    paint();
    EXPECT_FALSE(colour_near(-12, 19, 0, 255, 255, 0));
    // A section running north: along it is up the view, across it left and right.
    sections::SectionDefinition& sd = sections::section_definition();
    sd.DirX = 0;
    sd.DirY = 1;
    vi.pointer_window = 1;
    vi.cursor_display = {6, 4, 0};
    paint();
    EXPECT_TRUE(colour_near(6, -12, 0, 0, 0, 255));
    EXPECT_TRUE(colour_near(6, 16, 0, 0, 0, 255));
    EXPECT_TRUE(colour_near(-12, 4, 0, 0, 0, 255));
    EXPECT_TRUE(colour_near(16, 4, 0, 0, 0, 255));
    // Off the ground both lines stay at the pointer's height, on either side of it.
    sd.DirX = 1;
    sd.DirY = 0;
    vi.cursor_display = {12, 6, 3};
    paint();
    for (const auto& [x, y] : {std::pair{-6.0, 6.0}, std::pair{16.0, 6.0}, std::pair{12.0, -12.0}, std::pair{12.0, 16.0}})
        EXPECT_TRUE(colour_near(x, y, 3, 0, 0, 255)) << x << ", " << y;
}

// While the view pans, the green marker sits at the point the view turns about,
// which the pan moves to the middle of the view.
TEST_F(SectionOverlayTest, ThePanMarkerSitsInTheMiddleOfThePannedView) {
    view3d::ViewRecord& view = view3d::current_view();
    view.PanX = 6;
    view.PanY = 4;
    view3d::view_interaction().panning = true;
    paint();
    EXPECT_TRUE(graphics_test::save_picture(gl().image(), "view3d_pan_marker.png"));
    EXPECT_TRUE(colour_near(0, 0, 0, 0, 255, 0, 0));
    EXPECT_FALSE(colour_near(0, 8, 0, 0, 255, 0, 2));
    view3d::view_interaction().panning = false;
    paint();
    EXPECT_FALSE(colour_near(0, 0, 0, 0, 255, 0, 2));
}

// The pick marker at view scale 1: a sphere whose radius is 2.5 / 1.1 + 0.8
// (3.07) times half the digitise point size.
TEST_F(SectionOverlayTest, ThePickMarkerIsASphereSizedByTheViewScale) {
    show_pick_marker_at_origin();
    view3d::current_view().scale = 1.0f;
    paint();
    EXPECT_TRUE(graphics_test::save_picture(gl().image(), "view3d_pick_marker.png"));
    int across = 0;
    const int row = pixel_of(0, 0)[1];
    for (int x = 0; x < width(); ++x)
        if (view3dtest::is_colour(gl().pixel(x, row), 0, 0, 255, 10))
            ++across;
    const double units_per_pixel = 2.0 * std::tan(22.5 * 0.017453292) * view3dtest::kDistance / width();
    // The sphere list's outline is six-sided: across its middle, between two
    // flat sides, it is cos 30 degrees of the radius.
    const double radius = 3.0 * (2.5 / 1.1 + 0.8);
    EXPECT_NEAR(across * units_per_pixel / 2.0, radius * std::cos(30.0 * 0.017453292), 0.25);
}

// Above a view scale of 2 the marker's radius factor is 1 / (scale - 1) + 1, at
// 2 exactly 2, below 2 it is 2.5 / (scale + 0.1) + 0.8: each row's sphere, of
// half the point size 3 times the factor, is drawn in a view zoomed by the scale.
TEST_F(SectionOverlayTest, ThePickMarkerRadiusFollowsTheViewScaleOnEitherSideOf2) {
    show_pick_marker_at_origin();
    const double units_per_pixel = 2.0 * std::tan(22.5 * 0.017453292) * view3dtest::kDistance / width();
    for (const auto& [scale, factor] : {std::pair{1.5, 2.5 / 1.6 + 0.8}, std::pair{2.0, 2.0}, std::pair{3.0, 1.5},
                                        std::pair{5.0, 1.25}}) {
        SCOPED_TRACE(scale);
        view3d::current_view().scale = static_cast<float>(scale);
        paint();
        int across = 0;
        const int row = height() / 2;
        for (int x = 0; x < width(); ++x)
            if (view3dtest::is_colour(gl().pixel(x, row), 0, 0, 255, 10)) ++across;
        EXPECT_NEAR(across * units_per_pixel / 2.0 / scale, 3.0 * factor * std::cos(30.0 * 0.017453292), 0.25);
    }
    // A measured line: the line and no sphere.
    view3d::current_view().scale = 1.0f;
    view3d::ViewInteraction& vi = view3d::view_interaction();
    vi.marker_kind = 2;
    vi.measure_start = {-12, 6, 0};
    vi.pick_world = {12, 6, 0};
    paint();
    EXPECT_TRUE(colour_near(0, 6, 0, 0, 0, 255));
    EXPECT_FALSE(colour_near(0, 0, 0, 0, 0, 255, 2));
}

// The crosshair is blue inside the display box and yellow on or beyond any of
// its faces, the vertical ones scaled by the exaggeration.
TEST(CrosshairColour, YellowOnAndBeyondEveryFaceOfTheDisplayBox) {
    view3d::WorldDisplay& w = view3d::world_display();
    const view3d::WorldDisplay saved = w;
    w.ScaledRange = {20, 10, 4};
    w.VerticalExaggeration = 2;
    const std::array<float, 3> blue{0, 0, 1}, yellow{1, 1, 0};
    const struct {
        std::array<double, 3> p;
        std::array<float, 3> colour;
    } cases[] = {
        {{0, 0, 0}, blue},        {{9.99, 4.99, 3.99}, blue}, {{-9.99, -4.99, -3.99}, blue},
        {{10, 0, 0}, yellow},     {{-10, 0, 0}, yellow},      {{0, 5, 0}, yellow},
        {{0, -5, 0}, yellow},     {{0, 0, 4}, yellow},        {{0, 0, -4}, yellow},
        {{0, 0, 3}, blue},  // inside only through the exaggeration
    };
    for (const auto& c : cases) EXPECT_EQ(OpenGL::crosshair_colour(c.p), c.colour) << testing::PrintToString(c.p);
    w = saved;
}

// The crosshair runs through the pointer, or through the pick marker while it
// is fixed there; during an animation no overlay is drawn.
TEST_F(SectionOverlayTest, TheCrosshairFollowsThePointerOrStaysFixedAtTheMarker) {
    view3d::world_display().ScaledRange = {36, 36, 20};
    view3d::world_display().LargestRange = 8;
    view3d::ViewInteraction& vi = view3d::view_interaction();
    vi.crosshair_on = true;
    vi.pointer_window = 0;
    vi.cursor_display = {-6, -6, 0};
    vi.marker_display = {6, 6, 0};
    paint();
    EXPECT_TRUE(colour_near(-6, 12, 0, 0, 0, 255));
    EXPECT_TRUE(colour_near(12, -6, 0, 0, 0, 255));
    EXPECT_FALSE(colour_near(6, -12, 0, 0, 0, 255, 2));
    // Off the ground the lines run at the pointer's height, on either side of it.
    vi.cursor_display = {-6, -6, 3};
    paint();
    for (const auto& [x, y] : {std::pair{-6.0, 12.0}, std::pair{-6.0, -16.0}, std::pair{12.0, -6.0}, std::pair{-16.0, -6.0}})
        EXPECT_TRUE(colour_near(x, y, 3, 0, 0, 255)) << x << ", " << y;
    vi.cursor_display = {-6, -6, 0};
    vi.crosshair_fixed = true;
    paint();
    EXPECT_TRUE(colour_near(6, -12, 0, 0, 0, 255));
    EXPECT_TRUE(colour_near(-12, 6, 0, 0, 0, 255));
    EXPECT_FALSE(colour_near(-6, 12, 0, 0, 0, 255, 2));
    vi.crosshair_fixed = false;
    vi.crosshair_on = false;
    paint();
    ASSERT_FALSE(colour_near(-6, 12, 0, 0, 0, 255, 2));
    vi.animating = true;
    OpenGL::display_cursor_location(0, OpenGL::kOverlayCrosshair);
    glFinish();
    EXPECT_FALSE(colour_near(-6, 12, 0, 0, 0, 255, 2));
    vi.animating = false;
}

// The view quaternion's axes: the view's up axis in red, here (identity) along
// +y; any overlay number outside the table draws the same.
TEST_F(SectionOverlayTest, TheQuaternionAxesShowTheViewsUpAxisAndStandForUnknownModes) {
    view3d::current_view().Rotation = {0, 0, 0, 1};
    OpenGL::overlay_settings().show_quaternion = true;
    paint();
    EXPECT_TRUE(graphics_test::save_picture(gl().image(), "view3d_quaternion_axes.png"));
    EXPECT_TRUE(colour_near(0, 10, 0, 255, 0, 0));
    EXPECT_FALSE(colour_near(0, -10, 0, 255, 0, 0, 2));
    // The axes are 20 long: zoomed out to half size, the red axis ends at 20.
    view3d::current_view().scale = 0.5f;
    paint();
    EXPECT_TRUE(colour_near(0, 18 * 0.5, 0, 255, 0, 0));
    EXPECT_FALSE(colour_near(0, 22 * 0.5, 0, 255, 0, 0, 2));
    view3d::current_view().scale = 1.0f;
    // The blue axis runs along z, towards the viewer looking straight down: it
    // shows no line of its own, also under a turned view.
    view3d::current_view().Rotation = {0, 0, 0.70710678, 0.70710678};
    paint();
    int blue = 0;
    for (int y = 0; y < height(); ++y)
        for (int x = 0; x < width(); ++x)
            if (view3dtest::is_colour(gl().pixel(x, y), 0, 0, 255, 10)) ++blue;
    EXPECT_EQ(blue, 0);
    view3d::current_view().Rotation = {0, 0, 0, 1};
    OpenGL::overlay_settings().show_quaternion = false;
    for (const std::int32_t mode : {10, -1}) {
        SCOPED_TRACE(mode);
        paint();
        ASSERT_FALSE(colour_near(0, 10, 0, 255, 0, 0, 2));
        OpenGL::display_cursor_location(0, mode);
        glFinish();
        EXPECT_TRUE(colour_near(0, 10, 0, 255, 0, 0));
    }
}

// The section window's cursor while the pointer is in the main view: blue from
// the line's start to its end and from its left to its right thickness, those
// limits included; yellow beyond them.
TEST_F(SectionOverlayTest, TheSectionWindowCursorIsBlueWithinTheSectionBoxItsLimitsIncluded) {
    east_west_section();
    view3d::world_display().LargestRange = 8;
    view3d::ViewInteraction& vi = view3d::view_interaction();
    vi.pointer_window = 0;
    const struct {
        double x, y;
        bool inside;
    } cases[] = {
        {-10, 0, true}, {10, 0, true},  {0, 3, true},     {0, -2, true},
        {-10.5, 0, false}, {10.5, 0, false}, {0, 3.5, false}, {0, -2.5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        vi.cursor_world = {c.x, c.y, 0};
        paint();
        OpenGL::display_cursor_location(1, OpenGL::kOverlaySectionWindowCursor);
        glFinish();
        // The line runs along the section through the pointer's place on it.
        const double along = -5;
        EXPECT_EQ(colour_near(along, 0, 0, 0, 0, 255), c.inside);
        EXPECT_EQ(colour_near(along, 0, 0, 255, 255, 0), !c.inside);
    }
}

// The plan window's cursor runs along and across the section: through the
// pointer itself while the pointer is in the main view or the plan, through its
// place on the section line while it is in a section window.
TEST_F(SectionOverlayTest, ThePlanWindowCursorCrossesAtThePointerOrAtItsPlaceOnTheLine) {
    east_west_section();
    view3d::world_display().LargestRange = 8;
    view3d::world_display().ScaledRange = {36, 36, 20};
    view3d::ViewInteraction& vi = view3d::view_interaction();
    vi.cursor_world = {4, 2.5, 0};
    for (const std::int32_t window : {0, 2, 1}) {
        SCOPED_TRACE(window);
        vi.pointer_window = window;
        paint();
        OpenGL::display_cursor_location(2, OpenGL::kOverlayPlanWindowCursor);
        glFinish();
        const double y = window == 1 ? 0.0 : 2.5;
        EXPECT_TRUE(colour_near(-5, y, 0, 0, 0, 255));  // along the line
        EXPECT_TRUE(colour_near(4, 8, 0, 0, 0, 255));   // across it
        EXPECT_FALSE(colour_near(-5, 2.5 - y, 0, 0, 0, 255, 0));  // not at the other place
    }
}

TEST_F(SectionOverlayTest, DigitisedPointsAreSpheresAndTheSelectedOneIsRedAndTwiceTheSize) {
    sections::section_windows().section_open = true;
    sections::DigitisingState& ds = sections::digitising_state();
    ds.digitising_active = 1;
    ds.point_size = 1.5f;
    sections::DigitisedPointSet& pts = sections::digitised_points();
    pts.add_point({0, 0, 0, -10, -10, 0});
    pts.add_point({0, 0, 0, 10, -10, 0});
    pts.selected_point = 2;
    paint();
    EXPECT_TRUE(graphics_test::save_picture(gl().image(), "view3d_digitised_points.png"));
    // The start colour &HFF0000 is blue.
    EXPECT_TRUE(colour_near(-10, -10, 0, 0, 0, 255, 0));
    EXPECT_FALSE(colour_near(-10 + 2.2, -10, 0, 0, 0, 255, 0));
    EXPECT_TRUE(colour_near(10, -10, 0, 255, 0, 0, 0));
    EXPECT_TRUE(colour_near(10 + 2.2, -10, 0, 255, 0, 0, 0));  // radius 3
    // A digitised colour of 0 draws blue too; a colour of its own is used.
    ds.colour = 0x00FF00;
    paint();
    EXPECT_TRUE(colour_near(-10, -10, 0, 0, 255, 0, 0));
    // The points are picked together under the overlay's name.
    EXPECT_EQ(pick_at(-10, -10), OpenGL::kOverlayDigitised);
    // A drill-hole pick or the section window closed: nothing.
    sections::section_windows().section_select = sections::kSelectDrillhole;
    paint();
    EXPECT_FALSE(colour_near(-10, -10, 0, 0, 255, 0, 1));
}

TEST_F(SectionOverlayTest, ASurfaceShowsFacesAndEdgesAndPicksFacesAndBoundaryEdgesByName) {
    // An item in a corner: the tree's nodes come before the overlay's names.
    make_square(6, "Corner", 0, 18, 18, 1, {1, 1, 1});
    reload_tree();
    sections::section_windows().section_open = true;
    sections::DigitisingState& ds = sections::digitising_state();
    ds.digitising_active = 1;
    ds.digitise_action = sections::kDigitiseSurface;
    ds.point_size = 0.3f;
    sections::DigitisedPointSet& pts = sections::digitised_points();
    pts.add_point({0, 0, 0, -12, -12, 0});
    pts.add_point({0, 0, 0, 12, -12, 0});
    pts.add_point({0, 0, 0, 0, 12, 0});
    pts.add_face({1, 2, 3, 0, 0, 0}, {0, 0, 1});
    pts.selected_face = 1;
    pts.selected_edge = 3;
    glEnable(GL_DEPTH_TEST);  // as the view draws
    struct DepthOff {
        ~DepthOff() { glDisable(GL_DEPTH_TEST); }
    } depth_off;
    paint();
    EXPECT_TRUE(graphics_test::save_picture(gl().image(), "view3d_digitised_surface.png"));
    // The yellow back sheet lies a hundredth of the display scale along the face
    // normal, so from the normal's side it covers the cyan face; with the normal
    // turned away the cyan face is in front.
    EXPECT_TRUE(colour_near(0, -2, 0, 255, 255, 0, 0));
    EXPECT_TRUE(colour_near(0, -12, 0, 0, 255, 0));      // boundary edge 1-2
    EXPECT_TRUE(colour_near(-6, 0, 0, 255, 0, 0));       // the selected edge 3-1
    pts.face_normals[1] = {0, 0, -1};
    paint();
    EXPECT_TRUE(colour_near(0, -2, 0, 0, 255, 255, 0));
    const std::int32_t N = tree->NodeCount();
    // A general pick finds the boundary edge's name; a repeat pass the face's.
    sections::section_windows().section_select = sections::kSelectGeneral;
    EXPECT_EQ(pick_at(0, -12), N + 2000 + 3 * 1 + 1 - 1);
    EXPECT_EQ(pick_at(6, 0), N + 2000 + 3 * 1 + 2 - 1);
    sections::section_windows().section_select = sections::kSelectRepeat;
    EXPECT_EQ(pick_at(0, -2), N + 2000 + 1);
    // Two points of a surface: the red line between them.
    sections::section_windows().section_select = sections::kSelectNone;
    pts.clear();
    pts.add_point({0, 0, 0, -12, 0, 0});
    pts.add_point({0, 0, 0, 12, 0, 0});
    paint();
    EXPECT_TRUE(colour_near(0, 0, 0, 255, 0, 0));
}

TEST_F(SectionOverlayTest, TheIsosurfacePreviewIsDrawnLitInItsColourOnlyWithTrianglesToDraw) {
    view3d::ViewIsosurface& iso = view3d::view_isosurface();
    iso = view3d::ViewIsosurface{};
    struct Clear {
        ~Clear() { view3d::view_isosurface() = view3d::ViewIsosurface{}; }
    } clear;
    iso.isosurface_shown = -1;
    iso.isosurface_vertices = {-10, -10, 0, 10, -10, 0, 0, 10, 0};
    iso.isosurface_normals = {0, 0, 1, 0, 0, 1, 0, 0, 1};
    iso.isosurface_triangles = {0, 1, 2};
    iso.isosurface_vertex_count = 3;
    iso.isosurface_colour = 0x0000FF;  // red
    paint();  // no triangles counted yet
    EXPECT_EQ(gl().pixel(pixel_of(0, -2)[0], pixel_of(0, -2)[1])[0], 0);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    iso.isosurface_triangle_count = 1;
    paint();
    const auto p = gl().pixel(pixel_of(0, -2)[0], pixel_of(0, -2)[1]);
    EXPECT_GT(p[0], 20);  // lit red: the default lights leave it dim
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[2], 0);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_MATERIAL));
    EXPECT_TRUE(graphics_test::save_picture(gl().image(), "view3d_isosurface_preview.png"));
}

} // namespace
