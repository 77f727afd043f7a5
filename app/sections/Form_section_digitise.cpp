/*
 * Runs the tool window for digitised section points and facets: it edits the shared point set and
 * digitising options, moves or deletes points, snaps them to drill holes and turns them into
 * graphic items. Controls are wired in build_controls and filled from shared state by load_form,
 * which must run again after a file read because the readers change only that state. Handlers
 * write back to DigitisingState and DigitisedPointSet, then ask the host to repaint. While
 * controls are being filled, a FillingScope makes the guarded handlers return early, so that code
 * and user changes stay apart. Reading parses everything first and changes state afterwards;
 * saving either writes the points alone or writes a complete session that the sessions menu can
 * reopen.
 */
#include "app/sections/Form_section_digitise.h"

#include "app/scene/ModelState.h"
#include "app/modelfiles/OpenGL_binary_models_writer.h"
#include "app/sections/DigitisedDataFile.h"
#include "app/sections/DigitisedItems.h"
#include "app/sections/DigitisedPointEdits.h"
#include "app/sections/DrillholeSnapping.h"
#include "app/sections/FacetGrowth.h"
#include "app/sections/PointMoves.h"
#include "app/scene/SectionState.h"
#include "app/sections/SectionsHost.h"
#include "app/view3d/OpenGL_snap_drillholes.h"
#include "app/scene/WorldDisplay.h"
#include "base/BasicNumbers.h"
#include "base/FileBytes.h"
#include "common/foundation/Module_API_utilities.h"
#include "common/foundation/Module_QORVBUtils.h"
#include "common/foundation/Module_system_util.h"
#include "common/foundation/ProgramState.h"
#include "platform/UiServices.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cmath>
#include <filesystem>
#include <optional>

namespace sections {

namespace {

namespace fs = std::filesystem;

// Asked before deleting all points, before generating intercepts over existing points, and before
// reading a surface file over them.
constexpr const char* kDiscardQuestion = "Do you wish to discard the existing digitised data?";
// Pairs of caption and pattern separated by bars: the first pair lists the .3dp files, the second
// shows all files.
constexpr const char* kPointsFilter = "Digitised Section Data Files (*.3dp)|*.3dp|All files (*.*)|*.*";

// The QPointer turns null by itself when Qt destroys the window. That is how show_digitise_window
// knows it must build a new one, with no pointer to reset by hand.
QPointer<Form_section_digitise>& open_window() {
    static QPointer<Form_section_digitise> w;
    return w;
}

// True while code rather than the user is changing controls. Handlers that would store or act on a
// value test this first.
bool filling() { return program::state().controls_filling != program::kFalse; }

// Gives no value for text that is not a number and also for infinity or NaN, so callers can store
// the result without a further check.
std::optional<double> number_in(const QLineEdit* box) {
    const auto v = base::try_CDbl(box->text().toStdString());
    return v && std::isfinite(*v) ? v : std::nullopt;
}

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string text_of(const QLineEdit* box) { return box->text().toStdString(); }

// The mode is held as a float, as session files carry it, so the constant is cast to compare like
// with like.
bool surface_mode() { return digitising_state().digitise_action == static_cast<float>(kDigitiseSurface); }

// Converts each model coordinate by its own axis of the world display. It is passed as a callback
// to the move functions and to the file reader, which need display positions for the points they
// change.
std::array<double, 3> display_of(double x, double y, double z) {
    const view3d::WorldDisplay& w = view3d::world_display();
    return {view3d::display_coordinate(w, 0, x), view3d::display_coordinate(w, 1, y),
            view3d::display_coordinate(w, 2, z)};
}

// Builds the six values of a point: model x, y, z first, then the matching display x, y, z. Both
// halves are filled together so that they agree; generate_intercepts uses this for each point it
// makes.
DigitisedPoint point_at(double x, double y, double z) {
    const auto d = display_of(x, y, z);
    return {x, y, z, d[0], d[1], d[2]};
}

// An empty model path gives an empty folder, which the save dialog then treats as having no
// starting folder.
std::string folder_text(const std::string& model_path) {
    return model_path.empty() ? std::string() : fs::path(model_path).parent_path().string();
}

// Anything other than Yes counts as a refusal, which includes closing the box without an answer.
bool ask_yes(const std::string& question) {
    return platform::ui().message_box(question, platform::vbYesNo, "") == platform::vbYes;
}

} // namespace

// Gives nullptr when no window exists, so callers must test the result.
Form_section_digitise* digitise_window() { return open_window().data(); }

// Keeps a single window: an existing one is shown again with its contents, and a new one is built
// only when the pointer is null.
Form_section_digitise* show_digitise_window() {
    if (!open_window()) {
        open_window() = new Form_section_digitise;
        // Closing then destroys the window, which empties the pointer in open_window. Without this
        // a closed window would live on hidden and come back without load_form having run.
        open_window()->setAttribute(Qt::WA_DeleteOnClose);
    }
    open_window()->show();
    return open_window().data();
}

Form_section_digitise::Form_section_digitise(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("Form_section_digitise");
    setWindowTitle("Digitised Data");
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // The controls must exist before load_form writes to them. They are also connected by then,
    // which is why load_form guards its text changes.
    build_controls();
    load_form();
}

// The flag is cleared here as well as in closeEvent, because a window can be destroyed without
// ever receiving a close event.
Form_section_digitise::~Form_section_digitise() { section_windows().digitise_open = false; }

// Clears the flag at once, without waiting for the later destruction of the window.
void Form_section_digitise::closeEvent(QCloseEvent* event) {
    section_windows().digitise_open = false;
    QWidget::closeEvent(event);
}

// Creates the controls, lays them out and connects them last, so that the starting values set on
// the way run no handler. Object names repeat the member names.
void Form_section_digitise::build_controls() {
    auto line = [this](const char* name, const QString& text = {}) {
        auto* box = new QLineEdit(text, this);
        box->setObjectName(name);
        return box;
    };
    auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        return b;
    };
    auto check = [this](const char* name, const QString& caption) {
        auto* c = new QCheckBox(caption, this);
        c->setObjectName(name);
        return c;
    };
    // Starts at 0 when the range includes it, otherwise at the low end: -1 to 1 starts at 0, while
    // 1 to 1 starts at 1.
    auto bar = [this](const char* name, Qt::Orientation o, int lo, int hi) {
        auto* b = new QScrollBar(o, this);
        b->setObjectName(name);
        b->setRange(lo, hi);
        b->setValue(lo <= 0 && hi >= 0 ? 0 : lo);
        return b;
    };

    menu_bar = new QMenuBar(this);
    QMenu* file = menu_bar->addMenu("File");
    menu_save_digitised_data = file->addAction("Save digitised data");
    menu_read_digitised_data = file->addAction("Read Digitised Data");
    file->addSeparator();
    menu_read_drillhole_digitised_data = file->addAction("Read Drillhole Snapping File");
    menu_digitising_sessions = menu_bar->addMenu("Digitising sessions");
    // Hidden until load_digitising_list finds at least one session. The menu itself has no
    // visibility in the bar; its menuAction does.
    menu_digitising_sessions->menuAction()->setVisible(false);

    // Digitised points.
    Frame_coords = new QGroupBox("Digitised Points", this);
    // Point numbers start at 1, so the range does too. It grows with the point count in
    // update_selected_digitised_location_paper.
    VScroll_section_digitise = bar("VScroll_section_digitise", Qt::Vertical, 1, 1);
    VScroll_section_digitise->setValue(1);
    Text_x = line("Text_x"), Text_y = line("Text_y"), Text_z = line("Text_z"), Text_label = line("Text_label");
    auto* coords = new QGridLayout(Frame_coords);
    coords->addWidget(VScroll_section_digitise, 0, 0, 4, 1);
    coords->addWidget(new QLabel("X"), 0, 1), coords->addWidget(Text_x, 0, 2);
    coords->addWidget(new QLabel("Y"), 1, 1), coords->addWidget(Text_y, 1, 2);
    coords->addWidget(new QLabel("Z"), 2, 1), coords->addWidget(Text_z, 2, 2);
    coords->addWidget(Text_label, 3, 1, 1, 2);

