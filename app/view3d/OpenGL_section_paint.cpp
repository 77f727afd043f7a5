/*
 * Draws a section, plan or slave-section picture, or one panel of the main view, into the current
 * context. section_view_box sizes the visible slab from the section definition, section_box_sides
 * cuts it into panels and section_camera places the eye; PaintSection loads the three as
 * projection and modelview, then draws the scene or the snapping holes and the overlays. In a
 * normal paint it hands back the viewport and matrices, in a selection pass the hit count. The
 * section frame and slab in the shared state are filled before the drawing, which reads them.
 * paint_section_window supplies the stored state of one window.
 */
#include "app/view3d/OpenGL_section_paint.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <exception>

#include "app/foundation/Module_debug.h"
#include "app/scene/ClipPlaneState.h"
#include "app/scene/DrawingState.h"
#include "app/scene/SceneDrawState.h"
#include "app/scene/SectionState.h"
#include "app/scene/ViewRecord.h"
#include "app/scene/WorldDisplay.h"
#include "app/view3d/OpenGL_paint.h"
#include "app/view3d/OpenGL_snap_drillholes.h"
#include "app/view3d/OpenGL_view_setup.h"
#include "app/view3d/ScaleBar.h"
#include "app/view3d/ViewInteraction.h"
#include "app/view3d/ViewOverlays.h"
#include "base/BasicNumbers.h"

namespace OpenGL {

namespace {

// GL_BACK is not a valid draw buffer while a framebuffer object is bound, as it is inside a
// QOpenGLWidget, so PaintSection asks here before it calls glDrawBuffer. A binding of 0 is the
// window's own framebuffer.
bool drawing_into_framebuffer_object() {
    GLint binding = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &binding);
    return binding != 0;
}

// Clears `painting` however the paint ends; an error ends it silently.
struct PaintingFlag {
    PaintingFlag() { view3d::view_interaction().painting = true; }
    ~PaintingFlag() { view3d::view_interaction().painting = false; }
    PaintingFlag(const PaintingFlag&) = delete;
    PaintingFlag& operator=(const PaintingFlag&) = delete;
};

} // namespace

// World lengths become display lengths through WorldScale, and the height of a section also
// through VerticalExaggeration. Near and far are measured from an eye that stands the view
// distance D away from the centre, so the slab's thickness on either side is subtracted from or
// added to D.
SectionViewBox section_view_box(std::int32_t kind) {
    const sections::SectionDefinition& sd = sections::section_definition();
    const view3d::WorldDisplay& w = view3d::world_display();
    const double s = w.WorldScale;
    const double v = w.VerticalExaggeration;
    const double D = view3d::current_view().Distance;
    SectionViewBox box;
    if (kind == kMainViewWindow) {
        const view3d::ClipPlaneState& clip = view3d::clip_plane_state();
        const view3d::ViewSize& size = view3d::view_size();
        // A view without a size yet counts as 100 pixels, which keeps the division by height below
        // from dividing by zero.
        const double width = size.view_width != 0 ? size.view_width : 100;
        const double height = size.view_height != 0 ? size.view_height : 100;
        box.near_distance = static_cast<float>(clip.near_far.clip_min);
        box.far_distance = static_cast<float>(clip.near_far.clip_max);
        // The height is that of the frustum at the near plane, as glFrustum expects its sides
        // there. A field of view of 90 degrees and a near distance of 10 give 2 * tan(45) * 10 =
        // 20; an 800 x 400 view then has the width 40.
        box.height = 2.0 * std::tan(static_cast<double>(view3d::view_rendering().field_of_view) / 2.0 * kDegree) *
                     box.near_distance;
        box.width = box.height * width / height;
        return box;
    }
    double px = sd.CentreX + sd.AlongOffset * sd.DirX;
    double py = sd.CentreY + sd.AlongOffset * sd.DirY;
    if (kind == kPlanWindow) {
        box.centre = world_to_display({px, py, sd.PlanLevel});
        box.width = sd.VisibleLength * s;
        box.height = s * sd.PlanWidth / sd.Zoom;
        // The eye looks down from D above PlanLevel. With D = 1000, s = 2, PlanUp = 50 and
        // PlanDown = 30 the slab runs from 900 to 1060.
        box.near_distance = D - s * sd.PlanUp;
        box.far_distance = D + s * sd.PlanDown;
        return box;
    }
    if (kind == kSlaveSectionWindow) {
        // (-DirY, DirX) points to the left of the line, so a positive SlaveOffset moves the
        // parallel section left: for a line running along +x it moves towards +y.
        px -= sd.SlaveOffset * sd.DirY;
        py += sd.SlaveOffset * sd.DirX;
    }
    box.centre = world_to_display({px, py, sd.CentreZ + sd.UpOffset});
    box.width = sd.VisibleLength * s;
    box.height = sd.VisibleHeight * s * v;
    // The eye stands on the right-hand side, so the right thickness sets the near plane and the
    // left one the far plane.
    box.near_distance = D - s * sd.RightThickness;
    box.far_distance = D + s * sd.LeftThickness;
    return box;
}

