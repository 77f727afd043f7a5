/*
 * Lets the user pick, read, inspect and save one block model through a modeless dialog. The model
 * itself lives in vpmg::vpmg_model(), which the handlers fetch anew, so closing the window does
 * not discard it. Choosing a file resets that model and shows the raw text; loading reads the file
 * by the chosen data type, fills the boxes and layer table, and only then brings up the save
 * buttons. Saving writes from the shared model. The data type's combo index doubles as the row
 * number in the table of labels, extensions and headings.
 */
#include "app/blockmodel/Form_VPMG_model.h"

#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include <exception>
#include <filesystem>

#include "base/BasicNumbers.h"
#include "common/foundation/Module_API_utilities.h"
#include "common/foundation/Module_QORVBUtils.h"
#include "common/foundation/UTIL_text.h"
#include "platform/UiServices.h"

namespace {

using vpmg::VPmgModel;

constexpr int kPreviewLines = 256;
// Descriptions and their patterns alternate between the bars, with semicolons inside a pattern
// group.
constexpr const char* kModelFilter = "Model files (*.mod;*.sus;*.den)|*.mod;*.sus;*.den|All files|*.*";
constexpr const char* kSaveFilter = "Model Files (*.sus;*.den;*.con)|*.sus;*.den;*.con|All files (*.*)|*.*";

// What the form shows differently for one data type: its label texts, file extension, column
// headings and whether the layer table has remanence columns.
struct DataType {
    const char* entry;
    const char* extension;
    const char* half_space;
    const char* fix;
    bool remanence;
    const char* column;
    const char* min_column;
    const char* max_column;
};
// Row order is the combo order and the value kept in gn_inversion_method. The number inside an
// entry's text is not the row: "3: TEM" is row 4. Row 1 also serves as the fallback when no valid
// type is chosen.
constexpr DataType kDataTypes[5] = {
    {"0: Magnetic", "sus", "Half-space susc  (10^-3 SI)", "Keep enclosing half-space susc fixed", true, "Sus", "Min Sus", "Max Sus"},
    {"1: Gravity", "den", "Half-space density (g/cc)", "Keep enclosing half-space density fixed", false, "Density", "Min Den", "Max Den"},
    {"-1: Gravity Gradient", "den", "Half-space density (g/cc)", "Keep enclosing half-space density fixed", false, "Density", "Min Den", "Max Den"},
    {"-2: Magnetic gradient", "sus", "Half-space susc  (10^-3 SI)", "Keep enclosing half-space susc fixed", true, "Sus", "Min Sus", "Max Sus"},
    {"3: TEM", "con", "Half-space conductivity (mS/m)", "Keep enclosing half-space cond fixed", false, "Conductivity", "Min Cond", "Max Cond"},
};
// Same order as the Limit enum; the constructor lays these out two to a row, so the minimum and
// maximum of a direction stand side by side.
constexpr const char* kLimitLabels[Form_VPMG_model::kLimitCount] = {
    "Minimum easting", "Maximum easting", "Minimum northing", "Maximum northing",
    "X cell size",     "Y cell size",     "Cells per row",    "Number of rows"};

// fromStdString decodes UTF-8, so the model's texts must be in that encoding to show correctly.
QString text_of(const std::string& s) { return QString::fromStdString(s); }

// The error_code form does not throw; if the folder cannot be found the result is an empty string.
std::string current_folder() {
    std::error_code error;
    return std::filesystem::current_path(error).string();
}

// The grid takes ownership of the new item and deletes the one it replaces. With only
// ItemIsEnabled set, a cell can be neither selected nor edited.
void set_item(QTableWidget* grid, int row, int column, const std::string& text, const QColor& colour = Qt::black) {
    auto* item = new QTableWidgetItem(text_of(text));
    item->setFlags(Qt::ItemIsEnabled);
    item->setForeground(colour);
    grid->setItem(row, column, item);
}

} // namespace

