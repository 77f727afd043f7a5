// Facet graphic objects: the worked vertex and facet layouts, the counts of every
// form, the guards, closed and outward-wound surfaces (our edge and volume check and
// ADMesh), the transform, and a drawn object read back from the framebuffer.
#include "app/graphics/Module_OpenGL_graphics_objects.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "app/graphics/tests/ClosedSurfaceCheck.h"
#include "app/graphics/tests/VrmlParseCheck.h"
#include "app/scene/DrawingState.h"
#include "platform/ScriptedUiServices.h"
#include "testsupport/OffscreenGl.h"

namespace {

using Module_OpenGL_graphics::create_graphic_object;
using Module_OpenGL_graphics::create_graphic_object_double;

// The arguments that vary between bodies. The case tables fill it by position, so the order of the
// fields matters: {0, 10, 4, 3, 0.5f, 1, 1.5f, 12, 2} is axis, length, both widths, shell, end
// plates, aspect, segments, stacks. The defaults are the worked cylinder, 10 long and 4 across.
struct Body {
    // 0 lays the body along z, 1 along y.
    std::int32_t axis = 0;
    float length = 10.0f;
    float start_width = 4.0f;
    float end_width = 4.0f;
    // Wall thickness, with 0 for a solid body.
    float shell = 0.0f;
    // Thickness of the end plates. It counts only together with a shell: 0 leaves the tube open, a
    // positive value closes it, and a negative one makes the body solid.
    float end = 0.0f;
    float aspect = 1.0f;
    std::int32_t segments = 4;
    std::int32_t stacks = 1;
};

// What one call hands back. The counts start at -1, so a call that returns without setting them
// can't be taken for an empty body.
struct Built {
    std::int32_t vertex_count = -1;
    std::int32_t facet_count = -1;
    // May hold more rows than facet_count says, so read it through facets_of when comparing whole
    // lists.
    std::vector<std::int32_t> facets;
    std::vector<float> vertices;
    std::vector<float> normals;
};

// Passes -1 as the first argument, which fills the arrays without writing the body to an open
// export. The angles are handed on in the order about x, about z, about y.
Built build(const Body& b, std::int16_t transform = 0, std::array<float, 3> angles = {0, 0, 0},
            std::array<float, 3> translation = {0, 0, 0}) {
    Built out;
    create_graphic_object(-1, b.axis, transform, out.vertex_count, out.facet_count, translation, b.length,
                          b.start_width, b.end_width, b.shell, b.end, b.aspect, angles[0], angles[1], angles[2],
                          b.segments, b.stacks, out.facets, out.vertices, out.normals, {});
    return out;
}

// Cuts the array down to the rows in use. The facet count must have been set: with the initial -1
// the end would lie before the beginning, so the tests assert the count first.
std::vector<std::int32_t> facets_of(const Built& b) {
    return {b.facets.begin(), b.facets.begin() + 3 * b.facet_count};
}

// Swaps the second and third corner of every facet.
std::vector<std::int32_t> turned_round(std::vector<std::int32_t> facets) {
    // Exchanging two corners reverses the winding and keeps the first corner in place, so 1, 6, 5
    // becomes 1, 5, 6 and the list can still be compared element by element.
    for (std::size_t f = 0; f + 2 < facets.size(); f += 3) std::swap(facets[f + 1], facets[f + 2]);
    return facets;
}

// Indexes the array without a bounds check, so assert the vertex count before calling it.
void expect_vertex(const Built& b, int v, float x, float y, float z) {
    EXPECT_NEAR(b.vertices[3 * v], x, 1e-6) << "vertex " << v;
    EXPECT_NEAR(b.vertices[3 * v + 1], y, 1e-6) << "vertex " << v;
    EXPECT_NEAR(b.vertices[3 * v + 2], z, 1e-6) << "vertex " << v;
}

// The facets of the worked examples as the index rules lay them out; with the axis
// along y they run counter-clockwise seen from outside.
const std::vector<std::int32_t> kCylinderFacets = {1,  6,  5,  6,  1,  2,  3,  7,  6,  6,  2,  3,  3,  8,  7,  8,
                                                   3,  4,  1,  5,  8,  8,  4,  1,  0,  10, 9,  0,  11, 10, 0,  12,
                                                   11, 0,  9,  12, 17, 13, 14, 17, 14, 15, 17, 15, 16, 17, 16, 13};
// Vertex 0 is the apex, 1 to 4 the foot of the side, 5 to 8 the base's own ring and 9 the base
// centre. The first four facets form the side, the last four the base.
const std::vector<std::int32_t> kConeFacets = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 9, 6, 5, 9, 7, 6, 9, 8, 7, 9, 5, 8};

