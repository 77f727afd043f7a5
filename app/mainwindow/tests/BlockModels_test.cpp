// The main window's block-model entries on an opened model: the model's mesh
// companion in its extended form (padding, trailer, topography), File > "Read Body
// file" drawing closed layer and box shells on it, "Define Rock Types" and the VPmg
// window of block-model modelling nodes.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "app/blockmodel/Form_VPMG_model.h"
#include "app/blockmodel/Form_rock_properties.h"
#include "app/blockmodel/Module_UBC_model_defs.h"
#include "app/graphics/tests/TestPictures.h"
#include "app/mainwindow/tests/MainWindowTestSupport.h"
#include "app/modelfiles/tests/ModelFileFixtures.h"
#include "testsupport/ModalDialogDriver.h"

namespace {

using namespace mainwindow_test;
using Module_UBC_model_defs::state;

// A mesh of 12 x 10 x 8 cells over the model's extent, with two padding cells at each plan end, 2 air
// cells, and a sloping topography.
std::string companion() {
    std::string text = "12 10 8\n500 1500 100\n200 100 8*50 100 200\n200 100 6*50 100 200\n2*20 6*25\n"
                       "Mesh format: 5\nNumber of air cells: 2\nTopography\n";
    for (int j = 0; j <= 10; ++j) {
        for (int i = 0; i <= 12; ++i) text += std::to_string(60 + 2 * i + j) + " ";
        text += "\n";
    }
    return text;
}

std::int32_t item_named(const std::string& name) {
    auto& list = OpenGL_display_list::item_list();
    for (std::int32_t i = 1; i < static_cast<std::int32_t>(list.size()); ++i)
        if (list[static_cast<std::size_t>(i)].ChildOf >= 0 && base::Trim(list[static_cast<std::size_t>(i)].Name) == name)
            return i;
    return 0;
}

class BlockModels : public StartedProgramTest {
protected:
    void SetUp() override {
        StartedProgramTest::SetUp();
        state() = Module_UBC_model_defs::State{};
        work.write("model.msh", companion());
        form = &start("");
        // File > Open Model loads the model and then its mesh companion beside it.
        ui->plan_open_file({true, work.write("model.bin", modelfixture::write(modelfixture::sample_model())), 1});
        form->menu_read_binary_model[0]->trigger();
        form->resize(1200, 900);
        form->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        StartedProgramTest::TearDown();
        state() = Module_UBC_model_defs::State{};
    }
    frmOpenGL* form = nullptr;
};

TEST_F(BlockModels, TheExtendedCompanionLoadsWithPaddingAndTopography) {
    const auto& mesh = state().UBCMesh;
    ASSERT_EQ(state().mesh_loaded, 1) << testing::PrintToString(ui->messages());
    EXPECT_EQ(mesh.nx, 12);
    EXPECT_EQ(mesh.clip_cells[Module_UBC_model_defs::kPadXLow], 2) << "200 and 100 outside cells of 50";
    EXPECT_EQ(mesh.clip_cells[Module_UBC_model_defs::kPadYHigh], 2);
    EXPECT_EQ(mesh.min_core_dx, 50.0);
    EXPECT_EQ(mesh.air_cells, 2);
    EXPECT_TRUE(mesh.has_topography);
    EXPECT_EQ(mesh.topo_drape, 1);
    EXPECT_EQ(mesh.topography(13, 11), 60.0f + 24 + 10);
    EXPECT_GT(mesh.centres_x(1), 0.0) << "the centres the iso-surface needs are computed";
}

TEST_F(BlockModels, ReadBodyFileDrawsLayersAndBodies) {
    const std::string bodies = work.write("bodies.lst",
                                          "6, \"Layers\", \"test\"\n1\n1\n2\n3\n3\n3\n3\n"
                                          "\"Box\", 0, 2.5, 0, 0, 1000, 1900, 0, 200, 200, 40\n"
                                          "\"Sphere\", 1, 1.5, 0, 0, 1100, 2000, -20, 60, 60, 30\n"
                                          "\"Rod\", 2, 3, 0, 0, 1000, 2000, -40, 50, 20, 80\n");
    ui->plan_open_file({true, bodies, 1});
    form->menu_read_body_defintions[0]->trigger();
    EXPECT_TRUE(ui->messages().empty()) << testing::PrintToString(ui->messages());
    const std::int32_t group = item_named("bodies");
    ASSERT_GT(group, 0);
    for (const char* name : {"Layer 1", "Layer 2", "Layer 3", "Box", "Sphere", "Rod"}) {
        const std::int32_t item = item_named(name);
        ASSERT_GT(item, 0) << name;
        const ThreeD_Graphic_Item& it = OpenGL_display_list::item(item);
        EXPECT_EQ(it.ChildOf, group) << name;
        EXPECT_GT(it.BinaryDataLength, 5) << name;
    }
    EXPECT_EQ(item_named("Layer 4"), 0) << "six earth layers of values 1 1 2 3 3 3: three runs";
    EXPECT_EQ(OpenGL_display_list::item(item_named("Layer 1")).Type, 1012);
    EXPECT_FLOAT_EQ(OpenGL_display_list::item(item_named("Layer 1")).Transparency, 0.3f);
    EXPECT_EQ(OpenGL_display_list::item(item_named("Box")).Type, 1020);
    EXPECT_NE(OpenGL_display_list::item(item_named("Layer 1")).RGB, OpenGL_display_list::item(item_named("Layer 3")).RGB);
    EXPECT_EQ(program::state().busy_flag, program::kFalse);
    const QImage picture = view_picture();
    EXPECT_TRUE(graphics_test::save_picture(picture, "block_model_bodies.png"));

    // A second run rebuilds the same items in place.
    const std::int32_t layer = item_named("Layer 2");
    ui->plan_open_file({true, bodies, 1});
    form->menu_read_body_defintions[1]->trigger();
    EXPECT_EQ(item_named("Layer 2"), layer);
}

// Each layer's shell stands on the mesh's own levels: below the two air cells of
// 20 (top 100) the earth cells are 25 deep, so the runs 1 1 | 2 | 3 3 3 are 50, 25
// and 75 thick (a hair less) over every node of the core, both faces raised by the
// topography alike, and each layer's bottom is the next one's top.
TEST_F(BlockModels, ReadBodyFileStandsEachLayerOnItsMeshLevels) {
    ui->plan_open_file({true, work.write("layers.lst", "6, \"Layers\", \"test\"\n1\n1\n2\n3\n3\n3\n0\n"), 1});
    form->menu_read_body_defintions[0]->trigger();
    ASSERT_TRUE(ui->messages().empty()) << testing::PrintToString(ui->messages());
    const view3d::WorldDisplay& w = view3d::world_display();
    const double metre = std::fabs(view3d::display_coordinate(w, 2, 1.0) - view3d::display_coordinate(w, 2, 0.0));
    const struct {
        const char* name;
        double thickness;
    } layers[] = {{"Layer 1", 50}, {"Layer 2", 25}, {"Layer 3", 75}};
    std::vector<float> bottom_above;  // the bottom face of the layer above, node by node
    for (const auto& layer : layers) {
        const std::int32_t slot = item_named(layer.name);
        ASSERT_GT(slot, 0) << layer.name;
        const auto& data = OpenGL_display_list::item(slot).BinaryData;
        // After the item's type, the shell's vertex array: code, normals flag, colour
        // mode, vertex and face counts, the vertices (the top face's, then the bottom's).
        ASSERT_GE(data.size(), 18u) << layer.name;
        std::int16_t code = 0;
        std::memcpy(&code, data.data() + 2, 2);
        ASSERT_EQ(code, 504) << layer.name;
        std::int32_t vertices = 0;
        std::memcpy(&vertices, data.data() + 10, 4);
        ASSERT_GE(data.size(), 18u + 12u * static_cast<std::size_t>(vertices)) << layer.name;
        ASSERT_EQ(vertices % 2, 0) << layer.name;
        ASSERT_GE(vertices, 8) << layer.name;
        const auto z = [&data](std::int32_t k) {
            float v = 0;
            std::memcpy(&v, data.data() + 18 + 12 * static_cast<std::size_t>(k) + 8, 4);
            return v;
        };
        const std::int32_t face = vertices / 2;
        // Each face is set a hair inside its level, so that two layers' faces never
        // lie in one plane.
        for (std::int32_t k = 0; k < face; ++k) {
            const double thickness = z(k) - z(k + face);
            EXPECT_LT(thickness, layer.thickness * metre) << layer.name << " node " << k;
            EXPECT_GT(thickness, (layer.thickness - 0.5) * metre) << layer.name << " node " << k;
            if (bottom_above.empty()) continue;
            const double gap = bottom_above[static_cast<std::size_t>(k)] - z(k);
            EXPECT_GT(gap, 0.0) << layer.name << " node " << k;
            EXPECT_LT(gap, 0.5 * metre) << layer.name << " node " << k;
        }
        bottom_above.clear();
        for (std::int32_t k = face; k < vertices; ++k) bottom_above.push_back(z(k));
    }
}

// Which bodies are made: a box needs a size on every axis; a sphere or rod is made
// only with its centre inside the core of the mesh (x 800..1200, y 1800..2100, z
// from the core's top down to its bottom), its edges included. A sphere's
// record sits at its centre as the view shows it.
TEST_F(BlockModels, ReadBodyFileMakesOnlyBodiesWithSizeAndInsideTheCore) {
    const std::string bodies = work.write("edges.lst",
                                          "6, \"Layers\", \"test\"\n1\n1\n2\n3\n3\n3\n9\n"
                                          "\"Flat\", 0, 2.5, 0, 0, 1000, 1900, 0, 200, 200, 0\n"
                                          "\"Thin\", 0, 2.5, 0, 0, 1000, 1900, 0, 200, 0, 40\n"
                                          "\"South edge\", 1, 1.5, 0, 0, 1100, 1800, -20, 60, 60, 30\n"
                                          "\"West edge\", 1, 1.5, 0, 0, 800, 2000, -20, 60, 60, 30\n"
                                          "\"Outside west\", 1, 1.5, 0, 0, 799, 2000, -20, 60, 60, 30\n"
                                          "\"Outside north\", 1, 1.5, 0, 0, 1100, 2101, -20, 60, 60, 30\n"
                                          "\"Too deep\", 1, 1.5, 0, 0, 1100, 2000, -500, 60, 60, 30\n"
                                          "\"Too high\", 2, 1.5, 0, 0, 1100, 2000, 500, 60, 60, 30\n"
                                          "\"Inside\", 1, 1.5, 0, 0, 1100, 2000, -20, 60, 60, 30\n");
    ui->plan_open_file({true, bodies, 1});
    form->menu_read_body_defintions[2]->trigger();
    EXPECT_TRUE(ui->messages().empty()) << testing::PrintToString(ui->messages());
    const struct {
        const char* name;
        bool made;
    } cases[] = {{"Flat", false},         {"Thin", false},          {"South edge", true},
                 {"West edge", true},     {"Outside west", false},  {"Outside north", false},
                 {"Too deep", false},     {"Too high", false},      {"Inside", true}};
    for (const auto& c : cases) EXPECT_EQ(item_named(c.name) > 0, c.made) << c.name;

    const std::int32_t inside = item_named("Inside");
    ASSERT_GT(inside, 0);
    const ThreeD_Graphic_Item& it = OpenGL_display_list::item(inside);
    ASSERT_GE(it.BinaryData.size(), 14u);
    std::int16_t code = 0;
    std::memcpy(&code, it.BinaryData.data(), 2);
    EXPECT_EQ(code, 206);
    const view3d::WorldDisplay& w = view3d::world_display();
    const double expected[3] = {view3d::display_coordinate(w, 0, 1100), view3d::display_coordinate(w, 1, 2000),
                                view3d::display_coordinate(w, 2, -20)};
    for (int k = 0; k < 3; ++k) {
        float v = 0;
        std::memcpy(&v, it.BinaryData.data() + 2 + 4 * k, 4);
        EXPECT_NEAR(v, expected[k], 1e-3) << "axis " << k;
    }
}

TEST_F(BlockModels, ReadBodyFileRefusals) {
    const std::string bodies = work.write("broken.lst", "4, a, b\n1\n2\n");
    ui->plan_open_file({true, bodies, 1});
    form->menu_read_body_defintions[0]->trigger();
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0], "An error occurred while displaying the body defintions: the file ends before its counts are read");
    EXPECT_EQ(program::state().busy_flag, program::kFalse);

    state().mesh_loaded = 0;
    form->menu_read_body_defintions[1]->trigger();
    EXPECT_EQ(ui->messages().back(), "You need to load the mesh file in order to display the layers");
    ui->plan_open_file({true, bodies, 1});
    form->menu_read_body_defintions[2]->trigger();
    EXPECT_EQ(ui->messages().back(), "An error occurred while displaying the body defintions: no block-model mesh is loaded");
}

TEST_F(BlockModels, DefineRockTypesAndTheVPmgWindow) {
    QAction* entry = nullptr;
    for (QAction* top : form->menuBar()->actions())
        if (top->menu() && top->text() == "&Interpretation")
            for (QAction* a : top->menu()->actions())
                if (a->text() == "Define Rock Types") entry = a;
    ASSERT_NE(entry, nullptr);
    testsupport::when_modal_opens<Form_rock_properties>([](Form_rock_properties& f) { f.Command_done_Click(); },
                                                        "the rock-type editor");
    entry->trigger();

    form->open_vpmg_model_window();
    QApplication::processEvents();
    Form_VPMG_model* window = form->findChild<Form_VPMG_model*>();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isModal());
    window->close();
    QApplication::processEvents();
}

} // namespace
