// The binary model reader: files of every version gate written by the tests' own
// writer, the earlier frame-mesh block, and corrupt, cut and foreign files, each of
// which must leave the model in memory as it was.
#include "app/modelfiles/OpenGL_binary_models_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <vector>

#include "app/modelfiles/tests/ModelFileFixtures.h"
#include "app/scene/OutputTransform.h"
#include "base/Cp1252.h"

namespace {

using namespace modelfixture;
using OpenGL_binary_models::read_binary_model;
using OpenGL_display_list::item_list;

class ModelReaderTest : public ModelFileTest {
protected:
    std::int32_t read(const std::string& bytes, std::int32_t mode = 0) {
        const std::string path = folder.write("model.bin", bytes);
        std::int32_t status = 99;
        read_binary_model(path, mode, mode == 1 ? OpenGL_display_list::state().append_buffer : item_list(), *tree,
                          nullptr, status);
        return status;
    }
    const ThreeD_Graphic_Item& item(std::size_t slot) { return item_list().at(slot); }
};

TEST_F(ModelReaderTest, ACurrentFileBecomesTheModelWithItsFrameMeshTransformLightsAndText) {
    const Model m = sample_model();
    ASSERT_EQ(read(write(m)), 0) << testing::PrintToString(ui->messages());
    EXPECT_TRUE(ui->messages().empty());

    EXPECT_EQ(outline(*tree), "Frame,Labels,Major Mesh,Minor Mesh,Model(Surface \xc3\xa9t\xc3\xa9(Patch),Markers),Notes");
    ASSERT_EQ(item_list().size(), 10u);
    EXPECT_EQ(trimmed_item_name(item(6)), "Surface \xc3\xa9t\xc3\xa9");
    EXPECT_EQ(item(7).ChildOf, 6);
    EXPECT_EQ(item(7).PathName, "\\Model\\Surface \xc3\xa9t\xc3\xa9\\Patch");
    EXPECT_EQ(item(7).BinaryDataLength, static_cast<std::int32_t>(m.items[6].data.size()));
    EXPECT_EQ(std::vector<std::uint8_t>(item(7).BinaryData.begin(), item(7).BinaryData.begin() + item(7).BinaryDataLength),
              m.items[6].data);
    EXPECT_EQ(item(7).glNumber, -1);
    EXPECT_FLOAT_EQ(item(7).Transparency, 0.5f);
    EXPECT_FLOAT_EQ(item(7).Shift[0], 2.5f);
    EXPECT_EQ(item(7).PolygonMode, 1);
    EXPECT_EQ(item(7).SmoothMode, 0);
    EXPECT_FLOAT_EQ(item(7).AmbientIntensity, 0.6f);
    EXPECT_EQ(item(8).Show, 0);
    EXPECT_EQ(item(5).BinaryDataLength, 0);

    const view3d::WorldDisplay& w = view3d::world_display();
    EXPECT_FLOAT_EQ(w.PlotScale, 1000.0f);
    EXPECT_EQ(w.WorldOrigin, (std::array<double, 3>{1000.0, 2000.0, 0.0}));
    EXPECT_EQ(w.ModelMax[1], 2600.0);
    EXPECT_FLOAT_EQ(w.LargestRange, 110.0f);
    EXPECT_EQ(w.ViewLimits, (std::array<double, 4>{500.0, 1500.0, 1500.0, 2600.0}));
    EXPECT_FLOAT_EQ(w.ViewDistance, 250.0f);

    const PointTransform& t = modelfiles::model_point_transform();
    EXPECT_EQ(t.angle, 30.0);
    EXPECT_EQ(t.new_y_origin, 220.0);
    EXPECT_EQ(t.active, -1);
    EXPECT_NEAR(t.cosine, std::sqrt(3.0) / 2.0, 1e-7);

    const modelfiles::FrameMesh& mesh = modelfiles::frame_mesh();
    EXPECT_EQ(mesh[0].cells, 4);
    EXPECT_EQ(mesh[0].second_cells, 2);
    EXPECT_EQ(mesh[0].widths, (std::vector<double>{10.0, 10.0, 15.0, 15.0}));
    EXPECT_EQ(mesh[2].widths, (std::vector<double>{50.0, 50.0, 300.0}));

    EXPECT_FLOAT_EQ(view3d::view_lighting().LightmodelAmbientIntensity, 0.1f);
    EXPECT_FLOAT_EQ(view3d::view_lighting().LightSpecularIntensity, 0.4f);
    EXPECT_EQ(modelfiles::model_file_state().documentation, "Survey 2019\r\nCaf\xc3\xa9 block");
    EXPECT_EQ(modelfiles::model_file_state().reserved_values, (std::vector<std::int32_t>{7, -1}));
    EXPECT_EQ(modelfiles::ModelVersion(), "2.006");
    // The clip pairs span the new model.
    EXPECT_EQ(view3d::clip_plane_state().front_back.upper_limit, 2600.0);
    // No item read holds a texture slot or a display list yet.
    for (std::size_t i = 1; i < item_list().size(); ++i) {
        EXPECT_EQ(item_list()[i].ItemTextureIndex, 0) << i;
        EXPECT_EQ(item_list()[i].glNumber, -1) << i;
    }
}

// What each layout stores and what the reader makes of what it does not.
TEST_F(ModelReaderTest, EveryVersionGateReadsItsOwnLayout) {
    for (const std::string version : {"2.000", "2.003", "2.004", "2.005", "2.006"}) {
        SCOPED_TRACE(version);
        itemstest::fresh_scene();
        Model m = sample_model(version);
        m.items[6].shift = {2.5f, 1.5f, -1.0f};
        ASSERT_EQ(read(write(m)), 0) << testing::PrintToString(ui->messages());
        EXPECT_EQ(modelfiles::ModelVersion(), version);
        const ThreeD_Graphic_Item& patch = item(7);
        EXPECT_EQ(patch.BinaryDataLength, static_cast<std::int32_t>(m.items[6].data.size()));
        EXPECT_EQ(patch.Shift[1], version == "2.000" ? 1.5f : 0.0f);
        EXPECT_EQ(patch.Shift[2], version == "2.000" ? -1.0f : 0.0f);
        EXPECT_EQ(patch.PolygonMode, version == "2.000" ? 2 : 1);
        EXPECT_EQ(patch.SmoothMode, version == "2.000" ? 1 : 0);
        EXPECT_EQ(modelfiles::model_point_transform().angle, version >= "2.003" ? 30.0 : 0.0);
        EXPECT_EQ(modelfiles::model_point_transform().elevation_scale, version >= "2.003" ? 1.5 : 1.0);
        if (version < "2.004") {
            // Lighting defaults: colours copied from RGB, the unset values repaired by the list check.
            EXPECT_EQ(patch.UseLighting, 1);
            EXPECT_EQ(patch.AmbientRGB, patch.RGB);
            EXPECT_EQ(patch.SpecularRGB, patch.RGB);
            EXPECT_FLOAT_EQ(patch.shininess, 64.0f);
            EXPECT_FLOAT_EQ(patch.EmmissiveIntensity, 0.0f);
            EXPECT_FLOAT_EQ(view3d::view_lighting().LightDiffuseIntensity, view3d::kDefaultDiffuseIntensity);
        } else if (version == "2.004") {
            // The older scale: each colour times its intensity over the older full value.
            EXPECT_FLOAT_EQ(patch.RGB[0], static_cast<float>(0.5f * (1.0 / 0.9)));
            EXPECT_FLOAT_EQ(patch.AmbientRGB[2], static_cast<float>(0.4f * (0.6f / 0.7)));
            EXPECT_FLOAT_EQ(patch.SpecularRGB[0], static_cast<float>(0.7f * (0.5f / 0.3)));
            EXPECT_FLOAT_EQ(patch.AmbientIntensity, 1.0f);
            EXPECT_FLOAT_EQ(view3d::view_lighting().LightmodelAmbientIntensity, 0.1f);
            EXPECT_FLOAT_EQ(view3d::view_lighting().LightAmbientIntensity, 0.2f * 0.7f);
            EXPECT_FLOAT_EQ(view3d::view_lighting().LightDiffuseIntensity, 0.6f * 0.9f);
        } else {
            EXPECT_EQ(patch.AmbientRGB, (std::array<float, 3>{0.2f, 0.3f, 0.4f}));
            EXPECT_FLOAT_EQ(patch.AmbientIntensity, 0.6f);
            EXPECT_FLOAT_EQ(view3d::view_lighting().LightDiffuseIntensity, 0.6f);
        }
    }
}

TEST_F(ModelReaderTest, OlderIntensitiesAtTheirFullValueKeepTheColours) {
    struct Case {
        float diffuse, ambient, specular;
        std::array<float, 3> ambient_rgb;
        std::array<float, 3> expected_ambient;
    };
    const Case cases[] = {{0.9f, 0.7f, 0.3f, {0.2f, 0.3f, 0.4f}, {0.2f, 0.3f, 0.4f}},
                          {0.9f, 0.35f, 0.3f, {1.0f, 1.0f, 1.0f}, {0.5f, 0.5f, 0.5f}}};
    for (const Case& c : cases) {
        itemstest::fresh_scene();
        Model m = sample_model("2.004");
        Item& patch = m.items[6];
        patch.diffuse = c.diffuse;
        patch.ambient = c.ambient;
        patch.specular = c.specular;
        patch.ambient_rgb = c.ambient_rgb;
        ASSERT_EQ(read(write(m)), 0);
        EXPECT_EQ(item(7).RGB, patch.rgb);
        EXPECT_EQ(item(7).AmbientRGB, c.expected_ambient);
        EXPECT_EQ(item(7).SpecularRGB, patch.specular_rgb);
        EXPECT_EQ(item(7).DiffuseIntensity, 1.0f);
        EXPECT_EQ(item(7).SpecularIntensity, 1.0f);
    }
}

// Topography and section items hold their transparency in their display list, so a
// change of it must rebuild the list; every other kind is drawn with it at once.
TEST_F(ModelReaderTest, OnlyTopographyAndSectionItemsKeepTheirTransparencyInTheirList) {
    struct Case {
        std::int16_t type;
        std::int16_t in_list;
    };
    const Case cases[] = {{1030, -1}, {1070, -1}, {1050, 0}, {1080, 0}, {1012, 0}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        itemstest::fresh_scene();
        Model m = sample_model();
        m.items[8].type = c.type;  // Notes
        ASSERT_EQ(read(write(m)), 0) << testing::PrintToString(ui->messages());
        EXPECT_EQ(item(9).Type, c.type);
        EXPECT_EQ(item(9).TransparencyInList, c.in_list);
        EXPECT_EQ(item(7).TransparencyInList, 0);  // the Patch, a surface
    }
}

TEST_F(ModelReaderTest, TheEarlierFrameMeshBlockGetsEvenNodesBetweenTheLimits) {
    Model m = sample_model("2.003");
    m.earlier_mesh = true;
    m.axes[0].cells = 4;
    m.axes[1].cells = 2;
    m.axes[2].cells = 3;
    ASSERT_EQ(read(write(m)), 0) << testing::PrintToString(ui->messages());
    const modelfiles::FrameMesh& mesh = modelfiles::frame_mesh();
    EXPECT_EQ(mesh[0].nodes, (std::vector<double>{500.0, 750.0, 1000.0, 1250.0, 1500.0}));
    EXPECT_EQ(mesh[1].nodes, (std::vector<double>{1500.0, 2050.0, 2600.0}));
    const double dz = static_cast<float>(400.0 / 3.0);  // the spacing in single precision
    EXPECT_EQ(mesh[2].nodes, (std::vector<double>{100.0, 100.0 - dz, 100.0 - 2 * dz, 100.0 - 3 * dz}));
    EXPECT_EQ(mesh[2].first_cells, 1);
    EXPECT_EQ(outline(*tree), "Frame,Labels,Major Mesh,Minor Mesh,Model(Surface \xc3\xa9t\xc3\xa9(Patch),Markers),Notes");
}

TEST_F(ModelReaderTest, SmallFilesAndEdgeValuesOfTheLayout) {
    // A model without items beyond the fixed four, with a one-character text.
    Model m = sample_model();
    m.items.resize(4);
    m.documentation = "x";
    m.axes[0] = {16384, 0, 0, std::vector<double>(16385, 1.0)};
    m.items[3].data = {0x03, 0x04};  // a stream of two bytes comes back empty
    ASSERT_EQ(read(write(m)), 0);
    EXPECT_EQ(modelfiles::model_file_state().documentation, "x");
    EXPECT_EQ(modelfiles::frame_mesh()[0].cells, 16384);
    EXPECT_EQ(item(4).BinaryDataLength, 0);
    EXPECT_GE(item_list().size(), 5u);

    // A stream of one byte is read as it stands, and the text follows it.
    itemstest::fresh_scene();
    Model one = sample_model();
    one.items.resize(4);
    one.documentation = "x";
    one.items[3].data = {0x07};
    ASSERT_EQ(read(write(one)), 0);
    EXPECT_EQ(item(4).BinaryDataLength, 1);
    ASSERT_FALSE(item(4).BinaryData.empty());
    EXPECT_EQ(item(4).BinaryData[0], 0x07);
    EXPECT_EQ(modelfiles::model_file_state().documentation, "x");

    // An empty item last, nothing after it: its data of 0 bytes is read at the end.
    itemstest::fresh_scene();
    Model bare = sample_model();
    bare.items.resize(5);
    bare.documentation.clear();
    ASSERT_EQ(read(write(bare)), 0) << testing::PrintToString(ui->messages());
    EXPECT_EQ(item(5).BinaryDataLength, 0);

    // A plot scale of 0 becomes 100 over the world scale when that is above 0; one of
    // its own is kept, and so is a plot scale of 0 beside a world scale of 0.
    const struct {
        float plot, world, expected;
    } scales[] = {{0.0f, 0.4f, 250.0f}, {500.0f, 0.4f, 500.0f}, {0.0f, 0.0f, 0.0f}};
    for (const auto& sc : scales) {
        SCOPED_TRACE(sc.plot);
        itemstest::fresh_scene();
        Model scaled = sample_model();
        scaled.plot_scale = sc.plot;
        scaled.world_scale = sc.world;
        ASSERT_EQ(read(write(scaled)), 0);
        EXPECT_FLOAT_EQ(view3d::world_display().PlotScale, sc.expected);
        EXPECT_FLOAT_EQ(view3d::world_display().WorldScale, sc.world);
    }

    // A file of version "1.000" begins with the magic.
    itemstest::fresh_scene();
    Model v1 = sample_model("1.000");
    const std::string bytes = write(v1);
    EXPECT_EQ(bytes.substr(0, 5), "3DBIN");
}

// A large item's data is copied a block of 16 MB at a time, the offset after each
// block reported read, and comes out byte for byte as stored, through the parse
// and through the read of the file, whose pages are given back behind it.
TEST_F(ModelReaderTest, ALargeItemIsCopiedBlockByBlockEachReportedRead) {
    constexpr std::size_t kBlock = std::size_t{16} << 20;
    Model m = sample_model();
    m.documentation.clear();
    std::vector<std::uint8_t>& big = m.items[6].data;  // the patch, slot 7
    big.resize(2 * kBlock + 4097);
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 31 + (i >> 20));
    const std::string bytes = write(m);
    const std::size_t end = bytes.size() - m.items[7].data.size() - m.items[8].data.size();
    const std::size_t start = end - big.size();

