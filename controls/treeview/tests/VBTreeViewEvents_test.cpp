// The control's events, driven by real mouse and key input on a shown tree:
// their order and arguments for clicks, check boxes, keys, expansion, the mouse
// entering and leaving, label editing and resizing.
#include "TreeTestSupport.h"

#include "controls/treeview/VirtualKeys.h"

#include <QImage>
#include <QLineEdit>

#include <functional>

using treetest::Access;
using treetest::EventLog;
using Strings = std::vector<std::string>;

namespace {

// Drives a shown tree with synthetic Qt mouse and key events and compares the control's signals,
// as strings in the order they came, with exact expected lists. SetUp builds the window and five
// nodes and attaches the log last, so building the tree leaves nothing in it. Tests send mouse
// input to the viewport and keys to the native tree, filter the log by event name, then read node
// state back through the control. The log grows until it is cleared, so a later check either
// follows a clear or expects the running total. One plain test at the end checks the key,
// modifier, button and character conversions without a tree.
class VBTreeViewEvents : public ::testing::Test {
protected:
    void SetUp() override {
        made_ = treetest::make_tree_window();
        tree_ = made_.tree;
        // A(1) holding B(2) and C(3); D(4) and E(5) at the top level.
        tree_->AddNode(0, VBTreeView::rLast, "a", "Alpha");
        // The first argument is the parent's index, here Alpha's. Indexes follow the order of
        // adding, so the tests name the nodes 1 to 5. Alpha is never opened here, which is why
        // Down from node 1 goes straight to node 4.
        tree_->AddNode(1, VBTreeView::rLast, "b", "Bravo");
        tree_->AddNode(1, VBTreeView::rLast, "c", "Charlie");
        tree_->AddNode(0, VBTreeView::rLast, "d", "Delta");
        tree_->AddNode(0, VBTreeView::rLast, "e", "Echo");
        QApplication::processEvents();
        log_ = std::make_unique<EventLog>(*tree_);
    }

    QWidget* area() const { return treetest::viewport(*tree_); }
    QWidget* native() const { return tree_->nativeTree(); }
    // Null when no edit box is open or when the editor is not a QLineEdit, so callers check the
    // result before typing into it.
    QLineEdit* editor() const { return qobject_cast<QLineEdit*>(Access::native(*tree_)->delegate()->editor()); }

    // A double click as the window system delivers it: press, release, double
    // click, release.
    void double_click(QPoint point) {
        QTest::mouseClick(area(), Qt::LeftButton, Qt::NoModifier, point);
        QTest::mouseDClick(area(), Qt::LeftButton, Qt::NoModifier, point);
        // On a widget mouseDClick sends only the double click event itself, so the last release
        // has to be sent by hand.
        QTest::mouseRelease(area(), Qt::LeftButton, Qt::NoModifier, point);
    }

