// The interpretation feature editor: controls, loading, validation, unloading and
// the event handlers (see Form_3D_interp.h).
#include "app/interpretation/Form_3D_interp.h"
#include "common/foundation/UTIL_fonts.h"

#include <algorithm>

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>

#include <cmath>
#include <optional>
#include <vector>

#include "app/scene/Module_interpretation.h"
#include "app/scene/WorldDisplay.h"
#include "base/BasicNumbers.h"
#include "common/foundation/Module_system_util.h"
#include "common/foundation/ProgramState.h"
#include "common/foundation/UTIL_numeric.h"
#include "platform/UiServices.h"

namespace Form_3D_interp {

namespace {

// Degrees times this give radians, the unit std::sin and std::cos take, and kRadian converts back.
// For example, 90 * kDegree is about 1.5708.
constexpr double kDegree = 0.017453292;
constexpr double kRadian = 57.29577951;
// Marks a size, angle, property or offset that holds no value. Most tests compare against
// kUnsetLimit instead of this exact number: the marker lies far below -1e30, so rounding between
// float and double cannot make it look like a real value.
constexpr float kUnset = -1e32f;
constexpr double kUnsetLimit = -1e30;
constexpr int kTwipsPerPixel = 15;
// Row 0 is the heading, rows 1 to 8 take the fixed names in kGridNames, and rows 9 to 12 hold up
// to four properties the user names.
constexpr int kGridRows = 13;

// Layout numbers are in twips, 15 to the pixel. The integer division drops the remainder, so 9860
// twips become 657 pixels.
int px(int twips) { return twips / kTwipsPerPixel; }

// Holds the one open editor. The window deletes itself on closing, and a QPointer turns null when
// its object is destroyed, so no stale address can be read from here.
QPointer<Form_3D_interp>& editor_pointer() {
    static QPointer<Form_3D_interp> editor;
    return editor;
}

// Gives a reference to the shared current feature, not a copy: whatever load_interp, unload_interp
// or nudge assign through it changes the feature at once, even if the user later cancels.
InterpretationFeature& feature() { return Module_interpretation::current_feature(); }

void tell(const std::string& message) { platform::ui().message_box(message, platform::vbOKOnly, ""); }

std::string text_of(const QLineEdit* box) { return box->text().toStdString(); }
bool empty(const std::string& text) { return base::Trim(text).empty(); }
bool numeric(const std::string& text) { return base::IsNumeric(base::Trim(text)); }
// Turns text into a number without reporting bad text, which is why the check functions run
// numeric() over the fields before anything is stored.
double value(const std::string& text) { return base::Val(text); }
double value(const QLineEdit* box) { return value(text_of(box)); }
void set_text(QLineEdit* box, const std::string& text) { box->setText(QString::fromStdString(text)); }
std::string fmt(double v, const char* pattern) { return base::Format(v, pattern); }

// One typed field's checks, made in this order: empty, numeric, then its value
// against its range.
struct FieldCheck {
    enum class Range { any, positive, not_negative, within_limit };
    std::string text;
    std::string missing;      // shown for an empty text; "" lets an empty text fail as not numeric
    std::string not_numeric;
    Range range = Range::any;
    std::string out_of_range;
    double limit = 0.0;       // within_limit: the value must lie in -limit..limit (inclusive)
    bool optional = false;    // an empty text passes untested
};
using Range = FieldCheck::Range;

// The comparisons are written so that the accepted values are named: zero fails positive but
// passes not_negative, and a dip of exactly 180 passes within_limit with a limit of 180.
bool in_range(const FieldCheck& c, double v) {
    switch (c.range) {
    case Range::any: return true;
    case Range::positive: return v > 0;
    case Range::not_negative: return v >= 0;
    case Range::within_limit: return v >= -c.limit && v <= c.limit;
    }
    // Reached only if c.range holds something other than the four enumerators; such a field counts
    // as in range.
    return true;
}

// Checks the fields in order and shows the first failure's message; true when
// every field passes.
bool check_fields(const std::vector<FieldCheck>& checks) {
    // The comma expressions below show the message and then yield false, so the user sees one
    // message per attempt. Put fields in the order in which they should be reported.
    for (const FieldCheck& c : checks) {
        if (empty(c.text)) {
            // An optional blank skips both later tests. A blank with no missing message drops
            // through to the numeric test and is reported there with the not_numeric text.
            if (c.optional) continue;
            if (!c.missing.empty()) return tell(c.missing), false;
        }
        if (!numeric(c.text)) return tell(c.not_numeric), false;
        if (!in_range(c, value(c.text))) return tell(c.out_of_range), false;
    }
    return true;
}

// The position in this list is the FeatureType number that is stored and compared throughout: Line
// is 5, Cylinder/Cone 6, Plate/Dyke 7, Fault 10, Disk 13. Reordering it would change the meaning
// of stored features and put kDescriptions out of step.
const char* const kBodyTypes[] = {"Point", "Sphere", "Ellipsoid", "Box", "Prism", "Line", "Cylinder/Cone",
                                  "Plate/Dyke", "Edge", "Contact", "Fault", "Antiform", "Synform", "Disk"};
// The position is the stored LineStyle, 0 to 5. load_interp resets a number outside that range to
// 0, so a longer list needs that test widened as well.
const char* const kLineStyles[] = {"Solid", "Dotted", "Dashed", "Dash Dot", "Long Dot", "Long Dash"};
// Indexed by body type, in the same order and with the same 14 entries as kBodyTypes. load_interp
// reads it without a bounds check, relying on the combo box index.
const char* const kDescriptions[] = {
    "This feature is displayed as a single point of the specified colour at the selected location",
    "This feature is displayed as a sphere of the specified dimensions and style centred at the selected location",
    "This feature is displayed as an ellipsoidal body of the specified dimensions and style centred at the selected "
    "location",
    "This feature is displayed as a rectangular prism of the specified dimensions and style centred at the selected "
    "location",
    "This feature is displayed as a rectangular prism of the specified dimensions and style with the selected "
    "location being the location of the centre of the top of the body",
    "This feature is displayed as a line of the specified length and style with the selected location being the "
    "location of the start of the line",
    "This feature is displayed as a cylinder of the specified length and style with the selected location being the "
    "location of the centre of the cylinder with size specified by the Start width. The End Width is the width at "
    "the end of the cyliner. Either of the widths may be zero, but not both. Specify an eccentricity as a feature "
    "property.",
    "This feature is displayed as a rectangle of the specified length, down-dip depth extent and style with the "
    "selected location being the centre of the top edge of the body",
    "This feature is displayed as a directional indicator of a crosscutting boundary. The selected location being "
    "the centre of the edge.",
    "This feature is displayed as a directional indicator of a crosscutting boundary at the surface. The selected "
    "location being the centre of the contact.",
    "This feature is displayed as a directional indicator of a crosscutting boundary at the surface. The selected "
    "location being the centre of the contact. Set width=0 for a fault line, >0 for a fault plane.",
    "This feature is displayed as fold antiform in the specified direction. The selected location being the position "
    "of the central point of the fold. Specify Start Angle, End Angle and Eccentricity as feature properties.",
    "This feature is displayed as fold synform in the specified direction. The selected location being the position "
    "of the central point of the fold. Specify Start Angle, End Angle and Eccentricity as feature properties.",
    "This feature is displayed as an elliptical disk of the specified dimensions and style centred at the selected "
    "location",
};
// Entry r - 1 names grid row r, so Susceptability lands in row 4 and Chargeability in row 8. The
// validation, storing and rock type code address these rows by number.
const char* const kGridNames[] = {"Description", "Anomaly Class", "Author", "Susceptability (x10^-6 SI)",
                                  "Density (g/cc)", "Conductivity", "Resistivity (Ohm.m)", "Chargeability (mV/V)"};

// The strike, dip and length of the line from a start to an end point.
void line_from_end_points(InterpretationFeature& f, float x, float y, float z) {
    // East, North and Top of the feature must already hold the start point, because the offsets
    // are taken from them. An end 3 east, 4 north and 12 below the start gives a length of sqrt(9
    // + 16 + 144) = 13 and a horizontal run of 5. Width, Depth and Plunge are left alone.
    const float dx = x - static_cast<float>(f.East);
    const float dy = y - static_cast<float>(f.North);
    const float dz = z - static_cast<float>(f.Top);
    f.Length = std::sqrt(dx * dx + dy * dy + dz * dz);
    double north = dy;
    f.Strike = static_cast<float>(kRadian * UTIL::vector_angle(dx, north));
    const float h = std::sqrt(dx * dx + dy * dy);
    double across = h;
    // The angle is negated to match load_interp, which rebuilds the height change as -length *
    // sin(Dip): there a dip between 0 and 180 puts the end point below the start. Change one sign
    // and the other must follow.
    f.Dip = static_cast<float>(-kRadian * UTIL::vector_angle(dz, across));
}

} // namespace

// One set of callbacks shared by every editor window and created on first use. Any of them may be
// unset, so callers here test a hook before calling it.
EditorHooks& editor_hooks() {
    static EditorHooks hooks;
    return hooks;
}

Form_3D_interp* open_editor() { return editor_pointer().data(); }

// Opens an editor on the current feature in the mode the caller has put in state().mode. It
// returns null when the feature is refused, so the result needs a test before use.
Form_3D_interp* show_editor(QWidget* parent) {
    // unload_editor sets the mode to kClosed, so the requested mode is kept here and put back
    // afterwards. Without that the new window would not know which layout to show.
    const std::int32_t mode = state().mode;
    unload_editor();
    state().mode = mode;
    if (mode < kQuickDrillhole && has_vertex_list(feature().FeatureType)) {
        // The editor's body types have no vertex list: storing would lose it.
        tell("Imported polygon sets and fault bodies cannot be edited in the interpretation feature editor");
        state().mode = kClosed;
        return nullptr;
    }
    auto* editor = new Form_3D_interp(parent);
    // Registered before Form_Load runs, so open_editor already finds the window while its controls
    // are being filled.
    editor_pointer() = editor;
    editor->Form_Load();
    editor->show();
    editor->raise();
    return editor;
}

// Closes the open editor, if there is one, without storing its boxes. With no editor open it still
// resets the mode to kClosed.
void unload_editor() {
    if (Form_3D_interp* editor = open_editor()) {
        // Forgotten before close(): the object may live on until its deletion is carried out, and
        // open_editor must not hand out a window that is going away.
        editor_pointer() = nullptr;
        editor->close();
    }
    state().mode = kClosed;
}

Form_3D_interp::Form_3D_interp(QWidget* parent) : QWidget(parent, Qt::Window | Qt::Dialog) {
    // Qt deletes the window after an accepted close, so nobody else may delete it or keep a plain
    // pointer to it. Merely hiding it, as menu_save_new_item_Click does, does not destroy it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("3D Model Interpretion");
    setFixedSize(px(9860), px(9690));
    setFont(UTIL::bold_arial(8.5));
    // The order matters: build_quick_def copies tool tips from Text_Dip, Text_Strike and
    // Text_Plunge, which build_controls creates.
    build_controls();
    build_quick_def();
}

Form_3D_interp::~Form_3D_interp() {
    // The test protects a successor: show_editor may have registered a new window before this one
    // is finally destroyed, and that entry must stay.
    if (editor_pointer() == this) editor_pointer() = nullptr;
}

// Positions are relative to the parent widget. The four numbers are converted one by one, so
// rounding can leave neighbouring edges a pixel apart.
void Form_3D_interp::place(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(px(left), px(top), px(width), px(height));
}

QLineEdit* Form_3D_interp::box(QWidget* parent, int left, int top, int width) {
    auto* b = new QLineEdit(parent);
    place(b, left, top, width);
    return b;
}

QLabel* Form_3D_interp::caption(QWidget* parent, const char* text, int left, int top, int width) {
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    // A width of zero or less asks for an estimate of 120 twips per byte of text plus 60: "Label"
    // gets 5 * 120 + 60 = 660 twips, or 44 pixels.
    const int w = width > 0 ? width : 120 * static_cast<int>(std::string(text).size()) + 60;
    // The 30 twips move the caption down 2 pixels, so a caption and a box given the same top line
    // up by their text.
    place(l, left, top + 30, w, 255);
    return l;
}

// Creates the menu bar and the two-page editor, and connects the handlers. Nothing is filled from
// the feature here: load_interp later sets texts, captions, visibility and the final height of the
// property frame and grid.
void Form_3D_interp::build_controls() {
    menu_bar = new QMenuBar(this);
    menu_save_new_item = menu_bar->addAction("Save as New Interpretation Item");
    menu_save_new_item->setEnabled(false);
    connect(menu_save_new_item, &QAction::triggered, this, [this] { menu_save_new_item_Click(); });
    // The menu bar's height depends on font and style, so it is asked for and then added to the
    // window height. The client area below the bar thus keeps its designed 646 pixels.
    const int menu_height = menu_bar->sizeHint().height();
    menu_bar->setGeometry(0, 0, width(), menu_height);
    setFixedSize(px(9860), px(9690) + menu_height);

    Frame_interpretation = new QFrame(this);
    // The frame fills the client area below the menu bar, whose height the window adds.
    Frame_interpretation->setGeometry(0, menu_height, px(9855), px(9675));
    Tab_feature = new QTabWidget(Frame_interpretation);
    place(Tab_feature, 0, 90, 9825, 8265);
    // These pages are created without a parent; addTab hands them to the tab widget, which then
    // owns them.
    auto* features = new QWidget;
    auto* labels = new QWidget;
    Tab_feature->addTab(features, "Feature Defintions");
    Tab_feature->addTab(labels, "Label Defintions");

    auto* item_frame = new QFrame(features);
    item_frame->setObjectName("Frame_interp_item");
    place(item_frame, 150, 60, 9405, 1665);
    caption(item_frame, "Type", 120, 150, 600);
    Combo_body_type = new QComboBox(item_frame);
    place(Combo_body_type, 750, 150, 3165, 330);
    for (const char* t : kBodyTypes) Combo_body_type->addItem(t);
    // activated fires on a choice by the user but not on setCurrentIndex, so Form_Load can select
    // the body type without setting off an extra load_interp.
    connect(Combo_body_type, qOverload<int>(&QComboBox::activated), this, [this](int) { Combo_body_type_Click(); });
    Check_line = new QCheckBox("Specify endpoints", item_frame);
    place(Check_line, 4350, 165, 1875, 285);
    Check_line->hide();
    // clicked, unlike toggled, does not fire when code changes the state, so the conversion in
    // Check_line_Click runs just for a user's click.
    connect(Check_line, &QCheckBox::clicked, this, [this] { Check_line_Click(); });
    caption(item_frame, "Line Style", 6300, 150, 1000);
    Combo_line_style = new QComboBox(item_frame);
    place(Combo_line_style, 7350, 150, 1845, 330);
    for (const char* s : kLineStyles) Combo_line_style->addItem(s);
    caption(item_frame, "Label", 120, 630, 600);
    Text_label = box(item_frame, 750, 630, 8445);
    // textEdited reports typing and not setText, so filling the label box from the feature does
    // not rewrite the description.
    connect(Text_label, &QLineEdit::textEdited, this, [this] { Text_label_Change(); });
    caption(item_frame, "East", 120, 1080, 600);
    Text_east = box(item_frame, 750, 1080, 1995);
    caption(item_frame, "North", 3420, 1080, 640);
    Text_north = box(item_frame, 4080, 1080, 1965);
    caption(item_frame, "Top", 6780, 1080, 500);
    Text_top = box(item_frame, 7320, 1080, 1575);

    // Makes a spinner out of a scroll bar: it rests at 0 and one click on an arrow takes it to -1
    // or 1. nudge reads that as the direction and returns the bar to 0, since a bar left at its
    // end could not step the same way again.
    const auto nudge_bar = [this](QWidget* parent, Qt::Orientation o, int left, int top, int width) {
        auto* bar = new QScrollBar(o, parent);
        bar->setRange(-1, 1);
        bar->setValue(0);
        bar->setPageStep(1);
        place(bar, left, top, width, 285);
        return bar;
    };
    // The index is the bar number nudge switches on: 0 East, 1 North, 2 Top, 3 along the strike, 4
    // Dip, 5 Strike, 6 Plunge. The horizontal bar is passed as 7.
    VScroll_up_down[0] = nudge_bar(item_frame, Qt::Vertical, 2760, 1080, 225);
    VScroll_up_down[1] = nudge_bar(item_frame, Qt::Vertical, 6075, 1080, 225);
    VScroll_up_down[2] = nudge_bar(item_frame, Qt::Vertical, 8910, 1080, 225);

    Frame_properties = new QFrame(features);
    Frame_properties->setObjectName("Frame_properties");
    place(Frame_properties, 150, 1680, 9405, 1335);
    Label_Length = caption(Frame_properties, "Length", 120, 150, 1300);
    Text_Length = box(Frame_properties, 1470, 150, 1425);
    Label_Width = caption(Frame_properties, "Width", 3000, 150, 1300);
    Text_Width = box(Frame_properties, 4350, 150, 1425);
    Label_Depth = caption(Frame_properties, "Depth", 6300, 150, 1400);
    Text_Depth = box(Frame_properties, 7740, 150, 1425);
    Label_Dip = caption(Frame_properties, "Dip", 120, 540, 1300);
    Text_Dip = box(Frame_properties, 1470, 540, 1185);
    Text_Dip->setToolTip("Dip is measured in degrees clockwise from horizontal looking along strike");
    Label_Strike = caption(Frame_properties, "Strike", 3000, 540, 1300);
    Text_Strike = box(Frame_properties, 4350, 540, 1185);
    Text_Strike->setToolTip("Strike is measured in degrees clockwise from due north");
    Label_Plunge = caption(Frame_properties, "Plunge", 6990, 540, 740);
    Text_Plunge = box(Frame_properties, 7740, 540, 1185);
    Text_Plunge->setToolTip("Plunge is measured in degrees");
    VScroll_up_down[4] = nudge_bar(Frame_properties, Qt::Vertical, 2670, 540, 225);
    VScroll_up_down[5] = nudge_bar(Frame_properties, Qt::Vertical, 5550, 540, 225);
    HScroll_left_right = nudge_bar(Frame_properties, Qt::Horizontal, 5820, 540, 345);
    VScroll_up_down[3] = nudge_bar(Frame_properties, Qt::Vertical, 6180, 540, 225);
    VScroll_up_down[6] = nudge_bar(Frame_properties, Qt::Vertical, 8940, 540, 225);
    Label_Shell_Thickness = caption(Frame_properties, "Shell Thickness", 120, 960, 1300);
    Text_Shell_Thickness = box(Frame_properties, 1470, 960, 1185);
    Text_Shell_Thickness->setToolTip("The thickness of the sheel to use when creating hollow bodies");
    Label_maxTriangleSize = caption(Frame_properties, "Max Triangle SIze", 2730, 960, 1600);
    Text_max_triangle_size = box(Frame_properties, 4350, 960, 585);
    Text_max_triangle_size->setToolTip("The maximum side length used to tesselate the object (0=no triangulation)");
    // Takes the same place in the row as the Max Triangle SIze pair above. load_interp shows one
    // pair and hides the other, according to the body type.
    Label_end_thickness = caption(Frame_properties, "End Thickness", 2730, 960, 1250);
    Text_end_thickness = box(Frame_properties, 4020, 960, 1095);
    Text_end_thickness->setToolTip("The thickness of of the end caps at eiach end of the hollow cylinder/drum");
    Label_end_thickness->hide();
    Text_end_thickness->hide();
    Label_num_sectors = caption(Frame_properties, "Num Sectors", 5300, 960, 1150);
    Text_num_sectors = box(Frame_properties, 6510, 960, 585);
    Text_num_sectors->setToolTip("The number of sectors used to draw the perimeter of the pipe");
    Label_num_segments = caption(Frame_properties, "Num Segments", 7200, 960, 1350);
    Text_num_segments = box(Frame_properties, 8580, 960, 585);
    Text_num_segments->setToolTip("The number of sections used to draw the length of the pipe");
    for (int k = 0; k < 7; ++k)
        connect(VScroll_up_down[static_cast<std::size_t>(k)], &QScrollBar::valueChanged, this, [this, k](int v) {
            // nudge puts the bar back to 0, which fires valueChanged again with 0. Without this
            // test the handler would answer its own reset.
            if (v != 0) nudge(k, v);
        });
    connect(HScroll_left_right, &QScrollBar::valueChanged, this, [this](int v) {
        if (v != 0) nudge(7, v);
    });
    // Return in one of these boxes stores and redraws right away, but just for an item already in
    // the list (index above 0). A new feature waits for Done.
    for (QLineEdit* b : {Text_east, Text_north, Text_top, Text_Length, Text_Width, Text_Depth, Text_Dip, Text_Strike,
                         Text_Plunge})
        connect(b, &QLineEdit::returnPressed, this, [this] {
            if (state().item_index > 0) Command_update_Click();
        });

    Grid_properties = new QTableWidget(kGridRows, 2, features);
    place(Grid_properties, 270, 2670, 9195, 3495);
    Grid_properties->horizontalHeader()->hide();
    Grid_properties->verticalHeader()->hide();
    // The grid never opens its own cell editor. Text_edit, Text_edit_multiline and the property
    // value boxes do the editing and write back through set_cell, which keeps custom handling per
    // row possible.
    Grid_properties->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid_properties->verticalHeader()->setDefaultSectionSize(px(255));
    Grid_properties->verticalHeader()->setMinimumSectionSize(px(225));
    Grid_properties->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int r = 0; r < kGridRows; ++r)
        for (int c = 0; c < 2; ++c) {
            // Every cell gets an item now because set_cell uses the item without a null test. Row
            // 0 and column 0 are shaded as headings.
            auto* item = new QTableWidgetItem;
            if (r == 0 || c == 0) item->setBackground(QColor(0xD4, 0xD0, 0xC8));
            Grid_properties->setItem(r, c, item);
        }
    connect(Grid_properties, &QTableWidget::cellClicked, this, [this](int r, int c) { Grid_properties_Click(r, c); });
    Text_edit = box(features, 4980, 1800, 1545);
    Text_edit->hide();
    Text_edit->installEventFilter(this);
    // editingFinished also fires when the box loses focus, including the loss caused by hiding it.
    // The visibility test therefore keeps Escape from storing the text and Text_edit_commit from
    // running twice.
    connect(Text_edit, &QLineEdit::editingFinished, this, [this] {
        if (Text_edit->isVisible()) Text_edit_commit();
    });
    Text_edit_multiline = new QPlainTextEdit(features);
    place(Text_edit_multiline, 270, 6180, 9195, 1635);
    Text_edit_multiline->hide();
    Text_edit_multiline->installEventFilter(this);

