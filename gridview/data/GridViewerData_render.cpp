// The render pipeline: LoadGrid makes the working grid, its statistics and
// cumulative histogram once per assigned file (GRDRDGD or the float GeoTIFF
// reader, GRDRDH, GRDSTAT, GRDCUMHST), then renders the bitmap through the
// colour style (GRID_TO_BMP, GRIDCOLTAB_TO_BMP or GRIDSUN_TO_BMP with the
// .sun gradients of GRDDRV) and hands it to the view; MaxCells and the value
// queries over the working grid.
#include "gridview/data/GridViewerData.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "base/BasicNumbers.h"
#include "base/ByteReader.h"
#include "common/foundation/Module_QORVBUtils.h"
#include "common/foundation/UTIL_files.h"
#include "common/georef/Module_image_utils.h"
#include "gridview/data/GridViewerSupport.h"
#include "gridview/data/LoadGraphicDC.h"
#include "gridview/data/ViewerColourTables.h"
#include "gridview/data/ViewerLibraryState.h"
#include "platform/UiServices.h"
#include "quantrel.h"

namespace Tessaly {

namespace {

using Panel = ViewerDataHost::Panel;

// Passed by address to GRDCUMHST as its clip argument; the bounds the renderers later take from
// R(14) and R(15) are checked right after that call.
constexpr float kClipPercentage = 1.0f;
constexpr double kDegreesPerRadian = 57.29577951;
constexpr int32_t kBits24 = 24;
constexpr int64_t kGeosoftHeaderBytes = 512;

// Indexed by format code minus one, so the order is fixed: code 1 is "Ermapper" and code 25
// "Geodysy binary". The null at code 15 keeps the later names in step; that code is named
// separately in viewer_format_name.
constexpr const char* kFormatNames[] = {
    "Ermapper", "Geosoft binary", "Geosoft GXF", "PCI", "BIL", "BIP", "$$GRID$$", "$$BINARY$$", "Arcinfo",
    "Geosolutions", "ENCOM", "Geopak", "SurferV6", "SurferV7", nullptr, "SRTM-3", "SRTM-1", "FLT", "Geodass/NST",
    "Vulcan", "CDF/GMT", "GMT", "Newmont", "ZMap", "Geodysy binary"};

// Whether the sun-gradient file `path` was made for the working grid of
// this lattice: 2-byte codes, 2 nx per row, ny rows, GRDDRV's origin and
// spacing, and the whole of its rows present.
bool derivative_matches(const std::string& path, const ViewerGridState& grid) {
    try {
        std::error_code ec;
        // The size is taken before the file is opened, with the error_code form so that a missing
        // file gives false and not an exception.
        const auto size = static_cast<int64_t>(std::filesystem::file_size(path, ec));
        if (ec) return false;
        std::string header(kGeosoftHeaderBytes, '\0');
        FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) return false;
        const size_t got = std::fread(header.data(), 1, header.size(), f);
        std::fclose(f);
        if (got != header.size()) return false;
        base::ByteReader r(header);
        // Header fields are read by byte offset: element size at 0, row length at 8, row count at
        // 12, then four doubles from 20. The declarations on one line are evaluated left to right,
        // so their order must follow the file.
        const int32_t es = r.i32();
        r.seek(8);
        const int32_t ne = r.i32();
        const int32_t nv = r.i32();
        r.seek(20);
        const double de = r.f64(), dv = r.f64(), x0 = r.f64(), y0 = r.f64();
        const int64_t nx = grid.I(8), ny = grid.I(9);
        // The comparisons are exact, as a file made from the same lattice carries the same
        // numbers. For nx 100, ny 40 and a cell of 25 the file must have 200 codes a row, 40 rows,
        // a spacing of 12.5 and 512 + 2 * 200 * 40 = 16512 bytes. The size test turns away a file
        // cut short while it was being written.
        return es == 2 && ne == 2 * nx && nv == ny && de == grid.R(5) / 2.0 && dv == grid.R(6) &&
               x0 == grid.R(1) && y0 == grid.R(3) && size == kGeosoftHeaderBytes + 2 * ne * static_cast<int64_t>(nv);
    } catch (const std::exception&) {
        return false;
    }
}

// COLOURS(256, 3) of a palette as the renderers take it.
std::array<int32_t, 3 * 256> renderer_colours(const Module_colour_utils::ColourPalette& palette) {
    return palette.palette_entries.renderer_colours();
}

// TABLE(4096, 3) of the render colour table: 4096 reds, greens, blues.
std::vector<float> renderer_table(const ColourRampTable& table) {
    // The three channels lie one after the other and not interleaved: reds from 0, greens from
    // 4096, blues from 8192. The whole arrays are copied whatever table.count says, since the
    // renderers get the count as a separate argument.
    std::vector<float> out(3 * ColourRampTable::kMaxEntries);
    std::copy(table.red.begin(), table.red.end(), out.begin());
    std::copy(table.green.begin(), table.green.end(), out.begin() + ColourRampTable::kMaxEntries);
    std::copy(table.blue.begin(), table.blue.end(), out.begin() + 2 * ColourRampTable::kMaxEntries);
    return out;
}

} // namespace

