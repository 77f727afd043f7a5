// The GridViewer's pointer on a real window: zoom clicks and boxes, quick
// actions, pans, the double click, the overview pan, measuring, drawing and
// editing a profile, the sun direction, selection by click, the value readout,
// the wheel, and replays between two viewers (same view, no echo); the profile's
// readouts, lengths and digitised segments; the marks on the raster strip.
#include "GridViewerViewTestSupport.h"

#include "base/BasicNumbers.h"

#include <QAction>
#include <QCursor>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <tuple>

namespace {

using A = GridViewerTestAccess;
using namespace Tessaly;

void send(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
          Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), button, buttons, modifiers);
    QApplication::sendEvent(target, &event);
}
void press(GridViewer& v, QPoint at, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = Qt::NoModifier) {
    send(A::picture(v), QEvent::MouseButtonPress, at, b, b, m);
}
void move(GridViewer& v, QPoint at, Qt::MouseButtons held = Qt::NoButton) {
    send(A::picture(v), QEvent::MouseMove, at, Qt::NoButton, held);
}
void release(GridViewer& v, QPoint at, Qt::MouseButton b = Qt::LeftButton) {
    send(A::picture(v), QEvent::MouseButtonRelease, at, b, Qt::NoButton);
}
// The shown viewer's picture once it has settled, with no cross following the
// pointer: the base that a test's marks are drawn on and erased back to.
QImage settled_picture(GridViewer& v) {
    gvtest::settle(40);
    A::flush(v);
    A::rubber(v).move_rubber_shape(static_cast<int32_t>(kNoPoint), 0);
    return A::window(v).image.copy();
}
// The pointer moved to `at`, pressed and released there.
void click(GridViewer& v, QPoint at) {
    move(v, at);
    press(v, at);
    release(v, at);
}
void drag(GridViewer& v, QPoint from, QPoint to, Qt::MouseButton b = Qt::LeftButton) {
    move(v, from);
    press(v, from, b);
    for (int k = 1; k <= 4; ++k) move(v, from + (to - from) * k / 4, b);
    release(v, to, b);
}

double centre_x(GridViewer& v) {
    const auto& w = A::view(v).visible_window;
    return (w[kXmin] + w[kXmax]) / 2;
}
double centre_y(GridViewer& v) {
    const auto& w = A::view(v).visible_window;
    return (w[kYmin] + w[kYmax]) / 2;
}

struct EventRecord {
    int32_t event;
    int16_t button;
    double zoom, x, y;
    float z;
    std::array<double, 4> window;
};

class GridViewerPointer : public testing::Test {
protected:
    void SetUp() override {
        shown_ = std::make_unique<gvtest::ShownViewer>();
        QObject::connect(&v(), &GridViewer::ViewerEventActionD,
                         [this](int32_t e, int16_t b, double z, double x, double y, float zp, double c1, double c2,
                                double c3, double c4) { events_.push_back({e, b, z, x, y, zp, {c1, c2, c3, c4}}); });
    }
    GridViewer& v() { return shown_->viewer(); }
    QPoint at(double x, double y) { return shown_->pixel_of(x, y); }
    void click_at(QPoint p) { click(v(), p); }
    std::unique_ptr<gvtest::ShownViewer> shown_;
    std::vector<EventRecord> events_;
};

TEST_F(GridViewerPointer, ZoomClicksDoubleAndHalveAtThePoint) {
    A::click_toolbar(v(), "zoomin");
    EXPECT_EQ(A::cursor_mode(v()), GridViewer::CursorModeZoomin);
    ASSERT_FALSE(events_.empty());
    EXPECT_EQ(events_.back().event, GridViewer::ToolbarClick);
    EXPECT_EQ(events_.back().button, 4);
    const QPoint p = at(1100, 5100);
    click_at(p);
    EXPECT_DOUBLE_EQ(A::view(v()).zoom_scale, 2);
    EXPECT_NEAR(centre_x(v()), 1100, A::view(v()).pixel_size);
    EXPECT_NEAR(centre_y(v()), 5100, A::view(v()).pixel_size);
    A::click_toolbar(v(), "zoomout");
    const QPoint q = at(1150, 5120);
    press(v(), q);
    release(v(), q);
    EXPECT_DOUBLE_EQ(A::view(v()).zoom_scale, 1);  // at 2 or less: the whole picture
    EXPECT_EQ(A::view(v()).visible_window, A::view(v()).layout_extent);
}

// A mode's own pointer acts at its hot spot, the middle of its 32-pixel
// picture: the arms of the measure and profile pointers' cross reach out alike
// on either side of it.
TEST_F(GridViewerPointer, LinePointersAreCrossesCentredOnTheirHotSpots) {
    for (const QString key : {"measure", "profile"}) {
        SCOPED_TRACE(key.toStdString());
        A::click_toolbar(v(), key);
        const QCursor pointer = A::picture(v())->cursor();
        EXPECT_EQ(pointer.hotSpot(), QPoint(16, 16));
        const QImage image = pointer.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(32, 32));
        const auto alpha = [&](int x, int y) { return qAlpha(image.pixel(x, y)); };
        // The left and upper arms match; the measure pointer's mark leaves the
        // right and lower arms clear as well, the profile pointer's touches them.
        for (int at : {15, 16})
            for (int k = 0; k < 16; ++k) {
                EXPECT_EQ(alpha(k, at), alpha(at, k)) << "row " << at << ", column " << k;
                if (key != "measure") continue;
                EXPECT_EQ(alpha(k, at), alpha(31 - k, at)) << "row " << at << ", column " << k;
                EXPECT_EQ(alpha(at, k), alpha(at, 31 - k)) << "column " << at << ", row " << k;
            }
        EXPECT_EQ(alpha(16, 16), 255);
        EXPECT_EQ(alpha(2, 16), 0);  // the arms end inside the picture
    }
}

TEST_F(GridViewerPointer, QuickZoomBoxAndSmallBoxesThatDoNotZoom) {
    ASSERT_EQ(A::cursor_mode(v()), GridViewer::CursorModeSelect);
    const QPoint from = at(1050, 5250), to = at(1150, 5150);
    drag(v(), from, to);
    EXPECT_GT(A::view(v()).zoom_scale, 2);
    EXPECT_NEAR(centre_x(v()), 1100, 2 * A::view(v()).pixel_size);
    EXPECT_EQ(A::cursor_mode(v()), GridViewer::CursorModeSelect);
    EXPECT_FALSE(A::quick_action(v()));
    const double zoom = A::view(v()).zoom_scale;
    const QPoint c = at(1100, 5200);
    drag(v(), c, c + QPoint(8, 30));  // 8 pixels wide: a click, which ends a quick action without zooming
    EXPECT_DOUBLE_EQ(A::view(v()).zoom_scale, zoom);
    EXPECT_EQ(A::cursor_mode(v()), GridViewer::CursorModeSelect);
}

TEST_F(GridViewerPointer, RightDragPansAndARightClickDoesNothing) {
    double two = 2;
    int32_t ierr = 0;
    v().setViewerSettingsD(GridViewer::MouseZoomChange, 0, two, 1200, 5150, 0, 0, 0, 0, ierr);
    const auto before = A::view(v()).visible_window;
    const QPoint p = at(1200, 5150);
    press(v(), p, Qt::RightButton);
    release(v(), p, Qt::RightButton);
    EXPECT_EQ(A::view(v()).visible_window, before);
    drag(v(), p, p + QPoint(40, -20), Qt::RightButton);
    const double moved = 40 * A::view(v()).pixel_size;
    EXPECT_NEAR(A::view(v()).visible_window[kXmin], before[kXmin] - moved, 1e-6);
    EXPECT_NEAR(A::view(v()).visible_window[kYmin], before[kYmin] - 20 * A::view(v()).pixel_size, 1e-6);
    EXPECT_EQ(A::cursor_mode(v()), GridViewer::CursorModeSelect);
    // The pan mode: a drag with either button moves the view with the pointer,
    // and the mode stays pan after the release.
    A::click_toolbar(v(), "pan");
    EXPECT_EQ(A::cursor_mode(v()), GridViewer::CursorModepan);
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        SCOPED_TRACE(button);
        const auto start = A::view(v()).visible_window;
        const double size = A::view(v()).pixel_size;
        drag(v(), p, p + QPoint(-30, 25), button);
        EXPECT_NEAR(A::view(v()).visible_window[kXmin], start[kXmin] + 30 * size, 1e-6);
        EXPECT_NEAR(A::view(v()).visible_window[kXmax], start[kXmax] + 30 * size, 1e-6);
        EXPECT_NEAR(A::view(v()).visible_window[kYmin], start[kYmin] + 25 * size, 1e-6);
        EXPECT_NEAR(A::view(v()).visible_window[kYmax], start[kYmax] + 25 * size, 1e-6);
        EXPECT_DOUBLE_EQ(A::view(v()).zoom_scale, 2);
        EXPECT_EQ(A::cursor_mode(v()), GridViewer::CursorModepan);
    }
}

// With a coordinate display transform (here a shift of the origin to the
// grid's corner), panels 4 and 5 show the transformed pointer on each move.
TEST_F(GridViewerPointer, MovesShowTheTransformedPointerWithADisplayTransform) {
    int32_t ierr = -5;
    v().DefineCoordDisplayTransformD(1000, 5000, 0, 0, 1100, 5000, 100, 0, ierr);
    ASSERT_EQ(ierr, 0);
    for (const auto& [x, y] : {std::pair{1100.0, 5100.0}, {1300.0, 5050.0}}) {
        move(v(), at(x, y));
        const double cx = A::view(v()).cursor_x, cy = A::view(v()).cursor_y;
        EXPECT_NEAR(cx, x, A::view(v()).pixel_size);
        EXPECT_EQ(A::panel(v(), 4), base::Format(cx - 1000, "0.0"));
        EXPECT_EQ(A::panel(v(), 5), base::Format(cy - 5000, "0.0"));
        EXPECT_EQ(A::panel(v(), 1), base::Format(cx, "0.0"));
    }
    // Without the transform the panels are no longer written.
    const std::string last = A::panel(v(), 4);
    v().ClearCoordDisplayTransform();
    move(v(), at(1200, 5200));
    EXPECT_EQ(A::panel(v(), 4), last);
    EXPECT_EQ(A::panel(v(), 1), base::Format(A::view(v()).cursor_x, "0.0"));
}

