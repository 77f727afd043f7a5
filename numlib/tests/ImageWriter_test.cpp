// The BMP and TIFF picture writer: layouts, header bytes, and the files it
// writes as ImageMagick, libtiff's tiffinfo, GDAL and listgeo read them.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "numlib/imaging/ImageWriter.h"
#include "numlib/tests/OutsideImageReaders.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

using namespace imaging;
using image_oracle::gdal_summary;
using image_oracle::magick_pixels;
using namespace std::string_literals;

// Stride between the three component columns of the flat colour table: colour i keeps red at i -
// 1, green at 256 + i - 1 and blue at 512 + i - 1.
constexpr int32_t kBitmap = 256;
// With the background at index 0 this makes 11 palette entries, hence the 98 header bytes of the
// 8-bit BMPs below: 54 + 4 * 11.
constexpr int32_t kColourCount = 10;
constexpr int32_t kEpsgUtm55S = 32755;

// Little-endian fields of a header.
uint32_t le16(const std::vector<uint8_t>& b, size_t at) { return b.at(at) | (b.at(at + 1) << 8); }
// Both halves come from le16, whose unsigned result lets the upper half be shifted by 16 without
// touching a sign bit. The reads go through at(), which throws past the end, so a header that is
// too short fails the test instead of yielding stray bytes.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) { return le16(b, at) | (le16(b, at + 2) << 16); }

// A TIFF directory entry as stored.
struct Entry {
    // On disk the fields take 2, 2, 4 and 4 bytes. `value` holds the data itself when that fits in
    // four bytes and otherwise the file offset of a block, so its meaning depends on type and
    // count.
    uint32_t tag, type, count, value;
};

// Follows the directory offset stored at byte 4, reads the 16-bit entry count there, then the
// 12-byte entries behind it. With the directory at 8, entry 0 starts at 10 and entry 1 at 22. The
// offset of a next directory is not followed.
std::vector<Entry> tiff_entries(const std::vector<uint8_t>& header) {
    std::vector<Entry> entries;
    const uint32_t directory = le32(header, 4);
    const uint32_t n = le16(header, directory);
    for (uint32_t i = 0; i < n; ++i) {
        const size_t at = directory + 2 + 12 * i;
        entries.push_back({le16(header, at), le16(header, at + 2), le32(header, at + 4), le32(header, at + 8)});
    }
    return entries;
}

// Returns the first entry with the tag. A missing tag is recorded as a non-fatal failure and gives
// an all-zero entry, so the caller's remaining checks still run.
Entry entry_of(const std::vector<Entry>& entries, uint32_t tag) {
    for (const Entry& e : entries)
        if (e.tag == tag) return e;
    ADD_FAILURE() << "no tag " << tag;
    return {};
}

// A BITMAP_COLOUR_TABLE whose colour i is (20 i, 255 - 7 i, 37 i mod 256).
std::vector<int32_t> table_colours() {
    std::vector<int32_t> c(3 * kBitmap, 0);
    for (int32_t i = 1; i <= kBitmap; ++i) {
        c[i - 1] = (20 * i) % 256;
        // 255 - 7 i turns negative from i = 37, and C++ would then give a negative remainder.
        // Adding 2560, which is 10 * 256, keeps the dividend positive without changing the result:
        // for i = 37, -4 + 2560 = 2556, and 2556 mod 256 is 252.
        c[kBitmap + i - 1] = (255 - 7 * i + 2560) % 256;
        c[2 * kBitmap + i - 1] = (37 * i) % 256;
    }
    return c;
}

using Pixel = image_oracle::Rgb;

// Takes the 1-based colour number, which must lie in 1 to 256; index 0 is the background and has
// no place in this table. Colour 1 is (20, 248, 37).
Pixel table_colour(int32_t i) {
    const std::vector<int32_t> c = table_colours();
    return {c[i - 1], c[kBitmap + i - 1], c[2 * kBitmap + i - 1]};
}

// The test pattern: column x (from 0) of picture row `row` (from 1 at the
// bottom). 8-bit pictures show index 1 + (x + 2 row) mod 10, except index 0
// (the white background) in the bottom-left pixel.
int32_t pattern_index(int32_t x, int32_t row) { return (x == 0 && row == 1) ? 0 : 1 + (x + 2 * row) % kColourCount; }
// Red and blue change with the column and green with the row, so swapped channels, mirrored
// columns or flipped rows all show up. The values must fit a byte: the 24-bit pictures stop at x =
// 4 and row 3, giving (71, 121, 214), whereas red would pass 255 at x = 15.
Pixel pattern_rgb(int32_t x, int32_t row) { return {17 * x + 3, 40 * row + 1, 250 - 9 * x}; }

// What a reader should see at a pixel that write_pattern drew. `row` counts from 1 at the bottom,
// so callers that read from the top must convert it first.
Pixel expected_pixel(bool palette, int32_t x, int32_t row) {
    if (!palette) return pattern_rgb(x, row);
    const int32_t index = pattern_index(x, row);
    // Index 0 is white because write_pattern opens its pictures with background 0; another
    // background could change this.
    return index == 0 ? Pixel{255, 255, 255} : table_colour(index);
}

struct PictureCase {
    std::string extension;  // ".bmp" or ".tif"
    int32_t bits;
    int32_t nx, ny;
    int32_t epsg;
    // Unique for each case, since all pictures of a fixture share one folder. The extension comes
    // last because the writer picks the file kind from it, as in "p8_3x1_0.bmp".
    std::string name() const {
        return "p" + std::to_string(bits) + "_" + std::to_string(nx) + "x" + std::to_string(ny) + "_" +
               std::to_string(epsg) + extension;
    }
    bool palette() const { return bits == kPaletteBits; }
    bool tiff() const { return extension == ".tif"; }
};