// Gives the display name of a format code, or null for a code outside 1 to 25, in which case
// fill_details_header_boxes leaves the format box as it was. Code 15 depends on the element kind:
// 2 is a float grid, anything else a picture.
const char* viewer_format_name(int32_t code, int32_t element_kind) {
    if (code == 15) return element_kind == 2 ? "GeoTIFF Float32" : "BITMAP";
    if (code < 1 || code > 25) return nullptr;
    return kFormatNames[code - 1];
}

// Wraps load_grid_steps with the state that must be put back however the load ends: the busy flag
// and the pointer. Exceptions become a message and -1, so callers see only a status. The colour
// table panel is hidden for the load and comes back only after a successful first load; a reload
// leaves it hidden.
int32_t GridViewerData::LoadGrid(bool doReload) {
    const bool colour_panel_noted = !doReload && host.panel_visible(Panel::colour_table);
    // The earlier value is kept, not assumed false, so a load started while the mouse was already
    // marked busy does not clear the mark of its caller.
    const bool was_busy = grid.mouse_busy;
    int32_t status = -1;
    try {
        host.set_panel_visible(Panel::colour_table, false);
        host.close_profile_display();
        host.forget_profile_line();
        grid.mouse_busy = true;
        status = load_grid_steps(doReload);
        if (status == 0 && colour_panel_noted) host.set_panel_visible(Panel::colour_table, true);
    } catch (const std::exception& e) {
        tell(std::string("An error occurred while loading the grid file: ") + e.what());
        status = -1;
    }
    // The pointer call has its own catch so that a failure here cannot skip the restoring of
    // mouse_busy below.
    try { host.set_picture_pointer(ViewerDataHost::Pointer::crosshair); } catch (...) {}
    grid.mouse_busy = was_busy;
    platform::ui().process_events();
    return status;
}

