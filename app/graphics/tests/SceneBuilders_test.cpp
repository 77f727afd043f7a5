// The scene builders' records read back from the items' bytes: the scene frame's
// box and sixteen labels (the table of positions), the transformed frame's group,
// rectangles, edges and turned labels for an identity and a rotated transform,
// the interpretation-feature item (colours, smoothing, the packed feature) and the
// model limits of the worked example; the record stream's start and finish; the
// frame box compiled and read back in pixels.
#include "app/items/Module_output_Orvelle_VRML_graphics.h"
#include "app/items/Module_output_VRML_defs_scene.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include "app/graphics/Module_output_VRML_defs.h"
#include "app/graphics/tests/TestPictures.h"
#include "app/items/OpenGL_display_list.h"
#include "app/items/OpenGL_treeview_list.h"
#include "app/scene/DrawingState.h"
#include "app/scene/Form_VRML_state.h"
#include "app/scene/ModelState.h"
#include "app/scene/Module_interpretation.h"
#include "app/scene/OpenGL_fonts.h"
#include "app/scene/WorldDisplay.h"
#include "base/ByteReader.h"
#include "controls/treeview/VBTreeView.h"
#include "platform/ScriptedUiServices.h"
#include "testsupport/OffscreenGl.h"
#include "testsupport/TempDir.h"

namespace {

using namespace OpenGL_display_list;

// One code-101 record, with its fields in the order the stream stores them; the text comes last
// because its length varies.
struct Label {
    float x, y, z, size;
    std::array<float, 3> angles;
    int32_t colour;
    std::string text;
};

// The records of an item's stream.
struct Stream {
    // The 16-bit code that opens the stream, ahead of the first record.
    int16_t kind = 0;
    std::vector<std::array<float, 6>> boxes;
    std::vector<Label> labels;
    std::vector<std::vector<std::array<float, 3>>> lines;
    // Set when a record code of 0 uses up the last two bytes. It stays false when the stream stops
    // without that 0 or when bytes follow it.
    bool ends_with_zero = false;
};

// Decodes an item by walking its bytes once: the kind code, then records that each start with a
// 16-bit code. No record carries its own total size, so each branch must consume exactly what the
// builder wrote, or the following codes are read from the wrong place. The span is cut at
// BinaryDataLength because the buffer behind it can be longer than the stream.
Stream read_stream(const ThreeD_Graphic_Item& it) {
    Stream s;
    base::ByteReader in(std::span<const uint8_t>(it.BinaryData.data(), static_cast<size_t>(it.BinaryDataLength)));
    s.kind = in.i16();
    // A code needs two bytes, so a single leftover byte ends the loop without setting
    // ends_with_zero.
    while (in.remaining() >= 2) {
        const int16_t code = in.i16();
        if (code == 0) {
            s.ends_with_zero = in.remaining() == 0;
            break;
        }
        if (code == 100) {
            // Six floats, centre then size, so a box record takes 2 + 24 = 26 bytes.
            std::array<float, 6> b{};
            for (float& v : b) v = in.f32();
            s.boxes.push_back(b);
        } else if (code == 101) {
            Label l{};
            // The comma operator runs these reads from left to right, which keeps them in stream
            // order.
            l.x = in.f32(), l.y = in.f32(), l.z = in.f32(), l.size = in.f32();
            for (float& a : l.angles) a = in.f32();
            l.colour = in.i32();
            // The inner read takes the byte count first, and that many bytes of text follow it.
            l.text = in.text(static_cast<size_t>(in.i32()));
            s.labels.push_back(l);
        } else if (code == 300) {
            std::vector<std::array<float, 3>> line(static_cast<size_t>(in.i32()));
            // A braced list is evaluated from left to right, so x, y and z are read in that order;
            // as function arguments the order would not be guaranteed.
            for (auto& p : line) p = {in.f32(), in.f32(), in.f32()};
            s.lines.push_back(line);
        } else {
            // The length of an unknown record cannot be told, so reading on would turn its
            // contents into codes. The failure is recorded and what was read so far is returned.
            ADD_FAILURE() << "unexpected record " << code;
            break;
        }
    }
    return s;
}

// A model 1000..1500 x 2000..2300 x -200..0 shown at scale 0.01 about its centre.
void set_world() {
    view3d::reset_view_state();
    view3d::WorldDisplay& w = view3d::world_display();
    w.WorldOrigin = {1000, 2000, 0};
    w.WorldScale = 0.01f;
    // The scaled centre of the model: (1250 - 1000) x 0.01 = 2.5, (2150 - 2000) x 0.01 = 1.5 and
    // (-100 - 0) x 0.01 = -1. Taking it off puts the box about 0, from -2.5 to 2.5, -1.5 to 1.5
    // and -1 to 1, and the expected positions below rest on that.
    w.DisplayOffset = {2.5f, 1.5f, -1.0f};
    w.ModelMin = {1000, 2000, -200};
    w.ModelMax = {1500, 2300, 0};
    w.TextSize = 2.0f;
}

// Gives the builders a 512 x 512 GL context, the model of set_world and an empty tree with check
// boxes. The global settings are set through members, so they already hold their values when SetUp
// runs.
class SceneBuildersTest : public testsupport::GlTest {
protected:
    SceneBuildersTest() : testsupport::GlTest(512, 512) {}
    platform::ScopedScriptedUi ui;
    testsupport::ScopedValue<std::intptr_t> ready{graphics::drawing_state().gl_view_dc, 1};
    testsupport::ScopedValue<int16_t> inverse{Module_output_VRML_defs::display_options().inverse_video, -1};
    // A default transform stands for the identity here; the identity test relies on it and sets
    // none of its own.
    testsupport::ScopedValue<PointTransform> transform{modelfiles::model_point_transform(), PointTransform{}};
    VBTreeView tree;

