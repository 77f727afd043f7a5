// Tests of the image mosaic MRGBMP / MRGBMPS: pictures made from small image
// files written here, compared pixel by pixel with a mosaic computed from pixel
// centres, plus the failure statuses and an identify / gdalinfo check.
#include "numlib/imaging/ImageMosaic.h"
#include "numlib/include/quantrel.h"
#include "numlib/tests/MosaicTesting.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using mosaic_test::Bgr;
using mosaic_test::Image;
using mosaic_test::image_bytes;
using mosaic_test::MosaicRun;
using mosaic_test::Picture;
using mosaic_test::expected_pixel;
using mosaic_test::kWhite;
using mosaic_test::run_mosaic;
using mosaic_test::solid;

// Checks the file against the pixel-centre mosaic. Rows and columns count from 1 in the order in
// which the file stores them, and expected_pixel takes the column before the row.
void expect_picture(const std::string& bmp, const std::vector<Image>& images, const Picture& p) {
    const std::string bytes = testsupport::TempDir::read(bmp);
    // The 54 bytes are the BMP file header (14) and info header (40). This must be an ASSERT,
    // since the loop below indexes bytes without a check; it leaves only this helper, and the
    // calling test goes on.
    ASSERT_EQ(bytes.size(), 54u + static_cast<size_t>(p.ny) * p.rb());
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    for (int i = 1; i <= p.ny; ++i)
        for (int k = 1; k <= p.nx; ++k) {
            // With rows of 12 bytes, row 2, column 3 starts at 54 + 12 + 6 = 72. The row length,
            // not 3 * nx, is the step from row to row, so padding is skipped.
            const size_t at = 54 + static_cast<size_t>(i - 1) * p.rb() + 3 * (k - 1);
            const Bgr got{uint8_t(bytes[at]), uint8_t(bytes[at + 1]), uint8_t(bytes[at + 2])};
            EXPECT_EQ(got, expected_pixel(images, p, k, i)) << "row " << i << " column " << k;
        }
}

// One picture to compose. The order of the images matters: an earlier one hides a later one except
// where it is white.
struct MosaicCase {
    const char* name;
    std::vector<Image> images;
    Picture picture;
};

