/*
 * Runs the modal window in which the current modelling node is edited: its mesh and grid files,
 * its layers and its survey lines. The handlers write accepted input straight into the shared node
 * that current_node() returns, so there is no separate apply step and closing the window undoes
 * nothing. The constructor builds the pages, then the hidden grid viewer and the sampler that
 * wraps it, and fills the widgets from the node last. Layers and survey items are counted from 1
 * in the node while the Qt table counts rows from 0, so the code shifts by one at that border.
 * Mesh definition, dialog results and edit panels travel through shared state objects that are set
 * before a window opens and read after it returns.
 */
#include "app/modelling/Form_modelling_node.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>
#include <exception>
#include <span>

#include "app/blockmodel/Form_rock_properties.h"
#include "app/blockmodel/Module_UBC_model_defs.h"
#include "app/foundation/EditDataRequest.h"
#include "app/foundation/Form_utility_edit_control.h"
#include "app/items/ProgressBar.h"
#include "app/modelling/Form_create_mesh.h"
#include "app/modelling/Module_inversion_modelling.h"
#include "app/modelling/Module_inversion_modelling_files.h"
#include "app/modelling/Module_inversion_modelling_mesh.h"
#include "app/modelling/Module_inversion_modelling_survey.h"
#include "app/scene/ModelState.h"
#include "base/BasicNumbers.h"
#include "common/foundation/Module_API_utilities.h"
#include "common/foundation/Module_QORVBUtils.h"
#include "common/foundation/ProgramState.h"
#include "common/foundation/UTIL_dialogs.h"
#include "common/georef/Module_image_defs_Kestrin.h"
#include "controls/treeview/VBTreeView.h"
#include "gridview/viewer/GridViewer.h"
#include "gridview/viewer/PropertyBag.h"
#include "platform/UiServices.h"

namespace {

using namespace Module_inversion_modelling;

// The table has one row for each layer the node can hold, so table row r - 1 shows layer r and the
// two limits cannot drift apart.
constexpr int kLayerRows = kMaxLayers;
// Indexed by grid number: 0 topo, 1 magnetic, 2 gravity. The node's grid arrays and the per-grid
// widgets use the same numbering.
constexpr const char* kGridCaptions[3] = {"Topo Grid File", "Mag Grid File", "Gravity Grid File"};
constexpr const char* kMeshFilter = "UBC mesh Files|*.mesh;*.msh;*.dat;mesh|All files (*.*)|*.*";
constexpr const char* kGridFilter = "Image Files (*.grd;*.ers)|*.grd;*.ers|All files (*.*)|*.*";
// Indexed by a survey item's item_kind, 0 to 3, in the same order as the add buttons of the survey
// page.
constexpr const char* kLineTypes[4] = {"Line List", "Point Data Line", "IP Data Line", "EM Data Line"};

void tell(const std::string& message) { platform::ui().message_box(message, platform::vbOKOnly, ""); }

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& t) { return t.toStdString(); }

// Fetches the node anew on each call, so handlers work on whichever node is current at that moment
// and the window stores no pointer of its own.
ModellingNode& node() { return current_node(); }

// Copies every field of layer FROM to layer TO (the layers shift on an insert or
// a delete).
void copy_layer(ModellingNode& n, std::int32_t from, std::int32_t to) {
    // Indexes are layer numbers counted from 1. The target is overwritten, so a caller that shifts
    // several layers must start at the end where the target is free. A new per-layer field has to
    // be added to this list, or it would stay behind when layers move.
    const auto a = static_cast<std::size_t>(from), b = static_cast<std::size_t>(to);
    n.layer_name[b] = n.layer_name[a];
    n.layer_active[b] = n.layer_active[a];
    n.layer_thickness[b] = n.layer_thickness[a];
    n.layer_edge_softness[b] = n.layer_edge_softness[a];
    n.layer_rock_name[b] = n.layer_rock_name[a];
    n.layer_rock_index[b] = n.layer_rock_index[a];
    n.layer_note[b] = n.layer_note[a];
}

// Turns a data type code into the text of the survey page. An unknown code gives an empty string.
// The offset prefix applies to codes 201 to 204 alone: type 202 with offset 1 gives "Offset
// Pole-dipole data (Tx<Rx)", while type 205 with offset 1 stays "Gradient array data".
std::string data_type_text(std::int32_t type, std::int32_t offset) {
    std::string text;
    switch (type) {
    case 101: text = "Mag data"; break;
    case 102: text = "Grav data"; break;
    case 103: text = "Mag + Grav data"; break;
    case 201: text = "Dipole-dipole data"; break;
    case 202: text = "Pole-dipole data (Tx<Rx)"; break;
    case 203: text = "Dipole-pole data (Tx>Rx)"; break;
    case 204: text = "Pole-pole data"; break;
    case 205: text = "Gradient array data"; break;
    case 206: text = "RIP data"; break;
    default: break;
    }
    if (type >= 201 && type <= 204 && offset == 1) text = "Offset " + text;
    return text;
}

// The progress bar of the window, as the writer and the stages drive it.
class FormProgress final : public items::ProgressBar {
public:
    // Borrows the bar and does not delete it; the bar belongs to the window, which outlives the
    // adapter made on the stack in Command_create_model_file_Click.
    explicit FormProgress(QProgressBar* bar) : bar_(bar) {}
    void set_value(std::int32_t value) override { bar_->setValue(value); }
    void set_maximum(std::int32_t maximum) override {
        // The minimum goes back to 0 first, so the bar runs from 0 to the given maximum. With a
        // maximum of 0 Qt shows a busy indicator instead of a percentage.
        bar_->setMinimum(0);
        bar_->setMaximum(maximum);
    }
    void set_visible(bool visible) override { bar_->setVisible(visible); }

private:
    QProgressBar* bar_;
};

// The window's grid sampler: its grid-viewer control. A grid is set and
// loaded into the viewer, which shows it, and sampled at points by it.
class ViewerGridSampler final : public ModelGridSampler {
public:
    // Holds a reference, so the viewer must outlive the sampler. That holds for the window's own
    // pair: the sampler_ member is destroyed before QWidget's destructor deletes the child
    // widgets.
    explicit ViewerGridSampler(GridViewer& viewer) : viewer_(viewer) {}
    void set_gridfile(const std::string& path) override { viewer_.setgridfile(path); }
    std::string gridfile() const override { return viewer_.gridfile(); }
    std::int32_t LoadGrid(bool reload) override { return viewer_.LoadGrid(reload); }
    void GetGridValues(std::int32_t n, const float* x, const float* y, float* z, std::int32_t& ierr) override {
        // A negative n would become a huge size when cast, so the spans are given length 0 in that
        // case. The viewer still receives n itself unchanged. The three arrays must each hold at
        // least n values.
        const std::size_t count = n > 0 ? static_cast<std::size_t>(n) : 0;
        viewer_.GetGridValues(n, std::span<const float>(x, count), std::span<const float>(y, count),
                              std::span<float>(z, count), ierr);
    }

private:
    GridViewer& viewer_;
};

// Makes a narrow number box with a name and a tooltip. The parent passed here may be provisional,
// since adding the box to a layout later moves it to the layout's widget.
QLineEdit* value_box(QWidget* parent, const QString& name, const QString& tip) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setToolTip(tip);
    box->setMaximumWidth(90);
    return box;
}

} // namespace

// The order matters: the pages must exist before the main layout, the viewer before the sampler
// that refers to it, and everything before Form_Load, which writes into the widgets and relies on
// their change signals being connected.
Form_modelling_node::Form_modelling_node(QWidget* parent) : QDialog(parent) {
    setObjectName("Form_modelling_node");
    setWindowTitle("3D Modelling");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* menu_bar = new QMenuBar(this);
    menu_file_save = menu_bar->addAction("Save definitions");
    menu_define_rock_types = menu_bar->addAction("Define Rock Types");

    Tab_modelling_node = new QTabWidget(this);
    Tab_modelling_node->setObjectName("Tab_modelling_node");
    auto* general = new QWidget(Tab_modelling_node);
    auto* layers = new QWidget(Tab_modelling_node);
    auto* survey = new QWidget(Tab_modelling_node);
    build_general_page(general);
    build_layer_page(layers);
    build_survey_page(survey);
    Tab_modelling_node->addTab(general, "&General definitions");
    Tab_modelling_node->addTab(layers, "Model Layers");
    Tab_modelling_node->addTab(survey, "Survey Lines");

    Command_done = new QPushButton("Done", this);
    Command_done->setObjectName("Command_done");
    ProgressBar_load_ubc_model = new QProgressBar(this);
    ProgressBar_load_ubc_model->setObjectName("ProgressBar_load_ubc_model");
    ProgressBar_load_ubc_model->setVisible(false);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(ProgressBar_load_ubc_model, 1);
    bottom->addStretch();
    bottom->addWidget(Command_done);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menu_bar);
    layout->addWidget(Tab_modelling_node);
    layout->addLayout(bottom);

    build_image_display();
    // Default sampler, which works through the visible viewer control. set_grid_sampler can put
    // another one in its place.
    sampler_ = std::make_unique<ViewerGridSampler>(*GridView_model_grid);

    connect(Command_done, &QPushButton::clicked, this, &Form_modelling_node::Command_done_Click);
    connect(menu_file_save, &QAction::triggered, this, &Form_modelling_node::menu_file_save_Click);
    connect(menu_define_rock_types, &QAction::triggered, this, &Form_modelling_node::menu_define_rock_types_Click);

    // Comes last because filling the boxes fires their textChanged handlers, which write to the
    // node.
    Form_Load();
}

