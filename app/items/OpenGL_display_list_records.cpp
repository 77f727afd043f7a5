// Starting and finishing an item's record stream in the scratch item.
#include "app/items/OpenGL_display_list_records.h"

#include "app/items/OpenGL_display_list_items.h"
#include "app/scene/DrawingState.h"
#include "app/scene/GraphicRecord.h"
#include "platform/UiServices.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace OpenGL_display_list {

namespace {

// A stream shorter than this holds nothing beyond its kind code.
constexpr std::int32_t kShortestStreamWithRecords = 5;

} // namespace

void start_item_records(std::int16_t code) {
    try {
        ThreeD_Graphic_Item& scratch = item_at(item_list(), 0);
        if (scratch.BinaryData.size() < static_cast<std::size_t>(kScratchBlock))
            scratch.BinaryData.assign(kScratchBlock, 0);
        base::ByteWriter::encode<std::int16_t>(code, scratch.BinaryData.data());
        scratch.BinaryDataLength = 2;
        scratch.ReadPosition = 0;
    } catch (const std::exception&) {
        // The stream stays as it was; the caller's finish then moves what is there.
    }
}

void finish_item_records(std::int32_t target, std::int32_t extra) {
    if (graphics::drawing_state().gl_view_dc == 0) return;
    ItemList& list = item_list();
    ThreeD_Graphic_Item& scratch = item_at(list, 0);
    ThreeD_Graphic_Item& item = item_at(list, target);
    const std::int32_t length = scratch.BinaryDataLength + extra;
    if (length < kShortestStreamWithRecords) {
        item.BinaryData.assign(1, 0);
    } else {
        // The extra bytes come from the scratch buffer beyond the stream.
        reserve_binary_data(scratch, static_cast<std::size_t>(length));
        item.BinaryDataLength = length;
        ItemBytes bytes(scratch.BinaryData.begin(), scratch.BinaryData.begin() + length);
        item.BinaryData = std::move(bytes);
        if (extra == 2 && length > 1) {
            item.BinaryData[static_cast<std::size_t>(length - 2)] = 0;
            item.BinaryData[static_cast<std::size_t>(length - 1)] = 0;
        }
    }
    platform::ui().process_events();
    item.ReadPosition = 0;
    scratch.BinaryDataLength = 0;
}

} // namespace OpenGL_display_list
