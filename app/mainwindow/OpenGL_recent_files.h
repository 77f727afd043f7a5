#pragma once
// The recent-files list of the File menu: up to six model paths, the most recent
// first, kept in the settings under the keys "MRU1" to "MRU6" of the program's
// section (unused keys are written empty).
#include <cstddef>
#include <string>
#include <vector>

class frmOpenGL;

namespace OpenGL {

inline constexpr std::size_t kRecentFileCount = 6;
inline constexpr const char* kRecentFileKeyPrefix = "MRU";

// The list in memory, entry 0 the most recent.
std::vector<std::string>& recent_files();

// Moves `path` to the top of `list`, or inserts it there (paths compare exactly, as
// the file system names them), keeps at most six entries, stores the list in the
// settings of `section` and, with a window, captions its File menu entries.
void add_recent_file(const std::string& path, const std::string& section, std::vector<std::string>& list,
                     frmOpenGL* window);

} // namespace OpenGL
