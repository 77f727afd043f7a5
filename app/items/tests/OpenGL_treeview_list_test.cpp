// The model tree: mapping and walks, building and validating, copying, deleting
// and renaming subtrees, on real tree controls.
#include "app/items/tests/TreeTestModel.h"

#include "platform/ScriptedUiServices.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using namespace OpenGL_treeview_list;
using itemstest::make_item;
using treemodel::ModelTreeTest;
using treemodel::outline;

// ---- mapping and walks ------------------------------------------------------------

TEST_F(ModelTreeTest, NodesAndItemsMapThroughTheirKeys) {
    // In the sample model the fixed items take 1 to 4, then Models is 5, Surface 6, Patch 7, Edge
    // 8, Body 9 and Notes 10. Each item's node has the same number, which the literal numbers in
    // these tests rely on.
    make_sample_model();
    ASSERT_EQ(outline(*tree), "Frame,Labels,Major Mesh,Minor Mesh,Models(Surface(Patch,Edge),Body),Notes");
    EXPECT_EQ(node_of_item(*tree, 0), 0);
    EXPECT_EQ(node_of_item(*tree, 7), 7);
    EXPECT_EQ(node_of_item(*tree, 20), -1);  // a free item has no node
    EXPECT_EQ(item_of_node(*tree, 9), 9);
    // The mapping is not symmetric at 0: item 0 maps to node 0, the root above the top level, but
    // node 0 is no real node with a key, so it gives -1.
    EXPECT_EQ(item_of_node(*tree, 0), -1);
    EXPECT_EQ(item_child_count(*tree, 0), 6);
    EXPECT_EQ(item_child_count(*tree, 6), 2);

    // A key of "0" is a valid item number, so item 0 can come back from a real node. A result of 0
    // therefore must not be read as "not found"; only -1 means that.
    VBTreeView dialog_like;
    const std::int32_t root = dialog_like.AddNode(0, VBTreeView::rfirst, "0", "Root");
    EXPECT_EQ(item_of_node(dialog_like, root), 0);
}

TEST_F(ModelTreeTest, VisibilityNeedsEveryAncestorChecked) {
    make_sample_model();
    // Flags are -1 for true and 0 for false throughout, so compare with these values and not with
    // 1.
    EXPECT_EQ(item_is_visible(*tree, 7), -1);
    // Patch itself stays checked. Only its parent Surface is unchecked, which is enough to hide
    // Patch and Edge but not Body.
    tree->setNodeChecked(node(6), false);
    EXPECT_EQ(item_is_visible(*tree, 7), 0);
    EXPECT_EQ(node_visible(*tree, node(7)), 0);
    // Node 0 and item 0 count as checked, which gives the climb through the ancestors its end at
    // the top level.
    EXPECT_EQ(node_checked_through_ancestors(*tree, 0), -1);
    EXPECT_EQ(item_is_visible(*tree, 0), -1);
    EXPECT_EQ(item_is_visible(*tree, 9), -1);
    // With -1 only visible leaves count. Under Models these are Patch, Edge and Body, and the
    // unchecked Surface hides the first two, which leaves 1. With 0 all three count.
    EXPECT_EQ(count_leaf_items(*tree, -1, node(5)), 1);
    EXPECT_EQ(count_leaf_items(*tree, 0, node(5)), 3);
    // A leaf given as the top counts itself, so the hidden Patch gives 0 visible leaves but 1 leaf
    // in all.
    EXPECT_EQ(count_leaf_items(*tree, -1, node(7)), 0);
    EXPECT_EQ(count_leaf_items(*tree, 0, node(7)), 1);
    // Body is the one leaf under Models that is still visible, so the sum covers its data alone.
    EXPECT_EQ(visible_data_size(*tree, OpenGL_display_list::item_list(), node(5)), 20.0);
}

