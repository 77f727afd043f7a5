// Module_API_utilities (grid-viewer library): settings deletion and listing in
// the default tree of the settings store.
#include "gridview/viewer/Module_API_utilities_settings.h"

#include "platform/SettingsStore.h"

namespace Module_API_utilities {
namespace {

constexpr const char* kDefaultTreeRoot = "Software\\VB and VBA Program Settings\\";

// The text before the first NUL.
std::string before_nul(const std::string& text) {
    return text.substr(0, text.find('\0'));
}

} // namespace

void delete_setting(const std::string& application, const std::string& section, const std::string& key) {
    try {
        platform::SettingsStore store;
        platform::SettingsStore::Key opened;
        if (store.open_key(kDefaultTreeRoot + application + "\\" + section, opened) != 0) return;
        store.delete_value(opened, key);
    } catch (...) {
        // Nothing to report: a value that cannot be deleted stays.
    }
}

int32_t enumerate_setting_values(const std::string& path, std::vector<SettingRow>& values) {
    int32_t count = 0;
    try {
        platform::SettingsStore store;
        platform::SettingsStore::Key opened;
        if (store.open_key(kDefaultTreeRoot + path, opened) != 0) return 0;
        std::vector<std::string> names;
        if (store.value_names(opened, names) != 0) return 0;
        if (names.empty()) return 0;
        values.assign(names.size(), SettingRow{});
        for (const std::string& raw_name : names) {
            const std::string name = before_nul(raw_name);
            if (name.empty()) continue;
            std::string data;
            std::size_t size = 0;
            if (store.query_value(opened, raw_name, nullptr, size) != 0) return count;
            size += 1;  // a buffer one character longer than the text
            if (store.query_value(opened, raw_name, &data, size) != 0) return count;
            values[static_cast<size_t>(count)] = {name, before_nul(data)};
            ++count;
        }
    } catch (...) {
        // The rows listed so far stand.
    }
    return count;
}

} // namespace Module_API_utilities
