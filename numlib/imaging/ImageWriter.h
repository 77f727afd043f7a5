#pragma once
// Picture files of the grid renderers: Windows bitmaps (BMP) and little-endian
// TIFF with GeoTIFF georeferencing, chosen by the output name's extension
// (".tif", ".TIF", ".tiff", ".TIFF" give a TIFF; anything else, ".Tif" too, a BMP).
//
// BMP: "BM", file size, 0, 0, pixel-data offset; a 40-byte BITMAPINFOHEADER
// with a positive height (the bottom row is stored first), 1 plane, 8 or 24
// bits, no compression, 4096 pixels per metre; for 8 bits a palette of 4-byte
// entries (blue, green, red, 0). Rows are padded with zero bytes to a multiple
// of 4. 24-bit pixels are blue, green, red.
// TIFF (6.0, classic): "II", 42, the one directory at byte 8; one strip per
// row, the top (northern) row first, no padding. 8-bit pictures are palette
// images with a 256-entry ColorMap (components scaled by 257, unused entries
// white); 24-bit pictures are stored as 4 samples per pixel: red, green, blue
// and alpha, which an ExtraSamples tag marks as unassociated alpha.
// ModelPixelScale and ModelTiepoint put the centre of the top-left pixel on
// the grid's north-western node; with an EPSG code a GeoKeyDirectory names
// the projected coordinate system (model type projected, raster type
// pixel-is-area). The directory's data blocks follow it without gaps, so the
// block positions are fixed by the tag count and the number of rows.
// Public documentation: Microsoft "BITMAPINFOHEADER"; Adobe TIFF 6.0; OGC GeoTIFF 1.1.
//
// A renderer streams its picture: ImageWriter::open (layout, temporary file
// beside the target, header), then one write_row per row in the file's row
// order (bottom-up for a BMP, top-down for a TIFF: next_row() says which),
// then finish(), which renames the complete file over the target. An output
// that is not finished leaves the target as it was.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace base {
class AtomicFile;
}

namespace imaging {

// Statuses of the picture writer.
constexpr int32_t kImageOk = 0;
// The output name has fewer than five significant characters.
constexpr int32_t kImageNameTooShort = -1;
// The picture has no pixels (NX or NY below 1) or is too large for the file
// format (a BMP or TIFF addresses at most 4 GiB).
constexpr int32_t kImageBadSize = -2;
// An 8-bit picture needs 1 to 255 table colours (with index 0 the palette
// holds 256 entries), or 1 to 256 explicit palette entries.
constexpr int32_t kImageBadColourCount = -3;
// A coordinate-system code above 65535 does not fit the GeoTIFF key.
constexpr int32_t kImageBadEpsg = -4;
// The output file cannot be created, written or renamed into place.
constexpr int32_t kImageWriteFailed = -5;
// A row shorter than the picture's pixels, a row beyond the last one, or a
// row written to a writer that is not open.
constexpr int32_t kImageBadRow = -6;
// finish() before every row was written: the output is discarded.
constexpr int32_t kImageIncomplete = -7;

// Bit depth asked for: 8 gives palette indices, any other value 24-bit colour.
constexpr int32_t kPaletteBits = 8;
constexpr int32_t kColourBits = 24;
// BACKGROUND 1 makes palette index 0 black; any other value makes it white.
constexpr int32_t kBlackBackground = 1;
// Alpha of a 32-bit TIFF pixel.
constexpr uint8_t kOpaque = 255;
constexpr uint8_t kTransparent = 0;

// What BMP_LAYOUT gives a renderer.
struct ImageLayout {
    bool is_bmp = true;         // ISBMP: BMP, else TIFF
    int32_t bpp = 0;            // BPP: bytes per pixel, 1 (8-bit), 3 (24-bit BMP) or 4 (24-bit TIFF)
    int32_t header_size = 0;    // HDRSIZE: bytes before the first BMP row (0 for a TIFF)
    int32_t row_bytes = 0;      // ROWBYTES: the row buffer, BPP x NX rounded up to a multiple of 4
    int64_t image_bytes = 0;    // IMGBYTES: ROWBYTES x NY
    int32_t stored_row_bytes = 0;  // bytes of a row in the file: ROWBYTES for a BMP, BPP x NX for a TIFF
};

// BMP_LAYOUT: the file kind from `name` (trailing blanks and one trailing NUL
// ignored) and the byte layout of an NX x NY picture of `bits` (8: palette of
// the background entry and NCOL table colours; else 24-bit). Returns kImageOk
// or kImageNameTooShort, kImageBadSize, kImageBadColourCount; `layout` is
// written only on success.
int32_t BMP_LAYOUT(std::string_view name, int32_t nx, int32_t ny, int32_t background, int32_t bits, int32_t ncol,
                   ImageLayout& layout);

// True when the name (as BMP_LAYOUT reads it) asks for a TIFF.
bool names_tiff(std::string_view name);

struct PaletteEntry {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};

// The 8-bit palette of a BITMAP_COLOUR_TABLE (COLOURS(256, 3), red, green and
// blue arrays of 256): index i is colour i (i = 1..NCOL), index 0 the
// background, black for BACKGROUND 1 and white otherwise (a negative BACKGROUND,
// which asks for no background, also leaves index 0 white, so that indices
// still match colours). Components are taken as their low byte.
std::vector<PaletteEntry> bitmap_palette(int32_t background, int32_t ncol, const int32_t* colours);

// Stores a colour at byte `at` of a row in the file's byte order: blue, green,
// red for a BMP; red, green, blue, alpha for a TIFF. The bytes must lie in `row`.
inline void store_colour(std::span<uint8_t> row, size_t at, bool is_bmp, uint8_t red, uint8_t green, uint8_t blue,
                         uint8_t alpha) {
    if (is_bmp) {
        row[at] = blue;
        row[at + 1] = green;
        row[at + 2] = red;
    } else {
        row[at] = red;
        row[at + 1] = green;
        row[at + 2] = blue;
        row[at + 3] = alpha;
    }
}

// Where the picture's pixels lie (TIFF only).
struct GeoReference {
    double x_west = 0.0;   // x of the western nodes: centre of the left pixels
    double y_north = 0.0;  // y of the northern nodes: centre of the top pixels
    double dx = 1.0;       // column spacing
    double dy = 1.0;       // row spacing (positive: y falls downwards)
    int32_t epsg = 0;      // projected coordinate system; 0 or less: none written

