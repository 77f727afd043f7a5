#pragma once
// What the screen shows of the main window's 3D view, read back from the X
// server, and a count of the pixels by which two pictures differ. A view that
// the program left unpainted shows here as it is: nothing is painted to take
// the picture, as QOpenGLWidget::grabFramebuffer would. A test that reads the
// screen runs with no other test program beside it (SERIAL in app/CMakeLists.txt):
// another program's window on the same X server would cover the view.
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace view3dtest {

// The view's rectangle as the X server holds it, once the window has had time
// to show what it was last asked to.
inline QImage on_screen(const QWidget& window, const QWidget& view) {
    QTest::qWait(150);
    const QPoint at = view.mapTo(&window, QPoint(0, 0));
    return window.screen()
        ->grabWindow(window.winId(), at.x(), at.y(), view.width(), view.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The pixels whose colours differ by more than a rounding (every pixel of the
// larger picture when their sizes differ).
inline int differing_pixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return std::max(a.width() * a.height(), b.width() * b.height());
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            if (std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue()) > 60)
                ++differing;
        }
    return differing;
}

} // namespace view3dtest
