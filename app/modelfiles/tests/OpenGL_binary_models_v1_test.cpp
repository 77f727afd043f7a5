// Version-1 model files: a stream of blocks after the frame, each turned into an
// item of the current record layouts; saved again in the current layout.
#include "app/modelfiles/OpenGL_binary_models_v1.h"

#include "app/modelfiles/OpenGL_binary_models_reader.h"
#include "app/modelfiles/OpenGL_binary_models_writer.h"
#include "app/modelfiles/tests/ModelFileFixtures.h"

#include "app/items/OpenGL_display_list_compiler.h"
#include "app/scene/DrawingState.h"

namespace {

using namespace modelfixture;
using OpenGL_display_list::item_list;
using itemstest::Bytes;

// A surface sub-record after its code: no normals, no colours, one triangle.
Bytes triangle_surface(float x) {
    Bytes b;
    b.i16(1).i32(0).i32(3).i32(1);
    b.floats({x, 0, 0, x + 1, 0, 0, x, 1, 0});  // vertices
    b.floats({0, 0, 1, 0, 0, 1, 0, 0, 1});      // normals, always present
    b.ints({0, 1, 2}).i16(0);
    return b;
}

Bytes label(float x, const std::string& text) {
    Bytes b;
    b.i16(101).floats({x, 0, 0, 2.0f, 45.0f}).i32(0x0000FF).i32(static_cast<std::int32_t>(text.size())).raw(text);
    return b;
}

// One block of every kind the import converts; `ends` receives the offset at which
// each block ends.
std::string version1_file(std::vector<std::size_t>* ends = nullptr) {
    std::vector<Bytes> blocks(12);
    blocks[0].i16(1000).i16(102).floats({1, 0, 0}).i16(100).floats({0, 0, 0, 10, 10, 10});
    blocks[0].append(label(1, "N")).i16(0);
    blocks[1].i16(1001).i16(102).floats({0, 1, 0}).append(label(2, "Top")).i16(77).append(label(3, "E")).i16(0);
    blocks[2].i16(1020).i16(102).floats({0.5f, 0.5f, 0.5f}).i16(400).append(triangle_surface(0)).i16(0);
    blocks[3].i16(1010).i32(0).i16(400).append(triangle_surface(5)).i16(1).i16(400).append(triangle_surface(6)).i16(0);
    blocks[4].i16(1100).i16(104).ints({0, 1, 2}).f64(0.5).f64(25.0).floats({1, 2, 3}).i16(0);
    blocks[5].i16(1100).i16(102).floats({0, 0, 1}).i16(104).ints({1, 1, 1}).f64(1.0).f64(5.0).floats({4, 5, 6}).i16(0);
    blocks[6].i16(1110).append(label(7, "DH1")).i16(0);
    blocks[7].i16(1040).i16(301).i32(4).floats({0, 0, 0, 10, 0, 1, 10, 10, 2, 0, 10, 3});
    blocks[7].i16(300).i32(3).floats({0, 0, 0, 1, 1, 1, 2, 2, 2}).i16(0);
    blocks[8].i16(1070).i16(400).append(triangle_surface(8)).i16(102).floats({1, 1, 1});
    blocks[8].i16(400).append(triangle_surface(9)).i16(0);
    blocks[9].i16(1080).i16(103).i32(60).floats({1, 2, 3}).i16(0);
    blocks.resize(10);
    std::string file = write(sample_model("1.000"));
    for (const Bytes& b : blocks) {
        file += std::string(b.data().begin(), b.data().end());
        if (ends) ends->push_back(file.size());
    }
    return file;
}

class Version1Test : public ModelFileTest {
protected:
    std::int32_t read(const std::string& bytes) {
        std::int32_t status = 99;
        OpenGL_binary_models::read_binary_model(folder.write("v1.bin", bytes), 0, item_list(), *tree, nullptr, status);
        return status;
    }
    const ThreeD_Graphic_Item& named(const std::string& name) {
        for (const ThreeD_Graphic_Item& item : item_list())
            if (item.ChildOf >= 0 && trimmed_item_name(item) == name) return item;
        throw std::runtime_error("no item " + name);
    }
    std::vector<std::uint8_t> data(const ThreeD_Graphic_Item& item) {
        return {item.BinaryData.begin(), item.BinaryData.begin() + item.BinaryDataLength};
    }
};

TEST_F(Version1Test, EveryBlockBecomesAnItemOfTheModelTree) {
    ASSERT_EQ(read(version1_file()), 0) << testing::PrintToString(ui->messages());
    EXPECT_EQ(modelfiles::ModelVersion(), "1.000");
    EXPECT_EQ(outline(*tree),
              "Frame,Labels,Major Mesh,Minor Mesh,Facet Model,Inversion Model,Drillholes(Drillhole Trace,"
              "Drillhole Top Labels),Contour,Triangulated Surface,Model Sections(Section 1,Section 2),Observed Data");
    // The frame's colour and its box and label records.
    EXPECT_EQ(named("Frame").RGB, (std::array<float, 3>{1, 0, 0}));
    const auto frame_bytes = data(named("Frame"));
    base::ByteReader frame(frame_bytes);
    EXPECT_EQ(frame.i16(), 1000);
    EXPECT_EQ(frame.i16(), 100);
    frame.skip(24);
    EXPECT_EQ(frame.i16(), 101);
    // A code the label stream does not know is passed over alone.
    const auto label_bytes = data(named("Labels"));
    base::ByteReader labels(label_bytes);
    labels.skip(2);
    EXPECT_EQ(labels.i16(), 101);
    labels.skip(36 + 3);
    EXPECT_EQ(labels.i16(), 101);
    // A 1010 block with n = 0 is an inversion model of type 1011 whose records
    // start with the code 1010 and the four bytes of n.
    const ThreeD_Graphic_Item& inversion = named("Inversion Model");
    EXPECT_EQ(inversion.Type, 1011);
    const auto model_bytes = data(inversion);
    base::ByteReader model(model_bytes);
    EXPECT_EQ(model.i16(), 1010);
    EXPECT_EQ(model.i32(), 0);
    EXPECT_EQ(model.i16(), 503);
    EXPECT_EQ(named("Facet Model").RGB, (std::array<float, 3>{0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(named("Facet Model").Type, 1020);
    EXPECT_EQ(named("Drillholes").Type, 1100);
    EXPECT_EQ(named("Section 2").TransparencyInList, -1);
    EXPECT_GT(named("Triangulated Surface").BinaryDataLength, 0);
    const auto observed_bytes = data(named("Observed Data"));
    base::ByteReader observed(observed_bytes);
    observed.skip(2);
    EXPECT_EQ(observed.i16(), 103);
    EXPECT_EQ(observed.i32(), 3);  // the size in twentieths
    observed.skip(12);              // the point
    EXPECT_EQ(observed.i16(), 0);   // the closing code ends the item
    EXPECT_EQ(observed.remaining(), 0u);
    // Records end with a closing code 0.
    for (const char* name : {"Facet Model", "Contour", "Section 1", "Drillhole Trace"}) {
        const std::vector<std::uint8_t> bytes = data(named(name));
        ASSERT_GE(bytes.size(), 4u) << name;
        EXPECT_EQ(bytes[bytes.size() - 1], 0) << name;
        EXPECT_EQ(bytes[bytes.size() - 2], 0) << name;
    }

    // Saved, the model reads back as a current file with the same items.
    const ThreeD_Graphic_Item_List first = item_list();
    const std::string path = folder.file("saved.bin");
    ASSERT_EQ(OpenGL_binary_models::write_binary_model(1, path, 0, *tree), 0);
    std::int32_t status = 0;
    OpenGL_binary_models::read_binary_model(path, 0, item_list(), *tree, nullptr, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(modelfiles::ModelVersion(), "2.006");
    std::vector<std::string> before, after;
    for (const auto& it : first)
        if (it.ChildOf >= 0) before.push_back(it.PathName + "#" + std::to_string(it.BinaryDataLength));
    for (const auto& it : item_list())
        if (it.ChildOf >= 0) after.push_back(it.PathName + "#" + std::to_string(it.BinaryDataLength));
    EXPECT_EQ(before, after);
}

TEST_F(Version1Test, AFrameWithoutBlocksGivesTheFixedItems) {
    ASSERT_EQ(read(write(sample_model("1.000"))), 0);
    EXPECT_EQ(outline(*tree), "Frame,Labels,Major Mesh,Minor Mesh");
}

TEST_F(Version1Test, UnknownKindsAndCutBlocksAreRefusedAndTheModelKept) {
    ASSERT_EQ(read(write(sample_model())), 0);
    const Snapshot before = snapshot(*tree);
    const std::string file = version1_file();
    ui->calls.clear();
    EXPECT_EQ(read(write(sample_model("1.000")) + std::string("\x39\x05\x00\x00", 4)), -1);  // kind 1337
    EXPECT_EQ(ui->messages().back(), OpenGL_binary_models::kCorruptFile);
    EXPECT_TRUE(snapshot(*tree) == before);
    // A surface code of 433 gives faces of 33 corners, more than a face holds: one
    // face of 33 vertices, whole in every other way, is refused.
    Bytes wide = Bytes().i16(1020).i16(433);
    wide.i16(1).i32(0).i32(33).i32(1);
    for (int pass = 0; pass < 2; ++pass)  // vertices, then normals
        for (int v = 0; v < 33; ++v) wide.floats({pass == 0 ? float(v) : 0.0f, 0.0f, pass == 0 ? 0.0f : 1.0f});
    for (int v = 0; v < 33; ++v) wide.ints({v});
    wide.i16(0).i16(0);
    ui->calls.clear();
    EXPECT_EQ(read(write(sample_model("1.000")) + std::string(wide.data().begin(), wide.data().end())), -1);
    ASSERT_FALSE(ui->messages().empty());
    EXPECT_EQ(ui->messages().back(), OpenGL_binary_models::kCorruptFile);
    EXPECT_TRUE(snapshot(*tree) == before);
    // A file cut inside a block is refused; one cut between blocks is a shorter model.
    std::vector<std::size_t> ends;
    version1_file(&ends);
    const std::size_t stream = write(sample_model("1.000")).size();
    for (std::size_t cut = stream + 1; cut < file.size(); ++cut) {
        if (std::find(ends.begin(), ends.end(), cut) != ends.end()) continue;
        ui->calls.clear();
        ASSERT_EQ(read(file.substr(0, cut)), -1) << "cut at " << cut;
        ASSERT_TRUE(snapshot(*tree) == before) << "cut at " << cut;
    }
}

// Every item the import makes walks whole through the compiler, as a drawing
// walks it: the inversion model's kept separators (codes 1 to 99) are passed over.
TEST_F(Version1Test, EveryImportedItemCompiles) {
    ASSERT_EQ(read(version1_file()), 0) << testing::PrintToString(ui->messages());
    ui->calls.clear();  // the second trace block's replacement of the first is told
    graphics::ScopedDisplayListMode no_lists(0);
    std::size_t walked = 0;
    for (ThreeD_Graphic_Item& item : item_list()) {
        if (item.ChildOf < 0 || item.BinaryDataLength <= 2) continue;
        std::int32_t result = 9;
        OpenGL_display_list::compile_item_list(item, 0, nullptr, result);
        EXPECT_EQ(result, 0) << trimmed_item_name(item);
        ++walked;
    }
    EXPECT_GE(walked, 9u);
    EXPECT_TRUE(ui->messages().empty()) << testing::PrintToString(ui->messages());
    // The separator 1 between the inversion model's two surfaces is kept; the 0 that
    // ends the block is not.
    const auto bytes = data(named("Inversion Model"));
    base::ByteReader model(bytes);
    model.skip(2 + 4);
    EXPECT_EQ(model.i16(), 503);
    model.skip(2 + 4 + 4 + 4 + 36 + 12);  // header, vertices, faces (no normals)
    EXPECT_EQ(model.i16(), 0);  // the record's trailer
    EXPECT_EQ(model.i16(), 1);  // the separator
    EXPECT_EQ(model.i16(), 503);
    EXPECT_EQ(bytes.size(), 2u + 4 + 2 * (2 + 14 + 36 + 12 + 2) + 2 + 2);
}

// An inversion model of cells (sub-kinds 2 and 3) becomes boxes, each after its colour.
TEST_F(Version1Test, AnInversionModelOfCellsBecomesColouredBoxes) {
    Bytes block;
    block.i16(1010).i32(2);  // sub-kind 2: kind 1013
    block.i16(1).floats({1, 0, 0}).floats({10, 20, -5}).floats({2, 2, 1});
    block.i16(1).floats({0, 0, 1}).floats({12, 20, -5}).floats({2, 2, 1});
    block.i16(0);
    ASSERT_EQ(read(write(sample_model("1.000")) + std::string(block.data().begin(), block.data().end())), 0)
        << testing::PrintToString(ui->messages());
    ThreeD_Graphic_Item* model = nullptr;
    for (ThreeD_Graphic_Item& item : item_list())
        if (item.ChildOf >= 0 && trimmed_item_name(item) == "Inversion Model") model = &item;
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->Type, 1013);
    graphics::ScopedDisplayListMode no_lists(0);
    std::int32_t result = 9;
    OpenGL_display_list::compile_item_list(*model, 0, nullptr, result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(model->VertexCount, 2) << "two boxes";
}

// The block kinds the whole-file fixture leaves out, one file each: the item each
// makes (name, place in the tree, type, settings) and the records it keeps.
TEST_F(Version1Test, EveryOtherBlockKindMakesItsOwnItem) {
    const std::string head = write(sample_model("1.000"));
    const std::string fixed = "Frame,Labels,Major Mesh,Minor Mesh,";
    const struct {
        const char* name;
        Bytes block;
        const char* outline;
        const char* item;
        std::int16_t type;
        std::array<float, 3> rgb;      // {-2, ...}: left as the item defaults
        std::int32_t polygon_mode;     // -1: left as the item defaults
        std::vector<std::int16_t> codes;  // record codes in order, the closing 0 last
    } cases[] = {
        {"DXF lines with a value", Bytes().i16(1050).i16(102).floats({0, 1, 0}).i16(302).i32(3)
                                       .floats({0, 0, 0, 1, 0, 0, 0, 1, 0}).f32(7.5f).i16(0),
         "DXF", "DXF", 1050, {1, 1, 1}, 1, {1050, 102, 302, 0}},
        {"shape lines", Bytes().i16(1060).i16(300).i32(3).floats({0, 0, 0, 1, 0, 0, 0, 1, 0}).i16(0),
         "Shape", "Shape", 1060, {1, 1, 1}, 1, {1060, 300, 0}},
        {"target locations", Bytes().i16(1090).i16(102).floats({1, 0, 0}).i16(103).i32(40).floats({1, 2, 3}).i16(0),
         "Target Locations", "Target Locations", 1090, {-2, 0, 0}, -1, {1090, 102, 103, 0}},
        {"bottom labels", Bytes().i16(1120).i16(102).floats({0, 0, 1}).append(label(4, "B")).i16(0),
         "Drillholes(Drillhole Bottom Labels)", "Drillhole Bottom Labels", 1120, {1, 1, 1}, 2, {1120, 102, 101, 0}},
        {"drill-hole vectors", Bytes().i16(1130).i16(102).floats({0, 1, 1}).i16(104).ints({0, 1, 2}).f64(0.5)
                                   .f64(25.0).floats({1, 2, 3}).i16(0),
         "Drillholes(Drillhole Vectors)", "Drillhole Vectors", 1130, {-2, 0, 0}, -1, {1130, 102, 104}},
        {"inversion model of sub-kind 1 with its colour",
         Bytes().i16(1010).i32(1).i16(102).floats({0.25f, 0.5f, 0.75f}).i16(400).append(triangle_surface(0)).i16(0),
         "Inversion Model", "Inversion Model", 1012, {0.25f, 0.5f, 0.75f}, 2, {1010}},
        {"inversion model of sub-kind 1 without a colour",
         Bytes().i16(1010).i32(1).i16(400).append(triangle_surface(0)).i16(0),
         "Inversion Model", "Inversion Model", 1012, {1, 1, 1}, 2, {1010}},
        {"inversion model of sub-kind 3", Bytes().i16(1010).i32(3).i16(1).floats({1, 0, 0}).floats({10, 20, -5})
                                              .floats({2, 2, 1}).i16(0),
         "Inversion Model", "Inversion Model", 1014, {-2, 0, 0}, -1, {1010}},
        {"topography with a colour that is not used",
         Bytes().i16(1030).i16(102).floats({1, 0, 0}).i16(400).append(triangle_surface(0)).i16(0),
         "Surface Topography", "Surface Topography", 1030, {-2, 0, 0}, -1, {1030, 503, 0}},
        {"topography surface of code 1", Bytes().i16(1030).i16(1).append(triangle_surface(0)).i16(0),
         "Surface Topography", "Surface Topography", 1030, {-2, 0, 0}, -1, {1030, 503, 0}},
        {"contour of three scattered points: one triangle",
         Bytes().i16(1040).i16(301).i32(3).floats({0, 0, 0, 10, 0, 1, 0, 10, 2}).i16(0),
         "Contour,Triangulated Surface", "Triangulated Surface", 1060, {-2, 0, 0}, -1, {1060, 503}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui->calls.clear();
        ASSERT_EQ(read(head + std::string(c.block.data().begin(), c.block.data().end())), 0)
            << testing::PrintToString(ui->messages());
        EXPECT_EQ(outline(*tree), fixed + c.outline);
        const ThreeD_Graphic_Item& item = named(c.item);
        EXPECT_EQ(item.Type, c.type);
        if (c.rgb[0] > -2) EXPECT_EQ(item.RGB, c.rgb);
        if (c.polygon_mode >= 0) EXPECT_EQ(item.PolygonMode, c.polygon_mode);
        const auto bytes = data(item);
        base::ByteReader records(bytes);
        for (std::int16_t code : c.codes) {
            ASSERT_GE(records.remaining(), 2u);
            const std::int16_t read_code = records.i16();
            EXPECT_EQ(read_code, code);
            if (read_code == 1010) records.skip(4);
            if (read_code == 102) records.skip(12);
            if (read_code == 103) {
                EXPECT_EQ(records.i32(), 2) << "the size in twentieths";
                EXPECT_EQ(records.f32(), 1.0f);
                records.skip(8);
            }
            if (read_code == 300 || read_code == 302) {
                EXPECT_EQ(records.i32(), 3);
                records.skip(36);
                if (read_code == 302) EXPECT_EQ(records.f32(), 7.5f) << "the triangle list's value";
            }
            if (read_code == 503) records.skip(bytes.size() - records.position() - 2);
        }
    }
}

// Blocks the import would turn into items no drawing accepts are refused with the
// read's message, and the open model stays as it was.
TEST_F(Version1Test, AFramePointCodeThatIsNoMarkerAndEmptySurfacesAreRefused) {
    ASSERT_EQ(read(write(sample_model())), 0);
    const Snapshot before = snapshot(*tree);
    const std::string head = write(sample_model("1.000"));
    Bytes empty_surface;
    empty_surface.i16(1).i32(0).i32(0).i32(0).i16(0);
    Bytes vertices_without_faces;
    vertices_without_faces.i16(1).i32(0).i32(3).i32(0).floats({0, 0, 0, 1, 0, 0, 0, 1, 0}).floats({0, 0, 1, 0, 0, 1, 0, 0, 1}).i16(0);
    const struct {
        const char* name;
        Bytes block;
        const char* says;
    } cases[] = {
        {"frame code 433", Bytes().i16(1000).i16(102).floats({1, 0, 0}).i16(433).floats({0, 0, 0, 1, 1, 1}).i16(0),
         "the frame's point code 433"},
        {"frame code 0", Bytes().i16(1000).i16(102).floats({1, 0, 0}).i16(0).floats({0, 0, 0, 1, 1, 1}).i16(0),
         "the frame's point code 0"},
        {"empty facet surface", Bytes().i16(1020).i16(400).append(empty_surface).i16(0), "holds 0 vertices and 0 faces"},
        {"section without faces", Bytes().i16(1070).i16(400).append(vertices_without_faces).i16(0),
         "holds 3 vertices and 0 faces"},
        {"empty inversion surface", Bytes().i16(1010).i32(0).i16(400).append(empty_surface).i16(0),
         "holds 0 vertices and 0 faces"},
    };
    for (const auto& c : cases) {
        ui->calls.clear();
        EXPECT_EQ(read(head + std::string(c.block.data().begin(), c.block.data().end())), -1) << c.name;
        ASSERT_FALSE(ui->messages().empty()) << c.name;
        EXPECT_EQ(ui->messages().back().rfind(OpenGL_binary_models::kReadErrorPrefix, 0), 0u) << ui->messages().back();
        EXPECT_NE(ui->messages().back().find(c.says), std::string::npos) << ui->messages().back();
        EXPECT_TRUE(snapshot(*tree) == before) << c.name;
    }
    // Each marker code whose fields are the two triples is taken.
    for (std::int16_t code : {100, 202, 203, 205, 206}) {
        ui->calls.clear();
        Bytes b = Bytes().i16(1000).i16(102).floats({1, 0, 0}).i16(code).floats({0, 0, 0, 1, 1, 1}).i16(0);
        EXPECT_EQ(read(head + std::string(b.data().begin(), b.data().end())), 0) << code;
        const auto frame_bytes = data(named("Frame"));
        base::ByteReader frame(frame_bytes);
        EXPECT_EQ(frame.i16(), 1000);
        EXPECT_EQ(frame.i16(), code);
    }
}

// Three hundred trace blocks of one name: each replaces the one before it under
// "Drillholes" (an item of the same name under the same parent is replaced), and
// the replacements are told in one message, not in 299 boxes.
TEST_F(Version1Test, TraceBlocksOfOneNameAreToldOnceAndTheLastIsKept) {
    std::string file = write(sample_model("1.000"));
    for (int k = 0; k < 300; ++k) {
        Bytes b;
        b.i16(1100).i16(104).ints({0, 1, 2}).f64(0.5).f64(25.0).floats({static_cast<float>(k), 2, 3}).i16(0);
        file += std::string(b.data().begin(), b.data().end());
    }
    ui->calls.clear();
    ASSERT_EQ(read(file), 0) << testing::PrintToString(ui->messages());
    EXPECT_EQ(outline(*tree), "Frame,Labels,Major Mesh,Minor Mesh,Drillholes(Drillhole Trace)");
    ASSERT_EQ(ui->messages().size(), 1u) << testing::PrintToString(ui->messages());
    EXPECT_EQ(ui->messages()[0],
              "The existing item \"Drillhole Trace\" was replaced by a new item of the same name 299 times");
    // The item holds the last block's trace: its position's x is 299.
    const auto bytes = data(named("Drillhole Trace"));
    base::ByteReader trace(bytes);
    trace.skip(2 + 2 + 12 + 16);
    EXPECT_EQ(trace.f32(), 299.0f);
}

} // namespace
