// The 3D view in the main window under Xvfb: a model of several items opened in
// the window, painted, turned by a mouse drag, picked, clipped, and written as a
// BMP with its world file and MapInfo table (read by gdalinfo) and as an AVI
// capture (read by ffprobe); the whole window's picture is kept for a person to
// look at.
#include "app/view3d/tests/View3dWindowFixture.h"

#include "app/graphics/Module_OpenGL_utils.h"
#include "app/mainwindow/frmOpenGL.h"
#include "app/view3d/AnimationCapture.h"
#include "app/view3d/CursorReadout.h"
#include "app/view3d/OpenGLView.h"
#include "app/view3d/ScaleBar.h"
#include "common/foundation/Module_API_utilities.h"
#include "app/tests/EditDataDialogDriver.h"
#include "app/view3d/OpenGL_image_output.h"
#include "app/view3d/ViewNavigation.h"
#include "app/view3d/ViewToolbar.h"
#include "base/BasicNumbers.h"
#include "testsupport/ClipboardImage.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

#include <QApplication>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QMenu>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

#include <fstream>

namespace {

using view3dtest::kDistance;

class View3dWindowTest : public view3dtest::View3dWindowFixture {
protected:
    std::int32_t node(std::int32_t item) const {
        return OpenGL_treeview_list::node_of_item(*form->TreeView_display_list, item);
    }
    void send_mouse(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons,
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QMouseEvent event(type, QPointF(p), view->mapToGlobal(QPointF(p)), button, buttons, modifiers);
        QApplication::sendEvent(view, &event);
    }
};

TEST_F(View3dWindowTest, TheWindowPaintsTheModelAndItsScreenshotShowsIt) {
    EXPECT_EQ(view3d::view_size().view_width, view->width());
    EXPECT_EQ(view3d::view_size().view_height, view->height());
    EXPECT_EQ(colour_at(-10, -10), QColor(255, 0, 0));
    EXPECT_EQ(colour_at(10, -10), QColor(0, 255, 0));
    EXPECT_EQ(colour_at(-10, 10), QColor(0, 0, 255));
    EXPECT_EQ(colour_at(10, 10), QColor(255, 255, 0));
    const QImage window = form->grab().toImage();
    EXPECT_TRUE(graphics_test::save_picture(window, "view3d_main_window.png"));
    // The window's picture holds the view at its place in the window.
    const QPoint in_window = view->mapTo(form.get(), pixel_of(-10, -10));
    const QColor seen = window.pixelColor(in_window * window.devicePixelRatio());
    EXPECT_EQ(seen, QColor(255, 0, 0));
    EXPECT_TRUE(ui->messages().empty()) << testing::PrintToString(ui->messages());
    // The viewer-position panels: straight above the view centre at the distance.
    EXPECT_EQ(form->StatusBar_viewer_position[2]->text(), "50.0");
    EXPECT_EQ(form->StatusBar_viewer_position[3]->text(), "50.0");
    EXPECT_EQ(form->StatusBar_viewer_position[5]->text(), "90.0");
    EXPECT_EQ(form->StatusBar_viewer_position[0]->objectName(), "Viewer X coordinate");
}

TEST_F(View3dWindowTest, AMouseDragTurnsTheModelAndAPickFindsTheItemUnderThePointer) {
    const QPoint centre(view->width() / 2, view->height() / 2);
    const QPoint to = centre + QPoint(60, 0);
    // The pointer comes to the centre before the press, as a user's does:
    // wherever the display's pointer last was (over the panel's divider, say)
    // no longer decides what the press starts.
    send_mouse(QEvent::MouseMove, centre, Qt::NoButton, Qt::NoButton);
    send_mouse(QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
    send_mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    // A slow release: no spin. The pause is the user's input, not a wait for
    // the program, so a loaded machine only makes it slower still.
    QTest::qWait(600);
    send_mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    const double w = view->width(), h = view->height();
    Module_OpenGL_utils::Quaternion expected{};
    Module_OpenGL_utils::trackball_rotation((2.0 * centre.x() - w) / w, (h - 2.0 * centre.y()) / h,
                                            (2.0 * to.x() - w) / w, (h - 2.0 * to.y()) / h, expected);
    const auto& r = view3d::current_view().Rotation;
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(r[static_cast<std::size_t>(i)], expected[static_cast<std::size_t>(i)], 1e-9);
    EXPECT_FALSE(view3d::view_interaction().animating);
    EXPECT_GT(std::fabs(r[1]), 0.05);  // a sideways drag turns about the y axis
    const QImage turned = view->grabFramebuffer();
    EXPECT_TRUE(graphics_test::save_picture(turned, "view3d_after_drag.png"));

    // Back to the view from above, then pick each square at its pixel.
    view3d::current_view().Rotation = {0, 0, 0, 1};
    view->paint_now();
    for (const auto& [item, x, y] : std::vector<std::tuple<std::int32_t, double, double>>{
             {6, -10, -10}, {7, 10, -10}, {8, -10, 10}, {9, 10, 10}}) {
        const QPoint p = pixel_of(x, y);
        EXPECT_EQ(view->pick(p.x(), p.y()), OpenGL_display_list::kPickNameBase + node(item)) << item;
        EXPECT_NEAR(view3d::view_interaction().pick_world[0], x, 0.3);
        EXPECT_NEAR(view3d::view_interaction().pick_world[1], y, 0.3);
    }
    const QPoint empty = pixel_of(0, 0);
    EXPECT_EQ(view->pick(empty.x(), empty.y(), -1), -1);
}

// In the Select mode the button and the keys held choose the drag: the right button
// alone scales, the middle button pans, the left button with Ctrl or Alt pans as
// with Shift, the right button with any key pans; none of them turns the view.
TEST_F(View3dWindowTest, TheButtonAndKeysOfADragChooseScaleOrPan) {
    const view3d::ViewRecord start = view3d::current_view();
    const QPoint from(view->width() / 2, view->height() / 2);
    const QPoint to = from + QPoint(40, 30);
    const struct {
        const char* name;
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        bool scales;
    } cases[] = {
        {"right", Qt::RightButton, Qt::NoModifier, true},
        {"middle", Qt::MiddleButton, Qt::NoModifier, false},
        {"ctrl left", Qt::LeftButton, Qt::ControlModifier, false},
        {"alt left", Qt::LeftButton, Qt::AltModifier, false},
        {"shift right", Qt::RightButton, Qt::ShiftModifier, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view3d::current_view() = start;
        send_mouse(QEvent::MouseButtonPress, from, c.button, c.button, c.modifiers);
        send_mouse(QEvent::MouseMove, to, Qt::NoButton, c.button, c.modifiers);
        send_mouse(QEvent::MouseButtonRelease, to, c.button, Qt::NoButton, c.modifiers);
        const view3d::ViewRecord& now = view3d::current_view();
        EXPECT_EQ(now.Rotation, start.Rotation);
        const bool panned = now.PanX != start.PanX || now.PanY != start.PanY || now.PanZ != start.PanZ;
        EXPECT_EQ(now.scale != start.scale, c.scales);
        EXPECT_EQ(panned, !c.scales);
    }
    view3d::current_view() = start;
}

TEST_F(View3dWindowTest, ClippingTheModelHidesItsRightHalf) {
    view3d::clip_plane_state().left_right.clip_max = 0.0;
    view->paint_now();
    EXPECT_EQ(colour_at(-10, -10), QColor(255, 0, 0));
    EXPECT_EQ(colour_at(10, -10), QColor(0, 0, 0));
    EXPECT_EQ(colour_at(10, 10), QColor(0, 0, 0));
}

TEST_F(View3dWindowTest, ABitmapOfAPlanViewIsGeoreferencedForGdal) {
    view3d::view_rendering().perspective = false;
    view3d::world_display().WorldOrigin = {500000, 7000000, 0};
    view->paint_now();
    const std::string bmp = folder.file("view.bmp");
    std::int32_t nx = 0, ny = 0;
    std::string error;
    {
        view3d::OpenGLView::CurrentScope scope(*view);
        ASSERT_TRUE(OpenGL::save_view_bmp(view3d::view_rendering().viewport, bmp, nx, ny, error)) << error;
    }
    EXPECT_EQ(nx, view->width());
    EXPECT_EQ(ny, view->height());
    ASSERT_TRUE(OpenGL::georeference_view_image(bmp, nx, ny));
    const auto info = oracle::run("gdalinfo -json " + bmp);
    ASSERT_TRUE(info.has_value());
    const double w = 2.0 * view3d::current_view().HalfWidth;
    const double h = 2.0 * view3d::current_view().HalfHeight;
    // The view centre is the world origin; gdal gives the image's corner and pixel size.
    const auto number_after = [&info](const std::string& key, int nth) {
        std::size_t at = info->find("\"" + key + "\"");
        at = info->find('[', at);
        for (int i = 0; i < nth; ++i) at = info->find(',', at + 1);
        return std::stod(info->substr(at + 1));
    };
    EXPECT_NEAR(number_after("geoTransform", 0), 500000 - w / 2, 1e-3);
    EXPECT_NEAR(number_after("geoTransform", 1), w / nx, 1e-5);
    EXPECT_NEAR(number_after("geoTransform", 3), 7000000 + h / 2, 1e-3);
    EXPECT_NEAR(number_after("geoTransform", 5), -h / ny, 1e-5);
    EXPECT_NE(info->find("\"size\":["), std::string::npos);
    EXPECT_NE(info->find(std::to_string(nx) + ",\n"), std::string::npos);
    // The MapInfo table beside it ties the image's corners to the same extent.
    const std::string tab = testsupport::TempDir::read(folder.file("view.tab"));
    EXPECT_NE(tab.find("  File \"view.bmp\"\r\n"), std::string::npos) << tab;
    EXPECT_NE(tab.find("  (" + base::Format(500000 - w / 2, "0.0000000") + "," + base::Format(7000000 + h / 2, "0.00000000") +
                       ") (0,0) Label \"Pt 1\",\r\n"), std::string::npos) << tab;
    EXPECT_NE(tab.find("(" + std::to_string(nx) + "," + std::to_string(ny) + ") Label \"Pt 3\""), std::string::npos) << tab;
    EXPECT_NE(tab.find("  Units \"m\"\r\n"), std::string::npos) << tab;
    // The pixels: the red square at its place, blue-green-red bytes bottom-up.
    const QImage read_back(QString::fromStdString(bmp));
    ASSERT_FALSE(read_back.isNull());
    const QImage framebuffer = view->grabFramebuffer();
    EXPECT_EQ(read_back.pixelColor(pixel_of(-10, -10)), framebuffer.pixelColor(pixel_of(-10, -10)));
    EXPECT_EQ(read_back.pixelColor(pixel_of(-10, -10)), QColor(255, 0, 0));
}

// An orthographic view along an axis is georeferenced on the plane it looks at:
// a plan view on the viewer's x and y, a view along x on y and z, a view along y
// on x and z. The image is flipped left to right where the plane's first axis
// runs leftward in the view (looking up, or along +x or -y), so that the world
// file's positive pixel size holds. A perspective view or one off the axes gets
// neither world file nor table.
TEST(ViewImageGeoreference, TheAxisOfTheViewChoosesThePlaneAndTheMirror) {
    testsupport::TempDir folder;
    const double pi = 3.14159265358979;
    struct Case {
        const char* name;
        double azimuth, inclination;
        bool perspective;
        bool written;
        int first, second;  // the viewer's components of the image centre
        bool mirrored;
    };
    const Case cases[] = {
        {"plan", 0, pi / 2, false, true, 0, 1, false},
        {"plan turned", pi / 2, pi / 2, false, true, 0, 1, false},
        {"looking up", 0, -pi / 2, false, true, 0, 1, true},
        {"along +x", pi / 2, 0, false, true, 1, 2, true},
        {"along -x", -pi / 2, 0, false, true, 1, 2, false},
        {"along +y", 0, 0, false, true, 0, 2, false},
        {"along -y", pi, 0, false, true, 0, 2, true},
        {"perspective", 0, pi / 2, true, false, 0, 0, false},
        {"azimuth 30", pi / 6, 0, false, false, 0, 0, false},
        {"inclination 30", 0, pi / 6, false, false, 0, 0, false},
    };
    const view3d::ViewRecord saved_view = view3d::current_view();
    const view3d::ViewRendering saved_rendering = view3d::view_rendering();
    const float saved_scale = view3d::world_display().WorldScale;
    view3d::world_display().WorldScale = 0.5f;
    view3d::view_rendering().viewer_world = {100, 200, 300};
    view3d::current_view().HalfWidth = 50.0f;  // 200 x 100 world units over 4 x 2 pixels
    view3d::current_view().HalfHeight = 25.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view3d::current_view().Azimuth = static_cast<float>(c.azimuth);
        view3d::current_view().Inclination = static_cast<float>(c.inclination);
        view3d::view_rendering().perspective = c.perspective;
        // A red left column on white.
        QImage image(4, 2, QImage::Format_RGB32);
        image.fill(Qt::white);
        image.setPixelColor(0, 0, Qt::red);
        image.setPixelColor(0, 1, Qt::red);
        const std::string bmp = folder.file(std::string(c.name) + ".bmp");
        ASSERT_TRUE(image.save(QString::fromStdString(bmp), "BMP"));
        EXPECT_EQ(OpenGL::georeference_view_image(bmp, 4, 2), c.written);
        EXPECT_EQ(std::filesystem::exists(bmp + "w"), c.written);
        EXPECT_EQ(std::filesystem::exists(folder.file(std::string(c.name) + ".tab")), c.written);
        const QImage back(QString::fromStdString(bmp));
        EXPECT_EQ(back.pixelColor(c.mirrored ? 3 : 0, 1), QColor(Qt::red));
        EXPECT_EQ(back.pixelColor(c.mirrored ? 0 : 3, 1), QColor(Qt::white));
        if (!c.written) continue;
        const double cx = view3d::view_rendering().viewer_world[static_cast<std::size_t>(c.first)];
        const double cy = view3d::view_rendering().viewer_world[static_cast<std::size_t>(c.second)];
        // Pixels of 50 units; the world file places the centre of the top-left one.
        EXPECT_EQ(testsupport::TempDir::read(bmp + "w"),
                  "50.00000\r\n0\r\n0\r\n-50.00000\r\n" + base::Format(cx - 100 + 25, "0.00000") + "\r\n" +
                      base::Format(cy + 50 - 25, "0.00000") + "\r\n");
        const std::string tab = testsupport::TempDir::read(folder.file(std::string(c.name) + ".tab"));
        EXPECT_NE(tab.find("  (" + base::Format(cx - 100, "0.0000000") + "," + base::Format(cy + 50, "0.00000000") +
                           ") (0,0) Label \"Pt 1\""),
                  std::string::npos)
            << tab;
    }
    // No image size, no georeference.
    view3d::current_view().Azimuth = 0.0f;
    view3d::current_view().Inclination = static_cast<float>(pi / 2);
    view3d::view_rendering().perspective = false;
    EXPECT_FALSE(OpenGL::georeference_view_image(folder.file("none.bmp"), 0, 2));
    EXPECT_FALSE(OpenGL::georeference_view_image(folder.file("none.bmp"), 4, 0));
    EXPECT_FALSE(std::filesystem::exists(folder.file("none.bmpw")));
    view3d::current_view() = saved_view;
    view3d::view_rendering() = saved_rendering;
    view3d::world_display().WorldScale = saved_scale;
}

TEST_F(View3dWindowTest, AnEnlargedBitmapIsBoundedAndPaintedAtTheLargerSize) {
    const std::string bmp = folder.file("big.bmp");
    std::int32_t nx = 0, ny = 0;
    std::string error;
    view3d::OpenGLView::CurrentScope scope(*view);
    ASSERT_TRUE(OpenGL::save_enlarged_view_bmp(2, bmp, nx, ny, error)) << error;
    EXPECT_EQ(nx, 2 * view->width());
    EXPECT_EQ(ny, 2 * view->height());
    EXPECT_EQ(view3d::view_size().view_width, view->width());  // the view keeps its size
    const auto identify = oracle::run("identify -format '%w %h' " + bmp);
    ASSERT_TRUE(identify.has_value());
    EXPECT_EQ(*identify, std::to_string(nx) + " " + std::to_string(ny));
    const QImage big(QString::fromStdString(bmp));
    const QPoint p = pixel_of(10, 10);
    EXPECT_EQ(big.pixelColor(2 * p.x(), 2 * p.y()), QColor(255, 255, 0));
    // Past the largest enlargement: refused with the limit, and no file is written.
    const std::int32_t largest = OpenGL::largest_enlargement(view->width(), view->height());
    EXPECT_GE(largest, 2);
    EXPECT_FALSE(OpenGL::save_enlarged_view_bmp(largest + 1, folder.file("huge.bmp"), nx, ny, error));
    EXPECT_NE(error.find(std::to_string(largest)), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder.file("huge.bmp")));
    // Nor is an enlargement below 1, in one panel or in many.
    const std::string limit = "The image enlargement can be at most " + std::to_string(largest) + " for this view";
    error.clear();
    EXPECT_FALSE(OpenGL::save_enlarged_view_bmp(0, folder.file("none.bmp"), nx, ny, error));
    EXPECT_EQ(error, limit);
    error.clear();
    EXPECT_FALSE(OpenGL::save_panelled_view_bmp(0, folder.file("none.bmp"), nx, ny, error));
    EXPECT_EQ(error, "The image enlargement can be at most " +
                         std::to_string(OpenGL::largest_panelled_enlargement(view->width(), view->height())) +
                         " for this view");
    EXPECT_FALSE(std::filesystem::exists(folder.file("none.bmp")));
    // Without a rendering context nothing is read or written.
    {
        const std::intptr_t dc = graphics::drawing_state().gl_view_dc;
        graphics::drawing_state().gl_view_dc = 0;
        error.clear();
        EXPECT_FALSE(OpenGL::save_view_bmp(view3d::view_rendering().viewport, folder.file("none.bmp"), nx, ny, error));
        graphics::drawing_state().gl_view_dc = dc;
        EXPECT_EQ(error, "OpenGL is not ready");
        EXPECT_FALSE(std::filesystem::exists(folder.file("none.bmp")));
    }
    // A view of one pixel can be enlarged; one without a size cannot.
    EXPECT_GE(OpenGL::largest_enlargement(1, 1), 2);
    EXPECT_GE(OpenGL::largest_panelled_enlargement(1, 1), 2);
    for (const auto& [w, h] : {std::pair{0, 10}, std::pair{10, 0}, std::pair{-1, 10}}) {
        EXPECT_EQ(OpenGL::largest_enlargement(w, h), 0) << w << " x " << h;
        EXPECT_EQ(OpenGL::largest_panelled_enlargement(w, h), 0) << w << " x " << h;
    }
}

TEST_F(View3dWindowTest, AnAviCaptureOfTheSpinIsReadByFfprobe) {
    namespace U = Module_OpenGL_utils;
    U::Vector axis{0, 0, 1, 0};
    U::axis_angle_to_quaternion(axis, 0.1, view3d::view_interaction().spin_quaternion);
    const std::string avi = folder.file("spin.avi");
    ASSERT_TRUE(view->start_avi_capture(avi, 12, 25));
    ASSERT_TRUE(QTest::qWaitFor([] { return !view3d::view_interaction().animating; }, 20000));
    EXPECT_EQ(view3d::animation_capture().frame_index, 12);
    EXPECT_EQ(ui->messages(), std::vector<std::string>{"AVI export complete"});
    // Twelve steps of 0.1 radians about z.
    U::Quaternion q = view3d::current_view().Rotation;
    double angle = 0.0;
    U::quaternion_to_axis_angle(q, angle, axis);
    EXPECT_NEAR(angle, 1.2, 1e-6);
    const auto probe = oracle::run("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                   "stream=codec_name,width,height,nb_read_frames -of default=noprint_wrappers=1 " +
                                   avi);
    ASSERT_TRUE(probe.has_value());
    EXPECT_NE(probe->find("codec_name=rawvideo"), std::string::npos) << *probe;
    EXPECT_NE(probe->find("width=" + std::to_string(view->width())), std::string::npos) << *probe;
    EXPECT_NE(probe->find("height=" + std::to_string(view->height())), std::string::npos) << *probe;
    EXPECT_NE(probe->find("nb_read_frames=12"), std::string::npos) << *probe;
    // The last frame as ffmpeg decodes it shows the turned model.
    const std::string png = folder.file("last.png");
    ASSERT_TRUE(oracle::run("ffmpeg -v error -y -i " + avi + " -vf 'select=eq(n\\,11)' -frames:v 1 " + png).has_value());
    QImage last(QString::fromStdString(png));
    ASSERT_FALSE(last.isNull());
    EXPECT_EQ(last.size(), view->size());
    EXPECT_EQ(last.pixelColor(view->width() / 2, view->height() / 2), QColor(0, 0, 0));
    // Row for row the view as it now stands, turned as for the last frame.
    view->paint_now();
    const QImage now = view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    const QImage frame = last.convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(now.size(), frame.size());
    int differing = 0;
    for (int y = 0; y < now.height(); ++y)
        for (int x = 0; x < now.width(); ++x) differing += now.pixel(x, y) != frame.pixel(x, y);
    EXPECT_LE(differing, now.width() / 20) << "of " << now.width() * now.height();
}

// A long capture ended early is still a finished file holding the frames made:
// stopped by Escape, or still running when the window closes (the recording is
// not lost).
TEST_F(View3dWindowTest, ACaptureEndedEarlyIsStillAFinishedFile) {
    const struct {
        const char* name;
        bool close;  // the window closes; otherwise Escape stops the run
    } ends[] = {{"escape", false}, {"window closed", true}};  // the closing case last
    for (const auto& e : ends) {
        SCOPED_TRACE(e.name);
        const std::string avi = folder.file(e.close ? "closed.avi" : "stopped.avi");
        namespace U = Module_OpenGL_utils;
        U::Vector axis{0, 1, 0, 0};
        U::axis_angle_to_quaternion(axis, 0.01, view3d::view_interaction().spin_quaternion);
        ASSERT_TRUE(view->start_avi_capture(avi, 100000, 25));
        ASSERT_TRUE(QTest::qWaitFor([] { return view3d::animation_capture().frame_index >= 3; }, 10000));
        if (e.close) {
            close_window();
            view = nullptr;
        } else {
            QTest::keyClick(view, Qt::Key_Escape);
            EXPECT_FALSE(view3d::view_interaction().animating);
        }
        EXPECT_FALSE(view3d::animation_capture().avi_recording);
        const std::int32_t frames = view3d::animation_capture().frame_index;
        ASSERT_GE(frames, 3);
        const auto probe = oracle::run("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                       "stream=nb_read_frames -of default=noprint_wrappers=1 " + avi);
        ASSERT_TRUE(probe.has_value());
        EXPECT_NE(probe->find("nb_read_frames=" + std::to_string(frames)), std::string::npos) << *probe;
    }
}

TEST_F(View3dWindowTest, F5WritesANumberedBitmapSnapshotOfTheView) {
    testsupport::ScopedCurrentFolder here(folder.path());
    QTest::keyClick(view, Qt::Key_F5);
    QTest::keyClick(view, Qt::Key_F5);
    const std::string second = folder.file("orvelle_002.bmp");
    ASSERT_TRUE(std::filesystem::exists(folder.file("orvelle_001.bmp")));
    ASSERT_TRUE(std::filesystem::exists(second));
    const auto identify = oracle::run("identify -format '%m %w %h' " + second);
    ASSERT_TRUE(identify.has_value());
    EXPECT_EQ(*identify, "BMP3 " + std::to_string(view->width()) + " " + std::to_string(view->height()));
    const QImage shot(QString::fromStdString(second));
    EXPECT_EQ(shot.pixelColor(pixel_of(10, -10)), QColor(0, 255, 0));
    EXPECT_TRUE(std::filesystem::exists(folder.file("orvelle_002.vpt")));  // the viewpoint beside it
    // Copy puts the same picture on the clipboard.
    const QImage copied = testsupport::copied_clipboard_image([&] {
        view->copy_to_clipboard();
        return true;
    });
    ASSERT_FALSE(copied.isNull());
    EXPECT_EQ(copied.size(), view->size());
    EXPECT_EQ(copied.pixelColor(pixel_of(10, -10)), QColor(0, 255, 0));
    EXPECT_TRUE(ui->messages().empty()) << testing::PrintToString(ui->messages());
}

// Each key the view handles has its platform key code; any other key has none
// and goes on to the widget. The modifiers are the shift-state bits.
TEST(ViewKeyCodes, TheKeysTheViewHandlesHaveTheirCodesAndOtherKeysNone) {
    const std::vector<std::pair<int, int>> keys{
        {Qt::Key_Escape, view3d::kKeyEscape}, {Qt::Key_PageUp, view3d::kKeyPageUp},
        {Qt::Key_PageDown, view3d::kKeyPageDown}, {Qt::Key_Left, view3d::kKeyLeft},
        {Qt::Key_Up, view3d::kKeyUp}, {Qt::Key_Right, view3d::kKeyRight},
        {Qt::Key_Down, view3d::kKeyDown}, {Qt::Key_F5, view3d::kKeyF5},
        {Qt::Key_F6, view3d::kKeyF6}, {Qt::Key_Plus, view3d::kKeyPlus},
        {Qt::Key_Equal, view3d::kKeyPlus}, {Qt::Key_Minus, view3d::kKeyMinus},
        {Qt::Key_Slash, view3d::kKeySlash}, {Qt::Key_Backslash, view3d::kKeyBackslash},
        {Qt::Key_A, 0}, {Qt::Key_Space, 0}, {Qt::Key_Return, 0}, {Qt::Key_F7, 0},
        {Qt::Key_Home, 0}, {Qt::Key_Shift, 0}, {0, 0}};
    for (const auto& [key, code] : keys) EXPECT_EQ(view3d::view_key_code(key), code) << std::hex << key;
    const std::vector<std::pair<Qt::KeyboardModifiers, int>> states{
        {Qt::NoModifier, 0},
        {Qt::ShiftModifier, view3d::kShiftMask},
        {Qt::ControlModifier, view3d::kCtrlMask},
        {Qt::AltModifier, view3d::kAltMask},
        {Qt::ShiftModifier | Qt::AltModifier, view3d::kShiftMask | view3d::kAltMask},
        {Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier, 7},
        {Qt::KeypadModifier | Qt::MetaModifier, 0}};
    for (const auto& [modifiers, state] : states)
        EXPECT_EQ(view3d::view_shift_state(modifiers), state) << modifiers.toInt();
}

// A capture of no frames is refused and makes no file. A capture of a single
// frame is a run of its own, and a capture after the view has changed only its
// height records the view at its new size: each file's frame is, pixel for
// pixel, the view as it then stands.
TEST_F(View3dWindowTest, OneFrameCapturesBeforeAndAfterAChangeOfHeightShowTheViewAsPainted) {
    namespace U = Module_OpenGL_utils;
    const std::string none = folder.file("none.avi");
    EXPECT_FALSE(view->start_avi_capture(none, 0, 25));
    EXPECT_FALSE(view3d::animation_capture().avi_recording);
    EXPECT_FALSE(std::filesystem::exists(none));
    U::Vector axis{0, 0, 1, 0};
    U::axis_angle_to_quaternion(axis, 0.3, view3d::view_interaction().spin_quaternion);
    const auto capture_one = [&](const std::string& name) {
        const std::string avi = folder.file(name + ".avi");
        ASSERT_TRUE(view->start_avi_capture(avi, 1, 25)) << name;
        ASSERT_TRUE(QTest::qWaitFor([] { return !view3d::animation_capture().avi_recording; }, 20000)) << name;
        EXPECT_EQ(view3d::animation_capture().frame_index, 1) << name;
        const std::string png = folder.file(name + ".png");
        ASSERT_TRUE(oracle::run("ffmpeg -v error -y -i " + avi + " -frames:v 1 " + png).has_value()) << name;
        const QImage frame = QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
        view->paint_now();
        const QImage now = view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(frame.size(), now.size()) << name;
        int differing = 0;
        for (int y = 0; y < now.height(); ++y)
            for (int x = 0; x < now.width(); ++x) differing += now.pixel(x, y) != frame.pixel(x, y);
        EXPECT_LE(differing, now.width() / 20) << name << " of " << now.width() * now.height();
    };
    ASSERT_NO_FATAL_FAILURE(capture_one("first"));
    const QSize before = view->size();
    form->resize(form->width(), form->height() + 90);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->height() != before.height(); }, 10000));
    ASSERT_EQ(view->width(), before.width());
    ASSERT_NO_FATAL_FAILURE(capture_one("taller"));
    EXPECT_EQ(ui->messages(), (std::vector<std::string>{"AVI export complete", "AVI export complete"}));
}