class GraphicObjectTest : public testing::Test {
protected:
    platform::ScopedScriptedUi ui_;
};

TEST_F(GraphicObjectTest, TheWorkedCylinder) {
    for (std::int32_t axis : {0, 1}) {
        SCOPED_TRACE(axis);
        Body body;
        body.axis = axis;
        const Built b = build(body);
        // With n = 4 segments and m = 1 stack: (1 + 3) * 4 + 2 = 18 vertices, which is four rings
        // of 4 and two centres, and 2 * 1 * 4 + 2 * 4 = 16 facets.
        ASSERT_EQ(b.vertex_count, 18);
        ASSERT_EQ(b.facet_count, 16);
        // Axis along z: the same layout, each facet turned round so that it faces out.
        EXPECT_EQ(facets_of(b), axis == 0 ? turned_round(kCylinderFacets) : kCylinderFacets);
        // Puts a point given across and along the axis into model coordinates. Going from one axis
        // to the other swaps y and z, which is a reflection; that is why the same index list has
        // to be turned round for the z axis.
        auto at = [&](int v, float x, float cross, float h) {
            if (axis == 0) expect_vertex(b, v, x, cross, h);
            else expect_vertex(b, v, x, h, cross);
        };
        at(0, 0, 0, 0);
        // The ring starts on the negative x side at half the width, 4 / 2 = 2.
        const float ring[4][2] = {{-2, 0}, {0, 2}, {2, 0}, {0, -2}};
        for (int j = 0; j < 4; ++j) {
            at(1 + j, ring[j][0], ring[j][1], 0);
            at(5 + j, ring[j][0], ring[j][1], 10);
            // Same positions as the side ring, but separate vertices, because a vertex carries one
            // normal and the cap needs a flat one where the side needs a radial one.
            at(9 + j, ring[j][0], ring[j][1], 0);    // the start cap's own ring
            at(13 + j, ring[j][0], ring[j][1], 10);  // the end cap's own ring
        }
        at(17, 0, 0, 10);
        // Flat caps, a smooth side.
        const float down = axis == 0 ? b.normals[9 * 3 + 2] : b.normals[9 * 3 + 1];
        // Vertices 9 and 1 share a position: the cap's vertex points back along the axis, the
        // side's points out along -x.
        EXPECT_NEAR(down, -1.0f, 1e-6);
        EXPECT_NEAR(b.normals[1 * 3], -1.0f, 1e-6);
    }
    EXPECT_TRUE(ui_->messages().empty());
}

TEST_F(GraphicObjectTest, TheWorkedCone) {
    for (std::int32_t axis : {0, 1}) {
        SCOPED_TRACE(axis);
        Body body;
        body.axis = axis;
        // A width of 0 at one end shrinks that ring to a single apex, and its cap goes too.
        body.end_width = 0.0f;
        const Built b = build(body);
        // (1 + 1) * 4 + 2 = 10 vertices and 2 * 1 * 4 = 8 facets.
        ASSERT_EQ(b.vertex_count, 10);
        ASSERT_EQ(b.facet_count, 8);
        EXPECT_EQ(facets_of(b), axis == 0 ? turned_round(kConeFacets) : kConeFacets);
        if (axis == 0) {
            expect_vertex(b, 0, 0, 0, 10);   // the apex
            expect_vertex(b, 1, -2, 0, 0);
            expect_vertex(b, 5, -2, 0, 0);
            expect_vertex(b, 9, 0, 0, 0);
        } else {
            expect_vertex(b, 0, 0, 10, 0);
            expect_vertex(b, 9, 0, 0, 0);
        }
    }
}

