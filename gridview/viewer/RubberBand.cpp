// RubberBand: not-XOR marks on the window surface.
#include "gridview/viewer/RubberBand.h"

#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>

namespace Tessaly {
namespace {

// Draws temporary marks by inverting pixels, so that drawing the same figure again removes it. The
// public calls pass through take_and_draw or draw_current, which hand the stored shape to
// draw_not_xor_figure. Erasing is therefore just another drawing, and it works only if kind,
// points and pen width match those of the mark on the surface.
constexpr int32_t kRubberPenWidth = 3;
constexpr int32_t kCrossHalf = 10;

// Not-XOR with black inverts the destination: a channel of 0x20 becomes 0xDF, and 0x20 again the
// second time. Antialiasing must stay off, as partly covered edge pixels would not be restored.
QPainter& not_xor(QPainter& p, int32_t width) {
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    QPen pen{QColor(Qt::black)};
    pen.setWidth(std::max(width, 0));
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    return p;
}

int whole(double value) {
    return round_pixel(value);
}

} // namespace

void draw_not_xor_figure(QImage& surface, int32_t kind, double x, double y, double x2, double y2, int32_t width) {
    if (surface.isNull()) return;
    QPainter p(&surface);
    not_xor(p, width);
    if (kind == kRubberLine) {
        // A line to its own start draws nothing (the last point is never drawn).
        if (whole(x) == whole(x2) && whole(y) == whole(y2)) return;
        p.drawLine(QPoint(whole(x), whole(y)), QPoint(whole(x2), whole(y2)));
    } else if (kind == kRubberBox) {
        const int left = std::min(whole(x), whole(x2)), right = std::max(whole(x), whole(x2));
        const int top = std::min(whole(y), whole(y2)), bottom = std::max(whole(y), whole(y2));
        QPolygon box;
        box << QPoint(left, top) << QPoint(right, top) << QPoint(right, bottom) << QPoint(left, bottom);
        p.drawPolygon(box);
    } else {
        const int cx = whole(x), cy = whole(y);
        p.drawLine(QPoint(cx - kCrossHalf, cy), QPoint(cx + kCrossHalf, cy));
        p.drawLine(QPoint(cx, cy - kCrossHalf), QPoint(cx, cy + kCrossHalf));
    }
}

void draw_not_xor_segment(QImage& surface, double x1, double y1, double x2, double y2, int32_t width) {
    draw_not_xor_figure(surface, kRubberLine, x1, y1, x2, y2, width);
}

// Only forgets the marks without drawing, so a figure still on the surface stays there.
void RubberBand::clear() {
    rubber_kind = kRubberCross;
    rubber_shape[0] = rubber_shape[2] = kNoPoint;
    line_pixels[0] = line_pixels[2] = kNoPoint;
}

void RubberBand::draw_current() {
    if (!surface_) return;
    surface_->draw_width = kRubberPenWidth;
    if (rubber_kind == kRubberLine || rubber_kind == kRubberBox) {
        // A line or box needs its anchor as well as its free point.
        if (rubber_shape[2] == kNoPoint) return;
        draw_not_xor_figure(surface_->image, rubber_kind, rubber_shape[0], rubber_shape[1], rubber_shape[2],
                            rubber_shape[3], kRubberPenWidth);
    } else {
        draw_not_xor_figure(surface_->image, kRubberCross, rubber_shape[0], rubber_shape[1], 0, 0, kRubberPenWidth);
    }
}

void RubberBand::take_and_draw(int32_t kind, const PixelQuad& source, int index) {
    const PixelQuad from = source;  // the source may be rubber_shape itself
    rubber_kind = kind;
    // The limit of 2 keeps from[i + 1] inside the four elements.
    const auto i = static_cast<size_t>(std::clamp(index, 0, 2));
    rubber_shape[0] = from[i];
    rubber_shape[1] = from[i + 1];
    if (rubber_shape[0] == kNoPoint) return;
    if (kind == kRubberLine || kind == kRubberBox) {
        rubber_shape[2] = from[2];
        rubber_shape[3] = from[3];
    }
    draw_current();
}

// The figure must be on the surface at this moment; otherwise this call leaves a new mark instead
// of removing one.
void RubberBand::erase_rubber_shape(int32_t kind, const PixelQuad& source, int index) {
    take_and_draw(kind, source, index);
    rubber_shape[0] = kNoPoint;
    rubber_shape[2] = kNoPoint;
}

void RubberBand::draw_rubber_shape(int32_t kind, const PixelQuad& source, int index) {
    take_and_draw(kind, source, index);
}

void RubberBand::move_rubber_shape(int32_t x, int32_t y) {
    if (surface_ && (rubber_shape[0] != kNoPoint || x != kNoPoint)) surface_->draw_width = kRubberPenWidth;
    // The old figure must be drawn before its point is overwritten, or it could no longer be
    // removed. The anchor stays, so a line or box stretches from it.
    if (rubber_shape[0] != kNoPoint) draw_current();
    if (x == kNoPoint) return;
    rubber_shape[0] = x;
    rubber_shape[1] = y;
    draw_current();
}

} // namespace Tessaly
