#pragma once
// The MapInfo raster table writer, the reset of an image layer and the locator
// picture of a grid or georeferenced raster.
//
// MapInfo raster table (.tab), text lines ended by CR LF:
//   !table / !version 300 / !charset WindowsLatin1 / " " / Definition Table
//   File "<image>" / Type "RASTER"
//   (x, y) (column, row) Label "Pt n", for the four corners: pixel (0, 0) is the
//   top-left corner (x_min, y_max), (width, height) the bottom-right (x_max, y_min)
//   CoordSys ... / Units "m" or "degree" / optionally two RasterStyle lines
#include <cstdint>
#include <string>

#include <QImage>

#include "common/georef/Module_image_defs_Kestrin.h"

namespace Module_projections {

// Kinds of image: 5 BIL, 6 TIFF, anything else the image file as it is on disk.
inline constexpr std::int32_t kRasterBil = 5;
inline constexpr std::int32_t kRasterTiff = 6;

// Writes "<folder>/<base name>.tab" for the image, complete or not at all.
// Returns false after showing "An error occurred while wrting the tab file
// header: " and the reason; an older table is then left as it was.
bool write_mapinfo_raster_tab(const std::string& image_path, std::int32_t raster_kind, double x_min, double x_max,
                              std::int32_t pixel_width, double y_min, double y_max, std::int32_t pixel_height,
                              const std::string& coord_sys_text, bool raster_style);

// Resets the layer record (its work files deleted first); returns it.
Module_image_defs_Kestrin::ImageDefinition& reset_image_definition(Module_image_defs_Kestrin::ImageDefinition& image);

// Draws one grid or georeferenced raster into `picture`, scaled so that the map
// window fills it less the margin, and gives back the offsets and scale: a map
// point (x, y) lands at ((x - view_x_min) x scale + x_offset,
// (view_y_max - y) x scale + y_offset). The picture's size is its scale size.
void display_grid_image(const std::string& image_file, const std::string& sun_file, int32_t colour_scheme,
                        int32_t& colour_mode, int32_t colour_order, int32_t stretch_mode, const std::string& zone_file,
                        bool keep_bitmap, const std::string& bitmap_file, bool load_as_grid, bool use_window,
                        double& x_min, double& x_max, double& y_min, double& y_max, QImage& picture, float margin,
                        float& x_offset, float& y_offset, float& scale, double& view_x_min, double& view_y_max,
                        int32_t max_cells, int32_t& status);

} // namespace Module_projections
