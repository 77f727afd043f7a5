// Fortran list-directed output in the GNU runtime's layout: the G editing of
// reals with scale factor 1 (Fortran 2018, 13.7.2.3.3 and 13.7.5), fixed-width
// integers, and the separator rules between items.
#include "base/ListDirectedWriter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace base {

namespace {

// The G edit of one real: `digits` significant digits, an exponent of
// `exponent_digits` digits, a field `width` wide.
std::string g_field(double value, int width, int digits, int exponent_digits)
{
    std::string body;
    if (std::isnan(value)) {
        body = "NaN";
    } else if (std::isinf(value)) {
        body = value < 0 ? "-Infinity" : "Infinity";
    } else {
        // The digits of the value rounded to `digits` significant ones (the
        // C library rounds the exact binary value, ties to even, as the GNU
        // runtime does).
        char text[64];
        std::snprintf(text, sizeof text, "%.*e", digits - 1, value);
        const char* e = text;
        while (*e && *e != 'e')
            ++e;
        const int exponent = std::atoi(e + 1);
        const bool zero = value == 0.0;
        // The fixed form holds 0.1 <= |rounded| < 10^digits, with digits - n
        // decimals where n is the rounded value's count of integer digits.
        const int n = zero ? 1 : exponent + 1;
        if (n >= 0 && n <= digits) {
            char fixed[80];
            std::snprintf(fixed, sizeof fixed, "%.*f", digits - n, value);
            body = fixed;
            if (digits - n == 0)
                body += '.';
            body.append(static_cast<std::size_t>(exponent_digits + 2), ' ');
        } else {
            // d.ddd...E+nn: the mantissa's digits as printed, then the exponent.
            body.assign(text, static_cast<std::size_t>(e - text));
            char exp_text[16];
            std::snprintf(exp_text, sizeof exp_text, "E%c%0*d", exponent < 0 ? '-' : '+', exponent_digits,
                          std::abs(exponent));
            body += exp_text;
        }
    }
    if (static_cast<int>(body.size()) < width)
        body.insert(0, static_cast<std::size_t>(width) - body.size(), ' ');
    return body;
}

} // namespace

std::string ListDirectedWriter::real_field(float value)
{
    return g_field(static_cast<double>(value), 16, 9, 2);
}

std::string ListDirectedWriter::real_field(double value)
{
    return g_field(value, 25, 17, 3);
}

int ListDirectedWriter::integer_width(std::size_t bytes)
{
    switch (bytes) {
    case 1: return 4;
    case 2: return 6;
    case 4: return 11;
    default: return 20;
    }
}

void ListDirectedWriter::separate(bool is_text)
{
    if (!(is_text && last_was_text_))
        record_ += ' ';
    last_was_text_ = is_text;
}

ListDirectedWriter& ListDirectedWriter::add(float value)
{
    separate(false);
    record_ += real_field(value);
    return *this;
}

ListDirectedWriter& ListDirectedWriter::add(double value)
{
    separate(false);
    record_ += real_field(value);
    return *this;
}

ListDirectedWriter& ListDirectedWriter::add(std::int64_t value, int width)
{
    separate(false);
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) < width)
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), ' ');
    record_ += digits;
    return *this;
}

ListDirectedWriter& ListDirectedWriter::add(bool value)
{
    separate(false);
    record_ += value ? 'T' : 'F';
    return *this;
}

ListDirectedWriter& ListDirectedWriter::add(std::string_view text)
{
    separate(true);
    record_ += text;
    return *this;
}

void ListDirectedWriter::clear()
{
    record_.clear();
    last_was_text_ = false;
}

} // namespace base