// Does the load in order: drop the old picture, make the working grid if there is none, render the
// bitmap, load it for drawing and lay out the view. Two flags steer it. While image_shown is true,
// a call only renders again from the existing working grid, as for a colour change; with
// image_shown false, a reload first deletes the working grid and so builds it anew.
int32_t GridViewerData::load_grid_steps(bool doReload) {
    host.set_picture_pointer(ViewerDataHost::Pointer::hourglass);
    platform::ui().process_events();
    if (doReload && !grid.image_shown) {
        host.clear_picture_grid();
        host.show_image_view();
        delete_working_grid();
        host.set_picture_pointer(ViewerDataHost::Pointer::hourglass);
        platform::ui().process_events();
    }
    // The drawing contexts are let go and the repaint timer stopped before the bitmap files are
    // deleted, so that no repaint draws from a picture that is being replaced.
    host.release_memory_dcs();
    host.stop_repaint_timer();
    grid.bitmap_dc.reset();
    delete_bitmap_files();

    if (!grid.image_shown) {
        // A format code below 1 ends the load with -1 and no message.
        if (grid.I(1) < 1) return -1;
        fill_details_header_boxes();
    }
    // Code 15 with an element kind other than 2 is a colour picture: it has no values to grid, so
    // no working grid is made and the value queries answer -1 for it.
    const bool colour_raster = grid.I(1) == 15 && grid.I(7) != 2;
    // An existing working grid is kept, which spares a change of colours the reading, the
    // statistics and the histogram.
    if (grid.temp_grid_file.empty() && !colour_raster) {
        const int32_t status = make_working_grid();
        if (status < 0) return status;
    }

    // Both names are kept in the grid state: the reserved temporary name and the bitmap name
    // derived from it, which the renderers write to and LoadGraphicDC reads.
    grid.bitmap_reserved_name = UTIL::make_temp_file_name(viewer_temp_folder(), "QORDbmp");
    if (grid.bitmap_reserved_name.empty()) throw std::runtime_error("no temporary file could be made");
    grid.bitmap_file = bitmap_name_of(grid.bitmap_reserved_name);

    int32_t render_status = 0;
    // Tested on the header as it stands now, after make_working_grid has passed the same arrays to
    // the library, whereas colour_raster was settled before that.
    if (grid.I(1) == 15) {
        Module_image_defs_Kestrin::RasterRegistration registration;
        registration.x_first = grid.R(1), registration.x_last = grid.R(2);
        registration.y_bottom = grid.R(3), registration.y_top = grid.R(4);
        Module_image_utils::RasterPicture picture;
        int32_t width = 0, height = 0;
        int16_t load_status = -1;
        Module_image_utils::load_raster_image(grid.gridfile, true, grid.bitmap_file, false, 0, 0, 0, 0, registration,
                                              picture, width, height, load_status);
        // Returns with bitmap_dc still empty from the reset above, so the view has no old picture
        // to show for the new file.
        if (load_status != 0) return load_status;
    } else {
        render_status = render_bitmap();
    }
    grid.bitmap_dc = LoadGraphicDC(grid.bitmap_file);
    if (render_status < 0) return render_status;

    // Only the first showing of a grid sets the zoom and the layout; later renders keep the user's
    // view. The header limits are node centres, so half a cell is added on each side: x from 1000
    // to 2000 with a cell of 50 is laid out from 975 to 2025.
    if (!grid.image_shown && grid.R(2) > grid.R(1) && grid.R(4) > grid.R(3)) {
        const std::array<double, 4> limits = {grid.R(1) - grid.R(5) / 2, grid.R(2) + grid.R(5) / 2,
                                              grid.R(3) - grid.R(6) / 2, grid.R(4) + grid.R(6) / 2};
        host.reset_zoom_scale();
        host.set_picture_layout_using_grid_limits(limits);
        host.set_cursor_mode(false, 3);
        grid.image_shown = true;
    }
    host.repaint_view();
    return 0;
}

