// Mesh records drawn through buffer objects beside the item's display list, against
// the same scene drawn with every mesh inside the list: a scene of every record
// kind, compiled and drawn both ways on the shared GL ground, must give the same
// pixels lit and unlit, through vertex arrays and immediate mode, opaque and
// translucent, clipped, exaggerated, desaturated, from a second context of the
// sharing group, and the same selection hits; buffers made over the items' own
// bytes in place the same as buffers holding copies. A list keeps drawing the
// bytes it was made from when its item's bytes are replaced, and a model saved
// after its meshes went to buffers in place is the file it was read from.
#include "app/items/OpenGL_display_list.h"
#include "app/items/OpenGL_display_list_buffers.h"
#include "app/items/tests/ItemDrawingFixture.h"
#include "app/items/tests/RecordFixtures.h"

#include "app/graphics/Module_OpenGL_graphics_buffers.h"
#include "app/graphics/Module_output_VRML_defs.h"
#include "app/graphics/tests/TestPictures.h"
#include "app/items/OpenGL_treeview_list.h"
#include "app/modelfiles/OpenGL_binary_models_reader.h"
#include "app/modelfiles/OpenGL_binary_models_writer.h"
#include "app/scene/ItemBytes.h"
#include "app/scene/Desaturation.h"
#include "app/scene/MainViewGl.h"
#include "app/scene/ModelState.h"
#include "app/scene/Module_interpretation.h"
#include "app/scene/OpenGL_fonts.h"
#include "app/scene/OutputTransform.h"
#include "app/scene/SceneDrawState.h"
#include "app/scene/WorldDisplay.h"
#include "controls/treeview/VBTreeView.h"
#include "platform/ScriptedUiServices.h"
#include "testsupport/OffscreenGl.h"
#include "testsupport/TempDir.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

namespace {

using namespace OpenGL_display_list;
using fixtures::Bytes;
using fixtures::Mesh;
namespace gfx = Module_OpenGL_graphics;

// A rolling grid of (k + 1)^2 vertices over the square of side 2s centred at
// (cx, cy): heights, normals and (with `coloured`) colours vary from vertex to
// vertex so that lighting, smooth shading and colour interpolation show. Faces of
// `corners` (3 or 4) corners.
Mesh grid(float cx, float cy, float s, int k, int corners, bool coloured) {
    Mesh m;
    for (int j = 0; j <= k; ++j)
        for (int i = 0; i <= k; ++i) {
            const float u = static_cast<float>(i) / k, v = static_cast<float>(j) / k;
            const float z = 0.6f * std::sin(5.0f * u) * std::cos(4.0f * v);
            m.vertices.insert(m.vertices.end(), {cx - s + 2 * s * u, cy - s + 2 * s * v, z});
            const float nx = -0.5f * std::cos(5.0f * u), ny = 0.4f * std::sin(4.0f * v);
            const float len = std::sqrt(nx * nx + ny * ny + 1.0f);
            m.normals.insert(m.normals.end(), {nx / len, ny / len, 1.0f / len});
            if (coloured) m.colours.insert(m.colours.end(), {u, v, 1.0f - u});
        }
    for (int j = 0; j < k; ++j)
        for (int i = 0; i < k; ++i) {
            const int a = j * (k + 1) + i, b = a + 1, c = a + k + 2, d = a + k + 1;
            if (corners == 4)
                m.faces.insert(m.faces.end(), {a, b, c, d});
            else
                m.faces.insert(m.faces.end(), {a, b, c, a, c, d});
        }
    return m;
}

class BufferedMeshesTest : public itemstest::ItemDrawingFixture {
protected:
    void SetUp() override {
        itemstest::ItemDrawingFixture::SetUp();
        saved_options = Module_output_VRML_defs::display_options();
    }
    void TearDown() override {
        gfx::buffered_mesh_settings() = gfx::BufferedMeshSettings{};
        Module_output_VRML_defs::display_options() = saved_options;
        view3d::desaturation() = view3d::Desaturation{};
        mainwindow::release_sphere_display_list();
        itemstest::ItemDrawingFixture::TearDown();
    }

    ThreeD_Graphic_Item& make(std::int32_t slot, const std::string& name, const Bytes& stream,
                              std::int16_t type = 1013, std::int32_t parent = 5) {
        ThreeD_Graphic_Item& it = itemstest::make_item(slot, name, parent, type);
        itemstest::set_geometry(it, stream);
        it.UseLighting = 0;
        return it;
    }

