// The registry stand-in: two key trees kept as escaped INI-like text files, read
// again at every call and rewritten atomically at every change (see the header
// for the file layout).
#include "platform/SettingsStore.h"

#include "base/FileBytes.h"

#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

using namespace registry;
namespace fs = std::filesystem;

namespace {

// Keeps registry-style keys and values in two text files, one for each tree. A call cleans its
// path with normalise_path, picks the file with tree_of, and has load_tree parse it into sections;
// a change edits those sections in memory, and serialise_tree and write_tree_file then replace the
// whole file. Nothing parsed is kept between calls, and a Key holds only a path and a valid flag,
// so a call on a key looks its section up again. Names and paths are compared through fold, while
// the files keep the spelling they were given. Failures come back as registry error codes.
constexpr const char* kFolderName = "Varnholm";
constexpr const char* kMakerFile = "settings.ini";
constexpr const char* kDefaultFile = "vb-settings.ini";
constexpr const char* kBadCopySuffix = ".bad";
constexpr char kSeparator = '\\';
constexpr const char* kSoftwareKey = "Software";
// A settings file is a few kilobytes; anything far larger is not ours.
constexpr std::uintmax_t kMaxFileBytes = 16u * 1024u * 1024u;
constexpr const char* kUtf8Bom = "\xEF\xBB\xBF";

// parse_tree refuses a file with a section outside its root, so changing either root makes the
// files already written under the old one read as corrupt.
const std::string kMakerRoot = "Software\\Varnholm";
const std::string kDefaultRoot = "Software\\VB and VBA Program Settings\\Varnholm";

// ---------------------------------------------------------------- texts

// Length of the valid UTF-8 sequence starting at s[i], 0 when there is none.
std::size_t utf8_sequence_length(const std::string& s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    uint32_t code = 0;
    if (lead < 0x80) return 1;
    // The lead byte fixes the length and gives the top bits of the code. C0 and C1 are left out
    // because they could only start overlong two-byte forms, which is why the overlong test below
    // looks at lengths 3 and 4 alone.
    if (lead >= 0xC2 && lead <= 0xDF) { length = 2; code = lead & 0x1Fu; }
    else if (lead >= 0xE0 && lead <= 0xEF) { length = 3; code = lead & 0x0Fu; }
    else if (lead >= 0xF0 && lead <= 0xF4) { length = 4; code = lead & 0x07u; }
    else return 0;
    if (i + length > s.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0u) != 0x80u) return 0;
        // Each continuation byte adds six bits: E2 82 AC starts as 2, becomes 0x82 and ends as
        // 0x20AC.
        code = (code << 6) | (byte(i + k) & 0x3Fu);
    }
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    // ED A0 80 has well-formed bytes but decodes to 0xD800, half of a surrogate pair, so it is
    // refused and escape writes its bytes in hex.
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    if (overlong || surrogate || code > 0x10FFFF) return 0;
    return length;
}

bool is_valid_utf8(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = utf8_sequence_length(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// Comparison form of a key or value name: Unicode case folding for valid UTF-8,
// ASCII folding for anything else.
std::string fold(const std::string& s) {
    // QString would put replacement characters in place of invalid bytes, and two different names
    // could then fold to the same text; hence the check first.
    if (is_valid_utf8(s)) return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).toCaseFolded().toStdString();
    std::string out = s;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool same_name(const std::string& a, const std::string& b) { return fold(a) == fold(b); }

bool is_control(unsigned char c) { return c < 0x20 || c == 0x7F; }

void append_hex_escape(std::string& out, unsigned char c) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 0x0F];
}

// Writes a text so that parse_tree gets the same bytes back from one line. Valid UTF-8 sequences
// stay readable, while control characters and stray bytes become escapes.
std::string escape(const std::string& s, bool is_name) {
    std::string out;
    out.reserve(s.size() + 8);
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The parser trims blanks around names and data, so a space at either end must be escaped
        // to survive: " x" is written as \x20x. Spaces inside stay as they are.
        const bool edge = i == 0 || i + 1 == s.size();
        if (c == '\\') out += "\\\\";
        else if (c == '\0') out += "\\0";
        else if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (is_control(c) || (c == ' ' && edge)) append_hex_escape(out, c);
        else if (is_name && (c == '=' || (i == 0 && (c == ';' || c == '#' || c == '[')))) append_hex_escape(out, c);
        else if (c >= 0x80) {
            const std::size_t n = utf8_sequence_length(s, i);
            if (n == 0) {
                append_hex_escape(out, c);
            } else {
                // A whole sequence is copied and skipped at once; the continue avoids the single
                // step at the end of the loop.
                out.append(s, i, n);
                i += n;
                continue;
            }
        } else {
            out += static_cast<char>(c);
        }
        ++i;
    }
    return out;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The inverse of escape. A lone backslash at the end, an unknown letter or a bad hex pair gives
