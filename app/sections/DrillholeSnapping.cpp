/*
 * Places digitised points on drill holes, either for one click or for a whole table of holes.
 * place_on_hole starts from a picked interval and follows the run of matching intervals up or down
 * from it, using interval_matches. generate_intercepts scans the holes in order, adds the outer
 * ends of their matches and keeps a SnapGrid in step with the point set. Both read rows numbered
 * from 1, with the coordinates in columns 1 to 3 and field f in column 4 + f.
 */
#include "app/sections/DrillholeSnapping.h"

#include "app/sections/FacetGrowth.h"
#include "base/BasicNumbers.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace sections {

namespace {

std::array<double, 3> sample(const OpenGL::DrillholeSnapSet& set, std::int32_t row) {
    return {set.point(row, 1), set.point(row, 2), set.point(row, 3)};
}

// An index outside the names gives an empty string; a negative one turns into a huge unsigned
// value and fails the same test.
std::string trimmed_hole_name(const OpenGL::DrillholeSnapSet& set, std::int32_t hole) {
    const auto h = static_cast<std::size_t>(hole);
    return h < set.HoleNames.size() ? base::Trim(set.HoleNames[h]) : std::string();
}

// Buckets of the digitised points on a grid of the snap distance, so that the
// guard against a point too close to an existing one looks at the neighbouring
// cells only. Gives the same answer as snap_point_index (first point in index
// order whose rounded distance is below the snap distance).
class SnapGrid {
public:
    // The margin of 1 allows for rounding: with a snap distance of 5.2 a point 5.4 away rounds to
    // 5 and counts as too close, and a cell of 6.2 still keeps it in a neighbouring cell. A snap
    // distance of 0 gets cell size 1 to avoid dividing by zero.
    SnapGrid(const DigitisedPointSet& points, double snap) : points_(points), cell_(snap > 0.0 ? snap + 1.0 : 1.0) {
        for (std::int32_t i = 1; i <= points.point_count(); ++i)
            insert(i);
    }
    // Reads the coordinates through the reference to the set, so the point has to be added there
    // first.
    void insert(std::int32_t i) {
        const auto& p = points_.points[static_cast<std::size_t>(i)];
        cells_[key(cell_of(p[0]), cell_of(p[1]), cell_of(p[2]))].push_back(i);
    }
    // Call this before the point is cut from the set, as its coordinates are needed to find the
    // cell. Indexes go in ascending order, so the newest point is at the back of its cell.
    void remove_last(std::int32_t i) {
        const auto& p = points_.points[static_cast<std::size_t>(i)];
        auto& v = cells_[key(cell_of(p[0]), cell_of(p[1]), cell_of(p[2]))];
        if (!v.empty() && v.back() == i)
            v.pop_back();
    }
    bool too_close(const std::array<double, 3>& p, double snap) const {
        // Written as a negation so that a NaN snap distance also switches the guard off.
        if (!(snap > 0.0))
            return false;
        // Looks at the 27 cells around the point, which is enough only while snap is no larger
        // than the value the grid was built with.
        const std::int64_t cx = cell_of(p[0]), cy = cell_of(p[1]), cz = cell_of(p[2]);
        for (std::int64_t dx = -1; dx <= 1; ++dx)
            for (std::int64_t dy = -1; dy <= 1; ++dy)
                for (std::int64_t dz = -1; dz <= 1; ++dz) {
                    const auto it = cells_.find(key(cx + dx, cy + dy, cz + dz));
                    if (it == cells_.end())
                        continue;
                    for (std::int32_t i : it->second) {
                        const auto& q = points_.points[static_cast<std::size_t>(i)];
                        const double d = std::sqrt((q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]) +
                                                   (q[2] - p[2]) * (q[2] - p[2]));
                        if (base::Round(d) < snap)
                            return true;
                    }
                }
        return false;
    }

private:
    std::int64_t cell_of(double v) const {
        // floor keeps cells the same size on both sides of zero; truncation would merge the two
        // cells next to it. The clamp keeps the conversion to a 64-bit integer in range, and
        // non-finite coordinates share cell 0.
        const double c = std::floor(v / cell_);
        return std::isfinite(c) ? static_cast<std::int64_t>(std::clamp(c, -1e15, 1e15)) : 0;
    }
    static std::uint64_t key(std::int64_t x, std::int64_t y, std::int64_t z) {
        // Different cells may hash to the same key. That costs a few more distance tests but does
        // not change the answer, because too_close measures each candidate.
        auto mix = [](std::uint64_t h, std::uint64_t v) {
            return h ^ (v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
        };
        return mix(mix(static_cast<std::uint64_t>(x), static_cast<std::uint64_t>(y)), static_cast<std::uint64_t>(z));
    }
    const DigitisedPointSet& points_;
    double cell_;
    std::unordered_map<std::uint64_t, std::vector<std::int32_t>> cells_;
};

} // namespace