    // Every record kind, the mesh records in each of their layouts and colourings.
    void build_scene() {
        std::int32_t font_status = 0;
        OpenGL::Create3dFont(1, OpenGL::font_list_base(), "Arial", 36, 700, false, font_status);
        ASSERT_EQ(font_status, 0);
        ASSERT_EQ(mainwindow::make_sphere_display_list(), 0);
        view3d::world_display().WorldScale = 1.0f;
        make(5, "Models", fixtures::code(0), 0, 0);

        Mesh plain = grid(-7, -7, 2.5f, 8, 3, false);
        Mesh unlit = plain;
        unlit.normals.clear();
        // 503 with normals, a colour record before it and a marker after it that
        // draws in the colour the mesh leaves current.
        make(6, "Mesh", fixtures::stream(1013, {fixtures::colour(1, 0.2f, 0), fixtures::vertex_array_record(503, plain),
                                                fixtures::marker(202, {-3.5f, -9, 0}, {1, 1, 1})}));
        // 503 with colours per vertex, then a marker drawn in the last corner's colour.
        make(7, "Coloured mesh", fixtures::stream(1013, {fixtures::vertex_array_record(503, grid(-1, -7, 2.5f, 8, 3, true)),
                                                         fixtures::marker(202, {2.5f, -9, 0}, {1, 1, 1})}));
        // 504 quadrilaterals with colours, a line lit with the normal the mesh leaves
        // current, and 503 without normals.
        make(8, "Quads", fixtures::stream(1013, {fixtures::vertex_array_record(504, grid(5, -7, 2.5f, 6, 4, true)),
                                                 fixtures::point_array(300, {3, -4.3f, 0.5f, 7, -4.3f, 0.5f, 7, -3.8f, 0.5f}),
                                                 fixtures::colour(0, 0.8f, 0.9f), fixtures::vertex_array_record(503, unlit)}));
        // Polygon records: 200 and 403 triangles (normals always stored), 404 quadrilaterals
        // with colours, 405 pentagons (which stay in the list).
        Mesh pentagon{{-3, 3, 0, -1, 3, 0, -0.5f, 4.5f, 0, -2, 5.5f, 0, -3.5f, 4.5f, 0}, {0, 1, 2, 3, 4}, {}, {}};
        make(9, "Polygons", fixtures::stream(1013, {fixtures::polygon_record(200, grid(-7, -1, 2.5f, 5, 3, false)),
                                                    fixtures::polygon_record(403, grid(-1, -1, 2, 4, 3, true)),
                                                    fixtures::polygon_record(404, grid(5, -1, 2.5f, 5, 4, true)),
                                                    fixtures::polygon_record(405, pentagon)}));
        const std::array<float, 24> cube{-9, 5, 0, -5, 5, 0, -5, 9, 0, -9, 9, 0, -9, 5, 1, -5, 5, 1, -5, 9, 1, -9, 9, 1};
        make(10, "Markers and cells", fixtures::stream(1013, {fixtures::marker(202, {5, 3, 0}, {2, 2, 2}),
                                                             fixtures::point_marker(20, {9, 5, 0}),
                                                             fixtures::marker(100, {7, 4, 0}, {2, 2, 2}),
                                                             fixtures::cell(204, cube)}));
        make(11, "Lines", fixtures::stream(1050, {fixtures::point_array(300, {-9, 9.5f, 0, -5, 9.5f, 0, -5, 8, 0})}), 1050);
        make(12, "Filled", fixtures::stream(1013, {fixtures::point_array(301, {-3, 7, 0, 1, 7, 0, 1, 9, 0, -3, 9, 0})}));
        make(13, "Tube", fixtures::stream(1013, {fixtures::graphic_object({3, 8, 0}, {1, 2, 2, 1}, {0, 0, 0}, 0, 12)}));
        make(14, "Label", fixtures::stream(1001, {fixtures::label({5, 6, 0}, 1.5f, {0, 0, 0}, "Ab")}), 1001);
        Mesh textured = grid(7.5f, 8, 1.5f, 3, 3, false);
        textured.normals.clear();
        std::vector<float> ramp;
        for (std::size_t i = 0; i < textured.vertices.size() / 3; ++i) ramp.push_back(static_cast<float>(i % 4) / 4.0f);
        make(15, "Textured", fixtures::stream(1060, {fixtures::colour_texture({255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255}),
                                                    fixtures::textured_record(textured, ramp, 1)}), 1060);
        make(16, "Spheres", fixtures::stream(1013, {fixtures::marker(203, {0, 3, 0}, {1, 1, 1})}));
        // A translucent mesh over the others.
        ThreeD_Graphic_Item& glass = make(17, "Glass", fixtures::stream(1013, {fixtures::vertex_array_record(503, grid(0, 0, 6, 6, 3, false))}));
        glass.Transparency = 0.5f;
        glass.RGB = {0.2f, 0.4f, 1.0f};
        OpenGL_treeview_list::load_model_tree_list(*tree, item_list());
        for (std::int32_t i = kFirst; i <= kLast; ++i) built_colours.push_back(item(i).RGB);
    }

