// Texture binding and textured meshes on the shared GL ground: a style's texture
// is made and uploaded once and read back as uploaded; transparent entries are
// discarded by the alpha test; a table never built makes no texture; luminance and
// RGB images; a textured mesh drawn through vertex arrays or immediate mode reads
// back the texels at known places and leaves no client array enabled; a corner
// that names no vertex draws nothing; and the VRML text, exact for the worked
// example and read back by tovrmlx3d for each form.
#include "app/items/Module_OpenGL_textures.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <functional>
#include <sstream>

#include "app/graphics/Module_output_VRML_defs.h"
#include "app/graphics/tests/TestPictures.h"
#include "app/graphics/tests/VrmlParseCheck.h"
#include "app/items/OpenGL_display_list.h"
#include "app/scene/DrawingState.h"
#include "platform/ScriptedUiServices.h"
#include "testsupport/OffscreenGl.h"
#include "testsupport/TempDir.h"

namespace {

using namespace Module_OpenGL_textures;

// Red, green, blue, white: a colour table of four opaque entries.
TextureStyle four_colour_style() {
    // The table holds four bytes per entry, red, green, blue and alpha, so NumColours = 4 needs 16
    // bytes, and the alpha of entry i lies at index 4 * i + 3.
    TextureStyle style;
    style.Kind = TextureStyle::kColourTexture;
    style.NumColours = 4;
    style.TextureColours = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    style.Colours = style.TextureColours;
    return style;
}

// Stretches x and y from 0 to 1 over the whole viewport, so a place in the mesh is the same
// fraction of the picture. Lighting and depth test are off and the colour is white, so that
// texels, which GL by default multiplies by the current colour, arrive unchanged.
void unit_square_view() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, 1.0, 0.0, 1.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glColor3f(1, 1, 1);
}

