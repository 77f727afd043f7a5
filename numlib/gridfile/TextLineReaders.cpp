// Readers of the stored lines of text grids: GXF (plain and compressed),
// $$GRID$$ character-coded rows, ArcInfo ASCII and Surfer text (plain numbers
// in Fortran free format) and ZMap fixed-field columns. Each reads one stored
// line per call in file order and delivers it west to east or south to north,
// dummies -1e32; a line that cannot be read, a value that is not a number or
// data that end early give a status, never a partly filled line taken as read.
#include "numlib/gridfile/TextLineReaders.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <istream>
#include <limits>
#include <stdexcept>
#include <streambuf>

#include "base/DecimalText.h"
#include "base/ListDirected.h"
#include "numlib/gridfile/BinaryLineDecoding.h"
#include "numlib/gridfile/HeaderText.h"
#include "numlib/gridfile/TextLineFile.h"

namespace gridfile {

namespace {

constexpr float kDummyValue = static_cast<float>(kDummy);

// Format codes of the text grids (GRID_FORMAT_TABLE).
constexpr int32_t kFormatGxf = 3;
constexpr int32_t kFormatDollarGrid = 7;
constexpr int32_t kFormatSurfer6 = 13;
constexpr int32_t kFormatZmap = 24;

// Characters of a line that each read keeps.
constexpr size_t kHeaderLineChars = 512;
constexpr size_t kZmapLineChars = 512;
constexpr size_t kGxfCompressedLineChars = 80;
constexpr size_t kDollarGridLineChars = 256;
constexpr size_t kDollarGridSignificantChars = 124;
constexpr int64_t kZmapLargestField = 80;

// A Surfer text grid has five header lines, whatever they hold.
constexpr int32_t kSurferTextHeaderLines = 5;
// With exactly three header lines a $$GRID$$ file fills each line with whole values.
constexpr int32_t kDollarGridPackedHeaderLines = 3;

constexpr std::string_view kGxfGridKeyword = "#GRID";
constexpr char kZmapHeaderEnd = '@';

// $$GRID$$ codes: base 64 from ':' (0) to 'y' (63); "z..." a dummy; "~c" a repeat.
constexpr int kDollarGridDigitZero = ':';
constexpr int kDollarGridBase = 64;
constexpr char kDollarGridDummyChar = 'z';
constexpr char kDollarGridRepeat = '~';
constexpr int kDollarGridRepeatOffset = 31;
constexpr int32_t kDollarGridLargestWidth = 3;
// The most values one "~c" repeat (two characters) stands for.
constexpr int64_t kDollarGridLongestRepeat = 255 - kDollarGridRepeatOffset;
constexpr int64_t kDollarGridRepeatChars = 2;

// GXF compressed codes: base 90 from '%' (0) to '~' (89); "!..." a dummy; '"'... a repeat.
constexpr int kGxfDigitZero = '%';
constexpr int kGxfBase = 90;
constexpr char kGxfDummyChar = '!';
constexpr char kGxfRepeatChar = '"';
constexpr int32_t kGxfLargestWidth = 4;
constexpr int32_t kGxfDummyCode = -1;
// A GXF repeat is the marker, the count and the value, each as wide as a value.
constexpr int64_t kGxfRepeatCodes = 3;

// ZMap values beyond this magnitude are dummies.
constexpr double kZmapLargestValue = 1e20;

bool is_blank_text(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

bool made_of(std::string_view text, char c) {
    return !text.empty() && text.find_first_not_of(c) == std::string_view::npos;
}

float finite_or_dummy(float v) { return std::isfinite(v) ? v : kDummyValue; }

// The characters from 1-based column `first`, `width` long, of a blank-padded line.
std::string_view field_of(const std::string& line, int64_t first, int64_t width) {
    static const std::string blanks(static_cast<size_t>(kZmapLargestField), ' ');
    if (width <= 0) return {};
    if (first < 1 || first > static_cast<int64_t>(line.size())) return std::string_view(blanks).substr(0, width);
    const auto start = static_cast<size_t>(first - 1);
    const size_t available = std::min(static_cast<size_t>(width), line.size() - start);
    if (available < static_cast<size_t>(width)) {
        // A field running past the line's buffer reads blanks there.
        const std::string_view part(line.data() + start, available);
        return is_blank_text(part) ? std::string_view(blanks).substr(0, width) : part;
    }
    return std::string_view(line).substr(start, static_cast<size_t>(width));
}

// A line as a Fortran read into a `width`-character buffer holds it.
std::string fixed_record(std::string line, size_t width) {
    line.resize(width, ' ');
    return line;
}

bool contains_no_case(std::string_view line, std::string_view word) {
    const auto it = std::search(line.begin(), line.end(), word.begin(), word.end(), [](char a, char b) {
        return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
    });
    return it != line.end();
}

// One compressed GXF value: its base-90 number, or nothing for a character
// outside the code.
std::optional<int32_t> gxf_code(std::string_view code) {
    int32_t value = 0;
    for (const char c : code) {
        const int digit = static_cast<unsigned char>(c) - kGxfDigitZero;
        if (digit < 0 || digit >= kGxfBase) return std::nullopt;
        value = value * kGxfBase + digit;
    }
    return value;
}

// Bytes read from the file at a time.
constexpr size_t kBlockBytes = size_t{1} << 20;

bool is_list_blank(char c) { return c == ' ' || c == '\t'; }
bool ends_list_value(char c) { return is_list_blank(c) || c == ',' || c == '/'; }
bool is_decimal_digit(char c) { return c >= '0' && c <= '9'; }

// A plain real of list-directed input: [sign] digits [. digits] [exponent],
// at least one mantissa digit, the exponent "E", "D" or "Q" (either case) or
// a bare sign, then signed digits. Converted exactly as the list-directed
// reader converts it (to "e" form, then correctly rounded to float); false
// for anything else (infinities, NaN and malformed text go the long way).
bool plain_real(std::string_view text, float& out) {
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    bool any_digit = false;
    while (i < text.size() && is_decimal_digit(text[i])) {
        ++i;
        any_digit = true;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && is_decimal_digit(text[i])) {
            ++i;
            any_digit = true;
        }
    }
    if (!any_digit) return false;
    if (i == text.size()) {
        base::decimal_to_float(text, out);
        return true;
    }
    const size_t mantissa_end = i;
    const char letter = text[i];
    if (letter == 'e' || letter == 'E' || letter == 'd' || letter == 'D' || letter == 'q' || letter == 'Q')
        ++i;
    else if (letter != '+' && letter != '-')
        return false;
    const size_t sign_at = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const size_t digits_at = i;
    while (i < text.size() && is_decimal_digit(text[i])) ++i;
    if (i == digits_at || i != text.size()) return false;
    if (letter == 'e' || letter == 'E') {
        base::decimal_to_float(text, out);
        return true;
    }
    std::string normal(text.substr(0, mantissa_end));
    normal += 'e';
    normal.append(text.substr(sign_at));
    base::decimal_to_float(normal, out);
    return true;
}

// Lines pulled from a reader of one file, fed to a list-directed reader one
// LF-ended line at a time.
class PulledLineBuffer : public std::streambuf {
public:
    explicit PulledLineBuffer(std::function<bool(std::string&)> pull) : pull_(std::move(pull)) {}

protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        if (!pull_(line_)) return traits_type::eof();
        line_ += '\n';
        setg(line_.data(), line_.data(), line_.data() + line_.size());
        return traits_type::to_int_type(*gptr());
    }

private:
    std::function<bool(std::string&)> pull_;
    std::string line_;
};

} // namespace