    static constexpr std::int32_t kFirst = 6;
    static constexpr std::int32_t kLast = 17;

    void set_lighting(bool on) {
        for (std::int32_t i = kFirst; i <= kLast; ++i) item(i).UseLighting = on ? 1 : 0;
    }

    // Releases every item's lists and buffers so that the next draw compiles anew,
    // with the colours the scene was built with (a compile under desaturation
    // writes the desaturated colour back into the item).
    void release_all() {
        for (std::int32_t i = kFirst; i <= kLast; ++i) {
            delete_gl_list(item(i).glNumber);
            item(i).glNumber = -1;
            if (!built_colours.empty()) item(i).RGB = built_colours[static_cast<std::size_t>(i - kFirst)];
        }
    }
    std::vector<std::array<float, 3>> built_colours;

    void camera(bool pick = false, float px = 0, float py = 0) {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        if (pick) {
            GLint viewport[4];
            glGetIntegerv(GL_VIEWPORT, viewport);
            gluPickMatrix((px + 10) / 20 * gl().width(), (py + 10) / 20 * gl().height(), 5, 5, viewport);
        }
        glOrtho(-10, 10, -10, 10, -50, 50);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glRotatef(-25.0f, 1.0f, 0.0f, 0.0f);
        glRotatef(10.0f, 0.0f, 0.0f, 1.0f);
        const GLfloat light[4] = {0.3f, -0.5f, 1.0f, 0.0f};
        glLightfv(GL_LIGHT0, GL_POSITION, light);
        glEnable(GL_LIGHT0);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }

    void draw_items(std::int32_t first = kFirst, std::int32_t last = kLast) {
        for (std::int32_t i = first; i <= last; ++i) {
            std::int32_t status = 7;
            OGL_draw_graphic_list_item(i, nullptr, tree, status);
            EXPECT_EQ(status, 0) << i;
        }
    }

    // The scene compiled afresh with the buffers on or off and drawn; `extra` runs
    // after the camera, before the items.
    QImage picture(bool buffers, const std::function<void()>& extra = {}) {
        gfx::buffered_mesh_settings().enabled = buffers;
        release_all();
        gl().clear();
        camera();
        if (extra) extra();
        draw_items();
        glDisable(GL_CLIP_PLANE0);
        glFinish();
        return gl().image();
    }

    // How many meshes the scene's lists draw from buffer objects.
    std::size_t buffered_meshes() {
        std::size_t n = 0;
        for (std::int32_t i = kFirst; i <= kLast; ++i) n += buffered_mesh_count(item(i).glNumber);
        return n;
    }

    // How many of the buffers of items first..last read their item's bytes in
    // place; each must read its own item's block.
    std::size_t meshes_in_place(std::int32_t first = kFirst, std::int32_t last = kLast) {
        std::size_t n = 0;
        for (std::int32_t i = first; i <= last; ++i) {
            const auto found = list_continuations().find(item(i).glNumber);
            if (item(i).glNumber < 1 || found == list_continuations().end()) continue;
            for (const ListContinuation& c : found->second) {
                if (c.mesh.pinned == nullptr) continue;
                EXPECT_EQ(c.mesh.pinned, item(i).BinaryData.data()) << i;
                ++n;
            }
        }
        return n;
    }

