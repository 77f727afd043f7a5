/*
 * Deletes digitised points and finds the nearest one, keeping the current point within the set
 * after a deletion.
 */
#include "app/sections/DigitisedPointEdits.h"

#include <cmath>

namespace sections {

void delete_all_points(DigitisedPointSet& set) { set.clear(); }

bool delete_current_point(DigitisedPointSet& set, bool paired) {
    const std::int32_t current = set.selected_point;
    if (current < 1 || current > set.point_count())
        return false;
    if (paired) {
        // The pair's top is the odd point; remove top and bottom together.
        const std::int32_t top = (current % 2 == 1) ? current : current - 1;
        // The bottom goes first so that its removal cannot shift the top's index: with point 4
        // current, 4 is removed and then 3. The test covers a last odd point that has no partner.
        if (top + 1 <= set.point_count())
            set.remove_point(top + 1);
        set.remove_point(top);
    } else {
        set.remove_point(current);
    }
    if (set.selected_point > set.point_count())
        set.selected_point = set.point_count();
    if (set.point_count() == 0)
        set.selected_point = 0;
    return true;
}

std::int32_t nearest_point(const DigitisedPointSet& set, const std::array<double, 3>& p, double& distance) {
    std::int32_t best = 0;
    double best_d = 0.0;
    for (std::int32_t i = 1; i <= set.point_count(); ++i) {
        const auto& q = set.points[static_cast<std::size_t>(i)];
        const double d = std::sqrt((q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]) +
                                   (q[2] - p[2]) * (q[2] - p[2]));
        if (best == 0 || d < best_d) {
            best = i;
            best_d = d;
        }
    }
    // An empty set also gives distance 0, so callers have to test the returned index before they
    // use the distance.
    distance = best_d;
    return best;
}

} // namespace sections
