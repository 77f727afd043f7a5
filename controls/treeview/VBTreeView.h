#pragma once
// VBTreeView: the tree-view control of libbranwick.so. It shows a tree widget and
// gives it an index-based interface: every node is addressed by a 1-based node
// index in insertion order (renumbered when nodes are deleted, unless the host
// holds the renumbering) and carries a unique text key, a label, a tag and, with
// check boxes on, a check state. Node index 0 means "no node" in every result.
//
// Conventions of the interface:
// - Methods keep the names of the control's dispatch interface. A property is a
//   getter named after it and a setter named "set" + the name:
//   NodeChecked(iNode) / setNodeChecked(iNode, value), CheckBoxes() / setCheckBoxes(value).
// - Nothing throws across the interface. A node index outside 1 to NodeCount, or
//   a node that has been deleted while deletions are held, is answered like no
//   node: 0, false, -1 for images, an empty text or an invalid QVariant; setters
//   and actions then do nothing.
// - Events are Qt signals named after the control's events and raised
//   synchronously (connect them with direct connections). Arguments the event
//   passes by reference are pointers, so a connected slot can change them; only
//   Cancel, AllowedEffects and Effect changes are acted on. The event "Collapse"
//   is the signal CollapseEvent, because Collapse is also the name of a method.
// - Key codes are Windows virtual-key codes, Shift is 1 Shift + 2 Ctrl + 4 Alt,
//   Button 1 left, 2 right, 4 middle; mouse x and y are pixels of the tree area.
// - Colours are 0x00BBGGRR values or system colour indexes with the top bit set.
// - hWnd is the tree's handle in the process-wide registry of live trees (a
//   positive integer never reused); item handles, as the drag-and-drop members
//   report them, are likewise unique in the process. FromHandle and
//   NodeIndexOfItem turn them back into a tree and a node index.
// - Dragged nodes travel as their label in plain text and as kNodeMimeType, whose
//   data is the text "H:<hWnd>;N:<item handle>" in UTF-16LE without a terminator.
#include "base/LargeBlockAllocator.h"
#include "controls/treeview/BranwickExport.h"

#include <QFont>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <cstdint>
#include <utility>
#include <vector>

class QMimeData;
class QTreeWidget;
class QTreeWidgetItem;
class QTimer;

namespace Branwick {
class NativeTreeWidget;
class NativeTreeDelegate;
class NativeTreeItem;

// The key collection's key: a key's case-folded text and its hash, worked out
// once so that growing the collection does not read every text again. A key
// that is a plain decimal number of up to nine digits, as the keys of a
// program's numbered items are, hashes to its value: nodes added in the order
// of their numbers then fill neighbouring buckets, and a build of a large tree
// walks the table in order instead of scattering across memory at every
// insertion. Any other key hashes as a text.
struct FoldedKey {
    explicit FoldedKey(QString folded) : text(std::move(folded)), hash(hash_of(text)) {}
    QString text;
    size_t hash;

    static size_t hash_of(const QString& text) noexcept {
        const qsizetype length = text.size();
        if (length < 1 || length > 9) return qHash(text, QHashSeed::globalSeed());
        size_t value = 0;
        for (const QChar c : text) {
            if (c < u'0' || c > u'9') return qHash(text, QHashSeed::globalSeed());
            value = value * 10 + (c.unicode() - u'0');
        }
        return value;
    }
    friend bool operator==(const FoldedKey& a, const FoldedKey& b) noexcept {
        return a.hash == b.hash && a.text == b.text;
    }
    friend size_t qHash(const FoldedKey& key, size_t) noexcept { return key.hash; }
};

// An item handle as the key of the handle map. Handles count up as items are
// made, so hashing each to its own value keeps the entries of items made one
// after another together, for the same reason.
struct HandleKey {
    HandleKey(int32_t handle) : value(handle) {}  // implicit: a handle is its own key
    int32_t value;
    friend bool operator==(HandleKey a, HandleKey b) noexcept { return a.value == b.value; }
    friend size_t qHash(HandleKey key, size_t) noexcept { return static_cast<uint32_t>(key.value); }
};
} // namespace Branwick

struct VBTreeViewTestAccess;

