#pragma once
// Fixed-decimals number text for large text exports: the same text as
// Format(value, "0.0000") (the pattern "0" followed by a point and `decimals`
// zeros, or "0" alone), made without building the pattern or any string.
//
// Format converts the value to decimal with 15 significant digits (7 for a
// float) and then rounds half away from zero on those digits. The fast path
// decides the same rounding exactly on the binary value with 128-bit integer
// arithmetic; values it does not cover (very small or very large magnitudes,
// more than six decimals, infinities and NaN) are handed to Format itself.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace base {

// The largest number of decimals the functions below accept.
inline constexpr int kMaxFixedDecimals = 9;

// Appends Format(value, pattern) for the pattern of `decimals` (0 to
// kMaxFixedDecimals) fixed decimals. std::invalid_argument for other counts.
void append_fixed(std::string& out, double value, int decimals);
// Single precision: Format(float, pattern), 7 significant digits.
void append_fixed(std::string& out, float value, int decimals);

// The text alone.
std::string fixed_text(double value, int decimals);
std::string fixed_text(float value, int decimals);

// Exponent form of a single widened to a double: Format(double(value),
// "0.00000E+00") (one digit, five decimals, the exponent's sign and at least two
// digits: 1.25000E-02), the line format of block-model files. The single's exact
// value is rounded as Python's "%.5E" rounds it, except that an exact decimal tie
// goes away from zero. Decided on the binary value with integer arithmetic: 15
// significant digits correctly rounded, then the sixth rounded half away from
// zero, as Format does; infinities, NaN and magnitudes below 1E-17 are handed to
// Format itself.
void append_exponent5(std::string& out, float value);

// The exponent texts of the singles converted so far, kept by the single's bits in
// a direct-mapped table, for large writers whose values repeat (a block model made
// from a rock-type table holds few distinct values): a value met again is copied
// instead of converted. The text is always append_exponent5's.
class Exponent5Texts {
public:
    // The room put() needs at `out` (an exponent text has at most 12 characters).
    static constexpr std::size_t kRoom = 32;

    Exponent5Texts() : entries_(kEntries) {}
    // Writes the value's text at `out`, which has kRoom bytes free; returns its end.
    char* put(char* out, float value);

private:
    static constexpr std::size_t kEntries = 4096;
    struct Entry {
        std::uint32_t bits = 0;
        std::uint8_t size = 0;  // 0: empty
        char text[kRoom - 1]{};
    };
    std::vector<Entry> entries_;
    std::string scratch_;
};

} // namespace base
