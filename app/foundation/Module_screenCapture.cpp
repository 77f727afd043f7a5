// Module_screenCapture: window pictures through QWidget::grab.
#include "app/foundation/Module_screenCapture.h"

#include "app/foundation/RasterBlit.h"

#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace Module_screenCapture {

namespace {

// The client area in the window's own coordinates: below a menu bar that the
// window draws itself (a native menu bar lies outside the window).
QRect client_rect(const QWidget& window) {
    QRect client = window.rect();
    if (const auto* main_window = qobject_cast<const QMainWindow*>(&window)) {
        const QWidget* menu = main_window->menuWidget();
        const auto* menu_bar = qobject_cast<const QMenuBar*>(menu);
        const bool native = menu_bar != nullptr && menu_bar->isNativeMenuBar();
        if (menu != nullptr && menu->isVisible() && !native) client.setTop(menu->geometry().bottom() + 1);
    }
    return client;
}

// The whole window with its frame: the window's picture placed where it lies in
// its frame, the frame itself filled with the palette's dark colour.
QImage whole_window_picture(QWidget& window) {
    const QRect frame = window.frameGeometry();
    const QRect inner = window.geometry();
    QImage picture = RasterBlit::new_memory_picture(frame.width(), frame.height());
    if (picture.isNull()) return picture;
    picture.fill(window.palette().color(QPalette::Dark));
    QPainter painter(&picture);
    painter.drawPixmap(inner.topLeft() - frame.topLeft(), window.grab());
    return picture;
}

} // namespace

QImage capture_window(QWidget* window, bool client_only, int32_t left, int32_t top, int32_t width, int32_t height) {
    if (window == nullptr || width < 1 || height < 1) return {};
    QImage captured = RasterBlit::new_memory_picture(width, height);
    if (captured.isNull()) return {};

    QImage area;
    QSize logical;  // the area's size in window pixels
    if (client_only) {
        const QRect client = client_rect(*window);
        area = window->grab(client).toImage();
        logical = client.size();
    } else {
        area = whole_window_picture(*window);
        logical = window->frameGeometry().size();
    }
    if (!area.isNull()) {
        // A grab carries the screen's pixel ratio; the rectangle is in window pixels.
        area.setDevicePixelRatio(1.0);
        if (area.size() != logical) area = area.scaled(logical, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        RasterBlit::bit_blt(captured, 0, 0, width, height, area, left, top, RasterBlit::SRCCOPY);
    }
    return create_picture(captured);
}

QImage create_picture(const QImage& bitmap, const QList<QRgb>& palette) {
    QImage picture = bitmap;
    if (!palette.isEmpty() && picture.format() == QImage::Format_Indexed8) picture.setColorTable(palette);
    return picture;
}

} // namespace Module_screenCapture
