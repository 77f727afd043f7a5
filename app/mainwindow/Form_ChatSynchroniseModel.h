#pragma once
// Form_ChatSynchroniseModel: the modal dialog in which the user picks the items of a
// model being appended. It shows the append buffer as a tree with check boxes (the
// buffer's item k is node k), the model items that are shown checked, with the
// size of the clicked item and of the checked ones in kB. "Continue" sets the
// shared dialog result to 0, "Cancel" or the close box to -1; the choice is left in
// each buffer item's append-selection flag (-1 chosen).
#include <QDialog>

#include <cstdint>

class QLineEdit;
class QPushButton;
class VBTreeView;

class Form_ChatSynchroniseModel : public QDialog {
    Q_OBJECT

public:
    static constexpr const char* kCaption = "Select items to append to the current model";
    // The append command's selection mode.
    static constexpr std::int32_t kAppendMode = 1;

    explicit Form_ChatSynchroniseModel(QWidget* parent = nullptr);

    // Sets the dialog result to -1, shows the dialog modally over the append buffer
    // and returns the result.
    static std::int16_t show_append_selection(QWidget* parent);

    VBTreeView* TreeView_display_list = nullptr;
    QPushButton* Command_Done = nullptr;
    QPushButton* Command_Cancel = nullptr;
    QLineEdit* Text_item_bytes = nullptr;
    QLineEdit* Text_total_bytes = nullptr;

public slots:
    void Form_Load();
    void TreeView_display_list_NodeClick(std::int32_t node);
    void TreeView_display_list_NodeCheck(std::int32_t node);
    void Command_done_Click();
    void Command_cancel_Click();
};