    void SetUp() override {
        // The base fixture comes first because building the scene frame compiles a display list at
        // once, which needs the GL context.
        testsupport::GlTest::SetUp();
        reset_state();
        init_graphics_list(1);
        Module_interpretation::reset_state();
        set_world();
        tree.setCheckBoxes(true);
    }
    void TearDown() override {
        // Undone before the base fixture's own TearDown, so the item code still runs with the
        // context it was set up with.
        init_graphics_list(0);
        reset_state();
        testsupport::GlTest::TearDown();
    }
};

// Compares one label with its expected row. Positions get a tolerance because they are sums of
// rounded floats, while the angles must match exactly. The trace counts labels from 1, although
// the index starts at 0.
void expect_label(const Label& got, const Label& want, int index) {
    SCOPED_TRACE("label " + std::to_string(index + 1) + " " + want.text);
    EXPECT_EQ(got.text, want.text);
    EXPECT_NEAR(got.x, want.x, 1e-5);
    EXPECT_NEAR(got.y, want.y, 1e-5);
    EXPECT_NEAR(got.z, want.z, 1e-5);
    EXPECT_FLOAT_EQ(got.size, want.size);
    EXPECT_EQ(got.angles, want.angles);
    EXPECT_EQ(got.colour, want.colour);
}

TEST_F(SceneBuildersTest, SceneFrameBoxAndLabelsAsTheTablePlacesThem) {
    Module_output_VRML_defs::create_scene_frame();
    const Stream frame = read_stream(item(kFrameItem));
    EXPECT_EQ(frame.kind, 1000);
    ASSERT_EQ(frame.boxes.size(), 1u);
    // The centre is 0 after the display offset, and the size is the model's extent times the
    // scale: 500, 300 and 200 x 0.01 give 5, 3 and 2.
    const std::array<float, 6> box{0, 0, 0, 5, 3, 2};
    for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(frame.boxes[0][i], box[i], 1e-6);
    EXPECT_TRUE(frame.ends_with_zero);
    // 2 bytes of kind code, 26 of box record and 2 of closing 0.
    EXPECT_EQ(item(kFrameItem).BinaryDataLength, 30);
    EXPECT_GT(item(kFrameItem).glNumber, 0) << "the frame is compiled at once";

    const Stream labels = read_stream(item(kLabelsItem));
    EXPECT_EQ(labels.kind, 1001);
    ASSERT_EQ(labels.labels.size(), 16u);
    const float t = 2;
    // Compass names and x and y values lie flat; the heights are turned 90 in the first angle.
    const std::array<float, 3> flat{0, 0, 0}, up{90, 0, 0};
    // c = (0, 0, 0), s = (5, 3, 2): west -2.5, east 2.5, south -1.5, north 1.5, top 1, bottom -1.
    const std::vector<Label> want = {
        {-0.6f * t, 1.5f + t / 2, 0, t / 2, flat, 0xFFFFFF, "North"},
        {-0.6f * t, -1.5f - 0.75f * t, 0, t / 2, flat, 0xFFFFFF, "South"},
        {-2.5f - 1.5f * t, -t / 4, 0, t / 2, flat, 0xFFFFFF, "West"},
        {2.5f + t / 2, -t / 4, 0, t / 2, flat, 0xFFFFFF, "East"},
        {-2.5f, -1.5f - t / 2, 1, t / 4, flat, 0xFFFFFF, "1000"},
        {-2.5f, 1.5f + t / 4, 1, t / 4, flat, 0xFFFFFF, "1000"},
        {2.5f - 5 * t / 8, -1.5f - t / 2, 1, t / 4, flat, 0xFFFFFF, "1500"},
        {2.5f - 5 * t / 8, 1.5f + t / 4, 1, t / 4, flat, 0xFFFFFF, "1500"},
        {-2.5f - 5 * t / 6, -1.5f, 1, t / 4, flat, 0xFFFFFF, "2000"},
        {2.5f + t / 2, -1.5f, 1, t / 4, flat, 0xFFFFFF, "2000"},
        {-2.5f - 5 * t / 6, 1.5f, 1, t / 4, flat, 0xFFFFFF, "2300"},
        {2.5f + t / 2, 1.5f, 1, t / 4, flat, 0xFFFFFF, "2300"},
        {-2.5f - 2 * t / 6, -1.5f - t / 4, 1, t / 4, up, 0xFFFFFF, "0"},
        {2.5f + t / 4, -1.5f - t / 4, 1, t / 4, up, 0xFFFFFF, "0"},
        {-2.5f - 5 * t / 6, -1.5f - t / 4, -1, t / 4, up, 0xFFFFFF, "-200"},
        {2.5f + t / 4, -1.5f - t / 4, -1, t / 4, up, 0xFFFFFF, "-200"},
    };
    // The rows follow the order of the records: four compass names of size t / 2 = 1 at mid
    // height, eight x and y values of size t / 4 = 0.5 at the top, then two heights at the top and
    // two at the bottom. For example, the first "1500" starts at x = 2.5 - 10 / 8 = 1.25 and y =
    // -1.5 - 1 = -2.5. The count was asserted above, so the index stays in range.
    for (size_t i = 0; i < want.size(); ++i) expect_label(labels.labels[i], want[i], static_cast<int>(i));

    // Black labels without inverse video, and size 0 when no text size is set.
    Module_output_VRML_defs::display_options().inverse_video = 0;
    // The scene frame leaves a text size of 0 as it is, unlike create_model_frame, which replaces
    // it with 5. The second build writes to the same two fixed items.
    view3d::world_display().TextSize = 0;
    Module_output_VRML_defs::create_scene_frame();
    const Stream black = read_stream(item(kLabelsItem));
    EXPECT_EQ(black.labels[0].colour, 0);
    EXPECT_EQ(black.labels[0].size, 0.0f);
    EXPECT_EQ(view3d::world_display().TextSize, 0.0f);
}

TEST_F(SceneBuildersTest, TheFrameBoxIsDrawnWhereTheModelIs) {
    Module_output_VRML_defs::create_scene_frame();
    gl().clear();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-3, 3, -3, 3, -10, 10);  // looking down on the box from above
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // With lighting off the pixels take the plain glColor value, so the yellow lines have full red
    // against a cleared 0.
    glDisable(GL_LIGHTING);
    glColor3f(1, 1, 0);
    glCallList(static_cast<GLuint>(item(kFrameItem).glNumber));
    // Maps a position in the 6 x 6 view to a pixel and returns the brightest red in a small cross
    // around it, since a thin line may be rasterised one pixel to either side. For x = -2.5 the
    // column is 0.5 / 6 x 512 = 42.67, cut to 42.
    const auto at = [&](float x, float y) {
        const int px = static_cast<int>((x + 3) / 6 * gl().width()), py = static_cast<int>((y + 3) / 6 * gl().height());
        int best = 0;
        for (int d = -1; d <= 1; ++d) best = std::max({best, gl().pixel(px + d, py)[0], gl().pixel(px, py + d)[0]});
        return best;
    };
    EXPECT_GT(at(-2.5f, 0), 200) << "west edge";
    EXPECT_GT(at(2.5f, 0.5f), 200) << "east edge";
    EXPECT_GT(at(0, 1.5f), 200) << "north edge";
    // The box is drawn as edges without faces, so its middle stays at the background colour.
    EXPECT_EQ(at(0, 0), 0) << "inside the box";
    EXPECT_TRUE(graphics_test::save_picture(gl().image(), "scene_frame_from_above.png"));
}

