/*
 * Holds the define-section dialog together with the line geometry, opening defaults and checks it
 * works with. The dialog edits a private copy, line_, and each valid change of a box goes into
 * that copy at once. Typed coordinates yield a new length and angles, while a typed length or
 * angle moves the second point, so the two groups of boxes refresh each other. A shared filling
 * flag stops these refreshes from being taken for typing. Done in section mode derives the line
 * values again, checks them and sets the shared dialog result, on which show_define_section
 * decides whether the caller's record is overwritten.
 */
#include "app/sections/Form_define_section.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

#include "app/scene/WorldDisplay.h"
#include "base/BasicNumbers.h"
#include "common/foundation/ProgramState.h"
#include "platform/UiServices.h"

namespace sections {

namespace {

constexpr double kDegreesToRadians = 0.017453292;
constexpr double kRadiansToDegrees = 57.29577951;
constexpr std::int32_t kSectionMode = 1;

// Returns a reference, so the same lookup serves for showing a value and for storing one. The
// default case stands for kRatio; an index outside the enum would land on the V:H value as well,
// so callers must stay within kX1 to kRatio.
double& field_of(SectionLine& l, int field) {
    switch (field) {
    case Form_define_section::kX1: return l.X1;
    case Form_define_section::kY1: return l.Y1;
    case Form_define_section::kZ1: return l.Z1;
    case Form_define_section::kX2: return l.X2;
    case Form_define_section::kY2: return l.Y2;
    case Form_define_section::kZ2: return l.Z2;
    case Form_define_section::kLeft: return l.LeftThickness;
    case Form_define_section::kRight: return l.RightThickness;
    case Form_define_section::kTop: return l.Top;
    case Form_define_section::kBottom: return l.Bottom;
    case Form_define_section::kStep: return l.SectionStep;
    default: return l.VerticalRatio;
    }
}

constexpr const char* kLabels[Form_define_section::kFieldCount] = {"X 1", "Y 1", "Z 1", "X 2", "Y 2", "Z 2",
                                                                   "Left", "Right", "Top", "Bottom", "Step", "V:H"};
constexpr const char* kTips[] = {
    "Section thickness to the left of the section line",
    "Section thickness to the right of the section line",
    "Depth of the top of the section (measured negative down from the top of the model)",
    "Depth of the bottom of the section (measured negative down from the top of the model)",
    "Distance between consecutive sections",
    "Distance between consecutive sections",
};

// The number a box holds, or nothing for text that is no number.
std::optional<double> number_in(const QLineEdit* box) {
    // An infinite or not-a-number value counts as no number too, so the handlers can do arithmetic
    // on whatever comes back without testing it again.
    const auto v = base::try_CDbl(box->text().toStdString());
    return v && std::isfinite(*v) ? v : std::nullopt;
}

// The flag sits in the shared program state and not in the dialog. Each change handler asks it
// first, because setText emits textChanged just as typing does.
bool filling() { return program::state().controls_filling != program::kFalse; }

} // namespace

// The horizontal extent h decides the case. For dx 30, dy 40, dz 0 it is 50, giving length 50,
// azimuth atan2(30, 40) = 36.87 and inclination 0. East comes first in atan2 because the azimuth
// is measured from north. With coincident points both h and the length are 0, neither branch is
// taken, and the old angles stay available for place_second_point.
void derive_line_angles(SectionLine& l) {
    const double dx = l.X2 - l.X1, dy = l.Y2 - l.Y1, dz = l.Z2 - l.Z1;
    const double h = std::sqrt(dx * dx + dy * dy);
    l.Length = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (h < 0.001 * l.Length) {
        l.LineAzimuth = 0.0;
        l.LineInclination = 90.0;
    } else if (h > 0.0) {
        const double north = dy == 0.0 ? 0.000000001 : dy;
        l.LineAzimuth = std::atan2(dx, north) * kRadiansToDegrees;
        if (l.LineAzimuth <= -180.0)
            l.LineAzimuth += 360.0;
        l.LineInclination = std::atan(dz / h) * kRadiansToDegrees;
    }
}

// The inverse of derive_line_angles, working from the stored angles in degrees. Length 100,
// azimuth 90 and inclination 0 put the second point 100 east of the first at the same northing and
// height. The stored Length is left alone, so a caller passing a different length must store it
// itself.
void place_second_point(SectionLine& l, double length) {
    const double a = l.LineAzimuth * kDegreesToRadians, i = l.LineInclination * kDegreesToRadians;
    l.X2 = l.X1 + length * std::cos(i) * std::sin(a);
    l.Y2 = l.Y1 + length * std::cos(i) * std::cos(a);
    l.Z2 = l.Z1 + length * std::sin(i);
}

// The tests run in order and the first failure supplies the message. Length is read as stored, so
// derive_line_angles has to run beforehand. Each condition is written as a negated comparison,
// which makes a not-a-number value fail instead of slipping through.
std::string check_section_line(const SectionLine& l) {
    if (!(l.Length >= kLeastSectionLength))
        return "The section length must be >= 10";
    if (!(l.LeftThickness + l.RightThickness > 0.0))
        return "At least one of the section widths must be >0";
    if (!(l.Top > l.Bottom))
        return "The bottom of the section must be below the top";
    if (!(l.SectionStep > 0.0))
        return "The section spacing step must be >0";
    if (!(l.VerticalRatio >= 0.01))
        return "The section aspect ratio must be >0";
    return "";
}

// Equal heights make the line horizontal, which suits section mode, where the z boxes are hidden.
// The other values are replaced only when they are unusable: widths 0 and 20 stay as they are,
// since one side is enough, while 0 and 0 become 50 each, a slab 100 wide. Top and bottom are
// replaced as a pair, so a model top cannot end up beside an old bottom.
void section_mode_defaults(SectionLine& l, double model_top, double model_bottom) {
    l.Z1 = l.Z2 = model_top;
    if (!(l.LeftThickness > 0.0) && !(l.RightThickness > 0.0))
        l.LeftThickness = l.RightThickness = 50.0;
    if (!(l.Top > l.Bottom)) {
        l.Top = model_top;
        l.Bottom = model_bottom;
    }
    if (!(l.SectionStep > 0.0))
        l.SectionStep = 50.0;
    if (!(l.VerticalRatio > 0.01))
        l.VerticalRatio = 1.0;
}

Form_define_section::Form_define_section(const SectionLine& line, std::int32_t point_mode, std::int32_t line_mode,
                                         QWidget* parent)
    : QDialog(parent), line_(line) {
    // These two overrides must precede the set-up below: section_mode() and the visibility of the
    // second point's frame read them from the copy.
    line_.PointCount = point_mode;
    line_.SectionMode = line_mode;
    setObjectName("Form_define_section");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto make_box = [this](const QString& name) {
        auto* box = new QLineEdit(this);
        box->setObjectName(name);
        return box;
    };
    // First point.
    auto* first = new QGridLayout;
    for (int i = kX1; i <= kZ1; ++i) {
        labels_[static_cast<std::size_t>(i)] = new QLabel(kLabels[i], this);
        // The box is created as a child of the dialog. For the boxes placed in a frame's own
        // layout, addWidget moves them under that frame, so hiding the frame hides them with it.
        Text_value[static_cast<std::size_t>(i)] = make_box(QString("Text_xyz_%1").arg(i));
        first->addWidget(labels_[static_cast<std::size_t>(i)], i, 0);
        first->addWidget(Text_value[static_cast<std::size_t>(i)], i, 1);
    }
    // Second point and the line values.
    Frame_point2 = new QFrame(this);
    Frame_point2->setObjectName("Frame_point2");
    auto* second = new QGridLayout(Frame_point2);
    for (int i = kX2; i <= kZ2; ++i) {
        labels_[static_cast<std::size_t>(i)] = new QLabel(kLabels[i], Frame_point2);
        Text_value[static_cast<std::size_t>(i)] = make_box(QString("Text_xyz_%1").arg(i));
        second->addWidget(labels_[static_cast<std::size_t>(i)], i - kX2, 0);
        second->addWidget(Text_value[static_cast<std::size_t>(i)], i - kX2, 1);
    }
    Text_length = make_box("Text_length");
    Text_azimuth = make_box("Text_azimuth");
    Text_inclination = make_box("Text_inclination");
    label_inclination_ = new QLabel("Inclination", Frame_point2);
    second->addWidget(new QLabel("Length", Frame_point2), 3, 0);
    second->addWidget(Text_length, 3, 1);
    second->addWidget(new QLabel("Azimuth", Frame_point2), 4, 0);
    second->addWidget(Text_azimuth, 4, 1);
    second->addWidget(label_inclination_, 5, 0);
    second->addWidget(Text_inclination, 5, 1);
    Command_reverse_line = new QPushButton("Reverse line direction", this);
    Command_reverse_line->setObjectName("Command_reverse_line");
    // The section box.
    Frame_section = new QFrame(this);
    Frame_section->setObjectName("Frame_section");
    auto* box = new QGridLayout(Frame_section);
    const char* names[] = {"Text_section_left", "Text_section_right", "Text_section_top",
                           "Text_section_bottom", "Text_section_step", "Text_section_stretch"};
    for (int i = kLeft; i <= kRatio; ++i) {
        labels_[static_cast<std::size_t>(i)] = new QLabel(kLabels[i], Frame_section);
        // The names and tips count from 0 while the field numbers go on from the coordinates,
        // hence the subtraction of kLeft here and in the grid rows.
        Text_value[static_cast<std::size_t>(i)] = make_box(names[i - kLeft]);
        Text_value[static_cast<std::size_t>(i)]->setToolTip(kTips[i - kLeft]);
        box->addWidget(labels_[static_cast<std::size_t>(i)], i - kLeft, 0);
        box->addWidget(Text_value[static_cast<std::size_t>(i)], i - kLeft, 1);
    }
    Command_done = new QPushButton("Done", this);
    Command_done->setObjectName("Command_done");
    Command_cancel = new QPushButton("Cancel", this);
    Command_cancel->setObjectName("Command_cancel");
    Command_done->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Command_reverse_line);
    buttons->addStretch();
    buttons->addWidget(Command_done);
    buttons->addWidget(Command_cancel);
    auto* columns = new QHBoxLayout;
    auto* points = new QVBoxLayout;
    points->addLayout(first);
    points->addWidget(Frame_point2);
    columns->addLayout(points);
    columns->addWidget(Frame_section);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(buttons);