Form_modelling_node::~Form_modelling_node() = default;

// Builds the panel that covers the whole window while a grid is viewed. It is a child of the
// window but is in no layout, so resizeEvent and Command_view_grid_file_Click set its geometry by
// hand.
void Form_modelling_node::build_image_display() {
    Frame_image_display = new QWidget(this);
    Frame_image_display->setObjectName("Frame_image_display");
    // A plain child widget paints no background of its own, so without this the tabs beneath would
    // show through around the viewer and the button.
    Frame_image_display->setAutoFillBackground(true);
    GridView_model_grid = new GridViewer(Frame_image_display);
    GridView_model_grid->setObjectName("GridView_model_grid");
    // The window keeps only the viewer's title font.
    Tessaly::PropertyBag bag;
    bag.WriteProperty("titlefont", font());
    GridView_model_grid->ReadProperties(bag);
    Command_done_image = new QPushButton("Done", Frame_image_display);
    Command_done_image->setObjectName("Command_done_image");
    auto* layout = new QVBoxLayout(Frame_image_display);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(GridView_model_grid, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command_done_image);
    layout->addLayout(buttons);
    Frame_image_display->setVisible(false);
    connect(Command_done_image, &QPushButton::clicked, this, &Form_modelling_node::Command_done_image_Click);
}

void Form_modelling_node::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Keeps the overlay as large as the window, since no layout does it. The check lets a resize
    // pass that arrives while there is no overlay.
    if (Frame_image_display) Frame_image_display->setGeometry(rect());
}

// Lays out the mesh frame across the top, the three grid frames and the model frame below it, and
// connects their controls. The loop counters g, b and i become the index given to the shared
// handlers, so one handler serves a whole row of similar boxes.
void Form_modelling_node::build_general_page(QWidget* page) {
    auto* grid = new QGridLayout(page);
    Frame_mesh_file = new QGroupBox("Mesh file", page);
    auto* mesh_row = new QHBoxLayout(Frame_mesh_file);
    Text_UBC_mesh_file = new QLineEdit(Frame_mesh_file);
    Text_UBC_mesh_file->setObjectName("Text_UBC_mesh_file");
    Text_UBC_mesh_file->setReadOnly(true);
    // The box is read-only, but the filter lets a double-click on it open the file dialog; see
    // eventFilter.
    Text_UBC_mesh_file->installEventFilter(this);
    Command_select_mesh_file = new QPushButton("...", Frame_mesh_file);
    Command_select_mesh_file->setObjectName("Command_select_mesh_file");
    Command_create_mesh_file = new QPushButton("Create Mesh File", Frame_mesh_file);
    Command_create_mesh_file->setObjectName("Command_create_mesh_file");
    mesh_row->addWidget(new QLabel("Mesh file", Frame_mesh_file));
    mesh_row->addWidget(Text_UBC_mesh_file, 1);
    mesh_row->addWidget(Command_select_mesh_file);
    mesh_row->addWidget(Command_create_mesh_file);
    grid->addWidget(Frame_mesh_file, 0, 0, 1, 2);
    connect(Command_select_mesh_file, &QPushButton::clicked, this, &Form_modelling_node::Command_select_mesh_file_Click);
    connect(Command_create_mesh_file, &QPushButton::clicked, this, &Form_modelling_node::Command_create_mesh_file_Click);

    for (int g = 0; g < 3; ++g) {
        const auto i = static_cast<std::size_t>(g);
        Frame_grid_file[i] = new QGroupBox(kGridCaptions[g], page);
        auto* box = new QGridLayout(Frame_grid_file[i]);
        Text_model_grid_file[i] = new QLineEdit(Frame_grid_file[i]);
        Text_model_grid_file[i]->setObjectName(QString("Text_model_grid_file_%1").arg(g));
        Text_model_grid_file[i]->setReadOnly(true);
        Text_model_grid_file[i]->installEventFilter(this);
        Command_select_model_grid[i] = new QPushButton("...", Frame_grid_file[i]);
        Command_select_model_grid[i]->setObjectName(QString("Command_select_model_grid_%1").arg(g));
        Command_view_grid_file[i] = new QPushButton("View Grid File", Frame_grid_file[i]);
        Command_view_grid_file[i]->setObjectName(QString("Command_view_grid_file_%1").arg(g));
        Text_sensor_height[i] = value_box(Frame_grid_file[i], QString("Text_sensor_height_%1").arg(g),
                                          "The height of the sensor above the topo.");
        Text_regional_field[i] = value_box(Frame_grid_file[i], QString("Text_regional_field_%1").arg(g),
                                           "Constant value to be subtracted from observed data");
        box->addWidget(new QLabel("File name", Frame_grid_file[i]), 0, 0);
        box->addWidget(Text_model_grid_file[i], 0, 1, 1, 3);
        box->addWidget(Command_select_model_grid[i], 0, 4);
        // The same array holds two meanings: entry 0 is the topo offset and entries 1 and 2 are
        // sensor heights. This is why the change handler accepts a negative number for index 0
        // alone.
        box->addWidget(new QLabel(g == 0 ? "Topo offset" : "Sensor height", Frame_grid_file[i]), 1, 0);
        box->addWidget(Text_sensor_height[i], 1, 1);
        auto* regional_label = new QLabel("Regional Field", Frame_grid_file[i]);
        box->addWidget(regional_label, 1, 2);
        box->addWidget(Text_regional_field[i], 1, 3);
        box->addWidget(Command_view_grid_file[i], 1, 4);
        // Topo has no regional field. Its box is hidden rather than left out, so loops over the
        // three grids, such as the one in Form_Load, can use each index without a special case.
        if (g == 0) {
            regional_label->hide();
            Text_regional_field[i]->hide();
        }
        // Fills the grid two to a row: topo goes to row 1, column 0, magnetic to row 1, column 1,
        // and gravity to row 2, column 0. Row 2, column 1 is left free for the model frame.
        grid->addWidget(Frame_grid_file[i], 1 + g / 2, g % 2);
        // The index is captured by value because the loop variable is gone by the time the button
        // is clicked.
        connect(Command_select_model_grid[i], &QPushButton::clicked, this, [this, g] { Command_select_model_grid_Click(g); });
        connect(Command_view_grid_file[i], &QPushButton::clicked, this, [this, g] { Command_view_grid_file_Click(g); });
        connect(Text_sensor_height[i], &QLineEdit::textChanged, this, [this, g] { Text_sensor_height_Change(g); });
        connect(Text_regional_field[i], &QLineEdit::textChanged, this, [this, g] { Text_regional_field_Change(g); });
    }
    for (int b = 0; b < 5; ++b) {
        const auto i = static_cast<std::size_t>(b);
        // The boxes start as children of the window because their final frames differ. Boxes 0 and
        // 1 are moved to grid frames just below, and boxes 2 to 4 move to the model frame when its
        // layout takes them in.
        Text_regional_background[i] =
            value_box(this, QString("Text_regional_background_%1").arg(b),
                      b < 2   ? "Regional density to use when creating gravity reference models and bounds files"
                      : b == 3 ? "Minimum data value for unconstrained cells in the model"
                      : b == 4 ? "Maximum data value for unconstrained cells in the model"
                               : "");
        connect(Text_regional_background[i], &QLineEdit::textChanged, this,
                [this, b] { Text_regional_background_Change(b); });
    }
    // These two boxes sit in no layout and stay hidden, yet they remain live: Form_Load still
    // writes the stored values into them, which runs their change handler.
    Text_regional_background[0]->setParent(Frame_grid_file[0]);
    Text_regional_background[1]->setParent(Frame_grid_file[2]);
    Text_regional_background[0]->hide();
    Text_regional_background[1]->hide();

    Frame_model = new QGroupBox("Model/Bounds file", page);
    auto* model = new QGridLayout(Frame_model);
    Combo_model_type = new QComboBox(Frame_model);
    Combo_model_type->setObjectName("Combo_model_type");
    // The position in this list is what Command_create_model_file_Click passes on as
    // property_index, so reordering the entries changes which property a choice selects.
    Combo_model_type->addItems({"Susceptability", "Density", "Resistivity", "Conductivity", "Chargeability"});
    // Starts with nothing chosen. Until the user picks an entry, the index handed to the model
    // writer is -1.
    Combo_model_type->setCurrentIndex(-1);
    Check_use_topo = new QCheckBox("Use specified topo", Frame_model);
    Check_use_topo->setChecked(true);
    Check_use_default_limits = new QCheckBox("Use default data limits", Frame_model);
    Check_use_default_limits->setChecked(true);
    Check_layers_under_topo = new QCheckBox("Layers under topo", Frame_model);
    Check_layers_under_topo->setObjectName("Check_layers_under_topo");
    Check_layers_under_topo->setToolTip(
        "Turn this check box off if you do not want to display the Topo when starting the Quintarro");
    Combo_overlap_warning = new QComboBox(Frame_model);
    Combo_overlap_warning->setObjectName("Combo_overlap_warning");
    // The positions 0 to 2 here, and 0 to 1 in the priority list below, are passed on as numbers
    // in the model command. Their order is therefore part of the contract with create_model_file.
    Combo_overlap_warning->addItems({"Ignore", "Ask", "Stop"});
    Combo_overlap_priority = new QComboBox(Frame_model);
    Combo_overlap_priority->setObjectName("Combo_overlap_priority");
    Combo_overlap_priority->addItems({"Last loaded", "First loaded"});
    Command_create_model_file[0] = new QPushButton("Create Model File", Frame_model);
    Command_create_model_file[1] = new QPushButton("Create Bounds File", Frame_model);
    int row = 0;
    model->addWidget(new QLabel("Property to use", Frame_model), row, 0);
    model->addWidget(Combo_model_type, row++, 1);
    model->addWidget(new QLabel("Background density", Frame_model), row, 0);
    model->addWidget(Text_regional_background[2], row++, 1);
    model->addWidget(new QLabel("Min", Frame_model), row, 0);
    model->addWidget(Text_regional_background[3], row++, 1);
    model->addWidget(new QLabel("Max", Frame_model), row, 0);
    model->addWidget(Text_regional_background[4], row++, 1);
    model->addWidget(Check_use_topo, row++, 0, 1, 2);
    model->addWidget(Check_use_default_limits, row++, 0, 1, 2);
    model->addWidget(Check_layers_under_topo, row++, 0, 1, 2);
    model->addWidget(new QLabel("Action to take when bodies overlap", Frame_model), row, 0);
    model->addWidget(Combo_overlap_warning, row++, 1);
    model->addWidget(new QLabel("Priority when bodies overlap", Frame_model), row, 0);
    model->addWidget(Combo_overlap_priority, row++, 1);
    model->addWidget(Command_create_model_file[0], row, 0);
    model->addWidget(Command_create_model_file[1], row, 1);
    grid->addWidget(Frame_model, 2, 1);
    // Index 0 is the model file button and 1 the bounds file button. The same number becomes the
    // command's index.
    for (int i = 0; i < 2; ++i) {
        Command_create_model_file[static_cast<std::size_t>(i)]->setObjectName(QString("Command_create_model_file_%1").arg(i));
        connect(Command_create_model_file[static_cast<std::size_t>(i)], &QPushButton::clicked, this,
                [this, i] { Command_create_model_file_Click(i); });
    }
    // Uses clicked, which a setChecked call does not emit, so loading the stored state in
    // Form_Load does not write it back to the node.
    connect(Check_layers_under_topo, &QCheckBox::clicked, this, &Form_modelling_node::Check_layers_under_topo_Click);
}

