// The "Define MapInfo Projection" dialog (see Form_define_MapInfo_transform.h):
// its controls built from the control table, the opening steps, the Planar
// page's cascading lists, check and CoordSys clause. The Vertical page is in
// Form_define_MapInfo_transform_vertical.cpp.
//
// A CoordSys clause as this dialog writes it (MapInfo's "CoordSys" statement;
// see the MapInfo Professional User Guide, "Defining the projection"):
//   " CoordSys NonEarth Units "<unit name>", 0, <unit code>"    no projection
//   "  CoordSys Earth Projection  <projection>,<datum>, <unit code>, <parameters>"
// where a user datum (999, 9999) gives its explicit values after the number,
// projection 1 (longitude/latitude) ends after the datum, and the parameters
// follow the projection's list below, as typed.
#include "gridview/coordsys/dialogs/Form_define_MapInfo_transform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <exception>

#include "base/BasicNumbers.h"
#include "base/Cp1252.h"
#include "common/foundation/ProgramState.h"
#include "gridview/coordsys/Module_projections_coordsys.h"
#include "gridview/coordsys/dialogs/TwipsControls.h"
#include "gridview/coordsys/load_coordinate_file.h"
#include "platform/UiServices.h"

namespace {

using namespace TwipsControls;
using Module_projections::coordsys_state;

// The window's inner size (its outer size is 7060 x 7550 twips).
constexpr int kInnerWidth = 6980, kInnerHeight = 7130;
constexpr double kFontPoints = 8.5;
// In twips, 1440 to the inch. The page lies below the two option buttons, which stand at 90, and
// ends at 420 + 6100 = 6520, clear of the Continue and Cancel buttons at 6660.
constexpr int kPageTop = 420, kPageHeight = 6100;
constexpr int kRowStep = 380;
// Both stand for a datum given by its values instead of by a table row. With 999 the clause
// carries the number, the ellipsoid and three shifts; with 9999 it carries the number, the
// ellipsoid and all eight values.
constexpr int kUserDatum = 999, kUserDatumSevenParameters = 9999;
constexpr int kLongitudeLatitude = 1;  // MapInfo's projection without units
// Indexes into Option_display_style, and also the index passed to each option button when it is
// created.
constexpr int kPlanar = 0, kVertical = 1;

constexpr const char* kNoTransform = "No coordinate transform has been defined";

// Returns void, which lets the void methods below write "return tell(...)" to report a problem and
// leave in one step.
void tell(const std::string& text) { platform::ui().message_box(text, platform::vbOKOnly, ""); }

// Expects UTF-8. Texts from the built-in tables have to go through from_table instead, or their
// accented letters come out wrong.
QString qt(const std::string& utf8) { return QString::fromStdString(utf8); }
// The catalogue tables hold Windows-1252 texts.
QString from_table(const std::string& cp1252) { return qt(base::cp1252_to_utf8(cp1252)); }

// Replaces the items of a list without running its handler and leaves nothing selected. Adding
// items to an empty combo box makes Qt select the first one, so the index is put back to -1; a
// later setCurrentIndex(0) is then a real change and does fire the handler. The blocker lifts
// itself when the function returns.
void fill_quietly(QComboBox* combo, const QStringList& items) {
    const QSignalBlocker quiet(combo);
    combo->clear();
    combo->addItems(items);
    combo->setCurrentIndex(-1);
}

} // namespace

// Blocks until the dialog closes. Nothing is returned: the caller finds the outcome in
// mapinfo_dialog_result and the clause in mapinfo_coordsys, both in the shared catalogue state.
void Form_define_MapInfo_transform::show_modal() {
    Form_define_MapInfo_transform dialog;
    dialog.exec();
}

// The order matters. The handlers can only be connected to controls that exist, and Form_Load
// relies on connected handlers, because its selections fill the dependent lists and boxes through
// them.
Form_define_MapInfo_transform::Form_define_MapInfo_transform(QWidget* parent) : QDialog(parent) {
    build_controls();
    connect_controls();
    Form_Load();
}

