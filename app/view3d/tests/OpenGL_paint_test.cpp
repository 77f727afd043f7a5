// The paint pipeline on the shared GL ground: a model of coloured squares painted
// with the view's own camera and read back from the pixels (opaque and transparent
// passes, hidden subtrees, stereo eyes), picked at known pixels through the
// selection pass, and known pixels unprojected back onto the model.
#include "app/view3d/tests/View3dTestScene.h"

#include "app/graphics/Module_OpenGL_utils.h"
#include "app/scene/ModelState.h"
#include "app/scene/OpenGL_rgb.h"
#include "app/view3d/Desaturation.h"
#include "app/view3d/OpenGL_paint.h"
#include "app/view3d/OpenGL_pick.h"
#include "app/view3d/OpenGL_view_setup.h"
#include "app/view3d/ViewNavigation.h"
#include "app/view3d/ViewScales.h"
#include "common/foundation/Module_point_transform.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using view3dtest::ViewSceneTest;
using view3dtest::is_colour;

TEST_F(ViewSceneTest, AModelOfSeveralItemsIsPaintedWhereTheCameraPutsThem) {
    make_sample_model();
    const std::int32_t hits = paint();
    EXPECT_EQ(hits, 12345);  // a normal paint leaves the hits argument alone
    EXPECT_TRUE(is_colour(colour_at(-10, -10), 255, 0, 0));
    EXPECT_TRUE(is_colour(colour_at(10, -10), 0, 255, 0));
    EXPECT_TRUE(is_colour(colour_at(-10, 10), 0, 0, 255));
    EXPECT_TRUE(is_colour(colour_at(10, 10), 255, 255, 0));
    EXPECT_TRUE(is_colour(colour_at(0, 0), 0, 0, 0));  // black background between them
    EXPECT_TRUE(ui->messages().empty());
    EXPECT_TRUE(graphics_test::save_picture(gl().image(), "view3d_paint_four_squares.png"));
    // The set-up wrote the view volume and the viewer's panels.
    EXPECT_NEAR(view3d::current_view().HalfHeight, std::tan(22.5 * 0.017453292), 1e-5);
    EXPECT_EQ(view3d::view_rendering().viewer_panels[2], "50.0");  // viewer z
    EXPECT_EQ(view3d::view_rendering().viewer_panels[5], "90.0");  // straight above: inclination 90
    // The viewer's coordinates through the model's point transform while it is
    // on, untouched while it is off.
    PointTransform& transform = modelfiles::model_point_transform();
    const PointTransform kept = transform;
    transform = PointTransform{};
    transform.new_x_origin = 1000;
    transform.new_y_origin = 2000;
    Module_point_transform::prepare_transform(transform);
    for (const bool on : {true, false}) {
        transform.active = on ? -1 : 0;
        paint();
        EXPECT_EQ(view3d::view_rendering().viewer_panels[0], on ? "1000.0" : "0.0") << on;
        EXPECT_EQ(view3d::view_rendering().viewer_panels[1], on ? "2000.0" : "0.0") << on;
        EXPECT_EQ(view3d::view_rendering().viewer_panels[2], "50.0") << on;
    }
    transform = kept;
    // A parallel projection frames the model's plane as the perspective one does.
    view3d::view_rendering().perspective = false;
    paint();
    view3d::view_rendering().perspective = true;
    EXPECT_TRUE(is_colour(colour_at(-10, -10), 255, 0, 0));
    EXPECT_TRUE(is_colour(colour_at(10, -10), 0, 255, 0));
    EXPECT_TRUE(is_colour(colour_at(-10, 10), 0, 0, 255));
    EXPECT_TRUE(is_colour(colour_at(10, 10), 255, 255, 0));
    EXPECT_TRUE(is_colour(colour_at(0, 0), 0, 0, 0));
}

