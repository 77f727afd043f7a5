/*
 * Runs the dialog that edits the module's shared mesh definition in place. load_mesh_onto_form
 * writes the definition into the text boxes; unload_mesh_from_form parses the boxes back, axis by
 * axis, and refreshes the derived counts. The change handlers hold back half-typed or hardly
 * changed text before reading one axis again, while Done reads all three, fits the limits to whole
 * cells and builds the modelling mesh. Since textChanged also fires on setText, code that fills
 * boxes raises loading_controls_ first to keep the handlers still. Cancel only records a dialog
 * result; valid entries typed before it have already reached the definition.
 */
#include "app/modelling/Form_create_mesh.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

#include "app/modelling/Module_inversion_modelling.h"
#include "app/modelling/Module_inversion_modelling_mesh.h"
#include "base/BasicNumbers.h"
#include "common/foundation/ProgramState.h"
#include "platform/UiServices.h"

namespace {

using namespace Module_inversion_modelling;

void tell(const std::string& message) { platform::ui().message_box(message, platform::vbOKOnly, ""); }
std::string text_of(const QLineEdit* box) { return box->text().toStdString(); }
bool numeric(const QLineEdit* box) { return base::IsNumeric(text_of(box)); }
double value(const QLineEdit* box) { return base::Val(text_of(box)); }

QLineEdit* box(QWidget* parent, const QString& name, const char* tip = "") {
    auto* b = new QLineEdit(parent);
    b->setObjectName(name);
    b->setToolTip(tip);
    b->setMaximumWidth(110);
    return b;
}

} // namespace

