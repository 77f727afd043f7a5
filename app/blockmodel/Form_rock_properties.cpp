/*
 * Edits the shared table of rock types through a modal dialog. Entries run from 1 to
 * rock_type_count, and the combo index is always one less. The form keeps a working copy of the
 * current entry in edit_values, edit_remanence, swatch_colour and the description cell; typing
 * changes only that copy. unload_current_rock_properties writes it back, and has to run before
 * another entry is shown or the table is extended, merged or saved. After a change to the table,
 * load_rock_types refills the combo and shows one entry.
 */
#include "app/blockmodel/Form_rock_properties.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <filesystem>

#include "app/blockmodel/Module_UBC_model_defs.h"
#include "app/blockmodel/Module_UBC_model_defs_rock_types.h"
#include "base/BasicNumbers.h"
#include "base/FileBytes.h"
#include "common/foundation/Module_API_utilities.h"
#include "common/foundation/Module_QORVBUtils.h"
#include "common/foundation/Module_system_util.h"
#include "platform/UiServices.h"

namespace {

using namespace Module_UBC_model_defs;

constexpr const char* kListFilter = "Rocktype Table Files(*.lst)|*.lst|All files (*.*)|*.*";
constexpr const char* kListTitle = "Select the rock type table file";
constexpr const char* kRemanenceFormat = "0.000";
// Largest value with eight bits each of red, green and blue.
constexpr std::int32_t kLargestColour = 0xFFFFFF;
// Indexed by grid row: row 1 is the description, and rows 2 to 6 hold properties 1 to 5, so a
// property's row is its number plus one.
constexpr const char* kRowHeadings[7] = {"Property",           "Description",    "Susceptability (x10^-6 SI)",
                                         "Density (g/cc)",     "Conductivity",   "Resistivity (Ohm.m)",
                                         "Chargeability (mV/V)"};
// Boxes 0 to 2 belong to the bounds frame and 3 to 5 to the remanence frame.
constexpr const char* kBoxLabels[6] = {"Value", "Min", "Max", "Rem J", "Rem I", "Rem D"};
constexpr const char* kBoxTips[6] = {"", "", "", "Remenent Intensity", "Remenent Inclination", "Remenent Declination"};

// For headings: the item cannot be selected or edited and has the button colour, so it looks like
// a header cell.
QTableWidgetItem* fixed_item(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled);
    item->setBackground(QApplication::palette().button());
    return item;
}

// Writes to column 1 and makes the item on first use, so callers need not fill the grid
// beforehand.
void set_cell(QTableWidget* grid, int row, const std::string& text) {
    QTableWidgetItem* item = grid->item(row, 1);
    if (!item) {
        item = new QTableWidgetItem;
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        grid->setItem(row, 1, item);
    }
    item->setText(QString::fromStdString(text));
}

// A cell that has never been written has no item and reads as empty text.
std::string cell_text(QTableWidget* grid, int row) {
    const QTableWidgetItem* item = grid->item(row, 1);
    return item ? item->text().toStdString() : std::string();
}

// The current folder, to be put back after a file dialog.
std::string current_folder() {
    // With the error_code a failure does not throw but gives an empty path.
    std::error_code error;
    return std::filesystem::current_path(error).string();
}

} // namespace

