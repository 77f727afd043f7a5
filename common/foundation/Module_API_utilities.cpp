// Settings store routines and the open and save file dialogs of
// Module_API_utilities.
#include "common/foundation/Module_API_utilities.h"

#include "platform/ProgramFile.h"
#include "platform/SettingsStore.h"
#include "platform/Trace.h"
#include "platform/UiServices.h"

#include <array>
#include <cctype>
#include <exception>

namespace Module_API_utilities {

namespace {

using platform::SettingsStore;
using namespace platform::registry;

constexpr const char* kMakerTreePrefix = "Software\\";
constexpr const char* kDefaultTreePrefix = "Software\\VB and VBA Program Settings\\";
constexpr const char* kDefaultTreeApplicationKey = "\\HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\Varnholm";
constexpr const char* kMakerTreeApplicationKey = "\\HKEY_CURRENT_USER\\Software\\Varnholm";
constexpr const char* kUseMakerTreeValue = "UseHKCU";
constexpr const char* kRenamedProgram = "Hollimer";
constexpr const char* kRenamedProgramKey = "Ostrand";
// A value is read into buffers of 2, 3 ... 20 times its first reported size.
constexpr int kLastBufferMultiplier = 20;
constexpr std::size_t kRootNameLength = 4;
constexpr char kSeparator = '\\';
constexpr char kFilterSeparator = '|';
constexpr int32_t kDialogChosen = 0;
constexpr int32_t kDialogCancelled = -1;
constexpr const char* kCurrentFolder = ".";

struct RootName {
    const char* full;
    const char* abbreviation;
};
// In the order the names are replaced.
constexpr std::array<RootName, 7> kRootNames{{
    {"HKEY_CURRENT_USER", "HKCU"},
    {"HKEY_LOCAL_MACHINE", "HKLM"},
    {"HKEY_CLASSES_ROOT", "HKCR"},
    {"HKEY_USERS", "HKUS"},
    {"HKEY_PERFORMANCE_DATA", "HKPD"},
    {"HKEY_DYN_DATA", "HKDD"},
    {"HKEY_CURRENT_CONFIG", "HKCC"},
}};

struct RootHandle {
    const char* abbreviation;
    RegistryRoot handle;
};
constexpr std::array<RootHandle, 7> kRootHandles{{
    {"HKCU", HKEY_CURRENT_USER},
    {"HKLM", HKEY_LOCAL_MACHINE},
    {"HKCR", HKEY_CLASSES_ROOT},
    {"HKUS", HKEY_USERS},
    {"HKPD", HKEY_PERFORMANCE_DATA},
    {"HKDD", HKEY_DYN_DATA},
    {"HKCC", HKEY_CURRENT_CONFIG},
}};

SettingsStore& store() {
    static SettingsStore settings;  // follows $XDG_CONFIG_HOME at each call
    return settings;
}

void trace(const std::string& line) { platform::trace_line(line); }

// A registry result code as the trace shows it: decimal, then one blank.
std::string code_text(int32_t code) { return std::to_string(code) + " "; }

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string trim_blanks(const std::string& s) {
    const std::size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// Replaces every occurrence of `from`, compared without regard to case.
std::string replace_all_ignoring_case(const std::string& text, const std::string& from, const std::string& to) {
    const std::string folded_text = upper(text);
    const std::string folded_from = upper(from);
    std::string out;
    std::size_t start = 0;
    while (true) {
        const std::size_t found = folded_text.find(folded_from, start);
        if (found == std::string::npos) break;
        out.append(text, start, found - start);
        out += to;
        start = found + from.size();
    }
    out.append(text, start, std::string::npos);
    return out;
}

// Opens the section key in one tree: first without, then with a leading
// backslash, tracing each try.
bool open_section(bool default_tree, const std::string& application, const std::string& section,
                  SettingsStore::Key& key) {
    const std::string path = (default_tree ? kDefaultTreePrefix : kMakerTreePrefix) + application + "\\" + section;
    int32_t code = store().open_key(path, key);
    if (default_tree)
        trace("VB and VBA Program Settings: " + application + " " + section + " " + code_text(code));
    else
        trace("Kestova Settings: " + path + " " + code_text(code));
    if (code == ERROR_SUCCESS) return true;

    code = store().open_key("\\" + path, key);
    if (default_tree)
        trace("VB and VBA Program Settings retry: " + application + " " + section + " " + code_text(code));
    else
        trace("Kestova Settings retry: \\" + path + " " + code_text(code));
    return code == ERROR_SUCCESS;
}

std::string name_part(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string folder_part(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos) return {};
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

// The request both file dialogs start from.
platform::FileDialogRequest dialog_request(const std::string& file_name, const std::string& filter,
                                           const std::string& title, int32_t filter_index) {
    platform::FileDialogRequest request;
    request.title = title;
    request.filter = filter_pairs(filter);
    const auto pair_count = static_cast<int32_t>(request.filter.size());
    request.filter_index = filter_index >= 1 && filter_index <= pair_count ? filter_index : 1;
    request.initial_name = trim_blanks(name_part(file_name));
    const std::string folder = folder_part(file_name);
    request.initial_folder = !file_name.empty() && !folder.empty() ? folder : kCurrentFolder;
    return request;
}

// Takes the dialog's answer: the chosen path without trailing NULs and blanks.
void take_dialog_result(const platform::FileDialogResult& result, std::string& file_name, int32_t& flag) {
    if (!result.accepted) {
        flag = kDialogCancelled;
        return;
    }
    std::string chosen = result.path;
    while (!chosen.empty() && chosen.back() == '\0') chosen.pop_back();
    file_name = trim_blanks(chosen);
    flag = kDialogChosen;
}

} // namespace

State& state() {
    static State shared;
    return shared;
}

std::string get_setting(int32_t tree, const std::string& application, const std::string& section,
                        const std::string& key, const std::string& default_value) {
    std::string result = default_value;
    std::string failure;
    try {
        SettingsStore::Key handle;
        const bool default_first = tree == kDefaultTree;
        if (!open_section(default_first, application, section, handle) &&
            !open_section(!default_first, application, section, handle))
            return result;

        std::size_t size = 0;
        int32_t code = store().query_value(handle, key, nullptr, size);
        trace("RegQueryValueExNULL: " + std::string(" Len: ") + std::to_string(size) + " Ret: " + code_text(code));
        if (code != ERROR_SUCCESS) return result;

        // The registry's read: a buffer of the reported size, enlarged while the
        // value no longer fits.
        const std::size_t first_size = size;
        std::string buffer(first_size, '\0');
        std::size_t read_size = first_size;
        std::string data;
        code = store().query_value(handle, key, &data, read_size);
        if (code == ERROR_SUCCESS) buffer.replace(0, data.size(), data);
        trace("RegQueryValueExString: " + std::string(" Setting: ") + buffer + " Ret: " + code_text(code));
        for (int multiplier = 2; code == ERROR_MORE_DATA && multiplier <= kLastBufferMultiplier; ++multiplier) {
            buffer.assign(first_size * static_cast<std::size_t>(multiplier), '\0');
            read_size = buffer.size();
            code = store().query_value(handle, key, &data, read_size);
            if (code == ERROR_SUCCESS) buffer.replace(0, data.size(), data);
            trace("RegQueryValueExString loop: " + std::to_string(multiplier) + " Setting: " + buffer +
                  " Ret: " + code_text(code));
        }
        if (code != ERROR_SUCCESS) return result;

        std::string text = buffer.substr(0, read_size);
        const std::size_t nul = text.find('\0');
        if (nul != std::string::npos) text.erase(nul);
        result = trim_blanks(text);
    } catch (const std::exception& error) {
        failure = error.what();
    } catch (...) {
        failure = "unknown failure";
    }
    if (!failure.empty() && platform::trace_is_on()) {
        trace("GetSetting ErrorHandler: " + failure);
        trace("GetSetting return: " + result);
    }
    return result;
}

int32_t save_setting(int32_t tree, const std::string& application, const std::string& section,
                     const std::string& key, const std::string& value, int32_t& status) {
    return save_settings(tree, application, section, {{key, value}}, status);
}

int32_t save_settings(int32_t tree, const std::string& application, const std::string& section,
                      const std::vector<std::pair<std::string, std::string>>& values, int32_t& status) {
    try {
        const bool default_tree = tree == kDefaultTree;
        const std::string path = (default_tree ? kDefaultTreePrefix : kMakerTreePrefix) + application + "\\" + section;
        const std::string retry_path = "\\" + path;
        // The key is created and the values written in one rewrite; a failure
        // counts as the key's when the key did not exist, else as the values'.
        SettingsStore::Key handle;
        int32_t write_code = ERROR_SUCCESS;
        const auto create_and_write = [&](const std::string& key_path) {
            const bool existed = store().key_exists(key_path);
            write_code = store().set_values(key_path, values, handle);
            return existed || handle.valid ? ERROR_SUCCESS : write_code;
        };
        int32_t code = create_and_write(path);
        const auto trace_lines = [&](const std::string& opening, const std::string& key_path) {
            if (!platform::trace_is_on()) return;
            for (const auto& [key, value] : values)
                trace(opening + key_path + "\\" + key + "  Value: " + value + "  Ret: " + code_text(code));
        };
        if (default_tree) {
            trace_lines("SaveSetting: ", path);
            if (code != ERROR_SUCCESS) {
                code = create_and_write(retry_path);
                trace_lines("SaveSetting retry: ", retry_path);
            }
        } else {
            const bool retried = code != ERROR_SUCCESS;
            if (retried) {
                code = create_and_write(retry_path);
                trace_lines("SaveSetting retry: ", retry_path);
            }
            trace_lines("SaveSetting: ", path);
        }
        if (code != ERROR_SUCCESS) {
            status = code;
            return -1;
        }
        status = write_code;
        return status == ERROR_SUCCESS ? 0 : -1;
    } catch (...) {
        return -1;
    }
}

int32_t choose_settings_tree() {
    if (!myRegKeyExists(kDefaultTreeApplicationKey)) return kMakerTree;
    if (get_setting(kMakerTree, kApplication, "", kUseMakerTreeValue, kNoValue) != kNoValue) return kMakerTree;
    std::string program_key = platform::program_base_name();
    if (program_key == kRenamedProgram) program_key = kRenamedProgramKey;
    if (myRegKeyExists(std::string(kDefaultTreeApplicationKey) + "\\" + program_key)) return kDefaultTree;
    return myRegKeyExists(std::string(kMakerTreeApplicationKey) + "\\" + program_key) ? kMakerTree : kDefaultTree;
}

bool myRegKeyExists(const std::string& path) {
    try {
        std::string rewritten = path;
        std::string sub_key;
        const RegistryRoot root = myRegGetKeys(rewritten, sub_key);
        // Only the current user's keys are kept; every other root holds nothing.
        if (root != HKEY_CURRENT_USER) return false;
        SettingsStore::Key key;
        return store().open_key(sub_key, key) == ERROR_SUCCESS || store().open_key(sub_key + "\\", key) == ERROR_SUCCESS;
    } catch (const std::exception& error) {
        platform::ui().message_box("An error occurred in myRegKeyExists: " + path + " : " + error.what(),
                                   platform::vbOKOnly, "");
        return false;
    }
}

RegistryRoot myRegGetKeys(std::string& path, std::string& sub_key) {
    try {
        const std::string lead = !path.empty() && path.front() == kSeparator ? "\\" : "";
        for (const RootName& name : kRootNames)
            path = replace_all_ignoring_case(path, lead + name.full, name.abbreviation);

        std::string root_name;
        const std::size_t separator = path.find(kSeparator);
        if (separator != std::string::npos) {
            root_name = upper(path.substr(0, kRootNameLength));
            sub_key = path.substr(separator + 1);
        } else {
            root_name = upper(path);
            sub_key.clear();
        }
        for (const RootHandle& root : kRootHandles)
            if (root_name == root.abbreviation) return root.handle;
        return 0;
    } catch (const std::exception& error) {
        platform::ui().message_box("An error occurred in myRegGetKeys: " + path + " " + sub_key + " : " + error.what(),
                                   platform::vbOKOnly, "");
        return 0;
    }
}

std::vector<std::pair<std::string, std::string>> filter_pairs(const std::string& filter) {
    std::vector<std::string> entries;
    std::size_t start = 0;
    while (start <= filter.size()) {
        const std::size_t end = filter.find(kFilterSeparator, start);
        const std::size_t stop = end == std::string::npos ? filter.size() : end;
        entries.push_back(filter.substr(start, stop - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    // The system's list ends at the first empty entry.
    std::vector<std::pair<std::string, std::string>> pairs;
    for (std::size_t i = 0; i + 1 < entries.size(); i += 2) {
        if (entries[i].empty() || entries[i + 1].empty()) break;
        pairs.emplace_back(entries[i], entries[i + 1]);
    }
    return pairs;
}

void open_file_dialog(std::string& file_name, const std::string& filter, const std::string& title,
                      bool multi_select, int32_t& flag) {
    platform::FileDialogRequest request = dialog_request(file_name, filter, title, flag);
    request.path_must_exist = false;  // a missing file in an existing folder is accepted
    request.multi_select = multi_select;
    take_dialog_result(platform::ui().open_file(request), file_name, flag);
}

void save_file_dialog(std::string& file_name, const std::string& default_extension, const std::string& filter,
                      const std::string& title, int32_t& flag) {
    platform::FileDialogRequest request = dialog_request(file_name, filter, title, flag);
    request.default_extension = default_extension;
    request.path_must_exist = false;
    request.overwrite_prompt = false;
    take_dialog_result(platform::ui().save_file(request), file_name, flag);
}

} // namespace Module_API_utilities
