#pragma once
// The point conversions of OpenGL_binary_models that the item geometry uses:
// world (model) coordinates to the single-precision display coordinates of the 3D
// view, and the passage of display points through the model's two-point transform
// into the display coordinates of a transformed model being written.
//
//   display = (world - WorldOrigin) x WorldScale - DisplayOffset     per axis
//   world   = (display + DisplayOffset) / WorldScale + WorldOrigin
// A height at or below -1e30 is missing and is never converted.
#include <cstdint>
#include <span>

#include "common/foundation/Module_point_transform.h"

namespace OpenGL_binary_models {

// Display point -> world -> the model's PointTransform (forward) -> the display
// coordinates of the model being written: (world - output_origin) x scale -
// output_centre of the OutputTransform. The results replace the arguments.
void transform_point(float& x, float& y, float& z);
void transform_point_double(double& x, double& y, double& z);

// Converts points 1 to n (x, y, z each) in place to display coordinates, then,
// while a transformed copy is made, through the output transform. Nothing while
// OpenGL is not ready. Returns 0. Throws std::out_of_range when the array holds
// fewer than n points.
std::int32_t points_to_display_coordinates(std::int32_t n, std::span<float> points);
// The same, under the name the item builders call it by.
inline std::int32_t to_display_coordinates(std::int32_t n, std::span<float> points) {
    return points_to_display_coordinates(n, points);
}

// The model limits of a model written through `transform`: four corners of the plan
// box passed forward, (x min, y min, z min), (x max, y min, z max), (x min, y max,
// z min), (x max, y max, z min); the first sets all six limits, the others widen the
// x and y limits, and the z maximum is the second corner's z. Nothing changes while
// a scale of the transform is not positive.
void transform_limits(const PointTransform& transform, double& x_min, double& x_max, double& y_min, double& y_max,
                      double& z_min, double& z_max);

} // namespace OpenGL_binary_models
