// Lighting of the 3D view, colours from packed RGB values, and the shared circle.
#include "app/graphics/Module_OpenGL_graphics_lighting.h"

#include <GL/gl.h>

#include <array>
#include <cmath>

#include <gtest/gtest.h>

#include "app/graphics/tests/PrimitiveTestSupport.h"
#include "app/scene/ViewLighting.h"

namespace {

namespace mog = Module_OpenGL_graphics;
using primitive_test::PrimitiveGlTest;

// GL_POSITION comes back in eye coordinates, that is, after the modelview matrix that was current
// when the light was set. The other parameters read here come back as they were sent.
std::array<float, 4> light(GLenum light, GLenum parameter) {
    std::array<float, 4> v{};
    glGetLightfv(light, parameter, v.data());
    return v;
}

// The tolerance takes in float rounding: the cosine of 90 degrees, for example, comes out as a
// tiny number and not as exactly 0. The trace text tells apart the several calls made within one
// test.
void expect_vector(const std::array<float, 4>& got, std::array<float, 4> want, const char* what) {
    SCOPED_TRACE(what);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1e-6) << "component " << i;
}

class LightingTest : public PrimitiveGlTest {
protected:
    void SetUp() override {
        PrimitiveGlTest::SetUp();
        // The lighting record outlives a single test. IntensitiesAndTheSecondLight expects 0.14,
        // 0.72 and 0.3 without setting them, so each test has to begin from the defaults.
        view3d::init_lighting_defaults();
        glMatrixMode(GL_MODELVIEW);
        // OpenGL multiplies a light position by the current modelview matrix, so the directions
        // expected below are written for an identity matrix.
        glLoadIdentity();
    }
    void TearDown() override {
        glDisable(GL_LIGHTING);
        glDisable(GL_LIGHT0);
        glDisable(GL_LIGHT1);
        view3d::init_lighting_defaults();
        PrimitiveGlTest::TearDown();
    }
};

// The expected vectors fit x = cos(inclination) * sin(azimuth), y = cos(inclination) *
// cos(azimuth), z = sin(inclination). Azimuth 90 with inclination 0 gives (1, 0, 0). The fourth
// component 0 makes it a directional light, without a place of its own.
TEST_F(LightingTest, DirectionFollowsAzimuthAndInclination) {
    struct Case {
        float azimuth, inclination;
        std::array<float, 4> direction;
    } cases[] = {
        {0.0f, 90.0f, {0, 0, 1, 0}},   // the built-in default: from straight above
        {90.0f, 0.0f, {1, 0, 0, 0}},   // from +x
        {0.0f, 0.0f, {0, 1, 0, 0}},    // azimuth is measured from +y
        {180.0f, -90.0f, {0, 0, -1, 0}},
    };
    auto& l = view3d::view_lighting();
    l.LightFollowsViewer = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "azimuth " << c.azimuth << " inclination " << c.inclination);
        l.LightDirectionAzimuth = c.azimuth;
        l.LightDirectionInclination = c.inclination;
        // Zero marks the lights as still to be sent. Left nonzero by the previous case, it would
        // make the next call send nothing, and the old direction would be read back.
        l.LightingApplied = 0;
        mog::set_lighting();
        EXPECT_NE(l.LightingApplied, 0);
        expect_vector(light(GL_LIGHT0, GL_POSITION), c.direction, "light 0");
        // Light 1 lies opposite.
        expect_vector(light(GL_LIGHT1, GL_POSITION), {-c.direction[0], -c.direction[1], -c.direction[2], 0},
                      "light 1");
    }
}

TEST_F(LightingTest, LightFollowsTheViewersDirection) {
    auto& l = view3d::view_lighting();
    // The expected direction is made of elements 2, 6 and 10 of this array: 0, 0.8, 0.6. Reading
    // the matrix transposed would take elements 8, 9 and 10 and give (0, -0.8, 0.6), so the sign
    // of y shows a mix-up of rows and columns.
    l.ViewRotationMatrix = {1, 0, 0, 0, 0, 0.6f, 0.8f, 0, 0, -0.8f, 0.6f, 0, 0, 0, 0, 1};
    mog::set_lighting();
    expect_vector(light(GL_LIGHT0, GL_POSITION), {0.0f, 0.8f, 0.6f, 0.0f}, "light 0");
}

TEST_F(LightingTest, IntensitiesAndTheSecondLight) {
    auto& l = view3d::view_lighting();
    l.TwoSidedLighting = -1;
    mog::set_lighting();
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
    for (GLenum which : {GL_LIGHT0, GL_LIGHT1}) {
        expect_vector(light(which, GL_AMBIENT), {0.14f, 0.14f, 0.14f, 1}, "ambient");
        expect_vector(light(which, GL_DIFFUSE), {0.72f, 0.72f, 0.72f, 1}, "diffuse");
        expect_vector(light(which, GL_SPECULAR), {0.3f, 0.3f, 0.3f, 1}, "specular");
    }

    // One-sided: light 1 is switched off and receives nothing.
    const float marker[4] = {0.5f, 0.25f, 0.125f, 1.0f};
    // These values differ from what the first call sent, so a second call that still wrote to
    // light 1 would show.
    glLightfv(GL_LIGHT1, GL_AMBIENT, marker);
    l.TwoSidedLighting = 0;
    // Changing the ambient value proves that the second call did reach light 0 while it passed
    // over light 1.
    l.LightAmbientIntensity = 0.4f;
    l.LightingApplied = 0;
    mog::set_lighting();
    EXPECT_FALSE(glIsEnabled(GL_LIGHT1));
    expect_vector(light(GL_LIGHT1, GL_AMBIENT), {0.5f, 0.25f, 0.125f, 1}, "light 1 untouched");
    expect_vector(light(GL_LIGHT0, GL_AMBIENT), {0.4f, 0.4f, 0.4f, 1}, "light 0 ambient");
}