TEST_F(SceneBuildersTest, CompiledHeightsTakeTheVerticalExaggeration) {
    // Set before the build because create_scene_frame compiles the frame at once; a later change
    // would not reach that list.
    view3d::world_display().VerticalExaggeration = 2;
    Module_output_VRML_defs::create_scene_frame();
    gl().clear();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-3, 3, -3, 3, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(-90, 1, 0, 0);  // seen from the south, z up
    glDisable(GL_LIGHTING);
    glColor3f(1, 1, 1);
    glCallList(static_cast<GLuint>(item(kFrameItem).glNumber));
    // Looks at the middle column, where x is 0. The upright edges stand at x = -2.5 and 2.5, so
    // what can light a row here is a horizontal edge.
    const auto row_lit = [&](float z) {
        const int py = static_cast<int>((z + 3) / 6 * gl().height());
        int best = 0;
        for (int d = -1; d <= 1; ++d) best = std::max(best, gl().pixel(gl().width() / 2, py + d)[0]);
        return best > 200;
    };
    EXPECT_TRUE(row_lit(2.0f)) << "top edge at twice its height";
    EXPECT_TRUE(row_lit(-2.0f));
    // The unexaggerated top edge would lie at z = 1, so this row lights up if the factor is left
    // out.
    EXPECT_FALSE(row_lit(1.0f));
}

