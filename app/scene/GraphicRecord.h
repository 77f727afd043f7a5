#pragma once
// GraphicRecord: the records of an item's geometry stream (BinaryData), stored
// unchanged in the binary model file.
//
// Framing: little-endian, packed; 16- and 32-bit integers signed; IEEE single and
// double reals; texts as a 32-bit byte count and that many Windows-1252 bytes.
// Every record is a 2-byte code followed by the code's fields; there is no general
// length field, so a reader that does not know a code cannot skip it. A stream
// opens with a kind record (code 0 or from 1000 up) and a finished stream ends with
// the 2-byte code 0. Codes 100 to 602 are primitive records (layouts in the
// processors' files), codes from 1000 up kind records:
//   0            end of the stream and of a record group
//   1000, 1001   model frame, frame labels
//   1010         sub-kind v (32-bit) follows: the kind is 1011 + v
//   1011 ...     item kinds (1012 polygon facets, 1050 lines, 1060 surfaces ...)
//   1100, 1101, 1130   kinds whose primitives form a record group
//   1200, 1201   the packed interpretation feature follows
//   1301, 1302   a colour-table or image texture record follows
//   2001 and up  modelling-node items
//
// RecordCursor reads one record at the 1-based read position of an item and, while
// a transformed copy is made, writes the copy at the same positions. Every read is
// checked against the item's BinaryDataLength: a record that runs past the data
// throws RecordError, so no byte beyond the item is read and no field is ever
// taken for a code.
#include "app/scene/ThreeD_Graphic_Item.h"
#include "base/ByteReader.h"
#include "base/ByteWriter.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace GraphicRecord {

inline constexpr std::int16_t kEnd = 0;
// Primitive records.
inline constexpr std::int16_t kBoxOutline = 100;
inline constexpr std::int16_t kTextLabel = 101;
inline constexpr std::int16_t kColour = 102;
inline constexpr std::int16_t kPointMarker = 103;
inline constexpr std::int16_t kOrientedSymbol = 104;
inline constexpr std::int16_t kSphereMarker = 105;
inline constexpr std::int16_t kOrientedSymbolWithValue = 114;
inline constexpr std::int16_t kMarkerWithValue = 115;
inline constexpr std::int16_t kPolygon = 200;
inline constexpr std::int16_t kBoxMarker = 202;
inline constexpr std::int16_t kSphereBoxMarker = 203;
inline constexpr std::int16_t kCell = 204;
inline constexpr std::int16_t kOrientedBoxMarker = 205;
inline constexpr std::int16_t kOrientedSphereMarker = 206;
inline constexpr std::int16_t kGraphicObject = 207;
inline constexpr std::int16_t kBoxMarkerWithValue = 212;
inline constexpr std::int16_t kSphereBoxMarkerWithValue = 213;
inline constexpr std::int16_t kCellWithValue = 214;
inline constexpr std::int16_t kOrientedBoxMarkerWithValue = 215;
inline constexpr std::int16_t kOrientedSphereMarkerWithValue = 216;
inline constexpr std::int16_t kPointArray = 300;
inline constexpr std::int16_t kFilledPointArray = 301;
inline constexpr std::int16_t kPointArrayWithValue = 302;
inline constexpr std::int16_t kPolygonRecordFirst = 400;   // 400 to 432: polygon records of code - 400 corners
inline constexpr std::int16_t kPolygonRecordLast = 432;
inline constexpr std::int16_t kVertexArrayFirst = 500;     // 500 to 532: vertex-array records of code - 500 corners
inline constexpr std::int16_t kVertexArrayLast = 532;
inline constexpr std::int16_t kTexturedArrayFirst = 600;   // 600 to 602: textured vertex arrays
inline constexpr std::int16_t kTexturedArrayLast = 602;
// Kind records.
inline constexpr std::int16_t kFirstKind = 1000;
inline constexpr std::int16_t kFrame = 1000;
inline constexpr std::int16_t kLabels = 1001;
inline constexpr std::int16_t kSubKind = 1010;
inline constexpr std::int16_t kGroupSymbols = 1100;
inline constexpr std::int16_t kGroupSymbolsUncoloured = 1101;
inline constexpr std::int16_t kGroupBodies = 1130;
inline constexpr std::int16_t kFeatureEarlier = 1200;
inline constexpr std::int16_t kFeature = 1201;
inline constexpr std::int16_t kColourTexture = 1301;
inline constexpr std::int16_t kImageTexture = 1302;
inline constexpr std::int16_t kFirstModellingNode = 2001;

// True for code 0 and every code from 1000 up.
constexpr bool is_kind_code(std::int32_t code) { return code == kEnd || code >= kFirstKind; }

} // namespace GraphicRecord

// A record that runs past the item's data, or a code or count no record may hold.
class RecordError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class RecordCursor {
public:
    // `position` is the caller's 1-based read position, moved by every read; `code`
    // names the record in error texts. The data end at the item's BinaryDataLength
    // (or at the end of its buffer, should that be shorter).
    RecordCursor(const ThreeD_Graphic_Item& item, std::int32_t& position, std::int32_t code);

