#pragma once
// Digitising on drill holes: where a click on a hole interval puts its point (or
// its top-and-bottom pair), the interval condition of the snapping options, and
// "Generate intercepts automatically" over every hole of the snapping dataset.
//
// A hole's intervals are its samples but the last: interval k runs from sample k
// to sample k + 1 and carries the field values stored with sample k.
#include "app/scene/SectionState.h"
#include "app/view3d/OpenGL_snap_drillholes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace sections {

// Whether interval `row` meets the snapping condition. Coded fields compare the
// code with the chosen value; numeric fields compare with the threshold, `strict`
// asking > or < in place of >= or <= (the walks of a digitising click).
bool interval_matches(const OpenGL::DrillholeSnapSet& set, const DigitisingState& options, std::int32_t row,
                      bool strict);

struct HolePlacement {
    std::array<double, 3> point{};
    std::int32_t row = 0;                          // sample index stored as the point's Type
    std::optional<std::array<double, 3>> bottom;   // top-and-bottom action: the second point
    std::int32_t bottom_row = -1;
};

// Places a click on interval `row` of hole `hole` (checked by the caller, e.g.
// decode_hole_pick) picked at `picked`.
HolePlacement place_on_hole(const OpenGL::DrillholeSnapSet& set, const DigitisingState& options, std::int32_t hole,
                            std::int32_t row, const std::array<double, 3>& picked);

// The refusal "Generate intercepts automatically" makes before anything changes,
// or "" when the options and the item name allow it.
std::string intercepts_refusal(const DigitisingState& options, const std::string& item_name);

// Adds the matching interval tops and bottoms of every hole taking part: the
// first matching interval's top and the last matching interval's bottom (per the
// action); a point within the snap distance of an existing one is not added, and
// in top-and-bottom mode a hole yields a pair or nothing. `make_point` gives a
// point's model and display columns. Returns the number of points added.
std::int32_t generate_intercepts(DigitisedPointSet& points, const OpenGL::DrillholeSnapSet& set,
                                 const DigitisingState& options, double snap_distance,
                                 const std::function<DigitisedPoint(double, double, double)>& make_point);

} // namespace sections
