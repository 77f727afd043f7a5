#pragma once
// Lighting, colour and the shared circle of the drawing layer.
//
//   set_lighting        sends the 3D view's lighting settings to OpenGL once per
//                       change: light 0 from the view's light direction (or from
//                       the viewer), light 1 opposite it when two-sided lighting
//                       is on. Both are directional lights; no light-model
//                       parameter is ever set.
//   set_colour          the current OpenGL colour from a packed RGB value.
//   build_circle_table  points on a circle of diameter 1 round the origin, from
//                       which the facet graphic objects lay out their rings.
#include <cstdint>
#include <vector>

namespace Module_OpenGL_graphics {

// The shared circle: point i = (sine[i], cosine[i]) lies at the angle
// i x 360 / segments degrees - 90 degrees on the circle of radius 0.5, so point 0
// and point `segments` are exactly (-0.5, 0) and point segments / 2 is (0.5, 0).
struct CircleTable {
    std::int32_t segments = 0;   // N of the last build, 0 before any
    std::vector<double> sine;    // indexes 0..N
    std::vector<double> cosine;  // indexes 0..N
};

CircleTable& circle_table();

// Sends the lights unless OpenGL is not ready, there is no rendering context or
// the current settings were already applied; then marks them applied.
void set_lighting();

// glColor3f of the red, green and blue bytes of `colour` divided by 255; nothing
// before OpenGL is ready.
void set_colour(std::int32_t colour);

// Builds the circle for `segments` points round; nothing for a count of 0 or less
// or for the count of the last build.
void build_circle_table(std::int32_t segments);

} // namespace Module_OpenGL_graphics
