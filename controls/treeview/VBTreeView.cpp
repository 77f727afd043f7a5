// VBTreeView: start and end of the control, the registry of live trees, and the
// node table with its keys: adding, deleting, renumbering and looking up nodes.
#include "controls/treeview/VBTreeView.h"

#include "controls/treeview/NativeTreeWidget.h"
#include "controls/treeview/SystemColours.h"
#include "platform/UiServices.h"

#include <QResizeEvent>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <new>

namespace {

constexpr int32_t kInitialCapacity = 2048;
constexpr int32_t kCapacityGrowth = 256;
constexpr int32_t kDefaultItemHeight = 18;
constexpr int32_t kDefaultItemIndent = 19;

// Live trees by handle. Handles and item handles count up for the life of the
// process, so a handle of a destroyed tree or item is never given out again.
QHash<int32_t, VBTreeView*>& tree_registry() {
    static QHash<int32_t, VBTreeView*> registry;
    return registry;
}

int32_t next_tree_handle() {
    static int32_t last = 0;
    return ++last;
}

int32_t next_item_handle() {
    static int32_t last = 0;
    return ++last;
}

// Counts a nesting level for the life of a scope.
class NestingScope {
public:
    explicit NestingScope(int& level) : level_(level) { ++level_; }
    ~NestingScope() { --level_; }
    NestingScope(const NestingScope&) = delete;
    NestingScope& operator=(const NestingScope&) = delete;

private:
    int& level_;
};

} // namespace

using Branwick::NativeTreeItem;
using Branwick::NativeTreeWidget;

VBTreeView::VBTreeView(QWidget* parent) : QWidget(parent) {
    node_table_.resize(kInitialCapacity + 1);
    edit_timer_ = new QTimer(this);
    edit_timer_->setSingleShot(true);
    connect(edit_timer_, &QTimer::timeout, this, [this] { start_delayed_label_edit(); });
    Initialize();
    setItemHeight(kDefaultItemHeight);
    setHasButtons(true);
    setHasLines(true);
    setHasRootLines(true);
    setItemIndent(kDefaultItemIndent);
    setOLEDragMode(drgManual);
    setOLEDropMode(drpManual);
}

VBTreeView::~VBTreeView() {
    tree_registry().remove(handle_);
    if (!tree_) return;
    // The tree goes first, while this control is still whole: deleting its items
    // may emit signals that would otherwise reach a half-destroyed control.
    tree_->viewport()->removeEventFilter(this);
    tree_->removeEventFilter(this);
    disconnect(tree_, nullptr, this, nullptr);
    NativeTreeWidget* tree = tree_;
    tree_ = nullptr;
    delegate_ = nullptr;
    items_.clear();
    delete tree;
}

bool VBTreeView::Initialize() {
    if (initialised_) return false;
    try {
        auto* tree = new NativeTreeWidget(this, this);
        tree_ = tree;
        delegate_ = tree->delegate();
        tree->setGeometry(rect());
        setFocusProxy(tree);
        setFocusPolicy(Qt::StrongFocus);
        line_colour_ = Branwick::colour_value(tree->palette().color(QPalette::Dark));
        tree->installEventFilter(this);
        tree->viewport()->installEventFilter(this);
        connect(tree, &QTreeWidget::itemSelectionChanged, this, [this] { on_selection_changed(); });
        connect(tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { on_item_expanded(item); });
        connect(tree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) { on_item_collapsed(item); });
        tree->show();
        handle_ = next_tree_handle();
        tree_registry().insert(handle_, this);
        initialised_ = true;
        return true;
    } catch (...) {
        return false;
    }
}

VBTreeView* VBTreeView::FromHandle(int32_t hWnd) { return tree_registry().value(hWnd, nullptr); }

int32_t VBTreeView::hWnd() const { return handle_; }

QTreeWidget* VBTreeView::nativeTree() const { return tree_; }

void VBTreeView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!tree_) return;
    tree_->setGeometry(rect());
    try {
        emit Resize();
    } catch (...) {
    }
}

// ---- item and node lookups ----------------------------------------------------------

NativeTreeItem* VBTreeView::item_of_handle(int32_t handle) const {
    if (handle <= 0) return nullptr;
    return items_.value(handle, nullptr);
}

