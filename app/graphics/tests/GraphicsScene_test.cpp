// A scene of the primitives together, lit as the 3D view lights it: an iso-surface
// of a block model, box and sphere markers, a bounding box, a hexahedral cell, a
// polyline, an orientation glyph and text labels. The picture is written to the
// build folder (scene.png) to be looked at; the test checks that each part shows
// where it was put.
#include <GL/gl.h>
#include <GL/glu.h>

#include <QImage>

#include <array>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "app/blockmodel/Module_UBC_model_defs.h"
#include "app/graphics/IsosurfaceConstructor.h"
#include "app/graphics/Module_OpenGL_graphics_boxes.h"
#include "app/graphics/Module_OpenGL_graphics_cells.h"
#include "app/graphics/Module_OpenGL_graphics_labels.h"
#include "app/graphics/Module_OpenGL_graphics_lighting.h"
#include "app/graphics/Module_OpenGL_graphics_markers.h"
#include "app/graphics/Module_OpenGL_graphics_polylines.h"
#include "app/graphics/Module_OpenGL_graphics_symbols.h"
#include "app/graphics/Module_isosurface.h"
#include "app/graphics/tests/PrimitiveTestSupport.h"
#include "app/scene/OpenGL_fonts.h"
#include "app/scene/ViewIsosurface.h"
#include "app/scene/ViewLighting.h"
#include "app/scene/WorldDisplay.h"

namespace {

namespace mog = Module_OpenGL_graphics;

// Draws one fixed scene into an offscreen 640 by 480 framebuffer and judges it by the colour of a
// few pixels. The block model is filled first, the iso-surface is built from it, then the camera,
// the lighting and the primitives follow. Each checked pixel is found by projecting a model point
// through the matrices still in force, so these must stay as they were for the drawing. The model,
// view and lighting settings live in global state, which is why SetUp and TearDown both reset
// them.
class SceneTest : public testsupport::GlTest {
protected:
    SceneTest() : testsupport::GlTest(640, 480) {}
    void SetUp() override {
        // The base class goes first, since the sphere list and the font below need a current
        // OpenGL context.
        testsupport::GlTest::SetUp();
        primitive_test::set_opengl_ready();
        view3d::reset_view_state();
        view3d::init_lighting_defaults();
        view3d::view_isosurface() = view3d::ViewIsosurface{};
        graphics::register_isosurface_constructor();
        ASSERT_EQ(mainwindow::make_sphere_display_list(), 0);
        // A value other than 0, so the check below passes only if the call sets the status.
        std::int32_t status = -9;
        OpenGL::Create3dFont(1, OpenGL::font_list_base(), "Arial", 36, 700, false, status);
        ASSERT_EQ(status, 0);
    }
    // Runs even when an assertion in SetUp or in the test body fails, so the global state is put
    // back either way. The lists are released and the OpenGL switches turned off before the base
    // class finishes with the context.
    void TearDown() override {
        OpenGL::release_3d_font(OpenGL::font_list_base());
        mainwindow::release_sphere_display_list();
        Module_UBC_model_defs::state() = Module_UBC_model_defs::State{};
        view3d::view_isosurface() = view3d::ViewIsosurface{};
        view3d::reset_view_state();
        view3d::init_lighting_defaults();
        glDisable(GL_LIGHTING);
        glDisable(GL_LIGHT0);
        glDisable(GL_LIGHT1);
        glDisable(GL_COLOR_MATERIAL);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_NORMALIZE);
        primitive_test::reset_state();
        testsupport::GlTest::TearDown();
    }

