#pragma once
// The pieces every primitive's VRML 2.0 writer shares: one line of text to the
// open output file (ended by carriage return and line feed), and the number
// forms of the node texts.
//
//   colour      "0.0000 "  four decimals and one trailing blank, components written
//                          one after the other (a colour line ends in a blank)
//   coordinate  general    shortest form, 7 significant digits for single and 15 for
//                          double precision, no zero before the point (".5"), "-2",
//                          "1000", exponent form where the digits cannot show it
//   index       "0"        plain decimal integer
//   fixed       "0.0", "0.000", "0.0000", with or without one trailing blank
//
// Texts placed in VRML strings are escaped: a double quote or a backslash is
// preceded by a backslash, so a label can never end its string early.
#include <cstdint>
#include <string>
#include <string_view>

namespace graphics::vrml {

// Writes `text` and CR LF to drawing_state().output_file. Throws
// std::runtime_error("Disk write failed") when the stream is missing or in a
// failed state after the write, for the primitive's own error trap.
void line(std::string_view text);

std::string colour(float value);
// Red, green and blue of drawing_state().current_colour in the colour form.
std::string current_rgb();
std::string coordinate(float value);
std::string coordinate(double value);
// Three coordinates joined by one blank.
std::string point(float x, float y, float z);
std::string point(double x, double y, double z);
std::string index(std::int64_t value);
// Fixed point with `decimals` decimals, followed by one blank when `trailing_blank`.
std::string fixed(double value, int decimals, bool trailing_blank);
// A text for a VRML string, without the surrounding quotes.
std::string escape_string(std::string_view text);

// The two Material blocks a Shape's appearance holds, as their field lines
// (ambientIntensity to transparency) at the indentation `indent`:
//   Unlit           lines, boxes, glyphs, markers: emissive in the item's colour
//   UnlitPerVertex  meshes with a colour per vertex: emissive 1 1 1
//   Lit             meshes in one colour: diffuse in the item's colour, its
//                   transparency
enum class Material { Unlit, UnlitPerVertex, Lit };
void material_fields(std::string_view indent, Material kind);

} // namespace graphics::vrml
