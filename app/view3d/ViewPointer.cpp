#include "app/view3d/ViewPointer.h"

#include <QCursor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <utility>

namespace view3d {

namespace {

struct PointerState {
    ViewPointer pointer = ViewPointer::Crosshair;
    std::function<void(ViewPointer)> applier;
};

PointerState& pointer_state() {
    static PointerState state;
    return state;
}

// An arrow head at `tip` pointing along `angle` (radians, y down).
QPainterPath arrow_head(QPointF tip, double angle, double length = 6.0, double spread = 0.55) {
    QPainterPath p;
    p.moveTo(tip);
    p.lineTo(tip - QPointF(length * std::cos(angle - spread), length * std::sin(angle - spread)));
    p.lineTo(tip - QPointF(length * std::cos(angle + spread), length * std::sin(angle + spread)));
    p.closeSubpath();
    return p;
}

// The figure of each custom pointer, in a 32 x 32 box.
QPainterPath figure(ViewPointer pointer) {
    QPainterPath p;
    switch (pointer) {
    case ViewPointer::Rotate: {
        // Three quarters of a circle with an arrow head at its end.
        p.arcMoveTo(6, 6, 20, 20, 90);
        p.arcTo(6, 6, 20, 20, 90, 270);
        p.addPath(arrow_head(QPointF(26, 10), -1.5708, 7.0));  // turning anticlockwise
        break;
    }
    case ViewPointer::Pan: {
        // A cross with an arrow head on each arm.
        p.moveTo(16, 5);
        p.lineTo(16, 27);
        p.moveTo(5, 16);
        p.lineTo(27, 16);
        p.addPath(arrow_head(QPointF(16, 3), -1.5708));
        p.addPath(arrow_head(QPointF(16, 29), 1.5708));
        p.addPath(arrow_head(QPointF(3, 16), 3.14159));
        p.addPath(arrow_head(QPointF(29, 16), 0.0));
        break;
    }
    case ViewPointer::Dolly: {
        // An up-and-down arrow through a small and a large frame: nearer, farther.
        p.moveTo(16, 5);
        p.lineTo(16, 27);
        p.addPath(arrow_head(QPointF(16, 3), -1.5708));
        p.addPath(arrow_head(QPointF(16, 29), 1.5708));
        p.addRect(11, 9, 10, 4);
        p.addRect(7, 19, 18, 5);
        break;
    }
    case ViewPointer::ZoomIn:
    case ViewPointer::ZoomOut: {
        // A magnifying glass with a plus or a minus in its lens.
        p.addEllipse(QPointF(12, 12), 8, 8);
        p.moveTo(18, 18);
        p.lineTo(28, 28);
        p.moveTo(8, 12);
        p.lineTo(16, 12);
        if (pointer == ViewPointer::ZoomIn) {
            p.moveTo(12, 8);
            p.lineTo(12, 16);
        }
        break;
    }
    case ViewPointer::Collaboration: {
        // A pointing cross in a ring, as the cursor drawn on the still.
        p.addEllipse(QPointF(16, 16), 9, 9);
        p.moveTo(16, 2);
        p.lineTo(16, 12);
        p.moveTo(16, 20);
        p.lineTo(16, 30);
        p.moveTo(2, 16);
        p.lineTo(12, 16);
        p.moveTo(20, 16);
        p.lineTo(30, 16);
        break;
    }
    default:
        break;
    }
    return p;
}

} // namespace

ViewPointer current_view_pointer() { return pointer_state().pointer; }

bool is_custom_pointer(ViewPointer pointer) {
    switch (pointer) {
    case ViewPointer::Rotate:
    case ViewPointer::Pan:
    case ViewPointer::Dolly:
    case ViewPointer::ZoomIn:
    case ViewPointer::ZoomOut:
    case ViewPointer::Collaboration: return true;
    default: return false;
    }
}

void set_view_pointer(ViewPointer pointer) {
    PointerState& s = pointer_state();
    s.pointer = pointer;
    if (s.applier) s.applier(pointer);
}

void set_view_pointer_applier(std::function<void(ViewPointer)> applier) { pointer_state().applier = std::move(applier); }

QImage view_pointer_image(ViewPointer pointer) {
    if (!is_custom_pointer(pointer)) return {};
    QImage image(kCursorImageSize, kCursorImageSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QPainterPath path = figure(pointer);
    // A wide black stroke under a narrow white one: visible on any background.
    painter.strokePath(path, QPen(Qt::black, 4.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.strokePath(path, QPen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    return image;
}

void view_pointer_hot_spot(ViewPointer pointer, int& x, int& y) {
    if (pointer == ViewPointer::ZoomIn || pointer == ViewPointer::ZoomOut) {
        x = y = 12;  // the lens centre
        return;
    }
    x = y = kCursorImageSize / 2;
}

QCursor view_cursor(ViewPointer pointer) {
    switch (pointer) {
    case ViewPointer::Default: return QCursor(Qt::ArrowCursor);
    case ViewPointer::Crosshair: return QCursor(Qt::CrossCursor);
    case ViewPointer::Hourglass: return QCursor(Qt::WaitCursor);
    case ViewPointer::SizeWestEast: return QCursor(Qt::SizeHorCursor);
    case ViewPointer::ArrowQuestion: return QCursor(Qt::WhatsThisCursor);
    default: break;
    }
    int x = 0, y = 0;
    view_pointer_hot_spot(pointer, x, y);
    return QCursor(QPixmap::fromImage(view_pointer_image(pointer)), x, y);
}

} // namespace view3d
