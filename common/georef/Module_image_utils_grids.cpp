// Working grids of a grid layer, their histogram and equalisation table, and the
// deletion of work files.
#include "common/georef/Module_image_utils.h"

#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "base/BasicNumbers.h"
#include "common/foundation/BlankTrim.h"
#include "common/foundation/Module_API_utilities_folders.h"
#include "common/foundation/Module_QORVBUtils.h"
#include "common/foundation/UTIL_files.h"
#include "common/georef/Module_image_defs_Kestrin.h"
#include "platform/UiServices.h"
#include "quantrel.h"

namespace Module_image_utils {

namespace {

// Reading a grid produces a temporary work file plus the integer and real headers that describe
// it; a histogram is then counted from such a work file and turned into an equalisation table.
// read_grid_file comes first, since grid_histogram takes the work file's name and the same two
// headers. The caller owns the work file's name and hands it back for deletion, either on the next
// read or through delete_temp_file_pair. Failures while reading are shown to the user and returned
// as a non-zero status rather than thrown.
constexpr int kFormatRaster = 15;
constexpr int kKindReal = 2;
// Passed to GRDRDH as the length of grid_header_text, so that shared buffer must hold at least
// this many characters.
constexpr int32_t kHeaderTextLength = 512;
constexpr const char* kTempPrefix = "~QR";

// Deletes a work file this run made (its name on the temporary-file list and its
// file name beginning with "~"); a name the run did not make is left alone.
// Throws std::filesystem::filesystem_error when the file cannot be deleted.
void delete_work_file(const std::string& name) {
    const std::string native = Module_QORVBUtils::native_path(name);
    if (!UTIL::is_listed_temp_file(native)) return;
    if (Module_QORVBUtils::file_name_of_path(native).rfind('~', 0) != 0) return;
    // The order matters: when remove throws, the name stays on the temporary-file list. A file
    // already gone does not throw, so its name is forgotten too.
    std::filesystem::remove(native);
    UTIL::forget_temp_file(native);
}

} // namespace

void delete_temp_file_pair(std::string& first, std::string& second) {
    for (std::string* name : {&first, &second}) {
        if (blank_trim::trim(*name).empty()) continue;
        // The try sits inside the loop so that a failure on the first name does not keep the
        // second from being handled.
        try {
            delete_work_file(*name);
        } catch (...) {
            // A file that cannot be deleted stays; its name is blanked all the same.
        }
        name->clear();
    }
}

void read_grid_file(const std::string& file_name, std::string& work_file, IntHeader& ih, RealHeader& rh,
                    double x1, double x2, int32_t x_step, double y1, double y2, int32_t y_step, int32_t& status,
                    const GeoTiffOptions& options) {
    status = 0;
    try {
        if (!blank_trim::trim(work_file).empty()) {
            delete_work_file(work_file);
            work_file.clear();
        }
        work_file = UTIL::make_temp_file_name(Module_API_utilities::startup_folders().temp_folder, kTempPrefix);
        if (work_file.empty()) throw std::runtime_error("no temporary file could be made in " + Module_API_utilities::startup_folders().temp_folder);
        // ih[1] and ih[7] choose the reader, so the caller must have set them before the call.
        if (ih[1] == kFormatRaster && ih[7] == kKindReal) {
            GeoTiffFindings findings;
            RasterRegistration registration;
            read_geotiff_registration(1, file_name, findings, registration, work_file, status, options);
        } else {
            GRDRDGD(file_name.c_str(), static_cast<int32_t>(file_name.size()), work_file.c_str(),
                    static_cast<int32_t>(work_file.size()), &ih[1], &rh[1], &x1, &x2, &x_step, &y1, &y2, &y_step,
                    &status);
        }
        if (status != 0) {
            // No work file outlives a failed read.
            std::string none;
            delete_temp_file_pair(work_file, none);
            return;
        }
        auto& text = Module_image_defs_Kestrin::image_layers().grid_header_text;
        // The headers are read again from the work file, so that they describe the grid as written
        // there and not the source file.
        GRDRDH(work_file.c_str(), static_cast<int32_t>(work_file.size()), &ih[1], &rh[1], text.data(),
               kHeaderTextLength, &status);
        if (status != 0) return;
        if (rh[10] < -1e30 || rh[12] < -1e30) {
            float zmin, zmax, mean, std_dev;
            int32_t valid, dummies, ierr = 0;
            GRDSTAT(work_file.c_str(), static_cast<int32_t>(work_file.size()), &ih[1], &rh[1], &zmin, &zmax, &mean,
                    &std_dev, &valid, &dummies, &ierr);
        }
    } catch (const std::exception& e) {
        platform::ui().message_box(std::string("An error occurred while reading the grid file: ") + e.what(),
                                   platform::vbOKOnly, "");
        // A code already set by a reader is kept; otherwise -1 keeps an exception from passing as
        // success.
        if (status == 0) status = -1;
    }
}

void grid_histogram(const std::string& work_grid, IntHeader& ih, RealHeader& rh, float clip_percentage,
                    LevelTable& histogram, LevelTable& equalisation_table, float& level_width, int32_t& status) {
    // Written as a negated test so that NaN also falls back to 1, like zero, negative and too
    // large values.
    if (!(clip_percentage > 0.0f) || clip_percentage > 1.0f) clip_percentage = 1.0f;
    GRDHST(work_grid.c_str(), static_cast<int32_t>(work_grid.size()), &ih[1], &rh[1], &clip_percentage,
           &histogram[1], &status);
    if (status < 0) return;
    // Widening a flat range keeps level_width above zero: 0.01 / 4095 is about 0.0000024. The
    // caller's rh[15] changes with it.
    if (std::fabs(rh[15] - rh[14]) < 1e-6) rh[15] += 0.01;
    level_width = static_cast<float>((rh[15] - rh[14]) / 4095.0);
    build_equalisation_table(rh[14], rh[15], histogram, equalisation_table);
}

void build_equalisation_table(double low, double high, LevelTable& histogram, LevelTable& table) {
    // Clears the caller's first count, so that level takes no part in the total or the running
    // sum.
    histogram[1] = 0;
    // A flat range gets the identity table, each level mapping to itself.
    if (std::fabs(high - low) < 0.00001) {
        for (int i = 1; i <= kLevels; ++i) table[static_cast<size_t>(i)] = i;
        return;
    }
    int64_t total = 0;
    for (int i = 1; i <= kLevels; ++i) total += histogram[static_cast<size_t>(i)];
    // The counts are scaled to a total of about 32000 before they are summed.
    const float factor = total > 32000 ? static_cast<float>(32000.0 / static_cast<double>(total)) : 1.0f;
    table[1] = 0;
    for (int i = 2; i <= kLevels; ++i) {
        const double scaled = static_cast<double>(histogram[static_cast<size_t>(i)]) * static_cast<double>(factor);
        // With a total of 64000 the factor is 0.5, and a count of 100 adds 50. Each count is
        // rounded by itself, so the final sum can differ slightly from 32000.
        table[static_cast<size_t>(i)] = table[static_cast<size_t>(i - 1)] + base::CLng(scaled);
    }
    const int32_t last = table[kLevels];
    // With nothing counted the table stays all zero, and the division below is avoided.
    if (last <= 0) return;
    for (int i = 1; i <= kLevels; ++i) {
        const float product = static_cast<float>(table[static_cast<size_t>(i)]) * 4095.0f;
        // Stretches the running sum to levels 1 to 4096: with last at 32000, a sum of 0 gives
        // 1.0001, hence 1, and 32000 gives 4096.0001, hence 4096.
        table[static_cast<size_t>(i)] = base::CLng(static_cast<double>(product) / last + 1.0001);
    }
}

} // namespace Module_image_utils