    // Each lambda captures its own copy of i, so one handler can serve a whole group of boxes and
    // still know which one changed.
    for (int i = kX1; i <= kZ2; ++i)
        connect(Text_value[static_cast<std::size_t>(i)], &QLineEdit::textChanged, this, [this, i] { Text_xyz_Change(i); });
    for (int i = kLeft; i <= kRatio; ++i)
        connect(Text_value[static_cast<std::size_t>(i)], &QLineEdit::textChanged, this,
                [this, i] { Text_section_Change(i); });
    connect(Text_length, &QLineEdit::textChanged, this, &Form_define_section::Text_length_Change);
    connect(Text_azimuth, &QLineEdit::textChanged, this, &Form_define_section::Text_azimuth_Change);
    connect(Text_inclination, &QLineEdit::textChanged, this, &Form_define_section::Text_inclination_Change);
    connect(Command_done, &QPushButton::clicked, this, &Form_define_section::Command_done_Click);
    connect(Command_cancel, &QPushButton::clicked, this, &Form_define_section::Command_cancel_Click);
    connect(Command_reverse_line, &QPushButton::clicked, this, &Form_define_section::Command_reverse_line_Click);

    // Opening: fill the boxes with the change handlers held off.
    program::FillingScope filling_scope;
    // The signals are connected by now, so every setText below reaches a handler. Without the flag
    // the text, shown to one decimal, would be read back into the copy: a coordinate of 12.34
    // would become 12.3 just by opening the dialog.
    const bool section = section_mode();
    const view3d::WorldDisplay& w = view3d::world_display();
    // The defaults have to be in the copy before the boxes are filled from it, or the user would
    // see the old values while Done checked the new ones.
    if (section)
        section_mode_defaults(line_, w.ModelMax[2], w.ModelMin[2]);
    Command_cancel->setVisible(section);
    Frame_section->setVisible(section);
    Command_reverse_line->setVisible(section);
    for (int i : {kZ1, kZ2}) {
        Text_value[static_cast<std::size_t>(i)]->setVisible(!section);
        labels_[static_cast<std::size_t>(i)]->setVisible(!section);
    }
    Text_inclination->setVisible(!section);
    label_inclination_->setVisible(!section);
    setWindowTitle(section ? "Section line defintions" : "Digitised data points");
    Frame_point2->setVisible(line_.PointCount == 2);
    for (int i = kX1; i <= kZ2; ++i)
        show_value(Text_value[static_cast<std::size_t>(i)], field_of(line_, i));
    // This opens a filling scope of its own inside the constructor's. The flag must still be set
    // when the inner scope ends, because the loop after it goes on filling boxes.
    show_line_values();
    for (int i = kLeft; i <= kRatio; ++i)
        show_value(Text_value[static_cast<std::size_t>(i)], field_of(line_, i));
}