// Position of the north-western node, which is a pixel's centre and not its corner. The cell sizes
// differ so that swapping them would be noticed.
constexpr double kWest = 500000.0, kNorth = 7000000.0, kDx = 10.0, kDy = 20.0;

// Writes the pattern the way a renderer does: rows in the order the writer
// asks for, each filled in its row buffer. The caller's padding bytes are
// set to garbage to show that the file gets zeros there.
int32_t write_pattern(const std::string& path, const PictureCase& c) {
    const std::vector<int32_t> colours = table_colours();
    ImageWriter writer;
    const GeoReference geo{kWest, kNorth, kDx, kDy, c.epsg};
    // The colour count and table are passed for 24-bit pictures too. Any status other than
    // kImageOk goes straight back to the caller, here and after each row.
    if (const int32_t s = writer.open(path, c.nx, c.ny, 0, c.bits, kColourCount, colours.data(), geo); s != kImageOk)
        return s;
    // rows_written() advances with write_row(), so next_row() has to be asked before the row is
    // written. It gives the picture row, counted from the bottom, that belongs at the current
    // place in the file.
    while (writer.rows_written() < c.ny) {
        const int32_t row = writer.next_row();
        std::span<uint8_t> buffer = writer.row_buffer();
        // Has to come before the pixels are put, as it overwrites the whole buffer and not just
        // its padding.
        std::fill(buffer.begin(), buffer.end(), uint8_t{0xAB});
        for (int32_t x = 0; x < c.nx; ++x) {
            if (c.palette()) {
                writer.put_index(buffer, x, static_cast<uint8_t>(pattern_index(x, row)));
            } else {
                const Pixel p = pattern_rgb(x, row);
                writer.put_rgb(buffer, x, static_cast<uint8_t>(p.r), static_cast<uint8_t>(p.g), static_cast<uint8_t>(p.b));
            }
        }
        if (const int32_t s = writer.write_row(); s != kImageOk) return s;
    }
    return writer.finish();
}

// Every combination of kind, depth and a width that needs 0 to 3 bytes of
// padding, with one-row pictures for the TIFF strip entries.
std::vector<PictureCase> picture_cases() {
    // Gives 2 * 2 * 4 * 2 = 32 cases. In a BMP the widths 1, 2, 3 and 5 need 3, 2, 1 and 3 padding
    // bytes at 8 bits, and 1, 2, 3 and 1 at 24 bits. Width 3 goes without an EPSG code, so both
    // depths are covered with and without GeoKeys.
    std::vector<PictureCase> cases;
    for (const std::string extension : {".bmp", ".tif"})
        for (int32_t bits : {8, 24})
            for (int32_t nx : {1, 2, 3, 5})
                for (int32_t ny : {1, 3}) cases.push_back({extension, bits, nx, ny, nx == 3 ? 0 : kEpsgUtm55S});
    return cases;
}

// GoogleTest builds a new fixture for each test, so each one writes the full set of pictures into
// its own folder and none depends on what another left behind.
class WrittenPictures : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the readers below never
        // start on a picture that was not written.
        for (const PictureCase& c : picture_cases()) ASSERT_EQ(write_pattern(dir.file(c.name()), c), kImageOk) << c.name();
    }
    std::string path(const PictureCase& c) const { return dir.file(c.name()); }
    testsupport::TempDir dir;
};

// Callers turn a missing program into a failure and not into a skip, so a machine without the
// tools cannot pass unnoticed.
bool have(const char* program) { return oracle::program_exists(program); }

TEST(ImageWriter, LayoutOfEachKind) {
    struct Case {
        std::string name;
        int32_t nx, ny, background, bits, ncol;
        bool is_bmp;
        // bpp counts bytes, not bits: 1 for palette pictures, 3 for colour BMPs and 4 for colour
        // TIFFs, which carry alpha. row_bytes is the row rounded up to a multiple of four, and
        // stored is what the file holds for it.
        int32_t bpp, header, row_bytes, stored;
    };
    // The two row sizes differ for an 8-bit TIFF: 5 pixels take an 8-byte row of which 5 bytes are
    // stored. A BMP stores its padding, so 3 colour pixels take 9 bytes rounded up to 12 in both.
    // 255 colours and the background fill the palette, giving a header of 54 + 4 * 256 = 1078. A
    // TIFF layout reports a header size of 0.
    const std::vector<Case> cases = {
        {"a.bmp", 3, 7, 0, 8, 10, true, 1, 98, 4, 4},
        {"a.bmp", 3, 7, 0, 24, 10, true, 3, 54, 12, 12},
        {"a.bmp", 3, 7, 0, 16, 0, true, 3, 54, 12, 12},  // any depth but 8 is 24-bit
        // a negative background keeps index 0, so index i is colour i
        {"a.bmp", 3, 7, -1, 8, 10, true, 1, 98, 4, 4},
        {"a.bmp", 4, 7, 1, 8, 255, true, 1, 1078, 4, 4},
        {"pic.tif", 5, 7, 0, 8, 10, false, 1, 0, 8, 5},
        {"pic.tif", 3, 7, 0, 24, 0, false, 4, 0, 12, 12},
        {"pic.TIFF", 1, 7, 0, 24, 0, false, 4, 0, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.name << " nx " << c.nx << " bits " << c.bits << " bg " << c.background);
        ImageLayout layout;
        ASSERT_EQ(BMP_LAYOUT(c.name, c.nx, c.ny, c.background, c.bits, c.ncol, layout), kImageOk);
        EXPECT_EQ(layout.is_bmp, c.is_bmp);
        EXPECT_EQ(layout.bpp, c.bpp);
        EXPECT_EQ(layout.header_size, c.header);
        EXPECT_EQ(layout.row_bytes, c.row_bytes);
        // The product is formed in 64 bits so that the expectation itself cannot overflow.
        EXPECT_EQ(layout.image_bytes, int64_t{c.row_bytes} * c.ny);
        EXPECT_EQ(layout.stored_row_bytes, c.stored);
    }
}

