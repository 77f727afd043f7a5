// The main window's "Digitised data" menu and its digitising clicks under Xvfb:
// the picked point's marker shown and hidden, cleared, made the centre of the
// view, edited through the define-section dialog in its points mode, and a
// Shift-click while digitising that adds the point under the pointer in model
// coordinates.
#include "app/view3d/tests/View3dWindowFixture.h"

#include "app/mainwindow/frmOpenGL.h"
#include "app/scene/ModelState.h"
#include "app/scene/SectionState.h"
#include "app/scene/ViewRecord.h"
#include "app/scene/WorldDisplay.h"
#include "app/sections/Form_define_section.h"
#include "app/sections/Form_section_digitise.h"
#include "app/sections/SectionsHost.h"
#include "app/sections/OpenGL_section_start.h"
#include "app/view3d/SectionView.h"
#include "app/view3d/ViewInteraction.h"
#include "app/view3d/ViewOverlays.h"
#include "common/foundation/ProgramState.h"
#include "platform/ScriptedUiServices.h"
#include "testsupport/ModalDialogDriver.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <filesystem>

#include <gtest/gtest.h>

namespace {

// A red square about (-10, -10) on the ground and a green one about (10, -10)
// raised to height 3, seen from above.
class DigitisedDataMenu : public view3dtest::View3dWindowFixture {
protected:
    void SetUp() override {
        fresh_state();
        sections::reset_section_state();
        open_window();
        if (HasFatalFailure()) return;
        first_paint();
    }
    void TearDown() override {
        if (sections::Form_section_digitise* w = sections::digitise_window()) w->close();
        QApplication::processEvents();
        close_window();
        sections::reset_section_state();
        program::state().busy_flag = program::kFalse;
        release_scene();
    }
    void make_model() override {
        square(5, "Low", 0, -10, -10, {1, 0, 0});
        square(6, "High", 0, 10, -10, {0, 1, 0}, 3.0f);
        view3d::WorldDisplay& w = view3d::world_display();
        w.ModelMin = {-20, -20, -1};
        w.ModelMax = {20, 20, 4};
    }
    QAction* item(const char* name) {
        auto* a = form->findChild<QAction*>(name);
        EXPECT_NE(a, nullptr) << name;
        return a;
    }
    static bool is_blue(const QColor& c) { return c.blue() > 200 && c.red() < 60 && c.green() < 60; }
    static bool is_green(const QColor& c) { return c.green() > 200 && c.red() < 60 && c.blue() < 60; }
    // A picked point with its marker over the raised green square.
    static void pick_point(std::array<double, 3> display) {
        view3d::ViewInteraction& vi = view3d::view_interaction();
        vi.marker_shown = true;
        vi.marker_kind = 1;
        vi.marker_display = display;
        OpenGL::overlay_settings().digitise_point_size = 2.0f;
    }
};

// View > "Section" toggles its check mark and the section outline's display
// flag; checked while no section is defined it starts one through the define
// dialog, with one defined it brings up the section window, and the window's
// closing takes the check mark off.
TEST_F(DigitisedDataMenu, TheSectionItemShowsTheSectionOrStartsOne) {
    QAction* section = item("menu_view_section");
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->text(), "Section");
    // It stands in the View menu, with the locator window's item.
    QMenu* view_menu = nullptr;
    for (QAction* top : form->menuBar()->actions())
        if (top->menu() != nullptr && top->text() == "&View") view_menu = top->menu();
    ASSERT_NE(view_menu, nullptr);
    EXPECT_TRUE(view_menu->actions().contains(section));
    EXPECT_TRUE(view_menu->actions().contains(item("menu_view_locator")));
    EXPECT_FALSE(section->isChecked());
    bool asked = false;
    testsupport::when_modal_opens<sections::Form_define_section>(
        [&asked](sections::Form_define_section& dialog) {
            asked = true;
            dialog.Command_cancel_Click();
        },
        "the define-section dialog");
    section->trigger();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(section->isChecked());
    EXPECT_EQ(sections::section_definition().SectionViewShown, -1);
    EXPECT_FALSE(sections::section_windows().section_defined);
    section->trigger();
    EXPECT_FALSE(section->isChecked());
    EXPECT_EQ(sections::section_definition().SectionViewShown, 0);

