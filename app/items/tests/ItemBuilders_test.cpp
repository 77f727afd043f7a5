// The builders of new item geometry, the interpretation-feature record,
// triangulated surface patches and oriented symbol records, headless: the bytes
// they write, the MeshBuffer they fill and the records they read back.
#include "app/items/OpenGL_display_list.h"
#include "app/items/OpenGL_binary_models_processors.h"
#include "app/items/OpenGL_display_list_processors.h"
#include "app/items/tests/RecordFixtures.h"

#include "app/mainwindow/MainViewGl.h"
#include "app/scene/GraphicRecord.h"
#include "app/scene/MeshBuffer.h"
#include "app/scene/ModelState.h"
#include "app/scene/Module_interpretation.h"
#include "app/scene/OutputTransform.h"
#include "app/scene/WorldDisplay.h"
#include "base/ByteReader.h"
#include "common/foundation/Module_point_transform.h"
#include "numlib/tests/TriangulationTesting.h"
#include "quantrel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace {

using namespace OpenGL_display_list;
using fixtures::Bytes;

// The offset counts from the start of the span, so bytes from written() have the kind code already
// removed, while an item's own BinaryData still begins with it. The caller must leave sizeof(T)
// bytes after the offset. Tests that depend on a record's size therefore assert that size before
// they read fields.
template <class T>
T at(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return base::ByteReader::decode<T>(bytes.data() + offset);
}

// The scratch item's bytes after its kind code.
std::vector<std::uint8_t> written() {
    // The range ends at BinaryDataLength and not at the end of BinaryData, because the buffer
    // grows ahead of the bytes in use. The result is a copy, so it stays readable after the next
    // start_item_records call reuses item 0.
    const ThreeD_Graphic_Item& s = item(0);
    return {s.BinaryData.begin() + 2, s.BinaryData.begin() + s.BinaryDataLength};
}

// Shared ground for the builder tests. The view state is reset on both sides of a test, so the
// world frame that scaled_world sets cannot shift coordinates in the next one. A test that changes
// output_transform() puts it back to OutputTransform{} itself.
class BuilderTest : public itemstest::SceneTest {
protected:
    void SetUp() override {
        itemstest::SceneTest::SetUp();
        view3d::reset_view_state();
        Module_interpretation::reset_state();
    }
    void TearDown() override {
        view3d::reset_view_state();
        itemstest::SceneTest::TearDown();
    }
    // Display = (world - (100, 200, 0)) x 2 - (1, 1, 1).
    static void scaled_world() {
        // For example, world (101, 202, 5) becomes (1, 2, 5) less the origin, (2, 4, 10) scaled
        // and (1, 3, 9) after the offset. These numbers are exact in single precision, so the
        // tests can compare converted points with EXPECT_EQ.
        view3d::WorldDisplay& w = view3d::world_display();
        w.WorldOrigin = {100, 200, 0};
        w.WorldScale = 2.0f;
        w.DisplayOffset = {1, 1, 1};
    }
};

// ---- marker, point-array and vertex-array records -----------------------

TEST_F(BuilderTest, AMarkerRecordIsEighteenBytesAndTwentyTwoWithItsValue) {
    // Starting a record list leaves the 2-byte kind code alone in item 0, hence the base length of
    // 2 in these tests. A marker adds a 2-byte code, a 4-byte value slot and three 4-byte
    // coordinates, which makes 18.
    start_item_records(1012);
    append_point_record(103, std::int32_t{40}, {1, 2, 3});
    EXPECT_EQ(item(0).BinaryDataLength, 2 + 18);
    append_point_record(105, 1.5f, {4, 5, 6});
    const std::array<std::uint8_t, 4> value{0x00, 0x00, 0x80, 0x3F};  // 1.0f
    // The value slot is four raw bytes whichever overload fills it: an integer, a float or the
    // bytes themselves. 00 00 00 40 is 2.0f in little-endian order and is read back as such at
    // offset 38.
    append_point_record(115, {0x00, 0x00, 0x00, 0x40}, {7, 8, 9}, 1, value);
    append_point_record(115, {0x00, 0x00, 0x00, 0x40}, {7, 8, 9}, 2, value);  // only 1 writes the value
    const std::vector<std::uint8_t> b = written();
    // The records start at 0, 18, 36 and 58, the last one 22 bytes after the third because of the
    // optional trailing value. That value sits at 36 + 18 = 54, behind the coordinates.
    ASSERT_EQ(b.size(), 18u + 18u + 22u + 18u);
    EXPECT_EQ(at<std::int16_t>(b, 0), 103);
    EXPECT_EQ(at<std::int32_t>(b, 2), 40);
    EXPECT_EQ(at<float>(b, 6), 1.0f);
    EXPECT_EQ(at<float>(b, 14), 3.0f);
    EXPECT_EQ(at<std::int16_t>(b, 18), 105);
    EXPECT_EQ(at<float>(b, 20), 1.5f);
    EXPECT_EQ(at<std::int16_t>(b, 36), 115);
    EXPECT_EQ(at<float>(b, 38), 2.0f);
    EXPECT_EQ(at<float>(b, 54), 1.0f);
    EXPECT_EQ(at<std::int16_t>(b, 58), 115);
}

// Both a world frame and an active output transform are in force here, and neither may touch the
// marker. With the output scale applied, the coordinates would read 3, 6, 9. Callers of
// append_point_record must therefore pass points that are already in their final frame.
TEST_F(BuilderTest, AMarkerIsWrittenAsGivenEvenUnderTheOutputTransform) {
    scaled_world();
    output_transform().active = -1;
    output_transform().scale = 3.0;
    start_item_records(1012);
    append_point_record(105, 1.0f, {1, 2, 3});
    output_transform() = OutputTransform{};
    const std::vector<std::uint8_t> b = written();
    EXPECT_EQ(at<float>(b, 6), 1.0f);
    EXPECT_EQ(at<float>(b, 10), 2.0f);
    EXPECT_EQ(at<float>(b, 14), 3.0f);
}

// The second argument decides the record code. A negative value means no texture coordinate and
// gives 300, while 0.0 is a real coordinate and gives 302. Code 302 adds four bytes after the
// points, at 6 + 12 x 2 = 30, where the 6 is the code and the point count.
TEST_F(BuilderTest, APointArrayIsCode300WithoutTextureAnd302WithIt) {
    std::vector<float> line{0, 0, 0, 1, 2, 3};
    start_item_records(1050);
    build_surface_item(0, -1.0f, 7, 3, 2, line, "ignored");
    std::vector<std::uint8_t> b = written();
    ASSERT_EQ(b.size(), 6u + 12u * 2);
    EXPECT_EQ(at<std::int16_t>(b, 0), 300);
    EXPECT_EQ(at<std::int32_t>(b, 2), 2);
    EXPECT_EQ(at<float>(b, 22), 2.0f);

    start_item_records(1050);
    build_surface_item(0, 0.0f, 0, 0, 2, line, "");
    b = written();
    ASSERT_EQ(b.size(), 10u + 12u * 2);
    EXPECT_EQ(at<std::int16_t>(b, 0), 302);
    EXPECT_EQ(at<float>(b, 30), 0.0f);
    start_item_records(1050);
    build_surface_item(0, 0.75f, 0, 0, 2, line, "");
    EXPECT_EQ(at<float>(written(), 30), 0.75f);
}

// The conversion is done in the caller's own array, which must therefore be writable and must not
// be converted twice. The second point gives x = (110 - 100) x 2 - 1 = 19 and y = -1, but its
// height of -1e32 marks a missing value and passes through without scale or offset.
TEST_F(BuilderTest, ConvertingLeavesTheCallersPointsInDisplayCoordinatesAndAnUnsetHeightUnset) {
    scaled_world();
    std::vector<float> line{101, 202, 5, 110, 200, -1e32f};
    start_item_records(1050);
    build_surface_item(1, -1.0f, 0, 0, 2, line, "");
    EXPECT_EQ(line, (std::vector<float>{1, 3, 9, 19, -1, -1e32f}));
    const std::vector<std::uint8_t> b = written();
    EXPECT_EQ(at<float>(b, 6), 1.0f);
    EXPECT_EQ(at<float>(b, 26), -1e32f);
}

// The conversion flag also decides whether the output transform applies. With flag 0 the points go
// out as they are, although the transform is active.
TEST_F(BuilderTest, WithoutConversionThePointsAreWrittenUnchangedUnderTheOutputTransform) {
    output_transform().active = -1;
    output_transform().scale = 2.0;
    output_transform().offset = {10, 10, 10};
    std::vector<float> line{1, 2, 3, 4, 5, 6};
    start_item_records(1050);
    build_surface_item(0, -1.0f, 0, 0, 2, line, "");
    const std::vector<std::uint8_t> b = written();
    EXPECT_EQ(at<float>(b, 6), 1.0f);
    EXPECT_EQ(at<float>(b, 26), 6.0f);
    // With conversion the points pass through the output transform as well.
    scaled_world();
    // Two steps follow each other here: the world frame takes (101, 202, 5) to (1, 3, 9), then the
    // output transform doubles and adds 10, which gives (12, 16, 28). The caller's array receives
    // the final values, as in the plain conversion.
    std::vector<float> world{101, 202, 5};
    start_item_records(1050);
    build_surface_item(1, -1.0f, 0, 0, 1, world, "");
    EXPECT_EQ(world, (std::vector<float>{12, 16, 28}));
    output_transform() = OutputTransform{};
}

