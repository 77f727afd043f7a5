// The "Add a new node" dialog and the routines that open it and fill its tree.
#include "app/items/Form_utility_add_node.h"
#include "common/foundation/UTIL_fonts.h"

#include "common/foundation/Module_GDI_decalres.h"
#include "app/items/OpenGL_treeview_list.h"
#include "app/items/OpenGL_treeview_list_text.h"
#include "base/BasicNumbers.h"
#include "common/foundation/ProgramState.h"
#include "controls/treeview/VBTreeView.h"
#include "platform/UiServices.h"

#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>
#include <initializer_list>
#include <exception>
#include <stdexcept>

namespace {

namespace gdi = Module_GDI_decalres;

// Position and size in twips, measured from the top left corner of the widget that holds the
// control.
struct TwipsRect {
    std::int32_t left;
    std::int32_t top;
    std::int32_t width;
    std::int32_t height;
};

constexpr const char* kCaption = "Add a new node";
constexpr std::int32_t kDesignWidth = 6050;
constexpr std::int32_t kDesignHeight = 5440;
constexpr TwipsRect kFrameParent{120, 60, 5715, 3915};
// Measured inside Frame_parent, not the dialog. The margin is 90 twips on each side: 5715 - 2 * 90
// = 5535 wide and 3915 - 2 * 90 = 3735 high, so a change of kFrameParent calls for a change here.
constexpr TwipsRect kTreeInFrame{90, 90, 5535, 3735};
constexpr TwipsRect kLabelParentCaption{120, 4095, 1815, 255};
constexpr TwipsRect kTextParentName{1980, 4050, 3855, 315};
constexpr TwipsRect kLabelNameCaption{120, 4470, 1815, 255};
constexpr TwipsRect kTextNodeName{1980, 4425, 3855, 315};
constexpr TwipsRect kCommandCancel{3300, 4860, 1215, 375};
constexpr TwipsRect kCommandDone{4620, 4860, 1215, 375};

constexpr const char* kRootKey = "0";
constexpr const char* kRootLabel = "Root";
constexpr const char* kItemNameCaption = "Graphic Item Name";
constexpr const char* kMultiItemNameCaption = "Multi-Item Name";

// Rounds to the nearest pixel: at 15 twips per pixel the design width 6050 gives 403.33, hence
// 403.
std::int32_t to_pixels_x(double twips) { return static_cast<std::int32_t>(std::lround(twips / gdi::twips_per_pixel_x())); }
std::int32_t to_pixels_y(double twips) { return static_cast<std::int32_t>(std::lround(twips / gdi::twips_per_pixel_y())); }
QRect to_pixels(const TwipsRect& r) {
    return QRect(to_pixels_x(r.left), to_pixels_y(r.top), to_pixels_x(r.width), to_pixels_y(r.height));
}

QFont control_font() { return UTIL::bold_arial(8.5); }

} // namespace

// One exchange for the whole program, built at the first call and kept until exit. Values stay in
// it after a dialog closes, so a new request has to overwrite or clear what it uses, as
// select_parent_and_name does.
AddNodeExchange& add_node_exchange() {
    static AddNodeExchange exchange;
    return exchange;
}

// Form_Load writes into the controls, so build_controls has to run first. The main tree is held by
// reference and must outlive the form.
Form_utility_add_node::Form_utility_add_node(VBTreeView& main_tree, QWidget* parent)
    : QDialog(parent), main_tree_(main_tree) {
    build_controls();
    Form_Load();
}

Form_utility_add_node::~Form_utility_add_node() = default;

void Form_utility_add_node::build_controls() {
    setWindowTitle(QString::fromUtf8(kCaption));
    resize(to_pixels_x(kDesignWidth), to_pixels_y(kDesignHeight));
    const QFont font = control_font();

    Frame_parent = new QFrame(this);
    Frame_parent->setFrameShape(QFrame::Box);
    Frame_parent->setGeometry(to_pixels(kFrameParent));
    VBTreeView_parent = new VBTreeView(Frame_parent);
    VBTreeView_parent->setGeometry(to_pixels(kTreeInFrame));

    Label_parent_caption = new QLabel(QStringLiteral("Selected Owner Node"), this);
    Label_parent_caption->setGeometry(to_pixels(kLabelParentCaption));
    Text_parent_name = new QLineEdit(this);
    Text_parent_name->setGeometry(to_pixels(kTextParentName));
    Label_name_caption = new QLabel(this);
    Label_name_caption->setGeometry(to_pixels(kLabelNameCaption));
    Text_node_name = new QLineEdit(this);
    Text_node_name->setGeometry(to_pixels(kTextNodeName));
    Command_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    Command_cancel->setGeometry(to_pixels(kCommandCancel));
    Command_done = new QPushButton(QStringLiteral("Done"), this);
    Command_done->setGeometry(to_pixels(kCommandDone));
    Command_done->setDefault(true);
    for (QWidget* control : std::initializer_list<QWidget*>{Label_parent_caption, Text_parent_name, Label_name_caption,
                                                           Text_node_name, Command_cancel, Command_done})
        control->setFont(font);

    // The direct connection runs the slot inside the tree's emit, so Text_parent_name already
    // shows the clicked node when the emit returns.
    connect(VBTreeView_parent, &VBTreeView::NodeClick, this, &Form_utility_add_node::VBTreeView_parent_NodeClick,
            Qt::DirectConnection);
    connect(Command_done, &QPushButton::clicked, this, &Form_utility_add_node::Command_done_Click);
    connect(Command_cancel, &QPushButton::clicked, this, &Form_utility_add_node::Command_cancel_Click);
}

