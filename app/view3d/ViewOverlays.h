#pragma once
// The overlays of the main 3D view, drawn after the scene of each eye of a normal
// paint: the 3-D crosshair (mode 0), the pan-centre marker while panning (1), the
// pick marker or the measured line (2) and the view quaternion's axes (3).
// Crosshair lines run five times the model's largest extent each way from the
// display offset; the crosshair is yellow when its point lies outside the model's
// box, blue inside.
#include <array>
#include <cstdint>

namespace OpenGL {

enum OverlayMode : std::int32_t {
    kOverlayCrosshair = 0,
    kOverlayPanCentre = 1,
    kOverlayPickMarker = 2,
    kOverlayQuaternion = 3,
};

struct OverlaySettings {
    bool show_digitised_data = true;  // the menu item "Show Digitised data"
    bool show_quaternion = false;     // the menu item "Quaternion"
    float digitise_point_size = 1.0f; // model units
};

OverlaySettings& overlay_settings();

// The overlay colour of the crosshair at display point p: blue inside the model's
// box, yellow on or outside its faces.
std::array<float, 3> crosshair_colour(const std::array<double, 3>& p);

// Draws one overlay of the main view (window 0).
void display_cursor_location(std::int32_t window, std::int32_t mode);

// The overlay table of a normal paint, in drawing order.
void paint_view_overlays();

} // namespace OpenGL
