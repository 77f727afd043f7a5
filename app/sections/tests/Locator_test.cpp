// The locator window on real widgets: the not-XOR pictures (a redraw leaves them
// as they were), the baseline digitised with two clicks, the look-at drag that
// pans the 3-D view, and the clip refusal.
#include "app/sections/Form_locator.h"

#include "app/items/OpenGL_display_list_items.h"
#include "app/scene/ModelState.h"
#include "app/sections/LocatorGeometry.h"
#include "app/sections/tests/DefineSectionAnswer.h"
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
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace {

// A 10 x 10 magenta background picture, back.png, with its world file: 100
// units a pixel, the first pixel's centre at (0, 950), so x -50..950, y 0..1000.
std::string write_background(const testsupport::TempDir& dir) {
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 255));
    const std::string path = dir.file("back.png");
    EXPECT_TRUE(image.save(QString::fromStdString(path)));
    dir.write("back.pngw", "100\n0\n0\n-100\n0\n950\n");
    return path;
}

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
    // Each picture shows its drawing, pixel for pixel.
    for (sections::LocatorPicture* picture : {form->Picture_locator_plan, form->Picture_locator_section})
        EXPECT_EQ(picture->grab().toImage().convertToFormat(QImage::Format_RGB32), picture->image());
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

// Lines are drawn in their widths: the view vectors, the section's line and
// box and the slab 2 pixels across, the model's extent 1.
TEST_F(LocatorTest, EachLineHasItsWidth) {
    auto& s = sections::section_definition();
    s.X1 = 200, s.Y1 = 300, s.X2 = 800, s.Y2 = 300, s.Top = -20, s.Bottom = -180;
    s.PlanWidth = 200, s.PlanLevel = -100;
    sections::section_windows().plan_open = true;
    sections::derive_baseline(s);
    form->display_locator_form();
    const auto& st = sections::locator_state();
    // The run of `colour` across the line through world point (a, b).
    const auto run = [&](bool side, double a, double b, bool vertical_line, QRgb colour) {
        const QImage& image = (side ? form->Picture_locator_section : form->Picture_locator_plan)->image();
        const QPoint p = pixel(side ? sections::side_twips(st, a, b) : sections::plan_twips(st, a, b));
        const QPoint step = vertical_line ? QPoint(1, 0) : QPoint(0, 1);
        const auto is = [&](QPoint q) { return image.valid(q) && image.pixel(q) == (colour | 0xFF000000u); };
        QPoint first = p - 3 * step;
        while (!is(first) && first != p + 4 * step) first += step;
        int n = 0;
        while (is(first + n * step)) ++n;
        return n;
    };
    struct Case {
        bool side;
        double a, b;
        bool vertical;
        QRgb colour;
        int width;
    };
    const Case cases[] = {
        {false, 350, 300, false, 0xFF0000, 2},   // the section line
        {false, 350, 400, false, 0x00FF00, 2},   // the slab's sides
        {false, 650, 200, false, 0x00FF00, 2},
        {false, 200, 350, true, 0x00FF00, 2},    // the slab's ends
        {false, 800, 250, true, 0x00FF00, 2},
        {false, 500, 100, true, 0x0000FF, 2},    // the view vector
        {false, 0, 700, true, 0x000000, 1},      // the model's extent
        {false, 300, 1000, false, 0x000000, 1},
        {true, 350, -20, false, 0xFF0000, 2},    // the box's top, bottom and ends
        {true, 650, -180, false, 0xFF0000, 2},
        {true, 200, -60, true, 0xFF0000, 2},
        {true, 800, -140, true, 0xFF0000, 2},
        {true, 650, -100, false, 0x00FF00, 2},   // the slab's level
        {true, 500, -50, true, 0x0000FF, 2},     // the view vector
        {true, 100, 0, false, 0x000000, 1},      // the model's extent
        {true, 0, -100, true, 0x000000, 1},
        {true, 900, -200, false, 0x000000, 1},
        {true, 1000, -100, true, 0x000000, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.side, c.a, c.b, c.vertical, c.colour), c.width) << c.side << " " << c.a << ", " << c.b;
}

