// Code and colour lookup tables: the two file layouts and the colour letters.
#include "app/blockmodel/Module_UBC_model_defs_lookup.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <stdexcept>

#include "base/BasicNumbers.h"
#include "base/Cp1252.h"
#include "base/FileBytes.h"
#include "common/foundation/Module_QORVBUtils.h"
#include "platform/UiServices.h"

namespace Module_UBC_model_defs {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
// The header layout's colour is its eighth field.
constexpr int kHeaderColourField = 8;
constexpr int kChannelMaximum = 255;

// The file's lines, CR LF or LF ended, without their ends.
std::vector<std::string> file_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // A line end at the very end of the text adds no extra line, while blank lines inside it are
    // kept: "a\n\nb\n" gives "a", "" and "b". An empty text gives no lines at all.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// The items of the counted layout's lines: leading blanks skipped, an item ends at
// the end of its line or at a comma outside double quotes, and the rest of a line
// after such a comma is the next item.
class ItemReader {
public:
    // Only a reference to the lines is kept, so they must outlive the reader.
    ItemReader(const std::vector<std::string>& lines, std::size_t first) : lines_(lines), line_(first) {}
    bool at_end() const { return pending_.empty() && line_ >= lines_.size(); }
    // Takes the rest of a line cut at a comma before it moves on to a new line, so several entries
    // may share a line: "1 A,2 B" gives "1 A" and then "2 B". Running out of lines throws, which
    // read_lookup_table turns into its message.
    std::string next() {
        std::string text;
        if (have_pending_) {
            text = pending_;
            have_pending_ = false;
            pending_.clear();
        } else {
            if (line_ >= lines_.size()) throw std::runtime_error("Input past end of file");
            text = lines_[line_++];
        }
        std::size_t start = text.find_first_not_of(" \t");
        // A blank line is used up and counts as an empty item; it is not skipped in search of the
        // next entry.
        if (start == std::string::npos) return std::string();
        bool quoted = false;
        for (std::size_t i = start; i < text.size(); ++i) {
            if (text[i] == '"') quoted = !quoted;
            if (text[i] == ',' && !quoted) {
                pending_ = text.substr(i + 1);
                have_pending_ = true;
                return text.substr(start, i - start);
            }
        }
        return text.substr(start);
    }

private:
    const std::vector<std::string>& lines_;
    std::size_t line_;
    std::string pending_;
    // Kept apart from the text of pending_ because a line ending in a comma leaves an empty item
    // behind: "7 A," gives "7 A", then an empty item, and only then the next line.
    bool have_pending_ = false;
};

// The fields of entry and group lines pass through Val without the IsNumeric test that the counts
// on the first line get.
std::int32_t whole_number(const std::string& field) { return base::CLng(base::Val(field)); }
float real_number(const std::string& field) { return static_cast<float>(base::Val(field)); }

void reset_groups(LookupTable& table, std::int32_t declared) {
    // Index 0 is the ungrouped group, so the array runs from 0 to capacity. A declared count above
    // the default gets that many spare groups on top; a smaller one gets the default size.
    const std::int32_t capacity = declared > kLookupGroupCapacity ? declared + kLookupGroupCapacity : kLookupGroupCapacity;
    table.lookup_groups.assign(static_cast<std::size_t>(capacity) + 1, LookupGroup{});
    for (std::size_t g = static_cast<std::size_t>(kLookupGroupCapacity) + 1; g < table.lookup_groups.size(); ++g)
        table.lookup_groups[g].flag = 0;
}

void read_header_layout(const std::vector<std::string>& lines, LookupTable& table) {
    std::int32_t n = 0;
    // The first pass only counts the entry lines, so that the table is sized once; the second pass
    // must skip the same empty lines to stay within it.
    for (std::size_t i = 1; i < lines.size(); ++i)
        if (!lines[i].empty()) ++n;
    if (n < 1) throw std::runtime_error("the file holds no entry lines");
    table.lookup_entries.assign(static_cast<std::size_t>(n) + 1, LookupEntry{});
    reset_groups(table, 0);
    table.lookup_groups[0].name = kUngroupedName;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        std::string rest = base::cp1252_to_utf8(lines[i]);
        // Entries are numbered from 1 and element 0 stays unused. The count is raised only after
        // an entry is filled, so it is the index of the last finished entry.
        LookupEntry& entry = table.lookup_entries[static_cast<std::size_t>(table.lookup_entry_count) + 1];
        entry.code = base::Trim(Module_QORVBUtils::next_token(rest));
        std::string colour;
        // The fields between the code and the colour are read just to step over them; each token
        // replaces the one before, and the eighth remains.
        for (int field = 2; field <= kHeaderColourField; ++field) colour = Module_QORVBUtils::next_token(rest);
        entry.colour = lookup_colour_of_letters(colour);
        ++table.lookup_entry_count;
    }
}

