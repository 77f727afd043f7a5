#pragma once
// The rock-type table's list files (.lst) and the display formats of its
// properties.
//
// List file (text, every line ended by CR LF):
//   "Rocktype defintions V1.0"
//   the number of rock types (1 to 1024), in print form (" 3 ")
//   ten lines per rock type: name; description; colour and spare number in print
//   form; the five numbers of susceptibility, density, conductivity, resistivity
//   and chargeability, each line in its property's display format, separated by
//   one blank; remanence J I D with "0.000".
// The reader takes the file as a stream of items (a text item runs to a comma or
// the line end, or is quoted; a number item ends at a blank, comma or line end), so
// a text holding a comma or beginning with a double quote is written quoted.
#include <cstdint>
#include <string>
#include <vector>

#include "app/blockmodel/Module_UBC_model_defs.h"

namespace Module_UBC_model_defs {

inline constexpr const char* kRockListMagic = "Rocktype defintions V1.0";
inline constexpr const char* kRockListFormatError = "The specified file does not hanve the correct format";
inline constexpr const char* kRockListReadError = "An error occurred while reading the rock type file: ";
inline constexpr const char* kRockListWriteError = "An error occurred while writing the rock type file: ";

// The display format of property group 1 to 5 ("0.0", "0.000", "0.0000", "0.0", "0.00").
const char* property_display_format(int group);

// The entries of a list file's text, read and checked whole. False with the
// reason in `error` (kRockListFormatError for a wrong first item or count,
// kRockListReadError and the reason otherwise); entries untouched then.
bool parse_rock_type_list(const std::string& text, std::vector<RockType>& entries, std::string& error);

// Merges entries into the table: an entry whose name equals one in the table
// (letter case ignored) replaces it whole, any other is appended. The room grows
// as a list read grows it.
void merge_rock_types(const std::vector<RockType>& entries);

// The list file text of the table's entries 1 .. rock_type_count.
std::string rock_type_list_text();

// Empties the table: count 0, room for 16 entries.
void clear_rock_types();

} // namespace Module_UBC_model_defs