// A surface's material goes to OpenGL only once the view is ready: before,
// the material stays as it was.
TEST_F(ViewSceneTest, SurfaceMaterialIsSetOnlyOnceTheViewIsReady) {
    const auto specular = [] {
        GLfloat v[4] = {-1, -1, -1, -1};
        glGetMaterialfv(GL_FRONT, GL_SPECULAR, v);
        return v[0];
    };
    OpenGL::apply_surface_material(0.25f, 10.0f, 0, 0, 0);
    ASSERT_FLOAT_EQ(specular(), 0.25f);
    const auto view = graphics::drawing_state().gl_view_dc;
    graphics::drawing_state().gl_view_dc = 0;
    OpenGL::apply_surface_material(0.75f, 10.0f, 0, 0, 0);
    graphics::drawing_state().gl_view_dc = view;
    EXPECT_FLOAT_EQ(specular(), 0.25f);
    OpenGL::apply_surface_material(0.75f, 10.0f, 0, 0, 0);
    EXPECT_FLOAT_EQ(specular(), 0.75f);
}

TEST_F(ViewSceneTest, UncheckingAContainerHidesItsWholeSubtree) {
    make_sample_model();
    tree->setNodeChecked(node(8), false);
    paint();
    EXPECT_TRUE(is_colour(colour_at(-10, 10), 0, 0, 0));   // Blue under the unchecked Group
    EXPECT_TRUE(is_colour(colour_at(-10, -10), 255, 0, 0));
    tree->setNodeChecked(node(8), true);
    tree->setNodeChecked(node(5), false);
    paint();
    EXPECT_TRUE(is_colour(colour_at(-10, 10), 0, 0, 0));
    EXPECT_TRUE(is_colour(colour_at(10, -10), 0, 0, 0));
    EXPECT_TRUE(is_colour(colour_at(10, 10), 255, 255, 0));  // outside Models
}

TEST_F(ViewSceneTest, TransparentItemsAreBlendedOverTheOpaqueOnesWhateverTheirTreeOrder) {
    // A half-transparent white square first in the tree, above a red one later in
    // the tree: the red is drawn in the opaque pass, the white blended after it.
    itemstest::make_item(5, "Models", 0, 1013);
    make_plain_square(6, "Veil", 5, 0, 0, 6, {1, 1, 1}, 2.0f).Transparency = 0.5f;
    make_square(7, "Red", 5, 0, 0, 3, {1, 0, 0});
    make_plain_square(8, "Ghost", 5, 12, 0, 3, {0, 1, 0}).Transparency = 1.0f;
    reload_tree();
    paint();
    const auto centre = colour_at(0, 0);
    EXPECT_NEAR(centre[0], 255, 3);   // red + half white
    EXPECT_NEAR(centre[1], 128, 4);
    EXPECT_NEAR(centre[2], 128, 4);
    const auto veil_only = colour_at(0, 5);
    EXPECT_NEAR(veil_only[0], 128, 4);  // half white over black
    EXPECT_TRUE(is_colour(colour_at(12, 0), 0, 0, 0));  // transparency 1 is never drawn
}

TEST_F(ViewSceneTest, AnaglyphStereoDrawsTheLeftEyeInRedAndTheRightEyeInCyan) {
    make_sample_model();
    view3d::StereoSettings& stereo = view3d::stereo_settings();
    stereo.stereo_on = true;
    stereo.anaglyph_mode = view3d::kAnaglyphRedCyan;
    paint();
    // Yellow (1, 1, 0): the left eye writes its red, the right eye its green; the
    // square's middle is seen by both eyes.
    const auto p = colour_at(10, 10);
    EXPECT_GT(p[0], 200);
    EXPECT_GT(p[1], 200);
    // Blue (0, 0, 1) reaches only the right eye's blue channel.
    const auto b = colour_at(-10, 10);
    EXPECT_EQ(b[0], 0);
    EXPECT_GT(b[2], 200);
    // The mask is put back after the last eye.
    GLboolean mask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_TRUE(mask[0] && mask[1] && mask[2] && mask[3]);
    EXPECT_TRUE(graphics_test::save_picture(gl().image(), "view3d_anaglyph_red_cyan.png"));
}

