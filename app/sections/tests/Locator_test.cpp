// The locator window on real widgets: the not-XOR pictures (a redraw leaves them
// as they were), the baseline digitised with two clicks, the look-at drag that
// pans the 3-D view, and the clip refusal.
#include "app/sections/Form_locator.h"

#include "app/sections/LocatorGeometry.h"
#include "app/sections/SectionsHost.h"
#include "app/view3d/SectionView.h"
#include "app/view3d/ViewInteraction.h"
#include "app/scene/ViewRecord.h"
#include "app/scene/WorldDisplay.h"
#include "base/FileBytes.h"
#include "platform/ScriptedUiServices.h"
#include "testsupport/TempDir.h"

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace {

class LocatorTest : public ::testing::Test {
protected:
    platform::ScopedScriptedUi ui;
    std::unique_ptr<sections::Form_locator> form;
    int repaints = 0;

    void SetUp() override {
        sections::reset_section_state();
        view3d::reset_view_state();
        view3d::reset_view_interaction();
        view3d::current_view() = view3d::ViewRecord{};
        view3d::world_display().ModelMin = {0, 0, -200};
        view3d::world_display().ModelMax = {1000, 1000, 0};
        view3d::view_rendering().viewer_world = {500, -500, 300};
        view3d::view_rendering().centre_world = {500, 500, -100};
        sections::sections_host() = {};
        sections::sections_host().request_repaint = [this] { ++repaints; };
        form = std::make_unique<sections::Form_locator>();
        form->display_locator_form();
    }
    void TearDown() override {
        form.reset();
        view3d::close_section_view_windows();
        sections::sections_host() = {};
    }
    static int count(const QImage& image, QRgb colour) {
        return count_in(image, colour, QRect(0, 0, image.width(), image.height()));
    }
    static int count_in(const QImage& image, QRgb colour, const QRect& box) {
        int n = 0;
        for (int y = std::max(box.top(), 0); y <= std::min(box.bottom(), image.height() - 1); ++y)
            for (int x = std::max(box.left(), 0); x <= std::min(box.right(), image.width() - 1); ++x)
                n += image.pixel(x, y) == (colour | 0xFF000000u);
        return n;
    }
    // The pixel of a picture position in twips.
    static QPoint pixel(const std::array<double, 2>& twips) {
        return {static_cast<int>(twips[0] / 15.0), static_cast<int>(twips[1] / 15.0)};
    }
};

TEST_F(LocatorTest, RedrawingTheViewLeavesThePicturesAsTheyWere) {
    const QImage plan = form->Picture_locator_plan->image().copy();
    EXPECT_GT(count(plan, 0x0000FF), 20);   // the blue view vector
    EXPECT_GT(count(plan, 0x000000), 100);  // the model's extent
    form->display_current_view_direction();
    EXPECT_EQ(form->Picture_locator_plan->image(), plan);
    // The view moves: the old vector goes, the new one is drawn.
    view3d::view_rendering().centre_world = {200, 500, -100};
    form->display_current_view_direction();
    view3d::view_rendering().centre_world = {500, 500, -100};
    form->display_current_view_direction();
    EXPECT_EQ(form->Picture_locator_plan->image(), plan);
}

// The outlines carry no arrow heads: the model's extent in both pictures, and the
// slab around a section line running north with the plan window open (a green
// rectangle 100 either side of the line).
TEST_F(LocatorTest, TheExtentAndTheSlabAreDrawnAsPlainRectangles) {
    sections::SectionDefinition& s = sections::section_definition();
    s.Top = 0, s.Bottom = -200;
    s.PlanWidth = 200, s.PlanLevel = -100;
    sections::section_windows().plan_open = true;
    const auto& st = sections::locator_state();
    const QImage& plan = form->Picture_locator_plan->image();
    const QImage& side = form->Picture_locator_section->image();
    // A line running east: the slab is 100 either side of it; each side at its middle.
    s.X1 = 200, s.Y1 = 500, s.X2 = 800, s.Y2 = 500, s.Length = 600, s.DirX = 1, s.DirY = 0;
    form->display_locator_form();
    for (const auto& [x, y] : {std::pair{500.0, 400.0}, {800.0, 500.0}, {500.0, 600.0}, {200.0, 500.0}}) {
        const QPoint p = pixel(sections::plan_twips(st, x, y));
        EXPECT_GT(count_in(plan, 0x00FF00, QRect(p - QPoint(2, 2), p + QPoint(2, 2))), 0) << x << ", " << y;
    }
    // A line running north.
    s.X1 = 500, s.Y1 = 200, s.X2 = 500, s.Y2 = 800, s.Length = 600, s.DirX = 0, s.DirY = 1;
    form->display_locator_form();
    for (const auto& [x, y] : {std::pair{600.0, 500.0}, {500.0, 800.0}, {400.0, 500.0}, {500.0, 200.0}}) {
        const QPoint p = pixel(sections::plan_twips(st, x, y));
        EXPECT_GT(count_in(plan, 0x00FF00, QRect(p - QPoint(2, 2), p + QPoint(2, 2))), 0) << x << ", " << y;
    }
    // Nothing green just outside the slab's corners, where a head's barb would lie.
    for (const auto& [x, y] : {std::pair{400.0, 200.0}, {400.0, 800.0}, {600.0, 200.0}, {600.0, 800.0}}) {
        const QPoint p = pixel(sections::plan_twips(st, x, y));
        const int dx = x < 500 ? -1 : 1, dy = y < 500 ? -1 : 1;  // outside the long side, along it
        const QRect beyond = QRect(p + QPoint(3 * dx, 2 * dy), p + QPoint(7 * dx, 9 * dy)).normalized();
        EXPECT_EQ(count_in(plan, 0x00FF00, beyond), 0) << x << ", " << y;
    }
    // The model's extent in the side picture: nothing black just below its
    // bottom-left and bottom-right corners.
    for (const double x : {0.0, 1000.0}) {
        const QPoint p = pixel(sections::side_twips(st, x, -200));
        const int dx = x < 500 ? 1 : -1;
        const QRect below = QRect(p + QPoint(2 * dx, 2), p + QPoint(9 * dx, 6)).normalized();
        EXPECT_EQ(count_in(side, 0x000000, below), 0) << x;
    }
}

// A background image is placed by its world file, also one whose first pixel
// lies at x 0.
TEST_F(LocatorTest, ABackgroundImageIsPlacedByItsWorldFile) {
    testsupport::TempDir dir;
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 255));
    const std::string path = dir.file("back.png");
    ASSERT_TRUE(image.save(QString::fromStdString(path)));
    // 100 units a pixel, the first pixel's centre at (0, 950): x -50..950, y 0..1000.
    dir.write("back.pngw", "100\n0\n0\n-100\n0\n950\n");
    sections::locator_state().background_path = path;
    form->display_locator_form();
    const auto& st = sections::locator_state();
    const QImage& plan = form->Picture_locator_plan->image();
    EXPECT_EQ(plan.pixel(pixel(sections::plan_twips(st, 250, 700))), qRgb(255, 0, 255));
    EXPECT_NE(plan.pixel(pixel(sections::plan_twips(st, 980, 700))), qRgb(255, 0, 255));  // beyond its right edge
    // A world file without a pixel height places nothing.
    dir.write("back.pngw", "100\n0\n0\n0\n50\n950\n");
    form->display_locator_form();
    EXPECT_EQ(count(plan, 0xFF00FF), 0);
    // An image file that has gone is skipped: the vectors are drawn alone.
    dir.write("back.pngw", "100\n0\n0\n-100\n0\n950\n");
    std::filesystem::remove(path);
    form->display_locator_form();
    EXPECT_EQ(count(plan, 0xFF00FF), 0);
    EXPECT_GT(count(plan, 0x0000FF), 20);
    EXPECT_TRUE(ui->messages().empty());
}

