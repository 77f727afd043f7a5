#pragma once
// Form_define_section: the define-section dialog. It edits a working copy of the
// section line (two points) and of the section box (thickness left and right of
// the line, top, bottom, step and the vertical to horizontal ratio); Done checks
// the values and derives the line's horizontal length, azimuth (degrees clockwise
// from north) and inclination (degrees upward) from the two points.
//
// The caller sets the shared dialog result to -1, shows the dialog modally and
// takes the copy back when the result is 0 (Done); Cancel leaves it -1.
#include <QDialog>

#include <array>
#include <cstdint>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace sections {

// The fields of the section the dialog edits.
struct SectionLine {
    double X1 = 0.0, Y1 = 0.0, Z1 = 0.0;
    double X2 = 0.0, Y2 = 0.0, Z2 = 0.0;
    double Length = 0.0, LineAzimuth = 0.0, LineInclination = 0.0;
    double Reserved = 0.0;  // kept after the inclination, copied unchanged
    double LeftThickness = 0.0, RightThickness = 0.0;
    double Top = 0.0, Bottom = 0.0;
    double SectionStep = 0.0;
    double VerticalRatio = 1.0;
};

// Least length of an accepted section line, world units.
inline constexpr double kLeastSectionLength = 10.0;

// Horizontal length, azimuth and inclination of the line between the copy's points.
void derive_line_angles(SectionLine& line);

// Done's checks; "" when the values are acceptable, else the message shown.
std::string check_section_line(const SectionLine& line);

class Form_define_section : public QDialog {
    Q_OBJECT

public:
    // Field order of Text_value.
    enum Field : int { kX1, kY1, kZ1, kX2, kY2, kZ2, kLeft, kRight, kTop, kBottom, kStep, kRatio, kFieldCount };

    // point_mode 2 shows both points; line_mode 1 shows the section box fields and
    // the caption "Section line defintions".
    Form_define_section(const SectionLine& line, std::int32_t point_mode, std::int32_t line_mode,
                        QWidget* parent = nullptr);

    // Shows the dialog modally on `line`; returns the shared dialog result (0
    // Done, with `line` holding the accepted values; -1 Cancel, `line` unchanged).
    static std::int16_t show_define_section(SectionLine& line, std::int32_t point_mode, std::int32_t line_mode,
                                            QWidget* parent = nullptr);

    // Done's decision: reads the fields, checks them (a failure shows its message
    // and keeps the dialog open) and, when sound, sets the dialog result to 0.
    bool take_values();
    const SectionLine& line() const { return line_; }

    std::array<QLineEdit*, kFieldCount> Text_value{};
    QPushButton* Command_done = nullptr;
    QPushButton* Command_cancel = nullptr;

public slots:
    void Command_done_Click();
    void Command_cancel_Click();

private:
    SectionLine line_;
};

} // namespace sections
