// The section windows from the running main window under Xvfb: View > Define
// Section Window > New asks for the section, opens the section window, and its
// "Show Plan" button the plan window; both paint the model the main view holds
// with the display lists the main view compiled. The screen's picture is kept for
// a person to look at.
#include "app/view3d/tests/View3dWindowFixture.h"

#include "app/mainwindow/frmOpenGL.h"
#include "app/scene/SectionState.h"
#include "app/sections/Form_define_section.h"
#include "app/view3d/OpenGLView.h"
#include "app/view3d/OpenGL_section_paint.h"
#include "app/view3d/OpenGL_view_reset.h"
#include "app/view3d/SectionView.h"
#include "testsupport/ModalDialogDriver.h"
#include "testsupport/TempDir.h"
#include "app/graphics/tests/TestPictures.h"
#include "testsupport/OracleCommand.h"

#include <QAction>
#include <QClipboard>
#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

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
    // The define-section dialog, when it opens, takes left 20, right 25, top 20
    // and bottom -20 and is done.
    static void answer_define_section() {
        testsupport::when_modal_opens<sections::Form_define_section>([](sections::Form_define_section& d) {
            d.Text_value[sections::Form_define_section::kLeft]->setText("20");
            d.Text_value[sections::Form_define_section::kRight]->setText("25");
            d.Text_value[sections::Form_define_section::kTop]->setText("20");
            d.Text_value[sections::Form_define_section::kBottom]->setText("-20");
            d.Command_done->click();
        }, "the define-section dialog");
    }
    static std::array<int, 3> rgb(const QImage& image, double across, double down) {
        const QColor c = image.pixelColor(static_cast<int>(across * image.width()), static_cast<int>(down * image.height()));
        return {c.red(), c.green(), c.blue()};
    }
};

TEST_F(SectionWindowTest, TheViewMenuOpensTheSectionWindowAndItsButtonThePlan) {
    auto* menu = form->findChild<QMenu*>("menu_view_section_start");
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 4);
    EXPECT_EQ(menu->actions()[0]->text(), "New");
    EXPECT_EQ(menu->actions()[2]->text(), "From oblique baseline");

    // "From oblique baseline" always refuses.
    menu->actions()[2]->trigger();
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0], "There is no currently defined oblique baseline");
    EXPECT_EQ(view3d::section_view_window(OpenGL::kSectionWindow), nullptr);

    answer_define_section();
    menu->actions()[0]->trigger();
    view3d::SectionViewWindow* section = view3d::section_view_window(OpenGL::kSectionWindow);
    ASSERT_NE(section, nullptr);
    section->move(710, 0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(section));
    ASSERT_NE(section->Toolbar_buttons, nullptr);
    section->Toolbar_buttons->actions()[0]->trigger();  // "Show Plan"
    view3d::SectionViewWindow* plan = view3d::section_view_window(OpenGL::kPlanWindow);
    ASSERT_NE(plan, nullptr);
    plan->move(710, 450);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(plan));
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
    // Plan: x across, y -20..20 up (north at the top).
    const QImage above = plan->view()->grabFramebuffer();
    EXPECT_TRUE(graphics_test::save_picture(above, "view3d_plan_window_from_menu.png"));
    EXPECT_EQ(rgb(above, 0.75, 0.25), (std::array<int, 3>{255, 255, 0}));
    EXPECT_EQ(rgb(above, 0.75, 0.75), (std::array<int, 3>{0, 0, 0}));

    // The main view still paints its own scene with the lists it shares.
    const QImage main_view = form->OpenGL_view->grabFramebuffer();
    EXPECT_TRUE(graphics_test::save_picture(main_view, "view3d_main_view_beside_sections.png"));
    int yellow = 0;
    for (int y = 0; y < main_view.height(); ++y)
        for (int x = 0; x < main_view.width(); ++x) yellow += main_view.pixelColor(x, y) == QColor(255, 255, 0);
    EXPECT_GT(yellow, 100);
    EXPECT_TRUE(graphics_test::save_picture(form->grab().toImage(), "view3d_main_window_beside_sections.png"));

    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(graphics_test::save_picture(screen->grabWindow(0).toImage(), "view3d_section_windows_screen.png"));
}