TEST_F(ViewSceneTest, APaintRequestWhilePaintingOrBeforeOpenGlIsReadyDrawsNothing) {
    make_sample_model();
    gl().clear();
    view3d::view_interaction().painting = true;
    EXPECT_EQ(paint(), 12345);
    view3d::view_interaction().painting = false;
    EXPECT_TRUE(is_colour(colour_at(-10, -10), 0, 0, 0));
    const std::intptr_t dc = graphics::drawing_state().gl_view_dc;
    graphics::drawing_state().gl_view_dc = 0;
    paint();
    graphics::drawing_state().gl_view_dc = dc;
    EXPECT_TRUE(is_colour(colour_at(-10, -10), 0, 0, 0));
    view3d::current_view().scale = 0.0f;  // no view yet
    paint();
    EXPECT_TRUE(is_colour(colour_at(-10, -10), 0, 0, 0));
}

// ---- picking and unprojection ------------------------------------------------------

// Picks at (pick_x, pick_y) through the selection pass and a repaint.
std::int32_t pick_at(std::int32_t none = -7) { return view3dtest::pick_through_paint(none); }

TEST_F(ViewSceneTest, KnownItemsArePickedAtKnownPixelsWithTheirCoordinates) {
    make_sample_model();
    paint();
    struct Case {
        double x, y;      // model point under the pick
        std::int32_t item;
    };
    for (const Case c : {Case{-10, -10, 6}, Case{10, -10, 7}, Case{-10, 10, 9}, Case{10, 10, 10}}) {
        const auto p = pixel_of(c.x, c.y);
        view3d::ViewInteraction& vi = view3d::view_interaction();
        vi.pick_x = p[0];
        vi.pick_y = height() - p[1];  // from the top
        const std::int32_t name = pick_at();
        EXPECT_EQ(name, OpenGL_display_list::kPickNameBase + node(c.item)) << c.item;
        EXPECT_GE(vi.hit_count, 1);
        EXPECT_NEAR(vi.pick_object[0], c.x, 0.2) << c.item;
        EXPECT_NEAR(vi.pick_object[1], c.y, 0.2) << c.item;
        EXPECT_NEAR(vi.pick_object[2], 0.0, 0.05) << c.item;
        EXPECT_NEAR(vi.pick_world[0], c.x, 0.2);
        EXPECT_NEAR(vi.pick_world[1], c.y, 0.2);
        EXPECT_NEAR(vi.pick_world[2], 0.0, 0.05);
    }
    // The world height of the picked point: the squares lie at display height 0,
    // which is world height 250 in a frame whose origin stands there.
    view3d::world_display().WorldOrigin[2] = 250.0;
    {
        const auto p = pixel_of(-10, 10);
        view3d::view_interaction().pick_x = p[0];
        view3d::view_interaction().pick_y = height() - p[1];
        EXPECT_EQ(pick_at(), OpenGL_display_list::kPickNameBase + node(9));
        EXPECT_NEAR(view3d::view_interaction().pick_world[2], 250.0, 0.05);
    }
    view3d::world_display().WorldOrigin[2] = 0.0;
    // The picked point in the model's own frame: through its point transform
    // while the transform is on, untouched while it is switched off.
    PointTransform& transform = modelfiles::model_point_transform();
    const PointTransform kept = transform;
    transform = PointTransform{};
    transform.new_x_origin = 1000;
    transform.new_y_origin = 2000;
    Module_point_transform::prepare_transform(transform);
    ASSERT_NE(transform.active, 0);
    for (const bool on : {true, false}) {
        transform.active = on ? -1 : 0;
        const auto p = pixel_of(10, -10);
        view3d::ViewInteraction& vi = view3d::view_interaction();
        vi.pick_x = p[0];
        vi.pick_y = height() - p[1];
        EXPECT_EQ(pick_at(), OpenGL_display_list::kPickNameBase + node(7));
        EXPECT_NEAR(vi.pick_world[0], on ? 1010.0 : 10.0, 0.2) << on;
        EXPECT_NEAR(vi.pick_world[1], on ? 1990.0 : -10.0, 0.2) << on;
    }
    transform = kept;
    // A selection pass that fails picks nothing, whatever its buffer held before.
    {
        std::int32_t ipos = -7;
        OpenGL::pick_display(ipos, []() -> std::int32_t { throw std::runtime_error("no selection pass"); }, nullptr);
        EXPECT_EQ(ipos, -7);
        EXPECT_EQ(view3d::view_interaction().hit_count, 0);
    }
    // A miss leaves the name alone and lands on the view centre's plane.
    const auto p = pixel_of(0, 0);
    view3d::view_interaction().pick_x = p[0];
    view3d::view_interaction().pick_y = height() - p[1];
    EXPECT_EQ(pick_at(), -7);
    EXPECT_EQ(view3d::view_interaction().pick_window[2], 0.0);
    EXPECT_NEAR(view3d::view_interaction().pick_object[2], 0.0, 1e-3);
    // The normal paint after the pick shows the scene again.
    EXPECT_TRUE(is_colour(colour_at(-10, -10), 255, 0, 0));
    EXPECT_FALSE(view3d::view_rendering().select_mode_active);
}