TEST_F(GridViewerPointer, DoubleClickShowsTheWholeExtentOnlyInSelectMode) {
    int32_t ierr = 0;
    double zoom = 4;
    v().setViewerSettingsD(GridViewer::MouseZoomChange, 0, zoom, 1150, 5100, 0, 0, 0, 0, ierr);
    ASSERT_DOUBLE_EQ(A::view(v()).zoom_scale, 4);
    A::click_toolbar(v(), "measure");
    events_.clear();
    QTest::mouseDClick(A::picture(v()), Qt::LeftButton, Qt::NoModifier, at(1150, 5100));
    EXPECT_DOUBLE_EQ(A::view(v()).zoom_scale, 4);
    for (const auto& e : events_) EXPECT_NE(e.event, GridViewer::MouseDblClick);
    A::click_toolbar(v(), "select");
    events_.clear();
    QTest::mouseDClick(A::picture(v()), Qt::LeftButton, Qt::NoModifier, at(1150, 5100));
    EXPECT_DOUBLE_EQ(A::view(v()).zoom_scale, 1);
    ASSERT_FALSE(events_.empty());
    EXPECT_EQ(events_.back().event, GridViewer::MouseDblClick);
    // The whole extent is centred on its window, and the event says so.
    const auto& w = A::view(v()).visible_window;
    EXPECT_DOUBLE_EQ(A::view(v()).view_centre_x, (w[kXmin] + w[kXmax]) / 2);
    EXPECT_DOUBLE_EQ(A::view(v()).view_centre_y, (w[kYmin] + w[kYmax]) / 2);
    EXPECT_DOUBLE_EQ(events_.back().x, A::view(v()).view_centre_x);
    EXPECT_DOUBLE_EQ(events_.back().y, A::view(v()).view_centre_y);
}

TEST_F(GridViewerPointer, OverviewPanDragsThePreviousViewToANewPlace) {
    int32_t ierr = 0;
    double zoom = 4;
    v().setViewerSettingsD(GridViewer::MouseZoomChange, 0, zoom, 1100, 5100, 0, 0, 0, 0, ierr);
    const double width_before = A::view(v()).visible_window[kXmax] - A::view(v()).visible_window[kXmin];
    // A replayed middle press: no pointer warp, the box centred on the view's centre.
    double z = 4;
    v().setViewerSettingsD(GridViewer::MouseDown, 4, z, 1100, 5100, 0, 0, 0, 0, ierr);
    EXPECT_EQ(A::cursor_mode(v()), GridViewer::CursorOverViewPan);
    EXPECT_DOUBLE_EQ(A::view(v()).zoom_scale, 1);
    const double whole = A::view(v()).pixel_size;  // of the whole picture
    const QPoint box_centre = at(1100, 5100);
    move(v(), box_centre + QPoint(30, 0), Qt::MiddleButton);
    release(v(), box_centre + QPoint(30, 0), Qt::MiddleButton);
    EXPECT_DOUBLE_EQ(A::view(v()).zoom_scale, 4);
    EXPECT_NEAR(A::view(v()).visible_window[kXmax] - A::view(v()).visible_window[kXmin], width_before, 1e-6);
    // The box moved 30 pixels east on the whole picture: the view follows it.
    EXPECT_NEAR(centre_x(v()), 1100 + 30 * whole, whole);
    EXPECT_NEAR(centre_y(v()), 5100, whole);
    EXPECT_EQ(A::cursor_mode(v()), GridViewer::CursorModeSelect);

    // The user's own middle press away from the centre: the pointer jumps to
    // where the view's centre lies on the whole picture, so the box sits under
    // it. Other programs on the same X server may move the pointer as well, so
    // the press is tried a few times and the jump must land once.
    bool landed = false;
    for (int attempt = 0; attempt < 5 && !landed; ++attempt) {
        double four = 4;
        v().setViewerSettingsD(GridViewer::MouseZoomChange, 0, four, 1100, 5100, 0, 0, 0, 0, ierr);
        const QPoint pressed = at(1150, 5050);  // east and south of the centre
        QCursor::setPos(A::picture(v())->mapToGlobal(pressed));
        press(v(), pressed, Qt::MiddleButton);
        EXPECT_EQ(A::cursor_mode(v()), GridViewer::CursorOverViewPan);
        const QPoint warped = A::picture(v())->mapFromGlobal(QCursor::pos()), target = at(1100, 5100);
        landed = std::abs(warped.x() - target.x()) <= 1 && std::abs(warped.y() - target.y()) <= 1;
        release(v(), target, Qt::MiddleButton);
    }
    EXPECT_TRUE(landed) << "the pointer did not jump to the view's centre on the whole picture";
    EXPECT_DOUBLE_EQ(A::view(v()).zoom_scale, 4);
    EXPECT_NEAR(centre_x(v()), 1100, whole);
    EXPECT_NEAR(centre_y(v()), 5100, whole);
}

// At zoom scale 1 the middle button does nothing but raise its event; in the
// zoom-in mode a click with any button zooms in; a middle press in the
// digitise mode starts the overview pan too, which ends in the select mode.
TEST_F(GridViewerPointer, TheMiddleButtonPansOnlyAboveZoomOneAndZoomInTakesAnyButton) {
    const auto whole = A::view(v()).visible_window;
    ASSERT_DOUBLE_EQ(A::view(v()).zoom_scale, 1);
    events_.clear();
    press(v(), at(1100, 5100), Qt::MiddleButton);
    EXPECT_EQ(A::cursor_mode(v()), GridViewer::CursorModeSelect);
    ASSERT_FALSE(events_.empty());
    EXPECT_EQ(events_.back().event, GridViewer::MouseDown);
    EXPECT_EQ(events_.back().button, 4);
    release(v(), at(1100, 5100), Qt::MiddleButton);
    EXPECT_DOUBLE_EQ(A::view(v()).zoom_scale, 1);
    EXPECT_EQ(A::view(v()).visible_window, whole);

    A::click_toolbar(v(), "zoomin");
    for (const Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        SCOPED_TRACE(button);
        const double before = A::view(v()).zoom_scale;
        press(v(), at(1100, 5100), button);
        release(v(), at(1100, 5100), button);
        EXPECT_DOUBLE_EQ(A::view(v()).zoom_scale, 2 * before);
        EXPECT_NEAR(centre_x(v()), 1100, A::view(v()).pixel_size);
        EXPECT_EQ(A::cursor_mode(v()), GridViewer::CursorModeZoomin);
    }

    A::click_toolbar(v(), "digitise");
    ASSERT_EQ(A::cursor_mode(v()), GridViewer::CursorModeDigitise);
    press(v(), at(1100, 5100), Qt::MiddleButton);
    EXPECT_EQ(A::cursor_mode(v()), GridViewer::CursorOverViewPan);
    EXPECT_DOUBLE_EQ(A::view(v()).zoom_scale, 1);
    release(v(), at(1100, 5100), Qt::MiddleButton);
    EXPECT_DOUBLE_EQ(A::view(v()).zoom_scale, 4);
    EXPECT_NEAR(centre_x(v()), 1100, 2 * A::view(v()).pixel_size);
    EXPECT_EQ(A::cursor_mode(v()), GridViewer::CursorModeSelect);
}

TEST_F(GridViewerPointer, MeasureDistanceAndDirection) {
    A::click_toolbar(v(), "measure");
    struct Case {
        double dx, dy;
        const char* direction;
    };
    // Straight south reads -180.0: the shortened pi puts it at -179.9999985.
    for (const Case c : {Case{100, 0, "90.0"}, Case{-100, 0, "-90.0"}, Case{0, 80, "0"}, Case{0, -80, "-180.0"}}) {
        const QPoint start = at(1150, 5150), end = at(1150 + c.dx, 5150 + c.dy);
        move(v(), start);
        press(v(), start);
        // The new line's distance and direction start at 0 (the last line's are gone).
        EXPECT_EQ(A::panel(v(), 6), "0");
        EXPECT_EQ(A::panel(v(), 7), "0");
        EXPECT_EQ(A::panel(v(), 4), A::panel(v(), 1));  // the pointer starts at the start point
        EXPECT_EQ(A::panel(v(), 5), A::panel(v(), 2));
        release(v(), start);
        EXPECT_TRUE(A::line_in_progress(v()));
        move(v(), end);
        EXPECT_NEAR(std::stod(A::panel(v(), 7)), std::stod(c.direction), 1e-9);
        const double length = std::stod(A::panel(v(), 6));
        EXPECT_NEAR(length, std::hypot(c.dx, c.dy), 1.0);
        EXPECT_NEAR(std::stod(A::panel(v(), 1)), 1150, 1.0);  // the start stays in panels 1 and 2
        // Stretched back onto its start the line has no direction: the panels
        // keep their texts.
        const std::string shown_length = A::panel(v(), 6), shown_direction = A::panel(v(), 7);
        move(v(), start);
        EXPECT_EQ(A::panel(v(), 6), shown_length);
        EXPECT_EQ(A::panel(v(), 7), shown_direction);
        move(v(), end);
        press(v(), end);
        release(v(), end);
        EXPECT_FALSE(A::line_in_progress(v()));
        EXPECT_EQ(A::cursor_mode(v()), GridViewer::CursorModeMeasure);
        // The hover cross starts at the end.
        EXPECT_EQ(A::rubber(v()).rubber_kind, kRubberCross);
        EXPECT_EQ(A::rubber(v()).rubber_shape[0], end.x());
        EXPECT_EQ(A::rubber(v()).rubber_shape[1], end.y());
    }
}

