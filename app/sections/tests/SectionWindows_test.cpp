// The section, plan and slave-section windows from the running main window under
// Xvfb: View > Define Section Window > New asks for the section and opens the
// section window, its buttons the plan and slave windows; they paint the model
// the main view holds with the display lists the main view compiled, lay
// themselves out for the section, zoom, pan, step, and save their pictures. The
// screen's picture is kept for a person to look at.
#include "app/view3d/tests/View3dWindowFixture.h"

#include "app/mainwindow/frmOpenGL.h"
#include "app/scene/SceneDrawState.h"
#include "app/scene/SectionState.h"
#include "app/sections/Form_define_section.h"
#include "app/sections/tests/DefineSectionAnswer.h"
#include "app/view3d/OpenGLView.h"
#include "app/view3d/OpenGL_section_paint.h"
#include "app/view3d/OpenGL_view_reset.h"
#include "app/view3d/SectionImageOutput.h"
#include "app/view3d/SectionView.h"
#include "base/BasicNumbers.h"
#include "platform/ScriptedUiServices.h"
#include "app/sections/Form_plan.h"
#include "app/sections/Form_section_digitise.h"
#include "app/sections/Form_section.h"
#include "app/sections/Form_slave_section.h"
#include "app/sections/SectionWindowParts.h"
#include "app/sections/SectionWindowGeometry.h"
#include "app/view3d/ViewInteraction.h"
#include "testsupport/ClipboardImage.h"
#include "testsupport/ModalDialogDriver.h"
#include "testsupport/TempDir.h"
#include "app/graphics/tests/TestPictures.h"
#include "testsupport/OracleCommand.h"

#include <QAction>
#include <QClipboard>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScrollBar>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <algorithm>

namespace {

// A window of 700 by 500 at the screen's top left corner.
class SectionWindowTest : public view3dtest::View3dWindowFixture {
protected:
    SectionWindowTest() : View3dWindowFixture({700, 500, true}) {}

    void SetUp() override {
        fresh_state();
        sections::reset_section_state();
        open_window();
        if (HasFatalFailure()) return;
        first_paint();
    }
    void TearDown() override {
        view3d::close_section_view_windows();
        close_window();
        sections::reset_section_state();
        release_scene();
    }

    // An upright red square on the line y = 0 (x -15..-5, z -5..5) and a flat
    // yellow one north of it (x 5..15, y 5..15, z 0).
    void make_model() override {
        mesh_item(5, "Upright", 0, {{-15, 0, -5, -5, 0, -5, -5, 0, 5, -15, 0, 5}, {0, 1, 2, 0, 2, 3},
                                    {0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0}, {}},
                  {1, 0, 0});
        mesh_item(6, "Flat", 0, view3dtest::square(10, 10, 5), {1, 1, 0});
        view3d::WorldDisplay& w = view3d::world_display();
        w.ModelMin = {-20, -20, -5};
        w.ModelMax = {20, 20, 5};
    }
    // Lets the windows' deferred layouts and the window system's resizes finish.
    static void settle() { QTest::qWait(400); }
    static std::array<int, 3> rgb(const QImage& image, double across, double down) {
        const QColor c = image.pixelColor(static_cast<int>(across * image.width()), static_cast<int>(down * image.height()));
        return {c.red(), c.green(), c.blue()};
    }
};

TEST_F(SectionWindowTest, TheViewMenuOpensTheSectionWindowAndItsButtonsThePlanAndSlave) {
    auto* menu = form->findChild<QMenu*>("menu_view_section_start");
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 4);
    EXPECT_EQ(menu->actions()[0]->text(), "New");
    EXPECT_EQ(menu->actions()[2]->text(), "From oblique baseline");

    // "From oblique baseline" always refuses.
    menu->actions()[2]->trigger();
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0], "There is no currently defined oblique baseline");
    EXPECT_EQ(sections::section_window(), nullptr);

    sectionstest::answer_define_section();
    menu->actions()[0]->trigger();
    sections::Form_section* section = sections::section_window();
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->windowTitle(), "Section display");
    section->move(710, 0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(section));
    // The toolbar's keys and tips as stored (the zoom tips swapped).
    ASSERT_NE(section->Toolbar_buttons, nullptr);
    EXPECT_EQ(section->buttons[sections::Form_section::kButtonZoomOut]->toolTip(), "Click to zoom in");
    EXPECT_EQ(section->buttons[sections::Form_section::kButtonZoomIn]->toolTip(), "Click to zoom out");
    EXPECT_TRUE(section->buttons[sections::Form_section::kButtonSelect]->isChecked());
    // The boxes show the section: left 20, right 25, step, V:H 1, zoom 1, clip 0.
    EXPECT_EQ(section->Text_section_left->text(), "20");
    EXPECT_EQ(section->Text_section_right->text(), "25");
    EXPECT_EQ(section->Text_section_stretch->text(), "1.000");
    EXPECT_EQ(section->Text_section_zoom->text(), "1.000");
    EXPECT_EQ(section->Text_section_clip->text(), "0.000");
    EXPECT_FALSE(section->HScroll_pan->isVisible());
    // The two toolbars, the drawing area and the coordinate bar stand one on the
    // other without gaps.
    EXPECT_EQ(section->Toolbar_section->y(), section->Toolbar_buttons->geometry().bottom() + 1);
    EXPECT_EQ(section->view()->y(), section->Toolbar_section->geometry().bottom() + 1);
    EXPECT_EQ(section->StatusBar_coords->y(), section->view()->geometry().bottom() + 1);

    section->buttons[sections::Form_section::kButtonShowPlan]->trigger();
    sections::Form_plan* plan = sections::plan_window();
    ASSERT_NE(plan, nullptr);
    // "Show Plan" is a plain button, not one of the mode buttons that stay pressed.
    EXPECT_FALSE(section->buttons[sections::Form_section::kButtonShowPlan]->isChecked());
    EXPECT_TRUE(section->buttons[sections::Form_section::kButtonSelect]->isChecked());
    EXPECT_EQ(plan->windowTitle(), "Plan display");
    plan->move(710, 450);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(plan));
    // The plan is as wide as the section's drawing area.
    settle();
    EXPECT_TRUE(QTest::qWaitFor([&] { return plan->view()->width() == section->view()->width(); }, 3000))
        << plan->view()->width() << " " << section->view()->width();
    form->OpenGL_view->update();
    // Both windows draw the model once the lists they share are ready.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return rgb(section->view()->grabFramebuffer(), 0.25, 0.5) == std::array<int, 3>{255, 0, 0} &&
                   rgb(plan->view()->grabFramebuffer(), 0.75, 0.25) == std::array<int, 3>{255, 255, 0};
        },
        10000));

    // Section: x -20..20 across, z -20..20 up; the red square stands left of
    // the middle and the flat yellow one is seen edge on.
    const QImage cut = section->view()->grabFramebuffer();
    EXPECT_TRUE(graphics_test::save_picture(cut, "view3d_section_window_from_menu.png"));
    EXPECT_EQ(rgb(cut, 0.25, 0.5), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(rgb(cut, 0.75, 0.45), (std::array<int, 3>{0, 0, 0}));
    // A square section of V:H 1 gets a square drawing area.
    EXPECT_NEAR(section->view()->width(), section->view()->height(), 2) << section->view()->width();
    // Plan: x across, y -20..20 up (north at the top).
    const QImage above = plan->view()->grabFramebuffer();
    EXPECT_TRUE(graphics_test::save_picture(above, "view3d_plan_window_from_menu.png"));
    EXPECT_EQ(rgb(above, 0.75, 0.25), (std::array<int, 3>{255, 255, 0}));
    EXPECT_EQ(rgb(above, 0.75, 0.75), (std::array<int, 3>{0, 0, 0}));

    // The slave window takes the section's drawing size.
    section->buttons[sections::Form_section::kButtonSlaveSection]->trigger();
    sections::Form_slave_section* slave = sections::slave_section_window();
    ASSERT_NE(slave, nullptr);
    EXPECT_EQ(slave->windowTitle(), "Section display");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(slave));
    settle();
    EXPECT_TRUE(QTest::qWaitFor([&] { return slave->view()->size() == section->view()->size(); }, 3000))
        << slave->view()->width() << "x" << slave->view()->height() << " against " << section->view()->width() << "x"
        << section->view()->height();
    EXPECT_EQ(slave->Text_section_step->text(), "50");

    // The main view still paints its own scene with the lists it shares.
    const QImage main_view = form->OpenGL_view->grabFramebuffer();
    EXPECT_TRUE(graphics_test::save_picture(main_view, "view3d_main_view_beside_sections.png"));
    int yellow = 0;
    for (int y = 0; y < main_view.height(); ++y)
        for (int x = 0; x < main_view.width(); ++x) yellow += main_view.pixelColor(x, y) == QColor(255, 255, 0);
    EXPECT_GT(yellow, 100);
    EXPECT_TRUE(graphics_test::save_picture(form->grab().toImage(), "view3d_main_window_beside_sections.png"));
    EXPECT_TRUE(graphics_test::save_picture(section->grab().toImage(), "sections_section_window.png"));
    EXPECT_TRUE(graphics_test::save_picture(plan->grab().toImage(), "sections_plan_window.png"));

    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(graphics_test::save_picture(screen->grabWindow(0).toImage(), "view3d_section_windows_screen.png"));

    // Closing the section window closes its companions and unchecks "Section".
    section->close();
    QApplication::processEvents();
    EXPECT_EQ(sections::section_window(), nullptr);
    EXPECT_EQ(sections::plan_window(), nullptr);
    EXPECT_EQ(sections::slave_section_window(), nullptr);
    EXPECT_FALSE(sections::section_windows().section_open);
    EXPECT_FALSE(sections::section_windows().plan_open);
    auto* item = form->findChild<QAction*>("menu_view_section");
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->isChecked());
}