TEST(ImageWriter, KindFollowsTheExtensionCaseSensitively) {
    // Only .tif, .TIF, .tiff and .TIFF mean TIFF; a mixed-case ending falls through to BMP.
    // Trailing blanks and a trailing NUL are cut off before the length is judged, so "abc " counts
    // as three characters, while five, as in "a.tif", are enough. The s suffix is needed to keep
    // the NUL in the string, since a plain literal would end there.
    const std::vector<std::pair<std::string, int32_t>> cases = {
        // 1: TIFF, 0: BMP, -1: refused
        {"a.tif", 1}, {"a.TIF", 1}, {"ab.TIFF", 1}, {"ab.tiff", 1}, {"a.Tif", 0}, {"a.bmp", 0}, {"a.tmp", 0},
        {"x/y.tif   ", 1}, {"a.tif\0"s, 1}, {"abcd", -1}, {"abc ", -1}, {"", -1}, {"a.tiF", 0},
    };
    for (const auto& [name, kind] : cases) {
        SCOPED_TRACE(::testing::Message() << "name '" << name << "' of " << name.size());
        ImageLayout layout;
        // Size and depth are valid here, so only the name can cause a refusal.
        const int32_t status = BMP_LAYOUT(name, 4, 4, 0, 24, 0, layout);
        if (kind < 0) {
            EXPECT_EQ(status, kImageNameTooShort);
        } else {
            ASSERT_EQ(status, kImageOk);
            EXPECT_EQ(layout.is_bmp, kind == 0);
        }
    }
}

TEST(ImageWriter, LayoutRefusesPicturesItCannotDescribe) {
    struct Case {
        int32_t nx, ny, bits, ncol;
        int32_t status;
    };
    // 70000 * 70000 is 4.9e9 pixels, which exceeds 2^32 even before the bytes per pixel are
    // counted and would also overflow 32-bit arithmetic. The colour count is limited to 1 to 255
    // for 8-bit pictures, because index 0 takes one of the 256 entries.
    const std::vector<Case> cases = {
        {0, 5, 24, 0, kImageBadSize},
        {5, 0, 24, 0, kImageBadSize},
        {-3, 5, 8, 10, kImageBadSize},
        {70000, 70000, 24, 0, kImageBadSize},  // beyond the 4 GiB a BMP can address
        {5, 5, 8, 0, kImageBadColourCount},
        {5, 5, 8, 256, kImageBadColourCount},  // with index 0 that would be 257 entries
        {5, 5, 8, 255, kImageOk},
    };
    // The same limits hold for both kinds, including the size limit that comes from BMP.
    for (const std::string name : {"big.bmp", "big.tif"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << name << " " << c.nx << "x" << c.ny << " bits " << c.bits << " ncol " << c.ncol);
            ImageLayout layout;
            EXPECT_EQ(BMP_LAYOUT(name, c.nx, c.ny, 0, c.bits, c.ncol, layout), c.status);
        }
    }
}

// Builds the format directly, without the file name and layout step, so that the header functions
// can be tested alone. Its position and cell sizes are those of write_pattern, which lets
// FilesHoldHeaderAndRowsExactly compare its header with a written file.
PictureFormat format_of(bool is_bmp, int32_t nx, int32_t ny, int32_t background, int32_t bits, int32_t epsg) {
    const std::vector<int32_t> colours = table_colours();
    PictureFormat f;
    f.is_bmp = is_bmp;
    f.nx = nx;
    f.ny = ny;
    // The format has no depth set here: an empty palette is what makes the picture 24-bit, and a
    // filled one makes it 8-bit.
    if (bits == kPaletteBits) f.palette = bitmap_palette(background, kColourCount, colours.data());
    f.geo = {kWest, kNorth, kDx, kDy, epsg};
    return f;
}

