// The datum side of the "EPSG Codes" dialog: the transformations that start or
// end at the shown CRS's base CRS, grouped by target CRS in order of first
// appearance; one shown in full, its seven values editable; and the add frame
// that stores them, as read or inverted, in the user's datum shifts. Values
// are the registry's: translations in metres, rotations in arc-seconds, scale
// difference in parts per million; -1e32 or less is absent.
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <exception>

#include "base/BasicNumbers.h"
#include "base/Cp1252.h"
#include "gridview/coordsys/Module_projections_coordsys.h"
#include "gridview/coordsys/dialogs/Form_utility_define_EPSG_codes.h"
#include "gridview/coordsys/dialogs/TwipsControls.h"
#include "gridview/coordsys/load_coordinate_file.h"
#include "numlib/include/quantrel.h"
#include "platform/UiServices.h"

namespace {

using namespace TwipsControls;
using Module_projections::coordsys_state;

// The dialog's normal width in twips, like the other positions here; the frames below are laid out
// against it, so the value boxes on the right end at 8700, just inside it.
constexpr int kWidth = 8870;
constexpr int kMainFrameHeight = 12800;
constexpr int kFramesTop = 3450;  // translations and rotations, under the operation's texts
constexpr int kOrdinatesTop = kFramesTop + 2330;
constexpr int kNormalHeight = 8930;
// Outer height while the add frame stands at the ordinates' place: 5780 + 4080 = 9860 twips of
// content, with 640 left over for what lies outside the frames.
constexpr int kAddingBelowOrdinates = 10500;
// The same sum with the add frame at the translations' place: 3450 + 4080 = 7530, again with 640
// to spare. Changing the add frame's height or kFramesTop means changing both heights.
constexpr int kAddingBelowTranslations = 8170;
constexpr double kAbsentReal = -1e32;

void tell(const std::string& text) { platform::ui().message_box(text, platform::vbOKOnly, ""); }
// Registry texts are held in code page 1252 and Qt is given UTF-8, so each one passes through here
// before it reaches a control.
QString shown(const std::string& cp1252) { return QString::fromStdString(base::cp1252_to_utf8(cp1252)); }
std::string text_of(const QLineEdit* b) { return b->text().toStdString(); }

// A value for its box: the pattern's text, or nothing when absent.
QString value_text(double v, const char* pattern) {
    // Zero is a value and shows as 0.0000; a blank box means the registry gave nothing. The
    // handlers rely on the same limit to decide which frames to show.
    return v <= kAbsentReal ? QString() : QString::fromStdString(base::Format(v, pattern));
}

} // namespace