// A background image is placed by its world file, also one whose first pixel
// lies at x 0.
TEST_F(LocatorTest, ABackgroundImageIsPlacedByItsWorldFile) {
    testsupport::TempDir dir;
    const std::string path = write_background(dir);
    sections::locator_state().background_path = path;
    form->display_locator_form();
    const auto& st = sections::locator_state();
    const QImage& plan = form->Picture_locator_plan->image();
    EXPECT_EQ(plan.pixel(pixel(sections::plan_twips(st, 250, 700))), qRgb(255, 0, 255));
    EXPECT_NE(plan.pixel(pixel(sections::plan_twips(st, 980, 700))), qRgb(255, 0, 255));  // beyond its right edge
    // A world file without a pixel height, or with a line that is no number,
    // places nothing.
    for (const char* text : {"100\n0\n0\n0\n50\n950\n", "100\n0\n0\n-100\nwest\n950\n"}) {
        dir.write("back.pngw", text);
        form->display_locator_form();
        EXPECT_EQ(count(plan, 0xFF00FF), 0) << text;
    }
    // Without "<name>w" the ".wld" beside the image places it, its last line
    // without an end; with neither the image is not placed.
    std::filesystem::remove(dir.file("back.pngw"));
    form->display_locator_form();
    EXPECT_EQ(count(plan, 0xFF00FF), 0);
    dir.write("back.wld", "100\r\n0\r\n0\r\n-100\r\n0\r\n950");
    form->display_locator_form();
    EXPECT_EQ(plan.pixel(pixel(sections::plan_twips(st, 250, 700))), qRgb(255, 0, 255));
    std::filesystem::remove(dir.file("back.wld"));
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
    // A slanted vector (north-east in plan, down to the east at the side): each
    // barb runs from 100 twips back along the vector and 50 across it to the tip.
    const auto barbs_of = [&](const QImage& image, std::array<double, 2> tail, std::array<double, 2> head) {
        const double dx = head[0] - tail[0], dy = head[1] - tail[1], l = std::hypot(dx, dy);
        const double ux = dx / l, uy = dy / l;
        for (const double k : {-1.0, 1.0}) {
            const std::array<double, 2> end{head[0] - 100 * ux - k * 50 * uy, head[1] - 100 * uy + k * 50 * ux};
            EXPECT_GT(count_in(image, 0x0000FF, around(pixel(end))), 0) << k;
            const std::array<double, 2> middle{(end[0] + head[0]) / 2, (end[1] + head[1]) / 2};
            EXPECT_GT(count_in(image, 0x0000FF, around(pixel(middle))), 0) << k;
            // Nothing blue where the barb would end on the vector's other side.
            const std::array<double, 2> wrong{head[0] + 100 * ux - k * 50 * uy, head[1] + 100 * uy + k * 50 * ux};
            EXPECT_EQ(count_in(image, 0x0000FF, around(pixel(wrong))), 0) << k;
        }
    };
    view3d::view_rendering().viewer_world = {200, 300, 300};
    view3d::view_rendering().centre_world = {700, 600, -100};
    form->display_locator_form();
    barbs_of(plan, sections::plan_twips(st, 200, 300), sections::plan_twips(st, 700, 600));
    // At the side, a vector at 45 degrees on screen, so that a barb turned to the
    // wrong side of it cannot land where the other one does.
    const double viewer_z = -100 + 500.0 * st.sx / st.sz;
    view3d::view_rendering().viewer_world = {200, 300, viewer_z};
    form->display_locator_form();
    barbs_of(side, sections::side_twips(st, 200, viewer_z), sections::side_twips(st, 700, -100));
    view3d::view_rendering().viewer_world = {300, -400, 300};
    view3d::view_rendering().centre_world = {300, 700, -100};
    form->display_locator_form();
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
    view3d::view_rendering().viewer_world = {500, -500, -50};
    form->display_locator_form();
    const auto look = sections::plan_twips(st, 500, 500);
    // A press on a pixel's corner, so that the square's pixels lie evenly about it.
    const double tx = std::round(look[0] / 15.0) * 15.0, ty = std::round(look[1] / 15.0) * 15.0;
    const QImage before = form->Picture_locator_plan->image().copy();
    const QImage side_before = form->Picture_locator_section->image().copy();
    form->plan_mouse_down(tx, ty, Qt::LeftButton);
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
    // The changed pixels lie evenly about the press, left and right, above and
    // below: four equal sides, no diagonal.
    const int cx = static_cast<int>(tx / 15.0), cy = static_cast<int>(ty / 15.0);
    int changed = 0;
    for (int j = cy - 5; j < cy + 5; ++j)
        for (int i = cx - 5; i < cx + 5; ++i) {
            const auto differs = [&](int a, int b) { return plan.pixel(a, b) != before.pixel(a, b); };
            changed += differs(i, j);
            EXPECT_EQ(differs(i, j), differs(2 * cx - 1 - i, j)) << i << ", " << j;
            EXPECT_EQ(differs(i, j), differs(i, 2 * cy - 1 - j)) << i << ", " << j;
        }
    EXPECT_GT(changed, 8);
    // The side picture's square sits at the press's x and the viewer's height.
    const QImage& side = form->Picture_locator_section->image();
    const QPoint at = pixel({x, (st.z_max + 50) * st.sz + st.mz});
    EXPECT_GT(count_in(side, 0xFF0000, QRect(at - QPoint(3, 3), at + QPoint(3, 3))), 8);
    form->plan_mouse_up(Qt::LeftButton);
    EXPECT_EQ(side, side_before);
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
    // What the view looks like while the picture is taken.
    struct Seen {
        std::array<double, 3> cursor;
        float scale, pan_x, pan_y, pan_z;
        bool perspective;
    } seen{};
    host.save_view_bmp = [&seen](const std::string& path, std::int32_t& px, std::int32_t& py) {
        const view3d::ViewRecord& v = view3d::current_view();
        seen = {view3d::view_interaction().cursor_display, v.scale, v.PanX, v.PanY, v.PanZ,
                view3d::view_rendering().perspective};
        QImage image(4, 2, QImage::Format_RGB32);
        image.fill(Qt::white);
        px = 4, py = 2;
        return image.save(QString::fromStdString(path), "BMP");
    };
    view3d::current_view().HalfWidth = 62.5f;
    view3d::current_view().HalfHeight = 31.25f;
    view3d::world_display().WorldScale = 0.125f;
    view3d::view_rendering().viewer_world = {500, -500, 300};
    view3d::view_interaction().cursor_display = {5, 6, 7};
    view3d::current_view().scale = 3.0f;
    view3d::current_view().PanX = 4.0f;
    view3d::current_view().PanY = -2.0f;
    view3d::current_view().PanZ = 1.0f;
    view3d::view_rendering().perspective = true;
    form->menu_load_image_Click(1);
    // The picture is taken straight down, unscaled, unpanned, in parallel
    // projection, with the 3-D cursor at the origin; the view comes back after.
    EXPECT_EQ(seen.cursor, (std::array<double, 3>{0, 0, 0}));
    EXPECT_EQ(seen.scale, 1.0f);
    EXPECT_EQ(seen.pan_x, 0.0f);
    EXPECT_EQ(seen.pan_y, 0.0f);
    EXPECT_EQ(seen.pan_z, 0.0f);
    EXPECT_FALSE(seen.perspective);
    EXPECT_EQ(view3d::current_view().scale, 3.0f);
    EXPECT_EQ(view3d::current_view().PanX, 4.0f);
    EXPECT_TRUE(view3d::view_rendering().perspective);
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
    // A move before the first click draws nothing; a band moved twice is
    // drawn only where it ends; other keys than Esc leave the digitising on.
    const auto mid = sections::plan_twips(st, 500, 600);
    for (const Way way : {Way{false, "Digitise New Baseline"}, Way{true, "Digitise Section Baseline"}}) {
        form->menu_digitise_section->trigger();
        const QImage idle = form->Picture_locator_plan->image().copy();
        form->plan_mouse_move(b[0], b[1], Qt::NoButton);
        EXPECT_EQ(form->Picture_locator_plan->image(), idle) << way.caption;
        form->plan_mouse_down(a[0], a[1], Qt::LeftButton);
        form->plan_mouse_move(mid[0], mid[1], Qt::NoButton);
        form->plan_mouse_move(b[0], b[1], Qt::NoButton);
        EXPECT_GT(count_in(form->Picture_locator_plan->image(), 0xFF0000, strip), red_before + (right.x() - left.x()));
        QKeyEvent other(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
        QCoreApplication::sendEvent(form.get(), &other);
        EXPECT_TRUE(st.digitising) << way.caption;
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
    // Ended after the first click but before any move: there is no band to
    // erase, and the picture is as it was.
    const QImage before = form->Picture_locator_plan->image().copy();
    form->menu_digitise_section->trigger();
    form->plan_mouse_down(a[0], a[1], Qt::LeftButton);
    press_esc();
    EXPECT_EQ(form->Picture_locator_plan->image(), before);
}

// Two digitising clicks 9.9 world units apart leave the section as it was,
// end the digitising with its caption and open no section window.
TEST_F(LocatorTest, TwoClicksCloserThanTenUnitsChangeNothing) {
    const auto& st = sections::locator_state();
    form->menu_digitise_section->trigger();
    const auto a = sections::plan_twips(st, 100, 100), b = sections::plan_twips(st, 100, 109.9);
    form->plan_mouse_down(a[0], a[1], Qt::LeftButton);
    form->plan_mouse_down(b[0], b[1], Qt::LeftButton);
    const auto& s = sections::section_definition();
    EXPECT_EQ(s.Length, 0.0);
    EXPECT_EQ(s.X1, 0.0);
    EXPECT_FALSE(sections::section_windows().section_defined);
    EXPECT_FALSE(st.digitising);
    EXPECT_EQ(st.click_state, -1);
    EXPECT_EQ(form->menu_digitise_section->text(), "Digitise Section Baseline");
    EXPECT_EQ(view3d::section_view_window(1), nullptr);
    EXPECT_EQ(repaints, 0);
}

// Drags of the section's handles with the plan window open: in the plan picture
// the start, the end, the whole line and the slab's edge; in the side picture
// the start x, the end x, the top (held above the bottom), the bottom, the
// whole box and the slab level (held inside the box). Each rewrites the
// section and its derived values.
TEST_F(LocatorTest, DraggingAHandleReshapesTheSection) {
    struct Case {
        bool side;
        std::array<double, 2> from, to, moved_to;  // world (x, y) in plan, (x, z) in the side picture
        std::array<double, 8> expect;                // X1, Y1, X2, Y2, Top, Bottom, PlanWidth, PlanLevel
    };
    const Case cases[] = {
        {false, {200, 500}, {250, 600}, {250, 600}, {250, 600, 800, 500, 0, -200, 200, -100}},     // start
        {false, {800, 500}, {800, 700}, {800, 700}, {200, 500, 800, 700, 0, -200, 200, -100}},     // end
        {false, {350, 500}, {450, 400}, {450, 400}, {300, 400, 900, 400, 0, -200, 200, -100}},     // whole line
        {false, {500, 600}, {550, 350}, {550, 350}, {200, 500, 800, 500, 0, -200, 300, -100}},     // slab edge
        {true, {200, -60}, {150, -60}, {150, -60}, {150, 500, 800, 500, 0, -200, 200, -100}},      // start x
        {true, {800, -60}, {900, -40}, {900, -40}, {200, 500, 900, 500, 0, -200, 200, -100}},      // end x
        {true, {650, 0}, {650, -250}, {650, -60}, {200, 500, 800, 500, -60, -200, 200, -100}},    // top, not below the bottom
        {true, {650, -200}, {650, 20}, {650, -150}, {200, 500, 800, 500, 0, -150, 200, -100}},    // bottom, not above the top
        {true, {350, -150}, {450, -170}, {450, -170}, {300, 500, 900, 500, -20, -220, 200, -100}}, // whole box
        {true, {300, -100}, {300, -150}, {300, -250}, {200, 500, 800, 500, 0, -200, 200, -150}},  // slab level, kept in the box
    };
    const auto& st = sections::locator_state();
    sections::section_windows().plan_open = true;
    for (const Case& c : cases) {
        sections::SectionDefinition& s = sections::section_definition();
        s = sections::SectionDefinition{};
        s.X1 = 200, s.Y1 = 500, s.X2 = 800, s.Y2 = 500, s.Top = 0, s.Bottom = -200;
        s.PlanWidth = 200, s.PlanLevel = -100;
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
        const std::array<double, 8> got{s.X1, s.Y1, s.X2, s.Y2, s.Top, s.Bottom, s.PlanWidth, s.PlanLevel};
        for (std::size_t k = 0; k < got.size(); ++k)
            EXPECT_NEAR(got[k], c.expect[k], tol) << "side " << c.side << " from " << c.from[0] << ", " << c.from[1]
                                                  << " field " << k;
        EXPECT_NEAR(s.Length, std::hypot(s.X2 - s.X1, s.Y2 - s.Y1), 1e-9);
        EXPECT_NEAR(s.SectionHeight, s.Top - s.Bottom, 1e-9);
    }
}

TEST_F(LocatorTest, DraggingTheLookAtPointPansTheView) {
    const auto& st = sections::locator_state();
    view3d::world_display().WorldScale = 0.5f;
    view3d::world_display().VerticalExaggeration = 2.0f;
    for (const bool side : {false, true}) {
        view3d::current_view().PanX = 10, view3d::current_view().PanY = 20, view3d::current_view().PanZ = 30;
        repaints = 0;
        const QImage plan_before = form->Picture_locator_plan->image().copy();
        const QImage side_before = form->Picture_locator_section->image().copy();
        // Whole twips, as the mouse gives them (the marker is kept in single precision).
        auto look = side ? sections::side_twips(st, 500, -100) : sections::plan_twips(st, 500, 500);
        look = {std::round(look[0]), std::round(look[1])};
        const auto to = side ? sections::side_twips(st, 600, -60) : sections::plan_twips(st, 600, 540);
        const auto down = [&](double tx, double ty) {
            side ? form->side_mouse_down(tx, ty, Qt::LeftButton) : form->plan_mouse_down(tx, ty, Qt::LeftButton);
        };
        const auto move = [&](bool own, double tx, double ty) {
            (own != side) ? form->plan_mouse_move(tx, ty, Qt::LeftButton)
                          : form->side_mouse_move(tx, ty, Qt::LeftButton);
        };
        down(look[0] + 20, look[1]);
        EXPECT_TRUE(view3d::view_interaction().panning) << side;
        EXPECT_NE((side ? form->Picture_locator_section : form->Picture_locator_plan)->image(),
                  side ? side_before : plan_before) << side;  // the marker
        // The mouse still on the marker: nothing moves, nothing repaints.
        move(true, look[0] + 20, look[1]);
        EXPECT_EQ(repaints, 0) << side;
        EXPECT_EQ(view3d::current_view().PanX, 10.0f) << side;
        // A move in the other picture.
        const auto other = side ? sections::plan_twips(st, 700, 700) : sections::side_twips(st, 700, -150);
        move(false, other[0], other[1]);
        EXPECT_EQ(repaints, 0) << side;
        EXPECT_EQ(view3d::current_view().PanX, 10.0f) << side;
        move(true, to[0], to[1]);
        EXPECT_EQ(repaints, 1) << side;
        // The pan follows the mouse's world position less the look-at point's
        // at the press: 100 east and 40 north or up.
        const double dx = 100.0;
        EXPECT_NEAR(view3d::current_view().PanX, 10 - dx * 0.5, 0.01) << side;
        EXPECT_NEAR(view3d::current_view().PanY, side ? 20.0 : 20 - 40 * 0.5, 0.01) << side;
        EXPECT_NEAR(view3d::current_view().PanZ, side ? 30 - 40 * 0.5 : 30.0, 0.01) << side;
        side ? form->side_mouse_up(Qt::LeftButton) : form->plan_mouse_up(Qt::LeftButton);
        EXPECT_FALSE(view3d::view_interaction().panning) << side;
        EXPECT_FALSE(st.look_at_drag) << side;
        EXPECT_EQ(form->Picture_locator_plan->image(), plan_before) << side;
        EXPECT_EQ(form->Picture_locator_section->image(), side_before) << side;
        // The release forgets the marker: a later press that takes nothing
        // draws no square again.
        side ? form->side_mouse_down(30, 30, Qt::LeftButton) : form->plan_mouse_down(30, 30, Qt::LeftButton);
        side ? form->side_mouse_up(Qt::LeftButton) : form->plan_mouse_up(Qt::LeftButton);
        EXPECT_EQ(form->Picture_locator_plan->image(), plan_before) << side;
        EXPECT_EQ(form->Picture_locator_section->image(), side_before) << side;
    }
}

// A press exactly 50 twips from the look-at point takes it, 50.1 twips does
// not; the pointer tells the same.
TEST_F(LocatorTest, TheLookAtPointIsTakenWithinFiftyTwips) {
    const auto& st = sections::locator_state();
    const auto look = sections::plan_twips(st, 500, 500);
    for (const auto& [off, takes] : {std::pair{50.0, true}, {50.1, false}}) {
        form->plan_mouse_move(look[0], look[1] + off, Qt::NoButton);
        EXPECT_EQ(form->Picture_locator_plan->cursor().shape(), takes ? Qt::SizeHorCursor : Qt::CrossCursor) << off;
        form->plan_mouse_down(look[0], look[1] + off, Qt::LeftButton);
        EXPECT_EQ(st.look_at_drag, takes) << off;
        EXPECT_EQ(view3d::view_interaction().panning, takes) << off;
        form->plan_mouse_up(Qt::LeftButton);
        const auto side_look = sections::side_twips(st, 500, -100);
        form->side_mouse_down(side_look[0] - off, side_look[1], Qt::LeftButton);
        EXPECT_EQ(st.look_at_drag, takes) << off;
        EXPECT_EQ(st.drag_source, takes ? 1 : -1) << off;
        form->side_mouse_up(Qt::LeftButton);
    }
}

// In either picture only the left button takes the look-at point, only its
// release ends the drag, and a move without it carries nothing on; a move in
// the side picture carries on only a drag that began there.
TEST_F(LocatorTest, TheSidePictureTakesOnlyItsOwnLeftButtonDrags) {
    const auto& st = sections::locator_state();
    for (const bool side : {false, true}) {
        const auto look = side ? sections::side_twips(st, 500, -100) : sections::plan_twips(st, 500, 500);
        const auto to = side ? sections::side_twips(st, 700, -50) : sections::plan_twips(st, 700, 600);
        const auto down = [&](Qt::MouseButton b) {
            side ? form->side_mouse_down(look[0] + 20, look[1], b) : form->plan_mouse_down(look[0] + 20, look[1], b);
        };
        const auto up = [&](Qt::MouseButton b) { side ? form->side_mouse_up(b) : form->plan_mouse_up(b); };
        down(Qt::RightButton);
        EXPECT_FALSE(view3d::view_interaction().panning) << side;
        EXPECT_FALSE(st.look_at_drag) << side;
        down(Qt::LeftButton);
        EXPECT_TRUE(view3d::view_interaction().panning) << side;
        up(Qt::RightButton);
        EXPECT_TRUE(st.look_at_drag) << side;
        side ? form->side_mouse_move(to[0], to[1], Qt::RightButton) : form->plan_mouse_move(to[0], to[1], Qt::RightButton);
        EXPECT_EQ(view3d::current_view().PanX, 0.0f) << side;
        EXPECT_EQ(repaints, 0) << side;
        up(Qt::LeftButton);
        EXPECT_FALSE(st.look_at_drag) << side;
        EXPECT_FALSE(view3d::view_interaction().panning) << side;
    }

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
    EXPECT_FALSE(st.baseline_drag);
    // The release forgets the marker: a later press that takes nothing draws no
    // square again.
    const QImage plan_after = form->Picture_locator_plan->image().copy();
    const QImage side_after = form->Picture_locator_section->image().copy();
    form->plan_mouse_down(30, 30, Qt::LeftButton);
    form->plan_mouse_up(Qt::LeftButton);
    EXPECT_EQ(form->Picture_locator_plan->image(), plan_after);
    EXPECT_EQ(form->Picture_locator_section->image(), side_after);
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
    s.PlanWidth = 200;
    sections::section_windows().plan_open = true;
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
        {500, 400, false, Qt::SizeAllCursor},  // the plan slab's edge
        {950, 400, false, Qt::CrossCursor},    // the edge's line beyond the end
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

// Over the side picture the pointer tells what a press would take: the
// look-at point, an end, the top, the bottom or the slab level, the box; the
// crosshair outside the box and without a section.
TEST_F(LocatorTest, ThePointerOverTheSidePictureTellsTheHandle) {
    const auto& st = sections::locator_state();
    const auto pointer_at = [&](double x, double z) {
        const auto t = sections::side_twips(st, x, z);
        form->side_mouse_move(t[0], t[1], Qt::NoButton);
        return form->Picture_locator_section->cursor().shape();
    };
    EXPECT_EQ(pointer_at(400, -50), Qt::CrossCursor);
    EXPECT_EQ(pointer_at(500, -100), Qt::SizeFDiagCursor);
    auto& s = sections::section_definition();
    s.X1 = 200, s.Y1 = 300, s.X2 = 800, s.Y2 = 300, s.Top = 0, s.Bottom = -200;
    s.PlanLevel = -100;
    sections::section_windows().plan_open = true;
    sections::derive_baseline(s);
    form->display_locator_form();
    const struct {
        double x, z;
        Qt::CursorShape pointer;
    } cases[] = {
        {500, -100, Qt::SizeFDiagCursor}, {200, -50, Qt::SizeHorCursor}, {800, -150, Qt::SizeHorCursor},
        {400, 0, Qt::SizeVerCursor},      {400, -200, Qt::SizeVerCursor}, {300, -100, Qt::SizeVerCursor},
        {400, -50, Qt::SizeAllCursor},    {900, -100, Qt::CrossCursor},  {400, 20, Qt::CrossCursor},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pointer_at(c.x, c.z), c.pointer) << c.x << ", " << c.z;
}

TEST_F(LocatorTest, ClippingALineOutsideTheModelIsRefused) {
    auto& s = sections::section_definition();
    s.X1 = 2000, s.Y1 = 0, s.X2 = 2000, s.Y2 = 100, s.Top = 0, s.Bottom = -100;
    sections::derive_baseline(s);
    form->menu_celip_section_baseline->trigger();
    EXPECT_EQ(ui->messages().back(), "The current section line does not pass through the model window");
    EXPECT_EQ(s.X1, 2000.0);
}

// With the 3-D cursor shown, a green crosshair runs across both pictures
// through the cursor (x and y in plan, x and z at the side); a new cursor
// position erases the old crosshair. Without the cursor nothing is green.
TEST_F(LocatorTest, TheCursorCrosshairFollowsTheThreeDCursor) {
    const auto& st = sections::locator_state();
    const QImage& plan = form->Picture_locator_plan->image();
    const QImage& side = form->Picture_locator_section->image();
    EXPECT_EQ(count(plan, 0x00FF00) + count(side, 0x00FF00), 0);
    auto& vi = view3d::view_interaction();
    vi.crosshair_on = true;
    const auto row = [](const QImage& image, double ty) {
        const int y = static_cast<int>(ty / 15.0);
        return count_in(image, 0x00FF00, QRect(0, y - 1, image.width(), 3));
    };
    const auto column = [](const QImage& image, double tx) {
        const int x = static_cast<int>(tx / 15.0);
        return count_in(image, 0x00FF00, QRect(x - 1, 0, 3, image.height()));
    };
    const std::array<std::array<double, 3>, 2> places{{{300, 700, -150}, {600, 200, -50}}};
    for (std::size_t k = 0; k < places.size(); ++k) {
        vi.cursor_world = places[k];
        if (k == 0)
            form->display_locator_form();
        else
            form->display_current_view_cursor();
        const auto& c = places[k];
        const auto p = sections::plan_twips(st, c[0], c[1]);
        const auto q = sections::side_twips(st, c[0], c[2]);
        // All but the few pixels where it crosses the extent and the view vector.
        EXPECT_GT(row(plan, p[1]), plan.width() - 12) << k;
        EXPECT_GT(column(plan, p[0]), plan.height() - 12) << k;
        EXPECT_GT(row(side, q[1]), side.width() - 12) << k;
        EXPECT_GT(column(side, q[0]), side.height() - 12) << k;
        if (k == 1) {
            const auto& o = places[0];
            const auto op = sections::plan_twips(st, o[0], o[1]);
            const auto oq = sections::side_twips(st, o[0], o[2]);
            EXPECT_LT(row(plan, op[1]), 8);
            EXPECT_LT(column(plan, op[0]), 8);
            EXPECT_LT(row(side, oq[1]), 8);
            EXPECT_LT(column(side, oq[0]), 8);
        }
    }
    // Drawn again at the same place, the crosshair stays: it is erased and drawn.
    const QImage drawn = plan.copy();
    form->display_current_view_cursor();
    EXPECT_EQ(plan, drawn);
}

// A vector of 100 twips or less on screen has no head; a longer one has its
// two barbs, in both pictures.
TEST_F(LocatorTest, AShortViewVectorHasNoHead) {
    const auto& st = sections::locator_state();
    const QImage& plan = form->Picture_locator_plan->image();
    const QImage& side = form->Picture_locator_section->image();
    const auto around = [](QPoint p) { return QRect(p - QPoint(1, 1), p + QPoint(1, 1)); };
    for (const auto& [twips, head] : {std::pair{96.0, false}, {110.0, true}}) {
        // The viewer due south of and above the look-at point by `twips` on screen.
        view3d::view_rendering().viewer_world = {500, 500 - twips / st.sy, -100 + twips / st.sz};
        view3d::view_rendering().centre_world = {500, 500, -100};
        form->display_locator_form();
        const auto tip = sections::plan_twips(st, 500, 500);
        const auto side_tip = sections::side_twips(st, 500, -100);
        for (const double across : {-50.0, 50.0}) {
            EXPECT_EQ(count_in(plan, 0x0000FF, around(pixel({tip[0] + across, tip[1] + 100}))) > 0, head)
                << twips << " " << across;
            EXPECT_EQ(count_in(side, 0x0000FF, around(pixel({side_tip[0] + across, side_tip[1] - 100}))) > 0, head)
                << twips << " " << across;
        }
    }
}

// "Load image" offers the background path under its title; a chosen image
// becomes the background, a cancelled dialog changes nothing.
TEST_F(LocatorTest, LoadImageSetsTheBackground) {
    testsupport::TempDir dir;
    const std::string path = write_background(dir);
    auto& st = sections::locator_state();
    st.background_path = "old.png";
    const QImage before = form->Picture_locator_plan->image().copy();
    form->menu_load_image->trigger();  // unplanned: cancelled
    EXPECT_EQ(st.background_path, "old.png");
    EXPECT_EQ(form->Picture_locator_plan->image(), before);
    ui->plan_open_file(platform::chosen(path));
    form->menu_load_image->trigger();
    ASSERT_EQ(ui->calls.size(), 2u);
    EXPECT_EQ(ui->calls[1].kind, platform::ScriptedUiServices::Kind::OpenFile);
    EXPECT_EQ(ui->calls[1].title, "Select Image File");
    EXPECT_EQ(ui->calls[1].file.initial_name, "old.png");
    EXPECT_FALSE(ui->calls[1].file.multi_select);
    EXPECT_EQ(st.background_path, path);
    EXPECT_EQ(form->Picture_locator_plan->image().pixel(pixel(sections::plan_twips(st, 250, 700))), qRgb(255, 0, 255));
    st.background_path.clear();
}

// The snapshot is named after the model file; while the view is written it is
// seen from straight above, orthographic, on white, without frame and labels,
// from the default distance; afterwards everything is as it was. A bitmap that
// cannot be written leaves the background and the files alone.
TEST_F(LocatorTest, TheSnapshotViewIsPlainAndIsPutBack) {
    testsupport::TempDir dir;
    const std::filesystem::path was = std::filesystem::current_path();
    std::filesystem::current_path(dir.file(""));
    OpenGL_display_list::init_graphics_list(1);
    auto& items = OpenGL_display_list::item_list();
    ASSERT_GT(items.size(), 2u);
    struct Back {
        std::filesystem::path to;
        ~Back() {
            std::filesystem::current_path(to);
            modelfiles::model_file_state().current_model_path.clear();
            sections::locator_state().background_path.clear();
        }
    } back{was};
    items[1].Show = -1, items[2].Show = -1;
    modelfiles::model_file_state().current_model_path = dir.file("Basin.omf");
    auto& view = view3d::current_view();
    view.scale = 3, view.Distance = 77, view.PanX = 5, view.PanY = 6, view.PanZ = 7;
    view.Rotation = {0.5, 0.5, 0.5, 0.5};
    auto& vr = view3d::view_rendering();
    vr.perspective = true, vr.black_background = true;
    auto& host = sections::sections_host();
    host.default_view_distance = [] { return 40.0f; };
    int now = 0;
    host.repaint_now = [&] { ++now; };
    struct Seen {
        float scale, distance, pan[3];
        std::array<double, 4> rotation;
        bool perspective, black;
        std::int16_t frame, labels;
    } seen{};
    bool writes = true;
    host.save_view_bmp = [&](const std::string& path, std::int32_t& px, std::int32_t& py) {
        const auto& v = view3d::current_view();
        seen = {v.scale, v.Distance, {v.PanX, v.PanY, v.PanZ}, v.Rotation, vr.perspective, vr.black_background,
                items[1].Show, items[2].Show};
        if (!writes)
            return false;
        QImage image(4, 2, QImage::Format_RGB32);
        image.fill(Qt::white);
        px = 4, py = 2;
        return image.save(QString::fromStdString(path), "BMP");
    };
    form->menu_load_image_Click(1);
    EXPECT_EQ(seen.scale, 1.0f);
    EXPECT_EQ(seen.distance, 40.0f);
    EXPECT_EQ(seen.pan[0], 0.0f);
    EXPECT_EQ(seen.pan[1], 0.0f);
    EXPECT_EQ(seen.pan[2], 0.0f);
    EXPECT_EQ(seen.rotation, (std::array<double, 4>{0, 0, 0, 1}));
    EXPECT_FALSE(seen.perspective);
    EXPECT_FALSE(seen.black);
    EXPECT_EQ(seen.frame, 0);
    EXPECT_EQ(seen.labels, 0);
    EXPECT_EQ(now, 2);  // the plain view, then the view put back
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.file("Basin_plan.bmp")));
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.file("Basin_plan.bmpw")));
    EXPECT_EQ(sections::locator_state().background_path, "Basin_plan.bmp");
    EXPECT_EQ(view.scale, 3.0f);
    EXPECT_EQ(view.Distance, 77.0f);
    EXPECT_EQ(view.PanY, 6.0f);
    EXPECT_EQ(view.Rotation, (std::array<double, 4>{0.5, 0.5, 0.5, 0.5}));
    EXPECT_TRUE(vr.perspective);
    EXPECT_TRUE(vr.black_background);
    EXPECT_EQ(items[1].Show, -1);
    EXPECT_EQ(items[2].Show, -1);

    writes = false;
    modelfiles::model_file_state().current_model_path = dir.file("Other.omf");
    now = 0;
    form->menu_load_image_Click(1);
    EXPECT_FALSE(std::filesystem::exists(dir.file("Other_plan.bmpw")));
    EXPECT_EQ(sections::locator_state().background_path, "Basin_plan.bmp");
    EXPECT_EQ(now, 2);  // the view put back is shown again
    EXPECT_EQ(view.Distance, 77.0f);
    EXPECT_TRUE(vr.black_background);
    EXPECT_EQ(items[1].Show, -1);
    EXPECT_TRUE(ui->messages().empty());
}

