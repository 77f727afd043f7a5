// Mesh loading: the kinds of mesh file the loader tells apart, the two-axis block
// mesh, the node-list mesh with air, sea and earth cells, and the inversion
// meshes' coordinate dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>

#include <string>

#include "app/blockmodel/Module_UBC_model_defs.h"
#include "app/foundation/Form_utility_edit_control.h"
#include "platform/ScriptedUiServices.h"
#include "testsupport/ModalDialogDriver.h"
#include "testsupport/TempDir.h"

namespace {

using namespace Module_UBC_model_defs;

// Writes small mesh texts to a temporary folder, loads them through the global state and checks
// the resulting mesh, or the status and message of a load that fails. The load helper stores the
// file's path in the state, calls the loader and returns its status; the mesh is then read back
// from the same state. That state is cleared around each test, but several loads inside one test
// share it and the growing message list. Such tests therefore compare the message count with the
// one before the load, or look at the last message.
class MeshLoading : public ::testing::Test {
protected:
    void SetUp() override { state() = State{}; }
    void TearDown() override { state() = State{}; }
    std::int32_t load(const std::string& text) {
        state().mesh_file = folder.write("mesh.msh", text);
        // A start value that stands out, so a test can tell when the loader returned without
        // setting a status.
        std::int32_t status = 99;
        load_model_mesh(status);
        return status;
    }
    UBCMeshDefinition& mesh() { return state().UBCMesh; }

