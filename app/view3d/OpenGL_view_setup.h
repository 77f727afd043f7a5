#pragma once
// The per-eye set-up of the main 3D view: draw buffer and clearing, the selection
// pass, the projection (perspective frustum, asymmetric stereo frustum or
// orthographic box), the anaglyph colour mask, the camera, and the viewer values
// derived from the camera (the viewer's and the view centre's world positions, the
// half sizes of the view volume, the texts of the viewer status bar).
//
// The camera: R is the rotation matrix of the view quaternion (row-major), the eye
// E = (Distance / scale) x the third column of R, the up direction U = the second
// column; the camera looks from E at the view centre (the origin before the pan).
#include <array>
#include <cstdint>

namespace OpenGL {

// Eyes of set_view_transform.
inline constexpr std::int32_t kLeftEye = -1;
inline constexpr std::int32_t kMonoEye = 0;
inline constexpr std::int32_t kRightEye = 1;
// The degree constant of the view's angles.
inline constexpr double kDegree = 0.017453292;
inline constexpr double kRadianDegrees = 57.29577951;
// Side of the pick region, pixels.
inline constexpr double kPickRegion = 5.0;

struct Camera {
    std::array<double, 3> eye{};  // E
    std::array<double, 3> up{};   // U
    std::array<float, 16> rotation{};  // R, row-major
};

// The camera of the current view (scale must not be 0).
Camera view_camera();

// Frustum or box extents: right and top of the symmetric volume, and the shift s
// of an asymmetric stereo frustum for `eye` (0 in orthographic projection and for
// the mono eye).
struct ProjectionExtent {
    double right = 0.0;
    double top = 0.0;
    double shift = 0.0;
    double half_separation = 0.0;  // h, the eye's offset from E along the view's right
};
ProjectionExtent projection_extent(std::int32_t eye, bool perspective, float near_distance);

// Colour mask (red, green, blue) of an anaglyph eye; all true for mode 0 or eye 0.
std::array<bool, 3> anaglyph_mask(std::int32_t mode, std::int32_t eye);

// Display and world coordinates of the display transform (world origin, world
// scale, display offset, vertical exaggeration).
std::array<double, 3> display_to_world(const std::array<double, 3>& display);
std::array<double, 3> world_to_display(const std::array<double, 3>& world);

// Starts the selection pass of a pick: the view's select buffer emptied and given
// to OpenGL, GL_SELECT mode (kept in the view's rendering record), one name on the
// name stack, and the identity loaded into the current matrix, which the caller's
// pick matrix then narrows.
void begin_selection_pass();

// The set-up for one eye with the main view's context current.
void set_view_transform(std::int32_t& eye);

} // namespace OpenGL
