// The display-list compiler and its record processors: every record family read
// and written back through the transformed copy, scaled copies, bounds-checked
// reading of damaged records, and the compiler's modes.
#include "app/items/OpenGL_display_list.h"
#include "app/items/ProgressBar.h"
#include "app/items/tests/RecordFixtures.h"

#include "app/foundation/Module_debug.h"
#include "app/graphics/tests/VrmlParseCheck.h"
#include "app/mainwindow/MainViewGl.h"
#include "app/scene/Desaturation.h"
#include "app/scene/MeshBuffer.h"
#include "app/scene/ModelState.h"
#include "app/scene/Module_interpretation.h"
#include "app/scene/OpenGL_fonts.h"
#include "app/scene/OutputTransform.h"
#include "app/scene/WorldDisplay.h"
#include "base/ByteReader.h"
#include "common/foundation/Module_point_transform.h"
#include "platform/ScriptedUiServices.h"
#include "testsupport/TempDir.h"
#include "testsupport/OffscreenGl.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <sstream>

namespace {

using namespace OpenGL_display_list;
using fixtures::Bytes;
using fixtures::Mesh;

// Three triangles' worth of small meshes.
const Mesh kTriangle{{0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2}, {0, 0, 1, 0, 0, 1, 0, 0, 1}, {}};
const Mesh kColouredQuad{{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0},
                         {0, 1, 2, 3},
                         {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1},
                         {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 0}};

std::array<float, 24> unit_cell() {
    return {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1};
}

// A progress bar that keeps every value set and whether it is shown.
struct RecordingBar : items::ProgressBar {
    std::vector<std::int32_t> values;
    bool visible = false;
    void set_value(std::int32_t value) override { values.push_back(value); }
    void set_maximum(std::int32_t) override {}
    void set_visible(bool shown) override { visible = shown; }
};

class CompilerTest : public testsupport::GlTest {
protected:
    void SetUp() override {
        testsupport::GlTest::SetUp();
        itemstest::fresh_scene();
        view3d::reset_view_state();
        view3d::desaturation() = view3d::Desaturation{};
        Module_interpretation::reset_state();
        modelfiles::ModelVersion() = modelfiles::kCurrentModelVersion;
        Module_point_transform::init_transform(modelfiles::model_point_transform());
    }
    void TearDown() override {
        init_graphics_list(0);
        output_transform() = OutputTransform{};
        graphics::reset_drawing_state();
        testsupport::GlTest::TearDown();
    }

    ThreeD_Graphic_Item& item_with(const Bytes& bytes, std::int16_t type = 1012) {
        ThreeD_Graphic_Item& it = itemstest::make_item(5, "Test item", 0, type);
        itemstest::set_geometry(it, bytes);
        return it;
    }

    // The item's list drawn in feedback mode into `feedback`, over a viewport of
    // width x height with the orthographic volume given (left, right, bottom,
    // top, near, far), unlit, in the grey its drawing sets before the list; the
    // number of values written.
    GLint feedback_of(const ThreeD_Graphic_Item& it, GLsizei width, GLsizei height,
                      const std::array<double, 6>& volume, std::vector<GLfloat>& feedback) {
        glViewport(0, 0, width, height);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(volume[0], volume[1], volume[2], volume[3], volume[4], volume[5]);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_LIGHTING);
        glColor3f(0.5f, 0.5f, 0.5f);
        glFeedbackBuffer(static_cast<GLsizei>(feedback.size()), GL_3D_COLOR, feedback.data());
        glRenderMode(GL_FEEDBACK);
        call_item_list(it.glNumber);
        return glRenderMode(GL_RENDER);
    }

    // The item compiled, then its list drawn as feedback_of draws it; 0 values
    // when the compile fails or makes no list.
    GLint compiled_feedback(ThreeD_Graphic_Item& it, GLsizei width, GLsizei height,
                            const std::array<double, 6>& volume, std::vector<GLfloat>& feedback) {
        std::int32_t result = -1;
        compile_item_list(it, 0, nullptr, result);
        EXPECT_EQ(result, 0);
        if (result != 0 || it.glNumber < 1) return 0;
        return feedback_of(it, width, height, volume, feedback);
    }

    // The item's records compiled in the gathering mode: the mesh buffer.
    const MeshBuffer& gathered(const Bytes& records, std::int32_t& result) {
        ThreeD_Graphic_Item& it = item_with(records);
        graphics::ScopedDisplayListMode gather(0);
        compile_item_list(it, 1, nullptr, result);
        return mesh_buffer();
    }

    // The item's records compiled as a VRML export: the text written.
    static std::string exported_vrml(ThreeD_Graphic_Item& it, std::int32_t& result) {
        std::ostringstream out;
        graphics::DrawingState& d = graphics::drawing_state();
        graphics::ScopedDisplayListMode export_mode(0);
        d.output_file_number = 1;
        d.output_file = &out;
        compile_item_list(it, 0, nullptr, result);
        d.output_file = nullptr;
        d.output_file_number = 0;
        return out.str();
    }

    // The item's records written through the output transform: the copy.
    std::vector<std::uint8_t> transformed_copy(ThreeD_Graphic_Item& it, double scale, std::array<double, 3> offset,
                                               std::int32_t& result) {
        OutputTransform& t = output_transform();
        t.active = -1;
        t.scale = scale;
        t.offset = offset;
        transform_output_buffer().assign(static_cast<std::size_t>(it.BinaryDataLength), 0xEE);
        compile_item_list(it, 0, nullptr, result);
        t.active = 0;
        return transform_output_buffer();
    }

    platform::ScopedScriptedUi ui;
};

template <class T>
T at(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    return base::ByteReader::decode<T>(bytes.data() + offset);
}

// A feature record (1201 and its blob) as the feature writer packs it.
Bytes feature_record(std::int32_t type) {
    InterpretationFeature& f = Module_interpretation::current_feature();
    f = InterpretationFeature{};
    f.FeatureType = type;
    f.Description = "Target";
    f.Label = "T1";
    f.East = 1000;
    f.North = 2000;
    f.Top = -50;
    f.Length = 10;
    f.Width = 4;
    f.Depth = 2;
    f.SettingsBlock[0] = 2.5f;
    f.SettingsBlock[4] = -1e32f;
    ThreeD_Graphic_Item& scratch = item(0);
    start_item_records(1201);
    store_interpretation_feature(0);
    Bytes b;
    b.raw(std::string(scratch.BinaryData.begin() + 2, scratch.BinaryData.begin() + scratch.BinaryDataLength));
    return fixtures::code(1201).append(b);
}

