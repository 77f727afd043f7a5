// The "EPSG Codes" dialog (see Form_utility_define_EPSG_codes.h): its controls
// built from the control table, the loading steps, the projection side (the
// datum groups and their CRSs, a CRS shown, the three searches, the MapInfo
// clause, the add-projection frame), Done, Cancel and "Load EPS Database".
// The datum side is in Form_utility_define_EPSG_codes_datums.cpp.
//
// Registry texts are Windows-1252 and shown as Unicode; the user's projection
// names are settings texts (UTF-8).
#include "gridview/coordsys/dialogs/Form_utility_define_EPSG_codes.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

#include "base/BasicNumbers.h"
#include "base/Cp1252.h"
#include "gridview/coordsys/CoordsysSettings.h"
#include "gridview/coordsys/Module_projections_coordsys.h"
#include "gridview/coordsys/dialogs/QOR2024_Projection.h"
#include "gridview/coordsys/dialogs/TwipsControls.h"
#include "gridview/coordsys/load_coordinate_file.h"
#include "gridview/viewer/Module_API_utilities_settings.h"
#include "gridview/viewer/Module_QORVBUtils_support.h"
#include "gridview/viewer/Module_general_utils.h"
#include "platform/UiServices.h"

namespace {

using namespace TwipsControls;
using Module_projections::coordsys_state;

// All sizes here are twips and become pixels through pixels() or place().
constexpr int kInnerWidth = 8870;
// Outer heights (twips) and the caption and borders they include; the menu
// bar lies inside.
constexpr int kNormalHeight = 8930;
// Opening the add-projection frame makes the window 12800 - 8930 = 3870 twips taller.
constexpr int kAddingProjectionHeight = 12800;
// Taken off an outer height to get the client area: 8930 - 405 = 8525, of which the menu takes 285
// and leaves 8240 for the main frame.
constexpr int kCaptionAndBorders = 405;
constexpr int kMenuHeight = 285;
constexpr double kFontPoints = 8.5;
// Extent bounds are compared with "greater than" this, so a bound at or below it is treated as
// absent and its box stays blank.
constexpr double kAbsentReal = -1e32;
// The same kind of limit for the standard parallels, which use a different marker from the extent
// bounds.
constexpr double kAbsentParallel = -99999.0;
// Passed to format_angle_dms to tell it which kind of angle it is writing. Swapping them would
// label an angle as the wrong kind.
constexpr int32_t kLongitudeText = 1, kLatitudeText = -1;
// The clause's own number for metres, used with the short name "m". It is a different numbering
// from the registry code on the next line, and the two must not be mixed.
constexpr int32_t kMetresCode = 7;
constexpr int32_t kEpsgMetre = 9001;
constexpr const char* kProjectionSection = "Projection";

// Shows one message with an OK button. Being void, it can also stand in a return statement.
void tell(const std::string& text) { platform::ui().message_box(text, platform::vbOKOnly, ""); }

// For registry texts; qt below is for texts already in UTF-8. Using the wrong one garbles accented
// letters: é is the single byte E9 in Windows-1252, which is not valid UTF-8 by itself.
QString shown(const std::string& cp1252) { return QString::fromStdString(base::cp1252_to_utf8(cp1252)); }
QString qt(const std::string& utf8) { return QString::fromStdString(utf8); }
QString patterned(double v, const char* pattern) { return qt(base::Format(v, pattern)); }

// The formatter hands its text back through the second argument, so this wraps it to be used
// directly inside setText.
QString angle_text(double degrees, int32_t code) {
    std::string text;
    Module_QORVBUtils::format_angle_dms(degrees, text, code);
    return qt(text);
}

// A registry row; a row outside the table is the runtime's subscript error.
template <class Row>
const Row& row_of(const std::vector<Row>& table, int32_t index) {
    // The sign is tested before the cast, because -1 turned into size_t would become a huge index.
    // Row 0 passes this test, so callers for whom 0 means "none" must check for that themselves.
    // The handlers catch the exception and show its text.
    if (index < 0 || index >= static_cast<int32_t>(table.size())) throw std::out_of_range("Subscript out of range");
    return table[static_cast<size_t>(index)];
}

// The registry's unit of a CRS's false origin, whose metres the easting and
// northing are shown in and the MapInfo clause gives them in: the row the
// registry named, once the values are held in metres (code 9001). nullptr
// when no such unit is known (the values are then as the registry gave them).
const EPSGLengthUnit* false_origin_unit(const EPSGDefinitions& d, const EPSGProjectedCRS& r) {
    // Index 0 means no unit row. A false origin not held in metres is left alone too, since
    // dividing it by a metre factor would give a meaningless number.
    if (r.length_unit_code != kEpsgMetre || r.length_unit_index <= 0) return nullptr;
    const EPSGLengthUnit& u = row_of(d.length_units, r.length_unit_index);
    // Callers divide by this factor, so zero, negative, infinite and not-a-number values are
    // turned into "no unit known".
    return u.factor > 0 && std::isfinite(u.factor) ? &u : nullptr;
}

// The false origin is in metres, or in no unit at all (a CRS without one).
bool false_origin_in_metres(const EPSGProjectedCRS& r) {
    // Code 0 has to pass, otherwise a CRS that has no false origin would get no clause at all.
    return r.length_unit_code == kEpsgMetre || r.length_unit_code == 0;
}

// A name up to its first "|".
std::string name_before_bar(const std::string& name) { return name.substr(0, name.find('|')); }

// Hands out the live registry for reading, not a copy, so a fresh import is visible to every later
// call. The import itself writes through coordsys_state().
const EPSGRegistry& registry() { return coordsys_state().registry; }

} // namespace

// The dialog lives on the stack for one opening. Whatever must outlast it, such as the result and
// the current group and CRS, is kept in coordsys_state().
void Form_utility_define_EPSG_codes::show_modal() {
    Form_utility_define_EPSG_codes dialog;
    dialog.exec();
}

