// Image layers: the format check of a layer's file, the loader that makes a
// working grid of a window of it, and the layer's work files.
#include "common/georef/Module_image_defs_Kestrin.h"

#include <filesystem>
#include <stdexcept>

#include "base/BasicNumbers.h"
#include "common/foundation/BlankTrim.h"
#include "common/foundation/Module_QORVBUtils.h"
#include "common/foundation/UTIL_text.h"
#include "common/georef/Module_Kestrin_Stubs.h"
#include "common/georef/Module_projections.h"
#include "platform/UiServices.h"
#include "quantrel.h"

namespace Module_image_defs_Kestrin {

namespace {

using blank_trim::trim;

constexpr int32_t kFormatErMapper = 1;
constexpr int32_t kFormatGeosoft = 2;
constexpr int32_t kFormatRaster = 15;
constexpr int32_t kFormatGeodass = 19;
constexpr int32_t kKindReal = 2;
constexpr int32_t kHeaderTextLength = 512;

void message(const std::string& text) { platform::ui().message_box(text, platform::vbOKOnly, ""); }

// The error_code overload makes an unreadable path count as absent instead of throwing. A blank
// name or a folder also gives false.
bool file_there(const std::string& path) {
    std::error_code ec;
    return !trim(path).empty() && std::filesystem::is_regular_file(Module_QORVBUtils::native_path(path), ec);
}

// Both arrays are passed from element 1 because their entries count from 1. The header text goes
// into the shared layer state and replaces that of the file read before, so header_text_slot has
// to be called before the next header is read.
void read_header(const std::string& path, IntHeader& ih, RealHeader& rh, int32_t& status) {
    auto& text = image_layers().grid_header_text;
    GRDRDH(path.c_str(), static_cast<int32_t>(path.size()), &ih[1], &rh[1], text.data(), kHeaderTextLength, &status);
}

// The comparison is exact, so callers pass the extension already in upper case.
bool is_one_of(const std::string& ext, std::initializer_list<const char*> list) {
    for (const char* e : list)
        if (ext == e) return true;
    return false;
}

} // namespace

ImageLayerState& image_layers() {
    static ImageLayerState state;
    return state;
}

void reset_image_layers() {
    // The files must go first, since the assignment below forgets the names they are found by.
    delete_image_temp_files(1, image_layers().current_image);
    image_layers() = ImageLayerState{};
}

// Slots count from 0, so slot 1 begins at byte kHeaderSlotBytes. A slot that does not lie wholly
// inside the header text gives an empty string.
std::string header_text_slot(int slot) {
    const auto& text = image_layers().grid_header_text;
    int32_t position = slot * kHeaderSlotBytes;
    if (position < 0 || position + kHeaderSlotBytes > static_cast<int32_t>(text.size())) return "";
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()) + position, kHeaderSlotBytes);
    int32_t start = 0;
    return UTIL::bytes_to_text(bytes, kHeaderSlotBytes, start);
}

// Deletes the work files whatever the mode. Mode 1 also clears the format, flags, headers and
// projection name, but leaves file_name, band_names and state alone.
void delete_image_temp_files(int32_t mode, ImageDefinition& image) {
    Module_image_utils::delete_temp_file_pair(image.work_file, image.work_file2);
    if (mode != 1) return;
    image.format = 0;
    image.work_file_flag = 0;
    image.work_file2_flag = 0;
    for (int i = 1; i <= 15; ++i) image.int_header[static_cast<size_t>(i)] = 0;
    image.real_header.fill(0.0);
    image.projection_name.clear();
}