    // A mouse move over the tree area with `buttons` held.
    void move(QPoint point, Qt::MouseButtons buttons) {
        // A move has no button of its own, so button() is NoButton and the held ones go into
        // buttons(). sendEvent delivers at once, so the log can be read as soon as this returns.
        QMouseEvent event(QEvent::MouseMove, point, area()->mapToGlobal(point), Qt::NoButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(area(), &event);
    }

    treetest::TreeWindow made_;
    VBTreeView* tree_ = nullptr;
    // Declared last and so destroyed first, before made_, from which the tree pointer was taken.
    std::unique_ptr<EventLog> log_;
};

// The filter for the click tests. An event named here but absent from an expected list is thereby
// shown not to have happened, such as a NodeCheck or NodeDblClick on a plain click.
const std::initializer_list<const char*> kClickEvents = {"MouseDown", "MouseUp",  "Click",     "NodeClick",
                                                         "NodeCheck", "NodeDblClick", "SelectionChanged"};

} // namespace

TEST_F(VBTreeViewEvents, LeftClickOnALabelReportsOneNodeClickInOrder) {
    QTest::mouseClick(area(), Qt::LeftButton, Qt::NoModifier, treetest::label_point(*tree_, 4));
    // The numbers after MouseDown and MouseUp are the button (1 is left) and the modifier keys.
    // NodeClick comes before MouseUp, while SelectionChanged comes last, after Click.
    EXPECT_EQ(log_->only(kClickEvents),
              (Strings{"MouseDown 1 0", "NodeClick 4", "MouseUp 1 0", "Click", "SelectionChanged"}));
    EXPECT_EQ(tree_->SelectedNode(), 4);
    EXPECT_EQ(log_->last_point, treetest::label_point(*tree_, 4));

    // The selected node again: no selection change, and the next keyboard
    // selection still reports its NodeClick.
    log_->clear();
    // Shift turns the second number into 1 and does not keep the click from naming the node.
    QTest::mouseClick(area(), Qt::LeftButton, Qt::ShiftModifier, treetest::label_point(*tree_, 4));
    EXPECT_EQ(log_->only(kClickEvents), (Strings{"MouseDown 1 1", "NodeClick 4", "MouseUp 1 1", "Click"}));
    log_->clear();
    // The selection moves from 4 to 5. A NodeClick wrongly held back after the click on the
    // selected node would be missing here.
    QTest::keyClick(native(), Qt::Key_Down);
    EXPECT_EQ(log_->only({"NodeClick", "SelectionChanged"}), (Strings{"NodeClick 5", "SelectionChanged"}));
}

TEST_F(VBTreeViewEvents, ClickRightOfTheLabelSelectsOnlyWithFullRowSelect) {
    const QRect row = treetest::row_rect(*tree_, 4);
    // Three pixels inside the row's right end: past the short label but still on the row.
    const QPoint right(row.right() - 3, row.center().y());
    QTest::mouseClick(area(), Qt::LeftButton, Qt::NoModifier, right);
    // The mouse events and Click still come, but none of them names a node.
    EXPECT_EQ(log_->only(kClickEvents), (Strings{"MouseDown 1 0", "MouseUp 1 0", "Click"}));
    EXPECT_EQ(tree_->SelectedNode(), 0);
    tree_->setFullRowSelect(true);
    log_->clear();
    QTest::mouseClick(area(), Qt::LeftButton, Qt::NoModifier, right);
    EXPECT_EQ(log_->only(kClickEvents),
              (Strings{"MouseDown 1 0", "NodeClick 4", "MouseUp 1 0", "Click", "SelectionChanged"}));
    EXPECT_EQ(tree_->SelectedNode(), 4);
}

TEST_F(VBTreeViewEvents, CheckBoxClickTogglesOnceAndKeepsTheSelection) {
    tree_->setCheckBoxes(true);
    // Another node is selected first, so that a click on D's box that moved the selection would
    // show.
    tree_->setSelectedNode(5);
    QApplication::processEvents();
    log_->clear();
    std::vector<bool> seen_in_handler;
    // The handler reads the state while the signal is being sent, which shows that the box has
    // already changed by the time the host hears of it.
    QObject::connect(tree_, &VBTreeView::NodeCheck,
                     [&](int32_t node) { seen_in_handler.push_back(tree_->NodeChecked(node)); });
    const QPoint box = treetest::check_point(*tree_, 4);
    // Press and release are sent apart to show that the box toggles on the press. The log is not
    // cleared in between, so the second list repeats the first and adds MouseUp and Click.
    QTest::mousePress(area(), Qt::LeftButton, Qt::NoModifier, box);
    EXPECT_EQ(log_->only(kClickEvents), (Strings{"MouseDown 1 0", "NodeCheck 4"}));
    QTest::mouseRelease(area(), Qt::LeftButton, Qt::NoModifier, box);
    EXPECT_EQ(log_->only(kClickEvents), (Strings{"MouseDown 1 0", "NodeCheck 4", "MouseUp 1 0", "Click"}));
    EXPECT_EQ(seen_in_handler, std::vector<bool>{true});
    EXPECT_TRUE(tree_->NodeChecked(4));
    EXPECT_EQ(tree_->SelectedNode(), 5);
    // A second click takes the check away again, so the box is toggled and not merely set.
    QTest::mouseClick(area(), Qt::LeftButton, Qt::NoModifier, box);
    EXPECT_FALSE(tree_->NodeChecked(4));
}

TEST_F(VBTreeViewEvents, RightAndMiddleClicksDoNotSelect) {
    struct Case {
        Qt::MouseButton button;
        Strings expected;
    };
    // A side button is none of the three the control reports: no event at all.
    const std::vector<Case> cases = {
        {Qt::RightButton, {"MouseDown 2 2", "MouseUp 2 2", "Click"}},
        {Qt::MiddleButton, {"MouseDown 4 2", "MouseUp 4 2", "Click"}},
        {Qt::XButton1, {}},
    };
    // Control is held throughout, giving the second number 2; the button numbers are 2 for right
    // and 4 for middle. Click is reported for both buttons, but no NodeClick.
    for (const Case& c : cases) {
        log_->clear();
        QTest::mouseClick(area(), c.button, Qt::ControlModifier, treetest::label_point(*tree_, 4));
        EXPECT_EQ(log_->only(kClickEvents), c.expected) << c.button;
        EXPECT_EQ(tree_->SelectedNode(), 0);
    }
}

// The mouse may wander while the button is down: a move shorter than the drag
// distance still ends in a click on the node; a move of the drag distance is a
// drag, not a click, and selects nothing.
TEST_F(VBTreeViewEvents, AMoveShorterThanTheDragDistanceKeepsTheClick) {
    // The distance is a platform setting, so the cases are built around the value in force. With
    // 10, a shift of 10 is a drag and a shift of 9 is still a click.
    const int distance = QApplication::startDragDistance();
    struct Case {
        int shift;
        Strings expected;
    };
    // The drag comes first because it must leave the selection at 0. After the other case node 4
    // is selected, and the check for 0 would fail.
    const std::vector<Case> cases = {
        {distance, {"MouseDown 1 0", "MouseMove 1 0", "MouseUp 1 0", "Click"}},
        {distance - 1, {"MouseDown 1 0", "MouseMove 1 0", "NodeClick 4", "MouseUp 1 0", "Click", "SelectionChanged"}},
    };
    for (const Case& c : cases) {
        log_->clear();
        const QPoint from = treetest::label_point(*tree_, 4);
        const QPoint to = from + QPoint(c.shift, 0);
        QTest::mousePress(area(), Qt::LeftButton, Qt::NoModifier, from);
        move(to, Qt::LeftButton);
        QTest::mouseRelease(area(), Qt::LeftButton, Qt::NoModifier, to);
        EXPECT_EQ(log_->only({"MouseDown", "MouseMove", "MouseUp", "Click", "NodeClick", "SelectionChanged"}), c.expected)
            << c.shift;
        // The drag expects four events and the click six, so the length of the list tells which
        // node should be selected.
        EXPECT_EQ(tree_->SelectedNode(), c.expected.size() > 4 ? 4 : 0);
    }
}

TEST_F(VBTreeViewEvents, ArrowKeysReportKeysAroundTheSelectionChange) {
    tree_->setSelectedNode(1);
    log_->clear();
    QTest::keyClick(native(), Qt::Key_Down);
    // KeyPress is in the filter but not in the list: an arrow key gives no character. The
    // selection changes between KeyDown and KeyUp.
    EXPECT_EQ(log_->only({"KeyDown", "KeyUp", "KeyPress", "NodeClick", "SelectionChanged"}),
              (Strings{"KeyDown 40 0", "NodeClick 4", "SelectionChanged", "KeyUp 40 0"}));
    EXPECT_EQ(tree_->SelectedNode(), 4);

    // A held key repeats its KeyDown for every step and reports one KeyUp, when
    // it is let go.
    log_->clear();
    // The first pass is the real press, the other two are auto-repeats, each a release and press
    // pair flagged as repeated. Up moves from 4 to 1 on the first pass and then has nowhere to go,
    // hence three KeyDowns but a single NodeClick.
    for (const bool repeat : {false, true, true}) {
        // These repeated releases must not be reported as KeyUp; only the unflagged release after
        // the loop is.
        if (repeat) {
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Up, Qt::NoModifier, QString(), true);
            QApplication::sendEvent(native(), &release);
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier, QString(), repeat);
        QApplication::sendEvent(native(), &press);
    }
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(native(), &release);
    EXPECT_EQ(log_->only({"KeyDown", "KeyUp", "NodeClick"}),
              (Strings{"KeyDown 38 0", "NodeClick 1", "KeyDown 38 0", "KeyDown 38 0", "KeyUp 38 0"}));
    EXPECT_EQ(tree_->SelectedNode(), 1);
}

