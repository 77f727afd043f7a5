#pragma once
// The VRML form of the turns a primitive applies while drawing. The drawing turns
// a shape by successive glRotate calls about the coordinate axes (so the last call
// turns the shape first); a VRML Transform holds one rotation field only, so the
// turns are written as the one rotation they make together. A single turn keeps
// its axis as the literal "1 0 0", "0 1 0" or "0 0 1".
#include <optional>
#include <string>
#include <vector>

namespace Module_OpenGL_graphics {

// One turn about a coordinate axis (0 x, 1 y, 2 z) by an angle in radians,
// right-handed as glRotate turns.
struct AxisTurn {
    int axis = 0;
    double radians = 0.0;
};

struct VrmlRotation {
    std::string axis;     // "x y z" of a unit axis
    double radians = 0.0;
};

// The rotation equal to `turns` applied in order as glRotate calls; nullopt when
// there are none.
std::optional<VrmlRotation> combined_rotation(const std::vector<AxisTurn>& turns);

} // namespace Module_OpenGL_graphics
