// PCIDSK header reader: databases written by GDAL's PCIDSK driver compared with
// gdalinfo (with the first value read where the header says the image data
// start), hand-built databases with a polynomial georeferencing segment, and
// broken or truncated databases with their statuses.
#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "HeaderReaderTesting.h"
#include "numlib/gridfile/GRDRDH.h"
#include "numlib/gridfile/PcidskHeader.h"

namespace {

using namespace gridfile;
using header_test::PresetRecords;

// Block numbers in the file count from 1, so block n begins at byte offset (n - 1) * 512: block 4
// begins at offset 1536, which is byte 1537 in the 1-based positions used below.
constexpr size_t kBlock = 512;

// A hand-built database: header block, channel headers, one block of segment
// pointers, an 8-block georeferencing segment, then the image data.
struct PcidskFixture {
    // The defaults describe a database that reads with status 0. The builder takes the layout from
    // channels, pixels, lines, the interleaving and the value sizes; the override fields change
    // only what the file states about itself, so a test can make a header disagree with the bytes
    // behind it.
    std::string interleaving = "BAND";
    int channels = 1;
    int pixels = 4;
    int lines = 3;
    std::string channel_count_text;  // overrides the channel count field when set
    std::string pixel_size = "25.0";
    std::string pixel_size_y;                // overrides the line size field when set
    // Without channel headers their blocks are left out altogether, so the pointer block, the
    // segment and the image data all move forward by two blocks a channel.
    bool channel_headers = true;
    // Clearing this blanks only the two header fields that locate the pointers. The pointer block
    // and the segment stay in the file, so the image data start at the same block either way.
    bool segment_pointers = true;
    // Counted from 0. One block holds 512 / 32 = 16 pointers, so 15 is the highest entry that
    // fits; a higher one would be written over the segment that follows.
    int georeference_entry = 0;              // entry of the georeferencing pointer
    std::string segment_kind = "L150";
    std::string georeference_kind = "POLYNOMIAL";
    std::string georeference_units = "PIXEL";
    // Terms of X = x1 + x2 * pixel and Y = y1 + y3 * line, measured from the corner of the first
    // pixel. y3 is negative because lines run from north to south.
    double x1 = 500000.0, x2 = 25.0, y1 = 7000000.0, y3 = -25.0;
    std::string first_x_coefficient;         // overrides X1's text when set
    int image_start_shift = 0;               // added to the true image data start block
    std::optional<long long> segment_start_override;   // replace the georeferencing pointer's start
    std::optional<long long> segment_blocks_override;  // and its size
    long long pointer_blocks = 1;            // blocks of segment pointers the header states
    std::string channel_type = "32R";        // data type in every channel header
    int value_bytes = 4;                     // bytes of one value of that type
    int pixel_bytes = 0;                     // bytes of one pixel over all channels, when not channels x value_bytes
    std::string type_counts;                 // overrides the type counts at 465-492 when set
    char number_padding = ' ';               // header numbers: ' ' right-aligned, 'L' left, '0' zero-filled
    std::vector<std::pair<size_t, std::string>> patches;  // texts written last, at 1-based positions
};

// Writes one fixed-width field at a 1-based position. Longer text is cut to the width and shorter
// text is padded with blanks, so whatever stood in the field before is fully replaced. A field
// past the end makes the buffer grow, with blanks in any gap.
void put(std::vector<char>& bytes, size_t position, const std::string& text, size_t width, bool right = false) {
    if (bytes.size() < position - 1 + width) bytes.resize(position - 1 + width, ' ');
    std::string field = text.substr(0, width);
    field = right ? std::string(width - field.size(), ' ') + field : field + std::string(width - field.size(), ' ');
    std::memcpy(bytes.data() + position - 1, field.data(), width);
}
// The value's digits must fit the width: the zero-filled branch subtracts their count from it
// without a check, and the other branches would cut off the last digits.
void put_number(std::vector<char>& bytes, size_t position, long long value, size_t width, char padding = ' ') {
    const std::string text = std::to_string(value);
    if (padding == 'L')
        put(bytes, position, text, width);
    else if (padding == '0')
        put(bytes, position, std::string(width - text.size(), '0') + text, width);
    else
        put(bytes, position, text, width, true);
}
// The result is exactly 26 characters, the width of a coefficient field: 500000 gives 24
// characters, 5.000000000000000000E+05, with two blanks before them. A minus sign takes one of
// those blanks.
std::string coefficient(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%26.18E", value);
    return text;
}

// For the default fixture the header is block 1, the channel header blocks 2 and 3, the pointers
// block 4, the segment blocks 5 to 12 and the image data block 13. Tests that patch fixed
// positions in the pointers or the segment rely on this one-channel layout.
std::string build_pcidsk(const PcidskFixture& s) {
    const int header_blocks = s.channel_headers ? 2 * s.channels : 0;
    const int channel_start = s.channel_headers ? 2 : 0;
    const int pointer_start = 2 + header_blocks;
    const int segment_start = pointer_start + 1;
    const int segment_blocks = 8;
    const int image_start = segment_start + segment_blocks;
    // Pixel-interleaved lines fill whole blocks.
    const size_t line_bytes =
        static_cast<size_t>(s.pixels) * (s.pixel_bytes > 0 ? s.pixel_bytes : s.channels * s.value_bytes);
    // With 4 pixels of 4 bytes a line has 16 bytes. Interleaved by pixel, each of the 3 lines is
    // rounded up to 512 bytes, 1536 in all; otherwise the lines are packed into 48 bytes. Only the
    // exact text PIXEL is padded, so near matches such as PIXELS are laid out like BAND.
    const size_t image_bytes =
        s.lines * (s.interleaving == "PIXEL" ? (line_bytes + kBlock - 1) / kBlock * kBlock : line_bytes);
    const size_t total_blocks = image_start - 1 + (image_bytes + kBlock - 1) / kBlock;
    // Everything starts as blanks, so a field that is not written reads as a blank field and not
    // as zero bytes. The image data stay blank too; the tests on built files check sizes and
    // positions, not values.
    std::vector<char> b(total_blocks * kBlock, ' ');

    put(b, 1, "PCIDSK  ", 8);
    put_number(b, 17, static_cast<long long>(total_blocks), 16);
    // The padding applies only to numbers of the header block. The total block count above and the
    // numbers in the segment pointers and the segment stay right-aligned.
    const char pad = s.number_padding;
    // The shift changes the stated start block only; the data stay where the layout put them.
    put_number(b, 305, image_start + s.image_start_shift, 16, pad);
    put_number(b, 321, static_cast<long long>((image_bytes + kBlock - 1) / kBlock), 16, pad);
    if (s.channel_headers) {
        put_number(b, 337, channel_start, 16, pad);
        put_number(b, 353, header_blocks, 8, pad);
    }
    put(b, 361, s.interleaving, 8);
    if (s.channel_count_text.empty())
        put_number(b, 377, s.channels, 8, pad);
    else
        put(b, 377, s.channel_count_text, 8, true);
    put_number(b, 385, s.pixels, 8, pad);
    put_number(b, 393, s.lines, 8, pad);
    put(b, 401, "METRE", 8);
    // Seven counts of four characters each, 28 in all. By default every channel is counted in the
    // fourth, 32R: one channel gives 0, 0, 0, 1 and the last three counts stay blank. This default
    // does not follow channel_type.
    put(b, 465,
        s.type_counts.empty()
            ? "   0   0   0" + std::string(4 - std::to_string(s.channels).size(), ' ') + std::to_string(s.channels)
            : s.type_counts,
        28);
    put(b, 409, s.pixel_size, 16);
    put(b, 425, s.pixel_size_y.empty() ? s.pixel_size : s.pixel_size_y, 16);
    if (s.segment_pointers) {
        put_number(b, 441, pointer_start, 16, pad);
        put_number(b, 457, s.pointer_blocks, 8, pad);
    }
    // Each channel header takes 1024 bytes, two blocks, with its description in the first 64 bytes
    // and its data type at byte 161.
    for (int k = 0; k < s.channels && s.channel_headers; ++k) {
        const size_t at = (channel_start - 1) * kBlock + k * 1024;
        put(b, at + 1, "Channel " + std::to_string(k + 1) + " contents", 64);
        put(b, at + 161, s.channel_type, 4);
    }
    // Segment pointers: an unrelated segment before the georeferencing one.
    const size_t pointers = (pointer_start - 1) * kBlock;
    // The entries before the georeferencing one are filled with a segment of another kind, so the
    // reader has to pass over them. Nothing is written after it, which leaves the remaining
    // entries blank.
    for (int e = 0; e <= s.georeference_entry; ++e) {
        const size_t at = pointers + e * 32;
        const bool geo = e == s.georeference_entry;
        put(b, at + 1, geo ? s.segment_kind : "A170", 4);
        put(b, at + 5, geo ? "GEOref" : "LUT", 8);
        // The overrides touch only the georeferencing pointer, and the segment itself is still
        // written at its true place. A refusal therefore comes from what the pointer says, not
        // from missing segment bytes.
        const long long start = geo && s.segment_start_override ? *s.segment_start_override : segment_start;
        const long long blocks = geo && s.segment_blocks_override ? *s.segment_blocks_override : segment_blocks;
        put_number(b, at + 13, geo ? start : 1, 11);
        put_number(b, at + 24, geo ? blocks : 1, 9);
    }
    // The segment's data follow a lead of two blocks. With the segment at block 5 the lead begins
    // at offset 2048 and the data at 5 * 512 + 512 = 3072, so their first byte is position 3073.
    const size_t data = static_cast<size_t>(segment_start) * kBlock + kBlock;
    put(b, data + 1, s.georeference_kind, 16);
    put(b, data + 17, s.georeference_units, 16);
    put_number(b, data + 49, 3, 8);
    put_number(b, data + 57, 3, 8);
    const double xs[3] = {s.x1, s.x2, 0.0};
    const double ys[3] = {s.y1, 0.0, s.y3};
    // There is room for 55 X coefficients followed by 55 Y coefficients, of which three each are
    // filled. The 110 fields of 26 bytes begin at data byte 213 and end at byte 3072, so with the
    // 1024 lead bytes the segment fills its 8 blocks exactly.
    for (int k = 0; k < 55; ++k) {
        put(b, data + 213 + k * 26, k < 3 ? coefficient(xs[k]) : "", 26);
        put(b, data + 213 + (55 + k) * 26, k < 3 ? coefficient(ys[k]) : "", 26);
    }
    if (!s.first_x_coefficient.empty()) put(b, data + 213, s.first_x_coefficient, 26);
    // Patches come last so that they win over every field written above. Each replaces only as
    // many bytes as its text has, so a patch of one character leaves the rest of the field
    // standing.
    for (const auto& [position, text] : s.patches) put(b, position, text, text.size());
    return std::string(b.begin(), b.end());
}

// The records are made with the PCIDSK format code because read_into calls the reader directly,
// without the format detection of read_grid_header.
struct Reading {
    PresetRecords records{kFormatPci};
    int32_t status = 0;
};

// Reads into the records r already holds. Tests that call this twice on one Reading check only the
// status the second time, since header values from the first reading may still be there.
void read_into(Reading& r, const std::string& path) {
    r.status = read_pcidsk_header(header_test::binary_source_for(path), r.records.h);
}

TEST(PcidskHeader, HandBuiltPolynomialGivesNodePositions) {
    // Pixel corner (500000, 7000000), 100 lines of 25: the nodes lie half a pixel inside.
    testsupport::TempDir dir;
    PcidskFixture fixture;
    fixture.pixels = 40;
    fixture.lines = 100;
    Reading r;
    read_into(r, dir.write("poly.pix", build_pcidsk(fixture)));
    ASSERT_EQ(r.status, 0);
    const GridHeaders& h = r.records.h;
    EXPECT_EQ(h[column_count], 40);
    EXPECT_EQ(h[row_count], 100);
    EXPECT_EQ(h[band_count], 1);
    EXPECT_DOUBLE_EQ(h[x_min], 500012.5);
    // A row of 40 nodes has 39 steps: 500012.5 + 975 = 500987.5, half a pixel inside the eastern
    // edge at 501000.
    EXPECT_DOUBLE_EQ(h[x_max], 500012.5 + 39 * 25.0);
    EXPECT_DOUBLE_EQ(h[y_max], 7000000.0 - 12.5);
    // The last of the 100 lines lies 99 steps south of the first: 6999987.5 - 2475 = 6997512.5.
    EXPECT_DOUBLE_EQ(h[y_min], 7000000.0 - 12.5 - 99 * 25.0);
    EXPECT_EQ(h[storage_sense], 1);
    EXPECT_EQ(h[element_kind], 0);
    EXPECT_EQ(h[dummy_value], 0.0);
    // The image bytes are blanks, which do not make a zero when taken as a 32R value, so the 0
    // expected here is not a minimum found in the data.
    EXPECT_EQ(h[z_min], 0.0);
    EXPECT_EQ(h[z_std_dev], 0.0);
    // The terms are the first block after the file header, two channel header blocks, one pointer
    // block and eight segment blocks. They give start block 13, with 12 blocks or 6144 bytes
    // before the data.
    EXPECT_EQ(h[header_size], (2 + 2 + 1 + 8 - 1) * 512);

    // GDAL reads the same polynomial segment.
    if (!header_test::have_program("gdalinfo")) FAIL() << "gdalinfo not installed";
    const auto g = header_test::gdal_grid(dir, dir.file("poly.pix"));
    ASSERT_TRUE(g.has_value());
    header_test::expect_grid_matches(h, *g);
}

// The header states 1.0 for both sizes while the polynomial gives 10 and -20. The line size is
// expected as a positive spacing, and the half-pixel shift uses the polynomial's sizes: 500000 +
// 5, and 7000000 - 10 - 40 for the last of three lines.
TEST(PcidskHeader, PolynomialPixelSizeOutranksHeaderFields) {
    testsupport::TempDir dir;
    PcidskFixture fixture;
    fixture.pixel_size = "1.0";
    fixture.x2 = 10.0;
    fixture.y3 = -20.0;
    Reading r;
    read_into(r, dir.write("sizes.pix", build_pcidsk(fixture)));
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.records.h[x_spacing], 10.0);
    EXPECT_EQ(r.records.h[y_spacing], 20.0);
    EXPECT_DOUBLE_EQ(r.records.h[x_min], 500005.0);
    EXPECT_DOUBLE_EQ(r.records.h[y_min], 7000000.0 - 10.0 - 2 * 20.0);
}

