#pragma once
// The built-in stroke font table (FONTDEF); its codes are described in StrokeFont.cpp.
#include <cstddef>

namespace interp {

constexpr std::size_t kStrokeFontBytes = 5052;   // the whole table
constexpr std::size_t kStrokeFontCodeBytes = 4949; // glyph codes before the zero fill

extern const unsigned char kStrokeFontTable[kStrokeFontBytes];

} // namespace interp