// The mouse in the section window: the status bar shows the model position under
// it, Zoom In by a rectangle zooms to it and returns to Select, the pan bars
// appear, Pan drags, a typed zoom below 1 shows the whole box again, Page Down
// steps the line towards the viewer, and the plan and slave windows follow.
// The section and plan windows' number boxes: a box's number becomes its field
// only when it is a number the field takes and differs from it by 0.1 or more;
// nothing is taken while the program fills the boxes.
TEST_F(SectionWindowTest, NumberBoxesTakeOnlyWhatTheirFieldsAccept) {
    sectionstest::answer_define_section();
    form->findChild<QMenu*>("menu_view_section_start")->actions()[0]->trigger();
    sections::Form_section* section = sections::section_window();
    ASSERT_NE(section, nullptr);
    sections::Form_plan* plan = sections::show_plan_window();
    ASSERT_NE(plan, nullptr);
    sections::SectionDefinition& sd = sections::section_definition();
    struct Box {
        const char* name;
        QLineEdit* box;
        double* field;
        bool negative_taken; // a value below 0 is a level, not a thickness
        double least;        // above 0: the box takes only values over 0.1 (a step)
    };
    const Box boxes[] = {
        {"section left", section->Text_section_left, &sd.LeftThickness, false, 0.0},
        {"section right", section->Text_section_right, &sd.RightThickness, false, 0.0},
        {"section step", section->Text_section_step, &sd.SectionStep, false, 0.2},
        {"plan depth", plan->Text_plan_depth, &sd.PlanLevel, true, 0.0},
        {"plan up", plan->Text_plan_up, &sd.PlanUp, false, 0.0},
        {"plan down", plan->Text_plan_down, &sd.PlanDown, false, 0.0},
        {"plan step", plan->Text_plan_step, &sd.PlanStep, false, 0.2},
    };
    for (const Box& b : boxes) {
        SCOPED_TRACE(b.name);
        *b.field = 10.0;
        b.box->setText("12.5");
        EXPECT_EQ(*b.field, 12.5);
        b.box->setText("12.55"); // within 0.1 of the field
        EXPECT_EQ(*b.field, 12.5);
        b.box->setText("12.75");
        EXPECT_NEAR(*b.field, 12.75, 1e-12);
        b.box->setText("abc");
        EXPECT_NEAR(*b.field, 12.75, 1e-12);
        b.box->setText("-3");
        EXPECT_EQ(*b.field, b.negative_taken ? -3.0 : 12.75);
        *b.field = 10.0;
        b.box->setText("0");
        EXPECT_EQ(*b.field, b.least > 0.0 ? 10.0 : 0.0);
        *b.field = 0.0;
        b.box->setText("0.1"); // 0.1 away exactly; a step must be over 0.1
        EXPECT_EQ(*b.field, b.least > 0.0 ? 0.0 : 0.1);
        {
            const program::FillingScope quiet;
            b.box->setText("30");
        }
        EXPECT_EQ(*b.field, b.least > 0.0 ? 0.0 : 0.1);
    }

    // The slave window's "Offset" takes any number (below 0 too) that differs from
    // the offset by 0.1 or more.
    sections::Form_slave_section* slave = sections::show_slave_section_window();
    ASSERT_NE(slave, nullptr);
    struct Offset {
        float before;
        const char* typed;
        float after;
    };
    const Offset offsets[] = {{0.0f, "0.1", 0.1f},  {10.0f, "-10", -10.0f}, {50.0f, "50.05", 50.0f},
                              {50.0f, "49.95", 50.0f}, {50.0f, "abc", 50.0f},  {50.0f, "62.5", 62.5f}};
    for (const Offset& o : offsets) {
        sd.SlaveOffset = o.before;
        slave->Text_section_step->setText(o.typed);
        EXPECT_EQ(sd.SlaveOffset, o.after) << o.before << " then " << o.typed;
    }
}

// The "Display" menu: "Section plane" toggles its check mark and the plane flag;
// "Slave Section" and "Plan View" open their window (checked) or close it
// (unchecked). The "Clip" box takes a value of 0 or more that differs by 0.01.
// "Start Digitising" asks before switching modes with data present: No keeps the
// points and the mode, Yes clears the whole set and opens the digitising window.
TEST_F(SectionWindowTest, TheDisplayAndDigitiseMenusSwitchThePlaneCompanionsAndModes) {
    sectionstest::answer_define_section();
    form->findChild<QMenu*>("menu_view_section_start")->actions()[0]->trigger();
    sections::Form_section* section = sections::section_window();
    ASSERT_NE(section, nullptr);
    sections::SectionDefinition& sd = sections::section_definition();

    QAction* plane = section->menu_display_section[0];
    const bool shown = plane->isChecked();
    plane->trigger();
    EXPECT_EQ(plane->isChecked(), !shown);
    EXPECT_EQ(sd.SectionPlaneShown, shown ? 0 : -1);
    plane->trigger();
    EXPECT_EQ(plane->isChecked(), shown);
    EXPECT_EQ(sd.SectionPlaneShown, shown ? -1 : 0);

    struct Companion {
        const char* name;
        QAction* item;
        std::function<bool()> open;
    };
    const Companion companions[] = {
        {"slave", section->menu_display_section[1], [] { return sections::slave_section_window() != nullptr; }},
        {"plan", section->menu_display_section[2], [] { return sections::plan_window() != nullptr; }},
    };
    for (const Companion& c : companions) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.open());
        c.item->trigger();
        EXPECT_TRUE(c.open());
        EXPECT_TRUE(c.item->isChecked());
        c.item->trigger();
        QApplication::processEvents();
        EXPECT_FALSE(c.open());
        EXPECT_FALSE(c.item->isChecked());
    }

    float& clip = view3d::scene_draw_state().section.half_thickness;
    clip = 0.0f;
    for (const auto& [text, kept] : std::vector<std::pair<const char*, float>>{
             {"0.5", 0.5f}, {"0.505", 0.5f}, {"0.52", 0.52f}, {"-1", 0.52f}, {"abc", 0.52f}, {"0", 0.0f}}) {
        section->Text_section_clip->setText(text);
        EXPECT_FLOAT_EQ(clip, kept) << text;
    }

    // Point data, then "Surface": asked, refused, then taken.
    sections::DigitisedPointSet& points = sections::digitised_points();
    sections::DigitisingState& ds = sections::digitising_state();
    ds.digitise_action = sections::kDigitisePoint;
    for (int i = 0; i < 3; ++i) points.add_point({i * 1.0, 0, 0, i * 1.0, 0, 0});
    ui->plan_message_answer(platform::vbNo);
    section->menu_digitise_action[1]->trigger();
    ASSERT_FALSE(ui->messages().empty());
    EXPECT_EQ(ui->messages().back(),
              "You currently have digitised point data. Switching modes will delete the data. Continue?");
    EXPECT_EQ(points.point_count(), 3);
    EXPECT_EQ(ds.digitise_action, static_cast<float>(sections::kDigitisePoint));
    ui->plan_message_answer(platform::vbYes);
    section->menu_digitise_action[1]->trigger();
    EXPECT_EQ(points.point_count(), 0);
    EXPECT_EQ(ds.digitise_action, static_cast<float>(sections::kDigitiseSurface));
    EXPECT_EQ(points.selected_edge, 1);
    ASSERT_NE(sections::digitise_window(), nullptr);
    // Surface data, then "Point": the other question; "Surface" again asks nothing.
    for (int i = 0; i < 3; ++i) points.add_point({i * 1.0, 0, 0, i * 1.0, 0, 0});
    points.add_face({1, 2, 3, 0, 0, 0}, {0, 0, 1});
    const std::size_t asked = ui->messages().size();
    section->menu_digitise_action[1]->trigger();
    EXPECT_EQ(ui->messages().size(), asked);
    EXPECT_EQ(points.point_count(), 3);
    ui->plan_message_answer(platform::vbYes);
    section->menu_digitise_action[0]->trigger();
    EXPECT_EQ(ui->messages().back(),
              "You currently have digitised surface data. Switching modes will delete the data. Continue?");
    EXPECT_EQ(points.point_count(), 0);
    EXPECT_EQ(points.face_count(), 0);
    EXPECT_EQ(ds.digitise_action, static_cast<float>(sections::kDigitisePoint));
    EXPECT_NE(sections::digitise_window(), nullptr);
}

