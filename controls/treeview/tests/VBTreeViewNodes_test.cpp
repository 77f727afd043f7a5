// Per-node members: walks through the tree at their edges, labels and paths,
// check boxes, flags, expansion and sorting, the image list, visibility, hit
// testing, scrolling and the appearance properties.
#include "TreeTestSupport.h"

#include "controls/treeview/SystemColours.h"

#include <QCursor>
#include <QPainter>
#include <QHeaderView>
#include <QScrollBar>

#include <functional>
#include <string>

using treetest::Access;
using treetest::outline;

namespace {

// A(1) holding B(2) [D(4), E(5)] and C(3); F(6) at the top level.
void build_sample(VBTreeView& tree) {
    tree.AddNode(0, VBTreeView::rLast, "a", "A");
    tree.AddNode(1, VBTreeView::rLast, "b", "B");
    tree.AddNode(1, VBTreeView::rLast, "c", "C");
    tree.AddNode(2, VBTreeView::rLast, "d", "D");
    tree.AddNode(2, VBTreeView::rLast, "e", "E");
    tree.AddNode(0, VBTreeView::rLast, "f", "F");
    ASSERT_EQ(outline(tree), "A(B(D,E),C),F");
}

} // namespace

TEST(VBTreeViewNodes, WalksAnswerNodeIndexesAndZeroAtTheEdges) {
    struct Case {
        const char* walk;
        std::function<int32_t(const VBTreeView&, int32_t)> member;
        int32_t node;
        int32_t expected;
    };
    using T = const VBTreeView&;
    const auto parent = [](T t, int32_t n) { return t.NodeParent(n); };
    const auto child = [](T t, int32_t n) { return t.NodeChild(n); };
    const auto first = [](T t, int32_t n) { return t.NodeFirstSibling(n); };
    const auto last = [](T t, int32_t n) { return t.NodeLastSibling(n); };
    const auto previous = [](T t, int32_t n) { return t.NodePreviousSibling(n); };
    const auto next = [](T t, int32_t n) { return t.NodeNextSibling(n); };
    const auto level = [](T t, int32_t n) { return t.NodeLevel(n); };
    const auto children = [](T t, int32_t n) { return t.NodeChildren(n); };
    const std::vector<Case> cases = {
        {"parent", parent, 1, 0},        {"parent", parent, 2, 1},      {"parent", parent, 4, 2},
        {"child", child, 1, 2},          {"child", child, 2, 4},        {"child", child, 4, 0},
        {"first", first, 2, 2},          {"first", first, 3, 2},        {"first", first, 6, 1},
        {"last", last, 2, 3},            {"last", last, 3, 3},          {"last", last, 1, 6},
        {"previous", previous, 2, 0},    {"previous", previous, 3, 2},  {"previous", previous, 6, 1},
        {"next", next, 3, 0},            {"next", next, 1, 6},          {"next", next, 4, 5},
        {"level", level, 1, 1},          {"level", level, 2, 2},        {"level", level, 5, 3},
        {"children", children, 1, 2},    {"children", children, 2, 2},  {"children", children, 5, 0},
    };
    VBTreeView tree;
    build_sample(tree);
    EXPECT_EQ(tree.NodeRoot(), 1);
    for (const Case& c : cases) {
        EXPECT_EQ(c.member(tree, c.node), c.expected) << c.walk << " of " << c.node;
        // Indexes that are no node answer 0 (node 0 is the root only for child and children).
        for (int32_t bad : {0, -1, 7}) {
            if (bad == 0 && (c.walk == std::string("child") || c.walk == std::string("children"))) continue;
            EXPECT_EQ(c.member(tree, bad), 0) << c.walk << " of " << bad;
        }
    }
    VBTreeView empty;
    EXPECT_EQ(empty.NodeRoot(), 0);
}

TEST(VBTreeViewNodes, NodeZeroIsTheInvisibleRootOfTheTopLevelNodes) {
    VBTreeView tree;
    EXPECT_EQ(tree.NodeChild(0), 0);
    EXPECT_EQ(tree.NodeChildren(0), 0);
    build_sample(tree);
    EXPECT_EQ(tree.NodeChild(0), 1);
    EXPECT_EQ(tree.NodeChildren(0), 2);
    // A node put first at the top level becomes the root's first child; a
    // deletion renumbers and the root follows.
    const int32_t g = tree.AddNode(0, VBTreeView::rfirst, "g", "G");
    EXPECT_EQ(tree.NodeChild(0), g);
    EXPECT_EQ(tree.NodeChildren(0), 3);
    tree.DeleteNode(g);
    tree.DeleteNode(1);
    EXPECT_EQ(tree.NodeChildren(0), 1);
    EXPECT_EQ(tree.NodeChild(0), tree.GetKeyNode("f"));
    EXPECT_EQ(tree.NodeParent(tree.NodeChild(0)), 0);
    tree.Clear();
    EXPECT_EQ(tree.NodeChild(0), 0);
    EXPECT_EQ(tree.NodeChildren(0), 0);
}

TEST(VBTreeViewNodes, DisplayOrderWalksFollowExpansion) {
    VBTreeView tree;
    build_sample(tree);
    EXPECT_EQ(tree.NodeNext(1), 6);  // A collapsed
    EXPECT_EQ(tree.NodePrevious(6), 1);
    tree.Expand(1, true);
    const std::vector<int32_t> order = {1, 2, 4, 5, 3, 6};
    for (size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(tree.NodeNext(order[i]), i + 1 < order.size() ? order[i + 1] : 0) << order[i];
        EXPECT_EQ(tree.NodePrevious(order[i]), i > 0 ? order[i - 1] : 0) << order[i];
    }
}

