// The modelling-node table: slot allocation, growth, reuse after a release, the
// bodies a node gathers, and the rock types of its layers.
#include <gtest/gtest.h>

#include "app/modelling/Module_inversion_modelling.h"
#include "app/scene/Module_UBC_model_defs_state.h"

namespace {

using namespace Module_inversion_modelling;

// Checks the table of modelling nodes and the helpers around it: handing out and freeing slots,
// filling a node's lists and matching layer names to rock types. Slots, layers, bodies and rock
// types are numbered from 1, leaving entry 0 unused. The node table and the rock types are shared
// state, so the fixture builds a fresh table before a test and clears both modules after it. The
// survey-line test works on a local object and needs no fixture. The body tests use the scene
// fixture instead, because gathering walks a tree loaded from the display items.
class NodeTable : public ::testing::Test {
protected:
    void SetUp() override { init_modelling_node_table(); }
    void TearDown() override {
        reset_state();
        Module_UBC_model_defs::state() = Module_UBC_model_defs::State{};
    }
};

TEST_F(NodeTable, StartsWithSixteenActiveSlots) {
    const State& s = state();
    ASSERT_EQ(s.modelling_nodes.size(), 17u);
    EXPECT_EQ(s.modelling_node_count, 0);
    for (std::int32_t layer = 1; layer <= kMaxLayers; ++layer) {
        EXPECT_EQ(s.modelling_nodes[0].layer_active[static_cast<std::size_t>(layer)], 0) << "slot 0 never handed out";
        EXPECT_EQ(s.modelling_nodes[1].layer_active[static_cast<std::size_t>(layer)], 1);
        EXPECT_EQ(s.modelling_nodes[16].layer_active[static_cast<std::size_t>(layer)], 1);
    }
}

TEST_F(NodeTable, TwoNodesTakeDifferentSlotsAndTheTableGrowsBySixteen) {
    ThreeD_Graphic_Item a, b;
    EXPECT_EQ(allocate_modelling_node(a), 1);
    EXPECT_EQ(allocate_modelling_node(b), 2);
    EXPECT_EQ(a.ModellingNodeIndex, 1);
    EXPECT_EQ(b.ModellingNodeIndex, 2);
    EXPECT_EQ(state().modelling_nodes[1].in_use, 1);
    ThreeD_Graphic_Item item;
    // One item takes fourteen slots in turn: a slot stays taken in the table even when the item
    // that received it is given another.
    for (int n = 3; n <= 16; ++n) EXPECT_EQ(allocate_modelling_node(item), n);
    EXPECT_EQ(state().modelling_nodes.size(), 17u);
    EXPECT_EQ(allocate_modelling_node(item), 17) << "the 17th slot needs the table to grow";
    // 17 entries plus one growth step of 16 make 33, with slot 17 the first of the new ones.
    EXPECT_EQ(state().modelling_nodes.size(), 33u);
    EXPECT_EQ(state().modelling_nodes[17].layer_active[1], 0) << "grown slots start empty";
    EXPECT_EQ(state().modelling_node_count, 17);
}

TEST_F(NodeTable, ReleasedSlotIsReusedWithItsValuesButNoSurveyLists) {
    ThreeD_Graphic_Item item;
    ASSERT_EQ(allocate_modelling_node(item), 1);
    ModellingNode& node = node_at(1);
    node.mesh_file = "/data/mesh.msh";
    node.grid_file[0] = "/data/topo.grd";
    node.layer_count = 2;
    node.survey_list_count = 3;
    // Set to 0 so that the -1 expected after the release can only come from the release itself.
    node.survey_lines_checked = 0;

    release_modelling_nodes();
    EXPECT_EQ(node_at(1).in_use, 0);
    EXPECT_EQ(node_at(1).survey_list_count, 0);
    EXPECT_EQ(node_at(1).survey_lines_checked, -1);

    ThreeD_Graphic_Item again;
    EXPECT_EQ(allocate_modelling_node(again), 1) << "the first free slot from 1";
    EXPECT_EQ(node_at(1).mesh_file, "/data/mesh.msh");
    EXPECT_EQ(node_at(1).grid_file[0], "/data/topo.grd");
    EXPECT_EQ(node_at(1).layer_count, 2);
    ThreeD_Graphic_Item next;
    EXPECT_EQ(allocate_modelling_node(next), 2) << "a node created after a read takes the next slot";
    // Three allocations were made, yet 2 is expected: taking slot 1 a second time does not raise
    // the count.
    EXPECT_EQ(state().modelling_node_count, 2) << "the count is never reset";
}

TEST_F(NodeTable, MoreThanThirtyTwoBodiesGrowTheBodyList) {
    ModellingNode node;
    for (int i = 1; i <= 40; ++i) EXPECT_EQ(node.add_body(100 + i), i);
    // Forty bodies sit at positions 1 to 40, so the list needs at least 41 entries.
    ASSERT_GE(node.body_item.size(), 41u);
    EXPECT_EQ(node.body_item[33], 133);
    EXPECT_EQ(node.body_item[40], 140);
}

TEST_F(NodeTable, CurrentNodeOutsideTheTableIsAnError) {
    state().current_modelling_node = 99;
    EXPECT_THROW(current_node(), std::out_of_range);
    state().current_modelling_node = 3;
    // Comparing addresses shows that the caller gets the table's own entry, so changes made
    // through it reach the table.
    EXPECT_EQ(&current_node(), &state().modelling_nodes[3]);
}

TEST_F(NodeTable, LayerRockIndexesFromTheirNames) {
    auto& rocks = Module_UBC_model_defs::state();
    ModellingNode node;
    node.layer_count = 4;
    node.layer_rock_name[1] = "Granite";
    node.layer_rock_name[2] = "None";
    node.layer_rock_name[3] = "Basalt";
    node.layer_rock_name[4] = "granite";
    node.layer_rock_index = {};
    // A leftover 7 matches no position in the tables below, so it shows whether an update wrote to
    // this layer.
    node.layer_rock_index[1] = 7;
    update_layer_rock_indexes(node);
    EXPECT_EQ(node.layer_rock_index[1], 7) << "an empty table changes nothing";

    rocks.rock_types.resize(2);
    rocks.rock_types[1].name = "Granite";
    rocks.rock_type_count = 1;
    // Layer 5 lies just past the layer count of 4.
    node.layer_rock_index[5] = 7;
    update_layer_rock_indexes(node);
    EXPECT_EQ(node.layer_rock_index[1], 1) << "a table of one rock type";
    EXPECT_EQ(node.layer_rock_index[3], -1);
    EXPECT_EQ(node.layer_rock_index[5], 7) << "layers past the count are not touched";

    // Granite moves from position 1 to 2, so an index kept from the earlier table would now point
    // at Schist; the update has to search by name again.
    rocks.rock_types.resize(3);
    rocks.rock_types[1].name = "Schist";
    rocks.rock_types[2].name = "Granite";
    rocks.rock_type_count = 2;
    update_layer_rock_indexes(node);
    EXPECT_EQ(node.layer_rock_index[1], 2);
    // "None" gives 0, while a name missing from the table gives -1, so the two cases stay
    // distinct.
    EXPECT_EQ(node.layer_rock_index[2], 0);
    EXPECT_EQ(node.layer_rock_index[3], -1);
    EXPECT_EQ(node.layer_rock_index[4], -1) << "names compare exactly";
}

TEST(SurveyLineTables, DimensionedWithNoValues) {
    SurveyLineList list;
    list.dimension_tables(2, 3, 4);
    EXPECT_EQ(list.num_rows, 2);
    EXPECT_EQ(*list.data_values.ubound(3), 4);
    EXPECT_EQ(list.station_z(2, 3), kNoValue);
    EXPECT_EQ(list.data_values2(1, 1, 4), kNoValue);
    // Coordinates start at 0 rather than at the no-value mark, unlike the heights and data above.
    EXPECT_EQ(list.station_x(2, 3), 0.0);
    list.clear_tables();
    EXPECT_FALSE(list.station_x.dimensioned());
    EXPECT_EQ(list.num_values, 0);
}

} // namespace