    // Digitising options.
    auto* options = new QGroupBox("Digitising Options", this);
    Command_pause_digitising[0] = button("Command_pause_digitising_0", "Pause Digitising");
    Command_pause_digitising[1] = button("Command_pause_digitising_1", "Stop Digitising");
    Command_delete_all_points = button("Command_delete_all_points", "Delete All Points");
    Frame_point_mode = new QFrame(this);
    Frame_point_mode->setObjectName("Frame_point_mode");
    Command_section_delete_point = new QPushButton("Delete Current Point", Frame_point_mode);
    Command_section_delete_point->setObjectName("Command_section_delete_point");
    // Stays disabled until a valid point has been shown, and is disabled again by
    // clear_point_boxes.
    Command_section_delete_point->setEnabled(false);
    (new QHBoxLayout(Frame_point_mode))->addWidget(Command_section_delete_point);
    Command_delete_last_polygon = button("Command_delete_last_polygon", "Delete Last Polygon");
    Command_delete_last_polygon->setEnabled(false);
    Text_point_size = line("Text_point_size");
    Text_point_size->setToolTip("Size of point to use when displaying in the section");
    // Hidden but still created and connected: load_form fills it and Text_option_Change compares
    // against its pointer.
    Text_point_size->hide();
    Text_point_colour = button("Text_point_colour", "");
    Text_point_colour->setToolTip("Colour of point to use when displaying in the section");
    Text_point_colour->hide();
    Text_snap_distance = line("Text_snap_distance", "25");
    Text_snap_distance->setToolTip("Snapping distance around existing digitised points");
    auto* opt = new QGridLayout(options);
    opt->addWidget(Command_pause_digitising[0], 0, 0), opt->addWidget(Command_pause_digitising[1], 0, 1);
    opt->addWidget(Command_delete_all_points, 1, 0), opt->addWidget(Frame_point_mode, 1, 1);
    opt->addWidget(Command_delete_last_polygon, 2, 1);
    opt->addWidget(new QLabel("Snap Distance"), 3, 0), opt->addWidget(Text_snap_distance, 3, 1);
    opt->addWidget(Text_point_size, 4, 0), opt->addWidget(Text_point_colour, 4, 1);

    // Display options of the 3-D view.
    auto* frame1 = new QGroupBox("Orvelle Display options", this);
    Text_section_parent = line("Text_section_parent");
    Text_section_parent->setToolTip("Name to use as the parent when displaying data in the Orvelle (optional)");
    Text_section_name = line("Text_section_name");
    Text_section_name->setToolTip("Name to use for displaying the digitised data in the Orvelle");
    Text_Orvelle_point_size = line("Text_Orvelle_point_size", "0.025");
    Text_Orvelle_point_size->setToolTip("Size of point to use when displaying in the Orvelle");
    Text_Orvelle_point_colour = button("Text_Orvelle_point_colour", "");
    Text_Orvelle_point_colour->setToolTip("Colour of point to use when displaying in the Orvelle");
    Text_Orvelle_transparency = line("Text_Orvelle_transparency", "0.000");
    Text_Orvelle_transparency->setToolTip("Transparency of facet surface in Orvelle");
    Check_colour_by_elevation = check("Check_colour_by_elevation", "Colour by elevation");
    Text_min_elevation = line("Text_min_elevation"), Text_max_elevation = line("Text_max_elevation");
    Label_max_side_length = new QLabel("Max side length", this);
    Text_max_side_length = line("Text_max_side_length", "0");
    Check_close_at_edge = check("Check_close_at_edge", "Close surface at edge");
    Check_close_at_edge->hide();
    Text_edge_padding = line("Text_edge_padding");
    Text_edge_padding->hide();
    Command_display_facets[0] = button("Command_display_facets_0", "Add Points as Graphic Item to Orvelle");
    Command_display_facets[1] = button("Command_display_facets_1", "Add Facets as Graphic Item to Orvelle");
    Check_show_only_selected_intervals = check("Check_show_only_selected_intervals", "Display drillhole snapping traces");
    Check_show_only_selected_intervals_Orvelle = check("Check_show_only_selected_intervals_Orvelle", "Apply to Orvelle");
    Check_show_only_selected_intervals->hide();
    Check_show_only_selected_intervals_Orvelle->hide();
    auto* f1 = new QGridLayout(frame1);
    int r = 0;
    f1->addWidget(new QLabel("Parent Name"), r, 0), f1->addWidget(Text_section_parent, r++, 1, 1, 3);
    f1->addWidget(new QLabel("Item Name"), r, 0), f1->addWidget(Text_section_name, r++, 1, 1, 3);
    f1->addWidget(new QLabel("Point Size (cm)"), r, 0), f1->addWidget(Text_Orvelle_point_size, r, 1);
    f1->addWidget(new QLabel("Object Colour"), r, 2), f1->addWidget(Text_Orvelle_point_colour, r++, 3);
    f1->addWidget(new QLabel("Transparency"), r, 0), f1->addWidget(Text_Orvelle_transparency, r++, 1);
    f1->addWidget(Check_colour_by_elevation, r++, 0, 1, 2);
    f1->addWidget(new QLabel("Min elev"), r, 0), f1->addWidget(Text_min_elevation, r, 1);
    f1->addWidget(new QLabel("Max elev"), r, 2), f1->addWidget(Text_max_elevation, r++, 3);
    f1->addWidget(Label_max_side_length, r, 0), f1->addWidget(Text_max_side_length, r, 1);
    f1->addWidget(Check_close_at_edge, r, 2), f1->addWidget(Text_edge_padding, r++, 3);
    // Both buttons share one grid cell. load_form shows the first in point mode and the second in
    // surface mode, so they must never be visible together.
    f1->addWidget(Command_display_facets[0], r, 0, 1, 4), f1->addWidget(Command_display_facets[1], r++, 0, 1, 4);
    f1->addWidget(Check_show_only_selected_intervals, r, 0, 1, 2);
    f1->addWidget(Check_show_only_selected_intervals_Orvelle, r++, 2, 1, 2);

    // Moving the current point.
    auto* move = new QGroupBox("Move Current Point", this);
    // The three move bars work as step buttons rather than positions. They rest at 0, an arrow
    // takes them to -1 or 1, and the handler puts them back to 0 after the move.
    HScroll_x = bar("HScroll_x", Qt::Horizontal, -1, 1);
    HScroll_y = bar("HScroll_y", Qt::Horizontal, -1, 1);
    VScroll_z = bar("VScroll_z", Qt::Vertical, -1, 1);
    Text_step_distance = line("Text_step_distance", "25");
    Check_move_to_break = check("Check_move_to_break", "Move to next  break");
    // Enabled only while the current point belongs to a drill hole and a snapping field is chosen.
    Check_move_to_break->setEnabled(false);
    auto* mv = new QGridLayout(move);
    mv->addWidget(new QLabel("X"), 0, 0), mv->addWidget(HScroll_x, 0, 1);
    mv->addWidget(new QLabel("Y"), 1, 0), mv->addWidget(HScroll_y, 1, 1);
    mv->addWidget(VScroll_z, 0, 2, 3, 1);
    mv->addWidget(new QLabel("Step"), 2, 0), mv->addWidget(Text_step_distance, 2, 1);
    mv->addWidget(Check_move_to_break, 3, 0, 1, 3);