// The arrow keys with the pan bars shown, in the section and the slave windows:
// each moves its bar by one and stops at its end (Right at 255, Down at 255,
// Left and Up at 0); the window takes the key, so a bar that has the key does not
// move a second time by its own step.
// The drawing area's mouse goes to the window's handlers with the view's
// coordinates (and a press's button and shift codes); a release is taken only
// by a window that handles it. A move or an entry over the window's other
// parts marks the drawing area's pointer stale; other events there, and an
// entry into the drawing area, leave it as it is.
// A pointer move sets the cursor at its model position, except while a picture
// is being drawn or written (either one) or when it moves less than two pixels
// from the cursor already shown.
TEST(SectionWindowParts, TheCursorStaysWhileAPictureIsDrawnOrWritten) {
    view3d::ViewInteraction& vi = view3d::view_interaction();
    sections::SectionWindowsState& windows = sections::section_windows();
    const view3d::ViewInteraction kept_vi = vi;
    const bool kept_shown = windows.section_cursor_shown;
    struct Case {
        const char* what;
        bool painting, writing, shown;
        double x;
        bool moves;
    };
    const Case cases[] = {
        {"while painting", true, false, false, 50, false},
        {"while a picture is written", false, true, false, 50, false},
        {"while both", true, true, false, 50, false},
        {"free", false, false, false, 50, true},
        {"a pixel from the cursor shown", false, false, true, 11, false},
        {"two pixels from the cursor shown", false, false, true, 12, true},
        {"a pixel away, no cursor shown", false, false, false, 11, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vi.painting = c.painting;
        vi.image_output_running = c.writing;
        vi.pick_x = 10;
        vi.pick_y = 20;
        vi.cursor_world = {-1, -1, -1};
        windows.section_cursor_shown = c.shown;
        sections::move_cursor_location(c.x, 20, {1, 2, 3});
        EXPECT_EQ(vi.pick_x, c.moves ? c.x : 10);
        EXPECT_EQ(vi.cursor_world, (c.moves ? std::array<double, 3>{1, 2, 3} : std::array<double, 3>{-1, -1, -1}));
        EXPECT_EQ(windows.section_cursor_shown, c.moves || c.shown);
    }
    vi = kept_vi;
    windows.section_cursor_shown = kept_shown;
}

TEST(SectionWindowParts, TheDrawingAreasMouseGoesToItsHandlersAndOtherPartsMarkThePointerStale) {
    QWidget view, toolbar;
    std::vector<std::string> calls;
    const auto at_text = [](double x, double y) {
        return std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y));
    };
    sections::ViewMouseHandlers handlers{
        [&](double x, double y, int button, int shift) {
            calls.push_back("down " + at_text(x, y) + " " + std::to_string(button) + " " + std::to_string(shift));
        },
        [&](double x, double y) { calls.push_back("move " + at_text(x, y)); },
        [&](double x, double y) { calls.push_back("up " + at_text(x, y)); }};
    sections::ViewMouseHandlers without_up = handlers;
    without_up.up = nullptr;
    const QPointF at(12, 34);
    QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::RightButton, Qt::RightButton,
                      Qt::ShiftModifier | Qt::ControlModifier);
    QMouseEvent move(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QEvent enter(QEvent::Enter);
    QEvent leave(QEvent::Leave);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    struct Case {
        const char* name;
        const QObject* watched;
        QEvent* event;
        bool with_up;
        bool taken;
        const char* call;
        bool stale;
    };
    const Case cases[] = {
        {"press on the view", &view, &press, true, true, "down 12,34 2 3", false},
        {"move on the view", &view, &move, true, true, "move 12,34", false},
        {"release on the view", &view, &release, true, true, "up 12,34", false},
        {"release on the view, not handled", &view, &release, false, false, "", false},
        {"entry into the view", &view, &enter, true, false, "", false},
        {"move over a toolbar", &toolbar, &move, true, false, "", true},
        {"entry into a toolbar", &toolbar, &enter, true, false, "", true},
        {"leaving a toolbar", &toolbar, &leave, true, false, "", false},
        {"press on a toolbar", &toolbar, &press, true, false, "", false},
        {"key in a toolbar", &toolbar, &key, true, false, "", false},
    };
    for (const Case& c : cases) {
        calls.clear();
        bool stale = false;
        EXPECT_EQ(sections::view_mouse_event(c.watched, &view, c.event, c.with_up ? handlers : without_up, stale),
                  c.taken)
            << c.name;
        EXPECT_EQ(calls, *c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{}) << c.name;
        EXPECT_EQ(stale, c.stale) << c.name;
    }
}