// Writes the source grid to a temporary working file, then takes header, statistics and cumulative
// histogram from that file and not from the source. Each step relies on the header arrays left by
// the one before, so their order matters. Returns 0, or a negative status after the working grid
// has been deleted and the user told.
int32_t GridViewerData::make_working_grid() {
    const auto fail = [&](int32_t status, const char* message) {
        delete_working_grid();
        tell(message);
        return status;
    };
    grid.temp_grid_file = UTIL::make_temp_file_name(viewer_temp_folder(), "~QORDgrd");
    if (grid.temp_grid_file.empty()) return fail(-1, "An error occurred while reading the grid file");
    const std::string& work = grid.temp_grid_file;
    int32_t status = -1;
    // A float GeoTIFF is written to the working file by the image utilities; the other formats go
    // through GRDRDGD, with the same read increment along both axes.
    if (grid.I(1) == 15 && grid.I(7) == 2) {
        Module_image_defs_Kestrin::GeoTiffFindings findings;
        Module_image_defs_Kestrin::RasterRegistration registration;
        registration.x_first = grid.R(1), registration.x_last = grid.R(2);
        registration.y_bottom = grid.R(3), registration.y_top = grid.R(4);
        Module_image_utils::read_geotiff_registration(1, grid.gridfile, findings, registration, work, status,
                                                      Module_image_utils::GeoTiffOptions{.main_program_no_data_default =
                                                                                             false});
    } else {
        int32_t xinc = grid.read_increment, yinc = grid.read_increment;
        GRDRDGD(grid.gridfile.c_str(), text_length(grid.gridfile), work.c_str(), text_length(work),
                grid.int_header.data(), grid.real_header.data(), &grid.R(1), &grid.R(2), &xinc, &grid.R(3),
                &grid.R(4), &yinc, &status);
    }
    if (status < 0) return fail(status, "An error occurred while reading the grid file");

    ViewerLibraryState& library = viewer_library_state();
    int32_t header_status = 0;
    // The header arrays are passed again, now with the working file's name, because the later
    // library calls use them together with that file.
    GRDRDH(work.c_str(), text_length(work), grid.int_header.data(), grid.real_header.data(),
           library.text_header.data(), 512, &header_status);
    float zmin = 0, zmax = 0, mean = 0, std_dev = 0;
    int32_t nvalid = 0, ndummy = 0, stat_status = 0;
    GRDSTAT(work.c_str(), text_length(work), grid.int_header.data(), grid.real_header.data(), &zmin, &zmax, &mean,
            &std_dev, &nvalid, &ndummy, &stat_status);
    const float clip = kClipPercentage;
    GRDCUMHST(work.c_str(), text_length(work), grid.int_header.data(), grid.real_header.data(), &clip,
              histogram.histogram.data(), histogram.cumulative.data(), &status);
    // An empty range cannot be spread over bins or colours: a constant grid with both bounds at 5
    // gives 0 and fails with -1. Written as a negated test, it also catches a NaN bound. A
    // negative library status is passed on as it is.
    if (!(grid.R(15) - grid.R(14) > 0) || status < 0)
        return fail(status < 0 ? status : -1, "An error occurred while calculating the histogram");
    histogram.bin_width = histogram_bin_width(grid.R(14), grid.R(15));
    fill_statistics_boxes();
    return 0;
}

// Fills the details boxes from the header: R(1) to R(4) are the west, east, south and north
// limits, R(5) and R(6) the cell size, R(7) the null value, I(8) and I(9) the node counts.
void GridViewerData::fill_details_header_boxes() {
    ImageDetailsBoxes& d = details;
    d.Text_grid_file_name = Module_QORVBUtils::file_name_of_path(grid.gridfile);
    if (const char* name = viewer_format_name(grid.I(1), grid.I(7))) d.Text_grid_format = name;
    d.Text_min_east = base::Format(grid.R(1), "0.0");
    d.Text_max_east = base::Format(grid.R(2), "0.0");
    d.Text_min_north = base::Format(grid.R(3), "0.0");
    d.Text_max_north = base::Format(grid.R(4), "0.0");
    // One cell size below 1 gives four decimals to both, so cells of 0.25 and 50 show as 0.2500
    // and 50.0000.
    const char* cell = (grid.R(5) < 1 || grid.R(6) < 1) ? "0.0000" : "0.0";
    d.Text_x_cell = base::Format(grid.R(5), cell);
    d.Text_y_cell = base::Format(grid.R(6), cell);
    d.Text_num_x = base::Format(grid.I(8), "0");
    d.Text_num_y = base::Format(grid.I(9), "0");
    d.Text_grid_rot = base::Format(grid.R(16), "0.00");
    // A very large negative null is shown with an exponent, -1e32 as -1.00E+32, while -9999 shows
    // as -9999.00.
    d.Text_grid_null = base::Format(grid.R(7), grid.R(7) < -1e10 ? "0.00E+00" : "0.00");
    d.Text_grid_read_increment = base::Format(grid.read_increment, "0");
    host.details_boxes_changed();
}

