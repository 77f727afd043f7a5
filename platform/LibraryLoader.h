#pragma once
// Loading shared libraries at run time: open, look up a symbol, close, with the
// dynamic loader's own error text; the program's folder; and the folders of the
// system library path, searched for a library file by name.
//
// The system library path searched here is: the absolute folders of
// LD_LIBRARY_PATH, the folders listed in /etc/ld.so.conf (following its
// "include" lines), then /lib and /usr/lib. Relative entries are skipped, so the
// search never depends on the current folder.
#include <string>
#include <vector>

namespace platform {

// An open library; nullptr when nothing is loaded.
using LibraryHandle = void*;

class LibraryLoader {
public:
    // Opens the library at `path` with every symbol bound at once. A name with no
    // '/' is looked up by the dynamic loader; a path with a '/' is opened as given.
    // nullptr on failure, with the loader's text in last_error().
    static LibraryHandle open(const std::string& path);

    // The address of `name` in the library, or nullptr (text in last_error()).
    static void* symbol(LibraryHandle library, const std::string& name);

    // Releases one reference to the library; false when the loader refused.
    static bool close(LibraryHandle library);

    // The loader's text for the last failure of this thread, "" when none.
    static std::string last_error();

    // The folder of the running program's file, ending with '/'; "" when the
    // system cannot tell.
    static std::string program_folder();

    // The folders of the system library path, in search order, without duplicates.
    static std::vector<std::string> system_library_folders();

    // The absolute folders one loader configuration file names, in order and
    // without duplicates, following its "include" lines (patterns relative to
    // the including file's folder) eight levels deep.
    static std::vector<std::string> loader_config_folders(const std::string& config_file);

    // The full path of the first regular file called `file_name` in those folders,
    // or "" when there is none (or the name holds a '/').
    static std::string find_on_system_path(const std::string& file_name);
};

} // namespace platform