// ---- construction ----

void Form_define_MapInfo_transform::build_controls() {
    setObjectName(QStringLiteral("Form_define_MapInfo_transform"));
    setWindowTitle(QStringLiteral("Define MapInfo Projection"));
    setFont(bold_arial(kFontPoints));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(pixels(kInnerWidth), pixels(kInnerHeight));

    // Both buttons have the dialog as parent, so Qt treats them as one exclusive pair and checking
    // one unchecks the other.
    Option_display_style[kPlanar] = option(this, "Option_display_style", kPlanar, "Planar", 240, 90, 1400);
    Option_display_style[kVertical] = option(this, "Option_display_style", kVertical, "Vertical", 1800, 90, 1400);
    Option_display_style[kPlanar]->setChecked(true);

    // Both pages must be built before connect_controls runs, as that method connects controls of
    // each.
    build_planar_page();
    build_vertical_page();

    Command_save = button(this, "Command_save", "Continue", 4200, 6660, 1260, 400);
    Command_cancel = button(this, "Command_cancel", "Cancel", 5580, 6660, 1260, 400);
}

void Form_define_MapInfo_transform::build_planar_page() {
    Frame_MapInfo_projection = frame(this, "Frame_MapInfo_projection", 0, kPageTop, kInnerWidth, kPageHeight);
    QFrame* p = Frame_MapInfo_projection;
    // Labels sit 30 twips lower than the control beside them, so that the caption lines up with
    // the text inside the box.
    auto row_label = [p](const char* caption, int top) { label(p, caption, 120, top + 30, 1660); };
    row_label("Coordinate Group", 60);
    Combo_group = combo(p, "Combo_group", 1800, 60, 5060);
    row_label("Coordinate System", 440);
    Combo_system = combo(p, "Combo_system", 1800, 440, 5060);
    // Receives the definition text of the chosen system from load_coordinate_system; tall and
    // wrapped because such a line can be long.
    Label_MapInfoString = label(p, "", 120, 820, 6740, 480);
    Label_MapInfoString->setObjectName(QStringLiteral("Label_MapInfoString"));
    Label_MapInfoString->setWordWrap(true);
    Label_MapInfoString->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    row_label("Projection", 1360);
    Combo_projection = combo(p, "Combo_projection", 1800, 1360, 5060);
    row_label("Datum", 1740);
    Combo_datum = combo(p, "Combo_datum", 1800, 1740, 5060);
    row_label("Name", 2120);
    Text_name = box(p, "Text_name", 1800, 2120, 5060, 300, false);
    row_label("Region", 2480);
    Text_region = box(p, "Text_region", 1800, 2480, 5060, 300, false);
    Text_name->setReadOnly(true);  // shown only: nothing reads them back
    Text_region->setReadOnly(true);
    row_label("Ellipsoid", 2840);
    Combo_ellipsoid = combo(p, "Combo_ellipsoid", 1800, 2840, 5060);
    // These boxes are hidden storage, not input fields, which is why they can all lie on the same
    // spot. load_coordinate_system puts the values of a user datum here and
    // set_mapinfo_projection_string reads them back. Box 0 doubles as a flag: while it is empty,
    // the datum comes from Combo_datum.
    for (int i = 0; i < static_cast<int>(Text_datum.size()); ++i) {
        Text_datum[i] = box(p, "Text_datum", 120, 2840, 600, 300, false, i);
        Text_datum[i]->hide();
    }

    // The parameters, two to a row, each box right of its label.
    constexpr int kFirstParameterRow = 3300;
    // Places a label and its box from a row and a column. Scale Factor, row 2 and column 1, gets
    // the top 3300 + 2 * 380 = 4060, its label at 3420 and its box at 5100.
    auto parameter = [p](const char* caption, const char* name, int row, int column) {
        const int top = kFirstParameterRow + row * kRowStep;
        const int left = column == 0 ? 120 : 3420;
        label(p, caption, left, top + 30, column == 0 ? 1600 : 1660);
        return box(p, name, column == 0 ? 1740 : 5100, top, column == 0 ? 1560 : 1760, 300);
    };
    Text_longitude_origin = parameter("Longitude Origin", "Text_longitude_origin", 0, 0);
    Text_latitude_origin = parameter("Latitude Origin", "Text_latitude_origin", 0, 1);
    Text_parallel_1 = parameter("Standard Parallel 1", "Text_parallel_1", 1, 0);
    Text_parallel_2 = parameter("Standard Parallel 2", "Text_parallel_2", 1, 1);
    Text_azimuth = parameter("Azimuth", "Text_azimuth", 2, 0);
    Text_scale = parameter("Scale Factor", "Text_scale", 2, 1);
    Text_false_east = parameter("False Easting", "Text_false_east", 3, 0);
    Text_false_north = parameter("False Northing", "Text_false_north", 3, 1);
    // 3300 + 4 * 380 = 4820, the row that Range uses too. Units is a list and not a text box, so
    // it takes the left half without the helper.
    const int units_top = kFirstParameterRow + 4 * kRowStep;
    label(p, "Units", 120, units_top + 30, 1600);
    Combo_units = combo(p, "Combo_units", 1740, units_top, 1560);
    Text_range = parameter("Range", "Text_range", 4, 1);

    Command_display_string = button(p, "Command_display_string", "Display coordsys", 120, 5300, 1800);
    Text_coordsys = box(p, "Text_coordsys", 2040, 5330, 4820, 300, false);
    Check_Enable_transparency = check(p, "Check_Enable_transparency", "Enable transparency", 120, 5780, 4000);
    Check_Enable_transparency->setToolTip(QStringLiteral(
        "Turn this checkbox off if you do not wish the image to have a transparent background in MapInfo"));
}

