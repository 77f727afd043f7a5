// Window capture: a shown window with coloured areas is captured from its client
// area and as a whole window, and a few pixels are probed; pixels outside the
// window, refusals and the picture's palette.
#include "app/foundation/Module_screenCapture.h"

#include <QMainWindow>
#include <QMenuBar>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

namespace sc = Module_screenCapture;

const QRgb kRed = qRgb(255, 0, 0);
const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kGreen = qRgb(0, 200, 0);
const QRgb kBlack = qRgb(0, 0, 0);

QWidget* coloured_area(QWidget* parent, const QRect& where, QRgb colour) {
    auto* area = new QWidget(parent);
    area->setGeometry(where);
    QPalette palette = area->palette();
    palette.setColor(QPalette::Window, QColor::fromRgb(colour));
    area->setPalette(palette);
    area->setAutoFillBackground(true);
    return area;
}

// A 120 x 90 window: its left half red, its right half blue.
std::unique_ptr<QWidget> two_colour_window() {
    auto window = std::make_unique<QWidget>();
    window->setFixedSize(120, 90);
    coloured_area(window.get(), QRect(0, 0, 60, 90), kRed);
    coloured_area(window.get(), QRect(60, 0, 60, 90), kBlue);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get(), 30000));
    return window;
}

TEST(ModuleScreenCaptureTest, ClientRectangleHoldsTheWindowsPixels) {
    const auto window = two_colour_window();
    const QImage picture = sc::capture_window(window.get(), true, 50, 10, 20, 30);
    ASSERT_EQ(picture.size(), QSize(20, 30));
    EXPECT_EQ(picture.pixel(0, 0), kRed);    // window (50, 10)
    EXPECT_EQ(picture.pixel(9, 29), kRed);   // window (59, 39)
    EXPECT_EQ(picture.pixel(10, 0), kBlue);  // window (60, 10)
    EXPECT_EQ(picture.pixel(19, 29), kBlue);
    // A true-colour capture carries no palette.
    EXPECT_EQ(picture.format(), QImage::Format_RGB32);
    EXPECT_EQ(picture.colorCount(), 0);
}

TEST(ModuleScreenCaptureTest, PixelsOutsideTheWindowAreBlack) {
    const auto window = two_colour_window();
    const QImage picture = sc::capture_window(window.get(), true, 100, 80, 40, 20);
    ASSERT_EQ(picture.size(), QSize(40, 20));
    EXPECT_EQ(picture.pixel(19, 9), kBlue);   // window (119, 89)
    EXPECT_EQ(picture.pixel(20, 9), kBlack);  // past the right edge
    EXPECT_EQ(picture.pixel(5, 10), kBlack);  // past the bottom edge

    const QImage before = sc::capture_window(window.get(), true, -5, 0, 10, 10);
    EXPECT_EQ(before.pixel(4, 0), kBlack);
    EXPECT_EQ(before.pixel(5, 0), kRed);
}

TEST(ModuleScreenCaptureTest, ClientAreaLiesBelowTheMenuBarAndTheWholeWindowIncludesIt) {
    QMainWindow window;
    window.menuBar()->setNativeMenuBar(false);
    window.menuBar()->addMenu(QStringLiteral("&File"));
    window.setCentralWidget(coloured_area(nullptr, QRect(), kGreen));
    window.resize(160, 120);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 30000));
    const int menu_height = window.menuBar()->height();
    ASSERT_GT(menu_height, 0);

    const QImage client = sc::capture_window(&window, true, 0, 0, 20, 20);
    EXPECT_EQ(client.pixel(0, 0), kGreen);
    EXPECT_EQ(client.pixel(19, 19), kGreen);

    // The whole window counts from the frame's corner; the window manager's frame
    // (none under a bare X server) lies around the window.
    const QPoint inside = window.geometry().topLeft() - window.frameGeometry().topLeft();
    const QImage whole = sc::capture_window(&window, false, 0, 0, window.frameGeometry().width(),
                                            window.frameGeometry().height());
    ASSERT_FALSE(whole.isNull());
    const QImage menu = window.menuBar()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint probe(menu.width() - 3, menu_height / 2);  // past the menu's title
    EXPECT_EQ(whole.pixel(inside + probe), menu.pixel(probe));
    EXPECT_EQ(whole.pixel(inside + QPoint(0, menu_height)), kGreen);
    EXPECT_NE(whole.pixel(inside + QPoint(0, menu_height - 1)), kGreen);
}

// A 3D view that clears itself to one colour.
class ClearedView : public QOpenGLWidget, protected QOpenGLFunctions {
protected:
    void initializeGL() override { initializeOpenGLFunctions(); }
    void paintGL() override {
        glClearColor(1.0f, 1.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
};

TEST(ModuleScreenCaptureTest, ThreeDViewInsideTheWindowIsCaptured) {
    QWidget window;
    window.setFixedSize(100, 80);
    coloured_area(&window, QRect(0, 0, 100, 20), kBlue);
    auto* view = new ClearedView;
    view->setParent(&window);
    view->setGeometry(0, 20, 100, 60);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 30000));
    if (!view->isValid()) FAIL() << "no OpenGL context on this display";

    const QImage picture = sc::capture_window(&window, true, 0, 10, 100, 70);
    EXPECT_EQ(picture.pixel(50, 5), kBlue);
    EXPECT_EQ(picture.pixel(50, 10), qRgb(255, 255, 0));
    EXPECT_EQ(picture.pixel(99, 69), qRgb(255, 255, 0));
}

TEST(ModuleScreenCaptureTest, NoWindowOrNoSizeGivesAPictureWithoutPixels) {
    const auto window = two_colour_window();
    EXPECT_TRUE(sc::capture_window(nullptr, true, 0, 0, 10, 10).isNull());
    EXPECT_TRUE(sc::capture_window(window.get(), true, 0, 0, 0, 10).isNull());
    EXPECT_TRUE(sc::capture_window(window.get(), false, 0, 0, 10, -1).isNull());
}

TEST(ModuleScreenCaptureTest, PictureCarriesTheGivenPaletteOfAnIndexedBitmap) {
    QImage indexed(2, 1, QImage::Format_Indexed8);
    indexed.setColorTable({kBlack, kBlack});
    indexed.setPixel(1, 0, 1);
    const QList<QRgb> palette{kRed, kBlue};
    const QImage picture = sc::create_picture(indexed, palette);
    EXPECT_EQ(picture.colorTable(), palette);
    EXPECT_EQ(picture.pixel(1, 0), kBlue);

    QImage plain(2, 1, QImage::Format_RGB32);
    plain.fill(kGreen);
    EXPECT_EQ(sc::create_picture(plain), plain);
    EXPECT_EQ(sc::create_picture(plain, palette).colorCount(), 0);
}

} // namespace
