/*
 * Draws annotation figures into a 32-bit QImage with whole pixels, never blended ones. Lines,
 * curves, ellipses and polygons go through draw_path to draw_covered, where QPainter only renders
 * coverage masks and the canvas then writes the colours itself. Rectangles and single pixels skip
 * QPainter and are written as row runs by apply_run; both routes honour the copy or XOR mode. Text
 * and flood fill write to the image directly and ignore that mode. Colours, pen, font and mode are
 * members read at each call, so they must be set before drawing.
 */
#include "app/presentation/AnnotationCanvas.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// Pixel (x, y) is the unit square whose centre is (x + 0.5, y + 0.5): figures are
// laid through the centres, so an aliased drawing covers the pixels they cross.
QPointF centre(std::int32_t x, std::int32_t y) { return {x + 0.5, y + 0.5}; }

// The pen of a coverage mask: one pixel (Qt's cosmetic line, ends included) or a
// stroke of the width with round ends and joins.
QPen mask_pen(std::int32_t width, AnnotationCanvas::PenStyle style) {
    // Only the alpha of this colour reaches an Alpha8 mask; the real pen colour is applied later,
    // when the mask is read.
    QPen pen(Qt::black);
    if (width <= 1) {
        pen.setWidth(0);
        pen.setCapStyle(Qt::SquareCap);
    } else {
        pen.setWidth(width);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
    }
    if (style == AnnotationCanvas::PenStyle::Dotted) pen.setStyle(Qt::DotLine);
    return pen;
}

} // namespace

// Swaps red and blue between the callers' order, red in the low byte, and Qt's, red in the third
// byte. The top byte is replaced by 0xFF: 0x00123456 becomes 0xFF563412.
std::uint32_t AnnotationCanvas::rgb_of(std::uint32_t colour) {
    return 0xFF000000u | ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
}

// The inverse of rgb_of, with the top byte cleared: 0xFF563412 gives 0x00123456 again.
std::uint32_t AnnotationCanvas::colour_of(std::uint32_t rgb) {
    return ((rgb >> 16) & 0xFFu) | (rgb & 0xFF00u) | ((rgb & 0xFFu) << 16);
}

void AnnotationCanvas::set_picture(const QImage& picture) {
    // Four bytes per pixel is what the casts of scan lines to uint32_t rely on, so any picture is
    // converted on the way in.
    image = picture.convertToFormat(QImage::Format_RGB32);
}