// "Save Bitmap" and "Copy" of the section, plan and slave-section windows: the
// picture read back from a framebuffer object as the window shows it, and n
// times enlarged panel by panel; ImageMagick reads the files' format and size,
// and the enlarged picture shows the same scene at the same places.
TEST_F(SectionWindowTest, SaveBitmapWritesEachSectionWindowAsShownAndEnlarged) {
    answer_define_section();
    form->findChild<QMenu*>("menu_view_section_start")->actions()[0]->trigger();
    // The slave section cut through the section's own line shows the same model.
    sections::section_definition().SlaveOffset = 0.0f;
    for (std::int32_t kind : {OpenGL::kPlanWindow, OpenGL::kSlaveSectionWindow}) view3d::show_section_view_window(kind);
    // The slave section is drawn with the section window's drawing area: its
    // picture is the section window's size, at the bottom of its own view.
    const QSize section_size = view3d::section_view_window(OpenGL::kSectionWindow)->view()->size();
    struct Case {
        std::int32_t kind;
        std::optional<std::array<double, 2>> coloured;  // across, down: a square of the model, when it shows
        std::array<int, 3> colour;
    };
    for (const Case& c : {Case{OpenGL::kSectionWindow, std::array<double, 2>{0.25, 0.5}, {255, 0, 0}},
                          Case{OpenGL::kPlanWindow, std::array<double, 2>{0.75, 0.25}, {255, 255, 0}},
                          Case{OpenGL::kSlaveSectionWindow, std::array<double, 2>{0.25, 0.5}, {255, 0, 0}}}) {
        SCOPED_TRACE(c.kind);
        view3d::SectionViewWindow* window = view3d::section_view_window(c.kind);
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
        const QImage shown = window->view()->grabFramebuffer();
        const std::string one = folder.file("window_" + std::to_string(c.kind) + "_1.bmp");
        const std::string two = folder.file("window_" + std::to_string(c.kind) + "_2.bmp");
        ui->plan_save_file({true, one, 1});
        ui->plan_input(std::string("1"));
        ASSERT_TRUE(window->menu_save_bmp_Click());
        ui->plan_save_file({true, two, 1});
        ui->plan_input(std::string("2"));
        ASSERT_TRUE(window->menu_save_bmp_Click());
        const QSize drawn = c.kind == OpenGL::kSlaveSectionWindow ? section_size : shown.size();
        const int w = drawn.width(), h = drawn.height();
        EXPECT_EQ(oracle::run("identify -format '%m %w %h' " + one).value_or(""),
                  "BMP3 " + std::to_string(w) + " " + std::to_string(h));
        EXPECT_EQ(oracle::run("identify -format '%m %w %h' " + two).value_or(""),
                  "BMP3 " + std::to_string(2 * w) + " " + std::to_string(2 * h));
        const QImage saved(QString::fromStdString(one));
        const QImage enlarged(QString::fromStdString(two));
        ASSERT_EQ(saved.size(), drawn);
        ASSERT_EQ(enlarged.size(), drawn * 2);
        EXPECT_TRUE(graphics_test::save_picture(enlarged, "view3d_section_window_" + std::to_string(c.kind) + "_x2.png"));
        if (c.coloured) {
            EXPECT_EQ(rgb(saved, (*c.coloured)[0], (*c.coloured)[1]), c.colour);
            EXPECT_EQ(rgb(enlarged, (*c.coloured)[0], (*c.coloured)[1]), c.colour);
        }
        // The file shows what the window shows; the enlarged one the same scene.
        const int top = shown.height() - h;
        int differing_shown = 0, differing_enlarged = 0, samples = 0, coloured = 0;
        for (int y = 0; y < h; y += 7)
            for (int x = 0; x < w; x += 7) {
                ++samples;
                coloured += saved.pixelColor(x, y) != QColor(0, 0, 0);
                differing_shown += saved.pixelColor(x, y) != shown.pixelColor(x, y + top);
                differing_enlarged += saved.pixelColor(x, y) != enlarged.pixelColor(2 * x + 1, 2 * y + 1);
            }
        EXPECT_GT(coloured, 0);
        EXPECT_LT(differing_shown, samples / 50) << "of " << samples;
        EXPECT_LT(differing_enlarged, samples / 50) << "of " << samples;
    }
    const std::vector<std::string> messages = ui->messages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), std::string("BMP export complete")), 6);

    // Copy: the window's picture on the clipboard, twice as large when asked.
    view3d::SectionViewWindow* section = view3d::section_view_window(OpenGL::kSectionWindow);
    const QSize size = section->view()->grabFramebuffer().size();
    ui->plan_input(std::string("2"));
    ASSERT_TRUE(section->menu_copy_Click());
    const QImage copied = QGuiApplication::clipboard()->image();
    EXPECT_EQ(copied.size(), size * 2);
    EXPECT_EQ(rgb(copied, 0.25, 0.5), (std::array<int, 3>{255, 0, 0}));
    // A refused enlargement writes nothing and leaves the file as it was.
    const std::string kept = folder.write("kept.bmp", "old");
    ui->plan_save_file({true, kept, 1});
    ui->plan_input(std::string("-1"));
    EXPECT_FALSE(section->menu_save_bmp_Click());
    EXPECT_EQ(ui->messages().back(), "the entered value is must be positive");
    std::ifstream in(kept);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "old");
    // The menu entries are on the window.
    EXPECT_EQ(section->menu_save_bmp->text(), "Save Bitmap");
    EXPECT_EQ(section->menu_copy->text(), "Copy");
}

} // namespace