// The unit square as two triangles, texture s running with x (and t with y).
struct SquareMesh {
    // Corners run counter-clockwise from the origin: (0,0), (1,0), (1,1), (0,1). The first face
    // fills the half below the diagonal and the second the half above it, which is why the tests
    // probe one point on each side.
    std::vector<float> vertices{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    std::vector<float> normals{0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    std::vector<int32_t> faces{0, 1, 2, 0, 2, 3};
    std::vector<float> s{0, 1, 1, 0};
    std::vector<float> st{0, 0, 1, 0, 1, 1, 0, 1};
};

// Ground for the tests that draw with real GL. It sets the drawing state and display options that
// the mesh draw reads, offers readback helpers, and undoes the GL state each test leaves behind.
class TexturesGlTest : public testsupport::GlTest {
protected:
    platform::ScopedScriptedUi ui;
    // These are process-wide settings. The scoped values put test settings in place for the life
    // of the fixture, so that one test's choice of drawing path does not carry over to the next.
    testsupport::ScopedValue<std::intptr_t> ready{graphics::drawing_state().gl_view_dc, 1};
    testsupport::ScopedValue<int16_t> arrays{Module_output_VRML_defs::display_options().vertex_array, -1};
    // A limit of 0 means no limit on the vertex count, so the vertex_array option alone chooses
    // the path.
    testsupport::ScopedValue<int32_t> array_max{Module_output_VRML_defs::display_options().vertex_array_max, 0};

    // Unbinds and disables what the binds switched on, so the next test can check the enable flags
    // from a known start. The base class teardown comes last, after the GL calls made here.
    void TearDown() override {
        glBindTexture(GL_TEXTURE_1D, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_1D);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
        glDisable(GL_ALPHA_TEST);
        OpenGL_display_list::reset_state();
        testsupport::GlTest::TearDown();
    }

    std::vector<uint8_t> texture_1d_image(int width) {
        // GL writes as many texels as the bound texture holds, whatever the size of the buffer.
        // The width passed in must therefore be the texture's own, or the read runs past the end.
        std::vector<uint8_t> texels(static_cast<size_t>(4 * width), 0);
        glGetTexImage(GL_TEXTURE_1D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        return texels;
    }

    // Red, green and blue of the pixel at the middle of column band `band` of `bands`.
    std::array<int, 3> band_colour(int band, int bands) {
        // With 4 bands in a picture 200 wide, band 1 is read at 3 * 200 / 8 = 75, the middle of 50
        // to 100. Multiplying before dividing keeps the integer rounding small.
        const int x = (2 * band + 1) * gl().width() / (2 * bands);
        const auto p = gl().pixel(x, gl().height() / 2);
        return {p[0], p[1], p[2]};
    }
};

// Within a few steps of the expected colour: the pixel centres lie a fraction of a
// texel away from the texel centres, and the filter is linear.
testing::AssertionResult near_colour(const std::array<int, 3>& got, const std::array<int, 3>& want) {
    // Each channel may differ by up to 4 steps of 255. The failure text shows both colours whole,
    // not just the channel that differed.
    for (int c = 0; c < 3; ++c)
        if (std::abs(got[c] - want[c]) > 4)
            return testing::AssertionFailure() << "got " << got[0] << "," << got[1] << "," << got[2] << " for "
                                               << want[0] << "," << want[1] << "," << want[2];
    return testing::AssertionSuccess();
}

TEST_F(TexturesGlTest, ColourTextureIsMadeOnceAndUploadedOnce) {
    TextureStyle style = four_colour_style();
    int32_t name = 0;
    // Blending is switched off beforehand, so the check below shows whether the bind itself
    // touched it.
    glDisable(GL_BLEND);
    bind_colour_texture_1d(name, style);
    ASSERT_GT(name, 0);
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_1D), GL_TRUE);
    EXPECT_EQ(glIsEnabled(GL_BLEND), GL_FALSE) << "no transparent entries: blending is left as it was";
    // The readback has four bytes per texel, the same layout as the table, so the two can be
    // compared directly.
    EXPECT_EQ(texture_1d_image(4), style.TextureColours);

    const int32_t first = name;
    const std::vector<uint8_t> uploaded = style.TextureColours;
    // The table now differs from what GL holds. If the second bind uploaded again, the readback
    // would be sixteen nines and not the saved copy.
    style.TextureColours.assign(16, 9);  // a later bind does not upload again
    bind_colour_texture_1d(name, style);
    EXPECT_EQ(name, first);
    EXPECT_EQ(texture_1d_image(4), uploaded);
    OpenGL_display_list::delete_texture(name);
    // Deleting also sets the caller's variable back to 0, so the stale name cannot be taken for a
    // live texture by a later bind.
    EXPECT_EQ(name, 0);
}

TEST_F(TexturesGlTest, ATableNeverBuiltMakesNoTexture) {
    TextureStyle style;
    style.Kind = TextureStyle::kColourTexture;
    style.NumColours = 4;  // no TextureColours
    int32_t name = 0;
    // The failure must come before any lasting effect: no name is handed out and texturing stays
    // off. A name left behind here would make later binds skip the upload, as a bind with an
    // existing name does.
    EXPECT_THROW(bind_colour_texture_1d(name, style), std::out_of_range);
    EXPECT_EQ(name, 0);
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_1D), GL_FALSE);
    // Once the table exists the next bind makes the texture.
    style.TextureColours = four_colour_style().TextureColours;
    bind_colour_texture_1d(name, style);
    EXPECT_GT(name, 0);
    OpenGL_display_list::delete_texture(name);
}

