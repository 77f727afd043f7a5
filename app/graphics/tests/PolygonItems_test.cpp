// Polygon items and facet vertex arrays: outlines prepared and filled into the
// shared mesh (closing point, clockwise order, missing heights, near-duplicate
// points, a concave outline tiled without crossing its notch, display or world
// coordinates, appended meshes offset), the records a mesh becomes (plain or
// textured by the item's texture kind, trimmed tables, normals computed or kept),
// and the whole road from outline to a compiled, drawn and VRML-written item.
#include "app/items/Module_output_Orvelle_VRML_graphics.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <sstream>

#include "app/graphics/tests/TestPictures.h"
#include "app/graphics/tests/VrmlParseCheck.h"
#include "app/items/Module_OpenGL_textures.h"
#include "app/items/OpenGL_display_list.h"
#include "app/scene/DrawingState.h"
#include "app/scene/MeshBuffer.h"
#include "app/scene/WorldDisplay.h"
#include "base/ByteReader.h"
#include "platform/ScriptedUiServices.h"
#include "quantrel.h"
#include "testsupport/OffscreenGl.h"
#include "testsupport/TempDir.h"

namespace {

using namespace Module_output_Orvelle_VRML_graphics;
using OpenGL_display_list::item;
using OpenGL_display_list::kScratchItem;

// Three parallel arrays that share one index per point. The z values are float while x and y are
// double, so a height loses precision as soon as it enters an Outline.
struct Outline {
    std::vector<double> x, y;
    std::vector<float> z;
};

Outline outline(std::initializer_list<std::array<double, 3>> points) {
    Outline o;
    for (const auto& p : points) {
        o.x.push_back(p[0]);
        o.y.push_back(p[1]);
        o.z.push_back(static_cast<float>(p[2]));
    }
    return o;
}

class PolygonItemsTest : public ::testing::Test {
protected:
    platform::ScopedScriptedUi ui;
    testsupport::ScopedValue<std::intptr_t> ready{graphics::drawing_state().gl_view_dc, 1};

    // The polygon builder appends to one mesh buffer shared by the whole program, so counts such
    // as four vertices or two faces hold only when each test starts from an empty buffer. The view
    // state is reset as well because drawing coordinates depend on its origin, scale and offset.
    void SetUp() override {
        RESET_TRIANGULATION_STATE();
        mesh_buffer() = MeshBuffer{};
        view3d::reset_view_state();
    }
    void TearDown() override { mesh_buffer() = MeshBuffer{}; }

    // The starting values are ones the tests never expect as results, so an output still at -7
    // proves that the call did not write it, which a starting value of 0 could not show.
    struct Built {
        int32_t status = 99, vertices = -7, faces = -7;
    };
    // The leading 1 asks for the checked route, which drops the closing point, orders the outline
    // and tiles it; the fan test passes 0 instead. A record_code of 0 leaves world coordinates in
    // the float vertices, and -1 turns them into display coordinates.
    Built fill(Outline& o, int16_t record_code = 0) {
        Built b;
        int32_t n = static_cast<int32_t>(o.x.size());
        create_polygon(1, 0, 0, 0.0f, record_code, n, o.x, o.y, o.z, 1, 1, "", b.vertices, b.faces, b.status);
        return b;
    }
    // Columns count from 1, while the face table holds indices from 0, so callers add 1 to a face
    // corner. Column 2 starts at element 3 * (2 - 1) = 3. The read does not look at vertex_count,
    // so it also reaches coordinates left in the array after the count went back to 0.
    static std::array<double, 3> vertex(int32_t column) {
        const MeshBuffer& m = mesh_buffer();
        const size_t at = static_cast<size_t>(3 * (column - 1));
        return {m.vertices_double[at], m.vertices_double[at + 1], m.vertices_double[at + 2]};
    }
};

// Two kinds of refusal differ here. A single point returns status 0 and leaves the other outputs
// alone, while two points return -1 and set the face count to 0. Neither adds to the mesh or shows
// a message.
TEST_F(PolygonItemsTest, TooFewPointsAndRefusedOutlines) {
    Outline one = outline({{0, 0, 0}});
    const Built none = fill(one);
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.vertices, -7) << "outputs untouched";
    EXPECT_EQ(mesh_buffer().vertex_count, 0);

    Outline two = outline({{0, 0, 0}, {1, 1, 0}});
    const Built refused = fill(two);
    EXPECT_EQ(refused.status, -1);
    EXPECT_EQ(refused.faces, 0);
    EXPECT_EQ(mesh_buffer().vertex_count, 0);
    EXPECT_TRUE(ui->messages().empty());
}

