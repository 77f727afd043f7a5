/*
 * Supplies the data side with folders, derived file names and a plain message box. The folders are
 * read from startup_folders() at each call, and nothing is kept here between calls.
 */
#include "gridview/data/GridViewerSupport.h"

#include <filesystem>

#include "base/BasicNumbers.h"
#include "common/foundation/Module_API_utilities_folders.h"
#include "platform/UiServices.h"

namespace Tessaly {

std::string viewer_temp_folder() {
    const std::string& folder = Module_API_utilities::startup_folders().temp_folder;
    if (!folder.empty()) return folder;
    // The error_code form reports a failure instead of throwing; the caller then gets an empty
    // string.
    std::error_code ec;
    const std::filesystem::path system = std::filesystem::temp_directory_path(ec);
    return ec ? std::string() : system.string() + "/";
}

std::string bitmap_name_of(const std::string& reserved_name) {
    const size_t dot = reserved_name.rfind('.');
    if (dot == std::string::npos) return base::Trim(reserved_name) + ".bmp";
    return reserved_name.substr(0, dot) + ".bmp";
}

std::string derivative_name_of(const std::string& grid_path) {
    const size_t slash = grid_path.find_last_of("/\\");
    const size_t dot = grid_path.rfind('.');
    // A dot before the last separator belongs to a folder, not to an extension: "/a.b/grid" gives
    // "/a.b/grid.sun", while "/a/g.grd" gives "/a/g.sun".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return base::Trim(grid_path) + ".sun";
    return grid_path.substr(0, dot) + ".sun";
}

std::string colour_table_folder() { return Module_API_utilities::startup_folders().install_folder + "/tbl"; }

void tell(const std::string& text) { platform::ui().message_box(text, platform::vbOKOnly, ""); }

} // namespace Tessaly