// Builds the layer table and its two floating editors, a text box and a rock list, which are shown
// over a cell on demand.
void Form_modelling_node::build_layer_page(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    Grid_layers = new QTableWidget(kLayerRows, 6, page);
    Grid_layers->setObjectName("Grid_layers");
    Grid_layers->setHorizontalHeaderLabels({"", "Name", "Active", "Thickness", "Edge softness", "Rock Type"});
    Grid_layers->verticalHeader()->hide();
    // Qt's own cell editing is off because edits must pass through Text_edit and Combo_rock_name,
    // whose handlers check the input and update the node.
    Grid_layers->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid_layers->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid_layers->setMinimumSize(620, 420);
    Grid_layers->setColumnWidth(0, 40);
    Grid_layers->setColumnWidth(1, 160);
    for (int c = 2; c <= 4; ++c) Grid_layers->setColumnWidth(c, 90);
    Grid_layers->horizontalHeader()->setStretchLastSection(true);
    for (int r = 0; r < kLayerRows; ++r) {
        for (int c = 0; c < 6; ++c) {
            // Each cell gets an item now, even an empty one. Later code calls item(row, column)->
            // without a null check, so a cell without an item would crash it.
            auto* item = new QTableWidgetItem(c == 0 ? QString::number(r + 1) : QString());
            item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            Grid_layers->setItem(r, c, item);
        }
    }
    // Parented to the viewport, not to the table, because visualItemRect gives viewport
    // coordinates and place_over_cell uses them unchanged as the editor's geometry.
    Text_edit = new QLineEdit(Grid_layers->viewport());
    Text_edit->setObjectName("Text_edit");
    Text_edit->hide();
    Text_edit->installEventFilter(this);
    Combo_rock_name = new QComboBox(Grid_layers->viewport());
    Combo_rock_name->setObjectName("Combo_rock_name");
    Combo_rock_name->hide();
    Command_insert_layer = new QPushButton("Insert Layer", page);
    Command_insert_layer->setObjectName("Command_insert_layer");
    Command_delete_layer = new QPushButton("Delete Current Layer", page);
    Command_delete_layer->setObjectName("Command_delete_layer");
    // Both buttons act on the current row, so they stay disabled until a click lands on a row that
    // holds a layer.
    Command_insert_layer->setEnabled(false);
    Command_delete_layer->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Command_insert_layer);
    buttons->addWidget(Command_delete_layer);
    buttons->addStretch();
    layout->addWidget(Grid_layers);
    layout->addLayout(buttons);
    // Passes the row counted from 1, to match the node's layer numbers; the column stays counted
    // from 0.
    connect(Grid_layers, &QTableWidget::cellClicked, this, [this](int r, int c) { Grid_layers_Click(r + 1, c); });
    // textEdited fires for user input and not for setText, so putting the old value into the
    // editor does not count as an edit.
    connect(Text_edit, &QLineEdit::textEdited, this, &Form_modelling_node::Text_edit_Change);
    // activated is emitted when the user picks an entry and not by setCurrentIndex, so showing a
    // layer's present rock leaves the node untouched.
    connect(Combo_rock_name, QOverload<int>::of(&QComboBox::activated), this, &Form_modelling_node::Combo_rock_name_Click);
    connect(Command_insert_layer, &QPushButton::clicked, this, &Form_modelling_node::Command_insert_layer_Click);
    connect(Command_delete_layer, &QPushButton::clicked, this, &Form_modelling_node::Command_delete_layer_Click);
}

// Puts the tree of survey items and the add buttons on the left, and a read-only description of
// the clicked item on the right.
void Form_modelling_node::build_survey_page(QWidget* page) {
    auto* layout = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    TreeView_display_list = new VBTreeView(page);
    TreeView_display_list->setObjectName("TreeView_display_list");
    TreeView_display_list->setMinimumSize(300, 360);
    left->addWidget(TreeView_display_list);
    const char* captions[4] = {"Add New Line List", "Add New Point Data Line", "Add New IP Line", "Add New EM Line"};
    for (int i = 0; i < 4; ++i) {
        Command_add_item[static_cast<std::size_t>(i)] = new QPushButton(captions[i], page);
        Command_add_item[static_cast<std::size_t>(i)]->setObjectName(QString("Command_add_item_%1").arg(i));
        left->addWidget(Command_add_item[static_cast<std::size_t>(i)]);
        connect(Command_add_item[static_cast<std::size_t>(i)], &QPushButton::clicked, this,
                [this, i] { Command_add_item_Click(i); });
    }
    // The EM button is created and connected like the others but kept hidden; its handler branch
    // does no more than show a message.
    Command_add_item[3]->hide();
    layout->addLayout(left, 1);
    Frame_line_item = new QGroupBox("", page);
    auto* frame = new QGridLayout(Frame_line_item);
    auto read_only = [&](const QString& name) {
        auto* box = new QLineEdit(Frame_line_item);
        box->setObjectName(name);
        box->setReadOnly(true);
        return box;
    };
    Text_line_name = read_only("Text_line_name");
    Text_line_type = read_only("Text_line_type");
    Text_line_data_type = read_only("Text_line_data_type");
    Text_lines_num = read_only("Text_lines_num");
    Text_lines_points = read_only("Text_lines_points");
    const std::pair<const char*, QLineEdit*> rows[] = {{"Line name", Text_line_name},
                                                        {"Line type", Text_line_type},
                                                        {"Data type", Text_line_data_type},
                                                        {"Lines", Text_lines_num},
                                                        {"Points", Text_lines_points}};
    int row = 0;
    for (const auto& [label, box] : rows) {
        frame->addWidget(new QLabel(label, Frame_line_item), row, 0);
        frame->addWidget(box, row++, 1);
    }
    Command_calculate_dtm_and_data = new QPushButton("Calculate dtm and data values", Frame_line_item);
    Command_calculate_dtm_and_data->setObjectName("Command_calculate_dtm_and_data");
    // Appears when TreeView_display_list_NodeClick finds a line rather than a line list, since a
    // list has no stations to calculate.
    Command_calculate_dtm_and_data->hide();
    frame->addWidget(Command_calculate_dtm_and_data, row, 0, 1, 2);
    layout->addWidget(Frame_line_item, 1, Qt::AlignTop);
    // With a direct connection the handler has finished before the tree's signal call returns, so
    // the selected_ and current_ members are already up to date for whatever runs next.
    connect(TreeView_display_list, &VBTreeView::NodeClick, this, &Form_modelling_node::TreeView_display_list_NodeClick,
            Qt::DirectConnection);
    connect(TreeView_display_list, &VBTreeView::NodeCheck, this, &Form_modelling_node::TreeView_display_list_NodeCheck,
            Qt::DirectConnection);
    connect(Command_calculate_dtm_and_data, &QPushButton::clicked, this,
            &Form_modelling_node::Command_calculate_dtm_and_data_Click);
}

