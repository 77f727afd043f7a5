// Tests of row access through library handles: working-grid rows read and
// written in place, sun-gradient rows, and three-band rows of 8-bit rasters in
// every band layout; failures reported for rows beyond the file and closed handles.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "numlib/gridfile/FileServices.h"
#include "numlib/gridfile/GRDRDH.h"
#include "numlib/gridfile/GridHeaders.h"
#include "numlib/include/quantrel.h"
#include "numlib/tests/GeosoftGridTesting.h"
#include "testsupport/TempDir.h"

namespace {

using namespace gridfile;

// The library handle of a file, closed with the scope.
struct Opened {
    int32_t handle;
    explicit Opened(const std::string& path) : handle(open_byte_stream(path)) {}
    // Also runs after a test has closed the handle itself, in which case close_byte_stream gets
    // the same number a second time.
    ~Opened() { close_byte_stream(handle); }
};

GridHeaderRecords records_for(int32_t nx, int32_t ny) {
    GridHeaderRecords r;
    // The element names count from 1 and the arrays from 0, so direct indexing subtracts 1.
    // Elements not set here keep what a new GridHeaderRecords holds.
    r.iheader[work_column_count - 1] = nx;
    r.iheader[work_row_count - 1] = ny;
    return r;
}

TEST(GRDRDL, RowOneIsTheNorthernRowAndWritesGoBackInPlace) {
    testsupport::TempDir dir;
    // 3 x 2 working grid stored northern row first: north 1 2 3, south 4 5 6.
    const std::string grid = geosoft_test::write_real_grid(dir, "w.grd", 3, 2, -2, {1, 2, 3, 4, 5, 6});
    Opened file(grid);
    ASSERT_NE(file.handle, kNoHandle);
    GridHeaderRecords r = records_for(3, 2);
    float row[3] = {};
    // Starts at 7, which is neither 0 nor -1, so the check below passes only if the call writes
    // the status.
    int32_t status = 7;
    // The calls take every argument by address, so even a row number needs a variable.
    int32_t one = 1, two = 2, three = 3;
    GRDRDL(&file.handle, r.iheader, r.rheader, &one, row, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(std::vector<float>(row, row + 3), (std::vector<float>{1, 2, 3}));
    GRDRDL(&file.handle, r.iheader, r.rheader, &two, row, &status);
    EXPECT_EQ(std::vector<float>(row, row + 3), (std::vector<float>{4, 5, 6}));

    const float written[3] = {-1e32f, 8.5f, 9.25f};
    // Only row 2 changes here. Row 1 gets the same three values further down through GRDWRLS,
    // which is why the file ends up holding them twice.
    GRDWRL(&file.handle, r.iheader, r.rheader, &two, written, &status);
    EXPECT_EQ(status, 0);
    // The calls ending in S take the real header as a float array. It is all zeros here, so the
    // row transfer has to work without values from it.
    float single[kRHeaderSize] = {};
    float back[3] = {};
    GRDRDLS(&file.handle, r.iheader, single, &two, back, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(std::vector<float>(back, back + 3), std::vector<float>(written, written + 3));
    GRDWRLS(&file.handle, r.iheader, single, &one, written, &status);
    EXPECT_EQ(status, 0);
    // Closed before the file is read back by its path, so that the comparison sees what the two
    // writes left on disk.
    close_byte_stream(file.handle);
    EXPECT_EQ(geosoft_test::stored_elements<float>(grid),
              (std::vector<float>{-1e32f, 8.5f, 9.25f, -1e32f, 8.5f, 9.25f}));

    // Failed transfers are reported.
    Opened again(grid);
    // The status is still 0 from the last write, so the -1 has to come from this call.
    GRDRDL(&again.handle, r.iheader, r.rheader, &three, row, &status);
    EXPECT_EQ(status, -1) << "row beyond the last";
    int32_t zero = 0;
    GRDRDL(&again.handle, r.iheader, r.rheader, &zero, row, &status);
    EXPECT_EQ(status, -1) << "row 0";
    // Stands for a handle that no open call has returned in this test.
    int32_t closed = 999;
    GRDRDL(&closed, r.iheader, r.rheader, &one, row, &status);
    EXPECT_EQ(status, -1) << "handle not open";
    GRDWRL(&closed, r.iheader, r.rheader, &one, written, &status);
    EXPECT_EQ(status, -1) << "write on a handle not open";

    // Any argument missing: refused, the others untouched, the file as it was.
    for (int k = 0; k < 4; ++k) {
        // Returns the pointer unchanged unless its position i is the one left out. The auto*
        // parameter lets one lambda serve both the int32_t and the float arguments.
        const auto p = [k](auto* v, int i) { return i == k ? nullptr : v; };
        float kept[3] = {-5, -5, -5};
        status = 7;
        GRDRDL(p(&again.handle, 0), p(r.iheader, 1), r.rheader, p(&one, 2), p(kept, 3), &status);
        EXPECT_EQ(status, -1) << "argument " << k;
        EXPECT_EQ(std::vector<float>(kept, kept + 3), (std::vector<float>{-5, -5, -5})) << "argument " << k;
        status = 7;
        // Here kept is the source of the write. If the call went through, -5 would land in row 1
        // and the comparison of the stored elements after the loop would show it.
        GRDWRL(p(&again.handle, 0), p(r.iheader, 1), r.rheader, p(&one, 2), p(kept, 3), &status);
        EXPECT_EQ(status, -1) << "write, argument " << k;
    }
    close_byte_stream(again.handle);
    EXPECT_EQ(geosoft_test::stored_elements<float>(grid),
              (std::vector<float>{-1e32f, 8.5f, 9.25f, -1e32f, 8.5f, 9.25f}));
}

TEST(DRVRDL, ReadsBothGradientArraysAndReportsTheRowAfterTheLast) {
    testsupport::TempDir dir;
    // Two rows of nx = 3: codes a then b per row.
    const std::string sun = dir.write("g.sun", std::string(512, ' ') +
                                                   geosoft_test::short_bytes({9, 10, 11, 129, 130, 131,
                                                                              200, 201, 202, 246, 0, 12}));
    Opened file(sun);
    GridHeaderRecords r = records_for(3, 2);
    int16_t a[3] = {}, b[3] = {};
    int32_t status = 5, two = 2, three = 3;
    // With 3 columns a row takes 2 x 3 two-byte codes, 12 bytes, so row 2 starts at byte 512 + 12
    // = 524: first its a codes 200, 201, 202, then its b codes 246, 0, 12.
    DRVRDL(&file.handle, r.iheader, r.rheader, &two, a, b, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(std::vector<int16_t>(a, a + 3), (std::vector<int16_t>{200, 201, 202}));
    EXPECT_EQ(std::vector<int16_t>(b, b + 3), (std::vector<int16_t>{246, 0, 12}));
    float single[kRHeaderSize] = {};
    // Code -5 occurs nowhere in the file, so any element that was read would show.
    int16_t kept[3] = {-5, -5, -5};
    // The file ends after row 2, so row 3 has no bytes to read.
    DRVRDLS(&file.handle, r.iheader, single, &three, a, kept, &status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(std::vector<int16_t>(kept, kept + 3), (std::vector<int16_t>{-5, -5, -5})) << "B left unread";
    // Any argument missing: refused, both arrays left as they were.
    for (int k = 0; k < 5; ++k) {
        const auto p = [k](auto* v, int i) { return i == k ? nullptr : v; };
        int16_t ka[3] = {-5, -5, -5}, kb[3] = {-5, -5, -5};
        // Reset to the success value, so a call that returned without setting the status would
        // fail the check.
        status = 0;
        // When k is 3 or 4 one array is itself the missing argument and its check holds trivially;
        // the other array then shows that nothing was read before the refusal.
        DRVRDL(p(&file.handle, 0), p(r.iheader, 1), r.rheader, p(&two, 2), p(ka, 3), p(kb, 4), &status);
        EXPECT_EQ(status, -1) << "argument " << k;
        EXPECT_EQ(std::vector<int16_t>(ka, ka + 3), (std::vector<int16_t>{-5, -5, -5})) << "argument " << k;
        EXPECT_EQ(std::vector<int16_t>(kb, kb + 3), (std::vector<int16_t>{-5, -5, -5})) << "argument " << k;
    }
}

struct RasterCase {
    const char* what;
    int32_t format;
    int32_t interleave; // GRID_IHEADER element_size of a PCI raster
    // Number of bytes before the first sample. It goes both into the generated file and into the
    // header_size element, so the two agree.
    int32_t header;
    // Bands count from 1. A number outside 1 to 3, such as 0 or 4, selects nothing and its channel
    // stays as it was.
    std::vector<int32_t> bands; // BR, BG, BB
    int32_t row;
    std::vector<int16_t> r, g, b; // expected channels; -7 marks a channel left as it was
};

// A 3-band raster of nx = 4, ny = 2 whose sample k of band b in row y is 100 y + 10 b + k
// (so band 3 of row 1 is 131..134), plus a sample of 200 to show widening without sign.
std::string raster_bytes(int32_t format, int32_t interleave, int32_t header) {
    constexpr int nx = 4, ny = 2, bands = 3;
    // Here y, b and k all count from 1: row 2, band 1, sample 3 gives 100 + 10 + 3 = 113. The last
    // sample of all would be 134 and is replaced by 200, which read as a signed byte would come
    // out as -56.
    const auto sample = [](int y, int b, int k) { return static_cast<unsigned char>(y == 2 && b == 3 && k == 4 ? 200 : 100 * (y - 1) + 10 * b + k); };
    // The letter H is 72, a value no sample takes, so a read that starts inside the header shows
    // up in the channels.
    std::string out(static_cast<size_t>(header), 'H');
    const bool pci = format == kFormatPci;
    if (pci && interleave == 3) { // one band per file: this file holds band 1
        for (int y = 1; y <= ny; ++y)
            for (int k = 1; k <= nx; ++k) out += static_cast<char>(sample(y, 1, k));
        return out;
    }
    // Whole bands follow one another, 8 bytes each, so row y of band b starts (b - 1) x 8 + (y -
    // 1) x 4 bytes after the header. Row 2 of band 3 is at 16 + 4 = 20.
    if (pci && interleave == 2) {
        for (int b = 1; b <= bands; ++b)
            for (int y = 1; y <= ny; ++y)
                for (int k = 1; k <= nx; ++k) out += static_cast<char>(sample(y, b, k));
        return out;
    }
    // The remaining layouts keep all bands of a row in one record. By line, row 1 is 11 12 13 14
    // 21 22 and so on; by pixel it is 11 21 31 12 22 32.
    for (int y = 1; y <= ny; ++y) {
        std::string record;
        // The interleave value counts only for PCI. A PCI raster with interleave 0 falls through
        // to the pixel order below.
        const bool line = format == kFormatBil || (pci && interleave == 1);
        if (line) {
            for (int b = 1; b <= bands; ++b)
                for (int k = 1; k <= nx; ++k) record += static_cast<char>(sample(y, b, k));
        } else {
            for (int k = 1; k <= nx; ++k)
                for (int b = 1; b <= bands; ++b) record += static_cast<char>(sample(y, b, k));
            // The 4 x 3 = 12 sample bytes fit in one block, so a fixed length of 512 is enough.
            // Row 2 then starts 512 bytes after row 1, not 12.
            if (pci) record.resize(512, '\0'); // pixel-interleaved PCI records fill 512-byte blocks
        }
        out += record;
    }
    return out;
}

class BYTRDLRows : public ::testing::TestWithParam<RasterCase> {};

TEST_P(BYTRDLRows, ReadsTheChannelsOfOneRow) {
    const RasterCase& c = GetParam();
    testsupport::TempDir dir;
    const std::string path = dir.write("r.img", raster_bytes(c.format, c.interleave, c.header));
    Opened file(path);
    // The header elements are filled in by hand rather than read from the file, so the test
    // depends on the row reader alone.
    GridHeaderRecords rec = records_for(4, 2);
    rec.iheader[format_code - 1] = c.format;
    rec.iheader[band_count - 1] = 3;
    rec.iheader[header_size - 1] = c.header;
    rec.iheader[element_size - 1] = c.interleave;
    // Unsigned bytes widen to 0 through 255, so -7 can only be the fill from before the call.
    std::vector<int16_t> r(4, -7), g(4, -7), b(4, -7);
    int32_t status = 9;
    int32_t row = c.row;
    BYTRDL(&file.handle, rec.iheader, rec.rheader, &row, &c.bands[0], &c.bands[1], &c.bands[2], r.data(), g.data(),
           b.data(), &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(r, c.r);
    EXPECT_EQ(g, c.g);
    EXPECT_EQ(b, c.b);
}

// Must equal the fill value used in the test body, since it is the expected content of a channel
// that the call does not write.
const std::vector<int16_t> kKept = {-7, -7, -7, -7};

// Header sizes 7 and 3 put the samples at uneven offsets. Row 2 of the line-interleaved case
// starts at byte 7 + 12 = 19, and row 2 of band 3 in the band-sequential case at 3 + 16 + 4 = 23.
INSTANTIATE_TEST_SUITE_P(
    Layouts, BYTRDLRows,
    ::testing::Values(
        RasterCase{"BIL 3,2,1", kFormatBil, 0, 0, {3, 2, 1}, 1, {31, 32, 33, 34}, {21, 22, 23, 24}, {11, 12, 13, 14}},
        RasterCase{"BIL row 2, byte 200 unsigned", kFormatBil, 0, 0, {3, 3, 3}, 2, {131, 132, 133, 200},
                   {131, 132, 133, 200}, {131, 132, 133, 200}},
        RasterCase{"BIP, BR = BG = 1, BB = 3", kFormatBip, 0, 0, {1, 1, 3}, 1, {11, 12, 13, 14}, {11, 12, 13, 14},
                   {31, 32, 33, 34}},
        RasterCase{"band 0 leaves the channel", kFormatBip, 0, 0, {0, 2, 4}, 2, kKept, {121, 122, 123, 124}, kKept},
        RasterCase{"PCI pixel-interleaved, 512-byte records", kFormatPci, 0, 1024, {2, 3, 1}, 2, {121, 122, 123, 124},
                   {131, 132, 133, 200}, {111, 112, 113, 114}},
        RasterCase{"PCI line-interleaved", kFormatPci, 1, 7, {1, 2, 3}, 2, {111, 112, 113, 114}, {121, 122, 123, 124},
                   {131, 132, 133, 200}},
        RasterCase{"PCI band-sequential", kFormatPci, 2, 3, {3, 1, 2}, 2, {131, 132, 133, 200}, {111, 112, 113, 114},
                   {121, 122, 123, 124}},
        RasterCase{"PCI file per band fills R only", kFormatPci, 3, 0, {1, 2, 3}, 2, {111, 112, 113, 114}, kKept,
                   kKept}));

TEST(BYTRDLFailures, RowBeyondTheFileBadHeadersAndMissingArgumentsAreReported) {
    testsupport::TempDir dir;
    // The two layouts fail differently for row 3. With pixel interleaving it would start at byte
    // 1024, the end of the file. Band by band, row 3 of band 1 would be at byte 8, which is row 1
    // of band 2, so reaching the end of the file cannot be the only test.
    for (int32_t interleave : {0, 2}) {
        SCOPED_TRACE(interleave);
        const std::string path = dir.write("r.pix", raster_bytes(kFormatPci, interleave, 0));
        Opened file(path);
        GridHeaderRecords rec = records_for(4, 2);
        rec.iheader[format_code - 1] = kFormatPci;
        rec.iheader[band_count - 1] = 3;
        rec.iheader[element_size - 1] = interleave;
        std::vector<int16_t> r(4), g(4), b(4);
        int32_t status = 0, row = 3, one = 1, two = 2, three = 3;
        BYTRDL(&file.handle, rec.iheader, rec.rheader, &row, &one, &two, &three, r.data(), g.data(), b.data(), &status);
        EXPECT_EQ(status, -1);
        // Any argument missing: refused, every channel left as it was.
        for (int k = 0; k < 9; ++k) {
            const auto p = [k](auto* v, int i) { return i == k ? nullptr : v; };
            std::vector<int16_t> kr(4, -7), kg(4, -7), kb(4, -7);
            status = 0;
            // Row 2 and bands 1, 2 and 3 all exist, so the missing argument is the only reason to
            // refuse.
            BYTRDL(p(&file.handle, 0), p(rec.iheader, 1), rec.rheader, p(&two, 2), p(&one, 3), p(&two, 4), p(&three, 5),
                   p(kr.data(), 6), p(kg.data(), 7), p(kb.data(), 8), &status);
            EXPECT_EQ(status, -1) << "argument " << k;
            EXPECT_EQ(kr, std::vector<int16_t>(4, -7)) << "argument " << k;
            EXPECT_EQ(kg, std::vector<int16_t>(4, -7)) << "argument " << k;
            EXPECT_EQ(kb, std::vector<int16_t>(4, -7)) << "argument " << k;
        }
    }
    // Row 0 (its record would lie in the 24-byte header), and a header of no
    // columns or no bands: refused, the channels left as they were.
    const std::string path = dir.write("h.bil", raster_bytes(kFormatBil, 0, 24));
    Opened file(path);
    struct Bad {
        const char* what;
        int32_t row, nx, bands;
    };
    // Each case spoils one value and keeps the others valid: row 1, 4 columns, 3 bands.
    for (const Bad& c : {Bad{"row 0", 0, 4, 3}, Bad{"no columns", 1, 0, 3}, Bad{"no bands", 1, 4, 0}}) {
        SCOPED_TRACE(c.what);
        GridHeaderRecords rec = records_for(c.nx, 2);
        rec.iheader[format_code - 1] = kFormatBil;
        rec.iheader[band_count - 1] = c.bands;
        rec.iheader[header_size - 1] = 24;
        std::vector<int16_t> r(4, -7), g(4, -7), b(4, -7);
        int32_t status = 0, one = 1, two = 2, three = 3;
        BYTRDL(&file.handle, rec.iheader, rec.rheader, &c.row, &one, &two, &three, r.data(), g.data(), b.data(), &status);
        EXPECT_EQ(status, -1);
        EXPECT_EQ(r, std::vector<int16_t>(4, -7));
        EXPECT_EQ(g, std::vector<int16_t>(4, -7));
        EXPECT_EQ(b, std::vector<int16_t>(4, -7));
    }
}

} // namespace
