#pragma once
// The refresh of a colour texture's stored record before a model is saved: the
// settings the user changed in the texture panel (invert, clip flags and values,
// stretch mode) are copied back over the item's texture record 1301 in place, so
// that the saved model keeps them.
//
// Record 1301 after its code (little-endian): Kind (32), the style name (256
// bytes), N (32), N colours of 4 bytes, ValueMin, ValueMax, ClipMin, ClipMax
// (doubles), ClipMinOn, ClipMaxOn, StretchMode, Invert (32), the equalisation table
// (4096 singles): 16696 + 4 N bytes. The style records where it starts
// (RecordPosition, 1-based) and how long it is (RecordLength).
//
// Only a record the current settings fill exactly is rewritten: a record read in
// the older form without the name, or one whose colour count no longer matches the
// style, is left as it was read. No byte outside the record is ever written.
#include <cstdint>

#include "app/scene/TextureStyle.h"
#include "app/scene/ThreeD_Graphic_Item.h"

namespace OpenGL_binary_models {

inline constexpr const char* kImageDataErrorPrefix = "There was an error saving the image data: ";

// Bytes of a colour-texture record after its code with N colours.
constexpr std::int64_t colour_texture_record_bytes(std::int32_t colours) { return 16696 + 4 * std::int64_t{colours}; }

// Refreshes the record from `style` in `item`'s BinaryData (in_place: the writer
// passes true). Nothing while OpenGL is not ready. A record that does not lie
// within the item's data shows "There was an error saving the image data: " and the
// reason, and leaves the bytes as they are. Returns true when the record was rewritten.
bool write_image_data(bool in_place, const TextureStyle& style, ThreeD_Graphic_Item& item);

} // namespace OpenGL_binary_models