// Builds the datum side from the outside in: the covering frame, the selection frame with its two
// value groups, then the ordinates, buttons and add frame beside it. Frame_main must exist
// already, and connect_datum_side needs the pointers set here.
void Form_utility_define_EPSG_codes::build_datum_side() {
    // Shown, it covers the whole window, bottom row included: the add frame
    // it opens reaches below the bottom row, and its own Done leads back.
    Frame_datum_transforms = frame(Frame_main, "Frame_datum_transforms", 0, 0, kWidth, kMainFrameHeight);
    // A child widget without its own background lets what lies beneath show through, so the
    // covering frame has to paint one.
    Frame_datum_transforms->setAutoFillBackground(true);
    QFrame* t = Frame_datum_transforms;
    // The selection frame ends at 5650, below the translation and rotation groups (5600) and above
    // the ordinates (5780). Disabling this one frame therefore locks both lists and all seven
    // values together.
    Frame_datum_selection = frame(t, "Frame_datum_selection", 0, 0, kWidth, kFramesTop + 2200);
    QFrame* s = Frame_datum_selection;
    auto row = [s](const char* caption, int top) { label(s, caption, 120, top + 30, 1900); };
    row("Target CRS", 120);
    Combo_datum_transform[0] = combo(s, "Combo_datum_transform", 2050, 120, 6650);
    // Both lists carry the same object name; the Index property tells them apart, 0 for the target
    // CRS and 1 for the transform code.
    Combo_datum_transform[0]->setProperty("Index", 0);
    row("EPSG Transform Code", 520);
    Combo_datum_transform[1] = combo(s, "Combo_datum_transform", 2050, 520, 1800);
    Combo_datum_transform[1]->setProperty("Index", 1);
    Check_operation_reversible = check(s, "Check_operation_reversible", "Reversible", 4100, 550, 1800);
    // The box only reports the registry's flag. Mouse clicks pass through it and it takes no
    // focus, so the user cannot change it, yet it is not greyed as a disabled control would be.
    Check_operation_reversible->setAttribute(Qt::WA_TransparentForMouseEvents);
    Check_operation_reversible->setFocusPolicy(Qt::NoFocus);
    row("Name", 920);
    Text_datum_transform_name = box(s, "Text_datum_transform_name", 2050, 920, 6650, 300, false);
    row("Remarks", 1320);
    Text_datum_transform_remarks = new QPlainTextEdit(s);
    name(Text_datum_transform_remarks, "Text_datum_transform_remarks");
    place(Text_datum_transform_remarks, 2050, 1320, 6650, 820);
    Text_datum_transform_remarks->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    row("Source Projection", 2220);
    Text_source_projection = box(s, "Text_source_projection", 2050, 2220, 1000, 300);
    Text_source_projection_name = box(s, "Text_source_projection_name", 3150, 2220, 5550, 300, false);
    row("Target Projection", 2620);
    Text_target_projection = box(s, "Text_target_projection", 2050, 2620, 1000, 300);
    Text_target_projection_name = box(s, "Text_target_projection_name", 3150, 2620, 5550, 300, false);
    row("Method", 3020);
    Text_datum_transform_method = box(s, "Text_datum_transform_method", 2050, 3020, 6650, 300, false);

    // Positions count from the group that is passed as parent, not from the selection frame. The
    // caption sits 30 twips lower than the box to line up with its text.
    auto value_box = [](QWidget* parent, const char* caption, const char* object_name, int top) {
        label(parent, caption, 150, top + 30, 600);
        return box(parent, object_name, 800, top, 1800, 300);
    };
    Frame_translate = group(s, "Frame_translate", "Translation", 120, kFramesTop, 2800, 2150);
    Text_dx = value_box(Frame_translate, "DX", "Text_dx", 330);
    Text_dy = value_box(Frame_translate, "DY", "Text_dy", 730);
    Text_dz = value_box(Frame_translate, "DZ", "Text_dz", 1130);
    Frame_rotations = group(s, "Frame_rotations", "Rotation/Scale", 3040, kFramesTop, 2800, 2150);
    Text_rx = value_box(Frame_rotations, "RX", "Text_rx", 330);
    Text_ry = value_box(Frame_rotations, "RY", "Text_ry", 730);
    Text_rz = value_box(Frame_rotations, "RZ", "Text_rz", 1130);
    Text_sc = value_box(Frame_rotations, "SC", "Text_sc", 1530);

    // Outside the selection frame: usable while it is disabled.
    Frame_ordinates = group(t, "Frame_ordinates", "Origin Ordinates", 120, kOrdinatesTop, 5720, 850);
    // The three boxes stand 1880 twips apart, at 780, 2660 and 4540; the last ends at 5690, just
    // inside the group's width of 5720.
    for (int k = 0; k < 3; ++k) {
        static const char* const captions[] = {"Ord 1", "Ord 2", "Ord 3"};
        static const char* const names[] = {"Text_ord_1", "Text_ord_2", "Text_ord_3"};
        label(Frame_ordinates, captions[k], 150 + k * 1880, 390, 600);
        QLineEdit* b = box(Frame_ordinates, names[k], 780 + k * 1880, 360, 1150, 300);
        (k == 0 ? Text_ord_1 : k == 1 ? Text_ord_2 : Text_ord_3) = b;
    }
    Command_create_new_datum =
        button(t, "Command_create_new_datum", "Add this Datum to Preferences", 6000, kFramesTop + 150, 2750, 450);
    Command_create_new_datum->setToolTip(QStringLiteral(
        "Click on this button to add the current datum definitions to the saved preferences list"));
    Command_done_datum_transform = button(t, "Command_done_datum_transform", "Done", 6000, kFramesTop + 1500, 2750);

    // The add frame: placed over the values it was opened from.
    Frame_add_datum_to_list = frame(t, "Frame_add_datum_to_list", 0, 0, 8650, 4080);
    Frame_add_datum_to_list->setFrameShape(QFrame::Box);
    Frame_add_datum_to_list->setAutoFillBackground(true);
    QFrame* a = Frame_add_datum_to_list;
    label(a, "Name", 120, 150, 1150);
    Text_new_datum_name = box(a, "Text_new_datum_name", 1300, 120, 7200, 300, false);
    label(a, "Description", 120, 550, 1150);
    Text_description = box(a, "Text_description", 1300, 520, 7200, 300, false);
    // The third field is the address of the dialog's own pointer, so the loop can set the member
    // while it creates the box.
    struct Value {
        const char* caption;
        const char* name;
        QLineEdit** member;
    };
    const Value values[] = {{"DX", "Text_datum_dx", &Text_datum_dx}, {"DY", "Text_datum_dy", &Text_datum_dy},
                            {"DZ", "Text_datum_dz", &Text_datum_dz}, {"RX", "Text_datum_rx", &Text_datum_rx},
                            {"RY", "Text_datum_ry", &Text_datum_ry}, {"RZ", "Text_datum_rz", &Text_datum_rz},
                            {"SC", "Text_datum_sc", &Text_datum_sc}};
    for (int k = 0; k < 7; ++k) {
        // Four boxes to a row: DX to RX on the first, RY to SC on the second. RY, with k = 5,
        // lands at left 120 + 2120 = 2240 and top 1050 + 420 = 1470.
        const int left = 120 + (k % 4) * 2120, top = 1050 + (k / 4) * 420;
        label(a, values[k].caption, left, top + 30, 450);
        *values[k].member = box(a, values[k].name, left + 480, top, 1500, 300);
    }
    Command_add_new_datum = button(a, "Command_add_new_datum", "Add Datum to List", 120, 3300, 2600);
    Command_invert_datum_shift =
        button(a, "Command_invert_datum_shift", "Invert Datum Shift Parameters", 2840, 3300, 3300);
    Command_done_add_datum_to_list = button(a, "Command_done_add_datum_to_list", "Done", 6260, 3300, 2300);
    // Qt shows child widgets along with their parent unless they were hidden explicitly, so both
    // frames are hidden here and wait for their buttons.
    Frame_add_datum_to_list->hide();
    Frame_datum_transforms->hide();
}