// ---- the bodies a node gathers -----------------------------------------------------------

#include "app/items/OpenGL_treeview_list.h"
#include "app/items/tests/ItemsTestSupport.h"
#include "controls/treeview/VBTreeView.h"

namespace {

using itemstest::make_item;

class NodeBodies : public itemstest::SceneTest {};

TEST_F(NodeBodies, OnlyShownFeaturesBelowTheNodeAreGathered) {
    // Below item 5 only 6 and 10 qualify: 7 is not shown, 8 is outside, 9 and 11 are of kinds that
    // are not gathered, and 10 is reached through group 9.
    make_item(5, "Node", 0, 2001);
    make_item(6, "Shown", 5, 1200);
    make_item(7, "Hidden", 5, 1201).Show = 0;
    make_item(8, "Elsewhere", 0, 1200);
    make_item(9, "Group", 5, 0);
    make_item(10, "Deep", 9, 1201);
    make_item(11, "Surface", 5, 1012);
    make_item(12, "Single", 0, 2001);
    make_item(13, "Lone", 12, 1200);
    VBTreeView tree;
    auto& items = OpenGL_display_list::item_list();
    OpenGL_treeview_list::load_model_tree_list(tree, items);
    ModellingNode node;
    // A stale count must not shift the result: gathering starts again at position 1 instead of
    // appending after 5.
    node.body_count = 5;
    EXPECT_EQ(gather_modelling_node_bodies(tree, items, 5, node), 2);
    EXPECT_EQ(node.body_item[1], 6);
    EXPECT_EQ(node.body_item[2], 10);

    // A hidden group hides what lies below it.
    tree.setNodeChecked(OpenGL_treeview_list::node_of_item(tree, 9), false);
    // Item 10 drops out with its group although its own Show was not changed, leaving only item 6.
    EXPECT_EQ(gather_modelling_node_bodies(tree, items, 5, node), 1);
    // A node without children gathers nothing.
    EXPECT_EQ(gather_modelling_node_bodies(tree, items, 8, node), 0);
    // A node whose one child is a body gathers it.
    EXPECT_EQ(gather_modelling_node_bodies(tree, items, 12, node), 1);
    EXPECT_EQ(node.body_item[1], 13);
}

} // namespace
