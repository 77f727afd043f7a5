// Assignment of a grid or raster to the viewer: gridfile, the header and
// registration reads, the read increment, ClearGrid and the limits handed to
// the host.
#include "gridview/data/GridViewerData.h"

#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "base/BasicNumbers.h"
#include "common/foundation/Module_QORVBUtils.h"
#include "common/foundation/UTIL_files.h"
#include "common/georef/Module_image_defs_Kestrin.h"
#include "gridview/coordsys/Module_projections_coordsys.h"
#include "gridview/data/GridViewerSupport.h"
#include "gridview/data/ViewerLibraryState.h"
#include "platform/UiServices.h"
#include "quantrel.h"

namespace Tessaly {

namespace {

using Module_image_defs_Kestrin::RasterDimensions;
using Module_image_defs_Kestrin::RasterRegistration;

// Upper case and without the dot, because is_grid_file compares them with the upper-cased
// extension.
constexpr const char* kRasterExtensions[] = {"BMP", "JPG", "GIF", "TIF", "PNG", "TGA"};

// The files numlib reads as grids, whatever the image library thinks of them.
bool is_grid_file(const std::string& path) {
    // The extension decides first: HGT is taken as a grid and the listed image types are not. For
    // other extensions the file is a grid when the image library answers -1.
    const std::string ext = base::UCase(Module_QORVBUtils::file_extension(path));
    if (ext == "HGT") return true;
    for (const char* raster : kRasterExtensions)
        if (ext == raster) return false;
    return Module_image_defs_Kestrin::image_file_type(path) == -1;
}

// One whole number, half to even, for the read increment's node counts.
int64_t nearest_count(double value) {
    // The range is checked before the cast because converting a double outside int64_t is
    // undefined. The bound 9.0e18 lies just under the type's limit of about 9.22e18. Halves go to
    // the even number, so 2.5 gives 2 and 3.5 gives 4.
    if (!std::isfinite(value) || std::fabs(value) > 9.0e18) throw base::BasicOverflow();
    return static_cast<int64_t>(std::nearbyint(value));
}

} // namespace

GridViewerData::GridViewerData(ViewerGridState& grid_state, ViewerColourState& colour_state, ViewerDataHost& data_host)
    : grid(grid_state), colour(colour_state), host(data_host) {}

GridViewerData::~GridViewerData() {
    // No file the viewer made outlives it.
    try {
        // The same order as in ClearGrid: the drawing context goes before the files. Exceptions
        // are swallowed because one leaving a destructor would end the program.
        grid.bitmap_dc.reset();
        delete_bitmap_files();
        delete_working_grid();
    } catch (...) {
    }
}

// Fills the two header arrays by one of two routes. A grid file has its header read by GRDRDH; an
// image gets a header built here from its registration, so later code can treat both alike. A
// failed image leaves the old header values in place, but a refused grid may already have
// overwritten them.
AssignResult GridViewerData::read_source_header(const std::string& path) {
    ViewerLibraryState& library = viewer_library_state();
    if (is_grid_file(path)) {
        int32_t status = 0;
        GRDRDH(path.c_str(), static_cast<int32_t>(path.size()), grid.int_header.data(), grid.real_header.data(),
               library.text_header.data(), 512, &status);
        const int32_t code = grid.I(1);
        if (status < 0 || code <= 0 || code == 4 || code == 5 || code == 6 ||
            (code == 1 && grid.I(5) == 3 && grid.I(2) >= 3))
            return AssignResult::refused;
        return AssignResult::assigned;
    }
    RasterRegistration registration;
    registration.clear_for_reading();
    RasterDimensions dims;
    int32_t status = -1;
    Module_image_defs_Kestrin::raster_dimensions(path, registration, dims, status);
    // An image needs a registration file and positive spacing both ways. The negated comparisons
    // also turn away spacing that is not a number.
    if (status < 0 || dims.registration_file.empty() || !(registration.x_spacing > 0) ||
        !(registration.y_spacing > 0))
        return AssignResult::no_registration;
    // Cleared first so that slots not assigned below cannot carry values over from the previous
    // grid.
    grid.int_header.fill(0);
    grid.real_header.fill(0.0);
    // Code 15 marks a header built from an image; setgridfile tests for it together with I(7).
    grid.I(1) = 15;
    grid.R(1) = registration.x_first;
    grid.R(2) = registration.x_last;
    grid.R(3) = registration.y_bottom;
    grid.R(4) = registration.y_top;
    grid.R(5) = registration.x_spacing;
    grid.R(6) = registration.y_spacing;
    grid.R(7) = dims.tiff.no_data;
    grid.R(10) = dims.tiff.value_min;
    grid.R(11) = dims.tiff.value_max;
    grid.R(12) = dims.tiff.value_mean;
    grid.R(13) = dims.tiff.value_std;
    // Repeats the limits and spacing in a second block, R(1) into R(17) up to R(6) into R(22).
    for (int k = 1; k <= 6; ++k) grid.R(16 + k) = grid.R(k);
    grid.I(8) = dims.width;
    grid.I(9) = dims.height;
    const bool real = dims.tiff.has_float_samples;
    grid.I(2) = real ? 1 : 3;
    grid.I(3) = 1;
    // Float samples give 2, which makes setgridfile handle the image as grid data and not as a
    // picture.
    grid.I(7) = real ? 2 : 0;
    return AssignResult::assigned;
}

// The old grid is cleared before the new path is even checked, so a missing or refused file leaves
// the viewer empty. Afterwards a non-empty gridfile means that the assignment succeeded.
void GridViewerData::setgridfile(const std::string& path) {
    ClearGrid();
    grid.I(1) = 0;
    try {
        if (Module_QORVBUtils::file_exists(path).empty()) return;
        const AssignResult result = read_source_header(path);
        // Only missing registration gets a message; a refused grid is cleared silently.
        if (result == AssignResult::no_registration)
            platform::ui().message_box("No registration information could be read for this image", platform::vbOKOnly,
                                       "");
        if (result != AssignResult::assigned) {
            ClearGrid();
            return;
        }
        const int32_t code = grid.I(1);
        grid.image_is_raster = (code == 15 && grid.I(7) != 2) || (code == 1 && grid.I(5) != 4 && grid.I(2) >= 3);
        if (grid.image_is_raster) {
            // Pictures get the fixed display range 0 to 255. The histogram code uses these two
            // slots as its low and high limits.
            grid.R(14) = 0.0;
            grid.R(15) = 255.0;
        }
        // A lattice without spacing can be neither decimated nor shown.
        if (grid.R(5) == 0.0 || grid.R(6) == 0.0) throw std::domain_error("Division by zero");
        // Set before the increment is worked out; if that throws, the handler's ClearGrid empties
        // it again.
        grid.gridfile = path;
        compute_read_increment();
    } catch (const std::exception& e) {
        platform::ui().message_box(std::string("An error occurred while loading the grid properties: ") + e.what(),
                                   platform::vbOKOnly, "");
        ClearGrid();
    }
}

// Finds the smallest increment at which the square root of the node count is within MaxCells. A
// grid of 4000 by 4000 nodes with a cap of 1000 gets 5, since 4 still leaves 1001 nodes a side and
// 5 leaves 801.
void GridViewerData::compute_read_increment() {
    grid.read_increment = 1;
    const int32_t cap = grid.MaxCells;
    // Without a cap, or with 64 nodes or fewer in either direction, the grid is read in full.
    if (cap <= 0 || grid.I(8) <= 64 || grid.I(9) <= 64) return;
    // Widened before multiplying: 60000 by 60000 is 3.6e9, which does not fit an int32_t.
    const int64_t n = static_cast<int64_t>(grid.I(8)) * grid.I(9);
    if (std::sqrt(static_cast<double>(n)) <= cap) return;
    if (grid.R(5) == 0.0 || grid.R(6) == 0.0) throw std::domain_error("Division by zero");
    // These are numbers of intervals, one less than the nodes, which is why fits adds 1 after
    // dividing.
    const double columns = (grid.R(2) - grid.R(1)) / grid.R(5);
    const double rows = (grid.R(4) - grid.R(3)) / grid.R(6);
    // sqrt(nx' x ny') at an increment; it never rises as the increment grows,
    // so the first increment within the cap is found by halving the interval.
    const auto fits = [&](int64_t increment) {
        const int64_t nx = nearest_count(columns / static_cast<double>(increment) + 1.0);
        const int64_t ny = nearest_count(rows / static_cast<double>(increment) + 1.0);
        return std::sqrt(static_cast<double>(nx) * static_cast<double>(ny)) <= cap;
    };
    constexpr int64_t kLargest = 2147483647;
    // Starts at 2 because the count test above has ruled out 1. Each failed doubling also rules
    // out everything up to high. In the 4000-node example 2 and 4 fail and 8 fits, leaving 5 to 8
    // to search.
    int64_t low = 2, high = 2;
    while (!fits(high)) {
        // Gives up at the largest increment an int32_t can hold, without which the doubling would
        // never end.
        if (high >= kLargest) throw base::BasicOverflow();
        low = high + 1;
        high = std::min<int64_t>(2 * high, kLargest);
    }
    // Throughout, high fits and everything below low does not, so the two meet at the smallest
    // increment that fits.
    while (low < high) {
        const int64_t middle = low + (high - low) / 2;
        if (fits(middle)) high = middle;
        else low = middle + 1;
    }
    grid.read_increment = static_cast<int32_t>(high);
}

// Each step has its own handler so that one failure does not stop the rest. The files are deleted
// before their names are lost, and the header arrays are not reset here.
void GridViewerData::ClearGrid() {
    try { host.release_memory_dcs(); } catch (...) {}
    try { grid.bitmap_dc.reset(); } catch (...) {}
    try { delete_bitmap_files(); } catch (...) {}
    try { delete_working_grid(); } catch (...) {}
    grid.gridfile.clear();
    grid.defaultOutputName.clear();
    grid.image_shown = false;
    try {
        if (!host.clearing_all()) host.Refresh();
    } catch (...) {
    }
    try { host.clear_picture_grid(); } catch (...) {}
}

void GridViewerData::delete_made_file(std::string& name) {
    // Only files on the temporary list are deleted, so a name pointing at the user's own file is
    // merely dropped. The error code keeps a failed removal from throwing, and the name leaves the
    // list either way.
    if (!name.empty() && UTIL::is_listed_temp_file(name)) {
        std::error_code ec;
        std::filesystem::remove(name, ec);
        UTIL::forget_temp_file(name);
    }
    name.clear();
}

void GridViewerData::delete_bitmap_files() {
    // The bitmap is not listed itself; its name is derived from a reserved one that is. It is
    // removed only if both agree, and this has to be tested before delete_made_file forgets the
    // reserved name.
    if (!grid.bitmap_file.empty() && !grid.bitmap_reserved_name.empty() &&
        UTIL::is_listed_temp_file(grid.bitmap_reserved_name) &&
        grid.bitmap_file == bitmap_name_of(grid.bitmap_reserved_name)) {
        std::error_code ec;
        std::filesystem::remove(grid.bitmap_file, ec);
    }
    grid.bitmap_file.clear();
    delete_made_file(grid.bitmap_reserved_name);
}

void GridViewerData::delete_working_grid() {
    delete_made_file(grid.temp_grid_file);
    // The test is repeated outside delete_made_file because that method clears the name in any
    // case; a derivative file not on the list must keep its name.
    if (UTIL::is_listed_temp_file(grid.derivative_file)) delete_made_file(grid.derivative_file);
}

void GridViewerData::GetGridLimits(float& xmin, float& xmax, float& dx, int32_t& nx, float& ymin, float& ymax,
                                   float& dy, int32_t& ny, float& zmin, float& zmax, float& znull, int32_t& ierr) {
    (void)ierr;
    // Without a grid the outputs keep the caller's values.
    if (grid.gridfile.empty()) return;
    // Narrowing to float costs precision in large coordinates: 6123456.78 comes out as 6123457.
    // GetGridLimitsD hands over the same coordinates as doubles.
    xmin = static_cast<float>(grid.R(1));
    xmax = static_cast<float>(grid.R(2));
    dx = static_cast<float>(grid.R(5));
    nx = grid.I(8);
    ymin = static_cast<float>(grid.R(3));
    ymax = static_cast<float>(grid.R(4));
    dy = static_cast<float>(grid.R(6));
    ny = grid.I(9);
    zmin = static_cast<float>(grid.R(10));
    zmax = static_cast<float>(grid.R(11));
    znull = static_cast<float>(grid.R(7));
    // Besides answering the caller, this records the extent for exports from the full double
    // values, with steps of a tenth: a span of 500 gives 50. It also picks the coordinate format.
    Module_projections::ExportGridExtent& extent = Module_projections::coordsys_state().export_grid_extent;
    extent.x_min = grid.R(1);
    extent.x_max = grid.R(2);
    extent.x_step = (grid.R(2) - grid.R(1)) / 10.0;
    extent.y_min = grid.R(3);
    extent.y_max = grid.R(4);
    extent.y_step = (grid.R(4) - grid.R(3)) / 10.0;
    // The finer spacing decides the decimals: 25 gives three and 0.5 gives four. The tests are
    // strict, so a spacing of exactly 1 gets four as well.
    const double c = std::min(grid.R(5), grid.R(6));
    grid.coord_format = c > 1 ? "0.000" : c > 0.1 ? "0.0000" : c > 0.01 ? "0.00000" : c > 0.001 ? "0.000000"
                        : c > 0.0001 ? "0.0000000" : "0.000e+00";
}

void GridViewerData::GetGridLimitsD(double& xmin, double& xmax, double& dx, int32_t& nx, double& ymin, double& ymax,
                                    double& dy, int32_t& ny, float& zmin, float& zmax, float& znull, int32_t& ierr) {
    (void)ierr;
    if (grid.gridfile.empty()) return;
    xmin = grid.R(1);
    xmax = grid.R(2);
    dx = grid.R(5);
    nx = grid.I(8);
    ymin = grid.R(3);
    ymax = grid.R(4);
    dy = grid.R(6);
    ny = grid.I(9);
    zmin = static_cast<float>(grid.R(10));
    zmax = static_cast<float>(grid.R(11));
    znull = static_cast<float>(grid.R(7));
}

} // namespace Tessaly
