#pragma once
// Module_API_utilities: the settings store routines over the current user's
// registry (read with a default, write, the start-up choice of the tree read
// first, key tests and registry path splitting) and the open and save file
// dialogs. The registry is our file-backed stand-in (platform/SettingsStore.h);
// the dialogs go through platform::ui().
//
// Settings are string values under HKEY_CURRENT_USER in one of two trees:
//   maker tree    Software\<application>\<section>
//   default tree  Software\VB and VBA Program Settings\<application>\<section>
// An empty section names the application key itself. Texts are stored as given
// (the program's texts are UTF-8); the store keeps strings only, so there is no
// value of another registry type to read back as text.
//
// While the debug trace is on (platform/Trace.h) the settings routines write
// their registry steps to it. The size-probing read loop of the registry is kept:
// with a file store a value only outgrows its first buffer when another process
// rewrites it between the size query and the read.
//
// Other routines of this module live in Module_API_utilities_folders.h.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Module_API_utilities {

// Predefined handles of the registry roots, as the platform numbers them.
using RegistryRoot = uint32_t;
constexpr RegistryRoot HKEY_CLASSES_ROOT = 0x80000000u;
constexpr RegistryRoot HKEY_CURRENT_USER = 0x80000001u;
constexpr RegistryRoot HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr RegistryRoot HKEY_USERS = 0x80000003u;
constexpr RegistryRoot HKEY_PERFORMANCE_DATA = 0x80000004u;
constexpr RegistryRoot HKEY_CURRENT_CONFIG = 0x80000005u;
constexpr RegistryRoot HKEY_DYN_DATA = 0x80000006u;

// Values of the settings tree flag.
constexpr int32_t kMakerTree = 0;    // Software\Varnholm read first and written
constexpr int32_t kDefaultTree = 1;  // Software\VB and VBA Program Settings\Varnholm

// The default by which callers learn that a setting is missing.
inline constexpr const char* kNoValue = "<no value>";
// The application every caller passes.
inline constexpr const char* kApplication = "Varnholm";

// The module's shared values.
struct State {
    int32_t settings_tree = kMakerTree;  // set once at start-up from choose_settings_tree
};
State& state();

// The stored text of `key` in the section (trimmed of blanks at both ends and cut
// before its first NUL), looked for in the tree `tree` selects first, then in the
// other; `default_value` when neither holds it. Never fails.
std::string get_setting(int32_t tree, const std::string& application, const std::string& section,
                        const std::string& key, const std::string& default_value);

// Writes `value` under `key` in the tree `tree` selects (1 the default tree, any
// other value the maker tree), creating the key when needed. Returns 0 and
// `status` 0 when the value was stored; -1 when no key could be created (`status`:
// the code of the last creation) or the value could not be written (`status`:
// the code of the write).
int32_t save_setting(int32_t tree, const std::string& application, const std::string& section,
                     const std::string& key, const std::string& value, int32_t& status);
// save_setting for several values of one section at once: one rewrite of the
// settings file (none when every value is stored already), one trace line per value.
int32_t save_settings(int32_t tree, const std::string& application, const std::string& section,
                      const std::vector<std::pair<std::string, std::string>>& values, int32_t& status);

// 1 when the default tree is to be read first and written, else 0.
int32_t choose_settings_tree();

// True when the key named by `path` (a root name with or without a leading
// backslash, then the sub-key) exists.
bool myRegKeyExists(const std::string& path);

// Rewrites `path` with its root name abbreviated ("HKEY_CURRENT_USER" -> "HKCU"),
// puts the part after the root into `sub_key` and returns the root's handle, 0
// for an unknown root.
RegistryRoot myRegGetKeys(std::string& path, std::string& sub_key);

// The pairs of a "|"-separated filter text ("Binary Files (*.bin)|*.bin|..."), up
// to the first empty entry; a description without a pattern is dropped.
std::vector<std::pair<std::string, std::string>> filter_pairs(const std::string& filter);

// The open dialog. `flag` brings the 1-based filter pair shown first (out of range:
// the first) and returns 0 when a file was chosen, its full path then replacing
// `file_name`, or -1 when cancelled, `file_name` unchanged. The dialog starts in
// the folder of `file_name` (the current folder when it has none) with its name
// part in the name box; a typed name of a missing file in an existing folder is
// accepted.
void open_file_dialog(std::string& file_name, const std::string& filter, const std::string& title,
                      bool multi_select, int32_t& flag);

// The save dialog, with the same rules; `default_extension` (without dot, "" for
// none) is added to a name typed without one. It asks nothing about replacing an
// existing file: callers that must not overwrite ask before.
void save_file_dialog(std::string& file_name, const std::string& default_extension, const std::string& filter,
                      const std::string& title, int32_t& flag);

} // namespace Module_API_utilities