void AnnotationCanvas::clear(std::int32_t width, std::int32_t height, std::uint32_t colour) {
    // A QImage with a zero side would be null and have no pixels to draw on, so each side is at
    // least 1.
    image = QImage(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    image.fill(rgb_of(colour));
}

std::optional<std::uint32_t> AnnotationCanvas::pixel(std::int32_t x, std::int32_t y) const {
    if (!bounds().contains(x, y)) return std::nullopt;
    return colour_of(reinterpret_cast<const std::uint32_t*>(image.constScanLine(y))[x]);
}

// Both ends are included and clipped to the image: on a width of 10, a run from -3 to 20 covers 0
// to 9. A run with its first end past its last draws nothing, which rectangle uses for a missing
// interior.
void AnnotationCanvas::apply_run(std::int32_t y, std::int32_t x_first, std::int32_t x_last, std::uint32_t colour) {
    if (y < 0 || y >= image.height()) return;
    x_first = std::max(x_first, 0);
    x_last = std::min(x_last, image.width() - 1);
    if (x_first > x_last) return;
    auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
    const std::uint32_t value = rgb_of(colour);
    if (mode == Mode::Copy) {
        std::fill(row + x_first, row + x_last + 1, value);
    } else {
        // The top byte is left out so that it stays 0xFF. Drawing the same run twice restores the
        // pixels, which also means that one figure must not cover a pixel twice.
        const std::uint32_t bits = value & 0x00FFFFFFu;
        for (std::int32_t x = x_first; x <= x_last; ++x) row[x] ^= bits;
    }
}

void AnnotationCanvas::set_pixel(std::int32_t x, std::int32_t y) {
    if (bounds().contains(x, y)) apply_run(y, x, x, pen_colour);
}

// Renders outline and interior into separate masks the size of the clipped box, then merges them
// into the image in one pass. A null outline or inside leaves that part out.
void AnnotationCanvas::draw_covered(QRect box, const QPainterPath* outline, const QPainterPath* inside) {
    box = box.intersected(bounds());
    if (box.isEmpty()) return;
    const bool filled = inside != nullptr && !fill_transparent;
    QImage pen_mask(box.size(), QImage::Format_Alpha8);
    // QImage does not initialise its pixels, and any stray non-zero byte would be drawn as pen.
    pen_mask.fill(0);
    QImage fill_mask;
    if (outline != nullptr) {
        QPainter p(&pen_mask);
        // Moves the box's corner to the mask's origin, so figures keep their image coordinates.
        p.translate(-box.topLeft());
        // A one-pixel line lights the pixels right of and below its points: it is
        // laid through the pixels' corners, where a wider stroke (an area, like a
        // fill) is laid through their centres.
        if (pen_width <= 1) p.translate(-0.5, -0.5);
        p.setPen(mask_pen(pen_width, pen_style));
        p.setBrush(Qt::NoBrush);
        if (outline_as_lines_) {
            // A polygon's outline is its edges as separate lines: the pixels the
            // edges drawn one by one cover.
            for (int i = 0; i < outline->elementCount(); ++i) {
                const QPointF a = outline->elementAt(i);
                // The index wraps to close the figure: three points give 0-1, 1-2 and 2-0. This
                // needs a path of straight segments only, since a curve's elements include control
                // points.
                const QPointF b = outline->elementAt((i + 1) % outline->elementCount());
                if (a != b) p.drawLine(a, b);
            }
        } else {
            p.drawPath(*outline);
        }
    }
    if (filled) {
        fill_mask = QImage(box.size(), QImage::Format_Alpha8);
        fill_mask.fill(0);
        QPainter p(&fill_mask);
        p.translate(-box.topLeft());
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawPath(*inside);
    }
    const std::uint32_t pen_bits = rgb_of(pen_colour);
    const std::uint32_t fill_bits = rgb_of(fill_colour);
    const bool xor_mode = mode == Mode::Xor;
    for (std::int32_t j = 0; j < box.height(); ++j) {
        const uchar* pen_row = pen_mask.constScanLine(j);
        const uchar* fill_row = filled ? fill_mask.constScanLine(j) : nullptr;
        auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(box.top() + j)) + box.left();
        for (std::int32_t i = 0; i < box.width(); ++i) {
            // The pen wins where both masks cover a pixel, and each pixel is changed at most once.
            // Under XOR, overlapping edges and the seam between outline and fill therefore do not
            // cancel out.
            std::uint32_t value = 0;
            if (pen_row[i] != 0)
                value = pen_bits;
            else if (fill_row != nullptr && fill_row[i] != 0)
                value = fill_bits;
            else
                continue;
            row[i] = xor_mode ? row[i] ^ (value & 0x00FFFFFFu) : value;
        }
    }
}

void AnnotationCanvas::draw_path(const QPainterPath& path, bool closed) {
    // Room for half the pen, the half-pixel shift and rounding: a width of 5 reaches 2.5 pixels
    // from the path and gets 4. Round joins keep sharp corners within this margin.
    const std::int32_t reach = pen_width / 2 + 2;
    const QRect box = path.boundingRect().toAlignedRect().adjusted(-reach, -reach, reach, reach);
    draw_covered(box, &path, closed ? &path : nullptr);
}

void AnnotationCanvas::line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    // A line of no length draws nothing (an arrow without length has no head).
    if (x1 == x2 && y1 == y2) return;
    QPainterPath path(centre(x1, y1));
    path.lineTo(centre(x2, y2));
    draw_path(path, false);
}

