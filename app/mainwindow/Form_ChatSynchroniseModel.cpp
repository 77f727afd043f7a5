/*
 * Lets the user tick which entries of the shared append buffer to bring into the model, and hands
 * the answer back through the program state. The constructor builds the widgets and connections,
 * then Form_Load fills the tree from the buffer. Each tick is written straight into the buffer and
 * Cancel does not undo it, so a caller has to look at the dialog result before it uses the flags.
 */
#include "app/mainwindow/Form_ChatSynchroniseModel.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/items/OpenGL_display_list.h"
#include "app/items/OpenGL_treeview_list.h"
#include "base/BasicNumbers.h"
#include "common/foundation/ProgramState.h"
#include "controls/treeview/VBTreeView.h"

namespace {

constexpr const char* kBytesTip = "The total number of kB to download";

// Divides by 1024, so 1536 bytes show as "1.5".
QString kilobytes(double bytes) { return QString::fromStdString(base::Format(bytes / 1024.0, "0.0")); }

// Turns an item number from the tree into its buffer entry, or nullptr when the number is out of
// range. Slot 0 does not count as an item: a buffer of size 4 accepts 1 to 3. The pointer leads
// into the shared vector, so it must not be kept across a resize.
ThreeD_Graphic_Item* buffer_item(std::int32_t index) {
    auto& buffer = OpenGL_display_list::state().append_buffer;
    if (index < 1 || static_cast<std::size_t>(index) >= buffer.size()) return nullptr;
    return &buffer[static_cast<std::size_t>(index)];
}

} // namespace

Form_ChatSynchroniseModel::Form_ChatSynchroniseModel(QWidget* parent) : QDialog(parent) {
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    auto* grid = new QGridLayout(this);
    TreeView_display_list = new VBTreeView(this);
    TreeView_display_list->setMinimumSize(620, 300);
    grid->addWidget(TreeView_display_list, 0, 0, 1, 6);
    grid->addWidget(new QLabel("Item kB", this), 1, 0);
    Text_item_bytes = new QLineEdit(this);
    Text_item_bytes->setToolTip(kBytesTip);
    grid->addWidget(Text_item_bytes, 1, 1);
    grid->addWidget(new QLabel("Total kB", this), 1, 2);
    Text_total_bytes = new QLineEdit(this);
    Text_total_bytes->setToolTip(kBytesTip);
    grid->addWidget(Text_total_bytes, 1, 3);
    Command_Done = new QPushButton("Continue", this);
    Command_Done->setDefault(true);
    Command_Cancel = new QPushButton("Cancel", this);
    grid->addWidget(Command_Done, 1, 4);
    grid->addWidget(Command_Cancel, 1, 5);
    connect(Command_Done, &QPushButton::clicked, this, &Form_ChatSynchroniseModel::Command_done_Click);
    connect(Command_Cancel, &QPushButton::clicked, this, &Form_ChatSynchroniseModel::Command_cancel_Click);
    connect(TreeView_display_list, &VBTreeView::NodeClick, this,
            &Form_ChatSynchroniseModel::TreeView_display_list_NodeClick);
    connect(TreeView_display_list, &VBTreeView::NodeCheck, this,
            &Form_ChatSynchroniseModel::TreeView_display_list_NodeCheck);
    // Comes last because it writes to the tree and the total box made above.
    Form_Load();
}

std::int16_t Form_ChatSynchroniseModel::show_append_selection(QWidget* parent) {
    // Set before the dialog opens because the close box does not pass through
    // Command_cancel_Click; the result then still reads as cancelled.
    program::state().dialog_result = program::kDialogCancelled;
    Form_ChatSynchroniseModel dialog(parent);
    dialog.exec();
    return program::state().dialog_result;
}

void Form_ChatSynchroniseModel::Form_Load() {
    setWindowTitle(kCaption);
    VBTreeView& tree = *TreeView_display_list;
    tree.SetRedrawMode(false);
    tree.Clear();
    tree.setCheckBoxes(true);
    auto& buffer = OpenGL_display_list::state().append_buffer;
    // The highest index, not the count: a buffer of size 4 gives 3 and an empty one gives -1.
    const std::int32_t last = static_cast<std::int32_t>(buffer.size()) - 1;
    double total = 0.0;
    OpenGL_display_list::fill_tree_from_items(kAppendMode, last, buffer, total, tree);
    for (std::int32_t n = 1; n <= tree.NodeCount(); ++n) tree.Expand(n);
    if (tree.NodeCount() > 0) tree.EnsureVisible(1);
    tree.SetRedrawMode(true);
    Text_total_bytes->setText(kilobytes(total));
}

void Form_ChatSynchroniseModel::TreeView_display_list_NodeClick(std::int32_t node) {
    const ThreeD_Graphic_Item* item = buffer_item(OpenGL_treeview_list::item_of_node(*TreeView_display_list, node));
    if (item) Text_item_bytes->setText(kilobytes(item->BinaryDataLength));
}

void Form_ChatSynchroniseModel::TreeView_display_list_NodeCheck(std::int32_t node) {
    ThreeD_Graphic_Item* item = buffer_item(OpenGL_treeview_list::item_of_node(*TreeView_display_list, node));
    if (!item) return;
    // Stored before the total is worked out, since visible_data_size is handed this same buffer.
    item->Selected = TreeView_display_list->NodeChecked(node) ? -1 : 0;
    const double total = OpenGL_treeview_list::visible_data_size(*TreeView_display_list,
                                                                 OpenGL_display_list::state().append_buffer, 0);
    Text_item_bytes->setText(kilobytes(item->BinaryDataLength));
    Text_total_bytes->setText(kilobytes(total));
}

void Form_ChatSynchroniseModel::Command_done_Click() {
    program::state().dialog_result = program::kDialogDone;
    accept();
}

void Form_ChatSynchroniseModel::Command_cancel_Click() {
    program::state().dialog_result = program::kDialogCancelled;
    reject();
}