    Frame_rock_properties = new QGroupBox("Defined Rock Types", features);
    place(Frame_rock_properties, 270, 6180, 9195, 495);
    Combo_rock_name = new QComboBox(Frame_rock_properties);
    place(Combo_rock_name, 2040, 90, 4905, 330);
    Command_copy_properties = new QPushButton("Copy properties", Frame_rock_properties);
    place(Command_copy_properties, 7050, 90, 1995, 315);
    Command_copy_properties->setToolTip(
        "Click on this button to copy the rock type properties to the current interpretation feature");
    connect(Command_copy_properties, &QPushButton::clicked, this, [this] { Command_copy_properties_Click(); });
    Frame_rock_properties->hide();

    Frame_property_bounds = new QGroupBox("Property values", features);
    place(Frame_property_bounds, 270, 6660, 9195, 615);
    caption(Frame_property_bounds, "Value", 1400, 180, 600);
    // Slots 0 to 2 hold value, minimum and maximum of the chosen property; slots 3 to 5 hold the
    // three remanence numbers. Text_property_value_Change tells them apart by this index.
    Text_property_value[0] = box(Frame_property_bounds, 2100, 180, 1665);
    caption(Frame_property_bounds, "Min", 4000, 180, 500);
    Text_property_value[1] = box(Frame_property_bounds, 4590, 180, 1665);
    caption(Frame_property_bounds, "Max", 6700, 180, 500);
    Text_property_value[2] = box(Frame_property_bounds, 7290, 180, 1665);
    Frame_property_bounds->hide();
    Frame_remanence = new QGroupBox("Remanence", features);
    place(Frame_remanence, 270, 7200, 9195, 615);
    caption(Frame_remanence, "Rem J", 1400, 210, 650);
    Text_property_value[3] = box(Frame_remanence, 2100, 210, 1665);
    Text_property_value[3]->setToolTip("Remenent Intensity");
    caption(Frame_remanence, "Rem I", 4000, 210, 600);
    Text_property_value[4] = box(Frame_remanence, 4620, 210, 1665);
    Text_property_value[4]->setToolTip("Remenent Inclination");
    caption(Frame_remanence, "Rem D", 6600, 210, 650);
    Text_property_value[5] = box(Frame_remanence, 7290, 210, 1665);
    Text_property_value[5]->setToolTip("Remenent Declination");
    Frame_remanence->hide();
    // textChanged fires for setText too, so code that fills these boxes must hold filling_ set;
    // otherwise the displayed, rounded numbers would be written back as if typed.
    for (int i = 0; i < 6; ++i)
        connect(Text_property_value[static_cast<std::size_t>(i)], &QLineEdit::textChanged, this,
                [this, i] { Text_property_value_Change(i); });