// The lists are connected to currentIndexChanged, which also fires when code sets the index.
// Filling the datum side depends on that: selecting a target selects a code, and selecting a code
// shows the transformation.
void Form_utility_define_EPSG_codes::connect_datum_side() {
    using F = Form_utility_define_EPSG_codes;
    connect(Command_View_Datum_Transforms, &QPushButton::clicked, this, &F::Command_View_Datum_Transforms_Click);
    connect(Combo_datum_transform[0], &QComboBox::currentIndexChanged, this, [this] { Combo_datum_transform_Click(0); });
    connect(Combo_datum_transform[1], &QComboBox::currentIndexChanged, this, [this] { Combo_datum_transform_Click(1); });
    connect(Command_create_new_datum, &QPushButton::clicked, this, &F::Command_create_new_datum_Click);
    connect(Command_invert_datum_shift, &QPushButton::clicked, this, &F::Command_invert_datum_shift_Click);
    connect(Command_add_new_datum, &QPushButton::clicked, this, &F::Command_add_new_datum_Click);
    connect(Command_done_datum_transform, &QPushButton::clicked, this, &F::Command_done_datum_transform_Click);
    connect(Command_done_add_datum_to_list, &QPushButton::clicked, this, &F::Command_done_add_datum_to_list_Click);
}

