// Locale-independent decimal text to double/float conversion.
#include "base/DecimalText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>
#include <type_traits>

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

// The exact powers of ten a double holds.
constexpr double exact_powers_of_ten[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                          1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The value of an unsigned text digits [. digits] [e|E [sign] digits] of at most
// 15 significant digits whose decimal exponent lies within 22 of the digits
// (Clinger's fast path: the digits and the power of ten are exact doubles, so one
// multiplication or division rounds the result correctly). False for any other
// text, which then goes the general way.
bool exact_small_decimal(std::string_view text, double& out)
{
    constexpr int max_digits = 15;
    constexpr int max_power = 22;
    std::uint64_t digits = 0;
    int significant = 0;
    int power = 0;
    bool any_digit = false;
    std::size_t i = 0;
    const auto take_digits = [&](bool after_point) {
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            any_digit = true;
            if (significant > 0 || text[i] != '0') {
                if (++significant > max_digits)
                    return false;
                digits = digits * 10 + static_cast<std::uint64_t>(text[i] - '0');
            }
            if (after_point)
                --power;
        }
        return true;
    };
    if (!take_digits(false))
        return false;
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (!take_digits(true))
            return false;
    }
    if (!any_digit)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            negative = text[i++] == '-';
        const std::size_t first = i;
        int exponent = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            if (exponent > 1000)
                return false;
            exponent = exponent * 10 + (text[i] - '0');
        }
        if (i == first)
            return false;
        power += negative ? -exponent : exponent;
    }
    if (i != text.size())
        return false;
    if (digits == 0) {
        out = 0.0;
        return true;
    }
    if (power < -max_power || power > max_power)
        return false;
    const auto mantissa = static_cast<double>(digits);
    out = power >= 0 ? mantissa * exact_powers_of_ten[power] : mantissa / exact_powers_of_ten[-power];
    return true;
}

template <class T>
DecimalRange convert(std::string_view text, T& out)
{
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '+' || text.front() == '-'))
        text.remove_prefix(1);
    if constexpr (std::is_same_v<T, double>) {
        double value = 0;
        if (exact_small_decimal(text, value)) {
            out = negative ? -value : value;
            return DecimalRange::in_range;
        }
    }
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