TEST(PcidskHeader, InterleavingTextsGiveElementSize) {
    // The code is expected in element_size, which here tells the interleaving and not a number of
    // bytes. Texts have to match in full: PIXELS and BANDX get code 2, just as the unlisted BSQ
    // does.
    const struct {
        const char* text;
        int32_t code;
    } cases[] = {{"BAND", 2}, {"PIXEL", 0}, {"LINE", 1}, {"FILE", 3}, {"BSQ", 2}, {"PIXELS", 2}, {"BANDX", 2}};
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        PcidskFixture fixture;
        fixture.interleaving = c.text;
        Reading r;
        read_into(r, dir.write("i.pix", build_pcidsk(fixture)));
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(r.records.h[element_size], c.code);
        EXPECT_EQ(r.records.h[row_trail_bytes], 0);
    }
}

TEST(PcidskHeader, ChannelHeadersFillBandTexts) {
    testsupport::TempDir dir;
    PcidskFixture fixture;
    fixture.channels = 3;
    Reading r;
    // Channel k goes to text k + 1, so three channels fill texts 2 to 4. Text 5 is the first one
    // the reader has to leave alone.
    r.records.h.set_text(5, "kept by the caller");
    read_into(r, dir.write("three.pix", build_pcidsk(fixture)));
    ASSERT_EQ(r.status, 0);
    const GridHeaders& h = r.records.h;
    EXPECT_EQ(h[band_count], 3);
    for (int k = 1; k <= 3; ++k) {
        const std::string text = h.text(k + 1);
        EXPECT_EQ(text.substr(0, 18), "Channel " + std::to_string(k) + " contents");
        // The type stands at byte 161 of the channel header, which is index 160 in the text.
        EXPECT_EQ(text.substr(160, 3), "32R");
    }
    EXPECT_EQ(h.text(5), "kept by the caller");
}

