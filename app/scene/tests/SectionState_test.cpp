// The digitised point set: a new point starts off the boundary, without a type,
// hole or name; removing and truncating keep every per-point table in step.
#include "app/scene/SectionState.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using sections::DigitisedPoint;
using sections::DigitisedPointSet;

// Points 1..n at x = 1..n, each named, typed and linked after its index.
DigitisedPointSet numbered(int n) {
    // Point numbers start at 1, so row 0 of each table stands for no point. Each table gets its
    // own offset: point 3 has type 13, hole 23, name P3 and links 33 and 43, and a value that
    // lands in the wrong row or table shows up.
    DigitisedPointSet set;
    for (int i = 1; i <= n; ++i) {
        EXPECT_EQ(set.add_point(DigitisedPoint{static_cast<double>(i), 0, 0, 0, 0, 0}), i);
        set.point_type[static_cast<std::size_t>(i)] = 10 + i;
        set.hole_index[static_cast<std::size_t>(i)] = 20 + i;
        set.point_name[static_cast<std::size_t>(i)] = "P" + std::to_string(i);
        set.boundary_links[static_cast<std::size_t>(i)] = {30 + i, 40 + i};
    }
    return set;
}

// The indices (their x) left in the set, checked against every per-point table.
std::vector<int> left_in(const DigitisedPointSet& set) {
    std::vector<int> out;
    // Counts row 0 too, so a set of four points has five rows.
    const std::size_t rows = set.points.size();
    EXPECT_EQ(set.point_type.size(), rows);
    EXPECT_EQ(set.hole_index.size(), rows);
    EXPECT_EQ(set.point_name.size(), rows);
    EXPECT_EQ(set.boundary_links.size(), rows);
    for (std::size_t r = 1; r < rows; ++r) {
        // x still holds the number the point was given at first, whatever row it has moved to.
        // After point 1 is removed, row 1 must hold x 2, type 12, hole 22, P2 and links 32 and 42.
        const int k = static_cast<int>(set.points[r][0]);
        out.push_back(k);
        EXPECT_EQ(set.point_type[r], 10 + k);
        EXPECT_EQ(set.hole_index[r], 20 + k);
        EXPECT_EQ(set.point_name[r], "P" + std::to_string(k));
        EXPECT_EQ(set.boundary_links[r], (std::array<std::int32_t, 2>{30 + k, 40 + k}));
    }
    return out;
}

TEST(DigitisedPointTable, ANewPointIsOffTheBoundaryWithoutTypeHoleOrName) {
    DigitisedPointSet set;
    EXPECT_EQ(set.point_count(), 0);
    EXPECT_EQ(set.add_point(DigitisedPoint{1, 2, 3, 4, 5, 6}), 1);
    EXPECT_EQ(set.add_point(DigitisedPoint{7, 8, 9, 10, 11, 12}), 2);
    EXPECT_EQ(set.points[2], (DigitisedPoint{7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(set.point_type[2], 0);
    // No hole is -1, while no type and no boundary link are 0.
    EXPECT_EQ(set.hole_index[2], -1);
    EXPECT_EQ(set.point_name[2], "");
    EXPECT_EQ(set.boundary_links[2], (std::array<std::int32_t, 2>{0, 0}));
}

TEST(DigitisedPointTable, RemovingAndTruncatingKeepEveryTableInStep) {
    // Covers both ends, the middle and arguments outside 1 to 4: removal ignores those, and
    // truncation treats a negative count as 0 and a count above the size as no change.
    const struct {
        const char* what;
        void (*edit)(DigitisedPointSet&);
        std::vector<int> left;
    } cases[] = {
        {"remove the first", [](DigitisedPointSet& s) { s.remove_point(1); }, {2, 3, 4}},
        {"remove a middle one", [](DigitisedPointSet& s) { s.remove_point(3); }, {1, 2, 4}},
        {"remove the last", [](DigitisedPointSet& s) { s.remove_point(4); }, {1, 2, 3}},
        {"remove none at 0", [](DigitisedPointSet& s) { s.remove_point(0); }, {1, 2, 3, 4}},
        {"remove none past the end", [](DigitisedPointSet& s) { s.remove_point(5); }, {1, 2, 3, 4}},
        {"keep two", [](DigitisedPointSet& s) { s.truncate_points(2); }, {1, 2}},
        {"keep none", [](DigitisedPointSet& s) { s.truncate_points(0); }, {}},
        {"keep none for a negative count", [](DigitisedPointSet& s) { s.truncate_points(-3); }, {}},
        {"keep all", [](DigitisedPointSet& s) { s.truncate_points(4); }, {1, 2, 3, 4}},
        {"keep more than there are", [](DigitisedPointSet& s) { s.truncate_points(9); }, {1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        // A fresh set for each case, so that one edit cannot affect the next.
        DigitisedPointSet set = numbered(4);
        c.edit(set);
        EXPECT_EQ(left_in(set), c.left) << c.what;
        // The count is tested apart from the rows, because left_in looks only at table sizes and
        // contents.
        EXPECT_EQ(set.point_count(), static_cast<std::int32_t>(c.left.size())) << c.what;
    }
}

} // namespace
