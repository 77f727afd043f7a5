// The Save Grid command: its checks, the file choice, the routing to the
// raster exporter or the grid export driver, and the driver itself, which
// samples the working grid row by row (GRDVALD) and hands each row to the
// format writers.
#include "gridview/data/GridViewerData.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "base/BasicNumbers.h"
#include "common/foundation/Module_API_utilities.h"
#include "common/foundation/Module_QORVBUtils.h"
#include "gridview/coordsys/dialogs/Form_define_MapInfo_transform.h"
#include "gridview/coordsys/dialogs/Form_utility_define_EPSG_codes.h"
#include "gridview/coordsys/Module_projections_coordsys.h"
#include "gridview/data/GridOutputFormats.h"
#include "gridview/data/GridViewerSupport.h"
#include "gridview/data/Module_raster_output.h"
#include "gridview/data/ViewerLibraryState.h"
#include "platform/MemoryMap.h"
#include "platform/UiServices.h"
#include "quantrel.h"

namespace Tessaly {

namespace {

using Panel = ViewerDataHost::Panel;

// GeoTIFF stores its keys as unsigned 16-bit numbers, so a larger code cannot be written.
constexpr int32_t kLargestEpsg = 65535;

// Marks the library's one Save Grid in progress for the life of a scope.
class SaveGridRunning {
public:
    // Set and cleared with the scope, so each early return and each exception in mnuSaveGrid_Click
    // ends the mark. It does not nest: an inner object would clear the mark of the outer one,
    // hence the test of the flag before one is made.
    SaveGridRunning() { viewer_library_state().save_grid_running = true; }
    ~SaveGridRunning() { viewer_library_state().save_grid_running = false; }
    SaveGridRunning(const SaveGridRunning&) = delete;
    SaveGridRunning& operator=(const SaveGridRunning&) = delete;
};

// Whether the raster exporter writes the entry of `code`.
bool is_raster_code(int32_t code) {
    // A code without an entry counts as not raster.
    const SaveGridEntry* entry = save_grid_entry_of_code(code);
    return entry && entry->raster;
}

// The files an export of `code` to `chosen` writes whose replacement the
// user is asked about: the grid file under the format's extension (both
// ERMapper files), or the raster image.
std::vector<std::string> written_files(int32_t code, const std::string& chosen) {
    // The chosen extension is dropped and the format's own is put on. For ERMapper, a choice of
    // mag.dat gives mag.ers and mag, header and data.
    const std::string base_path = Module_QORVBUtils::folder_of_path(chosen) + Module_QORVBUtils::file_base_name(chosen);
    if (code == kERMapper) return {base_path + ".ers", base_path};
    if (code == kBilArcView) return {base_path + ".bil"};
    if (code == kGeoTiffRaster) return {base_path + ".tif"};
    // Here the typed extension picks the image type: JPG and JPEG both become .jpg, one starting
    // with J2 becomes .j2k, and the rest .bmp.
    if (code == kBmpJpgArcViewMapInfo) {
        const std::string ext = base::UCase(base::Trim(Module_QORVBUtils::file_extension(chosen)));
        if (ext == "JPG" || ext == "JPEG") return {base_path + ".jpg"};
        if (ext.rfind("J2", 0) == 0) return {base_path + ".j2k"};
        return {base_path + ".bmp"};
    }
    const SaveGridEntry* entry = save_grid_entry_of_code(code);
    return {base_path + "." + (entry ? entry->extension : "")};
}

// Loads the EPSG definitions once, where the EPSG Codes dialog keeps them.
void load_epsg_definitions() {
    Module_projections::CoordsysState& coordsys = Module_projections::coordsys_state();
    // A positive count means the definitions are loaded. A missing file leaves it at 0, and the
    // caller then skips the EPSG dialog.
    if (coordsys.registry.epsg_definitions.projected_crs_count > 0) return;
    const std::string path = Module_projections::epsg_definitions_file();
    if (Module_QORVBUtils::file_exists(path).empty()) return;
    int32_t status = 0;
    Module_projections::read_epsg_definitions(path, status);
    // After a failed read the count goes back to 0, so a partly read list is not offered and the
    // next export tries again.
    if (status < 0) coordsys.registry.epsg_definitions.projected_crs_count = 0;
}

// The rows of a working grid of 4-byte reals read in place: the values
// GRDVALD gives at node positions are the stored ones, so a row of nodes is
// the stored row itself. open() is false for anything else, and the driver
// then samples through GRDVALD.
class WorkingGridRows {
public:
    // Maps the working file and checks that its rows can be copied as they are. read() may be
    // called only after this has returned true, as rows_ is set last.
    bool open(const std::string& path, const ViewerGridState& grid) {
        constexpr int64_t kHeaderBytes = 512;
        nx_ = grid.I(8), ny_ = grid.I(9);
        const int32_t sense = grid.I(6);
        // Sense 1 means the southern row is stored first, -2 the northern one; other layouts are
        // left to GRDVALD.
        if (nx_ < 1 || ny_ < 1 || (sense != 1 && sense != -2)) return false;
        north_first_ = sense == -2;
        mapping_ = platform::MemoryMapping::open_file_read_only(path);
        // The exact size also rules out other element sizes and cut files: 200 by 100 nodes must
        // give 512 + 4 * 200 * 100 = 80512 bytes.
        if (!mapping_.valid() || mapping_.size() != kHeaderBytes + 4 * static_cast<int64_t>(nx_) * ny_) return false;
        view_ = mapping_.map_view(0, mapping_.size());
        if (!view_.mapped()) return false;
        rows_ = view_.data() + kHeaderBytes;
        return true;
    }
    // Row `from_south` (0 = the southern row) into `out`.
    void read(int32_t from_south, float* out) const {
        // With 100 rows stored north first, row 0 from the south is stored row 99. The 64-bit
        // index keeps the byte offset below from overflowing on large grids.
        const int64_t stored = north_first_ ? ny_ - 1 - from_south : from_south;
        std::memcpy(out, rows_ + 4 * stored * nx_, 4 * static_cast<size_t>(nx_));
    }

private:
    // Declared before the view on purpose: members are destroyed in reverse order, so the view
    // goes before the mapping it came from.
    platform::MemoryMapping mapping_;
    platform::MemoryView view_;
    const uint8_t* rows_ = nullptr;
    int32_t nx_ = 0, ny_ = 0;
    bool north_first_ = true;
};

} // namespace

// Runs the whole command: checks, the dialogs the format needs, the file choice, the overwrite
// question, the export header, then the raster or the grid export. The header has to be filled
// before export_grid, which reads it from the library state.
void GridViewerData::mnuSaveGrid_Click(int index) {
    // Dialogs and process_events run during a save and can deliver another menu click, which is
    // dropped here.
    if (viewer_library_state().save_grid_running) return;
    if (index < 0 || index >= static_cast<int>(save_grid_entries().size())) return;
    SaveGridRunning running;
    host.set_panel_visible(Panel::details, false);
    host.set_panel_visible(Panel::colour_table, false);
    host.close_profile_display();
    // A rendered bitmap is needed in each case; a working grid is not asked for with code 15,
    // which covers the colour pictures.
    if (grid.bitmap_file.empty() || (grid.temp_grid_file.empty() && grid.I(1) != 15)) return;

    Module_QORVBUtils::CurrentFolderGuard restore_folder;
    const int32_t code = save_grid_entries()[static_cast<size_t>(index)].code;
    Module_projections::CoordsysState& coordsys = Module_projections::coordsys_state();
    try {
        // The suggested name loses its extension here; choose_output_grid_file then gets it
        // together with the format code.
        const std::string& source = grid.defaultOutputName.empty() ? grid.gridfile : grid.defaultOutputName;
        save.outputFileName = Module_QORVBUtils::folder_of_path(source) + Module_QORVBUtils::file_base_name(source);
        save.outputFormat = code;
        const int32_t format = grid.I(1);
        // Decides whether the source is a picture rather than a grid of values: PCI, BIL and BIP
        // count as one, ERMapper only under the two header conditions, and code 15 unless it holds
        // floats.
        save.rasterSource = (format == 1 && grid.I(5) != 4 && grid.I(2) >= 3) || format == 4 || format == 5 ||
                            format == 6 || (format == 15 && grid.I(7) != 2);
        // The refusal works one way: a picture cannot become a grid, but a grid may be saved as a
        // picture from its rendered bitmap.
        if (save.rasterSource && !is_raster_code(code)) {
            tell("You cannot write out a raster file using the specified format");
            return;
        }
        std::string folder, extension, filter;
        choose_output_grid_file(save.outputFileName, code, folder, extension, filter);

        if (code == kERMapper) {
            // ERMapper output needs both a datum and a projection; text of blanks counts as empty.
            if (base::Trim(details.Text_datum).empty()) {
                tell("You have not specified the Datum to use for this grid");
                return;
            }
            if (base::Trim(details.Text_projection).empty()) {
                tell("You have not specified the projection for this grid");
                return;
            }
        } else if (code == kGeoTiffRaster || code == kGeoTiffFloat32) {
            load_epsg_definitions();
            if (coordsys.registry.epsg_definitions.projected_crs_count > 0) {
                // Reset before the dialog so that the result of an earlier one is not read as this
                // answer; anything but 0 afterwards ends the save.
                coordsys.epsg_dialog_result = 0;
                Form_utility_define_EPSG_codes::show_modal();
                if (coordsys.epsg_dialog_result != 0) return;
                details.Text_EPSG_code = base::Format(coordsys.viewer_epsg_code, "0");
                host.details_boxes_changed();
            }
            // When no definitions could be loaded, the dialog is skipped and the code already held
            // by the viewer is used.
            save.exportEpsgCode = coordsys.viewer_epsg_code;
            if (save.exportEpsgCode > kLargestEpsg) {
                tell("An error occurred while writing the GeoTIFF header: the EPSG code " +
                     std::to_string(save.exportEpsgCode) + " does not fit a GeoTIFF key (at most 65535)");
                return;
            }
        } else if (code == kBmpJpgArcViewMapInfo) {
            // The groups are set up on first need. If there are still none, the save goes on
            // without the transform dialog.
            if (coordsys.mapinfo_group_count <= 0) Module_projections::init_coordinate_systems();
            if (coordsys.mapinfo_group_count > 0) {
                coordsys.mapinfo_dialog_result = 0;
                Form_define_MapInfo_transform::show_modal();
                if (coordsys.mapinfo_dialog_result != 0) return;
            }
        }

        int32_t flag = 1;
        Module_API_utilities::save_file_dialog(save.outputFileName, extension, filter, "Select Output File", flag);
        // A flag of -1 means no file was chosen.
        if (flag == -1) {
            host.show_progress_bar(false);
            return;
        }
        if (code == kBmpJpgArcViewMapInfo) {
            // Checked after the dialog because the extension comes from the chosen name; TIFF has
            // a menu entry of its own, with the EPSG step that this one does not run.
            const std::string ext = base::UCase(base::Trim(Module_QORVBUtils::file_extension(save.outputFileName)));
            if (ext == "TIF" || ext == "TIFF") {
                tell("You cannot write out a raster file using the specified format");
                host.show_progress_bar(false);
                return;
            }
        }
        // One question covers the whole set, so an ERMapper save asks when either of its two files
        // is there.
        bool exists = false;
        for (const std::string& file : written_files(code, save.outputFileName))
            exists = exists || !Module_QORVBUtils::file_exists(file).empty();
        if (exists && platform::ui().message_box("That file already, exists, overwrite?", platform::vbYesNo, "") !=
                          platform::vbYes) {
            host.show_progress_bar(false);
            return;
        }

        GridExportHeader& h = viewer_library_state().export_header;
        // Starts from defaults so that settings of an earlier export, such as skipNulls or
        // writerNull, do not carry over into this one.
        h = GridExportHeader{};
        h.xmin = grid.R(1), h.xmax = grid.R(2), h.ymin = grid.R(3), h.ymax = grid.R(4);
        h.dx = grid.R(5), h.dy = grid.R(6);
        h.nx = grid.I(8), h.ny = grid.I(9);
        // The header keeps the null and the statistics as floats, while the limits and spacings
        // are copied without a cast.
        h.nullValue = static_cast<float>(grid.R(7));
        h.zmin = static_cast<float>(grid.R(10));
        h.zmax = static_cast<float>(grid.R(11));
        h.zmean = static_cast<float>(grid.R(12));
        h.zstd = static_cast<float>(grid.R(13));

        if (is_raster_code(code)) {
            int32_t status = -1;
            // Exports the bitmap as rendered, with its present colours and shading; the grid
            // values are not read.
            Module_raster_output::export_raster_image(grid.bitmap_file, save.outputFileName, code, h.xmin, h.xmax,
                                                      h.dx, h.nx, h.ymin, h.ymax, h.dy, h.ny, save.exportEpsgCode,
                                                      status);
            if (status == 0) tell("Output complete");
        } else {
            int32_t status = -1;
            export_grid(status);
            if (status == 0) {
                // A finished grid export also gets a histogram file of the same base name, so
                // mag.grd is joined by mag.hst.
                int32_t written = -1;
                write_histogram_file(Module_QORVBUtils::folder_of_path(save.outputFileName) +
                                         Module_QORVBUtils::file_base_name(save.outputFileName) + ".hst",
                                     written);
                tell("Output complete");
            }
        }
    } catch (const std::exception& e) {
        tell(std::string("An error occurred while writing the grid file: ") + e.what());
    }
    host.show_progress_bar(false);
}

// Samples the working grid row by row, or column by column for Newmont, and passes each line to
// the format writer. Relies on outputFormat, outputFileName and the export header set by
// mnuSaveGrid_Click. status stays -1 until the file has been committed, so an exception cannot
// look like success.
void GridViewerData::export_grid(int32_t& status) {
    status = -1;
    const int32_t code = save.outputFormat;
    GridExportHeader& h = viewer_library_state().export_header;
    // Only an explicit Yes writes the null nodes; any other answer skips them.
    if (code == kXYZ)
        h.skipNulls = platform::ui().message_box("Write null data to output file?", platform::vbYesNo,
                                                 "Save null data") != platform::vbYes;
    std::string path = Module_QORVBUtils::folder_of_path(save.outputFileName) +
                       Module_QORVBUtils::file_base_name(save.outputFileName);
    // ERMapper keeps the bare path without an extension, matching the data file named in
    // written_files.
    if (code != kERMapper) {
        std::string folder, extension, filter;
        choose_output_grid_file(path, code, folder, extension, filter);
    }
    // Set before write_grid_file, which receives this header.
    if (code == kGeoTiffFloat32) h.writerNull = -99999.0f;
    GridOutputFile file;
    int32_t header_status = -1;
    write_grid_file(file, path, code, h, save.exportEpsgCode, header_status);
    // Leaves before the progress bar is shown and before any commit.
    if (header_status < 0) {
        status = header_status;
        return;
    }
    host.show_progress_bar(true);
    host.set_progress_value(0);

    // Newmont swaps the loops: the outer one runs over nx columns and each line holds ny values.
    const bool by_columns = code == kNewmont;
    const int32_t outer = by_columns ? h.nx : h.ny;
    const int32_t n = by_columns ? h.ny : h.nx;
    // These three formats are sent from the northern row down, the rest from the south up. With y
    // from 0 to 100 and a spacing of 25, the second line is at 75 or at 25.
    const bool top_down = code == kERMapper || code == kArcInfo || code == kGeoTiffFloat32;
    // The clamp matters because a negative count turned into size_t would ask for a huge buffer.
    std::vector<double> xs(static_cast<size_t>(std::max(n, 0))), ys(xs.size());
    std::vector<float> zs(xs.size());
    const std::string& work = grid.temp_grid_file;
    const int32_t mode = 0;
    const float unused = 0.0f;
    int percent_shown = -1;
    WorkingGridRows rows;
    // Stored rows can stand in for samples only if the output nodes are exactly those of the
    // working grid. rows.open comes last, so the file is mapped only once the cheaper tests have
    // passed.
    const bool in_place = !by_columns && n == grid.I(8) && outer == grid.I(9) && h.xmin == grid.R(1) &&
                          h.ymin == grid.R(3) && h.dx == grid.R(5) && h.dy == grid.R(6) && rows.open(work, grid);
    for (int32_t k = 1; k <= outer; ++k) {
        double y = 0.0;
        if (by_columns) {
            const double x = h.xmin + (k - 1) * h.dx;
            // Positions are worked out from the origin each time and not by adding up steps, so
            // rounding errors do not build up along the line.
            for (int32_t i = 0; i < n; ++i) xs[static_cast<size_t>(i)] = x, ys[static_cast<size_t>(i)] = h.ymin + i * h.dy;
        } else {
            y = top_down ? h.ymax - (k - 1) * h.dy : h.ymin + (k - 1) * h.dy;
            for (int32_t i = 0; i < n; ++i) xs[static_cast<size_t>(i)] = h.xmin + i * h.dx, ys[static_cast<size_t>(i)] = y;
        }
        int32_t ierr = 0;
        // read() counts rows from the south: with 100 rows, the first line is row 99 when going
        // down and row 0 when going up.
        if (in_place)
            rows.read(top_down ? outer - k : k - 1, zs.data());
        else
            GRDVALD(&mode, work.c_str(), text_length(work), grid.int_header.data(), grid.real_header.data(), &unused,
                    &n, xs.data(), ys.data(), zs.data(), &ierr);
        write_text_grid_rows(file, code, h, y, n, k, zs);
        const int percent = static_cast<int>(std::nearbyint(100.0 * k / outer));
        // The bar is updated and events are handled only when the whole percentage changes, about
        // a hundred times however many rows there are. Starting from -1 makes the first row count
        // as a change.
        if (percent != percent_shown) {
            percent_shown = percent;
            host.set_progress_value(percent);
            platform::ui().process_events();
        }
    }
    // Reached only after the last line has been handed over; an exception in the loop leaves the
    // file uncommitted.
    file.commit();
    status = 0;
}

} // namespace Tessaly