TEST_F(ViewSceneTest, TheNearerOfTwoOverlappingItemsIsPickedAndAnInvisibleOneStillCounts) {
    itemstest::make_item(5, "Models", 0, 1013);
    make_square(6, "Low", 5, 0, 0, 5, {1, 0, 0}, 0.0f);
    make_square(7, "High", 5, 0, 0, 2, {0, 1, 0}, 5.0f).Transparency = 1.0f;
    reload_tree();
    paint();
    const auto p = pixel_of(0, 0);
    view3d::view_interaction().pick_x = p[0];
    view3d::view_interaction().pick_y = height() - p[1];
    EXPECT_EQ(pick_at(), OpenGL_display_list::kPickNameBase + node(7));
    EXPECT_NEAR(view3d::view_interaction().pick_object[2], 5.0, 0.05);
}

TEST_F(ViewSceneTest, UnprojectionPutsTheCursorOnTheViewCentrePlane) {
    make_sample_model();
    paint();
    struct Case {
        double x, y;
    };
    for (const Case c : {Case{0, 0}, Case{-10, 10}, Case{15, -5}}) {
        const auto p = pixel_of(c.x, c.y);
        OpenGL::unproject_cursor(p[0], height() - p[1]);
        const auto& d = view3d::view_interaction().cursor_display;
        const double pixel = 2 * std::tan(22.5 * 0.017453292) * view3dtest::kDistance / width();
        EXPECT_NEAR(d[0], c.x, pixel);
        EXPECT_NEAR(d[1], c.y, pixel);
        EXPECT_NEAR(d[2], 0.0, 1e-3);
    }
    // The crosshair depth moves the plane toward the viewer.
    view3d::view_interaction().crosshair_depth = -10.0;
    OpenGL::unproject_cursor(width() / 2.0, height() / 2.0);
    EXPECT_NEAR(view3d::view_interaction().cursor_display[2], 10.0, 1e-3);
}

// Synthetic select buffers: (name count, z min, z max, names...).
TEST(PickRecordChoice, TheNearestRecordGivesBothTheNameAndTheDepth) {
    struct Case {
        const char* what;
        std::vector<std::uint32_t> buffer;
        std::int32_t hits;
        bool hit;
        std::int32_t name;
        double depth;
        bool overflow;
    };
    const std::uint32_t half = 2147483648u;
    const std::vector<Case> cases{
        {"one record", {2, half, half, 0, 1005}, 1, true, 1005, half / 4294967295.0, false},
        {"equal depths: the first wins", {2, 100, 200, 0, 1001, 2, 100, 150, 0, 1002}, 2, true, 1001, 100 / 4294967295.0, false},
        {"the last name of three", {3, 50, 60, 0, 1003, 2007}, 1, true, 2007, 50 / 4294967295.0, false},
        {"a nearer unnamed record gives no name with its own depth", {2, 500, 500, 0, 1004, 0, 10, 10}, 2, true, 0,
         10 / 4294967295.0, false},
        {"the far plane reads as 1", {1, 4294967295u, 4294967295u, 1009}, 1, true, 1009, 1.0, false},
        {"no hit", {0}, 0, false, 0, 0.0, false},
        {"an overflowed pass", {2, 1, 1, 0, 1001}, -1, false, 0, 0.0, true},
        {"a walk past the buffer", {2, 100, 100, 0, 1001, 9, 5, 5, 0}, 2, true, 1001, 100 / 4294967295.0, true},
    };
    for (const Case& c : cases) {
        const OpenGL::PickChoice got = OpenGL::choose_pick_record(c.buffer.data(), c.buffer.size(), c.hits);
        EXPECT_EQ(got.hit, c.hit) << c.what;
        EXPECT_EQ(got.name, c.name) << c.what;
        EXPECT_DOUBLE_EQ(got.depth, c.depth) << c.what;
        EXPECT_EQ(got.overflow, c.overflow) << c.what;
    }
}