// Unlike build_surface_item, which keeps an unset height as -1e32, this builder writes 0 for it
// when it converts. The threshold includes -1e30 itself. The heights of points two and three lie
// at 6 + 12 + 8 = 26 and 6 + 24 + 8 = 38, and the texture coordinate follows the 36 bytes of
// points at 42.
TEST_F(BuilderTest, APolylineIsWrittenInSinglePrecisionWithAnUnsetHeightAsZero) {
    scaled_world();
    const std::vector<double> points{101, 202, 5, 110, 200, -1e32, 101, 202, -1e30};
    std::int32_t count = 3;
    std::int32_t status = 0;
    start_item_records(1050);
    build_body_from_polyline(1, 0.25f, 0, 0, count, points, 0, 0.0f, "", status);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(status, 0);
    std::vector<std::uint8_t> b = written();
    ASSERT_EQ(b.size(), 10u + 36u);
    EXPECT_EQ(at<std::int16_t>(b, 0), 302);
    EXPECT_EQ(at<float>(b, 6), 1.0f);
    EXPECT_EQ(at<float>(b, 10), 3.0f);
    EXPECT_EQ(at<float>(b, 14), 9.0f);
    EXPECT_EQ(at<float>(b, 18), 19.0f);
    EXPECT_EQ(at<float>(b, 26), 0.0f);
    EXPECT_EQ(at<float>(b, 38), 0.0f);  // a height of exactly -1e30 is unset too
    EXPECT_EQ(at<float>(b, 42), 0.25f);
    // Without conversion the values are copied.
    start_item_records(1050);
    // The unset height survives here because the replacement by zero belongs to the conversion.
    // The body flag is 1, yet a plain line of code 300 is written, since a body value of 0 counts
    // as no body.
    build_body_from_polyline(0, -1.0f, 0, 0, count, points, 1, 0.0f, "", status);  // body value 0: no body
    b = written();
    EXPECT_EQ(at<std::int16_t>(b, 0), 300);
    EXPECT_EQ(at<float>(b, 6), 101.0f);
    EXPECT_EQ(at<float>(b, 26), -1e32f);
}

