#pragma once
// The tree widget inside VBTreeView, its items and its item delegate. The items
// carry the node state the control keeps per node (node index, item handle,
// images, check state, bold, ghosted and highlighted flags); the delegate draws
// that state and opens the label editor; the widget finds which part of a row
// lies under a point, draws the insertion mark and hands drags, drops and label
// edits to its owner control.
#include <QPointer>
#include <QRect>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <cstdint>

class VBTreeView;

namespace Branwick {

class NativeTreeItem final : public QTreeWidgetItem {
public:
    static constexpr int kType = QTreeWidgetItem::UserType + 1;
    NativeTreeItem() : QTreeWidgetItem(kType) {}

    // Labels sort without regard to letter case.
    bool operator<(const QTreeWidgetItem& other) const override;

    int32_t param = 0;           // the node index of the item
    int32_t handle = 0;          // the item's handle, unique in the process
    int32_t image = 0;           // image list index; the image count or more shows none
    int32_t selected_image = 0;  // the same, while selected
    int state_image = 0;         // 0 no check box, 1 unchecked, 2 checked
    // The item's place among its siblings when last walked to; checked before use
    // (siblings move), it makes each step of a sibling walk cost O(1).
    mutable int sibling_hint = -1;
    bool bold = false;
    bool ghosted = false;
    bool hilited = false;
    bool expanded_once = false;
};

// What lies under a point of the tree area.
struct HitInfo {
    NativeTreeItem* item = nullptr;
    QRect row;                   // the item's whole row
    bool on_button = false;      // its expand button
    bool on_indent = false;      // the indentation left of it
    bool on_state_icon = false;  // its check box
    bool on_icon = false;
    bool on_label = false;
    bool on_right = false;       // the row right of the label
};

class NativeTreeDelegate final : public QStyledItemDelegate {
public:
    NativeTreeDelegate(VBTreeView* owner, QObject* parent);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;

    // The drawing options of an item as they are painted.
    void fill_option(QStyleOptionViewItem* option, const QModelIndex& index) const { initStyleOption(option, index); }

    // The label editor open now, if any.
    QWidget* editor() const { return editor_; }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    VBTreeView* owner_;
    mutable QPointer<QWidget> editor_;
};

class NativeTreeWidget final : public QTreeWidget {
public:
    NativeTreeWidget(VBTreeView* owner, QWidget* parent);

    NativeTreeDelegate* delegate() const { return delegate_; }

    HitInfo hit_test(QPoint point) const;
    // The item whose row covers y of the tree area; nullptr outside every row.
    NativeTreeItem* row_item_at(int y) const;
    // The item's label in tree-area coordinates (empty when not shown).
    QRect label_rect(NativeTreeItem* item) const;
    NativeTreeItem* item_at_index(const QModelIndex& index) const;
    QModelIndex index_of(const QTreeWidgetItem* item) const { return indexFromItem(item); }
    void update_item(const QTreeWidgetItem* item);
    bool editing() const { return state() == QAbstractItemView::EditingState; }
    // Ends the open label edit, taking the new text unless `cancel`.
    void end_edit(bool cancel);

    // The check box, icon and label of a shown item, in tree-area coordinates;
    // an empty rectangle for a part the item does not show.
    struct ItemParts {
        QRect check;
        QRect icon;
        QRect label;
    };
    ItemParts parts_of(const QModelIndex& index) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    VBTreeView* owner_;
    NativeTreeDelegate* delegate_;
};

// Drop effects of Qt drop actions and back.
int32_t effect_of(Qt::DropActions actions);
Qt::DropAction action_of(int32_t effect, Qt::DropActions possible);

} // namespace Branwick
