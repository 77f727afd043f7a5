/*
 * Writes a rendered bitmap out as a georeferenced raster with its companion text files. The export
 * picks one of two routes by format code: the BIL and GeoTIFF codes map the bitmap and stream its
 * rows into an atomic file, while the image code copies the bitmap or re-encodes it through
 * FreeImage. Companion files are written only after the picture is committed, and the status turns
 * to 0 only after the last of them. The GeoTIFF header is assembled in memory from offsets
 * computed beforehand, so the order of the offset sums and the order of the writes must stay the
 * same.
 */
#include "gridview/data/Module_raster_output.h"

#include <FreeImage.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <vector>

#include "base/BasicNumbers.h"
#include "base/ByteWriter.h"
#include "base/FileBytes.h"
#include "common/foundation/Module_QORVBUtils.h"
#include "common/georef/FreeImageSupport.h"
#include "common/georef/Module_image_defs_Kestrin.h"
#include "common/georef/Module_projections.h"
#include "gridview/coordsys/Module_projections_coordsys.h"
#include "gridview/data/BitmapLayout.h"
#include "gridview/data/GridViewerSupport.h"
#include "platform/MemoryMap.h"
#include "platform/UiServices.h"

namespace Module_raster_output {

namespace {

using Tessaly::tell;

// TIFF field types and tags.
constexpr uint16_t kShort = 3, kLong = 4, kAscii = 2, kDouble = 12;
constexpr uint16_t kTiffMagic = 42;
// Images larger than this many bytes are split into strips of at most this size, unless a single
// row is longer; see geotiff_strip_layout.
constexpr int64_t kStripTarget = 8192;
constexpr int32_t kLargestEpsg = 65535;
constexpr int kFormatBil = 5, kFormatTiff = 6, kFormatImage = 11;
constexpr const char* kCrLf = "\r\n";

// One directory entry, 12 bytes in the file. The value field holds the datum itself when it fits
// in four bytes, otherwise the file offset where the data lie.
struct Entry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    uint32_t value;
};

// Narrows an offset or count to the 32 bits a classic TIFF stores, throwing instead of wrapping
// round: 4294967295 passes, 4294967296 does not.
uint32_t offset32(int64_t value) {
    if (value < 0 || value > 0xFFFFFFFFLL) throw std::overflow_error("the image is too large for a TIFF file");
    return static_cast<uint32_t>(value);
}

// The rendered bitmap mapped read-only with its layout.
struct MappedBitmap {
    // Declared before the view, so that on destruction the view is released before the mapping it
    // came from.
    platform::MemoryMapping mapping;
    platform::MemoryView view;
    Tessaly::BitmapLayout layout;