    testsupport::TempDir folder;
    platform::ScopedScriptedUi ui;
};

TEST_F(MeshLoading, TwoAxisBlockMesh) {
    // Each axis gives its block count and then its blocks; the first has start, end and cells, and
    // later ones start where the previous one ended. In x, 0 to 100 in 10 cells and on to 300 in
    // 20 cells make 30 cells of width 10. Comments and empty lines between blocks are skipped.
    ASSERT_EQ(load("2 ! blocks along x\n0 100 10\n# a comment\n300 20\n\n1\n0 50 5\n"), 0);
    EXPECT_EQ(state().mesh_loaded, 1);
    EXPECT_EQ(mesh().format_code, kPlainMesh);
    EXPECT_EQ(mesh().nx, 30);
    EXPECT_EQ(mesh().widths_x(1), 10.0);
    EXPECT_EQ(mesh().widths_x(30), 10.0);
    EXPECT_EQ(mesh().x0, 0.0);
    EXPECT_EQ(mesh().nodes_x(31), 300.0);
    EXPECT_EQ(mesh().nz, 5);
    // The second axis is a depth: five cells of 10 go down from 0, so the last node is at -50.
    EXPECT_EQ(mesh().nodes_z(6), -50.0);
    // The file has no y axis, so the loader supplies three cells centred on 0, from -150 to 150.
    EXPECT_EQ(mesh().ny, 3);
    EXPECT_EQ(mesh().nodes_y(1), -150.0);
    EXPECT_EQ(mesh().nodes_y(4), 150.0);
    EXPECT_TRUE(ui->messages().empty());

    // One block of one cell along each axis is a mesh of one column of one cell.
    ASSERT_EQ(load("1\n0 50 1\n1\n0 5 1\n"), 0);
    EXPECT_EQ(mesh().nx, 1);
    EXPECT_EQ(mesh().nz, 1);
    EXPECT_EQ(mesh().nodes_x(2), 50.0);
    EXPECT_EQ(mesh().nodes_z(2), -5.0);
    EXPECT_TRUE(ui->messages().empty());
}

TEST_F(MeshLoading, BadBlockMeshes) {
    struct Case {
        const char* text;
        const char* message;
    };
    // In order: a block ending at 50 before its start at 100, a block of no cells, two blocks
    // declared but one given, and an axis with more cells than the limit. The first two quote the
    // offending line, the others give a reason.
    const Case cases[] = {
        {"1\n100 50 5\n1\n0 5 1\n", "The mesh line is invalid : 100 50 5"},
        {"1\n0 50 0\n1\n0 5 1\n", "The mesh line is invalid : 0 50 0"},
        {"2\n0 50 5\n", "An error occurred while reading the mesh file : \rthe file ends before a block line"},
        {"1\n0 50 70000\n1\n0 50 5\n", "An error occurred while reading the mesh file : \ra block mesh axis holds more than 64384 cells"},
    };
    for (const Case& c : cases) {
        const std::size_t before = ui->messages().size();
        EXPECT_EQ(load(c.text), -1) << c.text;
        EXPECT_EQ(state().mesh_loaded, 0);
        ASSERT_EQ(ui->messages().size(), before + 1);
        EXPECT_EQ(ui->messages().back(), c.message);
    }
}

TEST_F(MeshLoading, NodeFormUbcMesh) {
    // The second line counts nodes, one more than the cells on each axis. In "0 30*10" the axis
    // starts at 0 and has 30 widths of 10, which puts node 31 at 300.
    std::string text = "! number of grid nodes in x y z\n31,41,21\n0 30*10\n0 40*10\n0 20*5\n";
    ASSERT_EQ(load(text), 0);
    EXPECT_EQ(mesh().nx, 30);
    EXPECT_EQ(mesh().ny, 40);
    EXPECT_EQ(mesh().nz, 20);
    EXPECT_EQ(mesh().nodes_x(31), 300.0);
}

TEST_F(MeshLoading, VoxetsAndVtkFilesAreNotRead) {
    // The helper's start value comes back: for these kinds of file the loader sets no status,
    // loads no mesh and shows no message.
    EXPECT_EQ(load("GOCAD Voxet 1\nHEADER {\n"), 99);
    EXPECT_EQ(load("# vtk DataFile Version 3.0\nmodel\n"), 99);
    EXPECT_EQ(state().mesh_loaded, 0);
    EXPECT_TRUE(ui->messages().empty());
}

TEST_F(MeshLoading, NodeListMesh) {
    // 3 x 2 cells, 1 earth, 1 sea and 5 air cells.
    std::string text = "Node-list mesh\nNumber of north, east, earth, sea, air\n2 3 1 1 5\nEarth cells\n30\n"
                       "Sea cells\n20\nAir cells\n10, 20, 40, 80, 160\nNodes\n";
    // 2 by 3 cells need 3 by 4 plan nodes, with east changing fastest. The third number is a
    // depth, so 10 places the ground at -10.
    for (double north : {0.0, 50.0, 100.0})
        for (double east : {0.0, 100.0, 200.0, 300.0})
            text += std::to_string(north) + " " + std::to_string(east) + " 10\n";
    ASSERT_EQ(load(text), 0);
    EXPECT_EQ(mesh().format_code, kNodeListMesh);
    EXPECT_EQ(mesh().nx, 3);
    EXPECT_EQ(mesh().ny, 2);
    // Layers count from the top: five air cells, the sea cell, then the earth cell. The air list
    // runs upwards from the ground, so it is stored reversed, with 160 in layer 1 and 10 in layer
    // 5.
    EXPECT_EQ(mesh().nz, 7);
    EXPECT_EQ(mesh().widths_x(2), 100.0);
    EXPECT_EQ(mesh().widths_y(2), 50.0);
    EXPECT_EQ(mesh().widths_z(5), 10.0) << "the first air value is the lowest air cell";
    EXPECT_EQ(mesh().widths_z(1), 160.0);
    EXPECT_EQ(mesh().nodes_z(7), -10.0) << "the top of the earth cells is the mean ground";
    EXPECT_EQ(mesh().drape_reference, -10.0f);
    // The top lies above the ground by the sea cell of 20 and the air cells, 10 + 20 + 40 + 80 +
    // 160 = 310.
    EXPECT_EQ(mesh().z0, -10.0 + 20 + 310);
    EXPECT_EQ(mesh().topography(4, 3), -10.0f);
    EXPECT_EQ(mesh().clip_cells[kPadZTop], 5);
    EXPECT_EQ(mesh().topo_drape, 0) << "a flat ground has no relief";
}

TEST_F(MeshLoading, NodeListMeshFaults) {
    const std::string head = "N\nNumber of north\n1 1 1 0 1\nEarth\n";
    struct Case {
        std::string text;
        const char* message;
    };
    // The last two cases concern the plan nodes: one cell needs four. The first has only two node
    // lines; the second has four, but they lie on a diagonal and so form no 2 by 2 grid.
    const Case cases[] = {
        {head + "abc\n", "The earth mesh cell value is invalid : abc"},
        {head + "-2\n", "The earth mesh cell value is not positive : -2"},
        {head + "5\nSea\nAir\nx\n", "The air mesh cell value is invalid : x"},
        {head + "5\nSea\nAir\n7\nNodes\n0 0 1\n0 1 1\n", "An error occurred while reading the mesh file : \rthe node lines end early"},
        {"N\nNumber of north\n1 1 1 0 0\nEarth\n5\nS\nA\nNodes\n0 0 1\n1 1 1\n2 2 1\n3 3 1\n",
         "An error occurred while reading the mesh file : \rthe node lines do not form a grid of plan nodes"},
    };
    for (const Case& c : cases) {
        const std::size_t before = ui->messages().size();
        EXPECT_EQ(load(c.text), -1) << c.text;
        ASSERT_EQ(ui->messages().size(), before + 1) << c.text;
        EXPECT_EQ(ui->messages().back(), c.message);
    }
}

TEST_F(MeshLoading, InversionMeshAsksTheCoordinateOptions) {
    // The handler is set before the load because the dialog opens inside that call. Rejecting it
    // makes the load return -1 with the cancelled message.
    testsupport::when_modal_opens<Form_utility_edit_control>(
        [](Form_utility_edit_control& dialog) {
            EXPECT_EQ(dialog.windowTitle().toStdString(), "Pellindor coordinate Option");
            dialog.reject();
        },
        "the coordinate dialog");
    EXPECT_EQ(load("Inversion model\n21 31\n0 0\n"), -1);
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0], "The inversion input has been cancelled");

    // A count that is not a number gives the format message instead of the cancelled one.
    EXPECT_EQ(load("Inversion model\nx 31\n"), -1);
    EXPECT_EQ(ui->messages().back(), "The format of the mesh file is invalid");
}