    // Drill-hole snapping.
    Frame_drillhole_snap_options = new QGroupBox("Drillhole snap options", this);
    Frame_drillhole_snap_options->setObjectName("Frame_drillhole_snap_options");
    Check_do_drillhole_snap = check("Check_do_drillhole_snap", "Snap digitised point to closest drillhole");
    Check_do_drillhole_snap_field = check("Check_do_drillhole_snap_field", "Snap to interval using field");
    Combo_drillhole_snap_field = new QComboBox(this);
    Combo_drillhole_snap_field->setObjectName("Combo_drillhole_snap_field");
    Combo_drillhole_snap_value = new QComboBox(this);
    Combo_drillhole_snap_value->setObjectName("Combo_drillhole_snap_value");
    Text_snap_value_colour = line("Text_snap_value_colour");
    Text_snap_value_colour->setReadOnly(true);
    Frame_snap_value = new QFrame(this);
    Combo_snap_value_operator = new QComboBox(Frame_snap_value);
    Combo_snap_value_operator->setObjectName("Combo_snap_value_operator");
    // The order matters, because the index is stored as snap_operator: 0 is ">=" and 1 is "<=".
    Combo_snap_value_operator->addItems({">=", "<="});
    Text_snap_value = new QLineEdit(Frame_snap_value);
    Text_snap_value->setObjectName("Text_snap_value");
    auto* sv = new QHBoxLayout(Frame_snap_value);
    sv->addWidget(new QLabel("Where field is")), sv->addWidget(Combo_snap_value_operator), sv->addWidget(Text_snap_value);
    // Shown only for a field without categories, where a threshold is used in place of a code from
    // the list.
    Frame_snap_value->hide();
    Combo_drillhole_snap_action = new QComboBox(this);
    Combo_drillhole_snap_action->setObjectName("Combo_drillhole_snap_action");
    // The stored snap_action is the index plus one, so these are 1, 2 and 3. Action 3 makes points
    // in pairs and is tested by number throughout this code, so new entries must not shift it.
    Combo_drillhole_snap_action->addItems({"Snap to top of interval", "Snap to bottom of interval", "Snap to top and bottom"});
    Text_default_separation = line("Text_default_separation", "5");
    Command_drillhole_generate_surface = button("Command_drillhole_generate_surface", "Generate intercepts automatically");
    auto* dh = new QGridLayout(Frame_drillhole_snap_options);
    // The row counter is reused for this grid and has to start again at the top.
    r = 0;
    dh->addWidget(Check_do_drillhole_snap, r++, 0, 1, 3);
    dh->addWidget(Check_do_drillhole_snap_field, r, 0), dh->addWidget(Combo_drillhole_snap_field, r++, 1, 1, 2);
    dh->addWidget(new QLabel("Where field is equal to"), r, 0), dh->addWidget(Combo_drillhole_snap_value, r, 1);
    dh->addWidget(Text_snap_value_colour, r++, 2);
    dh->addWidget(Frame_snap_value, r++, 0, 1, 3);
    dh->addWidget(new QLabel("Action"), r, 0), dh->addWidget(Combo_drillhole_snap_action, r++, 1, 1, 2);
    dh->addWidget(new QLabel("Default separation between points"), r, 0), dh->addWidget(Text_default_separation, r++, 1);
    dh->addWidget(Command_drillhole_generate_surface, r++, 0, 1, 3);
    Frame_drillhole_snap_options->hide();

    auto* left = new QVBoxLayout;
    left->addWidget(Frame_coords), left->addWidget(options), left->addWidget(move);
    auto* right = new QVBoxLayout;
    right->addWidget(frame1), right->addWidget(Frame_drillhole_snap_options), right->addStretch();
    auto* columns = new QHBoxLayout;
    columns->addLayout(left), columns->addLayout(right);
    auto* layout = new QVBoxLayout(this);
    // Set as the layout's menu bar so that it takes its own strip above the columns and does not
    // cover them.
    layout->setMenuBar(menu_bar);
    layout->addLayout(columns);

    connect(Command_pause_digitising[0], &QPushButton::clicked, this, [this] { Command_pause_digitising_Click(0); });
    connect(Command_pause_digitising[1], &QPushButton::clicked, this, [this] { Command_pause_digitising_Click(1); });
    connect(Command_delete_all_points, &QPushButton::clicked, this, &Form_section_digitise::Command_delete_all_points_Click);
    connect(Command_section_delete_point, &QPushButton::clicked, this,
            &Form_section_digitise::Command_section_delete_point_Click);
    connect(Command_delete_last_polygon, &QPushButton::clicked, this,
            &Form_section_digitise::Command_delete_last_polygon_Click);
    connect(VScroll_section_digitise, &QScrollBar::valueChanged, this,
            &Form_section_digitise::VScroll_section_digitise_Change);
    // One handler serves all these boxes, and the captured pointer tells it which option changed.
    // A box added here also needs a branch in Text_option_Change.
    for (QLineEdit* box : {Text_point_size, Text_Orvelle_point_size, Text_Orvelle_transparency, Text_snap_distance,
                           Text_step_distance, Text_default_separation, Text_snap_value})
        connect(box, &QLineEdit::textChanged, this, [this, box] { Text_option_Change(box); });
    for (QPushButton* box : {Text_point_colour, Text_Orvelle_point_colour})
        connect(box, &QPushButton::clicked, this, [this, box] { Text_colour_Click(box); });
    // The check boxes use clicked, which setChecked does not emit. fill_snapping_frame can
    // therefore set them from the stored state without running these handlers.
    connect(Check_do_drillhole_snap, &QCheckBox::clicked, this, &Form_section_digitise::Check_do_drillhole_snap_Click);
    connect(Check_do_drillhole_snap_field, &QCheckBox::clicked, this,
            &Form_section_digitise::Check_do_drillhole_snap_field_Click);
    connect(Check_show_only_selected_intervals, &QCheckBox::clicked, this,
            &Form_section_digitise::Check_show_only_selected_intervals_Click);
    connect(Check_show_only_selected_intervals_Orvelle, &QCheckBox::clicked, this,
            &Form_section_digitise::Check_show_only_selected_intervals_Orvelle_Click);
    // Unlike clicked, currentIndexChanged also fires when code changes the selection.
    // fill_snapping_frame relies on this to bring the dependent state and controls into line with
    // the stored choices.
    connect(Combo_drillhole_snap_field, &QComboBox::currentIndexChanged, this,
            &Form_section_digitise::Combo_drillhole_snap_field_Click);
    connect(Combo_drillhole_snap_value, &QComboBox::currentIndexChanged, this,
            &Form_section_digitise::Combo_drillhole_snap_value_Click);
    connect(Combo_snap_value_operator, &QComboBox::currentIndexChanged, this,
            &Form_section_digitise::Combo_snap_value_operator_Click);
    connect(Combo_drillhole_snap_action, &QComboBox::currentIndexChanged, this,
            &Form_section_digitise::Combo_drillhole_snap_action_Click);
    connect(Command_drillhole_generate_surface, &QPushButton::clicked, this,
            &Form_section_digitise::Command_drillhole_generate_surface_Click);
    // The number passed is the axis, 0 for X and 1 for Y. It also indexes the coordinate within a
    // point.
    connect(HScroll_x, &QScrollBar::valueChanged, this, [this] { HScroll_Change(0); });
    connect(HScroll_y, &QScrollBar::valueChanged, this, [this] { HScroll_Change(1); });
    connect(VScroll_z, &QScrollBar::valueChanged, this, &Form_section_digitise::VScroll_z_Change);
    connect(menu_save_digitised_data, &QAction::triggered, this, &Form_section_digitise::menu_save_digitised_data_Click);
    connect(menu_read_digitised_data, &QAction::triggered, this, &Form_section_digitise::menu_read_digitised_data_Click);
    connect(menu_read_drillhole_digitised_data, &QAction::triggered, this,
            &Form_section_digitise::menu_read_drillhole_digitised_data_Click);
    connect(Command_display_facets[0], &QPushButton::clicked, this, [this] { Command_display_facets_Click(0); });
    connect(Command_display_facets[1], &QPushButton::clicked, this, [this] { Command_display_facets_Click(1); });
}

// ---- helpers -------------------------------------------------------------------------

void Form_section_digitise::repaint_now() {
    // The host callback is optional; without one the call does nothing.
    if (sections_host().repaint_now)
        sections_host().repaint_now();
}

void Form_section_digitise::request_repaint_if_points() {
    // With no points there is nothing of this window's making to redraw, so option changes made on
    // an empty set cost no repaint.
    if (digitised_points().point_count() > 0 && sections_host().request_repaint)
        sections_host().request_repaint();
}

void Form_section_digitise::clear_point_boxes() {
    // Going back to the range 1 to 1 can change the bar's value. The scope keeps
    // VScroll_section_digitise_Change from trying to show a point because of it.
    program::FillingScope filling_scope;
    Text_x->clear(), Text_y->clear(), Text_z->clear(), Text_label->clear();
    VScroll_section_digitise->setRange(1, 1);
    VScroll_section_digitise->setValue(1);
    Frame_coords->setTitle("Digitised Points");
    Command_section_delete_point->setEnabled(false);
}