TEST_F(ModelTreeTest, AncestryAndNameSearches) {
    make_sample_model();
    EXPECT_EQ(node_is_ancestor(*tree, node(5), node(7)), -1);
    // A node is not its own ancestor, while node 0 is an ancestor of any real node and has none
    // itself.
    EXPECT_EQ(node_is_ancestor(*tree, node(6), node(6)), 0);
    EXPECT_EQ(node_is_ancestor(*tree, 0, node(9)), -1);
    EXPECT_EQ(node_is_ancestor(*tree, node(7), node(5)), 0);
    EXPECT_EQ(node_is_ancestor(*tree, node(5), 0), 0);

    // Text is compared without surrounding blanks and without regard to case. Only direct children
    // are searched: Body is a child of Models, so looking under Surface gives -1.
    EXPECT_EQ(find_child_by_text(*tree, 0, "  models "), node(5));
    EXPECT_EQ(find_child_by_text(*tree, node(6), "EDGE"), node(8));
    EXPECT_EQ(find_child_by_text(*tree, node(6), "Body"), -1);
    EXPECT_EQ(find_child_by_text(*tree, -1, "Models"), -1);
    // This search takes and returns item numbers, where find_child_by_text works on nodes. The
    // sample gives both the same numbers, so mixing them up would not show here. A parent item
    // without a node, such as 20, gives -1.
    EXPECT_EQ(find_child_by_name(*tree, 5, "body"), 9);
    EXPECT_EQ(find_child_by_name(*tree, 0, "notes"), 10);
    EXPECT_EQ(find_child_by_name(*tree, 20, "Body"), -1);

    // A path is matched level by level from the top and must begin with a backslash once outer
    // blanks are trimmed. Without it the same names give -1.
    EXPECT_EQ(item_of_path(*tree, "\\MODELS\\SURFACE"), 6);
    EXPECT_EQ(item_of_path(*tree, " \\models\\surface\\patch "), 7);
    EXPECT_EQ(item_of_path(*tree, "MODELS\\SURFACE"), -1);
}

TEST_F(ModelTreeTest, WalksGoInDepthFirstOrderWithinTheirTop) {
    make_sample_model();
    std::vector<std::int32_t> leaves;
    // The walk functions return 0 when nothing is left below the top, so a loop must test for n >
    // 0.
    for (std::int32_t n = first_leaf_node(*tree, node(5)); n > 0; n = next_leaf_node(*tree, node(5), n))
        leaves.push_back(item_of_node(*tree, n));
    EXPECT_EQ(leaves, (std::vector<std::int32_t>{7, 8, 9}));

    std::vector<std::int32_t> all;
    // The walk starts at the first child because stepping from the top itself ends at once: with
    // Surface as both top and current node the result is 0, although Surface has two children.
    for (std::int32_t n = first_child_node(*tree, node(5)); n > 0; n = next_node_depth_first(*tree, node(5), n))
        all.push_back(item_of_node(*tree, n));
    EXPECT_EQ(all, (std::vector<std::int32_t>{6, 7, 8, 9}));
    EXPECT_EQ(next_node_depth_first(*tree, node(6), node(6)), 0);
    // A node without children is its own first leaf, so a leaf walk started on a leaf visits that
    // one node.
    EXPECT_EQ(first_leaf_node(*tree, node(9)), node(9));
    // Over the whole tree the last leaf has no successor.
    EXPECT_EQ(next_leaf_node(*tree, 0, node(10)), 0);
}

TEST_F(ModelTreeTest, OnlyMoreThanALoneRecordCodeCountsAsGraphics) {
    make_sample_model();
    // Two bytes hold just one 16-bit code with no record data after it, so Patch counts as empty
    // while Edge keeps its sample data.
    item(7).BinaryDataLength = 2;
    EXPECT_EQ(node_has_graphics(*tree, OpenGL_display_list::item_list(), node(7)), 0);
    EXPECT_EQ(node_has_graphics(*tree, OpenGL_display_list::item_list(), node(8)), -1);
}

// ---- building and validating -----------------------------------------------------------

TEST_F(ModelTreeTest, AListOfParentsBeforeChildrenGivesNodeIForItemI) {
    make_sample_model();
    // A node's key is its item's number as text. With parents listed first, no item has to wait,
    // so nodes are created in list order and node i belongs to item i.
    for (std::int32_t i = 1; i <= 10; ++i) EXPECT_EQ(tree->GetNodeKey(i).toInt(), i);
    EXPECT_EQ(item(7).PathName, "\\Models\\Surface\\Patch");
    EXPECT_EQ(item(5).NumChildren, 2);
    EXPECT_EQ(item(7).ChildOf, 6);
}

