#pragma once
// Controls of the coordinate-system windows placed from their control tables:
// positions and sizes in twips (1440 an inch, 15 a pixel at 96 dpi) converted
// through the screen metrics, each control named after its table entry (a
// control array's element also carries its index as the property "Index").
#include <QString>

class QCheckBox;
class QComboBox;
class QFont;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace TwipsControls {

// Twips as pixels of the screen (15 twips a pixel until the metrics are known).
int pixels(double twips);
// Pixels as twips, rounded.
int twips(int pixels);

// An entry's object name, with its control-array index when it has one (-1
// none).
void name(QWidget* control, const char* object_name, int index = -1);
void place(QWidget* control, int left, int top, int width, int height);

QLabel* label(QWidget* parent, const char* caption, int left, int top, int width, int height = 255);
// A text box; right-aligned when `right` is set.
QLineEdit* box(QWidget* parent, const char* object_name, int left, int top, int width, int height = 285,
               bool right = true, int index = -1);
// A drop-down list without typing.
QComboBox* combo(QWidget* parent, const char* object_name, int left, int top, int width, int height = 315);
QPushButton* button(QWidget* parent, const char* object_name, const char* caption, int left, int top, int width,
                    int height = 375);
QCheckBox* check(QWidget* parent, const char* object_name, const char* caption, int left, int top, int width,
                 int height = 255);
QRadioButton* option(QWidget* parent, const char* object_name, int index, const char* caption, int left, int top,
                     int width, int height = 255);
// A frame without border (a container that shows nothing of its own).
QFrame* frame(QWidget* parent, const char* object_name, int left, int top, int width, int height);
// A frame with a border and a caption.
QGroupBox* group(QWidget* parent, const char* object_name, const char* caption, int left, int top, int width,
                 int height, int index = -1);

// Arial of `points` (halves allowed), bold; a face of its width where Arial
// is missing.
QFont bold_arial(double points);

} // namespace TwipsControls