TEST_F(GridViewerPointer, ProfileIsSampledShownAndEdited) {
    A::click_toolbar(v(), "profile");
    const QPoint start = at(1300, 5100), end = at(1050, 5120);  // drawn westward
    click_at(start);
    click_at(end);
    ASSERT_TRUE(A::profile_shown(v()));
    const ProfileLine& line = A::profile(v());
    EXPECT_EQ(line.profile_point_count, 2);
    EXPECT_LT(line.profile_x[1], line.profile_x[2]);  // reversed to run east
    EXPECT_TRUE(A::graph(v())->isVisible());
    const ProfileSamples& s = A::samples(v());
    EXPECT_EQ(s.count(), static_cast<int32_t>(std::trunc(line.line_length / 10 + 0.01)) + 1);
    EXPECT_FALSE(A::panel(v(), 1).empty());  // mean, minimum, maximum
    EXPECT_LE(std::stod(A::panel(v(), 2)), std::stod(A::panel(v(), 1)));
    EXPECT_GE(std::stod(A::panel(v(), 3)), std::stod(A::panel(v(), 1)));
    EXPECT_EQ(A::graph(v())->point_count(), s.count());
    EXPECT_EQ(A::graph(v())->datanull(), -1e32);  // the value of samples off the grid
    // The distance axis: 26 samples 10 apart, 0 to 260 in at most 8 steps of
    // 1, 1.2, 1.5, 2, 3, 5, 6 or 8 times a power of 10: steps of 50, 0 to 300.
    ASSERT_EQ(s.count(), 26);
    EXPECT_NEAR(A::graph(v())->xaxisstep(), 50.0, 1e-3);  // in singles
    EXPECT_NEAR(A::graph(v())->xaxismin(), 0.0, 1e-3);
    EXPECT_NEAR(A::graph(v())->xaxismax(), 300.0, 1e-3);
    EXPECT_EQ(A::profile_handle(v()), 0);  // no handle held once shown
    // The line on the picture runs between the two ends' pixels.
    const PixelQuad& shown = A::rubber(v()).line_pixels;
    EXPECT_NEAR(shown[0], at(line.profile_x[1], line.profile_y[1]).x(), 1);
    EXPECT_NEAR(shown[1], at(line.profile_x[1], line.profile_y[1]).y(), 1);
    EXPECT_NEAR(shown[2], at(line.profile_x[2], line.profile_y[2]).x(), 1);
    EXPECT_NEAR(shown[3], at(line.profile_x[2], line.profile_y[2]).y(), 1);

    // The graph's readout at a sample's distance shows that sample's position.
    A::graph_position(v(), 20, 1.5);
    // The map cursor follows (the move's own readout then shows it to 0.1).
    EXPECT_NEAR(std::stod(A::panel(v(), 1)), s.x[2], A::view(v()).pixel_size);
    EXPECT_EQ(A::panel(v(), 3), "1.5000");
    A::graph_position(v(), s.count() * 10.0 + 5, 0);
    EXPECT_EQ(A::panel(v(), 1), "");
    EXPECT_EQ(A::panel(v(), 2), "");
    EXPECT_EQ(A::panel(v(), 3), "");

    // Dragging the start handle moves only the start; the profile is computed again.
    const double old_end_x = line.profile_x[2];
    const QPoint grab = at(line.profile_x[1], line.profile_y[1]);
    move(v(), grab);
    press(v(), grab);
    move(v(), grab + QPoint(0, 20), Qt::LeftButton);
    release(v(), grab + QPoint(0, 20));
    EXPECT_TRUE(A::profile_shown(v()));
    EXPECT_NEAR(A::profile(v()).profile_x[2], old_end_x, 1e-9);
    EXPECT_LT(A::profile(v()).profile_y[1], 5120 - 10);
}

// A profile wholly off the grid: no sample has a value, the readout panels are
// cleared and the value axis is 0 to 1 in one step.
TEST_F(GridViewerPointer, AProfileOffTheGridHasAnEmptyValueAxis) {
    A::click_toolbar(v(), "profile");
    click_at(at(1050, 5100));
    click_at(at(1300, 5100));
    ASSERT_TRUE(A::profile_shown(v()));
    ProfileLine& line = A::profile(v());
    line.profile_x[1] = 3000, line.profile_y[1] = 9000;
    line.profile_x[2] = 3200, line.profile_y[2] = 9000;
    line.line_length = 200;
    for (int k = 1; k <= 7; ++k) A::set_panel(v(), k, "old");
    A::compute_profile(v());
    const ProfileSamples& s = A::samples(v());
    ASSERT_GT(s.count(), 1);
    for (const float value : s.value) EXPECT_EQ(value, -1e32f);
    for (int k = 1; k <= 7; ++k) EXPECT_EQ(A::panel(v(), k), "") << k;
    EXPECT_EQ(A::graph(v())->yaxismin(), 0.0);
    EXPECT_EQ(A::graph(v())->yaxismax(), 1.0);
    EXPECT_EQ(A::graph(v())->yaxisstep(), 1.0);
}

// The panels a readout leaves: "" for a cleared one, "*" for one holding a
// position (checked apart), anything else for the text it must hold.
void expect_panels(GridViewer& v, const std::array<std::string, 7>& want) {
    for (int k = 1; k <= 7; ++k)
        if (want[k - 1] != "*") EXPECT_EQ(A::panel(v, k), want[k - 1]) << "panel " << k;
}

// The graph readout on a slanting line over a grid whose columns lie 10 apart
// and rows 20: samples every column spacing, positions between two samples
// moved along the line in x and y, the panels it clears, and nothing at all
// for a pointer outside the plot area.
TEST(GridViewerProfileReadout, GraphReadoutFollowsASlantingLineBetweenSamples) {
    gvtest::GridSpec spec;
    spec.dy = 20;
    gvtest::ShownViewer shown(spec);
    GridViewer& v = shown.viewer();
    A::click_toolbar(v, "profile");
    click(v, shown.pixel_of(1050, 5100));
    click(v, shown.pixel_of(1300, 5100));
    ASSERT_TRUE(A::profile_shown(v));
    std::vector<std::array<double, 4>> moves;  // button, x, y of each move reported to the host
    QObject::connect(&v, &GridViewer::ViewerEventActionD,
                     [&](int32_t e, int16_t b, double, double x, double y, float, double, double, double, double) {
                         if (e == GridViewer::MouseMove) moves.push_back({static_cast<double>(b), x, y, 0});
                     });
    int32_t handle = 0;
    define_profile_line({1060, 1240, 5100, 5340}, A::profile(v), handle);  // 300 long, direction (0.6, 0.8)
    A::compute_profile(v);
    const ProfileSamples& s = A::samples(v);
    ASSERT_EQ(s.count(), 31);
    EXPECT_DOUBLE_EQ(s.y[1] - s.y[0], 8.0);
    const double size = A::view(v).pixel_size;
    struct Reading {
        double distance;
        int32_t flag;
        bool inside;
        double x, y;  // the position shown
    };
    const Reading readings[] = {
        {25, 0, true, 1075, 5120},     // half way from sample 3 to sample 4
        {300, 0, true, 1240, 5340},    // the last sample
        {315, 0, false, 0, 0},         // beyond it
        {25, 1, false, 0, 0},          // outside the plot area: nothing changes
    };
    for (const Reading& r : readings) {
        SCOPED_TRACE(testing::Message() << "distance " << r.distance << ", flag " << r.flag);
        for (int k = 1; k <= 7; ++k) A::set_panel(v, k, "old");
        moves.clear();
        A::graph_position(v, r.distance, 2.5, r.flag);
        if (r.flag != 0) {
            expect_panels(v, {"old", "old", "old", "old", "old", "old", "old"});
            EXPECT_TRUE(moves.empty());
        } else if (!r.inside) {
            expect_panels(v, {"", "", "", "old", "old", "", ""});
            EXPECT_TRUE(moves.empty());
        } else {
            // The map cursor follows: its own readout shows the position to a pixel.
            expect_panels(v, {"*", "*", "2.5000", "old", "old", "", ""});
            EXPECT_NEAR(std::stod(A::panel(v, 1)), r.x, size);
            EXPECT_NEAR(std::stod(A::panel(v, 2)), r.y, size);
            // The host hears of a move without a button, at the cursor.
            ASSERT_EQ(moves.size(), 1u);
            EXPECT_EQ(moves[0][0], 0);
            EXPECT_NEAR(moves[0][1], r.x, size);
            EXPECT_NEAR(moves[0][2], r.y, size);
        }
    }
    // While a new line is being drawn the map cursor's move reports in panels 4
    // and 5, and panels 1 and 2 keep the readout's own position.
    A::line_in_progress(v) = true;
    A::graph_position(v, 25, 2.5);
    EXPECT_EQ(A::panel(v, 1), "1075.000");
    EXPECT_EQ(A::panel(v, 2), "5120.000");
    EXPECT_EQ(A::panel(v, 3), "2.5000");
    A::line_in_progress(v) = false;
}

