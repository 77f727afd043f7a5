// The mesh of the mesh-creation dialog: reading axes, the non-uniform bottom,
// building the padded mesh, and the definitions that are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "app/modelling/Module_inversion_modelling_mesh.h"
#include "base/BasicNumbers.h"

namespace {

using namespace Module_inversion_modelling;
using Module_UBC_model_defs::UBCMeshDefinition;

// Numbers go in as text because read_mesh_axis takes the texts of the dialog's fields, so the
// tests cover parsing as well as the mesh arithmetic.
std::string base_text(double v) { return base::CStr(v); }

// Reads x, y and z into one record through the same call the refusal tests use. The z read also
// fills slot 3: num_cells[3] gets the count of non-uniform cells and min_val[3] the bottom below
// them. The default empty count is accepted and means no such cells. A refused axis fails the test
// but does not stop it, so the record comes back either way.
MeshDefinitionRecord definition(double x0, double x1, double dx, double y0, double y1, double dy, double zbottom,
                                double ztop, double dz, const std::string& k = "", const std::string& m = "1") {
    MeshDefinitionRecord d;
    std::string message;
    EXPECT_TRUE(read_mesh_axis(d, 0, {base_text(x0), base_text(x1), base_text(dx), "", ""}, false, message)) << message;
    EXPECT_TRUE(read_mesh_axis(d, 1, {base_text(y0), base_text(y1), base_text(dy), "", ""}, false, message)) << message;
    EXPECT_TRUE(read_mesh_axis(d, 2, {base_text(zbottom), base_text(ztop), base_text(dz), k, m}, false, message))
        << message;
    return d;
}

// The mesh built from D with padding cells added or not; a refused build fails
// the test with its message and gives nothing.
std::optional<UBCMeshDefinition> built(MeshDefinitionRecord d, std::int32_t padding) {
    // The record is taken by value, so setting the padding flag here leaves the caller's
    // definition unchanged and it can be built again with another setting.
    d.add_padding_cells = padding;
    UBCMeshDefinition mesh;
    std::string message;
    if (determine_modelling_mesh(d, mesh, message)) return mesh;
    // ADD_FAILURE does not end the test, so callers must assert the optional before they use the
    // mesh.
    ADD_FAILURE() << "refused: " << message;
    return std::nullopt;
}

// Copies cells 1 to n of a 1-based mesh array into a 0-based vector that can be compared whole; n
// must not exceed the array's upper bound.
std::vector<double> widths(const BasicArray<double>& a, int n) {
    std::vector<double> out;
    for (int i = 1; i <= n; ++i) out.push_back(a(i));
    return out;
}

TEST(ModellingMesh, PaddedMeshOfTheWorkedExample) {
    // Each side in x and y gets four padding cells of 1, 2, 4 and 8 times the core size. In x that
    // is 100 + 200 + 400 + 800 = 1500 on each side, so 10 core cells become 18 and the first node
    // moves from 0 to -1500. In y it is 50 + 100 + 200 + 400 = 750.
    const auto padded = built(definition(0, 1000, 100, 0, 500, 50, -300, 0, 50), 1);
    ASSERT_TRUE(padded);
    const UBCMeshDefinition& mesh = *padded;
    EXPECT_EQ(mesh.nx, 18);
    EXPECT_EQ(mesh.ny, 18);
    EXPECT_EQ(mesh.nz, 10);
    EXPECT_EQ(widths(mesh.widths_x, 18), (std::vector<double>{800, 400, 200, 100, 100, 100, 100, 100, 100, 100, 100, 100,
                                                                 100, 100, 100, 200, 400, 800}));
    EXPECT_EQ(mesh.nodes_x(1), -1500.0);
    EXPECT_EQ(mesh.nodes_x(5), 0.0) << "the core starts at the minimum";
    EXPECT_EQ(mesh.nodes_y(1), -750.0);
    // Depth is padded at the bottom only: six core cells of 50, then 50, 100, 200 and 400, which
    // takes the bottom from -300 to -1050 while the top stays at 0.
    EXPECT_EQ(widths(mesh.widths_z, 10), (std::vector<double>{50, 50, 50, 50, 50, 50, 50, 100, 200, 400}));
    EXPECT_EQ(mesh.nodes_z(1), 0.0);
    EXPECT_EQ(mesh.nodes_z(11), -1050.0);
    // The outermost cell is 800 wide and starts at -1500, so its centre is -1500 + 400.
    EXPECT_EQ(mesh.centres_x(1), -1100.0);
}

TEST(ModellingMesh, NonUniformBottomWithoutZPadding) {
    // Four cells with multiplier 2 start at the core size: 50 + 100 + 200 + 400 = 750 below -300.
    // They replace the z padding even though padding is on, so nz is 6 + 4 = 10 and not 14.
    MeshDefinitionRecord d = definition(0, 1000, 100, 0, 500, 50, -300, 0, 50, "4", "2");
    EXPECT_EQ(d.min_val[3], -1050.0);
    const auto mesh = built(d, 1);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->nz, 10);
    EXPECT_EQ(widths(mesh->widths_z, 10), (std::vector<double>{50, 50, 50, 50, 50, 50, 50, 100, 200, 400}));
    // With multiplier 1 the widths do not grow: 5 x 50 = 250 below -300.
    MeshDefinitionRecord equal = definition(0, 1000, 100, 0, 500, 50, -300, 0, 50, "5", "1");
    EXPECT_EQ(equal.min_val[3], -550.0) << "a multiplier of 1 adds five equal cells";
}

