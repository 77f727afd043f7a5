// cDIBSection: row lengths and the header, the byte layout behind a picture, blits
// in and out, the clipboard, random fills, bilinear resampling (hand-computed
// values) and .bmp files checked by ImageMagick.
#include "app/foundation/cDIBSection.h"

#include "base/ByteReader.h"
#include "platform/ScriptedUiServices.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <regex>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The blue, green and red bytes of pixel x of memory row y.
struct Bgr {
    int b, g, r;
    bool operator==(const Bgr&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Bgr& p) { return out << "(" << p.b << "," << p.g << "," << p.r << ")"; }

Bgr bytes_at(const cDIBSection& dib, int x, int y) {
    const uint8_t* p = dib.DIBSectionBitsPtr() + y * dib.BytesPerScanLine() + 3 * x;
    return {p[0], p[1], p[2]};
}
void set_bytes(cDIBSection& dib, int x, int y, Bgr value) {
    uint8_t* p = dib.DIBSectionBitsPtr() + y * dib.BytesPerScanLine() + 3 * x;
    p[0] = static_cast<uint8_t>(value.b);
    p[1] = static_cast<uint8_t>(value.g);
    p[2] = static_cast<uint8_t>(value.r);
}

// A picture 3 wide and 2 high: top row red, green, blue; bottom row white, black, (1,2,3).
QImage sample_picture() {
    QImage picture(3, 2, QImage::Format_RGB32);
    const QRgb colours[2][3] = {{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)},
                                {qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(1, 2, 3)}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) picture.setPixel(x, y, colours[y][x]);
    return picture;
}

TEST(cDIBSectionTest, RowLengthIsThreeBytesPerPixelRoundedUpToFour) {
    const std::vector<std::pair<int, int>> cases{{1, 4}, {2, 8}, {3, 12}, {4, 12}, {5, 16}, {100, 300}, {101, 304}};
    for (const auto& [width, expected] : cases) {
        cDIBSection dib;
        ASSERT_TRUE(dib.Create(width, 1)) << width;
        EXPECT_EQ(dib.BytesPerScanLine(), expected) << width;
        EXPECT_EQ(dib.hDIB()->bits.size(), static_cast<size_t>(expected));
    }
}

TEST(cDIBSectionTest, HeaderDescribesA24BitBottomUpSection) {
    cDIBSection dib;
    EXPECT_EQ(dib.bitmap_info_header(), (std::array<uint8_t, 40>{}));
    ASSERT_TRUE(dib.Create(5, 3));
    const auto header = dib.bitmap_info_header();
    base::ByteReader fields(header);
    EXPECT_EQ(fields.u32(), 40u);
    EXPECT_EQ(fields.u32(), 5u);
    EXPECT_EQ(fields.u32(), 3u);  // positive: bottom row first
    EXPECT_EQ(fields.u16(), 1u);
    EXPECT_EQ(fields.u16(), 24u);
    EXPECT_EQ(fields.u32(), 0u);
    EXPECT_EQ(fields.u32(), 48u);  // 16 bytes per row x 3 rows
    for (int offset = 24; offset < 40; offset += 4) EXPECT_EQ(fields.u32(), 0u) << offset;
}

TEST(cDIBSectionTest, SizesThatCannotBeMadeLeaveTheObjectEmpty) {
    const std::vector<std::pair<int, int>> cases{{0, 3}, {3, 0}, {-4, 2}, {2, -4}, {0x7FFFFFFF, 1}, {40000, 40000}};
    for (const auto& [width, height] : cases) {
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        cDIBSection dib;
        ASSERT_TRUE(dib.Create(2, 2));
        EXPECT_FALSE(dib.Create(width, height));
        EXPECT_EQ(dib.hDIB(), nullptr);
        EXPECT_EQ(dib.DIBSectionBitsPtr(), nullptr);
        EXPECT_EQ(dib.Width(), 0);
        EXPECT_TRUE(dib.hdc().isNull());
    }
    std::unique_ptr<cDIBSection::Section> section;
    cDIBSection dib;
    EXPECT_FALSE(dib.CreateDIB(nullptr, 0, 1, section));
    EXPECT_EQ(section, nullptr);
    EXPECT_TRUE(dib.CreateDIB(nullptr, 3, 2, section));
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->bits.size(), 24u);
    EXPECT_EQ(dib.hDIB(), nullptr);  // the object keeps a section only through Create
}