void Form_section_digitise::set_colour_box(QPushButton* box, std::int32_t colour) {
    // The number is kept as a property because Text_colour_Click needs it back as the starting
    // colour, and the style sheet holds it only as text.
    box->setProperty("colour", colour);
    // The colour is packed with red in the lowest byte, then green, then blue: 255 gives rgb(255,
    // 0, 0) and 65280 gives rgb(0, 255, 0).
    box->setStyleSheet(QString("background-color: rgb(%1, %2, %3)")
                           .arg(colour & 255)
                           .arg((colour >> 8) & 255)
                           .arg((colour >> 16) & 255));
}

// ---- showing points ------------------------------------------------------------------

void Form_section_digitise::update_selected_digitised_location_paper(std::int32_t n) {
    // Makes point n the current one and shows it in the boxes and on the scroll bar. Callers that
    // have just changed the set put selected_point to 0 first, so that even the same number counts
    // as a change and is repainted.
    DigitisedPointSet& set = digitised_points();
    const std::int32_t count = set.point_count();
    // Points are numbered from 1. A number outside the set leaves the boxes and the selection
    // alone, and only the title below is brought up to date.
    if (n >= 1 && n <= count) {
        // The range is widened before the value is set, because a scroll bar clamps its value:
        // with a maximum of 3, setting 5 would leave it at 3.
        if (VScroll_section_digitise->maximum() < count)
            VScroll_section_digitise->setMaximum(count);
        if (VScroll_section_digitise->value() != n) {
            // Setting the value fires the bar's handler, which calls this method. The scope makes
            // that inner call return.
            program::FillingScope filling_scope;
            VScroll_section_digitise->setValue(n);
        }
        // The range is narrowed only after the value is n. As n is within the count, the bar has
        // nothing to clamp and sends no further change.
        if (count < VScroll_section_digitise->maximum())
            VScroll_section_digitise->setMaximum(count);
        // Element 0 of the point arrays is not used for a point, so n is the index without
        // subtracting one.
        const auto& p = set.points[static_cast<std::size_t>(n)];
        Text_x->setText(q(base::Format(p[0], "0.0")));
        Text_y->setText(q(base::Format(p[1], "0.0")));
        Text_z->setText(q(base::Format(p[2], "0.0")));
        Text_label->setText(q(set.point_name[static_cast<std::size_t>(n)]));
        // The selection is stored before the repaint so that the drawing sees the new current
        // point. Showing the same point again skips the repaint.
        if (n != set.selected_point) {
            set.selected_point = n;
            repaint_now();
        }
        Command_section_delete_point->setEnabled(true);
        // Moving to a break needs both a hole to follow and a field whose values change along it.
        Check_move_to_break->setEnabled(set.hole_index[static_cast<std::size_t>(n)] >= 1 &&
                                        digitising_state().snap_field > 0);
    }
    Frame_coords->setTitle(count != 0 ? q("Digitised Point Count: " + base::Format(count, "0")) : "Digitised Points");
}

// Brings every part of the window into line with the shared state. It runs at construction and
// after each file read, and it also starts digitising again: a pause is lifted unless the surface
// is closed.
void Form_section_digitise::load_form() {
    DigitisingState& dig = digitising_state();
    DigitisedPointSet& set = digitised_points();
    // Here -1 means digitising is running; Stop Digitising sets it to 0.
    dig.digitising_active = -1;
    dig.digitising_paused = false;
    Command_pause_digitising[0]->setText("Pause Digitising");
    if (set.point_count() == 0) {
        set.selected_point = 0;
        clear_point_boxes();
        section_windows().section_cursor_shown = false;
    } else {
        VScroll_section_digitise->setMaximum(set.point_count());
        // The last point becomes the current one, so after a read the boxes show the end of the
        // data.
        update_selected_digitised_location_paper(set.point_count());
        section_windows().section_cursor_shown = true;
    }
    {
        // The boxes show rounded text, and the scope keeps that text from being stored. A snap
        // distance of 25.04 shows as 25.0; without the scope the handler would take 25.0 as a new
        // value.
        program::FillingScope filling_scope;
        // Written as a negated comparison so that NaN, which fails every comparison, is also set
        // to 0. The next statement caps the value at 1.
        if (!(dig.view_transparency >= 0.0f))
            dig.view_transparency = 0.0f;
        dig.view_transparency = std::min(dig.view_transparency, 1.0f);
        Text_point_size->setText(q(base::Format(dig.point_size, "0.000")));
        Text_snap_distance->setText(q(base::Format(dig.snap_distance, "0.0")));
        Text_Orvelle_point_size->setText(q(base::Format(dig.view_point_size, "0.000")));
        Text_Orvelle_transparency->setText(q(base::Format(dig.view_transparency, "0.000")));
        Text_step_distance->setText(q(base::Format(dig.step_distance, "0.0")));
        set_colour_box(Text_point_colour, dig.colour);
        set_colour_box(Text_Orvelle_point_colour, dig.view_point_colour);
    }
    const bool surface = surface_mode();
    Frame_point_mode->setVisible(!surface);
    // A closed surface takes no more facets, so the window starts paused. The shorter caption
    // works too, because the click handler tests only for "Pause Digitising" and treats anything
    // else as a request to resume.
    if (surface && set.face_count() > 0 && set.surface_closed == 1) {
        dig.digitising_paused = true;
        Command_pause_digitising[0]->setText("Resume");
    }
    fill_snapping_frame();
    // Closing at the edge applies only to surfaces built from top and bottom pairs, hence action
    // 3. It is set after the snapping frame is filled, since the action list's handler changes the
    // same check box.
    Check_close_at_edge->setVisible(surface && dig.snap_action == 3);
    Command_display_facets[0]->setVisible(!surface);
    Command_display_facets[1]->setVisible(surface);
    Label_max_side_length->setVisible(surface);
    Text_max_side_length->setVisible(surface);
    // The tree may not exist yet. base_index_ then keeps its value, and
    // Command_display_facets_Click looks the item up when it is needed.
    if (sections_host().tree && sections_host().tree())
        base_index_ = section_digitising_item(*sections_host().tree());
    load_digitising_list();
    section_windows().digitise_open = true;
}

void Form_section_digitise::fill_snapping_frame() {
    const OpenGL::DrillholeSnapSet& holes = OpenGL::drillhole_snap_set();
    DigitisingState& dig = digitising_state();
    // Snapping needs holes, fields and points together; if one is missing, the options and the
    // trace check boxes all go.
    if (holes.HoleCount < 1 || holes.FieldCount < 1 || holes.PointCount < 1) {
        Frame_drillhole_snap_options->hide();
        Check_show_only_selected_intervals->hide();
        Check_show_only_selected_intervals_Orvelle->hide();
        return;
    }
    {
        // Refilling a list runs no handler (a Qt list would report the clearing
        // and its first entry as choices, and the code list's handler would put
        // the stored code back to the first one); each list is left with nothing
        // chosen, so the selections below run the handlers with the stored values.
        program::FillingScope filling_scope;
        const QSignalBlocker quiet_fields(Combo_drillhole_snap_field);
        const QSignalBlocker quiet_codes(Combo_drillhole_snap_value);
        Combo_drillhole_snap_field->clear();
        // Field numbers start at 1 and stop at the size of the name table even if the count says
        // more. The number travels as item data, so the handler does not have to work it out from
        // the position.
        for (std::int32_t f = 1; f <= holes.FieldCount && f < OpenGL::DrillholeSnapSet::kFieldTableSize; ++f)
            Combo_drillhole_snap_field->addItem(q(holes.FieldNames[static_cast<std::size_t>(f)]), f);
        Combo_drillhole_snap_value->clear();
        // Codes are numbered from 1 as well. Each entry carries its colour as item data, or 0 when
        // the colour table is shorter than the value table.
        for (std::int32_t c = 1; c <= holes.CategoryCount && static_cast<std::size_t>(c) < holes.CategoryValues.size();
             ++c)
            Combo_drillhole_snap_value->addItem(
                q(holes.CategoryValues[static_cast<std::size_t>(c)].display_text()),
                static_cast<std::size_t>(c) < holes.CategoryColours.size() ? holes.CategoryColours[static_cast<std::size_t>(c)]
                                                                           : 0);
        Combo_drillhole_snap_field->setCurrentIndex(-1);
        Combo_drillhole_snap_value->setCurrentIndex(-1);
    }
    // Only the snapping options depend on a field to choose; the traces can still be switched on
    // without one.
    if (Combo_drillhole_snap_field->count() == 0) {
        Frame_drillhole_snap_options->hide();
        Check_show_only_selected_intervals->show();
        Check_show_only_selected_intervals_Orvelle->show();
        return;
    }
    Frame_drillhole_snap_options->show();
    Check_show_only_selected_intervals->show();
    Check_show_only_selected_intervals_Orvelle->show();
    Check_do_drillhole_snap->setChecked(dig.snap_to_hole);
    Check_do_drillhole_snap_field->setChecked(dig.snap_to_field);
    // A point snapped to a hole takes its plan position from the hole, so the X and Y bars are
    // disabled.
    HScroll_x->setEnabled(!dig.snap_to_hole);
    HScroll_y->setEnabled(!dig.snap_to_hole);
    auto select = [](QComboBox* combo, std::int32_t position) {
        // Stored positions start at 1 and list indexes at 0: position 2 selects index 1, while 0
        // or a position past the end selects nothing.
        combo->setCurrentIndex(position >= 1 && position <= combo->count() ? position - 1 : -1);
    };
    // These selections run the handlers. The field's handler sets snap_field, its category count
    // and the visibility of the threshold frame; the code's handler sets the colour.
    select(Combo_drillhole_snap_field, dig.snap_field_position);
    select(Combo_drillhole_snap_value, dig.snap_value);
    // The action is already in the shared state, so for a valid action the handler finds no switch
    // into or out of pairs and raises no refusal, even with points present.
    select(Combo_drillhole_snap_action, dig.snap_action);
    Text_default_separation->setText(q(base::Format(dig.snap_separation, "0.0")));
    Check_show_only_selected_intervals->setChecked(dig.snap_traces_shown);
    Check_show_only_selected_intervals_Orvelle->setChecked(dig.snap_apply_to_main);
    // Only 0 and 1 exist in the list, so any other stored number falls back to ">=".
    if (dig.snap_operator != 1)
        dig.snap_operator = 0;
    Combo_snap_value_operator->setCurrentIndex(dig.snap_operator);
    Text_snap_value->setText(q(base::CStr(dig.snap_threshold)));
}

