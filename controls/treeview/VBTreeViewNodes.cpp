// VBTreeView's per-node members: properties, walks through the tree, actions on
// nodes and the image list.
#include "controls/treeview/Guarded.h"
#include "controls/treeview/NativeTreeWidget.h"
#include "controls/treeview/SystemColours.h"
#include "controls/treeview/VBTreeView.h"

#include <QCursor>
#include <QScrollBar>

#include <functional>

using Branwick::HitInfo;
using Branwick::NativeTreeItem;

namespace {

constexpr int kLabelReadLimit = 259;  // characters a label reads back at most

// Counts a nesting level for the life of a scope.
class QuietScope {
public:
    explicit QuietScope(int& level) : level_(level) { ++level_; }
    ~QuietScope() { --level_; }
    QuietScope(const QuietScope&) = delete;
    QuietScope& operator=(const QuietScope&) = delete;

private:
    int& level_;
};

// Runs `action` on every item below `item`, parents before their children.
void for_each_below(QTreeWidgetItem* item, const std::function<void(NativeTreeItem*)>& action) {
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem* child = item->child(i);
        if (child->type() == NativeTreeItem::kType) action(static_cast<NativeTreeItem*>(child));
        for_each_below(child, action);
    }
}

} // namespace

void VBTreeView::update_item(const QTreeWidgetItem* item) const {
    note_change();
    if (tree_) tree_->update_item(item);
}

int32_t VBTreeView::row_height() const {
    if (item_height_ > 0) return item_height_;
    return tree_ ? tree_->fontMetrics().height() : 0;
}

// ---- properties ---------------------------------------------------------------------

int32_t VBTreeView::SelectedNode() const {
    return Branwick::guarded<int32_t>(0, [&]() -> int32_t {
        if (!tree_) return 0;
        const QList<QTreeWidgetItem*> selected = tree_->selectedItems();
        return selected.isEmpty() ? 0 : node_of(selected.first());
    });
}

void VBTreeView::setSelectedNode(int32_t iNode) {
    try {
        if (NativeTreeItem* item = node_item(iNode)) tree_->setCurrentItem(item);
    } catch (...) {
    }
}

QString VBTreeView::NodeText(int32_t iNode) const {
    try {
        const NativeTreeItem* item = node_item(iNode);
        if (!item) return QString();
        QString text = item->text(0).left(kLabelReadLimit);
        const qsizetype nul = text.indexOf(QChar(u'\0'));
        if (nul >= 0) text.truncate(nul);
        return text;
    } catch (...) {
        return QString();
    }
}

void VBTreeView::setNodeText(int32_t iNode, const QString& value) {
    try {
        if (NativeTreeItem* item = node_item(iNode)) item->setText(0, value);
    } catch (...) {
    }
}

int32_t VBTreeView::stored_image_index(int32_t value) const {
    const auto count = static_cast<int32_t>(images_.size());
    return value >= 0 && value < count ? value : count;
}

int32_t VBTreeView::NodeImage(int32_t iNode) const {
    const NativeTreeItem* item = node_item(iNode);
    if (!item) return -1;
    return item->image >= 0 && item->image < static_cast<int32_t>(images_.size()) ? item->image : -1;
}

void VBTreeView::setNodeImage(int32_t iNode, int32_t value) {
    Branwick::guarded([&] {
        if (NativeTreeItem* item = node_item(iNode)) {
            item->image = stored_image_index(value);
            update_item(item);
        }
    });
}

int32_t VBTreeView::NodeSelectedImage(int32_t iNode) const {
    const NativeTreeItem* item = node_item(iNode);
    if (!item) return -1;
    return item->selected_image >= 0 && item->selected_image < static_cast<int32_t>(images_.size())
               ? item->selected_image
               : -1;
}

void VBTreeView::setNodeSelectedImage(int32_t iNode, int32_t value) {
    Branwick::guarded([&] {
        if (NativeTreeItem* item = node_item(iNode)) {
            item->selected_image = stored_image_index(value);
            update_item(item);
        }
    });
}