int32_t stored_line_status(int64_t k) {
    const int64_t status = text_line_status::kStoredLineBase - k;
    return static_cast<int32_t>(std::max<int64_t>(status, std::numeric_limits<int32_t>::min()));
}

// ---- lines of the file ----

// The file is read in large blocks and cut into lines here, with the same
// line ends as TextLineFile and the same lines as a list-directed reader fed
// from it sees (a line feed inside a CR-ended line starts a new line; one
// carriage return at a line's end goes). A READ of plain numbers is scanned
// directly; anything else (repeat counts, nulls, slashes, quotes, Inf/NaN,
// malformed values, early end of data) is read again from its first line by
// the list-directed reader, so both give the same values and statuses.
struct TextGridLines::Impl {
    std::ifstream in;
    int32_t terminator;
    int64_t file_size = 0;  // bytes of the file when it was opened
    int64_t taken = 0;      // bytes read from the file into `block` so far
    std::vector<char> block;
    size_t pos = 0;
    size_t end = 0;
    bool failed = false;
    std::deque<std::string> queue; // lines cut from the file, not yet handed out
    int64_t line = 0;              // lines handed out
    std::vector<std::string> consumed;
    std::vector<float> scratch;
    PulledLineBuffer fallback_buffer;
    std::istream fallback_stream;
    base::ListDirectedReader fallback_reader;

