// Keyboard routing of the tree view inside a host window: the navigation keys
// reach the tree even where the host has shortcuts on them, Tab stays with the
// host's focus chain, Ctrl+Tab is reported and then offered to the host, and
// other keys stop at the control.
#include "TreeTestSupport.h"
#include "testsupport/ActiveWindow.h"

#include "controls/treeview/mIOIPAOTreeView.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>

using mIOIPAOTreeView::KeyRoute;
using treetest::EventLog;
using Strings = std::vector<std::string>;

namespace {

// A host window that records the key presses reaching it.
class HostWindow final : public QWidget {
public:
    std::vector<QKeyCombination> keys_seen;

protected:
    // Records the key and does not call the base class. The combination is copied because the
    // event does not outlive this call.
    void keyPressEvent(QKeyEvent* event) override { keys_seen.push_back(event->keyCombination()); }
};

} // namespace

// The routing is decided from key and modifiers alone, so no window is needed here. Modifiers
// leave the navigation keys with the tree, but Ctrl turns Tab from NotHandled into OfferToHost,
// with or without Shift.
TEST(mIOIPAOTreeView, RoutesOfKeys) {
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        KeyRoute expected;
    };
    const std::vector<Case> cases = {
        {Qt::Key_Up, Qt::NoModifier, KeyRoute::ToTree},
        {Qt::Key_Down, Qt::ControlModifier, KeyRoute::ToTree},
        {Qt::Key_Left, Qt::NoModifier, KeyRoute::ToTree},
        {Qt::Key_Right, Qt::NoModifier, KeyRoute::ToTree},
        {Qt::Key_PageUp, Qt::NoModifier, KeyRoute::ToTree},
        {Qt::Key_PageDown, Qt::ShiftModifier, KeyRoute::ToTree},
        {Qt::Key_Home, Qt::NoModifier, KeyRoute::ToTree},
        {Qt::Key_End, Qt::NoModifier, KeyRoute::ToTree},
        {Qt::Key_Tab, Qt::NoModifier, KeyRoute::NotHandled},
        {Qt::Key_Backtab, Qt::ShiftModifier, KeyRoute::NotHandled},
        {Qt::Key_Tab, Qt::ControlModifier, KeyRoute::OfferToHost},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, KeyRoute::OfferToHost},
        {Qt::Key_F5, Qt::NoModifier, KeyRoute::NotHandled},
        {Qt::Key_Space, Qt::NoModifier, KeyRoute::NotHandled},
        {Qt::Key_Delete, Qt::NoModifier, KeyRoute::NotHandled},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mIOIPAOTreeView::TranslateAcceleratorKey(c.key, c.modifiers), c.expected) << c.key;
}

// A host with two widgets in its focus chain, the tree and a line edit, and shortcuts on three
// navigation keys and on F5. The host owns both widgets, so the plain pointers are valid as long
// as host_ is.
class TreeInHostWindow : public ::testing::Test {
protected:
    void SetUp() override {
        host_ = std::make_unique<HostWindow>();
        auto* layout = new QVBoxLayout(host_.get());
        tree_ = new VBTreeView(host_.get());
        other_ = new QLineEdit(host_.get());
        layout->addWidget(tree_);
        layout->addWidget(other_);
        // Qt tries shortcuts before it delivers a key press, unless the focused widget claims the
        // key first. Without such a claim by the tree, Down, Home and Page Down would fire here
        // and not move the selection.
        for (const auto key : {Qt::Key_Down, Qt::Key_Home, Qt::Key_PageDown, Qt::Key_F5}) {
            auto* shortcut = new QShortcut(QKeySequence(key), host_.get());
            QObject::connect(shortcut, &QShortcut::activated, [this, key] { shortcuts_fired_.push_back(key); });
        }
        for (int i = 1; i <= 4; ++i) tree_->AddNode(0, VBTreeView::rLast, QString(), QStringLiteral("N%1").arg(i));
        host_->resize(260, 240);
        // Keyboard focus and window shortcuts need an active window, so the focus is set only
        // after this.
        ASSERT_TRUE(testsupport::activate_window(host_.get()));
        tree_->setFocus();
        tree_->setSelectedNode(1);
        ASSERT_TRUE(QTest::qWaitFor([this] { return tree_->nativeTree()->hasFocus(); }, 30000));
        // The log starts last, so adding the nodes, focusing and selecting leave no entries in it.
        log_ = std::make_unique<EventLog>(*tree_);
    }