TEST(ImageWriter, BmpHeaderFieldsAndPalette) {
    for (int32_t background : {0, 1, -1, 7}) {
        SCOPED_TRACE(::testing::Message() << "background " << background);
        std::vector<uint8_t> h;
        ASSERT_EQ(bmp_header_bytes(format_of(true, 3, 6, background, 8, 0), h), kImageOk);
        ASSERT_EQ(h.size(), 98u);
        EXPECT_EQ(h[0], 'B');
        EXPECT_EQ(h[1], 'M');
        // File size: a 98-byte header and six rows of 3 pixels, each padded to 4 bytes, make 122.
        EXPECT_EQ(le32(h, 2), 98u + 4u * 6u);
        EXPECT_EQ(le32(h, 6), 0u);
        // Offset of the pixel data, which start right after the palette.
        EXPECT_EQ(le32(h, 10), 98u);
        EXPECT_EQ(le32(h, 14), 40u);
        EXPECT_EQ(le32(h, 18), 3u);
        EXPECT_EQ(le32(h, 22), 6u);
        EXPECT_EQ(le16(h, 26), 1u);
        EXPECT_EQ(le16(h, 28), 8u);
        EXPECT_EQ(le32(h, 30), 0u);
        // The image size field may stay 0 because the picture is uncompressed, as the 0 in the
        // compression field before it says.
        EXPECT_EQ(le32(h, 34), 0u);
        EXPECT_EQ(le32(h, 38), 4096u);
        EXPECT_EQ(le32(h, 42), 4096u);
        // Colours used and colours important: ten colours and the background.
        EXPECT_EQ(le32(h, 46), 11u);
        EXPECT_EQ(le32(h, 50), 11u);
        // Of the backgrounds tried, only 1 makes entry 0 black; 0, -1 and 7 all make it white.
        const uint8_t ground = background == 1 ? 0 : 255;
        // The multiplication copies the byte into blue, green and red and leaves the fourth byte
        // 0, so white reads as 0x00FFFFFF.
        EXPECT_EQ(le32(h, 54), ground * 0x010101u);
        for (int32_t i = 1; i <= kColourCount; ++i) {
            const Pixel c = table_colour(i);
            const size_t at = 54 + 4 * i;
            // BMP palette entries are stored as blue, green, red and a zero byte, so the
            // components are read back in reverse.
            EXPECT_EQ(Pixel({h[at + 2], h[at + 1], h[at]}), c) << "entry " << i;
            EXPECT_EQ(h[at + 3], 0) << "entry " << i;
        }
    }
    std::vector<uint8_t> h;
    ASSERT_EQ(bmp_header_bytes(format_of(true, 3, 6, 0, 24, 0), h), kImageOk);
    ASSERT_EQ(h.size(), 54u);
    // Three pixels of 3 bytes are padded from 9 to 12, and there is no palette, so the file has 54
    // + 72 = 126 bytes.
    EXPECT_EQ(le32(h, 2), 54u + 12u * 6u);
    EXPECT_EQ(le16(h, 28), 24u);
    EXPECT_EQ(le32(h, 46), 0u);
    EXPECT_EQ(le32(h, 50), 0u);
}

TEST(ImageWriter, TiffBlocksFollowTheDirectoryAtFixedPositions) {
    const int32_t ny = 7;
    {
        // 24-bit, no EPSG: 13 tags, ExtraSamples marking the fourth sample as
        // unassociated alpha, the BitsPerSample block at 170, the strip sizes
        // at 178, the pixels after 8 NY + 72 more bytes.
        std::vector<uint8_t> h;
        ASSERT_EQ(tiff_header_bytes(format_of(false, 5, ny, 0, 24, 0), h), kImageOk);
        EXPECT_EQ(std::string(h.begin(), h.begin() + 2), "II");
        EXPECT_EQ(le16(h, 2), 42u);
        EXPECT_EQ(le32(h, 4), 8u);
        const auto entries = tiff_entries(h);
        ASSERT_EQ(entries.size(), 13u);
        // The offset of the next directory; 0 ends the chain. It sits at 166, right behind 13
        // entries, which is why the first data block starts at 170.
        EXPECT_EQ(le32(h, 8 + 2 + 12 * 13), 0u);
        // TIFF requires directory entries in ascending tag order, so the order is checked and not
        // just the presence of each tag.
        const std::vector<uint32_t> tags = {256, 257, 258, 259, 262, 273, 277, 278, 279, 284, 338, 33550, 33922};
        for (size_t i = 0; i < tags.size(); ++i) EXPECT_EQ(entries[i].tag, tags[i]);
        EXPECT_EQ(entry_of(entries, 338).type, 3u);
        EXPECT_EQ(entry_of(entries, 338).count, 1u);
        EXPECT_EQ(entry_of(entries, 338).value, 2u);
        // Four 16-bit values take 8 bytes and do not fit in the entry, so it holds the block's
        // offset. The palette picture below has a single sample, and its entry holds the 8 itself.
        EXPECT_EQ(entry_of(entries, 258).value, 170u);
        EXPECT_EQ(entry_of(entries, 258).count, 4u);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(le16(h, 170 + 2 * i), 8u);
        EXPECT_EQ(entry_of(entries, 262).value, 2u);
        EXPECT_EQ(entry_of(entries, 277).value, 4u);
        EXPECT_EQ(entry_of(entries, 279).value, 178u);
        // The strip offsets follow the strip sizes, each being one 4-byte number per row.
        EXPECT_EQ(entry_of(entries, 273).value, 178u + 4u * ny);
        // For seven rows this is 178 + 56 + 72 = 306. The 72 bytes are nine doubles: three of
        // pixel scale and six of tie point.
        const uint32_t pixels = 178 + 8 * ny + 72;
        EXPECT_EQ(h.size(), pixels);
        // Each row is a strip of its own, 5 pixels of 4 bytes, so strip r starts at 306 + 20 r.
        // These offsets count from the start of the file, so a block added to the header moves all
        // of them.
        for (int32_t r = 0; r < ny; ++r) {
            EXPECT_EQ(le32(h, 178 + 4 * r), 20u);
            EXPECT_EQ(le32(h, 178 + 4 * ny + 4 * r), pixels + 20u * r);
        }
        // Pixel scale first, then the tie point 24 bytes later, behind the scale's three doubles.
        EXPECT_EQ(entry_of(entries, 33550).value, 178u + 8u * ny);
        EXPECT_EQ(entry_of(entries, 33922).value, 178u + 8u * ny + 24u);
    }
    {
        // 8-bit with EPSG 32755: 14 tags (no ExtraSamples), the colour map at
        // 182, the key block last, ending with the code.
        std::vector<uint8_t> h;
        ASSERT_EQ(tiff_header_bytes(format_of(false, 5, ny, 0, 8, kEpsgUtm55S), h), kImageOk);
        const auto entries = tiff_entries(h);
        // ExtraSamples drops out while the colour map and the key directory come in: 13 - 1 + 2 =
        // 14. One more entry moves the first block 12 bytes on, from 170 to 182.
        ASSERT_EQ(entries.size(), 14u);
        EXPECT_EQ(entries.back().tag, 34735u);
        for (const Entry& e : entries) EXPECT_NE(e.tag, 338u);
        EXPECT_EQ(entry_of(entries, 320).value, 182u);
        // 256 reds, 256 greens and 256 blues of 16 bits each, 1536 bytes in all, so the strip
        // sizes start at 1718.
        EXPECT_EQ(entry_of(entries, 320).count, 768u);
        EXPECT_EQ(entry_of(entries, 258).value, 8u);
        EXPECT_EQ(entry_of(entries, 262).value, 3u);
        EXPECT_EQ(entry_of(entries, 279).value, 182u + 1536u);
        // TIFF rows are stored without padding, so a strip has 5 bytes although the row buffer
        // takes 8.
        for (int32_t r = 0; r < ny; ++r) EXPECT_EQ(le32(h, 182 + 1536 + 4 * r), 5u) << "strip " << r;
        const uint32_t keys = entry_of(entries, 34735).value;
        EXPECT_EQ(h.size(), keys + 32u);
        // The first four numbers are the key directory's version, revision, minor revision and key
        // count. Each key then has its id, a location of 0 meaning that the value is stored in
        // place, a count of 1, and the value: projected model, pixel-is-area raster and the EPSG
        // code.
        const std::vector<uint32_t> expected_keys = {1, 1, 0, 3, 1024, 0, 1, 1, 1025, 0, 1, 1, 3072, 0, 1, 32755};
        for (size_t i = 0; i < expected_keys.size(); ++i) EXPECT_EQ(le16(h, keys + 2 * i), expected_keys[i]);
    }
}

