#pragma once
// GRDHST, GRDHST_SUBSET and GRDCUMHST (with their single-precision-header
// twins): 4096-bin histograms of a working grid file over its display range
// RHDR(14)..RHDR(15) and, when the caller leaves that range unset, the choice
// of the range by clipping a percentage PCT of the values from each tail.
// GRDCUMHST also makes the EQUALISATION_TABLE, the histogram-equalised level
// (1 to 4096) of each of the 4096 linear levels of the range.
//
//   routine        nodes                              clipping rule
//   GRDHST         every node                         spike sharing, cuts from bin 2 to 4095
//   GRDHST_SUBSET  a window, at most 513 per axis     spike sharing, cuts from bin 1 to 4096
//   GRDCUMHST      whole grid, at most 513 per axis   widening to at least 1024 bins
//
// Bins: lo and hi are the range in single precision, w = (hi - lo) / 4096, and a
// valid value v (above -1e30) with lo <= v <= hi goes to bin trunc((v - lo) / w)
// + 1, at most 4096, all in single precision. The file is read once per call;
// the passes over narrower ranges bin the values kept from that reading (a
// grid of more than 2^28 sampled nodes, 16384 x 16384, or one whose values
// find no memory, is read again for each pass instead).
#include <cstdint>
#include <string>

#include "numlib/gridfile/GridHeaders.h"

namespace imaging {

// Bins of every histogram and entries of the EQUALISATION_TABLE.
constexpr int32_t kHistogramBins = 4096;

// Statuses (IERR) of the six routines.
constexpr int32_t kHistogramDone = 0;
// Blank name; a raster format (PCI, BIL, BIP); a compressed or byte-reversed
// Geosoft grid or an element size other than 4; a display range whose low end
// is above its high end, is not a number or lies at the dummy (also a grid
// without valid values); for GRDHST_SUBSET a window that is empty, inverted or
// outside the grid, or a header spacing not above 0.
constexpr int32_t kHistogramRefused = -1;
// Fewer than two columns or rows in the grid or the window.
constexpr int32_t kHistogramTooSmall = -2;
// The grid file cannot be opened or read.
constexpr int32_t kHistogramCannotOpen = -3;
// The file disagrees with the header (shorter than its rows, or a Geosoft grid
// of another size or element size).
constexpr int32_t kHistogramFileDisagrees = -4;

// Whether `value` lies within twice the single-precision spacing at |dummy|
// of `dummy` (the smallest normal single when the dummy is 0); the difference
// is taken in double precision.
bool at_dummy(double value, double dummy);

// The window of GRDHST_SUBSET in grid coordinates.
struct HistogramWindow {
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
};

// Sets the number of sampled nodes above which the passes read the file again
// instead of keeping its values (a negative count restores the default, 2^28)
// and returns the previous one. Tests lower it to reach the re-reading passes
// on small grids.
int64_t set_kept_values_limit(int64_t nodes);

// The routines on names already taken from the caller's text. HIST (4096
// counts) and TABLE (4096 levels) are written only on success; RHDR(14) and
// RHDR(15) of `h` receive each range settled on.
int32_t grid_histogram(const std::string& name, const gridfile::GridHeaders& h, float pct, int32_t* hist);
int32_t grid_histogram_subset(const std::string& name, const gridfile::GridHeaders& h, const HistogramWindow& window,
                              float pct, int32_t* hist);
int32_t grid_cumulative_histogram(const std::string& name, const gridfile::GridHeaders& h, float pct, int32_t* hist,
                                  int32_t* table);

} // namespace imaging