// An exception in here is shown in a message box and goes no further, so the form still opens with
// whatever was set up to that point.
void Form_utility_add_node::Form_Load() {
    const AddNodeExchange& exchange = add_node_exchange();
    try {
        setWindowTitle(QString::fromStdString(exchange.add_node_title));
        QString preselection;
        // The copy leaves nodes out, so node numbers of the two trees can differ and the wanted
        // node is carried over by its key. Mode 0 takes no preselection and starts on Root, even
        // though the opener stores a node for it.
        if (exchange.add_node_nodes[1] > 0 && exchange.add_node_mode > 0)
            preselection = main_tree_.GetNodeKey(exchange.add_node_nodes[1]);
        Text_parent_name->setEnabled(false);
        const bool naming = exchange.add_node_mode != 0;
        Label_name_caption->setVisible(naming);
        Text_node_name->setVisible(naming);
        if (naming) {
            Label_name_caption->setText(
                QString::fromUtf8(exchange.add_node_mode == 1 ? kItemNameCaption : kMultiItemNameCaption));
            Text_node_name->setText(QString::fromStdString(exchange.add_node_names[2]));
        }

        VBTreeView& tree = *VBTreeView_parent;
        tree.SetRedrawMode(false);
        tree.Clear();
        tree.setHasLines(true);
        tree.setHasRootLines(true);
        tree.Clear();
        // The code relies on this first node after Clear having number 1: it is the parent of the
        // copied nodes, the default selection, and what Command_done_Click recognises as Root.
        tree.AddNode(0, VBTreeView::rfirst, QString::fromUtf8(kRootKey), QString::fromUtf8(kRootLabel));
        if (main_tree_.NodeChildren(0) > 0)
            OpenGL_treeview_list::copy_tree_to_control(main_tree_, OpenGL_display_list::item_list(),
                                                       main_tree_.NodeChild(0), tree, 1, VBTreeView::rfirst);
        tree.EnsureVisible(1);
        tree.SetRedrawMode(true);
        tree.Expand(1);

        std::int32_t selected = 1;
        if (!preselection.isEmpty()) {
            std::int32_t status = 0;
            // The key is absent from the copy when node_can_be_parent refused the node or one
            // above it. The throw then skips the selection below.
            selected = tree.GetKeyNode(preselection, &status);
            if (status != 0)
                throw std::runtime_error("the preselected node \"" +
                                         main_tree_.NodeText(exchange.add_node_nodes[1]).toStdString() +
                                         "\" cannot take children");
        }
        tree.setSelectedNode(selected);
        Text_parent_name->setText(tree.NodeText(selected));
    } catch (const std::exception& e) {
        platform::ui().message_box(std::string("An error occurred while displaying the form: ") + e.what(),
                                   platform::vbOKOnly, "");
    }
}

void Form_utility_add_node::VBTreeView_parent_NodeClick(std::int32_t hNode) {
    Text_parent_name->setText(VBTreeView_parent->NodeText(hNode));
}

// Translates the choice back into a node of the main tree by its key; a selection of 1 (Root) or
// less becomes 0. In mode 0 no name is stored, so add_node_names[1] stays empty as the opener left
// it.
void Form_utility_add_node::Command_done_Click() {
    AddNodeExchange& exchange = add_node_exchange();
    const std::int32_t selected = VBTreeView_parent->SelectedNode();
    exchange.add_node_nodes[1] = selected > 1 ? main_tree_.GetKeyNode(VBTreeView_parent->GetNodeKey(selected)) : 0;
    if (exchange.add_node_mode == 1 || exchange.add_node_mode == 2)
        exchange.add_node_names[1] = base::Trim(Text_node_name->text().toStdString());
    // The opener tests this value and ignores what exec() returns, so accept() alone would still
    // count as Cancel.
    program::state().dialog_result = program::kDialogDone;
    accept();
}