TEST(ImageWriter, TiffColourMapScalesComponentsAndFillsWithWhite) {
    for (int32_t background : {0, 1, -1}) {
        std::vector<uint8_t> h;
        ASSERT_EQ(tiff_header_bytes(format_of(false, 2, 2, background, 8, 0), h), kImageOk);
        // Start of the colour map with 13 entries: 8 bytes of file header, 2 of entry count, 156
        // of entries and 4 of next-directory offset make 170. Greens start 512 bytes later and
        // blues 1024, as the map is stored by component and not by colour.
        const size_t map = 14 + 12 * 13;
        const uint32_t ground = background == 1 ? 0 : 65535;
        EXPECT_EQ(le16(h, map), ground);
        EXPECT_EQ(le16(h, map + 512), ground);
        EXPECT_EQ(le16(h, map + 1024), ground);
        for (int32_t i = 1; i <= kColourCount; ++i) {
            const Pixel c = table_colour(i);
            // Multiplying by 257 stretches 0 to 255 exactly onto 0 to 65535, as 255 * 257 = 65535.
            EXPECT_EQ(le16(h, map + 2 * i), c.r * 257u);
            EXPECT_EQ(le16(h, map + 512 + 2 * i), c.g * 257u);
            EXPECT_EQ(le16(h, map + 1024 + 2 * i), c.b * 257u);
        }
        // A TIFF colour map has all 256 entries whatever the colour count, so the ones past the
        // last colour are filled with white.
        for (int32_t i = kColourCount + 1; i < 256; ++i) {
            EXPECT_EQ(le16(h, map + 2 * i), 65535u);
            EXPECT_EQ(le16(h, map + 1024 + 2 * i), 65535u);
        }
    }
}

TEST(ImageWriter, OneRowTiffKeepsItsStripInTheEntries) {
    // With one strip the position and size fit in the entries themselves, and
    // TIFF readers take them from there.
    std::vector<uint8_t> h;
    ASSERT_EQ(tiff_header_bytes(format_of(false, 5, 1, 0, 8, 0), h), kImageOk);
    const auto entries = tiff_entries(h);
    // The header ends where the pixels start, so its length is the offset of the only strip.
    EXPECT_EQ(entry_of(entries, 273).value, h.size());
    EXPECT_EQ(entry_of(entries, 279).value, 5u);
}

TEST(ImageWriter, WideTiffTakesLongSizes) {
    std::vector<uint8_t> h;
    ASSERT_EQ(tiff_header_bytes(format_of(false, 70000, 2, 0, 8, 0), h), kImageOk);
    const auto entries = tiff_entries(h);
    // 70000 does not fit the 16-bit type 3, so the width is stored as the 32-bit type 4, while the
    // height of 2 keeps the short type.
    EXPECT_EQ(entry_of(entries, 256).type, 4u);
    EXPECT_EQ(entry_of(entries, 256).value, 70000u);
    EXPECT_EQ(entry_of(entries, 257).type, 3u);
}