TEST_F(SceneBuildersTest, TheFrameWithItsLabelsAsAPersonSeesIt) {
    int32_t status = 0;
    // The font must exist before the frame is built, because the label item is compiled during
    // create_scene_frame and its glyphs come from these lists.
    OpenGL::Create3dFont(1, OpenGL::font_list_base(), "Arial", 36, 700, false, status);
    ASSERT_EQ(status, 0);
    view3d::world_display().TextSize = 0.8f;
    Module_output_VRML_defs::create_scene_frame();
    ASSERT_GT(item(kLabelsItem).glNumber, 0);
    EXPECT_EQ(item(kLabelsItem).VertexCount, 16) << "every label record compiled";
    gl().clear();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The half width is 0.5 at distance 1, hence 4.5 at the box's centre, 9 units away. With a
    // text size of 0.8 the West label starts at -2.5 - 1.2 = -3.7, which still fits at that depth.
    glFrustum(-0.5, 0.5, -0.5, 0.5, 1.0, 30.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0, 0, -9);
    glRotatef(-55, 1, 0, 0);
    glRotatef(-20, 0, 0, 1);
    glDisable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glColor3f(1, 1, 0);
    glCallList(static_cast<GLuint>(item(kFrameItem).glNumber));
    glColor3f(1, 1, 1);
    glCallList(static_cast<GLuint>(item(kLabelsItem).glNumber));
    glDisable(GL_DEPTH_TEST);
    const QImage picture = gl().image();
    // Counts pixels by their blue part: the frame is yellow and has none, so the count comes from
    // the white labels.
    int white = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) white += qBlue(picture.pixel(x, y)) > 200 ? 1 : 0;
    EXPECT_GT(white, 200) << "the labels show";
    EXPECT_TRUE(graphics_test::save_picture(picture, "scene_frame.png"));
    OpenGL::release_3d_font(OpenGL::font_list_base());
}