// Builds the widgets and connects them before load_rock_types shows the first entry, because that
// call writes to the grid, the frames and the delete button.
Form_rock_properties::Form_rock_properties(QWidget* parent) : QDialog(parent) {
    setObjectName("Form_rock_properties");
    setWindowTitle("Rock Properties");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* menu_bar = new QMenuBar(this);
    QMenu* file = menu_bar->addMenu("File");
    menu_read_list = file->addAction("Read List");
    menu_save_list = file->addAction("Save List");

    Combo_rock_name = new QComboBox(this);
    Combo_rock_name->setObjectName("Combo_rock_name");
    Grid_properties = new QTableWidget(7, 2, this);
    Grid_properties->setObjectName("Grid_properties");
    Grid_properties->horizontalHeader()->hide();
    Grid_properties->verticalHeader()->hide();
    Grid_properties->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid_properties->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid_properties->setFixedSize(460, 7 * 30 + 4);
    for (int r = 0; r < 7; ++r) {
        Grid_properties->setRowHeight(r, 30);
        Grid_properties->setItem(r, 0, fixed_item(kRowHeadings[r]));
    }
    Grid_properties->setItem(0, 1, fixed_item("Value"));
    // Column 0 a third of the grid; column 1 the rest less a scroll bar and the frame.
    const int width = Grid_properties->width();
    const int scroll = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    Grid_properties->setColumnWidth(0, width / 3);
    Grid_properties->setColumnWidth(1, width - width / 3 - scroll - 2 * frame + 2);
    // A child of the viewport, so the cell rectangles from visualItemRect can be used directly as
    // its position.
    Text_edit = new QLineEdit(Grid_properties->viewport());
    Text_edit->setObjectName("Text_edit");
    Text_edit->hide();
    // Needed to catch Escape before the dialog sees it.
    Text_edit->installEventFilter(this);

    Text_colour = new QLineEdit(this);
    Text_colour->setObjectName("Text_colour");
    // This box only shows a colour; the event filter turns a click on it into a call of
    // Text_colour_Click.
    Text_colour->setReadOnly(true);
    Text_colour->setFixedSize(60, 24);
    Text_colour->installEventFilter(this);

    Frame_property_bounds = new QGroupBox(this);
    Frame_property_bounds->setObjectName("Frame_property_bounds");
    Frame_remanence = new QGroupBox("Remanence", this);
    Frame_remanence->setObjectName("Frame_remanence");
    auto* bounds = new QGridLayout(Frame_property_bounds);
    auto* remanence = new QGridLayout(Frame_remanence);
    for (int i = 0; i < 6; ++i) {
        auto* box = new QLineEdit(this);
        box->setObjectName(QString("Text_property_value_%1").arg(i));
        if (*kBoxTips[i]) box->setToolTip(kBoxTips[i]);
        Text_property_value[static_cast<std::size_t>(i)] = box;
        QGridLayout* layout = i < 3 ? bounds : remanence;
        layout->addWidget(new QLabel(kBoxLabels[i], this), i % 3, 0);
        layout->addWidget(box, i % 3, 1);
        // textEdited is sent for typing only, not for setText, so filling a box from code does not
        // count as an edit.
        connect(box, &QLineEdit::textEdited, this, [this, i] { Text_property_value_Change(i); });
    }
    Frame_property_bounds->hide();
    Frame_remanence->hide();

    Command_add = new QPushButton("Add a new rock type", this);
    Command_delete = new QPushButton("Delete the current  rock type", this);
    Command_done = new QPushButton("Done", this);
    Command_delete->setEnabled(false);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("Rock type", this));
    top->addWidget(Combo_rock_name, 1);
    top->addWidget(new QLabel("Colour", this));
    top->addWidget(Text_colour);
    auto* frames = new QHBoxLayout;
    frames->addWidget(Frame_property_bounds);
    frames->addWidget(Frame_remanence);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Command_add);
    buttons->addWidget(Command_delete);
    buttons->addStretch();
    buttons->addWidget(Command_done);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menu_bar);
    layout->addLayout(top);
    layout->addWidget(Grid_properties);
    layout->addLayout(frames);
    layout->addLayout(buttons);
    // Keeps the dialog at the size its layout asks for, so it grows and shrinks as the two frames
    // are shown and hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Setting the index from code does not send `activated`; load_rock_types therefore calls the
    // handler itself.
    connect(Combo_rock_name, qOverload<int>(&QComboBox::activated), this, [this] { Combo_rock_name_Click(); });
    connect(Grid_properties, &QTableWidget::cellClicked, this, &Form_rock_properties::Grid_properties_Click);
    connect(Text_edit, &QLineEdit::textEdited, this, &Form_rock_properties::Text_edit_Change);
    connect(Text_edit, &QLineEdit::returnPressed, this, &Form_rock_properties::Text_edit_Hide);
    // editingFinished also comes when the box loses focus, so a click elsewhere hides it too.
    // Return can call the handler twice, which does no harm.
    connect(Text_edit, &QLineEdit::editingFinished, this, &Form_rock_properties::Text_edit_Hide);
    connect(Command_add, &QPushButton::clicked, this, &Form_rock_properties::Command_add_Click);
    connect(Command_delete, &QPushButton::clicked, this, &Form_rock_properties::Command_delete_Click);
    connect(Command_done, &QPushButton::clicked, this, &Form_rock_properties::Command_done_Click);
    connect(menu_read_list, &QAction::triggered, this, &Form_rock_properties::menu_read_list_Click);
    connect(menu_save_list, &QAction::triggered, this, &Form_rock_properties::menu_save_list_Click);

    // The parameter is a reference and so needs a variable.
    std::int32_t first = 1;
    load_rock_types(first);
}

// Blocks until the dialog is closed. The results are left in the shared state, so nothing is
// returned.
void Form_rock_properties::show_rock_properties(QWidget* parent) {
    Form_rock_properties form(parent);
    form.exec();
}

