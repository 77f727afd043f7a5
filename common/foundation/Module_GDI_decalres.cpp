// Module_GDI_decalres: screen metrics from QScreen and QStyle.
#include "common/foundation/Module_GDI_decalres.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

#include <cmath>

namespace Module_GDI_decalres {
namespace {

// Dots per inch of the primary screen across (or down), 96 without a screen.
float logical_dpi(bool across) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return kDefaultDotsPerInch;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return kDefaultDotsPerInch;
    const double dpi = across ? screen->logicalDotsPerInchX() : screen->logicalDotsPerInchY();
    return dpi > 0 ? static_cast<float>(dpi) : kDefaultDotsPerInch;
}

// Pixels times twips per pixel, rounded half to even (the default rounding mode).
int32_t to_twips(int32_t pixels, float twips_per_pixel) {
    return static_cast<int32_t>(std::lrint(static_cast<float>(pixels) * twips_per_pixel));
}

} // namespace

State& state() {
    static State values;
    return values;
}

void reset_state() {
    state() = State{};
}

ScreenPixelMetrics default_screen_pixel_metrics() {
    ScreenPixelMetrics metrics;
    metrics.twips_per_pixel_x = kTwipsPerInch / kDefaultDotsPerInch;
    metrics.twips_per_pixel_y = kTwipsPerInch / kDefaultDotsPerInch;
    metrics.caption_height = kDefaultCaptionPixels;
    metrics.frame_height = kDefaultFramePixels;
    metrics.frame_width = kDefaultFramePixels;
    metrics.vscroll_width = kDefaultVScrollPixels;
    return metrics;
}

ScreenPixelMetrics query_screen_pixel_metrics() {
    ScreenPixelMetrics metrics = default_screen_pixel_metrics();
    metrics.twips_per_pixel_x = twips_per_pixel_x();
    metrics.twips_per_pixel_y = twips_per_pixel_y();
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        if (const QStyle* style = QApplication::style()) {
            metrics.caption_height = style->pixelMetric(QStyle::PM_TitleBarHeight);
            metrics.frame_height = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
            metrics.frame_width = metrics.frame_height;
            metrics.vscroll_width = style->pixelMetric(QStyle::PM_ScrollBarExtent);
        }
    }
    return metrics;
}

void apply_screen_metrics(const ScreenPixelMetrics& metrics) {
    State& values = state();
    values.screen_twips_per_pixel_x = metrics.twips_per_pixel_x;
    values.caption_height_twips = to_twips(metrics.caption_height, metrics.twips_per_pixel_y);
    values.frame_height_twips = to_twips(metrics.frame_height, metrics.twips_per_pixel_y);
    values.frame_width_twips = to_twips(metrics.frame_width, metrics.twips_per_pixel_x);
    values.vscroll_width_twips = to_twips(metrics.vscroll_width, metrics.twips_per_pixel_x);
}

void init_screen_metrics() {
    apply_screen_metrics(query_screen_pixel_metrics());
}

float twips_per_pixel_x() {
    return kTwipsPerInch / logical_dpi(true);
}

float twips_per_pixel_y() {
    return kTwipsPerInch / logical_dpi(false);
}

} // namespace Module_GDI_decalres
