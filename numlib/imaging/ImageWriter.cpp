// BMP and little-endian TIFF/GeoTIFF picture writer of the grid renderers:
// the layout of a picture from its output name (BMP_LAYOUT), the header
// writers, and ImageWriter, which streams the rows into a temporary file and
// renames it over the target once every row is in. Layouts: ImageWriter.h.
#include "numlib/imaging/ImageWriter.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <new>
#include <ostream>
#include <string>
#include <system_error>

#include "base/ByteWriter.h"
#include "base/FileBytes.h"

namespace imaging {

namespace {

constexpr char kBlank = ' ';
constexpr char kNul = '\0';
// Shortest output name accepted ("a.bmp").
constexpr size_t kMinimumNameLength = 5;

// Largest file a BMP or classic TIFF can describe: sizes and offsets are
// unsigned 32-bit numbers.
constexpr uint64_t kMaxFileBytes = std::numeric_limits<uint32_t>::max();
constexpr int32_t kRowAlignment = 4;
constexpr int32_t kPaletteLimit = 256;
constexpr uint8_t kByteMask = 0xFF;

// BMP.
constexpr char kBmpSignature[] = "BM";
constexpr int32_t kBmpFileHeaderBytes = 14;
constexpr int32_t kBmpInfoHeaderBytes = 40;
constexpr int32_t kBmpHeaderBytes = kBmpFileHeaderBytes + kBmpInfoHeaderBytes;
constexpr int32_t kBmpPaletteEntryBytes = 4;
constexpr uint16_t kBmpPlanes = 1;
constexpr uint16_t kBmpPaletteBitCount = 8;
constexpr uint16_t kBmpColourBitCount = 24;
constexpr uint32_t kBmpNoCompression = 0;
constexpr int32_t kBmpPixelsPerMetre = 4096;
constexpr int32_t kBmpColourBytesPerPixel = 3;

// TIFF.
constexpr char kTiffLittleEndian[] = "II";
constexpr uint16_t kTiffMagic = 42;
constexpr uint32_t kTiffFirstDirectory = 8;
constexpr int32_t kTiffEntryBytes = 12;
// Header, entry count and next-directory position around the entries.
constexpr int32_t kTiffDirectoryOverhead = 8 + 2 + 4;
constexpr int32_t kTiffColourBytesPerPixel = 4;  // red, green, blue, alpha
constexpr int32_t kTiffColourSamples = 4;
constexpr uint16_t kTiffBitsPerSample = 8;
// Tags of every TIFF; a colour picture adds ExtraSamples, a palette one
// ColorMap, a coordinate-system code GeoKeyDirectory.
constexpr int32_t kTiffBaseTags = 12;
constexpr uint32_t kTiffColourMapEntries = 256;
constexpr uint16_t kTiffComponentScale = 257;  // 0..255 to the 16-bit 0..65535
constexpr uint16_t kTiffWhite = 65535;
constexpr uint64_t kTiffBitsBlockBytes = 8;
constexpr uint64_t kTiffColourMapBytes = 3 * kTiffColourMapEntries * 2;
constexpr uint64_t kTiffPixelScaleBytes = 24;
constexpr uint64_t kTiffTiePointBytes = 48;
constexpr uint64_t kTiffKeyBlockBytes = 32;
// A SHORT holds image sizes up to this; beyond it the size is a LONG.
constexpr int32_t kTiffShortLimit = 65535;

// Field types.
constexpr uint16_t kShort = 3;
constexpr uint16_t kLong = 4;
constexpr uint16_t kDouble = 12;

// Tags.
constexpr uint16_t kImageWidth = 256;
constexpr uint16_t kImageLength = 257;
constexpr uint16_t kBitsPerSample = 258;
constexpr uint16_t kCompression = 259;
constexpr uint16_t kPhotometric = 262;
constexpr uint16_t kStripOffsets = 273;
constexpr uint16_t kSamplesPerPixel = 277;
constexpr uint16_t kRowsPerStrip = 278;
constexpr uint16_t kStripByteCounts = 279;
constexpr uint16_t kPlanarConfiguration = 284;
constexpr uint16_t kColorMap = 320;
constexpr uint16_t kExtraSamples = 338;
constexpr uint16_t kModelPixelScale = 33550;
constexpr uint16_t kModelTiepoint = 33922;
constexpr uint16_t kGeoKeyDirectory = 34735;

// Tag values.
constexpr uint32_t kNoCompression = 1;
constexpr uint32_t kPhotometricRgb = 2;
constexpr uint32_t kPhotometricPalette = 3;
constexpr uint32_t kChunky = 1;
constexpr uint32_t kOneRowPerStrip = 1;
// The fourth sample of a colour pixel is alpha that does not scale the colour:
// transparent nodes stay transparent in readers that honour it.
constexpr uint32_t kUnassociatedAlpha = 2;

// GeoKeys: directory version 1, revision 1.0, three keys.
constexpr uint16_t kKeyDirectoryVersion = 1;
constexpr uint16_t kKeyRevision = 1;
constexpr uint16_t kKeyMinorRevision = 0;
constexpr uint16_t kKeyCount = 3;
constexpr uint16_t kGTModelTypeGeoKey = 1024;
constexpr uint16_t kGTRasterTypeGeoKey = 1025;
constexpr uint16_t kProjectedCSTypeGeoKey = 3072;
constexpr uint16_t kModelTypeProjected = 1;
constexpr uint16_t kRasterPixelIsArea = 1;
constexpr int32_t kMaxEpsg = 65535;
// The tie point puts raster position (0.5, 0.5), the centre of the top-left
// pixel, on the north-western node.
constexpr double kPixelCentre = 0.5;

int64_t round_up(int64_t n, int64_t multiple) { return (n + multiple - 1) / multiple * multiple; }

// The name as BMP_LAYOUT reads it: trailing blanks dropped, then one NUL at
// the end. Sets `short_name` when fewer than five characters remain before
// the NUL is dropped.
std::string_view significant_name(std::string_view name, bool& short_name) {
    const size_t last = name.find_last_not_of(kBlank);
    size_t length = last == std::string_view::npos ? 0 : last + 1;
    short_name = length < kMinimumNameLength;
    if (length > 0 && name[length - 1] == kNul) --length;
    return name.substr(0, length);
}

bool ends_with(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Bytes of the TIFF header and the positions of its data blocks.
struct TiffPlan {
    int32_t tags = 0;
    uint64_t bits_block = 0;
    uint64_t colour_map = 0;
    uint64_t strip_sizes = 0;
    uint64_t strip_offsets = 0;
    uint64_t pixel_scale = 0;
    uint64_t tie_point = 0;
    uint64_t key_block = 0;
    uint64_t pixels = 0;  // the first strip; also the header's size
};

TiffPlan plan_tiff(bool palette, bool keys, int32_t ny) {
    TiffPlan plan;
    plan.tags = kTiffBaseTags + (keys ? 1 : 0) + 1;  // ColorMap or ExtraSamples
    uint64_t at = static_cast<uint64_t>(kTiffDirectoryOverhead + kTiffEntryBytes * plan.tags);
    if (!palette) {
        plan.bits_block = at;
        at += kTiffBitsBlockBytes;
    } else {
        plan.colour_map = at;
        at += kTiffColourMapBytes;
    }
    const uint64_t strip_table = 4ull * static_cast<uint64_t>(ny);
    plan.strip_sizes = at;
    at += strip_table;
    plan.strip_offsets = at;
    at += strip_table;
    plan.pixel_scale = at;
    at += kTiffPixelScaleBytes;
    plan.tie_point = at;
    at += kTiffTiePointBytes;
    if (keys) {
        plan.key_block = at;
        at += kTiffKeyBlockBytes;
    }
    plan.pixels = at;
    return plan;
}

// The layout shared by the two entry points; the TIFF size check assumes the
// largest header (with GeoKeys), which the header writer checks again exactly.
int32_t compute_layout(bool is_bmp, int32_t nx, int32_t ny, size_t palette_entries, ImageLayout& layout) {
    if (nx < 1 || ny < 1) return kImageBadSize;
    if (palette_entries > kPaletteLimit) return kImageBadColourCount;
    const bool palette = palette_entries > 0;
    ImageLayout out;
    out.is_bmp = is_bmp;
    out.bpp = palette ? 1 : (is_bmp ? kBmpColourBytesPerPixel : kTiffColourBytesPerPixel);
    const int64_t pixel_bytes = static_cast<int64_t>(out.bpp) * nx;
    const int64_t row_bytes = round_up(pixel_bytes, kRowAlignment);
    if (row_bytes > std::numeric_limits<int32_t>::max()) return kImageBadSize;
    out.row_bytes = static_cast<int32_t>(row_bytes);
    out.image_bytes = row_bytes * ny;
    out.stored_row_bytes = is_bmp ? out.row_bytes : static_cast<int32_t>(pixel_bytes);
    uint64_t file_bytes = 0;
    if (is_bmp) {
        out.header_size = kBmpHeaderBytes + kBmpPaletteEntryBytes * static_cast<int32_t>(palette_entries);
        file_bytes = static_cast<uint64_t>(out.header_size) + static_cast<uint64_t>(out.image_bytes);
    } else {
        out.header_size = 0;
        file_bytes = plan_tiff(palette, true, ny).pixels +
                     static_cast<uint64_t>(out.stored_row_bytes) * static_cast<uint64_t>(ny);
    }
    if (file_bytes > kMaxFileBytes) return kImageBadSize;
    layout = out;
    return kImageOk;
}

// One directory entry; the value is always four bytes, a SHORT in the first two.
void tiff_entry(base::ByteWriter& out, uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    out.u16(tag);
    out.u16(type);
    out.u32(count);
    if (type == kShort && count == 1) {
        out.u16(static_cast<uint16_t>(value));
        out.u16(0);
    } else {
        out.u32(value);
    }
}

// Image sizes are SHORTs unless they need a LONG.
uint16_t size_type(int32_t n) { return n > kTiffShortLimit ? kLong : kShort; }

} // namespace

bool names_tiff(std::string_view name) {
    bool short_name = false;
    const std::string_view significant = significant_name(name, short_name);
    // The extension test is case-sensitive as a whole: ".Tif" gives a BMP.
    return ends_with(significant, ".TIF") || ends_with(significant, ".tif") ||
           (significant.size() > kMinimumNameLength && (ends_with(significant, ".TIFF") || ends_with(significant, ".tiff")));
}

int32_t BMP_LAYOUT(std::string_view name, int32_t nx, int32_t ny, int32_t background, int32_t bits, int32_t ncol,
                   ImageLayout& layout) {
    (void)background;  // index 0 is in every 8-bit palette, so the layout does not depend on it
    bool short_name = false;
    significant_name(name, short_name);
    if (short_name) return kImageNameTooShort;
    size_t palette_entries = 0;
    if (bits == kPaletteBits) {
        if (ncol < 1 || ncol > kPaletteLimit - 1) return kImageBadColourCount;
        palette_entries = static_cast<size_t>(ncol) + 1;
    }
    return compute_layout(!names_tiff(name), nx, ny, palette_entries, layout);
}

std::vector<PaletteEntry> bitmap_palette(int32_t background, int32_t ncol, const int32_t* colours) {
    const int32_t count = std::clamp(ncol, 0, kPaletteLimit - 1);
    std::vector<PaletteEntry> palette;
    palette.reserve(static_cast<size_t>(count) + 1);
    const uint8_t ground = background == kBlackBackground ? 0 : kByteMask;
    palette.push_back({ground, ground, ground});
    for (int32_t i = 0; i < count; ++i) {
        if (!colours) {
            palette.push_back({});
            continue;
        }
        palette.push_back({static_cast<uint8_t>(colours[i] & kByteMask),
                           static_cast<uint8_t>(colours[kPaletteLimit + i] & kByteMask),
                           static_cast<uint8_t>(colours[2 * kPaletteLimit + i] & kByteMask)});
    }
    return palette;
}

GeoReference GeoReference::from_grid(const double* rhdr, int32_t epsg) {
    GeoReference geo;
    if (rhdr) {
        geo.x_west = rhdr[0];
        geo.y_north = rhdr[3];
        geo.dx = rhdr[4];
        geo.dy = rhdr[5];
    }
    geo.epsg = epsg;
    return geo;
}

int32_t picture_layout(const PictureFormat& format, ImageLayout& layout) {
    return compute_layout(format.is_bmp, format.nx, format.ny, format.palette.size(), layout);
}

int32_t bmp_header_bytes(const PictureFormat& format, std::vector<uint8_t>& bytes) {
    ImageLayout layout;
    if (const int32_t status = picture_layout(format, layout); status != kImageOk) return status;
    const bool palette = !format.palette.empty();
    const auto colours = static_cast<uint32_t>(format.palette.size());
    base::ByteWriter out;
    out.raw(std::string_view(kBmpSignature, 2));
    out.u32(static_cast<uint32_t>(layout.header_size + layout.image_bytes));
    out.u16(0);
    out.u16(0);
    out.u32(static_cast<uint32_t>(layout.header_size));
    out.u32(kBmpInfoHeaderBytes);
    out.i32(format.nx);
    out.i32(format.ny);  // positive: the bottom row comes first
    out.u16(kBmpPlanes);
    out.u16(palette ? kBmpPaletteBitCount : kBmpColourBitCount);
    out.u32(kBmpNoCompression);
    out.u32(0);
    out.i32(kBmpPixelsPerMetre);
    out.i32(kBmpPixelsPerMetre);
    out.u32(colours);
    out.u32(colours);
    for (const PaletteEntry& entry : format.palette) {
        out.u8(entry.blue);
        out.u8(entry.green);
        out.u8(entry.red);
        out.u8(0);
    }
    bytes = out.take();
    return kImageOk;
}

int32_t tiff_header_bytes(const PictureFormat& format, std::vector<uint8_t>& bytes) {
    ImageLayout layout;
    if (const int32_t status = picture_layout(format, layout); status != kImageOk) return status;
    if (format.geo.epsg > kMaxEpsg) return kImageBadEpsg;
    const bool palette = !format.palette.empty();
    const bool keys = format.geo.epsg > 0;
    const TiffPlan plan = plan_tiff(palette, keys, format.ny);
    const uint64_t strip_bytes = static_cast<uint64_t>(layout.stored_row_bytes);
    if (plan.pixels + strip_bytes * static_cast<uint64_t>(format.ny) > kMaxFileBytes) return kImageBadSize;
    const auto ny = static_cast<uint32_t>(format.ny);
    // With a single row the strip position and size fit in their entries and
    // must be stored there (TIFF 6.0, "Value/Offset"); the blocks are still
    // written so that the block positions do not depend on the row count.
    const bool inline_strips = ny == 1;

    base::ByteWriter out;
    out.raw(std::string_view(kTiffLittleEndian, 2));
    out.u16(kTiffMagic);
    out.u32(kTiffFirstDirectory);
    out.u16(static_cast<uint16_t>(plan.tags));
    tiff_entry(out, kImageWidth, size_type(format.nx), 1, static_cast<uint32_t>(format.nx));
    tiff_entry(out, kImageLength, size_type(format.ny), 1, ny);
    if (palette)
        tiff_entry(out, kBitsPerSample, kShort, 1, kTiffBitsPerSample);
    else
        tiff_entry(out, kBitsPerSample, kShort, kTiffColourSamples, static_cast<uint32_t>(plan.bits_block));
    tiff_entry(out, kCompression, kShort, 1, kNoCompression);
    tiff_entry(out, kPhotometric, kShort, 1, palette ? kPhotometricPalette : kPhotometricRgb);
    tiff_entry(out, kStripOffsets, kLong, ny,
               static_cast<uint32_t>(inline_strips ? plan.pixels : plan.strip_offsets));
    tiff_entry(out, kSamplesPerPixel, kShort, 1, palette ? 1u : static_cast<uint32_t>(kTiffColourSamples));
    tiff_entry(out, kRowsPerStrip, kLong, 1, kOneRowPerStrip);
    tiff_entry(out, kStripByteCounts, kLong, ny,
               static_cast<uint32_t>(inline_strips ? strip_bytes : plan.strip_sizes));
    tiff_entry(out, kPlanarConfiguration, kShort, 1, kChunky);
    if (palette) tiff_entry(out, kColorMap, kShort, 3 * kTiffColourMapEntries, static_cast<uint32_t>(plan.colour_map));
    if (!palette) tiff_entry(out, kExtraSamples, kShort, 1, kUnassociatedAlpha);
    tiff_entry(out, kModelPixelScale, kDouble, 3, static_cast<uint32_t>(plan.pixel_scale));
    tiff_entry(out, kModelTiepoint, kDouble, 6, static_cast<uint32_t>(plan.tie_point));
    if (keys) tiff_entry(out, kGeoKeyDirectory, kShort, 16, static_cast<uint32_t>(plan.key_block));
    out.u32(0);  // no further directory

    if (!palette) {
        for (int32_t i = 0; i < kTiffColourSamples; ++i) out.u16(kTiffBitsPerSample);
    } else {
        // Red, green and blue arrays of 256; entries past the palette are white.
        for (int channel = 0; channel < 3; ++channel) {
            for (uint32_t i = 0; i < kTiffColourMapEntries; ++i) {
                if (i >= format.palette.size()) {
                    out.u16(kTiffWhite);
                    continue;
                }
                const PaletteEntry& entry = format.palette[i];
                const uint8_t c = channel == 0 ? entry.red : (channel == 1 ? entry.green : entry.blue);
                out.u16(static_cast<uint16_t>(c * kTiffComponentScale));
            }
        }
    }
    for (uint32_t row = 0; row < ny; ++row) out.u32(static_cast<uint32_t>(strip_bytes));
    for (uint32_t row = 0; row < ny; ++row) out.u32(static_cast<uint32_t>(plan.pixels + strip_bytes * row));
    out.f64(format.geo.dx);
    out.f64(format.geo.dy);
    out.f64(0.0);
    out.f64(kPixelCentre);
    out.f64(kPixelCentre);
    out.f64(0.0);
    out.f64(format.geo.x_west);
    out.f64(format.geo.y_north);
    out.f64(0.0);
    if (keys) {
        for (const uint16_t v : {kKeyDirectoryVersion, kKeyRevision, kKeyMinorRevision, kKeyCount,
                                 kGTModelTypeGeoKey, uint16_t{0}, uint16_t{1}, kModelTypeProjected,
                                 kGTRasterTypeGeoKey, uint16_t{0}, uint16_t{1}, kRasterPixelIsArea,
                                 kProjectedCSTypeGeoKey, uint16_t{0}, uint16_t{1},
                                 static_cast<uint16_t>(format.geo.epsg)})
            out.u16(v);
    }
    bytes = out.take();
    return kImageOk;
}

ImageWriter::ImageWriter() = default;
ImageWriter::~ImageWriter() = default;

int32_t ImageWriter::fail(int32_t status) {
    status_ = status;
    file_.reset();  // the temporary file goes; the target stays as it was
    return status;
}

int32_t ImageWriter::open(std::string_view name, int32_t nx, int32_t ny, int32_t background, int32_t bits,
                          int32_t ncol, const int32_t* colours, const GeoReference& geo) {
    file_.reset();
    rows_written_ = 0;
    status_ = kImageOk;
    ImageLayout layout;
    if (const int32_t status = BMP_LAYOUT(name, nx, ny, background, bits, ncol, layout); status != kImageOk)
        return fail(status);
    PictureFormat format;
    format.is_bmp = layout.is_bmp;
    format.nx = nx;
    format.ny = ny;
    if (bits == kPaletteBits) format.palette = bitmap_palette(background, ncol, colours);
    format.geo = geo;
    bool short_name = false;
    std::string_view path = significant_name(name, short_name);
    path = path.substr(0, path.find(kNul));  // a file name ends at its first NUL
    return open(std::filesystem::path(std::string(path)), format);
}

int32_t ImageWriter::open(const std::filesystem::path& path, const PictureFormat& format) {
    file_.reset();
    rows_written_ = 0;
    status_ = kImageOk;
    try {
        format_ = format;
        std::vector<uint8_t> header;
        const int32_t status = format.is_bmp ? bmp_header_bytes(format, header) : tiff_header_bytes(format, header);
        if (status != kImageOk) return fail(status);
        if (const int32_t layout_status = picture_layout(format, layout_); layout_status != kImageOk)
            return fail(layout_status);
        row_.assign(static_cast<size_t>(layout_.row_bytes), 0);
        // A folder of that name could only be found out after the whole
        // picture was rendered, when the finished file is renamed over it.
        std::error_code error;
        if (std::filesystem::is_directory(path, error)) return fail(kImageWriteFailed);
        file_ = std::make_unique<base::AtomicFile>(path);
        std::ostream& stream = file_->stream();
        stream.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
        if (!stream) return fail(kImageWriteFailed);
        return kImageOk;
    } catch (const std::bad_alloc&) {
        return fail(kImageBadSize);
    } catch (const std::exception&) {
        return fail(kImageWriteFailed);
    }
}

int32_t ImageWriter::next_row() const {
    return layout_.is_bmp ? rows_written_ + 1 : format_.ny - rows_written_;
}

void ImageWriter::put_index(std::span<uint8_t> row, int32_t column, uint8_t index) const {
    if (!is_palette() || column < 0 || static_cast<size_t>(column) >= row.size()) return;
    row[static_cast<size_t>(column)] = index;
}

void ImageWriter::put_rgb(std::span<uint8_t> row, int32_t column, uint8_t red, uint8_t green, uint8_t blue,
                          uint8_t alpha) const {
    if (is_palette() || column < 0) return;
    const size_t at = static_cast<size_t>(column) * static_cast<size_t>(layout_.bpp);
    if (at + static_cast<size_t>(layout_.bpp) > row.size()) return;
    store_colour(row, at, layout_.is_bmp, red, green, blue, alpha);
}

int32_t ImageWriter::write_row(std::span<const uint8_t> row) {
    if (status_ != kImageOk) return status_;
    if (!file_ || rows_written_ >= format_.ny) return fail(kImageBadRow);
    const size_t pixel_bytes = static_cast<size_t>(layout_.bpp) * static_cast<size_t>(format_.nx);
    if (row.size() < pixel_bytes) return fail(kImageBadRow);
    std::ostream& stream = file_->stream();
    stream.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(pixel_bytes));
    // Padding is written as zeros whatever the caller's buffer holds there.
    for (size_t pad = pixel_bytes; pad < static_cast<size_t>(layout_.stored_row_bytes); ++pad) stream.put(0);
    if (!stream) return fail(kImageWriteFailed);
    ++rows_written_;
    return kImageOk;
}

int32_t ImageWriter::finish() {
    if (status_ != kImageOk) return status_;
    if (!file_) return fail(kImageBadRow);
    if (rows_written_ != format_.ny) return fail(kImageIncomplete);
    try {
        file_->commit();
    } catch (const std::exception&) {
        return fail(kImageWriteFailed);
    }
    file_.reset();
    return kImageOk;
}

} // namespace imaging
