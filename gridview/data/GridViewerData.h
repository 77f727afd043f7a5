#pragma once
// The data side of a GridViewer: the members and handlers that assign, load,
// colour, equalise, describe and save the grid or image the viewer shows,
// written over the viewer's state records and the ViewerDataHost the control
// implements. The GridViewer holds one GridViewerData and forwards its
// members of the same names to it; tests drive it with a fake host.
//
// Conventions as the control's (controls/treeview/VBTreeView.h): a property is
// a getter named after it and a setter "set" + the name; failures come back as
// status results (0 success, -1 failure) after the system's own message, and
// nothing throws out of a member. Host arrays are sized containers whose
// element i - 1 is the member's element i; a count beyond them reads, writes
// or samples nothing.
//
// Headless: no widget is made here. Dialogs and message boxes go through
// platform::ui().
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "gridview/data/ViewerColourState.h"
#include "gridview/data/ViewerColourTables.h"
#include "gridview/data/ViewerDataHost.h"
#include "gridview/data/ViewerGridState.h"
#include "gridview/data/ViewerHistogramState.h"

namespace Tessaly {

// The texts of the Image Details panel's boxes, by their control names. The
// load fills the header and statistics boxes; the panel shows the record and
// keeps the editable boxes' edits in it (ViewerDataHost::details_boxes_changed).
struct ImageDetailsBoxes {
    std::string Text_grid_file_name, Text_grid_format;
    std::string Text_min_east, Text_max_east, Text_min_north, Text_max_north;
    std::string Text_x_cell, Text_y_cell, Text_num_x, Text_num_y;
    std::string Text_grid_read_increment, Text_grid_rot, Text_grid_null;
    std::string Text_grid_zmin, Text_grid_zmax, Text_grid_zmean, Text_grid_zvar;
    std::string Text_sun_inclin, Text_sun_azimuth, Text_sun_contrast;
    std::string Text_datum, Text_projection, Text_EPSG_code;
};

// What the last Save Grid of this viewer chose.
struct SaveGridState {
    std::string outputFileName;
    int32_t outputFormat = 0;    // GridOutputFormat code
    bool rasterSource = false;   // the source counts as a raster image
    int32_t exportEpsgCode = 0;  // written into GeoTIFF headers
};

// The format-name table of the details panel: the text for format code 1..25
// (15 by element kind); nullptr for any other code.
const char* viewer_format_name(int32_t code, int32_t element_kind);

// How a file's header or registration read ended.
enum class AssignResult { assigned, refused, no_registration };

class GridViewerData {
public:
    GridViewerData(ViewerGridState& grid, ViewerColourState& colour, ViewerDataHost& host);
    ~GridViewerData();
    GridViewerData(const GridViewerData&) = delete;
    GridViewerData& operator=(const GridViewerData&) = delete;

    ViewerGridState& grid;
    ViewerColourState& colour;
    ViewerDataHost& host;
    ViewerHistogramState histogram;
    ImageDetailsBoxes details;
    SaveGridState save;

    // ---- assignment (gridfile, ClearGrid, limits) ----
    const std::string& gridfile() const { return grid.gridfile; }
    void setgridfile(const std::string& path);
    void ClearGrid();
    void GetGridLimits(float& xmin, float& xmax, float& dx, int32_t& nx, float& ymin, float& ymax, float& dy,
                       int32_t& ny, float& zmin, float& zmax, float& znull, int32_t& ierr);
    void GetGridLimitsD(double& xmin, double& xmax, double& dx, int32_t& nx, double& ymin, double& ymax, double& dy,
                        int32_t& ny, float& zmin, float& zmax, float& znull, int32_t& ierr);
    // The read increment from MaxCells and the header. Throws base::BasicOverflow
    // for an increment beyond 32 bits and std::domain_error for a zero spacing.
    void compute_read_increment();