TEST(View3dStereo, StereoAskedOfAMonoDisplayIsReportedAndTheViewRunsInMono) {
    platform::ScopedScriptedUi ui;
    itemstest::fresh_scene();
    graphics::drawing_state().gl_view_dc = 0;
    view3dtest::fresh_view(100, 100);
    view3d::stereo_settings().start_in_stereo = true;
    {
        view3d::OpenGLView view;
        view.resize(200, 150);
        view.show();
        ASSERT_TRUE(QTest::qWaitFor([&view] { return view.opengl_ready(); }, 5000));
        EXPECT_FALSE(view3d::view_rendering().hardware_stereo);
        EXPECT_EQ(ui->messages(), std::vector<std::string>{"Stereo display mode could not be enabled"});
        // Anaglyph stereo still paints both eyes.
        view3d::stereo_settings().stereo_on = true;
        view3d::stereo_settings().anaglyph_mode = view3d::kAnaglyphRedCyan;
        view.paint_now();
        EXPECT_FALSE(view3d::view_interaction().painting);
    }
    view3d::stereo_settings() = view3d::StereoSettings{};
    OpenGL_display_list::init_graphics_list(0);
    graphics::reset_drawing_state();
}

TEST_F(View3dWindowTest, SaveBitmapAsksForTheEnlargementAndReportsOnlyAFinishedFile) {
    struct Case {
        std::optional<std::string> answer;  // none: the enlargement question cancelled
        bool saved;
        std::string message_start;  // empty: no message
        int factor;  // of the view's size
    };
    const std::vector<Case> cases{{"2.5", true, "BMP export complete", 2},  // halves go to the even number
                                  {"1", true, "BMP export complete", 1},
                                  {"0", false, "the entered value is must be positive", 0},
                                  {"100000", false, "An error occurred while saving the image: The image enlargement can be at most", 0},
                                  {std::nullopt, false, "", 0},
                                  {"", false, "", 0},
                                  {"two", false, "", 0}};  // not a number: nothing said
    int k = 0;
    for (const Case& c : cases) {
        const std::string shown = c.answer.value_or("(cancelled)");
        const std::string bmp = folder.file("saved" + std::to_string(k++) + ".bmp");
        const std::size_t before = ui->messages().size();
        ui->plan_save_file({true, bmp, 1});
        ui->plan_input(c.answer);
        EXPECT_EQ(form->menu_save_bmp_Click(), c.saved) << shown;
        ASSERT_EQ(ui->messages().size(), before + (c.message_start.empty() ? 0 : 1)) << shown;
        if (!c.message_start.empty())
            EXPECT_EQ(ui->messages()[before].rfind(c.message_start, 0), 0u) << ui->messages()[before];
        EXPECT_EQ(std::filesystem::exists(bmp), c.saved) << shown;
        if (c.saved) {
            const auto identify = oracle::run("identify -format '%w %h' " + bmp);
            ASSERT_TRUE(identify.has_value());
            EXPECT_EQ(*identify, std::to_string(c.factor * view->width()) + " " + std::to_string(c.factor * view->height()));
        }
        EXPECT_EQ(program::state().busy_flag, program::kFalse);
    }
    // The dialog's title and filter.
    const auto saves = ui->calls_of(platform::ScriptedUiServices::Kind::SaveFile);
    ASSERT_FALSE(saves.empty());
    EXPECT_EQ(saves[0].title, "Select the BMP file to create");
    const platform::FileDialogRequest& request = saves[0].file;
    EXPECT_EQ(request.filter, (std::vector<std::pair<std::string, std::string>>{{"BMP Files (*.bmp)", "*.bmp"},
                                                                               {"All files (*.*)", "*.*"}}));
    EXPECT_EQ(request.initial_name, "*.bmp");
    EXPECT_EQ(request.default_extension, "bmp");
    // A file that exists is replaced only when the user agrees.
    EXPECT_TRUE(request.overwrite_prompt);
}

