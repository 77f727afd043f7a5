// The flat draw list of the main view's scene: its paints match the tree walk's
// pixel for pixel (opaque and translucent items, hidden containers, clip planes,
// lit items with their own materials, shifted items, both backgrounds), and a
// change to the tree or to an item after a paint shows at the next paint.
#include "app/view3d/tests/View3dTestScene.h"

#include "app/view3d/SceneDrawList.h"

#include <gtest/gtest.h>

namespace {

using view3dtest::ViewSceneTest;
using view3dtest::is_colour;

class SceneDrawListTest : public ViewSceneTest {
protected:
    void SetUp() override {
        ViewSceneTest::SetUp();
        OpenGL::scene_draw_list().enabled = true;
        OpenGL::invalidate_scene_draw_list();
    }
    void TearDown() override {
        OpenGL::scene_draw_list().enabled = true;
        ViewSceneTest::TearDown();
    }

    // The last fixed item Frame(4) right of the clip; Models(5) [Red(6), Lit(7) with its own
    // material, Group(8) [Blue(9)], Veil(11) translucent over Red and Lit, Ghost(12)
    // invisible], Yellow(10) raised, Row(13) [six squares of one colour: a run of
    // equal settings, one in the middle with lines].
    void make_mixed_model() {
        view3d::WorldDisplay& w = view3d::world_display();
        w.ModelMin = {-20, -20, -5};
        w.ModelMax = {20, 20, 5};
        make_plain_square(4, "Frame", 0, 15, -17, 2, {0.5f, 0.5f, 0.5f});
        itemstest::make_item(5, "Models", 0, 1013);
        make_plain_square(6, "Red", 5, -10, -10, 4, {1, 0, 0});
        ThreeD_Graphic_Item& lit = make_plain_square(7, "Lit", 5, 10, -10, 4, {0.2f, 0.8f, 0.3f});
        lit.UseLighting = 1;
        lit.AmbientRGB = {0.3f, 0.1f, 0.1f};
        lit.SpecularRGB = {1, 1, 1};
        lit.EmmissiveRGB = {0.1f, 0.1f, 0.4f};
        lit.EmmissiveIntensity = 1.0f;
        lit.shininess = 20.0f;
        itemstest::make_item(8, "Group", 5, 1013);
        make_plain_square(9, "Blue", 8, -10, 10, 4, {0, 0, 1});
        make_plain_square(10, "Yellow", 0, 10, 10, 4, {1, 1, 0}).Shift[0] = 2.0f;
        make_plain_square(11, "Veil", 5, 0, -10, 12, {1, 1, 1}, 1.0f).Transparency = 0.5f;
        make_plain_square(12, "Ghost", 5, 0, 0, 3, {0, 1, 0}).Transparency = 1.0f;
        itemstest::make_item(13, "Row", 0, 1013);
        for (int k = 0; k < 6; ++k) {
            ThreeD_Graphic_Item& it = make_plain_square(14 + k, "Cell", 13, -15.0f + 6.0f * k, 2, 1.5f, {1, 0.5f, 0});
            if (k == 3) it.PolygonMode = 1;
        }
        reload_tree();
        tree->setNodeChecked(node(8), false);
    }