// Tests one interval against the chosen field; a field or row out of range does not match. With
// operator 1 and threshold 2.0, a value of exactly 2.0 matches only when strict is false. Category
// codes are compared for equality and ignore strict.
bool interval_matches(const OpenGL::DrillholeSnapSet& set, const DigitisingState& options, std::int32_t row,
                      bool strict) {
    const std::int32_t field = options.snap_field;
    if (field < 1 || field > set.FieldCount || row < 1 || row > set.PointCount)
        return false;
    const double v = set.point(row, 4 + field);
    if (options.snap_field_categories >= 1)
        return v == static_cast<double>(options.snap_value);
    const double t = options.snap_threshold;
    if (options.snap_operator == 1)
        return strict ? v < t : v <= t;
    return strict ? v > t : v >= t;
}

HolePlacement place_on_hole(const OpenGL::DrillholeSnapSet& set, const DigitisingState& options, std::int32_t hole,
                            std::int32_t row, const std::array<double, 3>& picked) {
    HolePlacement out;
    // at() throws for a hole outside the table, and process_digitised_location_paper catches that.
    const auto range = set.HolePointRange.at(static_cast<std::size_t>(hole));
    const std::int32_t first = range[0], last = range[1];
    const std::int32_t action = options.action();
    std::int32_t top = -1;
    // The row's interval runs to the next sample, limited to the hole's last row. At the last row
    // both ends coincide, and t stays at 0.5.
    if (!options.snap_to_field) {
        // On the interval, at the picked coordinate along its longest axis.
        const auto a = sample(set, row), b = sample(set, std::min(row + 1, last));
        const std::array<double, 3> d{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        double t = 0.5;
        if (std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) >= 0.01) {
            std::size_t c = 0;
            if (std::fabs(d[1]) > std::fabs(d[c]))
                c = 1;
            if (std::fabs(d[2]) > std::fabs(d[c]))
                c = 2;
            // Dividing by the longest axis keeps the divisor away from zero once the length test
            // has passed. From z 100 to z 90, a pick at z 96 gives t = 0.4.
            t = (picked[c] - a[c]) / d[c];
        }
        out.point = {a[0] + t * d[0], a[1] + t * d[1], a[2] + t * d[2]};
        out.row = row;
        top = row;
    } else if (action == 2) {
        // Down to the bottom of the run of matching intervals.
        std::int32_t i = row + 1;
        while (i < last && interval_matches(set, options, i, true))
            ++i;
        out.point = sample(set, i);
        out.row = i;
    } else {
        // Up to the top of the run of matching intervals.
        std::int32_t i = row;
        while (i > first && interval_matches(set, options, i, true))
            --i;
        // The loop stops one row above the run, hence the + 1: with rows 4 to 6 matching and row 5
        // picked, i stops at 3 and the top is row 4.
        top = i == first ? first : i + 1;
        out.point = sample(set, top);
        out.row = top;
    }
    if (action == 3) {
        if (options.snap_to_field) {
            // Searches down again from the top just found, so the pair spans the run: top row 4
            // with matches to row 6 gives bottom row 7.
            std::int32_t i = top + 1;
            if (i > last)
                i = last;
            while (i < last && interval_matches(set, options, i, true))
                ++i;
            out.bottom = sample(set, i);
            out.bottom_row = i;
        } else {
            out.bottom = std::array<double, 3>{out.point[0], out.point[1], out.point[2] - options.snap_separation};
            // No table row belongs to a bottom that is only offset by the separation.
            out.bottom_row = -1;
        }
    }
    return out;
}

