// Basic runtime number conversions, Format/Str/CStr/Val/IsNumeric and the
// blank-only Trim family.
#include "base/BasicNumbers.h"

#include "base/DecimalText.h"
#include "base/DigitText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace base {

namespace {

using digit_text::increment;
using digit_text::zeros;

// This count also decides when general_digits turns to an exponent: 123456789012345 has leading
// exponent 14 and prints in full, while 10^15 has 15 and prints as 1E+15.
constexpr int double_digits = 15;  // significant digits of a Double's text form
constexpr int single_digits = 7;   // significant digits of a Single's text form
constexpr int smallest_fixed_exponent = -4;  // below 1E-4 the text form has an exponent
constexpr int min_exponent_digits = 2;
constexpr int max_round_decimals = 22;  // 10^22 is the largest exact power of ten in a double
constexpr double exact_integer_limit = 4503599627370496.0;  // 2^52: doubles above are integers
constexpr std::uint64_t max_16_bit = 0xFFFF;
constexpr std::uint64_t max_32_bit = 0xFFFFFFFF;
constexpr int percent_shift = 2;  // "%" multiplies by 10^2
constexpr int group_size = 3;

// A decimal number: value = 0.d1d2d3... x 10^point, i.e. `point` digits
// stand before the decimal point. `digits` has no leading or trailing zeros
// and is empty for zero.
struct Decimal {
    // Stays false for zero, negative zero included, because both conversions return before they
    // set it.
    bool negative = false;
    std::string digits;
    // May be negative or larger than the digit count: 0.00123 is "123" with point -2, and 1200 is
    // "12" with point 4.
    int point = 0;

    bool zero() const { return digits.empty(); }
};

// An all-zero string becomes empty, which is how Decimal stores zero.
void strip_trailing_zeros(std::string& s)
{
    while (!s.empty() && s.back() == '0')
        s.pop_back();
}

// |value| correctly rounded to `significant` digits (finite values only).
Decimal decimal_of(double value, int significant)
{
    Decimal d;
    if (value == 0)
        return d;
    // The sign is kept apart and std::fabs goes to the conversion, so the text parsed below begins
    // with a digit.
    d.negative = value < 0;
    std::array<char, 64> buffer{};
    // Scientific precision counts the digits after the point, hence significant - 1. With 15
    // digits, 123.456 gives "1.23456000000000e+02", which ends as digits "123456" and point 3.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(value),
                                      std::chars_format::scientific, significant - 1);
    const std::string_view text(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
    const std::size_t e = text.find('e');
    for (char c : text.substr(0, e))
        if (c != '.')
            d.digits += c;
    int exponent = 0;
    std::string_view exp_text = text.substr(e + 1);
    // std::from_chars does not accept a leading '+', so the exponent sign is read and removed by
    // hand.
    const bool exp_negative = exp_text.front() == '-';
    exp_text.remove_prefix(1);
    std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);
    // Scientific form has one digit before the point and Decimal has none, so the exponent goes up
    // by one.
    d.point = (exp_negative ? -exponent : exponent) + 1;
    strip_trailing_zeros(d.digits);
    return d;
}

Decimal decimal_of_integer(std::int64_t value)
{
    Decimal d;
    if (value == 0)
        return d;
    d.negative = value < 0;
    // Negating in unsigned arithmetic also works for the smallest int64, whose magnitude
    // 9223372036854775808 does not fit the signed type.
    const std::uint64_t magnitude =
        d.negative ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
    d.digits = std::to_string(magnitude);
    // The point must be set before the zeros are stripped: 1200 has four integer digits, but only
    // "12" is stored.
    d.point = static_cast<int>(d.digits.size());
    strip_trailing_zeros(d.digits);
    return d;
}

