/*
 * Checks one chain of points and sends it either to immediate-mode OpenGL or to the VRML export,
 * asking graphics::primitive_output() anew on each call. Both helpers read three floats per point
 * through a bare pointer and test nothing, so they rely on the length test in create_polyline
 * having run first.
 */
#include "app/graphics/Module_OpenGL_graphics_polylines.h"

#include <GL/gl.h>

#include <stdexcept>
#include <string>

#include "app/graphics/VrmlText.h"
#include "app/scene/DrawingState.h"
#include "app/scene/WorldDisplay.h"

namespace Module_OpenGL_graphics {

namespace {

// An index line is written once its text is longer than this.
constexpr std::size_t kIndexLineLength = 72;

void draw_polyline(std::int32_t count, const float* p, float texture_coordinate) {
    const float exaggeration = view3d::world_display().VerticalExaggeration;
    // The coordinate is current OpenGL state: set once before glBegin it holds for the whole line,
    // and it stays set afterwards.
    if (texture_coordinate >= 0.0f) glTexCoord1f(texture_coordinate);
    glBegin(GL_LINES);
    // Four points give three segments, hence six vertices; a single point gives an empty glBegin
    // and glEnd pair.
    for (std::int32_t i = 0; i + 1 < count; ++i) {
        const float* a = p + 3 * i;
        const float* b = a + 3;
        glVertex3f(a[0], a[1], exaggeration * a[2]);
        glVertex3f(b[0], b[1], exaggeration * b[2]);
    }
    glEnd();
}

void write_polyline(std::int32_t count, const float* p) {
    namespace vrml = graphics::vrml;
    vrml::line("DEF XYZ Shape {");
    vrml::line("  appearance Appearance {");
    vrml::line("    material Material {");
    vrml::material_fields("      ", vrml::Material::Unlit);
    vrml::line("    }");
    vrml::line("    texture NULL");
    vrml::line("    textureTransform NULL");
    vrml::line("  }");
    vrml::line("  geometry IndexedLineSet {");
    vrml::line("    coord Coordinate {");
    vrml::line("      point [");
    for (std::int32_t i = 0; i < count; ++i) {
        const float* a = p + 3 * i;
        vrml::line("       " + vrml::point(a[0], a[1], a[2]) + (i + 1 < count ? "," : ""));
    }
    vrml::line("      ]");
    vrml::line("    }");
    vrml::line("    coordIndex [ ");
    std::string text;
    for (std::int32_t i = 0; i < count; ++i) {
        text += vrml::index(i) + ",";
        // The last index never triggers a break, so text is not empty after the loop and the
        // closing -1 shares a line with at least one index.
        if (text.size() > kIndexLineLength && i + 1 < count) {
            vrml::line("      " + text);
            text.clear();
        }
    }
    vrml::line("      " + text + "-1");
    vrml::line("    ]");
    vrml::line("  }");
    vrml::line("}");
}

} // namespace

void create_polyline(std::int32_t count, std::span<const float> points, float texture_coordinate) {
    const graphics::PrimitiveOutput output = graphics::primitive_output();
    if (output == graphics::PrimitiveOutput::Nothing || count < 1) return;
    // The count is at least 1 here and is widened before the multiplication, so the product cannot
    // overflow 32 bits.
    if (points.size() < 3 * static_cast<std::size_t>(count))
        throw std::out_of_range("Subscript out of range (point array smaller than the point count)");
    if (output == graphics::PrimitiveOutput::Draw)
        draw_polyline(count, points.data(), texture_coordinate);
    else
        write_polyline(count, points.data());
}

} // namespace Module_OpenGL_graphics