TEST_F(VBTreeViewEvents, SpaceChecksTheSelectedNodeBeforeKeyPress) {
    tree_->setCheckBoxes(true);
    // No node selected: NodeCheck names none and nothing is checked.
    QTest::keyClick(native(), Qt::Key_Space);
    // The key still gives its KeyPress, after the NodeCheck, though there was no node to check.
    EXPECT_EQ(log_->only({"KeyPress", "NodeCheck"}), (Strings{"NodeCheck 0", "KeyPress 32"}));
    for (int32_t node = 1; node <= tree_->NodeCount(); ++node) EXPECT_FALSE(tree_->NodeChecked(node)) << node;
    tree_->setSelectedNode(4);
    log_->clear();
    QTest::keyClick(native(), Qt::Key_Space);
    // The check falls between KeyDown and KeyPress, so a KeyPress handler already sees the new
    // state.
    EXPECT_EQ(log_->only({"KeyDown", "KeyUp", "KeyPress", "NodeCheck"}),
              (Strings{"KeyDown 32 0", "NodeCheck 4", "KeyPress 32", "KeyUp 32 0"}));
    EXPECT_TRUE(tree_->NodeChecked(4));
    // Without check boxes space is an ordinary key.
    tree_->setCheckBoxes(false);
    log_->clear();
    QTest::keyClick(native(), Qt::Key_Space);
    EXPECT_EQ(log_->only({"KeyPress", "NodeCheck"}), (Strings{"KeyPress 32"}));
}

TEST_F(VBTreeViewEvents, TypedCharactersReportTheirCodes) {
    // KeyDown and KeyUp carry a key code and the modifiers, KeyPress the code of the character
    // typed. The table picks keys for which the two differ or one is missing.
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* text;
        Strings expected;
    };
    // F5 and Delete have no text and so no KeyPress. Control with Alt gives 2 + 4 = 6. The
    // keypad's 5 is key 101 but character 53. The euro sign's key has no code, so KeyDown says 0,
    // while its character is 128 as in Windows-1252.
    const std::vector<Case> cases = {
        {Qt::Key_A, Qt::ShiftModifier, "A", {"KeyDown 65 1", "KeyPress 65", "KeyUp 65 1"}},
        {Qt::Key_F5, Qt::NoModifier, "", {"KeyDown 116 0", "KeyUp 116 0"}},
        {Qt::Key_Delete, Qt::ControlModifier | Qt::AltModifier, "", {"KeyDown 46 6", "KeyUp 46 6"}},
        {Qt::Key_5, Qt::KeypadModifier, "5", {"KeyDown 101 0", "KeyPress 53", "KeyUp 101 0"}},
        {Qt::Key_currency, Qt::NoModifier, "\u20ac", {"KeyDown 0 0", "KeyPress 128", "KeyUp 0 0"}},
    };
    for (const Case& c : cases) {
        log_->clear();
        const QString text = QString::fromUtf8(c.text);
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, text);
        // The release carries the text too, yet each list holds at most one KeyPress: characters
        // are reported on the press only.
        QKeyEvent release(QEvent::KeyRelease, c.key, c.modifiers, text);
        QApplication::sendEvent(native(), &press);
        QApplication::sendEvent(native(), &release);
        EXPECT_EQ(log_->only({"KeyDown", "KeyUp", "KeyPress"}), c.expected) << c.text;
    }
}