TEST_F(ModelTreeTest, AChildBeforeItsParentComesAfterTheParentsEarlierChildren) {
    // Item 5 comes up before its parent 7 has a node and has to wait. Item 8 finds the parent
    // already placed and goes in first, so the children appear as 8, 5 and not in list order.
    make_item(5, "Late child", 7);
    make_item(6, "Parent sibling", 0);
    make_item(7, "Parent", 0);
    make_item(8, "Early child", 7);
    load_model_tree_list(*tree, OpenGL_display_list::item_list());
    EXPECT_EQ(outline(*tree), "Frame,Labels,Major Mesh,Minor Mesh,Parent sibling,Parent(Early child,Late child)");
    EXPECT_EQ(item(5).ChildOf, 7);
}

TEST_F(ModelTreeTest, ItemsThatCannotBePlacedGetNoNodeAndAreFreed) {
    make_item(5, "A", 6);
    make_item(6, "B", 5);          // A and B name each other
    // A name of blanks is empty once trimmed, so item 7 gets no node. Item 8 then has no parent
    // node to go under and falls with it.
    make_item(7, "Unnamed", 0).set_name("   ");
    make_item(8, "Under unnamed", 7);
    // Being hidden does not keep an item out of the tree: it gets a node that is unchecked, and
    // its child is placed as usual.
    make_item(9, "Shown", 0).Show = 0;
    item(9).Expanded = 0;
    make_item(10, "Child of hidden", 9);
    make_item(11, "Beyond the list", 5000);
    load_model_tree_list(*tree, OpenGL_display_list::item_list());
    EXPECT_EQ(outline(*tree), "Frame,Labels,Major Mesh,Minor Mesh,Shown(Child of hidden)");
    // ChildOf of -1 marks a free item. The build sets it on whatever it could not place, so these
    // slots no longer hold items of the model.
    for (int i : {5, 6, 7, 8, 11}) EXPECT_EQ(item(i).ChildOf, -1) << i;
    EXPECT_FALSE(tree->NodeChecked(node(9)));
    EXPECT_FALSE(tree->NodeExpanded(node(9)));
    // The check mark comes from the item's own Show flag and not from its parent's, so the child
    // of a hidden item stays checked.
    EXPECT_TRUE(tree->NodeChecked(node(10)));
}

// The saved expansion comes back with the build, both ways: groups are expanded
// once their children exist.
TEST_F(ModelTreeTest, TheBuildRestoresEachGroupsSavedExpansion) {
    platform::ScopedScriptedUi ui;
    make_sample_model();
    EXPECT_TRUE(tree->NodeExpanded(node(5)));
    EXPECT_TRUE(tree->NodeExpanded(node(6)));
    item(6).Expanded = 0;
    load_model_tree_list(*tree, OpenGL_display_list::item_list());
    EXPECT_TRUE(tree->NodeExpanded(node(5)));
    EXPECT_FALSE(tree->NodeExpanded(node(6)));
    EXPECT_TRUE(ui->messages().empty()) << testing::PrintToString(ui->messages());
}

// Regenerating the path names rewrites those of the items below the node, at
// every depth, and leaves the item's own and every other item's alone.
TEST_F(ModelTreeTest, RegeneratingPathNamesRewritesEveryItemBelowAndNoOther) {
    make_sample_model();
    // Only the node's text changes here, and the item still has its old name. The expected paths
    // therefore show that the names are taken from the tree.
    tree->setNodeText(node(5), "Renamed");
    // These two values match no real path, so any write to items 5 or 10 would show.
    item(5).PathName = "own";
    item(10).PathName = "other";
    regenerate_path_names(*tree, 5);
    EXPECT_EQ(item(6).PathName, "\\Renamed\\Surface");
    EXPECT_EQ(item(7).PathName, "\\Renamed\\Surface\\Patch");
    EXPECT_EQ(item(8).PathName, "\\Renamed\\Surface\\Edge");
    EXPECT_EQ(item(9).PathName, "\\Renamed\\Body");
    EXPECT_EQ(item(5).PathName, "own");
    EXPECT_EQ(item(10).PathName, "other");
}

// A node whose key names no item cannot take a path: the user is told once and
// the walk goes on, so the nodes after it, at its own level and above, still
// get theirs.
TEST_F(ModelTreeTest, RegeneratingPathNamesPassesOverANodeWithoutAnItem) {
    platform::ScopedScriptedUi ui;
    make_sample_model();
    // rfirst makes the stray the first child of Surface, ahead of Patch and Edge, so the walk
    // meets it before the nodes that must still get their paths.
    const std::int32_t stray = tree->AddNode(node(6), VBTreeView::rfirst, "999999", "Stray");
    ASSERT_GT(stray, 0);
    tree->setNodeText(node(5), "Renamed");
    regenerate_path_names(*tree, 5);
    ASSERT_EQ(ui->messages().size(), 1u) << testing::PrintToString(ui->messages());
    EXPECT_NE(ui->messages().front().find("An error occurred while regenerating the path names: "), std::string::npos);
    EXPECT_EQ(item(7).PathName, "\\Renamed\\Surface\\Patch");
    EXPECT_EQ(item(8).PathName, "\\Renamed\\Surface\\Edge");
    EXPECT_EQ(item(9).PathName, "\\Renamed\\Body");
}