    Impl(const std::string& path, int32_t line_end)
        : in(path, std::ios::binary), terminator(line_end),
          fallback_buffer([this](std::string& out) { return take_line(out); }), fallback_stream(&fallback_buffer),
          fallback_reader(fallback_stream) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(path, ec);
        if (!ec) file_size = static_cast<int64_t>(size);
    }

    bool fill() {
        if (!in.is_open()) return false;
        // One block, or the whole of a smaller file.
        if (block.empty())
            block.resize(static_cast<size_t>(std::clamp<int64_t>(file_size, 4096, static_cast<int64_t>(kBlockBytes))));
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        pos = 0;
        end = static_cast<size_t>(in.gcount());
        taken += static_cast<int64_t>(end);
        return end > 0;
    }

    std::optional<int64_t> bytes_left() const {
        if (!in.is_open()) return std::nullopt;
        int64_t left = std::max<int64_t>(file_size - taken, 0) + static_cast<int64_t>(end - pos);
        for (const std::string& line : queue) left += static_cast<int64_t>(line.size()) + 1;
        return left;
    }

    bool too_long(const std::string& text) {
        if (text.size() <= TextLineFile::max_line) return false;
        failed = true;
        return true;
    }

    // One line as TextLineFile::next_line gives it.
    bool raw_line(std::string& text) {
        if (!in.is_open() || failed) return false;
        text.clear();
        bool any = false;
        for (;;) {
            if (pos == end && !fill()) break;
            any = true;
            const char* first = block.data() + pos;
            const char* last = block.data() + end;
            const char* stop = last;
            if (terminator == kTerminatorLf || terminator == kTerminatorCrLf) {
                const void* found = std::memchr(first, '\n', static_cast<size_t>(last - first));
                if (found) stop = static_cast<const char*>(found);
            } else if (terminator == kTerminatorCr) {
                const void* found = std::memchr(first, '\r', static_cast<size_t>(last - first));
                if (found) stop = static_cast<const char*>(found);
            } else if (terminator == kTerminatorAny) {
                stop = std::find_if(first, last, [](char c) { return c == '\n' || c == '\r'; });
            }
            text.append(first, stop);
            if (too_long(text)) return false;
            pos = static_cast<size_t>(stop - block.data());
            if (stop == last) continue;
            const char ch = *stop;
            ++pos;
            if (ch == '\n') {
                if (!text.empty() && text.back() == '\r' &&
                    (terminator == kTerminatorCrLf || terminator == kTerminatorAny))
                    text.pop_back();
                return true;
            }
            if (terminator == kTerminatorCr) return true;
            // Any line end: a CR ends the line unless a LF follows it.
            if (pos == end && !fill()) return true;
            if (block[pos] != '\n') return true;
            text.push_back('\r');
            if (too_long(text)) return false;
        }
        return any;
    }

    bool fill_queue() {
        std::string text;
        if (!raw_line(text)) return false;
        size_t start = 0;
        for (size_t feed = text.find('\n'); feed != std::string::npos; feed = text.find('\n', start)) {
            queue.push_back(text.substr(start, feed - start));
            start = feed + 1;
        }
        if (start == 0)
            queue.push_back(std::move(text));
        else
            queue.push_back(text.substr(start));
        return true;
    }

    // The next line, with a final carriage return if it has one.
    bool take_line(std::string& out) {
        if (queue.empty() && !fill_queue()) return false;
        out = std::move(queue.front());
        queue.pop_front();
        ++line;
        return true;
    }

    bool at_end() { return queue.empty() && !fill_queue(); }

    static std::string_view without_cr(std::string_view text) {
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        return text;
    }

    // A READ of plain numbers; false (nothing stored) when it needs the list-directed reader.
    bool read_plain_values(std::span<float> values) {
        consumed.clear();
        scratch.resize(values.size());
        size_t item = 0;
        bool separator_pending = false;
        do {
            std::string next;
            if (!take_line(next)) return false;
            consumed.push_back(std::move(next));
            const std::string_view text = without_cr(consumed.back());
            size_t at = 0;
            while (item < values.size()) {
                while (at < text.size() && is_list_blank(text[at])) ++at;
                if (at == text.size()) break;
                if (text[at] == ',') {
                    if (!separator_pending) return false;
                    separator_pending = false;
                    ++at;
                    continue;
                }
                const size_t start = at;
                while (at < text.size() && !ends_list_value(text[at])) ++at;
                if (at == start || !plain_real(text.substr(start, at - start), scratch[item])) return false;
                ++item;
                separator_pending = true;
                while (at < text.size() && is_list_blank(text[at])) ++at;
                if (at < text.size() && text[at] == ',') {
                    ++at;
                    separator_pending = false;
                }
            }
        } while (item < values.size());
        std::copy(scratch.begin(), scratch.end(), values.begin());
        return true;
    }

    bool read_values(std::span<float> values) {
        const int64_t first_line = line;
        if (read_plain_values(values)) return true;
        line = first_line;
        for (auto it = consumed.rbegin(); it != consumed.rend(); ++it) queue.push_front(std::move(*it));
        consumed.clear();
        fallback_stream.clear();
        try {
            fallback_reader.read(values);
            return true;
        } catch (const base::ListReadError&) {
            return false;
        }
    }
};