TEST_F(VBTreeViewEvents, AClickOnTheButtonOpensAndClosesTheNode) {
    // This rectangle begins after the indentation, where the node's own content starts. Alpha is
    // the top row, so the rectangle stays right while the node opens and closes.
    const QRect row = Access::native(*tree_)->visualItemRect(Access::item(*tree_, 1));
    const int indent = Access::native(*tree_)->indentation();
    // The middle of the indentation step just left of the node, where its button is drawn. With an
    // indentation of 19 that is 9 pixels left of the row's start.
    const QPoint button(row.left() - indent / 2, row.center().y());
    // Were the top level drawn without an indentation, the point would lie outside the viewport
    // and the clicks below would test nothing.
    ASSERT_GE(button.x(), 0);
    QTest::mouseClick(area(), Qt::LeftButton, Qt::NoModifier, button);
    EXPECT_TRUE(tree_->NodeExpanded(1));
    QTest::mouseClick(area(), Qt::LeftButton, Qt::NoModifier, button);
    EXPECT_FALSE(tree_->NodeExpanded(1));
    // A node without children has no button there.
    const QRect leaf = Access::native(*tree_)->visualItemRect(Access::item(*tree_, 4));
    log_->clear();
    QTest::mouseClick(area(), Qt::LeftButton, Qt::NoModifier, QPoint(leaf.left() - indent / 2, leaf.center().y()));
    EXPECT_FALSE(tree_->NodeExpanded(4));
    // A click in the indentation is not a click on the node: nothing is selected.
    EXPECT_EQ(log_->only(kClickEvents), (Strings{"MouseDown 1 0", "MouseUp 1 0", "Click"}));
    EXPECT_EQ(tree_->SelectedNode(), 0);
    // The button's place ends where the node's row begins: a click on the
    // row's first pixel is a click on the node, which opens nothing.
    log_->clear();
    QTest::mouseClick(area(), Qt::LeftButton, Qt::NoModifier, QPoint(row.left(), row.center().y()));
    EXPECT_FALSE(tree_->NodeExpanded(1));
    EXPECT_EQ(tree_->SelectedNode(), 1);
    EXPECT_EQ(log_->only(kClickEvents),
              (Strings{"MouseDown 1 0", "NodeClick 1", "MouseUp 1 0", "Click", "SelectionChanged"}));
}

TEST_F(VBTreeViewEvents, UserExpansionReportsEveryTimeTheHostsOwnOnlyTheFirst) {
    tree_->setSelectedNode(1);
    log_->clear();
    QTest::keyClick(native(), Qt::Key_Right);
    QTest::keyClick(native(), Qt::Key_Left);
    QTest::keyClick(native(), Qt::Key_Right);
    // The second number tells whether the node has been open before: 0 in the first BeforeExpand,
    // 1 in the later one. By AfterExpand it is 1 even the first time.
    EXPECT_EQ(log_->only({"BeforeExpand", "AfterExpand", "Collapse"}),
              (Strings{"BeforeExpand 1 0", "AfterExpand 1 1", "Collapse 1", "BeforeExpand 1 1", "AfterExpand 1 1"}));

    // The host's Expand reports a node's first expansion only; its Collapse nothing.
    const int32_t child = tree_->AddNode(4, VBTreeView::rLast, "f", "Foxtrot");
    // Delta needs a child, since a node without children does not open and would report nothing.
    ASSERT_GT(child, 0);
    log_->clear();
    tree_->Expand(4);
    tree_->Collapse(4);
    tree_->Expand(4);
    EXPECT_EQ(log_->only({"BeforeExpand", "AfterExpand", "Collapse"}),
              (Strings{"BeforeExpand 4 0", "AfterExpand 4 1"}));
    EXPECT_TRUE(tree_->NodeExpanded(4));
}

// EnsureVisible reports each ancestor it opens, outermost first, whether it
// had been open before or not; an open ancestor and a node in sight report
// nothing.
TEST_F(VBTreeViewEvents, EnsureVisibleReportsEveryAncestorItOpens) {
    const int32_t inner = tree_->AddNode(2, VBTreeView::rLast, "i", "India");
    const int32_t leaf = tree_->AddNode(inner, VBTreeView::rLast, "l", "Lima");
    ASSERT_GT(leaf, 0);
    // Opening and closing Alpha beforehand marks it as once expanded, while Bravo and the inner
    // node have never been open. That gives the 1 after Alpha's BeforeExpand and the 0 after the
    // other two.
    tree_->Expand(1);
    tree_->Collapse(1);
    log_->clear();
    tree_->EnsureVisible(leaf);
    EXPECT_EQ(log_->only({"BeforeExpand", "AfterExpand", "Collapse"}),
              (Strings{"BeforeExpand 1 1", "AfterExpand 1 1", "BeforeExpand 2 0", "AfterExpand 2 1",
                       "BeforeExpand " + std::to_string(inner) + " 0", "AfterExpand " + std::to_string(inner) + " 1"}));
    EXPECT_TRUE(tree_->NodeVisible(leaf, false));
    // Only the innermost ancestor is closed, so the first call below opens that one alone. The
    // second call finds the leaf in sight and adds nothing.
    tree_->Collapse(inner);
    log_->clear();
    tree_->EnsureVisible(leaf);
    tree_->EnsureVisible(leaf);
    EXPECT_EQ(log_->only({"BeforeExpand", "AfterExpand", "Collapse"}),
              (Strings{"BeforeExpand " + std::to_string(inner) + " 1", "AfterExpand " + std::to_string(inner) + " 1"}));
}

