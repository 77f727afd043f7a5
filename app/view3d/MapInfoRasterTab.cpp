/*
 * Builds the whole table as text in memory and then writes it beside the image in one go. A
 * failure to open, write or close the file ends in the same message and a false result.
 */
#include "app/view3d/MapInfoRasterTab.h"

#include <QString>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "base/BasicNumbers.h"
#include "platform/UiServices.h"

namespace Module_projections {

bool write_mapinfo_raster_tab(const std::string& image_file, std::int32_t kind, double xmin, double xmax,
                              std::int32_t columns, double ymin, double ymax, std::int32_t rows,
                              const std::string& coordsys, bool raster_style) {
    const std::filesystem::path image(image_file);
    const std::string base = image.stem().string();
    // The kind decides before the name does: kind 6 gives .tif whatever the image is called. For
    // other kinds photo.JPG gives .jpg, and any other extension gives .bmp.
    std::string ext = ".bmp";
    if (kind == kRasterBil)
        ext = ".bil";
    else if (kind == kRasterTiff)
        ext = ".tif";
    else if (QString::fromStdString(image.extension().string()).compare(".jpg", Qt::CaseInsensitive) == 0)
        ext = ".jpg";
    const std::filesystem::path tab = image.parent_path() / (base + ".tab");
    std::string text;
    auto line = [&text](const std::string& s) { text += s + "\r\n"; };
    line("!table");
    line("!version 300");
    line("!charset WindowsLatin1");
    line(" ");
    line("Definition Table");
    line("  File \"" + base + ext + "\"");
    line("  Type \"RASTER\"");
    struct Point {
        double x, y;
        std::int32_t c, r;
    };
    // Rows count downward while y grows upward, so row 0 goes with ymax. For 200 columns and 100
    // rows the pixel corners are (0,0), (200,0), (200,100) and (0,100), clockwise from the top
    // left.
    const Point points[4] = {{xmin, ymax, 0, 0}, {xmax, ymax, columns, 0}, {xmax, ymin, columns, rows}, {xmin, ymin, 0, rows}};
    for (int i = 0; i < 4; ++i) {
        const Point& p = points[i];
        line("  (" + base::Format(p.x, "0.0000000") + "," + base::Format(p.y, "0.00000000") + ") (" + std::to_string(p.c) +
             "," + std::to_string(p.r) + ") Label \"Pt " + std::to_string(i + 1) + "\"" + (i < 3 ? "," : ""));
    }
    if (coordsys.empty())
        line("  CoordSys NonEarth Units \"m\" ");
    else
        line(coordsys);
    if (!QString::fromStdString(coordsys).contains("Projection 1,", Qt::CaseInsensitive)) {
        // The unit is inferred from the extent alone: 5 to 15 by 50 to 60 is written as degrees,
        // while an xmax of 5000 makes it metres.
        const bool degrees = xmin >= -180 && xmax <= 180 && ymin >= -90 && ymax <= 90;
        line(std::string("  Units \"") + (degrees ? "degree" : "m") + "\"");
    }
    if (raster_style) {
        line("  RasterStyle 4 1");
        line("  RasterStyle 7 16777215");
    }
    errno = 0;
    // Binary mode keeps the CR LF pairs as they were built, without a second CR on Windows.
    std::ofstream out(tab, std::ios::binary | std::ios::trunc);
    if (out) out << text;
    // Short text may sit in the stream's buffer until close, so the stream is tested again
    // afterwards to catch a late write error.
    if (out) out.close();
    if (!out) {
        platform::ui().message_box("An error occurred while wrting the tab file header: " + tab.string() + ": " +
                                       std::strerror(errno != 0 ? errno : EIO),
                                   platform::vbOKOnly, "");
        return false;
    }
    return true;
}

} // namespace Module_projections
