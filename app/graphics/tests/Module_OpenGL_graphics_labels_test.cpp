// Text labels: the order and senses of their turns in both conventions (a table
// of axis cases over glyph lists whose shapes show the turn), the gates, glyph
// codes above 127, the outline font made from Qt's font engine, and the VRML Text
// node as tovrmlx3d reads it.
#include "app/graphics/Module_OpenGL_graphics_labels.h"

#include <GL/gl.h>

#include <QImage>

#include <array>
#include <cmath>
#include <regex>

#include <gtest/gtest.h>

#include "app/graphics/tests/PrimitiveTestSupport.h"
#include "app/scene/OpenGL_fonts.h"

namespace {

namespace mog = Module_OpenGL_graphics;

constexpr std::uint8_t kStickX = 'X';    // a stick 3 em long along +x, 0.2 wide
constexpr std::uint8_t kStickY = 'Y';    // the same along +y
constexpr std::uint8_t kHighCode = 200;  // a stick along +x too, above 127

// A solid stick from (x0, y0, -0.1) to (x1, y1, 0.1): seen end-on it still
// shows its square cross-section.
void stick(float x0, float y0, float x1, float y1) {
    // The depth equals the 0.2 width, so a stick turned to point at the viewer still covers the
    // pixels around its origin. The turn cases rely on this to tell "end-on" from "not drawn".
    const float z0 = -0.1f, z1 = 0.1f;
    glBegin(GL_QUADS);
    const float faces[6][4][3] = {
        {{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}}, {{x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}},
        {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}}, {{x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}},
        {{x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}}, {{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}},
    };
    for (const auto& face : faces)
        for (const auto& v : face) glVertex3f(v[0], v[1], v[2]);
    glEnd();
}

// Glyph lists of test shapes: every code advances 1 em; three codes draw sticks.
class StickFont {
public:
    StickFont() {
        // One call reserves a contiguous block, which lets a glyph's list be found by adding its
        // code to a single base number.
        first_ = glGenLists(OpenGL::kGlyphListCount);
        for (std::int32_t code = OpenGL::kFirstGlyphCode; code <= OpenGL::kLastGlyphCode; ++code) {
            glNewList(first_ + static_cast<GLuint>(code - OpenGL::kFirstGlyphCode), GL_COMPILE);
            if (code == kStickX || code == kHighCode) stick(0.0f, -0.1f, 3.0f, 0.1f);
            if (code == kStickY) stick(-0.1f, 0.0f, 0.1f, 3.0f);
            // The move is compiled into the list, so calling a glyph shifts the modelview matrix
            // and the next glyph starts 1 em further on. Codes without a stick hold only this move
            // and act as blanks.
            glTranslatef(1.0f, 0.0f, 0.0f);
            glEndList();
        }
        lists_[0] = static_cast<std::int32_t>(first_);
    }
    // Deleting lists needs the GL context. Each test keeps its font as a local variable, so it is
    // gone before the fixture's TearDown runs.
    ~StickFont() { glDeleteLists(first_, OpenGL::kGlyphListCount); }
    const OpenGL::FontLists& lists() const { return lists_; }

private:
    GLuint first_ = 0;
    // Element 0 holds the number of the first list; 0 there means that no glyph lists exist, and
    // labels are then skipped.
    OpenGL::FontLists lists_{0};
};

class LabelGlTest : public primitive_test::PrimitiveGlTest {
protected:
    void SetUp() override {
        PrimitiveGlTest::SetUp();
        primitive_test::ortho_view(4.0);  // 32 pixels a unit, the origin at pixel (128, 128)
        // Pure red on a cleared view makes the red channel a plain test for "covered": 255 on a
        // stick and 0 elsewhere.
        glColor3f(1.0f, 0.0f, 0.0f);
    }
    // Converts view units to the nearest pixel: (2, 0) is read at (192, 128), and x = -2.2 gives
    // 57.6, read at column 58.
    int red_at(double x, double y) {
        return gl().pixel(static_cast<int>(std::lround(128 + 32 * x)), static_cast<int>(std::lround(128 + 32 * y)))[0];
    }
};

struct Spot {
    double x, y;
};