Form_create_mesh::Form_create_mesh(QWidget* parent) : QDialog(parent) {
    setObjectName("Form_create_mesh");
    setWindowTitle("Create UBC mesh");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* layout = new QVBoxLayout(this);
    const char* frames[2] = {"X mesh definitions", "Y mesh definitions"};
    // Indices 0, 1 and 2 of the box arrays are x, y and z. The z frame also uses index 3 for the
    // growing cells (multiplier, count, bottom), and the counts go on to 4 for the z total and 5
    // for the whole mesh.
    for (int a = 0; a < 2; ++a) {
        auto* frame = new QGroupBox(frames[a], this);
        auto* grid = new QGridLayout(frame);
        const auto i = static_cast<std::size_t>(a);
        Text_min_val[i] = box(frame, QString("Text_min_val_%1").arg(a));
        Text_max_val[i] = box(frame, QString("Text_max_val_%1").arg(a));
        Text_cell_size[i] = box(frame, QString("Text_cell_size_%1").arg(a));
        Text_num_cells[i] = box(frame, QString("Text_num_cells_%1").arg(a));
        const std::pair<const char*, QLineEdit*> cells[4] = {
            {"Min", Text_min_val[i]}, {"Max", Text_max_val[i]}, {"Cell size", Text_cell_size[i]}, {"Number", Text_num_cells[i]}};
        for (int c = 0; c < 4; ++c) {
            grid->addWidget(new QLabel(cells[c].first, frame), 0, c);
            grid->addWidget(cells[c].second, 1, c);
        }
        layout->addWidget(frame);
    }
    auto* zframe = new QGroupBox("Z mesh definitions", this);
    auto* zgrid = new QGridLayout(zframe);
    Text_min_val[2] = box(zframe, "Text_min_val_2", "Bottom elevation  of core of mesh with uniform cell size");
    Text_max_val[2] = box(zframe, "Text_max_val_2", "Top elevation  of core of mesh with uniform cell size");
    Text_cell_size[2] = box(zframe, "Text_cell_size_2", "Cell size on which mesh is based");
    Text_num_cells[2] = box(zframe, "Text_num_cells_2", "Number of cells in top portion of mesh with uniform cell size");
    Text_cell_size[3] = box(zframe, "Text_cell_size_3",
                            "Mesh cell size multiplier for non-uniform portion of the mesh (must be >= 1)");
    Text_cell_size[3]->setText("1");
    Text_num_cells[3] = box(zframe, "Text_num_cells_3", "Number of cells in bottom portion of mesh with increasing cell size");
    Text_min_val[3] = box(zframe, "Text_min_val_3", "Bottom of total uniform and non-uniform mesh");
    Text_min_val[3]->setReadOnly(true);
    Text_num_cells[4] = box(zframe, "Text_num_cells_4", "Total number of cells in the mesh (excluding padding cells)");
    Text_num_cells[4]->setReadOnly(true);
    const std::pair<const char*, QLineEdit*> zcells[] = {
        {"Min", Text_min_val[2]},     {"Max", Text_max_val[2]},      {"Cell size", Text_cell_size[2]},
        {"Number", Text_num_cells[2]}, {"Multiplier", Text_cell_size[3]}, {"Number", Text_num_cells[3]},
        {"Bottom", Text_min_val[3]},  {"Total", Text_num_cells[4]}};
    // Eight fields in two bands of four, a label row over a box row in each: entry 5 gets its
    // label at row 2, column 1 and its box at row 3.
    for (int c = 0; c < 8; ++c) {
        zgrid->addWidget(new QLabel(zcells[c].first, zframe), (c / 4) * 2, c % 4);
        zgrid->addWidget(zcells[c].second, (c / 4) * 2 + 1, c % 4);
    }
    layout->addWidget(zframe);
    Text_num_cells[5] = box(this, "Text_num_cells_5", "Total number of cells in the mesh (excluding padding cells)");
    Text_num_cells[5]->setReadOnly(true);
    Check_add_padding_cells = new QCheckBox("Add padding cells", this);
    Check_add_padding_cells->setObjectName("Check_add_padding_cells");
    Check_add_padding_cells->setChecked(true);
    auto* totals = new QHBoxLayout;
    totals->addWidget(new QLabel("Total mesh cells", this));
    totals->addWidget(Text_num_cells[5]);
    totals->addWidget(Check_add_padding_cells);
    layout->addLayout(totals);
    const char* copies[3] = {"Copy topo grid limits to mesh limits", "Copy mag grid limits to mesh limits",
                             "Copy gravity grid limits to mesh limits"};
    for (int g = 0; g < 3; ++g) {
        auto*& b = Command_copy_grid_limits_to_mesh_limits[static_cast<std::size_t>(g)];
        b = new QPushButton(copies[g], this);
        b->setObjectName(QString("Command_copy_grid_limits_to_mesh_limits_%1").arg(g));
        layout->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, g] { Command_copy_grid_limits_to_mesh_limits_Click(g); });
    }
    Command_cancel = new QPushButton("Cancel", this);
    Command_cancel->setObjectName("Command_cancel");
    Command_done = new QPushButton("Done", this);
    Command_done->setObjectName("Command_done");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command_cancel);
    buttons->addWidget(Command_done);
    layout->addLayout(buttons);

    for (int i = 0; i < 4; ++i) {
        const auto k = static_cast<std::size_t>(i);
        connect(Text_min_val[k], &QLineEdit::textChanged, this, [this, i] { Text_min_val_Change(i); });
        connect(Text_max_val[k], &QLineEdit::textChanged, this, [this, i] { Text_max_val_Change(i); });
        connect(Text_cell_size[k], &QLineEdit::textChanged, this, [this, i] { Text_cell_size_Change(i); });
        connect(Text_num_cells[k], &QLineEdit::textChanged, this, [this, i] { Text_num_cells_Change(i); });
    }
    // The clicked signal comes only from the user's action, so the setChecked in
    // load_mesh_onto_form does not write back to the definition.
    connect(Check_add_padding_cells, &QCheckBox::clicked, this, &Form_create_mesh::Check_add_padding_cells_Click);
    connect(Command_cancel, &QPushButton::clicked, this, &Form_create_mesh::Command_cancel_Click);
    connect(Command_done, &QPushButton::clicked, this, &Form_create_mesh::Command_done_Click);
    Form_Load();
}