TEST_F(SceneBuildersTest, TransformedFrameOfAnIdentityCoincidesWithTheSceneFrame) {
    int32_t group = -1;
    view3d::world_display().TextSize = 0;
    Module_output_Orvelle_VRML_graphics::create_model_frame(tree, 0, group, "Transformed Frame");
    // The slot passed in as -1 comes back as that of the new group. Slots up to 4 are not handed
    // out; the first free one is 5.
    ASSERT_GT(group, 4);
    EXPECT_EQ(item(group).Type, 0);
    const int32_t frame = OpenGL_treeview_list::find_child_by_name(tree, group, "Frame");
    const int32_t labels = OpenGL_treeview_list::find_child_by_name(tree, group, "Labels");
    ASSERT_GT(frame, 0);
    ASSERT_GT(labels, 0);
    EXPECT_EQ(item(frame).Type, 1000);
    EXPECT_EQ(item(labels).Type, 1001);
    EXPECT_EQ(item(frame).ChildOf, group);
    EXPECT_LT(item(frame).glNumber, 1) << "compiled when next drawn";
    // Starts at -1 so that a call that leaves the status alone is not taken for success.
    int32_t compiled = -1;
    compile_item_list(item(frame), 0, nullptr, compiled);
    EXPECT_EQ(compiled, 0);
    // Two closed rectangles of five points and four upright edges of two: 10 + 8 = 18.
    EXPECT_EQ(item(frame).VertexCount, 2 * 5 + 4 * 2) << "every polyline compiled";

    const Stream s = read_stream(item(frame));
    ASSERT_EQ(s.lines.size(), 6u);
    const std::vector<std::array<float, 3>> top{{-2.5f, -1.5f, 1}, {2.5f, -1.5f, 1}, {2.5f, 1.5f, 1}, {-2.5f, 1.5f, 1},
                                                {-2.5f, -1.5f, 1}};
    ASSERT_EQ(s.lines[0].size(), 5u);
    for (size_t i = 0; i < 5; ++i)
        for (size_t a = 0; a < 3; ++a) EXPECT_NEAR(s.lines[0][i][a], top[i][a], 1e-5);
    for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(s.lines[1][i][2], -1, 1e-5) << "bottom rectangle";
    for (size_t e = 2; e < 6; ++e) {
        ASSERT_EQ(s.lines[e].size(), 2u);
        EXPECT_NEAR(s.lines[e][0][2], -1, 1e-5);
        EXPECT_NEAR(s.lines[e][1][2], 1, 1e-5);
        EXPECT_NEAR(s.lines[e][0][0], top[e - 2][0], 1e-5);
    }

    // Text size 0 becomes 5 and stays; the labels show transformed (here model) values.
    EXPECT_EQ(view3d::world_display().TextSize, 5.0f);
    const Stream l = read_stream(item(labels));
    ASSERT_EQ(l.labels.size(), 16u);
    EXPECT_EQ(l.labels[0].text, "North");
    // With T = 5 the compass names have size T / 2 and the values T / 4. The order of the sixteen
    // labels is that of the scene frame, so 4 is the lower x value, 12 a top height and 14 a
    // bottom height.
    EXPECT_FLOAT_EQ(l.labels[0].size, 2.5f);
    EXPECT_FLOAT_EQ(l.labels[4].size, 1.25f);
    EXPECT_EQ(l.labels[4].text, "1000");
    EXPECT_EQ(l.labels[12].text, "0");
    EXPECT_EQ(l.labels[14].text, "-200");
    // North: mid(K3, K4) - (T/2) u + T n with u = (1, 0), n = (0, 1).
    EXPECT_NEAR(l.labels[0].x, 0 - 2.5f, 1e-5);
    // The middle of the north edge is (0, 1.5), and a full T = 5 outward gives 6.5. The scene
    // frame puts its own North label at T / 2 beyond the edge, so the two layouts must not be
    // mixed up.
    EXPECT_NEAR(l.labels[0].y, 1.5f + 5, 1e-5);
    EXPECT_NEAR(l.labels[0].z, 0, 1e-5);
    // x'max at K2 - ((L + 2) T / 8) u - 0.375 T n.
    EXPECT_NEAR(l.labels[6].x, 2.5f - 6 * 5.0f / 8, 1e-5);
    // L is 4 for "1500", so x is 2.5 - 3.75 = -1.25, and y is -1.5 - 1.875 = -3.375.
    EXPECT_NEAR(l.labels[6].y, -1.5f - 0.375f * 5, 1e-5);
    EXPECT_EQ(l.labels[12].angles, (std::array<float, 3>{90, 0, 0}));
    // Here a height label is lowered in z by T / 4; the scene frame keeps z at the edge and moves
    // the label in y instead.
    EXPECT_NEAR(l.labels[12].z, 1 - 1.25f, 1e-5);
}