// Sets the text only and does not raise the filling flag; callers do that around it. The box is
// rounded to one decimal, while line_ keeps the full value.
void Form_define_section::show_value(QLineEdit* box, double value) {
    box->setText(QString::fromStdString(base::Format(value, "0.0")));
}

void Form_define_section::show_second_point() {
    program::FillingScope filling_scope;
    for (int i = kX2; i <= kZ2; ++i)
        show_value(Text_value[static_cast<std::size_t>(i)], field_of(line_, i));
}

void Form_define_section::show_line_values() {
    program::FillingScope filling_scope;
    show_value(Text_length, line_.Length);
    show_value(Text_azimuth, line_.LineAzimuth);
    show_value(Text_inclination, line_.LineInclination);
}

// Works in both modes, unlike the handlers below. Only the length and angle boxes are rewritten,
// never the box being typed in, so the user's half-finished text stays untouched. Text such as a
// lone minus sign is no number and leaves the last valid coordinate in place.
void Form_define_section::Text_xyz_Change(int index) {
    if (filling())
        return;
    const auto v = number_in(Text_value[static_cast<std::size_t>(index)]);
    if (!v)
        return;
    field_of(line_, index) = *v;
    derive_line_angles(line_);
    show_line_values();
}

// Moves the second point along the present direction by scaling the differences. From (0, 0) to
// (30, 40) the length is 50; typing 100 gives a factor of 2 and a second point of (60, 80).
// Lengths up to 0.1 are ignored, which keeps the points from falling together while a number is
// being typed. If they already coincide there is nothing to scale, so the stored angles give the
// direction.
void Form_define_section::Text_length_Change() {
    if (filling() || !section_mode())
        return;
    const auto v = number_in(Text_length);
    if (!v || !(*v > 0.1))
        return;
    if (line_.Length > 0.0) {
        const double f = *v / line_.Length;
        line_.X2 = line_.X1 + f * (line_.X2 - line_.X1);
        line_.Y2 = line_.Y1 + f * (line_.Y2 - line_.Y1);
        line_.Z2 = line_.Z1 + f * (line_.Z2 - line_.Z1);
    } else {
        place_second_point(line_, *v);
    }
    line_.Length = *v;
    show_second_point();
}