void Form_create_mesh::show_create_mesh(QWidget* parent) {
    Form_create_mesh form(parent);
    form.exec();
}

// Clears the three axis counts, shows the definition, then reads it straight back silently so that
// the counts follow from the limits and cell sizes. A fault in that read is ignored: an unfinished
// definition may be opened, and Done checks it again.
void Form_create_mesh::Form_Load() {
    MeshDefinitionRecord& d = state().MeshDefinition;
    d.num_cells[0] = d.num_cells[1] = d.num_cells[2] = 0;
    const ModellingNode* n = nullptr;
    // When current_node throws, n stays null and all three copy buttons are disabled.
    try {
        n = &current_node();
    } catch (const std::exception&) {
    }
    for (int g = 0; g < 3; ++g)
        Command_copy_grid_limits_to_mesh_limits[static_cast<std::size_t>(g)]->setEnabled(n && grid_limits_usable(*n, g));
    load_mesh_onto_form();
    std::int32_t ierr = 0;
    unload_mesh_from_form(-1, ierr);
}

void Form_create_mesh::show_total() {
    Text_num_cells[5]->setText(QString::fromStdString(base::CStr(mesh_cell_total(state().MeshDefinition))));
}

void Form_create_mesh::show_bottom() {
    const MeshDefinitionRecord& d = state().MeshDefinition;
    Text_num_cells[4]->setText(QString::number(static_cast<long long>(d.num_cells[2]) + d.num_cells[3]));
    Text_min_val[3]->setText(QString::fromStdString(base::Format(d.min_val[3], "0.0")));
}

// Copies the definition into the boxes with the handlers held off. The flag ends as false, not as
// its former value, so this must not be called from code that still needs it raised.
void Form_create_mesh::load_mesh_onto_form() {
    loading_controls_ = true;
    MeshDefinitionRecord& d = state().MeshDefinition;
    Check_add_padding_cells->setChecked(d.add_padding_cells == 1);
    for (std::size_t a = 0; a < 3; ++a) {
        // An axis without a positive cell size and a minimum below its maximum is passed over and
        // its boxes keep their text, so an unset axis opens blank instead of showing zeros.
        if (!(d.cell_size[a] > 0 && d.min_val[a] < d.max_val[a])) continue;
        Text_min_val[a]->setText(QString::fromStdString(base::CStr(d.min_val[a])));
        Text_max_val[a]->setText(QString::fromStdString(base::CStr(d.max_val[a])));
        Text_cell_size[a]->setText(QString::fromStdString(base::CStr(d.cell_size[a])));
        Text_num_cells[a]->setText(QString::number(d.num_cells[a]));
    }
    if (d.min_val[3] < d.min_val[2]) Text_min_val[3]->setText(QString::fromStdString(base::CStr(d.min_val[3])));
    // Corrected in the definition itself, not just on screen: a multiplier of 0 becomes 1.
    if (d.cell_size[3] < 1) d.cell_size[3] = 1;
    Text_cell_size[3]->setText(QString::fromStdString(base::CStr(d.cell_size[3])));
    show_total();
    loading_controls_ = false;
}