// Collects the transformations that touch the base CRS, groups them by target and selects the
// first target, which fills the rest through the list handlers. Only then is the frame shown and
// the page beneath it hidden. Each early return leaves the projection page as it was.
void Form_utility_define_EPSG_codes::Command_View_Datum_Transforms_Click() {
    Module_projections::CoordsysState& s = coordsys_state();
    const EPSGRegistry& g = s.registry;
    if (g.datum_group_count < 1) return;
    const EPSGDefinitions& d = g.epsg_definitions;
    // CRS rows count from 1, so 0 means that none is shown; the upper test keeps a kept row number
    // from indexing past the registry.
    if (s.current_epsg_crs < 1 || s.current_epsg_crs > d.projected_crs_count) return;
    Module_projections::EpsgDatumView& v = s.epsg_datum_view;
    const int32_t base_crs = d.projected_crs[s.current_epsg_crs].base_crs_code;
    // The leading 0 makes list positions count from 1, as the registry rows do. If transformations
    // 4, 9 and 12 match, the list is {0, 4, 9, 12} and the count is 3.
    std::vector<int32_t> found{0};
    for (int32_t i = 1; i <= d.transformation_count; ++i) {
        const EPSGTransformation& t = d.transformations[i];
        if (t.source_crs_code == base_crs || t.target_crs_code == base_crs) found.push_back(i);
    }
    const int32_t count = static_cast<int32_t>(found.size()) - 1;
    if (count == 0) {
        v.datum_operation_count = 0;
        return tell("There are no datum transforms defined for this projection");
    }
    // The count was taken before this move, because found must not be read afterwards.
    v.datum_operation_list = std::move(found);
    v.datum_operation_count = count;
    // Group by target CRS in order of first appearance: row i holds list
    // position i's group and target code, row g group g's first position.
    v.datum_target_table.assign(static_cast<size_t>(count) + 1, {0, 0, 0});
    // Sized for the case where one target owns every transformation; position 0 stays unused here
    // too.
    v.datum_code_items.assign(static_cast<size_t>(count) + 1, 0);
    v.datum_target_count = 0;
    for (int32_t i = 1; i <= count; ++i) {
        const int32_t target = d.transformations[v.datum_operation_list[i]].target_crs_code;
        int32_t group = 0;
        // Looks back for an earlier position with the same target and stops at the first. With
        // targets A, B, A the groups come out as 1, 2, 1, and the first positions stored in rows 1
        // and 2 are 1 and 2. A group number never exceeds its position, so the table has room for
        // both uses.
        for (int32_t j = 1; j < i && group == 0; ++j)
            if (v.datum_target_table[j][1] == target) group = v.datum_target_table[j][0];
        if (group == 0) {
            group = ++v.datum_target_count;
            v.datum_target_table[group][2] = i;
        }
        v.datum_target_table[i][0] = group;
        v.datum_target_table[i][1] = target;
    }
    QStringList targets;
    for (int32_t k = 1; k <= v.datum_target_count; ++k)
        targets << shown(d.transformations[v.datum_operation_list[v.datum_target_table[k][2]]].target_crs_name);
    {
        // Adding items to an empty combo box selects the first one, which would run the handler
        // early. The signals are blocked meanwhile and the index is put back to -1, so that the
        // next selection counts as a change.
        const QSignalBlocker quiet(Combo_datum_transform[0]);
        Combo_datum_transform[0]->clear();
        Combo_datum_transform[0]->addItems(targets);
        Combo_datum_transform[0]->setCurrentIndex(-1);
    }
    // Runs the whole chain before it returns: the code list is filled, its first code selected and
    // that transformation shown. Without the reset to -1 the index would already be 0 and no
    // signal would come.
    Combo_datum_transform[0]->setCurrentIndex(0);
    Frame_datum_transforms->move(0, 0);
    Frame_datum_transforms->show();
    Frame_datum_transforms->raise();
    // Only controls that are showing and overlap the datum frame are hidden, and each is
    // remembered. Those hidden for another reason are left out, so Done does not bring them up by
    // mistake.
    for (QObject* child : Frame_main->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w == nullptr || w == Frame_datum_transforms || !w->isVisibleTo(this)) continue;
        if (!w->geometry().intersects(Frame_datum_transforms->geometry())) continue;
        w->hide();
        covered_by_datum_side_.push_back(w);
    }
}