TEST_F(LocatorTest, TwoClicksDigitiseANewBaselineAndTheSectionWindowOpens) {
    form->menu_digitise_section->trigger();
    EXPECT_EQ(ui->messages().back(), "Click on start and end points for the new section baseline");
    const auto& st = sections::locator_state();
    const auto a = sections::plan_twips(st, 100, 100), b = sections::plan_twips(st, 900, 900);
    form->plan_mouse_down(a[0], a[1], Qt::LeftButton);
    form->plan_mouse_move(b[0], b[1], Qt::NoButton);
    form->plan_mouse_down(b[0], b[1], Qt::LeftButton);
    const auto& s = sections::section_definition();
    EXPECT_NEAR(s.X1, 100, 2);
    EXPECT_NEAR(s.Y2, 900, 2);
    EXPECT_NEAR(s.LineAzimuth, 45, 0.5);
    EXPECT_EQ(s.Top, 0.0);
    EXPECT_EQ(s.Bottom, -200.0);
    EXPECT_TRUE(sections::section_windows().section_defined);
    EXPECT_EQ(form->menu_digitise_section->text(), "Digitise Section Baseline");
    EXPECT_NE(view3d::section_view_window(1), nullptr);
    // The rubber band was erased: no red line is left where it ran, once the
    // section outline (drawn on the next view update) is taken away.
    form->display_current_view_direction();
    EXPECT_GT(count(form->Picture_locator_plan->image(), 0xFF0000), 20);
}