// nullopt, which makes parse_tree reject the whole file instead of guessing at the value.
std::optional<std::string> unescape(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        if (++i >= s.size()) return std::nullopt;
        switch (s[i]) {
        case '\\': out += '\\'; break;
        case '0': out += '\0'; break;
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 'x': {
            // Both digits must lie inside the text: in \x4 the x is at index 1 and the size is 3,
            // so 1 + 2 reaches the end and the escape is refused.
            if (i + 2 >= s.size()) return std::nullopt;
            const int high = hex_digit(s[i + 1]);
            const int low = hex_digit(s[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            out += static_cast<char>(high * 16 + low);
            i += 2;
            break;
        }
        default: return std::nullopt;
        }
    }
    return out;
}

std::string trim_blanks(const std::string& s) {
    const std::size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const std::size_t last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

// ---------------------------------------------------------------- key paths

// A path without its one tolerated leading and trailing backslash, or nullopt
// when it has an empty component.
std::optional<std::string> normalise_path(std::string path) {
    if (!path.empty() && path.front() == kSeparator) path.erase(0, 1);
    if (!path.empty() && path.back() == kSeparator) path.pop_back();
    // An empty path is a valid result and means the top of the hive, above both trees; a single
    // backslash ends up here too.
    if (path.empty()) return path;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = path.find(kSeparator, start);
        const std::size_t stop = end == std::string::npos ? path.size() : end;
        // Two backslashes in a row leave nothing between start and stop, as in A\\B.
        if (stop == start) return std::nullopt;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return path;
}

// serialise_tree writes section paths without escaping, so a line break in a path would split its
// header line. The calls that add a section check this first.
bool names_valid_key(const std::string& path) {
    for (const char c : path)
        if (is_control(static_cast<unsigned char>(c))) return false;
    return true;
}

// True when `path` is `ancestor` or lies below it (both folded).
bool is_at_or_below(const std::string& folded_path, const std::string& folded_ancestor) {
    // The empty path is the top of the hive, so everything lies below it.
    if (folded_ancestor.empty()) return true;
    if (folded_path.size() < folded_ancestor.size()) return false;
    if (folded_path.compare(0, folded_ancestor.size(), folded_ancestor) != 0) return false;
    // A shared prefix is not enough: with the ancestor a\b, the path a\bc has 'c' where the
    // separator must be and is refused, while a\b\c passes.
    return folded_path.size() == folded_ancestor.size() || folded_path[folded_ancestor.size()] == kSeparator;
}

// Gives nullopt for keys outside both trees, including those above the roots such as Software.
// Such keys may exist for key_exists, but they hold no values and cannot be written.
std::optional<SettingsStore::Tree> tree_of(const std::string& path) {
    const std::string folded = fold(path);
    if (is_at_or_below(folded, fold(kMakerRoot))) return SettingsStore::Tree::Maker;
    if (is_at_or_below(folded, fold(kDefaultRoot))) return SettingsStore::Tree::Default;
    return std::nullopt;
}

// ---------------------------------------------------------------- tree files

struct Value {
    std::string name;
    std::string data;
};

// One key of the tree. Its path has no outer backslashes and keeps the spelling first used; a
// parsed file has one section per folded path.
struct Section {
    std::string path;
    std::vector<Value> values;
};

struct TreeData {
    std::vector<Section> sections;
    bool corrupt = false;   // it could not be read or parsed (and reads as empty)
};

// The result points into data.sections, so adding a section may invalidate it. Its constness
// follows that of Data.
template <typename Data>
auto find_section(Data& data, const std::string& path) -> decltype(&data.sections.front()) {
    const std::string folded = fold(path);
    for (auto& section : data.sections)
        if (fold(section.path) == folded) return &section;
    return nullptr;
}

Value* find_value(Section& section, const std::string& name) {
    for (Value& value : section.values)
        if (same_name(value.name, name)) return &value;
    return nullptr;
}

// Parses a tree file's text; nullopt when any line is not understood or a
// section lies outside the tree.
std::optional<std::vector<Section>> parse_tree(const std::string& text, const std::string& root) {
    TreeData merged;
    Section* current = nullptr;
    std::istringstream in(text.compare(0, 3, kUtf8Bom) == 0 ? text.substr(3) : text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string trimmed = trim_blanks(line);
        if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#') continue;
        if (trimmed.front() == '[') {
            if (trimmed.back() != ']' || trimmed.size() < 2) return std::nullopt;
            // Only the outer brackets are removed, so a ']' inside the path is kept.
            const std::optional<std::string> path = normalise_path(trimmed.substr(1, trimmed.size() - 2));
            if (!path || path->empty() || !is_at_or_below(fold(*path), fold(root))) return std::nullopt;
            // A header that repeats an earlier path continues that section, so its values are
            // merged.
            current = find_section(merged, *path);
            if (!current) {
                merged.sections.push_back(Section{*path, {}});
                // The push may have moved the vector's elements, so current is taken anew from the
                // back.
                current = &merged.sections.back();
            }
            continue;
        }
        const std::size_t equals = line.find('=');
        // A value before the first header, or a line without '=', rejects the file as a whole; a
        // partial result would lose the rest at the next rewrite.
        if (!current || equals == std::string::npos) return std::nullopt;
        const std::optional<std::string> name = unescape(trim_blanks(line.substr(0, equals)));
        const std::optional<std::string> data = unescape(trim_blanks(line.substr(equals + 1)));
        if (!name || !data) return std::nullopt;
        // When a name occurs twice, ignoring case, the later data wins and the first spelling
        // stays.
        if (Value* existing = find_value(*current, *name))
            existing->data = *data;
        else
            current->values.push_back(Value{*name, *data});
    }
    return std::move(merged.sections);
}

// The output is built from the sections alone, so comments and blank lines added by hand do not
// survive a change. The heading starts with ';', which the parser skips.
std::string serialise_tree(const std::vector<Section>& sections, const std::string& root) {
    std::string out = "; Varnholm settings: HKEY_CURRENT_USER\\" + root + "\n";
    for (const Section& section : sections) {
        out += "\n[" + section.path + "]\n";
        for (const Value& value : section.values)
            out += escape(value.name, true) + "=" + escape(value.data, false) + "\n";
    }
    return out;
}

TreeData load_tree(const fs::path& file, const std::string& root) {
    TreeData data;
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    // A missing file is a normal empty tree, not a corrupt one, so the first write makes no copy
    // aside.
    if (ec || !fs::exists(status)) return data;
    if (!fs::is_regular_file(status) || fs::file_size(file, ec) > kMaxFileBytes || ec) {
        data.corrupt = true;
        return data;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        data.corrupt = true;
        return data;
    }
    std::ostringstream bytes;
    // An empty file sets the fail bit of bytes, not of in, and so parses as a tree without
    // sections.
    bytes << in.rdbuf();
    if (in.bad()) {
        data.corrupt = true;
        return data;
    }
    std::optional<std::vector<Section>> sections = parse_tree(bytes.str(), root);
    if (!sections)
        data.corrupt = true;
    else
        data.sections = std::move(*sections);
    return data;
}

// Turns a system error into the nearest registry code; one not listed becomes the general write
// failure.
int32_t code_of_errno(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case ENOENT:
    case ENOTDIR:
    case EEXIST: return ERROR_PATH_NOT_FOUND;
    default: return ERROR_CANTWRITE;
    }
}

// Writes `bytes` as the new content of `file`: folder created when missing,
// temporary file flushed and renamed over the old one. A file that did not parse
// is first copied aside.
int32_t write_tree_file(const fs::path& file, const std::string& bytes, bool keep_bad_copy) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec) return code_of_errno(ec.value());
    if (!fs::is_directory(file.parent_path(), ec)) return ERROR_PATH_NOT_FOUND;

    if (keep_bad_copy) {
        // Links are resolved first, so the copy lands beside the real file: if settings.ini links
        // to data/real.ini, the copy is data/real.ini.bad.
        fs::path copy = fs::weakly_canonical(file, ec);
        if (ec) copy = file;
        copy += kBadCopySuffix;
        fs::copy_file(file, copy, fs::copy_options::overwrite_existing, ec);
    }

    try {
        base::write_file_atomic(file, bytes, base::kNewFileOwnerOnly);
    } catch (const base::FileError& error) {
        return code_of_errno(error.system_error());
    }
    return ERROR_SUCCESS;
}

} // namespace

