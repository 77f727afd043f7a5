#pragma once
// The stages of the minimum-curvature engine, called by MINC8 in this order:
// MINC_PLAN_BLOCKS (with MINC_SIZE_BLOCKS), MINC_BUCKET_DATA,
// MINC_COARSE_SOLVE and MINC_BLOCK_SOLVE (with MINC_COARSE_TO_BLOCK). A lattice
// too large to solve in one piece is padded by two nodes on every side and cut
// into overlapping blocks; every point is sorted once into the bucket chains of
// the blocks that hold it; the whole area is solved once on a coarse lattice;
// then each block is solved at full resolution from the bicubic interpolation
// of the coarse solution, its first two columns and rows fixed to the solution
// of its left and lower neighbours, and its own part written to the grid
// scratch stream.
//
// MINC_DATA_BUCKETS: records of 16 + 12 U bytes, record n (from 1) at byte
// (n - 1)(16 + 12 U): the next record of the same block (0 ends the chain),
// the number of points in this record, the record's own number twice (4-byte
// integers), then the points as padded X, padded Y and transformed value
// (4-byte reals). Records 1..S T begin the chains of blocks 1..S T (block
// (s, t) is number (t - 1) S + s); later records are appended as buckets fill.
#include <cstdint>
#include <string>

#include "numlib/triangulation/MincRunState.h"

namespace triangulation {

// MINC_SIZE_BLOCKS: one try of the partition S x T with overlap O (from the
// run state): block sizes CB, RB, coarsening R, coarse size BC x AC and bucket
// capacity U; the try succeeds when the arrays of one block, the coarse
// lattice, the edges and the masking step's storage fit the memory budget
// (their codes -1001 .. -1006 in that order otherwise), and the arrays that
// live on (point buffer, coarse values, edges, block values) are then
// allocated (a real allocation failure gives the same codes).
int32_t minc_size_blocks(MincRunState& st);

// MINC_PLAN_BLOCKS: one block first; then more sections or tiers (splitting
// the longer block side) while a block side has at least 512 nodes, until a
// try succeeds. 0, or the last try's code.
int32_t minc_plan_blocks(MincRunState& st);

// MINC_BUCKET_DATA: reads the point file once and sorts every accepted point
// (within two cells below and six above the padded lattice) into the buckets
// of its home block and of the neighbours whose overlap holds it; sets NDATA,
// MIN, MAX and NREC. The frame offsets XOFF, YOFF are the working lattice's.
// 0, or kMincNoFlags (-1002) when no point was accepted.
int32_t minc_bucket_data(MincRunState& st, double xoff, double yoff, int32_t zchan, int32_t vmode);

// MINC_COARSE_SOLVE: every bucketed point on the coarse lattice (one node
// every R padded nodes), constraints, filling and relaxation. 0, kMincNoPoints
// (-1003) or kMincEmptyLattice (-1010).
int32_t minc_coarse_solve(MincRunState& st);

// MINC_COARSE_TO_BLOCK: the block values of the block at padded offsets XB, YB
// from the coarse solution by bicubic (Catmull-Rom) interpolation. 0, or
// kMincNoEdges (-1005) / kMincNoProbe (-1006) when the coarse lattice does not
// reach three nodes beyond the block in x / y.
int32_t minc_coarse_to_block(MincRunState& st, int32_t xb, int32_t yb);

// MINC_BLOCK_SOLVE: every block, tier by tier and section by section, solved
// and written to the grid scratch stream, its data nodes marked in the mask
// stream; one result line per block in the log.
int32_t minc_block_solve(MincRunState& st);

// The heading and the result line that each block writes to the log.
inline constexpr const char* kMincBlockHeading = " tier  sect      init err       end err    #iterations";
std::string minc_block_result_line(int32_t tier, int32_t section, float e0, float e, int32_t iter, float omega,
                                   int32_t code);

// The catmull-rom cubic (cubic convolution, a = -0.5) through p0..p3 at u,
// between p1 (u = 0) and p2 (u = 1).
inline float minc_cubic(float p0, float p1, float p2, float p3, float u) {
    const float a3 = 1.5f * (p1 - p2) + 0.5f * (p3 - p0);
    const float a2 = p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3;
    const float a1 = 0.5f * (p2 - p0);
    return ((a3 * u + a2) * u + a1) * u + p1;
}

} // namespace triangulation
