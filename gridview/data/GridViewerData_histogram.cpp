// The histogram members (.hst files through the dialogs or by name, the
// cumulative histogram handed to hosts), the Histogram menu, and the histogram
// panel's Update and Reset.
#include "gridview/data/GridViewerData.h"

#include <algorithm>

#include "base/BasicNumbers.h"
#include "common/foundation/Module_API_utilities.h"
#include "common/foundation/Module_QORVBUtils.h"
#include "gridview/data/GridViewerSupport.h"
#include "gridview/data/HistogramFile.h"
#include "gridview/data/HistogramShapes.h"
#include "platform/UiServices.h"
#include "quantrel.h"

namespace Tessaly {

namespace {

using Panel = ViewerDataHost::Panel;

constexpr const char* kHistogramFilter = "Histogram Files (*.hst)|*.hst|All files (*.*)|*.*";
constexpr const char* kHistogramTitle = "Select Histogram File";

} // namespace

// Saves the display limits with the cumulative counts, because the counts mean nothing without the
// range they cover.
void GridViewerData::write_histogram_file(const std::string& path, int32_t& status) {
    HistogramFileContents contents;
    contents.low = grid.R(14);
    contents.high = grid.R(15);
    contents.cumulative = histogram.cumulative;
    // The qualifier is needed: inside the class the bare name would find this member and not the
    // free function.
    Tessaly::write_histogram_file(path, contents, status);
}

// Reads into a local copy first, so a failed read leaves the limits and the histogram as they
// were. On success the bin width is worked out again, because it depends on the limits just
// replaced.
void GridViewerData::read_histogram_file(const std::string& path, int32_t& status) {
    HistogramFileContents contents;
    Tessaly::read_histogram_file(path, contents, status);
    if (status != 0) return;
    grid.R(14) = contents.low;
    grid.R(15) = contents.high;
    histogram.cumulative = contents.cumulative;
    histogram.bin_width = histogram_bin_width(contents.low, contents.high);
}

// The name the histogram dialogs propose.
static std::string proposed_histogram_name(const ViewerGridState& grid, const ViewerHistogramState& histogram) {
    // Without an output name, the last histogram file is proposed. Otherwise the proposal sits
    // next to the output: "D:/out/area.grd" gives "D:/out/area.hst".
    if (grid.defaultOutputName.empty()) return histogram.histogram_file;
    return Module_QORVBUtils::folder_of_path(grid.defaultOutputName) +
           Module_QORVBUtils::file_base_name(grid.defaultOutputName) + ".hst";
}

void GridViewerData::SaveHistogram() {
    Module_QORVBUtils::CurrentFolderGuard restore_folder;
    try {
        // The same string carries the proposal into the dialog and the user's choice out of it.
        std::string name = proposed_histogram_name(grid, histogram);
        int32_t flag = 1;
        Module_API_utilities::save_file_dialog(name, "hst", kHistogramFilter, kHistogramTitle, flag);
        // Both a cancel here and a refusal to overwrite leave before anything is written, and
        // histogram_file keeps its old value.
        if (flag == -1) return;
        // The new file replaces an existing one only once it is complete.
        if (!Module_QORVBUtils::file_exists(name).empty() &&
            platform::ui().message_box("That file already, exists, overwrite?", platform::vbYesNo, "") !=
                platform::vbYes)
            return;
        int32_t status = -1;
        write_histogram_file(name, status);
        histogram.histogram_file = name;
    } catch (const std::exception& e) {
        tell(std::string("An error occurred while saving the histogram: ") + e.what());
    }
}

// Loads a histogram chosen by the user but does not redraw; mnuHistogram_Click does that when ierr
// comes back as 0.
void GridViewerData::ReadHistogram(int32_t& ierr) {
    Module_QORVBUtils::CurrentFolderGuard restore_folder;
    try {
        std::string name = proposed_histogram_name(grid, histogram);
        ierr = 0;
        int32_t flag = 0;
        Module_API_utilities::open_file_dialog(name, kHistogramFilter, kHistogramTitle, false, flag);
        // A cancel is reported as -1, the same kind of answer as a failed read, so the caller
        // needs a single test.
        if (flag == -1) ierr = -1;
        if (ierr == 0) {
            read_histogram_file(name, ierr);
            // Remembered only after a good read, since this name is what the next dialog proposes
            // if there is no output name.
            if (ierr == 0) histogram.histogram_file = name;
        }
    } catch (const std::exception&) {
    }
}

// The version for hosts, which name the file and see no dialog. Unlike ReadHistogram it redraws at
// once, so ierr ends up as the result of LoadGrid; a failed read stops before the redraw and
// returns its own status.
void GridViewerData::DefineHistogramFile(const std::string& HistFile, int32_t& ierr) {
    ierr = -1;
    // Without a working grid there is nothing to apply a histogram to, so the call ends with -1
    // and no message.
    if (grid.temp_grid_file.empty()) return;
    try {
        if (Module_QORVBUtils::file_exists(HistFile).empty()) {
            tell("The specified histogram file does not exist");
            return;
        }
        read_histogram_file(HistFile, ierr);
        if (ierr != 0) return;
        histogram.histogram_file = HistFile;
        host.show_image_view();
        ierr = LoadGrid(false);
    } catch (const std::exception& e) {
        tell(std::string("An error occurred while reading the histogram data: ") + e.what());
    }
}

// Writes the current histogram to the named file; the caller receives only the status. If the user
// declines to overwrite, ierr stays -1. The name is not remembered for later dialogs, unlike in
// SaveHistogram.
void GridViewerData::GetHistogramFile(const std::string& HistFile, int32_t& ierr) {
    ierr = -1;
    if (grid.temp_grid_file.empty()) return;
    try {
        if (!Module_QORVBUtils::file_exists(HistFile).empty() &&
            platform::ui().message_box("The specified histogram file already exists. Overwrite?", platform::vbYesNo,
                                       "") != platform::vbYes)
            return;
        write_histogram_file(HistFile, ierr);
    } catch (const std::exception& e) {
        tell(std::string("An error occurred while writing the histogram data: ") + e.what());
    }
}

void GridViewerData::GetHistogram(float& grmin, float& grmax, std::span<int32_t> cumHist, int32_t& ierr) {
    ierr = -1;
    // Refuses without a message if there is no working grid, the limits do not form a range, or
    // nothing has been counted. Equal limits fail too, such as the 0 and 0 that reset_histogram
    // starts from.
    if (grid.temp_grid_file.empty() || grid.R(14) >= grid.R(15) || histogram.cum(4096) < 1) return;
    grmin = static_cast<float>(grid.R(14));
    grmax = static_cast<float>(grid.R(15));
    // Copies no more than the caller's span can hold. A span of 100 receives the first 100 counts,
    // then the message, and ierr stays -1; the two limits have been written by then.
    const size_t n = std::min(cumHist.size(), histogram.cumulative.size());
    std::copy_n(histogram.cumulative.begin(), n, cumHist.begin());
    if (n < histogram.cumulative.size()) {
        tell("An error occurred while copying the histogram data: Subscript out of range");
        return;
    }
    ierr = 0;
}

void GridViewerData::DefineHistogram(float&, float&, std::span<const int32_t>, int32_t& ierr) { ierr = -1; }

void GridViewerData::mnuHistogram_Click(int index) {
    if (index == 0) {
        int32_t ierr = -1;
        ReadHistogram(ierr);
        // Redraws only if a histogram was really loaded and a grid is assigned. This branch
        // returns early, so the colour-table panel and the profile display stay as they are.
        if (ierr == 0 && !grid.gridfile.empty()) LoadGrid(false);
        return;
    }
    // Saving and opening the histogram panel both go on to close the colour-table panel and the
    // profile display; an unknown index changes nothing.
    if (index == 1) SaveHistogram();
    else if (index == 2) host.open_histogram_panel();
    else return;
    host.set_panel_visible(Panel::colour_table, false);
    host.close_profile_display();
}

// Takes the panel's two limits and distribution style. Everything is checked before the first
// assignment, so a false return leaves limits and histogram unchanged. It does not redraw.
bool GridViewerData::update_histogram(const std::string& minimum_text, const std::string& maximum_text, int style) {
    if (!base::IsNumeric(minimum_text)) {
        tell("The minimum value is not valid");
        return false;
    }
    if (!base::IsNumeric(maximum_text)) {
        tell("The maximum value is not valid");
        return false;
    }
    const double low = base::CDbl(minimum_text);
    const double high = base::CDbl(maximum_text);
    // Equal limits are refused as well, since they would leave no range to divide into bins.
    if (!(high > low)) {
        tell("The maximum value must be less than the maximum");
        return false;
    }
    grid.R(14) = low;
    grid.R(15) = high;
    // Styles up to FromGrid, and any past ReverseLog, count the values of the working grid. The
    // styles between them use a calculated target shape and do not read the grid.
    if (style <= static_cast<int>(DistributionStyle::FromGrid) || style > static_cast<int>(DistributionStyle::ReverseLog)) {
        const float clip = 1.0f;
        int32_t status = 0;
        const std::string& work = grid.temp_grid_file;
        // The header is passed with the new limits already in R(14) and R(15), so they have to be
        // stored before this call.
        GRDCUMHST(work.c_str(), text_length(work), grid.int_header.data(), grid.real_header.data(), &clip,
                  histogram.histogram.data(), histogram.cumulative.data(), &status);
    } else {
        histogram.histogram = histogram_target_shape(static_cast<DistributionStyle>(style));
        // Built from the shape just assigned, so that the two arrays describe the same
        // distribution.
        histogram.cumulative = build_target_cumulative(histogram.histogram);
    }
    histogram.changed = true;
    // Taken from the header after the counting, so it matches the limits the header holds at that
    // point.
    histogram.bin_width = histogram_bin_width(grid.R(14), grid.R(15));
    return true;
}

// Goes back to a histogram counted from the working grid, dropping typed limits and any target
// shape.
void GridViewerData::reset_histogram() {
    // Both limits are zeroed so that the previous range is not handed on to the count.
    grid.R(14) = 0.0;
    grid.R(15) = 0.0;
    const float clip = 1.0f;
    int32_t status = 0;
    const std::string& work = grid.temp_grid_file;
    GRDCUMHST(work.c_str(), text_length(work), grid.int_header.data(), grid.real_header.data(), &clip,
              histogram.histogram.data(), histogram.cumulative.data(), &status);
    histogram.changed = true;
    // Has to follow the call: worked out earlier, it would be based on the two zeros set above and
    // not on what the header holds after counting.
    histogram.bin_width = histogram_bin_width(grid.R(14), grid.R(15));
}

} // namespace Tessaly