// The order matters: controls must exist before they are connected, and signals must be connected
// before loading, because Form_Load fills the CRS list and the details by letting its selection of
// a group trigger the click handlers.
Form_utility_define_EPSG_codes::Form_utility_define_EPSG_codes(QWidget* parent) : QDialog(parent) {
    build_controls();
    connect_controls();
    connect_datum_side();
    Form_Load();
}

// The reverse of set_height_twips, apart from rounding to whole pixels.
int32_t Form_utility_define_EPSG_codes::height_twips() const { return twips(height()) + kCaptionAndBorders; }

void Form_utility_define_EPSG_codes::set_height_twips(int32_t h) {
    // The caller gives an outer height while Qt sets the client height, so the caption and borders
    // come off first. The null tests below are needed because build_controls calls this once
    // before either frame exists.
    setFixedHeight(pixels(h - kCaptionAndBorders));
    // The outer frame ends with the client area: the layers below what the window
    // shows at this height lie wholly outside it, out of sight until it grows.
    if (Frame_main != nullptr) Frame_main->resize(Frame_main->width(), std::max(0, height() - Frame_main->y()));
    // The datum frame is kept as large as the main frame, so it has to follow after that one has
    // been resized.
    if (Frame_datum_transforms != nullptr) Frame_datum_transforms->resize(Frame_main->size());
}

// ---- construction ----

void Form_utility_define_EPSG_codes::build_controls() {
    setObjectName(QStringLiteral("Form_utility_define_EPSG_codes"));
    setWindowTitle(QStringLiteral("EPSG Codes"));
    setFont(bold_arial(kFontPoints));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedWidth(pixels(kInnerWidth));
    // At this point only the window gets its size. The second call at the end of this method
    // repeats it to cut the frames, which have been built by then.
    set_height_twips(kNormalHeight);

    menu_bar = new QMenuBar(this);
    menu_bar->setObjectName(QStringLiteral("menu_bar"));
    place(menu_bar, 0, 0, kInnerWidth, kMenuHeight);
    menu_load_database = menu_bar->addAction(QStringLiteral("Load EPS Database"));
    menu_load_database->setObjectName(QStringLiteral("menu_load_database"));

    // The main frame is as high as the dialog at its tallest, so that the frames
    // the dialog grows to show lie inside it; it is cut to the client area below.
    Frame_main = frame(this, "Frame_main", 0, kMenuHeight, kInnerWidth, kAddingProjectionHeight);
    // The bottom row comes last: it raises its own controls above the frames built here and must
    // be able to tell the add-projection frame apart from them.
    build_projection_page();
    build_datum_side();
    build_bottom_row();
    set_height_twips(kNormalHeight);
}

void Form_utility_define_EPSG_codes::build_projection_page() {
    // Ends at 6700, just above the bottom row. Disabling this one frame therefore blocks the lists
    // and details but leaves the searches, Cancel and Done usable.
    Frame_projection_selection = frame(Frame_main, "Frame_projection_selection", 0, 0, kInnerWidth, 6700);
    QFrame* s = Frame_projection_selection;
    label(s, "Datum", 120, 150, 1000);
    Combo_EPSG_group = combo(s, "Combo_EPSG_group", 1200, 120, 7550);
    label(s, "Name", 120, 530, 1000);
    Combo_EPSG_group_list = combo(s, "Combo_EPSG_group_list", 1200, 500, 7550);

    FrameEPSG_group = group(s, "FrameEPSG_group", "", 60, 900, 8750, 5760);
    QGroupBox* g = FrameEPSG_group;
    // Makes a caption and a read-only box side by side. The box starts where the caption's width
    // ends, and the caption sits 30 lower to line up with the text: "EPSG Code" at 120 with width
    // 1130 puts its box at 1250.
    auto field = [g](const char* caption, const char* name, int left, int top, int label_width, int width,
                     bool right = true) {
        label(g, caption, left, top + 30, label_width);
        QLineEdit* b = box(g, name, left + label_width, top, width, 300, right);
        b->setReadOnly(true);
        return b;
    };
    Text_EPSG_code = field("EPSG Code", "Text_EPSG_code", 120, 180, 1130, 1100);
    Text_PCS_code = field("PCS Code", "Text_PCS_code", 2500, 180, 950, 1100);
    Command_View_Datum_Transforms =
        button(g, "Command_View_Datum_Transforms", "View Datum Transforms", 5800, 150, 2800);
    Text_EPSG_area_of_use = field("Area of use", "Text_EPSG_area_of_use", 120, 560, 1130, 7350, false);
    Text_longitude_min = field("Longitude Min", "Text_longitude_min", 120, 940, 1760, 1500);
    Text_longitude_max = field("Longitude Max", "Text_longitude_max", 3550, 940, 1700, 1500);
    Text_latitude_min = field("Latitude Min", "Text_latitude_min", 120, 1320, 1760, 1500);
    Text_latitude_max = field("Latitude Max", "Text_latitude_max", 3550, 1320, 1700, 1500);
    Text_Ellipsoid = field("Ellipsoid", "Text_Ellipsoid", 120, 1760, 1130, 4400, false);
    Text_Ellipsoid_code = field("EPSG Code", "Text_Ellipsoid_code", 5800, 1760, 1100, 1700);
    Text_Semi_major_axis = field("Semi-major", "Text_Semi_major_axis", 120, 2140, 1130, 1500);
    Text_Semi_minor_axis = field("Semi-minor", "Text_Semi_minor_axis", 2900, 2140, 1050, 1500);
    Text_inv_flattening = field("Inv flattening", "Text_inv_flattening", 5600, 2140, 1300, 1700);
    Text_MapProjectionMethod = field("Projection", "Text_MapProjectionMethod", 120, 2580, 1130, 4400, false);
    Text_MapProjectionMethod_code = field("EPSG Code", "Text_MapProjectionMethod_code", 5800, 2580, 1100, 1700);
    Text_false_east = field("False Easting", "Text_false_east", 120, 2960, 1760, 1500);
    Text_false_north = field("False Northing", "Text_false_north", 3550, 2960, 1700, 1500);
    Text_scale_factor = field("Scale Factor", "Text_scale_factor", 120, 3340, 1760, 1500);
    Text_units = field("Units", "Text_units", 3550, 3340, 1700, 3350, false);
    Text_longitude_origin = field("Longitude Origin", "Text_longitude_origin", 120, 3720, 1760, 1500);
    Text_latitude_origin = field("Latitude Origin", "Text_latitude_origin", 3550, 3720, 1700, 1500);
    // Made without the helper because the two boxes share one name and are told apart by index.
    // The indexes are 1 and 2, matching the parallels' numbers, so element 0 is not filled here.
    label(g, "Standard Parallel 1", 120, 4130, 1760);
    Text_standard_parallel[1] = box(g, "Text_standard_parallel", 1880, 4100, 1500, 300, true, 1);
    label(g, "Standard Parallel 2", 3550, 4130, 1700);
    Text_standard_parallel[2] = box(g, "Text_standard_parallel", 5250, 4100, 1500, 300, true, 2);
    for (QLineEdit* p : {Text_standard_parallel[1], Text_standard_parallel[2]}) p->setReadOnly(true);
    Check_Projection_Supported = check(g, "Check_Projection_Supported", "Projection Supported", 120, 4560, 2700);
    // With the focus policy below, neither mouse nor keyboard can change the mark, while
    // setChecked still works. A disabled box would do the same but appear greyed.
    Check_Projection_Supported->setAttribute(Qt::WA_TransparentForMouseEvents);  // shown, not set by the user
    Check_Projection_Supported->setFocusPolicy(Qt::NoFocus);
    Command_add_projection_to_list =
        button(g, "Command_add_projection_to_list", "Add this Projection to Preferences", 3000, 4500, 3600);
    // Stays off until Combo_EPSG_group_list_Click finds a CRS whose conversion succeeded.
    Command_add_projection_to_list->setEnabled(false);
    Text_Kestrin_Projection = field("Kestrin", "Text_Kestrin_Projection", 120, 4960, 1130, 7350, false);
    Command_display_mapinfo = button(g, "Command_display_mapinfo", "MapInfo", 120, 5310, 1000, 360);
    Text_MapInfo_coordsys = box(g, "Text_MapInfo_coordsys", 1250, 5340, 7350, 300, false);
    Text_MapInfo_coordsys->setReadOnly(true);

    // The add-projection frame: the panel below the bottom row, which it
    // covers when shown, and its two buttons beside the panel.
    Frame_add_projection_to_list = frame(Frame_main, "Frame_add_projection_to_list", 0, 0, 8650, 4690);
    // The frame is the panel's parent, so the panel is shown, hidden and destroyed with it.
    QOR2024_Projection1 = new QOR2024_Projection(Frame_add_projection_to_list);
    QOR2024_Projection1->setObjectName(QStringLiteral("QOR2024_Projection1"));
    // The top 960 twips of the frame are left free for the bottom row. Once the frame is moved to
    // 6670, the panel starts at 7630, just below the row's last buttons, which end at 7210 + 360 =
    // 7570.
    QOR2024_Projection1->move(pixels(60), pixels(960));
    // A long caption wraps on its button.
    Command_modify_projections = button(Frame_add_projection_to_list, "Command_modify_projections",
                                        "Add Projection\nTo List", 7080, 1200, 1500, 600);
    Command_done_add_projection_to_list =
        button(Frame_add_projection_to_list, "Command_done_add_projection_to_list", "Done", 7080, 3900, 1500);
    Frame_add_projection_to_list->hide();
}