// Real mouse events on the plan picture arrive in twips: a press on the
// look-at point, a drag with the left button held and its release pan the
// view; a double-click on the line asks for the section's dialog.
TEST_F(LocatorTest, MouseEventsOnThePictureArriveInTwips) {
    const auto& st = sections::locator_state();
    QWidget* picture = form->Picture_locator_plan;
    const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(at), picture->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(picture, &e);
    };
    const QPoint look = pixel(sections::plan_twips(st, 500, 500));
    send(QEvent::MouseButtonPress, look, Qt::LeftButton, Qt::LeftButton);
    ASSERT_TRUE(st.look_at_drag);
    EXPECT_EQ(st.marker_x, look.x() * 15.0f);
    EXPECT_EQ(st.marker_plan_y, look.y() * 15.0f);
    const QPoint to = look + QPoint(40, 0);
    send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(st.marker_x, to.x() * 15.0f);
    EXPECT_NEAR(view3d::current_view().PanX, -(sections::world_x(st, to.x() * 15.0) - 500.0), 0.01);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(st.look_at_drag);

    auto& s = sections::section_definition();
    s.X1 = 200, s.Y1 = 300, s.X2 = 800, s.Y2 = 300, s.Top = 0, s.Bottom = -200;
    sections::derive_baseline(s);
    form->display_locator_form();
    const QPoint on_line = pixel(sections::plan_twips(st, 400, 300));
    send(QEvent::MouseMove, on_line, Qt::NoButton, Qt::NoButton);
    send(QEvent::MouseButtonDblClick, on_line, Qt::LeftButton, Qt::LeftButton);
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages().back(), "There is no currently defined section data");
}

