#pragma once
// Form_create_mesh ("Create UBC mesh"): the mesh-creation dialog of a modelling
// node. It edits the module's mesh definition axis by axis (x and y: minimum,
// maximum, cell size; z: the top and bottom of a core of uniform cells, their
// height, and a run of cells below growing by a multiplier) and on Done builds the
// working mesh from it, padded when asked. The result is the shared dialog result:
// Done 0, Cancel and the close box -1.
#include <QDialog>

#include <array>
#include <cstdint>

class QCheckBox;
class QLineEdit;
class QPushButton;

class Form_create_mesh : public QDialog {
    Q_OBJECT

public:
    explicit Form_create_mesh(QWidget* parent = nullptr);

    // Shows the dialog modally.
    static void show_create_mesh(QWidget* parent = nullptr);

    // Shows the mesh definition in the boxes.
    void load_mesh_onto_form();
    // Reads axis `axis` (below 0: every axis silently; above 2: z) into the mesh
    // definition; ierr 0 when valid, -1 after the first fault (its message shown
    // unless silent).
    void unload_mesh_from_form(std::int16_t axis, std::int32_t& ierr);
    // Checks the definition and builds the working mesh; ierr 0 or -1 (after its message).
    void determine_modelling_mesh(std::int32_t& ierr);

    std::array<QLineEdit*, 4> Text_min_val{};
    std::array<QLineEdit*, 4> Text_max_val{};
    std::array<QLineEdit*, 4> Text_cell_size{};
    std::array<QLineEdit*, 6> Text_num_cells{};
    QCheckBox* Check_add_padding_cells = nullptr;
    std::array<QPushButton*, 3> Command_copy_grid_limits_to_mesh_limits{};
    QPushButton* Command_cancel = nullptr;
    QPushButton* Command_done = nullptr;

public slots:
    void Text_min_val_Change(int index);
    void Text_max_val_Change(int index);
    void Text_cell_size_Change(int index);
    void Text_num_cells_Change(int index);
    void Check_add_padding_cells_Click();
    void Command_copy_grid_limits_to_mesh_limits_Click(int grid);
    void Command_cancel_Click();
    void Command_done_Click();

    // The close box and Esc: Cancel.
    void reject() override;

private:
    void Form_Load();
    bool axis_limits_valid(int axis) const;
    bool axis_texts_valid(int axis) const;
    void axis_limit_changed(int axis, QLineEdit* box, double held);
    void show_total();
    void show_bottom();
    bool loading_controls_ = false;
    bool result_set_ = false;
};