TextGridLines::TextGridLines(const std::string& path, int32_t terminator)
    : impl_(std::make_unique<Impl>(path, terminator)) {}

TextGridLines::~TextGridLines() = default;

std::optional<std::string> TextGridLines::next_line() {
    std::string text;
    if (!impl_->take_line(text)) return std::nullopt;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    return text;
}

std::optional<std::string> TextGridLines::next_record(size_t width) {
    std::optional<std::string> line = next_line();
    if (!line) return std::nullopt;
    return fixed_record(std::move(*line), width);
}

bool TextGridLines::read_values(std::span<float> values) { return impl_->read_values(values); }

int64_t TextGridLines::line_number() const { return impl_->line; }

std::optional<int64_t> TextGridLines::bytes_left() const { return impl_->bytes_left(); }

// ---- $$GRID$$ rows ----

std::optional<int64_t> dollar_grid_code(std::string_view code) {
    if (made_of(code, kDollarGridDummyChar)) return -1;
    if (code.empty()) return std::nullopt;
    int64_t value = 0;
    for (const char c : code) {
        const int digit = static_cast<unsigned char>(c) - kDollarGridDigitZero;
        if (digit < 0 || digit >= kDollarGridBase) return std::nullopt;
        value = value * kDollarGridBase + digit;
    }
    return value;
}

