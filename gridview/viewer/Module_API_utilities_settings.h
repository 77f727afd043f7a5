#pragma once
// The grid-viewer library's own settings routines of Module_API_utilities (the
// rest of the module is common/foundation's): deleting one value and listing
// the values of a section, both in the default settings tree
// (HKEY_CURRENT_USER\Software\VB and VBA Program Settings\...), whatever tree
// the hosting program reads first.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Module_API_utilities {

// Deletes `key` from application\section of the default tree; every failure
// (no such key, section or application, an unwritable store) is ignored.
void delete_setting(const std::string& application, const std::string& section, const std::string& key);

// Rows of enumerate_setting_values: row[0] the value's name, row[1] its text.
using SettingRow = std::array<std::string, 2>;

// Lists the values of the key "application\section" (`path`) of the default
// tree. A missing key returns 0 and leaves `values` as it was. Otherwise
// `values` becomes n rows (n = the key's value count) filled in stored order
// with the named values (the key's unnamed default value is skipped, so trailing
// rows may stay empty); returns the number of rows filled.
int32_t enumerate_setting_values(const std::string& path, std::vector<SettingRow>& values);

} // namespace Module_API_utilities
