// Grapher: a small plot widget of lines or bars over two axes.
#include "gridview/viewer/Grapher.h"

#include "gridview/viewer/OverlayDrawing.h"

#include "base/BasicNumbers.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace Tessaly {
namespace {
// Paints a table of points as a curve or bars in a framed plot area and reports the pointer in
// data units. The setters and SetData just store state; Draw, Redraw and DrawMarkerLine request a
// repaint, and paintEvent rebuilds the whole picture from the stored table, axes and marker.
// to_pixels and to_data are inverses over the same plot_area and must be changed together.
constexpr int kMarginLeft = 60;
constexpr int kMarginRight = 12;
constexpr int kMarginTop = 10;
constexpr int kMarginBottom = 26;
constexpr int kMaxTicks = 200;  // a step that would give more labels draws none

} // namespace

// A step below 1 gets one decimal more than its leading digit needs: 0.25 gives ceil(0.602) + 1 =
// 2 decimals, 0.05 gives 3. The 1e-9 keeps rounding in the logarithm from adding a decimal to an
// exact power such as 0.1.
QString Grapher::tick_label(double value, double step) {
    const double magnitude = std::fabs(step);
    std::string mask = "0";
    if (magnitude > 0 && magnitude < 1) {
        const int decimals = std::min(6, static_cast<int>(std::ceil(-std::log10(magnitude) - 1e-9)) + 1);
        mask = "0." + std::string(static_cast<size_t>(decimals), '0');
    }
    if (std::fabs(value) >= 1e7) mask = "0.00E+00";
    return QString::fromStdString(base::Format(value, mask));
}

Grapher::Grapher(QWidget* parent) : QWidget(parent) {
    // Without tracking, Qt sends move events just while a button is held, and PointerPosition
    // would miss plain hovering.
    setMouseTracking(true);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

// The surplus of the longer vector is dropped. The marker is cleared too, so a marker line must be
// drawn after the data is set; no repaint is requested here.
void Grapher::SetData(int32_t& flag, const std::vector<double>& x, const std::vector<double>& y) {
    const size_t n = std::min(x.size(), y.size());
    x_.assign(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n));
    y_.assign(y.begin(), y.begin() + static_cast<std::ptrdiff_t>(n));
    flag = 0;
    marker_.reset();
}

void Grapher::Draw() {
    update();
}

void Grapher::Redraw(int16_t /*mode*/) {
    update();
}

void Grapher::BeforeMarker() {
    marker_.reset();
}

void Grapher::DrawMarkerLine(double x1, double y1, double x2, double y2, int32_t colour, int16_t width) {
    marker_ = MarkerLine{x1, y1, x2, y2, colour, width};
    update();
}

// At least 1 pixel each way, even in a tiny widget, which keeps the divisions in to_data away from
// zero.
QRectF Grapher::plot_area() const {
    return QRectF(kMarginLeft, kMarginTop, std::max(1, width() - kMarginLeft - kMarginRight),
                  std::max(1, height() - kMarginTop - kMarginBottom));
}

// Pixel y grows downwards, hence the subtraction from the bottom. With a plot 400 wide and an axis
// from 0 to 10, x = 2.5 lands 100 pixels from the left edge. An empty or reversed range gets scale
// 0 instead of a division by zero.
QPointF Grapher::to_pixels(double x, double y) const {
    const QRectF a = plot_area();
    const double sx = x_max_ > x_min_ ? a.width() / (x_max_ - x_min_) : 0;
    const double sy = y_max_ > y_min_ ? a.height() / (y_max_ - y_min_) : 0;
    return QPointF(a.left() + (x - x_min_) * sx, a.bottom() - (y - y_min_) * sy);
}

QPointF Grapher::to_data(QPointF pixel) const {
    const QRectF a = plot_area();
    return QPointF(x_min_ + (pixel.x() - a.left()) / a.width() * (x_max_ - x_min_),
                   y_min_ + (a.bottom() - pixel.y()) / a.height() * (y_max_ - y_min_));
}

