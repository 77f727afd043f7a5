#pragma once
// The 3D view tests' ground: the shared GL fixture, a fresh item list, and a small
// model of coloured squares in the model tree, seen from above with the view's
// own camera (distance 50, perspective, 45 degrees), so that a model point (x, y)
// at height 0 lands at a known pixel.
#include "app/graphics/tests/TestPictures.h"
#include "app/items/OpenGL_display_list.h"
#include "app/items/OpenGL_treeview_list.h"
#include "app/items/tests/RecordFixtures.h"
#include "app/scene/ClipPlaneState.h"
#include "app/scene/DrawingState.h"
#include "app/scene/SceneDrawState.h"
#include "app/scene/ViewLighting.h"
#include "app/view3d/OpenGL_paint.h"
#include "app/view3d/OpenGL_pick.h"
#include "app/view3d/OpenGL_view_reset.h"
#include "app/view3d/ViewInteraction.h"
#include "common/foundation/ProgramState.h"
#include "app/scene/WorldDisplay.h"
#include "controls/treeview/VBTreeView.h"
#include "platform/ScriptedUiServices.h"
#include "testsupport/OffscreenGl.h"

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace view3dtest {

inline constexpr float kDistance = 50.0f;

// True when pixel `p` is within `tolerance` of (r, g, b) in each channel.
inline bool is_colour(const std::array<int, 4>& p, int r, int g, int b, int tolerance = 8) {
    return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
}

// A square of side 2s centred at (cx, cy) at height z, two triangles.
inline fixtures::Mesh square(float cx, float cy, float s, float z = 0.0f) {
    return {{cx - s, cy - s, z, cx + s, cy - s, z, cx + s, cy + s, z, cx - s, cy + s, z},
            {0, 1, 2, 0, 2, 3},
            {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1},
            {}};
}

// Picks at the view interaction's pick position through the selection pass and a
// repaint, as the view does; `none` when nothing is hit.
inline std::int32_t pick_through_paint(std::int32_t none) {
    std::int32_t ipos = none;
    OpenGL::pick_display(
        ipos,
        [] {
            std::int32_t hits = 0;
            OpenGL::PaintDisplay(hits);
            return hits;
        },
        [] {
            std::int32_t hits = 0;
            OpenGL::PaintDisplay(hits);
        });
    return ipos;
}

// Puts every record of the view back to its start, with the view looking straight
// down from kDistance and the near/far pair 1..100.
inline void fresh_view(int width, int height) {
    view3d::reset_view_interaction();
    view3d::reset_view_state();
    view3d::world_display().ViewDistance = kDistance;
    OpenGL::reset_view_state();
    view3d::view_size() = {static_cast<std::int16_t>(width), static_cast<std::int16_t>(height)};
    view3d::clip_plane_state() = view3d::ClipPlaneState{};
    view3d::clip_plane_state().near_far.clip_min = 1.0;
    view3d::clip_plane_state().near_far.clip_max = 100.0;
    view3d::init_lighting_defaults();
    OpenGL::clear_paint_error();
    OpenGL::set_overlay_painter({});
}

// The view's records for navigation without a window: the program and drawing
// state at their start with OpenGL taken as ready, no drag under way, the view of
// 400 x 300 looking straight down from kDistance, and the near/far pair 1..100.
inline void windowless_view() {
    program::reset_state();
    graphics::reset_drawing_state();
    graphics::drawing_state().gl_view_dc = 1;
    view3d::reset_view_interaction();
    view3d::reset_view_state();
    view3d::world_display().ViewDistance = kDistance;
    OpenGL::reset_view_state();
    view3d::view_size() = {400, 300};
    view3d::clip_plane_state().near_far.clip_min = 1.0;
    view3d::clip_plane_state().near_far.clip_max = 100.0;
}

class ViewSceneTest : public testsupport::GlTest {
protected:
    void SetUp() override {
        testsupport::GlTest::SetUp();
        itemstest::fresh_scene();
        view3d::reset_scene_draw_state();
        view3d::scene_draw_state().drawing_dc = graphics::drawing_state().gl_view_dc;
        OpenGL_display_list::item_drawing_state() = OpenGL_display_list::ItemDrawingState{};
        fresh_view(gl().width(), gl().height());
        view3d::world_display().WorldScale = 1.0f;
        window = std::make_unique<QWidget>();
        tree = new VBTreeView(window.get());
        view3d::view_rendering().model_tree = tree;
    }
    void TearDown() override {
        OpenGL_display_list::reset_clip_planes();
        OpenGL_display_list::init_graphics_list(0);
        view3d::view_rendering().model_tree = nullptr;
        window.reset();
        graphics::reset_drawing_state();
        testsupport::GlTest::TearDown();
    }

    ThreeD_Graphic_Item& make_square(std::int32_t slot, const std::string& name, std::int32_t parent, float cx, float cy,
                                     float s, std::array<float, 3> rgb, float z = 0.0f) {
        ThreeD_Graphic_Item& it = itemstest::make_item(slot, name, parent, 1013);
        itemstest::set_geometry(it, fixtures::stream(1013, {fixtures::colour(rgb[0], rgb[1], rgb[2]),
                                                            fixtures::vertex_array_record(503, square(cx, cy, s, z))}));
        it.UseLighting = 0;
        return it;
    }
    // A square in the item's own colour (no colour record), which carries the
    // item's transparency.
    ThreeD_Graphic_Item& make_plain_square(std::int32_t slot, const std::string& name, std::int32_t parent, float cx,
                                           float cy, float s, std::array<float, 3> rgb, float z = 0.0f) {
        ThreeD_Graphic_Item& it = itemstest::make_item(slot, name, parent, 1013);
        itemstest::set_geometry(it, fixtures::stream(1013, {fixtures::vertex_array_record(503, square(cx, cy, s, z))}));
        it.RGB = rgb;
        it.UseLighting = 0;
        return it;
    }

    // Models(5) [Red(6) at (-10, -10), Green(7) at (10, -10), Group(8) [Blue(9) at
    // (-10, 10)]], Yellow(10) at (10, 10): squares of side 8.
    void make_sample_model() {
        itemstest::make_item(5, "Models", 0, 1013);
        make_square(6, "Red", 5, -10, -10, 4, {1, 0, 0});
        make_square(7, "Green", 5, 10, -10, 4, {0, 1, 0});
        itemstest::make_item(8, "Group", 5, 1013);
        make_square(9, "Blue", 8, -10, 10, 4, {0, 0, 1});
        make_square(10, "Yellow", 0, 10, 10, 4, {1, 1, 0});
        reload_tree();
    }

    void reload_tree() { OpenGL_treeview_list::load_model_tree_list(*tree, OpenGL_display_list::item_list()); }

    std::int32_t node(std::int32_t item) const { return OpenGL_treeview_list::node_of_item(*tree, item); }
    ThreeD_Graphic_Item& item(std::int32_t i) { return OpenGL_display_list::item_list()[static_cast<std::size_t>(i)]; }

    // Pixel (x from the left, y from the bottom) of model point (x, y, 0) in the
    // view from above.
    std::array<int, 2> pixel_of(double x, double y) const {
        const double half = std::tan(22.5 * 0.017453292) * kDistance;
        return {static_cast<int>(std::lround(width() / 2.0 + x / half * width() / 2.0)),
                static_cast<int>(std::lround(height() / 2.0 + y / half * height() / 2.0))};
    }
    std::array<int, 4> colour_at(double x, double y) {
        const auto p = pixel_of(x, y);
        return gl().pixel(p[0], p[1]);
    }
    int width() const { return view3d::view_size().view_width; }
    int height() const { return view3d::view_size().view_height; }

    std::int32_t paint() {
        std::int32_t hits = 12345;
        OpenGL::PaintDisplay(hits);
        return hits;
    }

    platform::ScopedScriptedUi ui;
    std::unique_ptr<QWidget> window;
    VBTreeView* tree = nullptr;
};

} // namespace view3dtest