    std::vector<std::size_t> reported;
    const auto contents = OpenGL_binary_models::parse_binary_model(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), "big.bin",
        [&](std::size_t offset) { reported.push_back(offset); });
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    std::vector<std::size_t> within;
    for (std::size_t offset : reported)
        if (offset > start && offset <= end) within.push_back(offset);
    EXPECT_EQ(within, (std::vector<std::size_t>{start + kBlock, start + 2 * kBlock, end}));
    EXPECT_EQ(reported.back(), bytes.size());
    ASSERT_EQ(contents.items.size(), 10u);
    EXPECT_TRUE(std::equal(big.begin(), big.end(), contents.items[7].BinaryData.begin(),
                           contents.items[7].BinaryData.end()));

    ASSERT_EQ(read(bytes), 0) << testing::PrintToString(ui->messages());
    EXPECT_EQ(item(7).BinaryDataLength, static_cast<std::int32_t>(big.size()));
    EXPECT_TRUE(std::equal(big.begin(), big.end(), item(7).BinaryData.begin(), item(7).BinaryData.end()));
    EXPECT_EQ(std::vector<std::uint8_t>(item(8).BinaryData.begin(), item(8).BinaryData.begin() + item(8).BinaryDataLength),
              m.items[7].data);
}

// Files the reader refuses, each with its message; the model stays as it was.
TEST_F(ModelReaderTest, RefusedFilesLeaveTheModelUntouched) {
    ASSERT_EQ(read(write(sample_model())), 0);
    const Snapshot before = snapshot(*tree);
    const std::string good = write(sample_model());

    auto with = [&](auto change) {
        Model m = sample_model();
        change(m);
        return write(m);
    };
    const std::string corrupt = OpenGL_binary_models::kCorruptFile;
    const std::string format = OpenGL_binary_models::kNotAModelFile;
    const std::string items = OpenGL_binary_models::kCorruptItemList;
    const std::string cut = std::string(OpenGL_binary_models::kReadErrorPrefix) + OpenGL_binary_models::kFileIsCorrupted;
    struct Case {
        const char* name;
        std::string bytes;
        std::string message;  // the start of the message shown
    };
    std::string cut_in_data = good.substr(0, good.size() - sample_model().documentation.size() - 10);
    const Case cases[] = {
        {"a text file", "This is a text file dropped on the window.\r\n", format},
        {"an empty file", "", format},
        {"wrong magic", "2.0063DBIM" + good.substr(10), format},
        {"unknown later version", "2.007" + good.substr(5), "The specified binary file has the version \"2.007\""},
        {"not a version", "abcde" + good.substr(5), "The specified binary file has the version \"abcde\""},
        {"x cells above 16384", with([](Model& m) { m.axes[0].cells = 16385; }), corrupt},
        {"negative z cells", with([](Model& m) { m.axes[2].cells = -1; }), corrupt},
        {"item length beyond the file", with([](Model& m) { m.items[8].length = 1 << 30; }), items},
        {"last item's data past the end",
         with([](Model& m) { m.items[8].length = static_cast<std::int32_t>(m.items[8].data.size()) + 100; }), cut},
        {"item data cut", cut_in_data, cut},
        {"parent beyond the list", with([](Model& m) { m.items[6].parent = 99; }), items},
        {"transparency out of range", with([](Model& m) { m.items[6].transparency = 7.0f; }), items},
        {"a NaN world scale", with([](Model& m) { m.world_scale = std::nanf(""); }), corrupt},
        {"a negative world scale", with([](Model& m) { m.world_scale = -0.1f; }), corrupt},
        {"an infinite origin", with([](Model& m) { m.origin[1] = INFINITY; }), corrupt},
        {"a NaN limit", with([](Model& m) { m.maximum[2] = std::nanf(""); }), corrupt},
        {"an infinite centre", with([](Model& m) { m.centre[0] = -INFINITY; }), corrupt},
        {"a negative view distance", with([](Model& m) { m.view_distance = -250.0f; }), corrupt},
        {"a NaN mesh node", with([](Model& m) { m.axes[0].nodes[1] = std::nan(""); }), corrupt},
        // Cut 120 bytes into a 148-byte x axis: the earlier mesh layout (84 bytes in
        // all) would fit in what is left, but only a y count of 0 lets it be tried.
        {"cut inside the x-axis nodes",
         with([](Model& m) { m.axes[0] = {16, 0, 0, std::vector<double>(17, 0.0)}; }).substr(0, 10 + 96 + 104 + 120),
         cut + ": the file ends inside its frame mesh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui->calls.clear();
        EXPECT_EQ(read(c.bytes), -1);
        ASSERT_FALSE(ui->messages().empty());
        EXPECT_EQ(ui->messages().back().rfind(c.message, 0), 0u) << ui->messages().back();
        EXPECT_TRUE(snapshot(*tree) == before);
        EXPECT_EQ(output_transform().active, 0);
    }
}

TEST_F(ModelReaderTest, AbsurdCountsAreRefusedBeforeAnythingIsAllocated) {
    ASSERT_EQ(read(write(sample_model())), 0);
    const Snapshot before = snapshot(*tree);
    std::string bytes = write(sample_model());
    // The item count sits after the frame, transform, mesh, lights and reserved values.
    const std::size_t count_at = 10 + 96 + 104 + (12 + 8 * 5) + (12 + 8 * 3) + (12 + 8 * 4) + 16 + 4 + 8;
    for (const std::int32_t count : {2147483647, -5, 100000}) {
        std::memcpy(bytes.data() + count_at, &count, 4);
        ui->calls.clear();
        EXPECT_EQ(read(bytes), -1);
        EXPECT_EQ(ui->messages().back(), OpenGL_binary_models::kCorruptItemList);
        EXPECT_TRUE(snapshot(*tree) == before);
    }
    const std::int32_t reserved = 1 << 28;
    std::memcpy(bytes.data() + count_at - 12, &reserved, 4);
    EXPECT_EQ(read(bytes), -1);
    EXPECT_EQ(ui->messages().back(), OpenGL_binary_models::kCorruptFile);
}

// A file cut anywhere before the end of its last data block is refused, whatever
// section the cut falls in, and the model in memory is untouched.
TEST_F(ModelReaderTest, AFileCutAtAnyByteIsRefused) {
    ASSERT_EQ(read(write(sample_model())), 0);
    const Snapshot before = snapshot(*tree);
    const Model m = sample_model();
    const std::string whole = write(m);
    const std::size_t data_end = whole.size() - m.documentation.size();
    for (std::size_t cut = 0; cut < data_end; ++cut) {
        ui->calls.clear();
        ASSERT_EQ(read(whole.substr(0, cut)), -1) << "cut at " << cut;
        ASSERT_EQ(ui->messages().size(), 1u) << "cut at " << cut;
        ASSERT_TRUE(snapshot(*tree) == before) << "cut at " << cut;
    }
}

TEST_F(ModelReaderTest, AMissingFileOrAFolderIsAReadError) {
    std::int32_t status = 0;
    read_binary_model(folder.file("none.bin"), 0, item_list(), *tree, nullptr, status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(ui->messages().back(),
              std::string(OpenGL_binary_models::kReadErrorPrefix) + "No such file or directory");
    read_binary_model(folder.path().string(), 0, item_list(), *tree, nullptr, status);
    EXPECT_EQ(status, -1);
}

// An append keeps the model's frame and brings the file's records into it.
TEST_F(ModelReaderTest, AppendingAFileOfAnotherFrameRewritesItsRecordsIntoTheCurrentOne) {
    // The vertical offset between the origins: a number shifts z by it times the world
    // scale; a cancel, a blank or a text that is no number leaves z as computed.
    const struct {
        std::optional<std::string> answer;
        float z;
    } cases[] = {{std::string("10"), 6.0f + 1.0f + 10.0f},
                 {std::nullopt, 6.0f + 10.0f},
                 {std::string(""), 6.0f + 10.0f},
                 {std::string("ten"), 6.0f + 10.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer ? "\"" + *c.answer + "\"" : std::string("cancelled"));
        ui->calls.clear();
        ASSERT_EQ(read(write(sample_model())), 0);
        const view3d::WorldDisplay frame = view3d::world_display();
        Model other = sample_model();
        other.world_scale = 0.05f;  // half the current scale: every display value doubles
        other.centre = {0.0f, 0.0f, 0.0f};
        other.origin = {1000.0f, 2000.0f, 0.0f};
        ui->plan_input(c.answer);
        ASSERT_EQ(read(write(other), 1), 0) << testing::PrintToString(ui->messages());
        ASSERT_EQ(ui->calls_of(platform::ScriptedUiServices::Kind::InputBox).size(), 1u);
        EXPECT_EQ(ui->calls_of(platform::ScriptedUiServices::Kind::InputBox)[0].prompt,
                  OpenGL_binary_models::kVerticalOffsetPrompt);
        EXPECT_EQ(view3d::world_display().WorldScale, frame.WorldScale);

        const ThreeD_Graphic_Item& markers = OpenGL_display_list::state().append_buffer.at(8);
        base::ByteReader in(std::span<const std::uint8_t>(markers.BinaryData.data(), markers.BinaryDataLength));
        in.skip(2 + 14 + 2);  // kind, colour record, marker code
        // x: 1 x 2 - 0 + 0; y: 2 x 2 - 5; z: 3 x 2 (+ 10 x 0.1) + 10; sizes doubled.
        EXPECT_FLOAT_EQ(in.f32(), 2.0f);
        EXPECT_FLOAT_EQ(in.f32(), -1.0f);
        EXPECT_FLOAT_EQ(in.f32(), c.z);
        EXPECT_FLOAT_EQ(in.f32(), 2.0f);
        EXPECT_EQ(output_transform().active, 0);
        // The main list is the model's own.
        EXPECT_EQ(item_list().size(), 10u);
    }
}

} // namespace
