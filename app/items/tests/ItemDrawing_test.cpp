// Drawing items on the shared GL ground: a small scene of every record kind built,
// mirrored in the model tree, compiled, drawn and picked by its pick names; the
// colour, material, shift, texture, clip-plane and section rules of the item
// drawing, read back from the pixels.
#include "app/items/OpenGL_display_list.h"
#include "app/items/tests/ItemDrawingFixture.h"
#include "app/items/tests/RecordFixtures.h"
#include "app/items/tests/TreeTestModel.h"

#include "app/graphics/tests/TestPictures.h"
#include "app/foundation/Module_debug.h"
#include "app/items/OpenGL_treeview_list.h"
#include "app/scene/MainViewGl.h"
#include "app/scene/ModelState.h"
#include "app/scene/Module_interpretation.h"
#include "app/scene/OpenGL_fonts.h"
#include "app/scene/SceneDrawState.h"
#include "app/scene/WorldDisplay.h"
#include "platform/ScriptedUiServices.h"
#include "testsupport/OffscreenGl.h"
#include "testsupport/TempDir.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QWindow>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using namespace OpenGL_display_list;
using fixtures::Bytes;
using fixtures::Mesh;

// A square of side 2s centred at (cx, cy) at height z, as a two-triangle mesh.
Mesh square(float cx, float cy, float s, float z = 0.0f) {
    return {{cx - s, cy - s, z, cx + s, cy - s, z, cx + s, cy + s, z, cx - s, cy + s, z},
            {0, 1, 2, 0, 2, 3},
            {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1},
            {}};
}

// A view from above of x, y in -10..10, unlit, without depth test.
void top_view() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-10, 10, -10, 10, -50, 50);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
}

class ItemDrawingTest : public itemstest::ItemDrawingFixture {
protected:
    void TearDown() override {
        reset_clip_planes();
        itemstest::ItemDrawingFixture::TearDown();
    }


    // The pixel at model point (x, y) of the top view.
    std::array<int, 4> pixel_at(float x, float y) {
        return gl().pixel(static_cast<int>((x + 10) / 20 * gl().width()), static_cast<int>((y + 10) / 20 * gl().height()));
    }

    std::int32_t draw(std::int32_t index) {
        std::int32_t status = 7;
        OGL_draw_graphic_list_item(index, nullptr, tree, status);
        return status;
    }

    ThreeD_Graphic_Item& make(std::int32_t slot, const std::string& name, const Bytes& stream, std::int16_t type = 1013,
                              std::int32_t parent = 0) {
        ThreeD_Graphic_Item& it = itemstest::make_item(slot, name, parent, type);
        itemstest::set_geometry(it, stream);
        it.UseLighting = 0;
        return it;
    }

    platform::ScopedScriptedUi ui;
};

// ---- a scene of every record kind -------------------------------------------------------

