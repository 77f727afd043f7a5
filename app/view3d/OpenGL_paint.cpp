/*
 * Paints the main 3D view and, in a pick pass, collects the OpenGL selection hits. PaintDisplay
 * sets the view transform for each eye, then draws the scene, overlays and scale bar;
 * OGL_Render_Display is the scene part and also serves the section windows, told apart by the
 * drawing context held in the shared scene state. The scene comes from the flat draw list or, when
 * that declines, from a walk of the model tree in an opaque and a transparent pass. A leaf that
 * fails is reported and skipped.
 */
#include "app/view3d/OpenGL_paint.h"

#include <GL/gl.h>

#include <exception>
#include <string>
#include <utility>

#include "app/graphics/Module_OpenGL_graphics_lighting.h"
#include "app/items/OpenGL_display_list.h"
#include "app/items/OpenGL_display_list_drawing.h"
#include "app/scene/ClipPlaneState.h"
#include "app/scene/DrawingState.h"
#include "app/scene/SceneDrawState.h"
#include "app/scene/SectionState.h"
#include "app/view3d/OpenGL_image_output.h"
#include "app/view3d/OpenGL_snap_drillholes.h"
#include "app/view3d/OpenGL_view_setup.h"
#include "app/view3d/ScaleBar.h"
#include "app/view3d/SceneDrawList.h"
#include "app/view3d/SectionView.h"
#include "app/view3d/ViewInteraction.h"
#include "app/view3d/ViewOverlays.h"
#include "controls/treeview/VBTreeView.h"
#include "platform/UiServices.h"

