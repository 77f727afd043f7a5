#include "app/mainwindow/ModelBackup.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "app/foundation/Module_debug.h"
#include "app/modelfiles/OpenGL_binary_models_writer.h"
#include "app/scene/MainWindowState.h"
#include "common/foundation/Module_API_utilities_folders.h"

namespace mainwindow {

namespace {

namespace fs = std::filesystem;

bool ours(const std::string& path) {
    const std::vector<std::string>& written = backups_written();
    return std::find(written.begin(), written.end(), path) != written.end();
}

// A place may take the backup when no file of that name stands there or the one
// standing there is ours.
bool may_write(const std::string& path) {
    std::error_code error;
    return !fs::exists(fs::symlink_status(path, error)) || ours(path);
}

} // namespace

std::vector<std::string>& backups_written() {
    static std::vector<std::string> written;
    return written;
}

std::string backup_target(const std::string& current_folder, const std::string& temp_folder) {
    if (!current_folder.empty() && access(current_folder.c_str(), W_OK) == 0) {
        const std::string path = (fs::path(current_folder) / kBackupFile).string();
        if (may_write(path)) return path;
    }
    if (!temp_folder.empty()) {
        const std::string path = (fs::path(temp_folder) / kBackupFile).string();
        if (may_write(path)) return path;
    }
    return {};
}

std::string save_backup_model(VBTreeView& tree) {
    ShellState& shell = shell_state();
    if (shell.model_changed == 0) return {};
    std::error_code error;
    const std::string current = fs::current_path(error).string();
    const std::string path = backup_target(current, Module_API_utilities::startup_folders().temp_folder);
    if (path.empty()) {
        if (Module_debug::state().debug_level > 0)
            Module_debug::write_debug_trace(Module_debug::kAppendLine, "model backup skipped: current.bin is not ours");
        return {};
    }
    if (OpenGL_binary_models::write_binary_model(1, path, 0, tree) != 0) return {};
    if (!ours(path)) backups_written().push_back(path);
    shell.model_changed = 0;
    return path;
}

} // namespace mainwindow