bool VBTreeView::NodeBold(int32_t iNode) const {
    const NativeTreeItem* item = node_item(iNode);
    return item && item->bold;
}

void VBTreeView::setNodeBold(int32_t iNode, bool value) {
    Branwick::guarded([&] {
        if (NativeTreeItem* item = node_item(iNode)) {
            item->bold = value;
            update_item(item);
        }
    });
}

bool VBTreeView::NodeGhosted(int32_t iNode) const {
    const NativeTreeItem* item = node_item(iNode);
    return item && item->ghosted;
}

void VBTreeView::setNodeGhosted(int32_t iNode, bool value) {
    Branwick::guarded([&] {
        if (NativeTreeItem* item = node_item(iNode)) {
            item->ghosted = value;
            update_item(item);
        }
    });
}

bool VBTreeView::NodeHilited(int32_t iNode) const {
    const NativeTreeItem* item = node_item(iNode);
    return item && item->hilited;
}

void VBTreeView::setNodeHilited(int32_t iNode, bool value) {
    Branwick::guarded([&] {
        if (NativeTreeItem* item = node_item(iNode)) {
            item->hilited = value;
            update_item(item);
        }
    });
}

bool VBTreeView::NodePlusMinusButton(int32_t iNode) const {
    const NativeTreeItem* item = node_item(iNode);
    if (!item) return false;
    switch (item->childIndicatorPolicy()) {
    case QTreeWidgetItem::ShowIndicator: return true;
    case QTreeWidgetItem::DontShowIndicator: return false;
    default: return item->childCount() > 0;
    }
}

void VBTreeView::setNodePlusMinusButton(int32_t iNode, bool value) {
    Branwick::guarded([&] {
        if (NativeTreeItem* item = node_item(iNode))
            item->setChildIndicatorPolicy(value ? QTreeWidgetItem::ShowIndicator : QTreeWidgetItem::DontShowIndicator);
    });
}

bool VBTreeView::NodeChecked(int32_t iNode) const {
    const NativeTreeItem* item = node_item(iNode);
    return item && check_boxes_ && item->state_image == 2;
}

void VBTreeView::setNodeChecked(int32_t iNode, bool value) {
    Branwick::guarded([&] {
        NativeTreeItem* item = node_item(iNode);
        if (!item || !check_boxes_) return;
        item->state_image = value ? 2 : 1;
        update_item(item);
    });
}

// ---- walks --------------------------------------------------------------------------

QTreeWidgetItem* VBTreeView::sibling_of(const QTreeWidgetItem* item, int step) const {
    QTreeWidgetItem* parent = item->parent();
    const auto child_at = [&](int i) { return parent ? parent->child(i) : tree_->topLevelItem(i); };
    // Qt finds an item's place by a search among its siblings; the place the last
    // walk left on the item saves it.
    const auto* native = item->type() == NativeTreeItem::kType ? static_cast<const NativeTreeItem*>(item) : nullptr;
    int at = native ? native->sibling_hint : -1;
    if (at < 0 || child_at(at) != item) {
        QTreeWidgetItem* self = const_cast<QTreeWidgetItem*>(item);
        at = parent ? parent->indexOfChild(self) : tree_->indexOfTopLevelItem(self);
    }
    if (at < 0) return nullptr;
    QTreeWidgetItem* next = child_at(at + step);
    if (next && next->type() == NativeTreeItem::kType) static_cast<NativeTreeItem*>(next)->sibling_hint = at + step;
    return next;
}

int32_t VBTreeView::NodeRoot() const { return tree_ ? node_of(tree_->topLevelItem(0)) : 0; }

int32_t VBTreeView::NodeParent(int32_t iNode) const {
    const NativeTreeItem* item = node_item(iNode);
    return item ? node_of(item->parent()) : 0;
}

