// The node table and its keys: where AddNode puts nodes and which index it
// returns, refused keys, deletion with and without held renumbering, clearing,
// the growth of the table and the event loop it runs, and key lookups.
#include "TreeTestSupport.h"

#include "platform/ScriptedUiServices.h"
#include "testsupport/ControlCensus.h"

#include <QTest>

using treetest::Access;
using treetest::outline;

namespace {

// Keys are compared without regard to case, so K3 finds the node whose key is k3; the tests below
// rely on that when they ask with a capital letter.
QString key_of(int i) { return QStringLiteral("k%1").arg(i); }

// Adds `count` top-level nodes with keys k1.. and labels N1..
void add_roots(VBTreeView& tree, int count) {
    // The index expected from each call is i itself, so the tree must be empty when this is
    // called. ASSERT_EQ needs a function returning void and on failure leaves only this helper:
    // the calling test goes on.
    for (int i = 1; i <= count; ++i)
        ASSERT_EQ(tree.AddNode(0, VBTreeView::rLast, key_of(i), QStringLiteral("N%1").arg(i)), i);
}

// The result follows the order of the given keys, not the order of the nodes. A key that names no
// node puts a 0 in its place, so a lost key shows up in the comparison at its own position.
std::vector<int32_t> nodes_of_keys(const VBTreeView& tree, std::initializer_list<int> keys) {
    std::vector<int32_t> nodes;
    for (int k : keys) nodes.push_back(tree.GetKeyNode(key_of(k)));
    return nodes;
}

} // namespace

// The steps build one tree, so each depends on all those before it. The returned index only counts
// insertions, while the outline shows the position: D is put before C under A, yet C keeps index 3
// and D gets 4.
TEST(VBTreeViewNodeTable, AddNodePlacesByRelationAndNumbersInInsertionOrder) {
    // For rLast, rfirst and rSort the relative is the parent, and 0 stands for the top level. For
    // rnext and rPrevious it is the sibling to go beside: E with relative 3 lands right after C,
    // which is node 3, under the same parent A.
    struct Step {
        int32_t relative;
        int32_t relation;
        const char* label;
        int32_t expected_index;
        const char* expected_outline;
    };
    const std::vector<Step> steps = {
        {0, VBTreeView::rLast, "A", 1, "A"},
        {0, VBTreeView::rLast, "B", 2, "A,B"},
        {1, VBTreeView::rLast, "C", 3, "A(C),B"},
        {1, VBTreeView::rfirst, "D", 4, "A(D,C),B"},
        {3, VBTreeView::rnext, "E", 5, "A(D,C,E),B"},
        {3, VBTreeView::rPrevious, "F", 6, "A(D,F,C,E),B"},
        // rPrevious of a first child makes the new node the first child.
        {4, VBTreeView::rPrevious, "G", 7, "A(G,D,F,C,E),B"},
        {0, VBTreeView::rfirst, "H", 8, "H,A(G,D,F,C,E),B"},
        // An unknown relation counts as rLast.
        {2, 9, "I", 9, "H,A(G,D,F,C,E),B(I)"},
        {2, VBTreeView::rSort, "c", 10, "H,A(G,D,F,C,E),B(c,I)"},
        {2, VBTreeView::rSort, "a", 11, "H,A(G,D,F,C,E),B(a,c,I)"},
        {2, VBTreeView::rSort, "Z", 12, "H,A(G,D,F,C,E),B(a,c,I,Z)"},
        // A label equal but for case goes after the one already there.
        {2, VBTreeView::rSort, "C", 13, "H,A(G,D,F,C,E),B(a,c,C,I,Z)"},
        // Sorted among the top-level nodes: before the first label after it.
        {0, VBTreeView::rSort, "K", 14, "H,A(G,D,F,C,E),B(a,c,C,I,Z),K"},
        {0, VBTreeView::rSort, "Ha", 15, "H,A(G,D,F,C,E),B(a,c,C,I,Z),Ha,K"},
        {0, VBTreeView::rSort, "b", 16, "b,H,A(G,D,F,C,E),B(a,c,C,I,Z),Ha,K"},
    };
    VBTreeView tree;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.label);
        // The key comes from the expected index and not from the label, because the labels c and C
        // would clash as keys.
        EXPECT_EQ(tree.AddNode(step.relative, step.relation, key_of(step.expected_index),
                               QString::fromUtf8(step.label)),
                  step.expected_index);
        EXPECT_EQ(outline(tree), step.expected_outline);
    }
    EXPECT_EQ(tree.NodeCount(), 16);
}

