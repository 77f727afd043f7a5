// The Windows bitmap reader under the viewer's picture loader and the raster
// exports: every depth in both row orders read as Qt's own reader reads the
// same bytes, the headers it refuses, and the files it finds cut short.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

#include "gridview/data/BitmapLayout.h"

namespace {

struct BmpShape {
    int32_t width = 9;
    int32_t height = 3;  // negative: rows stored from the top
    uint16_t bits = 24;
    uint32_t used = 0;  // colours-used field
    uint32_t compression = 0;
};

void put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v), b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

// Palette entries the file stores: the colours-used count, or every colour of
// the depth when that is 0 or more than the depth holds.
uint32_t stored_entries(const BmpShape& s) {
    if (s.bits > 8) return 0;
    const uint32_t full = 1u << s.bits;
    return s.used == 0 || s.used > full ? full : s.used;
}

// A whole file: headers, palette (entry i distinct for every i), for
// bitfields the three standard masks, then padded rows whose palette indexes
// stay below the stored entries and are scattered, and whose other bytes vary
// along the row.
std::vector<uint8_t> make_bmp(const BmpShape& s) {
    const uint32_t entries = stored_entries(s);
    const size_t masks = s.compression == 3 ? 12 : 0;
    const size_t offset = 54 + 4 * static_cast<size_t>(entries) + masks;
    const size_t row_bytes = ((static_cast<size_t>(s.width) * s.bits + 31) / 32) * 4;
    const size_t rows = static_cast<size_t>(std::abs(s.height));
    std::vector<uint8_t> b(offset + row_bytes * rows, 0);
    b[0] = 'B', b[1] = 'M';
    put32(b, 2, static_cast<uint32_t>(b.size()));
    put32(b, 10, static_cast<uint32_t>(offset));
    put32(b, 14, 40);
    put32(b, 18, static_cast<uint32_t>(s.width));
    put32(b, 22, static_cast<uint32_t>(s.height));
    put16(b, 26, 1);
    put16(b, 28, s.bits);
    put32(b, 30, s.compression);
    put32(b, 46, s.used);
    for (uint32_t i = 0; i < entries; ++i) {
        b[54 + 4 * i] = static_cast<uint8_t>(i * 37 + 5);
        b[55 + 4 * i] = static_cast<uint8_t>(i * 11 + 100);
        b[56 + 4 * i] = static_cast<uint8_t>(255 - i * 7);
    }
    if (masks) put32(b, 54, 0x00FF0000), put32(b, 58, 0x0000FF00), put32(b, 62, 0x000000FF);
    for (size_t r = 0; r < rows; ++r) {
        uint8_t* row = b.data() + offset + r * row_bytes;
        if (s.bits <= 8) {
            for (int32_t x = 0; x < s.width; ++x) {
                // Scattered, so that no row repeats a short pattern.
                const uint32_t hash = (static_cast<uint32_t>(x) * 73u + static_cast<uint32_t>(r) * 151u + 17u) * 2654435761u;
                const uint32_t index = (hash >> 16) % entries;
                const int32_t bit = x * s.bits;
                row[bit / 8] |= static_cast<uint8_t>(index << (8 - s.bits - bit % 8));
            }
        } else {
            const size_t used_bytes = (static_cast<size_t>(s.width) * s.bits + 7) / 8;
            for (size_t k = 0; k < used_bytes; ++k) row[k] = static_cast<uint8_t>(r * 71 + k * 29 + 13);
            if (s.bits == 16) {
                for (size_t k = 1; k < used_bytes; k += 2) row[k] &= 0x7F;  // the unused top bit clear
            }
        }
    }
    return b;
}