void AnnotationCanvas::rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    // The corners may come in any order; after sorting, columns l and r and rows t and b all
    // belong to the outline.
    const std::int32_t l = std::min(x1, x2), r = std::max(x1, x2);
    const std::int32_t t = std::min(y1, y2), b = std::max(y1, y2);
    const bool filled = !fill_transparent;
    if (pen_style == PenStyle::Dotted) {
        // One pixel on, two off, round the outline from the top left corner.
        std::int32_t k = 0;
        const auto dot = [&](std::int32_t x, std::int32_t y) {
            // The counter advances even for pixels off the image, so clipping does not shift the
            // pattern.
            if (k++ % 3 == 0 && bounds().contains(x, y)) apply_run(y, x, x, pen_colour);
        };
        for (std::int32_t x = l; x <= r; ++x) dot(x, t);
        for (std::int32_t y = t + 1; y <= b; ++y) dot(r, y);
        // The guards here and on the left side keep a rectangle one pixel high or wide from being
        // traced back over itself. For 3 by 3 pixels the walk visits 8 and lights the first,
        // fourth and seventh.
        if (b > t)
            for (std::int32_t x = r - 1; x >= l; --x) dot(x, b);
        if (r > l)
            for (std::int32_t y = b - 1; y > t; --y) dot(l, y);
        if (filled)
            for (std::int32_t y = std::max(t + 1, 0); y < std::min(b, image.height()); ++y)
                apply_run(y, l + 1, r - 1, fill_colour);
        return;
    }
    // The pen's band: w pixels centred on each edge, the odd pixel outside.
    const std::int32_t w = std::max(pen_width, 1);
    // An even width puts the extra pixel to the right or below: for 4 it is 1 before and 2 after,
    // so the left band covers l - 1 to l + 2 and the right band r - 1 to r + 2.
    const std::int32_t out_before = (w - 1) / 2, out_after = w - 1 - out_before;
    const std::int32_t ol = l - out_before, orr = r + out_after, ot = t - out_before, ob = b + out_after;
    const std::int32_t il = ol + w, ir = orr - w, it = ot + w, ib = ob - w;
    const std::int32_t y_first = std::max(ot, 0), y_last = std::min(ob, image.height() - 1);
    for (std::int32_t y = y_first; y <= y_last; ++y) {
        // Top and bottom bands, and rows whose side bands meet, are one run of pen. Drawing the
        // sides separately there would overlap them and cancel under XOR.
        if (y < it || y > ib || il > ir) {
            apply_run(y, ol, orr, pen_colour);
        } else {
            apply_run(y, ol, il - 1, pen_colour);
            if (filled) apply_run(y, il, ir, fill_colour);
            apply_run(y, ir + 1, orr, pen_colour);
        }
    }
}

void AnnotationCanvas::ellipse(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    const std::int32_t l = std::min(x1, x2), r = std::max(x1, x2);
    const std::int32_t t = std::min(y1, y2), b = std::max(y1, y2);
    QPainterPath path;
    path.addEllipse(QRectF(centre(l, t), centre(r, b)));
    draw_path(path, true);
}

void AnnotationCanvas::round_rect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                                  std::int32_t corner_width, std::int32_t corner_height) {
    const std::int32_t l = std::min(x1, x2), r = std::max(x1, x2);
    const std::int32_t t = std::min(y1, y2), b = std::max(y1, y2);
    QPainterPath path;
    // The corner sizes are full ellipse diameters, while Qt takes radii, hence the halves.
    path.addRoundedRect(QRectF(centre(l, t), centre(r, b)), corner_width / 2.0, corner_height / 2.0);
    draw_path(path, true);
}