namespace OpenGL {

namespace {

// A function-local static, constructed on first use; it stays empty until set_overlay_painter
// fills it, so PaintDisplay tests it before calling.
OverlayPainter& overlay_painter() {
    static OverlayPainter painter;
    return painter;
}

// Each reason is stored, but the message box appears only once until clear_paint_error is called;
// otherwise a broken item would raise a box at every repaint. The flag is set before the box
// opens, so a repaint while it is showing cannot open a second one.
void report_paint_error(const std::string& reason) {
    view3d::ViewRendering& rs = view3d::view_rendering();
    rs.last_paint_error = reason;
    if (rs.paint_error_reported) return;
    rs.paint_error_reported = true;
    platform::ui().message_box("An error occurred while displaying the tree list: " + reason, platform::vbOKOnly, "");
}

// The eyes of one paint: first, last and step.
struct Eyes {
    std::int32_t first = kMonoEye;
    std::int32_t last = kMonoEye;
};

// A pick draws a single mono eye, so that an item is not hit twice. The stereo_on setting is
// looked at before hardware stereo: stereo_view 1 or 2 limits it to the left or right eye, other
// values give both.
Eyes eyes_to_draw() {
    const view3d::StereoSettings& stereo = view3d::stereo_settings();
    if (view3d::view_interaction().pick_pass) return {};
    if (stereo.stereo_on) {
        if (stereo.stereo_view == 1) return {kLeftEye, kLeftEye};
        if (stereo.stereo_view == 2) return {kRightEye, kRightEye};
        return {kLeftEye, kRightEye};
    }
    if (view3d::view_rendering().hardware_stereo) return {kLeftEye, kRightEye};
    return {};
}

// The item drawing reads the clip values from the scene's drawing state: they are
// taken from the view's clip pairs before each traversal of the main view.
void take_clip_values() {
    const view3d::ClipPlaneState& clip = view3d::clip_plane_state();
    view3d::SceneDrawState& scene = view3d::scene_draw_state();
    const auto take = [](view3d::SceneClipPair& to, const view3d::ClipPair& from) {
        to.low = from.clip_min;
        to.high = from.clip_max;
        to.step = from.step;
    };
    take(scene.front_back, clip.front_back);
    take(scene.left_right, clip.left_right);
    take(scene.bottom_top, clip.top_bottom);
    take(scene.section_pair, clip.section);
    scene.section_minimum = clip.section.lower_limit;
    scene.section_maximum = clip.section.upper_limit;
    // The section pair's values are signed distances from the section line, positive
    // to the left of its direction.
    const sections::SectionDefinition& section = sections::section_definition();
    scene.section_start = {section.X1, section.Y1};
    // The direction turned a quarter to the left. For a line from (100, 200) with direction (0, 1)
    // the normal is (-1, 0), and the point (90, 250) gets the distance (-10) * (-1) + 50 * 0 = 10,
    // positive as it lies to the left.
    scene.section_normal = {-section.DirY, section.DirX};
}

} // namespace

void set_overlay_painter(OverlayPainter painter) { overlay_painter() = std::move(painter); }

// Lets the next paint error open a message box again.
void clear_paint_error() {
    view3d::view_rendering().paint_error_reported = false;
    view3d::view_rendering().last_paint_error.clear();
}

// Expects the OpenGL context to be current. hits is written only in a pick pass; a normal paint,
// or a call refused by the guard below, leaves it as the caller set it.
void PaintDisplay(std::int32_t& hits) {
    view3d::ViewInteraction& vi = view3d::view_interaction();
    view3d::ViewRendering& rs = view3d::view_rendering();
    // The painting flag refuses nested calls, for example when something during the paint asks for
    // a repaint.
    if (vi.painting || graphics::drawing_state().gl_view_dc == 0) return;
    // The open section windows follow every repaint of the main view.
    if (!vi.pick_pass) view3d::repaint_section_view_windows();
    // Set only after the section windows are done. The drawing context is written after them too,
    // so the scene state names the main view when its own traversal starts.
    vi.painting = true;
    view3d::SceneDrawState& scene = view3d::scene_draw_state();
    scene.drawing_dc = graphics::drawing_state().gl_view_dc;
    scene.pick_pass = vi.pick_pass;
    scene.black_background = rs.black_background;
    // The destructor clears the flag on every way out, exceptions included; a flag left set would
    // make each later paint return at the guard.
    struct PaintingScope {
        ~PaintingScope() { view3d::view_interaction().painting = false; }
    } painting_scope;

    // The background is cleared opaque: the view's framebuffer is composed into
    // the window, where a clear alpha would let the window's own colour through.
    if (rs.black_background)
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    else
        glClearColor(1.0f, 1.0f, 1.0f, 1.0f);

    const Eyes eyes = eyes_to_draw();
    // The step of 2 relies on the two eye values lying two apart. A single eye leaves through the
    // break at the end of the body.
    for (std::int32_t eye = eyes.first; eye <= eyes.last; eye += 2) {
        // A copy, so that the loop counter stays independent of what the view set-up does with its
        // argument.
        std::int32_t this_eye = eye;
        set_view_transform(this_eye);
        OGL_Render_Display();
        paint_view_overlays();
        if (!vi.pick_pass && view3d::scale_bar_settings().location > 0) {
            // One panel of an enlarged image draws only its part of the one bar.
            const OutputPanel& panel = output_panel();
            if (panel.n > 1)
                view3d::plot_to_display_cm(panel.n, panel.n, panel.n, panel.ix, panel.iy);
            else
                view3d::plot_to_display_cm(1, 1, 1, 0, 0);
        }
        if (overlay_painter()) overlay_painter()(eye);
        glFlush();
        if (eyes.first == eyes.last) break;
    }

    if (vi.pick_pass) {
        // Leaving selection mode is what yields the hit count. OpenGL returns a negative number
        // when the selection buffer was too small, and that value is passed on in hits and
        // hit_count as well as in the overflow flag.
        hits = glRenderMode(GL_RENDER);
        rs.select_mode_active = false;
        rs.select_overflow = hits < 0;
        vi.hit_count = hits;
    } else {
        const view3d::StereoSettings& stereo = view3d::stereo_settings();
        // The colour mask also limits glClear, so a mask left over from one anaglyph eye would
        // keep the next paint from clearing all channels.
        if (stereo.stereo_on && stereo.anaglyph_mode > 0) glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // Not done in a pick pass, so the saved matrices remain those of the last normal paint;
        // with two eyes they belong to the second.
        glGetDoublev(GL_MODELVIEW_MATRIX, rs.saved_modelview.data());
        glGetDoublev(GL_PROJECTION_MATRIX, rs.saved_projection.data());
    }
}

// Draws into whatever view the current matrices describe, so the view transform must be set first;
// the pan is multiplied onto it.
void OGL_Render_Display() {
    if (graphics::drawing_state().gl_view_dc == 0) return;
    const view3d::ViewRendering& rs = view3d::view_rendering();
    // The pan belongs to the main view: the section windows draw without it.
    const bool main_view = view3d::scene_draw_state().drawing_dc == graphics::drawing_state().gl_view_dc;
    if (rs.startup_complete && main_view) {
        const view3d::ViewRecord& view = view3d::current_view();
        glTranslatef(view.PanX, view.PanY, view.PanZ);
    }
    if (rs.startup_complete) {
        // A digitising pick draws only what it picks among: the snapping drill
        // holes, or nothing of the scene when it picks the digitised data.
        const std::int32_t select = sections::section_windows().section_select;
        const sections::DigitisingState& ds = sections::digitising_state();
        // With no selection chosen, the snapping drill holes replace the scene only if the
        // digitising window is open, its traces are shown and they apply to the main view.
        if (select == sections::kSelectDrillhole ||
            (select == sections::kSelectNone && sections::section_windows().digitise_open && ds.snap_traces_shown &&
             ds.snap_apply_to_main)) {
            draw_snap_drillholes();
            return;
        }
        if (select == sections::kSelectDigitisedLine || select == sections::kSelectRepeat) return;
    }
    Module_OpenGL_graphics::set_lighting();
    OGL_draw_scene_graph();
}

// Opaque items go first because blending mixes a transparent surface with what is already in the
// colour buffer. The first pass counts the items it puts off, and without any the second walk is
// saved.
void OGL_draw_scene_graph() {
    if (graphics::drawing_state().gl_view_dc == 0) return;
    // Switches off the planes the previous traversal left on and clears the
    // clip-planes-set flag.
    OpenGL_display_list::reset_clip_planes();
    // Other windows skip this and draw with the clip values already in the scene state.
    if (view3d::scene_draw_state().drawing_dc == graphics::drawing_state().gl_view_dc) take_clip_values();
    // A normal paint of the main view draws from the flat draw list.
    if (draw_scene_from_list()) return;
    std::int32_t transparent_count = 0;
    std::int32_t status = 0;
    OGL_draw_binary_tree_list(kOpaquePass, 0, transparent_count, status);
    if (status >= 0 && transparent_count > 0) OGL_draw_binary_tree_list(kTransparentPass, 0, transparent_count, status);
}

// Walks the tree depth first from node 0, the invisible root. An unchecked node hides its whole
// branch.
void OGL_draw_binary_tree_list(std::int32_t pass, std::int32_t node, std::int32_t& transparent_count,
                               std::int32_t& status) {
    status = 0;
    const VBTreeView* tree = view3d::view_rendering().model_tree;
    if (tree == nullptr) return;
    if (node != 0 && !tree->NodeChecked(node)) return;
    bool key_ok = false;
    const std::int32_t index = node == 0 ? 0 : tree->GetNodeKey(node).toInt(&key_ok);
    // A node whose key is not a number gets record 0: it draws nothing itself, but its children
    // are still visited.
    const std::int32_t record = key_ok ? index : 0;
    const std::int32_t children = tree->NodeChildren(node);

    // Clip planes are set on reaching the first record above kLastFixedItem, so fixed items that
    // come earlier in the tree are drawn before that.
    if (pass == kOpaquePass && record > kLastFixedItem && !OpenGL_display_list::item_drawing_state().clip_planes_set) {
        std::int32_t ignored = 0;
        OpenGL_display_list::set_clip_planes(ignored);
    }

    auto& items = OpenGL_display_list::item_list();
    // Transparency decides the pass. An item with 0.3 is counted and put off in the opaque pass,
    // then drawn in the transparent one; with 1.0 it is put off too, but never drawn. A group with
    // 0 is still entered in the transparent pass, since items below it may be transparent.
    if (record > 0 && static_cast<std::size_t>(record) < items.size()) {
        const float t = items[static_cast<std::size_t>(record)].Transparency;
        if (pass == kTransparentPass) {
            if (t != 0.0f) {
                if (t >= 1.0f) return;
            } else if (children == 0) {
                return;
            }
        } else if (!view3d::view_interaction().pick_pass && t > 0.0f) {
            transparent_count += 1;
            return;
        }
    }

    if (children == 0) {
        if (record <= 0) return;
        draw_scene_leaf(pass, record);
        return;
    }
    for (std::int32_t child = tree->NodeChild(node); child > 0; child = tree->NodeNextSibling(child)) {
        OGL_draw_binary_tree_list(pass, child, transparent_count, status);
        if (status < 0) break;
    }
}

// Alpha is the complement of transparency: 0.3 gives 0.7. It has an effect only where blending is
// on, which draw_scene_leaf arranges for the transparent pass.
void apply_surface_colour(float r, float g, float b, float transparency) {
    if (graphics::drawing_state().gl_view_dc == 0) return;
    glColor4f(r, g, b, 1.0f - transparency);
    // The tracked properties are chosen before tracking is enabled, because enabling it copies the
    // current colour at once into whichever properties are selected.
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    const GLfloat ambient[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const GLfloat diffuse[4] = {0.9f * r, 0.9f * g, 0.9f * b, 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
}

// Specular, shininess and emission are not among the properties that follow the current colour, so
// this can be called before or after apply_surface_colour. The values stay in force for later
// items until set again. OpenGL accepts a shininess from 0 to 128 and ignores others.
void apply_surface_material(float specular, float shininess, float emissive_r, float emissive_g, float emissive_b) {
    if (graphics::drawing_state().gl_view_dc == 0) return;
    const GLfloat spec[4] = {specular, specular, specular, 1.0f};
    const GLfloat emission[4] = {emissive_r, emissive_g, emissive_b, 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, spec);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, shininess);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, emission);
}

// Exceptions stop here, so one bad item neither ends the traversal nor leaves blending switched on
// for the items after it.
void draw_scene_leaf(std::int32_t pass, std::int32_t record) {
    const VBTreeView* tree = view3d::view_rendering().model_tree;
    if (pass == kTransparentPass) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    std::int32_t item_status = 0;
    try {
        OpenGL_display_list::OGL_draw_graphic_list_item(record, nullptr, tree, item_status);
    } catch (const std::exception& e) {
        item_status = -1;
        report_paint_error(e.what());
    }
    if (pass == kTransparentPass) glDisable(GL_BLEND);
    // After an exception this is the second report: the box, if not shown before, carries the
    // exception's text, while last_paint_error ends up naming the record. An item that only
    // returns a negative status gets this report alone.
    if (item_status < 0) {
        // The failed item is skipped; the rest of the scene is still drawn.
        report_paint_error("item " + std::to_string(record) + " could not be drawn");
    }
}

} // namespace OpenGL

