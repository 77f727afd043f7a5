/*
 * Reads and writes coordinate-system settings as values under the default settings tree; read and
 * save turn every exception from the store into nullopt or false, so their callers need no try
 * block.
 */
#include "gridview/coordsys/CoordsysSettings.h"

#include "gridview/viewer/Module_API_utilities_settings.h"
#include "platform/SettingsStore.h"

namespace CoordsysSettings {

namespace {

std::string key_path(const std::string& section) {
    // The default tree's root names the application already.
    return platform::SettingsStore::tree_root(platform::SettingsStore::Tree::Default) + "\\" + section;
}

} // namespace

std::optional<std::string> read(const std::string& section, const std::string& name) {
    try {
        return platform::SettingsStore().read_value(key_path(section), name);
    } catch (...) {
        return std::nullopt;
    }
}

bool save(const std::string& section, const std::string& name, const std::string& value) {
    try {
        platform::SettingsStore store;
        platform::SettingsStore::Key key;
        // The value is set through the section's key, so the key is obtained first; if either step
        // fails the caller gets false.
        if (store.create_key(key_path(section), key) != platform::registry::ERROR_SUCCESS) return false;
        return store.set_value(key, name, value) == platform::registry::ERROR_SUCCESS;
    } catch (...) {
        return false;
    }
}

void remove(const std::string& section, const std::string& name) {
    Module_API_utilities::delete_setting(kApplication, section, name);
}

} // namespace CoordsysSettings
