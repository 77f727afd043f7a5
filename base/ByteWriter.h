#pragma once
// Little-endian, packed writer that appends to a growing byte buffer: the
// counterpart of ByteReader for the stored binary records. Values already
// written can be patched in place (record lengths known only at the end).
#include "base/ByteReader.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace base {

// Copies `text` into a fixed-length field, cut to the field's length or
// padded with blanks (the stored form of fixed-length texts).
void fill_fixed_text(std::span<char> field, std::string_view text);

class ByteWriter {
public:
    ByteWriter() = default;
    // Starts with the bytes already in `initial` (new values go after them).
    explicit ByteWriter(std::vector<std::uint8_t> initial);

    void u8(std::uint8_t v) { write<std::uint8_t>(v); }
    void i8(std::int8_t v) { write<std::int8_t>(v); }
    void i16(std::int16_t v) { write<std::int16_t>(v); }
    void u16(std::uint16_t v) { write<std::uint16_t>(v); }
    void i32(std::int32_t v) { write<std::int32_t>(v); }
    void u32(std::uint32_t v) { write<std::uint32_t>(v); }
    void i64(std::int64_t v) { write<std::int64_t>(v); }
    void u64(std::uint64_t v) { write<std::uint64_t>(v); }
    void f32(float v) { write<float>(v); }
    void f64(double v) { write<double>(v); }

    // Any packed number; the type is always named: write<std::int16_t>(3).
    template <PackedNumber T>
    void write(std::type_identity_t<T> value)
    {
        const std::size_t at = buffer_.size();
        buffer_.resize(at + sizeof(T));
        encode<T>(value, buffer_.data() + at);
    }

    // A fixed-length text field of `length` bytes: `value` cut or blank-padded.
    void text(std::string_view value, std::size_t length);
    // Bytes exactly as given.
    void raw(std::string_view bytes);
    void bytes(std::span<const std::uint8_t> bytes);
    // `count` copies of `byte`.
    void fill(std::size_t count, std::uint8_t byte = 0);

    // Overwrites a value written earlier; throws std::out_of_range when the
    // value would not lie wholly inside what has been written.
    template <PackedNumber T>
    void patch(std::size_t offset, std::type_identity_t<T> value)
    {
        check_patch(offset, sizeof(T));
        encode<T>(value, buffer_.data() + offset);
    }

    std::size_t size() const { return buffer_.size(); }
    const std::vector<std::uint8_t>& data() const { return buffer_; }
    // Moves the bytes out; the writer is empty afterwards.
    std::vector<std::uint8_t> take();
    // The bytes as a std::string (a copy).
    std::string str() const;

    // Encodes `value` little-endian into `p` (sizeof(T) bytes).
    template <PackedNumber T>
    static void encode(T value, std::uint8_t* p) noexcept
    {
        using Bits = std::conditional_t<sizeof(T) == 1, std::uint8_t,
                     std::conditional_t<sizeof(T) == 2, std::uint16_t,
                     std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>>;
        const Bits bits = std::bit_cast<Bits>(value);
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(p, &bits, sizeof bits);  // one store where the host is little-endian
        } else {
            for (std::size_t i = 0; i < sizeof(T); ++i)
                p[i] = static_cast<std::uint8_t>(bits >> (8 * i));
        }
    }

private:
    void check_patch(std::size_t offset, std::size_t count) const;

    std::vector<std::uint8_t> buffer_;
};

} // namespace base
