// World, display and transformed-model coordinates of item geometry.
#include "app/items/OpenGL_binary_models_points.h"

#include "app/items/OpenGL_display_list_compiler.h"
#include "app/scene/DrawingState.h"
#include "app/scene/ModelState.h"
#include "app/scene/OutputTransform.h"
#include "app/scene/WorldDisplay.h"
#include "common/foundation/Module_point_transform.h"

#include <cstddef>
#include <stdexcept>

namespace OpenGL_binary_models {

namespace {

constexpr double kMissingHeightLimit = -1e30;

// Takes a display point back to world coordinates, applies the model's transform there, and
// converts the result to the display coordinates of the model being written. Whether the height is
// missing is decided once, on the incoming z, so both conversions agree on skipping it.
void through_point_transform(double& x, double& y, double& z) {
    const view3d::WorldDisplay& w = view3d::world_display();
    const OutputTransform& out = output_transform();
    const bool has_height = z > kMissingHeightLimit;
    double world[3] = {x, y, z};
    for (int axis = 0; axis < 3; ++axis) {
        if (axis == 2 && !has_height) continue;
        // Reverses the display formula: display 1.5 with offset 0.5, scale 0.01 and origin 1000 is
        // world 1200.
        world[axis] = (world[axis] + w.DisplayOffset[static_cast<std::size_t>(axis)]) / w.WorldScale +
                      w.WorldOrigin[static_cast<std::size_t>(axis)];
    }
    Module_point_transform::apply_transform(modelfiles::model_point_transform(), Module_point_transform::kForward,
                                            world[0], world[1], world[2]);
    for (int axis = 0; axis < 3; ++axis) {
        if (axis == 2 && !has_height) continue;
        // The same kind of formula with the output model's values: world 1200 with origin 1000,
        // scale 0.02 and centre 1 gives 3.
        world[axis] = (world[axis] - out.output_origin[static_cast<std::size_t>(axis)]) * out.scale -
                      out.output_centre[static_cast<std::size_t>(axis)];
    }
    x = world[0];
    y = world[1];
    z = world[2];
}

} // namespace

void transform_point(float& x, float& y, float& z) {
    // The work is done in double because world coordinates can have more digits than a float
    // holds.
    double dx = x, dy = y, dz = z;
    through_point_transform(dx, dy, dz);
    x = static_cast<float>(dx);
    y = static_cast<float>(dy);
    z = static_cast<float>(dz);
}

void transform_point_double(double& x, double& y, double& z) { through_point_transform(x, y, z); }

std::int32_t points_to_display_coordinates(std::int32_t n, std::span<float> points) {
    if (graphics::drawing_state().gl_view_dc == 0 || n <= 0) return 0;
    const std::size_t count = static_cast<std::size_t>(n);
    if (points.size() < 3 * count) throw std::out_of_range("Subscript out of range");
    const view3d::WorldDisplay& w = view3d::world_display();
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t axis = 0; axis < 3; ++axis) {
            float& value = points[3 * i + axis];
            // Written as a negated comparison so that a NaN height is left alone too, like a
            // missing one.
            if (axis == 2 && !(value > static_cast<float>(kMissingHeightLimit))) continue;
            value = static_cast<float>(view3d::display_coordinate(w, static_cast<int>(axis), value));
        }
    }
    // The output transform starts from display points, so it must follow the conversion above.
    if (output_transform().active != 0) OpenGL_display_list::transform_vertex_array(n, points);
    return 0;
}

void transform_limits(const PointTransform& transform, double& x_min, double& x_max, double& y_min, double& y_max,
                      double& z_min, double& z_max) {
    // The corners are copied first because the loop overwrites the limits they are made of.
    const double corners[4][3] = {
        {x_min, y_min, z_min}, {x_max, y_min, z_max}, {x_min, y_max, z_min}, {x_max, y_max, z_min}};
    double z_top = z_max;
    for (int i = 0; i < 4; ++i) {
        double x = corners[i][0], y = corners[i][1], z = corners[i][2];
        Module_point_transform::apply_transform(transform, Module_point_transform::kForward, x, y, z);
        if (i == 0) {
            x_min = x_max = x;
            y_min = y_max = y;
            z_min = z;
            continue;
        }
        if (x < x_min) x_min = x;
        if (x > x_max) x_max = x;
        if (y < y_min) y_min = y;
        if (y > y_max) y_max = y;
        // Only the second corner supplies the upper height. It is held in z_top until the loop
        // ends, and the lower height comes from the first corner alone.
        if (i == 1) z_top = z;
    }
    z_max = z_top;
}

} // namespace OpenGL_binary_models