// ---- pause, stop and deletions -------------------------------------------------------

void Form_section_digitise::Command_pause_digitising_Click(int index) {
    DigitisingState& dig = digitising_state();
    // Stopping marks digitising as ended before the window closes, and the close then destroys the
    // window.
    if (index == 1) {
        dig.digitising_active = 0;
        close();
        return;
    }
    // The caption itself is the state of this toggle. Changing the button's wording means changing
    // this test and the places that set the text together.
    if (Command_pause_digitising[0]->text() == "Pause Digitising") {
        dig.digitising_paused = true;
        Command_pause_digitising[0]->setText("Resume Digitising");
        return;
    }
    const DigitisedPointSet& set = digitised_points();
    // A closed surface stays paused: the return comes before the flags and caption are changed.
    if (surface_mode() && set.face_count() > 0 && set.surface_closed == 1) {
        platform::ui().message_box("You cannot add more facets to a closed surface", platform::vbOKOnly, "");
        return;
    }
    dig.digitising_active = -1;
    dig.digitising_paused = false;
    Command_pause_digitising[0]->setText("Pause Digitising");
}

void Form_section_digitise::Command_delete_all_points_Click() {
    if (!ask_yes(kDiscardQuestion))
        return;
    // The set is emptied before the boxes are cleared and the view is repainted, so the drawing
    // finds no points left.
    delete_all_points(digitised_points());
    clear_point_boxes();
    Check_move_to_break->setEnabled(false);
    repaint_now();
}

void Form_section_digitise::Command_section_delete_point_Click() {
    DigitisedPointSet& set = digitised_points();
    // No point is selected, so there is nothing to delete.
    if (set.selected_point < 1)
        return;
    // With action 3 the points belong in pairs, and the deletion is told so.
    delete_current_point(set, digitising_state().snap_action == 3);
    if (set.point_count() > 0) {
        const std::int32_t n = set.selected_point;
        // The deletion leaves its choice of current point in the set. Clearing it first makes the
        // update below treat that point as new and store it again.
        set.selected_point = 0;
        update_selected_digitised_location_paper(n);
    } else {
        clear_point_boxes();
    }
    repaint_now();
}

void Form_section_digitise::Command_delete_last_polygon_Click() {
    DigitisedPointSet& set = digitised_points();
    // Removing a facet may also remove points, even the last one, so both cases are handled below
    // and the current point is shown afresh.
    delete_last_facet(set);
    if (set.point_count() == 0) {
        clear_point_boxes();
    } else {
        const std::int32_t n = set.selected_point;
        set.selected_point = 0;
        update_selected_digitised_location_paper(n);
    }
    Command_delete_last_polygon->setEnabled(set.face_count() > 0);
    repaint_now();
}

void Form_section_digitise::VScroll_section_digitise_Change() {
    // The value was set by code that is already showing the point.
    if (filling())
        return;
    update_selected_digitised_location_paper(VScroll_section_digitise->value());
    VScroll_z->setEnabled(true);
}

// ---- options -------------------------------------------------------------------------

void Form_section_digitise::Text_option_Change(QLineEdit* box) {
    // The threshold box is let through during filling: its text is written in full by CStr and not
    // rounded, unlike the boxes filled by Format.
    if (filling() && box != Text_snap_value)
        return;
    // Half-typed text such as "-" or an empty box is ignored, and the last good value stays in
    // force.
    const auto v = number_in(box);
    if (!v)
        return;
    DigitisingState& dig = digitising_state();
    // Stores a value only if it is allowed and differs by more than the tolerance, and tells
    // whether it did. From 25, typing 25.0005 changes nothing while 25.01 is stored, so retyping
    // the same number causes no repaint.
    auto store = [&](float& field, bool ok, double tolerance = 0.001) {
        if (ok && std::fabs(*v - field) > tolerance) {
            field = static_cast<float>(*v);
            return true;
        }
        return false;
    };
    if (box == Text_point_size) {
        if (store(dig.point_size, *v > 0.0))
            request_repaint_if_points();
    } else if (box == Text_Orvelle_point_size) {
        if (store(dig.view_point_size, *v > 0.0))
            request_repaint_if_points();
    } else if (box == Text_Orvelle_transparency) {
        // Values outside 0 to 1 are not clamped here, just not stored.
        if (store(dig.view_transparency, *v >= 0.0 && *v <= 1.0))
            request_repaint_if_points();
    } else if (box == Text_snap_distance) {
        // The distances steer later picks and moves and do not alter what is drawn now, so no
        // repaint is asked for.
        store(dig.snap_distance, *v > 0.0);
    } else if (box == Text_step_distance) {
        store(dig.step_distance, *v > 0.0);
    } else if (box == Text_default_separation) {
        store(dig.snap_separation, *v > 0.0);
    } else if (box == Text_snap_value) {
        // Any finite number is a valid threshold, including zero and negatives. The tolerance is
        // ten times finer than for the other options.
        store(dig.snap_threshold, true, 0.0001);
    }
}

void Form_section_digitise::Text_colour_Click(QPushButton* box) {
    DigitisingState& dig = digitising_state();
    // A reference to the field for the clicked button, so one path serves both colours.
    std::int32_t& field = box == Text_point_colour ? dig.colour : dig.view_point_colour;
    const std::int32_t chosen = Module_system_util::choose_colour(box->property("colour").toInt());
    // A negative result means no colour was picked; the button and the stored colour stay as they
    // are.
    if (chosen < 0)
        return;
    set_colour_box(box, chosen);
    if (chosen != field) {
        field = chosen;
        request_repaint_if_points();
    }
}

// ---- drill-hole snapping -------------------------------------------------------------

void Form_section_digitise::Check_do_drillhole_snap_Click() {
    DigitisingState& dig = digitising_state();
    dig.snap_to_hole = Check_do_drillhole_snap->isChecked();
    // Moving a snapped point sideways would take it off its hole. HScroll_Change tests the same
    // flag as well.
    HScroll_x->setEnabled(!dig.snap_to_hole);
    HScroll_y->setEnabled(!dig.snap_to_hole);
}

void Form_section_digitise::Check_do_drillhole_snap_field_Click() {
    digitising_state().snap_to_field = Check_do_drillhole_snap_field->isChecked();
}