// Profiles of one sample to the longest the grid allows (15 cells for each of
// its 40 columns; it has 30 rows): one valued sample fills the statistics
// panels and gets a value axis of one step around it; a line longer than the
// cap plots nothing, clears the panels and leaves the graph as it was.
TEST(GridViewerProfileReadout, ProfilesFromOneSampleToTheLongestLine) {
    gvtest::ShownViewer shown;
    GridViewer& v = shown.viewer();
    A::click_toolbar(v, "profile");
    click(v, shown.pixel_of(1050, 5100));
    click(v, shown.pixel_of(1300, 5100));
    ASSERT_TRUE(A::profile_shown(v));
    struct Case {
        double length;
        int32_t samples;  // 0: nothing plotted
    };
    const Case cases[] = {{5, 1}, {5000, 501}, {6000, 601}, {6010, 0}};
    int32_t plotted = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "length " << c.length);
        int32_t handle = 0;
        define_profile_line({1105, 1105 + c.length, 5105, 5105}, A::profile(v), handle);
        for (int k = 1; k <= 7; ++k) A::set_panel(v, k, "old");
        A::compute_profile(v);
        if (c.samples == 0) {
            expect_panels(v, {"", "", "", "", "", "", ""});
            EXPECT_EQ(A::graph(v)->point_count(), plotted);
            continue;
        }
        ASSERT_EQ(A::samples(v).count(), c.samples);
        plotted = A::graph(v)->point_count();
        EXPECT_EQ(plotted, c.samples);
        if (c.samples == 1) {
            const float value = A::samples(v).value[0];
            ASSERT_GT(value, -1e30f);
            // The mean in double precision, the minimum and maximum as singles.
            const std::string mean = base::Format(static_cast<double>(value), "0.0000");
            const std::string single = base::Format(value, "0.0000");
            expect_panels(v, {mean, single, single, "", "", "", ""});
            // A constant profile: a value axis of one step (1) on either side of it.
            EXPECT_FLOAT_EQ(static_cast<float>(A::graph(v)->yaxismin()), value - 1);
            EXPECT_FLOAT_EQ(static_cast<float>(A::graph(v)->yaxismax()), value + 1);
            EXPECT_EQ(A::graph(v)->yaxisstep(), 1.0);
        }
    }
    // A line of one point has no segment to sample: an empty plot whose
    // distance axis stays at 0 and whose value axis is 0 to 1.
    A::profile(v).profile_point_count = 1;
    for (int k = 1; k <= 7; ++k) A::set_panel(v, k, "old");
    A::compute_profile(v);
    expect_panels(v, {"", "", "", "", "", "", ""});
    EXPECT_EQ(A::samples(v).count(), 0);
    EXPECT_EQ(A::graph(v)->point_count(), 0);
    EXPECT_EQ(A::graph(v)->xaxismin(), 0.0);
    EXPECT_EQ(A::graph(v)->xaxismax(), 0.0);
    EXPECT_EQ(A::graph(v)->yaxismin(), 0.0);
    EXPECT_EQ(A::graph(v)->yaxismax(), 1.0);
    // None: nothing but the cleared panels; the graph keeps its plot.
    int32_t handle = 0;
    define_profile_line({1105, 1205, 5105, 5105}, A::profile(v), handle);
    A::compute_profile(v);
    ASSERT_EQ(A::graph(v)->point_count(), 11);
    A::profile(v).profile_point_count = 0;
    for (int k = 1; k <= 7; ++k) A::set_panel(v, k, "old");
    A::compute_profile(v);
    expect_panels(v, {"", "", "", "", "", "", ""});
    EXPECT_EQ(A::graph(v)->point_count(), 11);
}

// The end of a digitised segment: the end point becomes the cursor and the
// drag's end, and the segment is drawn with the not-XOR pen from the start.
TEST(GridViewerProfileReadout, ADigitisedSegmentIsDrawnToItsEnd) {
    gvtest::ShownViewer shown;
    GridViewer& v = shown.viewer();
    const QImage base = settled_picture(v);
    A::line_in_progress(v) = true;
    A::drag_box(v) = {100, 100, 80, 80};
    A::show_profile_panel(v, GridViewer::CursorModeDigitise, 260, 190);
    EXPECT_FALSE(A::line_in_progress(v));
    const auto& view = A::view(v);
    EXPECT_DOUBLE_EQ(view.cursor_x, 260 * view.pixel_size + view.visible_window[kXmin]);
    EXPECT_DOUBLE_EQ(view.cursor_y, view.visible_window[kYmax] - view.pixel_size * 190);
    EXPECT_EQ(A::drag_extent(v)[1], view.cursor_x);
    EXPECT_EQ(A::drag_extent(v)[3], view.cursor_y);
    QImage expected = base.copy();
    draw_not_xor_segment(expected, 100, 80, 260, 190, A::window(v).draw_width);
    EXPECT_EQ(A::window(v).image, expected);
    EXPECT_NE(A::window(v).image, base);
}

// The end of a line action with no line in progress returns to Select with no
// drag or quick action pending.
TEST_F(GridViewerPointer, ALineActionWithoutALineReturnsToSelect) {
    A::click_toolbar(v(), "profile");
    ASSERT_FALSE(A::line_in_progress(v()));
    A::drag_started(v()) = true;
    A::quick_action(v()) = true;
    A::show_profile_panel(v(), GridViewer::CursorModeProfile, 100, 100);
    EXPECT_EQ(A::cursor_mode(v()), GridViewer::CursorModeSelect);
    EXPECT_FALSE(A::drag_started(v()));
    EXPECT_FALSE(A::quick_action(v()));
    EXPECT_FALSE(A::profile_shown(v()));
}

// The profile's panels lie over the bottom of the picture, from its left
// edge to the toolbar.
TEST_F(GridViewerPointer, TheProfilePanelsCoverTheBottomOfThePicture) {
    A::click_toolbar(v(), "profile");
    click_at(at(1050, 5100));
    click_at(at(1300, 5100));
    ASSERT_TRUE(A::profile_shown(v()));
    const QRect picture = A::picture(v())->geometry();
    for (QWidget* panel : {static_cast<QWidget*>(A::graph(v())), static_cast<QWidget*>(A::profile_picture(v()))}) {
        SCOPED_TRACE(panel->objectName().toStdString());
        const QRect g = panel->geometry();
        EXPECT_EQ(g.left(), picture.left());
        EXPECT_EQ(g.top() + g.height(), picture.height());
        EXPECT_EQ(g.width(), v().width() - A::toolbar(v())->width());
        EXPECT_GT(g.height(), 0);
        EXPECT_LT(g.height(), picture.height() / 2);
    }
    EXPECT_EQ(A::graph(v())->geometry(), A::profile_picture(v())->geometry());
}

TEST_F(GridViewerPointer, EachHandleMovesItsOwnEndByThePointersSteps) {
    A::click_toolbar(v(), "profile");
    const QPoint a = at(1050, 5100), b = at(1300, 5100);
    click_at(a);
    click_at(b);
    ASSERT_TRUE(A::profile_shown(v()));
    const double size = A::view(v()).pixel_size;
    const ProfileLine before = A::profile(v());

    // Grab the end handle, then drag it right 10 and down 20 pixels in three steps.
    const QPoint grab = at(before.profile_x[2], before.profile_y[2]);
    move(v(), grab);
    press(v(), grab);
    ASSERT_EQ(A::profile_handle(v()), 2);
    ASSERT_TRUE(A::line_in_progress(v()));
    const PixelQuad pixels = A::rubber(v()).line_pixels;
    const std::array<double, 4> extent = A::drag_extent(v());
    for (const QPoint step : {QPoint(1, 0), QPoint(4, 8), QPoint(10, 20)}) {
        move(v(), grab + step, Qt::LeftButton);
        SCOPED_TRACE(testing::Message() << step.x() << ", " << step.y());
        EXPECT_EQ(A::handle_last_pixel(v()), (std::array<int32_t, 2>{grab.x() + step.x(), grab.y() + step.y()}));
        const PixelQuad& now = A::rubber(v()).line_pixels;
        EXPECT_EQ(now[0], pixels[0]);  // the start stays
        EXPECT_EQ(now[1], pixels[1]);
        EXPECT_EQ(now[2], pixels[2] + step.x());
        EXPECT_EQ(now[3], pixels[3] + step.y());
        EXPECT_EQ(A::drag_extent(v())[0], extent[0]);
        EXPECT_NEAR(A::drag_extent(v())[1], extent[1] + step.x() * size, 1e-9);
        EXPECT_EQ(A::drag_extent(v())[2], extent[2]);
        EXPECT_NEAR(A::drag_extent(v())[3], extent[3] - step.y() * size, 1e-9);
        // The line on the picture is the whole moved line, from its start.
        EXPECT_EQ(A::rubber(v()).rubber_shape, now);
    }
    const QPoint end = grab + QPoint(10, 20);
    release(v(), end);
    EXPECT_FALSE(A::line_in_progress(v()));
    EXPECT_EQ(A::profile_handle(v()), 0);
    // A cross at the release, which the next hover moves.
    EXPECT_EQ(A::rubber(v()).rubber_kind, kRubberCross);
    EXPECT_EQ(A::rubber(v()).rubber_shape[0], end.x());
    EXPECT_EQ(A::rubber(v()).rubber_shape[1], end.y());
    const ProfileLine& after = A::profile(v());
    EXPECT_NEAR(after.profile_x[1], before.profile_x[1], 1e-9);
    EXPECT_NEAR(after.profile_y[1], before.profile_y[1], 1e-9);
    EXPECT_NEAR(after.profile_x[2], before.profile_x[2] + 10 * size, 1e-6);
    EXPECT_NEAR(after.profile_y[2], before.profile_y[2] - 20 * size, 1e-6);

    // A press away from the line starts a new one, which the next click ends.
    const QPoint fresh = at(1150, 5300);
    click_at(fresh);
    EXPECT_TRUE(A::line_in_progress(v()));
    EXPECT_EQ(A::panel(v(), 6), "0");
}

