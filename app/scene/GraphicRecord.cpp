// Checked reading and appending of graphic records.
#include "app/scene/GraphicRecord.h"

#include "app/scene/OutputTransform.h"

#include <algorithm>
#include <cstring>

namespace {

// A negative BinaryDataLength counts as 0, and one beyond the buffer is cut to its size: a length
// of 50 over a 40-byte buffer leaves 40 readable bytes.
std::span<const std::uint8_t> item_data(const ThreeD_Graphic_Item& item) {
    const std::size_t used = item.BinaryDataLength > 0 ? static_cast<std::size_t>(item.BinaryDataLength) : 0;
    return {item.BinaryData.data(), std::min(used, item.BinaryData.size())};
}

} // namespace

// data_ is a view into the item's buffer, so BinaryData must not be resized while the cursor is in
// use. copying_ is fixed here; a later change of the transform's active flag does not reach this
// cursor.
RecordCursor::RecordCursor(const ThreeD_Graphic_Item& item, std::int32_t& position, std::int32_t code)
    : data_(item_data(item)), position_(position), code_(code), copying_(output_transform().active != 0) {}

void RecordCursor::overrun(std::size_t bytes) const {
    throw RecordError("record " + std::to_string(code_) + " needs " + std::to_string(bytes) + " more bytes at byte " +
                      std::to_string(position_) + ", past the end of the item's " + std::to_string(data_.size()) +
                      " bytes");
}

void RecordCursor::read_bytes(std::span<std::uint8_t> out) {
    require(out.size());
    // Positions are 1-based, so position 1 reads data_[0].
    if (!out.empty()) std::memcpy(out.data(), data_.data() + (position_ - 1), out.size());
    position_ += static_cast<std::int32_t>(out.size());
}

void RecordCursor::skip(std::size_t bytes) {
    require(bytes);
    position_ += static_cast<std::int32_t>(bytes);
}

// The position moves last, so a throw from the data check or from copy_slot leaves it where it
// was.
void RecordCursor::pass_unchanged(std::size_t bytes) {
    require(bytes);
    if (copying_ && bytes > 0) std::memcpy(copy_slot(position_, bytes), data_.data() + (position_ - 1), bytes);
    position_ += static_cast<std::int32_t>(bytes);
}

// The copy buffer is not grown here, so it must already have its full size. Writing 4 bytes at
// position 5 fills offsets 4 to 7 and needs a buffer of at least 8 bytes.
std::uint8_t* RecordCursor::copy_slot(std::int32_t at, std::size_t bytes) {
    std::vector<std::uint8_t>& copy = transform_output_buffer();
    if (at < 1 || static_cast<std::size_t>(at - 1) + bytes > copy.size())
        throw RecordError("the transformed copy of record " + std::to_string(code_) + " does not fit its " +
                          std::to_string(copy.size()) + "-byte buffer at byte " + std::to_string(at));
    return copy.data() + (at - 1);
}

// A 100-byte buffer asked for 120 grows to 200, and asked for 500 grows to 500. BinaryDataLength
// still marks the bytes in use, and growing can move the block, so pointers into it must be
// fetched again.
void reserve_binary_data(ThreeD_Graphic_Item& item, std::size_t upper_bound) {
    if (item.BinaryData.size() >= upper_bound) return;
    item.BinaryData.resize(std::max(upper_bound, item.BinaryData.size() * 2));
}

RecordAppender::RecordAppender(ThreeD_Graphic_Item& item, std::size_t record_bytes)
    : item_(item), end_(static_cast<std::size_t>(std::max(item.BinaryDataLength, 0)) + record_bytes) {
    // Matches the clamped length in end_; a negative length would place the first write before the
    // buffer.
    if (item.BinaryDataLength < 0) item.BinaryDataLength = 0;
    reserve_binary_data(item, end_);
}

void RecordAppender::check(std::size_t bytes) const {
    if (static_cast<std::size_t>(item_.BinaryDataLength) + bytes > end_)
        throw std::logic_error("a record writer wrote more bytes than it reserved");
}

void RecordAppender::put_bytes(std::span<const std::uint8_t> bytes) {
    check(bytes.size());
    if (!bytes.empty()) std::memcpy(item_.BinaryData.data() + item_.BinaryDataLength, bytes.data(), bytes.size());
    item_.BinaryDataLength += static_cast<std::int32_t>(bytes.size());
}