TEST_F(SceneBuildersTest, RotatedTransformEnclosesTheTurnedExtentAndTurnsTheLabels) {
    PointTransform& t = modelfiles::model_point_transform();
    Module_point_transform::init_transform(t);
    t.angle = 90;
    t.original_x_origin = 1250, t.original_y_origin = 2150;  // turn about the model's centre
    t.new_x_origin = 0, t.new_y_origin = 0;
    // Called after the angle and both origins are set, since the transform itself is its whole
    // input.
    Module_point_transform::prepare_transform(t);
    int32_t group = -1;
    Module_output_Orvelle_VRML_graphics::create_model_frame(tree, 0, group, "Transformed Frame");
    const int32_t frame = OpenGL_treeview_list::find_child_by_name(tree, group, "Frame");
    const Stream s = read_stream(item(frame));
    ASSERT_EQ(s.lines.size(), 6u);
    // A quarter turn of the 5 x 3 box about its centre encloses the same box: the
    // corners come back on the box's corners, in another order.
    for (const auto& p : s.lines[0]) {
        // Absolute values, because the turn changes which corner comes first but not the set of
        // corners.
        EXPECT_NEAR(std::fabs(p[0]), 2.5f, 1e-4);
        EXPECT_NEAR(std::fabs(p[1]), 1.5f, 1e-4);
    }
    const int32_t labels = OpenGL_treeview_list::find_child_by_name(tree, group, "Labels");
    const Stream l = read_stream(item(labels));
    // The turn goes into the third angle of a flat label but into the second angle of an upright
    // one.
    EXPECT_EQ(l.labels[0].angles, (std::array<float, 3>{0, 0, 90}));
    EXPECT_EQ(l.labels[13].angles, (std::array<float, 3>{90, 90, 0}));
    // x' runs along the model's y: its extent is the model's 300 in y about 0.
    EXPECT_EQ(l.labels[4].text, "-150");
    // y' runs along the model's x in the same way, so label 8 shows half of 500 as -250.
    EXPECT_EQ(l.labels[6].text, "150");
    EXPECT_EQ(l.labels[8].text, "-250");

    // Given an existing item, the frame uses it as the group.
    int32_t again = frame;
    // A slot that is not negative is taken over as it stands: the name is not used, and the item's
    // type changes from 1000 to the group type 0.
    Module_output_Orvelle_VRML_graphics::create_model_frame(tree, 0, again, "ignored");
    EXPECT_EQ(again, frame);
    EXPECT_EQ(item(frame).Type, 0);
}

TEST_F(SceneBuildersTest, ATransformedFrameAsAPersonSeesIt) {
    int32_t status = 0;
    OpenGL::Create3dFont(1, OpenGL::font_list_base(), "Arial", 36, 700, false, status);
    ASSERT_EQ(status, 0);
    PointTransform& t = modelfiles::model_point_transform();
    Module_point_transform::init_transform(t);
    // The frame that encloses the model along axes turned by 30 degrees measures 5 cos 30 + 3 sin
    // 30 = 5.83 by 5 sin 30 + 3 cos 30 = 5.10, so it stands clear of the scene frame in the
    // picture.
    t.angle = 30;
    t.original_x_origin = 1000, t.original_y_origin = 2000;
    t.new_x_origin = 500000, t.new_y_origin = 7000000;
    Module_point_transform::prepare_transform(t);
    view3d::world_display().TextSize = 0.6f;
    Module_output_VRML_defs::create_scene_frame();
    int32_t group = -1;
    Module_output_Orvelle_VRML_graphics::create_model_frame(tree, 0, group, "Transformed Frame");
    const int32_t frame = OpenGL_treeview_list::find_child_by_name(tree, group, "Frame");
    const int32_t labels = OpenGL_treeview_list::find_child_by_name(tree, group, "Labels");
    int32_t compiled = -1;
    // create_model_frame leaves its items to be compiled when next drawn. This code calls the
    // lists directly, so it has to compile them first to get valid list numbers.
    compile_item_list(item(frame), 0, nullptr, compiled);
    ASSERT_EQ(compiled, 0);
    compile_item_list(item(labels), 0, nullptr, compiled);
    ASSERT_EQ(compiled, 0);
    gl().clear();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-0.5, 0.5, -0.5, 0.5, 1.0, 30.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0, 0, -11);
    glRotatef(-40, 1, 0, 0);
    glDisable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glColor3f(0.4f, 0.4f, 0.4f);
    glCallList(static_cast<GLuint>(item(kFrameItem).glNumber));
    glColor3f(0, 1, 1);
    glCallList(static_cast<GLuint>(item(frame).glNumber));
    glColor3f(1, 1, 1);
    glCallList(static_cast<GLuint>(item(labels).glNumber));
    glDisable(GL_DEPTH_TEST);
    EXPECT_TRUE(graphics_test::save_picture(gl().image(), "transformed_frame.png"));
    OpenGL::release_3d_font(OpenGL::font_list_base());
}

