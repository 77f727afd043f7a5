#pragma once
// Grid extension: a working grid copied onto a lattice that may be larger (the
// input at a column and row offset inside it), and its dummy nodes replaced by
// values grown from the valid nodes: interior holes always, and with a non-zero
// MODE every other dummy of the lattice too, the margin fading toward a level.
#include <cstdint>
#include <string>

namespace gridproc {

struct ExtendRequest {
    int32_t inunit = 0;          // library handle of the input working grid
    int32_t kx = 1;              // storage sense of the output
    int32_t nx = 0, ny = 0;      // input columns and rows
    double extent[4] = {};       // x min, x max, y min, y max of the input
    double dx = 1.0, dy = 1.0;
    int32_t limit = 0;           // largest pass of the margin fill (MODE != 0), 0 none
    int32_t nxout = 0, nyout = 0;
    int32_t ioff = 0, joff = 0;  // lattice columns west of and rows south of the input
    std::string outname;
    int32_t mode = 0;            // 0: interior holes only
    float median = -1e32f;       // stored as the output header's median
    bool earlier_fill = false;   // the earlier fill (grdext_v1)
    bool want_filled_range = false; // report the range of the filled grid when it is held in memory
};

struct ExtendResult {
    float zmin = 0.0f, zmax = 0.0f; // range of the valid input values (0 when none)
    float fill = 0.0f;              // in: the margin level (below -1e30: the mean); out: the level used
    int32_t nfill = 0;              // increased by the nodes the averaging sweeps fill
    // With want_filled_range and the grid in memory: the range of the valid
    // values of the output (0, 0 when there is none).
    bool filled_range_known = false;
    float filled_min = 0.0f, filled_max = 0.0f;
};

// GRDEXT. Statuses: 0; kNoValidNode (no valid input value, no output);
// kArgumentsRefused (sizes, offsets); kInputShort (the input cannot be read);
// kFirstOutputFailed; kOutputWriteFailed. The output appears only when complete.
int32_t grdext(const ExtendRequest& req, ExtendResult& result);

// GRDEXT_V1: the same placement, header and statuses with the earlier fill.
// FILL always becomes the mean of the valid input values and NFILL restarts at
// 0 when the fill runs. Sweep n visits the rows forward when n is odd and
// backward when even, the columns left to right when n mod 4 is 1 or 2 and
// right to left otherwise, and fills in place every dummy with at least one
// valid edge neighbour and one valid diagonal neighbour by the plain mean of
// its valid eight neighbours; a sweep that fills nothing ends it. At most
// max(NXOUT, NYOUT) sweeps for MODE < 0, else LIMIT (0: max(NXOUT, NYOUT)).
// MODE 0 then puts back the dummies outside the span of valid input nodes of
// each row and column (and the rows without one), taking each filled node so
// undone off NFILL. MODE < 0 first sets every node farther than LIMIT beyond
// the valid input's bounding box to FILL, and afterwards tapers the outer
// LIMIT rows and columns to FILL with raised-cosine weights.
int32_t grdext_v1(const ExtendRequest& req, ExtendResult& result);

} // namespace gridproc
