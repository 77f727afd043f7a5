#pragma once
// Small helpers the data side's files share: where the viewer's temporary
// files go, the names derived from them and the plain message box. Headless.
#include <cstdint>
#include <string>

namespace Tessaly {

// The folder of the viewer's temporary files: the program's temporary folder,
// or the system's when the program has not set one.
std::string viewer_temp_folder();

// The rendered bitmap's name from the name reserved for it: cut before its
// last "." and followed by ".bmp" (a name without "." trimmed first).
std::string bitmap_name_of(const std::string& reserved_name);

// The sun-gradient file beside a grid: its path cut before the last "." of
// its file name, followed by ".sun".
std::string derivative_name_of(const std::string& grid_path);

// The shared colour-table folder: the install folder followed by "/tbl".
std::string colour_table_folder();

// A plain message box (OK button, the program's title).
void tell(const std::string& text);

// A text's length for the numeric library's (text, length) pairs.
inline int32_t text_length(const std::string& text) { return static_cast<int32_t>(text.size()); }

} // namespace Tessaly