TEST_F(TexturesGlTest, TransparentEntriesAreDiscardedByTheAlphaTest) {
    TextureStyle style = four_colour_style();
    // Index 3 is the alpha byte of entry 0 and index 7 that of entry 1. The colour bytes keep
    // their red and green, so a failed discard would show in the picture.
    style.TextureColours[3] = 0;   // entry 0 transparent
    style.TextureColours[7] = 0;   // entry 1 transparent
    // The flag makes the bind switch on blending and the alpha test. The opaque style in the
    // earlier test leaves it unset, and blending is left alone there.
    style.TransparentColours = -1;
    // The cleared picture is the black that the transparent bands must still show, so it has to be
    // cleared before the draw.
    gl().clear();
    unit_square_view();
    int32_t name = 0;
    bind_colour_texture_1d(name, style);
    EXPECT_EQ(glIsEnabled(GL_ALPHA_TEST), GL_TRUE);
    EXPECT_EQ(glIsEnabled(GL_BLEND), GL_TRUE);
    SquareMesh m;
    m.s = {0.0f, 1.0f, 1.0f, 0.0f};
    // The counts say 3 corners per face, 4 vertices and 2 faces. The last argument, 1, asks for a
    // textured mesh.
    vertex_tex_1D(ThreeD_Graphic_Item{}, 0, 3, 4, 2, m.faces, m.vertices, m.normals, m.s, 1);
    // Entries 0 and 1 cover the left half: nothing drawn there; blue and white to the right.
    EXPECT_EQ(band_colour(0, 4), (std::array<int, 3>{0, 0, 0}));
    // The middles of the four bands lie at s = 0.125, 0.375, 0.625 and 0.875. Those are the texel
    // centres of a texture four wide, where the linear filter gives one entry almost unmixed.
    EXPECT_EQ(band_colour(1, 4), (std::array<int, 3>{0, 0, 0}));
    EXPECT_TRUE(near_colour(band_colour(2, 4), {0, 0, 255}));
    EXPECT_TRUE(near_colour(band_colour(3, 4), {255, 255, 255}));
    OpenGL_display_list::delete_texture(name);
}

TEST_F(TexturesGlTest, ColourTexturedMeshShowsItsTexelsThroughEitherPath) {
    const TextureStyle style = four_colour_style();
    QImage pictures[2];
    // Pass 0 draws through vertex arrays and pass 1 corner by corner. Both must match the expected
    // colours and then each other.
    for (int path = 0; path < 2; ++path) {
        SCOPED_TRACE(path == 0 ? "vertex arrays" : "immediate mode");
        Module_output_VRML_defs::display_options().vertex_array = path == 0 ? -1 : 0;
        gl().clear();
        unit_square_view();
        int32_t name = 0;
        bind_colour_texture_1d(name, style);
        SquareMesh m;
        // Compiled into a display list, as the item compiler does, and called.
        const GLuint list = glGenLists(1);
        // GL_COMPILE records without drawing, so nothing appears until glCallList. Client array
        // switches are not recorded but act at once, so the checks after glEndList see what the
        // mesh draw left enabled.
        glNewList(list, GL_COMPILE);
        vertex_tex_1D(ThreeD_Graphic_Item{}, 0, 3, 4, 2, m.faces, m.vertices, m.normals, m.s, 1);
        glEndList();
        EXPECT_EQ(glIsEnabled(GL_VERTEX_ARRAY), GL_FALSE);
        EXPECT_EQ(glIsEnabled(GL_NORMAL_ARRAY), GL_FALSE);
        EXPECT_EQ(glIsEnabled(GL_TEXTURE_COORD_ARRAY), GL_FALSE);
        glCallList(list);
        glDeleteLists(list, 1);
        EXPECT_TRUE(near_colour(band_colour(0, 4), {255, 0, 0}));
        EXPECT_TRUE(near_colour(band_colour(1, 4), {0, 255, 0}));
        EXPECT_TRUE(near_colour(band_colour(2, 4), {0, 0, 255}));
        EXPECT_TRUE(near_colour(band_colour(3, 4), {255, 255, 255}));
        // The picture is taken before the texture is deleted and before the next pass clears the
        // view.
        pictures[path] = gl().image();
        OpenGL_display_list::delete_texture(name);
    }
    // Compared exactly, without the tolerance used for single colours: both paths send the same
    // corners, so every pixel has to agree.
    EXPECT_EQ(pictures[0], pictures[1]);
    EXPECT_TRUE(graphics_test::save_picture(pictures[0], "textured_colour_mesh.png"));
    // Neither path may have reported an error on the way.
    EXPECT_TRUE(ui->messages().empty());
}