std::string intercepts_refusal(const DigitisingState& options, const std::string& item_name) {
    if (options.snap_field_position <= 0)
        return "You need to select the field to snap to";
    // Category codes start at 1, so 0 or less means that no value has been chosen.
    if (options.snap_field_categories >= 1 && options.snap_value <= 0)
        return "You need to select the field value";
    if (base::Trim(item_name).empty())
        return "No name has been specified for defining the data";
    return {};
}

std::int32_t generate_intercepts(DigitisedPointSet& points, const OpenGL::DrillholeSnapSet& set,
                                 const DigitisingState& options, double snap_distance,
                                 const std::function<DigitisedPoint(double, double, double)>& make_point) {
    const std::int32_t action = options.action();
    // Row 0 counts towards the size, so 10 points need 11 rows. The raw reads further down rely on
    // this check.
    if (set.PointCount < 0 || set.Points.size() < static_cast<std::size_t>(set.PointCount + 1) *
                                                      static_cast<std::size_t>(set.columns()))
        return 0;  // a table shorter than its count: nothing to read
    SnapGrid grid(points, snap_distance);
    std::int32_t added_total = 0;
    for (std::int32_t h = 1; h <= set.HoleCount; ++h) {
        const auto hi = static_cast<std::size_t>(h);
        if (hi >= set.HolePointRange.size() || hi >= set.HoleCollars.size())
            break;
        if (set.HoleCollars[hi][5] == 0.0)
            continue;
        const std::int32_t first = set.HolePointRange[hi][0], last = set.HolePointRange[hi][1];
        // A hole with a single row has no interval. The other tests keep the row numbers inside
        // the table for the unchecked reads below.
        if (first == last || first < 1 || last > set.PointCount || first > last)
            continue;
        // Top row, then bottom row; 0 can mean none because rows start at 1.
        std::int32_t found[2] = {0, 0};
        // The hole's rows were checked against the table above: read the field
        // straight from the rows.
        const bool usable = options.snap_field >= 1 && options.snap_field <= set.FieldCount;
        const std::size_t columns = static_cast<std::size_t>(set.columns());
        // Points at the field's column in row 0, so a row's value lies row * columns further on.
        // For an unusable field, column 4 is read and matches still returns false.
        const double* values = set.Points.data() + 4 + (usable ? options.snap_field : 0);
        const bool coded = options.snap_field_categories >= 1;
        const double code = static_cast<double>(options.snap_value), t = options.snap_threshold;
        const bool at_most = options.snap_operator == 1;
        auto matches = [&](std::int32_t row) {
            const double v = values[static_cast<std::size_t>(row) * columns];
            // Follows interval_matches with strict false, so a value equal to the threshold
            // counts; a change to either rule has to be made in both.
            return usable && (coded ? v == code : (at_most ? v <= t : v >= t));
        };
        if (action != 2) {
            // The last row only ends an interval, so the search stops one before it. If rows 4, 5
            // and 8 match, the top is row 4 and the bottom row 9, with the gap between them
            // ignored.
            for (std::int32_t j = first; j <= last - 1; ++j)
                if (matches(j)) {
                    found[0] = j;
                    break;
                }
        }
        if (action != 1) {
            for (std::int32_t j = last - 1; j >= first; --j)
                if (matches(j)) {
                    found[1] = j + 1;
                    break;
                }
        }
        int added = 0;
        for (std::int32_t row : found) {
            if (row == 0)
                continue;
            const auto p = sample(set, row);
            // The grid also holds the points added by this run, so a bottom too close to its own
            // top, or to a point from an earlier hole, is left out.
            if (grid.too_close(p, snap_distance))
                continue;
            const std::int32_t i = points.add_point(make_point(p[0], p[1], p[2]));
            points.point_type[static_cast<std::size_t>(i)] = row;
            points.hole_index[static_cast<std::size_t>(i)] = h;
            points.point_name[static_cast<std::size_t>(i)] = trimmed_hole_name(set, h);
            grid.insert(i);
            ++added;
        }
        // Half a pair is taken back, so that pairs stay at odd and even indexes. The grid entry
        // goes first because it is looked up by the point's coordinates.
        if (action == 3 && added == 1) {
            grid.remove_last(points.point_count());
            points.truncate_points(points.point_count() - 1);
            added = 0;
        }
        added_total += added;
    }
    return added_total;
}

} // namespace sections
