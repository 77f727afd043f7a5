// Bounding boxes and solid boxes: drawn into the shared offscreen framebuffer and
// read back, and written as VRML that tovrmlx3d reads.
#include "app/graphics/Module_OpenGL_graphics_boxes.h"

#include <GL/gl.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "app/graphics/tests/PrimitiveTestSupport.h"
#include "base/BasicNumbers.h"

namespace {

namespace mog = Module_OpenGL_graphics;
// Checks the two box commands along both of their output paths. The framebuffer tests set up a
// view, draw, and probe single pixels whose positions follow from the box's corners; the text
// tests capture what the same commands write as VRML and compare it, then let tovrmlx3d read it.
// Both paths depend on the global drawing_state(), so a test sets the mode, colour or OpenGL
// readiness it needs before calling a command. Lighting and culling are switched on for the face
// test alone and must be switched off again after it.
class BoxGlTest : public primitive_test::PrimitiveGlTest {};
// These tests run the box commands inside a lambda given to primitive_test::vrml_of, which returns
// the text they write.
class BoxVrmlTest : public primitive_test::PrimitiveTextTest {};

// Lit by one white directional light from +z (the viewer's side), no ambient
// light, back faces culled: a face shows bright only when it is wound counter-
// clockwise toward the viewer and its normal points at the light (normals are
// normalised, so a tilted one shows darker).
void light_from_viewer() {
    glEnable(GL_NORMALIZE);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    const GLfloat zero[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1}, from_z[4] = {0, 0, 1, 0};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, zero);
    glLightfv(GL_LIGHT0, GL_AMBIENT, zero);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_SPECULAR, zero);
    // A fourth component of 0 makes this a direction rather than a place. OpenGL transforms it by
    // the modelview matrix current at this call, so it must be set before the box is rotated;
    // otherwise the light would turn with the box and a wrong normal could still look lit.
    glLightfv(GL_LIGHT0, GL_POSITION, from_z);
    // With lighting on, glColor3f has no effect on the material unless colour tracking is enabled.
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glEnable(GL_DEPTH_TEST);
}

// OpenGL state outlives a test in a shared context. Left on, lighting would change the exact
// colours other tests expect, and culling could hide faces. The light's own parameters may stay,
// as they do nothing while lighting is disabled.
void lights_off() {
    glDisable(GL_NORMALIZE);
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
}

// Turning by 90 degrees about x carries +y to +z, so the y1 side faces the viewer; turning by -90
// about y does the same for +x and the x1 side. A face wound the wrong way is culled, and one with
// a reversed normal stays dark, so either mistake leaves the centre pixel below the limit.
TEST_F(BoxGlTest, SolidBoxFacesTurnOutwardWithOutwardNormals) {
    // Each case turns one face of the box toward the viewer.
    const struct {
        const char* face;
        float angle, ax, ay, az;
    } cases[] = {
        {"top", 0, 1, 0, 0},      {"bottom", 180, 1, 0, 0}, {"y1 side", 90, 1, 0, 0},
        {"y0 side", -90, 1, 0, 0}, {"x1 side", -90, 0, 1, 0}, {"x0 side", 90, 0, 1, 0},
    };
    light_from_viewer();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.face);
        gl().clear();
        primitive_test::ortho_view(4.0);
        glRotatef(c.angle, c.ax, c.ay, c.az);
        glColor3f(1.0f, 1.0f, 1.0f);
        mog::draw_solid_box(0.0f, 0.0f, 0.0f, 2.0f, 2.0f, 2.0f);
        const auto centre = gl().pixel(128, 128);
        // These checks are non-fatal, so a bad face does not stop the others from being tried, and
        // lights_off still runs.
        EXPECT_GE(centre[0], 250) << "the face toward the viewer is front-facing and lit";
        EXPECT_EQ(gl().pixel(10, 10)[0], 0);
    }
    lights_off();
}

