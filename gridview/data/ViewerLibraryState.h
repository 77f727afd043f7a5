#pragma once
// What every GridViewer of the library shares (one set per process): the
// ERMapper datum and projection names the ERMapper header carries (read from
// the settings at a control's start-up and written at its shutdown), the
// lattice and statistics a grid export copies from the viewer's working grid
// (GridExportHeader), the text-header buffer the numeric library fills and no
// viewer reads, and the mark of a Save Grid in progress. The EPSG code lives
// with the coordinate-system state (gridview/coordsys). Headless.
#include <array>
#include <cstdint>
#include <string>

namespace Tessaly {

// GRID_CHEADER as GRDRDH fills it: 16 texts of 512 characters.
inline constexpr int kTextHeaderBytes = 16 * 512;

// The lattice and statistics of a grid export: node coordinates (not cell
// corners), spacings and counts of the working grid, its null value and
// statistics rounded to 4 bytes, the fixed null a writer substitutes and the
// XYZ writer's null-skipping choice.
struct GridExportHeader {
    double xmin = 0.0, xmax = 0.0;  // x of the first and last node column
    double ymin = 0.0, ymax = 0.0;  // y of the southern and northern node row
    double dx = 0.0, dy = 0.0;      // column and row spacing
    int32_t nx = 0, ny = 0;         // columns and rows
    float nullValue = 0.0f;         // the grid's null value (GXF and ArcInfo may replace it)
    float zmin = 0.0f, zmax = 0.0f, zmean = 0.0f, zstd = 0.0f;
    float writerNull = 0.0f;        // -99999 GeoTIFF Float32, -1e8 Vulcan/Micromine
    bool skipNulls = false;         // XYZ: null nodes left out
};

struct ViewerLibraryState {
    std::string ermapper_datum;      // "" until set; the details panel offers "WGS84"
    std::string ermapper_projection; // "" until set; the details panel offers "SUTM54"
    GridExportHeader export_header;
    std::array<char, kTextHeaderBytes> text_header{};
    bool save_grid_running = false;  // one Save Grid at a time in the library
};

ViewerLibraryState& viewer_library_state();

} // namespace Tessaly
