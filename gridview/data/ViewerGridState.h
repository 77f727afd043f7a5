#pragma once
// ViewerGridState: one GridViewer's record of the file it shows. The header
// arrays describe the source file after `gridfile` is set and the decimated
// working grid after LoadGrid has made it (positions 1-based as the numeric
// library numbers them: I(k) is int_header[k - 1], R(k) is real_header[k - 1]).
// Headless: the view side reads it, the data side (gridfile, LoadGrid,
// ClearGrid) writes it.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

class QImage;

namespace Tessaly {

// The whole rendered bitmap, as LoadGraphicDC hands it over: the BMP file
// mapped read-only, its pixel rows seen in place (never copied whole). A
// surface over a missing or unreadable file exists but holds no picture
// (valid() false), as the device context of a picture that did not load.
class BitmapSurface {
public:
    virtual ~BitmapSurface() = default;
    virtual bool valid() const = 0;
    virtual int32_t width() const = 0;   // pixels
    virtual int32_t height() const = 0;  // pixels
    // The picture as a QImage over the mapped rows, top row first in the
    // image's own order (the BMP's bottom-up rows are seen mirrored: callers
    // draw it flipped). Valid while the surface lives; null when !valid().
    virtual const QImage& rows_image() const = 0;
    // True when rows_image() holds the rows bottom-up (a BMP of positive height).
    virtual bool bottom_up() const = 0;
};

struct ViewerGridState {
    std::string gridfile;                      // path shown; empty when none
    std::array<int32_t, 17> int_header{};      // GRID_IHEADER, I(1..17)
    std::array<double, 22> real_header{};      // GRID_RHEADER, R(1..22)
    bool image_is_raster = false;              // shown as a colour raster, not values
    int32_t read_increment = 1;                // decimation step, at least 1
    int32_t MaxCells = 0;                      // resolution cap of the working grid; 0 = none
    std::string temp_grid_file;                // working grid ("~QO??????.tmp"); empty when none
    std::string bitmap_file;                   // rendered BMP; empty when none
    std::string bitmap_reserved_name;          // the ".tmp" name reserved for the bitmap
    std::string derivative_file;               // the ".sun" gradient file in use
    bool image_shown = false;                  // loaded flag: layout fitted to this file
    bool mouse_busy = false;                   // busy flag: LoadGrid (or a wheel step) running
    std::unique_ptr<BitmapSurface> bitmap_dc;  // whole rendered bitmap; none when null
    std::string defaultOutputName;             // offered by Save Grid and the histogram dialogs
    std::string coord_format;                  // number pattern of coordinate readouts

    int32_t& I(int k) { return int_header[static_cast<size_t>(k - 1)]; }
    int32_t I(int k) const { return int_header[static_cast<size_t>(k - 1)]; }
    double& R(int k) { return real_header[static_cast<size_t>(k - 1)]; }
    double R(int k) const { return real_header[static_cast<size_t>(k - 1)]; }
};

} // namespace Tessaly