// Sixteen channels: the band texts run out after the fifteenth channel, in the
// last element, and the sixteenth channel still counts for the data size.
TEST(PcidskHeader, OnlyFifteenChannelHeadersAreKept) {
    testsupport::TempDir dir;
    PcidskFixture fixture;
    fixture.channels = 16;
    // 16 channels of 8 * 3 values of 4 bytes make 1536 bytes, exactly three blocks. There is no
    // padding at the end, so dropping a single byte below already cuts into the data.
    fixture.pixels = 8;  // the data end on a block boundary
    Reading r;
    r.records.h.set_text(1, "kept by the caller");
    read_into(r, dir.write("sixteen.pix", build_pcidsk(fixture)));
    ASSERT_EQ(r.status, 0);
    const GridHeaders& h = r.records.h;
    EXPECT_EQ(h[band_count], 16);
    EXPECT_EQ(h.text(1), "kept by the caller");
    EXPECT_EQ(h.text(2).substr(0, 19), "Channel 1 contents ");
    EXPECT_EQ(h.text(16).substr(0, 19), "Channel 15 contents");
    std::string bytes = build_pcidsk(fixture);
    bytes.resize(bytes.size() - 1);
    read_into(r, dir.write("sixteen.pix", bytes));
    EXPECT_EQ(r.status, kPcidskUnreadable);
}