TEST_F(BoxGlTest, SolidBoxCoversItsCentreAndEdgeLengths) {
    primitive_test::ortho_view(4.0);  // 256 pixels over 8 units: 32 pixels a unit
    glColor3f(1.0f, 0.0f, 0.0f);
    // Centre (1, -1), 2 wide and 1 high: x 0..2 (pixels 128..192), y -1.5..-0.5 (80..112).
    mog::draw_solid_box(1.0f, -1.0f, 0.0f, 2.0f, 1.0f, 1.0f);
    // A coordinate c falls at pixel 128 + 32 * c. The first probe is the box's middle, and the
    // four after it lie 4 pixels beyond each side, so a box too large or misplaced by more than
    // that is caught.
    EXPECT_EQ(gl().pixel(160, 96)[0], 255);
    EXPECT_EQ(gl().pixel(124, 96)[0], 0);
    EXPECT_EQ(gl().pixel(196, 96)[0], 0);
    EXPECT_EQ(gl().pixel(160, 116)[0], 0);
    EXPECT_EQ(gl().pixel(160, 76)[0], 0);
    // A negative size only swaps the corners.
    gl().clear();
    // Culling is not set up here, so this shows that the box is filled, not which way its faces
    // turn.
    mog::draw_solid_box(1.0f, -1.0f, 0.0f, -2.0f, -1.0f, -1.0f);
    EXPECT_EQ(gl().pixel(160, 96)[0], 255);
}

TEST_F(BoxGlTest, BoxesFollowTheGates) {
    primitive_test::ortho_view(4.0);
    glColor3f(1.0f, 1.0f, 1.0f);
    graphics::drawing_state().display_list_mode = 1;  // a builder command draws too
    mog::draw_solid_box(0, 0, 0, 2, 2, 2);
    // Shows that the box does reach this pixel when allowed, which gives the black results below
    // their meaning.
    EXPECT_EQ(gl().pixel(128, 128)[0], 255);

    gl().clear();
    graphics::drawing_state().display_list_mode = 0;  // an item conversion: neither
    mog::draw_solid_box(0, 0, 0, 2, 2, 2);
    mog::create_bounding_box({0, 0, 0}, {2, 2, 2});
    EXPECT_EQ(gl().pixel(128, 128)[0], 0);
    // Pixel 96 is where the bounding box's edge at x = -1 would fall. The centre alone would prove
    // nothing for it, since a bounding box leaves its inside empty.
    EXPECT_EQ(gl().pixel(96, 128)[0], 0);

    // Mode 0 already suppresses drawing, so it has to be left first; otherwise the next check
    // would pass whatever gl_view_dc did.
    graphics::drawing_state().display_list_mode = -1;
    graphics::drawing_state().gl_view_dc = 0;  // OpenGL not ready
    mog::draw_solid_box(0, 0, 0, 2, 2, 2);
    EXPECT_EQ(gl().pixel(128, 128)[0], 0);
}

TEST_F(BoxGlTest, BoundingBoxDrawsItsEdgesOnly) {
    primitive_test::ortho_view(4.0);
    glColor3f(0.0f, 1.0f, 0.0f);
    mog::create_bounding_box({0.0f, 0.0f, 0.0f}, {2.0f, 2.0f, 2.0f});  // edges at pixels 96 and 160
    // Seen straight along z, the near and far rectangles coincide, leaving four visible edges.
    // They fall on pixel boundaries, so each probe also accepts the lower neighbour, 96 or 95 for
    // the first, and adds at most one to the count.
    int lit_edges = 0;
    for (int x : {96, 159}) lit_edges += gl().pixel(x, 128)[1] > 0 || gl().pixel(x - 1, 128)[1] > 0 ? 1 : 0;
    for (int y : {96, 159}) lit_edges += gl().pixel(128, y)[1] > 0 || gl().pixel(128, y - 1)[1] > 0 ? 1 : 0;
    EXPECT_EQ(lit_edges, 4);
    EXPECT_EQ(gl().pixel(128, 128)[1], 0) << "the inside stays empty";
}