// A textured-array record under another of its codes (600 to 602).
Bytes textured_as(std::int16_t code, const Bytes& record) {
    return Bytes().i16(code).raw(std::string(record.data().begin() + 2, record.data().end()));
}

// ---- every record family through the copy -----------------------------------------

TEST_F(CompilerTest, AnIdentityCopyRewritesEveryRecordFamilyByteForByte) {
    const std::vector<std::uint8_t> ramp{0, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255};
    Mesh ring;  // one face of 32 corners, the most a vertex-array record holds
    for (std::int32_t i = 0; i < 32; ++i) {
        ring.vertices.insert(ring.vertices.end(), {std::cos(i * 0.19635f), std::sin(i * 0.19635f), 0.0f});
        ring.faces.push_back(i);
    }
    const Bytes records = fixtures::stream(
        1012, {fixtures::box_outline({1, 2, 3}, {4, 5, 6}), fixtures::label({1, 2, 3}, 2, {0, 0, 90}, "Label"),
               fixtures::colour(0.5f, 0.25f, 1), fixtures::point_marker(30, {1, 1, 1}),
               fixtures::sphere_marker(2, {2, 2, 2}), fixtures::valued_marker(1, {3, 3, 3}, 0.5f),
               fixtures::marker(202, {1, 1, 1}, {1, 1, 1}), fixtures::marker(203, {2, 1, 1}, {1, 2, 1}),
               fixtures::cell(204, unit_cell()), fixtures::marker(205, {1, 1, 1}, {1, 1, 1}, {10, 20, 30}),
               fixtures::marker(206, {1, 1, 1}, {1, 1, 1}, {10, 20, 30}),
               fixtures::graphic_object({1, 2, 3}, {4, 1, 1, 1}, {0, 0, 0}, 1, 12),
               fixtures::marker(212, {1, 1, 1}, {1, 1, 1}, {}, 0.25f), fixtures::marker(213, {1, 1, 1}, {1, 1, 1}, {}, 0.5f),
               fixtures::cell(214, unit_cell(), 0.75f),
               fixtures::marker(215, {1, 1, 1}, {1, 1, 1}, {1, 2, 3}, 0.1f),
               fixtures::marker(216, {1, 1, 1}, {1, 1, 1}, {1, 2, 3}, 0.2f),
               fixtures::point_array(300, {0, 0, 0, 1, 1, 1}), fixtures::point_array(301, {0, 0, 0, 1, 0, 0, 0, 1, 0}),
               fixtures::point_array(302, {0, 0, 0, 2, 2, 2}, 0.5f), fixtures::polygon_record(200, kTriangle),
               fixtures::polygon_record(404, kColouredQuad), fixtures::vertex_array_record(503, kTriangle),
               fixtures::vertex_array_record(504, kColouredQuad), fixtures::vertex_array_record(532, ring),
               fixtures::code(1010).i32(4),
               fixtures::colour_texture(ramp), fixtures::textured_record(kTriangle, {0, 0.5f, 1}, 1),
               fixtures::image_texture(2, 1, {1, 2, 3, 4, 5, 6}, 0, true), feature_record(2)});
    ThreeD_Graphic_Item& it = item_with(records);
    std::int32_t result = -1;
    const std::vector<std::uint8_t> copy = transformed_copy(it, 1.0, {0, 0, 0}, result);
    EXPECT_TRUE(ui->messages().empty()) << (ui->messages().empty() ? "" : ui->messages()[0]);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(copy, records.data());
    EXPECT_EQ(it.glNumber, -1);  // no display list touched under the transform
}

TEST_F(CompilerTest, AScaledCopyMovesPositionsScalesSizesAndKeepsTheRest) {
    // 202 at (1, 1, 1) of size 1; 103 (size as stored); 101 (size scaled); 207 with a
    // side count of -3 (written as 12); 503 (vertices moved, colours as stored while
    // desaturation is on); 104 (length and width scaled, tip moved).
    view3d::desaturation().DesaturationPercent = 1.0f;
    view3d::desaturation().DesaturationMode = 1;
    // The model's own turn belongs to the point-transform mode only.
    modelfiles::model_point_transform().angle = 30.0;
    Module_point_transform::prepare_transform(modelfiles::model_point_transform());
    const Bytes symbol = Bytes().i16(104).f32(0.0f).f32(0.8f).f32(0.6f).f64(0.5).f64(3.0).floats({1, 2, 3});
    const Bytes records = fixtures::stream(
        1012, {fixtures::marker(202, {1, 1, 1}, {1, 1, 1}), fixtures::point_marker(30, {1, 2, 3}),
               fixtures::label({1, 1, 1}, 2, {0, 0, 0}, "A"),
               fixtures::graphic_object({1, 1, 1}, {1, 2, 3, 4}, {5, 6, 7}, 0, -3),
               fixtures::vertex_array_record(504, kColouredQuad), symbol});
    ThreeD_Graphic_Item& it = item_with(records);
    std::int32_t result = -1;
    const std::vector<std::uint8_t> copy = transformed_copy(it, 2.0, {10, 20, 0}, result);
    ASSERT_EQ(result, 0);
    ASSERT_EQ(copy.size(), records.size());
    std::size_t p = 2 + 2;  // the 202 record's position
    EXPECT_EQ(at<float>(copy, p), 12.0f);
    EXPECT_EQ(at<float>(copy, p + 4), 22.0f);
    EXPECT_EQ(at<float>(copy, p + 8), 2.0f);
    EXPECT_EQ(at<float>(copy, p + 12), 2.0f);  // size
    p = 2 + 26;  // the 103 record
    EXPECT_EQ(at<std::int32_t>(copy, p + 2), 30);
    EXPECT_EQ(at<float>(copy, p + 6), 12.0f);
    EXPECT_EQ(at<float>(copy, p + 14), 6.0f);
    p += 18;  // the 101 record
    EXPECT_EQ(at<float>(copy, p + 14), 4.0f);
    EXPECT_EQ(at<float>(copy, p + 26), 0.0f);  // the label's turn about z kept
    p += 38 + 1;  // the 207 record
    EXPECT_EQ(at<float>(copy, p + 14), 2.0f);   // s1 scaled
    EXPECT_EQ(at<float>(copy, p + 30), 5.0f);   // a1 kept
    EXPECT_EQ(at<std::int32_t>(copy, p + 42), 0);
    EXPECT_EQ(at<std::int32_t>(copy, p + 46), 12);
    p += 50;  // the 504 record
    EXPECT_EQ(at<float>(copy, p + 16 + 12), 12.0f);  // vertex 2's x: 1 * 2 + 10
    const std::size_t colours = p + 16 + 48 + 16 + 48;
    EXPECT_EQ(at<float>(copy, colours + 0), 1.0f);   // red of vertex 1 as stored
    EXPECT_EQ(at<float>(copy, colours + 16), 1.0f);  // green of vertex 2 as stored
    p = records.size() - 2 - 46 + 4;  // the 104 record
    EXPECT_EQ(at<double>(copy, p + 14), 1.0);   // width 0.5 doubled
    EXPECT_EQ(at<double>(copy, p + 22), 6.0);   // length 3 doubled
    EXPECT_EQ(at<float>(copy, p + 30), 12.0f);  // tip 2 x 1 + 10
}

