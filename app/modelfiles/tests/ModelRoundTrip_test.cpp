// A model with items of every record kind: saved, opened again and appended byte
// for byte; appended in another display frame and saved through a transform, where
// every record is rewritten through the item compiler.
#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include "app/items/Form_utility_add_node.h"
#include "app/items/OpenGL_display_list_features.h"
#include "app/items/tests/RecordFixtures.h"
#include "app/modelfiles/ModelAppend.h"
#include "app/modelfiles/OpenGL_binary_models_reader.h"
#include "app/modelfiles/OpenGL_binary_models_writer.h"
#include "app/modelfiles/tests/ModelFileFixtures.h"
#include "app/scene/Module_interpretation.h"

#include <map>

namespace {

using namespace modelfixture;
using OpenGL_display_list::item_list;
using fixtures::Bytes;
using fixtures::Mesh;

// Corners run counter-clockwise from (x, y) at z = 0, and the two triangles share the diagonal
// 0-2, with one +z normal for each vertex. Callers change a copy to get other shapes: four indices
// in faces make one quad, and cleared normals make a mesh without them.
Mesh square(float x, float y, float size) {
    Mesh m;
    m.vertices = {x, y, 0, x + size, y, 0, x + size, y + size, 0, x, y + size, 0};
    m.faces = {0, 1, 2, 0, 2, 3};
    m.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    return m;
}

// The offset of the first byte at which two files differ, -1 when they are equal.
long first_difference(const std::string& a, const std::string& b) {
    // When one string is a prefix of the other, the loop finds nothing and the shorter length is
    // the answer: 10 bytes against the same 10 plus 2 more gives 10, the offset where the longer
    // one goes on.
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return static_cast<long>(i);
    return a.size() == b.size() ? -1 : static_cast<long>(n);
}

// Builds the model as items in the shared item list and keeps the expected bytes of each item by
// name in bytes_of. The tests save that list, read it back through open or read_for_append, and
// compare what arrives with bytes_of.
class ModelRoundTripTest : public ModelFileTest {
protected:
    void SetUp() override {
        ModelFileTest::SetUp();
        // A second tree, so that a model read for appending fills its own tree beside the append
        // buffer and leaves the tree of the open model as it is.
        append_tree = new VBTreeView(window.get());
        using namespace fixtures;
        // Eight corners of a unit cube as x, y, z: the four at z = 0 going round, then the four
        // above them at z = 1 in the same order.
        const std::array<float, 24> cube{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1};
        Mesh quad = square(0, 0, 1);
        quad.faces = {0, 1, 2, 3};
        // The face table names three corners while four vertices stay in the mesh, so vertex 3 is
        // not used by the face.
        Mesh triangle = square(2, 2, 1);
        triangle.faces = {0, 1, 2};
        Mesh bare = square(4, 4, 1);
        bare.normals.clear();
        const std::vector<std::uint8_t> palette{255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0};
        // The first call of add takes slot 5, the value next_slot starts with. Later calls leave
        // the parent at its default of 5, which hangs their items under Scene, so this call has to
        // stay first.
        add("Scene", Bytes(), 0, 0);
        add("Frame records", stream(1000, {box_outline({0, 0, 0}, {10, 10, 10}), colour(1, 0, 0),
                                           label({1, 2, 3}, 2, {0, 0, 0}, "North")}), 1000);
        add("Markers", stream(1080, {point_marker(20, {1, 1, 1}), sphere_marker(0.5f, {2, 2, 2}),
                                     valued_marker(0.5f, {3, 3, 3}, 0.25f), marker(202, {1, 2, 3}, {1, 1, 1}),
                                     marker(203, {1, 2, 3}, {1, 1, 1}), marker(205, {1, 2, 3}, {1, 1, 1}, {10, 20, 30}),
                                     marker(206, {1, 2, 3}, {1, 1, 1}, {10, 20, 30}),
                                     marker(212, {1, 2, 3}, {1, 1, 1}, {}, 0.5f), marker(213, {1, 2, 3}, {1, 1, 1}, {}, 0.5f),
                                     marker(215, {1, 2, 3}, {1, 1, 1}, {1, 2, 3}, 0.5f),
                                     marker(216, {1, 2, 3}, {1, 1, 1}, {1, 2, 3}, 0.5f)}), 1080);
        add("Cells", stream(1080, {cell(204, cube), cell(214, cube, 0.75f), graphic_object({1, 1, 1}, {2, 1, 1, 1}, {0, 0, 45}, 1, 12)}), 1080);
        add("Lines", stream(1050, {point_array(300, {0, 0, 0, 1, 1, 1}), point_array(302, {0, 0, 0, 2, 2, 2}, 0.5f),
                                   point_array(301, {0, 0, 0, 1, 0, 0, 1, 1, 0})}), 1050);
        add("Polygons", stream(1012, {polygon_record(200, triangle), polygon_record(404, quad),
                                      vertex_array_record(503, square(5, 5, 1)), vertex_array_record(503, bare)}), 1012);
        // The two records are laid out alike, except that 114 carries one more float at its end.
        add("Symbols", stream(1100, {Bytes().i16(104).floats({0.5f, 1, 0}).f64(1).f64(2).floats({1, 2, 3}),
                                     Bytes().i16(114).floats({0.5f, 1, 0}).f64(1).f64(2).floats({4, 5, 6, 0.5f})}), 1100);
        // Four texture coordinates for four vertices, one each; the image texture below has eight,
        // two for each vertex.
        add("Coloured texture", stream(1060, {colour_texture(palette), textured_record(square(0, 0, 4), {0, 0.5f, 1, 0.5f}, 1)}), 1060);
        add("Image texture", stream(1060, {image_texture(2, 2, std::vector<std::uint8_t>(12, 200), 0),
                                           textured_record(bare, {0, 0, 1, 0, 1, 1, 0, 1}, 2)}), 1060);
        // Written out by hand instead of through stream. The item type, 1013, differs from the
        // code 1010 that opens its bytes.
        add("Inversion", Bytes().i16(1010).i32(2).append(vertex_array_record(503, square(1, 1, 1))).i16(0), 1013);
        // An interpretation feature: its code and the packed feature.
        Module_interpretation::current_feature().East = 100.0;
        Module_interpretation::current_feature().Length = 50.0;
        // The item starts with just the two bytes of its code. Storing the current feature, whose
        // fields were set above, has to add to them, so a length still at 2 means that nothing was
        // packed.
        ThreeD_Graphic_Item& feature = add("Feature", Bytes().i16(1201), 1201);
        OpenGL_display_list::store_interpretation_feature(slot_of("Feature"));
        EXPECT_GT(feature.BinaryDataLength, 2);
        // The tree is loaded once the items are all in the list, because save hands this tree to
        // the writer.
        OpenGL_treeview_list::load_model_tree_list(*tree, item_list());
        // Taken after the feature was stored, so its packed bytes are part of what is expected.
        // Scene has no bytes and is left out, as are slots with a negative ChildOf.
        for (const ThreeD_Graphic_Item& item : item_list())
            if (item.ChildOf >= 0 && item.BinaryDataLength > 0) bytes_of[trimmed_item_name(item)] = data(item);
    }