TEST(PcidskHeader, WithoutChannelHeadersBandOneIsNamed) {
    testsupport::TempDir dir;
    PcidskFixture fixture;
    fixture.channel_headers = false;
    Reading r;
    read_into(r, dir.write("nohdr.pix", build_pcidsk(fixture)));
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.records.h.text(2), "Band  1");
}

// The image data must fill the file as the channel types and the interleaving
// describe them: pixel-interleaved lines take whole blocks, and without channel
// headers the file header's type counts give the channel types.
TEST(PcidskHeader, ImageDataSizeFollowsTypesAndInterleaving) {
    // The band cases have 4 * 3 * 4 = 48 data bytes in a block of 512. Cutting 512 - 48 bytes
    // leaves exactly the data, and cutting 512 - 47 leaves 47 bytes. In the pixel cases 128 values
    // fill one block a line, while 129 values take 516 bytes and so two blocks.
    const struct {
        const char* name;
        const char* interleaving;
        bool channel_headers;
        size_t cut;  // bytes removed from the end of the file
        int32_t status;
        int pixels = 4;
    } cases[] = {
        {"pixel lines of whole blocks", "PIXEL", true, 0, 0},
        {"last pixel line short", "PIXEL", true, 1, kPcidskUnreadable},
        {"pixel lines of exactly one block", "PIXEL", true, 0, 0, 128},
        {"pixel lines one byte over a block", "PIXEL", true, 0, 0, 129},
        {"band data of 4-byte values", "BAND", true, 512 - 48, 0},
        {"band data one byte short", "BAND", true, 512 - 47, kPcidskUnreadable},
        {"4-byte types from the counts", "BAND", false, 512 - 47, kPcidskUnreadable},
        {"one file per band", "FILE", true, 512, 0},
    };
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PcidskFixture fixture;
        fixture.interleaving = c.interleaving;
        fixture.channel_headers = c.channel_headers;
        fixture.pixels = c.pixels;
        std::string bytes = build_pcidsk(fixture);
        // For the FILE case the cut removes the one image block, so the file ends where its header
        // says the data start and must still read.
        bytes.resize(bytes.size() - c.cut);
        Reading r;
        read_into(r, dir.write("sized.pix", bytes));
        EXPECT_EQ(r.status, c.status);
    }
}

