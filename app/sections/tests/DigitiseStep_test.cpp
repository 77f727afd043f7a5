// Choosing one hit of a selection pass, the depth of a hit record and the model
// position of an unprojected hit.
#include "app/sections/DigitiseStep.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(DigitiseStepTest, HitDepthsReadTheMinimumAsASignedValue) {
    EXPECT_DOUBLE_EQ(sections::hit_depth(0), 0.0);
    EXPECT_DOUBLE_EQ(sections::hit_depth(0x7FFFFFFFu), 2147483647.0 / 4294967295.0);
    EXPECT_NEAR(sections::hit_depth(0xFFFFFFFFu), 1.0 - 1.0 / 4294967295.0, 1e-12);
    EXPECT_NEAR(sections::hit_depth(0x80000000u), 0.5, 1e-9);
}

TEST(DigitiseStepTest, RecordsAreWeighedByDepthAndByTheRulesOfTheClick) {
    const std::int32_t nodes = 10;
    // Records: (names, zmin): a far item, a near overlay and item at equal depth, an edge name.
    const std::vector<std::uint32_t> buffer = {
        1, 0x70000000u, 0, 1003,              // item 3, far
        2, 0x20000000u, 0, 6, 1005,           // overlay 6 then item 5, near
        1, 0x20000000u, 0, 1007,              // equal depth: the first wins
        1, 0x30000000u, 0, 2000 + nodes + 7,  // an edge, farther
    };
    sections::HitRules rules;
    rules.node_count = nodes;
    auto hit = sections::resolve_hits(buffer, 4, rules);
    EXPECT_TRUE(hit.hit);
    EXPECT_EQ(hit.name, 1005);
    EXPECT_NEAR(hit.depth, sections::hit_depth(0x20000000u), 1e-15);
    // Surface mode, left click: edge names win over the last name of nearer records?
    // No: depth decides first; the nearest record gives its last name.
    rules.surface_names = true;
    hit = sections::resolve_hits(buffer, 4, rules);
    EXPECT_EQ(hit.name, 1005);
    // Drill-hole clicks take every name of the nearest record, the last one winning.
    rules = {};
    rules.every_name = true;
    rules.last_name = false;
    hit = sections::resolve_hits(buffer, 4, rules);
    EXPECT_EQ(hit.name, 1005);
    // An overflowed pass (negative count) and a record running past the buffer.
    EXPECT_FALSE(sections::resolve_hits(buffer, -1, {}).hit);
    const std::vector<std::uint32_t> cut = {5, 0, 0, 1};
    EXPECT_FALSE(sections::resolve_hits(cut, 1, {}).hit);
}

TEST(DigitiseStepTest, ModelPositionsUndoTheWorldDisplayTransform) {
    const auto m = sections::model_of_display({10, 20, 60}, {1000, 2000, 0}, 0.5, {1, 2, 3}, 2.0);
    EXPECT_DOUBLE_EQ(m[0], (10 + 1) / 0.5 + 1000);
    EXPECT_DOUBLE_EQ(m[1], (20 + 2) / 0.5 + 2000);
    EXPECT_DOUBLE_EQ(m[2], (60 / 2.0 + 3) / 0.5);
    const auto flat = sections::model_of_display({10, 20, 60}, {1, 2, 3}, 0.0, {0, 0, 0}, 0.0);
    EXPECT_EQ(flat, (std::array<double, 3>{1, 2, 3}));
}

} // namespace
