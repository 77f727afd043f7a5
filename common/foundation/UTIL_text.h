#pragma once
// Text-line reading and field parsing for every text format of the program: the
// two line readers (plain and character), the readers that skip blank and comment
// lines, the line-end style test, the field splitters and a few text fitters.
//
// Encoding: stored text files are Windows-1252, one byte per character; the
// program's strings are UTF-8. The line readers and bytes_to_text are where stored
// bytes become program text: they return their text converted to UTF-8. A UTF-8
// byte-order mark at the first byte of a file is no part of its text and is
// skipped. The parsers work on either (their separators are all ASCII).
//
// Input files are std::istream objects opened by the caller in binary mode; the
// readers read from the current position. Failures: the parsers never fail.
// read_line, read_line_tabs_as_blanks, end_of_file, detect_line_end_style and
// preview_file_in_textbox throw std::runtime_error for a stream that cannot be
// read (not open, or a device error), as the callers' failure handling expects;
// the character reader and the readers built on it never throw and return "".
#include <cstdint>
#include <istream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class QPlainTextEdit;
class QTextEdit;

namespace UTIL {

// ---- line-end styles of detect_line_end_style ---------------------------------------

inline constexpr int32_t kLineEndsWithCr = 0;  // a CR occurs: use the plain reader
inline constexpr int32_t kLineEndsWithLf = 1;  // no CR: use the character reader

// ---- field parsing ------------------------------------------------------------------------

// Splits `line` into fields at `separator` (only its first character counts; ","
// when it is empty). fields[1], fields[2], ... receive the fields (element 0 is not
// used; the vector is enlarged when it is too short). With count 0 the whole line
// is split and count is set to the number of fields; with count N > 0 fields 1 to
// N are cleared first, at most N fields are taken and the unread rest is left,
// trimmed, in `line`. When the line does not hold the separator, or a field begins
// with a double quote, the field is taken with Module_QORVBUtils::next_token. A
// leading or trailing double quote left on a field becomes a blank; every field
// is trimmed.
void split_fields(int32_t& count, std::string& line, const std::string& separator,
                  std::vector<std::string>& fields);

// For a line "name <keyword> value rest": returns the trimmed name, sets `value`
// and leaves the rest in `line`. A value in double quotes or parentheses is taken
// without them; otherwise the value is the next field when the keyword occurs
// again in the rest, else the whole trimmed rest. Keyword missing or first: returns
// "" and sets value "" (line unchanged). Keyword last, or an opening quote or
// parenthesis without its partner: returns "", empties the line and leaves value
// as it was.
std::string take_keyword_value(const std::string& keyword, std::string& line, std::string& value);

// Returns the trimmed text before the first separator and leaves the trimmed text
// after it; without a separator (or with an empty one) returns the whole trimmed
// text and leaves "".
std::string cut_head_field(std::string& text, const std::string& separator);

// ---- line reading ----------------------------------------------------------------------------

// True when nothing more can be read from the stream (the Basic EOF test). Throws
// for a stream that cannot be read.
bool end_of_file(std::istream& in);

// The plain reader: the next line, ending at CR or CR LF (a lone LF stays in the
// line); every other byte is kept. "" at end of file.
std::string read_line(std::istream& in);

// read_line with every TAB replaced by a blank.
std::string read_line_tabs_as_blanks(std::istream& in);

// The character reader: the next line, ending at LF, CR LF or a lone CR. Printable
// characters (32-126 and 128-255) are kept, a TAB becomes a blank, every other
// control character is dropped. A line is returned whole whatever its length. ""
// for an empty line and at end of file; never throws.
std::string read_text_line(std::istream& in);

// The character reader over text held in memory, for a file read in blocks:
// takes the next line off the front of `rest` by read_text_line's rules and
// returns it. nullopt when `rest` holds no whole line yet (no line end, or a CR
// that may be the first half of a CR LF), unless `last` says that no more text
// follows: then what is left is the last line. nullopt for an empty `rest`.
std::optional<std::string> take_text_line(std::string_view& rest, bool last);

// Steps over a UTF-8 byte-order mark at the front of a file's text.
void skip_byte_order_mark(std::string_view& text);

// Character-reader lines until one is not blank; that line untrimmed. At end of
// file, the last line read (blank or not).
std::string read_next_nonblank_line(std::istream& in);

// The next character-reader line, trimmed, that is neither blank nor begins with
// "!" or "#" (comment lines); "" at end of file.
std::string read_next_data_line(std::istream& in);

// The same reader under the name the image and block-model readers use.
inline std::string read_next_marked_line(std::istream& in) { return read_next_data_line(in); }

// Sets mode kLineEndsWithCr when a CR is among the next 512 bytes, else
// kLineEndsWithLf (a first byte 239, the start of a UTF-8 byte-order mark, stops
// the scan with kLineEndsWithLf), then moves the stream back to its first byte.
void detect_line_end_style(std::istream& in, int32_t& mode);

// The text a preview box shows for the head of a file: at most `max_lines` lines,
// read with the reader detect_line_end_style chooses, each followed by CR LF.
// Throws std::runtime_error("File not found") when the file cannot be opened.
std::string preview_file_text(const std::string& path, int32_t max_lines);

// Fills the text box with preview_file_text (line ends as the box uses them).
void preview_file_in_textbox(const std::string& path, QPlainTextEdit* text_box, int32_t max_lines);
void preview_file_in_textbox(const std::string& path, QTextEdit* text_box, int32_t max_lines);

// ---- text routines ------------------------------------------------------------------------

// `length` bytes of the array from the 0-based offset `position` (the number of
// bytes already consumed; a negative position counts as 0), cut before the first
// NUL, trimmed and converted to UTF-8. Bytes past the end of the array are not
// read. A non-negative position is advanced by `length`. A length of 0 or less, or
// above 32767, gives "" and leaves the position alone.
std::string bytes_to_text(std::span<const uint8_t> bytes, int32_t length, int32_t& position);

// The text right-aligned in `length` characters (blanks in front) when shorter,
// its first `length` characters when longer, unchanged when of that length.
// Characters are counted as such, not as bytes of their UTF-8 form.
std::string fit_text_length(const std::string& text, int32_t length);

} // namespace UTIL