// The window lives on the stack and exec() blocks, so it and its children are gone when this
// returns. The edits survive because they are kept in the shared node.
void Form_modelling_node::show_modelling_node(QWidget* parent) {
    Form_modelling_node form(parent);
    form.exec();
}

// Takes ownership and destroys the previous sampler. The pointer must not be null, because the
// grid, survey and model steps dereference sampler_ without a check.
void Form_modelling_node::set_grid_sampler(std::unique_ptr<ModelGridSampler> sampler) { sampler_ = std::move(sampler); }

void Form_modelling_node::set_value_text(QLineEdit* box, const std::string& text) { box->setText(q(text)); }

// Copies limits, cell size, dummy value, z range and grid size from the file header into the node,
// for grid g. The positions in rh and ih are fixed: rh[1] to rh[4] are x min, x max, y min, y max.
void Form_modelling_node::read_grid_header(int g) {
    ModellingNode& n = node();
    const auto i = static_cast<std::size_t>(g);
    GridFileHeader header;
    // On a non-zero status the node keeps the limits it had before.
    if (read_grid_file_header(n.grid_file[i], header) != 0) return;
    const auto& ih = header.ih;
    const auto& rh = header.rh;
    n.grid_xmin[i] = rh[1];
    n.grid_xmax[i] = rh[2];
    n.grid_ymin[i] = rh[3];
    n.grid_ymax[i] = rh[4];
    n.grid_dx[i] = rh[5];
    n.grid_dy[i] = rh[6];
    n.grid_dummy[i] = static_cast<float>(rh[7]);
    n.grid_zmin[i] = static_cast<float>(rh[10]);
    n.grid_zmax[i] = static_cast<float>(rh[11]);
    n.grid_nx[i] = ih[8];
    n.grid_ny[i] = ih[9];
}

// Fills the window from the node. It also refreshes parts of the node: the grid limits are read
// again from the files, and the number boxes write back what they show.
void Form_modelling_node::Form_Load() {
    // The mesh definition is shared state that outlives the window, so its cell counts are cleared
    // to keep those of an earlier session from carrying over.
    state().MeshDefinition.num_cells[0] = 0;
    state().MeshDefinition.num_cells[1] = 0;
    state().MeshDefinition.num_cells[2] = 0;
    ModellingNode& n = node();
    Text_UBC_mesh_file->setText(q(Module_QORVBUtils::file_name_of_path(n.mesh_file)));
    for (int g = 0; g < 3; ++g) {
        const auto i = static_cast<std::size_t>(g);
        // A grid without a path is skipped, which leaves its box empty and its stored limits as
        // they are.
        if (!n.grid_file[i].empty()) {
            Text_model_grid_file[i]->setText(q(Module_QORVBUtils::file_name_of_path(n.grid_file[i])));
            read_grid_header(g);
        }
    }
    // The write-back rounds the stored numbers to the shown decimals: a sensor height of 12.346
    // appears as 12.35 and is then stored as 12.35. A negative value in entry 1 or 2 is shown, but
    // the handler ignores it, so the node keeps its unrounded number.
    for (int g = 0; g < 3; ++g) {
        const auto i = static_cast<std::size_t>(g);
        // Setting the boxes runs their change handling: the node keeps the values as shown.
        set_value_text(Text_sensor_height[i], base::Format(n.sensor_height[i], "0.00"));
        set_value_text(Text_regional_field[i], base::Format(n.regional_field[i], "0.00"));
        set_value_text(Text_regional_background[i], base::Format(n.regional_background[i], "0.000"));
    }
    // There are five background values but three grids, so the last two are set outside the loop.
    set_value_text(Text_regional_background[3], base::Format(n.regional_background[3], "0.000"));
    set_value_text(Text_regional_background[4], base::Format(n.regional_background[4], "0.000"));
    // Comes before the layer rows are written, because it also calls update_layer_rock_indexes on
    // the node whose layers are about to be shown.
    load_rock_properties();
    Check_layers_under_topo->setChecked(n.layers_under_topo == 1);
    for (std::int32_t r = 1; r <= kLayerRows; ++r) write_layer_row(r);
    // Marks that no tree node is chosen. Command_add_item_Click refuses to add anything until a
    // click replaces this value.
    selected_survey_node = -1;
    load_survey_lines();
}

// Shows layer `row`, counted from 1, or blanks the line when it lies beyond layer_count. Blanking
// matters beyond looks: Grid_layers_Click takes an empty name cell to mean that the row holds no
// layer.
void Form_modelling_node::write_layer_row(std::int32_t row) {
    const ModellingNode& n = node();
    const auto l = static_cast<std::size_t>(row);
    const bool used = row <= n.layer_count;
    auto cell = [&](int c, const std::string& text) { Grid_layers->item(row - 1, c)->setText(q(text)); };
    cell(1, used ? n.layer_name[l] : "");
    cell(2, used ? (n.layer_active[l] == 1 ? "Yes" : "No") : "");
    cell(3, used ? base::CStr(n.layer_thickness[l]) : "");
    cell(4, used ? base::CStr(n.layer_edge_softness[l]) : "");
    cell(5, used ? n.layer_rock_name[l] : "");
}

// Rebuilds the rock list so that position 0 is "None" and position r is rock type r. A layer's
// layer_rock_index is this same position, which lets the list and the node share one number.
void Form_modelling_node::load_rock_properties() {
    Combo_rock_name->clear();
    Combo_rock_name->addItem("None");
    const auto& rocks = Module_UBC_model_defs::state();
    // Rock types are read from element 1 up, so the vector must be longer than the count to hold
    // them. The second test stops the loop if it is shorter.
    for (std::int32_t r = 1; r <= rocks.rock_type_count && static_cast<std::size_t>(r) < rocks.rock_types.size(); ++r)
        Combo_rock_name->addItem(q(rocks.rock_types[static_cast<std::size_t>(r)].name));
    Combo_rock_name->setCurrentIndex(-1);
    // Runs after the list is rebuilt, because the stored rock indexes are used as positions in it.
    update_layer_rock_indexes(node());
}

// Passes the window's sampler to the module function of the same name. The namespace has to be
// spelled out, since inside the class the bare name finds this member.
void Form_modelling_node::load_grid_onto_form(std::int16_t grid, std::int32_t& status) {
    Module_inversion_modelling::load_grid_onto_form(*sampler_, grid, status);
}

// ---- mesh and grid files ----------------------------------------------------------------------

void Form_modelling_node::Command_select_mesh_file_Click() {
    Module_QORVBUtils::CurrentFolderGuard folder;
    ModellingNode& n = node();
    // With no mesh file yet, the dialog starts from a wildcard; otherwise it starts from the
    // present file.
    std::string name = base::Trim(n.mesh_file).empty() ? "*.msh" : n.mesh_file;
    std::int32_t flag = 0;
    Module_API_utilities::open_file_dialog(name, kMeshFilter, "Select the mesh defintion file", false, flag);
    // A non-zero flag leaves before anything is stored, so the node keeps its previous mesh file.
    if (flag != 0) return;
    n.mesh_file = name;
    Text_UBC_mesh_file->setText(q(Module_QORVBUtils::file_name_of_path(name)));
    std::int32_t status = 0;
    // Loads the chosen file into the shared modelling_mesh, from which
    // Command_create_mesh_file_Click later prefills its definition.
    Module_UBC_model_defs::read_ubc_mesh(name, state().modelling_mesh, status);
}

// Lets the user choose the file for grid g and stores it in the node once its header can be read.
void Form_modelling_node::Command_select_model_grid_Click(int g) {
    ModellingNode& n = node();
    const auto i = static_cast<std::size_t>(g);
    std::string name = n.grid_file[i];
    std::int32_t flag = 0;
    UTIL::choose_file_into_textbox("Select the required image file", kGridFilter, name, Text_model_grid_file[i], flag);
    if (flag != 0) return;
    // The old path is dropped before the new file is checked. If the file is refused, the node has
    // no grid in this slot rather than one the user has just replaced.
    n.grid_file[i].clear();
    // A file counts as a grid by its extension, in upper or lower case, or when image_file_type
    // returns -1 for it. The other files are turned down as rasters.
    if (base::UCase(Module_QORVBUtils::file_extension(name)) == "GRD" ||
        Module_image_defs_Kestrin::image_file_type(name) == -1) {
        GridFileHeader header;
        if (read_grid_file_header(name, header) >= 0) {
            n.grid_file[i] = name;
            // Reads the header again, this time from the path now stored in the node, to copy its
            // limits there.
            read_grid_header(g);
        } else {
            tell("There was an error determining the grid limits");
        }
    } else {
        tell("Raster formats are not supported");
    }
}

