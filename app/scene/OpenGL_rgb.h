#pragma once
// The three bytes of a packed RGB value as the program stores colours: red in the
// low byte, green in the second, blue in the third.
#include <cstdint>

namespace OpenGL {

inline std::int32_t red_of_rgb(std::int32_t value) { return value & 255; }
inline std::int32_t green_of_rgb(std::int32_t value) { return (value / 256) & 255; }
inline std::int32_t blue_of_rgb(std::int32_t value) { return (value / 65536) & 255; }

} // namespace OpenGL