    // Slots are handed out in the order of the calls, so an owner must be added before the items
    // that name its slot as parent. With empty bytes the item gets no geometry.
    ThreeD_Graphic_Item& add(const std::string& name, const Bytes& bytes, std::int16_t type, std::int32_t parent = 5) {
        const std::int32_t slot = next_slot++;
        ThreeD_Graphic_Item& item = itemstest::make_item(slot, name, parent, type);
        if (bytes.size() > 0) itemstest::set_geometry(item, bytes);
        return item;
    }
    // Finds items by name, so the tests do not depend on the slots a reopened model gives them.
    // Slots with a negative ChildOf are passed over. The -1 for a missing name turns into a huge
    // index when cast to size_t, and at() then throws instead of giving a wrong item.
    std::int32_t slot_of(const std::string& name) {
        for (std::size_t i = 1; i < item_list().size(); ++i)
            if (item_list()[i].ChildOf >= 0 && trimmed_item_name(item_list()[i]) == name) return static_cast<std::int32_t>(i);
        return -1;
    }
    // BinaryDataLength says how much of BinaryData counts; bytes beyond it stay out of the
    // comparison. The length must not exceed the size of the array.
    static std::vector<std::uint8_t> data(const ThreeD_Graphic_Item& item) {
        return {item.BinaryData.begin(), item.BinaryData.begin() + item.BinaryDataLength};
    }
    // Transform 0 is the plain save; the quarter-turn test passes -1 to send the records through
    // model_point_transform.
    std::int32_t save(const std::string& name, std::int16_t transform = 0) {
        return OpenGL_binary_models::write_binary_model(1, folder.file(name), transform, *tree);
    }
    // Reads with mode 0 into the item list and its tree. read_for_append passes 1 and aims at the
    // append buffer and append_tree instead.
    std::int32_t open(const std::string& name) {
        std::int32_t status = 0;
        OpenGL_binary_models::read_binary_model(folder.file(name), 0, item_list(), *tree, nullptr, status);
        return status;
    }
    std::int32_t read_for_append(const std::string& name) {
        std::int32_t status = 0;
        OpenGL_binary_models::read_binary_model(folder.file(name), 1, OpenGL_display_list::state().append_buffer,
                                                *append_tree, nullptr, status);
        return status;
    }