SectionBoxSides section_box_sides(const SectionViewBox& box, std::int32_t nxPan, std::int32_t nyPan,
                                  std::int32_t ixPan, std::int32_t iyPan) {
    SectionBoxSides b;
    const double W = box.width, H = box.height;
    if (nyPan >= 1 && nxPan >= 1 && ixPan >= 1 && ixPan <= nxPan && iyPan >= 1 && iyPan <= nyPan) {
        // Panels split the box evenly about its centre. With W = 800, four columns and ixPan = 2,
        // left is -400 + 200 = -200 and right is 0.
        b.left = -W / 2.0 + (ixPan - 1) * W / nxPan;
        b.right = b.left + W / nxPan;
        b.bottom = -H / 2.0 + (iyPan - 1) * H / nyPan;
        b.top = b.bottom + H / nyPan;
        b.panelled = true;
    } else {
        // Any panel number out of range, such as the zeros paint_section_window passes, selects
        // the whole box.
        b.left = -W / 2.0;
        b.right = W / 2.0;
        b.bottom = -H / 2.0;
        b.top = H / 2.0;
    }
    return b;
}

SectionCamera section_camera(std::int32_t kind, const SectionViewBox& box) {
    const sections::SectionDefinition& sd = sections::section_definition();
    const double D = view3d::current_view().Distance;
    const auto& c = box.centre;
    SectionCamera cam;
    cam.target = c;
    switch (kind) {
    case kSectionWindow:
    case kSlaveSectionWindow:
        // (DirY, -DirX) points to the right of the line. For a line along +x the eye stands at -y
        // and looks towards +y, which puts the first point of the line on the left of the picture.
        cam.eye = {c[0] + D * sd.DirY, c[1] - D * sd.DirX, c[2]};
        cam.up = {0.0, 0.0, 1.0};
        break;
    case kPlanWindow:
        cam.eye = {c[0], c[1], c[2] + D};
        // The left-hand normal of the line points up the picture. The 1 in z lies along the
        // viewing direction, so gluLookAt drops it from the up vector.
        cam.up = {-sd.DirY, sd.DirX, 1.0};
        break;
    default: {
        const view3d::ViewRendering& rs = view3d::view_rendering();
        cam.eye = {rs.eye_position[0], rs.eye_position[1], rs.eye_position[2]};
        cam.target = {0.0, 0.0, 0.0};
        // Elements 1, 5 and 9 are the second row of a column-major matrix, the y axis of the
        // rotated view. The main view looks at the origin, so box.centre plays no part here.
        cam.up = {rs.rotation_matrix[1], rs.rotation_matrix[5], rs.rotation_matrix[9]};
        break;
    }
    }
    return cam;
}

