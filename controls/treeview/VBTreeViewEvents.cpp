// VBTreeView's input handling: the event filter on the tree and its viewport
// turns key presses, mouse presses and moves, selection changes, expansions and
// label edits into the control's events, and routes the navigation keys to the
// tree ahead of the host's shortcuts.
//
// A left press on a node's label or icon (its whole row with FullRowSelect) is
// taken by the control and reported on release as a click: NodeClick, MouseUp
// and Click, and only then is the node selected, so the selection change that
// follows reports SelectionChanged without a second NodeClick. A press on a
// check box toggles it at once and never reaches the tree; right and middle
// presses never reach the tree either, so they do not select; nor do the side
// buttons, which raise no event at all.
#include "controls/treeview/NativeTreeWidget.h"
#include "controls/treeview/VBTreeView.h"
#include "controls/treeview/VirtualKeys.h"
#include "controls/treeview/mIOIPAOTreeView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

using Branwick::HitInfo;
using Branwick::NativeTreeItem;
using mIOIPAOTreeView::KeyRoute;

namespace {

constexpr int kLabelTextLimit = 259;  // characters a label edit hands back at most
constexpr int16_t kSpace = 32;

enum MouseEventKind { kMouseDown, kMouseMove, kMouseUp };

// Text cut to the label limit and at its first NUL.
QString label_text(const QString& text) {
    QString result = text.left(kLabelTextLimit);
    const qsizetype nul = result.indexOf(QChar(u'\0'));
    if (nul >= 0) result.truncate(nul);
    return result;
}

// Keys the control lets go on to its host after the tree has seen them, so that
// dialogs keep their default and cancel buttons.
bool passes_to_host(const QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true;
    default:
        return mIOIPAOTreeView::TranslateAcceleratorKey(event->key(), event->modifiers()) == KeyRoute::OfferToHost;
    }
}

} // namespace

bool VBTreeView::eventFilter(QObject* watched, QEvent* event) {
    try {
        if (!tree_) return false;
        if (watched == tree_) {
            switch (event->type()) {
            case QEvent::ShortcutOverride: {
                auto* key = static_cast<QKeyEvent*>(event);
                if (mIOIPAOTreeView::TranslateAcceleratorKey(key->key(), key->modifiers()) == KeyRoute::ToTree) {
                    key->accept();
                    return true;
                }
                return false;
            }
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
                return tree_key_event(static_cast<QKeyEvent*>(event));
            default:
                return false;
            }
        }
        if (watched == tree_->viewport()) return viewport_event(event);
    } catch (...) {
    }
    return false;
}

void VBTreeView::keyPressEvent(QKeyEvent* event) {
    // Keys the tree left alone stop here, as they would at a native control,
    // except those the host must see.
    if (passes_to_host(event))
        event->ignore();
    else
        event->accept();
}

void VBTreeView::keyReleaseEvent(QKeyEvent* event) {
    if (passes_to_host(event))
        event->ignore();
    else
        event->accept();
}

// ---- keyboard -----------------------------------------------------------------------

bool VBTreeView::tree_key_event(QKeyEvent* event) {
    const KeyRoute route = mIOIPAOTreeView::TranslateAcceleratorKey(event->key(), event->modifiers());
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    // Tab belongs to the host's focus chain; the tree neither sees nor reports it.
    if (tab && route == KeyRoute::NotHandled) return false;

    int16_t code = Branwick::virtual_key_of(event->key(), event->modifiers());
    int16_t shift = Branwick::shift_state_of(event->modifiers());
    if (event->type() == QEvent::KeyPress) {
        emit KeyDown(&code, &shift);
        const QString text = event->text();
        if (!text.isEmpty() && !tab) {
            int16_t ascii = Branwick::ansi_code_of(text.at(0));
            const bool check_key = ascii == kSpace && check_boxes_;
            if (check_key) {
                const int32_t selected = SelectedNode();
                if (NativeTreeItem* item = node_item(selected)) toggle_check(item);
                emit NodeCheck(selected);
            }
            emit KeyPress(&ascii);
            if (check_key) return true;
        }
    } else if (!event->isAutoRepeat()) {
        emit KeyUp(&code, &shift);
    }
    if (route == KeyRoute::OfferToHost) {
        event->ignore();
        return true;
    }
    return false;
}

// ---- mouse ------------------------------------------------------------------------