TEST_F(GraphicObjectTest, CountsAndArraySizesOfEveryForm) {
    struct Case {
        const char* name;
        Body body;
        // The counts reported by the call, as opposed to the rows allocated below.
        std::int32_t vertices, facets;
        // Array lengths in rows of three. They exceed the counts for the open shell and for the
        // shell with a negative end thickness, which is sized as an open shell but filled as a
        // solid.
        std::size_t vertex_rows, facet_rows;
    };
    // An even segment count above 2 is used as given, so the formulas can take n directly.
    const int n = 6, m = 3;
    auto body = [&](float start, float end, float shell, float end_plate) {
        Body b;
        b.segments = n;
        b.stacks = m;
        b.start_width = start;
        b.end_width = end;
        b.shell = shell;
        b.end = end_plate;
        return b;
    };
    // Worked with n = 6 and m = 3: the solid has 38 vertices and 48 facets; the cone 26 and 36;
    // the open shell 74 vertices in 86 rows and 96 facets; the closed shell, being two solids'
    // surfaces, 76 and 96. The negative end thickness reports 38 and 48 in arrays of 86 and 96
    // rows.
    const Case cases[] = {
        {"solid", body(4, 2, 0, 0), (m + 3) * n + 2, 2 * m * n + 2 * n, (m + 3) * n + 2, 2 * m * n + 2 * n},
        {"cone, end width 0", body(4, 0, 0, 0), (m + 1) * n + 2, 2 * m * n, (m + 1) * n + 2, 2 * m * n},
        {"cone, start width 0", body(0, 4, 0, 0), (m + 1) * n + 2, 2 * m * n, (m + 1) * n + 2, 2 * m * n},
        {"open shell", body(4, 3, 0.5f, 0), 2 * (m + 1) * n + 4 * n + 2, 4 * m * n + 4 * n,
         2 * (m + 1) * n + 6 * n + 2, 4 * m * n + 4 * n},
        {"closed shell", body(4, 3, 0.5f, 1), 2 * ((m + 3) * n + 2), 2 * (2 * m * n + 2 * n),
         2 * ((m + 3) * n + 2), 2 * (2 * m * n + 2 * n)},
        {"shell with a negative end thickness: solid", body(4, 3, 0.5f, -1), (m + 3) * n + 2,
         2 * m * n + 2 * n, 2 * (m + 1) * n + 6 * n + 2, 4 * m * n + 4 * n},
        {"an end thickness without a shell is ignored", body(4, 2, 0, 3), (m + 3) * n + 2, 2 * m * n + 2 * n,
         (m + 3) * n + 2, 2 * m * n + 2 * n},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Built b = build(c.body);
        EXPECT_EQ(b.vertex_count, c.vertices);
        EXPECT_EQ(b.facet_count, c.facets);
        EXPECT_EQ(b.vertices.size(), 3 * c.vertex_rows);
        EXPECT_EQ(b.normals.size(), 3 * c.vertex_rows);
        EXPECT_EQ(b.facets.size(), 3 * c.facet_rows);
    }
    EXPECT_TRUE(ui_->messages().empty());
}

TEST_F(GraphicObjectTest, SegmentAndStackCountsAreAdjusted) {
    struct Case {
        // The first pair is what is asked for, n and m what is built. Odd counts go up to the next
        // even one (3 to 4, 5 to 6), the cases from 2 down to -7 give 12, and stacks of 0 or -3
        // become 1.
        std::int32_t segments, stacks, n, m;
    } cases[] = {{3, 1, 4, 1}, {5, 1, 6, 1}, {2, 1, 12, 1}, {1, 1, 12, 1}, {0, 1, 12, 1}, {-7, 1, 12, 1},
                 {8, 0, 8, 1}, {8, -3, 8, 1}, {8, 2, 8, 2}};
    for (const Case& c : cases) {
        Body body;
        body.segments = c.segments;
        body.stacks = c.stacks;
        const Built b = build(body);
        // The total alone tells the adjusted pairs apart: 8 segments give 34 vertices with one
        // stack and 42 with two.
        EXPECT_EQ(b.vertex_count, (c.m + 3) * c.n + 2) << c.segments << " " << c.stacks;
    }
}