// Digits of a decimal (sign excluded) in the runtime's general text form.
std::string general_digits(const Decimal& d, int significant, bool zero_before_point)
{
    // digits[0] is read further down, so the empty digit string of zero has to leave here.
    if (d.zero())
        return "0";
    const int len = static_cast<int>(d.digits.size());
    const int leading_exponent = d.point - 1;
    // 0.0001 has leading exponent -4 and stays fixed as .0001, while 0.00001 has -5 and becomes
    // 1E-05.
    if (leading_exponent >= significant || leading_exponent < smallest_fixed_exponent) {
        std::string out(1, d.digits[0]);
        if (len > 1)
            out += "." + d.digits.substr(1);
        // The exponent is padded to two digits but never cut, so 1E+05 and 1E+100 both come out
        // whole.
        std::string exp = std::to_string(std::abs(leading_exponent));
        if (static_cast<int>(exp.size()) < min_exponent_digits)
            exp = zeros(min_exponent_digits - static_cast<int>(exp.size())) + exp;
        return out + "E" + (leading_exponent < 0 ? "-" : "+") + exp;
    }
    // The value is below one, and -point zeros follow the decimal point: digits "5" with point -1
    // give .05, or 0.05 when the caller wants the zero in front.
    if (d.point <= 0)
        return std::string(zero_before_point ? "0" : "") + "." + zeros(-d.point) + d.digits;
    // The digits end at or before the decimal point, so the zeros stripped earlier are put back:
    // "12" with point 4 gives 1200.
    if (d.point >= len)
        return d.digits + zeros(d.point - len);
    return d.digits.substr(0, static_cast<std::size_t>(d.point)) + "." +
           d.digits.substr(static_cast<std::size_t>(d.point));
}

// Text of an infinity or NaN as the runtime library writes it (no blank).
std::string non_finite_text(double value)
{
    // NaN must be tested first and its sign read with signbit, since a comparison such as value <
    // 0 is false for NaN.
    if (std::isnan(value))
        return std::signbit(value) ? "-1.#IND" : "1.#QNAN";
    return value < 0 ? "-1.#INF" : "1.#INF";
}

// A value that is not negative gets a blank where the minus would stand, and a fraction has no
// zero before the point: 0.5 gives " .5" and -0.5 gives "-.5".
std::string str_text(double value, int significant)
{
    if (!std::isfinite(value)) {
        const std::string text = non_finite_text(value);
        return text.front() == '-' ? text : " " + text;
    }
    const Decimal d = decimal_of(value, significant);
    return (d.negative ? "-" : " ") + general_digits(d, significant, false);
}

std::string cstr_text(double value, int significant)
{
    if (!std::isfinite(value))
        return non_finite_text(value);
    const Decimal d = decimal_of(value, significant);
    return (d.negative ? "-" : "") + general_digits(d, significant, true);
}

// Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. NaN and the
// infinities fail both comparisons below and come out as they went in, so callers need their own
// range check.
double round_half_even(double y)
{
    const double floor_y = std::floor(y);
    const double diff = y - floor_y;  // exact
    if (diff < 0.5)
        return floor_y;
    if (diff > 0.5)
        return floor_y + 1;
    return std::fmod(floor_y, 2.0) == 0 ? floor_y : floor_y + 1;
}

// ---- Format ---------------------------------------------------------------

enum class Part { integer, fraction, exponent };

// One piece of a mask, kept in mask order for render to walk. Which of the other fields count
// depends on the kind. For digit tokens, render takes zero padding from the Pattern counts and
// does not look at the "0" or "#" in text.
struct Token {
    enum class Kind { digit, point, exponent, literal } kind = Kind::literal;
    Part part = Part::integer;
    std::string text;          // literal text
    bool upper = true;         // exponent letter case
    bool plus = false;         // exponent shows "+" for positive exponents
    int exponent_digits = 0;   // minimum exponent digits
};

// The counts cover the whole section, because render must know how many places there are before it
// can share out digits among the tokens.
struct Pattern {
    std::vector<Token> tokens;
    bool thousands = false;
    bool percent = false;
    bool exponent = false;
    int int_places = 0;         // integer digit placeholders
    // For "#,##0" this is 1 of 4 places. For "0##" it is all 3, since a "#" to the right of a "0"
    // also shows a zero.
    int int_zero_places = 0;    // integer placeholders from the first "0" on
    int frac_places = 0;        // fraction digit placeholders
    // For "0.0#" this is 1, and for "0.#0" it is 2, because the last "0" forces the places before
    // it to show as well.
    int frac_min = 0;           // fraction digits always shown (up to the last "0")
};

Token literal(std::string text)
{
    Token t;
    t.kind = Token::Kind::literal;
    t.text = std::move(text);
    return t;
}

