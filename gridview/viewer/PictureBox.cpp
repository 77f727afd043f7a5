// PictureBox: a picture control showing its surface and reporting the mouse.
#include "gridview/viewer/PictureBox.h"

#include <QMouseEvent>
#include <QPainter>

namespace Tessaly {

// Shows an image at its top left corner, unscaled on white, and hands mouse events to optional
// callbacks as small integer codes. The opaque-paint attribute stops Qt from clearing the
// background, so paintEvent must cover the whole exposed area itself. Mouse tracking makes moves
// arrive with no button held.
PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

// Names the one button that a press or release is about; other buttons give 0.
int16_t PictureBox::button_code(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}

// Moves report all the held buttons as a sum: left and middle together give 1 + 4 = 5.
int16_t PictureBox::buttons_code(Qt::MouseButtons buttons) {
    int16_t code = 0;
    if (buttons & Qt::LeftButton) code |= 1;
    if (buttons & Qt::RightButton) code |= 2;
    if (buttons & Qt::MiddleButton) code |= 4;
    return code;
}

int16_t PictureBox::shift_code(Qt::KeyboardModifiers modifiers) {
    int16_t code = 0;
    if (modifiers & Qt::ShiftModifier) code |= 1;
    if (modifiers & Qt::ControlModifier) code |= 2;
    if (modifiers & Qt::AltModifier) code |= 4;
    return code;
}

void PictureBox::paintEvent(QPaintEvent* event) {
    // Runs before the painter opens and the surface is read, so whatever the callback changes in
    // the surface is shown in this same paint.
    if (before_paint) before_paint();
    QPainter p(this);
    p.fillRect(event->rect(), Qt::white);
    if (surface_ && !surface_->isNull()) p.drawImage(QPoint(0, 0), *surface_);
}

void PictureBox::mousePressEvent(QMouseEvent* event) {
    if (on_mouse_down)
        on_mouse_down(button_code(event->button()), shift_code(event->modifiers()), event->position().x(),
                      event->position().y());
}

void PictureBox::mouseMoveEvent(QMouseEvent* event) {
    if (on_mouse_move)
        on_mouse_move(buttons_code(event->buttons()), shift_code(event->modifiers()), event->position().x(),
                      event->position().y());
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event) {
    if (on_mouse_up)
        on_mouse_up(button_code(event->button()), shift_code(event->modifiers()), event->position().x(),
                    event->position().y());
}

void PictureBox::mouseDoubleClickEvent(QMouseEvent*) {
    if (on_double_click) on_double_click();
}

} // namespace Tessaly
