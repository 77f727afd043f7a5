#pragma once
// Image-layer work routines: the TIFF and GeoTIFF registration reader with the
// float GeoTIFF conversion to a working grid, the georeference (.egb) reader, the
// raster loader, colour zone tables, working grids with their histogram and
// equalisation table, and the deletion of work files.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <QImage>

#include "common/georef/RasterRegistration.h"

namespace Module_image_utils {

using Module_image_defs_Kestrin::Baseline;
using Module_image_defs_Kestrin::GeoreferenceEntries;
using Module_image_defs_Kestrin::GeoTiffFindings;
using Module_image_defs_Kestrin::IntHeader;
using Module_image_defs_Kestrin::RealHeader;
using Module_image_defs_Kestrin::RasterRegistration;

inline constexpr int kLevels = 4096;
// EQUALISATION_TABLE and histograms: entries 1..4096 (index 0 unused).
using LevelTable = std::array<int32_t, kLevels + 1>;

// ---- TIFF and GeoTIFF registration (and conversion in mode 1) ------------------------

// How the float conversion treats a TIFF without a GDAL_NODATA tag.
struct GeoTiffOptions {
    // The main program blanks -32767 then; the grid viewer keeps what the GDAL
    // metadata gave (or no no-data at all).
    bool main_program_no_data_default = true;
};

// Reads the TIFF's header, first directory and GeoTIFF tags (mode 0), and in mode
// 1 also writes the section transform file of a three-tiepoint TIFF and converts
// the raster into `output_file`: a working grid for 32-bit float samples, else a
// BMP. `registration` keeps what the caller passed until the tags change it.
// status 0 success; -1 not a TIFF this reader takes, or any failure (after a
// message box with the failure's description for a damaged file).
void read_geotiff_registration(int32_t mode, const std::string& tiff_file, GeoTiffFindings& findings,
                               RasterRegistration& registration, const std::string& output_file,
                               int32_t& status, const GeoTiffOptions& options = {});

// Forgets the last scan for GDAL metadata (the reader remembers it for the next
// reading of the same unchanged file).
void reset_geotiff_scan_memo();

// ---- georeference files ----------------------------------------------------------------------

// Reads a georeference file (.egb) in its corner, vertex or two-corner form; a
// vertex list of three or more vertices is thinned into `baseline` and written
// as "<name>_baseline.dat" beside the file. status 0 or -1.
void read_georeference_file(const std::string& georeference_file, GeoreferenceEntries& entries,
                            Baseline& baseline, int32_t& status);

// ---- raster loading ----------------------------------------------------------------------------

struct RasterPicture {
    int32_t bands = 0;           // 3 RGB, 4 RGBA, 1 palette or grey; unchanged for others
    int32_t bits_per_pixel = 0;
    int32_t colours_used = 0;    // palette colours; 0 without a palette
    std::vector<uint32_t> palette;  // 0xAARRGGBB, colours_used entries
    QImage picture;              // null on failure
};

// Loads a raster picture, optionally cropped to the window (x1 west, x2 east, y1
// south, y2 north) and saved as a BMP. `registration` holds the raster's
// registration as raster_dimensions gave it and comes back cropped; `width` and
// `height` those of the (cropped) bitmap. status 0 or -1. `known_tiff`: the
// caller has read the file's TIFF header and directory, and the picture is read
// as that TIFF (the image library is not asked which format it is: it would try
// a TIFF-signature file as a camera raw first, a large decoder made per file,
// and could give another picture than the directory the registration came from).
void load_raster_image(const std::string& raster_file, bool save_bitmap, const std::string& bitmap_file,
                       bool crop, double x1, double x2, double y1, double y2, RasterRegistration& registration,
                       RasterPicture& result, int32_t& width, int32_t& height, int16_t& status,
                       bool known_tiff = false);

// Rescales a raster file to width x height pixels (bicubic) and saves it as
// `target` in the source's own format; at the source's own size the file is
// copied to `target` (nothing is done when `target` is the source). The target
// is written under a temporary name and renamed: it is whole or left as it was.
// A picture the image library reads only in part (it reports it damaged) is
// refused. A rescaled GeoTIFF keeps its georeferencing made to cover the same
// ground: pixel sizes scaled by the ratio of the sizes.
// status 0 done; -1 not done (a file of no known format says nothing, any
// other failure shows its message).
void rescale_raster_file(const std::string& source, const std::string& target, int32_t width, int32_t height,
                         int32_t& status);

// ---- colour zone tables ------------------------------------------------------------------------

// Reads a zone table (.zon), a colour scale or palette (.awc) or a binary
// histogram file into the equalisation table, the histogram and a display range.
void read_colour_zone_table(const std::string& path, LevelTable& equalisation_table, LevelTable& histogram,
                            float& display_low, float& display_high, int32_t& read_status);

// ---- working grids, histograms, equalisation ---------------------------------------------------

// Makes a new working grid (a "~QR" temporary name) of the window of any grid the
// numeric library reads (a data raster: the whole TIFF) and completes its header
// and statistics. `work_file` may name the caller's previous working grid, which
// is deleted only when this run made it. status 0, or the failing call's.
void read_grid_file(const std::string& file_name, std::string& work_file, IntHeader& int_header,
                    RealHeader& real_header, double x1, double x2, int32_t x_step, double y1, double y2,
                    int32_t y_step, int32_t& status, const GeoTiffOptions& options = {});

// The working grid's 4096-bin histogram over its display range and the table
// that equalises it. status: GRDHST's.
void grid_histogram(const std::string& work_grid, IntHeader& int_header, RealHeader& real_header, float clip_percentage,
                    LevelTable& histogram, LevelTable& equalisation_table, float& level_width, int32_t& status);

// The equalisation table of a histogram over low..high (bin 1 is cleared first).
void build_equalisation_table(double low, double high, LevelTable& histogram, LevelTable& equalisation_table);

// Deletes two work files, each only when its name begins with "~" and this run
// made it, and blanks both names.
void delete_temp_file_pair(std::string& first, std::string& second);

} // namespace Module_image_utils