    // A section already defined: no dialog, its window comes up.
    sections::SectionLine line;
    line.X1 = -10;
    line.X2 = 10;
    line.Length = 20;
    line.LineAzimuth = 90;
    line.LeftThickness = 2;
    line.RightThickness = 2;
    line.Top = 4;
    line.Bottom = -1;
    line.SectionStep = 1;
    line.VerticalRatio = 1;
    OpenGL::accept_section_line(line);
    ASSERT_TRUE(sections::section_windows().section_defined);
    asked = false;
    section->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(asked);
    EXPECT_TRUE(section->isChecked());
    EXPECT_EQ(sections::section_definition().SectionViewShown, -1);
    EXPECT_TRUE(sections::section_windows().section_open);
    ASSERT_TRUE(sections::sections_host().section_closed);
    sections::sections_host().section_closed();
    EXPECT_FALSE(section->isChecked());
    view3d::close_section_view_windows();
    QApplication::processEvents();
}

// What the section, digitising and locator windows ask of the main window: its
// trees, the folder of the session (the model's, else the working folder), the
// snapshot folder, the view distance and a bitmap of the view.
TEST_F(DigitisedDataMenu, TheMainWindowAnswersTheSectionWindowsQuestions) {
    sections::SectionsHost& host = sections::sections_host();
    ASSERT_TRUE(host.tree && host.scratch_tree && host.session_root && host.snapshot_folder &&
                host.default_view_distance && host.save_view_bmp);
    EXPECT_EQ(host.tree(), form->TreeView_display_list);
    EXPECT_EQ(host.scratch_tree(), form->VBTreeView_copy_node);
    std::string& model = modelfiles::model_file_state().current_model_path;
    const std::string saved_model = model;
    model = folder.file("survey/model.bin");
    EXPECT_EQ(host.session_root(), folder.file("survey"));
    model.clear();
    EXPECT_EQ(host.session_root(), std::filesystem::current_path().string());
    model = saved_model;
    view->snapshot_folder = folder.path().string() + "/";
    EXPECT_EQ(host.snapshot_folder(), view->snapshot_folder);
    view3d::world_display().ViewDistance = 321.5f;
    EXPECT_EQ(host.default_view_distance(), 321.5f);
    const std::string bmp = folder.file("view.bmp");
    std::int32_t px = 0, py = 0;
    {
        view3d::OpenGLView::CurrentScope scope(*view);
        ASSERT_TRUE(host.save_view_bmp(bmp, px, py));
    }
    EXPECT_EQ(px, view->width());
    EXPECT_EQ(py, view->height());
    EXPECT_EQ(QImage(QString::fromStdString(bmp)).size(), QSize(px, py));
}