void GridViewerData::fill_statistics_boxes() {
    // Without a real spread between minimum and maximum the boxes keep their text; the negated
    // test covers NaN as well.
    if (!(grid.R(10) < grid.R(11))) return;
    std::string pattern = "0.0";
    const double v = std::min(std::fabs(grid.R(10)), std::fabs(grid.R(11)));
    // Adds a decimal for each power of ten by which the smaller of the two magnitudes falls below
    // 1. A value of 0.004 adds three zeros to "0.0" and shows as 0.0040. The test on v keeps a
    // limit of exactly zero at one decimal.
    for (double m = 1; v > 0 && v * m < 1; m *= 10) pattern += "0";
    const auto put = [&](std::string& box, double value) {
        // A statistic within 0.1 of the null value counts as not computed, and its box is left
        // alone.
        if (std::fabs(value - grid.R(7)) > 0.1) box = base::Format(value, pattern);
    };
    put(details.Text_grid_zmin, grid.R(10));
    put(details.Text_grid_zmax, grid.R(11));
    put(details.Text_grid_zmean, grid.R(12));
    put(details.Text_grid_zvar, grid.R(13));
    host.details_boxes_changed();
}

// Finds or makes the gradient file for sun shading, trying in turn the temporary one already in
// use, the one beside the source grid, a new one beside it, and a new temporary one. On true,
// derivative_file names a usable file; on false, render_bitmap goes on without shading.
bool GridViewerData::usable_derivative_file() {
    if (!grid.derivative_file.empty() && UTIL::is_listed_temp_file(grid.derivative_file) &&
        derivative_matches(grid.derivative_file, grid))
        return true;
    // Only a listed temporary file is deleted here; a file beside the user's grid is not the
    // viewer's to remove.
    if (UTIL::is_listed_temp_file(grid.derivative_file)) delete_made_file(grid.derivative_file);
    const std::string& work = grid.temp_grid_file;
    const auto make = [&](const std::string& name) {
        int32_t status = -1;
        GRDDRV(work.c_str(), text_length(work), grid.int_header.data(), grid.real_header.data(), name.c_str(),
               text_length(name), &status);
        return status == 0;
    };
    const std::string beside = derivative_name_of(grid.gridfile);
    // A file beside the grid that belongs to another lattice is neither used nor overwritten; the
    // search goes on to a temporary file. That happens, for example, when the working grid was
    // read with a different increment.
    if (!Module_QORVBUtils::file_exists(beside).empty()) {
        if (derivative_matches(beside, grid)) {
            grid.derivative_file = beside;
            return true;
        }
    } else if (make(beside)) {
        grid.derivative_file = beside;
        return true;
    }
    // Another lattice beside the grid, or a folder the viewer cannot write: a
    // file of its own, deleted with the working grid.
    std::string temporary = UTIL::make_temp_file_name(viewer_temp_folder(), "~QORDsun");
    if (temporary.empty()) return false;
    // The name is stored before GRDDRV runs, so that a failed attempt can be deleted through the
    // same field.
    grid.derivative_file = temporary;
    if (make(temporary)) return true;
    delete_made_file(grid.derivative_file);
    return false;
}