TEST_F(LightingTest, LightsAreSentOncePerChangeAndOnlyWhenReady) {
    auto& l = view3d::view_lighting();
    mog::set_lighting();
    const float marker[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    // The marker 0.5 replaces the 0.72 just sent; any resend would bring 0.72 back.
    glLightfv(GL_LIGHT0, GL_DIFFUSE, marker);
    mog::set_lighting();  // nothing changed: nothing sent
    expect_vector(light(GL_LIGHT0, GL_DIFFUSE), {0.5f, 0.5f, 0.5f, 1}, "second call");

    l.LightingApplied = 0;
    mainwindow::main_view_gl().gl_view_rc = 0;  // no rendering context
    mog::set_lighting();
    expect_vector(light(GL_LIGHT0, GL_DIFFUSE), {0.5f, 0.5f, 0.5f, 1}, "no context");
    // The flag must stay 0 when nothing could be sent, or the change would be lost once a context
    // is there.
    EXPECT_EQ(l.LightingApplied, 0);

    // The context is put back so that only the missing gl_view_dc can hold the lights back.
    mainwindow::main_view_gl().gl_view_rc = 1;
    graphics::drawing_state().gl_view_dc = 0;  // OpenGL not ready
    mog::set_lighting();
    EXPECT_EQ(l.LightingApplied, 0);
}

// Red is the lowest byte and blue the third: 0x336699 gives red 0x99, green 0x66 and blue 0x33.
TEST_F(LightingTest, SetColourTakesTheBytesOfAPackedValue) {
    const struct {
        std::int32_t packed;
        std::array<float, 3> rgb;
    } cases[] = {
        {255, {1, 0, 0}},
        {0x00FF00, {0, 1, 0}},
        {0xFF0000, {0, 0, 1}},
        {0x336699, {0x99 / 255.0f, 0x66 / 255.0f, 0x33 / 255.0f}},
    };
    for (const auto& c : cases) {
        mog::set_colour(c.packed);
        std::array<float, 4> colour{};
        glGetFloatv(GL_CURRENT_COLOR, colour.data());
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(colour[i], c.rgb[i], 1e-6) << std::hex << c.packed;
    }
    // The last case left red at 0x99, and the final check compares with that, so 0x336699 has to
    // remain the last row of the table.
    graphics::drawing_state().gl_view_dc = 0;
    mog::set_colour(0xFFFFFF);
    std::array<float, 4> colour{};
    glGetFloatv(GL_CURRENT_COLOR, colour.data());
    EXPECT_NEAR(colour[0], 0x99 / 255.0f, 1e-6) << "not ready: the colour stays";
}

TEST(CircleTableTest, PointsLieOnTheCircleAndCloseOnThemselves) {
    auto& table = mog::circle_table();
    // Four segments need five entries, because the starting point is repeated at the end to close
    // the outline. The radius is 0.5, so the circle has diameter 1.
    mog::build_circle_table(4);
    ASSERT_EQ(table.segments, 4);
    ASSERT_EQ(table.sine.size(), 5u);
    const double want[5][2] = {{-0.5, 0}, {0, 0.5}, {0.5, 0}, {0, -0.5}, {-0.5, 0}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(table.sine[i], want[i][0], 1e-6) << i;
        EXPECT_NEAR(table.cosine[i], want[i][1], 1e-6) << i;
    }
    // Single-precision step and the system's quarter-turn constant leave the
    // other points within 1e-6 of the circle; the start, half-way and end points
    // are exact.
    EXPECT_EQ(table.sine[0], -0.5);
    EXPECT_EQ(table.sine[2], 0.5);
    EXPECT_EQ(table.cosine[4], 0.0);

    table.sine[1] = 7.0;  // a rebuild for the same count changes nothing
    mog::build_circle_table(4);
    EXPECT_EQ(table.sine[1], 7.0);
    // Counts of zero or less are refused and the table in place is kept.
    mog::build_circle_table(0);
    mog::build_circle_table(-3);
    EXPECT_EQ(table.segments, 4);

    mog::build_circle_table(12);
    ASSERT_EQ(table.sine.size(), 13u);
    for (int i = 0; i <= 12; ++i)
        EXPECT_NEAR(std::hypot(table.sine[i], table.cosine[i]), 0.5, 1e-6) << i;
    // Twelve segments are 30 degrees apart, so entry 3 is the quarter turn and entry 6 the half
    // turn.
    EXPECT_NEAR(table.sine[3], 0.0, 1e-6);
    EXPECT_NEAR(table.cosine[3], 0.5, 1e-6);
    EXPECT_EQ(table.sine[6], 0.5);

    // An odd count puts the exact half-way point at N / 2 rounded half to even.
    mog::build_circle_table(5);
    EXPECT_EQ(table.sine[2], 0.5);  // 2.5 rounds to 2
    EXPECT_EQ(table.cosine[2], 0.0);
}

} // namespace