// Serves both lists. Index 0 refills the code list for the chosen target and selects its first
// code, which calls this method again with index 1 to show that transformation. An index below 0
// means an emptied list, and nothing is done.
void Form_utility_define_EPSG_codes::Combo_datum_transform_Click(int index) {
    Module_projections::CoordsysState& s = coordsys_state();
    Module_projections::EpsgDatumView& v = s.epsg_datum_view;
    const EPSGDefinitions& d = s.registry.epsg_definitions;
    const int selected = Combo_datum_transform[index]->currentIndex();
    if (selected < 0) return;
    if (index == 0) {
        QStringList codes;
        int32_t slot = 0;
        for (int32_t j = 1; j <= v.datum_operation_count; ++j) {
            if (v.datum_target_table[j][0] != selected + 1) continue;
            // Records which list position each code row stands for. With groups 1, 2, 1 the first
            // target gives slots 1 and 2 the positions 1 and 3. Slots left from a longer target
            // lie beyond the last row and are not reached.
            v.datum_code_items[++slot] = j;
            codes << QString::fromStdString(base::Format(d.transformations[v.datum_operation_list[j]].coord_op_code, "0"));
        }
        {
            const QSignalBlocker quiet(Combo_datum_transform[1]);
            Combo_datum_transform[1]->clear();
            Combo_datum_transform[1]->addItems(codes);
            Combo_datum_transform[1]->setCurrentIndex(-1);
        }
        Combo_datum_transform[1]->setCurrentIndex(0);
        return;
    }
    // Three steps lead from the row to the transformation: row to slot, slot to list position,
    // position to registry row. In the example above, row 1 takes slot 2, position 3 and so
    // transformation 12.
    const EPSGTransformation& t = d.transformations[v.datum_operation_list[v.datum_code_items[selected + 1]]];
    Text_datum_transform_remarks->setPlainText(shown(t.remarks));
    Text_datum_transform_name->setText(QString::fromStdString(base::Format(t.coord_op_code, "0")) + ": " +
                                       shown(t.coord_op_name));
    // setText leaves the cursor at the end, which would scroll a long name out of view at its
    // start.
    Text_datum_transform_name->setCursorPosition(0);
    Text_datum_transform_method->setText(shown(t.method_name));
    Check_operation_reversible->setChecked(t.reverse_op != 0);
    Text_source_projection_name->setText(shown(t.source_crs_name));
    Text_target_projection_name->setText(shown(t.target_crs_name));
    Text_source_projection->setText(QString::fromStdString(base::Format(t.source_crs_code, "0")));
    Text_target_projection->setText(QString::fromStdString(base::Format(t.target_crs_code, "0")));
    Text_dx->setText(value_text(t.dx, "0.0000"));
    Text_dy->setText(value_text(t.dy, "0.0000"));
    Text_dz->setText(value_text(t.dz, "0.0000"));
    // Both groups start hidden and one present value is enough to show its group. Their visibility
    // is used again when the add frame is placed.
    Frame_rotations->hide();
    Frame_ordinates->hide();
    const std::pair<QLineEdit*, double> rotations[] = {{Text_rx, t.rx}, {Text_ry, t.ry}, {Text_rz, t.rz}, {Text_sc, t.sc}};
    for (const auto& [b, value] : rotations) {
        b->setText(value_text(value, "0.0000"));
        if (value > kAbsentReal) Frame_rotations->show();
    }
    const std::pair<QLineEdit*, double> ordinates[] = {
        {Text_ord_1, t.ordinate_1}, {Text_ord_2, t.ordinate_2}, {Text_ord_3, t.ordinate_3}};
    for (const auto& [b, value] : ordinates) {
        b->setText(value_text(value, "0.00"));
        if (value > kAbsentReal) Frame_ordinates->show();
    }
}

