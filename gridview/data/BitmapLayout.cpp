/*
 * Decodes uncompressed Windows bitmaps from raw bytes: one shared header test, two readers built
 * on it, and a converter for single rows. Both readers call plain_rows_header first, so the fixed
 * header offsets they go on to use, up to byte 53, lie inside the buffer. read_bitmap_layout fills
 * a BitmapLayout, whose width, depth and palette then steer bitmap_row_to_rgb; the caller supplies
 * the row's bytes. bitmap_rows_are_cut_short answers a separate question, and a false from it does
 * not mean that the picture can be read.
 */
#include "gridview/data/BitmapLayout.h"

#include <cstring>

namespace Tessaly {

namespace {

constexpr size_t kFileHeaderBytes = 14;
constexpr uint32_t kInfoHeaderBytes = 40;
constexpr uint32_t kRgbCompression = 0;
constexpr uint32_t kBitfieldsCompression = 3;
// At this limit a 32-bit row is 2^22 bytes and 2^20 rows make 2^42, so the row product in
// read_bitmap_layout fits easily in 64 bits.
constexpr int32_t kMaxSide = 1 << 20;

uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t u32(const uint8_t* p) {
    // Each byte is widened to unsigned before its shift; a plain int would take the top byte into
    // its sign bit.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// "BM", whole headers, a supported depth and uncompressed rows.
bool plain_rows_header(const uint8_t* data, size_t available) {
    // The size is tested first, so a buffer under 54 bytes is refused before a byte of it is read.
    if (available < kFileHeaderBytes + kInfoHeaderBytes || data[0] != 'B' || data[1] != 'M') return false;
    if (u32(data + 14) < kInfoHeaderBytes) return false;
    const uint16_t bits = u16(data + 28);
    const uint32_t compression = u32(data + 30);
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    // Compression 3 passes at 32 bits but not at 16, where masks may split the bits in ways other
    // than the 5-5-5 that bitmap_row_to_rgb takes.
    return compression == kRgbCompression || (compression == kBitfieldsCompression && bits == 32);
}

// Entries the palette of a picture of `bits` (8 or fewer) stores: its
// colours-used count, or every colour of the depth when that is 0 or too many.
uint32_t palette_entries(const uint8_t* data, uint16_t bits) {
    const uint32_t used = u32(data + 46);
    const uint32_t full = 1u << bits;
    // At 4 bits a count of 10 gives 10, while 0 or 300 gives the full 16.
    return used == 0 || used > full ? full : used;
}

} // namespace

bool bitmap_rows_are_cut_short(const uint8_t* data, size_t available, int64_t file_size) {
    if (!plain_rows_header(data, available)) return false;
    const int64_t width = static_cast<int32_t>(u32(data + 18));
    const int64_t height = static_cast<int32_t>(u32(data + 22));
    const uint16_t bits = u16(data + 28);
    if (width < 1 || height == 0) return false;
    // An 8-bit picture with a 40-byte information header and a full palette needs 14 + 40 + 4 *
    // 256 = 1078 bytes here.
    if (bits <= 8 && kFileHeaderBytes + u32(data + 14) + 4 * static_cast<size_t>(palette_entries(data, bits)) > available)
        return true;
    const int64_t pixel_offset = u32(data + 10);
    // Rounds the row's bits up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, so 4 words
    // or 16 bytes. A width of at least 1 makes this at least 4, so the division below never meets
    // zero.
    const int64_t row_bytes = ((width * bits + 31) / 32) * 4;
    // Divided rather than multiplied: a header's sizes may overflow the product.
    return pixel_offset >= file_size || (file_size - pixel_offset) / row_bytes < (height < 0 ? -height : height);
}

bool read_bitmap_layout(const uint8_t* data, size_t available, int64_t file_size, BitmapLayout& layout) {
    if (!plain_rows_header(data, available)) return false;
    const uint32_t info_bytes = u32(data + 14);
    const int32_t width = static_cast<int32_t>(u32(data + 18));
    const int32_t height = static_cast<int32_t>(u32(data + 22));
    const uint16_t bits = u16(data + 28);
    if (width < 1 || width > kMaxSide || height == 0 || height < -kMaxSide || height > kMaxSide) return false;
    BitmapLayout out;
    out.pixel_offset = u32(data + 10);
    out.width = width;
    out.height = height < 0 ? -height : height;
    out.bottom_up = height > 0;
    out.bits = bits;
    out.row_bytes = ((static_cast<int64_t>(width) * bits + 31) / 32) * 4;
    if (bits <= 8) {
        const uint32_t used = palette_entries(data, bits);
        const uint32_t full = 1u << bits;
        const size_t at = kFileHeaderBytes + info_bytes;
        if (at + 4 * static_cast<size_t>(used) > available) return false;
        // The palette gets its full size even when fewer entries are stored; the rest stay 0, so
        // pixels that use them come out black.
        out.palette.assign(full, 0u);
        for (uint32_t i = 0; i < used; ++i) {
            const uint8_t* e = data + at + 4 * i;
            out.palette[i] = (static_cast<uint32_t>(e[2]) << 16) | (static_cast<uint32_t>(e[1]) << 8) | e[0];
        }
    }
    if (out.pixel_offset < static_cast<int64_t>(kFileHeaderBytes + kInfoHeaderBytes) ||
        out.pixel_offset + out.row_bytes * out.height > file_size)
        return false;
    // The caller's layout is replaced only here, after the last test, so a failed read leaves it
    // as it was.
    layout = std::move(out);
    return true;
}

// Takes the row exactly as stored, so row order is the caller's concern. The row must hold the
// packed pixels of layout.width, and rgb needs room for 3 * width bytes.
void bitmap_row_to_rgb(const BitmapLayout& layout, const uint8_t* row, uint8_t* rgb) {
    const auto from_palette = [&](uint32_t index, uint8_t* out) {
        const uint32_t c = index < layout.palette.size() ? layout.palette[index] : 0u;
        out[0] = static_cast<uint8_t>(c >> 16);
        out[1] = static_cast<uint8_t>(c >> 8);
        out[2] = static_cast<uint8_t>(c);
    };
    for (int32_t x = 0; x < layout.width; ++x) {
        uint8_t* out = rgb + 3 * static_cast<size_t>(x);
        switch (layout.bits) {
        case 24: {
            const uint8_t* p = row + 3 * static_cast<size_t>(x);
            out[0] = p[2], out[1] = p[1], out[2] = p[0];
            break;
        }
        case 32: {
            const uint8_t* p = row + 4 * static_cast<size_t>(x);
            out[0] = p[2], out[1] = p[1], out[2] = p[0];
            break;
        }
        case 16: {
            const uint16_t v = u16(row + 2 * static_cast<size_t>(x));
            // Repeats the top bits at the bottom so that five bits span the whole byte: 31 becomes
            // 248 | 7 = 255, and 16 becomes 128 | 4 = 132.
            const auto five = [](uint32_t c) { return static_cast<uint8_t>((c << 3) | (c >> 2)); };
            out[0] = five((v >> 10) & 31), out[1] = five((v >> 5) & 31), out[2] = five(v & 31);
            break;
        }
        case 8:
            from_palette(row[x], out);
            break;
        case 4:
            from_palette((x % 2 == 0) ? (row[x / 2] >> 4) : (row[x / 2] & 15), out);
            break;
        default:
            // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
            from_palette((row[x / 8] >> (7 - x % 8)) & 1, out);
            break;
        }
    }
}

} // namespace Tessaly