// "Edit Current Baseline" on a defined section opens its dialog; done, the
// view is repainted on the timer; cancelled, it is not. "Clip Baseline to
// Model" without a section line does nothing at all.
TEST_F(LocatorTest, EditingTheBaselineRepaintsOnlyWhenDone) {
    auto& s = sections::section_definition();
    s.X1 = 200, s.Y1 = 300, s.X2 = 800, s.Y2 = 300, s.Top = 0, s.Bottom = -200;
    sections::derive_baseline(s);
    sections::section_windows().section_defined = true;
    form->menu_digitise_section->trigger();
    testsupport::when_modal_opens<sections::Form_define_section>(
        [](sections::Form_define_section& d) { d.Command_cancel->click(); }, "the define-section dialog");
    form->menu_edit_section_baseline->trigger();
    EXPECT_EQ(repaints, 0);
    EXPECT_FALSE(sections::locator_state().digitising);
    EXPECT_EQ(form->menu_digitise_section->text(), "Digitise New Baseline");
    sectionstest::answer_define_section();
    form->menu_edit_section_baseline->trigger();
    EXPECT_EQ(repaints, 1);

    s = sections::SectionDefinition{};
    repaints = 0;
    const std::size_t messages = ui->messages().size();
    const QImage before = form->Picture_locator_plan->image().copy();
    form->menu_celip_section_baseline->trigger();
    EXPECT_EQ(ui->messages().size(), messages);
    EXPECT_EQ(repaints, 0);
    EXPECT_EQ(s.Length, 0.0);
    EXPECT_EQ(form->Picture_locator_plan->image(), before);
}

// "On Top" toggles the window's place above other windows.
TEST_F(LocatorTest, OnTopToggles) {
    form->show();
    EXPECT_TRUE(form->menu_on_top->isChecked());
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    form->menu_on_top->trigger();
    EXPECT_FALSE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(sections::locator_state().on_top);
    EXPECT_TRUE(form->isVisible());
    form->menu_on_top->trigger();
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(form->isVisible());
}

} // namespace