// Shared by the pixel test and the single-precision test, so a case added here is run through both
// routines.
std::vector<MosaicCase> mosaic_cases() {
    std::vector<MosaicCase> cases;
    {  // overlap: the first image shows except where it is white
        // The images share the strip from x = 1 to 2. In the pixel row where the first is white
        // there, the second's {200, 100, 50} must show; in the other row the first's {10, 20, 30}
        // must win.
        Image a = solid(0, 0, 2, 2, {10, 20, 30});
        a.pixels[0][1] = kWhite;
        a.pixels[1][0] = {1, 2, 3};
        Image b = solid(1, 0, 3, 2, {200, 100, 50});
        b.pixels[1][2] = {7, 8, 9};
        cases.push_back({"overlap", {a, b}, Picture{}});
    }
    {  // an all-white image leaves the picture white; a row under no image is white
        // The image spans y = 1 to 3 of a picture that goes from 0 to 3, so only the southern row
        // is uncovered. White is both the background and the colour that lets later images
        // through.
        Picture p;
        p.ny = 3;
        p.ymax = 3;
        cases.push_back({"white and uncovered", {solid(0, 1, 4, 2, kWhite)}, p});
    }
    {  // magnified: picture pixels half the image's; rows repeat
        // Six columns and four rows of 0.5 cover the image's 3 by 2, so each image pixel fills a
        // block of two by two. The two odd pixels show a shift or a flip.
        Image a = solid(0, 0, 3, 2, {40, 50, 60});
        a.pixels[0][2] = {90, 91, 92};
        a.pixels[1][1] = {11, 12, 13};
        Picture p;
        p.nx = 6;
        p.ny = 4;
        p.dy = 0.5;
        p.dxcol = 0.5;
        cases.push_back({"magnified", {a}, p});
    }
    {  // an image starting west of the picture contributes from column 1 on
        // The image spans x = -2 to 2, so its first two columns are cut off and picture column 1
        // shows the third, {2, 20, 40}. Each column has its own colour, so an error of one column
        // is seen.
        Image a = solid(-2, 0, 4, 1, {0, 0, 0});
        for (int c = 0; c < 4; ++c) a.pixels[0][c] = {uint8_t(c), uint8_t(10 * c), uint8_t(20 * c)};
        Picture p;
        p.ny = 1;
        p.ymax = 1;
        cases.push_back({"west of picture", {a}, p});
    }
    {  // COLOUR 0: 24-bit pixels become greys, (10 + 20 + 33) div 3 = 21
        Picture p;
        p.colour = 0;
        cases.push_back({"grey 24-bit", {solid(0, 0, 4, 2, {10, 20, 33})}, p});
    }
    {  // a picture whose west edge is away from 0, an image stored from its first byte
        Image a = solid(101, 0, 3, 2, {60, 70, 80});
        a.offset = 0;
        a.pixels[0][0] = {1, 2, 3};
        a.pixels[1][2] = {4, 5, 6};
        Picture p;
        // The picture has two west edges, one for finding the runs of image pixels and one for the
        // columns, and they have to move together. The image begins one unit further east, at 101.
        p.xw = p.x0 = 100;
        cases.push_back({"west edge at 100", {a}, p});
    }
    {  // an image of one column, two picture columns wide
        Image a = solid(1, 0, 1, 2, {70, 80, 90});
        // One image column of width 2 spans x = 1 to 3, so a single stored pixel has to be
        // repeated across the row.
        a.width = 2;
        a.pixels[1][0] = {15, 25, 35};
        cases.push_back({"one column", {a}, Picture{}});
    }
    // Palette image: PAL colours, or greys from GREY in modes 4 to 6.
    const std::pair<int, const char*> modes[] = {{0, "palette colours"},
                                                 {3, "palette colours, mode 3"},
                                                 {4, "palette greys, mode 4"},
                                                 {6, "palette greys, mode 6"},
                                                 {7, "palette colours, mode 7"}};
    for (const auto& [mode, name] : modes) {
        Image a = solid(0, 0, 4, 2, {0, 0, 0});
        a.palette = true;
        // The third colour is white, so where a palette image holds index 2 and is drawn in
        // colours, the {5, 6, 7} of the second image must show through.
        a.colours = {{1, 2, 3}, {100, 110, 120}, {255, 255, 255}, {9, 0, 200}};
        // A palette pixel holds its index in the first byte. The first row has indices 0, 1, 2, 3
        // and the second 1, 2, 3, 0, so each colour is used and the rows differ.
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 4; ++c) a.pixels[r][c] = {uint8_t((r + c) % 4), 0, 0};
        Picture p;
        p.mode = mode;
        cases.push_back({name, {a, solid(0, 0, 4, 2, {5, 6, 7})}, p});
    }
    return cases;
}

TEST(ImageMosaic, PicturesMatchPixelCentreMosaic) {
    for (const MosaicCase& c : mosaic_cases()) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const std::string bmp = dir.file("mosaic.bmp");
        const MosaicRun run = run_mosaic<false>(dir, c.images, c.picture, bmp);
        // An ASSERT, because after a failure there may be no picture to compare.
        ASSERT_EQ(run.status, imaging::kMosaicOk);
        expect_picture(bmp, c.images, c.picture);
        // Entry 0 belongs to no image, as images count from 1. An entry of 0 is what each image
        // must be left with after the run.
        for (size_t j = 1; j < run.units.size(); ++j) EXPECT_EQ(run.units[j], 0);
    }
}

