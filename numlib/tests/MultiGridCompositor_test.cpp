// IMG2BMP and IMG2BMPS: the rows of every composition mode written into BMPs
// whose header the test writes byte by byte, compared pixel by pixel with the
// reference (header ranges, the unbounded mode 7 factor, the mode 5 shading of
// this routine), the header, palette and trailing bytes left as they were, the
// single-precision twin, BMPs and headers that disagree with the call refused
// without touching the file, and the result as ImageMagick reads it.
#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CompositorTesting.h"
#include "RenderTesting.h"
#include "base/ByteWriter.h"
#include "numlib/gridfile/GridHeaders.h"
#include "numlib/imaging/GridRendering.h"
#include "numlib/imaging/MultiGridCompositor.h"
#include "quantrel.h"

namespace {

using compositor_test::Args;
using compositor_test::Flavour;
using compositor_test::Input;
using render_test::Pixel;

// The row test compares the last 7 bytes of the file with this text, so a change of its length
// needs the same change of that 7.
constexpr char kTrailer[] = "TRAILER";

// A BMP as a caller writes it before IMG2BMP: header, `entries` palette
// entries (colours used written as `used`), NY rows of 0xAB bytes, then
// (unless `plain`) a trailer that the header's file size does not count.
std::string bitmap_bytes(int32_t nx, int32_t ny, int bits, uint32_t entries, uint32_t used, bool plain = false) {
    // BMP rows are padded to a multiple of 4 bytes: 13 pixels of 24 bits need 39 bytes and take
    // 40, while 11 pixels of 8 bits take 12.
    const uint32_t row_bytes = (static_cast<uint32_t>(nx) * (bits / 8) + 3) / 4 * 4;
    // The 54 bytes are the 14-byte file header and the 40-byte information header, and a palette
    // entry takes 4. With 256 entries the rows start at byte 1078.
    const uint32_t offset = 54 + 4 * entries;
    base::ByteWriter w;
    w.raw("BM");
    w.u32(offset + row_bytes * static_cast<uint32_t>(ny));
    w.u16(0);
    w.u16(0);
    w.u32(offset);
    w.u32(40);
    w.i32(nx);
    w.i32(ny);
    w.u16(1);
    w.u16(static_cast<uint16_t>(bits));
    w.u32(0);
    w.u32(0);
    w.i32(2835);
    w.i32(2835);
    // In a BMP a colour count of 0 stands for the full palette of the bit depth, 256 for 8 bits,
    // so a shorter palette has to state its own length here.
    w.u32(used);
    w.u32(0);
    // Entries are stored blue, green, red, so index 40 reads as blue 40, green 215 and red 20. The
    // ImageMagick test repeats this arithmetic to turn an index into a colour and must follow any
    // change here.
    for (uint32_t i = 0; i < entries; ++i) {
        w.u8(static_cast<uint8_t>(i));
        w.u8(static_cast<uint8_t>(255 - i));
        w.u8(static_cast<uint8_t>(i / 2));
        w.u8(0);
    }
    // A fill that is neither black nor white gives tests a known starting state: comparing with
    // the blank bytes afterwards shows whether the call wrote any rows at all.
    w.fill(static_cast<size_t>(row_bytes) * static_cast<size_t>(ny), 0xAB);
    if (!plain) w.raw(kTrailer);
    return w.str();
}

// The caller's headers: GRDRDH's description of each grid, with display ranges
// that single precision holds exactly.
struct Headers {
    // The four grids lie one after another, 17 integers and 22 doubles each, so integer i of grid
    // m (from 0) is at 17 * m + i. The refusal test uses this to alter one value of one grid.
    std::vector<int32_t> ihdr = std::vector<int32_t>(17 * 4, 0);
    std::vector<double> rhdr = std::vector<double>(22 * 4, 0.0);
    // The twin gets these values as floats. Quarters such as 12.25 survive that conversion
    // unchanged, which lets the test demand byte-for-byte equal files from both routines.
    std::array<double, 4> low{0.5, 12.25, -3.0, 2.0};
    std::array<double, 4> high{96.25, 80.0, 104.5, 40.75};
    explicit Headers(const std::array<Input, 4>& in) {
        for (size_t m = 0; m < 4; ++m) {
            gridfile::GridHeaderRecords h;
            // Starting at 9 makes a header read that leaves the status untouched fail the check
            // for 0.
            int32_t status = 9;
            GRDRDH(in[m].grid.data(), static_cast<int32_t>(in[m].grid.size()), h.iheader, h.rheader, h.cheader, 512,
                   &status);
            EXPECT_EQ(status, 0);
            std::copy(h.iheader, h.iheader + 17, ihdr.begin() + static_cast<ptrdiff_t>(17 * m));
            std::copy(h.rheader, h.rheader + 22, rhdr.begin() + static_cast<ptrdiff_t>(22 * m));
            // Doubles 13 and 14 are the display range. They are overwritten after the copy, so the
            // ranges used differ from those GRDRDH gave, and multi_flavour hands the same low and
            // high to the reference.
            rhdr[22 * m + 13] = low[m];
            rhdr[22 * m + 14] = high[m];
        }
    }
};

// Makes one call with the arguments held in `a` and `h` and returns the status. The status starts
// at 99, so a routine that does not set it cannot pass for success or for one of the expected
// refusals. `files` and `suns` are name lists passed with their lengths, and `bmp` must already
// exist, since the routine rewrites a bitmap and does not create one.
int32_t img2bmp(Args& a, int32_t palette, Headers& h, const std::string& files, const std::string& suns,
                const std::string& bmp, bool single = false) {
    int32_t spare = 0, ierr = 99;
    // Just the first elements of the zmin and zmax arrays are passed; the other grids are governed
    // by the header ranges.
    float zmin = a.zmin[0], zmax = a.zmax[0];
    // The twin takes the same arguments with single-precision headers.
    const auto call = [&](auto routine, const auto* rhdr) {
        routine(&a.mode, &a.showall, &a.blend, &spare, &spare, &a.background, &a.lx, &a.ly, &a.lz, &a.dmin, &a.dmax,
                a.slopes.data(), &a.bits, a.rev.data(), &a.ncol, &spare, &palette, &a.ntab, a.table.data(),
                a.kind.data(), files.data(), static_cast<int32_t>(files.size()), suns.data(),
                static_cast<int32_t>(suns.size()), h.ihdr.data(), rhdr, &a.nx, &a.ny, &a.colstep, &a.rowstep,
                a.coloff.data(), a.rowoff.data(), &spare, a.stretch.data(), a.eqtab.data(), a.zstep.data(), &zmin,
                &zmax, a.zadd.data(), bmp.data(), static_cast<int32_t>(bmp.size()), &ierr);
    };
    // The lambda is generic in the routine and in the header pointer, so one argument list serves
    // the double and the float version and the two calls cannot drift apart.
    render_test::call_routine_or_twin(single, h.rhdr, IMG2BMP, IMG2BMPS, call);
    return ierr;
}

// Fixes the arguments of the shared scene, so each test here builds its own copy of the same four
// inputs in its own folder.
struct Scene : compositor_test::Scene {
    Scene() : compositor_test::Scene(77, {{{10, 8}, {13, 9}, {9, 12}, {11, 8}}}, 9) {}
};

// Tells the reference which kind of picture to expect. Mode 3 gives palette output even with BITS
// 24 and palette 0. Mode 2 with BITS 24 and palette 1 sets both flags, while mode 1 with the same
// settings gives palette output without step indexes; mode 1 with BITS 8 has them again.
Flavour multi_flavour(const Args& a, int32_t palette, const Headers& h) {
    Flavour f;
    f.img2bmp = true;
    f.palette_output = palette == 1 || a.mode == 3 || a.bits == 8;
    f.step_indexes = a.bits == 8 || (f.palette_output && a.mode != 1 && a.mode != 3);
    f.display_low = h.low;
    f.display_high = h.high;
    return f;
}

// The shared case_args takes this local type as a template argument and reads its fields by name,
// so renaming a field breaks it. The cases are filled by position, so the order matters as well.
struct Case {
    const char* what;
    int32_t mode, bits, palette;
    std::array<int32_t, 4> stretch{1, 1, 1, 1};
    std::array<int32_t, 4> rev{1, 1, 1, 1};
    int32_t blend = 0, showall = 0, ntab = 0, kind4 = 0, background = 0;
};

TEST(MultiGridCompositor, RowsOfEveryModeMatchTheReferenceAndTheRestStays) {
    Scene s;
    Headers h(s.in);
    const std::vector<Case> cases{
        {"rainbow overlay", 2, 24, 0, {2, 1, 1, 1}, {2, 1, 1, 1}, 0, 0, 0, 0, 1},
        {"overlay in a palette picture", 2, 24, 1, {3, 1, 1, 1}},
        {"palette overlay", 1, 24, 1},
        {"palette overlay, BITS 8", 1, 8, 0},
        {"level lookup", 3, 24, 0},
        {"shaded relief", 4, 8, 0},
        {"sun-shaded rainbow", 5, 24, 0},
        {"sun-shaded ramp", 5, 24, 0, {1, 1, 1, 1}, {1, 1, 1, 1}, 0, 0, 3},
        {"sun-shaded palette", 5, 8, 0, {2, 1, 1, 1}},
        {"sun-shaded grey", 12, 24, 0},
        {"intensity", 6, 24, 0, {1, 1, 1, 2}, {2, 1, 1, 1}, 0, 1, 0, 2},
        {"intensity palette", 6, 8, 0, {1, 1, 1, 1}, {1, 1, 1, 1}, 0, 0, 0, 2},
        {"composite, brightness set, linear modulation", 7, 24, 0},
        {"composite, brightness multiplied", 7, 24, 0, {2, 3, 1, 2}, {1, 2, 1, 2}, 1},
        {"composite, complemented", 7, 24, 0, {1, 1, 1, 3}, {1, 1, 2, 1}, 10, 0, 0, 0, 1},
        {"composite cube", 7, 8, 0, {1, 1, 1, 1}, {1, 1, 1, 1}, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Args a = compositor_test::case_args(c);
        // Replaces the lookup table with one that does not rise steadily and whose values fit in a
        // byte: entry 1000 becomes 5000 % 4096 / 17 = 53, and the largest value is 4095 / 17 =
        // 240.
        for (int k = 0; k < 4096; ++k) a.table5()[k] = (k * 5) % 4096 / 17;
        const Flavour f = multi_flavour(a, c.palette, h);
        // The bit depth and palette of the prepared file must agree with what the call will write,
        // because IMG2BMP refuses a bitmap that does not match; both therefore come from the
        // flavour and not from BITS.
        const std::string before = bitmap_bytes(a.nx, a.ny, f.palette_output ? 8 : 24, f.palette_output ? 256 : 0, 0);
        const std::string bmp = s.dir.write("m" + std::to_string(n++) + ".bmp", before);
        ASSERT_EQ(img2bmp(a, c.palette, h, s.files, s.suns, bmp), 0);
        const std::string after = testsupport::TempDir::read(bmp);
        // An equal size shows that the rows were replaced in place, with nothing cut off or
        // appended. It also keeps the substr calls below within the string.
        ASSERT_EQ(after.size(), before.size());
        const size_t offset = 54 + (f.palette_output ? 1024 : 0);
        EXPECT_EQ(after.substr(0, offset), before.substr(0, offset));
        EXPECT_EQ(after.substr(after.size() - 7), kTrailer);
        const int data = compositor_test::compare_with_reference(render_test::read_bmp(bmp), a, f, s.inputs());
        // The comparison returns the number of data pixels. Asking for more than a quarter of the
        // picture keeps a nearly empty result from passing merely because the reference is empty
        // too.
        EXPECT_GT(data, a.nx * a.ny / 4);
    }
}

TEST(MultiGridCompositor, HeaderRangesRuleTheCompositeAndTheTwinAgrees) {
    Scene s;
    Headers h(s.in);
    Args a;
    a.mode = 7;
    a.blend = 1;
    a.coloff = a.rowoff = {0, 0, 0, 0};
    const std::string blank = bitmap_bytes(a.nx, a.ny, 24, 0, 0);
    const std::string first = s.dir.write("first.bmp", blank);
    ASSERT_EQ(img2bmp(a, 0, h, s.files, s.suns, first), 0);
    // ZMIN and ZMAX do not reach the composite: its grids use their display ranges.
    a.zmin[0] = -500.0f;
    // A range of -500 to 3 is far from the display ranges in the headers, so a composite that used
    // it would change and the two files would differ.
    a.zmax[0] = 3.0f;
    const std::string second = s.dir.write("second.bmp", blank);
    ASSERT_EQ(img2bmp(a, 0, h, s.files, s.suns, second), 0);
    EXPECT_EQ(testsupport::TempDir::read(second), testsupport::TempDir::read(first));
    // The single-precision twin, given the same headers, writes the same rows.
    for (const int32_t mode : {7, 6, 5}) {
        SCOPED_TRACE(mode);
        a.mode = mode;
        a.kind[3] = 2;
        // Both files start again from the blank bytes in each pass, because the previous mode has
        // already overwritten their rows.
        const std::string plain = s.dir.write("plain.bmp", blank);
        const std::string twin = s.dir.write("twin.bmp", blank);
        ASSERT_EQ(img2bmp(a, 0, h, s.files, s.suns, plain), 0);
        ASSERT_EQ(img2bmp(a, 0, h, s.files, s.suns, twin, true), 0);
        EXPECT_EQ(testsupport::TempDir::read(twin), testsupport::TempDir::read(plain));
        // Two runs that both wrote nothing would agree as well; this check rules that out.
        EXPECT_NE(testsupport::TempDir::read(plain), blank);
    }
}

TEST(MultiGridCompositor, CallsThatDisagreeWithTheFilesLeaveTheBitmapAsItWas) {
    Scene s;
    using compositor_test::name_list;
    // The cases are filled by position, so a new field belongs at the end. The defaults describe a
    // call that fits a 12 by 10 picture of 24 bits.
    struct Refusal {
        const char* what;
        std::string bitmap;  // the BMP's bytes; empty: no file
        int32_t mode = 2, bits = 24, palette = 0, nx = 12;
        std::string files, suns;
        int32_t expected = -1;
        int raster_input_one = 0;
        int wrong_columns_of_two = 0;
        int32_t kind3 = 2;
    };
    const std::string good24 = bitmap_bytes(12, 10, 24, 0, 0);
    const std::string good8 = bitmap_bytes(12, 10, 8, 256, 0);
    std::string not_bmp = good24;
    not_bmp[0] = 'X';
    std::string offset_in_palette = good8;
    // Bytes 10 to 13 hold the start of the rows, lowest byte first: 1078 is stored as 0x36, 0x04,
    // 0, 0. With 60 and 0 in the first two the rows would start 6 bytes into the palette.
    offset_in_palette[10] = 60;
    offset_in_palette[11] = 0;
    // Some sizes behind the cases: a row of 12 pixels takes 36 bytes, so 54 + 36 * 9 keeps nine of
    // the ten rows; 15 x 15 indexes need 225 colours, not 100; and 40001 pixels make a padded row
    // of 120004 bytes.
    const std::vector<Refusal> cases{
        {"input 1 of a raster format", good24, 2, 24, 0, 12, s.files, s.suns, -1, 5},
        {"another width", bitmap_bytes(13, 10, 24, 0, 0), 2, 24, 0, 12, s.files, s.suns, imaging::kCompositeBitmapMismatch},
        {"another height", bitmap_bytes(12, 9, 24, 0, 0), 2, 24, 0, 12, s.files, s.suns, imaging::kCompositeBitmapMismatch},
        {"an 8-bit file for 24-bit rows", good8, 2, 24, 0, 12, s.files, s.suns, imaging::kCompositeBitmapMismatch},
        {"rows cut short", good24.substr(0, 54 + 36 * 9), 2, 24, 0, 12, s.files, s.suns,
         imaging::kCompositeBitmapMismatch},
        {"a palette of 100 colours for the 15 x 15 indexes", bitmap_bytes(12, 10, 8, 100, 100), 5, 24, 1, 12, s.files,
         s.suns, imaging::kCompositeBitmapMismatch},
        {"not a BMP", not_bmp, 2, 24, 0, 12, s.files, s.suns, imaging::kCompositeBitmapMismatch},
        {"rows starting inside the palette", offset_in_palette, 2, 8, 0, 12, s.files, s.suns,
         imaging::kCompositeBitmapMismatch},
        {"no BMP", "", 2, 24, 0, 12, s.files, s.suns, imaging::kRenderWriteFailed},
        {"a header of another grid", good24, 2, 24, 0, 12, s.files, s.suns, imaging::kRenderGridUnreadable, 0, 1},
        {"a grid that is missing", good24, 2, 24, 0, 12, name_list({s.in[0].grid, s.dir.file("none.grd"), s.in[2].grid}),
         s.suns, imaging::kRenderGridUnreadable},
        {"an input that takes part without a name", good24, 2, 24, 0, 12, name_list({s.in[0].grid, s.in[1].grid}),
         s.suns, -1},
        {"the gradient file of another grid", good24, 5, 24, 0, 12, s.files,
         name_list({s.in[0].sun, s.in[0].sun, s.in[2].sun}), imaging::kRenderSunUnreadable},
        {"relief in a 24-bit picture", good24, 4, 24, 0, 12, s.files, s.suns, -1},
        {"a row above 120000 bytes", good24, 2, 24, 0, 40001, s.files, s.suns, -1},
    };
    int n = 0;
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        // Built afresh for each case, because the two lines below may alter it.
        Headers h(s.in);
        if (c.raster_input_one) h.ihdr[0] = c.raster_input_one;
        if (c.wrong_columns_of_two) h.ihdr[17 + 13] += c.wrong_columns_of_two;
        Args a;
        a.mode = c.mode;
        a.bits = c.bits;
        a.nx = c.nx;
        a.kind[2] = c.kind3;
        const std::string name = "r" + std::to_string(n++) + ".bmp";
        // An empty bitmap means that just the path is made up. The check further down then demands
        // that the refused call did not create the file.
        const std::string bmp = c.bitmap.empty() ? s.dir.file(name) : s.dir.write(name, c.bitmap);
        EXPECT_EQ(img2bmp(a, c.palette, h, c.files, c.suns, bmp), c.expected);
        if (c.bitmap.empty())
            EXPECT_FALSE(geosoft_test::file_exists(bmp));
        else
            EXPECT_EQ(testsupport::TempDir::read(bmp), c.bitmap);
    }
    // A raster format in inputs 2 to 4 is not looked at.
    Headers h(s.in);
    // Integer 51 is the first of the fourth grid, the same position that the first case changes
    // for input 1.
    h.ihdr[17 * 3] = 6;
    Args a;
    a.nx = 12;
    const std::string bmp = s.dir.write("raster4.bmp", good24);
    EXPECT_EQ(img2bmp(a, 0, h, s.files, s.suns, bmp), 0);
    // A level lookup whose every entry has low byte 0 writes index 0 only,
    // which a palette of a single entry holds; one entry of low byte 1 needs two.
    {
        Args lookup;
        lookup.nx = 12;
        lookup.mode = 3;
        // 512 is 0x200, so its low byte is 0 although the value itself is far above the single
        // palette entry.
        std::fill(lookup.table5(), lookup.table5() + 4096, 512);
        const std::string one_entry = bitmap_bytes(12, 10, 8, 1, 1);
        const std::string fits = s.dir.write("one_entry.bmp", one_entry);
        EXPECT_EQ(img2bmp(lookup, 1, h, s.files, s.suns, fits), 0);
        lookup.table5()[100] = 1;
        // The file accepted above has been rewritten by now, so the refusal is tried on a fresh
        // one that can be compared with its original bytes.
        const std::string too_small = s.dir.write("one_entry_refused.bmp", one_entry);
        EXPECT_EQ(img2bmp(lookup, 1, h, s.files, s.suns, too_small), imaging::kCompositeBitmapMismatch);
        EXPECT_EQ(testsupport::TempDir::read(too_small), one_entry);
    }
    // The narrowest picture and the widest row are composed.
    for (const int32_t nx : {1, 40000}) {
        // 40000 pixels of 3 bytes make exactly 120000 bytes, the largest row accepted; 40001 is
        // among the refusals above.
        SCOPED_TRACE(nx);
        Args edge;
        edge.nx = nx;
        const std::string blank = bitmap_bytes(nx, 10, 24, 0, 0);
        const std::string edge_bmp = s.dir.write("edge.bmp", blank);
        EXPECT_EQ(img2bmp(edge, 0, h, s.files, s.suns, edge_bmp), 0);
        EXPECT_NE(testsupport::TempDir::read(edge_bmp), blank);
    }
}

// An argument that is not there (a null pointer for any value the routine
// reads) is refused before anything is opened.
TEST(MultiGridCompositor, MissingArgumentsAreRefused) {
    Scene s;
    Headers h(s.in);
    Args a;
    const std::string before = bitmap_bytes(a.nx, a.ny, 24, 0, 0);
    const std::string bmp = s.dir.write("n.bmp", before);
    int32_t spare = 0, palette = 0;
    float zmin = a.zmin[0], zmax = a.zmax[0];
    // Whatever order the arguments are evaluated in, each of the 30 is left out once.
    for (int missing = 0; missing < 30; ++missing) {
        SCOPED_TRACE(missing);
        int k = 0;
        // Counts its calls and returns null for the one whose number equals `missing`. Arguments
        // passed without it, such as the slopes, the table and the sun names, are not tested for
        // null here.
        const auto p = [&](auto* pointer) { return k++ == missing ? nullptr : pointer; };
        int32_t ierr = 99;
        IMG2BMP(p(&a.mode), p(&a.showall), p(&a.blend), &spare, &spare, p(&a.background), p(&a.lx), p(&a.ly),
                p(&a.lz), p(&a.dmin), p(&a.dmax), a.slopes.data(), p(&a.bits), p(a.rev.data()), p(&a.ncol), &spare,
                p(&palette), p(&a.ntab), a.table.data(), p(a.kind.data()), p(s.files.data()),
                static_cast<int32_t>(s.files.size()), s.suns.data(), static_cast<int32_t>(s.suns.size()),
                p(h.ihdr.data()), p(h.rhdr.data()), p(&a.nx), p(&a.ny), p(&a.colstep), p(&a.rowstep),
                p(a.coloff.data()), p(a.rowoff.data()), &spare, p(a.stretch.data()), a.eqtab.data(),
                p(a.zstep.data()), p(&zmin), p(&zmax), p(a.zadd.data()), p(bmp.data()),
                static_cast<int32_t>(bmp.size()), &ierr);
        // Ties the loop bound to the number of wrapped arguments: wrapping one more without
        // raising 30 would leave one of them untested.
        ASSERT_EQ(k, 30);
        EXPECT_EQ(ierr, -1);
        EXPECT_EQ(testsupport::TempDir::read(bmp), before);
    }
}

TEST(MultiGridCompositor, ImageMagickReadsTheRewrittenBitmap) {
    // A machine without ImageMagick fails this test; it is not skipped.
    if (!oracle::program_exists("/usr/bin/identify")) FAIL() << "ImageMagick not installed";
    Scene s;
    Headers h(s.in);
    for (const int32_t bits : {8, 24}) {
        SCOPED_TRACE(bits);
        Args a;
        // An odd width gives padded rows in both depths, 12 bytes for 11 at 8 bits and 36 for 33
        // at 24 bits, so a reader that sees the padding wrongly would find another pixel.
        a.nx = 11;
        a.mode = 5;
        a.bits = bits;
        const std::string bmp = s.dir.write("i" + std::to_string(bits) + ".bmp",
                                            bitmap_bytes(a.nx, a.ny, bits, bits == 8 ? 256 : 0, 0, true));
        ASSERT_EQ(img2bmp(a, 0, h, s.files, s.suns, bmp), 0);
        // The bottom-left pixel; in the 8-bit picture through the file's own palette.
        const Pixel want = compositor_test::reference_pixel(a, multi_flavour(a, 0, h), s.inputs(), a.ny, 1);
        int r = want.red, g = want.green, b = want.blue;
        if (bits == 8) {
            r = want.index / 2;
            g = 255 - want.index;
            b = want.index;
        }
        // The reference counts rows and columns from 1 while this check counts from 0, so row 10,
        // column 1 is asked for as 0, 9.
        render_test::expect_magick_reads(bmp, "11 10", 0, 9, r, g, b);
    }
}

} // namespace
