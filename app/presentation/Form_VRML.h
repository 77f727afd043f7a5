#pragma once
// Form_VRML, the world-scale dialog. Only its mesh-definition page is built
// here: three rows (X, Y, Z) of a major mesh interval and a number of
// intermediate lines, with Done and Cancel. Done checks the six boxes in the
// order X major, X minor, Y major, ... and stores them in the view's mesh
// definitions (intervals as singles, line counts rounded to whole numbers); a
// box that is not a number or is negative is named in a message, gets its stored
// value back and the dialog stays open. The result is left in
// Form_VRML::state().VRMLDialogResult: 0 Done, -1 Cancel (the caller sets 0
// before showing the dialog).
#include <QDialog>

#include <array>
#include <cstdint>

class QLineEdit;
class QPushButton;

class Form_VRML_dialog : public QDialog {
    Q_OBJECT

public:
    explicit Form_VRML_dialog(QWidget* parent = nullptr);

    // Shows the dialog modally on the page of Form_VRML::state().VRMLDialogMode.
    static void show_modal(QWidget* parent = nullptr);

    // Done's decision: true when all six boxes passed and were stored (the result
    // is then 0); false after a message, the offending box reset.
    bool mesh_page_done();

    std::array<QLineEdit*, 3> Text_major_interval{};
    std::array<QLineEdit*, 3> Text_intermediate_lines{};
    QPushButton* Command_done = nullptr;
    QPushButton* Command_cancel = nullptr;

public slots:
    void Command_done_Click();
    void Command_cancel_Click();

private:
    void show_stored_values();
};
