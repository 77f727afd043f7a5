#include "app/mainwindow/MainViewGl.h"

#include "app/graphics/Module_OpenGL_graphics_objects.h"

namespace mainwindow {

void make_symbol_mesh() {
    constexpr std::int32_t kSegments = 12;
    SymbolMesh& mesh = main_view_gl().symbol_mesh;
    Module_OpenGL_graphics::create_graphic_object(1, 0, 0, mesh.vertex_count, mesh.facet_count, {0.0f, 0.0f, 0.0f},
                                                  1.0f, 2.0f, 2.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, kSegments, 1,
                                                  mesh.facets, mesh.vertices, mesh.normals, mesh.colours);
}

} // namespace mainwindow
