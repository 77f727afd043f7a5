#pragma once
// Deleting digitised points: all of them, or the current one (with its partner
// when points are made in top-and-bottom pairs).
#include "app/scene/SectionState.h"

namespace sections {

// Points, facets, closed flag, current point and current edge all cleared, so no
// stale facet names a deleted point.
void delete_all_points(DigitisedPointSet& set);

// Removes the current point; with `paired` (top-and-bottom snapping) the whole
// pair it belongs to (points 2i - 1 and 2i). The current point is then limited to
// the new count. False when there is no current point.
bool delete_current_point(DigitisedPointSet& set, bool paired);

// The point nearest to `p` (strictly nearest: the lowest index wins a tie) and its
// distance; 0 when the set is empty.
std::int32_t nearest_point(const DigitisedPointSet& set, const std::array<double, 3>& p, double& distance);

} // namespace sections