    // caption adds 30 twips to the top it is given, and the subtraction cancels this, so the text
    // starts at exactly 1080.
    caption(labels, "Text Size (cm)", 1650, 1080 - 30, 1300);
    Text_label_size = box(labels, 3000, 1050, 1425);
    caption(labels, "Label Colour", 1650, 1605 - 30, 1300);
    Text_label_colour = box(labels, 3000, 1590, 1425);
    // The box is a colour swatch. Typing is blocked, and a mouse press caught by eventFilter opens
    // the colour picker.
    Text_label_colour->setReadOnly(true);
    Text_label_colour->installEventFilter(this);
    caption(labels, "Label Dip", 1650, 2430 - 30, 1300);
    Text_label_x_rot = box(labels, 3000, 2400, 1425);
    caption(labels, "Label Strike", 1650, 2970 - 30, 1300);
    Text_label_Y_rot = box(labels, 3000, 2910, 1425);
    caption(labels, "Label Plunge", 1650, 3480 - 30, 1300);
    Text_label_z_rot = box(labels, 3000, 3420, 1425);
    caption(labels, "X Offset", 4980, 2430 - 30, 1300);
    Text_label_x_offset = box(labels, 6330, 2400, 1425);
    caption(labels, "Y Offset", 4980, 2970 - 30, 1300);
    Text_label_y_offset = box(labels, 6330, 2910, 1425);
    caption(labels, "Z Offset", 5010, 3480 - 30, 1300);
    Text_label_z_offset = box(labels, 6330, 3420, 1425);

    Command_update = new QPushButton("Update", Frame_interpretation);
    place(Command_update, 8250, 8490, 1425, 315);
    Command_update->hide();
    connect(Command_update, &QPushButton::clicked, this, [this] { Command_update_Click(); });
    Command_cancel_interp = new QPushButton("Cancel", Frame_interpretation);
    place(Command_cancel_interp, 8250, 8865, 1425, 315);
    connect(Command_cancel_interp, &QPushButton::clicked, this, [this] { Command_cancel_interp_Click(); });
    Command_done_interp = new QPushButton("Done", Frame_interpretation);
    place(Command_done_interp, 8250, 9240, 1425, 315);
    connect(Command_done_interp, &QPushButton::clicked, this, [this] { Command_done_interp_Click(); });
    Label_description = new QLabel(Frame_interpretation);
    place(Label_description, 120, 8490, 7785, 1065);
    Label_description->setWordWrap(true);
    Label_description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The window font is bold and child widgets inherit it, so the explanatory text gets its own
    // copy with bold switched off.
    QFont description_font = font();
    description_font.setBold(false);
    description_font.setPointSizeF(10);
    Label_description->setFont(description_font);
}

// Builds the small form for quick drillholes and faults in a frame of its own, hidden until
// Form_Load picks a mode. Its boxes are separate from the full editor's, so each form has its own
// load, check and store functions.
void Form_3D_interp::build_quick_def() {
    Frame_quick_def = new QFrame(this);
    place(Frame_quick_def, 0, 0, 9975, 4845);
    Frame_quick_def->hide();
    QWidget* q = Frame_quick_def;
    caption(q, "Label", 120, 540, 700);
    Text_label_quick_def = box(q, 930, 540, 8505);
    caption(q, "East", 120, 990, 700);
    Text_east_quick_def = box(q, 930, 990, 2055);
    caption(q, "North", 3360, 990, 700);
    Text_north_quick_def = box(q, 4080, 990, 2055);
    caption(q, "Top", 6780, 990, 550);
    Text_top_quick_def = box(q, 7380, 990, 2055);
    caption(q, "Length", 120, 1650, 1300);
    Text_length_quick_def = box(q, 1560, 1650, 1425);
    Label_width_quick_def = caption(q, "Width", 3100, 1650, 1550);
    Text_width_quick_def = box(q, 4710, 1650, 1425);
    Label_thickness_quick_def = caption(q, "Thickness", 6800, 1650, 1150);
    Text_Depth_quick_def = box(q, 8010, 1650, 1425);
    caption(q, "Dip", 120, 2040, 1300);
    Text_dip_quick_def = box(q, 1560, 2040, 1425);
    Text_dip_quick_def->setToolTip(Text_Dip->toolTip());
    Label_strike_quick_def = caption(q, "Dip Direction", 3100, 2040, 1550);
    Text_strike_quick_def = box(q, 4710, 2040, 1425);
    Text_strike_quick_def->setToolTip(Text_Strike->toolTip());
    Label_plunge_quick_def = caption(q, "Plunge", 6800, 2040, 1150);
    Text_plunge_quick_def = box(q, 8010, 2040, 1425);
    Text_plunge_quick_def->setToolTip(Text_Plunge->toolTip());
    Check_dip_direction = new QCheckBox("Use strike angle for definition", q);
    place(Check_dip_direction, 3480, 2430, 2655, 285);
    // Where the face standing in for Arial is wider, the caption takes the room it needs.
    Check_dip_direction->resize(std::max(Check_dip_direction->width(), Check_dip_direction->sizeHint().width()),
                                Check_dip_direction->height());
    connect(Check_dip_direction, &QCheckBox::clicked, this, [this] { Check_dip_direction_Click(); });
    Command_update_quick_def = new QPushButton("Update", q);
    place(Command_update_quick_def, 7890, 3270, 1425, 315);
    connect(Command_update_quick_def, &QPushButton::clicked, this, [this] { Command_update_quick_def_Click(); });
    Command_cancel_quick_def = new QPushButton("Cancel", q);
    place(Command_cancel_quick_def, 7890, 3720, 1425, 315);
    // Cancel shares the full editor's handler, since leaving without storing is the same for both
    // forms.
    connect(Command_cancel_quick_def, &QPushButton::clicked, this, [this] { Command_cancel_interp_Click(); });
    Command_done_quick_def = new QPushButton("Done", q);
    place(Command_done_quick_def, 7890, 4140, 1425, 315);
    connect(Command_done_quick_def, &QPushButton::clicked, this, [this] { Command_done_quick_def_Click(); });
}

// A cell without an item reads as an empty string, so callers need no null test of their own.
std::string Form_3D_interp::cell(int row, int column) const {
    const QTableWidgetItem* item = Grid_properties->item(row, column);
    return item != nullptr ? item->text().toStdString() : std::string();
}

// Needs an existing item, which build_controls provides for rows 0 to 12 and columns 0 and 1.
void Form_3D_interp::set_cell(int row, int column, const std::string& text) {
    Grid_properties->item(row, column)->setText(QString::fromStdString(text));
}