int32_t read_grid_char_row(TextGridLines& lines, int32_t header_lines, int32_t nchar, int64_t count,
                           std::string& buffer) {
    buffer.clear();
    if (nchar < 1 || nchar > kDollarGridLargestWidth) return kGatherMalformed;
    const auto width = static_cast<size_t>(nchar);
    const auto wanted = static_cast<uint64_t>(std::max<int64_t>(count, 0)) * width;

    if (header_lines == kDollarGridPackedHeaderLines) {
        const size_t per_line = kDollarGridSignificantChars / width;
        while (buffer.size() < wanted) {
            const std::optional<std::string> line = lines.next_record(kDollarGridLineChars);
            if (!line) return kGatherLineUnreadable;
            const size_t take = std::min<uint64_t>(per_line * width, wanted - buffer.size());
            buffer.append(*line, 0, take);
        }
        return 0;
    }

    while (buffer.size() < wanted) {
        const std::optional<std::string> line = lines.next_record(kDollarGridLineChars);
        if (!line) return kGatherLineUnreadable;
        const size_t last = line->find_last_not_of(' ', kDollarGridSignificantChars - 1);
        const size_t significant = last == std::string::npos ? 0 : last + 1;
        size_t pos = 0;
        while (pos < significant && buffer.size() < wanted) {
            if ((*line)[pos] == kDollarGridRepeat) {
                // "~c": the value before it, c - 31 more times.
                if (buffer.empty()) return kGatherMalformed;
                const int repeats = static_cast<unsigned char>((*line)[pos + 1]) - kDollarGridRepeatOffset;
                const std::string previous = buffer.substr(buffer.size() - width);
                for (int r = 0; r < repeats && buffer.size() < wanted; ++r) buffer += previous;
                pos += 2;
            } else {
                buffer.append(*line, pos, width);
                pos += width;
            }
        }
    }
    return 0;
}

// ---- compressed GXF values ----

int32_t read_gxf_compressed_values(TextGridLines& lines, int64_t count, int32_t nchar, std::span<int32_t> values) {
    if (nchar < 1 || nchar > kGxfLargestWidth) return kGatherMalformed;
    if (count > static_cast<int64_t>(values.size())) throw std::invalid_argument("GXF value buffer too short");
    const auto width = static_cast<size_t>(nchar);
    enum class Next { value, repeat_count, repeated_value } next = Next::value;
    int64_t repeats = 1;
    int64_t stored = 0;
    while (stored < count) {
        const std::optional<std::string> line = lines.next_record(kGxfCompressedLineChars);
        if (!line) return kGatherLineUnreadable;
        if ((*line)[0] == '$' || (*line)[0] == ' ') continue;
        const size_t blank = line->find(' ');
        const size_t significant = blank == std::string::npos ? line->size() : blank;
        for (size_t pos = 0; pos < significant && stored < count; pos += width) {
            if (pos + width > significant) return kGatherMalformed;
            const std::string_view code(line->data() + pos, width);
            if (next == Next::repeat_count) {
                const std::optional<int32_t> c = gxf_code(code);
                if (!c) return kGatherMalformed;
                repeats = *c;
                next = Next::repeated_value;
                continue;
            }
            if (next == Next::value && made_of(code, kGxfRepeatChar)) {
                next = Next::repeat_count;
                continue;
            }
            int32_t value = kGxfDummyCode;
            if (!made_of(code, kGxfDummyChar)) {
                const std::optional<int32_t> decoded = gxf_code(code);
                if (!decoded) return kGatherMalformed;
                value = *decoded;
            }
            const int64_t copies = next == Next::repeated_value ? repeats : 1;
            for (int64_t r = 0; r < copies && stored < count; ++r) values[static_cast<size_t>(stored++)] = value;
            next = Next::value;
            repeats = 1;
        }
    }
    return 0;
}

// ---- the reader ----