TEST_F(ItemDrawingTest, ASceneOfEveryRecordKindIsCompiledDrawnPickedAndMirrored) {
    std::int32_t font_status = 0;
    OpenGL::Create3dFont(1, OpenGL::font_list_base(), "Arial", 36, 700, false, font_status);
    ASSERT_EQ(font_status, 0);
    ASSERT_EQ(mainwindow::make_sphere_display_list(), 0);
    view3d::world_display().WorldScale = 1.0f;

    make(5, "Models", fixtures::code(0), 0);
    struct Placed {
        std::int32_t slot;
        const char* name;
        float x, y;  // a point the item covers in the top view
    };
    const std::array<float, 24> cube{-9, 5, 0, -5, 5, 0, -5, 9, 0, -9, 9, 0, -9, 5, 1, -5, 5, 1, -5, 9, 1, -9, 9, 1};
    Mesh textured = square(7, 7, 2);
    textured.normals.clear();
    make(6, "Mesh", fixtures::stream(1013, {fixtures::colour(1, 0, 0), fixtures::vertex_array_record(503, square(-7, -7, 2))}), 1013, 5);
    Mesh quad = square(-1, -7, 1.5f);
    quad.faces = {0, 1, 2, 3};
    make(7, "Polygon record", fixtures::stream(1013, {fixtures::polygon_record(404, quad)}), 1013, 5);
    make(8, "Markers", fixtures::stream(1013, {fixtures::marker(202, {5, -7, 0}, {3, 3, 3}),
                                               fixtures::point_marker(20, {9, -5, 0}),
                                               fixtures::marker(100, {5, -3, 0}, {2, 2, 2})}), 1013, 5);
    // Sphere markers call the unit-sphere list, which GLU builds of fans and strips;
    // Mesa 22.3 crashes replaying such a list in selection mode, so the sphere item
    // is drawn but left out of the pick pass below.
    make(16, "Spheres", fixtures::stream(1013, {fixtures::marker(203, {8.5f, -8.5f, 0}, {2, 2, 2})}), 1013, 5);
    make(9, "Cell", fixtures::stream(1013, {fixtures::cell(204, cube)}), 1013, 5);
    make(10, "Lines", fixtures::stream(1050, {fixtures::point_array(300, {-9, -1, 0, -5, -1, 0, -5, 1, 0})}), 1050, 5);
    make(11, "Filled", fixtures::stream(1013, {fixtures::point_array(301, {-3, -1, 0, 1, -1, 0, 1, 2, 0, -3, 2, 0})}), 1013, 5);
    make(12, "Tube", fixtures::stream(1013, {fixtures::graphic_object({4, 0, 0}, {2, 3, 3, 1}, {0, 0, 0}, 0, 12)}), 1013, 5);
    make(13, "Label", fixtures::stream(1001, {fixtures::label({-9, 3, 0}, 2, {0, 0, 0}, "Hi")}), 1001, 5);
    make(14, "Textured", fixtures::stream(1060, {fixtures::colour_texture({0, 0, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255}),
                                                fixtures::textured_record(textured, {0.5f, 0.5f, 0.5f, 0.5f}, 1)}), 1060, 5);
    // An interpretation sphere of diameter 4 at (0, 7).
    InterpretationFeature& f = Module_interpretation::current_feature();
    f = InterpretationFeature{};
    f.FeatureType = 1;
    f.East = 0;
    f.North = 7;
    f.Top = 0;
    f.Length = 4;
    f.numSectors = 16;
    f.numSegments = 16;
    f.SettingsBlock[4] = -1e32f;
    itemstest::make_item(15, "Feature", 5, 1201).UseLighting = 0;
    start_item_records(1201);
    store_interpretation_feature(0);
    finish_item_records(15, 2);

    OpenGL_treeview_list::load_model_tree_list(*tree, item_list());
    EXPECT_EQ(treemodel::outline(*tree),
              "Frame,Labels,Major Mesh,Minor Mesh,Models(Mesh,Polygon record,Markers,Cell,Lines,Filled,Tube,Label,"
              "Textured,Feature,Spheres)");

    const std::vector<Placed> placed{{6, "Mesh", -7, -7},     {7, "Polygon record", -1, -7}, {8, "Markers", 5, -7},
                                     {9, "Cell", -7, 7},      {10, "Lines", -7, -1},        {11, "Filled", -1, 0.5f},
                                     {12, "Tube", 4, 1},      {14, "Textured", 7, 7},       {15, "Feature", 0, 7},
                                     {16, "Spheres", 8.5f, -8.5f}};
    gl().clear();
    top_view();
    for (std::int32_t i = 6; i <= 16; ++i) EXPECT_EQ(draw(i), 0) << i;
    EXPECT_TRUE(ui->messages().empty()) << (ui->messages().empty() ? "" : ui->messages()[0]);
    for (std::int32_t i = 6; i <= 16; ++i) EXPECT_GT(item(i).glNumber, 0) << i;
    for (const Placed& p : placed) {
        const auto px = pixel_at(p.x, p.y);
        EXPECT_GT(px[0] + px[1] + px[2], 150) << p.name;
    }
    EXPECT_EQ(pixel_at(-7, -7)[0], 255);  // the mesh took its colour record's red
    EXPECT_EQ(pixel_at(-7, -7)[1], 0);
    EXPECT_GT(pixel_at(7, 7)[1], 200);    // the textured square: the middle of its green ramp
    EXPECT_TRUE(graphics_test::save_picture(gl().image(), "scene_of_every_record_kind.png"));

    // Picking: each item loads its node's pick name; a pick window over the tube
    // hits the tube's name only.
    view3d::scene_draw_state().pick_pass = true;
    int hits = 0;
    const std::vector<std::uint32_t> records = gl().select(
        [&] {
            GLint viewport[4];
            glGetIntegerv(GL_VIEWPORT, viewport);
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            gluPickMatrix((4.0 + 10) / 20 * gl().width(), (1.0 + 10) / 20 * gl().height(), 3, 3, viewport);
            glOrtho(-10, 10, -10, 10, -50, 50);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            glPushName(0);
            for (std::int32_t i = 6; i <= 15; ++i) draw(i);
        },
        hits);
    view3d::scene_draw_state().pick_pass = false;
    ASSERT_EQ(hits, 1);
    ASSERT_EQ(records.size(), 4u);
    const std::uint32_t name = records[3];
    EXPECT_EQ(static_cast<std::int32_t>(name), tree->GetKeyNode("12") + kPickNameBase);
    EXPECT_EQ(OpenGL_treeview_list::item_of_node(*tree, static_cast<std::int32_t>(name) - kPickNameBase), 12);
    mainwindow::release_sphere_display_list();
}

// ---- the drawing rules --------------------------------------------------------------------