// ---------------------------------------------------------------- the store

SettingsStore::SettingsStore(fs::path folder) : folder_(std::move(folder)) {}

fs::path SettingsStore::default_folder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A variable that is set but empty counts as unset, here and for HOME below.
    if (config && *config) return fs::path(config) / kFolderName;
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : ".") / ".config" / kFolderName;
}

// Worked out at each call when no folder was given, so a changed environment takes effect at the
// next call.
fs::path SettingsStore::folder() const { return folder_ ? *folder_ : default_folder(); }

fs::path SettingsStore::tree_file(Tree tree) const {
    return folder() / (tree == Tree::Maker ? kMakerFile : kDefaultFile);
}

const std::string& SettingsStore::tree_root(Tree tree) {
    return tree == Tree::Maker ? kMakerRoot : kDefaultRoot;
}

// A key exists when some section lies at it or below it: a section for A\B\C also makes A\B exist,
// though A\B has no section of its own.
bool SettingsStore::key_exists(const std::string& raw_path) const {
    const std::optional<std::string> path = normalise_path(raw_path);
    if (!path) return false;
    const std::string folded = fold(*path);
    // The top of the hive and Software exist even when both files are missing.
    if (folded.empty() || folded == fold(kSoftwareKey)) return true;
    for (const Tree tree : {Tree::Maker, Tree::Default}) {
        const TreeData data = load_tree(tree_file(tree), tree_root(tree));
        for (const Section& section : data.sections)
            if (is_at_or_below(fold(section.path), folded)) return true;
    }
    return false;
}