TEST(ModellingMesh, UnpaddedMeshStartsAtTheMinimum) {
    const auto unpadded = built(definition(1000, 2000, 25, 5000, 6000, 50, -200, 100, 10), 0);
    ASSERT_TRUE(unpadded);
    const UBCMeshDefinition& mesh = *unpadded;
    EXPECT_EQ(mesh.nx, 40);
    EXPECT_EQ(mesh.ny, 20);
    EXPECT_EQ(mesh.nz, 30);
    EXPECT_EQ(mesh.nodes_x(1), 1000.0);
    // There is one node more than there are cells, so node 41 closes the 40th cell. The z nodes
    // run downwards from the top, which is why node 1 is 100 and node 31 is -200.
    EXPECT_EQ(mesh.nodes_x(41), 2000.0);
    EXPECT_EQ(mesh.nodes_z(1), 100.0);
    EXPECT_EQ(mesh.nodes_z(31), -200.0) << "every z cell, the last one too, is 10 high";
}

TEST(ModellingMesh, StartValuesPassThroughSinglePrecision) {
    // Floats near 7,000,000 are 0.5 apart, so 7000000.3 becomes 7000000.5. The cell width must
    // still come out as exactly 100.
    const auto mesh = built(definition(0, 1000, 100, 7000000.3, 7001000.3, 100, -300, 0, 50), 0);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->nodes_y(1), static_cast<double>(static_cast<float>(7000000.3)));
    EXPECT_EQ(mesh->widths_y(1), 100.0);
}

TEST(ModellingMesh, AxisReadsRefuseBadFields) {
    struct Case {
        int axis;
        MeshAxisTexts texts;
        const char* message;
    };
    // Each row spoils one field and expects the message for that field. Equal limits are refused,
    // since the minimum must be strictly less. 1e12 / 1e-3 asks for 1e15 cells and is reported as
    // a bad cell size. ".5" does parse and fails only on its range, while 2000 cells growing
    // tenfold each would need widths far beyond what a double can hold.
    const Case cases[] = {
        {0, {"a", "1", "1", "", ""}, "The minimum X value is not valid"},
        {1, {"0", "", "1", "", ""}, "The maximum Y value is not valid"},
        {2, {"5", "5", "1", "", ""}, "The minimum Z value must be less than the maximum value"},
        {0, {"0", "10", "x", "", ""}, "The X cell size is not valid"},
        {0, {"0", "10", "-1", "", ""}, "The X cell size must be positive"},
        {0, {"0", "1e12", "1e-3", "", ""}, "The X cell size is not valid"},
        {2, {"-10", "0", "1", "x", "1"}, "The number of non-uniform z cells is not valid"},
        {2, {"-10", "0", "1", "-2", "1"}, "The number of non-uniform z cells cannot be negative"},
        {2, {"-10", "0", "1", "3", "q"}, "The non-uniform z cell multiplier is not valid"},
        {2, {"-10", "0", "1", "3", ".5"}, "The non-uniform z cell multiplier cannot be less than 1"},
        {2, {"-10", "0", "1", "2000", "10"}, "The non-uniform z cell multiplier is not valid"},
    };
    for (const Case& c : cases) {
        MeshDefinitionRecord d;
        std::string message;
        EXPECT_FALSE(read_mesh_axis(d, c.axis, c.texts, false, message)) << c.message;
        EXPECT_EQ(message, c.message);
    }
    MeshDefinitionRecord d;
    std::string message;
    // The count is the extent over the cell size, rounded to the nearest whole number: 10.49 gives
    // 10 and 10.51 gives 11. An extent that is not a multiple of the cell size is therefore
    // accepted.
    ASSERT_TRUE(read_mesh_axis(d, 0, {"0", "1049", "100", "", ""}, false, message));
    EXPECT_EQ(d.num_cells[0], 10);
    ASSERT_TRUE(read_mesh_axis(d, 0, {"0", "1051", "100", "", ""}, false, message));
    EXPECT_EQ(d.num_cells[0], 11);
    ASSERT_TRUE(read_mesh_axis(d, 0, {"0", "1050", "100", "", ""}, false, message));
    EXPECT_EQ(d.num_cells[0], 10) << "10.5 rounds to the even count";
    // In a silent read, a blank count falls back to 0 and an unreadable multiplier to 1 instead of
    // stopping the read.
    ASSERT_TRUE(read_mesh_axis(d, 2, {"-10", "0", "1", "", "q"}, true, message)) << "silent: no non-uniform cells";
    EXPECT_EQ(d.num_cells[3], 0);
    EXPECT_EQ(d.cell_size[3], 1.0);
}

