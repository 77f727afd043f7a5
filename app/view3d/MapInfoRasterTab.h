#pragma once
// The MapInfo table (.tab) that georeferences a raster image: the image's name,
// four control points tying pixel corners to map coordinates, the coordinate
// system and units. Text lines ended by CR LF:
//   !table / !version 300 / !charset WindowsLatin1 / " " / Definition Table
//   File "<base>.<ext>" / Type "RASTER"
//   (x, y) (column, row) Label "Pt n", for the four corners (Pt 1 top left)
//   CoordSys ... / Units "m" or "degree" / optionally the RasterStyle lines
// (MapInfo Professional's raster registration table.)
#include <cstdint>
#include <string>

namespace Module_projections {

// Kinds of image: 5 BIL, 6 TIFF, anything else by the image's extension (JPG, else BMP).
inline constexpr std::int32_t kRasterBil = 5;
inline constexpr std::int32_t kRasterTiff = 6;

// Writes the table named like `image_file` with the extension ".tab". Returns
// false after showing "An error occurred while wrting the tab file header: " and
// the reason.
bool write_mapinfo_raster_tab(const std::string& image_file, std::int32_t kind, double xmin, double xmax,
                              std::int32_t columns, double ymin, double ymax, std::int32_t rows,
                              const std::string& coordsys, bool raster_style);

} // namespace Module_projections