// Body type 5 is the line. The tick alone is not enough: it stays set when the user switches to
// another body type, where the boxes mean sizes and angles again.
bool Form_3D_interp::end_point_mode() const {
    return Check_line->isChecked() && Combo_body_type->currentIndex() == 5;
}

void Form_3D_interp::show_swatch() {
    // The colour is packed with red in the lowest byte, then green, then blue. 0x0080FF therefore
    // shows as red 255, green 128, blue 0, not in the order of a web colour.
    const QColor colour(label_colour & 255, (label_colour >> 8) & 255, (label_colour >> 16) & 255);
    QPalette palette = Text_label_colour->palette();
    palette.setColor(QPalette::Base, colour);
    Text_label_colour->setPalette(palette);
}

// ---- loading ---------------------------------------------------------------------------

void Form_3D_interp::load_interp() {
    // Fills the full editor from the current feature. While filling_ is set, the change handlers
    // of the label and property value boxes return at once, so values put in here are not mistaken
    // for typing.
    filling_ = true;
    InterpretationFeature& f = feature();
    // The type comes from the combo box, not from the feature. A newly chosen type can so be laid
    // out before unload_interp stores it, and Form_Load has to set the combo box first. No
    // selection (-1) is treated as type 0.
    const int type = std::max(Combo_body_type->currentIndex(), 0);
    // The grid is wiped and rebuilt from the feature, user property names included. Cell text not
    // yet stored by unload_interp does not survive a reload.
    for (int r = 0; r < kGridRows; ++r)
        for (int c = 0; c < 2; ++c) set_cell(r, c, "");
    set_cell(0, 0, "Property");
    set_cell(0, 1, "Value");
    for (int r = 1; r <= 8; ++r) set_cell(r, 0, kGridNames[r - 1]);
    // set_body_parameter_mask takes its type from a feature and leaves its answer in shared module
    // state. A throwaway feature is used so the real one keeps its stored type.
    InterpretationFeature probe;
    probe.FeatureType = type;
    Module_interpretation::set_body_parameter_mask(probe);
    // Flags that say which boxes the type uses: 0 length, 1 width, 2 depth, 3 dip, 4 strike, 5
    // plunge. This is a reference to shared state, so a later call for another type changes what
    // it shows.
    const auto& mask = Module_interpretation::state().body_parameter_mask;
    Check_line->setVisible(type == 5);
    Label_description->setText(kDescriptions[type]);
    // An unset thickness of a plate is made 0 in the feature itself, so the box shows 0.000. A
    // zero thickness is accepted for this type by check_validity.
    if (type == 7 && f.Depth <= kUnsetLimit) f.Depth = 0;
    // These types use the row with the shell thickness and tessellation boxes.
    const bool third_row = type == 1 || type == 2 || type == 3 || type == 4 || type == 6 || type == 7;
    // The third row starts at 960 twips, so a height of 945 clips it off for the other types
    // without hiding its widgets one by one.
    const int frame_height = third_row ? 1395 : 945;
    // The two heights are paired so the grid's lower edge stays put: 1680 + 1395 + 45 + 3045 and
    // 1680 + 945 + 45 + 3495 both come to 6165, just above the frames at 6180.
    const int grid_height = third_row ? 3045 : 3495;
    place(Frame_properties, 150, 1680, 9405, frame_height);
    place(Grid_properties, 270, 1680 + frame_height + 45, 9195, grid_height);
    // The first column takes a third and the second the rest less 20 pixels: at 613 pixels wide
    // that is 204 and 389.
    const int column0 = static_cast<int>(std::lround(Grid_properties->width() / 3.0));
    Grid_properties->setColumnWidth(0, column0);
    Grid_properties->setColumnWidth(1, Grid_properties->width() - column0 - 20);
    Grid_properties->item(5, 1)->setBackground(Qt::white);
    Grid_properties->setCurrentCell(1, 0);

    const bool end_points = Check_line->isChecked() && type == 5;
    // The captions set here are more than decoration: check_validity reads them back to name the
    // box in its messages, so a changed caption changes the message too.
    const auto row = [](QLabel* label, QLineEdit* b, bool shown, const char* text) {
        label->setText(text);
        label->setVisible(shown);
        b->setVisible(shown);
    };
    // In end point mode the Length, Dip and Strike boxes are reused for the End X, End Y and End Z
    // coordinates. Code that reads these boxes must first ask end_point_mode what they mean.
    row(Label_Length, Text_Length, mask[0] != 0,
        end_points ? "End X" : type == 13 ? "Radius" : type == 1 ? "Diameter" : "Length");
    row(Label_Width, Text_Width, mask[1] != 0,
        type == 6 ? "Start Width" : (type == 7 || type == 10) ? "Depth extent" : type == 13 ? "Eccentricity" : "Width");
    row(Label_Depth, Text_Depth, mask[2] != 0,
        type == 6 ? "End Width" : (type == 7 || type == 13) ? "Thickness" : type < 8 ? "Depth" : "Tick Increment");
    row(Label_Dip, Text_Dip, mask[3] != 0, end_points ? "End Y" : "Dip");
    VScroll_up_down[4]->setVisible(mask[3] != 0);
    row(Label_Strike, Text_Strike, mask[4] != 0, end_points ? "End Z" : type == 5 ? "Dip Direction" : "Strike");
    // With an end point in the boxes there is no strike to turn or to move along, so the three
    // bars beside that box go away.
    const bool strike_bars = mask[4] != 0 && !end_points;
    VScroll_up_down[3]->setVisible(strike_bars);
    VScroll_up_down[5]->setVisible(strike_bars);
    HScroll_left_right->setVisible(strike_bars);
    row(Label_Plunge, Text_Plunge, mask[5] != 0, "Plunge");
    VScroll_up_down[6]->setVisible(mask[5] != 0);

    set_cell(1, 1, f.Description);
    set_cell(2, 1, std::to_string(f.AnomalyClass));
    set_cell(3, 1, f.Author);
    set_text(Text_east, fmt(f.East, "0.0"));
    set_text(Text_north, fmt(f.North, "0.0"));
    set_text(Text_top, fmt(f.Top, "0.0"));
    // An unset tessellation control means none: shown as 0.
    const auto control = [](float v) { return v > kUnsetLimit ? static_cast<double>(v) : 0.0; };
    if (type == 1 || type == 2 || type == 6) {
        set_text(Text_Shell_Thickness, fmt(control(f.shellThickness), "0.000"));
        if (type == 6) set_text(Text_end_thickness, fmt(control(f.endThickness), "0.000"));
        set_text(Text_num_sectors, std::to_string(f.numSectors));
        set_text(Text_num_segments, std::to_string(f.numSegments));
        Label_num_sectors->show();
        Text_num_sectors->show();
        Label_num_segments->show();
        Text_num_segments->show();
        Label_end_thickness->setVisible(type == 6);
        Text_end_thickness->setVisible(type == 6);
        Label_maxTriangleSize->hide();
        Text_max_triangle_size->hide();
    } else if (type == 3 || type == 4 || type == 7) {
        set_text(Text_Shell_Thickness, fmt(control(f.shellThickness), "0.000"));
        set_text(Text_max_triangle_size, fmt(control(f.maxTriangleSize), "0.00"));
        for (QWidget* w : std::initializer_list<QWidget*>{Label_end_thickness, Text_end_thickness, Label_num_sectors,
                                                          Text_num_sectors, Label_num_segments, Text_num_segments})
            w->hide();
        Label_maxTriangleSize->show();
        Text_max_triangle_size->show();
    }
    set_text(Text_label, f.Label);
    // An unset property shows as an empty cell, which unload_interp reads back as unset. A real 0
    // shows as 0.0, so the two stay distinct.
    const auto property_cell = [&](int r, float v, const char* pattern) {
        set_cell(r, 1, v == kUnset ? std::string() : fmt(v, pattern));
    };
    property_cell(4, f.Susceptibility, "0.0");
    property_cell(5, f.Density, "0.000");
    property_cell(8, f.Chargeability, "0.000");
    // Conductivity and resistivity are kept as reciprocals, and conductivity wins if it is set:
    // 0.004 gives a resistivity of 250. A zero gives 0 for its partner, which avoids dividing by
    // zero. The derived number is stored in the feature, not just displayed.
    if (f.Conductivity > kUnsetLimit) {
        f.Resistivity = f.Conductivity != 0.0f ? 1.0f / f.Conductivity : 0.0f;
    } else if (f.Resistivity > kUnsetLimit) {
        f.Conductivity = f.Resistivity != 0.0f ? 1.0f / f.Resistivity : 0.0f;
    }
    // After the step above both are set or neither is, so the two cells are filled together or
    // left blank together.
    if (f.Conductivity > kUnsetLimit || f.Resistivity > kUnsetLimit) {
        set_cell(6, 1, fmt(f.Conductivity, "0.000"));
        set_cell(7, 1, fmt(f.Resistivity, "0.000"));
    }
    // The property arrays are used from index 1, and number p belongs in grid row 8 + p, that is
    // rows 9 to 12. A slot without a name shows no value either.
    for (int p = 1; p <= 4; ++p) {
        const std::string name = base::Trim(f.PropertyName[static_cast<std::size_t>(p)]);
        if (!name.empty()) {
            set_cell(8 + p, 0, name);
            set_cell(8 + p, 1, base::Trim(f.PropertyValue[static_cast<std::size_t>(p)]));
        } else {
            set_cell(8 + p, 1, "");
        }
    }
    Grid_properties->setCurrentCell(1, 1);
    // The number is corrected in the feature as well, because the combo box has just six entries.
    if (f.LineStyle < 0 || f.LineStyle > 5) f.LineStyle = 0;
    Combo_line_style->setCurrentIndex(f.LineStyle);
    // Works the end point out from length, dip and strike, the reverse of line_from_end_points. A
    // length of 100 with dip 30 and strike 90 has a horizontal run of 86.6, so the end lies 86.6
    // east, 0 north and 50 below the start.
    if (end_points) {
        float east_step = 0, north_step = 0, down = 0;
        // Without a length the end point equals the start. Without a dip the line runs level, and
        // without a strike it runs due east.
        if (f.Length > kUnsetLimit) {
            const auto length = static_cast<float>(f.Length);
            float h = length;
            if (f.Dip > kUnsetLimit) {
                h = length * std::cos(f.Dip * static_cast<float>(kDegree));
                down = -length * std::sin(f.Dip * static_cast<float>(kDegree));
            }
            east_step = h;
            if (f.Strike > kUnsetLimit) {
                east_step = h * std::sin(f.Strike * static_cast<float>(kDegree));
                north_step = h * std::cos(f.Strike * static_cast<float>(kDegree));
            }
        }
        set_text(Text_Length, fmt(f.East + east_step, "0.0"));
        set_text(Text_Dip, fmt(f.North + north_step, "0.0"));
        set_text(Text_Strike, fmt(f.Top + down, "0.0"));
    } else {
        // A box the type does not use, or whose value is unset, keeps the text it had. Sizes typed
        // for one body type can so carry over when the user picks another.
        const auto size_box = [&](int flag, QLineEdit* b, double v, const char* pattern) {
            if (mask[static_cast<std::size_t>(flag)] != 0 && v > kUnset) set_text(b, fmt(v, pattern));
        };
        size_box(0, Text_Length, f.Length, "0.000");
        size_box(1, Text_Width, f.Width, "0.000");
        size_box(2, Text_Depth, f.Depth, "0.000");
        size_box(3, Text_Dip, f.Dip, "0.0");
        size_box(4, Text_Strike, f.Strike, "0.0");
        size_box(5, Text_Plunge, f.Plunge, "0.0");
    }
    // A negative colour stands for white, and it is replaced in the feature as well as in the
    // editor.
    if (f.LabelColour < 0) f.LabelColour = 0xFFFFFF;
    label_colour = f.LabelColour;
    show_swatch();
    // SettingsBlock is laid out as 0 text size, 1 to 3 label rotations, 4 to 6 label offsets, 7 to
    // 9 remanence, and 10 to 29 property bounds. unload_interp writes the same positions.
    set_text(Text_label_size, fmt(f.SettingsBlock[0], "0.0"));
    set_text(Text_label_x_rot, fmt(f.SettingsBlock[1], "0.0"));
    set_text(Text_label_Y_rot, fmt(f.SettingsBlock[2], "0.0"));
    set_text(Text_label_z_rot, fmt(f.SettingsBlock[3], "0.0"));
    // The x offset speaks for all three: if it is unset the boxes are left blank, which
    // unload_interp turns back into an unset x offset.
    if (f.SettingsBlock[4] > kUnsetLimit) {
        set_text(Text_label_x_offset, fmt(f.SettingsBlock[4], "0.0"));
        set_text(Text_label_y_offset, fmt(f.SettingsBlock[5], "0.0"));
        set_text(Text_label_z_offset, fmt(f.SettingsBlock[6], "0.0"));
    } else {
        Text_label_x_offset->clear();
        Text_label_y_offset->clear();
        Text_label_z_offset->clear();
    }
    for (std::size_t i = 0; i < 3; ++i) remanence_values[i] = f.SettingsBlock[7 + i];
    // Each of the five properties has four consecutive numbers, with the minimum first and the
    // maximum second. Property 2 (Conductivity) thus has its maximum at 10 + 4 * 2 + 1 = 19. The
    // array is indexed the other way round, bound first and then property.
    for (std::size_t p = 0; p < 5; ++p)
        for (std::size_t k = 0; k < 4; ++k) property_bounds[k][p] = f.SettingsBlock[10 + 4 * p + k];
    filling_ = false;
}

