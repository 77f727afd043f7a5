#pragma once
// The main window's rendering context: one compatibility-profile context on an
// offscreen surface, sharing display lists and textures with every view of the
// process (the global share context), so that lists compiled here are called by
// the 3-D view, the section windows and the tests alike. The unit cube and
// cylinder lists made with it live here beside the sphere of MainViewGl.
#include <cstdint>

class QOpenGLContext;

namespace mainwindow {

struct MainGlObjects {
    std::int32_t cube_list = 0;
    std::int32_t cylinder_list = 0;
    std::int32_t nesting_depth = 0;            // display lists being compiled
    std::int32_t clip_plane_count = 0;         // GL_MAX_CLIP_PLANES of the implementation
    std::int32_t max_texture_size = 0;
};
MainGlObjects& main_gl_objects();

// Creates the context and makes it current; false when none can be made.
bool create_main_context();
// Makes the main context current; false when there is none.
bool make_main_context_current();
// The context, or nullptr.
QOpenGLContext* main_context();
// Releases the context (after its objects were deleted).
void destroy_main_context();

} // namespace mainwindow