TEST_F(GridViewerPointer, HoverOverTheProfileLineShowsItsHandlesInProfileModeOnly) {
    A::click_toolbar(v(), "profile");
    const QPoint a = at(1050, 5100), b = at(1300, 5100), middle = at(1175, 5100), start = at(1052, 5100);
    click_at(a);
    click_at(b);
    ASSERT_TRUE(A::profile_shown(v()));
    move(v(), middle);
    EXPECT_EQ(A::picture(v())->cursor().shape(), Qt::SizeAllCursor);
    move(v(), start);
    EXPECT_EQ(A::picture(v())->cursor().shape(), Qt::SizeHorCursor);

    // The zoom tool keeps the profile, but its pointer is its own over the line.
    A::click_toolbar(v(), "zoomin");
    ASSERT_TRUE(A::profile_shown(v()));
    const Qt::CursorShape zoom_pointer = A::picture(v())->cursor().shape();
    for (const QPoint p : {middle, start}) {
        move(v(), p);
        EXPECT_EQ(A::picture(v())->cursor().shape(), zoom_pointer);
    }
}

TEST_F(GridViewerPointer, ZoomAndPanKeepTheProfileAndOtherModesCloseIt) {
    A::click_toolbar(v(), "profile");
    const QPoint a = at(1050, 5100), b = at(1300, 5100);
    click_at(a);
    click_at(b);
    ASSERT_TRUE(A::profile_shown(v()));
    // Zoom in, zoom out, pan and profile keep the profile shown.
    for (const char* key : {"zoomout", "pan", "profile", "zoomin"}) {
        A::click_toolbar(v(), key);
        EXPECT_TRUE(A::profile_shown(v())) << key;
        EXPECT_TRUE(A::graph(v())->isVisible()) << key;
    }
    press(v(), a);
    release(v(), a);
    EXPECT_TRUE(A::profile_shown(v()));
    EXPECT_NE(A::rubber(v()).line_pixels[0], kNoPoint);  // the line drawn on the new view
    A::click_toolbar(v(), "measure");
    EXPECT_FALSE(A::profile_shown(v()));
    EXPECT_FALSE(A::graph(v())->isVisible());
    // The menu button presses the select button (no menu while it reads
    // released) and releases the others.
    A::click_toolbar(v(), "menu");
    EXPECT_TRUE(A::toolbar(v())->findChild<QAction*>("select")->isChecked());
    for (const char* key : {"zoomin", "zoomout", "pan", "measure", "profile"})
        EXPECT_FALSE(A::toolbar(v())->findChild<QAction*>(key)->isChecked()) << key;
    EXPECT_EQ(A::cursor_mode(v()), GridViewer::CursorModeSelect);
}

