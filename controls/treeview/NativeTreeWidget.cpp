// The tree widget inside VBTreeView: item sorting, the delegate that draws the
// per-node state, hit testing of a row's parts, the insertion mark, and the
// hand-over of drags, drops and label edits to the owner control.
#include "controls/treeview/NativeTreeWidget.h"

#include "controls/treeview/SystemColours.h"
#include "controls/treeview/VBTreeView.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace Branwick {

namespace {

constexpr int kInsertMarkWidth = 2;

} // namespace

bool NativeTreeItem::operator<(const QTreeWidgetItem& other) const {
    return text(0).compare(other.text(0), Qt::CaseInsensitive) < 0;
}

int32_t effect_of(Qt::DropActions actions) {
    int32_t effect = VBTreeView::vbDropEffectNone;
    if (actions & Qt::CopyAction) effect |= VBTreeView::vbDropEffectCopy;
    if (actions & Qt::MoveAction) effect |= VBTreeView::vbDropEffectMove;
    if (actions & Qt::LinkAction) effect |= VBTreeView::vbDropEffectLink;
    return effect;
}

Qt::DropAction action_of(int32_t effect, Qt::DropActions possible) {
    if ((effect & VBTreeView::vbDropEffectMove) && (possible & Qt::MoveAction)) return Qt::MoveAction;
    if ((effect & VBTreeView::vbDropEffectCopy) && (possible & Qt::CopyAction)) return Qt::CopyAction;
    if ((effect & VBTreeView::vbDropEffectLink) && (possible & Qt::LinkAction)) return Qt::LinkAction;
    return Qt::IgnoreAction;
}

// ---- delegate -------------------------------------------------------------------

NativeTreeDelegate::NativeTreeDelegate(VBTreeView* owner, QObject* parent)
    : QStyledItemDelegate(parent), owner_(owner) {}

QSize NativeTreeDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (owner_->item_height_ > 0) size.setHeight(owner_->item_height_);
    return size;
}

QWidget* NativeTreeDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const {
    NativeTreeItem* item = owner_->tree_ ? owner_->tree_->item_at_index(index) : nullptr;
    if (!item || !owner_->label_edit_starting(item)) return nullptr;
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    editor_ = editor;
    return editor;
}

void NativeTreeDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    NativeTreeItem* item = owner_->tree_ ? owner_->tree_->item_at_index(index) : nullptr;
    if (!item) return;

    if (item->bold) {
        option->font.setBold(true);
        option->fontMetrics = QFontMetrics(option->font);
    }
    if (item->ghosted) {
        option->palette.setColor(QPalette::Text, option->palette.color(QPalette::Disabled, QPalette::Text));
    }
    if (item->hilited) {
        option->backgroundBrush = option->palette.brush(QPalette::Active, QPalette::Highlight);
        option->palette.setColor(QPalette::Text, option->palette.color(QPalette::Active, QPalette::HighlightedText));
    }

    if (owner_->check_boxes_ && item->state_image > 0) {
        option->features |= QStyleOptionViewItem::HasCheckIndicator;
        option->checkState = item->state_image == 2 ? Qt::Checked : Qt::Unchecked;
    } else {
        option->features &= ~QStyleOptionViewItem::HasCheckIndicator;
    }

    const bool selected = option->state & QStyle::State_Selected;
    const int32_t image = selected ? item->selected_image : item->image;
    const auto count = static_cast<int32_t>(owner_->images_.size());
    if (owner_->has_image_list_ && image >= 0 && image < count) {
        option->icon = QIcon(owner_->images_[static_cast<size_t>(image)]);
        option->features |= QStyleOptionViewItem::HasDecoration;
        option->decorationSize = owner_->image_size_;
    } else {
        option->icon = QIcon();
        option->features &= ~QStyleOptionViewItem::HasDecoration;
    }
}

// ---- widget ---------------------------------------------------------------------

NativeTreeWidget::NativeTreeWidget(VBTreeView* owner, QWidget* parent)
    : QTreeWidget(parent), owner_(owner), delegate_(new NativeTreeDelegate(owner, this)) {
    setItemDelegate(delegate_);
    setColumnCount(1);
    header()->hide();
    header()->setStretchLastSection(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setAutoScroll(false);
    setExpandsOnDoubleClick(false);
    setUniformRowHeights(true);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    viewport()->setMouseTracking(true);
}

NativeTreeItem* NativeTreeWidget::item_at_index(const QModelIndex& index) const {
    if (!index.isValid()) return nullptr;
    QTreeWidgetItem* item = itemFromIndex(index);
    return item && item->type() == NativeTreeItem::kType ? static_cast<NativeTreeItem*>(item) : nullptr;
}

NativeTreeItem* NativeTreeWidget::row_item_at(int y) const {
    if (y < 0 || y >= viewport()->height()) return nullptr;
    // The first column spans the whole row, so its left edge finds the row at y.
    const int x = std::max(0, columnViewportPosition(0));
    return item_at_index(indexAt(QPoint(x, y)));
}

NativeTreeWidget::ItemParts NativeTreeWidget::parts_of(const QModelIndex& index) const {
    ItemParts parts;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    delegate_->fill_option(&option, index);
    option.rect = visualRect(index);
    const QStyle* s = style();
    if (option.features & QStyleOptionViewItem::HasCheckIndicator)
        parts.check = s->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
    if (option.features & QStyleOptionViewItem::HasDecoration)
        parts.icon = s->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, this);
    const QRect text = s->subElementRect(QStyle::SE_ItemViewItemText, &option, this);
    const int margin = s->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    const int width = option.fontMetrics.horizontalAdvance(option.text) + 2 * margin;
    parts.label = QRect(text.left(), option.rect.top(), std::min(width, std::max(0, text.width())),
                        option.rect.height());
    return parts;
}

