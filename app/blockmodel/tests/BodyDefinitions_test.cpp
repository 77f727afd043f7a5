// Bodies on the block-model mesh: the layer shell's nodes, faces and closure, the
// extended model definition file, layer runs and colour positions.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <utility>

#include "app/blockmodel/Module_UBC_model_defs.h"
#include "app/blockmodel/UBC_body_definitions.h"
#include "app/scene/WorldDisplay.h"
#include "platform/ScriptedUiServices.h"

namespace {

using namespace Module_UBC_model_defs;

// Checks the closed shell built around a layer of the block mesh, the reader of body files with
// the runs of equal layers, and the colour position of a value. The shell tests share the global
// state: the fixture clears it and stores a mesh of 5 by 4 by 3 cells, from which the shell
// functions take their nodes. A shell is first built for a plan range and then given its heights;
// its volume and vertex heights mean something only after both steps. The file and colour tests
// use no mesh and stand outside the fixture.
class LayerShellOnMesh : public ::testing::Test {
protected:
    void SetUp() override {
        state() = State{};
        view3d::reset_view_state();
        make_mesh({10, 10, 10, 10, 10}, {10, 10, 10, 10});
    }
    void TearDown() override {
        state() = State{};
        view3d::reset_view_state();
    }
    // Replaces the mesh in the global state, so a test may call it again for another grid. The
    // counts come before the allocation that sizes the arrays, and the widths and origin before
    // the nodes are computed. With the default widths the x nodes run from 100 to 150 and the y
    // nodes from 200 to 240.
    void make_mesh(const std::vector<double>& dx, const std::vector<double>& dy) {
        UBCMeshDefinition& m = state().UBCMesh;
        m = UBCMeshDefinition{};
        m.nx = static_cast<std::int32_t>(dx.size());
        m.ny = static_cast<std::int32_t>(dy.size());
        m.nz = 3;
        allocate_mesh_arrays(m);
        for (std::size_t i = 0; i < dx.size(); ++i) m.widths_x(static_cast<std::int32_t>(i + 1)) = dx[i];
        for (std::size_t j = 0; j < dy.size(); ++j) m.widths_y(static_cast<std::int32_t>(j + 1)) = dy[j];
        for (int k = 1; k <= 3; ++k) m.widths_z(k) = 5;
        m.x0 = 100;
        m.y0 = 200;
        compute_mesh_nodes(m);
        state().mesh_loaded = 1;
    }
    platform::ScopedScriptedUi ui;
};

// Each edge of a closed, consistently wound shell occurs once in each direction;
// the signed volume (divergence theorem) of an outward-facing shell is positive.
void expect_closed(const LayerShell& shell, double volume) {
    // The key is a directed pair of vertex indices, so the same edge walked the other way is a
    // separate entry.
    std::map<std::pair<int, int>, int> edges;
    double six_v = 0;
    auto vert = [&](int k) {
        return std::array<double, 3>{shell.vertices[3 * k], shell.vertices[3 * k + 1], shell.vertices[3 * k + 2]};
    };
    for (int f = 0; f < shell.face_count; ++f) {
        const int* c = &shell.faces[static_cast<std::size_t>(4 * f)];
        for (int e = 0; e < 4; ++e) ++edges[{c[e], c[(e + 1) % 4]}];
        // Splits the quad into triangles 0-1-2 and 0-2-3. Each adds p · (q × r), six times the
        // signed volume of the tetrahedron it forms with the origin.
        for (int t : {1, 2}) {
            const auto p = vert(c[0]), q = vert(c[t]), r = vert(c[t + 1]);
            six_v += p[0] * (q[1] * r[2] - q[2] * r[1]) - p[1] * (q[0] * r[2] - q[2] * r[0]) + p[2] * (q[0] * r[1] - q[1] * r[0]);
        }
    }
    for (const auto& [edge, count] : edges) {
        EXPECT_EQ(count, 1) << edge.first << "-" << edge.second;
        EXPECT_EQ(edges.count({edge.second, edge.first}), 1u) << "edge " << edge.first << "-" << edge.second << " unpaired";
    }
    // The tolerance grows with the size of the shell: for a volume of 14000 it is 14.
    EXPECT_NEAR(six_v / 6, volume, 1e-3 * volume);
}

TEST_F(LayerShellOnMesh, WholeCoreIsClosed) {
    LayerShell shell;
    build_layer_shell(100, 150, 200, 240, shell);
    EXPECT_EQ(shell.a, 6);
    EXPECT_EQ(shell.b, 5);
    EXPECT_EQ(shell.vertex_count, 60);
    // Top and bottom have 5 * 4 quads each, and the sides add two rows of 5 and two of 4, which
    // makes 58.
    EXPECT_EQ(shell.face_count, 2 * 5 * 4 + 2 * 5 + 2 * 4);
    set_shell_heights(shell, 10, 3);
    expect_closed(shell, 50.0 * 40 * 7);
    EXPECT_EQ(shell.vertices[2], 10.0f);
    EXPECT_EQ(shell.vertices[3 * 30 + 2], 3.0f) << "vertex k + ab lies below vertex k";
}

TEST_F(LayerShellOnMesh, RangesAreHeldToTheCore) {
    LayerShell shell;
    // Both ranges lie between two neighbouring nodes, so they span no whole cell and the shell
    // stays empty.
    build_layer_shell(101, 109, 201, 209, shell);
    EXPECT_EQ(shell.a, 1) << "inside one cell";
    EXPECT_EQ(shell.vertex_count, 0);
    EXPECT_EQ(shell.face_count, 0);
    build_layer_shell(-1e6, 1e6, -1e6, 1e6, shell);
    EXPECT_EQ(shell.a, 6);
    EXPECT_EQ(shell.b, 5);
    // Nodes 110, 120 and 130 by nodes 200 and 210 give 6 positions, doubled to 12 vertices for top
    // and bottom.
    build_layer_shell(110, 130, 200, 210, shell);
    EXPECT_EQ(shell.first_x, 2) << "a position on a node takes that node";
    EXPECT_EQ(shell.a, 3);
    EXPECT_EQ(shell.b, 2);
    EXPECT_EQ(shell.vertex_count, 12);
    EXPECT_EQ(shell.face_count, 2 + 2 + 2 + 1 + 2 + 1);
    build_layer_shell(150, 110, 200, 210, shell);
    EXPECT_EQ(shell.vertex_count, 0) << "a reversed range";

    // Four padding cells at each end of the ten leave cells 5 and 6 as the core in x, bounded by
    // nodes 5 to 7.
    make_mesh({80, 40, 20, 10, 10, 10, 10, 20, 40, 80}, {10, 10, 10});
    ASSERT_EQ(state().UBCMesh.clip_cells[kPadXLow], 4);
    build_layer_shell(-1e6, 1e6, -1e6, 1e6, shell);
    EXPECT_EQ(shell.first_x, 5);
    EXPECT_EQ(shell.last_x, 7) << "core nodes 5 to nx - 4 + 1";
}

TEST_F(LayerShellOnMesh, TopographyRaisesTheHeights) {
    UBCMeshDefinition& m = state().UBCMesh;
    m.has_topography = true;
    m.drape_reference = 50;
    // Topography is held per node, not per cell: 5 by 4 cells need 6 by 5 values.
    m.topography.redim({{1, 6}, {1, 5}});
    for (int i = 1; i <= 6; ++i)
        for (int j = 1; j <= 5; ++j) m.topography(i, j) = 50.0f + i;
    m.topography(1, 1) = kMissingTopography;
    LayerShell shell;
    build_layer_shell(100, 150, 200, 240, shell);
    set_shell_heights(shell, 0, -10);
    // Node numbers start at 1 and vertex indices at 0, hence the - 1. At i = 3 the ground is 53,
    // which is 3 above the reference of 50, so the top at 0 rises to 3.
    EXPECT_EQ(shell.vertices[3 * (shell.node_number(3, 2) - 1) + 2], 3.0f);
    EXPECT_EQ(shell.vertices[3 * (shell.node_number(1, 1) - 1) + 2], 0.0f) << "a node without topography is not raised";
}

TEST(BodyFile, LayersAndBodies) {
    const std::string text = "4, \"title\", x\r\n1\r\n1\r\n2\r\n3\r\n2\r\n"
                             "\"Box, one\", 0, 5.5, 0, 0, 125, 220, -5, 20, 20, 6\r\n"
                             "Sphere, 1, -2, 10, 20, 125, 220, -5, 10, 10, 0\r\n";
    BodyFile file;
    std::string error;
    ASSERT_TRUE(read_body_file(text, true, file, error)) << error;
    EXPECT_EQ(file.layer_values, (std::vector<double>{1, 1, 2, 3}));
    ASSERT_EQ(file.bodies.size(), 2u);
    EXPECT_EQ(file.bodies[0].name, "Box, one");
    EXPECT_EQ(file.bodies[0].value, 5.5f);
    EXPECT_EQ(file.bodies[1].kind, 1);
    EXPECT_EQ(file.bodies[1].angle_b, 20.0f);
    EXPECT_EQ(file.bodies[1].dz, 0.0);

    // Neighbouring layers of equal value join into one run, with layers counted from 1: the values
    // 1, 1, 2, 3 give the runs 1-2, 3-3 and 4-4.
    const auto runs = layer_runs(file.layer_values);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].first, 1);
    EXPECT_EQ(runs[0].last, 2);
    EXPECT_EQ(runs[2].first, 4);
    EXPECT_EQ(runs[2].value, 3.0);

    ASSERT_TRUE(read_body_file("2, a, b\n1\n2\n", false, file, error)) << "layers only stops before the bodies";
    EXPECT_FALSE(read_body_file("3, a, b\n1\n2\n", false, file, error));
    EXPECT_EQ(error, "the file ends before its counts are read");
    EXPECT_FALSE(read_body_file("x, a, b\n", false, file, error));
    EXPECT_EQ(error, "\"x\" is not a number");
    EXPECT_FALSE(read_body_file("1, \"a, b\n2\n", false, file, error));
    EXPECT_EQ(error, "a quoted text has no closing quote");
    EXPECT_FALSE(read_body_file("0, a, b\n1000000000\n", true, file, error)) << "a huge body count in a short file";
}

TEST(BodyColours, PositionsOverTheRange) {
    // Values outside the range are held to its ends, so -1 is placed like 0 and 11 like 10.
    EXPECT_EQ(body_colour_position(-1, 0, 10), 0);
    EXPECT_EQ(body_colour_position(11, 0, 10), 4095);
    EXPECT_EQ(body_colour_position(5, 0, 10), 2048);
    EXPECT_EQ(body_colour_position(10, 0, 10), 4095);
    EXPECT_EQ(body_colour_position(3, 3, 3), 0) << "an empty range gives position 0";
}

} // namespace