    // ---- render pipeline ----
    int32_t LoadGrid(bool doReload);
    int32_t MaxCells() const { return grid.MaxCells; }
    void setMaxCells(int32_t value);
    void GetGridValues(int32_t nx, std::span<const float> xvec, std::span<const float> yvec, std::span<float> ZVec,
                       int32_t& ierr);
    void GetGridValueD(int32_t nx, std::span<const double> xvec, std::span<const double> yvec, std::span<float> ZVec,
                       int32_t& ierr);

    // ---- colour members and the Display Style menu ----
    void DefineColourMap(int32_t ncol, const ColourTableRows& tableValues, int32_t& ierr);
    void GetColourMap(int32_t& ncol, ColourTableRows& tableValues, int32_t& ierr);
    int32_t ColourMap() const { return colour.ColourMap; }
    void setColourMap(int32_t value);
    const std::string& ColourMapFile() const { return colour.ColourMapFile; }
    void setColourMapFile(const std::string& path);
    bool HistogramEqualise() const { return colour.HistogramEqualise; }
    void setHistogramEqualise(bool value);
    bool InvertColour() const { return colour.InvertColour; }
    void setInvertColour(bool value);
    bool SunIlluminated() const { return colour.SunIlluminated; }
    void setSunIlluminated(bool value);
    void menu_apply_histogram_Click();
    void menu_invert_colour_Click();
    void menu_sun_illuminated_Click();
    void mnuColourMap_Click(int index);
    // The colour-table panel: the file dialog and the read of a colour table
    // (folder "" for none); status 0 done, -1 cancelled or failed.
    void select_colour_table_file(const std::string& folder, std::string& name, int32_t& status);
    void Command_select_colour_table_Click(int index);
    void Command_clear_colour_table_Click();

    // ---- histogram members and the Histogram menu ----
    void write_histogram_file(const std::string& path, int32_t& status);
    void read_histogram_file(const std::string& path, int32_t& status);
    void SaveHistogram();
    void ReadHistogram(int32_t& ierr);
    void DefineHistogramFile(const std::string& HistFile, int32_t& ierr);
    void GetHistogramFile(const std::string& HistFile, int32_t& ierr);
    void GetHistogram(float& grmin, float& grmax, std::span<int32_t> cumHist, int32_t& ierr);
    void DefineHistogram(float& grmin, float& grmax, std::span<const int32_t> cumHist, int32_t& ierr);
    void mnuHistogram_Click(int index);
    // The histogram panel's Update (from the range texts and the style index,
    // -1 for none) and Reset; false after a refusal message.
    bool update_histogram(const std::string& minimum_text, const std::string& maximum_text, int style);
    void reset_histogram();

    // ---- Image Details panel ----
    void menu_display_image_details_Click();
    // Opening steps: EPSG definitions, default ERMapper names, the editable
    // boxes and the sun snapshot.
    void prepare_image_details();
    void Spin_sun_azimuth_Click(bool up);
    void Spin_sun_illumination_Click(bool up);
    // Done: true when the panel was closed, false when a check kept it open.
    bool Command_done_details_Click();
    void Command_define_mapinfo_Click();
    void Command_select_EPSG_code_Click();

    // ---- Save Grid ----
    void DefineOutputGridFileName(const std::string& fname) { grid.defaultOutputName = fname; }
    void mnuSaveGrid_Click(int index);
    void export_grid(int32_t& status);

private:
    AssignResult read_source_header(const std::string& path);
    void delete_made_file(std::string& name);
    void delete_bitmap_files();
    void delete_working_grid();
    int32_t make_working_grid();
    void fill_details_header_boxes();
    void fill_statistics_boxes();
    int32_t render_bitmap();
    bool usable_derivative_file();
    int32_t load_grid_steps(bool doReload);
    void rerender_if_shown();

    std::array<float, 3> sun_snapshot_{};  // azimuth, inclination, contrast when the panel opened
};

} // namespace Tessaly
