#pragma once
// What the main window's OpenGL start-up makes for the primitives to use: the
// rendering-context handle of the main 3D view and the display list of the unit
// sphere that sphere markers call. The main view sets them when its context is
// created and clears them when the context is released.
#include <cstdint>
#include <functional>
#include <vector>

namespace mainwindow {

// The unit rod of the oriented symbols: a closed cylinder along +z from z = 0 to
// z = 1, radius 1, 12 segments, one stack.
struct SymbolMesh {
    std::int32_t facet_count = 0;
    std::int32_t vertex_count = 0;
    std::vector<std::int32_t> facets;  // 3 per facet, 0-based vertex numbers
    std::vector<float> vertices;       // 3 per vertex
    std::vector<float> normals;        // 3 per vertex
    std::vector<float> colours;
};

struct MainViewGl {
    // Non-zero while the main view's rendering context exists.
    std::intptr_t gl_view_rc = 0;
    // Display list of a sphere of radius 1 round the origin, with normals and no
    // texture coordinates of its own; 0 while none exists.
    std::uint32_t sphere_display_list = 0;
    SymbolMesh symbol_mesh;
    // Makes the program's main context current (installed by the main window when
    // it creates that context); false when there is none.
    std::function<bool()> make_main_context_current;
};

MainViewGl& main_view_gl();

// Before OpenGL work that may run outside a paint (compiling an item's display
// list): when no context is current, or the current one draws to a window, the
// main context is made current. The program's contexts all draw offscreen (the
// views into framebuffer objects); a context on a window is the one Qt composes
// that window's widgets with, left current after its last flush, and what Qt left
// bound and enabled there would go into the list. Inside a paint the painting
// view's context is current and stays so. True when an offscreen context is
// current on return.
bool use_own_gl_context();

// Slices and stacks of the unit sphere.
inline constexpr int kSphereSlices = 6;
inline constexpr int kSphereStacks = 6;

// Takes a new list number and compiles the unit sphere into it through a GLU
// quadric (filled, smooth normals, outside orientation, no texture coordinates),
// with the current context. Returns 0 on success; otherwise the OpenGL error code
// (or -1 when no list number above 0 was given), after showing "Unable to create
// sphere: " with that code.
int make_sphere_display_list();

// Deletes the sphere list, if any (the release of the main view's context).
void release_sphere_display_list();

} // namespace mainwindow
