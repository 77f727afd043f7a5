// Texture records read into texture-style slots, and a slot shown in the texture panel.
#include "app/items/OpenGL_display_list_textures.h"

#include "app/items/OpenGL_display_list_items.h"
#include "app/scene/DrawingState.h"
#include "app/scene/GraphicRecord.h"
#include "app/scene/ModelState.h"
#include "base/BasicNumbers.h"
#include "common/foundation/ProgramState.h"
#include "platform/UiServices.h"

#include <exception>
#include <stdexcept>

namespace OpenGL_display_list {

namespace {

// The 32-bit value after Kind that marks a record without its reserved block.
constexpr std::int32_t kShortFormMarker = 256;
// The cursor is opened before Kind is known, so it is given this base code rather than 1301 or
// 1302.
constexpr std::int32_t kTextureRecordCode = 1300;
// The colour bar keeps this much of its width free; splitter images stand this far left of their value.
constexpr double kColourBarMargin = 30.0;
constexpr double kSplitterOffset = 75.0;
// Model versions after this one reserve colour-table entry 0.
constexpr const char* kReservedEntryVersion = "2.005";

bool opengl_ready() { return graphics::drawing_state().gl_view_dc != 0; }

template <base::PackedNumber T, std::size_t N>
void read_copied_array(RecordCursor& cur, std::array<T, N>& out) {
    // The place is noted before the read moves the cursor on, so the copy gets the values at the
    // offset they came from.
    const std::int32_t at = cur.position();
    cur.read_array_into(std::span<T>(out));
    cur.put_array<T>(at, std::span<const T>(out));
}

// The reads follow the record's field order, so moving one shifts every later field.
void read_colour_table(RecordCursor& cur, TextureStyle& slot) {
    slot.NumColours = cur.read_copied<std::int32_t>();
    // The count is checked before it sizes the buffer, so a damaged record cannot ask for a huge
    // allocation. Dividing the remaining bytes avoids overflow: 1000 bytes left allow at most 250
    // colours.
    if (slot.NumColours < 0 || static_cast<std::size_t>(slot.NumColours) > cur.remaining() / 4)
        throw RecordError("a colour table of " + std::to_string(slot.NumColours) + " colours does not fit the item's data");
    slot.Colours.assign(4 * static_cast<std::size_t>(slot.NumColours), 0);
    const std::int32_t at = cur.position();
    cur.read_bytes(slot.Colours);
    cur.put_array<std::uint8_t>(at, std::span<const std::uint8_t>(slot.Colours));
    slot.ValueMin = cur.read_copied<double>();
    slot.ValueMax = cur.read_copied<double>();
    slot.ClipMin = cur.read_copied<double>();
    slot.ClipMax = cur.read_copied<double>();
    slot.ClipBelowMin = cur.read_copied<std::int32_t>();
    slot.ClipAboveMax = cur.read_copied<std::int32_t>();
    slot.StretchMode = cur.read_copied<std::int32_t>();
    slot.InvertColours = cur.read_copied<std::int32_t>();
    read_copied_array(cur, slot.EqualisationTable);
}

// Reads the image's header and notes where its pixels lie; the slot keeps their position and
// length, not the pixels themselves.
void read_image(RecordCursor& cur, TextureStyle& slot) {
    slot.ImageWidth = cur.read_copied<std::int32_t>();
    slot.ImageHeight = cur.read_copied<std::int32_t>();
    slot.ImageComponents = cur.read_copied<std::int32_t>();
    read_copied_array(cur, slot.ImageGeometryA);
    read_copied_array(cur, slot.ImageGeometryB);
    read_copied_array(cur, slot.ImageGeometryC);
    // Read only to step over its four bytes and carry them into the copy.
    cur.read_copied<std::int32_t>();  // the stored ImageDataPosition; the pixels follow here
    slot.ImageDataLength = cur.read_copied<std::int32_t>();
    // Taken before the pixels are passed, so it covers the header alone, counted from Kind: 368
    // bytes with ReservedValues, 112 without.
    slot.RecordLength = cur.position() - slot.RecordPosition;
    // Any component count other than 3 is taken as one byte per pixel.
    const std::int64_t bytes_per_pixel = slot.ImageComponents == 3 ? 3 : 1;
    // The product is formed in 64 bits because 50000 by 50000 pixels already exceeds a 32-bit
    // integer.
    const std::int64_t pixels = static_cast<std::int64_t>(slot.ImageWidth) * slot.ImageHeight * bytes_per_pixel;
    // Spare bytes after the pixels are accepted, missing ones are not: 100 by 50 pixels of 3
    // components need 15000 bytes, so a length of 14999 throws.
    if (slot.ImageWidth < 0 || slot.ImageHeight < 0 || slot.ImageDataLength < 0 || pixels > slot.ImageDataLength)
        throw RecordError("an image of " + std::to_string(slot.ImageWidth) + " by " + std::to_string(slot.ImageHeight) +
                          " pixels does not fit its " + std::to_string(slot.ImageDataLength) + " bytes");
    // The pixels start right here, whatever an older writer stored as their place.
    slot.ImageDataPosition = cur.position();
    cur.pass_unchanged(static_cast<std::size_t>(slot.ImageDataLength));
}

} // namespace

// The InUse test keeps a slot that is already free from having its texture deleted again. The
// item's index becomes 0 even when it pointed outside the table, and the slot's other fields stay
// until process_texture_data resets them.
void release_texture_slot(ThreeD_Graphic_Item& item) {
    TextureStyleTable& table = texture_style_table();
    if (item.ItemTextureIndex > 0 && static_cast<std::size_t>(item.ItemTextureIndex) < table.size()) {
        TextureStyle& slot = table[static_cast<std::size_t>(item.ItemTextureIndex)];
        if (slot.InUse > 0) {
            if (slot.glTexture > 0) delete_texture(slot.glTexture);
            slot.InUse = 0;
        }
    }
    item.ItemTextureIndex = 0;
}

void process_texture_data(ThreeD_Graphic_Item& item, std::int32_t& position, std::int32_t& status) {
    if (!opengl_ready()) return;
    // Failure is assumed until the whole record is read, so each early exit below leaves -1. The
    // return above leaves the caller's status untouched.
    status = -1;
    try {
        // A texture record replaces the item's texture: its previous slot goes.
        release_texture_slot(item);
        const std::int32_t index = allocate_texture_slot();
        // No slot was free: the item is left without a texture, the position has not moved and no
        // message is shown.
        if (index == 0) return;
        item.ItemTextureIndex = index;
        TextureStyle& slot = texture_slot_at(texture_style_table(), index);
        // Clears whatever the slot's last user left, so fields this Kind does not read hold their
        // defaults.
        slot = TextureStyle{};
        slot.InUse = 1;
        // Must be noted before the cursor moves, since both record lengths are measured from here.
        slot.RecordPosition = position;
        RecordCursor cur(item, position, kTextureRecordCode);
        slot.Kind = cur.read_copied<std::int32_t>();
        // The peek leaves the cursor in place, so in the short form the same 256 is read again as
        // NumColours or ImageWidth.
        if (cur.peek<std::int32_t>() != kShortFormMarker) read_copied_array(cur, slot.ReservedValues);
        if (slot.Kind == TextureStyle::kColourTexture) {
            read_colour_table(cur, slot);
            slot.RecordLength = cur.position() - slot.RecordPosition;
        } else {
            read_image(cur, slot);
        }
        status = 0;
    } catch (const RecordError&) {
        // A malformed record is left to the caller, with status still -1 and the item still
        // holding its slot; other failures end here in a message.
        throw;
    } catch (const std::exception& e) {
        platform::ui().message_box(std::string("An error occurred while processing the texture data: ") + e.what(),
                                   platform::vbOKOnly, "");
    }
}

void show_texture_style(TexturePanel& panel, TextureStyle& slot) {
    if (!opengl_ready()) return;
    // Declared outside the try block, so the flag is held until the function ends by any return or
    // after the handler.
    program::FillingScope filling;
    try {
        // Inversion is on at 2, while the two clip flags are on at 1.
        panel.set_invert_checked(slot.InvertColours == 2);
        panel.set_clip_min_checked(slot.ClipBelowMin == 1);
        panel.set_clip_max_checked(slot.ClipAboveMax == 1);
        if (slot.StretchMode < 1 || slot.StretchMode > 3) slot.StretchMode = 1;
        panel.set_stretch_index(slot.StretchMode - 1);
        // Also turns away NaN limits and keeps the divisions by the range below from meeting zero.
        // The splitters, texts and colour bar then stay as they were.
        if (!(slot.ValueMax > slot.ValueMin)) return;

        const double width = panel.colour_bar_width() - kColourBarMargin;
        const double range = slot.ValueMax - slot.ValueMin;
        // A value's share of the range becomes a place along the bar. With values from 0 to 100,
        // ClipMin 25 and a bar 430 wide, the usable width is 400 and the splitter stands at 0.25 x
        // 400 - 75 = 25.
        const double left_min = (slot.ClipMin - slot.ValueMin) / range * width - kSplitterOffset;
        const double left_max = (slot.ClipMax - slot.ValueMin) / range * width - kSplitterOffset;
        panel.set_splitter(0, left_min, base::Format(slot.ClipMin, "0.00"));
        panel.set_splitter(1, left_max, base::Format(slot.ClipMax, "0.00"));
        // The third splitter sits midway between the two limits.
        panel.set_splitter(2, (left_min + left_max) / 2.0, "");
        panel.set_min_text(base::Format(slot.ClipMin, "0.00"));
        panel.set_max_text(base::Format(slot.ClipMax, "0.00"));

        panel.clear_colour_bar();
        const std::int32_t n = slot.NumColours;
        const bool entry_zero_reserved = modelfiles::version_later_than(modelfiles::ModelVersion(), kReservedEntryVersion);
        const std::int32_t first = entry_zero_reserved ? 1 : 0;
        const std::int32_t entries = n - first;
        // Covers an empty table and one holding only the reserved entry, which would divide by
        // zero below. The bar has already been cleared.
        if (entries <= 0) return;
        const double entry_width = width / entries;
        const double height = panel.colour_bar_height();
        double x = 0.0;
        // The boxes are painted from TextureColours, not from the Colours read from the record.
        // With 256 colours and entry 0 reserved, 255 boxes share the width.
        for (std::int32_t entry = first; entry <= n - 1; ++entry) {
            const std::size_t at = 4 * static_cast<std::size_t>(entry);
            if (at + 3 >= slot.TextureColours.size()) break;  // the working table is not built
            // An entry with alpha 0 is not painted, but x still moves on, so it leaves a gap and
            // later colours keep their places.
            if (slot.TextureColours[at + 3] != 0)
                panel.fill_colour_bar_box(x, 0.0, x + entry_width, height, slot.TextureColours[at],
                                          slot.TextureColours[at + 1], slot.TextureColours[at + 2]);
            x += entry_width;
        }
    } catch (const std::exception&) {
        // The filling ends silently; the form-filling flag is given back.
    }
}

} // namespace OpenGL_display_list
