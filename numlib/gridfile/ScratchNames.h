#pragma once
// Scratch and temporary file names of the numeric library. Every name handed out
// belongs to a file this call has just created, empty, with O_CREAT | O_EXCL, so
// two callers (or two processes) never get the same name; the caller removes
// the file when it is done with it (ScopedFileRemoval does that on scope exit).
//
// Scratch names: the caller's prefix (or "~scratch"), a 4-digit counter from 0000
// to 0256 and ".tmp", relative to the current folder unless the prefix holds a
// folder: ~scratch0000.tmp. Temporary names: a folder, the first 3 characters of
// a prefix, 6 characters chosen by the system and ".tmp".
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

namespace gridfile {

// Prefix used when the caller's is blank.
inline constexpr const char* kDefaultScratchPrefix = "~scratch";
// Characters the counter and ".tmp" add to the prefix.
constexpr int32_t kScratchSuffixLength = 8;
// Counters tried: 0 to kLastScratchNumber.
constexpr int32_t kLastScratchNumber = 256;

// Status codes of MAKE_SCRATCH_NAME (IERR) and MAKE_TEMP_FILE_NAME (value).
constexpr int32_t kNameMade = 0;
constexpr int32_t kNoNameMade =
    -1; // all 257 scratch names in use, no room in the caller's text, or no file can be created

// The folder for temporary files: $TEMP, else $TMPDIR, else /tmp.
std::string temp_folder();

// Creates the first free scratch file prefix + "0000.tmp" .. prefix + "0256.tmp"
// (prefix "~scratch" when empty) and returns its name; nullopt when all are in
// use or none can be created.
std::optional<std::string> make_scratch_name(const std::string& prefix);

// Creates a new empty file in `folder` (the current folder when empty) whose name
// starts with the first 3 characters of `prefix` ('/' and '\\' made '_') and
// returns its full name; nullopt when it cannot be created.
std::optional<std::string> make_temp_file_name(const std::string& folder, const std::string& prefix);

// MAKE_SCRATCH_NAME: NAME (in: the prefix, blank for "~scratch"; out: the scratch
// name, blank-padded) must have room for 8 characters after the prefix. NLEN is
// the name's length, IERR kNameMade; or IERR kNoNameMade with NLEN the prefix's
// length and NAME the last name tried (NLEN 0 and NAME unchanged when the name
// does not fit).
void MAKE_SCRATCH_NAME(char* name, int32_t name_length, int32_t* nlen, int32_t* ierr);

// MAKE_TEMP_FILE_NAME: NAME := a new temporary file in DIR with the prefix PREFIX,
// blank-padded; value kNameMade, or kNoNameMade (NAME undefined) when none can be
// made or the name does not fit NAME.
int32_t MAKE_TEMP_FILE_NAME(const char* dir, int32_t dir_length, const char* prefix, int32_t prefix_length, char* name,
                            int32_t name_length);

// Opens a new anonymous temporary file for reading and writing: created in
// temp_folder() with `prefix` and unlinked at once, so no name is left in any
// folder and the file disappears when it is closed. Null when it cannot be made.
std::FILE* open_anonymous_temp_file(const std::string& prefix);

// Removes a file when the scope ends (scratch and temporary files of one call).
class ScopedFileRemoval {
public:
    explicit ScopedFileRemoval(std::string path) : path_(std::move(path)) {}
    ~ScopedFileRemoval();
    ScopedFileRemoval(const ScopedFileRemoval&) = delete;
    ScopedFileRemoval& operator=(const ScopedFileRemoval&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

} // namespace gridfile