TEST_F(SceneBuildersTest, FeatureItemsGetTheirColoursSmoothingAndPackedFeature) {
    InterpretationFeature& f = Module_interpretation::current_feature();
    f.FeatureType = 1;  // sphere
    int32_t slot = -1;
    // Green is the middle byte of the colour, so the value means the same whether red or blue is
    // the lowest byte.
    Module_output_VRML_defs::create_interpretation_graphic(tree, 0, 0, slot, "Target", 0x00FF00);
    ASSERT_GT(slot, 4);
    const ThreeD_Graphic_Item& it = item(slot);
    EXPECT_EQ(it.Type, 1201);
    // The back colour is a fixed dark grey and does not follow the colour passed in.
    const std::array<float, 3> green{0, 1, 0}, back{0.1f, 0.1f, 0.1f};
    EXPECT_EQ(it.RGB, green);
    EXPECT_EQ(it.AmbientRGB, green);
    EXPECT_EQ(it.SpecularRGB, green);
    EXPECT_EQ(it.EmmissiveRGB, green);
    EXPECT_EQ(it.BackRGB, back);
    EXPECT_EQ(it.SmoothMode, 1);
    // A sphere sets just the first of the six flags; -1 stands for true.
    EXPECT_EQ(Module_interpretation::state().body_parameter_mask, (std::array<int16_t, 6>{-1, 0, 0, 0, 0, 0}));
    // Kind code, a blob of 348 bytes for empty texts, the closing 0.
    ASSERT_EQ(it.BinaryDataLength, 2 + 348 + 2);
    base::ByteReader in(std::span<const uint8_t>(it.BinaryData.data(), 352));
    EXPECT_EQ(in.i16(), 1201);
    EXPECT_EQ(in.i32(), 348);
    EXPECT_EQ(in.i32(), 1);

    // Rebuilt after the user coloured it red, drew it as lines half transparent and
    // shifted it: all kept; a plate is drawn flat.
    ThreeD_Graphic_Item& edited = item(slot);
    // From here on the item's own RGB wins over the colour argument: the second build is passed
    // green again and must still give red, also in the emissive colour.
    edited.RGB = {1, 0, 0};
    edited.PolygonMode = 1;
    edited.Transparency = 0.5f;
    edited.Shift[0] = 12;
    f.FeatureType = 7;
    f.Description = "Dyke";
    Module_output_VRML_defs::create_interpretation_graphic(tree, 0, 0, slot, "", 0x00FF00);
    const std::array<float, 3> red{1, 0, 0};
    EXPECT_EQ(item(slot).RGB, red);
    EXPECT_EQ(item(slot).EmmissiveRGB, red);
    EXPECT_EQ(item(slot).PolygonMode, 1);
    EXPECT_EQ(item(slot).Transparency, 0.5f);
    EXPECT_EQ(item(slot).Shift[0], 12);
    EXPECT_EQ(item(slot).SmoothMode, 0);
    // The four letters of "Dyke" lengthen the blob by four bytes, so the stream grows from 352 to
    // 356.
    EXPECT_EQ(item(slot).BinaryDataLength, 2 + 348 + 4 + 2);
}

// Scaled limits are (value - origin) x scale, for example (1500 - 1000) x 0.01 = 5 and (-200 - 0)
// x 0.01 = -2. The offset of 9 must neither enter them nor be changed. ViewLimits holds the x pair
// before the y pair.
TEST(ModelLimits, WorkedExample) {
    view3d::reset_view_state();
    view3d::WorldDisplay& w = view3d::world_display();
    w.WorldOrigin = {1000, 2000, 0};
    w.WorldScale = 0.01f;
    w.DisplayOffset = {9, 9, 9};
    auto& mesh = Form_VRML::state();
    mesh.MeshMinValues = {1000, 2000, -200};
    mesh.MeshMaxValues = {1500, 2300, 0};
    Module_output_VRML_defs::set_model_limits();
    EXPECT_EQ(w.ModelMin, mesh.MeshMinValues);
    EXPECT_EQ(w.ModelMax, mesh.MeshMaxValues);
    EXPECT_EQ(w.ViewLimits, (std::array<double, 4>{1000, 1500, 2000, 2300}));
    for (size_t a = 0; a < 3; ++a) {
        EXPECT_NEAR(w.ScaledMin[a], (std::array<float, 3>{0, 0, -2})[a], 1e-6);
        EXPECT_NEAR(w.ScaledMax[a], (std::array<float, 3>{5, 3, 0})[a], 1e-6);
        EXPECT_NEAR(w.ScaledRange[a], (std::array<float, 3>{5, 3, 2})[a], 1e-6);
    }
    EXPECT_EQ(w.DisplayOffset, (std::array<float, 3>{9, 9, 9}));
    Form_VRML::reset_state();
}

