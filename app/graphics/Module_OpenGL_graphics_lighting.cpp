/*
 * Feeds the view's light settings and packed colours to OpenGL and keeps one table of circle
 * points for building rings. The light path hangs on the LightingApplied flag in the shared view
 * settings: it runs while the flag is 0 and sets it at the end, so a changed setting reaches
 * OpenGL only after the flag is cleared. The circle table must be built for the wanted segment
 * count before its points are used.
 */
#include "app/graphics/Module_OpenGL_graphics_lighting.h"

#include <GL/gl.h>

#include <cmath>

#include "app/scene/DrawingState.h"
#include "app/scene/MainViewGl.h"
#include "app/scene/OpenGL_rgb.h"
#include "app/scene/ViewLighting.h"
#include "base/BasicNumbers.h"

namespace Module_OpenGL_graphics {

namespace {
// The system's degree and quarter-turn constants (not full-precision pi).
constexpr double kDegreesPerRadian = 57.29577951;
constexpr double kRadiansPerDegree = 0.017453292;
constexpr long double kQuarterTurn = 1.57079628L;

void set_light_intensity(GLenum parameter, float intensity, bool both) {
    const GLfloat colour[4] = {intensity, intensity, intensity, 1.0f};
    glLightfv(GL_LIGHT0, parameter, colour);
    if (both) glLightfv(GL_LIGHT1, parameter, colour);
}
} // namespace

CircleTable& circle_table() {
    static CircleTable table;
    return table;
}

void set_lighting() {
    view3d::ViewLighting& l = view3d::view_lighting();
    if (graphics::drawing_state().gl_view_dc == 0 || l.LightingApplied != 0 ||
        mainwindow::main_view_gl().gl_view_rc == 0)
        return;

    const bool two_sided = l.TwoSidedLighting != 0;
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    if (two_sided)
        glEnable(GL_LIGHT1);
    else
        glDisable(GL_LIGHT1);

    set_light_intensity(GL_AMBIENT, l.LightAmbientIntensity, two_sided);
    set_light_intensity(GL_DIFFUSE, l.LightDiffuseIntensity, two_sided);
    set_light_intensity(GL_SPECULAR, l.LightSpecularIntensity, two_sided);

    // Directional light (w = 0); the vector points toward the light.
    GLfloat direction[4];
    // Read in OpenGL's column-major layout, elements 2, 6 and 10 are the third row of the
    // rotation: the model direction that ends up along the eye's z axis, toward the viewer.
    if (l.LightFollowsViewer != 0) {
        direction[0] = l.ViewRotationMatrix[2];
        direction[1] = l.ViewRotationMatrix[6];
        direction[2] = l.ViewRotationMatrix[10];
    } else {
        const double az = l.LightDirectionAzimuth / kDegreesPerRadian;
        const double inc = l.LightDirectionInclination / kDegreesPerRadian;
        // Azimuth runs from the y axis toward x: azimuth 90 with inclination 0 gives about (1, 0,
        // 0), and inclination 90 gives about (0, 0, 1).
        direction[0] = static_cast<GLfloat>(std::sin(az) * std::cos(inc));
        direction[1] = static_cast<GLfloat>(std::cos(az) * std::cos(inc));
        direction[2] = static_cast<GLfloat>(std::sin(inc));
    }
    direction[3] = 0.0f;
    // OpenGL transforms a light position by the modelview matrix current at this call, so the
    // result depends on the matrix loaded when set_lighting runs.
    glLightfv(GL_LIGHT0, GL_POSITION, direction);
    if (two_sided) {
        const GLfloat opposite[4] = {-direction[0], -direction[1], -direction[2], 0.0f};
        glLightfv(GL_LIGHT1, GL_POSITION, opposite);
    }
    l.LightingApplied = -1;
}

void set_colour(std::int32_t colour) {
    if (graphics::drawing_state().gl_view_dc == 0) return;
    glColor3f(static_cast<float>(OpenGL::red_of_rgb(colour)) / 255.0f,
              static_cast<float>(OpenGL::green_of_rgb(colour)) / 255.0f,
              static_cast<float>(OpenGL::blue_of_rgb(colour)) / 255.0f);
}

void build_circle_table(std::int32_t segments) {
    CircleTable& table = circle_table();
    if (segments <= 0 || segments == table.segments) return;
    table.segments = segments;
    table.sine.assign(static_cast<std::size_t>(segments) + 1, 0.0);
    table.cosine.assign(static_cast<std::size_t>(segments) + 1, 0.0);

    const float step = static_cast<float>(360.0 / segments * kRadiansPerDegree);
    for (std::int32_t i = 0; i <= segments; ++i) {
        // With 12 segments the step is 30 degrees, so i = 3 lands at about angle 0 and gives the
        // point (0, 0.5).
        const long double a = static_cast<long double>(i) * step - kQuarterTurn;
        table.sine[i] = static_cast<double>(std::sin(a) / 2.0L);
        table.cosine[i] = static_cast<double>(std::cos(a) / 2.0L);
    }
    // The start, the half-way point and the end exactly on the x axis.
    const std::int32_t half = base::CLng(segments / 2.0);
    // The rounded constants leave these cosines slightly off 0; pinning them also makes the first
    // and last points equal, so the circle closes exactly.
    table.sine[0] = -0.5;
    table.cosine[0] = 0.0;
    table.sine[half] = 0.5;
    table.cosine[half] = 0.0;
    table.sine[segments] = -0.5;
    table.cosine[segments] = 0.0;
}

} // namespace Module_OpenGL_graphics