// With SingleExpand the node a click selects opens and the node that loses the
// selection closes, unless it holds the new one; without it a click opens nothing.
TEST_F(VBTreeViewEvents, SingleExpandOpensTheSelectedNodeAndClosesTheOneLeft) {
    const int32_t foxtrot = tree_->AddNode(4, VBTreeView::rLast, "f", "Foxtrot");
    ASSERT_GT(foxtrot, 0);
    QApplication::processEvents();
    // The label's place is looked up at each click, because opening or closing a node moves the
    // rows below it. Events are processed afterwards so that the layout is settled before the next
    // step.
    const auto click_label = [&](int32_t node) {
        QTest::mouseClick(area(), Qt::LeftButton, Qt::NoModifier, treetest::label_point(*tree_, node));
        QApplication::processEvents();
        EXPECT_EQ(tree_->SelectedNode(), node);
    };
    click_label(1);
    EXPECT_FALSE(tree_->NodeExpanded(1));
    // Moves the selection off node 1, so that the next click there selects it anew; SingleExpand
    // acts when the selection changes.
    click_label(5);

    tree_->setSingleExpand(true);
    click_label(1);
    EXPECT_TRUE(tree_->NodeExpanded(1));
    click_label(4);
    EXPECT_TRUE(tree_->NodeExpanded(4));
    EXPECT_FALSE(tree_->NodeExpanded(1));
    click_label(foxtrot);  // inside the node left: it stays open
    EXPECT_TRUE(tree_->NodeExpanded(4));
    click_label(4);
    click_label(5);  // a node without children opens nothing; the one left closes
    EXPECT_FALSE(tree_->NodeExpanded(4));
    EXPECT_FALSE(tree_->NodeExpanded(5));
    // Clearing the tree leaves no node selected: reported, nothing to open.
    log_->clear();
    tree_->Clear();
    EXPECT_EQ(log_->only({"NodeClick", "SelectionChanged"}), (Strings{"NodeClick 0", "SelectionChanged"}));
    EXPECT_EQ(tree_->SelectedNode(), 0);
    // The first node selected after that, with none left before it, opens.
    const int32_t golf = tree_->AddNode(0, VBTreeView::rLast, "g", "Golf");
    // Golf gets a child, for without one there would be nothing to open and the last check could
    // not hold.
    ASSERT_GT(tree_->AddNode(golf, VBTreeView::rLast, "h", "Hotel"), 0);
    QApplication::processEvents();
    click_label(golf);
    EXPECT_TRUE(tree_->NodeExpanded(golf));
}

TEST_F(VBTreeViewEvents, DoubleClicks) {
    tree_->setCheckBoxes(true);
    // The press of the first click checks the box. If the double click toggled it as well, the
    // node would end up unchecked.
    double_click(treetest::check_point(*tree_, 1));
    EXPECT_EQ(log_->only({"NodeDblClick"}), Strings{});
    EXPECT_TRUE(tree_->NodeChecked(1));  // the first click's toggle only
    EXPECT_FALSE(tree_->NodeExpanded(1));

    log_->clear();
    double_click(treetest::label_point(*tree_, 1));
    // Four events from two clicks: the second click gives NodeDblClick and no further NodeClick,
    // and the node opens only after NodeDblClick has been reported.
    EXPECT_EQ(log_->only({"NodeClick", "NodeDblClick", "BeforeExpand", "AfterExpand"}),
              (Strings{"NodeClick 1", "NodeDblClick 1", "BeforeExpand 1 0", "AfterExpand 1 1"}));
    EXPECT_TRUE(tree_->NodeExpanded(1));
    EXPECT_EQ(tree_->SelectedNode(), 1);

    // Below the last node: no node.
    log_->clear();
    // Three pixels above the viewport's bottom edge, in the empty space under the rows. The event
    // is still sent, with index 0 for no node.
    double_click(QPoint(20, area()->height() - 3));
    EXPECT_EQ(log_->only({"NodeDblClick"}), (Strings{"NodeDblClick 0"}));
}

// Which double clicks name a node and which open it: the right button's names
// the node and opens nothing, the middle button's is not reported; right of the
// label the node opens only with FullRowSelect.
TEST_F(VBTreeViewEvents, DoubleClicksByButtonAndPlace) {
    struct Case {
        const char* name;
        Qt::MouseButton button;
        bool full_row;
        bool right_of_label;
        Strings expected;
        bool opens;
        int32_t selected;
    };
    // The order matters: the selection is not reset between cases, so the one case that selects
    // node 1 has to stay last while the others expect 0.
    const std::vector<Case> cases = {
        {"right button", Qt::RightButton, false, false, {"NodeDblClick 1"}, false, 0},
        {"middle button", Qt::MiddleButton, false, false, {}, false, 0},
        {"side button", Qt::XButton1, false, false, {}, false, 0},
        {"right of the label", Qt::LeftButton, false, true, {"NodeDblClick 1"}, false, 0},
        {"right of the label, full row", Qt::LeftButton, true, true, {"NodeDblClick 1"}, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Closes whatever an earlier case opened, so that the expansion checked below is this
        // case's own.
        tree_->Collapse(1);
        tree_->setFullRowSelect(c.full_row);
        const QRect row = treetest::row_rect(*tree_, 1);
        const QPoint point = c.right_of_label ? QPoint(row.right() - 3, row.center().y()) : treetest::label_point(*tree_, 1);
        log_->clear();
        QTest::mouseClick(area(), c.button, Qt::NoModifier, point);
        QTest::mouseDClick(area(), c.button, Qt::NoModifier, point);
        QTest::mouseRelease(area(), c.button, Qt::NoModifier, point);
        EXPECT_EQ(log_->only({"NodeDblClick"}), c.expected);
        EXPECT_EQ(tree_->NodeExpanded(1), c.opens);
        EXPECT_EQ(tree_->SelectedNode(), c.selected);
    }
}

// A node's picture is part of the node: a click on it selects the node, a
// double click on it opens the node.
TEST_F(VBTreeViewEvents, ClicksOnTheNodesPicture) {
    // This has to succeed before the picture is added: AddBitmap answers 0 without an image list
    // too, so its result alone would not show that the picture went in.
    ASSERT_TRUE(tree_->InitializeImageList(16, 16));
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::green);
    ASSERT_EQ(tree_->AddBitmap(picture), 0);
    // Image 0 is given both as the normal and as the selected picture, so the node keeps a picture
    // once the first click has selected it.
    const int32_t golf = tree_->AddNode(0, VBTreeView::rLast, "g", "Golf", 0, 0);
    ASSERT_GT(tree_->AddNode(golf, VBTreeView::rLast, "h", "Hotel"), 0);
    QApplication::processEvents();
    const QRect icon = treetest::parts(*tree_, golf).icon;
    ASSERT_FALSE(icon.isEmpty());
    log_->clear();
    QTest::mouseClick(area(), Qt::LeftButton, Qt::NoModifier, icon.center());
    EXPECT_EQ(log_->only(kClickEvents),
              (Strings{"MouseDown 1 0", "NodeClick " + std::to_string(golf), "MouseUp 1 0", "Click", "SelectionChanged"}));
    EXPECT_EQ(tree_->SelectedNode(), golf);
    EXPECT_FALSE(tree_->NodeExpanded(golf));
    // The mouseClick above served as the first half of the pair, so only the double click and its
    // release are sent here.
    QTest::mouseDClick(area(), Qt::LeftButton, Qt::NoModifier, icon.center());
    QTest::mouseRelease(area(), Qt::LeftButton, Qt::NoModifier, icon.center());
    EXPECT_TRUE(tree_->NodeExpanded(golf));
}