class BRANWICK_EXPORT VBTreeView : public QWidget {
    Q_OBJECT

public:
    // AddNode's relation to hRelative.
    enum tvRelationConstants : int32_t { rLast = 0, rfirst = 1, rSort = 2, rnext = 3, rPrevious = 4 };
    enum tvBorderStyleConstants : int32_t { bsNone = 0, bsFixedSingle = 1 };
    enum tvScrollConstants : int32_t {
        sHome = 0, sPageUp = 1, sUp = 2, sDown = 3, sPageDown = 4, sEnd = 5,
        sLeft = 6, sPageLeft = 7, sLineLeft = 8, sLineRight = 9, sPageRight = 10, sRight = 11
    };
    enum tvOLEDragInsertStyleConstants : int32_t { disInsertMark = 0, disDropHilite = 1 };
    enum tvOLEDragConstants : int32_t { drgNone = -1, drgManual = 0, drgAutomatic = 1 };
    enum tvOLEDropConstants : int32_t { drpNone = 0, drpManual = 1 };
    // Drop effects as the drag-and-drop events report them.
    enum OLEDropEffectConstants : int32_t {
        vbDropEffectNone = 0, vbDropEffectCopy = 1, vbDropEffectMove = 2, vbDropEffectLink = 4
    };
    // Drag-over states of OLEDragOver.
    enum OLEDragOverConstants : int16_t { vbEnter = 0, vbLeave = 1, vbOver = 2 };

    // The private drag-and-drop format of a dragged node.
    static constexpr const char* kNodeMimeType = "application/x-branwick-node";

    explicit VBTreeView(QWidget* parent = nullptr);
    ~VBTreeView() override;
    VBTreeView(const VBTreeView&) = delete;
    VBTreeView& operator=(const VBTreeView&) = delete;

    // ---- Methods --------------------------------------------------------------

    // Creates the tree and hooks its input; false when already done (the
    // constructor calls it) or when the tree cannot be made.
    bool Initialize();
    // Replaces the image list by an empty one of images this size.
    bool InitializeImageList(int32_t ImageWidth = 16, int32_t ImageHeight = 16);
    // Adds the images of a bitmap strip (as many as its width holds); MaskColor
    // 0x00BBGGRR is made transparent, -1 adds without a mask. Index of the first
    // image added, -1 on failure, 0 without an image list.
    int32_t AddBitmap(const QImage& hBitmap, int32_t MaskColor = -1);
    // Adds an icon; its index, -1 on failure, 0 without an image list.
    int32_t AddIcon(const QIcon& hIcon);
    // Switches the tree's repainting on or off.
    void SetRedrawMode(bool Enable);
    // Adds a node placed by Relation to node hRelative (0: the top level, for rLast,
    // rfirst and rSort). Its index, or 0 when the key is in use, the relative node
    // does not exist or rnext/rPrevious have no relative node. Images outside the
    // image list show none. The event loop runs once when the node table grows.
    int32_t AddNode(int32_t hRelative = 0, int32_t Relation = rLast, const QString& Key = QString(),
                    const QString& Text = QString(), int32_t Image = -1, int32_t SelectedImage = -1,
                    bool PlusButton = false, const QString& Tag = QString());
    // Adds one node per key and label (Keys and Texts of equal length) as the last
    // children of hRelative (0: the top level), in order, without images or plus
    // buttons and with the check box Checked: what that many AddNode(hRelative,
    // rLast, Key, Text) calls and setNodeChecked would give, taken by the tree in
    // one insertion. The index of the first new node, or 0 with nothing added when
    // a key is in use or given twice, the lists are empty or differ in length, or
    // hRelative does not exist. The table grows at most once, and the event loop
    // then runs once, after every new node's entry is complete.
    int32_t AddNodes(int32_t hRelative, const QStringList& Keys, const QStringList& Texts, bool Checked = false);
    // Makes room in the tree's own tables for Count more nodes, so that adding
    // them moves none of what the tables hold. Changes nothing that can be seen:
    // node indices, the table's size and the event loop's runs stay as they were.
    void ReserveNodes(int32_t Count);
    // Deletes every node; keys may then be used again.
    void Clear();
    // While Hold is true, deletions keep every index (and deleted nodes' keys in
    // use); false renumbers at once.
    void HoldDeletePostProcess(bool Hold);
    // Deletes the node and every node below it; false for no node.
    bool DeleteNode(int32_t iNode);
    // True when the key is free for a new node. Keys compare without regard to
    // letter case; an empty key is no key (any number of nodes may have it).
    bool IsValidKey(const QString& Key);
    // The node with the key. An unknown key (or the key of a node deleted while
    // deletions are held) gives 0 with *Status -1; otherwise *Status is 0.
    int32_t GetKeyNode(const QString& Key, int32_t* Status = nullptr) const;
    QString GetNodeKey(int32_t iNode) const;
    // Opens the label editor on the node; true when an editor opened (a
    // BeforeLabelEdit handler that sets Cancel keeps it closed).
    bool StartLabelEdit(int32_t iNode);
    // Ends a label edit now, discarding the change when Cancel is true.
    void EndLabelEdit(bool Cancel);
    // Expands the node's ancestors and scrolls it into view.
    void EnsureVisible(int32_t iNode);
    // Expand and Collapse act on the node, and with the flag on every node below.
    // Called by the host they raise the expansion events only for a node's first
    // expansion, as a user's expansion always does.
    void Expand(int32_t iNode, bool ExpandChildren = false);
    void Collapse(int32_t iNode, bool CollapseChildren = false);
    // Sorts the node's children by label (letter case ignored), with the flag at
    // every level below.
    void SortChildren(int32_t iNode, bool SortAllLevels = false);
    // Checks or unchecks every node below iNode; raises nothing.
    void CheckChildren(int32_t iNode, bool New_NodeChecked);
    // The node under the mouse cursor (x and y are not used): its whole row with
    // FullRowHit, else only its check box, icon or label.
    int32_t HitTest(int32_t x, int32_t y, bool FullRowHit = true) const;
    // Shows the insertion mark after (or before) the node; node 0 removes it.
    void SetInsertionMark(int32_t iNode, bool InsertAfter = true);
    // Drop-highlights the node alone; node 0 highlights none.
    void SetHilitedNode(int32_t iNode);
    // Scrolls one step in a direction of tvScrollConstants; other values do nothing.
    void Scroll(int32_t Direction);