// Fills the quick form from the feature without changing the feature. Form_Load calls it after
// presetting type, width and plunge, so those presets are what appears.
void Form_3D_interp::load_interp_quick_def() {
    const InterpretationFeature& f = feature();
    set_text(Text_label_quick_def, f.Label);
    set_text(Text_east_quick_def, fmt(f.East, "0.0"));
    set_text(Text_north_quick_def, fmt(f.North, "0.0"));
    set_text(Text_top_quick_def, fmt(f.Top, "0.0"));
    set_text(Text_length_quick_def, fmt(f.Length, "0.0"));
    set_text(Text_width_quick_def, fmt(f.Width, "0.000"));
    set_text(Text_dip_quick_def, fmt(f.Dip, "0.0"));
    set_text(Text_strike_quick_def, fmt(f.Strike, "0.0"));
    // Depth and plunge are asked for a fault plane alone; for a drillhole their boxes are hidden
    // and check_validity_quick_def leaves them out.
    const bool fault = state().mode == kQuickFault;
    if (fault) {
        set_text(Text_Depth_quick_def, fmt(f.Depth, "0.000"));
        set_text(Text_plunge_quick_def, fmt(f.Plunge, "0.0"));
    }
    Label_width_quick_def->setText(fault ? "Depth extent" : "Width");
    for (QWidget* w : std::initializer_list<QWidget*>{Label_thickness_quick_def, Text_Depth_quick_def,
                                                      Label_plunge_quick_def, Text_plunge_quick_def})
        w->setVisible(fault);
}

// ---- validation and unloading ---------------------------------------------------------

void Form_3D_interp::check_validity(std::int32_t& status) {
    // Checks the full editor's fields and, if they pass, stores them through unload_interp. The
    // failure status is set first so that each early return reports failure; a status of 0 means
    // the feature has already been changed. On failure the feature keeps its values.
    status = -1;
    const int type = Combo_body_type->currentIndex();
    // Returns nothing, which lets the checks below show a message and leave the function in one
    // statement.
    const auto fail = [&](const std::string& message) {
        tell(message);
        return;
    };
    if (empty(cell(1, 1))) return fail("No Description has been specified");
    if (empty(cell(3, 1))) return fail("No Author has been specified");
    const std::string anomaly = base::Trim(cell(2, 1));
    // A blank class is allowed and is stored as 0. Otherwise the number must be whole and fit 32
    // bits: 12.5 fails the floor comparison and 3000000000 the size test.
    if (!anomaly.empty() && (!numeric(anomaly) || std::fabs(value(anomaly)) > 2147483647.0 ||
                             value(anomaly) != std::floor(value(anomaly))))
        return fail("The Anomaly Class is not a whole number");
    if (!check_fields({
            {text_of(Text_east), "No East has been specified", "The East is not valid"},
            {text_of(Text_north), "No North has been specified", "The North is not valid"},
            {text_of(Text_top), "No Top Coord has been specified", "The Top is not valid"},
        }))
        return;
    // The blank second entry means that an empty box is reported as not valid instead of missing.
    // How the shell compares with the body's sizes is tested further down, once those sizes are
    // known to be numeric.
    if (type == 1 || type == 2 || type == 6) {
        std::vector<FieldCheck> third_row = {
            {text_of(Text_Shell_Thickness), "", "The shell thickness is not valid"},
            {text_of(Text_num_sectors), "", "The number of sectors is not valid", Range::not_negative,
             "The number of sectors cannot be negative"},
            {text_of(Text_num_segments), "", "The number of segments is not valid", Range::not_negative,
             "The number of segments cannot be negative"},
        };
        if (!check_fields(third_row)) return;
        // The counts are stored as 32-bit whole numbers.
        if (std::fabs(value(Text_num_sectors)) > 2147483647.0 || std::fabs(value(Text_num_segments)) > 2147483647.0)
            return fail("The number of sectors is not valid");
        if (type == 6 && !check_fields({{text_of(Text_end_thickness), "", "The end thickness is not valid"}}))
            return;
    } else if (type == 7) {
        if (!check_fields({
                {text_of(Text_Shell_Thickness), "", "The shell thickness is not valid"},
                {text_of(Text_max_triangle_size), "", "The tesselation split is not valid", Range::not_negative,
                 "The tesselation count cannot be negative"},
            }))
            return;
    }
    static const char* const kProperty[] = {"Susceptability", "Density", "Conductivity", "Resistivity",
                                            "Chargeability"};
    std::vector<FieldCheck> properties;
    // The five property cells may be blank, meaning unset; anything typed there must be a number
    // of zero or more. The names follow the order of grid rows 4 to 8.
    for (int r = 4; r <= 8; ++r) {
        const std::string name = kProperty[r - 4];
        FieldCheck c{cell(r, 1), "", "The " + name + " value is not numeric", Range::not_negative,
                     "The " + name + " value is not valid"};
        // Set after construction because the initialiser above stops before the limit, leaving
        // that and this flag at their defaults.
        c.optional = true;
        properties.push_back(std::move(c));
    }
    if (!check_fields(properties)) return;
    // The mask is worked out again for the type in the combo box, since it lives in shared state
    // and may have been set for another feature in the meantime.
    InterpretationFeature probe;
    probe.FeatureType = type;
    Module_interpretation::set_body_parameter_mask(probe);
    const auto& mask = Module_interpretation::state().body_parameter_mask;
    // In end point mode three of the boxes hold coordinates, for which positive sizes and angle
    // limits would be wrong. They are just checked for being numbers in the else branch.
    if (!end_point_mode()) {
        // A size or angle box, checked only when the body type uses it; its
        // messages name it by its caption for the body type.
        const auto sized = [&](int flag, QLineEdit* b, QLabel* label, Range range = Range::any, double limit = 0.0) {
            if (mask[static_cast<std::size_t>(flag)] == 0) return true;
            const std::string name = label->text().toStdString();
            FieldCheck c{text_of(b), "No " + name + " value has been specified", "The " + name + " value is not numeric",
                         range, "The " + name + " value is not valid", limit};
            return check_fields({c});
        };
        const double shell = value(Text_Shell_Thickness);
        if (!sized(0, Text_Length, Label_Length)) return;
        // Written as "not greater than zero", so zero and negative lengths are both refused.
        if (mask[0] != 0 && !(value(Text_Length) > 0))
            return fail("The" + Label_Length->text().toStdString() + " value is not positive");
        if (!sized(1, Text_Width, Label_Width)) return;
        if (mask[1] != 0) {
            // A cylinder may start at width 0, which makes a cone, so just a negative width is
            // refused. Type 10 is left out of the positive test below because a fault of width 0
            // is drawn as a line.
            if (type == 6 && value(Text_Width) < 0) return fail("The Start width cannot be negative");
            if (type != 6 && type != 10 && !(value(Text_Width) > 0))
                return fail("The " + Label_Width->text().toStdString() + " value is not positive");
        }
        if (!sized(2, Text_Depth, Label_Depth)) return;
        if (mask[2] != 0) {
            const double w = value(Text_Width), d = value(Text_Depth);
            // For a cylinder the Width and Depth boxes are the start and end widths. One may be 0
            // for a cone, not both, and a cone cannot be hollow.
            if (type == 6) {
                if (d < 0) return fail("The end width cannot be negative");
                if (w == 0 && d == 0) return fail("The start and end widths cannot both be zero");
                if (shell > 0 && (w == 0 || d == 0)) return fail("The shell thickness cannot be specified for cone style bodies");
                // The wall counts on both sides, so twice the shell must stay below either width.
                // With widths 10 and 4 a shell of 2 is refused (4 >= 4) while 1.9 passes.
                if (shell > 0 && (2 * shell >= w || 2 * shell >= d))
                    return fail("The shell thickness must be less than the half-width");
                const double end = value(Text_end_thickness);
                if (end < 0) return fail("The end thickness cannot be negative");
                // Both ends are capped, so the two caps together must be shorter than the body.
                // For a length of 100 an end thickness of 50 is refused and 49.9 passes.
                if (2 * end >= value(Text_Length)) return fail("The end thickness cannot be greater than half the length");
            } else if (type == 2) {
                if (shell >= w) return fail("The shell thickness must be less than the width");
                if (shell >= d) return fail("The shell thickness must be less than the depth");
            } else if (type == 7) {
                if (d < 0) return fail("The sheet thickness cannot be negative");
                const auto s = static_cast<float>(shell);
                // Half of each dimension must exceed the shell: a thickness of 4 with a shell of 2
                // fails because 2 > 2 is false. A shell of 0 skips the test, so a sheet of zero
                // thickness is still allowed.
                if (s > 0 && !(value(Text_Length) / 2 > s && w / 2 > s && d / 2 > s))
                    return fail("The shell thickness must be less than the half the smallest dimension");
            } else if (!(d > 0)) {
                return fail("The " + Label_Depth->text().toStdString() + " value is not positive");
            }
        }
        // The limits are inclusive and the same as those in nudge: 180 for dip, 360 for strike, 90
        // for plunge. Keep both places in step, or the arrows could reach angles that cannot be
        // stored.
        if (!sized(3, Text_Dip, Label_Dip, Range::within_limit, 180)) return;
        if (!sized(4, Text_Strike, Label_Strike, Range::within_limit, 360)) return;
        if (!sized(5, Text_Plunge, Label_Plunge, Range::within_limit, 90)) return;
    } else if (!check_fields({
                   {text_of(Text_Length), "No End X has been specified", "The End X value is not numeric"},
                   {text_of(Text_Dip), "No End Y value has been specified", "The End Y value is not numeric"},
                   {text_of(Text_Strike), "No End Z value has been specified", "The End Z value is not numeric"},
               })) {
        return;
    }
    std::vector<FieldCheck> label_page = {
        {text_of(Text_label_size), "", "The Label text size is not valid"},
        {text_of(Text_label_x_rot), "", "The Label x rotation is not valid"},
        {text_of(Text_label_Y_rot), "", "The Label y rotation is not valid"},
        {text_of(Text_label_z_rot), "", "The Label z rotation is not valid"},
    };
    // An x offset box holding no text at all leaves the offsets unchecked.
    if (!Text_label_x_offset->text().isEmpty()) {
        label_page.push_back({text_of(Text_label_x_offset), "", "The Label x offset is not valid"});
        label_page.push_back({text_of(Text_label_y_offset), "", "The Label y offset is not valid"});
        label_page.push_back({text_of(Text_label_z_offset), "", "The Label z offset is not valid"});
    }
    if (!check_fields(label_page)) return;
    // Storing comes last, after the final check, so a feature is never left half updated by a
    // rejected field.
    unload_interp();
    status = 0;
}