TEST_F(VBTreeViewEvents, MouseEntersMovesAndLeaves) {
    const QPoint first = treetest::label_point(*tree_, 1);
    const QPoint second = treetest::label_point(*tree_, 4);
    const QPoint none(-1, -1);  // the last point at the start and after a leave
    // Equal to the remembered last point, so it counts as no movement: neither MouseEnter nor
    // MouseMove is reported.
    move(none, Qt::NoButton);
    move(first, Qt::NoButton);
    move(first, Qt::NoButton);  // the same point again
    move(second, Qt::RightButton);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(area(), &leave);
    // After the leave the remembered point is (-1, -1) again, so this move is silent even with a
    // button held. The next one, to a real point, reports a fresh MouseEnter.
    move(none, Qt::LeftButton);
    move(first, Qt::NoButton);
    EXPECT_EQ(log_->only({"MouseEnter", "MouseMove", "MouseLeave"}),
              (Strings{"MouseEnter", "MouseMove 0 0", "MouseMove 2 0", "MouseLeave", "MouseEnter", "MouseMove 0 0"}));
    EXPECT_EQ(log_->last_point, first);
}

TEST_F(VBTreeViewEvents, LabelEditTakesTheTextUnlessCancelled) {
    struct Case {
        const char* name;
        int32_t node;
        int16_t cancel_before;
        int16_t cancel_after;
        Qt::Key end_key;
        const char* expected_label;
        Strings expected_events;
    };
    // A cancel in AfterLabelEdit and the Escape key both keep the old label, but the event
    // differs: the first still carries the typed text, the second an empty one. A cancel in
    // BeforeLabelEdit means that AfterLabelEdit never comes.
    const std::vector<Case> cases = {
        {"accepted", 4, 0, 0, Qt::Key_Return, "Zulu", {"BeforeLabelEdit 4 0", "AfterLabelEdit 4 0 \"Zulu\""}},
        {"cancelled after", 4, 0, 1, Qt::Key_Return, "Delta", {"BeforeLabelEdit 4 0", "AfterLabelEdit 4 0 \"Zulu\""}},
        {"abandoned", 4, 0, 0, Qt::Key_Escape, "Delta", {"BeforeLabelEdit 4 0", "AfterLabelEdit 4 0 \"\""}},
        {"cancelled before", 4, 1, 0, Qt::Key_Return, "Delta", {"BeforeLabelEdit 4 0"}},
        {"the first node", 1, 0, 0, Qt::Key_Return, "Zulu", {"BeforeLabelEdit 1 0", "AfterLabelEdit 1 0 \"Zulu\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An accepted case leaves "Zulu" behind, so each case starts again from the same label,
        // node 1 included.
        tree_->setNodeText(c.node, QStringLiteral("Delta"));
        // Destroyed at the end of each pass, which disconnects both handlers; otherwise the
        // handlers of earlier cases would go on answering in later ones.
        QObject context;
        QObject::connect(tree_, &VBTreeView::BeforeLabelEdit, &context,
                         [&](int32_t, int16_t* cancel) { *cancel = c.cancel_before; });
        // The log was made in SetUp, and Qt calls slots in the order they were connected, so it
        // records the cancel value and the text as they were before this handler changes them.
        QObject::connect(tree_, &VBTreeView::AfterLabelEdit, &context, [&](int32_t, int16_t* cancel, QString* text) {
            *cancel = c.cancel_after;
            *text = QStringLiteral("changed by the handler");  // not applied
        });
        log_->clear();
        const bool opened = tree_->StartLabelEdit(c.node);
        EXPECT_EQ(opened, c.cancel_before == 0);
        // A cancelled start opens no edit box at all.
        EXPECT_EQ(Access::native(*tree_)->editing(), opened);
        if (opened) {
            QLineEdit* line = editor();
            ASSERT_NE(line, nullptr);
            // Typing then replaces the old label instead of adding to it.
            line->selectAll();
            QTest::keyClicks(line, "Zulu");
            QTest::keyClick(line, c.end_key);
            // The editor commits from the event loop.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !Access::native(*tree_)->editing(); }, 30000));
        }
        EXPECT_EQ(log_->only({"BeforeLabelEdit", "AfterLabelEdit"}), c.expected_events);
        EXPECT_EQ(tree_->NodeText(c.node).toStdString(), c.expected_label);
    }

    // No node, no edit: index 0, past the last node, and a node the handler deletes.
    log_->clear();
    EXPECT_FALSE(tree_->StartLabelEdit(0));
    // One past the last node, the nearest index that is no node.
    EXPECT_FALSE(tree_->StartLabelEdit(tree_->NodeCount() + 1));
    EXPECT_EQ(log_->only({"BeforeLabelEdit"}), Strings{});
    QObject context;
    // The node disappears while StartLabelEdit is still asking about it, so the node must be
    // looked for again after the event. The call then answers false, opens no editor and leaves 4
    // of the 5 nodes.
    QObject::connect(tree_, &VBTreeView::BeforeLabelEdit, &context, [&](int32_t node) { tree_->DeleteNode(node); });
    EXPECT_FALSE(tree_->StartLabelEdit(4));
    EXPECT_FALSE(Access::native(*tree_)->editing());
    EXPECT_EQ(tree_->NodeCount(), 4);
    EXPECT_EQ(log_->only({"AfterLabelEdit"}), Strings{});
}

TEST_F(VBTreeViewEvents, EndLabelEditFromTheHost) {
    // The edited text is handed on cut at its first NUL and at 259 characters.
    const QString long_text = QString(258, u'x') + QStringLiteral("yz");
    // The long text has 258 + 2 = 260 characters. Cut at 259 it keeps the "y" and loses the "z",
    // so a limit one too high or too low would show.
    struct Case {
        bool cancel;
        QString typed;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {true, QStringLiteral("Yankee"), ""},
        {false, QStringLiteral("Yankee"), "Yankee"},
        {false, QStringLiteral("Ya") + QChar(u'\0') + QStringLiteral("nkee"), "Ya"},
        {false, long_text, long_text.left(259).toStdString()},
    };
    for (const Case& c : cases) {
        tree_->setNodeText(2, QStringLiteral("Bravo"));
        // Bravo is a child of Alpha, which starts closed; its row has to be shown for the edit
        // box.
        tree_->Expand(1);
        ASSERT_TRUE(tree_->StartLabelEdit(2));
        QLineEdit* line = editor();
        ASSERT_NE(line, nullptr);
        // Set directly instead of typed, which gets the NUL character and the long text into the
        // box in one step.
        line->setText(c.typed);
        log_->clear();
        // Ends the edit before it returns: the event and the label are checked right after, with
        // no wait for the event loop as after a key.
        tree_->EndLabelEdit(c.cancel);
        EXPECT_EQ(log_->only({"AfterLabelEdit"}), Strings{"AfterLabelEdit 2 0 \"" + c.expected + "\""});
        EXPECT_EQ(tree_->NodeText(2).toStdString(), c.cancel ? "Bravo" : c.expected);
    }

    // Starting an edit while another is open ends that one, taking its text.
    ASSERT_TRUE(tree_->StartLabelEdit(2));
    editor()->setText(QStringLiteral("Whiskey"));
    log_->clear();
    ASSERT_TRUE(tree_->StartLabelEdit(4));
    // The old edit is finished completely, its text applied, before the new node's BeforeLabelEdit
    // is sent.
    EXPECT_EQ(log_->only({"BeforeLabelEdit", "AfterLabelEdit"}),
              (Strings{"AfterLabelEdit 2 0 \"Whiskey\"", "BeforeLabelEdit 4 0"}));
    EXPECT_EQ(tree_->NodeText(2), QStringLiteral("Whiskey"));
    tree_->EndLabelEdit(true);
    EXPECT_EQ(tree_->NodeText(4), QStringLiteral("Delta"));
}

// Editing by mouse needs three things at once: LabelEdit on, the node selected before the click,
// and the click on the label itself. Each of the last three cases takes away one of them.
TEST_F(VBTreeViewEvents, SlowSecondClickOnTheSelectedLabelEditsIt) {
    struct Case {
        const char* name;
        bool label_edit;
        int32_t selected_before;  // the node selected when the label of E(5) is clicked
        bool right_of_label;      // the click lands right of the label, with FullRowSelect
        bool expected_edit;
    };
    const std::vector<Case> cases = {
        {"selected label", true, 5, false, true},
        {"LabelEdit off", false, 5, false, false},
        {"click that selects", true, 4, false, false},
        {"right of the selected label", true, 5, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tree_->setLabelEdit(c.label_edit);
        tree_->setFullRowSelect(c.right_of_label);
        tree_->setSelectedNode(c.selected_before);
        log_->clear();
        const QRect row = treetest::row_rect(*tree_, 5);
        QTest::mouseClick(area(), Qt::LeftButton, Qt::NoModifier,
                          c.right_of_label ? QPoint(row.right() - 3, row.center().y()) : treetest::label_point(*tree_, 5));
        // The edit starts some time after the click, so the expected case polls for it. An edit
        // that must not come can only be waited out, for longer than the double click interval.
        if (c.expected_edit) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !log_->only({"BeforeLabelEdit"}).empty(); }, 30000));
            EXPECT_EQ(log_->only({"BeforeLabelEdit"}), (Strings{"BeforeLabelEdit 5 0"}));
        } else {
            QTest::qWait(QApplication::doubleClickInterval() + 300);
            EXPECT_EQ(log_->only({"BeforeLabelEdit"}), Strings{});
        }
        EXPECT_EQ(Access::native(*tree_)->editing(), c.expected_edit);
        // Closes the editor of the first case without taking its text, so that the next case
        // starts with none open.
        tree_->EndLabelEdit(true);
    }
}

