#pragma once
// Form_define_section: the define-section dialog on the exchange area
// SectionDialogData. In section mode it shows the box frame, "Reverse line
// direction" and Cancel, hides the z boxes and the inclination, and checks the
// values on Done; in digitised-points mode it shows the points alone and closes
// on Done at once. Every box stores its value as soon as valid text stands in it
// (text that is no number is ignored silently); Done does not re-read the boxes.
//
// The caller shows the dialog modally; the shared dialog result is 0 for Done
// and -1 for Cancel.
#include <QDialog>

#include <array>
#include <cstdint>
#include <string>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace sections {

// The exchange area of the dialog.
struct SectionDialogData {
    std::int32_t PointCount = 2;     // 2: the second point with length, azimuth and inclination
    double X1 = 0.0, Y1 = 0.0, Z1 = 0.0;
    double X2 = 0.0, Y2 = 0.0, Z2 = 0.0;
    double Length = 0.0, LineAzimuth = 0.0, LineInclination = 0.0;
    double Reserved = 0.0;           // passed through unchanged
    double LeftThickness = 0.0, RightThickness = 0.0;
    double Top = 0.0, Bottom = 0.0;
    double SectionStep = 0.0;
    double VerticalRatio = 1.0;
    std::int32_t SectionMode = 1;    // 1 section definition, 0 digitised points
};
using SectionLine = SectionDialogData;

// Least length of an accepted section line, world units.
inline constexpr double kLeastSectionLength = 10.0;

// Length (3-D), azimuth (degrees clockwise from north, above -180 up to 180) and
// inclination of the line between the points. A line whose horizontal extent is
// below a thousandth of its length is vertical (azimuth 0, inclination 90);
// coincident points keep the angles they had.
void derive_line_angles(SectionLine& line);
// The second point from the first, a length, the azimuth and the inclination.
void place_second_point(SectionLine& line, double length);

// Done's checks in section mode; "" when the values are acceptable, else the message.
std::string check_section_line(const SectionLine& line);

// The opening defaults of section mode: model top for both z, widths 50 when
// neither is above 0, the model's top and bottom when the top is not above the
// bottom, step 50 and V:H 1 when not usable.
void section_mode_defaults(SectionLine& line, double model_top, double model_bottom);

class Form_define_section : public QDialog {
    Q_OBJECT

public:
    // Box order of Text_value: the six coordinates (Text_xyz 0..5), then the box values.
    enum Field : int { kX1, kY1, kZ1, kX2, kY2, kZ2, kLeft, kRight, kTop, kBottom, kStep, kRatio, kFieldCount };

    // `point_mode` and `line_mode` override the copy's PointCount and SectionMode.
    Form_define_section(const SectionLine& line, std::int32_t point_mode, std::int32_t line_mode,
                        QWidget* parent = nullptr);

    // Shows the dialog modally on `line`; returns the shared dialog result (0
    // Done, with `line` holding the accepted values; -1 Cancel, `line` unchanged).
    static std::int16_t show_define_section(SectionLine& line, std::int32_t point_mode, std::int32_t line_mode,
                                            QWidget* parent = nullptr);

    // Done's decision: in section mode derives the line values from the points
    // and checks them (a failure shows its message and keeps the dialog open);
    // true when the dialog may close with result 0.
    bool take_values();
    const SectionLine& line() const { return line_; }

    std::array<QLineEdit*, kFieldCount> Text_value{};
    QLineEdit* Text_length = nullptr;
    QLineEdit* Text_azimuth = nullptr;
    QLineEdit* Text_inclination = nullptr;
    QFrame* Frame_point2 = nullptr;
    QFrame* Frame_section = nullptr;
    QPushButton* Command_reverse_line = nullptr;
    QPushButton* Command_done = nullptr;
    QPushButton* Command_cancel = nullptr;

public slots:
    void Command_done_Click();
    void Command_cancel_Click();
    void Command_reverse_line_Click();
    void Text_xyz_Change(int index);
    void Text_length_Change();
    void Text_azimuth_Change();
    void Text_inclination_Change();
    void Text_section_Change(int field);

private:
    bool section_mode() const { return line_.SectionMode == 1; }
    void show_value(QLineEdit* box, double value);
    void show_second_point();
    void show_line_values();

    SectionLine line_;
    std::array<QLabel*, kFieldCount> labels_{};
    QLabel* label_inclination_ = nullptr;
};

} // namespace sections