int32_t VBTreeView::NodeChild(int32_t iNode) const {
    // Node 0 is the invisible root: its first child is the first top-level node.
    if (iNode == 0) return tree_ ? node_of(tree_->topLevelItem(0)) : 0;
    const NativeTreeItem* item = node_item(iNode);
    return item ? node_of(item->child(0)) : 0;
}

int32_t VBTreeView::NodeFirstVisible() const {
    return Branwick::guarded<int32_t>(0, [&]() -> int32_t { return tree_ ? node_of(tree_->row_item_at(0)) : 0; });
}

int32_t VBTreeView::NodeLastVisible() const {
    return Branwick::guarded<int32_t>(0, [&]() -> int32_t {
        if (!tree_) return 0;
        const int h = row_height();
        if (h <= 0) return 0;
        for (int y = tree_->viewport()->height() - h; y >= 0; y -= h)
            if (const NativeTreeItem* item = tree_->row_item_at(y)) return node_of(item);
        return 0;
    });
}

int32_t VBTreeView::NodePrevious(int32_t iNode) const {
    return Branwick::guarded<int32_t>(0, [&]() -> int32_t {
        const NativeTreeItem* item = node_item(iNode);
        return item ? node_of(tree_->itemAbove(item)) : 0;
    });
}

int32_t VBTreeView::NodeNext(int32_t iNode) const {
    return Branwick::guarded<int32_t>(0, [&]() -> int32_t {
        const NativeTreeItem* item = node_item(iNode);
        return item ? node_of(tree_->itemBelow(item)) : 0;
    });
}

int32_t VBTreeView::NodeFirstSibling(int32_t iNode) const {
    const NativeTreeItem* item = node_item(iNode);
    if (!item) return 0;
    const QTreeWidgetItem* parent = item->parent();
    return node_of(parent ? parent->child(0) : tree_->topLevelItem(0));
}

int32_t VBTreeView::NodeLastSibling(int32_t iNode) const {
    const NativeTreeItem* item = node_item(iNode);
    if (!item) return 0;
    const QTreeWidgetItem* parent = item->parent();
    return node_of(parent ? parent->child(parent->childCount() - 1)
                          : tree_->topLevelItem(tree_->topLevelItemCount() - 1));
}

int32_t VBTreeView::NodePreviousSibling(int32_t iNode) const {
    const NativeTreeItem* item = node_item(iNode);
    return item ? node_of(sibling_of(item, -1)) : 0;
}

int32_t VBTreeView::NodeNextSibling(int32_t iNode) const {
    const NativeTreeItem* item = node_item(iNode);
    return item ? node_of(sibling_of(item, 1)) : 0;
}

bool VBTreeView::NodeVisible(int32_t iNode, bool OnlyText) const {
    return Branwick::guarded<bool>(false, [&]() -> bool {
        NativeTreeItem* item = node_item(iNode);
        if (!item) return false;
        const QRect row = tree_->visualItemRect(item);
        if (row.isEmpty()) return false;  // not shown: below a collapsed node
        const QRect area = tree_->viewport()->rect();
        const QRect rect = OnlyText ? tree_->label_rect(item) : QRect(0, row.top(), area.width(), row.height());
        return !rect.isEmpty() && area.intersected(rect) == rect;
    });
}

bool VBTreeView::NodeExpanded(int32_t iNode) const {
    const NativeTreeItem* item = node_item(iNode);
    return item && item->isExpanded();
}

bool VBTreeView::NodeExpandedOnce(int32_t iNode) const {
    const NativeTreeItem* item = node_item(iNode);
    return item && item->expanded_once;
}

int32_t VBTreeView::NodeChildren(int32_t iNode) const {
    if (iNode == 0) return tree_ ? tree_->topLevelItemCount() : 0;
    const NativeTreeItem* item = node_item(iNode);
    return item ? item->childCount() : 0;
}

QVariant VBTreeView::NodeFullPath(int32_t iNode, const QString& PathSeparator) const {
    try {
        const NativeTreeItem* item = node_item(iNode);
        if (!item) return QVariant();
        QString path = NodeText(iNode);
        for (const QTreeWidgetItem* p = item->parent(); p; p = p->parent())
            path = NodeText(node_of(p)) + PathSeparator + path;
        return QVariant(path);
    } catch (...) {
        return QVariant();
    }
}