TEST_F(TexturesGlTest, ImageTexturedMeshShowsTheImageFirstRowAtTheBottom) {
    ThreeD_Graphic_Item item;
    // A 2 x 2 RGB image at byte 11 of the item's bytes: red, green / blue, white.
    item.BinaryData.assign(10, 0);
    const std::vector<uint8_t> pixels{255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    // Ten filler bytes come first, so the first pixel is at index 10 of the vector.
    item.BinaryData.insert(item.BinaryData.end(), pixels.begin(), pixels.end());
    TextureStyle style;
    style.Kind = TextureStyle::kImageTexture;
    style.ImageComponents = 3;
    style.ImageWidth = style.ImageHeight = 2;
    // The start position counts from 1: byte 11 is index 10, just after the filler. A start taken
    // as an index would drop the first red byte and shift all the colours.
    int32_t start = 11;

    gl().clear();
    unit_square_view();
    int32_t name = 0;
    bind_image_texture_2d(name, style, start, item.BinaryData);
    ASSERT_GT(name, 0);
    std::vector<uint8_t> back(12);
    // Rows of two RGB pixels are 6 bytes long. With GL's default alignment of 4 each row would
    // start on a multiple of 4, so the second would begin at byte 8 and end at 14, beyond the 12
    // bytes of the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, back.data());
    EXPECT_EQ(back, pixels);
    SquareMesh m;
    vertex_tex_2D(0, 3, 4, 2, m.faces, m.vertices, m.normals, m.st, 1);
    const int w = gl().width(), h = gl().height();
    // Rows count from the bottom here, as in GL, so h / 4 lies in the lower half of the picture.
    const auto at = [&](int x, int y) {
        const auto p = gl().pixel(x, y);
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    // A quarter and three quarters of the way across are the texel centres of an image two wide,
    // so each probe sees one pixel of the image with hardly any mixing.
    EXPECT_TRUE(near_colour(at(w / 4, h / 4), {255, 0, 0}));              // first row, first pixel
    EXPECT_TRUE(near_colour(at(3 * w / 4, h / 4), {0, 255, 0}));
    EXPECT_TRUE(near_colour(at(w / 4, 3 * h / 4), {0, 0, 255}));          // second row
    EXPECT_TRUE(near_colour(at(3 * w / 4, 3 * h / 4), {255, 255, 255}));
    EXPECT_TRUE(graphics_test::save_picture(gl().image(), "textured_image_mesh.png"));
    OpenGL_display_list::delete_texture(name);
}

TEST_F(TexturesGlTest, LuminanceImagesTakeOneBytePerPixel) {
    // Two rows of three pixels at one byte each need exactly these 6 bytes. The start is 1, the
    // very first byte.
    const std::vector<uint8_t> bytes{10, 200, 30, 40, 250, 60};
    TextureStyle style;
    style.Kind = TextureStyle::kImageTexture;
    style.ImageComponents = 1;
    style.ImageWidth = 3;
    style.ImageHeight = 2;
    int32_t start = 1, name = 0;
    bind_image_texture_2d(name, style, start, bytes);
    std::vector<uint8_t> back(6);
    // Rows are 3 bytes long, which the default alignment of 4 would pad, so the readback would not
    // fit in 6 bytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, back.data());
    EXPECT_EQ(back, bytes);
    OpenGL_display_list::delete_texture(name);

    // Pixels reaching beyond the item's bytes make no texture.
    style.ImageHeight = 3;
    name = 0;
    // Three rows of three pixels need 9 bytes and only 6 are there. The bind throws before it
    // gives out a name.
    EXPECT_THROW(bind_image_texture_2d(name, style, start, bytes), std::out_of_range);
    EXPECT_EQ(name, 0);
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), GL_FALSE);
}