QRect NativeTreeWidget::label_rect(NativeTreeItem* item) const {
    const QModelIndex index = indexFromItem(item);
    if (!index.isValid() || visualRect(index).isEmpty()) return QRect();
    return parts_of(index).label;
}

HitInfo NativeTreeWidget::hit_test(QPoint point) const {
    HitInfo hit;
    if (!viewport()->rect().contains(point)) return hit;
    NativeTreeItem* item = row_item_at(point.y());
    if (!item) return hit;
    hit.item = item;
    const QModelIndex index = indexFromItem(item);
    const QRect rect = visualRect(index);
    hit.row = QRect(0, rect.top(), viewport()->width(), rect.height());

    if (point.x() < rect.left()) {
        const bool has_indicator =
            item->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator ||
            (item->childIndicatorPolicy() == QTreeWidgetItem::DontShowIndicatorWhenChildless && item->childCount() > 0);
        hit.on_button = has_indicator && point.x() >= rect.left() - indentation();
        hit.on_indent = !hit.on_button;
        return hit;
    }
    const ItemParts parts = parts_of(index);
    if (parts.check.contains(point))
        hit.on_state_icon = true;
    else if (parts.icon.contains(point))
        hit.on_icon = true;
    else if (parts.label.contains(point))
        hit.on_label = true;
    else if (point.x() >= parts.label.right())
        hit.on_right = true;
    else
        hit.on_indent = true;
    return hit;
}

void NativeTreeWidget::update_item(const QTreeWidgetItem* item) {
    // Nothing to repaint while redraw is off (turning it on repaints the whole
    // view) or while the item is hidden under a collapsed ancestor. Asking Qt
    // for the item's rectangle would run any pending layout first: during a
    // build, one per added node.
    if (!item || !updatesEnabled() || !isVisible()) return;
    for (const QTreeWidgetItem* up = item->parent(); up; up = up->parent())
        if (!up->isExpanded()) return;
    viewport()->update();
}

void NativeTreeWidget::end_edit(bool cancel) {
    QWidget* editor = delegate_->editor();
    if (!editor || state() != QAbstractItemView::EditingState) return;
    if (cancel) {
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    } else {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void NativeTreeWidget::paintEvent(QPaintEvent* event) {
    QTreeWidget::paintEvent(event);
    NativeTreeItem* marked = owner_->item_of_handle(owner_->insert_mark_item_);
    if (!marked) return;
    const QRect rect = visualItemRect(marked);
    if (rect.isEmpty()) return;
    QPainter painter(viewport());
    const auto colour = translate_colour(owner_->insert_mark_colour_, owner_->palette());
    painter.setPen(QPen(colour.value_or(Qt::black), kInsertMarkWidth));
    const int y = owner_->insert_mark_after_ ? rect.bottom() : rect.top();
    painter.drawLine(rect.left(), y, viewport()->width(), y);
}

void NativeTreeWidget::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const {
    // Without buttons the branch area shows the tree's background only.
    if (owner_->has_buttons_) QTreeWidget::drawBranches(painter, rect, index);
}

void NativeTreeWidget::dragEnterEvent(QDragEnterEvent* event) {
    if (owner_->ole_drop_mode_ == VBTreeView::drpNone) {
        event->ignore();
        return;
    }
    int32_t effect = 0;
    owner_->drag_over(event->mimeData(), event->position().toPoint(), event->possibleActions(), event->buttons(),
                      event->modifiers(), VBTreeView::vbEnter, effect);
    // The enter is always taken, so that the moves that follow are reported too.
    event->setDropAction(action_of(effect, event->possibleActions()));
    event->accept();
}

void NativeTreeWidget::dragMoveEvent(QDragMoveEvent* event) {
    if (owner_->ole_drop_mode_ == VBTreeView::drpNone) {
        event->ignore();
        return;
    }
    int32_t effect = 0;
    owner_->drag_over(event->mimeData(), event->position().toPoint(), event->possibleActions(), event->buttons(),
                      event->modifiers(), VBTreeView::vbOver, effect);
    const Qt::DropAction action = action_of(effect, event->possibleActions());
    if (action == Qt::IgnoreAction) {
        event->ignore();
    } else {
        event->setDropAction(action);
        event->accept();
    }
}

void NativeTreeWidget::dragLeaveEvent(QDragLeaveEvent* event) {
    owner_->drag_leave();
    event->accept();
}

void NativeTreeWidget::dropEvent(QDropEvent* event) {
    if (owner_->ole_drop_mode_ == VBTreeView::drpNone) {
        event->ignore();
        return;
    }
    const int32_t effect = owner_->drop(event->mimeData(), event->position().toPoint(), event->possibleActions(),
                                        event->buttons(), event->modifiers());
    const Qt::DropAction action = action_of(effect, event->possibleActions());
    if (action == Qt::IgnoreAction) {
        event->ignore();
    } else {
        event->setDropAction(action);
        event->accept();
    }
}

void NativeTreeWidget::commitData(QWidget* editor) {
    const QString text = editor ? editor->property("text").toString() : QString();
    if (owner_->label_edit_committing(text)) QTreeWidget::commitData(editor);
}

void NativeTreeWidget::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    owner_->label_edit_closed();
    QTreeWidget::closeEditor(editor, hint);
}

} // namespace Branwick