// Stops at the first axis that read_mesh_axis refuses; nothing undoes the axes read before it.
// ierr starts at -1, so the early return already reports failure.
void Form_create_mesh::unload_mesh_from_form(std::int16_t axis, std::int32_t& ierr) {
    ierr = -1;
    const bool silent = axis < 0;
    // Example: -1 covers axes 0 to 2, 1 covers y alone, and 3 is taken as 2 because the growing
    // cells belong to z.
    const int first = silent ? 0 : std::min<int>(axis, 2);
    const int last = silent ? 2 : first;
    MeshDefinitionRecord& d = state().MeshDefinition;
    for (int a = first; a <= last; ++a) {
        const auto i = static_cast<std::size_t>(a);
        MeshAxisTexts texts{text_of(Text_min_val[i]), text_of(Text_max_val[i]), text_of(Text_cell_size[i]), "", ""};
        if (a == 2) {
            texts.nonuniform_count = text_of(Text_num_cells[3]);
            texts.multiplier = text_of(Text_cell_size[3]);
        }
        std::string message;
        if (!read_mesh_axis(d, a, texts, silent, message)) {
            if (!silent) tell(message);
            return;
        }
        // Saved and put back instead of cleared, so a caller that already holds the handlers off
        // keeps them off. Without the flag, a 0 written to count box 3 below would run
        // Text_num_cells_Change and read z again inside this read.
        const bool was_loading = loading_controls_;
        loading_controls_ = true;
        if (a == 2) {
            if (base::Trim(texts.nonuniform_count).empty()) {
                Text_num_cells[3]->setText("0");
                Text_cell_size[3]->setText(QString::fromStdString(base::CStr(d.cell_size[3])));
            }
            show_bottom();
        }
        Text_num_cells[i]->setText(QString::number(d.num_cells[i]));
        loading_controls_ = was_loading;
    }
    const bool was_loading = loading_controls_;
    loading_controls_ = true;
    show_total();
    loading_controls_ = was_loading;
    ierr = 0;
}

void Form_create_mesh::determine_modelling_mesh(std::int32_t& ierr) {
    std::string message;
    // The namespace is needed because the member of the same name hides the module's function.
    ierr = Module_inversion_modelling::determine_modelling_mesh(state().MeshDefinition, state().modelling_mesh, message)
               ? 0
               : -1;
    if (ierr != 0) tell(message);
}

// The minimum, the maximum and the cell size of axis A (0..2) are numbers, the
// minimum below the maximum and the cell size positive.
bool Form_create_mesh::axis_limits_valid(int a) const {
    const auto i = static_cast<std::size_t>(a);
    return numeric(Text_min_val[i]) && numeric(Text_max_val[i]) && value(Text_min_val[i]) < value(Text_max_val[i]) &&
           numeric(Text_cell_size[i]) && value(Text_cell_size[i]) > 0;
}

// Adds for z what axis_limits_valid leaves out: a positive multiplier and a count of zero or more.
// An empty count box fails here, whereas a changed z limit needs only valid limits and lets
// unload_mesh_from_form fill in the 0.
bool Form_create_mesh::axis_texts_valid(int a) const {
    if (!axis_limits_valid(a)) return false;
    if (a == 2 && !(numeric(Text_cell_size[3]) && value(Text_cell_size[3]) > 0 && numeric(Text_num_cells[3]) &&
                    value(Text_num_cells[3]) >= 0))
        return false;
    return true;
}

// A minimum or maximum of axis AXIS typed into BOX: the axis is read again when
// its limits and cell size are valid and the box differs from the value HELD.
void Form_create_mesh::axis_limit_changed(int axis, QLineEdit* box, double held) {
    // Reading a single axis reports faults in a message box, so text that is still incomplete is
    // turned away here without a word.
    if (loading_controls_ || axis > 2 || !axis_limits_valid(axis)) return;
    // Example: with 100 held, 100.05 is ignored and 100.5 is read. Done reads the boxes again, so
    // a small change skipped here still counts in the end.
    if (std::fabs(value(box) - held) < 0.1) return;
    std::int32_t ierr = 0;
    unload_mesh_from_form(static_cast<std::int16_t>(axis), ierr);
}

void Form_create_mesh::Text_min_val_Change(int index) {
    // Index 3 is the read-only bottom of the mesh, which is output and must not start a read.
    if (index > 2) return;
    const auto i = static_cast<std::size_t>(index);
    axis_limit_changed(index, Text_min_val[i], state().MeshDefinition.min_val[i]);
}

void Form_create_mesh::Text_max_val_Change(int index) {
    if (index > 2) return;
    const auto i = static_cast<std::size_t>(index);
    axis_limit_changed(index, Text_max_val[i], state().MeshDefinition.max_val[i]);
}