int32_t SettingsStore::open_key(const std::string& raw_path, Key& key) const {
    // Cleared first, so a failed open leaves the caller with an invalid key.
    key = Key{};
    if (!key_exists(raw_path)) return ERROR_FILE_NOT_FOUND;
    key.path = *normalise_path(raw_path);
    key.valid = true;
    return ERROR_SUCCESS;
}

int32_t SettingsStore::create_key(const std::string& raw_path, Key& key, bool* created) {
    key = Key{};
    if (created) *created = false;
    // An existing key is opened before the tree is checked, so Software opens although it could
    // not be created. A key that exists only through its subkeys gets no section here.
    if (key_exists(raw_path)) return open_key(raw_path, key);
    const std::optional<std::string> path = normalise_path(raw_path);
    if (!path) return ERROR_BADKEY;
    const std::optional<Tree> tree = tree_of(*path);
    if (!tree) return ERROR_ACCESS_DENIED;
    if (!names_valid_key(*path)) return ERROR_BADKEY;

    const fs::path file = tree_file(*tree);
    TreeData data = load_tree(file, tree_root(*tree));
    // No search is needed: key_exists found nothing at or below this path, so the section cannot
    // be a duplicate.
    data.sections.push_back(Section{*path, {}});
    const int32_t code = write_tree_file(file, serialise_tree(data.sections, tree_root(*tree)), data.corrupt);
    if (code != ERROR_SUCCESS) return code;
    key.path = *path;
    key.valid = true;
    if (created) *created = true;
    return ERROR_SUCCESS;
}

// size is the buffer's capacity on entry and the value's length on return. With room for 4 bytes
// and a value of 10, the answer is ERROR_MORE_DATA with size 10 and data untouched. A null data
// asks for the length alone.
int32_t SettingsStore::query_value(const Key& key, const std::string& name, std::string* data,
                                   std::size_t& size) const {
    if (!key.valid) return ERROR_INVALID_HANDLE;
    const std::optional<std::string> value = read_value(key.path, name);
    if (!value) return ERROR_FILE_NOT_FOUND;
    const std::size_t capacity = size;
    size = value->size();
    if (!data) return ERROR_SUCCESS;
    if (value->size() > capacity) return ERROR_MORE_DATA;
    *data = *value;
    return ERROR_SUCCESS;
}

std::optional<std::string> SettingsStore::read_value(const std::string& raw_path, const std::string& name) const {
    const std::optional<std::string> path = normalise_path(raw_path);
    if (!path) return std::nullopt;
    const std::optional<Tree> tree = tree_of(*path);
    if (!tree) return std::nullopt;
    TreeData data = load_tree(tree_file(*tree), tree_root(*tree));
    Section* section = find_section(data, *path);
    if (!section) return std::nullopt;
    const Value* value = find_value(*section, name);
    if (!value) return std::nullopt;
    return value->data;
}

int32_t SettingsStore::set_value(const Key& key, const std::string& name, const std::string& value) {
    if (!key.valid) return ERROR_INVALID_HANDLE;
    // A separate key is needed because set_values clears its output first, and the path passed
    // beside it is a reference into key.
    Key same;
    return set_values(key.path, {{name, value}}, same);
}