TEST(ViewSetupMaths, CameraFrustumAndMasksFollowTheViewRecord) {
    view3dtest::fresh_view(800, 600);
    view3d::current_view().Distance = 40.0f;
    view3d::current_view().scale = 2.0f;
    OpenGL::Camera c = OpenGL::view_camera();
    EXPECT_NEAR(c.eye[2], 20.0, 1e-9);
    EXPECT_NEAR(c.up[1], 1.0, 1e-9);
    // A quarter turn about x: the eye moves to -y, up to +z.
    view3d::current_view().Rotation = {std::sqrt(0.5), 0, 0, std::sqrt(0.5)};
    c = OpenGL::view_camera();
    EXPECT_NEAR(c.eye[1], -20.0, 1e-6);
    EXPECT_NEAR(c.up[2], 1.0, 1e-6);
    // The worked example: 800 x 600, near 1, 45 degrees.
    const OpenGL::ProjectionExtent x = OpenGL::projection_extent(0, true, 1.0f);
    EXPECT_NEAR(x.top, 0.41421, 1e-5);
    EXPECT_NEAR(x.right, 0.55228, 1e-5);
    EXPECT_EQ(x.shift, 0.0);
    // Stereo: h = Distance tan(separation / 20 degrees), s = h near / focal.
    view3d::stereo_settings().stereo_on = true;
    const OpenGL::ProjectionExtent s = OpenGL::projection_extent(-1, true, 2.0f);
    const double h = 40.0 * std::tan(20.0 / 20.0 * 0.017453292);
    EXPECT_NEAR(s.half_separation, h, 1e-9);
    EXPECT_NEAR(s.shift, h * 2.0 / 160.0, 1e-9);
    // Orthographic: the window shrinks with the view scale; no eye shift.
    const OpenGL::ProjectionExtent o = OpenGL::projection_extent(-1, false, 1.0f);
    EXPECT_NEAR(o.top, std::tan(22.5 * 0.017453292) * 20.0, 1e-6);
    EXPECT_EQ(o.shift, 0.0);

    struct Mask {
        std::int32_t mode;
        std::array<bool, 3> left, right;
    };
    for (const Mask m : {Mask{1, {1, 0, 0}, {0, 0, 1}}, Mask{2, {1, 0, 0}, {0, 1, 0}}, Mask{3, {1, 0, 0}, {0, 1, 1}},
                         Mask{4, {0, 0, 1}, {1, 0, 0}}, Mask{5, {0, 1, 0}, {1, 0, 0}}, Mask{6, {0, 1, 1}, {1, 0, 0}}}) {
        EXPECT_EQ(OpenGL::anaglyph_mask(m.mode, -1), m.left) << m.mode;
        EXPECT_EQ(OpenGL::anaglyph_mask(m.mode, 1), m.right) << m.mode;
        EXPECT_EQ(OpenGL::anaglyph_mask(m.mode, 0), (std::array<bool, 3>{true, true, true}));
    }
    // The display transform both ways, with the vertical exaggeration on z.
    view3d::WorldDisplay& w = view3d::world_display();
    w.WorldOrigin = {1000, 2000, 100};
    w.WorldScale = 0.5f;
    w.DisplayOffset = {1, 2, 3};
    w.VerticalExaggeration = 2.0f;
    const auto d = OpenGL::world_to_display({1010, 2020, 110});
    EXPECT_NEAR(d[0], 4.0, 1e-9);
    EXPECT_NEAR(d[1], 8.0, 1e-9);
    EXPECT_NEAR(d[2], 4.0, 1e-9);
    const auto back = OpenGL::display_to_world(d);
    EXPECT_NEAR(back[0], 1010, 1e-9);
    EXPECT_NEAR(back[2], 110, 1e-9);
    view3d::reset_view_state();
    view3d::stereo_settings() = view3d::StereoSettings{};
}

} // namespace

