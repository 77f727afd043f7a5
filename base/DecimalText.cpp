// Locale-independent decimal text to double/float conversion.
#include "base/DecimalText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

namespace base {

namespace {

constexpr long exponent_cap = 1'000'000;  // far beyond any finite double

// Decimal exponent of the leading non-zero digit of a checked text (0 for a
// zero mantissa, which can neither overflow nor underflow).
long leading_exponent(std::string_view text)
{
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    long int_digits = 0;
    long first_nonzero = -1;  // index among all mantissa digits
    long digit_index = 0;
    bool after_point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.') {
            after_point = true;
            continue;
        }
        if (c < '0' || c > '9')
            break;
        if (!after_point)
            ++int_digits;
        if (c != '0' && first_nonzero < 0)
            first_nonzero = digit_index;
        ++digit_index;
    }
    long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            negative = text[i++] == '-';
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            if (exponent < exponent_cap)
                exponent = exponent * 10 + (text[i] - '0');
        if (negative)
            exponent = -exponent;
    }
    if (first_nonzero < 0)
        return 0;
    return (int_digits - 1 - first_nonzero) + exponent;
}

template <class T>
DecimalRange convert(std::string_view text, T& out)
{
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '+' || text.front() == '-'))
        text.remove_prefix(1);
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value,
                                           std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        if (leading_exponent(text) >= 0) {
            out = negative ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
            return DecimalRange::overflow;
        }
        out = negative ? -T(0) : T(0);
        return DecimalRange::underflow;
    }
    out = negative ? -value : value;
    return DecimalRange::in_range;
}

} // namespace

DecimalRange decimal_to_double(std::string_view text, double& out)
{
    return convert(text, out);
}

DecimalRange decimal_to_float(std::string_view text, float& out)
{
    return convert(text, out);
}

} // namespace base
