#pragma once
// The grid-viewer library's own routines of Module_QORVBUtils (the rest of the
// module is common/foundation's): angles as degrees, minutes and seconds, and
// the search for a support data file the library needs.
#include <cstdint>
#include <string>

namespace Module_QORVBUtils {

// Writes |angle| (degrees) as "ddd mm ss.sss" into `text`: degrees right-aligned
// in 4, minutes in 2, then by |code|: 0 or 1 seconds "#0.000" in 6; 2 whole
// seconds in 2; 3 "'" whole seconds and '"'; 4 "#0.0000" in 7 and 5 "#0.00000"
// in 8 (of whole seconds); 6 or more no seconds. Code < 0 appends N or S, code
// > 0 E or W, code 0 puts "-" before a negative angle's first digit. An angle
// too large for the count of (milli)seconds leaves `text` as " ".
void format_angle_dms(double angle, std::string& text, int32_t code);

// Where the support file `path` is: `path` itself (trimmed) when it exists, else
// the shared install folder's file of that name; else the file of that name in
// the data folder or the library's own folder, which is then moved to `path`
// (copied whole first, and deleted where it was only once the copy is in
// place; when the copy fails it stays and its own path is returned); "" when
// none exists.
std::string find_support_file(const std::string& path);

// The folder of the library file holding this code, with a trailing '/'; ""
// when it cannot be found.
std::string library_folder();

} // namespace Module_QORVBUtils