// A renderer's georeference comes from the grid's real header: R(1) the
// west node, R(4) the north node, R(5) and R(6) the cell sizes.
TEST(ImageWriter, GeoReferenceFromTheGridHeader) {
    // The R numbers count from 1, so R(4) is element 3 of this array. The four corner values
    // differ, so that reading a neighbouring slot cannot give the right answer.
    const double rhdr[8] = {1000, 1090, 2000, 2180, 10, 20, -1e32, 7};
    const imaging::GeoReference geo = imaging::GeoReference::from_grid(rhdr, 28355);
    EXPECT_EQ(geo.x_west, 1000);
    EXPECT_EQ(geo.y_north, 2180);
    EXPECT_EQ(geo.dx, 10);
    EXPECT_EQ(geo.dy, 20);
    EXPECT_EQ(geo.epsg, 28355);
}

TEST(ImageWriter, EpsgBeyondTheGeoKeyIsRefused) {
    std::vector<uint8_t> h;
    // A GeoKey value is a 16-bit number, so codes above 65535 cannot be stored; cutting 70000 down
    // would name a different code, 4464.
    EXPECT_EQ(tiff_header_bytes(format_of(false, 2, 2, 0, 24, 70000), h), kImageBadEpsg);
    testsupport::TempDir dir;
    const std::vector<int32_t> colours = table_colours();
    ImageWriter writer;
    EXPECT_EQ(writer.open(dir.file("x.tif"), 2, 2, 0, 24, 0, colours.data(), {0, 0, 1, 1, 70000}), kImageBadEpsg);
    // The refusal comes before anything appears under the target name.
    EXPECT_FALSE(std::filesystem::exists(dir.file("x.tif")));
}

TEST_F(WrittenPictures, FilesHoldHeaderAndRowsExactly) {
    for (const PictureCase& c : picture_cases()) {
        SCOPED_TRACE(c.name());
        ImageLayout layout;
        ASSERT_EQ(BMP_LAYOUT(c.name(), c.nx, c.ny, 0, c.bits, kColourCount, layout), kImageOk);
        std::vector<uint8_t> header;
        const PictureFormat f = format_of(!c.tiff(), c.nx, c.ny, 0, c.bits, c.epsg);
        ASSERT_EQ(c.tiff() ? tiff_header_bytes(f, header) : bmp_header_bytes(f, header), kImageOk);
        const std::string bytes = testsupport::TempDir::read(path(c));
        // This size check also guards the byte indexing in the padding loop below.
        ASSERT_EQ(bytes.size(), header.size() + static_cast<size_t>(layout.stored_row_bytes) * c.ny);
        EXPECT_EQ(bytes.substr(0, header.size()), std::string(header.begin(), header.end()));
        // BMP rows end in zero padding, whatever the caller's buffer held there.
        const size_t pixel_bytes = static_cast<size_t>(layout.bpp) * c.nx;
        // For TIFFs the stored row is exactly the pixel bytes, so the inner loop has nothing to
        // visit. In an 8-bit BMP of width 3 it checks byte 3 of each row, where write_pattern left
        // 0xAB.
        for (int32_t r = 0; r < c.ny; ++r)
            for (size_t p = pixel_bytes; p < static_cast<size_t>(layout.stored_row_bytes); ++p)
                EXPECT_EQ(bytes[header.size() + r * layout.stored_row_bytes + p], 0) << "row " << r;
    }
}

TEST_F(WrittenPictures, ImageMagickReadsEveryPixelInItsPlace) {
    if (!have("/usr/bin/convert") || !have("/usr/bin/identify")) FAIL() << "ImageMagick not installed";
    for (const PictureCase& c : picture_cases()) {
        SCOPED_TRACE(c.name());
        const auto size = oracle::run("identify -format '%w %h' '" + path(c) + "' 2>/dev/null");
        ASSERT_TRUE(size);
        EXPECT_EQ(*size, std::to_string(c.nx) + " " + std::to_string(c.ny));
        const auto rows = magick_pixels(path(c), c.nx, c.ny);
        ASSERT_EQ(rows.size(), static_cast<size_t>(c.ny));
        // y counts from the top as ImageMagick does, while the pattern counts rows from 1 at the
        // bottom: with three rows, y = 0 is row 3 and y = 2 is row 1.
        for (int32_t y = 0; y < c.ny; ++y)
            for (int32_t x = 0; x < c.nx; ++x)
                EXPECT_EQ(rows[y][x], expected_pixel(c.palette(), x, c.ny - y)) << "x " << x << " y " << y;
    }
}

TEST_F(WrittenPictures, TiffinfoReadsEveryTiff) {
    ASSERT_TRUE(have("/usr/bin/tiffinfo") && have("/usr/bin/gdalinfo")) << "tiffinfo or gdalinfo not installed";
    for (const PictureCase& c : picture_cases()) {
        if (!c.tiff()) continue;
        SCOPED_TRACE(c.name());
        // -D reads every strip's data as well.
        const auto output = oracle::run("tiffinfo -D '" + path(c) + "' 2>&1");
        ASSERT_TRUE(output) << "tiffinfo failed";
        // The command merges the error stream into its output, so messages printed there are
        // searched too.
        EXPECT_EQ(output->find("Error"), std::string::npos) << *output;
        EXPECT_NE(output->find("Image Width: " + std::to_string(c.nx) + " Image Length: " + std::to_string(c.ny)),
                  std::string::npos) << *output;
        EXPECT_NE(output->find(c.palette() ? "Samples/Pixel: 1" : "Samples/Pixel: 4"), std::string::npos);
        EXPECT_NE(output->find(c.palette() ? "palette color" : "RGB color"), std::string::npos);
        // Neither tiffinfo nor GDAL complains (tiffinfo's notes on the GeoTIFF tags aside).
        const auto complaints = image_oracle::tiff_reader_complaints(path(c));
        ASSERT_TRUE(complaints) << "gdalinfo or tiffinfo fails";
        EXPECT_EQ(*complaints, std::vector<std::string>{});
    }
}

