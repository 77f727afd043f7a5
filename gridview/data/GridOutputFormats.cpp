/*
 * Writes a sampled grid to disk in one of ten file formats, a header first and then one row, or
 * one column for Newmont, per call. write_grid_file opens the output, writes the header for the
 * format code and hands over the GridOutputFile only when that succeeded; write_text_grid_rows
 * then appends values in the order of its calls, and commit() puts the finished files in place.
 * The same GridExportHeader has to go through both steps, because the first may change its null
 * values and the second reads them. The entry table and the name helpers serve the choice of
 * format before that.
 */
#include "gridview/data/GridOutputFormats.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <ostream>
#include <stdexcept>
#include <vector>

#include "base/BasicNumbers.h"
#include "base/ByteWriter.h"
#include "base/FileBytes.h"
#include "common/foundation/Module_QORVBUtils.h"
#include "gridview/data/GridViewerSupport.h"
#include "gridview/data/Module_raster_output.h"

namespace Tessaly {

namespace {

// Held as a double but with the value of the 4-byte -1e30, so a float of exactly -1e30 compares
// equal to it. The tests differ at that point: the text writer uses <= and replaces it, the binary
// writers use < and keep it.
constexpr float kNullThreshold = -1e30f;
constexpr float kSurferBlank = 1.70141e38f;          // bit pattern 0x7EFFFFEE
constexpr double kSurferBlankDouble = 1.70141e38;    // bit pattern 0x47DFFFFDBD19D02C
constexpr float kVulcanNull = -1e8f;
constexpr float kGeoTiffNull = -99999.0f;
constexpr float kLargestTextNull = 99999.0f;
constexpr int32_t kGeosoftHeaderBytes = 512;
constexpr int32_t kFreeFormatHeaderRecord = 52;      // six 8-byte reals and one 4-byte real
constexpr int32_t kVulcanZeroFields = 64;
constexpr int32_t kNewmontFillCount = 1018;
constexpr int kValuesPerLine = 5;
constexpr const char* kCrLf = "\r\n";

// The order is the menu order, and the index is not the format code: index 6 is ArcInfo, whose
// code is 9. The codes flagged as raster (5, 6 and 11) have no case in write_grid_file or
// write_text_grid_rows.
const std::array<SaveGridEntry, 14> kEntries = {{
    {"ERMapper", kERMapper, "ers", "ERMapper files (*.ers)|*.ers|All files (*.*)|*.*", false, true},
    {"Geosoft Binary", kGeosoftBinary, "grd", "Geosoft binary files (*.grd)|*.grd|All files (*.*)|*.*", false, true},
    {"Geosoft GXF", kGeosoftGXF, "gxf", "Geosoft exchange files (*.gxf)|*.gxf|All files (*.*)|*.*", false, true},
    {"Free Format", kFreeFormat, "grd", "Free format grid files (*.grd)|*.grd|All files (*.*)|*.*", false, true},
    {"BIL (ArcView)", kBilArcView, "bil", "BIL raster files (*.bil)|*.bil|All files (*.*)|*.*", true, true},
    {"GeoTIFF Raster", kGeoTiffRaster, "tif", "TIFF raster files (*.tif)|*.tif;*.tiff|All files (*.*)|*.*", true,
     true},
    {"ArcInfo", kArcInfo, "asc", "ASC files (*.asc)|*.asc|All files (*.*)|*.*", false, true},
    {"XYZ", kXYZ, "xyz", "XYZ files (*.xyz)|*.xyz|All files (*.*)|*.*", false, true},
    {"BMP/JPG for ArcView/MapInfo", kBmpJpgArcViewMapInfo, "bmp",
     "BMP raster files (*.bmp)|*.bmp|JPG raster files (*.jpg)|*.jpg|JPEG2000 files (*.j2k)|*.j2k|All files (*.*)|*.*",
     true, true},
    {"Surfer V6", kSurferV6, "grd", "Surfer V6 files (*.grd)|*.grd|All files (*.*)|*.*", false, true},
    {"Surfer V7", kSurferV7, "grd", "Surfer V7 files (*.grd)|*.grd|All files (*.*)|*.*", false, true},
    {"Vulcan/Micromine", kVulcanMicromine, "grd", "Vulcan/Micromine files (*.grd)|*.grd|All files (*.*)|*.*", false,
     true},
    {"GeoTIFF Float32", kGeoTiffFloat32, "tif", "TIFF raster files (*.tif)|*.tif;*.tiff|All files (*.*)|*.*", false,
     true},
    {"Newmont", kNewmont, "grd", "Newmont files (*.grd)|*.grd|All files (*.*)|*.*", false, false},
}};

std::ostream& put_line(std::ostream& out, const std::string& text) { return out << text << kCrLf; }

// The header fields are gathered in a ByteWriter and written in one piece, so no struct padding
// can get between them.
void put_raw(std::ostream& out, const base::ByteWriter& w) {
    out.write(reinterpret_cast<const char*>(w.data().data()), static_cast<std::streamsize>(w.data().size()));
}

template <class T>
void put_values(std::ostream& out, const T* values, size_t count) {
    // The values go out as they lie in memory, so a big-endian build has to stop here instead of
    // writing swapped bytes.
    static_assert(std::endian::native == std::endian::little, "rows are written as little-endian words");
    out.write(reinterpret_cast<const char*>(values), static_cast<std::streamsize>(count * sizeof(T)));
}

// Throws where a plain cast would wrap. A Surfer V7 grid of 20000 by 20000 nodes needs
// 3,200,000,000 data bytes, above the limit of 2,147,483,647, and is refused.
int32_t checked_long(int64_t value) {
    if (value < INT32_MIN || value > INT32_MAX) throw base::BasicOverflow();
    return static_cast<int32_t>(value);
}

// The Surfer V6 header holds its node counts in 16 bits, so a grid with more than 32767 columns or
// rows cannot be written in that format.
int16_t checked_integer(int32_t value) {
    if (value < -32768 || value > 32767) throw base::BasicOverflow();
    return static_cast<int16_t>(value);
}

void write_ermapper_header(std::ostream& out, const GridExportHeader& h) {
    const ViewerLibraryState& library = viewer_library_state();
    // Datum and projection are used only as a pair: if either is empty, both are written as RAW.
    const bool named = !library.ermapper_datum.empty() && !library.ermapper_projection.empty();
    const std::string datum = named ? library.ermapper_datum : "RAW";
    const std::string projection = named ? library.ermapper_projection : "RAW";
    put_line(out, "DatasetHeader Begin");
    put_line(out, "   Version      = \"7.0\"");
    put_line(out, "   DataSetType= ERStorage");
    put_line(out, "   HeaderOffset=0");
    put_line(out, "   DataType= Raster");
    put_line(out, "   ByteOrder       =LSBFirst");
    put_line(out, "   CoordinateSpace Begin");
    put_line(out, "     Datum          = \"" + datum + "\"");
    put_line(out, "     Projection     = \"" + projection + "\"");
    put_line(out, "       CoordinateType            = EN");
    put_line(out, "       Units                     = \"METERS\"");
    put_line(out, "       Rotation                  = 0:0:0.0");
    put_line(out, "   CoordinateSpace End");
    put_line(out, "   RasterInfo Begin");
    put_line(out, "       CellType                  = IEEE4ByteReal");
    put_line(out, h.nullValue < kNullThreshold ? std::string("       NullCellValue             = -1e+32")
                                               : "       NullCellValue             = " + base::Str(h.nullValue));
    put_line(out, "       CellInfo Begin");
    put_line(out, "         Xdimension              = " + base::Str(h.dx));
    put_line(out, "         Ydimension              = " + base::Str(h.dy));
    put_line(out, "       CellInfo End");
    put_line(out, "       NrOfLines                 = " + std::to_string(h.ny));
    put_line(out, "       NrOfCellsPerLine          = " + std::to_string(h.nx));
    put_line(out, "       RegistrationCoord Begin");
    // xmin and ymin are node centres, and the registration point is the outer corner of the
    // south-west cell. With xmin 1000 and dx 50 the easting is 975.
    put_line(out, "         Eastings                = " + base::Str(h.xmin - h.dx / 2));
    put_line(out, "         Northings               = " + base::Str(h.ymin - h.dy / 2));
    put_line(out, "       RegistrationCoord End");
    put_line(out, "       RegistrationCellX         =       0.");
    // Lines count from the north, so cell Y = ny together with cell X = 0 places the registration
    // point at the bottom left, matching the half-cell shift above.
    put_line(out, "       RegistrationCellY         = " + std::to_string(h.ny));
    put_line(out, "       NrOfBands                 = 1");
    put_line(out, "   RasterInfo End");
    put_line(out, "DatasetHeader End");
}

void write_geosoft_header(std::ostream& out, const GridExportHeader& h) {
    base::ByteWriter w;
    w.i32(4), w.i32(2), w.i32(h.nx), w.i32(h.ny), w.i32(1);
    w.f64(h.dx), w.f64(h.dy), w.f64(h.xmin), w.f64(h.ymin), w.f64(0.0), w.f64(0.0), w.f64(1.0);
    w.text("", 48), w.text("", 16);
    for (int k = 0; k < 5; ++k) w.i32(0);
    w.f32(h.zmin), w.f32(h.zmax), w.f32(-1e32f), w.f32(-1e32f), w.f64(-1e32), w.i32(0);
    // The fields so far take 188 bytes, which leaves 324 to fill. The subtraction is unsigned, so
    // added fields must not take the total past 512 or the width wraps to a huge number.
    w.text("", kGeosoftHeaderBytes - w.data().size());
    put_raw(out, w);
}

void write_gxf_header(std::ostream& out, const GridExportHeader& h) {
    const auto item = [&](const char* keyword, const std::string& value) {
        put_line(out, keyword);
        put_line(out, value);
    };
    item("#POINTS ", base::print_form(static_cast<double>(h.nx)));
    item("#ROWS ", base::print_form(static_cast<double>(h.ny)));
    item("#PTSEPARATION ", base::print_form(h.dx));
    item("#RWSEPARATION ", base::print_form(h.dy));
    item("#ROTATION ", base::print_form(0.0));
    item("#SENSE ", base::print_form(1.0));
    item("#XORIGIN ", base::print_form(h.xmin));
    item("#YORIGIN ", base::print_form(h.ymin));
    item("#ZMINIMUM ", base::print_form(h.zmin));
    item("#ZMAXIMUM ", base::print_form(h.zmax));
    // write_grid_file has already limited nullValue, and write_text_values puts the same number in
    // null cells, so the dummy declared here matches the data.
    item("#DUMMY ", base::print_form(h.nullValue));
    // Has to stay last, since the grid values start on the next line.
    put_line(out, "#GRID ");
}

void write_arcinfo_header(std::ostream& out, const GridExportHeader& h) {
    put_line(out, "ncols " + base::print_form(static_cast<double>(h.nx)));
    put_line(out, "nrows " + base::print_form(static_cast<double>(h.ny)));
    // The format wants the outer corner of the south-west cell, half a cell out from the first
    // node.
    put_line(out, "xllcorner " + base::print_form(h.xmin - h.dx / 2));
    put_line(out, "yllcorner " + base::print_form(h.ymin - h.dy / 2));
    // There is room for one cell size only, which is why write_grid_file refuses a grid whose dx
    // and dy differ.
    put_line(out, "cellsize " + base::print_form(h.dx));
    put_line(out, "nodata_value " + base::print_form(h.nullValue));
}

void write_free_format_header(std::ostream& out, const GridExportHeader& h) {
    base::ByteWriter w;
    // The record length stands before and after the record, 60 bytes in all. write_text_grid_rows
    // frames each row in the same way.
    w.i32(kFreeFormatHeaderRecord);
    w.f64(h.xmin), w.f64(h.xmax), w.f64(h.ymin), w.f64(h.ymax), w.f64(h.dx), w.f64(h.dy);
    w.f32(h.nullValue);
    w.i32(kFreeFormatHeaderRecord);
    put_raw(out, w);
}

void write_surfer6_header(std::ostream& out, const GridExportHeader& h) {
    base::ByteWriter w;
    // 4 bytes of tag, two 2-byte counts and six 8-byte reals make the 56 bytes of this header.
    w.raw("DSBB");
    w.i16(checked_integer(h.nx)), w.i16(checked_integer(h.ny));
    w.f64(h.xmin), w.f64(h.xmax), w.f64(h.ymin), w.f64(h.ymax), w.f64(h.zmin), w.f64(h.zmax);
    put_raw(out, w);
}

void write_surfer7_header(std::ostream& out, const GridExportHeader& h) {
    base::ByteWriter w;
    w.raw("DSRB"), w.i32(4), w.i32(1);
    // 72 is the size of the section that follows: two 4-byte counts and eight 8-byte reals. The
    // row count comes before the column count, the reverse of the V6 header.
    w.raw("GRID"), w.i32(72), w.i32(h.ny), w.i32(h.nx);
    w.f64(h.xmin), w.f64(h.ymin), w.f64(h.dx), w.f64(h.dy), w.f64(h.zmin), w.f64(h.zmax), w.f64(0.0);
    w.f64(kSurferBlankDouble);
    // The product is formed in 64 bits, so that an oversized grid reaches the check before it can
    // overflow.
    w.raw("DATA"), w.i32(checked_long(static_cast<int64_t>(h.nx) * h.ny * 8));
    put_raw(out, w);
}

void write_vulcan_header(std::ostream& out, const GridExportHeader& h) {
    base::ByteWriter w;
    for (double v : {static_cast<double>(h.nx), static_cast<double>(h.ny), h.dx, h.dy, h.xmin, h.xmax, h.ymin, h.ymax,
                     static_cast<double>(h.zmin), static_cast<double>(h.zmax)})
        w.f64(v);
    // Ten reals and 64 zeros give 74 * 8 = 592 bytes before the first value.
    for (int k = 0; k < kVulcanZeroFields; ++k) w.f64(0.0);
    put_raw(out, w);
}

void write_newmont_header(std::ostream& out, const GridExportHeader& h) {
    base::ByteWriter w;
    w.f64(h.dx), w.f32(static_cast<float>(h.nx)), w.f32(static_cast<float>(h.ny)), w.f64(h.xmin), w.f64(h.ymin);
    w.f32(0.0f);
    // The fields above take 36 bytes and the fill 1018 * 4 = 4072, together 4108. A field added
    // above needs a matching cut in the fill count.
    for (int k = 0; k < kNewmontFillCount; ++k) w.f32(-1e30f);
    put_raw(out, w);
}

// Rows of text values, five to a line in the exponent form, nulls as the
// header's dummy.
void write_text_values(std::ostream& out, std::span<const float> zs, float null_value) {
    std::string line;
    line.reserve(kValuesPerLine * 14 + 2);
    // Every call starts on a new line and its last line may be short: 12 values give lines of 5, 5
    // and 2. An empty row writes nothing.
    for (size_t i = 0; i < zs.size(); i += kValuesPerLine) {
        line.clear();
        for (size_t k = i; k < std::min(zs.size(), i + kValuesPerLine); ++k) {
            char text[14];
            format_exponent_form(zs[k] <= kNullThreshold ? null_value : zs[k], text);
            line.append(text, sizeof text);
        }
        line += kCrLf;
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
    }
}

} // namespace

const std::array<SaveGridEntry, 14>& save_grid_entries() { return kEntries; }

const SaveGridEntry* save_grid_entry_of_code(int32_t code) {
    for (const SaveGridEntry& e : kEntries)
        if (e.code == code) return &e;
    return nullptr;
}

void choose_output_grid_file(std::string& name, int32_t code, std::string& folder, std::string& extension,
                             std::string& filter) {
    const SaveGridEntry* entry = save_grid_entry_of_code(code);
    // Without an entry only the extension is set; name, folder and filter stay as the caller
    // passed them.
    if (!entry) {
        extension = Module_QORVBUtils::file_extension(name);
        return;
    }
    extension = entry->extension;
    filter = entry->filter;
    folder = Module_QORVBUtils::folder_of_path(name);
    // The extension is appended, not exchanged: "a.grd" saved as ArcInfo becomes "a.grd.asc".
    name = base::Trim(name) + "." + extension;
}

// Fills exactly 14 characters and adds no terminating zero, so callers must pass the length along.
// 1234.5 gives "  1.234500E+03": a blank, the sign place, eight characters of mantissa, then E,
// the exponent's sign and two digits.
void format_exponent_form(float value, char out[14]) {
    // d.ddddddE+xx of the value rounded to 7 significant digits.
    char digits[32];
    // Works on the absolute value, so that the mantissa always takes eight characters and the 'e'
    // falls at index 8; the sign is added below. to_chars does not depend on the locale.
    const auto result = std::to_chars(digits, digits + sizeof digits, std::fabs(static_cast<double>(value)),
                                      std::chars_format::scientific, 6);
    const char* e = static_cast<const char*>(std::memchr(digits, 'e', static_cast<size_t>(result.ptr - digits)));
    std::memset(out, ' ', 14);
    if (!e || e - digits != 8 || !std::isfinite(value)) {
        // Only a non-finite value can get here; it keeps its place as text,
        // which carries its own sign.
        const std::string text = base::Str(value);
        // Set to the right of the field and cut to 14 characters, so the following columns keep
        // their places.
        std::memcpy(out + 14 - std::min<size_t>(14, text.size()), text.data(), std::min<size_t>(14, text.size()));
        return;
    }
    // Negative zero is not below 0, so it gets a blank like any other zero.
    out[1] = value < 0 ? '-' : ' ';
    std::memcpy(out + 2, digits, 8);
    out[10] = 'E';
    out[11] = e[1];
    const size_t exponent_digits = static_cast<size_t>(result.ptr - (e + 2));
    if (exponent_digits == 2) {
        out[12] = e[2];
        out[13] = e[3];
    } else {
        out[12] = '0';
        out[13] = e[2];
    }
}

std::string exponent_form(float value) {
    char text[14];
    format_exponent_form(value, text);
    return std::string(text, sizeof text);
}

// The special members are defaulted here and not in the header, because unique_ptr needs the
// complete AtomicFile type to destroy it and the header only declares that class.
GridOutputFile::GridOutputFile() = default;
GridOutputFile::~GridOutputFile() = default;
GridOutputFile::GridOutputFile(GridOutputFile&&) noexcept = default;
GridOutputFile& GridOutputFile::operator=(GridOutputFile&&) noexcept = default;

void GridOutputFile::commit() {
    if (!data_) throw std::logic_error("no grid output is open");
    // ERMapper is the one format with two files; they go through a single call so that neither is
    // replaced without the other.
    if (header_) base::commit_together(*header_, *data_);
    else data_->commit();
    // Reached only when the commit did not throw. Afterwards is_open() is false, and a second
    // commit() throws.
    header_.reset();
    data_.reset();
}

void write_grid_file(GridOutputFile& file, const std::string& path, int32_t code, GridExportHeader& header,
                     int32_t epsg_code, int32_t& status) {
    // Failure is the default, and status becomes 0 only after the header is written, so every
    // early exit reports -1.
    status = -1;
    // Drops any output still open in `file` without committing it.
    file = GridOutputFile();
    if (code == kArcInfo && header.dx != header.dy) {
        tell("The output cell x and y sizes must be identical for ARC output");
        return;
    }
    try {
        // Changes the caller's header on purpose, as the rows read nullValue later. A null of
        // -1e32 or 1e32 becomes -99999, while one of exactly 99999 stays.
        if ((code == kGeosoftGXF || code == kArcInfo) && std::fabs(header.nullValue) > kLargestTextNull)
            header.nullValue = -kLargestTextNull;
        if (code == kVulcanMicromine) header.writerNull = kVulcanNull;
        // Everything is built in a local object. If a step throws, it is destroyed on the way out
        // and the caller's `file` stays closed.
        GridOutputFile opened;
        if (code == kERMapper) {
            // The suffix is added here, so an ERMapper path must come without it; the data file
            // itself has no extension and no header.
            opened.header_ = std::make_unique<base::AtomicFile>(path + ".ers");
            write_ermapper_header(opened.header_->stream(), header);
        }
        opened.data_ = std::make_unique<base::AtomicFile>(path);
        opened.base_name_ = Module_QORVBUtils::file_base_name(path);
        std::ostream& out = opened.data_->stream();
        switch (code) {
        case kERMapper: break;
        case kGeosoftBinary: write_geosoft_header(out, header); break;
        case kGeosoftGXF: write_gxf_header(out, header); break;
        case kFreeFormat: write_free_format_header(out, header); break;
        case kArcInfo: write_arcinfo_header(out, header); break;
        case kXYZ: put_line(out, "          X,          Y,    " + opened.base_name_); break;
        case kSurferV6: write_surfer6_header(out, header); break;
        case kSurferV7: write_surfer7_header(out, header); break;
        case kVulcanMicromine: write_vulcan_header(out, header); break;
        case kGeoTiffFloat32:
            // Rows run from the north, hence ymax as the origin. The null declared is writerNull
            // as the caller set it, while write_text_grid_rows puts -99999 in null cells, so the
            // two must agree.
            Module_raster_output::write_geotiff_header(out, true, header.xmin, header.ymax, header.nx, header.ny,
                                                       header.dx, header.dy, 1, header.zmin, header.zmax, header.zmean,
                                                       header.zstd, header.writerNull, epsg_code);
            break;
        case kNewmont: write_newmont_header(out, header); break;
        default: throw std::invalid_argument("format " + std::to_string(code) + " is not a grid output format");
        }
        // The writers above do not check the stream themselves, so a failed write is detected
        // here, before the output is handed over.
        if (!out) throw base::FileError(path, "the header could not be written");
        file = std::move(opened);
        status = 0;
    } catch (const std::exception& e) {
        tell(std::string("An error occurred while writing the grid header: ") + e.what());
    }
}

// Appends at the current end of the file, so the caller must deliver the rows in the order the
// format expects. Unlike write_grid_file it reports failure by throwing, and shows no message.
void write_text_grid_rows(GridOutputFile& file, int32_t code, const GridExportHeader& header, double y, int32_t n,
                          int32_t row, std::span<float> zs) {
    (void)row;
    if (!file.data_) throw std::logic_error("no grid output is open");
    std::ostream& out = file.data_->stream();
    // A negative n counts as 0, and an n larger than the span is cut to it, so nothing is read
    // beyond zs.
    const size_t count = std::min(zs.size(), static_cast<size_t>(std::max(n, 0)));
    const std::span<float> values = zs.first(count);
    switch (code) {
    case kERMapper:
    case kGeosoftBinary:
    case kNewmont:
        put_values(out, values.data(), count);
        break;
    case kFreeFormat: {
        // The length is in bytes: a row of 100 values is written as 400, the values, then 400
        // again.
        const int32_t length = checked_long(4 * static_cast<int64_t>(count));
        put_values(out, &length, 1);
        put_values(out, values.data(), count);
        put_values(out, &length, 1);
        break;
    }
    case kGeosoftGXF:
    case kArcInfo:
        write_text_values(out, values, header.nullValue);
        break;
    case kXYZ: {
        const std::string y_text = base::Str(y) + " ";
        std::string line;
        for (size_t i = 0; i < count; ++i) {
            // The test is for exact equality with nullValue. A skipped node still advances i, so
            // the x of the nodes after it stays right.
            if (header.skipNulls && values[i] == header.nullValue) continue;
            // Each x is computed from the index instead of by repeated adding, so rounding errors
            // do not build up along the row. With xmin 1000 and dx 25, node 3 lies at 1075.
            line.assign(base::Str(header.xmin + static_cast<double>(i) * header.dx));
            line += ' ';
            line += y_text;
            char text[14];
            format_exponent_form(values[i], text);
            line.append(text, sizeof text);
            line += kCrLf;
            out.write(line.data(), static_cast<std::streamsize>(line.size()));
        }
        break;
    }
    case kSurferV6:
        // Overwrites the caller's buffer, so zs no longer holds the sampled values after the call;
        // the GeoTIFF case does the same.
        for (float& v : values)
            if (v < kNullThreshold) v = kSurferBlank;
        put_values(out, values.data(), count);
        break;
    case kSurferV7:
    case kVulcanMicromine: {
        // These formats store 8-byte reals, so the row is converted in a separate buffer and zs
        // stays unchanged.
        std::vector<double> zd(count);
        for (size_t i = 0; i < count; ++i) {
            const float v = values[i];
            if (code == kSurferV7) zd[i] = v < kNullThreshold ? kSurferBlankDouble : static_cast<double>(v);
            else zd[i] = v > kVulcanNull ? static_cast<double>(v) : static_cast<double>(kVulcanNull);
        }
        put_values(out, zd.data(), count);
        break;
    }
    case kGeoTiffFloat32:
        for (float& v : values)
            if (v < kNullThreshold) v = kGeoTiffNull;
        put_values(out, values.data(), count);
        break;
    default:
        throw std::invalid_argument("format " + std::to_string(code) + " is not a grid output format");
    }
    // Checked after every row, so that a full disk, once the stream reports it, ends the export at
    // that row instead of at the commit.
    if (!out) throw base::FileError(file.data_->target(), "a row could not be written");
}

} // namespace Tessaly