void AnnotationCanvas::polygon(const std::vector<Point>& points) {
    if (points.empty()) return;
    QPainterPath path(centre(points[0].x, points[0].y));
    for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(centre(points[i].x, points[i].y));
    // Areas enclosed an even number of times stay unfilled, such as the middle of a five-pointed
    // star drawn in one stroke.
    path.setFillRule(Qt::OddEvenFill);
    // draw_covered reads this member, so it is set for this one call and cleared after; left on,
    // it would draw the next ellipse as straight lines between control points.
    outline_as_lines_ = true;
    draw_path(path, true);
    outline_as_lines_ = false;
}

void AnnotationCanvas::bezier(Point p0, Point p1, Point p2, Point p3) {
    QPainterPath path(centre(p0.x, p0.y));
    path.cubicTo(centre(p1.x, p1.y), centre(p2.x, p2.y), centre(p3.x, p3.y));
    draw_path(path, false);
}

void AnnotationCanvas::text(std::int32_t x, std::int32_t y, const QString& text) {
    if (text.isEmpty()) return;
    QFont plain = font;
    plain.setStyleStrategy(QFont::NoAntialias);
    const QFontMetrics metrics(plain);
    // y is the top of the text, and the baseline lies one ascent below it. The margin of 2 takes
    // in glyph parts that overhang the measured box.
    const QRect box = metrics.boundingRect(text).translated(x, y + metrics.ascent()).adjusted(-2, -2, 2, 2);
    const QRect area = box.intersected(bounds());
    if (area.isEmpty()) return;
    QImage mask(area.size(), QImage::Format_Alpha8);
    mask.fill(0);
    {
        // The inner scope ends the painter before the mask is read.
        QPainter p(&mask);
        p.translate(-area.topLeft());
        p.setFont(plain);
        p.setPen(Qt::black);
        p.drawText(QPoint(x, y + metrics.ascent()), text);
    }
    const std::uint32_t value = rgb_of(text_colour);
    for (std::int32_t j = 0; j < area.height(); ++j) {
        const uchar* m = mask.constScanLine(j);
        auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(area.top() + j)) + area.left();
        for (std::int32_t i = 0; i < area.width(); ++i)
            if (m[i] != 0) row[i] = value;
    }
}

// Replaces the connected area that has exactly the start pixel's colour, run by run with an
// explicit stack. Only pixels straight above or below link rows, so the fill does not leak through
// diagonal gaps.
void AnnotationCanvas::flood_fill(std::int32_t x, std::int32_t y) {
    if (!bounds().contains(x, y)) return;
    const std::int32_t w = image.width(), h = image.height();
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const auto row = [bits, stride](std::int32_t j) { return reinterpret_cast<std::uint32_t*>(bits + j * stride); };
    const std::uint32_t seed = row(y)[x];
    const std::uint32_t value = rgb_of(fill_colour);
    // Filled pixels are recognised by no longer matching the seed; with equal colours they would
    // match forever and the loop would not end.
    if (seed == value) return;
    std::vector<Point> stack{{x, y}};
    while (!stack.empty()) {
        const Point p = stack.back();
        stack.pop_back();
        std::uint32_t* line = row(p.y);
        // Another run may have filled this pixel after it was pushed.
        if (line[p.x] != seed) continue;
        std::int32_t left = p.x, right = p.x;
        while (left > 0 && line[left - 1] == seed) --left;
        while (right < w - 1 && line[right + 1] == seed) ++right;
        std::fill(line + left, line + right + 1, value);
        // One seed for each run of the region's colour just above and below.
        for (const std::int32_t ny : {p.y - 1, p.y + 1}) {
            if (ny < 0 || ny >= h) continue;
            const std::uint32_t* next = row(ny);
            std::int32_t i = left;
            while (i <= right) {
                if (next[i] != seed) {
                    ++i;
                    continue;
                }
                // One entry per run is enough, because it is widened both ways when popped. Under
                // a run from 3 to 8, matching pixels 2-4 and 7-9 push 3 and 7, and the first later
                // grows back to 2.
                stack.push_back({i, ny});
                while (i <= right && next[i] == seed) ++i;
            }
        }
    }
}