NativeTreeItem* VBTreeView::node_item(int32_t iNode) const {
    if (!tree_ || iNode < 1 || iNode > node_count_) return nullptr;
    const NodeEntry& entry = node_table_[static_cast<size_t>(iNode)];
    return entry.item > 0 ? entry.native : nullptr;
}

int32_t VBTreeView::node_of(const QTreeWidgetItem* item) const {
    if (!item || item->type() != NativeTreeItem::kType) return 0;
    return static_cast<const NativeTreeItem*>(item)->param;
}

int32_t VBTreeView::NodeIndexOfItem(int32_t hItem) const {
    const NativeTreeItem* item = item_of_handle(hItem);
    return item ? item->param : 0;
}

Branwick::FoldedKey VBTreeView::folded_key(const QString& key) { return Branwick::FoldedKey(key.toCaseFolded()); }

void VBTreeView::note_change() const {
    static uint64_t changes = 0;
    change_count_ = ++changes;
}

// ---- adding nodes -------------------------------------------------------------------

NativeTreeItem* VBTreeView::insert_native_item(int32_t hRelative, int32_t relation, int32_t param,
                                               const QString& text, int32_t image, int32_t selected_image,
                                               bool plus_button) {
    note_change();
    NativeTreeItem* relative = nullptr;
    if (hRelative != 0) {
        relative = node_item(hRelative);
        if (!relative) return nullptr;
    }
    QTreeWidgetItem* parent = nullptr;
    int position = 0;
    const auto children_of = [this](QTreeWidgetItem* p) {
        return p ? p->childCount() : tree_->topLevelItemCount();
    };
    const auto index_in_parent = [this](QTreeWidgetItem* item) {
        QTreeWidgetItem* p = item->parent();
        return p ? p->indexOfChild(item) : tree_->indexOfTopLevelItem(item);
    };
    switch (relation) {
    case rnext:
    case rPrevious:
        // A sibling needs a node to stand beside.
        if (!relative) return nullptr;
        parent = relative->parent();
        position = index_in_parent(relative) + (relation == rnext ? 1 : 0);
        break;
    case rfirst:
        parent = relative;
        position = 0;
        break;
    case rSort: {
        parent = relative;
        const int count = children_of(parent);
        position = count;
        for (int i = 0; i < count; ++i) {
            const QTreeWidgetItem* child = parent ? parent->child(i) : tree_->topLevelItem(i);
            if (child->text(0).compare(text, Qt::CaseInsensitive) > 0) {
                position = i;
                break;
            }
        }
        break;
    }
    default:
        parent = relative;
        position = children_of(parent);
        break;
    }

    std::unique_ptr<NativeTreeItem> item(make_native_item(param, text, image, selected_image, plus_button));
    NativeTreeItem* raw = item.get();
    if (parent)
        parent->insertChild(position, item.release());
    else
        tree_->insertTopLevelItem(position, item.release());
    return raw;
}