TEST(VBTreeViewNodes, LabelsAndPaths) {
    VBTreeView tree;
    build_sample(tree);
    const QString long_label(300, QChar(u'x'));
    tree.setNodeText(3, long_label);
    EXPECT_EQ(tree.NodeText(3), long_label.left(259));
    tree.setNodeText(3, QStringLiteral("ab") + QChar(u'\0') + QStringLiteral("cd"));
    EXPECT_EQ(tree.NodeText(3), QStringLiteral("ab"));
    tree.setNodeText(3, QString());
    EXPECT_EQ(tree.NodeText(3), QString());

    EXPECT_EQ(tree.NodeFullPath(4).toString(), QStringLiteral("A\\B\\D"));
    EXPECT_EQ(tree.NodeFullPath(5, QStringLiteral(" / ")).toString(), QStringLiteral("A / B / E"));
    EXPECT_EQ(tree.NodeFullPath(6).toString(), QStringLiteral("F"));
    EXPECT_FALSE(tree.NodeFullPath(0).isValid());
    EXPECT_FALSE(tree.NodeFullPath(7).isValid());
}

TEST(VBTreeViewNodes, CheckStatesFollowTheCheckBoxesSwitch) {
    VBTreeView tree;
    build_sample(tree);
    // Off: reads false and the setter is ignored; CheckChildren still sets states.
    tree.setNodeChecked(4, true);
    tree.setNodeChecked(6, true);  // outside the CheckChildren below: still unchecked when boxes come on
    EXPECT_FALSE(tree.NodeChecked(4));
    EXPECT_FALSE(tree.NodeChecked(6));
    tree.CheckChildren(1, true);
    EXPECT_FALSE(tree.NodeChecked(2));

    tree.setCheckBoxes(true);
    const std::vector<std::pair<int32_t, bool>> after_children = {{1, false}, {2, true}, {3, true},
                                                                   {4, true},  {5, true}, {6, false}};
    for (const auto& [node, checked] : after_children) EXPECT_EQ(tree.NodeChecked(node), checked) << node;
    tree.CheckChildren(2, false);
    EXPECT_FALSE(tree.NodeChecked(4));
    EXPECT_TRUE(tree.NodeChecked(2));  // CheckChildren leaves the node itself
    tree.setNodeChecked(6, true);
    EXPECT_TRUE(tree.NodeChecked(6));
    // New nodes come unchecked.
    const int32_t added = tree.AddNode(0, VBTreeView::rLast, "g", "G");
    EXPECT_FALSE(tree.NodeChecked(added));
    tree.setNodeChecked(added, true);
    EXPECT_TRUE(tree.NodeChecked(added));

    // Switching off removes every box, the first node's too; on again, all come
    // back unchecked.
    tree.setNodeChecked(1, true);
    tree.setCheckBoxes(false);
    EXPECT_FALSE(tree.NodeChecked(6));
    tree.setCheckBoxes(true);
    for (int32_t node = 1; node <= tree.NodeCount(); ++node) EXPECT_FALSE(tree.NodeChecked(node)) << node;

    // With deletions held a deleted node keeps its entry, without an item:
    // switching the boxes off passes over it and still clears the nodes after it.
    tree.setNodeChecked(6, true);
    tree.HoldDeletePostProcess(true);
    ASSERT_TRUE(tree.DeleteNode(3));
    tree.setCheckBoxes(false);
    tree.setCheckBoxes(true);
    EXPECT_FALSE(tree.NodeChecked(6));
    EXPECT_FALSE(tree.NodeChecked(3));
    tree.HoldDeletePostProcess(false);
}

TEST(VBTreeViewNodes, StateFlagsAndTheDropHighlight) {
    VBTreeView tree;
    build_sample(tree);
    struct Flag {
        const char* name;
        bool (VBTreeView::*get)(int32_t) const;
        void (VBTreeView::*set)(int32_t, bool);
    };
    const std::vector<Flag> flags = {{"bold", &VBTreeView::NodeBold, &VBTreeView::setNodeBold},
                                     {"ghosted", &VBTreeView::NodeGhosted, &VBTreeView::setNodeGhosted},
                                     {"hilited", &VBTreeView::NodeHilited, &VBTreeView::setNodeHilited}};
    for (const Flag& flag : flags) {
        SCOPED_TRACE(flag.name);
        EXPECT_FALSE((tree.*flag.get)(2));
        (tree.*flag.set)(2, true);
        EXPECT_TRUE((tree.*flag.get)(2));
        EXPECT_FALSE((tree.*flag.get)(3));  // only that node
        (tree.*flag.set)(2, false);
        EXPECT_FALSE((tree.*flag.get)(2));
        (tree.*flag.set)(9, true);
        EXPECT_FALSE((tree.*flag.get)(9));
    }
    tree.SetHilitedNode(3);
    EXPECT_TRUE(tree.NodeHilited(3));
    tree.SetHilitedNode(5);
    EXPECT_FALSE(tree.NodeHilited(3));
    EXPECT_TRUE(tree.NodeHilited(5));
    tree.SetHilitedNode(0);
    EXPECT_FALSE(tree.NodeHilited(5));
}

