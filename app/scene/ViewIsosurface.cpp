/*
 * Keeps the one iso-surface of the 3D view, made on first use, and draws it from client arrays.
 * Drawing only reads that shared state. Counts, array sizes and indices are all tested before the
 * first OpenGL call, so a surface that is refused leaves the client-array state untouched.
 */
#include "app/scene/ViewIsosurface.h"

#include <GL/gl.h>

#include <algorithm>

namespace view3d {

ViewIsosurface& view_isosurface() {
    static ViewIsosurface state;
    return state;
}

void draw_isosurface() {
    const ViewIsosurface& s = view_isosurface();
    if (s.isosurface_shown == 0 || s.isosurface_vertex_count <= 0 || s.isosurface_triangle_count <= 0) return;
    const auto vertices = static_cast<std::size_t>(s.isosurface_vertex_count);
    const auto corners = 3 * static_cast<std::size_t>(s.isosurface_triangle_count);
    if (s.isosurface_vertices.size() < 3 * vertices || s.isosurface_normals.size() < 3 * vertices ||
        s.isosurface_triangles.size() < corners)
        return;
    // glDrawElements does not test indices against the arrays, so one outside 0 to vertices - 1
    // would read beyond them.
    const auto end = s.isosurface_triangles.begin() + static_cast<std::ptrdiff_t>(corners);
    if (std::any_of(s.isosurface_triangles.begin(), end, [&](std::int32_t v) {
            return v < 0 || static_cast<std::size_t>(v) >= vertices;
        }))
        return;
    glDisableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, s.isosurface_vertices.data());
    glNormalPointer(GL_FLOAT, 0, s.isosurface_normals.data());
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(corners), GL_UNSIGNED_INT, s.isosurface_triangles.data());
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

} // namespace view3d