// Loading clears the cursor marker; the layout shows the record's plane flag as the
// "Section plane" check mark; the coordinate bar sits on the window's bottom edge
// and the step bar's strip on its right edge; the pan bars set whole-number pans.
TEST_F(SectionWindowTest, TheLayoutShowsTheRecordAndThePanBarsSetWholeNumberPans) {
    sections::section_windows().section_cursor_shown = true;
    sectionstest::answer_define_section();
    form->findChild<QMenu*>("menu_view_section_start")->actions()[0]->trigger();
    sections::Form_section* section = sections::section_window();
    ASSERT_NE(section, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(section));
    EXPECT_FALSE(sections::section_windows().section_cursor_shown);
    sections::SectionDefinition& sd = sections::section_definition();
    for (const std::int16_t plane : {-1, 0, 1, 0}) {
        sd.SectionPlaneShown = plane;
        section->resize_form();
        EXPECT_EQ(section->menu_display_section[0]->isChecked(), plane != 0) << plane;
    }
    settle();
    const QRect coords = section->StatusBar_coords->geometry();
    EXPECT_EQ(coords.bottom(), section->height() - 1);
    EXPECT_EQ(coords.right(), section->width() - 1);
    const QPoint strip_right = section->StatusBar_section->mapTo(section, QPoint(section->StatusBar_section->width(), 0));
    EXPECT_EQ(strip_right.x(), section->width());

    // Zoom 2 of the 40 x 40 box: each bar spans 20 units of pan, as whole numbers.
    section->Text_section_zoom->setText("2");
    ASSERT_EQ(sd.Zoom, 2.0f);
    ASSERT_NEAR(sd.VisibleLength, 20.0, 1e-6);
    ASSERT_NEAR(sd.VisibleHeight, 20.0, 1e-6);
    struct Bar {
        int value;
        float along, up;
    };
    const Bar bars[] = {{0, -10.0f, 10.0f}, {256, 10.0f, -10.0f}, {100, -2.0f, 2.0f}, {192, 5.0f, -5.0f}};
    for (const Bar& b : bars) {
        SCOPED_TRACE(b.value);
        section->HScroll_pan->setValue(b.value);
        section->VScroll_pan->setValue(b.value);
        EXPECT_EQ(sd.AlongOffset, b.along);
        EXPECT_EQ(sd.UpOffset, b.up);
    }

    // The mouse-mode buttons: one of Select, Zoom Out, Zoom In, Pan and Identify is
    // pressed at a time, and each sets its action.
    using S = sections::Form_section;
    struct Click {
        int key;
        std::int32_t action;
    };
    const Click clicks[] = {{S::kButtonZoomOut, sections::kActionZoomOut}, {S::kButtonPan, sections::kActionPan},
                            {S::kButtonZoomIn, sections::kActionZoomIn},   {S::kButtonIdentify, sections::kActionNone},
                            {S::kButtonZoomOut, sections::kActionZoomOut}, {S::kButtonSelect, sections::kActionNone}};
    for (const Click& c : clicks) {
        SCOPED_TRACE(c.key);
        view3d::view_interaction().section_pointer_stale = false;
        section->buttons[static_cast<std::size_t>(c.key)]->trigger();
        EXPECT_EQ(section->MouseAction, c.action);
        for (const int k : {S::kButtonSelect, S::kButtonZoomOut, S::kButtonZoomIn, S::kButtonPan, S::kButtonIdentify})
            EXPECT_EQ(section->buttons[static_cast<std::size_t>(k)]->isChecked(), k == c.key) << k;
        if (c.key == S::kButtonIdentify) {
            EXPECT_EQ(view3d::view_interaction().mouse_mode, view3d::kModeIdentify);
            EXPECT_TRUE(view3d::view_interaction().section_pointer_stale);
            EXPECT_TRUE(view3d::view_interaction().plan_pointer_stale);
        }
    }
}

TEST_F(SectionWindowTest, ArrowKeysMoveThePanBarsByOneWithinTheirEnds) {
    sectionstest::answer_define_section();
    form->findChild<QMenu*>("menu_view_section_start")->actions()[0]->trigger();
    sections::Form_section* section = sections::section_window();
    ASSERT_NE(section, nullptr);
    sections::Form_slave_section* slave = sections::show_slave_section_window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(section));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(slave));
    section->Text_section_zoom->setText("2");
    ASSERT_EQ(sections::section_definition().Zoom, 2.0f);
    slave->resize_form();
    ASSERT_TRUE(section->HScroll_pan->isVisible());
    ASSERT_TRUE(slave->HScroll_pan->isVisible());
    struct Press {
        Qt::Key key;
        bool along; // the horizontal bar, else the vertical one
        int from, to;
    };
    const Press presses[] = {
        {Qt::Key_Right, true, 100, 101}, {Qt::Key_Right, true, 254, 255}, {Qt::Key_Right, true, 255, 255},
        {Qt::Key_Left, true, 100, 99},   {Qt::Key_Left, true, 1, 0},      {Qt::Key_Left, true, 0, 0},
        {Qt::Key_Up, false, 100, 99},    {Qt::Key_Up, false, 1, 0},       {Qt::Key_Up, false, 0, 0},
        {Qt::Key_Down, false, 100, 101}, {Qt::Key_Down, false, 254, 255}, {Qt::Key_Down, false, 255, 255},
    };
    struct Window {
        const char* name;
        QWidget* view;
        QScrollBar* along;
        QScrollBar* up;
    };
    const Window windows[] = {{"section", section->view(), section->HScroll_pan, section->VScroll_pan},
                              {"slave", slave->view(), slave->HScroll_pan, slave->VScroll_pan}};
    for (const Window& w : windows)
        for (const Press& p : presses) {
            QScrollBar* bar = p.along ? w.along : w.up;
            // The key once on the drawing area, once on the bar itself.
            for (QWidget* target : {w.view, static_cast<QWidget*>(bar)}) {
                SCOPED_TRACE(std::string(w.name) + (target == bar ? " bar " : " view ") + std::to_string(p.key) +
                             " from " + std::to_string(p.from));
                bar->setValue(p.from);
                ASSERT_EQ(bar->value(), p.from);
                QTest::keyClick(target, p.key);
                EXPECT_EQ(bar->value(), p.to);
            }
        }
}