// The flags change how the node is drawn, and only that node: bold text (whose
// label then needs more room), the disabled text colour, the highlight behind.
TEST(VBTreeViewNodes, StateFlagsShowInTheDrawing) {
    auto made = treetest::make_tree_window();
    VBTreeView& tree = *made.tree;
    const int32_t flagged = tree.AddNode(0, VBTreeView::rLast, "f", "Flagged node");
    const int32_t plain = tree.AddNode(0, VBTreeView::rLast, "p", "Flagged node");
    QApplication::processEvents();
    Branwick::NativeTreeWidget* native = Access::native(tree);
    const auto option_of = [&](int32_t node) {
        QStyleOptionViewItem option;
        option.initFrom(native);
        native->delegate()->fill_option(&option, native->index_of(Access::item(tree, node)));
        return option;
    };
    const QPalette palette = option_of(plain).palette;
    ASSERT_NE(palette.color(QPalette::Disabled, QPalette::Text), palette.color(QPalette::Text));
    ASSERT_NE(palette.color(QPalette::Active, QPalette::HighlightedText), palette.color(QPalette::Text));

    tree.setNodeBold(flagged, true);
    EXPECT_TRUE(option_of(flagged).font.bold());
    EXPECT_FALSE(option_of(plain).font.bold());
    EXPECT_GT(treetest::parts(tree, flagged).label.width(), treetest::parts(tree, plain).label.width());
    tree.setNodeBold(flagged, false);
    EXPECT_FALSE(option_of(flagged).font.bold());
    EXPECT_EQ(treetest::parts(tree, flagged).label.width(), treetest::parts(tree, plain).label.width());

    tree.setNodeGhosted(flagged, true);
    EXPECT_EQ(option_of(flagged).palette.color(QPalette::Text), palette.color(QPalette::Disabled, QPalette::Text));
    EXPECT_EQ(option_of(plain).palette.color(QPalette::Text), palette.color(QPalette::Text));
    tree.setNodeGhosted(flagged, false);

    tree.setNodeHilited(flagged, true);
    EXPECT_EQ(option_of(flagged).backgroundBrush.color(), palette.color(QPalette::Active, QPalette::Highlight));
    EXPECT_EQ(option_of(flagged).palette.color(QPalette::Text),
              palette.color(QPalette::Active, QPalette::HighlightedText));
    EXPECT_EQ(option_of(plain).backgroundBrush.style(), Qt::NoBrush);
    tree.setNodeHilited(flagged, false);
    EXPECT_EQ(option_of(flagged).palette.color(QPalette::Text), palette.color(QPalette::Text));
}

TEST(VBTreeViewNodes, PlusButtons) {
    VBTreeView tree;
    build_sample(tree);
    const int32_t lazy = tree.AddNode(0, VBTreeView::rLast, "lazy", "Lazy", -1, -1, true);
    EXPECT_TRUE(tree.NodePlusMinusButton(lazy));  // before any child exists
    EXPECT_TRUE(tree.NodePlusMinusButton(1));     // has children
    EXPECT_FALSE(tree.NodePlusMinusButton(6));    // a leaf
    EXPECT_FALSE(tree.NodePlusMinusButton(3));
    tree.AddNode(3, VBTreeView::rLast, "g", "G");
    EXPECT_TRUE(tree.NodePlusMinusButton(3));     // one child is enough
    tree.setNodePlusMinusButton(1, false);
    EXPECT_FALSE(tree.NodePlusMinusButton(1));
    tree.setNodePlusMinusButton(6, true);
    EXPECT_TRUE(tree.NodePlusMinusButton(6));
}

TEST(VBTreeViewNodes, ExpandAndCollapseWithTheWholeSubtree) {
    VBTreeView tree;
    build_sample(tree);
    tree.Expand(1);
    EXPECT_TRUE(tree.NodeExpanded(1));
    EXPECT_FALSE(tree.NodeExpanded(2));
    tree.Expand(1, true);
    for (int32_t node : {1, 2}) {
        EXPECT_TRUE(tree.NodeExpanded(node)) << node;
        EXPECT_TRUE(tree.NodeExpandedOnce(node)) << node;
    }
    EXPECT_FALSE(tree.NodeExpanded(4));  // a leaf does not open
    tree.Collapse(1, true);
    for (int32_t node : {1, 2}) {
        EXPECT_FALSE(tree.NodeExpanded(node)) << node;
        EXPECT_TRUE(tree.NodeExpandedOnce(node)) << node;
    }
    EXPECT_FALSE(tree.NodeExpandedOnce(6));
    // EnsureVisible opens the ancestors.
    tree.EnsureVisible(5);
    EXPECT_TRUE(tree.NodeExpanded(1));
    EXPECT_TRUE(tree.NodeExpanded(2));
}

TEST(VBTreeViewNodes, SortChildrenIgnoresCaseAndGoesDownOnlyWhenAsked) {
    VBTreeView tree;
    const int32_t top = tree.AddNode(0, VBTreeView::rLast, "top", "top");
    for (const char* label : {"b", "C", "a"}) {
        const int32_t child = tree.AddNode(top, VBTreeView::rLast, QString(), QString::fromUtf8(label));
        for (const char* grandchild : {"z", "Y"})
            tree.AddNode(child, VBTreeView::rLast, QString(), QString::fromUtf8(grandchild));
    }
    tree.SortChildren(top);
    EXPECT_EQ(outline(tree), "top(a(z,Y),b(z,Y),C(z,Y))");
    tree.SortChildren(top, true);
    EXPECT_EQ(outline(tree), "top(a(Y,z),b(Y,z),C(Y,z))");
    // Node indexes stay with their nodes.
    EXPECT_EQ(tree.NodeText(2), QStringLiteral("b"));
    // Labels equal but for case keep the order they had.
    const int32_t second = tree.AddNode(0, VBTreeView::rLast, "second", "second");
    for (const char* label : {"x", "X", "a", "x"}) tree.AddNode(second, VBTreeView::rLast, QString(), QString::fromUtf8(label));
    tree.SortChildren(second);
    EXPECT_EQ(outline(tree), "top(a(Y,z),b(Y,z),C(Y,z)),second(a,x,X,x)");
    const std::vector<int32_t> order = {second + 3, second + 1, second + 2, second + 4};
    int32_t child = tree.NodeChild(second);
    for (const int32_t expected : order) {
        EXPECT_EQ(child, expected);
        child = tree.NodeNextSibling(child);
    }
}