// The handlers take no arguments; Qt drops the index or checked state that the signals carry, and
// each handler reads the current state of its control instead.
void Form_define_MapInfo_transform::connect_controls() {
    using F = Form_define_MapInfo_transform;
    connect(Combo_group, &QComboBox::currentIndexChanged, this, &F::Combo_group_Click);
    connect(Combo_system, &QComboBox::currentIndexChanged, this, &F::Combo_system_Click);
    connect(Combo_projection, &QComboBox::currentIndexChanged, this, &F::Combo_projection_Click);
    connect(Combo_datum, &QComboBox::currentIndexChanged, this, &F::Combo_datum_Click);
    // Connected to clicked and not to toggled, so only a press of the button switches the page;
    // setChecked in build_controls would not trigger it.
    for (QRadioButton* o : Option_display_style) connect(o, &QRadioButton::clicked, this, &F::Option_display_style_Click);
    connect(Command_display_string, &QPushButton::clicked, this, &F::Command_display_string_Click);
    connect(Command_save, &QPushButton::clicked, this, &F::Command_save_Click);
    connect(Command_cancel, &QPushButton::clicked, this, &F::Command_cancel_Click);
    connect(Command_use_oblique_baseline, &QPushButton::clicked, this, &F::Command_use_oblique_baseline_Click);
    connect(Command_load_coordinate_file, &QPushButton::clicked, this, &F::Command_load_coordinate_file_Click);
    connect(Command_save_coordinate_file, &QPushButton::clicked, this, &F::Command_save_coordinate_file_Click);
}

// Selects an entry and makes sure its handler runs exactly once. Qt reports a change only when the
// index really changes, so for an entry that is already current the handler is called directly.
// The handler passed in must be the one connected to that list, or the other branch would not
// reach it.
void Form_define_MapInfo_transform::select_and_click(QComboBox* combo, int index,
                                                     void (Form_define_MapInfo_transform::*click)()) {
    if (combo->currentIndex() == index)
        (this->*click)();
    else
        combo->setCurrentIndex(index);
}

