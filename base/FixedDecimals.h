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
#include <string>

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

} // namespace base