TEST(VBTreeViewNodes, ImageIndexesOutsideTheListShowNone) {
    VBTreeView tree;
    QImage strip(48, 16, QImage::Format_RGB32);
    strip.fill(Qt::red);
    EXPECT_EQ(tree.AddBitmap(strip), 0);  // no image list yet
    ASSERT_TRUE(tree.InitializeImageList(16, 16));
    EXPECT_EQ(tree.AddBitmap(strip), 0);                   // three images: 0, 1, 2
    EXPECT_EQ(tree.AddBitmap(QImage(8, 16, QImage::Format_RGB32)), -1);  // narrower than one image
    const int32_t node = tree.AddNode(0, VBTreeView::rLast, "n", "N", 5, 1);
    EXPECT_EQ(tree.NodeImage(node), -1);
    EXPECT_EQ(tree.NodeSelectedImage(node), 1);
    const int32_t plain = tree.AddNode(0, VBTreeView::rLast, "p", "P");
    EXPECT_EQ(tree.NodeImage(plain), -1);
    tree.setNodeImage(node, 7);
    EXPECT_EQ(tree.NodeImage(node), -1);
    tree.setNodeImage(node, 2);
    EXPECT_EQ(tree.NodeImage(node), 2);
    // The selected image follows the same rule.
    tree.setNodeSelectedImage(node, 7);
    EXPECT_EQ(tree.NodeSelectedImage(node), -1);
    tree.setNodeSelectedImage(node, 2);
    EXPECT_EQ(tree.NodeSelectedImage(node), 2);
    // An index stored as "no image" points at the next image added.
    QPixmap icon_pixmap(16, 16);
    icon_pixmap.fill(Qt::blue);
    EXPECT_EQ(tree.AddIcon(QIcon(icon_pixmap)), 3);
    EXPECT_EQ(tree.NodeImage(plain), 3);
    EXPECT_EQ(tree.AddIcon(QIcon()), -1);
    // A new list starts empty.
    ASSERT_TRUE(tree.InitializeImageList());
    EXPECT_EQ(tree.NodeImage(node), -1);
}

TEST(VBTreeViewNodes, RowsAtTheirHeightLabelsWholeAndIconsOnlyWhereGiven) {
    auto made = treetest::make_tree_window(QSize(480, 220));
    VBTreeView& tree = *made.tree;
    ASSERT_TRUE(tree.InitializeImageList(16, 16));
    QImage strip(48, 16, QImage::Format_RGB32);
    strip.fill(Qt::red);
    ASSERT_EQ(tree.AddBitmap(strip), 0);
    tree.setBackColor(0x00FFFFFF);
    const QString long_label = QStringLiteral("A node label long enough to need most of the row");
    const int32_t pictured = tree.AddNode(0, VBTreeView::rLast, "p", "Pictured", 1, 1);
    const int32_t plain = tree.AddNode(0, VBTreeView::rLast, "n", long_label);
    QApplication::processEvents();

    // An icon beside the node that has one, none beside the node without (whose
    // "no image" index is one past the list).
    EXPECT_FALSE(treetest::parts(tree, pictured).icon.isEmpty());
    EXPECT_TRUE(treetest::parts(tree, plain).icon.isEmpty());
    const QImage grab = treetest::viewport(tree)->grab().toImage();
    const QRect icon = treetest::parts(tree, pictured).icon;
    EXPECT_EQ(grab.pixelColor(icon.center()), QColor(Qt::red));
    const QRect plain_row = treetest::row_rect(tree, plain);
    for (int x = 0; x < plain_row.width(); ++x)
        EXPECT_NE(grab.pixelColor(x, plain_row.center().y()), QColor(Qt::red)) << x;

    // The label takes the room its text needs: the whole row is one column.
    const QRect label = treetest::parts(tree, plain).label;
    const QFontMetrics metrics(Access::native(tree)->font());
    EXPECT_GE(label.width(), metrics.horizontalAdvance(long_label));
    EXPECT_GT(label.right(), 250);

    // Rows stand at the item height asked for, down to a single pixel.
    for (const int32_t height : {24, 1, 18}) {
        tree.setItemHeight(height);
        QApplication::processEvents();
        EXPECT_EQ(tree.ItemHeight(), height);
        EXPECT_EQ(treetest::row_rect(tree, plain).height(), height) << height;
        EXPECT_EQ(treetest::row_rect(tree, plain).top(), height) << height;
    }
}

TEST(VBTreeViewNodes, ACheckedNodesBoxLooksChecked) {
    auto made = treetest::make_tree_window();
    VBTreeView& tree = *made.tree;
    tree.setCheckBoxes(true);
    const int32_t first = tree.AddNode(0, VBTreeView::rLast, "a", "Same");
    const int32_t second = tree.AddNode(0, VBTreeView::rLast, "b", "Same");
    QApplication::processEvents();
    const auto box_of = [&](int32_t node) {
        const QRect box = treetest::parts(tree, node).check;
        return treetest::viewport(tree)->grab().toImage().copy(box);
    };
    ASSERT_FALSE(treetest::parts(tree, first).check.isEmpty());
    EXPECT_EQ(box_of(first), box_of(second));  // both unchecked
    tree.setNodeChecked(second, true);
    QApplication::processEvents();
    EXPECT_TRUE(tree.NodeChecked(second));
    EXPECT_NE(box_of(first), box_of(second));
    tree.setNodeChecked(second, false);
    QApplication::processEvents();
    EXPECT_EQ(box_of(first), box_of(second));
}

