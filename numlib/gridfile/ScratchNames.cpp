// MAKE_SCRATCH_NAME and MAKE_TEMP_FILE_NAME, and the temporary folder of the
// numeric library (names and rules in ScratchNames.h).
#include "numlib/gridfile/ScratchNames.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <stdlib.h>
#include <string_view>
#include <system_error>
#include <unistd.h>

#include "numlib/support/FixedText.h"

namespace gridfile {

namespace {

constexpr unsigned kNewFilePermissions = 0666; // less the umask
constexpr const char* kFallbackTempFolder = "/tmp";
constexpr std::size_t kTempPrefixCharacters = 3;
constexpr std::string_view kTempUniquePart = "XXXXXX";
constexpr std::string_view kTempExtension = ".tmp";
constexpr char kSeparator = '/';
constexpr char kSafeReplacement = '_';

enum class CreateResult { created, exists, failed };

// Creates `path` empty unless something of that name exists.
CreateResult create_new_file(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFilePermissions);
    if (fd >= 0) {
        ::close(fd);
        return CreateResult::created;
    }
    return errno == EEXIST ? CreateResult::exists : CreateResult::failed;
}

std::string scratch_name(const std::string& prefix, int32_t number) {
    char counter[kScratchSuffixLength + 1];
    std::snprintf(counter, sizeof counter, "%04d.tmp", static_cast<int>(number));
    return prefix + counter;
}

std::string environment(const char* variable) {
    const char* value = std::getenv(variable);
    return value ? std::string(value) : std::string();
}

} // namespace

std::string temp_folder() {
    for (const char* variable : {"TEMP", "TMPDIR"}) {
        std::string folder = environment(variable);
        if (!folder.empty()) return folder;
    }
    return kFallbackTempFolder;
}

std::optional<std::string> make_scratch_name(const std::string& prefix) {
    const std::string stem = prefix.empty() ? std::string(kDefaultScratchPrefix) : prefix;
    for (int32_t i = 0; i <= kLastScratchNumber; ++i) {
        std::string name = scratch_name(stem, i);
        switch (create_new_file(name)) {
        case CreateResult::created: return name;
        case CreateResult::exists: continue;
        case CreateResult::failed: return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<std::string> make_temp_file_name(const std::string& folder, const std::string& prefix) {
    std::string dir = folder;
    if (dir.empty()) {
        std::error_code ec;
        dir = std::filesystem::current_path(ec).string();
        if (ec) return std::nullopt;
    }
    if (dir.back() != kSeparator) dir += kSeparator;
    std::string stem = prefix.substr(0, kTempPrefixCharacters);
    for (char& c : stem)
        if (c == '/' || c == '\\') c = kSafeReplacement;
    std::string name = dir + stem;
    name += kTempUniquePart;
    name += kTempExtension;
    const int fd = ::mkstemps(name.data(), static_cast<int>(kTempExtension.size()));
    if (fd < 0) return std::nullopt;
    ::close(fd);
    return name;
}

void MAKE_SCRATCH_NAME(char* name, int32_t name_length, int32_t* nlen, int32_t* ierr) {
    if (nlen) *nlen = 0;
    if (ierr) *ierr = kNameMade;
    std::string prefix = numlib::fixed_text_in(name, name_length);
    if (prefix.empty()) prefix = kDefaultScratchPrefix;
    const auto prefix_length = static_cast<int32_t>(prefix.size());
    if (!name || prefix_length + kScratchSuffixLength > name_length) {
        if (ierr) *ierr = kNoNameMade;
        return;
    }
    std::string tried;
    for (int32_t i = 0; i <= kLastScratchNumber; ++i) {
        tried = scratch_name(prefix, i);
        const CreateResult result = create_new_file(tried);
        if (result == CreateResult::created) {
            numlib::fixed_text_out(tried, name, name_length);
            if (nlen) *nlen = prefix_length + kScratchSuffixLength;
            return;
        }
        if (result == CreateResult::failed) break;
    }
    numlib::fixed_text_out(tried, name, name_length);
    if (nlen) *nlen = prefix_length;
    if (ierr) *ierr = kNoNameMade;
}

int32_t MAKE_TEMP_FILE_NAME(const char* dir, int32_t dir_length, const char* prefix, int32_t prefix_length, char* name,
                            int32_t name_length) {
    const auto made =
        make_temp_file_name(numlib::fixed_text_in(dir, dir_length), numlib::fixed_text_in(prefix, prefix_length));
    if (!made) return kNoNameMade;
    if (!name || static_cast<int64_t>(made->size()) > name_length) {
        std::error_code ec;
        std::filesystem::remove(*made, ec);
        return kNoNameMade;
    }
    numlib::fixed_text_out(*made, name, name_length);
    return kNameMade;
}

ScopedFileRemoval::~ScopedFileRemoval() {
    if (path_.empty()) return;
    std::error_code ec;
    std::filesystem::remove(path_, ec);
}

std::FILE* open_anonymous_temp_file(const std::string& prefix) {
    const auto name = make_temp_file_name(temp_folder(), prefix);
    if (!name) return nullptr;
    const ScopedFileRemoval unlink_name(*name);
    return std::fopen(name->c_str(), "w+b");
}

} // namespace gridfile
