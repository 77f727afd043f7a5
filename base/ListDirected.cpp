// Fortran list-directed input: value scanning (separators, nulls, repeat
// counts, slash, quoted texts) and conversion to the items' types.
#include "base/ListDirected.h"

#include "base/DecimalText.h"

#include <charconv>
#include <cmath>

namespace base {

namespace {

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

// A slash counts as an end here, so an undelimited 1/2 gives the value 1 and then the slash ends
// the READ. Quoted texts are scanned without this test.
bool ends_value(char c)
{
    return is_blank(c) || c == ',' || c == '/';
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

char upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The sizes are compared first, which keeps b[i] in range and stops INF from matching the start of
// a longer word.
bool equal_nocase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i]))
            return false;
    return true;
}

// One scanned value before conversion. A null or slash carries no text; `quoted` is kept so that
// number and logical items can refuse '12' while a text item takes it.
struct Token {
    enum class Kind { value, null, slash } kind = Kind::value;
    std::string text;
    bool quoted = false;
};

// Checks the Fortran real syntax and rewrites it for decimal_to_double:
// D/Q exponent letters and exponents without a letter become "e".
// Returns false for a malformed number. Sets `special` for Inf/NaN.
bool normalise_real(std::string_view text, std::string& out, double& special, bool& is_special)
{
    out.clear();
    is_special = false;
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // The whole rest must match, so INFX falls through and is refused below for having no digits.
    // A leading plus is dropped, since only a minus is written to `out`.
    const std::string_view rest = text.substr(i);
    if (equal_nocase(rest, "INF") || equal_nocase(rest, "INFINITY")) {
        is_special = true;
        special = negative ? -HUGE_VAL : HUGE_VAL;
        return true;
    }
    if (equal_nocase(rest, "NAN")) {
        is_special = true;
        special = std::nan("");
        return true;
    }
    if (negative)
        out += '-';
    bool any_digit = false;
    while (i < text.size() && is_digit(text[i])) {
        out += text[i++];
        any_digit = true;
    }
    if (i < text.size() && text[i] == '.') {
        out += text[i++];
        while (i < text.size() && is_digit(text[i])) {
            out += text[i++];
            any_digit = true;
        }
    }
    // Digits may stand on either side of the point: 1. and .5 pass, a lone point or sign does not.
    if (!any_digit)
        return false;
    if (i == text.size())
        return true;
    const char letter = upper(text[i]);
    // 1d5 becomes 1e5 and 1.0+3 becomes 1.0e+3. Without a letter a sign must open the exponent,
    // and it is left in place for the copy below.
    if (letter == 'E' || letter == 'D' || letter == 'Q')
        ++i;
    else if (text[i] != '+' && text[i] != '-')
        return false;
    out += 'e';
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        out += text[i++];
    bool exp_digit = false;
    while (i < text.size() && is_digit(text[i])) {
        out += text[i++];
        exp_digit = true;
    }
    // 1e fails for want of an exponent digit and 1e5x because text is left over. After a failure
    // `out` may hold part of a number and must not be used.
    return exp_digit && i == text.size();
}

} // namespace

ListReadError::ListReadError(const std::string& message, int line, bool end_of_file)
    : std::runtime_error(message), line_(line), end_of_file_(end_of_file)
{
}

// The scanning state of one READ statement.
struct ListDirectedReader::Scan {
    ListDirectedReader& reader;
    std::string line;
    std::size_t pos = 0;
    bool separator_pending = false;  // a value was read and its separator not yet seen
    // Copies of `repeated` still to hand out. They live in the Scan, so 5*0 read into three items
    // leaves nothing over for the next read().
    std::int64_t repeat_left = 0;
    Token repeated;
    std::size_t item = 0;            // 1-based number of the item being read

    std::string where() const
    {
        return "item " + std::to_string(item) + " of list input at line " + std::to_string(reader.line_);
    }

    [[noreturn]] void fail(const std::string& what, const std::string& text) const
    {
        throw ListReadError(what + " " + where() + ": \"" + text + "\"", reader.line_, false);
    }

    [[noreturn]] void end_of_file() const
    {
        throw ListReadError("End of file reading " + where(), reader.line_, true);
    }

    // Leaves separator_pending alone, since the comma after a value may open the next line.
    void next_record()
    {
        if (!reader.next_line(line))
            end_of_file();
        pos = 0;
    }

