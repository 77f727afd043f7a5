/*
 * Runs one modal dialog with three alternative pages: the world plot scale, the graticule
 * intervals, and the extents and cells of a mesh. The mode in Form_VRML::state() picks the page;
 * its fields are filled from shared state, and Done checks them, writes them back and closes. The
 * outcome travels through VRMLDialogResult, with -1 for a cancel. On the mesh page, Update and
 * Reset pass through a static Work record, copy its extents to the request, lay out the previews
 * and then draw them, in that order. While the code itself fills fields, a FillingScope keeps the
 * change handlers quiet.
 */
#include "app/presentation/Form_VRML.h"

#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cfloat>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <string>

#include "app/foundation/Module_debug.h"
#include "app/scene/Form_VRML_state.h"
#include "app/scene/MainWindowState.h"
#include "app/scene/Module_UBC_model_defs_state.h"
#include "app/scene/WorldDisplay.h"
#include "base/BasicNumbers.h"
#include "common/foundation/Module_GDI_decalres.h"
#include "common/foundation/ProgramState.h"
#include "platform/UiServices.h"

namespace {

// Index 0, 1, 2 stands for x, y, z in the axis arrays and handlers of this dialog. The names also
// go into messages and, in lower case, into object names.
constexpr const char* kAxisNames[3] = {"X", "Y", "Z"};
// The window and the previews, twips.
constexpr double kWindowWidth = 9100.0, kWindowHeight = 7190.0;
constexpr double kPreviewWidth = 4020.0, kPreviewHeight = 2190.0;
// The least world size.
constexpr float kLeastWorldSize = 10.0f;
// Outlines of the previews: the request in red, 2 pixels; the working extents in
// blue, 1 pixel.
const QColor kRequestColour(255, 0, 0);
const QColor kWorkColour(0, 0, 255);

void tell(const std::string& message) { platform::ui().message_box(message, platform::vbOKOnly, ""); }

void trace(const std::string& line) {
    if (Module_debug::state().debug_level > 0) Module_debug::write_debug_trace(Module_debug::kAppendLine, line);
}

// Rounds to the nearest pixel by adding a half before the cut, which holds for the positive
// lengths used here. At 15 twips a pixel, 9100 gives 606.67 + 0.5, cut to 607.
int pixels_x(double twips) { return static_cast<int>(twips / Module_GDI_decalres::twips_per_pixel_x() + 0.5); }
int pixels_y(double twips) { return static_cast<int>(twips / Module_GDI_decalres::twips_per_pixel_y() + 0.5); }

// leave_edited_fields compares field texts with the output of this function, so the fields of the
// scale page must be filled through it as well; another format would make an untouched field look
// edited.
QString general(double value) { return QString::fromStdString(base::CStr(value)); }
QString general(float value) { return QString::fromStdString(base::CStr(value)); }

// The field's number when its text is numeric; none otherwise.
std::optional<double> number_in(const QLineEdit* field) {
    const std::string text = field->text().toStdString();
    if (!base::IsNumeric(text)) return std::nullopt;
    const std::optional<double> value = base::try_CDbl(text);
    // Infinities and NaN are turned away here, so callers need to test only sign and range.
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

// A number that a single holds; none beyond its range.
std::optional<float> single_in(const QLineEdit* field) {
    const std::optional<double> value = number_in(field);
    // The range is tested before the cast, because converting a double beyond the range of a float
    // is undefined. 1e39 gives none instead of an infinity.
    if (!value || std::fabs(*value) > FLT_MAX) return std::nullopt;
    return static_cast<float>(*value);
}

// Division that fails on a zero divisor, as the layout's arithmetic does.
double divide(double a, double b) {
    if (b == 0.0) throw std::domain_error("division by zero");
    return a / b;
}

// The nearest whole number, halves to even; 0 for a quotient no count can hold.
std::int32_t whole_count(double value) {
    // The test comes before the conversion, so an infinite or NaN quotient from a zero cell size
    // ends as 0. fill_axis stores that 0, and display_mesh then draws no outlines.
    if (!std::isfinite(value) || std::fabs(value) > 2147483647.0) return 0;
    return base::CLng(value);
}

QLineEdit* field(QWidget* parent, const char* name) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    return box;
}

QPushButton* button(QWidget* parent, const char* caption, const QString& name) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a field would
    // then press one of them. Here Enter must not finish or cancel the dialog.
    b->setAutoDefault(false);
    return b;
}

} // namespace

// One record for the whole process, made at first use, so it outlives the dialog. Loading the mesh
// page renews the working extents and the preview layout, but the working cell sizes, counts and
// last-edited marks stay from the previous opening until reset_work is called.
Form_VRML_dialog::Work& Form_VRML_dialog::work() {
    static Work w;
    return w;
}

void Form_VRML_dialog::reset_work() { work() = Work{}; }

// Builds the three pages whatever the mode, then fills and shows one. The field pointers of the
// hidden pages are therefore valid too, which eventFilter relies on when it compares a field with
// those of the scale page. A mode that is neither of the two named pages opens the mesh-definition
// page.
Form_VRML_dialog::Form_VRML_dialog(QWidget* parent) : QDialog(parent) {
    const std::int32_t mode = Form_VRML::state().VRMLDialogMode;
    trace("show Form_VRML " + base::Format_integer(mode, "0"));
    setWindowTitle("VRML Output Options");
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setFixedSize(pixels_x(kWindowWidth), pixels_y(kWindowHeight));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    Frame_scale_info = build_scale_frame();
    Frame_mesh_definitions = build_mesh_frame();
    Frame_define_mesh = build_define_mesh_frame();
    for (QFrame* frame : {Frame_scale_info, Frame_mesh_definitions, Frame_define_mesh}) {
        layout->addWidget(frame);
        frame->hide();
    }
    if (mode == Form_VRML::kWorldScalePage)
        load_scale_frame();
    else if (mode == Form_VRML::kMeshDefinitionPage)
        load_mesh_frame();
    else
        load_define_mesh_frame();
    trace("Form_VRML loaded");
}

// The return value of exec() is dropped: callers learn the outcome from VRMLDialogResult, and the
// edited values from the shared state.
void Form_VRML_dialog::show_modal(QWidget* parent) {
    Form_VRML_dialog dialog(parent);
    dialog.exec();
}

// ---- world-scale frame ------------------------------------------------------------------

