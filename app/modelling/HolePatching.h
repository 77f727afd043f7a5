#pragma once
// Hole patching: follows the open edges of a facet body's edge list into boundary
// loops and fills each loop with a fan of triangles from its first end vertex,
// turned against the loop's direction (so the patch faces the way the faces
// around the hole do).
//
// The loops are followed as the edge list lays them out: from an open row e the
// scan runs over the rows after e, taking each open row of the same body that
// starts where the loop stands, until the loop returns to its start; a scan that
// ends without closing the loop is repeated, and when the scans of all holes
// together exceed the row count less one, the patching fails. The facet-body
// processor lists each loop's rows head to tail, so a loop closes in one scan. The
// scan finds the next row through a per-vertex index of the open rows, so a scan
// costs the rows it takes, not the whole list.
#include <cstdint>
#include <vector>

#include "app/modelling/FacetBodyProcessor.h"

namespace modelling {

struct HolePatches {
    bool failed = false;                  // the loops could not be closed
    std::int32_t holes = 0;
    std::vector<std::int32_t> triangles;  // three vertex numbers per patch triangle
    std::int32_t triangle_count = 0;
};

// Patches the holes of rows 0..edge_count-1 of `edges` (fields as the facet-body
// processor fills them). Closed loops' rows are marked no longer open (their
// second-face field set to their body).
HolePatches patch_holes(EdgeTable& edges, std::int32_t edge_count);

} // namespace modelling