// The status is set to failure first, so every early return reports it and only the last line
// clears it. The three translations are required; rotations and scale may be blank, because absent
// registry values are shown that way.
void Form_utility_define_EPSG_codes::check_datum_values(int32_t& status) {
    status = -1;
    auto number = [](const QLineEdit* b) { return load_coordinate_file::is_decimal_number(text_of(b)); };
    auto empty_or_number = [&number](const QLineEdit* b) { return b->text().isEmpty() || number(b); };
    if (!number(Text_dx)) return tell("The dx value is invalid");
    if (!number(Text_dy)) return tell("The dy value is invalid");
    if (!number(Text_dz)) return tell("The dz value is invalid");
    if (!empty_or_number(Text_rx)) return tell("The rx value is invalid");
    if (!empty_or_number(Text_ry)) return tell("The ry value is invalid");
    if (!empty_or_number(Text_rz)) return tell("The rz value is invalid");
    if (!empty_or_number(Text_sc)) return tell("The SC value is invalid");
    status = 0;
}

// Does no checking of its own, so check_datum_values must have passed first. The definition is
// computed last, from the seven values just read, so that the entry's numbers and its datum record
// agree.
void Form_utility_define_EPSG_codes::define_datum_from_form(DatumTransformEntry& e) {
    auto value = [](const QLineEdit* b) { return load_coordinate_file::number_value(text_of(b)); };
    e.dx = value(Text_dx);
    e.dy = value(Text_dy);
    e.dz = value(Text_dz);
    e.rx = value(Text_rx);
    e.ry = value(Text_ry);
    e.rz = value(Text_rz);
    e.sc = value(Text_sc);
    DEFINE_DATUM(&e.dx, &e.dy, &e.dz, &e.rx, &e.ry, &e.rz, &e.sc, &e.datum[1]);
}

// The boxes show four decimals, while the entry keeps its full values. Adding stores the entry,
// not the rounded texts.
void Form_utility_define_EPSG_codes::display_datum_parameters(const DatumTransformEntry& e) {
    const std::pair<QLineEdit*, double> values[] = {{Text_datum_dx, e.dx}, {Text_datum_dy, e.dy}, {Text_datum_dz, e.dz},
                                                    {Text_datum_rx, e.rx}, {Text_datum_ry, e.ry}, {Text_datum_rz, e.rz},
                                                    {Text_datum_sc, e.sc}};
    for (const auto& [b, v] : values) b->setText(QString::fromStdString(base::Format(v, "0.0000")));
}