TEST_F(CompilerTest, UnderThePointTransformPositionsTurnWithTheModelAndSizesStay) {
    PointTransform& t = modelfiles::model_point_transform();
    t.angle = 90.0;  // a quarter turn clockwise
    Module_point_transform::prepare_transform(t);
    OutputTransform& out = output_transform();
    out.uses_point_transform = -1;
    out.output_origin = {0, 0, 0};
    out.output_centre = {0, 0, 0};
    const Bytes records = fixtures::stream(
        1012, {fixtures::marker(202, {1, 0, 5}, {1, 2, 3}), fixtures::label({0, 1, 0}, 2, {0, 0, 30}, "N"),
               fixtures::point_array(300, {1, 2, 5})});
    ThreeD_Graphic_Item& it = item_with(records);
    std::int32_t result = -1;
    const std::vector<std::uint8_t> copy = transformed_copy(it, 1.0, {0, 0, 0}, result);
    // A point array's vertices go through the same turn: (1, 2, 5) becomes (2, -1, 5).
    const std::size_t point = copy.size() - 2 - 12;
    EXPECT_NEAR(at<float>(copy, point), 2.0f, 1e-6);
    EXPECT_NEAR(at<float>(copy, point + 4), -1.0f, 1e-6);
    EXPECT_EQ(at<float>(copy, point + 8), 5.0f);
    ASSERT_EQ(result, 0);
    // (1, 0) turned a quarter clockwise is (0, -1); heights stay.
    EXPECT_NEAR(at<float>(copy, 4), 0.0f, 1e-6);
    EXPECT_NEAR(at<float>(copy, 8), -1.0f, 1e-6);
    EXPECT_EQ(at<float>(copy, 12), 5.0f);
    EXPECT_EQ(at<float>(copy, 16), 1.0f);  // sizes kept
    const std::size_t label = 2 + 26;
    EXPECT_NEAR(at<float>(copy, label + 2), 1.0f, 1e-6);
    EXPECT_EQ(at<float>(copy, label + 14), 2.0f);       // size kept under the PointTransform
    EXPECT_EQ(at<float>(copy, label + 26), 30.0f - 90.0f);  // the label turns about z with the model
}

// ---- damaged records ---------------------------------------------------------------------

TEST_F(CompilerTest, DamagedRecordsStopTheWalkWithTheItemsName) {
    Mesh bad_index = kTriangle;
    bad_index.faces = {0, 1, 7};
    const Bytes mismatched_texture = [] {
        Bytes b = fixtures::textured_record(kTriangle, {0, 0.5f, 1, 0, 0.5f, 1}, 2);  // two per vertex ...
        return b;
    }();
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"an unknown code", fixtures::stream(1012, {fixtures::code(150).i32(1)})},
        {"a colour record cut short", fixtures::code(1012).append(Bytes().i16(102).f32(1).f32(1))},
        {"a marker cut short", fixtures::code(1012).append(Bytes().i16(202).floats({1, 1, 1, 1, 1}))},
        {"too many vertices", fixtures::stream(1012, {Bytes().i16(503).i16(-1).i32(0).i32(5000000).i32(1)})},
        {"no faces", fixtures::stream(1012, {Bytes().i16(503).i16(-1).i32(0).i32(3).i32(0)})},
        {"a face beyond its vertices", fixtures::stream(1012, {fixtures::vertex_array_record(503, bad_index)})},
        {"a polygon block past the data",
         fixtures::code(1012).append(Bytes().i16(403).i16(0).i32(0).i32(1000).i32(1).floats({0, 0, 0}))},
        {"a label longer than the data", fixtures::stream(1012, {Bytes().i16(101).floats({0, 0, 0, 1, 0, 0, 0}).i32(0).i32(1000).raw("ab")})},
        {"a negative point count", fixtures::stream(1012, {Bytes().i16(300).i32(-1)})},
        {"a point array past the data", fixtures::stream(1012, {Bytes().i16(302).i32(2).floats({1, 2, 3})})},
        {"texture coordinates the item's texture does not read",
         fixtures::stream(1012, {fixtures::colour_texture({0, 0, 0, 255}), mismatched_texture})},
        {"a colour table past the data", fixtures::stream(1012, {Bytes().i16(1301).i32(1).i32(100000).i32(1)})},
        {"an image of negative height", fixtures::stream(1012, {fixtures::image_texture(2, -1, {1, 2, 3, 4, 5, 6}, 0, true)})},
        {"a sub-kind out of range", fixtures::stream(1010, {}).i32(40000)},
        {"a sub-kind past the last kind code", fixtures::code(1010).i32(32767 - 1011 + 1).i16(0)},
        {"a negative code", fixtures::stream(1012, {fixtures::code(-3)})},
    };
    for (const auto& c : cases) {
        ui->calls.clear();
        ThreeD_Graphic_Item& it = item_with(c.bytes);
        std::int32_t result = 0;
        compile_item_list(it, 0, nullptr, result);
        EXPECT_EQ(result, -1) << c.what;
        ASSERT_EQ(ui->messages().size(), 1u) << c.what;
        EXPECT_EQ(ui->messages()[0].rfind("An error occurred while processing the binary item " + it.Name + ": ", 0), 0u)
            << c.what << ": " << ui->messages()[0];
        // The list was closed and no OpenGL error was left behind.
        EXPECT_EQ(state().attribute_pushes, 0) << c.what;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.what;
    }
}

// ---- the compiler's modes ---------------------------------------------------------------

