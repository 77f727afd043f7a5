#pragma once
// The paint pipeline of the main 3D view: one paint draws the view once per eye
// (projection and camera, the scene, the overlays), then keeps the matrices for
// unprojection, or, in a selection pass, returns the number of hit records.
//
// The scene traversal walks the model tree (view_rendering().model_tree) in two
// passes: opaque leaves first in tree order, then, only when pass 0 counted any,
// the transparent leaves with alpha blending. An unchecked node hides its subtree;
// containers are never drawn themselves. The user clip planes switch on just
// before the first checked item with a record index above 4 (the fixed frame,
// label and mesh items stay unclipped when they come first).
#include <cstdint>
#include <functional>
#include <string>

namespace OpenGL {

// Pass numbers of the traversal.
inline constexpr std::int32_t kOpaquePass = 0;
inline constexpr std::int32_t kTransparentPass = 1;
// Items at or below this record index are the fixed items drawn before clipping.
inline constexpr std::int32_t kLastFixedItem = 4;

// Paints the main view with its context current. After a selection pass `hits`
// holds the hit count (-1 when the select buffer overflowed); otherwise it is left
// unchanged. Nothing while a paint runs or before OpenGL is ready.
void PaintDisplay(std::int32_t& hits);

// The scene under the current projection and camera: the pan, the lights and the
// traversal.
void OGL_Render_Display();
void OGL_draw_scene_graph();
void OGL_draw_binary_tree_list(std::int32_t pass, std::int32_t node, std::int32_t& transparent_count,
                               std::int32_t& status);

void apply_surface_colour(float r, float g, float b, float transparency);
void apply_surface_material(float specular, float shininess, float emissive_r, float emissive_g, float emissive_b);

// The overlays drawn after the scene of each eye (crosshair, markers, scale bar);
// set by the view, empty in tests that draw only the scene.
using OverlayPainter = std::function<void(std::int32_t eye)>;
void set_overlay_painter(OverlayPainter painter);

// A drawing failure is shown once ("An error occurred while displaying the tree
// list: " and the reason), the failed item is skipped and drawing goes on; the
// next failures are only kept until clear_paint_error (a new model).
void clear_paint_error();

// Draws one leaf of the traversal (record index `record`) in `pass`: blended in the
// transparent pass; a failure is reported once and the item skipped.
void draw_scene_leaf(std::int32_t pass, std::int32_t record);

} // namespace OpenGL