TEST_F(GridViewerPointer, ShiftPressSetsTheSunAndRendersAgain) {
    v().colour_state().SunIlluminated = true;
    const auto& view = A::view(v());
    const int side = std::min(view.picture_width, view.picture_height);
    const int loads = shown_->load_reload_false;
    const QPoint right(view.picture_width / 2 + side / 4 + 5, view.picture_height / 2);
    press(v(), right, Qt::LeftButton, Qt::ShiftModifier);
    release(v(), right);
    EXPECT_NEAR(v().colour_state().sun_azimuth, 90, 0.5);  // the centre may lie half a pixel off
    EXPECT_NEAR(v().colour_state().sun_inclination, 5.73, 0.05);
    EXPECT_EQ(shown_->load_reload_false, loads + 1);
    bool raised_11 = false;
    for (const auto& e : events_) raised_11 |= e.event == GridViewer::MouseDown && e.button == 11;
    EXPECT_TRUE(raised_11);
    const QPoint above(view.picture_width / 2, view.picture_height / 2 - side / 8);
    press(v(), above, Qt::LeftButton, Qt::ShiftModifier);
    release(v(), above);
    EXPECT_NEAR(v().colour_state().sun_azimuth, 0, 0.5);
    EXPECT_NEAR(v().colour_state().sun_inclination, 60, 0.5);
    // A replayed press with button 11 sets the sun too, measured from the
    // centre of this viewer's own picture.
    int32_t ierr = -5;
    double zoom = 1;
    const auto& w = view.visible_window;
    const double east = (w[kXmin] + w[kXmax]) / 2 + (side / 4 + 5) * view.pixel_size;
    v().setViewerSettingsD(GridViewer::MouseDown, 11, zoom, east, (w[kYmin] + w[kYmax]) / 2, 0, 0, 0, 0, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_NEAR(v().colour_state().sun_azimuth, 90, 0.5);
    EXPECT_NEAR(v().colour_state().sun_inclination, 5.73, 0.05);
    // Not sun-shaded: an ordinary press.
    v().colour_state().SunIlluminated = false;
    press(v(), right, Qt::LeftButton, Qt::ShiftModifier);
    release(v(), right);
    EXPECT_EQ(events_.back().button, 1);
}

TEST_F(GridViewerPointer, ClickSelectsTheNearestSelectableItem) {
    int32_t selected_item = 0, selected_index = 0;
    QObject::connect(&v(), &GridViewer::PointSelected, [&](int32_t* item, int32_t* index) {
        selected_item = *item;
        selected_index = *index;
    });
    const int32_t marker = v().DrawMarkerD(1100, 5100, 2, 0xFF, 1);
    A::repaint_view(v());
    const QPoint p = at(1100, 5100);
    press(v(), p + QPoint(3, -3));
    release(v(), p + QPoint(3, -3));
    EXPECT_EQ(selected_item, marker);
    EXPECT_EQ(selected_index, -1);
    EXPECT_EQ(A::panel(v(), 4), std::to_string(marker));
    EXPECT_EQ(A::panel(v(), 5), "-1");
    EXPECT_DOUBLE_EQ(A::view(v()).zoom_scale, 1);  // consumed: no quick zoom
    selected_item = 0;
    press(v(), p + QPoint(5, 0));
    release(v(), p + QPoint(5, 0));
    EXPECT_EQ(selected_item, 0);
    // A replayed press never selects.
    int32_t ierr = 0;
    double z = 1;
    v().setViewerSettingsD(GridViewer::MouseDown, 1, z, 1100, 5100, 0, 0, 0, 0, ierr);
    v().setViewerSettingsD(GridViewer::MouseUp, 1, z, 1100, 5100, 0, 0, 0, 0, ierr);
    EXPECT_EQ(selected_item, 0);
}

// Selecting a second item takes the first one's highlight box off the picture
// and draws the new one; selecting the same point again leaves its box shown.
TEST_F(GridViewerPointer, ASecondSelectionMovesTheHighlightBox) {
    const int32_t first = v().DrawMarkerD(1050, 5100, 2, 0xFF, 1);
    const int32_t second = v().DrawMarkerD(1250, 5150, 2, 0xFF, 1);
    A::repaint_view(v());
    A::flush(v());
    const QImage base = A::window(v()).image.copy();
    auto around = [this](const QImage& image, double x, double y) {
        return image.copy(QRect(at(x, y) - QPoint(12, 12), QSize(25, 25)));
    };
    int32_t selected = 0;
    QObject::connect(&v(), &GridViewer::PointSelected, [&](int32_t* item, int32_t*) { selected = *item; });
    struct Step {
        double x, y;
        int32_t item;
        bool first_boxed, second_boxed;
    };
    for (const Step s : {Step{1050, 5100, first, true, false}, Step{1250, 5150, second, false, true},
                         Step{1250, 5150, second, false, true}}) {
        SCOPED_TRACE(s.item);
        press(v(), at(s.x, s.y));
        release(v(), at(s.x, s.y));
        A::flush(v());
        EXPECT_EQ(selected, s.item);
        const QImage now = A::window(v()).image;
        EXPECT_EQ(around(now, 1050, 5100) != around(base, 1050, 5100), s.first_boxed);
        EXPECT_EQ(around(now, 1250, 5150) != around(base, 1250, 5150), s.second_boxed);
    }
}

TEST_F(GridViewerPointer, PressReadsTheGridValueUnderThePointer) {
    const int i = 12, j = 7;  // a node, rows from the south
    const QPoint p = at(1000 + i * 10, 5000 + j * 10);
    press(v(), p, Qt::RightButton);
    release(v(), p, Qt::RightButton);
    const float expected = shown_->values[static_cast<size_t>(j) * 40 + i];
    EXPECT_EQ(A::panel(v(), 3), base::Format(expected, "0.00"));
    EXPECT_FLOAT_EQ(events_[events_.size() - 2].z, expected);  // MouseDown carries it
}

TEST_F(GridViewerPointer, WheelStepsZoomAndReportTheNewView) {
    const auto& view = A::view(v());
    A::wheel(v(), 0, -120, view.picture_width / 2, view.picture_height / 2);
    EXPECT_DOUBLE_EQ(A::view(v()).zoom_scale, 1.1);
    ASSERT_FALSE(events_.empty());
    EXPECT_EQ(events_.back().event, GridViewer::MouseZoomChange);
    EXPECT_DOUBLE_EQ(events_.back().zoom, 1.1);
    EXPECT_EQ(events_.back().z, 0.0f);
    EXPECT_EQ(events_.back().window, (std::array<double, 4>{0, 0, 0, 0}));
    A::wheel(v(), 0, 120, 10, 10);
    A::wheel(v(), 0, 120, 10, 10);
    EXPECT_DOUBLE_EQ(A::view(v()).zoom_scale, 1.0);
    // A wheel event as the control's window gets it, over the picture and outside it.
    const QPointF over = A::picture(v())->mapTo(&v(), QPointF(50, 50));
    QWheelEvent wheel(over, v().mapToGlobal(over), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&v(), &wheel);
    EXPECT_DOUBLE_EQ(A::view(v()).zoom_scale, 1.1);
    const QPointF toolbar(2, 2);  // over the toolbar: passed on only
    QWheelEvent outside(toolbar, v().mapToGlobal(toolbar), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                        Qt::NoScrollPhase, false);
    QApplication::sendEvent(&v(), &outside);
    EXPECT_DOUBLE_EQ(A::view(v()).zoom_scale, 1.1);
    // The picture's edges: its first column and row, and its right and bottom
    // edges, count as over it; a pixel beyond them does not.
    const QSize size = A::picture(v())->size();
    struct Edge {
        int x, y;
        bool over;
    };
    for (const Edge& e : {Edge{0, 50, true}, Edge{50, 0, true}, Edge{0, 0, true}, Edge{size.width(), 50, true},
                          Edge{50, size.height(), true}, Edge{-1, 50, false}, Edge{50, -1, false},
                          Edge{size.width() + 1, 50, false}, Edge{50, size.height() + 1, false}}) {
        SCOPED_TRACE(testing::Message() << e.x << ", " << e.y);
        const double before = A::view(v()).zoom_scale;
        const QPointF at = A::picture(v())->mapTo(&v(), QPointF(e.x, e.y));
        QWheelEvent step(at, v().mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
        QApplication::sendEvent(&v(), &step);
        EXPECT_NEAR(A::view(v()).zoom_scale, e.over ? before * 1.1 : before, 1e-9);
    }
}

// The wheel's key flags as the host gets them (left 1, right 2, Shift 4, Ctrl 8,
// middle 16), and the window's subclass: unhooked, a wheel over the picture
// zooms nothing; hooked again (a second hook doing nothing more), one step a
// notch.
TEST_F(GridViewerPointer, WheelKeysReachTheHostAndTheHookComesAndGoes) {
    const QPointF over = A::picture(v())->mapTo(&v(), QPointF(60, 40));
    const auto turn = [&](Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
        QWheelEvent wheel(over, v().mapToGlobal(over), QPoint(), QPoint(0, -120), buttons, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&v(), &wheel);
    };
    const struct {
        Qt::MouseButtons buttons;
        Qt::KeyboardModifiers modifiers;
        int16_t keys;
    } flags[] = {
        {Qt::NoButton, Qt::NoModifier, 0},
        {Qt::LeftButton, Qt::NoModifier, 1},
        {Qt::RightButton, Qt::NoModifier, 2},
        {Qt::NoButton, Qt::ShiftModifier, 4},
        {Qt::NoButton, Qt::ControlModifier, 8},
        {Qt::MiddleButton, Qt::NoModifier, 16},
        {Qt::LeftButton | Qt::RightButton | Qt::MiddleButton, Qt::ShiftModifier | Qt::ControlModifier, 31},
    };
    for (const auto& f : flags) {
        SCOPED_TRACE(f.keys);
        events_.clear();
        turn(f.buttons, f.modifiers);
        ASSERT_EQ(events_.size(), 1u);
        EXPECT_EQ(events_[0].event, GridViewer::MouseZoomChange);
        EXPECT_EQ(events_[0].button, f.keys);
    }
    const double zoom = A::view(v()).zoom_scale;
    A::unhook_wheel(v());
    EXPECT_FALSE(A::wheel_hooked(v()));
    events_.clear();
    turn(Qt::NoButton, Qt::NoModifier);
    EXPECT_EQ(A::view(v()).zoom_scale, zoom);
    EXPECT_TRUE(events_.empty());
    A::hook_wheel(v());
    A::hook_wheel(v());
    EXPECT_TRUE(A::wheel_hooked(v()));
    turn(Qt::NoButton, Qt::NoModifier);
    EXPECT_NEAR(A::view(v()).zoom_scale, zoom * 1.1, 1e-9);
    EXPECT_EQ(events_.size(), 1u);
}

// ---- two viewers kept in step by their host

TEST(GridViewerReplay, TwoViewersFollowEachOtherWithoutEcho) {
    gvtest::ShownViewer first(gvtest::GridSpec{}, QSize(700, 500));
    gvtest::ShownViewer second(gvtest::GridSpec{}, QSize(520, 560));  // another aspect
    GridViewer& a = first.viewer();
    GridViewer& b = second.viewer();
    int b_events = 0;
    QObject::connect(&b, &GridViewer::ViewerEventActionD, [&](auto...) { ++b_events; });
    int32_t status = 99;
    QObject::connect(&a, &GridViewer::ViewerEventActionD,
                     [&](int32_t e, int16_t button, double zoom, double x, double y, float, double c1, double c2,
                         double c3, double c4) { b.setViewerSettingsD(e, button, zoom, x, y, c1, c2, c3, c4, status); });
    const auto check_same_view = [&] {
        EXPECT_NEAR(A::view(b).zoom_scale, A::view(a).zoom_scale, 1e-9);
        EXPECT_NEAR(centre_x(b), centre_x(a), A::view(a).pixel_size * 1.5);
        EXPECT_NEAR(centre_y(b), centre_y(a), A::view(a).pixel_size * 1.5);
    };
    // A toolbar click, then a zoom click and a quick zoom box, each replayed.
    A::click_toolbar(a, "zoomin");
    EXPECT_EQ(A::cursor_mode(b), GridViewer::CursorModeZoomin);
    const QPoint p = first.pixel_of(1120, 5090);
    move(a, p);
    press(a, p);
    release(a, p);
    EXPECT_EQ(status, 0);
    check_same_view();
    A::click_toolbar(a, "select");
    drag(a, first.pixel_of(1090, 5120), first.pixel_of(1140, 5080));
    // A box zoom: the same box centre; each window holds the box at its own aspect.
    EXPECT_NEAR(centre_x(b), centre_x(a), A::view(a).pixel_size * 2);
    EXPECT_NEAR(centre_y(b), centre_y(a), A::view(a).pixel_size * 2);
    for (GridViewer* viewer : {&a, &b}) {
        const auto& w = A::view(*viewer).visible_window;
        EXPECT_LE(w[kXmin], 1090 + 1);
        EXPECT_GE(w[kXmax], 1140 - 1);
    }
    // A double click replays the whole view.
    QTest::mouseDClick(A::picture(a), Qt::LeftButton, Qt::NoModifier, p);
    check_same_view();
    EXPECT_EQ(A::view(b).zoom_scale, 1);
    // The wheel step is replayed as the new zoom about the centre.
    A::wheel(a, 0, -120, 100, 100);
    check_same_view();
    EXPECT_EQ(b_events, 0);  // replays raise nothing
    // A zoom that is not positive is refused.
    double zero = 0;
    b.setViewerSettingsD(GridViewer::MouseZoomChange, 0, zero, 1100, 5100, 0, 0, 0, 0, status);
    EXPECT_EQ(status, -1);
    double nan_zoom = std::nan("");
    b.setViewerSettingsD(GridViewer::MouseZoomChange, 0, nan_zoom, 1100, 5100, 0, 0, 0, 0, status);
    EXPECT_EQ(status, -1);
}

TEST(GridViewerReplay, SettingsGetAndReplaysWithoutALayout) {
    GridViewer fresh;
    int32_t event = 0, status = 42;
    int16_t button = 9;
    double z = 0, x = 0, y = 0, c1 = 0, c2 = 0, c3 = 0, c4 = 0;
    EXPECT_EQ(fresh.ViewerSettingsD(event, button, z, x, y, c1, c2, c3, c4), 0);
    EXPECT_EQ(z, 1);
    EXPECT_EQ(button, 0);
    double two = 2;
    fresh.setViewerSettingsD(GridViewer::MouseZoomChange, 0, two, 1, 1, 0, 0, 0, 0, status);
    EXPECT_EQ(status, 42);  // no pixel size: ignored, status untouched
    double small = 0.8;
    gvtest::ShownViewer shown;
    shown.viewer().setViewerSettingsD(GridViewer::MouseZoomChange, 0, small, 1100, 5100, 0, 0, 0, 0, status);
    EXPECT_EQ(small, 1.0);  // written back
    EXPECT_EQ(status, 0);
    double four = 4;
    shown.viewer().setViewerSettingsD(GridViewer::ToolbarClick, 1, four, 0, 0, 0, 0, 0, 0, status);  // never a menu
    EXPECT_EQ(A::cursor_mode(shown.viewer()), GridViewer::CursorModeSelect);
}

// A refused replay (a zoom that is not positive, a map point that is not
// finite) and a toolbar replay each leave the viewer free: the next replayed
// wheel step zooms.
TEST(GridViewerReplay, RefusedReplaysLeaveTheViewerFree) {
    gvtest::ShownViewer shown;
    GridViewer& v = shown.viewer();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* what;
        int32_t event;
        double zoom, x, y;
        int32_t status;
    } replays[] = {
        {"zoom 0", GridViewer::MouseZoomChange, 0, 1150, 5120, -1},
        {"negative zoom", GridViewer::MouseMove, -2, 1150, 5120, -1},
        {"x not a number", GridViewer::MouseDown, 2, std::nan(""), 5120, -1},
        {"y infinite", GridViewer::MouseUp, 2, 1150, inf, -1},
        {"toolbar", GridViewer::ToolbarClick, 2, std::nan(""), 0, 0},
    };
    double expected = 1;
    for (const auto& r : replays) {
        SCOPED_TRACE(r.what);
        double z = r.zoom;
        int32_t status = 99;
        v.setViewerSettingsD(r.event, 3, z, r.x, r.y, 0, 0, 0, 0, status);
        EXPECT_EQ(status, r.status);
        EXPECT_NEAR(A::view(v).zoom_scale, expected, 1e-9);
        double one = 1;
        v.setViewerSettingsD(GridViewer::MouseScroll, 0, one, 1150, 5120, -120, 0, 0, 0, status);
        EXPECT_EQ(status, 0);
        expected *= 1.1;
        EXPECT_NEAR(A::view(v).zoom_scale, expected, 1e-9);
    }
}

// A replayed wheel step (its delta in cpxmin): 0 or less zooms in by 1.1,
// above 0 out by 0.9 but not below 1, centred on the map point; it leaves
// select mode. An unknown event code does nothing.
TEST(GridViewerReplay, ReplayedWheelStepsZoomAboutTheMapPoint) {
    gvtest::ShownViewer shown;
    GridViewer& v = shown.viewer();
    int raised = 0;
    QObject::connect(&v, &GridViewer::ViewerEventActionD, [&](auto...) { ++raised; });
    struct Step {
        double delta;
        double zoom;
        bool centred;  // at zoom 1 the whole picture shows, wherever the point
    };
    const Step steps[] = {{-120, 1.1, true}, {0, 1.21, true}, {120, 1.089, true}, {1, 1.0, false}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.delta);
        A::click_toolbar(v, "measure");
        double z = 1;
        int32_t status = -5;
        v.setViewerSettingsD(GridViewer::MouseScroll, 0, z, 1150, 5120, s.delta, 0, 0, 0, status);
        EXPECT_EQ(status, 0);
        EXPECT_NEAR(A::view(v).zoom_scale, s.zoom, 1e-9);
        EXPECT_EQ(A::cursor_mode(v), GridViewer::CursorModeSelect);
        EXPECT_FALSE(A::line_in_progress(v));
        if (s.centred) {
            EXPECT_NEAR(centre_x(v), 1150, A::view(v).pixel_size);
            EXPECT_NEAR(centre_y(v), 5120, A::view(v).pixel_size);
        }
    }
    EXPECT_EQ(A::view(v).visible_window, A::view(v).layout_extent);
    const auto before = A::view(v);
    double z = 3;
    int32_t status = -5;
    v.setViewerSettingsD(3, 1, z, 1150, 5120, 0, 0, 0, 0, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(A::view(v).visible_window, before.visible_window);
    EXPECT_EQ(A::view(v).zoom_scale, before.zoom_scale);
    EXPECT_EQ(raised, static_cast<int>(std::size(steps)));  // the toolbar clicks only
}

} // namespace