    // Succeeds only when the file maps and its layout can be read in place; the layout and row()
    // may be used only after a true result.
    bool open(const std::string& path) {
        mapping = platform::MemoryMapping::open_file_read_only(path);
        if (!mapping.valid()) return false;
        view = mapping.map_view(0, mapping.size());
        return view.mapped() && Tessaly::read_bitmap_layout(view.data(), static_cast<size_t>(view.size()),
                                                            view.size(), layout);
    }
    // Points into the mapping, so the pointer lives no longer than the view. The layout turns the
    // top-first row number into a file offset, whichever way the rows are stored.
    const uint8_t* row(int32_t r) const { return view.data() + layout.offset_of_row(r); }
};

// The band and row sizes must agree with what write_image_rows emits: with 100 columns,
// BANDROWBYTES is 100 and TOTALROWBYTES is 300, with no padding between rows.
std::string hdr_text(double xmin, double ymax, double dx, double dy, int32_t columns, int32_t rows) {
    const auto general = [](double v) { return base::CStr(v); };
    std::string s;
    const auto line = [&](const std::string& text) { s += text + kCrLf; };
    line("DELTA_X_ORIGIN    0.0 M");
    line("DELTA_Y_ORIGIN    0.0 M");
    line("MAPUNITS          METERS");
    line("ULXMAP            " + general(xmin) + " M");
    line("ULYMAP            " + general(ymax) + " M");
    line("XDIM              " + general(dx) + " M");
    line("YDIM              " + general(dy) + " M");
    line("NCOLS             " + std::to_string(columns));
    line("NROWS             " + std::to_string(rows));
    line("NBANDS             3");
    line("!");
    line("NW_X_PIXEL        1");
    line("NW_Y_PIXEL        1");
    line("NE_X_PIXEL        " + std::to_string(columns));
    line("NE_Y_PIXEL        1");
    line("SW_X_PIXEL        1");
    line("SW_Y_PIXEL        " + std::to_string(rows));
    line("SE_X_PIXEL        " + std::to_string(columns));
    line("SE_Y_PIXEL        " + std::to_string(rows));
    line("!");
    line("NBITS             8");
    line("BYTEORDER         I");
    line("SKIPBYTES         0");
    line("RECORDSKIPBYTES   0");
    line("BANDROWBYTES      " + std::to_string(columns));
    // Widened before multiplying, so that a very wide image does not overflow 32 bits.
    line("TOTALROWBYTES     " + std::to_string(3 * static_cast<int64_t>(columns)));
    line("LAYOUT            BIL");
    line("!");
    line("BAND_RGB          1 2 3");
    line("!");
    line("PRE_PROCESSING_LEVEL \"2A\"");
    line("!");
    return s;
}

// Six lines in the fixed order of a world file: x pixel size, two zero rotation terms, y pixel
// size, then x and y of the top left pixel's centre. The y size is negative because rows run
// downwards while y grows upwards.
std::string world_file_text(double xmin, double ymax, double dx, double dy) {
    return base::Str(dx) + kCrLf + "0" + kCrLf + "0" + kCrLf + base::Str(-dy) + kCrLf + base::Str(xmin) + kCrLf +
           base::Str(ymax) + kCrLf;
}

// Streams the picture's rows, top first, into `out` as BIL band rows or RGB pixels.
void write_image_rows(const MappedBitmap& bitmap, std::ostream& out, bool band_interleaved) {
    const int32_t width = bitmap.layout.width;
    std::vector<uint8_t> rgb(3 * static_cast<size_t>(width));
    std::vector<uint8_t> bands(rgb.size());
    for (int32_t r = 0; r < bitmap.layout.height; ++r) {
        Tessaly::bitmap_row_to_rgb(bitmap.layout, bitmap.row(r), rgb.data());
        const uint8_t* row = rgb.data();
        if (band_interleaved) {
            // Regroups a row from RGB triples into a full red row, then green, then blue. With
            // width 4, the green of pixel 2 moves from rgb[7] to bands[6].
            for (int32_t x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c) bands[static_cast<size_t>(c) * width + x] = rgb[3 * static_cast<size_t>(x) + c];
            row = bands.data();
        }
        out.write(reinterpret_cast<const char*>(row), static_cast<std::streamsize>(rgb.size()));
        // Checked after each row, so that a full disk stops the export before the caller can
        // commit the file.
        if (!out) throw base::FileError("", "the image rows could not be written");
        // Lets the interface handle its pending events between rows, since a large picture takes a
        // while.
        platform::ui().process_events();
    }
}

// Copies a file in pieces into an atomic output.
void copy_file_atomic(const std::string& source, const std::string& target) {
    std::ifstream in(source, std::ios::binary);
    if (!in) throw base::FileError(source, "cannot be opened");
    base::AtomicFile out(target);
    std::vector<char> chunk(1 << 20);
    // The last read normally comes up short and sets the end-of-file state, but gcount still tells
    // how many bytes arrived, so they are written before the loop ends. A file of 2.5 MiB gives
    // two full chunks and a half one.
    while (in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        out.stream().write(chunk.data(), in.gcount());
    }
    // Reaching the end of the file also sets failbit, so only badbit marks a real read error here.
    // The check must precede the commit, or a truncated copy would replace the target.
    if (in.bad()) throw base::FileError(source, "cannot be read");
    out.commit();
}

// Saves the bitmap through the image library as JPEG (best quality) or JPEG
// 2000 into `target`, complete or not at all.
void save_through_image_library(const std::string& bitmap, const std::string& target, bool jpeg2000) {
    freeimage::Bitmap dib = freeimage::load_checked(bitmap);
    struct MemoryClose {
        void operator()(FIMEMORY* m) const { FreeImage_CloseMemory(m); }
    };
    // Encoding goes to memory first, so the target is not touched when the encoder fails.
    std::unique_ptr<FIMEMORY, MemoryClose> memory(FreeImage_OpenMemory());
    const FREE_IMAGE_FORMAT format = jpeg2000 ? FIF_J2K : FIF_JPEG;
    const int flags = jpeg2000 ? 0 : JPEG_QUALITYSUPERB;
    if (!memory || !FreeImage_SaveToMemory(format, dib.get(), memory.get(), flags))
        throw std::runtime_error("the image library could not save " + target + ": " + freeimage::last_message());
    BYTE* data = nullptr;
    DWORD size = 0;
    // The data pointer refers to the buffer owned by the memory stream, so the file must be
    // written before that stream is closed at the end of the function.
    if (!FreeImage_AcquireMemory(memory.get(), &data, &size)) throw std::runtime_error("no image was made");
    base::write_file_atomic(target, std::string_view(reinterpret_cast<const char*>(data), size));
}

} // namespace