    // From a GRID_RHEADER (RHDR(1) west, RHDR(4) north, RHDR(5), RHDR(6) spacings).
    static GeoReference from_grid(const double* rhdr, int32_t epsg);
};

// A picture as the header writers see it.
struct PictureFormat {
    bool is_bmp = true;
    int32_t nx = 0;
    int32_t ny = 0;
    // 8-bit pictures: the palette, 1 to 256 entries. Empty: 24-bit colour.
    std::vector<PaletteEntry> palette;
    GeoReference geo;  // TIFF only
};

// The layout of a picture given in full (kImageBadSize, kImageBadColourCount).
int32_t picture_layout(const PictureFormat& format, ImageLayout& layout);

// The header writers: everything before the first pixel row of a BMP
// (WRITE_BMP_HEADER) or before the first strip of a TIFF (WRITE_TIFF_HEADER:
// header, directory and every data block). They return kImageOk,
// kImageBadSize, kImageBadColourCount or kImageBadEpsg; `bytes` is replaced.
int32_t bmp_header_bytes(const PictureFormat& format, std::vector<uint8_t>& bytes);
int32_t tiff_header_bytes(const PictureFormat& format, std::vector<uint8_t>& bytes);

// Streams one picture file; see the top of this file.
class ImageWriter {
public:
    ImageWriter();
    ~ImageWriter();
    ImageWriter(const ImageWriter&) = delete;
    ImageWriter& operator=(const ImageWriter&) = delete;

    // The renderers' form: BMP or TIFF by `name`, an NX x NY picture of `bits`
    // whose 8-bit palette is made by bitmap_palette(background, ncol, colours);
    // a TIFF takes `geo`. Creates the temporary output and writes the header.
    int32_t open(std::string_view name, int32_t nx, int32_t ny, int32_t background, int32_t bits, int32_t ncol,
                 const int32_t* colours, const GeoReference& geo);
    // Any picture, its kind and palette given.
    int32_t open(const std::filesystem::path& path, const PictureFormat& format);

    const ImageLayout& layout() const { return layout_; }
    bool is_bmp() const { return layout_.is_bmp; }
    bool is_palette() const { return !format_.palette.empty(); }
    int32_t width() const { return format_.nx; }
    int32_t height() const { return format_.ny; }
    // The picture row the next write_row stores, counted from 1 at the bottom
    // (southern) row: 1, 2, ... NY for a BMP; NY, NY - 1, ... 1 for a TIFF.
    int32_t next_row() const;
    int32_t rows_written() const { return rows_written_; }

    // A zeroed buffer of ROWBYTES bytes for the renderer to fill; write_row()
    // does not clear it.
    std::span<uint8_t> row_buffer() { return row_; }
    // Pixel `column` (0-based) of a row: a palette index, or a colour stored in
    // the file's byte order (blue, green, red for a BMP; red, green, blue,
    // alpha for a TIFF, where `alpha` is kept). Each does nothing on a picture
    // of the other depth.
    void put_index(std::span<uint8_t> row, int32_t column, uint8_t index) const;
    void put_rgb(std::span<uint8_t> row, int32_t column, uint8_t red, uint8_t green, uint8_t blue,
                 uint8_t alpha = kOpaque) const;

    // Appends the next row: its first BPP x NX bytes, then zero padding for a BMP.
    int32_t write_row(std::span<const uint8_t> row);
    int32_t write_row() { return write_row(row_); }
    // After NY rows: the file replaces the target. Before that: kImageIncomplete.
    int32_t finish();
    // The first failure, or kImageOk.
    int32_t status() const { return status_; }

private:
    int32_t fail(int32_t status);

    std::unique_ptr<base::AtomicFile> file_;
    PictureFormat format_;
    ImageLayout layout_;
    std::vector<uint8_t> row_;
    int32_t rows_written_ = 0;
    int32_t status_ = kImageOk;
};

} // namespace imaging