// Renders the working grid to bitmap_file. The colour style first fills either the ramp table or
// the palette, then one of three library renderers is chosen: shaded, by colour table, or by
// palette. Needs a working grid, its cumulative histogram and a reserved bitmap name.
int32_t GridViewerData::render_bitmap() {
    ColourRampTable& table = colour.render_colour_table;
    Module_colour_utils::ColourPalette& palette = colour.render_palette;
    ColourTableRows rows;
    int32_t count = 0;
    switch (colour.ColourMap) {
    case elevation:
        DefineElevationTable(count, rows);
        fill_ramp_table(rows, table);
        // A palette size of 0 with a filled ramp table tells the renderers that the colours come
        // from the table.
        palette.palette_size = 0;
        break;
    case Seismic:
        DefineSeismicTable(count, rows);
        fill_ramp_table(rows, table);
        palette.palette_size = 0;
        break;
    default:
        // A user table needs at least two entries to form a ramp; with fewer the style falls back
        // to the built-in colour palette.
        if (colour.ColourMap == UserDefined && colour.ViewerColourTable.count > 1) {
            table = colour.ViewerColourTable;
        } else {
            // The reverse of the ramp styles: the table count is cleared, so the entries of an
            // earlier render are not used, and the palette is built as kind 1 for greyscale or 2
            // for colour.
            table.count = 0;
            palette.sun_azimuth = 0.0f;
            palette.sun_inclination = 45.0f;
            palette.shade_contrast = 1.0f;
            palette.colour_table_file.clear();
            int32_t read_status = 0;
            Module_colour_utils::build_colour_palette(palette, colour.ColourMap == Greyscale ? 1 : 2, read_status);
        }
        break;
    }
    const int32_t rev = colour.InvertColour ? 2 : 1;
    const int32_t mode = colour.HistogramEqualise ? 2 : 1;
    // The colour range runs between the histogram bounds R(14) and R(15) and not between the
    // grid's minimum R(10) and maximum R(11).
    float zmin = static_cast<float>(grid.R(14));
    float zmax = static_cast<float>(grid.R(15));
    const int32_t zero = 0;
    const int32_t bits = kBits24;
    // Both counts are read after the switch above, which is what sets them.
    const int32_t palette_count = palette.palette_size;
    const int32_t colour_count = table.count;
    const auto colours = renderer_colours(palette);
    const std::vector<float> ramp = renderer_table(table);
    const std::string& work = grid.temp_grid_file;
    const std::string& bmp = grid.bitmap_file;
    // Starts as a failure, so a renderer that sets no status is not taken for a success.
    int32_t status = -1;

    // The order of the test matters: usable_derivative_file may write a file, so it runs only when
    // shading is asked for.
    if (colour.SunIlluminated && usable_derivative_file()) {
        const double inc = colour.sun_inclination / kDegreesPerRadian;
        const double az = colour.sun_azimuth / kDegreesPerRadian;
        // Unit vector towards the sun, x to the east and y to the north, with the azimuth
        // clockwise from north. Azimuth 90 and inclination 45 give about (0.707, 0, 0.707), and
        // cosa is then about -0.707.
        const float sx = static_cast<float>(std::sin(az) * std::cos(inc));
        const float sy = static_cast<float>(std::cos(az) * std::cos(inc));
        const float sz = static_cast<float>(std::sin(inc));
        const float cosa = static_cast<float>(std::cos((180.0 - colour.sun_inclination) / kDegreesPerRadian));
        float offset = 1.0f;
        // The offset is the inverse of the contrast, so a contrast of 2 gives 0.5. Zero or a
        // negative contrast keeps 1 and avoids the division.
        if (colour.sun_contrast > 0) {
            offset = 1.0f / colour.sun_contrast;
            if (offset <= cosa) offset += cosa;
        }
        const std::string& sun = grid.derivative_file;
        GRIDSUN_TO_BMP(work.c_str(), text_length(work), sun.c_str(), text_length(sun), bmp.c_str(), text_length(bmp),
                       &zero, &rev, &mode, &zmin, &zmax, histogram.cumulative.data(), &palette_count, colours.data(),
                       &colour_count, ramp.data(), &sx, &sy, &sz, &cosa, &offset, sun_sine_table().data(), &bits, &zero,
                       &zero, &status);
    } else if (colour.ColourMap != Greyscale && colour_count != 0) {
        // Unshaded drawing through the ramp table, for styles that left entries in it.
        GRIDCOLTAB_TO_BMP(work.c_str(), text_length(work), bmp.c_str(), text_length(bmp), &zero, &rev, &mode, &zmin,
                          &zmax, histogram.cumulative.data(), &palette_count, colours.data(), &colour_count,
                          ramp.data(), &zero, &zero, &status);
    } else {
        // Palette drawing, for greyscale and for styles whose table count is 0.
        GRID_TO_BMP(work.c_str(), text_length(work), bmp.c_str(), text_length(bmp), &zero, &rev, &mode, &zmin, &zmax,
                    histogram.cumulative.data(), &palette_count, colours.data(), &bits, &zero, &zero, &status);
    }
    return status;
}