TEST(VBTreeViewNodes, MaskColourBecomesTransparent) {
    VBTreeView tree;
    ASSERT_TRUE(tree.InitializeImageList(4, 4));
    QImage strip(8, 4, QImage::Format_RGB32);
    strip.fill(QColor(255, 0, 255));
    strip.setPixelColor(1, 1, Qt::green);
    EXPECT_EQ(tree.AddBitmap(strip, 0x00FF00FF), 0);
    tree.InitializeImageList(4, 4);
    EXPECT_EQ(tree.AddBitmap(strip, 0x00FF00FF), 0);
    const int32_t node = tree.AddNode(0, VBTreeView::rLast, "n", "N", 0);
    ASSERT_EQ(tree.NodeImage(node), 0);
    // Draw the tree and look at the icon's pixels: magenta gone, green kept.
    auto made = treetest::make_tree_window();
    ASSERT_TRUE(made.tree->InitializeImageList(4, 4));
    ASSERT_EQ(made.tree->AddBitmap(strip, 0x00FF00FF), 0);
    made.tree->setBackColor(0x00FFFFFF);
    const int32_t shown = made.tree->AddNode(0, VBTreeView::rLast, "n", "N", 0, 0);
    const QRect icon = treetest::parts(*made.tree, shown).icon;
    ASSERT_FALSE(icon.isEmpty());
    const QImage grab = treetest::viewport(*made.tree)->grab().toImage();
    bool green = false;
    bool magenta = false;
    for (int y = icon.top(); y <= icon.bottom(); ++y)
        for (int x = icon.left(); x <= icon.right(); ++x) {
            const QColor c = grab.pixelColor(x, y);
            green |= c == QColor(Qt::green);
            magenta |= c == QColor(255, 0, 255);
        }
    EXPECT_TRUE(green);
    EXPECT_FALSE(magenta);
}

// The insertion mark is a line of its colour across the tree at the top of its
// node's row (before) or at the bottom (after); a node hidden under a collapsed
// parent, or node 0, shows none.
TEST(VBTreeViewNodes, TheInsertionMarkIsALineBeforeOrAfterItsNode) {
    auto made = treetest::make_tree_window();
    VBTreeView& tree = *made.tree;
    tree.setBackColor(0x00FFFFFF);
    tree.setInsertMarkColor(0x000000FF);  // red
    for (const char* text : {"first", "second", "third"}) tree.AddNode(0, VBTreeView::rLast, QString(), text);
    const int32_t hidden = tree.AddNode(3, VBTreeView::rLast, QString(), "under the third");
    QApplication::processEvents();
    const QRect row = Access::native(tree)->visualItemRect(Access::item(tree, 2));
    ASSERT_FALSE(row.isEmpty());
    // The rows of the viewport's picture holding red, at a column past every label.
    auto red_rows = [&] {
        const QImage grab = treetest::viewport(tree)->grab().toImage();
        std::vector<int> rows;
        for (int y = 0; y < grab.height(); ++y)
            if (grab.pixelColor(grab.width() - 3, y) == QColor(Qt::red)) rows.push_back(y);
        return rows;
    };
    EXPECT_TRUE(red_rows().empty());
    for (const bool after : {false, true}) {
        SCOPED_TRACE(after ? "after" : "before");
        tree.SetInsertionMark(2, after);
        const std::vector<int> rows = red_rows();
        ASSERT_FALSE(rows.empty());
        const int edge = after ? row.bottom() : row.top();
        EXPECT_LE(rows.front(), edge + 1);
        EXPECT_GE(rows.back(), edge - 1);
        EXPECT_LE(rows.size(), 2u);
        // It starts where the node's row starts.
        const QImage grab = treetest::viewport(tree)->grab().toImage();
        EXPECT_EQ(grab.pixelColor(row.left() + 1, rows.front()), QColor(Qt::red));
    }
    tree.SetInsertionMark(hidden, false);
    EXPECT_TRUE(red_rows().empty());
    tree.SetInsertionMark(2, true);
    tree.SetInsertionMark(0, true);
    EXPECT_TRUE(red_rows().empty());
}

TEST(VBTreeViewNodes, VisibleNodesAndScrolling) {
    auto made = treetest::make_tree_window(QSize(260, 160));
    VBTreeView& tree = *made.tree;
    for (int i = 1; i <= 30; ++i) tree.AddNode(0, VBTreeView::rLast, QString(), QStringLiteral("N%1").arg(i));
    const int32_t child = tree.AddNode(30, VBTreeView::rLast, QString(), QStringLiteral("hidden child"));
    QApplication::processEvents();
    const int rows_shown = treetest::viewport(tree)->height() / tree.ItemHeight();
    ASSERT_GT(rows_shown, 2);
    EXPECT_EQ(tree.NodeFirstVisible(), 1);
    EXPECT_EQ(tree.NodeLastVisible(), rows_shown);
    EXPECT_TRUE(tree.NodeVisible(rows_shown));
    EXPECT_FALSE(tree.NodeVisible(rows_shown + 1));  // cut by the bottom edge or below it
    EXPECT_FALSE(tree.NodeVisible(child));           // below a collapsed node
    EXPECT_TRUE(tree.NodeVisible(1, true));

    tree.Scroll(VBTreeView::sDown);
    EXPECT_EQ(tree.NodeFirstVisible(), 2);
    tree.Scroll(12);
    tree.Scroll(-1);
    EXPECT_EQ(tree.NodeFirstVisible(), 2);
    EXPECT_FALSE(tree.NodeVisible(1));
    tree.Scroll(VBTreeView::sEnd);
    EXPECT_EQ(tree.NodeLastVisible(), 30);
    tree.Scroll(VBTreeView::sHome);
    EXPECT_EQ(tree.NodeFirstVisible(), 1);
    // A page down moves by more than a row, a line up by one, a page up back to the top.
    tree.Scroll(VBTreeView::sPageDown);
    const int32_t paged = tree.NodeFirstVisible();
    EXPECT_GT(paged, 2);
    tree.Scroll(VBTreeView::sUp);
    EXPECT_EQ(tree.NodeFirstVisible(), paged - 1);
    tree.Scroll(VBTreeView::sPageUp);
    EXPECT_EQ(tree.NodeFirstVisible(), 1);

    tree.EnsureVisible(child);
    EXPECT_TRUE(tree.NodeVisible(child));
}