TEST_F(VBTreeViewEvents, ResizeIsReported) {
    made_.window->resize(made_.window->width() + 40, made_.window->height() + 30);
    // The new size may reach the control only through the event loop, hence the wait. The native
    // tree has to fill the control afterwards.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !log_->only({"Resize"}).empty(); }, 30000));
    EXPECT_EQ(tree_->nativeTree()->size(), tree_->size());
}

TEST(VBTreeViewKeyCodes, QtKeysBecomeVirtualKeyCodes) {
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        int16_t expected;
    };
    // Letters and digits give their ASCII codes whatever Shift does. The keypad flag matters for
    // digits and signs (9 is 57 on the main keys but 105 there, plus is 187 or 107), but not for
    // Down or Enter. A key without a code gives 0.
    const std::vector<Case> cases = {
        {Qt::Key_A, Qt::NoModifier, 65},        {Qt::Key_Z, Qt::ShiftModifier, 90},
        {Qt::Key_0, Qt::NoModifier, 48},        {Qt::Key_9, Qt::KeypadModifier, 105},
        {Qt::Key_F1, Qt::NoModifier, 112},      {Qt::Key_F12, Qt::NoModifier, 123},
        {Qt::Key_Left, Qt::NoModifier, 37},     {Qt::Key_Down, Qt::KeypadModifier, 40},
        {Qt::Key_PageUp, Qt::NoModifier, 33},   {Qt::Key_Escape, Qt::NoModifier, 27},
        {Qt::Key_Return, Qt::NoModifier, 13},   {Qt::Key_Enter, Qt::KeypadModifier, 13},
        {Qt::Key_Plus, Qt::NoModifier, 187},    {Qt::Key_Plus, Qt::KeypadModifier, 107},
        {Qt::Key_Minus, Qt::KeypadModifier, 109}, {Qt::Key_Slash, Qt::NoModifier, 191},
        {Qt::Key_Backslash, Qt::NoModifier, 220}, {Qt::Key_Shift, Qt::ShiftModifier, 16},
        {Qt::Key_unknown, Qt::NoModifier, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Branwick::virtual_key_of(c.key, c.modifiers), c.expected) << c.key;
    // Shift is 1, Control 2 and Alt 4, added together: 1 + 2 + 4 = 7. The Meta and keypad flags
    // add nothing.
    EXPECT_EQ(Branwick::shift_state_of(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier), 7);
    EXPECT_EQ(Branwick::shift_state_of(Qt::MetaModifier | Qt::KeypadModifier), 0);
    // Only one button is reported, not a sum: right goes before middle, and left before right.
    EXPECT_EQ(Branwick::held_button_of(Qt::RightButton | Qt::MiddleButton), 2);
    EXPECT_EQ(Branwick::held_button_of(Qt::LeftButton | Qt::RightButton), 1);
    // Characters are turned into Windows-1252 codes: e acute keeps its Latin-1 value, the trade
    // mark sign has a place only in that code page, and a character outside it becomes a question
    // mark.
    EXPECT_EQ(Branwick::ansi_code_of(QChar(u'\u00e9')), 0xE9);
    EXPECT_EQ(Branwick::ansi_code_of(QChar(u'\u2122')), 0x99);
    EXPECT_EQ(Branwick::ansi_code_of(QChar(u'\u4e00')), '?');
}

