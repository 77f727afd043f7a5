#pragma once
// The number and text conventions of the Basic runtime that wrote and reads
// the program's own text files: its conversions (CInt, CLng, Fix, Int, Sgn,
// Round), number-to-text forms (Format, Str, CStr) and text-to-number rules
// (Val, IsNumeric, CDbl), and its blank-only Trim family. "." is always the
// decimal mark and "," the thousands separator, whatever the C/C++ locale.
//
// Rounding differs between the routines, as it does in that runtime:
//  - CInt, CLng and Round round half to even on the binary value
//    (CInt(2.5) = 2, CInt(3.5) = 4, Round(0.125, 2) = 0.12).
//  - Format first converts the value to decimal with 15 significant digits
//    (7 for a float) and then rounds half away from zero on those digits, so
//    Format(2.675, "0.00") = "2.68" although the double lies below 2.675.
#include <concepts>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace base {

// Run-time error 6, "Overflow": a conversion result outside its type.
class BasicOverflow : public std::overflow_error {
public:
    BasicOverflow();
};

// Run-time error 13, "Type mismatch": a text that is not a number.
class BasicTypeMismatch : public std::invalid_argument {
public:
    BasicTypeMismatch();
};

template <class T>
concept BasicInteger = std::integral<T> && !std::same_as<T, bool>;

// ---- Conversions --------------------------------------------------------

// Nearest 16-bit integer, ties to even; BasicOverflow outside
// -32768..32767 (after rounding) or for NaN.
std::int16_t CInt(double value);
// Nearest 32-bit integer, ties to even; BasicOverflow outside
// -2147483648..2147483647 (after rounding) or for NaN.
std::int32_t CLng(double value);
// Integer part, truncated toward zero: Fix(-2.5) = -2.
double Fix(double value);
// Largest integer not above the value: Int(-2.5) = -3.
double Int(double value);
// -1, 0 or 1.
int Sgn(double value);
// `value` rounded to `decimals` places (0..22), ties to even on the value
// scaled by 10^decimals in double precision, as the runtime computes it:
// Round(2.5) = 2, Round(0.285, 2) = 0.28 (0.285 * 100 is just below 28.5).
// std::invalid_argument for decimals outside 0..22. NaN and infinities are
// returned unchanged.
double Round(double value, int decimals = 0);

// ---- Number to text -----------------------------------------------------

// Format(value, mask) for numbers. Masks: digit placeholders "0" (digit or
// 0) and "#" (digit or nothing), "." decimal point, "," thousands grouping
// (anywhere in the mask), "%" (value times 100, "%" shown), "E+"/"E-"/"e+"/
// "e-" followed by "0"s for exponent form, "\x" and "..." literals, other
// characters literal; up to four ";"-separated sections (positive;
// negative;zero;null: the negative section shows the value without its
// sign, the zero section is used for an exact zero only). Named formats
// (any letter case): "General Number", "Fixed", "Standard", "Percent",
// "Scientific", "Currency" (as in English (United States): "$1,234.50",
// negatives in parentheses), "True/False", "Yes/No", "On/Off". An empty mask
// gives CStr(value).
// A negative value that rounds to zero keeps its sign: Format(-0.001,
// "0.00") = "-0.00"; -0.0 itself is shown as zero: "0.00".
// NaN and infinities give their CStr form.
std::string Format(double value, std::string_view mask);
// Single precision: 7 significant digits before rounding.
std::string Format(float value, std::string_view mask);
std::string Format_integer(std::int64_t value, std::string_view mask);
template <BasicInteger T>
std::string Format(T value, std::string_view mask)
{
    return Format_integer(static_cast<std::int64_t>(value), mask);
}

// Str(value): a blank before a non-negative number, "-" before a negative
// one; up to 15 significant digits (7 for a float), trailing zeros dropped,
// no zero before the point (" .5", "-.25"); exponent form "1E+15",
// "1.5E-05" (sign and at least two digits) when the rounded value is at
// least 1E15 (1E7 for a float) or below 1E-4 in magnitude. -0.0 gives " 0".
// Infinities and NaN give the runtime library's forms: " 1.#INF", "-1.#INF",
// " 1.#QNAN", and "-1.#IND" for a NaN with its sign bit set.
std::string Str(double value);
std::string Str(float value);
std::string Str_integer(std::int64_t value);
template <BasicInteger T>
std::string Str(T value)
{
    return Str_integer(static_cast<std::int64_t>(value));
}

// CStr(value), the form of string concatenation and of Format(x, ""): the
// digits of Str without the leading blank, with a zero before the point
// ("0.5", "-0.25", "1E+15").
std::string CStr(double value);
std::string CStr(float value);
std::string CStr_integer(std::int64_t value);
template <BasicInteger T>
std::string CStr(T value)
{
    return CStr_integer(static_cast<std::int64_t>(value));
}

// The text `Print #` writes for a number: Str(value) followed by one blank.
std::string print_form(double value);
std::string print_form(float value);

// Str's layout with as many significant digits as the double needs to be read
// back by Val to the same bits (the shortest such text, up to 17 digits): for
// stored doubles that must survive a text file unchanged. Exponent form at the
// same magnitudes as Str ("1E+15", "1.5E-05"); infinities and NaN as in Str.
std::string Str_round_trip(double value);
// Str_round_trip(value) followed by one blank, as `Print #` lays a number out.
std::string print_form_round_trip(double value);

// ---- Text to number -----------------------------------------------------

// Val(text): the number at the start of the text. Blanks, tabs and line
// feeds are skipped anywhere (" 1 2.5" gives 12.5); then an optional sign,
// digits with at most one ".", and an optional exponent "E" or "D" with
// optional sign and digits; "&H" (hex) and "&O" (octal) prefixes read an
// integer whose value is taken as a 16-bit integer when it fits in 16 bits
// (Val("&HFFFF") = -1) and as a 32-bit one otherwise. Reading stops at the
// first character that cannot continue the number; no number gives 0.
// BasicOverflow when the number is beyond the double range or the hex or
// octal value beyond 32 bits.
double Val(std::string_view text);

// CDbl of a text: the whole text (blanks, tabs and line ends allowed around
// it) must be a number: optional sign, digits with "," only between digits
// of the integer part ("1,000"), an optional "." and fraction, an optional
// exponent "E" or "D" with digits, or "&H"/"&O" with digits. Currency
// symbols, parentheses and trailing signs are not accepted.
// try_CDbl gives nothing for a non-number; CDbl throws BasicTypeMismatch (or
// BasicOverflow for a number beyond the double range).
std::optional<double> try_CDbl(std::string_view text);
double CDbl(std::string_view text);
// True when CDbl(text) would succeed. False for "", blanks, "1.2.3",
// "12abc", "1e", ".".
bool IsNumeric(std::string_view text);

// ---- Text ---------------------------------------------------------------

// Remove blanks (space only; tabs and other white space stay).
std::string LTrim(std::string_view text);
std::string RTrim(std::string_view text);
std::string Trim(std::string_view text);
// ASCII letters only; other bytes unchanged.
std::string UCase(std::string_view text);
std::string LCase(std::string_view text);
// Equality ignoring ASCII letter case (the runtime's text compare mode for
// the plain letters).
bool text_equal_nocase(std::string_view a, std::string_view b);

} // namespace base
