#pragma once
// The headless parts of a digitising click: choosing one hit of a selection pass,
// turning its depth back into a model position, and decoding the pick names.
//
// Select buffer records: name count, minimum depth, maximum depth (unsigned
// 32-bit depths, 0..2^32-1 over the depth range), then the names.
// Pick names: 1..1000 overlays; 1001..node_count + 1000 graphic items (tree node
// name - 1000); node_count + 1001 the two-point segment; node_count + 2000 + 3k +
// (e - 1) open edge e of facet k; node_count + 2000 + k facet k in the re-pick
// pass; hole x M + j interval j of a snapping drill hole (M its pick stride).
#include "app/scene/SectionState.h"

#include <array>
#include <cstdint>
#include <span>

namespace OpenGL {
struct DrillholeSnapSet;
}

namespace sections {

// How the names of the hit records are weighed (step 4 of the click).
struct HitRules {
    bool every_name = false;       // drill-hole digitising click, or Identify with the digitising window open
    bool surface_names = false;    // not a right click, Surface mode: names from node_count + 2000
    bool last_name = true;         // otherwise take each record's last name
    std::int32_t node_count = 0;
};

struct ChosenHit {
    std::int32_t name = -1;        // -1: no name chosen
    double depth = 1e32;           // 0..1; 1e32 when no record was taken
    bool hit = false;              // a record gave a depth
};

// Depth of a hit record: its minimum depth read as a signed 32-bit value over
// 4294967295, plus 1 when negative.
double hit_depth(std::uint32_t zmin);

// Walks `hits` records of `buffer` in order (a negative count is an overflowed
// pass: no hit). Records that run past the buffer end the walk.
ChosenHit resolve_hits(std::span<const std::uint32_t> buffer, std::int32_t hits, const HitRules& rules);

// Model position of a display position (the display z includes the vertical
// exaggeration); a zero scale or exaggeration gives the world origin's axis.
std::array<double, 3> model_of_display(const std::array<double, 3>& display, const std::array<double, 3>& origin,
                                       double scale, const std::array<double, 3>& offset, double exaggeration);

// The graphic item a pick name names, through the tree node it was drawn under
// (items are named 1000 + tree node); -1 when the name names no item node.
template <class ItemOfNode>
std::int32_t picked_item(std::int32_t name, std::int32_t node_count, ItemOfNode item_of_node) {
    if (name < 1001 || name > node_count + 1000)
        return -1;
    return item_of_node(name - 1000);
}

// A drill-hole interval named by a pick name: hole and interval (from 0) and the
// interval's sample row; false unless the hole takes part in snapping and the
// row lies within the hole's samples (before its last).
struct HolePick {
    std::int32_t hole = 0, interval = 0, row = 0;
};
bool decode_hole_pick(const OpenGL::DrillholeSnapSet& set, std::int32_t name, HolePick& pick);

} // namespace sections