TEST_F(SectionWindowTest, ZoomPanStepAndTheCompanionWindows) {
    sectionstest::answer_define_section();
    form->findChild<QMenu*>("menu_view_section_start")->actions()[0]->trigger();
    sections::Form_section* section = sections::section_window();
    ASSERT_NE(section, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(section));
    sections::SectionDefinition& sd = sections::section_definition();
    // The new line runs west to east through the model's middle, 40 long, z -20..20.
    ASSERT_NEAR(sd.DirX, 1.0, 1e-9);
    ASSERT_NEAR(sd.Length, 40.0, 1e-9);
    ASSERT_NEAR(sd.SectionHeight, 40.0, 1e-9);
    const int W = section->view()->width(), H = section->view()->height();
    ASSERT_GT(W, 100);

    // The status bar: a quarter across and a quarter down is x -10, z 10.
    QTest::mouseMove(section->view(), QPoint(W / 4, H / 4));
    section->section_mouse_move(W / 4.0, H / 4.0);
    EXPECT_EQ(section->panels[0]->text(), "-10.0");
    EXPECT_EQ(section->panels[2]->text(), "10.0");
    EXPECT_NEAR(section->CursorModelX, -10.0, 0.1);
    EXPECT_NEAR(section->CursorModelY, sd.Y1, 1e-9);
    EXPECT_NEAR(section->CursorModelZ, 10.0, 0.1);
    EXPECT_EQ(view3d::view_interaction().pointer_window, 1);
    EXPECT_TRUE(sections::section_windows().section_cursor_shown);

    // Zoom In by the rectangle over the left half's upper half: 20 x 20 of the box.
    // (A null point is the widget's centre to QTest: the corner is (1, 1).)
    section->buttons[sections::Form_section::kButtonZoomIn]->trigger();
    EXPECT_EQ(section->MouseAction, 2);
    // Choosing the action starts no drag: moving without a button draws nothing.
    QTest::mouseMove(section->view(), QPoint(W / 3, H / 3));
    QTest::mouseMove(section->view(), QPoint(W / 5, H / 5));
    EXPECT_TRUE(section->view()->rubber_band().isNull());
    QTest::mousePress(section->view(), Qt::LeftButton, {}, QPoint(1, 1));
    QTest::mouseMove(section->view(), QPoint(W / 4, H / 4));
    EXPECT_EQ(section->view()->rubber_band(), QRect(QPoint(1, 1), QPoint(W / 4, H / 4)))
        << "the first move of a zoom drag draws the rectangle";
    QTest::mouseMove(section->view(), QPoint(W / 2, H / 2));
    EXPECT_FALSE(section->view()->rubber_band().isNull());
    // The window shows the rectangle as a blue outline over the section: on each
    // of its four sides, and nowhere outside it.
    const auto blue_near = [](const QImage& image, int x, int y) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (image.valid(x + dx, y + dy) && image.pixelColor(x + dx, y + dy) == QColor(0, 0, 255)) return true;
        return false;
    };
    const auto band_shown = [&] {
        const QImage now = section->view()->grabFramebuffer();
        return blue_near(now, W / 4, 1) && blue_near(now, 1, H / 4) && blue_near(now, W / 2, H / 4) &&
               blue_near(now, W / 4, H / 2);
    };
    EXPECT_TRUE(QTest::qWaitFor(band_shown, 3000));
    {
        const QImage now = section->view()->grabFramebuffer();
        int outside = 0;
        for (int y = H / 2 + 4; y < H; y += 3)
            for (int x = 0; x < W; x += 3) outside += now.pixelColor(x, y) == QColor(0, 0, 255);
        EXPECT_EQ(outside, 0);
    }
    QTest::mouseRelease(section->view(), Qt::LeftButton, {}, QPoint(W / 2, H / 2));
    EXPECT_TRUE(section->view()->rubber_band().isNull());
    const double B = (W / 2 - 1.0) / W * 40.0, E = (H / 2 - 1.0) / H * 40.0;
    EXPECT_NEAR(sd.Zoom, 40.0 / std::min(B, E), 0.01);
    EXPECT_NEAR(sd.VisibleLength, B, 0.01);
    EXPECT_NEAR(sd.AlongOffset, ((1.0 + W / 2) / 2.0 / W - 0.5) * 40.0, 0.01);
    EXPECT_NEAR(sd.UpOffset, -((1.0 + H / 2) / 2.0 / H - 0.5) * 40.0, 0.01);
    EXPECT_EQ(section->MouseAction, 0);
    EXPECT_TRUE(section->buttons[sections::Form_section::kButtonSelect]->isChecked());
    EXPECT_FALSE(section->buttons[sections::Form_section::kButtonZoomIn]->isChecked());
    EXPECT_TRUE(section->HScroll_pan->isVisible());
    EXPECT_LE(section->HScroll_pan->value(), 1);   // at the left end of the box
    EXPECT_LE(section->VScroll_pan->value(), 1);   // at its top
    EXPECT_EQ(section->Text_section_zoom->text().toStdString(), base::Format(sd.Zoom, "0.000"));

    // Pan: dragging right by a quarter of the window would pass the box's left
    // end: the pan along stays; dragging up by a quarter moves down a quarter of
    // the view.
    settle();
    section->buttons[sections::Form_section::kButtonPan]->trigger();
    const int w2 = section->view()->width(), h2 = section->view()->height();
    const double along0 = sd.AlongOffset, up0 = sd.UpOffset, tall = sd.VisibleHeight;
    // Moving without a button pans nothing.
    QTest::mouseMove(section->view(), QPoint(w2 / 3, h2 / 3));
    QTest::mouseMove(section->view(), QPoint(w2 / 2, h2 / 4));
    EXPECT_EQ(sd.UpOffset, static_cast<float>(up0));
    QTest::mousePress(section->view(), Qt::LeftButton, {}, QPoint(w2 / 2, h2 / 2));
    QTest::mouseMove(section->view(), QPoint(w2 / 2 + 1, h2 / 2));
    EXPECT_TRUE(section->view()->rubber_band().isNull()) << "a pan draws no rectangle";
    QTest::mouseMove(section->view(), QPoint(w2 / 2 + w2 / 4, h2 / 4));
    QTest::mouseRelease(section->view(), Qt::LeftButton, {}, QPoint(w2 / 2 + w2 / 4, h2 / 4));
    EXPECT_EQ(sd.AlongOffset, static_cast<float>(along0));
    const double up1 = up0 - (h2 / 2 - h2 / 4) / static_cast<double>(h2) * tall;
    EXPECT_NEAR(sd.UpOffset, up1, 0.01);
    EXPECT_EQ(section->MouseAction, 3);  // a pan keeps its action
    // The release ends the drag: moving on pans no further.
    QTest::mouseMove(section->view(), QPoint(w2 / 2, h2 / 2));
    QTest::mouseMove(section->view(), QPoint(w2 / 2, 3 * h2 / 4));
    EXPECT_NEAR(sd.UpOffset, up1, 0.01);

    // A zoom below 1 typed into "Zoom" shows the whole box again.
    section->Text_section_zoom->setText("0.5");
    EXPECT_EQ(sd.Zoom, 1.0f);
    EXPECT_EQ(sd.AlongOffset, 0.0f);
    EXPECT_EQ(section->Text_section_zoom->text(), "1.000");
    EXPECT_FALSE(section->HScroll_pan->isVisible());

    // Zoom In by a click without a drag: 1.2 about the click, and the action stays.
    section->buttons[sections::Form_section::kButtonZoomIn]->trigger();
    const QPoint middle(section->view()->width() / 2, section->view()->height() / 2);
    QTest::mousePress(section->view(), Qt::LeftButton, {}, middle);
    QTest::mouseRelease(section->view(), Qt::LeftButton, {}, middle);
    EXPECT_NEAR(sd.Zoom, 1.2, 1e-6);
    EXPECT_NEAR(sd.AlongOffset, 0.0, 0.5);
    EXPECT_EQ(section->MouseAction, 2);
    section->buttons[sections::Form_section::kButtonSelect]->trigger();
    section->Text_section_zoom->setText("0.5");
    ASSERT_EQ(sd.Zoom, 1.0f);

    // V:H takes a value that differs from the ratio by 0.1 or more (0.2 - 0.1 is
    // exactly 0.1 in doubles), not one closer.
    for (const auto& [typed, ratio] : {std::pair{"0.2", 0.2}, {"0.1", 0.1}, {"0.15", 0.1}}) {
        section->Text_section_stretch->setText(typed);
        EXPECT_EQ(sd.VerticalRatio, ratio) << typed;
    }

    // V:H 2 makes the drawing area twice as tall as wide.
    section->Text_section_stretch->setText("2");
    settle();
    EXPECT_NEAR(static_cast<double>(section->view()->height()) / section->view()->width(), 2.0, 0.05);

    // Page Down moves the line by Step to its right: with the line along +x, to -y.
    sd.SectionStep = 5.0;
    const double y0 = sd.Y1;
    QTest::keyClick(section->view(), Qt::Key_PageDown);
    EXPECT_NEAR(sd.Y1, y0 - 5.0, 1e-6);
    EXPECT_EQ(section->VScroll_section->value(), 0);
    EXPECT_FALSE(section->Stepping);
    // The same keys in the 3D view step the open section window: Page Down one
    // step more, Page Up two steps back.
    QTest::keyClick(form->OpenGL_view, Qt::Key_PageDown);
    EXPECT_NEAR(sd.Y1, y0 - 10.0, 1e-6);
    QTest::keyClick(form->OpenGL_view, Qt::Key_PageUp);
    QTest::keyClick(form->OpenGL_view, Qt::Key_PageUp);
    EXPECT_NEAR(sd.Y1, y0, 1e-6);
    EXPECT_EQ(section->VScroll_section->value(), 0);

    // The plan window: Page Up with step 25 raises the level by 25.
    sections::Form_plan* plan = sections::show_plan_window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(plan));
    sd.PlanStep = 25.0;
    const double level = sd.PlanLevel;
    QTest::keyClick(plan->view(), Qt::Key_PageUp);
    EXPECT_NEAR(sd.PlanLevel, level + 25.0, 1e-9);
    EXPECT_EQ(plan->Text_plan_depth->text().toStdString(), base::Format(level + 25.0, "0"));
    // The key is the window's: on the step bar itself it steps once, not once
    // more as the bar's own page step.
    QTest::keyClick(plan->VScroll_plan, Qt::Key_PageUp);
    EXPECT_NEAR(sd.PlanLevel, level + 50.0, 1e-9);
    QTest::keyClick(plan->VScroll_plan, Qt::Key_PageDown);
    EXPECT_NEAR(sd.PlanLevel, level + 25.0, 1e-9);
    // Panel 4 shows 0 on the line and positive values on its left-hand side (up).
    plan->plan_mouse_move(plan->view()->width() / 2.0, plan->view()->height() / 2.0);
    EXPECT_EQ(plan->panels[3]->text(), "0.0");
    plan->plan_mouse_move(plan->view()->width() / 2.0, plan->view()->height() / 4.0);
    EXPECT_GT(plan->panels[3]->text().toDouble(), 0.0);
    EXPECT_EQ(plan->panels[2]->text().toStdString(), base::Format(sd.PlanLevel, "0.0"));
    EXPECT_EQ(plan->CursorModelZ, sd.PlanLevel);
    EXPECT_EQ(view3d::view_interaction().pointer_window, 2);

    // The slave window: offset 50 puts its centre 50 towards +y.
    sections::Form_slave_section* slave = sections::show_slave_section_window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(slave));
    slave->Text_section_step->setText("50");
    EXPECT_EQ(sd.SlaveOffset, 50.0f);
    slave->slave_mouse_move(slave->view()->width() / 2.0, slave->view()->height() / 2.0);
    EXPECT_EQ(slave->panels[1]->text().toStdString(), base::Format(sd.CentreY + 50.0, "0.0"));
    // Stepping in the slave window moves the section itself.
    const double y1 = sd.Y1;
    QTest::keyClick(slave->view(), Qt::Key_PageUp);
    EXPECT_NEAR(sd.Y1, y1 + 5.0, 1e-6);
    QTest::keyClick(slave->view(), Qt::Key_PageDown);
    EXPECT_NEAR(sd.Y1, y1, 1e-6);
    // Text that is no number leaves the offset as it was.
    slave->Text_section_step->setText("abc");
    EXPECT_EQ(sd.SlaveOffset, 50.0f);
    // Typing into a box of the section window works after the slave's layout.
    section->Text_section_left->setText("7");
    EXPECT_EQ(sd.LeftThickness, 7.0);
    EXPECT_TRUE(graphics_test::save_picture(slave->grab().toImage(), "sections_slave_window.png"));

    // Start Digitising > Surface with points of the Point mode asks first: No keeps
    // them, Yes clears them and opens the digitising window in the Surface mode.
    sections::DigitisedPointSet& points = sections::digitised_points();
    points.add_point({1, 2, 3, 1, 2, 3});
    sections::digitising_state().digitise_action = sections::kDigitisePoint;
    ui->plan_message_answer(platform::vbNo);
    section->menu_digitise_action[1]->trigger();
    EXPECT_EQ(ui->messages().back(),
              "You currently have digitised point data. Switching modes will delete the data. Continue?");
    EXPECT_EQ(points.point_count(), 1);
    EXPECT_EQ(sections::digitising_state().digitise_action, static_cast<float>(sections::kDigitisePoint));
    ui->plan_message_answer(platform::vbYes);
    section->menu_digitise_action[1]->trigger();
    EXPECT_EQ(points.point_count(), 0);
    EXPECT_EQ(sections::digitising_state().digitise_action, static_cast<float>(sections::kDigitiseSurface));
    EXPECT_NE(sections::digitise_window(), nullptr);
}