    void skip_blanks()
    {
        while (pos < line.size() && is_blank(line[pos]))
            ++pos;
    }

    // Pending repeats are served first, without touching the line. Otherwise line ends are passed
    // like blanks, so empty lines are skipped, and pos ends up behind the value and behind its
    // comma if that is on the same line.
    Token next_token()
    {
        if (repeat_left > 0) {
            --repeat_left;
            return repeated;
        }
        for (;;) {
            skip_blanks();
            if (pos == line.size()) {
                next_record();
                continue;
            }
            const char c = line[pos];
            if (c == ',') {
                ++pos;
                // The flag is still set here only when the previous value was the last on its
                // line. With 1 on one line and ,2 on the next, this comma belongs to the 1, and 2
                // is the second item.
                if (separator_pending) {
                    separator_pending = false;  // the comma after the previous value
                    continue;
                }
                return Token{Token::Kind::null, {}, false};
            }
            if (c == '/') {
                ++pos;
                return Token{Token::Kind::slash, {}, false};
            }
            break;
        }
        Token t = value_with_repeat();
        separator_pending = true;
        skip_blanks();
        // Takes the comma together with its value, so that in 1,,2 the second comma finds no
        // separator pending and gives a null.
        if (pos < line.size() && line[pos] == ',') {
            ++pos;
            separator_pending = false;
        }
        return t;
    }

    // Digits are a repeat count only if a star follows them directly; otherwise plain_value
    // rereads them from the same pos. For 3*7 the 7 is returned now and repeat_left becomes 2.
    Token value_with_repeat()
    {
        std::size_t j = pos;
        while (j < line.size() && is_digit(line[j]))
            ++j;
        if (j > pos && j < line.size() && line[j] == '*') {
            std::int64_t count = 0;
            // The range holds digits only, so the one possible error is a count too large for 64
            // signed bits.
            const auto result = std::from_chars(line.data() + pos, line.data() + j, count);
            if (result.ec != std::errc())
                fail("Repeat count overflow in", line.substr(pos, j - pos + 1));
            if (count == 0)
                fail("Zero repeat count in", line.substr(pos, j - pos + 1));
            pos = j + 1;
            const Token t = (pos == line.size() || ends_value(line[pos])) ? Token{Token::Kind::null, {}, false}
                                                                          : plain_value();
            repeated = t;
            repeat_left = count - 1;
            return t;
        }
        return plain_value();
    }

    // Expects pos on a character that does not end a value, so an undelimited text is never empty;
    // an empty text comes only from a pair of quotes.
    Token plain_value()
    {
        Token t;
        const char quote = line[pos];
        if (quote == '\'' || quote == '"') {
            t.quoted = true;
            ++pos;
            for (;;) {
                if (pos == line.size()) {
                    // Nothing is added for the line break: the two parts join directly.
                    next_record();  // the text goes on at the next line
                    continue;
                }
                // pos is now past c, so line[pos] below is the character after a quote. A second
                // quote stands for one in the text, anything else ends it: 'it''s' gives it's.
                const char c = line[pos++];
                if (c != quote) {
                    t.text += c;
                } else if (pos < line.size() && line[pos] == quote) {
                    t.text += quote;
                    ++pos;
                } else {
                    break;
                }
            }
            return t;
        }
        const std::size_t start = pos;
        while (pos < line.size() && !ends_value(line[pos]))
            ++pos;
        t.text = line.substr(start, pos - start);
        return t;
    }

    void store(const Target& target, const Token& t)
    {
        switch (target.kind) {
        case Kind::integer:
            store_integer(target, t);
            break;
        case Kind::real64:
        case Kind::real32:
            store_real(target, t);
            break;
        case Kind::logical:
            store_logical(target, t);
            break;
        case Kind::text:
            *static_cast<std::string*>(target.object) = t.text;
            break;
        }
    }