void Form_modelling_node::Command_view_grid_file_Click(int g) {
    const std::string& path = node().grid_file[static_cast<std::size_t>(g)];
    if (path.empty()) return;
    // file_exists returns a string, and an empty one means the file was not found.
    if (Module_QORVBUtils::file_exists(path).empty()) {
        tell("The specified grid file does not exist");
        return;
    }
    // The overlay gets its size and is raised above the tabs before the grid is loaded, because
    // the default sampler loads into the viewer it contains.
    Frame_image_display->setGeometry(rect());
    Frame_image_display->setVisible(true);
    Frame_image_display->raise();
    std::int32_t status = 0;
    load_grid_onto_form(static_cast<std::int16_t>(g), status);
}

void Form_modelling_node::Command_done_image_Click() { Frame_image_display->setVisible(false); }

// Runs on each change of the text, including those made by Form_Load.
void Form_modelling_node::Text_sensor_height_Change(int i) {
    const std::string t = s(Text_sensor_height[static_cast<std::size_t>(i)]->text());
    // Half-typed input such as an empty box or a lone minus sign is passed over, and the node
    // keeps the last accepted number.
    if (!base::IsNumeric(t)) return;
    const double v = base::Val(t);
    // A negative number is taken for the topo offset, index 0. For a sensor height, typing -5
    // leaves the stored value as it was although the box shows -5.
    if (v >= 0 || i == 0) node().sensor_height[static_cast<std::size_t>(i)] = static_cast<float>(v);
}

void Form_modelling_node::Text_regional_field_Change(int i) {
    const std::string t = s(Text_regional_field[static_cast<std::size_t>(i)]->text());
    if (!base::IsNumeric(t)) return;
    const double v = base::Val(t);
    // The box for index 0 is hidden, so for the two boxes the user can reach a negative value is
    // not stored.
    if (v >= 0 || i == 0) node().regional_field[static_cast<std::size_t>(i)] = static_cast<float>(v);
}

void Form_modelling_node::Text_regional_background_Change(int i) {
    const std::string t = s(Text_regional_background[static_cast<std::size_t>(i)]->text());
    if (!base::IsNumeric(t)) return;
    const double v = base::Val(t);
    // Serves the five background boxes. Entry 0 may be negative; for entries 1 to 4 a negative
    // number leaves the stored value unchanged.
    if (v >= 0 || i == 0) node().regional_background[static_cast<std::size_t>(i)] = static_cast<float>(v);
}

void Form_modelling_node::Check_layers_under_topo_Click() {
    node().layers_under_topo = Check_layers_under_topo->isChecked() ? 1 : 0;
}

// ---- layers -------------------------------------------------------------------------------------

void Form_modelling_node::place_over_cell(QWidget* editor) {
    // Lays an editor over the current cell. current_layer_row must lie in 1 to kLayerRows, or
    // item() returns null. The height is at least the editor's own size hint, so its text is not
    // cut off in a low row.
    const QRect r = Grid_layers->visualItemRect(Grid_layers->item(current_layer_row - 1, current_layer_column));
    editor->setGeometry(r.left() + 2, r.top() + 3, r.width(), std::max(r.height(), editor->sizeHint().height()));
}

void Form_modelling_node::open_text_editor() {
    place_over_cell(Text_edit);
    // Starts from the cell's text. For a new layer that is an empty name.
    Text_edit->setText(Grid_layers->item(current_layer_row - 1, current_layer_column)->text());
    Text_edit->show();
    // Focus is needed both for typing and for closing: the editor hides itself when it loses
    // focus, which it can do only after having it.
    Text_edit->setFocus();
}

// Decides what a click on a cell does. Columns 1, 3 and 4 open the text editor, column 2 flips the
// active flag at once, and column 5 opens the rock list. On an empty row the click may start a new
// layer.
void Form_modelling_node::Grid_layers_Click(int row, int column) {
    current_layer_row = row;
    current_layer_column = column;
    // Drops an entry that was opened but not typed in, so the next edit is not mistaken for a new
    // layer.
    new_layer_entry = false;
    Text_edit->hide();
    Combo_rock_name->hide();
    if (row < 1 || row > kLayerRows) return;
    // A row holds a layer exactly when its name cell is filled. Text_edit_Change supports this by
    // refusing an empty name.
    const bool named = !Grid_layers->item(row - 1, 1)->text().isEmpty();
    Command_insert_layer->setEnabled(named);
    Command_delete_layer->setEnabled(named);
    // A click on the row number just selects the row for the insert and delete buttons.
    if (column == 0) return;
    ModellingNode& n = node();
    const auto l = static_cast<std::size_t>(row);
    if (named) {
        if (column == 1 || column == 3 || column == 4) {
            open_text_editor();
        } else if (column == 2) {
            n.layer_active[l] = n.layer_active[l] == 1 ? 0 : 1;
            Grid_layers->item(row - 1, 2)->setText(n.layer_active[l] == 1 ? "Yes" : "No");
        } else if (column == 5) {
            place_over_cell(Combo_rock_name);
            const std::int32_t index = n.layer_rock_index[l];
            // An index outside the present list, as may remain after rock types were removed,
            // shows no choice instead of a wrong one.
            Combo_rock_name->setCurrentIndex(index >= 0 && index < Combo_rock_name->count() ? index : -1);
            Combo_rock_name->show();
        }
        return;
    }
    // A new layer can start only in the first row without a name, which keeps the layers free of
    // gaps. With three layers, a click in row 4 opens the editor and one in row 5 does nothing.
    // Row 1 is tested first because it has no row above it to look at.
    if (row == 1 || !Grid_layers->item(row - 2, 1)->text().isEmpty()) {
        // Whichever column was clicked, a new layer begins with its name.
        current_layer_column = 1;
        new_layer_entry = true;
        open_text_editor();
    }
}

void Form_modelling_node::Text_edit_Change() {
    // Stores the edit at each keystroke, so there is nothing left to confirm when the editor
    // closes.
    if (current_layer_row < 1) return;
    ModellingNode& n = node();
    const auto l = static_cast<std::size_t>(current_layer_row);
    const QString text = Text_edit->text();
    const std::string t = s(text);
    if (current_layer_column == 1) {
        // An empty name is not stored, since a blank name cell would mark the row as unused.
        // Clearing the box therefore leaves the last non-empty name in place.
        if (text.isEmpty()) return;
        Grid_layers->item(current_layer_row - 1, 1)->setText(text);
        n.layer_name[l] = t;
    } else if (current_layer_column == 3 || current_layer_column == 4) {
        // Text that is not a number, or is negative, leaves both the cell and the node at the last
        // accepted value.
        if (!base::IsNumeric(t) || base::Val(t) < 0) return;
        (current_layer_column == 3 ? n.layer_thickness : n.layer_edge_softness)[l] = static_cast<float>(base::Val(t));
        Grid_layers->item(current_layer_row - 1, current_layer_column)->setText(text);
    }
    // The first character of the name creates the layer: the rest of the row gets its defaults and
    // the flag is cleared, so later keystrokes change nothing but the name.
    if (new_layer_entry) {
        n.layer_active[l] = 1;
        n.layer_thickness[l] = 0;
        n.layer_edge_softness[l] = 0;
        n.layer_rock_name[l] = "None";
        n.layer_rock_index[l] = 0;
        Grid_layers->item(current_layer_row - 1, 2)->setText("Yes");
        Grid_layers->item(current_layer_row - 1, 3)->setText("0");
        Grid_layers->item(current_layer_row - 1, 4)->setText("0");
        Grid_layers->item(current_layer_row - 1, 5)->setText("None");
        // Correct because Grid_layers_Click opens a new entry just below the last named row. With
        // three layers the row is 4, and so is the new count.
        n.layer_count = current_layer_row;
        new_layer_entry = false;
        Command_insert_layer->setEnabled(true);
        Command_delete_layer->setEnabled(true);
    }
}

// Hiding is enough, since Text_edit_Change has already stored the text.
void Form_modelling_node::Text_edit_LostFocus() { Text_edit->hide(); }

// Stores the picked rock by name and by position, where position 0 is "None". The list stays open
// over the cell until the next click in the table.
void Form_modelling_node::Combo_rock_name_Click() {
    const int index = Combo_rock_name->currentIndex();
    if (index < 0 || current_layer_row < 1) return;
    ModellingNode& n = node();
    const auto l = static_cast<std::size_t>(current_layer_row);
    n.layer_rock_name[l] = s(Combo_rock_name->itemText(index));
    n.layer_rock_index[l] = index;
    Grid_layers->item(current_layer_row - 1, 5)->setText(Combo_rock_name->itemText(index));
}

