/*
 * Holds the one clip-plane state and sets its pairs back from the model extent, the view distance
 * or the section's own limits. A reset rewrites limits and plane positions only; slider steps,
 * step counts and the plane-on flags keep their values.
 */
#include "app/scene/ClipPlaneState.h"

#include <QOpenGLContext>

#include <GL/gl.h>

#include "app/scene/DrawingState.h"
#include "app/scene/WorldDisplay.h"

namespace view3d {

ClipPlaneState& clip_plane_state() {
    static ClipPlaneState state;
    return state;
}

} // namespace view3d

namespace OpenGL {

namespace {

// axis indexes the model extent: 0 for x, 1 for y, 2 for z.
void span_axis(view3d::ClipPair& pair, int axis) {
    const view3d::WorldDisplay& w = view3d::world_display();
    pair.lower_limit = pair.clip_min = w.ModelMin[static_cast<std::size_t>(axis)];
    pair.upper_limit = pair.clip_max = w.ModelMax[static_cast<std::size_t>(axis)];
}

} // namespace

void reset_clip_planes(std::int16_t which) {
    view3d::ClipPlaneState& s = view3d::clip_plane_state();
    s.active_member = -1;
    if (which == 0 || which == 1) span_axis(s.front_back, 1);
    if (which == 0 || which == 2) span_axis(s.left_right, 0);
    if (which == 0 || which == 3) span_axis(s.top_bottom, 2);
    if (which == 0 || which == 4) {
        const float distance = view3d::world_display().ViewDistance;
        // A view distance of 300 puts the far limit at 600; a distance of 0 falls back to 125 and
        // gives 250.
        const double far = 2.0 * (distance != 0.0f ? distance : view3d::kFallbackViewDistance);
        s.near_far.lower_limit = s.near_far.clip_min = 1.0;
        s.near_far.upper_limit = s.near_far.clip_max = far;
    }
    if (which == 0 || which == 5) {
        s.section.clip_min = s.section.lower_limit;
        s.section.clip_max = s.section.upper_limit;
    }
    // glDisable needs a current context, so without one only the stored state changes.
    if (graphics::drawing_state().gl_view_dc != 0 && QOpenGLContext::currentContext() != nullptr) {
        GLint planes = 0;
        glGetIntegerv(GL_MAX_CLIP_PLANES, &planes);
        for (GLint i = 0; i < planes; ++i) glDisable(static_cast<GLenum>(GL_CLIP_PLANE0 + i));
    }
    s.planes_applied = false;
    s.active_member = 0;
}

} // namespace OpenGL