TEST(cDIBSectionTest, PictureBytesAreBlueGreenRedWithTheBottomRowFirst) {
    cDIBSection dib;
    dib.CreateFromPicture(sample_picture());
    ASSERT_EQ(dib.Width(), 3);
    ASSERT_EQ(dib.Height(), 2);
    EXPECT_EQ(bytes_at(dib, 0, 0), (Bgr{255, 255, 255}));  // memory row 0: the bottom row
    EXPECT_EQ(bytes_at(dib, 1, 0), (Bgr{0, 0, 0}));
    EXPECT_EQ(bytes_at(dib, 2, 0), (Bgr{3, 2, 1}));
    EXPECT_EQ(bytes_at(dib, 0, 1), (Bgr{0, 0, 255}));
    EXPECT_EQ(bytes_at(dib, 1, 1), (Bgr{0, 255, 0}));
    EXPECT_EQ(bytes_at(dib, 2, 1), (Bgr{255, 0, 0}));
    EXPECT_EQ(dib.hdc(), sample_picture());

    cDIBSection from_null;
    from_null.CreateFromPicture(QImage());
    EXPECT_EQ(from_null.hDIB(), nullptr);
}

TEST(cDIBSectionTest, BlitsInAndOut) {
    cDIBSection dib;
    ASSERT_TRUE(dib.Create(2, 2));
    // From (1, 0) of the sample, default size (the section's), then AND with white.
    dib.LoadPictureBlt(sample_picture(), 1, 0);
    EXPECT_EQ(dib.hdc().pixel(0, 0), qRgb(0, 255, 0));
    EXPECT_EQ(dib.hdc().pixel(1, 1), qRgb(1, 2, 3));
    QImage grey(2, 2, QImage::Format_RGB32);
    grey.fill(qRgb(0x0F, 0xF0, 0x81));
    dib.LoadPictureBlt(grey, 0, 0, -1, -1, RasterBlit::SRCAND);
    EXPECT_EQ(dib.hdc().pixel(0, 0), qRgb(0, 0xF0, 0));
    EXPECT_EQ(dib.hdc().pixel(1, 0), qRgb(0, 0, 0x81));

    QImage target(4, 4, QImage::Format_RGB32);
    target.fill(qRgb(9, 9, 9));
    dib.PaintPicture(target, 2, 1, -1, 1, 1, 0);  // one row, from source column 1
    EXPECT_EQ(target.pixel(2, 1), qRgb(0, 0, 0x81));
    EXPECT_EQ(target.pixel(3, 1), qRgb(9, 9, 9));  // beyond the section: untouched
    EXPECT_EQ(target.pixel(2, 2), qRgb(9, 9, 9));
}

// The X display's clipboard is shared with every other test program running on
// it: each check is judged only while this program still owns the clipboard,
// and tried again when another one took it in between, or when the server
// refused this program the selection (it answers so while another program's
// claim is newer). A fault still fails: it shows on every attempt.
TEST(cDIBSectionTest, ClipboardTakesTheBitmapOnlyWhenNotAskedForADib) {
    platform::ScopedScriptedUi scripted;
    QClipboard* clipboard = QGuiApplication::clipboard();
    cDIBSection dib;
    dib.CreateFromPicture(sample_picture());
    const auto settle = [] {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    };

    int refusals = 0;
    bool judged = false;
    for (int attempt = 0; attempt < 10 && !judged; ++attempt) {
        clipboard->setText(QStringLiteral("left alone"));
        if (clipboard->text() != QStringLiteral("left alone")) {
            settle();
            continue;
        }
        EXPECT_FALSE(dib.CopyToClipboard());
        EXPECT_FALSE(dib.CopyToClipboard(true));
        refusals += 2;
        if (!clipboard->ownsClipboard()) continue;
        EXPECT_EQ(clipboard->text(), QStringLiteral("left alone"));
        judged = true;
    }
    EXPECT_TRUE(judged) << "the clipboard was taken by another program on every attempt";
    EXPECT_EQ(scripted->messages(),
              (std::vector<std::string>(static_cast<std::size_t>(refusals),
                                        "I don't know how to put a DIB on the clipboard! Copy as bitmap instead!!!")));

    judged = false;
    for (int attempt = 0; attempt < 10 && !judged; ++attempt) {
        const bool copied_now = dib.CopyToClipboard(false);
        const QImage copied = clipboard->image().convertToFormat(QImage::Format_RGB32);
        if (!copied_now || !clipboard->ownsClipboard()) {
            settle();
            continue;
        }
        EXPECT_EQ(copied, sample_picture());
        judged = true;
    }
    EXPECT_TRUE(judged) << "the clipboard was taken by another program on every attempt";

    cDIBSection empty;
    EXPECT_FALSE(empty.CopyToClipboard(false));
}