QFrame* Form_VRML_dialog::build_scale_frame() {
    // Builds the page without values; load_scale_frame fills it. The member pointers set here are
    // what the handlers use later to tell the fields apart.
    auto* frame = new QFrame(this);
    frame->setObjectName("Frame_scale_info");
    auto* grid = new QGridLayout(frame);
    grid->addWidget(new QLabel("World plot Scale", frame), 0, 0);
    Text_VRML_scale = field(frame, "Text_VRML_scale");
    grid->addWidget(Text_VRML_scale, 0, 1);
    grid->addWidget(new QLabel("Text Size", frame), 0, 2);
    Text_VRML_text_size = field(frame, "Text_VRML_text_size");
    grid->addWidget(Text_VRML_text_size, 0, 3);
    for (int a = 0; a < 3; ++a) {
        const auto s = static_cast<std::size_t>(a);
        auto* extents = new QGroupBox(QString("%1 axis Extents").arg(kAxisNames[a]), frame);
        auto* g = new QGridLayout(extents);
        const QString axis = QString(kAxisNames[a]).toLower();
        g->addWidget(new QLabel("Coordinate Origin", extents), 0, 0);
        Text_VRML_origin[s] = field(extents, "");
        Text_VRML_origin[s]->setObjectName("Text_VRML_origin_" + axis);
        g->addWidget(Text_VRML_origin[s], 0, 1);
        const char* captions[3] = {"Minimum", "Maximum", "Range"};
        // Pointers to the member arrays let the inner loop create the three read-only fields of an
        // axis and store each in its own array. The order must match `captions` and `names`.
        std::array<QLineEdit*, 3>* boxes[3] = {&Text_VRML_min, &Text_VRML_max, &Text_VRML_range};
        const char* names[3] = {"Text_VRML_min_", "Text_VRML_max_", "Text_VRML_range_"};
        for (int r = 0; r < 3; ++r) {
            g->addWidget(new QLabel(captions[r], extents), r + 1, 0);
            QLineEdit* box = field(extents, "");
            box->setObjectName(names[r] + axis);
            // Derived values: reset_limits computes them from the model limits, the origin and the
            // scale, so the user cannot type here.
            box->setEnabled(false);
            (*boxes[r])[s] = box;
            g->addWidget(box, r + 1, 1);
        }
        // X goes to row 1, columns 0-1; Y to row 1, columns 2-3; Z to row 2, columns 0-1.
        grid->addWidget(extents, a == 2 ? 2 : 1, a == 1 ? 2 : 0, 1, 2);
    }
    grid->setRowStretch(3, 1);
    Command_done = button(frame, "Done", "Command_done");
    Command_cancel[0] = button(frame, "Cancel", "Command_cancel_0");
    grid->addWidget(Command_done, 4, 2);
    grid->addWidget(Command_cancel[0], 4, 3);
    connect(Command_done, &QPushButton::clicked, this, &Form_VRML_dialog::Command_done_Click);
    connect(Command_cancel[0], &QPushButton::clicked, this, &Form_VRML_dialog::Command_cancel_Click);
    // The scale alone is followed while it is typed, so the limits change with each valid
    // keystroke. The text size and the origins are taken when their field is left.
    connect(Text_VRML_scale, &QLineEdit::textChanged, this, [this] { Text_VRML_scale_Change(); });
    // The filter supplies Enter, Escape and focus-out for the editable fields. A new editable
    // field on this page has to be added here and in `leave`, in eventFilter.
    for (QLineEdit* box : {Text_VRML_scale, Text_VRML_text_size, Text_VRML_origin[0], Text_VRML_origin[1],
                           Text_VRML_origin[2]})
        box->installEventFilter(this);
    return frame;
}

void Form_VRML_dialog::load_scale_frame() {
    setWindowTitle(kWorldScaleCaption);
    Frame_scale_info->show();
    const view3d::WorldDisplay& w = view3d::world_display();
    {
        // Without this scope, filling the scale field would run Text_VRML_scale_Change and write
        // the displayed text back into PlotScale. The scope closes before the limits are computed;
        // reset_limits opens its own.
        program::FillingScope filling;
        Text_VRML_scale->setText(general(w.PlotScale));
        for (std::size_t a = 0; a < 3; ++a) Text_VRML_origin[a]->setText(general(w.WorldOrigin[a]));
        Text_VRML_text_size->setText(general(w.TextSize));
    }
    reset_limits_x();
    reset_limits_y();
    reset_limits_z();
}

// Shows the model limits of one axis as plotted: the distance from the origin, divided by the plot
// scale, times 100. With ModelMin 1200, origin 1000 and PlotScale 5000 the minimum reads 200 /
// 5000 * 100 = 4. PlotScale must not be zero; the handlers of the scale field store positive
// values only. The range is the difference of the two limits after their rounding to single.
void Form_VRML_dialog::reset_limits(int axis) {
    const auto a = static_cast<std::size_t>(axis);
    const view3d::WorldDisplay& w = view3d::world_display();
    const float minimum = static_cast<float>((w.ModelMin[a] - w.WorldOrigin[a]) / w.PlotScale * 100.0);
    const float maximum = static_cast<float>((w.ModelMax[a] - w.WorldOrigin[a]) / w.PlotScale * 100.0);
    program::FillingScope filling;
    Text_VRML_min[a]->setText(general(minimum));
    Text_VRML_max[a]->setText(general(maximum));
    Text_VRML_range[a]->setText(general(maximum - minimum));
}

// Runs on each keystroke, so text that is empty, half typed, zero or negative is passed over
// without a beep and the last good scale stays in force. Text_VRML_scale_LostFocus is where such
// text is answered.
void Form_VRML_dialog::Text_VRML_scale_Change() {
    if (program::state().controls_filling != program::kFalse) return;
    const std::optional<float> scale = single_in(Text_VRML_scale);
    if (!scale || !(*scale > 0.0f)) return;
    view3d::world_display().PlotScale = *scale;
    for (int a = 0; a < 3; ++a) reset_limits(a);
}

// Takes the scale when the field is left or Enter is pressed. A number that is not positive, or no
// number, brings a beep and the stored scale back into the field, so that field and state agree
// again.
void Form_VRML_dialog::Text_VRML_scale_LostFocus() {
    view3d::WorldDisplay& w = view3d::world_display();
    const std::optional<float> scale = single_in(Text_VRML_scale);
    if (scale && *scale > 0.0f) {
        w.PlotScale = *scale;
        for (int a = 0; a < 3; ++a) reset_limits(a);
        return;
    }
    platform::ui().beep();
    program::FillingScope filling;
    Text_VRML_scale->setText(general(w.PlotScale));
}

void Form_VRML_dialog::Text_VRML_text_size_LostFocus() {
    view3d::WorldDisplay& w = view3d::world_display();
    const std::optional<float> size = single_in(Text_VRML_text_size);
    // Zero is accepted here, unlike for the scale: nothing divides by the text size, and
    // Command_done_Click adds ten times its value to the range.
    if (size && *size >= 0.0f) {
        w.TextSize = *size;
        return;
    }
    platform::ui().beep();
    program::FillingScope filling;
    Text_VRML_text_size->setText(general(w.TextSize));
}

void Form_VRML_dialog::Text_VRML_origin_LostFocus(int axis) {
    const auto a = static_cast<std::size_t>(axis);
    view3d::WorldDisplay& w = view3d::world_display();
    // Read as a double and not through single_in: a single would turn 5512345.6 into 5512345.5.
    // Negative origins and zero are valid.
    if (const std::optional<double> origin = number_in(Text_VRML_origin[a])) {
        w.WorldOrigin[a] = *origin;
        reset_limits(axis);
        return;
    }
    platform::ui().beep();
    program::FillingScope filling;
    Text_VRML_origin[a]->setText(general(w.WorldOrigin[a]));
}