TEST_F(ItemDrawingTest, ColoursContrastWithTheBackgroundAndTexturesDrawWhite) {
    const struct {
        std::array<float, 3> rgb;
        bool black_background;
        std::array<int, 3> seen;
    } cases[] = {
        {{1, 1, 1}, false, {0, 0, 0}},     // white on white: black
        {{0, 0, 0}, true, {255, 255, 255}},  // black on black: white
        {{-1, 0, 0}, true, {255, 255, 255}},  // no colour on black: white
        {{-1, 0, 0}, false, {0, 0, 0}},       // no colour on white: black
        {{1, 1, 0.5f}, false, {255, 255, 128}},
    };
    for (const auto& c : cases) {
        ThreeD_Graphic_Item& it = make(5, "Square", fixtures::stream(1012, {fixtures::vertex_array_record(503, square(0, 0, 5))}), 1012);
        it.RGB = c.rgb;
        view3d::scene_draw_state().black_background = c.black_background;
        glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        top_view();
        ASSERT_EQ(draw(5), 0);
        const auto px = pixel_at(0, 0);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(px[static_cast<std::size_t>(k)], c.seen[static_cast<std::size_t>(k)], 2);
    }
    glClearColor(0, 0, 0, 0);
}

// A colour-table textured item whose parent has a texture slot is drawn through its
// parent's colour table, not its own; the parent through its own.
TEST_F(ItemDrawingTest, AColourTexturedChildTakesItsParentsColourTable) {
    Mesh left = square(-7, -7, 2);
    left.normals.clear();
    Mesh right = square(7, 7, 2);
    right.normals.clear();
    const std::vector<float> middle{0.5f, 0.5f, 0.5f, 0.5f};
    make(5, "Parent", fixtures::stream(1060, {fixtures::colour_texture({0, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255}),
                                              fixtures::textured_record(left, middle, 1)}), 1060);
    make(6, "Child", fixtures::stream(1060, {fixtures::colour_texture({0, 0, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255}),
                                             fixtures::textured_record(right, middle, 1)}), 1060, 5);
    gl().clear();
    top_view();
    ASSERT_EQ(draw(5), 0);
    ASSERT_EQ(draw(6), 0);
    ASSERT_GT(item(5).ItemTextureIndex, 0);
    ASSERT_GT(item(6).ItemTextureIndex, 0);
    ASSERT_NE(item(5).ItemTextureIndex, item(6).ItemTextureIndex);
    EXPECT_GT(pixel_at(-7, -7)[0], 200);  // the parent: its own red table
    EXPECT_LT(pixel_at(-7, -7)[1], 50);
    EXPECT_GT(pixel_at(7, 7)[0], 200);    // the child: its parent's red, not its own green
    EXPECT_LT(pixel_at(7, 7)[1], 50);
}

TEST_F(ItemDrawingTest, ShiftsOfTheAncestorsAddUpAndMaterialsStayForItemsThatKeepThem) {
    // Squares standing in the x-z plane, seen from the side: x to the right, z up.
    const Mesh standing{{-1, 0, -1, 1, 0, -1, 1, 0, 1, -1, 0, 1}, {0, 1, 2, 0, 2, 3}, {}, {}};
    Mesh standing_right = standing;
    for (std::size_t i = 0; i < standing_right.vertices.size(); i += 3) standing_right.vertices[i] += 6;
    make(5, "Parent", fixtures::code(0), 0).Shift[0] = 3.0f;
    ThreeD_Graphic_Item& child = make(6, "Child", fixtures::stream(1013, {fixtures::vertex_array_record(503, standing)}), 1013, 5);
    child.Shift[0] = 2.0f;
    ThreeD_Graphic_Item& follower =
        make(7, "Follower", fixtures::stream(1013, {fixtures::vertex_array_record(503, standing_right)}), 1013);
    follower.UseOnlyDiffuseColour = -1;
    gl().clear();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-10, 10, -10, 10, -50, 50);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(-90, 1, 0, 0);
    ASSERT_EQ(draw(6), 0);  // compiled and drawn once
    ASSERT_EQ(draw(7), 0);
    // Drawn again with materials that are not set: the child repairs its own, the
    // follower keeps the child's polygon mode and its own unset value.
    child.shininess = -5.0f;
    child.PolygonMode = 1;
    follower.shininess = -5.0f;
    gl().clear();
    // The view's own matrix pushed below the items: the shifted item pops only what it
    // pushed, the unshifted one pops nothing.
    glPushMatrix();
    GLint depth_before = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth_before);
    ASSERT_EQ(depth_before, 2);
    ASSERT_EQ(draw(6), 0);
    ASSERT_EQ(draw(7), 0);
    GLint depth_after = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth_after);
    EXPECT_EQ(depth_after, depth_before);
    glPopMatrix();
    EXPECT_EQ(child.shininess, 64.0f);
    EXPECT_EQ(follower.shininess, -5.0f);
    GLint modes[2] = {0, 0};
    glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(modes[0], GL_LINE);
    // The child's outline stands between z = 4 and 6 (lifted by 3 + 2), nothing at z 0.
    const QImage picture = gl().image();
    const auto lit_rows = [&](float z0, float z1, int column_x0, int column_x1) {
        int lit = 0;
        for (int y = 0; y < picture.height(); ++y) {
            const float z = 10.0f - 20.0f * (static_cast<float>(y) + 0.5f) / static_cast<float>(picture.height());
            if (z < z0 || z > z1) continue;
            for (int x = column_x0; x < column_x1; ++x) lit += qRed(picture.pixel(x, y)) > 200 ? 1 : 0;
        }
        return lit;
    };
    const int w = picture.width();
    EXPECT_GT(lit_rows(3.8f, 6.2f, 0, w / 2), 20);
    EXPECT_EQ(lit_rows(-1.5f, 1.5f, 0, w / 2), 0);
    // The follower, unshifted and in lines: its outline only, its middle dark.
    EXPECT_GT(lit_rows(-1.2f, 1.2f, w / 2, w), 20);
    // (6.5, -0.5) lies inside the follower, off its edges and its diagonal.
    EXPECT_EQ(qRed(picture.pixel(static_cast<int>((6.5f + 10) / 20 * w),
                                 static_cast<int>((10.0f + 0.5f) / 20 * picture.height()))),
              0);
}

