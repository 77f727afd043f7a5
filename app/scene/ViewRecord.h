#pragma once
// The current view of the 3D window: its scale, viewing distance, the viewer's
// angles, pan, the half sizes of the view volume and the rotation (the fields a
// viewpoint file keeps are the scale, distance, pan and rotation), and the usable
// size of the view in pixels.
#include <array>
#include <cstdint>

namespace view3d {

struct ViewRecord {
    float scale = 1.0f;        // view scale: the eye sits at Distance / scale; 0 means no view yet
    float Distance = 0.0f;     // viewing distance from the view centre, display units
    float Azimuth = 0.0f;      // of the viewer, radians, written by every view set-up
    float Inclination = 0.0f;  // of the viewer, radians
    float PanX = 0.0f;         // pan translation after the camera
    float PanY = 0.0f;
    float PanZ = 0.0f;
    float HalfWidth = 0.0f;    // half width of the view volume (near plane, or the orthographic window)
    float HalfHeight = 0.0f;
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
