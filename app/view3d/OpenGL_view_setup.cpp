/*
 * Prepares OpenGL for drawing or picking one eye's picture of the current view. The view record's
 * rotation, distance and scale give a camera, and the field of view and window size give the
 * projection; set_view_transform clears the buffers, loads both matrices and then records the
 * viewer's position for other code and the status panels. Stereo takes one call per eye, and
 * without hardware stereo the left eye must come first, because the right eye is laid over its
 * colours. Conversions between display and world coordinates share the same origin, scale, offset
 * and exaggeration.
 */
#include "app/view3d/OpenGL_view_setup.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "app/graphics/Module_OpenGL_utils.h"
#include "app/scene/ClipPlaneState.h"
#include "app/scene/DrawingState.h"
#include "app/scene/ModelState.h"
#include "app/scene/WorldDisplay.h"
#include "app/view3d/OpenGL_image_output.h"
#include "app/view3d/ViewInteraction.h"
#include "base/BasicNumbers.h"
#include "common/foundation/Module_point_transform.h"

namespace OpenGL {

namespace {

namespace U = Module_OpenGL_utils;

// True when a framebuffer object is bound for drawing: the view's QOpenGLWidget
// and the offscreen captures draw into one, which has no GL_BACK buffer to choose.
bool drawing_into_framebuffer_object() {
    GLint binding = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &binding);
    return binding != 0;
}

void choose_draw_buffer(GLenum buffer) {
    if (!drawing_into_framebuffer_object()) glDrawBuffer(buffer);
}

std::string format1(double v) { return base::Format(v, "0.0"); }

} // namespace

// The rotation matrix is stored column by column, so elements 2, 6, 10 form the row that points
// from the view centre to the viewer, and 1, 5, 9 the row that points up. Unrotated, with Distance
// 125 and scale 2, the eye is at (0, 0, 62.5) with y up. Zooming in thus moves the eye closer;
// scale must not be 0.
Camera view_camera() {
    const view3d::ViewRecord& view = view3d::current_view();
    U::Quaternion q = view.Rotation;
    U::Matrix m{};
    U::quaternion_to_matrix(m, q);
    Camera c;
    for (int i = 0; i < 16; ++i) c.rotation[static_cast<std::size_t>(i)] = static_cast<float>(m[static_cast<std::size_t>(i)]);
    const double d = static_cast<double>(view.Distance) / static_cast<double>(view.scale);
    c.eye = {d * c.rotation[2], d * c.rotation[6], d * c.rotation[10]};
    c.up = {c.rotation[1], c.rotation[5], c.rotation[9]};
    return c;
}

// Perspective sizes are measured on the near plane and leave out the scale, which already moved
// the eye. A parallel projection ignores the eye's distance, so there the scale divides the size:
// 45 degrees, Distance 125 and scale 2 give a half height of 0.4142 x 125 / 2 = 25.9.
ProjectionExtent projection_extent(std::int32_t eye, bool perspective, float near_distance) {
    const view3d::ViewRecord& view = view3d::current_view();
    const view3d::ViewSize& size = view3d::view_size();
    const double fov = static_cast<double>(view3d::view_rendering().field_of_view);
    const double width = size.view_width != 0 ? size.view_width : 100;
    const double height = size.view_height != 0 ? size.view_height : 100;
    ProjectionExtent x;
    if (perspective) {
        x.top = std::tan(fov * kDegree / 2.0) * near_distance;
        x.right = width * x.top / height;
        const view3d::StereoSettings& stereo = view3d::stereo_settings();
        if (eye != kMonoEye && stereo.stereo_on) {
            x.half_separation = view.Distance * std::tan(stereo.eye_separation / 20.0 * kDegree);
            // By similar triangles, this near-plane shift grows to exactly half_separation at
            // focal_distance, so the two eyes' pictures coincide at that depth.
            x.shift = x.half_separation * near_distance / stereo.focal_distance;
        }
    } else {
        x.top = std::tan(fov * kDegree / 2.0) * view.Distance / view.scale;
        x.right = width * x.top / height;
    }
    return x;
}

