/*
 * Cuts a text into cleaned lines and takes fields and items from them. TextLines moves one byte
 * position forward through the text, and its other line readers are built on next_view.
 * FieldStream sits on top of a TextLines and refills its own line when the current one has only
 * blanks left. InputItems works apart from both, on a base::InputFields, and turns a bad status
 * into an exception after each read.
 */
#include "app/blockmodel/BlockModelText.h"

#include <cctype>
#include <stdexcept>
#include <charconv>
#include <utility>

#include "base/BasicNumbers.h"
#include "common/foundation/BlankTrim.h"
#include "common/foundation/Module_QORVBUtils.h"

namespace Module_UBC_model_defs {

namespace {

constexpr unsigned char kFirstKept = 32;
constexpr unsigned char kDelete = 127;
constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";

bool is_blank_line(std::string_view line) { return trim_blanks(line).empty(); }

} // namespace

std::string_view trim_blanks(std::string_view text) { return blank_trim::trim_view(text); }

std::string_view next_field(std::string_view& rest) { return Module_QORVBUtils::next_token_view(rest); }

bool numeric_value(std::string_view field, double& value) {
    if (field.empty()) return false;
    // The plain decimal forms are read directly; anything else (blanks, "&H",
    // "1,000", "1D5" ...) takes the runtime's own test.
    const char* first = field.data();
    const char* last = field.data() + field.size();
    // A sign is stepped over to test the character after it, so that "inf" or "nan", which
    // from_chars would take, goes to IsNumeric instead.
    const char* digits = first + (*first == '-' || *first == '+' ? 1 : 0);
    if (digits < last && (std::isdigit(static_cast<unsigned char>(*digits)) || *digits == '.')) {
        double v = 0.0;
        // from_chars takes no leading plus, so "+2.5" is read from the "2". Parsing must also
        // reach the last character: "1,000" stops at the comma and falls through to IsNumeric.
        const char* from = *first == '+' ? first + 1 : first;
        const auto [end, error] = std::from_chars(from, last, v, std::chars_format::general);
        if (error == std::errc() && end == last) {
            value = v;
            return true;
        }
    }
    if (!base::IsNumeric(field)) return false;
    value = base::CDbl(field);
    return true;
}

// text_ views owned_, so owned_ must stay declared first; members are built in declaration order.
TextLines::TextLines(std::string text) : owned_(std::move(text)), text_(owned_) {
    if (text_.rfind(kUtf8Mark, 0) == 0) position_ = 3;
}

TextLines::TextLines(std::string_view text, InPlace) : text_(text) {
    if (text_.rfind(kUtf8Mark, 0) == 0) position_ = 3;
}

bool TextLines::next_view(std::string_view& line) {
    line = {};
    if (at_end()) return false;
    const std::size_t size = text_.size();
    // Most lines hold only printable characters up to their end: one pass finds
    // the end and takes the line whole.
    std::size_t end = position_;
    while (end < size) {
        const auto u = static_cast<unsigned char>(text_[end]);
        if (u < kFirstKept || u == kDelete) break;
        ++end;
    }
    if (end == size || text_[end] == '\r' || text_[end] == '\n') {
        line = text_.substr(position_, end - position_);
    } else {
        // No line break lies before `end`, so the search can start there.
        end = text_.find_first_of("\r\n", end);
        if (end == std::string_view::npos) end = size;
        cleaned_.clear();
        // "a", TAB, "b", byte 1, "c" becomes "a bc"; bytes from 128 up are kept, so UTF-8 text
        // survives.
        for (std::size_t i = position_; i < end; ++i) {
            const char c = text_[i];
            const auto u = static_cast<unsigned char>(c);
            if (c == '\t')
                cleaned_ += ' ';
            else if (u >= kFirstKept && u != kDelete)
                cleaned_ += c;
        }
        line = cleaned_;
    }
    position_ = end;
    // CR LF counts as one break. A break at the very end of the text starts no further empty line.
    if (position_ < size) {
        if (text_[position_] == '\r' && position_ + 1 < size && text_[position_ + 1] == '\n') ++position_;
        ++position_;
    }
    return true;
}

bool TextLines::next(std::string& line) {
    std::string_view view;
    const bool more = next_view(view);
    line.assign(view);
    return more;
}

bool TextLines::next_nonblank(std::string& line) {
    while (next(line))
        if (!is_blank_line(line)) return true;
    line.clear();
    return false;
}

bool TextLines::next_marked(std::string& line) {
    while (next(line)) {
        const std::string_view trimmed = trim_blanks(line);
        if (!trimmed.empty() && trimmed.front() != '!' && trimmed.front() != '#') {
            // trimmed views `line` itself, hence the temporary copy before the assignment.
            line = std::string(trimmed);
            return true;
        }
    }
    line.clear();
    return false;
}

bool FieldStream::next(std::string_view& field) {
    new_line_ = false;
    while (line_done()) {
        if (!lines_.next(line_)) return false;
        // The refill changes the buffer that rest_ and earlier fields view, so rest_ is set anew,
        // and a field is valid only until the next line is read.
        rest_ = line_;
        new_line_ = true;
    }
    field = next_field(rest_);
    return true;
}

bool FieldStream::next_on_line(std::string_view& field) {
    if (line_done()) return false;
    field = next_field(rest_);
    return true;
}

void InputItems::check() const {
    switch (in_.status()) {
    case base::InputFields::Field::ok: return;
    case base::InputFields::Field::past_end: throw std::runtime_error(ends_early_);
    case base::InputFields::Field::unclosed_quote: throw std::runtime_error("a quoted text has no closing quote");
    }
}

std::string InputItems::text() {
    std::string item = in_.text_field();
    check();
    return item;
}

double InputItems::number() {
    const std::string item = in_.number_text();
    check();
    if (!base::IsNumeric(item)) throw std::runtime_error("\"" + item + "\" is not a number");
    return base::CDbl(item);
}

} // namespace Module_UBC_model_defs