// The view vector ends at the look-at point in both pictures (x and y, x and z).
TEST_F(LocatorTest, TheViewVectorEndsAtTheLookAtPoint) {
    view3d::view_rendering().viewer_world = {300, -400, 300};
    view3d::view_rendering().centre_world = {300, 700, -100};
    form->display_locator_form();
    const auto& st = sections::locator_state();
    const QImage& plan = form->Picture_locator_plan->image();
    const QImage& side = form->Picture_locator_section->image();
    const auto around = [](QPoint p) { return QRect(p - QPoint(1, 1), p + QPoint(1, 1)); };
    EXPECT_GT(count_in(plan, 0x0000FF, around(pixel(sections::plan_twips(st, 300, 700)))), 0);
    EXPECT_GT(count_in(side, 0x0000FF, around(pixel(sections::side_twips(st, 300, -100)))), 0);
    // The plan vector points north: its head's barbs end 100 twips back (down)
    // and 50 either side of the tip.
    const auto tip = sections::plan_twips(st, 300, 700);
    for (const double across : {-50.0, 50.0}) {
        EXPECT_GT(count_in(plan, 0x0000FF, around(pixel({tip[0] + across, tip[1] + 100}))), 0) << across;
        // Each barb runs straight from the tip: its middle is drawn too.
        EXPECT_GT(count_in(plan, 0x0000FF, around(pixel({tip[0] + across / 2, tip[1] + 50}))), 0) << across;
    }
    // Nothing else is blue: every blue pixel lies within the head's width of
    // the vector's column.
    const int column = pixel(tip).x();
    for (int y = 0; y < plan.height(); ++y)
        for (int x = 0; x < plan.width(); ++x)
            if (std::abs(x - column) > 5)
                ASSERT_NE(plan.pixel(x, y), 0xFF0000FFu) << x << ", " << y;
}

// The drag marker is a red square 60 twips across, its four sides drawn.
TEST_F(LocatorTest, TheDragMarkerIsASquareAroundThePress) {
    const auto& st = sections::locator_state();
    const auto look = sections::plan_twips(st, 500, 500);
    const QImage before = form->Picture_locator_plan->image().copy();
    form->plan_mouse_down(look[0], look[1], Qt::LeftButton);
    ASSERT_GT(st.marker_x, -99999.0f);
    const QImage& plan = form->Picture_locator_plan->image();
    const double x = st.marker_x, y = st.marker_plan_y;
    // Across each side at its middle: a run of three pixels that the side crosses.
    for (const auto& [mx, my] : {std::pair{x, y - 30}, {x + 30, y}, {x, y + 30}, {x - 30, y}}) {
        const QPoint p = pixel({mx, my});
        const QPoint across = mx == x ? QPoint(0, 1) : QPoint(1, 0);
        int changed = 0;
        for (int k = -1; k <= 1; ++k) changed += plan.pixel(p + k * across) != before.pixel(p + k * across);
        EXPECT_GT(changed, 0) << mx << ", " << my;
    }
    form->plan_mouse_up(Qt::LeftButton);
}