void Form_utility_define_EPSG_codes::build_bottom_row() {
    QFrame* m = Frame_main;
    // Kept as a member because its position anchors the add-projection frame when that opens.
    Label_EPSG_Code = label(m, "EPSG Code", 120, 6810, 1000);
    Label_EPSG_Code->setObjectName(QStringLiteral("Label_EPSG_Code"));
    Text_lookup_EPSG_code = box(m, "Text_lookup_EPSG_code", 1150, 6780, 1300, 300);
    Text_lookup_EPSG_code->setToolTip(QStringLiteral("Find the EPSG projection for the specifiedEPSG code"));
    Command_lookup_epsg = button(m, "Command_lookup_epsg", "Find Code", 2550, 6750, 1150, 360);
    label(m, "PCS Code", 4000, 6810, 950);
    Text_lookup_PCS_code = box(m, "Text_lookup_PCS_code", 4950, 6780, 1300, 300);
    Text_lookup_PCS_code->setToolTip(QStringLiteral("Find the EPSG projection for the specified GeoTiff PCS code"));
    Command_lookup_pcs_code = button(m, "Command_lookup_pcs_code", "Find Code", 6350, 6750, 1150, 360);
    label(m, "EPSG Name", 120, 7270, 1000);
    Text_EPSG_name = box(m, "Text_EPSG_name", 1150, 7240, 2900, 300, false);
    Command_lookup_epsg_name = button(m, "Command_lookup_epsg_name", "Find Name", 4150, 7210, 1150, 360);
    Command_cancel = button(m, "Command_cancel", "Cancel", 5900, 7210, 1300, 360);
    Command_done = button(m, "Command_done", "Done", 7350, 7210, 1300, 360);
    // The bottom row stays above the frames that slide over it.
    for (QWidget* w : m->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->y() >= pixels(6700) && w != Frame_add_projection_to_list) w->raise();
}