// For 100 rows of 300 bytes, 30000 exceeds 8192, so a strip takes 8192 / 300 = 27 rows and there
// are 4 strips, the last with 19 rows. An image of 8192 bytes or less keeps one row per strip.
StripLayout geotiff_strip_layout(int64_t rows, int64_t row_bytes) {
    StripLayout s;
    if (rows * row_bytes > kStripTarget) {
        // Doubled until a whole row fits, which keeps rows_per_strip at 1 or more: a 30000-byte
        // row gives 32768 and one row per strip.
        int64_t strip = kStripTarget;
        while (strip < row_bytes) strip *= 2;
        s.rows_per_strip = strip / row_bytes;
    }
    // Rounds up, so a partly filled last strip is counted.
    s.strips = (rows + s.rows_per_strip - 1) / s.rows_per_strip;
    return s;
}

std::string geotiff_metadata_text(float minimum, float maximum, float mean, float std_dev) {
    // LTrim removes a leading blank from the number, so none ends up inside the XML element.
    const auto general = [](float v) { return base::LTrim(base::Str(v)); };
    const auto item = [&](const char* name, float v) {
        return std::string("  <Item name=\"") + name + "\" sample=\"0\">" + general(v) + "</Item>\n";
    };
    return "<GDALMetadata>\n" + item("STATISTICS_MAXIMUM", maximum) + item("STATISTICS_MEAN", mean) +
           item("STATISTICS_MINIMUM", minimum) + item("STATISTICS_STDDEV", std_dev) + "</GDALMetadata>\n";
}

// Drops needless decimals: "-9999.00" becomes "-9999", "1.50" becomes "1.5" and "0.25" stays. The
// closing NUL is part of the returned size, as the count of a TIFF ASCII field requires.
std::string geotiff_nodata_text(float null_value) {
    std::string text = base::Format(null_value, "0.00");
    if (text.size() >= 3 && text.compare(text.size() - 3, 3, ".00") == 0) text.resize(text.size() - 3);
    else if (!text.empty() && text.back() == '0') text.pop_back();
    text.push_back('\0');
    return text;
}

