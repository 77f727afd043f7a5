#pragma once
// Growing a digitised facet surface click by click. The surface is one connected
// set of facets of the digitised point set; its open boundary is a ring of points
// chained through their boundary links, and it grows from one open edge, the
// current edge (edge_start -> edge_end). Once facet 1 exists the current edge is
// edge `selected_edge` of facet `selected_face`, run backwards:
//   edge_start = corner(selected_edge mod 3 + 1), edge_end = corner(selected_edge),
// so a new facet (edge_start, edge_end, new corner) winds the same way as its
// neighbour. The facet across edge e of facet k is faces[k][2 + e] (0: open).
#include "app/scene/SectionState.h"

#include <array>
#include <cstdint>

namespace sections {

// Facet normal (B - C) x (A - C) of the model positions; below this length the
// triangle is degenerate.
inline constexpr double kDegenerateNormal = 1e-6;

enum class GrowthResult {
    added,          // a facet was built (and, for a new point, the point added)
    refused,        // the rule's tests failed: nothing changed
    too_close,      // the new point lies within the snap distance of a point: beep
    closed,         // the closing facet filled the last gap: digitising pauses
};

// The first point, in index order, whose distance from `p` rounded to a whole
// number (halves to even) is below `snap_distance`; 0 when none.
std::int32_t snap_point_index(const DigitisedPointSet& set, const std::array<double, 3>& p, double snap_distance);

// Unit normal of facet (a, b, c) with c the corner added last; false when the
// triangle is degenerate.
bool facet_normal(const DigitisedPoint& a, const DigitisedPoint& b, const DigitisedPoint& c,
                  std::array<float, 3>& normal);

// Makes the two-point segment current (right after the second point is added).
void start_two_point_segment(DigitisedPointSet& set);

// Adds `point` (model and display columns) as a new corner on the current edge:
// with two points the first facet (1, 2, 3), with more a facet on the current
// edge. Returns the new point's index in `index` when added.
GrowthResult grow_with_new_point(DigitisedPointSet& set, const DigitisedPoint& point, double snap_distance,
                                 std::int32_t& index);

// Closes a facet from the current edge onto the existing boundary point `p`.
GrowthResult close_onto_point(DigitisedPointSet& set, std::int32_t p);

// What an edge or segment pick name stands for.
struct EdgePick {
    std::int32_t face = 0;   // 0: the two-point segment
    std::int32_t edge = 0;   // 1..3
};
// Decodes a pick name above node_count + 1000 into an open edge (or the
// two-point segment); false when it names no edge of the present surface.
bool decode_edge_pick(const DigitisedPointSet& set, std::int32_t node_count, std::int32_t name, EdgePick& pick);
// Makes the decoded edge current.
void select_edge(DigitisedPointSet& set, const EdgePick& pick);
// Makes the first open edge of facet `face` current; false (nothing changed) when
// the facet does not exist or has no open edge.
bool select_facet(DigitisedPointSet& set, std::int32_t face);
// Facet named in the re-pick pass, or 0 when the name names none.
std::int32_t decode_facet_pick(const DigitisedPointSet& set, std::int32_t node_count, std::int32_t name);

// Removes the last facet, restores its corners' links as they were before it was
// built, and clears the current face and edge and the closed flag.
bool delete_last_facet(DigitisedPointSet& set);

} // namespace sections
