// Text-line reading and field parsing: the plain and character line readers, the
// comment- and blank-skipping readers, the line-end style test, the field
// splitters and the text fitters.
#include "common/foundation/UTIL_text.h"

#include "base/Cp1252.h"
#include "common/foundation/BlankTrim.h"
#include "common/foundation/Module_QORVBUtils.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <stdexcept>

using blank_trim::trim;

namespace UTIL {

namespace {

constexpr char kQuote = '"';
constexpr char kOpenParenthesis = '(';
constexpr char kCloseParenthesis = ')';
constexpr char kDefaultSeparator = ',';
constexpr char kBlank = ' ';
constexpr char kTab = '\t';
constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kNul = '\0';
constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kCommentMarks = "!#";

constexpr int kFirstPrintable = 32;
constexpr int kLastAsciiPrintable = 126;
constexpr int kDelete = 127;

// detect_line_end_style looks this far into a file.
constexpr int kLineEndScanLength = 512;
// First byte of a UTF-8 byte-order mark.
constexpr int kUtf8MarkFirstByte = 0xEF;
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// bytes_to_text takes at most this many bytes.
constexpr int32_t kMaxBytesToText = 32767;

// Messages of the failures passed to the callers, in the wording their error
// handling shows after "An error occurred while ...: ".
constexpr const char* kBadFileMessage = "Bad file name or number";
constexpr const char* kDeviceErrorMessage = "Device I/O error";
constexpr const char* kFileNotFoundMessage = "File not found";

// Where stored bytes become program text: the stored files are Windows-1252, the
// program's strings UTF-8. Every byte has a character, so nothing is lost.
std::string decode_stored_text(const std::string& raw) {
    return base::cp1252_to_utf8(raw);
}

// Throws the failure the callers' error handling reports when the stream cannot be
// read: never opened, or a device error. A stream that has merely reached its end
// is readable (it gives "").
void require_readable(const std::istream& in) {
    if (in.bad()) throw std::runtime_error(kDeviceErrorMessage);
    if (in.fail() && !in.eof()) throw std::runtime_error(kBadFileMessage);
}

bool at_end(std::istream& in) {
    if (!in.good()) return true;
    return in.peek() == std::char_traits<char>::eof();
}

// At the first byte of a stream, steps over a UTF-8 byte-order mark, which is no
// part of the text. Streams that cannot tell their position are left alone.
void skip_byte_order_mark(std::istream& in) {
    std::streambuf* buffer = in.rdbuf();
    if (buffer == nullptr || buffer->sgetc() != kUtf8MarkFirstByte) return;
    const auto start = buffer->pubseekoff(0, std::ios_base::cur, std::ios_base::in);
    if (start != std::streampos(0)) return;
    char head[3] = {};
    const auto got = buffer->sgetn(head, sizeof head);
    if (got == static_cast<std::streamsize>(kUtf8Mark.size()) && std::string_view(head, 3) == kUtf8Mark) return;
    buffer->pubseekpos(start, std::ios_base::in);
}

// Characters the character reader keeps: printable ASCII and the letters and signs
// of codes 128 to 255.
bool is_kept_character(int byte) {
    return (byte >= kFirstPrintable && byte <= kLastAsciiPrintable) || byte > kDelete;
}

bool is_blank_text(std::string_view text) {
    return text.find_first_not_of(kBlank) == std::string_view::npos;
}

// Number of bytes of the UTF-8 sequence that begins with `lead`.
size_t utf8_sequence_length(unsigned char lead) {
    if (lead < 0xC0) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

// Byte offsets of the characters of a UTF-8 text, and its character count.
std::vector<size_t> character_starts(const std::string& text) {
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size(); i += utf8_sequence_length(static_cast<unsigned char>(text[i])))
        starts.push_back(i);
    return starts;
}

} // namespace

// ---- field parsing ------------------------------------------------------------------------

void split_fields(int32_t& count, std::string& line, const std::string& separator,
                  std::vector<std::string>& fields) {
    const size_t wanted = count > 0 ? static_cast<size_t>(count) : 0;
    if (fields.size() < wanted + 1) fields.resize(wanted + 1);
    for (size_t i = 1; i <= wanted; ++i) fields[i].clear();

    const char sep = separator.empty() ? kDefaultSeparator : separator.front();
    line = trim(line);
    const bool line_has_separator = line.find(sep) != std::string::npos;

    size_t taken = 0;
    while (!line.empty() && (wanted == 0 || taken < wanted)) {
        std::string field;
        if (line.front() != kQuote && line_has_separator) {
            const auto at = line.find(sep);
            if (at == std::string::npos) {
                field = line;
                line.clear();
            } else {
                field = line.substr(0, at);
                line = trim(std::string_view(line).substr(at + 1));
            }
        } else {
            field = Module_QORVBUtils::next_token(line);
        }
        if (!field.empty() && field.front() == kQuote) field.front() = kBlank;
        if (!field.empty() && field.back() == kQuote) field.back() = kBlank;
        ++taken;
        if (fields.size() < taken + 1) fields.resize(taken + 1);
        fields[taken] = trim(field);
    }
    if (count == 0) count = static_cast<int32_t>(taken);
    line = trim(line);
}

std::string take_keyword_value(const std::string& keyword, std::string& line, std::string& value) {
    const std::string text = trim(line);
    const auto at = keyword.empty() ? std::string::npos : text.find(keyword);
    if (at == std::string::npos || at == 0) {
        value.clear();
        return std::string();
    }
    const std::string name = trim(std::string_view(text).substr(0, at));
    const size_t after = at + keyword.size();
    if (after >= text.size()) {
        line.clear();
        return std::string();
    }
    std::string rest = trim(std::string_view(text).substr(after));
    if (!rest.empty() && (rest.front() == kQuote || rest.front() == kOpenParenthesis)) {
        const char closing_mark = rest.front() == kQuote ? kQuote : kCloseParenthesis;
        const auto closing = rest.find(closing_mark, 1);
        if (closing == std::string::npos) {
            line.clear();
            return std::string();
        }
        value = trim(std::string_view(rest).substr(1, closing - 1));
        line = trim(std::string_view(rest).substr(closing + 1));
        return name;
    }
    if (rest.find(keyword) != std::string::npos) {
        value = Module_QORVBUtils::next_token(rest);
        line = rest;
    } else {
        value = rest;
        line.clear();
    }
    return name;
}

std::string cut_head_field(std::string& text, const std::string& separator) {
    const auto at = separator.empty() ? std::string::npos : text.find(separator);
    if (at == std::string::npos) {
        std::string head = trim(text);
        text.clear();
        return head;
    }
    std::string head = trim(std::string_view(text).substr(0, at));
    text = trim(std::string_view(text).substr(at + separator.size()));
    return head;
}

// ---- line reading ----------------------------------------------------------------------------

bool end_of_file(std::istream& in) {
    require_readable(in);
    return at_end(in);
}

std::string read_line(std::istream& in) {
    require_readable(in);
    if (at_end(in)) return std::string();
    skip_byte_order_mark(in);
    std::string raw;
    std::getline(in, raw, kCr);
    if (in.bad()) throw std::runtime_error(kDeviceErrorMessage);
    if (!in.eof() && in.peek() == kLf) in.get();
    return decode_stored_text(raw);
}

std::string read_line_tabs_as_blanks(std::istream& in) {
    std::string line = read_line(in);
    std::replace(line.begin(), line.end(), kTab, kBlank);
    return line;
}

std::string read_text_line(std::istream& in) {
    std::string kept;
    try {
        if (!in.good()) return std::string();
        skip_byte_order_mark(in);
        std::streambuf* buffer = in.rdbuf();
        if (buffer == nullptr) return std::string();
        constexpr auto kEof = std::char_traits<char>::eof();
        bool after_cr = false;
        while (true) {
            const int next = buffer->sgetc();
            if (next == kEof) {
                in.setstate(std::ios_base::eofbit);
                break;
            }
            if (after_cr) {
                // CR LF ends the line as one line end; any other character after a
                // CR is left for the next line.
                if (next == kLf) buffer->sbumpc();
                break;
            }
            buffer->sbumpc();
            if (next == kLf) break;
            if (next == kCr) {
                after_cr = true;
            } else if (next == kTab) {
                kept += kBlank;
            } else if (is_kept_character(next)) {
                kept += static_cast<char>(next);
            }
        }
    } catch (...) {
        // The character reader hands back what it has read so far.
    }
    return decode_stored_text(kept);
}

std::optional<std::string> take_text_line(std::string_view& rest, bool last) {
    const char* const text = rest.data();
    const size_t size = rest.size();
    if (size == 0) return std::nullopt;
    // Find the line end, noting on the way whether any byte needs the slow path
    // (a control character to drop or turn into a blank, or an upper byte to
    // decode).
    size_t end = 0;
    bool plain = true;
    for (; end < size; ++end) {
        const auto byte = static_cast<unsigned char>(text[end]);
        // Printable ASCII, by far the most common, costs one comparison.
        if (static_cast<unsigned>(byte - kFirstPrintable) <= static_cast<unsigned>(kLastAsciiPrintable - kFirstPrintable))
            continue;
        if (byte == kLf || byte == kCr) break;
        plain = false;
    }
    size_t next = end;
    if (end == size) {
        if (!last) return std::nullopt;
    } else if (text[end] == kLf) {
        next = end + 1;
    } else if (end + 1 < size) {
        next = text[end + 1] == kLf ? end + 2 : end + 1;
    } else {
        if (!last) return std::nullopt;  // the LF of a CR LF may be in the next block
        next = end + 1;
    }
    std::string line;
    if (plain) {
        line.assign(text, end);
    } else {
        std::string kept;
        kept.reserve(end);
        for (size_t i = 0; i < end; ++i) {
            const auto byte = static_cast<unsigned char>(text[i]);
            if (byte == static_cast<unsigned char>(kTab))
                kept += kBlank;
            else if (is_kept_character(byte))
                kept += static_cast<char>(byte);
        }
        line = decode_stored_text(kept);
    }
    rest.remove_prefix(next);
    return line;
}

void skip_byte_order_mark(std::string_view& text) {
    if (text.substr(0, kUtf8Mark.size()) == kUtf8Mark) text.remove_prefix(kUtf8Mark.size());
}

std::string read_next_nonblank_line(std::istream& in) {
    std::string line;
    while (!at_end(in)) {
        line = read_text_line(in);
        if (!is_blank_text(line)) return line;
    }
    return line;
}

std::string read_next_data_line(std::istream& in) {
    while (!at_end(in)) {
        std::string line = trim(read_text_line(in));
        if (!line.empty() && kCommentMarks.find(line.front()) == std::string_view::npos) return line;
    }
    return std::string();
}

void detect_line_end_style(std::istream& in, int32_t& mode) {
    require_readable(in);
    mode = kLineEndsWithLf;
    for (int i = 0; i < kLineEndScanLength; ++i) {
        const int next = in.get();
        if (next == std::char_traits<char>::eof()) break;
        if (i == 0 && next == kUtf8MarkFirstByte) break;
        if (next == kCr) {
            mode = kLineEndsWithCr;
            break;
        }
    }
    in.clear();
    in.seekg(0, std::ios_base::beg);
    if (in.fail()) throw std::runtime_error(kDeviceErrorMessage);
}

std::string preview_file_text(const std::string& path, int32_t max_lines) {
    std::ifstream in(Module_QORVBUtils::native_path(path), std::ios::binary);
    if (!in) throw std::runtime_error(kFileNotFoundMessage);
    int32_t mode = kLineEndsWithLf;
    detect_line_end_style(in, mode);
    std::string text;
    for (int32_t n = 0; n < max_lines && !end_of_file(in); ++n) {
        text += mode == kLineEndsWithLf ? read_text_line(in) : read_line(in);
        text += kCrLf;
    }
    return text;
}

// ---- text routines ------------------------------------------------------------------------

std::string bytes_to_text(std::span<const uint8_t> bytes, int32_t length, int32_t& position) {
    if (length <= 0 || length > kMaxBytesToText) return std::string();
    const size_t start = position > 0 ? static_cast<size_t>(position) : 0;
    std::string raw;
    if (start < bytes.size()) {
        const size_t available = std::min(bytes.size() - start, static_cast<size_t>(length));
        raw.assign(reinterpret_cast<const char*>(bytes.data() + start), available);
    }
    if (position >= 0) {
        const int64_t advanced = static_cast<int64_t>(position) + length;
        position = static_cast<int32_t>(std::min<int64_t>(advanced, std::numeric_limits<int32_t>::max()));
    }
    const auto nul = raw.find(kNul);
    if (nul != std::string::npos) raw.erase(nul);
    return decode_stored_text(trim(raw));
}

std::string fit_text_length(const std::string& text, int32_t length) {
    const size_t wanted = length > 0 ? static_cast<size_t>(length) : 0;
    const std::vector<size_t> starts = character_starts(text);
    if (starts.size() < wanted) return std::string(wanted - starts.size(), kBlank) + text;
    if (starts.size() > wanted) return text.substr(0, starts[wanted]);
    return text;
}

} // namespace UTIL