// One wrong corner refuses the whole mesh, not just the face that holds it. Both drawing paths
// have to behave the same.
TEST_F(TexturesGlTest, ACornerNamingNoVertexDrawsNothing) {
    for (const int16_t va : {int16_t{-1}, int16_t{0}}) {
        Module_output_VRML_defs::display_options().vertex_array = va;
        gl().clear();
        unit_square_view();
        SquareMesh m;
        // Index 4 is the middle corner of the second triangle, and the mesh has only vertices 0 to
        // 3. The first triangle stays valid.
        m.faces[4] = 7;
        vertex_tex_1D(ThreeD_Graphic_Item{}, 0, 3, 4, 2, m.faces, m.vertices, m.normals, m.s, 0);
        // This point lies below the diagonal, in the valid first triangle. It must stay black,
        // which shows that the corners are checked before anything is drawn.
        EXPECT_EQ(gl().pixel(gl().width() / 2, gl().height() / 4)[0], 0);
        EXPECT_EQ(glIsEnabled(GL_VERTEX_ARRAY), GL_FALSE);
    }
    // One message for each pass of the loop, so a mesh is reported once whichever path it takes.
    ASSERT_EQ(ui->messages().size(), 2u);
    EXPECT_EQ(ui->messages()[0], "Error in vertex_tex_1D: face corner 7 names no vertex of 4");
}

// Tables that do not hold what the draw reads, or a corner naming no vertex at
// either end of the face table: a message, and nothing reaches the picture.
TEST_F(TexturesGlTest, MeshTablesThatCannotBeDrawnAreRefused) {
    // Each case takes a good mesh, spoils one table, and names the end of the message it expects.
    struct Case {
        const char* what;
        std::function<void(SquareMesh&)> spoil;
        const char* message;
    };
    // The call asks for 2 faces of 3 corners and 4 vertices, so it needs 6 face entries, 12 vertex
    // numbers, 12 normal numbers and 4 texture positions. Each of the first four cases falls just
    // short of one of these. The last two spoil the first and the last corner, so a check that
    // skips either end is caught.
    const std::vector<Case> cases = {
        {"face table short of its faces", [](SquareMesh& m) { m.faces.resize(5); }, "Subscript out of range"},
        {"normals short of the vertices", [](SquareMesh& m) { m.normals.resize(9); }, "Subscript out of range"},
        {"vertices short of their count", [](SquareMesh& m) { m.vertices.resize(9); }, "Subscript out of range"},
        {"coordinates short of the vertices", [](SquareMesh& m) { m.s.resize(3); }, "Subscript out of range"},
        {"first corner names no vertex", [](SquareMesh& m) { m.faces[0] = 9; }, "face corner 9 names no vertex of 4"},
        {"last corner is negative", [](SquareMesh& m) { m.faces[5] = -1; }, "face corner -1 names no vertex of 4"},
    };
    for (const int16_t va : {int16_t{-1}, int16_t{0}})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (va ? " through arrays" : " one by one"));
            Module_output_VRML_defs::display_options().vertex_array = va;
            // Messages pile up in the scripted services, so they are cleared to let the comparison
            // below see this case alone.
            ui->calls.clear();
            gl().clear();
            unit_square_view();
            // A new mesh for every case, so that one case's damage does not reach the next.
            SquareMesh m;
            c.spoil(m);
            vertex_tex_1D(ThreeD_Graphic_Item{}, 0, 3, 4, 2, m.faces, m.vertices, m.normals, m.s, 1);
            // One point in each triangle, (1/4, 3/4) above the diagonal and (3/4, 1/4) below it,
            // so a mesh drawn by half is noticed too.
            for (const auto& [x, y] : {std::pair{1, 3}, std::pair{3, 1}})
                EXPECT_EQ(gl().pixel(x * gl().width() / 4, y * gl().height() / 4)[0], 0);
            EXPECT_EQ(ui->messages(), std::vector<std::string>{std::string("Error in vertex_tex_1D: ") + c.message});
        }
}

