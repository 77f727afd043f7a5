#pragma once
// GRDRDG: conversion of a grid file of any convertible format into a working
// grid (Geosoft binary grid of 4-byte reals, northern row first, z base 0,
// multiplier 1, dummies -1e32), over a window in map coordinates and thinned by
// whole column and row steps, with the statistics of the nodes written.
//
// The source is read one stored line (row or column, in file order) at a time
// by the binary or text line readers; rows go to the output as they come,
// columns are gathered in memory and transposed tile by tile before one write.
// The output is written under a temporary name and renamed over OUTFILE only
// when complete, so a failed conversion leaves no partial output behind.
#include <cstdint>
#include <optional>
#include <string>

#include "numlib/gridfile/GridHeaders.h"

namespace gridfile {

// Statuses of GRDRDG (text sources add their own, TextLineReaders.h; a binary
// read failure is kBinaryLineReadFailed, BinaryLineDecoding.h).
namespace grdrdg_status {
constexpr int32_t kConverted = 0;
// Blank source name; a raster image (PCI, BIL, BIP); a window that covers no
// node of the grid; a buffer that cannot be allocated; no ER Mapper data file.
constexpr int32_t kRefused = -1;
// A format code that cannot be converted (0, 15, above 25; Surfer V6 with an
// element size below 1; a storage sense other than +-1 to +-4).
constexpr int32_t kFormatNotConvertible = -11;
// The output cannot be created, written or put in place.
constexpr int32_t kOutputUnwritable = -12;
// The header declares more nodes than the file can hold: a binary stored line
// takes its values times the element size (with its markers), a text value at
// least one character (fewer only through a format's repeat codes). Refused
// before any buffer is taken or any line read.
constexpr int32_t kGridLargerThanFile = -13;
// A compressed Geosoft grid could not be expanded.
constexpr int32_t kExpansionFailed = -10001;
// The expanded copy of a compressed grid cannot be opened.
constexpr int32_t kExpandedUnreadable = -10002;
// The current folder cannot be told (compressed source).
constexpr int32_t kNoCurrentFolder = -10900;
// No temporary name in the current folder nor in the temporary folder (TEMP,
// else TMPDIR, else /tmp).
constexpr int32_t kNoTempName = -10902;
} // namespace grdrdg_status

// The window and steps of a conversion, as the caller passes them; on return
// from a whole-grid conversion (a step below 1) they hold the grid's extent
// and steps 1, 1.
struct ConversionWindow {
    double x1 = 0.0; // western edge, map units
    double x2 = 0.0; // eastern edge
    int32_t xinc = 0; // column step (below 1: whole grid)
    double y1 = 0.0; // southern edge
    double y2 = 0.0; // northern edge
    int32_t yinc = 0; // row step (below 1: whole grid)
};

// The columns and rows of the source that a window selects (1-based, rows
// counted from the south), or kRefused when it covers none.
struct WindowSelection {
    int32_t i1 = 1, i2 = 1, j1 = 1, j2 = 1;
    int32_t xinc = 1, yinc = 1;
    int32_t ncols = 1, nrows = 1;
};

// Selects the nodes of the window: 0 and `selection` filled, or kRefused.
int32_t select_window(const GridHeaders& h, const ConversionWindow& window, WindowSelection& selection);

// The data file of the ER Mapper header `name`: the name without its
// extension, then that name with ".erm", then with ".dat"; nothing when none is
// a file.
std::optional<std::string> er_mapper_data_file(const std::string& name);

// The work done by the conversions of this process since the last reset, so
// that a test can bound what a refused file costs by the work done.
struct ConversionWork {
    int64_t value_bytes = 0; // bytes of value buffers taken: row blocks, stored lines, the column grid
    int64_t lines_read = 0;  // stored lines read from sources
};
ConversionWork conversion_work();
void reset_conversion_work();

// Converts `infile` (described by `h` as the header reader filled it) into the
// working grid `outfile`; fills the output fields of `h` and, for a whole-grid
// conversion, `window`. Returns a status of grdrdg_status or of the line readers.
int32_t convert_to_working_grid(const std::string& infile, const std::string& outfile, const GridHeaders& h,
                                ConversionWindow& window);

} // namespace gridfile
