#pragma once
// Bounds-checked little-endian reader over a span of bytes, for the packed
// binary records of the stored files. Every read checks the bytes it needs:
// a read past the end throws ShortRead and leaves the position unchanged;
// try_read() is the non-throwing form for callers that probe optional data.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace base {

// A read or seek that needs more bytes than remain. what() names the source
// (when the reader was given one), the offset and the number of bytes wanted.
class ShortRead : public std::runtime_error {
public:
    ShortRead(const std::string& source, std::size_t offset, std::size_t wanted, std::size_t size);
    std::size_t offset() const { return offset_; }  // position of the failed read
    std::size_t wanted() const { return wanted_; }  // bytes the read needed
    std::size_t size() const { return size_; }      // total size of the data

private:
    std::size_t offset_;
    std::size_t wanted_;
    std::size_t size_;
};

// A fixed-length text field as stored: the bytes up to the first NUL, with
// trailing blanks removed. The bytes are returned as they are (Windows-1252).
std::string trim_fixed_text(std::string_view field);

// The numeric types the reader and writer handle (little-endian, packed).
template <class T>
concept PackedNumber = std::is_arithmetic_v<T> && !std::is_same_v<T, bool> &&
                       (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);

class ByteReader {
public:
    // The reader does not own the bytes: they must outlive it. `source` (a
    // file name, a record name) is only used in error messages.
    explicit ByteReader(std::span<const std::uint8_t> data, std::string source = {});
    ByteReader(const void* data, std::size_t size, std::string source = {});
    explicit ByteReader(std::string_view data, std::string source = {});
    // A temporary would be gone before the first read.
    ByteReader(std::string&&, std::string = {}) = delete;
    ByteReader(std::vector<std::uint8_t>&&, std::string = {}) = delete;

    std::uint8_t u8() { return read<std::uint8_t>(); }
    std::int8_t i8() { return read<std::int8_t>(); }
    std::int16_t i16() { return read<std::int16_t>(); }
    std::uint16_t u16() { return read<std::uint16_t>(); }
    std::int32_t i32() { return read<std::int32_t>(); }
    std::uint32_t u32() { return read<std::uint32_t>(); }
    std::int64_t i64() { return read<std::int64_t>(); }
    std::uint64_t u64() { return read<std::uint64_t>(); }
    float f32() { return read<float>(); }
    double f64() { return read<double>(); }

    // Any of the types above, e.g. read<std::int32_t>().
    template <PackedNumber T>
    T read()
    {
        require(sizeof(T));
        T value = decode<T>(data_.data() + pos_);
        pos_ += sizeof(T);
        return value;
    }

    // Non-throwing form: false (and `out` and the position unchanged) when
    // fewer than sizeof(T) bytes remain.
    template <PackedNumber T>
    bool try_read(T& out) noexcept
    {
        if (remaining() < sizeof(T))
            return false;
        out = decode<T>(data_.data() + pos_);
        pos_ += sizeof(T);
        return true;
    }

    // A fixed-length text field of `length` bytes, see trim_fixed_text().
    std::string text(std::size_t length);
    // `length` bytes exactly as stored.
    std::string raw(std::size_t length);
    std::vector<std::uint8_t> bytes(std::size_t length);
    // Fills `out` completely from the data.
    void read_into(std::span<std::uint8_t> out);

    // Moves to an absolute offset (0..size()); beyond the end throws ShortRead.
    void seek(std::size_t offset);
    // Moves forward by `count` bytes; beyond the end throws ShortRead.
    void skip(std::size_t count);

    std::size_t position() const { return pos_; }
    std::size_t size() const { return data_.size(); }
    std::size_t remaining() const { return data_.size() - pos_; }
    bool at_end() const { return pos_ == data_.size(); }
    bool can_read(std::size_t count) const { return remaining() >= count; }
    const std::string& source() const { return source_; }

    // Decodes a little-endian value from `p` (which must hold sizeof(T) bytes).
    template <PackedNumber T>
    static T decode(const std::uint8_t* p) noexcept
    {
        using Bits = std::conditional_t<sizeof(T) == 1, std::uint8_t,
                     std::conditional_t<sizeof(T) == 2, std::uint16_t,
                     std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>>;
        Bits bits = 0;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(&bits, p, sizeof bits);  // one load where the host is little-endian
        } else {
            for (std::size_t i = 0; i < sizeof(T); ++i)
                bits = static_cast<Bits>(bits | (static_cast<Bits>(p[i]) << (8 * i)));
        }
        return std::bit_cast<T>(bits);
    }

private:
    void require(std::size_t count) const;

    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
    std::string source_;
};

} // namespace base
