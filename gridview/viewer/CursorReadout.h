#pragma once
// CursorReadout: the grid value under a press, read from the viewer's working
// grid without interpolation: the cell that holds the map point, one seek and
// one 4-byte read per press (file opened and closed within the call).
//
// Working grid layout: a 512-byte header, then nx x ny little-endian 4-byte
// reals, nx per row; with storage sense I(6) = -2 the first stored row is the
// northernmost, otherwise the southernmost. Values at or below -1e30 are nulls.
#include "gridview/data/ViewerGridState.h"

#include <string>

namespace Tessaly {

enum class ReadoutKind {
    NotAvailable,  // raster formats, a point outside the grid, no working grid: "N/A"
    Null,          // a null cell: "null"
    Value,         // a value: "0.00"
    Failed,        // the file could not be read: the panel keeps its text
};

struct Readout {
    ReadoutKind kind = ReadoutKind::NotAvailable;
    float value = 0.0f;  // the value read (Null and Value)
};

// The readout at map point (x, y) of the grid described by `state`.
Readout read_cursor_value(const ViewerGridState& state, double x, double y);

// The panel text of a readout ("N/A", "null" or the value as "0.00"); empty
// for a failed read.
std::string readout_text(const Readout& readout);

} // namespace Tessaly
