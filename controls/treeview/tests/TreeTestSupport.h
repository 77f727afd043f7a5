#pragma once
// Helpers of the tree-view tests: a shown window holding a tree, points on a
// node's parts, a log of the control's events as text, and access to the
// control's drag state that the interface does not expose.
#include "controls/treeview/NativeTreeWidget.h"
#include "controls/treeview/VBTreeView.h"

#include <QApplication>
#include <QMimeData>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

struct VBTreeViewTestAccess {
    static int32_t capacity(const VBTreeView& tree) { return static_cast<int32_t>(tree.node_table_.size()) - 1; }
    // Where the node table and the key and item tables keep their entries.
    static const void* table_storage(const VBTreeView& tree) { return tree.node_table_.data(); }
    static qsizetype key_room(const VBTreeView& tree) { return tree.keys_.capacity(); }
    static qsizetype item_room(const VBTreeView& tree) { return tree.items_.capacity(); }
    static Branwick::NativeTreeWidget* native(const VBTreeView& tree) { return tree.tree_; }
    static Branwick::NativeTreeItem* item(const VBTreeView& tree, int32_t node) { return tree.node_item(node); }
    static int32_t item_handle(const VBTreeView& tree, int32_t node) {
        const Branwick::NativeTreeItem* found = tree.node_item(node);
        return found ? found->handle : 0;
    }
    // The start-drag step of a drag of `node`, as a user's drag runs it.
    static bool start_drag_data(VBTreeView& tree, int32_t node, QMimeData* data, int32_t& allowed) {
        return tree.start_drag_data(tree.node_item(node), data, allowed);
    }
    static void complete_drag(VBTreeView& tree, int32_t effect) { tree.complete_drag(effect); }
    static int32_t dragged_item(const VBTreeView& tree) { return tree.dragged_item_; }
    static int32_t insert_mark_item(const VBTreeView& tree) { return tree.insert_mark_item_; }
    static bool insert_mark_after(const VBTreeView& tree) { return tree.insert_mark_after_; }
};

namespace treetest {

using Access = VBTreeViewTestAccess;

// A shown top-level window holding one tree (and, below it, a line edit that can
// take the focus).
struct TreeWindow {
    std::unique_ptr<QWidget> window;
    VBTreeView* tree = nullptr;
    QWidget* other = nullptr;
};

TreeWindow make_tree_window(QSize size = QSize(260, 220));

inline QWidget* viewport(const VBTreeView& tree) { return Access::native(tree)->viewport(); }

// The index of the native item of a node, for the parts' rectangles.
inline Branwick::NativeTreeWidget::ItemParts parts(const VBTreeView& tree, int32_t node) {
    Branwick::NativeTreeWidget* native = Access::native(tree);
    return native->parts_of(native->index_of(Access::item(tree, node)));
}

inline QPoint label_point(const VBTreeView& tree, int32_t node) { return parts(tree, node).label.center(); }
inline QPoint check_point(const VBTreeView& tree, int32_t node) { return parts(tree, node).check.center(); }
inline QRect row_rect(const VBTreeView& tree, int32_t node) {
    const QRect rect = Access::native(tree)->visualItemRect(Access::item(tree, node));
    return QRect(0, rect.top(), viewport(tree)->width(), rect.height());
}

// Texts of the labels of the tree, top level first, children in brackets:
// "A(B,C),D". Read from the tree widget, not through the control.
std::string outline(const VBTreeView& tree);

// The control's events in order, as text: the event's name, then its
// arguments separated by blanks ("NodeClick 2", "MouseDown 1 0"; the mouse
// events leave out x and y, which `last_point` keeps).
class EventLog {
public:
    explicit EventLog(VBTreeView& tree);
    std::vector<std::string> events;
    QPoint last_point{-1, -1};

    // The events whose names are in `names`, in order.
    std::vector<std::string> only(std::initializer_list<const char*> names) const;
    void clear() { events.clear(); }

private:
    // The connections' context: they end with the log, whatever outlives it.
    std::unique_ptr<QObject> context_ = std::make_unique<QObject>();
};

} // namespace treetest
