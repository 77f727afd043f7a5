#pragma once
// Location markers: a point, a solid box or a solid sphere (an ellipsoid when its
// three sizes differ) at a position of the model, optionally turned by up to three
// angles and coloured through a one-dimensional texture coordinate.
//
// Turns: the marker is turned first about y, then about x, then about z, each by
// the negated angle in degrees, and then moved to its position. An angle is
// applied only when it is not 0 and above -180 (above -360 for the angle about
// z), so -1e32, the value of an unset number, never turns the marker.
//
// While a VRML export is open the marker is written as a Transform holding one
// Shape (a PointSet, a Box of the three sizes, or a Sphere of the marker's
// radius), with the marker's turn as the Transform's one rotation and, for an
// ellipsoid, its three semi-axes as the Transform's scale of a unit sphere.
#include <array>
#include <cstdint>

namespace Module_OpenGL_graphics {

inline constexpr std::int32_t kMarkerPoint = 0;
inline constexpr std::int32_t kMarkerBox = 1;
inline constexpr std::int32_t kMarkerSphere = 2;

// `size` holds full extents along x, y, z (not used by a point); a `value` of 0
// or more is the 1-D texture coordinate of a box or sphere, a negative one none.
void create_location_marker(std::int32_t kind, const std::array<float, 3>& position,
                            const std::array<float, 3>& size, float value, float angle_y, float angle_z,
                            float angle_x);

} // namespace Module_OpenGL_graphics