void Form_modelling_node::Command_insert_layer_Click() {
    const auto answer = platform::ui().input_box("Enter the name of the new layer to insert", "Add new layer", "");
    // A cancelled prompt and an empty name both end the insert with nothing changed.
    if (!answer || answer->empty()) return;
    ModellingNode& n = node();
    const std::int32_t row = current_layer_row;
    // The row comes from the last click and may no longer hold a layer, for example after the last
    // layer was deleted, so it is checked against the present count.
    if (row < 1 || row > n.layer_count) return;
    // A full node is refused here, because the shift below would write one place past the last
    // layer.
    if (n.layer_count >= kMaxLayers) {
        tell("The node already holds " + std::to_string(kMaxLayers) + " layers");
        return;
    }
    ++n.layer_count;
    // Copies from the bottom up so that no layer is overwritten before it has moved. With three
    // layers and an insert at row 2, the count becomes 4, layer 3 goes to 4, then 2 goes to 3.
    // Working downwards would spread layer 2 over the rows below it.
    for (std::int32_t i = n.layer_count - 1; i >= row; --i) copy_layer(n, i, i + 1);
    const auto l = static_cast<std::size_t>(row);
    // The old contents were copied one place down but are still here, so the fields are reset one
    // by one, the note included.
    n.layer_name[l] = *answer;
    n.layer_active[l] = 1;
    n.layer_thickness[l] = 0;
    n.layer_edge_softness[l] = 0;
    n.layer_rock_name[l] = "None";
    n.layer_rock_index[l] = 0;
    n.layer_note[l].clear();
    // Rows above the insert have not moved, so repainting starts at the new layer and runs to the
    // new last one.
    for (std::int32_t r = row; r <= n.layer_count; ++r) write_layer_row(r);
}

void Form_modelling_node::Command_delete_layer_Click() {
    if (platform::ui().message_box("Delete the current layer", platform::vbYesNo, "Delete the layer") != platform::vbYes)
        return;
    ModellingNode& n = node();
    const std::int32_t row = current_layer_row;
    if (row < 1 || row > n.layer_count) return;
    // Moves the later layers up, in the opposite order to the insert. With four layers and row 2
    // deleted, layer 3 goes to 2 and then 4 goes to 3, after which position 4 is cleared.
    for (std::int32_t i = row; i < n.layer_count; ++i) copy_layer(n, i + 1, i);
    // The position after the last layer is emptied.
    const auto last = static_cast<std::size_t>(n.layer_count);
    n.layer_name[last].clear();
    n.layer_active[last] = 0;
    n.layer_thickness[last] = 0;
    n.layer_edge_softness[last] = 0;
    n.layer_rock_name[last].clear();
    n.layer_rock_index[last] = 0;
    n.layer_note[last].clear();
    --n.layer_count;
    // Goes one row past the new count so that write_layer_row blanks the line just freed. The
    // second bound keeps the loop inside the table.
    for (std::int32_t r = row; r <= n.layer_count + 1 && r <= kLayerRows; ++r) write_layer_row(r);
}

// ---- survey lines -------------------------------------------------------------------------------

void Form_modelling_node::load_survey_lines() {
    // Rebuilds the tree from the node's survey items. An item may be listed before its parent, so
    // the list is walked repeatedly, and each pass places the items whose parent is already in the
    // tree.
    VBTreeView& tree = *TreeView_display_list;
    // An exception ends the filling and is not reported; the window then opens with whatever nodes
    // were placed up to that point.
    try {
        tree.Clear();
        tree.setCheckBoxes(true);
        const std::int32_t root = tree.AddNode(0, VBTreeView::rLast, kSurveyRootKey, kSurveyRootText);
        tree.setNodeChecked(root, true);
        tree.EnsureVisible(root);
        ModellingNode& n = node();
        if (n.survey_list_count < 1) return;
        // A value of -1 marks an item as not yet placed. Once placed it gets its running number
        // from 1, which later passes use to skip it.
        for (std::int32_t i = 1; i <= n.survey_list_count; ++i) n.survey_lists[static_cast<std::size_t>(i)].tree_order = -1;
        std::int32_t placed = 0;
        bool waiting = true;
        std::int32_t pass_count = 1;
        // Stops when nothing waits for a parent or when a pass places nothing, so a missing or
        // circular parent cannot loop forever. If item 1 is a child of item 2 and item 2 hangs on
        // the root, pass one places item 2 and pass two item 1. The count starts at 1 just to let
        // the first pass run.
        while (waiting && pass_count > 0) {
            waiting = false;
            pass_count = 0;
            for (std::int32_t i = 1; i <= n.survey_list_count; ++i) {
                SurveyLineList& item = n.survey_lists[static_cast<std::size_t>(i)];
                if (item.tree_order > 0) continue;
                // An empty parent name means the item hangs on the root. Otherwise parent_item,
                // not the name, identifies the parent.
                const std::string parent_key = item.parent_name.empty() ? kSurveyRootKey : survey_key(item.parent_item);
                std::int32_t status = 0;
                const std::int32_t parent = tree.GetKeyNode(q(parent_key), &status);
                if (parent < 1) {
                    waiting = true;
                    continue;
                }
                const std::int32_t added = tree.AddNode(parent, VBTreeView::rLast, q(survey_key(i)), q(item.name));
                // An item the tree refuses stays unplaced but does not ask for another pass by
                // itself.
                if (added < 1) continue;
                tree.setNodeChecked(added, item.ticked != 0);
                tree.EnsureVisible(added);
                item.tree_order = ++placed;
                ++pass_count;
            }
        }
    } catch (const std::exception&) {
    }
}

// Remembers the clicked node as the parent for new items and shows its details.
// Command_add_item_Click and Command_calculate_dtm_and_data_Click depend on the members set here.
void Form_modelling_node::TreeView_display_list_NodeClick(std::int32_t tree_node) {
    VBTreeView& tree = *TreeView_display_list;
    selected_survey_node = tree_node;
    selected_survey_text = base::Trim(s(tree.NodeText(tree_node)));
    selected_survey_key = base::Trim(s(tree.GetNodeKey(tree_node)));
    current_survey_item = survey_item_of_key(selected_survey_key);
    ModellingNode& n = node();
    // The root and keys that match no item fail this test and get the general "Survey Lines"
    // display.
    if (current_survey_item > 0 && current_survey_item <= n.survey_list_count) {
        const SurveyLineList& item = n.survey_lists[static_cast<std::size_t>(current_survey_item)];
        current_item_kind = item.item_kind;
        current_data_type = item.data_type;
        Text_line_name->setText(q(item.name));
        // The bounds test protects the four-entry table from a kind outside 0 to 3.
        if (item.item_kind >= 0 && item.item_kind <= 3) Text_line_type->setText(kLineTypes[item.item_kind]);
        Text_line_data_type->setText(q(data_type_text(item.data_type, item.offset_array)));
        Text_lines_num->setText(QString::number(item.num_rows));
        Text_lines_points->setText(QString::number(item.num_stations));
        // Kind 0 is a line list, which has no data of its own to calculate.
        Command_calculate_dtm_and_data->setVisible(item.item_kind != 0);
    } else {
        Text_line_name->setText("Survey Lines");
        current_item_kind = 0;
        Text_line_data_type->clear();
        Text_lines_num->clear();
        Text_lines_points->clear();
        Command_calculate_dtm_and_data->hide();
    }
}

void Form_modelling_node::TreeView_display_list_NodeCheck(std::int32_t tree_node) {
    const std::int32_t item = survey_item_of_key(base::Trim(s(TreeView_display_list->GetNodeKey(tree_node))));
    // Ticks are stored as -1 for on and 0 for off, so code reading them should test for non-zero,
    // as load_survey_lines does, and not compare with 1.
    const std::int16_t checked = TreeView_display_list->NodeChecked(tree_node) ? -1 : 0;
    ModellingNode& n = node();
    // Item 0 stands for the root, whose tick has its own field in the node. A key that leads to no
    // existing item changes nothing.
    if (item == 0)
        n.survey_lines_checked = checked;
    else if (item > 0 && item <= n.survey_list_count)
        n.survey_lists[static_cast<std::size_t>(item)].ticked = checked;
}

// Adds a line list or a set of lines under the selected tree node, and reports exceptions from
// either path in a message.
void Form_modelling_node::Command_add_item_Click(int index) {
    try {
        if (selected_survey_node < 1) {
            tell("You have not selected a parent node");
            return;
        }
        // The text, key and item number are read again from the tree, so they describe the node as
        // it is at this moment.
        VBTreeView& tree = *TreeView_display_list;
        selected_survey_text = base::Trim(s(tree.NodeText(selected_survey_node)));
        selected_survey_key = base::Trim(s(tree.GetNodeKey(selected_survey_node)));
        current_survey_item = survey_item_of_key(selected_survey_key);
        ModellingNode& n = node();
        // Lines, kinds 1 and up, cannot have children. The root and line lists pass this test.
        if (current_survey_item > 0 && current_survey_item <= n.survey_list_count &&
            n.survey_lists[static_cast<std::size_t>(current_survey_item)].item_kind >= 1) {
            tell("You cannot add a child to the currently selected node as it is not a line list item");
            return;
        }
        if (index == 0) {
            add_line_list();
        } else if (index == 3) {
            tell("EM lines has not been implemented yet");
        } else {
            add_survey_lines(index);
        }
    } catch (const std::exception& e) {
        tell(std::string("An error occurred while adding the lines: ") + e.what());
    }
}