// "Snapshot model plan": the picture and its world file (relative to the current
// folder), which places the picture's first pixel by the view's width and the
// viewer's plan position.
TEST_F(LocatorTest, TheModelPlanSnapshotWritesItsWorldFile) {
    testsupport::TempDir dir;
    const std::filesystem::path was = std::filesystem::current_path();
    std::filesystem::current_path(dir.file(""));
    struct Back {
        std::filesystem::path to;
        ~Back() { std::filesystem::current_path(to); }
    } back{was};
    auto& host = sections::sections_host();
    host.save_view_bmp = [](const std::string& path, std::int32_t& px, std::int32_t& py) {
        QImage image(4, 2, QImage::Format_RGB32);
        image.fill(Qt::white);
        px = 4, py = 2;
        return image.save(QString::fromStdString(path), "BMP");
    };
    view3d::current_view().HalfWidth = 62.5f;
    view3d::current_view().HalfHeight = 31.25f;
    view3d::world_display().WorldScale = 0.125f;
    view3d::view_rendering().viewer_world = {500, -500, 300};
    form->menu_load_image_Click(1);
    // 1000 by 500 units over 4 by 2 pixels: 250 a pixel; the first pixel's centre
    // at (500 - 500 + 125, -500 + 250 - 125).
    const std::string text = base::read_file_text(dir.file("3DModel_plan.bmpw"));
    EXPECT_EQ(text, "250.0000000\r\n0\r\n0\r\n-250.0000000\r\n125.0000000\r\n-375.0000000\r\n");
    EXPECT_EQ(sections::locator_state().background_path, "3DModel_plan.bmp");
}

// Ending the digitising after the first click takes the rubber band away:
// the plan picture is as it was before. The menu entry and Esc end it, each
// with its own caption; Esc while not digitising does nothing.
TEST_F(LocatorTest, StoppingTheDigitisingErasesTheRubberBand) {
    const auto& st = sections::locator_state();
    const auto a = sections::plan_twips(st, 100, 300), b = sections::plan_twips(st, 900, 300);
    // The band's strip of the plan picture, a few pixels either side of it.
    const QPoint left = pixel(a), right = pixel(b);
    const QRect strip(QPoint(0, left.y() - 4), QPoint(form->Picture_locator_plan->image().width() - 1, left.y() + 4));
    const int red_before = count_in(form->Picture_locator_plan->image(), 0xFF0000, strip);
    const auto press_esc = [&] {
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(form.get(), &esc);
    };
    struct Way {
        bool esc;
        const char* caption;
    };
    for (const Way way : {Way{false, "Digitise New Baseline"}, Way{true, "Digitise Section Baseline"}}) {
        form->menu_digitise_section->trigger();
        form->plan_mouse_down(a[0], a[1], Qt::LeftButton);
        form->plan_mouse_move(b[0], b[1], Qt::NoButton);
        EXPECT_GT(count_in(form->Picture_locator_plan->image(), 0xFF0000, strip), red_before + (right.x() - left.x()));
        if (way.esc)
            press_esc();
        else
            form->menu_digitise_section->trigger();
        EXPECT_FALSE(st.digitising) << way.caption;
        EXPECT_EQ(st.click_state, -1) << way.caption;
        EXPECT_EQ(form->menu_digitise_section->text(), way.caption);
        EXPECT_EQ(count_in(form->Picture_locator_plan->image(), 0xFF0000, strip), red_before) << way.caption;
        EXPECT_FALSE(sections::section_windows().section_defined);
    }
    // Esc while idle leaves the entry and the state alone.
    press_esc();
    EXPECT_FALSE(st.digitising);
    EXPECT_EQ(form->menu_digitise_section->text(), "Digitise Section Baseline");
}