TEST_F(ItemDrawingTest, ClipPlanesCutOnlyValuesInsideTheModelLimits) {
    view3d::WorldDisplay& w = view3d::world_display();
    w.ModelMin = {-10, -10, -10};
    w.ModelMax = {10, 10, 10};
    view3d::SceneDrawState& view = view3d::scene_draw_state();
    const struct {
        double front;
        bool plane_on;
    } cases[] = {{-10.0, false}, {-9.9, false}, {-9.89, true}, {0.0, true}};
    for (const auto& c : cases) {
        reset_clip_planes();
        view.front_back = {c.front, 10.0, 1.0f};
        view.left_right = {-10.0, 10.0, 1.0f};
        view.bottom_top = {-10.0, 10.0, 1.0f};
        std::int32_t status = 0;
        set_clip_planes(status);
        EXPECT_TRUE(item_drawing_state().clip_planes_set);
        EXPECT_EQ(item_drawing_state().clip_plane_enabled[0], c.plane_on) << c.front;
        EXPECT_EQ(glIsEnabled(GL_CLIP_PLANE0) == GL_TRUE, c.plane_on) << c.front;
        for (int p = 1; p < 8; ++p) EXPECT_FALSE(item_drawing_state().clip_plane_enabled[static_cast<std::size_t>(p)]);
    }
    // The plane at y = 0 keeps the half of the square north of it.
    make(5, "Square", fixtures::stream(1012, {fixtures::vertex_array_record(503, square(0, 0, 5))}), 1012);
    gl().clear();
    top_view();
    ASSERT_EQ(draw(5), 0);
    EXPECT_GT(pixel_at(0, 3)[0], 200);
    EXPECT_EQ(pixel_at(0, -3)[0], 0);
    reset_clip_planes();
    EXPECT_FALSE(glIsEnabled(GL_CLIP_PLANE0));
    // Six planes only: the section pair is never set.
    view.max_clip_planes = 6;
    view.section_pair = {5.0, 6.0, 1.0f};
    view.section_minimum = 0.0;
    view.section_maximum = 100.0;
    std::int32_t status = 0;
    set_clip_planes(status);
    EXPECT_FALSE(item_drawing_state().clip_plane_enabled[6]);
    view.max_clip_planes = 8;
    set_clip_planes(status);
    EXPECT_TRUE(item_drawing_state().clip_plane_enabled[6]);
    EXPECT_TRUE(item_drawing_state().clip_plane_enabled[7]);
    reset_clip_planes();
}

// Each clip value inside its limits sets its own plane, at the value taken into
// display coordinates and nudged 0.01 outward, keeping the side toward the middle;
// the section pair only where the implementation offers eight planes.
TEST_F(ItemDrawingTest, EachClipPlaneStandsAtItsValueInDisplayCoordinates) {
    view3d::WorldDisplay& w = view3d::world_display();
    w.ModelMin = {0, 0, -100};
    w.ModelMax = {400, 400, 100};
    w.WorldOrigin = {100, 200, 0};
    w.WorldScale = 0.5f;
    w.DisplayOffset = {1, 2, 3};
    view3d::SceneDrawState& view = view3d::scene_draw_state();
    view.front_back = {240.0, 260.0, 1.0f};  // display y 18 and 28
    view.left_right = {120.0, 180.0, 1.0f};  // display x 9 and 39
    view.bottom_top = {-40.0, 50.0, 1.0f};   // display z -23 and 22
    view.section_minimum = 0.0;
    view.section_maximum = 100.0;
    view.section_pair = {10.0, 90.0, 1.0f};
    view.section_start = {100.0, 200.0};
    view.section_normal = {0.0, 1.0};         // display y 3 and 43 along the normal
    const std::array<std::array<double, 4>, 6> sides{{{0, 1, 0, -17.99}, {0, -1, 0, 28.01}, {1, 0, 0, -8.99},
                                                      {-1, 0, 0, 39.01}, {0, 0, -1, 22.01}, {0, 0, 1, 23.01}}};
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    for (const std::int32_t planes : {6, 8}) {
        SCOPED_TRACE(planes);
        reset_clip_planes();
        view.max_clip_planes = planes;
        std::int32_t status = 0;
        set_clip_planes(status);
        for (std::size_t p = 0; p < 6; ++p) {
            SCOPED_TRACE(p);
            ASSERT_TRUE(item_drawing_state().clip_plane_enabled[p]);
            GLdouble e[4] = {0, 0, 0, 0};
            glGetClipPlane(static_cast<GLenum>(GL_CLIP_PLANE0 + p), e);
            for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(e[k], sides[p][k], 1e-4) << k;  // GL keeps floats
        }
        EXPECT_EQ(item_drawing_state().clip_plane_enabled[6], planes == 8);
        EXPECT_EQ(item_drawing_state().clip_plane_enabled[7], planes == 8);
        if (planes < 8) continue;
        const std::array<std::array<double, 3>, 2> section{{{0, 1, -3}, {0, -1, 43}}};
        for (std::size_t p = 0; p < 2; ++p) {
            GLdouble e[4] = {0, 0, 0, 0};
            glGetClipPlane(static_cast<GLenum>(GL_CLIP_PLANE0 + 6 + p), e);
            EXPECT_NEAR(e[0], section[p][0], 1e-6);
            EXPECT_NEAR(e[1], section[p][1], 1e-6);
            EXPECT_NEAR(e[2], 0.0, 1e-6);
            EXPECT_NEAR(e[3], section[p][2], 0.02) << "within a nudge of the section value's line";
        }
    }
}