// Swings the second point around the first at the stored length and inclination. The typed angle
// is not brought into range here: 450 places the point as 90 would, and Done derives the azimuth
// afresh from the points.
void Form_define_section::Text_azimuth_Change() {
    if (filling() || !section_mode())
        return;
    const auto v = number_in(Text_azimuth);
    if (!v)
        return;
    line_.LineAzimuth = *v;
    place_second_point(line_, line_.Length);
    show_second_point();
}

void Form_define_section::Text_inclination_Change() {
    if (filling() || !section_mode())
        return;
    const auto v = number_in(Text_inclination);
    if (!v)
        return;
    line_.LineInclination = *v;
    place_second_point(line_, line_.Length);
    show_second_point();
}

// A value that fails its test is dropped and the previous one stays. With the top at -50, typing
// -200 into the bottom box passes through -2 and -20, which are not below the top and are ignored;
// only -200 is stored. The top is taken as typed, since the bottom may be changed next, and
// check_section_line compares the pair on Done.
void Form_define_section::Text_section_Change(int field) {
    if (filling() || !section_mode())
        return;
    const auto v = number_in(Text_value[static_cast<std::size_t>(field)]);
    if (!v)
        return;
    switch (field) {
    case kLeft:
    case kRight:
        if (*v >= 0.0)
            field_of(line_, field) = *v;
        break;
    case kTop:
        line_.Top = *v;
        break;
    case kBottom:
        if (*v < line_.Top)
            line_.Bottom = *v;
        break;
    case kStep:
        if (*v > 0.0)
            line_.SectionStep = *v;
        break;
    default:
        // The V:H box takes a typed ratio too; Done checks it.
        line_.VerticalRatio = *v;
        break;
    }
}

