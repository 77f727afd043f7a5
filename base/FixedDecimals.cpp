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

namespace {

constexpr int kExponentSignificant = 15;    // the digits Format takes of a double before it rounds
constexpr std::uint64_t kLeastDigits = 100000000000000ULL;  // 10^14: the least 15-digit integer
constexpr std::uint64_t kDroppedDigits = 1000000000ULL;    // 10^9: digits 7 to 15
constexpr std::uint64_t kSixDigits = 100000;      // 10^5
constexpr int kFloatShift = 150;            // value = m x 2^(biased - 150) for a normal float
constexpr int kMostScale = 31;              // m x 10^31 stays below 2^128
constexpr int kMostDivisor = 38;            // 10^38 stays below 2^128

constexpr std::array<u128, 39> kPowersOfTen128 = [] {
    std::array<u128, 39> p{};
    p[0] = 1;
    for (std::size_t i = 1; i < p.size(); ++i)
        p[i] = p[i - 1] * 10;
    return p;
}();

u128 power_of_ten_128(int k)
{
    return kPowersOfTen128[static_cast<std::size_t>(k)];
}

// |value| x 10^k rounded to the nearest integer, ties to even, for a float
// value = m x 2^q; false when the arithmetic would not stay in 128 bits.
bool scaled_float(std::uint32_t m, int q, int k, std::uint64_t& out)
{
    u128 whole = 0;
    bool up = false;
    if (k >= 0) {
        if (k > kMostScale)
            return false;
        const u128 num = static_cast<u128>(m) * power_of_ten_128(k);
        if (q >= 0) {
            if (q > 40 || (num >> (127 - q)) != 0)
                return false;
            whole = num << q;
        } else {
            const int s = -q;
            if (s >= 127)
                return false;
            whole = num >> s;
            const u128 rest = num - (whole << s);
            const u128 half = static_cast<u128>(1) << (s - 1);
            up = rest > half || (rest == half && (whole & 1) != 0);
        }
    } else {
        if (-k > kMostDivisor || q < 0 || q > 103)
            return false;
        const u128 num = static_cast<u128>(m) << q;
        const u128 den = power_of_ten_128(-k);
        whole = num / den;
        const u128 rest = num - whole * den;
        up = 2 * rest > den || (2 * rest == den && (whole & 1) != 0);
    }
    whole += up ? 1 : 0;
    if (whole >= (static_cast<u128>(1) << 63))
        return false;
    out = static_cast<std::uint64_t>(whole);
    return true;
}

} // namespace

void append_exponent5(std::string& out, float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = (bits >> 31) != 0;
    const int biased = static_cast<int>((bits >> 23) & 0xFF);
    if (biased == 0 && (bits & 0x7FFFFF) == 0) {
        out += "0.00000E+00";
        return;
    }
    bool done = false;
    std::uint64_t digits = 0;
    int exponent = 0;
    if (biased != 0 && biased != 0xFF) {
        const std::uint32_t m = (bits & 0x7FFFFF) | 0x800000;
        const int q = biased - kFloatShift;
        // floor(log10 |value|) from the binary exponent (log10 2 ~ 78913 / 2^18),
        // at most one too low; the loop below corrects it.
        const int binary_exponent = biased - 127;
        exponent = (binary_exponent * 78913) >> 18;
        // Fifteen correctly rounded digits; the estimate of the exponent may be one off.
        for (int attempt = 0; attempt < 3 && !done; ++attempt) {
            if (!scaled_float(m, q, kExponentSignificant - 1 - exponent, digits))
                break;
            if (digits >= 10 * kLeastDigits)
                ++exponent;
            else if (digits < kLeastDigits)
                --exponent;
            else
                done = true;
        }
    }
    if (!done) {
        out += Format(static_cast<double>(value), "0.00000E+00");
        return;
    }
    // Format's own rounding: half away from zero on the fifteen digits.
    std::uint64_t six = digits / kDroppedDigits + (digits % kDroppedDigits >= kDroppedDigits / 2 ? 1 : 0);
    if (six >= 10 * kSixDigits) {
        six /= 10;
        ++exponent;
    }
    std::array<char, 16> text{};
    char* p = text.data();
    if (negative)
        *p++ = '-';
    *p++ = static_cast<char>('0' + six / kSixDigits);
    *p++ = '.';
    std::uint64_t fraction = six % kSixDigits;
    for (int i = 4; i >= 0; --i) {
        p[i] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    p += 5;
    *p++ = 'E';
    *p++ = exponent < 0 ? '-' : '+';
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude < 10)
        *p++ = '0';
    p = std::to_chars(p, text.data() + text.size(), magnitude).ptr;
    out.append(text.data(), static_cast<std::size_t>(p - text.data()));
}

char* Exponent5Texts::put(char* out, float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    Entry& e = entries_[(bits ^ (bits >> 13) ^ (bits >> 23)) & (kEntries - 1)];
    if (e.bits != bits || e.size == 0) {
        scratch_.clear();
        append_exponent5(scratch_, value);
        if (scratch_.size() > sizeof e.text)
            throw std::length_error("an exponent text longer than " + std::to_string(sizeof e.text) + " characters");
        e.bits = bits;
        e.size = static_cast<std::uint8_t>(scratch_.size());
        std::memcpy(e.text, scratch_.data(), scratch_.size());
    }
    // The whole entry is copied: a fixed-size copy is one move.
    std::memcpy(out, e.text, sizeof e.text);
    return out + e.size;
}

} // namespace base