TEST(VBTreeViewNodes, HitTestReadsTheCursorNotItsArguments) {
    auto made = treetest::make_tree_window();
    VBTreeView& tree = *made.tree;
    for (int i = 1; i <= 3; ++i) tree.AddNode(0, VBTreeView::rLast, QString(), QStringLiteral("N%1").arg(i));
    QApplication::processEvents();
    QWidget* area = treetest::viewport(tree);
    const QPoint on_label = treetest::label_point(tree, 2);
    QCursor::setPos(area->mapToGlobal(on_label));
    if (area->mapFromGlobal(QCursor::pos()) != on_label) FAIL() << "the display does not move the cursor";
    EXPECT_EQ(tree.HitTest(0, 0), 2);
    EXPECT_EQ(tree.HitTest(9999, -5, false), 2);
    const QPoint right_of_label(area->width() - 2, on_label.y());
    QCursor::setPos(area->mapToGlobal(right_of_label));
    EXPECT_EQ(tree.HitTest(on_label.x(), on_label.y()), 2);
    EXPECT_EQ(tree.HitTest(on_label.x(), on_label.y(), false), 0);
    QCursor::setPos(area->mapToGlobal(QPoint(on_label.x(), area->height() - 2)));
    EXPECT_EQ(tree.HitTest(0, 0), 0);

    // The node's picture counts as the node; the indent left of a child does
    // not, but for a full-row hit.
    ASSERT_TRUE(tree.InitializeImageList(16, 16));
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::green);
    ASSERT_EQ(tree.AddBitmap(picture), 0);
    const int32_t child = tree.AddNode(3, VBTreeView::rLast, QString(), "child", 0, 0);
    tree.Expand(3);
    QApplication::processEvents();
    const QRect icon = treetest::parts(tree, child).icon;
    ASSERT_FALSE(icon.isEmpty());
    QCursor::setPos(area->mapToGlobal(icon.center()));
    EXPECT_EQ(tree.HitTest(0, 0, false), child);
    const QRect row = Access::native(tree)->visualItemRect(Access::item(tree, child));
    ASSERT_GT(row.left(), 4);
    QCursor::setPos(area->mapToGlobal(QPoint(2, row.center().y())));
    EXPECT_EQ(tree.HitTest(0, 0, false), 0);
    EXPECT_EQ(tree.HitTest(0, 0, true), child);
}

TEST(VBTreeViewNodes, DefaultsOfANewControl) {
    VBTreeView tree;
    EXPECT_EQ(tree.ItemHeight(), 18);
    EXPECT_EQ(tree.ItemIndent(), 19);
    EXPECT_TRUE(tree.HasButtons());
    EXPECT_TRUE(tree.HasLines());
    EXPECT_TRUE(tree.HasRootLines());
    for (bool flag : {tree.CheckBoxes(), tree.FullRowSelect(), tree.HideSelection(), tree.LabelEdit(),
                      tree.SingleExpand(), tree.TrackSelect(), tree.OLEDragAutoExpand()})
        EXPECT_FALSE(flag);
    EXPECT_EQ(tree.OLEDragMode(), VBTreeView::drgManual);
    EXPECT_EQ(tree.OLEDropMode(), VBTreeView::drpManual);
    EXPECT_EQ(tree.OLEDragInsertStyle(), VBTreeView::disInsertMark);
    EXPECT_EQ(tree.BorderStyle(), VBTreeView::bsFixedSingle);
    EXPECT_GT(tree.hWnd(), 0);
    EXPECT_EQ(VBTreeView::FromHandle(tree.hWnd()), &tree);
    EXPECT_FALSE(tree.Initialize());  // already done
}