// ---- opening ----

void Form_define_MapInfo_transform::Form_Load() {
    Module_projections::CoordsysState& s = coordsys_state();
    setWindowTitle(QStringLiteral("Projection Definitions"));

    QStringList names;
    // Runs from 0 and stops before the count, because ellipsoids are stored from position 0. A
    // list index is therefore the ellipsoid number itself, which Combo_datum_Click depends on.
    for (int32_t i = 0; i < s.ellipsoid_table_count; ++i) names << from_table(s.ellipsoid_table[i].name);
    fill_quietly(Combo_ellipsoid, names);
    names.clear();
    // Datums, projection types and units are stored from position 1, so here and in the two lists
    // below the position is the list index plus 1.
    for (int32_t i = 1; i <= s.datum_table_count; ++i) names << from_table(s.datum_table[i].name);
    fill_quietly(Combo_datum, names);
    names.clear();
    for (int32_t i = 1; i <= s.projection_type_count; ++i) names << from_table(s.projection_type_table[i].name);
    fill_quietly(Combo_projection, names);
    names.clear();
    for (int32_t i = 1; i <= s.units_count; ++i) names << from_table(s.units_table[i].name);
    fill_quietly(Combo_units, names);

    if (s.mapinfo_group_count > 0) {
        names.clear();
        // Group names are already UTF-8 and so bypass from_table.
        for (int32_t g = 1; g <= s.mapinfo_group_count; ++g) names << qt(s.mapinfo_group_names[g]);
        fill_quietly(Combo_group, names);
        program::state().controls_filling = program::kFalse;
        // Start-up leaves both indexes at -1, so the first opening takes the other branch and
        // selects the first group. Later openings return to the group and system chosen before.
        if (s.mapinfo_group_index > 0 && s.mapinfo_system_index > 0 &&
            s.mapinfo_group_index <= s.mapinfo_group_count) {
            // Both values are copied first, since the handlers triggered below overwrite them in
            // the shared state.
            const int32_t group = s.mapinfo_group_index;
            const int32_t system = s.mapinfo_system_index;
            // Combo_group_Click returns early when the group is already the recorded one; without
            // this reset the reopened dialog would keep an empty system list.
            s.mapinfo_group_index = 0;
            // A saved group 3 becomes list index 2. This runs Combo_group_Click, which fills the
            // systems and selects the first of them.
            select_and_click(Combo_group, group > Combo_group->count() ? 0 : group - 1, &Form_define_MapInfo_transform::Combo_group_Click);
            platform::ui().process_events();
            // Selecting the group has already recorded system 1. If that is also the saved system,
            // Combo_system_Click would see no difference and return, so the record is cleared
            // before the saved one is selected.
            s.mapinfo_system_index = 0;
            if (Combo_system->count() > 0)
                select_and_click(Combo_system, system > Combo_system->count() ? 0 : system - 1,
                                 &Form_define_MapInfo_transform::Combo_system_Click);
        } else {
            select_and_click(Combo_group, 0, &Form_define_MapInfo_transform::Combo_group_Click);
        }
    }
    Check_Enable_transparency->setChecked(s.mapinfo_transparency);
    reset_coordinate_transform();
}

// ---- the lists ----