// "Show Digitised data" starts checked and hides and shows the marker; "Move View
// centre to digitised point" pans the view to it (not while busy); "Clear
// Digitized data" removes it, and with nothing shown changes nothing.
TEST_F(DigitisedDataMenu, TheMarkerIsShownHiddenCentredAndCleared) {
    pick_point({10, -10, 3.5});
    QAction* show = item("menu_view_digitised_data");
    ASSERT_NE(show, nullptr);
    EXPECT_TRUE(show->isCheckable());
    EXPECT_TRUE(show->isChecked());
    EXPECT_TRUE(is_blue(colour_at(10, -10)));
    show->trigger();
    EXPECT_FALSE(show->isChecked());
    EXPECT_FALSE(OpenGL::overlay_settings().show_digitised_data);
    EXPECT_TRUE(is_green(colour_at(10, -10)));
    show->trigger();
    EXPECT_TRUE(show->isChecked());
    EXPECT_TRUE(is_blue(colour_at(10, -10)));

    // Busy: the view stays where it is.
    QAction* centre = item("menu_move_centre_to_digitised_point");
    ASSERT_NE(centre, nullptr);
    program::state().busy_flag = program::kTrue;
    centre->trigger();
    program::state().busy_flag = program::kFalse;
    EXPECT_EQ(view3d::current_view().PanX, 0.0f);
    EXPECT_EQ(view3d::current_view().PanY, 0.0f);
    centre->trigger();
    EXPECT_EQ(view3d::current_view().PanX, -10.0f);
    EXPECT_EQ(view3d::current_view().PanY, 10.0f);
    EXPECT_EQ(view3d::current_view().PanZ, -3.5f);
    EXPECT_TRUE(is_blue(colour_at(0, 0)));
    EXPECT_FALSE(is_blue(colour_at(10, -10)));

    QAction* clear = item("menu_reset_digitized_data");
    ASSERT_NE(clear, nullptr);
    clear->trigger();
    view3d::ViewInteraction& vi = view3d::view_interaction();
    EXPECT_FALSE(vi.marker_shown);
    EXPECT_EQ(vi.marker_kind, 0);
    EXPECT_TRUE(is_green(colour_at(0, 0)));
    // Nothing shown: the count is left as it is, and the centre does not move.
    vi.marker_kind = 2;
    clear->trigger();
    EXPECT_EQ(vi.marker_kind, 2);
    vi.marker_display = {5, 5, 0};
    centre->trigger();
    EXPECT_EQ(view3d::current_view().PanX, -10.0f);
}

// "Edit Digitised data": nothing picked is a message and no dialog; a point is
// shown in the dialog's points mode (no Cancel), its edited value comes back and
// the marker moves to it through the world display; a line's ends and values come
// back and its marker stays; the close box changes nothing.
TEST_F(DigitisedDataMenu, EditingThePickedPointOrLineThroughTheDialog) {
    QAction* edit = item("menu_edit_digitised_data");
    ASSERT_NE(edit, nullptr);
    view3d::ViewInteraction& vi = view3d::view_interaction();
    int opened = 0;
    QTimer::singleShot(0, [&opened] {
        if (auto* d = qobject_cast<sections::Form_define_section*>(QApplication::activeModalWidget())) {
            ++opened;
            d->done(0);
        }
    });
    edit->trigger();
    QApplication::processEvents();
    EXPECT_EQ(opened, 0);
    ASSERT_FALSE(ui->messages().empty());
    EXPECT_EQ(ui->messages().back(), "There is no digitised data");

    view3d::WorldDisplay& w = view3d::world_display();
    w.WorldOrigin = {1000, 2000, 100};
    w.WorldScale = 2.0f;
    w.DisplayOffset = {1, 2, 3};
    w.VerticalExaggeration = 2.0f;
    pick_point({7, 7, 7});
    vi.pick_world = {1010, 1990, 103};
    testsupport::when_modal_opens<sections::Form_define_section>(
        [](sections::Form_define_section& d) {
            EXPECT_TRUE(d.Command_cancel->isHidden());
            EXPECT_EQ(d.line().SectionMode, 0);
            EXPECT_EQ(d.line().PointCount, 1);
            EXPECT_DOUBLE_EQ(d.line().X1, 1010);
            EXPECT_DOUBLE_EQ(d.line().Y1, 1990);
            EXPECT_DOUBLE_EQ(d.line().Z1, 103);
            d.Text_value[sections::Form_define_section::kX1]->setText("1020");
            d.Text_value[sections::Form_define_section::kZ1]->setText("105");
            d.Command_done_Click();
        },
        "the define-section dialog");
    edit->trigger();
    EXPECT_EQ(vi.pick_world, (std::array<double, 3>{1020, 1990, 105}));
    // (x - origin) x scale - offset; z then times the exaggeration.
    EXPECT_EQ(vi.marker_display, (std::array<double, 3>{39, -22, 14}));

    // A line: its start, end and values; the marker is left.
    vi.marker_kind = 2;
    vi.measure_start = {1000, 2000, 100};
    vi.pick_world = {1030, 2040, 90};
    vi.measure_length = 50;
    vi.measure_azimuth = 36.87;
    vi.measure_inclination = -2.5;
    testsupport::when_modal_opens<sections::Form_define_section>(
        [](sections::Form_define_section& d) {
            EXPECT_EQ(d.line().PointCount, 2);
            EXPECT_DOUBLE_EQ(d.line().X1, 1000);
            EXPECT_DOUBLE_EQ(d.line().Y1, 2000);
            EXPECT_DOUBLE_EQ(d.line().Z1, 100);
            EXPECT_DOUBLE_EQ(d.line().X2, 1030);
            EXPECT_DOUBLE_EQ(d.line().Y2, 2040);
            EXPECT_DOUBLE_EQ(d.line().Z2, 90);
            EXPECT_DOUBLE_EQ(d.line().Length, 50);
            EXPECT_DOUBLE_EQ(d.line().LineAzimuth, 36.87);
            EXPECT_DOUBLE_EQ(d.line().LineInclination, -2.5);
            d.Text_value[sections::Form_define_section::kY1]->setText("2010");
            d.Text_value[sections::Form_define_section::kZ2]->setText("60");
            d.Command_done_Click();
        },
        "the define-section dialog");
    edit->trigger();
    EXPECT_EQ(vi.measure_start, (std::array<double, 3>{1000, 2010, 100}));
    EXPECT_EQ(vi.pick_world, (std::array<double, 3>{1030, 2040, 60}));
    // The values follow the edited ends: (30, 30, -40) long.
    EXPECT_NEAR(vi.measure_length, std::sqrt(30.0 * 30 + 30 * 30 + 40 * 40), 1e-6);
    EXPECT_NEAR(vi.measure_azimuth, 45.0, 1e-6);
    EXPECT_LT(vi.measure_inclination, 0.0);
    EXPECT_EQ(vi.marker_display, (std::array<double, 3>{39, -22, 14}));

    // The close box: nothing changes.
    testsupport::when_modal_opens<sections::Form_define_section>(
        [](sections::Form_define_section& d) {
            d.Text_value[sections::Form_define_section::kX1]->setText("5");
            d.reject();
        },
        "the define-section dialog");
    edit->trigger();
    EXPECT_EQ(vi.measure_start, (std::array<double, 3>{1000, 2010, 100}));

    // A picked point whose marker is hidden is still there to edit.
    vi.marker_shown = false;
    vi.marker_kind = 1;
    int points = 0;
    testsupport::when_modal_opens<sections::Form_define_section>(
        [&points](sections::Form_define_section& d) {
            points = d.line().PointCount;
            d.reject();
        },
        "the define-section dialog");
    const std::size_t said = ui->messages().size();
    edit->trigger();
    EXPECT_EQ(points, 1);
    EXPECT_EQ(ui->messages().size(), said);
}