void Form_utility_add_node::Command_cancel_Click() {
    program::state().dialog_result = program::kDialogCancelled;
    reject();
}

namespace OpenGL_treeview_list {

// Runs the dialog and hands its answer back through the references. Done sets status to 0 and
// replaces owner and, in modes 1 and 2, name. Cancel and the close box leave both as they were
// with status -1; an exception also ends in -1.
void select_parent_and_name(std::int32_t mode, const std::string& title, std::int32_t node, std::string& name,
                            std::int32_t& owner, VBTreeView& tree, std::int32_t& status) {
    try {
        AddNodeExchange& exchange = add_node_exchange();
        exchange.add_node_names[1].clear();
        exchange.add_node_names[2].clear();
        exchange.add_node_mode = mode;
        if (!title.empty()) {
            exchange.add_node_title = title;
        } else if (mode == 0) {
            exchange.add_node_title = "Select the new Parent for " + base::Trim(name);
        } else if (mode == 1) {
            exchange.add_node_title = "Select the Owner and specify the Child node name";
        } else {
            exchange.add_node_title = "Select the Owner and specify multi-item node name";
        }
        // The preselected node differs by mode: mode 1 opens on owner, mode 2 on node.
        if (mode == 1) {
            exchange.add_node_nodes[1] = owner;
            exchange.add_node_names[2] = name;
        } else {
            exchange.add_node_nodes[1] = node;
            if (mode == 2) exchange.add_node_names[2] = name;
        }
        // The close box counts as Cancel.
        program::state().dialog_result = program::kDialogCancelled;
        {
            // The form is destroyed at the end of this block; its answer survives in the exchange,
            // which is read below.
            Form_utility_add_node form(tree, tree.window());
            form.exec();
        }
        if (program::state().dialog_result != program::kDialogDone) {
            status = -1;
            return;
        }
        owner = exchange.add_node_nodes[1];
        if (mode == 1 || mode == 2) name = exchange.add_node_names[1];
        status = 0;
    } catch (const std::exception& e) {
        platform::ui().message_box(std::string("An error occurred while getting the item name: ") + e.what(),
                                   platform::vbOKOnly, "");
        status = -1;
    }
}

// With filter 0 a node passes if its item lies beyond the fixed items and inside the list. With
// another filter the item must also have children, hold no binary data or be of type 2001 or 2002.
bool node_can_be_parent(const VBTreeView& tree, std::int32_t node, const ItemList& items, std::int32_t filter) {
    const std::int32_t item = item_of_node(tree, node);
    if (item <= OpenGL_display_list::kFixedItemCount || static_cast<std::size_t>(item) >= items.size()) return false;
    if (filter == 0) return true;
    const ThreeD_Graphic_Item& record = items[static_cast<std::size_t>(item)];
    return record.NumChildren > 0 || record.BinaryDataLength == 0 || record.Type == 2001 || record.Type == 2002;
}

// Copies node and its following siblings below destination_parent, going down into each copied
// node before the next sibling. Each level of the recursion catches its own exceptions: a failure
// ends that level with a message, and the level above goes on with its next sibling.
void copy_tree_to_control(const VBTreeView& source, const ItemList& items, std::int32_t node, VBTreeView& destination,
                          std::int32_t destination_parent, std::int32_t relation) {
    try {
        bool first = true;
        for (std::int32_t n = node; n > 0; n = source.NodeNextSibling(n)) {
            // A refused node is skipped with its whole subtree, since the recursion starts only
            // from copied nodes.
            if (!node_can_be_parent(source, n, items, 1)) continue;
            // Only the first accepted node uses relation; later ones go in last, which keeps the
            // source order. If A is refused and B and C pass, B goes in by relation and C after
            // it. The key is copied too, because Form_Load and Command_done_Click match nodes by
            // it.
            const std::int32_t copy = destination.AddNode(destination_parent, first ? relation : VBTreeView::rLast,
                                                          source.GetNodeKey(n), source.NodeText(n));
            if (copy <= 0)
                throw std::runtime_error("the tree did not take the node \"" + source.NodeText(n).toStdString() + "\"");
            first = false;
            destination.EnsureVisible(copy);
            destination.setNodeChecked(copy, source.NodeChecked(n));
            if (source.NodeChildren(n) > 0)
                copy_tree_to_control(source, items, source.NodeChild(n), destination, copy, VBTreeView::rfirst);
        }
    } catch (const std::exception& e) {
        platform::ui().message_box(std::string("An error occurred while copying the nodes: ") + e.what(),
                                   platform::vbOKOnly, "");
    }
}

} // namespace OpenGL_treeview_list