// Every channel data type, from the channel header or, without channel headers,
// from the file header's type counts (8U, 16S, 16U, 32R, C16U, C16S, C32R), sizes
// the image data: the exact size reads, one byte less is refused.
TEST(PcidskHeader, ChannelTypesSizeTheImageData) {
    // Rows with a type leave the counts empty, so the builder states 32R in them. The 8U row then
    // has only 512 data bytes where the counts would ask for 2048, which shows that the channel
    // header's type goes first. Mixed rows add up by channel: 0 and 1 in the counts with three
    // channels means one 16S and two 8U, 2 + 1 + 1 = 4 bytes.
    const struct {
        const char* name;
        const char* type;          // channel header type, or "" for none
        const char* counts;        // type counts when there are no channel headers
        int channels;
        int value_bytes;           // bytes of one pixel over all channels
        const char* after_counts = "";  // written just after the counts, at byte 493
    } cases[] = {
        {"8U", "8U", "", 1, 1},
        {"16S", "16S", "", 1, 2},
        {"16U", "16U", "", 1, 2},
        {"32S", "32S", "", 1, 4},
        {"32U", "32U", "", 1, 4},
        {"C16S", "C16S", "", 1, 4},
        {"C16U", "C16U", "", 1, 4},
        {"64R", "64R", "", 1, 8},
        {"64S", "64S", "", 1, 8},
        {"64U", "64U", "", 1, 8},
        {"C32R", "C32R", "", 1, 8},
        {"C32S", "C32S", "", 1, 8},
        {"C32U", "C32U", "", 1, 8},
        {"unknown type takes the counts", "12X", "   0   1", 1, 2},
        {"counts: 8U", "", "   1", 1, 1},
        {"counts: 16S", "", "   0   1", 1, 2},
        {"counts: 16U", "", "   0   0   1", 1, 2},
        {"counts: C16U", "", "   0   0   0   0   1", 1, 4},
        {"counts: C16S", "", "   0   0   0   0   0   1", 1, 4},
        {"counts: C32R", "", "   0   0   0   0   0   0   1", 1, 8},
        {"counts: 8U then 32R", "", "   1   0   0   1", 2, 5},
        {"counts: blank means 8U", "", " ", 2, 2},
        {"counts: channels beyond the counts are 8U", "", "   0   1", 3, 4},
        // The counts end at byte 492: a number just after them counts no channel.
        {"counts: a number after the last count", "", "   0   1", 3, 4, "   2"},
    };
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PcidskFixture fixture;
        fixture.pixels = 64;
        fixture.lines = 8;  // 512 values a channel: the data end on a block boundary
        fixture.channels = c.channels;
        fixture.channel_headers = *c.type != '\0';
        fixture.channel_type = c.type;
        // The blank case passes a single space, because an empty text would make the builder write
        // its default counts.
        fixture.type_counts = c.counts;
        fixture.pixel_bytes = c.value_bytes;
        if (*c.after_counts != '\0') fixture.patches.push_back({493, c.after_counts});
        std::string bytes = build_pcidsk(fixture);
        Reading r;
        read_into(r, dir.write("typed.pix", bytes));
        EXPECT_EQ(r.status, 0);
        // 64 * 8 pixels of n bytes are exactly n blocks, so the last byte of the file is a data
        // byte and its loss has to be noticed.
        bytes.resize(bytes.size() - 1);
        read_into(r, dir.write("typed.pix", bytes));
        EXPECT_EQ(r.status, kPcidskUnreadable);
    }
}

// Header numbers are blank-padded on either side or zero-filled, and a pixel
// size may be written without a decimal point.
TEST(PcidskHeader, HeaderNumbersReadWhateverTheirPadding) {
    const struct {
        char padding;
        const char* pixel_size;
    } cases[] = {{' ', "25.0"}, {'L', "25"}, {'0', "2.5E1"}, {' ', "0000025"}};
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        // Without pointers the sizes can come only from the header's own fields. With them the
        // polynomial supplies the same 25, so both runs expect equal spacings and differ in their
        // origin.
        for (bool pointers : {false, true}) {
            SCOPED_TRACE(std::string(1, c.padding) + " " + c.pixel_size + (pointers ? " georeferenced" : ""));
            PcidskFixture fixture;
            fixture.number_padding = c.padding;
            fixture.pixel_size = c.pixel_size;
            fixture.segment_pointers = pointers;
            fixture.channels = 2;
            fixture.pixels = 40;
            fixture.lines = 30;
            Reading r;
            read_into(r, dir.write("padded.pix", build_pcidsk(fixture)));
            ASSERT_EQ(r.status, 0);
            const GridHeaders& h = r.records.h;
            EXPECT_EQ(h[band_count], 2);
            EXPECT_EQ(h[column_count], 40);
            EXPECT_EQ(h[row_count], 30);
            EXPECT_EQ(h[x_spacing], 25.0);
            EXPECT_EQ(h[y_spacing], 25.0);
            // Two channels have four header blocks, so 14 blocks or 7168 bytes come before the
            // data. The value holds for both runs because the builder keeps the pointer and
            // segment blocks when it leaves out the fields that locate them.
            EXPECT_EQ(h[header_size], (2 + 4 + 1 + 8 - 1) * 512);
            EXPECT_EQ(h.text(3).substr(0, 18), "Channel 2 contents");
            EXPECT_DOUBLE_EQ(h[x_max] - h[x_min], 39 * 25.0);
            EXPECT_DOUBLE_EQ(h[y_max] - h[y_min], 29 * 25.0);
            EXPECT_DOUBLE_EQ(h[x_min], pointers ? 500012.5 : 0.0);
        }
    }
}

