#include "app/sections/Form_define_section.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

#include "base/BasicNumbers.h"
#include "common/foundation/ProgramState.h"
#include "platform/UiServices.h"

namespace sections {

namespace {

constexpr double kRadianDegrees = 57.29577951;
constexpr std::int32_t kBothPoints = 2;
constexpr std::int32_t kSectionLineMode = 1;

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

constexpr const char* kLabels[Form_define_section::kFieldCount] = {
    "Start X", "Start Y", "Start Z", "End X", "End Y", "End Z", "Left thickness", "Right thickness",
    "Top", "Bottom", "Section step", "Vertical ratio (V:H)"};

} // namespace

void derive_line_angles(SectionLine& l) {
    const double dx = l.X2 - l.X1, dy = l.Y2 - l.Y1, dz = l.Z2 - l.Z1;
    l.Length = std::sqrt(dx * dx + dy * dy);
    if (l.Length > 0.0) {
        double azimuth = std::atan2(dx, dy) * kRadianDegrees;
        if (azimuth < 0.0) azimuth += 360.0;
        l.LineAzimuth = azimuth;
        l.LineInclination = std::atan2(dz, l.Length) * kRadianDegrees;
    }
}

std::string check_section_line(const SectionLine& l) {
    SectionLine d = l;
    derive_line_angles(d);
    if (!(d.Length >= kLeastSectionLength)) return "The section line must be at least 10 long";
    if (!(l.LeftThickness > 0.0) && !(l.RightThickness > 0.0))
        return "At least one of the section thicknesses must be above 0";
    if (!(l.Bottom < l.Top)) return "The section bottom must be below its top";
    return "";
}

Form_define_section::Form_define_section(const SectionLine& line, std::int32_t point_mode, std::int32_t line_mode,
                                         QWidget* parent)
    : QDialog(parent), line_(line) {
    setObjectName("Form_define_section");
    setWindowTitle(line_mode == kSectionLineMode ? "Section line defintions" : "Define Section");
    auto* grid = new QGridLayout;
    for (int i = 0; i < kFieldCount; ++i) {
        const bool point_field = i <= kZ2;
        if (point_field && i >= kX2 && point_mode != kBothPoints) continue;
        if (!point_field && line_mode != kSectionLineMode) continue;
        auto* label = new QLabel(kLabels[i], this);
        Text_value[static_cast<std::size_t>(i)] = new QLineEdit(QString::fromStdString(base::CStr(field_of(line_, i))), this);
        Text_value[static_cast<std::size_t>(i)]->setObjectName(QString("Text_value_%1").arg(i));
        grid->addWidget(label, i, 0);
        grid->addWidget(Text_value[static_cast<std::size_t>(i)], i, 1);
    }
    Command_done = new QPushButton("Done", this);
    Command_cancel = new QPushButton("Cancel", this);
    Command_done->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command_done);
    buttons->addWidget(Command_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    connect(Command_done, &QPushButton::clicked, this, &Form_define_section::Command_done_Click);
    connect(Command_cancel, &QPushButton::clicked, this, &Form_define_section::Command_cancel_Click);
}

std::int16_t Form_define_section::show_define_section(SectionLine& line, std::int32_t point_mode,
                                                      std::int32_t line_mode, QWidget* parent) {
    program::state().dialog_result = -1;
    Form_define_section dialog(line, point_mode, line_mode, parent);
    dialog.exec();
    if (program::state().dialog_result == 0) line = dialog.line();
    return program::state().dialog_result;
}

bool Form_define_section::take_values() {
    SectionLine edited = line_;
    for (int i = 0; i < kFieldCount; ++i) {
        QLineEdit* edit = Text_value[static_cast<std::size_t>(i)];
        if (edit == nullptr) continue;
        const std::string text = edit->text().trimmed().toStdString();
        if (!base::IsNumeric(text)) {
            platform::ui().message_box(std::string(kLabels[i]) + " must be a number", platform::vbOKOnly, "");
            edit->setFocus();
            return false;
        }
        field_of(edited, i) = base::Val(text);
    }
    const std::string problem = check_section_line(edited);
    if (!problem.empty()) {
        platform::ui().message_box(problem, platform::vbOKOnly, "");
        return false;
    }
    derive_line_angles(edited);
    line_ = edited;
    program::state().dialog_result = 0;
    return true;
}

void Form_define_section::Command_done_Click() {
    if (take_values()) accept();
}

void Form_define_section::Command_cancel_Click() {
    program::state().dialog_result = -1;
    reject();
}

} // namespace sections