// Swaps the ends in the copy, refills the six coordinate boxes and then has the length and angles
// derived again. The inner block matters: its filling scope must end before Text_xyz_Change is
// called, because that handler returns at once while the flag is set.
void Form_define_section::Command_reverse_line_Click() {
    std::swap(line_.X1, line_.X2);
    std::swap(line_.Y1, line_.Y2);
    std::swap(line_.Z1, line_.Z2);
    {
        program::FillingScope filling_scope;
        for (int i = kX1; i <= kZ2; ++i)
            show_value(Text_value[static_cast<std::size_t>(i)], field_of(line_, i));
    }
    Text_xyz_Change(kX1);
}

std::int16_t Form_define_section::show_define_section(SectionLine& line, std::int32_t point_mode,
                                                      std::int32_t line_mode, QWidget* parent) {
    // Set to Cancel before the dialog opens, so closing it by the title bar or with Escape, which
    // runs neither button's handler, also counts as Cancel.
    program::state().dialog_result = -1;
    Form_define_section dialog(line, point_mode, line_mode, parent);
    dialog.exec();
    // The caller's record is replaced as a whole, so it also receives the point count and mode
    // passed in as arguments. After a Cancel the edited copy simply goes away with the dialog.
    if (program::state().dialog_result == 0)
        line = dialog.line();
    return program::state().dialog_result;
}

bool Form_define_section::take_values() {
    if (section_mode()) {
        // The line values come from the points, so the direction is a unit vector.
        derive_line_angles(line_);
        // The check must come after the derivation, as it reads the stored length. On a failure
        // the function returns before the result is set to 0, so a dialog closed afterwards
        // without Done still reports Cancel.
        const std::string problem = check_section_line(line_);
        if (!problem.empty()) {
            platform::ui().message_box(problem, platform::vbOKOnly, "");
            return false;
        }
    }
    program::state().dialog_result = 0;
    return true;
}

void Form_define_section::Command_done_Click() {
    if (take_values())
        accept();
}

void Form_define_section::Command_cancel_Click() {
    program::state().dialog_result = -1;
    reject();
}

} // namespace sections