// ---- no OpenGL: the VRML export ---------------------------------------------------------

TEST_F(CompilerTest, WithoutOpenGLTheRecordsBecomeVrmlAndNoListIsMade) {
    const Bytes records = fixtures::stream(
        1012, {fixtures::colour(0.5f, 0.25f, 1), fixtures::box_outline({1, 2, 3}, {4, 5, 6}),
               fixtures::label({1, 2, 3}, 2, {0, 0, 90}, "Label"), fixtures::point_marker(30, {1, 1, 1}),
               fixtures::sphere_marker(2, {2, 2, 2}), fixtures::marker(202, {1, 1, 1}, {1, 1, 1}),
               fixtures::cell(204, unit_cell()), fixtures::graphic_object({1, 2, 3}, {4, 1, 1, 1}, {0, 0, 0}, 1, 12),
               fixtures::point_array(300, {0, 0, 0, 1, 1, 1, 2, 0, 1}), fixtures::polygon_record(404, kColouredQuad),
               fixtures::vertex_array_record(503, kTriangle)});
    ThreeD_Graphic_Item& it = item_with(records);
    it.glNumber = 0;
    graphics::DrawingState& d = graphics::drawing_state();
    OpenGL::font_list_base()[0] = 1;  // labels are written as text only
    std::int32_t result = -1;
    const std::string vrml = exported_vrml(it, result);
    OpenGL::font_list_base()[0] = 0;
    EXPECT_TRUE(ui->messages().empty()) << (ui->messages().empty() ? "" : ui->messages()[0]);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(it.glNumber, 0);
    EXPECT_FALSE(glIsList(1));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // The item's colour is the current colour of the text.
    EXPECT_EQ(d.current_colour[1], 0.25f);
    for (const char* node : {"IndexedLineSet", "Text", "PointSet", "Sphere", "Box", "IndexedFaceSet"})
        EXPECT_NE(vrml.find(node), std::string::npos) << node;
    const graphics_test::VrmlParse parse = graphics_test::parse_vrml_nodes(vrml);
    EXPECT_TRUE(parse.ran);
    EXPECT_EQ(parse.complaints, "");
    // Without an export, the same walk writes nothing and draws nothing.
    {
        graphics::ScopedDisplayListMode convert_mode(0);
        compile_item_list(it, 0, nullptr, result);
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(it.glNumber, 0);
}

TEST_F(CompilerTest, ExportedMarkersKeepTheirShapeTurnExaggeratedHeightAndDesaturatedColour) {
    view3d::desaturation().DesaturationPercent = 1.0f;
    view3d::desaturation().DesaturationMode = 1;  // green shared out to red and blue
    view3d::world_display().VerticalExaggeration = 2.0f;
    const Bytes records = fixtures::stream(
        1012, {fixtures::colour(0.5f, 0.5f, 0.25f), fixtures::marker(205, {0, 0, 0}, {1, 1, 1}, {0, 90, 0}),
               fixtures::marker(203, {1, 2, 3}, {2, 2, 2}), fixtures::marker(202, {4, 5, 6}, {1, 1, 1})});
    ThreeD_Graphic_Item& it = item_with(records);
    it.glNumber = 0;
    graphics::DrawingState& d = graphics::drawing_state();
    std::int32_t result = -1;
    const std::string vrml = exported_vrml(it, result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(d.current_colour[0], 0.5625f);  // 0.75 r + 0.375 g
    EXPECT_EQ(d.current_colour[2], 0.375f);   // 0.375 g + 0.75 b
    // The oriented box turns about z, then the sphere marker and the box follow it
    // at their heights doubled.
    const std::size_t turn = vrml.find("rotation 0 0 1 -1.5708");
    const std::size_t sphere = vrml.find("Sphere");
    const std::size_t raised = vrml.find("translation 4.0 5.0 12.0");
    EXPECT_NE(turn, std::string::npos) << vrml;
    EXPECT_NE(sphere, std::string::npos) << vrml;
    EXPECT_NE(vrml.find("translation 1.0 2.0 6.0"), std::string::npos) << vrml;
    EXPECT_NE(raised, std::string::npos) << vrml;
    EXPECT_LT(turn, sphere);
    EXPECT_LT(sphere, raised);
}

TEST_F(CompilerTest, AStreamOfItsKindCodeAloneIsNotCompiled) {
    ThreeD_Graphic_Item& it = item_with(fixtures::code(1012));
    it.glNumber = 77;
    std::int32_t result = 0;
    compile_item_list(it, 0, nullptr, result);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(it.glNumber, 77);
}

TEST_F(CompilerTest, AnItemWithoutColourIsCompiledInWhiteAndKeepsIt) {
    ThreeD_Graphic_Item& it = item_with(fixtures::stream(1012, {fixtures::vertex_array_record(503, kTriangle)}));
    it.RGB = {-1.0f, 0.2f, 0.2f};
    it.Transparency = 0.25f;
    {
        graphics::ScopedDisplayListMode no_lists(0);
        std::int32_t result = -1;
        compile_item_list(it, 0, nullptr, result);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(it.glNumber, -1);  // no list without drawing
        EXPECT_EQ(graphics::drawing_state().current_colour, (std::array<float, 4>{1, 1, 1, 1}));
    }
    EXPECT_EQ(it.RGB, (std::array<float, 3>{1, 1, 1}));
    std::int32_t result = -1;
    compile_item_list(it, 0, nullptr, result);
    EXPECT_EQ(result, 0);
    EXPECT_GT(it.glNumber, 0);
    EXPECT_TRUE(glIsList(static_cast<GLuint>(it.glNumber)));
    EXPECT_EQ(it.VertexCount, 3);
    EXPECT_EQ(it.FaceCount, 1);
}

TEST_F(CompilerTest, ASubKindRecordNamesTheItemsTypeOnlyWhenCompiling) {
    const Bytes records = fixtures::code(1010).i32(4).append(fixtures::colour(1, 0, 0)).i16(0);
    const struct {
        std::int32_t mode;
        bool copying;
        std::int16_t type;
    } cases[] = {{0, false, 1015}, {1, false, 1012}, {0, true, 1012}};
    for (const auto& c : cases) {
        ThreeD_Graphic_Item& it = item_with(records);
        std::int32_t result = -1;
        if (c.copying) {
            transformed_copy(it, 1.0, {0, 0, 0}, result);
        } else {
            graphics::ScopedDisplayListMode mode(c.mode > 0 ? 0 : -1);
            compile_item_list(it, c.mode, nullptr, result);
        }
        EXPECT_EQ(result, 0);
        EXPECT_EQ(it.Type, c.type) << c.mode << " " << c.copying;
    }
    // The last sub-kind names the last kind code; sub-kind 0 names 1011.
    for (const auto& [sub_kind, type] : {std::pair<std::int32_t, std::int16_t>{32767 - 1011, 32767}, {0, 1011}}) {
        ThreeD_Graphic_Item& it = item_with(fixtures::code(1010).i32(sub_kind).append(fixtures::colour(1, 0, 0)).i16(0));
        std::int32_t result = -1;
        compile_item_list(it, 0, nullptr, result);
        EXPECT_EQ(result, 0) << sub_kind;
        EXPECT_EQ(it.Type, type) << sub_kind;
    }
}

TEST_F(CompilerTest, GatheringAppendsEveryMeshOnceWithItsIndicesShifted) {
    Mesh six{{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 0, 0, 2, 1, 0}, {0, 1, 2, 3, 4, 5}, {}, {}};
    Mesh four{{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {0, 1, 2, 0, 2, 3}, {}, {}};
    const struct {
        const char* what;
        Bytes records;
    } cases[] = {
        {"vertex arrays", fixtures::stream(1012, {fixtures::vertex_array_record(503, four),
                                                  fixtures::vertex_array_record(503, six)})},
        {"polygon records", fixtures::stream(1012, {fixtures::polygon_record(403, four),
                                                    fixtures::polygon_record(403, six)})},
        // Codes 200 and 400, the first of the polygon records, are triangles too.
        {"polygon records 200 and 400", fixtures::stream(1012, {fixtures::polygon_record(400, four),
                                                                fixtures::polygon_record(200, six)})},
    };
    for (const auto& c : cases) {
        std::int32_t result = -1;
        const MeshBuffer& m = gathered(c.records, result);
        ASSERT_EQ(result, 0) << c.what;
        EXPECT_EQ(m.vertex_count, 10) << c.what;
        EXPECT_EQ(m.face_count, 4) << c.what;
        EXPECT_EQ(std::vector<std::int32_t>(m.faces.begin() + 6, m.faces.begin() + 12),
                  (std::vector<std::int32_t>{4, 5, 6, 7, 8, 9}))
            << c.what;
        EXPECT_EQ(m.vertices[3 * 4 + 0], 0.0f);
        EXPECT_EQ(m.vertices[3 * 9 + 0], 2.0f);
    }
    // A gathered mesh's colours and texture coordinates follow its vertices.
    Mesh dark = kColouredQuad;
    dark.colours = {0, 0, 0, 0.25f, 0.25f, 0.25f, 0.5f, 0.5f, 0.5f, 0.75f, 0.75f, 0.75f};
    const std::vector<std::uint8_t> ramp{0, 0, 0, 255, 255, 255, 255, 255};
    const struct {
        const char* what;
        Bytes records;
        std::int32_t vertices, faces;
        std::vector<float> MeshBuffer::*table;
        std::size_t at;
        float value;
    } tables[] = {
        {"colours", fixtures::stream(1012, {fixtures::vertex_array_record(504, kColouredQuad),
                                            fixtures::vertex_array_record(504, dark)}),
         8, 2, &MeshBuffer::colours, 3 * 5, 0.25f},
        {"texture coordinates",
         fixtures::stream(1012, {fixtures::colour_texture(ramp), fixtures::textured_record(kTriangle, {0, 0.5f, 1}, 1),
                                 fixtures::textured_record(kTriangle, {0.125f, 0.25f, 0.75f}, 1)}),
         6, 2, &MeshBuffer::texcoords, 4, 0.25f},
        {"texture coordinates of the last textured code",
         fixtures::stream(1012, {fixtures::colour_texture(ramp), textured_as(602, fixtures::textured_record(kTriangle, {0, 0.5f, 1}, 1)),
                                 textured_as(602, fixtures::textured_record(kTriangle, {0.125f, 0.25f, 0.75f}, 1))}),
         6, 2, &MeshBuffer::texcoords, 4, 0.25f},
    };
    for (const auto& c : tables) {
        std::int32_t result = -1;
        const MeshBuffer& m = gathered(c.records, result);
        ASSERT_EQ(result, 0) << c.what;
        EXPECT_EQ(m.vertex_count, c.vertices) << c.what;
        EXPECT_EQ(m.face_count, c.faces) << c.what;
        ASSERT_GT((m.*c.table).size(), c.at) << c.what;
        EXPECT_EQ((m.*c.table)[c.at], c.value) << c.what;
    }
    // Drawn one by one, the buffer holds the last mesh alone.
    ThreeD_Graphic_Item& it = item_with(cases[0].records);
    std::int32_t result = -1;
    compile_item_list(it, 0, nullptr, result);
    EXPECT_EQ(mesh_buffer().vertex_count, 6);
}

// A symbol group's colour records colour the symbols after them, each stretch in
// its own colour, also where the next colour differs in one channel alone;
// symbols before the first colour record keep the colour in force.
TEST_F(CompilerTest, EachColourOfASymbolGroupColoursTheSymbolsAfterIt) {
    mainwindow::make_symbol_mesh();
    // A symbol group of its own kind, one the first symbol opens, and one of
    // symbols whose value (none) puts them in the group's shared mesh, drawn a
    // colour's stretch at a time.
    const struct {
        std::int16_t kind, code;
    } groups[] = {{1100, 104}, {1012, 104}, {1100, 114}};
    for (const auto& [kind, code] : groups) {
        SCOPED_TRACE(std::to_string(kind) + " " + std::to_string(code));
        const auto symbol_at = [code = code](float x) {
            Bytes b = Bytes().i16(code).f32(0.0f).f32(0.0f).f32(1.0f).f64(1.0).f64(2.0).floats({x, 0, 0});
            if (code == 114) b.f32(-99999.0f);
            return b;
        };
        ThreeD_Graphic_Item& it = item_with(fixtures::stream(
            kind, {symbol_at(0), fixtures::colour(1, 0, 1), symbol_at(10), fixtures::colour(0, 0, 1), symbol_at(20),
                   fixtures::colour(0, 1, 1), symbol_at(30)}));
        std::vector<GLfloat> feedback(1 << 20);
        const GLint used = compiled_feedback(it, 400, 100, {-5, 35, -5, 5, -100, 100}, feedback);
        ASSERT_GT(used, 0);

        // Each facet's symbol, by the quarter of the window it lies in, and the
        // colour it was drawn in.
        const std::array<std::array<float, 3>, 4> expected{{{0.5f, 0.5f, 0.5f}, {1, 0, 1}, {0, 0, 1}, {0, 1, 1}}};
        std::array<int, 4> facets{};
        for (std::size_t at = 0; at < static_cast<std::size_t>(used);) {
            ASSERT_EQ(feedback[at], static_cast<GLfloat>(GL_POLYGON_TOKEN)) << at;
            const auto corners = static_cast<std::size_t>(feedback[at + 1]);
            at += 2;
            for (std::size_t c = 0; c < corners; ++c, at += 7) {
                const int symbol = static_cast<int>(std::lround(feedback[at] / 100.0 - 0.5));
                ASSERT_GE(symbol, 0);
                ASSERT_LT(symbol, 4);
                if (c == 0) facets[static_cast<std::size_t>(symbol)] += 1;
                for (std::size_t k = 0; k < 3; ++k)
                    EXPECT_NEAR(feedback[at + 3 + k], expected[static_cast<std::size_t>(symbol)][k], 1e-3)
                        << "symbol " << symbol;
            }
        }
        for (int n : facets) EXPECT_GT(n, 0);
        delete_item_graphics(it, false);
    }
}

// A symbol group drawn in two passes and closed by the end code leaves colour
// records after it to the walk's own colour: a triangle after the group takes its
// colour, and the symbols theirs.
TEST_F(CompilerTest, AColourAfterAClosedSymbolGroupColoursWhatFollows) {
    const auto symbol_at = [](float x) {
        return Bytes().i16(104).f32(0.0f).f32(0.0f).f32(1.0f).f64(1.0).f64(2.0).floats({x, 0, 0});
    };
    mainwindow::make_symbol_mesh();
    const Mesh far_triangle{{20, 0, 0, 22, 0, 0, 20, 2, 0}, {0, 1, 2}, {0, 0, 1, 0, 0, 1, 0, 0, 1}, {}};
    Bytes records = fixtures::stream(1100, {symbol_at(0), fixtures::colour(1, 0, 1), symbol_at(10)});
    records.append(fixtures::colour(0, 1, 0)).append(fixtures::vertex_array_record(503, far_triangle)).i16(0);
    ThreeD_Graphic_Item& it = item_with(records, 1100);
    std::vector<GLfloat> feedback(1 << 20);
    const GLint used = compiled_feedback(it, 400, 100, {-5, 35, -5, 5, -100, 100}, feedback);
    ASSERT_GT(used, 0);
    int triangles = 0, magenta = 0;
    for (std::size_t at = 0; at < static_cast<std::size_t>(used);) {
        ASSERT_EQ(feedback[at], static_cast<GLfloat>(GL_POLYGON_TOKEN)) << at;
        const auto corners = static_cast<std::size_t>(feedback[at + 1]);
        at += 2;
        const bool far = feedback[at] > 230.0f;  // window x of the triangle's side of the view
        for (std::size_t c = 0; c < corners; ++c, at += 7) {
            const std::array<float, 3> colour{feedback[at + 3], feedback[at + 4], feedback[at + 5]};
            if (far) {
                EXPECT_NEAR(colour[0], 0.0f, 1e-3);
                EXPECT_NEAR(colour[1], 1.0f, 1e-3);
                EXPECT_NEAR(colour[2], 0.0f, 1e-3);
            }
            if (c == 0 && !far && colour[0] > 0.99f && colour[1] < 0.01f && colour[2] > 0.99f) ++magenta;
        }
        if (far) ++triangles;
    }
    EXPECT_EQ(triangles, 1);
    EXPECT_GT(magenta, 0);
}

// Drawing the model compiles a shown item only while it holds no list (a list
// name below 1); without lists every shown item is drawn again.
TEST_F(CompilerTest, DrawingTheModelCompilesOnlyItemsWithoutAList) {
    const Bytes records = fixtures::stream(1012, {fixtures::vertex_array_record(503, kTriangle)});
    const std::int32_t names[] = {-1, 0, 1, 2};
    for (std::int32_t slot = 40; slot < 44; ++slot) {
        ThreeD_Graphic_Item& it = itemstest::make_item(slot, "Item " + std::to_string(slot), 0);
        itemstest::set_geometry(it, records);
    }
    for (const bool lists : {true, false}) {
        SCOPED_TRACE(lists);
        for (std::int32_t slot = 40; slot < 44; ++slot) {
            item(slot).glNumber = names[slot - 40];
            item(slot).VertexCount = 0;
        }
        {
            graphics::ScopedDisplayListMode mode(lists ? -1 : 0);
            process_binary_model_definitions(nullptr, nullptr);
        }
        for (std::int32_t slot = 40; slot < 44; ++slot) {
            const bool compiled = !lists || names[slot - 40] < 1;
            EXPECT_EQ(item(slot).VertexCount, compiled ? 3 : 0) << slot;
            if (lists && !compiled) EXPECT_EQ(item(slot).glNumber, names[slot - 40]) << slot;
        }
        // The names given stand for no list of this test: nothing may delete them.
        for (std::int32_t slot = 40; slot < 44; ++slot)
            if (item(slot).glNumber >= 1 && item(slot).glNumber <= 2) item(slot).glNumber = -1;
    }
}

// A modelling node's item keeps the counts its node gave it through a compile;
// any other item's counts are those of its records.
TEST_F(CompilerTest, AModellingNodesItemKeepsItsCountsThroughACompile) {
    for (const std::int16_t type : {2001, 2002, 1012}) {
        SCOPED_TRACE(type);
        ThreeD_Graphic_Item& it = item_with(fixtures::stream(type, {fixtures::colour(1, 0, 0)}), type);
        it.VertexCount = 42;
        it.FaceCount = 7;
        it.FaceCorners = 4;
        std::int32_t result = -1;
        compile_item_list(it, 0, nullptr, result);
        ASSERT_EQ(result, 0);
        const bool node = type != 1012;
        EXPECT_EQ(it.VertexCount, node ? 42 : 0);
        EXPECT_EQ(it.FaceCount, node ? 7 : 0);
        EXPECT_EQ(it.FaceCorners, node ? 4 : 3);
        delete_item_graphics(it, false);
    }
}

// A long item's compile steps its bar through every whole percent once, from the
// first to the last, and leaves it at 0 and hidden.
TEST_F(CompilerTest, ALongCompileStepsItsBarThroughEveryPercentOnce) {
    RecordingBar bar;
    Bytes records = fixtures::code(1012);
    for (int k = 0; k < 1000; ++k) records.append(fixtures::colour(0.5f, 0.5f, 0.5f));
    records.i16(0);
    ThreeD_Graphic_Item& it = item_with(records);
    std::int32_t result = -1;
    compile_item_list(it, 0, &bar, result);
    ASSERT_EQ(result, 0);
    std::vector<std::int32_t> expected{0};
    for (std::int32_t p = 1; p <= 100; ++p) expected.push_back(p);
    expected.push_back(0);
    EXPECT_EQ(bar.values, expected);
    EXPECT_FALSE(bar.visible);
}

// A colour record colours what follows it only where the item's kind lets colour
// records apply: kinds the kind table names turn the flag off or on, and a kind it
// does not name leaves the flag as the walk starts it, on.
TEST_F(CompilerTest, ColourRecordsApplyByTheKindTable) {
    const struct {
        std::int16_t kind;
        bool applies;
    } cases[] = {{1000, false}, {1020, false}, {1120, false}, {1013, true}, {1090, true}, {1015, true}, {2001, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        ThreeD_Graphic_Item& it = item_with(
            fixtures::stream(c.kind, {fixtures::colour(1, 0, 0), fixtures::vertex_array_record(503, kTriangle)}), c.kind);
        std::vector<GLfloat> feedback(4096);
        const GLint used = compiled_feedback(it, 100, 100, {-1, 2, -1, 2, -10, 10}, feedback);
        ASSERT_GE(used, 2 + 3 * 7);
        ASSERT_EQ(feedback[0], static_cast<GLfloat>(GL_POLYGON_TOKEN));
        const std::array<float, 3> expected = c.applies ? std::array<float, 3>{1, 0, 0} : std::array<float, 3>{0.5f, 0.5f, 0.5f};
        for (std::size_t corner = 0; corner < 3; ++corner)
            for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(feedback[2 + corner * 7 + 3 + k], expected[k], 1e-3);
        delete_item_graphics(it, false);
    }
    // A later kind record sets the flag again, whichever way the kind before it
    // had set it.
    const struct {
        std::int16_t before, kind;
    } pairs[] = {{1000, 1013}, {1000, 1014}, {1000, 1030}, {1000, 1040}, {1000, 1050}, {1000, 1060},
                 {1000, 1080}, {1000, 1081}, {1000, 1090}, {1013, 1000}, {1013, 1001}, {1013, 1011},
                 {1013, 1012}, {1013, 1020}, {1013, 1070}, {1013, 1110}, {1013, 1120}, {1000, 1015},
                 {1013, 1015}};
    for (const auto& c : pairs) {
        SCOPED_TRACE(std::to_string(c.before) + " then " + std::to_string(c.kind));
        const bool applies = c.kind == 1015 ? c.before == 1013 : c.before == 1000;
        ThreeD_Graphic_Item& it = item_with(
            fixtures::code(c.before).append(fixtures::stream(
                c.kind, {fixtures::colour(1, 0, 0), fixtures::vertex_array_record(503, kTriangle)})),
            c.before);
        std::vector<GLfloat> feedback(4096);
        const GLint used = compiled_feedback(it, 100, 100, {-1, 2, -1, 2, -10, 10}, feedback);
        ASSERT_GE(used, 2 + 3 * 7);
        const std::array<float, 3> expected = applies ? std::array<float, 3>{1, 0, 0} : std::array<float, 3>{0.5f, 0.5f, 0.5f};
        for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(feedback[2 + 3 + k], expected[k], 1e-3);
        delete_item_graphics(it, false);
    }
}

// The vertices of a textured array: moved and scaled only while the output
// transform is on, none for a count of 0, and a block shorter than its count
// refused.
TEST_F(CompilerTest, TexturedArrayVerticesMoveOnlyUnderTheOutputTransform) {
    std::vector<float> v{1, 2, 3, 4, 5, 6};
    transform_vertex_array(2, v);
    EXPECT_EQ(v, (std::vector<float>{1, 2, 3, 4, 5, 6}));
    OutputTransform& t = output_transform();
    t.active = -1;
    t.scale = 2.0;
    t.offset = {10, 20, 30};
    transform_vertex_array(0, v);
    EXPECT_EQ(v, (std::vector<float>{1, 2, 3, 4, 5, 6}));
    transform_vertex_array(1, v);
    EXPECT_EQ(v, (std::vector<float>{12, 24, 36, 4, 5, 6}));
    transform_vertex_array(2, v);
    EXPECT_EQ(v, (std::vector<float>{34, 68, 102, 18, 30, 42}));
    EXPECT_THROW(transform_vertex_array(3, v), std::out_of_range);
    EXPECT_EQ(v, (std::vector<float>{34, 68, 102, 18, 30, 42}));
    t = OutputTransform{};
}

// An item whose shininess or glow is unset takes its kind's lighting when it is
// compiled; one with both set keeps them.
TEST_F(CompilerTest, UnsetLightingTakesTheKindsDefaults) {
    const LightingDefaults defaults = lighting_defaults_of_type(1012);
    ASSERT_NE(defaults.shininess, 7.0f);
    ASSERT_NE(defaults.emissive_intensity, 0.375f);
    const struct {
        float shininess, emissive;
        bool reset;
    } cases[] = {{-1.0f, 0.375f, true}, {7.0f, -1.0f, true}, {7.0f, 0.375f, false}, {0.0f, 0.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.shininess) + " " + std::to_string(c.emissive));
        ThreeD_Graphic_Item& it = item_with(fixtures::stream(1012, {fixtures::vertex_array_record(503, kTriangle)}));
        it.shininess = c.shininess;
        it.EmmissiveIntensity = c.emissive;
        std::int32_t result = -1;
        compile_item_list(it, 0, nullptr, result);
        ASSERT_EQ(result, 0);
        EXPECT_EQ(it.shininess, c.reset ? defaults.shininess : c.shininess);
        EXPECT_EQ(it.EmmissiveIntensity, c.reset ? defaults.emissive_intensity : c.emissive);
        delete_item_graphics(it, false);
    }
}

// With tracing on, a compile says what it makes: the list's name and number, the
// attribute pushes and the record length; with tracing off it writes nothing.
TEST_F(CompilerTest, ATracedCompileNamesItsListAndRecordLength) {
    Module_debug::State& debug = Module_debug::state();
    const Module_debug::State saved = debug;
    for (const std::int32_t level : {1, 0}) {
        SCOPED_TRACE(level);
        testsupport::TempDir dir;
        debug.debug_file = dir.file("Orvelle.debug");
        debug.debug_level = 1;
        Module_debug::write_debug_trace(Module_debug::kStartTrace, "");
        debug.debug_level = level;
        ThreeD_Graphic_Item& it = item_with(fixtures::stream(1012, {fixtures::vertex_array_record(503, kTriangle)}));
        std::int32_t result = -1;
        compile_item_list(it, 0, nullptr, result);
        ASSERT_EQ(result, 0);
        const std::string text = testsupport::TempDir::read(dir.file("Orvelle.debug"));
        const std::string lines[] = {"create the gl list item: Test item",
                                     "gl list number " + std::to_string(it.glNumber),
                                     "gl list created",
                                     "glPushAttrib amAllAttribBits 1",
                                     "BinaryDataLength " + std::to_string(it.BinaryDataLength),
                                     "glPopAttrib 0"};
        for (const std::string& line : lines)
            EXPECT_EQ(text.find(line) != std::string::npos, level > 0) << line;
    }
    debug = saved;
}

// Drawing the whole model: every shown item with geometry gets its list and
// hidden ones wait, with or without a progress bar.
TEST_F(CompilerTest, DrawingTheModelCompilesTheShownItemsWithOrWithoutABar) {
    RecordingBar bar;
    const Bytes records = fixtures::stream(1012, {fixtures::vertex_array_record(503, kTriangle)});
    for (std::int32_t slot = 40; slot < 48; ++slot) {
        ThreeD_Graphic_Item& it = itemstest::make_item(slot, "Item " + std::to_string(slot), 0);
        itemstest::set_geometry(it, records);
    }
    item(44).Show = 0;
    process_binary_model_definitions(&bar, nullptr);
    for (std::int32_t slot = 40; slot < 48; ++slot)
        EXPECT_EQ(item(slot).glNumber >= 1, slot != 44) << slot;
    ASSERT_FALSE(bar.values.empty());
    EXPECT_FALSE(bar.visible);  // hidden again at the end
    // Without a bar the same walk runs to its end.
    item(44).Show = -1;
    process_binary_model_definitions(nullptr, nullptr);
    EXPECT_GE(item(44).glNumber, 1);

    // While a builder runs (display-list mode 1) the walk shows the hourglass and
    // gives the crosshair back at its end; otherwise it leaves the pointer alone.
    struct PointerBar : RecordingBar {
        std::vector<bool> pointers;
        void set_wait_pointer(bool wait) override { pointers.push_back(wait); }
    };
    const auto release_all = [] {
        for (std::int32_t slot = 40; slot < 48; ++slot) delete_item_graphics(item(slot), 0);
    };
    for (const std::int32_t mode : {1, -1}) {
        SCOPED_TRACE(mode);
        release_all();
        PointerBar pointer_bar;
        graphics::ScopedDisplayListMode builder(mode);
        process_binary_model_definitions(&pointer_bar, nullptr);
        const std::vector<bool> expected = mode == 1 ? std::vector<bool>{true, false} : std::vector<bool>{};
        EXPECT_EQ(pointer_bar.pointers, expected);
        EXPECT_GE(item(47).glNumber, 1);
    }

    // An item whose records are damaged stops the walk: those after it stay uncompiled.
    release_all();
    Mesh bad_index = kTriangle;
    bad_index.faces = {0, 1, 7};
    itemstest::set_geometry(item(42), fixtures::stream(1012, {fixtures::vertex_array_record(503, bad_index)}));
    process_binary_model_definitions(&bar, nullptr);
    for (std::int32_t slot = 40; slot < 48; ++slot)
        if (slot != 42) EXPECT_EQ(item(slot).glNumber >= 1, slot < 42) << slot;
    EXPECT_FALSE(ui->messages().empty());
}

TEST_F(CompilerTest, TheBusyFlagIsGivenBackAsTheCallerHadIt) {
    ThreeD_Graphic_Item& it = item_with(fixtures::stream(1012, {fixtures::vertex_array_record(503, kTriangle)}));
    std::int32_t result = -1;
    {
        program::BusyScope caller;
        compile_item_list(it, 0, nullptr, result);
        EXPECT_EQ(program::state().busy_flag, program::kTrue);
    }
    compile_item_list(it, 0, nullptr, result);
    EXPECT_EQ(program::state().busy_flag, program::kFalse);
}

TEST_F(CompilerTest, RecompilingATexturedItemNeverLeavesTextureSlotsBehind) {
    ThreeD_Graphic_Item& it =
        item_with(fixtures::stream(1012, {fixtures::colour_texture({0, 0, 0, 255, 255, 255, 255, 255}),
                                          fixtures::textured_record(kTriangle, {0, 0.5f, 1}, 1)}));
    graphics::ScopedDisplayListMode no_lists(0);
    for (int pass = 0; pass < 3; ++pass) {
        std::int32_t result = -1;
        compile_item_list(it, 0, nullptr, result);
        ASSERT_EQ(result, 0);
    }
    int in_use = 0;
    for (const TextureStyle& slot : texture_style_table()) in_use += slot.InUse != 0 ? 1 : 0;
    EXPECT_EQ(in_use, 1);
    ASSERT_NE(texture_of(it), nullptr);
    EXPECT_EQ(texture_of(it)->Kind, 1);
    EXPECT_EQ(texture_of(it)->NumColours, 2);
}

TEST_F(CompilerTest, EachLabelMarkerAndCellCountsOneAndPointArraysTheirPoints) {
    ThreeD_Graphic_Item& it = item_with(fixtures::stream(
        1012, {fixtures::point_marker(20, {0, 0, 0}), fixtures::marker(202, {0, 0, 0}, {1, 1, 1}),
               fixtures::cell(204, unit_cell()), fixtures::label({0, 0, 0}, 1, {0, 0, 0}, "x"),
               fixtures::point_array(300, {0, 0, 0, 1, 1, 1, 2, 2, 2})}));
    std::int32_t result = -1;
    compile_item_list(it, 0, nullptr, result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(it.VertexCount, 4 + 3);
    const LineCollection& lines = line_collection();
    EXPECT_EQ(lines.line_count, 1);
    EXPECT_EQ(lines.point_count, 3);
}

} // namespace
