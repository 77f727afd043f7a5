/*
 * Puts one marker into the scene, either as OpenGL calls or as lines of a VRML Transform, as
 * graphics::primitive_output() decides at each call. Both ways take their angle tests from the
 * same two helpers and apply the turns in the same order, so a change to one way has to be matched
 * in the other to keep picture and export alike. The texture value goes to the drawing way alone.
 */
#include "app/graphics/Module_OpenGL_graphics_markers.h"

#include <GL/gl.h>

#include <cmath>
#include <vector>

#include "app/graphics/Module_OpenGL_graphics_boxes.h"
#include "app/graphics/Module_OpenGL_graphics_turns.h"
#include "app/graphics/VrmlText.h"
#include "app/scene/DrawingState.h"
#include "app/scene/MainViewGl.h"

namespace Module_OpenGL_graphics {

namespace {

constexpr double kRadiansPerDegree = 0.017453292;

// The lower bounds differ: -200 still turns the marker about z but is ignored about x or y.
bool turn_about_z(float angle) { return angle != 0.0f && angle > -360.0f; }
bool turn_about_x_or_y(float angle) { return angle != 0.0f && angle > -180.0f; }

void draw_marker(std::int32_t kind, const std::array<float, 3>& position, const std::array<float, 3>& size,
                 float value, float angle_y, float angle_z, float angle_x) {
    // A point goes out in model coordinates directly, with no matrix, turn or texture coordinate.
    if (kind == kMarkerPoint) {
        glBegin(GL_POINTS);
        glVertex3d(position[0], position[1], position[2]);
        glEnd();
        return;
    }
    // Unknown kinds leave before glPushMatrix, so the matrix stack stays balanced.
    if (kind != kMarkerBox && kind != kMarkerSphere) return;
    glPushMatrix();
    glTranslatef(position[0], position[1], position[2]);
    // Each call multiplies onto the matrix: the marker turns about y, x, z in turn.
    if (turn_about_z(angle_z)) glRotatef(-angle_z, 0.0f, 0.0f, 1.0f);
    if (turn_about_x_or_y(angle_x)) glRotatef(-angle_x, 1.0f, 0.0f, 0.0f);
    if (turn_about_x_or_y(angle_y)) glRotatef(-angle_y, 0.0f, 1.0f, 0.0f);
    // The texture coordinate is current OpenGL state that glPopMatrix does not restore; a negative
    // value leaves the previous one in force.
    if (value >= 0.0f) glTexCoord1f(value);
    if (kind == kMarkerBox) {
        draw_solid_box(0.0f, 0.0f, 0.0f, size[0], size[1], size[2]);
    } else {
        // The scale is multiplied on last and so acts first, stretching the sphere along its own
        // axes before the turns. For a sphere list of radius 1, sizes 10, 10, 4 give semi-axes 5,
        // 5, 2.
        glScalef(size[0] / 2.0f, size[1] / 2.0f, size[2] / 2.0f);
        glCallList(mainwindow::main_view_gl().sphere_display_list);
    }
    glPopMatrix();
}

// The marker's turns in the order the drawing applies them.
std::vector<AxisTurn> marker_turns(float angle_y, float angle_z, float angle_x) {
    std::vector<AxisTurn> turns;
    if (turn_about_z(angle_z)) turns.push_back({2, -angle_z * kRadiansPerDegree});
    // Axis numbers 0, 1 and 2 are x, y and z, matching the glRotatef vectors in draw_marker; the
    // angles change from degrees to radians here.
    if (turn_about_x_or_y(angle_x)) turns.push_back({0, -angle_x * kRadiansPerDegree});
    if (turn_about_x_or_y(angle_y)) turns.push_back({1, -angle_y * kRadiansPerDegree});
    return turns;
}

void write_marker(std::int32_t kind, const std::array<float, 3>& position, const std::array<float, 3>& size,
                  float angle_y, float angle_z, float angle_x) {
    namespace vrml = graphics::vrml;
    vrml::line("Transform {");
    vrml::line("  translation " + vrml::fixed(position[0], 1, true) + vrml::fixed(position[1], 1, true) +
               vrml::fixed(position[2], 1, true));
    // A turn would not change a single point, and without any applied turn combined_rotation may
    // give no value, in which case no rotation line is written.
    if (kind != kMarkerPoint) {
        if (const auto rotation = combined_rotation(marker_turns(angle_y, angle_z, angle_x)))
            vrml::line("  rotation " + rotation->axis + " " + vrml::fixed(rotation->radians, 4, false));
    }
    const float rx = std::fabs(size[0]) / 2.0f, ry = std::fabs(size[1]) / 2.0f, rz = std::fabs(size[2]) / 2.0f;
    // Sizes 10, 10, 4 give the scale 5 5 2 on a sphere of radius 1; sizes 10, 10, 10 give no scale
    // and the radius 5.
    const bool ellipsoid = kind == kMarkerSphere && (rx != ry || rx != rz);
    if (ellipsoid) vrml::line("  scale " + vrml::point(rx, ry, rz));
    vrml::line("  children [");
    vrml::line("    DEF Location Shape {");
    if (kind == kMarkerPoint) {
        vrml::line("      geometry PointSet {");
        vrml::line("        coord Coordinate {");
        vrml::line("          point [0 0 0]");
        vrml::line("        }");
        vrml::line("      }");
    } else if (kind == kMarkerBox) {
        vrml::line("      geometry Box {");
        vrml::line("        size " + vrml::fixed(std::fabs(size[0]), 1, true) + vrml::fixed(std::fabs(size[1]), 1, true) +
                   vrml::fixed(std::fabs(size[2]), 1, false));
        vrml::line("      }");
    } else {
        vrml::line("      geometry Sphere {");
        vrml::line("        radius " + vrml::fixed(ellipsoid ? 1.0 : rx, 1, false));
        vrml::line("      }");
    }
    vrml::line("      appearance Appearance {");
    vrml::line("        material Material {");
    vrml::material_fields("          ", vrml::Material::Unlit);
    vrml::line("        }");
    vrml::line("      }");
    vrml::line("    }");
    vrml::line("  ]");
    vrml::line("}");
}

} // namespace

void create_location_marker(std::int32_t kind, const std::array<float, 3>& position,
                            const std::array<float, 3>& size, float value, float angle_y, float angle_z,
                            float angle_x) {
    switch (graphics::primitive_output()) {
    case graphics::PrimitiveOutput::Draw:
        draw_marker(kind, position, size, value, angle_y, angle_z, angle_x);
        break;
    case graphics::PrimitiveOutput::Vrml:
        // The kind is tested here because the last branch of write_marker would write any other
        // kind as a sphere.
        if (kind == kMarkerPoint || kind == kMarkerBox || kind == kMarkerSphere)
            write_marker(kind, position, size, angle_y, angle_z, angle_x);
        break;
    case graphics::PrimitiveOutput::Nothing:
        break;
    }
}

} // namespace Module_OpenGL_graphics