// The double-precision file is already checked pixel by pixel above, so comparing all bytes is
// enough here and covers the headers as well.
TEST(ImageMosaic, SinglePrecisionTwinWritesTheSamePicture) {
    for (const MosaicCase& c : mosaic_cases()) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        ASSERT_EQ(run_mosaic<false>(dir, c.images, c.picture, dir.file("d.bmp")).status, 0);
        ASSERT_EQ(run_mosaic<true>(dir, c.images, c.picture, dir.file("s.bmp")).status, 0);
        EXPECT_EQ(testsupport::TempDir::read(dir.file("d.bmp")), testsupport::TempDir::read(dir.file("s.bmp")));
    }
}

TEST(ImageMosaic, RowsUnderLastComposedRowAndColumnReached) {
    testsupport::TempDir dir;
    Picture p;
    p.ny = 3;
    p.ymax = 3;
    // Image 1 covers the two southern picture rows, image 2 only the northern one.
    const MosaicRun run = run_mosaic<false>(dir, {solid(0, 0, 2, 2, {1, 1, 1}), solid(0, 2, 3, 1, {2, 2, 2})}, p,
                                      dir.file("m.bmp"));
    ASSERT_EQ(run.status, 0);
    // The northern row is composed last. Image 1 ends at y = 2 and is not under it, so its entry
    // is 0; image 2 is there with its only row, 1. The column reached is 3, the width of image 2,
    // where image 1 would end at 2.
    EXPECT_EQ(run.rownow[1], 0);
    EXPECT_EQ(run.rownow[2], 1);
    EXPECT_EQ(run.col, 3);
}

TEST(ImageMosaic, FailuresHaveStatusesAndLeaveTheOutputAlone) {
    // Each entry departs from a good request in one way. A row_bytes of 0 is what the entries that
    // test something else pass; it is not refused as a size by itself, since some of them expect
    // other statuses.
    struct Failure {
        const char* name;
        int32_t status;
        int row_bytes;
        bool short_file;
        bool missing_file;
        bool bad_folder;
        bool too_few_names;
        // Left null by the entries that do not alter the image. The lambdas capture nothing, which
        // is what lets them convert to a plain function pointer.
        void (*change)(Image&) = nullptr;  // an image description the routine refuses
    };
    const std::vector<Failure> failures = {
        {"row bytes below the pixels", imaging::kMosaicBadSize, 9, false, false, false, false},
        {"row bytes above the buffer", imaging::kMosaicBadSize, 65536, false, false, false, false},
        {"image file missing", imaging::kMosaicImageMissing, 0, false, true, false, false},
        {"image file short", imaging::kMosaicImageShort, 0, true, false, false, false},
        {"output folder missing", imaging::kMosaicWriteFailed, 0, false, false, true, false},
        {"fewer names than images", imaging::kMosaicBadSize, 0, false, false, false, true},
        {"an image of no columns", imaging::kMosaicBadSize, 0, false, false, false, false,
         [](Image& im) { im.columns = 0; }},
        {"an image of no rows", imaging::kMosaicBadSize, 0, false, false, false, false, [](Image& im) { im.rows = 0; }},
        {"an image without a west edge", imaging::kMosaicBadSize, 0, false, false, false, false,
         [](Image& im) { im.west = std::numeric_limits<float>::quiet_NaN(); }},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.name);
        testsupport::TempDir dir;
        const std::string good = "previous picture";
        // The old contents are put in place before the run, so finding them afterwards shows that
        // a failed run neither truncated nor replaced the file. In the missing folder no such file
        // can exist.
        const std::string bmp = f.bad_folder ? dir.file("no/such/m.bmp") : dir.write("m.bmp", good);
        Picture p;
        p.row_bytes = f.row_bytes;
        std::vector<Image> images = {solid(0, 0, 4, 2, {3, 4, 5})};
        if (f.change) f.change(images[0]);
        MosaicRun run;
        if (f.missing_file) {
            run = run_mosaic<false>(dir, images, p, bmp, {"absent.raw"});
        } else if (f.short_file || f.too_few_names) {
            Image im = images[0];
            // Twenty bytes cannot hold 4 by 2 pixels of three bytes, which take 24.
            dir.write("short.raw", image_bytes(im).substr(0, 20));
            // Two images with one name, and that file is short as well. The expected status is
            // kMosaicBadSize, so the names have to be counted before any image is read.
            const std::vector<Image> two = {im, im};
            run = f.short_file ? run_mosaic<false>(dir, images, p, bmp, {"short.raw"})
                               : run_mosaic<false>(dir, two, p, bmp, {"short.raw"});
        } else {
            run = run_mosaic<false>(dir, images, p, bmp);
        }
        EXPECT_EQ(run.status, f.status);
        // A failed run must also leave 0 as the image's unit.
        EXPECT_EQ(run.units[1], 0);
        if (!f.bad_folder) {
            EXPECT_EQ(testsupport::TempDir::read(bmp), good);
        }
    }
}

