#pragma once
// Text reading shared by the block-model readers (mesh, node-list mesh, VPmg
// models): the whole file held once, cut into lines as the character line reader
// does (a line ends at LF, CR LF or a lone CR; a TAB becomes a blank; other control
// characters are dropped), and fields taken from a line in place with the rules of
// Module_QORVBUtils::next_token (blank, TAB, comma, semicolon or apostrophe end a
// field; a field in double quotes is taken whole), so that a line of thousands of
// fields is split in one pass.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/PrintZones.h"

namespace Module_UBC_model_defs {

// The next field of `rest` by next_token's rules; `rest` keeps what follows.
std::string_view next_field(std::string_view& rest);

// `text` without blanks at either end (blanks only, as Trim).
std::string_view trim_blanks(std::string_view text);

// A number field's value, when the field is numeric (IsNumeric); nullopt-like
// false otherwise.
bool numeric_value(std::string_view field, double& value);

class TextLines {
public:
    explicit TextLines(std::string text);
    // Reads the caller's text in place, without a copy; it must outlive the reader.
    struct InPlace {};
    TextLines(std::string_view text, InPlace);
    TextLines(const TextLines&) = delete;
    TextLines& operator=(const TextLines&) = delete;

    // The next line, cleaned; false at the end of the text (line left empty).
    bool next(std::string& line);
    // The same as a view, into the text or, for a line that needed cleaning, into
    // the reader's own copy; valid until the next call.
    bool next_view(std::string_view& line);
    // The next line that is not blank (untrimmed); false when none is left.
    bool next_nonblank(std::string& line);
    // The next line, trimmed, that is neither blank nor a "!" or "#" comment.
    bool next_marked(std::string& line);
    bool at_end() const { return position_ >= text_.size(); }
    std::size_t position() const { return position_; }
    void seek(std::size_t position) { position_ = position; }
    std::size_t remaining_bytes() const { return text_.size() - position_; }

private:
    std::string owned_;
    std::string_view text_;
    std::string cleaned_;
    std::size_t position_ = 0;
};

// Fields read as a stream over lines: blank lines are skipped; a new line can be
// asked for, dropping what is left of the current one.
class FieldStream {
public:
    explicit FieldStream(TextLines& lines) : lines_(lines) {}
    // The next field; false at the end of the text.
    bool next(std::string_view& field);
    // Drops what is left of the current line.
    void drop_line() { rest_ = {}; }
    // True when the current line holds no further field.
    bool line_done() const { return trim_blanks(rest_).empty(); }
    // The next field of the current line only; false when it has none.
    bool next_on_line(std::string_view& field);
    // True when the last next() started a new line; line() is that line.
    bool new_line() const { return new_line_; }
    const std::string& line() const { return line_; }

private:
    bool new_line_ = false;
    TextLines& lines_;
    std::string line_;
    std::string_view rest_;
};

// The items of a free-format file (a rock-type list, a body-definition file), read
// as Input # reads them, with quoted texts that may run over line ends. A file that
// ends before an item throws std::runtime_error(`ends_early`); an unclosed quote
// and a number item that is not numeric (IsNumeric) throw their own messages.
class InputItems {
public:
    InputItems(std::string_view text, base::InputFields::Quotes quotes, const char* ends_early)
        : in_(text, quotes), ends_early_(ends_early) {}
    std::string text();
    double number();

private:
    void check() const;
    base::InputFields in_;
    const char* ends_early_;
};

} // namespace Module_UBC_model_defs
