#include "app/view3d/ViewOverlays.h"

#include <GL/gl.h>

#include "app/graphics/DrawingState.h"
#include "app/graphics/Module_OpenGL_utils.h"
#include "app/mainwindow/MainViewGl.h"
#include "app/view3d/OpenGL_view_setup.h"
#include "app/view3d/ViewInteraction.h"
#include "app/view3d/WorldDisplay.h"

namespace OpenGL {

namespace {

constexpr float kCrosshairReach = 5.0f;     // largest extents each way
constexpr float kPanMarkerSize = 1.25f;
constexpr float kQuaternionAxisLength = 20.0f;

void call_sphere(const std::array<double, 3>& at, double radius) {
    const std::uint32_t list = mainwindow::main_view_gl().sphere_display_list;
    if (list == 0) return;
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glPushMatrix();
    glTranslated(at[0], at[1], at[2]);
    glScaled(radius, radius, radius);
    glCallList(list);
    glPopMatrix();
}

} // namespace

OverlaySettings& overlay_settings() {
    static OverlaySettings settings;
    return settings;
}

std::array<float, 3> crosshair_colour(const std::array<double, 3>& p) {
    const view3d::WorldDisplay& w = view3d::world_display();
    const double e = w.VerticalExaggeration;
    const bool outside = p[0] <= -w.ScaledRange[0] / 2.0 || p[0] >= w.ScaledRange[0] / 2.0 ||
                         p[1] <= -w.ScaledRange[1] / 2.0 || p[1] >= w.ScaledRange[1] / 2.0 ||
                         p[2] <= -(w.ScaledRange[2] * e) / 2.0 || p[2] >= (w.ScaledRange[2] * e) / 2.0;
    return outside ? std::array<float, 3>{1, 1, 0} : std::array<float, 3>{0, 0, 1};
}

void display_cursor_location(std::int32_t /*window*/, std::int32_t mode) {
    const view3d::ViewInteraction& vi = view3d::view_interaction();
    if (graphics::drawing_state().gl_view_dc == 0 || vi.animating) return;
    const view3d::WorldDisplay& w = view3d::world_display();
    const view3d::ViewRecord& view = view3d::current_view();
    std::array<float, 3> colour{0, 1, 0};
    std::array<double, 3> p{};
    if (mode == kOverlayCrosshair) {
        p = vi.crosshair_fixed ? vi.marker_display : vi.cursor_display;
        colour = crosshair_colour(p);
    } else if (mode == kOverlayPickMarker) {
        colour = {0, 0, 1};
    }
    glDisable(GL_LIGHTING);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glColor3f(colour[0], colour[1], colour[2]);
    switch (mode) {
    case kOverlayCrosshair: {
        const double reach = kCrosshairReach * w.LargestRange;
        const auto& o = w.DisplayOffset;
        const double e = w.VerticalExaggeration;
        glBegin(GL_LINES);
        glVertex3f(static_cast<float>(p[0]), static_cast<float>(o[1] - reach), static_cast<float>(p[2]));
        glVertex3f(static_cast<float>(p[0]), static_cast<float>(o[1] + reach), static_cast<float>(p[2]));
        glVertex3f(static_cast<float>(o[0] - reach), static_cast<float>(p[1]), static_cast<float>(p[2]));
        glVertex3f(static_cast<float>(o[0] + reach), static_cast<float>(p[1]), static_cast<float>(p[2]));
        glVertex3f(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>((o[2] - reach) * e));
        glVertex3f(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>((o[2] + reach) * e));
        glEnd();
        break;
    }
    case kOverlayPanCentre:
        call_sphere({-static_cast<double>(view.PanX), -static_cast<double>(view.PanY), -static_cast<double>(view.PanZ)},
                    kPanMarkerSize / view.scale);
        break;
    case kOverlayPickMarker:
        if (vi.marker_kind == 2) {
            const auto a = world_to_display(vi.measure_start);
            const auto b = world_to_display(vi.pick_world);
            glBegin(GL_LINES);
            glVertex3f(static_cast<float>(a[0]), static_cast<float>(a[1]), static_cast<float>(a[2]));
            glVertex3f(static_cast<float>(b[0]), static_cast<float>(b[1]), static_cast<float>(b[2]));
            glEnd();
        } else {
            const double k = overlay_settings().digitise_point_size * w.WorldScale / 2.0;
            const double s = view.scale;
            const double r = s > 2.0 ? k * (1.0 / (s - 1.0) + 1.0) : s < 2.0 ? k * (2.5 / (s + 0.1) + 0.8) : k * s;
            call_sphere(vi.marker_display, r);
        }
        break;
    case kOverlayQuaternion: {
        const auto& q = view.Rotation;
        Module_OpenGL_utils::Vector up{0, 1, 0, 0};
        Module_OpenGL_utils::Vector v{};
        Module_OpenGL_utils::rotate_vector_by_quaternion(q, up, v, 1.0);
        const float l = kQuaternionAxisLength;
        glBegin(GL_LINES);
        glVertex3d(q[0] * q[3] * l, q[1] * q[3] * l, q[2] * q[3] * l);
        glVertex3f(0, 0, 0);
        glColor3f(0, 0, 1);
        glVertex3f(0, 0, l);
        glVertex3f(0, 0, 0);
        glColor3f(1, 0, 0);
        glVertex3d(v[0] * l, v[1] * l, v[2] * l);
        glVertex3f(0, 0, 0);
        glEnd();
        break;
    }
    default: break;
    }
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_LIGHTING);
}

void paint_view_overlays() {
    const view3d::ViewInteraction& vi = view3d::view_interaction();
    if (vi.crosshair_on && vi.pointer_window == 0) display_cursor_location(0, kOverlayCrosshair);
    if (vi.panning) display_cursor_location(0, kOverlayPanCentre);
    if (vi.marker_shown && overlay_settings().show_digitised_data) display_cursor_location(0, kOverlayPickMarker);
    if (overlay_settings().show_quaternion) display_cursor_location(0, kOverlayQuaternion);
}

} // namespace OpenGL