// The counted layout; false when its first line is not valid.
bool read_counted_layout(const std::vector<std::string>& lines, const std::string& first_line, std::size_t file_bytes,
                         LookupTable& table) {
    std::string rest = first_line;
    const std::string count_field = Module_QORVBUtils::next_token(rest);
    if (!base::IsNumeric(count_field)) return false;
    const std::int32_t n = base::CLng(base::CDbl(count_field));
    if (n < 1) return false;
    // With a count alone the layout stays 0 and an entry is a colour and a code. Layout 1 adds a
    // number and two values between them, layout 2 a third value, and layout 3 a group number as
    // well.
    std::int32_t layout = 0;
    std::int32_t groups = 0;
    if (!base::Trim(rest).empty()) {
        const std::string field = Module_QORVBUtils::next_token(rest);
        if (!base::IsNumeric(field) || base::CDbl(field) == 0.0) return false;
        layout = base::CLng(base::CDbl(field));
        // Only layout 3 takes a group count from the first line; otherwise groups stays 0.
        if (!base::Trim(rest).empty() && layout == 3) {
            const std::string group_field = Module_QORVBUtils::next_token(rest);
            if (!base::IsNumeric(group_field) || base::CDbl(group_field) < 0.0) return false;
            groups = base::CLng(base::CDbl(group_field));
        }
    }
    // Every entry and group line takes at least a byte: a count beyond the file's
    // size cannot be read, and is refused before anything is allocated for it.
    if (static_cast<std::size_t>(n) > file_bytes)
        throw std::runtime_error("the file declares " + std::to_string(n) + " entries in " + std::to_string(file_bytes) +
                                 " bytes");
    if (static_cast<std::size_t>(groups) > file_bytes)
        throw std::runtime_error("the file declares " + std::to_string(groups) + " groups in " +
                                 std::to_string(file_bytes) + " bytes");
    // Every return of false lies above this point, so a refused first line leaves the table as the
    // caller prepared it.
    table.lookup_entries.assign(static_cast<std::size_t>(n) + 1, LookupEntry{});
    reset_groups(table, groups);
    table.lookup_group_count = groups;
    table.lookup_groups[0].name = kUngroupedName;
    table.lookup_entry_count = n;

    ItemReader items(lines, 1);
    for (std::int32_t k = 1; k <= n; ++k) {
        std::string line = base::cp1252_to_utf8(items.next());
        LookupEntry& entry = table.lookup_entries[static_cast<std::size_t>(k)];
        entry.colour = whole_number(Module_QORVBUtils::next_token(line));
        if (layout != 0) {
            entry.extra_number = whole_number(Module_QORVBUtils::next_token(line));
            entry.extra_value_1 = real_number(Module_QORVBUtils::next_token(line));
            entry.extra_value_2 = real_number(Module_QORVBUtils::next_token(line));
            if (layout >= 2) entry.extra_value_3 = real_number(Module_QORVBUtils::next_token(line));
            if (layout > 2) entry.group = whole_number(Module_QORVBUtils::next_token(line));
        }
        // The code is whatever remains once the numbers are taken off, so it must be read last.
        entry.code = base::Trim(line);
    }
    if (layout > 2 && !items.at_end()) {
        // The declared count leaves out group 0, so groups + 1 lines are read: a count of 2 needs
        // three lines, for groups 0, 1 and 2.
        for (std::int32_t g = 0; g <= groups; ++g) {
            std::string line = base::cp1252_to_utf8(items.next());
            LookupGroup& group = table.lookup_groups[static_cast<std::size_t>(g)];
            group.number = whole_number(Module_QORVBUtils::next_token(line));
            group.flag = whole_number(Module_QORVBUtils::next_token(line));
            group.name = base::Trim(line);
        }
        // The line for group 0 has just overwritten the fixed name, so it is set again; its number
        // and flag stay as read.
        table.lookup_groups[0].name = kUngroupedName;
    }
    return true;
}

} // namespace

