// Drag and drop of nodes between trees: the data a drag carries, the host's
// reading of it (malformed, stale or foreign data is refused), the feedback and
// events while a drag moves over a tree, opening a collapsed node after a rest,
// and the drop itself, built through the same drag events the window system
// delivers to the tree.
#include "TreeTestSupport.h"

#include "controls/treeview/MillisecondClock.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QScrollBar>

#include <utility>

using treetest::Access;
using treetest::EventLog;
using Strings = std::vector<std::string>;

namespace {

// The private text as the format stores it: UTF-16LE, no terminator.
QByteArray utf16le(const std::string& text) {
    QByteArray bytes;
    for (const char c : text) {
        bytes.append(c);
        bytes.append('\0');
    }
    return bytes;
}

std::unique_ptr<QMimeData> private_data(const std::string& text) {
    auto data = std::make_unique<QMimeData>();
    data->setData(VBTreeView::kNodeMimeType, utf16le(text));
    return data;
}

// Delivers drag events to a tree as the window system does.
class DragDriver {
public:
    DragDriver(VBTreeView& tree, const QMimeData* data) : tree_(tree), data_(data) {}
    // Every drag ends by leaving, as the window system ends one: the
    // application's drag target is cleared, so no later test's drop events
    // go to this test's tree after its window is gone.
    ~DragDriver() { leave(); }
    DragDriver(const DragDriver&) = delete;
    DragDriver& operator=(const DragDriver&) = delete;