TEST_F(BoxVrmlTest, BoundingBoxVrmlHoldsFourLoopsOverEightCorners) {
    graphics::drawing_state().current_colour = {1.0f, 0.5f, 0.0f, 0.0f};
    const std::string text =
        primitive_test::vrml_of([] { mog::create_bounding_box({10.0f, 20.0f, 30.0f}, {1.0f, 2.0f, 3.0f}); });
    // Centre 10, 20, 30 with size 1, 2, 3 gives x 9.5 to 10.5, y 19 to 21 and z 28.5 to 31.5, the
    // high z corners first. Each loop repeats its first index to close and ends with -1. The four
    // loops cover all twelve edges, four of them twice. The colour is emissive because VRML does
    // not light lines.
    const std::string expected =
        "    DEF XYZ Shape {\r\n"
        "      appearance Appearance {\r\n"
        "        material Material {\r\n"
        "          ambientIntensity 1\r\n"
        "          diffuseColor 0 0 0\r\n"
        "          specularColor 0 0 0\r\n"
        "          emissiveColor 1.0000 0.5000 0.0000 \r\n"
        "          shininess 0\r\n"
        "          transparency 0\r\n"
        "        }\r\n"
        "        texture NULL\r\n"
        "        textureTransform NULL\r\n"
        "      }\r\n"
        "      geometry IndexedLineSet {\r\n"
        "        coord Coordinate {\r\n"
        "          point [\r\n"
        "           9.5 19 31.5,\r\n"
        "           9.5 21 31.5,\r\n"
        "           10.5 21 31.5,\r\n"
        "           10.5 19 31.5,\r\n"
        "           9.5 19 28.5,\r\n"
        "           9.5 21 28.5,\r\n"
        "           10.5 21 28.5,\r\n"
        "           10.5 19 28.5\r\n"
        "          ]\r\n"
        "        }\r\n"
        "        coordIndex [ \r\n"
        "          0,1,2,3,0,-1,\r\n"
        "          0,1,5,4,0,-1,\r\n"
        "          4,5,6,7,4,-1,\r\n"
        "          3,2,6,7,3,-1\r\n"
        "        ]\r\n"
        "      }\r\n"
        "    }\r\n";
    EXPECT_EQ(text, expected);
    primitive_test::expect_tovrmlx3d_reads(text);

    // A box of no size: eight equal points.
    const std::string flat = primitive_test::vrml_of([] { mog::create_bounding_box({0.5f, 0, 0}, {0, 0, 0}); });
    // The same 34 lines as the full-sized box above: a zero size does not shorten the output.
    EXPECT_EQ(std::count(flat.begin(), flat.end(), '\n'), 34);
    // Numbers are written without a leading zero, so 0.5 appears as .5. Stepping one character
    // past a match leaves too few spaces for the same line to match again.
    size_t at = 0;
    int points = 0;
    while ((at = flat.find("           .5 0 0", at)) != std::string::npos) ++points, ++at;
    EXPECT_EQ(points, 8);
}

TEST_F(BoxVrmlTest, SolidBoxIsWrittenToAnExportAsABox) {
    // The fourth component is written out as the transparency itself, 0.25 as 0.2500, not as an
    // opacity.
    graphics::drawing_state().current_colour = {0.0f, 0.0f, 1.0f, 0.25f};
    const std::string text =
        primitive_test::vrml_of([] { mog::draw_solid_box(10.0f, -20.0f, 0.5f, 1.0f, -2.0f, 3.5f); });
    EXPECT_NE(text.find("      translation 10 -20 .5\r\n"), std::string::npos) << text;
    // The y size of -2 comes out as 2, since a VRML Box needs positive sizes. The box is symmetric
    // about its centre, so dropping the sign changes nothing in its shape.
    EXPECT_NE(text.find("            size 1 2 3.5\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("              diffuseColor 0.0000 0.0000 1.0000 \r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("              transparency 0.2500 \r\n"), std::string::npos) << text;
    const auto parse = primitive_test::expect_tovrmlx3d_reads(text);
    EXPECT_NE(parse.rewritten.find("size 1 2 3.5"), std::string::npos) << parse.rewritten;
}

TEST_F(BoxVrmlTest, NothingIsWrittenWithoutOpenGlOrWhileDrawing) {
    // The gate that stops drawing stops the export as well: both commands together leave the text
    // completely empty.
    graphics::drawing_state().gl_view_dc = 0;
    EXPECT_EQ(primitive_test::vrml_of([] {
                  mog::create_bounding_box({0, 0, 0}, {1, 1, 1});
                  mog::draw_solid_box(0, 0, 0, 1, 1, 1);
              }),
              "");
}

} // namespace
