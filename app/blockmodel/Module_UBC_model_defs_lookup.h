#pragma once
// Code and colour lookup tables: codes (names of displayed items) each with the
// colour such items are drawn in, read from a lookup file the user chooses.
//
// Two layouts, told apart by the file's first line (a UTF-8 byte-order mark
// removed, trimmed, upper-cased):
//   header layout   the line holds "CODE" and "COLOR" or "COLOUR": a title line.
//                   Every later line that is not empty is one entry; its fields
//                   (next_token: blanks, tabs, commas, semicolons, apostrophes,
//                   double quotes keep a field whole) give the code in field 1
//                   and the colour in field 8 in the letter notation ("R255G128B0",
//                   "RGB" white, "CMY" black; letters are case-sensitive).
//   counted layout  any other first line: the entry count n, optionally the
//                   layout number L (not 0) and, for L = 3, the group count g.
//                   Then n entry lines (colour as red + 256 green + 65536 blue,
//                   then the extra fields of the layout, then the code, which may
//                   hold blanks) and, for L above 2, g + 1 group lines (number,
//                   flag, name). A comma outside double quotes ends a line's item;
//                   the rest of that line is read as the next item.
// Stored texts are Windows-1252; codes and names come back as UTF-8.
#include <cstdint>
#include <string>
#include <vector>

#include "app/scene/Module_UBC_model_defs_state.h"

namespace Module_UBC_model_defs {

// The groups a table holds before any is declared.
inline constexpr std::int32_t kLookupGroupCapacity = 32;
inline constexpr const char* kUngroupedName = "Ungrouped";
inline constexpr const char* kLookupReadError = "An error occurred while reading the lookup table: ";

// Reads the file at `path` into `table`, replacing what it held (also when the
// read fails). status 0 when the table was read; -1 without a message for an
// empty path, a missing file (the path is then cleared) or a counted layout whose
// first line is not valid; -1 after the message kLookupReadError + the reason for
// a file that ends before its declared lines, a number out of range or a header
// layout without entries (the entries read before the fault stay).
void read_lookup_table(std::string& path, LookupTable& table, std::int32_t& status);

// The colour of a header layout's colour field.
std::int32_t lookup_colour_of_letters(const std::string& field);

} // namespace Module_UBC_model_defs