// Runs once from the constructor. Calling it again would connect everything twice and run each
// handler twice per event.
void Form_utility_define_EPSG_codes::connect_controls() {
    using F = Form_utility_define_EPSG_codes;
    // This signal fires when the index changes, including a change to -1, which the handlers
    // ignore. Choosing the item already selected fires nothing, so code that needs a refresh calls
    // the handler directly.
    connect(Combo_EPSG_group, &QComboBox::currentIndexChanged, this, &F::Combo_EPSG_group_Click);
    connect(Combo_EPSG_group_list, &QComboBox::currentIndexChanged, this, &F::Combo_EPSG_group_list_Click);
    connect(Command_lookup_epsg, &QPushButton::clicked, this, &F::Command_lookup_epsg_Click);
    connect(Command_lookup_pcs_code, &QPushButton::clicked, this, &F::Command_lookup_pcs_code_Click);
    connect(Command_lookup_epsg_name, &QPushButton::clicked, this, &F::Command_lookup_epsg_name_Click);
    // Fires on each change of the text, so an edited name is searched from the start of the
    // registry.
    connect(Text_EPSG_name, &QLineEdit::textChanged, this, &F::Text_EPSG_name_Change);
    connect(Command_display_mapinfo, &QPushButton::clicked, this, &F::Command_display_mapinfo_Click);
    connect(Command_add_projection_to_list, &QPushButton::clicked, this, &F::Command_add_projection_to_list_Click);
    connect(Command_modify_projections, &QPushButton::clicked, this, &F::Command_modify_projections_Click);
    connect(Command_done_add_projection_to_list, &QPushButton::clicked, this,
            &F::Command_done_add_projection_to_list_Click);
    connect(Command_done, &QPushButton::clicked, this, &F::Command_done_Click);
    connect(Command_cancel, &QPushButton::clicked, this, &F::Command_cancel_Click);
    connect(menu_load_database, &QAction::triggered, this, &F::menu_load_database_Click);
}

// ---- loading ----

void Form_utility_define_EPSG_codes::Form_Load() { load_form(); }

// Runs at construction and again after an import, so it must work on controls that are already
// filled.
void Form_utility_define_EPSG_codes::load_form() {
    Module_projections::CoordsysState& s = coordsys_state();
    // Tells the error message how far loading got: 0 while listing the groups, 1 while selecting
    // one, 2 while preparing the datum view and looking up the viewer's code.
    int stage = 0;
    try {
        {
            // Signals are held back while the list is rebuilt, so no handler runs on a half-filled
            // list. The inner braces end the blocking before a group is selected below.
            const QSignalBlocker quiet(Combo_EPSG_group);
            Combo_EPSG_group->clear();
        }
        // Without a registry the dialog still opens, because its menu is the way to import one.
        // The other handlers make the same test before they touch the tables.
        if (registry().datum_group_count <= 0) {
            tell("There are no EPSG definitions defined. Use the Load EPS Database menu item to import the "
                 "definitions from the EPSG database file.");
            return;
        }
        const EPSGDefinitions& d = registry().epsg_definitions;
        QStringList names;
        // Groups count from 1 and list items from 0, so group k is item k - 1. This relation is
        // used wherever a group is selected.
        for (int32_t k = 1; k <= registry().datum_group_count; ++k) {
            // Column 3 of a group's row is the datum that gives the group its name; columns 0 and
            // 1 bound its CRSs and are used when the group is clicked.
            const std::string& name = row_of(d.datums, row_of(registry().datum_group_table, k)[3]).datum_name;
            // The part before the first slash is enough as a title: "A / B" is listed as "A", a
            // name without a slash is listed whole.
            const size_t slash = name.find('/');
            names << shown(slash == std::string::npos ? name : base::Trim(name.substr(0, slash)));
        }
        {
            const QSignalBlocker quiet(Combo_EPSG_group);
            Combo_EPSG_group->addItems(names);
            // Adding items to an empty list selects the first one by itself. Without this reset,
            // selecting group 1 below would be no change, no signal would fire and the CRS list
            // would stay empty.
            Combo_EPSG_group->setCurrentIndex(-1);
        }
        stage = 1;
        // The remembered group can lie outside the table, for example at 0 or beyond the end after
        // a smaller import; it then falls back to the first group.
        if (s.current_epsg_group <= 0 || s.current_epsg_group > registry().datum_group_count) s.current_epsg_group = 1;
        // Sets off the whole display: the group handler fills the CRS list and selects an entry,
        // whose handler in turn fills the details.
        Combo_EPSG_group->setCurrentIndex(s.current_epsg_group - 1);
        stage = 2;
        Module_projections::EpsgDatumView& view = s.epsg_datum_view;
        // The datum side's operation list starts empty for this registry.
        view.datum_operation_count = 0;
        const int32_t transformations = std::max(0, d.transformation_count);
        // One element more than there are transformations, so positions counted from 1 fit without
        // shifting. A negative count is taken as none.
        view.datum_operation_list.assign(static_cast<size_t>(transformations) + 1, 0);
        // Done last, so the viewer's code wins over the remembered group and CRS. The code also
        // stays visible in the search box, and a code missing from the registry gives the usual
        // "not located" message.
        if (s.viewer_epsg_code > 0) {
            Text_lookup_EPSG_code->setText(patterned(s.viewer_epsg_code, "0"));
            Command_lookup_epsg_Click();
        }
    } catch (const std::exception& e) {
        tell("An error occurred while loading the EPSG form at stage " + base::Format(stage, "0") + " : " + e.what());
    }
}

// ---- groups and CRSs ----

void Form_utility_define_EPSG_codes::Combo_EPSG_group_Click() {
    Module_projections::CoordsysState& s = coordsys_state();
    const int selected = Combo_EPSG_group->currentIndex();
    if (selected < 0) return;
    // Declared outside the try block so the error message can name the position and the registry
    // row being read when it failed.
    int32_t j = 0, i = 0;
    try {
        s.current_epsg_group = selected + 1;
        {
            const QSignalBlocker quiet(Combo_EPSG_group_list);
            Combo_EPSG_group_list->clear();
        }
        const auto& row = row_of(registry().datum_group_table, s.current_epsg_group);
        // Becomes the list position of the current CRS if this group contains it.
        int remembered = -1;
        QStringList names;
        std::vector<int32_t> rows;
        // The group owns the positions row[0] to row[1] of crs_by_datum, both included; each
        // position names a row of projected_crs. With bounds 11 and 14, a current CRS found at
        // position 13 gives list item 13 - 11 = 2.
        for (j = row[0]; j <= row[1]; ++j) {
            i = row_of(registry().crs_by_datum, j);
            names << shown(row_of(registry().epsg_definitions.projected_crs, i).crs_name);
            rows.push_back(i);
            if (i == s.current_epsg_crs) remembered = j - row[0];
        }
        {
            const QSignalBlocker quiet(Combo_EPSG_group_list);
            // The registry row travels with the item, so the list handler needs no second look at
            // the group table.
            for (int n = 0; n < names.size(); ++n) Combo_EPSG_group_list->addItem(names[n], rows[n]);
            // Deselected for the same reason as the group list: choosing item 0 next must count as
            // a change.
            Combo_EPSG_group_list->setCurrentIndex(-1);
        }
        // A group that does not hold the current CRS opens on its first entry, which then becomes
        // the current one.
        if (remembered < 0 || remembered >= Combo_EPSG_group_list->count()) remembered = 0;
        if (Combo_EPSG_group_list->count() > 0) Combo_EPSG_group_list->setCurrentIndex(remembered);
    } catch (const std::exception& e) {
        tell("An error occurred while selecting the EPSG group (" + base::Format(j, "0") + "," + base::Format(i, "0") +
             "," + base::Format(selected, "0") + " : " + e.what());
    }
}

