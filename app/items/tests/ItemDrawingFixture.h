#pragma once
// The ground of the tests that draw items through OpenGL: the offscreen context;
// a fresh scene with the view, the scene drawing, the item drawing and the
// interpretation state at their start, drawing into the main view; and a window
// holding a model tree. Torn down, the item list, the window and the 3D font go.
#include "app/items/OpenGL_display_list.h"
#include "app/items/tests/ItemsTestSupport.h"
#include "app/scene/ModelState.h"
#include "app/scene/Module_interpretation.h"
#include "app/scene/OpenGL_fonts.h"
#include "app/scene/SceneDrawState.h"
#include "app/scene/WorldDisplay.h"
#include "controls/treeview/VBTreeView.h"
#include "testsupport/OffscreenGl.h"

#include <QWidget>

#include <memory>

namespace itemstest {

class ItemDrawingFixture : public testsupport::GlTest {
protected:
    void SetUp() override {
        testsupport::GlTest::SetUp();
        fresh_scene();
        view3d::reset_view_state();
        view3d::reset_scene_draw_state();
        view3d::scene_draw_state().drawing_dc = graphics::drawing_state().gl_view_dc;
        OpenGL_display_list::item_drawing_state() = OpenGL_display_list::ItemDrawingState{};
        Module_interpretation::reset_state();
        modelfiles::ModelVersion() = modelfiles::kCurrentModelVersion;
        window = std::make_unique<QWidget>();
        tree = new VBTreeView(window.get());
    }
    void TearDown() override {
        OpenGL_display_list::init_graphics_list(0);
        window.reset();
        OpenGL::release_3d_font(OpenGL::font_list_base());
        graphics::reset_drawing_state();
        testsupport::GlTest::TearDown();
    }

    std::unique_ptr<QWidget> window;
    VBTreeView* tree = nullptr;
};

} // namespace itemstest
