#pragma once
// The periodic backup of the model in memory: the binary model "current.bin" in
// the current folder, or in the temporary folder when the current folder cannot
// be written. The file is replaced whole (a complete new file or none), and only a
// "current.bin" this program wrote itself is ever replaced: when a file of that
// name that the program did not write stands in the current folder, the backup
// goes to the temporary folder, and when one stands there too no backup is made.
#include <string>
#include <vector>

class VBTreeView;

namespace mainwindow {

inline constexpr const char* kBackupFile = "current.bin";

// The backup files written by this process.
std::vector<std::string>& backups_written();

// Where the next backup goes: "" when neither place may take it.
std::string backup_target(const std::string& current_folder, const std::string& temp_folder);

// Writes the backup when the model changed since it was read or last backed up;
// returns the path written, or "" when nothing was written.
std::string save_backup_model(VBTreeView& tree);

} // namespace mainwindow