TEST_F(GraphicObjectTest, RefusedBodiesLeaveEveryArgumentAlone) {
    // The thickness cases sit exactly on the limit: two walls of 2 use up a width of 4, and two
    // plates of 5 use up a length of 10, so nothing hollow is left.
    struct Case {
        const char* name;
        Body body;
    } cases[] = {
        {"both widths 0", {0, 10, 0, 0, 0, 0, 1, 8, 1}},
        {"a shell of half the start width", {0, 10, 4, 6, 2, 0, 1, 8, 1}},
        {"a shell of half the end width", {0, 10, 6, 4, 2, 0, 1, 8, 1}},
        {"a shell on a cone", {0, 10, 4, 0, 0.5f, 0, 1, 8, 1}},
        {"end plates of half the length", {0, 10, 4, 4, 0.5f, 5, 1, 8, 1}},
        {"a negative width", {0, 10, -4, 4, 0, 0, 1, 8, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Arbitrary starting values that a refused call must leave untouched, array lengths
        // included.
        std::int32_t vertex_count = 77, facet_count = 88;
        std::vector<std::int32_t> facets{1, 2, 3};
        std::vector<float> vertices{4, 5, 6}, normals{7};
        create_graphic_object(-1, 0, 0, vertex_count, facet_count, {0, 0, 0}, c.body.length, c.body.start_width,
                              c.body.end_width, c.body.shell, c.body.end, 1, 0, 0, 0, 8, 1, facets, vertices,
                              normals, {});
        EXPECT_EQ(vertex_count, 77);
        EXPECT_EQ(facet_count, 88);
        EXPECT_EQ(facets, (std::vector<std::int32_t>{1, 2, 3}));
        EXPECT_EQ(vertices, (std::vector<float>{4, 5, 6}));
        EXPECT_EQ(normals, (std::vector<float>{7}));
    }
    // A refusal is silent: the caller notices it only by the unchanged arguments.
    EXPECT_TRUE(ui_->messages().empty());
}

TEST_F(GraphicObjectTest, EveryFormIsAClosedSurfaceFacingOutwards) {
    struct Case {
        const char* name;
        Body body;
        // Separate surfaces ADMesh should find. A closed shell has 2, since its outer skin and its
        // cavity share no edge; an open shell joins them at the rims and counts as 1.
        int parts;
    } cases[] = {
        {"solid cylinder", {0, 10, 4, 4, 0, 0, 1, 12, 1}, 1},
        {"tapered, elliptical, several stacks", {0, 10, 4, 2, 0, 0, 0.5f, 10, 4}, 1},
        {"cone from the apex end", {0, 8, 3, 0, 0, 0, 1, 16, 3}, 1},
        {"cone from the base end", {0, 8, 0, 3, 0, 0, 1, 16, 3}, 1},
        {"open shell", {0, 10, 4, 3, 0.5f, 0, 1, 12, 2}, 1},
        {"closed shell", {0, 10, 4, 3, 0.5f, 1, 1.5f, 12, 2}, 2},
    };
    for (const Case& c : cases) {
        for (std::int32_t axis : {0, 1}) {
            SCOPED_TRACE(std::string(c.name) + (axis == 0 ? ", axis z" : ", axis y"));
            Body body = c.body;
            body.axis = axis;
            // Turned and moved, so that the winding is checked after the transform as well.
            const Built b = build(body, -1, {30, 40, 50}, {100, -50, 7});
            const auto mesh = graphics_test::mesh_of(b.vertex_count, b.facet_count, b.vertices, b.facets);
            EXPECT_EQ(graphics_test::edge_fault(mesh), "");
            // The sign tells the direction: a closed surface with its facets facing inwards gives
            // a negative volume.
            EXPECT_GT(graphics_test::signed_volume(mesh), 0.0);
            const auto report = graphics_test::admesh_report(mesh);
            // Must stop the test here, because the report is dereferenced below.
            ASSERT_TRUE(report.has_value()) << "admesh is needed";
            EXPECT_EQ(report->facets_reversed, 0);
            EXPECT_EQ(report->backwards_edges, 0);
            EXPECT_EQ(report->parts, c.parts);
            EXPECT_GT(report->volume, 0.0);
        }
    }
}

TEST_F(GraphicObjectTest, VolumeOfAFinelyDividedCylinderAndOfItsHollow) {
    Body body;
    // Enough segments for the polygon to pass as a circle: it falls short by about 0.02 of 125.66,
    // well inside the tolerance of 0.1.
    body.segments = 200;
    body.length = 10;
    body.start_width = body.end_width = 4;
    const Built solid = build(body);
    const double v = graphics_test::signed_volume(
        graphics_test::mesh_of(solid.vertex_count, solid.facet_count, solid.vertices, solid.facets));
    // Radius 2 squared, times pi, times the length 10.
    EXPECT_NEAR(v, 3.14159265358979 * 4 * 10, 0.1);
    // Closed shell, wall 0.5 and plates 1: the hollow is 3 across and 8 long.
    body.shell = 0.5f;
    body.end = 1.0f;
    const Built hollow = build(body);
    const double w = graphics_test::signed_volume(
        graphics_test::mesh_of(hollow.vertex_count, hollow.facet_count, hollow.vertices, hollow.facets));
    // The hollow has radius 1.5, squared 2.25, and is 10 - 2 * 1 = 8 long. Its facets face into
    // the cavity, so the signed volume subtracts it: pi * 22, about 69.1.
    EXPECT_NEAR(w, 3.14159265358979 * (4 * 10 - 2.25 * 8), 0.1);
}

TEST_F(GraphicObjectTest, TheTransformTurnsAboutYThenXThenZAndMoves) {
    Body body;
    body.axis = 1;   // along +y
    // About x by 90: +y goes to -z (each turn is by the negated angle).
    const Built b = build(body, -1, {90, 0, 0}, {1, 2, 3});
    // Vertex 17 is the end cap's centre, (0, 10, 0) before the transform. The turn takes it to (0,
    // 0, -10) and the move to (1, 2, -7); moving first would have ended at (1, 3, -12).
    expect_vertex(b, 17, 1, 2, -7);
    // About z by 90 only: +y goes to +x.
    const Built c = build(body, -1, {0, 90, 0}, {0, 0, 0});
    expect_vertex(c, 17, 10, 0, 0);
    // The normals turn with it and stay unit length.
    for (int v = 1; v < c.vertex_count; ++v) {
        const float* n = &c.normals[3 * v];
        EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f, 1e-5);
    }
    EXPECT_NEAR(c.normals[17 * 3], 1.0f, 1e-6);   // the end cap faces +x now
}

TEST_F(GraphicObjectTest, TheDoubleTwinBuildsTheSameBodyFarFromTheOrigin) {
    Body body;
    body.segments = 8;
    body.stacks = 2;
    std::int32_t vc = 0, fc = 0;
    std::vector<std::int32_t> facets;
    std::vector<double> vertices;
    std::vector<float> normals;
    create_graphic_object_double(-1, 0, -1, vc, fc, {500000.25, 7000000.5, 0}, 10.0, 4, 3, 0, 0, 1, 0, 0, 0, 8, 2,
                                 facets, vertices, normals, {});
    const Built single = build(body);
    ASSERT_EQ(vc, single.vertex_count);
    ASSERT_EQ(fc, single.facet_count);
    EXPECT_EQ(std::vector<std::int32_t>(facets.begin(), facets.begin() + 3 * fc), facets_of(single));
    // Vertex 0 is the start centre, at the origin before the move, so it must equal the
    // translation exactly.
    EXPECT_EQ(vertices[0], 500000.25);
    EXPECT_EQ(vertices[1], 7000000.5);
}

// ---- drawing and VRML ----------------------------------------------------------------

class GraphicObjectDrawTest : public testsupport::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        graphics::reset_drawing_state();
        // Set after the reset, which would otherwise undo it.
        graphics::drawing_state().gl_view_dc = 1;
    }
    void TearDown() override {
        glDisable(GL_LIGHTING);
        glDisable(GL_LIGHT0);
        glDisable(GL_DEPTH_TEST);
        graphics::reset_drawing_state();
        GlTest::TearDown();
    }
    platform::ScopedScriptedUi ui_;
};