TEST_F(PolygonItemsTest, AClosedOutlineReachesTheBuilderClockwiseWithoutItsClosingPoint) {
    // Counter-clockwise square, closed: four points, reversed.
    Outline o = outline({{0, 0, 5}, {10, 0, 6}, {10, 10, 7}, {0, 10, 8}, {0, 0, 5}});
    const Built b = fill(o);
    EXPECT_EQ(b.status, 0);
    EXPECT_EQ(b.vertices, 4);
    EXPECT_EQ(b.faces, 2);
    // With the closing point gone, the reversed order is (0,10), (10,10), (10,0), (0,0). The first
    // vertex is therefore the old fourth point and the last is the old first, and each height has
    // moved with its point.
    EXPECT_EQ(vertex(1), (std::array<double, 3>{0, 10, 8}));
    EXPECT_EQ(vertex(4), (std::array<double, 3>{0, 0, 5}));
    // The triangles tile the square: areas add up to 100.
    double area = 0;
    const MeshBuffer& m = mesh_buffer();
    for (int32_t f = 0; f < m.face_count; ++f) {
        const auto a = vertex(m.faces[3 * f] + 1), bb = vertex(m.faces[3 * f + 1] + 1), c = vertex(m.faces[3 * f + 2] + 1);
        area += std::fabs((bb[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (bb[1] - a[1])) / 2;
    }
    EXPECT_DOUBLE_EQ(area, 100);
}

TEST_F(PolygonItemsTest, ModeZeroLaysAFanOverTheOutlineAsGiven) {
    // Counter-clockwise, unchecked: the builder's fan mode keeps the order and
    // gives n - 2 faces from the first point.
    Outline o = outline({{0, 0, 5}, {10, 0, 6}, {10, 10, 7}, {0, 10, 8}});
    Built b;
    int32_t n = 4;
    create_polygon(0, 0, 0, 0.0f, 0, n, o.x, o.y, o.z, 1, 1, "", b.vertices, b.faces, b.status);
    EXPECT_EQ(b.status, 0);
    EXPECT_EQ(b.vertices, 4);
    EXPECT_EQ(b.faces, 2);
    // Heights 5 and 7 still sit at columns 1 and 3, so the counter-clockwise outline was not
    // reversed. Mode 1 would have put (0,10,8) first.
    EXPECT_EQ(vertex(1), (std::array<double, 3>{0, 0, 5}));
    EXPECT_EQ(vertex(3), (std::array<double, 3>{10, 10, 7}));
}

TEST_F(PolygonItemsTest, MissingHeightsBecomeTheMarkerAndTheirTrianglesAreDropped) {
    // These heights bracket the limit: -1e30 and -5e31 both turn into -1e32, while -9.9e29 is just
    // above it and stays a real height. The points already run clockwise, so columns 1 to 3 match
    // the order given here.
    Outline o = outline({{0, 10, -1e30}, {10, 10, -5e31}, {10, 0, -9.9e29}, {0, 0, 1}});
    const Built b = fill(o);
    EXPECT_EQ(b.status, 0);
    EXPECT_FLOAT_EQ(static_cast<float>(vertex(1)[2]), -1e32f);
    EXPECT_FLOAT_EQ(static_cast<float>(vertex(2)[2]), -1e32f);
    EXPECT_FLOAT_EQ(static_cast<float>(vertex(3)[2]), -9.9e29f);
    // The missing heights are at neighbouring corners 1 and 2. Whichever diagonal splits the
    // square, both triangles contain at least one of them, so no face is left and the vertices are
    // not counted either.
    EXPECT_EQ(b.faces, 0) << "every triangle of the square touches a missing height";
    EXPECT_EQ(mesh_buffer().vertex_count, 0);
}

TEST_F(PolygonItemsTest, AConcaveOutlineIsTiledWithoutCrossingItsNotch) {
    // An L, clockwise: the notch is the square 1..2 x 1..2.
    Outline o = outline({{0, 0, 0}, {0, 2, 0}, {1, 2, 0}, {1, 1, 0}, {2, 1, 0}, {2, 0, 0}});
    const Built b = fill(o);
    EXPECT_EQ(b.status, 0);
    // A simple outline of n points splits into n - 2 triangles, so six points give four.
    ASSERT_EQ(b.faces, 4);
    const MeshBuffer& m = mesh_buffer();
    double area = 0;
    for (int32_t f = 0; f < m.face_count; ++f) {
        const auto a = vertex(m.faces[3 * f] + 1), bb = vertex(m.faces[3 * f + 1] + 1), c = vertex(m.faces[3 * f + 2] + 1);
        const double cx = (a[0] + bb[0] + c[0]) / 3, cy = (a[1] + bb[1] + c[1]) / 3;
        // The centroid lies inside its triangle, so a centroid beyond 1 in both x and y means that
        // the triangle covers part of the notch.
        EXPECT_FALSE(cx > 1 && cy > 1) << "triangle " << f << " lies in the notch";
        // The area is summed with its sign, so a triangle wound the wrong way would lower the
        // total. The L covers 2 x 2 less the 1 x 1 notch, which is 3. The outline goes in
        // clockwise, yet the faces come out counter-clockwise.
        area += ((bb[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (bb[1] - a[1])) / 2;
        EXPECT_GT((bb[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (bb[1] - a[1]), 0) << "counter-clockwise";
    }
    EXPECT_DOUBLE_EQ(area, 3);
}

TEST_F(PolygonItemsTest, AVerticalOutlineIsTiledInXZOrYZByItsDirection) {
    // The L of the notch case stood up in x-z (y the companion) and in y-z; a
    // direction of exactly 0.5 already counts as y-z.
    const std::array<std::array<double, 2>, 6> l{{{0, 0}, {0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}}};
    const struct {
        double direction;
        int along, across;  // the outline's first axis and the companion axis
    } cases[] = {{-0.9, 0, 1}, {0.5, 1, 0}, {-0.5, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.direction);
        // Without this reset the faces of each pass would add up, giving 8 in the second pass and
        // 12 in the third instead of 4.
        mesh_buffer() = MeshBuffer{};
        std::vector<double> points;
        for (const auto& p : l) {
            std::array<double, 3> q{};
            // The outline point (1, 2) becomes (1, 7, 2) when it stands in x-z and (7, 1, 2) when
            // it stands in y-z. The companion axis is constant, so tiling in a plane that includes
            // it would see the outline as a line without area.
            q[static_cast<std::size_t>(c.along)] = p[0];
            q[2] = p[1];
            q[static_cast<std::size_t>(c.across)] = 7;
            points.insert(points.end(), q.begin(), q.end());
        }
        int32_t leading = 0, count = 6, status = 0;
        // The second argument is 1 for this upright case and 0 where the outline lies flat in x-y.
        // The count is passed as a variable because the call can lower it.
        OpenGL_display_list::build_polyface_item(1, 1, c.direction, 0, leading, count, points, status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(mesh_buffer().face_count, 4);
        ASSERT_EQ(mesh_buffer().vertex_count, 6);
        // The companion coordinate plays no part in the tiling, so this shows that it is still
        // carried into every vertex.
        for (int32_t v = 1; v <= 6; ++v) EXPECT_EQ(vertex(v)[static_cast<std::size_t>(c.across)], 7.0) << v;
    }
}

TEST_F(PolygonItemsTest, NearDuplicatePointsAreRemovedByRuns) {
    // The first three points lie within 0.00008 of each other and collapse into the first one,
    // leaving (0,0), (1,0), (1,1) and a single triangle. The lowered count comes back to the
    // caller.
    std::vector<double> points{0, 0, 0, 0.00005, 0, 0, 0.00008, 0, 0, 1, 0, 0, 1, 1, 0};
    int32_t leading = 0, count = 5, status = 0;
    OpenGL_display_list::build_polyface_item(1, 0, 0.0, 0, leading, count, points, status);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(mesh_buffer().face_count, 1);
    EXPECT_EQ(vertex(2), (std::array<double, 3>{1, 0, 0}));
    // A last point that coincides with the point before it: the library names it.
    std::vector<double> twins{0, 0, 0, 0, 5, 0, 5, 5, 0, 5, 0, 0, 5, 0, 0};
    // The first call left count at 3, so it has to be set to 5 again or the repeated last point
    // would not be seen. The mesh is not cleared, which is why a face count of 1 afterwards means
    // that the failed call added nothing.
    count = 5, status = 0;
    OpenGL_display_list::build_polyface_item(1, 0, 0.0, 0, leading, count, twins, status);
    EXPECT_GT(status, 0);
    EXPECT_EQ(mesh_buffer().face_count, 1) << "nothing added";
}

TEST_F(PolygonItemsTest, DrawingGetsDisplayCoordinatesAndASecondPolygonIsOffset) {
    view3d::WorldDisplay& w = view3d::world_display();
    w.WorldOrigin = {1000, 2000, 0};
    w.WorldScale = 0.01f;
    w.DisplayOffset = {1, 1, 0};
    Outline first = outline({{1000, 2000, -100}, {1000, 2100, -100}, {1100, 2000, -100}});
    fill(first, -1);
    const MeshBuffer& m = mesh_buffer();
    // The display value is (world - origin) * scale - offset: for x that is (1000 - 1000) * 0.01 -
    // 1 = -1, and for z it is (-100 - 0) * 0.01 - 0 = -1. Only the float array is converted; the
    // double array keeps the world value 1000.
    EXPECT_FLOAT_EQ(m.vertices[0], -1.0f);
    EXPECT_FLOAT_EQ(m.vertices[2], -1.0f);
    EXPECT_EQ(m.vertices_double[0], 1000);
    Outline second = outline({{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}});
    const Built b = fill(second, 0);
    EXPECT_EQ(b.vertices, 4);
    EXPECT_EQ(m.vertex_count, 7);
    // Face 0 belongs to the first triangle, so the loop starts at 1. The second polygon's own
    // indices 0 to 3 must be raised by the three vertices already in the buffer, or its faces
    // would point into the first polygon.
    for (int32_t f = 1; f < m.face_count; ++f)
        for (int r = 0; r < 3; ++r) EXPECT_GE(m.faces[static_cast<size_t>(3 * f + r)], 3);
    // Vertex index 4 is the second point of the second polygon, (0, 10, 0). Converted to display
    // it would have been (10 - 2000) * 0.01 - 1 = -20.9, so 10 shows that record code 0 skips the
    // conversion even while a display scale is set.
    EXPECT_FLOAT_EQ(m.vertices[3 * 4 + 1], 10.0f) << "world coordinates for a conversion";
}

TEST_F(PolygonItemsTest, ShortArraysAreAFault) {
    Outline o = outline({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}});
    // The count says three points but only one height exists. The fault is caught inside
    // create_polygon, reported through the message service and turned into status -1, and the face
    // count that went in as 5 comes back as 0.
    o.z.resize(1);
    int32_t n = 3, v = 0, f = 5, status = 0;
    create_polygon(1, 0, 0, 0, 0, n, o.x, o.y, o.z, 1, 1, "", v, f, status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(f, 0);
    ASSERT_FALSE(ui->messages().empty());
    EXPECT_EQ(ui->messages().back(), "An error occured while creating the polygon: Subscript out of range");
}

// ---- facet vertex arrays -----------------------------------------------------------

struct Record {
    // The fields follow the order in the byte stream. Normals are present only when no_normals is
    // 0, and rest collects the floats between the normals and the end mark, which are the texture
    // coordinates of a textured record.
    int16_t code = 0;
    int32_t length = 0;  // textured records only
    int16_t no_normals = 0;
    int32_t flag = 0, nv = 0, nf = 0;
    std::vector<float> vertices, normals, rest;
    std::vector<int32_t> faces;
};

// Decodes the scratch item's bytes independently of the writer, so it must change together with
// the record layout. The caller supplies the corners per face because the reader does not derive
// them from the code.
Record read_scratch_record(int32_t corners) {
    const ThreeD_Graphic_Item& s = item(kScratchItem);
    base::ByteReader in(std::span<const uint8_t>(s.BinaryData.data(), static_cast<size_t>(s.BinaryDataLength)));
    in.skip(2);  // the kind code
    Record r;
    r.code = in.i16();
    // Only codes from 600 up have a length field here. Reading it for a plain record would shift
    // every later field by four bytes.
    if (r.code >= 600) r.length = in.i32();
    r.no_normals = in.i16();
    r.flag = in.i32();
    r.nv = in.i32();
    r.nf = in.i32();
    for (int i = 0; i < 3 * r.nv; ++i) r.vertices.push_back(in.f32());
    for (int i = 0; i < corners * r.nf; ++i) r.faces.push_back(in.i32());
    if (r.no_normals == 0)
        for (int i = 0; i < 3 * r.nv; ++i) r.normals.push_back(in.f32());
    while (in.remaining() > 2) r.rest.push_back(in.f32());
    EXPECT_EQ(in.i16(), 0) << "the record ends with a 2-byte 0";
    return r;
}

class FacetVertexArrayTest : public PolygonItemsTest {
protected:
    // The list state is reset before it is initialised, and start_item_records comes last because
    // it puts the 2-byte kind code into the scratch item. Records are appended after that code.
    void SetUp() override {
        PolygonItemsTest::SetUp();
        OpenGL_display_list::reset_state();
        OpenGL_display_list::init_graphics_list(1);
        facet_buffers() = FacetBuffers{};
        OpenGL_display_list::start_item_records(1060);
    }
    void TearDown() override {
        OpenGL_display_list::reset_state();
        facet_buffers() = FacetBuffers{};
        PolygonItemsTest::TearDown();
    }
    // A unit square of two triangles in z = 0, with spare room after it.
    std::vector<float> vertices{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    // Both triangles run clockwise seen from above: 0, 2, 1 goes (0,0), (1,1), (1,0).
    std::vector<int32_t> faces{0, 2, 1, 0, 3, 2};
    std::vector<float> normals;
};

TEST_F(FacetVertexArrayTest, APlainRecordWithComputedNormalsAndTrimmedTables) {
    // The arrays are made far larger than the mesh, 3000 floats and 150 indices, while the call is
    // told of 4 vertices and 2 faces. It must cut them to 12 and 6 and lower the recorded
    // capacities to match.
    vertices.resize(3 * 1000, 9.0f);
    faces.resize(3 * 50, 0);
    facet_buffers().FacetVertexCapacity = 1000;
    facet_buffers().FacetFaceCapacity = 50;
    generate_vrml_vertex_array(5, 3, 4, 2, 0, 0, 0, faces, vertices, normals);
    EXPECT_EQ(vertices.size(), 12u);
    EXPECT_EQ(faces.size(), 6u);
    EXPECT_EQ(facet_buffers().FacetVertexCapacity, 4);
    EXPECT_EQ(facet_buffers().FacetFaceCapacity, 2);
    const Record r = read_scratch_record(3);
    EXPECT_EQ(r.code, 503);
    EXPECT_EQ(r.nv, 4);
    EXPECT_EQ(r.nf, 2);
    EXPECT_EQ(r.faces, faces);
    ASSERT_EQ(r.normals.size(), 12u);
    // Each computed normal of the flat square must have length 1 along z; the absolute value
    // accepts either side.
    for (int v = 0; v < 4; ++v) EXPECT_FLOAT_EQ(std::fabs(r.normals[3 * v + 2]), 1.0f);
    EXPECT_TRUE(r.rest.empty());
}

TEST_F(FacetVertexArrayTest, NormalsOfTheRightSizeAreUsedAsTheyStand) {
    // Twelve values are three for each of four vertices, so the size check accepts them. A caller
    // that moves vertices without changing their number must clear the normals to have them
    // computed again. The value 0.5 cannot come from a recomputation on this flat square.
    normals.assign(12, 0.5f);  // stale, but for these four vertices
    // The final -1 asks for the vertex and face arrays to be released after the record is written;
    // with 0 they are kept.
    generate_vrml_vertex_array(5, 3, 4, 2, 0, 0, -1, faces, vertices, normals);
    const Record r = read_scratch_record(3);
    EXPECT_EQ(r.normals, std::vector<float>(12, 0.5f));
    EXPECT_TRUE(vertices.empty()) << "released";
    EXPECT_TRUE(faces.empty());
}

TEST_F(FacetVertexArrayTest, TexturedItemsGetATexturedRecord) {
    for (const int32_t kind : {1, 2}) {
        SCOPED_TRACE(kind);
        // Starting the records again drops the previous pass's record, which matters because the
        // reader always decodes from the front of the scratch item.
        OpenGL_display_list::start_item_records(1060);
        TextureStyle& style = OpenGL_display_list::state().textures[4];
        style.Kind = kind;
        ThreeD_Graphic_Item& target = item(6);
        target.Name = "Draped";
        target.ChildOf = 0;
        // This index, not an argument of the call, links the item to the texture slot set up
        // above, and the slot's Kind then decides how many coordinates each vertex gets.
        target.ItemTextureIndex = 4;
        // Eight values are enough for two per vertex on four vertices. With kind 1 just four of
        // them go into the record.
        facet_buffers().VertexTextureCoordinates = {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f};
        std::vector<float> v = vertices;
        std::vector<int32_t> f = faces;
        std::vector<float> none;
        generate_vrml_vertex_array(6, 3, 4, 2, 1, -1, 0, f, v, none);
        const Record r = read_scratch_record(3);
        EXPECT_EQ(r.code, 600);
        EXPECT_EQ(r.flag, 1);
        EXPECT_EQ(r.rest.size(), static_cast<size_t>(4 * kind)) << "one coordinate per vertex for a colour texture";
        // The length counts from the code to the end mark and leaves out the kind code. The first
        // 20 bytes are code 2, length 4, normals flag 2, and three 4-byte integers. Kind 1 gives
        // 20 + 48 + 24 + 16 + 2 = 110 and kind 2 gives 126; no normals are counted because the
        // call passed -1 for them.
        EXPECT_EQ(r.length, 20 + 12 * 4 + 12 * 2 + 4 * kind * 4 + 2);
    }
}

TEST_F(FacetVertexArrayTest, NoRecordForTooSmallMeshesOrBadCorners) {
    facet_buffers().FacetVertexCapacity = 77;
    generate_vrml_vertex_array(5, 3, 2, 2, 0, 0, -1, faces, vertices, normals);
    // Two bytes are just the kind code, so no part of a record was written.
    EXPECT_EQ(item(kScratchItem).BinaryDataLength, 2);
    EXPECT_EQ(facet_buffers().FacetVertexCapacity, 77);
    EXPECT_TRUE(vertices.empty()) << "released all the same";

    std::vector<float> v{0, 0, 0, 1, 0, 0, 1, 1, 0};
    // Three vertices allow indices 0 to 2, so index 3 is one past the end. The check comes before
    // anything is appended, and the single message shows that the too small mesh above was refused
    // silently.
    std::vector<int32_t> f{0, 1, 3};
    generate_vrml_vertex_array(5, 3, 3, 1, 0, 0, 0, f, v, normals);
    EXPECT_EQ(item(kScratchItem).BinaryDataLength, 2);
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0], "An error occurred in generate_vrml_vertex_array: face corner 3 names no vertex of 3");
}

// ---- the whole road ------------------------------------------------------------------

class PolygonRoadGlTest : public testsupport::GlTest {
protected:
    platform::ScopedScriptedUi ui;
    testsupport::ScopedValue<std::intptr_t> ready{graphics::drawing_state().gl_view_dc, 1};
    void SetUp() override {
        testsupport::GlTest::SetUp();
        RESET_TRIANGULATION_STATE();
        mesh_buffer() = MeshBuffer{};
        view3d::reset_view_state();
        view3d::world_display().WorldScale = 0.01f;  // display = model / 100
        OpenGL_display_list::reset_state();
        OpenGL_display_list::init_graphics_list(1);
        facet_buffers() = FacetBuffers{};
    }
    void TearDown() override {
        // The graphics lists are shut down and the shared buffers cleared before the base class
        // ends, the reverse of SetUp, where the base class comes first.
        OpenGL_display_list::init_graphics_list(0);
        OpenGL_display_list::reset_state();
        mesh_buffer() = MeshBuffer{};
        graphics::reset_drawing_state();
        testsupport::GlTest::TearDown();
    }
};

TEST_F(PolygonRoadGlTest, AnOutlineBecomesAFilledItemThatDrawsAndExports) {
    // An L of model units 0..200, filled, appended as a record, compiled and drawn.
    std::vector<double> x{0, 0, 100, 100, 200, 200}, y{0, 200, 200, 100, 100, 0};
    std::vector<float> z(6, 0.0f);
    int32_t n = 6, nv = 0, nf = 0, status = 0;
    create_polygon(1, 0, 0, 0, -1, n, x, y, z, 1, 1, "", nv, nf, status);
    ASSERT_EQ(status, 0);
    MeshBuffer& m = mesh_buffer();
    // Only the counted part of the shared arrays is copied, here 18 coordinates and 12 indices,
    // since the buffer may be longer than its counts. The copies also keep the record call from
    // resizing the shared mesh.
    std::vector<float> vertices(m.vertices.begin(), m.vertices.begin() + 3 * m.vertex_count);
    std::vector<int32_t> faces(m.faces.begin(), m.faces.begin() + 3 * m.face_count);
    std::vector<float> normals;
    ThreeD_Graphic_Item& target = OpenGL_display_list::item(5);
    target.Name = "Polygon 1";
    target.ChildOf = 0;
    target.Type = 1012;
    // The order matters: start the records, append the geometry, finish them into item 5, and only
    // then compile that item.
    OpenGL_display_list::start_item_records(1012);
    generate_vrml_vertex_array(5, 3, m.vertex_count, m.face_count, 0, 0, 0, faces, vertices, normals);
    OpenGL_display_list::finish_item_records(5, 2);
    int32_t compiled = -1;
    OpenGL_display_list::compile_item_list(target, 0, nullptr, compiled);
    ASSERT_EQ(compiled, 0);
    ASSERT_GT(target.glNumber, 0);

    gl().clear();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-0.5, 2.5, -0.5, 2.5, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glColor3f(0.2f, 0.8f, 0.3f);
    OpenGL_display_list::call_item_list(target.glNumber);
    const auto at = [&](float px, float py) {
        // The window runs from -0.5 to 2.5, three units wide, so a position maps to (p + 0.5) / 3
        // of the picture: 1.5 lands at two thirds. Element 1 is the green channel, drawn at 0.8 *
        // 255 = 204 with lighting off.
        return gl().pixel(static_cast<int>((px + 0.5f) / 3 * gl().width()), static_cast<int>((py + 0.5f) / 3 * gl().height()))[1];
    };
    EXPECT_GT(at(0.5f, 1.5f), 150) << "inside the L";
    EXPECT_GT(at(1.5f, 0.5f), 150);
    EXPECT_EQ(at(1.5f, 1.5f), 0) << "the notch stays empty";
    EXPECT_TRUE(graphics_test::save_picture(gl().image(), "polygon_item.png"));

    // Written to a VRML export by the same compiler, and read back by tovrmlx3d.
    std::ostringstream file;
    auto& s = graphics::drawing_state();
    // With list mode 0 and an output stream set, the same compile call writes VRML text to the
    // stream. The state only borrows the local stream, which lives no longer than this test body.
    s.display_list_mode = 0;
    s.output_file_number = 1;
    s.output_file = &file;
    OpenGL_display_list::compile_item_list(target, 0, nullptr, compiled);
    EXPECT_EQ(compiled, 0);
    const auto parsed = graphics_test::parse_vrml_nodes(file.str());
    ASSERT_TRUE(parsed.ran);
    EXPECT_EQ(parsed.complaints, "");
    EXPECT_NE(parsed.rewritten.find("IndexedFaceSet"), std::string::npos);
}

// A colour-texture record (1301) of the style's table after the scratch stream's
// kind code: a textured item carries its texture in its own records, ahead of the
// geometry that reads one texture position per vertex.
void append_colour_texture_record(const TextureStyle& style) {
    using OpenGL_display_list::append_scratch;
    append_scratch<int16_t>(1301);
    append_scratch<int32_t>(TextureStyle::kColourTexture);
    for (int i = 0; i < 64; ++i) append_scratch<int32_t>(0);  // the 256 reserved bytes
    append_scratch<int32_t>(style.NumColours);
    // The table holds four bytes per colour, so its size must be 4 * NumColours, 16 bytes for four
    // colours; the count written just before it has to agree.
    OpenGL_display_list::append_scratch_bytes(style.TextureColours.data(), style.TextureColours.size());
    for (double v : {0.0, 1.0, 0.0, 1.0}) append_scratch<double>(v);
    for (int32_t v : {0, 0, 1, 1}) append_scratch<int32_t>(v);
    for (int i = 0; i < TextureStyle::kEqualisationLevels; ++i) append_scratch<float>(0.0f);
}

TEST_F(PolygonRoadGlTest, ATexturedMeshItemCompilesAndShowsItsColourTexture) {
    // A 2 x 1 display-unit strip of 4 triangles whose texture position runs 0..1 in x.
    TextureStyle& style = OpenGL_display_list::state().textures[3];
    style.InUse = 1;
    style.Kind = TextureStyle::kColourTexture;
    style.NumColours = 4;
    // Red, green, blue and yellow, each with full alpha, so that the picture shows which table
    // entry was used.
    style.TextureColours = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 0, 255};
    ThreeD_Graphic_Item& target = OpenGL_display_list::item(5);
    target.Name = "Surface";
    target.ChildOf = 0;
    target.Type = 1060;
    target.ItemTextureIndex = 3;
    std::vector<float> vertices{0, 0, 0, 1, 0, 0, 2, 0, 0, 0, 1, 0, 1, 1, 0, 2, 1, 0};
    std::vector<int32_t> faces{0, 1, 4, 0, 4, 3, 1, 2, 5, 1, 5, 4};
    std::vector<float> normals;
    // One position per vertex in the order of the vertex array: both rows of three run 0, 0.5, 1.
    facet_buffers().VertexTextureCoordinates = {0, 0.5f, 1, 0, 0.5f, 1};
    OpenGL_display_list::start_item_records(1060);
    // This has to come after the kind code and before the geometry, because compiling the item
    // sets up its texture from this record.
    append_colour_texture_record(style);
    generate_vrml_vertex_array(5, 3, 6, 4, 1, 0, 0, faces, vertices, normals);
    OpenGL_display_list::finish_item_records(5, 2);
    int32_t compiled = -1;
    // Mode -1 keeps the texture slot's table as the record gives it (no stretch).
    const std::vector<uint8_t> table = style.TextureColours;
    OpenGL_display_list::compile_item_list(target, -1, nullptr, compiled);
    ASSERT_EQ(compiled, 0);
    ASSERT_NE(OpenGL_display_list::texture_of(target), nullptr);
    TextureStyle& drawn = *OpenGL_display_list::texture_of(target);
    // The binding below takes its colours from this slot, so the known table is put in place
    // before it.
    drawn.TextureColours = table;

    gl().clear();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 2, -0.5, 1.5, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    // White leaves the texture's colours unchanged where the two are multiplied.
    glColor3f(1, 1, 1);
    Module_OpenGL_textures::bind_colour_texture_1d(drawn.glTexture, drawn);
    OpenGL_display_list::call_item_list(target.glNumber);
    glBindTexture(GL_TEXTURE_1D, 0);
    glDisable(GL_TEXTURE_1D);
    const auto at = [&](float px) {
        // The window is two units wide, hence px / 2. It spans -0.5 to 1.5 in height, so the
        // middle row is y = 0.5, the centre of the strip.
        const auto p = gl().pixel(static_cast<int>(px / 2 * gl().width()), gl().height() / 2);
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    // Texel centres at positions 1/8, 3/8, 5/8, 7/8 of the strip's 2 units.
    EXPECT_GT(at(0.25f)[0], 240);
    EXPECT_GT(at(0.75f)[1], 240);
    EXPECT_GT(at(1.25f)[2], 240);
    // Yellow needs both red and green, so their sum is tested against 480 of a possible 510.
    EXPECT_GT(at(1.75f)[0] + at(1.75f)[1], 480);
    EXPECT_TRUE(graphics_test::save_picture(gl().image(), "textured_mesh_item.png"));
    OpenGL_display_list::delete_texture(drawn.glTexture);
}

} // namespace

namespace {

TEST_F(PolygonRoadGlTest, ALitColourTexturedSurfaceAsAPersonSeesIt) {
    // A 24 x 24 surface of hills coloured by height through a 64-colour ramp.
    constexpr int kSide = 24;
    TextureStyle& style = OpenGL_display_list::state().textures[2];
    style.InUse = 1;
    style.Kind = TextureStyle::kColourTexture;
    style.NumColours = 64;
    for (int k = 0; k < 64; ++k) {
        // The ramp runs from blue at t = 0, (0, 0, 255), through nearly white in the middle to red
        // at t = 1, (255, 0, 0).
        const float t = k / 63.0f;
        const uint8_t r = static_cast<uint8_t>(255 * std::min(1.0f, 2 * t));
        const uint8_t g = static_cast<uint8_t>(255 * (1 - std::fabs(2 * t - 1)));
        const uint8_t b = static_cast<uint8_t>(255 * std::min(1.0f, 2 * (1 - t)));
        style.TextureColours.insert(style.TextureColours.end(), {r, g, b, 255});
    }
    ThreeD_Graphic_Item& target = OpenGL_display_list::item(5);
    target.Name = "Hills";
    target.ChildOf = 0;
    target.Type = 1060;
    target.ItemTextureIndex = 2;
    std::vector<float> vertices, normals;
    std::vector<int32_t> faces;
    auto& coordinates = facet_buffers().VertexTextureCoordinates;
    coordinates.clear();
    for (int j = 0; j <= kSide; ++j)
        for (int i = 0; i <= kSide; ++i) {
            const float x = i / static_cast<float>(kSide) * 2 - 1, y = j / static_cast<float>(kSide) * 2 - 1;
            const float h = 0.25f * std::sin(3 * x) * std::cos(2.5f * y);
            vertices.insert(vertices.end(), {x, y, h});
            // The height stays within -0.25 to 0.25, so this maps it onto the ramp's 0 to 1: -0.25
            // gives 0, level ground 0.5 and 0.25 gives 1.
            coordinates.push_back((h + 0.25f) / 0.5f);
        }
    for (int j = 0; j < kSide; ++j)
        for (int i = 0; i < kSide; ++i) {
            // A row has kSide + 1 = 25 vertices. The first cell has corners 0, 1, 25 and 26 and
            // gives the triangles 0, 1, 26 and 0, 26, 25, both counter-clockwise from above.
            const int32_t a = j * (kSide + 1) + i, b = a + 1, c = a + kSide + 1, d = c + 1;
            faces.insert(faces.end(), {a, b, d, a, d, c});
        }
    // 25 * 25 = 625 vertices and 2 * 24 * 24 = 1152 triangles.
    const int32_t nv = (kSide + 1) * (kSide + 1), nf = 2 * kSide * kSide;
    OpenGL_display_list::start_item_records(1060);
    append_colour_texture_record(style);
    // The normals array goes in empty and the normals argument is 0, so they are computed from the
    // faces; the lighting below depends on them.
    generate_vrml_vertex_array(5, 3, nv, nf, 1, 0, 0, faces, vertices, normals);
    OpenGL_display_list::finish_item_records(5, 2);
    int32_t compiled = -1;
    const std::vector<uint8_t> table = style.TextureColours;
    OpenGL_display_list::compile_item_list(target, -1, nullptr, compiled);
    ASSERT_EQ(compiled, 0);
    ASSERT_NE(OpenGL_display_list::texture_of(target), nullptr);
    TextureStyle& drawn = *OpenGL_display_list::texture_of(target);
    drawn.TextureColours = table;

    gl().clear();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-0.3, 0.3, -0.3, 0.3, 1.0, 20.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // OpenGL applies these to a vertex in reverse: the surface is turned about z, then tilted
    // about x, then moved 4.2 away, which puts it between the near and far planes at 1 and 20.
    glTranslatef(0, 0, -4.2f);
    glRotatef(-55, 1, 0, 0);
    glRotatef(-30, 0, 0, 1);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    const GLfloat direction[4] = {0.3f, -0.5f, 1.0f, 0.0f};
    // A fourth component of 0 makes this a direction. OpenGL transforms it by the modelview matrix
    // current at this call, so the light turns with the surface; set before the rotations it would
    // stay fixed to the viewer.
    glLightfv(GL_LIGHT0, GL_POSITION, direction);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_NORMALIZE);
    glColor3f(1, 1, 1);
    Module_OpenGL_textures::bind_colour_texture_1d(drawn.glTexture, drawn);
    OpenGL_display_list::call_item_list(target.glNumber);
    glDisable(GL_TEXTURE_1D);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    const QImage picture = gl().image();
    int red = 0, blue = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            // Shading darkens the colours, so the limits are looser than the pure 255 and 0. The
            // pale middle of the ramp has red and blue at similar levels and counts as neither.
            red += qRed(p) > 150 && qBlue(p) < 80 ? 1 : 0;
            blue += qBlue(p) > 150 && qRed(p) < 80 ? 1 : 0;
        }
    EXPECT_GT(red, 500) << "hill tops";
    EXPECT_GT(blue, 500) << "valleys";
    EXPECT_TRUE(graphics_test::save_picture(picture, "textured_surface.png"));
    OpenGL_display_list::delete_texture(drawn.glTexture);
}

} // namespace