void Form_utility_define_EPSG_codes::Combo_EPSG_group_list_Click() {
    Module_projections::CoordsysState& s = coordsys_state();
    const int selected = Combo_EPSG_group_list->currentIndex();
    if (selected < 0) return;
    try {
        // The row number stored with the item, not the item's position in the list.
        const int32_t c = Combo_EPSG_group_list->itemData(selected).toInt();
        const EPSGDefinitions& d = registry().epsg_definitions;
        const EPSGProjectedCRS& r = row_of(d.projected_crs, c);
        // Set after row_of has accepted the row, so a bad index leaves the previous CRS current.
        // Done and the MapInfo button both work from this value.
        s.current_epsg_crs = c;
        Text_EPSG_code->setText(patterned(r.crs_code, "0"));
        Text_PCS_code->setText(patterned(r.pcs_code, "0"));

        // Cleared before filling, here and in the two blocks below, so a CRS that lacks a value
        // shows a blank and not what the previous CRS left behind.
        for (QLineEdit* b : {Text_EPSG_area_of_use, Text_longitude_min, Text_longitude_max, Text_latitude_min,
                             Text_latitude_max})
            b->clear();
        if (r.extent_index > 0) {
            const EPSGExtent& e = row_of(d.extents, r.extent_index);
            Text_EPSG_area_of_use->setText(shown(e.extent_description));
            // Shows the beginning of a long text; otherwise the box would be scrolled to its end.
            Text_EPSG_area_of_use->setCursorPosition(0);
            // Each bound is tested alone, so an extent with some of its bounds missing still shows
            // the others.
            if (e.west_bound_lon > kAbsentReal) Text_longitude_min->setText(angle_text(e.west_bound_lon, kLongitudeText));
            if (e.east_bound_lon > kAbsentReal) Text_longitude_max->setText(angle_text(e.east_bound_lon, kLongitudeText));
            if (e.south_bound_lat > kAbsentReal) Text_latitude_min->setText(angle_text(e.south_bound_lat, kLatitudeText));
            if (e.north_bound_lat > kAbsentReal) Text_latitude_max->setText(angle_text(e.north_bound_lat, kLatitudeText));
        }

        for (QLineEdit* b : {Text_Ellipsoid, Text_Ellipsoid_code, Text_Semi_major_axis, Text_Semi_minor_axis,
                             Text_inv_flattening})
            b->clear();
        // The condition has already passed the datum index through row_of, which is why the next
        // line may index the datums directly.
        if (r.datum_index > 0 && row_of(d.datums, r.datum_index).ellipsoid_index > 0) {
            const EPSGEllipsoid& l = row_of(d.ellipsoids, d.datums[r.datum_index].ellipsoid_index);
            Text_Ellipsoid->setText(shown(l.ellipsoid_name));
            Text_Ellipsoid_code->setText(patterned(l.ellipsoid_code, "0"));
            Text_Semi_major_axis->setText(patterned(l.semi_major_axis, "0.00"));
            Text_Semi_minor_axis->setText(patterned(l.semi_minor_axis, "0.00"));
            // Written with its own digits, since two decimals would turn 298.257223563 into
            // 298.26.
            Text_inv_flattening->setText(qt(base::CStr(l.inverse_flattening)));
        }

        int32_t status = -1;
        // The converted definition is kept in the dialog because the add-projection steps work on
        // it later, long after this handler has returned.
        epsg_projection_ = Module_projections::epsg_crs_to_coordinate_system(r, status);
        // The registry gives the name in Windows-1252, while the user's projections are held in
        // UTF-8.
        epsg_projection_.name = base::cp1252_to_utf8(epsg_projection_.name);
        // A failed conversion is not looked up, as an incomplete definition could match the wrong
        // entry. A result of 1 or more is a row in the user's preferences.
        const int32_t p = status == 0 ? Module_projections::find_projection_index(epsg_projection_) : -1;
        if (p >= 1)
            Text_Kestrin_Projection->setText(qt(name_before_bar(s.projection_preferences[p].name)));
        else
            Text_Kestrin_Projection->clear();

        // The MapInfo clause is cleared too: it is built on request, and the previous CRS's clause
        // must not stand beside the new one.
        for (QLineEdit* b : {Text_MapProjectionMethod, Text_MapProjectionMethod_code, Text_false_east, Text_false_north,
                             Text_scale_factor, Text_units, Text_longitude_origin, Text_latitude_origin,
                             Text_standard_parallel[1], Text_standard_parallel[2], Text_MapInfo_coordsys})
            b->clear();
        // Reset before the method test below, so a CRS without a method leaves the mark off and
        // the button disabled.
        Check_Projection_Supported->setChecked(false);
        Command_add_projection_to_list->setEnabled(false);
        if (r.method_code <= 0) return;

        Text_MapProjectionMethod->setText(shown(r.method_name));
        Text_MapProjectionMethod_code->setText(patterned(r.method_code, "0"));
        // Supported: this library's projections take its ellipsoid and method,
        // and the conversion made a complete definition of it.
        const bool supported = load_coordinate_file::epsg_datum_ellipsoid(r.datum_index) > 0 &&
                               load_coordinate_file::epsg_method_to_projection_type(r.method_code) > 0 &&
                               status == 0;
        Check_Projection_Supported->setChecked(supported);
        // The button follows the same test as the mark, because the frame it opens takes over
        // epsg_projection_, which is complete only after a successful conversion.
        Command_add_projection_to_list->setEnabled(supported);
        // The false origin in the unit shown beside it; without a known unit
        // the numbers stand as the registry gave them, with no unit named.
        const EPSGLengthUnit* unit = false_origin_unit(d, r);
        // The registry holds metres, so the shown value is metres divided by the unit's length.
        // With a unit of 0.3048 m, a false easting of 609600 is shown as 2000000.00. A factor of 1
        // leaves the number unchanged.
        const double metres_per_unit = unit ? unit->factor : 1.0;
        Text_false_east->setText(patterned(r.false_easting / metres_per_unit, "0.00"));
        Text_false_north->setText(patterned(r.false_northing / metres_per_unit, "0.00"));
        Text_scale_factor->setText(patterned(r.scale_factor, "0.0000"));
        if (unit) Text_units->setText(shown(unit->unit_name));
        Text_longitude_origin->setText(angle_text(r.longitude_of_origin, kLongitudeText));
        Text_latitude_origin->setText(angle_text(r.latitude_of_origin, kLatitudeText));
        // The parallels are shown as a pair: if either is absent, both boxes stay blank.
        if (r.standard_parallel_1 > kAbsentParallel && r.standard_parallel_2 > kAbsentParallel) {
            Text_standard_parallel[1]->setText(angle_text(r.standard_parallel_1, kLatitudeText));
            Text_standard_parallel[2]->setText(angle_text(r.standard_parallel_2, kLatitudeText));
        }
    } catch (const std::exception& e) {
        tell(std::string("An error occurred while showing the EPSG projection: ") + e.what());
    }
}

