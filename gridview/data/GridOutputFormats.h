#pragma once
// The Save Grid entries and the ten grid output formats the grid exporter
// writes, row by row as the driver samples them:
//   1 ERMapper          path.ers (text header) + path (4-byte reals, north row first)
//   2 Geosoft Binary    512-byte header + 4-byte reals, south row first
//   3 Geosoft GXF       keyword text, values five to a line, south row first
//   4 Free Format       records (length, data, length): header, then one per row, south first
//   9 ArcInfo           ASCII grid: six header lines, values five to a line, north row first
//  10 XYZ               a header line, then "x y z" per node, south row first
//  12 Surfer V6         "DSBB" 56-byte header + 4-byte reals, blanks 1.70141e38
//  13 Surfer V7         "DSRB" 100-byte header + 8-byte reals, blanks 1.70141e38
//  14 Vulcan/Micromine  592-byte header + 8-byte reals, nulls -1e8
//  16 GeoTIFF Float32   TIFF header + 4-byte reals, north row first, nulls -99999
//  17 Newmont (hidden)  4108-byte header + columns of 4-byte reals, west first, each south to north
// Binary fields are little-endian and packed; text lines end with CR LF and
// numbers use "." whatever the locale. Every output is written to a
// temporary file beside its target and renamed over it once complete
// (ERMapper's two files together), so a failed export leaves no partial file
// and no earlier file lost. Headless.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "gridview/data/ViewerLibraryState.h"

namespace base {
class AtomicFile;
}

namespace Tessaly {

// GridOutputFormat codes.
enum GridOutputFormat : int32_t {
    kERMapper = 1,
    kGeosoftBinary = 2,
    kGeosoftGXF = 3,
    kFreeFormat = 4,
    kBilArcView = 5,
    kGeoTiffRaster = 6,
    kArcInfo = 9,
    kXYZ = 10,
    kBmpJpgArcViewMapInfo = 11,
    kSurferV6 = 12,
    kSurferV7 = 13,
    kVulcanMicromine = 14,
    kGeoTiffFloat32 = 16,
    kNewmont = 17,
};

// One Save Grid entry: its caption, format code, default extension, dialog
// filter, whether the raster exporter writes it and whether it is shown.
struct SaveGridEntry {
    const char* caption;
    int32_t code;
    const char* extension;
    const char* filter;
    bool raster;
    bool visible;
};

// The fourteen entries by menu index 0..13.
const std::array<SaveGridEntry, 14>& save_grid_entries();
// The entry of a format code; nullptr for a code no entry has.
const SaveGridEntry* save_grid_entry_of_code(int32_t code);

// For a code of the table: extension and filter of the code, folder := the
// folder of `name`, and `name` := `name` trimmed + "." + extension. For any
// other code: extension := the extension of `name`, filter unchanged.
void choose_output_grid_file(std::string& name, int32_t code, std::string& folder, std::string& extension,
                             std::string& filter);

// The exponent form of a 4-byte value: 14 characters, "  0.000000E+00" for a
// value not below 0 and " -0.000000E+00" for a negative one.
void format_exponent_form(float value, char out[14]);
std::string exponent_form(float value);

// An open grid output: the data file (and ERMapper's header) being written,
// renamed over their targets by commit().
class GridOutputFile {
public:
    GridOutputFile();
    ~GridOutputFile();
    GridOutputFile(GridOutputFile&&) noexcept;
    GridOutputFile& operator=(GridOutputFile&&) noexcept;

    bool is_open() const { return data_ != nullptr; }
    // Completes the output: every file replaces its target, or none does.
    void commit();

private:
    friend void write_grid_file(GridOutputFile&, const std::string&, int32_t, GridExportHeader&, int32_t,
                                int32_t&);
    friend void write_text_grid_rows(GridOutputFile&, int32_t, const GridExportHeader&, double, int32_t, int32_t,
                                     std::span<float>);
    std::unique_ptr<base::AtomicFile> header_;
    std::unique_ptr<base::AtomicFile> data_;
    std::string base_name_;  // XYZ header line
};

// Creates the output of `code` at `path` (the chosen folder and base name, with
// the format's extension except for ERMapper) and writes its header from
// `header`. status 0; -1 refused (ArcInfo with unequal cell sizes, after "The
// output cell x and y sizes must be identical for ARC output") or failed
// (after "An error occurred while writing the grid header: " and the reason).
// The GXF and ArcInfo writers replace a null value beyond 99999 by -99999 and
// the Vulcan writer sets writerNull to -1e8, in `header`.
void write_grid_file(GridOutputFile& file, const std::string& path, int32_t code, GridExportHeader& header,
                     int32_t epsg_code, int32_t& status);

// Writes one sampled row (the Newmont format: one column) of `code`, with
// `header` as write_grid_file left it: the values zs (changed in place where
// the format substitutes its blank), the row's y (XYZ). Throws
// base::FileError or std::exception when the output cannot take it.
void write_text_grid_rows(GridOutputFile& file, int32_t code, const GridExportHeader& header, double y, int32_t n,
                          int32_t row, std::span<float> zs);

} // namespace Tessaly