TEST_F(View3dWindowTest, TheViewMenuTurnsTheViewToAStandardDirection) {
    form->menu_view_direction_Click(OpenGL::kFront);
    const auto& r = view3d::current_view().Rotation;
    EXPECT_NEAR(r[0], std::sqrt(0.5), 1e-9);
    EXPECT_NEAR(r[3], std::sqrt(0.5), 1e-9);
    view->paint_now();
    // Seen from the front the flat squares are edge-on: the middle row of the view is
    // where they lie, the rest is background.
    const QImage image = view->grabFramebuffer();
    EXPECT_EQ(image.pixelColor(view->width() / 2, view->height() / 4), QColor(0, 0, 0));
}

// The keys pressed on the view, each from the view from above: the arrows turn it
// by the rotation increment about y (left, right) or x (up, down), about z with
// Shift alone; the slash and backslash set the two fixed orientations.
TEST_F(View3dWindowTest, KeysPressedOnTheViewTurnItByTheKeyboardTable) {
    const double step = view3d::rotation_increment() / 57.29577951;
    const double s = std::sin(step / 2), c = std::cos(step / 2);
    const struct {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        std::array<double, 4> rotation;
    } cases[] = {
        {"left", Qt::Key_Left, Qt::NoModifier, {0, s, 0, c}},
        {"right", Qt::Key_Right, Qt::NoModifier, {0, -s, 0, c}},
        {"up", Qt::Key_Up, Qt::NoModifier, {s, 0, 0, c}},
        {"down", Qt::Key_Down, Qt::NoModifier, {-s, 0, 0, c}},
        {"shift up", Qt::Key_Up, Qt::ShiftModifier, {0, 0, s, c}},
        {"shift down", Qt::Key_Down, Qt::ShiftModifier, {0, 0, -s, c}},
        {"ctrl up", Qt::Key_Up, Qt::ControlModifier, {s, 0, 0, c}},
        {"alt up", Qt::Key_Up, Qt::AltModifier, {s, 0, 0, c}},
        {"ctrl shift up", Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier, {s, 0, 0, c}},
        {"slash", Qt::Key_Slash, Qt::NoModifier, {std::sqrt(0.5), 0, 0, std::sqrt(0.5)}},
        {"backslash", Qt::Key_Backslash, Qt::NoModifier, {0, 0, 0, 1}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        view3d::current_view().Rotation = {0.3, 0, 0, 0.9};
        if (k.key != Qt::Key_Slash && k.key != Qt::Key_Backslash) view3d::current_view().Rotation = {0, 0, 0, 1};
        QTest::keyClick(view, static_cast<Qt::Key>(k.key), k.modifiers);
        const auto& r = view3d::current_view().Rotation;
        for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(r[i], k.rotation[i], 1e-4) << i;
    }
    // A key the view does not handle goes on to the main window, which keeps it
    // for the start-up's wait; a key the view consumes (an arrow) stops there, and
    // one it leaves unconsumed (Page Up, for the section window) goes on.
    form->last_key_code = 0;
    QTest::keyClick(view, Qt::Key_A);
    EXPECT_EQ(form->last_key_code, Qt::Key_A);
    QTest::keyClick(view, Qt::Key_Left);
    EXPECT_EQ(form->last_key_code, Qt::Key_A);
    QTest::keyClick(view, Qt::Key_PageUp);
    EXPECT_EQ(form->last_key_code, 0);
}

// While the view spins, the plus (or equals) and minus keys speed the spin up and
// slow it down, the slash and backslash set the spin about y, Escape stops it.
TEST_F(View3dWindowTest, KeysPressedOnASpinningViewSteerTheSpin) {
    view3d::ViewInteraction& vi = view3d::view_interaction();
    const auto spin_angle = [&] { return 2.0 * std::acos(std::min(1.0, std::fabs(vi.spin_quaternion[3]))); };
    const double start = 0.02;
    const struct {
        const char* name;
        int key;
        double factor;
    } cases[] = {{"plus", Qt::Key_Plus, 1.1}, {"equals", Qt::Key_Equal, 1.1}, {"minus", Qt::Key_Minus, 0.9}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        vi.animating = true;
        vi.spin_quaternion = {std::sin(start / 2), 0, 0, std::cos(start / 2)};
        QTest::keyClick(view, static_cast<Qt::Key>(k.key));
        EXPECT_NEAR(spin_angle(), start * k.factor, 1e-6);
        EXPECT_GT(vi.spin_quaternion[0], 0.0) << "the same axis";
    }
    vi.spin_quaternion = {0.01, 0.02, 0.03, 0.99};
    QTest::keyClick(view, Qt::Key_Slash);
    EXPECT_EQ(vi.spin_quaternion, (std::array<double, 4>{0, -0.00125, 0, 0.99}));
    vi.spin_quaternion = {0.01, 0.02, 0.03, 0.98};
    QTest::keyClick(view, Qt::Key_Backslash);
    EXPECT_EQ(vi.spin_quaternion, (std::array<double, 4>{0, -0.00125, 0, 0.98}));
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_FALSE(vi.animating);
}

TEST_F(View3dWindowTest, SurfaceCoordinateClicksFillTheStatusBarAndSelectTheItemInTheTree) {
    EXPECT_EQ(form->StatusBar_openGL[0]->text(), "X Coordinate");
    EXPECT_EQ(form->StatusBar_openGL[3]->text(), "Model upload progress");
    const QPoint green = pixel_of(10, -10);
    // In the Select tool a side button of the mouse is no left click: it
    // neither selects nor turns.
    const auto selected = form->TreeView_display_list->SelectedNode();
    const auto rotation = view3d::current_view().Rotation;
    send_mouse(QEvent::MouseButtonPress, green, Qt::BackButton, Qt::BackButton);
    send_mouse(QEvent::MouseMove, green + QPoint(30, 20), Qt::NoButton, Qt::BackButton);
    send_mouse(QEvent::MouseButtonRelease, green + QPoint(30, 20), Qt::BackButton, Qt::NoButton);
    EXPECT_EQ(form->TreeView_display_list->SelectedNode(), selected);
    EXPECT_EQ(view3d::current_view().Rotation, rotation);
    view3d::view_interaction().mouse_mode = view3d::kModeSurfaceCoordinate;
    send_mouse(QEvent::MouseButtonPress, green, Qt::LeftButton, Qt::LeftButton);
    send_mouse(QEvent::MouseButtonRelease, green, Qt::LeftButton, Qt::NoButton);
    EXPECT_NEAR(base::Val(form->StatusBar_openGL[0]->text().toStdString()), 10.0, 0.3);
    EXPECT_NEAR(base::Val(form->StatusBar_openGL[1]->text().toStdString()), -10.0, 0.3);
    EXPECT_EQ(form->TreeView_display_list->SelectedNode(), node(7));
    // A drag from Green to Yellow measures about 20 units due north.
    const QPoint yellow = pixel_of(10, 10);
    send_mouse(QEvent::MouseButtonPress, green, Qt::LeftButton, Qt::LeftButton);
    send_mouse(QEvent::MouseMove, green + QPoint(0, -10), Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(view3d::view_interaction().rubber_line_shown);
    send_mouse(QEvent::MouseMove, yellow, Qt::NoButton, Qt::LeftButton);
    // The view's paint draws the rubber line after the scene, in exclusive-or
    // blue: over the green square, past the marker of the press, it shows cyan,
    // only in this tool.
    const auto cyan_on_the_line = [&] {
        const QImage shown = view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
        int cyan = 0;
        for (int y = green.y() - 45; y <= green.y() - 30; ++y)
            for (int x = green.x() - 1; x <= green.x() + 1; ++x)
                if (shown.pixelColor(x, y) == QColor(0, 255, 255)) ++cyan;
        return cyan;
    };
    EXPECT_GE(cyan_on_the_line(), 14);
    view3d::view_interaction().mouse_mode = view3d::kModeSelect;
    EXPECT_EQ(cyan_on_the_line(), 0) << "another tool draws no rubber line";
    view3d::view_interaction().mouse_mode = view3d::kModeSurfaceCoordinate;
    send_mouse(QEvent::MouseButtonRelease, yellow, Qt::LeftButton, Qt::NoButton);
    const std::string dist = form->StatusBar_openGL[0]->text().toStdString();
    ASSERT_EQ(dist.rfind("Dist: ", 0), 0u) << dist;
    EXPECT_NEAR(base::Val(dist.substr(6)), 20.0, 0.5);
    EXPECT_EQ(form->StatusBar_openGL[1]->text().left(6), "Azim: ");
    EXPECT_NEAR(view3d::view_interaction().measure_azimuth, 0.0, 1.5);
    EXPECT_EQ(form->TreeView_display_list->SelectedNode(), node(9));
    EXPECT_FALSE(view3d::view_interaction().rubber_line_shown);
    EXPECT_EQ(cyan_on_the_line(), 0) << "the line goes with the release";
    // A click on empty space.
    const QPoint empty = pixel_of(0, 0);
    send_mouse(QEvent::MouseButtonPress, empty, Qt::LeftButton, Qt::LeftButton);
    send_mouse(QEvent::MouseButtonRelease, empty, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(form->StatusBar_openGL[0]->text(), "No Pick");
    EXPECT_EQ(form->StatusBar_openGL[1]->text(), "");
    EXPECT_FALSE(view3d::view_interaction().marker_shown);
}

TEST_F(View3dWindowTest, TheScaleBarMenuSetsTheBarUpAndAClickWhileCheckedHidesIt) {
    view3d::scale_bar_settings() = view3d::ScaleBarSettings{};
    ASSERT_NE(form->menu_edit_scalebar, nullptr);
    EXPECT_EQ(form->menu_display->title(), "Display");
    EXPECT_FALSE(form->menu_edit_scalebar->isChecked());
    edit_data_test::when_edit_data_opens([](Form_utility_edit_control& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Specify the Scale Bar location and size");
        QComboBox* location = edit_data_test::row_control(*dialog.qrEditControl, dialog.qrEditControl->Combo_value, 1);
        ASSERT_NE(location, nullptr);
        // The lists the user picks from, each at the setting's entry.
        auto items = [](const QComboBox* box) {
            QStringList texts;
            for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
            return texts.join(QLatin1Char(',')).toStdString();
        };
        EXPECT_EQ(items(location), "None,Lower Left,Lower Right,Upper Left,Upper Right");
        EXPECT_EQ(location->currentIndex(), 0);
        QComboBox* units = edit_data_test::row_control(*dialog.qrEditControl, dialog.qrEditControl->Combo_value, 2);
        ASSERT_NE(units, nullptr);
        EXPECT_EQ(items(units), "None,Meters,Kilometers");
        EXPECT_EQ(units->currentIndex(), 0);
        location->setCurrentIndex(2);  // Lower Right
        dialog.Command_done_Click();
    });
    form->menu_edit_scalebar->trigger();
    EXPECT_TRUE(form->menu_edit_scalebar->isChecked());
    EXPECT_EQ(view3d::scale_bar_settings().location, view3d::kScaleBarLowerRight);
    view->paint_now();
    const QImage shown = view->grabFramebuffer();
    EXPECT_TRUE(graphics_test::save_picture(form->grab().toImage(), "view3d_window_scale_bar.png"));
    // The horizontal bar runs left from five units inside the lower right corner.
    const double k = view->height() / 2.0 / (std::tan(22.5 * 0.017453292) * kDistance);
    const int y = view->height() - static_cast<int>(std::lround(20 + 5 * k));
    const int x = view->width() - static_cast<int>(std::lround(7.5 * k));
    bool white = false;
    for (int dy = -2; dy <= 2; ++dy) white = white || shown.pixelColor(x, y + dy) == QColor(255, 255, 255);
    EXPECT_TRUE(white);
    // The settings go back at shutdown and come again at the next start, without
    // the check mark.
    namespace settings = Module_API_utilities;
    form.reset();
    EXPECT_EQ(settings::get_setting(settings::state().settings_tree, settings::kApplication,
                                    frmOpenGL::kSettingsSection, view3d::kScalebarFormatKey, ""),
              "2 5.0 2.0 0 2.0 0.0 0.0 0");
    view3d::scale_bar_settings() = view3d::ScaleBarSettings{};
    form = std::make_unique<frmOpenGL>();
    EXPECT_EQ(view3d::scale_bar_settings().location, view3d::kScaleBarLowerRight);
    EXPECT_FALSE(form->menu_edit_scalebar->isChecked());
    form->menu_edit_scalebar->setChecked(true);
    // Checked: the click hides the bar without a dialog.
    form->menu_edit_scalebar->trigger();
    EXPECT_FALSE(form->menu_edit_scalebar->isChecked());
    EXPECT_EQ(view3d::scale_bar_settings().location, view3d::kScaleBarNone);
    view3d::scale_bar_settings() = view3d::ScaleBarSettings{};
}

TEST_F(View3dWindowTest, TheCollaborationCursorDrawsOnAStillOfTheViewUntilTheNextPaint) {
    ASSERT_NE(view->Picture_world, nullptr);
    EXPECT_FALSE(view->Picture_world->isVisible());
    view3d::view_interaction().mouse_mode = view3d::kModeCollaboration;
    const QImage before = view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    const QPoint red = pixel_of(-10, -10);
    send_mouse(QEvent::MouseMove, red, Qt::NoButton, Qt::NoButton);
    ASSERT_TRUE(view->Picture_world->isVisible());
    const QImage still = view->Picture_world->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(still.size(), before.size());
    EXPECT_EQ(view->Picture_world->geometry(), view->rect()) << "the still lies over the view";
    // The crosshair's arm five pixels right of the pointer, the scene beside it as it was.
    EXPECT_NE(still.pixel(red + QPoint(5, 0)), before.pixel(red + QPoint(5, 0)));
    EXPECT_EQ(still.pixel(red + QPoint(5, 5)), before.pixel(red + QPoint(5, 5)));
    EXPECT_TRUE(graphics_test::save_picture(form->grab().toImage(), "view3d_window_collaboration.png"));
    // The cursor's world position in the panels.
    EXPECT_NEAR(base::Val(form->StatusBar_openGL[0]->text().toStdString()), -10.0, 0.3);
    EXPECT_NEAR(base::Val(form->StatusBar_openGL[1]->text().toStdString()), -10.0, 0.3);
    // A paint request hides the still; the next cursor move takes a new one.
    EXPECT_TRUE(view->toolbar_actions().still_shown());
    view->Form_Paint();
    EXPECT_FALSE(view->Picture_world->isVisible());
    EXPECT_FALSE(view->toolbar_actions().still_shown());
    send_mouse(QEvent::MouseMove, red + QPoint(2, 0), Qt::NoButton, Qt::NoButton);
    EXPECT_TRUE(view->Picture_world->isVisible());
    EXPECT_TRUE(view->toolbar_actions().still_shown());
    view->Form_Paint();
    // A press starts a band from the next cursor position, a line with the left
    // button and a box with the right; the release ends it. The band here runs
    // from the pointer 30 pixels right and down: the line crosses the middle of
    // that square, the box runs along its top.
    const struct {
        Qt::MouseButton button;
        std::int32_t kind;
        QPoint on, off;  // a pixel of the band, and one beside it
    } bands[] = {{Qt::LeftButton, 1, {15, 15}, {15, 0}}, {Qt::RightButton, 2, {15, 0}, {15, 15}}};
    const view3d::CollaborationCursor& cursor = view3d::collaboration_cursor();
    for (const auto& b : bands) {
        SCOPED_TRACE(b.kind);
        view->Form_Paint();
        send_mouse(QEvent::MouseMove, red, Qt::NoButton, Qt::NoButton);
        send_mouse(QEvent::MouseButtonPress, red, b.button, b.button);
        EXPECT_EQ(cursor.band_active, 1);
        EXPECT_EQ(cursor.band_kind, b.kind);
        send_mouse(QEvent::MouseMove, red, Qt::NoButton, b.button);
        send_mouse(QEvent::MouseMove, red + QPoint(30, 30), Qt::NoButton, b.button);
        const QImage band = view->Picture_world->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_NE(band.pixel(red + b.on), before.pixel(red + b.on));
        EXPECT_EQ(band.pixel(red + b.off), before.pixel(red + b.off));
        send_mouse(QEvent::MouseButtonRelease, red + QPoint(30, 30), b.button, Qt::NoButton);
        EXPECT_EQ(cursor.band_active, 0);
    }
    // While the program is busy a press starts no band and a move draws nothing.
    view->Form_Paint();
    ASSERT_FALSE(view->Picture_world->isVisible());
    program::state().busy_flag = program::kTrue;
    send_mouse(QEvent::MouseButtonPress, red, Qt::LeftButton, Qt::LeftButton);
    send_mouse(QEvent::MouseMove, red + QPoint(4, 4), Qt::NoButton, Qt::LeftButton);
    program::state().busy_flag = program::kFalse;
    EXPECT_EQ(cursor.band_active, 0);
    EXPECT_FALSE(view->Picture_world->isVisible());
    send_mouse(QEvent::MouseButtonRelease, red, Qt::LeftButton, Qt::NoButton);
    view->Form_Paint();
    view3d::view_interaction().mouse_mode = view3d::kModeSelect;
}

} // namespace
