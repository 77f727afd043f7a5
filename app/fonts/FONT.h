#pragma once
// FONT: the advance widths of the printable ASCII characters (codes 32 to 126) and
// the width of a text measured with them, in units of the text size. The opening
// globe's banner lays its characters along a ring with these widths.
//
// char_widths[k] is the advance of the character of code k + 31 in 1/256 of the
// text size; entries 1 to 95 (codes 32 to 126) are filled by init_font_tables,
// entry 0 and entry 96 stay 0 and are never read.
#include <array>
#include <cstdint>
#include <string>

namespace FONT {

inline constexpr std::int32_t kWidthUnitsPerSize = 256;
inline constexpr std::int32_t kFirstMeasuredCode = 32;
inline constexpr std::int32_t kLastMeasuredCode = 126;

struct State {
    std::array<std::int32_t, 97> char_widths{};  // all 0 until the tables are filled
};
State& state();
// Puts every width back to 0 (tests).
void reset_state();

// Fills entries 1 to 95 of char_widths.
void init_width_tables();
// The start-up entry: fills the width table; a failure ends it silently.
void init_font_tables();

// Width at text size 1 of the first `count` characters of `text` (UTF-8, measured
// as its single-byte Windows-1252 form): the sum of the widths of the characters
// with codes 32 to 126, divided by 256. Other codes add nothing; a count of 0 or
// below gives 0. A count beyond the text's length throws std::invalid_argument.
float text_width(const std::string& text, std::int32_t count);

} // namespace FONT