// Requests the routine cannot hold, at both sides of each limit: the refused ones
// give their status before any output is begun and leave the earlier picture whole.
TEST(ImageMosaic, RequestsAtTheLimitsOfTheBuffersAndLattices) {
    testsupport::TempDir dir;
    const Image image = solid(0, 0, 4, 2, {3, 4, 5});
    dir.write("image1.raw", image_bytes(image));
    const std::string previous = "previous picture";
    // The request names its image without a folder, so the current folder has to be the temporary
    // one. A full path might also exceed the 64 characters that a name may have. Being declared
    // after dir, this object is destroyed before it.
    const testsupport::ScopedCurrentFolder here(dir.path());
    // The arrays a request points to, one block per image, with block 0 unused. ext has 7 numbers
    // per image and isize 3, so image 1 starts at ext[7] and isize[3]; thus ext[12] is its column
    // width and isize[4] its column count.
    struct Tables {
        std::vector<float> ext = std::vector<float>(14, 0.0f);
        std::vector<int32_t> isize = std::vector<int32_t>(6, 0), ioff = {0, 7}, irecl = {0, 12}, ipal = {0, 0};
        std::vector<int32_t> grey = mosaic_test::grey_table(), pal = std::vector<int32_t>(mosaic_test::kPal * 8, 0);
        std::vector<int32_t> units = {5, 5}, rownow = {0, 0};
    };
    // change gets a valid request and its tables and spoils or stretches one thing. The generic
    // lambdas capture nothing, so they convert to this function pointer.
    struct Case {
        const char* what;
        int32_t status;
        void (*change)(imaging::MosaicRequest&, Tables&);
    };
    // The limits come in pairs, the last value accepted and the first refused. Picture rows may
    // have 65532 bytes but not 65533. An accepted image limit still ends in kMosaicImageShort or
    // kMosaicImageMissing, as no such file exists; that status shows that the size check was
    // passed.
    const Case cases[] = {
        {"a picture of no columns", imaging::kMosaicBadSize, [](auto& r, auto&) { r.nx = 0; }},
        {"a picture of no rows", imaging::kMosaicBadSize, [](auto& r, auto&) { r.ny = 0; }},
        {"a negative image count", imaging::kMosaicBadSize, [](auto& r, auto&) { r.nimg = -1; }},
        {"no images: a white picture", imaging::kMosaicOk, [](auto& r, auto&) { r.nimg = 0; }},
        {"row bytes one below the pixels", imaging::kMosaicBadSize, [](auto& r, auto&) { r.row_bytes = 11; }},
        {"row bytes filling the buffer", imaging::kMosaicOk, [](auto& r, auto&) { r.row_bytes = 65532; }},
        {"row bytes one above the buffer", imaging::kMosaicBadSize, [](auto& r, auto&) { r.row_bytes = 65533; }},
        {"a picture file past 4 GiB", imaging::kMosaicBadSize,
         [](auto& r, auto&) {
             // 65532 * 65600 = 4298899200 bytes, more than the 4294967296 that the 32-bit size
             // field of a BMP can count. Each of the two values must be allowed by itself for this
             // to test the product.
             r.row_bytes = 65532;
             r.ny = 65600;
         }},
        {"a row height of 0", imaging::kMosaicBadSize, [](auto& r, auto&) { r.dy = 0.0; }},
        {"a negative column width", imaging::kMosaicBadSize, [](auto& r, auto&) { r.dxcol = -1.0; }},
        {"an infinite column width", imaging::kMosaicBadSize,
         [](auto& r, auto&) { r.dxcol = std::numeric_limits<double>::infinity(); }},
        {"no north edge", imaging::kMosaicBadSize, [](auto& r, auto&) { r.ymax = std::nan(""); }},
        {"no west edge for the runs", imaging::kMosaicBadSize, [](auto& r, auto&) { r.x0 = std::nan(""); }},
        {"no west edge for the columns", imaging::kMosaicBadSize,
         [](auto& r, auto&) { r.xw = -std::numeric_limits<double>::infinity(); }},
        {"fewer names than images", imaging::kMosaicBadSize, [](auto& r, auto&) { r.files.clear(); }},
        {"an image of no columns", imaging::kMosaicBadSize, [](auto&, auto& t) { t.isize[4] = 0; }},
        {"an image of no rows", imaging::kMosaicBadSize, [](auto&, auto& t) { t.isize[5] = 0; }},
        {"an image column width of 0", imaging::kMosaicBadSize, [](auto&, auto& t) { t.ext[12] = 0.0f; }},
        {"a negative image row height", imaging::kMosaicBadSize, [](auto&, auto& t) { t.ext[13] = -1.0f; }},
        {"an image without a south edge", imaging::kMosaicBadSize, [](auto&, auto& t) { t.ext[10] = std::nanf(""); }},
        {"an image without a north edge", imaging::kMosaicBadSize,
         [](auto&, auto& t) { t.ext[11] = std::numeric_limits<float>::infinity(); }},
        {"a negative offset", imaging::kMosaicBadSize, [](auto&, auto& t) { t.ioff[1] = -1; }},
        {"a negative row length", imaging::kMosaicBadSize, [](auto&, auto& t) { t.irecl[1] = -1; }},
        // Image rows that fit the buffer are read, and this file is too short for them.
        {"24-bit image rows filling the buffer", imaging::kMosaicImageShort, [](auto&, auto& t) { t.isize[4] = 21844; }},
        {"24-bit image rows one pixel beyond the buffer", imaging::kMosaicBadSize,
         [](auto&, auto& t) { t.isize[4] = 21845; }},
        {"palette image rows of as many pixels", imaging::kMosaicImageShort,
         [](auto&, auto& t) {
             // A palette pixel takes one byte, so 21845 of them fit easily, while as 24-bit pixels
             // they need 65535 bytes and exceed the 65532 of the buffer.
             t.isize[4] = 21845;
             t.ipal[1] = 1;
         }},
        {"palette image rows one beyond the buffer", imaging::kMosaicBadSize,
         [](auto&, auto& t) {
             // At one byte per pixel this is 65533 bytes, one more than the buffer holds.
             t.isize[4] = 65533;
             t.ipal[1] = 1;
         }},
        {"a name of 64 characters", imaging::kMosaicImageMissing,
         [](auto& r, auto&) { r.files[0] = std::string(60, 'n') + ".raw"; }},
        {"a name of 65 characters", imaging::kMosaicBadSize,
         [](auto& r, auto&) { r.files[0] = std::string(61, 'n') + ".raw"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, so a change cannot leak into the next one.
        Tables t;
        t.ext[7 + 1] = image.west;
        t.ext[7 + 3] = image.south;
        t.ext[7 + 4] = image.north();
        t.ext[7 + 5] = image.width;
        t.ext[7 + 6] = image.height;
        t.isize[3 + 1] = image.columns;
        t.isize[3 + 2] = image.rows;
        imaging::MosaicRequest r;
        r.nx = 4;
        r.ny = 2;
        r.dy = 1.0;
        r.ymax = 2.0;
        r.dxcol = 1.0;
        r.nimg = 1;
        // Four pixels of three bytes, the shortest row this picture may have; the case with 11 is
        // one below it.
        r.row_bytes = 12;
        r.files = {"image1.raw"};
        // The earlier picture is written again each time, because an accepted case replaces it.
        r.bmp = dir.write("m.bmp", previous);
        c.change(r, t);
        // The pointers are taken after the change, so they stay right even if a change makes a
        // table reallocate. The tables must outlive the call.
        r.ext = t.ext.data();
        r.isize = t.isize.data();
        r.ioff = t.ioff.data();
        r.irecl = t.irecl.data();
        r.ipal = t.ipal.data();
        r.grey = t.grey.data();
        r.pal = t.pal.data();
        imaging::MosaicState state;
        // The units start at 5, so the 0 expected at the end must have been stored by the routine.
        state.units = t.units.data();
        state.rownow = t.rownow.data();
        EXPECT_EQ(imaging::make_image_mosaic(r, state), c.status);
        const std::string written = testsupport::TempDir::read(r.bmp);
        if (c.status == imaging::kMosaicOk) {
            // Both accepted cases keep ny = 2, so the size is 54 + 2 * 12 = 78 or 54 + 2 * 65532 =
            // 131118 bytes.
            EXPECT_EQ(written.size(), 54u + 2u * static_cast<size_t>(r.row_bytes));
            EXPECT_EQ(written.substr(0, 2), "BM");
        } else {
            EXPECT_EQ(written, previous);
        }
        // With a count of 0 or -1 there is no image 1, so nothing is asked of its entry.
        if (r.nimg > 0) EXPECT_EQ(t.units[1], 0);
    }
}

TEST(ImageMosaic, SplitsNamesAtCarriageReturns) {
    // The count is an upper limit: the third name is dropped here, and below a count of 5 still
    // gives two names with no empty ones added. Blanks after a name are cut off.
    EXPECT_EQ(imaging::split_mosaic_names("a.bmp\rb.bmp  \rc", 2), (std::vector<std::string>{"a.bmp", "b.bmp"}));
    EXPECT_EQ(imaging::split_mosaic_names("a\rb", 5), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(imaging::split_mosaic_names("", 3).empty());
}

TEST(ImageMosaic, OraclesReadThePicture) {
    const bool identify = oracle::program_exists("/usr/bin/identify");
    const bool gdal = oracle::program_exists("/usr/bin/gdalinfo");
    // One of the two programs is enough; the test fails only when both are absent, and each is
    // asked only if it is there.
    if (!identify && !gdal) FAIL() << "neither identify nor gdalinfo installed";
    testsupport::TempDir dir;
    Picture p;
    // Width and height differ, so swapping them would show. Five pixels take 15 bytes, which is
    // not a multiple of the four to which BMP rows are padded.
    p.nx = 5;
    p.ny = 3;
    p.ymax = 3;
    const std::string bmp = dir.file("m.bmp");
    ASSERT_EQ(run_mosaic<false>(dir, {solid(0, 0, 5, 3, {10, 20, 30})}, p, bmp).status, 0);
    if (identify) {
        const auto out = oracle::run("identify -format '%w %h %[channels]' '" + bmp + "'");
        ASSERT_TRUE(out.has_value());
        EXPECT_EQ(out->substr(0, 4), "5 3 ");
        EXPECT_NE(out->find("rgb"), std::string::npos) << *out;
    }
    if (gdal) {
        const auto out = oracle::run("gdalinfo '" + bmp + "'");
        ASSERT_TRUE(out.has_value());
        EXPECT_NE(out->find("Size is 5, 3"), std::string::npos) << *out;
        // A third band shows that gdalinfo takes the file for a colour picture and not for a grey
        // or palette one.
        EXPECT_NE(out->find("Band 3"), std::string::npos) << *out;
    }
}

} // namespace