// The build in rounds is checked against the literal multi-sweep build on random
// hierarchies: parents after their children, free and unnamed parents, cycles.
TEST_F(ModelTreeTest, TheOnePassBuildPlacesNodesAsTheSweepsWould) {
    // The fixed seed makes a failing round come back on the next run, so the round number in the
    // message is enough to find it.
    std::mt19937 random(20240617);
    for (int round = 0; round < 20; ++round) {
        itemstest::fresh_scene();
        constexpr int kItems = 200;
        OpenGL_display_list::item_list().resize(kItems);
        std::uniform_int_distribution<int> pick(0, 9);
        // The range includes the item's own number and numbers above it, which is how
        // self-parents, cycles and children ahead of their parents arise.
        std::uniform_int_distribution<int> any(5, kItems - 1);
        for (int i = 5; i < kItems; ++i) {
            // Of ten choices, 0 to 2 give a top-level item, 3 a free one and 4 to 9 a random
            // parent. Choice 9 also removes the name, so whatever hangs below that item cannot be
            // placed.
            const int choice = pick(random);
            const int parent = choice < 3 ? 0 : (choice == 3 ? -1 : any(random));
            make_item(i, "I" + std::to_string(i), 0);
            item(i).ChildOf = parent;
            if (choice == 9) item(i).set_name("");
        }
        // The copy must be taken before the build, which frees the items it cannot place and so
        // changes the list the reference has to read.
        OpenGL_display_list::ItemList copy = OpenGL_display_list::item_list();

        VBTreeView reference;
        // Maps an item to its reference node, with -1 for none yet. Entry 0 is the root, so a
        // top-level item never waits.
        std::vector<std::int32_t> map(copy.size(), -1);
        map[0] = 0;
        std::int32_t limit = static_cast<std::int32_t>(copy.size()) - 1;
        for (;;) {
            std::int32_t waiting = 0;
            for (std::size_t i = 1; i < copy.size(); ++i) {
                const auto& it = copy[i];
                if (item_name_key(it).empty() || it.ChildOf < 0 || map[i] > 0) continue;
                // The parent has no node yet, so the item is left for a later sweep. If the parent
                // is free, unnamed or part of a cycle, it waits in every sweep.
                if (it.ChildOf > 0 && map[static_cast<std::size_t>(it.ChildOf)] < 0) {
                    ++waiting;
                    continue;
                }
                const std::int32_t relative = it.ChildOf > 0 ? map[static_cast<std::size_t>(it.ChildOf)] : 0;
                // Adding at the end keeps children in the order they were placed, which is what
                // makes the node numbers comparable with the build's.
                map[i] = reference.AddNode(relative, VBTreeView::rLast, QString::number(i),
                                           QString::fromStdString(trimmed_item_name(it)));
            }
            // Another sweep is worthwhile only if fewer items wait than before. If 40 wait and
            // then 40 again, nothing was placed and nothing ever will be. Without this test a
            // cycle would keep the loop running for ever.
            if (waiting == 0 || waiting >= limit) break;
            limit = waiting;
        }
        load_model_tree_list(*tree, OpenGL_display_list::item_list());
        // The counts must agree before the keys are compared one by one. Equal keys at equal node
        // numbers prove the same order of creation, which the outline alone would not show.
        ASSERT_EQ(tree->NodeCount(), reference.NodeCount()) << round;
        for (std::int32_t n = 1; n <= tree->NodeCount(); ++n)
            ASSERT_EQ(tree->GetNodeKey(n), reference.GetNodeKey(n)) << "round " << round << " node " << n;
        EXPECT_EQ(outline(*tree), outline(reference));
    }
}