// Reads one section from left to right. The three flags below tell whether a character still has
// its number meaning or is plain text, so the order of the branches matters: escapes and quotes
// are taken before any placeholder.
Pattern parse_pattern(std::string_view mask)
{
    Pattern p;
    bool number_seen = false;
    bool after_point = false;
    bool after_exponent = false;
    int first_int_zero = -1;
    std::size_t i = 0;
    while (i < mask.size()) {
        const char c = mask[i];
        if (c == '\\') {
            // A backslash at the very end of the mask has nothing to escape and adds no token.
            if (i + 1 < mask.size())
                p.tokens.push_back(literal(std::string(1, mask[i + 1])));
            i += 2;
        } else if (c == '"') {
            // A quote that is not closed takes the rest of the mask as literal text. The index
            // then passes the end, which the loop condition allows.
            const std::size_t close = mask.find('"', i + 1);
            const std::size_t end = close == std::string_view::npos ? mask.size() : close;
            p.tokens.push_back(literal(std::string(mask.substr(i + 1, end - i - 1))));
            i = end + 1;
        } else if (c == '0' || c == '#') {
            ++i;
            if (after_exponent)
                continue;  // placeholders after the exponent show nothing
            number_seen = true;
            Token t;
            t.kind = Token::Kind::digit;
            t.text = std::string(1, c);
            if (after_point) {
                t.part = Part::fraction;
                ++p.frac_places;
                if (c == '0')
                    p.frac_min = p.frac_places;
            } else {
                t.part = Part::integer;
                // Holds how many integer places precede the first "0". It is set once, and -1
                // means that no "0" was found.
                if (c == '0' && first_int_zero < 0)
                    first_int_zero = p.int_places;
                ++p.int_places;
            }
            p.tokens.push_back(t);
        } else if (c == '.' && !after_point && !after_exponent) {
            // A point counts as the start of the number, so masks such as ".00" work. A second
            // point no longer meets the condition and becomes literal text.
            number_seen = true;
            after_point = true;
            Token t;
            t.kind = Token::Kind::point;
            p.tokens.push_back(t);
            ++i;
        } else if ((c == 'E' || c == 'e') && i + 1 < mask.size() && (mask[i + 1] == '+' || mask[i + 1] == '-') &&
                   number_seen && !after_exponent) {
            // An E is an exponent only when a sign follows it and the number has begun. Otherwise
            // it is shown as a letter, so ordinary words in a mask keep theirs.
            Token t;
            t.kind = Token::Kind::exponent;
            t.part = Part::exponent;
            t.upper = c == 'E';
            t.plus = mask[i + 1] == '+';
            i += 2;
            // Only zeros directly after the sign set the minimum width: "0.00E+00" gives 2.
            while (i < mask.size() && mask[i] == '0') {
                ++t.exponent_digits;
                ++i;
            }
            p.tokens.push_back(t);
            p.exponent = true;
            after_exponent = true;
        } else if (c == ',' && number_seen) {
            // One comma after the number has begun turns on grouping for all integer digits,
            // wherever it stands. A comma before the first placeholder is literal text.
            p.thousands = true;
            ++i;
        } else {
            // The percent sign is shown and also makes render multiply by 100. Inside quotes or
            // after a backslash it is handled by the earlier branches and is only text.
            if (c == '%')
                p.percent = true;
            p.tokens.push_back(literal(std::string(1, c)));
            ++i;
        }
    }
    p.int_zero_places = first_int_zero < 0 ? 0 : p.int_places - first_int_zero;
    return p;
}

// Rounds int+frac to `places` fraction digits, half away from zero on the
// decimal digits. A carry out of the integer part prepends a "1".
void round_fixed(std::string& int_digits, std::string& frac_digits, int places)
{
    // With no more digits than places there is nothing to round. This check also makes the index
    // below valid.
    if (static_cast<int>(frac_digits.size()) <= places)
        return;
    const bool up = frac_digits[static_cast<std::size_t>(places)] >= '5';
    frac_digits.resize(static_cast<std::size_t>(places));
    if (!up)
        return;
    // Both parts are joined so that a carry can run across the point. For 9.99 at one place, "99"
    // carries and becomes "100", which splits into "10" and "0".
    std::string all = int_digits + frac_digits;
    if (increment(all))
        all.insert(all.begin(), '1');
    // Splitting from the right keeps the fraction length fixed and gives an extra carry digit to
    // the integer part.
    const std::size_t int_len = all.size() - frac_digits.size();
    int_digits = all.substr(0, int_len);
    frac_digits = all.substr(int_len);
}

void append_integer_digit(std::string& out, const std::string& int_digits, std::size_t index, bool thousands)
{
    out += int_digits[index];
    // The comma depends on how many digits are still to come: in 1234567, six follow the 1 and
    // three follow the 4, so commas come after those two.
    const std::size_t right_index = int_digits.size() - 1 - index;
    if (thousands && right_index > 0 && right_index % group_size == 0)
        out += ',';
}