int32_t VBTreeView::NodeLevel(int32_t iNode) const {
    const NativeTreeItem* item = node_item(iNode);
    if (!item) return 0;
    int32_t level = 1;
    for (const QTreeWidgetItem* p = item->parent(); p; p = p->parent()) ++level;
    return level;
}

// ---- actions ------------------------------------------------------------------------

void VBTreeView::EnsureVisible(int32_t iNode) {
    try {
        NativeTreeItem* item = node_item(iNode);
        if (!item) return;
        // Every ancestor it opens is reported as an expansion, a repeated one
        // too: unlike Expand, bringing a node into sight is not quiet.
        std::vector<NativeTreeItem*> ancestors;
        for (QTreeWidgetItem* p = item->parent(); p; p = p->parent())
            if (p->type() == NativeTreeItem::kType) ancestors.push_back(static_cast<NativeTreeItem*>(p));
        for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it)
            if (!(*it)->isExpanded()) set_expanded(*it, true);
        if (item_of_handle(item->handle)) tree_->scrollToItem(item);
    } catch (...) {
    }
}

void VBTreeView::Expand(int32_t iNode, bool ExpandChildren) {
    try {
        NativeTreeItem* item = node_item(iNode);
        if (!item) return;
        QuietScope quiet(quiet_expansion_);
        set_expanded(item, true);
        if (ExpandChildren) for_each_below(item, [this](NativeTreeItem* child) { set_expanded(child, true); });
    } catch (...) {
    }
}

void VBTreeView::Collapse(int32_t iNode, bool CollapseChildren) {
    try {
        NativeTreeItem* item = node_item(iNode);
        if (!item) return;
        QuietScope quiet(quiet_expansion_);
        item->setExpanded(false);
        if (CollapseChildren) for_each_below(item, [](NativeTreeItem* child) { child->setExpanded(false); });
    } catch (...) {
    }
}

void VBTreeView::SortChildren(int32_t iNode, bool SortAllLevels) {
    try {
        NativeTreeItem* item = node_item(iNode);
        if (!item) return;
        note_change();
        item->sortChildren(0, Qt::AscendingOrder);
        if (SortAllLevels)
            for_each_below(item, [](NativeTreeItem* child) { child->sortChildren(0, Qt::AscendingOrder); });
    } catch (...) {
    }
}

void VBTreeView::CheckChildren(int32_t iNode, bool New_NodeChecked) {
    try {
        NativeTreeItem* item = node_item(iNode);
        if (!item) return;
        for_each_below(item, [this, New_NodeChecked](NativeTreeItem* child) {
            child->state_image = New_NodeChecked ? 2 : 1;
            update_item(child);
        });
    } catch (...) {
    }
}

int32_t VBTreeView::HitTest(int32_t, int32_t, bool FullRowHit) const {
    try {
        if (!tree_) return 0;
        const HitInfo hit = tree_->hit_test(tree_->viewport()->mapFromGlobal(QCursor::pos()));
        if (!hit.item) return 0;
        if (FullRowHit || hit.on_icon || hit.on_label || hit.on_state_icon) return node_of(hit.item);
        return 0;
    } catch (...) {
        return 0;
    }
}

void VBTreeView::SetInsertionMark(int32_t iNode, bool InsertAfter) {
    Branwick::guarded([&] {
        if (!tree_) return;
        if (iNode == 0) {
            insert_mark_item_ = 0;
        } else if (const NativeTreeItem* item = node_item(iNode)) {
            insert_mark_item_ = item->handle;
            insert_mark_after_ = InsertAfter;
        } else {
            return;
        }
        tree_->viewport()->update();
    });
}