TEST_F(WrittenPictures, GdalReadsSizeBandsAndGeoreferencing) {
    if (!have("/usr/bin/gdalinfo") || !have(oracle::kPython)) FAIL() << "gdalinfo or python3 not installed";
    for (const PictureCase& c : picture_cases()) {
        SCOPED_TRACE(c.name());
        const auto summary = gdal_summary(path(c));
        ASSERT_TRUE(summary) << "gdalinfo failed";
        // Colour TIFFs have alpha as a fourth band; colour BMPs have none.
        const int bands = c.palette() ? 1 : (c.tiff() ? 4 : 3);
        std::ostringstream expected;
        expected << c.nx << ' ' << c.ny << ' ' << bands << ' ';
        // GDAL's geotransform starts at the outer corner of the top-left pixel, half a cell from
        // the node: 500000 - 10 / 2 = 499995 and 7000000 + 20 / 2 = 7000010. The row step is
        // negative because rows run southwards.
        if (c.tiff()) {
            // The centre of the top-left pixel is the north-western node.
            expected << "499995.000 10.000 0.000 7000010.000 0.000 -20.000 " << (c.epsg > 0 ? c.epsg : 0);
        } else {
            expected << "none 0";
        }
        EXPECT_EQ(*summary, expected.str() + "\n");
    }
}

TEST_F(WrittenPictures, ListgeoReadsTheGeoTiffTagsAndKeys) {
    if (!have("/usr/bin/listgeo")) FAIL() << "listgeo (geotiff-bin) not installed";
    for (const PictureCase& c : picture_cases()) {
        if (!c.tiff()) continue;
        SCOPED_TRACE(c.name());
        const auto output = oracle::run("listgeo '" + path(c) + "' 2>&1");
        ASSERT_TRUE(output) << "listgeo failed";
        EXPECT_NE(output->find("ModelTiepointTag (2,3):"), std::string::npos) << *output;
        // The tie point names the node itself, not the picture's corner. The match depends on
        // listgeo's exact column spacing.
        EXPECT_NE(output->find("500000            7000000"), std::string::npos) << *output;
        EXPECT_NE(output->find("ModelPixelScaleTag (1,3):"), std::string::npos) << *output;
        if (c.epsg > 0) {
            EXPECT_NE(output->find("GTModelTypeGeoKey (Short,1): ModelTypeProjected"), std::string::npos) << *output;
            EXPECT_NE(output->find("GTRasterTypeGeoKey (Short,1): RasterPixelIsArea"), std::string::npos) << *output;
            EXPECT_NE(output->find("PCS = 32755"), std::string::npos) << *output;
        } else {
            EXPECT_EQ(output->find("ProjectedCSTypeGeoKey"), std::string::npos) << *output;
        }
    }
}

TEST(ImageWriter, WideTiffIsReadByTiffinfoAndGdal) {
    if (!have("/usr/bin/tiffinfo") || !have("/usr/bin/gdalinfo") || !have(oracle::kPython))
        FAIL() << "tiffinfo, gdalinfo or python3 not installed";
    testsupport::TempDir dir;
    const PictureCase c{".tif", 8, 70000, 2, kEpsgUtm55S};
    ASSERT_EQ(write_pattern(dir.file(c.name()), c), kImageOk);
    const auto info = oracle::run("tiffinfo '" + dir.file(c.name()) + "' 2>&1");
    ASSERT_TRUE(info);
    EXPECT_NE(info->find("Image Width: 70000 Image Length: 2"), std::string::npos) << *info;
    const auto summary = gdal_summary(dir.file(c.name()));
    ASSERT_TRUE(summary);
    // Only width, height and band count are compared; the ten characters end just before the
    // georeferencing.
    EXPECT_EQ(summary->substr(0, 10), "70000 2 1 ");
}

TEST(ImageWriter, ExplicitPaletteWithoutBackgroundEntry) {
    testsupport::TempDir dir;
    PictureFormat f;
    f.is_bmp = true;
    f.nx = 2;
    f.ny = 2;
    // A palette given directly is used as it stands, with no background put in front: index 0 is
    // the first colour here, so the header grows by 3 * 4 = 12 bytes.
    f.palette = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
    ImageWriter writer;
    ASSERT_EQ(writer.open(dir.file("three.bmp"), f), kImageOk);
    EXPECT_EQ(writer.layout().header_size, 54 + 12);
    // Two bytes for two pixels are accepted although the stored BMP row has four; the caller need
    // not supply padding.
    const std::vector<uint8_t> row = {2, 0};
    ASSERT_EQ(writer.write_row(row), kImageOk);
    ASSERT_EQ(writer.write_row(row), kImageOk);
    ASSERT_EQ(writer.finish(), kImageOk);
    if (!have("/usr/bin/convert")) FAIL() << "ImageMagick not installed";
    const auto rows = magick_pixels(dir.file("three.bmp"), 2, 2);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], Pixel({70, 80, 90}));
    EXPECT_EQ(rows[1][1], Pixel({10, 20, 30}));
}

// The files in a folder.
std::vector<std::string> folder_files(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    // The order of a directory listing is unspecified, so comparing the result with a list only
    // works for folders with at most one file, as here.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    return names;
}