TEST_F(ItemDrawingTest, InASectionWindowFrameTypesUseTheSlabAndOthersTheWindowsProjection) {
    view3d::SceneDrawState& view = view3d::scene_draw_state();
    view.section_dc = 42;
    view.drawing_dc = 42;
    view.section.half_thickness = 1.0f;
    view.section.view_distance = 20.0f;
    view.section.half_width = 5.0f;
    view.section.half_height = 5.0f;
    view.section.centre = {0, 0, 0};
    view.section.cosine = 0.0;  // looking along +y from -y... eye at (0, -20, 0)
    view.section.sine = 1.0;
    view.section.viewport_width = static_cast<std::int16_t>(gl().width());
    view.section.viewport_height = static_cast<std::int16_t>(gl().height());
    // A square standing in the x-z plane at y = 0, seen through the slab; through the
    // window's own (top) projection it is an edge.
    const Mesh standing{{-2, 0, -2, 2, 0, -2, 2, 0, 2, -2, 0, 2}, {0, 1, 2, 0, 2, 3}, {}, {}};
    make(5, "Frame like", fixtures::stream(1002, {fixtures::vertex_array_record(503, standing)}), 1002);
    make(6, "Surface", fixtures::stream(1014, {fixtures::vertex_array_record(503, standing)}), 1014);
    for (const auto& [index, through_slab] : std::vector<std::pair<std::int32_t, bool>>{{5, true}, {6, false}}) {
        gl().clear();
        top_view();
        glViewport(0, 0, gl().width(), gl().height());
        ASSERT_EQ(draw(index), 0);
        EXPECT_FALSE(item_drawing_state().section_projection_pushed);
        int lit = 0;
        const QImage picture = gl().image();
        for (int y = 0; y < picture.height(); y += 4)
            for (int x = 0; x < picture.width(); x += 4) lit += qRed(picture.pixel(x, y)) > 100 ? 1 : 0;
        if (through_slab)
            EXPECT_GT(lit, 400) << "the face seen square-on";
        else
            EXPECT_LT(lit, 100) << "the face seen edge-on from above";
    }
}

TEST_F(ItemDrawingTest, AFailingDrawingLeavesNoMatrixPushedAndNoTextureEnabled) {
    // An image texture whose pixels lie beyond the item's bytes cannot be bound.
    ThreeD_Graphic_Item& it = make(5, "Image", fixtures::stream(1060, {fixtures::image_texture(2, 1, {1, 2, 3, 4, 5, 6}, 0),
                                                                       fixtures::vertex_array_record(503, square(0, 0, 1))}),
                                   1060);
    it.Shift[0] = 1.0f;
    std::int32_t result = -1;
    compile_item_list(it, 0, nullptr, result);
    ASSERT_EQ(result, 0);
    texture_of(it)->ImageHeight = 1000;  // now the image runs past the bytes
    top_view();
    GLint depth_before = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth_before);
    EXPECT_EQ(draw(5), -1);
    GLint depth_after = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth_after);
    EXPECT_EQ(depth_after, depth_before);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