// The quick form's counterpart of check_validity, with the same contract: -1 until everything
// passes, then the fields are stored and the status becomes 0.
void Form_3D_interp::check_validity_quick_def(std::int32_t& status) {
    status = -1;
    if (empty(text_of(Text_label_quick_def))) return tell("No Name has been specified");
    // Fields are listed in the order they are reported. The width must be above zero, and dip and
    // strike have the full editor's limits of 180 and 360.
    std::vector<FieldCheck> checks = {
        {text_of(Text_east_quick_def), "No East has been specified", "The East is not valid"},
        {text_of(Text_north_quick_def), "No North has been specified", "The North is not valid"},
        {text_of(Text_top_quick_def), "No Top Coord has been specified", "The Top is not valid"},
        {text_of(Text_length_quick_def), "No Length has been specified", "The Length value is not numeric"},
        {text_of(Text_width_quick_def), "No Width value has been specified", "The Width value is not numeric",
         Range::positive, "The Width value is not positive"},
        {text_of(Text_dip_quick_def), "No Dip value has been specified", "The Dip value is not numeric",
         Range::within_limit, "The Dip value is not valid", 180},
        {text_of(Text_strike_quick_def), "No Strike value has been specified", "The Strike value is not numeric",
         Range::within_limit, "The Strike value is not valid", 360},
    };
    // The depth and plunge boxes are hidden for a drillhole, so checking them there would report
    // an error the user could not see or mend.
    if (state().mode == kQuickFault) {
        checks.push_back({text_of(Text_Depth_quick_def), "No Depth value has been specified",
                          "The Depth value is not numeric"});
        checks.push_back({text_of(Text_plunge_quick_def), "No Plunge value has been specified",
                          "The Plunge value is not numeric", Range::within_limit, "The Plunge value is not valid", 90});
    }
    if (!check_fields(checks)) return;
    unload_interp_quick_def();
    status = 0;
}

// Copies the full editor into the feature. It converts text without complaint, so it must run
// after the checks in check_validity. Afterwards load_interp redraws the boxes from what was
// stored.
void Form_3D_interp::unload_interp() {
    InterpretationFeature& f = feature();
    const int type = Combo_body_type->currentIndex();
    f.FeatureType = type;
    f.Description = cell(1, 1);
    f.AnomalyClass = empty(cell(2, 1)) ? 0 : base::CLng(value(cell(2, 1)));
    f.Author = cell(3, 1);
    f.East = value(Text_east);
    f.North = value(Text_north);
    f.Top = value(Text_top);
    if (type == 1 || type == 2 || type == 6) {
        f.shellThickness = static_cast<float>(value(Text_Shell_Thickness));
        if (type == 6) f.endThickness = static_cast<float>(value(Text_end_thickness));
        f.numSectors = base::CLng(value(Text_num_sectors));
        f.numSegments = base::CLng(value(Text_num_segments));
    } else if (type == 7) {
        f.shellThickness = static_cast<float>(value(Text_Shell_Thickness));
        f.maxTriangleSize = static_cast<float>(value(Text_max_triangle_size));
    }
    f.Label = base::Trim(text_of(Text_label));
    // A blank cell becomes the unset marker, not 0, so load_interp shows it blank again.
    const auto property = [&](int r) { return empty(cell(r, 1)) ? kUnset : static_cast<float>(value(cell(r, 1))); };
    f.Susceptibility = property(4);
    f.Density = property(5);
    f.Chargeability = property(8);
    // Decides which of the reciprocal pair the user changed by comparing each cell with the stored
    // number. A difference up to 0.01 counts as display rounding. With 0.5 and 2.0 stored, typing
    // 4 as resistivity leaves conductivity unchanged, so the second branch sets 4 and 0.25.
    const std::string conductivity = cell(6, 1), resistivity = cell(7, 1);
    if (!empty(conductivity) && std::fabs(value(conductivity) - f.Conductivity) > 0.01) {
        f.Conductivity = static_cast<float>(value(conductivity));
        f.Resistivity = f.Conductivity != 0.0f ? 1.0f / f.Conductivity : 0.0f;
    } else if (!empty(resistivity) && std::fabs(value(resistivity) - f.Resistivity) > 0.01) {
        f.Resistivity = static_cast<float>(value(resistivity));
        f.Conductivity = f.Resistivity != 0.0f ? 1.0f / f.Resistivity : 0.0f;
    } else if (empty(conductivity) || empty(resistivity)) {
        f.Conductivity = kUnset;
        f.Resistivity = kUnset;
    }
    for (int p = 1; p <= 4; ++p) {
        // A value without a name is dropped, since the name is what marks a row as used.
        const std::string name = base::Trim(cell(8 + p, 0));
        f.PropertyName[static_cast<std::size_t>(p)] = name;
        f.PropertyValue[static_cast<std::size_t>(p)] = name.empty() ? std::string() : base::Trim(cell(8 + p, 1));
    }
    f.LineStyle = Combo_line_style->currentIndex();
    // The boxes hold End X, End Y and End Z in this mode, and the start point they are measured
    // from was stored above. Moving this step before East, North and Top are set would measure
    // from the old start.
    if (end_point_mode()) {
        line_from_end_points(f, static_cast<float>(value(Text_Length)), static_cast<float>(value(Text_Dip)),
                             static_cast<float>(value(Text_Strike)));
    } else {
        InterpretationFeature probe;
        probe.FeatureType = type;
        Module_interpretation::set_body_parameter_mask(probe);
        const auto& mask = Module_interpretation::state().body_parameter_mask;
        // Sizes and angles the type does not use are marked unset, so numbers left in hidden boxes
        // are not stored with the feature.
        f.Length = mask[0] != 0 ? value(Text_Length) : kUnset;
        f.Width = mask[1] != 0 ? value(Text_Width) : kUnset;
        f.Depth = mask[2] != 0 ? value(Text_Depth) : kUnset;
        f.Dip = mask[3] != 0 ? static_cast<float>(value(Text_Dip)) : kUnset;
        f.Strike = mask[4] != 0 ? static_cast<float>(value(Text_Strike)) : kUnset;
        f.Plunge = mask[5] != 0 ? static_cast<float>(value(Text_Plunge)) : kUnset;
    }
    f.LabelColour = label_colour == 0xFFFFFF ? -1 : label_colour;
    f.SettingsBlock[0] = static_cast<float>(value(Text_label_size));
    f.SettingsBlock[1] = static_cast<float>(value(Text_label_x_rot));
    f.SettingsBlock[2] = static_cast<float>(value(Text_label_Y_rot));
    f.SettingsBlock[3] = static_cast<float>(value(Text_label_z_rot));
    // The counterpart of the test in load_interp: a blank x offset box is stored as an unset x
    // offset, with the y and z offsets at 0.
    if (!Text_label_x_offset->text().isEmpty()) {
        f.SettingsBlock[4] = static_cast<float>(value(Text_label_x_offset));
        f.SettingsBlock[5] = static_cast<float>(value(Text_label_y_offset));
        f.SettingsBlock[6] = static_cast<float>(value(Text_label_z_offset));
    } else {
        f.SettingsBlock[4] = kUnset;
        f.SettingsBlock[5] = 0.0f;
        f.SettingsBlock[6] = 0.0f;
    }
    for (std::size_t i = 0; i < 3; ++i) {
        // Unset remanence and bounds are turned into 0 before storing, in the editor's own copies
        // too.
        if (remanence_values[i] <= kUnsetLimit) remanence_values[i] = 0.0f;
        f.SettingsBlock[7 + i] = remanence_values[i];
    }
    for (std::size_t p = 0; p < 5; ++p)
        for (std::size_t k = 0; k < 4; ++k) {
            if (property_bounds[k][p] <= kUnsetLimit) property_bounds[k][p] = 0.0f;
            f.SettingsBlock[10 + 4 * p + k] = property_bounds[k][p];
        }
    // Redraws from the stored values, so the boxes show the numbers as rounded and the derived
    // ones, such as the reciprocal of a changed conductivity.
    load_interp();
}

