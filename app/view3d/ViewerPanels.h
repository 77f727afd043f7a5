#pragma once
// The viewer-position bar under the toolbar (six panels the view set-up writes
// after each paint) and the bottom status bar: hover help, and a click on a viewer
// panel that moves the viewer to a typed location or direction.
//
//   hover help        the key (description) of the panel under the pointer is shown
//                     in panel 4 of the bottom bar; that panel has no key, so
//                     hovering over it clears its text
//   viewer_panel_click
//                     panels 1 to 3 (keys with "Viewer"): the Edit Data dialog
//                     "Specify the Viewer Location Coordinates" on the viewer's
//                     world X, Y, Z; the viewer is put there, looking at the view
//                     centre. Panels 4 to 6: "Specify the Viewer Location
//                     Direction" on the distance, azimuth and inclination; the
//                     distance scales the viewing distance by its ratio to the
//                     offered one. Either way the view rotation is rebuilt from the
//                     azimuth A and inclination I: a quarter turn about x, a turn
//                     of -A about z and, when I is not 0, a turn of -I about
//                     (cos A, -sin A, 0), each after the ones before, so that the
//                     panels show again what was typed. The pan and the view scale
//                     do not change.
#include <array>
#include <string>

class QWidget;

namespace view3d {

inline constexpr std::array<const char*, 6> kViewerPanelKeys = {
    "Viewer X coordinate",           "Viewer Y coordinate",          "Viewer Z coordinate",
    "Distance from Centre of Model", "Azimuth from Centre of Model", "Inclination from Centre of Model"};
// Panel 4 of the bottom bar has no key.
inline constexpr std::array<const char*, 4> kToolPanelKeys = {"X Coordinate", "Y Coordinate", "Z Coordinate", ""};

inline constexpr const char* kLocationCaption = "Specify the Viewer Location Coordinates";
inline constexpr const char* kDirectionCaption = "Specify the Viewer Location Direction";

// The number a panel's text offers: blanks dropped, then the longest leading
// number (0 when there is none).
double panel_number_value(const std::string& text);

// The view rotation of a viewer at azimuth A and inclination I (radians).
std::array<double, 4> rotation_from_angles(double azimuth, double inclination);

// The viewer put at world (X, Y, Z) (shown coordinates: through the model's point
// transform backwards when it is active); Distance, the rotation and the viewer's
// angles of the ViewRecord change.
void apply_viewer_location(double x, double y, double z);
// The viewer turned to azimuth and inclination (degrees) at `new_distance`, which
// scales Distance by its ratio to `offered_distance` (0 offered: Distance kept).
void apply_viewer_direction(double new_distance, double offered_distance, double azimuth_degrees,
                            double inclination_degrees);

// A click on viewer panel `panel` (1 to 6) with the panels' texts. Nothing while
// busy. Returns true when the view changed (the caller repaints); Cancel changes
// nothing.
bool viewer_panel_click(int panel, const std::array<std::string, 6>& texts, QWidget* parent);

} // namespace view3d