TEST_F(ModelTreeTest, AListBeyondSixtyFourThousandSlotsIsMirroredWhole) {
    constexpr int kItems = 64400;
    // One slot more than kItems, because item numbers run up to and including kItems while slot 0
    // is not an item of the tree.
    OpenGL_display_list::item_list().resize(kItems + 1);
    for (int i = 5; i <= kItems; ++i) {
        ThreeD_Graphic_Item& it = item(i);
        it.set_name("Item " + std::to_string(i));
        // Groups of 100: a root-level head and 99 children under it.
        it.ChildOf = (i - 5) % 100 != 0 ? 5 + (i - 5) / 100 * 100 : 0;
        it.Show = -1;
    }
    platform::ScopedScriptedUi ui;
    load_model_tree_list(*tree, OpenGL_display_list::item_list());
    EXPECT_TRUE(ui->messages().empty()) << (ui->messages().empty() ? "" : ui->messages()[0]);
    // The four fixed items and items 5 to 64400 make 64400 nodes, so none was dropped.
    EXPECT_EQ(tree->NodeCount(), kItems);
    // 64400 - 5 = 64395, which is 95 places into its group, so the head is 5 + 643 * 100 = 64305.
    EXPECT_EQ(item(kItems).ChildOf, 64305);
    EXPECT_EQ(item(kItems).PathName, "\\Item 64305\\Item 64400");
    EXPECT_GE(node_of_item(*tree, kItems), 1);
}

TEST_F(ModelTreeTest, ASameNamedChildIsReplacedAndTheUserIsTold) {
    make_sample_model();
    platform::ScopedScriptedUi ui;
    std::int32_t slot = 0;
    // The starting value 5 is neither success (0) nor refusal (-1), so a 0 afterwards shows that
    // the call set it.
    std::int32_t status = 5;
    // "  surface " matches the existing Surface because blanks and case are ignored. That item is
    // removed with everything below it before the new one goes in.
    update_tree_item(*tree, OpenGL_display_list::item_list(), 1060, 5, "  surface ", slot, status);
    EXPECT_EQ(status, 0);
    ASSERT_GT(slot, 0);
    for (int i : {7, 8}) EXPECT_EQ(item(i).ChildOf, -1) << i;
    // The new item goes to the end, after Body, rather than into the old one's place. Its name is
    // trimmed but keeps the case it was given.
    EXPECT_EQ(outline(*tree, node(5)), "Body,surface");
    EXPECT_EQ(item(slot).Type, 1060);
    EXPECT_EQ(item(slot).ChildOf, 5);
    EXPECT_EQ(item(slot).Expanded, -1);
    EXPECT_EQ(item(slot).glNumber, -1);
    // One child left and one came, so the count stays at 2.
    EXPECT_EQ(item(5).NumChildren, 2);
    ASSERT_EQ(ui->messages().size(), 1u);
    // The message quotes the old item's name, not the new spelling, and counts Patch and Edge as
    // the 2 items below.
    EXPECT_EQ(ui->messages()[0], "The existing item \"Surface\" was replaced by the new item (with the 2 items below it)");
}