// Undoes typing by showing the stored value again. For the scale that is the last valid number
// typed, since Text_VRML_scale_Change has stored it already; for the others it is the value from
// before the edit.
void Form_VRML_dialog::field_escape(QLineEdit* box) {
    const view3d::WorldDisplay& w = view3d::world_display();
    program::FillingScope filling;
    if (box == Text_VRML_scale) box->setText(general(w.PlotScale));
    if (box == Text_VRML_text_size) box->setText(general(w.TextSize));
    for (std::size_t a = 0; a < 3; ++a)
        if (box == Text_VRML_origin[a]) box->setText(general(w.WorldOrigin[a]));
}

// Runs the leave handler of those fields whose text differs from the stored value. Bad text is met
// with a beep and replaced, after which Done goes on with the stored value. A field that merely
// writes the same number differently, such as 5000.0 for 5000, is read again without harm.
void Form_VRML_dialog::leave_edited_fields() {
    const view3d::WorldDisplay& w = view3d::world_display();
    if (Text_VRML_scale->text() != general(w.PlotScale)) Text_VRML_scale_LostFocus();
    if (Text_VRML_text_size->text() != general(w.TextSize)) Text_VRML_text_size_LostFocus();
    for (int a = 0; a < 3; ++a)
        if (Text_VRML_origin[static_cast<std::size_t>(a)]->text() != general(w.WorldOrigin[static_cast<std::size_t>(a)]))
            Text_VRML_origin_LostFocus(a);
}

// Turns the scale, origin and text size into the scaled limits and the view distance. For
// PlotScale 5000, WorldScale is 100 / 5000 = 0.02, and a model 3000 long gets a ScaledRange of 60.
void Form_VRML_dialog::Command_done_Click() {
    // The focus moving to the button would have left the field being edited.
    leave_edited_fields();
    view3d::WorldDisplay& w = view3d::world_display();
    w.VerticalExaggeration = 1.0f;
    w.WorldScale = 100.0f / w.PlotScale;
    for (std::size_t a = 0; a < 3; ++a) {
        w.ScaledMin[a] = static_cast<float>((w.ModelMin[a] - w.WorldOrigin[a]) * w.WorldScale);
        w.ScaledMax[a] = static_cast<float>((w.ModelMax[a] - w.WorldOrigin[a]) * w.WorldScale);
        w.ScaledRange[a] = w.ScaledMax[a] - w.ScaledMin[a];
    }
    // Only a strictly larger range replaces the one before (x first).
    w.LargestRange = w.ScaledRange[0];
    // The size of the world is the largest over the axes of the scaled range plus ten text sizes:
    // a range of 60 with text size 0.5 gives 65. The lower bound further down keeps ViewDistance
    // at 10 or more for a tiny or flat model.
    float world_size = 10.0f * w.TextSize + w.ScaledRange[0];
    for (std::size_t a = 1; a < 3; ++a) {
        if (w.ScaledRange[a] > w.LargestRange) w.LargestRange = w.ScaledRange[a];
        const float size = 10.0f * w.TextSize + w.ScaledRange[a];
        if (size > world_size) world_size = size;
    }
    if (world_size < kLeastWorldSize) world_size = kLeastWorldSize;
    w.ViewDistance = world_size;
    // Set before accept(), which ends the modal loop in show_modal; 0 tells the caller that the
    // values were taken.
    Form_VRML::state().VRMLDialogResult = 0;
    accept();
}

// ---- graticule frame ---------------------------------------------------------------------

QFrame* Form_VRML_dialog::build_mesh_frame() {
    // The fields here get neither an event filter nor a change handler: nothing is read until
    // Done, when mesh_definitions_done goes through them in one pass.
    auto* frame = new QFrame(this);
    frame->setObjectName("Frame_mesh_definitions");
    auto* grid = new QGridLayout(frame);
    for (int a = 0; a < 3; ++a) {
        const auto s = static_cast<std::size_t>(a);
        auto* group = new QGroupBox(QString("%1 mesh definitions").arg(kAxisNames[a]), frame);
        auto* g = new QGridLayout(group);
        const QString axis = QString(kAxisNames[a]).toLower();
        g->addWidget(new QLabel("Major Mesh Interval", group), 0, 0);
        Text_major[s] = field(group, "");
        Text_major[s]->setObjectName("Text_" + axis + "_major");
        g->addWidget(Text_major[s], 0, 1);
        g->addWidget(new QLabel("Number of intermediate lines", group), 1, 0);
        Text_minor[s] = field(group, "");
        Text_minor[s]->setObjectName("Text_" + axis + "_minor");
        g->addWidget(Text_minor[s], 1, 1);
        grid->addWidget(group, a, 0, 1, 2);
    }
    grid->setRowStretch(3, 1);
    Command_done_mesh = button(frame, "Done", "Command_done_mesh");
    Command_cancel[1] = button(frame, "Cancel", "Command_cancel_1");
    grid->addWidget(Command_done_mesh, 4, 0);
    grid->addWidget(Command_cancel[1], 4, 1);
    connect(Command_done_mesh, &QPushButton::clicked, this, &Form_VRML_dialog::Command_done_mesh_Click);
    connect(Command_cancel[1], &QPushButton::clicked, this, &Form_VRML_dialog::Command_cancel_Click);
    return frame;
}

void Form_VRML_dialog::load_mesh_frame() {
    setWindowTitle(kMeshCaption);
    Frame_mesh_definitions->show();
    const view3d::MeshDefinitions& mesh = view3d::mesh_definitions();
    program::FillingScope filling;
    for (std::size_t a = 0; a < 3; ++a) {
        Text_major[a]->setText(general(mesh[a].MajorInterval));
        Text_minor[a]->setText(QString::fromStdString(base::CStr_integer(mesh[a].IntermediateLines)));
    }
}

// Checks the six fields in the order X major, X minor, Y major and so on, working on a copy. The
// copy replaces the stored definitions after the last field has passed, so a fault in a later axis
// leaves the earlier ones unchanged in the state. Returns false to keep the dialog open.
bool Form_VRML_dialog::mesh_definitions_done() {
    view3d::MeshDefinitions edited = view3d::mesh_definitions();
    const view3d::MeshDefinitions& stored = view3d::mesh_definitions();
    for (std::size_t a = 0; a < 3; ++a) {
        const std::string axis = kAxisNames[a];
        for (int k = 0; k < 2; ++k) {
            QLineEdit* box = k == 0 ? Text_major[a] : Text_minor[a];
            const std::string word = k == 0 ? "Major " : "Minor ";
            const std::optional<double> value = number_in(box);
            // Set to the tail of the message when the field is refused. Zero passes the checks for
            // both the interval and the number of lines.
            const char* fault = nullptr;
            if (!value)
                fault = " interval is not valid";
            else if (*value < 0)
                fault = " interval cannot be negative";
            // A value beyond what the setting holds is no valid interval either.
            else if ((k == 0 && *value > FLT_MAX) || (k == 1 && *value >= 2147483647.5))
                fault = " interval is not valid";
            // The first fault ends the pass. The refused field alone goes back to its stored
            // value; what was typed in the other fields stays for the next try.
            if (fault != nullptr) {
                tell(word + axis + fault);
                program::FillingScope filling;
                box->setText(k == 0 ? general(stored[a].MajorInterval)
                                    : QString::fromStdString(base::CStr_integer(stored[a].IntermediateLines)));
                return false;
            }
            if (k == 0)
                edited[a].MajorInterval = static_cast<float>(*value);
            else
                edited[a].IntermediateLines = base::CLng(*value);
        }
    }
    view3d::mesh_definitions() = edited;
    Form_VRML::state().VRMLDialogResult = 0;
    return true;
}