TEST(ImageWriter, UnfinishedOrFailedPicturesLeaveTheOldFileAlone) {
    testsupport::TempDir dir;
    const std::string target = dir.write("old.bmp", "a good file");
    const std::vector<int32_t> colours = table_colours();
    // Longer than any row here needs: three colour pixels are 9 bytes, 12 with padding. Surplus
    // bytes are accepted, while too few are not.
    const std::vector<uint8_t> row(16, 1);
    {
        // finish() before the last row
        ImageWriter writer;
        ASSERT_EQ(writer.open(target, 3, 3, 0, 24, 0, colours.data(), {}), kImageOk);
        ASSERT_EQ(writer.write_row(row), kImageOk);
        // One of three rows is written, so finish() refuses. The failure sticks, and the next
        // write_row() gives the same status instead of carrying on.
        EXPECT_EQ(writer.finish(), kImageIncomplete);
        EXPECT_EQ(writer.write_row(row), kImageIncomplete);
    }
    {
        // dropped without finish()
        ImageWriter writer;
        ASSERT_EQ(writer.open(target, 3, 1, 0, 24, 0, colours.data(), {}), kImageOk);
        ASSERT_EQ(writer.write_row(row), kImageOk);
    }
    {
        // a row shorter than the picture's pixels, then nothing more is taken
        ImageWriter writer;
        ASSERT_EQ(writer.open(target, 3, 2, 0, 24, 0, colours.data(), {}), kImageOk);
        // Eight bytes are one short of the 9 that three colour pixels need.
        EXPECT_EQ(writer.write_row(std::span<const uint8_t>(row.data(), 8)), kImageBadRow);
        EXPECT_EQ(writer.write_row(row), kImageBadRow);
        EXPECT_EQ(writer.finish(), kImageBadRow);
    }
    {
        // a row beyond the last
        ImageWriter writer;
        ASSERT_EQ(writer.open(target, 3, 1, 0, 24, 0, colours.data(), {}), kImageOk);
        ASSERT_EQ(writer.write_row(row), kImageOk);
        EXPECT_EQ(writer.write_row(row), kImageBadRow);
        EXPECT_EQ(writer.finish(), kImageBadRow);
    }
    // Checked after the blocks have ended, so that the writers are already destroyed. The old
    // content must be intact and no working file may remain beside it.
    EXPECT_EQ(testsupport::TempDir::read(target), "a good file");
    EXPECT_EQ(folder_files(dir.path()), std::vector<std::string>{"old.bmp"});
    {
        // the same picture finished replaces it
        ImageWriter writer;
        ASSERT_EQ(writer.open(target, 3, 1, 0, 24, 0, colours.data(), {}), kImageOk);
        ASSERT_EQ(writer.write_row(row), kImageOk);
        ASSERT_EQ(writer.finish(), kImageOk);
    }
    // One row of 9 bytes padded to 12 behind a 54-byte header, so the new picture has taken the
    // place of the old text.
    EXPECT_EQ(testsupport::TempDir::read(target).size(), 54u + 12u);
    EXPECT_EQ(folder_files(dir.path()), std::vector<std::string>{"old.bmp"});
}

TEST(ImageWriter, OpenReportsWhatItCannotDo) {
    testsupport::TempDir dir;
    const std::vector<int32_t> colours = table_colours();
    struct Case {
        std::string name;
        int32_t nx, bits, ncol;
        int32_t status;
    };
    const std::vector<Case> cases = {
        {"a.bm", 2, 24, 0, kImageNameTooShort},
        {dir.file("none/a.bmp"), 2, 24, 0, kImageWriteFailed},
        {dir.file("a.bmp"), 0, 24, 0, kImageBadSize},
        {dir.file("a.tif"), 2, 8, 0, kImageBadColourCount},
        {dir.path().string(), 2, 24, 0, kImageWriteFailed},  // a folder is no output file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageWriter writer;
        EXPECT_EQ(writer.open(c.name, c.nx, 2, 0, c.bits, c.ncol, colours.data(), {}), c.status);
        // The writer keeps the status of the failed open(), and write_row() returns it again, so a
        // caller that checks only later still learns the first cause.
        EXPECT_EQ(writer.status(), c.status);
        EXPECT_EQ(writer.write_row(std::vector<uint8_t>(16, 0)), c.status);
    }
    EXPECT_TRUE(folder_files(dir.path()).empty());
}

TEST(ImageWriter, RowsComeInTheFileOrder) {
    testsupport::TempDir dir;
    const std::vector<int32_t> colours = table_colours();
    for (const std::string name : {"r.bmp", "r.tif"}) {
        ImageWriter writer;
        ASSERT_EQ(writer.open(dir.file(name), 2, 3, 0, 24, 0, colours.data(), {}), kImageOk);
        std::vector<int32_t> order;
        while (writer.rows_written() < 3) {
            order.push_back(writer.next_row());
            // Without an argument, write_row() stores the writer's own row buffer. next_row() is
            // asked first because the write moves on to the following row.
            ASSERT_EQ(writer.write_row(), kImageOk);
        }
        // Row 1 is the southern one: a BMP is stored from the bottom up and a TIFF from the top
        // down. Renderers must therefore take the row number from next_row() and not count by
        // themselves.
        EXPECT_EQ(order, (name == "r.bmp" ? std::vector<int32_t>{1, 2, 3} : std::vector<int32_t>{3, 2, 1})) << name;
        EXPECT_EQ(writer.finish(), kImageOk);
    }
}

} // namespace
