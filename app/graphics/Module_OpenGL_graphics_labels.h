#pragma once
// Text labels: a line of text placed in the 3D scene as solid glyphs from the
// view's outline-font lists, moved to a point, turned by three angles and scaled
// to a character size; while a VRML export is open, a Text node in a Transform.
//
// Angle conventions (degrees):
//   kAxisAngles (0)      about x by angle 1, then y by angle 2, then z by angle 3,
//                        each when not 0; no limits
//   orientation (other)  about z by -angle 2 (when not 0 and above -360), then x
//                        by -angle 3 (not 0, above -180), then y by -angle 1
//                        (not 0, above -180)
// The rotations are successive glRotate calls, so a glyph point p lands at
// T(position) R1 R2 R3 S(size) p. The VRML Transform carries the same turn as its
// one rotation.
//
// Texts are Windows-1252 bytes. Every code is a glyph index 32..255 (read
// unsigned); a control code below 32 shows as a blank.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/scene/OpenGL_fonts.h"

namespace Module_OpenGL_graphics {

inline constexpr std::int32_t kAxisAngles = 0;

void create_text_label(const OpenGL::FontLists& font_lists, const std::string& text,
                       const std::array<float, 3>& position, float size, std::int32_t angle_convention,
                       const std::array<float, 3>& angles);

// Stores the code of each character of `text` at index (position - 1) of `codes`
// (dimensioned by the caller, lower bound 0) and a 0 after the last; an empty text
// stores 0 at index 0. Always returns 0; std::out_of_range when `codes` is short.
std::int32_t text_to_ansi_codes(std::vector<std::uint8_t>& codes, const std::string& text);

} // namespace Module_OpenGL_graphics