// Applies the whole list in memory and writes once, so the values reach the file together. An
// empty list still creates a missing section.
int32_t SettingsStore::set_values(const std::string& raw_path, const ValueList& values, Key& key) {
    key = Key{};
    const std::optional<std::string> path = normalise_path(raw_path);
    if (!path) return ERROR_BADKEY;
    const std::optional<Tree> tree = tree_of(*path);
    if (!tree) return ERROR_ACCESS_DENIED;
    if (!names_valid_key(*path)) return ERROR_BADKEY;
    const fs::path file = tree_file(*tree);
    TreeData data = load_tree(file, tree_root(*tree));
    Section* section = find_section(data, *path);
    // Each rewrite is a write, a sync and a rename: only a change is written.
    bool changed = data.corrupt;
    if (!section) {
        data.sections.push_back(Section{*path, {}});
        // Taken after the push, as the earlier pointer was null and the vector may have moved.
        section = &data.sections.back();
        changed = true;
    }
    for (const auto& [name, value] : values) {
        if (Value* existing = find_value(*section, name)) {
            // Data is compared exactly, unlike names: "On" over "on" is a change and is written.
            if (existing->data == value) continue;
            existing->data = value;
        } else {
            section->values.push_back(Value{name, value});
        }
        changed = true;
    }
    if (changed) {
        const int32_t code = write_tree_file(file, serialise_tree(data.sections, tree_root(*tree)), data.corrupt);
        if (code != ERROR_SUCCESS) return code;
    }
    // The key becomes valid only after a successful write, or when nothing needed writing.
    key.path = *path;
    key.valid = true;
    return ERROR_SUCCESS;
}

int32_t SettingsStore::delete_value(const Key& key, const std::string& name) {
    if (!key.valid) return ERROR_INVALID_HANDLE;
    const std::optional<Tree> tree = tree_of(key.path);
    if (!tree) return ERROR_FILE_NOT_FOUND;
    const fs::path file = tree_file(*tree);
    TreeData data = load_tree(file, tree_root(*tree));
    Section* section = find_section(data, key.path);
    if (!section) return ERROR_FILE_NOT_FOUND;
    const auto before = section->values.size();
    // The section itself stays even when its last value goes, so the key still exists afterwards.
    std::erase_if(section->values, [&](const Value& v) { return same_name(v.name, name); });
    if (section->values.size() == before) return ERROR_FILE_NOT_FOUND;
    return write_tree_file(file, serialise_tree(data.sections, tree_root(*tree)), data.corrupt);
}

// Lists the direct children in file order, the Maker tree first. They are derived from the section
// paths, so a child needs no section of its own.
int32_t SettingsStore::sub_keys(const Key& key, std::vector<std::string>& names) const {
    names.clear();
    if (!key.valid) return ERROR_INVALID_HANDLE;
    const std::string folded_key = fold(key.path);
    // The number of components in the key's path: 0 for the top, 1 for Software, 2 for Software\A.
    const std::size_t depth =
        key.path.empty() ? 0 : 1 + static_cast<std::size_t>(std::count(key.path.begin(), key.path.end(), kSeparator));
    std::vector<std::string> folded_names;
    for (const Tree tree : {Tree::Maker, Tree::Default}) {
        const TreeData data = load_tree(tree_file(tree), tree_root(tree));
        for (const Section& section : data.sections) {
            const std::string folded = fold(section.path);
            if (folded == folded_key || !is_at_or_below(folded, folded_key)) continue;
            // The section's own spelling of the component just below the key.
            std::size_t start = 0;
            // Skips the key's own components. For the key Software and the section Software\A\B,
            // one step moves start to 9, and the child is the text up to the next separator, A.
            // The section lies below the key, so each search finds a separator.
            for (std::size_t level = 0; level < depth; ++level) start = section.path.find(kSeparator, start) + 1;
            const std::size_t end = section.path.find(kSeparator, start);
            const std::string child = section.path.substr(start, end == std::string::npos ? std::string::npos : end - start);
            // Several sections can share a child, and at the top both trees give Software; each is
            // listed once, in the first spelling met.
            if (std::find(folded_names.begin(), folded_names.end(), fold(child)) != folded_names.end()) continue;
            folded_names.push_back(fold(child));
            names.push_back(child);
        }
    }
    return ERROR_SUCCESS;
}

int32_t SettingsStore::value_names(const Key& key, std::vector<std::string>& names) const {
    names.clear();
    if (!key.valid) return ERROR_INVALID_HANDLE;
    const std::optional<Tree> tree = tree_of(key.path);
    // A key outside both trees is still a valid key, so it has an empty list of values and is no
    // error. The same holds below for a key without a section.
    if (!tree) return ERROR_SUCCESS;
    TreeData data = load_tree(tree_file(*tree), tree_root(*tree));
    if (const Section* section = find_section(data, key.path))
        for (const Value& value : section->values) names.push_back(value.name);
    return ERROR_SUCCESS;
}

} // namespace platform