    // ---- Node properties --------------------------------------------------------

    int32_t SelectedNode() const;
    void setSelectedNode(int32_t iNode);
    // Labels read back at most 259 characters, cut at the first NUL.
    QString NodeText(int32_t iNode) const;
    void setNodeText(int32_t iNode, const QString& value);
    // Image indexes: -1 when outside the image list; a value outside it is stored
    // as the image count (no image).
    int32_t NodeImage(int32_t iNode) const;
    void setNodeImage(int32_t iNode, int32_t value);
    int32_t NodeSelectedImage(int32_t iNode) const;
    void setNodeSelectedImage(int32_t iNode, int32_t value);
    bool NodeBold(int32_t iNode) const;
    void setNodeBold(int32_t iNode, bool value);
    bool NodeGhosted(int32_t iNode) const;
    void setNodeGhosted(int32_t iNode, bool value);
    bool NodeHilited(int32_t iNode) const;
    void setNodeHilited(int32_t iNode, bool value);
    bool NodePlusMinusButton(int32_t iNode) const;
    void setNodePlusMinusButton(int32_t iNode, bool value);
    // With CheckBoxes off the getter reads false and the setter does nothing.
    bool NodeChecked(int32_t iNode) const;
    void setNodeChecked(int32_t iNode, bool value);
    QString NodeTag(int32_t iNode) const;
    void setNodeTag(int32_t iNode, const QString& value);

    // ---- Navigation (node indexes, 0 for none) ------------------------------------
// Node 0 stands for the tree's invisible root in NodeChild and NodeChildren: its
// first child is the first top-level node and its children are the top-level
// nodes. Every other member answers node 0 like no node.

