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
    kOverlaySectionBox = 4,
    kOverlaySectionCursor = 5,
    kOverlayDigitised = 6,
    kOverlaySectionWindowCursor = 7,
    kOverlayPlanWindowCursor = 8,
    kOverlayIsosurface = 9,
};

// Pick names of the digitised data, above every item name (N the tree's node
// count): the points together kOverlayDigitised; the two-point line N + 1001;
// face i N + 2000 + i; boundary edge k (1..3) of face i N + 2000 + 3i + k - 1.

struct OverlaySettings {
    bool show_digitised_data = true;  // the menu item "Show Digitised data"
    bool show_quaternion = false;     // the menu item "Quaternion"
    float digitise_point_size = 1.0f; // model units
    float line_width = 1.0f;          // the display option LineWidth
};

OverlaySettings& overlay_settings();

// The overlay colour of the crosshair at display point p: blue inside the model's
// box, yellow on or outside its faces.
std::array<float, 3> crosshair_colour(const std::array<double, 3>& p);

// Draws one overlay into the current context: window 0 the main view, 1 the
// section, 2 the plan and 3 the slave-section window. Modes 4 (section box) and 6
// (digitised data) are described with their functions below.
void display_cursor_location(std::int32_t window, std::int32_t mode);

// Mode 4: the wireframe of the section box (right face red, left face yellow,
// edges across green) when a section display flag is set and Top > Bottom, the
// rectangle the section window shows (magenta) when it is zoomed or panned, and
// the plan window's slab footprint (grey) while the plan window is open.
void draw_section_box();
// Mode 6: the digitised points as spheres (the selected one twice the size and
// red), and in surface digitising the faces (cyan, backs yellow), boundary edges
// (green, the selected one red) and inner edges (magenta), with the pick names
// above for the digitiser's picks.
void draw_digitised_data(std::int32_t window);

// The overlay table of a paint, in drawing order; in the selection pass only the
// digitised data is drawn.
void paint_view_overlays();

} // namespace OpenGL
