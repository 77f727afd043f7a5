// Tessellated spheres: vertex and facet counts of the worked resolutions, the
// rounding of the resolution, the limit of the southern half, closed outward
// surfaces (our edge and volume check and ADMesh), orientation and placement, and a
// drawn ellipsoid read back from the framebuffer.
#include "app/graphics/Module_OpenGL_graphics_spheres.h"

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

using Module_OpenGL_graphics::create_sphere;
using Module_OpenGL_graphics::create_sphere_double;

constexpr double kPi = 3.14159265358979;

struct Sphere {
    std::int32_t vertex_count = -1;
    std::int32_t facet_count = -1;
    std::vector<float> vertices;
    std::vector<std::int32_t> facets;
    std::vector<float> normals;
};

Sphere build(std::int32_t sectors, std::int32_t segments, std::array<float, 3> size = {1, 1, 1}, float shell = 0,
             std::int16_t transform = 0, std::array<float, 3> dip_strike_plunge = {0, 0, 0},
             std::array<float, 3> centre = {0, 0, 0}) {
    Sphere s;
    create_sphere(-1, transform, centre, size[0], size[1], size[2], shell, dip_strike_plunge[0],
                  dip_strike_plunge[1], dip_strike_plunge[2], sectors, segments, s.vertex_count, s.facet_count,
                  s.vertices, s.facets, s.normals, {});
    return s;
}

graphics_test::Mesh mesh_of(const Sphere& s) {
    return graphics_test::mesh_of(s.vertex_count, s.facet_count, s.vertices, s.facets);
}

class SphereTest : public testing::Test {
protected:
    platform::ScopedScriptedUi ui_;
};

TEST_F(SphereTest, CountsOfTheWorkedResolutions) {
    struct Case {
        std::int32_t sectors, segments;
        std::int32_t vertices, facets;
    } cases[] = {
        {16, 8, 146, 288}, {0, 0, 146, 288},   // both reach the minimums: rings of 8, 16, 32, 32
        {20, 10, 342, 680},                     // rings of 10, 20, 40, 40, 40, 40
        {32, 16, 1378, 2752},                   // 16, 32, 64, then five of 128
        {256, 128, 125698, 0},                  // 63361 southern vertices still fit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sectors) + " x " + std::to_string(c.segments));
        const Sphere s = build(c.sectors, c.segments);
        EXPECT_EQ(s.vertex_count, c.vertices);
        if (c.facets > 0) EXPECT_EQ(s.facet_count, c.facets);
        EXPECT_EQ(s.vertices.size(), 3u * s.vertex_count);
        EXPECT_EQ(s.facets.size(), 3u * s.facet_count);
        EXPECT_EQ(s.normals.size(), 3u * s.vertex_count);
        const Sphere hollow = build(c.sectors, c.segments, {1, 1, 1}, 0.1f);
        EXPECT_EQ(hollow.vertex_count, 2 * s.vertex_count);
        EXPECT_EQ(hollow.facet_count, 2 * s.facet_count);
    }
    EXPECT_TRUE(ui_->messages().empty());
}

TEST_F(SphereTest, ResolutionIsRoundedHalfToEvenAndMadeEven) {
    // Sectors are the vertex count of the ring next to the pole (vertices 1 to n1).
    auto first_ring = [](const Sphere& s) {
        int n = 0;
        const float z = s.vertices[5];
        while (s.vertices[3 * (n + 1) + 2] == z) ++n;
        return n;
    };
    struct Case {
        std::int32_t num_sectors, sectors;
    } cases[] = {{17, 8}, {18, 10}, {19, 10}, {21, 10}, {22, 12}, {23, 12}, {-40, 8}};
    for (const Case& c : cases) EXPECT_EQ(first_ring(build(c.num_sectors, 8)), c.sectors) << c.num_sectors;
}