// ---- searches ----

void Form_utility_define_EPSG_codes::select_found_crs(int32_t index) {
    // The CRS must have a datum, since its group is found through the datum's row. Callers skip
    // entries without one.
    Module_projections::CoordsysState& s = coordsys_state();
    const EPSGDefinitions& d = registry().epsg_definitions;
    // Set before the group handler runs, because that handler looks for this row while filling the
    // list and selects it. Set afterwards, the group's first CRS would be shown instead.
    s.current_epsg_crs = index;
    const int32_t g = row_of(d.datums, row_of(d.projected_crs, index).datum_index).datum_group;
    // When the group is already selected, setting its index again would fire no signal, so the
    // handler is called directly. Otherwise the index change runs it.
    if (g == Combo_EPSG_group->currentIndex() + 1)
        Combo_EPSG_group_Click();
    else
        Combo_EPSG_group->setCurrentIndex(g - 1);
}

// Both code searches share this routine; the member pointer says which field of a CRS is compared.
void Form_utility_define_EPSG_codes::find_code(const QLineEdit* box, int32_t EPSGProjectedCRS::*field) {
    if (registry().datum_group_count <= 0) return;
    const std::string text = base::Trim(box->text().toStdString());
    // Blank or non-numeric text is ignored without a message. The "not located" message is kept
    // for a proper number that matches nothing.
    if (text.empty() || !load_coordinate_file::is_decimal_number(text)) return;
    const double value = load_coordinate_file::number_value(text);
    // Keeps 0 from matching a CRS whose code field is simply 0.
    if (value <= 0) return;
    const int32_t n = base::CLng(value);
    const EPSGDefinitions& d = registry().epsg_definitions;
    // Only a CRS with a datum is shown, and only a shown CRS becomes the
    // dialog's current one (Done returns its code).
    for (int32_t i = 1; i <= d.projected_crs_count; ++i) {
        const EPSGProjectedCRS& r = row_of(d.projected_crs, i);
        // A match without a datum is passed over and the search goes on, so a later CRS with the
        // same code can still be found. The first usable match wins.
        if (r.*field != n || r.datum_index <= 0) continue;
        select_found_crs(i);
        return;
    }
    // Also reached when the code exists only on entries without a datum.
    tell("That code was not located");
}

// Called by the button and by load_form for the viewer's code. In both cases the code is taken
// from the text box.
void Form_utility_define_EPSG_codes::Command_lookup_epsg_Click() {
    try {
        find_code(Text_lookup_EPSG_code, &EPSGProjectedCRS::crs_code);
    } catch (const std::exception& e) {
        tell(std::string("An error occurred while loading the EPSG code: ") + e.what());
    }
}

void Form_utility_define_EPSG_codes::Command_lookup_pcs_code_Click() {
    try {
        find_code(Text_lookup_PCS_code, &EPSGProjectedCRS::pcs_code);
    } catch (const std::exception& e) {
        tell(std::string("An error occurred while loading the PCS code: ") + e.what());
    }
}

void Form_utility_define_EPSG_codes::Command_lookup_epsg_name_Click() {
    try {
        if (registry().datum_group_count <= 0) return;
        // The wanted name is brought to the registry's own encoding and to capitals, so it can be
        // compared with the names as they are stored, in any case and at any place within them.
        const std::string wanted = base::UCase(base::utf8_to_cp1252(base::Trim(Text_EPSG_name->text().toStdString())));
        if (wanted.empty()) return;
        const EPSGDefinitions& d = registry().epsg_definitions;
        // Starts after the last hit, so repeated clicks step through the matches. With matches at
        // rows 12 and 40, the first click shows 12, the second 40, and the third says the name was
        // not located; editing the text starts over.
        for (int32_t i = name_search_position_ + 1; i <= d.projected_crs_count; ++i) {
            const EPSGProjectedCRS& r = row_of(d.projected_crs, i);
            if (base::UCase(r.crs_name).find(wanted) == std::string::npos) continue;
            // Moved on even for a match that is then skipped for lack of a datum, so the position
            // passes every match it has seen.
            name_search_position_ = i;
            if (r.datum_index <= 0) continue;
            select_found_crs(i);
            return;
        }
        tell("That name was not located");
    } catch (const std::exception& e) {
        tell(std::string("An error occurred while locating the EPSG name: ") + e.what());
    }
}

