// The locator picture: one grid or georeferenced raster drawn under the plan view.
//
// A grid goes through the numeric library (working grid of the window, histogram
// equalisation or a colour zone table, the palette, one of three renderers into a
// temporary bitmap); a raster through the image library. Every temporary file the
// call makes is deleted before it returns, unless the caller keeps the bitmap.
#include "common/georef/Module_projections.h"

#include <QPainter>

#include <cmath>
#include <filesystem>

#include "base/BasicNumbers.h"
#include "common/foundation/BlankTrim.h"
#include "common/foundation/Module_API_utilities_folders.h"
#include "common/foundation/Module_QORVBUtils.h"
#include "common/foundation/UTIL_files.h"
#include "common/georef/FreeImageSupport.h"
#include "common/georef/Module_colour_utils.h"
#include "platform/UiServices.h"
#include "quantrel.h"

namespace Module_projections {

namespace {

using namespace Module_image_defs_Kestrin;
using Module_image_utils::LevelTable;

constexpr double kDegreesPerRadian = 57.29577951;
// Least width and height of the shown window, in map units. The test is a strict less-than, so a
// window of exactly 0.1 passes.
constexpr double kLeastWindow = 0.1;
constexpr int32_t kHeaderTextLength = 512;
constexpr const char* kNotDisplayed = "The image could not be displayed. Check the grid limits and try again";

void message(const std::string& text) { platform::ui().message_box(text, platform::vbOKOnly, ""); }

// The comparison is exact, so the caller must pass the extension already in upper case, as the
// list is.
bool is_one_of(const std::string& ext, std::initializer_list<const char*> list) {
    for (const char* e : list)
        if (ext == e) return true;
    return false;
}

void clear_picture(QImage& picture) {
    if (!picture.isNull()) picture.fill(Qt::white);
}

// Deletes a work file of this call: one it made (on the temporary list) and whose
// file name begins with "~".
void delete_own_file(const std::string& name) {
    // Two guards stand before the removal. A name that is not on the temporary list is left alone,
    // so a grid or bitmap belonging to the user survives even if it is passed here by mistake.
    if (name.empty() || !UTIL::is_listed_temp_file(name)) return;
    // rfind with position 0 matches at the start of the name only; a "~" further along does not
    // count.
    if (Module_QORVBUtils::file_name_of_path(name).rfind('~', 0) != 0) return;
    std::error_code ec;
    std::filesystem::remove(name, ec);
    // The name leaves the list only when the removal reports no error. A file that is already gone
    // is not an error, so its name is dropped too.
    if (!ec) UTIL::forget_temp_file(name);
}

struct Extent {
    double x_min = 0, x_max = 0, y_min = 0, y_max = 0;
};

// Renders the working grid into the bitmap with the renderer the options choose.
void render(const std::string& grid, const std::string& sun_file, const std::string& bitmap, int32_t colour_scheme,
            int32_t colour_mode, int32_t mode, float low, float high, LevelTable& equalisation, int32_t& status) {
    auto& palette = Module_colour_utils::colour_palette();
    const auto colours = palette.palette_entries.renderer_colours();
    // The renderers take their numbers by address, which is why even the zeros and the fixed modes
    // are named constants.
    const int32_t zero = 0, ncol = palette.palette_size, ntab = palette.colour_table_count;
    const auto gl = static_cast<int32_t>(grid.size()), bl = static_cast<int32_t>(bitmap.size());
    // Shading goes first: scheme 5 with a sun file ignores colour_mode. Scheme 5 without a sun
    // file falls through to the two plain renderers.
    if (colour_scheme == 5 && !sun_file.empty()) {
        const double a = palette.sun_azimuth / kDegreesPerRadian, i = palette.sun_inclination / kDegreesPerRadian;
        // Unit vector towards the sun: x east, y north, z up, with the azimuth clockwise from
        // north. Azimuth 90 and inclination 0 give (1, 0, 0); inclination 90 gives (0, 0, 1)
        // whatever the azimuth.
        const float lx = static_cast<float>(std::cos(i) * std::sin(a));
        const float ly = static_cast<float>(std::cos(i) * std::cos(a));
        const float lz = static_cast<float>(std::sin(i));
        // Equals minus the cosine of the inclination, so 30 degrees gives about -0.866.
        const float darkest = static_cast<float>(std::cos((180.0 - palette.sun_inclination) / kDegreesPerRadian));
        float contrast = 1.0f;
        if (palette.shade_contrast > 0.0f) {
            // The setting works inversely: 2 gives 0.5, while zero or less keeps 1. The correction
            // below applies only when darkest is positive, that is for inclinations above 90: at
            // 120 darkest is 0.5, and a setting of 4 gives 0.25, raised to 0.75.
            contrast = 1.0f / palette.shade_contrast;
            if (contrast <= darkest) contrast += darkest;
        }
        std::array<float, 64> slopes{};
        std::array<int32_t, 22> spare{};
        // Passed in place of `mode`, so the stretch mode and colour order chosen by the caller
        // have no effect on a shaded picture.
        const int32_t equalised = 2;
        // Level tables are used from index 1, so the library receives the address of element 1;
        // element 0 is never a level. The same holds for `spare`.
        GRIDSUN_TO_BMP(grid.c_str(), gl, sun_file.c_str(), static_cast<int32_t>(sun_file.size()), bitmap.c_str(), bl,
                       &zero, &zero, &equalised, &low, &high, &equalisation[1], &ncol, colours.data(), &ntab,
                       palette.colour_table.data(), &lx, &ly, &lz, &darkest, &contrast, slopes.data(), &zero, &zero,
                       &spare[1], &status);
    } else if (colour_mode == 3) {
        GRIDCOLTAB_TO_BMP(grid.c_str(), gl, bitmap.c_str(), bl, &zero, &zero, &mode, &low, &high, &equalisation[1],
                          &ncol, colours.data(), &ntab, palette.colour_table.data(), &zero, &zero, &status);
    } else {
        const int32_t bits = 24;
        GRID_TO_BMP(grid.c_str(), gl, bitmap.c_str(), bl, &zero, &zero, &mode, &low, &high, &equalisation[1], &ncol,
                    colours.data(), &bits, &zero, &zero, &status);
    }
}

} // namespace

// Both routes, grid and raster, must leave `extent` (the map limits the bitmap covers) and `image`
// for the one drawing step near the end. The four limits are in-out: they are read as the wanted
// window, and overwritten with the full extent when no usable window is given.
void display_grid_image(const std::string& image_file, const std::string& sun_file, int32_t colour_scheme,
                        int32_t& colour_mode, int32_t colour_order, int32_t stretch_mode, const std::string& zone_file,
                        bool keep_bitmap, const std::string& bitmap_file, bool load_as_grid, bool use_window,
                        double& x_min, double& x_max, double& y_min, double& y_max, QImage& picture, float margin,
                        float& x_offset, float& y_offset, float& scale, double& view_x_min, double& view_y_max,
                        int32_t max_cells, int32_t& status) {
    // Declared outside the try block so that the handler can still delete the work files.
    std::string work_grid;
    std::string bitmap;
    // Both headers are used from index 1. In rh, 1 to 4 are x_min, x_max, y_min and y_max, 5 and 6
    // the cell sizes, 14 and 15 the low and high values of the stretch.
    IntHeader ih{};
    RealHeader rh{};
    QImage image;
    try {
        // Cleared before anything can fail, so an early return leaves a blank picture and not the
        // previous map.
        clear_picture(picture);
        ImageLayerState& layers = image_layers();
        layers.current_image.file_name = image_file;
        const std::string path = Module_QORVBUtils::native_path(image_file);
        const std::string ext = base::UCase(Module_QORVBUtils::file_extension(path));
        const int32_t type = image_file_type(path);
        // GRD is taken as a grid at once. Any other file is one only if its extension is not a
        // listed picture type and image_file_type gives -1.
        bool grid = ext == "GRD" || (!is_one_of(ext, {"BMP", "JPG", "GIF", "TIF", "TGA"}) && type == -1);

        RasterRegistration reg;
        RasterDimensions dims;
        Extent extent;
        bool data_raster = false;
        if (!grid) {
            raster_dimensions(path, reg, dims, status);
            if (dims.colour_mode == 3) colour_mode = 3;
            // A TIFF with float samples holds data, not colours, so it changes over to the grid
            // route.
            data_raster = dims.tiff.has_float_samples;
            if (data_raster) {
                grid = true;
            } else {
                // Without a registration file the raster has no place on the map, so nothing is
                // drawn.
                if (dims.registration_file.empty() || status < 0) {
                    status = -1;
                    return;
                }
                Module_image_utils::RasterPicture loaded;
                int32_t w = dims.width, h = dims.height;
                int16_t load_status = -1;
                Module_image_utils::load_raster_image(path, keep_bitmap, bitmap_file, use_window, x_min, x_max, y_min,
                                                      y_max, reg, loaded, w, h, load_status);
                if (load_status != 0) {
                    status = load_status;
                    return;
                }
                image = std::move(loaded.picture);
                // The cropped picture's registration, from its sides and cell sizes.
                reg.col_first = reg.col_last = reg.row_first = reg.row_last = 0;
                pixel_to_world_scales(reg, w, h);
                extent = {reg.x_first, reg.x_last, reg.y_bottom, reg.y_top};
            }
        }
        if (grid) {
            if (data_raster) {
                extent = {reg.x_first, reg.x_last, reg.y_bottom, reg.y_top};
                // No grid header is read for a data raster, so the limits come from its
                // registration. The cell sizes rh[5] and rh[6] stay zero here, which keeps the
                // thinning step below at 1.
                rh[1] = reg.x_first;
                rh[2] = reg.x_last;
                rh[3] = reg.y_bottom;
                rh[4] = reg.y_top;
            } else {
                GRDRDH(path.c_str(), static_cast<int32_t>(path.size()), &ih[1], &rh[1], layers.grid_header_text.data(),
                       kHeaderTextLength, &status);
                if (status < 0) return;
                if (!(use_window && load_as_grid)) extent = {rh[1], rh[2], rh[3], rh[4]};
            }
        }

        // The shown window.
        Extent window = extent;
        if (use_window && x_min < x_max && y_min < y_max) {
            window = {x_min, x_max, y_min, y_max};
        } else {
            x_min = extent.x_min;
            x_max = extent.x_max;
            y_min = extent.y_min;
            y_max = extent.y_max;
        }
        view_x_min = window.x_min;
        view_y_max = window.y_max;
        // Must come before the layout, which divides by the window's height and width.
        if (window.x_max - window.x_min < kLeastWindow || window.y_max - window.y_min < kLeastWindow) {
            message("The specified grid limits were not valid");
            return;
        }

        // Layout: the window fills the picture less the margin on its limiting axis.
        const double scale_width = picture.width(), scale_height = picture.height();
        const double window_ratio = (window.x_max - window.x_min) / (window.y_max - window.y_min);
        const double picture_ratio = scale_height > 0 ? scale_width / scale_height : 1.0;
        // Example: a 400 x 300 picture, margin 10 and a 200 x 100 window give ratios 2 and 1.33,
        // so the width limits: x_offset 10, y_offset (300 - 380 / 2) / 2 = 55, scale 380 / 200 =
        // 1.9.
        if (window_ratio >= picture_ratio) {
            x_offset = margin;
            y_offset = static_cast<float>((scale_height - (scale_width - 2.0 * x_offset) / window_ratio) / 2.0);
        } else {
            y_offset = margin;
            x_offset = static_cast<float>((scale_width - (scale_height - 2.0 * y_offset) * window_ratio) / 2.0);
        }
        // One scale serves both axes, which keeps the map's proportions. The width formula also
        // holds when the height limits, because x_offset was then derived from it.
        scale = static_cast<float>((scale_width - 2.0 * x_offset) / (window.x_max - window.x_min));
        clear_picture(picture);

        bool cleanup = false;
        if (grid) {
            cleanup = true;
            int32_t step = 1;
            if (load_as_grid && rh[5] > 0 && rh[6] > 0) {
                // The geometric mean of columns and rows, so max_cells bounds a typical side and
                // not the total. With 1000 x 1000 units, cells of 1 and max_cells 300, steps 1 to
                // 4 give 1001, 501, 334 and 251, so step 4 is used.
                const auto counts = [&](int32_t s) {
                    const double columns = base::CLng((window.x_max - window.x_min) / rh[5] / s + 1);
                    const double rows = base::CLng((window.y_max - window.y_min) / rh[6] / s + 1);
                    return std::sqrt(columns * rows);
                };
                while (max_cells > 0 && counts(step) > max_cells) ++step;
            }
            std::string unused;
            if (load_as_grid) {
                // Copies, so that the loader cannot alter the window that the layout was computed
                // from.
                double wx1 = window.x_min, wx2 = window.x_max, wy1 = window.y_min, wy2 = window.y_max;
                load_grid_definition(path, work_grid, unused, ih, rh, wx1, wx2, step, wy1, wy2, step, status);
            } else {
                // This is the user's own file; the clean-up skips it because load_as_grid is
                // false.
                work_grid = path;
            }
            if (status != 0 || ih[1] <= 0) {
                message(kNotDisplayed);
            } else {
                LevelTable histogram{}, equalisation{};
                if (zone_file.empty()) {
                    float level_width = 0;
                    Module_image_utils::grid_histogram(work_grid, ih, rh, 1.0f, histogram, equalisation, level_width,
                                                       status);
                } else {
                    float low = 0, high = 0;
                    // The table comes before the histogram here, the reverse of grid_histogram.
                    // Both have the same type, so the compiler would not notice a swap.
                    Module_image_utils::read_colour_zone_table(zone_file, equalisation, histogram, low, high, status);
                    rh[14] = low;
                    rh[15] = high;
                }
                auto& palette = Module_colour_utils::colour_palette();
                // The palette is shared between calls and rebuilt only when the scheme changes.
                if (palette.scheme_code != colour_scheme) {
                    int32_t read_status = 0;
                    Module_colour_utils::build_colour_palette(palette, colour_scheme, read_status);
                }
                // The "~QR" prefix matters: delete_own_file refuses names that do not begin with
                // "~".
                bitmap = keep_bitmap ? Module_QORVBUtils::native_path(bitmap_file)
                                     : UTIL::make_temp_file_name(Module_API_utilities::startup_folders().temp_folder, "~QR");
                // The sign carries the colour order: stretch mode 2 becomes -2 when the order is
                // 2.
                const int32_t mode = colour_order == 2 ? -stretch_mode : stretch_mode;
                // Starts as a failure, so a renderer that never sets it is not taken for a
                // success.
                int32_t render_status = -1;
                render(work_grid, sun_file, bitmap, colour_scheme, colour_mode, mode, static_cast<float>(rh[14]),
                       static_cast<float>(rh[15]), equalisation, render_status);
                status = render_status;
                if (status < 0) {
                    message(kNotDisplayed);
                } else {
                    // Taken again from the header, since the working grid's limits can differ from
                    // the window asked for.
                    extent = {rh[1], rh[2], rh[3], rh[4]};
                    image = freeimage::to_qimage(freeimage::load_checked(bitmap).get());
                    if (image.isNull()) status = -1;
                }
            }
        }
        if (status == 0 && !image.isNull()) {
            QPainter painter(&picture);
            // Without smoothing, enlarged cells keep their exact palette colours and sharp edges.
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
            // Map y grows upwards and picture y downwards, so the top edge is measured down from
            // view_y_max. Parts of the extent outside the picture are clipped by the painter.
            const QRectF target((extent.x_min - view_x_min) * scale + x_offset, (view_y_max - extent.y_max) * scale + y_offset,
                                (extent.x_max - extent.x_min) * scale, (extent.y_max - extent.y_min) * scale);
            painter.drawImage(target, image);
        }
        // A caller that keeps the bitmap needs the limits it really covers, not those requested.
        if (keep_bitmap && status == 0) {
            x_min = extent.x_min;
            x_max = extent.x_max;
            y_min = extent.y_min;
            y_max = extent.y_max;
        }
        if (cleanup) {
            // Runs after the drawing, when the bitmap has been read. Clearing the names stops the
            // handler from deleting them a second time.
            if (load_as_grid && !blank_trim::trim(work_grid).empty()) {
                delete_own_file(work_grid);
                work_grid.clear();
                ih[1] = 0;
            }
            if (!bitmap.empty() && !keep_bitmap) {
                delete_own_file(bitmap);
                bitmap.clear();
            }
        }
    } catch (const std::exception& e) {
        // An exception skips the clean-up above, so it is repeated here under the same conditions.
        if (load_as_grid && !work_grid.empty()) delete_own_file(work_grid);
        if (!bitmap.empty() && !keep_bitmap) delete_own_file(bitmap);
        message(std::string("An error occurred while displaying the image: ") + e.what());
    }
}

} // namespace Module_projections