// The section window's Edit menu: the enlargement first, then the file (and the
// overwrite question), the bitmap as the window shows it or enlarged, and its four
// side files, which GDAL reads as the section's georeference; the inverted image
// on white; Copy to the clipboard without side files; the slave window without the
// enlargement question; the plan window's Copy and Save Bitmap.
TEST_F(SectionWindowTest, SectionImagesWithTheirSideFilesAndTheCompanionsPictures) {
    sectionstest::answer_define_section();
    form->findChild<QMenu*>("menu_view_section_start")->actions()[0]->trigger();
    sections::Form_section* section = sections::section_window();
    ASSERT_NE(section, nullptr);
    // The slave section cut through the section's own line shows the same model.
    sections::section_definition().SlaveOffset = 0.0f;
    // The plan is a band wider across the line than the section is high, so the
    // plan window's drawing area differs from the section window's and each
    // picture shows which window's area it was taken at.
    sections::SectionDefinition& sd = sections::section_definition();
    sd.PlanWidth = 30.0;
    sections::Form_plan* plan = sections::show_plan_window();
    sections::show_slave_section_window();
    const QSize section_size = section->view()->size();
    ASSERT_NE(plan->view()->size(), section_size);
    for (std::int32_t kind : {OpenGL::kSectionWindow, OpenGL::kPlanWindow, OpenGL::kSlaveSectionWindow}) {
        view3d::SectionViewWindow* window = view3d::section_view_window(kind);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        // The window draws the model once the lists it shares are ready.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QImage now = window->view()->grabFramebuffer();
                for (int y = 0; y < now.height(); y += 7)
                    for (int x = 0; x < now.width(); x += 7)
                        if (now.pixelColor(x, y) != QColor(0, 0, 0)) return true;
                return false;
            },
            10000));
    }
    const QImage shown = section->view()->grabFramebuffer();
    const int w = section_size.width(), h = section_size.height();

    // Save Bitmap, as shown and twice enlarged: the question order is enlargement, file.
    const std::string one = folder.file("section_1.bmp");
    const std::string two = folder.file("section_2.bmp");
    ui->plan_input(std::string("1"));
    ui->plan_save_file({true, one, 1});
    ASSERT_TRUE(section->menu_copy_Click(1));
    const auto calls = ui->calls;
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[calls.size() - 3].kind, platform::ScriptedUiServices::Kind::InputBox);
    EXPECT_EQ(calls[calls.size() - 3].prompt, "Enter desired image enlargement");
    EXPECT_EQ(calls[calls.size() - 3].title, "Image size enlargement");
    EXPECT_EQ(calls[calls.size() - 2].kind, platform::ScriptedUiServices::Kind::SaveFile);
    EXPECT_EQ(calls[calls.size() - 2].title, "Select the BMP file to create");
    EXPECT_EQ(ui->messages().back(), "The image has been saved");
    ui->plan_input(std::string("2.5"));  // rounds half to even: 2
    ui->plan_save_file({true, two, 1});
    ASSERT_TRUE(section->menu_copy_Click(1));
    EXPECT_EQ(oracle::run("identify -format '%m %w %h' " + one).value_or(""),
              "BMP3 " + std::to_string(w) + " " + std::to_string(h));
    EXPECT_EQ(oracle::run("identify -format '%m %w %h' " + two).value_or(""),
              "BMP3 " + std::to_string(2 * w) + " " + std::to_string(2 * h));
    const QImage saved(QString::fromStdString(one));
    const QImage enlarged(QString::fromStdString(two));
    ASSERT_EQ(saved.size(), section_size);
    EXPECT_EQ(rgb(saved, 0.25, 0.5), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(rgb(enlarged, 0.25, 0.5), (std::array<int, 3>{255, 0, 0}));
    int differing_shown = 0, differing_enlarged = 0, samples = 0;
    for (int y = 0; y < h; y += 7)
        for (int x = 0; x < w; x += 7) {
            ++samples;
            differing_shown += saved.pixelColor(x, y) != shown.pixelColor(x, y);
            differing_enlarged += saved.pixelColor(x, y) != enlarged.pixelColor(2 * x + 1, 2 * y + 1);
        }
    EXPECT_LT(differing_shown, samples / 50) << "of " << samples;
    EXPECT_LT(differing_enlarged, samples / 50) << "of " << samples;

    // The side files: GDAL places the image from x 0 (the section's left edge) at
    // the top (z 20) with square pixels of 40 / width.
    for (const char* ext : {".bmpw", ".crd", ".egb", ".grf"})
        EXPECT_TRUE(std::filesystem::exists(folder.file(std::string("section_1") + ext))) << ext;
    const auto info = oracle::run("gdalinfo -json '" + one + "'");
    ASSERT_TRUE(info) << "gdalinfo is needed";
    const double pixel = 40.0 / w;
    const auto near_in = [&](const std::string& text, double value) {
        // gdalinfo writes the geotransform one value a line.
        for (const std::string& line : oracle::lines_of(text)) {
            std::string t = line;
            t.erase(std::remove_if(t.begin(), t.end(), [](char c) { return c == ' ' || c == ','; }), t.end());
            if (!t.empty() && (std::isdigit(static_cast<unsigned char>(t[0])) || t[0] == '-') &&
                std::abs(std::atof(t.c_str()) - value) < 1e-3)
                return true;
        }
        return false;
    };
    ASSERT_NE(info->find("geoTransform"), std::string::npos) << *info;
    EXPECT_TRUE(near_in(*info, pixel)) << *info;
    EXPECT_TRUE(near_in(*info, -pixel)) << *info;
    EXPECT_TRUE(near_in(*info, 20.0)) << *info;

    // An existing file: No to "That file already exists. Overwrite?" writes nothing.
    const std::string kept = folder.write("kept.bmp", "old");
    ui->plan_input(std::string("1"));
    ui->plan_save_file({true, kept, 1});
    ui->plan_message_answer(platform::vbNo);
    EXPECT_FALSE(section->menu_copy_Click(1));
    EXPECT_EQ(ui->messages().back(), "That file already exists. Overwrite?");
    {
        std::ifstream in(kept);
        std::string text;
        std::getline(in, text);
        EXPECT_EQ(text, "old");
    }
    EXPECT_FALSE(std::filesystem::exists(folder.file("kept.bmpw")));
    // A picture that cannot be written (its folder does not exist) is reported as
    // an error and never as saved.
    ui->calls.clear();
    ui->plan_input(std::string("1"));
    ui->plan_save_file({true, folder.file("no such folder/lost.bmp"), 1});
    EXPECT_FALSE(section->menu_copy_Click(1));
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0].rfind("An error occurred while creating the image: ", 0), 0u) << ui->messages()[0];
    EXPECT_FALSE(std::filesystem::exists(folder.file("no such folder/lost.bmp")));
    EXPECT_TRUE(view3d::view_rendering().black_background);
    // A refused enlargement asks for no file.
    const std::size_t saves = ui->calls_of(platform::ScriptedUiServices::Kind::SaveFile).size();
    ui->plan_input(std::string("-1"));
    EXPECT_FALSE(section->menu_copy_Click(1));
    EXPECT_EQ(ui->messages().back(), "the entered value is must be positive");
    EXPECT_EQ(ui->calls_of(platform::ScriptedUiServices::Kind::SaveFile).size(), saves);

    // The inverted image: white where the window shows black, and the setting back.
    const std::string inverted = folder.file("inverted.bmp");
    ui->plan_input(std::string("1"));
    ui->plan_save_file({true, inverted, 1});
    ASSERT_TRUE(section->menu_copy_Click(2));
    EXPECT_TRUE(view3d::view_rendering().black_background);
    const QImage white(QString::fromStdString(inverted));
    EXPECT_EQ(rgb(white, 0.75, 0.45), (std::array<int, 3>{255, 255, 255}));
    EXPECT_EQ(rgb(white, 0.25, 0.5), (std::array<int, 3>{255, 0, 0}));

    // Copy: twice as large when asked, no side files, no temporary file left.
    const QImage copied = testsupport::copied_clipboard_image([&] {
        ui->plan_input(std::string("2"));
        return section->menu_copy_Click(0);
    });
    EXPECT_EQ(copied.size(), section_size * 2);
    EXPECT_EQ(rgb(copied, 0.25, 0.5), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(ui->messages().back(), "The image has been saved");

    // The slave window: no enlargement question, its picture at the section's size.
    sections::Form_slave_section* slave = sections::slave_section_window();
    const std::size_t inputs = ui->calls_of(platform::ScriptedUiServices::Kind::InputBox).size();
    const std::string slave_file = folder.file("slave.bmp");
    ui->plan_save_file({true, slave_file, 1});
    ASSERT_TRUE(slave->menu_copy_Click(1));
    EXPECT_EQ(ui->calls_of(platform::ScriptedUiServices::Kind::InputBox).size(), inputs);
    EXPECT_EQ(QImage(QString::fromStdString(slave_file)).size(), section_size);
    EXPECT_EQ(rgb(QImage(QString::fromStdString(slave_file)), 0.25, 0.5), (std::array<int, 3>{255, 0, 0}));
    EXPECT_FALSE(std::filesystem::exists(folder.file("slave.bmpw")));
    EXPECT_EQ(ui->messages().back(), "The image has been saved");
    // The cursor the window shows at the mouse stays out of its picture (its
    // lines reach across the model's largest range).
    const QImage slave_saved(QString::fromStdString(slave_file));
    const auto differing = [&](const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y) != slave_saved.pixelColor(x, y);
        return n;
    };
    view3d::world_display().LargestRange = 40.0;
    slave->slave_mouse_move(slave->view()->width() / 2.0, slave->view()->height() / 3.0);
    ASSERT_TRUE(sections::section_windows().section_cursor_shown);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return differing(slave->view()->grabFramebuffer()) > slave->view()->width() / 2; }, 3000));
    const std::string slave_cursor_file = folder.file("slave_cursor.bmp");
    ui->plan_save_file({true, slave_cursor_file, 1});
    ASSERT_TRUE(slave->menu_copy_Click(1));
    EXPECT_EQ(differing(QImage(QString::fromStdString(slave_cursor_file))), 0);
    // The save takes the cursor down; the next mouse move shows it again.
    EXPECT_EQ(differing(slave->view()->grabFramebuffer()), 0);
    // A file that cannot be written is reported, not announced as saved.
    ui->plan_save_file({true, folder.file("no_such_folder/slave.bmp"), 1});
    EXPECT_FALSE(slave->menu_copy_Click(1));
    EXPECT_EQ(ui->messages().back().rfind("An error occurred while creating the image: ", 0), 0u)
        << ui->messages().back();
    EXPECT_FALSE(view3d::view_interaction().painting) << "the failed picture leaves the windows free to paint";

    // The plan window keeps the 3-D view's prompts: file first, then enlargement.
    const std::string plan_file = folder.file("plan_2.bmp");
    ui->plan_save_file({true, plan_file, 1});
    ui->plan_input(std::string("2"));
    ASSERT_TRUE(plan->menu_save_bmp_Click());
    EXPECT_EQ(QImage(QString::fromStdString(plan_file)).size(), plan->view()->size() * 2);
    EXPECT_EQ(rgb(QImage(QString::fromStdString(plan_file)), 0.75, 0.25), (std::array<int, 3>{255, 255, 0}));
    EXPECT_EQ(ui->messages().back(), "BMP export complete");
    // Enlargement 1 is the window as shown; a refused enlargement writes nothing.
    const std::string plan_one = folder.file("plan_1.bmp");
    ui->plan_save_file({true, plan_one, 1});
    ui->plan_input(std::string("1"));
    ASSERT_TRUE(plan->menu_save_bmp_Click());
    EXPECT_EQ(QImage(QString::fromStdString(plan_one)).size(), plan->view()->size());
    const std::string plan_refused = folder.file("plan_refused.bmp");
    ui->plan_save_file({true, plan_refused, 1});
    ui->plan_input(std::string("-1"));
    EXPECT_FALSE(plan->menu_save_bmp_Click());
    EXPECT_FALSE(std::filesystem::exists(plan_refused));
    // A file that cannot be written is reported, not announced as exported.
    ui->plan_save_file({true, folder.file("no_such_folder/plan.bmp"), 1});
    ui->plan_input(std::string("1"));
    EXPECT_FALSE(plan->menu_save_bmp_Click());
    EXPECT_EQ(ui->messages().back().rfind("An error occurred while saving the image: ", 0), 0u)
        << ui->messages().back();
    // The plan's Copy: as shown with 1, nothing with a refused enlargement.
    const QImage plan_copied = testsupport::copied_clipboard_image([&] {
        ui->plan_input(std::string("1"));
        return plan->menu_copy_Click();
    });
    EXPECT_EQ(plan_copied.size(), plan->view()->size());
    ui->plan_input(std::string("-1"));
    EXPECT_FALSE(plan->menu_copy_Click());
    EXPECT_EQ(section->menu_copy[2]->text(), "Save Inverted image Bitmap");

    // A window that is not open has nothing to save, though its companions keep
    // their drawing areas.
    slave->close();
    QApplication::processEvents();
    ASSERT_EQ(sections::slave_section_window(), nullptr);
    const std::string closed_file = folder.file("closed_slave.bmp");
    std::int32_t nx = 0, ny = 0;
    std::string error;
    {
        view3d::OpenGLView::CurrentScope scope(*view);
        EXPECT_FALSE(OpenGL::save_section_window_bmp(OpenGL::kSlaveSectionWindow, 1, closed_file, nx, ny, error));
    }
    EXPECT_EQ(error, "The window has not been drawn yet");
    EXPECT_FALSE(std::filesystem::exists(closed_file));
}

