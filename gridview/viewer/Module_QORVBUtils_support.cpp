// Module_QORVBUtils (grid-viewer library): angle texts and support files.
#include "gridview/viewer/Module_QORVBUtils_support.h"

#include "base/BasicNumbers.h"
#include "common/foundation/Module_API_utilities_folders.h"
#include "common/foundation/Module_QORVBUtils.h"

#include <dlfcn.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>

namespace Module_QORVBUtils {
namespace {

namespace fs = std::filesystem;

// `text` right-aligned in `width` characters (unchanged when longer).
std::string right_aligned(const std::string& text, size_t width) {
    // The length test comes first because width - text.size() is unsigned and would wrap for a
    // longer text.
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

bool is_file(const std::string& path) {
    // With the error code overload, a path that cannot be examined counts as no file instead of
    // throwing.
    std::error_code error;
    return !path.empty() && fs::is_regular_file(path, error);
}

// Copies `from` to `to` through a temporary name beside `to`, so that `to` is
// either the complete copy or untouched; true when the copy is in place.
bool copy_whole(const std::string& from, const std::string& to) {
    std::error_code error;
    const fs::path target(to);
    fs::path temp = target;
    // The suffix is added to the full target name, so the temporary file shares its folder and the
    // rename need not cross file systems.
    temp += ".copying";
    fs::remove(temp, error);
    if (!fs::copy_file(from, temp, fs::copy_options::overwrite_existing, error) || error) {
        fs::remove(temp, error);
        return false;
    }
    // The target changes only here, after the whole copy has succeeded.
    fs::rename(temp, target, error);
    if (error) {
        fs::remove(temp, error);
        return false;
    }
    return true;
}

} // namespace

// The magnitude of code picks the layout of the seconds and its sign the way direction is shown:
// N/S below 0, E/W above 0, a minus sign at 0.
void format_angle_dms(double angle, std::string& text, int32_t code) {
    text = " ";
    // Widening before taking the absolute value keeps the lowest 32-bit code representable.
    const int64_t c = std::llabs(static_cast<int64_t>(code));
    const int64_t s = c < 2 ? 1000 : 1;
    // Rounding the whole angle once, before it is split, lets seconds carry into minutes, so
    // 59.9996 seconds never prints as 60.000.
    const double scaled = std::nearbyint(std::fabs(angle) * 3600.0 * static_cast<double>(s));
    // In thousandths of a second the limit is about 596.5 degrees; beyond it the caller gets the
    // single blank set above.
    if (!(scaled <= static_cast<double>(std::numeric_limits<int32_t>::max()))) return;  // NaN or overflow
    const int64_t t = static_cast<int64_t>(scaled);
    // For 10.2575 degrees and code 1, t is 36927000, which splits into 27.000 seconds, 15 minutes
    // and 10 degrees.
    const double seconds = static_cast<double>(t % (60 * s)) / static_cast<double>(s);
    const int64_t minutes = (t / 60 / s) % 60;
    const int64_t degrees = t / 3600 / s;
    std::string out = right_aligned(base::Format_integer(degrees, "###0"), 4) + " " +
                      right_aligned(base::Format_integer(minutes, "#0"), 2);
    switch (c) {
    case 0:
    case 1: out += " " + right_aligned(base::Format(seconds, "#0.000"), 6); break;
    case 2: out += " " + right_aligned(base::Format(seconds, "#0"), 2); break;
    case 3: out += "'" + right_aligned(base::Format(seconds, "#0"), 2) + "\""; break;
    case 4: out += " " + right_aligned(base::Format(seconds, "#0.0000"), 7); break;
    case 5: out += " " + right_aligned(base::Format(seconds, "#0.00000"), 8); break;
    default: break;
    }
    if (code < 0) {
        out += angle >= 0 ? "N" : "S";
    } else if (code > 0) {
        out += angle >= 0 ? "E" : "W";
    } else if (angle < 0) {
        // The blank before the first non-blank character from the second one on;
        // four-digit degrees have no blank there and lose their first digit.
        const size_t first = out.find_first_not_of(' ', 1);
        // For -5.5 the degrees field "   5" becomes "  -5", so the columns keep their width.
        if (first != std::string::npos) out[first - 1] = '-';
    }
    text = out;
}

// Looks at the path itself, then the install, data and library folders. A file in the install
// folder is used where it is, while one from the last two is moved to the requested path.
std::string find_support_file(const std::string& path) {
    try {
        const std::string trimmed = base::Trim(path);
        if (trimmed.empty()) return {};
        if (is_file(trimmed)) return trimmed;
        const std::string name = file_name_of_path(path);
        if (name.empty()) return {};
        const auto& folders = Module_API_utilities::startup_folders();
        if (!folders.install_folder.empty()) {
            const std::string shared = folders.install_folder + "/" + name;
            if (is_file(shared)) return shared;
        }
        std::string library = library_folder();
        for (const std::string& folder : {folders.data_folder, library}) {
            if (folder.empty()) continue;
            std::string found = folder;
            if (found.back() != '/') found += '/';
            found += name;
            if (!is_file(found)) continue;
            std::error_code same_error;
            // If both names lead to the same file, copying and then removing would delete the only
            // copy.
            if (fs::equivalent(found, path, same_error)) return path;
            // When the copy fails, the file stays where it was found and that location is
            // returned.
            if (!copy_whole(found, path)) return found;
            std::error_code error;
            // The source goes only once the copy is in place; if removal fails, a duplicate
            // remains and the result is the same.
            fs::remove(found, error);
            return path;
        }
    } catch (...) {
        // A search that fails finds nothing.
    }
    return {};
}

std::string library_folder() {
    Dl_info info{};
    // Looking up this function's own address yields the binary that contains it, which may be a
    // shared library rather than the main program.
    if (dladdr(reinterpret_cast<const void*>(&library_folder), &info) == 0 || !info.dli_fname) return {};
    std::error_code error;
    // A relative name is resolved against the working directory at the time of the call.
    fs::path file = fs::absolute(info.dli_fname, error);
    if (error) return {};
    std::string folder = file.parent_path().string();
    if (folder.empty()) return {};
    return folder + "/";
}

} // namespace Module_QORVBUtils
