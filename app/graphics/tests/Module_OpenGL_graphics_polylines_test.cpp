// Polylines: segments drawn with the vertical exaggeration, the texture value,
// and the IndexedLineSet with its wrapped index lines as tovrmlx3d reads it.
#include "app/graphics/Module_OpenGL_graphics_polylines.h"

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "app/graphics/tests/PrimitiveTestSupport.h"
#include "app/scene/WorldDisplay.h"
#include "testsupport/TempDir.h"

namespace {

namespace mog = Module_OpenGL_graphics;

// Sets up a view in which model units map to known pixels and a line is pure red, so one colour
// channel tells line from background.
class PolylineGlTest : public primitive_test::PrimitiveGlTest {
protected:
    void SetUp() override {
        PrimitiveGlTest::SetUp();
        // The vertical exaggeration lives in this shared state, so it is reset before and after
        // each test.
        view3d::reset_view_state();
        primitive_test::ortho_view(4.0);
        glColor3f(1.0f, 0.0f, 0.0f);
        glLineWidth(3.0f);  // lines on pixel edges still light the pixels read
    }
    void TearDown() override {
        glLineWidth(1.0f);
        view3d::reset_view_state();
        PrimitiveGlTest::TearDown();
    }
    int red_at(double x, double y) {
        // 32 pixels to the unit around pixel 128, matching the view set up above: x = -3 is column
        // 32, y = 2 is row 192.
        return gl().pixel(static_cast<int>(std::lround(128 + 32 * x)), static_cast<int>(std::lround(128 + 32 * y)))[0];
    }
};

TEST_F(PolylineGlTest, SegmentsJoinThePointsInOrder) {
    // An L: (-3, -2) to (1, -2) to (1, 2).
    const std::vector<float> points{-3, -2, 0, 1, -2, 0, 1, 2, 0};
    // A negative last argument means no texture value.
    mog::create_polyline(3, points, -1.0f);
    EXPECT_EQ(red_at(-1, -2), 255);
    EXPECT_EQ(red_at(1, 0), 255);
    // (-1, 0) is the middle of the line from the last point (1, 2) back to the first (-3, -2), so
    // a closed loop would light it.
    EXPECT_EQ(red_at(-1, 0), 0) << "the ends are not joined";
}

TEST_F(PolylineGlTest, HeightsAreDrawnWithTheVerticalExaggeration) {
    view3d::world_display().VerticalExaggeration = 2.0f;
    // Seen from the side (y up on the screen is the model's z).
    glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
    const std::vector<float> points{0, 0, 0.5f, 2, 0, 0.5f};
    mog::create_polyline(2, points, -1.0f);
    EXPECT_EQ(red_at(1, 1), 255) << "z 0.5 drawn at 1";
    // The unscaled height would be row 144; the line lies on row 160 and is only 3 pixels wide, so
    // it can't reach there.
    EXPECT_EQ(red_at(1, 0.5), 0);
}

TEST_F(PolylineGlTest, TheTextureCoordinateIsSetOnceForTheLine) {
    const auto coordinate = [] {
        std::array<float, 4> t{};
        glGetFloatv(GL_CURRENT_TEXTURE_COORDS, t.data());
        return t[0];
    };
    const std::vector<float> points{0, 0, 0, 1, 1, 0};
    // A value set beforehand shows whether the call touches the coordinate: -1 leaves 0.7
    // standing, while 0 counts as a real value and replaces it.
    glTexCoord1f(0.7f);
    mog::create_polyline(2, points, -1.0f);
    EXPECT_FLOAT_EQ(coordinate(), 0.7f);
    mog::create_polyline(2, points, 0.0f);
    EXPECT_EQ(coordinate(), 0.0f);
}

TEST_F(PolylineGlTest, OnePointDrawsNothingAndAShortArrayIsRefused) {
    const std::vector<float> points{0, 0, 0, 1, 1, 0};
    mog::create_polyline(1, points, -1.0f);
    EXPECT_EQ(red_at(0, 0), 0);
    // Three points need 9 floats and the array holds 6.
    EXPECT_THROW(mog::create_polyline(3, points, -1.0f), std::out_of_range);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "no batch left open";
}

class PolylineVrmlTest : public primitive_test::PrimitiveTextTest {
protected:
    void TearDown() override {
        view3d::reset_view_state();
        PrimitiveTextTest::TearDown();
    }
};

TEST_F(PolylineVrmlTest, TheLineSetHoldsTheStoredPoints) {
    view3d::world_display().VerticalExaggeration = 3.0f;  // not applied to the file
    // The colour comes from the drawing state and is expected as the emissive colour, the one VRML
    // uses for lines, with four decimals.
    graphics::drawing_state().current_colour = {0.25f, 0.5f, 1.0f, 0.0f};
    const std::vector<float> points{0.5f, -2, 1000, 1, 2, 3};
    const std::string text = primitive_test::vrml_of([&] { mog::create_polyline(2, points, 0.5f); });
    // The comparison is exact, down to line ends and trailing blanks. Coordinates drop needless
    // zeros, so 0.5 appears as .5, and the height 1000 stays 1000 despite the exaggeration of 3.
    // The texture value leaves no trace.
    EXPECT_EQ(text,
              "DEF XYZ Shape {\r\n"
              "  appearance Appearance {\r\n"
              "    material Material {\r\n"
              "      ambientIntensity 1\r\n"
              "      diffuseColor 0 0 0\r\n"
              "      specularColor 0 0 0\r\n"
              "      emissiveColor 0.2500 0.5000 1.0000 \r\n"
              "      shininess 0\r\n"
              "      transparency 0\r\n"
              "    }\r\n"
              "    texture NULL\r\n"
              "    textureTransform NULL\r\n"
              "  }\r\n"
              "  geometry IndexedLineSet {\r\n"
              "    coord Coordinate {\r\n"
              "      point [\r\n"
              "       .5 -2 1000,\r\n"
              "       1 2 3\r\n"
              "      ]\r\n"
              "    }\r\n"
              "    coordIndex [ \r\n"
              "      0,1,-1\r\n"
              "    ]\r\n"
              "  }\r\n"
              "}\r\n");
    primitive_test::expect_tovrmlx3d_reads(text);
}

TEST_F(PolylineVrmlTest, OnePointAndLongIndexListsWrap) {
    const std::vector<float> one{1, 2, 3};
    // Unlike on the screen, a single point still gives a line set, with the index list 0,-1.
    const std::string single = primitive_test::vrml_of([&] { mog::create_polyline(1, one, -1.0f); });
    EXPECT_NE(single.find("\r\n       1 2 3\r\n      ]"), std::string::npos) << single;
    EXPECT_NE(single.find("\r\n      0,-1\r\n"), std::string::npos) << single;

    // Sixty indices take 10 * 2 + 50 * 3 = 170 characters with their commas, plus 2 for the
    // closing -1: enough for three lines.
    const int n = 60;
    std::vector<float> points;
    for (int i = 0; i < n; ++i) points.insert(points.end(), {static_cast<float>(i), 0, 0});
    const std::string text = primitive_test::vrml_of([&] { mog::create_polyline(n, points, -1.0f); });
    // 15 is the length of the searched text, so begin is the start of the first index line.
    const auto begin = text.find("coordIndex [ \r\n") + 15;
    const auto end = text.find("    ]\r\n", begin);
    const auto lines = oracle::lines_of(text.substr(begin, end - begin));
    ASSERT_GE(lines.size(), 3u);
    std::string joined;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        std::string line = lines[k];
        // The file ends its lines with a carriage return and a line feed; the former must go
        // before the lengths are measured.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ASSERT_EQ(line.substr(0, 6), "      ");
        const std::string body = line.substr(6);
        if (k + 1 < lines.size()) {
            // A line is broken only once it holds at least 73 characters after the indent, and
            // only behind a comma, so no number is split.
            EXPECT_GE(body.size(), 73u) << line;
            EXPECT_EQ(body.back(), ',');
        } else {
            EXPECT_EQ(body.substr(body.size() - 2), "-1");
        }
        joined += body;
    }
    std::string expected;
    for (int i = 0; i < n; ++i) expected += std::to_string(i) + ",";
    // Joined again without the indents, the lines must give the full list, which shows that no
    // index is lost or repeated at a break.
    EXPECT_EQ(joined, expected + "-1");
    const auto parse = primitive_test::expect_tovrmlx3d_reads(text);
    EXPECT_NE(parse.rewritten.find("IndexedLineSet"), std::string::npos);
}

TEST_F(PolylineVrmlTest, NothingWithoutOpenGlOrPoints) {
    const std::vector<float> points{0, 0, 0, 1, 1, 1};
    EXPECT_EQ(primitive_test::vrml_of([&] { mog::create_polyline(0, points, -1.0f); }), "");
    // The same two points now give nothing either, because no OpenGL view is marked as present.
    graphics::drawing_state().gl_view_dc = 0;
    EXPECT_EQ(primitive_test::vrml_of([&] { mog::create_polyline(2, points, -1.0f); }), "");
}

} // namespace