    // A block model of 30 x 30 x 20 unit cells from (0, 0) with its top at 20,
    // holding two overlapping bodies of high values.
    static void block_model() {
        auto& m = Module_UBC_model_defs::state();
        auto& mesh = m.UBCMesh;
        mesh.nx = 30;
        mesh.ny = 30;
        mesh.nz = 20;
        // Fills one axis with 1-based arrays: n widths and centres, n + 1 nodes. The sign gives
        // the direction while widths stay positive. For z, with origin 20 and sign -1, nodes(1) is
        // 20, centres(1) is 19.5 and nodes(21) is 0.
        const auto axis = [](int n, double origin, double sign, BasicArray<double>& w, BasicArray<double>& nodes,
                             BasicArray<double>& centres) {
            w.redim({{1, n}});
            nodes.redim({{1, n + 1}});
            centres.redim({{1, n}});
            nodes(1) = origin;
            for (int i = 1; i <= n; ++i) {
                w(i) = 1.0;
                nodes(i + 1) = nodes(i) + sign;
                centres(i) = nodes(i) + sign / 2.0;
            }
        };
        axis(30, 0.0, 1.0, mesh.widths_x, mesh.nodes_x, mesh.centres_x);
        axis(30, 0.0, 1.0, mesh.widths_y, mesh.nodes_y, mesh.centres_y);
        axis(20, 20.0, -1.0, mesh.widths_z, mesh.nodes_z, mesh.centres_z);
        // Unlike the mesh arrays this one counts from 0: 18000 cells, indices 0 to 17999.
        m.UBCModel.cell_values.redim({{0, 30 * 30 * 20 - 1}});
        for (int k = 0; k < 20; ++k)
            for (int j = 0; j < 30; ++j)
                for (int i = 0; i < 30; ++i) {
                    // Layers count down from the top, so k = 0 lies at z = 19.5 and k = 19 at z =
                    // 0.5, in step with centres_z.
                    const double x = i + 0.5, y = j + 0.5, z = 20.0 - (k + 0.5);
                    // Each body is a bell-shaped bump of height 1. Alone, the first falls to 0.5
                    // about 4.6 cells from its centre and the second about 3.5. The centres are
                    // some 7.5 apart, so at that value the two run together.
                    const double a = std::exp(-((x - 12) * (x - 12) + (y - 14) * (y - 14) + (z - 10) * (z - 10)) / 30.0);
                    const double b = std::exp(-((x - 19) * (x - 19) + (y - 16) * (y - 16) + (z - 8) * (z - 8)) / 18.0);
                    // x runs fastest, then y, then z: cell i = 1, j = 2, k = 3 is stored at 1 + 30
                    // * (2 + 90) = 2761.
                    m.UBCModel.cell_values(i + 30 * (j + 30 * k)) = static_cast<float>(a + b);
                }
    }

    // The window position of a model point under the current matrices.
    static std::array<double, 2> projected(double x, double y, double z) {
        // Window coordinates start at the lower left, as the rows and columns of gl().pixel do, so
        // the result needs no flipping. The depth wz is dropped: whatever is nearest along that
        // line of sight is what the pixel shows.
        GLdouble model[16], projection[16];
        GLint viewport[4];
        glGetDoublev(GL_MODELVIEW_MATRIX, model);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glGetIntegerv(GL_VIEWPORT, viewport);
        GLdouble wx = 0, wy = 0, wz = 0;
        gluProject(x, y, z, model, projection, viewport, &wx, &wy, &wz);
        return {wx, wy};
    }
};