TEST_F(MeshLoading, AMissingFileOrNoNameBuildsNoMesh) {
    std::int32_t status = 5;
    load_model_mesh(status);
    // With no file name the loader returns early and leaves the caller's status as it was.
    EXPECT_EQ(status, 5);
    state().mesh_file = folder.file("none.msh");
    load_model_mesh(status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(ui->messages().back().rfind("An error occurred while reading the mesh file : \r", 0), 0u);
}

TEST_F(MeshLoading, PlainMeshWithTrailerComputesPaddingAndRelief) {
    std::string text = "10 1 2\n0 0 500\n800 400 200 100 100 100 100 200 400 800\n10\n2*10\nMesh format: 5\nTopography\n";
    // 10 by 1 cells have 11 by 2 nodes, so the topography needs 22 values; they rise from 400 to
    // 410 along x.
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 11; ++i) text += std::to_string(400 + i) + " ";
    ASSERT_EQ(load(text + "\n"), 0);
    EXPECT_EQ(mesh().clip_cells[kPadXLow], 4);
    EXPECT_EQ(mesh().clip_cells[kPadXHigh], 4);
    // The top of 500 given in the file does not stay in z0, which loads as 0.
    EXPECT_EQ(mesh().z0, 0.0);
    EXPECT_EQ(mesh().topo_drape, 1);
    EXPECT_EQ(mesh().drape_reference, 0.0f);
    EXPECT_EQ(mesh().drape_top, 400.0f) << "no drape line: the drape starts at the lowest topography";
    // Two layers of 10 below the drape top of 400 put its base at 380.
    EXPECT_EQ(mesh().drape_base, 380.0f);
    EXPECT_DOUBLE_EQ(mesh().centres_x(1), 400.0);
}

} // namespace