bool VBTreeView::viewport_event(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        return mouse_press(static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonRelease:
        return mouse_release(static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonDblClick:
        return mouse_double_click(static_cast<QMouseEvent*>(event));
    case QEvent::MouseMove:
        return mouse_move(static_cast<QMouseEvent*>(event));
    case QEvent::Leave:
        mouse_leave();
        return false;
    default:
        return false;
    }
}

void VBTreeView::raise_mouse(int which, int16_t button, Qt::KeyboardModifiers modifiers, QPoint point) {
    int16_t b = button;
    int16_t shift = Branwick::shift_state_of(modifiers);
    int32_t x = point.x();
    int32_t y = point.y();
    switch (which) {
    case kMouseDown: emit MouseDown(&b, &shift, &x, &y); break;
    case kMouseMove: emit MouseMove(&b, &shift, &x, &y); break;
    default: emit MouseUp(&b, &shift, &x, &y); break;
    }
}

void VBTreeView::toggle_check(NativeTreeItem* item) {
    if (item->state_image != 1 && item->state_image != 2) return;
    item->state_image = 3 - item->state_image;
    update_item(item);
}

bool VBTreeView::mouse_press(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    const int16_t button = Branwick::button_of(event->button());
    // A side button is none the control reports, and the tree must not select
    // on it either.
    if (button == 0) return true;
    edit_timer_->stop();
    raise_mouse(kMouseDown, button, event->modifiers(), point);
    if (!tree_) return true;
    press_consumed_ = true;
    if (button != 1) return true;

    const HitInfo hit = tree_->hit_test(point);
    if (hit.item && hit.on_state_icon) {
        toggle_check(hit.item);
        emit NodeCheck(node_of(hit.item));
        return true;
    }
    if (hit.item && hit.on_button) {
        // The tree opens or closes the node itself.
        press_consumed_ = false;
        return false;
    }
    tree_->setFocus(Qt::MouseFocusReason);
    if (hit.item && (hit.on_icon || hit.on_label || full_row_select_)) {
        pending_click_item_ = hit.item->handle;
        pending_click_was_selected_ = hit.item->isSelected();
        pending_click_on_label_ = hit.on_label;
        press_point_ = point;
    }
    return true;
}

bool VBTreeView::mouse_release(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    const int16_t button = Branwick::button_of(event->button());
    if (button == 0) return true;
    const bool consumed = press_consumed_;
    press_consumed_ = false;

    if (button == 1 && pending_click_item_ != 0) {
        const int32_t handle = pending_click_item_;
        pending_click_item_ = 0;
        NativeTreeItem* item = item_of_handle(handle);
        if (!item) return true;
        emit NodeClick(node_of(item));
        click_flag_ = true;
        raise_mouse(kMouseUp, 1, event->modifiers(), point);
        emit Click();
        // Handlers may have deleted the node.
        item = item_of_handle(handle);
        if (!item || !tree_) return true;
        if (label_edit_ && pending_click_was_selected_ && pending_click_on_label_) {
            // A second, slow click on the selected node's label opens the editor,
            // unless it turns out to be part of a double click.
            delayed_edit_item_ = handle;
            edit_timer_->start(QApplication::doubleClickInterval());
        }
        const bool was_selected = item->isSelected();
        tree_->setCurrentItem(item);
        // A click on the node already selected changes no selection, so nothing
        // would consume the click flag: clear it, lest it swallow the NodeClick
        // of the next selection change (by the keyboard, say).
        if (was_selected) click_flag_ = false;
        return true;
    }
    raise_mouse(kMouseUp, button, event->modifiers(), point);
    emit Click();
    return consumed;
}

bool VBTreeView::mouse_double_click(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    const int16_t button = Branwick::button_of(event->button());
    edit_timer_->stop();
    delayed_edit_item_ = 0;
    // The tree would take any other double click as a press and select.
    if (button != 1 && button != 2) return true;
    press_consumed_ = true;
    if (!tree_) return true;
    const HitInfo hit = tree_->hit_test(point);
    // A double click on a check box does nothing beyond its first click's toggle.
    if (hit.item && hit.on_state_icon) return true;
    const int32_t handle = hit.item ? hit.item->handle : 0;
    emit NodeDblClick(hit.item ? node_of(hit.item) : 0);
    NativeTreeItem* item = item_of_handle(handle);
    if (button == 1 && item && item->childCount() > 0 && (hit.on_icon || hit.on_label || full_row_select_))
        set_expanded(item, !item->isExpanded());
    return true;
}

bool VBTreeView::mouse_move(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (!mouse_inside_) {
        mouse_inside_ = true;
        emit MouseEnter();
    }
    if (point != last_point_) {
        last_point_ = point;
        raise_mouse(kMouseMove, Branwick::held_button_of(event->buttons()), event->modifiers(), point);
    }
    if (pending_click_item_ != 0 && (event->buttons() & Qt::LeftButton)) {
        if ((point - press_point_).manhattanLength() >= QApplication::startDragDistance()) {
            // Dragging turns the press into a drag, or into nothing when the
            // tree starts no drags.
            const int32_t handle = pending_click_item_;
            pending_click_item_ = 0;
            press_consumed_ = false;
            if (ole_drag_mode_ == drgAutomatic)
                if (NativeTreeItem* item = item_of_handle(handle)) begin_drag(item);
        }
        return true;
    }
    return press_consumed_;
}

void VBTreeView::mouse_leave() {
    if (!mouse_inside_) return;
    mouse_inside_ = false;
    last_point_ = QPoint(-1, -1);
    emit MouseLeave();
}

// ---- selection and expansion --------------------------------------------------------

void VBTreeView::on_selection_changed() {
    try {
        // Deletions report the selection change once the node table is renumbered.
        if (structural_change_ > 0) {
            selection_change_pending_ = true;
            return;
        }
        raise_selection_changed();
    } catch (...) {
    }
}

void VBTreeView::raise_selection_changed() {
    if (!click_flag_) emit NodeClick(SelectedNode());
    click_flag_ = false;
    emit SelectionChanged();
    if (!tree_) return;

    NativeTreeItem* now = node_item(SelectedNode());
    if (single_expand_) {
        // The newly selected node opens; the one left closes unless it holds it.
        NativeTreeItem* before = item_of_handle(previous_selected_item_);
        bool holds_new = false;
        for (QTreeWidgetItem* p = now ? now->parent() : nullptr; p; p = p->parent())
            if (p == before) holds_new = true;
        if (before && before != now && !holds_new && before->isExpanded()) set_expanded(before, false);
        now = node_item(SelectedNode());
        if (now && now->childCount() > 0 && !now->isExpanded()) set_expanded(now, true);
        now = node_item(SelectedNode());
    }
    previous_selected_item_ = now ? now->handle : 0;
}

void VBTreeView::set_expanded(NativeTreeItem* item, bool expanded) {
    if (expanded && item->childCount() == 0 && item->childIndicatorPolicy() != QTreeWidgetItem::ShowIndicator)
        return;
    item->setExpanded(expanded);
}

void VBTreeView::on_item_expanded(QTreeWidgetItem* item) {
    try {
        if (!item || item->type() != NativeTreeItem::kType) return;
        auto* node = static_cast<NativeTreeItem*>(item);
        const bool once = node->expanded_once;
        node->expanded_once = true;
        // The host's own Expand reports only a node's first expansion.
        if (quiet_expansion_ > 0 && once) return;
        const int32_t index = node_of(node);
        emit BeforeExpand(index, once);
        emit AfterExpand(index, true);
    } catch (...) {
    }
}

void VBTreeView::on_item_collapsed(QTreeWidgetItem* item) {
    try {
        if (quiet_expansion_ > 0) return;
        emit CollapseEvent(node_of(item));
    } catch (...) {
    }
}

// ---- label editing ----------------------------------------------------------------

bool VBTreeView::label_edit_starting(NativeTreeItem* item) {
    try {
        const int32_t handle = item->handle;
        int16_t cancel = 0;
        emit BeforeLabelEdit(node_of(item), &cancel);
        if (cancel != 0 || !item_of_handle(handle)) return false;
        editing_item_ = handle;
        edit_reported_ = false;
        return true;
    } catch (...) {
        return false;
    }
}

bool VBTreeView::label_edit_committing(const QString& text) {
    try {
        edit_reported_ = true;
        const int32_t node = NodeIndexOfItem(editing_item_);
        if (node == 0) return false;
        int16_t cancel = 0;
        QString new_string = label_text(text);
        emit AfterLabelEdit(node, &cancel, &new_string);
        // The label takes the edited text; a handler's change of NewString is not applied.
        return cancel == 0;
    } catch (...) {
        return false;
    }
}

void VBTreeView::label_edit_closed() {
    try {
        const int32_t node = NodeIndexOfItem(editing_item_);
        if (!edit_reported_ && node != 0) {
            // An abandoned edit reports an empty text and keeps the label.
            int16_t cancel = 0;
            QString new_string;
            emit AfterLabelEdit(node, &cancel, &new_string);
        }
    } catch (...) {
    }
    editing_item_ = 0;
    edit_reported_ = false;
}

void VBTreeView::start_delayed_label_edit() {
    const int32_t node = NodeIndexOfItem(delayed_edit_item_);
    delayed_edit_item_ = 0;
    if (node != 0 && label_edit_) StartLabelEdit(node);
}

bool VBTreeView::StartLabelEdit(int32_t iNode) {
    try {
        NativeTreeItem* item = node_item(iNode);
        if (!item) return false;
        if (tree_->editing()) tree_->end_edit(false);
        tree_->editItem(item, 0);
        return tree_->editing() && editing_item_ == item->handle;
    } catch (...) {
        return false;
    }
}

void VBTreeView::EndLabelEdit(bool Cancel) {
    try {
        if (tree_) tree_->end_edit(Cancel);
    } catch (...) {
    }
}