bool Form_rock_properties::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Text_colour && event->type() == QEvent::MouseButtonRelease) {
        Text_colour_Click();
        return true;
    }
    // Without this, Escape would reach QDialog and close the whole window. It hides the box but
    // does not undo the typing, which Text_edit_Change has already put in the grid.
    if (watched == Text_edit && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        Text_edit_Hide();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void Form_rock_properties::hide_frames() {
    Frame_property_bounds->hide();
    Frame_remanence->hide();
}

// Sets the working colour together with its display so that the two agree. Red is in the lowest
// byte: 0x0080FF shows as rgb(255, 128, 0).
void Form_rock_properties::show_swatch(std::int32_t colour) {
    swatch_colour = colour;
    Text_colour->setStyleSheet(QString("background-color: rgb(%1, %2, %3);")
                                   .arg(colour & 0xFF)
                                   .arg((colour >> 8) & 0xFF)
                                   .arg((colour >> 16) & 0xFF));
}

// Shows entry k after refilling the combo. A negative k means the first entry and one past the end
// means the last: with 4 entries, 9 selects entry 4. A k of 0 selects nothing. An empty table
// clears the form and disables deletion.
void Form_rock_properties::load_rock_types(std::int32_t& k) {
    State& s = state();
    if (s.rock_type_count <= 0) {
        clear_rock_types();
        Combo_rock_name->clear();
        hide_frames();
        for (int r = 1; r <= 6; ++r) set_cell(Grid_properties, r, "");
        current_rock = 0;
        Command_delete->setEnabled(false);
        return;
    }
    Combo_rock_name->clear();
    for (std::int32_t i = 1; i <= s.rock_type_count; ++i)
        Combo_rock_name->addItem(QString::fromStdString(s.rock_types[static_cast<std::size_t>(i)].name));
    // Must precede Combo_rock_name_Click: with an old number still here, the handler could write
    // the working copy over an entry that has since moved or been replaced.
    current_rock = 0;
    const std::int32_t entry = k < 0 ? 1 : std::min(k, s.rock_type_count);
    Combo_rock_name->setCurrentIndex(entry - 1);
    Combo_rock_name_Click();
}

// Copies the working values into the table. The range check makes it do nothing when no entry is
// current or the table has become shorter. The name is not among the values written.
void Form_rock_properties::unload_current_rock_properties() {
    State& s = state();
    if (current_rock < 1 || current_rock > s.rock_type_count) return;
    RockType& rock = s.rock_types[static_cast<std::size_t>(current_rock)];
    rock.description = cell_text(Grid_properties, 1);
    for (int g = 1; g <= 5; ++g) rock.property(g) = edit_values[static_cast<std::size_t>(g)];
    rock.remanence = edit_remanence;
    rock.colour = swatch_colour;
}

// Shows the entry now selected in the combo and fills the working copy from it.
void Form_rock_properties::Combo_rock_name_Click() {
    State& s = state();
    const int selected = Combo_rock_name->currentIndex() + 1;
    if (s.rock_type_count <= 0 || selected < 1) {
        current_rock = 0;
        Command_delete->setEnabled(false);
        return;
    }
    hide_frames();
    // The working copy still belongs to the previous entry here, so it is stored before
    // current_rock and the values change.
    if (current_rock > 0 && current_rock != selected) unload_current_rock_properties();
    current_rock = selected;
    RockType& rock = s.rock_types[static_cast<std::size_t>(current_rock)];
    set_cell(Grid_properties, 1, rock.description);
    for (int g = 1; g <= 5; ++g) {
        // The grid gets the rounded display text, while edit_values keeps the stored numbers, so
        // merely viewing an entry does not round it.
        set_cell(Grid_properties, g + 1, base::Format(rock.property(g)[0], property_display_format(g)));
        edit_values[static_cast<std::size_t>(g)] = rock.property(g);
    }
    edit_remanence = rock.remanence;
    // The limit is applied to the table entry itself, not just to the swatch.
    rock.colour = std::clamp(rock.colour, 0, kLargestColour);
    show_swatch(rock.colour);
    Command_delete->setEnabled(true);
}

// Opens the editor that fits the row: a text box over the cell for the description, the frames
// below the grid for a property. Clicks on the headings only close the frames.
void Form_rock_properties::Grid_properties_Click(int row, int column) {
    try {
        hide_frames();
        if (column != 1 || row < 1) return;
        if (row == 1) {
            const QRect cell = Grid_properties->visualItemRect(Grid_properties->item(row, 1));
            Text_edit->setGeometry(cell.left() + 2, cell.top() + 3, cell.width() - 2, cell.height() - 3);
            Text_edit->setText(QString::fromStdString(cell_text(Grid_properties, 1)));
            Text_edit->show();
            Text_edit->setFocus();
            return;
        }
        // Row 3, density, gives property 2. Text_property_value_Change uses this number to find
        // where typed values go.
        current_property = row - 1;
        const auto& values = edit_values[static_cast<std::size_t>(current_property)];
        const char* format = property_display_format(current_property);
        Frame_property_bounds->setTitle(QString(kRowHeadings[row]) + " bounds");
        // While this is set Text_property_value_Change ignores the boxes, so filling them cannot
        // write back half-updated values.
        filling_ = true;
        Text_property_value[0]->setText(QString::fromStdString(cell_text(Grid_properties, row)));
        Text_property_value[1]->setText(QString::fromStdString(base::Format(values[1], format)));
        Text_property_value[2]->setText(QString::fromStdString(base::Format(values[2], format)));
        Frame_property_bounds->show();
        if (current_property == kSusceptibility) {
            for (int i = 0; i < 3; ++i)
                Text_property_value[static_cast<std::size_t>(3 + i)]->setText(
                    QString::fromStdString(base::Format(edit_remanence[static_cast<std::size_t>(i)], kRemanenceFormat)));
            Frame_remanence->show();
        }
        filling_ = false;
    } catch (const std::exception&) {
        // Cleared here as well; if it stayed set after an exception, all later typing in the boxes
        // would be ignored.
        filling_ = false;
    }
}

// Copies each edit to the grid cell, from which unload_current_rock_properties takes the
// description. Blank text is not taken over, so the cell keeps its last text.
void Form_rock_properties::Text_edit_Change() {
    const std::string typed = Text_edit->text().toStdString();
    if (!base::Trim(typed).empty() && base::Trim(typed) != base::Trim(cell_text(Grid_properties, 1)))
        set_cell(Grid_properties, 1, typed);
}

void Form_rock_properties::Text_edit_Hide() { Text_edit->hide(); }

// Takes each keystroke into the working copy. Text that is not yet a number, such as a lone "-",
// is passed over and the last valid value stands.
void Form_rock_properties::Text_property_value_Change(int index) {
    if (filling_ || index < 0 || index > 5) return;
    const std::string text = Text_property_value[static_cast<std::size_t>(index)]->text().toStdString();
    if (!base::IsNumeric(text)) return;
    const float v = static_cast<float>(base::CDbl(text));
    auto& values = edit_values[static_cast<std::size_t>(current_property)];
    if (index == 0) {
        // The cell shows the text as typed; the stored value comes from values[0], not from the
        // cell.
        set_cell(Grid_properties, current_property + 1, text);
        values[0] = v;
    } else if (index <= 2) {
        values[static_cast<std::size_t>(index)] = v;
    } else {
        // Boxes 3 to 5 map to elements 0 to 2, so box 4 sets element 1.
        edit_remanence[static_cast<std::size_t>(index - 3)] = v;
    }
}

void Form_rock_properties::Text_colour_Click() {
    try {
        if (current_rock <= 0) return;
        const std::int32_t chosen = Module_system_util::choose_colour(swatch_colour);
        // A negative result or the same colour leaves the swatch alone. The new colour reaches the
        // table with the next unload.
        if (chosen >= 0 && chosen != swatch_colour) show_swatch(chosen);
    } catch (const std::exception&) {
    }
}

void Form_rock_properties::Command_add_Click() {
    State& s = state();
    // Stored first because load_rock_types refills the form from the table and would otherwise
    // lose the current edits.
    if (current_rock > 0) unload_current_rock_properties();
    const auto answer = platform::ui().input_box("Enter the name of the new rock type", "", "");
    // A cancelled input box gives no value and is treated like a blank name.
    const std::string name = base::Trim(answer.value_or(""));
    if (name.empty()) return;
    for (std::int32_t i = 1; i <= s.rock_type_count; ++i)
        if (base::text_equal_nocase(s.rock_types[static_cast<std::size_t>(i)].name, name)) {
            platform::ui().message_box("There is already a rock type with that name", platform::vbOKOnly, "");
            return;
        }
    // Entries start at index 1, so the new one needs a vector of at least count + 2 elements. With
    // 10 entries in a vector of 11, index 11 does not exist yet and the vector is enlarged.
    if (s.rock_type_count <= 0)
        clear_rock_types();
    else if (static_cast<std::size_t>(s.rock_type_count) + 1 >= s.rock_types.size())
        s.rock_types.resize(s.rock_types.size() + kRockTypeRoomStep);
    ++s.rock_type_count;
    RockType fresh;
    fresh.name = name;
    s.rock_types[static_cast<std::size_t>(s.rock_type_count)] = fresh;
    std::int32_t k = s.rock_type_count;
    load_rock_types(k);
}

// Removes the entry after confirmation. The working copy is not stored, as it belongs to the entry
// being removed.
void Form_rock_properties::Command_delete_Click() {
    State& s = state();
    if (current_rock <= 0 || current_rock > s.rock_type_count) {
        QApplication::beep();
        return;
    }
    if (platform::ui().message_box("Confirm the deletion of the current rock type", platform::vbOKCancel, "") ==
        platform::vbCancel)
        return;
    // Moves the later entries down one place to close the gap, then resets the freed last slot.
    for (std::int32_t i = current_rock; i < s.rock_type_count; ++i)
        s.rock_types[static_cast<std::size_t>(i)] = s.rock_types[static_cast<std::size_t>(i + 1)];
    s.rock_types[static_cast<std::size_t>(s.rock_type_count)] = RockType{};
    --s.rock_type_count;
    // Deleting the last of 3 entries moves the selection to 2; otherwise the entry that moved up
    // into the gap is shown. Deleting the only entry gives 0, and load_rock_types takes its
    // empty-table branch.
    if (current_rock > s.rock_type_count) --current_rock;
    std::int32_t k = current_rock;
    load_rock_types(k);
}

void Form_rock_properties::Command_done_Click() {
    // The edits of the entry on view exist only in the working copy until this call.
    if (current_rock > 0) unload_current_rock_properties();
    accept();
}

// Current edits are stored first, so they take part in a merge and are still there if the user
// cancels or the file is refused.
void Form_rock_properties::menu_read_list_Click() {
    State& s = state();
    if (current_rock > 0) unload_current_rock_properties();
    const std::string folder = current_folder();
    std::string path;
    std::int32_t flag = 0;
    Module_API_utilities::open_file_dialog(path, kListFilter, kListTitle, false, flag);
    Module_QORVBUtils::set_current_folder(folder);
    if (flag != 0) return;
    bool replace = false;
    if (s.rock_type_count > 0) {
        // Yes merges, No replaces the list, and Cancel leaves it as it was. An empty table is not
        // asked about.
        const int answer = platform::ui().message_box("Do you want to merge the new entries into the existing list?",
                                                      platform::vbYesNoCancel, "");
        if (answer == platform::vbCancel) return;
        replace = answer == platform::vbNo;
    }
    // The file is read and checked whole before the table changes.
    std::vector<RockType> entries;
    std::string error;
    try {
        // A list that fails the parser's checks reports through `error`, while a file that cannot
        // be read arrives as an exception; both leave before the table is touched.
        if (!parse_rock_type_list(base::read_file_text(path), entries, error)) {
            platform::ui().message_box(error, platform::vbOKOnly, "");
            return;
        }
    } catch (const std::exception& e) {
        platform::ui().message_box(std::string(kRockListReadError) + e.what(), platform::vbOKOnly, "");
        return;
    }
    // Puts all old entries outside the used range, so the merge starts from an empty list.
    if (replace) s.rock_type_count = 0;
    merge_rock_types(entries);
    std::int32_t first = 1;
    load_rock_types(first);
    platform::ui().message_box("The definitions have been loaded", platform::vbOKOnly, "");
}

void Form_rock_properties::menu_save_list_Click() {
    State& s = state();
    if (s.rock_type_count <= 0) {
        platform::ui().message_box("There are no rock types defined", platform::vbOKOnly, "");
        return;
    }
    // rock_type_list_text takes no argument and so cannot see the form's working copy; the edits
    // must be in the table before it is called.
    if (current_rock > 0) unload_current_rock_properties();
    const std::string folder = current_folder();
    std::string path = "*.lst";
    std::int32_t flag = 0;
    Module_API_utilities::save_file_dialog(path, "lst", kListFilter, kListTitle, flag);
    if (flag == 0) {
        try {
            base::write_file_atomic(path, rock_type_list_text());
            platform::ui().message_box("The definitions have been saved", platform::vbOKOnly, "");
        } catch (const std::exception& e) {
            platform::ui().message_box(std::string(kRockListWriteError) + e.what(), platform::vbOKOnly, "");
        }
    }
    // Reached after saving, cancelling or a write error alike, so the folder is put back each
    // time.
    Module_QORVBUtils::set_current_folder(folder);
}