void PaintSection(std::int32_t iWin, std::intptr_t win_hDC, std::array<std::int32_t, 4>& viewport,
                  std::int16_t winwid, std::int16_t winhgt, std::int16_t winHgtOffset, std::array<double, 16>& mview,
                  std::array<double, 16>& pview, std::int32_t ImageScale, std::int32_t nxPan, std::int32_t nyPan,
                  std::int32_t ixPan, std::int32_t iyPan, std::int32_t& m_hits) {
    if (graphics::drawing_state().gl_view_dc == 0) return;
    view3d::ViewInteraction& vi = view3d::view_interaction();
    view3d::ViewRendering& rs = view3d::view_rendering();
    // Declared before the try block, so the flag is still set while the catch below runs and is
    // cleared on leaving the function either way.
    const PaintingFlag painting;
    bool scissor = false;
    try {
        view3d::SceneDrawState& scene = view3d::scene_draw_state();
        scene.drawing_dc = win_hDC;
        scene.pick_pass = vi.pick_pass;
        scene.black_background = rs.black_background;

        // Opaque clear: the widget's framebuffer is composed into its window.
        if (rs.black_background)
            glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        else
            glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
        // A selection pass that ended in an exception leaves the flag set. The context has to
        // return to GL_RENDER, as GL_SELECT produces no pixels; the hit count of the abandoned
        // pass is dropped.
        if (rs.select_mode_active) {
            glRenderMode(GL_RENDER);
            rs.select_mode_active = false;
            if (vi.pick_pass && Module_debug::state().debug_level > 0)
                Module_debug::write_debug_trace(Module_debug::kAppendLine, "glRenderMode is already GL_SELECT");
        }
        if (!drawing_into_framebuffer_object()) glDrawBuffer(GL_BACK);
        // glClear obeys the colour mask, so all channels must be enabled before it.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

        glMatrixMode(GL_PROJECTION);
        if (vi.pick_pass) {
            // The pass keeps the window's viewport and matrices of its last
            // picture: they unproject the hit it finds.
            begin_selection_pass();
            std::array<std::int32_t, 4> pick_viewport{0, 0, winwid, winhgt};
            glViewport(0, winHgtOffset, winwid, winhgt);
            // The pick matrix must be multiplied in before glFrustum or glOrtho, so that it acts
            // on the finished projection. pick_y counts from the top and OpenGL from the bottom,
            // hence winhgt - pick_y; the bottom offset does not enter because pick_viewport starts
            // at 0.
            gluPickMatrix(vi.pick_x, winhgt - vi.pick_y, kPickRegion, kPickRegion, pick_viewport.data());
            if (Module_debug::state().debug_level > 0)
                Module_debug::write_debug_trace(Module_debug::kAppendLine, "pick position: " +
                                                                               base::Format(vi.pick_x, "0.0") + " " +
                                                                               base::Format(vi.pick_y, "0.0"));
        } else {
            viewport = {0, winHgtOffset, winwid, winhgt};
            glLoadIdentity();
            glViewport(0, winHgtOffset, winwid, winhgt);
        }

        const SectionViewBox box = section_view_box(iWin);
        // The plan and the main view leave the frame and the slab as the last section paint set
        // them.
        if (iWin == kSectionWindow || iWin == kSlaveSectionWindow) {
            sections::SectionDefinition& sd = sections::section_definition();
            sd.FramePushed = 0;
            sd.FrameCentreX = static_cast<float>(box.centre[0]);
            sd.FrameCentreY = static_cast<float>(box.centre[1]);
            sd.FrameCentreZ = static_cast<float>(box.centre[2]);
            sd.FrameHalfWidth = static_cast<float>(box.width / 2.0);
            sd.FrameHalfHeight = static_cast<float>(box.height / 2.0);
            // The slab the item drawing projects some items with in these windows.
            view3d::SectionSlab& slab = scene.section;
            slab.view_distance = view3d::current_view().Distance;
            slab.half_width = sd.FrameHalfWidth;
            slab.half_height = sd.FrameHalfHeight;
            slab.centre = {sd.FrameCentreX, sd.FrameCentreY, sd.FrameCentreZ};
            // The angle is taken from the y axis towards x, like a compass bearing: a line along
            // +y has cosine 1 and sine 0.
            slab.cosine = sd.DirY;
            slab.sine = sd.DirX;
            slab.viewport_bottom = winHgtOffset;
            slab.viewport_width = winwid;
            slab.viewport_height = winhgt;
        }

        const SectionBoxSides sides = section_box_sides(box, nxPan, nyPan, ixPan, iyPan);
        if (sides.panelled) {
            // The viewport alone does not stop wide lines and points from spilling over the edge
            // of a panel. The clear above ran before the scissor test and is not limited by it.
            glEnable(GL_SCISSOR_TEST);
            glScissor(0, winHgtOffset, winwid, winhgt);
            // Set once the test is enabled, so that the catch block knows it has to switch it off.
            scissor = true;
        }
        if (iWin == kMainViewWindow && rs.perspective)
            glFrustum(sides.left, sides.right, sides.bottom, sides.top, box.near_distance, box.far_distance);
        else
            glOrtho(sides.left, sides.right, sides.bottom, sides.top, box.near_distance, box.far_distance);

        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        const SectionCamera cam = section_camera(iWin, box);
        gluLookAt(cam.eye[0], cam.eye[1], cam.eye[2], cam.target[0], cam.target[1], cam.target[2], cam.up[0], cam.up[1],
                  cam.up[2]);

        const std::int32_t S = sections::section_windows().section_select;
        const bool snap_traces =
            sections::digitising_state().snap_traces_shown && sections::section_windows().digitise_open;
        // With no selection under way, the snapping traces replace the scene while they are shown
        // and the digitising window is open. In a selection pass the choice of what is drawn
        // decides which names can be hit.
        if (S == sections::kSelectNone && snap_traces) {
            draw_snap_drillholes();
        } else if (S == sections::kSelectDigitisedLine || S == sections::kSelectRepeat) {
            // The pass exists for the digitised points alone.
        } else if (S == sections::kSelectDrillhole) {
            draw_snap_drillholes();
        } else {
            OGL_Render_Display();
        }

        // The cursor is left out while the view is being moved, during image output and whenever
        // something is being selected.
        if (sections::section_windows().section_cursor_shown && S == sections::kSelectNone && !vi.rotating &&
            !vi.panning && !vi.scaling && !vi.image_output_running) {
            if (iWin == kSectionWindow || iWin == kSlaveSectionWindow)
                display_cursor_location(iWin, kOverlaySectionWindowCursor);
            else if (iWin == kPlanWindow)
                display_cursor_location(iWin, kOverlayPlanWindowCursor);
        }
        // Digitised points stay out of a drill-hole selection, so that their names do not mix with
        // those of the hole intervals.
        if (S != sections::kSelectDrillhole && sections::digitising_state().digitising_active != 0)
            display_cursor_location(iWin, kOverlayDigitised);
        if (view3d::scale_bar_settings().location > 0)
            view3d::plot_to_display_cm(ImageScale, nxPan, nyPan, ixPan, iyPan);
        glFlush();

        if (scissor) {
            glDisable(GL_SCISSOR_TEST);
            scissor = false;
        }
        // In a selection pass the projection contains the pick matrix, which would spoil later
        // unprojections, so the matrices are read back from normal paints alone.
        if (!vi.pick_pass) {
            glGetDoublev(GL_MODELVIEW_MATRIX, mview.data());
            glGetDoublev(GL_PROJECTION_MATRIX, pview.data());
        } else {
            // Leaving GL_SELECT returns the number of hit records, or -1 when the select buffer
            // was too small.
            m_hits = glRenderMode(GL_RENDER);
            rs.select_mode_active = false;
            rs.select_overflow = m_hits < 0;
        }
    } catch (const std::exception&) {
        // The paint ends silently; a selection pass left open is closed by the
        // next paint of any window.
        if (scissor) glDisable(GL_SCISSOR_TEST);
    }
}

// Any kind other than section and plan uses the slave window's handle. The slave shares the
// section's area and matrices, so whichever of the two was painted last determines what they hold.
// The result stays 0 after a normal paint or one that did nothing.
std::int32_t paint_section_window(std::int32_t kind) {
    sections::SectionWindowsState& w = sections::section_windows();
    const bool plan = kind == kPlanWindow;
    const std::intptr_t dc = kind == kSectionWindow ? w.section_dc : plan ? w.plan_dc : w.slave_dc;
    const sections::SectionWindowsState::DrawingArea& area = plan ? w.plan_area : w.section_area;
    std::int32_t hits = 0;
    PaintSection(kind, dc, plan ? w.plan_viewport : w.section_viewport, area.width, area.height, area.bottom_offset,
                 plan ? w.plan_modelview : w.section_modelview, plan ? w.plan_projection : w.section_projection, 1, 0,
                 0, 0, 0, hits);
    return hits;
}

} // namespace OpenGL