// Works in two passes: first it lays out where each block will start, then it writes the blocks in
// that same order into a buffer. The stream receives nothing until the whole header is built, so
// an exception from the checks leaves it untouched.
void write_geotiff_header(std::ostream& file, bool float32, double tie_x, double tie_y, int32_t columns, int32_t rows,
                          double dx, double dy, int32_t bands, float minimum, float maximum, float mean,
                          float std_dev, float null_value, int32_t epsg_code) {
    if (epsg_code > kLargestEpsg)
        throw std::invalid_argument("the EPSG code " + std::to_string(epsg_code) +
                                    " does not fit a GeoTIFF key (at most 65535)");
    if (columns < 1 || rows < 1) throw std::invalid_argument("the image has no pixels");
    const int64_t pixel_bytes = float32 ? 4 : 3;
    const int64_t row_bytes = pixel_bytes * columns;
    const StripLayout strips = geotiff_strip_layout(rows, row_bytes);
    const std::string metadata = float32 ? geotiff_metadata_text(minimum, maximum, mean, std_dev) : std::string();
    const std::string nodata = float32 ? geotiff_nodata_text(null_value) : std::string();
    const bool with_epsg = epsg_code >= 1;
    // Must equal the number of entries pushed below, because the offsets are computed from it
    // before the list exists: ten common entries plus three for RGB, or plus six for float.
    const int entry_count = float32 ? 16 : 13;
    // Four shorts of key header and four for each key: three keys with an EPSG code, two without.
    const int key_shorts = with_epsg ? 16 : 12;

    // Where each item after the directory begins.
    int64_t at = 8 + 2 + 12 * static_cast<int64_t>(entry_count) + 4;
    // The directory of an RGB file ends at 8 + 2 + 12 * 13 + 4 = 170. Its three bit depths take 6
    // bytes, too many for a value field, so they go here and the strip byte counts start at 176.
    const int64_t bits_at = at;
    if (!float32) at += 6;
    const int64_t counts_at = at;
    at += 4 * strips.strips;
    const int64_t offsets_at = at;
    at += 4 * strips.strips;
    const int64_t metadata_at = at;
    at += static_cast<int64_t>(metadata.size());
    const int64_t nodata_at = at;
    at += static_cast<int64_t>(nodata.size());
    const int64_t scale_at = at;
    at += 24;
    const int64_t tie_at = at;
    at += 48;
    const int64_t keys_at = at;
    at += 2 * key_shorts;
    const int64_t image_at = at;
    // Called only for its check: if the end of the image fits in 32 bits, so does each offset
    // before it.
    offset32(image_at + row_bytes * rows);

    // The last strip may hold fewer rows than the others: 100 rows at 27 per strip leave 19 for
    // strip 3.
    const auto strip_bytes = [&](int64_t s) {
        const int64_t first = s * strips.rows_per_strip;
        return std::min(strips.rows_per_strip, rows - first) * row_bytes;
    };
    // With one strip, its offset and byte count fit in the value fields and must stand there
    // directly. The two tables are still written, because the offsets after them allow for their
    // space.
    const bool single = strips.strips == 1;
    std::vector<Entry> entries = {
        {256, kLong, 1, static_cast<uint32_t>(columns)},
        {257, kLong, 1, static_cast<uint32_t>(rows)},
        {258, kShort, float32 ? 1u : 3u, float32 ? 32u : offset32(bits_at)},
        {259, kShort, 1, 1},
        {262, kShort, 1, float32 ? 1u : 2u},
        {273, kLong, offset32(strips.strips), single ? offset32(image_at) : offset32(offsets_at)},
        {277, kShort, 1, float32 ? 1u : 3u},
        {278, kLong, 1, offset32(strips.rows_per_strip)},
        {279, kLong, offset32(strips.strips), single ? offset32(strip_bytes(0)) : offset32(counts_at)},
        {284, kShort, 1, 1},
    };
    // Pushed here rather than at the end because TIFF wants the directory sorted by ascending tag.
    if (float32) entries.push_back({339, kShort, 1, 3});
    entries.push_back({33550, kDouble, 3, offset32(scale_at)});
    entries.push_back({33922, kDouble, 6, offset32(tie_at)});
    entries.push_back({34735, kShort, static_cast<uint32_t>(key_shorts), offset32(keys_at)});
    if (float32) {
        entries.push_back({42112, kAscii, static_cast<uint32_t>(metadata.size()), offset32(metadata_at)});
        entries.push_back({42113, kAscii, static_cast<uint32_t>(nodata.size()), offset32(nodata_at)});
    }

    base::ByteWriter w;
    w.raw("II");
    w.u16(kTiffMagic);
    w.u32(8);
    w.u16(static_cast<uint16_t>(entries.size()));
    for (const Entry& e : entries) {
        w.u16(e.tag), w.u16(e.type), w.u32(e.count);
        w.u32(e.value);  // a SHORT value sits in the first two bytes, zeros after it
    }
    // A next-directory offset of zero ends the chain after this single directory.
    w.u32(0);
    if (!float32) w.u16(8), w.u16(8), w.u16(8);
    // From here on, each write fills the space reserved for it above: byte counts, strip offsets,
    // texts, scale, tie point, keys. Changing the order or a size here alone would leave the
    // directory pointing at the wrong bytes.
    for (int64_t s = 0; s < strips.strips; ++s) w.u32(offset32(strip_bytes(s)));
    int64_t next = image_at;
    for (int64_t s = 0; s < strips.strips; ++s) {
        w.u32(offset32(next));
        next += strip_bytes(s);
    }
    w.raw(metadata);
    w.raw(nodata);
    w.f64(dx), w.f64(dy), w.f64(0.0);
    w.f64(0.5), w.f64(0.5), w.f64(0.0), w.f64(tie_x), w.f64(tie_y), w.f64(0.0);
    // The fourth short is the number of keys that follow. Each key is its id, a 0 meaning the
    // value is held in the entry itself, a count of 1 and the value.
    w.u16(1), w.u16(1), w.u16(0), w.u16(with_epsg ? 3 : 2);
    w.u16(1024), w.u16(0), w.u16(1), w.u16(1);
    w.u16(1025), w.u16(0), w.u16(1), w.u16(1);
    if (with_epsg) w.u16(3072), w.u16(0), w.u16(1), w.u16(static_cast<uint16_t>(epsg_code));
    (void)bands;
    file.write(reinterpret_cast<const char*>(w.data().data()), static_cast<std::streamsize>(w.data().size()));
    if (!file) throw base::FileError("", "the GeoTIFF header could not be written");
}

