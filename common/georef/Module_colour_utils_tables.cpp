// Colour-table files: the text kinds (simple, lookup, bracketed tables, colour
// scales, palette sections) and the ENVI palette conversion. The layouts are
// listed in Module_colour_utils.h.
#include "common/georef/Module_colour_utils.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <optional>

#include "base/BasicNumbers.h"
#include "base/Cp1252.h"
#include "base/FileBytes.h"
#include "common/foundation/BlankTrim.h"
#include "common/foundation/Module_QORVBUtils.h"
#include "common/foundation/UTIL_text.h"
#include "platform/UiServices.h"
#include "quantrel.h"

namespace Module_colour_utils {

namespace {

using blank_trim::trim;

constexpr const char* kNotValidMessage = "The specified file does not appear to be a valid colour table file";
constexpr const char* kBadLineMessage = "The colour definitions are not valid on line ";
constexpr const char* kEnviConvertedMessage =
    "The specified ENVI palette file has been converted to Geosoft format files. Please reselect the desired "
    "palette.";

constexpr int kMaxFields = 16;          // fields held per line
constexpr int kMaxValues = 4;           // values per data line
constexpr int kMaxBaseColours = 16;     // colour-scale base colours
constexpr int kSectionEntries = 255;    // [palette] entries and smooth colour scales
constexpr size_t kEnviBlockBytes = 768; // 256 red, 256 green, 256 blue
constexpr size_t kEnviNameBytes = 32;
constexpr size_t kEnviBytesPerPalette = kEnviBlockBytes + kEnviNameBytes;

// A failure without a message of its own (the file's content could not be taken).
struct SilentFailure {};

enum class Kind { none, rgb, cmy, hsv, kcmy, zone_cmy, zone_kcmy };
enum class FileKind { simple, lookup, bracketed };

void message(const std::string& text) { platform::ui().message_box(text, platform::vbOKOnly, ""); }

// The next line of the file, or nothing at its end.
std::optional<std::string> next_line(std::istream& in) {
    if (in.peek() == std::char_traits<char>::eof()) return std::nullopt;
    return UTIL::read_text_line(in);
}

std::vector<std::string> split(std::string line, int32_t& count) {
    std::vector<std::string> fields;
    count = 0;
    UTIL::split_fields(count, line, "", fields);
    if (count > kMaxFields) throw SilentFailure{};
    return fields;
}

bool starts_with(const std::string& text, std::string_view head) { return text.rfind(head, 0) == 0; }

// The kind a header's (or first data line's) fields set, outside zone headers.
Kind kind_of_fields(const std::vector<std::string>& fields, int32_t count, FileKind file_kind) {
    if (count == 3) {
        const std::string first = base::UCase(fields[1]);
        if (first == "HUE") return Kind::hsv;
        if (starts_with(first, "CY")) return Kind::cmy;
        return Kind::rgb;
    }
    if (count == 4) return file_kind == FileKind::lookup ? Kind::rgb : Kind::kcmy;
    message(kNotValidMessage);
    throw SilentFailure{};
}

struct RawRow {
    Kind kind;
    std::array<double, kMaxValues> v;  // raw values, columns 1..4
};

// Red, green and blue of a row whose values are divided by `scale`.
void convert_row(const RawRow& row, double scale, bool lookup, float& r, float& g, float& b) {
    const auto val = [&](int column) { return static_cast<float>(row.v[static_cast<size_t>(column - 1)] / scale); };
    switch (row.kind) {
    case Kind::rgb:
        r = val(lookup ? 2 : 1);
        g = val(lookup ? 3 : 2);
        b = val(lookup ? 4 : 3);
        break;
    case Kind::cmy:
    case Kind::zone_cmy:
        r = 1.0f - val(1);
        g = 1.0f - val(2);
        b = 1.0f - val(3);
        break;
    case Kind::kcmy:
    case Kind::zone_kcmy:
        r = (1.0f - val(2)) * (1.0f - val(1));
        g = (1.0f - val(3)) * (1.0f - val(1));
        b = (1.0f - val(4)) * (1.0f - val(1));
        break;
    case Kind::hsv: {
        const float h = val(1), s = val(2), v = val(3);
        HSVRGB(&h, &s, &v, &r, &g, &b);
        break;
    }
    case Kind::none:
        break;
    }
}

// Simple, lookup and bracketed tables, from the stream's current position.
int32_t read_table_lines(std::istream& in, FileKind file_kind, ColourRampTable& table) {
    const double scale = file_kind == FileKind::simple ? 1.0 : file_kind == FileKind::lookup ? 65535.0 : 255.0;
    const bool lookup = file_kind == FileKind::lookup;
    Kind kind = Kind::none;
    std::vector<RawRow> rows;
    double largest = 0.0;
    for (;;) {
        const auto got = next_line(in);
        if (!got) break;
        std::string line = *got;
        if (const auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        line = base::UCase(trim(line));
        if (lookup && starts_with(line, "}")) break;
        if (starts_with(line, "{")) {
            const std::string inner = line.size() >= 2 ? trim(line.substr(1, line.size() - 2)) : std::string();
            int32_t count = 0;
            const auto fields = split(inner, count);
            if (count >= 1 && starts_with(fields[1], "ZO"))
                kind = count == 5 ? Kind::zone_kcmy : Kind::zone_cmy;
            else
                kind = kind_of_fields(fields, count, file_kind);
            continue;
        }
        if (line.empty() || starts_with(line, "!")) continue;
        if (kind == Kind::none) {
            int32_t count = 0;
            const auto fields = split(line, count);
            kind = kind_of_fields(fields, count, file_kind);
            if (!base::IsNumeric(fields[1])) continue;  // it was a header line
        }
        std::string data = line;
        if (kind == Kind::zone_cmy || kind == Kind::zone_kcmy) Module_QORVBUtils::next_token(data);
        int32_t count = 0;
        const auto fields = split(data, count);
        if (count > kMaxValues) throw SilentFailure{};
        RawRow row{kind, {0.0, 0.0, 0.0, 0.0}};
        for (int i = 1; i <= count; ++i) {
            const auto value = base::try_CDbl(fields[static_cast<size_t>(i)]);
            if (!value || *value < 0.0 || *value > scale) {
                message(kBadLineMessage + std::to_string(rows.size() + 1));
                throw SilentFailure{};
            }
            largest = std::max(largest, *value);
            row.v[static_cast<size_t>(i - 1)] = *value;
        }
        if (static_cast<int>(rows.size()) >= kColourTableRows) throw SilentFailure{};
        rows.push_back(row);
    }
    if (rows.size() < 2) throw SilentFailure{};
    // A table written on 0..1 (largest raw value exactly 1) is read on 0..1, whatever
    // its colour kind, so that its converted colours stay within 0..1.
    const double used_scale = (!lookup && largest == 1.0) ? 1.0 : scale;
    for (size_t i = 0; i < rows.size(); ++i) {
        float r = 0.0f, g = 0.0f, b = 0.0f;
        convert_row(rows[i], used_scale, lookup, r, g, b);
        const int row = static_cast<int>(i) + 1;
        table.at(row, 0) = r;
        table.at(row, 1) = g;
        table.at(row, 2) = b;
    }
    return static_cast<int32_t>(rows.size());
}

// "[AGSCOLORSCALE]": base colours, smooth (255 interpolated entries) or as listed.
int32_t read_colour_scale(std::istream& in, ColourRampTable& table) {
    bool smooth = true;
    std::string base_colours;
    bool found = false;
    while (auto got = next_line(in)) {
        std::string line = trim(*got);
        if (line.find('=') == std::string::npos) continue;
        std::string value;
        const std::string key = UTIL::take_keyword_value("=", line, value);
        if (key == "PaletteType") {
            smooth = value.size() >= 6 && value.compare(value.size() - 6, 6, "Smooth") == 0;
        } else if (key == "BaseColors") {
            base_colours = value;
            found = true;
            break;
        }
    }
    if (!found || in.peek() == std::char_traits<char>::eof() || trim(base_colours).empty()) throw SilentFailure{};
    // The base colours are separated by ":"; a value without one is a single
    // colour (its commas belong to it).
    std::vector<std::string> parts;
    int32_t count = 0;
    std::string list = base_colours;
    if (list.find(':') == std::string::npos) {
        parts = {std::string(), trim(list)};
        count = 1;
    } else {
        UTIL::split_fields(count, list, ":", parts);
    }
    if (count > kMaxBaseColours) throw SilentFailure{};
    ColourRampTable working;
    for (int i = 1; i <= count; ++i) {
        const std::string& colour = parts[static_cast<size_t>(i)];
        const auto first = colour.find(',');
        const auto second = first == std::string::npos ? first : colour.find(',', first + 1);
        if (second == std::string::npos) throw SilentFailure{};
        working.at(i, 0) = static_cast<float>(base::Val(colour.substr(0, first)) / 255.0);
        working.at(i, 1) = static_cast<float>(base::Val(colour.substr(first + 1, second - first - 1)) / 255.0);
        working.at(i, 2) = static_cast<float>(base::Val(colour.substr(second + 1)) / 255.0);
    }
    if (count < 2) throw SilentFailure{};
    if (!smooth) {
        for (int i = 1; i <= count; ++i)
            for (int c = 0; c < 3; ++c) table.at(i, c) = working.at(i, c);
        return count;
    }
    for (int k = 1; k <= kSectionEntries; ++k) {
        const float v = static_cast<float>(k - 1) / 254.0f;
        const float shade = 0.0f, contrast = 1.0f;
        const int32_t code = 2;
        float r = 0.0f, g = 0.0f, b = 0.0f;
        CLCRGB(&v, &shade, &contrast, &code, &count, working.data(), &r, &g, &b);
        table.at(k, 0) = r;
        table.at(k, 1) = g;
        table.at(k, 2) = b;
    }
    return kSectionEntries;
}

// "[INFORMATION]": the [palette] section's 255 packed colours, three lines each.
int32_t read_palette_section(std::istream& in, ColourRampTable& table) {
    bool found = false;
    while (auto got = next_line(in)) {
        if (trim(*got) == "[palette]") {
            found = true;
            break;
        }
    }
    if (!found) throw SilentFailure{};
    for (int entry = 1; entry <= kSectionEntries; ++entry) {
        int32_t packed = 0;
        next_line(in);
        if (const auto second = next_line(in)) {
            const std::string line = trim(*second);
            const auto eq = line.find('=');
            if (eq != std::string::npos) packed = base::CLng(base::Val(trim(line.substr(eq + 1))));
        }
        next_line(in);
        table.at(entry, 0) = static_cast<float>(packed & 0xFF) / 255.0f;
        table.at(entry, 1) = static_cast<float>((packed >> 8) & 0xFF) / 255.0f;
        table.at(entry, 2) = static_cast<float>((packed >> 16) & 0xFF) / 255.0f;
    }
    return kSectionEntries;
}

// A palette name from its 32 stored bytes as a file name that stays in the file's
// folder: the padding (trailing NULs and blanks) goes, and every "/", "\" and
// control character (a NUL among them) becomes "_".
std::string envi_palette_file_name(std::string_view stored) {
    std::string bytes(stored);
    while (!bytes.empty() && (bytes.back() == '\0' || bytes.back() == ' ')) bytes.pop_back();
    for (char& c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || u < 32 || u == 127) c = '_';
    }
    return trim(base::cp1252_to_utf8(bytes));
}

// The ".tbl" text of one palette: a header and 256 lines of three 7-wide bytes.
std::string envi_table_text(const uint8_t* block) {
    std::string text = "{   red  green   blue }\r\n";
    for (size_t i = 0; i < 256; ++i) {
        for (size_t c = 0; c < 3; ++c)
            text += UTIL::fit_text_length(std::to_string(block[c * 256 + i]), 7);
        text += "\r\n";
    }
    return text;
}

// Converts every palette of an ENVI palette file into "<folder><name>.tbl" (an
// existing table of that name is kept), then reports the conversion. The read
// itself always fails: the user picks one of the new tables next.
void convert_envi_palettes(const std::string& path) {
    const std::vector<uint8_t> bytes = base::read_file_bytes(Module_QORVBUtils::native_path(path));
    const size_t n = bytes.empty() ? 0 : bytes[0];
    if (bytes.empty() || bytes.size() != kEnviBytesPerPalette * n + 1) {
        message(kNotValidMessage);
        throw SilentFailure{};
    }
    const std::string folder = Module_QORVBUtils::folder_of_path(Module_QORVBUtils::native_path(path));
    for (size_t p = 0; p < n; ++p) {
        const size_t name_at = 1 + kEnviBlockBytes * n + kEnviNameBytes * p;
        const std::string name = envi_palette_file_name(
            std::string_view(reinterpret_cast<const char*>(bytes.data() + name_at), kEnviNameBytes));
        const std::string target = folder + name + ".tbl";
        std::error_code ec;
        if (std::filesystem::exists(target, ec) || ec) continue;
        base::write_file_atomic(target, envi_table_text(bytes.data() + 1 + kEnviBlockBytes * p));
    }
    message(kEnviConvertedMessage);
    throw SilentFailure{};
}

} // namespace

void read_colour_table_file(const std::string& path, int32_t& colour_table_count, ColourRampTable& table,
                            int32_t& read_status) {
    read_status = -1;
    colour_table_count = 0;
    if (path.empty()) return;
    try {
        std::ifstream in(Module_QORVBUtils::native_path(path), std::ios::binary);
        if (!in) return;
        std::string first;
        for (;;) {
            const auto got = next_line(in);
            if (!got) return;
            first = trim(*got);
            if (starts_with(first, "!") || starts_with(first, "#")) first = trim(first.substr(1));
            if (!first.empty()) break;
        }
        int32_t count = 0;
        const auto fields = split(first, count);
        int32_t read = 0;
        const std::string upper = base::UCase(first);
        const auto holds = [&](std::string_view word) { return upper.find(word) != std::string::npos; };
        if (count == 3 && base::IsNumeric(fields[1]) && base::IsNumeric(fields[2]) && base::IsNumeric(fields[3])) {
            in.clear();
            in.seekg(0);
            read = read_table_lines(in, FileKind::simple, table);
        } else if (!holds("SIMPLE") && !holds("LOOKUPTABLE") && !holds("GEOIMAGE") && !holds("[INFORMATION]") &&
                   !holds("[AGSCOLORSCALE]") && !(starts_with(upper, "{") && upper.back() == '}')) {
            in.close();
            convert_envi_palettes(path);
        } else if (holds("[INFORMATION]")) {
            read = read_palette_section(in, table);
        } else if (holds("[AGSCOLORSCALE]")) {
            read = read_colour_scale(in, table);
        } else if (holds("LOOKUPTABLE") || holds("GEOIMAGE")) {
            bool found = false;
            while (auto got = next_line(in)) {
                if (starts_with(base::UCase(trim(*got)), "LUT")) {
                    found = true;
                    break;
                }
            }
            if (!found) return;
            read = read_table_lines(in, FileKind::lookup, table);
        } else {
            const FileKind kind = holds("SIMPLE") ? FileKind::simple : FileKind::bracketed;
            in.clear();
            in.seekg(0);
            read = read_table_lines(in, kind, table);
        }
        colour_table_count = read;
        read_status = 0;
    } catch (...) {
        // Rejected content has shown its message; any other fault fails silently.
        colour_table_count = 0;
        read_status = -1;
    }
}

} // namespace Module_colour_utils