// A sibling relation cannot work with relative 0, since the top level is no node to stand beside.
// The other relations accept 0 but refuse an index that names no node, here 3, -1 and 99 in a tree
// of two nodes.
TEST(VBTreeViewNodeTable, AddNodeFailsWithoutTheRelativeItNeeds) {
    struct Case {
        int32_t relative;
        int32_t relation;
    };
    const std::vector<Case> cases = {
        {0, VBTreeView::rnext}, {0, VBTreeView::rPrevious}, {3, VBTreeView::rLast},
        {3, VBTreeView::rnext}, {-1, VBTreeView::rfirst},   {99, VBTreeView::rSort},
    };
    VBTreeView tree;
    add_roots(tree, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.relative << "/" << c.relation);
        // Every case offers the same key x, so a refused call that kept the key would be noticed
        // at the IsValidKey check below, before it could disturb the next case.
        EXPECT_EQ(tree.AddNode(c.relative, c.relation, QStringLiteral("x"), QStringLiteral("X")), 0);
        EXPECT_EQ(tree.NodeCount(), 2);
        EXPECT_TRUE(tree.IsValidKey(QStringLiteral("x")));
    }
    EXPECT_EQ(outline(tree), "N1,N2");
}

TEST(VBTreeViewNodeTable, KeyInUseIsRefusedWithoutLeavingANode) {
    VBTreeView tree;
    add_roots(tree, 3);
    // The second spelling differs from the key in use only by case and has to be refused in the
    // same way.
    for (const QString& key : {QStringLiteral("k2"), QStringLiteral("K2")}) {
        EXPECT_FALSE(tree.IsValidKey(key));
        EXPECT_EQ(tree.AddNode(0, VBTreeView::rLast, key, QStringLiteral("dup")), 0);
        EXPECT_EQ(tree.NodeCount(), 3);
        // The native widget is counted as well as the node table, so that an item inserted before
        // the key was refused, and left there, would be found.
        EXPECT_EQ(tree.nativeTree()->topLevelItemCount(), 3);
    }
    // An unused key is free, stays free after asking, and can then be given.
    EXPECT_TRUE(tree.IsValidKey(QStringLiteral("new")));
    EXPECT_TRUE(tree.IsValidKey(QStringLiteral("new")));
    // Index 4 follows directly on the three nodes, so the two refused calls used up no index.
    EXPECT_EQ(tree.AddNode(0, VBTreeView::rLast, QStringLiteral("new"), QStringLiteral("New")), 4);
    // Nodes without a key do not collide.
    EXPECT_EQ(tree.AddNode(), 5);
    EXPECT_EQ(tree.AddNode(), 6);
    int32_t status = 0;
    // Nodes 4 to 6 include two without a key, yet looking up an empty key finds neither of them:
    // it reports a miss like any unknown key, with node 0 and status -1.
    EXPECT_EQ(tree.GetKeyNode(QString(), &status), 0);
    EXPECT_EQ(status, -1);
}