// Works in two steps: it first builds the final integer and fraction digit strings, rounded and
// padded, then walks the tokens and hands out the digits. The Decimal is taken by value because a
// percent mask moves its point.
std::string render(const Pattern& p, Decimal d, bool show_sign)
{
    const int places = p.frac_places;
    // Moving the point is exact, where multiplying a double might not be: 0.256 has point 0, and
    // point 2 makes it 25.6.
    if (p.percent && !d.zero())
        d.point += percent_shift;

    std::string int_digits;
    std::string frac_digits;
    int exponent_value = 0;
    if (p.exponent) {
        if (!d.zero()) {
            const std::size_t ip = static_cast<std::size_t>(p.int_places);
            // The mantissa takes as many integer digits as there are integer places, and the
            // exponent makes up the difference. For 1234.5 with "0.00E+00", point 4 less 1 place
            // gives exponent 3 and the text 1.23E+03.
            exponent_value = d.point - p.int_places;
            std::string mantissa = d.digits;
            // Without this padding the split at ip would fail for short values: 5 with "00E+0"
            // needs "50", with exponent -1.
            if (mantissa.size() < ip)
                mantissa += zeros(static_cast<int>(ip - mantissa.size()));
            if (static_cast<int>(mantissa.size()) > p.int_places + places) {
                const bool up = mantissa[ip + static_cast<std::size_t>(places)] >= '5';
                mantissa.resize(ip + static_cast<std::size_t>(places));
                if (up && increment(mantissa)) {
                    // 9.99 -> 10.0: one more digit, so one more in the exponent.
                    mantissa.insert(mantissa.begin(), '1');
                    mantissa.pop_back();
                    ++exponent_value;
                }
            }
            int_digits = mantissa.substr(0, ip);
            frac_digits = mantissa.substr(ip);
        }
    } else if (!d.zero()) {
        const int len = static_cast<int>(d.digits.size());
        if (d.point >= len) {
            // At most one of the two strings is left empty here: 1200 has no fraction digits, and
            // 0.05 has no integer digits but a fraction of "05".
            int_digits = d.digits + zeros(d.point - len);
        } else if (d.point <= 0) {
            frac_digits = zeros(-d.point) + d.digits;
        } else {
            int_digits = d.digits.substr(0, static_cast<std::size_t>(d.point));
            frac_digits = d.digits.substr(static_cast<std::size_t>(d.point));
        }
        round_fixed(int_digits, frac_digits, places);
    }

    // Zeros are dropped first and then added back up to frac_min, so 1.5 shows as 1.50 with "0.00"
    // but as 1.5 with "0.##".
    strip_trailing_zeros(frac_digits);
    const int frac_shown = std::max(static_cast<int>(frac_digits.size()), p.frac_min);
    frac_digits += zeros(frac_shown - static_cast<int>(frac_digits.size()));

    // Leading zeros go first so that "#" shows nothing for them. The padding that follows restores
    // those a "0" asks for: zero gives ".00" with "#.00" and "0.00" with "0.00".
    const std::size_t first_nonzero = int_digits.find_first_not_of('0');
    int_digits = first_nonzero == std::string::npos ? std::string() : int_digits.substr(first_nonzero);
    if (static_cast<int>(int_digits.size()) < p.int_zero_places)
        int_digits = zeros(p.int_zero_places - static_cast<int>(int_digits.size())) + int_digits;

    const int n = static_cast<int>(int_digits.size());
    std::string out;
    // The minus waits for the first integer placeholder or point, so literals before it stay in
    // front: -5 with "$0.00" gives $-5.00.
    bool sign_pending = show_sign;
    int placeholder = 0;
    std::size_t int_cursor = 0;
    int frac_cursor = 0;
    for (const Token& t : p.tokens) {
        switch (t.kind) {
        case Token::Kind::literal:
            out += t.text;
            break;
        case Token::Kind::digit:
            if (t.part == Part::fraction) {
                // Places past frac_shown write nothing, but the point itself is still written, so
                // 2 with "0.##" gives "2.".
                if (frac_cursor < frac_shown)
                    out += frac_digits[static_cast<std::size_t>(frac_cursor)];
                ++frac_cursor;
                break;
            }
            if (sign_pending) {
                out += '-';
                sign_pending = false;
            }
            {
                // Extra digits go to the first placeholder; with fewer digits
                // than placeholders the leading placeholders show nothing.
                int count = 0;
                // With seven digits and the four places of "#,##0", the first place takes four
                // digits and the others one each. With two digits, the first two places take none.
                // Either way the counts add up to n, so int_cursor stays in range.
                if (n >= p.int_places)
                    count = placeholder == 0 ? n - p.int_places + 1 : 1;
                else
                    count = placeholder >= p.int_places - n ? 1 : 0;
                for (int k = 0; k < count; ++k)
                    append_integer_digit(out, int_digits, int_cursor++, p.thousands);
            }
            ++placeholder;
            break;
        case Token::Kind::point:
            if (sign_pending) {
                out += '-';
                sign_pending = false;
            }
            if (p.int_places == 0)  // no integer placeholder: still show the integer digits
                for (std::size_t k = 0; k < int_digits.size(); ++k)
                    append_integer_digit(out, int_digits, k, p.thousands);
            out += '.';
            break;
        case Token::Kind::exponent: {
            out += t.upper ? 'E' : 'e';
            // A negative exponent shows its minus under both "E+" and "E-". The mask sign only
            // decides whether a positive exponent gets a plus.
            if (exponent_value < 0)
                out += '-';
            else if (t.plus)
                out += '+';
            std::string exp = std::to_string(std::abs(exponent_value));
            if (static_cast<int>(exp.size()) < t.exponent_digits)
                exp = zeros(t.exponent_digits - static_cast<int>(exp.size())) + exp;
            out += exp;
            break;
        }
        }
    }
    return out;
}

