/*
 * Places a text string in the 3D scene at a given position, size and orientation, either by
 * calling glyph display lists or by writing a VRML Text node. Both ways take their orientation
 * from the same list of turns: drawing issues one OpenGL rotation per turn, while the export
 * merges them into a single rotation. The text holds one byte per character, and that byte selects
 * the glyph list.
 */
#include "app/graphics/Module_OpenGL_graphics_labels.h"

#include <GL/gl.h>

#include "app/graphics/Module_OpenGL_graphics_turns.h"
#include "app/graphics/VrmlText.h"
#include "app/scene/DrawingState.h"
#include "base/BasicNumbers.h"
#include "base/Cp1252.h"

namespace Module_OpenGL_graphics {

namespace {

constexpr double kDegreesPerRadian = 57.29577951;
constexpr float kVrmlFontScale = 1.25f;
constexpr std::uint8_t kBlank = 32;

// The turns of the chosen convention, in the order they are applied.
std::vector<AxisTurn> label_turns(std::int32_t convention, const std::array<float, 3>& a) {
    std::vector<AxisTurn> turns;
    if (convention == kAxisAngles) {
        for (int axis = 0; axis < 3; ++axis)
            if (a[axis] != 0.0f) turns.push_back({axis, a[axis] / kDegreesPerRadian});
    } else {
        // Here the turns go about z, x and y, with the signs reversed: angles {30, 90, 0} give -90
        // degrees about z, then -30 about y. An angle at or below its limit (-360 for z, -180 for
        // the others) adds no turn.
        if (a[1] != 0.0f && a[1] > -360.0f) turns.push_back({2, -a[1] / kDegreesPerRadian});
        if (a[2] != 0.0f && a[2] > -180.0f) turns.push_back({0, -a[2] / kDegreesPerRadian});
        if (a[0] != 0.0f && a[0] > -180.0f) turns.push_back({1, -a[0] / kDegreesPerRadian});
    }
    return turns;
}

void draw_label(const OpenGL::FontLists& font_lists, const std::string& text, const std::array<float, 3>& position,
                float size, std::int32_t convention, const std::array<float, 3>& angles) {
    glPushMatrix();
    // With this base, code kFirstGlyphCode calls list font_lists[0] and each following code the
    // next list.
    glListBase(static_cast<GLuint>(font_lists[0] - OpenGL::kFirstGlyphCode));
    glTranslatef(position[0], position[1], position[2]);
    for (const AxisTurn& turn : label_turns(convention, angles)) {
        const float axis[3] = {turn.axis == 0 ? 1.0f : 0.0f, turn.axis == 1 ? 1.0f : 0.0f, turn.axis == 2 ? 1.0f : 0.0f};
        // Each rotation multiplies onto the current matrix, so a later turn goes about axes
        // already turned by the earlier ones.
        glRotatef(static_cast<float>(turn.radians * kDegreesPerRadian), axis[0], axis[1], axis[2]);
    }
    // Scaling comes last so that it enlarges the glyphs only, not the translation to the label's
    // position.
    glScalef(size, size, size);
    std::vector<std::uint8_t> codes(text.size() + 2, 0);
    text_to_ansi_codes(codes, text);
    // Codes below 32 have no glyph list of the font; they show as blanks.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (codes[i] < kBlank) codes[i] = kBlank;
    // The count leaves out the terminating zero that text_to_ansi_codes adds.
    glCallLists(static_cast<GLsizei>(text.size()), GL_UNSIGNED_BYTE, codes.data());
    glPopMatrix();
}

void write_label(const std::string& text, const std::array<float, 3>& position, float size, std::int32_t convention,
                 const std::array<float, 3>& angles) {
    namespace vrml = graphics::vrml;
    vrml::line("    Transform {");
    vrml::line("      translation " + vrml::fixed(position[0], 1, true) + vrml::fixed(position[1], 1, true) +
               vrml::fixed(position[2], 1, true));
    // A Transform takes one rotation, as an axis and an angle in radians, so the turns are
    // combined; without a result the line is left out.
    if (const auto rotation = combined_rotation(label_turns(convention, angles)))
        vrml::line("      rotation " + rotation->axis + " " + base::Str(rotation->radians));
    vrml::line("      children [");
    vrml::line("            Shape {");
    vrml::line("              geometry Text {");
    // VRML text is UTF-8, so the Windows-1252 bytes are converted before escaping. Outer blanks
    // are trimmed here, though the drawn label keeps them.
    vrml::line("                string  \"" + vrml::escape_string(base::cp1252_to_utf8(base::Trim(text))) + "\"");
    vrml::line("                fontStyle FontStyle {");
    vrml::line("                  size " + vrml::fixed(size * kVrmlFontScale, 1, false));
    vrml::line("                }");
    vrml::line("              }");
    vrml::line("            }");
    vrml::line("      ]");
    vrml::line("    }");
}

} // namespace

void create_text_label(const OpenGL::FontLists& font_lists, const std::string& text,
                       const std::array<float, 3>& position, float size, std::int32_t angle_convention,
                       const std::array<float, 3>& angles) {
    if (graphics::drawing_state().gl_view_dc == 0) return;
    // These checks hold for the export too: a label without font lists is not written, although
    // write_label makes no use of them.
    if (size <= 0.0f || text.empty() || font_lists[0] <= 0) return;
    switch (graphics::primitive_output()) {
    case graphics::PrimitiveOutput::Draw:
        draw_label(font_lists, text, position, size, angle_convention, angles);
        break;
    case graphics::PrimitiveOutput::Vrml:
        write_label(text, position, size, angle_convention, angles);
        break;
    case graphics::PrimitiveOutput::Nothing:
        break;
    }
}

std::int32_t text_to_ansi_codes(std::vector<std::uint8_t>& codes, const std::string& text) {
    // The vector needs at least text.size() + 1 elements, since at() throws beyond its end. The
    // cast keeps bytes above 127 positive.
    for (std::size_t i = 0; i < text.size(); ++i) codes.at(i) = static_cast<std::uint8_t>(text[i]);
    codes.at(text.size()) = 0;
    return 0;
}

} // namespace Module_OpenGL_graphics