TEST_F(SphereTest, ASouthernHalfBeyondTheLimitIsReportedAndLeavesTheArrays) {
    std::int32_t vertex_count = 5, facet_count = 6;
    std::vector<float> vertices{1, 2, 3}, normals{4};
    std::vector<std::int32_t> facets{7};
    create_sphere(-1, 0, {0, 0, 0}, 1, 1, 1, 0, 0, 0, 0, 200, 200, vertex_count, facet_count, vertices, facets,
                  normals, {});
    ASSERT_EQ(ui_->messages().size(), 1u);
    EXPECT_EQ(ui_->messages()[0].rfind("An error occurred while creating the sphere: ", 0), 0u);
    EXPECT_EQ(vertex_count, 5);
    EXPECT_GT(facet_count, 6);   // the part of the tally reached
    EXPECT_EQ(vertices, (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(facets, (std::vector<std::int32_t>{7}));
}

TEST_F(SphereTest, NoSizeOrTooThickAShellBuildsNothing) {
    struct Case {
        const char* name;
        std::array<float, 3> size;
        float shell;
    } cases[] = {
        {"zero x", {0, 1, 1}, 0},
        {"zero z", {1, 1, 0}, 0},
        {"shell of half the smallest size", {4, 2, 3}, 1},
        {"shell of half the smallest size, along x", {2, 4, 3}, 1},
        {"shell of half the smallest size, along z", {4, 3, 2}, 1},
        {"shell with a negative size", {-4, 4, 4}, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Sphere s = build(16, 8, c.size, c.shell);
        EXPECT_EQ(s.vertex_count, -1);
        EXPECT_EQ(s.facet_count, -1);
        EXPECT_TRUE(s.vertices.empty());
    }
}

TEST_F(SphereTest, ClosedSurfacesFacingOutwards) {
    struct Case {
        const char* name;
        std::int32_t sectors, segments;
        std::array<float, 3> size;
        float shell;
        std::int16_t transform;
        int parts;
    } cases[] = {
        {"coarse sphere", 16, 8, {2, 2, 2}, 0, 0, 1},
        {"ellipsoid, turned and moved", 20, 10, {6, 2, 3}, 0, -1, 1},
        {"finer sphere", 32, 16, {1, 1, 1}, 0, -1, 1},
        {"shell", 20, 10, {6, 4, 3}, 0.5f, -1, 2},
        {"shell a little under half the smallest size", 20, 10, {4, 4, 3}, 1.2f, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Sphere s = build(c.sectors, c.segments, c.size, c.shell, c.transform, {30, 60, 20}, {1000, -200, 50});
        const auto mesh = mesh_of(s);
        EXPECT_EQ(graphics_test::edge_fault(mesh), "");
        EXPECT_GT(graphics_test::signed_volume(mesh), 0.0);
        const auto report = graphics_test::admesh_report(mesh);
        ASSERT_TRUE(report.has_value()) << "admesh is needed";
        EXPECT_EQ(report->disconnected_facets, 0);
        EXPECT_EQ(report->facets_reversed, 0);
        EXPECT_EQ(report->backwards_edges, 0);
        EXPECT_EQ(report->parts, c.parts);
    }
}

TEST_F(SphereTest, VolumeIsALittleBelowTheEllipsoidsAndNegativeSizesMirror) {
    const Sphere s = build(32, 16, {6, 2, 3});
    const double exact = 4.0 / 3.0 * kPi * 3 * 1 * 1.5;
    const double v = graphics_test::signed_volume(mesh_of(s));
    EXPECT_LT(v, exact);
    EXPECT_GT(v, 0.97 * exact);
    // One negative size mirrors the body and turns its facets inwards.
    const Sphere mirrored = build(32, 16, {-6, 2, 3});
    EXPECT_NEAR(graphics_test::signed_volume(mesh_of(mirrored)), -v, 1e-4);
    // The shell encloses the difference of its two ellipsoids.
    const Sphere hollow = build(32, 16, {6, 2, 3}, 0.25f);
    const double inner = graphics_test::signed_volume(mesh_of(build(32, 16, {5.5f, 1.5f, 2.5f})));
    EXPECT_NEAR(graphics_test::signed_volume(mesh_of(hollow)), v - inner, 1e-4);
}

TEST_F(SphereTest, LayoutWithoutTheTransform) {
    const Sphere s = build(16, 8, {2, 4, 6});
    // South pole, first ring vertex on the negative x side, north pole last.
    EXPECT_FLOAT_EQ(s.vertices[2], -3.0f);
    EXPECT_LT(s.vertices[3], 0.0f);
    EXPECT_EQ(s.vertices[4], 0.0f);
    EXPECT_FLOAT_EQ(s.vertices[3 * 145 + 2], 3.0f);
    // Normals: unit length, the poles pointing along z.
    EXPECT_FLOAT_EQ(s.normals[2], -1.0f);
    EXPECT_FLOAT_EQ(s.normals[3 * 145 + 2], 1.0f);
    // The fan round the south pole comes first.
    EXPECT_EQ((std::vector<std::int32_t>(s.facets.begin(), s.facets.begin() + 6)),
              (std::vector<std::int32_t>{0, 1, 2, 0, 2, 3}));
}

TEST_F(SphereTest, OrientationAndCentre) {
    // Plunge turns about y, dip about x, strike about z, each by the negated angle.
    const float half = 2.0f;
    const Sphere plunged = build(16, 8, {1, 1, 4}, 0, -1, {0, 0, 90}, {10, 20, 30});
    // The south pole (0, 0, -2) turned by -90 about y goes to (2, 0, 0), then moves.
    EXPECT_NEAR(plunged.vertices[0], 10 + half, 1e-5);
    EXPECT_NEAR(plunged.vertices[1], 20, 1e-5);
    EXPECT_NEAR(plunged.vertices[2], 30, 1e-5);
    const Sphere dipped = build(16, 8, {1, 1, 4}, 0, -1, {90, 0, 0});
    EXPECT_NEAR(dipped.vertices[1], -half, 1e-5);   // (0, 0, -2) about x: y' = s z
    EXPECT_NEAR(dipped.vertices[2], 0, 1e-5);
    // The double twin puts the same body at map coordinates without loss.
    std::int32_t vc = 0, fc = 0;
    std::vector<double> vertices;
    std::vector<std::int32_t> facets;
    std::vector<float> normals;
    create_sphere_double(-1, -1, {500000.125, 7000000.25, 10}, 1, 1, 4, 0, 0, 0, 90, 16, 8, vc, fc, vertices, facets,
                         normals, {});
    EXPECT_EQ(vc, 146);
    EXPECT_NEAR(vertices[0], 500002.125, 1e-6);
    EXPECT_NEAR(vertices[1], 7000000.25, 1e-6);
    EXPECT_EQ(facets, plunged.facets);
}

// ---- drawing and VRML ----------------------------------------------------------------

class SphereDrawTest : public testsupport::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        graphics::reset_drawing_state();
        graphics::drawing_state().gl_view_dc = 1;
    }
    void TearDown() override {
        glDisable(GL_LIGHTING);
        glDisable(GL_LIGHT0);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_COLOR_MATERIAL);
        graphics::reset_drawing_state();
        GlTest::TearDown();
    }
    platform::ScopedScriptedUi ui_;
};

TEST_F(SphereDrawTest, ALitEllipsoidIsDrawnAtItsCentre) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-10, 10, -10, 10, -20, 20);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const GLfloat light[] = {-0.4f, 0.5f, 1.0f, 0.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, light);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_COLOR_MATERIAL);
    glColor3f(0.2f, 0.5f, 0.95f);
    std::int32_t vc = 0, fc = 0;
    std::vector<float> vertices, normals;
    std::vector<std::int32_t> facets;
    // 14 long along x after a strike of 30 degrees, centred at (2, -1).
    create_sphere(0, -1, {2, -1, 0}, 14, 7, 7, 0, 0, 30, 0, 32, 16, vc, fc, vertices, facets, normals, {});
    ASSERT_EQ(vc, 1378);
    gl().image().save(QString::fromStdString(std::string(ORVELLE_BIN_DIR) + "/sphere_ellipsoid.png"));
    const int w = gl().width(), h = gl().height();
    auto at = [&](double x, double y) {
        return gl().pixel(static_cast<int>((x + 10) / 20 * w), static_cast<int>((y + 10) / 20 * h));
    };
    EXPECT_GT(at(2, -1)[2], 150);   // the centre faces the light and the viewer
    // Along the long axis (turned by -30 degrees about z) it still covers the view;
    // across it, it has ended.
    const double c = std::cos(30 * kPi / 180), s = std::sin(30 * kPi / 180);
    EXPECT_GT(at(2 + 6 * c, -1 - 6 * s)[2], 40);
    EXPECT_EQ(at(2 + 6 * s, -1 + 6 * c)[2], 0);
    EXPECT_TRUE(ui_->messages().empty());
}

TEST_F(SphereDrawTest, DuringAnExportTheSphereIsWrittenUnlessNotToBeDrawn) {
    std::ostringstream file;
    auto& st = graphics::drawing_state();
    st.display_list_mode = 0;
    st.output_file_number = 1;
    st.output_file = &file;
    std::int32_t vc = 0, fc = 0;
    std::vector<float> vertices, normals;
    std::vector<std::int32_t> facets;
    create_sphere(-1, 0, {0, 0, 0}, 2, 2, 2, 0, 0, 0, 0, 16, 8, vc, fc, vertices, facets, normals, {});
    EXPECT_EQ(file.str(), "");
    create_sphere(0, 0, {0, 0, 0}, 2, 2, 2, 0.2f, 0, 0, 0, 16, 8, vc, fc, vertices, facets, normals, {});
    const auto parse = graphics_test::parse_vrml_nodes(file.str());
    EXPECT_TRUE(parse.ran);
    EXPECT_EQ(parse.complaints, "");
    EXPECT_NE(parse.rewritten.find("IndexedFaceSet"), std::string::npos);
}

} // namespace