void Form_define_MapInfo_transform::Combo_group_Click() {
    Module_projections::CoordsysState& s = coordsys_state();
    const int selected = Combo_group->currentIndex();
    // Leaves when nothing is selected or when this group is already loaded, so a repeated signal
    // does not throw away the chosen system.
    if (selected < 0 || s.mapinfo_group_index == selected + 1) return;
    s.mapinfo_group_index = selected + 1;
    // Has to be cleared before the new list is filled: its first system is position 1 again, and
    // Combo_system_Click would skip it if the old group had also stood at 1.
    s.mapinfo_system_index = 0;
    QStringList names;
    const int32_t g = s.mapinfo_group_index;
    if (g < static_cast<int32_t>(s.mapinfo_group_sizes.size()) &&
        g < static_cast<int32_t>(s.mapinfo_group_members.size())) {
        const std::vector<int32_t>& members = s.mapinfo_group_members[g];
        // Members are stored from position 1. The loop stops at the recorded size or at the end of
        // the vector, whichever comes first, so a size larger than the vector cannot read past it.
        for (int32_t n = 1; n <= s.mapinfo_group_sizes[g] && n < static_cast<int32_t>(members.size()); ++n) {
            const int32_t entry = members[n];
            if (entry > 0 && entry < static_cast<int32_t>(s.mapinfo_systems.size()))
                names << qt(s.mapinfo_systems[entry].name);
        }
    }
    fill_quietly(Combo_system, names);
    // The list was just left at -1, so this is a real change and runs Combo_system_Click, which
    // loads the first system of the group.
    if (Combo_system->count() > 0) Combo_system->setCurrentIndex(0);
}

void Form_define_MapInfo_transform::Combo_system_Click() {
    Module_projections::CoordsysState& s = coordsys_state();
    const int selected = Combo_system->currentIndex();
    if (selected < 0 || s.mapinfo_system_index == selected + 1) return;
    s.mapinfo_system_index = selected + 1;
    // Drops the projection of the previous system. If the new entry has a number outside the map,
    // the list stays unselected instead of showing a projection that does not belong to it.
    Combo_projection->setCurrentIndex(-1);
    load_coordinate_system();
}

// Copies one catalogue entry into the controls. The projection is selected first, as its handler
// resets the parameter boxes and may clear the units; only then are the entry's own values written
// over those defaults.
void Form_define_MapInfo_transform::load_coordinate_system() {
    const Module_projections::CoordsysState& s = coordsys_state();
    Text_coordsys->clear();
    // Without this, switching from a system with a user datum to one with a table datum would
    // leave 999 or 9999 here, and the clause would still be built from the old explicit values.
    Text_datum[0]->clear();
    const int32_t g = s.mapinfo_group_index, n = s.mapinfo_system_index;
    if (g <= 0 || n <= 0) return;
    // A position or entry the list lacks loads nothing.
    if (g >= static_cast<int32_t>(s.mapinfo_group_members.size()) ||
        n >= static_cast<int32_t>(s.mapinfo_group_members[g].size()))
        return;
    const int32_t entry = s.mapinfo_group_members[g][n];
    if (entry <= 0 || entry >= static_cast<int32_t>(s.mapinfo_systems.size())) return;
    const MapInfoSystemEntry& e = s.mapinfo_systems[entry];
    using F = Form_define_MapInfo_transform;

    if (e.projection >= 0 && e.projection < Module_projections::kProjectionTypeMapSize) {
        // A map value of 0 means that the number has no row, which turns into list index -1.
        // Number 8 gives position 30 and so index 29.
        const int32_t position = s.projection_type_map[e.projection];
        select_and_click(Combo_projection, position >= 1 ? position - 1 : -1, &F::Combo_projection_Click);
    }
    Label_MapInfoString->setText(qt(e.definition));

    if (e.datum == kUserDatum || e.datum == kUserDatumSevenParameters) {
        // Selecting -1 through the handler also empties the name, region and ellipsoid, which
        // describe a table datum only.
        select_and_click(Combo_datum, -1, &F::Combo_datum_Click);
        Combo_datum->setEnabled(false);
        Text_datum[0]->setText(qt(base::Format(e.datum, "0")));
        Text_datum[1]->setText(qt(base::Format(e.ellipsoid, "0")));
        // The eight values go to boxes 2 to 9. All of them are stored for 999 as well, but the
        // clause then reads only as far as box 4.
        for (int i = 0; i < 8; ++i) Text_datum[2 + i]->setText(qt(base::Str(e.datum_shift[i])));
    } else {
        if (e.datum >= 0 && e.datum < Module_projections::kDatumMapSize) {
            // Unknown datums are -1 in this map and not 0; the test for >= 1 below handles both.
            // Number 104 gives position 105 and list index 104.
            const int32_t position = s.datum_number_map[e.datum];
            select_and_click(Combo_datum, position >= 1 ? position - 1 : -1, &F::Combo_datum_Click);
        }
        Combo_datum->setEnabled(true);
    }

    // Comes after the projection on purpose: choosing longitude/latitude clears the units list,
    // and done the other way round it could wipe a unit just set.
    if (e.has_units && e.units >= 0 && e.units < Module_projections::kUnitsMapSize) {
        const int32_t position = s.units_map[e.units];
        Combo_units->setCurrentIndex(position >= 1 ? position - 1 : -1);
    }

    auto plain = [](double v) { return qt(base::CStr(v)); };
    // Values the entry does not give are left as Combo_projection_Click set them: "0" for a
    // parameter the projection uses, "NA" for one it does not.
    if (e.has_origin_longitude) Text_longitude_origin->setText(plain(e.origin_longitude));
    if (e.has_origin_latitude) Text_latitude_origin->setText(plain(e.origin_latitude));
    if (e.has_parallel_1) Text_parallel_1->setText(plain(e.parallel_1));
    if (e.has_parallel_2) Text_parallel_2->setText(plain(e.parallel_2));
    if (e.has_azimuth) Text_azimuth->setText(plain(e.azimuth));
    if (e.has_scale_factor) Text_scale->setText(plain(e.scale_factor));
    // The false origin in full: rounded to whole units it moved the clause's
    // origin by up to half a unit (EPSG 3078's easting ends in .496).
    if (e.has_false_easting) Text_false_east->setText(plain(e.false_easting));
    if (e.has_false_northing) Text_false_north->setText(plain(e.false_northing));
    if (e.has_range) Text_range->setText(plain(e.range));
}

