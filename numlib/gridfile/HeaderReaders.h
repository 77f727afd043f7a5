#pragma once
// One header reader per grid format family, called by GRDRDH once the format
// is recognised and the records are preset. Each reader opens what it needs
// itself (the grid file, or its companion header), fills the records and returns
// 0, or its own negative status. Files are closed before a reader returns.
#include <cmath>
#include <cstdint>
#include <string>

#include "numlib/gridfile/GridHeaders.h"

namespace gridfile {

// What GRDRDH knows when a reader starts.
struct HeaderSource {
    std::string path;        // the grid file's name, as the caller gave it (trimmed)
    std::string text_path;   // the text file to read: the grid itself, or its
                             // companion ".hdr" (formats 5, 6 and 18); empty for binary
    int32_t terminator = -1; // ISFILEUNIX's answer for text_path (see TextLineFile.h)
    int64_t file_size = 0;   // size of `path` in bytes
    // Found by the format detection from the file's first bytes:
    bool geosoft_record_variant = false; // code 2: big-endian 28-byte records, not a 512-byte header
    std::string probe_id;                // code 13: the file's first four bytes, "DSAA" or "DSBB"
};

// Sets the summary of the values (minimum, maximum, mean and deviation) to the
// dummy: the format stores none, or none that can be trusted.
inline void summary_is_dummy(const GridHeaders& h) {
    h[z_min] = h[dummy_value];
    h[z_max] = h[dummy_value];
    h[z_mean] = h[dummy_value];
    h[z_std_dev] = h[dummy_value];
}

// True when the extents, the spacings and the z multiplier are all finite
// numbers; a reader refuses a header where one is not (NaN or an infinity in a
// stored field, or an extent or spacing that overflows when worked out).
inline bool geometry_is_finite(const GridHeaders& h) {
    for (const RH e : {x_min, x_max, y_min, y_max, x_spacing, y_spacing, z_multiplier})
        if (!std::isfinite(h[e])) return false;
    return true;
}

int32_t read_ermapper_header(const HeaderSource& source, const GridHeaders& h);        // 1
int32_t read_geosoft_header(const HeaderSource& source, const GridHeaders& h);         // 2
int32_t read_gxf_header(const HeaderSource& source, const GridHeaders& h);             // 3
int32_t read_pcidsk_header(const HeaderSource& source, const GridHeaders& h);          // 4
int32_t read_bil_bip_header(const HeaderSource& source, const GridHeaders& h);         // 5, 6
int32_t read_dollar_grid_header(const HeaderSource& source, const GridHeaders& h);     // 7
int32_t read_arcinfo_header(const HeaderSource& source, const GridHeaders& h);         // 9, 18
int32_t read_surfer_header(const HeaderSource& source, const GridHeaders& h);          // 13, 14
int32_t read_elevation_tile_header(const HeaderSource& source, const GridHeaders& h);  // 16, 17, 25
int32_t read_netcdf_header(const HeaderSource& source, const GridHeaders& h);          // 21
int32_t read_zmap_header(const HeaderSource& source, const GridHeaders& h);            // 24
// $$BINARY$$, Geosolutions, Encom, Geopak, Geodass/NST, Vulcan, GMT native, Newmont.
int32_t read_fixed_layout_header(const HeaderSource& source, const GridHeaders& h);    // 8, 10-12, 19, 20, 22, 23

} // namespace gridfile