// Widgets are handed to Qt parents, which delete them, so the member pointers are plain
// references. Form_Load comes last because it fills widgets and relies on all of them being there.
Form_VPMG_model::Form_VPMG_model(QWidget* parent) : QDialog(parent) {
    setObjectName("Form_VPMG_model");
    setWindowTitle("VPMG Model");
    setWindowFlags(Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);

    Text_model_file = new QLineEdit(this);
    Text_model_file->setObjectName("Text_model_file");
    Text_model_file->setReadOnly(true);
    // The path box is read-only, so a click in it can act as the "..." button; eventFilter does
    // this.
    Text_model_file->installEventFilter(this);
    Command_select_model_file = new QPushButton("...", this);
    Combo_inversion_method = new QComboBox(this);
    for (const DataType& t : kDataTypes) Combo_inversion_method->addItem(t.entry);
    // No type is preselected, and Command_load_model_data_Click refuses to read until one is
    // chosen.
    Combo_inversion_method->setCurrentIndex(-1);
    Command_toggle_view = new QPushButton("Show model", this);
    Command_load_model_data = new QPushButton("Load VPmg Model Data", this);

    View_stack = new QStackedWidget(this);
    Text_data_file = new QPlainTextEdit(this);
    Text_data_file->setObjectName("Text_data_file");
    Text_data_file->setReadOnly(true);
    Text_data_file->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont courier("Courier", 10);
    courier.setStyleHint(QFont::TypeWriter);
    Text_data_file->setFont(courier);

    auto* model_page = new QWidget(this);
    auto* limits = new QGroupBox("Model Limits", model_page);
    auto* limit_grid = new QGridLayout(limits);
    for (int i = 0; i < kLimitCount; ++i) {
        Text_limit[static_cast<std::size_t>(i)] = new QLineEdit(limits);
        Text_limit[static_cast<std::size_t>(i)]->setObjectName(QString("Text_limit_%1").arg(i));
        // Label and box take neighbouring columns: limit 5, the y cell size, goes to row 2 with
        // its label in column 2 and its box in column 3.
        limit_grid->addWidget(new QLabel(kLimitLabels[i], limits), i / 2, (i % 2) * 2);
        limit_grid->addWidget(Text_limit[static_cast<std::size_t>(i)], i / 2, (i % 2) * 2 + 1);
    }
    auto* definitions = new QGroupBox("Model definitions", model_page);
    auto* def_grid = new QGridLayout(definitions);
    Text_title = new QLineEdit(definitions);
    Text_zsurf = new QLineEdit(definitions);
    Label_backden = new QLabel("Half-space dens (g/cc)", definitions);
    Text_backden = new QLineEdit(definitions);
    Combo_ibackg = new QComboBox(definitions);
    // The entries stand for -1 to 2 in order, so the index is the model's value plus one.
    // Combo_minel works the same way for -1 to 3, while Combo_fix and Combo_imask start at 0.
    Combo_ibackg->addItems({"Mode -1", "Initial forward calculation (0)", "Mode 1", "No initial forward calculation (2)"});
    Label_fix = new QLabel("Keep enclosing half-space density fixed", definitions);
    Combo_fix = new QComboBox(definitions);
    Combo_fix->addItems({"No", "Yes"});
    Combo_minel = new QComboBox(definitions);
    Combo_minel->addItems({"Mode -1", "Mode 0", "Mode 1", "Mode 2", "Mode 3"});
    Text_elmin = new QLineEdit(definitions);
    Combo_imask = new QComboBox(definitions);
    Combo_imask->addItems({"Mode 0", "Mode 1"});
    Text_distmask = new QLineEdit(definitions);
    int row = 0;
    // Adds one labelled line and moves `row` on. A label whose wording depends on the data type is
    // passed in as own_label, and the text argument is then ignored.
    auto add = [&](const char* label, QWidget* w, QLabel* own_label = nullptr) {
        def_grid->addWidget(own_label ? own_label : new QLabel(label, definitions), row, 0);
        def_grid->addWidget(w, row++, 1);
    };
    add("Title", Text_title);
    add("Half-space elevation (m)", Text_zsurf);
    add("", Text_backden, Label_backden);
    add("IBackG", Combo_ibackg);
    add("", Combo_fix, Label_fix);
    add("MinEL", Combo_minel);
    add("ELMIN", Text_elmin);
    add("IMask", Combo_imask);
    add("DistMask", Text_distmask);
    def_grid->addWidget(new QLabel("Property Table", definitions), row++, 0);
    Grid_layers = new QTableWidget(2, 8, definitions);
    Grid_layers->setObjectName("Grid_layers");
    Grid_layers->horizontalHeader()->hide();
    Grid_layers->verticalHeader()->hide();
    Grid_layers->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid_layers->setMinimumSize(640, 200);
    def_grid->addWidget(Grid_layers, row, 0, 1, 2);
    auto* page_layout = new QVBoxLayout(model_page);
    page_layout->addWidget(limits);
    page_layout->addWidget(definitions);
    // The order of adding fixes the page numbers: the file text is page 0 and the model page is 1,
    // which other methods select by number.
    View_stack->addWidget(Text_data_file);
    View_stack->addWidget(model_page);
    View_stack->setCurrentWidget(Text_data_file);

    Command_save_model[0] = new QPushButton("Save as UBC model", this);
    Command_save_model[1] = new QPushButton("Save as VPmg model", this);
    Command_done = new QPushButton("Done", this);
    // There is nothing to save yet; load_vpmg_header_onto_form shows the buttons once a model is
    // in place.
    for (QPushButton* b : Command_save_model) b->hide();

    auto* file_row = new QHBoxLayout;
    file_row->addWidget(new QLabel("Model File", this));
    file_row->addWidget(Text_model_file, 1);
    file_row->addWidget(Command_select_model_file);
    file_row->addWidget(new QLabel("Data Type", this));
    file_row->addWidget(Combo_inversion_method);
    auto* view_row = new QHBoxLayout;
    view_row->addWidget(Command_toggle_view);
    view_row->addWidget(Command_load_model_data);
    view_row->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Command_save_model[0]);
    buttons->addWidget(Command_save_model[1]);
    buttons->addStretch();
    buttons->addWidget(Command_done);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(file_row);
    layout->addLayout(view_row);
    layout->addWidget(View_stack, 1);
    layout->addLayout(buttons);
    resize(760, 720);

    connect(Command_select_model_file, &QPushButton::clicked, this, &Form_VPMG_model::Command_select_model_file_Click);
    connect(Command_toggle_view, &QPushButton::clicked, this, &Form_VPMG_model::Command_toggle_view_Click);
    // `activated` comes only from a choice by the user, not from setCurrentIndex, so code that
    // sets the index must call the handler itself, as Form_Load does.
    connect(Combo_inversion_method, qOverload<int>(&QComboBox::activated), this,
            [this] { Combo_inversion_method_Click(); });
    connect(Command_load_model_data, &QPushButton::clicked, this, &Form_VPMG_model::Command_load_model_data_Click);
    connect(Command_save_model[0], &QPushButton::clicked, this, [this] { Command_save_model_Click(0); });
    connect(Command_save_model[1], &QPushButton::clicked, this, [this] { Command_save_model_Click(1); });
    connect(Command_done, &QPushButton::clicked, this, &Form_VPMG_model::Command_done_Click);

    Form_Load();
}