void VBTreeView::set_drop_hilite(NativeTreeItem* item) {
    if (NativeTreeItem* previous = item_of_handle(drop_hilite_item_)) {
        previous->hilited = false;
        update_item(previous);
    }
    drop_hilite_item_ = item ? item->handle : 0;
    if (item) {
        item->hilited = true;
        update_item(item);
    }
}

void VBTreeView::SetHilitedNode(int32_t iNode) {
    Branwick::guarded([&] {
        if (!tree_) return;
        if (iNode == 0)
            set_drop_hilite(nullptr);
        else if (NativeTreeItem* item = node_item(iNode))
            set_drop_hilite(item);
    });
}

void VBTreeView::Scroll(int32_t Direction) {
    Branwick::guarded([&] {
        if (!tree_) return;
        QScrollBar* vertical = tree_->verticalScrollBar();
        QScrollBar* horizontal = tree_->horizontalScrollBar();
        switch (Direction) {
        case sHome: vertical->triggerAction(QAbstractSlider::SliderToMinimum); break;
        case sPageUp: vertical->triggerAction(QAbstractSlider::SliderPageStepSub); break;
        case sUp: vertical->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
        case sDown: vertical->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
        case sPageDown: vertical->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
        case sEnd: vertical->triggerAction(QAbstractSlider::SliderToMaximum); break;
        case sLeft: horizontal->triggerAction(QAbstractSlider::SliderToMinimum); break;
        case sPageLeft: horizontal->triggerAction(QAbstractSlider::SliderPageStepSub); break;
        case sLineLeft: horizontal->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
        case sLineRight: horizontal->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
        case sPageRight: horizontal->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
        case sRight: horizontal->triggerAction(QAbstractSlider::SliderToMaximum); break;
        default: break;
        }
    });
}

void VBTreeView::SetRedrawMode(bool Enable) {
    if (tree_) tree_->setUpdatesEnabled(Enable);
}

// ---- image list ---------------------------------------------------------------------

bool VBTreeView::InitializeImageList(int32_t ImageWidth, int32_t ImageHeight) {
    try {
        if (!tree_) return false;
        images_.clear();
        has_image_list_ = false;
        if (ImageWidth <= 0 || ImageHeight <= 0) return false;
        image_size_ = QSize(ImageWidth, ImageHeight);
        has_image_list_ = true;
        tree_->setIconSize(image_size_);
        tree_->viewport()->update();
        return true;
    } catch (...) {
        return false;
    }
}

int32_t VBTreeView::AddBitmap(const QImage& hBitmap, int32_t MaskColor) {
    try {
        if (!has_image_list_) return 0;
        const int w = image_size_.width();
        const int h = image_size_.height();
        if (hBitmap.isNull() || hBitmap.width() < w) return -1;
        std::optional<QColor> mask;
        if (MaskColor != -1) {
            mask = Branwick::translate_colour(static_cast<uint32_t>(MaskColor), palette());
            if (!mask) return -1;
        }
        const auto first = static_cast<int32_t>(images_.size());
        const int count = hBitmap.width() / w;
        for (int i = 0; i < count; ++i) {
            QImage image = hBitmap.copy(i * w, 0, w, h).convertToFormat(QImage::Format_ARGB32);
            if (mask) {
                const QRgb transparent = mask->rgb() & RGB_MASK;
                for (int y = 0; y < image.height(); ++y) {
                    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                    for (int x = 0; x < image.width(); ++x)
                        if ((line[x] & RGB_MASK) == transparent) line[x] = 0;
                }
            }
            images_.push_back(QPixmap::fromImage(image));
        }
        tree_->viewport()->update();
        return first;
    } catch (...) {
        return -1;
    }
}

int32_t VBTreeView::AddIcon(const QIcon& hIcon) {
    try {
        if (!has_image_list_) return 0;
        if (hIcon.isNull()) return -1;
        const QPixmap pixmap = hIcon.pixmap(image_size_);
        if (pixmap.isNull()) return -1;
        images_.push_back(pixmap);
        tree_->viewport()->update();
        return static_cast<int32_t>(images_.size()) - 1;
    } catch (...) {
        return -1;
    }
}
