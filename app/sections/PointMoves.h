#pragma once
// Moving the current digitised point by steps: along X and Y, and along Z, or,
// for a point on a snapping drill hole, along its hole by a distance or to the
// next sample where the snapping field changes.
#include "app/scene/SectionState.h"
#include "app/view3d/OpenGL_snap_drillholes.h"

#include <cstdint>
#include <functional>

namespace sections {

enum class MoveResult {
    none,          // no current point, or v 0: nothing moved
    moved,
    refused,       // top-and-bottom pair order would break: beep
    invalid_hole,  // the point names a hole the dataset does not hold: ask whether to drop it
};

// Display columns 3..5 of a point from its model columns.
using DisplayOf = std::function<std::array<double, 3>(double, double, double)>;

// X (axis 0) or Y (axis 1) by v (-1 or 1) steps; refused for hole snapping.
MoveResult move_current_point_xy(DigitisedPointSet& set, int axis, int v, double step, const DisplayOf& display);

struct ZMoveOptions {
    double step = 10.0;
    bool to_break = false;   // "Move to next  break"
    bool paired = false;     // top-and-bottom snapping
};

// Z move by v (-1 up, 1 down).
MoveResult move_current_point_z(DigitisedPointSet& set, const OpenGL::DrillholeSnapSet& holes,
                                const DigitisingState& options, const ZMoveOptions& how, int v,
                                const DisplayOf& display);

// The sample where the next break lies from sample c of a hole (first..last),
// moving up (v -1) or down (v 1).
std::int32_t break_sample(const OpenGL::DrillholeSnapSet& holes, const DigitisingState& options, std::int32_t first,
                          std::int32_t last, std::int32_t c, int v);

} // namespace sections