TEST(PcidskHeader, WithoutSegmentPointersGridStartsAtOrigin) {
    testsupport::TempDir dir;
    PcidskFixture fixture;
    fixture.segment_pointers = false;
    Reading r;
    read_into(r, dir.write("noseg.pix", build_pcidsk(fixture)));
    ASSERT_EQ(r.status, 0);
    const GridHeaders& h = r.records.h;
    // With no georeference the first node itself lies at 0, without a half-pixel shift; four
    // pixels and three lines then reach 75 and 50.
    EXPECT_EQ(h[x_min], 0.0);
    EXPECT_EQ(h[y_min], 0.0);
    EXPECT_EQ(h[x_max], 3 * 25.0);
    EXPECT_EQ(h[y_max], 2 * 25.0);
    EXPECT_EQ(h[x_spacing], 25.0);
}

TEST(PcidskHeader, GeoreferenceFoundAfterOtherSegmentsAndInAnyState) {
    testsupport::TempDir dir;
    for (const char* kind : {"L150", "A150"}) {
        // Entry 14 is the last one expected to be found. A pointer in entry 15, the sixteenth of
        // the block, is among the broken databases with kPcidskNoGeoreference.
        for (int entry : {0, 3, 14}) {
            SCOPED_TRACE(std::string(kind) + " entry " + std::to_string(entry));
            PcidskFixture fixture;
            fixture.segment_kind = kind;
            fixture.georeference_entry = entry;
            Reading r;
            read_into(r, dir.write("entry.pix", build_pcidsk(fixture)));
            ASSERT_EQ(r.status, 0);
            EXPECT_DOUBLE_EQ(r.records.h[x_min], 500012.5);
        }
    }
}