    int32_t NodeRoot() const;
    int32_t NodeParent(int32_t iNode) const;
    int32_t NodeChild(int32_t iNode) const;
    int32_t NodeFirstVisible() const;
    // The lowest node whose row lies wholly inside the tree area.
    int32_t NodeLastVisible() const;
    // Previous and next node in display order among expanded nodes.
    int32_t NodePrevious(int32_t iNode) const;
    int32_t NodeNext(int32_t iNode) const;
    int32_t NodeFirstSibling(int32_t iNode) const;
    int32_t NodeLastSibling(int32_t iNode) const;
    int32_t NodePreviousSibling(int32_t iNode) const;
    int32_t NodeNextSibling(int32_t iNode) const;
    // True when the node's row (its label with OnlyText) lies wholly in the tree area.
    bool NodeVisible(int32_t iNode, bool OnlyText = false) const;
    bool NodeExpanded(int32_t iNode) const;
    bool NodeExpandedOnce(int32_t iNode) const;
    // The number of live nodes.
    int32_t NodeCount() const;
    // Direct children of the node; of node 0 the number of top-level nodes.
    int32_t NodeChildren(int32_t iNode) const;
    // Labels from the top-level node down to the node, joined by PathSeparator;
    // an invalid QVariant for no node.
    QVariant NodeFullPath(int32_t iNode, const QString& PathSeparator = QStringLiteral("\\")) const;
    // 1 for a top-level node, one more per ancestor; 0 for no node.
    int32_t NodeLevel(int32_t iNode) const;
    int32_t hWnd() const;

    // ---- Appearance ---------------------------------------------------------------

    // 1 with a sunken frame, 0 without; other values are ignored.
    int32_t BorderStyle() const;
    void setBorderStyle(int32_t value);
    uint32_t BackColor() const;
    void setBackColor(uint32_t value);
    uint32_t ForeColor() const;
    void setForeColor(uint32_t value);
    uint32_t LineColor() const;
    void setLineColor(uint32_t value);
    uint32_t InsertMarkColor() const;
    void setInsertMarkColor(uint32_t value);
    QFont Font() const;
    void setFont(const QFont& value);
    int32_t ItemHeight() const;
    void setItemHeight(int32_t value);
    int32_t ItemIndent() const;
    void setItemIndent(int32_t value);
    // Switching check boxes on gives every node without one an unchecked box;
    // switching them off removes every node's box.
    bool CheckBoxes() const;
    void setCheckBoxes(bool value);
    bool FullRowSelect() const;
    void setFullRowSelect(bool value);
    bool HasButtons() const;
    void setHasButtons(bool value);
    bool HasLines() const;
    void setHasLines(bool value);
    bool HasRootLines() const;
    void setHasRootLines(bool value);
    bool HideSelection() const;
    void setHideSelection(bool value);
    bool LabelEdit() const;
    void setLabelEdit(bool value);
    bool SingleExpand() const;
    void setSingleExpand(bool value);
    bool TrackSelect() const;
    void setTrackSelect(bool value);

    // ---- Drag and drop --------------------------------------------------------------

    bool OLEDragAutoExpand() const;
    void setOLEDragAutoExpand(bool value);
    int32_t OLEDragInsertStyle() const;
    void setOLEDragInsertStyle(int32_t value);
    // drgAutomatic lets the user drag nodes out of the tree; drgNone and drgManual do not.
    int32_t OLEDragMode() const;
    void setOLEDragMode(int32_t value);
    // drpManual reports drops over the tree through OLEDragOver and OLEDragDrop.
    int32_t OLEDropMode() const;
    void setOLEDropMode(int32_t value);
    // True when the data carries a dragged node of one of these trees.
    bool OLEIsMyFormat(const QMimeData* Data) const;
    // The source tree's handle and the dragged item's handle. False, leaving both
    // outputs alone, for data without the format, malformed text, or a tree or
    // item that no longer exists.
    bool OLEGetDragInfo(const QMimeData* Data, int32_t& hWndTreeView, int32_t& hNodeDrag) const;
    // The item handle under the cursor of the drop in progress (0 for none), and
    // whether the drop goes after it (always true with disDropHilite).
    void OLEGetDropInfo(int32_t& hNodeDrop, bool& InsertAfter) const;

    // ---- Handles ----------------------------------------------------------------------

    // The live tree with this handle, nullptr for none.
    static VBTreeView* FromHandle(int32_t hWnd);
    // The node index of one of this tree's item handles; 0 for none.
    int32_t NodeIndexOfItem(int32_t hItem) const;
    // The tree widget inside the control (for placing it in focus chains and tests).
    QTreeWidget* nativeTree() const;

