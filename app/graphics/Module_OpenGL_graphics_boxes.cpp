#include "app/graphics/Module_OpenGL_graphics_boxes.h"

#include <GL/gl.h>

#include <cmath>

#include "app/graphics/VrmlText.h"
#include "app/scene/DrawingState.h"

namespace Module_OpenGL_graphics {

namespace {

struct Corners {
    float x0, x1, y0, y1, z0, z1;
};

Corners corners_of(float cx, float cy, float cz, float sx, float sy, float sz) {
    return {cx - sx / 2.0f, cx + sx / 2.0f, cy - sy / 2.0f, cy + sy / 2.0f, cz - sz / 2.0f, cz + sz / 2.0f};
}

// The twelve edges as one block of separate segments: the two faces' loops, then
// the four uprights. (Line loops followed by separate lines in one display list
// crash Mesa's software rasteriser when the list is replayed in selection mode, so
// the loops are written out as segments.)
void draw_bounding_box(const Corners& c) {
    const float loop[4][2] = {{c.x0, c.y0}, {c.x1, c.y0}, {c.x1, c.y1}, {c.x0, c.y1}};
    glBegin(GL_LINES);
    glNormal3f(0.0f, 0.0f, 1.0f);
    for (const float z : {c.z1, c.z0}) {
        for (int i = 0; i < 4; ++i) {
            glVertex3f(loop[i][0], loop[i][1], z);
            glVertex3f(loop[(i + 1) % 4][0], loop[(i + 1) % 4][1], z);
        }
    }
    for (int i = 0; i < 4; ++i) {
        glVertex3f(loop[i][0], loop[i][1], c.z0);
        glVertex3f(loop[i][0], loop[i][1], c.z1);
    }
    glEnd();
}

void write_bounding_box(const Corners& c) {
    namespace vrml = graphics::vrml;
    vrml::line("    DEF XYZ Shape {");
    vrml::line("      appearance Appearance {");
    vrml::line("        material Material {");
    vrml::material_fields("          ", vrml::Material::Unlit);
    vrml::line("        }");
    vrml::line("        texture NULL");
    vrml::line("        textureTransform NULL");
    vrml::line("      }");
    vrml::line("      geometry IndexedLineSet {");
    vrml::line("        coord Coordinate {");
    vrml::line("          point [");
    const float points[8][3] = {{c.x0, c.y0, c.z1}, {c.x0, c.y1, c.z1}, {c.x1, c.y1, c.z1}, {c.x1, c.y0, c.z1},
                                {c.x0, c.y0, c.z0}, {c.x0, c.y1, c.z0}, {c.x1, c.y1, c.z0}, {c.x1, c.y0, c.z0}};
    for (int i = 0; i < 8; ++i)
        vrml::line("           " + vrml::point(points[i][0], points[i][1], points[i][2]) + (i < 7 ? "," : ""));
    vrml::line("          ]");
    vrml::line("        }");
    vrml::line("        coordIndex [ ");
    vrml::line("          0,1,2,3,0,-1,");
    vrml::line("          0,1,5,4,0,-1,");
    vrml::line("          4,5,6,7,4,-1,");
    vrml::line("          3,2,6,7,3,-1");
    vrml::line("        ]");
    vrml::line("      }");
    vrml::line("    }");
}

// One face of the solid box: its normal and two triangles.
void face(float nx, float ny, float nz, const float (&t)[6][3]) {
    glNormal3f(nx, ny, nz);
    for (const auto& v : t) glVertex3f(v[0], v[1], v[2]);
}

void draw_solid(const Corners& c) {
    glBegin(GL_TRIANGLES);
    face(0, 0, 1,
         {{c.x0, c.y0, c.z1}, {c.x1, c.y0, c.z1}, {c.x0, c.y1, c.z1},
          {c.x0, c.y1, c.z1}, {c.x1, c.y0, c.z1}, {c.x1, c.y1, c.z1}});
    face(0, 1, 0,
         {{c.x0, c.y1, c.z1}, {c.x1, c.y1, c.z1}, {c.x0, c.y1, c.z0},
          {c.x0, c.y1, c.z0}, {c.x1, c.y1, c.z1}, {c.x1, c.y1, c.z0}});
    face(0, 0, -1,
         {{c.x0, c.y1, c.z0}, {c.x1, c.y1, c.z0}, {c.x0, c.y0, c.z0},
          {c.x0, c.y0, c.z0}, {c.x1, c.y1, c.z0}, {c.x1, c.y0, c.z0}});
    face(-1, 0, 0,
         {{c.x0, c.y1, c.z1}, {c.x0, c.y1, c.z0}, {c.x0, c.y0, c.z1},
          {c.x0, c.y0, c.z1}, {c.x0, c.y1, c.z0}, {c.x0, c.y0, c.z0}});
    face(0, -1, 0,
         {{c.x0, c.y0, c.z1}, {c.x0, c.y0, c.z0}, {c.x1, c.y0, c.z1},
          {c.x1, c.y0, c.z1}, {c.x0, c.y0, c.z0}, {c.x1, c.y0, c.z0}});
    face(1, 0, 0,
         {{c.x1, c.y0, c.z1}, {c.x1, c.y0, c.z0}, {c.x1, c.y1, c.z1},
          {c.x1, c.y1, c.z1}, {c.x1, c.y0, c.z0}, {c.x1, c.y1, c.z0}});
    glEnd();
}

// The solid box in an export: a Box of the edge lengths (a VRML Box takes no
// negative size; a negative size only swaps the corners of the drawn box) in a
// Transform at the centre, lit in the item's colour as meshes in one colour are.
void write_solid(float cx, float cy, float cz, float sx, float sy, float sz) {
    namespace vrml = graphics::vrml;
    vrml::line("    Transform {");
    vrml::line("      translation " + vrml::point(cx, cy, cz));
    vrml::line("      children [");
    vrml::line("        DEF XYZ Shape {");
    vrml::line("          appearance Appearance {");
    vrml::line("            material Material {");
    vrml::material_fields("              ", vrml::Material::Lit);
    vrml::line("            }");
    vrml::line("            texture NULL");
    vrml::line("            textureTransform NULL");
    vrml::line("          }");
    vrml::line("          geometry Box {");
    vrml::line("            size " + vrml::point(std::fabs(sx), std::fabs(sy), std::fabs(sz)));
    vrml::line("          }");
    vrml::line("        }");
    vrml::line("      ]");
    vrml::line("    }");
}

} // namespace

void create_bounding_box(const std::array<float, 3>& centre, const std::array<float, 3>& size) {
    const graphics::PrimitiveOutput output = graphics::primitive_output();
    if (output == graphics::PrimitiveOutput::Nothing) return;
    const Corners c = corners_of(centre[0], centre[1], centre[2], size[0], size[1], size[2]);
    if (output == graphics::PrimitiveOutput::Draw)
        draw_bounding_box(c);
    else
        write_bounding_box(c);
}

void draw_solid_box(float centre_x, float centre_y, float centre_z, float size_x, float size_y, float size_z) {
    const graphics::PrimitiveOutput output = graphics::primitive_output();
    if (output == graphics::PrimitiveOutput::Draw)
        draw_solid(corners_of(centre_x, centre_y, centre_z, size_x, size_y, size_z));
    else if (output == graphics::PrimitiveOutput::Vrml)
        write_solid(centre_x, centre_y, centre_z, size_x, size_y, size_z);
}

} // namespace Module_OpenGL_graphics
