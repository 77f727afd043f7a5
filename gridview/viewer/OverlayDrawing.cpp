// OverlayDrawing: clipping, marker symbols and the overlay primitives on QImage surfaces.
#include "gridview/viewer/OverlayDrawing.h"

#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>

namespace Tessaly {
namespace {

// Turns figures given in map coordinates into pixels on a QImage. Lines are clipped and polygons
// tested against the visible window while still in map units; only what remains is rounded to
// pixels. The primitives share one QPainter, opened at the first drawing and kept until end() or a
// change of target, so they set the pen they need themselves and text puts the previous font back.
// Markers are composed from the line, polygon and text primitives. Until both a view and a
// non-null target image are set, the drawing calls do nothing.
constexpr double kEdgeTolerance = 0.001;  // map units: a point this close to W counts as inside
constexpr int kMaxClipSteps = 16;         // each step clears one outcode bit; more means no progress
constexpr int32_t kMaxFontPixels = 32767; // the largest character height a surface takes

bool finite2(double x, double y) {
    return std::isfinite(x) && std::isfinite(y);
}

} // namespace

// The horizontal and vertical parts add up: for a window of 0..10 by 0..10 the point (-1, 12)
// gives 1 + 8 = 9, while (-0.0005, 5) gives 0. A NaN fails every comparison and would also give 0,
// so callers test for finite values first.
int32_t clip_outcode(double x, double y, const MapRect& w) {
    int32_t code = 0;
    if (x < w[kXmin] - kEdgeTolerance) {
        code = 1;
    } else if (x > w[kXmax] + kEdgeTolerance) {
        code = 2;
    }
    if (y < w[kYmin] - kEdgeTolerance) {
        code += 4;
    } else if (y > w[kYmax] + kEdgeTolerance) {
        code += 8;
    }
    return code;
}

// Moves one outside end at a time onto a window edge until both outcodes are 0. For a window of
// 0..10 by 0..10, (-5, 0)-(15, 10) has codes 1 and 2; the first end moves to (0, 2.5), then the
// second to (10, 7.5). An end outside by no more than the tolerance is left where it is.
int32_t clip_line_to_window(double& x1, double& y1, double& x2, double& y2, const MapRect& w, bool& first_moved,
                            bool& second_moved) {
    first_moved = second_moved = false;
    if (!finite2(x1, y1) || !finite2(x2, y2)) return -1;
    int32_t c1 = clip_outcode(x1, y1, w);
    int32_t c2 = clip_outcode(x2, y2, w);
    if (c1 == 0 && c2 == 0) return 0;
    // A shared bit means both ends lie beyond the same edge, so no part of the segment can be
    // inside.
    if ((c1 & c2) != 0) return -1;
    // Work on copies, so that a segment rejected halfway leaves the caller's coordinates as they
    // were; the moved flags may already be set by then.
    double ax = x1, ay = y1, bx = x2, by = y2;
    for (int step = 0; (c1 != 0 || c2 != 0); ++step) {
        // Moving an end can reveal a miss: (-5, 8)-(5, 18) against 0..10 first becomes (0, 13)-(5,
        // 18), both above. Testing this before the division also keeps the divisor from being
        // zero, since the other end is then not beyond the edge being cut.
        if ((c1 & c2) != 0 || step >= kMaxClipSteps) return -1;
        const bool first = c1 != 0;
        const int32_t c = first ? c1 : c2;
        double x = 0, y = 0;
        if (c & 1) {
            x = w[kXmin];
            y = ay + (w[kXmin] - ax) * (by - ay) / (bx - ax);
        } else if (c & 2) {
            x = w[kXmax];
            y = ay + (w[kXmax] - ax) * (by - ay) / (bx - ax);
        } else if (c & 4) {
            y = w[kYmin];
            x = ax + (w[kYmin] - ay) * (bx - ax) / (by - ay);
        } else {
            y = w[kYmax];
            x = ax + (w[kYmax] - ay) * (bx - ax) / (by - ay);
        }
        if (first) {
            ax = x;
            ay = y;
            first_moved = true;
            // The new end may be a rounding error off the edge; the tolerance in the outcode makes
            // it count as inside, so the loop can finish.
            c1 = clip_outcode(ax, ay, w);
        } else {
            bx = x;
            by = y;
            second_moved = true;
            c2 = clip_outcode(bx, by, w);
        }
    }
    x1 = ax;
    y1 = ay;
    x2 = bx;
    y2 = by;
    return 0;
}

// With no points the four results are left unwritten. Only emptiness is checked here, so the
// caller must make sure that both spans hold n values.
void get_polyline_limits(int32_t n, std::span<const double> x, std::span<const double> y, double& xmin,
                         double& ymin, double& xmax, double& ymax) {
    if (n < 1 || x.empty() || y.empty()) return;
    xmin = xmax = x[0];
    ymin = ymax = y[0];
    for (int32_t i = 1; i < n; ++i) {
        const auto k = static_cast<size_t>(i);
        xmin = std::min(xmin, x[k]);
        xmax = std::max(xmax, x[k]);
        ymin = std::min(ymin, y[k]);
        ymax = std::max(ymax, y[k]);
    }
}

// The result is in map units: size 5 at zoom 2 gives 2.5. A zoom of zero or less is not divided
// by.
float marker_half_size(int32_t marker_size, double zoom_scale) {
    return zoom_scale > 0 ? static_cast<float>(marker_size / zoom_scale) : static_cast<float>(marker_size);
}

// The square is 2 * box_width pixels wide, both edge columns counted: a centre column of 100 with
// width 5 gives 96 to 105. Subtracting from the picture height turns map y, which grows upwards,
// into a pixel row, which grows downwards.
std::array<QPoint, 4> draw_box_corners(const ViewState& view, double xp, double yp, int32_t box_width) {
    const auto d = static_cast<float>((xp - view.visible_window[kXmin]) / view.pixel_size);
    const auto f = static_cast<float>(view.picture_height - (yp - view.visible_window[kYmin]) / view.pixel_size);
    const float b = static_cast<float>(box_width);
    const int32_t left = round_pixel(d - b + 1), right = round_pixel(d + b);
    const int32_t top = round_pixel(f - b + 1), bottom = round_pixel(f + b);
    return {QPoint(left, top), QPoint(right, top), QPoint(right, bottom), QPoint(left, bottom)};
}

// Red is in the lowest byte, the reverse of QRgb: 0x00FF8000 gives red 0, green 128, blue 255. The
// top byte is ignored.
QRgb rgb_of_colour(int32_t colour) {
    const auto c = static_cast<uint32_t>(colour);
    return qRgb(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

// ---------------------------------------------------------------- painter

OverlayPainter::OverlayPainter() = default;

// The painter is closed here, so the target image, which this class does not own, must still exist
// at this point unless end() was called earlier.
OverlayPainter::~OverlayPainter() {
    end();
}

// The pen mix is applied only when a painter is opened, so a change of mode on the same surface
// must close the painter too. An unchanged target keeps it open.
void OverlayPainter::set_target(QImage* surface, bool not_xor) {
    if (surface == target_ && not_xor == not_xor_) return;
    end();
    target_ = surface;
    not_xor_ = not_xor;
}

// The target is kept, so the next primitive simply opens a new painter on it.
void OverlayPainter::end() {
    if (painter_) {
        painter_->end();
        painter_.reset();
    }
}

QPainter* OverlayPainter::painter() {
    if (!target_ || target_->isNull()) return nullptr;
    if (!painter_) {
        painter_ = std::make_unique<QPainter>(target_);
        // Smoothed edges would blend pixels, and a second drawing could then not restore them in
        // the not-XOR mode.
        painter_->setRenderHint(QPainter::Antialiasing, false);
        // Each bit becomes NOT (pen XOR pixel), which undoes itself: pen F0 on pixel 3C gives 33,
        // and pen F0 on 33 gives 3C again. A white pen changes nothing.
        if (not_xor_) painter_->setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    }
    return painter_.get();
}

// Uses the view unchecked; the primitives test it before they come here.
QPoint OverlayPainter::pixel(double x, double y) const {
    return QPoint(round_pixel(pixel_x_of_map(*view_, x)), round_pixel(pixel_y_of_map(*view_, y)));
}

// Touching the window edge is not a miss. An infinite coordinate makes the limits non-finite, so
// the whole figure counts as missing the window.
bool OverlayPainter::extents_miss(int32_t n, std::span<const double> x, std::span<const double> y) const {
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    get_polyline_limits(n, x, y, xmin, ymin, xmax, ymax);
    if (!finite2(xmin, ymin) || !finite2(xmax, ymax)) return true;
    const MapRect& w = view_->visible_window;
    return xmin > w[kXmax] || xmax < w[kXmin] || ymin > w[kYmax] || ymax < w[kYmin];
}

// Needs an open painter, so painter() must have succeeded first. Widths of zero or less are drawn
// as one pixel.
void OverlayPainter::set_pen(int32_t colour, int32_t width) {
    QPen pen{QColor(rgb_of_colour(colour))};
    if (width <= 1) {
        // A one-pixel line without its last pixel, as move-to/line-to draws it.
        pen.setWidth(0);
        pen.setCapStyle(Qt::FlatCap);
    } else {
        pen.setWidth(width);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
    }
    painter_->setPen(pen);
}

// The end points are passed by value, so clipping does not alter the caller's figures.
void OverlayPainter::draw_clipped_line(double x1, double y1, double x2, double y2, int32_t colour, int32_t width) {
    if (!view_ || !(view_->pixel_size > 0)) return;
    bool moved1 = false, moved2 = false;
    if (clip_line_to_window(x1, y1, x2, y2, view_->visible_window, moved1, moved2) != 0) return;
    QPainter* p = painter();
    if (!p) return;
    set_pen(colour, width);
    p->setBrush(Qt::NoBrush);
    p->drawLine(pixel(x1, y1), pixel(x2, y2));
}

// The point itself decides: a marker centred outside the window is not drawn, even where its arms
// would reach in. Unknown codes draw nothing.
void OverlayPainter::draw_marker_symbol(double x, double y, int32_t marker, int32_t colour) {
    if (!view_ || !(view_->pixel_size > 0) || !finite2(x, y)) return;
    if (clip_outcode(x, y, view_->visible_window) != 0) return;
    const double c = marker_half_size(marker_size_, view_->zoom_scale);
    const int32_t w1 = draw_width_, w2 = 2 * draw_width_;
    if (marker >= -26 && marker <= -1) {
        // Codes -1 to -26 select the letters: -1 gives 64 + 1 = 65, "A", and -26 gives 90, "Z".
        const std::string letter(1, static_cast<char>(64 - marker));
        draw_text_string(x - 2 * c, y + 1.5 * c, 0.0f, static_cast<float>(c), letter, colour);
        return;
    }
    switch (marker) {
    case 1: draw_rectangle_shape(x - c, y - c, x + c, y + c, colour, colour, w1); break;
    case 2: draw_rectangle_shape(x - c, y - c, x + c, y + c, colour, -1, w2); break;
    case 3:
        draw_clipped_line(x - c, y - c, x + c, y + c, colour, w2);
        draw_clipped_line(x - c, y + c, x + c, y - c, colour, w2);
        break;
    case 4:
        draw_clipped_line(x, y - c, x, y + c, colour, w2);
        draw_clipped_line(x - c, y, x + c, y, colour, w2);
        break;
    case 5:
        draw_clipped_line(x - c, y - c, x + c + 1, y + c + 1, colour, w1);
        draw_clipped_line(x - c, y + c, x + c + 1, y - c - 1, colour, w1);
        draw_clipped_line(x, y - c, x, y + c + 1, colour, w1);
        draw_clipped_line(x - c, y, x + c + 1, y, colour, w1);
        break;
    case 6:
    case 7: {
        const std::array<double, 4> xs = {x - c, x, x + c, x};
        const std::array<double, 4> ys = {y, y + c, y, y - c};
        draw_polygon_shape(4, xs, ys, colour, marker == 6 ? colour : -1, w1);
        break;
    }
    default: break;
    }
}

void OverlayPainter::draw_marker_symbols(int32_t n, std::span<const double> x, std::span<const double> y,
                                         int32_t marker, int32_t colour) {
    // The count is cut to the shorter span; a negative n leaves the loop without a pass.
    const int32_t count = std::min<int64_t>({n, static_cast<int64_t>(x.size()), static_cast<int64_t>(y.size())});
    for (int32_t i = 0; i < count; ++i)
        draw_marker_symbol(x[static_cast<size_t>(i)], y[static_cast<size_t>(i)], marker, colour);
}

// A negative border or fill colour leaves that part out. A figure that overlaps the window is
// handed over with all its vertices, because cutting its edges one by one would break the closed
// outline that the fill needs.
void OverlayPainter::draw_polygon_shape(int32_t n, std::span<const double> x, std::span<const double> y,
                                        int32_t border, int32_t fill, int32_t width) {
    if (!view_ || !(view_->pixel_size > 0) || n < 1 || static_cast<size_t>(n) > x.size() ||
        static_cast<size_t>(n) > y.size())
        return;
    if (extents_miss(n, x, y)) return;
    QPainter* p = painter();
    if (!p) return;
    QPolygon points(n);
    for (int32_t i = 0; i < n; ++i) points[i] = pixel(x[static_cast<size_t>(i)], y[static_cast<size_t>(i)]);
    if (border >= 0) {
        set_pen(border, width);
        p->setBrush(Qt::NoBrush);
        p->drawPolygon(points);
    }
    if (fill >= 0) {
        p->setPen(Qt::NoPen);
        p->setBrush(QColor(rgb_of_colour(fill)));
        // With the odd-even rule, an area that the outline encloses twice stays unfilled.
        p->drawPolygon(points, Qt::OddEvenFill);
        p->setBrush(Qt::NoBrush);
    }
}

void OverlayPainter::draw_rectangle_shape(double x1, double y1, double x2, double y2, int32_t border, int32_t fill,
                                          int32_t width) {
    const std::array<double, 4> xs = {x1, x2, x2, x1};
    const std::array<double, 4> ys = {y1, y1, y2, y2};
    draw_polygon_shape(4, xs, ys, border, fill, width);
}

// Draws the parts inside the window as runs of joined pixels. A run ends where the line leaves the
// window and another starts where it comes back. A NaN vertex after the first gets past the extent
// test, but the clipping rejects both its segments, leaving a gap.
void OverlayPainter::draw_clipped_polyline(int32_t n, std::span<const double> x, std::span<const double> y,
                                           int32_t colour, int32_t width) {
    if (!view_ || !(view_->pixel_size > 0) || n < 1 || static_cast<size_t>(n) > x.size() ||
        static_cast<size_t>(n) > y.size())
        return;
    if (extents_miss(n, x, y)) return;
    QPainter* p = painter();
    if (!p) return;
    set_pen(colour, width);
    p->setBrush(Qt::NoBrush);
    // Connected segments are drawn as one path, so that a joint is drawn once.
    QPolygon run;
    // In the not-XOR mode a joint drawn twice would be restored to its old pixel and show as a
    // hole, hence whole runs. The size test covers a run that is still empty.
    const auto flush = [&] {
        if (run.size() >= 2) p->drawPolyline(run);
        run.clear();
    };
    for (int32_t i = 0; i + 1 < n; ++i) {
        double ax = x[static_cast<size_t>(i)], ay = y[static_cast<size_t>(i)];
        double bx = x[static_cast<size_t>(i) + 1], by = y[static_cast<size_t>(i) + 1];
        bool moved1 = false, moved2 = false;
        if (clip_line_to_window(ax, ay, bx, by, view_->visible_window, moved1, moved2) != 0) continue;
        const QPoint start = pixel(ax, ay);
        // A shared vertex inside the window is not moved by clipping, so both segments give the
        // same pixel there and the run goes on.
        if (run.isEmpty() || run.last() != start) {
            flush();
            run << start;
        }
        run << pixel(bx, by);
    }
    flush();
}

void OverlayPainter::draw_text_string(double x, double y, float angle, float size, const std::string& text,
                                      int32_t colour) {
    if (!view_ || !finite2(x, y) || !std::isfinite(size) || !std::isfinite(angle)) return;
    QPainter* p = painter();
    if (!p) return;
    QFont font = font_;
    font.setStyleStrategy(QFont::NoAntialias);  // whole pixels, so that a second draw undoes the first
    // Size 12 at 96 dots per inch and pixel size 1 gives 12 * 96 / 72 = 16 pixels. A height that
    // rounds to 0 keeps the font's own size, as Qt takes only positive pixel sizes.
    const double height = std::nearbyint(size * dpi_ / 72.0 * view_->pixel_size);
    if (std::fabs(height) >= 1) font.setPixelSize(static_cast<int>(std::min<double>(std::fabs(height), kMaxFontPixels)));
    // The painter outlives this call and the font is set before save(), so restore() would not
    // bring the old one back.
    const QFont previous = p->font();
    p->setFont(font);
    p->setPen(QColor(rgb_of_colour(colour)));
    const QPoint at = pixel(x, y);
    p->save();
    p->translate(at);
    // Qt turns clockwise for positive angles, hence the minus. The angle is rounded to tenths of a
    // degree: 12.34 becomes 12.3. Translating first makes the text turn about its starting point.
    p->rotate(-std::nearbyint(angle * 10.0) / 10.0);
    p->drawText(QPoint(0, 0), QString::fromStdString(text));
    p->restore();
    p->setFont(previous);
}

// The box keeps its size in pixels at any zoom. In the not-XOR mode the black pen inverts the
// pixels beneath it, so the outline shows on light and dark ground alike.
void OverlayPainter::draw_box(double xp, double yp, int32_t box_width) {
    if (!view_ || !(view_->pixel_size > 0) || !finite2(xp, yp)) return;
    QPainter* p = painter();
    if (!p) return;
    const std::array<QPoint, 4> corners = draw_box_corners(*view_, xp, yp, box_width);
    QPen pen{QColor(Qt::black)};
    pen.setWidth(0);
    p->setPen(pen);
    p->setBrush(Qt::NoBrush);
    p->drawPolygon(corners.data(), 4);
}

} // namespace Tessaly