// Stores the quick form. The type, and for a drillhole also the plunge, are not read from boxes;
// Form_Load has put them in the feature already.
void Form_3D_interp::unload_interp_quick_def() {
    InterpretationFeature& f = feature();
    f.Label = base::Trim(text_of(Text_label_quick_def));
    f.East = value(Text_east_quick_def);
    f.North = value(Text_north_quick_def);
    f.Top = value(Text_top_quick_def);
    f.Length = value(Text_length_quick_def);
    f.Width = value(Text_width_quick_def);
    f.Dip = static_cast<float>(value(Text_dip_quick_def));
    // A drillhole's box holds its azimuth, which is stored as the strike unchanged. Depth and
    // plunge belong to the fault form, so the function ends here.
    if (state().mode != kQuickFault) {
        f.Strike = static_cast<float>(value(Text_strike_quick_def));
        return;
    }
    f.Depth = value(Text_Depth_quick_def);
    f.Plunge = static_cast<float>(value(Text_plunge_quick_def));
    // The box holds a strike if the tick is set and otherwise a dip direction, which lies 90
    // degrees clockwise of the strike. A typed 135 is stored as 45. No wrapping is done, so 30
    // becomes -60.
    const double typed = value(Text_strike_quick_def);
    f.Strike = static_cast<float>(Check_dip_direction->isChecked() ? typed : typed - 90.0);
}

// ---- handlers --------------------------------------------------------------------------

void Form_3D_interp::Form_Load() {
    InterpretationFeature& f = feature();
    // Modes below kQuickDrillhole use the full editor; the others switch the same window to the
    // quick form.
    if (state().mode < kQuickDrillhole) {
        Frame_quick_def->hide();
        Frame_interpretation->show();
        // The type is used as an index into 14 names and descriptions, so a number outside 0 to 13
        // becomes 0 (Point) before it reaches them.
        if (f.FeatureType < 0 || f.FeatureType > 13) f.FeatureType = 0;
        // Must come before load_interp, which takes the body type from this box.
        Combo_body_type->setCurrentIndex(f.FeatureType);
        load_interp();
        // The rock type list is optional. Without the hook, or with an empty list, the frame for
        // copying properties stays hidden.
        const std::vector<RockTypeProperties> rocks =
            editor_hooks().rock_types ? editor_hooks().rock_types() : std::vector<RockTypeProperties>{};
        if (!rocks.empty()) {
            for (const RockTypeProperties& r : rocks) Combo_rock_name->addItem(QString::fromStdString(r.name));
            // Starts with no rock chosen, so Command_copy_properties_Click does nothing until the
            // user picks one.
            Combo_rock_name->setCurrentIndex(-1);
            Frame_rock_properties->show();
        }
        // Updating and saving a copy make sense just for an item that already exists, which an
        // index above 0 marks. For a new feature Done does the adding.
        if (state().item_index > 0) {
            Command_update->show();
            menu_save_new_item->setEnabled(true);
        }
        return;
    }
    Frame_interpretation->hide();
    menu_bar->hide();
    Frame_quick_def->move(0, 0);
    Frame_quick_def->show();
    setFixedSize(px(9975), px(4845));
    // Type, width and plunge are overwritten with the presets of the chosen kind, whatever the
    // feature held before. This has to precede load_interp_quick_def, which copies them to the
    // boxes.
    if (state().mode == kQuickDrillhole) {
        setWindowTitle("Create Drillhole");
        f.FeatureType = 5;
        f.Width = 0.025;
        f.Plunge = 0;
        Label_strike_quick_def->setText("Azimuth");
        Check_dip_direction->hide();
    } else {
        setWindowTitle("Create Fault Plane");
        f.FeatureType = 7;
        f.Width = 100;
        f.Plunge = 0;
        Label_strike_quick_def->setText("Dip Direction");
        Check_dip_direction->show();
    }
    load_interp_quick_def();
}

// Common end of Done and Cancel: the result is 0 for done and -1 for cancelled, and it is set
// before the window closes so it is there for whoever looks once the editor is gone. The object
// deletes itself after close(), so nothing should use it after this call.
void Form_3D_interp::close_editor(std::int16_t dialog_result) {
    program::state().dialog_result = dialog_result;
    state().mode = kClosed;
    if (editor_pointer() == this) editor_pointer() = nullptr;
    close();
}

// Also covers closing by the window frame, which does not pass through close_editor. After
// close_editor it repeats the same assignments, which does no harm.
void Form_3D_interp::closeEvent(QCloseEvent* event) {
    state().mode = kClosed;
    if (editor_pointer() == this) editor_pointer() = nullptr;
    QWidget::closeEvent(event);
}

// check_validity has already stored the fields when it reports 0; the hook then acts on the item.
// A new feature, with an index not above 0, is stored but has no item to update yet.
void Form_3D_interp::Command_update_Click() {
    std::int32_t status = -1;
    check_validity(status);
    if (status != 0) return;
    if (state().item_index > 0 && editor_hooks().update_interpretation_feature)
        editor_hooks().update_interpretation_feature(state().item_index);
}

void Form_3D_interp::Command_done_interp_Click() {
    std::int32_t status = -1;
    check_validity(status);
    if (status != 0) return;
    // A negative index means the feature is not in the list yet, so it is added; otherwise the
    // existing item is updated. A failed check above returns earlier and leaves the window open
    // for correction.
    if (state().item_index < 0) {
        std::int32_t added = 0;
        if (editor_hooks().add_interpretation_feature) editor_hooks().add_interpretation_feature(state().item_index, added);
    } else if (editor_hooks().update_interpretation_feature) {
        editor_hooks().update_interpretation_feature(state().item_index);
    }
    close_editor(0);
}

// Closes without reading the boxes. Nothing is rolled back here: values that Update, nudge or
// load_interp have already written to the feature remain.
void Form_3D_interp::Command_cancel_interp_Click() { close_editor(-1); }

void Form_3D_interp::menu_save_new_item_Click() {
    std::int32_t status = -1;
    check_validity(status);
    if (status != 0) return;
    // The index is remembered and replaced by -1, the mark of a new item, so that the add hook
    // creates a second item instead of touching the current one.
    const std::int32_t remembered = state().item_index;
    state().item_index = -1;
    // The editor is out of sight during the add and comes back afterwards. hide() does not count
    // as closing, so the window is not deleted.
    hide();
    std::int32_t added = -1;
    if (editor_hooks().add_interpretation_feature) editor_hooks().add_interpretation_feature(state().item_index, added);
    show();
    // If nothing was added, or the hook left the index at -1, the editor goes back to the former
    // item. Otherwise it carries on with the new one.
    if (added < 0 || state().item_index == -1) state().item_index = remembered;
}

void Form_3D_interp::Command_update_quick_def_Click() {
    std::int32_t status = -1;
    check_validity_quick_def(status);
    if (status != 0) return;
    // The first Update adds the item. If the hook has set the index by then, the test below also
    // runs the update hook in the same click; later clicks just update.
    if (state().item_index == -1 && editor_hooks().add_interpretation_feature) {
        std::int32_t added = 0;
        editor_hooks().add_interpretation_feature(state().item_index, added);
    }
    if (state().item_index > 0 && editor_hooks().update_interpretation_feature)
        editor_hooks().update_interpretation_feature(state().item_index);
}

// Stores the quick form and closes with result 0. Unlike Command_done_interp_Click it calls no add
// or update hook itself.
void Form_3D_interp::Command_done_quick_def_Click() {
    std::int32_t status = -1;
    check_validity_quick_def(status);
    if (status != 0) return;
    close_editor(0);
}

void Form_3D_interp::Check_dip_direction_Click() {
    // The typed number stays as it is and just its meaning changes: 135 stands for a strike of 45
    // as a dip direction and for 135 as a strike. An existing item is therefore stored and redrawn
    // at once.
    Label_strike_quick_def->setText(Check_dip_direction->isChecked() ? "Strike" : "Dip Direction");
    if (state().item_index > 0) Command_update_quick_def_Click();
}

void Form_3D_interp::Check_line_Click() {
    try {
        // Converts the three shared boxes between end point and length, dip and strike by way of
        // the feature. The start point is stored first because both directions of the conversion
        // start from it.
        InterpretationFeature& f = feature();
        f.East = value(Text_east);
        f.North = value(Text_north);
        f.Top = value(Text_top);
        const auto& mask = Module_interpretation::state().body_parameter_mask;
        // The tick has already changed when this runs, so the boxes still hold the other form:
        // length and angles when it is now set, an end point when it is now cleared. load_interp
        // then shows the new form.
        if (Check_line->isChecked()) {
            f.Length = mask[0] != 0 ? value(Text_Length) : kUnset;
            f.Dip = mask[3] != 0 ? static_cast<float>(value(Text_Dip)) : kUnset;
            f.Strike = mask[4] != 0 ? static_cast<float>(value(Text_Strike)) : kUnset;
        } else {
            line_from_end_points(f, static_cast<float>(value(Text_Length)), static_cast<float>(value(Text_Dip)),
                                 static_cast<float>(value(Text_Strike)));
        }
        load_interp();
    } catch (const std::exception& e) {
        tell(std::string("An error occurred while converting the defintions: ") + e.what());
    }
}

void Form_3D_interp::Combo_body_type_Click() {
    // The two overlay editors are put away first, because load_interp refills the grid beneath
    // them and may move it.
    Text_edit->hide();
    Text_edit_multiline->hide();
    load_interp();
}