// The one place that says which parameters a projection takes. Combo_projection_Click enables
// these boxes, the check tests them and the clause writes them in exactly this order, so
// reordering a list changes the meaning of the clause. The dialog keeps ownership of the boxes.
std::vector<QLineEdit*> Form_define_MapInfo_transform::parameter_boxes(int32_t n) const {
    QLineEdit *lon = Text_longitude_origin, *lat = Text_latitude_origin, *sp1 = Text_parallel_1,
              *sp2 = Text_parallel_2, *az = Text_azimuth, *k = Text_scale, *fe = Text_false_east,
              *fn = Text_false_north, *rng = Text_range;
    switch (n) {
    case 2: case 26: return {lon, sp1};
    case 3: case 6: case 9: case 19: return {lon, lat, sp1, sp2, fe, fn};
    case 4: case 5: case 28: case 29: return {lon, lat, rng};
    case 7: return {lon, lat, az, k, fe, fn};
    // For these types the values follow as longitude, latitude, scale, false easting, false
    // northing, for example 15, 0, 0.9996, 500000, 0.
    case 8: case 20: case 21: case 22: case 23: case 24: return {lon, lat, k, fe, fn};
    case 10: case 11: case 12: case 13: case 14: case 15: case 16: case 17: return {lon};
    case 18: case 25: case 27: case 30: return {lon, lat, fe, fn};
    case 31: return {lon, k, fe, fn};
    // Non-Earth and longitude/latitude end here, as neither takes parameters.
    default: return {};
    }
}

// Returns 0 both when nothing is selected and for Non-Earth, so a caller that has to tell them
// apart must look at the list index itself.
int32_t Form_define_MapInfo_transform::chosen_projection_number() const {
    const int selected = Combo_projection->currentIndex();
    if (selected < 0) return 0;
    return coordsys_state().projection_type_table[selected + 1].mapinfo_number;
}

