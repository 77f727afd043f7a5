#pragma once
// Raster registration and image layers.
//
// Registration: a picture raster finds where it lies from a file beside it (a
// world file under one of several suffixes, a MapInfo .tab, an ENVI .hdr, a
// section .grf, a georeference .egb) or, for a TIFF, from its own GeoTIFF tags;
// the readers fill the ten registration values and pixel_to_world_scales
// completes them into the four sides (pixel centres) and positive cell sizes.
//
// Image layers: the main program's one current layer (`current_image`), the
// check that decides what a file holds, and the loader that makes a working
// grid of a window of it.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/georef/Module_image_utils.h"
#include "common/georef/RasterRegistration.h"

namespace Module_image_defs_Kestrin {

// ---- registration -------------------------------------------------------------------------

// The image library's format code of the file, by its content, else by its name;
// -1 when the library knows neither.
int32_t image_file_type(const std::string& path);

// Room for the vertices of a section baseline.
inline constexpr int32_t kBaselineVertices = 1024;

// Everything raster_dimensions gives besides the registration values.
struct RasterDimensions {
    std::string registration_file;  // "" when none was found
    int32_t width = 0;
    int32_t height = 0;
    int32_t colour_mode = 0;        // 3 once the size was read
    GeoTiffFindings tiff;           // projected_cs_code, has_float_samples, statistics, no_data
    Baseline baseline = [] {        // the georeference reader's baseline
        Baseline b;
        b.resize(kBaselineVertices);
        return b;
    }();
};

// The raster's size, its registration file and its completed registration. With
// no registration file: status 0, registration_file "" and `registration` as the
// caller passed it. status -1 when the size or positive cell sizes cannot be had.
void raster_dimensions(const std::string& raster_file, RasterRegistration& registration, RasterDimensions& out,
                       int32_t& status);

// The registration file of a raster: "" when none; for a TIFF with GeoTIFF tags,
// or one with no registration file at all, the raster itself.
std::string find_world_file(const std::string& raster_file);

// Reads a registration file of any kind into the values (extents start unset).
// status 0 or -1.
void read_registration_file(const std::string& registration_file, RasterRegistration& registration,
                            GeoTiffFindings& tiff, Baseline& baseline, int32_t& status);

// Completes the registration for a raster of width x height pixels. A raster one
// pixel wide or high without pixel positions, control points sharing a row or a
// column, or an unset extent leave cell sizes that are not above 0.
void pixel_to_world_scales(RasterRegistration& registration, int32_t width, int32_t height);

// ---- image layers ----------------------------------------------------------------------------

inline constexpr int kHeaderTextBytes = 32768;
inline constexpr int kHeaderSlotBytes = 512;

struct DisplaySettings {
    int32_t first = 0;
    std::array<int32_t, 4> values{0, 0, 2, 0};
    std::string text;
    int32_t last = 0;
};

// One image layer.
struct ImageDefinition {
    int32_t state = 0;               // 1 after a reset, 2 after a successful format check
    std::string file_name;
    int32_t format = 0;              // GRID_FORMAT_TABLE code; 15 a picture or data raster
    std::string projection_name;
    IntHeader int_header{};
    RealHeader real_header{};
    int32_t band_count = 0;
    std::vector<std::string> band_names;  // band i is band_names[i - 1]
    int32_t selected_band = 0;
    DisplaySettings display_settings;
    std::string work_file;
    int32_t work_file_flag = 0;
    std::string work_file2;
    int32_t work_file2_flag = 0;
    Module_image_utils::LevelTable equalisation_table{};
    Module_image_utils::LevelTable histogram{};
    std::array<int32_t, 256 * 3 + 2> palette{};
};

// The main program's image-layer state.
struct ImageLayerState {
    ImageDefinition current_image;
    bool image_is_raster = false;
    std::vector<char> grid_header_text = std::vector<char>(kHeaderTextBytes, ' ');
};
ImageLayerState& image_layers();
// Back to the start-up state (work files of the current image deleted first).
void reset_image_layers();

// Text slot 0..63 of grid_header_text: cut at its first NUL and trimmed.
std::string header_text_slot(int slot);

// Decides what kind of file the image holds and fills its headers. status 0 or -1.
void check_image_file_format(ImageDefinition& image, int32_t image_index, bool& is_raster, int32_t& status,
                             bool read_projection);

// Reads a layer's header into the caller's arrays and makes a working grid of the
// window (the whole grid when x1 >= x2 or y1 >= y2, written back into them).
void load_grid_definition(const std::string& file_name, std::string& work_file, std::string& work_file2,
                          IntHeader& int_header, RealHeader& real_header, double& x1, double& x2, int32_t x_step,
                          double& y1, double& y2, int32_t y_step, int32_t& status);

// Deletes the layer's work files; mode 1 also clears its headers.
void delete_image_temp_files(int32_t mode, ImageDefinition& image);

} // namespace Module_image_defs_Kestrin
