#pragma once
// The clicking tools of the main 3D view: Get Surface Coordinate (mode 7) shows
// the world coordinates of the surface point under a click and, when the pointer
// is dragged, measures the distance, azimuth and inclination between two picked
// points along a rubber line; Identify (mode 8) picks the item under a click and
// selects its node in the model tree; in Select mode with the crosshair on, a
// click fixes or frees the crosshair and a right click starts a new
// interpretation feature at it. Results go to the status texts (panels 1 to 4)
// and the pick marker.
//
// x and view_y are pixels of the view (y from the top of the view).
#include <array>
#include <cstdint>
#include <string>

#include "app/view3d/ViewNavigation.h"

namespace view3d {

// Names at and below this value are overlays, not tree nodes.
inline constexpr std::int32_t kItemNameBase = 1000;
// A drag shorter than this (sum of x and y motion, pixels) draws no rubber line.
inline constexpr float kRubberLineThreshold = 2.0f;
// A measured line no longer than this shows no distance.
inline constexpr double kShortestMeasure = 1.0;

// A press in mode 7 or 8. In Identify, with the snapping drill holes shown and
// the section-digitise window open, the press is a digitising step instead.
void tool_mouse_down(float x, float view_y, const ViewActions& actions, int button = kLeftButton, int shift = 0);
// A Shift press (Shift alone) while digitising is active and not paused, in any
// mode but 7 and 8: one digitising step at the press, then a redraw; returns true
// when it took the press (no drag starts).
bool digitising_click(int button, int shift, float x, float view_y, const ViewActions& actions);
// A move in mode 7 with a button held: starts or moves the rubber line.
void rubber_line_move(float x, float view_y, const ViewActions& actions);
// A release in mode 7: measures when a rubber line was drawn; else nothing.
void tool_mouse_up(float x, float view_y, const ViewActions& actions);
// A press in Select mode with the crosshair on. Returns true when the press ends
// here (the right button).
bool crosshair_click(int button, const ViewActions& actions);

// Draws the rubber line x0, y0 - x1, y1 (view pixels, y from the top) in blue
// with the exclusive-or logic operation over the view, orthographic, depth test
// and lighting off; drawing it a second time removes it. The logic operation
// stays on until end_rubber_line.
void draw_rubber_line_gl(const std::array<float, 4>& line, int view_width, int view_height);
void end_rubber_line_gl();

} // namespace view3d
