#pragma once
// Module_GridView's database routine (the rest of the module is the viewer's):
// opening an Access database and listing its user tables and queries.
// Headless.
#include <cstdint>
#include <string>
#include <vector>

#include "gridview/coordsys/DaoDatabase.h"

namespace Module_GridView {

// Opens `file_name` (asks for one when it is empty; cancel or a blank choice
// returns quietly) and lists its tables, then its queries, skipping system
// objects (flags 0x80000002, names starting "MSYS" in any case or "~"). `ok`
// true (-1) when the database is open with at least one name; `chosen_name`
// is set only when the name came from the dialog. Failures say "Error opening
// database <file> in OpenDAODB: <reason>".
void OpenDAODB(int16_t& ok, std::string& database_name, std::string& chosen_name, int32_t& name_count,
               std::vector<std::string>& names, DaoDatabase& database, std::string& file_name);

} // namespace Module_GridView