// A Shift-click on the raised square while digitising adds the point under the
// pointer: its model coordinates through the world display, its display
// coordinates as drawn.
TEST_F(DigitisedDataMenu, AShiftClickWhileDigitisingAddsThePointUnderThePointer) {
    view3d::WorldDisplay& w = view3d::world_display();
    w.WorldOrigin = {1000, 2000, 0};
    view3d::view_interaction().mouse_mode = view3d::kModeSelect;
    sections::digitising_state().digitising_active = 1;
    const QPoint at = pixel_of(10, -10);
    QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, at);
    QApplication::processEvents();
    const sections::DigitisedPointSet& set = sections::digitised_points();
    ASSERT_EQ(set.point_count(), 1);
    const sections::DigitisedPoint& p = set.points[1];
    // The pixel of (10, -10) on the ground sees the raised square nearer the
    // middle, in the ratio of their distances from the eye.
    const double seen = 10.0 * (view3dtest::kDistance - 3.0) / view3dtest::kDistance;
    EXPECT_NEAR(p[0], 1000 + seen, 0.1);
    EXPECT_NEAR(p[1], 2000 - seen, 0.1);
    EXPECT_NEAR(p[2], 3, 0.05);
    EXPECT_NEAR(p[3], seen, 0.1);
    EXPECT_NEAR(p[4], -seen, 0.1);
    EXPECT_NEAR(p[5], 3, 0.05);
}

} // namespace