// Resets all parameter boxes for the new projection, so values typed for the previous one are
// lost. Load the entry's values after this has run, not before.
void Form_define_MapInfo_transform::Combo_projection_Click() {
    if (Combo_projection->currentIndex() < 0) return;
    Combo_units->setEnabled(true);
    for (QLineEdit* b : {Text_longitude_origin, Text_latitude_origin, Text_parallel_1, Text_parallel_2, Text_azimuth,
                         Text_scale, Text_false_east, Text_false_north, Text_range}) {
        b->setEnabled(false);
        // "NA" is not a number, but that does no harm: check and clause only look at the boxes
        // that parameter_boxes returns, and those get "0" below.
        b->setText(QStringLiteral("NA"));
    }
    const int32_t n = chosen_projection_number();
    for (QLineEdit* b : parameter_boxes(n)) {
        b->setEnabled(true);
        b->setText(QStringLiteral("0"));
    }
    // MapInfo's longitude/latitude takes no unit code, so the list is emptied and locked; the
    // check and the clause make the same exception.
    if (n == kLongitudeLatitude) {
        Combo_units->setEnabled(false);
        Combo_units->setCurrentIndex(-1);
    }
}

void Form_define_MapInfo_transform::Combo_datum_Click() {
    const int selected = Combo_datum->currentIndex();
    if (selected < 0) {
        Text_name->clear();
        Text_region->clear();
        Combo_ellipsoid->setCurrentIndex(-1);
        return;
    }
    // The list index is one less than the table position. For WGS 84 the index is 104 and the
    // position 105.
    const DatumEntry& d = coordsys_state().datum_table[selected + 1];
    Text_name->setText(from_table(d.name));
    Text_region->setText(from_table(d.region));
    // Used without adding 1, since the ellipsoid list starts at position 0: 28 selects WGS 84. A
    // position beyond the list shows no ellipsoid.
    Combo_ellipsoid->setCurrentIndex(d.ellipsoid < Combo_ellipsoid->count() ? d.ellipsoid : -1);
}

// ---- check and clause ----

void Form_define_MapInfo_transform::check_coordinate_projection_definitions(int32_t& status) {
    // Starts as a failure, so each early return below that reports a message leaves -1; only an
    // explicit 0 lets the caller go on.
    status = -1;
    if (Combo_projection->count() == 0) return;
    if (Combo_projection->currentIndex() < 0) {
        status = 0;
        return;
    }
    const int32_t n = chosen_projection_number();
    if (n < 0) return tell("The specified projection is invalid");
    if (n != kLongitudeLatitude && Combo_units->currentIndex() < 0) return tell("The specified units are invalid");
    // Pairs each box with its message. The pairs are searched by address, so their order does not
    // matter, but each box that parameter_boxes can return needs an entry here to be reported.
    const std::pair<const QLineEdit*, const char*> messages[] = {
        {Text_longitude_origin, "The specified longitude origin is invalid"},
        {Text_latitude_origin, "The specified latitude origin is invalid"},
        {Text_parallel_1, "The specified standard parallel 1 is invalid"},
        {Text_parallel_2, "The specified standard parallel 2 is invalid"},
        {Text_azimuth, "The specified azimuth is invalid"},
        {Text_scale, "The specified scale is invalid"},
        {Text_false_east, "The specified false easting is invalid"},
        {Text_false_north, "The specified false northing is invalid"},
        {Text_range, "The specified range is invalid"},
    };
    // Goes through the boxes in clause order and stops at the first bad one, so the user sees one
    // message at a time.
    for (const QLineEdit* b : parameter_boxes(n)) {
        if (load_coordinate_file::is_decimal_number(b->text().toStdString())) continue;
        for (const auto& [box, message] : messages)
            if (box == b) return tell(message);
    }
    status = 0;
}

