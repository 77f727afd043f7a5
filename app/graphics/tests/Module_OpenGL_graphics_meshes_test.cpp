// Indexed meshes: the drawing ways read back from the framebuffer, the OpenGL state
// left behind, the checks made before anything is drawn or written, and the VRML
// text, which tovrmlx3d must read without complaint.
#include "app/graphics/Module_OpenGL_graphics_meshes.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/graphics/Module_output_VRML_defs.h"
#include "app/graphics/tests/VrmlParseCheck.h"
#include "app/scene/DrawingState.h"
#include "platform/ScriptedUiServices.h"
#include "testsupport/OffscreenGl.h"
#include "testsupport/TempDir.h"

namespace {

using Module_OpenGL_graphics::vertex3D;
using Module_OpenGL_graphics::vertex3D_double;

// The square 0.25..0.75 in the unit view, as 4 vertices facing +z.
const std::vector<float> kSquare = {0.25f, 0.25f, 0.0f, 0.75f, 0.25f, 0.0f, 0.75f, 0.75f, 0.0f, 0.25f, 0.75f, 0.0f};
// One normal for each vertex of kSquare, towards the viewer, so that light 0 falls on the square
// at full strength in the lit test.
const std::vector<float> kUp = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
// Three components for each vertex, without an opacity; that is passed to vertex3D separately.
const std::vector<float> kRed = {1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0};

// `count` triangles alternating over the two halves of the square.
std::vector<std::int32_t> square_triangles(int count) {
    // Both halves share the diagonal from vertex 0 to vertex 2 and run counterclockwise as seen
    // from +z. Further triangles repeat them, so 1000 faces give the same picture as 2 and only
    // the count changes. A count of 1 covers just the lower-right half.
    std::vector<std::int32_t> faces;
    for (int f = 0; f < count; ++f) {
        const std::vector<std::int32_t> face = f % 2 == 0 ? std::vector<std::int32_t>{0, 1, 2}
                                                          : std::vector<std::int32_t>{0, 2, 3};
        faces.insert(faces.end(), face.begin(), face.end());
    }
    return faces;
}

// The display options are shared by the whole program, and tests change them freely. The guard
// copies them on construction and writes them back on destruction, so a test that stops at a
// failed assertion restores them too.
class DisplayOptionsGuard {
public:
    DisplayOptionsGuard() : saved_(Module_output_VRML_defs::display_options()) {}
    ~DisplayOptionsGuard() { Module_output_VRML_defs::display_options() = saved_; }

private:
    Module_output_VRML_defs::DisplayOptions saved_;
};

class MeshDrawTest : public testsupport::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        graphics::reset_drawing_state();
        // Nonzero means that OpenGL is ready. Left at 0, vertex3D would draw nothing, as a later
        // test shows.
        graphics::drawing_state().gl_view_dc = 1;
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // The view spans 0..1 both ways, so the square covers the middle half of the framebuffer
        // in each direction and leaves a border around it.
        glOrtho(0.0, 1.0, 0.0, 1.0, -1.0, 1.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    void TearDown() override {
        // Tests switch these on themselves; they are switched off here, before the base class
        // tears down.
        glDisable(GL_LIGHTING);
        glDisable(GL_LIGHT0);
        glDisable(GL_BLEND);
        graphics::reset_drawing_state();
        GlTest::TearDown();
    }

    // The middle of the square and a point outside it.
    std::array<int, 4> centre() { return gl().pixel(gl().width() / 2, gl().height() / 2); }
    std::array<int, 4> outside() { return gl().pixel(5, 5); }

    // An array left enabled would be read by later draws through a pointer that may no longer be
    // valid, and colour material left on would let later glColor calls change the material.
    // glGetError also reports an error raised earlier in the test, not just by the last call.
    void expect_no_state_left() {
        EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
        EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
        EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
        EXPECT_FALSE(glIsEnabled(GL_COLOR_MATERIAL));
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    // As a member, the guard saves the options before SetUp runs and restores them after TearDown.
    DisplayOptionsGuard options_guard_;
    // Messages shown by the routines are collected here, so tests can check both their text and
    // their absence.
    platform::ScopedScriptedUi ui_;
};

// With lighting on and colour material left off by the caller, a mesh with colours
// per vertex shows its colours only when it is drawn through vertex arrays (which
// switch colour material on around the draw); in immediate mode it shows the grey
// of the default material. That tells the two ways apart in the picture.
TEST_F(MeshDrawTest, DrawingWayFollowsTheVertexArrayOptionsAndTheFaceLimit) {
    struct Case {
        const char* name;
        std::int16_t vertex_array;
        std::int32_t vertex_array_max;
        int faces;
        bool arrays;
    } cases[] = {
        {"vertex arrays off: immediate", 0, 0, 2, false},
        {"no limit: vertex arrays", -1, 0, 2, true},
        {"1000 faces within a limit of 1000: vertex arrays", -1, 1000, 1000, true},
        {"1001 faces above a limit of 1000: immediate, in one piece", -1, 1000, 1001, false},
        {"1001 faces without a limit: vertex arrays", -1, 0, 1001, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& options = Module_output_VRML_defs::display_options();
        // -1 turns vertex arrays on and 0 turns them off. A limit of 0 means no limit; otherwise
        // the limit itself is still allowed, so 1000 faces pass a limit of 1000 and 1001 do not.
        options.vertex_array = c.vertex_array;
        options.vertex_array_max = c.vertex_array_max;
        gl().clear();
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glDisable(GL_COLOR_MATERIAL);
        // Colour material leaves its last colour in the material: start each case
        // from the default grey material.
        const GLfloat ambient[] = {0.2f, 0.2f, 0.2f, 1.0f};
        const GLfloat diffuse[] = {0.8f, 0.8f, 0.8f, 1.0f};
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
        const auto faces = square_triangles(c.faces);
        // After the first argument come the corners per face, the vertex count and the face count.
        // The 1 behind kRed asks for colours per vertex, and the last argument is the
        // transparency.
        vertex3D(0, 3, 4, c.faces, faces, kSquare, kUp, kRed, 1, 0.0f);
        glDisable(GL_LIGHTING);
        const auto p = centre();
        if (c.arrays) {
            // With colour material on, the diffuse red alone gives 1.0 under OpenGL's initial
            // light 0, and green stays at 0.
            EXPECT_GT(p[0], 240);
            EXPECT_LT(p[1], 10);
        } else {
            // The default material gives 0.8 diffuse plus 0.2 * 0.2 ambient = 0.84, about 214 in
            // each channel. Equal red and green show that the red vertex colours had no effect.
            EXPECT_GT(p[1], 150);   // the default material's grey
            EXPECT_NEAR(p[0], p[1], 3);
        }
        expect_no_state_left();
    }
    // Going over the limit only changes the way of drawing; the user is not told.
    EXPECT_TRUE(ui_->messages().empty());
}

TEST_F(MeshDrawTest, EveryWayDrawsTheMeshWhereItLies) {
    const std::vector<std::int32_t> quad = {0, 1, 2, 3};
    // A pentagon: the square with an extra corner on its top edge.
    const std::vector<float> pentagon = {0.25f, 0.25f, 0, 0.75f, 0.25f, 0, 0.75f, 0.75f, 0,
                                         0.5f,  0.75f, 0, 0.25f, 0.75f, 0};
    const std::vector<float> pentagon_up = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    const std::vector<std::int32_t> pentagon_face = {0, 1, 2, 3, 4};
    struct Case {
        const char* name;
        std::int16_t vertex_array;
        // The number of corners also picks the call made below.
        std::int32_t corners;
    } cases[] = {
        {"triangles through vertex arrays", -1, 3},
        {"triangles in immediate mode", 0, 3},
        {"quadrilaterals through vertex arrays", -1, 4},
        {"quadrilaterals in immediate mode", 0, 4},
        {"a five-cornered polygon", -1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Module_output_VRML_defs::display_options().vertex_array = c.vertex_array;
        gl().clear();
        // No colours per vertex are passed in these cases, so the mesh has to take the current
        // colour.
        glColor3f(0.0f, 1.0f, 0.0f);
        if (c.corners == 3) {
            vertex3D(0, 3, 4, 2, square_triangles(2), kSquare, kUp, {}, 0, 0.0f);
        } else if (c.corners == 4) {
            // An empty list of normals is accepted; lighting is off here, so the picture does not
            // depend on them.
            vertex3D(-1, 4, 4, 1, quad, kSquare, {}, {}, 0, 0.0f);
        } else {
            // The fourth vertex lies on the straight top edge, so the pentagon has the outline of
            // the square and the same pixel checks hold.
            vertex3D(0, 5, 5, 1, pentagon_face, pentagon, pentagon_up, {}, 0, 0.0f);
        }
        EXPECT_EQ(centre()[1], 255);
        EXPECT_EQ(centre()[0], 0);
        EXPECT_EQ(outside()[1], 0);
        expect_no_state_left();
    }
}

TEST_F(MeshDrawTest, TranslucentVertexColoursAreDrawnAsPolygonsWithTheirOpacity) {
    Module_output_VRML_defs::display_options().vertex_array = -1;
    glEnable(GL_BLEND);
    // The result is source * opacity + background * (1 - opacity). With opacity 0.7 over black,
    // red becomes 0.7 * 255 = 178.5. OpenGL gives a pixel on the edge shared by two triangles to
    // only one of them, so the centre is blended once; twice would give about 232.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    vertex3D(0, 3, 4, 2, square_triangles(2), kSquare, kUp, kRed, 1, 0.3f);
    // Red at opacity 0.7 over black.
    EXPECT_NEAR(centre()[0], 178, 2);
    EXPECT_EQ(centre()[1], 0);
    expect_no_state_left();
}

TEST_F(MeshDrawTest, TheDoubleTwinDrawsInBothWays) {
    // Only the vertices are doubles in the twin; normals and colours are passed as single
    // precision in both routines.
    const std::vector<double> square(kSquare.begin(), kSquare.end());
    for (std::int16_t vertex_array : {std::int16_t{-1}, std::int16_t{0}}) {
        SCOPED_TRACE(vertex_array);
        Module_output_VRML_defs::display_options().vertex_array = vertex_array;
        // The two passes draw the same picture, so without clearing the second would pass on what
        // the first had drawn.
        gl().clear();
        glColor3f(0.0f, 0.0f, 1.0f);
        vertex3D_double(0, 3, 4, 2, square_triangles(2), square, kUp, {}, 0, 0.0f);
        EXPECT_EQ(centre()[2], 255);
        EXPECT_EQ(outside()[2], 0);
        expect_no_state_left();
    }
}

TEST_F(MeshDrawTest, TheCornerRoutinesIssueOneVertexWithItsColourUpToTheLast) {
    // The upper-right half of the square from corners 1, 2 and 3 (the last vertex),
    // each in its own colour: the picture holds their mixture there and nothing
    // in the other half. A corner past the arrays is refused.
    const std::vector<float> colours = {0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0};
    // In the colours above, vertices 1 to 3 are red and vertex 0 is black, so an index off by one
    // would mix black into the triangle.
    const std::vector<double> square(kSquare.begin(), kSquare.end());
    for (const bool twin : {false, true}) {
        SCOPED_TRACE(twin ? "double" : "single");
        gl().clear();
        // Blue is the current colour, so a vertex issued without its own colour would show in the
        // blue channel.
        glColor3f(0.0f, 0.0f, 1.0f);
        // The corner routines issue single vertices, so opening and closing the primitive is left
        // to the caller.
        glBegin(GL_TRIANGLES);
        for (const std::int32_t index : {1, 2, 3}) {
            if (twin)
                Module_OpenGL_graphics::vertex3D_corner_double(1, 0.0f, 0, index, square, kUp, colours);
            else
                Module_OpenGL_graphics::vertex3D_corner(1, 0.0f, 0, index, kSquare, kUp, colours);
        }
        glEnd();
        // The triangle holds the part of the square where x + y is above 1. The point (0.6, 0.6)
        // lies in it; (0.4, 0.4), read below, is inside the square but in the other half.
        const auto upper = gl().pixel(gl().width() * 3 / 5, gl().height() * 3 / 5);
        EXPECT_EQ(upper[0], 255);
        EXPECT_EQ(upper[2], 0) << "the colour of each vertex, not the current one";
        EXPECT_EQ(gl().pixel(gl().width() * 2 / 5, gl().height() * 2 / 5)[0], 0);
        // Four vertices make 3 the last valid index. Unlike vertex3D, which turns a bad index into
        // a message, the corner routines let the exception reach the caller. The calls stand after
        // glEnd, so a throw cannot leave a primitive open.
        EXPECT_THROW(Module_OpenGL_graphics::vertex3D_corner(1, 0.0f, 0, 4, kSquare, kUp, colours), std::out_of_range);
        // Colours are off and empty here, so the refusal cannot come from the colour array.
        EXPECT_THROW(Module_OpenGL_graphics::vertex3D_corner_double(0, 0.0f, 0, 4, square, kUp, {}), std::out_of_range);
    }
    expect_no_state_left();
}

TEST_F(MeshDrawTest, ACompiledDisplayListKeepsTheMeshAsItWasWhenCompiled) {
    Module_output_VRML_defs::display_options().vertex_array = -1;
    std::vector<float> square = kSquare;
    const GLuint list = glGenLists(1);
    // GL_COMPILE records the commands without running them, so nothing appears until glCallList.
    // Vertex array data is read while the list is compiled, which makes the list independent of
    // the caller's memory.
    glNewList(list, GL_COMPILE);
    glColor3f(1.0f, 0.0f, 0.0f);
    vertex3D(0, 3, 4, 2, square_triangles(2), square, kUp, {}, 0, 0.0f);
    glEndList();
    // Had the list kept a reference to the array, the square would have shrunk to a single point
    // at the origin and the centre would be black.
    for (float& v : square) v = 0.0f;   // the caller's arrays change after compiling
    glCallList(list);
    glDeleteLists(list, 1);
    EXPECT_EQ(centre()[0], 255);
    expect_no_state_left();
}

TEST_F(MeshDrawTest, AFaceIndexOutsideTheVerticesStopsTheDrawBeforeAnythingIsDrawn) {
    // In the first two cases the first face is valid and the second is not. In the third, two
    // triangles need 6 indices and the array holds 3. Whether vertex arrays are used must not
    // matter to the check.
    struct Case {
        const char* name;
        std::int16_t vertex_array;
        std::vector<std::int32_t> faces;
        int face_count;
    } cases[] = {
        {"index equal to the vertex count, vertex arrays", -1, {0, 1, 2, 0, 2, 4}, 2},
        {"negative index, immediate", 0, {0, 1, 2, 0, -1, 3}, 2},
        {"face count beyond the face array", -1, {0, 1, 2}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Module_output_VRML_defs::display_options().vertex_array = c.vertex_array;
        gl().clear();
        glColor3f(1.0f, 1.0f, 1.0f);
        // Messages pile up over the cases, so each case looks for exactly one more than before.
        const std::size_t before = ui_->messages().size();
        vertex3D(0, 3, 4, c.face_count, c.faces, kSquare, kUp, kRed, 1, 0.0f);
        ASSERT_EQ(ui_->messages().size(), before + 1);
        // A result of 0 from this form of rfind means that the text starts with the prefix; the
        // rest of the message is left open.
        EXPECT_EQ(ui_->messages().back().rfind("Error in vertex3D: ", 0), 0u) << ui_->messages().back();
        EXPECT_EQ(centre()[0], 0);   // not even the good first face
        expect_no_state_left();
    }
}

TEST_F(MeshDrawTest, TooFewVerticesOrNoFacesDrawNothingAndSayNothing) {
    Module_output_VRML_defs::display_options().vertex_array = -1;
    glColor3f(1.0f, 1.0f, 1.0f);
    // The vertex count argument decides, and not the array: kSquare holds four vertices, but only
    // two are declared.
    vertex3D(0, 3, 2, 1, std::vector<std::int32_t>{0, 1, 1}, kSquare, kUp, {}, 0, 0.0f);
    vertex3D(0, 3, 4, 0, {}, kSquare, kUp, {}, 0, 0.0f);
    // The mesh that follows is valid, so the missing readiness is the one reason for it not to
    // appear.
    graphics::drawing_state().gl_view_dc = 0;
    vertex3D(0, 3, 4, 2, square_triangles(2), kSquare, kUp, {}, 0, 0.0f);
    EXPECT_EQ(centre()[0], 0);
    EXPECT_TRUE(ui_->messages().empty());
}

// ---- VRML ------------------------------------------------------------------------

class MeshVrmlTest : public testing::Test {
protected:
    // This fixture creates no OpenGL context. The value 1 only lets the routine past its readiness
    // check, and mode 0 with an open file sends the mesh to text.
    void SetUp() override {
        graphics::reset_drawing_state();
        auto& s = graphics::drawing_state();
        s.gl_view_dc = 1;
        s.display_list_mode = 0;
        s.output_file_number = 1;
        s.output_file = &file_;
    }
    // Resetting drops the pointer to file_ before the stream is destroyed along with the fixture.
    void TearDown() override { graphics::reset_drawing_state(); }

    std::ostringstream file_;
    platform::ScopedScriptedUi ui_;
};

// The last line gets its line break too, so the expected text ends the way the written one does.
std::string crlf(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    return text;
}

TEST_F(MeshVrmlTest, ALitMeshIsOneShapeWithEveryFaceInBothWindings) {
    // The fourth component is a transparency and gives the 0.2500 in the material. The argument
    // 0.7 does not appear in the text, because this mesh has no colours per vertex.
    graphics::drawing_state().current_colour = {1.0f, 0.0f, 0.0f, 0.25f};
    const std::vector<float> vertices = {0, 0, 0, 1, 0, 0, 0, 0.5f, 2, -2, 1000, 0.25f};
    const std::vector<std::int32_t> faces = {0, 1, 2, 0, 2, 3};
    vertex3D(0, 3, 4, 2, faces, vertices, {}, {}, 0, 0.7f);
    // Each face is written reversed and then as given, with -1 as the end mark: 0, 2, 3 gives
    // 3,2,0,-1 and 0,2,3,-1. With solid TRUE a viewer may skip faces seen from behind, so the
    // reversed copy is what shows from that side. Coordinates drop the zero before the point, as
    // in .5 and .25, and the last entry of a list has no comma.
    EXPECT_EQ(file_.str(), crlf({
                               "    DEF XYZ Shape {",
                               "      appearance Appearance {",
                               "        material Material {",
                               "          ambientIntensity 1",
                               "          diffuseColor 1.0000 0.0000 0.0000 ",
                               "          specularColor 0.15 0.15 0.15",
                               "          emissiveColor 0 0 0",
                               "          shininess 0.25",
                               "          transparency 0.2500 ",
                               "        }",
                               "        texture NULL",
                               "        textureTransform NULL",
                               "      }",
                               "      geometry IndexedFaceSet {",
                               "        coord Coordinate {",
                               "          point [",
                               "           0 0 0,",
                               "           1 0 0,",
                               "           0 .5 2,",
                               "           -2 1000 .25",
                               "          ]",
                               "        }",
                               "        coordIndex [ ",
                               "          2,1,0,-1,",
                               "          0,1,2,-1,",
                               "          3,2,0,-1,",
                               "          0,2,3,-1",
                               "        ]",
                               "      colorIndex []",
                               "      normal NULL",
                               "      creaseAngle 1",
                               "      solid TRUE",
                               "      }",
                               "    }",
                           }));
    const auto parse = graphics_test::parse_vrml_nodes(file_.str());
    // An empty complaint text means something only if the tool was really run, so that is checked
    // as well.
    EXPECT_TRUE(parse.ran);
    EXPECT_EQ(parse.complaints, "");
    EXPECT_NE(parse.rewritten.find("IndexedFaceSet"), std::string::npos);
}

TEST_F(MeshVrmlTest, AMeshWithVertexColoursIsUnlitAndListsItsColours) {
    // Neither the green nor the 0.5 may turn up in the text: the colours come from the list, and
    // the transparency from the last argument, 0.
    graphics::drawing_state().current_colour = {0.0f, 1.0f, 0.0f, 0.5f};
    const std::vector<float> vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const std::vector<float> colours = {1, 0, 0, 0, 0.5f, 0, 0, 0, 0.125f};
    vertex3D(0, 3, 3, 1, std::vector<std::int32_t>{0, 1, 2}, vertices, {}, colours, 1, 0.0f);
    const std::string text = file_.str();
    EXPECT_NE(text.find("          diffuseColor 0 0 0\r\n          specularColor 0 0 0\r\n"
                        "          emissiveColor 1 1 1\r\n          shininess 0\r\n          transparency 0\r\n"),
              std::string::npos);
    // There is one colour for each vertex, in vertex order and with four decimals, so 0.125
    // becomes 0.1250. The comma after each entry but the last belongs to the format being
    // compared.
    EXPECT_NE(text.find("        color Color {\r\n          color [\r\n"
                        "           1.0000 0.0000 0.0000 ,\r\n"
                        "           0.0000 0.5000 0.0000 ,\r\n"
                        "           0.0000 0.0000 0.1250 \r\n"
                        "          ]\r\n        }\r\n        coordIndex [ \r\n"),
              std::string::npos);
    const auto parse = graphics_test::parse_vrml_nodes(text);
    EXPECT_TRUE(parse.ran);
    EXPECT_EQ(parse.complaints, "");
    EXPECT_NE(parse.rewritten.find("Color"), std::string::npos);
}

TEST_F(MeshVrmlTest, AFiveCorneredFaceGivesTwoLinesOfFiveIndices) {
    const std::vector<float> vertices = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0.5f, 1.5f, 0, 0, 1, 0};
    vertex3D(0, 5, 5, 1, std::vector<std::int32_t>{0, 1, 2, 3, 4}, vertices, {}, {}, 0, 0.0f);
    const std::string text = file_.str();
    // Larger faces are not split into triangles. The five corners stay together on one line, once
    // reversed and once as given.
    EXPECT_NE(text.find("\r\n          4,3,2,1,0,-1,\r\n          0,1,2,3,4,-1\r\n        ]\r\n"), std::string::npos);
    const auto parse = graphics_test::parse_vrml_nodes(text);
    EXPECT_TRUE(parse.ran);
    EXPECT_EQ(parse.complaints, "");
}

TEST_F(MeshVrmlTest, TheDoubleTwinWritesFifteenSignificantDigits) {
    // Both numbers need the full 15 digits: 123456.789012345 has 6 before the point and 9 after
    // it. Single precision would hold only about 7 of them.
    const std::vector<double> vertices = {1.0 / 3.0, 0, 0, 1, 0, 0, 0, 1, 123456.789012345};
    vertex3D_double(0, 3, 3, 1, std::vector<std::int32_t>{0, 1, 2}, vertices, {}, {}, 0, 0.0f);
    const std::string text = file_.str();
    EXPECT_NE(text.find("           .333333333333333 0 0,\r\n"), std::string::npos);
    EXPECT_NE(text.find("           0 1 123456.789012345\r\n"), std::string::npos);
    EXPECT_EQ(graphics_test::parse_vrml_nodes(text).complaints, "");
}

TEST_F(MeshVrmlTest, NothingIsWrittenWhenTheGatesSaySo) {
    const std::vector<float> vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const std::vector<std::int32_t> face = {0, 1, 2};
    auto& s = graphics::drawing_state();
    // Each row breaks one condition and keeps the others valid, so a row that writes something
    // points to the check that failed.
    struct Case {
        const char* name;
        std::intptr_t dc;
        std::int32_t mode;
        std::int32_t file_number;
        std::int32_t vertex_count;
        std::int32_t face_count;
    } cases[] = {
        {"no OpenGL context", 0, 0, 1, 3, 1},
        {"an item conversion (no file open)", 1, 0, 0, 3, 1},
        {"two vertices", 1, 0, 1, 2, 1},
        {"no faces", 1, 0, 1, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The state is set anew for each row, since the row before has left its own broken value
        // behind.
        s.gl_view_dc = c.dc;
        s.display_list_mode = c.mode;
        s.output_file_number = c.file_number;
        vertex3D(0, 3, c.vertex_count, c.face_count, face, vertices, {}, {}, 0, 0.0f);
        // The stream is shared by the rows, so text written by one row would make the later ones
        // fail as well; the first failure is the one to look at.
        EXPECT_EQ(file_.str(), "");
    }
    EXPECT_TRUE(ui_->messages().empty());
}

TEST_F(MeshVrmlTest, ABadFaceIndexWritesNothingAndSaysSo) {
    const std::vector<float> vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    // Three vertices make 2 the last valid index, and the second face asks for 3. The first face
    // is valid, so an empty file shows that the indices are checked before the first line is
    // written.
    vertex3D(0, 3, 3, 2, std::vector<std::int32_t>{0, 1, 2, 0, 1, 3}, vertices, {}, {}, 0, 0.0f);
    EXPECT_EQ(file_.str(), "");
    ASSERT_EQ(ui_->messages().size(), 1u);
    EXPECT_EQ(ui_->messages()[0].rfind("Error in vertex3D: Subscript out of range", 0), 0u);
}

TEST_F(MeshVrmlTest, AFailedWriteIsShownAsTheMeshsError) {
    // With badbit set every insertion fails, but a string stream does not throw by default. The
    // failure shows only if the stream's state is looked at.
    file_.setstate(std::ios::badbit);
    const std::vector<float> vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    vertex3D(0, 3, 3, 1, std::vector<std::int32_t>{0, 1, 2}, vertices, {}, {}, 0, 0.0f);
    ASSERT_EQ(ui_->messages().size(), 1u);
    // The message carries the name of the mesh routine, and a failed write is reported once, not
    // once per line.
    EXPECT_EQ(ui_->messages()[0], "Error in vertex3D: Disk write failed");
}

} // namespace