void Form_VRML_dialog::Command_done_mesh_Click() {
    if (mesh_definitions_done()) accept();
}

// ---- mesh-definition frame ----------------------------------------------------------------

QFrame* Form_VRML_dialog::build_define_mesh_frame() {
    // Builds the mesh page; load_define_mesh_frame fills it. The indices fixed here are a contract
    // with the handlers: 0 to 2 are axes for both Update and Reset, and Reset also has 3 and 4 for
    // the two buttons that act on the whole mesh.
    auto* frame = new QFrame(this);
    frame->setObjectName("Frame_define_mesh");
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(2, 2, 2, 2);
    const char* min_labels[3] = {"Min Easting", "Min Northing", "Min Elevation"};
    const char* max_labels[3] = {"Max Easting", "Max Northing", "Max Elevation"};
    for (int a = 0; a < 3; ++a) {
        const auto s = static_cast<std::size_t>(a);
        auto* group = new QGroupBox(QString("%1 mesh definitions").arg(kAxisNames[a]), frame);
        auto* g = new QGridLayout(group);
        g->setContentsMargins(4, 2, 4, 2);
        g->setVerticalSpacing(1);
        Text_min_val[s] = field(group, "");
        Text_max_val[s] = field(group, "");
        Text_cell_size[s] = field(group, "");
        Text_num_cells[s] = field(group, "");
        Text_min_val[s]->setObjectName(QString("Text_min_val_%1").arg(a));
        Text_max_val[s]->setObjectName(QString("Text_max_val_%1").arg(a));
        Text_cell_size[s]->setObjectName(QString("Text_cell_size_%1").arg(a));
        Text_num_cells[s]->setObjectName(QString("Text_num_cells_%1").arg(a));
        g->addWidget(new QLabel(min_labels[a], group), 0, 0);
        g->addWidget(Text_min_val[s], 0, 1);
        g->addWidget(new QLabel(max_labels[a], group), 0, 2);
        g->addWidget(Text_max_val[s], 0, 3);
        g->addWidget(new QLabel(QString("%1 cell size").arg(kAxisNames[a]), group), 1, 0);
        g->addWidget(Text_cell_size[s], 1, 1);
        g->addWidget(new QLabel(QString("Number of %1 cells").arg(kAxisNames[a]), group), 1, 2);
        g->addWidget(Text_num_cells[s], 1, 3);
        Command_update[s] = button(group, "Update", QString("Command_update_%1").arg(a));
        Command_reset[s] = button(group, "Reset", QString("Command_reset_%1").arg(a));
        for (QPushButton* b : {Command_update[s], Command_reset[s]}) b->setToolTip("Reset the original X mesh limits");
        g->addWidget(Command_update[s], 0, 4);
        g->addWidget(Command_reset[s], 1, 4);
        grid->addWidget(group, a, 0, 1, 4);
        // The position in this array is the code that axis_edited records and the switch in
        // update_axis reads: 0 minimum, 1 maximum, 2 cell size, 3 cell count. Reordering it would
        // make Update recompute the wrong field.
        QLineEdit* boxes[4] = {Text_min_val[s], Text_max_val[s], Text_cell_size[s], Text_num_cells[s]};
        for (int k = 0; k < 4; ++k)
            connect(boxes[k], &QLineEdit::textChanged, this, [this, a, k] { axis_edited(a, k); });
        connect(Command_update[s], &QPushButton::clicked, this, [this, a] { Command_update_Click(a); });
        connect(Command_reset[s], &QPushButton::clicked, this, [this, a] { Command_reset_Click(a); });
    }
    Command_reset[3] = button(frame, "Reload original values", "Command_reset_3");
    Command_reset[4] = button(frame, "Load from current Quintarro Mesh", "Command_reset_4");
    for (int i : {3, 4})
        connect(Command_reset[static_cast<std::size_t>(i)], &QPushButton::clicked, this,
                [this, i] { Command_reset_Click(i); });
    // The plan and the section side by side under the axes, the read-out below.
    auto* pictures = new QHBoxLayout;
    // Both pictures get the same size because the section reuses the horizontal scale that
    // setup_mesh_display works out from the plan. Mouse tracking is needed for the coordinate
    // read-out to follow the pointer with no button pressed.
    for (QLabel** picture : {&Picture_mesh_plan, &Picture_mesh_section}) {
        *picture = new QLabel(frame);
        (*picture)->setFixedSize(pixels_x(kPreviewWidth), pixels_y(kPreviewHeight));
        (*picture)->setFrameShape(QFrame::Box);
        (*picture)->setMouseTracking(true);
        (*picture)->installEventFilter(this);
        pictures->addWidget(*picture);
    }
    Picture_mesh_plan->setObjectName("Picture_mesh_plan");
    Picture_mesh_section->setObjectName("Picture_mesh_section");
    grid->addLayout(pictures, 3, 0, 1, 4);
    auto* bar = new QHBoxLayout;
    for (std::size_t i = 0; i < StatusBar_coords.size(); ++i) {
        StatusBar_coords[i] = new QLabel(frame);
        StatusBar_coords[i]->setObjectName(QString("StatusBar_coords_%1").arg(i + 1));
        StatusBar_coords[i]->setFrameShape(QFrame::Panel);
        StatusBar_coords[i]->setFrameShadow(QFrame::Sunken);
        StatusBar_coords[i]->setFixedHeight(pixels_y(330.0));
        bar->addWidget(StatusBar_coords[i]);
    }
    grid->addLayout(bar, 4, 0, 1, 4);
    Command_done_define_mesh = button(frame, "Done", "Command_done_define_mesh");
    Command_cancel[2] = button(frame, "Cancel", "Command_cancel_2");
    grid->addWidget(Command_reset[3], 5, 0);
    grid->addWidget(Command_reset[4], 5, 1);
    grid->addWidget(Command_done_define_mesh, 5, 2);
    grid->addWidget(Command_cancel[2], 5, 3);
    connect(Command_done_define_mesh, &QPushButton::clicked, this, &Form_VRML_dialog::Command_done_define_mesh_Click);
    connect(Command_cancel[2], &QPushButton::clicked, this, &Form_VRML_dialog::Command_cancel_Click);
    return frame;
}

