// The binary model writer: byte-exact re-writes, every version gate saved in the
// current layout, the three modes, the frame-mesh check, the texture refresh and
// writes that fail (a full disk, a folder that is a plain file).
#include "app/modelfiles/OpenGL_binary_models_writer.h"

#include <filesystem>
#include <fstream>

#include "app/graphics/OpenGL_binary_models_textures.h"
#include "app/items/OpenGL_display_list_textures.h"
#include "app/modelfiles/OpenGL_binary_models_image_data.h"
#include "app/modelfiles/ModelStatusReport.h"
#include "app/modelfiles/OpenGL_binary_models_reader.h"
#include "app/modelfiles/tests/ModelFileFixtures.h"
#include "app/scene/OutputTransform.h"
#include "testsupport/FileSizeLimit.h"

namespace {

using namespace modelfixture;
using OpenGL_binary_models::read_binary_model;
using OpenGL_binary_models::write_binary_model;
using OpenGL_display_list::item_list;

class ModelWriterTest : public ModelFileTest {
protected:
    std::int32_t read_path(const std::string& path) {
        std::int32_t status = 99;
        read_binary_model(path, 0, item_list(), *tree, nullptr, status);
        return status;
    }
    std::int32_t read(const std::string& bytes) { return read_path(folder.write("in.bin", bytes)); }
    std::string saved(const std::string& name = "out.bin", std::int16_t transform = 0) {
        const std::string path = folder.file(name);
        EXPECT_EQ(write_binary_model(1, path, transform, *tree), 0) << testing::PrintToString(ui->messages());
        return testsupport::TempDir::read(path);
    }
    std::vector<std::string> folder_entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(ModelWriterTest, ACurrentFileIsWrittenBackByteForByte) {
    const std::string original = write(sample_model());
    ASSERT_EQ(read(original), 0);
    EXPECT_EQ(saved(), original);
    // And once more after a second read of what was written.
    ASSERT_EQ(read_path(folder.file("out.bin")), 0);
    EXPECT_EQ(saved("again.bin"), original);
}

// Models of the older layouts are saved in the current one and read back the same.
TEST_F(ModelWriterTest, EveryVersionGateSavesAsTheCurrentLayoutAndReadsBackTheSame) {
    for (const std::string version : {"2.000", "2.003", "2.004", "2.005"}) {
        SCOPED_TRACE(version);
        itemstest::fresh_scene();
        ASSERT_EQ(read(write(sample_model(version))), 0);
        const ThreeD_Graphic_Item_List first = item_list();
        const PointTransform transform = modelfiles::model_point_transform();
        const float diffuse = view3d::view_lighting().LightDiffuseIntensity;
        const std::string file = saved();
        EXPECT_EQ(file.substr(0, 10), "2.0063DBIN");

        ASSERT_EQ(read(file), 0);
        EXPECT_EQ(modelfiles::ModelVersion(), "2.006");
        EXPECT_EQ(modelfiles::model_point_transform(), transform);
        EXPECT_EQ(view3d::view_lighting().LightDiffuseIntensity, diffuse);
        ASSERT_EQ(item_list().size(), first.size());
        for (std::size_t i = 1; i < first.size(); ++i) {
            const ThreeD_Graphic_Item& a = first[i];
            const ThreeD_Graphic_Item& b = item_list()[i];
            SCOPED_TRACE(trimmed_item_name(a));
            EXPECT_EQ(a.Name, b.Name);
            EXPECT_EQ(a.ChildOf, b.ChildOf);
            EXPECT_EQ(a.BinaryDataLength, b.BinaryDataLength);
            EXPECT_TRUE(std::equal(a.BinaryData.begin(), a.BinaryData.begin() + a.BinaryDataLength,
                                   b.BinaryData.begin()));
            EXPECT_EQ(a.RGB, b.RGB);
            EXPECT_EQ(a.AmbientRGB, b.AmbientRGB);
            EXPECT_EQ(a.SpecularRGB, b.SpecularRGB);
            EXPECT_EQ(a.shininess, b.shininess);
            EXPECT_EQ(a.EmmissiveIntensity, b.EmmissiveIntensity);
            EXPECT_EQ(a.PolygonMode, b.PolygonMode);
            EXPECT_EQ(a.Shift[0], b.Shift[0]);
        }
    }
}

TEST_F(ModelWriterTest, AModelWithoutCellsAlongYIsSavedInAFormThatReadsBack) {
    ASSERT_EQ(read(write(sample_model())), 0);
    modelfiles::FrameMesh& mesh = modelfiles::frame_mesh();
    mesh[1] = {0, 3, 4, {1500.0, 2600.0}, {0.0, 0.0}};
    const modelfiles::FrameMesh expected = mesh;
    const std::string file = saved();
    itemstest::fresh_scene();
    ASSERT_EQ(read(file), 0) << testing::PrintToString(ui->messages());
    for (std::size_t a = 0; a < 3; ++a) {
        EXPECT_EQ(modelfiles::frame_mesh()[a].cells, expected[a].cells);
        EXPECT_EQ(modelfiles::frame_mesh()[a].first_cells, expected[a].first_cells);
        EXPECT_EQ(modelfiles::frame_mesh()[a].nodes, expected[a].nodes);
    }
    EXPECT_EQ(outline(*tree), "Frame,Labels,Major Mesh,Minor Mesh,Model(Surface \xc3\xa9t\xc3\xa9(Patch),Markers),Notes");
    EXPECT_EQ(saved("again.bin"), file);
}

TEST_F(ModelWriterTest, TheFrameMeshIsCheckedBeforeAFileIsMade) {
    ASSERT_EQ(read(write(sample_model())), 0);
    modelfiles::FrameMesh& mesh = modelfiles::frame_mesh();
    // An axis of several cells with a wrong node count is rebuilt between the limits.
    mesh[0].nodes = {1.0, 2.0};
    // An axis without cells that holds one value gets the two stored values.
    mesh[1] = {0, 0, 0, {7.0}, {}};
    saved();
    EXPECT_EQ(mesh[0].nodes, (std::vector<double>{500.0, 750.0, 1000.0, 1250.0, 1500.0}));
    EXPECT_EQ(mesh[1].nodes, (std::vector<double>{1500.0, 2600.0}));

    // One cell with a wrong list cannot be rebuilt: nothing is written.
    mesh[2] = {1, 0, 0, {1.0, 2.0, 3.0}, {}};
    ui->calls.clear();
    EXPECT_EQ(write_binary_model(0, folder.file("never.bin"), 0, *tree), -1);
    EXPECT_EQ(ui->messages(), (std::vector<std::string>{"The current z node mesh is invalid"}));
    EXPECT_FALSE(std::filesystem::exists(folder.file("never.bin")));
}

TEST_F(ModelWriterTest, EmptyModelsKeepOnlyTheFixedItemsGeometryAndCompletionIsReported) {
    Model m = sample_model();
    m.items[0].data = marker_records(9.0f);  // the frame has geometry too
    ASSERT_EQ(read(write(m)), 0);
    modelfiles::model_file_state().save_mode = modelfiles::kSaveEmptyModel;
    ASSERT_EQ(write_binary_model(0, folder.file("empty.bin"), 0, *tree), 0);
    modelfiles::model_file_state().save_mode = 0;
    EXPECT_EQ(ui->messages(), (std::vector<std::string>{"3D Model output complete"}));
    ASSERT_EQ(read_path(folder.file("empty.bin")), 0);
    EXPECT_EQ(item_list()[1].BinaryDataLength, static_cast<std::int32_t>(m.items[0].data.size()));
    for (std::size_t i = 5; i < item_list().size(); ++i) EXPECT_EQ(item_list()[i].BinaryDataLength, 0);
    EXPECT_EQ(outline(*tree), "Frame,Labels,Major Mesh,Minor Mesh,Model(Surface \xc3\xa9t\xc3\xa9(Patch),Markers),Notes");

    // The backup's name silences the completion message.
    ui->calls.clear();
    ASSERT_EQ(write_binary_model(0, folder.file("current.bin"), 0, *tree), 0);
    EXPECT_TRUE(ui->messages().empty());
}

TEST_F(ModelWriterTest, AStreamOfOnlyItsCodeIsSavedEmpty) {
    ASSERT_EQ(read(write(sample_model())), 0);
    ThreeD_Graphic_Item& notes = item_list()[9];
    notes.BinaryDataLength = 2;
    const std::string file = saved();
    EXPECT_EQ(notes.BinaryDataLength, 0);
    ASSERT_EQ(read(file), 0);
    EXPECT_EQ(item_list()[9].BinaryDataLength, 0);
}

// The transformed copy: a quarter turn of the plan. A marker at display (1, 2, 3)
// is the model point (1010, 2070, -70), turned to (2070, -1010, -70); the new
// frame has its origin at the turned origin (2000, -1000, 0) and its centre at the
// middle of the turned limits, x 1500 .. 2600 and y -1500 .. -500: display (5, 0, -10).
TEST_F(ModelWriterTest, ATransformedCopyIsWrittenInTheFrameOfTheTransform) {
    Model m = sample_model();
    m.transform = {90.0, 1.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 1.0, 0.0, 1.0};
    ASSERT_EQ(read(write(m)), 0);
    // The model in memory, drawn, keeps its counts: the save walks a copy of each item.
    OpenGL_display_list::process_binary_model_definitions(nullptr, tree);
    const std::string patch = "Node: Patch\r\nType: 1012\r\nLength: 100\r\nNodes: 3\r\nFaces: 1\r\n";
    ASSERT_NE(modelfiles::model_status_report("m.bin", "2.006", *tree, item_list()).find(patch), std::string::npos);
    const std::string file = saved("turned.bin", -1);
    const std::string report = modelfiles::model_status_report("m.bin", "2.006", *tree, item_list());
    EXPECT_NE(report.find(patch), std::string::npos) << report;
    EXPECT_EQ(output_transform().active, 0);
    itemstest::fresh_scene();
    ASSERT_EQ(read(file), 0);
    const view3d::WorldDisplay& w = view3d::world_display();
    EXPECT_FLOAT_EQ(w.WorldScale, 0.1f);
    EXPECT_FLOAT_EQ(w.PlotScale, 1000.0f);
    EXPECT_NEAR(w.WorldOrigin[0], 2000.0, 1e-3);
    EXPECT_NEAR(w.WorldOrigin[1], -1000.0, 1e-3);
    EXPECT_NEAR(w.ModelMin[0], 1500.0, 1e-3);
    EXPECT_NEAR(w.ModelMax[1], -500.0, 1e-3);
    EXPECT_NEAR(w.DisplayOffset[0], 5.0f, 1e-4);
    EXPECT_NEAR(w.DisplayOffset[1], 0.0f, 1e-4);
    EXPECT_NEAR(w.DisplayOffset[2], -10.0f, 1e-4);
    EXPECT_EQ(modelfiles::model_point_transform().angle, 0.0);
    EXPECT_EQ(modelfiles::model_point_transform().active, 0);
    EXPECT_NEAR(modelfiles::frame_mesh()[0].nodes.back(), 2600.0, 1e-3);

    const ThreeD_Graphic_Item& markers = item_list()[8];
    base::ByteReader in(std::span<const std::uint8_t>(markers.BinaryData.data(), markers.BinaryDataLength));
    in.skip(2 + 14 + 2);
    EXPECT_NEAR(in.f32(), 2.0f, 1e-4);
    EXPECT_NEAR(in.f32(), -1.0f, 1e-4);
    EXPECT_NEAR(in.f32(), 3.0f, 1e-4);
}

// The transform's elevation shift of 40 moves the origin's z with the limits: the
// origin (2000, -1000, 40), z from -260 to 140, so display z -30 .. 10 about the
// centre -10; a marker keeps its display z of 3.
TEST_F(ModelWriterTest, ATransformedCopyShiftsItsOriginInHeightWithItsLimits) {
    Model m = sample_model();
    m.transform = {90.0, 1.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 1.0, 40.0, 1.0};
    ASSERT_EQ(read(write(m)), 0);
    const std::string file = saved("raised.bin", -1);
    itemstest::fresh_scene();
    ASSERT_EQ(read(file), 0);
    const view3d::WorldDisplay& w = view3d::world_display();
    EXPECT_NEAR(w.WorldOrigin[2], 40.0, 1e-3);
    EXPECT_NEAR(w.ModelMin[2], -260.0, 1e-3);
    EXPECT_NEAR(w.ModelMax[2], 140.0, 1e-3);
    EXPECT_NEAR(w.ScaledMin[2], -30.0f, 1e-4);
    EXPECT_NEAR(w.DisplayOffset[2], -10.0f, 1e-4);
    const ThreeD_Graphic_Item& markers = item_list()[8];
    base::ByteReader in(std::span<const std::uint8_t>(markers.BinaryData.data(), markers.BinaryDataLength));
    in.skip(2 + 14 + 2 + 8);
    EXPECT_NEAR(in.f32(), 3.0f, 1e-4);
}

// A transformed copy of an item whose records cannot be read is a failed save:
// the item is named and no file is made.
TEST_F(ModelWriterTest, ATransformedCopyOfAnItemWhoseRecordsCannotBeReadIsAFailedSave) {
    Model m = sample_model();
    m.transform = {90.0, 1.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 1.0, 0.0, 1.0};
    itemstest::Bytes bad;  // a triangle record that declares a thousand faces
    bad.i16(1012);
    bad.i16(503).i16(1).i32(0).i32(3).i32(1000).floats({0, 0, 0, 10, 0, 0, 0, 10, 0}).ints({0, 1, 2}).i16(0);
    bad.i16(0);
    m.items[6].data = bad.data();
    ASSERT_EQ(read(write(m)), 0);
    const std::string path = folder.file("turned.bin");
    ui->calls.clear();
    EXPECT_EQ(write_binary_model(1, path, -1, *tree), -1);
    ASSERT_FALSE(ui->messages().empty());
    EXPECT_EQ(ui->messages().back().rfind(OpenGL_binary_models::kItemWriteErrorPrefix + std::string("Patch"), 0), 0u)
        << ui->messages().back();
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(output_transform().active, 0);
}

// A failed save reports the failure and leaves the old file whole; no temporary
// file is left beside it.
TEST_F(ModelWriterTest, AFailedWriteLeavesTheOldFileIntact) {
    const std::string original = write(sample_model());
    ASSERT_EQ(read(original), 0);
    const std::string target = folder.write("model.bin", "the old model, not to be lost");
    {
        testsupport::FileSizeLimit full_disk(200);
        ASSERT_TRUE(full_disk.active());
        EXPECT_EQ(write_binary_model(0, target, 0, *tree), -1);
    }
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0].rfind(OpenGL_binary_models::kWriteErrorPrefix, 0), 0u) << ui->messages()[0];
    EXPECT_EQ(testsupport::TempDir::read(target), "the old model, not to be lost");
    EXPECT_EQ(folder_entries(), (std::vector<std::string>{"in.bin", "model.bin"}));