TEST(BitmapLayout, EveryDepthAndRowOrderReadsAsQtsReader) {
    struct Case {
        BmpShape spec;
        int64_t row_bytes;  // 9 pixels, padded to 4 bytes
    };
    const Case cases[] = {
        {{9, 3, 1, 0}, 4},     {{9, -3, 1, 2}, 4},    {{9, 3, 4, 5}, 8},      {{9, -4, 4, 0}, 8},
        {{9, 3, 4, 17}, 8},    {{9, 3, 8, 0}, 12},    {{9, -3, 8, 3}, 12},    {{9, 3, 16}, 20},
        {{9, -3, 16}, 20},     {{9, 3, 24}, 28},      {{9, -1, 24}, 28},      {{9, 3, 32}, 36},
        {{9, -2, 32, 0, 3}, 36}, {{9, 1, 24}, 28},
    };
    for (const Case& c : cases) {
        const BmpShape& s = c.spec;
        const std::string what = std::to_string(s.bits) + " bits, height " + std::to_string(s.height) + ", used " +
                                 std::to_string(s.used);
        const std::vector<uint8_t> file = make_bmp(s);
        QImage qt;
        ASSERT_TRUE(qt.loadFromData(file.data(), static_cast<int>(file.size()), "BMP")) << what;
        Tessaly::BitmapLayout layout;
        ASSERT_TRUE(Tessaly::read_bitmap_layout(file.data(), file.size(), static_cast<int64_t>(file.size()), layout))
            << what;
        EXPECT_FALSE(Tessaly::bitmap_rows_are_cut_short(file.data(), file.size(), static_cast<int64_t>(file.size())))
            << what;
        EXPECT_EQ(layout.width, 9) << what;
        EXPECT_EQ(layout.height, std::abs(s.height)) << what;
        EXPECT_EQ(layout.bottom_up, s.height > 0) << what;
        EXPECT_EQ(layout.bits, s.bits) << what;
        EXPECT_EQ(layout.row_bytes, c.row_bytes) << what;
        EXPECT_EQ(layout.pixel_offset + layout.row_bytes * layout.height, static_cast<int64_t>(file.size())) << what;
        if (s.bits <= 8) {
            // Every colour of the depth, those the file does not store black.
            ASSERT_EQ(layout.palette.size(), 1u << s.bits) << what;
            const uint32_t entries = stored_entries(s);
            for (uint32_t i = 0; i < entries; ++i)
                EXPECT_EQ(layout.palette[i], (255 - i * 7) % 256 << 16 | (i * 11 + 100) % 256 << 8 | (i * 37 + 5) % 256)
                    << what << " entry " << i;
            if (entries < layout.palette.size()) {
                EXPECT_EQ(layout.palette[entries], 0u) << what;
            }
        } else {
            EXPECT_TRUE(layout.palette.empty()) << what;
        }
        // Qt reads a colours-used count above the depth's as that many
        // entries; the reader keeps to the depth's own (checked above).
        if (s.bits <= 8 && s.used > (1u << s.bits)) continue;
        // Qt widens a 5-bit channel c to c x 8; the reader spreads it over
        // 0..255, round(c x 255 / 31) within 1, so that 31 is full.
        const auto widened = [&](int qt_channel) {
            return s.bits == 16 ? static_cast<int>(std::lround((qt_channel >> 3) * 255.0 / 31.0)) : qt_channel;
        };
        const int tolerance = s.bits == 16 ? 1 : 0;
        std::vector<uint8_t> rgb(3 * 9);
        for (int32_t y = 0; y < layout.height; ++y) {
            Tessaly::bitmap_row_to_rgb(layout, file.data() + layout.offset_of_row(y), rgb.data());
            for (int32_t x = 0; x < 9; ++x) {
                const QRgb p = qt.pixel(x, y);
                EXPECT_NEAR(rgb[3 * x], widened(qRed(p)), tolerance) << what << " at " << x << "," << y;
                EXPECT_NEAR(rgb[3 * x + 1], widened(qGreen(p)), tolerance) << what << " at " << x << "," << y;
                EXPECT_NEAR(rgb[3 * x + 2], widened(qBlue(p)), tolerance) << what << " at " << x << "," << y;
            }
        }
    }
}