// Convention 0 takes the angles as turns about x, y and z, with the z turn reaching the glyphs
// first. Convention 1 turns the other way: angle 2 is about -z, and it reaches the glyphs after
// the turns of angles 1 and 3. Convention 1 also has lower limits below which an angle counts as
// not set, whereas convention 0 applies whatever it is given.
TEST_F(LabelGlTest, TurnsFollowTheChosenConvention) {
    StickFont font;
    const struct {
        const char* name;
        const char* text;
        std::int32_t convention;
        std::array<float, 3> angles;
        // The dark spots are where the stick would show if the order, the sense or a limit were
        // wrong. With x 90 and z 90, turning z first takes +x to +y and then to +z, so the stick
        // is seen end-on at the origin; turning x first would leave it lit at (0, 2). For -300
        // about -z the stick along +y ends 60 degrees clockwise, where the point 2 units out is
        // (1.73, 1.0).
        std::vector<Spot> lit, dark;
    } cases[] = {
        {"no turn", "X", 0, {0, 0, 0}, {{2, 0}}, {{0, 2}}},
        {"axis: z 90 takes +x to +y", "X", 0, {0, 0, 90}, {{0, 2}}, {{2, 0}, {0, -2}}},
        {"axis: y 90 takes +x to -z", "X", 0, {0, 90, 0}, {{0, 0}}, {{2, 0}, {-2, 0}}},
        {"axis: x then z, x 90 after z 90 stands it up", "X", 0, {90, 0, 90}, {{0, 0}}, {{0, 2}, {2, 0}}},
        {"axis: y then z, z 90 turns first", "X", 0, {0, 90, 90}, {{0, 2}}, {{2, 0}}},
        {"axis: no limits, x -200 applied", "Y", 0, {-200, 0, 0}, {{0, -2}}, {{0, 2}}},
        {"orientation: angle 2 is -z", "X", 1, {0, 90, 0}, {{0, -2}}, {{0, 2}, {2, 0}}},
        {"orientation: z after y, y turns first", "X", 1, {90, 90, 0}, {{0, 0}}, {{0, -2}, {2, 0}}},
        {"orientation: z after x, x turns first", "Y", 1, {0, 90, 90}, {{0, 0}}, {{2, 0}, {0, 2}}},
        {"orientation: angle 2 of -360 is unset", "Y", 1, {0, -360, 0}, {{0, 2}}, {{2, 0}}},
        {"orientation: angle 2 of -300 is applied", "Y", 1, {0, -300, 0}, {{1.73, 1.0}}, {{0, 2}}},
        {"orientation: angle 3 of -200 is unset", "Y", 1, {0, 0, -200}, {{0, 2}}, {{0, -2}}},
        {"orientation: angle 1 of -180 is unset", "X", 1, {-180, 0, 0}, {{2, 0}}, {{-2, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one framebuffer, so sticks left from an earlier case would light spots
        // that must be dark.
        gl().clear();
        mog::create_text_label(font.lists(), c.text, {0, 0, 0}, 1.0f, c.convention, c.angles);
        for (const Spot& s : c.lit) EXPECT_EQ(red_at(s.x, s.y), 255) << "lit at " << s.x << ", " << s.y;
        for (const Spot& s : c.dark) EXPECT_EQ(red_at(s.x, s.y), 0) << "dark at " << s.x << ", " << s.y;
    }
}

TEST_F(LabelGlTest, PositionSizeAndLeadingBlanksPlaceTheGlyphs) {
    StickFont font;
    // Two blanks advance 2 em before the stick; size 0.5 halves everything.
    mog::create_text_label(font.lists(), "  X", {-3.0f, 1.0f, 0.0f}, 0.5f, mog::kAxisAngles, {0, 0, 0});
    // The stick starts at -3 + 2 * 0.5 = -2 and ends 1.5 further on at -0.5, so the four x values
    // sit just outside and just inside its two ends. Its half width is 0.05, which leaves y = 1.1
    // dark.
    EXPECT_EQ(red_at(-2.2, 1.0), 0);
    EXPECT_EQ(red_at(-1.8, 1.0), 255);
    EXPECT_EQ(red_at(-0.6, 1.0), 255);
    EXPECT_EQ(red_at(-0.4, 1.0), 0) << "the stick is 1.5 long at size 0.5";
    EXPECT_EQ(red_at(-1.0, 1.1), 0) << "and 0.1 wide";
}

TEST_F(LabelGlTest, CodesAbove127CallTheirOwnGlyphLists) {
    StickFont font;
    // Where char is signed, code 200 is held as -56. The label has to read it as an unsigned byte,
    // or it would call a list far below the font's block.
    mog::create_text_label(font.lists(), std::string(1, static_cast<char>(kHighCode)), {0, 0, 0}, 1.0f,
                           mog::kAxisAngles, {0, 0, 0});
    EXPECT_EQ(red_at(2, 0), 255);
    // A control code shows as a blank: it advances, draws nothing, and calls no
    // list below the font's first.
    gl().clear();
    // Tab is code 9, below the first glyph code 32. Shown as a blank, it moves the stick to 1 ..
    // 4, so 0.5 stays dark and 1.5 is lit.
    mog::create_text_label(font.lists(), "\tX", {0, 0, 0}, 1.0f, mog::kAxisAngles, {0, 0, 0});
    EXPECT_EQ(red_at(0.5, 0), 0);
    EXPECT_EQ(red_at(1.5, 0), 255);
}

// Each call breaks one condition and leaves the others valid, so each gate has to stop its label
// alone. The last call breaks none and shows that the same arguments do draw.
TEST_F(LabelGlTest, NothingForAnEmptyTextNoSizeOrNoGlyphLists) {
    StickFont font;
    const OpenGL::FontLists none{0};
    mog::create_text_label(font.lists(), "", {0, 0, 0}, 1.0f, 0, {0, 0, 0});
    mog::create_text_label(font.lists(), "X", {0, 0, 0}, 0.0f, 0, {0, 0, 0});
    mog::create_text_label(font.lists(), "X", {0, 0, 0}, -1.0f, 0, {0, 0, 0});
    mog::create_text_label(none, "X", {0, 0, 0}, 1.0f, 0, {0, 0, 0});
    graphics::drawing_state().display_list_mode = 0;  // a conversion
    mog::create_text_label(font.lists(), "X", {0, 0, 0}, 1.0f, 0, {0, 0, 0});
    // Put back before the next gate is tried; otherwise the view condition would be hidden behind
    // this one.
    graphics::drawing_state().display_list_mode = -1;
    graphics::drawing_state().gl_view_dc = 0;
    mog::create_text_label(font.lists(), "X", {0, 0, 0}, 1.0f, 0, {0, 0, 0});
    EXPECT_EQ(red_at(1, 0), 0);
    // The list base is 0 in a fresh context and a drawn label changes it, so a value still at 0
    // shows that no call got as far as its glyphs, even ones that would leave no mark at the
    // tested pixel.
    GLint base = -1;
    glGetIntegerv(GL_LIST_BASE, &base);
    EXPECT_EQ(base, 0) << "no label ran";
    graphics::drawing_state().gl_view_dc = 1;
    mog::create_text_label(font.lists(), "X", {0, 0, 0}, 1.0f, 0, {0, 0, 0});
    glGetIntegerv(GL_LIST_BASE, &base);
    // With this base, a text's codes can serve as list numbers unchanged: code 32 reaches the
    // font's first list.
    EXPECT_EQ(base, font.lists()[0] - 32) << "the list base is left at the font's base - 32";
    // The base is context state and outlasts the label. Cleared here, it doesn't point into lists
    // that the font's destructor is about to delete.
    glListBase(0);
}

TEST(TextToAnsiCodesTest, CodesAreTheLowBytesFollowedByAZero) {
    // The 0xEE filling shows which elements are written: three codes and the zero, with the last
    // two untouched.
    std::vector<std::uint8_t> codes(6, 0xEE);
    EXPECT_EQ(mog::text_to_ansi_codes(codes, "A\xE9z"), 0);
    EXPECT_EQ(codes, (std::vector<std::uint8_t>{'A', 0xE9, 'z', 0, 0xEE, 0xEE}));
    // An empty text still writes its zero, over the 'A' from the call before.
    EXPECT_EQ(mog::text_to_ansi_codes(codes, ""), 0);
    EXPECT_EQ(codes[0], 0);
    std::vector<std::uint8_t> short_array(2);
    // Two codes and the closing zero need three elements, so an array of two is refused with an
    // exception and isn't grown.
    EXPECT_THROW(mog::text_to_ansi_codes(short_array, "ab"), std::out_of_range);
}

// The outline font of the view, made through Qt's font engine.
class OutlineFontTest : public primitive_test::PrimitiveGlTest {
protected:
    // The font goes first, while the context that owns its lists is still there.
    void TearDown() override {
        OpenGL::release_3d_font(lists_);
        PrimitiveGlTest::TearDown();
    }
    // The x advance a glyph list moves the origin by.
    double advance_of(std::uint8_t code) {
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        // Starting from the identity matrix, whatever translation is left after the call is the
        // glyph's own advance. The push and pop keep the caller's matrix.
        glLoadIdentity();
        // Calling the list also draws the glyph at the origin of the current view. A test that
        // counts pixels must do so before it asks for an advance, as the count of the back view
        // does.
        glCallList(static_cast<GLuint>(lists_[0] - 32 + code));
        std::array<GLdouble, 16> m{};
        glGetDoublev(GL_MODELVIEW_MATRIX, m.data());
        glPopMatrix();
        // OpenGL stores matrices by column, so element 12 is the x translation.
        return m[12];
    }
    OpenGL::FontLists lists_{0};
};

TEST_F(OutlineFontTest, EveryCodeFrom32To255HasAGlyphListThatAdvances) {
    // Create3dFont reports through this argument and 0 means success; starting at 99 proves that
    // it was written.
    std::int32_t status = 99;
    OpenGL::Create3dFont(1, lists_, "Arial", 36, 700, false, status);
    ASSERT_EQ(status, 0);
    ASSERT_GT(lists_[0], 0);
    for (std::int32_t code = 32; code <= 255; ++code)
        EXPECT_TRUE(glIsList(static_cast<GLuint>(lists_[0] - 32 + code))) << code;
    EXPECT_GT(advance_of(' '), 0.1);
    EXPECT_LT(advance_of('i'), advance_of('W'));
    EXPECT_GT(advance_of('W'), 0.5);
    EXPECT_LT(advance_of('W'), 1.5) << "advances are in em units";
    EXPECT_GT(advance_of(0xC9), 0.3) << "É, a Windows-1252 code above 127";
    // 0x81 has no character in Windows-1252. It must still have a list, or a text containing it
    // would lose the spacing of the glyphs after it.
    EXPECT_NEAR(advance_of(0x81), advance_of(' '), 1e-9) << "an undefined code advances as a blank";
}

TEST_F(OutlineFontTest, GlyphsAreSolidsFilledOnTheFrontAndExtrudedBackwards) {
    std::int32_t status = 99;
    OpenGL::Create3dFont(1, lists_, "Arial", 36, 700, false, status);
    ASSERT_EQ(status, 0);
    primitive_test::ortho_view(1.0);  // one em fills half the view
    glColor3f(1.0f, 1.0f, 1.0f);
    glEnable(GL_DEPTH_TEST);
    // "I": a bar from the baseline up to the cap height, seen from the front.
    mog::create_text_label(lists_, "I", {-0.2f, -0.5f, 0.0f}, 1.0f, mog::kAxisAngles, {0, 0, 0});
    // The bar of "I" stands in the middle of its advance. The label starts at x = -0.2, adding 1
    // moves the view's left edge to 0, and 128 pixels make one em, so bar_x is the bar's centre
    // column. Row 128 is 0.5 em above the baseline, and row 30 is about 0.27 em below it.
    const double advance = advance_of('I');
    const int bar_x = static_cast<int>((-0.2 + advance / 2 + 1.0) * 128);
    EXPECT_EQ(gl().pixel(bar_x, 128)[0], 255) << "the middle of the bar is filled";
    EXPECT_EQ(gl().pixel(bar_x, 30)[0], 0) << "below the baseline";
    // Seen edge-on from the side (turned 90 about y), the glyph is 0.1 em deep.
    gl().clear();
    // A turn of 90 about y lays the glyph's width along the line of sight and its depth along x,
    // so the lit pixels of one row measure the extrusion: 0.1 em is 12.8 pixels, give or take 3.
    mog::create_text_label(lists_, "I", {0.0f, -0.5f, 0.0f}, 1.0f, mog::kAxisAngles, {0, 90, 0});
    int depth_pixels = 0;
    for (int x = 0; x < gl().width(); ++x) depth_pixels += gl().pixel(x, 128)[0] > 0 ? 1 : 0;
    EXPECT_NEAR(depth_pixels, 0.1 * 128, 3);
    // Seen from behind with back faces culled, the back face is still there: it
    // is wound counter-clockwise as seen from its own side.
    gl().clear();
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Turned by 180 about y, the text runs towards -x, so the label starts at +0.2 to stay near
    // the middle of the view.
    mog::create_text_label(lists_, "I", {0.2f, -0.5f, 0.0f}, 1.0f, mog::kAxisAngles, {0, 180, 0});
    int back_pixels = 0;
    for (int x = 0; x < gl().width(); ++x) back_pixels += gl().pixel(x, 128)[0] > 0 ? 1 : 0;
    // The bar's width depends on the installed font, so the test only asks for between a quarter
    // and three quarters of the advance. A back face wound the wrong way would be culled and leave
    // the row empty.
    EXPECT_NEAR(back_pixels, advance_of('I') * 0.5 * 128, 0.25 * advance_of('I') * 128) << "the bar seen from behind";
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
}

// A contour of three points is a contour too: the triangular counter of "A" is
// left open between its crossbar and its apex.
TEST_F(OutlineFontTest, TheTriangularCounterOfAnAStaysOpen) {
    std::int32_t status = 99;
    OpenGL::Create3dFont(1, lists_, "Arial", 36, 700, false, status);
    ASSERT_EQ(status, 0);
    primitive_test::ortho_view(1.0);
    glColor3f(1.0f, 1.0f, 1.0f);
    mog::create_text_label(lists_, "A", {-0.5f, -0.5f, 0.0f}, 1.0f, mog::kAxisAngles, {0, 0, 0});
    // Up the middle of the glyph: the crossbar, the open counter, the apex.
    const int x = static_cast<int>((-0.5 + advance_of('A') / 2 + 1.0) * 128);
    int runs = 0;
    bool lit_below = false;
    for (int y = 0; y < gl().height(); ++y) {
        const bool lit = gl().pixel(x, y)[0] > 0;
        // Counts changes from dark to lit while going up the column, so the thickness of a stroke
        // doesn't matter. Crossbar and apex give 2; with the counter filled they would merge into
        // 1.
        if (lit && !lit_below) ++runs;
        lit_below = lit;
    }
    EXPECT_EQ(runs, 2);
}

TEST_F(OutlineFontTest, AFaceQtDoesNotKnowFallsBackToTheDefaultFace) {
    std::int32_t status = 99;
    // The name matches no face, yet the result must be a usable font with status 0, so callers
    // needn't handle an unknown name.
    OpenGL::Create3dFont(1, lists_, "Microsoft San Serif", 36, 700, false, status);
    EXPECT_EQ(status, 0);
    EXPECT_GT(lists_[0], 0);
}

TEST_F(OutlineFontTest, LabelsInTheOutlineFontPicture) {
    std::int32_t status = 99;
    OpenGL::Create3dFont(1, lists_, "Arial", 36, 700, false, status);
    ASSERT_EQ(status, 0);
    primitive_test::ortho_view(4.0);
    glColor3f(1.0f, 0.8f, 0.2f);
    mog::create_text_label(lists_, "Orvelle 3D", {-3.8f, 2.0f, 0.0f}, 0.9f, mog::kAxisAngles, {0, 0, 0});
    glColor3f(0.3f, 0.8f, 1.0f);
    // The escapes are single Windows-1252 bytes, the form labels take their text in, so this line
    // also draws glyphs from above 127.
    mog::create_text_label(lists_, "Caf\xE9 \"\xC5\" 128-255", {-3.8f, 0.0f, 0.0f}, 0.6f, mog::kAxisAngles,
                           {0, 0, 0});
    glColor3f(0.9f, 0.3f, 0.9f);
    mog::create_text_label(lists_, "turned 30", {-3.0f, -3.0f, 0.0f}, 0.6f, mog::kAxisAngles, {0, 0, 30});
    const QImage picture = gl().image();
    int lit = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) lit += qRed(picture.pixel(x, y)) > 0 ? 1 : 0;
    // Glyph shapes differ between installed fonts, so only a rough amount of ink is asserted. The
    // saved picture is there to be looked at.
    EXPECT_GT(lit, 2000);
    picture.save(QString(ORVELLE_BIN_DIR) + "/labels.png");
}

class LabelVrmlTest : public primitive_test::PrimitiveTextTest {
protected:
    std::string label_vrml(const std::string& text, std::array<float, 3> position, float size,
                           std::int32_t convention, std::array<float, 3> angles) {
        // vrml_of runs the call as an export and returns the text written, so the same
        // create_text_label is tested here without drawing.
        return primitive_test::vrml_of(
            [&] { mog::create_text_label(lists_, text, position, size, convention, angles); });
    }
    // The number only has to be other than 0, because the export skips a label whose font has no
    // lists, just as drawing does.
    OpenGL::FontLists lists_{500};  // the writer calls no list
};

TEST_F(LabelVrmlTest, ALabelIsATextNodeInATransform) {
    const std::string text = label_vrml("  Top of hole  ", {1.0f, 2.5f, -3.0f}, 2.0f, mog::kAxisAngles, {0, 0, 0});
    // The blanks at both ends are dropped here, although drawing keeps leading blanks as an
    // advance. The font size is 1.25 times the label size, 2.0 giving 2.5, and with all angles 0
    // there is no rotation line. Lines end in CR LF.
    EXPECT_EQ(text,
              "    Transform {\r\n"
              "      translation 1.0 2.5 -3.0 \r\n"
              "      children [\r\n"
              "            Shape {\r\n"
              "              geometry Text {\r\n"
              "                string  \"Top of hole\"\r\n"
              "                fontStyle FontStyle {\r\n"
              "                  size 2.5\r\n"
              "                }\r\n"
              "              }\r\n"
              "            }\r\n"
              "      ]\r\n"
              "    }\r\n");
    primitive_test::expect_tovrmlx3d_reads(text);
}

TEST_F(LabelVrmlTest, QuotesAndBackslashesAreEscapedAndHighCodesWrittenAsUtf8) {
    const std::string text = label_vrml("say \"hi\" \\ Caf\xE9", {0, 0, 0}, 1.0f, mog::kAxisAngles, {0, 0, 0});
    // A backslash goes before each quote and each backslash, since either would otherwise end or
    // alter the VRML string. The single byte 0xE9 becomes the two UTF-8 bytes C3 A9.
    EXPECT_NE(text.find("string  \"say \\\"hi\\\" \\\\ Caf\xC3\xA9\"\r\n"), std::string::npos) << text;
    const auto parse = primitive_test::expect_tovrmlx3d_reads(text);
    EXPECT_NE(parse.rewritten.find("Caf\xC3\xA9"), std::string::npos) << parse.rewritten;
}

TEST_F(LabelVrmlTest, OneTurnIsWrittenInRadiansWithItsSign) {
    const std::string text = label_vrml("x", {0, 0, 0}, 1.0f, mog::kAxisAngles, {30, 0, 0});
    // 30 degrees are pi / 6 = 0.5235987756. Numbers are written without the zero before the point,
    // and a blank takes the place of the minus sign, hence the two spaces.
    EXPECT_NE(text.find("      rotation 1 0 0  .5235987756"), std::string::npos) << text;
    const std::string minus = label_vrml("x", {0, 0, 0}, 1.0f, mog::kAxisAngles, {0, 0, -45});
    EXPECT_NE(minus.find("      rotation 0 0 1 -.785398163"), std::string::npos) << minus;
    const std::string oriented = label_vrml("x", {0, 0, 0}, 1.0f, 1, {0, 90, 0});
    // In convention 1 angle 2 turns about -z, so +90 is written as a negative angle about +z.
    EXPECT_NE(oriented.find("      rotation 0 0 1 -1.5707963"), std::string::npos) << oriented;
    primitive_test::expect_tovrmlx3d_reads(text + minus + oriented);
}

// The direction of v turned by the rotation (axis, angle) (Rodrigues' formula).
std::array<double, 3> turned(std::array<double, 3> axis, double angle, std::array<double, 3> v) {
    // The axis must have length 1, or the result is scaled. For axis (0, 0, 1), an angle of pi / 2
    // and v = (1, 0, 0), d is 0 and the cross product k is (0, 1, 0), so the result is (0, 1, 0).
    const double c = std::cos(angle), s = std::sin(angle);
    const double d = axis[0] * v[0] + axis[1] * v[1] + axis[2] * v[2];
    const std::array<double, 3> k{axis[1] * v[2] - axis[2] * v[1], axis[2] * v[0] - axis[0] * v[2],
                                  axis[0] * v[1] - axis[1] * v[0]};
    std::array<double, 3> r{};
    for (int i = 0; i < 3; ++i) r[i] = v[i] * c + k[i] * s + axis[i] * d * (1 - c);
    return r;
}

// One axis and angle can be written in several ways, so the test compares where the rotation takes
// +x and +y, which settles it completely. For 30, 0, 45 the z turn takes +x to (0.707, 0.707, 0),
// and the x turn then splits the y part into 0.612 and 0.354.
TEST_F(LabelVrmlTest, SeveralTurnsAreWrittenAsTheOneRotationTheyMake) {
    const std::regex rotation_line("\r\n      rotation (\\S+) (\\S+) (\\S+) +(\\S+)\r\n");
    const struct {
        const char* name;
        std::int32_t convention;
        std::array<float, 3> angles;
        std::array<double, 3> x_goes_to, y_goes_to;
    } cases[] = {
        {"axis 30, 0, 45", 0, {30, 0, 45}, {0.70710678, 0.61237244, 0.35355339}, {-0.70710678, 0.61237244, 0.35355339}},
        {"axis 90, 0, 90", 0, {90, 0, 90}, {0, 0, 1}, {-1, 0, 0}},
        {"orientation 90, 90, 0", 1, {90, 90, 0}, {0, 0, 1}, {1, 0, 0}},
        {"orientation 0, 90, 90", 1, {0, 90, 90}, {0, -1, 0}, {0, 0, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = label_vrml("x", {0, 0, 0}, 1.0f, c.convention, c.angles);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(text, m, rotation_line)) << text;
        // The match begins with CR LF and six blanks, so its word "rotation" starts at offset 8.
        // Searching from offset 10 passes that word and would find only a second one.
        EXPECT_EQ(text.find("rotation", m.position(0) + 10), std::string::npos) << "one rotation only";
        const std::array<double, 3> axis{std::stod(m[1]), std::stod(m[2]), std::stod(m[3])};
        const double angle = std::stod(m[4]);
        const auto x = turned(axis, angle, {1, 0, 0});
        const auto y = turned(axis, angle, {0, 1, 0});
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(x[i], c.x_goes_to[i], 1e-6) << "x, component " << i;
            EXPECT_NEAR(y[i], c.y_goes_to[i], 1e-6) << "y, component " << i;
        }
        primitive_test::expect_tovrmlx3d_reads(text);
    }
}

TEST_F(LabelVrmlTest, SkippedLabelsWriteNothing) {
    EXPECT_EQ(label_vrml("", {0, 0, 0}, 1.0f, 0, {0, 0, 0}), "");
    EXPECT_EQ(label_vrml("x", {0, 0, 0}, 0.0f, 0, {0, 0, 0}), "");
    // Sets the shared member to "no font" for the last call. The text and size are valid there, so
    // the missing lists alone must keep the export empty.
    lists_[0] = 0;
    EXPECT_EQ(label_vrml("x", {0, 0, 0}, 1.0f, 0, {0, 0, 0}), "");
}

} // namespace
