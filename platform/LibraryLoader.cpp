// Run-time library loading over dlopen/dlsym/dlclose, and the search of the
// system library path for a library file.
#include "platform/LibraryLoader.h"

#include <dlfcn.h>
#include <glob.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace platform {
namespace {

constexpr const char* kLoaderConfig = "/etc/ld.so.conf";
constexpr const char* kDefaultFolders[] = {"/lib", "/usr/lib"};
// Include lines may nest; a loop of includes stops here.
constexpr int kMaxIncludeDepth = 8;

// One text per thread, so last_error reports only failures of the calling thread; a later success
// does not clear it.
thread_local std::string last_loader_error;

// The text is copied because later dl calls may overwrite dlerror's buffer, and a null result
// becomes an empty string.
void remember_loader_error() {
    const char* text = dlerror();
    last_loader_error = text ? text : "";
}

bool is_absolute_folder(const std::string& folder) {
    return !folder.empty() && folder.front() == '/';
}

// Trailing slashes go first, so "/usr/lib/" and "/usr/lib" count as one folder, while "/" itself
// survives. A repeated folder keeps its earliest place, which makes list order the search
// priority.
void add_folder(std::vector<std::string>& folders, std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (!is_absolute_folder(folder)) return;
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
}

// Runs of separators yield no empty parts: "/a::/b" split at ":;" gives "/a" and "/b".
std::vector<std::string> split(const std::string& text, const std::string& separators) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : text) {
        if (separators.find(c) != std::string::npos) {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

// Folders named by one loader configuration file; "include" lines name further
// files by pattern, relative to the including file's folder.
void read_loader_config(const std::filesystem::path& file, int depth, std::vector<std::string>& folders) {
    // The starting file has depth 0, so files down to depth 8 are read and one at depth 9 is
    // ignored.
    if (depth > kMaxIncludeDepth) return;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        auto words = split(line, " \t\r,:");
        if (words.empty()) continue;
        if (words[0] == "include") {
            for (std::size_t i = 1; i < words.size(); ++i) {
                std::filesystem::path pattern = words[i];
                if (pattern.is_relative()) pattern = file.parent_path() / pattern;
                glob_t found{};
                // A pattern without matches returns non-zero and is skipped; matches come back
                // sorted, which fixes the order in which folders are added.
                if (glob(pattern.c_str(), 0, nullptr, &found) == 0) {
                    for (std::size_t k = 0; k < found.gl_pathc; ++k)
                        read_loader_config(found.gl_pathv[k], depth + 1, folders);
                }
                // Runs after a failed glob too, since that can leave partial results allocated;
                // the zeroed struct keeps the call valid when nothing was stored.
                globfree(&found);
            }
        } else if (words[0] == "hwcap") {
            continue;
        } else {
            // Cuts a suffix after '=': "/usr/lib=libc5" adds "/usr/lib".
            for (const auto& word : words) add_folder(folders, word.substr(0, word.find('=')));
        }
    }
}

} // namespace

LibraryHandle LibraryLoader::open(const std::string& path) {
    if (path.empty()) {
        last_loader_error = "empty library name";
        return nullptr;
    }
    dlerror();
    // RTLD_NOW makes an unresolved function fail here rather than at its first call, and
    // RTLD_LOCAL keeps the library's symbols out of the lookups of libraries loaded later.
    LibraryHandle library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) remember_loader_error();
    return library;
}

void* LibraryLoader::symbol(LibraryHandle library, const std::string& name) {
    if (!library) {
        last_loader_error = "no library";
        return nullptr;
    }
    // Drops any older error: a symbol whose address is really null sets none, so the stored text
    // then becomes empty instead of stale.
    dlerror();
    void* address = dlsym(library, name.c_str());
    if (!address) remember_loader_error();
    return address;
}

bool LibraryLoader::close(LibraryHandle library) {
    if (!library) return false;
    dlerror();
    if (dlclose(library) != 0) {
        remember_loader_error();
        return false;
    }
    return true;
}

std::string LibraryLoader::last_error() {
    return last_loader_error;
}

std::string LibraryLoader::program_folder() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return {};
    std::string folder = exe.parent_path().string();
    // The result ends in one slash, so a file name can be appended directly: "/opt/app/prog" gives
    // "/opt/app/", and a program in the root gives "/".
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

// Environment folders come first, then the configured ones, then the defaults; add_folder drops
// later repeats, so this order decides which copy of a library wins.
std::vector<std::string> LibraryLoader::system_library_folders() {
    std::vector<std::string> folders;
    if (const char* env = std::getenv("LD_LIBRARY_PATH")) {
        for (const auto& folder : split(env, ":;")) add_folder(folders, folder);
    }
    for (const auto& folder : loader_config_folders(kLoaderConfig)) add_folder(folders, folder);
    for (const char* folder : kDefaultFolders) add_folder(folders, folder);
    return folders;
}

// A file that cannot be opened yields no lines and therefore an empty list, not an error.
std::vector<std::string> LibraryLoader::loader_config_folders(const std::string& config_file) {
    std::vector<std::string> folders;
    read_loader_config(config_file, 0, folders);
    return folders;
}

std::string LibraryLoader::find_on_system_path(const std::string& file_name) {
    // A name containing a slash is refused, so the search cannot leave the listed folders.
    if (file_name.empty() || file_name.find('/') != std::string::npos) return {};
    for (const auto& folder : system_library_folders()) {
        const std::filesystem::path candidate = std::filesystem::path(folder) / file_name;
        std::error_code ec;
        // Symbolic links are followed, so a link to a library file counts; with the error code, a
        // missing or unreadable candidate is passed over without throwing.
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate.string();
    }
    return {};
}

} // namespace platform
