#pragma once
// The iso-surface of the block model as the 3D view keeps and draws it: the
// surface in display coordinates, filled by Module_isosurface::create_isosurface,
// drawn in the view's overlay pass while it is shown. No command of the program
// sets isosurface_shown yet; a command that offers the iso-surface fills the
// block model's cell values, chooses the iso value, calls create_isosurface with
// mode -1 and sets isosurface_shown.
#include <cstdint>
#include <vector>

namespace view3d {

// isosurface_value while none is chosen.
inline constexpr float kNoIsosurfaceValue = -1e32f;

struct ViewIsosurface {
    std::int16_t isosurface_shown = 0;                 // Basic boolean: -1 shown
    float isosurface_value = kNoIsosurfaceValue;
    std::int32_t isosurface_vertex_count = 0;
    std::vector<float> isosurface_vertices;            // x, y, z per vertex, display coordinates
    std::vector<float> isosurface_normals;             // per vertex
    std::int32_t isosurface_triangle_count = 0;
    std::vector<std::int32_t> isosurface_triangles;    // 3 per triangle, 0-based vertex numbers
    std::int32_t isosurface_extra = 0;                 // handed to the constructor's Compute
    std::int32_t isosurface_colour = 0xFFFFFF;         // packed RGB (red in the low byte) of the preview
};

ViewIsosurface& view_isosurface();

// The overlay step of the paint: while the surface is shown and both counts are
// above 0, one indexed draw of the triangles from vertex and normal arrays (the
// colour array off), in the current colour and lighting. Arrays shorter than the
// counts, or a triangle naming a vertex the arrays do not hold, draw nothing.
// No client array is left enabled.
void draw_isosurface();

} // namespace view3d