TEST(PcidskHeader, BrokenDatabasesGiveStatuses) {
    struct Case {
        const char* name;
        PcidskFixture fixture;
        size_t keep_bytes;  // 0: the whole file
        int32_t status;
    };
    std::vector<Case> cases;
    // The change runs at once on a fresh fixture and the result is copied into the case, so no
    // lambda is kept. That is why the loop over the unreadable fields can capture its loop
    // variable by reference.
    auto add = [&](const char* name, auto change, int32_t status, size_t keep = 0) {
        PcidskFixture fixture;
        change(fixture);
        cases.push_back({name, fixture, keep, status});
    };
    add("file shorter than one block", [](PcidskFixture&) {}, kPcidskUnreadable, 300);
    add("blank channel count", [](PcidskFixture& s) { s.channel_count_text = " "; }, kPcidskUnreadable);
    add("channel count not a number", [](PcidskFixture& s) { s.channel_count_text = "x1"; }, kPcidskUnreadable);
    // The segment pointers are switched off because the polynomial's sizes would otherwise outrank
    // the zero in the header.
    add("zero pixel size", [](PcidskFixture& s) { s.pixel_size = "0"; s.segment_pointers = false; }, kPcidskUnreadable);
    // The file has 13 blocks, 6656 bytes, while 900 channel headers of 1024 bytes would need
    // 921600.
    add("channel headers beyond the file", [](PcidskFixture& s) { s.channel_count_text = "900"; }, kPcidskUnreadable);
    add("image data start beyond the file", [](PcidskFixture& s) { s.image_start_shift = 1000; }, kPcidskUnreadable);
    // 400 * 3 values of 4 bytes need 4800 bytes from block 13 on. Keeping 14 blocks leaves 1024 of
    // them, so all the headers are whole and only the data are short.
    add("image data cut short", [](PcidskFixture& s) { s.pixels = 400; }, kPcidskUnreadable, 14 * 512);
    add("segment pointers beyond the file", [](PcidskFixture& s) { s.pointer_blocks = 900; }, kPcidskUnreadable);
    // A count of 0 means there is nothing to search and gives the status for a missing
    // georeference. A count that is negative or runs past the file is unreadable instead.
    add("no blocks of segment pointers", [](PcidskFixture& s) { s.pointer_blocks = 0; }, kPcidskNoGeoreference);
    // With Y3 at 0 the polynomial offers no line size, and the header's own is 0 as well, so no
    // usable spacing is left.
    add("zero line size beside a turned polynomial", [](PcidskFixture& s) { s.pixel_size_y = "0"; s.y3 = 0.0; },
        kPcidskUnreadable);
    add("segment start beyond the file", [](PcidskFixture& s) { s.segment_start_override = 900; }, kPcidskUnreadable);
    add("segment size beyond the file", [](PcidskFixture& s) { s.segment_blocks_override = 900; }, kPcidskUnreadable);
    // Four blocks leave 1024 bytes after the lead, but the coefficients reach to data byte 3072.
    // The case of two blocks below leaves no data bytes at all.
    add("segment too small for its coefficients", [](PcidskFixture& s) { s.segment_blocks_override = 4; },
        kPcidskUnreadable);
    add("segment too small for its lead bytes", [](PcidskFixture& s) { s.segment_blocks_override = 2; },
        kPcidskUnreadable);
    add("georeferencing segment at block 0", [](PcidskFixture& s) { s.segment_start_override = 0; },
        kPcidskNoGeoreference);
    add("georeferencing segment of no blocks", [](PcidskFixture& s) { s.segment_blocks_override = 0; },
        kPcidskNoGeoreference);
    add("coefficient with an empty exponent", [](PcidskFixture& s) { s.first_x_coefficient = "5.0E"; },
        kPcidskUnreadable);
    add("coefficient with a bare exponent sign", [](PcidskFixture& s) { s.first_x_coefficient = "5.0E+"; },
        kPcidskUnreadable);
    add("coefficient without digits", [](PcidskFixture& s) { s.first_x_coefficient = "-.E5"; }, kPcidskUnreadable);
    add("coefficient with two exponent signs", [](PcidskFixture& s) { s.first_x_coefficient = "5.0E+-5"; },
        kPcidskUnreadable);
    add("coefficient beyond any exponent", [](PcidskFixture& s) { s.first_x_coefficient = "1.0E99999"; },
        kPcidskUnreadable);
    // Too large a value is refused, whereas 1.0E-999 in CoefficientFieldsFollowFortranInput is
    // accepted as 0.
    add("coefficient beyond double range", [](PcidskFixture& s) { s.first_x_coefficient = "1.0E+999"; },
        kPcidskUnreadable);
    add("no georeferencing segment", [](PcidskFixture& s) { s.segment_kind = "D150"; }, kPcidskNoGeoreference);
    add("georeference in the last entry", [](PcidskFixture& s) { s.georeference_entry = 15; }, kPcidskNoGeoreference);
    add("not a polynomial", [](PcidskFixture& s) { s.georeference_kind = "METADATA"; }, kPcidskNotPixelGeoreference);
    add("not in pixel units", [](PcidskFixture& s) { s.georeference_units = "METRE"; }, kPcidskNotPixelGeoreference);
    add("coefficient not a number", [](PcidskFixture& s) { s.first_x_coefficient = "five hundred"; }, kPcidskUnreadable);
    // Counts of 0 describe no raster; a segment pointer start or size below 0
    // points nowhere.
    add("no channels", [](PcidskFixture& s) { s.channel_count_text = "0"; }, kPcidskUnreadable);
    add("no pixels per line", [](PcidskFixture& s) { s.patches.push_back({385, "       0"}); }, kPcidskUnreadable);
    add("no lines", [](PcidskFixture& s) { s.patches.push_back({393, "       0"}); }, kPcidskUnreadable);
    add("image data at block 0", [](PcidskFixture& s) { s.patches.push_back({305, "               0"}); },
        kPcidskUnreadable);
    add("segment pointers before the file", [](PcidskFixture& s) { s.patches.push_back({441, "              -1"}); },
        kPcidskUnreadable);
    add("a negative count of segment pointer blocks",
        [](PcidskFixture& s) { s.patches.push_back({457, "      -1"}); }, kPcidskUnreadable);

    // Every number the reader takes, made unreadable: the header's fields, the
    // georeferencing pointer's start and size (pointer block 4 from byte 1537)
    // and the segment's two sizes (its data from byte 3073).
    const struct {
        // The positions hold for the default fixture only, with one channel and the georeferencing
        // pointer in the first entry. Position 1537 + 12 is byte 13 of that pointer, where its
        // start block is written.
        size_t position;
        const char* name;
    } unreadable[] = {
        {305, "image data start"},        {321, "image data blocks"},      {337, "image header start"},
        {353, "image header blocks"},     {441, "segment pointer start"},  {457, "segment pointer blocks"},
        {385, "pixels per line"},         {393, "line count"},             {409, "pixel size x"},
        {425, "pixel size y"},            {1537 + 12, "segment start"},    {1537 + 23, "segment size"},
        {3073 + 48, "georeference size j"}, {3073 + 56, "georeference size k"},
    };
    // A single x over the first byte is enough: a right-aligned number keeps its digits behind it,
    // and the pixel size 25.0 turns into x5.0.
    for (const auto& u : unreadable)
        add(u.name, [&u](PcidskFixture& s) { s.patches.push_back({u.position, "x"}); }, kPcidskUnreadable);

    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = build_pcidsk(c.fixture);
        if (c.keep_bytes) bytes.resize(c.keep_bytes);
        Reading r;
        read_into(r, dir.write("broken.pix", bytes));
        EXPECT_EQ(r.status, c.status);
    }
}

TEST(PcidskHeader, CoefficientFieldsFollowFortranInput) {
    // Implied decimals without a point, D exponents, blanks as zero.
    const struct {
        // Each text is written left-aligned in the 26-byte field. Its 24 digits in the first case
        // take 18 implied decimals and give 500000, so the two blanks after them do not count as
        // zeros. A sign alone also starts an exponent: -1.5+2 is -150. Every expected x_min adds
        // half of X2, 12.5.
        const char* text;
        double x_min;
    } cases[] = {{"500000000000000000000000", 500000.0 + 12.5},
                 {"5.0D+05", 500000.0 + 12.5},
                 {"  5.0E5", 500000.0 + 12.5},
                 {"-1.5+2", -150.0 + 12.5},
                 {"+5.0e+05", 500000.0 + 12.5},
                 {"5.0d5", 500000.0 + 12.5},
                 {"5000000.0-1", 500000.0 + 12.5},
                 {"1.0E-999", 12.5},
                 {" ", 12.5}};
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        PcidskFixture fixture;
        // The blank case is one space and not an empty text, since an empty one would leave the
        // default X1 in place.
        fixture.first_x_coefficient = c.text;
        Reading r;
        read_into(r, dir.write("coef.pix", build_pcidsk(fixture)));
        ASSERT_EQ(r.status, 0);
        EXPECT_DOUBLE_EQ(r.records.h[x_min], c.x_min);
    }
}

