// The line field parser, NUL-cutting, the path routines and the 16-bit byte swap.
#include "common/foundation/Module_QORVBUtils.h"

#include "common/foundation/BlankTrim.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;
using blank_trim::trim;

namespace Module_QORVBUtils {

namespace {

constexpr char kQuote = '"';
// White space is blank and TAB; blank, TAB, ",", ";" and "'" end an unquoted field.
// Separators that next_token consumes after a field (white space aside).
constexpr std::string_view kConsumedSeparators = ",;'";

constexpr char kSeparator = '/';
constexpr char kStoredSeparator = '\\';
constexpr char kDriveColon = ':';
constexpr char kDot = '.';
constexpr char kNul = '\0';

constexpr std::string_view kAnyFile = "*";
constexpr std::string_view kAnyNameAnyExtension = "*.*";
constexpr std::string_view kWildcards = "*?";
constexpr std::string_view kCurrentFolder = ".";

// Character tests of the field parser, one comparison chain each (a search of
// the character sets would look every character up in the set).
bool is_white_space(char c) { return c == ' ' || c == '\t'; }
bool ends_field(char c) { return c == ' ' || c == '\t' || c == ',' || c == ';' || c == '\''; }

std::string_view skip_white_space(std::string_view text) {
    std::size_t first = 0;
    while (first < text.size() && is_white_space(text[first])) ++first;
    return text.substr(first);
}

// The absolute, lexically normalised form of a path, resolved against the current
// folder without testing that anything exists. It never ends with '/' unless it
// is the root itself. A current folder that cannot be read leaves the path as it is.
std::string absolute_form(const std::string& path) {
    std::error_code ec;
    fs::path full = fs::absolute(fs::path(path), ec);
    if (ec) full = fs::path(path);
    std::string text = full.lexically_normal().generic_string();
    while (text.size() > 1 && text.back() == kSeparator) text.pop_back();
    return text;
}

bool has_wildcards(std::string_view name) {
    return name.find_first_of(kWildcards) != std::string_view::npos;
}

bool is_hidden_name(std::string_view name) {
    return !name.empty() && name.front() == kDot;
}

char fold_case(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Matches a name against a pattern of '*' (any run of characters) and '?' (any
// one character), ignoring the case of letters, as file searches do for stored
// patterns such as "*.BIN". "*.*" matches every name, dotted or not.
bool wildcard_match(std::string_view pattern, std::string_view name) {
    if (pattern == kAnyNameAnyExtension) return true;
    size_t p = 0;
    size_t n = 0;
    size_t star = std::string_view::npos;
    size_t resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || fold_case(pattern[p]) == fold_case(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

// Splits a native path into the folder to search ("." when it has none) and the
// name pattern ("*" when the path ends with a separator).
struct SearchTarget {
    std::string folder;
    std::string pattern;
};

SearchTarget search_target(const std::string& native) {
    const auto last = native.rfind(kSeparator);
    SearchTarget target;
    if (last == std::string::npos) {
        target.folder = std::string(kCurrentFolder);
        target.pattern = native;
    } else {
        target.folder = native.substr(0, last + 1);
        target.pattern = native.substr(last + 1);
    }
    if (target.pattern.empty()) target.pattern = std::string(kAnyFile);
    return target;
}

} // namespace

// ---- field parsing --------------------------------------------------------------

std::string_view next_token_view(std::string_view& rest) {
    std::string_view text = blank_trim::trim_view(rest);
    std::string_view field;
    std::string_view after;
    while (true) {
        text = skip_white_space(text);
        if (text.empty()) {
            rest = {};
            return {};
        }
        if (text.front() == kQuote) {
            if (text.size() == 1) {
                rest = {};
                return {};
            }
            text.remove_prefix(1);
            const auto closing = text.find(kQuote);
            if (closing == std::string_view::npos) continue;  // read as an unquoted field
            field = text.substr(0, closing);
            after = text.substr(closing + 1);
            break;
        }
        std::size_t end = 0;
        while (end < text.size() && !ends_field(text[end])) ++end;
        field = text.substr(0, end);
        after = text.substr(end);
        break;
    }
    after = skip_white_space(after);
    if (!after.empty() && kConsumedSeparators.find(after.front()) != std::string_view::npos) after.remove_prefix(1);
    rest = after;
    return blank_trim::trim_view(field);
}

std::string next_token(std::string& line) {
    std::string_view rest = line;
    std::string field(next_token_view(rest));
    std::string remaining(rest);
    line = std::move(remaining);
    return field;
}

std::string cut_at_nul(std::string& text) {
    const auto nul = text.find(kNul);
    if (nul != std::string::npos) text.erase(nul);
    return trim(text);
}

std::string trim_at_nul(const std::string& text) {
    std::string trimmed = trim(text);
    const auto nul = trimmed.find(kNul);
    if (nul != std::string::npos) trimmed.erase(nul);
    return trim(trimmed);
}

std::string trim_to_nul(const std::string& text) {
    return trim_at_nul(text);
}

// ---- path texts -------------------------------------------------------------------

std::string native_path(const std::string& path) {
    std::string native = path;
    std::replace(native.begin(), native.end(), kStoredSeparator, kSeparator);
    const auto first = native.find_first_not_of(blank_trim::kBlank);
    if (first != std::string::npos && first + 1 < native.size() && native[first + 1] == kDriveColon &&
        std::isalpha(static_cast<unsigned char>(native[first]))) {
        native.erase(first, 2);
    }
    return native;
}

std::string file_name_of_path(const std::string& path) {
    const std::string native = native_path(path);
    std::string text = trim(native);
    if (text.empty()) return std::string();
    // A name filled into a buffer by a system call ends at its first NUL.
    const auto nul = text.find(kNul);
    if (nul != std::string::npos) text.erase(nul);
    if (text.find(kSeparator) == std::string::npos) return native;
    if (text.back() == kSeparator) return std::string();
    const std::string full = absolute_form(text);
    return full.substr(full.rfind(kSeparator) + 1);
}

std::string folder_of_path(const std::string& path) {
    const std::string native = native_path(path);
    if (native.find(kSeparator) == std::string::npos) return std::string();
    if (native.back() == kSeparator) {
        if (native.find(kDot) == std::string::npos) return native;
        std::string full = absolute_form(native);
        if (full.back() != kSeparator) full += kSeparator;
        return full;
    }
    const std::string full = absolute_form(native);
    return full.substr(0, full.rfind(kSeparator) + 1);
}

std::string file_base_name(const std::string& path) {
    const std::string name = file_name_of_path(path);
    const auto dot = name.rfind(kDot);
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string file_extension(const std::string& path) {
    const std::string name = file_name_of_path(path);
    const auto dot = name.rfind(kDot);
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string folder_without_drive(const std::string& path) {
    // folder_of_path has already dropped any stored drive.
    std::string folder = folder_of_path(path);
    const auto last = folder.rfind(kSeparator);
    if (last != std::string::npos) folder.erase(last + 1);
    if (folder.empty() || folder.front() != kSeparator) folder.insert(folder.begin(), kSeparator);
    if (folder.back() != kSeparator) folder += kSeparator;
    return folder;
}

// ---- files and folders ---------------------------------------------------------------

std::string file_exists(const std::string& path) {
    try {
        const std::string native = native_path(trim(path));
        if (trim(native).empty()) return std::string();
        const SearchTarget target = search_target(native);
        std::error_code ec;
        if (!has_wildcards(target.pattern)) {
            if (is_hidden_name(target.pattern)) return std::string();
            return fs::is_regular_file(fs::path(target.folder) / target.pattern, ec) ? target.pattern
                                                                                     : std::string();
        }
        std::string first;
        for (fs::directory_iterator it(target.folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (is_hidden_name(name) || !wildcard_match(target.pattern, name)) continue;
            std::error_code type_ec;
            if (!it->is_regular_file(type_ec)) continue;
            if (first.empty() || name < first) first = name;
        }
        return first;
    } catch (...) {
        return std::string();
    }
}

bool folder_exists(const std::string& path) {
    const std::string native = native_path(trim(path));
    if (trim(native).empty()) return false;
    const SearchTarget target = search_target(native);
    std::error_code ec;
    if (!has_wildcards(target.pattern)) {
        const bool found = fs::exists(fs::path(native), ec);
        if (ec) throw fs::filesystem_error("folder_exists", fs::path(native), ec);
        return found;
    }
    for (fs::directory_iterator it(target.folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (wildcard_match(target.pattern, it->path().filename().string())) return true;
    }
    if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory)
        throw fs::filesystem_error("folder_exists", fs::path(target.folder), ec);
    return false;
}

void set_current_folder(const std::string& path) {
    try {
        const std::string native = native_path(trim(path));
        if (trim(native).empty()) return;
        std::error_code ec;
        if (native == fs::current_path(ec).string()) return;
        const std::string full = absolute_form(native);
        if (fs::is_directory(full, ec)) {
            fs::current_path(full, ec);
            return;
        }
        if (file_exists(native).empty()) return;
        const std::string folder = full.substr(0, full.rfind(kSeparator) + 1);
        if (fs::is_directory(folder, ec)) fs::current_path(folder, ec);
    } catch (...) {
        // Following the user's folder is a convenience: any failure leaves it as it was.
    }
}

CurrentFolderGuard::CurrentFolderGuard() {
    std::error_code ec;
    folder_ = fs::current_path(ec).string();
}

CurrentFolderGuard::~CurrentFolderGuard() {
    if (!folder_.empty()) set_current_folder(folder_);
}

// ---- byte order -----------------------------------------------------------------------

int16_t swap_int16_bytes(int16_t value) {
    const auto bits = static_cast<uint16_t>(value);
    return static_cast<int16_t>(static_cast<uint16_t>((bits >> 8) | (bits << 8)));
}

} // namespace Module_QORVBUtils
