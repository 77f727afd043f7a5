// Location markers: turns in their fixed order, extents, texture values, the
// read-back of a drawn marker, and their VRML text as tovrmlx3d reads it.
#include "app/graphics/Module_OpenGL_graphics_markers.h"

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <regex>

#include <gtest/gtest.h>

#include "app/graphics/tests/PrimitiveTestSupport.h"

namespace {

namespace mog = Module_OpenGL_graphics;

// Passed as an angle, this means that none was given; the tests expect no turn from it.
constexpr float kUnset = -1e32f;

class MarkerGlTest : public primitive_test::PrimitiveGlTest {
protected:
    void SetUp() override {
        PrimitiveGlTest::SetUp();
        // The list is made after the base set-up and released before the base tear-down, because
        // display lists belong to the OpenGL context. A failed assertion here keeps the test body
        // from running.
        ASSERT_EQ(mainwindow::make_sphere_display_list(), 0);
        primitive_test::ortho_view(4.0);  // 32 pixels a unit, the origin at pixel (128, 128)
    }
    void TearDown() override {
        mainwindow::release_sphere_display_list();
        PrimitiveGlTest::TearDown();
    }
    // Red channel at the model point (x, y) of the view.
    int red_at(double x, double y) {
        // Rounding to the nearest pixel keeps probes even on both sides of the origin: x = 2.5
        // gives 208, and x = 1.77 gives 184.64, read at 185.
        return gl().pixel(static_cast<int>(std::lround(128 + 32 * x)), static_cast<int>(std::lround(128 + 32 * y)))[0];
    }
};

// Places are in model units and not in pixels; red_at converts them.
struct Spot {
    double x, y;
};

// A slim box marker, 6 long, turned by the angles; seen from +z its long axis
// shows where the turns took it. The expected directions were worked out by hand
// for the order y, then x, then z, each by the negated angle.
TEST_F(MarkerGlTest, TurnsApplyAboutYThenXThenZByTheNegatedAngles) {
    // The box reaches 3 units along its long axis and 0.25 along the others, so a probe at 2.5 is
    // lit only if the long axis points there. A box standing along z shows just its small end,
    // which is why those rows light the centre alone.
    const struct {
        const char* name;
        std::array<float, 3> size;
        // The angles run y, z, x, here and in the call to create_location_marker; {90, 0, 90} in a
        // row therefore means y 90 and x 90. For the order of turns, take y 90 with z 90: the y
        // turn takes +x to +z, where the z turn leaves it. With z first, +x would go to -y and
        // stay there, lighting (0, -2.5).
        float angle_y, angle_z, angle_x;
        std::vector<Spot> lit, dark;
    } cases[] = {
        {"no turn", {6, 0.5f, 0.5f}, 0, 0, 0, {{2.5, 0}, {-2.5, 0}}, {{0, 2.5}}},
        {"z 90 takes +x to -y", {6, 0.5f, 0.5f}, 0, 90, 0, {{0, -2.5}, {0, 2.5}}, {{2.5, 0}}},
        {"z -270 is applied", {6, 0.5f, 0.5f}, 0, -270, 0, {{0, -2.5}}, {{2.5, 0}}},
        {"z -360 is not", {6, 0.5f, 0.5f}, 0, -360, 0, {{2.5, 0}}, {{0, 2.5}}},
        {"y -270 is not applied", {6, 0.5f, 0.5f}, -270, 0, 0, {{2.5, 0}}, {{0, 2.5}}},
        {"x -270 is not applied", {0.5f, 6, 0.5f}, 0, 0, -270, {{0, 2.5}}, {{2.5, 0}}},
        {"unset angles never turn", {6, 0.5f, 0.5f}, kUnset, kUnset, kUnset, {{2.5, 0}}, {{0, 2.5}}},
        {"z 45", {6, 0.5f, 0.5f}, 0, 45, 0, {{1.77, -1.77}}, {{1.77, 1.77}, {2.5, 0}}},
        {"y 90 stands +x up", {6, 0.5f, 0.5f}, 90, 0, 0, {{0, 0}}, {{2.5, 0}, {0, 2.5}, {0, -2.5}}},
        {"y before z: y 90 then z 90 leaves it standing", {6, 0.5f, 0.5f}, 90, 90, 0, {{0, 0}},
         {{2.5, 0}, {0, 2.5}, {0, -2.5}}},
        {"y before x: y 90 then x 90 lays it along y", {6, 0.5f, 0.5f}, 90, 0, 90, {{0, 2.5}, {0, -2.5}},
         {{2.5, 0}, {-2.5, 0}}},
        {"x before z: x 90 then z 90 stands +y down", {0.5f, 6, 0.5f}, 0, 90, 90, {{0, 0}},
         {{2.5, 0}, {-2.5, 0}, {0, 2.5}}},
        {"x 90 alone takes +y to -z", {0.5f, 6, 0.5f}, 0, 0, 90, {{0, 0}}, {{0, 2.5}}},
    };
    // The probes read the red channel only, so the marker has to be red.
    glColor3f(1.0f, 0.0f, 0.0f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without clearing, pixels lit by the previous case would fail the dark probes or wrongly
        // satisfy the lit ones.
        gl().clear();
        mog::create_location_marker(mog::kMarkerBox, {0, 0, 0}, c.size, -1.0f, c.angle_y, c.angle_z, c.angle_x);
        for (const Spot& s : c.lit) EXPECT_EQ(red_at(s.x, s.y), 255) << "lit at " << s.x << ", " << s.y;
        for (const Spot& s : c.dark) EXPECT_EQ(red_at(s.x, s.y), 0) << "dark at " << s.x << ", " << s.y;
    }
}

TEST_F(MarkerGlTest, ARedMarkerReadsBackRedWhereItWasPut) {
    glColor3f(1.0f, 0.0f, 0.0f);
    // Five pixels wide, the point ends about 2.5 pixels from its centre. The dark probe at 1.2 is
    // about 6 pixels away, well inside the 9 units that the size argument would cover if it were
    // used.
    glPointSize(5.0f);
    mog::create_location_marker(mog::kMarkerPoint, {1.0f, -2.0f, 0.0f}, {9, 9, 9}, 0.5f, 45, 45, 45);
    // The point size is context state and would carry over to later drawing.
    glPointSize(1.0f);
    EXPECT_EQ(red_at(1.0, -2.0), 255);
    EXPECT_EQ(red_at(1.2, -2.0), 0) << "a point takes neither the size nor the turns";
    // A box of sizes (1, 2, 3) at (-2, 1, 0) spans x -2.5..-1.5 and y 0..2.
    mog::create_location_marker(mog::kMarkerBox, {-2.0f, 1.0f, 0.0f}, {1, 2, 3}, -1.0f, 0, 0, 0);
    // The probes lie 0.1 units, about 3 pixels, inside or outside an edge, so rounding at the
    // border cannot change the result. Height 2 about y = 1 puts the edges at 0 and 2.
    EXPECT_EQ(red_at(-2.4, 0.1), 255);
    EXPECT_EQ(red_at(-1.6, 1.9), 255);
    EXPECT_EQ(red_at(-2.6, 1.0), 0);
    EXPECT_EQ(red_at(-2.0, 2.1), 0);
}

TEST_F(MarkerGlTest, SphereSizesAreDiametersAlongTheAxes) {
    glColor3f(1.0f, 0.0f, 0.0f);
    mog::create_location_marker(mog::kMarkerSphere, {0, 0, 0}, {2, 4, 6}, -1.0f, 0, 0, 0);
    // Semi-axes 1 and 2; the six-sided unit sphere reaches at least 0.86 of them.
    EXPECT_EQ(red_at(0.8, 0), 255);
    // Were the sizes taken as radii, the x semi-axis would be 2 and this pixel would be lit.
    EXPECT_EQ(red_at(1.1, 0), 0);
    // 1.6 stays below 0.86 * 2 = 1.72, so the flat sides of the coarse sphere cannot leave this
    // pixel dark.
    EXPECT_EQ(red_at(0, 1.6), 255);
    EXPECT_EQ(red_at(0, 2.1), 0);
}

TEST_F(MarkerGlTest, TheValueIsTheTextureCoordinateOfBoxesAndSpheres) {
    // The current texture coordinate remains set after drawing, so it tells whether a marker
    // issued one and with what value.
    const auto coordinate = [] {
        std::array<float, 4> t{};
        glGetFloatv(GL_CURRENT_TEXTURE_COORDS, t.data());
        return t[0];
    };
    // 0.7 is not passed as a value by the cases here; reading it back means that the marker set
    // nothing.
    glTexCoord1f(0.7f);
    mog::create_location_marker(mog::kMarkerBox, {0, 0, 0}, {1, 1, 1}, 0.0f, 0, 0, 0);
    EXPECT_EQ(coordinate(), 0.0f) << "0 counts as a value";
    glTexCoord1f(0.7f);
    mog::create_location_marker(mog::kMarkerSphere, {0, 0, 0}, {1, 1, 1}, -1.0f, 0, 0, 0);
    EXPECT_FLOAT_EQ(coordinate(), 0.7f) << "-1 is none";
    // This case relies on the 0.7 that the sphere before it left in place, so it has to come
    // before the sphere with value 0.25.
    mog::create_location_marker(mog::kMarkerPoint, {0, 0, 0}, {1, 1, 1}, 0.25f, 0, 0, 0);
    EXPECT_FLOAT_EQ(coordinate(), 0.7f) << "a point takes no value";
    mog::create_location_marker(mog::kMarkerSphere, {0, 0, 0}, {1, 1, 1}, 0.25f, 0, 0, 0);
    EXPECT_FLOAT_EQ(coordinate(), 0.25f);
}

TEST_F(MarkerGlTest, DrawingWritesNothingAndAConversionDrawsNothing) {
    std::ostringstream file;
    auto& s = graphics::drawing_state();
    s.output_file_number = 1;
    // The state holds a plain pointer to this local stream, which is why it is set back to null
    // further down, before the stream goes out of scope.
    s.output_file = &file;
    glColor3f(1.0f, 0.0f, 0.0f);
    mog::create_location_marker(mog::kMarkerBox, {0, 0, 0}, {1, 1, 1}, -1.0f, 0, 0, 0);
    EXPECT_EQ(file.str(), "") << "drawing on: no text even with a file open";
    EXPECT_EQ(red_at(0, 0), 255);
    // The first box must be wiped, or its pixels would look like a drawing made by the second
    // call.
    gl().clear();
    // Display list mode 0 without an open file is the conversion case: the marker is neither drawn
    // nor written.
    s.display_list_mode = 0;
    s.output_file_number = 0;
    s.output_file = nullptr;
    mog::create_location_marker(mog::kMarkerBox, {0, 0, 0}, {1, 1, 1}, -1.0f, 0, 0, 0);
    EXPECT_EQ(red_at(0, 0), 0);
}

class MarkerVrmlTest : public primitive_test::PrimitiveTextTest {};

// The value is fixed at 0.5. The 0.5000 in kUnlitBlock has nothing to do with it and comes from
// the current colour. As in the drawing call, the angles are in the order y, z, x.
std::string marker_vrml(std::int32_t kind, std::array<float, 3> position, std::array<float, 3> size,
                        float angle_y = 0, float angle_z = 0, float angle_x = 0) {
    return primitive_test::vrml_of(
        [&] { mog::create_location_marker(kind, position, size, 0.5f, angle_y, angle_z, angle_x); });
}

// This matches only while the current colour is (0, 1, 0.5), since that becomes the emissive
// colour. Its last lines close the shape, the children list and the Transform opened by the text
// in front of it.
constexpr const char* kUnlitBlock =
    "      appearance Appearance {\r\n"
    "        material Material {\r\n"
    "          ambientIntensity 1\r\n"
    "          diffuseColor 0 0 0\r\n"
    "          specularColor 0 0 0\r\n"
    "          emissiveColor 0.0000 1.0000 0.5000 \r\n"
    "          shininess 0\r\n"
    "          transparency 0\r\n"
    "        }\r\n"
    "      }\r\n"
    "    }\r\n"
    "  ]\r\n"
    "}\r\n";

TEST_F(MarkerVrmlTest, EachKindIsATransformHoldingOneShape) {
    graphics::drawing_state().current_colour = {0.0f, 1.0f, 0.5f, 0.0f};
    const std::string box = marker_vrml(mog::kMarkerBox, {10, 20, 30}, {1, 2, 3});
    EXPECT_EQ(box, std::string("Transform {\r\n"
                               "  translation 10.0 20.0 30.0 \r\n"
                               "  children [\r\n"
                               "    DEF Location Shape {\r\n"
                               "      geometry Box {\r\n"
                               "        size 1.0 2.0 3.0\r\n"
                               "      }\r\n") +
                       kUnlitBlock);
    // Positions are written with one decimal, and 1.25 becomes 1.3. The three turns of 30 degrees
    // leave no rotation line, as a point has nothing to turn.
    const std::string point = marker_vrml(mog::kMarkerPoint, {1.25f, 0, -3}, {0, 0, 0}, 30, 30, 30);
    EXPECT_EQ(point, std::string("Transform {\r\n"
                                 "  translation 1.3 0.0 -3.0 \r\n"
                                 "  children [\r\n"
                                 "    DEF Location Shape {\r\n"
                                 "      geometry PointSet {\r\n"
                                 "        coord Coordinate {\r\n"
                                 "          point [0 0 0]\r\n"
                                 "        }\r\n"
                                 "      }\r\n") +
                         kUnlitBlock);
    // A sphere is written with its radius, half its size.
    const std::string sphere = marker_vrml(mog::kMarkerSphere, {0, 0, 0}, {2, 2, 2});
    EXPECT_NE(sphere.find("\r\n      geometry Sphere {\r\n        radius 1.0\r\n      }\r\n"), std::string::npos)
        << sphere;
    // Three equal sizes are fully described by the radius, so no scale is written; unequal ones
    // are covered by the next test.
    EXPECT_EQ(sphere.find("scale"), std::string::npos);
    for (const std::string& text : {box, point, sphere}) primitive_test::expect_tovrmlx3d_reads(text);
    // An odd size shows that the half is kept: 3 gives 1.5.
    const auto parse = primitive_test::expect_tovrmlx3d_reads(marker_vrml(mog::kMarkerSphere, {0, 0, 0}, {3, 3, 3}));
    EXPECT_NE(parse.rewritten.find("radius 1.5"), std::string::npos) << parse.rewritten;
}

TEST_F(MarkerVrmlTest, AnEllipsoidKeepsItsThreeSemiAxes) {
    const std::string text = marker_vrml(mog::kMarkerSphere, {0, 0, 0}, {2, 4, 6});
    // Sizes 2, 4, 6 are semi-axes 1, 2, 3. The scale carries them in full, which is right only
    // together with a radius of 1; changing one without the other would distort the ellipsoid.
    EXPECT_NE(text.find("\r\n  scale 1 2 3\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("        radius 1.0\r\n"), std::string::npos) << text;
    const auto parse = primitive_test::expect_tovrmlx3d_reads(text);
    EXPECT_NE(parse.rewritten.find("scale 1 2 3"), std::string::npos) << parse.rewritten;
}

// The direction of v turned by the rotation (axis, angle) (Rodrigues' formula).
std::array<double, 3> turned(std::array<double, 3> axis, double angle, std::array<double, 3> v) {
    // The axis must have length 1, as nothing here normalises it, and the angle is in radians.
    // Turning (1, 0, 0) about (0, 0, 1) by -1.5708 gives c near 0, s near -1 and k = (0, 1, 0), so
    // the result is (0, -1, 0), the first row of the next test.
    const double c = std::cos(angle), s = std::sin(angle);
    const double d = axis[0] * v[0] + axis[1] * v[1] + axis[2] * v[2];
    const std::array<double, 3> k{axis[1] * v[2] - axis[2] * v[1], axis[2] * v[0] - axis[0] * v[2],
                                  axis[0] * v[1] - axis[1] * v[0]};
    std::array<double, 3> r{};
    for (int i = 0; i < 3; ++i) r[i] = v[i] * c + k[i] * s + axis[i] * d * (1 - c);
    return r;
}

TEST_F(MarkerVrmlTest, TheTurnIsWrittenAsTheTransformsOneRotation) {
    // A VRML rotation is an axis followed by an angle in radians. The line break and the exact
    // indent tie the match to a field of the outer Transform.
    const std::regex rotation_line("\r\n  rotation (\\S+) (\\S+) (\\S+) (\\S+)\r\n");
    // The same turn can be written with axis and angle both negated, so the test compares where +x
    // and +y end up. Those two directions settle the whole rotation. In the last row the x turn
    // takes +y to -z, where the z turn leaves it, while +x is moved only by the z turn, to -y.
    const struct {
        const char* name;
        float angle_y, angle_z, angle_x;
        std::array<double, 3> x_goes_to, y_goes_to;
    } cases[] = {
        {"z 90", 0, 90, 0, {0, -1, 0}, {1, 0, 0}},
        {"y 90 then z 90", 90, 90, 0, {0, 0, 1}, {1, 0, 0}},
        {"y 90 then x 90", 90, 0, 90, {0, 1, 0}, {0, 0, -1}},
        {"x 90 then z 90", 0, 90, 90, {0, -1, 0}, {0, 0, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = marker_vrml(mog::kMarkerBox, {0, 0, 0}, {1, 1, 1}, c.angle_y, c.angle_z, c.angle_x);
        std::smatch m;
        // The match refers into text, so text has to be a named variable that lives as long as m.
        // Without a match there are no numbers to convert, hence the assertion.
        ASSERT_TRUE(std::regex_search(text, m, rotation_line)) << text;
        const std::array<double, 3> axis{std::stod(m[1]), std::stod(m[2]), std::stod(m[3])};
        const double angle = std::stod(m[4]);
        const auto x = turned(axis, angle, {1, 0, 0});
        const auto y = turned(axis, angle, {0, 1, 0});
        for (int i = 0; i < 3; ++i) {
            // The tolerance is wider than elsewhere because the numbers come from rounded text:
            // -1.5708 already differs from a quarter turn by about 4e-6.
            EXPECT_NEAR(x[i], c.x_goes_to[i], 2e-4) << "x, component " << i;
            EXPECT_NEAR(y[i], c.y_goes_to[i], 2e-4) << "y, component " << i;
        }
        primitive_test::expect_tovrmlx3d_reads(text);
    }
    // In argument order this is y unset, z -360 and x -180. None of them counts as a turn, so the
    // rotation field is left out altogether.
    EXPECT_EQ(marker_vrml(mog::kMarkerBox, {0, 0, 0}, {1, 1, 1}, kUnset, -360, -180).find("rotation"),
              std::string::npos);
    // A single turn of 90 about z is written with the negated angle, the same sense as in the
    // drawn picture.
    EXPECT_NE(marker_vrml(mog::kMarkerBox, {0, 0, 0}, {1, 1, 1}, 0, 90, 0).find("\r\n  rotation 0 0 1 -1.5708\r\n"),
              std::string::npos);
}

TEST_F(MarkerVrmlTest, NothingWithoutOpenGl) {
    // Writing text needs no drawing, yet it is held back by the same readiness value as drawing.
    graphics::drawing_state().gl_view_dc = 0;
    EXPECT_EQ(marker_vrml(mog::kMarkerBox, {0, 0, 0}, {1, 1, 1}), "");
}

} // namespace