TEST(ModellingMesh, BuildRefusals) {
    struct Case {
        MeshDefinitionRecord d;
        const char* message;
    };
    // A definition that builds; each case below starts from a fresh copy and spoils one thing, so
    // the message can be traced to that change.
    MeshDefinitionRecord base = definition(0, 1000, 100, 0, 500, 50, -300, 0, 50);
    base.add_padding_cells = 1;
    std::vector<Case> cases;
    MeshDefinitionRecord d = base;
    d.num_cells[1] = 0;
    cases.push_back({d, "The mesh cell counts are not valid"});
    d = base;
    // The non-uniform cell counts towards the size limit: 1024 x 1024 x (25 + 1) = 27262976 cells,
    // against the 26214400 accepted at the end of this test.
    d.num_cells = {1024, 1024, 25, 1};
    cases.push_back({d, "The model file is too large"});
    d = base;
    d.cell_size[2] = 0;
    cases.push_back({d, "The mesh cell sizes are not valid"});
    d = base;
    // The extent is now exactly one cell, 0 to 50, which is refused. The count is still 10, so it
    // is the limits themselves that are checked here.
    d.max_val[1] = d.min_val[1] + d.cell_size[1];
    cases.push_back({d, "The y mesh limits are not valid"});
    d = base;
    d.min_val[2] = d.max_val[2] - d.cell_size[2];
    cases.push_back({d, "The z mesh limits are not valid"});
    for (const Case& c : cases) {
        UBCMeshDefinition mesh;
        mesh.nx = 7;
        std::string message;
        EXPECT_FALSE(determine_modelling_mesh(c.d, mesh, message)) << c.message;
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(mesh.nx, 7) << "a refused build leaves the mesh as it was";
    }
    d = base;
    // Padding is still on in this copy, so the limit applies to the counts in the record and not
    // to the larger padded mesh.
    d.num_cells = {1024, 1024, 25, 0};
    UBCMeshDefinition mesh;
    std::string message;
    EXPECT_TRUE(determine_modelling_mesh(d, mesh, message)) << "26214400 cells are accepted";
}

TEST(ModellingMesh, PrefillLeavesPaddingOutAndGridLimitsCopy) {
    const auto padded = built(definition(0, 1000, 100, 0, 500, 50, -300, 0, 50), 1);
    ASSERT_TRUE(padded);
    UBCMeshDefinition mesh = *padded;
    MeshDefinitionRecord again;
    prefill_mesh_definition(mesh, again);
    EXPECT_EQ(again.min_val[0], -1500.0) << "padding counts 0: the padded origin is offered";
    EXPECT_EQ(again.cell_size[0], 800.0);
    // Cells to leave out, in pairs for x, y and z. The z pair is 0 at the top and 4 at the bottom,
    // so the offered bottom is -1050 + 750 = -300. In x the four cells of 1500 come off each side,
    // and the offered size is the core's 100, not the 800 of the outermost cell.
    mesh.clip_cells = {4, 4, 4, 4, 0, 4};
    prefill_mesh_definition(mesh, again);
    EXPECT_EQ(again.min_val[0], 0.0);
    EXPECT_EQ(again.max_val[0], 1000.0);
    EXPECT_EQ(again.cell_size[0], 100.0);
    EXPECT_EQ(again.min_val[2], -300.0);

    ModellingNode node;
    // Only grid slot 0 gets a file and limits, so slot 1 stands for a grid that was never set.
    node.grid_file[0] = "topo.grd";
    node.grid_xmin[0] = 1000;
    node.grid_xmax[0] = 2000;
    node.grid_dx[0] = 25;
    node.grid_ymin[0] = 100;
    node.grid_ymax[0] = 500;
    node.grid_dy[0] = 25;
    EXPECT_TRUE(grid_limits_usable(node, 0));
    EXPECT_FALSE(grid_limits_usable(node, 1));
    // A marker value: the copy must leave it alone, while the x and y counts are worked out afresh
    // as 1000 / 25 = 40 and 400 / 25 = 16.
    again.num_cells[2] = 6;
    copy_grid_limits(node, 0, again);
    EXPECT_EQ(again.min_val[0], 1000.0);
    EXPECT_EQ(again.num_cells[0], 40);
    EXPECT_EQ(again.min_val[1], 100.0);
    EXPECT_EQ(again.max_val[1], 500.0);
    EXPECT_EQ(again.num_cells[1], 16);
    // The z cell size does follow the grid spacing. Both dx and dy are 25 here, so this check does
    // not tell which of them is used.
    EXPECT_EQ(again.cell_size[2], 25.0);
    EXPECT_EQ(again.min_val[2], -300.0) << "the z limits are not touched";
    EXPECT_EQ(again.num_cells[2], 6) << "nor the z count";
}

} // namespace