// The material an item sets, read back from OpenGL: each vector from its own
// record field, component by component, with the item's alpha; the faces from its
// back-colour setting (back faces red for 1, left alone for any other non-zero
// value); polygon mode and shading from their codes.
TEST_F(ItemDrawingTest, TheMaterialComesFromTheRecordFieldByField) {
    const auto material = [](GLenum face, GLenum what) {
        std::array<float, 4> v{-9, -9, -9, -9};
        glGetMaterialfv(face, what, v.data());
        return v;
    };
    const auto expect_vector = [](const std::array<float, 4>& seen, const std::array<float, 4>& expected,
                                  const char* what) {
        for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(seen[k], expected[k], 1e-6) << what << " " << k;
    };
    const std::array<float, 4> before{0.9f, 0.85f, 0.8f, 0.05f};  // what the back faces held
    const std::array<float, 4> ambient{0.1f, 0.2f, 0.3f, 0.75f};
    const std::array<float, 4> diffuse{0.7f, 0.6f, 0.5f, 0.75f};
    const std::array<float, 4> specular{0.4f, 0.5f, 0.6f, 0.75f};
    const std::array<float, 4> emission{0.1f, 0.2f, 0.4f, 0.75f};  // times the intensity 0.5
    const std::array<float, 4> red{1.0f, 0.0f, 0.0f, 0.75f};
    const struct {
        std::int32_t back_colour, polygon, smooth;
        GLint polygon_mode, shade_model;
    } cases[] = {
        {0, 0, 1, GL_POINT, GL_SMOOTH},  // both faces
        {1, 1, 0, GL_LINE, GL_FLAT},     // front, back faces red
        {2, 2, 2, GL_FILL, GL_FLAT},     // front only
        {0, 5, 1, GL_FILL, GL_SMOOTH},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "UseBackColour " << c.back_colour << ", PolygonMode " << c.polygon);
        ThreeD_Graphic_Item& it = make(5, "Material", fixtures::code(0), 1012);
        it.RGB = {0.7f, 0.6f, 0.5f};
        it.Transparency = 0.25f;
        it.AmbientRGB = {0.1f, 0.2f, 0.3f};
        it.SpecularRGB = {0.4f, 0.5f, 0.6f};
        it.EmmissiveRGB = {0.2f, 0.4f, 0.8f};
        it.EmmissiveIntensity = 0.5f;
        it.shininess = 20.0f;
        it.UseBackColour = c.back_colour;
        it.PolygonMode = c.polygon;
        it.SmoothMode = c.smooth;
        glDisable(GL_COLOR_MATERIAL);
        for (const GLenum what : {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_EMISSION})
            glMaterialfv(GL_BACK, what, before.data());
        ItemDrawingSettings settings;
        resolve_item_drawing(5, false, settings);
        apply_item_drawing(settings);
        expect_vector(material(GL_FRONT, GL_AMBIENT), ambient, "front ambient");
        expect_vector(material(GL_FRONT, GL_DIFFUSE), diffuse, "front diffuse");
        expect_vector(material(GL_FRONT, GL_SPECULAR), specular, "front specular");
        expect_vector(material(GL_FRONT, GL_EMISSION), emission, "front emission");
        const bool both = c.back_colour == 0;
        const bool red_back = c.back_colour == 1;
        expect_vector(material(GL_BACK, GL_AMBIENT), both ? ambient : red_back ? red : before, "back ambient");
        expect_vector(material(GL_BACK, GL_DIFFUSE), both ? diffuse : red_back ? red : before, "back diffuse");
        expect_vector(material(GL_BACK, GL_SPECULAR), both ? specular : before, "back specular");
        expect_vector(material(GL_BACK, GL_EMISSION), both ? emission : before, "back emission");
        EXPECT_FLOAT_EQ(material(GL_FRONT, GL_SHININESS)[0], 20.0f);
        EXPECT_FLOAT_EQ(material(GL_BACK, GL_SHININESS)[0], 20.0f);
        GLint modes[2] = {0, 0};
        glGetIntegerv(GL_POLYGON_MODE, modes);
        EXPECT_EQ(modes[0], c.polygon_mode);
        EXPECT_EQ(modes[1], c.polygon_mode);
        GLint shading = 0;
        glGetIntegerv(GL_SHADE_MODEL, &shading);
        EXPECT_EQ(shading, c.shade_model);
    }

    // Unset intensities and shininess take their defaults, in the record too: no
    // emission, a shininess of 64.
    ThreeD_Graphic_Item& unset = make(5, "Unset", fixtures::code(0), 1012);
    unset.AmbientIntensity = -1.0f;
    unset.DiffuseIntensity = -2.0f;
    unset.SpecularIntensity = -0.5f;
    unset.EmmissiveIntensity = -1.0f;
    unset.shininess = -3.0f;
    unset.EmmissiveRGB = {0.2f, 0.4f, 0.8f};
    ItemDrawingSettings settings;
    resolve_item_drawing(5, false, settings);
    apply_item_drawing(settings);
    EXPECT_EQ(unset.AmbientIntensity, 1.0f);
    EXPECT_EQ(unset.DiffuseIntensity, 1.0f);
    EXPECT_EQ(unset.SpecularIntensity, 1.0f);
    EXPECT_EQ(unset.EmmissiveIntensity, 0.0f);
    EXPECT_EQ(unset.shininess, 64.0f);
    expect_vector(material(GL_FRONT, GL_EMISSION), {0, 0, 0, 1}, "unset emission");
    EXPECT_FLOAT_EQ(material(GL_FRONT, GL_SHININESS)[0], 64.0f);

    // Lighting only for UseLighting 1; the colour follows the material except for
    // the surface types 1012 and 1020.
    const struct {
        std::int16_t type;
        std::int32_t lighting;
        bool lit, colour_material;
    } switches[] = {{1012, 1, true, false}, {1020, 0, false, false}, {1013, 2, false, true}, {1014, 1, true, true}};
    for (const auto& s : switches) {
        SCOPED_TRACE(s.type);
        make(5, "Switches", fixtures::code(0), s.type).UseLighting = s.lighting;
        resolve_item_drawing(5, false, settings);
        apply_item_drawing(settings);
        EXPECT_EQ(glIsEnabled(GL_LIGHTING) == GL_TRUE, s.lit);
        EXPECT_EQ(glIsEnabled(GL_COLOR_MATERIAL) == GL_TRUE, s.colour_material);
    }
    glDisable(GL_COLOR_MATERIAL);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

