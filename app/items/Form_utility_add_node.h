#pragma once
// Form_utility_add_node: the modal "Add a new node" dialog. It shows a copy of the
// model tree restricted to the nodes that can take children, under a top node
// "Root", lets the user pick one and, in the naming modes, type a name. It is
// loaded anew at every call of OpenGL_treeview_list::select_parent_and_name, which
// hands it its request and reads its answer through the shared exchange below and
// the program's dialog result (0 Done, -1 Cancel). Closing the window by its close
// box counts as Cancel: the opener sets the result to -1 before it shows the form.
//
// Geometry is in twips (design size 6050 x 5440) converted through the screen
// metrics; labels, text boxes and buttons use Arial 8.5 bold.
#include <QDialog>

#include <array>
#include <cstdint>
#include <string>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class VBTreeView;

// What the dialog and its opener exchange (the program's add_node_* values).
struct AddNodeExchange {
    std::string add_node_title;
    std::int32_t add_node_mode = 0;                   // 0 a new parent, 1 owner and name, 2 owner and multi-item name
    std::array<std::int32_t, 3> add_node_nodes{};     // [1]: the node to preselect in, the chosen node out
    std::array<std::string, 3> add_node_names;        // [2]: the default name in; [1]: the chosen name out
};
AddNodeExchange& add_node_exchange();

class Form_utility_add_node : public QDialog {
    Q_OBJECT

public:
    // `main_tree` is the main window's model tree whose nodes the dialog offers.
    explicit Form_utility_add_node(VBTreeView& main_tree, QWidget* parent = nullptr);
    ~Form_utility_add_node() override;
    Form_utility_add_node(const Form_utility_add_node&) = delete;
    Form_utility_add_node& operator=(const Form_utility_add_node&) = delete;

    // ---- controls ----------------------------------------------------------------
    QFrame* Frame_parent = nullptr;
    VBTreeView* VBTreeView_parent = nullptr;
    QLabel* Label_parent_caption = nullptr;
    QLineEdit* Text_parent_name = nullptr;
    QLabel* Label_name_caption = nullptr;
    QLineEdit* Text_node_name = nullptr;
    QPushButton* Command_cancel = nullptr;
    QPushButton* Command_done = nullptr;

public slots:
    // Caption, name box and the dialog's tree from the exchange; selects the
    // preselected node (the main tree's node of the same key) or "Root".
    void Form_Load();
    void VBTreeView_parent_NodeClick(std::int32_t hNode);
    // The chosen node (as a node of the main tree; "Root" gives 0) and, in the naming
    // modes, the name trimmed go to the exchange; the result becomes 0.
    void Command_done_Click();
    // The result becomes -1.
    void Command_cancel_Click();

private:
    void build_controls();

    VBTreeView& main_tree_;
};
