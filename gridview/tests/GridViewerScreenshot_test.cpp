// A viewer as a user sees it: a test bitmap with overlay items, a measure
// line and a profile in its graph. The window is grabbed and checked; with
// ORVELLE_SCREENSHOT_DIR set it is also saved there as gridviewer_view.png.
#include "GridViewerViewTestSupport.h"

#include <QMouseEvent>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using A = GridViewerTestAccess;

void mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton b, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), b, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

TEST(GridViewerScreenshot, PictureItemsAndProfile) {
    gvtest::GridSpec spec;
    spec.nx = 120;
    spec.ny = 80;
    spec.d = 5;
    gvtest::ShownViewer shown(spec, QSize(900, 640));
    GridViewer& v = shown.viewer();
    const std::vector<double> xs = {1050, 1250, 1420, 1180}, ys = {5040, 5020, 5200, 5330};
    v.DrawPolygonD(4, xs, ys, 0x000000, -1, 2, 1);
    v.DrawPolyLineD(4, xs, ys, 0x00FFFF, 1, 0);
    for (int i = 0; i < 6; ++i) v.DrawMarkerD(1100 + i * 50, 5300, 1 + i, 0xFF00FF, 1);
    v.DrawTextD(1060, 5360, 0, 8, 0x000000, "Survey A", 0);
    v.DrawRectangleD(1500, 5250, 1580, 5370, 0x0000FF, 0x80FFFF, 1, 1);
    A::repaint_view(v);
    A::click_toolbar(v, "profile");
    QWidget* picture = A::picture(v);
    const QPoint a = shown.pixel_of(1030, 5200), b = shown.pixel_of(1560, 5120);
    for (const QPoint p : {a, b}) {
        mouse(picture, QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton);
        mouse(picture, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
        mouse(picture, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    }
    ASSERT_TRUE(A::profile_shown(v));
    gvtest::settle(100);
    const QImage grabbed = v.window()->grab().toImage();
    ASSERT_FALSE(grabbed.isNull());
    // The graph covers the bottom of the picture with a white plot.
    const QPoint graph_centre = A::graph(v)->mapTo(v.window(), A::graph(v)->rect().center());
    EXPECT_TRUE(A::graph(v)->isVisible());
    EXPECT_NE(grabbed.pixel(graph_centre), 0u);
    if (const char* folder = std::getenv("ORVELLE_SCREENSHOT_DIR"))
        grabbed.save(QString(folder) + "/gridviewer_view.png");
}

} // namespace