// The first colour of the mode goes to the left eye and the second to the right, in channels the
// other eye leaves untouched.
std::array<bool, 3> anaglyph_mask(std::int32_t mode, std::int32_t eye) {
    if (eye == kMonoEye) return {true, true, true};
    const bool left = eye == kLeftEye;
    switch (mode) {
    case view3d::kAnaglyphRedBlue: return left ? std::array{true, false, false} : std::array{false, false, true};
    case view3d::kAnaglyphRedGreen: return left ? std::array{true, false, false} : std::array{false, true, false};
    case view3d::kAnaglyphRedCyan: return left ? std::array{true, false, false} : std::array{false, true, true};
    case view3d::kAnaglyphBlueRed: return left ? std::array{false, false, true} : std::array{true, false, false};
    case view3d::kAnaglyphGreenRed: return left ? std::array{false, true, false} : std::array{true, false, false};
    case view3d::kAnaglyphCyanRed: return left ? std::array{false, true, true} : std::array{true, false, false};
    default: return {true, true, true};
    }
}

// Undoes world_to_display in reverse order, provided scale and exaggeration are not 0. With origin
// 1000, scale 0.5, offset 10 and exaggeration 2, height 1100 is displayed at (50 - 10) x 2 = 80,
// and 80 comes back as (40 + 10) / 0.5 + 1000 = 1100.
std::array<double, 3> display_to_world(const std::array<double, 3>& d) {
    const view3d::WorldDisplay& w = view3d::world_display();
    const double s = w.WorldScale != 0.0f ? w.WorldScale : 1.0;
    const double e = w.VerticalExaggeration != 0.0f ? w.VerticalExaggeration : 1.0;
    return {(d[0] + w.DisplayOffset[0]) / s + w.WorldOrigin[0], (d[1] + w.DisplayOffset[1]) / s + w.WorldOrigin[1],
            (d[2] / e + w.DisplayOffset[2]) / s + w.WorldOrigin[2]};
}

std::array<double, 3> world_to_display(const std::array<double, 3>& p) {
    const view3d::WorldDisplay& w = view3d::world_display();
    return {(p[0] - w.WorldOrigin[0]) * w.WorldScale - w.DisplayOffset[0],
            (p[1] - w.WorldOrigin[1]) * w.WorldScale - w.DisplayOffset[1],
            ((p[2] - w.WorldOrigin[2]) * w.WorldScale - w.DisplayOffset[2]) * w.VerticalExaggeration};
}

// The projection matrix must be current, as the identity loaded last is what the pick matrix
// multiplies. OpenGL wants the buffer named before selection mode starts, and ignores name calls
// outside that mode. The pushed 0 gives later glLoadName calls an entry to replace.
void begin_selection_pass() {
    view3d::ViewRendering& rs = view3d::view_rendering();
    rs.select_buffer[0] = 0;
    glSelectBuffer(view3d::kSelectBufferSize, rs.select_buffer.data());
    glRenderMode(GL_SELECT);
    rs.select_mode_active = true;
    glInitNames();
    glPushName(0);
    glLoadIdentity();
}