    // A count that grows with every change of the tree's nodes (added, deleted,
    // renumbered, sorted, checked, relabelled): hosts keep caches built from the
    // tree and compare it to know when to build them again.
    uint64_t ChangeCount() const { return change_count_; }

signals:
    void Click();
    void NodeClick(int32_t hNode);
    void NodeCheck(int32_t hNode);
    void NodeDblClick(int32_t hNode);
    void SelectionChanged();
    void BeforeExpand(int32_t hNode, bool ExpandedOnce);
    void AfterExpand(int32_t hNode, bool ExpandedOnce);
    void CollapseEvent(int32_t hNode);
    void BeforeLabelEdit(int32_t hNode, int16_t* Cancel);
    void AfterLabelEdit(int32_t hNode, int16_t* Cancel, QString* NewString);
    void KeyDown(int16_t* KeyCode, int16_t* Shift);
    void KeyPress(int16_t* KeyAscii);
    void KeyUp(int16_t* KeyCode, int16_t* Shift);
    void MouseDown(int16_t* Button, int16_t* Shift, int32_t* x, int32_t* y);
    void MouseMove(int16_t* Button, int16_t* Shift, int32_t* x, int32_t* y);
    void MouseUp(int16_t* Button, int16_t* Shift, int32_t* x, int32_t* y);
    void MouseEnter();
    void MouseLeave();
    void Resize();
    void OLEStartDrag(QMimeData* Data, int32_t* AllowedEffects);
    void OLEGiveFeedback(int32_t* Effect, bool* DefaultCursors);
    void OLEDragOver(const QMimeData* Data, int32_t* Effect, int16_t* Button, int16_t* Shift, float* x,
                     float* y, int16_t* State);
    void OLEDragDrop(const QMimeData* Data, int32_t* Effect, int16_t* Button, int16_t* Shift, float* x,
                     float* y);
    void OLECompleteDrag(int32_t* Effect);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    friend class Branwick::NativeTreeWidget;
    friend class Branwick::NativeTreeDelegate;
    friend struct ::VBTreeViewTestAccess;

    // One node table entry: the node's item handle (0 once the item is deleted),
    // the item itself (null with a handle of 0), its key and its tag. Node
    // lookups read the item from here, without a search by handle.
    struct NodeEntry {
        int32_t item = 0;
        Branwick::NativeTreeItem* native = nullptr;
        QString key;
        QString tag;
    };

    // ---- node table (VBTreeView.cpp)
    Branwick::NativeTreeItem* item_of_handle(int32_t handle) const;
    Branwick::NativeTreeItem* node_item(int32_t iNode) const;
    int32_t node_of(const QTreeWidgetItem* item) const;
    Branwick::NativeTreeItem* insert_native_item(int32_t hRelative, int32_t relation, int32_t param,
                                                 const QString& text, int32_t image, int32_t selected_image,
                                                 bool plus_button);
    // A new native item, not yet in the tree, registered by its new handle.
    Branwick::NativeTreeItem* make_native_item(int32_t param, const QString& text, int32_t image,
                                               int32_t selected_image, bool plus_button);
    // Makes room in the node table for node_count_ nodes: true when it had to grow.
    bool grow_node_table();
    void report_deleted_subtree(QTreeWidgetItem* item);
    void CompactNodeTable();
    static Branwick::FoldedKey folded_key(const QString& key);
    void finish_structural_change();

    // ---- events (VBTreeViewEvents.cpp)
    bool tree_key_event(QKeyEvent* event);
    bool viewport_event(QEvent* event);
    bool mouse_press(QMouseEvent* event);
    bool mouse_release(QMouseEvent* event);
    bool mouse_double_click(QMouseEvent* event);
    bool mouse_move(QMouseEvent* event);
    void mouse_leave();
    void raise_mouse(int which, int16_t button, Qt::KeyboardModifiers modifiers, QPoint point);
    void toggle_check(Branwick::NativeTreeItem* item);
    void on_selection_changed();
    void raise_selection_changed();
    void on_item_expanded(QTreeWidgetItem* item);
    void on_item_collapsed(QTreeWidgetItem* item);
    bool label_edit_starting(Branwick::NativeTreeItem* item);
    bool label_edit_committing(const QString& text);
    void label_edit_closed();
    void start_delayed_label_edit();

