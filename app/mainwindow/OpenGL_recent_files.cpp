/*
 * Holds one shared list of model paths and, on each addition, reorders the list passed in, saves
 * it whole and tells the window, if there is one, to show it.
 */
#include "app/mainwindow/OpenGL_recent_files.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "app/mainwindow/frmOpenGL.h"
#include "common/foundation/Module_API_utilities.h"

namespace OpenGL {

std::vector<std::string>& recent_files() {
    static std::vector<std::string> list;
    return list;
}

void add_recent_file(const std::string& path, const std::string& section, std::vector<std::string>& list,
                     frmOpenGL* window) {
    // Removing the path first keeps it from appearing twice and spares the oldest entry: re-adding
    // the third of six goes down to five and back to six, so nothing is cut.
    list.erase(std::remove(list.begin(), list.end(), path), list.end());
    list.insert(list.begin(), path);
    if (list.size() > kRecentFileCount) list.resize(kRecentFileCount);
    // The whole list in one rewrite of the settings file.
    std::vector<std::pair<std::string, std::string>> values;
    // Short lists are padded with empty values so that keys left by a longer list are overwritten.
    for (std::size_t k = 0; k < kRecentFileCount; ++k)
        values.emplace_back(kRecentFileKeyPrefix + std::to_string(k + 1), k < list.size() ? list[k] : std::string());
    std::int32_t status = 0;
    Module_API_utilities::save_settings(Module_API_utilities::state().settings_tree, Module_API_utilities::kApplication,
                                        section, values, status);
    if (window) window->show_recent_files();
}

} // namespace OpenGL