    QImage paint_picture(bool flat) {
        OpenGL::scene_draw_list().enabled = flat;
        paint();
        glFinish();
        return gl().image();
    }
};

TEST_F(SceneDrawListTest, TheFlatListPaintsTheSamePixelsAsTheTreeWalk) {
    make_mixed_model();
    struct Case {
        const char* name;
        bool black;
        double clip_right;  // keep x at most this; 20: nothing clipped
    };
    for (const Case& c : {Case{"black", true, 20.0}, Case{"black_clipped", true, 4.0}, Case{"white", false, 20.0},
                          Case{"white_clipped", false, 4.0}}) {
        view3d::view_rendering().black_background = c.black;
        OpenGL::reset_clip_planes(0);
        view3d::clip_plane_state().near_far.clip_min = 1.0;
        view3d::clip_plane_state().near_far.clip_max = 100.0;
        view3d::clip_plane_state().left_right.clip_max = c.clip_right;
        const QImage walked = paint_picture(false);
        const QImage flat = paint_picture(true);
        ASSERT_FALSE(flat.isNull()) << c.name;
        EXPECT_TRUE(flat == walked) << c.name;
        // Settings are applied once for each of Frame, Red, Lit and Yellow, and
        // three times for the row of six equal cells, whose line cell breaks the run.
        EXPECT_EQ(OpenGL::scene_draw_list().settings_applied, 7) << c.name;
        EXPECT_TRUE(graphics_test::save_picture(flat, std::string("view3d_flat_list_") + c.name + ".png"));
        // The picture shows the scene: red under half a veil (white, or black on
        // the white background), the hidden group's blue absent, the fixed frame
        // square unclipped on the right.
        const auto red = colour_at(-10, -10);
        if (c.black) {
            EXPECT_TRUE(is_colour(red, 255, 128, 128)) << c.name;
        } else {
            EXPECT_TRUE(is_colour(red, 128, 0, 0)) << c.name;
        }
        const int background = c.black ? 0 : 255;
        EXPECT_TRUE(is_colour(colour_at(-10, 10), background, background, background)) << c.name;
        EXPECT_TRUE(is_colour(colour_at(15, -17), 128, 128, 128)) << c.name;
        if (c.clip_right < 10.0) {
            EXPECT_TRUE(is_colour(colour_at(15, 2), background, background, background)) << c.name;
        } else {
            EXPECT_TRUE(is_colour(colour_at(15, 2), 255, 128, 0)) << c.name;
        }
    }
    EXPECT_TRUE(ui->messages().empty());
}

TEST_F(SceneDrawListTest, AChangeAfterAPaintShowsAtTheNextPaint) {
    make_mixed_model();
    OpenGL::reset_clip_planes(0);
    view3d::clip_plane_state().near_far.clip_min = 1.0;
    view3d::clip_plane_state().near_far.clip_max = 100.0;
    paint();
    const std::uint64_t builds = OpenGL::scene_draw_list().builds;
    paint();
    EXPECT_EQ(OpenGL::scene_draw_list().builds, builds);  // nothing changed: the list is reused

    struct Case {
        const char* what;
        std::function<void()> change;
        double x, y;
        std::array<int, 3> expected;
    };
    const std::vector<Case> cases{
        {"show the hidden group", [&] { tree->setNodeChecked(node(8), true); }, -10, 10, {0, 0, 255}},
        {"hide a leaf", [&] { tree->setNodeChecked(node(10), false); }, 10, 10, {0, 0, 0}},
        {"show it again", [&] { tree->setNodeChecked(node(10), true); }, 10, 10, {255, 255, 0}},
        {"recolour an item", [&] { item(9).RGB = {1, 0, 1}; }, -10, 10, {255, 0, 255}},
        {"make an item translucent", [&] { item(9).Transparency = 0.5f; }, -10, 10, {128, 0, 128}},
        {"make it invisible", [&] { item(9).Transparency = 1.0f; }, -10, 10, {0, 0, 0}},
        {"make it opaque again", [&] { item(9).Transparency = 0.0f; }, -10, 10, {255, 0, 255}},
        {"make the ghost visible", [&] { item(12).Transparency = 0.0f; }, 0, 0, {128, 255, 128}},
        {"light an item off", [&] { item(7).UseLighting = 0; }, 10, -10, {153, 230, 166}},
        {"delete a node",
         [&] {
             item(10).ChildOf = -1;
             tree->DeleteNode(node(10));
         },
         10, 10, {0, 0, 0}},
        {"add an item",
         [&] {
             make_plain_square(20, "New", 0, 10, 10, 3, {0, 1, 1});
             reload_tree();
             tree->setNodeChecked(node(8), true);
         },
         10, 10, {0, 255, 255}},
        {"move an item under an unchecked group",
         [&] {
             item(20).ChildOf = 8;
             reload_tree();
             tree->setNodeChecked(node(8), false);
         },
         10, 10, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        c.change();
        paint();
        const auto p = colour_at(c.x, c.y);
        EXPECT_TRUE(is_colour(p, c.expected[0], c.expected[1], c.expected[2], 10))
            << c.what << ": " << p[0] << " " << p[1] << " " << p[2];
        // The flat list and the tree walk agree after every change.
        const QImage flat = gl().image();
        EXPECT_TRUE(flat == paint_picture(false)) << c.what;
        OpenGL::scene_draw_list().enabled = true;
    }
    EXPECT_GT(OpenGL::scene_draw_list().builds, builds);
}

} // namespace
