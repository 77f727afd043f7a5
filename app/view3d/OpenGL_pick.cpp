/*
 * Turns pointer positions in the main view into hits and coordinates. pick_display runs the
 * caller's selection paint, repaints, lets choose_pick_record read the select buffer and hands the
 * chosen depth to get_object_coordinates. unproject_cursor goes back through the same saved
 * matrices, but gets its depth from window_depth_of_distance. Both need a paint to have filled the
 * matrices and viewport in view_rendering() first.
 */
#include "app/view3d/OpenGL_pick.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "app/scene/DrawingState.h"
#include "app/scene/ModelState.h"
#include "app/view3d/OpenGL_view_setup.h"
#include "app/view3d/ViewInteraction.h"
#include "common/foundation/Module_point_transform.h"

namespace OpenGL {

namespace {

// Entries of a hit record before its names.
constexpr std::size_t kRecordHead = 3;
constexpr double kDepthRange = 4294967295.0;

} // namespace

// A negative hit count returns before the buffer is read. A record found before the walk has to
// break off stays chosen, with overflow set beside it.
PickChoice choose_pick_record(const std::uint32_t* buffer, std::size_t size, std::int32_t hits) {
    PickChoice choice;
    if (hits < 0) {
        choice.overflow = true;
        return choice;
    }
    double best = 1e32;
    std::size_t i = 0;
    for (std::int32_t record = 0; record < hits; ++record) {
        if (i + kRecordHead > size) {
            choice.overflow = true;
            break;
        }
        const std::uint32_t n = buffer[i];
        // The test above ensures i + kRecordHead <= size, so this subtraction cannot wrap below
        // zero whatever n holds.
        if (n > size - i - kRecordHead) {
            choice.overflow = true;
            break;
        }
        const double z = static_cast<double>(buffer[i + 1]) / kDepthRange;
        if (z < best) {
            best = z;
            choice.hit = true;
            // With n = 2 and the names 7 and 12, the index is i + 3 + 2 - 1 = i + 4, which is the
            // 12.
            choice.name = n > 0 ? static_cast<std::int32_t>(buffer[i + kRecordHead + n - 1]) : 0;
        }
        i += n + kRecordHead;
    }
    choice.depth = choice.hit ? best : 0.0;
    return choice;
}

double window_depth_of_distance(double distance) {
    const auto& p = view3d::view_rendering().saved_projection;
    if (distance == 0.0) return 0.5;
    // For a glFrustum matrix clip z is p[14] - distance * p[10] and w is the distance. Near 1 and
    // far 3 give p[10] = -2 and p[14] = -3, so distance 1 yields 0, distance 2 yields 0.75 and
    // distance 3 yields 1.
    return (-(distance * p[10] - p[14]) / distance + 1.0) / 2.0;
}

void get_object_coordinates(double& wx, double& wy, double& wz, double& ox, double& oy, double& oz, double& px,
                            double& py, double& pz) {
    if (graphics::drawing_state().gl_view_dc == 0) return;
    const view3d::ViewRendering& rs = view3d::view_rendering();
    // A miss arrives here with depth 0. wz is a reference, so the caller's variable takes the
    // substituted depth.
    if (!(wz > 0.0)) {
        // The plane of the view centre: the eye's distance from it (the viewing
        // distance over the view scale), so that the miss lands on the view
        // centre's plane in perspective and orthographic projection alike.
        const view3d::ViewRecord& view = view3d::current_view();
        const double d = view.scale != 0.0f ? view.Distance / view.scale : view.Distance;
        wz = window_depth_of_distance(d);
    }
    GLdouble x = 0, y = 0, z = 0;
    if (gluUnProject(wx, rs.viewport[3] - wy, wz, rs.saved_modelview.data(), rs.saved_projection.data(),
                     rs.viewport.data(), &x, &y, &z) != GL_TRUE)
        return;
    ox = x;
    oy = y;
    oz = z;
    const std::array<double, 3> world = display_to_world({ox, oy, oz});
    px = world[0];
    py = world[1];
    pz = world[2];
    const PointTransform& transform = modelfiles::model_point_transform();
    if (transform.active != 0) Module_point_transform::apply_transform(transform, Module_point_transform::kForward, px, py, pz);
}

void unproject_cursor(double x, double view_y) {
    view3d::ViewInteraction& vi = view3d::view_interaction();
    const view3d::ViewRendering& rs = view3d::view_rendering();
    const view3d::ViewRecord& view = view3d::current_view();
    if (view.scale == 0.0f) return;
    // crosshair_depth is added before the division, so it is in the units of Distance: (100 + 20)
    // / 2 = 60.
    const double d = (view.Distance + vi.crosshair_depth) / view.scale;
    const double wz = window_depth_of_distance(d);
    GLdouble ox = 0, oy = 0, oz = 0;
    if (gluUnProject(x, rs.viewport[3] - view_y, wz, rs.saved_modelview.data(), rs.saved_projection.data(),
                     rs.viewport.data(), &ox, &oy, &oz) != GL_TRUE)
        return;
    vi.cursor_display = {ox, oy, oz};
    vi.cursor_world = display_to_world(vi.cursor_display);
}

void pick_display(std::int32_t& ipos, const std::function<std::int32_t()>& paint_pick,
                  const std::function<void()>& repaint) {
    view3d::ViewInteraction& vi = view3d::view_interaction();
    view3d::ViewRendering& rs = view3d::view_rendering();
    vi.pick_pass = true;
    std::int32_t hits = 0;
    try {
        hits = paint_pick();
    } catch (...) {
        // A paint that throws counts as a miss; the repaint and the unprojection still follow.
        hits = 0;
    }
    vi.pick_pass = false;
    vi.hit_count = hits;
    // pick_pass must be cleared by now, or this would be a second selection pass and overwrite the
    // hit records read below.
    if (repaint) repaint();
    vi.pick_window[0] = vi.pick_x;
    vi.pick_window[1] = vi.pick_y;
    const PickChoice choice = choose_pick_record(rs.select_buffer.data(), rs.select_buffer.size(), hits);
    rs.select_overflow = choice.overflow;
    if (choice.hit) ipos = choice.name;
    // A copy goes into the unprojection, so pick_window[2] keeps the chosen depth, 0 on a miss,
    // and not the substituted one.
    double wz = choice.depth;
    vi.pick_window[2] = wz;
    get_object_coordinates(vi.pick_window[0], vi.pick_window[1], wz, vi.pick_object[0], vi.pick_object[1],
                           vi.pick_object[2], vi.pick_world[0], vi.pick_world[1], vi.pick_world[2]);
}

} // namespace OpenGL