TEST(cDIBSectionTest, RandomFillsKeepTheirColourRuleAndLeavePaddingAlone) {
    for (const bool grey : {true, false}) {
        SCOPED_TRACE(grey ? "grey" : "colour");
        cDIBSection dib;
        ASSERT_TRUE(dib.Create(5, 40));  // 15 bytes of pixels, 1 of padding per row
        std::memset(dib.DIBSectionBitsPtr(), 0xAB, dib.hDIB()->bits.size());
        dib.RandomiseBits(grey);
        std::vector<int> seen(256, 0);
        for (int y = 0; y < 40; ++y) {
            EXPECT_EQ(dib.DIBSectionBitsPtr()[y * 16 + 15], 0xAB) << y;
            for (int x = 0; x < 5; ++x) {
                const Bgr p = bytes_at(dib, x, y);
                if (grey) {
                    EXPECT_TRUE(p.b == p.g && p.g == p.r) << p;
                } else {
                    EXPECT_EQ(p.b, 0);
                }
                ++seen[p.r];
            }
        }
        // 200 draws from 256 values: far from all alike.
        int distinct = 0;
        for (const int count : seen) distinct += count > 0;
        EXPECT_GT(distinct, 50);
    }
}

TEST(cDIBSectionTest, ResampleTwoByTwoToFourByFourByHand) {
    cDIBSection dib;
    ASSERT_TRUE(dib.Create(2, 2));
    set_bytes(dib, 0, 0, {0, 0, 1});
    set_bytes(dib, 1, 0, {100, 5, 6});
    set_bytes(dib, 0, 1, {200, 3, 0});
    set_bytes(dib, 1, 1, {40, 5, 7});
    const std::unique_ptr<cDIBSection> big = dib.Resample(4, 4);
    ASSERT_NE(big, nullptr);
    // xs = ys = 0.25.
    struct Case {
        int x, y;
        Bgr expected;
    };
    const std::vector<Case> cases{
        {0, 0, {0, 0, 1}},  // source pixel 0 of row 0
        // fx = 0.5, fy = 0: green 2.5 -> 2 and red 3.5 -> 4 (halves to even).
        {2, 0, {50, 2, 4}},
        // fx = 0, fy = 0.5: green 1.5 -> 2, red 0.5 -> 0.
        {0, 2, {100, 2, 0}},
        // fx = fy = 0.75. Blue: left 150, right 55, 37.5 + 41.25 = 78.75 -> 79.
        // Green: left 2.25 -> 2, right 5, 4.25 -> 4. Red: left 0.25 -> 0, right
        // 6.75 -> 7, 5.25 -> 5.
        {3, 3, {79, 4, 5}},
    };
    for (const Case& c : cases) EXPECT_EQ(bytes_at(*big, c.x, c.y), c.expected) << c.x << "," << c.y;

    // Rows past the first source row: a column of three rows to four, ys = 0.5.
    cDIBSection column;
    ASSERT_TRUE(column.Create(1, 3));
    set_bytes(column, 0, 0, {0, 0, 0});
    set_bytes(column, 0, 1, {100, 10, 1});
    set_bytes(column, 0, 2, {200, 30, 3});
    const std::unique_ptr<cDIBSection> tall = column.Resample(4, 1);
    ASSERT_NE(tall, nullptr);
    EXPECT_EQ(bytes_at(*tall, 0, 1), (Bgr{50, 5, 0}));   // row 0.5: red 0.5 -> 0
    EXPECT_EQ(bytes_at(*tall, 0, 2), (Bgr{100, 10, 1}));  // row 1 exactly
    EXPECT_EQ(bytes_at(*tall, 0, 3), (Bgr{150, 20, 2}));  // row 1.5
}