namespace {

using A = GridViewerTestAccess;
using namespace Tessaly;

TEST(GridViewerMarks, HoverCrossLeavesNoTraceImageToImage) {
    gvtest::ShownViewer shown;
    GridViewer& v = shown.viewer();
    const QImage base = settled_picture(v);
    const QPoint p1(120, 90), p2(300, 200);
    move(v, p1);
    move(v, p2);
    QImage expected = base.copy();
    draw_not_xor_figure(expected, kRubberCross, p2.x(), p2.y(), 0, 0, 3);
    EXPECT_EQ(A::window(v).image, expected);
    A::rubber(v).move_rubber_shape(static_cast<int32_t>(kNoPoint), 0);
    EXPECT_EQ(A::window(v).image, base);
}

// With no button down the cross follows the pointer onto every edge of the
// picture, its first and last rows and columns included; a pointer beyond an
// edge leaves it where it was.
TEST(GridViewerMarks, HoverCrossReachesEveryEdgeAndStaysInsideThePicture) {
    gvtest::ShownViewer shown;
    GridViewer& v = shown.viewer();
    const QImage base = settled_picture(v);
    const int w = A::picture(v)->width(), h = A::picture(v)->height();
    struct Case {
        QPoint pointer;
        bool follows;
    };
    const Case cases[] = {{{0, 150}, true},  {{w, 200}, true},      {{250, 0}, true},     {{300, h}, true},
                          {{-1, 120}, false}, {{w + 1, 120}, false}, {{120, -1}, false}, {{120, h + 1}, false}};
    QPoint cross(200, 100);
    move(v, cross);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pointer.x() << "," << c.pointer.y());
        move(v, c.pointer);
        if (c.follows) cross = c.pointer;
        A::flush(v);
        QImage expected = base.copy();
        draw_not_xor_figure(expected, kRubberCross, cross.x(), cross.y(), 0, 0, 3);
        EXPECT_EQ(A::window(v).image, expected);
    }
}

// The box of a quick zoom starts at the pointer's last place before the press
// and stretches to the pointer: its edge through the anchor is on the picture.
TEST(GridViewerMarks, QuickZoomBoxIsAnchoredWhereThePointerWasPressed) {
    gvtest::ShownViewer shown;
    GridViewer& v = shown.viewer();
    const QImage base = settled_picture(v);
    const QPoint p(150, 120), q(330, 260);
    move(v, p);
    press(v, p);
    move(v, q, Qt::LeftButton);
    ASSERT_EQ(A::cursor_mode(v), GridViewer::CursorModeZoomin);
    A::flush(v);
    const QImage& shown_image = A::window(v).image;
    for (const QPoint edge : {QPoint((p.x() + q.x()) / 2, p.y()), QPoint((p.x() + q.x()) / 2, q.y()),
                              QPoint(p.x(), (p.y() + q.y()) / 2), QPoint(q.x(), (p.y() + q.y()) / 2)})
        EXPECT_NE(shown_image.pixel(edge), base.pixel(edge)) << edge.x() << "," << edge.y();
    const QPoint inside((p.x() + q.x()) / 2, (p.y() + q.y()) / 2);
    EXPECT_EQ(shown_image.pixel(inside), base.pixel(inside));
    release(v, q);
    EXPECT_GT(A::view(v).zoom_scale, 1);
}

// Choosing the profile tool after a measure takes the measured line, its end
// crosses and the hover cross off the picture.
TEST(GridViewerMarks, TheProfileToolErasesTheMeasuredLine) {
    gvtest::ShownViewer shown;
    GridViewer& v = shown.viewer();
    const QImage base = settled_picture(v);
    A::click_toolbar(v, "measure");
    const QPoint p1(120, 90), p2(300, 200);
    click(v, p1);
    move(v, p2);
    click(v, p2);
    ASSERT_FALSE(A::line_in_progress(v));
    A::flush(v);
    ASSERT_NE(A::window(v).image, base) << "the measured line is shown";
    A::click_toolbar(v, "profile");
    A::flush(v);
    EXPECT_EQ(A::cursor_mode(v), GridViewer::CursorModeProfile);
    EXPECT_EQ(A::window(v).image, base);
}

TEST(GridViewerMarks, RasterProfileShowsTheStripAlongTheLine) {
    gvtest::GridSpec spec;
    spec.working_grid = false;  // a picture raster: no values, a strip of the picture
    gvtest::ShownViewer shown(spec);
    GridViewer& v = shown.viewer();
    ASSERT_TRUE(v.grid_state().image_is_raster);
    A::click_toolbar(v, "profile");
    const QPoint a = shown.pixel_of(1040, 5150), b = shown.pixel_of(1340, 5150);
    click(v, a);
    click(v, b);
    ASSERT_TRUE(A::profile_shown(v));
    auto* strip = A::profile_picture(v);
    EXPECT_TRUE(strip->isVisible());
    const QImage& image = *strip->surface();
    ASSERT_FALSE(image.isNull());
    const ProfileLine& line = A::profile(v);
    EXPECT_EQ(line.line_direction, 90.0);  // due east, clockwise from north
    // A point a quarter of the way along, a few units left of the line (above
    // the middle row): the picture's cell there.
    const double sw = image.width(), sh = image.height();
    const int u = static_cast<int>(sw / 4), row = static_cast<int>(sh / 2) - 12;
    const ProfilePosition at = profile_position_to_map(line, u + 0.5, row + 0.5, sw, sh);
    const int column = static_cast<int>(std::floor((at.map_x - (spec.x0 - spec.d / 2)) / spec.d));
    const int from_top = static_cast<int>(std::floor((spec.y0 + (spec.ny - 0.5) * spec.d - at.map_y) / spec.d));
    EXPECT_EQ(image.pixel(u, row), gvtest::colour_of(column, from_top));
    // The middle row is marked 3 pixels wide by inverting the strip: the line
    // runs along a row of nodes, so the rows around it show one cell. (The
    // pointer is taken off the strip's band first: a window that opens under
    // it may show the position marker.)
    move(v, shown.pixel_of(1190, 5150 + 0.75 * line.line_length * sh / sw));
    ASSERT_FALSE(A::profile_marker_shown(v));
    const int middle = static_cast<int>(sh / 2);
    const QRgb cell = image.pixel(u, middle - 6);
    int marked = 0;
    for (int r = middle - 5; r <= middle + 5; ++r) {
        if (image.pixel(u, r) == cell) continue;
        EXPECT_EQ(image.pixel(u, r), (~cell & 0xFFFFFFu) | 0xFF000000u) << "row " << r;
        ++marked;
    }
    EXPECT_EQ(marked, 3);
    EXPECT_EQ(image.pixel(u, middle + 6), cell);
    // The readout over the strip follows the line.
    A::profile_picture_move(v, 0, sh / 2);
    EXPECT_NEAR(std::stod(A::panel(v, 1)), line.profile_x[1], 0.1 + A::view(v).pixel_size);
    // Showing the image view again (a new grid or colour map) hides the strip
    // and the graph and returns to select mode.
    A::show_image_view(v);
    EXPECT_FALSE(strip->isVisible());
    EXPECT_FALSE(A::graph(v)->isVisible());
    EXPECT_FALSE(A::profile_shown(v));
    EXPECT_EQ(A::cursor_mode(v), GridViewer::CursorModeSelect);
}

