#include "app/graphics/Module_OpenGL_graphics_cells.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdint>

#include "app/graphics/Module_OpenGL_graphics_meshes.h"
#include "app/graphics/Module_OpenGL_utils.h"
#include "app/scene/DrawingState.h"

namespace Module_OpenGL_graphics {

namespace {

struct CellFace {
    int triangles[6];      // corner numbers 1..8 in sending order
    float fallback[3];     // the normal of a face whose first triangle is degenerate
};

// Top, the side 8-7-3-4, bottom, the side 8-4-1-5, the side 5-1-2-6, the side 6-2-3-7.
constexpr CellFace kFaces[6] = {
    {{5, 6, 8, 8, 6, 7}, {0, 0, 1}},  {{8, 7, 4, 4, 7, 3}, {0, 1, 0}},  {{4, 3, 1, 1, 3, 2}, {0, 0, -1}},
    {{8, 4, 5, 5, 4, 1}, {-1, 0, 0}}, {{5, 1, 6, 6, 1, 2}, {0, -1, 0}}, {{6, 2, 7, 7, 2, 3}, {1, 0, 0}},
};

// The face outlines as 0-based corner numbers, four per face, for the export.
constexpr std::int32_t kOutlines[24] = {4, 5, 6, 7, 7, 6, 2, 3, 3, 2, 1, 0, 7, 3, 0, 4, 4, 0, 1, 5, 5, 1, 2, 6};

const float* corner(const std::array<float, 24>& corners, int number) { return &corners[3 * (number - 1)]; }

void draw_cell(const std::array<float, 24>& corners, float colour_value) {
    glBegin(GL_TRIANGLES);
    if (colour_value >= 0.0f) glTexCoord1f(colour_value);
    for (const CellFace& face : kFaces) {
        const float* pa = corner(corners, face.triangles[0]);
        const float* pb = corner(corners, face.triangles[1]);
        const float* pc = corner(corners, face.triangles[2]);
        const float ax = pb[0] - pa[0], ay = pb[1] - pa[1], az = pb[2] - pa[2];
        const float bx = pc[0] - pa[0], by = pc[1] - pa[1], bz = pc[2] - pa[2];
        double nx = 0.0, ny = 0.0, nz = 0.0;
        Module_OpenGL_utils::cross_product_components(ax, ay, az, bx, by, bz, nx, ny, nz);
        const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
        if (length > 0.0)
            glNormal3f(static_cast<float>(nx / length), static_cast<float>(ny / length), static_cast<float>(nz / length));
        else
            glNormal3f(face.fallback[0], face.fallback[1], face.fallback[2]);
        for (int k : face.triangles) {
            const float* p = corner(corners, k);
            glVertex3f(p[0], p[1], p[2]);
        }
    }
    glEnd();
}

} // namespace

void draw_hexahedron(const std::array<float, 24>& corners, float colour_value) {
    switch (graphics::primitive_output()) {
    case graphics::PrimitiveOutput::Draw:
        draw_cell(corners, colour_value);
        break;
    case graphics::PrimitiveOutput::Vrml:
        // The six faces as a mesh in the item's colour (no normals: the reader
        // makes the flat ones of each face).
        vertex3D(-1, 4, 8, 6, kOutlines, corners, {}, {}, 0, graphics::drawing_state().current_colour[3]);
        break;
    case graphics::PrimitiveOutput::Nothing:
        break;
    }
}

} // namespace Module_OpenGL_graphics