// Fills the header entries from one of two sources, a grid header read by read_header or a picture
// measured by raster_dimensions, and then derives format, bands and is_raster from those entries
// alone.
void check_image_file_format(ImageDefinition& image, int32_t image_index, bool& is_raster, int32_t& status,
                             bool read_projection) {
    Module_projections::reset_image_definition(image);
    // Both ranges start inverted, low above high, so a range that nothing fills in can be told
    // from a real one.
    image.real_header[10] = 1000000;
    image.real_header[11] = -1000000;
    image.real_header[14] = 1000000;
    image.real_header[15] = -1000000;
    status = 0;
    try {
        if (image.file_name.empty()) {
            status = -1;
            return;
        }
        if (!file_there(image.file_name)) {
            message("The specified image file : " + trim(image.file_name) + " does not exist");
            status = -1;
            return;
        }
        const std::string path = Module_QORVBUtils::native_path(image.file_name);
        const std::string ext = base::UCase(Module_QORVBUtils::file_extension(path));
        auto& ih = image.int_header;
        auto& rh = image.real_header;
        if (!is_one_of(ext, {"BMP", "JPG", "GIF", "PNG", "TGA"})) read_header(path, ih, rh, status);
        // An extension the image library does not know still counts as a grid when its file type
        // is -1. TIF is probed for a grid header above, but without one it goes to the picture
        // branch.
        const bool grid = ih[1] > 0 || ext == "HGT" ||
                          (image_file_type(path) == -1 && !is_one_of(ext, {"BMP", "JPG", "GIF", "TIF", "PNG", "TGA"}));
        if (grid) {
            if (is_one_of(ext, {"XYZ", "CSV", "OBS"})) {
                status = -1;
                return;
            }
            // The first header read was only a probe, so its status is dropped before the read
            // that counts.
            status = 0;
            read_header(path, ih, rh, status);
        } else {
            RasterRegistration reg;
            RasterDimensions dims;
            raster_dimensions(path, reg, dims, status);
            // A picture without a registration file leaves here with status 0, before format,
            // state and is_raster are set.
            if (status < 0 || dims.registration_file.empty()) return;
            ih[1] = kFormatRaster;
            rh[1] = reg.x_first;
            rh[2] = reg.x_last;
            rh[3] = reg.y_bottom;
            rh[4] = reg.y_top;
            rh[5] = reg.x_spacing;
            rh[6] = reg.y_spacing;
            rh[7] = dims.tiff.no_data;
            rh[10] = dims.tiff.value_min;
            rh[11] = dims.tiff.value_max;
            rh[12] = dims.tiff.value_mean;
            rh[13] = dims.tiff.value_std;
            for (int i = 0; i < 6; ++i) rh[static_cast<size_t>(17 + i)] = rh[static_cast<size_t>(1 + i)];
            ih[8] = dims.width;
            ih[9] = dims.height;
            // Float samples make a one-band data raster, which is later treated as a grid and
            // keeps its own value range. Other pictures count as three bands.
            if (dims.tiff.has_float_samples) {
                ih[2] = 1;
                ih[3] = 1;
                ih[7] = kKindReal;
            } else {
                ih[2] = 3;
                ih[3] = 0;
                ih[7] = 0;
            }
        }
        if (status < 0 || ih[1] < 1) {
            status = -1;
            return;
        }
        if (ih[1] == kFormatGeodass && (rh[5] > 1000 || rh[6] > 1000)) {
            status = -1;
            return;
        }
        image.format = ih[1];
        image.band_count = ih[2];
        image.band_names.clear();
        if (image.band_count > 1) {
            image.band_names.assign(static_cast<size_t>(image.band_count), std::string());
            if (image.format == kFormatErMapper)
                for (int i = 1; i <= image.band_count; ++i) {
                    // Slot 0 is not a band name, so band i takes slot i and is stored at index i -
                    // 1. A blank slot 2 gives "Band 2".
                    std::string name = trim(header_text_slot(i));
                    if (name.empty()) name = "Band " + std::to_string(i);
                    image.band_names[static_cast<size_t>(i - 1)] = name;
                }
        }
        const bool picture_raster = image.format == kFormatRaster && ih[7] != kKindReal;
        // An ER Mapper file counts as a raster only with three or more bands and ih[5] other than
        // 4. The others are shown one band at a time through selected_band.
        const bool raster = picture_raster || image.format == 4 || image.format == 5 || image.format == 6 ||
                            (image.format == kFormatErMapper && ih[5] != 4 && image.band_count >= 3);
        if (raster) {
            rh[14] = 0;
            rh[15] = 255;
            is_raster = true;
            if (!picture_raster && image_index == 1) Module_Kestrin_Stubs::stub_procedure();
        } else {
            is_raster = false;
        }
        if (image.format == kFormatErMapper && !raster && image.band_count > 1) {
            if (image.selected_band > image.band_count || image.selected_band < 1) image.selected_band = 1;
            ih[3] = image.selected_band;
        }
        // Index 0, which load_grid_definition passes, and index 1 may both be rasters. Only later
        // layers are refused.
        if (raster && image_index > 1) {
            status = -1;
            message("Raster files only valid as first image file");
            return;
        }
        image.projection_name = read_projection && image.format == kFormatGeosoft
                                    ? Module_Kestrin_Stubs::grid_projection_name_safe(image.file_name)
                                    : std::string();
        image.state = 2;
        status = 0;
    } catch (const std::exception& e) {
        message(std::string("An error occurred while checking the image file format: ") + e.what());
    }
}