    // Counts the pixels that differ, saving both pictures when any does.
    int differing_pixels(const QImage& a, const QImage& b, const std::string& name) {
        EXPECT_EQ(a.size(), b.size());
        int differ = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (a.pixel(x, y) != b.pixel(x, y)) ++differ;
        if (differ > 0) {
            graphics_test::save_picture(a, "buffered_meshes_" + name + "_list.png");
            graphics_test::save_picture(b, "buffered_meshes_" + name + "_buffers.png");
        }
        return differ;
    }

    int lit_pixels(const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if ((image.pixel(x, y) & 0xFFFFFF) != 0) ++n;
        return n;
    }

    platform::ScopedScriptedUi ui;
    Module_output_VRML_defs::DisplayOptions saved_options;
};

TEST_F(BufferedMeshesTest, EveryRecordKindDrawsTheSamePixelsFromBuffersAsFromTheList) {
    build_scene();
    gfx::buffered_mesh_settings().min_faces = 1;
    // The meshes of 3 and 4 corners go to buffers: 1 + 1 + 2 + 3 records, and the glass.
    const auto meshes_in_buffers = [&] {
        picture(true);
        return buffered_meshes();
    };
    ASSERT_EQ(meshes_in_buffers(), 8u);
    picture(false);
    EXPECT_EQ(buffered_meshes(), 0u);

    // Buffers go over the items' bytes in place unless they change what they hold:
    // exaggerated heights, desaturated colours per vertex (four of the meshes).
    const struct {
        const char* name;
        bool lit;
        std::int16_t vertex_array;
        std::function<void()> extra;
        std::size_t in_place;
        std::size_t buffered = 8;
    } cases[] = {
        {"unlit_immediate", false, 0, {}, 8},
        {"lit_immediate", true, 0, {}, 8},
        {"lit_vertex_arrays", true, -1, {}, 8},
        {"unlit_vertex_arrays", false, -1, {}, 8},
        {"clipped", true, 0,
         [] {
             const GLdouble plane[4] = {1.0, 0.3, 0.0, 1.5};
             glClipPlane(GL_CLIP_PLANE0, plane);
             glEnable(GL_CLIP_PLANE0);
         },
         8},
        {"exaggerated", true, -1, [] { view3d::world_display().VerticalExaggeration = 3.0f; }, 0},
        {"desaturated", false, -1,
         [] {
             view3d::desaturation().DesaturationPercent = 50.0f;
             view3d::desaturation().DesaturationMode = 1;
         },
         4},
        {"desaturated_immediate", false, 0,
         [] {
             view3d::desaturation().DesaturationPercent = 50.0f;
             view3d::desaturation().DesaturationMode = 1;
         },
         4},
        // Vertex arrays for meshes of up to 128 faces: the two largest, the plain one
        // and the coloured one before its marker, have just that many.
        {"vertex_arrays_to_their_limit", true, -1,
         [] { Module_output_VRML_defs::display_options().vertex_array_max = 128; }, 8},
        // A translucent mesh with colours per vertex stays in the list, which gives
        // each corner's colour the item's alpha.
        {"translucent_colours_per_vertex", false, -1, [] { item(7).Transparency = 0.5f; }, 7, 7},
    };
    const std::size_t pinned_before = item_bytes::pinned_blocks();
    for (const auto& c : cases) {
        set_lighting(c.lit);
        Module_output_VRML_defs::display_options().vertex_array = c.vertex_array;
        const QImage list = picture(false, c.extra);
        const QImage buffers = picture(true, c.extra);
        EXPECT_EQ(buffered_meshes(), c.buffered) << c.name;
        EXPECT_EQ(meshes_in_place(), c.in_place) << c.name;
        gfx::buffered_mesh_settings().in_place = false;
        const QImage copies = picture(true, c.extra);
        EXPECT_EQ(buffered_meshes(), c.buffered) << c.name;
        EXPECT_EQ(meshes_in_place(), 0u) << c.name;
        EXPECT_EQ(item_bytes::pinned_blocks(), pinned_before) << c.name;
        gfx::buffered_mesh_settings().in_place = true;
        EXPECT_GT(lit_pixels(list), 20000) << c.name;
        EXPECT_EQ(differing_pixels(list, buffers, c.name), 0) << c.name;
        EXPECT_EQ(differing_pixels(list, copies, std::string(c.name) + "_copies"), 0) << c.name;
        view3d::world_display().VerticalExaggeration = 1.0f;
        view3d::desaturation() = view3d::Desaturation{};
        item(7).Transparency = 0.0f;
        Module_output_VRML_defs::display_options().vertex_array_max = saved_options.vertex_array_max;
    }
    // The five items with buffers in place are pinned once each, until their lists go.
    picture(true);
    EXPECT_EQ(item_bytes::pinned_blocks(), pinned_before + 5);
    release_all();
    EXPECT_EQ(item_bytes::pinned_blocks(), pinned_before);
    EXPECT_TRUE(ui->messages().empty()) << (ui->messages().empty() ? "" : ui->messages()[0]);
    EXPECT_TRUE(graphics_test::save_picture(picture(true), "buffered_meshes_scene.png"));
}

TEST_F(BufferedMeshesTest, PicksNameTheSameItemsFromBuffersAsFromTheList) {
    build_scene();
    gfx::buffered_mesh_settings().min_faces = 1;
    set_lighting(true);
    // Pick windows over a buffered mesh, a coloured one, the polygon records, the
    // glass alone and the markers. The sphere and label items stay out of
    // selection: Mesa 22.3 crashes replaying GLU's sphere list, and the label's
    // glyph lists under lighting, in selection mode, whichever way the meshes go.
    const std::array<std::array<float, 2>, 5> spots{{{-7, -7}, {-1, -7}, {5, -1}, {0, 4.5f}, {5, 3}}};
    const auto hits_at = [&](bool buffers, float x, float y) {
        gfx::buffered_mesh_settings().enabled = buffers;
        release_all();
        view3d::scene_draw_state().pick_pass = true;
        int hits = 0;
        const std::vector<std::uint32_t> records = gl().select(
            [&] {
                camera(true, x, y);
                glPushName(0);
                draw_items(kFirst, 13);
                draw_items(15, 15);
                draw_items(17, 17);
            },
            hits);
        view3d::scene_draw_state().pick_pass = false;
        EXPECT_GT(hits, 0) << x << "," << y;
        // The names of the hits, in order (the depths are compared too).
        return records;
    };
    for (const auto& s : spots) {
        const std::vector<std::uint32_t> list = hits_at(false, s[0], s[1]);
        const std::vector<std::uint32_t> buffers = hits_at(true, s[0], s[1]);
        EXPECT_EQ(buffered_meshes(), 8u);
        EXPECT_EQ(list, buffers) << s[0] << "," << s[1];
    }
    EXPECT_TRUE(ui->messages().empty()) << (ui->messages().empty() ? "" : ui->messages()[0]);
}

TEST_F(BufferedMeshesTest, AnotherContextOfTheGroupDrawsTheSameBufferedItems) {
    build_scene();
    gfx::buffered_mesh_settings().min_faces = 1;
    set_lighting(true);
    const QImage here = picture(true);
    ASSERT_EQ(buffered_meshes(), 8u);
    const std::vector<std::int32_t> names = [&] {
        std::vector<std::int32_t> v;
        for (std::int32_t i = kFirst; i <= kLast; ++i) v.push_back(item(i).glNumber);
        return v;
    }();
    {
        // A second context sharing lists and buffers, as a section window's does.
        testsupport::OffscreenGl other(gl().width(), gl().height());
        ASSERT_TRUE(other.ready()) << other.why();
        other.make_current();
        other.clear();
        camera();
        for (std::int32_t i = kFirst; i <= kLast; ++i) {
            std::int32_t status = 7;
            OGL_draw_graphic_list_item(i, nullptr, tree, status);
            EXPECT_EQ(status, 0);
        }
        glFinish();
        const QImage there = other.image();
        for (std::int32_t i = kFirst; i <= kLast; ++i) EXPECT_EQ(item(i).glNumber, names[static_cast<std::size_t>(i - kFirst)]);
        EXPECT_EQ(differing_pixels(here, there, "shared_context"), 0);
        other.done_current();
    }
    gl().make_current();
}

TEST_F(BufferedMeshesTest, DeletingAnItemsListFreesItsBuffersAndContinuations) {
    build_scene();
    gfx::buffered_mesh_settings().min_faces = 1;
    picture(true);
    ThreeD_Graphic_Item& quads = item(8);
    ASSERT_EQ(buffered_mesh_count(quads.glNumber), 2u);
    const ListContinuation first = list_continuations().at(quads.glNumber).front();
    ASSERT_NE(first.mesh.buffer, 0u);
    ASSERT_TRUE(glIsList(first.list));
    delete_item_graphics(quads, 0);
    EXPECT_EQ(buffered_mesh_count(quads.glNumber), 0u);
    EXPECT_FALSE(glIsList(first.list));
    QOpenGLFunctions* f = QOpenGLContext::currentContext()->functions();
    EXPECT_FALSE(f->glIsBuffer(first.mesh.buffer));
}

TEST_F(BufferedMeshesTest, SmallMeshesStayInTheListAndStrayIndicesAreRefusedBeforeAnyUpload) {
    build_scene();
    // At the default size every mesh of the scene stays in its list.
    picture(true);
    EXPECT_EQ(buffered_meshes(), 0u);

    gfx::buffered_mesh_settings().min_faces = 1;
    Mesh bad = grid(0, 0, 1, 2, 3, false);
    bad.faces[4] = 9;  // one past the nine vertices
    ThreeD_Graphic_Item& it = make(18, "Bad", fixtures::stream(1013, {fixtures::vertex_array_record(503, bad)}));
    std::int32_t result = 0;
    compile_item_list(it, 0, nullptr, result);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(buffered_mesh_count(it.glNumber), 0u);
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_NE(ui->messages()[0].find("record 503 names vertex 9 of its 9 vertices"), std::string::npos)
        << ui->messages()[0];
}

TEST_F(BufferedMeshesTest, CopiesAndGatheredMeshesNeverGoToBuffers) {
    build_scene();
    gfx::buffered_mesh_settings().min_faces = 1;
    ThreeD_Graphic_Item& mesh = item(6);
    // Gathering (mode 1, no lists) fills the shared mesh as before.
    {
        graphics::ScopedDisplayListMode no_lists(0);
        std::int32_t result = 0;
        mesh_buffer() = MeshBuffer{};
        compile_item_list(mesh, 1, nullptr, result);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(mesh_buffer().vertex_count, 81);
        EXPECT_EQ(mesh_buffer().face_count, 128);
    }
    // A transformed copy rewrites the records and makes no list or buffer.
    {
        graphics::ScopedDisplayListMode no_lists(0);
        output_transform().active = -1;
        output_transform().scale = 2.0;
        transform_output_buffer().assign(mesh.BinaryData.begin(), mesh.BinaryData.begin() + mesh.BinaryDataLength);
        std::int32_t result = 0;
        compile_item_list(mesh, 0, nullptr, result);
        output_transform() = OutputTransform{};
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(list_continuations().empty());
        // The first vertex's x (-9.5) doubled, at byte 32: the kind code, the colour
        // record and the mesh record's header lie before it.
        float x = 0;
        std::memcpy(&x, transform_output_buffer().data() + 32, 4);
        EXPECT_FLOAT_EQ(x, -19.0f);
    }
}

// A list keeps drawing the bytes it was made from when its item's bytes are
// replaced before it is made again, as a list holding its own copy would: the
// block its buffers read in place stays until the list goes.
TEST_F(BufferedMeshesTest, AListDrawsTheBytesItWasMadeFromAfterItsItemsBytesAreReplaced) {
    build_scene();
    gfx::buffered_mesh_settings().min_faces = 1;
    set_lighting(true);
    const std::size_t released_before = item_bytes::released_pinned_blocks();
    const QImage made = picture(true);
    ThreeD_Graphic_Item& quads = item(8);
    ASSERT_EQ(meshes_in_place(8, 8), 2u);
    const std::size_t pinned = item_bytes::pinned_blocks();
    const std::uint8_t* block = quads.BinaryData.data();
    const ItemBytes original(quads.BinaryData.begin(), quads.BinaryData.end());
    // Replaced by as many zero bytes, then grown: the old block is given back twice over.
    quads.BinaryData = ItemBytes(original.size(), 0);
    quads.BinaryData.resize(4 * original.size(), 0);
    EXPECT_EQ(item_bytes::released_pinned_blocks(), released_before + 1);
    EXPECT_TRUE(std::equal(original.begin(), original.end(), block));
    gl().clear();
    camera();
    draw_items();
    glFinish();
    EXPECT_EQ(differing_pixels(made, gl().image(), "replaced_bytes"), 0);
    delete_item_graphics(quads, 0);
    EXPECT_EQ(item_bytes::released_pinned_blocks(), released_before);
    EXPECT_EQ(item_bytes::pinned_blocks(), pinned - 1);
}

// A model whose meshes went to buffers over its items' bytes saves the bytes it was
// read from: saved after its first paint, it is the file it was read from. Its
// surface (17 MB) is read from the file in two blocks.
TEST_F(BufferedMeshesTest, AModelSavedAfterItsMeshesWentToBuffersInPlaceIsTheFileItWasReadFrom) {
    testsupport::TempDir folder;
    make(5, "Models", fixtures::code(0), 0, 0);
    make(6, "Surface", fixtures::stream(1013, {fixtures::colour(1, 0.2f, 0),
                                               fixtures::vertex_array_record(503, grid(0, 0, 8, 599, 3, false))}));
    make(7, "Quads", fixtures::stream(1013, {fixtures::vertex_array_record(504, grid(5, -7, 2.5f, 70, 4, true))}));
    OpenGL_treeview_list::load_model_tree_list(*tree, item_list());
    const std::string read = folder.file("read.bin");
    ASSERT_EQ(OpenGL_binary_models::write_binary_model(1, read, 0, *tree), 0) << testing::PrintToString(ui->messages());
    init_graphics_list(1);
    std::int32_t status = 7;
    OpenGL_binary_models::read_binary_model(read, OpenGL_binary_models::kReadNewModel, item_list(), *tree, nullptr,
                                            status);
    ASSERT_EQ(status, 0) << testing::PrintToString(ui->messages());
    ASSERT_EQ(trimmed_item_name(item(6)), "Surface");
    ASSERT_GT(item(6).BinaryDataLength, 16 << 20);

    const std::size_t pinned_before = item_bytes::pinned_blocks();
    gl().clear();
    camera();
    draw_items(6, 7);
    glFinish();
    EXPECT_EQ(meshes_in_place(6, 7), 2u);
    EXPECT_EQ(item_bytes::pinned_blocks(), pinned_before + 2);
    EXPECT_GT(lit_pixels(gl().image()), 20000);

    const std::string saved = folder.file("saved.bin");
    ASSERT_EQ(OpenGL_binary_models::write_binary_model(1, saved, 0, *tree), 0);
    const std::string read_bytes = testsupport::TempDir::read(read);
    EXPECT_TRUE(testsupport::TempDir::read(saved) == read_bytes);
    EXPECT_TRUE(ui->messages().empty()) << testing::PrintToString(ui->messages());
}

// Heights exaggerated on the way to a buffer go up a slice of 2^18 vertices at a
// time: a mesh of more vertices than that draws as it does inside the list.
TEST_F(BufferedMeshesTest, AnExaggeratedMeshOfManySlicesDrawsAsInsideTheList) {
    make(5, "Models", fixtures::code(0), 0, 0);
    const Mesh big = grid(0, 0, 8, 520, 3, false);  // 271441 vertices
    ASSERT_GT(big.vertices.size() / 3, std::size_t{1} << 18);
    make(6, "Surface", fixtures::stream(1013, {fixtures::vertex_array_record(503, big)}));
    OpenGL_treeview_list::load_model_tree_list(*tree, item_list());
    item(6).UseLighting = 1;
    const auto draw = [&](bool buffers) {
        gfx::buffered_mesh_settings().enabled = buffers;
        delete_gl_list(item(6).glNumber);
        item(6).glNumber = -1;
        gl().clear();
        camera();
        glRotatef(-50.0f, 1.0f, 0.0f, 0.0f);  // the heights seen from the side
        view3d::world_display().VerticalExaggeration = 4.0f;
        draw_items(6, 6);
        glFinish();
        return gl().image();
    };
    const QImage list = draw(false);
    const QImage buffers = draw(true);
    EXPECT_EQ(buffered_mesh_count(item(6).glNumber), 1u);
    EXPECT_EQ(meshes_in_place(6, 6), 0u);
    EXPECT_GT(lit_pixels(list), 5000);
    EXPECT_EQ(differing_pixels(list, buffers, "exaggerated_slices"), 0);
    view3d::world_display().VerticalExaggeration = 1.0f;
}

} // namespace