    void store_integer(const Target& target, const Token& t)
    {
        std::string_view s = t.text;
        // The sign and digits are checked here because from_chars would stop at the first other
        // character and accept 12 from 12.5.
        const bool ok_syntax = !t.quoted && !s.empty();
        bool negative = false;
        if (ok_syntax && (s.front() == '+' || s.front() == '-')) {
            negative = s.front() == '-';
            s.remove_prefix(1);
        }
        if (!ok_syntax || s.empty() || s.find_first_not_of("0123456789") != std::string_view::npos)
            fail("Bad integer for", t.text);
        std::uint64_t magnitude = 0;
        const auto result = std::from_chars(s.data(), s.data() + s.size(), magnitude);
        constexpr std::uint64_t int64_magnitude_limit = 9223372036854775808ULL;  // |INT64_MIN|
        if (result.ec != std::errc() || magnitude > int64_magnitude_limit ||
            (!negative && magnitude == int64_magnitude_limit))
            fail("Integer overflow while reading", t.text);
        // Negates in unsigned arithmetic, where wrapping is defined; the magnitude of INT64_MIN
        // has no positive signed counterpart.
        const std::int64_t value = negative ? static_cast<std::int64_t>(~magnitude + 1)
                                            : static_cast<std::int64_t>(magnitude);
        // The item's own range comes last: 128 for a signed 8-bit item passes the checks above and
        // fails here, while -128 is stored.
        if (value < target.min || value > target.max)
            fail("Integer overflow while reading", t.text);
        target.store_integer(target.object, value);
    }

    void store_real(const Target& target, const Token& t)
    {
        std::string normal;
        double special = 0;
        bool is_special = false;
        if (t.quoted || !normalise_real(t.text, normal, special, is_special))
            fail("Bad real number in", t.text);
        if (target.kind == Kind::real64) {
            double value = special;
            if (!is_special)
                decimal_to_double(normal, value);  // out of range: infinity or zero, as read by Fortran
            *static_cast<double*>(target.object) = value;
        } else {
            // `special` is 0 for an ordinary number. The text itself goes to decimal_to_float, as
            // narrowing a double would round twice.
            float value = static_cast<float>(special);
            if (!is_special)
                decimal_to_float(normal, value);
            *static_cast<float*>(target.object) = value;
        }
    }

    // Only the first letter after an optional point decides, so T and .true. both give true. A
    // lone point leaves c at zero and fails.
    void store_logical(const Target& target, const Token& t)
    {
        std::size_t i = (!t.text.empty() && t.text[0] == '.') ? 1 : 0;
        const char c = i < t.text.size() ? upper(t.text[i]) : '\0';
        if (t.quoted || (c != 'T' && c != 'F'))
            fail("Bad logical value for", t.text);
        *static_cast<bool*>(target.object) = c == 'T';
    }
};

// owned_ is declared before in_ and so is built first; swapping the two members would take the
// pointer before the stream exists.
ListDirectedReader::ListDirectedReader(std::string_view text)
    : owned_(std::make_unique<std::istringstream>(std::string(text))), in_(owned_.get())
{
}

ListDirectedReader::ListDirectedReader(std::istream& in) : in_(&in) {}

ListDirectedReader::~ListDirectedReader() = default;

// Holds at most one line in pending_ and does not count it in line_, so at_end() leaves
// line_number() unchanged. A last line without a line feed still counts as a line.
bool ListDirectedReader::peek_line()
{
    if (pending_)
        return true;
    std::string line;
    if (!std::getline(*in_, line))
        return false;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    pending_ = std::move(line);
    return true;
}

bool ListDirectedReader::next_line(std::string& line)
{
    if (!peek_line())
        return false;
    line = std::move(*pending_);
    // Moving the string out leaves the optional engaged, and without the reset the next
    // peek_line() would take the leftover for a line.
    pending_.reset();
    ++line_;
    return true;
}

bool ListDirectedReader::at_end()
{
    return !peek_line();
}

std::string ListDirectedReader::read_line()
{
    std::string line;
    if (!next_line(line))
        throw ListReadError("End of file reading a line after line " + std::to_string(line_), line_, true);
    return line;
}

// Values are stored as they are scanned, so items before a slash or an error keep what they were
// given.
void ListDirectedReader::read_targets(const std::vector<Target>& targets)
{
    Scan scan{*this, {}, 0, false, 0, {}, 1};
    // Fetched before the loop, so that a READ without items still uses up one line, or throws at
    // the end of the data.
    scan.next_record();
    for (const Target& target : targets) {
        Target element = target;
        for (std::size_t k = 0; k < target.count; ++k) {
            // A stride of 0, as for Skip, puts all the values into the same object.
            element.object = static_cast<char*>(target.object) + k * target.stride;
            const Token t = scan.next_token();
            if (t.kind == Token::Kind::slash)
                return;
            if (t.kind == Token::Kind::value)
                scan.store(element, t);
            // Nulls advance the number too; it counts elements across all targets, not targets.
            ++scan.item;
        }
    }
}

} // namespace base