TEST(VBTreeViewNodeTable, KeyLookupsAndTags) {
    VBTreeView tree;
    add_roots(tree, 3);
    tree.setNodeTag(2, QStringLiteral("tag two"));
    // Starts at a value that a lookup does not give here, so the 0 expected after the first lookup
    // proves that the status was written.
    int32_t status = 1;
    EXPECT_EQ(tree.GetKeyNode(QStringLiteral("K3"), &status), 3);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(tree.GetKeyNode(QStringLiteral("missing"), &status), 0);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(tree.GetNodeKey(2), QStringLiteral("k2"));
    EXPECT_EQ(tree.NodeTag(2), QStringLiteral("tag two"));
    // The first and the last node keep tags as well.
    tree.setNodeTag(1, QStringLiteral("tag one"));
    tree.setNodeTag(3, QStringLiteral("tag three"));
    EXPECT_EQ(tree.NodeTag(1), QStringLiteral("tag one"));
    EXPECT_EQ(tree.NodeTag(3), QStringLiteral("tag three"));
    EXPECT_EQ(tree.GetNodeKey(1), QStringLiteral("k1"));
    EXPECT_EQ(tree.GetNodeKey(3), QStringLiteral("k3"));
    // Indexes outside 1 to NodeCount are no node; their setters do nothing.
    for (int32_t bad : {0, -1, 4}) {
        // The tree has three nodes, so 4 is the first index past the end. Getters answer with an
        // empty string there; the setter runs first, so a tag stored by mistake would be read
        // back.
        tree.setNodeTag(bad, QStringLiteral("x"));
        EXPECT_EQ(tree.GetNodeKey(bad), QString());
        EXPECT_EQ(tree.NodeTag(bad), QString());
    }
    // A tag can be given along with the node as the last argument, with the same result as
    // setNodeTag afterwards.
    EXPECT_EQ(tree.AddNode(1, VBTreeView::rLast, QStringLiteral("c"), QStringLiteral("C"), -1, -1, false,
                           QStringLiteral("child tag")),
              4);
    EXPECT_EQ(tree.NodeTag(4), QStringLiteral("child tag"));
}