// Shows one axis of the request and mends its cells on the way, writing the mended values back to
// the request. The caller must hold a FillingScope, or the four texts set here would count as
// edits by the user.
void Form_VRML_dialog::fill_axis(int axis) {
    const auto k = static_cast<std::size_t>(axis);
    Form_VRML::State& request = Form_VRML::state();
    Text_min_val[k]->setText(general(request.MeshMinValues[k]));
    Text_max_val[k]->setText(general(request.MeshMaxValues[k]));
    // Written as a negated test so that NaN is caught as well as zero and negative sizes. With
    // extents 0 to 1000, size 0 and count 0, the count becomes 1 and the size 1000. If the maximum
    // is not above the minimum, the size falls back to 1.
    if (!(request.MeshCellSizes[k] > 0.0)) {
        if (request.MeshCellCounts[k] < 1) request.MeshCellCounts[k] = 1;
        request.MeshCellSizes[k] = (request.MeshMaxValues[k] - request.MeshMinValues[k]) / request.MeshCellCounts[k];
        if (!(request.MeshCellSizes[k] > 0.0)) request.MeshCellSizes[k] = 1.0;
    }
    Text_cell_size[k]->setText(general(request.MeshCellSizes[k]));
    // The count is derived again from the size even when it was given: 0 to 1000 with size 300 is
    // 3.33, shown as 3. Equal limits give 0.
    request.MeshCellCounts[k] =
        whole_count((request.MeshMaxValues[k] - request.MeshMinValues[k]) / request.MeshCellSizes[k]);
    Text_num_cells[k]->setText(QString::fromStdString(base::CStr_integer(request.MeshCellCounts[k])));
}

void Form_VRML_dialog::load_define_mesh_frame() {
    setWindowTitle(kDefineMeshCaption);
    Frame_define_mesh->show();
    const bool mesh_loaded = Module_UBC_model_defs::state().mesh_loaded != 0;
    // Loading from the block model is offered only when there is a loaded mesh to read, and not
    // under the standalone identity.
    Command_reset[4]->setVisible(mesh_loaded && !mainwindow::standalone_identity());
    {
        program::FillingScope filling;
        for (int k = 0; k < 3; ++k) fill_axis(k);
    }
    setup_mesh_display();
    const Form_VRML::State& request = Form_VRML::state();
    // Copied after fill_axis, so work and request start equal and the blue and red outlines of
    // display_mesh coincide at first. setup_mesh_display needs the request alone, whereas
    // display_mesh needs the work extents too.
    work().WorkMin = request.MeshMinValues;
    work().WorkMax = request.MeshMaxValues;
    display_mesh();
}

// Keeps one mark for each axis, the latest edit winning: after a new size and then a new count,
// Update treats the count as the change. Text set by the code is ignored through controls_filling.
void Form_VRML_dialog::axis_edited(int axis, int which) {
    if (program::state().controls_filling != program::kFalse) return;
    work().LastEdited[static_cast<std::size_t>(axis)] = which;
}

// Carries over the extents and nothing else. Cell sizes and counts reach the request through
// fill_axis and define_mesh_done.
void Form_VRML_dialog::copy_work_to_request() {
    Form_VRML::state().MeshMinValues = work().WorkMin;
    Form_VRML::state().MeshMaxValues = work().WorkMax;
}

// Makes the four values of one axis agree again after an edit. The last-edited mark says which
// value the user means to keep; the others are recomputed so that the extent is a whole number of
// cells. Returns false when too little is known for that, and the caller then neither copies nor
// redraws. The axis must be 0 to 2.
bool Form_VRML_dialog::update_axis(int axis) {
    const auto k = static_cast<std::size_t>(axis);
    Work& w = work();
    const std::optional<double> minimum = number_in(Text_min_val[k]);
    const std::optional<double> maximum = number_in(Text_max_val[k]);
    // A field without a readable number leaves its work value from before. The switch below
    // therefore tests the optionals too, not just the work values.
    if (minimum) w.WorkMin[k] = *minimum;
    if (maximum) w.WorkMax[k] = *maximum;
    if (!minimum && !maximum) {
        tell("You need to specify a min or max value first");
        w.LastEdited[k] = -1;
        return false;
    }
    const std::optional<double> size = number_in(Text_cell_size[k]);
    const std::optional<double> count = number_in(Text_num_cells[k]);
    if (size) w.WorkCellSize[k] = *size;
    if (count) w.WorkCellCount[k] = base::CLng(*count);
    // A size or count serves the computation when its field could be read and the number is
    // positive, which also keeps the divisions below away from zero.
    const bool size_usable = size && w.WorkCellSize[k] > 0.0;
    const bool count_usable = count && w.WorkCellCount[k] > 0;

    // Held to the end of the method: the fields rewritten by the helpers below must not set the
    // last-edited mark anew.
    program::FillingScope filling;
    // The field gets two decimals while the work value keeps its full precision. The next Update
    // or Done reads the rounded text: a size of 33.3333 comes back as 33.33.
    const auto show = [](QLineEdit* box, double value) { box->setText(QString::fromStdString(base::Format(value, "0.00"))); };
    // Rounds to a whole number of cells, at least one, so a span shorter than half a cell still
    // gives a mesh. The snap that follows then fits the extent to this count.
    const auto new_count = [&](double cells) {
        std::int32_t n = base::CLng(cells);
        if (n < 1) n = 1;
        w.WorkCellCount[k] = n;
        Text_num_cells[k]->setText(QString::fromStdString(base::Format_integer(n, "0")));
    };
    const auto new_size = [&](double cell) {
        w.WorkCellSize[k] = cell;
        show(Text_cell_size[k], cell);
    };
    // Moves the far side to the end of the last whole cell. From 0 to 1000 with size 300,
    // new_count gives 3 and the maximum becomes 0 + 3 * 300 = 900.
    const auto snap_max = [&] {
        w.WorkMax[k] = w.WorkMin[k] + w.WorkCellCount[k] * w.WorkCellSize[k];
        show(Text_max_val[k], w.WorkMax[k]);
    };
    // The mirror of snap_max, with the maximum held: 0 to 1000 with size 300 gives 3 cells and a
    // minimum of 1000 - 900 = 100.
    const auto snap_min = [&] {
        w.WorkMin[k] = w.WorkMax[k] - w.WorkCellCount[k] * w.WorkCellSize[k];
        show(Text_min_val[k], w.WorkMin[k]);
    };
    // A new size or count keeps the top of the mesh on z and its start on x and y.
    const auto snap = [&] { axis == 2 ? snap_min() : snap_max(); };
    // Taken once, before the helpers move a limit, so the cases below work with the extent as the
    // user typed it.
    const bool ordered = w.WorkMax[k] > w.WorkMin[k];
    const double span = w.WorkMax[k] - w.WorkMin[k];
    bool gave_up = false;
    switch (w.LastEdited[k]) {
    // A new minimum stays fixed. With a maximum above it, the size decides the count and the
    // maximum is snapped; if only the count is usable, the size follows from the span. Without
    // such a maximum, size and count together place it: minimum 200 with 10 cells of 50 gives 700.
    case 0:
        if (!minimum) break;
        if (maximum && ordered) {
            if (size_usable) {
                new_count(span / w.WorkCellSize[k]);
                snap_max();
            } else if (count_usable) {
                new_size(span / w.WorkCellCount[k]);
            } else {
                gave_up = true;
            }
        } else if (size_usable && count_usable) {
            snap_max();
        } else {
            gave_up = true;
        }
        break;
    // A new maximum stays fixed and the minimum gives way, by the same preference as above: size
    // first, then count. A minimum at or above the maximum is replaced when both size and count
    // are usable.
    case 1:
        if (!maximum) break;
        if (ordered) {
            if (size_usable) {
                new_count(span / w.WorkCellSize[k]);
                snap_min();
            } else if (count_usable) {
                new_size(span / w.WorkCellCount[k]);
            } else {
                gave_up = true;
            }
        } else if (size_usable && count_usable) {
            snap_min();
        } else {
            gave_up = true;
        }
        break;
    // A new size is kept as typed and the count follows from the span. If the span is not usable,
    // the count stays and the extent alone is moved to fit.
    case 2:
        if (!size_usable) break;
        if (maximum && ordered) {
            new_count(span / w.WorkCellSize[k]);
            snap();
        } else if (count_usable) {
            snap();
        } else {
            gave_up = true;
        }
        break;
    // A new count with a usable size changes the extent, not the size: 10 cells of 50 on x reach
    // from the minimum to minimum + 500, on z from the maximum down by 500. The span sets the size
    // only where the size field is of no use.
    case 3:
        if (!count_usable) break;
        if (size_usable) {
            snap();
        } else if (maximum && ordered) {
            new_size(span / w.WorkCellCount[k]);
            snap();
        } else {
            gave_up = true;
        }
        break;
    default: break;
    }
    // The edit is spent. A second Update without new typing finds -1, takes the default branch and
    // leaves the numbers as they are.
    w.LastEdited[k] = -1;
    return !gave_up;
}