// The same call with a body value of 5 instead of 0 takes the other branch: it reports -1 through
// status and leaves item 0 with its 2-byte kind code. A caller must look at status, because the
// item remains valid but empty.
TEST_F(BuilderTest, BodyModeNeedsTheBodyBuilderAndWritesNothing) {
    const std::vector<double> points{0, 0, 0, 10, 0, 0};
    std::int32_t count = 2;
    std::int32_t status = 0;
    start_item_records(1013);
    build_body_from_polyline(0, -1.0f, 0, 0, count, points, 1, 5.0f, "", status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(item(0).BinaryDataLength, 2);
}

// The record is a 16-byte header (code, a 2-byte flag, a 4-byte flag, vertex count, face count),
// then positions, face indices and normals, then a closing 2-byte zero. For 4 vertices and 2
// triangles this is 18 + 96 + 24 = 138 bytes.
TEST_F(BuilderTest, AVertexArrayOfNVerticesAndFTrianglesWithNormalsTakes18Plus24NPlus12F) {
    const std::vector<float> vertices{0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    const std::vector<float> normals{0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    const std::vector<std::int32_t> faces{0, 1, 2, 1, 3, 2};
    start_item_records(1013);
    append_vertex_array_record(0, 0, 3, 4, 2, vertices, normals, {}, faces);
    const std::vector<std::uint8_t> b = written();
    ASSERT_EQ(b.size(), 18u + 24u * 4 + 12u * 2);
    EXPECT_EQ(at<std::int16_t>(b, 0), 503);
    EXPECT_EQ(at<std::int16_t>(b, 2), 0);
    EXPECT_EQ(at<std::int32_t>(b, 4), 0);
    EXPECT_EQ(at<std::int32_t>(b, 8), 4);
    EXPECT_EQ(at<std::int32_t>(b, 12), 2);
    EXPECT_EQ(at<float>(b, 16 + 12), 1.0f);                  // vertex 2's x
    // Positions take 4 x 12 = 48 bytes after the header, so the indices start at 64. Sixteen bytes
    // further is the fifth index, which is 3. The 24 bytes of indices put the normals at 88, and
    // the first normal's z is 8 bytes into them.
    EXPECT_EQ(at<std::int32_t>(b, 16 + 48 + 16), 3);         // face 2's second corner
    EXPECT_EQ(at<float>(b, 16 + 48 + 24 + 8), 1.0f);         // normal 1's z
    EXPECT_EQ(at<std::int16_t>(b, b.size() - 2), 0);

    // Colours without normals: 18 + 24 n + 4 c f again.
    const std::vector<float> colours{1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1};
    start_item_records(1013);
    // Here -1 turns the normals off and 1 turns the colours on. Four corners per face change the
    // code to 504 and the index block to 16 bytes. The colours take the place behind the indices
    // that the normals had, at 16 + 48 + 16 = 80.
    append_vertex_array_record(-1, 1, 4, 4, 1, vertices, {}, colours, std::vector<std::int32_t>{0, 1, 3, 2});
    const std::vector<std::uint8_t> q = written();
    ASSERT_EQ(q.size(), 18u + 24u * 4 + 16u);
    EXPECT_EQ(at<std::int16_t>(q, 0), 504);
    EXPECT_EQ(at<float>(q, 16 + 48 + 16 + 4), 0.0f);         // colour 1's green
    EXPECT_EQ(at<float>(q, 16 + 48 + 16 + 16), 1.0f);        // colour 2's green
}

// The vertex (1, 1, 1) is doubled and shifted by (1, 2, 3), giving (3, 4, 5) in the record. The
// transform is applied to the bytes on their way out and not to the source, in contrast to the
// point builder, which converts in the caller's array.
TEST_F(BuilderTest, AVertexArrayIsWrittenThroughTheOutputTransformAndTheCallersArrayKept) {
    output_transform().active = -1;
    output_transform().scale = 2.0;
    output_transform().offset = {1, 2, 3};
    const std::vector<float> vertices{1, 1, 1, 2, 0, 0, 0, 2, 0};
    start_item_records(1013);
    append_vertex_array_record(-1, 0, 3, 3, 1, vertices, {}, {}, std::vector<std::int32_t>{0, 1, 2});
    output_transform() = OutputTransform{};
    const std::vector<std::uint8_t> b = written();
    EXPECT_EQ(at<float>(b, 16), 3.0f);
    EXPECT_EQ(at<float>(b, 20), 4.0f);
    EXPECT_EQ(at<float>(b, 24), 5.0f);
    EXPECT_EQ(vertices[0], 1.0f);
}

// Three vertices need nine floats and the table has six. The length of 2 afterwards shows that the
// check comes before the record's header is written; a header left behind would make later readers
// expect vertices that are absent.
TEST_F(BuilderTest, ATableShorterThanItsCountsIsRefusedBeforeAnythingIsWritten) {
    const std::vector<float> vertices{0, 0, 0, 1, 0, 0};
    start_item_records(1013);
    EXPECT_THROW(append_vertex_array_record(-1, 0, 3, 3, 1, vertices, {}, {}, std::vector<std::int32_t>{0, 1, 2}),
                 std::out_of_range);
    EXPECT_EQ(item(0).BinaryDataLength, 2);
    // Normals asked for but fewer than the vertices.
    const std::vector<float> three{0, 0, 0, 1, 0, 0, 0, 1, 0};
    // The six-float vertex table stands in for the normals, so the positions are long enough this
    // time and the normals alone are short. Item 0 is not restarted in between, so the length
    // check also covers this second refusal.
    EXPECT_THROW(append_vertex_array_record(0, 0, 3, 3, 1, three, vertices, {}, std::vector<std::int32_t>{0, 1, 2}),
                 std::out_of_range);
    EXPECT_EQ(item(0).BinaryDataLength, 2);
}

// A few bytes claiming five million vertices: refused on the bytes left,
// before the shared mesh tables grow for the claim.
TEST_F(BuilderTest, AMeshRecordWhoseCountsOutrunItsBytesIsRefusedBeforeTheTablesGrow) {
    // Both codes are tried because they pass different values of code % 100 to the same processor,
    // 3 and 32, and the check on the remaining bytes has to hold for each.
    for (std::int16_t code : {std::int16_t(403), std::int16_t(532)}) {
        SCOPED_TRACE(code);
        mesh_buffer() = MeshBuffer{};
        ThreeD_Graphic_Item& it = itemstest::make_item(5, "Claim", 0);
        const Bytes b = Bytes().i16(1012).i16(code).i16(1).i32(0).i32(4999999).i32(1).floats({0, 0, 0, 1, 0, 0}).i16(0);
        itemstest::set_geometry(it, b);
        // Positions count from 1. The item's kind code takes bytes 1 and 2 and the record's code
        // bytes 3 and 4, so 5 is the first byte after the record code, where the processors expect
        // to start. The tests below that call a processor directly use the same start.
        std::int32_t position = 5, status = 9;
        EXPECT_THROW(OpenGL_binary_models::process_polygon_records(0, code, it, position, code % 100, 0.0f, status),
                     RecordError);
        // The claim would need 3 x 4999999 floats, close to fifteen million. The limit of 1000
        // leaves room for a small allocation while still catching a table sized from the claimed
        // count.
        EXPECT_LT(mesh_buffer().vertices.size(), 1000u);
        EXPECT_LT(mesh_buffer().faces.size(), 1000u);
    }
}

// A textured record whose length agrees with counts of five million vertices but
// whose bytes stop short: refused on the bytes left, before the tables grow.
TEST_F(BuilderTest, ATexturedRecordWhoseCountsOutrunItsBytesIsRefusedBeforeTheTablesGrow) {
    mesh_buffer() = MeshBuffer{};
    ThreeD_Graphic_Item& it = itemstest::make_item(5, "Claim", 0);
    const std::int32_t n = 4999999;
    // Per vertex 12 bytes of position and 8 of texture coordinates (no texture slot:
    // two coordinates), no normals, one face.
    const std::int32_t length = 20 + 12 * n + 12 + 8 * n + 2;
    // The length is made to agree with the counts, so a check of one against the other passes and
    // the refusal has to come from the bytes really left in the item. The leading 20 in it covers
    // the record's code, the length itself, the 2-byte slot and three 4-byte fields.
    const Bytes b = Bytes().i16(1060).i16(600).i32(length).i16(-1).i32(1).i32(n).i32(1).floats({0, 0, 0}).i16(0);
    itemstest::set_geometry(it, b);
    std::int32_t position = 5, status = 9;
    EXPECT_THROW(OpenGL_binary_models::process_vertex_arrays(0, it, position, 3, 0.0f, status), RecordError);
    EXPECT_LT(mesh_buffer().vertices.size(), 1000u);
    EXPECT_LT(mesh_buffer().texcoords.size(), 1000u);
}

// A record read whole up to a face index outside its vertices: the tables grown
// for it are given back, for the mesh records and the textured ones alike.
TEST_F(BuilderTest, TheTablesGrownForARecordThatFailsAreGivenBack) {
    // Valid indices run from 0 to 19999. With 20000 vertices the tables must grow to 60000 floats
    // before the bad index is reached, so a failure that left them grown would be plain to see.
    const std::int32_t n = 20000;
    std::vector<float> vertices(3 * static_cast<std::size_t>(n), 0.5f);
    const auto stray_faces = [&](Bytes& b) { b.ints({0, 1, n}); };  // vertex n is one past the last
    {
        Bytes b = Bytes().i16(1012).i16(503).i16(0).i32(0).i32(n).i32(1);
        for (float v : vertices) b.f32(v);
        stray_faces(b);
        for (float v : vertices) b.f32(v);  // normals
        b.i16(0).i16(0);
        mesh_buffer() = MeshBuffer{};
        ThreeD_Graphic_Item& it = itemstest::make_item(5, "Stray", 0);
        itemstest::set_geometry(it, b);
        std::int32_t position = 5, status = 9;
        EXPECT_THROW(OpenGL_binary_models::process_polygon_records(0, 503, it, position, 3, 0.0f, status), RecordError);
        // Capacity is checked rather than size, because clearing a vector empties it but keeps its
        // memory. The buffer started empty, so zero capacity means that the memory taken for the
        // failed record was released.
        EXPECT_EQ(mesh_buffer().vertices.capacity(), 0u);
        EXPECT_EQ(mesh_buffer().normals.capacity(), 0u);
        EXPECT_EQ(mesh_buffer().faces.capacity(), 0u);
    }
    {
        const std::int32_t length = 20 + 12 * n + 12 + 8 * n + 2;
        Bytes b = Bytes().i16(1060).i16(600).i32(length).i16(-1).i32(1).i32(n).i32(1);
        for (float v : vertices) b.f32(v);
        stray_faces(b);
        for (std::int32_t i = 0; i < 2 * n; ++i) b.f32(0.25f);
        b.i16(0).i16(0);
        mesh_buffer() = MeshBuffer{};
        // Tables a record of 100 vertices left behind stay as they were.
        reserve_columns(mesh_buffer().vertices, 3, 100);
        ThreeD_Graphic_Item& it = itemstest::make_item(5, "Stray", 0);
        itemstest::set_geometry(it, b);
        std::int32_t position = 5, status = 9;
        EXPECT_THROW(OpenGL_binary_models::process_vertex_arrays(0, it, position, 3, 0.0f, status), RecordError);
        // The reservation before the call held 100 vertices, that is 300 floats. The failure must
        // return to that state and not to an empty table, since earlier records may own those
        // columns. The texture coordinates had nothing before and go back to zero capacity.
        EXPECT_EQ(mesh_buffer().vertices.size(), 300u);
        EXPECT_LT(mesh_buffer().vertices.capacity(), 1000u);
        EXPECT_EQ(mesh_buffer().texcoords.capacity(), 0u);
    }
}

// A graphic object of two thousand million sides is a damaged record: refused
// with the record's error before anything is built for it.
TEST_F(BuilderTest, AGraphicObjectWithMoreSidesThanADrawingCanUseIsRefused) {
    // The two largest values matter for arithmetic: a point count of sides + 1 or sides + 2 would
    // overflow a 32-bit integer. The range check has to come before such a sum and before any
    // table is sized from it.
    for (std::int32_t sides : {4097, 2147483646, 2147483647}) {
        SCOPED_TRACE(sides);
        ThreeD_Graphic_Item& it = itemstest::make_item(5, "Object", 0);
        const Bytes b = Bytes().i16(1012).i16(207).floats({0, 0, 0}).floats({1, 1, 1, 2}).floats({0, 0, 0})
                            .i32(1).i32(sides).i16(0);
        itemstest::set_geometry(it, b);
        std::int32_t position = 5;
        EXPECT_THROW(process_graphic_object_record(it, position), RecordError);
    }
}

// A zero gl_view_dc stands for OpenGL not being ready, and the three builders then return without
// an error and without writing. The handle is set back to 1 before the check, so a failing
// expectation does not leave it at zero for later tests.
TEST_F(BuilderTest, NothingIsWrittenBeforeOpenGLIsReady) {
    start_item_records(1012);
    graphics::drawing_state().gl_view_dc = 0;
    std::vector<float> line{0, 0, 0, 1, 1, 1};
    append_point_record(105, 1.0f, {1, 2, 3});
    build_surface_item(0, -1.0f, 0, 0, 2, line, "");
    append_vertex_array_record(-1, 0, 3, 2, 0, line, {}, {}, {});
    graphics::drawing_state().gl_view_dc = 1;
    EXPECT_EQ(item(0).BinaryDataLength, 2);
}

// Growing the buffer to fit each record would produce about 40000 different sizes and copy the
// earlier bytes every time. Doubling from 65536 passes 720002 at 1048576, which is five sizes, so
// the limit of six leaves one to spare.
TEST_F(BuilderTest, LongBuildsGrowTheScratchBufferGeometrically) {
    start_item_records(1012);
    std::set<std::size_t> sizes;
    for (int i = 0; i < 40000; ++i) {
        append_point_record(105, 1.0f, {1, 2, 3});
        sizes.insert(item(0).BinaryData.size());
    }
    EXPECT_EQ(item(0).BinaryDataLength, 2 + 40000 * 18);
    EXPECT_LE(sizes.size(), 6u);  // 65536 up to 720 002 bytes in doublings
}

// ---- the interpretation-feature record ---------------------------------

class FeatureRecordTest : public BuilderTest {
protected:
    // The item `slot` holding its 2-byte code 1201, as the interpretation reader makes it.
    ThreeD_Graphic_Item& coded_item(std::int32_t slot) {
        // The item starts with its kind code alone and a 2-byte buffer.
        // store_interpretation_feature writes the length-prefixed blob behind that code, so the
        // code must be there before the call.
        ThreeD_Graphic_Item& it = itemstest::make_item(slot, "Feature", 0, 1201);
        itemstest::set_geometry(it, fixtures::code(1201));
        return it;
    }
    // Unpacks the item's record into the current feature.
    void unpack(const ThreeD_Graphic_Item& it, std::int16_t code = 1201) {
        // Reading starts at position 3, just after the 2-byte kind code. The end position must be
        // one past the last byte, which proves that the reader consumed exactly what the writer
        // produced and did not stop before the tail.
        std::int32_t position = 3;
        Module_interpretation::unpack_interpretation_feature(code, it, position);
        EXPECT_EQ(position, it.BinaryDataLength + 1);
    }
};

TEST_F(FeatureRecordTest, AFeatureWithEmptyTextsIsA348ByteBlobAndA350ByteRecord) {
    // current_feature() returns a reference to shared state, which the store and unpack calls use
    // without taking a feature as an argument. The assignment clears what an earlier test may have
    // left in it.
    InterpretationFeature& f = Module_interpretation::current_feature();
    f = InterpretationFeature{};
    f.FeatureType = 3;
    f.VertexCount = 2;
    f.Vertices.assign(12, 1.0f);  // a box stores no vertices
    ThreeD_Graphic_Item& it = coded_item(5);
    store_interpretation_feature(5);
    // The 348 bytes are 20 for the blob length, type, description length, class and author length,
    // 24 for the position, 4 for the label length, 28 for line style and sizes, 32 for eight
    // floats, 32 for eight empty property texts, 132 for colour and settings, and 76 for the tail.
    // The kind code makes 350.
    ASSERT_EQ(it.BinaryDataLength, 350);
    EXPECT_EQ(it.BinaryData.size(), 350u);  // a 2-byte buffer grows to 2 + L
    EXPECT_EQ(it.ReadPosition, 0);
    EXPECT_EQ(at<std::int16_t>(it.BinaryData, 0), 1201);
    EXPECT_EQ(at<std::int32_t>(it.BinaryData, 2), 348);
    EXPECT_EQ(at<std::int32_t>(it.BinaryData, 6), 3);
    EXPECT_EQ(at<std::int32_t>(it.BinaryData, 10), 0);  // description: its length alone
    EXPECT_EQ(interpretation_feature_blob_length(), 348);
}

// Distinct values are put in the fields so that a swapped pair shows up. Feature type 100 stores
// its vertex table, unlike the box above, so this case also covers the part of the layout that
// depends on the type.
TEST_F(FeatureRecordTest, FieldsLieWhereTheLayoutPutsThem) {
    InterpretationFeature& f = Module_interpretation::current_feature();
    f = InterpretationFeature{};
    f.FeatureType = 100;
    f.Description = "Ab";
    f.AnomalyClass = 7;
    f.Author = "Z";
    f.East = 1.5;
    f.North = 2.5;
    f.Top = -3.5;
    f.Label = "L\xC3\xA9";  // "Lé": two bytes in the ANSI code page
    f.LineStyle = 2;
    f.Length = 10;
    f.Width = 20;
    f.Depth = 30;
    f.Dip = 45;
    f.Resistivity = 100;
    f.Conductivity = 0.01f;
    f.PropertyName[1] = "SKEW";
    f.PropertyValue[1] = "0.5";
    f.LabelColour = 255;
    f.SettingsBlock[0] = 2.5f;
    f.SettingsBlock[31] = 9.0f;
    f.VertexCount = 2;
    // A vertex count of 2 goes with 12 floats, because the table has six values for each counted
    // vertex. In bytes that is 24 for each, which is the factor in the expected length below.
    f.Vertices = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    f.numSectors = 16;
    f.ReservedWords[13] = 77;
    ThreeD_Graphic_Item& it = coded_item(5);
    store_interpretation_feature(5);
    // These are the stored lengths of Ab, Z, the label, SKEW and 0.5. The label counts as 2
    // because its accented letter is two bytes in memory but one in the file. The total is 348 +
    // 12 + 4 + 48 = 412, where the 4 is the vertex count that types without vertices omit.
    const std::int32_t texts = 2 + 1 + 2 + 4 + 3;
    const std::int32_t length = 348 + texts + 4 + 24 * 2;
    ASSERT_EQ(it.BinaryDataLength, 2 + length);
    const ItemBytes& b = it.BinaryData;
    // From here p is moved from group to group, and each step must equal the size of the group
    // just checked. The blob's length counts its own four bytes, so it starts at 2 and ends
    // exactly at the end of the item.
    std::size_t p = 2;
    EXPECT_EQ(at<std::int32_t>(b, p), length);
    EXPECT_EQ(at<std::int32_t>(b, p + 4), 100);
    EXPECT_EQ(at<std::int32_t>(b, p + 8), 2);
    EXPECT_EQ(b[p + 12], 'A');
    p += 14;
    EXPECT_EQ(at<std::int32_t>(b, p), 7);
    EXPECT_EQ(at<std::int32_t>(b, p + 4), 1);
    p += 9;
    EXPECT_EQ(at<double>(b, p), 1.5);
    EXPECT_EQ(at<double>(b, p + 16), -3.5);
    p += 24;
    EXPECT_EQ(at<std::int32_t>(b, p), 2);
    EXPECT_EQ(b[p + 5], 0xE9);
    p += 6;
    EXPECT_EQ(at<std::int32_t>(b, p), 2);
    EXPECT_EQ(at<double>(b, p + 4), 10.0);
    EXPECT_EQ(at<double>(b, p + 20), 30.0);
    p += 28;
    EXPECT_EQ(at<float>(b, p), 45.0f);
    EXPECT_EQ(at<float>(b, p + 20), 100.0f);   // resistivity before conductivity
    EXPECT_EQ(at<float>(b, p + 24), 0.01f);
    p += 32;
    EXPECT_EQ(at<std::int32_t>(b, p), 4);
    // The first pair takes 4 + 4 bytes for SKEW and 4 + 3 for 0.5, each text after its own length.
    // The six empty texts still take their 4-byte lengths, so p moves on by 39.
    p += 8 + 7 + 6 * 4;                         // the property texts: SKEW, 0.5, six empty ones
    EXPECT_EQ(at<std::int32_t>(b, p), 255);
    EXPECT_EQ(at<float>(b, p + 4), 2.5f);
    EXPECT_EQ(at<float>(b, p + 4 + 124), 9.0f);
    p += 132;
    EXPECT_EQ(at<std::int32_t>(b, p), 2);
    // The vertex table plane by plane: all x, then all y, then all z.
    for (std::size_t v = 0; v < 12; ++v) EXPECT_EQ(at<float>(b, p + 4 + 4 * v), static_cast<float>(v + 1));
    p += 4 + 48;
    EXPECT_EQ(at<std::int32_t>(b, p + 4), 16);
    EXPECT_EQ(at<std::int32_t>(b, p + 20 + 52), 77);
    // The last 76 bytes are 20 bytes of body-building fields, with numSectors second, and 14
    // reserved words of 4 bytes. Word 13 is therefore at 20 + 52 and closes the blob.
    EXPECT_EQ(p + 76, b.size());
}

TEST_F(FeatureRecordTest, AFeatureReadsBackAsItWasStored) {
    InterpretationFeature& f = Module_interpretation::current_feature();
    f = InterpretationFeature{};
    f.FeatureType = 101;
    f.Description = "Fault \xC3\xA9";
    f.Author = "me";
    f.Label = "F1";
    f.East = 1000.25;
    f.North = -2000.5;
    f.Top = 12;
    f.Length = 5;
    // -1e32 marks an unset size. It is given to a double field here to show that the marker
    // survives the round trip unchanged, so a comparison with it still works after reading.
    f.Width = -1e32;
    f.Strike = 30;
    f.Chargeability = 4;
    for (std::size_t p = 1; p <= 4; ++p) {
        f.PropertyName[p] = "N" + std::to_string(p);
        f.PropertyValue[p] = std::string(p, 'v');
    }
    f.LabelColour = -1;
    for (std::size_t i = 0; i < f.SettingsBlock.size(); ++i) f.SettingsBlock[i] = static_cast<float>(i) - 3.0f;
    f.VertexCount = 3;
    for (int v = 0; v < 18; ++v) f.Vertices.push_back(static_cast<float>(v) * 0.5f);
    f.shellThickness = 0.25f;
    f.numSegments = 4;
    f.endThickness = 0.5f;
    f.maxTriangleSize = 2;
    for (std::size_t i = 0; i < f.ReservedWords.size(); ++i) f.ReservedWords[i] = static_cast<std::int32_t>(i) * 3;
    // This has to be a copy. f refers to the same shared feature that is cleared and filled again
    // below, so comparing with f itself would compare the feature with itself and pass whatever
    // was read.
    const InterpretationFeature stored = f;
    ThreeD_Graphic_Item& it = coded_item(5);
    store_interpretation_feature(5);
    f = InterpretationFeature{};
    unpack(it);
    const InterpretationFeature& back = Module_interpretation::current_feature();
    EXPECT_EQ(back.FeatureType, stored.FeatureType);
    EXPECT_EQ(back.Description, stored.Description);
    EXPECT_EQ(back.Author, stored.Author);
    EXPECT_EQ(back.Label, stored.Label);
    EXPECT_EQ(back.East, stored.East);
    EXPECT_EQ(back.North, stored.North);
    EXPECT_EQ(back.Width, stored.Width);
    EXPECT_EQ(back.Strike, stored.Strike);
    EXPECT_EQ(back.Chargeability, stored.Chargeability);
    EXPECT_EQ(back.PropertyName, stored.PropertyName);
    EXPECT_EQ(back.PropertyValue, stored.PropertyValue);
    EXPECT_EQ(back.LabelColour, -1);
    EXPECT_EQ(back.SettingsBlock, stored.SettingsBlock);
    EXPECT_EQ(back.VertexCount, 3);
    EXPECT_EQ(back.Vertices, stored.Vertices);
    EXPECT_EQ(back.shellThickness, 0.25f);
    EXPECT_EQ(back.numSegments, 4);
    EXPECT_EQ(back.maxTriangleSize, 2.0f);
    EXPECT_EQ(back.ReservedWords, stored.ReservedWords);
}

// The buffer is resized only when the record does not fit, so its size and the record's length can
// differ. Code that reads the item must stop at BinaryDataLength, 350 here, and not at the 4096
// bytes of the buffer.
TEST_F(FeatureRecordTest, StoringIntoABufferWithRoomKeepsItsSize) {
    Module_interpretation::current_feature() = InterpretationFeature{};
    ThreeD_Graphic_Item& it = coded_item(5);
    it.BinaryData.resize(4096, 0);
    store_interpretation_feature(5);
    EXPECT_EQ(it.BinaryData.size(), 4096u);
    EXPECT_EQ(it.BinaryDataLength, 350);
}

// A completed store sets ReadPosition to 0, so the 9 set here acts as a marker. If it is still 9
// afterwards, the call returned before it touched the item at all.
TEST_F(FeatureRecordTest, NothingIsStoredBeforeOpenGLIsReady) {
    ThreeD_Graphic_Item& it = coded_item(5);
    it.ReadPosition = 9;
    graphics::drawing_state().gl_view_dc = 0;
    store_interpretation_feature(5);
    graphics::drawing_state().gl_view_dc = 1;
    EXPECT_EQ(it.BinaryDataLength, 2);
    EXPECT_EQ(it.BinaryData.size(), 2u);
    EXPECT_EQ(it.ReadPosition, 9);
}

// The position is scaled and shifted, East 10 x 2 + 1 = 21, while Length, Width and Depth are
// scaled without the shift because they are distances. The dip is an angle and stays at 40.
TEST_F(FeatureRecordTest, UnderTheOutputTransformThePositionMovesAndTheSizesScale) {
    InterpretationFeature& f = Module_interpretation::current_feature();
    f = InterpretationFeature{};
    f.East = 10;
    f.North = 20;
    f.Top = 30;
    f.Length = 1;
    f.Width = 2;
    f.Depth = 3;
    f.Dip = 40;
    output_transform().active = -1;
    output_transform().scale = 2.0;
    output_transform().offset = {1, 2, 3};
    ThreeD_Graphic_Item& it = coded_item(5);
    store_interpretation_feature(5);
    // The transform must be off before the record is read back. Reading under an active transform
    // also writes a moved copy into the transform buffer, which this test does not set up.
    output_transform() = OutputTransform{};
    unpack(it);
    const InterpretationFeature& back = Module_interpretation::current_feature();
    EXPECT_EQ(back.East, 21.0);
    EXPECT_EQ(back.North, 42.0);
    EXPECT_EQ(back.Top, 63.0);
    EXPECT_EQ(back.Length, 2.0);
    EXPECT_EQ(back.Width, 4.0);
    EXPECT_EQ(back.Depth, 6.0);
    EXPECT_EQ(back.Dip, 40.0f);

    // Switched off, the transform's last scale and shift stay unused.
    f = InterpretationFeature{};
    f.East = 10;
    f.Depth = 3;
    // The active flag is left at zero while scale and offset hold values. East stays at 10 and not
    // 21, so the flag alone decides whether the other members count.
    output_transform().scale = 2.0;
    output_transform().offset = {1, 2, 3};
    ThreeD_Graphic_Item& plain = coded_item(6);
    store_interpretation_feature(6);
    output_transform() = OutputTransform{};
    unpack(plain);
    EXPECT_EQ(Module_interpretation::current_feature().East, 10.0);
    EXPECT_EQ(Module_interpretation::current_feature().Depth, 3.0);
}

// A blob of the earlier form: fields up to the property texts only.
Bytes early_blob(std::int32_t type, double east, double length, double width, float dip = 0, float strike = 0,
                 float plunge = 0) {
    // The body follows the same order as the current layout up to the eight property texts, here
    // empty. The label holds one letter, North and Top are 0 and Depth is 1. The 4 added to the
    // length is the length field itself, which the blob counts as part of its size.
    Bytes body;
    body.i32(type).i32(0).i32(0).i32(0).f64(east).f64(0).f64(0).i32(1).raw("E").i32(0).f64(length).f64(width).f64(1);
    body.floats({dip, strike, plunge, 0, 0, 0, 0, 0});
    for (int t = 0; t < 8; ++t) body.i32(0);
    return Bytes().i16(1200).i32(static_cast<std::int32_t>(body.size()) + 4).append(body);
}

TEST_F(FeatureRecordTest, AnEarlyBlobEndingAfterItsPropertyTextsTakesTheLabelDefaults) {
    ThreeD_Graphic_Item& it = itemstest::make_item(5, "Old", 0, 1200);
    itemstest::set_geometry(it, early_blob(1, 100, 10, 4));
    // A leftover value is planted in the shared feature before reading. The early blob has no tail
    // to overwrite it, so the expected 0 shows that the reader starts from a fresh feature instead
    // of keeping fields of the last one read.
    Module_interpretation::current_feature().numSectors = 99;
    unpack(it, 1200);
    const InterpretationFeature& f = Module_interpretation::current_feature();
    EXPECT_EQ(f.Label, "E");
    EXPECT_EQ(f.LabelColour, -1);
    EXPECT_EQ(f.SettingsBlock[0], 2.5f);
    EXPECT_EQ(f.SettingsBlock[1], 0.0f);
    EXPECT_EQ(f.SettingsBlock[3], 0.0f);
    EXPECT_EQ(f.SettingsBlock[4], -1e32f);
    EXPECT_EQ(f.SettingsBlock[5], 0.0f);
    EXPECT_EQ(f.SettingsBlock[6], 0.0f);
    EXPECT_EQ(f.SettingsBlock[7], -1e32f);
    EXPECT_EQ(f.SettingsBlock[31], -1e32f);
    EXPECT_EQ(f.numSectors, 0);  // no tail: the feature's own start value
    EXPECT_EQ(f.East, 100.0);    // a sphere's position is its centre in both forms
}

// With no angles set, the shift is half the Width along x and half the Length along y. Width 4
// moves East from 100 to 102 and Length 10 moves North from 0 to 5. The sphere of the test before
// has the same sizes and is not moved.
TEST_F(FeatureRecordTest, AnEarlyPrismsStoredEndMovesToItsCentre) {
    ThreeD_Graphic_Item& it = itemstest::make_item(5, "Old", 0, 1200);
    itemstest::set_geometry(it, early_blob(4, 100, 10, 4));
    unpack(it, 1200);
    const InterpretationFeature& f = Module_interpretation::current_feature();
    EXPECT_NEAR(f.East, 102.0, 1e-9);   // half the Width across the strike
    EXPECT_NEAR(f.North, 5.0, 1e-9);    // half the Length along it
    EXPECT_NEAR(f.Top, 0.0, 1e-9);
}

// The stored end of an earlier Prism (Width 10, Length 20, at East 100) turned by
// Dip about y, Plunge about x and Strike about z, in that order; an angle at its
// unset guard turns nothing, and a type other than the Prism has no half width.
TEST_F(FeatureRecordTest, AnEarlyBodysStoredEndTurnsWithItsAngles) {
    const float r = 5.0f * std::cos(30.0f * 0.017453292f);  // the half width after a 30-degree dip
    // The unturned offset is (5, 10, 0). A dip of 30 makes it (4.33, 10, -2.5), and a plunge of 90
    // then takes y to -z and z to y, which gives (4.33, -2.5, -10); the reverse order would give
    // another point. Strike 90 turns (5, 10) clockwise to (10, -5). Taken as a real angle, the
    // guard dip of -180 would put East at 95 and not 105.
    const struct {
        const char* what;
        std::int32_t type;
        float dip, strike, plunge;
        double east, north, top;
    } cases[] = {
        {"dip 30", 4, 30, 0, 0, 100 + r, 10, -2.5},
        {"plunge 90", 4, 0, 0, 90, 105, 0, -10},
        {"dip 30 then plunge 90", 4, 30, 0, 90, 100 + r, -2.5, -10},
        {"strike 90", 4, 0, 90, 0, 110, -5, 0},
        {"dip at its guard", 4, -180, 0, 0, 105, 10, 0},
        {"strike at its guard", 4, 0, -360, 0, 105, 10, 0},
        {"a type 7 body", 7, 0, 0, 0, 100, 10, 0},
    };
    for (const auto& c : cases) {
        ThreeD_Graphic_Item& it = itemstest::make_item(5, "Old", 0, 1200);
        itemstest::set_geometry(it, early_blob(c.type, 100, 20, 10, c.dip, c.strike, c.plunge));
        unpack(it, 1200);
        const InterpretationFeature& f = Module_interpretation::current_feature();
        // The angles are stored in single precision and turned into radians, so the results are
        // compared within 1e-4 instead of exactly.
        EXPECT_NEAR(f.East, c.east, 1e-4) << c.what;
        EXPECT_NEAR(f.North, c.north, 1e-4) << c.what;
        EXPECT_NEAR(f.Top, c.top, 1e-4) << c.what;
    }
}

// Read while a transformed copy is made: the copy holds the feature moved into the
// new frame, which reads back as such; the feature read is the stored one.
TEST_F(FeatureRecordTest, ReadingUnderTheOutputTransformWritesTheMovedFeatureIntoTheCopy) {
    InterpretationFeature& f = Module_interpretation::current_feature();
    f = InterpretationFeature{};
    f.FeatureType = 4;
    f.Description = "Dyke";
    f.East = 10;
    f.North = 20;
    f.Top = 30;
    f.Length = 1;
    f.Width = 2;
    f.Depth = -1e32;  // unset: stays unset
    f.Strike = 15;
    ThreeD_Graphic_Item& it = coded_item(5);
    store_interpretation_feature(5);
    const InterpretationFeature stored = f;

    // t refers to the model's shared transform, so the value it had is kept and put back at the
    // end. prepare_transform has to run after the members are set and before the transform is
    // used.
    PointTransform& t = modelfiles::model_point_transform();
    const PointTransform kept = t;
    t = PointTransform{};
    // A quarter turn clockwise takes (10, 20) to (20, -10), the scale of 2 makes it (40, -20) and
    // the new origin (1040, 1980). The elevation shift takes Top from 30 to 35, and the strike
    // turns with the model from 15 to 105.
    t.angle = 90;
    t.x_scale = t.y_scale = 2;
    t.new_x_origin = 1000;
    t.new_y_origin = 2000;
    t.elevation_shift = 5;
    Module_point_transform::prepare_transform(t);
    const struct {
        const char* what;
        bool point_transform;
        double east, north, top, length, width;
        float strike;
    } cases[] = {
        {"scale and offset", false, 21, 42, 63, 2, 4, 15},
        {"the model's point transform", true, 1040, 1980, 35, 2, 4, 105},
    };
    for (const auto& c : cases) {
        output_transform().active = -1;
        output_transform().scale = 2.0;
        output_transform().offset = {1, 2, 3};
        output_transform().uses_point_transform = c.point_transform ? -1 : 0;
        // The buffer has to hold the item's bytes before the read, because the reader puts the
        // moved fields over the ones at the same place in it. Fields that do not move, such as the
        // description, reach the copy through this assignment.
        transform_output_buffer().assign(it.BinaryData.begin(), it.BinaryData.begin() + it.BinaryDataLength);
        f = InterpretationFeature{};
        unpack(it);
        EXPECT_EQ(f.East, stored.East) << c.what;
        EXPECT_EQ(f.Strike, stored.Strike) << c.what;
        // The transform is switched off before the copy is read. The copy is already in the new
        // frame, and this read should only decode it. Its bytes include the kind code, so the
        // whole buffer replaces what coded_item(6) set up.
        output_transform() = OutputTransform{};
        ThreeD_Graphic_Item& copy = coded_item(6);
        copy.BinaryData.assign(transform_output_buffer().begin(), transform_output_buffer().end());
        copy.BinaryDataLength = static_cast<std::int32_t>(transform_output_buffer().size());
        unpack(copy);
        EXPECT_NEAR(f.East, c.east, 1e-5) << c.what;
        EXPECT_NEAR(f.North, c.north, 1e-5) << c.what;
        EXPECT_NEAR(f.Top, c.top, 1e-5) << c.what;
        EXPECT_EQ(f.Length, c.length) << c.what;
        EXPECT_EQ(f.Width, c.width) << c.what;
        // Scaling would have turned the unset depth into -2e32, which no longer equals the marker.
        // The writer therefore has to test for the unset value before it multiplies.
        EXPECT_EQ(f.Depth, -1e32) << c.what;
        EXPECT_EQ(f.Strike, c.strike) << c.what;
        EXPECT_EQ(f.Description, "Dyke") << c.what;
    }
    t = kept;
}

TEST_F(FeatureRecordTest, ABlobLongerThanTheItemsBytesIsRefused) {
    Module_interpretation::current_feature() = InterpretationFeature{};
    ThreeD_Graphic_Item& it = coded_item(5);
    store_interpretation_feature(5);
    // The blob still states 348 bytes but only 338 remain in the item. The buffer itself has not
    // shrunk, so the refusal depends on the reader comparing with BinaryDataLength and not with
    // the buffer's size.
    it.BinaryDataLength -= 10;
    std::int32_t position = 3;
    EXPECT_THROW(Module_interpretation::unpack_interpretation_feature(1201, it, position), RecordError);
    // A text length beyond the bytes.
    Bytes bad = Bytes().i16(1201).i32(20).i32(0).i32(1000).raw("abcdefgh");
    // The blob length of 20 is right this time: its own four bytes, the type, the text length and
    // eight letters. What fails is the inner length of 1000, so texts need their own check against
    // the bytes left.
    itemstest::set_geometry(it, bad);
    position = 3;
    EXPECT_THROW(Module_interpretation::unpack_interpretation_feature(1201, it, position), RecordError);
}

// ---- surface patches -----------------------------------------------------

using Corner = std::array<float, 3>;
using Face = std::array<Corner, 3>;

// The buffer's faces from `first` on, each as its corners' coordinates, turned so
// that the least corner comes first.
std::multiset<std::vector<float>> faces_by_coordinates(std::int32_t first = 0) {
    // Turning the corners keeps their cyclic order, so two faces over the same points but wound in
    // opposite ways still compare as different. A multiset is used so that a triangle added twice
    // is noticed. Faces are compared by coordinates because two triangulators may number and order
    // them differently.
    const MeshBuffer& m = mesh_buffer();
    std::multiset<std::vector<float>> out;
    for (std::int32_t f = first; f < m.face_count; ++f) {
        std::array<Corner, 3> c{};
        for (std::size_t r = 0; r < 3; ++r) {
            const std::size_t v = static_cast<std::size_t>(m.faces[3 * static_cast<std::size_t>(f) + r]);
            c[r] = {m.vertices[3 * v], m.vertices[3 * v + 1], m.vertices[3 * v + 2]};
        }
        while (c[0] > c[1] || c[0] > c[2]) c = {c[1], c[2], c[0]};
        out.insert({c[0][0], c[0][1], c[0][2], c[1][0], c[1][1], c[1][2], c[2][0], c[2][1], c[2][2]});
    }
    return out;
}

// Adds a reset of the triangulation library's state to the builder set-up. faces() copies the
// first 3 x face_count indices because the table may have spare room behind them, whose contents
// mean nothing.
class PatchTest : public BuilderTest {
protected:
    void SetUp() override {
        BuilderTest::SetUp();
        RESET_TRIANGULATION_STATE();
    }
    std::vector<std::int32_t> faces() const {
        const MeshBuffer& m = mesh_buffer();
        return {m.faces.begin(), m.faces.begin() + 3 * m.face_count};
    }
};

// With the second argument 0, an outline of n points gives n - 2 triangles around its first point:
// 3 for the five points and 2 for the four. The second patch is appended, so its indices start at
// 5, after the first patch's vertices.
TEST_F(PatchTest, FansShareTheirFirstVertexAndFollowEachOther) {
    std::vector<float> five{0, 0, 0, 1, 0, 0, 2, 1, -1e32f, 1, 2, 0, 0, 1, 0};
    std::int32_t count = 5;
    build_triangulated_surface_item(0, 0, 0, 0.0, 0, count, five);
    std::vector<float> four{5, 5, 5, 6, 5, 5, 6, 6, 5, 5, 6, 5};
    count = 4;
    build_triangulated_surface_item(0, 0, 0, 0.0, 0, count, four);
    EXPECT_EQ(mesh_buffer().vertex_count, 9);
    EXPECT_EQ(mesh_buffer().face_count, 5);
    EXPECT_EQ(faces(), (std::vector<std::int32_t>{0, 1, 2, 0, 2, 3, 0, 3, 4, 5, 6, 7, 5, 7, 8}));
    EXPECT_EQ(mesh_buffer().vertices[8], -1e32f);  // a fan keeps its missing heights
    EXPECT_EQ(mesh_buffer().vertices[3 * 8 + 1], 6.0f);
}

// The conversion comes before the test for enough points, so the caller's array changes even when
// no face results. A caller that passes the same array again must not ask for conversion a second
// time.
TEST_F(PatchTest, OneOrTwoPointsAddNothingButComeBackConverted) {
    scaled_world();
    std::vector<float> two{101, 202, 5, 102, 203, -1e32f};
    std::int32_t count = 2;
    build_triangulated_surface_item(1, 0, 0, 0.0, 0, count, two);
    EXPECT_EQ(two, (std::vector<float>{1, 3, 9, 3, 5, -1e32f}));
    EXPECT_EQ(mesh_buffer().vertex_count, 0);
    EXPECT_EQ(mesh_buffer().face_count, 0);
}

// A small fan goes in first so that the large one has to grow tables that are already in use and
// start at vertex 3. Its 29998 triangles and the first one make 29999 faces, and the last of them
// runs from index 3 to index 30002.
TEST_F(PatchTest, ALargeFanFitsWhateverTheFreeRoom) {
    const std::int32_t n = 30000;
    std::vector<float> points(3 * static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
        points[3 * static_cast<std::size_t>(i)] = std::cos(i * 1e-4f);
        points[3 * static_cast<std::size_t>(i) + 1] = std::sin(i * 1e-4f);
    }
    std::int32_t count = 3;
    std::vector<float> small{0, 0, 0, 1, 0, 0, 0, 1, 0};
    build_triangulated_surface_item(0, 0, 0, 0.0, 0, count, small);
    count = n;
    build_triangulated_surface_item(0, 0, 0, 0.0, 0, count, points);
    const MeshBuffer& m = mesh_buffer();
    EXPECT_EQ(m.vertex_count, n + 3);
    EXPECT_EQ(m.face_count, n - 2 + 1);
    EXPECT_GE(m.vertex_capacity, n + 3);
    EXPECT_GE(m.face_capacity, n - 1);
    const std::size_t last = 3 * static_cast<std::size_t>(m.face_count - 1);
    EXPECT_EQ(m.faces[last], 3);
    EXPECT_EQ(m.faces[last + 2], n + 2);
}

TEST_F(PatchTest, ThreePointsMakeOneTriangleWithoutTheLibraryUnlessAHeightIsMissing) {
    std::vector<float> three{0, 0, 1, 0, 1, 2, 1, 0, 3};
    std::int32_t count = 3;
    build_triangulated_surface_item(0, 1, 2, 0.0, 0, count, three);  // plane 2 does not matter for three
    EXPECT_EQ(faces(), (std::vector<std::int32_t>{0, 1, 2}));
    std::vector<float> missing{0, 0, 1, 0, 1, -1e32f, 1, 0, 3};
    build_triangulated_surface_item(0, 1, 0, 0.0, 0, count, missing);
    // The counts are still those of the first call. The second one added neither vertices nor a
    // face, because its only triangle has a corner without a height.
    EXPECT_EQ(mesh_buffer().vertex_count, 3);
    EXPECT_EQ(mesh_buffer().face_count, 1);
}

// Plane 2 was accepted for three points, where no projection is needed. Four points have to be
// projected for the triangulation, and with this value the call adds nothing at all, not even the
// vertices.
TEST_F(PatchTest, PlaneTwoBuildsNothingForMoreThanThreePoints) {
    std::vector<float> square{0, 0, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0};
    std::int32_t count = 4;
    build_triangulated_surface_item(0, 1, 2, 0.0, 0, count, square);
    EXPECT_EQ(mesh_buffer().vertex_count, 0);
    EXPECT_EQ(mesh_buffer().face_count, 0);
}

// A convex outline, clockwise in the plane (first axis right, second up), with an
// irregular shape so that its Delaunay triangulation is unique.
const std::vector<std::array<float, 2>> kClockwise{{0, 0}, {0.3f, 2.1f}, {2.2f, 3.0f}, {4.1f, 1.7f}, {3.6f, -0.4f},
                                                   {1.4f, -1.2f}};

TEST_F(PatchTest, AClockwiseConvexOutlineIsFilledAsQhullTriangulatesIt) {
    std::vector<float> points;
    std::vector<double> x, y;
    for (const auto& p : kClockwise) {
        points.insert(points.end(), {p[0], p[1], p[0] + p[1]});
        x.push_back(p[0]);
        y.push_back(p[1]);
    }
    std::int32_t count = 6;
    build_triangulated_surface_item(0, 1, 0, 0.0, 0, count, points);
    EXPECT_EQ(count, 6);
    const auto hull = triangulation_testing::qhull_triangles(x, y);
    ASSERT_TRUE(hull.has_value());
    std::multiset<std::vector<float>> expected;
    // Qhull's corners are numbered from 1 here, hence the - 1. Its triangles are turned with the
    // same loop as in faces_by_coordinates, so the two sets agree only if the winding agrees as
    // well. Six points on a convex outline give 6 - 2 = 4 triangles.
    for (const auto& t : *hull) {
        std::array<Corner, 3> c{};
        for (std::size_t r = 0; r < 3; ++r) {
            const auto& p = kClockwise[static_cast<std::size_t>(t[r] - 1)];
            c[r] = {p[0], p[1], p[0] + p[1]};
        }
        while (c[0] > c[1] || c[0] > c[2]) c = {c[1], c[2], c[0]};
        expected.insert({c[0][0], c[0][1], c[0][2], c[1][0], c[1][1], c[1][2], c[2][0], c[2][1], c[2][2]});
    }
    EXPECT_EQ(mesh_buffer().vertex_count, 6);
    EXPECT_EQ(mesh_buffer().face_count, 4);
    EXPECT_EQ(faces_by_coordinates(), expected);
}

// This is the same outline walked backwards. The direction tells the inside from the outside, so
// callers must pass outlines clockwise in the plane of triangulation to have them filled.
TEST_F(PatchTest, ACounterClockwiseOutlineKeepsOnlyWhatLiesOutsideIt) {
    std::vector<float> points;
    for (auto it = kClockwise.rbegin(); it != kClockwise.rend(); ++it) points.insert(points.end(), {(*it)[0], (*it)[1], 0});
    std::int32_t count = 6;
    build_triangulated_surface_item(0, 1, 0, 0.0, 0, count, points);
    EXPECT_EQ(mesh_buffer().vertex_count, 0);  // a convex outline has nothing outside
    EXPECT_EQ(mesh_buffer().face_count, 0);
}

TEST_F(PatchTest, AVerticalPlaneTriangulatesInXZOrYZByTheDirection) {
    // The clockwise outline laid in x-z (y the companion), then in y-z.
    std::vector<float> xz, yz;
    for (const auto& p : kClockwise) {
        xz.insert(xz.end(), {p[0], 7, p[1]});
        yz.insert(yz.end(), {7, p[0], p[1]});
    }
    std::int32_t count = 6;
    // With plane 1 the direction argument selects the projection: -0.9 gives x-z and 0.5 gives
    // y-z. The remaining coordinate, 7 here, takes no part in the triangulation and must come back
    // unchanged in the vertices.
    build_triangulated_surface_item(0, 1, 1, -0.9, 0, count, xz);
    EXPECT_EQ(mesh_buffer().face_count, 4);
    for (std::int32_t v = 0; v < mesh_buffer().vertex_count; ++v) EXPECT_EQ(mesh_buffer().vertices[3 * v + 1], 7.0f);
    count = 6;
    build_triangulated_surface_item(0, 1, 1, 0.5, 0, count, yz);
    EXPECT_EQ(mesh_buffer().face_count, 8);
    EXPECT_EQ(mesh_buffer().vertex_count, 12);
    // The second patch was appended to the first, so its vertices start at 6, and the totals of 8
    // faces and 12 vertices cover both patches.
    for (std::int32_t v = 6; v < 12; ++v) EXPECT_EQ(mesh_buffer().vertices[3 * v], 7.0f);
}

TEST_F(PatchTest, ATriangleTouchingAMissingHeightIsDroppedAndItsNeighboursStay) {
    std::vector<float> points;
    for (const auto& p : kClockwise) points.insert(points.end(), {p[0], p[1], 1});
    points[3 * 3 + 2] = -1e32f;  // the corner at (4.1, 1.7)
    std::int32_t count = 6;
    build_triangulated_surface_item(0, 1, 0, 0.0, 0, count, points);
    const MeshBuffer& m = mesh_buffer();
    EXPECT_GT(m.face_count, 0);
    EXPECT_LT(m.face_count, 4);
    for (std::int32_t f = 0; f < 3 * m.face_count; ++f)
        EXPECT_GT(m.vertices[3 * static_cast<std::size_t>(m.faces[static_cast<std::size_t>(f)]) + 2], -1e30f);

    // Whichever corner lacks its height (below or exactly at -1e30), exactly the
    // triangles that touch it go.
    std::vector<float> whole;
    for (const auto& p : kClockwise) whole.insert(whole.end(), {p[0], p[1], 1});
    mesh_buffer() = MeshBuffer{};
    count = 6;
    build_triangulated_surface_item(0, 1, 0, 0.0, 0, count, whole);
    // m refers to the shared buffer, which the loop empties and fills again, so the full set of
    // faces must be copied now. The reference itself stays usable, because the assignments replace
    // the contents of the buffer and not the object.
    const std::vector<std::int32_t> all_faces(m.faces.begin(), m.faces.begin() + 3 * m.face_count);
    for (std::int32_t corner = 0; corner < 6; ++corner) {
        SCOPED_TRACE(corner);
        std::vector<float> holed = whole;
        // Even corners get exactly -1e30 and odd ones -1e32, so the test covers the threshold
        // itself as well as a value far below it.
        holed[3 * static_cast<std::size_t>(corner) + 2] = corner % 2 == 0 ? -1e30f : -1e32f;
        std::int32_t touching = 0;
        for (std::size_t t = 0; t < all_faces.size(); t += 3)
            if (all_faces[t] == corner || all_faces[t + 1] == corner || all_faces[t + 2] == corner) ++touching;
        ASSERT_GT(touching, 0);
        mesh_buffer() = MeshBuffer{};
        count = 6;
        build_triangulated_surface_item(0, 1, 0, 0.0, 0, count, holed);
        EXPECT_EQ(m.face_count, static_cast<std::int32_t>(all_faces.size() / 3) - touching);
        // Comparing by index works because the vertices keep their places from the input, the one
        // without a height included. If that vertex were taken out, the later ones would move down
        // and the index would name another point.
        for (std::int32_t f = 0; f < 3 * m.face_count; ++f) EXPECT_NE(m.faces[static_cast<std::size_t>(f)], corner);
    }
}

TEST_F(PatchTest, LeadingPointsStayOutOfTheConstraintCurve) {
    // An inner point first, then the clockwise outline: the inner point is a vertex
    // of the triangulation but not of the curve, and the outline is still filled.
    std::vector<float> points{2, 1, 0};
    for (const auto& p : kClockwise) points.insert(points.end(), {p[0], p[1], 0});
    std::int32_t count = 7;
    // The fifth argument is the number of points at the start that are not part of the outline, 1
    // here. The curve is built from the remaining six, while all seven take part in the
    // triangulation.
    build_triangulated_surface_item(0, 1, 0, 0.0, 1, count, points);
    const MeshBuffer& m = mesh_buffer();
    EXPECT_EQ(m.vertex_count, 7);
    EXPECT_EQ(m.face_count, 6);  // 2 n - 2 - hull for n = 7 points and 6 on the hull
}

// The check for OpenGL comes before the conversion, so the caller's points remain in world
// coordinates: 101 and not 1. This differs from the case of too few points, which does convert.
TEST_F(PatchTest, NothingIsBuiltBeforeOpenGLIsReady) {
    scaled_world();
    graphics::drawing_state().gl_view_dc = 0;
    std::vector<float> three{101, 202, 0, 102, 202, 0, 101, 203, 0};
    std::int32_t count = 3;
    build_triangulated_surface_item(1, 0, 0, 0.0, 0, count, three);
    graphics::drawing_state().gl_view_dc = 1;
    EXPECT_EQ(three[0], 101.0f);
    EXPECT_EQ(mesh_buffer().face_count, 0);
}

// ---- oriented symbols -----------------------------------------------------

TEST(SymbolAxisTest, DipZeroPointsStraightDownFromTheTip) {
    // The direction is given as y before x: 0.6 is its y and 0.8 its x. With these two the
    // horizontal part already has length 1, so a unit vector would leave 0 for the vertical; a dip
    // of 0 sets -1 all the same. The start height is 30 + 2 x 1 = 32.
    const SymbolAxis a = symbol_axis(0.0f, 0.6f, 0.8f, 2.0, {10, 20, 30});
    EXPECT_EQ(a.vertical, -1.0);
    // The x component is the second stored value: start = tip - length (0.8, 0.6, -1).
    EXPECT_NEAR(a.start[0], 10 - 1.6, 1e-6);
    EXPECT_NEAR(a.start[1], 20 - 1.2, 1e-6);
    EXPECT_NEAR(a.start[2], 32.0, 1e-12);
}

TEST(SymbolAxisTest, TheVerticalComponentFollowsTheDipSide) {
    // The size of the vertical component is what a unit vector has left, sqrt(1 - 0.36) = 0.8, and
    // the dip value supplies the sign. For (0.9, 0.9) the remainder is 1 - 1.62, below zero, and
    // the result must be 0 and not the root of a negative number.
    EXPECT_NEAR(symbol_axis(2.0f, 0.6f, 0.0f, 1.0, {0, 0, 0}).vertical, 0.8, 1e-7);
    EXPECT_NEAR(symbol_axis(1.0f, 0.6f, 0.0f, 1.0, {0, 0, 0}).vertical, -0.8, 1e-7);
    EXPECT_EQ(symbol_axis(1.0f, 0.9f, 0.9f, 1.0, {0, 0, 0}).vertical, 0.0);
}

// The unit symbol mesh has to exist before a record is processed, so it is made in the set-up.
// process() starts at position 5, behind both codes, and returns where the processor stopped,
// which lets the tests check how many bytes were consumed.
class SymbolRecordTest : public BuilderTest {
protected:
    void SetUp() override {
        BuilderTest::SetUp();
        mainwindow::make_symbol_mesh();
        // No GL calls: the primitives draw only while display lists are made.
        graphics::drawing_state().display_list_mode = 0;
    }
    static Bytes symbol(std::int16_t code, float dip, float y, float x, double width, double length, Corner tip,
                        float value = 0.0f) {
        // After the code come three floats, two doubles and the tip, 12 + 16 + 12 = 40 bytes. Code
        // 114 adds a 4-byte value. The closing 2-byte zero is not part of the symbol.
        Bytes b = Bytes().i16(1012).i16(code).f32(dip).f32(y).f32(x).f64(width).f64(length).floats({tip[0], tip[1], tip[2]});
        if (code == 114) b.f32(value);
        return b.i16(0);
    }
    // Processes the record after the kind code; the position after it.
    std::int32_t process(ThreeD_Graphic_Item& it, std::int16_t code, std::int16_t draw = -1) {
        std::int32_t position = 5;
        process_oriented_symbol_records(0, code, it, position, draw);
        return position;
    }
};

TEST_F(SymbolRecordTest, Records104And114AreFortyAndFortyFourBytesAfterTheirCode) {
    ThreeD_Graphic_Item& it = itemstest::make_item(5, "Symbols", 0);
    itemstest::set_geometry(it, symbol(104, 0.5f, 0.6f, 0.8f, 1, 2, {0, 0, 0}));
    EXPECT_EQ(process(it, 104), 5 + 40);
    itemstest::set_geometry(it, symbol(114, 0.5f, 0.6f, 0.8f, 1, 2, {0, 0, 0}, -1));
    EXPECT_EQ(process(it, 114), 5 + 44);
}

TEST_F(SymbolRecordTest, ValuesBelowMinus99990GoToTheSharedMeshAndOthersAreDrawnAlone) {
    const mainwindow::SymbolMesh& unit = mainwindow::main_view_gl().symbol_mesh;
    ASSERT_GT(unit.vertex_count, 0);
    ThreeD_Graphic_Item& it = itemstest::make_item(5, "Symbols", 0);
    // The value decides the route. -100000 is below the limit, so the symbol is added to the
    // shared mesh, with its counts also added to the item.
    itemstest::set_geometry(it, symbol(114, 0.0f, 0.0f, 1.0f, 0.5, 4, {1, 2, 3}, -100000));
    graphics::drawing_state().current_colour = {0.25f, 0.5f, 0.75f, 0.0f};
    process(it, 114);
    const MeshBuffer& m = mesh_buffer();
    EXPECT_EQ(m.vertex_count, unit.vertex_count);
    EXPECT_EQ(m.face_count, unit.facet_count);
    EXPECT_EQ(it.VertexCount, unit.vertex_count);
    EXPECT_EQ(it.FaceCount, unit.facet_count);
    // The drawing colour at the time of the call is written to each vertex as three components;
    // the fourth is dropped. The colour must therefore be set before the record is processed,
    // since a later change does not reach vertices already in the mesh.
    for (std::int32_t v = 0; v < m.vertex_count; ++v) {
        const float* c = m.colours.data() + 3 * v;
        EXPECT_EQ(c[0], 0.25f) << v;
        EXPECT_EQ(c[1], 0.5f) << v;
        EXPECT_EQ(c[2], 0.75f) << v;
    }
    // Dip 0 hangs the symbol straight down from its start point, the tip (1, 2, 3)
    // less length x (1, 0, -1), that is (-3, 2, 7): every vertex lies between the
    // heights 3 and 7, within the width of the vertical axis through (-3, 2).
    for (std::int32_t v = 0; v < m.vertex_count; ++v) {
        const float* p = m.vertices.data() + 3 * v;
        EXPECT_GE(p[2], 3.0f - 1e-4f);
        EXPECT_LE(p[2], 7.0f + 1e-4f);
        EXPECT_LE(std::hypot(p[0] + 3.0f, p[1] - 2.0f), 0.5f + 1e-4f);
    }
    // A second symbol's faces refer to its own vertices.
    process(it, 114);
    EXPECT_EQ(m.vertex_count, 2 * unit.vertex_count);
    // The unit mesh numbers its vertices from 0, so a symbol appended behind another must add the
    // vertex count found on entry. Without that shift, the second symbol's faces would be drawn on
    // the first one's vertices.
    EXPECT_EQ(m.faces[3 * static_cast<std::size_t>(unit.facet_count)], unit.facets[0] + unit.vertex_count);

    // -99990 is not below the limit, so this symbol is drawn by itself. The shared mesh stays at
    // two symbols while the item's own count goes on to three, because the item counts both
    // routes.
    itemstest::set_geometry(it, symbol(114, 0.0f, 0.0f, 1.0f, 0.5, 4, {1, 2, 3}, -99990));
    process(it, 114);
    EXPECT_EQ(m.vertex_count, 2 * unit.vertex_count);  // drawn by itself
    EXPECT_EQ(it.VertexCount, 3 * unit.vertex_count);
}

TEST_F(SymbolRecordTest, EachVertexNormalTurnsWithItsVertex) {
    const mainwindow::SymbolMesh& unit = mainwindow::main_view_gl().symbol_mesh;
    ThreeD_Graphic_Item& it = itemstest::make_item(5, "Symbols", 0);
    struct Case {
        float dip, y, x;
    };
    // The first case needs no turn, the second points downwards and the third has a negative y and
    // a dip on the other side, so that a wrong sign in one component of the turn would show.
    for (const Case c : {Case{0.0f, 0.0f, 1.0f}, Case{1.0f, 0.6f, 0.8f}, Case{2.5f, -0.8f, 0.6f}}) {
        SCOPED_TRACE(testing::Message() << "dip " << c.dip);
        mesh_buffer() = MeshBuffer{};
        const double width = 0.5, length = 4;
        itemstest::set_geometry(it, symbol(114, c.dip, c.y, c.x, width, length, {1, 2, 3}, -100000));
        process(it, 114);
        const SymbolAxis axis = symbol_axis(c.dip, c.y, c.x, length, {1, 2, 3});
        const MeshBuffer& m = mesh_buffer();
        ASSERT_EQ(m.vertex_count, unit.vertex_count);
        // A turn keeps lengths and angles: each normal keeps its length and its
        // angle to the vertex's offset from the start point.
        for (std::int32_t v = 0; v < unit.vertex_count; ++v) {
            const float* u = unit.vertices.data() + 3 * v;
            const float* n = unit.normals.data() + 3 * v;
            const float* p = m.vertices.data() + 3 * v;
            const float* turned = m.normals.data() + 3 * v;
            // The unit vertex is stretched by width in x and y and by length in z before the
            // product, as the placed vertex is. The placed symbol extends from the start point
            // against these offsets, so the difference below is start minus vertex; the other
            // order would change the sign.
            const double unit_dot = n[0] * u[0] * width + n[1] * u[1] * width + n[2] * u[2] * length;
            const double dot = turned[0] * (axis.start[0] - p[0]) + turned[1] * (axis.start[1] - p[1]) +
                               turned[2] * (axis.start[2] - p[2]);
            EXPECT_NEAR(dot, unit_dot, 1e-4) << "vertex " << v;
            EXPECT_NEAR(std::hypot(turned[0], turned[1], turned[2]), std::hypot(n[0], n[1], n[2]), 1e-5) << v;
            if (c.dip == 0.0f) {  // no turn at all
                EXPECT_NEAR(turned[0], n[0], 1e-6) << v;
                EXPECT_NEAR(turned[1], n[1], 1e-6) << v;
                EXPECT_NEAR(turned[2], n[2], 1e-6) << v;
            }
        }
    }
}

// The direction turns like a position but without a shift: (x, y) = (0.8, 0.6) becomes (0.6,
// -0.8), and the tip (1, 2) becomes (2, -1). The height and the dip are unaffected by a turn about
// the vertical axis.
TEST_F(SymbolRecordTest, UnderThePointTransformTheDirectionAndTipTurnWithTheModel) {
    PointTransform& t = modelfiles::model_point_transform();
    t.angle = 90.0;  // a quarter turn clockwise: (x, y) -> (y, -x)
    Module_point_transform::prepare_transform(t);
    ThreeD_Graphic_Item& it = itemstest::make_item(5, "Symbols", 0);
    itemstest::set_geometry(it, symbol(114, 0.5f, 0.6f, 0.8f, 1.5, 4, {1, 2, 3}, 7));
    OutputTransform& out = output_transform();
    out.active = -1;
    out.uses_point_transform = -1;
    out.scale = 1.0;
    out.output_origin = {0, 0, 0};
    out.output_centre = {0, 0, 0};
    // The processor writes the moved fields into this buffer at their old offsets, so it must hold
    // the item's bytes first. The offsets below include both 2-byte codes: dip at 4, y at 8, x at
    // 12, width at 16, length at 24, the tip at 32 and the value at 44.
    transform_output_buffer().assign(it.BinaryData.begin(), it.BinaryData.end());
    process(it, 114);
    out = OutputTransform{};
    t = PointTransform{};
    const std::vector<std::uint8_t>& copy = transform_output_buffer();
    EXPECT_EQ(at<float>(copy, 4), 0.5f);
    EXPECT_NEAR(at<float>(copy, 8), -0.8f, 1e-6);  // y
    EXPECT_NEAR(at<float>(copy, 12), 0.6f, 1e-6);  // x
    EXPECT_NEAR(at<float>(copy, 32), 2.0f, 1e-5);
    EXPECT_NEAR(at<float>(copy, 36), -1.0f, 1e-5);
    EXPECT_NEAR(at<float>(copy, 40), 3.0f, 1e-5);
    EXPECT_EQ(mesh_buffer().vertex_count, 0);
}

// The value of -100000 would send each of these symbols to the shared mesh, so empty counts show
// that it was skipped. The position still moves to 5 + 44 = 49, since a record that is not drawn
// must be stepped over for the next one to be read correctly.
TEST_F(SymbolRecordTest, NoDirectionNoWidthOrNoDrawFlagDrawNothing) {
    ThreeD_Graphic_Item& it = itemstest::make_item(5, "Symbols", 0);
    itemstest::set_geometry(it, symbol(114, 1.0f, 0.0f, 0.0f, 0.5, 4, {1, 2, 3}, -100000));
    EXPECT_EQ(process(it, 114), 49);
    itemstest::set_geometry(it, symbol(114, 1.0f, 0.0f, 1.0f, 0.0, 4, {1, 2, 3}, -100000));
    process(it, 114);
    itemstest::set_geometry(it, symbol(114, 1.0f, 0.0f, 1.0f, 0.5, 4, {1, 2, 3}, -100000));
    EXPECT_EQ(process(it, 114, 0), 49);
    EXPECT_EQ(mesh_buffer().vertex_count, 0);
    EXPECT_EQ(it.VertexCount, 0);
    EXPECT_EQ(it.FaceCount, 0);
}

// The tip is scaled and shifted, for example 1 x 2 + 10 = 12. Width and length are only scaled,
// from 1.5 and 4 to 3 and 8. Dip, direction and value have no size and are copied as they are.
TEST_F(SymbolRecordTest, AScaledCopyMovesTheTipAndScalesTheLengthWithTheWidth) {
    ThreeD_Graphic_Item& it = itemstest::make_item(5, "Symbols", 0);
    itemstest::set_geometry(it, symbol(114, 0.5f, 0.6f, 0.8f, 1.5, 4, {1, 2, 3}, 7));
    OutputTransform& t = output_transform();
    t.active = -1;
    t.scale = 2.0;
    t.offset = {10, 20, 30};
    transform_output_buffer().assign(it.BinaryData.begin(), it.BinaryData.end());
    process(it, 114);
    t = OutputTransform{};
    const std::vector<std::uint8_t>& copy = transform_output_buffer();
    EXPECT_EQ(at<float>(copy, 4), 0.5f);
    EXPECT_EQ(at<float>(copy, 8), 0.6f);
    EXPECT_EQ(at<float>(copy, 12), 0.8f);
    EXPECT_EQ(at<double>(copy, 16), 3.0);   // the width keeps its proportion to the length
    EXPECT_EQ(at<double>(copy, 24), 8.0);
    EXPECT_EQ(at<float>(copy, 32), 12.0f);
    EXPECT_EQ(at<float>(copy, 36), 24.0f);
    EXPECT_EQ(at<float>(copy, 40), 36.0f);
    EXPECT_EQ(at<float>(copy, 44), 7.0f);
    EXPECT_EQ(mesh_buffer().vertex_count, 0);
}

TEST_F(SymbolRecordTest, AShortRecordIsRefused) {
    ThreeD_Graphic_Item& it = itemstest::make_item(5, "Symbols", 0);
    Bytes b = symbol(114, 0.5f, 0.6f, 0.8f, 1.5, 4, {1, 2, 3}, 7);
    itemstest::set_geometry(it, b);
    // The two codes and the 44 bytes of the record need 48 bytes, so a length of 30 cuts it off
    // inside the symbol's length field. The buffer still holds the full record, which means that
    // the item's stated length is what the processor has to respect.
    it.BinaryDataLength = 30;
    std::int32_t position = 5;
    EXPECT_THROW(process_oriented_symbol_records(0, 114, it, position, -1), RecordError);
}

} // namespace