TEST_F(VBTreeViewEvents, HandlersMayDeleteTheNodeTheyAreToldAbout) {
    tree_->setCheckBoxes(true);
    struct Case {
        const char* event;  // the event whose handler deletes its node
        std::function<void()> act;
    };
    // The handlers stay connected for the whole test, and each acts only while its own event's
    // name is set here. Otherwise the NodeClick that comes before a double click would already
    // delete the node.
    std::string armed;
    QObject context;
    // The event name is captured by value because it is a parameter that ends with this call; the
    // rest is captured by reference and outlives the connections.
    const auto delete_on = [&](const char* event) {
        return [&, event](int32_t node) {
            if (armed == event) tree_->DeleteNode(node);
        };
    };
    QObject::connect(tree_, &VBTreeView::NodeClick, &context, delete_on("NodeClick"));
    QObject::connect(tree_, &VBTreeView::NodeCheck, &context, delete_on("NodeCheck"));
    QObject::connect(tree_, &VBTreeView::NodeDblClick, &context, [&](int32_t) {
        if (armed == "NodeDblClick") tree_->Clear();
    });
    // The steps rely on renumbering after each deletion. The click removes Delta, so Echo becomes
    // 4 and its check box removes it; space on node 3 removes Charlie; the double click on node 1
    // clears what is left. The count goes 5, 4, 3, 2, 0.
    const std::vector<Case> cases = {
        {"NodeClick", [this] { QTest::mouseClick(area(), Qt::LeftButton, Qt::NoModifier, treetest::label_point(*tree_, 4)); }},
        {"NodeCheck", [this] { QTest::mouseClick(area(), Qt::LeftButton, Qt::NoModifier, treetest::check_point(*tree_, 4)); }},
        {"NodeCheck", [this] { tree_->setSelectedNode(3); QTest::keyClick(native(), Qt::Key_Space); }},
        {"NodeDblClick", [this] { double_click(treetest::label_point(*tree_, 1)); }},
    };
    int32_t count = tree_->NodeCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        armed.clear();
        ASSERT_GT(tree_->NodeCount(), 0);
        armed = c.event;
        c.act();
        // Shows that the handler really ran; without a deletion the case would pass without
        // testing anything.
        EXPECT_LT(tree_->NodeCount(), count);
        count = tree_->NodeCount();
        // The table still matches the tree: every key finds its node.
        for (int32_t node = 1; node <= tree_->NodeCount(); ++node)
            EXPECT_EQ(tree_->GetKeyNode(tree_->GetNodeKey(node)), node);
    }
    EXPECT_EQ(tree_->NodeCount(), 0);
}
