// The section windows from the running main window under Xvfb: View > Define
// Section Window > New asks for the section, opens the section window, and its
// "Show Plan" button the plan window; both paint the model the main view holds
// with the display lists the main view compiled. The screen's picture is kept for
// a person to look at.
#include "app/view3d/tests/View3dTestScene.h"

#include "app/mainwindow/frmOpenGL.h"
#include "app/sections/Form_define_section.h"
#include "app/sections/SectionState.h"
#include "app/view3d/OpenGLView.h"
#include "app/view3d/OpenGL_view_reset.h"
#include "app/view3d/OpenGL_section_paint.h"
#include "app/view3d/SectionView.h"
#include "testsupport/ModalDialogDriver.h"
#include "testsupport/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

class SectionWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        itemstest::fresh_scene();
        view3d::reset_scene_draw_state();
        sections::reset_section_state();
        OpenGL_display_list::item_drawing_state() = OpenGL_display_list::ItemDrawingState{};
        view3dtest::fresh_view(100, 100);
        view3d::world_display().WorldScale = 1.0f;
        graphics::drawing_state().gl_view_dc = 0;  // the view's own context makes OpenGL ready
        make_model();
        OpenGL::reset_clip_planes(0);  // the clip pairs span the model, as a model load leaves them
        view3d::clip_plane_state().near_far.clip_max = 100.0;
        form = std::make_unique<frmOpenGL>();
        form->OGL_TreeView_List_reset_form_display();
        form->resize(700, 500);
        form->move(0, 0);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        ASSERT_TRUE(QTest::qWaitFor([this] { return form->OpenGL_view->opengl_ready(); }, 5000))
            << "the 3D view got no OpenGL context";
        form->OpenGL_view->paint_now();
        QApplication::processEvents();
    }
    void TearDown() override {
        view3d::close_section_view_windows();
        form.reset();
        sections::reset_section_state();
        OpenGL_display_list::init_graphics_list(0);
        graphics::reset_drawing_state();
    }

    static void mesh_item(std::int32_t slot, const std::string& name, const fixtures::Mesh& mesh,
                          std::array<float, 3> rgb) {
        ThreeD_Graphic_Item& it = itemstest::make_item(slot, name, 0, 1013);
        itemstest::set_geometry(it, fixtures::stream(1013, {fixtures::colour(rgb[0], rgb[1], rgb[2]),
                                                            fixtures::vertex_array_record(503, mesh)}));
        it.UseLighting = 0;
    }
    // An upright red square on the line y = 0 (x -15..-5, z -5..5) and a flat
    // yellow one north of it (x 5..15, y 5..15, z 0).
    static void make_model() {
        mesh_item(5, "Upright", {{-15, 0, -5, -5, 0, -5, -5, 0, 5, -15, 0, 5}, {0, 1, 2, 0, 2, 3},
                                 {0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0}, {}},
                  {1, 0, 0});
        mesh_item(6, "Flat", view3dtest::square(10, 10, 5), {1, 1, 0});
        view3d::WorldDisplay& w = view3d::world_display();
        w.ModelMin = {-20, -20, -5};
        w.ModelMax = {20, 20, 5};
    }
    static std::array<int, 3> rgb(const QImage& image, double across, double down) {
        const QColor c = image.pixelColor(static_cast<int>(across * image.width()), static_cast<int>(down * image.height()));
        return {c.red(), c.green(), c.blue()};
    }

    platform::ScopedScriptedUi ui;
    testsupport::TempConfigHome config_home;
    std::unique_ptr<frmOpenGL> form;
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

    testsupport::when_modal_opens<sections::Form_define_section>([](sections::Form_define_section& d) {
        d.Text_value[sections::Form_define_section::kLeft]->setText("20");
        d.Text_value[sections::Form_define_section::kRight]->setText("25");
        d.Text_value[sections::Form_define_section::kTop]->setText("20");
        d.Text_value[sections::Form_define_section::kBottom]->setText("-20");
        d.Command_done->click();
    }, "the define-section dialog");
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
    QTest::qWait(200);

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

} // namespace
