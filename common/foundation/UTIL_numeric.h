#pragma once
// Small stateless numeric routines shared across the program: byte-order reversal
// and IEEE byte images for binary exports, plane angles and azimuths, inverse
// trigonometric functions with their own range rules, a signed point-to-line
// distance, logarithms of magnitudes, colour packing and value-to-text helpers.
//
// Their constants (the decimal values of pi used, the 0.01 east-west threshold,
// the 1e-9 substitute) are part of their results: stored files and displayed
// values depend on them, so they are kept exactly.
//
// Arguments that the callers pass as Basic variants are taken here as double
// (every caller passes numbers); `iif_variant` is a template that returns a copy of
// one of two values of the same type.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace UTIL {

// ---- numbers typed by the user --------------------------------------------------

// The number a user typed in a box: a text IsNumeric accepts, read whole by the
// same rules (CDbl), thousands separators included ("1,000", "12,345.5",
// "1,234,567"). A "," that does not group the integer digits in threes after a
// first group of one to three ("1,5", "12,5", "1,00", ",5") makes no number: the
// stored-number rules would drop it, so a comma typed as decimal mark would
// silently make 1,5 into 15. No number: nullopt.
std::optional<double> typed_number(const std::string& text);

// ---- byte order ---------------------------------------------------------------

// The value with its 8 bytes in reverse order.
double swap_bytes_double(double value);
// The value with its 4 bytes in reverse order.
int32_t swap_bytes_long(int32_t value);
// Reverses the bytes in place.
void reverse_byte_array(std::span<uint8_t> bytes);

// The 8-byte IEEE 754 image of a double, most significant byte (sign and exponent)
// first. Built arithmetically for zero and every normal value; infinities,
// not-a-number and subnormal values give their own bit image. Zero of either sign
// gives eight zero bytes. A negative `reverse_flag` reverses the image (least
// significant byte first); the callers pass 1.
using IeeeImage = std::array<uint8_t, 8>;
void double_to_ieee_bytes(double value, IeeeImage& bytes, int32_t reverse_flag);

// Three values and their byte images: column k (1 to 3) of the callers' byte table
// is `columns[k - 1]`, byte i (1 to 8) of it `columns[k - 1][i - 1]`.
using IeeeValues = std::array<double, 3>;
using IeeeColumns = std::array<IeeeImage, 3>;
// Writes the image of value k into column k: most significant byte first at byte 1
// when `order` is 1, least significant first for any other order. The flag is
// passed on to double_to_ieee_bytes.
void put_doubles_as_ieee_bytes(int32_t order, const IeeeValues& values, IeeeColumns& columns,
                               int32_t reverse_flag);

// Four characters holding, most significant byte first, either the 32-bit
// integer nearest to value x scale (halves to even) when scale > 0, or the bit
// image of the single-precision value otherwise. Each character is the raw byte
// (one byte per character, as the single-byte code page gives it), not UTF-8, so
// the texts compare and sort byte by byte. A product outside the 32-bit
// integer range (or not a number) throws base::BasicOverflow (a
// std::overflow_error), the run-time overflow the callers' error handling reports.
std::string number_to_four_bytes_text(float value, float scale);

// ---- angles and geometry -----------------------------------------------------------

// The angle of the vector (dx, dy) in radians, above -pi up to pi (measured from
// the dx axis towards the dy axis). A dx of exactly 0 is replaced by 1e-9, and the
// caller's variable receives the substitute; the rvalue overload serves
// expressions.
double vector_angle(double dy, double& dx);
double vector_angle(double dy, double&& dx);

// The azimuth in degrees, clockwise from +y, of the direction from point 1 to
// point 2, above -180 up to 180. A segment within about half a degree of east-west
// reads exactly 90 or -90. Two coincident points have no direction: they give 0.
void segment_direction(double x1, double y1, double x2, double y2, double& direction);

// The mean of two angles in degrees, taken across the +-180 line when that is the
// nearer way; result in -180 to 180. The sums are formed in single precision, as
// the angles are.
double mean_angle_degrees(float a, float b);

// Inverse sine and cosine in radians, clamped to their end values outside -1..1.
double arc_sine(double x);
double arc_cosine(double x);

// Signed distance of (x0, y0) from the line through (x1, y1) and (x2, y2), positive
// on the left of the direction from point 1 to point 2; the plain distance from
// (x0, y0) to (x1, y1) when the two line points coincide.
double point_line_distance(double x1, double y1, double x2, double y2, double x0, double y0);

// ---- numbers and values ------------------------------------------------------------

// Decimal logarithm of the magnitude, as single precision; 0 for 0.
float log10_abs(double value);
// Base-2 logarithm of the magnitude; minus infinity for 0.
double log2_abs(float value);

// a when a > b, else b (for min_of: a when a < b, else b).
double max_of(double a, double b);
double min_of(double a, double b);

// A colour (red in the low byte, then green, then blue) from components where 1.0 is
// full intensity: each times 255 in single precision, rounded half to even, a
// product outside the 16-bit integer range counting as 0, then clamped to 0..255.
int32_t rgb_from_unit_floats(float red, float green, float blue);

// A copy of a when the condition is non-zero, else of b.
template <class T>
T iif_variant(int16_t condition, const T& a, const T& b) {
    return condition != 0 ? a : b;
}

// "Yes" for a non-zero value, else "No".
std::string yes_no_of_long(int32_t value);
std::string yes_no_of_integer(int16_t value);

// -1 for a non-zero value, else 0.
int32_t is_true_long(int32_t value);
// 1 for a non-zero value, else 0 (printed as such by the digitising-session writer).
int16_t is_true_integer(int16_t value);

// False for exactly "0", or "NO" or "FALSE" in any mix of case; true for every other
// text, the empty text included.
bool is_true_text(const std::string& text);

} // namespace UTIL
