#pragma once
// Module_general_utils: small stateless routines of the grid-viewer library:
// round axis steps for plots, the extent of a turned rectangle, fixed-width
// number texts, splitting a text at a separator, the colour bytes of a
// 0x00BBGGRR colour and cutting a text at its first NUL.
#include <cstdint>
#include <optional>
#include <string>

namespace Module_general_utils {

// The smallest step of the series 1, 1.2, 1.5, 2, 3, 5, 6, 8 times a power of
// ten for which (maximum - minimum) / step does not exceed `limit`, reached by
// repeated single-precision multiplications from 1 (so 5 may come out as
// 5.000001); `axis_minimum` and `axis_maximum` are the nearest multiples of it
// enclosing the range. When maximum is not above minimum the step is 1 and the
// axis values are not written.
void calculate_axis_step(float minimum, float maximum, int32_t limit, float& step, float& axis_minimum,
                         float& axis_maximum);

// The extent of the rectangle x0..x1 by y0..y1 after each corner (x, y) goes to
// a = (x - cx) sx, b = (y - cy) sy and then to (cos a + sin b + ax, -sin a + cos b + ay)
// (sine and cosine of `angle` degrees held in single precision). With positive
// spacings the extent is snapped down to whole cells from (ax, ay) when `snap`
// is set, and nx, ny are the extent in cells (rounded half to even); otherwise
// nx = ny = 0.
void rotated_rectangle_extent(double x0, double x1, double y0, double y1, double dx, double dy, float angle,
                              double ax, double ay, double cx, double cy, double sx, double sy, bool snap,
                              double& xmin, double& xmax, double& ymin, double& ymax, int32_t& nx, int32_t& ny);

// The value in the pattern "0" or "0.00..." (`decimals` places, as a single),
// right-aligned in `width` characters; `width` asterisks when it is longer; ""
// for an impossible width, negative decimals or no value.
std::string format_fixed_width(std::optional<double> value, int32_t width, int32_t decimals);

// The trimmed text before the first `separator` (case-sensitive) of the trimmed
// text, with the trimmed text after it in `rest`; the whole text and an empty
// rest when the separator does not occur.
std::string split_at_text(const std::string& separator, const std::string& text, std::string& rest);

// The red, green and blue bytes of a 0x00BBGGRR colour.
int16_t red_of(int32_t colour);
int16_t green_of(int32_t colour);
int16_t blue_of(int32_t colour);

// Trims the text, cuts it before its first NUL and trims it again.
void trim_nul_string(std::string& text);

} // namespace Module_general_utils