// Drags of the section's handles: in the plan picture the start, the end and
// the whole line; in the side picture the start x, the top (held above the
// bottom) and the whole box. Each rewrites the section and its derived values.
TEST_F(LocatorTest, DraggingAHandleReshapesTheSection) {
    struct Case {
        bool side;
        std::array<double, 2> from, to, moved_to;  // world (x, y) in plan, (x, z) in the side picture
        std::array<double, 6> expect;                // X1, Y1, X2, Y2, Top, Bottom
    };
    const Case cases[] = {
        {false, {200, 500}, {250, 600}, {250, 600}, {250, 600, 800, 500, 0, -200}},     // start
        {false, {800, 500}, {800, 700}, {800, 700}, {200, 500, 800, 700, 0, -200}},     // end
        {false, {350, 500}, {450, 400}, {450, 400}, {300, 400, 900, 400, 0, -200}},     // whole line
        {true, {200, -60}, {150, -60}, {150, -60}, {150, 500, 800, 500, 0, -200}},      // start x
        {true, {650, 0}, {650, -250}, {650, -60}, {200, 500, 800, 500, -60, -200}},    // top, not below the bottom
        {true, {350, -150}, {450, -170}, {450, -170}, {300, 500, 900, 500, -20, -220}}, // whole box
    };
    const auto& st = sections::locator_state();
    for (const Case& c : cases) {
        sections::SectionDefinition& s = sections::section_definition();
        s = sections::SectionDefinition{};
        s.X1 = 200, s.Y1 = 500, s.X2 = 800, s.Y2 = 500, s.Top = 0, s.Bottom = -200;
        sections::derive_baseline(s);
        form->display_locator_form();
        repaints = 0;
        const auto twips = [&](const std::array<double, 2>& w) {
            return c.side ? sections::side_twips(st, w[0], w[1]) : sections::plan_twips(st, w[0], w[1]);
        };
        const auto from = twips(c.from), to = twips(c.to), moved_to = twips(c.moved_to);
        if (c.side) {
            form->side_mouse_down(from[0], from[1], Qt::LeftButton);
            ASSERT_TRUE(st.baseline_drag) << c.from[0] << ", " << c.from[1];
            form->side_mouse_move(to[0], to[1], Qt::LeftButton);
            if (moved_to != to)
                form->side_mouse_move(moved_to[0], moved_to[1], Qt::LeftButton);
            form->side_mouse_up(Qt::LeftButton);
        } else {
            form->plan_mouse_down(from[0], from[1], Qt::LeftButton);
            ASSERT_TRUE(st.baseline_drag) << c.from[0] << ", " << c.from[1];
            form->plan_mouse_move(to[0], to[1], Qt::LeftButton);
            form->plan_mouse_up(Qt::LeftButton);
        }
        EXPECT_FALSE(st.baseline_drag);
        EXPECT_GE(repaints, 1);
        // World to twips and back through the pictures' single-precision scales.
        const double tol = 0.01;
        const std::array<double, 6> got{s.X1, s.Y1, s.X2, s.Y2, s.Top, s.Bottom};
        for (std::size_t k = 0; k < 6; ++k)
            EXPECT_NEAR(got[k], c.expect[k], tol) << "side " << c.side << " from " << c.from[0] << ", " << c.from[1]
                                                  << " field " << k;
        EXPECT_NEAR(s.Length, std::hypot(s.X2 - s.X1, s.Y2 - s.Y1), 1e-9);
        EXPECT_NEAR(s.SectionHeight, s.Top - s.Bottom, 1e-9);
    }
}

TEST_F(LocatorTest, DraggingTheLookAtPointPansTheView) {
    const auto& st = sections::locator_state();
    const auto look = sections::plan_twips(st, 500, 500);
    form->plan_mouse_down(look[0] + 20, look[1], Qt::LeftButton);
    EXPECT_TRUE(view3d::view_interaction().panning);
    const auto to = sections::plan_twips(st, 600, 500);
    form->plan_mouse_move(to[0], to[1], Qt::LeftButton);
    EXPECT_NEAR(view3d::current_view().PanX, -100.0 * view3d::world_display().WorldScale, 5.0);
    EXPECT_EQ(repaints, 1);
    form->plan_mouse_up(Qt::LeftButton);
    EXPECT_FALSE(view3d::view_interaction().panning);
}

// In the side picture only the left button takes the look-at point, and a
// move there carries on only a drag that began there.
TEST_F(LocatorTest, TheSidePictureTakesOnlyItsOwnLeftButtonDrags) {
    const auto& st = sections::locator_state();
    const auto look = sections::side_twips(st, 500, -100);
    form->side_mouse_down(look[0] + 20, look[1], Qt::RightButton);
    EXPECT_FALSE(view3d::view_interaction().panning);
    EXPECT_FALSE(st.look_at_drag);
    form->side_mouse_down(look[0] + 20, look[1], Qt::LeftButton);
    EXPECT_TRUE(view3d::view_interaction().panning);
    form->plan_mouse_up(Qt::LeftButton);

    // A drag of the baseline's start begun in the plan picture.
    sections::SectionDefinition& s = sections::section_definition();
    s.X1 = 200, s.Y1 = 500, s.X2 = 800, s.Y2 = 500, s.Top = 0, s.Bottom = -200;
    sections::derive_baseline(s);
    form->display_locator_form();
    const auto start = sections::plan_twips(st, 200, 500);
    form->plan_mouse_down(start[0], start[1], Qt::LeftButton);
    ASSERT_TRUE(st.baseline_drag);
    const sections::SectionDefinition before = s;
    const auto elsewhere = sections::side_twips(st, 400, -50);
    form->side_mouse_move(elsewhere[0], elsewhere[1], Qt::LeftButton);
    EXPECT_EQ(s.X1, before.X1);
    EXPECT_EQ(s.Y1, before.Y1);
    EXPECT_EQ(s.Top, before.Top);
    EXPECT_EQ(s.Bottom, before.Bottom);
    form->plan_mouse_up(Qt::LeftButton);
}