TEST_F(GraphicObjectDrawTest, ALitTubeIsDrawnWhereItStands) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-10, 10, -10, 10, -20, 20);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // A light from over the viewer's shoulder, then a view a little down on the tube.
    const GLfloat light[] = {0.3f, 0.5f, 1.0f, 0.0f};
    // OpenGL transforms a light position by the modelview matrix current at this call. Setting it
    // before the rotation keeps the light fixed to the viewer; the last component 0 makes it
    // directional.
    glLightfv(GL_LIGHT0, GL_POSITION, light);
    // Tips the z axis up the screen and partly towards the viewer, which opens the tube's upper
    // end to view.
    glRotatef(-60.0f, 1.0f, 0.0f, 0.0f);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    // Makes the material follow glColor; with lighting on, the colour would otherwise have no
    // effect.
    glEnable(GL_COLOR_MATERIAL);
    glColor3f(0.9f, 0.6f, 0.1f);
    std::int32_t vc = 0, fc = 0;
    std::vector<std::int32_t> facets;
    std::vector<float> vertices, normals;
    // A tube along z from z = -6 (through the translation), 8 wide, walls 1.5 thick.
    create_graphic_object(0, 0, -1, vc, fc, {0, 0, -6}, 12, 8, 8, 1.5f, 0, 1, 0, 0, 0, 24, 3, facets, vertices,
                          normals, {});
    glDisable(GL_COLOR_MATERIAL);
    ASSERT_GT(fc, 0);
    // Saved ahead of the pixel checks, so the picture is there to look at when one of them fails.
    gl().image().save(QString::fromStdString(std::string(ORVELLE_BIN_DIR) + "/graphic_object_tube.png"));
    // The outer wall facing the viewer is lit orange; the hollow shows through the
    // top; the corners of the view are empty.
    const int w = gl().width(), h = gl().height();
    // Pixel rows count upwards, so this is 70 pixels below the middle, on the near wall.
    const auto wall = gl().pixel(w / 2, h / 2 - 70);
    EXPECT_GT(wall[0], 60);
    EXPECT_GT(wall[0], wall[2]);
    EXPECT_EQ(gl().pixel(3, 3)[0], 0);
    EXPECT_EQ(gl().pixel(w - 3, h - 3)[0], 0);
    EXPECT_TRUE(ui_->messages().empty());
}