    // A folder that is a plain file.
    const std::string plain = folder.write("plain", "a file, not a folder");
    ui->calls.clear();
    EXPECT_EQ(write_binary_model(0, plain + "/model.bin", 0, *tree), -1);
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0].rfind(OpenGL_binary_models::kWriteErrorPrefix, 0), 0u);
}

// Record 1301 with N colours, as the compiler reads it.
itemstest::Bytes colour_texture_record(std::int32_t colours, bool with_name = true) {
    itemstest::Bytes b;
    b.i16(1301).i32(1);
    if (with_name) b.raw(std::string(256, 'n'));
    b.i32(colours);
    for (std::int32_t c = 0; c < colours; ++c) b.i32(0x00102030 + c);
    b.f64(0.0).f64(100.0).f64(10.0).f64(90.0);
    b.i32(0).i32(0).i32(1).i32(1);
    for (int i = 0; i < 4096; ++i) b.f32(i / 4095.0f);
    return b;
}

// A colour texture whose settings changed in the texture panel is saved with them;
// a record that would not fit in place, or a style that names no place in the
// item's bytes, is left as it was read, without a message.
TEST_F(ModelWriterTest, ColourTextureSettingsAreRefreshedInPlaceBeforeSaving) {
    ASSERT_EQ(read(write(sample_model())), 0);
    enum Forget { kNothing, kPosition, kLength };
    struct Case {
        const char* name;
        itemstest::Bytes record;
        std::int32_t colours_after;  // the style's count when it is saved
        bool refreshed;
        Forget forget = kNothing;    // the style's record place cleared before the save
    };
    const Case cases[] = {{"current form", colour_texture_record(3), 3, true},
                          {"older form without the name", colour_texture_record(256, false), 256, false},
                          {"colour count changed", colour_texture_record(3), 4, false},
                          {"no record position", colour_texture_record(3), 3, false, kPosition},
                          {"no record length", colour_texture_record(3), 3, false, kLength}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ThreeD_Graphic_Item& notes = item_list()[9];
        itemstest::Bytes stream;
        stream.i16(1060).append(c.record).i16(0);
        itemstest::set_geometry(notes, stream);
        std::int32_t result = 0;
        {
            graphics::ScopedDisplayListMode no_lists(0);
            OpenGL_display_list::compile_item_list(notes, 0, nullptr, result);
        }
        ASSERT_EQ(result, 0);
        TextureStyle* style = OpenGL_display_list::texture_of(notes);
        ASSERT_NE(style, nullptr);
        style->StretchMode = 3;
        style->InvertColours = 2;
        style->ClipMin = 25.0;
        style->NumColours = c.colours_after;
        style->Colours.resize(4 * static_cast<std::size_t>(c.colours_after));
        if (c.forget == kPosition) style->RecordPosition = 0;
        if (c.forget == kLength) style->RecordLength = 0;
        const ItemBytes before = notes.BinaryData;
        ui->calls.clear();
        const std::string file = saved();
        EXPECT_TRUE(ui->messages().empty()) << testing::PrintToString(ui->messages());
        EXPECT_EQ(notes.BinaryDataLength, static_cast<std::int32_t>(stream.size()));
        // The kind code before the record and the closing code after it are untouched.
        EXPECT_EQ(notes.BinaryData[0], before[0]);
        EXPECT_EQ(notes.BinaryData[stream.size() - 1], before[stream.size() - 1]);
        EXPECT_EQ(notes.BinaryData == before, !c.refreshed);
        if (c.refreshed) {
            // StretchMode sits after Kind, the name, N, the colours and four doubles.
            base::ByteReader in(std::span<const std::uint8_t>(notes.BinaryData.data(), notes.BinaryDataLength));
            in.seek(2 + 2 + 4 + 256 + 4 + 12 + 16);
            EXPECT_EQ(in.f64(), 25.0);
            in.skip(8 + 8);
            EXPECT_EQ(in.i32(), 3);
            EXPECT_EQ(in.i32(), 2);
        }
        OpenGL_display_list::release_texture_slot(notes);
    }
    EXPECT_EQ(OpenGL_binary_models::colour_texture_record_bytes(236), 17640);
}

// A model read from an older file is saved as "2.006", whose colour textures keep
// palette entry 0 apart from the ramp. For a linear ramp without clipping, normal or
// inverted, both rules give the same texture table, so such models keep their look.
TEST_F(ModelWriterTest, LinearColourTexturesLookTheSameUnderTheCurrentVersion) {
    TextureStyle style;
    style.Kind = TextureStyle::kColourTexture;
    style.NumColours = 5;
    style.Colours = {10, 0, 0, 0, 20, 0, 0, 0, 30, 0, 0, 0, 40, 0, 0, 0, 50, 0, 0, 0};
    style.ValueMin = 0;
    style.ValueMax = 1;
    style.ClipMin = 0;
    style.ClipMax = 1;
    for (const std::int32_t invert : {1, 2}) {
        style.InvertColours = invert;
        modelfiles::ModelVersion() = "2.003";
        OpenGL_binary_models::update_vertex1d(style);
        const std::vector<std::uint8_t> older = style.TextureColours;
        modelfiles::ModelVersion() = "2.006";
        OpenGL_binary_models::update_vertex1d(style);
        EXPECT_EQ(style.TextureColours, older) << "invert " << invert;
    }
}

} // namespace
