#pragma once
// The coordinate-system state the grid viewer shares with its coordinate-system
// dialogs, and the least form of those routines: the tables are not built yet
// (the loaded counts stay 0, so the viewer skips the dialogs that need them)
// and the two dialogs say they are not available yet. Module_projections is
// one namespace over two libraries: common/georef holds the .tab writer and
// the locator picture, this half the viewer's coordinate-system state.
// Headless.
#include <cstdint>
#include <string>

namespace Module_projections {

// The extent a Save Grid proposes (GetGridLimits fills it): the output format
// code and EPSG code, then x min, x max, x step, y min, y max, y step.
struct ExportGridExtent {
    int32_t format_code = 0;
    int32_t epsg_code = 0;
    double x_min = 0.0, x_max = 0.0, x_step = 0.0;
    double y_min = 0.0, y_max = 0.0, y_step = 0.0;
};

struct CoordsysState {
    int32_t viewer_epsg_code = 0;       // the viewer's EPSG code (0 none), saved as EPSG_Code
    int32_t epsg_dialog_result = 0;     // "EPSG Codes" cancel flag: 0 cleared, -1 cancelled
    std::string mapinfo_coordsys;       // the MapInfo CoordSys clause; "" until one is defined
    bool mapinfo_transparency = false;  // the .tab raster-style (transparency) flag
    int32_t mapinfo_dialog_result = 0;  // "Define MapInfo Projection" cancel flag: 0 cleared, -1 cancelled
    ExportGridExtent export_grid_extent;
    int32_t epsg_definition_count = 0;     // EPSG definitions loaded
    int32_t mapinfo_projection_count = 0;  // MapInfo projections loaded
};

CoordsysState& coordsys_state();

// The EPSG definitions file: where the EPSG Codes dialog saves it and the
// viewer reads it (the install folder followed by "/QOR_EPSG_definitions.dat").
std::string epsg_definitions_file();

// Builds the datum, ellipsoid, MapInfo projection and unit tables. Least form:
// no table yet, the MapInfo projection count stays 0.
void init_coordinate_systems();

// Reads the binary EPSG definitions file (per table a 32-bit count, then its
// records). Least form: the file's first count is read and no definition is
// kept (the count stays 0); status 0, or -1 after "An error occurred while
// reading the EPSG definitions at stage " + stage + " : " + the reason.
void read_epsg_definitions(const std::string& path, int32_t& status);

} // namespace Module_projections