// Checks and reads the values, locks the selection, then opens the add frame with a proposed name
// and description. A failed check leaves everything as it was.
void Form_utility_define_EPSG_codes::Command_create_new_datum_Click() {
    int32_t status = -1;
    check_datum_values(status);
    if (status != 0) return;
    define_datum_from_form(current_datum_);
    // While the add frame is open the transformation must not change: inverting rebuilds the name
    // from the source and target boxes, which have to belong to current_datum_.
    Frame_datum_selection->setEnabled(false);
    // When rotations or ordinates are shown, the frame goes to the ordinates' place so that all
    // seven source values stay in view. Otherwise it moves up over the translations and the window
    // can be shorter.
    if (!Frame_ordinates->isHidden() || !Frame_rotations->isHidden()) {
        Frame_add_datum_to_list->move(Frame_ordinates->pos());
        set_height_twips(kAddingBelowOrdinates);
    } else {
        // Frame_translate lies inside the selection frame, so its position must be converted to
        // the datum frame's coordinates; the ordinates group is already a direct child of that
        // frame.
        Frame_add_datum_to_list->move(Frame_translate->mapTo(Frame_datum_transforms, QPoint(0, 0)));
        set_height_twips(kAddingBelowTranslations);
    }
    Frame_add_datum_to_list->show();
    Frame_add_datum_to_list->raise();
    datum_inverted_ = false;
    Text_description->setText(Text_datum_transform_method->text());
    Text_new_datum_name->setText(Text_source_projection_name->text() + " to " + Text_target_projection_name->text());
    display_datum_parameters(current_datum_);
    load_coordinate_file::load_datum_transforms();
}

void Form_utility_define_EPSG_codes::Command_invert_datum_shift_Click() {
    // A shift without an inverse (a zero scale) is refused before the name
    // and the inverted flag change.
    if (!Module_projections::invert_datum_transform(current_datum_)) return;
    // Inverting a second time turns the flag back, and the name with it: "A to B", "B to A", then
    // "A to B" again. The name is rebuilt from the two CRS names, so a name typed by the user is
    // replaced.
    datum_inverted_ = !datum_inverted_;
    const QString source = Text_source_projection_name->text(), target = Text_target_projection_name->text();
    Text_new_datum_name->setText(datum_inverted_ ? target + " to " + source : source + " to " + target);
    display_datum_parameters(current_datum_);
}

// Takes only the name and description from the add frame; the parameters are those already in
// current_datum_. The frame stays open afterwards, so the inverse can be added next.
void Form_utility_define_EPSG_codes::Command_add_new_datum_Click() {
    Module_projections::CoordsysState& s = coordsys_state();
    const std::string name = base::Trim(text_of(Text_new_datum_name));
    if (name.empty()) return tell("No datum name has been specified");
    const std::string description = base::Trim(text_of(Text_description));
    if (description.empty()) return tell("No datum description has been specified");
    current_datum_.name = name;
    current_datum_.description = description;
    // The count is itself a valid index, since entry 0 is compared as well; the second test keeps
    // the loop inside the vector. A match ends the add and the message names the existing entry.
    for (int32_t i = 0; i <= s.datum_transform_count && i < static_cast<int32_t>(s.datum_transforms.size()); ++i)
        if (Module_projections::datum_parameters_equal(current_datum_, s.datum_transforms[i]))
            return tell("The specified parameters are the same as the datum: " + s.datum_transforms[i].name);
    // Both start at -1, and the confirmation appears only when the call sets status to 0.
    int32_t index = -1, status = -1;
    Module_projections::add_datum_transform(current_datum_, s.datum_transform_count, s.datum_transforms, index, status);
    if (status == 0) tell("The datum transform has been saved");
}

// Shows exactly the controls that opening the datum side hid, then empties the list; otherwise the
// next Done would also show controls that had been hidden since.
void Form_utility_define_EPSG_codes::Command_done_datum_transform_Click() {
    Frame_datum_transforms->hide();
    for (QWidget* w : covered_by_datum_side_) w->show();
    covered_by_datum_side_.clear();
}

// Undoes what opening the add frame did: the selection is unlocked, the frame hidden and the
// window returned to its normal height. current_datum_ keeps its values until the next opening
// reads the boxes again.
void Form_utility_define_EPSG_codes::Command_done_add_datum_to_list_Click() {
    Frame_datum_selection->setEnabled(true);
    Frame_add_datum_to_list->hide();
    set_height_twips(kNormalHeight);
}