// The strip of a slanting line: every pixel of Picture_profile shows the
// picture's cell under its map position (white beyond the picture), but for
// the marked middle band, whichever way the bitmap stores its rows and for
// cells of any size (half a unit too, as a picture in degrees has); the
// readout over the strip shows the map position from the line's start to
// exactly its end and clears the panels beyond.
TEST(GridViewerMarks, RasterProfileOfASlantingLineShowsThePictureUnderEveryPixel) {
    for (const auto& [bottom_up, cell] : {std::pair{true, 10.0}, std::pair{false, 0.5}}) {
        SCOPED_TRACE(testing::Message() << (bottom_up ? "rows from the bottom" : "rows from the top") << ", cells "
                                        << cell);
        gvtest::GridSpec spec;
        spec.working_grid = false;
        spec.bottom_up = bottom_up;
        spec.d = cell;
        gvtest::ShownViewer shown(spec);
        GridViewer& v = shown.viewer();
        // Map positions in cells from the first node.
        const double d = cell;
        const auto at_x = [&](double i) { return spec.x0 + i * d; };
        const auto at_y = [&](double j) { return spec.y0 + j * d; };
        A::click_toolbar(v, "profile");
        click(v, shown.pixel_of(at_x(4), at_y(15)));
        click(v, shown.pixel_of(at_x(34), at_y(15)));
        ASSERT_TRUE(A::profile_shown(v));
        int32_t handle = 0;
        // 30 cells long, direction (0.6, 0.8), its end beyond the picture's east edge (39.5 cells).
        define_profile_line({at_x(23), at_x(41), at_y(4), at_y(28)}, A::profile(v), handle);
        A::compute_profile(v);
        const ProfileLine& line = A::profile(v);
        EXPECT_NEAR(line.line_direction, std::atan2(0.6, 0.8) * 180 / M_PI, 1e-5);
        const QImage& image = *A::profile_picture(v)->surface();
        const double sw = image.width(), sh = image.height();
        int checked = 0, white = 0;
        for (int u = 3; u < sw; u += 17)
            for (int row = 2; row < sh; row += 7) {
                if (std::abs(row - sh / 2) < 4) continue;  // the marked band
                const ProfilePosition at = profile_position_to_map(line, u + 0.5, row + 0.5, sw, sh);
                const double fc = (at.map_x - (spec.x0 - cell / 2)) / cell;
                const double fr = (spec.y0 + (spec.ny - 0.5) * cell - at.map_y) / cell;
                const double near_edge = std::min(std::fabs(fc - std::round(fc)), std::fabs(fr - std::round(fr)));
                if (near_edge < 0.05) continue;  // a pixel centre on a cell edge may show either cell
                const int column = static_cast<int>(std::floor(fc)), from_top = static_cast<int>(std::floor(fr));
                const bool outside = column < 0 || column >= spec.nx || from_top < 0 || from_top >= spec.ny;
                const QRgb want = outside ? qRgb(255, 255, 255) : gvtest::colour_of(column, from_top);
                EXPECT_EQ(image.pixel(u, row), want) << "strip pixel " << u << ", " << row;
                ++checked;
                white += outside;
            }
        EXPECT_GT(checked, 200);
        EXPECT_GT(white, 10);
        EXPECT_GT(checked - white, 100);

        const double size = A::view(v).pixel_size, across = 20 * line.line_length / sw;
        struct Reading {
            double x, y;
            bool shown;
            double map_x, map_y;
        };
        const Reading readings[] = {
            {0, sh / 2, true, at_x(23), at_y(4)},                                      // the start
            {sw, sh / 2, true, at_x(41), at_y(28)},                                    // exactly the end
            {sw / 2, sh / 2 - 20, true, at_x(32) - 0.8 * across, at_y(16) + 0.6 * across},  // left of the line
            {sw + 0.5, sh / 2, false, 0, 0},                                           // beyond the end
            {-0.5, sh / 2, false, 0, 0},                                               // before the start
        };
        std::vector<int16_t> buttons;  // of each move reported to the host
        QObject::connect(&v, &GridViewer::ViewerEventActionD,
                         [&](int32_t e, int16_t b, double, double, double, float, double, double, double, double) {
                             if (e == GridViewer::MouseMove) buttons.push_back(b);
                         });
        for (const Reading& r : readings) {
            SCOPED_TRACE(testing::Message() << "strip " << r.x << ", " << r.y);
            for (int k = 1; k <= 7; ++k) A::set_panel(v, k, "old");
            buttons.clear();
            A::profile_picture_move(v, r.x, r.y);
            if (!r.shown) {
                expect_panels(v, {"", "", "", "old", "old", "", ""});
                EXPECT_TRUE(buttons.empty());
                continue;
            }
            expect_panels(v, {"*", "*", "", "old", "old", "", ""});
            EXPECT_NEAR(std::stod(A::panel(v, 1)), r.map_x, 0.1 + size);
            EXPECT_NEAR(std::stod(A::panel(v, 2)), r.map_y, 0.1 + size);
            EXPECT_EQ(buttons, std::vector<int16_t>{0});
        }
        // While a new line is being drawn panels 1 and 2 keep the readout's own position.
        A::line_in_progress(v) = true;
        A::profile_picture_move(v, 0, sh / 2);
        EXPECT_EQ(A::panel(v, 1), base::Format(at_x(23), "0.000"));
        EXPECT_EQ(A::panel(v, 2), base::Format(at_y(4), "0.000"));
        A::line_in_progress(v) = false;
        // A picture whose bitmap is gone: nothing to paint from, and the panels cleared.
        v.grid_state().bitmap_dc.reset();
        for (int k = 1; k <= 7; ++k) A::set_panel(v, k, "old");
        A::compute_profile(v);
        expect_panels(v, {"", "", "", "", "", "", ""});
    }
}

TEST(GridViewerMarks, RasterProfileMarkerFollowsThePointerAndLeavesNoTrace) {
    gvtest::GridSpec spec;
    spec.working_grid = false;
    gvtest::ShownViewer shown(spec);
    GridViewer& v = shown.viewer();
    A::click_toolbar(v, "profile");
    const QPoint a = shown.pixel_of(1040, 5150), b = shown.pixel_of(1340, 5150);
    click(v, a);
    click(v, b);
    ASSERT_TRUE(A::profile_shown(v));
    const ProfileLine& line = A::profile(v);
    const QImage& strip = *A::profile_picture(v)->surface();
    const QImage before = strip.copy();
    const double sw = strip.width(), sh = strip.height();
    const double size = A::view(v).pixel_size;
    // Strip points on either side of the middle row: the pointer over the map
    // point each shows puts the marker there (to a picture pixel's width).
    const double tolerance = sw * size / line.line_length + 0.5;
    for (const std::array<double, 2> point : {std::array<double, 2>{sw / 4, sh / 2 - 12},
                                              std::array<double, 2>{sw / 2, sh / 2 + 9}}) {
        const ProfilePosition at = profile_position_to_map(line, point[0], point[1], sw, sh);
        move(v, shown.pixel_of(at.map_x, at.map_y));
        SCOPED_TRACE(testing::Message() << point[0] << ", " << point[1]);
        ASSERT_TRUE(A::profile_marker_shown(v));
        EXPECT_NEAR(A::profile_marker(v)[0], point[0], tolerance);
        EXPECT_NEAR(A::profile_marker(v)[1], point[1], tolerance);
        // The marker is a box 20 pixels wide inverted about its point.
        const int mx = static_cast<int>(A::profile_marker(v)[0]), my = static_cast<int>(A::profile_marker(v)[1]);
        for (const auto& [dx, dy, inside] : {std::tuple{-8, 0, true}, std::tuple{8, 0, true}, std::tuple{0, -8, true},
                                             std::tuple{0, 8, true}, std::tuple{-12, 0, false}, std::tuple{12, 0, false},
                                             std::tuple{0, -12, false}, std::tuple{0, 12, false}}) {
            const QRgb was = before.pixel(mx + dx, my + dy);
            EXPECT_EQ(strip.pixel(mx + dx, my + dy), inside ? (~was & 0xFFFFFFu) | 0xFF000000u : was)
                << "marker pixel " << dx << ", " << dy;
        }
        // Off the strip's band: the marker goes and nothing of it stays.
        move(v, shown.pixel_of(1190, 5150 + 0.75 * line.line_length * sh / sw));
        EXPECT_FALSE(A::profile_marker_shown(v));
        EXPECT_EQ(strip, before);
    }
}

// The marker shows for a pointer over any point of the strip, its first and
// last rows included, and for none beyond them; seen at the highest zoom,
// where one pointer pixel moves the marker by a small part of a strip pixel.
TEST(GridViewerMarks, RasterProfileMarkerReachesTheStripsFirstAndLastRows) {
    gvtest::GridSpec spec;
    spec.working_grid = false;
    gvtest::ShownViewer shown(spec);
    GridViewer& v = shown.viewer();
    A::click_toolbar(v, "profile");
    click(v, shown.pixel_of(1040, 5150));
    click(v, shown.pixel_of(1340, 5150));
    ASSERT_TRUE(A::profile_shown(v));
    const ProfileLine line = A::profile(v);
    const QImage& strip = *A::profile_picture(v)->surface();
    const double sw = strip.width(), sh = strip.height();
    for (const auto& [y, inside] : {std::pair{0.5, true}, std::pair{-0.5, false}, std::pair{sh - 0.5, true},
                                    std::pair{sh + 0.5, false}}) {
        SCOPED_TRACE(y);
        const ProfilePosition at = profile_position_to_map(line, sw / 2, y, sw, sh);
        double zoom = 100;
        int32_t ierr = 0;
        v.setViewerSettingsD(GridViewer::MouseZoomChange, 0, zoom, at.map_x, at.map_y, 0, 0, 0, 0, ierr);
        ASSERT_TRUE(A::profile_shown(v));
        move(v, shown.pixel_of(at.map_x, at.map_y));
        EXPECT_EQ(A::profile_marker_shown(v), inside);
        if (inside) EXPECT_NEAR(A::profile_marker(v)[1], y, 0.1);
    }
}

} // namespace
