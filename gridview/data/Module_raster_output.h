#pragma once
// Georeferenced raster exports of the picture a viewer shows, and the GeoTIFF
// header they share with the GeoTIFF Float32 grid output.
//
// BIL (code 5):  base.bil, three band rows (red, green, blue) per image row,
//                top row first; base.hdr (ESRI BIL header); base.tab (MapInfo).
// GeoTIFF (6):   base.tif, RGB pixels top row first; base.tfw world file.
// BMP/JPG (11):  base.jpg (JPEG), base.j2k (JPEG 2000) or base.bmp (a copy of
//                the rendered bitmap); base.hdr, base.tab and the world file
//                base.<extension>w.
// The rendered bitmap is read by its own header (pixel offset, depth, row
// order). The raster lies on the grid's cells: a pixel centre is a node, so
// the world file and ULXMAP/ULYMAP give the first node (xmin, ymax), the
// GeoTIFF tie point puts (xmin, ymax) at raster (0.5, 0.5) and the .tab ties
// the cell edges to the image's corners. Every file is written complete or
// not at all. GeoTIFF layout: TIFF 6.0 and the GeoTIFF 1.0 key directory
// (little-endian, one uncompressed directory; see write_geotiff_header).
#include <cstdint>
#include <ostream>
#include <string>

namespace Module_raster_output {

// Writes one raster export from the rendered bitmap `source_bitmap`.
// status 0 when every file was written; -1 after a message otherwise ("The
// current image is not valid", or "An error occurred while projecting the
// grid: " and the reason).
void export_raster_image(const std::string& source_bitmap, const std::string& output_file, int32_t format_code,
                         double xmin, double xmax, double dx, int32_t columns, double ymin, double ymax, double dy,
                         int32_t rows, int32_t epsg_code, int32_t& status);

// The little-endian TIFF header and one image directory of an uncompressed
// picture of `columns` x `rows`, written from the stream's current position
// (its first byte): RGB (three 8-bit samples, `float32` false) or one 32-bit
// float sample with GDAL statistics and no-data texts (`float32` true). Strips
// of about 8192 bytes (one row each when the image is smaller); the tie point
// (tie_x, tie_y) at raster (0.5, 0.5); the pixel scale dx, dy; model type
// projected, raster type pixel-is-area, and the projected coordinate system
// `epsg_code` when it is 1 or more. The image rows follow directly, top first.
// Throws std::invalid_argument for an EPSG code above 65535 (a GeoTIFF key is
// an unsigned 16-bit value) and std::overflow_error for an image whose offsets
// pass 32 bits.
void write_geotiff_header(std::ostream& file, bool float32, double tie_x, double tie_y, int32_t columns, int32_t rows,
                          double dx, double dy, int32_t bands, float minimum, float maximum, float mean,
                          float std_dev, float null_value, int32_t epsg_code);

// The texts of the Float32 variant: the GDAL metadata with the statistics,
// and the no-data value with its NUL.
std::string geotiff_metadata_text(float minimum, float maximum, float mean, float std_dev);
std::string geotiff_nodata_text(float null_value);

// The strips of an image of `rows` rows of `row_bytes` bytes.
struct StripLayout {
    int64_t rows_per_strip = 1;
    int64_t strips = 0;
};
StripLayout geotiff_strip_layout(int64_t rows, int64_t row_bytes);

} // namespace Module_raster_output