TEST(cDIBSectionTest, ResampleSizesAndCopies) {
    cDIBSection dib;
    ASSERT_TRUE(dib.Create(7, 5));
    dib.RandomiseBits();
    const std::unique_ptr<cDIBSection> same = dib.Resample(5, 7);
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(same->hdc(), dib.hdc());

    const std::unique_ptr<cDIBSection> wide = dib.Resample(100, 200);  // height first
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->Width(), 200);
    EXPECT_EQ(wide->Height(), 100);

    EXPECT_EQ(dib.Resample(0, 10), nullptr);
    cDIBSection empty;
    EXPECT_EQ(empty.Resample(4, 4), nullptr);

    // A one-pixel source repeats its pixel.
    cDIBSection dot;
    ASSERT_TRUE(dot.Create(1, 1));
    set_bytes(dot, 0, 0, {10, 20, 30});
    const std::unique_ptr<cDIBSection> spread = dot.Resample(2, 3);
    ASSERT_NE(spread, nullptr);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(bytes_at(*spread, x, y), (Bgr{10, 20, 30}));
}

// ImageMagick's own programs, named in full.
constexpr const char* kIdentify = "/usr/bin/identify";
constexpr const char* kConvert = "/usr/bin/convert";

// The colour ImageMagick reads at (x, y) of a file, as "#RRGGBB".
std::string oracle_pixel(const std::string& path, int x, int y) {
    const auto text = oracle::run(std::string(kConvert) + " '" + path + "' -depth 8 txt:- 2>/dev/null");
    if (!text) return "";
    const std::regex line("^" + std::to_string(x) + "," + std::to_string(y) + ": .*(#[0-9A-F]{6}).*");
    for (const std::string& row : oracle::lines_of(*text)) {
        std::smatch match;
        if (std::regex_match(row, match, line)) return match[1];
    }
    return "";
}

TEST(cDIBSectionTest, SavedBitmapIsReadByImageMagick) {
    if (!oracle::program_exists(kIdentify) || !oracle::program_exists(kConvert))
        FAIL() << "ImageMagick is not installed";
    testsupport::TempDir dir;
    QImage picture(5, 3, QImage::Format_RGB32);  // rows of 15 bytes padded to 16
    picture.fill(qRgb(0x10, 0x20, 0x30));
    picture.setPixel(0, 0, qRgb(0xFF, 0, 0));
    picture.setPixel(4, 2, qRgb(0, 0, 0xFF));
    picture.setPixel(2, 1, qRgb(0x12, 0x34, 0x56));
    cDIBSection dib;
    dib.CreateFromPicture(picture);
    const std::string path = dir.file("section.bmp");
    ASSERT_TRUE(dib.save_bitmap_file(path));
    EXPECT_EQ(fs::file_size(path), 14u + 40u + 48u);

    const auto described = oracle::run(std::string(kIdentify) + " -format '%m %w %h %z' '" + path + "'");
    ASSERT_TRUE(described.has_value());
    // BMP3: the bitmap format with the 40-byte information header.
    EXPECT_EQ(*described, "BMP3 5 3 8");
    EXPECT_EQ(oracle_pixel(path, 0, 0), "#FF0000");
    EXPECT_EQ(oracle_pixel(path, 4, 2), "#0000FF");
    EXPECT_EQ(oracle_pixel(path, 2, 1), "#123456");
    EXPECT_EQ(oracle_pixel(path, 3, 0), "#102030");
}

TEST(cDIBSectionTest, SaveFailuresLeaveNoFile) {
    testsupport::TempDir dir;
    cDIBSection empty;
    EXPECT_FALSE(empty.save_bitmap_file(dir.file("empty.bmp")));
    EXPECT_FALSE(fs::exists(dir.file("empty.bmp")));
    cDIBSection dib;
    ASSERT_TRUE(dib.Create(2, 2));
    EXPECT_FALSE(dib.save_bitmap_file(dir.file("missing/folder.bmp")));

    const std::string good = dir.write("good.bmp", "previous");
    cDIBSection gone;
    EXPECT_FALSE(gone.save_bitmap_file(good));
    EXPECT_EQ(testsupport::TempDir::read(good), "previous");
}

} // namespace
