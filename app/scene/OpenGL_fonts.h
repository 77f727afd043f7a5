#pragma once
// The outline font of the 3D view's text labels: one display list per character,
// each drawing the character as a filled glyph extruded into a solid.
//
// Glyph lists: consecutive display lists for the character codes 32 to 255 of the
// system's single-byte character set (Windows-1252); element 0 of the glyph-list
// array holds the number of the list of code 32, so code c is list
// element 0 - 32 + c. Each list draws its character in its own x-y plane from the
// current origin on the baseline, in units of the font's em (1 unit = the em
// height), with the front face at z = 0 and the extrusion 0.1 em toward -z (front,
// back and side walls with their normals), and ends by moving the origin along
// +x by the character's advance. Codes the character set leaves undefined hold
// no glyph but still advance as a blank does.
//
// The outlines come from Qt's font engine (QPainterPath glyph outlines),
// tessellated with the GLU tessellator; a QGuiApplication must exist.
#include <array>
#include <cstdint>
#include <string>

namespace OpenGL {

inline constexpr std::int32_t kFirstGlyphCode = 32;
inline constexpr std::int32_t kLastGlyphCode = 255;
inline constexpr std::int32_t kGlyphListCount = kLastGlyphCode - kFirstGlyphCode + 1;
inline constexpr double kGlyphExtrusion = 0.1;  // em, toward -z

// Element 0: the list of code 32; 0 while no lists exist.
using FontLists = std::array<std::int32_t, 1>;

// The 3D view's glyph lists.
FontLists& font_list_base();

// Makes the glyph lists of the face `face_name` at `height` and `weight` (400
// normal, 700 bold) with the current OpenGL context. Status 0 on success; -2 when
// no lists could be reserved ("Unable to create list to contain the font
// outlines: " and the OpenGL error; element 0 is then 0); -1 when the outlines
// could not be made ("wglUseFontOutlines failed : " and an error number; the
// lists are deleted and element 0 is 0). `device_context` is the view's handle,
// kept for the callers' form; the lists go to the current context.
void Create3dFont(std::intptr_t device_context, FontLists& font_lists, const std::string& face_name,
                  std::int32_t height, std::int32_t weight, bool italic, std::int32_t& status);

// Deletes the glyph lists, if any, and sets element 0 to 0 (the release of the
// view's context).
void release_3d_font(FontLists& font_lists);

} // namespace OpenGL