// The plan window's layout fills the plan values that a section file leaves at 0
// from the section's own (the band's width from the section's height, both
// thicknesses from the section's when either is missing, the step from the
// section's step), keeps values above 0, and shows them in its boxes. A section
// without length is not laid out.
TEST_F(SectionWindowTest, ThePlanLayoutFillsMissingPlanValuesFromTheSectionAndShowsThem) {
    sectionstest::answer_define_section();
    form->findChild<QMenu*>("menu_view_section_start")->actions()[0]->trigger();
    ASSERT_NE(sections::section_window(), nullptr);
    sections::Form_plan* plan = sections::show_plan_window();
    ASSERT_NE(plan, nullptr);
    sections::SectionDefinition& sd = sections::section_definition();
    const double height = sd.SectionHeight;
    ASSERT_GT(height, 0.0);
    sd.LeftThickness = 7;
    sd.RightThickness = 9;
    sd.SectionStep = 5;
    sd.PlanLevel = -12.4;
    struct Case {
        const char* name;
        std::array<double, 4> given, expected;  // PlanWidth, PlanUp, PlanDown, PlanStep
    };
    const Case cases[] = {
        {"all missing", {0, 0, 0, 0}, {height, 7, 9, 5}},
        {"up missing", {30, 0, 4, 25}, {30, 7, 9, 25}},
        {"down missing", {30, 3, 0, 25}, {30, 7, 9, 25}},
        {"below 0", {-1, -2, 4, -3}, {height, 7, 9, 5}},
        {"all given", {30, 3, 4, 25}, {30, 3, 4, 25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sd.PlanWidth = c.given[0], sd.PlanUp = c.given[1], sd.PlanDown = c.given[2], sd.PlanStep = c.given[3];
        plan->resize_form();
        EXPECT_EQ((std::array<double, 4>{sd.PlanWidth, sd.PlanUp, sd.PlanDown, sd.PlanStep}), c.expected);
        EXPECT_EQ(plan->Text_plan_up->text().toStdString(), base::Format(c.expected[1], "0"));
        EXPECT_EQ(plan->Text_plan_down->text().toStdString(), base::Format(c.expected[2], "0"));
        EXPECT_EQ(plan->Text_plan_step->text().toStdString(), base::Format(c.expected[3], "0"));
        EXPECT_EQ(plan->Text_plan_depth->text(), "-12");
        // The boxes were filled by the program: no field took their text.
        EXPECT_EQ(sd.PlanLevel, -12.4);
    }
    const double length = sd.Length;
    sd.Length = 0.0;
    sd.PlanStep = 0.0;
    plan->resize_form();
    EXPECT_EQ(sd.PlanStep, 0.0);
    sd.Length = length;
}

// A move in the plan or the slave window gives the model position under the
// pointer to the window and to the cursor the other windows draw (the plan at
// its level, the slave beside the line by its offset); a stale pointer becomes
// the arrow with the question mark while Identify is on, else the crosshair. The
// plan window opens with its pointer up to date.
TEST_F(SectionWindowTest, AMoveInThePlanOrSlaveWindowPutsTheCursorAtTheModelPositionUnderIt) {
    sectionstest::answer_define_section();
    form->findChild<QMenu*>("menu_view_section_start")->actions()[0]->trigger();
    ASSERT_NE(sections::section_window(), nullptr);
    view3d::ViewInteraction& vi = view3d::view_interaction();
    vi.plan_pointer_stale = true;
    sections::Form_plan* plan = sections::show_plan_window();
    EXPECT_FALSE(vi.plan_pointer_stale);
    sections::Form_slave_section* slave = sections::show_slave_section_window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(plan));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(slave));
    sections::SectionDefinition& sd = sections::section_definition();
    ASSERT_NEAR(sd.DirX, 1.0, 1e-9);
    sd.SlaveOffset = 10.0f;
    sd.PlanLevel = -3.0;
    sd.PlanWidth = 32.0;

    struct Move {
        const char* name;
        std::function<void(double, double)> move;
        QWidget* view;
        bool* stale;
        std::array<double, 3> expected;  // at half the width and a quarter of the height
        std::function<std::array<double, 3>()> window_position;
    };
    const double zoom = sd.Zoom;
    const Move moves[] = {
        {"plan", [plan](double x, double y) { plan->plan_mouse_move(x, y); }, plan->view(), &vi.plan_pointer_stale,
         {sd.CentreX + sd.AlongOffset, sd.CentreY + 0.25 * 32.0 / zoom, -3.0},
         [plan] { return std::array<double, 3>{plan->CursorModelX, plan->CursorModelY, plan->CursorModelZ}; }},
        {"slave", [slave](double x, double y) { slave->slave_mouse_move(x, y); }, slave->view(),
         &vi.section_pointer_stale,
         {sd.CentreX + sd.AlongOffset, sd.CentreY + 10.0, sd.CentreZ + sd.UpOffset + 0.25 * sd.VisibleHeight},
         [slave] { return std::array<double, 3>{slave->CursorModelX, slave->CursorModelY, slave->CursorModelZ}; }},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.name);
        struct Pointer {
            int mode;
            bool identify_on;
            Qt::CursorShape shape;
        };
        for (const Pointer& p : {Pointer{view3d::kModeIdentify, true, Qt::WhatsThisCursor},
                                 Pointer{view3d::kModeSelect, true, Qt::CrossCursor},
                                 Pointer{view3d::kModeIdentify, false, Qt::CrossCursor}}) {
            vi.mouse_mode = p.mode;
            vi.section_identify = p.identify_on;
            *m.stale = true;
            sections::section_windows().section_cursor_shown = false;
            m.move(m.view->width() / 2.0, m.view->height() / 4.0);
            EXPECT_EQ(m.view->cursor().shape(), p.shape) << p.mode << " " << p.identify_on;
        }
        const std::array<double, 3> at = m.window_position();
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(at[i], m.expected[i], 1e-9) << i;
            EXPECT_NEAR(vi.cursor_world[i], m.expected[i], 1e-9) << i;
        }
        EXPECT_TRUE(sections::section_windows().section_cursor_shown);
    }
    EXPECT_FALSE(vi.plan_pointer_stale) << "the plan's pointer is set once";
    vi.mouse_mode = view3d::kModeSelect;
}

