#pragma once
// The current view of the 3D window: its scale, viewing distance, pan and rotation
// (the fields a viewpoint file keeps), and the usable size of the view in pixels.
// The view's maths reads its scale (the trackball radius is the square root of a
// scale above 1); the 3D view adds its other fields here as it is built.
#include <array>
#include <cstdint>

namespace view3d {

struct ViewRecord {
    float scale = 1.0f;      // view scale, single precision
    float Distance = 0.0f;   // viewing distance from the view centre, display units
    float PanX = 0.0f;       // pan translation after the camera
    float PanY = 0.0f;
    float PanZ = 0.0f;
    std::array<double, 4> Rotation{0.0, 0.0, 0.0, 1.0};  // view rotation quaternion x, y, z, w
};

ViewRecord& current_view();

// The usable size of the main view in pixels, kept by the window layout.
struct ViewSize {
    std::int16_t view_width = 0;
    std::int16_t view_height = 0;
};

ViewSize& view_size();

} // namespace view3d
