#pragma once
// Picking and unprojection of the main 3D view.
//
// A pick paints the scene once as an OpenGL selection pass restricted to 5 x 5
// pixels round (pick_x, pick_y), takes the nearest hit record and turns the pick
// position and the hit's depth back into display and world coordinates. Hit records
// are (name count n, minimum depth, maximum depth, n names), depths unsigned
// 0..2^32-1. The nearest record wins (the first of equal depths), and the name is
// that record's last name, 0 when it has none: the name and the coordinates always
// come from the same record. A walk that would run past the buffer, or a pass that
// overflowed it, is reported as an overflow (no hit) and never as an error box.
//
// The cursor unprojection projects the pointer onto the plane at the view
// distance plus crosshair_depth, without a selection pass.
#include <array>
#include <cstdint>
#include <functional>

namespace OpenGL {

struct PickChoice {
    bool hit = false;          // a record was chosen
    std::int32_t name = 0;     // its last name, 0 when it has none
    double depth = 0.0;        // 0 to 1; 0 without a hit
    bool overflow = false;     // the records ran past the buffer
};

// The nearest record among `hits` records of `buffer` (`size` entries).
PickChoice choose_pick_record(const std::uint32_t* buffer, std::size_t size, std::int32_t hits);

// Window position (y from the top of the view) and depth (0 to 1; not above 0: the
// depth of the view-distance plane) to display and world coordinates, with the
// matrices of the last paint. The world coordinates are after the model's point
// transform when it is active.
void get_object_coordinates(double& wx, double& wy, double& wz, double& ox, double& oy, double& oz, double& px,
                            double& py, double& pz);

// The window depth of a plane `distance` in front of the eye under the saved
// projection.
double window_depth_of_distance(double distance);

// The pointer's point on the plane at the view distance (plus crosshair_depth,
// over the view scale): cursor_display and cursor_world.
void unproject_cursor(double x, double view_y);

// Picks at (pick_x, pick_y). `paint_pick` paints the selection pass (pick_pass is
// set while it runs) and returns its hit count; `repaint` paints normally after it.
// ipos receives the chosen record's name, unchanged when nothing was hit; the pick
// position and coordinates are left in pick_window, pick_object and pick_world.
void pick_display(std::int32_t& ipos, const std::function<std::int32_t()>& paint_pick,
                  const std::function<void()>& repaint);

} // namespace OpenGL