// Each call makes a new window that deletes itself when closed, so the returned pointer must not
// be used after that.
Form_VPMG_model* Form_VPMG_model::show_vpmg_model(QWidget* parent) {
    auto* form = new Form_VPMG_model(parent);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->show();
    return form;
}

// Returning true ends the handling of the mouse release here; all other events go on to QDialog.
bool Form_VPMG_model::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Text_model_file && event->type() == QEvent::MouseButtonRelease) {
        Command_select_model_file_Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Restores the window from a model read earlier in the run and leaves the empty form as it is when
// there is none. The header is loaded after the type is set, which also turns the view to the
// model page.
void Form_VPMG_model::Form_Load() {
    VPmgModel& m = vpmg::vpmg_model();
    if (m.vpmg_model_file.empty() || !m.vpmg_model_loaded) return;
    Text_model_file->setText(text_of(Module_QORVBUtils::file_name_of_path(m.vpmg_model_file)));
    try {
        UTIL::preview_file_in_textbox(m.vpmg_model_file, Text_data_file, kPreviewLines);
    } catch (const std::exception&) {
        Text_data_file->clear();
    }
    Combo_inversion_method->setCurrentIndex(m.gn_inversion_method);
    Combo_inversion_method_Click();
    load_vpmg_header_onto_form();
}

// Picks a file but does not read it as a model. A cancelled dialog changes nothing in the model or
// the form; a chosen file resets both, so that no value of the previous model stays on view beside
// the new name.
void Form_VPMG_model::Command_select_model_file_Click() {
    VPmgModel& m = vpmg::vpmg_model();
    // The dialog may change the process's current folder, so it is noted here and put back at the
    // end, whether or not a file was chosen.
    const std::string folder = current_folder();
    std::string path = m.vpmg_model_file;
    std::int32_t flag = 0;
    Module_API_utilities::open_file_dialog(path, kModelFilter, "Select the VPmg model file", false, flag);
    if (flag == 0) {
        m.vpmg_model_file = path;
        Text_model_file->setText(text_of(Module_QORVBUtils::file_name_of_path(path)));
        vpmg::init_vpmg_model_data(m);
        for (QLineEdit* box : Text_limit) box->clear();
        for (QLineEdit* box : {Text_title, Text_zsurf, Text_backden, Text_elmin, Text_distmask}) box->clear();
        Combo_ibackg->setCurrentIndex(-1);
        Combo_minel->setCurrentIndex(-1);
        Combo_imask->setCurrentIndex(-1);
        // Shows the value the reset gave, or no choice at all if it is neither 0 nor 1.
        Combo_fix->setCurrentIndex(m.ehsfix >= 0 && m.ehsfix <= 1 ? m.ehsfix : -1);
        Grid_layers->clearContents();
        try {
            UTIL::preview_file_in_textbox(path, Text_data_file, kPreviewLines);
        } catch (const std::exception&) {
            Text_data_file->clear();
        }
        // Back to the raw text with the save buttons hidden, the state in which the new file waits
        // to be loaded.
        View_stack->setCurrentWidget(Text_data_file);
        Command_toggle_view->setText("Show Model");
        for (QPushButton* b : Command_save_model) b->hide();
    }
    Module_QORVBUtils::set_current_folder(folder);
}

// The caption is the only record of the view: it names the page the next click will bring. Any
// text other than "Show File" counts as being on the file page, so code that changes the page must
// set the caption too.
void Form_VPMG_model::Command_toggle_view_Click() {
    if (Command_toggle_view->text() == "Show File") {
        View_stack->setCurrentWidget(Text_data_file);
        Command_toggle_view->setText("Show Model");
    } else {
        View_stack->setCurrentIndex(1);
        Command_toggle_view->setText("Show File");
    }
}

// Changes only the two labels; the model takes over the type when it is loaded. With no choice the
// index is -1 and the gravity texts of row 1 are used.
void Form_VPMG_model::Combo_inversion_method_Click() {
    const int i = Combo_inversion_method->currentIndex();
    const DataType& t = kDataTypes[i >= 0 && i < 5 ? i : 1];
    Label_backden->setText(t.half_space);
    Label_fix->setText(t.fix);
}

// Checks file name, existence and data type in that order, stopping at the first that fails. The
// model is touched only after all three pass.
void Form_VPMG_model::Command_load_model_data_Click() {
    VPmgModel& m = vpmg::vpmg_model();
    if (m.vpmg_model_file.empty()) {
        platform::ui().message_box("You have not specified a model file", platform::vbOKOnly, "");
        return;
    }
    if (Module_QORVBUtils::file_exists(m.vpmg_model_file).empty()) {
        platform::ui().message_box("The specified file does not exist", platform::vbOKOnly, "");
        return;
    }
    if (Combo_inversion_method->currentIndex() < 0) {
        platform::ui().message_box("You have not specified a model data type", platform::vbOKOnly, "");
        return;
    }
    m.gn_inversion_method = Combo_inversion_method->currentIndex();
    vpmg::set_inversion_method_defnitions(m);
    std::int32_t ierr = 0;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    vpmg::read_vpmg_model(m, m.vpmg_model_file, ierr);
    QApplication::restoreOverrideCursor();
    // On a read error the boxes are not refilled and the loaded flag is not set here.
    if (ierr != 0) return;
    // Default mesh for saving as UBC: square cells of the smaller spacing, with the bottom ten
    // cells below the lowest layer depth. Spacings of 50 and 25 with a lowest depth of -200 give a
    // size of 25 and a bottom of -450.
    m.ubc_cell_size = static_cast<float>(std::min(m.gdx, m.gdy));
    m.ubc_top_elevation = m.model_layer_depth_max;
    m.ubc_bottom_elevation = m.model_layer_depth_min - 10.0 * m.ubc_cell_size;
    m.vpmg_model_loaded = true;
    load_vpmg_header_onto_form();
}

void Form_VPMG_model::load_vpmg_header_onto_form() {
    VPmgModel& m = vpmg::vpmg_model();
    View_stack->setCurrentIndex(1);
    Command_toggle_view->setText("Show File");
    // The first six entries of the Limit enum, in its order; the two counts follow separately
    // because they are shown without decimals.
    const double limits[6] = {m.gxmin, m.gxmax, m.gymin, m.gymax, m.gdx, m.gdy};
    for (int i = 0; i < 6; ++i) Text_limit[static_cast<std::size_t>(i)]->setText(text_of(base::Format(limits[i], "0.0")));
    Text_limit[kCells]->setText(text_of(base::Format(m.gnx, "0")));
    Text_limit[kRows]->setText(text_of(base::Format(m.gny, "0")));
    Text_title->setText(text_of(m.chtitle));
    // A code outside the combo's range is set to 0 in the shared model itself, not just on the
    // form, so later use of the model sees the change. An ibackg of 5 becomes 0 and selects entry
    // 1. The three codes below are treated alike.
    if (m.ibackg < -1 || m.ibackg > 2) m.ibackg = 0;
    Combo_ibackg->setCurrentIndex(m.ibackg + 1);
    if (m.minel < -1 || m.minel > 3) m.minel = 0;
    Combo_minel->setCurrentIndex(m.minel + 1);
    if (m.iMask < 0 || m.iMask > 1) m.iMask = 0;
    Combo_imask->setCurrentIndex(m.iMask);
    if (m.ehsfix < 0 || m.ehsfix > 1) m.ehsfix = 0;
    Combo_fix->setCurrentIndex(m.ehsfix);
    Text_distmask->setText(text_of(base::CStr(m.distmask)));
    Text_zsurf->setText(text_of(base::Format(m.zsurf, "0.0")));
    Text_backden->setText(text_of(base::Format(m.backden, "0.00")));
    Text_elmin->setText(text_of(base::Format(elmin, "0.00")));
    load_vpmg_layer_parameters(m.gn_inversion_method, m, Grid_layers);
    for (QPushButton* b : Command_save_model) b->show();
}

// Rebuilds the whole table for the given type. Row 0 carries the headings, since the grid's own
// headers are hidden, and layer i stands in row i.
void Form_VPMG_model::load_vpmg_layer_parameters(std::int32_t invmeth, const VPmgModel& m, QTableWidget* grdLayer) {
    const DataType& t = kDataTypes[invmeth >= 0 && invmeth < 5 ? invmeth : 1];
    // Four layers need five rows; with no layers there is still one empty row under the headings.
    const int rows = m.gnlayer < 1 ? 2 : m.gnlayer + 1;
    const int columns = t.remanence ? 11 : 8;
    grdLayer->clear();
    grdLayer->setRowCount(rows);
    grdLayer->setColumnCount(columns);
    const int scroll = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // One share of the width left beside the scroll bar and column 0. The unit column takes two
    // shares and the later ones take one each, which makes 8 shares for 8 columns.
    const int w = (grdLayer->width() - scroll - grdLayer->columnWidth(0)) / columns;
    grdLayer->setColumnWidth(1, 2 * w);
    for (int c = 2; c < columns; ++c) grdLayer->setColumnWidth(c, w);
    // The number of headings must equal `columns`: five, then three for remanence if present, then
    // three, giving 8 or 11. The layer loop below fills its cells in the same order.
    std::vector<std::string> headings = {"", "Unit", t.column, t.min_column, t.max_column};
    if (t.remanence) headings.insert(headings.end(), {"Rem Q", "Rem Inc", "Rem Dec"});
    headings.insert(headings.end(), {"Hetero", "Cell Size", "Colour"});
    for (int c = 0; c < columns; ++c) set_item(grdLayer, 0, c, headings[static_cast<std::size_t>(c)]);
    const QColor grey(127, 127, 127);
    for (int i = 1; i <= m.gnlayer; ++i) {
        // The layer arrays are used from index 1, so each needs at least gnlayer + 1 elements.
        const auto k = static_cast<std::size_t>(i);
        int c = 0;
        set_item(grdLayer, i, c++, base::Format(i, "0"));
        set_item(grdLayer, i, c++, m.ldescription[k]);
        set_item(grdLayer, i, c++, base::Format(m.lparameter[k], "0.00"));
        set_item(grdLayer, i, c++, base::Format(m.ldensmin[k], "0.00"));
        set_item(grdLayer, i, c++, base::Format(m.ldensmax[k], "0.00"));
        if (t.remanence) {
            set_item(grdLayer, i, c++, base::Format(m.lremq[k], "0.00"));
            set_item(grdLayer, i, c++, base::Format(m.lreminc[k], "0.00"));
            set_item(grdLayer, i, c++, base::Format(m.lremdec[k], "0.00"));
        }
        set_item(grdLayer, i, c++, m.glayHetero[k] != 0 ? "Yes" : "No", grey);
        set_item(grdLayer, i, c++, base::Format(m.glayHeteroCell[k], "0.0"), grey);
        auto* colour = new QTableWidgetItem;
        colour->setFlags(Qt::ItemIsEnabled);
        // Red is in the lowest byte, then green, then blue: 255 gives pure red. `c` has reached
        // the last column here, 7 or 10.
        const std::int32_t rgb = m.gn_inversion_layer_colour[k];
        colour->setBackground(QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF));
        grdLayer->setItem(i, c, colour);
    }
}