// Follows the life of a stream: start_item_records writes the kind code to the scratch item,
// appends add records, and finish_item_records closes the stream with a 0 and hands it to the
// target slot. It needs the view context value to be set but draws nothing.
TEST(ItemRecords, StartAndFinishThroughTheScratchItem) {
    testsupport::ScopedValue<std::intptr_t> ready{graphics::drawing_state().gl_view_dc, 1};
    reset_state();
    init_graphics_list(0);
    // A stream of the kind code alone leaves the target without geometry.
    start_item_records(1012);
    EXPECT_GE(item(kScratchItem).BinaryData.size(), 65536u);
    finish_item_records(7, 2);
    // An item without geometry keeps a buffer of one byte, so its emptiness shows in
    // BinaryDataLength and not in the buffer size.
    EXPECT_EQ(item(7).BinaryData.size(), 1u);
    EXPECT_EQ(item(7).BinaryDataLength, 0);
    // One 26-byte record after the kind code: a 30-byte stream ending in 0 0.
    start_item_records(1012);
    // The temporary vector lives until the end of this statement, long enough for the call to read
    // through its pointer.
    append_scratch_bytes(std::vector<uint8_t>(26, 0xAB).data(), 26);
    finish_item_records(7, 2);
    ASSERT_EQ(item(7).BinaryDataLength, 30);
    EXPECT_EQ(item(7).BinaryData[28], 0);
    EXPECT_EQ(item(7).BinaryData[29], 0);
    // Bytes 0 and 1 hold the kind code and 2 to 27 the record, so this is the last byte of the
    // record, just before the closing 0.
    EXPECT_EQ(item(7).BinaryData[27], 0xAB);
    EXPECT_EQ(item(kScratchItem).BinaryDataLength, 0);
    // A grown scratch buffer keeps its size.
    start_item_records(1012);
    append_scratch_bytes(std::vector<uint8_t>(100000, 1).data(), 100000);
    const size_t grown = item(kScratchItem).BinaryData.size();
    start_item_records(1012);
    EXPECT_EQ(item(kScratchItem).BinaryData.size(), grown);
    // Nothing moves without a view context.
    graphics::drawing_state().gl_view_dc = 0;
    finish_item_records(8, 2);
    EXPECT_EQ(item(8).BinaryDataLength, 0);
    reset_state();
}

} // namespace

namespace {

// The tree code reports a node the tree refuses instead of calling the new item made.
TEST(ModelTree, ANodeTheTreeRefusesIsAFailure) {
    platform::ScopedScriptedUi ui;
    testsupport::ScopedValue<std::intptr_t> ready{graphics::drawing_state().gl_view_dc, 1};
    OpenGL_display_list::reset_state();
    OpenGL_display_list::init_graphics_list(0);
    VBTreeView tree;
    tree.AddNode(0, VBTreeView::rLast, "5", "Stray");  // holds the key of the first free slot
    // The status starts at 0, so the -1 expected below must come from the call itself.
    int32_t slot = -1, status = 0;
    OpenGL_treeview_list::update_tree_item(tree, OpenGL_display_list::item_list(), 1000, 0, "Frame", slot, status);
    EXPECT_EQ(slot, -1);  // the item that got no node is not left behind
    // A negative ChildOf marks a free slot, so slot 5 can be given out again.
    EXPECT_LT(OpenGL_display_list::item(5).ChildOf, 0);
    EXPECT_EQ(status, -1);
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0],
              "An error occurred while adding the item to the tree: the tree did not take the node of \"Frame\"");

    // A same-named child is replaced with its subtree, whatever its case and blanks.
    tree.Clear();
    int32_t first = -1, child = -1, again = -1;
    OpenGL_treeview_list::update_tree_item(tree, OpenGL_display_list::item_list(), 0, 0, "Models", first, status);
    OpenGL_treeview_list::update_tree_item(tree, OpenGL_display_list::item_list(), 1000, first, "Part", child, status);
    ASSERT_EQ(status, 0);
    // Matches "Models" at the same level once blanks and case are set aside. The call names the
    // parent alone, yet "Part" below it must be freed too, or its item would stay in use without a
    // node.
    OpenGL_treeview_list::update_tree_item(tree, OpenGL_display_list::item_list(), 0, 0, "  MODELS ", again, status);
    EXPECT_EQ(status, 0);
    EXPECT_LT(OpenGL_display_list::item(child).ChildOf, 0) << "the old child is freed";
    EXPECT_EQ(OpenGL_treeview_list::find_child_by_name(tree, 0, "models"), again);
    OpenGL_display_list::reset_state();
}

} // namespace