// With the debug trace on, a failing drawing writes its stage and the item's
// fields, and the status is then the item list's check: 0 for a sound list, -1
// (with "DisplayList corrupted") for one that is not. In the pick pass each name
// loaded is counted, and a name loaded twice is reported.
TEST_F(ItemDrawingTest, TheDebugTraceFollowsPickNamesAndDumpsAFailingItem) {
    Module_debug::State& debug = Module_debug::state();
    // The trace is put back off whatever happens.
    struct Restore {
        Module_debug::State saved = Module_debug::state();
        ~Restore() { Module_debug::state() = saved; }
    } restore;
    testsupport::TempDir dir;
    const auto trace = [&] { return testsupport::TempDir::read(debug.debug_file); };

    for (const std::int32_t index : {5, 6}) {
        ThreeD_Graphic_Item& it = make(index, index == 5 ? "First" : "Second",
                                       fixtures::stream(1012, {fixtures::vertex_array_record(503, square(0, 0, 1))}), 1012);
        std::int32_t compiled = -1;
        compile_item_list(it, 0, nullptr, compiled);
        ASSERT_EQ(compiled, 0);
    }
    OpenGL_treeview_list::load_model_tree_list(*tree, item_list());
    debug.debug_file = dir.file("Orvelle.debug");
    debug.debug_level = 1;
    Module_debug::write_debug_trace(Module_debug::kStartTrace, "");
    const std::int32_t first = tree->GetKeyNode("5") + kPickNameBase;
    const std::int32_t second = tree->GetKeyNode("6") + kPickNameBase;
    ASSERT_NE(first, second);
    view3d::scene_draw_state().pick_pass = true;
    int hits = 0;
    gl().select(
        [&] {
            glPushName(0);
            EXPECT_EQ(draw(5), 0);
            EXPECT_EQ(draw(6), 0);
            EXPECT_EQ(draw(5), 0);
        },
        hits);
    view3d::scene_draw_state().pick_pass = false;
    const std::string picks = trace();
    // Each line as the trace numbers it: "<line> : <text>".
    const auto line_after = [&picks](const std::string& text) {
        const std::size_t at = picks.find(" : " + text + "\r\n");
        return at == std::string::npos ? std::string::npos : at + 3 + text.size() + 2;
    };
    const std::size_t one = line_after("glLoadName : 1 " + std::to_string(first));
    const std::size_t two = line_after("glLoadName : 2 " + std::to_string(second));
    const std::size_t three = line_after("glLoadName : 3 " + std::to_string(first));
    ASSERT_NE(one, std::string::npos) << picks;
    ASSERT_NE(two, std::string::npos) << picks;
    ASSERT_NE(three, std::string::npos) << picks;
    EXPECT_LT(one, two);
    EXPECT_LT(two, three);
    const std::size_t used = picks.find("glLoadName : Name already used!");
    EXPECT_GT(used, three) << "only the name loaded a second time is reported";
    EXPECT_EQ(picks.find("glLoadName : Name already used!", used + 1), std::string::npos);
    EXPECT_EQ(item_drawing_state().pick_name_count, 3);
    EXPECT_EQ(item_drawing_state().pick_name_table[static_cast<std::size_t>(first)], 1);
    EXPECT_EQ(item_drawing_state().pick_name_table[static_cast<std::size_t>(second)], 2);

    // An image texture whose pixels lie beyond the item's bytes cannot be bound.
    ThreeD_Graphic_Item& it = make(7, "Image", fixtures::stream(1060, {fixtures::image_texture(2, 1, {1, 2, 3, 4, 5, 6}, 0),
                                                                       fixtures::vertex_array_record(503, square(0, 0, 1))}),
                                   1060);
    std::int32_t result = -1;
    compile_item_list(it, 0, nullptr, result);
    ASSERT_EQ(result, 0);
    texture_of(it)->ImageHeight = 1000;
    it.RGB = {1.0f, 0.5f, 0.25f};
    it.Shift[0] = 1.5f;
    it.Transparency = 0.25f;
    it.AmbientRGB = {0.1f, 0.2f, 0.3f};
    it.SpecularRGB = {0.4f, 0.5f, 0.6f};
    it.EmmissiveRGB = {0.7f, 0.8f, 0.9f};
    it.BackRGB = {0.25f, 0.75f, 1.0f};
    it.PolygonMode = 1;
    it.SmoothMode = 0;
    it.UseBackColour = 2;
    top_view();
    EXPECT_EQ(draw(7), 0) << "a sound list: the trace goes on";
    const std::string dump = trace().substr(picks.size());
    const std::vector<std::string> lines = {
        "OGL_draw_graphic_list_item: 7  Stage: 15 : ",
        "Item: 7\r\n",
        "Name: Image",
        "Type: 1060\r\n",
        "Show: True\r\n",
        "ChildOf: 0\r\n",
        "NumChildren: 0\r\n",
        "BinaryDataLength: " + std::to_string(it.BinaryDataLength) + "\r\n",
        "Transparency: 0.25\r\n",
        "RGB: 1.00 0.50 0.25\r\n",
        "Shift: 1.50\r\n",
        "PolygonMode: 1\r\n",
        "SmoothMode: 0\r\n",
        "AmbientRGB: 0.10 0.20 0.30\r\n",
        "SpecularRGB: 0.40 0.50 0.60\r\n",
        "EmmissiveRGB: 0.70 0.80 0.90\r\n",
        "UseBackColour: 2\r\n",
        "BackRGB: 0.25 0.75 1.00\r\n",
    };
    for (const std::string& line : lines) EXPECT_NE(dump.find(line), std::string::npos) << line << "\n" << dump;
    EXPECT_EQ(dump.find("DisplayList corrupted"), std::string::npos);

    item(6).UseLighting = 7;  // a value no sound record holds
    EXPECT_EQ(draw(7), -1);
    EXPECT_NE(trace().find("DisplayList corrupted"), std::string::npos);
}