// A mask may hold several sections, as the currency one does to put negative amounts in
// parentheses.
struct NamedFormat {
    std::string_view name;
    std::string_view mask;
};

// Named number formats as the runtime defines them for English (United States).
constexpr std::array<NamedFormat, 5> named_masks = {{
    {"Fixed", "0.00"},
    {"Standard", "#,##0.00"},
    {"Percent", "0.00%"},
    {"Scientific", "0.00E+00"},
    {"Currency", "$#,##0.00;($#,##0.00)"},
}};

// The sections are views into the mask and stay valid only as long as its text does. A mask
// without a semicolon gives one section, and one that ends in a semicolon gives an empty last
// section.
std::vector<std::string_view> split_sections(std::string_view mask)
{
    std::vector<std::string_view> sections;
    std::size_t start = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < mask.size(); ++i) {
        const char c = mask[i];
        if (c == '"')
            quoted = !quoted;
        else if (c == '\\' && !quoted)
            ++i;
        else if (c == ';' && !quoted) {
            sections.push_back(mask.substr(start, i - start));
            start = i + 1;
        }
    }
    sections.push_back(mask.substr(std::min(start, mask.size())));
    return sections;
}

// Format of a finite value already converted to decimal digits; `cstr` is
// the value's CStr text for the general forms.
std::string format_decimal(const Decimal& d, std::string_view mask, const std::string& cstr)
{
    if (mask.empty() || text_equal_nocase(mask, "General Number"))
        return cstr;
    if (text_equal_nocase(mask, "True/False"))
        return d.zero() ? "False" : "True";
    if (text_equal_nocase(mask, "Yes/No"))
        return d.zero() ? "No" : "Yes";
    if (text_equal_nocase(mask, "On/Off"))
        return d.zero() ? "Off" : "On";
    // The call to itself goes one level deep at most, because none of the masks in the table is
    // itself a name. Going through this function again lets the currency mask be split into
    // sections.
    for (const NamedFormat& named : named_masks)
        if (text_equal_nocase(mask, named.name))
            return format_decimal(d, named.mask, cstr);

    const std::vector<std::string_view> sections = split_sections(mask);
    // A section that is absent reads as empty, so the tests below treat "0.00" and "0.00;" alike.
    auto section = [&](std::size_t k) {
        return k < sections.size() ? sections[k] : std::string_view();
    };
    std::string_view chosen = section(0);
    bool show_sign = false;
    if (d.negative) {
        // A negative section has to draw its own sign: -5 with "0.00;(0.00)" gives (5.00). When
        // that section is empty, the first one is used with a minus added.
        if (!section(1).empty())
            chosen = section(1);
        else
            show_sign = true;
    } else if (d.zero() && !section(2).empty()) {
        chosen = section(2);
    }
    // The section was picked from the value before mask rounding, so a small negative amount that
    // rounds to zero still uses the negative section.
    return render(parse_pattern(chosen), d, show_sign);
}

// ---- Text to number ---------------------------------------------------------

bool is_digit(char c)
{
    // Plain range tests depend neither on the locale nor on the sign of char.
    return c >= '0' && c <= '9';
}