void Form_modelling_node::add_line_list() {
    const auto answer = platform::ui().input_box("Enter the name of the new line list item", "Line list name", "");
    if (!answer || answer->empty()) return;
    // The name is trimmed before the check for duplicates, so that added blanks do not make a
    // taken name look new.
    const std::string name = base::Trim(*answer);
    ModellingNode& n = node();
    if (sibling_name_taken(n, current_survey_item, name)) {
        tell("There is already an item with that name");
        return;
    }
    // Worked out from the parent before the new item is appended and linked into the list.
    const std::string folder = child_folder(n, current_survey_item, selected_survey_text);
    const std::int32_t index = append_survey_item(n);
    // Taken after the append, so the reference is to the element as it now stands in the list.
    SurveyLineList& item = n.survey_lists[static_cast<std::size_t>(index)];
    item.ticked = -1;
    item.name = name;
    item.parent_name = selected_survey_text;
    item.item_kind = kLineList;
    item.parent_item = current_survey_item;
    item.folder = folder;
    // The key is built from the item's index, and survey_item_of_key turns it back into that index
    // when the node is clicked or ticked.
    const std::int32_t added = TreeView_display_list->AddNode(selected_survey_node, VBTreeView::rLast, q(survey_key(index)), q(name));
    TreeView_display_list->setNodeChecked(added, true);
    TreeView_display_list->EnsureVisible(added);
}

// Asks for a survey design in two or three panels, checks the numbers, and then creates one survey
// item per line. Until the final loop nothing in the node is changed, so cancelling a panel or
// failing a check leaves no partial lines. Index 2 means IP lines; the other index that reaches
// this method, 1, means point data.
void Form_modelling_node::add_survey_lines(int index) {
    // One shared request serves the successive panels, and the answers come back in the same
    // slots. They must be copied into the design before the next panel overwrites them. Slots are
    // used from 1 up.
    EditDataRequest& request = edit_data_request();
    const bool ip = index == 2;
    SurveyDesign design;
    design.item_kind = ip ? kIpLine : kPointDataLine;
    // The data type.
    request.caption = "Specify the type of data to add";
    request.mode = EditDataRequest::kFieldPanel;
    request.count = ip ? 2 : 1;
    request.kind[1] = EditDataRequest::kPickList;
    request.label[1] = "Data Type";
    request.info[1].clear();
    // The entries are separated by "&", and their order is tied to the type codes, because the
    // code is worked out below from the position picked.
    request.text[1] = ip ? "Dipole-dipole&Pole-dipole (Tx<Rx)&Dipole-pole (Tx>Rx)&Pole-pole&Gradient array&RIP"
                         : "Mag only&Grav only&Mag and grav";
    request.value[1] = 0;  // the list starts at its first entry
    request.allowBlank[1] = false;
    if (ip) {
        request.kind[2] = EditDataRequest::kCheckBox;
        request.label[2] = "Set up as an offset array";
        request.info[2].clear();
        request.value[2] = 0;
        request.allowBlank[2] = false;
    }
    if (Form_utility_edit_control::show_edit_data(program::kDialogDone, this) != program::kDialogDone) return;
    const std::int32_t position = static_cast<std::int32_t>(std::nearbyint(request.value[1]));
    // The position, counted from 0, is added to the first code of the family: "Gradient array" is
    // entry 4 of the IP list and gives 205, while "Mag and grav" is entry 2 of the other list and
    // gives 103. A negative position counts as 0.
    design.data_type = (ip ? 201 : 101) + std::max(position, 0);
    // The checkbox is ignored for types beyond pole-pole, so ticking it for a gradient or RIP
    // array has no effect.
    design.offset_array = ip && request.value[2] == 1 && design.data_type <= kPolePole;
    ModellingNode& n = node();
    // A missing grid is a question, not an error. Combined data uses both grids, so it can raise
    // both questions; single-type data asks about its own grid alone.
    if (!ip) {
        if (n.grid_file[kMagneticGrid].empty() && design.data_type != kGravityData &&
            platform::ui().message_box("The mag grid is not defined. Do you wish to proceed?", platform::vbYesNo, "") !=
                platform::vbYes)
            return;
        if (n.grid_file[kGravityGrid].empty() && design.data_type != kMagneticData &&
            platform::ui().message_box("The gravity grid is not defined. Do you wish to proceed?", platform::vbYesNo,
                                       "") != platform::vbYes)
            return;
    }
    // The lines.
    const bool block = design.data_type == kGradientArray || design.data_type == kRipArray;
    const bool dipoles = design.data_type >= kDipoleDipole && design.data_type <= kPolePole;
    const auto& frame = modelfiles::frame_mesh();
    auto node_default = [&](std::size_t axis) -> float {
        // Node (start index + 1) of the model's node mesh.
        const auto& nodes = frame[axis].nodes;
        // A negative start index is raised to 0. If the mesh has no such node, the panel offers 0
        // as the start coordinate.
        const std::size_t k = static_cast<std::size_t>(std::max(frame[axis].first_cells, 0));
        return k < nodes.size() ? static_cast<float>(nodes[k]) : 0.0f;
    };
    struct Field {
        const char* label;
        const char* info;
        float value;
        float minimum;
    };
    constexpr float none = EditDataRequest::kNoLimit;
    // The order is a contract: entry f of this list comes back in request.value[f + 1], and the
    // assignments after the panel read by number. A new field belongs at the end, or those numbers
    // must change as well.
    std::vector<Field> fields = {
        {"Start Easting", "", node_default(0), none},
        {"Start Northing", "", node_default(1), none},
        {"Line Azimuth", "Clockwise from North", 90, none},
        {"Start Line Number", "", 10000, 0},
        {ip ? "Dipole length" : "Station spacing", ip ? "Distance between electrodes" : "Distance between readings", 0, 0},
        {"Line Length", "", 0, 0},
        {block ? "Block spacing" : "Line spacing", block ? "Distance between gradient blocks" : "Distance between lines", 0, 0},
        {block ? "Number of blocks" : "Number of lines", "", 1, 1},
    };
    // Added as the ninth field for dipole types alone, so value[9] is read only in that case.
    if (dipoles) fields.push_back({"Maximum n-level", "", 8, 1});
    // Loads a field list into the shared request, shows the panel, and returns true when it was
    // closed with Done. The limits given here guide the panel; the design is still checked below.
    auto ask = [&](const std::vector<Field>& list) {
        request.caption = "Specify the type of data to add";
        request.mode = EditDataRequest::kFieldPanel;
        request.count = static_cast<std::int32_t>(list.size());
        for (std::size_t f = 0; f < list.size(); ++f) {
            request.kind[f + 1] = EditDataRequest::kNumber;
            request.label[f + 1] = list[f].label;
            request.info[f + 1] = list[f].info;
            request.value[f + 1] = list[f].value;
            request.minimum[f + 1] = list[f].minimum;
            request.maximum[f + 1] = none;
            request.allowBlank[f + 1] = false;
        }
        return Form_utility_edit_control::show_edit_data(program::kDialogDone, this) == program::kDialogDone;
    };
    if (!ask(fields)) return;
    design.start_x = request.value[1];
    design.start_y = request.value[2];
    design.azimuth = request.value[3];
    design.start_line_number = request.value[4];
    design.spacing = request.value[5];
    design.length = request.value[6];
    design.line_spacing = request.value[7];
    const double lines = std::nearbyint(static_cast<double>(request.value[8]));
    const double levels = dipoles ? std::nearbyint(static_cast<double>(request.value[9])) : 0.0;
    // Written as a negated comparison so that a NaN, which fails every comparison, is turned down
    // along with zero and negative numbers. The checks that follow use the same form.
    if (!(design.spacing > 0)) return tell("The station spacing must be positive");
    // The length must exceed one spacing, so a line has at least two stations: a spacing of 50
    // with a length of 50 is refused.
    if (!(design.length > design.spacing)) return tell("The line length is not valid");
    if (!(lines >= 1)) return tell("The number of lines must be positive");
    if (!(design.line_spacing > 0)) return tell("The line spacing must be positive");
    if (dipoles && !(levels >= 1)) return tell("The maximum n-level must be positive");
    // The numbers are still doubles here and are capped before the cast, because converting a
    // value beyond the 32-bit range is undefined. 2147483647 is the largest such integer.
    design.lines = static_cast<std::int32_t>(std::min(lines, 2147483647.0));
    // The lower cap is about half the 32-bit range, so even twice the level count, 2147483646,
    // still fits.
    design.max_n_level = static_cast<std::int32_t>(std::min(levels, 1073741823.0));
    // Offset arrays and block layouts need a third panel. In both forms the first two fields are a
    // row spacing and a row count, which lets the code below read them in one place.
    if (design.offset_array || block) {
        std::vector<Field> third;
        if (design.offset_array) {
            third = {{"Offset distance", "Distance between Tx and Rx lines", 0, 0},
                     {"Number of offset lines", "Number of offset lines on each size of Tx line", 1, 1}};
        } else {
            third = {{"Rx Line spacing", "Distance between Rx lines", 0, 0},
                     {"Number of Rx lines", "Number of Rx lines in the block", 1, 1},
                     {"Tx line offset", "Perpendicular distance of the Tx centre from the first Rx line", 0, none},
                     {"Tx station offset", "Along-line offset of Tx centre from the centre of the Rx line", 0, none},
                     {"Tx dipole length", "", 0, none}};
            // A sixth field for the RIP type alone; value[6] is read under the same condition.
            if (design.data_type == kRipArray) third.push_back({"Tx dipole azimuth", "Degrees clockwise from north", 90, none});
        }
        if (!ask(third)) return;
        design.row_spacing = request.value[1];
        const double m = std::nearbyint(static_cast<double>(request.value[2]));
        if (!(design.row_spacing > 0)) return tell("The offset distance must be positive");
        if (!(m >= 1)) return tell("The number of offset lines must be at least 1");
        design.row_lines = static_cast<std::int32_t>(std::min(m, 1073741823.0));
        if (block) {
            design.tx_line_offset = request.value[3];
            design.tx_station_offset = request.value[4];
            design.tx_dipole_length = request.value[5];
            if (design.data_type == kRipArray) design.tx_dipole_azimuth = request.value[6];
            if (!(design.tx_dipole_length > 0)) return tell("The Tx dipole length must be positive");
        }
    }
    // The tables a design asks for must fit in memory: rows x stations x values.
    const double stations = std::nearbyint(design.length / design.spacing + 1.0);
    const double cells = stations * design_rows(design) * std::max(design_values(design), 1);
    // The product is formed in doubles, so a huge design gives a large number instead of wrapping
    // round to a small one that would pass. With 21 stations, one row, one value and 10 lines it
    // comes to 21 x 16 x 10 = 3360, far below the limit.
    if (!(cells * 2.0 * 8.0 * design.lines <= 4.0e9))
        return tell("The survey design holds too many stations");

    // Parent and folder are fixed once before the loop, because the new lines are siblings under
    // the same tree node.
    const std::int32_t parent_item = current_survey_item;
    const std::string folder = child_folder(n, parent_item, selected_survey_text);
    for (std::int32_t j = 1; j <= design.lines; ++j) {
        const std::int32_t index_new = append_survey_item(n);
        SurveyLineList& item = n.survey_lists[static_cast<std::size_t>(index_new)];
        item.ticked = -1;
        item.name = design_line_name(design, j);
        item.parent_name = selected_survey_text;
        item.parent_item = parent_item;
        item.folder = folder;
        lay_out_survey_line(design, j, item);
        const std::int32_t added =
            TreeView_display_list->AddNode(selected_survey_node, VBTreeView::rLast, q(survey_key(index_new)), q(item.name));
        TreeView_display_list->setNodeChecked(added, true);
        TreeView_display_list->EnsureVisible(added);
        // Called after the line is stored and shown in the tree, so a line whose values cannot be
        // worked out is still added.
        evaluate_dtm_and_data(index_new);
    }
    tell("The lines have been added");
}