// These meshes are passed over by their counts alone. The tables themselves are whole, so only the
// numbers given to the draw decide.
TEST_F(TexturesGlTest, GatesOfTheMeshDraw) {
    struct Case {
        const char* what;
        int32_t corners, vertices, faces;
        bool drawn;
    };
    // At least three vertices and one face are needed, and exactly three corners per face are
    // drawn on screen. Four corners are refused here although the VRML text further down writes
    // such faces whole.
    const std::vector<Case> cases = {
        {"a whole mesh", 3, 4, 2, true},
        {"two vertices", 3, 2, 1, false},
        {"no face", 3, 4, 0, false},
        {"four corners per face are not drawn", 4, 4, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gl().clear();
        unit_square_view();
        SquareMesh m;
        // Drawn without a texture in the current white, so red is 255 where the mesh appears and 0
        // where it does not. The probe lies in the first triangle, which even a mesh of one face
        // would cover.
        vertex_tex_2D(-1, c.corners, c.vertices, c.faces, m.faces, m.vertices, m.normals, m.st, 0);
        EXPECT_EQ(gl().pixel(3 * gl().width() / 4, gl().height() / 4)[0] == 255, c.drawn);
    }
}

// The limit itself still counts as within: 1000 vertices use arrays and 1001 do not. A limit of 0
// lifts the bound, and vertex_array = 0 turns arrays off even for a single vertex.
TEST(TexturedMeshes, VertexArraysUpToTheLimit) {
    auto& options = Module_output_VRML_defs::display_options();
    testsupport::ScopedValue<int16_t> arrays{options.vertex_array, -1};
    testsupport::ScopedValue<int32_t> max{options.vertex_array_max, 1000};
    EXPECT_TRUE(uses_vertex_arrays(1000));
    EXPECT_FALSE(uses_vertex_arrays(1001));
    options.vertex_array_max = 0;
    EXPECT_TRUE(uses_vertex_arrays(5000000));
    options.vertex_array = 0;
    EXPECT_FALSE(uses_vertex_arrays(1));
}

// ---- VRML text ---------------------------------------------------------------------

class TexturedVrmlTest : public ::testing::Test {
protected:
    platform::ScopedScriptedUi ui;
    std::ostringstream file;
    void SetUp() override {
        // The reset comes first, since it would otherwise wipe out the settings that follow.
        graphics::reset_drawing_state();
        auto& s = graphics::drawing_state();
        s.gl_view_dc = 1;
        s.display_list_mode = 0;
        s.output_file_number = 1;
        // The drawing state keeps a bare pointer to the fixture's own stream and does not own it.
        s.output_file = &file;
    }
    void TearDown() override {
        // Needed so that the shared state does not keep pointing at the stream once the fixture is
        // gone. The second reset drops the texture slots that tests have filled.
        graphics::reset_drawing_state();
        OpenGL_display_list::reset_state();
    }
};

TEST_F(TexturedVrmlTest, UntexturedMeshInTheCurrentColour) {
    graphics::drawing_state().current_colour = {1.0f, 0.5f, 0.0f, 0.0f};
    // The coordinates are picked for their text forms: whole numbers stand without a decimal
    // point, 1.5 keeps its one digit, and -0.25 loses the leading zero to become -.25. Colours, by
    // contrast, always show four decimals here.
    const std::vector<float> vertices{0, 0, 0, 2, 0, 0, 1.5f, -0.25f, 100};
    const std::vector<int32_t> faces{0, 1, 2};
    // Normals and texture positions are empty. The text path accepts this and writes normal NULL,
    // while the screen path refuses a mesh whose normals are short.
    vertex_tex_2D(-1, 3, 3, 1, faces, vertices, {}, {}, 0);
    // The face appears twice, as 2,1,0 and as 0,1,2. With solid TRUE a viewer may leave out faces
    // seen from behind, so the reversed copy keeps the surface visible from both sides. Lines end
    // in CR LF, and the last entry of each list has no comma.
    const std::string expected =
        "    DEF XYZ Shape {\r\n"
        "      appearance Appearance {\r\n"
        "        material Material {\r\n"
        "          ambientIntensity 1\r\n"
        "          diffuseColor 1.0000 0.5000 0.0000 \r\n"
        "          specularColor 0.15 0.15 0.15\r\n"
        "          emissiveColor 0 0 0\r\n"
        "          shininess 0.25\r\n"
        "          transparency 0.0000 \r\n"
        "        }\r\n"
        "        texture NULL\r\n"
        "        textureTransform NULL\r\n"
        "      }\r\n"
        "      geometry IndexedFaceSet {\r\n"
        "        coord Coordinate {\r\n"
        "          point [\r\n"
        "           0 0 0,\r\n"
        "           2 0 0,\r\n"
        "           1.5 -.25 100\r\n"
        "          ]\r\n"
        "        }\r\n"
        "        coordIndex [ \r\n"
        "          2,1,0,-1,\r\n"
        "          0,1,2,-1\r\n"
        "        ]\r\n"
        "      colorIndex []\r\n"
        "      normal NULL\r\n"
        "      creaseAngle 1\r\n"
        "      solid TRUE\r\n"
        "      }\r\n"
        "    }\r\n";
    EXPECT_EQ(file.str(), expected);
    const auto parsed = graphics_test::parse_vrml_nodes(file.str());
    // Without the converter there is nothing to judge the syntax by, so its absence stops the test
    // rather than letting it pass unchecked.
    ASSERT_TRUE(parsed.ran) << "tovrmlx3d (view3dscene) is needed";
    EXPECT_EQ(parsed.complaints, "");
    EXPECT_NE(parsed.rewritten.find("IndexedFaceSet"), std::string::npos);
}

TEST_F(TexturedVrmlTest, ColourTexturedMeshCarriesItsTextureColoursPerVertex) {
    // The item finds its colours through the shared texture slots: ItemTextureIndex below is 3, so
    // the style has to be put in slot 3 before the draw.
    TextureStyle& style = OpenGL_display_list::state().textures[3];
    style = four_colour_style();
    style.InUse = 1;
    ThreeD_Graphic_Item item;
    item.Name = "Surface";
    item.ChildOf = 0;
    item.ItemTextureIndex = 3;
    const std::vector<float> vertices{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0.5f};
    const std::vector<int32_t> faces{0, 1, 2, 0, 2, 3};
    // The positions are spread so that the four vertices land on entries 0, 1, 2 and 3 in turn. A
    // mix-up of vertices or entries would change the order of the colours below.
    const std::vector<float> s{0.0f, 0.34f, 0.67f, 1.0f};
    vertex_tex_1D(item, -1, 3, 4, 2, faces, vertices, {}, s, 1);
    const std::string text = file.str();
    // The textured mesh glows in full white, where the untextured one has an emissive colour of 0
    // 0 0.
    EXPECT_NE(text.find("          emissiveColor 1 1 1\r\n"), std::string::npos);
    EXPECT_NE(text.find("        color Color {\r\n          color [\r\n"
                        "           1.0000 0.0000 0.0000 ,\r\n"
                        "           0.0000 1.0000 0.0000 ,\r\n"
                        "           0.0000 0.0000 1.0000 ,\r\n"
                        "           1.0000 1.0000 1.0000 \r\n          ]\r\n"),
              std::string::npos)
        << text;
    const auto parsed = graphics_test::parse_vrml_nodes(text);
    ASSERT_TRUE(parsed.ran);
    EXPECT_EQ(parsed.complaints, "");
    EXPECT_NE(parsed.rewritten.find("Color"), std::string::npos);
}

TEST_F(TexturedVrmlTest, ImageTexturedMeshHasTheTexturedMaterialAndNoCoordinates) {
    const std::vector<float> vertices{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    const std::vector<int32_t> quads{0, 1, 2, 3};  // four corners: written whole
    const std::vector<float> st{0, 0, 1, 0, 1, 1, 0, 1};
    // The last argument asks for a texture, yet the text gets neither vertex colours nor texture
    // coordinates, only the textured material with its black diffuse colour.
    vertex_tex_2D(-1, 4, 4, 1, quads, vertices, {}, st, 1);
    const std::string text = file.str();
    EXPECT_NE(text.find("          diffuseColor 0 0 0\r\n"), std::string::npos);
    EXPECT_EQ(text.find("color Color"), std::string::npos);
    EXPECT_EQ(text.find("TextureCoordinate"), std::string::npos);
    // All four corners go into one face, again once reversed and once forward, with no split into
    // triangles.
    EXPECT_NE(text.find("          3,2,1,0,-1,\r\n          0,1,2,3,-1\r\n"), std::string::npos);
    const auto parsed = graphics_test::parse_vrml_nodes(text);
    ASSERT_TRUE(parsed.ran);
    EXPECT_EQ(parsed.complaints, "");
}

TEST_F(TexturedVrmlTest, AColourTheTextureCannotGiveRepeatsThePreviousOne) {
    TextureStyle& style = OpenGL_display_list::state().textures[2];
    style = four_colour_style();
    style.StretchMode = 2;  // equalised: a position of 2 has no level
    ThreeD_Graphic_Item item;
    item.Name = "Surface";
    item.ChildOf = 0;
    item.ItemTextureIndex = 2;
    const std::vector<float> vertices{0, 0, 0, 1, 0, 0, 1, 1, 0};
    const std::vector<int32_t> faces{0, 1, 2};
    // Vertex 0 has no colour and no earlier one to repeat, so it comes out black. Vertex 1 at
    // position 0 gets red, and vertex 2 fails again and repeats that red.
    const std::vector<float> s{2.0f, 0.0f, 2.0f};
    style.EqualisationTable.fill(0.0f);
    vertex_tex_1D(item, -1, 3, 3, 1, faces, vertices, {}, s, 1);
    EXPECT_NE(file.str().find("           0.0000 0.0000 0.0000 ,\r\n"
                              "           1.0000 0.0000 0.0000 ,\r\n"
                              "           1.0000 0.0000 0.0000 \r\n"),
              std::string::npos)
        << file.str();
    // One message for each of the two vertices whose colour could not be found. The mesh is still
    // written in spite of them.
    EXPECT_EQ(ui->messages().size(), 2u);
}

// A colour-textured mesh written to the file needs a texture position for each
// vertex; without them nothing is written.
TEST_F(TexturedVrmlTest, ColourTexturedMeshWithoutItsPositionsWritesNothing) {
    const std::vector<float> vertices{0, 0, 0, 1, 0, 0, 1, 1, 0};
    const std::vector<int32_t> faces{0, 1, 2};
    // Two positions for three vertices, one too few.
    const std::vector<float> s{0.0f, 0.5f};
    vertex_tex_1D(ThreeD_Graphic_Item{}, -1, 3, 3, 1, faces, vertices, {}, s, 1);
    // Not even the opening lines of the shape are there, so the check comes before the first write
    // and no half-written node is left in the file.
    EXPECT_EQ(file.str(), "");
    EXPECT_EQ(ui->messages(), std::vector<std::string>{"Error in vertex_tex_1D: Subscript out of range"});
    // Untextured, the same mesh needs none.
    ui->calls.clear();
    vertex_tex_1D(ThreeD_Graphic_Item{}, -1, 3, 3, 1, faces, vertices, {}, {}, 0);
    EXPECT_NE(file.str().find("coordIndex"), std::string::npos);
    EXPECT_TRUE(ui->messages().empty());
}

TEST_F(TexturedVrmlTest, NothingIsWrittenWhileDrawingOrWithoutAFile) {
    const std::vector<float> vertices{0, 0, 0, 1, 0, 0, 1, 1, 0};
    const std::vector<int32_t> faces{0, 1, 2};
    // Each condition is broken alone. First there is no file number while the stream is still
    // attached, so the number and not the pointer decides. Then the number is restored and
    // gl_view_dc is 0. Either one is enough to keep the file empty.
    graphics::drawing_state().output_file_number = 0;
    vertex_tex_2D(-1, 3, 3, 1, faces, vertices, {}, {}, 0);
    graphics::drawing_state().output_file_number = 1;
    graphics::drawing_state().gl_view_dc = 0;
    vertex_tex_2D(-1, 3, 3, 1, faces, vertices, {}, {}, 0);
    EXPECT_EQ(file.str(), "");
}

} // namespace