// Checks the file's format, reads its header into the caller's arrays, and has read_grid_file make
// a working grid of the window x1..x2, y1..y2. The check also overwrites the shared current_image
// and image_is_raster.
void load_grid_definition(const std::string& file_name, std::string& work_file, std::string& work_file2,
                          IntHeader& ih, RealHeader& rh, double& x1, double& x2, int32_t x_step, double& y1,
                          double& y2, int32_t y_step, int32_t& status) {
    status = 0;
    try {
        // The previous working grid goes before anything is checked, so both names are blank even
        // if the new file cannot be loaded.
        Module_image_utils::delete_temp_file_pair(work_file, work_file2);
        if (!file_there(file_name)) return;
        ImageLayerState& layers = image_layers();
        ImageDefinition& image = layers.current_image;
        image.file_name = file_name;
        check_image_file_format(image, 0, layers.image_is_raster, status, true);
        if (status < 0) {
            message("Failed to determine grid format");
            status = -1;
            return;
        }
        // A float TIFF has its header built by check_image_file_format, so the entries are copied
        // from there instead of being read with read_header.
        const bool data_raster = image.format == kFormatRaster && image.int_header[7] == kKindReal;
        if (data_raster) {
            for (int i : {1, 7, 8, 9}) ih[static_cast<size_t>(i)] = image.int_header[static_cast<size_t>(i)];
            for (int i = 1; i <= 6; ++i) rh[static_cast<size_t>(i)] = image.real_header[static_cast<size_t>(i)];
        } else {
            read_header(Module_QORVBUtils::native_path(file_name), ih, rh, status);
        }
        if (status < 0 || ih[1] <= 0) {
            message("Failed to determine grid format");
            status = -1;
            return;
        }
        // Written as a negated list of what must hold, so that a NaN side or cell size, which
        // fails each comparison, is refused as well.
        if (!(ih[8] > 0 && ih[9] > 0 && rh[1] < rh[2] && rh[3] < rh[4] && rh[5] > 0 && rh[6] > 0)) {
            message("The specified grid is invalid");
            status = -1;
            return;
        }
        // An empty or reversed window means the whole grid: x1 = x2 = 0 selects rh[1]..rh[2] and
        // rh[3]..rh[4], even if y1 < y2. The sides used are handed back below.
        const bool window_valid = x1 < x2 && y1 < y2;
        const double wx1 = window_valid ? x1 : rh[1], wx2 = window_valid ? x2 : rh[2];
        const double wy1 = window_valid ? y1 : rh[3], wy2 = window_valid ? y2 : rh[4];
        Module_image_utils::read_grid_file(Module_QORVBUtils::native_path(file_name), work_file, ih, rh, wx1, wx2,
                                           x_step, wy1, wy2, y_step, status);
        if (!window_valid) {
            x1 = wx1;
            x2 = wx2;
            y1 = wy1;
            y2 = wy2;
        }
    } catch (const std::exception& e) {
        message(std::string("An error occurred while reading the grid file: ") + e.what());
    }
}

} // namespace Module_image_defs_Kestrin
