#pragma once
// The 3D view's state that the drawing of items and the user clip planes read: which
// window's context is being drawn, whether this is the selection (pick) pass, the
// background, the section slab of the section windows, the clip values of the six
// model clip planes and of the section pair, and how many clip planes OpenGL offers.
// The 3D view sets them before it walks the model tree; the item drawing only reads
// them. Device contexts are the windows' handles (the main view's is the drawing
// state's gl_view_dc).
#include <array>
#include <cstdint>

namespace view3d {

// The section windows' view box: a slab of half-thickness around the section plane,
// seen from view_distance along the section's normal.
struct SectionSlab {
    float half_thickness = 0.0f;           // 0: no slab projection
    float view_distance = 0.0f;
    float half_width = 0.0f;
    float half_height = 0.0f;
    std::array<float, 3> centre{};         // display coordinates
    double cosine = 1.0;                   // of the section direction
    double sine = 0.0;
    std::int16_t viewport_bottom = 0;      // pixels
    std::int16_t viewport_width = 0;
    std::int16_t viewport_height = 0;
};

// One pair of clip values along an axis (model units), inside the model's limits.
struct SceneClipPair {
    double low = 0.0;    // front, left, bottom; the section pair's first value
    double high = 0.0;   // back, right, top; the section pair's second value
    float step = 0.0f;   // the step of the pair's sliders
};

struct SceneDrawState {
    std::intptr_t drawing_dc = 0;        // the window whose context is being drawn
    std::intptr_t section_dc = 0;        // the section window's, 0 when none
    std::intptr_t slave_section_dc = 0;  // the slave-section window's, 0 when none
    bool pick_pass = false;              // the selection pass of a pick
    bool black_background = true;
    SectionSlab section;
    SceneClipPair front_back;                 // along y
    SceneClipPair left_right;                 // along x
    SceneClipPair bottom_top;                 // along z
    SceneClipPair section_pair;               // along the section line, from its start
    double section_minimum = 0.0;        // limits of the section pair's values
    double section_maximum = 0.0;
    std::array<double, 2> section_start{};  // the section's start point x, y (model units)
    std::int32_t max_clip_planes = 6;    // GL_MAX_CLIP_PLANES of the implementation
    // The unit plan direction in which the section pair's values grow (to the left of
    // the section line), from section_start on the line.
    std::array<double, 2> section_normal{0.0, 1.0};
};

SceneDrawState& scene_draw_state();
void reset_scene_draw_state();

} // namespace view3d