// GDAL-written databases: every interleaving and data type GDAL offers.
TEST(PcidskHeader, GdalDatabasesMatchGdalinfoAndLocateTheirData) {
    // A missing GDAL fails the test and does not skip it, so a machine without the programs cannot
    // pass unnoticed.
    if (!header_test::have_program("gdal_translate") || !header_test::have_program("gdalinfo"))
        FAIL() << "GDAL not installed";
    testsupport::TempDir dir;
    constexpr int kColumns = 20, kRows = 10;
    std::string asc = "ncols 20\nnrows 10\nxllcorner 500000\nyllcorner 7000000\ncellsize 25\nNODATA_value -9999\n";
    for (int r = 0; r < kRows; ++r) {
        // The values run from 1 at the top left to 200, so they all fit the Byte cases and the
        // first one is 1 in every data type.
        for (int c = 0; c < kColumns; ++c) asc += std::to_string(r * kColumns + c + 1) + " ";
        asc += "\n";
    }
    const std::string source = dir.write("src.asc", asc);
    const struct {
        const char* name;
        const char* options;
        int bands;
        int value_bytes;
        int32_t interleaving;
    } cases[] = {
        {"band32.pix", "-ot Float32 -a_srs EPSG:32755", 1, 4, 2},
        {"band3.pix", "-ot Float32 -b 1 -b 1 -b 1", 3, 4, 2},
        {"pixel16.pix", "-ot Int16 -co INTERLEAVING=PIXEL -a_srs EPSG:32755", 1, 2, 0},
        {"pixel2.pix", "-ot Int16 -co INTERLEAVING=PIXEL -b 1 -b 1", 2, 2, 0},
        {"byte.pix", "-ot Byte", 1, 1, 2},
        {"file.pix", "-ot Byte -co INTERLEAVING=FILE", 1, 0, 3},  // values in a file of their own
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        ASSERT_TRUE(header_test::make_fixture("gdal_translate -q -of PCIDSK " + std::string(c.options) + " '" +
                                              source + "' '" + path + "'"));
        Reading r;
        read_into(r, path);
        ASSERT_EQ(r.status, 0);
        const GridHeaders& h = r.records.h;
        EXPECT_EQ(h[band_count], c.bands);
        EXPECT_EQ(h[element_size], c.interleaving);
        const auto g = header_test::gdal_grid(dir, path);
        ASSERT_TRUE(g.has_value());
        header_test::expect_grid_matches(h, *g);
        // A size of 0 marks the database whose values lie in a separate file; it has no image
        // bytes here to look up.
        if (c.value_bytes == 0) continue;
        // The first value of the top row (1) is where the header says the data start
        // (PCIDSK image data are big-endian).
        const std::string bytes = testsupport::TempDir::read(path);
        // This has to stop the test before the loop below indexes the bytes at the stated start.
        ASSERT_GE(bytes.size(), static_cast<size_t>(h[header_size]) + c.value_bytes);
        uint32_t word = 0;
        for (int k = 0; k < c.value_bytes; ++k)
            word = (word << 8) | static_cast<uint8_t>(bytes[static_cast<size_t>(h[header_size]) + k]);
        // The 4-byte cases are all Float32, so their bits are taken as a float: 3F800000 is 1.0.
        // The shorter types are integers, where the word is already the value; a sign would not be
        // carried over, but the value checked is positive.
        const double first = c.value_bytes == 4 ? std::bit_cast<float>(word) : static_cast<double>(word);
        EXPECT_EQ(first, 1.0);
    }
}

// The tests above call the PCIDSK reader directly, so this is the one here that goes through
// format detection and looks at the work and display fields.
TEST(PcidskHeader, ReadThroughGrdrdh) {
    testsupport::TempDir dir;
    const std::string path = dir.write("grid.pix", build_pcidsk(PcidskFixture{}));
    GridHeaderRecords records;
    const GridHeaders h = records.view();
    ASSERT_EQ(read_grid_header(path, h), 0);
    EXPECT_EQ(h[format_code], kFormatPci);
    EXPECT_DOUBLE_EQ(h[work_x_min], 500012.5);
    EXPECT_EQ(h[work_column_count], 4);
    EXPECT_EQ(h[z_max], 0.0);
    EXPECT_EQ(h[display_max], 0.0);
    // The same file under a name without the extension is found by its first bytes.
    const std::string unnamed = dir.write("grid.raster", build_pcidsk(PcidskFixture{}));
    // Fresh records, so that the format code checked below cannot be left over from the first
    // reading.
    GridHeaderRecords other;
    ASSERT_EQ(read_grid_header(unnamed, other.view()), 0);
    EXPECT_EQ(other.view()[format_code], kFormatPci);
}

} // namespace
