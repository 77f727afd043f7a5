#pragma once
// The line field parser, NUL-cutting of texts filled by system calls, the path
// routines (taking paths apart, testing for files and folders, following the
// user's last folder) and the 16-bit byte swap.
//
// Paths: '/' is the separator. Paths stored by earlier versions of the program use
// '\' and may begin with a drive ("C:"); every routine here accepts either
// separator and drops a leading drive, so a stored path reads as a path of this
// system (see native_path). Folder results end with '/'.
//
// Failures: the parser and the path texts never fail; file_exists and
// set_current_folder swallow failures; folder_exists throws
// std::filesystem::filesystem_error when the look-up itself fails.
#include <cstdint>
#include <string>
#include <string_view>

namespace Module_QORVBUtils {

// ---- field parsing --------------------------------------------------------------

// Removes the next field from `line` and returns it trimmed of blanks; the line
// keeps the rest. A field ends at a blank, TAB, comma, semicolon or apostrophe; a
// field in double quotes is taken whole without its quotes (separators inside
// belong to it). After the field, blanks and TABs and then at most one comma,
// semicolon or apostrophe are removed from the line. An empty or blank line gives
// "" and is left "".
std::string next_token(std::string& line);

// The same rules on a view: returns the field (a view into the text) and leaves
// `rest` viewing what follows, copying nothing. Readers that split long lines of
// many fields use it.
std::string_view next_token_view(std::string_view& rest);

// Cuts `text` itself before its first NUL (when it holds one) and returns the
// result trimmed of blanks.
std::string cut_at_nul(std::string& text);

// The text trimmed, cut before its first NUL and trimmed again ("" when the NUL
// comes first). Texts filled into buffers by system calls go through one of these.
std::string trim_at_nul(const std::string& text);
std::string trim_to_nul(const std::string& text);

// ---- path texts -------------------------------------------------------------------

// A stored path as a path of this system: every '\' becomes '/' and a drive
// ("C:") at its start (after leading blanks) is dropped. Other text is unchanged.
std::string native_path(const std::string& path);

// The file name after the last separator; "" for a blank path or a path that ends
// with a separator. A path without a separator comes back as it is. A path with a
// separator is first made absolute (so "a/b/.." names "a"), and a NUL in it cuts
// it.
std::string file_name_of_path(const std::string& path);

// The folder of the path with a trailing '/', made absolute against the current
// folder ("sub/x.bin" gives the current folder followed by "sub/"). "" for a path
// without a separator. A path that ends with a separator comes back as it is when
// it holds no dot, else in its absolute form.
std::string folder_of_path(const std::string& path);

// The file name without its last extension (the whole name when it has no dot).
std::string file_base_name(const std::string& path);

// The text after the last dot of the file name, without the dot; "" when the name
// has no dot (a dot in a folder name does not count).
std::string file_extension(const std::string& path);

// The folder of the path without its drive, beginning and ending with '/'.
std::string folder_without_drive(const std::string& path);

// ---- files and folders ---------------------------------------------------------------

// The name (without folder) of the first regular file that matches the path, or ""
// when none does, when the path is blank or when the look-up fails. The file name
// part may hold the wildcards '*' and '?' (matched without regard to case, "*.*"
// matching every name; the alphabetically first match is returned); a path that
// ends with '/' matches every file of that folder. Hidden files (names beginning
// with '.') and folders never match. Callers use the result as a Boolean.
std::string file_exists(const std::string& path);

// True when a file or folder of that name exists (an existing file answers true as
// well). The name may hold wildcards. A blank path gives false. A failure of the
// look-up itself (no permission to search a folder on the way) throws
// std::filesystem::filesystem_error.
bool folder_exists(const std::string& path);

// Makes the path the current folder when it names an existing folder, or its
// folder when it names an existing file; nothing for a blank path, the current
// folder itself or a path that names nothing. Failures are ignored.
void set_current_folder(const std::string& path);

// Puts the current folder back (through set_current_folder) when the scope ends,
// whatever a dialog or the user did to it meanwhile; nothing when the current
// folder could not be read at the start.
class CurrentFolderGuard {
public:
    CurrentFolderGuard();
    ~CurrentFolderGuard();
    CurrentFolderGuard(const CurrentFolderGuard&) = delete;
    CurrentFolderGuard& operator=(const CurrentFolderGuard&) = delete;

private:
    std::string folder_;
};

// ---- byte order -----------------------------------------------------------------------

// The value with its two bytes exchanged.
int16_t swap_int16_bytes(int16_t value);

// Sets `filter_index` to 1 and `filter` to the open dialog's filter of the supported
// grid and raster formats: 21 "description|patterns" pairs joined by "|".
void grid_file_filter(int32_t& filter_index, std::string& filter);

} // namespace Module_QORVBUtils