TEST(VBTreeViewNodes, AppearancePropertiesTakeOnlyValidValues) {
    VBTreeView tree;
    tree.setBorderStyle(2);
    EXPECT_EQ(tree.BorderStyle(), 1);
    tree.setBorderStyle(0);
    EXPECT_EQ(tree.BorderStyle(), 0);
    tree.setBorderStyle(1);
    EXPECT_EQ(tree.BorderStyle(), 1);

    struct ColourCase {
        const char* name;
        uint32_t (VBTreeView::*get)() const;
        void (VBTreeView::*set)(uint32_t);
    };
    const std::vector<ColourCase> colours = {{"back", &VBTreeView::BackColor, &VBTreeView::setBackColor},
                                             {"fore", &VBTreeView::ForeColor, &VBTreeView::setForeColor},
                                             {"line", &VBTreeView::LineColor, &VBTreeView::setLineColor},
                                             {"mark", &VBTreeView::InsertMarkColor, &VBTreeView::setInsertMarkColor}};
    const QPalette& palette = tree.nativeTree()->palette();
    const uint32_t window_background = Branwick::colour_value(palette.color(QPalette::Active, QPalette::Base));
    for (const ColourCase& c : colours) {
        SCOPED_TRACE(c.name);
        (tree.*c.set)(0x00123456);
        EXPECT_EQ((tree.*c.get)(), 0x00123456u);
        (tree.*c.set)(0x80000099);  // no such system colour
        EXPECT_EQ((tree.*c.get)(), 0x00123456u);
        (tree.*c.set)(0x01000000);  // not a colour
        EXPECT_EQ((tree.*c.get)(), 0x00123456u);
    }
    tree.setLineColor(0x80000005);
    EXPECT_EQ(tree.LineColor(), window_background);

    tree.setItemHeight(24);
    EXPECT_EQ(tree.ItemHeight(), 24);
    // -1 asks for the height the font needs; other values below 1 give 1.
    tree.setItemHeight(-1);
    EXPECT_GE(tree.ItemHeight(), tree.nativeTree()->fontMetrics().height());
    tree.setItemHeight(-5);
    EXPECT_EQ(tree.ItemHeight(), 1);
    tree.setItemIndent(30);
    EXPECT_EQ(tree.ItemIndent(), 30);
    // No indent at all is an indent; below it, none.
    tree.setItemIndent(0);
    EXPECT_EQ(tree.ItemIndent(), 0);
    tree.setItemIndent(-4);
    EXPECT_EQ(tree.ItemIndent(), 0);
    QFont font = tree.Font();
    font.setPointSize(font.pointSize() + 3);
    tree.setFont(font);
    EXPECT_EQ(tree.Font().pointSize(), font.pointSize());
}

// HideSelection: a tree without the focus draws its selected node as any other
// (the inactive highlight is the background), and as selected again once the
// flag is off. TrackSelect turns the rows' hover tracking on and off.
TEST(VBTreeViewNodes, HiddenSelectionAndHotTracking) {
    VBTreeView tree;
    const QPalette standard = QWidget().palette();
    const auto inactive = [&](QPalette::ColorRole role) {
        return tree.nativeTree()->palette().color(QPalette::Inactive, role);
    };
    tree.setBackColor(0x00E0F0FF);
    tree.setHideSelection(true);
    EXPECT_TRUE(tree.HideSelection());
    EXPECT_EQ(inactive(QPalette::Highlight), inactive(QPalette::Base));
    EXPECT_EQ(inactive(QPalette::HighlightedText), inactive(QPalette::Text));
    tree.setHideSelection(false);
    EXPECT_FALSE(tree.HideSelection());
    EXPECT_EQ(inactive(QPalette::Highlight), standard.color(QPalette::Inactive, QPalette::Highlight));
    EXPECT_EQ(inactive(QPalette::HighlightedText), standard.color(QPalette::Inactive, QPalette::HighlightedText));
    for (const bool on : {true, false}) {
        tree.setTrackSelect(on);
        EXPECT_EQ(tree.TrackSelect(), on);
        EXPECT_EQ(tree.nativeTree()->viewport()->testAttribute(Qt::WA_Hover), on);
    }
}

TEST(VBTreeViewNodes, SelectedNodeFollowsTheSelection) {
    VBTreeView tree;
    build_sample(tree);
    EXPECT_EQ(tree.SelectedNode(), 0);
    tree.setSelectedNode(6);
    EXPECT_EQ(tree.SelectedNode(), 6);
    tree.setSelectedNode(42);
    EXPECT_EQ(tree.SelectedNode(), 6);
    tree.DeleteNode(1);  // renumbers F to 1
    EXPECT_EQ(tree.SelectedNode(), 1);
}

// An index that is no node (0, below 0, past the last node) answers each
// member's failure value, and setting or acting on it changes no node.
TEST(VBTreeViewNodes, IndexesThatAreNoNodeAnswerFailureValuesAndChangeNothing) {
    auto made = treetest::make_tree_window();
    VBTreeView& tree = *made.tree;
    build_sample(tree);
    tree.setCheckBoxes(true);
    ASSERT_TRUE(tree.InitializeImageList(16, 16));
    QImage strip(32, 16, QImage::Format_RGB32);
    strip.fill(Qt::red);
    ASSERT_EQ(tree.AddBitmap(strip), 0);
    tree.Expand(1, false);
    tree.SetHilitedNode(3);
    QApplication::processEvents();
    ASSERT_TRUE(tree.NodeVisible(1));
    std::vector<int32_t> images;
    for (int32_t node = 1; node <= 6; ++node) images.push_back(tree.NodeImage(node));
    for (const int32_t bad : {0, -1, 7, 1000}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(tree.NodeText(bad), QString());
        EXPECT_EQ(tree.NodeImage(bad), -1);
        EXPECT_EQ(tree.NodeSelectedImage(bad), -1);
        EXPECT_FALSE(tree.NodeVisible(bad));
        EXPECT_FALSE(tree.NodeVisible(bad, true));
        EXPECT_FALSE(tree.NodeChecked(bad));
        EXPECT_FALSE(tree.NodeExpanded(bad));
        EXPECT_FALSE(tree.NodeExpandedOnce(bad));
        EXPECT_FALSE(tree.NodePlusMinusButton(bad));
        EXPECT_FALSE(tree.NodeFullPath(bad).isValid());
        tree.setNodeText(bad, QStringLiteral("X"));
        tree.setNodeImage(bad, 1);
        tree.setNodeSelectedImage(bad, 1);
        tree.setNodeBold(bad, true);
        tree.setNodeGhosted(bad, true);
        tree.setNodeChecked(bad, true);
        tree.setNodePlusMinusButton(bad, false);
        tree.Expand(bad, true);
        tree.Collapse(bad, true);
        tree.SortChildren(bad, true);
        tree.CheckChildren(bad, true);
        tree.EnsureVisible(bad);
        if (bad != 0) tree.SetHilitedNode(bad);  // 0 clears the highlight
        tree.setSelectedNode(bad);
    }
    EXPECT_EQ(outline(tree), "A(B(D,E),C),F");
    EXPECT_TRUE(tree.NodeExpanded(1));
    EXPECT_FALSE(tree.NodeExpanded(2));
    EXPECT_TRUE(tree.NodeHilited(3));
    EXPECT_TRUE(tree.NodePlusMinusButton(1));
    for (int32_t node = 1; node <= 6; ++node) {
        SCOPED_TRACE(node);
        EXPECT_FALSE(tree.NodeBold(node));
        EXPECT_FALSE(tree.NodeGhosted(node));
        EXPECT_FALSE(tree.NodeChecked(node));
        EXPECT_EQ(tree.NodeImage(node), images[static_cast<size_t>(node - 1)]);
        EXPECT_EQ(tree.NodeText(node).size(), 1);
    }
    EXPECT_EQ(tree.SelectedNode(), 0);
}

