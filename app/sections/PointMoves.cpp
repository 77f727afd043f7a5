/*
 * Moves the selected digitised point in model coordinates and refreshes its display coordinates
 * through a callback. A point without a hole is shifted along an axis, while a point on a hole
 * travels by depth along the line through the hole's samples. Points, holes and samples are
 * numbered from 1. For a point on a hole, point_type stores the sample that starts its segment,
 * and each move reads it, then updates it for the next one.
 */
#include "app/sections/PointMoves.h"

#include "app/sections/DrillholeSnapping.h"

#include <cmath>

namespace sections {

namespace {

double distance(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

std::array<double, 3> model_of(const DigitisedPoint& p) { return {p[0], p[1], p[2]}; }

// Model columns 0 to 2 and display columns 3 to 5 must change together, so the moves write a point
// only through here.
void set_model(DigitisedPoint& p, const std::array<double, 3>& m, const DisplayOf& display) {
    p[0] = m[0];
    p[1] = m[1];
    p[2] = m[2];
    const auto d = display(m[0], m[1], m[2]);
    p[3] = d[0];
    p[4] = d[1];
    p[5] = d[2];
}

bool numeric_condition(const OpenGL::DrillholeSnapSet& holes, const DigitisingState& options, std::int32_t row) {
    return interval_matches(holes, options, row, false);
}

// Columns 1 to 3 hold the position and column 4 the depth, so snapping field 1 is column 5.
double code_of(const OpenGL::DrillholeSnapSet& holes, const DigitisingState& options, std::int32_t row) {
    return holes.point(row, 4 + options.snap_field);
}

} // namespace

// The checks come before the point is fetched, as selected_point indexes the array directly. The
// shift is v times step, so v -1 with step 5 subtracts 5.
MoveResult move_current_point_xy(DigitisedPointSet& set, int axis, int v, double step, const DisplayOf& display) {
    const std::int32_t c = set.selected_point;
    if (c < 1 || c > set.point_count() || v == 0 || axis < 0 || axis > 1)
        return MoveResult::none;
    auto& p = set.points[static_cast<std::size_t>(c)];
    auto m = model_of(p);
    m[static_cast<std::size_t>(axis)] += v * step;
    set_model(p, m, display);
    return MoveResult::moved;
}

// Going up finds the start of the run that contains sample c - 1; going down finds the first
// sample after c that leaves the run. With codes A A B B C C on samples 1 to 6, going up from 4
// gives 3, up from 3 gives 1, and down from 1 gives 3. The downward result stops at last - 1, so
// it always has a sample after it. For a numeric field the run is the stretch where the condition
// holds.
std::int32_t break_sample(const OpenGL::DrillholeSnapSet& holes, const DigitisingState& options, std::int32_t first,
                          std::int32_t last, std::int32_t c, int v) {
    const bool coded = options.snap_field_categories >= 1;
    if (v < 0) {
        if (c <= first)
            return first;
        std::int32_t l = c - 1;
        const double ref = code_of(holes, options, c - 1);
        while (l > first && (coded ? code_of(holes, options, l - 1) == ref : numeric_condition(holes, options, l - 1)))
            --l;
        return l;
    }
    if (c >= last - 1)
        return last - 1;
    std::int32_t l = c + 1;
    const double ref = code_of(holes, options, c);
    while (l < last - 1 && (coded ? code_of(holes, options, l) == ref : numeric_condition(holes, options, l)))
        ++l;
    return l;
}

MoveResult move_current_point_z(DigitisedPointSet& set, const OpenGL::DrillholeSnapSet& holes,
                                const DigitisingState& options, const ZMoveOptions& how, int v,
                                const DisplayOf& display) {
    const std::int32_t cur = set.selected_point;
    if (cur < 1 || cur > set.point_count() || v == 0)
        return MoveResult::none;
    auto& p = set.points[static_cast<std::size_t>(cur)];
    const std::int32_t hole = set.hole_index[static_cast<std::size_t>(cur)];
    if (hole < 1) {
        auto m = model_of(p);
        // Z grows upwards, so v 1 with step 10 lowers the point by 10.
        m[2] -= v * how.step;
        set_model(p, m, display);
        return MoveResult::moved;
    }
    if (hole > holes.HoleCount || static_cast<std::size_t>(hole) >= holes.HolePointRange.size())
        return MoveResult::invalid_hole;
    const std::int32_t first = holes.HolePointRange[static_cast<std::size_t>(hole)][0];
    const std::int32_t last = holes.HolePointRange[static_cast<std::size_t>(hole)][1];
    // At least two samples are needed to form a segment.
    if (first < 1 || last > holes.PointCount || last - first < 1)
        return MoveResult::none;
    auto S = [&](std::int32_t k) {
        return std::array<double, 3>{holes.point(k, 1), holes.point(k, 2), holes.point(k, 3)};
    };
    auto D = [&](std::int32_t k) { return holes.point(k, 4); };
    std::int32_t& type = set.point_type[static_cast<std::size_t>(cur)];

    // Keeps c within first to last - 1 so that c + 1 exists. For samples 5 to 9, a stored 0
    // becomes 5 and a stored 9 becomes 8.
    std::int32_t c = type < first ? first : (type >= last ? last - 1 : type);
    // Depth of the point: the depth of sample c plus the straight distance from it. At depth 20
    // and 3 units away this is 23.
    double d = distance(model_of(p), S(c)) + D(c);
    // A point beyond the hole's end is first put on the last sample. For a downward step that is
    // the whole move; an upward one starts from there.
    if (d > D(last)) {
        set_model(p, S(last), display);
        type = last - 1;
        c = last - 1;
        if (v == 1)
            return MoveResult::moved;
        d = distance(model_of(p), S(c)) + D(c);
    }
    if (d < D(first)) {
        set_model(p, S(first), display);
        type = first;
        c = first;
        if (v == -1)
            return MoveResult::moved;
        d = distance(model_of(p), S(c)) + D(c);
    }

    double m = 0.0;
    std::int32_t l = c;
    if (how.to_break && options.snap_field > 0 && options.snap_field <= holes.FieldCount) {
        l = break_sample(holes, options, first, last, c, v);
        m = D(l);
    } else if (v < 0) {
        m = d - how.step;
        // Stays in the segment if the target still lies in it, else walks back to a sample no
        // deeper than the target. With depths 0, 10, 20, 30, a point at 23 and step 10, the target
        // 13 is found from sample 2.
        if (!(D(c) <= m && m <= D(c + 1))) {
            l = c;
            while (l > first && !(D(l) <= m))
                --l;
        }
    } else {
        m = d + how.step;
        if (!(m <= D(c + 1))) {
            l = c + 1;
            while (l < last - 1 && !(m <= D(l + 1)))
                ++l;
            // Needed when c was already last - 1, because l then starts at last, which has no
            // following sample.
            if (l > last - 1)
                l = last - 1;
        }
    }

    // Odd points are tops and even points the bottoms that follow them. Only a move towards the
    // partner is checked, and reaching it exactly is refused too: a top at 23 with its bottom 7
    // away cannot go to 30 or deeper.
    if (how.paired) {
        const bool top = cur % 2 == 1;
        if (top && v > 0 && cur + 1 <= set.point_count()) {
            const double partner = d + distance(model_of(set.points[static_cast<std::size_t>(cur + 1)]), model_of(p));
            if (m >= partner)
                return MoveResult::refused;
        } else if (!top && v < 0) {
            const double partner = d - distance(model_of(p), model_of(set.points[static_cast<std::size_t>(cur - 1)]));
            if (m <= partner)
                return MoveResult::refused;
        }
    }

    if (m < D(first)) {
        set_model(p, S(first), display);
        type = first;
    } else if (m > D(last)) {
        set_model(p, S(last), display);
        type = last - 1;
    } else {
        // Places the point by its share of the segment: depth 13 between 10 and 20 gives 0.3. Two
        // samples at the same depth give 0, which avoids a division by zero.
        const double span = D(l + 1) - D(l);
        const double f = span > 0.0 ? (m - D(l)) / span : 0.0;
        const auto a = S(l), b = S(l + 1);
        set_model(p, {a[0] + f * (b[0] - a[0]), a[1] + f * (b[1] - a[1]), a[2] + f * (b[2] - a[2])}, display);
        type = l;
    }
    return MoveResult::moved;
}

} // namespace sections