// An unchanged or negative value is ignored. Otherwise the source header is read again, since the
// header arrays were last used for the working grid, and the read increment is worked out for the
// new limit.
void GridViewerData::setMaxCells(int32_t value) {
    if (value == grid.MaxCells || value < 0) return;
    grid.MaxCells = value;
    host.PropertyChanged("MaxCells");
    if (grid.gridfile.empty()) return;
    try {
        read_source_header(grid.gridfile);
        compute_read_increment();
    } catch (const std::exception& e) {
        tell(std::string("An error occurred while loading the grid properties: ") + e.what());
        return;
    }
    // Clearing image_shown makes LoadGrid(true) delete the working grid; left true, the grid would
    // only be drawn again at the old increment.
    grid.image_shown = false;
    LoadGrid(true);
}

// Values at nx float positions, widened to double for GRDVALD. ierr is -1 without a working grid,
// for a count of zero or less, or when one of the spans is shorter than nx; ZVec is then left
// untouched.
void GridViewerData::GetGridValues(int32_t nx, std::span<const float> xvec, std::span<const float> yvec,
                                   std::span<float> ZVec, int32_t& ierr) {
    ierr = -1;
    if (grid.temp_grid_file.empty() || nx <= 0) return;
    const auto n = static_cast<size_t>(nx);
    if (xvec.size() < n || yvec.size() < n || ZVec.size() < n) return;
    try {
        std::vector<double> x(xvec.begin(), xvec.begin() + nx), y(yvec.begin(), yvec.begin() + nx);
        const int32_t mode = 0;
        const float unused = 0.0f;
        const std::string& work = grid.temp_grid_file;
        GRDVALD(&mode, work.c_str(), text_length(work), grid.int_header.data(), grid.real_header.data(), &unused, &nx,
                x.data(), y.data(), ZVec.data(), &ierr);
    } catch (const std::exception&) {
        ierr = -1;
    }
}

// The double form also accepts a negative nx and hands it to GRDVALD unchanged; the spans must
// then hold its magnitude, 5 values for -5. INT32_MIN is refused because its magnitude does not
// fit 32 bits.
void GridViewerData::GetGridValueD(int32_t nx, std::span<const double> xvec, std::span<const double> yvec,
                                   std::span<float> ZVec, int32_t& ierr) {
    ierr = -1;
    if (grid.temp_grid_file.empty() || nx == 0 || nx == INT32_MIN) return;
    const auto n = static_cast<size_t>(nx < 0 ? -static_cast<int64_t>(nx) : nx);
    if (xvec.size() < n || yvec.size() < n || ZVec.size() < n) return;
    const int32_t mode = 0;
    const float unused = 0.0f;
    const std::string& work = grid.temp_grid_file;
    GRDVALD(&mode, work.c_str(), text_length(work), grid.int_header.data(), grid.real_header.data(), &unused, &nx,
            xvec.data(), yvec.data(), ZVec.data(), &ierr);
}

} // namespace Tessaly