// A line wholly inside a tall, narrow model whose z lies above its y range
// is clipped to span the locator's window from edge to edge, heading as it
// did; the box takes the model's z range.
TEST_F(LocatorTest, ClippingALineInsideTheModelSpansTheWindow) {
    view3d::world_display().ModelMin = {0, 0, 900};
    view3d::world_display().ModelMax = {100, 1000, 1000};
    form->display_locator_form();
    const auto& st = sections::locator_state();
    auto& s = sections::section_definition();
    s.X1 = 50, s.Y1 = 400, s.X2 = 50, s.Y2 = 600, s.Top = 950, s.Bottom = 920;
    sections::derive_baseline(s);
    form->menu_celip_section_baseline->trigger();
    EXPECT_TRUE(ui->messages().empty());
    EXPECT_NEAR(s.X1, 50, 1e-9);
    EXPECT_NEAR(s.X2, 50, 1e-9);
    EXPECT_NEAR(s.Y1, st.y_min, 1e-6);
    EXPECT_NEAR(s.Y2, st.y_max, 1e-6);
    EXPECT_LE(st.y_min, 0.0);
    EXPECT_GE(st.y_max, 1000.0);
    EXPECT_NEAR(s.LineAzimuth, 0, 1e-9);
    EXPECT_EQ(s.Top, 1000.0);
    EXPECT_EQ(s.Bottom, 900.0);
}

// Resting the pointer on the line (an end or between them) lets a
// double-click open the define-section dialog on the current section (here
// refused: no section is defined yet); off the line, on the look-at point or
// beyond the ends a double-click does nothing. The pointer tells which.
TEST_F(LocatorTest, ADoubleClickOnTheLineEditsTheSection) {
    auto& s = sections::section_definition();
    s.X1 = 200, s.Y1 = 300, s.X2 = 800, s.Y2 = 300, s.Top = 0, s.Bottom = -200;
    sections::derive_baseline(s);
    form->display_locator_form();
    const auto& st = sections::locator_state();
    struct Case {
        double x, y;
        bool edits;
        Qt::CursorShape pointer;
    };
    const Case cases[] = {
        {200, 300, true, Qt::SizeVerCursor},   // the start
        {800, 300, true, Qt::SizeVerCursor},   // the end
        {400, 300, true, Qt::SizeAllCursor},   // along the line
        {400, 450, false, Qt::CrossCursor},    // off the line
        {950, 300, false, Qt::CrossCursor},    // beyond the end
        {500, 500, false, Qt::SizeHorCursor},  // the look-at point
    };
    for (const Case& c : cases) {
        const std::size_t before = ui->messages().size();
        const auto t = sections::plan_twips(st, c.x, c.y);
        form->plan_mouse_move(t[0], t[1], Qt::NoButton);
        EXPECT_EQ(st.over_line, c.edits) << c.x << ", " << c.y;
        EXPECT_EQ(form->Picture_locator_plan->cursor().shape(), c.pointer) << c.x << ", " << c.y;
        form->plan_double_click();
        ASSERT_EQ(ui->messages().size(), before + (c.edits ? 1 : 0)) << c.x << ", " << c.y;
        if (c.edits)
            EXPECT_EQ(ui->messages().back(), "There is no currently defined section data");
    }
}

TEST_F(LocatorTest, ClippingALineOutsideTheModelIsRefused) {
    auto& s = sections::section_definition();
    s.X1 = 2000, s.Y1 = 0, s.X2 = 2000, s.Y2 = 100, s.Top = 0, s.Bottom = -100;
    sections::derive_baseline(s);
    form->menu_celip_section_baseline->trigger();
    EXPECT_EQ(ui->messages().back(), "The current section line does not pass through the model window");
    EXPECT_EQ(s.X1, 2000.0);
}

} // namespace