void Form_3D_interp::Grid_properties_Click(int row, int column) {
    try {
        Frame_property_bounds->hide();
        Frame_remanence->hide();
        // The heading row and the name column cannot be edited. The bounds frames are hidden
        // before this test, so a click there still puts them away.
        if (row <= 0 || column != 1) return;
        if (row >= 9) {
            const std::string current = base::Trim(cell(row, 0));
            const std::optional<std::string> answer =
                platform::ui().input_box("Enter the Name for this property", "User specified Property", current);
            // A cancelled prompt counts as an empty name. On a named row, cancelling therefore
            // leads to the question about removal, and answering no leaves the row as it was.
            const std::string name = answer ? base::Trim(*answer) : std::string();
            if (!current.empty() && name.empty()) {
                if (platform::ui().message_box("Remove this property?", platform::vbYesNo, "") != platform::vbYes)
                    return;
                // Rows below the removed one move up so the used rows stay together: removing row
                // 10 moves 11 to 10 and 12 to 11, and row 12 is cleared.
                for (int r = row; r < kGridRows - 1; ++r) {
                    set_cell(r, 0, cell(r + 1, 0));
                    set_cell(r, 1, cell(r + 1, 1));
                }
                set_cell(kGridRows - 1, 0, "");
                set_cell(kGridRows - 1, 1, "");
                return;
            }
            if (name != current) set_cell(row, 0, name);
        }
        if (row == 1) {
            Text_edit->hide();
            Text_edit_multiline->setPlainText(QString::fromStdString(cell(1, 1)));
            Text_edit_multiline->show();
            Text_edit_multiline->setFocus();
        } else if (row >= 4 && row <= 8) {
            // Rows 4 to 8 become properties 1 to 5, and p is the same number counted from 0, as
            // used in property_bounds. Text_property_value_Change relies on selected_property to
            // know whose bounds are being typed.
            selected_property = row - 3;
            const auto p = static_cast<std::size_t>(selected_property - 1);
            Frame_property_bounds->setTitle(QString::fromStdString(cell(row, 0) + " bounds"));
            // setText would fire the change handler, which would write the rounded numbers back
            // over the bounds. The flag holds it off while the boxes are filled.
            filling_ = true;
            set_text(Text_property_value[0], cell(row, 1));
            set_text(Text_property_value[1], fmt(property_bounds[0][p], Module_interpretation::property_formats[p]));
            set_text(Text_property_value[2], fmt(property_bounds[1][p], Module_interpretation::property_formats[p]));
            // The remanence numbers are edited together with the first property, Susceptability,
            // and their frame stays hidden for the other four.
            if (selected_property == 1) {
                for (std::size_t i = 0; i < 3; ++i) set_text(Text_property_value[3 + i], fmt(remanence_values[i], "0.000"));
                Frame_remanence->show();
            }
            filling_ = false;
            Frame_property_bounds->show();
        } else {
            // The cell's rectangle is relative to the grid, while Text_edit is a sibling of the
            // grid, so the grid's own position is added. The extra 2 and 3 pixels shift the box to
            // sit over the cell.
            const QRect r = Grid_properties->visualRect(Grid_properties->model()->index(row, column));
            Text_edit->setGeometry(Grid_properties->x() + r.x() + 2, Grid_properties->y() + r.y() + 3, r.width(),
                                   r.height());
            set_text(Text_edit, cell(row, column));
            Text_edit->show();
            Text_edit->raise();
            Text_edit->setFocus();
            Text_edit_multiline->hide();
        }
        // Tells Text_edit_commit which row to write, so it is set after the click has been handled
        // and not while an earlier edit might still need the old row.
        selected_row = row;
        Grid_properties->setCurrentCell(row, column);
    } catch (const std::exception&) {
    }
}

void Form_3D_interp::Text_edit_commit() {
    // Hidden before storing: hiding moves the focus and fires editingFinished, and the visibility
    // test on that signal then stops a second commit.
    Text_edit->hide();
    // Texts that differ just in outer blanks count as unchanged and leave the cell alone.
    if (base::Trim(text_of(Text_edit)) != base::Trim(cell(selected_row, 1))) set_cell(selected_row, 1, text_of(Text_edit));
}

void Form_3D_interp::Text_edit_multiline_commit() {
    // Hiding comes first here too, because eventFilter commits on a loss of focus while the box is
    // visible and would otherwise call this again.
    Text_edit_multiline->hide();
    const std::string text = Text_edit_multiline->toPlainText().toStdString();
    if (base::Trim(text) != base::Trim(cell(1, 1))) set_cell(1, 1, text);
}

bool Form_3D_interp::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && (watched == Text_edit || watched == Text_edit_multiline)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Escape hides the box without storing. The focus loss that follows finds it invisible, so
        // neither commit function runs.
        if (key == Qt::Key_Escape) {
            static_cast<QWidget*>(watched)->hide();
            return true;
        }
        // Enter commits in both boxes and is swallowed, so it does not start a new line in the
        // description. From Text_edit it also updates an existing item; the description waits for
        // Update or Done.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == Text_edit) {
                Text_edit_commit();
                if (state().item_index > 0) Command_update_Click();
            } else {
                Text_edit_multiline_commit();
            }
            return true;
        }
    } else if (event->type() == QEvent::FocusOut && watched == Text_edit_multiline && Text_edit_multiline->isVisible()) {
        Text_edit_multiline_commit();
    } else if (event->type() == QEvent::MouseButtonPress && watched == Text_label_colour) {
        Text_label_colour_Click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void Form_3D_interp::Text_property_value_Change(int index) {
    if (filling_) return;
    const std::string text = text_of(Text_property_value[static_cast<std::size_t>(index)]);
    // Half-typed text such as a lone minus sign is ignored, so the last number that could be read
    // stays in force.
    if (!numeric(text)) return;
    const auto v = static_cast<float>(value(text));
    // The value box writes its text straight into the grid row, whereas the bounds and remanence
    // go into the editor's own arrays. All of them reach the feature in unload_interp.
    if (index == 0) {
        const int row = Grid_properties->currentRow();
        if (row > 0) set_cell(row, 1, text);
    } else if (index <= 2) {
        // Box 1 is the minimum (bound 0) and box 2 the maximum (bound 1) of the property chosen in
        // the grid.
        property_bounds[static_cast<std::size_t>(index - 1)][static_cast<std::size_t>(selected_property - 1)] = v;
    } else {
        remanence_values[static_cast<std::size_t>(index - 3)] = v;
    }
}

void Form_3D_interp::Text_label_Change() {
    if (filling_) return;
    // Until a description is stored, the cell follows the label as it is typed. The test looks at
    // the feature, not at the cell, so copying goes on past the first letter; text in the
    // description editor stops it.
    if (feature().Description.empty() && Text_edit_multiline->toPlainText().isEmpty())
        set_cell(1, 1, text_of(Text_label));
}

void Form_3D_interp::Text_label_colour_Click() {
    try {
        const std::int32_t chosen = Module_system_util::choose_colour(label_colour);
        // A negative answer means no colour was chosen and changes nothing. A chosen one is kept
        // in label_colour and reaches the feature when the editor is stored.
        if (chosen >= 0) {
            label_colour = chosen;
            Text_label_colour->clear();
            show_swatch();
        }
    } catch (const std::exception&) {
    }
}

void Form_3D_interp::Command_copy_properties_Click() {
    const int index = Combo_rock_name->currentIndex();
    if (index < 0 || !editor_hooks().rock_types) return;
    const std::vector<RockTypeProperties> rocks = editor_hooks().rock_types();
    // The list is fetched afresh and may be shorter than when the combo box was filled, so the
    // index is tested again. The entries are matched by position, which assumes an unchanged
    // order.
    if (static_cast<std::size_t>(index) >= rocks.size()) return;
    const RockTypeProperties& rock = rocks[static_cast<std::size_t>(index)];
    for (std::size_t p = 0; p < 5; ++p) {
        // Column 0 of a rock's properties is the value and columns 1 to 4 are its bounds, hence k
        // + 1. Property p belongs in grid row 4 + p.
        set_cell(4 + static_cast<int>(p), 1, fmt(rock.properties[p][0], Module_interpretation::property_formats[p]));
        for (std::size_t k = 0; k < 4; ++k) property_bounds[k][p] = rock.properties[p][k + 1];
    }
    remanence_values = rock.remanence;
    // The rock's name is noted in the first of the user rows that has no name. With all four in
    // use the properties are still copied, but the name is not recorded.
    for (int r = 9; r <= 12; ++r)
        if (empty(cell(r, 0))) {
            set_cell(r, 0, "Rock Type");
            set_cell(r, 1, rock.name);
            break;
        }
}

// Moves or turns the feature by one step for bar 0 to 7. It starts from the stored feature, not
// from the box text, and does nothing while the program is busy or controls are being filled.
void Form_3D_interp::nudge(int bar, int bar_value) {
    QScrollBar* scroll = bar < 7 ? VScroll_up_down[static_cast<std::size_t>(bar)] : HScroll_left_right;
    if ((editor_hooks().busy && editor_hooks().busy()) || program::state().busy_flag != 0 ||
        program::state().controls_filling != 0)
        return;
    // A vertical bar's upper arrow (-1) steps up; the horizontal bar's left arrow steps back.
    const double s = (bar < 7 ? -bar_value : bar_value) * 0.001;
    {
        // The bar goes back to its middle so the next click gives -1 or 1 again. The scope marks
        // controls as being filled during the reset, and the connection drops the resulting 0 as
        // well.
        program::FillingScope filling;
        scroll->setEnabled(false);
        scroll->setValue(0);
        scroll->setEnabled(true);
    }
    try {
        InterpretationFeature& f = feature();
        // A move is a thousandth of the plot scale, so a step looks alike at different scales: at
        // 5000 it is 5 units.
        const double scale = view3d::world_display().PlotScale;
        const double strike = f.Strike * kDegree;
        switch (bar) {
        case 0: f.East += s * scale; break;
        case 1: f.North += s * scale; break;
        case 2: f.Top += s * scale; break;
        // Moves along the strike, measured clockwise from north: strike 0 goes north and strike 90
        // goes east. Top is not changed.
        case 3:
            f.East += s * std::sin(strike) * scale;
            f.North += s * std::cos(strike) * scale;
            break;
        // Moves at right angles to the strike, with the right arrow going to the right as seen
        // along it: east for strike 0, south for strike 90.
        case 7:
            f.East += s * std::cos(strike) * scale;
            f.North -= s * std::sin(strike) * scale;
            break;
        default: {
            float& angle = bar == 4 ? f.Dip : bar == 5 ? f.Strike : f.Plunge;
            const double limit = bar == 4 ? 180 : bar == 5 ? 360 : 90;
            // s is a thousandth, so this is a turn of one degree. A step past the limit is refused
            // without touching the feature, and not clipped: dip 179.5 stays there instead of
            // becoming 180.
            const double turned = angle + s * 1000;
            if (turned < -limit || turned > limit) return;
            angle = static_cast<float>(turned);
        }
        }
        // Just the boxes of this kind of step are rewritten, so text typed but not yet stored
        // elsewhere stays. The top box is left out for bar 7, which moves the feature level.
        if (bar <= 3 || bar == 7) {
            set_text(Text_east, fmt(f.East, "0.0"));
            set_text(Text_north, fmt(f.North, "0.0"));
            if (bar != 7) set_text(Text_top, fmt(f.Top, "0.0"));
        } else {
            QLineEdit* b = bar == 4 ? Text_Dip : bar == 5 ? Text_Strike : Text_Plunge;
            set_text(b, fmt(bar == 4 ? f.Dip : bar == 5 ? f.Strike : f.Plunge, "0.0"));
        }
        // A feature not yet added has no item to rebuild.
        if (state().item_index > 0 && editor_hooks().update_interpretation_feature)
            editor_hooks().update_interpretation_feature(state().item_index);
    } catch (const std::exception&) {
        // If the redraw fails with the busy flag raised, the flag would block each later nudge at
        // the test above, so it is lowered here.
        program::state().busy_flag = program::kFalse;
    }
}

} // namespace Form_3D_interp