    std::int32_t next_slot = 5;
    VBTreeView* append_tree = nullptr;
    // Keyed by item name, so two items with the same name would leave one entry and the other
    // would go unchecked.
    std::map<std::string, std::vector<std::uint8_t>> bytes_of;
};

TEST_F(ModelRoundTripTest, EveryRecordKindSurvivesSaveReopenAndAppendByteForByte) {
    ASSERT_EQ(save("model.bin"), 0) << testing::PrintToString(ui->messages());
    ASSERT_EQ(open("model.bin"), 0);
    // Checked item by item before whole files are compared, so a failure names the record kind
    // instead of just a file offset.
    for (const auto& [name, bytes] : bytes_of) EXPECT_EQ(data(item_list().at(static_cast<std::size_t>(slot_of(name)))), bytes) << name;
    ASSERT_EQ(save("again.bin"), 0);
    EXPECT_EQ(first_difference(testsupport::TempDir::read(folder.file("again.bin")),
                               testsupport::TempDir::read(folder.file("model.bin"))),
              -1);

    // Appended into the same frame under a new owner: the same bytes again.
    ASSERT_EQ(read_for_append("model.bin"), 0);
    // The world display has not changed since the save, so reading for append must leave the
    // output transform switched off; otherwise the bytes would be rewritten.
    EXPECT_EQ(output_transform().active, 0);
    // Queued before the append, because that call shows a modal form and does not return until the
    // form is closed. The form's own event loop runs this lambda, which enters the owner's name
    // and confirms.
    QTimer::singleShot(0, [] {
        auto* form = qobject_cast<Form_utility_add_node*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        form->Text_node_name->setText("Copy");
        form->Command_done_Click();
    });
    std::int32_t status = 0;
    // The callback marks the buffer items from slot 5 on as selected, so the whole model is taken
    // over, and returns 0 to let the append go on.
    modelfiles::append_binary_model(*tree, *append_tree, [] {
        for (std::size_t i = 5; i < OpenGL_display_list::state().append_buffer.size(); ++i)
            OpenGL_display_list::state().append_buffer[i].Selected = -1;
        return std::int16_t{0};
    }, status);
    ASSERT_EQ(status, 0) << testing::PrintToString(ui->messages());
    for (const auto& [name, bytes] : bytes_of) {
        // The appended root sits below the owner named in the form, which puts Markers at
        // \Copy\Scene\Markers.
        const std::int32_t slot = OpenGL_treeview_list::item_of_path(*tree, "\\Copy\\Scene\\" + name);
        ASSERT_GT(slot, 0) << name;
        EXPECT_EQ(data(item_list().at(static_cast<std::size_t>(slot))), bytes) << name;
    }
}

// In another frame every record goes through the compiler's transformed copy.
TEST_F(ModelRoundTripTest, EveryRecordKindIsRewrittenIntoAnotherFrame) {
    // The scale is set to 1 before the save and to 2 before the read. The order matters: with the
    // same scale at both points the two frames would agree and the records would come back
    // unchanged.
    view3d::world_display().WorldScale = 1.0f;
    ASSERT_EQ(save("model.bin"), 0);
    view3d::world_display().WorldScale = 2.0f;  // the model in memory shows everything twice as large
    ASSERT_EQ(read_for_append("model.bin"), 0) << testing::PrintToString(ui->messages());
    const auto& buffer = OpenGL_display_list::state().append_buffer;
    for (const auto& [name, bytes] : bytes_of) {
        const std::int32_t slot = OpenGL_treeview_list::item_of_path(*append_tree, "\\Scene\\" + name);
        ASSERT_GT(slot, 0) << name;
        const std::vector<std::uint8_t> rewritten = data(buffer.at(static_cast<std::size_t>(slot)));
        EXPECT_EQ(rewritten.size(), bytes.size()) << name;  // records keep their sizes
        EXPECT_NE(rewritten, bytes) << name;                // and their positions moved
    }
    // The box outline of the frame records: its corner and sizes doubled.
    const std::vector<std::uint8_t> frame = data(buffer.at(static_cast<std::size_t>(
        OpenGL_treeview_list::item_of_path(*append_tree, "\\Scene\\Frame records"))));
    // Four bytes stand ahead of the outline's six floats. The corner at 0 stays at 0 and the size
    // of 10 becomes 20; doubling is exact in floating point, so plain equality holds.
    base::ByteReader in(frame);
    in.skip(4);
    for (float expected : {0.0f, 0.0f, 0.0f, 20.0f, 20.0f, 20.0f}) EXPECT_EQ(in.f32(), expected);

    // A save through a quarter turn writes every record and reads back.
    PointTransform& t = modelfiles::model_point_transform();
    // The angle has to be in place before prepare_transform is called, since the save that follows
    // works with the prepared transform.
    t.angle = 90.0;
    Module_point_transform::prepare_transform(t);
    ASSERT_EQ(save("turned.bin", -1), 0) << testing::PrintToString(ui->messages());
    ASSERT_EQ(open("turned.bin"), 0);
    // Lengths alone are compared here, because the turn changes coordinates inside the records
    // while their layout stays the same.
    for (const auto& [name, bytes] : bytes_of)
        EXPECT_EQ(item_list().at(static_cast<std::size_t>(slot_of(name))).BinaryDataLength,
                  static_cast<std::int32_t>(bytes.size()))
            << name;
}

} // namespace
