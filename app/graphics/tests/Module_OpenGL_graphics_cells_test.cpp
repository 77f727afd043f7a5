// Hexahedral cells: outward faces and normals read back through lighting, the
// fallback normal of a degenerate face, the texture value, and the export.
#include "app/graphics/Module_OpenGL_graphics_cells.h"

#include <GL/gl.h>

#include <array>

#include <gtest/gtest.h>

#include "app/graphics/tests/PrimitiveTestSupport.h"

namespace {

namespace mog = Module_OpenGL_graphics;

// The unit cube of the cell layout, centred on the origin: corners 1-4 the
// bottom counter-clockwise seen from above, 5-8 the top.
std::array<float, 24> centred_cube(float half) {
    const float c[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                           {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    std::array<float, 24> corners{};
    for (int k = 0; k < 8; ++k)
        for (int i = 0; i < 3; ++i) corners[3 * k + i] = c[k][i] * half;
    return corners;
}

class CellGlTest : public primitive_test::PrimitiveGlTest {
protected:
    void SetUp() override {
        PrimitiveGlTest::SetUp();
        // One white light from the viewer (+z), no ambient light, back faces
        // culled: a face is bright only when it is wound counter-clockwise toward
        // the viewer and its normal points at the viewer.
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        const GLfloat zero[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1}, from_z[4] = {0, 0, 1, 0};
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, zero);
        glLightfv(GL_LIGHT0, GL_AMBIENT, zero);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
        glLightfv(GL_LIGHT0, GL_SPECULAR, zero);
        glLightfv(GL_LIGHT0, GL_POSITION, from_z);
        glEnable(GL_COLOR_MATERIAL);
        glEnable(GL_CULL_FACE);
        glEnable(GL_DEPTH_TEST);
        glColor3f(1, 1, 1);
    }
    void TearDown() override {
        glDisable(GL_LIGHTING);
        glDisable(GL_LIGHT0);
        glDisable(GL_COLOR_MATERIAL);
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        PrimitiveGlTest::TearDown();
    }
};

TEST_F(CellGlTest, EveryFaceOfACubeFacesOutwardWithItsNormal) {
    const struct {
        const char* face;
        float angle, ax, ay;
    } cases[] = {
        {"1 top, +z", 0, 1, 0},    {"3 bottom, -z", 180, 1, 0}, {"2, +y", 90, 1, 0},
        {"5, -y", -90, 1, 0},      {"6, +x", -90, 0, 1},        {"4, -x", 90, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.face);
        gl().clear();
        primitive_test::ortho_view(4.0);
        glRotatef(c.angle, c.ax, c.ay, 0.0f);
        mog::draw_hexahedron(centred_cube(1.0f), -1.0f);
        EXPECT_GE(gl().pixel(128, 128)[0], 250);
        EXPECT_GE(gl().pixel(100, 150)[0], 250) << "both triangles of the face";
        EXPECT_EQ(gl().pixel(10, 10)[0], 0);
    }
}

TEST_F(CellGlTest, ADegenerateFaceTakesItsFallbackNormal) {
    primitive_test::ortho_view(4.0);
    auto corners = centred_cube(1.0f);
    // Corner 6 onto corner 5: face 1's first triangle (5, 6, 8) has no area; its
    // second (8, 6, 7) is still sent and lit with the fallback (0, 0, 1).
    for (int i = 0; i < 3; ++i) corners[3 * 5 + i] = corners[3 * 4 + i];
    glDisable(GL_CULL_FACE);
    mog::draw_hexahedron(corners, -1.0f);
    // Triangle (8, 6, 7) = (-1, 1), (-1, -1), (1, 1): the upper left half.
    EXPECT_GE(gl().pixel(118, 140)[0], 250);
}

TEST_F(CellGlTest, TheColourValueIsTheCellsTextureCoordinate) {
    primitive_test::ortho_view(4.0);
    const auto coordinate = [] {
        std::array<float, 4> t{};
        glGetFloatv(GL_CURRENT_TEXTURE_COORDS, t.data());
        return t[0];
    };
    glTexCoord1f(0.6f);
    mog::draw_hexahedron(centred_cube(1.0f), -1.0f);
    EXPECT_FLOAT_EQ(coordinate(), 0.6f);
    mog::draw_hexahedron(centred_cube(1.0f), 0.0f);
    EXPECT_EQ(coordinate(), 0.0f);
}

TEST_F(CellGlTest, AConversionDrawsNothing) {
    primitive_test::ortho_view(4.0);
    graphics::drawing_state().display_list_mode = 0;
    mog::draw_hexahedron(centred_cube(1.0f), -1.0f);
    EXPECT_EQ(gl().pixel(128, 128)[0], 0);
}

class CellVrmlTest : public primitive_test::PrimitiveTextTest {};

TEST_F(CellVrmlTest, ACellIsWrittenToAnExportAsItsSixFaces) {
    graphics::drawing_state().current_colour = {0.0f, 0.5f, 1.0f, 0.0f};
    const std::string text = primitive_test::vrml_of([] { mog::draw_hexahedron(centred_cube(0.5f), 0.3f); });
    ASSERT_NE(text, "");
    EXPECT_NE(text.find("diffuseColor 0.0000 0.5000 1.0000 "), std::string::npos) << text;
    EXPECT_NE(text.find("-.5 -.5 -.5"), std::string::npos) << text;
    EXPECT_NE(text.find("4,5,6,7,-1"), std::string::npos) << text;
    EXPECT_NE(text.find("5,1,2,6,-1"), std::string::npos) << text;
    const auto parse = primitive_test::expect_tovrmlx3d_reads(text);
    EXPECT_NE(parse.rewritten.find("IndexedFaceSet"), std::string::npos);
}

} // namespace
