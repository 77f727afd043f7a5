// Colour-texture records refreshed in place from their styles.
#include "app/modelfiles/OpenGL_binary_models_image_data.h"

#include <cstddef>
#include <string>

#include "app/graphics/Module_output_VRML_defs.h"
#include "base/ByteWriter.h"
#include "platform/UiServices.h"

namespace OpenGL_binary_models {

// Builds the whole record in a separate buffer and copies it over the old one only after every
// check has passed, so a refused call changes no byte.
bool write_image_data(bool in_place, const TextureStyle& style, ThreeD_Graphic_Item& item) {
    if (!Module_output_VRML_defs::opengl_ready() || !in_place) return false;
    const std::int64_t start = style.RecordPosition;  // 1-based
    const std::int64_t length = style.RecordLength;
    // The start counts from 1, so the record ends at start - 1 + length: 16704 bytes from byte 5
    // need 16708. Both the declared length and the buffer are tested because they can differ; the
    // reader keeps a one-byte buffer for an item without data.
    if (start < 1 || length < 1 || start - 1 + length > item.BinaryDataLength ||
        start - 1 + length > static_cast<std::int64_t>(item.BinaryData.size())) {
        platform::ui().message_box(std::string(kImageDataErrorPrefix) + "the texture record of " +
                                       std::to_string(length) + " bytes at byte " + std::to_string(start) +
                                       " does not lie within the item's " + std::to_string(item.BinaryDataLength) +
                                       " bytes",
                                   platform::vbOKOnly, "");
        return false;
    }
    // A negative count is ruled out before the cast to an unsigned size. Two colours need a length
    // of 16704 and 8 colour bytes; a mismatch returns without a message.
    if (style.NumColours < 0 || length != colour_texture_record_bytes(style.NumColours) ||
        style.Colours.size() != 4 * static_cast<std::size_t>(style.NumColours))
        return false;

    // The fields must add up to the length tested above: 264 bytes up to the colours, 4 per
    // colour, 48 for limits and flags, 16384 for the table.
    base::ByteWriter out;
    out.i32(style.Kind);
    out.bytes(style.ReservedValues);
    out.i32(style.NumColours);
    out.bytes(style.Colours);
    out.f64(style.ValueMin);
    out.f64(style.ValueMax);
    out.f64(style.ClipMin);
    out.f64(style.ClipMax);
    out.i32(style.ClipBelowMin);
    out.i32(style.ClipAboveMax);
    out.i32(style.StretchMode);
    out.i32(style.InvertColours);
    for (float level : style.EqualisationTable) out.f32(level);
    const std::vector<std::uint8_t>& record = out.data();
    std::copy(record.begin(), record.end(), item.BinaryData.begin() + (start - 1));
    return true;
}

} // namespace OpenGL_binary_models