void Form_section_digitise::Check_show_only_selected_intervals_Click() {
    DigitisingState& dig = digitising_state();
    dig.snap_traces_shown = Check_show_only_selected_intervals->isChecked();
    // The two flags follow the one check box and must change together.
    dig.snap_holes_shown = dig.snap_traces_shown;
    // The traces matter to the picture only while snapping to holes is on.
    if (dig.snap_to_hole)
        repaint_now();
}

void Form_section_digitise::Check_show_only_selected_intervals_Orvelle_Click() {
    DigitisingState& dig = digitising_state();
    dig.snap_apply_to_main = Check_show_only_selected_intervals_Orvelle->isChecked();
    if (dig.snap_to_hole && dig.snap_traces_shown)
        repaint_now();
}

void Form_section_digitise::Combo_drillhole_snap_field_Click() {
    const int i = Combo_drillhole_snap_field->currentIndex();
    // No entry is chosen, so the stored field is kept.
    if (i < 0)
        return;
    DigitisingState& dig = digitising_state();
    const OpenGL::DrillholeSnapSet& holes = OpenGL::drillhole_snap_set();
    dig.snap_field_position = i + 1;
    dig.snap_field = Combo_drillhole_snap_field->itemData(i).toInt();
    // The number indexes a table of fixed size. One outside it counts as having no categories and
    // is treated as numeric.
    dig.snap_field_categories = dig.snap_field >= 0 && dig.snap_field < OpenGL::DrillholeSnapSet::kFieldTableSize
                                    ? holes.FieldCategoryCounts[static_cast<std::size_t>(dig.snap_field)]
                                    : 0;
    // A field with categories is matched by a code from the list; one without is compared with a
    // threshold, so the operator and value are shown for it.
    const bool numeric = dig.snap_field_categories < 1;
    Frame_snap_value->setVisible(numeric);
    if (numeric) {
        Combo_snap_value_operator->setCurrentIndex(dig.snap_operator == 1 ? 1 : 0);
        Text_snap_value->setText(q(base::CStr(dig.snap_threshold)));
    }
}

void Form_section_digitise::Combo_drillhole_snap_value_Click() {
    DigitisingState& dig = digitising_state();
    const int i = Combo_drillhole_snap_value->currentIndex();
    // Stored before the test below, so that a cleared list records 0 for no code. This is why
    // refilling the list has to be kept quiet: clearing it would wipe the stored choice.
    dig.snap_value = i + 1;
    if (i < 0)
        return;
    const std::int32_t colour = Combo_drillhole_snap_value->itemData(i).toInt();
    // 16777215 is the largest number that fits in three colour bytes. Anything outside the range
    // leaves the previous colour in place.
    if (colour >= 0 && colour <= 16777215) {
        dig.snap_value_colour = colour;
        Text_snap_value_colour->setStyleSheet(QString("background-color: rgb(%1, %2, %3)")
                                                  .arg(colour & 255)
                                                  .arg((colour >> 8) & 255)
                                                  .arg((colour >> 16) & 255));
    }
    // The code's text becomes the item name only if the user has not given one. Once filled, the
    // name does not follow later choices of code.
    if (Text_section_name->text().isEmpty())
        Text_section_name->setText(Combo_drillhole_snap_value->itemText(i));
}

void Form_section_digitise::Combo_snap_value_operator_Click() {
    const int i = Combo_snap_value_operator->currentIndex();
    if (i >= 0 && i != digitising_state().snap_operator)
        digitising_state().snap_operator = i;
}

void Form_section_digitise::Combo_drillhole_snap_action_Click() {
    const int i = Combo_drillhole_snap_action->currentIndex();
    // Done before the guard, so that the check box also follows selections made by code.
    Check_close_at_edge->setVisible(i == 2 && surface_mode());
    if (filling())
        return;
    DigitisingState& dig = digitising_state();
    // Pairs and single points cannot be mixed in one set, so crossing between action 3 and the
    // others is refused while points exist. With action 1 and four points, choosing index 2 shows
    // the message and puts the list back to index 0.
    const bool into_pairs = dig.snap_action != 3 && i == 2;
    const bool out_of_pairs = dig.snap_action == 3 && i != 2;
    if (digitised_points().point_count() > 0 && (into_pairs || out_of_pairs)) {
        platform::ui().message_box("You cannot change to this mode unless you delete all current digitised data",
                                   platform::vbOKOnly, "");
        // Putting the old choice back fires this handler again. The scope stops that inner call at
        // the guard, before it could judge or store anything.
        program::FillingScope filling_scope;
        Combo_drillhole_snap_action->setCurrentIndex(dig.snap_action >= 1 && dig.snap_action <= 3 ? dig.snap_action - 1
                                                                                                  : -1);
        Check_close_at_edge->setVisible(dig.snap_action == 3 && surface_mode());
        return;
    }
    // An empty selection is stored as 1, snapping to the top.
    dig.snap_action = i >= 0 ? i + 1 : 1;
}

void Form_section_digitise::Command_drillhole_generate_surface_Click() {
    DigitisingState& dig = digitising_state();
    DigitisedPointSet& set = digitised_points();
    // The options and the name are checked before any point is discarded.
    const std::string refusal = intercepts_refusal(dig, text_of(Text_section_name));
    // Answering No keeps the points. A refusal is reported only after a Yes, but still before
    // anything is deleted.
    if (set.point_count() > 0 && !ask_yes(kDiscardQuestion))
        return;
    if (!refusal.empty()) {
        platform::ui().message_box(refusal, platform::vbOKOnly, "");
        return;
    }
    delete_all_points(set);
    // Unset counts as snapping to the top of the interval.
    if (dig.snap_action == 0)
        dig.snap_action = 1;
    // Fills the emptied set using the holes, the options and the snap distance, and returns how
    // many points were added. point_at supplies both the model and the display position of each.
    const std::int32_t added =
        generate_intercepts(set, OpenGL::drillhole_snap_set(), dig, dig.snap_distance, point_at);
    if (added == 0) {
        platform::ui().message_box("No matching intercepts were found", platform::vbOKOnly, "");
        return;
    }
    // Clearing the selection guarantees that the update below repaints, which is the only repaint
    // on this path.
    set.selected_point = 0;
    update_selected_digitised_location_paper(set.point_count());
    std::string path;
    // Mode 1 works out its own path from the parent and item names, so the empty string only
    // receives the result. A failed save has already shown its message, and the points stay on
    // screen.
    save_digitised_data(1, path);
    load_digitising_list();
}

// ---- moving the current point --------------------------------------------------------

void Form_section_digitise::HScroll_Change(int axis) {
    QScrollBar* bar = axis == 0 ? HScroll_x : HScroll_y;
    const int v = bar->value();
    // Putting the bar back to 0 at the end fires this handler again, and this test ends that
    // second run.
    if (v == 0)
        return;
    DigitisedPointSet& set = digitised_points();
    // The flag is tested before the move, so a snapped point is not touched even if the bar
    // changes. Only a completed move updates the box and asks for a repaint.
    if (!digitising_state().snap_to_hole &&
        move_current_point_xy(set, axis, v, digitising_state().step_distance, display_of) == MoveResult::moved) {
        const auto& p = set.points[static_cast<std::size_t>(set.selected_point)];
        (axis == 0 ? Text_x : Text_y)->setText(q(base::Format(p[static_cast<std::size_t>(axis)], "0.0")));
        request_repaint_if_points();
    }
    // The bar returns to the middle whatever the outcome, so that the next click in either
    // direction is a change again.
    bar->setValue(0);
}