TEST_F(ModelTreeTest, AnAddedItemStartsCheckedAndGetsItsLeadingBackslashAtTheNextValidation) {
    make_sample_model();
    ThreeD_Graphic_Item& added = make_item(11, "Added", 9);
    // Adding ignores this 0: the new node is checked all the same.
    added.Show = 0;
    std::int32_t status = -1;
    add_item_to_tree(*tree, OpenGL_display_list::item_list(), 9, 11, status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(tree->NodeChecked(node(11)));
    // The path is stored without its leading backslash here. Code that looks for a path right
    // after an add has to allow for this, since validation is what brings it into the full form.
    EXPECT_EQ(added.PathName, "Models\\Body\\Added");
    EXPECT_EQ(item(9).NumChildren, 1);
    validate_model_tree_list(*tree, OpenGL_display_list::item_list());
    EXPECT_EQ(added.PathName, "\\Models\\Body\\Added");
    // Every other item keeps its place, the first node's item too.
    const struct {
        std::int32_t item, parent, children;
        const char* path;
    } kept[] = {{5, 0, 2, "\\Models"}, {6, 5, 2, "\\Models\\Surface"}, {7, 6, 0, "\\Models\\Surface\\Patch"},
                {9, 5, 1, "\\Models\\Body"}, {10, 0, 0, "\\Notes"}};
    for (const auto& k : kept) {
        SCOPED_TRACE(k.path);
        EXPECT_EQ(item(k.item).ChildOf, k.parent);
        EXPECT_EQ(item(k.item).NumChildren, k.children);
        EXPECT_EQ(item(k.item).PathName, k.path);
    }
    // A node renamed in the tree renames the paths of its item and of the items below it.
    for (std::int32_t n = 1; n <= tree->NodeCount(); ++n) tree->setNodeText(n, tree->NodeText(n) + "2");
    validate_model_tree_list(*tree, OpenGL_display_list::item_list());
    EXPECT_EQ(item(5).PathName, "\\Models2");
    EXPECT_EQ(item(6).PathName, "\\Models2\\Surface2");
    EXPECT_EQ(item(7).PathName, "\\Models2\\Surface2\\Patch2");
    EXPECT_EQ(item(8).PathName, "\\Models2\\Surface2\\Edge2");
    EXPECT_EQ(item(9).PathName, "\\Models2\\Body2");
    EXPECT_EQ(item(10).PathName, "\\Notes2");
    EXPECT_EQ(item(11).PathName, "\\Models2\\Body2\\Added2");
}

TEST_F(ModelTreeTest, AnItemWithoutAParentGoesToTheTopLevel) {
    make_sample_model();
    std::int32_t slot = 0;
    std::int32_t status = -1;
    // A parent of -1 is turned into 0 and not stored, since -1 in ChildOf would mark the new item
    // as free.
    update_tree_item(*tree, OpenGL_display_list::item_list(), 1012, -1, "Top", slot, status);
    EXPECT_EQ(status, 0);
    ASSERT_GT(slot, 0);
    EXPECT_EQ(item(slot).ChildOf, 0);
    EXPECT_EQ(tree->NodeParent(node(slot)), 0);
    EXPECT_EQ(item(slot).PathName, "Top");
}

TEST_F(ModelTreeTest, AnItemWhoseParentHasNoNodeIsRefusedAndNotLeftBehind) {
    make_sample_model();
    platform::ScopedScriptedUi ui;
    std::int32_t slot = 0;
    std::int32_t status = 0;
    // Item 30 is free and has no node, so there is nothing to add under. Both slot and status come
    // back as -1.
    update_tree_item(*tree, OpenGL_display_list::item_list(), 1012, 30, "Orphan", slot, status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(slot, -1);
    ASSERT_EQ(ui->messages().size(), 1u);
    // rfind with position 0 tests for a prefix; the text after the colon is left open.
    EXPECT_EQ(ui->messages()[0].rfind("An error occurred while adding the item to the tree: ", 0), 0u);
    // The sample ends at item 10, so a slot taken for the refused item would show up here as no
    // longer free.
    for (std::size_t i = 11; i < OpenGL_display_list::item_list().size(); ++i)
        EXPECT_EQ(OpenGL_display_list::item_list()[i].ChildOf, -1) << i;
}

// ---- copying, deleting, renaming -----------------------------------------------------

TEST_F(ModelTreeTest, CopyingASubtreeKeepsEveryLevelInOrder) {
    make_sample_model();
    // One unchecked node lets the copy show that check marks are carried over node by node and not
    // just set.
    tree->setNodeChecked(node(8), false);
    VBTreeView copy;
    copy.setCheckBoxes(true);
    std::int32_t copied = 0;
    copy_tree_nodes(*tree, OpenGL_display_list::item_list(), node(5), copy, 0, VBTreeView::rnext, copied);
    // The result is 1 although five nodes were copied, so it tells whether anything was copied and
    // is not a count.
    EXPECT_EQ(copied, 1);
    EXPECT_EQ(outline(copy), "Models(Surface(Patch,Edge),Body)");
    // The copy keeps the item numbers as keys, so a node is looked up by key. Its node number in
    // the copy differs from the one in the source.
    EXPECT_FALSE(copy.NodeChecked(copy.GetKeyNode("8")));
    EXPECT_TRUE(copy.NodeChecked(copy.GetKeyNode("7")));
    // Fixed items are not copied.
    VBTreeView other;
    // Node 1 is Frame. The variable still holds 1 from the first copy, so the 0 shows that the
    // call resets it.
    copy_tree_nodes(*tree, OpenGL_display_list::item_list(), 1, other, 0, VBTreeView::rnext, copied);
    EXPECT_EQ(copied, 0);
    EXPECT_EQ(other.NodeCount(), 0);
}

TEST_F(ModelTreeTest, DeletingASubtreeFreesEveryItemInIt) {
    make_sample_model();
    make_item(11, "Deep", 7);
    // The reload gives item 11 its node. It lies three levels below Models, so the deletion has to
    // reach past the grandchildren.
    load_model_tree_list(*tree, OpenGL_display_list::item_list());
    std::int32_t target = 5;
    std::int32_t status = 0;
    delete_item_subtree(*tree, OpenGL_display_list::item_list(), *scratch, target, status);
    EXPECT_EQ(outline(*tree), "Frame,Labels,Major Mesh,Minor Mesh,Notes");
    for (int i : {5, 6, 7, 8, 9, 11}) EXPECT_EQ(item(i).ChildOf, -1) << i;
    for (const auto& it : OpenGL_display_list::item_list()) {
        if (it.ChildOf > 0) EXPECT_NE(it.ChildOf, 5);
    }
    EXPECT_EQ(item(10).ChildOf, 0);
    EXPECT_EQ(item(7).BinaryDataLength, 0);

    // Neither 0 nor a free item names a subtree, and both must leave the tree alone. Taking 0 as
    // the root would remove everything.
    std::int32_t none = 0;
    delete_item_subtree(*tree, OpenGL_display_list::item_list(), *scratch, none, status);
    std::int32_t free_one = 30;
    delete_item_subtree(*tree, OpenGL_display_list::item_list(), *scratch, free_one, status);
    EXPECT_EQ(outline(*tree), "Frame,Labels,Major Mesh,Minor Mesh,Notes");
}

TEST_F(ModelTreeTest, RenamingRefusesASiblingsNameAndBlanks) {
    make_sample_model();
    // The rows run in order on the same node, so each old name is the label the row before left
    // behind. Refused rows must leave the label unchanged.
    const struct {
        const char* old_name;
        const char* new_name;
        std::int32_t status;
        const char* label;
    } cases[] = {
        {"Patch", " edge ", -1, "Patch"},   // a sibling's name, any case, blanks around
        {"Patch", "   ", -1, "Patch"},      // blanks only
        {"Patch", "PATCH", 0, "PATCH"},     // the same name in another case
        {"PATCH", "Top", 0, "Top"},
    };
    for (const auto& c : cases) {
        std::int32_t status = 5;
        rename_tree_item(*tree, 7, c.old_name, c.new_name, status);
        EXPECT_EQ(status, c.status) << c.new_name;
        EXPECT_EQ(tree->NodeText(node(7)).toStdString(), c.label) << c.new_name;
    }
    // The new name reaches the item as well as the node's label.
    EXPECT_EQ(trimmed_item_name(item(7)), "Top");
    // Renaming a parent renews the path names below it.
    std::int32_t status = 0;
    rename_tree_item(*tree, 5, "Models", "Bodies", status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(item(7).PathName, "\\Bodies\\Surface\\Top");
    EXPECT_EQ(item(9).PathName, "\\Bodies\\Body");
    // A parent of one child renews that child's path too.
    make_item(11, "Added", 9);
    add_item_to_tree(*tree, OpenGL_display_list::item_list(), 9, 11, status);
    ASSERT_EQ(status, 0);
    rename_tree_item(*tree, 9, "Body", "Shell", status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(item(11).PathName, "\\Bodies\\Shell\\Added");
}

TEST_F(ModelTreeTest, TheSwapAnchorIsTheParentForAFirstChild) {
    make_sample_model();
    // The odd starting values show that all three results are written on each path, including the
    // empty key.
    std::int32_t anchor = -5;
    std::string key = "x";
    std::int32_t relation = -5;
    find_node_to_swap(*tree, node(6), anchor, key, relation);
    EXPECT_EQ(relation, VBTreeView::rfirst);
    EXPECT_EQ(anchor, node(5));
    EXPECT_EQ(key, "5");
    // The first node of the top level has no parent node, so the anchor is 0 and there is no key
    // to give.
    find_node_to_swap(*tree, node(1), anchor, key, relation);
    EXPECT_EQ(relation, VBTreeView::rfirst);
    EXPECT_EQ(anchor, 0);
    EXPECT_EQ(key, "");
    // Body has a sibling before it, so the anchor is that sibling, Surface, and Body's place is
    // described as the one after it.
    find_node_to_swap(*tree, node(9), anchor, key, relation);
    EXPECT_EQ(relation, VBTreeView::rnext);
    EXPECT_EQ(anchor, node(6));
    EXPECT_EQ(key, "6");
}

} // namespace