// The order matters: the previews are laid out from the request, so the new extents have to be
// copied there before setup_mesh_display, and display_mesh needs the scales which that sets. An
// exception drops the mark, so the failed edit is not taken up again by the next click.
void Form_VRML_dialog::Command_update_Click(int axis) {
    if (program::state().controls_filling != program::kFalse) return;
    if (axis < 0 || axis > 2) return;
    try {
        if (!update_axis(axis)) return;
        copy_work_to_request();
        setup_mesh_display();
        display_mesh();
    } catch (const std::exception& e) {
        tell(std::string("An error occurred while updating the mesh: ") + e.what());
        work().LastEdited[static_cast<std::size_t>(axis)] = -1;
    }
}

// Index 0 to 2 reloads one axis from the request, 3 reloads the three of them, and 4 takes the
// extents and cells of the loaded block model. Each ends in the same copy, layout and redraw as
// Update.
void Form_VRML_dialog::Command_reset_Click(int index) {
    Work& w = work();
    try {
        {
            program::FillingScope filling;
            if (index == 4) {
                // The core of the block-model mesh: its nodes inside the padding cells.
                const Module_UBC_model_defs::UBCMeshDefinition& mesh = Module_UBC_model_defs::state().UBCMesh;
                using namespace Module_UBC_model_defs;
                const auto& pad = mesh.clip_cells;
                // Nodes are numbered from 1 to the cell count plus 1, so padding is skipped from
                // both ends: with nx 50 and 5 padding cells on each side, nodes 6 and 46 bound the
                // 40 core cells. On z the numbering starts at the top, which is why the minimum
                // comes from the high node number and the bottom padding.
                w.WorkMin = {mesh.nodes_x(pad[kPadXLow] + 1), mesh.nodes_y(pad[kPadYLow] + 1),
                             mesh.nodes_z(mesh.nz + 1 - pad[kPadZBottom])};
                w.WorkMax = {mesh.nodes_x(mesh.nx + 1 - pad[kPadXHigh]), mesh.nodes_y(mesh.ny + 1 - pad[kPadYHigh]),
                             mesh.nodes_z(pad[kPadZTop] + 1)};
                const std::array<double, 3> core{mesh.min_core_dx, mesh.min_core_dy, mesh.min_core_dz};
                for (std::size_t k = 0; k < 3; ++k) {
                    Text_min_val[k]->setText(general(w.WorkMin[k]));
                    Text_max_val[k]->setText(general(w.WorkMax[k]));
                    Text_cell_size[k]->setText(general(core[k]));
                    Text_num_cells[k]->setText(general((w.WorkMax[k] - w.WorkMin[k]) / core[k]));
                }
            } else {
                const Form_VRML::State& request = Form_VRML::state();
                for (int k = 0; k < 3; ++k) {
                    // Index 3 lets the three axes through, a smaller index just its own. fill_axis
                    // drops what was typed there, and the work extents follow so that both
                    // outlines agree on that axis.
                    if (index != 3 && index != k) continue;
                    fill_axis(k);
                    w.WorkMin[static_cast<std::size_t>(k)] = request.MeshMinValues[static_cast<std::size_t>(k)];
                    w.WorkMax[static_cast<std::size_t>(k)] = request.MeshMaxValues[static_cast<std::size_t>(k)];
                }
            }
        }
        copy_work_to_request();
        setup_mesh_display();
        display_mesh();
    } catch (const std::exception& e) {
        tell(std::string("An error occurred while updating the mesh: ") + e.what());
    }
}