// The slave window's layout shows its offset and, only while the section is
// zoomed in (zoom above 1), the pan bars set from the section's pan; a slave
// window at the screen's corner is placed beside the section window.
TEST_F(SectionWindowTest, TheSlaveLayoutShowsThePanBarsOnlyAboveZoomOneAndSitsBesideTheSection) {
    sectionstest::answer_define_section();
    form->findChild<QMenu*>("menu_view_section_start")->actions()[0]->trigger();
    sections::Form_section* section = sections::section_window();
    ASSERT_NE(section, nullptr);
    sections::Form_slave_section* slave = sections::show_slave_section_window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(slave));
    sections::SectionDefinition& sd = sections::section_definition();
    sd.SlaveOffset = -25.4f;
    section->Text_section_zoom->setText("2");
    ASSERT_EQ(sd.Zoom, 2.0f);
    // A quarter of the room to pan along and up: the bars a quarter from the middle.
    sd.AlongOffset = static_cast<float>((sd.Length - sd.VisibleLength) / 4.0);
    sd.UpOffset = static_cast<float>((sd.SectionHeight - sd.VisibleHeight) / 4.0);
    slave->resize_form();
    EXPECT_EQ(slave->Text_section_step->text(), "-25");
    EXPECT_EQ(sd.SlaveOffset, -25.4f) << "the program's text is not taken back";
    EXPECT_FALSE(slave->HScroll_pan->isHidden());
    EXPECT_FALSE(slave->VScroll_pan->isHidden());
    EXPECT_EQ(slave->HScroll_pan->value(), 192);
    EXPECT_EQ(slave->VScroll_pan->value(), 64);
    EXPECT_EQ(sd.AlongOffset, static_cast<float>((sd.Length - sd.VisibleLength) / 4.0)) << "the bars move no pan";
    sd.Zoom = 1.0f;
    slave->resize_form();
    EXPECT_TRUE(slave->HScroll_pan->isHidden());
    EXPECT_TRUE(slave->VScroll_pan->isHidden());

    // A step asked while one is under way is not taken, nor a bar back at 0.
    const double y1 = sd.Y1;
    slave->Stepping = true;
    slave->VScroll_section->setValue(1);
    EXPECT_EQ(sd.Y1, y1);
    slave->Stepping = false;
    slave->VScroll_section->setValue(0);
    EXPECT_EQ(sd.Y1, y1);

    slave->move(0, 0);
    slave->follow_section(section->view()->size());
    EXPECT_EQ(slave->pos(), section->frameGeometry().topRight() + QPoint(4, 0));
    EXPECT_EQ(slave->view()->size(), section->view()->size());
}

} // namespace