TEST_F(ItemDrawingTest, AnItemWithoutGeometryOrWhoseCompileFailsDrawsNothingAndSucceeds) {
    make(5, "Empty", fixtures::code(0), 0);
    EXPECT_EQ(draw(5), 0);
    make(6, "Damaged", fixtures::stream(1012, {fixtures::code(150)}), 1012);
    EXPECT_EQ(draw(6), 0);
    ASSERT_EQ(ui->messages().size(), 1u);  // the compiler's own report
}

} // namespace

// ---- the context a list is compiled in -----------------------------------------------------

// Outside a paint the current context is whichever Qt used last: after a window's
// flush it is the context Qt composes that window with, on the window itself.
// An item compiled then goes into a list of the program's main context (here the
// test's own); with no context current likewise; with an offscreen context of the
// program's current (a view painting) the list is compiled right there.
TEST(ItemCompileContext, AListIsCompiledInTheProgramsOwnContextWhateverQtLeftCurrent) {
    testsupport::OffscreenGl own;
    ASSERT_TRUE(own.ready()) << own.why();
    QWindow window;
    window.setSurfaceType(QSurface::OpenGLSurface);
    window.setFormat(QSurfaceFormat::defaultFormat());
    window.resize(64, 64);
    window.create();
    QOpenGLContext composer;
    composer.setFormat(QSurfaceFormat::defaultFormat());
    composer.setShareContext(QOpenGLContext::globalShareContext());
    ASSERT_TRUE(composer.create());

    enum class Current { ComposingContext, None, OwnOffscreen };
    for (const Current current : {Current::ComposingContext, Current::None, Current::OwnOffscreen}) {
        SCOPED_TRACE(static_cast<int>(current));
        itemstest::fresh_scene();
        int switches = 0;
        mainwindow::main_view_gl().make_main_context_current = [&] {
            ++switches;
            own.make_current();
            return true;
        };
        ThreeD_Graphic_Item& it = itemstest::make_item(5, "Square", 0, 1013);
        itemstest::set_geometry(it, fixtures::stream(1013, {fixtures::colour(1, 0, 0),
                                                           fixtures::vertex_array_record(503, square(0, 0, 5))}));
        it.UseLighting = 0;
        if (current == Current::ComposingContext) {
            ASSERT_TRUE(composer.makeCurrent(&window));
        } else if (current == Current::None) {
            own.done_current();
        } else {
            own.make_current();
        }
        std::int32_t result = -1;
        compile_item_list(it, 0, nullptr, result);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(QOpenGLContext::currentContext(), &own.context());
        EXPECT_EQ(switches, current == Current::OwnOffscreen ? 0 : 1);

        // The list draws the red square in the program's context.
        own.make_current();
        ASSERT_GT(it.glNumber, 0);
        EXPECT_TRUE(glIsList(static_cast<GLuint>(it.glNumber)));
        own.clear();
        top_view();
        glCallList(static_cast<GLuint>(it.glNumber));
        const std::array<int, 4> centre = own.pixel(own.width() / 2, own.height() / 2);
        EXPECT_GT(centre[0], 200);
        EXPECT_LT(centre[1], 50);
        init_graphics_list(0);
    }
    mainwindow::main_view_gl().make_main_context_current = nullptr;
    graphics::reset_drawing_state();
}
