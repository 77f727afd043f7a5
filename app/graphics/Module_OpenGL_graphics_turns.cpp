#include "app/graphics/Module_OpenGL_graphics_turns.h"

#include "app/graphics/Module_OpenGL_utils.h"
#include "app/graphics/VrmlText.h"

namespace Module_OpenGL_graphics {

namespace {
constexpr const char* kAxisText[3] = {"1 0 0", "0 1 0", "0 0 1"};
}

std::optional<VrmlRotation> combined_rotation(const std::vector<AxisTurn>& turns) {
    namespace utils = Module_OpenGL_utils;
    if (turns.empty()) return std::nullopt;
    if (turns.size() == 1) return VrmlRotation{kAxisText[turns[0].axis], turns[0].radians};

    // glRotate multiplies on the right: the whole turn is T1 T2 ... Tn, the
    // quaternion product q1 (x) q2 (x) ... (x) qn.
    utils::Quaternion total{0.0, 0.0, 0.0, 1.0};
    for (const AxisTurn& turn : turns) {
        utils::Vector axis{0.0, 0.0, 0.0, 0.0};
        axis[turn.axis] = 1.0;
        utils::Quaternion q{};
        utils::axis_angle_to_quaternion(axis, turn.radians, q);
        utils::Quaternion product{};
        utils::multiply_quaternions(q, total, product, 0);  // total (x) q: q turns first
        total = product;
    }
    double angle = 0.0;
    utils::Vector axis{};
    utils::quaternion_to_axis_angle(total, angle, axis);
    if (utils::vector_length(axis) == 0.0) return VrmlRotation{kAxisText[2], 0.0};  // the turns cancel out
    namespace vrml = graphics::vrml;
    return VrmlRotation{vrml::point(axis[0], axis[1], axis[2]), angle};
}

} // namespace Module_OpenGL_graphics