void set_view_transform(std::int32_t& eye) {
    view3d::ViewRecord& view = view3d::current_view();
    view3d::ViewInteraction& vi = view3d::view_interaction();
    view3d::ViewRendering& rs = view3d::view_rendering();
    const view3d::StereoSettings& stereo = view3d::stereo_settings();
    const view3d::ViewSize& size = view3d::view_size();
    if (graphics::drawing_state().gl_view_dc == 0 || view.scale == 0.0f) return;

    // A selection pass still open must end first: in that mode nothing reaches the colour buffer,
    // and glSelectBuffer is an error.
    if (rs.select_mode_active) {
        glRenderMode(GL_RENDER);
        rs.select_mode_active = false;
    }

    // Draw buffer and clearing.
    GLbitfield clear = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
    if (vi.pick_pass || vi.mouse_mode == view3d::kModeSurfaceCoordinate) {
        choose_draw_buffer(GL_BACK);
    } else if (rs.hardware_stereo && eye == kLeftEye) {
        choose_draw_buffer(GL_BACK_LEFT);
    } else if (rs.hardware_stereo && eye == kRightEye) {
        choose_draw_buffer(GL_BACK_RIGHT);
    } else if (rs.hardware_stereo) {
        clear = 0;
    } else {
        choose_draw_buffer(GL_BACK);
        if (stereo.stereo_on && eye == kRightEye) {
            // The right eye is added to the left eye's colours. Drawn alone
            // ("Right"), it starts from a cleared colour buffer instead of whatever
            // the buffer held.
            clear = stereo.stereo_view == 2 ? GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT : GL_DEPTH_BUFFER_BIT;
        }
    }
    if (clear != 0) {
        // The colour mask of the previous eye would keep channels from clearing.
        if ((clear & GL_COLOR_BUFFER_BIT) != 0) glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClear(clear);
    }

    const GLint width = size.view_width != 0 ? size.view_width : 100;
    const GLint height = size.view_height != 0 ? size.view_height : 100;
    rs.viewport = {0, 0, width, height};
    glMatrixMode(GL_PROJECTION);
    if (vi.pick_pass) {
        begin_selection_pass();
        glViewport(0, 0, width, height);
        // Mouse rows count from the top and OpenGL's from the bottom: row 100 of a 600 high view
        // becomes 500. The pick matrix has to precede the projection multiplied in below.
        gluPickMatrix(vi.pick_x, height - vi.pick_y, kPickRegion, kPickRegion, rs.viewport.data());
    } else {
        glLoadIdentity();
        glViewport(0, 0, width, height);
        OpenGL::apply_output_panel();  // one panel of an enlarged image, else nothing
    }

    const Camera camera = view_camera();
    rs.rotation_matrix = camera.rotation;
    const view3d::ClipPlaneState& clip = view3d::clip_plane_state();
    const float near_distance = static_cast<float>(clip.near_far.clip_min);
    const float far_distance = static_cast<float>(clip.near_far.clip_max);
    // Picking uses the central eye even in stereo, so a hit does not depend on which eye is drawn.
    const std::int32_t projection_eye = vi.pick_pass ? kMonoEye : eye;
    const ProjectionExtent x = projection_extent(projection_eye, rs.perspective, near_distance);
    // D: the view's right direction scaled to the half eye separation.
    U::Vector d{};
    if (rs.perspective && projection_eye != kMonoEye && stereo.stereo_on) {
        U::Vector look{-camera.eye[0], -camera.eye[1], -camera.eye[2], 0.0};
        U::Vector up{camera.up[0], camera.up[1], camera.up[2], 0.0};
        U::cross_product(look, up, d);
        U::normalise_vector(d);
        U::scale_vector(d, x.half_separation);
    }
    if (rs.perspective) {
        // The left eye's window moves right and the right eye's left, towards each other's side.
        // Without stereo the shift is 0 and the frustum symmetric.
        const double s = projection_eye == kLeftEye ? x.shift : -x.shift;
        glFrustum(-x.right + s, x.right + s, -x.top, x.top, near_distance, far_distance);
    } else {
        glOrtho(-x.right, x.right, -x.top, x.top, near_distance, far_distance);
    }
    view.HalfWidth = static_cast<float>(x.right);
    view.HalfHeight = static_cast<float>(x.top);

    // The mask stays set after the return, so that the drawing that follows writes only this eye's
    // channels.
    if (!vi.pick_pass && stereo.stereo_on && stereo.anaglyph_mode > 0) {
        const std::array<bool, 3> mask = anaglyph_mask(stereo.anaglyph_mode, eye);
        glColorMask(mask[0], mask[1], mask[2], GL_TRUE);
    }

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const auto& e = camera.eye;
    const auto& u = camera.up;
    if (projection_eye != kMonoEye && stereo.stereo_on) {
        const double sign = projection_eye == kLeftEye ? -1.0 : 1.0;
        // Eye and target move together, which keeps both lines of sight parallel; only the shifted
        // frustum makes the pictures converge. In a parallel projection d is still zero and both
        // eyes see the same picture.
        gluLookAt(e[0] + sign * d[0], e[1] + sign * d[1], e[2] + sign * d[2], sign * d[0], sign * d[1], sign * d[2],
                  u[0], u[1], u[2]);
    } else {
        gluLookAt(e[0], e[1], e[2], 0.0, 0.0, 0.0, u[0], u[1], u[2]);
    }

    // Derived values.
    rs.eye_distance = static_cast<float>(std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]));
    rs.eye_position = {e[0], e[1], e[2], 0.0, 0.0, 0.0};
    // The camera knows nothing of the pan, so it is taken off here: with PanX 10 the view centre
    // falls on display x = -10.
    rs.viewer_world = display_to_world({e[0] - view.PanX, e[1] - view.PanY, e[2] - view.PanZ});
    rs.centre_world = display_to_world({-static_cast<double>(view.PanX), -static_cast<double>(view.PanY),
                                        -static_cast<double>(view.PanZ)});

    // Animation frames and picks leave the stored angles and panel texts as the last ordinary
    // paint set them.
    if (vi.animating || vi.pick_pass) return;
    double length = 0.0, inclination = 0.0, azimuth = 0.0;
    U::vector_length_and_angles(e[0], e[1], e[2], length, inclination, azimuth);
    // From straight above, the eye's x and y are both 0 and its azimuth says nothing of how the
    // picture is turned. A fixed direction turned by the view's rotation supplies the second
    // azimuth shown.
    U::Vector look{0.0, -1.0, 0.0, 0.0};
    U::Vector turned{};
    U::rotate_vector_by_quaternion(view.Rotation, look, turned, 1.0);
    double look_length = 0.0, look_inclination = 0.0, look_azimuth = 0.0;
    U::vector_length_and_angles(turned[0], turned[1], turned[2], look_length, look_inclination, look_azimuth);
    view.Azimuth = static_cast<float>(azimuth);
    view.Inclination = static_cast<float>(inclination);
    const view3d::WorldDisplay& w = view3d::world_display();
    const double exaggeration = w.VerticalExaggeration != 0.0f ? w.VerticalExaggeration : 1.0;
    const double scale = w.WorldScale != 0.0f ? w.WorldScale : 1.0;
    // Exaggeration comes off the height before the scale is undone: an eye at (30, 0, 80) with
    // exaggeration 2 and scale 0.5 is sqrt(30² + 40²) / 0.5 = 100 away.
    double distance = std::sqrt(e[0] * e[0] + e[1] * e[1] + (e[2] / exaggeration) * (e[2] / exaggeration)) / scale;
    // A copy, so the transform below changes the shown coordinates and not rs.viewer_world.
    std::array<double, 3> p = rs.viewer_world;
    const PointTransform& transform = modelfiles::model_point_transform();
    if (transform.active != 0) {
        // The distance stays the viewer's distance from the view centre in model
        // units; only the shown coordinates are transformed.
        Module_point_transform::apply_transform(transform, Module_point_transform::kForward, p[0], p[1], p[2]);
    }
    rs.viewer_panels = {format1(p[0]),
                        format1(p[1]),
                        format1(p[2]),
                        format1(distance),
                        format1(azimuth * kRadianDegrees) + "  " + format1(look_azimuth * kRadianDegrees),
                        format1(inclination * kRadianDegrees)};
}

} // namespace OpenGL