int digit_value(char c, int base)
{
    int v = -1;
    if (c >= '0' && c <= '9')
        v = c - '0';
    else if (c >= 'A' && c <= 'F')
        v = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
        v = c - 'a' + 10;
    // A digit too large for the base is refused like any other character, so '8' gives -1 in
    // octal.
    return v >= 0 && v < base ? v : -1;
}

// A hex or octal value as the runtime types it: 16-bit when it fits.
double radix_value(std::uint64_t v)
{
    // The bits are read as a signed number: &HFFFF gives -1, while &H10000 is past 16 bits and
    // gives 65536. In the same way &HFFFFFFFF gives -1. Callers must keep v within 32 bits.
    if (v <= max_16_bit)
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Overflow is kept apart from bad syntax because CDbl throws a different exception for each.
enum class NumberText { ok, not_number, overflow };

// The strict whole-text number syntax of CDbl/IsNumeric.
NumberText parse_number_text(std::string_view text, double& out)
{
    while (!text.empty() && is_space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_space(text.back()))
        text.remove_suffix(1);
    if (text.empty())
        return NumberText::not_number;

    if (text.front() == '&') {
        // Two characters are the prefix, so at least one digit must follow.
        if (text.size() < 3)
            return NumberText::not_number;
        const char kind = text[1];
        const int base = (kind == 'H' || kind == 'h') ? 16 : (kind == 'O' || kind == 'o') ? 8 : 0;
        if (base == 0)
            return NumberText::not_number;
        std::uint64_t v = 0;
        for (char c : text.substr(2)) {
            const int digit = digit_value(c, base);
            if (digit < 0)
                return NumberText::not_number;
            v = v * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
            // Checking after each digit keeps v within 32 bits, so the next multiplication by 16
            // cannot wrap the 64-bit type.
            if (v > max_32_bit)
                return NumberText::overflow;
        }
        out = radix_value(v);
        return NumberText::ok;
    }

    // The common form, [sign] digits [. digits] [E [sign] digits], goes to the
    // conversion as it stands; a thousands separator or a D exponent is
    // rewritten first.
    {
        std::size_t i = 0;
        if (text[i] == '+' || text[i] == '-')
            ++i;
        bool any_digit = false;
        while (i < text.size() && is_digit(text[i])) {
            ++i;
            any_digit = true;
        }
        if (i < text.size() && text[i] == '.') {
            ++i;
            while (i < text.size() && is_digit(text[i])) {
                ++i;
                any_digit = true;
            }
        }
        bool plain = any_digit;
        if (plain && i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
            ++i;
            if (i < text.size() && (text[i] == '+' || text[i] == '-'))
                ++i;
            const std::size_t digits = i;
            while (i < text.size() && is_digit(text[i]))
                ++i;
            // An exponent letter needs at least one digit after it, so "1E" and "1E+" are not
            // plain. The slower path below then rejects them.
            plain = i > digits;
        }
        // The scan must have used the whole text. For "1,000" it stops at the comma and control
        // goes on to the rewriting path.
        if (plain && i == text.size())
            return decimal_to_double(text, out) == DecimalRange::overflow ? NumberText::overflow : NumberText::ok;
    }

    // Collects the text in a form the conversion can read, without a plus sign, separators or a D
    // exponent: "+1,234D2" becomes "1234e2".
    std::string number;
    std::size_t i = 0;
    if (text[i] == '+' || text[i] == '-') {
        if (text[i] == '-')
            number += '-';
        ++i;
    }
    bool any_digit = false;
    while (i < text.size()) {
        if (is_digit(text[i])) {
            number += text[i++];
            // Only the neighbours of the comma are checked, not the group size, so "1,23" reads as
            // 123. In "1,,2" the first comma ends the loop and the text is rejected as left over.
            any_digit = true;
        } else if (text[i] == ',' && i > 0 && is_digit(text[i - 1]) && i + 1 < text.size() &&
                   is_digit(text[i + 1])) {
            ++i;  // thousands separator between digits
        } else {
            break;
        }
    }
    if (i < text.size() && text[i] == '.') {
        number += '.';
        ++i;
        while (i < text.size() && is_digit(text[i])) {
            number += text[i++];
            any_digit = true;
        }
    }
    // At least one digit is needed on either side of the point: ".5" and "5." pass, "." and "-" do
    // not.
    if (!any_digit)
        return NumberText::not_number;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
        ++i;
        number += 'e';
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            number += text[i++];
        bool exp_digit = false;
        while (i < text.size() && is_digit(text[i])) {
            number += text[i++];
            exp_digit = true;
        }
        if (!exp_digit)
            return NumberText::not_number;
    }
    // Anything left over makes the whole text invalid, where Val would keep the number in front of
    // it.
    if (i != text.size())
        return NumberText::not_number;
    return decimal_to_double(number, out) == DecimalRange::overflow ? NumberText::overflow : NumberText::ok;
}

} // namespace