void Form_section_digitise::VScroll_z_Change() {
    const int v = VScroll_z->value();
    // Catches the run caused by the reset to 0 at the end of this method.
    if (v == 0)
        return;
    // The bar is off during the move because the question below runs its own event loop, in which
    // a further click could otherwise start a second move.
    VScroll_z->setEnabled(false);
    DigitisedPointSet& set = digitised_points();
    const DigitisingState& dig = digitising_state();
    // Collects how to move: the step, whether to jump to the next break, and whether the point is
    // half of a top and bottom pair.
    ZMoveOptions how;
    how.step = dig.step_distance;
    how.to_break = Check_move_to_break->isChecked();
    how.paired = dig.snap_action == 3;
    try {
        const MoveResult r = move_current_point_z(set, OpenGL::drillhole_snap_set(), dig, how, v, display_of);
        if (r == MoveResult::refused) {
            platform::ui().beep();
        } else if (r == MoveResult::invalid_hole) {
            // Dropping the identification detaches the point from its hole while keeping its
            // position. The number -1 fails the test for at least 1 that enables moving to a
            // break.
            if (platform::ui().message_box(
                    "The hole identification for this point is not valid. Do you wish to delete the identification?",
                    platform::vbYesNo, "") == platform::vbYes)
                set.hole_index[static_cast<std::size_t>(set.selected_point)] = -1;
        } else if (r == MoveResult::moved) {
            // All three boxes are written again, since a move along a hole that is not vertical
            // also changes X and Y.
            const auto& p = set.points[static_cast<std::size_t>(set.selected_point)];
            Text_x->setText(q(base::Format(p[0], "0.0")));
            Text_y->setText(q(base::Format(p[1], "0.0")));
            Text_z->setText(q(base::Format(p[2], "0.0")));
            request_repaint_if_points();
        }
    } catch (const std::exception&) {
        // A failed move ends silently; the point keeps what was changed.
    }
    // Reset while the bar is still off; the handler runs once more with 0 and returns.
    VScroll_z->setValue(0);
    VScroll_z->setEnabled(true);
}

// ---- files and sessions --------------------------------------------------------------

bool Form_section_digitise::save_digitised_data(std::int32_t force, std::string& path) {
    // With force 1 it writes a whole session under a path made from the names and returns that
    // path. Otherwise it writes only the points to the path given. Errors end as a message and
    // false, so callers need no handler of their own.
    const DigitisingState& dig = digitising_state();
    try {
        if (force == 1) {
            // The folder is the host's snapshot folder if there is one, then the session root,
            // then the current folder.
            std::string root = sections_host().snapshot_folder ? sections_host().snapshot_folder() : std::string();
            if (root.empty())
                root = sections_host().session_root ? sections_host().session_root() : std::string(".");
            const fs::path points = session_points_path(root, text_of(Text_section_parent), text_of(Text_section_name));
            DigitisingSession s;
            s.ItemName = text_of(Text_section_name);
            s.DigitisingMode = dig.digitise_action;
            s.PointSize = dig.point_size, s.PointColour = dig.colour, s.SnapDistance = dig.snap_distance;
            s.ViewPointSize = dig.view_point_size, s.ViewPointColour = dig.view_point_colour;
            s.ViewTransparency = dig.view_transparency;
            // The side length and padding are saved as typed, not as numbers, so that the boxes
            // can be restored exactly.
            s.MaxSideLength = text_of(Text_max_side_length);
            s.EdgePadding = text_of(Text_edge_padding);
            s.PickingFile = dig.snap_file_path;
            s.SnapToHole = dig.snap_to_hole ? 1 : 0, s.SnapToField = dig.snap_to_field ? 1 : 0;
            s.FieldPosition = dig.snap_field_position, s.FieldNumber = dig.snap_field;
            s.ValuePosition = dig.snap_value, s.ValueColour = dig.snap_value_colour;
            s.SnapAction = dig.snap_action, s.Separation = dig.snap_separation;
            s.SnapOperator = dig.snap_operator, s.SnapValue = dig.snap_threshold;
            s.ParentName = text_of(Text_section_parent);
            // The points and the settings needed to read them again, such as the mode, are written
            // together.
            write_session_files(points, s, digitised_points(), dig.digitise_action);
            path = points.string();
        } else {
            // Only the points go out here, so a later read has no new settings from this save to
            // go with them.
            base::write_file_atomic(Module_QORVBUtils::native_path(path),
                                    points_file_text(digitised_points(), dig.digitise_action));
        }
        return true;
    } catch (const std::exception& e) {
        platform::ui().message_box(std::string("An error occurred while writing the digitised data: ") + e.what(),
                                   platform::vbOKOnly, "");
        return false;
    }
}

// Copies a parsed session into the shared options. Most controls are not touched here; load_form
// shows the new values afterwards.
void Form_section_digitise::apply_session(const DigitisingSession& s) {
    DigitisingState& dig = digitising_state();
    program::FillingScope filling_scope;
    Text_section_name->setText(q(s.ItemName));
    dig.digitise_action = s.DigitisingMode;
    dig.point_size = s.PointSize, dig.colour = s.PointColour, dig.snap_distance = s.SnapDistance;
    // A session without view values leaves the current size, colour and transparency in place.
    if (s.HasViewValues)
        dig.view_point_size = s.ViewPointSize, dig.view_point_colour = s.ViewPointColour,
        dig.view_transparency = s.ViewTransparency;
    Text_max_side_length->setText(q(s.MaxSideLength));
    Text_edge_padding->setText(q(s.EdgePadding));
    // The hole file is read only when the session names one that is not already in use.
    if (!s.PickingFile.empty() && s.PickingFile != dig.snap_file_path) {
        const std::string found = Module_QORVBUtils::file_exists(s.PickingFile);
        if (!found.empty()) {
            std::int32_t ierr = 0;
            // The reader records the file as the one in use only after a good read.
            OpenGL::read_snap_drillholes(Module_QORVBUtils::native_path(s.PickingFile), ierr);
        } else {
            platform::ui().message_box("The digitising picking file does not exist: " + s.PickingFile,
                                       platform::vbOKOnly, "");
        }
    }
    // The snapping choices are set after the hole file has been read, because the category count
    // below must come from the new table.
    dig.snap_to_hole = s.SnapToHole != 0;
    dig.snap_to_field = s.SnapToField != 0;
    dig.snap_field_position = s.FieldPosition;
    dig.snap_field = s.FieldNumber;
    const OpenGL::DrillholeSnapSet& holes = OpenGL::drillhole_snap_set();
    // The field number comes from a file, so it is checked against the table size before it is
    // used as an index.
    dig.snap_field_categories = s.FieldNumber >= 0 && s.FieldNumber < OpenGL::DrillholeSnapSet::kFieldTableSize
                                    ? holes.FieldCategoryCounts[static_cast<std::size_t>(s.FieldNumber)]
                                    : 0;
    dig.snap_value = s.ValuePosition;
    dig.snap_value_colour = s.ValueColour;
    dig.snap_action = s.SnapAction;
    // A session without these values keeps the current separation, operator and threshold.
    if (s.HasSnapValues) {
        dig.snap_separation = s.Separation;
        dig.snap_operator = s.SnapOperator;
        dig.snap_threshold = s.SnapValue;
    }
    // A session with no parent name empties the box, so that a name left from earlier work is not
    // applied to this data.
    Text_section_parent->setText(q(s.HasParentName ? s.ParentName : std::string()));
}

// Loads a points file with the session file beside it, if there is one. Parsing comes first, so a
// damaged file ends in the message below with the current points and options untouched.
void Form_section_digitise::read_digitised_data_file(const std::string& path, bool discard_current) {
    try {
        const fs::path points_path = Module_QORVBUtils::native_path(path);
        const fs::path def = session_file_beside(points_path);
        std::optional<DigitisingSession> session;
        if (!def.empty())
            session = parse_session_file(base::read_file_text(def));
        // The mode decides how the points file is parsed, so the session's own mode is used in
        // place of the one now on screen.
        const float mode = session ? session->DigitisingMode : digitising_state().digitise_action;
        std::optional<PointsFile> file;
        std::string facets_missing;
        // Missing facets are caught apart from other faults: the session's settings are still
        // applied, while the current points are kept.
        try {
            file = parse_points_file(base::read_file_text(points_path), mode);
        } catch (const MissingFacets& e) {
            facets_missing = e.what();
        }
        // Both files were read whole and checked: only now does anything change.
        if (session)
            apply_session(*session);
        if (!file) {
            platform::ui().message_box(facets_missing, platform::vbOKOnly, "");
            return;
        }
        // Without the discard, the points from the file are added to those already present.
        if (discard_current)
            delete_all_points(digitised_points());
        // The display positions are worked out again from the model coordinates, using the world
        // display as it is now.
        apply_points_file(digitised_points(), *file, display_of);
        // Shows the new points and options, and also refreshes the sessions menu.
        load_form();
    } catch (const std::exception& e) {
        platform::ui().message_box(std::string("An error occurred while reading the digitised data: ") + e.what(),
                                   platform::vbOKOnly, "");
    }
}