// The six horizontal scroll requests on a tree whose rows are wider than its
// window: to the left end, a page or a line either way, and to the right end.
TEST(VBTreeViewNodes, HorizontalScrollRequests) {
    auto made = treetest::make_tree_window(QSize(120, 160));
    VBTreeView& tree = *made.tree;
    tree.AddNode(0, VBTreeView::rLast, QString(), QStringLiteral("N"));
    Access::native(tree)->header()->setStretchLastSection(false);
    Access::native(tree)->setColumnWidth(0, 1500);
    QApplication::processEvents();
    QScrollBar* bar = Access::native(tree)->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), bar->pageStep() + 2 * bar->singleStep());
    tree.Scroll(VBTreeView::sRight);
    EXPECT_EQ(bar->value(), bar->maximum());
    tree.Scroll(VBTreeView::sLineLeft);
    EXPECT_EQ(bar->value(), bar->maximum() - bar->singleStep());
    tree.Scroll(VBTreeView::sPageLeft);
    EXPECT_EQ(bar->value(), std::max(0, bar->maximum() - bar->singleStep() - bar->pageStep()));
    tree.Scroll(VBTreeView::sLeft);
    EXPECT_EQ(bar->value(), 0);
    tree.Scroll(VBTreeView::sLineRight);
    EXPECT_EQ(bar->value(), bar->singleStep());
    tree.Scroll(VBTreeView::sPageRight);
    EXPECT_EQ(bar->value(), std::min(bar->maximum(), bar->singleStep() + bar->pageStep()));
    // The vertical bar is not moved by them.
    EXPECT_EQ(Access::native(tree)->verticalScrollBar()->value(), 0);
}

// An image list needs a positive width and height; without one, AddBitmap and
// AddIcon answer 0. With one, a picture that is none, or a mask colour that is
// no colour, adds nothing and answers -1.
TEST(VBTreeViewNodes, ImageListRefusals) {
    VBTreeView tree;
    QImage strip(32, 16, QImage::Format_RGB32);
    strip.fill(Qt::green);
    QPixmap icon_pixmap(16, 16);
    icon_pixmap.fill(Qt::blue);
    const QIcon icon(icon_pixmap);
    for (const auto& size : {std::pair{0, 16}, std::pair{16, 0}, std::pair{-1, -1}}) {
        SCOPED_TRACE(testing::Message() << size.first << " x " << size.second);
        EXPECT_FALSE(tree.InitializeImageList(size.first, size.second));
        EXPECT_EQ(tree.AddBitmap(strip), 0);
        EXPECT_EQ(tree.AddIcon(icon), 0);
    }
    EXPECT_TRUE(tree.InitializeImageList(1, 1));  // the smallest picture is a picture
    ASSERT_TRUE(tree.InitializeImageList(16, 16));
    EXPECT_EQ(tree.AddBitmap(QImage()), -1);
    EXPECT_EQ(tree.AddBitmap(strip, 0x01000000), -1);  // neither a colour nor a system colour
    EXPECT_EQ(tree.AddBitmap(strip), 0);                // the list is still empty
    EXPECT_EQ(tree.AddIcon(icon), 2);
}

// A tree without rows has no first or last visible node; a hit on a node's
// check box counts without the full row.
TEST(VBTreeViewNodes, NoRowsNoVisibleNodeAndAHitOnTheCheckBox) {
    auto made = treetest::make_tree_window();
    VBTreeView& tree = *made.tree;
    QApplication::processEvents();
    EXPECT_EQ(tree.NodeFirstVisible(), 0);
    EXPECT_EQ(tree.NodeLastVisible(), 0);
    tree.setCheckBoxes(true);
    for (int i = 1; i <= 3; ++i) tree.AddNode(0, VBTreeView::rLast, QString(), QStringLiteral("N%1").arg(i));
    QApplication::processEvents();
    EXPECT_EQ(tree.NodeLastVisible(), 3);
    QWidget* area = treetest::viewport(tree);
    const QPoint on_box = treetest::check_point(tree, 2);
    QCursor::setPos(area->mapToGlobal(on_box));
    if (area->mapFromGlobal(QCursor::pos()) != on_box) FAIL() << "the display does not move the cursor";
    EXPECT_EQ(tree.HitTest(0, 0, false), 2);

    // Squeezed to no height, the tree shows no node at all.
    Access::native(tree)->setFixedHeight(Access::native(tree)->frameWidth() * 2);
    QApplication::processEvents();
    ASSERT_EQ(area->height(), 0);
    EXPECT_EQ(tree.NodeFirstVisible(), 0);
    EXPECT_EQ(tree.NodeLastVisible(), 0);
}