BasicOverflow::BasicOverflow() : std::overflow_error("Overflow") {}

BasicTypeMismatch::BasicTypeMismatch() : std::invalid_argument("Type mismatch") {}

std::int16_t CInt(double value)
{
    const double r = round_half_even(value);
    // The test is written as a negated range so that NaN, which fails every comparison, throws
    // too. Rounding comes first: 32767.4 fits, while 32767.5 rounds to 32768 and throws.
    if (!(r >= std::numeric_limits<std::int16_t>::min() && r <= std::numeric_limits<std::int16_t>::max()))
        throw BasicOverflow();
    return static_cast<std::int16_t>(r);
}

// Rounds and checks as CInt does. Both int32 limits are exact in a double, so the comparison loses
// nothing.
std::int32_t CLng(double value)
{
    const double r = round_half_even(value);
    if (!(r >= std::numeric_limits<std::int32_t>::min() && r <= std::numeric_limits<std::int32_t>::max()))
        throw BasicOverflow();
    return static_cast<std::int32_t>(r);
}

// Cuts toward zero, so -2.5 gives -2, where Int gives -3.
double Fix(double value)
{
    return std::trunc(value);
}

double Int(double value)
{
    return std::floor(value);
}

int Sgn(double value)
{
    // NaN and both zeros fail the two comparisons and give 0.
    return value > 0 ? 1 : value < 0 ? -1 : 0;
}

double Round(double value, int decimals)
{
    if (decimals < 0 || decimals > max_round_decimals)
        throw std::invalid_argument("Invalid procedure call or argument");
    if (!std::isfinite(value))
        return value;
    const double scale = std::pow(10.0, decimals);
    const double scaled = value * scale;
    // A scaled value this large has no fraction left to round, and dividing it back could only
    // disturb it. The same return covers a product that overflows to infinity.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= exact_integer_limit)
        return value;
    // Ties follow the scaled value: 0.125 at two decimals becomes 12.5, then 12, then 0.12.
    return round_half_even(scaled) / scale;
}

std::string Format(double value, std::string_view mask)
{
    if (!std::isfinite(value))
        return non_finite_text(value);
    // The value is cut to 15 significant digits before the mask applies, so a longer mask shows
    // zeros after them and not binary noise.
    return format_decimal(decimal_of(value, double_digits), mask, cstr_text(value, double_digits));
}

std::string Format(float value, std::string_view mask)
{
    if (!std::isfinite(value))
        return non_finite_text(value);
    // Seven digits hide the error of widening to double: 0.1f is about 0.100000001490116 and is
    // stored as the single digit "1".
    return format_decimal(decimal_of(value, single_digits), mask, cstr_text(value, single_digits));
}

std::string Format_integer(std::int64_t value, std::string_view mask)
{
    // Going straight from the integer to digits keeps all 19 digits, which a double could not
    // hold.
    return format_decimal(decimal_of_integer(value), mask, CStr_integer(value));
}

std::string Str(double value)
{
    return str_text(value, double_digits);
}

std::string Str(float value)
{
    return str_text(value, single_digits);
}

std::string Str_integer(std::int64_t value)
{
    return (value < 0 ? "" : " ") + std::to_string(value);
}

std::string CStr(double value)
{
    return cstr_text(value, double_digits);
}

std::string CStr(float value)
{
    return cstr_text(value, single_digits);
}

std::string CStr_integer(std::int64_t value)
{
    return std::to_string(value);
}

std::string print_form(double value)
{
    // The added blank separates this number from whatever is printed next.
    return Str(value) + " ";
}

std::string print_form(float value)
{
    return Str(value) + " ";
}

// Shows as many digits as reading back needs, where Str stops at 15: 0.1 + 0.2 gives "
// .30000000000000004" here and " .3" from Str.
std::string Str_round_trip(double value)
{
    if (!std::isfinite(value))
        return Str(value);
    // A zero leaves this empty, and general_digits turns it into "0".
    Decimal d;
    if (value != 0) {
        // The shortest scientific text that reads back to the same double.
        std::array<char, 64> buffer{};
        const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(value),
                                          std::chars_format::scientific);
        const std::string_view text(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
        const std::size_t e = text.find('e');
        for (char c : text.substr(0, e))
            if (c != '.')
                d.digits += c;
        int exponent = 0;
        // Here the minus is left for std::from_chars, which accepts it, and only a plus is stepped
        // over.
        std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(), exponent);
        d.point = exponent + 1;
        d.negative = value < 0;
        strip_trailing_zeros(d.digits);
    }
    // The exponent switch stays where Str puts it, so that the texts of values
    // Str already shows exactly are the same.
    return (d.negative ? "-" : " ") + general_digits(d, double_digits, false);
}

