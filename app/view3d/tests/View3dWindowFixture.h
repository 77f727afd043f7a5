#pragma once
// The main window's 3D view under Xvfb: a fresh item list and view, a model of
// coloured squares seen from above (as in View3dTestScene.h), and the main window
// shown with its view's own OpenGL context ready and painted once. Tests derive
// their fixtures from View3dWindowFixture; one that resets more state or checks the
// window before the first paint builds its SetUp from fresh_state(), open_window()
// and first_paint(), and one that resets more after the window closes builds its
// TearDown from close_window() and release_scene().
#include "app/view3d/tests/View3dTestScene.h"

#include "app/mainwindow/frmOpenGL.h"
#include "app/view3d/OpenGLView.h"
#include "testsupport/TempDir.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace view3dtest {

// The main window's size on the screen, and whether it is moved to the
// screen's top left corner.
struct WindowPlace {
    int width = 900;
    int height = 650;
    bool at_origin = false;
};
// The name and colour of the default model's fourth square, the one about
// (10, 10) outside the "Models" group.
struct FourthSquare {
    std::string name = "Yellow";
    std::array<float, 3> rgb{1, 1, 0};
};

class View3dWindowFixture : public ::testing::Test {
protected:
    explicit View3dWindowFixture(WindowPlace place = {}, FourthSquare fourth = {})
        : place_(place), fourth_(std::move(fourth)) {}

    void SetUp() override {
        fresh_state();
        open_window();
        if (HasFatalFailure()) return;
        first_paint();
    }
    void TearDown() override {
        close_window();
        release_scene();
    }

    // An empty item list, the scene's draw state at its start, and the view looking
    // straight down from kDistance at world scale 1.
    static void fresh_state() {
        itemstest::fresh_scene();
        view3d::reset_scene_draw_state();
        OpenGL_display_list::item_drawing_state() = OpenGL_display_list::ItemDrawingState{};
        view3dtest::fresh_view(100, 100);
        view3d::world_display().WorldScale = 1.0f;
    }
    // Builds the model, spans the clip pairs over it as a model load leaves them,
    // and shows the main window until its view has an OpenGL context.
    void open_window() {
        graphics::drawing_state().gl_view_dc = 0;  // the view's own context makes OpenGL ready
        make_model();
        OpenGL::reset_clip_planes(0);  // the clip pairs span the model, as a model load leaves them
        view3d::clip_plane_state().near_far.clip_max = 100.0;
        form = std::make_unique<frmOpenGL>();
        form->OGL_TreeView_List_reset_form_display();
        form->resize(place_.width, place_.height);
        if (place_.at_origin) form->move(0, 0);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        ASSERT_TRUE(QTest::qWaitFor([this] { return form->OpenGL_view->opengl_ready(); }, 5000))
            << "the 3D view got no OpenGL context";
        view = form->OpenGL_view;
    }
    void first_paint() {
        view->paint_now();
        QApplication::processEvents();
    }
    void close_window() { form.reset(); }
    static void release_scene() {
        OpenGL_display_list::init_graphics_list(0);
        graphics::reset_drawing_state();
    }

    // An unlit item of the mesh in one colour.
    static ThreeD_Graphic_Item& mesh_item(std::int32_t slot, const std::string& name, std::int32_t parent,
                                          const fixtures::Mesh& mesh, std::array<float, 3> rgb) {
        ThreeD_Graphic_Item& it = itemstest::make_item(slot, name, parent, 1013);
        itemstest::set_geometry(it, fixtures::stream(1013, {fixtures::colour(rgb[0], rgb[1], rgb[2]),
                                                            fixtures::vertex_array_record(503, mesh)}));
        it.UseLighting = 0;
        return it;
    }
    // An unlit square of side 8 about (cx, cy) at height z.
    static ThreeD_Graphic_Item& square(std::int32_t slot, const std::string& name, std::int32_t parent, float cx,
                                       float cy, std::array<float, 3> rgb, float z = 0.0f) {
        return mesh_item(slot, name, parent, view3dtest::square(cx, cy, 4, z), rgb);
    }
    // The model the window opens with; the default is four_squares().
    virtual void make_model() { four_squares(); }
    // Red, green and blue squares about (-10, -10), (10, -10) and (-10, 10) in the
    // "Models" group and the fourth square about (10, 10) outside it, in a model
    // from -20 to 20 across and along.
    void four_squares() const {
        itemstest::make_item(5, "Models", 0, 1013);
        square(6, "Red", 5, -10, -10, {1, 0, 0});
        square(7, "Green", 5, 10, -10, {0, 1, 0});
        square(8, "Blue", 5, -10, 10, {0, 0, 1});
        square(9, fourth_.name, 0, 10, 10, fourth_.rgb);
        view3d::WorldDisplay& w = view3d::world_display();
        w.ModelMin = {-20, -20, -1};
        w.ModelMax = {20, 20, 1};
    }

    // Pixel (x from the left, y from the top) of model point (x, y, 0) seen from above.
    static QPoint pixel_of(double x, double y) {
        const double half = std::tan(22.5 * 0.017453292) * kDistance;  // of the view's height
        const int w = view3d::view_size().view_width, h = view3d::view_size().view_height;
        return {static_cast<int>(std::lround(w / 2.0 + x / half * h / 2.0)),
                static_cast<int>(std::lround(h / 2.0 - y / half * h / 2.0))};
    }
    QColor colour_at(double x, double y) {
        const QImage image = view->grabFramebuffer();
        return image.pixelColor(pixel_of(x, y));
    }

    testsupport::TempConfigHome config_home;  // the window reads and writes its settings here
    platform::ScopedScriptedUi ui;
    std::unique_ptr<frmOpenGL> form;
    view3d::OpenGLView* view = nullptr;
    testsupport::TempDir folder;

private:
    WindowPlace place_;
    FourthSquare fourth_;
};

} // namespace view3dtest
