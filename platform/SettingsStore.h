#pragma once
// Our stand-in for the part of the current user's registry (HKEY_CURRENT_USER)
// that the program keeps its settings in: two key trees, each held in one text
// file under $XDG_CONFIG_HOME/Varnholm/ (~/.config/Varnholm/ when the variable is
// unset or empty):
//
//   settings.ini     the maker tree    HKCU\Software\Varnholm\...
//   vb-settings.ini  the default tree  HKCU\Software\VB and VBA Program Settings\Varnholm\...
//
// File layout (UTF-8, LF line ends; CR LF is accepted on reading):
//   ; comment lines and blank lines are ignored
//   [Software\Varnholm\Orvelle]        one section per key, named by its full path under HKCU
//   PointSize=3                        one line per value: name=value
//   =text                              an empty name is the key's default value
// Names and values are escaped so that any text survives the round trip:
// "\\" backslash, "\0" NUL, "\t" TAB, "\n" LF, "\r" CR and "\xHH" for any other
// control byte, for a byte that is not part of valid UTF-8, for a blank at the
// start or end of the text and, in names, for "=" and a leading ";", "#" or "[".
// Blanks around the raw name and value are ignored on reading, so hand-edited
// "Name = value" lines read as expected. Only string values exist here: the
// registry's other value types have no counterpart, and a value always reads
// back as the text that was stored.
//
// Keys: paths are backslash-separated and compared without regard to case, as
// are value names; a key keeps the spelling it was created with. A leading
// backslash and a trailing backslash are tolerated. A key exists when its section
// or a section below it is present; "Software" (and HKCU itself) always exist,
// and "Software\VB and VBA Program Settings" exists when the default tree holds a
// key. Any other path outside the two trees does not exist and cannot be created.
//
// Every call reads the file again (settings are small), so a change made by
// another process is seen at once. Every change rewrites the whole file
// atomically: a temporary file in the same folder is written, flushed and renamed
// over the old one, and any failure is returned as a registry result code with
// the old file left as it was. A file that cannot be read or does not parse reads
// as an empty tree and is left untouched until a value is saved; the first save
// keeps a copy of it as "<file>.bad" before replacing it. The folder is created
// at the first write; a new file is readable by its owner only, a rewritten one
// keeps its permissions, and a file that is a symbolic link is written through
// the link.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// Registry result codes, with the Win32 numbers the callers see and trace.
namespace registry {
constexpr int32_t ERROR_SUCCESS = 0;
constexpr int32_t ERROR_FILE_NOT_FOUND = 2;    // key or value does not exist
constexpr int32_t ERROR_PATH_NOT_FOUND = 3;    // the settings folder cannot be created
constexpr int32_t ERROR_ACCESS_DENIED = 5;     // key outside the two trees, or no permission
constexpr int32_t ERROR_INVALID_HANDLE = 6;    // a key that was never opened
constexpr int32_t ERROR_DISK_FULL = 112;       // no room for the rewritten file
constexpr int32_t ERROR_MORE_DATA = 234;       // the caller's buffer is too small
constexpr int32_t ERROR_BADKEY = 1010;         // a key name that cannot be stored
constexpr int32_t ERROR_CANTWRITE = 1013;      // the file could not be written
} // namespace registry

class SettingsStore {
public:
    enum class Tree { Maker, Default };

    // An opened key: its path under HKEY_CURRENT_USER without leading or trailing
    // backslash. Opening checks existence; later calls look the key up again.
    struct Key {
        std::string path;
        bool valid = false;
    };

    // The store of the folder named by the environment at each call.
    SettingsStore() = default;
    // The store of a fixed folder.
    explicit SettingsStore(std::filesystem::path folder);

    // $XDG_CONFIG_HOME/Varnholm, or $HOME/.config/Varnholm.
    static std::filesystem::path default_folder();
    std::filesystem::path folder() const;
    std::filesystem::path tree_file(Tree tree) const;
    // The key path under HKEY_CURRENT_USER at which a tree starts.
    static const std::string& tree_root(Tree tree);

    // Opens an existing key: ERROR_SUCCESS or ERROR_FILE_NOT_FOUND.
    int32_t open_key(const std::string& path, Key& key) const;
    // Opens a key, creating it (and the keys above it) inside its tree when
    // missing. `created` (optional) tells whether it was new.
    int32_t create_key(const std::string& path, Key& key, bool* created = nullptr);
    bool key_exists(const std::string& path) const;

    // Reads a value as the registry does. With `data` null only the size (the
    // byte count of the text) is returned in `size`. Otherwise `size` brings the
    // buffer's capacity in bytes: a value that does not fit gives ERROR_MORE_DATA
    // with the needed size, else `data` receives the text and `size` its length.
    int32_t query_value(const Key& key, const std::string& name, std::string* data,
                        std::size_t& size) const;
    // The value's text, or nullopt when the key or the value does not exist.
    std::optional<std::string> read_value(const std::string& path, const std::string& name) const;

    // Sets a string value (the key is created again if it vanished meanwhile).
    // A value already stored with the same text is not written again.
    int32_t set_value(const Key& key, const std::string& name, const std::string& value);
    // Sets several values of a key, creating the key (and the keys above it)
    // when missing, in one rewrite of the file; nothing is written when the key
    // exists and holds every value with the same text already. `key` receives
    // the opened key on success. Codes as create_key, then as set_value.
    using ValueList = std::vector<std::pair<std::string, std::string>>;  // (name, value)
    int32_t set_values(const std::string& path, const ValueList& values, Key& key);
    int32_t delete_value(const Key& key, const std::string& name);

    // Names of the key's direct sub-keys and of its values, in stored order.
    int32_t sub_keys(const Key& key, std::vector<std::string>& names) const;
    int32_t value_names(const Key& key, std::vector<std::string>& names) const;

private:
    std::optional<std::filesystem::path> folder_;
};

} // namespace platform