// Index 1 saves in the VPmg form, 0 as a UBC model. The extension follows the type now chosen in
// the combo, falling back to gravity's "den".
void Form_VPMG_model::Command_save_model_Click(int index) {
    VPmgModel& m = vpmg::vpmg_model();
    const int method = Combo_inversion_method->currentIndex();
    const std::string word = kDataTypes[method >= 0 && method < 5 ? method : 1].extension;
    std::string name;
    std::string title;
    if (index == 1) {
        name = "*." + word;
        title = "Select the VPmg model file to create";
    } else {
        // A base name of "area" with the gravity type offers "area_ubc.den", which keeps the
        // proposal apart from the source file.
        name = Module_QORVBUtils::file_base_name(m.vpmg_model_file) + "_ubc." + word;
        title = "Select the UBC model file to create";
    }
    const std::string folder = current_folder();
    std::int32_t flag = 0;
    Module_API_utilities::save_file_dialog(name, word, kSaveFilter, title, flag);
    // Put back before the result is looked at, so that a cancelled dialog restores the folder as
    // well.
    Module_QORVBUtils::set_current_folder(folder);
    if (flag != 0 || base::Trim(name).empty()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (index == 1) {
        vpmg::save_vpmg_as_vpmg_model(m, name);
    } else {
        std::int32_t ierr = 0;
        vpmg::save_vpmg_as_ubc_model(m, name, ierr);
    }
    QApplication::restoreOverrideCursor();
}

void Form_VPMG_model::Command_done_Click() { close(); }