// Used while adding lines: an exception for one line is dropped, so the remaining lines are still
// created. The button's handler calls the module function directly instead, in order to report the
// error.
void Form_modelling_node::evaluate_dtm_and_data(std::int32_t item) {
    try {
        Module_inversion_modelling::evaluate_dtm_and_data(node(), item, *sampler_);
    } catch (const std::exception&) {
    }
}

void Form_modelling_node::Command_calculate_dtm_and_data_Click() {
    ModellingNode& n = node();
    // The root, or having clicked nothing yet, gives no valid item, and the click is ignored.
    if (current_survey_item < 1 || current_survey_item > n.survey_list_count) return;
    if (n.survey_lists[static_cast<std::size_t>(current_survey_item)].item_kind <= 0) return;
    bool updated = false;
    try {
        updated = Module_inversion_modelling::evaluate_dtm_and_data(n, current_survey_item, *sampler_);
    } catch (const std::exception& e) {
        tell(std::string("An error occurred while calculating the dtm and data values: ") + e.what());
        return;
    }
    // A false result means that nothing was updated, which is reported as a line without stations.
    tell(updated ? "The dtm and data have been updated" : "The line has no stations to update");
}

// ---- mesh and model files ----------------------------------------------------------------------

void Form_modelling_node::Command_create_mesh_file_Click() {
    State& st = state();
    // The form starts from the mesh now in memory, whether it was read from a file or made
    // earlier.
    prefill_mesh_definition(st.modelling_mesh, st.MeshDefinition);
    st.MeshDefinition.add_padding_cells = 1;
    // Set to cancelled beforehand because the result is shared and may still say Done from an
    // earlier window. Closing the form without confirming then counts as a cancel.
    program::state().dialog_result = program::kDialogCancelled;
    Form_create_mesh::show_create_mesh(this);
    if (program::state().dialog_result != program::kDialogDone) return;
    const auto& mesh = st.modelling_mesh;
    // A mesh needs at least one cell along each axis before a file name is asked for.
    if (!(mesh.nx > 0 && mesh.ny > 0 && mesh.nz > 0)) {
        tell("The mesh is not valid");
        return;
    }
    Module_QORVBUtils::CurrentFolderGuard folder;
    std::string path = "*.msh";
    std::int32_t flag = 0;
    Module_API_utilities::save_file_dialog(path, "msh", "UBC mesh Files (*.msh)|*.msh|All files (*.*)|*.*",
                                           "Select the UBC mesh file to create", flag);
    if (flag != 0) return;
    // If writing fails, the node goes on pointing to its previous mesh file.
    if (!Module_UBC_model_defs::write_ubc_mesh(path, mesh)) return;
    node().mesh_file = path;
    Text_UBC_mesh_file->setText(q(Module_QORVBUtils::file_name_of_path(path)));
}

// Gathers the choices on the page into a command and runs the model or bounds writer, with the
// progress bar and the wait cursor showing meanwhile.
void Form_modelling_node::Command_create_model_file_Click(int index) {
    // The writer is given a callback that processes window events, so another click could arrive
    // while it is still working. The flag turns such a call away.
    if (creating_model_) return;
    creating_model_ = true;
    program::BusyScope busy;
    ModelFileCommand command;
    command.index = index;
    command.property_index = Combo_model_type->currentIndex();
    command.use_topo = Check_use_topo->isChecked();
    // A list with nothing selected reports -1, which is passed on as the first entry. The property
    // index above is passed on unchanged.
    command.overlap_action = std::max(Combo_overlap_warning->currentIndex(), 0);
    command.overlap_priority = std::max(Combo_overlap_priority->currentIndex(), 0);
    FormProgress progress(ProgressBar_load_ubc_model);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (QPushButton* b : Command_create_model_file) b->setEnabled(false);
    // The sampler and the progress adapter are lent for the length of this call. The callback lets
    // the window repaint and handle events during a long run.
    create_model_file(command, *sampler_, &progress, [] { platform::ui().process_events(); });
    for (QPushButton* b : Command_create_model_file) b->setEnabled(true);
    // Qt keeps override cursors on a stack, so the one set above has to be taken off again by
    // exactly one call.
    QApplication::restoreOverrideCursor();
    ProgressBar_load_ubc_model->setVisible(false);
    creating_model_ = false;
}

// ---- menus and Done ------------------------------------------------------------------------------

void Form_modelling_node::menu_file_save_Click() { write_modelling_nodes(state().current_modelling_node); }

void Form_modelling_node::menu_define_rock_types_Click() {
    Form_rock_properties::show_rock_properties(this);
    // The rock types may have been edited, so the list is rebuilt and the node's layer rock
    // indexes are updated with it.
    load_rock_properties();
}

void Form_modelling_node::Command_done_Click() {
    // Tells the opener through the shared program state that the window was closed with Done;
    // accept() then ends exec().
    program::state().dialog_result = program::kDialogDone;
    accept();
}

// Handles double-clicks on the read-only file boxes and the loss of focus of the layer editor. It
// sees events just for the widgets on which installEventFilter was called.
bool Form_modelling_node::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == Text_UBC_mesh_file) {
            Command_select_mesh_file_Click();
            // Returning true stops the event here, so the text box does not also select a word.
            return true;
        }
        for (int g = 0; g < 3; ++g) {
            if (watched == Text_model_grid_file[static_cast<std::size_t>(g)]) {
                Command_select_model_grid_Click(g);
                return true;
            }
        }
    }
    // The editor is hidden, but the event is still passed on, so the text box can finish its own
    // focus handling.
    if (watched == Text_edit && event->type() == QEvent::FocusOut) Text_edit_LostFocus();
    return QDialog::eventFilter(watched, event);
}