void Form_VRML_dialog::setup_mesh_display() {
    // The layout stops at its first failure (a zero span across), the previews
    // kept as they were.
    try {
        Work& w = work();
        const Form_VRML::State& request = Form_VRML::state();
        // The window is first set to the exact extents of the request; the steps below then widen
        // it for the shape of the picture and a margin, around the midpoint on x and y.
        w.PreviewZoom = 1.0f;
        for (std::size_t a = 0; a < 3; ++a) {
            w.PreviewMin[a] = request.MeshMinValues[a];
            w.PreviewMax[a] = request.MeshMaxValues[a];
            w.PreviewMid[a] = (request.MeshMinValues[a] + request.MeshMaxValues[a]) / 2.0;
            w.PreviewSpan[a] = request.MeshMaxValues[a] - request.MeshMinValues[a];
        }
        const double tx = Module_GDI_decalres::twips_per_pixel_x(), ty = Module_GDI_decalres::twips_per_pixel_y();
        const QRect inner = Picture_mesh_plan->contentsRect();
        // Compares the shape of the mesh with that of the picture: above 1 the mesh is relatively
        // taller than the picture. A zero x span makes the inner division throw and ends the
        // layout here.
        const float r = static_cast<float>(
            divide(divide(w.PreviewSpan[1], w.PreviewSpan[0]), divide(inner.height() * ty, inner.width() * tx)));
        // The narrower direction is widened so that x and y share nearly one scale. In a picture
        // twice as wide as high, a 1000 by 1000 mesh gives r = 2 and a window of 2100 by 1050; a
        // 4000 by 1000 mesh gives r = 0.5 and 4400 by 2200.
        if (r > 1.0f) {
            w.PreviewSpan[0] = r * w.PreviewSpan[0] * 1.05;
            w.PreviewSpan[1] = w.PreviewSpan[1] * 1.05;
        } else {
            w.PreviewSpan[1] = divide(w.PreviewSpan[1], r) * 1.1;
            w.PreviewSpan[0] = w.PreviewSpan[0] * 1.1;
        }
        // Elevation gets a margin but no matching of shape, so the section may be stretched
        // vertically. A span of 100 becomes 110 with the top raised by 5.5, which leaves 4.5 below
        // the mesh.
        w.PreviewSpan[2] = 1.1 * w.PreviewSpan[2];
        w.PreviewMax[2] = request.MeshMaxValues[2] + 0.05 * w.PreviewSpan[2];
        const double outer_width = Picture_mesh_plan->width() * tx;
        const double outer_height = Picture_mesh_plan->height() * ty;
        for (std::size_t a = 0; a < 2; ++a) {
            w.PreviewExtent[a] = w.PreviewZoom * w.PreviewSpan[a];
            w.PreviewMin[a] = w.PreviewMid[a] - w.PreviewExtent[a] / 2.0;
            w.PreviewMax[a] = w.PreviewMid[a] + w.PreviewExtent[a] / 2.0;
            // Twips for each model unit. The outer size of the label is used because display_mesh
            // draws on a pixmap of that size and the mouse positions are measured from the label's
            // corner.
            w.PreviewScale[a] = divide(a == 0 ? outer_width : outer_height, w.PreviewExtent[a]);
        }
        w.PreviewExtent[2] = w.PreviewZoom * w.PreviewSpan[2];
        // A mesh without height would give an endless scale. It gets a window half as tall as the
        // x extent is wide, with its top at elevation 0.
        if (w.PreviewExtent[2] == 0.0) {
            w.PreviewExtent[2] = w.PreviewExtent[0] / 2.0;
            w.PreviewMax[2] = 0.0;
        }
        w.PreviewMin[2] = w.PreviewMax[2] - w.PreviewExtent[2];
        w.PreviewScale[2] = divide(Picture_mesh_section->height() * ty, w.PreviewExtent[2]);
    } catch (const std::exception&) {
    }
}

// Redraws both pictures from the request and the work extents, with the layout last made by
// setup_mesh_display. With a zero cell count or a scale that is not finite, blank pictures are
// still set, so no stale outline remains.
void Form_VRML_dialog::display_mesh() {
    const QColor paper = palette().color(QPalette::Window);
    QPixmap plan(Picture_mesh_plan->size());
    QPixmap section(Picture_mesh_section->size());
    plan.fill(paper);
    section.fill(paper);
    const Form_VRML::State& request = Form_VRML::state();
    const Work& w = work();
    const bool drawn = request.MeshCellCounts[0] != 0 && request.MeshCellCounts[1] != 0 &&
                       request.MeshCellCounts[2] != 0;
    bool finite = true;
    for (std::size_t a = 0; a < 3; ++a) finite = finite && std::isfinite(w.PreviewScale[a]) && std::isfinite(w.PreviewMin[a]);
    if (drawn && finite) {
        const double tx = Module_GDI_decalres::twips_per_pixel_x(), ty = Module_GDI_decalres::twips_per_pixel_y();
        // Model coordinates to pixels of a picture: x across from the window's
        // left, up (y or z) from its bottom.
        const auto outline = [&](QPixmap& picture, std::size_t up, double x0, double x1, double u0, double u1,
                                 const QColor& colour, int width) {
            // Pixmap rows run downward while y and elevation rise, hence the subtraction from the
            // height. Across, with a scale of 2 twips a unit, 15 twips a pixel and a window
            // starting at 100, x = 850 lands at 750 * 2 / 15 = 100 pixels.
            const double height = picture.height() * ty;
            const auto px = [&](double x) { return (x - w.PreviewMin[0]) * w.PreviewScale[0] / tx; };
            const auto py = [&](double u) { return (height - (u - w.PreviewMin[up]) * w.PreviewScale[up]) / ty; };
            QPainter p(&picture);
            p.setPen(QPen(colour, width));
            p.drawPolygon(QPolygonF({QPointF(px(x0), py(u0)), QPointF(px(x1), py(u0)), QPointF(px(x1), py(u1)),
                                     QPointF(px(x0), py(u1))}));
        };
        outline(plan, 1, request.MeshMinValues[0], request.MeshMaxValues[0], request.MeshMinValues[1],
                request.MeshMaxValues[1], kRequestColour, 2);
        // Drawn after the request, so the thin blue line lies on the wider red one and both can be
        // seen where they coincide.
        outline(plan, 1, w.WorkMin[0], w.WorkMax[0], w.WorkMin[1], w.WorkMax[1], kWorkColour, 1);
        outline(section, 2, request.MeshMinValues[0], request.MeshMaxValues[0], request.MeshMinValues[2],
                request.MeshMaxValues[2], kRequestColour, 2);
        outline(section, 2, w.WorkMin[0], w.WorkMax[0], w.WorkMin[2], w.WorkMax[2], kWorkColour, 1);
    }
    Picture_mesh_plan->setPixmap(plan);
    Picture_mesh_section->setPixmap(section);
}

// Undoes the mapping of display_mesh for a position in twips: 1500 twips at scale 2 from a window
// starting at 100 is x = 850. Since y is measured from the top, it is taken off the upper limit.
// Until a layout has set a positive scale there is nothing to convert.
void Form_VRML_dialog::Picture_mesh_plan_MouseMove(double x, double y) {
    const Work& w = work();
    if (!(w.PreviewScale[0] > 0.0)) return;
    StatusBar_coords[0]->setText(QString::fromStdString(base::Format(x / w.PreviewScale[0] + w.PreviewMin[0], "0.0")));
    StatusBar_coords[1]->setText(QString::fromStdString(base::Format(w.PreviewMax[1] - y / w.PreviewScale[1], "0.0")));
}

// Across, the section has the same window and scale as the plan; down, it shows elevation, which
// takes the place of y in the second read-out.
void Form_VRML_dialog::Picture_mesh_section_MouseMove(double x, double y) {
    const Work& w = work();
    if (!(w.PreviewScale[0] > 0.0)) return;
    StatusBar_coords[0]->setText(QString::fromStdString(base::Format(x / w.PreviewScale[0] + w.PreviewMin[0], "0.0")));
    StatusBar_coords[1]->setText(QString::fromStdString(base::Format(w.PreviewMax[2] - y / w.PreviewScale[2], "0.0")));
}

