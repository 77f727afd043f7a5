#pragma once
// Disk mode of the grid transforms: the same FFT lattice, responses and result
// as the in-memory path, with memory bounded by a budget whatever the grid's
// size. The lattice lives in an unnamed scratch file of complex rows; the
// x transforms run over groups of rows, the y transforms, the filter and the
// inverse y transforms over bands of columns, the inverse x transforms over
// groups of rows again, and the window of the padded grid is written back over
// its rows.
#include <cstdint>

namespace transforms {

struct DiskLattice {
    int64_t nxp = 0, nyp = 0;      // the padded grid (its rows from the north at GRID_ELEMENT_POSITION)
    int64_t nxfft = 0, nyfft = 0;  // the FFT lattice
    int64_t offx = 0, offy = 0;    // padded node (i, j) at lattice row offy + i, column offx + j
    float background = 0.0f;       // lattice value outside the padded window
    int32_t sense = 1;             // storage sense of the padded grid
    int32_t padunit = 0;
};

// Statuses.
constexpr int32_t kDiskScratchFailed = -1;  // the scratch file could not be made, written or read
constexpr int32_t kDiskGridFailed = -2;     // a row of the padded grid could not be read or written
constexpr int32_t kDiskNoPlan = -3;

// Transforms the padded grid in place by the record's filter `ifilt` within
// `budget` bytes of working memory (at least two lattice rows or columns are
// used whatever the budget). `power_written` false when the power file could
// not be written.
int32_t disk_transform(const DiskLattice& l, int32_t ifilt, int64_t budget, bool& power_written);

} // namespace transforms