void export_raster_image(const std::string& source_bitmap, const std::string& output_file, int32_t format_code,
                         double xmin, double xmax, double dx, int32_t columns, double ymin, double ymax, double dy,
                         int32_t rows, int32_t epsg_code, int32_t& status) {
    // Set to failure first, so that each early return and each caught exception below reports -1
    // without further code.
    status = -1;
    const std::string base_path = Module_QORVBUtils::folder_of_path(output_file) +
                                  Module_QORVBUtils::file_base_name(output_file);
    std::string extension = base::Trim(Module_QORVBUtils::file_extension(output_file));
    // The default matters only to the image format, whose output kind follows the extension; BIL
    // and GeoTIFF files get fixed extensions below.
    if (extension.empty()) extension = format_code == kFormatBil ? "bil" : format_code == kFormatTiff ? "tif" : "bmp";
    const std::string upper = base::UCase(extension);
    const Module_projections::CoordsysState& coordsys = Module_projections::coordsys_state();
    // The picture the image path writes: a JPEG (".jpg" for a name ending in
    // JPG or JPEG), a JPEG 2000 (".j2k") or a copy of the bitmap (".bmp"). The
    // table and the world file name that file, so that a GIS finds them beside
    // it whatever extension was chosen.
    const bool jpeg_family = upper == "JPG" || upper == "JPEG" || upper == "J2K";
    const bool j2k = jpeg_family && upper.rfind("J2", 0) == 0;
    const std::string written_extension = jpeg_family ? (j2k ? "j2k" : "jpg") : "bmp";
    const std::string written_image = base_path + "." + written_extension;
    try {
        if (format_code == kFormatImage) {
            // Refused rather than written as a bitmap, which is what an extension outside the JPEG
            // family otherwise gives. The message reaches the user through the catch at the end.
            if (upper == "TIF" || upper == "TIFF")
                throw std::invalid_argument("a TIFF file cannot be written in this format; use GeoTIFF Raster");
            if (Module_image_defs_Kestrin::image_file_type(source_bitmap) == -1) {
                tell("The current image is not valid");
                return;
            }
            if (jpeg_family) save_through_image_library(source_bitmap, written_image, j2k);
            else copy_file_atomic(source_bitmap, written_image);
        } else if (format_code == kFormatBil || format_code == kFormatTiff) {
            MappedBitmap bitmap;
            // The bitmap must have one pixel for each grid node; with other dimensions, the
            // coordinates in the header and companion files would not match the picture.
            if (!bitmap.open(source_bitmap) || bitmap.layout.width != columns || bitmap.layout.height != rows) {
                tell("The current image is not valid");
                return;
            }
            base::AtomicFile data(base_path + (format_code == kFormatBil ? ".bil" : ".tif"));
            if (format_code == kFormatTiff) {
                // Caught here to give the header its own message; the return leaves the output
                // uncommitted and the status at -1.
                try {
                    write_geotiff_header(data.stream(), false, xmin, ymax, columns, rows, dx, dy, 3, 0, 0, 0, 0, 0,
                                         epsg_code);
                } catch (const std::exception& e) {
                    tell(std::string("An error occurred while writing the GeoTIFF header: ") + e.what());
                    return;
                }
            }
            // Continues on the same stream straight after the header, at the position the first
            // strip offset names.
            write_image_rows(bitmap, data.stream(), format_code == kFormatBil);
            data.commit();
        } else {
            throw std::invalid_argument("format " + std::to_string(format_code) + " is not a raster export");
        }

        // The companions, once the image is in place.
        if (format_code != kFormatTiff) {
            base::write_file_atomic(base_path + ".hdr", hdr_text(xmin, ymax, dx, dy, columns, rows));
            const std::string tab_image = format_code == kFormatBil ? base_path + ".bil" : written_image;
            // Half a cell is added on each side to go from node centres to cell edges: with xmin
            // 100, xmax 140, dx 10 and 5 columns, the edges are 95 and 145, which is 5 cells of
            // 10. A false result ends the export with status -1, though the image and .hdr are
            // already in place.
            if (!Module_projections::write_mapinfo_raster_tab(tab_image, format_code, xmin - dx / 2, xmax + dx / 2,
                                                              columns, ymin - dy / 2, ymax + dy / 2, rows,
                                                              coordsys.mapinfo_coordsys,
                                                              coordsys.mapinfo_transparency))
                return;
        }
        // A BIL export gets no world file. For the image format the "w" follows the full name, as
        // in "map.jpgw".
        if (format_code == kFormatTiff)
            base::write_file_atomic(base_path + ".tfw", world_file_text(xmin, ymax, dx, dy));
        else if (format_code == kFormatImage)
            base::write_file_atomic(written_image + "w", world_file_text(xmin, ymax, dx, dy));
        status = 0;
    } catch (const std::exception& e) {
        tell(std::string("An error occurred while projecting the grid: ") + e.what());
    }
}

} // namespace Module_raster_output
