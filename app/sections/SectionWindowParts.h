#pragma once
// What the section, slave-section and plan windows share: their coordinate status
// bar, the mouse's button and shift codes, the cursor kept under the mouse in
// every view, the digitising click, and the questions and clipboard of their
// image commands.
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class QFrame;
class QLabel;
class QLineEdit;
class QScrollBar;
class QStatusBar;
class QVBoxLayout;
class QWidget;
class QMouseEvent;
class QEvent;
class QObject;

namespace sections {

// The status bar with the panels "X Coordinate", "Y Coordinate", "Z Coordinate"
// and "Model upload progress".
QStatusBar* make_coords_status_bar(QWidget* parent, std::array<QLabel*, 4>& panels);
// Shows values in panels 1 to 3 (and 4 when given), formatted "0.0".
void show_coords(std::array<QLabel*, 4>& panels, const std::array<double, 3>& xyz, const double* fourth = nullptr);

// The drawing area of the section and slave-section windows, added to `layout`
// with the stretch: the view with the pan bars (hidden) below and on its
// right, then the narrow bar `StatusBar_section` holding the section's step bar
// `VScroll_section` (-1 to 1) at its foot.
struct SectionDrawingArea {
    QScrollBar* VScroll_pan = nullptr;
    QScrollBar* HScroll_pan = nullptr;
    QFrame* StatusBar_section = nullptr;
    QScrollBar* VScroll_section = nullptr;
};
SectionDrawingArea add_section_drawing_area(QWidget* window, QWidget* view, QVBoxLayout* layout);

// The number in a box, when its text is one (and finite).
bool box_number(const QLineEdit* box, double& value);
// A number box's change: unless the program is filling the controls, the box's
// number, when `accept` takes it and it differs from `field` by 0.1 or more,
// becomes `field` and every view is asked to repaint.
void take_box_value(const QLineEdit* box, double& field, bool (*accept)(double));

// Button code (1 left, 2 right, 4 middle) and shift code (1 Shift, 2 Ctrl, 4 Alt).
int mouse_button_code(const QMouseEvent& event);
int shift_code(const QMouseEvent& event);

// A key pressed in a section-type window: Page Up and Page Down step the
// section (`section_step` to -1 or 1); while the pan bars are shown, the arrow
// keys move them by one within 0..255 (right and down add one). True when the
// key was taken. A window without pan bars passes nullptr for both.
bool section_key_down(int key, QScrollBar* section_step, QScrollBar* HScroll_pan, QScrollBar* VScroll_pan);

// The mouse handlers of a section-type window's drawing area, in the view's
// pixels; a window that does not handle the release leaves `up` empty.
struct ViewMouseHandlers {
    std::function<void(double x, double y, int button, int shift)> down;
    std::function<void(double x, double y)> move;
    std::function<void(double x, double y)> up;
};
// The window's event filter for the mouse: a press, a move or (when handled) a
// release on the drawing area `view` goes to its handler and is taken (true).
// A move or an entry over the window's other parts (a toolbar, a status bar,
// which show the default pointer) sets `pointer_stale`, so that the drawing
// area's pointer is set again at its next move.
bool view_mouse_event(const QObject* watched, const QWidget* view, QEvent* event, const ViewMouseHandlers& handlers,
                      bool& pointer_stale);

// The cursor kept under the mouse: unless the main view is painting or writing an
// image, or the mouse moved less than 2 pixels since the stored position, the
// position and its display and model coordinates become the cursor location, the
// marker is shown and every view repainted.
void move_cursor_location(double x, double y, const std::array<double, 3>& model);

// Whether a click in a section-type window digitises now: digitising active and
// not paused, or (when `identify_counts`) the 3-D view in Identify mode; never
// while a paint or a pick runs.
bool click_digitises(bool identify_counts);
// The digitising click of window 1, 2 or 3 at (x, y) through the main window;
// errors end it silently.
void digitise_click(std::int32_t window, double x, double y, int button, int shift);

// The bitmap file to create: the save dialog ("Select the BMP file to create")
// and, for an existing file, "That file already exists. Overwrite?". Empty when
// the user cancels or answers No.
std::string ask_section_bitmap_file();
// A temporary "~QR" file name in the program's temporary folder ("" when none).
std::string temporary_picture_name();
// Puts the picture in `temp` (when it holds any bytes) on the clipboard, after
// clearing it, and removes the file. False when no picture went there.
bool copy_picture_to_clipboard(const std::string& temp);

} // namespace sections