TEST_F(SceneTest, MarkersLabelsBoxesAndAnIsoSurfaceTogether) {
    block_model();
    auto& world = view3d::world_display();
    // The middle of the 30 x 30 x 20 block, which puts the model round the display origin that the
    // camera looks at.
    world.WorldOrigin = {15.0, 15.0, 10.0};
    auto& surface = view3d::view_isosurface();
    surface.isosurface_shown = -1;
    std::int32_t status = 0;
    Module_isosurface::create_isosurface(-1, 0.5f, surface.isosurface_vertex_count, surface.isosurface_vertices,
                                        surface.isosurface_normals, surface.isosurface_triangle_count,
                                        surface.isosurface_triangles, surface.isosurface_extra, status);
    ASSERT_EQ(status, 0);

    gl().clear();
    // The dark blue applies to this one clear. The colour is set back to black straight after,
    // which does not touch what has been painted.
    glClearColor(0.08f, 0.08f, 0.12f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The aspect ratio has to match the framebuffer size given in the constructor, or the shapes
    // come out stretched. The viewer stands about 54 units from the origin, well inside the far
    // plane at 200.
    gluPerspective(40.0, 640.0 / 480.0, 1.0, 200.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(24.0, -38.0, 30.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0);
    glEnable(GL_DEPTH_TEST);
    // Brings normals back to unit length after the modelview transform. Without it, scaling a
    // primitive would change its brightness.
    glEnable(GL_NORMALIZE);
    // With lighting on, OpenGL ignores glColor unless the material follows it. The colours set
    // before each primitive depend on this.
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    auto& lighting = view3d::view_lighting();
    lighting.LightFollowsViewer = 0;
    lighting.LightDirectionAzimuth = 200.0f;
    lighting.LightDirectionInclination = 50.0f;
    // OpenGL transforms a light's position by the modelview matrix in force when it is set, so the
    // camera is already in place here.
    mog::set_lighting();

    glColor3f(0.25f, 0.75f, 0.35f);
    view3d::draw_isosurface();
    // The packed colour has red in its low byte, the reverse of the usual web notation.
    mog::set_colour(0x0000FF);  // red
    mog::create_location_marker(mog::kMarkerBox, {-11.0f, -11.0f, 2.0f}, {3, 3, 3}, -1, 0, 30, 0);
    glColor3f(0.2f, 0.4f, 1.0f);
    mog::create_location_marker(mog::kMarkerSphere, {11.0f, -11.0f, 2.0f}, {4, 4, 6}, -1, 0, 0, 0);
    glColor3f(1.0f, 0.85f, 0.2f);
    std::array<float, 24> cell{};
    // Four corners of the base at z = -10, then the four above them at z = -6. The top is
    // narrower, x 3 to 7 and y -13 to -10, so its middle is (5, -11.5, -6), the point checked for
    // yellow below.
    const float c[8][3] = {{2, -14, -10}, {8, -14, -10}, {8, -9, -10}, {2, -9, -10},
                           {3, -13, -6}, {7, -13, -6}, {7, -10, -6},  {3, -10, -6}};
    for (int k = 0; k < 8; ++k)
        for (int i = 0; i < 3; ++i) cell[3 * k + i] = c[k][i];
    mog::draw_hexahedron(cell, -1.0f);
    glColor3f(0.9f, 0.4f, 0.9f);
    mog::create_orientation_glyph(mog::kGlyphDippingSlab, {8.0f, 10.0f, 6.0f}, 5.0f, 3.0f, 1.0f, 35.0f, 20.0, 0.0,
                                  1.0f, 0.0f, 0.0f, 0.0f);
    // Lines are drawn unlit so that they show their plain colour. Lighting comes back on for the
    // labels.
    glDisable(GL_LIGHTING);
    glColor3f(0.8f, 0.8f, 0.8f);
    mog::create_bounding_box({0.0f, 0.0f, 0.0f}, {30.0f, 30.0f, 20.0f});
    glColor3f(1.0f, 0.5f, 0.1f);
    const std::vector<float> line{-15, -15, -10, -5, -12, -6, 5, -14, -8, 15, -8, -10};
    mog::create_polyline(4, line, -1.0f);
    glEnable(GL_LIGHTING);
    glColor3f(1.0f, 1.0f, 1.0f);
    mog::create_text_label(OpenGL::font_list_base(), "Orvelle", {-14.0f, -15.0f, 10.5f}, 4.0f, mog::kAxisAngles,
                           {90, 0, 0});
    glColor3f(1.0f, 0.3f, 0.3f);
    mog::create_text_label(OpenGL::font_list_base(), "box", {-13.0f, -12.5f, 4.0f}, 1.6f, mog::kAxisAngles,
                           {90, 0, 0});
    glFinish();

    const QImage picture = gl().image();
    picture.save(QString(ORVELLE_BIN_DIR) + "/scene.png");
    const auto at = [&](std::array<double, 2> p) {
        return gl().pixel(static_cast<int>(std::lround(p[0])), static_cast<int>(std::lround(p[1])));
    };
    // The point is the marker's centre, so the pixel shows the face in front of it. Channels are
    // compared with each other because shading changes their exact values.
    const auto red = at(projected(-11.0, -11.0, 2.0));
    EXPECT_GT(red[0], 2 * red[1]) << "the red box marker shows red at its centre";
    EXPECT_GT(red[0], 2 * red[2]);
    const auto blue = at(projected(11.0, -11.0, 2.0));
    EXPECT_GT(blue[2], blue[0]) << "the blue sphere marker";
    // The background has more blue than red, so a missing cell would fail this check.
    const auto yellow = at(projected(5.0, -11.5, -6.0));
    EXPECT_GT(yellow[0], yellow[2]) << "the yellow cell's top";
    EXPECT_GT(yellow[1], yellow[2]);
    // The origin is the camera's target, so this is the centre of the window. The two bumps add up
    // to about 1.03 there, well above 0.5, so the point lies inside the body and the line of sight
    // meets the surface first. Bare background has equal red and green and would fail.
    const auto green = at(projected(0.0, 0.0, 0.0));
    EXPECT_GT(green[1], green[0]) << "the iso-surface round the model's middle";
}

} // namespace