    bool enter(QPoint point) {
        QDragEnterEvent event(point, kActions, data_, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(treetest::viewport(tree_), &event);
        return event.isAccepted();
    }
    bool move(QPoint point, Qt::MouseButtons buttons = Qt::LeftButton,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QDragMoveEvent event(point, kActions, data_, buttons, modifiers);
        QApplication::sendEvent(treetest::viewport(tree_), &event);
        return event.isAccepted();
    }
    void leave() {
        QDragLeaveEvent event;
        QApplication::sendEvent(treetest::viewport(tree_), &event);
    }
    // The action the drop was accepted with; IgnoreAction when it was refused.
    Qt::DropAction drop(QPoint point) {
        QDropEvent event(point, kActions, data_, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(treetest::viewport(tree_), &event);
        return event.isAccepted() ? event.dropAction() : Qt::IgnoreAction;
    }

private:
    static constexpr Qt::DropActions kActions = Qt::CopyAction | Qt::MoveAction;
    VBTreeView& tree_;
    const QMimeData* data_;
};

uint32_t g_clock = 0;
uint32_t test_clock() { return g_clock; }

// Puts a test clock in place for the life of a scope.
class ScopedClock {
public:
    ScopedClock() { Branwick::set_millisecond_clock(&test_clock); }
    ~ScopedClock() { Branwick::set_millisecond_clock(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

QPoint upper_half(const VBTreeView& tree, int32_t node) {
    const QRect row = treetest::row_rect(tree, node);
    return QPoint(treetest::label_point(tree, node).x(), row.top() + 2);
}

QPoint lower_half(const VBTreeView& tree, int32_t node) {
    const QRect row = treetest::row_rect(tree, node);
    return QPoint(treetest::label_point(tree, node).x(), row.bottom() - 2);
}

// A window with a source tree (Src1, Src2) and a target tree (T1, T2, T3).
class TwoTrees : public ::testing::Test {
protected:
    void SetUp() override {
        source_window_ = treetest::make_tree_window();
        target_window_ = treetest::make_tree_window();
        source_ = source_window_.tree;
        target_ = target_window_.tree;
        source_->AddNode(0, VBTreeView::rLast, "s1", "Src1");
        source_->AddNode(0, VBTreeView::rLast, "s2", "Src2");
        for (int i = 1; i <= 3; ++i)
            target_->AddNode(0, VBTreeView::rLast, QStringLiteral("t%1").arg(i), QStringLiteral("T%1").arg(i));
        QApplication::processEvents();
        target_log_ = std::make_unique<EventLog>(*target_);
    }

    // The data a drag of source node `node` carries.
    std::unique_ptr<QMimeData> drag_of(int32_t node) {
        auto data = std::make_unique<QMimeData>();
        int32_t allowed = VBTreeView::vbDropEffectCopy | VBTreeView::vbDropEffectMove;
        EXPECT_TRUE(Access::start_drag_data(*source_, node, data.get(), allowed));
        return data;
    }

    // The host's drop handler on the target: a node dragged from a live tree
    // is copied next to the drop target.
    void accept_copies() {
        QObject::connect(target_, &VBTreeView::OLEDragDrop, target_,
                         [this](const QMimeData* data, int32_t*, int16_t*, int16_t*, float*, float*) {
                             int32_t drop = 0;
                             bool after = false;
                             target_->OLEGetDropInfo(drop, after);
                             drop_infos_.emplace_back(drop, after);
                             int32_t tree_handle = 0;
                             int32_t item_handle = 0;
                             if (!target_->OLEIsMyFormat(data) ||
                                 !target_->OLEGetDragInfo(data, tree_handle, item_handle))
                                 return;
                             const VBTreeView* from = VBTreeView::FromHandle(tree_handle);
                             const int32_t node = from->NodeIndexOfItem(item_handle);
                             const int32_t relative = target_->NodeIndexOfItem(drop);
                             target_->AddNode(relative, relative == 0 ? VBTreeView::rLast
                                                        : after       ? VBTreeView::rnext
                                                                      : VBTreeView::rPrevious,
                                              QString(), from->NodeText(node));
                         });
    }

    treetest::TreeWindow source_window_;
    treetest::TreeWindow target_window_;
    VBTreeView* source_ = nullptr;
    VBTreeView* target_ = nullptr;
    std::unique_ptr<EventLog> target_log_;
    std::vector<std::pair<int32_t, bool>> drop_infos_;
};

} // namespace

TEST_F(TwoTrees, DragDataNamesTheSourceTreeAndItem) {
    EventLog source_log(*source_);
    const auto data = drag_of(2);
    EXPECT_EQ(source_log.only({"OLEStartDrag"}), (Strings{"OLEStartDrag 3"}));
    EXPECT_EQ(source_->SelectedNode(), 2);
    const int32_t item = Access::item_handle(*source_, 2);
    EXPECT_EQ(Access::dragged_item(*source_), item);
    EXPECT_EQ(data->text(), QStringLiteral("Src2"));
    const std::string text = "H:" + std::to_string(source_->hWnd()) + ";N:" + std::to_string(item);
    EXPECT_EQ(data->data(VBTreeView::kNodeMimeType), utf16le(text));

    EXPECT_TRUE(target_->OLEIsMyFormat(data.get()));
    int32_t tree_handle = 0;
    int32_t item_handle = 0;
    EXPECT_TRUE(target_->OLEGetDragInfo(data.get(), tree_handle, item_handle));
    EXPECT_EQ(tree_handle, source_->hWnd());
    EXPECT_EQ(item_handle, item);
    EXPECT_EQ(VBTreeView::FromHandle(tree_handle), source_);
    EXPECT_EQ(source_->NodeIndexOfItem(item_handle), 2);
}

TEST_F(TwoTrees, StartDragHandlerCanCancelTheDrag) {
    QObject::connect(source_, &VBTreeView::OLEStartDrag, [](QMimeData*, int32_t* allowed) { *allowed = 0; });
    QMimeData data;
    int32_t allowed = VBTreeView::vbDropEffectMove;
    EXPECT_FALSE(Access::start_drag_data(*source_, 1, &data, allowed));
    EXPECT_TRUE(data.formats().isEmpty());
    EXPECT_EQ(Access::dragged_item(*source_), 0);
}

// A drag selects its node first; when a handler of the selection deletes the
// node, no drag starts and nothing is put in the data.
TEST_F(TwoTrees, NoDragStartsOfANodeDeletedWhenItWasSelected) {
    EventLog source_log(*source_);
    bool deleted = false;
    QObject::connect(source_, &VBTreeView::NodeClick, [&](int32_t node) {
        if (!std::exchange(deleted, true)) source_->DeleteNode(node);
    });
    QMimeData data;
    data.setText(QStringLiteral("left by an earlier drag"));
    int32_t allowed = VBTreeView::vbDropEffectCopy;
    EXPECT_FALSE(Access::start_drag_data(*source_, 2, &data, allowed));
    EXPECT_EQ(treetest::outline(*source_), "Src1");
    EXPECT_EQ(source_log.only({"OLEStartDrag"}), Strings{});
    EXPECT_FALSE(data.hasFormat(VBTreeView::kNodeMimeType));
    EXPECT_EQ(Access::dragged_item(*source_), 0);
    // A drag of no node starts nothing either.
    EXPECT_FALSE(Access::start_drag_data(*source_, 99, &data, allowed));
    EXPECT_EQ(source_log.only({"OLEStartDrag"}), Strings{});
    EXPECT_EQ(Access::dragged_item(*source_), 0);
}

TEST_F(TwoTrees, DragInfoRefusesMalformedStaleAndForeignData) {
    const std::string tree = std::to_string(source_->hWnd());
    const std::string item = std::to_string(Access::item_handle(*source_, 1));
    const std::string deleted_item = std::to_string(Access::item_handle(*source_, 2));
    source_->DeleteNode(2);
    const std::string other_tree_item = std::to_string(Access::item_handle(*target_, 1));
    const std::vector<std::string> refused = {
        "",
        "H:1;N:",
        "G:" + tree + ";N:" + item,
        "H:;N:" + item,
        "H:" + tree + ";X:" + item,
        "H:" + tree + "N:" + item,
        "H:abc;N:" + item,
        "H:-" + tree + ";N:" + item,
        "H:" + tree + ";N:" + item + "x",
        "H:" + tree + ";N: " + item,
        "H:99999999999;N:" + item,
        "H:" + tree + ";N:0",
        "H:" + std::to_string(source_->hWnd() + 1000) + ";N:" + item,  // no such tree
        "H:" + tree + ";N:" + deleted_item,                             // deleted node
        "H:" + tree + ";N:" + other_tree_item,                          // an item of another tree
    };
    for (const std::string& text : refused) {
        const auto data = private_data(text);
        int32_t tree_handle = 77;
        int32_t item_handle = 88;
        EXPECT_FALSE(target_->OLEGetDragInfo(data.get(), tree_handle, item_handle)) << text;
        EXPECT_EQ(tree_handle, 77) << text;
        EXPECT_EQ(item_handle, 88) << text;
    }
    // Anything after a NUL is ignored.
    auto data = private_data("H:" + tree + ";N:" + item);
    data->setData(VBTreeView::kNodeMimeType, data->data(VBTreeView::kNodeMimeType) + utf16le(std::string("\0junk", 5)));
    int32_t tree_handle = 0;
    int32_t item_handle = 0;
    EXPECT_TRUE(target_->OLEGetDragInfo(data.get(), tree_handle, item_handle));
    // Foreign data: plain text only, or nothing.
    QMimeData plain;
    plain.setText(QStringLiteral("H:") + QString::fromStdString(tree) + QStringLiteral(";N:1"));
    EXPECT_FALSE(target_->OLEIsMyFormat(&plain));
    EXPECT_FALSE(target_->OLEGetDragInfo(&plain, tree_handle, item_handle));
    EXPECT_FALSE(target_->OLEIsMyFormat(nullptr));
    EXPECT_FALSE(target_->OLEGetDragInfo(nullptr, tree_handle, item_handle));
}

TEST_F(TwoTrees, DropCopiesANodeWhereTheInsertionMarkShows) {
    accept_copies();
    EventLog source_log(*source_);
    const auto data = drag_of(2);
    DragDriver drag(*target_, data.get());
    EXPECT_TRUE(drag.enter(upper_half(*target_, 2)));
    EXPECT_EQ(Access::insert_mark_item(*target_), Access::item_handle(*target_, 2));
    EXPECT_FALSE(Access::insert_mark_after(*target_));
    EXPECT_TRUE(drag.move(lower_half(*target_, 2)));
    EXPECT_EQ(Access::insert_mark_item(*target_), Access::item_handle(*target_, 2));
    EXPECT_TRUE(Access::insert_mark_after(*target_));
    EXPECT_EQ(drag.drop(lower_half(*target_, 2)), Qt::MoveAction);
    Access::complete_drag(*source_, VBTreeView::vbDropEffectMove);

    EXPECT_EQ(treetest::outline(*target_), "T1,T2,Src2,T3");
    EXPECT_EQ(drop_infos_, (std::vector<std::pair<int32_t, bool>>{{Access::item_handle(*target_, 2), true}}));
    EXPECT_EQ(target_log_->only({"OLEDragOver", "OLEDragDrop"}),
              (Strings{"OLEDragOver 3 0", "OLEDragOver 3 2", "OLEDragDrop 3"}));
    EXPECT_EQ(source_log.only({"OLECompleteDrag"}), (Strings{"OLECompleteDrag 2"}));
    EXPECT_EQ(Access::insert_mark_item(*target_), 0);

    // Before the upper half of a node.
    const auto again = drag_of(1);
    DragDriver second(*target_, again.get());
    second.enter(upper_half(*target_, 1));
    EXPECT_EQ(second.drop(upper_half(*target_, 1)), Qt::MoveAction);
    EXPECT_EQ(treetest::outline(*target_), "Src1,T1,T2,Src2,T3");
}

TEST_F(TwoTrees, DropFromADestroyedTreeOrWithGarbageIsIgnored) {
    accept_copies();
    const auto data = drag_of(1);
    source_window_.window.reset();  // the source tree goes away mid-drag
    DragDriver drag(*target_, data.get());
    drag.enter(lower_half(*target_, 1));
    drag.drop(lower_half(*target_, 1));
    EXPECT_EQ(treetest::outline(*target_), "T1,T2,T3");

    for (const char* garbage : {"H:xyz;N:1", "rubbish", "H:1;N:2;N:3"}) {
        const auto foreign = private_data(garbage);
        DragDriver other(*target_, foreign.get());
        other.enter(lower_half(*target_, 1));
        other.drop(lower_half(*target_, 1));
        EXPECT_EQ(treetest::outline(*target_), "T1,T2,T3") << garbage;
    }
    EXPECT_EQ(drop_infos_.size(), 4u);
}

TEST_F(TwoTrees, DragOverHandlerThatRefusesRemovesTheMark) {
    int32_t effect_to_set = 0;
    QObject::connect(target_, &VBTreeView::OLEDragOver,
                     [&](const QMimeData*, int32_t* effect, int16_t*, int16_t*, float*, float*, int16_t*) {
                         *effect = effect_to_set;
                     });
    const auto data = drag_of(1);
    DragDriver drag(*target_, data.get());
    drag.enter(lower_half(*target_, 3));
    EXPECT_FALSE(drag.move(lower_half(*target_, 3)));
    EXPECT_EQ(Access::insert_mark_item(*target_), 0);
    int32_t drop = -1;
    bool after = false;
    target_->OLEGetDropInfo(drop, after);
    EXPECT_EQ(drop, 0);
    // A handler that allows copying gets the mark back and the drop.
    effect_to_set = VBTreeView::vbDropEffectCopy;
    EXPECT_TRUE(drag.move(upper_half(*target_, 3)));
    EXPECT_EQ(Access::insert_mark_item(*target_), Access::item_handle(*target_, 3));
    target_->OLEGetDropInfo(drop, after);
    EXPECT_EQ(drop, Access::item_handle(*target_, 3));
    EXPECT_FALSE(after);
}

// A drag that leaves the tree takes its mark and its drop target with it.
TEST_F(TwoTrees, ADragLeavingTheTreeTakesItsMarkAway) {
    accept_copies();
    const auto data = drag_of(1);
    DragDriver drag(*target_, data.get());
    drag.enter(upper_half(*target_, 2));
    ASSERT_EQ(Access::insert_mark_item(*target_), Access::item_handle(*target_, 2));
    drag.leave();
    EXPECT_EQ(Access::insert_mark_item(*target_), 0);
    int32_t drop = -1;
    bool after = true;
    target_->OLEGetDropInfo(drop, after);
    EXPECT_EQ(drop, 0);
    // Back over the tree, the mark shows again.
    drag.enter(lower_half(*target_, 3));
    EXPECT_EQ(Access::insert_mark_item(*target_), Access::item_handle(*target_, 3));
    EXPECT_TRUE(Access::insert_mark_after(*target_));
}

// The drag-over event names the buttons held (1 left, 2 right, 4 middle,
// summed) and the keys (1 Shift, 2 Ctrl, 4 Alt, summed).
TEST_F(TwoTrees, DragOverReportsTheButtonsAndKeysHeld) {
    int16_t button = -1, shift = -1;
    QObject::connect(target_, &VBTreeView::OLEDragOver,
                     [&](const QMimeData*, int32_t*, int16_t* b, int16_t* s, float*, float*, int16_t*) {
                         button = *b;
                         shift = *s;
                     });
    const auto data = drag_of(1);
    DragDriver drag(*target_, data.get());
    drag.enter(upper_half(*target_, 2));
    struct Case {
        Qt::MouseButtons buttons;
        Qt::KeyboardModifiers modifiers;
        int16_t button, shift;
    };
    for (const Case& c : {Case{Qt::LeftButton, Qt::NoModifier, 1, 0}, Case{Qt::RightButton, Qt::ShiftModifier, 2, 1},
                          Case{Qt::MiddleButton, Qt::ControlModifier, 4, 2},
                          Case{Qt::LeftButton | Qt::RightButton | Qt::MiddleButton,
                               Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier, 7, 7},
                          Case{Qt::NoButton, Qt::AltModifier, 0, 4}}) {
        drag.move(upper_half(*target_, 3), c.buttons, c.modifiers);
        EXPECT_EQ(button, c.button) << c.buttons.toInt();
        EXPECT_EQ(shift, c.shift) << c.modifiers.toInt();
    }
}

TEST_F(TwoTrees, DropOverAnEmptyAreaHasNoTarget) {
    accept_copies();
    const auto data = drag_of(1);
    DragDriver drag(*target_, data.get());
    const QPoint empty(20, treetest::viewport(*target_)->height() - 3);
    drag.enter(lower_half(*target_, 3));
    drag.move(empty);
    EXPECT_EQ(Access::insert_mark_item(*target_), 0);
    drag.drop(empty);
    EXPECT_EQ(drop_infos_, (std::vector<std::pair<int32_t, bool>>{{0, true}}));
    EXPECT_EQ(treetest::outline(*target_), "T1,T2,T3,Src1");
}

TEST_F(TwoTrees, DropHighlightStyle) {
    accept_copies();
    target_->setOLEDragInsertStyle(VBTreeView::disDropHilite);
    const auto data = drag_of(1);
    DragDriver drag(*target_, data.get());
    drag.enter(upper_half(*target_, 2));
    EXPECT_TRUE(target_->NodeHilited(2));
    EXPECT_EQ(Access::insert_mark_item(*target_), 0);
    drag.move(upper_half(*target_, 3));
    EXPECT_FALSE(target_->NodeHilited(2));
    EXPECT_TRUE(target_->NodeHilited(3));
    drag.drop(upper_half(*target_, 3));
    EXPECT_EQ(drop_infos_, (std::vector<std::pair<int32_t, bool>>{{Access::item_handle(*target_, 3), true}}));
    EXPECT_FALSE(target_->NodeHilited(3));
    EXPECT_EQ(treetest::outline(*target_), "T1,T2,T3,Src1");
}

TEST_F(TwoTrees, TreeWithoutDropModeTakesNoDrops) {
    target_->setOLEDropMode(VBTreeView::drpNone);
    const auto data = drag_of(1);
    DragDriver drag(*target_, data.get());
    EXPECT_FALSE(drag.enter(lower_half(*target_, 1)));
    EXPECT_EQ(drag.drop(lower_half(*target_, 1)), Qt::IgnoreAction);
    EXPECT_EQ(target_log_->only({"OLEDragOver", "OLEDragDrop"}), Strings{});
}

TEST_F(TwoTrees, RestingOnACollapsedNodeOpensItAfterOneSecond) {
    ScopedClock clock;
    target_->setOLEDragAutoExpand(true);
    const int32_t child = target_->AddNode(2, VBTreeView::rLast, "c2", "child of T2");
    target_->AddNode(child, VBTreeView::rLast, "g2", "grandchild of T2");
    target_->AddNode(3, VBTreeView::rLast, "c3", "child of T3");
    const auto data = drag_of(1);
    DragDriver drag(*target_, data.get());

    struct Step {
        uint32_t time;
        int32_t node;
        bool on_label;  // else right of the label
        bool expanded_after;
    };
    const std::vector<Step> steps = {
        {0, 2, true, false},    {1000, 2, true, false},  {1001, 2, true, true},
        {2000, 3, true, false}, {2600, 3, false, false}, {3050, 3, true, false},
        {3599, 3, true, false}, {3601, 3, true, true},
    };
    drag.enter(treetest::label_point(*target_, 1));
    for (const Step& step : steps) {
        g_clock = step.time;
        const QRect row = treetest::row_rect(*target_, step.node);
        const QPoint point = step.on_label ? treetest::label_point(*target_, step.node)
                                           : QPoint(row.right() - 2, row.center().y());
        drag.move(point);
        EXPECT_EQ(target_->NodeExpanded(step.node), step.expanded_after) << "at " << step.time;
    }
    // Only the node rested on opens, not the nodes below it.
    EXPECT_FALSE(target_->NodeExpanded(child));
}

TEST_F(TwoTrees, OnlyTheAutomaticDragModeStartsDragsFromTheMouse) {
    EventLog source_log(*source_);
    QObject::connect(source_, &VBTreeView::OLEStartDrag, [](QMimeData*, int32_t* allowed) { *allowed = 0; });
    QWidget* area = treetest::viewport(*source_);
    const QPoint from = treetest::label_point(*source_, 2);
    const QPoint to = from + QPoint(0, QApplication::startDragDistance() + 5);
    for (const int32_t mode : {VBTreeView::drgManual, VBTreeView::drgNone, VBTreeView::drgAutomatic}) {
        source_log.clear();
        source_->setOLEDragMode(mode);
        QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(area, to);
        QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, to);
        // A drag selects the dragged node; a press that became a drag is no click.
        const Strings expected =
            mode == VBTreeView::drgAutomatic ? Strings{"NodeClick 2", "OLEStartDrag 3"} : Strings{};
        EXPECT_EQ(source_log.only({"OLEStartDrag", "NodeClick"}), expected) << mode;
    }
}

TEST_F(TwoTrees, NearTheTopAndBottomEdgesADragScrollsALine) {
    for (int i = 4; i <= 40; ++i)
        target_->AddNode(0, VBTreeView::rLast, QStringLiteral("t%1").arg(i), QStringLiteral("T%1").arg(i));
    constexpr int h = 20;
    target_->setItemHeight(h);
    // A tree area of whole rows and a half, so that the last row shows cut off.
    QWidget* area = treetest::viewport(*target_);
    const int rows = area->height() / h;
    target_window_.window->resize(target_window_.window->width(),
                                  target_window_.window->height() + rows * h + h / 2 - area->height());
    ASSERT_TRUE(QTest::qWaitFor([&] { return area->height() == rows * h + h / 2; }, 30000));
    const int height = area->height();
    QScrollBar* bar = Access::native(*target_)->verticalScrollBar();

    struct Case {
        const char* name;
        int y;
        int32_t rows_scrolled;
    };
    const std::vector<Case> cases = {
        {"top band", h / 2, -1},
        {"just below the top band", h, 0},
        {"middle", height / 2, 0},
        {"top of the bottom band", height - h, 0},
        {"bottom band over a whole row", rows * h - 3, 1},
        // No scroll for a row cut off: that row only becomes the drop target,
        // which is then brought into view.
        {"bottom band over the cut-off row", height - 3, 1},
    };
    const auto data = drag_of(1);
    DragDriver drag(*target_, data.get());
    drag.enter(QPoint(30, height / 2));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bar->setValue(10);
        const int32_t first = target_->NodeFirstVisible();
        ASSERT_EQ(first, 11);
        drag.move(QPoint(30, c.y));
        EXPECT_EQ(target_->NodeFirstVisible() - first, c.rows_scrolled);
    }
}