void Form_section_digitise::load_digitising_list() {
    // deleteLater is needed because this can run inside the triggered signal of one of these very
    // actions: choosing a session reads it, and the read reloads this list. Deleting the action at
    // once would destroy the sender during its own signal.
    for (QAction* a : menu_digitising_file)
        menu_digitising_sessions->removeAction(a), a->deleteLater();
    menu_digitising_file.clear();
    const std::string root = sections_host().session_root ? sections_host().session_root() : std::string(".");
    // Replaces the shared list that menu_digitising_file_Click indexes, so the list and the menu
    // must be rebuilt together. An empty root means the current folder.
    digitising_sessions() = list_sessions(root.empty() ? fs::path(".") : fs::path(root));
    const auto& list = digitising_sessions();
    menu_digitising_sessions->menuAction()->setVisible(!list.empty());
    for (std::size_t i = 0; i < list.size(); ++i) {
        QAction* a = menu_digitising_sessions->addAction(q(session_caption(list[i])));
        // Captured by value, so each action keeps its own position in the list.
        const int index = static_cast<int>(i);
        connect(a, &QAction::triggered, this, [this, index] { menu_digitising_file_Click(index); });
        menu_digitising_file.push_back(a);
    }
}

void Form_section_digitise::menu_save_digitised_data_Click() {
    if (digitised_points().point_count() == 0) {
        platform::ui().message_box("There is no data to save", platform::vbOKOnly, "");
        return;
    }
    const std::string folder = folder_text(modelfiles::model_file_state().current_model_path);
    // The dialog starts in the open model's folder with a pattern as the name; without a model
    // only the pattern is given.
    std::string name = folder.empty() ? std::string("*.3dp") : (fs::path(folder) / "*.3dp").string();
    std::int32_t status = 0;
    Module_API_utilities::save_file_dialog(name, "3dp", kPointsFilter, "Select the digitised data file to create",
                                           status);
    if (status != 0)
        return;
    // A name that is already taken needs a Yes; any other answer ends the save with the file
    // unchanged.
    if (!Module_QORVBUtils::file_exists(name).empty() &&
        !ask_yes("That file already exists. Overwrite it?"))
        return;
    // The list is read again after a successful save only.
    if (save_digitised_data(0, name))
        load_digitising_list();
}

void Form_section_digitise::menu_read_digitised_data_Click() {
    std::string name = "*.3dp";
    std::int32_t status = 1;
    // The status starts at 1, so a dialog that does not set it counts as cancelled.
    Module_API_utilities::open_file_dialog(name, "*.3dp|*.3dp|All files (*.*)|*.*",
                                           "Select the digitised data file to read", false, status);
    if (status != 0 || name.empty() || Module_QORVBUtils::file_exists(name).empty())
        return;
    DigitisedPointSet& set = digitised_points();
    // The question is asked for the mode the file will be read in: its session's.
    float mode = digitising_state().digitise_action;
    // The session is parsed here only for its mode and parsed again by the actual read. If that
    // fails, the current mode decides which question is asked.
    try {
        const fs::path def = session_file_beside(Module_QORVBUtils::native_path(name));
        if (!def.empty())
            mode = parse_session_file(base::read_file_text(def)).DigitisingMode;
    } catch (const std::exception&) {
        // The read below reports the fault.
    }
    // The points to be discarded go only once the file was read whole.
    bool discard = false;
    // With no points there is nothing to lose, so no question is asked.
    if (set.point_count() > 0) {
        // Surface data replaces what is there and is never appended, so this is a plain yes or no.
        if (mode == static_cast<float>(kDigitiseSurface)) {
            if (!ask_yes(kDiscardQuestion))
                return;
            discard = true;
        } else {
            // Yes appends, No replaces the current points and Cancel reads nothing.
            const int answer = platform::ui().message_box(
                "Do you wish to append the data from the file to the existing digitised data?", platform::vbYesNoCancel, "");
            if (answer == platform::vbCancel)
                return;
            discard = answer == platform::vbNo;
        }
    }
    read_digitised_data_file(name, discard);
}

void Form_section_digitise::menu_read_drillhole_digitised_data_Click() {
    std::string name = "*.3dd";
    std::int32_t status = 1;
    Module_API_utilities::open_file_dialog(name, "*.3dd|*.3dd|All files (*.*)|*.*",
                                           "Select the drillhole digitised data file to read", false, status);
    if (status != 0 || Module_QORVBUtils::file_exists(name).empty())
        return;
    std::int32_t ierr = 0;
    OpenGL::read_snap_drillholes(Module_QORVBUtils::native_path(name), ierr);
    // The field and code lists have to be rebuilt from the new holes. load_form does that along
    // with the rest of the window.
    load_form();
}

void Form_section_digitise::menu_digitising_file_Click(int index) {
    const auto& list = digitising_sessions();
    // The index was fixed when the menu was built, so it is checked against the list as it stands
    // now.
    if (index < 0 || static_cast<std::size_t>(index) >= list.size())
        return;
    // A copy, not a reference: the read ends by rebuilding the sessions list, which would destroy
    // the string while it is still in use.
    const std::string path = list[static_cast<std::size_t>(index)].path;
    // The points on screen give way to the session's only when it was read.
    read_digitised_data_file(path, true);
}

// ---- digitised data as a graphic item ------------------------------------------------

void Form_section_digitise::Command_display_facets_Click(int index) {
    // Index 0 makes points and index 1 facets. The data is saved as a session first, then built
    // into the tree, and the open model is written last.
    DigitisingState& dig = digitising_state();
    const DigitisedPointSet& set = digitised_points();
    const std::string refusal = digitised_item_refusal(index, set, dig.digitise_action, text_of(Text_section_name));
    if (!refusal.empty()) {
        platform::ui().message_box(refusal, platform::vbOKOnly, "");
        return;
    }
    try {
        std::string path;
        // The graphic is made only from data that has been saved; a failure has already been
        // reported.
        if (!save_digitised_data(1, path))
            return;
        load_digitising_list();
        VBTreeView* tree = sections_host().tree ? sections_host().tree() : nullptr;
        VBTreeView* scratch = sections_host().scratch_tree ? sections_host().scratch_tree() : nullptr;
        // Without both trees there is nowhere to build the item, but the session saved above
        // remains.
        if (tree == nullptr || scratch == nullptr)
            return;
        // load_form may have run before the tree existed, so the parent item is looked up now.
        if (base_index_ < 1)
            base_index_ = section_digitising_item(*tree);
        DigitisedItemRequest request;
        request.index = index;
        request.item_name = text_of(Text_section_name);
        request.parent = text_of(Text_section_parent);
        request.point_size = dig.view_point_size;
        request.colour = dig.view_point_colour;
        request.transparency = dig.view_transparency;
        request.mesh.mode = dig.digitise_action;
        // Tells the mesh builder that points alternate as top and bottom pairs, the same test used
        // when moving and deleting.
        request.mesh.paired = dig.snap_action == 3;
        request.mesh.max_side_length = text_of(Text_max_side_length);
        request.mesh.close_at_edge = Check_close_at_edge->isChecked();
        request.mesh.colour_by_elevation = Check_colour_by_elevation->isChecked();
        request.mesh.min_elevation = text_of(Text_min_elevation);
        request.mesh.max_elevation = text_of(Text_max_elevation);
        const DigitisedItemResult result = make_digitised_item(*tree, *scratch, base_index_, set, request);
        // The limits come back as optional text and are written to the boxes only when supplied;
        // otherwise what the user typed stays.
        if (result.mesh.min_text)
            Text_min_elevation->setText(q(*result.mesh.min_text));
        if (result.mesh.max_text)
            Text_max_elevation->setText(q(*result.mesh.max_text));
        // A message ends the run here, before the repaint and before the model file is written.
        if (!result.message.empty()) {
            platform::ui().message_box(result.message, platform::vbOKOnly, "");
            return;
        }
        repaint_now();
        // The model file is rewritten only when a model is open, so that the new item is kept with
        // it.
        const std::string model = modelfiles::model_file_state().current_model_path;
        if (!model.empty())
            OpenGL_binary_models::write_binary_model(1, model, 0, *tree);
    } catch (const std::exception& e) {
        platform::ui().message_box(std::string("An error occurred while generating the graphics: ") + e.what(),
                                   platform::vbOKOnly, "");
    }
}

} // namespace sections