namespace {

using view3dtest::ViewSceneTest;

TEST_F(ViewSceneTest, ClipPlanesCutTheItemsAfterTheFixedOnes) {
    make_sample_model();
    view3d::WorldDisplay& w = view3d::world_display();
    w.ModelMin = {-20, -20, -1};
    w.ModelMax = {20, 20, 1};
    OpenGL::reset_clip_planes(0);
    view3d::clip_plane_state().near_far.clip_min = 1.0;
    view3d::clip_plane_state().near_far.clip_max = 100.0;
    view3d::clip_plane_state().left_right.clip_max = 0.0;  // keep x <= 0
    paint();
    EXPECT_GT(colour_at(-10, -10)[0], 200);
    EXPECT_LT(colour_at(10, -10)[1], 10);
    EXPECT_LT(colour_at(10, 10)[0], 10);
    EXPECT_TRUE(graphics_test::save_picture(gl().image(), "view3d_clipped_right_half.png"));
    // Back to the model's limits: nothing is clipped.
    OpenGL::reset_clip_planes(2);
    paint();
    EXPECT_GT(colour_at(10, -10)[1], 200);
}

TEST_F(ViewSceneTest, TheCrosshairIsDrawnThroughThePointerBlueInsideTheModelYellowOutside) {
    make_sample_model();
    view3d::WorldDisplay& w = view3d::world_display();
    w.ScaledRange = {40, 40, 2};
    w.LargestRange = 40;
    view3d::ViewInteraction& vi = view3d::view_interaction();
    vi.crosshair_on = true;
    vi.cursor_display = {5, 3, 0};
    paint();
    // One-pixel lines: looked for within a pixel of where they run.
    const auto line_near = [this](double x, double y, int r, int g, int b) {
        const auto p = pixel_of(x, y);
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (is_colour(gl().pixel(p[0] + dx, p[1] + dy), r, g, b, 0)) return true;
        return false;
    };
    EXPECT_TRUE(line_near(5, -17, 0, 0, 255));   // the line along y through x = 5
    EXPECT_TRUE(line_near(-17, 3, 0, 0, 255));   // the line along x through y = 3
    EXPECT_TRUE(is_colour(colour_at(-10, -10), 255, 0, 0));    // the scene under it
    EXPECT_TRUE(graphics_test::save_picture(gl().image(), "view3d_crosshair.png"));
    vi.cursor_display = {5, 25, 0};  // beyond the box's y face
    paint();
    EXPECT_TRUE(line_near(5, -17, 255, 255, 0));
    // The selection pass draws no crosshair: only the item is hit.
    vi.crosshair_on = false;
    vi.cursor_display = {-10, -10, 0};
    vi.crosshair_on = true;
    const auto p = pixel_of(-10, -10);
    vi.pick_x = p[0];
    vi.pick_y = height() - p[1];
    EXPECT_EQ(pick_at(), OpenGL_display_list::kPickNameBase + node(6));
}

TEST_F(ViewSceneTest, TheVerticalExaggerationScalesTheItemShiftsAndRefusesSmallValues) {
    make_sample_model();
    item(6).Shift[0] = 3.0f;
    view3d::world_display().VerticalExaggeration = 2.0f;
    int beeps = 0;
    const auto beep = [&beeps] { ++beeps; };
    struct Case {
        std::optional<std::string> answer;
        bool taken;
        float exaggeration;
        float shift;
        int beeps;
    };
    for (const Case& c : std::vector<Case>{{"4", true, 4.0f, 6.0f, 0},
                                           {"0.09", false, 4.0f, 6.0f, 1},
                                           {"abc", false, 4.0f, 6.0f, 2},
                                           {"", false, 4.0f, 6.0f, 2},
                                           {std::nullopt, false, 4.0f, 6.0f, 2},
                                           {"0.1", true, 0.1f, 0.15f, 2}}) {
        ui->plan_input(c.answer);
        EXPECT_EQ(view3d::menu_vertical_scale(tree, beep), c.taken) << c.answer.value_or("(cancel)");
        EXPECT_FLOAT_EQ(view3d::world_display().VerticalExaggeration, c.exaggeration);
        EXPECT_NEAR(item(6).Shift[0], c.shift, 1e-6);
        EXPECT_EQ(beeps, c.beeps);
    }
    EXPECT_EQ(program::state().busy_flag, program::kFalse);
}

TEST(RotationAxis, TheSpinTurnsAboutTheGivenAxisByTheSignedIncrement) {
    platform::ScopedScriptedUi ui;
    view3dtest::fresh_view(100, 100);
    namespace U = Module_OpenGL_utils;
    ASSERT_TRUE(view3d::set_rotation_axis(90.0, 0.0, -2.0));  // about +x (east), the other way
    U::Quaternion spin = view3d::view_interaction().spin_quaternion;
    double angle = 0.0;
    U::Vector axis{};
    U::quaternion_to_axis_angle(spin, angle, axis);
    EXPECT_NEAR(angle, 2.0 / 57.29577951, 1e-9);
    EXPECT_NEAR(axis[0], -1.0, 1e-9);  // a negative turn about +x is a positive one about -x
    EXPECT_EQ(view3d::rotation_increment(), 2.0);
    const auto before = view3d::view_interaction().spin_quaternion;
    EXPECT_FALSE(view3d::set_rotation_axis(0.0, 0.0, 0.0005));
    EXPECT_EQ(ui->messages(), std::vector<std::string>{"The Frame rotation increment is invalid"});
    EXPECT_EQ(view3d::view_interaction().spin_quaternion, before);
    // The least increment itself turns.
    EXPECT_TRUE(view3d::set_rotation_axis(0.0, 0.0, 0.001));
    EXPECT_EQ(view3d::rotation_increment(), 0.001);
}

TEST_F(ViewSceneTest, DesaturationRemixesTheItemColoursForTheGlasses) {
    make_sample_model();
    paint();
    EXPECT_TRUE(is_colour(colour_at(10, -10), 0, 255, 0));
    // Red/blue glasses: green is folded into red and blue.
    EXPECT_TRUE(view3d::turn_desaturation_on(1, tree));
    EXPECT_FALSE(view3d::turn_desaturation_on(1, tree));  // already on: no second compile
    paint();
    // Pure green becomes 0.375 red, 1 green, 0.375 blue.
    EXPECT_TRUE(is_colour(colour_at(10, -10), 96, 255, 96, 1));
    EXPECT_TRUE(view3d::turn_desaturation_off(tree));
    EXPECT_FALSE(view3d::turn_desaturation_off(tree));
    paint();
    EXPECT_TRUE(is_colour(colour_at(10, -10), 0, 255, 0));
    EXPECT_EQ(view3d::desaturation().DesaturationMode, 0);
}

TEST(PackedColours, BytesOfPackedRgbValues) {
    struct Case {
        std::int32_t value;
        int r, g, b;
    };
    for (const Case c : {Case{16711935, 255, 0, 255}, Case{0, 0, 0, 0}, Case{static_cast<std::int32_t>(0x8000000F), 15, 1, 1}}) {
        EXPECT_EQ(OpenGL::red_of_rgb(c.value), c.r) << c.value;
        EXPECT_EQ(OpenGL::green_of_rgb(c.value), c.g) << c.value;
        EXPECT_EQ(OpenGL::blue_of_rgb(c.value), c.b) << c.value;
    }
}

} // namespace
