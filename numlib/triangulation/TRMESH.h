#pragma once
// The single-precision triangulation family: TRMESH and ADDNOD (exported, see
// quantrel.h) and the bucket step that TRMESH runs before it triangulates.
#include <cstdint>

#include "numlib/triangulation/DelaunayInsertion.h"

namespace triangulation {

// NODE_BUCKET_SORT: the first step of TRMESH. Puts every node into a cell of a
// 32768 x 32768 bucket grid over the nodes' bounding box (cell width GX =
// x extent / 32767, height GY likewise, in single precision), sorts the bucket
// keys (KEYS, IND: work arrays of N), and drops every node that lies closer than
// GX/32 in x and GY/32 in y to an earlier kept node of the same bucket in the
// sorted order; X, Y and W are compacted in their input order and N reduced.
// Then, while nodes 1, 2, 3 are collinear, the nodes are rotated left by one
// place (W with them). MARK (N entries; TRMESH lends LEND) holds the drop marks.
// Returns 0; kCollinearNodes when the x or y extent is 0 (arrays unchanged) or
// no rotation helps (after N rotations the order is back where it was);
// kLocationFailed when a coordinate is not finite (arrays unchanged).
int32_t NODE_BUCKET_SORT(int32_t& n, OneBased<float> x, OneBased<float> y, OneBased<float> w, IndexView keys,
                         IndexView ind, IndexView mark);

} // namespace triangulation
