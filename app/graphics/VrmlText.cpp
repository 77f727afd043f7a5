/*
 * Turns single values into VRML text and sends finished lines to the stream held in the shared
 * drawing state. The number helpers return strings and write nothing; `material_fields` combines
 * them with the current colour and passes each field to `line`, the one place here that touches
 * the stream. A caller therefore sets the output stream and current colour first, and a failed
 * write surfaces as an exception from `line`.
 */
#include "app/graphics/VrmlText.h"

#include <stdexcept>

#include "app/scene/DrawingState.h"
#include "base/BasicNumbers.h"

namespace graphics::vrml {

namespace {
constexpr const char* kLineEnd = "\r\n";
constexpr const char* kWriteFailed = "Disk write failed";

// Any count outside 0 to 3, negative ones included, falls to the four-decimal mask, so asking for
// 6 decimals gives 4.
const char* fixed_mask(int decimals) {
    switch (decimals) {
    case 0: return "0";
    case 1: return "0.0";
    case 2: return "0.00";
    case 3: return "0.000";
    default: return "0.0000";
    }
}
} // namespace

void line(std::string_view text) {
    std::ostream* out = drawing_state().output_file;
    if (out == nullptr || !*out) throw std::runtime_error(kWriteFailed);
    out->write(text.data(), static_cast<std::streamsize>(text.size()));
    *out << kLineEnd;
    // A stream normally records a failure in its state instead of throwing, so the state is tested
    // again after the write.
    if (!*out) throw std::runtime_error(kWriteFailed);
}

std::string colour(float value) { return base::Format(value, "0.0000") + " "; }

std::string current_rgb() {
    const auto& c = drawing_state().current_colour;
    return colour(c[0]) + colour(c[1]) + colour(c[2]);
}

std::string coordinate(float value) { return base::Trim(base::Str(value)); }
std::string coordinate(double value) { return base::Trim(base::Str(value)); }

std::string point(float x, float y, float z) {
    return coordinate(x) + " " + coordinate(y) + " " + coordinate(z);
}

std::string point(double x, double y, double z) {
    return coordinate(x) + " " + coordinate(y) + " " + coordinate(z);
}

std::string index(std::int64_t value) { return std::to_string(value); }

std::string fixed(double value, int decimals, bool trailing_blank) {
    std::string text = base::Format(value, fixed_mask(decimals));
    if (trailing_blank) text += ' ';
    return text;
}

std::string escape_string(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

void material_fields(std::string_view indent, Material kind) {
    const std::string at(indent);
    line(at + "ambientIntensity 1");
    if (kind == Material::Lit) {
        line(at + "diffuseColor " + current_rgb());
        line(at + "specularColor 0.15 0.15 0.15");
        line(at + "emissiveColor 0 0 0");
        line(at + "shininess 0.25");
        line(at + "transparency " + colour(drawing_state().current_colour[3]));
        return;
    }
    // With black diffuse and specular, lights add nothing, even at ambientIntensity 1, which
    // scales the diffuse colour; only the emissive colour shows.
    line(at + "diffuseColor 0 0 0");
    line(at + "specularColor 0 0 0");
    line(at + (kind == Material::UnlitPerVertex ? "emissiveColor 1 1 1" : "emissiveColor " + current_rgb()));
    line(at + "shininess 0");
    line(at + "transparency 0");
}

} // namespace graphics::vrml