    // ---- node state (VBTreeViewNodes.cpp)
    void update_item(const QTreeWidgetItem* item) const;
    int32_t stored_image_index(int32_t value) const;
    int32_t row_height() const;
    void set_expanded(Branwick::NativeTreeItem* item, bool expanded);
    void set_drop_hilite(Branwick::NativeTreeItem* item);
    QTreeWidgetItem* sibling_of(const QTreeWidgetItem* item, int step) const;

    // ---- drag and drop (VBTreeViewDragDrop.cpp)
    void begin_drag(Branwick::NativeTreeItem* item);
    bool start_drag_data(Branwick::NativeTreeItem* item, QMimeData* data, int32_t& allowed_effects);
    void complete_drag(int32_t effect);
    void drag_over(const QMimeData* data, QPoint point, Qt::DropActions actions, Qt::MouseButtons buttons,
                   Qt::KeyboardModifiers modifiers, int16_t state, int32_t& effect);
    void drag_leave();
    int32_t drop(const QMimeData* data, QPoint point, Qt::DropActions actions, Qt::MouseButtons buttons,
                 Qt::KeyboardModifiers modifiers);
    void show_feedback(Branwick::NativeTreeItem* item);
    void remove_feedback();

    Branwick::NativeTreeWidget* tree_ = nullptr;
    Branwick::NativeTreeDelegate* delegate_ = nullptr;
    int32_t handle_ = 0;
    bool initialised_ = false;

    // Entry 0 unused; size is the capacity + 1. A table of some 10^5 nodes lies
    // on huge pages (its first filling then costs a page fault per 2 MB).
    std::vector<NodeEntry, base::LargeBlockAllocator<NodeEntry>> node_table_;
    int32_t node_count_ = 0;
    QHash<Branwick::FoldedKey, int32_t> keys_;  // case-folded key -> item handle
    QHash<Branwick::HandleKey, Branwick::NativeTreeItem*> items_;
    bool hold_ = false;
    int structural_change_ = 0;  // > 0 while nodes are being deleted
    bool selection_change_pending_ = false;

    // events
    bool click_flag_ = false;
    bool mouse_inside_ = false;
    QPoint last_point_{-1, -1};
    int32_t pending_click_item_ = 0;  // the item a left press on a row went to
    bool pending_click_was_selected_ = false;
    bool pending_click_on_label_ = false;
    QPoint press_point_;
    bool press_consumed_ = false;
    int quiet_expansion_ = 0;  // > 0 while the host's own Expand/Collapse runs silently
    int32_t editing_item_ = 0;
    bool edit_reported_ = false;
    int32_t delayed_edit_item_ = 0;
    QTimer* edit_timer_ = nullptr;
    int32_t previous_selected_item_ = 0;

    // node state and appearance
    std::vector<QPixmap> images_;
    bool has_image_list_ = false;
    QSize image_size_{16, 16};
    int32_t item_height_ = 0;
    uint32_t line_colour_ = 0;
    uint32_t insert_mark_colour_ = 0;
    bool check_boxes_ = false;
    bool full_row_select_ = false;
    bool has_buttons_ = false;
    bool has_lines_ = false;
    bool has_root_lines_ = false;
    bool hide_selection_ = false;
    bool label_edit_ = false;
    bool single_expand_ = false;
    bool track_select_ = false;
    int32_t drop_hilite_item_ = 0;
    int32_t insert_mark_item_ = 0;
    bool insert_mark_after_ = false;

    // drag and drop
    bool ole_drag_auto_expand_ = false;
    int32_t ole_drag_insert_style_ = disInsertMark;
    int32_t ole_drag_mode_ = drgNone;
    int32_t ole_drop_mode_ = drpNone;
    int32_t dragged_item_ = 0;
    int32_t drop_target_ = 0;
    bool insert_after_ = false;
    bool side_shown_ = false;
    uint32_t hover_start_ = 0;

    // ChangeCount's count: a process-wide sequence, so that no two trees ever
    // report the same count.
    mutable uint64_t change_count_ = 0;
    void note_change() const;
};
