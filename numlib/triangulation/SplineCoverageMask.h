#pragma once
// SPLINE_COVERAGE_MASK: which nodes of the spline gridding's finest lattice lie
// close enough to data to keep their value. It marks the nodes that hold data,
// joins data nodes near one another by straight lines of marked nodes, fills
// short gaps along columns and rows, removes thin stray marks and grows the
// marked region by a quarter of the search distance.
#include <cstdint>
#include <cstdio>

namespace triangulation {

// The mask values.
constexpr int16_t kMaskUncovered = 0;
constexpr int16_t kMaskCovered = 1;

// Fills MASK, one 2-byte value per node of the lattice of NX x NY interior
// nodes and its ghosts ((NX + 2) x (NY + 2), row by row, 0-based), with 1 where
// a node is covered and 0 elsewhere. UNIT is the gridding's data scratch file
// (records of three 4-byte reals x, y, z in output-cell units), rewound and read
// for NPTS records; a point's node is row NINT(y) + 1, column NINT(x) + 1. RX and
// RY are the search distances in columns and rows; either below 1 covers every
// node. FLAG is a mode switch that callers pass as 0 (the only mode). Returns
// false when the data file cannot be read back (the mask is then undefined).
bool SPLINE_COVERAGE_MASK(std::FILE* unit, int16_t* mask, int32_t nx, int32_t ny, int64_t npts, int32_t rx,
                          int32_t ry, int32_t flag);

} // namespace triangulation