TextGridReader::TextGridReader(const std::string& path, int32_t terminator, const int32_t* iheader,
                               const double* rheader, double tolerance)
    : lines_(path, terminator) {
    const auto ih = [&](IH e) { return iheader[e - 1]; };
    const auto rh = [&](RH e) { return rheader[e - 1]; };

    const int32_t format = ih(format_code);
    const StorageLayout layout = storage_layout(ih(storage_sense)).value_or(StorageLayout{});
    by_columns_ = layout.by_columns;
    reverse_values_ = layout.values_from_far_end;
    n_ = by_columns_ ? ih(row_count) : ih(column_count);
    header_lines_ = ih(header_size);
    nchar_ = ih(element_size);
    switch (format) {
    case kFormatGxf: kind_ = nchar_ >= 1 ? Kind::gxf_compressed : Kind::gxf_plain; break;
    case kFormatDollarGrid: kind_ = Kind::dollar_grid; break;
    case kFormatZmap: kind_ = Kind::zmap; break;
    case kFormatSurfer6:
        kind_ = Kind::plain;
        header_lines_ = kSurferTextHeaderLines;
        break;
    default: kind_ = Kind::plain; break;
    }
    dummy_ = rh(dummy_value);
    tolerance_ = tolerance;
    z_base_ = rh(z_base);
    z_multiplier_ = rh(z_multiplier);
    zmap_per_line_ = ih(row_lead_bytes);
    zmap_width_ = std::min<int64_t>(ih(row_trail_bytes), kZmapLargestField);
    zmap_first_column_ = ih(first_value_column);
    zmap_line_count_ = header_lines_;
}

TextGridReader::~TextGridReader() = default;

int32_t TextGridReader::pass_header() {
    switch (kind_) {
    case Kind::gxf_plain:
    case Kind::gxf_compressed:
        while (std::optional<std::string> line = lines_.next_line()) {
            if (line->size() > kHeaderLineChars) line->resize(kHeaderLineChars);
            if (contains_no_case(*line, kGxfGridKeyword)) return 0;
        }
        return text_line_status::kGxfNoGridLine;
    case Kind::zmap: {
        if (header_lines_ < 1) return text_line_status::kZmapBadHeader;
        std::optional<std::string> line;
        for (int32_t i = 0; i < header_lines_; ++i) {
            line = lines_.next_record(kHeaderLineChars);
            if (!line) return text_line_status::kZmapBadHeader;
        }
        return (*line)[0] == kZmapHeaderEnd ? 0 : text_line_status::kZmapBadHeader;
    }
    case Kind::plain:
    case Kind::dollar_grid:
        // A file that ends here fails at its first stored line.
        for (int32_t i = 0; i < header_lines_; ++i)
            if (!lines_.next_line()) break;
        return 0;
    }
    return 0;
}

int64_t TextGridReader::least_line_bytes() const {
    const int64_t n = std::max<int64_t>(n_, 0);
    switch (kind_) {
    case Kind::gxf_compressed: {
        // Each character of a repeat group stands for at most (90^w - 1) / 3w
        // values, more than a plain value of w characters does.
        const int64_t width = std::clamp<int64_t>(nchar_, 1, kGxfLargestWidth);
        int64_t longest = 1;
        for (int64_t i = 0; i < width; ++i) longest *= kGxfBase;
        longest -= 1;
        return (n * kGxfRepeatCodes * width + longest - 1) / longest;
    }
    case Kind::dollar_grid:
        // Packed lines hold whole values; otherwise "~c" stands for up to 224.
        if (header_lines_ == kDollarGridPackedHeaderLines) return n;
        return (n * kDollarGridRepeatChars + kDollarGridLongestRepeat - 1) / kDollarGridLongestRepeat;
    case Kind::plain:
    case Kind::gxf_plain:
    case Kind::zmap: return n;
    }
    return n;
}

bool TextGridReader::fits_in_rest_of_file(int64_t lines) const {
    const std::optional<int64_t> left = lines_.bytes_left();
    if (!left) return true;
    const __int128 needed = static_cast<__int128>(std::max<int64_t>(lines, 0)) * least_line_bytes();
    return needed <= *left;
}