TEST_F(GraphicObjectDrawTest, DuringAnExportTheBodyIsWrittenUnlessOnlyTheMeshIsWanted) {
    std::ostringstream file;
    auto& s = graphics::drawing_state();
    s.display_list_mode = 0;
    s.output_file_number = 1;
    // The state keeps a pointer to this local stream; TearDown resets the state before another
    // test can use it.
    s.output_file = &file;
    std::int32_t vc = 0, fc = 0;
    std::vector<std::int32_t> facets;
    std::vector<float> vertices, normals;
    // A first argument of -1 asks for the arrays alone; the second call differs only in passing 0,
    // which also writes the body.
    create_graphic_object(-1, 1, 0, vc, fc, {0, 0, 0}, 10, 4, 2, 0, 0, 1, 0, 0, 0, 8, 1, facets, vertices, normals,
                          {});
    EXPECT_EQ(file.str(), "");
    create_graphic_object(0, 1, 0, vc, fc, {0, 0, 0}, 10, 4, 2, 0, 0, 1, 0, 0, 0, 8, 1, facets, vertices, normals,
                          {});
    EXPECT_NE(file.str().find("geometry IndexedFaceSet"), std::string::npos);
    const auto parse = graphics_test::parse_vrml_nodes(file.str());
    // Checked first, since a parser that did not run has no complaints to give.
    EXPECT_TRUE(parse.ran);
    EXPECT_EQ(parse.complaints, "");
}

} // namespace
