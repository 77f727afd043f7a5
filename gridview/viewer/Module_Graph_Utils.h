#pragma once
// Module_Graph_Utils: the light direction picked with the mouse on a
// sun-shaded grid, as a compass azimuth and an inclination above the horizon.
namespace Module_Graph_Utils {

// (east, north): a vector of length 1 or more counts as length 0.995; length r
// gives the inclination atan(sqrt(1 - r^2) / r) in degrees and the azimuth the
// compass bearing of the vector (north 0, east 90). A zero vector sets the
// azimuth 90 and leaves the inclination as it is. Single precision throughout,
// degrees from radians by the factor 0.017453292.
void vector_to_azimuth_inclination(float east, float north, float& azimuth, float& inclination);

} // namespace Module_Graph_Utils
