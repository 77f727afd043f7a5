// The colour members (DefineColourMap, GetColourMap, the style, the table
// file and the three switches), the Display Style menu and the decisions of
// the colour-table panel.
#include "gridview/data/GridViewerData.h"

#include <filesystem>

#include "base/BasicNumbers.h"
#include "base/FileBytes.h"
#include "common/foundation/Module_API_utilities.h"
#include "common/foundation/Module_QORVBUtils.h"
#include "common/foundation/UTIL_files.h"
#include "common/georef/Module_colour_utils.h"
#include "gridview/data/GridViewerSupport.h"

namespace Tessaly {

namespace {

using Panel = ViewerDataHost::Panel;

constexpr const char* kColourTableFilter =
    "Colour Table Files (*.tbl;*.lut:*.zon;*.awc;*.csv)|*.tbl;*.lut;*.zon;*.awc;*.csv|All files (*.*)|*.*";

// Reads a colour-table file into the viewer's own table (emptied on failure).
void read_into(const std::string& path, ColourRampTable& table, int32_t& status) {
    // The file goes into a local table first because the reader counts entries from 1, while the
    // viewer keeps three separate arrays that count from 0.
    Module_colour_utils::ColourRampTable read;
    int32_t count = 0;
    Module_colour_utils::read_colour_table_file(path, count, read, status);
    // The count is zeroed before the status is looked at, so a failed read leaves an empty table
    // and not the previous colours. Stale entries may remain in the arrays, but a count of 0 keeps
    // readers such as GetColourMap away from them.
    table.count = 0;
    if (status != 0) return;
    // Entry 1 of the file lands at index 0. Entries beyond kMaxEntries are dropped without an
    // error, and the count set after the loop is capped in the same way.
    for (int32_t i = 1; i <= count && i <= ColourRampTable::kMaxEntries; ++i) {
        const auto at = static_cast<size_t>(i - 1);
        table.red[at] = read.at(i, 0);
        table.green[at] = read.at(i, 1);
        table.blue[at] = read.at(i, 2);
    }
    table.count = std::min(count, ColourRampTable::kMaxEntries);
}

} // namespace

// Takes a table from the host and redraws with it. A count outside 2 to kMaxEntries returns -1
// with the stored table untouched; past that check the old table is given up, even if the rows
// then prove too few.
void GridViewerData::DefineColourMap(int32_t ncol, const ColourTableRows& tableValues, int32_t& ierr) {
    ierr = -1;
    if (ncol < 2 || ncol > ColourRampTable::kMaxEntries) return;
    ColourRampTable& table = colour.ViewerColourTable;
    table.count = 0;
    // Tested before the copy, because the loop indexes ncol rows without checking. With ncol 16
    // and 10 rows supplied, the caller gets the message, -1 and an empty table.
    if (tableValues.size() < static_cast<size_t>(ncol)) {
        tell("An error occurred while copying the colour table : Subscript out of range");
        return;
    }
    for (int32_t i = 0; i < ncol; ++i) {
        const auto& row = tableValues[static_cast<size_t>(i)];
        table.red[static_cast<size_t>(i)] = row[0];
        table.green[static_cast<size_t>(i)] = row[1];
        table.blue[static_cast<size_t>(i)] = row[2];
    }
    table.count = ncol;
    ierr = 0;
    host.show_image_view();
    // The caller finally receives the result of the redraw, so a table that was stored correctly
    // can still come back with an error.
    ierr = LoadGrid(false);
}

// With no table stored, ncol is 0, ierr is -1 and tableValues keeps whatever it held. On success
// it is resized to exactly the stored count, whatever its size was before.
void GridViewerData::GetColourMap(int32_t& ncol, ColourTableRows& tableValues, int32_t& ierr) {
    ierr = -1;
    ncol = 0;
    const ColourRampTable& table = colour.ViewerColourTable;
    if (table.count <= 0) return;
    tableValues.resize(static_cast<size_t>(table.count));
    for (int32_t i = 0; i < table.count; ++i) {
        const auto at = static_cast<size_t>(i);
        tableValues[at] = {table.red[at], table.green[at], table.blue[at]};
    }
    ncol = table.count;
    ierr = 0;
}

// The early return means the host is notified of real changes and not of repeated assignments. The
// setter does not call LoadGrid itself; the same holds for the three switches below.
void GridViewerData::setColourMap(int32_t value) {
    if (value == colour.ColourMap) return;
    colour.ColourMap = value;
    host.PropertyChanged("ImageColourStyle");
}

void GridViewerData::setColourMapFile(const std::string& path) {
    int32_t status = -1;
    read_into(path, colour.ViewerColourTable, status);
    // The path is recorded only if the read succeeded and gave at least one entry. By then
    // read_into has already replaced or emptied the table.
    if (status == 0 && colour.ViewerColourTable.count >= 1) colour.ColourMapFile = path;
}

void GridViewerData::setHistogramEqualise(bool value) {
    if (value == colour.HistogramEqualise) return;
    colour.HistogramEqualise = value;
    host.PropertyChanged("HistogramEqualise");
}

void GridViewerData::setInvertColour(bool value) {
    if (value == colour.InvertColour) return;
    colour.InvertColour = value;
    host.PropertyChanged("InvertColour");
}

void GridViewerData::setSunIlluminated(bool value) {
    if (value == colour.SunIlluminated) return;
    colour.SunIlluminated = value;
    host.PropertyChanged("SunIlluminated");
}

void GridViewerData::rerender_if_shown() {
    // ClearGrid empties gridfile, so an empty name is the test for having nothing to draw. The
    // switch keeps its new value either way and applies to the next grid.
    if (!grid.gridfile.empty()) LoadGrid(false);
}

void GridViewerData::menu_apply_histogram_Click() {
    colour.HistogramEqualise = !colour.HistogramEqualise;
    rerender_if_shown();
}

void GridViewerData::menu_invert_colour_Click() {
    colour.InvertColour = !colour.InvertColour;
    rerender_if_shown();
}

void GridViewerData::menu_sun_illuminated_Click() {
    colour.SunIlluminated = !colour.SunIlluminated;
    rerender_if_shown();
}

void GridViewerData::mnuColourMap_Click(int index) {
    // Picking the style already in force just closes the colour-table panel. UserDefined is let
    // through so that picking it again can bring its panel back.
    if (index == colour.ColourMap && index != UserDefined) {
        host.set_panel_visible(Panel::colour_table, false);
        return;
    }
    if (index == UserDefined) {
        host.set_panel_visible(Panel::details, false);
        host.set_panel_visible(Panel::histogram, false);
        host.set_panel_visible(Panel::colour_table, true);
    } else {
        host.set_panel_visible(Panel::colour_table, false);
    }
    host.close_profile_display();
    colour.ColourMap = index;
    // UserDefined does not redraw here because its table may not be chosen yet;
    // Command_select_colour_table_Click redraws once a file has been read.
    if (!grid.gridfile.empty() && index != UserDefined) LoadGrid(false);
}

// Returns status 0 and the chosen path in name once the table has been loaded. On a cancel or a
// failed read, status is not 0 and name is left as it was.
void GridViewerData::select_colour_table_file(const std::string& folder, std::string& name, int32_t& status) {
    Module_QORVBUtils::CurrentFolderGuard restore_folder;
    status = -1;
    try {
        std::string chosen;
        const std::string& current = colour.ColourMapFile;
        if (!folder.empty()) {
            std::string f = base::Trim(folder);
            if (f.back() != '/' && f.back() != '\\') f += '/';
            chosen = f + (current.empty() ? std::string("*.*") : Module_QORVBUtils::file_name_of_path(current));
        } else {
            chosen = current.empty() ? std::string("*.*") : current;
        }
        int32_t flag = 0;
        Module_API_utilities::open_file_dialog(chosen, kColourTableFilter, "Select Colour Table File", false, flag);
        // A cancel leaves status at the -1 set on entry, and the table has not been touched yet.
        if (flag == -1) return;
        read_into(chosen, colour.ViewerColourTable, status);
        if (status != 0) return;
        name = chosen;
        // Kept in the shared colour-table folder for the next choice; a folder
        // the user cannot write to costs only that copy.
        try {
            const std::string kept = colour_table_folder() + "/" + Module_QORVBUtils::file_name_of_path(chosen);
            // file_exists gives an empty string for a missing file. A copy already kept under the
            // same name is left alone, so a different table with that name does not replace it.
            if (Module_QORVBUtils::file_exists(kept).empty()) {
                UTIL::make_folder_path(colour_table_folder());
                base::write_file_atomic(kept, base::read_file_text(chosen));
            }
        } catch (const std::exception&) {
        }
    } catch (const std::exception&) {
        status = -1;
    }
}

void GridViewerData::Command_select_colour_table_Click(int index) {
    std::string name;
    int32_t status = -1;
    // Index 1 starts the dialog in the shared colour-table folder; other indexes pass an empty
    // folder, which makes the current table file the starting point.
    select_colour_table_file(index == 1 ? colour_table_folder() : std::string(), name, status);
    if (status != 0 || name.empty()) return;
    colour.ColourMapFile = name;
    // Path and style are both set before LoadGrid, so the redraw already runs with the new choice.
    // The panel is hidden for the length of the redraw and then put back.
    colour.ColourMap = UserDefined;
    if (!grid.gridfile.empty()) {
        host.set_panel_visible(Panel::colour_table, false);
        LoadGrid(false);
        host.set_panel_visible(Panel::colour_table, true);
    }
}

void GridViewerData::Command_clear_colour_table_Click() {
    colour.ColourMapFile.clear();
    // A zero count is what marks the table as empty; GetColourMap then answers -1 until another
    // table is read or defined.
    colour.ViewerColourTable.count = 0;
    if (!grid.gridfile.empty()) {
        host.set_panel_visible(Panel::colour_table, false);
        LoadGrid(false);
        host.set_panel_visible(Panel::colour_table, true);
    }
    colour.ColourMap = Rainbow;
}

} // namespace Tessaly