int32_t TextGridReader::read_line(int64_t k, std::span<float> values) {
    if (n_ <= 0) return 0;
    if (static_cast<int64_t>(values.size()) < n_)
        throw std::invalid_argument("TextGridReader::read_line: the value buffer is shorter than a line");
    const std::span<float> line = values.first(static_cast<size_t>(n_));
    int32_t status = 0;
    switch (kind_) {
    case Kind::plain:
    case Kind::gxf_plain: status = read_plain(k, line); break;
    case Kind::gxf_compressed: status = read_gxf_compressed(k, line); break;
    case Kind::dollar_grid: status = read_dollar_grid(k, line); break;
    case Kind::zmap: status = read_zmap(k, line); break;
    }
    if (status == 0 && reverse_values_) std::reverse(line.begin(), line.end());
    return status;
}

int32_t TextGridReader::read_plain(int64_t k, std::span<float> line) {
    // A null value or a slash leaves a dummy, never a value of an earlier line.
    std::fill(line.begin(), line.end(), kDummyValue);
    if (!lines_.read_values(line)) return stored_line_status(k);
    for (float& v : line) v = finite_or_dummy(v);
    mark_dummies(line, dummy_, tolerance_);
    return 0;
}

int32_t TextGridReader::read_gxf_compressed(int64_t k, std::span<float> line) {
    codes_.resize(line.size());
    if (read_gxf_compressed_values(lines_, n_, nchar_, codes_) != 0) return stored_line_status(k);
    for (size_t i = 0; i < line.size(); ++i) line[i] = codes_[i] < 0 ? kDummyValue : static_cast<float>(codes_[i]);
    if (by_columns_) mark_dummies(line, dummy_, tolerance_);
    return 0;
}

int32_t TextGridReader::read_dollar_grid(int64_t k, std::span<float> line) {
    if (read_grid_char_row(lines_, header_lines_, nchar_, n_, chars_) != 0) return stored_line_status(k);
    const auto width = static_cast<size_t>(nchar_);
    for (size_t i = 0; i < line.size(); ++i) {
        const std::optional<int64_t> code = dollar_grid_code(std::string_view(chars_).substr(i * width, width));
        if (!code) return stored_line_status(k);
        line[i] = *code < 0 ? kDummyValue
                            : finite_or_dummy(static_cast<float>(static_cast<double>(*code) / z_multiplier_ + z_base_));
    }
    return 0;
}

int32_t TextGridReader::read_zmap(int64_t k, std::span<float> line) {
    for (float& value : line) {
        if (!zmap_used_up_) {
            zmap_used_up_ = zmap_next_field_ >= zmap_per_line_ ||
                            is_blank_text(field_of(zmap_line_, zmap_first_column_ + zmap_next_field_ * zmap_width_,
                                                   zmap_width_));
        }
        while (zmap_used_up_ || is_blank_text(zmap_line_)) {
            ++zmap_line_count_;
            std::optional<std::string> next = lines_.next_record(kZmapLineChars);
            if (!next) {
                // The status names the line of the file that could not be read.
                return static_cast<int32_t>(std::max<int64_t>(-zmap_line_count_, std::numeric_limits<int32_t>::min()));
            }
            zmap_line_ = std::move(*next);
            zmap_next_field_ = 0;
            zmap_used_up_ = false;
        }
        const std::string_view field =
            field_of(zmap_line_, zmap_first_column_ + zmap_next_field_ * zmap_width_, zmap_width_);
        ++zmap_next_field_;
        if (is_blank_text(field)) {
            value = kDummyValue;
            continue;
        }
        float v = 0.0f;
        if (!read_list(field, v)) return stored_line_status(k);
        const bool dummy = !std::isfinite(v) || std::fabs(static_cast<double>(v) - dummy_) < tolerance_ ||
                           std::fabs(static_cast<double>(v)) > kZmapLargestValue;
        value = dummy ? kDummyValue : v;
    }
    return 0;
}

} // namespace gridfile