void Form_create_mesh::Text_cell_size_Change(int index) {
    if (loading_controls_) return;
    // Box 3 is the multiplier, so it is checked and read as part of z but compared with its own
    // held value, cell_size[3].
    const int axis = index == 3 ? 2 : index;
    if (!axis_texts_valid(axis)) return;
    if (std::fabs(value(Text_cell_size[static_cast<std::size_t>(index)]) -
                  state().MeshDefinition.cell_size[static_cast<std::size_t>(index)]) < 0.1)
        return;
    std::int32_t ierr = 0;
    unload_mesh_from_form(static_cast<std::int16_t>(axis), ierr);
}

void Form_create_mesh::Text_num_cells_Change(int index) {
    // Of the count boxes only number 3 is input; 0 to 2 show results, and text typed there is not
    // read.
    if (loading_controls_ || index != 3) return;
    // The bottom box gets its number once z has been read or loaded, so a count typed before that
    // starts no read.
    if (!numeric(Text_min_val[3])) return;
    std::int32_t ierr = 0;
    unload_mesh_from_form(2, ierr);
}

void Form_create_mesh::Check_add_padding_cells_Click() {
    state().MeshDefinition.add_padding_cells = Check_add_padding_cells->isChecked() ? 1 : 0;
}

void Form_create_mesh::Command_copy_grid_limits_to_mesh_limits_Click(int grid) {
    try {
        copy_grid_limits(current_node(), grid, state().MeshDefinition);
    } catch (const std::exception&) {
        return;
    }
    load_mesh_onto_form();
}

void Form_create_mesh::Command_cancel_Click() {
    program::state().dialog_result = program::kDialogCancelled;
    // Tells the reject override that the result is already recorded.
    result_set_ = true;
    reject();
}

// Keeps a fixed order: read the boxes, fit the limits to whole cells, work out the bottom, build
// the mesh. A failure at either check leaves the dialog open for correction, after the second one
// with the fitted limits in place.
void Form_create_mesh::Command_done_Click() {
    std::int32_t ierr = 0;
    unload_mesh_from_form(-1, ierr);
    if (ierr != 0) {
        tell("The specified mesh is not valid");
        return;
    }
    MeshDefinitionRecord& d = state().MeshDefinition;
    loading_controls_ = true;
    // x and y keep their minimum and move the maximum to the end of the last cell: a minimum of 0
    // with 11 cells of 100 gives 1100. The test skips an axis without cells, which would otherwise
    // shrink to a point.
    for (std::size_t a = 0; a < 2; ++a) {
        if (d.num_cells[a] * d.cell_size[a] > 0) {
            d.max_val[a] = d.min_val[a] + d.num_cells[a] * d.cell_size[a];
            Text_max_val[a]->setText(QString::fromStdString(base::CStr(d.max_val[a])));
        }
    }
    // z hangs from its top instead, so the bottom moves: a top of 200 with 5 cells of 50 gives
    // -50.
    if (d.num_cells[2] * d.cell_size[2] > 0) {
        d.min_val[2] = d.max_val[2] - d.num_cells[2] * d.cell_size[2];
        Text_min_val[2]->setText(QString::fromStdString(base::CStr(d.min_val[2])));
    }
    // Worked out only after the core's bottom has moved, since the growing cells lie below it.
    d.min_val[3] = nonuniform_bottom(d);
    show_bottom();
    loading_controls_ = false;
    determine_modelling_mesh(ierr);
    if (ierr != 0) {
        tell("The specified mesh is not valid");
        return;
    }
    program::state().dialog_result = program::kDialogDone;
    result_set_ = true;
    accept();
}

void Form_create_mesh::reject() {
    // The close box and Esc count as Cancel.
    if (!result_set_) program::state().dialog_result = program::kDialogCancelled;
    QDialog::reject();
}