NativeTreeItem* VBTreeView::make_native_item(int32_t param, const QString& text, int32_t image,
                                             int32_t selected_image, bool plus_button) {
    auto item = std::make_unique<NativeTreeItem>();
    item->setText(0, text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable);
    item->image = stored_image_index(image);
    item->selected_image = stored_image_index(selected_image);
    item->state_image = check_boxes_ ? 1 : 0;
    item->setChildIndicatorPolicy(plus_button ? QTreeWidgetItem::ShowIndicator
                                              : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    item->param = param;
    item->handle = next_item_handle();
    items_.insert(item->handle, item.get());
    return item.release();
}

bool VBTreeView::grow_node_table() {
    if (node_count_ < static_cast<int32_t>(node_table_.size())) return false;
    // The table's capacity grows to kCapacityGrowth entries beyond the count; the
    // storage under it by doubling, so that a tree of 10^5 nodes is not copied
    // hundreds of times over.
    const size_t entries = static_cast<size_t>(node_count_) + kCapacityGrowth + 1;
    if (entries > node_table_.capacity()) node_table_.reserve(std::max(entries, 2 * node_table_.capacity()));
    node_table_.resize(entries);
    return true;
}

int32_t VBTreeView::AddNode(int32_t hRelative, int32_t Relation, const QString& Key, const QString& Text,
                            int32_t Image, int32_t SelectedImage, bool PlusButton, const QString& Tag) {
    try {
        if (!tree_) return 0;
        const Branwick::FoldedKey folded = folded_key(Key);
        if (!Key.isEmpty() && keys_.contains(folded)) return 0;
        NativeTreeItem* item =
            insert_native_item(hRelative, Relation, node_count_ + 1, Text, Image, SelectedImage, PlusButton);
        if (!item) return 0;
        const int32_t handle = item->handle;
        if (!Key.isEmpty()) keys_.insert(folded, handle);
        ++node_count_;
        const bool grown = grow_node_table();
        node_table_[static_cast<size_t>(node_count_)] = NodeEntry{handle, item, Key, Tag};
        if (!grown) return node_count_;
        // The entry is complete before pending events run, so handlers that run
        // now see the new node; they may also renumber or delete it, hence the
        // index is looked up again afterwards.
        platform::ui().process_events();
        return NodeIndexOfItem(handle);
    } catch (...) {
        return 0;
    }
}

int32_t VBTreeView::AddNodes(int32_t hRelative, const QStringList& Keys, const QStringList& Texts, bool Checked) {
    try {
        if (!tree_ || Keys.isEmpty() || Keys.size() != Texts.size()) return 0;
        NativeTreeItem* relative = nullptr;
        if (hRelative != 0 && !(relative = node_item(hRelative))) return 0;
        const auto count = static_cast<int32_t>(Keys.size());
        const int32_t first = node_count_ + 1;
        QList<QTreeWidgetItem*> made;
        made.reserve(count);
        for (int32_t i = 0; i < count; ++i) {
            NativeTreeItem* item = make_native_item(first + i, Texts[i], -1, -1, false);
            if (check_boxes_) item->state_image = Checked ? 2 : 1;
            made.append(item);
        }
        // Either every node goes in or none: a key in use, or given twice, takes
        // back the keys and items made so far.
        for (int32_t i = 0; i < count; ++i) {
            if (Keys[i].isEmpty()) continue;
            Branwick::FoldedKey folded = folded_key(Keys[i]);
            if (keys_.contains(folded)) {
                for (int32_t k = 0; k < i; ++k)
                    if (!Keys[k].isEmpty()) keys_.remove(folded_key(Keys[k]));
                for (QTreeWidgetItem* item : made) {
                    items_.remove(static_cast<NativeTreeItem*>(item)->handle);
                    delete item;
                }
                return 0;
            }
            keys_.insert(std::move(folded), static_cast<NativeTreeItem*>(made[i])->handle);
        }
        note_change();
        if (relative)
            relative->addChildren(made);
        else
            tree_->addTopLevelItems(made);
        node_count_ += count;
        const bool grown = grow_node_table();
        for (int32_t i = 0; i < count; ++i) {
            auto* item = static_cast<NativeTreeItem*>(made[i]);
            node_table_[static_cast<size_t>(first + i)] = NodeEntry{item->handle, item, Keys[i], QString()};
        }
        if (!grown) return first;
        const int32_t first_handle = static_cast<NativeTreeItem*>(made.first())->handle;
        platform::ui().process_events();
        return NodeIndexOfItem(first_handle);
    } catch (...) {
        return 0;
    }
}

void VBTreeView::ReserveNodes(int32_t Count) {
    if (Count <= 0) return;
    try {
        const auto more = static_cast<size_t>(Count);
        const size_t entries = static_cast<size_t>(node_count_) + more + kCapacityGrowth + 1;
        if (entries > node_table_.capacity()) node_table_.reserve(entries);
        keys_.reserve(keys_.size() + Count);
        items_.reserve(items_.size() + Count);
    } catch (const std::bad_alloc&) {
        // Only room asked for ahead: the tables grow as nodes come.
    }
}

// ---- deleting nodes -----------------------------------------------------------------

void VBTreeView::report_deleted_subtree(QTreeWidgetItem* item) {
    note_change();
    for (int i = 0; i < item->childCount(); ++i) report_deleted_subtree(item->child(i));
    if (item->type() != NativeTreeItem::kType) return;
    const auto* node = static_cast<NativeTreeItem*>(item);
    const int32_t handle = node->handle;
    if (node->param >= 1 && node->param < static_cast<int32_t>(node_table_.size())) {
        NodeEntry& entry = node_table_[static_cast<size_t>(node->param)];
        if (entry.item == handle) {
            entry.item = 0;
            entry.native = nullptr;
        }
    }
    items_.remove(handle);
    for (int32_t* reference : {&dragged_item_, &drop_target_, &drop_hilite_item_, &insert_mark_item_,
                               &pending_click_item_, &delayed_edit_item_, &previous_selected_item_}) {
        if (*reference == handle) *reference = 0;
    }
}

void VBTreeView::finish_structural_change() {
    if (structural_change_ > 0 || !selection_change_pending_) return;
    selection_change_pending_ = false;
    raise_selection_changed();
}

bool VBTreeView::DeleteNode(int32_t iNode) {
    try {
        NativeTreeItem* item = node_item(iNode);
        if (!item) return false;
        {
            NestingScope change(structural_change_);
            report_deleted_subtree(item);
            delete item;
            if (!hold_) CompactNodeTable();
        }
        finish_structural_change();
        return true;
    } catch (...) {
        return false;
    }
}

void VBTreeView::CompactNodeTable() {
    note_change();
    for (int32_t i = node_count_; i >= 1; --i) {
        const NodeEntry& entry = node_table_[static_cast<size_t>(i)];
        if (entry.item != 0 || entry.key.isEmpty()) continue;
        // Only a key that still names a deleted item goes.
        const auto found = keys_.find(folded_key(entry.key));
        if (found != keys_.end() && !items_.contains(found.value())) keys_.erase(found);
    }
    int32_t write = 0;
    for (int32_t i = 1; i <= node_count_; ++i) {
        NodeEntry& entry = node_table_[static_cast<size_t>(i)];
        if (entry.item == 0) {
            if (write == 0) write = i;
        } else if (write != 0) {
            node_table_[static_cast<size_t>(write)] = entry;
            if (entry.native) entry.native->param = write;
            ++write;
        }
    }
    if (write != 0) node_count_ = write - 1;
}

void VBTreeView::Clear() {
    try {
        note_change();
        if (!tree_) return;
        {
            NestingScope change(structural_change_);
            for (int i = 0; i < tree_->topLevelItemCount(); ++i) report_deleted_subtree(tree_->topLevelItem(i));
            tree_->clear();
            items_.clear();
            keys_.clear();
            node_count_ = 0;
        }
        finish_structural_change();
    } catch (...) {
    }
}

void VBTreeView::HoldDeletePostProcess(bool Hold) {
    try {
        hold_ = Hold;
        if (!Hold) CompactNodeTable();
    } catch (...) {
    }
}

// ---- keys ---------------------------------------------------------------------------

bool VBTreeView::IsValidKey(const QString& Key) {
    try {
        if (!tree_) return false;
        return Key.isEmpty() || !keys_.contains(folded_key(Key));
    } catch (...) {
        return false;
    }
}

int32_t VBTreeView::GetKeyNode(const QString& Key, int32_t* Status) const {
    int32_t node = 0;
    try {
        if (tree_ && !Key.isEmpty()) {
            const auto found = keys_.constFind(folded_key(Key));
            if (found != keys_.constEnd()) node = NodeIndexOfItem(found.value());
        }
    } catch (...) {
        node = 0;
    }
    if (Status) *Status = node != 0 ? 0 : -1;
    return node;
}

QString VBTreeView::GetNodeKey(int32_t iNode) const {
    try {
        const NativeTreeItem* item = node_item(iNode);
        if (!item || item->param < 1 || item->param > node_count_) return QString();
        return node_table_[static_cast<size_t>(item->param)].key;
    } catch (...) {
        return QString();
    }
}

QString VBTreeView::NodeTag(int32_t iNode) const {
    try {
        const NativeTreeItem* item = node_item(iNode);
        if (!item || item->param < 1 || item->param > node_count_) return QString();
        return node_table_[static_cast<size_t>(item->param)].tag;
    } catch (...) {
        return QString();
    }
}

void VBTreeView::setNodeTag(int32_t iNode, const QString& value) {
    try {
        const NativeTreeItem* item = node_item(iNode);
        if (!item || item->param < 1 || item->param > node_count_) return;
        node_table_[static_cast<size_t>(item->param)].tag = value;
    } catch (...) {
    }
}

int32_t VBTreeView::NodeCount() const { return tree_ ? static_cast<int32_t>(items_.size()) : 0; }
