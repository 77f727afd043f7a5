#pragma once
// The layout of a Windows bitmap file as the viewer reads its rendered
// pictures: "BM", the file size, two reserved words and the 32-bit offset of
// the pixels (bytes 0-13), then an information header of 40 bytes or more
// (width, height, negative for rows stored from the top, planes, bits per
// pixel, compression, ..., colours used) and, for 8 bits or fewer, the
// palette (blue, green, red, 0 per entry). Rows are padded to 4 bytes and
// stored from the bottom unless the height is negative. Only uncompressed
// pictures (compression 0, or 3 for 32 bits with the standard masks) are
// read; little-endian throughout. Headless.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Tessaly {

struct BitmapLayout {
    int64_t pixel_offset = 0;  // first byte of the first stored row
    int32_t width = 0;
    int32_t height = 0;        // rows (positive)
    int32_t bits = 0;          // 1, 4, 8, 16, 24 or 32
    bool bottom_up = true;     // the first stored row is the picture's bottom row
    int64_t row_bytes = 0;     // stored row length, padded to 4 bytes
    std::vector<uint32_t> palette;  // 0x00RRGGBB, for 8 bits or fewer

    // 0-based byte offset in the file of picture row `row` (0 = top).
    int64_t offset_of_row(int32_t row) const {
        const int32_t stored = bottom_up ? height - 1 - row : row;
        return pixel_offset + static_cast<int64_t>(stored) * row_bytes;
    }
};

// Whether the headers name uncompressed rows of a supported depth that run
// past `file_size`, or a palette that runs past `available`: a file cut
// short, which holds no whole picture for any reader.
bool bitmap_rows_are_cut_short(const uint8_t* data, size_t available, int64_t file_size);

// Reads the layout from the file's bytes (the whole file, or at least its
// headers and palette); false for anything that is not an uncompressed
// bitmap of a supported depth, or whose rows run past `file_size`.
bool read_bitmap_layout(const uint8_t* data, size_t available, int64_t file_size, BitmapLayout& layout);

// Converts one stored row into `width` pixels of red, green, blue bytes.
void bitmap_row_to_rgb(const BitmapLayout& layout, const uint8_t* row, uint8_t* rgb);

} // namespace Tessaly