std::string print_form_round_trip(double value)
{
    return Str_round_trip(value) + " ";
}

// Reads as much of the front as forms a number and ignores the rest, so "12abc" gives 12 and "abc"
// gives 0. Blanks, tabs and line feeds are skipped even between digits: "1 234" gives 1234.
double Val(std::string_view text)
{
    std::size_t i = 0;
    auto skip = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n'))
            ++i;
    };
    // Moves past blanks and checks the end before the character is tested, so after a true result
    // text[i] can be read directly.
    auto at = [&](auto predicate) {
        skip();
        return i < text.size() && predicate(text[i]);
    };

    skip();
    if (i == text.size())
        return 0;
    if (text[i] == '&') {
        ++i;
        int base = 0;
        if (at([](char c) { return c == 'H' || c == 'h'; }))
            base = 16;
        else if (at([](char c) { return c == 'O' || c == 'o'; }))
            base = 8;
        if (base == 0)
            return 0;
        ++i;
        std::uint64_t v = 0;
        // With no digits after the prefix the loop does not run and the result is 0.
        while (at([base](char c) { return digit_value(c, base) >= 0; })) {
            v = v * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit_value(text[i++], base));
            if (v > max_32_bit)
                throw BasicOverflow();
        }
        return radix_value(v);
    }

    std::string number;
    if (text[i] == '+' || text[i] == '-') {
        if (text[i] == '-')
            number += '-';
        ++i;
    }
    bool any_digit = false;
    while (at(is_digit)) {
        number += text[i++];
        any_digit = true;
    }
    if (at([](char c) { return c == '.'; })) {
        ++i;
        number += '.';
        while (at(is_digit)) {
            number += text[i++];
            any_digit = true;
        }
    }
    if (!any_digit)
        return 0;
    if (at([](char c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; })) {
        const std::size_t letter = i++;
        // The exponent is gathered apart and joined only once a digit is found, so "12E" and
        // "12E+" both give 12.
        std::string exponent = "e";
        if (at([](char c) { return c == '+' || c == '-'; }))
            exponent += text[i++];
        bool exp_digit = false;
        while (at(is_digit)) {
            exponent += text[i++];
            exp_digit = true;
        }
        if (exp_digit)
            number += exponent;
        else
            i = letter;  // a letter without digits does not belong to the number
    }
    double value = 0;
    if (decimal_to_double(number, value) == DecimalRange::overflow)
        throw BasicOverflow();
    return value;
}

// Bad syntax and overflow both give an empty result, for callers that do not want the exceptions
// of CDbl.
std::optional<double> try_CDbl(std::string_view text)
{
    double value = 0;
    if (parse_number_text(text, value) != NumberText::ok)
        return std::nullopt;
    return value;
}

double CDbl(std::string_view text)
{
    double value = 0;
    switch (parse_number_text(text, value)) {
    case NumberText::ok:
        return value;
    case NumberText::overflow:
        throw BasicOverflow();
    case NumberText::not_number:
        break;
    }
    throw BasicTypeMismatch();
}

bool IsNumeric(std::string_view text)
{
    double value = 0;
    // A number too large for a double counts as not numeric, so true means that CDbl accepts the
    // same text.
    return parse_number_text(text, value) == NumberText::ok;
}

std::string LTrim(std::string_view text)
{
    // Tabs and line ends are not removed, unlike in CDbl, which skips them. A text of blanks alone
    // gives an empty string.
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

std::string RTrim(std::string_view text)
{
    const std::size_t last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

std::string Trim(std::string_view text)
{
    // The string from RTrim lives until the whole expression ends, so the view LTrim reads stays
    // valid.
    return LTrim(RTrim(text));
}

// Changes the letters a to z only. Other bytes, such as those of accented letters, stay as they
// are, and the length does not change.
std::string UCase(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string LCase(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool text_equal_nocase(std::string_view a, std::string_view b)
{
    // Folding keeps the length, so texts of different length cannot match, and the loop can index
    // both with one counter.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

} // namespace base