// Row numbers start at 1, so 0 makes the next search begin with the first CRS.
void Form_utility_define_EPSG_codes::Text_EPSG_name_Change() { name_search_position_ = 0; }

// ---- the MapInfo clause ----

std::string Form_utility_define_EPSG_codes::epsg_mapinfo_clause(const EPSGProjectedCRS& r) const {
    Module_projections::CoordsysState& s = coordsys_state();
    // The built-in units table is filled by the catalogue start-up, which the
    // dialog's callers may not have run yet: the clause fills it itself, so a
    // code gives one clause however the dialog was reached.
    if (s.units_count <= 0) Module_projections::build_units_table();
    const EPSGDefinitions& d = registry().epsg_definitions;
    // Unit number, unit name and factor start as metres and are replaced together or not at all,
    // so the numbers in the clause agree with the unit it names.
    int32_t unit_code = kMetresCode;
    std::string unit_name = "m";
    // The registry holds the false origin in metres; the clause gives it in
    // the clause's unit.
    double metres_per_unit = 1.0;
    // A false origin in a unit the registry lacks cannot be written in any
    // unit: no clause.
    if (!false_origin_in_metres(r)) return "N/A";
    if (const EPSGLengthUnit* u = false_origin_unit(d, r)) {
        // The range is tested before the map is indexed, and a map entry below 1 means the units
        // table has no such unit. In both cases the clause stays in metres and the false origin is
        // written as held.
        if (u->mapinfo_unit >= 0 && u->mapinfo_unit < Module_projections::kUnitsMapSize &&
            s.units_map[u->mapinfo_unit] >= 1) {
            unit_code = u->mapinfo_unit;
            unit_name = base::cp1252_to_utf8(s.units_table[s.units_map[u->mapinfo_unit]].short_name);
            metres_per_unit = u->factor;
        }
    }
    // Zero means the method has no counterpart in the clause's projections. The clause then
    // describes plain coordinates in the unit alone, for metres: NonEarth Units "m", 0, 7.
    const int32_t t = load_coordinate_file::epsg_method_to_mapinfo_projection(r.method_code);
    if (t == 0) return " CoordSys NonEarth Units \"" + unit_name + "\", 0, " + base::Format(unit_code, "0");
    // A code that is zero or negative is written as it stands; positive codes are translated to
    // the clause's datum numbers.
    const int32_t datum = r.datum_code > 0 ? load_coordinate_file::epsg_datum_to_mapinfo_datum(r.datum_code) : r.datum_code;
    std::string clause = "  CoordSys Earth Projection  " + base::Format(t, "0") + "," + base::Format(datum, "0") + ", " +
                         base::Format(unit_code, "0");
    std::vector<double> values;
    const double lon = r.longitude_of_origin, lat = r.latitude_of_origin;
    // The false origin is brought to the clause's unit here, once for all the cases below.
    const double fe = r.false_easting / metres_per_unit, fn = r.false_northing / metres_per_unit;
    // The order inside each list is the order the clause expects, so values must not be
    // rearranged. Numbers not listed, such as 32 and 33, add no parameters and the clause ends
    // after the unit.
    switch (t) {
    case 2: values = {lon, r.standard_parallel_1}; break;
    case 3: case 9:
        values = {lon, lat, r.standard_parallel_1, r.standard_parallel_2, fe, fn};
        break;
    case 7: values = {lon, lat, r.azimuth, r.scale_factor, fe, fn}; break;
    case 8: values = {lon, lat, r.scale_factor, fe, fn}; break;
    case 10: values = {lon}; break;
    case 18: case 25: case 27: case 30: values = {lon, lat, fe, fn}; break;
    case 28: case 29: values = {lon, lat, r.zone_width}; break;
    default: break;  // 32, 33
    }
    // The comma goes before each value, so an empty list leaves no trailing comma. For projection
    // 8 in metres with longitude -93, latitude 0, scale 0.9996, false easting 500000 and northing
    // 0, the clause ends in -93, 0, 0.9996, 500000, 0.
    for (double v : values) clause += ", " + base::CStr(v);
    return clause;
}

void Form_utility_define_EPSG_codes::Command_display_mapinfo_Click() {
    if (registry().datum_group_count <= 0) return;
    // Written first, so if building the clause fails the box says N/A and does not keep an earlier
    // clause.
    Text_MapInfo_coordsys->setText(QStringLiteral("N/A"));
    try {
        const EPSGProjectedCRS& r = row_of(registry().epsg_definitions.projected_crs, coordsys_state().current_epsg_crs);
        Text_MapInfo_coordsys->setText(qt(epsg_mapinfo_clause(r)));
        Text_MapInfo_coordsys->setCursorPosition(0);
    } catch (const std::exception& e) {
        tell(std::string("An error occurred while building the MapInfo clause: ") + e.what());
    }
}

// ---- the user's projections ----

void Form_utility_define_EPSG_codes::Command_add_projection_to_list_Click() {
    if (registry().datum_group_count <= 0) return;
    // Blocks the lists and the button that led here while the frame is open. The frame's Done
    // button enables them again.
    Frame_projection_selection->setEnabled(false);
    // Both share the main frame as parent, so the label's position can be used directly: 6810 -
    // 140 = 6670 puts the frame's top just above the bottom row.
    Frame_add_projection_to_list->move(Label_EPSG_Code->x() - pixels(100), Label_EPSG_Code->y() - pixels(140));
    // Must come before the panel is called: the call below passes only a number, so the definition
    // has to be in the shared state by then.
    coordsys_state().coordinate_system_transfer = epsg_projection_;
    int32_t value = 1;
    QOR2024_Projection1->setQORCoordinateSystem(value);
    Frame_add_projection_to_list->show();
    // The bottom row stays usable above the frame's top.
    for (QWidget* w : {static_cast<QWidget*>(Label_EPSG_Code), static_cast<QWidget*>(Text_lookup_EPSG_code),
                       static_cast<QWidget*>(Command_lookup_epsg), static_cast<QWidget*>(Text_lookup_PCS_code),
                       static_cast<QWidget*>(Command_lookup_pcs_code), static_cast<QWidget*>(Text_EPSG_name),
                       static_cast<QWidget*>(Command_lookup_epsg_name), static_cast<QWidget*>(Command_cancel),
                       static_cast<QWidget*>(Command_done)})
        w->raise();
    // Last, when the frame is in place. It ends at 6670 + 4690 = 11360, within the 12800 - 405 -
    // 285 = 12110 the main frame then has.
    set_height_twips(kAddingProjectionHeight);
}