void Grapher::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const QRectF a = plot_area();
    p.setPen(QColor(Qt::black));
    p.drawRect(a);
    const bool axes = x_max_ > x_min_ && y_max_ > y_min_ && std::isfinite(x_max_ - x_min_) &&
                      std::isfinite(y_max_ - y_min_);
    if (!axes) return;
    // Ticks and labels at the steps.
    p.setFont(QFont(font().family(), 8));
    // The tolerance on the upper limit keeps the last tick when repeated addition overshoots
    // slightly, as with steps of 0.1.
    const auto ticks = [](double low, double high, double step) {
        std::vector<double> at;
        if (!(step > 0) || (high - low) / step > kMaxTicks) return at;
        for (double v = low; v <= high + step * 1e-6; v += step) at.push_back(v);
        return at;
    };
    p.setPen(QColor(200, 200, 200));
    for (const double v : ticks(x_min_, x_max_, x_step_)) {
        const double px = to_pixels(v, y_min_).x();
        p.drawLine(QPointF(px, a.top()), QPointF(px, a.bottom()));
    }
    for (const double v : ticks(y_min_, y_max_, y_step_)) {
        const double py = to_pixels(x_min_, v).y();
        p.drawLine(QPointF(a.left(), py), QPointF(a.right(), py));
    }
    p.setPen(QColor(Qt::black));
    for (const double v : ticks(x_min_, x_max_, x_step_)) {
        const double px = to_pixels(v, y_min_).x();
        p.drawText(QRectF(px - 40, a.bottom() + 3, 80, 18), Qt::AlignHCenter | Qt::AlignTop, tick_label(v, x_step_));
    }
    for (const double v : ticks(y_min_, y_max_, y_step_)) {
        const double py = to_pixels(x_min_, v).y();
        p.drawText(QRectF(0, py - 9, kMarginLeft - 4, 18), Qt::AlignRight | Qt::AlignVCenter, tick_label(v, y_step_));
    }
    // The data, clipped to the plot area.
    p.setClipRect(a);
    p.setRenderHint(QPainter::Antialiasing, true);
    const size_t n = x_.size();
    if (chart_type_ == kChartBars) {
        // Half the pixel distance between the first two points, so evenly spaced bars touch; a
        // lone point gets a bar 4 pixels wide. Descending x makes it negative, hence the fabs
        // below.
        const double half = n > 2 ? (to_pixels(x_[2], 0).x() - to_pixels(x_[1], 0).x()) / 2 : 2;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 90, 200));
        for (size_t i = 1; i < n; ++i) {
            if (y_[i] == data_null_ || !std::isfinite(y_[i])) continue;
            const QPointF top = to_pixels(x_[i], y_[i]);
            // Bars stand on zero, or on the axis minimum when that is higher: 0 for an axis
            // starting at -5, 2 for one starting at 2.
            const QPointF base = to_pixels(x_[i], std::max(y_min_, 0.0));
            p.drawRect(QRectF(QPointF(top.x() - std::fabs(half), top.y()), QPointF(top.x() + std::fabs(half), base.y())));
        }
    } else {
        QPen pen(QColor(200, 30, 30));
        pen.setWidthF(1.5);
        p.setPen(pen);
        QPainterPath path;
        bool open = false;
        for (size_t i = 1; i < n; ++i) {
            if (y_[i] == data_null_ || !(y_[i] > -1e30) || !std::isfinite(y_[i])) {
                open = false;  // a null breaks the line
                continue;
            }
            const QPointF point = to_pixels(x_[i], y_[i]);
            if (open) {
                path.lineTo(point);
            } else {
                path.moveTo(point);
                open = true;
            }
        }
        p.drawPath(path);
    }
    // Drawn last, over the data but still clipped to the plot. Its ends are mapped from data units
    // at each paint, so it follows axis changes.
    if (marker_) {
        QPen pen(QColor(rgb_of_colour(marker_->colour)));
        pen.setWidth(std::max<int>(1, marker_->width));
        p.setPen(pen);
        p.drawLine(to_pixels(marker_->x1, marker_->y1), to_pixels(marker_->x2, marker_->y2));
    }
}

void Grapher::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    int32_t flag = plot_area().contains(at) ? 0 : 1;
    double x = 0, y = 0;
    if (flag == 0) {
        const QPointF data = to_data(at);
        x = data.x();
        y = data.y();
    }
    // The pointers lead to locals, so a connected slot must use them before this handler returns.
    // Outside the plot x and y are 0.
    emit PointerPosition(&flag, &x, &y);
}

} // namespace Tessaly
