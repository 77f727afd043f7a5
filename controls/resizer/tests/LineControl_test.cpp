// The line control on a window as the user sees it: the line from end to end
// whichever way it runs, nothing beside it, and the widget over the line's
// bounding box with one pixel of room for the pen.
#include "controls/resizer/LineControl.h"

#include <QImage>
#include <QPalette>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct LineCase {
    const char* what;
    double x1, y1, x2, y2;     // twips
    QPoint start, end;         // pixels
    QRect box;                 // the widget's geometry
};

// A white window showing one black line.
QImage window_with_line(const LineCase& c, QRect& geometry) {
    QWidget window;
    window.resize(200, 120);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    auto* line = new LineControl(&window);
    line->setLine(c.x1, c.y1, c.x2, c.y2);
    geometry = line->geometry();
    return window.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST(LineControl, DrawsItsLineWholeInsideItsBox) {
    const LineCase cases[] = {
        {"down to the right", 300, 150, 1500, 900, {20, 10}, {100, 60}, {19, 9, 83, 53}},
        {"up to the right", 300, 900, 1500, 150, {20, 60}, {100, 10}, {19, 9, 83, 53}},
        {"level, right to left", 1500, 450, 300, 450, {100, 30}, {20, 30}, {19, 29, 83, 3}},
        {"upright, upwards", 600, 1200, 600, 150, {40, 80}, {40, 10}, {39, 9, 3, 73}},
    };
    for (const LineCase& c : cases) {
        QRect geometry;
        const QImage image = window_with_line(c, geometry);
        EXPECT_EQ(geometry, c.box) << c.what;
        const QPoint middle = (c.start + c.end) / 2;
        for (const QPoint at : {c.start, middle, c.end})
            EXPECT_EQ(image.pixel(at), qRgb(0, 0, 0)) << c.what << " at " << at.x() << "," << at.y();
        // Nothing but the line: a point of the box off the line, and the window outside it.
        const QPoint off_line = c.start.y() == c.end.y() ? QPoint(middle.x(), middle.y() + 1)
                                : c.start.x() == c.end.x() ? QPoint(middle.x() + 1, middle.y())
                                                           : QPoint(middle.x(), std::min(c.start.y(), c.end.y()) + 1);
        EXPECT_EQ(image.pixel(off_line), qRgb(255, 255, 255)) << c.what;
        int ink = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                    ++ink;
                    EXPECT_TRUE(c.box.contains(x, y)) << c.what << " ink at " << x << "," << y;
                }
        EXPECT_GT(ink, 40) << c.what;
    }
}

TEST(LineControl, EachEndMovesOnItsOwn) {
    QWidget window;
    auto* line = new LineControl(&window);
    line->setLine(300, 150, 1500, 900);
    line->setX1(600);
    line->setY2(1200);
    EXPECT_EQ(line->X1(), 600);
    EXPECT_EQ(line->Y1(), 150);
    EXPECT_EQ(line->X2(), 1500);
    EXPECT_EQ(line->Y2(), 1200);
    EXPECT_EQ(line->geometry(), QRect(39, 9, 63, 73));
    line->setX2(150);
    line->setY1(1500);
    EXPECT_EQ(line->geometry(), QRect(9, 79, 33, 23));
}

} // namespace