void Form_utility_define_EPSG_codes::Command_modify_projections_Click() {
    Module_projections::CoordsysState& s = coordsys_state();
    try {
        // Looks for the same definition under whatever name it has. If one exists, the user is
        // told its name and nothing is stored.
        const int32_t p = Module_projections::find_projection_index(epsg_projection_);
        if (p >= 1) return tell("That projection is already defined as " + s.projection_preferences[p].name);
        // The selected CRS's name is offered as the answer, so accepting it unchanged is enough.
        const std::optional<std::string> answer = platform::ui().input_box(
            "Enter the name to use for the new projection", "Projection Name",
            Combo_EPSG_group_list->currentText().toStdString());
        // No answer, a blank one, or one whose name before a "|" is blank.
        if (!answer || base::Trim(*answer).empty()) return;
        std::string rest;
        // A bar separates the name from what follows it in a stored entry, so a new name cannot
        // contain one; the text after it is dropped.
        const std::string name = Module_general_utils::split_at_text("|", *answer, rest);
        if (name.empty()) return;

        // Every entry of that name is offered for replacement before anything
        // is deleted: one No keeps them all.
        std::vector<std::string> replaced;
        // Several entries can share the part before the bar, so the loop does not stop at the
        // first. The full names are collected as copies, because the settings are deleted by full
        // name and the rows themselves are erased below.
        for (int32_t i = 1; i <= s.projection_preference_count; ++i) {
            const std::string& full = s.projection_preferences[i].name;
            // Compared as Unicode without regard to case, so accented letters match in either case
            // as well.
            if (qt(name_before_bar(full)).compare(qt(name), Qt::CaseInsensitive) != 0) continue;
            if (platform::ui().message_box("That name is already in use. Replace the existing definition?",
                                           platform::vbYesNo, "") != platform::vbYes)
                return;
            replaced.push_back(full);
        }
        for (const std::string& full : replaced) {
            // The stored setting goes first, then the row in memory.
            Module_API_utilities::delete_setting(CoordsysSettings::kApplication, kProjectionSection, full);
            // The row is searched again by name, because each erase moves the rows behind it and a
            // position noted earlier would be off.
            for (int32_t i = 1; i <= s.projection_preference_count; ++i) {
                if (s.projection_preferences[i].name != full) continue;
                // Row i is element i, as rows count from 1. The count must drop along with the
                // erase, and the loop ends at once because the rows have moved.
                s.projection_preferences.erase(s.projection_preferences.begin() + i);
                --s.projection_preference_count;
                break;
            }
        }
        // From here on the definition carries the user's name, without any bar.
        epsg_projection_.name = name;
        // Clears a setting of exactly this name before the new text is written, whether or not the
        // loop above met it.
        Module_API_utilities::delete_setting(CoordsysSettings::kApplication, kProjectionSection, name);
        CoordsysSettings::save(kProjectionSection, name, Module_projections::projection_setting_text(epsg_projection_));
        // The list is read back after saving, so the new entry gets into memory from the settings
        // and is not added here by hand.
        load_coordinate_file::load_projection_preferences();
    } catch (const std::exception& e) {
        tell(std::string("An error occurred while adding the projection: ") + e.what());
    }
}

// Undoes what opening the frame did: the page takes input again, the frame goes and the window
// shrinks. Projections added meanwhile stay, as they were saved when added.
void Form_utility_define_EPSG_codes::Command_done_add_projection_to_list_Click() {
    Frame_projection_selection->setEnabled(true);
    Frame_add_projection_to_list->hide();
    set_height_twips(kNormalHeight);
}

// ---- closing and the import ----

void Form_utility_define_EPSG_codes::Command_done_Click() {
    Module_projections::CoordsysState& s = coordsys_state();
    const EPSGDefinitions& d = registry().epsg_definitions;
    // The index is checked here because the row is read without row_of. If no valid CRS is
    // current, the viewer's code stays as it was and the dialog still reports success.
    if (registry().datum_group_count > 0 && s.current_epsg_crs >= 1 && s.current_epsg_crs <= d.projected_crs_count)
        s.viewer_epsg_code = d.projected_crs[s.current_epsg_crs].crs_code;
    // Set before done, which ends the modal loop and returns control to the caller.
    s.epsg_dialog_result = 0;
    done(QDialog::Accepted);
}

// Leaves the viewer's code alone. The current group and CRS, and projections already added, are
// not taken back.
void Form_utility_define_EPSG_codes::Command_cancel_Click() {
    coordsys_state().epsg_dialog_result = -1;
    done(QDialog::Rejected);
}

void Form_utility_define_EPSG_codes::menu_load_database_Click() {
    int32_t status = -1;
    {
        // The import lets window events run between its steps: the dialog
        // takes no input meanwhile.
        struct Disabled {
            // The destructor enables the dialog again however the block is left, even by an
            // exception. Otherwise a failed import would leave a window that takes no input.
            QWidget* w;
            ~Disabled() { w->setEnabled(true); }
        } disabled{this};
        setEnabled(false);
        // Writes straight into the shared registry, which every lookup in this dialog reads.
        Module_projections::import_epsg_database(1, coordsys_state().registry.epsg_definitions, status);
    }
    // After a failed import the lists are not rebuilt and no file is written.
    if (status != 0) return;
    // Counts as not saved until the call reports 0.
    int32_t saved = -1;
    load_coordinate_file::save_epsg_definitions(Module_projections::epsg_definitions_file(), saved);
    // Runs whether or not the file was saved, since the imported registry is in memory and the
    // lists must match it. A failed save just withholds the closing message.
    Form_Load();
    // Said only once the definitions file holds the registry for the next start.
    if (saved == 0) tell("The EPSG database has been loaded");
}
