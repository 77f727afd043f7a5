// Creating folder chains and temporary files.
#include "common/foundation/UTIL_files.h"

#include "common/foundation/BlankTrim.h"
#include "common/foundation/Module_QORVBUtils.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <stdlib.h>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;
using blank_trim::trim;

namespace UTIL {

namespace {

constexpr char kSeparator = '/';
// A temporary name keeps this many characters of the caller's prefix.
constexpr size_t kTempPrefixCharacters = 3;
constexpr std::string_view kTempUniquePart = "XXXXXX";
constexpr std::string_view kTempExtension = ".tmp";
// Characters of a prefix that would lead the name out of the folder.
constexpr std::string_view kUnsafeNameCharacters = std::string_view("/\\\0", 3);
constexpr char kSafeReplacement = '_';

// Creates the folder unless something of that name exists; an existing file of
// that name makes the path unusable.
void ensure_folder(const std::string& folder) {
    std::error_code ec;
    const fs::file_status status = fs::status(folder, ec);
    if (status.type() == fs::file_type::not_found) {
        fs::create_directory(folder, ec);
        if (ec) throw fs::filesystem_error("make_folder_path", fs::path(folder), ec);
        return;
    }
    if (ec) throw fs::filesystem_error("make_folder_path", fs::path(folder), ec);
    if (!fs::is_directory(status))
        throw fs::filesystem_error("make_folder_path", fs::path(folder),
                                   std::make_error_code(std::errc::not_a_directory));
}

// The first characters (not bytes) of a UTF-8 prefix, with separators made harmless.
std::string temp_name_stem(const std::string& prefix) {
    std::string stem;
    size_t characters = 0;
    for (size_t i = 0; i < prefix.size(); ++i) {
        const auto byte = static_cast<unsigned char>(prefix[i]);
        const bool starts_character = (byte & 0xC0) != 0x80;
        if (starts_character && characters++ == kTempPrefixCharacters) break;
        stem += kUnsafeNameCharacters.find(prefix[i]) == std::string_view::npos ? prefix[i] : kSafeReplacement;
    }
    return stem;
}

// The program's list of the temporary files it made.
std::vector<std::string>& temp_list() {
    static std::vector<std::string> list;
    return list;
}

std::mutex& temp_list_mutex() {
    static std::mutex mutex;
    return mutex;
}

} // namespace

void make_folder_path(const std::string& path) {
    const std::string native = trim(Module_QORVBUtils::native_path(path));
    if (native.empty()) return;
    std::string prefix = native.front() == kSeparator ? std::string(1, kSeparator) : std::string();
    size_t start = 0;
    while (start <= native.size()) {
        size_t end = native.find(kSeparator, start);
        if (end == std::string::npos) end = native.size();
        if (end > start) {
            prefix += native.substr(start, end - start);
            prefix += kSeparator;
            ensure_folder(prefix);
        }
        start = end + 1;
    }
}

std::string make_temp_file_name(const std::string& folder, const std::string& prefix) {
    std::string dir = Module_QORVBUtils::native_path(trim(folder));
    if (dir.empty()) {
        std::error_code ec;
        dir = fs::current_path(ec).string();
        if (ec) return std::string();
    }
    if (dir.back() != kSeparator) dir += kSeparator;
    std::string name = dir + temp_name_stem(prefix);
    name += kTempUniquePart;
    name += kTempExtension;
    const int fd = mkstemps(name.data(), static_cast<int>(kTempExtension.size()));
    if (fd < 0) return std::string();
    close(fd);
    std::lock_guard<std::mutex> lock(temp_list_mutex());
    temp_list().push_back(name);
    return name;
}

bool is_listed_temp_file(const std::string& path) {
    if (path.empty()) return false;
    std::lock_guard<std::mutex> lock(temp_list_mutex());
    const auto& list = temp_list();
    return std::find(list.begin(), list.end(), path) != list.end();
}

void forget_temp_file(const std::string& path) {
    std::lock_guard<std::mutex> lock(temp_list_mutex());
    auto& list = temp_list();
    list.erase(std::remove(list.begin(), list.end(), path), list.end());
}

std::vector<std::string> listed_temp_files() {
    std::lock_guard<std::mutex> lock(temp_list_mutex());
    return temp_list();
}

} // namespace UTIL