// Takes the typed mesh into the request and sets the result for the caller. It works from the
// minimum, maximum and size fields and derives the count, so the text of the count field is not
// read. Returns false, with the focus on the field concerned, to keep the dialog open; unlike the
// graticule page, it leaves the refused text in place.
bool Form_VRML_dialog::define_mesh_done() {
    // Every field is checked before the request changes.
    std::array<double, 3> minimum{}, maximum{}, size{};
    std::array<std::int32_t, 3> cells{};
    for (std::size_t k = 0; k < 3; ++k) {
        const std::string axis = kAxisNames[k];
        struct Field {
            QLineEdit* box;
            std::string name;
            double* value;
        };
        for (const Field& f : {Field{Text_min_val[k], "Minimum " + axis, &minimum[k]},
                               Field{Text_max_val[k], "Maximum " + axis, &maximum[k]},
                               Field{Text_cell_size[k], axis + " cell size", &size[k]}}) {
            const std::optional<double> value = number_in(f.box);
            if (!value) {
                tell(f.name + " is not valid");
                f.box->setFocus();
                return false;
            }
            *f.value = *value;
        }
        if (!(size[k] > 0.0)) {
            tell(axis + " cell size must be greater than 0");
            Text_cell_size[k]->setFocus();
            return false;
        }
        const double count = (maximum[k] - minimum[k]) / size[k];
        // The lower bound also refuses a maximum at or below the minimum, whose count is zero or
        // negative. The upper bound is tested before CLng converts the number.
        if (!std::isfinite(count) || count < 0.5 || count > kMostCells) {
            tell("Number of " + axis + " cells is not valid");
            Text_num_cells[k]->setFocus();
            return false;
        }
        cells[k] = base::CLng(count);
        // Still needed after the bound above: a quotient of exactly 0.5 passes it, but halves
        // round to even and the count becomes 0.
        if (cells[k] < 1) {
            tell("Number of " + axis + " cells is not valid");
            Text_num_cells[k]->setFocus();
            return false;
        }
    }
    Form_VRML::State& request = Form_VRML::state();
    bool changed = false;
    for (std::size_t k = 0; k < 3; ++k) {
        for (auto [value, stored] : {std::pair{minimum[k], &request.MeshMinValues[k]},
                                     std::pair{maximum[k], &request.MeshMaxValues[k]},
                                     std::pair{size[k], &request.MeshCellSizes[k]}}) {
            // A plain inequality: the smallest difference counts as a change. Note that the counts
            // stored below do not set `changed` themselves, as they follow from these three
            // values.
            if (std::fabs(value - *stored) > 0.0) {
                *stored = value;
                changed = true;
            }
        }
        request.MeshCellCounts[k] = cells[k];
    }
    // With a block model in the program, the result also depends on whether the request differs
    // from the mesh already loaded.
    if (!mainwindow::standalone_identity()) {
        const Module_UBC_model_defs::State& block = Module_UBC_model_defs::state();
        const bool loaded = block.mesh_loaded != 0;
        if (loaded) {
            const Module_UBC_model_defs::UBCMeshDefinition& mesh = block.UBCMesh;
            const std::array<double, 3> core{mesh.min_core_dx, mesh.min_core_dy, mesh.min_core_dz};
            const std::array<std::int32_t, 3> counts{mesh.nx, mesh.ny, mesh.nz};
            // The origin may be off by up to half a unit before it counts as different, while
            // sizes and counts are compared exactly. z0 is held against the maximum because the
            // block model counts its z nodes from the top.
            if (std::fabs(mesh.x0 - request.MeshMinValues[0]) > 0.5 ||
                std::fabs(mesh.y0 - request.MeshMinValues[1]) > 0.5 ||
                std::fabs(mesh.z0 - request.MeshMaxValues[2]) > 0.5)
                changed = true;
            for (std::size_t k = 0; k < 3; ++k)
                if (request.MeshCellSizes[k] != core[k] || request.MeshCellCounts[k] != counts[k]) changed = true;
        }
        if (changed || !loaded) {
            const double sizes = request.MeshCellSizes[0] * request.MeshCellSizes[1] * request.MeshCellSizes[2];
            const double counts = static_cast<double>(request.MeshCellCounts[0]) * request.MeshCellCounts[1] *
                                  request.MeshCellCounts[2];
            request.VRMLDialogResult = sizes == 0.0 || counts == 0.0 ? -1 : 0;
        } else {
            // The loaded mesh already matches the request, so the caller gets the same -1 as after
            // a cancel, although the dialog itself is accepted.
            request.VRMLDialogResult = -1;
        }
    }
    return true;
}

void Form_VRML_dialog::Command_done_define_mesh_Click() {
    if (define_mesh_done()) accept();
}

// ---- the dialog -----------------------------------------------------------------------------

void Form_VRML_dialog::Command_cancel_Click() { reject(); }

// Overridden because Escape and the window's close button reach QDialog through reject() as well
// as the Cancel buttons; setting the result here covers these ways out alike.
void Form_VRML_dialog::reject() {
    Form_VRML::state().VRMLDialogResult = -1;
    QDialog::reject();
}

// Serves two kinds of watched objects: the previews, for the coordinate read-out, and the editable
// fields of the scale page, for Enter, Escape and leaving. Returning true swallows the event; the
// rest goes on to the widget.
bool Form_VRML_dialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Picture_mesh_plan || watched == Picture_mesh_section) {
        if (event->type() == QEvent::MouseMove) {
            const QPointF at = static_cast<QMouseEvent*>(event)->position();
            // Mouse positions come in pixels, while the preview scales are in twips per model
            // unit.
            const double x = at.x() * Module_GDI_decalres::twips_per_pixel_x();
            const double y = at.y() * Module_GDI_decalres::twips_per_pixel_y();
            if (watched == Picture_mesh_plan)
                Picture_mesh_plan_MouseMove(x, y);
            else
                Picture_mesh_section_MouseMove(x, y);
        }
        return QDialog::eventFilter(watched, event);
    }
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (box == nullptr) return QDialog::eventFilter(watched, event);
    // Finds the leave handler by comparing pointers, so a field that is not listed here is passed
    // over without effect.
    const auto leave = [this, box] {
        if (box == Text_VRML_scale) Text_VRML_scale_LostFocus();
        if (box == Text_VRML_text_size) Text_VRML_text_size_LostFocus();
        for (int a = 0; a < 3; ++a)
            if (box == Text_VRML_origin[static_cast<std::size_t>(a)]) Text_VRML_origin_LostFocus(a);
    };
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Swallowed, because QDialog would otherwise take Escape as a cancel and close the window
        // while the user meant to undo the typing in one field.
        if (key == Qt::Key_Escape) {
            field_escape(box);
            return true;
        }
        // Enter takes the value as leaving would, but the focus stays in the field and the dialog
        // stays open.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            leave();
            return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        // The window losing the focus (a message box, another window) is no leaving.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Without this test, a window brought to the front, or the field's own context menu, would
        // have half-typed text judged, beeped at and replaced.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) leave();
    }
    return QDialog::eventFilter(watched, event);
}
