#pragma once
// The blanking mask of the minimum-curvature engine: after the solve, every
// node of the grid scratch stream that lies too far from the data is set to
// the caller's dummy value. The engine calls minc_mask_grid() once, after it
// has shifted the grid values back, when the search radius L exceeds one cell.
//
// The mask lattice (MC x MR = NXR + 2L x NYR + 2L nodes) is kept in the mask
// scratch stream: MR rows of MC 4-byte integers, row r (1-based) at byte
// 4 (r - 1) MC, working node (i, j) at mask node (i + L, j + L); the border of
// L rows and columns holds no data and keeps the windows inside the stream.
// Flags: 0 empty, 1 data (written by the block stage), 2 within reach of data
// (written by minc_fill_mask). The passes stream the mask row by row:
//   1. isolated data nodes are removed (minc_remove_isolated);
//   2. empty nodes within reach of data are filled (minc_fill_mask);
//   3. the filled mask is trimmed to the outline of the data (minc_trim_to_outline);
//   4. every grid node whose flag is 0 becomes the dummy (minc_blank_grid).
// The grid scratch stream has NYR rows of NXR 4-byte reals in the same row order.
#include <cstdint>
#include <string>
#include <vector>

#include "numlib/triangulation/MincRunState.h"

namespace triangulation {

// Work storage of the two sliding-window passes.
struct MincMaskWork {
    std::vector<int32_t> sums; // MC column sums of the W rows in the ring
    std::vector<int32_t> ring; // W rows of MC flags, the last W rows read
    std::vector<int32_t> row;  // the centre row being tested

    // Sizes the storage for the mask lattice of `st`; throws std::bad_alloc.
    void size_for(const MincRunState& st);
};

// MINC_MASK_GRID: the four passes with fill threshold K (the engine passes 1).
// 0, or kMincNoMaskStorage when the work storage cannot be had.
int32_t minc_mask_grid(MincRunState& st, int32_t k);

// MINC_REMOVE_ISOLATED: a data node that is the only flagged node of its W x W
// window (W = 2L + 1) becomes 0; when any was removed, the count goes to the
// log (" num isolated data  removed: "). Every test sees the mask as it stood
// when the pass began; the border rows and columns are never changed.
// Returns the number removed.
int64_t minc_remove_isolated(MincRunState& st, MincMaskWork& work);

// MINC_FILL_MASK: an empty node whose W x W window sums to at least K (K held
// to 1..W x W) becomes 2. Returns the number filled.
int64_t minc_fill_mask(MincRunState& st, int32_t k, MincMaskWork& work);

// MINC_TRIM_TO_OUTLINE: clears every flag outside the outline of the data
// nodes (flag 1): the row and column extents of the data widened by their
// 3 x 3 neighbourhoods, concavities bridged where a circle of radius L cells
// reaches across them, gaps wider than L left open.
void minc_trim_to_outline(MincRunState& st);

// MINC_BLANK_GRID: every grid node whose mask flag is 0 takes the dummy;
// rows without such a node are not rewritten.
void minc_blank_grid(MincRunState& st);

// MINC_WRITE_MASK: the mask stream as a Geosoft grid of 4-byte signed
// integers named `name` (an inspection aid; the engine does not call it).
void minc_write_mask(MincRunState& st, const std::string& name);

// MINC_WRITE_ARRAY: NE x NV 4-byte reals on the mask lattice's spacing as a
// Geosoft grid, its first node IOFF, JOFF cells west and south of working
// node (1, 1) (an inspection aid; the engine does not call it).
void minc_write_array(const MincRunState& st, const std::string& name, int32_t ioff, int32_t joff, int32_t ne,
                      int32_t nv, const float* array);

} // namespace triangulation