// Reads a letter, then its value up to the next G or B; a letter without a value means full
// strength. "R255G128B0" gives 255 + 256 * 128 = 33023, and "RG" gives 65535. Since only G and B
// end a value, R has to come first. A channel that is not named stays 0.
std::int32_t lookup_colour_of_letters(const std::string& field) {
    std::string text = field == "CMY" ? std::string() : field;
    std::array<std::int32_t, 3> rgb{0, 0, 0};
    auto set = [&rgb](char letter, std::int32_t value) {
        // Letters other than R, G and B map to 3, past the array, and are ignored.
        const std::size_t at = letter == 'R' ? 0 : letter == 'G' ? 1 : letter == 'B' ? 2 : 3;
        if (at < 3) rgb[at] = std::clamp(value, 0, kChannelMaximum);
    };
    auto number = [](const std::string& digits) { return static_cast<std::int32_t>(base::CInt(base::CDbl(digits))); };
    while (!text.empty()) {
        const char letter = text.front();
        text.erase(0, 1);
        if (text.empty()) {
            set(letter, kChannelMaximum);
            break;
        }
        if (text.front() == 'G' || text.front() == 'B') {
            set(letter, kChannelMaximum);
            continue;
        }
        const std::size_t cut = text.find_first_of("GB");
        if (cut == std::string::npos) {
            if (base::IsNumeric(text)) set(letter, number(text));
            break;
        }
        const std::string digits = text.substr(0, cut);
        if (base::IsNumeric(digits)) set(letter, number(digits));
        // The G or B found is left in the text, as it is the letter of the next round.
        text.erase(0, cut);
    }
    // Red is the lowest byte, then green, then blue; the clamp to 0..255 keeps one channel from
    // spilling into the next.
    return rgb[0] + 256 * rgb[1] + 65536 * rgb[2];
}

void read_lookup_table(std::string& path, LookupTable& table, std::int32_t& status) {
    // The table is emptied and status set to -1 before any test, so each early return leaves a
    // valid empty table and a failure status.
    table.lookup_entry_count = 0;
    table.lookup_group_count = 0;
    table.lookup_entries.assign(1, LookupEntry{});
    reset_groups(table, 0);
    status = -1;
    if (base::Trim(path).empty()) return;
    if (Module_QORVBUtils::file_exists(path).empty()) {
        // The caller's path is cleared too when the file is not found.
        path.clear();
        return;
    }
    try {
        std::string text = base::read_file_text(path);
        // The mark would otherwise stand in front of the count on the first line.
        if (text.starts_with(kUtf8Mark)) text.erase(0, kUtf8Mark.size());
        const std::vector<std::string> lines = file_lines(text);
        const std::string first = base::UCase(base::Trim(lines.empty() ? std::string() : lines.front()));
        // The first line is in upper case by now, so the column names match in any case and in
        // both spellings of colour.
        const bool header = first.find("CODE") != std::string::npos &&
                            (first.find("COLOR") != std::string::npos || first.find("COLOUR") != std::string::npos);
        if (header) {
            read_header_layout(lines, table);
        } else if (!read_counted_layout(lines, first, text.size(), table)) {
            // A first line that fits neither layout ends without a message, status still -1; only
            // exceptions are reported to the user.
            table.lookup_entry_count = 0;
            table.lookup_group_count = 0;
            return;
        }
        status = 0;
    } catch (const std::exception& e) {
        platform::ui().message_box(std::string(kLookupReadError) + e.what(), platform::vbOKOnly, "");
        status = -1;
    }
}

} // namespace Module_UBC_model_defs
