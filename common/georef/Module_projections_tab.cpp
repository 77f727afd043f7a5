// The MapInfo raster table writer (kept in a file of its own, so a program links
// it only when it calls it).
#include "common/georef/Module_projections.h"

#include <filesystem>

#include "base/BasicNumbers.h"
#include "base/FileBytes.h"
#include "common/foundation/Module_QORVBUtils.h"
#include "platform/UiServices.h"

namespace Module_projections {

namespace {

constexpr double kDegreeLongitude = 180.0;
constexpr double kDegreeLatitude = 90.0;

} // namespace

bool write_mapinfo_raster_tab(const std::string& image_path, std::int32_t raster_kind, double x_min, double x_max,
                              std::int32_t pixel_width, double y_min, double y_max, std::int32_t pixel_height,
                              const std::string& coord_sys_text, bool raster_style) {
    const std::filesystem::path image(Module_QORVBUtils::native_path(image_path));
    const std::string base_name = image.stem().string();
    // The table names the image as it lies on disk; BIL and TIFF kinds name the
    // .bil or .tif beside it.
    std::string file = image.filename().string();
    if (raster_kind == kRasterBil) file = base_name + ".bil";
    else if (raster_kind == kRasterTiff) file = base_name + ".tif";
    const std::filesystem::path tab = image.parent_path() / (base_name + ".tab");

    std::string text;
    const auto line = [&text](const std::string& s) { text += s + "\r\n"; };
    line("!table");
    line("!version 300");
    line("!charset WindowsLatin1");
    line(" ");
    line("Definition Table");
    line("  File \"" + file + "\"");
    line("  Type \"RASTER\"");
    struct Point {
        double x, y;
        std::int32_t column, row;
    };
    const Point points[4] = {{x_min, y_max, 0, 0},
                             {x_max, y_max, pixel_width, 0},
                             {x_max, y_min, pixel_width, pixel_height},
                             {x_min, y_min, 0, pixel_height}};
    for (int i = 0; i < 4; ++i) {
        const Point& p = points[i];
        line("  (" + base::Format(p.x, "0.0000000") + "," + base::Format(p.y, "0.00000000") + ") (" +
             std::to_string(p.column) + "," + std::to_string(p.row) + ") Label \"Pt " + std::to_string(i + 1) + "\"" +
             (i < 3 ? "," : ""));
    }
    if (coord_sys_text.empty()) {
        // The default non-earth system is in metres: its units line says so too.
        line("  CoordSys NonEarth Units \"m\" ");
        line("  Units \"m\"");
    } else {
        line(coord_sys_text);
        if (coord_sys_text.find("Projection 1,") == std::string::npos) {
            const bool degrees = x_min >= -kDegreeLongitude && x_max <= kDegreeLongitude && y_min >= -kDegreeLatitude &&
                                 y_max <= kDegreeLatitude;
            line(std::string("  Units \"") + (degrees ? "degree" : "m") + "\"");
        }
    }
    if (raster_style) {
        line("  RasterStyle 4 1");
        line("  RasterStyle 7 16777215");
    }
    try {
        base::write_file_atomic(tab, text);
    } catch (const std::exception& e) {
        platform::ui().message_box(std::string("An error occurred while wrting the tab file header: ") + e.what(),
                                   platform::vbOKOnly, "");
        return false;
    }
    return true;
}

} // namespace Module_projections
