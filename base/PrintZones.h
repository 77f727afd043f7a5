#pragma once
// The line layout of the Basic runtime's `Print #` with comma separators, and
// the field reader of its `Input #`, for the program's own text files.
//
// Print zones: the first item starts at column 1, each further item at the next
// zone start (columns 15, 29, 43 ... zones of 14 columns) after the end of the
// item before it, so an item longer than its zone pushes the next one a zone on.
// A number is its print_form (Str and one blank); a text is written bare.
//
// Input # fields: leading blanks and TABs are skipped; a quoted field runs to the
// next double quote; a number field ends at a blank, comma or line end; a text
// field ends at a comma or line end. After the field, blanks and then one comma
// (or the line end) are consumed. Fields run on across line ends.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace base {

inline constexpr std::size_t kPrintZoneWidth = 14;

// One output line built item by item.
class PrintLine {
public:
    PrintLine& text(std::string_view item);
    PrintLine& number(double value);
    PrintLine& number(float value);
    PrintLine& number(std::int32_t value);
    // The line without its line end.
    const std::string& str() const { return line_; }

private:
    void start_item();
    std::string line_;
    std::size_t last_start_ = 0;
    bool first_ = true;
};

// Reads a whole text file's content field by field and line by line, as `Input #`
// and `Line Input #` do on one open file. Line ends are CR LF, LF or CR.
//
// A text field that starts at a line end is empty (the line end delimits it); a
// number field passes over line ends to the next number. An unquoted text ends at
// a comma or line end and loses its trailing blanks.
class InputFields {
public:
    // How a field in double quotes ends.
    enum class Quotes {
        to_line_end,       // at the next quote or the line end (the program's own files)
        to_closing_quote,  // at the next quote, over line ends; no closing quote is unclosed_quote
        doubled,           // as to_closing_quote, and a doubled quote inside stands for one quote
    };
    // What the last field read found.
    enum class Field {
        ok,
        past_end,        // the content ended before the field started
        unclosed_quote,  // a quoted field had no closing quote (the rest was taken)
    };

    explicit InputFields(std::string_view content, Quotes quotes = Quotes::to_line_end)
        : text_(content), quotes_(quotes) {}

    bool at_end() const { return pos_ >= text_.size(); }
    // Line Input: the rest of the current line (without its end); "" at the end.
    std::string line();
    // Input # into a text variable.
    std::string text_field();
    // Input # into a numeric variable: the field's text and its Val. `ok` is false
    // when the field holds no number at all, or a number that is not finite.
    double number_field(bool* ok = nullptr);
    // The text of the field a numeric variable would take, as it stands (to a
    // blank, comma or line end; a quote is part of it), for callers with rules of
    // their own for numbers.
    std::string number_text();
    // What the last text_field, number_field or number_text found.
    Field status() const { return status_; }
    // True when the rest of the current line holds nothing but blanks and TABs.
    bool line_is_done() const;

private:
    void skip_blanks();
    void skip_blank_lines();
    void end_line();
    // Passes over blanks (and line ends too when asked) to the start of a field;
    // false, with status past_end, when the content ends first.
    bool start_field(bool over_line_ends);
    void finish_field();
    std::string quoted_field();
    std::string_view text_;
    Quotes quotes_;
    Field status_ = Field::ok;
    std::size_t pos_ = 0;
};

} // namespace base