TEST(VBTreeViewNodeTable, DeletingRenumbersLaterNodes) {
    VBTreeView tree;
    add_roots(tree, 5);
    EXPECT_TRUE(tree.DeleteNode(3));
    EXPECT_EQ(tree.NodeCount(), 4);
    // Node 3 is gone and the gap is closed at once: k4 moves from 4 to 3 and k5 from 5 to 4, while
    // k1 and k2 keep their indexes. Anyone holding an index across a deletion has to look it up
    // again by key.
    EXPECT_EQ(nodes_of_keys(tree, {1, 2, 4, 5}), (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(tree.NodeText(3), QStringLiteral("N4"));
    EXPECT_EQ(tree.GetNodeKey(4), QStringLiteral("k5"));
    // The deletion also gives the key back for use by another node.
    EXPECT_TRUE(tree.IsValidKey(key_of(3)));
    // Index 5 no longer exists.
    EXPECT_FALSE(tree.DeleteNode(5));
    // 0 stands for the top level in other calls, but it cannot be deleted.
    EXPECT_FALSE(tree.DeleteNode(0));
    EXPECT_EQ(tree.NodeCount(), 4);
    // A node without a key renumbers the later ones the same way.
    ASSERT_EQ(tree.AddNode(0, VBTreeView::rLast, QString(), QStringLiteral("bare")), 5);
    ASSERT_EQ(tree.AddNode(0, VBTreeView::rLast, key_of(6), QStringLiteral("N6")), 6);
    EXPECT_TRUE(tree.DeleteNode(5));
    // Index 5 was the node without a key, so only k6 is behind it and moves from 6 to 5. A
    // renumbering that went by the keys alone would miss the gap.
    EXPECT_EQ(nodes_of_keys(tree, {1, 2, 4, 5, 6}), (std::vector<int32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(outline(tree), "N1,N2,N4,N5,N6");
}

TEST(VBTreeViewNodeTable, DeletingANodeTakesItsSubtree) {
    VBTreeView tree;
    add_roots(tree, 2);                                                               // 1, 2
    tree.AddNode(1, VBTreeView::rLast, QStringLiteral("c1"), QStringLiteral("C1"));  // 3
    tree.AddNode(1, VBTreeView::rLast, QStringLiteral("c2"), QStringLiteral("C2"));  // 4
    tree.AddNode(0, VBTreeView::rLast, QStringLiteral("k5"), QStringLiteral("N5"));  // 5
    tree.AddNode(0, VBTreeView::rLast, QStringLiteral("k6"), QStringLiteral("N6"));  // 6
    // Node 1 has the children 3 and 4, so three of the six nodes go in one call. The survivors 2,
    // 5 and 6 close up to 1, 2 and 3, although the deleted indexes did not lie side by side.
    EXPECT_TRUE(tree.DeleteNode(1));
    EXPECT_EQ(tree.NodeCount(), 3);
    EXPECT_EQ(outline(tree), "N2,N5,N6");
    EXPECT_EQ(nodes_of_keys(tree, {2, 5, 6}), (std::vector<int32_t>{1, 2, 3}));
    // The keys of the children are released together with that of the node that was deleted.
    for (const char* key : {"k1", "c1", "c2"}) EXPECT_TRUE(tree.IsValidKey(QString::fromUtf8(key))) << key;
}

TEST(VBTreeViewNodeTable, HeldDeletionsKeepIndexesUntilReleased) {
    VBTreeView tree;
    add_roots(tree, 5);
    // From here on a deletion empties its index but moves nothing, so a caller can go through a
    // list of indexes and delete them without recalculating. Renumbering and the release of the
    // keys wait for the call with false.
    tree.HoldDeletePostProcess(true);
    EXPECT_TRUE(tree.DeleteNode(2));
    EXPECT_TRUE(tree.DeleteNode(4));
    EXPECT_FALSE(tree.DeleteNode(2));  // already deleted
    // The count drops at once, 5 less 2, even though indexes up to 5 are still in use. While
    // deletions are held, NodeCount is therefore not the highest index.
    EXPECT_EQ(tree.NodeCount(), 3);
    // Each survivor still answers to its old index, so its label number equals the index.
    for (int32_t node : {1, 3, 5}) EXPECT_EQ(tree.NodeText(node), QStringLiteral("N%1").arg(node));
    // An emptied index reads as no node: text and key come back empty, and the path comes back as
    // an invalid value.
    EXPECT_EQ(tree.NodeText(2), QString());
    EXPECT_EQ(tree.GetNodeKey(4), QString());
    EXPECT_FALSE(tree.NodeFullPath(2).isValid());
    // The deleted nodes' keys stay taken but name no node.
    EXPECT_FALSE(tree.IsValidKey(key_of(2)));
    EXPECT_EQ(tree.AddNode(0, VBTreeView::rLast, key_of(2), QStringLiteral("again")), 0);
    int32_t status = 0;
    EXPECT_EQ(tree.GetKeyNode(key_of(4), &status), 0);
    EXPECT_EQ(status, -1);

    // Now both gaps are closed in one go: k1, k3 and k5 move from 1, 3 and 5 to 1, 2 and 3, and
    // the keys of the deleted nodes become free.
    tree.HoldDeletePostProcess(false);
    EXPECT_EQ(nodes_of_keys(tree, {1, 3, 5}), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_TRUE(tree.IsValidKey(key_of(2)));
    EXPECT_TRUE(tree.IsValidKey(key_of(4)));
    EXPECT_EQ(tree.NodeText(3), QStringLiteral("N5"));
    // The same call was refused while the deletions were held. The new node takes index 4, right
    // after the three that are left.
    EXPECT_EQ(tree.AddNode(0, VBTreeView::rLast, key_of(2), QStringLiteral("again")), 4);
}

TEST(VBTreeViewNodeTable, ClearStartsAgainFromOne) {
    VBTreeView tree;
    add_roots(tree, 3);
    tree.AddNode(1, VBTreeView::rLast, QStringLiteral("c"), QStringLiteral("C"));
    tree.Clear();
    EXPECT_EQ(tree.NodeCount(), 0);
    EXPECT_EQ(tree.NodeText(1), QString());
    // After clearing, the capacity is the same 2048 that a new tree starts with.
    EXPECT_EQ(Access::capacity(tree), 2048);
    // Both k2 and c belonged to nodes before the clearing; that they are accepted again shows that
    // the key table was emptied too, for child nodes as well.
    EXPECT_EQ(tree.AddNode(0, VBTreeView::rLast, key_of(2), QStringLiteral("first")), 1);
    EXPECT_EQ(tree.AddNode(0, VBTreeView::rLast, QStringLiteral("c"), QStringLiteral("second")), 2);
    EXPECT_EQ(outline(tree), "first,second");
}

TEST(VBTreeViewNodeTable, TableGrowsPastItsCapacityAndRunsTheEventLoopOnce) {
    // Stands in for the user-interface services while it lives and counts each run of the event
    // loop that the tree asks for.
    platform::ScopedScriptedUi ui;
    VBTreeView tree;
    tree.SetRedrawMode(false);
    EXPECT_EQ(Access::capacity(tree), 2048);
    for (int i = 1; i <= 2048; ++i) ASSERT_EQ(tree.AddNode(0, VBTreeView::rLast, key_of(i)), i);
    // Node 2048 fills the table exactly, and filling it does not yet make it grow.
    EXPECT_EQ(ui->process_events_count, 0);
    EXPECT_EQ(Access::capacity(tree), 2048);
    EXPECT_EQ(tree.AddNode(0, VBTreeView::rLast, key_of(2049)), 2049);
    EXPECT_EQ(ui->process_events_count, 1);
    // The new capacity is the count that did not fit plus 256: 2049 + 256 = 2305. The next growth
    // comes at node 2306 and gives 2306 + 256 = 2562.
    EXPECT_EQ(Access::capacity(tree), 2305);
    for (int i = 2050; i <= 2305; ++i) ASSERT_EQ(tree.AddNode(0, VBTreeView::rLast, key_of(i)), i);
    EXPECT_EQ(ui->process_events_count, 1);
    EXPECT_EQ(tree.AddNode(0, VBTreeView::rLast, key_of(2306)), 2306);
    EXPECT_EQ(ui->process_events_count, 2);
    EXPECT_EQ(Access::capacity(tree), 2562);
}

TEST(VBTreeViewNodeTable, HandlersRunByTheGrowthSeeTheNewNodeAndMayRenumberIt) {
    platform::ScopedScriptedUi ui;
    VBTreeView tree;
    tree.SetRedrawMode(false);
    for (int i = 1; i <= 2048; ++i) ASSERT_EQ(tree.AddNode(0, VBTreeView::rLast, key_of(i)), i);
    // A handler that runs inside the growth finds the new node and deletes node 1.
    QString seen;
    ui->during_process_events = [&] {
        // The key has to be read before the deletion: once node 1 is gone, the new node is at 2048
        // and index 2049 names nothing.
        seen = tree.GetNodeKey(2049);
        tree.DeleteNode(1);
    };
    // The node went in at 2049, but the handler's deletion moved it down by one before AddNode
    // returned. The caller gets the index that holds on return, 2048, so AddNode must not hand
    // back the number it had before running the handlers.
    EXPECT_EQ(tree.AddNode(0, VBTreeView::rLast, key_of(2049), QStringLiteral("new")), 2048);
    EXPECT_EQ(seen, key_of(2049));
    EXPECT_EQ(tree.GetKeyNode(key_of(2049)), 2048);
    EXPECT_EQ(tree.NodeText(2048), QStringLiteral("new"));
    // 2048 nodes, one more added and one deleted by the handler.
    EXPECT_EQ(tree.NodeCount(), 2048);
}

// AddNodes gives what the same AddNode calls one after another give (indexes,
// keys, labels, places, check boxes, the parent's count), in one insertion.
TEST(VBTreeViewNodeTable, AddNodesIsTheSameAsAddingTheNodesOneByOne) {
    VBTreeView one, many;
    QImage strip(48, 16, QImage::Format_RGB32);  // three images
    strip.fill(Qt::green);
    // Both trees are prepared alike, with an image list and check boxes in place. The -1 expected
    // for the images further down then means that the node has no image, not that the tree has
    // none to give.
    for (VBTreeView* tree : {&one, &many}) {
        tree->setCheckBoxes(true);
        ASSERT_TRUE(tree->InitializeImageList(16, 16));
        ASSERT_EQ(tree->AddBitmap(strip), 0);
        add_roots(*tree, 2);
    }
    // The middle node has no key, so the batch mixes keyed and unkeyed nodes, and k5 must still
    // end up at index 5.
    const QStringList keys{key_of(3), QString(), key_of(5)};
    const QStringList labels{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    for (int i = 0; i < 3; ++i) {
        const int32_t node = one.AddNode(2, VBTreeView::rLast, keys[i], labels[i]);
        ASSERT_EQ(node, 3 + i);
        // A separate call here does what the last argument of AddNodes does for the whole batch.
        one.setNodeChecked(node, true);
    }
    // The result is the index of the first new node; the others follow in list order, so a, b and
    // c are 3, 4 and 5.
    EXPECT_EQ(many.AddNodes(2, keys, labels, true), 3);
    EXPECT_EQ(outline(many), outline(one));
    // Comparing the two trees alone would pass if both were wrong in the same way, so one is also
    // held against a fixed outline.
    EXPECT_EQ(outline(many), "N1,N2(a,b,c)");
    EXPECT_EQ(many.NodeCount(), one.NodeCount());
    EXPECT_EQ(many.NodeChildren(2), 3);
    // The loop starts at 1 to cover the two nodes that were there before, including node 2, which
    // became a parent through the batch.
    for (int32_t node = 1; node <= 5; ++node) {
        EXPECT_EQ(many.GetNodeKey(node), one.GetNodeKey(node)) << node;
        EXPECT_EQ(many.NodeChecked(node), one.NodeChecked(node)) << node;
        EXPECT_EQ(many.NodeParent(node), one.NodeParent(node)) << node;
        EXPECT_EQ(many.NodeFullPath(node), one.NodeFullPath(node)) << node;
        EXPECT_EQ(many.NodeImage(node), one.NodeImage(node)) << node;
        EXPECT_EQ(many.NodeSelectedImage(node), one.NodeSelectedImage(node)) << node;
        EXPECT_EQ(many.NodePlusMinusButton(node), one.NodePlusMinusButton(node)) << node;
    }
    EXPECT_EQ(many.NodeImage(3), -1);  // no image, as AddNode gives by default
    EXPECT_FALSE(many.NodePlusMinusButton(3));
    EXPECT_EQ(many.GetKeyNode(key_of(5)), 5);
    // Unchecked boxes, and nodes at the top level.
    EXPECT_EQ(many.AddNodes(0, {key_of(6)}, {QStringLiteral("top")}), 6);
    EXPECT_FALSE(many.NodeChecked(6));
    // State image 1 is a box that is not checked; the tree without check boxes below has 0, which
    // is no box at all.
    EXPECT_EQ(Access::item(many, 6)->state_image, 1);
    EXPECT_EQ(many.NodeParent(6), 0);
    EXPECT_EQ(outline(many), "N1,N2(a,b,c),top");
    // Without check boxes a node has none, whether added alone or with others.
    VBTreeView plain;
    ASSERT_EQ(plain.AddNode(0, VBTreeView::rLast, key_of(1), QStringLiteral("one")), 1);
    ASSERT_EQ(plain.AddNodes(0, {key_of(2)}, {QStringLiteral("two")}, true), 2);
    EXPECT_EQ(Access::item(plain, 1)->state_image, 0);
    EXPECT_EQ(Access::item(plain, 2)->state_image, 0);
    // The batch was added with the checked argument set, but without check boxes there is nothing
    // to check and the request has no effect.
    EXPECT_FALSE(plain.NodeChecked(2));
}

// The batch goes in whole or not at all. Several cases put the offending key after usable ones, so
// a call that inserted nodes while still checking would leave some behind. K9 clashes only with k9
// from the same call, which a look at the keys already in the tree would not reveal.
TEST(VBTreeViewNodeTable, AddNodesAddsNothingWhenOneNodeCannotGoIn) {
    struct Case {
        const char* what;
        int32_t relative;
        QStringList keys;
        QStringList labels;
    };
    const std::vector<Case> cases = {
        {"a key in use", 0, {key_of(9), QStringLiteral("K2")}, {QStringLiteral("x"), QStringLiteral("y")}},
        {"a key in use after an unkeyed node", 0, {key_of(9), QString(), QStringLiteral("K2")},
         {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")}},
        {"a key given twice", 1, {key_of(9), QStringLiteral("K9")}, {QStringLiteral("x"), QStringLiteral("y")}},
        {"no relative node", 7, {key_of(9)}, {QStringLiteral("x")}},
        {"lists of different lengths", 1, {key_of(9)}, {}},
        {"no node at all", 1, {}, {}},
    };
    for (const Case& c : cases) {
        // Each case gets its own tree, because the last check adds a node that would change the
        // start of the next case.
        VBTreeView tree;
        add_roots(tree, 3);
        EXPECT_EQ(tree.AddNodes(c.relative, c.keys, c.labels), 0) << c.what;
        EXPECT_EQ(tree.NodeCount(), 3) << c.what;
        EXPECT_EQ(outline(tree), "N1,N2,N3") << c.what;
        // The keys of the refused call stay free, those in use stay in use.
        EXPECT_TRUE(tree.IsValidKey(key_of(9))) << c.what;
        EXPECT_EQ(tree.GetKeyNode(key_of(2)), 2) << c.what;
        // Adding k9 for real proves more than IsValidKey: the key is accepted and the node gets 4,
        // so the refused batch took no index either.
        EXPECT_EQ(tree.AddNode(0, VBTreeView::rLast, key_of(9), QStringLiteral("N4")), 4) << c.what;
    }
}

TEST(VBTreeViewNodeTable, AddNodesGrowsTheTableOnceAndRunsTheEventLoopOnce) {
    platform::ScopedScriptedUi ui;
    VBTreeView tree;
    tree.SetRedrawMode(false);
    QStringList keys, labels;
    for (int i = 1; i <= 2040; ++i) keys << key_of(i), labels << QStringLiteral("N%1").arg(i);
    // 2040 nodes stay below the first capacity of 2048, so this batch neither grows the table nor
    // runs the event loop.
    ASSERT_EQ(tree.AddNodes(0, keys, labels), 1);
    EXPECT_EQ(ui->process_events_count, 0);
    EXPECT_EQ(Access::capacity(tree), 2048);
    // 600 more pass the capacity: it becomes the new count and 256 more, once,
    // and the handlers run once, with every new node complete.
    keys.clear(), labels.clear();
    for (int i = 2041; i <= 2640; ++i) keys << key_of(i), labels << QStringLiteral("N%1").arg(i);
    QString seen;
    // The handler asks for the last node of the batch by its key. It can only find the label if
    // all nodes, keys and labels are in place before the event loop runs.
    ui->during_process_events = [&] { seen = tree.NodeText(tree.GetKeyNode(key_of(2640))); };
    // Added one by one, the same 600 nodes would grow the table three times, at 2049, 2306 and
    // 2563; the batch does it once, to 2640 + 256 = 2896.
    EXPECT_EQ(tree.AddNodes(0, keys, labels), 2041);
    EXPECT_EQ(ui->process_events_count, 1);
    EXPECT_EQ(seen, QStringLiteral("N2640"));
    EXPECT_EQ(Access::capacity(tree), 2640 + 256);
    EXPECT_EQ(tree.GetKeyNode(key_of(2640)), 2640);
    EXPECT_EQ(tree.NodeCount(), 2640);
}

// Room asked for ahead changes nothing that can be seen (indexes, keys, the
// table's capacity, the event loop's runs), and the nodes it was asked for then
// go in without moving the tables' entries.
TEST(VBTreeViewNodeTable, ReservedRoomTakesTheNodesWithoutMovingAnythingElseSeen) {
    platform::ScopedScriptedUi ui;
    VBTreeView plain, reserved;
    for (VBTreeView* tree : {&plain, &reserved}) tree->SetRedrawMode(false);
    // Asking for no room, or for a negative amount, leaves the tables as they are in an untouched
    // tree.
    reserved.ReserveNodes(0);
    reserved.ReserveNodes(-5);
    EXPECT_EQ(Access::key_room(reserved), Access::key_room(plain));
    EXPECT_EQ(Access::item_room(reserved), Access::item_room(plain));
    ASSERT_EQ(reserved.AddNode(0, VBTreeView::rLast, key_of(1), QStringLiteral("N1")), 1);
    reserved.ReserveNodes(5000);
    // The request counts on top of the nodes already there: 1 + 5000. The containers may round up,
    // so only the lower bound is checked.
    EXPECT_GE(Access::key_room(reserved), 5001);
    EXPECT_GE(Access::item_room(reserved), 5001);
    // Taken after the reservation and compared at the end: had a table moved its entries to new
    // memory in between, the address or the room would differ.
    const void* storage = Access::table_storage(reserved);
    const qsizetype key_room = Access::key_room(reserved), item_room = Access::item_room(reserved);
    ASSERT_EQ(plain.AddNode(0, VBTreeView::rLast, key_of(1), QStringLiteral("N1")), 1);
    std::vector<int> runs;
    for (VBTreeView* tree : {&plain, &reserved}) {
        const int before = ui->process_events_count;
        QStringList keys, labels;
        for (int i = 2; i <= 5001; ++i) keys << key_of(i), labels << QStringLiteral("N%1").arg(i);
        // The first 3000 go below node 1 as 2 to 3001. The two batches of 1000 after them go to
        // the top level and start at 3002 and 4002, which is i + 2.
        EXPECT_EQ(tree->AddNodes(1, keys.mid(0, 3000), labels.mid(0, 3000)), 2);
        for (int i = 3000; i < 5000; i += 1000)
            EXPECT_EQ(tree->AddNodes(0, keys.mid(i, 1000), labels.mid(i, 1000)), i + 2);
        // Both trees share one counter, so each is measured by the difference over its own
        // batches.
        runs.push_back(ui->process_events_count - before);
    }
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_EQ(Access::capacity(reserved), Access::capacity(plain));
    EXPECT_EQ(reserved.NodeCount(), 5001);
    EXPECT_EQ(outline(reserved), outline(plain));
    // The first node, both ends of the batch of children, and the last node of all.
    for (int32_t node : {1, 2, 3001, 5001}) {
        EXPECT_EQ(reserved.GetNodeKey(node), plain.GetNodeKey(node)) << node;
        EXPECT_EQ(reserved.GetKeyNode(key_of(node)), node) << node;
    }
    EXPECT_EQ(Access::table_storage(reserved), storage);
    EXPECT_EQ(Access::key_room(reserved), key_room);
    EXPECT_EQ(Access::item_room(reserved), item_room);
}

// The tree as a window of its own, with nodes and check boxes, at two sizes: its
// view has a size, lies inside the control and covers nothing of it.
TEST(VBTreeViewCensus, TheTreeOnShowKeepsItsViewInsideIt) {
    for (const QSize size : {QSize(240, 160), QSize(60, 40)}) {
        SCOPED_TRACE(size.width());
        VBTreeView tree;
        tree.setObjectName("tree");
        tree.resize(size);
        add_roots(tree, 3);
        ASSERT_GT(tree.AddNode(1, VBTreeView::rLast, "child", "A child with a long label"), 0);
        tree.show();
        // Geometry is only examined once the window is on show.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
        const testsupport::CensusResult result = testsupport::control_census(tree);
        // An empty list of faults says nothing if no control was examined, so at least one must
        // have been.
        EXPECT_GT(result.checked, 0);
        EXPECT_TRUE(result.faults.empty()) << testsupport::describe_faults("tree", result);
    }
}
