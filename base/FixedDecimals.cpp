// Fixed-decimals number text, decided on the binary value.
//
// Let v = m x 2^-s (m the 53-bit significand, s > 0) and d the decimals. With
// N = floor(|v| x 10^d) and f the fraction left over, Format's text is the
// integer N or N + 1 with the point put d digits from the right. Format first
// rounds |v| to S significant digits (15, or 7 for a float): with N >= 1 the
// value has E + d + 1 digits before the point of |v| x 10^d, where E + d is one
// less than the number of digits of N, so that rounding works in units of
// U = 10^-k of |v| x 10^d with k = S - digits(N). While k >= 1 the rounded
// value's fraction reaches one half exactly when f >= 1/2 - U/2 (no tie is
// possible: f is a binary fraction and 1/2 - U/2 = (10^k - 1) / (2 x 10^k) is
// not). Multiplying by 2^s x 2 x 10^k gives the integer test
//     2 r 10^k >= 2^s (10^k - 1)     with r = (m 10^d) mod 2^s,
// and the second rounding, half away from zero, adds 1 to N exactly then.
#include "base/FixedDecimals.h"

#include "base/BasicNumbers.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace base {

namespace {

using u128 = unsigned __int128;

constexpr int kDoubleDigits = 15;
constexpr int kSingleDigits = 7;
// Decimals the integer test covers: 2 r 10^k stays below 2^128 for them.
constexpr int kFastDecimals = 6;
// Largest binary shift s the integer test takes (|v| >= 10^-6 needs at most 74).
constexpr int kMaxShift = 78;

constexpr std::array<std::uint64_t, 20> kPowersOfTen = {
    1ULL,
    10ULL,
    100ULL,
    1000ULL,
    10000ULL,
    100000ULL,
    1000000ULL,
    10000000ULL,
    100000000ULL,
    1000000000ULL,
    10000000000ULL,
    100000000000ULL,
    1000000000000ULL,
    10000000000000ULL,
    100000000000000ULL,
    1000000000000000ULL,
    10000000000000000ULL,
    100000000000000000ULL,
    1000000000000000000ULL,
    10000000000000000000ULL,
};

constexpr std::array<std::string_view, kMaxFixedDecimals + 1> kPatterns = {
    "0", "0.0", "0.00", "0.000", "0.0000", "0.00000", "0.000000", "0.0000000", "0.00000000", "0.000000000",
};

void check_decimals(int decimals)
{
    if (decimals < 0 || decimals > kMaxFixedDecimals)
        throw std::invalid_argument("fixed decimals outside 0 to 9: " + std::to_string(decimals));
}

int digit_count(std::uint64_t n)
{
    int count = 1;
    while (count < static_cast<int>(kPowersOfTen.size()) && n >= kPowersOfTen[static_cast<std::size_t>(count)])
        ++count;
    return count;
}

// Writes the text of the scaled integer `scaled` (the value times 10^decimals)
// with its sign; returns the end.
char* write_scaled(char* out, bool negative, std::uint64_t scaled, int decimals)
{
    if (negative)
        *out++ = '-';
    const std::uint64_t unit = kPowersOfTen[static_cast<std::size_t>(decimals)];
    out = std::to_chars(out, out + 24, scaled / unit).ptr;
    if (decimals > 0) {
        *out++ = '.';
        std::uint64_t fraction = scaled % unit;
        for (int i = decimals - 1; i >= 0; --i) {
            out[i] = static_cast<char>('0' + fraction % 10);
            fraction /= 10;
        }
        out += decimals;
    }
    return out;
}

// The fast path: false when the value lies outside what it covers.
bool append_fast(std::string& out, double value, int decimals, int significant)
{
    if (decimals > kFastDecimals)
        return false;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = (bits >> 63) != 0;
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    if (biased == 0 || biased == 0x7FF)
        return false;  // zero, subnormal, infinity or NaN
    const std::uint64_t m = (bits & ((1ULL << 52) - 1)) | (1ULL << 52);
    const int shift = 1075 - biased;
    if (shift <= 0 || shift > kMaxShift)
        return false;
    const u128 scaled = static_cast<u128>(m) * kPowersOfTen[static_cast<std::size_t>(decimals)];
    const u128 whole = scaled >> shift;
    if (whole == 0 || whole >= kPowersOfTen[static_cast<std::size_t>(significant - 1)])
        return false;
    const u128 rest = scaled - (whole << shift);
    const std::uint64_t n = static_cast<std::uint64_t>(whole);
    const int k = significant - digit_count(n);
    const u128 power = kPowersOfTen[static_cast<std::size_t>(k)];
    const bool up = 2 * rest * power >= (static_cast<u128>(1) << shift) * (power - 1);
    std::array<char, 48> text{};
    char* end = write_scaled(text.data(), negative, n + (up ? 1 : 0), decimals);
    out.append(text.data(), static_cast<std::size_t>(end - text.data()));
    return true;
}

void append_zero(std::string& out, int decimals)
{
    out += '0';
    if (decimals > 0) {
        out += '.';
        out.append(static_cast<std::size_t>(decimals), '0');
    }
}

} // namespace

void append_fixed(std::string& out, double value, int decimals)
{
    check_decimals(decimals);
    if (value == 0) {
        append_zero(out, decimals);
        return;
    }
    if (!append_fast(out, value, decimals, kDoubleDigits))
        out += Format(value, kPatterns[static_cast<std::size_t>(decimals)]);
}

void append_fixed(std::string& out, float value, int decimals)
{
    check_decimals(decimals);
    if (value == 0) {
        append_zero(out, decimals);
        return;
    }
    if (!append_fast(out, static_cast<double>(value), decimals, kSingleDigits))
        out += Format(value, kPatterns[static_cast<std::size_t>(decimals)]);
}

std::string fixed_text(double value, int decimals)
{
    std::string text;
    append_fixed(text, value, decimals);
    return text;
}

std::string fixed_text(float value, int decimals)
{
    std::string text;
    append_fixed(text, value, decimals);
    return text;
}

} // namespace base