    std::int32_t position() const { return position_; }
    // Bytes from the read position to the end of the data.
    std::size_t remaining() const {
        if (position_ < 1 || static_cast<std::size_t>(position_) > data_.size() + 1) return 0;
        return data_.size() + 1 - static_cast<std::size_t>(position_);
    }
    // Throws RecordError unless `bytes` more bytes lie within the data.
    void require(std::size_t bytes) const {
        if (position_ < 1 || remaining() < bytes) overrun(bytes);
    }

    template <base::PackedNumber T>
    T read() {
        require(sizeof(T));
        const T value = base::ByteReader::decode<T>(data_.data() + (position_ - 1));
        position_ += static_cast<std::int32_t>(sizeof(T));
        return value;
    }
    // The value at the read position without moving it.
    template <base::PackedNumber T>
    T peek() const {
        require(sizeof(T));
        return base::ByteReader::decode<T>(data_.data() + (position_ - 1));
    }
    // `count` values into `out` (resized to count).
    template <base::PackedNumber T>
    void read_array(std::vector<T>& out, std::size_t count) {
        out.resize(count);
        read_array_into(std::span<T>(out));
    }
    template <base::PackedNumber T>
    void read_array_into(std::span<T> out) {
        require(out.size() * sizeof(T));
        const std::uint8_t* p = data_.data() + (position_ - 1);
        for (std::size_t i = 0; i < out.size(); ++i, p += sizeof(T)) out[i] = base::ByteReader::decode<T>(p);
        position_ += static_cast<std::int32_t>(out.size() * sizeof(T));
    }
    // `bytes` bytes as stored.
    void read_bytes(std::span<std::uint8_t> out);
    void skip(std::size_t bytes);
    // The next `bytes` bytes as stored, in place; the read position moves past them.
    std::span<const std::uint8_t> take_bytes(std::size_t bytes) {
        require(bytes);
        const std::span<const std::uint8_t> taken = data_.subspan(static_cast<std::size_t>(position_ - 1), bytes);
        position_ += static_cast<std::int32_t>(bytes);
        return taken;
    }

    // ---- the transformed copy (only while output_transform().active) ----------
    bool copying() const { return copying_; }
    // Reads one value and, while copying, writes it unchanged at its position.
    template <base::PackedNumber T>
    T read_copied() {
        const std::int32_t at = position_;
        const T value = read<T>();
        if (copying_) put(at, value);
        return value;
    }
    // While copying, `bytes` bytes from the read position unchanged; then skips them.
    void pass_unchanged(std::size_t bytes);
    // Writes `value` at the 1-based position `at` of the copy (while copying).
    template <base::PackedNumber T>
    void put(std::int32_t at, T value) {
        if (!copying_) return;
        std::uint8_t* p = copy_slot(at, sizeof(T));
        base::ByteWriter::encode<T>(value, p);
    }
    template <base::PackedNumber T>
    void put_array(std::int32_t at, std::span<const T> values) {
        if (!copying_) return;
        std::uint8_t* p = copy_slot(at, values.size() * sizeof(T));
        for (const T& v : values) {
            base::ByteWriter::encode<T>(v, p);
            p += sizeof(T);
        }
    }

private:
    std::uint8_t* copy_slot(std::int32_t at, std::size_t bytes);
    [[noreturn]] void overrun(std::size_t bytes) const;

    std::span<const std::uint8_t> data_;
    std::int32_t& position_;
    std::int32_t code_;
    bool copying_;
};

// Appends one record to an item's BinaryData after its BinaryDataLength bytes. The
// buffer is grown for the whole record before the first byte is written, at least
// doubling, so that many appends cost linear time.
class RecordAppender {
public:
    RecordAppender(ThreeD_Graphic_Item& item, std::size_t record_bytes);

    template <base::PackedNumber T>
    void put(T value) {
        check(sizeof(T));
        base::ByteWriter::encode<T>(value, item_.BinaryData.data() + item_.BinaryDataLength);
        item_.BinaryDataLength += static_cast<std::int32_t>(sizeof(T));
    }
    template <base::PackedNumber T>
    void put_array(std::span<const T> values) {
        check(values.size() * sizeof(T));
        std::uint8_t* p = item_.BinaryData.data() + item_.BinaryDataLength;
        for (const T& v : values) {
            base::ByteWriter::encode<T>(v, p);
            p += sizeof(T);
        }
        item_.BinaryDataLength += static_cast<std::int32_t>(values.size() * sizeof(T));
    }
    void put_bytes(std::span<const std::uint8_t> bytes);

private:
    void check(std::size_t bytes) const;

    ThreeD_Graphic_Item& item_;
    std::size_t end_;
};

// Makes the item's buffer hold at least `upper_bound` bytes, keeping its contents;
// a buffer that must grow at least doubles.
void reserve_binary_data(ThreeD_Graphic_Item& item, std::size_t upper_bound);