// Builds the clause from the controls without testing them; callers run
// check_coordinate_projection_definitions first. Transverse Mercator on WGS 84 in metres, with
// -75, 0, 0.9996, 500000 and 0 typed, gives "  CoordSys Earth Projection  8,104, 7, -75, 0,
// 0.9996, 500000, 0".
void Form_define_MapInfo_transform::set_mapinfo_projection_string(std::string& text) {
    const Module_projections::CoordsysState& s = coordsys_state();
    const int32_t n = chosen_projection_number();
    // With no unit selected the index is -1 and this refers to slot 0, which holds no unit. For
    // longitude/latitude that slot is never read, because the units are left out; slot 0 must
    // exist all the same.
    const UnitsEntry& units = s.units_table[Combo_units->currentIndex() + 1];
    const DatumEntry& datum = s.datum_table[Combo_datum->currentIndex() + 1];
    auto whole = [](double v) { return base::Format(v, "0"); };
    if (n == 0 && Combo_units->currentIndex() >= 0) {
        text = " CoordSys NonEarth Units \"" + base::cp1252_to_utf8(units.short_name) + "\", 0, " +
               whole(units.mapinfo_code);
    } else {
        text = "  CoordSys Earth Projection  " + whole(n);
        const std::string user_datum = Text_datum[0]->text().toStdString();
        if (user_datum.empty()) {
            text += "," + whole(datum.mapinfo_number);
        } else {
            // Last box to write: 9 gives ten values for 9999, 4 gives five for 999, each count
            // including the datum number in box 0.
            const int last = user_datum == "9999" ? 9 : 4;
            for (int i = 0; i <= last; ++i) text += ", " + Text_datum[i]->text().toStdString();
        }
        // For projection 1 the clause is complete after the datum, for example "  CoordSys Earth
        // Projection  1,104".
        if (n != kLongitudeLatitude) {
            text += ", " + whole(units.mapinfo_code);
            for (const QLineEdit* b : parameter_boxes(n)) text += ", " + b->text().toStdString();
        }
    }
    // Stored whenever a clause is built, so it happens for Command_display_string_Click as well as
    // for Command_save_Click.
    coordsys_state().mapinfo_transparency = Check_Enable_transparency->isChecked();
}

// ---- buttons ----

void Form_define_MapInfo_transform::Option_display_style_Click() {
    // One button of the pair decides for both pages, so exactly one frame is set visible.
    const bool vertical = Option_display_style[kVertical]->isChecked();
    Frame_coord_transform->setVisible(vertical);
    Frame_MapInfo_projection->setVisible(!vertical);
}

void Form_define_MapInfo_transform::Command_display_string_Click() {
    int32_t status = -1;
    check_coordinate_projection_definitions(status);
    if (status != 0) return;
    std::string clause;
    set_mapinfo_projection_string(clause);
    Text_coordsys->setText(qt(clause));
    // Setting the text leaves the cursor at the end; moving it back shows the start of a clause
    // that is wider than the box.
    Text_coordsys->setCursorPosition(0);
}

// Handles only the page that is showing: the vertical page saves its transform and leaves
// mapinfo_coordsys alone, the planar page does the reverse. If the values are refused, the dialog
// stays open and the result is not touched.
void Form_define_MapInfo_transform::Command_save_Click() {
    Module_projections::CoordsysState& s = coordsys_state();
    int32_t status = -1;
    if (Option_display_style[kVertical]->isChecked()) {
        unload_coordinate_transform_from_form(status);
        if (status != 0) return tell(kNoTransform);
    } else {
        check_coordinate_projection_definitions(status);
        if (status != 0) return;
        // Writes straight into the shared state, which is possible here because the check has
        // already passed.
        set_mapinfo_projection_string(s.mapinfo_coordsys);
    }
    // 0 reports success and is set only after everything has been stored; done then ends the exec
    // call in show_modal.
    s.mapinfo_dialog_result = 0;
    done(QDialog::Accepted);
}

// Only the result is set. A clause saved by an earlier run stays in mapinfo_coordsys, so callers
// must look at the result before using it.
void Form_define_MapInfo_transform::Command_cancel_Click() {
    coordsys_state().mapinfo_dialog_result = -1;
    done(QDialog::Rejected);
}