// The sides the reader takes: from 1 to 2^20 pixels, rows either way.
TEST(BitmapLayout, SidesUpToTwoToTheTwentyAreTaken) {
    constexpr int32_t kMax = 1 << 20;
    struct Case {
        int32_t width, height;
        bool taken;
    };
    const Case cases[] = {
        {1, 1, true},         {kMax, 1, true},   {kMax + 1, 1, false}, {0, 1, false},    {-1, 1, false},
        {1, kMax, true},      {1, -kMax, true},  {1, kMax + 1, false}, {1, -kMax - 1, false},
        {1, 0, false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> file = make_bmp({1, 1, 24});
        put32(file, 18, static_cast<uint32_t>(c.width));
        put32(file, 22, static_cast<uint32_t>(c.height));
        // The header alone: the size given is what the rows need.
        const int64_t rows = std::abs(static_cast<int64_t>(c.height));
        const int64_t size = 54 + ((static_cast<int64_t>(c.width) * 24 + 31) / 32) * 4 * rows;
        Tessaly::BitmapLayout layout;
        EXPECT_EQ(Tessaly::read_bitmap_layout(file.data(), file.size(), size, layout), c.taken)
            << c.width << " x " << c.height;
        if (c.taken) {
            EXPECT_EQ(layout.height, rows) << c.width << " x " << c.height;
        }
    }
}

// Headers that are no uncompressed bitmap of a supported depth, or whose
// palette or rows lie past the bytes given, are refused and leave the layout.
TEST(BitmapLayout, HeadersItCannotShowAreRefused) {
    struct Case {
        const char* what;
        BmpShape spec;
        std::function<void(std::vector<uint8_t>&)> change;
        int64_t size_change = 0;  // added to the file size given
        size_t available = 0;     // bytes given, where not the whole file
    };
    const Case cases[] = {
        {"no B", {}, [](auto& b) { b[0] = 'C'; }},
        {"no M", {}, [](auto& b) { b[1] = 'N'; }},
        {"a 12-byte core header", {}, [](auto& b) { put32(b, 14, 12); }},
        {"a 39-byte header", {}, [](auto& b) { put32(b, 14, 39); }},
        {"2 bits", {}, [](auto& b) { put16(b, 28, 2); }},
        {"0 bits", {}, [](auto& b) { put16(b, 28, 0); }},
        {"RLE rows", {9, 3, 8}, [](auto& b) { put32(b, 30, 1); }},
        {"16-bit bitfields", {9, 3, 16}, [](auto& b) { put32(b, 30, 3); }},
        {"24-bit bitfields", {}, [](auto& b) { put32(b, 30, 3); }},
        {"pixels inside the headers", {}, [](auto& b) { put32(b, 10, 53); }},
        {"rows one byte past the end", {}, [](auto&) {}, -1},
        {"rows one byte past the end, from the top", {9, -3, 24}, [](auto&) {}, -1},
        {"headers cut", {}, [](auto&) {}, 0, 53},
        {"palette cut", {9, 3, 8, 0}, [](auto&) {}, 0, 54 + 4 * 255},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> file = make_bmp(c.spec);
        c.change(file);
        const size_t available = c.available ? c.available : file.size();
        Tessaly::BitmapLayout layout;
        layout.width = 77;
        EXPECT_FALSE(Tessaly::read_bitmap_layout(file.data(), available,
                                                 static_cast<int64_t>(file.size()) + c.size_change, layout))
            << c.what;
        EXPECT_EQ(layout.width, 77) << c.what;
    }
    // A whole palette and rows that end exactly at the file's end are taken.
    const std::vector<uint8_t> file = make_bmp({9, 3, 8, 0});
    Tessaly::BitmapLayout layout;
    EXPECT_TRUE(Tessaly::read_bitmap_layout(file.data(), 54 + 4 * 256, static_cast<int64_t>(file.size()), layout));
}

// A file is cut short when its plain rows, or its palette, run past what it
// holds; anything the reader would not show in place is not.
TEST(BitmapLayout, CutShortMeansPlainRowsOrPaletteRunPastTheEnd) {
    struct Case {
        const char* what;
        BmpShape spec;
        std::function<void(std::vector<uint8_t>&)> change;
        int64_t size_change;
        size_t available;  // 0: the whole file
        bool cut;
    };
    const auto none = [](std::vector<uint8_t>&) {};
    const Case cases[] = {
        {"whole", {}, none, 0, 0, false},
        {"one byte short", {}, none, -1, 0, true},
        {"one byte short, from the top", {9, -3, 24}, none, -1, 0, true},
        {"one row of three, from the top", {9, -3, 24}, none, -56, 0, true},
        {"just the pixels' offset", {}, none, -84, 0, true},
        {"palette cut", {9, 3, 8, 0}, none, 0, 54 + 4 * 255, true},
        {"whole palette, rows whole", {9, 3, 8, 0}, none, 0, 54 + 4 * 256, false},
        {"compressed rows", {9, 3, 8}, [](auto& b) { put32(b, 30, 1); }, -20, 0, false},
        {"not a bitmap", {}, [](auto& b) { b[0] = 'P'; }, -20, 0, false},
        {"no columns", {}, [](auto& b) { put32(b, 18, 0); }, -20, 0, false},
        {"no rows", {}, [](auto& b) { put32(b, 22, 0); }, -20, 0, false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> file = make_bmp(c.spec);
        c.change(file);
        const size_t available = c.available ? c.available : file.size();
        EXPECT_EQ(Tessaly::bitmap_rows_are_cut_short(file.data(), available,
                                                     static_cast<int64_t>(file.size()) + c.size_change),
                  c.cut)
            << c.what;
    }
}

} // namespace