    // Sends to whatever has the focus at that moment, not always to the tree. A modifier is
    // pressed as a key of its own first.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }

    std::unique_ptr<HostWindow> host_;
    VBTreeView* tree_ = nullptr;
    QLineEdit* other_ = nullptr;
    std::vector<int> shortcuts_fired_;
    // Declared after host_ and therefore destroyed before it, while the tree it listens to still
    // exists.
    std::unique_ptr<EventLog> log_;
};

TEST_F(TreeInHostWindow, NavigationKeysReachTheTreeAheadOfHostShortcuts) {
    struct Step {
        Qt::Key key;
        int32_t selected_after;
    };
    // Starting from node 1: Down gives 2 and then 3, Home goes back to 1, and Page Down reaches
    // the last node, 4.
    const std::vector<Step> steps = {{Qt::Key_Down, 2}, {Qt::Key_Down, 3}, {Qt::Key_Home, 1}, {Qt::Key_PageDown, 4}};
    for (const Step& step : steps) {
        press(step.key);
        EXPECT_EQ(tree_->SelectedNode(), step.selected_after) << step.key;
    }
    EXPECT_TRUE(shortcuts_fired_.empty());
    EXPECT_EQ(log_->only({"KeyDown"}), (Strings{"KeyDown 40 0", "KeyDown 40 0", "KeyDown 36 0", "KeyDown 34 0"}));
}

TEST_F(TreeInHostWindow, OtherShortcutsStayWithTheHost) {
    press(Qt::Key_F5);
    EXPECT_EQ(shortcuts_fired_, std::vector<int>{Qt::Key_F5});
    // The shortcut used the key up, so the tree reports no KeyDown for it.
    EXPECT_EQ(log_->only({"KeyDown"}), Strings{});
}

TEST_F(TreeInHostWindow, UnusedKeysStopAtTheControlButDialogKeysGoOn) {
    press(Qt::Key_X);
    press(Qt::Key_Delete);
    // The tree has no use for these keys but reports them and keeps them from the host.
    EXPECT_TRUE(host_->keys_seen.empty());
    EXPECT_EQ(log_->only({"KeyDown"}), (Strings{"KeyDown 88 0", "KeyDown 46 0"}));
    // Escape, Return and Enter go on to the host's cancel and default buttons.
    press(Qt::Key_Escape);
    press(Qt::Key_Return);
    press(Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_EQ(host_->keys_seen.size(), 3u);
    EXPECT_EQ(host_->keys_seen[0].key(), Qt::Key_Escape);
    EXPECT_EQ(host_->keys_seen[1].key(), Qt::Key_Return);
    EXPECT_EQ(host_->keys_seen[2].key(), Qt::Key_Enter);
}

TEST_F(TreeInHostWindow, CtrlTabIsReportedThenOfferedToTheHost) {
    press(Qt::Key_Tab, Qt::ControlModifier);
    // The first entry is the Ctrl key itself, the second is Tab; both carry 2 for Ctrl held down.
    EXPECT_EQ(log_->only({"KeyDown"}), (Strings{"KeyDown 17 2", "KeyDown 9 2"}));
    // Only Tab was offered to the host; the press of Ctrl stopped at the control.
    ASSERT_EQ(host_->keys_seen.size(), 1u);
    EXPECT_EQ(host_->keys_seen[0], QKeyCombination(Qt::ControlModifier, Qt::Key_Tab));
    EXPECT_TRUE(tree_->nativeTree()->hasFocus());
}

TEST_F(TreeInHostWindow, TabMovesTheFocusOnWithoutReportingIt) {
    press(Qt::Key_Tab);
    EXPECT_TRUE(other_->hasFocus());
    EXPECT_EQ(log_->only({"KeyDown", "KeyPress", "KeyUp"}), Strings{});
    EXPECT_EQ(tree_->SelectedNode(), 1);

    // Shift+Tab goes back along the chain, the same way unreported.
    tree_->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([this] { return tree_->nativeTree()->hasFocus(); }, 30000));
    // Built by hand because press() would send the Shift key as well, and its KeyDown would spoil
    // the empty log expected below.
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier);
    QApplication::sendEvent(QApplication::focusWidget(), &back);
    // The chain holds only the tree and the line edit, so going back from the tree wraps round to
    // the line edit.
    EXPECT_TRUE(other_->hasFocus());
    EXPECT_EQ(log_->only({"KeyDown", "KeyPress", "KeyUp"}), Strings{});
}
